// OpenSSL's per-thread state is never lost at the process's end: a program
// that decoded the local API's credentials on a pool thread, waited for the
// pool and returned reports no leak, also when the pool thread's end comes
// only after the waiter has gone on to exit() (the thread-end fixture holds
// it, as a loaded machine may).
#include "testmain.h"
#include "threadendhold.h"

#include <QProcess>
#include <QtTest>

class TestCredentialsThreadEnd : public QObject
{
    Q_OBJECT

private slots:
    void poolThreadEndingAfterExit_data();
    void poolThreadEndingAfterExit();
};

void TestCredentialsThreadEnd::poolThreadEndingAfterExit_data()
{
    QTest::addColumn<QByteArray>("holdMs");
    QTest::newRow("thread end held 300 ms") << QByteArray("300");
    QTest::newRow("thread end held 1 s") << QByteArray("1000");
}

void TestCredentialsThreadEnd::poolThreadEndingAfterExit()
{
    QFETCH(QByteArray, holdMs);
    const QString child = qEnvironmentVariable("APICREDENTIALS_CHILD");
    QVERIFY2(!child.isEmpty(), "APICREDENTIALS_CHILD names the child program");
    QVERIFY2(!qgetenv("THREADENDHOLD").isEmpty(), "THREADENDHOLD names the fixture");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QString::fromLocal8Bit(testsupport::threadEndHoldPreload()));
    env.insert(QStringLiteral("DESKLINE_THREAD_END_HOLD_MS"), QString::fromLatin1(holdMs));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(child, QStringList());
    QVERIFY2(p.waitForStarted(testsupport::kConditionWaitMs), qPrintable(p.errorString()));
    QVERIFY2(p.waitForFinished(testsupport::kConditionWaitMs), "the child did not end");
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(err.contains("thread end held"), err.constData());
    QVERIFY2(!err.contains("LeakSanitizer"), err.constData());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

DESKLINE_TEST_MAIN(TestCredentialsThreadEnd)
#include "tst_credentialsthreadend.moc"
