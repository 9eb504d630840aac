// What the gate of the local API server makes of a connection's first
// bytes, before any TLS work: a whole ClientHello, in one record or in
// several, goes on to a place, bytes that cannot start or continue one are
// junk at once, and anything else waits for the bytes that would complete
// its next record.
#include "apiserver/apihello.h"
#include "testmain.h"
#include "tlsflood.h"

#include <QByteArray>
#include <QVector>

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

// The handshake bytes of `whole` (a record as helloRecord makes it) in
// records of the sizes given, the last one taking the rest.
QByteArray inRecords(const QByteArray &whole, const QVector<int> &sizes)
{
    QByteArray message = whole.mid(5);
    QByteArray b;
    for (int i = 0; !message.isEmpty(); ++i) {
        const int n = i < sizes.size() ? qMin(sizes.at(i), int(message.size())) : int(message.size());
        b += whole.left(3);
        b += char(n >> 8);
        b += char(n & 0xff);
        b += message.left(n);
        message.remove(0, n);
    }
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
    QTest::newRow("an empty record") << helloRecord(0, 0).left(5) << 5 << junk << 0;
    QTest::newRow("a ClientHello too short in a short record") << helloRecord(20, 16) << 9 << junk << 0;
    QTest::newRow("not a ClientHello") << helloRecord(512, 508, 22, 3, 1, 2) << 6 << junk << 0;
    QTest::newRow("a ClientHello of 128 KiB in a record of 16 KiB")
        << helloRecord(16384, 128 * 1024).left(9) << 9 << junk << 0;
    QTest::newRow("a ClientHello beyond 16 KiB")
        << inRecords(helloRecord(16500, 16380), {16000}) << 16005 + 5 << junk << 0;
    QTest::newRow("a ClientHello too short") << helloRecord(512, 10) << 9 << junk << 0;

    // A ClientHello in several records: whole with the record that holds
    // its last byte.
    const QByteArray two = inRecords(typical, {40});
    QTest::newRow("two records: the first") << two << 45 << need << 50;
    QTest::newRow("two records: the second's header") << two << 50 << need << 522;
    QTest::newRow("two records: all but a byte") << two << 521 << need << 522;
    QTest::newRow("two records: whole") << two << 522 << whole << 522;
    QTest::newRow("two records: whole, more behind") << two + "more" << 526 << whole << 522;
    QTest::newRow("a ClientHello one byte longer than its record") << helloRecord(512, 509) << 517 << need << 522;
    const QByteArray splitHeader = inRecords(typical, {2});
    QTest::newRow("its header in two records: the first") << splitHeader << 7 << need << 12;
    QTest::newRow("its header in two records: the second's header") << splitHeader << 12 << need << 14;
    QTest::newRow("its header in two records: both") << splitHeader << 14 << need << 522;
    QTest::newRow("its header in two records: whole") << splitHeader << 522 << whole << 522;
    const QByteArray small = inRecords(typical, QVector<int>(32, 16));
    QTest::newRow("many small records: whole") << small << small.size() << whole << int(small.size());
    QTest::newRow("many small records: the last but one") << small << small.size() - 1 << need << int(small.size());
    QTest::newRow("as many records as taken")
        << inRecords(helloRecord(512, 508), QVector<int>(63, 8)) << 64 * 5 + 512 << whole << 64 * 5 + 512;
    QTest::newRow("one record more than taken")
        << inRecords(helloRecord(512, 508), QVector<int>(64, 7)) << 64 * 12 + 5 << junk << 0;
    QTest::newRow("another record type after the first")
        << inRecords(typical, {40}).replace(45, 1, "\x17") << 46 << junk << 0;
    QTest::newRow("an empty record after the first")
        << inRecords(typical, {40}).replace(48, 2, QByteArray(2, 0)) << 50 << junk << 0;
    QTest::newRow("its header in two records, not a ClientHello")
        << inRecords(helloRecord(512, 508, 22, 3, 1, 2), {2}) << 6 << junk << 0;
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
