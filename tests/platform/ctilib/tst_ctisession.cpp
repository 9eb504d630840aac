// The CTI client library against the in-process PBX simulator: log-in and its
// failures, requests and their answers, live changes, disconnections.
#include "ctiprotocol.h"
#include "ctitestsupport.h"

#include "testmain.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>

using namespace ctitest;

using Action = std::function<void(CtiLib *)>;
using Verify = std::function<void(const QSignalSpy &)>;
// Registering the two std::function aliases as meta-types lets QTest::addColumn and QFETCH keep a
// callable in each data row, so one test function can run a different request and a different
// check for each row.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Verify)

class TestCtiSession : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test function, so every Fixture built below starts its TLS
    // sessions after the certificate set-up in the support code.
    void initTestCase() { trustPbxCertificates(); }

    void loginSucceeds();
    void tenantSelectsTheUser();
    // QtTest calls each *_data function first to fill a table of named rows, then calls the test
    // of the same name once per row, and QFETCH reads that row's columns.
    void loginFailures_data();
    void loginFailures();
    void tlsNameMismatchIsRefused();
    void requestsAreAnswered_data();
    void requestsAreAnswered();
    void largePhoneBookArrivesWhole();
    void voicemailDownloadMarkDelete();
    void contactsAddUpdateDelete();
    void servicesSwitch();
    void presenceAndBlfChanges();
    void chatReachesTheOtherParty();
    void queueMembership();
    void forcedDisconnection_data();
    void forcedDisconnection();
    void keepAliveTimeout();
    void sessionEndsInsideADelivery_data();
    void sessionEndsInsideADelivery();
    void killedSimulatorIsADisconnection();
    void killedSimulatorProgram();
    void logoutIsAUserRequest();
    void traceRecordsCommands();
    void smsIsSentOrRefused_data();
    void smsIsSentOrRefused();
    void smsWaitingWhenTheSessionEndsFails();
    void controlCommands_data();
    void controlCommands();
    void controlAnswersExactly_data();
    void controlAnswersExactly();
    void controlHelpNamesEveryCommand();
    void requestAnswers_data();
    void requestAnswers();
};

void TestCtiSession::loginSucceeds()
{
    // Each test builds its own Fixture, which holds the simulator (sim), the client library (cti)
    // and a temporary directory (dir), so no state carries over from one test to the next.
    Fixture f;
    // The spies are attached before the log-in because the PBX sends these deliveries straight
    // after it; a spy made after f.login() could miss them.
    QSignalSpy codes(f.cti.get(), &CtiLib::sigServicesCodesReceived);
    QSignalSpy sip(f.cti.get(), &CtiLib::sigSipSettingsReceived);
    QSignalSpy mobile(f.cti.get(), &CtiLib::sigExtenMobileNumberRcvd);
    QSignalSpy chat(f.cti.get(), &CtiLib::sigChatConnected);
    QSignalSpy logged(f.cti.get(), &CtiLib::loggedToServer);
    // A fresh client starts disconnected, so the true value checked later can only come from the
    // log-in.
    QVERIFY(!f.cti->isConnected());
    QVERIFY(f.login());
    // arg<T>(spy, n) reads the first argument of the spy's n-th emission; the forms with a third
    // number below pick a later argument of that emission.
    const LoginDetails d = arg<LoginDetails>(logged, 0);
    QCOMPARE(d.firstName, QStringLiteral("Giulia"));
    QCOMPARE(d.lastName, QStringLiteral("Bianchi"));
    QCOMPARE(d.queueRole, 2);
    QCOMPARE(d.firmwareVersion, QStringLiteral("4.8.2"));
    QCOMPARE(f.cti->getLoginUsername(), QStringLiteral("demo"));
    QCOMPARE(f.cti->getUserExtension(), QStringLiteral("201"));
    // The capabilities the client reports must be the simulator data's own value, whatever that
    // value is.
    QCOMPARE(f.cti->getPbxCapabilities(), f.sim->data().capabilities);
    QCOMPARE(f.cti->getQueueRole(), 2);
    // What the PBX sends after the log-in.
    QVERIFY(waitCount(chat, 1));
    QCOMPARE(codes.count(), 1);
    QCOMPARE(arg<ServicesDialCodesMap>(codes, 0).value(CTILIB::SdcPickup), QStringLiteral("*8"));
    QCOMPARE(arg<SipConfiguration>(sip, 0).registrarAddress, QStringLiteral("127.0.0.1"));
    // The mobile number is looked up for extension 201, the same extension the client reported as
    // the user's own.
    QCOMPARE(arg<QString>(mobile, 0), f.sim->data().extensions.value(QStringLiteral("201")).mobile);
    // A user with no tenant is listed by the plain user name, with no "@" part.
    QCOMPARE(f.sim->loggedInUsers(), QStringList{QStringLiteral("demo")});
}

void TestCtiSession::tenantSelectsTheUser()
{
    Fixture f;
    // The data is copied, changed and set back, so the Fixture's simulator serves the changed user
    // table from the next log-in on.
    PbxSimData data = f.sim->data();
    // A copy of an existing user record is reused and only its user name, password and tenant are
    // changed.
    SimUser mario = data.users.value(QStringLiteral("sara"));
    mario.username = QStringLiteral("mario");
    mario.password = QStringLiteral("pwd");
    mario.tenant = QStringLiteral("acme");
    // The record is filed under userKey(name, tenant), so it can only be found when the log-in
    // names the same tenant.
    data.users.insert(PbxSimData::userKey(mario.username, mario.tenant), mario);
    f.sim->setData(data);
    QSignalSpy gone(f.cti.get(), &CtiLib::disconnectedFromServer);
    // A log-in with no tenant does not find the user filed under a tenant key, and is refused with
    // AuthFailed.
    QVERIFY(!f.login(QStringLiteral("mario"), QStringLiteral("pwd")));
    QCOMPARE(arg<QString>(gone, 0), QStringLiteral("AuthFailed"));
    // This spy is made after the failed attempt, so its first emission can only come from the
    // log-in with the tenant.
    QSignalSpy logged(f.cti.get(), &CtiLib::loggedToServer);
    f.cti->connectToServer(QStringLiteral("mario"), QStringLiteral("pwd"), QStringLiteral("acme"), 0);
    QVERIFY(waitCount(logged, 1));
    QCOMPARE(arg<LoginDetails>(logged, 0).tenant, QStringLiteral("acme"));
    // A user in a tenant is listed as user@tenant.
    QCOMPARE(f.sim->loggedInUsers(), QStringList{QStringLiteral("mario@acme")});
}

void TestCtiSession::loginFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reason");
    // "sim" keeps the Fixture's own simulator address; "closed" is turned into a port nobody
    // listens on by the test; any other value is set as the server address as it stands.
    QTest::newRow("wrong password") << "sim"
                                    << "demo"
                                    << "nope"
                                    << "AuthFailed";
    QTest::newRow("unknown user") << "sim"
                                  << "ghost"
                                  << "demo"
                                  << "AuthFailed";
    // An empty address and an empty user name are both refused with WrongConfig reasons before any
    // connection is attempted.
    QTest::newRow("no address") << ""
                                << "demo"
                                << "demo"
                                << "WrongConfig - no PBX address";
    QTest::newRow("no user") << "sim"
                             << ""
                             << "demo"
                             << "WrongConfig - no user name";
    // A name with an empty label: refused before any query, so the row does
    // not depend on the machine's name server (nor on its resolver's leaks).
    QTest::newRow("unknown host") << "pbx..invalid"
                                  << "demo"
                                  << "demo"
                                  << "Host not found";
    // "closed" is not a host name: the test replaces it with a local port it has just freed.
    QTest::newRow("nobody listening") << "closed"
                                      << "demo"
                                      << "demo"
                                      << "Connection refused";
}

void TestCtiSession::loginFailures()
{
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, reason);
    Fixture f;
    // The probe takes a port the system picks, notes it and closes at once, so a connection to
    // that port is refused rather than answered.
    if (address == QLatin1String("closed")) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        f.cti->setServerAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    } else if (address != QLatin1String("sim")) {
        f.cti->setServerAddress(address);
    }
    QSignalSpy logged(f.cti.get(), &CtiLib::loggedToServer);
    QSignalSpy gone(f.cti.get(), &CtiLib::disconnectedFromServer);
    // The last two arguments are the empty tenant and 0; every row expects exactly one
    // disconnection with its reason and no log-in.
    f.cti->connectToServer(user, password, QString(), 0);
    QVERIFY(waitCount(gone, 1));
    QCOMPARE(arg<QString>(gone, 0), reason);
    QVERIFY(logged.isEmpty());
    QVERIFY(!f.cti->isConnected());
    // The 50 ms wait gives a second disconnection report time to arrive, so the following count
    // proves the failure is reported once.
    QTest::qWait(50);
    QCOMPARE(gone.count(), 1);
}

void TestCtiSession::tlsNameMismatchIsRefused()
{
    // The certificate names 127.0.0.1 and localhost only.
    Fixture f(QHostAddress(QStringLiteral("127.0.0.2")));
    QSignalSpy gone(f.cti.get(), &CtiLib::disconnectedFromServer);
    f.cti->connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 0);
    QVERIFY(waitCount(gone, 1));
    // Only the prefix is compared because the reason may go on after it; QVERIFY2 prints the whole
    // reason on failure.
    QVERIFY2(arg<QString>(gone, 0).startsWith(QLatin1String("SslHandshakeFailed")), qPrintable(arg<QString>(gone, 0)));
    // No user may be logged in: the refusal has to come before the log-in request reaches the
    // simulator.
    QVERIFY(f.sim->loggedInUsers().isEmpty());
}

void TestCtiSession::requestsAreAnswered_data()
{
    // action sends the request, signal is the SIGNAL() signature the spy listens to, and verify
    // checks that spy's emissions once the answer has come.
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<Verify>("verify");

    QTest::newRow("identities") << Action([](CtiLib *c) { c->getIdentities(); })
                                << QByteArray(SIGNAL(sigIdentitiesChanged(IdentityList)))
                                << Verify([](const QSignalSpy &s) {
                                       const IdentityList l = arg<IdentityList>(s, 0);
                                       QCOMPARE(l.size(), 1);
                                       QCOMPARE(l.first().identifier, QStringLiteral("201"));
                                       QCOMPARE(l.first().type, QStringLiteral("SIP"));
                                       QCOMPARE(l.first().phoneUserAgent, QStringLiteral("snomD785/10.1.54.13"));
                                   });
    // Asking with flags 7 returns three books, and the same 7 comes back as the signal's second
    // argument; the next row asks with 2 and gets one book.
    QTest::newRow("phone books") << Action([](CtiLib *c) { c->getContactsList(false, 7); })
                                 << QByteArray(SIGNAL(sigPhonebookChanged(PhoneBookList, CTILIB::PhonebookTypeFlags)))
                                 << Verify([](const QSignalSpy &s) {
                                        const PhoneBookList l = arg<PhoneBookList>(s, 0);
                                        QCOMPARE(int(arg<CTILIB::PhonebookTypeFlags>(s, 0, 1)), 7);
                                        // The three books are checked by position: public first,
                                        // private second, the extension book third.
                                        QCOMPARE(l.size(), 3);
                                        QCOMPARE(l.at(0).source, QStringLiteral("velora"));
                                        QCOMPARE(l.at(0).visibility, QStringLiteral("Public"));
                                        QCOMPARE(l.at(0).entries.size(), 7);
                                        QCOMPARE(l.at(1).visibility, QStringLiteral("Private"));
                                        QCOMPARE(l.at(2).source, QStringLiteral("exten"));
                                        // Eleven extensions: the user's own is not listed.
                                        QCOMPARE(l.at(2).entries.size(), 11);
                                        // Each extension-book entry must carry an id and must not
                                        // be the user's own extension 201.
                                        for (const PhoneBookEntry &e : l.at(2).entries)
                                            QVERIFY(e.extension != QLatin1String("201") && !e.id.isEmpty());
                                    });
    QTest::newRow("extension list only") << Action([](CtiLib *c) {
        c->getContactsList(false, 2);
    }) << QByteArray(SIGNAL(sigPhonebookChanged(PhoneBookList, CTILIB::PhonebookTypeFlags)))
                                         << Verify([](const QSignalSpy &s) {
                                                QCOMPARE(arg<PhoneBookList>(s, 0).size(), 1);
                                                QCOMPARE(int(arg<CTILIB::PhonebookTypeFlags>(s, 0, 1)), 2);
                                            });
    QTest::newRow("extension states") << Action([](CtiLib *c) { c->getExtenStatus(); })
                                      << QByteArray(SIGNAL(sigExtenStatusMapChanged(BuddyStatusMap)))
                                      << Verify([](const QSignalSpy &s) {
                                             const BuddyStatusMap m = arg<BuddyStatusMap>(s, 0);
                                             // The status map holds twelve extensions, one more
                                             // than the extension book above, because the user's
                                             // own 201 is included here.
                                             QCOMPARE(m.size(), 12);
                                             QVERIFY(m.value(QStringLiteral("201")).presence !=
                                                     CTILIB::PresenceOffline); // logged in
                                             QCOMPARE(m.value(QStringLiteral("204")).blfStatus, 4);
                                         });
    QTest::newRow("call records") << Action([](CtiLib *c) { c->getCDR(false, QString()); })
                                  << QByteArray(SIGNAL(sigCdrChanged(Cdr))) << Verify([](const QSignalSpy &s) {
                                         const Cdr cdr = arg<Cdr>(s, 0);
                                         // Eight records are expected, with the call types of the
                                         // first two and bit 0x40 of the sixth record's attributes
                                         // checked.
                                         QCOMPARE(cdr.size(), 8);
                                         QCOMPARE(cdr.first().callTypeKey, QStringLiteral("ANSWER_IN"));
                                         QCOMPARE(cdr.at(1).callTypeKey, QStringLiteral("ANSWER_LOCAL_OUT"));
                                         QCOMPARE(cdr.at(5).callAttributes & 0x40, 0x40);
                                     });
    QTest::newRow("service states") << Action([](CtiLib *c) { c->getServiceStatus(); })
                                    << QByteArray(SIGNAL(sigServiceStatusChanged(ServiceStatusList)))
                                    << Verify([](const QSignalSpy &s) {
                                           // The last emission is read, not the first: the test
                                           // waits another 20 ms before verifying, so a later
                                           // delivery of the same list would be the one checked.
                                           const ServiceStatusList l = arg<ServiceStatusList>(s, s.count() - 1);
                                           QCOMPARE(l.size(), 3);
                                           QCOMPARE(l.at(1).service, QStringLiteral("ufwd"));
                                           QCOMPARE(l.at(1).state, 0);
                                       });
    QTest::newRow("voicemail list") << Action([](CtiLib *c) { c->getVoicemail(CTILIB::VmFlagAll); })
                                    << QByteArray(SIGNAL(sigVoicemailMsgList(VoicemailMessageList)))
                                    << Verify([](const QSignalSpy &s) {
                                           const VoicemailMessageList l = arg<VoicemailMessageList>(s, 0);
                                           QCOMPARE(l.size(), 1);
                                           QCOMPARE(l.first().senderName, QStringLiteral("Mario Verdi"));
                                           QVERIFY(l.first().unheard);
                                       });
    QTest::newRow("mailbox") << Action([](CtiLib *c) { c->getMailboxStatus(); })
                             << QByteArray(SIGNAL(sigMailboxStatusChanged(MailboxStatus)))
                             << Verify([](const QSignalSpy &s) {
                                    QCOMPARE(arg<MailboxStatus>(s, 0).newMessages, 1);
                                    QCOMPARE(arg<MailboxStatus>(s, 0).totalMessages, 1);
                                });
    QTest::newRow("chat history") << Action([](CtiLib *c) {
        // A start time one day back returns the one stored message; the next row, starting now,
        // returns none.
        c->getChatHistory(QDateTime::currentDateTimeUtc().addDays(-1));
    }) << QByteArray(SIGNAL(sigChatHistory(ChatMessageList)))
                                  << Verify([](const QSignalSpy &s) {
                                         const ChatMessageList l = arg<ChatMessageList>(s, 0);
                                         QCOMPARE(l.size(), 1);
                                         QCOMPARE(l.first().exten, QStringLiteral("202"));
                                         QCOMPARE(l.first().type, 2);
                                     });
    QTest::newRow("chat history from now")
        << Action([](CtiLib *c) { c->getChatHistory(QDateTime::currentDateTimeUtc()); })
        << QByteArray(SIGNAL(sigChatHistory(ChatMessageList)))
        << Verify([](const QSignalSpy &s) { QCOMPARE(arg<ChatMessageList>(s, 0).size(), 0); });
    QTest::newRow("live queues") << Action([](CtiLib *c) { c->getAllQueuesStats(); })
                                 << QByteArray(SIGNAL(sigAllQueuesStatsReceived(QueueStatsList)))
                                 << Verify([](const QSignalSpy &s) {
                                        const QueueStatsList l = arg<QueueStatsList>(s, 0);
                                        QCOMPARE(l.size(), 2);
                                        QCOMPARE(l.first().queueName, QStringLiteral("Supporto"));
                                        QCOMPARE(l.first().members.size(), 4);
                                    });
    QTest::newRow("all queue periods") << Action([](CtiLib *c) {
        // The call goes through the meta-object by name and is queued, so it runs on the next
        // event-loop turn inside waitCount; if invokeMethod finds no match it returns false, that
        // result is not checked, and the row then fails by timing out.
        QMetaObject::invokeMethod(c, "getAllQueuePeriodicStats", Qt::QueuedConnection,
                                  Q_ARG(CTILIB::PeriodType, CTILIB::PeriodToday), Q_ARG(QDateTime, QDateTime()),
                                  Q_ARG(QDateTime, QDateTime()));
    }) << QByteArray(SIGNAL(sigAllQueuesPeriodicStatsReceived(QueuePeriodicStatsList)))
                                       << Verify([](const QSignalSpy &s) {
                                              const QueuePeriodicStatsList l = arg<QueuePeriodicStatsList>(s, 0);
                                              // PeriodToday comes back as periodType 1, and each
                                              // entry's start time is valid even though the
                                              // request passed invalid QDateTime bounds.
                                              QCOMPARE(l.periodType, 1);
                                              QCOMPARE(l.stats.size(), 2);
                                              QVERIFY(l.stats.first().from.isValid());
                                          });
    QTest::newRow("one queue period") << Action([](CtiLib *c) {
        // Two queue ids are asked for but only one statistics record is expected, for 601; 999
        // yields no emission, as the count check below requires.
        c->getQueuePeriodicStats({QStringLiteral("601"), QStringLiteral("999")}, CTILIB::PeriodThisWeek, QDateTime(),
                                 QDateTime());
    }) << QByteArray(SIGNAL(sigQueuePeriodicStatsReceived(QueuePeriodicStats)))
                                      << Verify([](const QSignalSpy &s) {
                                             QCOMPARE(s.count(), 1);
                                             QCOMPARE(arg<QueuePeriodicStats>(s, 0).queueId, QStringLiteral("601"));
                                             QCOMPARE(arg<QueuePeriodicStats>(s, 0).periodType, 2);
                                         });
    QTest::newRow("all operators") << Action([](CtiLib *c) {
        // PeriodYesterday comes back as periodType 7 in each of the eight operator records
        // expected.
        c->getAllQueueOperatorPeriodicStats(CTILIB::PeriodYesterday, QDateTime(), QDateTime());
    }) << QByteArray(SIGNAL(sigAllQueueOperatorsPeriodicStatsReceived(QueueOperatorPeriodicStatsList)))
                                   << Verify([](const QSignalSpy &s) {
                                          QCOMPARE(arg<QueueOperatorPeriodicStatsList>(s, 0).size(), 8);
                                          QCOMPARE(arg<QueueOperatorPeriodicStatsList>(s, 0).first().periodType, 7);
                                      });
    QTest::newRow("some operators") << Action([](CtiLib *c) {
        // The map asks for two members of queue 600, and one emission comes per member, in the
        // order asked.
        c->getQueueOperatorPeriodicStats({{QStringLiteral("600"), {QStringLiteral("201"), QStringLiteral("202")}}},
                                         CTILIB::PeriodToday, QDateTime(), QDateTime());
    }) << QByteArray(SIGNAL(sigQueueOperatorPeriodicStatsReceived(QueueOperatorPeriodicStats)))
                                    << Verify([](const QSignalSpy &s) {
                                           // The verify is handed a const spy, but waitCount needs
                                           // a modifiable one to wait on, hence the const_cast; it
                                           // waits for the second member's emission.
                                           QVERIFY(waitCount(const_cast<QSignalSpy &>(s), 2));
                                           QCOMPARE(arg<QueueOperatorPeriodicStats>(s, 1).memberId,
                                                    QStringLiteral("202"));
                                       });
    QTest::newRow("call-centre report") << Action([](CtiLib *c) {
        // A successful report arrives as CSV data with its header line first and the text/csv MIME
        // type.
        c->requestCCReport(CTILIB::PeriodToday, {20, 40}, {10}, QStringLiteral("IT"), QDateTime(), QDateTime());
    }) << QByteArray(SIGNAL(sigCCReportSucceded(CallCenterReport)))
                                        << Verify([](const QSignalSpy &s) {
                                               const CallCenterReport r = arg<CallCenterReport>(s, 0);
                                               QVERIFY(r.data.startsWith("queue;name"));
                                               QCOMPARE(r.mimeType, QStringLiteral("text/csv"));
                                           });
    QTest::newRow("report with an invalid period")
        << Action([](CtiLib *c) {
               // An invalid period is answered through the failure signal with a readable message,
               // not through the success signal.
               c->requestCCReport(CTILIB::PeriodInvalid, {}, {}, QStringLiteral("EN"), QDateTime(), QDateTime());
           })
        << QByteArray(SIGNAL(sigCCReportFailure(QString)))
        << Verify([](const QSignalSpy &s) { QCOMPARE(arg<QString>(s, 0), QStringLiteral("Invalid period")); });
}

void TestCtiSession::requestsAreAnswered()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, signal);
    QFETCH(Verify, verify);
    Fixture f;
    QVERIFY(f.login());
    // The spy is built from the row's SIGNAL() string; isValid() is false when CtiLib has no
    // signal with that exact signature, which catches a wrong signature in a row.
    QSignalSpy spy(f.cti.get(), signal.constData());
    QVERIFY(spy.isValid());
    QTest::qWait(20); // the post-log-in deliveries first
    // Clearing drops what the post-log-in deliveries put into this spy, so the first emission left
    // is the answer to the row's action.
    spy.clear();
    action(f.cti.get());
    QVERIFY(waitCount(spy, 1));
    // Another 20 ms lets later emissions of the same answer reach the spy, such as the second
    // operator's statistics, before verify reads them.
    QTest::qWait(20);
    verify(spy);
}

// A phone book too large for one message arrives in parts and is handed
// on as one delivery, in the PBX's order.
void TestCtiSession::largePhoneBookArrivesWhole()
{
    Fixture f;
    // With this generated data the test expects 12345 shared entries and 5999 extension entries in
    // the answer.
    f.sim->setData(PbxSimData::generate(12345, 6000, 0));
    QVERIFY(f.login());
    QSignalSpy books(f.cti.get(), &CtiLib::sigPhonebookChanged);
    QSignalSpy mobile(f.cti.get(), &CtiLib::sigExtenMobileNumberRcvd);
    f.cti->getContactsList(false, 7);
    // A second request goes out right behind the phone-book request, while the large answer is
    // still arriving; the book must still come as one emission.
    f.cti->getIdentities();
    QVERIFY(waitCount(books, 1));
    const PhoneBookList l = arg<PhoneBookList>(books, 0);
    QCOMPARE(l.size(), 3);
    QCOMPARE(l.at(0).entries.size(), 12345);
    // The ids are compared one by one in the PBX's order, and QFAIL names the first index that is
    // out of place instead of printing two lists of 12345 entries.
    for (int i = 0; i < l.at(0).entries.size(); ++i) {
        if (l.at(0).entries.at(i).id != f.sim->data().sharedContacts.at(i).id)
            QFAIL(qPrintable(QStringLiteral("entry %1 out of place").arg(i)));
    }
    // The last entry is compared whole, not only by id, so its fields also come through the parts
    // intact.
    QVERIFY(l.at(0).entries.last() == f.sim->data().sharedContacts.last());
    QCOMPARE(l.at(1).visibility, QStringLiteral("Private"));
    // The extension book is also expected whole, with 5999 entries.
    QCOMPARE(l.at(2).entries.size(), 5999);
    QCOMPARE(int(arg<CTILIB::PhonebookTypeFlags>(books, 0, 1)), 7);
    // After 50 ms the count must still be one: the parts are never handed on separately.
    QTest::qWait(50);
    QCOMPARE(books.count(), 1);
}

void TestCtiSession::voicemailDownloadMarkDelete()
{
    Fixture f;
    QVERIFY(f.login());
    QSignalSpy done(f.cti.get(), &CtiLib::sigVoicemailDownloadCompleted);
    QSignalSpy list(f.cti.get(), &CtiLib::sigVoicemailMsgList);
    QSignalSpy box(f.cti.get(), &CtiLib::sigMailboxStatusChanged);
    // The target is a subdirectory of the Fixture's temporary directory, and the file must be
    // written somewhere under it.
    const QString dir = f.dir.path() + QStringLiteral("/vm");
    f.cti->downloadVoicemailMessage(QStringLiteral("1"), QStringLiteral("vm-0001"), dir);
    QVERIFY(waitCount(done, 1));
    // The first argument of the completion is the message id asked for; the third is the path of
    // the written file.
    QCOMPARE(arg<QString>(done, 0, 0), QStringLiteral("1"));
    const QString path = arg<QString>(done, 0, 2);
    QVERIFY(path.startsWith(dir));
    QFile wav(path);
    QVERIFY(wav.open(QIODevice::ReadOnly));
    // The file must start with the four bytes "RIFF".
    QVERIFY(wav.read(4) == "RIFF");
    // The expected size is 44 + 8 * 8000 * 2 = 44 + 128000 = 128044 bytes.
    QCOMPARE(wav.size(), qint64(44 + 8 * 8000 * 2));

    // A change of the mailbox sends its new status; the list comes when asked
    // for, and alone.
    f.cti->markVoicemailMessage(QStringLiteral("1"), CTILIB::VmMsgHeard);
    QVERIFY(waitCount(box, 1));
    // Marking the one message heard moves it from new to old: new becomes 0 and old becomes 1.
    QCOMPARE(arg<MailboxStatus>(box, 0).newMessages, 0);
    QCOMPARE(arg<MailboxStatus>(box, 0).oldMessages, 1);
    f.cti->getVoicemail(CTILIB::VmFlagAll);
    QVERIFY(waitCount(list, 1));
    QVERIFY(!arg<VoicemailMessageList>(list, 0).first().unheard);

    // Deleting the message sends the second mailbox status, with a total of 0.
    f.cti->deleteVoicemailMessage(QStringLiteral("1"));
    QVERIFY(waitCount(box, 2));
    QCOMPARE(arg<MailboxStatus>(box, 1).totalMessages, 0);
    f.cti->getVoicemail(CTILIB::VmFlagAll);
    QVERIFY(waitCount(list, 2));
    QVERIFY(arg<VoicemailMessageList>(list, 1).isEmpty());
    // The exact counts show that marking and deleting sent no list and asking for the list sent no
    // extra status.
    QCOMPARE(box.count(), 2);
    QCOMPARE(list.count(), 2);

    // A message that does not exist: nothing arrives, the session stays up.
    f.cti->downloadVoicemailMessage(QStringLiteral("1"), QStringLiteral("vm-0001"), dir);
    // The 100 ms wait gives a wrong answer time to arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(done.count(), 1);
    QVERIFY(f.cti->isConnected());
}

void TestCtiSession::contactsAddUpdateDelete()
{
    Fixture f;
    QVERIFY(f.login());
    QSignalSpy books(f.cti.get(), &CtiLib::sigPhonebookChanged);
    // Returns the entries of the book whose visibility is "Private" in the given emission, or an
    // empty list when that emission has no such book.
    auto personal = [&](int emission) {
        for (const PhoneBook &b : arg<PhoneBookList>(books, emission)) {
            if (b.visibility == QLatin1String("Private"))
                return b.entries;
        }
        return QList<PhoneBookEntry>();
    };
    PhoneBookEntry e;
    e.firstName = QStringLiteral("Nuovo");
    e.lastName = QStringLiteral("Contatto");
    // The ContactEntry is given four values in declaration order; the test then checks that the
    // PBX gives back the same contacts list.
    e.contacts << ContactEntry{QStringLiteral("phone"), QStringLiteral("mobile"), QStringLiteral("+39 340 1"), true};
    f.cti->addPhoneBookContact(e);
    QVERIFY(waitCount(books, 1));
    // A change to a contact is delivered with flags 1 and carries the private book.
    QCOMPARE(int(arg<CTILIB::PhonebookTypeFlags>(books, 0, 1)), 1);
    QList<PhoneBookEntry> mine = personal(0);
    // The private book already held one entry, so after the add it holds two, and the new one is
    // expected last.
    QCOMPARE(mine.size(), 2);
    PhoneBookEntry added = mine.last();
    // The PBX gives the new entry an id, which the update and delete below need to name it.
    QVERIFY(!added.id.isEmpty());
    QCOMPARE(added.contacts, e.contacts);

    // The returned entry is changed and sent back, so its PBX id identifies which contact to
    // update.
    added.company = QStringLiteral("Nuova S.r.l.");
    f.cti->updatePhoneBookContact(added);
    QVERIFY(waitCount(books, 2));
    QCOMPARE(personal(1).last().company, QStringLiteral("Nuova S.r.l."));

    f.cti->deletePhoneBookContact(added);
    QVERIFY(waitCount(books, 3));
    // After the delete the private book is back to its one original entry.
    QCOMPARE(personal(2).size(), 1);

    // Deleting it again is refused by the PBX: no delivery.
    f.cti->deletePhoneBookContact(added);
    QTest::qWait(100);
    QCOMPARE(books.count(), 3);
    QVERIFY(f.cti->isConnected());
}

void TestCtiSession::servicesSwitch()
{
    Fixture f;
    QVERIFY(f.login());
    // The wait lets the post-log-in service states arrive before the spy exists, so emission 0
    // below is the answer to setUFWD.
    QTest::qWait(20);
    QSignalSpy services(f.cti.get(), &CtiLib::sigServiceStatusChanged);
    // A service not in the list gives a default ServiceStatus, so a missing name makes the
    // comparisons fail instead of reading outside the list.
    auto find = [&](int emission, const QString &name) {
        for (const ServiceStatus &s : arg<ServiceStatusList>(services, emission)) {
            if (s.service == name)
                return s;
        }
        return ServiceStatus();
    };
    f.cti->setUFWD(QStringLiteral("+39021234567"));
    QVERIFY(waitCount(services, 1));
    // After setting, the ufwd service is expected with state 2 and the forwarding number as its
    // value.
    QCOMPARE(find(0, QStringLiteral("ufwd")).state, 2);
    QCOMPARE(find(0, QStringLiteral("ufwd")).value, QStringLiteral("+39021234567"));
    f.cti->setForkToMobile();
    QVERIFY(waitCount(services, 2));
    QCOMPARE(find(1, QStringLiteral("forktomobile")).state, 2);
    f.cti->unsetUFWD();
    f.cti->unsetForkToMobile();
    // The two unset requests give two more emissions; the fourth, index 3, must show both services
    // back at state 0, so each emission carries the full list.
    QVERIFY(waitCount(services, 4));
    QCOMPARE(find(3, QStringLiteral("ufwd")).state, 0);
    QCOMPARE(find(3, QStringLiteral("forktomobile")).state, 0);
}

void TestCtiSession::presenceAndBlfChanges()
{
    Fixture f;
    QVERIFY(f.login());
    // A second client logs in as another user, so a change made by one session can be seen from
    // the other.
    std::unique_ptr<CtiLib> luca = f.newClient();
    QVERIFY(Fixture::login(luca.get(), QStringLiteral("luca"), QStringLiteral("luca")));
    QSignalSpy lucaSees(luca.get(), &CtiLib::sigExtenStatusChanged);
    f.cti->setClientPresence(CTILIB::PresenceBusy, QStringLiteral("In riunione"));
    QVERIFY(waitCount(lucaSees, 1));
    BuddyStatus b = arg<BuddyStatus>(lucaSees, 0);
    QCOMPARE(b.exten, QStringLiteral("201"));
    // Setting PresenceBusy reaches the other client as presence 3 for extension 201, with the
    // message text.
    QCOMPARE(b.presence, 3);
    QCOMPARE(b.presenceMsg, QStringLiteral("In riunione"));

    QSignalSpy demoSees(f.cti.get(), &CtiLib::sigExtenStatusChanged);
    // The simulator changes the BLF of 207 on its own; BlfRinging reaches the client as 8.
    f.sim->setBlf(QStringLiteral("207"), CTILIB::BlfRinging);
    QVERIFY(waitCount(demoSees, 1));
    QCOMPARE(arg<BuddyStatus>(demoSees, 0).exten, QStringLiteral("207"));
    QCOMPARE(arg<BuddyStatus>(demoSees, 0).blfStatus, 8);

    // A user leaving the PBX goes offline for the others.
    demoSees.clear();
    luca->logout();
    QVERIFY(waitCount(demoSees, 1));
    QCOMPARE(arg<BuddyStatus>(demoSees, 0).exten, QStringLiteral("202"));
    // Extension 202 is the one whose session logged out, and it must now show as offline.
    QCOMPARE(arg<BuddyStatus>(demoSees, 0).presence, int(CTILIB::PresenceOffline));
}

void TestCtiSession::chatReachesTheOtherParty()
{
    Fixture f;
    QVERIFY(f.login());
    // The demo colleague (202) answers by itself while not logged in.
    QSignalSpy msgs(f.cti.get(), &CtiLib::sigChatMessage);
    f.cti->sendChatMessage(QStringLiteral("202"), QStringLiteral("Ciao Luca"));
    // Two emissions are awaited: first the client's own message, direction 1, then the answer,
    // direction 0, whose text contains the sent text.
    QVERIFY(waitCount(msgs, 2));
    const ChatMessage echo = arg<ChatMessage>(msgs, 0);
    QCOMPARE(echo.direction, 1);
    QCOMPARE(echo.exten, QStringLiteral("202"));
    QCOMPARE(echo.body, QStringLiteral("Ciao Luca"));
    const ChatMessage reply = arg<ChatMessage>(msgs, 1);
    QCOMPARE(reply.direction, 0);
    QCOMPARE(reply.exten, QStringLiteral("202"));
    QVERIFY(reply.body.contains(QLatin1String("Ciao Luca")));
    // The answer's time is in UTC.
    QCOMPARE(reply.time.timeSpec(), Qt::UTC);

    // Between two logged-in users: message and typing state.
    std::unique_ptr<CtiLib> sara = f.newClient();
    QVERIFY(Fixture::login(sara.get(), QStringLiteral("sara"), QStringLiteral("sara")));
    QSignalSpy saraMsgs(sara.get(), &CtiLib::sigChatMessage);
    QSignalSpy saraTyping(sara.get(), &CtiLib::sigChatContactComposing);
    // The composing state is sent before the message; once the message has arrived the typing
    // state must already have arrived, exactly once.
    f.cti->sendChatStartComposing(QStringLiteral("203"));
    f.cti->sendChatMessage(QStringLiteral("203"), QStringLiteral("Riunione alle 3?"));
    QVERIFY(waitCount(saraMsgs, 1));
    QCOMPARE(arg<ChatMessage>(saraMsgs, 0).exten, QStringLiteral("201"));
    QCOMPARE(arg<ChatMessage>(saraMsgs, 0).direction, 0);
    QCOMPARE(saraTyping.count(), 1);
    // The typing signal's first argument is the extension that is typing and its third is true for
    // started.
    QCOMPARE(arg<QString>(saraTyping, 0, 0), QStringLiteral("201"));
    QCOMPARE(arg<bool>(saraTyping, 0, 2), true);
}

void TestCtiSession::queueMembership()
{
    Fixture f;
    QVERIFY(f.login());
    QSignalSpy paused(f.cti.get(), &CtiLib::sigQueueMemberPauseChanged);
    QSignalSpy added(f.cti.get(), &CtiLib::sigQueueMemberAdded);
    QSignalSpy removed(f.cti.get(), &CtiLib::sigQueueMemberRemoved);
    // Own memberships in every queue: 201 is in both.
    f.cti->pauseQueues(true, QString(), QStringLiteral("OperatorRequest"), QString());
    QVERIFY(waitCount(paused, 2));
    QCOMPARE(arg<QueueMember>(paused, 0).account, QStringLiteral("201"));
    QCOMPARE(arg<bool>(paused, 0, 1), true);
    // The queue ids are compared as a set because the test does not rely on the order in which the
    // two queues answer.
    QSet<QString> queues{arg<QueueMember>(paused, 0).queueId, arg<QueueMember>(paused, 1).queueId};
    QCOMPARE(queues, (QSet<QString>{QStringLiteral("600"), QStringLiteral("601")}));
    // A supervisor resumes named operators of one queue.
    f.cti->pauseOperators(false, {QStringLiteral("201")}, QStringLiteral("SupervisorRequest"), QStringLiteral("600"));
    QVERIFY(waitCount(paused, 3));
    QCOMPARE(arg<bool>(paused, 2, 1), false);
    QCOMPARE(arg<QueueMember>(paused, 2).queueId, QStringLiteral("600"));

    // The call is queued through the meta-object by name; the third argument, 3, comes back as the
    // member's penalty.
    QMetaObject::invokeMethod(f.cti.get(), "addQueueDynamicMember", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("601")), Q_ARG(QString, QStringLiteral("206")),
                              Q_ARG(int, 3));
    QVERIFY(waitCount(added, 1));
    QCOMPARE(arg<QueueMember>(added, 0).penalty, 3);
    // A member added this way is expected with memberType 1.
    QCOMPARE(arg<QueueMember>(added, 0).memberType, 1);
    f.cti->removeQueueDynamicMember(QStringLiteral("601"), QStringLiteral("206"));
    QVERIFY(waitCount(removed, 1));
    QCOMPARE(arg<QueueMember>(removed, 0).account, QStringLiteral("206"));
}

void TestCtiSession::forcedDisconnection_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("restart");
    // Each reason is expected back word for word, including any text after " - "; only the last
    // row restarts the simulator instead of sending a disconnection.
    QTest::newRow("auth failed") << "AuthFailed" << false;
    QTest::newRow("upgrade needed") << "UpgradeNeeded - Versione non supportata" << false;
    QTest::newRow("wrong config") << "WrongConfig - Interno non configurato" << false;
    QTest::newRow("permission denied") << "Permission denied" << false;
    QTest::newRow("any other") << "MaintenanceWindow" << false;
    QTest::newRow("restart") << "ServerRestart" << true;
}

void TestCtiSession::forcedDisconnection()
{
    QFETCH(QString, reason);
    QFETCH(bool, restart);
    Fixture f;
    QVERIFY(f.login());
    QSignalSpy gone(f.cti.get(), &CtiLib::disconnectedFromServer);
    QSignalSpy chatGone(f.cti.get(), &CtiLib::sigChatDisconnected);
    if (restart)
        f.sim->restart();
    else
        QCOMPARE(f.sim->disconnectClients(QStringLiteral("demo"), reason), 1);
    QVERIFY(waitCount(gone, 1));
    QCOMPARE(arg<QString>(gone, 0), reason);
    // Ending the session also ends the chat connection, reported once.
    QCOMPARE(chatGone.count(), 1);
    QVERIFY(!f.cti->isConnected());
    // The user's extension is cleared with the session.
    QCOMPARE(f.cti->getUserExtension(), QString());
    QTest::qWait(50);
    QCOMPARE(gone.count(), 1);
    // The client can log in again afterwards.
    QVERIFY(f.login());
}

void TestCtiSession::keepAliveTimeout()
{
    Fixture f;
    // A reply timeout a busy machine cannot miss; the keep-alives go out
    // every 40 ms.
    f.cti->setKeepAliveTimings(40, 3000);
    // The simulator traces each command it receives; the pings it receives are counted from that
    // file.
    const QString path = f.dir.filePath(QStringLiteral("keepalive-trace.jsonl"));
    QVERIFY(f.sim->setTraceFile(path));
    QVERIFY(f.login());
    QSignalSpy gone(f.cti.get(), &CtiLib::disconnectedFromServer);
    // Reads the whole trace each time and counts the "ping" commands in it; a file that cannot be
    // opened yet counts as 0.
    auto pings = [&path] {
        QFile trace(path);
        return trace.open(QIODevice::ReadOnly) ? trace.readAll().count("\"cmd\":\"ping\"") : 0;
    };
    // The wait allows up to 20 s for five answered pings, and no disconnection may have come
    // meanwhile.
    QVERIFY(QTest::qWaitFor([&] { return pings() >= 5; }, 20000)); // several keep-alives answered
    QVERIFY(gone.isEmpty());
    QVERIFY(f.cti->isConnected());
    // Once the simulator stops answering keep-alives, the client ends the session after its reply
    // timeout.
    f.sim->setAnswerKeepAlives(false);
    QVERIFY(waitCount(gone, 1));
    QCOMPARE(arg<QString>(gone, 0), QStringLiteral("KeepAliveReplyTimeout"));
    // The chat keep-alive interval refuses 59 seconds and accepts 60.
    QVERIFY(!f.cti->setChatKeepAliveSendIntervalSec(59));
    QVERIFY(f.cti->setChatKeepAliveSendIntervalSec(60));
}

// A slot that runs an event loop of its own inside a delivery of the library
// (as a modal question would): the session ends meanwhile and a new one
// starts on a new socket. The ended connection's socket stays until the
// delivery it is still emitting has returned, and the new session works.
void TestCtiSession::sessionEndsInsideADelivery_data()
{
    QTest::addColumn<bool>("byKeepAlive"); // else the slot logs out
    QTest::addColumn<QString>("reason");
    // Both rows must end with exactly one disconnection, whose reason is the row's reason.
    QTest::newRow("keep-alive reply unread") << true << QStringLiteral("KeepAliveReplyTimeout");
    QTest::newRow("log-out") << false << QStringLiteral("UserRequest");
}

void TestCtiSession::sessionEndsInsideADelivery()
{
    QFETCH(bool, byKeepAlive);
    QFETCH(QString, reason);
    Fixture f;
    QVERIFY(f.login());
    CtiLib *cti = f.cti.get();
    QSignalSpy gone(cti, &CtiLib::disconnectedFromServer);
    QSignalSpy loggedIn(cti, &CtiLib::loggedToServer);
    // An event loop as a dialog's, left once `done` holds.
    const auto runLoopUntil = [](const std::function<bool()> &done) {
        // Polls the condition every 10 ms and leaves the loop when it holds or after
        // kConditionWaitMs; it returns the condition again, so a timeout gives false.
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer spent;
        spent.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || spent.elapsed() > testsupport::kConditionWaitMs)
                loop.quit();
        });
        poll.start(10);
        loop.exec();
        return done();
    };
    // These flags are set inside the slot and checked after it has returned.
    bool endedInside = false;
    bool newSessionInside = false;
    bool returned = false;
    // The connection's socket (the library's child), and whether it was still
    // there when the delivery returned to it.
    QPointer<QSslSocket> ended;
    bool hadSocket = false;
    bool endedSocketKept = false;
    QMetaObject::Connection hold;
    // The slot first disconnects itself, so the identities the new session delivers later do not
    // run it a second time.
    hold = QObject::connect(cti, &CtiLib::sigIdentitiesChanged, cti, [&] {
        QObject::disconnect(hold);
        // The client's only QSslSocket child at this point is the one of the session about to end.
        ended = cti->findChild<QSslSocket *>();
        hadSocket = !ended.isNull();
        if (byKeepAlive)
            cti->setKeepAliveTimings(20, 200); // its reply waits behind this delivery
        else
            cti->logout();
        endedInside = runLoopUntil([&] { return gone.count() == 1; });
        // Long timings are set before reconnecting, so the new session is not ended by the short
        // ones just set for the keep-alive row.
        cti->setKeepAliveTimings(60000, 20000);
        // A new log-in starts while the old delivery is still running, inside the slot's event
        // loop.
        cti->connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 0);
        newSessionInside = runLoopUntil([&] { return loggedIn.count() == 1; });
        // The ended socket must still exist here, while the delivery that is emitting from it has
        // not yet returned.
        endedSocketKept = hadSocket && !ended.isNull();
        returned = true;
    });
    // A list the PBX pushes: the last frame the socket holds.
    QCOMPARE(f.sim->executeControl(QStringLiteral("identities demo 2")), QStringLiteral("OK"));
    // The slot can spend up to two waits of kConditionWaitMs each, so the timeout is twice that.
    QTRY_VERIFY_WITH_TIMEOUT(returned, 2 * testsupport::kConditionWaitMs);
    QVERIFY(endedInside);
    QCOMPARE(arg<QString>(gone, 0), reason);
    QVERIFY(newSessionInside);
    QVERIFY(endedSocketKept);
    QVERIFY(cti->isConnected());
    // Once the delivery has returned, the ended connection's socket goes; the
    // new session answers.
    QTRY_VERIFY(!ended);
    // Exactly one socket is left, the new session's.
    QCOMPARE(cti->findChildren<QSslSocket *>().size(), 1);
    QSignalSpy identities(cti, &CtiLib::sigIdentitiesChanged);
    cti->getIdentities();
    QVERIFY(waitCount(identities, 1));
    // The count is still one: the new session was not ended.
    QCOMPARE(gone.count(), 1);
}

void TestCtiSession::killedSimulatorIsADisconnection()
{
    Fixture f;
    QVERIFY(f.login());
    QSignalSpy gone(f.cti.get(), &CtiLib::disconnectedFromServer);
    // Destroying the simulator closes its end of the connection, which the client reports as
    // RemoteHostClosed.
    f.sim.reset();
    QVERIFY(waitCount(gone, 1));
    QCOMPARE(arg<QString>(gone, 0), QStringLiteral("RemoteHostClosed"));
    QVERIFY(!f.cti->isConnected());
    // Requests are dropped while disconnected.
    QVERIFY(!f.cti->newCall(QStringLiteral("202"), CTILIB::PrefixInternal));
}

// The program as `make run` starts it: demo data, a free port written to a
// file, control on standard input; killed, it is seen as a disconnection.
void TestCtiSession::killedSimulatorProgram()
{
    QTemporaryDir dir;
    const QString portFile = dir.filePath(QStringLiteral("port"));
    QProcess sim;
    // The simulator program is looked up under the build directory named by the
    // DESKLINE_BINARY_DIR environment variable.
    sim.setProgram(qEnvironmentVariable("DESKLINE_BINARY_DIR") + QStringLiteral("/platform/ctilib/pbxsim"));
    // Port 0 makes the system pick a free port; the program writes that port to the file, and
    // control lines come on its standard input.
    sim.setArguments({QStringLiteral("--demo"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--port-file"), portFile, QStringLiteral("--control-stdin")});
    sim.start();
    QVERIFY(sim.waitForStarted());
    // The port is read only after the file is non-empty, waiting up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(portFile).size() > 0, 10000);
    QFile f(portFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // toInt() gives 0 for text that is not a number, which the port > 0 check then rejects.
    const int port = f.readAll().trimmed().toInt();
    QVERIFY(port > 0);

    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    // The address is given as host:port, with the port read from the file.
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    QVERIFY(Fixture::login(&cti));
    QSignalSpy calls(&cti, &CtiLib::sigIncomingCall);
    // A control line on the program's standard input starts a call to extension 201; the name=
    // value must reach the client as the remote name.
    sim.write("call 0612345678 201 name=Anna\n");
    QVERIFY(waitCount(calls, 1));
    QCOMPARE(arg<IncomingCallEvent>(calls, 0).remoteName, QStringLiteral("Anna"));

    QSignalSpy gone(&cti, &CtiLib::disconnectedFromServer);
    // The process is killed, not asked to quit, and the client must still report it as
    // RemoteHostClosed.
    sim.kill();
    QVERIFY(sim.waitForFinished());
    QVERIFY(waitCount(gone, 1));
    QCOMPARE(arg<QString>(gone, 0), QStringLiteral("RemoteHostClosed"));
}

void TestCtiSession::logoutIsAUserRequest()
{
    Fixture f;
    QVERIFY(f.login());
    QSignalSpy gone(f.cti.get(), &CtiLib::disconnectedFromServer);
    // A log-out asked for by the client is reported with the reason UserRequest.
    f.cti->logout();
    QVERIFY(waitCount(gone, 1));
    QCOMPARE(arg<QString>(gone, 0), QStringLiteral("UserRequest"));
    // QTRY_VERIFY retries until the simulator has also dropped the user.
    QTRY_VERIFY(f.sim->loggedInUsers().isEmpty());
    // shutdown emits nothing.
    QVERIFY(f.login());
    gone.clear();
    f.cti->shutdown();
    // The 50 ms wait gives a disconnection report time to arrive before its absence is checked.
    QTest::qWait(50);
    QVERIFY(gone.isEmpty());
    QVERIFY(!f.cti->isConnected());
}

void TestCtiSession::traceRecordsCommands()
{
    Fixture f;
    // The trace is started before the log-in so the log-in is its first line.
    const QString path = f.dir.path() + QStringLiteral("/trace.jsonl");
    QVERIFY(f.sim->setTraceFile(path));
    QVERIFY(f.login());
    // The spy on the simulator shows when the newCall command has been received, and so has been
    // traced.
    QSignalSpy cmds(f.sim.get(), &PbxSimulator::commandReceived);
    f.cti->newCall(QStringLiteral("+39021234567"), CTILIB::PrefixAutomatic);
    QVERIFY(waitCount(cmds, 1));
    // Tracing is stopped before the file is read.
    f.sim->stopTrace();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // The first line must be the log-in and the last the newCall; each line is one JSON object.
    QVERIFY(lines.size() >= 2);
    const QJsonObject login = QJsonDocument::fromJson(lines.first()).object();
    QCOMPARE(login.value(QStringLiteral("cmd")).toString(), QStringLiteral("login"));
    // The password is written to the trace as "***", not as given.
    QCOMPARE(login.value(QStringLiteral("args")).toObject().value(QStringLiteral("password")).toString(),
             QStringLiteral("***"));
    // Each line carries a "ts" time in ISO format with milliseconds.
    QVERIFY(QDateTime::fromString(login.value(QStringLiteral("ts")).toString(), Qt::ISODateWithMs).isValid());
    const QJsonObject call = QJsonDocument::fromJson(lines.last()).object();
    QCOMPARE(call.value(QStringLiteral("cmd")).toString(), QStringLiteral("newCall"));
    // Each command is traced with the user that sent it.
    QCOMPARE(call.value(QStringLiteral("user")).toString(), QStringLiteral("demo"));
    QCOMPARE(call.value(QStringLiteral("args")).toObject().value(QStringLiteral("number")).toString(),
             QStringLiteral("+39021234567"));
}

void TestCtiSession::smsIsSentOrRefused_data()
{
    QTest::addColumn<bool>("capability");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");            // empty: sent
    // Each U+00E8 takes two bytes in UTF-8, so 80 of them make 160 bytes; the last row adds one
    // byte, 161, and expects InvalidText.
    const QString full = QString(80, QChar(0x00e8)); // 160 bytes
    QTest::newRow("sent") << true << "+393331234567"
                          << "Ciao, richiamami"
                          << "";
    QTest::newRow("160 bytes") << true << "3331234567" << full << "";
    QTest::newRow("no SMS on this PBX") << false << "3331234567"
                                        << "Ciao"
                                        << "SmsNotAvailable";
    QTest::newRow("letters in the number") << true << "333abc"
                                           << "Ciao"
                                           << "InvalidDestination";
    QTest::newRow("no number") << true << ""
                               << "Ciao"
                               << "InvalidDestination";
    QTest::newRow("empty text") << true << "3331234567"
                                << ""
                                << "InvalidText";
    QTest::newRow("161 bytes") << true << "3331234567" << full + QLatin1Char('x') << "InvalidText";
}

void TestCtiSession::smsIsSentOrRefused()
{
    QFETCH(bool, capability);
    QFETCH(QString, destination);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    Fixture f;
    PbxSimData data = PbxSimData::demo();
    // Only the "no SMS" row clears bit 0x1 of the capabilities before the data is set.
    if (!capability)
        data.capabilities &= ~0x1u;
    f.sim->setData(data);
    const QString path = f.dir.path() + QStringLiteral("/trace.jsonl");
    QVERIFY(f.sim->setTraceFile(path));
    QVERIFY(f.login());
    QSignalSpy result(f.cti.get(), &CtiLib::sigSmsSendResult);
    // sendSms returns true for every row, even those refused later: the refusal comes through the
    // result signal.
    QVERIFY(f.cti->sendSms(destination, text));
    QVERIFY(waitCount(result, 1));
    // The result carries the destination, whether the SMS was sent, and the refusal code, empty
    // when sent.
    QCOMPARE(result.first().at(0).toString(), destination);
    QCOMPARE(result.first().at(1).toBool(), refusal.isEmpty());
    QCOMPARE(result.first().at(2).toString(), refusal);
    // The simulator keeps each SMS it sent, so exactly one is expected when sent and none when
    // refused.
    QCOMPARE(f.sim->sentSms().size(), refusal.isEmpty() ? 1 : 0);
    f.sim->stopTrace();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    bool traced = false;
    // Every "smsSent" line in the trace must carry the destination and text as given; such a line
    // is expected only when the SMS was sent.
    for (const QByteArray &line : file.readAll().trimmed().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("cmd")).toString() != QLatin1String("smsSent"))
            continue;
        traced = true;
        QCOMPARE(o.value(QStringLiteral("args")).toObject().value(QStringLiteral("destination")).toString(),
                 destination);
        QCOMPARE(o.value(QStringLiteral("args")).toObject().value(QStringLiteral("text")).toString(), text);
    }
    QCOMPARE(traced, refusal.isEmpty());
}

void TestCtiSession::smsWaitingWhenTheSessionEndsFails()
{
    Fixture f;
    QVERIFY(f.login());
    QSignalSpy result(f.cti.get(), &CtiLib::sigSmsSendResult);
    // The log-out follows straight on, so the SMS is still waiting for its answer when the session
    // ends.
    QVERIFY(f.cti->sendSms(QStringLiteral("3331234567"), QStringLiteral("Ciao")));
    f.cti->logout();
    QVERIFY(waitCount(result, 1));
    QCOMPARE(result.first().at(1).toBool(), false);
    // A waiting SMS is reported as failed with the reason "Disconnected".
    QCOMPARE(result.first().at(2).toString(), QStringLiteral("Disconnected"));
    // With no session, sendSms refuses at once and returns false.
    QVERIFY(!f.cti->sendSms(QStringLiteral("3331234567"), QStringLiteral("Ciao")));
}

void TestCtiSession::controlCommands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("answer");
    // A line of blanks gets an empty answer; the other answers are matched by prefix, so "OK " and
    // "OK port=" only demand the start of the answer.
    QTest::newRow("blank") << "  "
                           << "";
    QTest::newRow("blf") << "blf 205 8"
                         << "OK";
    QTest::newRow("blf of nobody") << "blf 999 8"
                                   << "ERROR";
    QTest::newRow("presence by name") << "presence 205 away Pranzo"
                                      << "OK";
    QTest::newRow("presence out of range") << "presence 205 9"
                                           << "ERROR";
    // The call answer starts with "OK " and goes on after the space.
    QTest::newRow("call") << "call +39021234567 201"
                          << "OK ";
    QTest::newRow("call to nobody") << "call +39021234567 999"
                                    << "ERROR";
    QTest::newRow("call through a missing queue") << "call +39021234567 201 queue=999"
                                                  << "ERROR";
    QTest::newRow("answer without a call") << "answer 205"
                                           << "ERROR";
    QTest::newRow("queue event") << "queueevent 600 3"
                                 << "OK";
    // A third number repeats the event; 50 is accepted and 0 is refused.
    QTest::newRow("a burst of queue events") << "queueevent 600 3 50"
                                             << "OK";
    QTest::newRow("a burst of no events") << "queueevent 600 3 0"
                                          << "ERROR";
    QTest::newRow("a large queue") << "queuemembers 650 300"
                                   << "OK";
    QTest::newRow("a queue of lots") << "queuemembers 650 lots"
                                     << "ERROR";
    QTest::newRow("identities") << "identities demo 30"
                                << "OK";
    QTest::newRow("identities of nobody") << "identities nobody 30"
                                          << "ERROR";
    QTest::newRow("delay") << "delay answer 10"
                           << "OK";
    QTest::newRow("bad delay") << "delay answer soon"
                               << "ERROR";
    QTest::newRow("unknown") << "dance"
                             << "ERROR unknown command";
    QTest::newRow("status") << "status"
                            << "OK port=";
}

void TestCtiSession::controlCommands()
{
    QFETCH(QString, line);
    QFETCH(QString, answer);
    Fixture f;
    const QString got = f.sim->executeControl(line);
    // An empty expected answer demands an empty answer; otherwise the answer need only start with
    // the expected text, and QVERIFY2 prints it on failure.
    if (answer.isEmpty())
        QVERIFY(got.isEmpty());
    else
        QVERIFY2(got.startsWith(answer), qPrintable(got));
}

// The control language's answers, word for word: tests and benchmarks match
// them.
void TestCtiSession::controlAnswersExactly_data()
{
    QTest::addColumn<bool>("sip");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("answer");
    // Each row names whether the SIP side must be listening, the control line and its exact
    // answer.
    auto row = [](const char *name, bool sip, const char *line, const char *answer) {
        QTest::newRow(name) << sip << QString::fromUtf8(line) << QString::fromUtf8(answer);
    };
    // A line starting with "#" is ignored and answered with nothing.
    row("comment", false, "# hangup 201", "");
    row("unknown", false, "dance now", "ERROR unknown command 'dance' (try help)");
    // Command names are matched regardless of case, and the error shows the name in lower case.
    row("names are case-blind", false, "DANCE", "ERROR unknown command 'dance' (try help)");
    row("call without its target", false, "call 3331234567",
        "ERROR usage: call <from-number> <to-exten> [queue=<id>] [name=<caller name>]");
    row("call to nobody", false, "call 3331234567 299", "ERROR no extension 299");
    row("call through a missing queue", false, "call 3331234567 201 queue=999", "ERROR no queue 999");
    row("answer without a call", false, "answer 205", "ERROR no ringing call");
    row("hangup without a party", false, "hangup", "ERROR usage: hangup <exten|uid>");
    row("hangup of an idle party", false, "hangup 205", "OK 0");
    row("transfer without a target", false, "transfer 205", "ERROR usage: transfer <exten|number> <target>");
    // "Transfer" with a capital letter is accepted as transfer.
    row("transfer of an idle party", false, "Transfer 205 206", "OK 0");
    row("blf without a state", false, "blf 205", "ERROR usage: blf <exten> <state>");
    row("presence without one", false, "presence 205", "ERROR usage: presence <exten> <0-5|name> [text]");
    row("chat without a text", false, "chat 201 202", "ERROR usage: chat <from-exten> <to-exten> <text>");
    row("park notice without a slot", false, "parknotice 201 3331234567",
        "ERROR usage: parknotice <exten> <number> <slot> [seconds]");
    row("queue event of no queue", false, "queueevent 999 1", "ERROR usage: queueevent <queue-id> <waiting> [times]");
    row("voicemail without a sender", false, "voicemail 201 name=Mario Rossi",
        "ERROR usage: voicemail <exten> <from-number> [seconds] [name=<sender name>]");
    row("echo of something else", false, "echo queue on", "ERROR usage: echo mailbox on|off");
    row("echo", false, "echo mailbox on", "OK");
    row("period statistics of no queue", false, "periodstats 999 off", "ERROR usage: periodstats <queue-id> on|off");
    row("new SIP password without one", false, "sippassword 201",
        "ERROR usage: sippassword <exten> <password> (an extension with a SIP identity)");
    row("new SIP password of no user", false, "sippassword 299 segreta",
        "ERROR usage: sippassword <exten> <password> (an extension with a SIP identity)");
    row("new SIP password", false, "sippassword 201 segreta", "OK");
    row("new password without one", false, "password demo",
        "ERROR usage: password <user> <password> (a user of the office)");
    row("new password of nobody", false, "password nessuno segreta",
        "ERROR usage: password <user> <password> (a user of the office)");
    row("new password", false, "password demo segreta", "OK");
    row("disconnect without a reason", false, "disconnect demo", "ERROR usage: disconnect <user|*> <reason>");
    // A disconnection that matches no logged-in user answers "OK 0": no session was ended.
    row("disconnect of nobody", false, "disconnect demo Bye bye", "OK 0");
    row("keep-alive without a word", false, "keepalive", "ERROR usage: keepalive on|off");
    row("unknown delay", false, "delay Ring 10", "ERROR unknown delay Ring");
    row("negative delay", false, "delay ring -1", "ERROR usage: delay answer|ring|talk|park|chat <ms>");
    row("delay", false, "delay talk 0", "OK");
    row("trace without a file", false, "trace", "ERROR usage: trace <file>|off");
    row("trace off", false, "trace off", "OK");
    row("reboot", false, "reboot", "OK");
    // The same usage text answers every malformed sip sub-command that has no usage line of its
    // own.
    const char *sipUsage =
        "ERROR usage: sip status|registers|expires|realm|refuse|tone|play|codecs|check|digits|hold|cseq|silent|cross|"
        "cancelcross|fork|forks|byes ...";
    // Without a listening SIP side, every sip command is refused with this answer.
    row("sip without the SIP side", false, "sip status", "ERROR the SIP side is not listening");
    row("sip without a sub-command", true, "sip", sipUsage);
    row("sip registers without an extension", true, "sip registers", sipUsage);
    // Sub-command names are matched regardless of case as well.
    row("sip registers", true, "sip REGISTERS 201", "OK 0");
    row("sip expires out of range", true, "sip expires 0", "ERROR usage: sip expires <1-3600>");
    row("sip expires", true, "sip expires 30", "OK");
    row("sip realm", true, "sip realm other.realm", "OK");
    row("sip realm with a quote", true, "sip realm a\"b", "ERROR usage: sip realm <realm>");
    // A realm of 4096 characters is accepted and one of 4097 is refused, so 4096 is the longest
    // realm taken.
    const QByteArray longRealm = "sip realm " + QByteArray(4096, 'r');
    row("sip realm of 4096 characters", true, longRealm.constData(), "OK");
    const QByteArray tooLong = "sip realm " + QByteArray(4097, 'r');
    row("sip realm too long", true, tooLong.constData(), "ERROR usage: sip realm <realm>");
    row("sip refuse", true, "sip refuse on", "OK");
    row("sip refuse without on or off", true, "sip refuse", sipUsage);
    row("sip tone out of range", true, "sip tone 4000", "ERROR usage: sip tone <0-3900|-1>");
    row("sip tone", true, "sip tone -1", "OK");
    row("sip play of no file", true, "sip play /nonexistent dir/a.wav", "ERROR no file /nonexistent dir/a.wav");
    row("sip check without audio", true, "sip check 1.2 1000", "ERROR no audio for 1.2");
    row("sip check out of range", true, "sip check 1.2 4000", "ERROR usage: sip check <uid> <hz>");
    row("sip codecs unknown", true, "sip codecs OPUS", "ERROR usage: sip codecs PCMA|PCMU|GSM|G726|G722 ...");
    row("sip digits of no call", true, "sip digits 1.2", "OK");
    row("sip hold of no call", true, "sip hold 1.2 on", "ERROR no such SIP call");
    row("sip hold without on or off", true, "sip hold 1.2 maybe", sipUsage);
    row("sip cseq of no call", true, "sip cseq 1.2 999999", "ERROR no such SIP call");
    // 4294967295 is above 2147483647, the top of the allowed range, and is refused with the range
    // in the usage.
    row("sip cseq out of range", true, "sip cseq 1.2 4294967295", "ERROR usage: sip cseq <uid> <0-2147483647>");
    row("sip silent", true, "sip silent on", "OK");
    row("sip silent without on or off", true, "sip silent maybe", sipUsage);
    row("sip cross", true, "sip cross on", "OK");
    row("sip cross without on or off", true, "sip cross maybe", sipUsage);
    row("sip cancelcross", true, "sip cancelcross on", "OK");
    row("sip cancelcross without on or off", true, "sip cancelcross", sipUsage);
    row("sip fork after", true, "sip fork after 500", "OK");
    // Sub-command words such as "BEFORE" are matched regardless of case.
    row("sip fork before", true, "sip fork BEFORE", "OK");
    row("sip fork off", true, "sip fork off", "OK");
    row("sip fork after without a delay", true, "sip fork after", sipUsage);
    row("sip fork after out of range", true, "sip fork answered 60001",
        "ERROR usage: sip fork off|before|after <ms>|answered <ms> (0-60000 ms)");
    row("sip forks before any", true, "sip forks", "OK");
    row("sip byes before any", true, "sip byes", "OK");
}

void TestCtiSession::controlAnswersExactly()
{
    QFETCH(bool, sip);
    QFETCH(QString, line);
    QFETCH(QString, answer);
    Fixture f;
    // Rows marked sip start the SIP side on the local host, on a port the system picks, before the
    // line is run.
    if (sip) {
        QString error;
        QVERIFY2(f.sim->listenSip(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    }
    // The answer must match word for word.
    QCOMPARE(f.sim->executeControl(line), answer);
}

// Every command the help names is known, and "help" answers the help.
void TestCtiSession::controlHelpNamesEveryCommand()
{
    Fixture f;
    const QString help = PbxSimulator::controlHelp();
    // The help text must begin with the call command's usage line.
    QVERIFY(help.startsWith(QLatin1String("call <from-number> <to-exten>")));
    // The help command answers the help text without its surrounding white space.
    QCOMPARE(f.sim->executeControl(QStringLiteral("help")), help.trimmed());
    QSet<QString> names;
    // The first word of each non-empty help line is taken as a command name; the set then holds 25
    // distinct names.
    for (const QString &line : help.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names.insert(line.section(QLatin1Char(' '), 0, 0));
    QCOMPARE(names.size(), 25);
    // Each name is run once with no arguments, and exactly one of them must ask the simulator to
    // quit.
    QSignalSpy quit(f.sim.get(), &PbxSimulator::quitRequested);
    for (const QString &name : qAsConst(names)) {
        const QString got = f.sim->executeControl(name);
        // A name may be answered with a usage error, but never with "unknown command".
        QVERIFY2(!got.startsWith(QLatin1String("ERROR unknown command")), qPrintable(name + QLatin1String(": ") + got));
    }
    QCOMPARE(quit.count(), 1);
}

namespace
{

// A client that speaks the wire protocol itself, to see the simulator's
// answers as they are.
struct RawClient {
    QSslSocket socket;
    // The reader collects incoming bytes and gives back whole frames, limited to MaxServerFrame.
    CtiProtocol::FrameReader reader{CtiProtocol::MaxServerFrame};
    // Request ids start at 1 and rise by one per request, so each answer can be matched to its
    // request.
    qint64 nextId = 1;

    // The simulator runs on this thread: waits keep its events going.
    bool connectTo(quint16 port)
    {
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        QElapsedTimer t;
        t.start();
        while (!socket.isEncrypted() && t.elapsed() < testsupport::kConditionWaitMs)
            QTest::qWait(10);
        // True only once the TLS handshake has finished within kConditionWaitMs.
        return socket.isEncrypted();
    }
    // Sends a request and waits for its answer; false when none came.
    bool request(const QString &cmd, const QJsonObject &args, CtiProtocol::Message *answer)
    {
        const qint64 id = nextId++;
        // The request goes out encoded with its id, so only the response carrying that id ends the
        // wait.
        socket.write(CtiProtocol::encodeRequest(id, cmd, args));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < testsupport::kConditionWaitMs) {
            QByteArray frame;
            // Every whole frame already read is parsed; pushes and responses to other ids are
            // skipped, and a frame that cannot be parsed ends the request with false.
            while (reader.next(&frame)) {
                QString error;
                if (!CtiProtocol::parseMessage(frame, answer, &error))
                    return false;
                if (answer->type == CtiProtocol::Message::Response && answer->id == id)
                    return true;
            }
            // A connection that is no longer up ends the wait with false.
            if (socket.state() != QAbstractSocket::ConnectedState)
                return false;
            // With nothing to read, qWait(10) lets the simulator on this thread run; otherwise
            // everything readable is handed to the reader, and a refused append ends with false.
            if (socket.bytesAvailable() == 0)
                QTest::qWait(10);
            else if (!reader.append(socket.readAll()))
                return false;
        }
        // No matching response came within kConditionWaitMs.
        return false;
    }
};

} // namespace

void TestCtiSession::requestAnswers_data()
{
    QTest::addColumn<bool>("deskPhone");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("error");
    // Each row names the log-in mode, the request, its arguments and the error code expected,
    // empty when the answer must be ok.
    auto row = [](const char *name, bool deskPhone, const char *cmd, const QJsonObject &args, const char *error) {
        QTest::newRow(name) << deskPhone << QString::fromLatin1(cmd) << args << QString::fromLatin1(error);
    };
    row("unknown", false, "dance", {}, "UnknownCommand");
    // chatOpen is accepted and answered ok with an empty error.
    row("accepted, nothing to answer", false, "chatOpen", {}, "");
    row("identities", false, "getIdentities", {}, "");
    row("call without a number", false, "newCall", {{"number", " "}}, "InvalidNumber");
    row("hang-up of no call", false, "hangupCall", {{"callId", "1.2"}}, "NoSuchCall");
    row("refusal of no call", false, "refuseCall", {{"channel", "PJSIP/201-1"}}, "NoSuchCall");
    row("unknown service", false, "setService", {{"service", "fax"}, {"on", true}}, "UnknownService");
    row("presence out of range", false, "setPresence", {{"presence", 9}}, "InvalidPresence");
    row("no such queue", false, "addQueueMember", {{"queueId", "999"}, {"account", "201"}}, "NoSuchQueue");
    row("not a member", false, "removeQueueMember", {{"queueId", "600"}, {"account", "299"}}, "NotAMember");
    row("statistics of no period", false, "getOperatorPeriodicStats", {{"period", 12}}, "InvalidPeriod");
    row("no such message", false, "downloadVoicemail", {{"id", "nope"}}, "NoSuchMessage");
    row("no such contact", false, "deleteContact", {{"entry", QJsonObject{{"id", "nope"}}}}, "NoSuchContact");
    // Without desk-phone mode, phone requests are refused with PhoneNotAuthorized, even the
    // unknown name phoneDance.
    row("desk phone request without one", false, "phoneMakeCall", {{"number", "202"}}, "PhoneNotAuthorized");
    row("unknown desk phone request without one", false, "phoneDance", {}, "PhoneNotAuthorized");
    // In desk-phone mode, a phone request naming an unknown call is refused with NoSuchCall, even
    // for the unknown name phoneDance.
    row("desk phone call request of no call", true, "phoneAnswer", {{"cstaId", "csta-0"}}, "NoSuchCall");
    row("unknown desk phone request of no call", true, "phoneDance", {{"cstaId", "csta-0"}}, "NoSuchCall");
    row("desk phone call without a number", true, "phoneMakeCall", {{"number", ""}}, "InvalidNumber");
}

// The simulator finds each request's handler by its name and refuses what
// the request lacks with the code a client tells its user.
void TestCtiSession::requestAnswers()
{
    QFETCH(bool, deskPhone);
    QFETCH(QString, cmd);
    QFETCH(QJsonObject, args);
    QFETCH(QString, error);
    Fixture f;
    // The raw client goes around the library, so the answer is checked as the simulator sent it.
    RawClient c;
    QVERIFY(c.connectTo(f.sim->serverPort()));
    CtiProtocol::Message answer;
    // The log-in asks for desk-phone mode or CTI-only mode according to the row.
    QVERIFY(c.request(QStringLiteral("login"),
                      {{"user", "demo"},
                       {"password", "demo"},
                       {"tenant", ""},
                       {"appMode", deskPhone ? CTILIB::AppModeDeskPhone : CTILIB::AppModeCtiOnly}},
                      &answer));
    // QVERIFY2 prints the error the log-in was refused with.
    QVERIFY2(answer.ok, qPrintable(answer.error));
    // In desk-phone mode a phoneGetDnd request is sent and must be answered ok before the row's
    // request.
    if (deskPhone) {
        QVERIFY(c.request(QStringLiteral("phoneGetDnd"), {}, &answer));
        QVERIFY(answer.ok);
    }
    QVERIFY(c.request(cmd, args, &answer));
    // The error code must match exactly, and ok must be true only when no error is expected.
    QCOMPARE(answer.error, error);
    QCOMPARE(answer.ok, error.isEmpty());
}

DESKLINE_TEST_MAIN(TestCtiSession)
#include "tst_ctisession.moc"
