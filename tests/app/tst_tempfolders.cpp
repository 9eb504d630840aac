// The built program started with a temporary folder it cannot use, as a
// careless or hostile environment gives it: TMPDIR a regular file, TMPDIR a
// folder the user may not write in, the shared name of the chat's working
// copies taken first by another user (TMPDIR unset), TMPDIR "/" with no
// runtime folder named (su, sudo, cron) and the single-instance guard on.
// The program runs in a mount namespace of its own whose /tmp and /var/tmp
// are folders of the test, so that all it makes there can be looked at: a
// chat message that comes is kept in the history file, nothing is made but
// folders of the user's own (0700), nothing in the filesystem's root, and
// what the test put there stays as it was.
#include "chatworkingcopy.h"
#include "pbxsimdata.h"
#include "pbxsimulator.h"
#include "programchild.h"
#include "scopedenv.h"
#include "testhelpers.h"
#include "testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using Child = testsupport::ProgramChild;

// Another user, as far as the files here go.
constexpr uid_t kOtherUser = 4242;

bool asked(const QSignalSpy &commands, const QString &user, const QString &command)
{
    return std::any_of(commands.cbegin(), commands.cend(), [&](const QList<QVariant> &c) {
        return c.at(0).toString() == user && c.at(1).toString() == command;
    });
}

// What the program could make in the filesystem's root: entries named as
// its temporary folders and files, Qt's runtime folder and the sound
// server client's among them.
QStringList programEntriesInRoot()
{
    return QDir::root().entryList({QStringLiteral("runtime-*"), QStringLiteral("pulse-*"), QStringLiteral("qddbh-*"),
                                   QStringLiteral("deskline*"), QStringLiteral("DESKLINE*"),
                                   QStringLiteral("Deskline*"), QStringLiteral("chat.db*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

struct Entry {
    uid_t owner = 0;
    mode_t mode = 0;
    bool operator==(const Entry &o) const { return owner == o.owner && mode == o.mode; }
};

Entry entryOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {uid_t(-1), 0};
    return {st.st_uid, st.st_mode};
}

// The entries of `dir` the test did not put there that are not folders of
// this user, private to the user (0700); with what they are.
QStringList strangers(const QString &dir, const QStringList &theTests)
{
    QStringList out;
    const QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (theTests.contains(name))
            continue;
        const Entry e = entryOf(dir + QLatin1Char('/') + name);
        if (!S_ISDIR(e.mode) || e.owner != ::geteuid() || (e.mode & 07777) != 0700)
            out << QStringLiteral("%1 (owner %2, mode %3)").arg(name).arg(e.owner).arg(e.mode, 0, 8);
    }
    return out;
}

} // namespace

class TestTempFolders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void unusableTemporaryFolder_data();
    void unusableTemporaryFolder();

private:
    QString m_unshare;
};

void TestTempFolders::initTestCase()
{
    QVERIFY2(QFileInfo(testsupport::programPath()).isExecutable(), qPrintable(testsupport::programPath()));
    m_unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
}

void TestTempFolders::unusableTemporaryFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("TMPDIR a regular file") << "file";
    QTest::newRow("TMPDIR a folder the user may not write in") << "unwritable";
    QTest::newRow("qddbh-<uid> made first by another user") << "squatted";
    QTest::newRow("TMPDIR the root, no XDG_RUNTIME_DIR") << "root";
}

void TestTempFolders::unusableTemporaryFolder()
{
    QFETCH(QString, kind);
    if (::geteuid() != 0 || m_unshare.isEmpty())
        QSKIP("A /tmp of the program's own needs a mount namespace, which only root makes here");
    // The program's /tmp and /var/tmp, shared folders as the system's are.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString tmp = base.filePath(QStringLiteral("tmp"));
    const QString varTmp = base.filePath(QStringLiteral("vartmp"));
    for (const QString &dir : {tmp, varTmp}) {
        QVERIFY(QDir().mkpath(dir));
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 01777), 0);
    }
    // The user's home and settings, inside the program's /tmp: what the
    // program sees as /tmp/home.
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/home/settings")));
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/home/runtime")));
    QCOMPARE(::chmod(QFile::encodeName(tmp + QStringLiteral("/home")).constData(), 0700), 0);
    QCOMPARE(::chmod(QFile::encodeName(tmp + QStringLiteral("/home/runtime")).constData(), 0700), 0);
    QStringList theTests{QStringLiteral("home")};

    std::unique_ptr<ScopedEnv> tmpdir;
    std::unique_ptr<ScopedEnv> noTmpdir;
    std::unique_ptr<ScopedEnv> runtime(new ScopedEnv("XDG_RUNTIME_DIR", "/tmp/home/runtime"));
    std::unique_ptr<ScopedEnv> guard;
    QString readOnly; // inside the namespace
    const QByteArray plainText = "not a folder\n";
    const QString squatted = tmp + QStringLiteral("/qddbh-") + QString::number(::getuid());
    if (kind == QLatin1String("file")) {
        QFile plain(tmp + QStringLiteral("/plainfile"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QCOMPARE(plain.write(plainText), qint64(plainText.size()));
        plain.close();
        theTests << QStringLiteral("plainfile");
        tmpdir.reset(new ScopedEnv("TMPDIR", "/tmp/plainfile"));
    } else if (kind == QLatin1String("unwritable")) {
        // Read-only for root too: mounted so inside the namespace.
        QVERIFY(QDir().mkpath(tmp + QStringLiteral("/locked")));
        theTests << QStringLiteral("locked");
        readOnly = QStringLiteral("/tmp/locked");
        tmpdir.reset(new ScopedEnv("TMPDIR", QFile::encodeName(readOnly)));
    } else if (kind == QLatin1String("squatted")) {
        QVERIFY(QDir().mkpath(squatted));
        QCOMPARE(::chmod(QFile::encodeName(squatted).constData(), 0700), 0);
        QCOMPARE(::chown(QFile::encodeName(squatted).constData(), kOtherUser, kOtherUser), 0);
        theTests << QFileInfo(squatted).fileName();
        noTmpdir.reset(new ScopedEnv("TMPDIR"));
    } else {
        tmpdir.reset(new ScopedEnv("TMPDIR", "/"));
        runtime.reset();
        noTmpdir.reset(new ScopedEnv("XDG_RUNTIME_DIR"));
        guard.reset(new ScopedEnv("QDTEST_DISABLE_SINGLETON", "0"));
    }
    ScopedEnv home("HOME", "/tmp/home");
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/home/.config");
    ScopedEnv data("XDG_DATA_HOME", "/tmp/home/.local/share");
    ScopedEnv cache("XDG_CACHE_HOME", "/tmp/home/.cache");

    PbxSimulator sim;
    sim.setData(PbxSimData::demo());
    QString error;
    QVERIFY2(sim.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    QSignalSpy commands(&sim, &PbxSimulator::commandReceived);
    const QStringList inRoot = programEntriesInRoot();
    const QString err = base.filePath(QStringLiteral("client.err"));
    const QString chatFile = tmp + QStringLiteral("/home/settings/chat.db");
    const QString body = QStringLiteral("Ricevuto con una cartella temporanea inservibile");
    // A build tree under the system's /tmp or /var/tmp (a checkout there):
    // the entry holding it is seen at its place in the program's folders too,
    // or the program and its libraries would be hidden.
    const QString program = QFileInfo(testsupport::programPath()).canonicalFilePath();
    const auto entryHolding = [&program](const QString &system) {
        return program.startsWith(system) ? program.mid(system.size()).section(QLatin1Char('/'), 0, 0) : QString();
    };
    const QString keepTmp = entryHolding(QStringLiteral("/tmp/"));
    const QString keepVarTmp = entryHolding(QStringLiteral("/var/tmp/"));
    QStringList theTestsInVarTmp;
    if (!keepTmp.isEmpty()) {
        QVERIFY(QDir().mkpath(tmp + QLatin1Char('/') + keepTmp));
        theTests << keepTmp;
    }
    if (!keepVarTmp.isEmpty()) {
        QVERIFY(QDir().mkpath(varTmp + QLatin1Char('/') + keepVarTmp));
        theTestsInVarTmp << keepVarTmp;
    }
    {
        // /tmp and /var/tmp the test's, and the read-only folder, in the
        // program's namespace alone; then the program in the script's place.
        // (/var/tmp first: the test's folders are under the system's /tmp.)
        const QString script =
            QStringLiteral("if [ -n \"$4\" ]; then mount --bind \"/tmp/$4\" \"$1/$4\" || exit 96; fi\n"
                           "if [ -n \"$5\" ]; then mount --bind \"/var/tmp/$5\" \"$2/$5\" || exit 96; fi\n"
                           "mount --rbind \"$2\" /var/tmp && mount --rbind \"$1\" /tmp || exit 97\n"
                           "if [ -n \"$3\" ]; then\n"
                           "  mount --bind \"$3\" \"$3\" && mount -o remount,bind,ro \"$3\" || exit 98\n"
                           "fi\n"
                           "shift 5\n"
                           "exec \"$@\"\n");
        Child client(m_unshare,
                     {"--mount",
                      "--propagation",
                      "private",
                      "--",
                      "/bin/sh",
                      "-c",
                      script,
                      "sh",
                      tmp,
                      varTmp,
                      readOnly,
                      keepTmp,
                      keepVarTmp,
                      testsupport::programPath(),
                      "-o",
                      "/tmp/home/settings",
                      "-s",
                      "-a",
                      QStringLiteral("127.0.0.1:%1").arg(sim.serverPort()),
                      "-u",
                      "demo",
                      "-p",
                      "demo"},
                     err);
        QVERIFY(client.started());
        QTRY_VERIFY2_WITH_TIMEOUT(asked(commands, "demo", "getChatHistory"),
                                  testsupport::logText(err).right(3000).constData(), 90000);
        QVERIFY(sim.sendChat(QStringLiteral("202"), QStringLiteral("201"), body));
        // Kept: in the history file after the quiet time.
        QTRY_VERIFY2_WITH_TIMEOUT(
            testsupport::historyFileBodies(chatFile, base.path()).contains(body),
            testsupport::logText(tmp + QStringLiteral("/home/settings/mphone.log")).right(3000).constData(), 60000);
        client.signal(SIGTERM);
        QVERIFY(client.wait());
        QVERIFY2(client.exitedCleanly(), testsupport::logText(err).right(3000).constData());
    }
    QCOMPARE(testsupport::historyFileBodies(chatFile, base.path()).count(body), 1);

    // Nothing in the filesystem's root; what the program wrongly left there
    // goes after the check.
    const QStringList rootNow = programEntriesInRoot();
    for (const QString &name : rootNow) {
        if (!inRoot.contains(name))
            QDir(QDir::rootPath() + name).removeRecursively();
    }
    QCOMPARE(rootNow, inRoot);
    // In the shared folders, folders of the user's own alone.
    QVERIFY2(strangers(tmp, theTests).isEmpty(), qPrintable(strangers(tmp, theTests).join(QLatin1Char(','))));
    QVERIFY2(strangers(varTmp, theTestsInVarTmp).isEmpty(),
             qPrintable(strangers(varTmp, theTestsInVarTmp).join(QLatin1Char(','))));
    if (kind == QLatin1String("file")) {
        QFile plain(tmp + QStringLiteral("/plainfile"));
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(plain.readAll(), plainText);
    } else if (kind == QLatin1String("unwritable")) {
        QVERIFY(QDir(tmp + QStringLiteral("/locked"))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    } else if (kind == QLatin1String("squatted")) {
        // The other user's folder as it was; the working copies went to a
        // private folder of the user's own beside it.
        const Entry e = entryOf(squatted);
        QCOMPARE(e.owner, kOtherUser);
        QCOMPARE(int(e.mode & 07777), 0700);
        QVERIFY(QDir(squatted).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(QDir(tmp).entryList({QFileInfo(squatted).fileName() + QStringLiteral("-??????")}, QDir::Dirs).size(),
                 1);
    } else {
        // The guard's lock in a runtime folder of the user's own.
        const QStringList runtimes = QDir(tmp).entryList({QStringLiteral("runtime-*")}, QDir::Dirs);
        QCOMPARE(runtimes.size(), 1);
        QVERIFY(QFileInfo::exists(tmp + QLatin1Char('/') + runtimes.first() + QStringLiteral("/DESKLINE_KEY.lock")));
    }
}

DESKLINE_TEST_MAIN(TestTempFolders)
#include "tst_tempfolders.moc"
