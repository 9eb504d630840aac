// The local API server of a main window logged in to the simulated PBX: a
// local program's requests reach the window through the connections the
// window makes when it starts the server after log-in.
#include "apiclient.h"
#include "apiserver/clientapiserver.h"
#include "callsview/calllines.h"
#include "queues/queuestatus.h"
#include "rawflood.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "settings/msettingsstore.h"
#include "testmain.h"
#include "tlsflood.h"

#include "messagingview/messagingpanel.h"

#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>

using namespace apitest;
using namespace sessiontest;

// Each slot builds its own SessionFixture, ScriptedPrompts and MPGui and logs in with
// startAndLogin before it talks to the window's server, so no server, simulator or prompt state
// carries from one test into the next.
class TestSessionApi : public QObject
{
    Q_OBJECT

private slots:
    void serverStartedWithTheAccount();
    void pauseQueuesReachesThePbx_data();
    void pauseQueuesReachesThePbx();
    void wrongPasswordReachesNothing();
    void callActionsAnswered_data();
    void callActionsAnswered();
    void click2callReachesThePbx_data();
    void click2callReachesThePbx();
    void click2callReachesThePbxBesideAFlood_data();
    void click2callReachesThePbxBesideAFlood();
    void activeCallInfo();
    void dndReachesThePbx();
    void queuedCallsInfo_data();
    void queuedCallsInfo();
    void queuedCallsInfoWithoutQueueRole();

private:
    // The window's server: the test environment gives it a free port of the
    // local host, so that no other client on this machine (which may hold the
    // fixed port) is in the way.
    static ClientApiServer *serverOf(MPGui &w)
    {
        // The checks in the tests treat localApiServer() as possibly null; a server that exists
        // but is not listening is turned into null as well, so callers need only one QVERIFY.
        ClientApiServer *server = w.localApiServer();
        return server && server->isListening() ? server : nullptr;
    }
    // Builds an HTTP POST of the API body for user "demo" with the MD5 of the given password;
    // another password keeps the user name and changes only the hash, which is how
    // wrongPasswordReachesNothing gets its failed log-in.
    static QByteArray demoRequest(const QString &inner, const QString &password = QStringLiteral("demo"))
    {
        return httpPost(apiBody(inner, QStringLiteral("demo"), md5(password.toLatin1())));
    }
};

void TestSessionApi::serverStartedWithTheAccount()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    ClientApiServer *server = w.localApiServer();
    QVERIFY(server);
    // The settings' fixed port, given up for the free one the test asks for.
    QCOMPARE(w.store()->getClientApiServerLocalPort(), quint16(5039));
    // The server's own configuration holds port 0, so the system picks the port it listens on, and
    // serverPort() then reports that picked, non-zero port.
    QCOMPARE(server->serverConfig().port, 0);
    QCOMPARE(server->serverConfig().address, QHostAddress(QHostAddress::LocalHost));
    QVERIFY(serverOf(w));
    QVERIFY(server->serverPort() != 0);
    QCOMPARE(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));

    // The embedded certificate is served; the account's password opens it.
    ApiClient client;
    // What this test checks is that the TLS exchange with the embedded certificate raises no SSL
    // errors and that the server answers with a code, 12 for this body.
    const QByteArray reply = client.exchange(server->serverPort(), demoRequest(QStringLiteral("<none>1</none>")));
    QVERIFY2(client.sslErrors.isEmpty(), qPrintable(client.sslErrors.join('\n')));
    QCOMPARE(replyCode(reply), 12);
}

// Each row pairs the text put in the paused element with the flag the PBX command must then carry:
// "1" gives true, "0" gives false.
void TestSessionApi::pauseQueuesReachesThePbx_data()
{
    QTest::addColumn<QString>("paused");
    QTest::addColumn<bool>("pause");
    QTest::newRow("pause") << "1" << true;
    QTest::newRow("resume") << "0" << false;
}

void TestSessionApi::pauseQueuesReachesThePbx()
{
    QFETCH(QString, paused);
    QFETCH(bool, pause);
    SessionFixture f;
    ScriptedPrompts prompts;
    // The spy is made before the window exists, so it also records the commands sent at log-in;
    // pauseSent therefore searches for the first "pauseQueues" command rather than taking the last
    // command.
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QCOMPARE(w.currentQueueRole(), 2); // "demo" is a supervisor: pausing is allowed
    ClientApiServer *server = serverOf(w);
    QVERIFY(server);

    ApiClient client;
    const QByteArray reply =
        client.exchange(server->serverPort(),
                        demoRequest(QStringLiteral("<pauseQueues><paused>%1</paused></pauseQueues>").arg(paused)));
    // The whole reply is compared byte for byte, the "\n" line ends and the CORS header included,
    // so any change to the server's reply text breaks this check.
    QCOMPARE(reply, QByteArray("HTTP/1.1 200 OK\nAccess-Control-Allow-Origin: *\n\n<?xml version=\"1.0\"?>"
                               "<mpbx_response><username><error_code><code>0</code><message>Success</message>"
                               "</error_code></username></mpbx_response>\n"));

    // Returns the arguments of the first "pauseQueues" command the simulator received, or an empty
    // object while none has come; in each recorded signal, index 1 is the command name and index 2
    // its JSON arguments.
    auto pauseSent = [&commands]() -> QJsonObject {
        for (const QList<QVariant> &c : qAsConst(commands)) {
            if (c.at(1).toString() == QLatin1String("pauseQueues"))
                return c.at(2).toJsonObject();
        }
        return QJsonObject();
    };
    // The command reaches the simulator after the reply, in a later turn of the event loop, so the
    // test polls for up to 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!pauseSent().isEmpty(), 5000);
    QCOMPARE(pauseSent().value(QStringLiteral("pause")).toBool(), pause);
    // The API request carries no reason, so the command's reason must be the empty string.
    QCOMPARE(pauseSent().value(QStringLiteral("reason")).toString(), QString());
    QVERIFY(w.isSessionUp());
    // An empty list means the window asked the user nothing while it handled the request.
    QVERIFY(prompts.shown.isEmpty());
}

void TestSessionApi::wrongPasswordReachesNothing()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    ClientApiServer *server = serverOf(w);
    QVERIFY(server);
    // The limits are changed on a local copy and written back with setLimits; a failedAuthDelayMs
    // of 0 lets the refused exchange below return without the server's delay after a failed
    // log-in.
    ClientApiServer::Limits limits = server->limits();
    limits.failedAuthDelayMs = 0;
    server->setLimits(limits);
    // The spies start only after log-in, so anything they hold came after the bad request was
    // made.
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    QSignalSpy pauses(server, &ClientApiServer::sigQueuesPauseRequested);

    ApiClient client;
    const QByteArray reply = client.exchange(
        server->serverPort(),
        demoRequest(QStringLiteral("<pauseQueues><paused>1</paused></pauseQueues>"), QStringLiteral("nope")));
    QCOMPARE(replyCode(reply), 10);
    // Both the window's slot and a PBX command would come later in the event loop; the 200 ms wait
    // gives them the chance to appear before the test checks that neither did.
    QTest::qWait(200);
    QCOMPARE(pauses.count(), 0);
    for (const QList<QVariant> &c : qAsConst(commands))
        QVERIFY(c.at(1).toString() != QLatin1String("pauseQueues"));
}

// Each row gives a call action's inner XML and the element name the reply must echo.
void TestSessionApi::callActionsAnswered_data()
{
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("hangupcall") << "<hangupcall>1</hangupcall>" << QByteArray("hangupcall");
    QTest::newRow("transfercall") << "<transfercall><xferTo>204</xferTo></transfercall>" << QByteArray("transfercall");
    QTest::newRow("attendedTransferCall")
        << "<attendedTransferCall><xferTo>204</xferTo></attendedTransferCall>" << QByteArray("attendedTransferCall");
}

void TestSessionApi::callActionsAnswered()
{
    // Without a call the window has nothing to hang up or transfer: the
    // request is answered, handed on, and the session carries on untouched.
    QFETCH(QString, inner);
    QFETCH(QByteArray, name);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    ClientApiServer *server = serverOf(w);
    QVERIFY(server);
    QSignalSpy hangups(server, &ClientApiServer::sigHangupCallRequested);
    QSignalSpy blind(server, &ClientApiServer::sigBlindTransferCallRequested);
    QSignalSpy attended(server, &ClientApiServer::sigAttendedTransferCallRequested);

    ApiClient client;
    const QByteArray reply = client.exchange(server->serverPort(), demoRequest(inner));
    QCOMPARE(replyName(reply), name);
    QCOMPARE(replyCode(reply), 0);
    // Each row should raise exactly one of the three signals; summing the counts lets one check
    // serve every row without knowing which signal belongs to it.
    QTRY_COMPARE(hangups.count() + blind.count() + attended.count(), 1);
    QTest::qWait(100); // the window's queued slot runs
    QVERIFY(w.isSessionUp());
    // The simulator still has no active call, so the action handed to the window created none.
    QCOMPARE(f.sim->activeCallCount(), 0);
    QVERIFY(prompts.shown.isEmpty());
}

void TestSessionApi::click2callReachesThePbx_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("dialled"); // empty: nothing reaches the PBX
    // "+" is dialled as "00" and the blanks are dropped, so "+39 02 555" goes out as "003902555";
    // the value holding "&reboot" is refused by the window.
    QTest::newRow("plus and blanks") << "+39 02 555"
                                     << "003902555";
    QTest::newRow("extension") << "203"
                               << "203";
    QTest::newRow("not a number") << "203&reboot"
                                  << "";
}

void TestSessionApi::click2callReachesThePbx()
{
    QFETCH(QString, number);
    QFETCH(QString, dialled);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    ClientApiServer *server = serverOf(w);
    QVERIFY(server);
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    QSignalSpy requested(server, &ClientApiServer::sigMakeCallRequested);

    ApiClient client;
    const QByteArray reply = client.exchange(
        server->serverPort(), demoRequest(QStringLiteral("<click2call><number_to_call>%1</number_to_call></click2call>")
                                              .arg(number.toHtmlEscaped())));
    QCOMPARE(replyName(reply), QByteArray("click2call"));
    // The server raises sigMakeCallRequested for every row, the refused one included; the refusal
    // happens only in the window's slot.
    QTRY_COMPARE(requested.count(), 1);
    auto newCalls = [&commands] {
        QList<QJsonObject> found;
        for (const QList<QVariant> &c : qAsConst(commands)) {
            if (c.at(1).toString() == QLatin1String("newCall"))
                found << c.at(2).toJsonObject();
        }
        return found;
    };
    if (dialled.isEmpty()) {
        // A refusal leaves nothing to poll for, so the test waits a fixed 300 ms and then checks
        // that no "newCall" command arrived.
        QTest::qWait(300); // the window's queued slot runs and refuses
        QVERIFY(newCalls().isEmpty());
        return;
    }
    QTRY_COMPARE(newCalls().size(), 1);
    QCOMPARE(newCalls().first().value(QStringLiteral("number")).toString(), dialled);
    // The external number and the extension alike go out with the internal prefix.
    QCOMPARE(newCalls().first().value(QStringLiteral("prefix")).toInt(), int(CTILIB::PrefixInternal));
}

void TestSessionApi::click2callReachesThePbxBesideAFlood_data()
{
    // "trickle" uses TrickleFlood; the other two use RawFlood with either the whole captured
    // ClientHello or its first 5 bytes.
    QTest::addColumn<QString>("flood");
    QTest::newRow("TLS record header, then nothing") << "header";
    QTest::newRow("ClientHello, then nothing") << "hello";
    QTest::newRow("handshake, then a byte every 20 ms") << "trickle";
}

// Another local program keeps five times as many connections open as the
// server has places, each stalling on purpose and back as soon as it is
// closed: the user's own program still has its queries answered and its
// call placed once.
void TestSessionApi::click2callReachesThePbxBesideAFlood()
{
    QFETCH(QString, flood);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    ClientApiServer *server = serverOf(w);
    QVERIFY(server);
    ClientApiServer::Limits limits = server->limits();
    // With 8 places, loops comes to 5 * 8 = 40 flooding connections.
    limits.maxConnections = 8;
    limits.graceMs = 250; // for a busy machine and the sanitizers' pace
    server->setLimits(limits);
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    const int loops = 5 * limits.maxConnections;

    std::unique_ptr<RawFlood> raw;
    std::unique_ptr<TrickleFlood> trickle;
    if (flood == QLatin1String("trickle")) {
        trickle.reset(new TrickleFlood(server->serverPort(), loops));
        trickle->start();
        // The flood must stand before the user's requests go out: the test waits until at least 40
        // handshakes are counted, for up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(trickle->handshakes >= loops, 60000);
    } else {
        const QByteArray hello = capturedClientHello();
        QVERIFY(!hello.isEmpty());
        raw.reset(new RawFlood(server->serverPort(), loops, flood == QLatin1String("hello") ? hello : hello.left(5)));
        raw->start();
        // For the raw kinds, the wait ends once greeted reaches 40.
        QTRY_VERIFY_WITH_TIMEOUT(raw->greeted >= loops, 60000);
    }

    // Twenty queries in a row, each retried by askUntilAnswered until it gets a reply; every reply
    // must still be the right one, not a stray answer.
    for (int i = 0; i < 20; ++i) {
        const QByteArray reply =
            askUntilAnswered(server->serverPort(), demoRequest(QStringLiteral("<activeCallInfo>1</activeCallInfo>")));
        QCOMPARE(replyName(reply), QByteArray("activeCallInfo"));
        QCOMPARE(replyMessage(reply), QByteArray("No active calls"));
    }
    const QByteArray reply =
        askUntilAnswered(server->serverPort(),
                         demoRequest(QStringLiteral("<click2call><number_to_call>203</number_to_call></click2call>")));
    QCOMPARE(replyName(reply), QByteArray("click2call"));
    QCOMPARE(replyCode(reply), 0);
    auto dialled = [&commands] {
        QStringList numbers;
        for (const QList<QVariant> &c : qAsConst(commands)) {
            if (c.at(1).toString() == QLatin1String("newCall"))
                numbers << c.at(2).toJsonObject().value(QStringLiteral("number")).toString();
        }
        return numbers;
    };
    // Placed once, whatever the flood did to the program's connections.
    QTRY_COMPARE(dialled(), QStringList{QStringLiteral("203")});

    // Setting stop asks the flood to end; the test then waits up to 60 seconds for isFinished
    // before checking that the PBX session survived.
    if (raw)
        raw->stop = true;
    if (trickle)
        trickle->stop = true;
    QTRY_VERIFY_WITH_TIMEOUT((!raw || raw->isFinished()) && (!trickle || trickle->isFinished()), 60000);
    QVERIFY(w.isSessionUp());
}

void TestSessionApi::activeCallInfo()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    // The account list is replaced with one entry holding the account of the simulator user with
    // extension 201, the extension the call below rings; if no such user exists the identifier
    // stays empty.
    IdentityList identities;
    IdentityEntry entry;
    for (const SimUser &u : f.sim->data().users) {
        if (u.extension == QLatin1String("201"))
            entry.identifier = u.account();
    }
    identities << entry;
    w.store()->setAccountList(identities);
    ClientApiServer *server = serverOf(w);
    QVERIFY(server);
    const QByteArray request = demoRequest(QStringLiteral("<activeCallInfo>1</activeCallInfo>"));

    ApiClient idle;
    QByteArray reply = idle.exchange(server->serverPort(), request);
    // With no call yet, the server answers code 1 and "No active calls".
    QCOMPARE(replyCode(reply), 1);
    QCOMPARE(replyMessage(reply), QByteArray("No active calls"));

    // A caller whose name would break the reply's XML.
    const QString uid = f.sim->injectIncomingCall(QStringLiteral("0612345"), QStringLiteral("201"), QString(),
                                                  QStringLiteral("</remote_name><x>&\"'"));
    // The call is answered only once the window shows it ringing, and the reply is asked for only
    // once it shows it active, so the reply reflects a settled call line.
    QTRY_COMPARE(w.callLines()->ringingLines().size(), 1);
    QVERIFY(f.sim->answerRinging(QStringLiteral("201")));
    QTRY_COMPARE(w.callLines()->activeLines().size(), 1);

    ApiClient during;
    reply = during.exchange(server->serverPort(), request);
    QCOMPARE(replyCode(reply), 0);
    // The reply must carry the uid the simulator gave the call.
    QVERIFY2(reply.contains(QStringLiteral("<uid>%1</uid>").arg(uid).toUtf8()), reply.constData());
    QVERIFY(reply.contains("<remote_num>0612345</remote_num>"));
    // Each of the name's <, >, &, " and ' must appear as its XML entity, so the name can neither
    // close nor open elements in the reply.
    QVERIFY2(reply.contains("<remote_name>&lt;/remote_name&gt;&lt;x&gt;&amp;&quot;&apos;</remote_name>"),
             reply.constData());
    QVERIFY(reply.contains("<called_num>201</called_num><is_answered>1</is_answered>"));
}

// A local program switches do-not-disturb: the request reaches the PBX as
// the service, and the button follows the PBX's report.
void TestSessionApi::dndReachesThePbx()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    // Made before log-in, the spy also holds any setService sent at start-up; the sizes checked
    // below expect none of those to be for "dnd".
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    ClientApiServer *server = serverOf(w);
    QVERIFY(server);
    QPushButton *dnd = w.findChild<QPushButton *>(QStringLiteral("btnDnd"));
    QVERIFY(dnd);
    // The PBX's report at log-in shows the button, off.
    QTRY_VERIFY(dnd->isVisibleTo(&w));
    QCOMPARE(dnd->toolTip(), QStringLiteral("Do Not Disturb non attivo"));

    auto dndSent = [&commands]() {
        QList<bool> out;
        for (const QList<QVariant> &c : qAsConst(commands)) {
            const QJsonObject args = c.at(2).toJsonObject();
            if (c.at(1).toString() == QLatin1String("setService") &&
                args.value(QStringLiteral("service")).toString() == QLatin1String("dnd"))
                out << args.value(QStringLiteral("on")).toBool();
        }
        return out;
    };
    // The loop turns DND on, then off; the sizes 1 and 2 count every "dnd" command since log-in,
    // and the last one must carry the state just asked for.
    for (const bool on : {true, false}) {
        ApiClient client;
        const QByteArray reply = client.exchange(
            server->serverPort(), demoRequest(QStringLiteral("<setDND><DND>%1</DND></setDND>").arg(on ? 1 : 0)));
        QCOMPARE(replyCode(reply), 0);
        QTRY_COMPARE(dndSent().size(), on ? 1 : 2);
        QCOMPARE(dndSent().last(), on);
        // The panel's state and the tooltip follow the PBX's report, which comes after the reply,
        // so the test polls for it.
        QTRY_COMPARE(w.messagingPanel()->isDndActive(), on);
        QCOMPARE(dnd->toolTip(),
                 on ? QStringLiteral("Do Not Disturb attivo") : QStringLiteral("Do Not Disturb non attivo"));
        QVERIFY(dnd->isEnabled());
    }
    QVERIFY(prompts.shown.isEmpty());
}

void TestSessionApi::queuedCallsInfo_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("data");
    // "Vendite" is the name the window resolves for queue 601, which the test gives 4 waiting
    // calls; "Assistenza" matches no queue, so its reply carries code 1 and no data.
    QTest::newRow("known queue") << "Vendite" << QByteArray("<code>0</code>")
                                 << QByteArray("<data><queued_calls>4</queued_calls>");
    QTest::newRow("unknown queue") << "Assistenza" << QByteArray("<code>1</code><message>No such queue</message>")
                                   << QByteArray();
}

void TestSessionApi::queuedCallsInfo()
{
    QFETCH(QString, queue);
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, data);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    ClientApiServer *server = serverOf(w);
    QVERIFY(server);
    // The supervisor panel knows the queues once the first statistics came.
    QTRY_COMPARE_WITH_TIMEOUT(w.resolveQueueName(QStringLiteral("601")), QStringLiteral("Vendite"), 10000);
    // The event giving queue 601 its 4 calls is sent only once the window resolves the queue's
    // name.
    QVERIFY(f.sim->sendQueueEvent(QStringLiteral("601"), 4));
    QSignalSpy asked(server, &ClientApiServer::sigGetQueuedCallInfo);
    auto ask = [&]() {
        ApiClient client;
        return client.exchange(server->serverPort(),
                               demoRequest(QStringLiteral("<queuedCallsInfo><queue_name>%1</queue_name>"
                                                          "</queuedCallsInfo>")
                                               .arg(queue)));
    };
    QByteArray reply;
    // An unknown queue's answer does not depend on the event, so one request serves; a known queue
    // is asked again until the reply shows the 4 calls.
    if (data.isEmpty()) {
        reply = ask();
    } else {
        // The queue event reaches the panel in a later turn of the loop.
        QTRY_VERIFY((reply = ask()).contains(data));
    }
    QVERIFY2(reply.contains("<queuedCallsInfo><error_code>" + code), reply.constData());
    // Retries may raise the signal more than once; only the last one's queue name is checked.
    QVERIFY(asked.size() >= 1);
    QCOMPARE(asked.last().at(0).toString(), queue);
    QVERIFY(prompts.shown.isEmpty());
}

void TestSessionApi::queuedCallsInfoWithoutQueueRole()
{
    // A user without a queue role has no supervisor panel: the caller's
    // record is answered as it was built, with no queue in it.
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config(QStringLiteral("sara"), QStringLiteral("sara"))};
    QVERIFY(startAndLogin(w));
    // Logged in as "sara" with her own password, the window reports queue role 0.
    QCOMPARE(w.currentQueueRole(), 0);
    ClientApiServer *server = serverOf(w);
    QVERIFY(server);
    // getQueueInfo is called directly: without a supervisor panel it must leave the record as
    // given, waitingCount 7 and no id.
    QueueStatus record;
    record.waitingCount = 7;
    w.getQueueInfo(QStringLiteral("Supporto"), record);
    QCOMPARE(record.waitingCount, 7u);
    QVERIFY(record.id.isEmpty());
    ApiClient client;
    const QByteArray reply = client.exchange(
        server->serverPort(),
        httpPost(apiBody(QStringLiteral("<queuedCallsInfo><queue_name>Supporto</queue_name></queuedCallsInfo>"),
                         QStringLiteral("sara"), md5("sara"))));
    QVERIFY2(reply.contains("<code>1</code><message>No such queue</message>"), reply.constData());
}

DESKLINE_TEST_MAIN(TestSessionApi)
#include "tst_session_api.moc"
