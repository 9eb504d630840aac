// Framing, envelopes and the library's text helpers.
#include "ctijson.h"
#include "ctilib.h"
#include "ctiprotocol.h"

#include "testmain.h"

#include <QBuffer>

using CtiProtocol::FrameReader;
using CtiProtocol::Message;

// Exercises the protocol layer and the library's text helpers. FrameReader is fed byte streams
// through append or readFrom, and next pulls out newline-terminated frames; the tests check
// splitting, the size bound, the pending count and the reuse of large frame buffers. parseMessage
// is checked for envelope errors and duplicate keys, and for round trips through the encode
// functions, including encodeEventText against encodeEvent. The remaining tests pair *_data tables
// with slots that compare CtiLib and CTILIB helpers (sanitizing, number masking, host and port
// splitting, SIP URI parsing, enum texts) against expected outputs.
class TestCtiProtocol : public QObject
{
    Q_OBJECT
private slots:
    void framesSplitAnywhere();
    void framesReadFromDevice();
    void largeFrameBuffersReused();
    void frameBound_data();
    void frameBound();
    void envelopeErrors_data();
    void envelopeErrors();
    void envelopesRoundTrip();
    void duplicateKeys_data();
    void duplicateKeys();
    void sanitizeText();
    void numAnonymizer_data();
    void numAnonymizer();
    void ipPort_data();
    void ipPort();
    void nameNumFromUri_data();
    void nameNumFromUri();
    void enumTexts();
};

// The stream has "\n\r\n" and "\r\n\n" between frames, so it checks both an empty line and a CR
// before LF.
void TestCtiProtocol::framesSplitAnywhere()
{
    const QByteArray stream = "{\"a\":1}\n\r\n{\"b\":2}\r\n\n{\"c\":3}\n";
    // Byte by byte: the frames come out whole, empty lines are skipped and a
    // trailing carriage return is dropped.
    FrameReader r(100);
    QList<QByteArray> frames;
    // Frames are drained after every single byte, so each split position is tried; the bound of
    // 100 is larger than any frame here.
    for (char c : stream) {
        QVERIFY(r.append(QByteArray(1, c)));
        QByteArray f;
        while (r.next(&f))
            frames << f;
    }
    QCOMPARE(frames, (QList<QByteArray>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}));
    // The stream ends with a line end, so nothing is left buffered.
    QCOMPARE(r.pending(), qint64(0));
}

void TestCtiProtocol::framesReadFromDevice()
{
    // A large frame read in pieces straight from a device, a small one and
    // the start of a third behind it in the same read: each comes out whole,
    // and the start of the third waits for its end.
    const QByteArray large = "{\"big\":\"" + QByteArray(200 * 1024, 'x') + "\"}";
    // large is 204810 bytes and the whole stream 204824, so four reads of up to 65536 bytes are
    // needed; the large frame spans all four, and the small frame and the start of the third
    // arrive in the last one.
    const QByteArray stream = large + "\n{\"a\":1}\n{\"b\":";
    QBuffer device;
    device.setData(stream);
    QVERIFY(device.open(QIODevice::ReadOnly));
    FrameReader r(1024 * 1024);
    QList<QByteArray> frames;
    QByteArray f;
    QByteArray piece;
    while (!device.atEnd()) {
        // At most 64 KiB a read, as a socket delivers what it has.
        QBuffer chunk;
        piece = device.read(64 * 1024);
        chunk.setData(piece);
        QVERIFY(chunk.open(QIODevice::ReadOnly));
        QVERIFY(r.readFrom(&chunk));
        while (r.next(&f))
            frames << f;
    }
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0), large);
    QCOMPARE(frames.at(1), QByteArray("{\"a\":1}"));
    // The 5 bytes are the unfinished {"b": held for the next read.
    QCOMPARE(r.pending(), qint64(5));
    // Appending the rest of the third frame with its line end completes it.
    QVERIFY(r.append("2}\n"));
    QVERIFY(r.next(&f));
    QCOMPARE(f, QByteArray("{\"b\":2}"));
    QVERIFY(!r.next(&f));
    QCOMPARE(r.pending(), qint64(0));

    // A device holding more than the bound without a line end is refused.
    QBuffer tooLong;
    // 300 bytes with no line end exceed the 256-byte bound before any frame can end, so readFrom
    // fails.
    tooLong.setData(QByteArray(300, 'y'));
    QVERIFY(tooLong.open(QIODevice::ReadOnly));
    FrameReader bounded(256);
    QVERIFY(!bounded.readFrom(&tooLong));
    QVERIFY(bounded.error().contains(QLatin1String("larger than 256")));
}

// Large frames follow one another into the buffers of those before them
// once their takers have let them go, never into one still held.
void TestCtiProtocol::largeFrameBuffersReused()
{
    FrameReader r(4 * 1024 * 1024);
    // Streams a 300 KiB frame in 16 KiB chunks and returns it, or returns an empty array if
    // readFrom fails or the frame differs, which makes the following QVERIFY fail.
    const auto feed = [&r](char fill) {
        const QByteArray body = "{\"big\":\"" + QByteArray(300 * 1024, fill) + "\"}";
        const QByteArray stream = body + '\n';
        for (int at = 0; at < stream.size(); at += 16 * 1024) {
            QBuffer chunk;
            chunk.setData(stream.mid(at, 16 * 1024));
            chunk.open(QIODevice::ReadOnly);
            if (!r.readFrom(&chunk))
                return QByteArray();
        }
        QByteArray frame;
        return r.next(&frame) && frame == body ? frame : QByteArray();
    };
    QByteArray first = feed('x');
    QVERIFY(!first.isEmpty());
    // The address is kept so later frames can be checked against the first one's buffer.
    const char *firstData = first.constData();
    // Still held: the next frame goes elsewhere and the first stays as it was.
    QByteArray second = feed('y');
    QVERIFY(!second.isEmpty());
    // first still holds its buffer, so the second frame must have been written somewhere else.
    QVERIFY(second.constData() != firstData);
    QCOMPARE(first.count('x'), 300 * 1024);
    // Let go: the next frame fills its buffer.
    first = QByteArray();
    const QByteArray third = feed('z');
    QVERIFY(!third.isEmpty());
    QCOMPARE(static_cast<const void *>(third.constData()), static_cast<const void *>(firstData));
    QCOMPARE(second.count('y'), 300 * 1024);
    // The reader keeps only a few spare buffers, and clear drops all of them.
    QVERIFY(r.spareBuffers() <= 4);
    r.clear();
    QCOMPARE(r.spareBuffers(), 0);
}

void TestCtiProtocol::frameBound_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    // With a bound of 16, sixteen bytes plus the line end are accepted, so the line end does not
    // count toward the bound.
    QTest::newRow("exactly the bound") << QByteArray(16, 'x') + '\n' << true;
    QTest::newRow("one byte over, complete") << QByteArray(17, 'x') + '\n' << false;
    QTest::newRow("over the bound without a line end") << QByteArray(17, 'x') << false;
    // The first frame fits; the 40 bytes after it have no line end and exceed the bound.
    QTest::newRow("second frame over") << QByteArray("{}\n") + QByteArray(40, 'y') << false;
}

void TestCtiProtocol::frameBound()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    FrameReader r(16);
    // The overflow may be reported by append or only while frames are drained, so failed() is
    // checked after the loop too.
    bool good = r.append(data);
    QByteArray f;
    // The empty loop only drains frames and stops at the first failure.
    while (good && r.next(&f)) {
    }
    good = good && !r.failed();
    QCOMPARE(good, ok);
    if (!ok)
        QVERIFY(r.error().contains(QLatin1String("larger than 16")));
}

void TestCtiProtocol::envelopeErrors_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("not JSON") << QByteArray("hello");
    QTest::newRow("truncated") << QByteArray("{\"v\":1,\"t\":\"evt\"");
    QTest::newRow("array") << QByteArray("[1,2,3]");
    QTest::newRow("no version") << QByteArray(R"({"t":"evt","evt":"x"})");
    QTest::newRow("other version") << QByteArray(R"({"v":2,"t":"evt","evt":"x"})");
    QTest::newRow("unknown type") << QByteArray(R"({"v":1,"t":"push","evt":"x"})");
    QTest::newRow("event without name") << QByteArray(R"({"v":1,"t":"evt"})");
    // A 65-character event name is refused.
    QTest::newRow("event name too long") << QByteArray(R"({"v":1,"t":"evt","evt":")") + QByteArray(65, 'a') + "\"}";
    QTest::newRow("data not an object") << QByteArray(R"({"v":1,"t":"evt","evt":"x","data":[1]})");
    QTest::newRow("response without outcome") << QByteArray(R"({"v":1,"t":"resp","id":1})");
    QTest::newRow("negative id") << QByteArray(R"({"v":1,"t":"resp","id":-1,"ok":true})");
    QTest::newRow("fractional id") << QByteArray(R"({"v":1,"t":"req","id":1.5,"cmd":"x"})");
}

void TestCtiProtocol::envelopeErrors()
{
    QFETCH(QByteArray, frame);
    Message m;
    QString error;
    // Every refusal must come with a non-empty error text.
    QVERIFY(!CtiProtocol::parseMessage(frame, &m, &error));
    QVERIFY(!error.isEmpty());
}

void TestCtiProtocol::duplicateKeys_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("duplicate");
    // Equal keys in different objects, and key text used as a value, are not duplicates.
    QTest::newRow("distinct keys") << QByteArray(R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})") << false;
    QTest::newRow("key text as a value") << QByteArray(R"({"a":"a","b":["a","a"],"c":"\"a\""})") << false;
    QTest::newRow("top level") << QByteArray(R"({"a":1,"a":2})") << true;
    QTest::newRow("nested object") << QByteArray(R"({"x":{"k":"1","y":true,"k":[1,2,3]}})") << true;
    QTest::newRow("object inside an array") << QByteArray(R"({"x":[1,{"p":{},"q":0,"p":null}]})") << true;
    QTest::newRow("escaped spelling") << QByteArray(R"({"ab":1,"\u0061b":2})") << true;
    QTest::newRow("escaped quote in a key") << QByteArray(R"({"a\"b":1,"a\u0022b":2})") << true;
    QTest::newRow("blanks around") << QByteArray("{ \"a\" : 1 ,\n \"a\" : 2 }") << true;
}

// A frame with a key twice is refused before it is decoded, wherever the key
// sits; equal keys in different objects are fine.
void TestCtiProtocol::duplicateKeys()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, duplicate);
    // The scan is checked on its own, then through parseMessage wrapped in an envelope.
    QCOMPARE(CtiProtocol::hasDuplicateKey(data), duplicate);
    const QByteArray frame = R"({"v":1,"t":"evt","evt":"x","data":)" + data + "}";
    Message m;
    QString error;
    QCOMPARE(CtiProtocol::parseMessage(frame, &m, &error), !duplicate);
    if (duplicate)
        QCOMPARE(error, QString("duplicate key in a JSON object"));
    // The envelope's own keys count too.
    QVERIFY(!CtiProtocol::parseMessage(R"({"v":1,"t":"evt","evt":"x","evt":"y"})", &m, &error));
}

void TestCtiProtocol::envelopesRoundTrip()
{
    Message m;
    QString error;
    QByteArray f = CtiProtocol::encodeRequest(42, QStringLiteral("getCdr"), {{QStringLiteral("force"), true}});
    // Every encoded frame ends with exactly one line end, which is trimmed before parsing since
    // parseMessage takes the frame without it.
    QVERIFY(f.endsWith('\n') && f.count('\n') == 1);
    QVERIFY(CtiProtocol::parseMessage(f.trimmed(), &m, &error));
    QCOMPARE(int(m.type), int(Message::Request));
    QCOMPARE(m.id, qint64(42));
    QCOMPARE(m.name, QStringLiteral("getCdr"));
    QCOMPARE(m.body.value(QStringLiteral("force")).toBool(), true);

    f = CtiProtocol::encodeResponse(7, false, {}, QStringLiteral("AuthFailed"));
    QVERIFY(CtiProtocol::parseMessage(f.trimmed(), &m, &error));
    QCOMPARE(int(m.type), int(Message::Response));
    QVERIFY(!m.ok);
    QCOMPARE(m.error, QStringLiteral("AuthFailed"));

    // Text with line ends stays on one line.
    f = CtiProtocol::encodeEvent(QStringLiteral("chatMessage"), {{QStringLiteral("body"), QStringLiteral("a\nb")}});
    // The newline inside the body text is escaped, so the frame's own terminator is the only one.
    QCOMPARE(f.count('\n'), 1);
    QVERIFY(CtiProtocol::parseMessage(f.trimmed(), &m, &error));
    QCOMPARE(m.body.value(QStringLiteral("body")).toString(), QStringLiteral("a\nb"));

    // An event written from its data's text is the same frame.
    BuddyStatusMap statuses;
    statuses.insert(
        QStringLiteral("201"),
        BuddyStatus{QStringLiteral("201"), 1, QStringLiteral("in\nriunione"), true, 0, {QStringLiteral("sip:201")}});
    QByteArray data = "{\"statuses\":";
    CtiJson::appendJsonText(data, statuses);
    data += '}';
    QCOMPARE(CtiProtocol::encodeEventText(QStringLiteral("extenStatusMap"), data),
             CtiProtocol::encodeEvent(QStringLiteral("extenStatusMap"),
                                      {{QStringLiteral("statuses"), CtiJson::toJson(statuses)}}));
}

void TestCtiProtocol::sanitizeText()
{
    // Newline and tab become spaces and the escape byte is dropped, leaving the rest of the
    // sequence as text.
    QCOMPARE(CtiProtocol::sanitizeText(QStringLiteral("a\nb\tc\x1b[31m")), QStringLiteral("a b c [31m"));
    // A 1000-character text is cut to MaxReasonLength.
    QCOMPARE(CtiProtocol::sanitizeText(QString(1000, QLatin1Char('x'))).size(), CtiProtocol::MaxReasonLength);
}

void TestCtiProtocol::numAnonymizer_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("masked");
    // All digits but the last three are replaced by x, while other characters such as +, blanks
    // and * stay; numbers of three digits or fewer are left unchanged.
    QTest::newRow("international") << "+390212345678"
                                   << "+xxxxxxxxx678";
    QTest::newRow("with blanks") << "+39 02 1234 567"
                                 << "+xx xx xxxx 567";
    QTest::newRow("extension of three") << "201"
                                        << "201";
    QTest::newRow("four digits") << "2015"
                                 << "x015";
    QTest::newRow("two digits") << "12"
                                << "12";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("service code") << "*8201"
                                  << "*x201";
}

void TestCtiProtocol::numAnonymizer()
{
    QFETCH(QString, number);
    QFETCH(QString, masked);
    QCOMPARE(CtiLib::numAnonymizer(number), masked);
}

void TestCtiProtocol::ipPort_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // A missing port gives 0, as does one above 65535; blanks around the address are trimmed, IPv6
    // brackets removed and a bare IPv6 address is not split at its colons.
    QTest::newRow("name") << "pbx.example.com"
                          << "pbx.example.com" << 0;
    QTest::newRow("name and port") << "pbx.example.com:5443"
                                   << "pbx.example.com" << 5443;
    QTest::newRow("ipv4 and port") << " 10.0.0.1:6000 "
                                   << "10.0.0.1" << 6000;
    QTest::newRow("bad port") << "10.0.0.1:99999"
                              << "10.0.0.1" << 0;
    QTest::newRow("ipv6 bracketed") << "[fe80::1]:5443"
                                    << "fe80::1" << 5443;
    QTest::newRow("ipv6 bare") << "fe80::1"
                               << "fe80::1" << 0;
    QTest::newRow("empty") << ""
                           << "" << 0;
}

void TestCtiProtocol::ipPort()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(int, port);
    // p starts at 1, so rows expecting 0 show that the function writes 0 when there is no valid
    // port.
    quint16 p = 1;
    QCOMPARE(CTILIB::getIpPort(address, &p), host);
    QCOMPARE(int(p), port);
    // The overload without a port pointer must return the same host.
    QCOMPARE(CTILIB::getIpPort(address), host);
}

void TestCtiProtocol::nameNumFromUri_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    // The name comes from a quoted or bare display name, and the number is the user part of a sip,
    // sips or tel URI, without host, port or parameters; a bare number is returned as is.
    QTest::newRow("quoted name") << "\"Mario Rossi\" <sip:201@pbx.local>"
                                 << "Mario Rossi"
                                 << "201";
    QTest::newRow("bare name") << "Mario <sip:+3902123@pbx;transport=udp>"
                               << "Mario"
                               << "+3902123";
    QTest::newRow("no name") << "<sip:201@pbx>"
                             << ""
                             << "201";
    QTest::newRow("plain uri") << "sips:202@pbx:5061"
                               << ""
                               << "202";
    QTest::newRow("tel") << "tel:+39021234"
                         << ""
                         << "+39021234";
    QTest::newRow("number") << "203"
                            << ""
                            << "203";
    // A SIP peer's display name is cut and cleaned like the PBX's names.
    QTest::newRow("display name turned around")
        << QString("\"") + QChar(0x202e) + "Mario" + QChar(0) + " Verdi\" <sip:0612@pbx>"
        << "Mario Verdi"
        << "0612";
    // A 5000-character display name is cut to 128 characters.
    QTest::newRow("display name too long")
        << QString("\"") + QString(5000, 'M') + "\" <sip:0612@pbx>" << QString(128, 'M') << "0612";
}

void TestCtiProtocol::nameNumFromUri()
{
    QFETCH(QString, uri);
    QFETCH(QString, name);
    QFETCH(QString, number);
    const auto pair = CTILIB::getNameNumPairFromUri(uri);
    QCOMPARE(pair.first, name);
    QCOMPARE(pair.second, number);
}

void TestCtiProtocol::enumTexts()
{
    // Period codes 0 to 9 and chat presence codes 0 to 5 survive a round trip to text and back,
    // and unknown text maps to -1.
    for (int p = 0; p <= 9; ++p)
        QCOMPARE(int(CTILIB::periodTypeFromString(CTILIB::periodTypeToString(p))), p);
    QCOMPARE(int(CTILIB::periodTypeFromString(QStringLiteral("fortnight"))), -1);
    QCOMPARE(CTILIB::periodTypeToString(1), QStringLiteral("today"));
    for (int p = 0; p <= 5; ++p)
        QCOMPARE(int(CTILIB::chatPresenceFromString(CTILIB::chatPresenceToString(p))), p);
    QCOMPARE(int(CTILIB::chatPresenceFromString(QStringLiteral("dancing"))), -1);
    QCOMPARE(CTILIB::blfStatusToString(CTILIB::BlfRinging), QStringLiteral("ringing"));
    // The out-of-range status 12 is given the text "offline".
    QCOMPARE(CTILIB::blfStatusToString(12), QStringLiteral("offline"));
    QCOMPARE(CTILIB::appModeToString(2), QStringLiteral("SOFTPHONE"));
    QCOMPARE(CTILIB::dtmfModeToString(CTILIB::DtmfModeRfc2833), QStringLiteral("rfc2833"));
}

DESKLINE_TEST_MAIN(TestCtiProtocol)
#include "tst_ctiprotocol.moc"
