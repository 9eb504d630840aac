// The local API server's port: the fixed one, or the one the environment of a
// test or benchmark names, when that is a port.
#include "apiserver/apiserverport.h"
#include "testmain.h"

class TestApiServerPort : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this after each row, so the value one row puts in the environment never reaches
    // the next row or test.
    void cleanup() { qunsetenv(ApiServerPortVariable); }
    void port_data();
    void port();
};

void TestApiServerPort::port_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("port");
    // Each row that names no usable port expects the fallback 5039 that port() passes in; "0" is
    // kept as a port, and 65536, one past the highest, falls back.
    QTest::newRow("unset") << false << QByteArray() << 5039;
    QTest::newRow("empty") << true << QByteArray() << 5039;
    QTest::newRow("free port") << true << QByteArray("0") << 0;
    QTest::newRow("another port") << true << QByteArray("40123") << 40123;
    QTest::newRow("spaces around") << true << QByteArray(" 40123 ") << 40123;
    QTest::newRow("highest port") << true << QByteArray("65535") << 65535;
    QTest::newRow("beyond the ports") << true << QByteArray("65536") << 5039;
    QTest::newRow("negative") << true << QByteArray("-1") << 5039;
    QTest::newRow("not a number") << true << QByteArray("api") << 5039;
}

void TestApiServerPort::port()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(int, port);
    // The unset row clears the variable itself, so a value inherited from the shell running the
    // tests cannot decide it.
    if (set)
        qputenv(ApiServerPortVariable, value);
    else
        qunsetenv(ApiServerPortVariable);
    // 5039 is the port expected whenever the variable is unset or not a port.
    QCOMPARE(int(localApiServerPort(5039)), port);
}

DESKLINE_TEST_MAIN(TestApiServerPort)
#include "tst_apiserverport.moc"
