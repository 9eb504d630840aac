// The temporary folder's rules: which folder the environment may give is
// used, and the private folder of the user's own behind a shared name.
#include "framework/tempfolder.h"
#include "scopedenv.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Another user, as far as the files here go.
constexpr uid_t kOtherUser = 4242;

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

uid_t ownerOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// A folder this process may not write in: its mode for a user, a read-only
// mount of it for root (whom the mode does not stop). Put back when it goes.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (::geteuid() == 0) {
            m_mounted = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
            m_ok = m_mounted &&
                   ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        } else {
            m_ok = ::chmod(m_path.constData(), 0555) == 0;
        }
    }
    ~UnwritableFolder()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        else
            ::chmod(m_path.constData(), 0700);
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_ok = false;
};

} // namespace

class TestTempFolder : public QObject
{
    Q_OBJECT
private slots:
    void usable_data();
    void usable();
    void nextFolderWhenTheEnvironmentsIsUnusable();
    void privateFolder_data();
    void privateFolder();
};

void TestTempFolder::usable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("usable");
    QTest::newRow("a folder") << "folder" << true;
    QTest::newRow("a link to a folder") << "link to folder" << true;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("relative") << "relative" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a regular file") << "file" << false;
    QTest::newRow("a link to a regular file") << "link to file" << false;
    QTest::newRow("a dangling link") << "dangling" << false;
    QTest::newRow("the filesystem's root") << "root" << false;
    QTest::newRow("a link to the root") << "link to root" << false;
    QTest::newRow("a folder the user may not write in") << "unwritable" << false;
    QTest::newRow("a folder the user may not enter") << "unsearchable" << false;
}

void TestTempFolder::usable()
{
    QFETCH(QString, kind);
    QFETCH(bool, usable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString file = dir.filePath(QStringLiteral("file"));
    QVERIFY(QDir().mkdir(folder));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString link = dir.filePath(QStringLiteral("link"));
    QString path;
    std::unique_ptr<UnwritableFolder> locked;
    if (kind == QLatin1String("folder")) {
        path = folder;
    } else if (kind == QLatin1String("link to folder")) {
        QVERIFY(QFile::link(folder, link));
        path = link;
    } else if (kind == QLatin1String("relative")) {
        path = QStringLiteral("tmp");
    } else if (kind == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("missing"));
    } else if (kind == QLatin1String("file")) {
        path = file;
    } else if (kind == QLatin1String("link to file")) {
        QVERIFY(QFile::link(file, link));
        path = link;
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), link));
        path = link;
    } else if (kind == QLatin1String("root")) {
        path = QStringLiteral("/");
    } else if (kind == QLatin1String("link to root")) {
        QVERIFY(QFile::link(QStringLiteral("/"), link));
        path = link;
    } else if (kind == QLatin1String("unwritable")) {
        locked = std::make_unique<UnwritableFolder>(folder);
        if (!locked->ok())
            QSKIP("No folder can be made unwritable here");
        path = folder;
    } else if (kind == QLatin1String("unsearchable")) {
        if (::geteuid() == 0)
            QSKIP("Permissions do not stop root from entering a folder");
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0600), 0);
        path = folder;
    }
    QCOMPARE(TempFolder::isUsable(path), usable);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

// A TMPDIR the program cannot use gives way to the system's folders, in
// their order; never to nothing while one of them is usable.
void TestTempFolder::nextFolderWhenTheEnvironmentsIsUnusable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("file"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString firstSystem =
        TempFolder::isUsable(QStringLiteral("/tmp")) ? QStringLiteral("/tmp") : QStringLiteral("/var/tmp");
    {
        ScopedEnv tmpdir("TMPDIR", QFile::encodeName(dir.path() + QLatin1Char('/')));
        QCOMPARE(TempFolder::path(), QDir::cleanPath(dir.path()));
    }
    for (const QByteArray &value : {QFile::encodeName(file), QByteArray("/"), QByteArray("relative")}) {
        ScopedEnv tmpdir("TMPDIR", value);
        QCOMPARE(TempFolder::path(), firstSystem);
    }
}

void TestTempFolder::privateFolder_data()
{
    QTest::addColumn<QString>("taken"); // what holds the name before
    QTest::addColumn<bool>("fixedName");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("a folder of the user's own, open to others") << "own open folder" << true;
    QTest::newRow("another user's folder") << "other user's folder" << false;
    QTest::newRow("a link to a folder of the user's own") << "link" << false;
    QTest::newRow("a regular file") << "file" << false;
}

// The fixed name when it is free or the user's own (made private); else a
// folder of the user's own beside it, the same one every time, never one of
// the entries of other users (or links) named as such folders.
void TestTempFolder::privateFolder()
{
    QFETCH(QString, taken);
    QFETCH(bool, fixedName);
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QString fixed = shared.filePath(QStringLiteral("qddbh-7"));
    const QString elsewhere = shared.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    // Named as the folder beside it would be, but not the user's own: passed
    // over.
    QVERIFY(QFile::link(elsewhere, fixed + QStringLiteral("-aaaaaa")));
    if (::geteuid() == 0) {
        QVERIFY(QDir().mkdir(fixed + QStringLiteral("-bbbbbb")));
        QCOMPARE(::chown(QFile::encodeName(fixed + QStringLiteral("-bbbbbb")).constData(), kOtherUser, kOtherUser), 0);
    }
    if (taken == QLatin1String("own open folder")) {
        QVERIFY(QDir().mkdir(fixed));
        QCOMPARE(::chmod(QFile::encodeName(fixed).constData(), 0755), 0);
    } else if (taken == QLatin1String("other user's folder")) {
        if (::geteuid() != 0)
            QSKIP("Only root makes a folder of another user here");
        QVERIFY(QDir().mkdir(fixed));
        QCOMPARE(::chown(QFile::encodeName(fixed).constData(), kOtherUser, kOtherUser), 0);
    } else if (taken == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, fixed));
    } else if (taken == QLatin1String("file")) {
        QFile f(fixed);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString got = TempFolder::privateFolder(shared.path(), QStringLiteral("qddbh-7"));
    QVERIFY(!got.isEmpty());
    if (fixedName) {
        QCOMPARE(got, fixed);
    } else {
        QCOMPARE(QFileInfo(got).absolutePath(), shared.path());
        QVERIFY(QFileInfo(got).fileName().startsWith(QStringLiteral("qddbh-7-")));
        QCOMPARE(QFileInfo(got).fileName().size(), QStringLiteral("qddbh-7-").size() + 6);
    }
    QVERIFY(S_ISDIR(modeOf(got)));
    QCOMPARE(int(modeOf(got) & 07777), 0700);
    QCOMPARE(ownerOf(got), ::geteuid());
    // Found again by the next copy.
    QCOMPARE(TempFolder::privateFolder(shared.path(), QStringLiteral("qddbh-7")), got);
    // What others hold stays as it was.
    QVERIFY(QFileInfo(fixed + QStringLiteral("-aaaaaa")).isSymLink());
    QVERIFY(QDir(elsewhere).isEmpty());
    if (taken == QLatin1String("other user's folder"))
        QCOMPARE(ownerOf(fixed), kOtherUser);
    if (taken == QLatin1String("link"))
        QVERIFY(QFileInfo(fixed).isSymLink());
}

DESKLINE_TEST_MAIN(TestTempFolder)
#include "tst_tempfolder.moc"
