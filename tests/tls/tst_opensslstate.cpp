// OpenSSL in the process: the library is found where Qt's network module
// finds it, and every first step that opens OpenSSL (a user of Qt's TLS, the
// media module, libzip) leaves one copy of the crypto library in the
// process, the one the process's set-up opened; a thread's clean-up in a
// process that never opened it opens nothing.
#include "testmain.h"
#include "tls/opensslfiles.h"
#include "tls/opensslstate.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Lets the data columns of candidates_data and the QFETCH calls in candidates hold vectors of
// Directory and Candidate.
Q_DECLARE_METATYPE(QVector<OpenSslFiles::Directory>)
Q_DECLARE_METATYPE(QVector<OpenSslFiles::Candidate>)

namespace QTest
{
// QCOMPARE prints a mismatched Candidate as its crypto path, " with ", then its TLS library paths
// joined by commas; qstrdup hands QTest a heap copy that it frees itself.
template <> char *toString(const OpenSslFiles::Candidate &c)
{
    return qstrdup(qPrintable(c.crypto + QStringLiteral(" with ") + c.ssl.join(QLatin1Char(','))));
}
} // namespace QTest

class TestOpenSslState : public QObject
{
    Q_OBJECT

private slots:
    void searchDirectories_data();
    void searchDirectories();
    void newestFirst_data();
    void newestFirst();
    void candidates_data();
    void candidates();
    void firstStep_data();
    void firstStep();
};

// Rows give LD_LIBRARY_PATH, the paths of the already loaded libraries and the directories
// expected in search order; the nine usual directories always come between the two.
void TestOpenSslState::searchDirectories_data()
{
    QTest::addColumn<QString>("ldLibraryPath");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QStringList>("expected");
    const QStringList usual{"/lib",   "/usr/lib",   "/usr/local/lib",  "/lib64", "/usr/lib64", "/usr/local/lib64",
                            "/lib32", "/usr/lib32", "/usr/local/lib32"};
    QTest::newRow("the usual directories") << QString() << QStringList() << usual;
    // "/opt/a::/opt/b:" splits on ':' into "/opt/a", "", "/opt/b", ""; the two empty entries are
    // dropped, leaving "/opt/a", "/opt/b" ahead of the usual list.
    QTest::newRow("the library path first, empty entries left out")
        << QStringLiteral("/opt/a::/opt/b:") << QStringList() << QStringList{"/opt/a", "/opt/b"} + usual;
    // The empty name gives no directory; libc and libQt5Core share "/lib/x86_64-linux-gnu", which
    // appears once, where it was first seen, before "/opt/app/lib".
    QTest::newRow("the loaded libraries' directories last, each once, in load order")
        << QString()
        << QStringList{"", "/lib/x86_64-linux-gnu/libc.so.6", "/opt/app/lib/libx.so",
                       "/lib/x86_64-linux-gnu/libQt5Core.so.5"}
        << usual + QStringList{"/lib/x86_64-linux-gnu", "/opt/app/lib"};
}

void TestOpenSslState::searchDirectories()
{
    QFETCH(QString, ldLibraryPath);
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, expected);
    QCOMPARE(OpenSslFiles::searchDirectories(ldLibraryPath, loaded), expected);
}

void TestOpenSslState::newestFirst_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("versions above the bare link") << QStringList{"libcrypto.so", "libcrypto.so.1.1", "libcrypto.so.3"}
                                                  << QStringList{"libcrypto.so.3", "libcrypto.so.1.1", "libcrypto.so"};
    QTest::newRow("numbers by value") << QStringList{"libssl.so.9", "libssl.so.10", "libssl.so.1.0.2",
                                                     "libssl.so.1.0.0"}
                                      << QStringList{"libssl.so.10", "libssl.so.9", "libssl.so.1.0.2",
                                                     "libssl.so.1.0.0"};
    QTest::newRow("other parts as text") << QStringList{"libcrypto.a", "libcrypto.so"}
                                         << QStringList{"libcrypto.so", "libcrypto.a"};
}

void TestOpenSslState::newestFirst()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QCOMPARE(OpenSslFiles::newestFirst(names), expected);
}

void TestOpenSslState::candidates_data()
{
    using OpenSslFiles::Candidate;
    using OpenSslFiles::Directory;
    QTest::addColumn<QVector<Directory>>("directories");
    QTest::addColumn<QVector<Candidate>>("expected");
    const QString sys = QStringLiteral("/lib/x86_64-linux-gnu/");
    // Each crypto library is paired with the TLS library of the same suffix (libcrypto.so.3 with
    // libssl.so.3, libcrypto.a with libssl.a), newest first as newestFirst orders them.
    QTest::newRow("each crypto library with the TLS library of its version")
        << QVector<Directory>{{"/lib/x86_64-linux-gnu",
                               {"libssl.a", "libcrypto.so", "libssl.so.3", "libcrypto.a", "libcrypto.so.3",
                                "libssl.so"}}}
        << QVector<Candidate>{{sys + "libcrypto.so.3", {sys + "libssl.so.3"}},
                              {sys + "libcrypto.so", {sys + "libssl.so"}},
                              {sys + "libcrypto.a", {sys + "libssl.a"}}};
    // Crypto libraries keep the order of their directories, but each one's TLS list holds the
    // same-suffix library from every directory, again in directory order.
    QTest::newRow("directories in order, TLS libraries from all of them")
        << QVector<Directory>{{"/opt/copies", {"libcrypto.so.3", "libssl.so.3"}},
                              {"/lib/x86_64-linux-gnu", {"libssl.so.3", "libcrypto.so.3"}}}
        << QVector<Candidate>{{"/opt/copies/libcrypto.so.3", {"/opt/copies/libssl.so.3", sys + "libssl.so.3"}},
                              {sys + "libcrypto.so.3", {"/opt/copies/libssl.so.3", sys + "libssl.so.3"}}};
    // libcrypto.so.1.1 has no libssl.so.1.1 beside it, so it stays a candidate with an empty TLS
    // list, after the newer libcrypto.so.3.
    QTest::newRow("a crypto library without a TLS library of its version")
        << QVector<Directory>{{"/usr/lib", {"libcrypto.so.1.1", "libssl.so.3", "libcrypto.so.3"}}}
        << QVector<Candidate>{{"/usr/lib/libcrypto.so.3", {"/usr/lib/libssl.so.3"}}, {"/usr/lib/libcrypto.so.1.1", {}}};
    // Only names starting "libcrypto." or "libssl." count: libcryptopp, a bare "libcrypto" and
    // libssl3.so are left out, so the one candidate has no TLS library.
    QTest::newRow("other libraries with the same start are not OpenSSL's")
        << QVector<Directory>{{"/usr/lib", {"libcryptopp.so.8", "libcrypto", "libssl3.so", "libcrypto.so.3"}}}
        << QVector<Candidate>{{"/usr/lib/libcrypto.so.3", {}}};
}

void TestOpenSslState::candidates()
{
    QFETCH(QVector<OpenSslFiles::Directory>, directories);
    QFETCH(QVector<OpenSslFiles::Candidate>, expected);
    QCOMPARE(OpenSslFiles::candidates(directories), expected);
}

// Each first step in a child that has not opened OpenSSL, also with copies
// of OpenSSL's libraries (other files of the same names) first on the
// library path, where the dynamic loader finds the crypto library by its
// run-time name before the file Qt opens: the process still maps one crypto
// library, the one its set-up opened.
void TestOpenSslState::firstStep_data()
{
    // step is the child's argument; mapped is the MAPPED count the child must print.
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("copiesFirst");
    QTest::addColumn<int>("mapped");
    // Each step runs twice, without and with the copies; only "drop" expects no crypto library
    // mapped at all.
    for (bool copies : {false, true}) {
        const char *where = copies ? ", copies first on the library path" : "";
        QTest::addRow("a thread's clean-up opens nothing%s", where) << "drop" << copies << 0;
        QTest::addRow("Qt's TLS%s", where) << "qt" << copies << 1;
        QTest::addRow("the media module%s", where) << "media" << copies << 1;
        QTest::addRow("an archive%s", where) << "archive" << copies << 1;
    }
}

void TestOpenSslState::firstStep()
{
    QFETCH(QString, step);
    QFETCH(bool, copiesFirst);
    QFETCH(int, mapped);
    // The child's path comes from the environment; without it the test fails rather than skips.
    const QString child = qEnvironmentVariable("OPENSSLSTATE_CHILD");
    QVERIFY2(!child.isEmpty(), "OPENSSLSTATE_CHILD names the child program");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The directory lives until the function returns, so the copies exist for the whole run of the
    // child.
    QTemporaryDir copies;
    if (copiesFirst) {
        // This process has set OpenSSL up (the test's main): the files it opened.
        const QFileInfo crypto(QFileInfo(OpenSslState::libraryFile()).canonicalFilePath());
        QVERIFY2(crypto.exists(), qPrintable(OpenSslState::libraryFile()));
        const QFileInfo ssl(crypto.dir(), QStringLiteral("libssl.") + crypto.completeSuffix());
        QVERIFY2(ssl.exists(), qPrintable(ssl.filePath()));
        QVERIFY(copies.isValid());
        // The copies are distinct files with new inodes, so if the child mapped them, fileId would
        // differ from OURS and the child would print MAPPED 2 or SAME 0.
        QVERIFY(QFile::copy(crypto.filePath(), copies.filePath(crypto.fileName())));
        QVERIFY(QFile::copy(ssl.filePath(), copies.filePath(ssl.fileName())));
        const QString path = env.value(QStringLiteral("LD_LIBRARY_PATH"));
        // The copies' directory goes before any existing entries, and no ':' is added when the
        // variable was empty.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"),
                   path.isEmpty() ? copies.path() : copies.path() + QLatin1Char(':') + path);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(child, {step});
    // Both waits are bounded by kConditionWaitMs, so a hung child fails the row instead of the
    // whole run.
    QVERIFY2(p.waitForStarted(testsupport::kConditionWaitMs), qPrintable(p.errorString()));
    QVERIFY2(p.waitForFinished(testsupport::kConditionWaitMs), "the child did not end");
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // The child exits with 2 for a missing or unknown step; its stderr becomes the message.
    QVERIFY2(p.exitCode() == 0, err.constData());

    // Each "KEY value" line goes into the map: "OURS " has its space at 4, so it is stored with an
    // empty value, while the empty text after the last newline has no space and is skipped.
    QMap<QByteArray, QByteArray> told;
    for (const QByteArray &line : out.split('\n')) {
        const int space = line.indexOf(' ');
        if (space > 0)
            told.insert(line.left(space), line.mid(space + 1));
    }
    QVERIFY2(told.value("READY") == "1", out.constData());
    QVERIFY2(told.value("MAPPED").toInt() == mapped, out.constData());
    // When nothing is mapped, SAME is necessarily 0, so only an empty OURS is checked.
    if (mapped == 0) {
        QVERIFY2(told.value("OURS").isEmpty(), out.constData());
    } else {
        QVERIFY2(!told.value("OURS").isEmpty(), out.constData());
        QVERIFY2(told.value("SAME") == "1", out.constData());
    }
}

DESKLINE_TEST_MAIN(TestOpenSslState)
#include "tst_opensslstate.moc"
