// A hostile or broken CTI server: every malformed, unexpected or oversized
// message ends the session with a clear reason, never with a crash.
#include "ctijson.h"
#include "ctiprotocol.h"
#include "ctitestsupport.h"
#include "heldsocket.h"

#include "testmain.h"

#include <QDir>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

using namespace ctitest;

namespace
{

using Script = std::function<void(QSslSocket *, qint64 loginId)>;

// A TLS server with the simulator's certificate that runs a script once the
// client's log-in request has arrived.
class HostileServer : public QTcpServer
{
public:
    Script script;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *s = new QSslSocket(this);
        s->setSocketDescriptor(descriptor);
        s->setLocalCertificateChain(PbxSimulator::builtinCertificateChain());
        s->setPrivateKey(PbxSimulator::builtinPrivateKey());
        // The buffer is on the heap so that the readyRead handler and the destroyed handler share
        // it. It is freed when the socket is destroyed, which happens with the server because the
        // socket's parent is the server.
        auto *buffer = new QByteArray;
        connect(s, &QObject::destroyed, [buffer] { delete buffer; });
        // Bytes accumulate until a newline, and only that first line is parsed. For example, a
        // read that yields a log-in request followed by "\n" finds nl at the request's length and
        // parses the line without its newline.
        connect(s, &QSslSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            const int nl = buffer->indexOf('\n');
            // While no line is complete the handler just waits for more data. Once the buffer
            // starts with the '#' marker set below, every later read appends and returns, so
            // nothing the client sends afterwards can start the script again.
            if (nl < 0 || buffer->isEmpty() || buffer->startsWith('#'))
                return;
            CtiProtocol::Message m;
            QString error;
            // If the line does not parse, or is not a request named login, the script never runs.
            // The marker still blocks any second attempt, so the client gets no answer at all.
            const bool ok = CtiProtocol::parseMessage(buffer->left(nl), &m, &error);
            *buffer = "#"; // the script runs once
            // The script gets the request's id so that its response matches the client's pending
            // log-in.
            if (ok && m.name == QLatin1String("login"))
                script(s, m.id);
        });
        // Starts the server side of the TLS handshake. The readyRead handler sees only decrypted
        // data after this.
        s->startServerEncryption();
    }
};

// Builds a successful answer to log-in request id, with a demo user record, capabilities 5 and
// extension 201. Rows that test faults in events send this first, since an event before log-in is
// itself a fault.
QByteArray loginOk(qint64 id)
{
    LoginDetails d;
    d.username = QStringLiteral("demo");
    d.firmwareVersion = QStringLiteral("4.8.2");
    return CtiProtocol::encodeResponse(id, true,
                                       {{QStringLiteral("details"), CtiJson::toJson(d)},
                                        {QStringLiteral("capabilities"), 5},
                                        {QStringLiteral("extension"), QStringLiteral("201")}});
}

// Encodes a phonebook event holding one book of entries numbered 0 to entries-1. With
// brokenAtTheEnd, the last entry's lastModified becomes a string the client rejects, so the fault
// lies as deep as possible. For 3000 entries the client reports [0].entries: [2999].lastModified.
QByteArray bigPhonebook(int entries, bool brokenAtTheEnd)
{
    PhoneBook book;
    book.source = QStringLiteral("velora");
    for (int i = 0; i < entries; ++i) {
        PhoneBookEntry e;
        e.id = QString::number(i);
        e.firstName = QStringLiteral("Nome %1").arg(i);
        book.entries << e;
    }
    QJsonObject bookJson = CtiJson::toJson(book);
    if (brokenAtTheEnd) {
        // QJsonArray and QJsonObject are values: the edited entry has to be put back into the
        // list, and the list back into the book, before the change reaches the encoding.
        QJsonArray list = bookJson.value(QStringLiteral("entries")).toArray();
        QJsonObject last = list.last().toObject();
        last.insert(QStringLiteral("lastModified"), QStringLiteral("yesterday"));
        list.replace(list.size() - 1, last);
        bookJson.insert(QStringLiteral("entries"), list);
    }
    return CtiProtocol::encodeEvent(
        QStringLiteral("phonebook"),
        {{QStringLiteral("flags"), 1}, {QStringLiteral("phonebooks"), QJsonArray{bookJson}}});
}

// A small event whose number lets the tests check order: mobileNumber(1) arrives as
// sigExtenMobileNumberRcvd("1").
QByteArray mobileNumber(int n)
{
    return CtiProtocol::encodeEvent(QStringLiteral("mobileNumber"), {{QStringLiteral("number"), QString::number(n)}});
}

// When the client hears of the end of a connection, relative to the frames
// the peer sent before it vanished.
enum class EndMoment {
    Unread,       // none of them taken in yet
    Dispatching,  // from the handling of the first, the others behind it
    SliceWaiting, // after the first, before the turn of the next slice
};

// What else the peer sent before it vanished.
enum EndExtra {
    // Each value is a distinct bit, so a row can combine them in its int column; for example,
    // LargeDelivery | OverBound is 9.
    LargeDelivery = 1, // a delivery for the decoder thread after the first small frame (or alone)
    LoginUnread = 2,   // the answer to the log-in, ahead of everything
    Announced = 4,     // the PBX's own disconnection, behind everything
    OverBound = 8,     // the large delivery is beyond the client's frame bound
};

} // namespace

// These declarations let QTest keep Script and EndMoment values in data columns. EndExtra flags
// travel as a plain int instead.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(EndMoment)

class TestCtiHostile : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before every test function, and so ahead of any TLS handshake with a
    // HostileServer.
    void initTestCase() { trustPbxCertificates(); }
    void brokenPeer_data();
    void brokenPeer();
    void hostileReasonIsSanitised();
    void unknownServiceCodesSkipped();
    void largeDeliveryKeepsOrder();
    void unannouncedEndCarriesItsReason_data();
    void unannouncedEndCarriesItsReason();
    void voicemailFileStaysInItsDirectory_data();
    void voicemailFileStaysInItsDirectory();
};

// Each row gives a server script, the prefix the disconnection reason must start with, and whether
// loggedToServer fired before the fault.
void TestCtiHostile::brokenPeer_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("loggedIn");

    // send builds a script that can answer the log-in with loginOk and then writes the row's raw
    // bytes. This places the faulty frame either before or after log-in.
    auto send = [](const QByteArray &bytes, bool login) {
        return Script([bytes, login](QSslSocket *s, qint64 id) {
            if (login)
                s->write(loginOk(id));
            s->write(bytes);
        });
    };
    QTest::newRow("not JSON") << send("this is not json\n", false) << "ProtocolError - malformed JSON" << false;
    QTest::newRow("JSON array") << send("[1,2]\n", false) << "ProtocolError - frame is not a JSON object" << false;
    // The version here is 9, where the hand-written frames elsewhere carry "v":1.
    QTest::newRow("other protocol version") << send(R"({"v":9,"t":"evt","evt":"x"})"
                                                    "\n",
                                                    false)
                                            << "ProtocolError - unsupported protocol version" << false;
    QTest::newRow("event before log-in") << send(CtiProtocol::encodeEvent(QStringLiteral("chatConnected"), {}), false)
                                         << "ProtocolError - event before log-in" << false;
    QTest::newRow("answer to nothing") << send(CtiProtocol::encodeResponse(999, true, {}), false)
                                       << "ProtocolError - response to an unknown request" << false;
    QTest::newRow("request from the server") << send(CtiProtocol::encodeRequest(1, QStringLiteral("login"), {}), false)
                                             << "ProtocolError - unexpected request" << false;
    // This row and the next answer the log-in request itself with a bad payload, so loggedToServer
    // never fires and loggedIn is false.
    QTest::newRow("log-in answer with bad capabilities") << Script([](QSslSocket *s, qint64 id) {
        s->write(CtiProtocol::encodeResponse(id, true, {{QStringLiteral("capabilities"), QStringLiteral("all")}}));
    }) << "ProtocolError - log-in answer" << false;
    QTest::newRow("log-in answer with a bad record") << Script([](QSslSocket *s, qint64 id) {
        s->write(
            CtiProtocol::encodeResponse(id, true,
                                        {{QStringLiteral("details"), QJsonObject{{QStringLiteral("queueRole"), true}}},
                                         {QStringLiteral("capabilities"), 1}}));
    }) << "ProtocolError - log-in answer: queueRole" << false;
    // With login true the client is logged in before the bad event arrives, so loggedIn is true
    // even though the session then ends.
    QTest::newRow("unknown event") << send(CtiProtocol::encodeEvent(QStringLiteral("selfDestruct"), {}), true)
                                   << "ProtocolError - event 'selfDestruct': unknown event" << true;
    QTest::newRow("wrong field type") << send(CtiProtocol::encodeEvent(
                                                  QStringLiteral("incomingCall"),
                                                  {{QStringLiteral("callType"), QStringLiteral("x")}}),
                                              true)
                                      << "ProtocolError - event 'incomingCall': callType" << true;
    QTest::newRow("unknown phone event") << send(CtiProtocol::encodeEvent(
                                                     QStringLiteral("phoneEvent"),
                                                     {{QStringLiteral("event"), QStringLiteral("explode")}}),
                                                 true)
                                         << "ProtocolError - event 'phoneEvent': unknown phone event" << true;
    // Qt's reader would leak the value each duplicate replaces (the leak
    // checker of the test run sees it): such frames end the session instead.
    QTest::newRow("duplicate key in an event")
        << send(R"({"v":1,"t":"evt","evt":"chatConnected","data":{"x":")" + QByteArray(64 * 1024, 'a') +
                    R"(","x":1}})"
                    "\n",
                true)
        << "ProtocolError - duplicate key in a JSON object" << true;
    // Inserting at index 1, just after the opening brace, adds a "v" member to a log-in answer
    // that already holds its own. The duplicate therefore sits in the log-in answer, and log-in
    // never completes.
    QTest::newRow("duplicate key in the log-in answer") << Script([](QSslSocket *s, qint64 id) {
        QByteArray answer = loginOk(id);
        answer.insert(1, R"("v":1,)");
        s->write(answer);
    }) << "ProtocolError - duplicate key in a JSON object"
                                                        << false;
    // 1536 KiB against the 1 MiB bound set in brokenPeer. With no newline ever sent, the row
    // passes only if the client rejects the frame on its size rather than waiting for the line to
    // end.
    QTest::newRow("oversized frame") << send(QByteArray(1536 * 1024, 'a'), true) << "ProtocolError - frame larger than"
                                     << true;
    // The same size with its newline: the complete line is still over the bound and gets the same
    // reason.
    QTest::newRow("oversized frame with its end")
        << send(QByteArray(1536 * 1024, 'a') + '\n', true) << "ProtocolError - frame larger than" << true;
    // 3000 entries with only the last one broken; the expected reason names the whole path down to
    // the faulty field.
    QTest::newRow("broken record deep in a large delivery")
        << send(bigPhonebook(3000, true), true) << "ProtocolError - event 'phonebook': [0].entries: [2999].lastModified"
        << true;
    // part builds a phonebookPart event carrying an empty book from source, plus its part number,
    // the total count of parts and an index.
    auto part = [](int part, int parts, int index, const QString &source) {
        PhoneBook b;
        b.source = source;
        return CtiProtocol::encodeEvent(QStringLiteral("phonebookPart"),
                                        {{QStringLiteral("flags"), 1},
                                         {QStringLiteral("part"), part},
                                         {QStringLiteral("parts"), parts},
                                         {QStringLiteral("index"), index},
                                         {QStringLiteral("book"), CtiJson::toJson(b)}});
    };
    // Part 0 is followed by part 2 of 3, which skips part 1.
    QTest::newRow("phone book part out of order")
        << send(part(0, 3, 0, QStringLiteral("velora")) + part(2, 3, 0, QStringLiteral("velora")), true)
        << "ProtocolError - phone book part out of order" << true;
    // Part 1 names a different source than part 0, so it does not continue the book that part 0
    // began.
    QTest::newRow("phone book part of another book")
        << send(part(0, 2, 0, QStringLiteral("velora")) + part(1, 2, 0, QStringLiteral("exten")), true)
        << "ProtocolError - phone book part does not continue its book" << true;
    // Part 3 of 2 lies outside 0 to parts-1. It is rejected as an invalid event on its own, with
    // no earlier part needed.
    QTest::newRow("phone book part beyond its count") << send(part(3, 2, 0, QStringLiteral("velora")), true)
                                                      << "ProtocolError - event 'phonebookPart': invalid" << true;
    // The event carries only an id, and that id is a number; the expected reason names the id
    // field's type.
    QTest::newRow("voicemail audio not base64") << Script([](QSslSocket *s, qint64 id) {
        s->write(loginOk(id));
        s->write(CtiProtocol::encodeEvent(QStringLiteral("voicemailAudio"), {{QStringLiteral("id"), 5}}));
    }) << "ProtocolError - id: expected a string"
                                                << true;
    // Closing instead of answering leaves the log-in pending, and the reason comes from the
    // socket.
    QTest::newRow("closed before the answer")
        << Script([](QSslSocket *s, qint64) { s->disconnectFromHost(); }) << "RemoteHostClosed" << false;
    // The script does nothing, so only the 1500 ms connect timeout chosen in brokenPeer ends the
    // wait.
    QTest::newRow("no answer at all") << Script([](QSslSocket *, qint64) {}) << "ConnectTimeout" << false;
}

// Runs one row: it starts the server, connects a fresh client and waits for exactly one
// disconnection whose reason starts with the row's prefix.
void TestCtiHostile::brokenPeer()
{
    QFETCH(Script, script);
    QFETCH(QString, reason);
    QFETCH(bool, loggedIn);
    HostileServer server;
    server.script = script;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    cti.init();
    // A 1 MiB bound, below the 1536 KiB frames of the two oversized rows.
    cti.setMaxFrameSize(1024 * 1024);
    // Short where the row waits for it, out of the way where it does not: on
    // a busy machine the server, on the test's thread, may take longer than
    // that to hand a large frame over after its log-in answer.
    cti.setConnectTimeout(reason == QLatin1String("ConnectTimeout") ? 1500 : testsupport::kConditionWaitMs);
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    QSignalSpy logged(&cti, &CtiLib::loggedToServer);
    QSignalSpy gone(&cti, &CtiLib::disconnectedFromServer);
    QSignalSpy incoming(&cti, &CtiLib::sigIncomingCall);
    cti.connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 0);
    QVERIFY(waitCount(gone, 1));
    // The check is startsWith, so rows can give just a prefix, such as "frame larger than" without
    // the number. The full reason is printed when the check fails.
    QVERIFY2(arg<QString>(gone, 0).startsWith(reason), qPrintable(arg<QString>(gone, 0)));
    // The reason stays within 300 characters even for rows whose input runs to megabytes.
    QVERIFY(arg<QString>(gone, 0).size() <= 300);
    QCOMPARE(logged.count(), loggedIn ? 1 : 0);
    // No incoming call reaches the application, including in the row whose incomingCall event has
    // a bad callType.
    QVERIFY(incoming.isEmpty());
    QVERIFY(!cti.isConnected());
    // The 50 ms wait gives a late second disconnection a chance to show up; the count must still
    // be one.
    QTest::qWait(50);
    QCOMPARE(gone.count(), 1);
}

// Service codes the client does not know (outside its enumeration, not a
// number) are left out; the known ones still arrive and the session stays up.
void TestCtiHostile::unknownServiceCodesSkipped()
{
    HostileServer server;
    server.script = [](QSslSocket *s, qint64 id) {
        s->write(loginOk(id));
        // Eight keys are sent: numbers inside and outside the client's codes, a negative number,
        // the largest int and a key that is not a number.
        s->write(CtiProtocol::encodeEvent(
            QStringLiteral("servicesCodes"),
            {{QStringLiteral("codes"), QJsonObject{{QStringLiteral("9"), QStringLiteral("*8")},
                                                   {QStringLiteral("30"), QStringLiteral("*30")},
                                                   {QStringLiteral("0"), QStringLiteral("*0")},
                                                   {QStringLiteral("31"), QStringLiteral("*31")},
                                                   {QStringLiteral("99"), QStringLiteral("*99")},
                                                   {QStringLiteral("-1"), QStringLiteral("*")},
                                                   {QStringLiteral("2147483647"), QStringLiteral("*")},
                                                   {QStringLiteral("abc"), QStringLiteral("*")}}}}));
    };
    QVERIFY(server.listen(QHostAddress::LocalHost));
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    cti.init();
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    QSignalSpy codes(&cti, &CtiLib::sigServicesCodesReceived);
    QSignalSpy gone(&cti, &CtiLib::disconnectedFromServer);
    cti.connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 0);
    QVERIFY(waitCount(codes, 1));
    const ServicesDialCodesMap received = arg<ServicesDialCodesMap>(codes, 0);
    // Exactly two codes survive, in this order. Every other key is dropped without ending the
    // session, as the last two checks show.
    QCOMPARE(received.keys(), (QList<CTILIB::ServiceDialCodeType>{CTILIB::SdcPickup, CTILIB::SdcInCallDisconnect}));
    QCOMPARE(received.value(CTILIB::SdcPickup), QStringLiteral("*8"));
    QVERIFY(gone.isEmpty());
    QVERIFY(cti.isConnected());
}

void TestCtiHostile::hostileReasonIsSanitised()
{
    HostileServer server;
    // The log-in is refused with a reason that holds an escape character and a newline, followed
    // by 5000 more characters.
    server.script = [](QSslSocket *s, qint64 id) {
        s->write(
            CtiProtocol::encodeResponse(id, false, {}, QStringLiteral("AuthFailed\x1b[2J\n") + QString(5000, 'x')));
    };
    QVERIFY(server.listen(QHostAddress::LocalHost));
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    QSignalSpy gone(&cti, &CtiLib::disconnectedFromServer);
    cti.connectToServer(QStringLiteral("demo"), QStringLiteral("x"), QString(), 0);
    QVERIFY(waitCount(gone, 1));
    const QString reason = arg<QString>(gone, 0);
    // The reason is cut to exactly MaxReasonLength, far below the more than 5000 characters that
    // were sent.
    QCOMPARE(reason.size(), CtiProtocol::MaxReasonLength);
    // "AuthFailed\x1b[2J\n" comes out as "AuthFailed [2J ": the escape character and the newline
    // each become a space, and the printable "[2J" stays.
    QVERIFY(reason.startsWith(QLatin1String("AuthFailed [2J ")));
    // No character of the reason, anywhere along its length, falls in Unicode's Other_Control
    // category.
    for (const QChar c : reason)
        QVERIFY(c.category() != QChar::Other_Control);
}

// A delivery decoded on the worker thread is not overtaken by the small
// events that follow it.
void TestCtiHostile::largeDeliveryKeepsOrder()
{
    // Encoded beforehand: the server shares the test's thread, and encoding
    // the large book takes seconds on a busy machine, which would hold the
    // log-in answer back past the client's connect timeout.
    const QByteArray large = bigPhonebook(20000, false);
    const QByteArray small = bigPhonebook(10, false);
    HostileServer server;
    // The script captures large and small by reference. This works because both are declared
    // before server and so outlive it.
    server.script = [&large, &small](QSslSocket *s, qint64 id) {
        s->write(loginOk(id));
        s->write(large);
        s->write(CtiProtocol::encodeEvent(QStringLiteral("mobileNumber"),
                                          {{QStringLiteral("number"), QStringLiteral("1")}}));
        s->write(small);
        s->write(CtiProtocol::encodeEvent(QStringLiteral("mobileNumber"),
                                          {{QStringLiteral("number"), QStringLiteral("2")}}));
    };
    QVERIFY(server.listen(QHostAddress::LocalHost));
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    QStringList order;
    // Checks that the slot runs on the main thread even when the book was decoded elsewhere. The
    // entry count in the name tells the two books apart.
    connect(&cti, &CtiLib::sigPhonebookChanged, this, [&](const PhoneBookList &l, CTILIB::PhonebookTypeFlags) {
        QVERIFY(QThread::currentThread() == qApp->thread());
        order << QStringLiteral("book%1").arg(l.first().entries.size());
    });
    connect(&cti, &CtiLib::sigExtenMobileNumberRcvd, this,
            [&](const QString &n) { order << QStringLiteral("mobile") + n; });
    cti.connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, 10000);
    // "book20000" ahead of "mobile1" shows that the small event behind the large book waited for
    // it instead of overtaking it.
    QCOMPARE(order, (QStringList{"book20000", "mobile1", "book10", "mobile2"}));
}

// A PBX that vanishes without a word: whatever the order in which the socket
// reports the end (its error, its disconnection, one of them alone), and
// whatever still waits to be handled when it does, every frame the PBX sent is
// handled first and the session ends once, with the end's reason; a reason the
// PBX gave among those frames, or a fault in them, is the one reported.
void TestCtiHostile::unannouncedEndCarriesItsReason_data()
{
    QTest::addColumn<EndMoment>("moment");
    QTest::addColumn<int>("events"); // small frames sent before the end
    QTest::addColumn<int>("extras"); // EndExtra flags
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QString>("reason");

    // The two orders in which a row can have the socket's error and disconnection reported.
    const QStringList errorFirst{"error", "disconnected"};
    const QStringList disconnectedFirst{"disconnected", "error"};
    // The reason defaults to RemoteHostClosed, which is what a peer that closes without a
    // disconnect event yields.
    auto row = [](const char *name, EndMoment moment, int events, int extras, const QStringList &reports,
                  const QString &reason = QStringLiteral("RemoteHostClosed")) {
        QTest::newRow(name) << moment << events << extras << reports << reason;
    };
    row("nothing waits, error first", EndMoment::Unread, 0, 0, errorFirst);
    row("nothing waits, disconnection first", EndMoment::Unread, 0, 0, disconnectedFirst);
    row("bytes unread, error first", EndMoment::Unread, 5, 0, errorFirst);
    row("bytes unread, disconnection first", EndMoment::Unread, 5, 0, disconnectedFirst);
    row("bytes unread, error alone", EndMoment::Unread, 5, 0, {"error"});
    row("bytes unread, disconnection alone", EndMoment::Unread, 5, 0, {"disconnected"});
    row("bytes unread, a large delivery among them", EndMoment::Unread, 5, LargeDelivery, errorFirst);
    row("bytes unread, the log-in answer among them", EndMoment::Unread, 2, LoginUnread, disconnectedFirst);
    row("frames being dispatched, error first", EndMoment::Dispatching, 5, 0, errorFirst);
    row("frames being dispatched, disconnection first", EndMoment::Dispatching, 5, 0, disconnectedFirst);
    row("a slice waits, error first", EndMoment::SliceWaiting, 5, 0, errorFirst);
    row("a slice waits, disconnection first", EndMoment::SliceWaiting, 5, 0, disconnectedFirst);
    row("a slice waits, a large delivery in the decoder", EndMoment::SliceWaiting, 5, LargeDelivery, errorFirst);
    // With Announced, the burst ends in the PBX's own disconnect event carrying ServerRestart, and
    // that reason is the one reported.
    row("the PBX's reason waits behind frames", EndMoment::Unread, 3, Announced, errorFirst, "ServerRestart");
    // 65536 is the bound that setMaxFrameSize(64 * 1024) sets for OverBound rows.
    const QString overBound = QStringLiteral("ProtocolError - frame larger than 65536 bytes");
    // With five events, mobile1 is handled before the oversized frame, which comes right after it.
    // Nothing after that frame is handled, so the expected list is mobile1, then the chat and end
    // reports.
    row("bytes unread, a frame beyond the bound behind the first", EndMoment::Unread, 5, LargeDelivery | OverBound,
        errorFirst, overBound);
    // With no small events the oversized frame comes first, so only the chat and end reports are
    // expected.
    row("bytes unread, a frame beyond the bound first", EndMoment::Unread, 0, LargeDelivery | OverBound, errorFirst,
        overBound);
}

void TestCtiHostile::unannouncedEndCarriesItsReason()
{
    QFETCH(EndMoment, moment);
    QFETCH(int, events);
    QFETCH(int, extras);
    QFETCH(QStringList, reports);
    QFETCH(QString, reason);

    // Over the inline limit of the client's decoding, under what its socket
    // takes in without being read, so that the end is seen with it all unread.
    const QByteArray large = (extras & LargeDelivery) ? bigPhonebook(2300, false) : QByteArray();
    // Holds the 2300-entry book inside the window the comment above requires. If a change in
    // encoding moves its size out of that window, the row fails here.
    QVERIFY(!(extras & LargeDelivery) || (large.size() > 64 * 1024 && large.size() < 100 * 1024));
    // burst collects every frame the peer writes in one go; expected lists, in order, what the
    // slots should record.
    QByteArray burst;
    QStringList expected;
    if (extras & LoginUnread)
        expected << QStringLiteral("logged");
    // Nothing behind a frame beyond the bound is handled.
    bool faulty = false;
    // addLarge appends the large delivery. With OverBound it marks everything from that frame on
    // as unhandled, so the book itself is not expected either.
    auto addLarge = [&] {
        burst += large;
        faulty = extras & OverBound;
        if (!faulty)
            expected << QStringLiteral("book");
    };
    if (events == 0 && !large.isEmpty())
        addLarge();
    // For five events with LargeDelivery, burst holds mobile1, the book, then mobile2 to mobile5,
    // and expected follows the same order before the chat and end reports.
    for (int i = 1; i <= events; ++i) {
        burst += mobileNumber(i);
        if (!faulty)
            expected << QStringLiteral("mobile%1").arg(i);
        if (i == 1 && !large.isEmpty())
            addLarge();
    }
    if (extras & Announced)
        burst += CtiProtocol::encodeEvent(QStringLiteral("disconnect"), {{QStringLiteral("reason"), reason}});
    // Every row ends with a chat disconnection and then the session's end, both carrying the row's
    // reason.
    expected << QStringLiteral("chat:") + reason << QStringLiteral("end:") + reason;

    QPointer<QSslSocket> peer;
    qint64 loginId = -1;
    HostileServer server;
    // The script keeps the socket and the log-in id. With LoginUnread it leaves the log-in
    // unanswered, so the answer can travel in the burst.
    server.script = [&peer, &loginId, extras](QSslSocket *s, qint64 id) {
        peer = s;
        loginId = id;
        if (!(extras & LoginUnread))
            s->write(loginOk(id));
    };
    QVERIFY(server.listen(QHostAddress::LocalHost));
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    cti.setConnectTimeout(testsupport::kConditionWaitMs);
    if (extras & OverBound)
        cti.setMaxFrameSize(64 * 1024);
    QStringList seen;
    connect(&cti, &CtiLib::loggedToServer, this, [&] { seen << QStringLiteral("logged"); });
    if (extras & LoginUnread) {
        cti.connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(peer, testsupport::kConditionWaitMs); // the log-in asked, not answered
        // Putting the log-in answer ahead of every other frame matches "logged" at the front of
        // expected.
        burst.prepend(loginOk(loginId));
    } else {
        // Otherwise the client logs in as usual, and whatever that recorded in seen is dropped.
        QVERIFY(Fixture::login(&cti));
        QVERIFY(peer);
        seen.clear();
    }

    HeldSocket held(&cti);
    QVERIFY(held.isValid());
    int seenAtEnd = -1;
    bool requestTaken = true;
    // reportEnd records how many frames had been handled when the end is reported, then replays
    // the row's reports. It then tries a new call, which must be refused because the connection is
    // gone.
    auto reportEnd = [&] {
        seenAtEnd = seen.size();
        held.report(reports);
        // The connection is gone: nothing is sent on it any more.
        requestTaken = cti.newCall(QStringLiteral("202"), CTILIB::PrefixInternal);
    };
    // mobile1 is the point at which Dispatching and SliceWaiting rows report the end.
    connect(&cti, &CtiLib::sigExtenMobileNumberRcvd, this, [&](const QString &n) {
        seen << QStringLiteral("mobile") + n;
        if (n != QLatin1String("1"))
            return;
        // Dispatching reports the end from inside the first frame's handler, with the rest of the
        // burst still behind it.
        if (moment == EndMoment::Dispatching) {
            reportEnd();
        } else if (moment == EndMoment::SliceWaiting) {
            // This frame outlasts the slice: the next waits for a turn of its
            // own, and the end is heard first.
            QThread::msleep(50);
            // Queued, so reportEnd runs from the event loop after this handler returns, ahead of
            // the next slice.
            QMetaObject::invokeMethod(this, reportEnd, Qt::QueuedConnection);
        }
    });
    connect(&cti, &CtiLib::sigPhonebookChanged, this,
            [&](const PhoneBookList &, CTILIB::PhonebookTypeFlags) { seen << QStringLiteral("book"); });
    connect(&cti, &CtiLib::sigChatDisconnected, this, [&](const QString &r) { seen << QStringLiteral("chat:") + r; });
    connect(&cti, &CtiLib::disconnectedFromServer, this, [&](const QString &r) { seen << QStringLiteral("end:") + r; });

    // The whole burst and the peer's close go out together.
    peer->write(burst);
    peer->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(held.peerGone(), testsupport::kConditionWaitMs);
    // Every byte of the burst still sits unread in the client's socket and no slot has run, so the
    // reports below alone decide when the frames are handled.
    QCOMPARE(held.socket()->bytesAvailable(), qint64(burst.size()));
    QVERIFY(seen.isEmpty());

    // Unread rows report the end straight away. The other rows deliver only readyRead, and the end
    // is reported from the mobile1 handler.
    if (moment == EndMoment::Unread)
        reportEnd();
    else
        held.report({QStringLiteral("readyRead")});
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), expected.size(), testsupport::kConditionWaitMs);
    QCOMPARE(seen, expected);
    // The end was reported when only mobile1 had been recorded, so seenAtEnd is 1.
    if (moment != EndMoment::Unread)
        QCOMPARE(seenAtEnd, 1); // frames were still waiting when the end was heard
    // The newCall attempted in reportEnd returned false.
    QVERIFY(!requestTaken);
    QVERIFY(!cti.isConnected());
    // A further 50 ms must bring nothing new: no second end and no late frame.
    QTest::qWait(50);
    QCOMPARE(seen, expected);
}

// The downloaded audio is named from the message id, cut down to
// [A-Za-z0-9._-] without a leading dot, inside the directory asked for.
void TestCtiHostile::voicemailFileStaysInItsDirectory_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "17"
                           << "17.wav";
    // Example: the slashes are dropped, which gives "......tmpevil"; the leading dots are then
    // stripped, leaving "tmpevil" plus ".wav".
    QTest::newRow("parent directories") << "../../../tmp/evil"
                                        << "tmpevil.wav";
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "etcpasswd.wav";
    QTest::newRow("hidden file") << ".bashrc"
                                 << "bashrc.wav";
    // Only ASCII letters and digits are kept: the accented letters and the Arabic-Indic digit are
    // dropped, leaving "x-1".
    QTest::newRow("non-ASCII letters and digits") << QStringLiteral("\u00e8\u0663x\u00e9-1") << "x-1.wav";
    // All four characters fall outside the set, so the name falls back to "file".
    QTest::newRow("nothing usable") << "\\:*?"
                                    << "file.wav";
}

void TestCtiHostile::voicemailFileStaysInItsDirectory()
{
    QFETCH(QString, id);
    QFETCH(QString, fileName);
    QTemporaryDir tmp;
    // "row" does not exist yet, so the download creates it. The last check shows it is the only
    // entry in the temporary directory.
    const QString dir = tmp.filePath(QStringLiteral("row"));
    HostileServer server;
    server.script = [id](QSslSocket *s, qint64 loginId) {
        s->write(loginOk(loginId));
        // The audio is sent 300 ms after the log-in answer, after the client has had time to ask
        // for the download in its loggedToServer slot.
        QTimer::singleShot(300, s, [s, id] {
            s->write(CtiProtocol::encodeEvent(QStringLiteral("voicemailAudio"),
                                              {{QStringLiteral("id"), id},
                                               {QStringLiteral("uuid"), QStringLiteral("u")},
                                               {QStringLiteral("data"), QStringLiteral("UklGRg==")}}));
        });
    };
    QVERIFY(server.listen(QHostAddress::LocalHost));
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    cti.init();
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    // The download is requested as soon as log-in completes, with the row's id and the directory
    // under test.
    QObject::connect(&cti, &CtiLib::loggedToServer, &cti,
                     [&] { cti.downloadVoicemailMessage(id, QStringLiteral("u"), dir); });
    QSignalSpy done(&cti, &CtiLib::sigVoicemailDownloadCompleted);
    cti.connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 0);
    QVERIFY(waitCount(done, 1));
    // The third argument of the first emission is the path the audio was written to.
    const QString path = arg<QString>(done, 0, 2);
    QCOMPARE(path, QDir(dir).filePath(fileName));
    QVERIFY(QFile::exists(path));
    // Nothing escaped into the parent directory. QDir::Hidden is included so that a file starting
    // with a dot would also be listed.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"row"});
}

DESKLINE_TEST_MAIN(TestCtiHostile)
#include "tst_ctihostile.moc"
