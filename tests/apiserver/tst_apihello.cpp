// What the gate of the local API server makes of a connection's first
// bytes, before any TLS work: a whole ClientHello goes on to a place, bytes
// that cannot start one are junk at once, and anything else waits for the
// bytes that would complete its record.
#include "apiserver/apihello.h"
#include "testmain.h"
#include "tlsflood.h"

#include <QByteArray>

namespace
{

// A ClientHello record of `record` bytes (after the record header) holding a
// ClientHello of `hello` bytes (after its handshake header).
QByteArray helloRecord(int record, int hello, char type = 22, char major = 3, char minor = 1, char message = 1)
{
    QByteArray b;
    b += type;
    b += major;
    b += minor;
    b += char(record >> 8);
    b += char(record & 0xff);
    b += message;
    b += char(hello >> 16);
    b += char((hello >> 8) & 0xff);
    b += char(hello & 0xff);
    b += QByteArray(qMax(0, record - 4), '\x03');
    return b;
}

} // namespace

class TestApiHello : public QObject
{
    Q_OBJECT
private slots:
    void judge_data();
    void judge();
    void realClientsAreWhole();
};

void TestApiHello::judge_data()
{
    QTest::addColumn<QByteArray>("bytes"); // what the peer sent
    QTest::addColumn<int>("received");     // of those, how many have arrived
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("wanted"); // NeedMore: bytes needed; Whole: the hello's
    const int need = ApiHello::Verdict::NeedMore;
    const int whole = ApiHello::Verdict::Whole;
    const int junk = ApiHello::Verdict::Junk;
    const QByteArray typical = helloRecord(512, 508);

    QTest::newRow("nothing yet") << typical << 0 << need << 5;
    QTest::newRow("the first byte") << typical << 1 << need << 5;
    QTest::newRow("the record header") << typical << 5 << need << 9;
    QTest::newRow("both headers") << typical << 9 << need << 517;
    QTest::newRow("all but a byte") << typical << 516 << need << 517;
    QTest::newRow("whole") << typical << 517 << whole << 517;
    QTest::newRow("whole, more behind") << typical + "more" << 521 << whole << 517;
    QTest::newRow("TLS 1.2 record version") << helloRecord(512, 508, 22, 3, 3) << 517 << whole << 517;
    QTest::newRow("smaller hello than its record") << helloRecord(512, 300) << 517 << whole << 517;
    QTest::newRow("the largest record") << helloRecord(16384, 16380) << 16389 << whole << 16389;

    QTest::newRow("a header of 16 KiB, held") << helloRecord(16384, 16380).left(5) << 5 << need << 9;
    QTest::newRow("an HTTP request") << QByteArray("POST /api HTTP/1.1\r\n") << 1 << junk << 0;
    QTest::newRow("an alert record") << helloRecord(512, 508, 21) << 1 << junk << 0;
    QTest::newRow("SSL 2 hello") << QByteArray("\x80\x2e\x01\x03\x01", 5) << 1 << junk << 0;
    QTest::newRow("major version 2") << helloRecord(512, 508, 22, 2) << 2 << junk << 0;
    QTest::newRow("minor version 9") << helloRecord(512, 508, 22, 3, 9) << 3 << junk << 0;
    QTest::newRow("record beyond 16 KiB") << helloRecord(16385, 100).left(5) << 5 << junk << 0;
    QTest::newRow("record too short for a hello") << helloRecord(20, 16) << 5 << junk << 0;
    QTest::newRow("not a ClientHello") << helloRecord(512, 508, 22, 3, 1, 2) << 6 << junk << 0;
    QTest::newRow("a ClientHello of 128 KiB in a record of 16 KiB")
        << helloRecord(16384, 128 * 1024).left(9) << 9 << junk << 0;
    QTest::newRow("a ClientHello one byte longer than its record") << helloRecord(512, 509) << 9 << junk << 0;
    QTest::newRow("a ClientHello too short") << helloRecord(512, 10) << 9 << junk << 0;
}

void TestApiHello::judge()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, received);
    QFETCH(int, kind);
    QFETCH(int, wanted);
    const auto *head = reinterpret_cast<const unsigned char *>(bytes.constData());
    const ApiHello::Verdict v = ApiHello::judge(head, received);
    QCOMPARE(int(v.kind), kind);
    if (kind != ApiHello::Verdict::Junk)
        QCOMPARE(v.bytes, wanted);
}

// What a client of this Qt sends first is whole as it comes; a connection
// without TLS is whole at its first byte.
void TestApiHello::realClientsAreWhole()
{
    const QByteArray hello = capturedClientHello();
    QVERIFY(!hello.isEmpty());
    const ApiHello::Verdict v =
        ApiHello::judge(reinterpret_cast<const unsigned char *>(hello.constData()), hello.size());
    QCOMPARE(int(v.kind), int(ApiHello::Verdict::Whole));
    QCOMPARE(v.bytes, hello.size());

    const QByteArray plain("P");
    QCOMPARE(int(ApiHello::judge(reinterpret_cast<const unsigned char *>(plain.constData()), 0, true).kind),
             int(ApiHello::Verdict::NeedMore));
    QCOMPARE(int(ApiHello::judge(reinterpret_cast<const unsigned char *>(plain.constData()), 1, true).kind),
             int(ApiHello::Verdict::Whole));
}

DESKLINE_TEST_MAIN(TestApiHello)
#include "tst_apihello.moc"
