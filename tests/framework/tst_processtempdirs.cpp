// The program's own temporary folders: named with the id of the process that
// made them, so that a later start removes those of a process that is gone
// and nothing else.
#include "framework/processtempdirs.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace
{
const QString Program = QStringLiteral("DESKLINE");

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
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
    void removeLeftovers_data();
    void removeLeftovers();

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
// the process runs.
void TestProcessTempDirs::newFolderIsKeptWhileItsProcessRuns()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QTemporaryDir made(ProcessTempDirs::folderTemplate(root.path(), Program));
    QVERIFY(made.isValid());
    const QString name = QFileInfo(made.path()).fileName();
    QCOMPARE(ProcessTempDirs::processOf(name, Program), QCoreApplication::applicationPid());
    QVERIFY(ProcessTempDirs::removeLeftovers(root.path(), Program, ::getuid()).isEmpty());
    QVERIFY(QFileInfo(made.path()).isDir());
    QVERIFY(ProcessTempDirs::folderTemplate().startsWith(QDir::tempPath() + "/" + QCoreApplication::applicationName() +
                                                         "-"));
}

void TestProcessTempDirs::removeLeftovers_data()
{
    // "%gone" and "%running" stand for the id of a process that has ended and
    // of one that runs.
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
        if (kind == "audio") {
            QVERIFY(writeFile(path + "/vm-0001.wav", QByteArray(4096, 'x')));
            QVERIFY(writeFile(path + "/sub/part", "y"));
        } else if (kind == "inner link") {
            QVERIFY(QFile::link(outsideFile, path + "/vm-0001.wav"));
            QVERIFY(QFile::link(elsewhere.path(), path + "/sub/dir"));
        }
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

DESKLINE_TEST_MAIN(TestProcessTempDirs)
#include "tst_processtempdirs.moc"
