// The program's own temporary folders: each process's folder holds a file
// the process keeps locked while it runs, so that a later start removes the
// folders of processes that are gone and nothing else, in whatever PID
// namespace either runs; folders of earlier versions, without that file, are
// told by the process id in their names.
#include "framework/processtempdirs.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace
{
const QString Program = QStringLiteral("DESKLINE");

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Dates a folder back, as the folders a process left long ago are.
bool makeOld(const QString &path)
{
    const time_t hourAgo = ::time(nullptr) - 3600;
    const utimbuf times{hourAgo, hourAgo};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// The lock file of a folder, held by this test as its owner would hold it
// (or left unheld, as an owner that has ended leaves it).
class LockFile
{
public:
    LockFile(const QString &folder, bool held)
    {
        fd = ::open(QFile::encodeName(QDir(folder).filePath(QLatin1String(ProcessTempDirs::LockFileName))).constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ok = fd >= 0 && (!held || ::flock(fd, LOCK_EX | LOCK_NB) == 0);
        if (!held && fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~LockFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool ok = false;

private:
    int fd = -1;
};

QString childProgram()
{
    return qEnvironmentVariable("PROCESSTEMPDIRS_CHILD");
}
} // namespace

class TestProcessTempDirs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void processOf_data();
    void processOf();
    void newFolderIsKeptWhileItsProcessRuns();
    void processFolderHoldsItsLock();
    void removeLeftovers_data();
    void removeLeftovers();
    void cleanUpInAnotherPidNamespace();

private:
    qint64 gonePid = 0;
    QProcess running;
};

void TestProcessTempDirs::initTestCase()
{
    // A process that has ended, and another copy that runs.
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForStarted());
    gonePid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QVERIFY(!ProcessTempDirs::processExists(gonePid));

    running.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(running.waitForStarted());
    QVERIFY(ProcessTempDirs::processExists(running.processId()));
}

void TestProcessTempDirs::cleanupTestCase()
{
    running.kill();
    running.waitForFinished();
}

void TestProcessTempDirs::processOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("pid");
    QTest::newRow("ours") << "DESKLINE-4242-aB3xZ9" << qint64(4242);
    QTest::newRow("the largest process id") << "DESKLINE-2147483647-abcdef" << qint64(2147483647);
    QTest::newRow("without a process id, as before") << "DESKLINE-aB3xZ9" << qint64(0);
    QTest::newRow("another program") << "OTHER-4242-aB3xZ9" << qint64(0);
    QTest::newRow("a longer program name") << "DESKLINEX-4242-aB3xZ9" << qint64(0);
    QTest::newRow("another case") << "deskline-4242-aB3xZ9" << qint64(0);
    QTest::newRow("something after") << "DESKLINE-4242-aB3xZ9.wav" << qint64(0);
    QTest::newRow("five characters") << "DESKLINE-4242-aB3xZ" << qint64(0);
    QTest::newRow("not a letter") << "DESKLINE-4242-aB3x_9" << qint64(0);
    QTest::newRow("leading zero") << "DESKLINE-04242-aB3xZ9" << qint64(0);
    QTest::newRow("process 0: a group") << "DESKLINE-0-aB3xZ9" << qint64(0);
    QTest::newRow("negative: every process") << "DESKLINE--1-aB3xZ9" << qint64(0);
    QTest::newRow("beyond a process id") << "DESKLINE-2147483648-aB3xZ9" << qint64(0);
    QTest::newRow("far beyond") << "DESKLINE-99999999999999999999-aB3xZ9" << qint64(0);
    QTest::newRow("a sign") << "DESKLINE-+42-aB3xZ9" << qint64(0);
    QTest::newRow("other digits") << QString::fromUtf8("DESKLINE-\u0664\u0662-aB3xZ9") << qint64(0);
}

void TestProcessTempDirs::processOf()
{
    QFETCH(QString, name);
    QFETCH(qint64, pid);
    QCOMPARE(ProcessTempDirs::processOf(name, Program), pid);
}

// A folder made from the template carries this process's id and stays while
// the process runs, with its lock or without one (as earlier versions made
// them).
void TestProcessTempDirs::newFolderIsKeptWhileItsProcessRuns()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QTemporaryDir made(ProcessTempDirs::folderTemplate(root.path(), Program));
    QVERIFY(made.isValid());
    QVERIFY(makeOld(made.path()));
    ProcessTempDirs::ProcessFolder own(root.path(), Program);
    QVERIFY(own.isValid());
    for (const QString &path : {made.path(), own.path()}) {
        const QString name = QFileInfo(path).fileName();
        QCOMPARE(ProcessTempDirs::processOf(name, Program), QCoreApplication::applicationPid());
    }
    QVERIFY(ProcessTempDirs::removeLeftovers(root.path(), Program, ::getuid()).isEmpty());
    QVERIFY(QFileInfo(made.path()).isDir());
    QVERIFY(QFileInfo(own.path()).isDir());
}

// The folders of this process are made inside its own folder, which holds
// its lock until it goes (with all it holds).
void TestProcessTempDirs::processFolderHoldsItsLock()
{
    const QString prefix = QDir::tempPath() + "/" + QCoreApplication::applicationName() + "-";
    const QString tmpl = ProcessTempDirs::folderTemplate();
    QVERIFY2(tmpl.startsWith(prefix), qPrintable(tmpl));
    QTemporaryDir message(tmpl);
    QVERIFY(message.isValid());
    const QString own = QFileInfo(message.path()).absolutePath();
    QCOMPARE(ProcessTempDirs::processOf(QFileInfo(own).fileName(), QCoreApplication::applicationName()),
             QCoreApplication::applicationPid());
    QCOMPARE(ProcessTempDirs::folderInUse(own), ProcessTempDirs::InUse::Yes);
    // The same folder for the next one.
    QCOMPARE(QFileInfo(QTemporaryDir(ProcessTempDirs::folderTemplate()).path()).absolutePath(), own);

    QTemporaryDir root;
    QString gone;
    {
        ProcessTempDirs::ProcessFolder folder(root.path(), Program);
        QVERIFY(folder.isValid());
        gone = folder.path();
        QVERIFY(QFile::exists(QDir(gone).filePath(QLatin1String(ProcessTempDirs::LockFileName))));
        QCOMPARE(ProcessTempDirs::folderInUse(gone), ProcessTempDirs::InUse::Yes);
        QVERIFY(writeFile(gone + "/vm-0001.wav", "x"));
    }
    QVERIFY(!QFileInfo::exists(gone));
}

void TestProcessTempDirs::removeLeftovers_data()
{
    // "%gone" and "%running" stand for the id of a process that has ended and
    // of one that runs (in this PID namespace). "audio", "folder" and "inner
    // link" are folders of earlier versions, without a lock file, and not
    // changed for an hour; "locked" and "unlocked" hold a lock file, held or
    // not; "fresh" has no lock file and was made a moment ago.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("owned"); // the user asking is the owner
    QTest::addColumn<bool>("removed");
    QTest::newRow("a process gone: its folder, with the audio") << "DESKLINE-%gone-aB3xZ9"
                                                                << "audio" << true << true;
    QTest::newRow("a process gone: its empty folder") << "DESKLINE-%gone-q1w2e3"
                                                      << "folder" << true << true;
    QTest::newRow("a process gone, a link inside: the link goes, not its target") << "DESKLINE-%gone-Zz9Yy8"
                                                                                  << "inner link" << true << true;
    QTest::newRow("a copy that runs") << "DESKLINE-%running-aB3xZ9"
                                      << "audio" << true << false;
    QTest::newRow("its lock held: a copy that runs, whatever the id says") << "DESKLINE-%gone-aB3xZ9"
                                                                           << "locked" << true << false;
    QTest::newRow("its lock free: the copy is gone, whatever runs with that id") << "DESKLINE-%running-aB3xZ9"
                                                                                 << "unlocked" << true << true;
    QTest::newRow("no lock yet, made a moment ago: being made") << "DESKLINE-%gone-aB3xZ9"
                                                                << "fresh" << true << false;
    QTest::newRow("another user's folder, its lock free") << "DESKLINE-%gone-aB3xZ9"
                                                          << "unlocked" << false << false;
    QTest::newRow("another user's folder") << "DESKLINE-%gone-aB3xZ9"
                                           << "audio" << false << false;
    QTest::newRow("a name without a process id") << "DESKLINE-aB3xZ9"
                                                 << "audio" << true << false;
    QTest::newRow("another program's name") << "OTHER-%gone-aB3xZ9"
                                            << "audio" << true << false;
    QTest::newRow("our name, something after it") << "DESKLINE-%gone-aB3xZ9.old"
                                                  << "audio" << true << false;
    QTest::newRow("our name on a file") << "DESKLINE-%gone-aB3xZ9"
                                        << "file" << true << false;
    QTest::newRow("our name on a link to a folder") << "DESKLINE-%gone-aB3xZ9"
                                                    << "link" << true << false;
}

void TestProcessTempDirs::removeLeftovers()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, owned);
    QFETCH(bool, removed);
    name.replace("%gone", QString::number(gonePid)).replace("%running", QString::number(running.processId()));

    QTemporaryDir root;
    QTemporaryDir elsewhere;
    QVERIFY(root.isValid() && elsewhere.isValid());
    // What lies outside the temporary directory, a link may point to.
    const QString outsideFile = elsewhere.filePath("keep.txt");
    QVERIFY(writeFile(outsideFile, "not ours"));
    const QString path = root.filePath(name);
    if (kind == "file") {
        QVERIFY(writeFile(path, "a file"));
    } else if (kind == "link") {
        QVERIFY(QFile::link(elsewhere.path(), path));
    } else {
        QVERIFY(QDir().mkpath(path + "/sub"));
        if (kind == "audio" || kind == "locked" || kind == "unlocked") {
            QVERIFY(writeFile(path + "/vm-0001.wav", QByteArray(4096, 'x')));
            QVERIFY(writeFile(path + "/sub/part", "y"));
        } else if (kind == "inner link") {
            QVERIFY(QFile::link(outsideFile, path + "/vm-0001.wav"));
            QVERIFY(QFile::link(elsewhere.path(), path + "/sub/dir"));
        }
        if (kind != "fresh")
            QVERIFY(makeOld(path));
    }
    std::unique_ptr<LockFile> lock;
    if (kind == "locked" || kind == "unlocked") {
        lock.reset(new LockFile(path, kind == "locked"));
        QVERIFY(lock->ok);
        QVERIFY(makeOld(path));
    }
    // A neighbour of another program's, always kept.
    QVERIFY(QDir().mkpath(root.filePath("unrelated")));

    const uint owner = owned ? ::getuid() : ::getuid() + 1;
    const QStringList gone = ProcessTempDirs::removeLeftovers(root.path(), Program, owner);
    QCOMPARE(gone, removed ? QStringList{path} : QStringList());
    QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed);
    if (!removed && kind == "audio")
        QVERIFY(QFile::exists(path + "/vm-0001.wav"));
    QVERIFY(QFileInfo(root.filePath("unrelated")).isDir());
    // Nothing a link pointed to was touched.
    QVERIFY(QFile::exists(outsideFile));
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
}

// A copy of the program sandboxed in a PID namespace of its own shares the
// temporary directory with this one: its start-up clean-up cannot see this
// process by its id, and still keeps this process's folder, while it removes
// the folder of a copy that has ended.
void TestProcessTempDirs::cleanUpInAnotherPidNamespace()
{
    QVERIFY2(QFileInfo(childProgram()).isExecutable(), "PROCESSTEMPDIRS_CHILD not set");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    ProcessTempDirs::ProcessFolder live(root.path(), Program);
    QVERIFY(live.isValid());
    QVERIFY(writeFile(live.path() + "/vm-0001.wav", "x"));
    QVERIFY(makeOld(live.path()));
    const QString ended = root.filePath(QStringLiteral("DESKLINE-%1-eNdEd1").arg(gonePid));
    QVERIFY(QDir().mkpath(ended));
    LockFile endedLock(ended, false);
    QVERIFY(endedLock.ok);

    QProcess cleanUp;
    cleanUp.start(QStringLiteral("unshare"),
                  {QStringLiteral("--pid"), QStringLiteral("--fork"), childProgram(), root.path(), Program});
    if (!cleanUp.waitForStarted(testsupport::kConditionWaitMs))
        QSKIP("no unshare program here");
    QVERIFY(cleanUp.waitForFinished(testsupport::kConditionWaitMs));
    const QByteArray out = cleanUp.readAllStandardOutput();
    if (cleanUp.exitStatus() != QProcess::NormalExit || cleanUp.exitCode() != 0 || !out.contains("DONE"))
        QSKIP(qPrintable(QStringLiteral("no PID namespace here: %1")
                             .arg(QString::fromLocal8Bit(cleanUp.readAllStandardError()).trimmed())));
    // In there, no process has this process's id.
    QVERIFY(out.contains(("REMOVED " + ended).toLocal8Bit()));
    QVERIFY(QFileInfo(live.path()).isDir());
    QVERIFY(QFile::exists(live.path() + "/vm-0001.wav"));
    QVERIFY(!QFileInfo::exists(ended));
}

DESKLINE_TEST_MAIN(TestProcessTempDirs)
#include "tst_processtempdirs.moc"
