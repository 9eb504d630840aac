// Call actions of a main window in the two phone modes, logged in to the
// simulated PBX: the desk phone (the simulator plays the user's Snom) and the
// softphone (its engine registered on the simulator's SIP side). The user
// answers from the ringing line, holds and retrieves with F5 and Ctrl+F5,
// transfers blind (the line button, then the target typed in the number
// field) and attended (F7, the target, F7 again; a busy target gives the call
// back); the simulator's trace shows what reached the phone. A new SIP
// password from the PBX is taken once the calls have ended.
#include "../apiserver/apiclient.h"
#include "apiserver/clientapiserver.h"
#include "callsview/calllines.h"
#include "mainwindow/customshortcut.h"
#include "modalanswerer.h"
#include "phone/mpengine.h"
#include "phone/phoneapi.h"
#include "phone/phonebackends.h"
#include "phonewindow.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/customlineedit.h"
#include "widgets/wdgactiveline.h"
#include "widgets/wdgballoonmessage.h"
#include "widgets/wdgincomingcallline.h"
#include "widgets/wdgonholdline.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace sessiontest;

namespace
{
// An outside caller answered from the ringing line, then F7: the call is
// held and the number field asks for the target of an attended transfer.
// The call's line, or -1.
qint64 answeredAndHeldForTransfer(PhoneWindow &p)
{
    const qint64 line = p.answeredCall(QStringLiteral("00612345678"));
    if (line == -1)
        return -1;
    p.key("F7");
    return QTest::qWaitFor([&p, line] { return p.controller()->attendedTransferLine() == line; },
                           testsupport::kConditionWaitMs)
               ? line
               : -1;
}
} // namespace

class TestSessionPhoneControl : public QObject
{
    Q_OBJECT
private slots:
    void answerHoldRetrieve_data();
    void answerHoldRetrieve();
    void blindTransfer_data();
    void blindTransfer();
    void attendedTransfer_data();
    void attendedTransfer();
    void failedConsultationGivesTheCallBack_data();
    void failedConsultationGivesTheCallBack();
    void newSipPasswordIsUsed_data();
    void newSipPasswordIsUsed();
    void softphoneForwardsFromTheBalloon();
    void attendedTransferFromALocalProgram();
    void consultationCancelledAsTheTargetAnswers_data();
    void consultationCancelledAsTheTargetAnswers();
    void hangupAllCallsShutsTheEngineDown();
    void keypadDigitsReachTheCall();
    void typedDigitsAfterClicksReachTheCall();
    void headsetHangsUp();
    void answerAsTheCallerGivesUp_data();
    void answerAsTheCallerGivesUp();
};

// The softphone on TCP is reached by the PBX as a standard server reaches
// it: by a connection of its own to the Contact the phone registered, from
// a port of its choosing.
void TestSessionPhoneControl::answerHoldRetrieve_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sipProtocol");
    QTest::newRow("desk phone") << 1 << QString();
    QTest::newRow("softphone") << 2 << QString();
    QTest::newRow("softphone on TCP") << 2 << QStringLiteral("TCP");
}

void TestSessionPhoneControl::answerHoldRetrieve()
{
    QFETCH(int, mode);
    QFETCH(QString, sipProtocol);
    PhoneWindow p;
    QVERIFY(p.start(mode, sipProtocol));
    const qint64 line = p.answeredCall(QStringLiteral("00612345678"));
    QVERIFY(line != -1);
    if (mode == 1)
        QTRY_COMPARE(traced(p.trace, QStringLiteral("phoneAnswer")).size(), 1);

    // F5 holds the current line; the held widget follows the confirmation.
    p.key("F5");
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->heldLines().contains(line), 10000);
    QCOMPARE(p.model()->heldOrder(), QList<qint64>{line});
    if (mode == 1)
        QCOMPARE(traced(p.trace, QStringLiteral("phoneHold")).size(), 1);

    // Ctrl+F5 takes back the line held longest.
    p.key("Ctrl+F5");
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->heldLines().isEmpty(), 10000);
    QTRY_COMPARE(p.calls()->activeLines().value(line)->getCallStatus(), 1);
    if (mode == 1)
        QCOMPARE(traced(p.trace, QStringLiteral("phoneResume")).size(), 1);

    // End hangs it up.
    p.key("End");
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty(), 10000);
    QTRY_COMPARE(p.f.sim->activeCallCount(), 0);
}

void TestSessionPhoneControl::blindTransfer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sipProtocol");
    QTest::newRow("desk phone") << 1 << QString();
    QTest::newRow("softphone") << 2 << QString();
    QTest::newRow("softphone on TCP") << 2 << QStringLiteral("TCP");
}

void TestSessionPhoneControl::blindTransfer()
{
    QFETCH(int, mode);
    QFETCH(QString, sipProtocol);
    PhoneWindow p;
    QVERIFY(p.start(mode, sipProtocol));
    const qint64 line = p.answeredCall(QStringLiteral("00612345678"));
    QVERIFY(line != -1);
    wdgActiveLine *active = p.calls()->activeLines().value(line);

    // The line's blind-transfer button holds the call and asks for the target
    // in the number field.
    QAbstractButton *blind = testsupport::child<QAbstractButton>(*active, QStringLiteral("btnUnattendTransfer"));
    QVERIFY(blind->isVisibleTo(active) && blind->isEnabled());
    QTest::mouseClick(blind, Qt::LeftButton);
    QTRY_COMPARE(p.controller()->blindTransferLine(), line);
    QCOMPARE(p.field()->placeholderText(), QStringLiteral("Digita il numero a cui trasferire"));
    QCOMPARE(active->getCallStatus(), 2);
    // No new call can start meanwhile: Enter gives the number to the transfer.
    p.typeAndEnter(QStringLiteral("203"));
    if (mode == 1) {
        QTRY_COMPARE(traced(p.trace, QStringLiteral("phoneTransfer")).size(), 1);
        QCOMPARE(traced(p.trace, QStringLiteral("phoneTransfer")).first().value(QStringLiteral("number")).toString(),
                 QStringLiteral("203"));
        QCOMPARE(traced(p.trace, QStringLiteral("phoneHold")).size(), 1);
    }
    QVERIFY(p.field()->placeholderText().isEmpty());
    // The caller goes on to 203; the user's line ends.
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty() && p.calls()->heldLines().isEmpty(), 10000);
    QCOMPARE(p.controller()->blindTransferLine(), qint64(-1));
    QTRY_COMPARE(p.f.sim->activeCallCount(), 1);
    QVERIFY(traced(p.trace, QStringLiteral("phoneMakeCall")).isEmpty());
    QVERIFY(traced(p.trace, QStringLiteral("newCall")).isEmpty());
}

void TestSessionPhoneControl::attendedTransfer_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("desk phone") << 1;
    QTest::newRow("softphone") << 2;
}

void TestSessionPhoneControl::attendedTransfer()
{
    QFETCH(int, mode);
    PhoneWindow p;
    QVERIFY(p.start(mode));
    // F7 holds the line and asks for the target; the consultation call goes
    // out on Enter.
    const qint64 line = answeredAndHeldForTransfer(p);
    QVERIFY(line != -1);
    QCOMPARE(p.calls()->activeLines().value(line)->getCallStatus(), 2);
    p.typeAndEnter(QStringLiteral("203"));
    QTRY_VERIFY_WITH_TIMEOUT(p.controller()->consultationLine() != -1, 10000);
    const qint64 consultation = p.controller()->consultationLine();
    QVERIFY(consultation != line);
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().value(consultation) &&
                                 p.calls()->activeLines().value(consultation)->getCallStatus() == 1,
                             10000);
    if (mode == 1) {
        QCOMPARE(traced(p.trace, QStringLiteral("phoneMakeCall")).size(), 1);
        QCOMPARE(traced(p.trace, QStringLiteral("phoneMakeCall")).first().value(QStringLiteral("number")).toString(),
                 QStringLiteral("203"));
    } else {
        QTRY_COMPARE(traced(p.trace, QStringLiteral("sipInvite")).size(), 1);
        QCOMPARE(traced(p.trace, QStringLiteral("sipInvite")).first().value(QStringLiteral("target")).toString(),
                 QStringLiteral("203"));
    }

    // F7 again completes: the desk phone by its transfer key, the softphone
    // by joining the two calls.
    p.key("F7");
    if (mode == 1) {
        QTRY_VERIFY(!traced(p.trace, QStringLiteral("phonePressKeys")).isEmpty());
        QCOMPARE(traced(p.trace, QStringLiteral("phonePressKeys"))
                     .last()
                     .value(QStringLiteral("keys"))
                     .toArray()
                     .last()
                     .toString(),
                 QStringLiteral("TRANSFER"));
    }
    // The two far ends are joined (the phone's transfer key, or a transfer
    // with Replaces; the simulator ends both calls as transferred); no
    // hang-up was asked.
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty() && p.calls()->heldLines().isEmpty(), 10000);
    QTRY_COMPARE(p.f.sim->activeCallCount(), 0);
    QVERIFY(traced(p.trace, QStringLiteral("hangupCall")).isEmpty());
    QVERIFY(traced(p.trace, QStringLiteral("phoneHangup")).isEmpty());
    QCOMPARE(p.controller()->attendedTransferLine(), qint64(-1));
}

void TestSessionPhoneControl::failedConsultationGivesTheCallBack_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("takeBack"); // Delete; else another target
    QTest::newRow("desk phone, taken back") << 1 << true;
    QTest::newRow("desk phone, another target") << 1 << false;
    QTest::newRow("softphone, taken back") << 2 << true;
    QTest::newRow("softphone, another target") << 2 << false;
}

// The target of an attended transfer is busy: the consultation call ends
// and the first call is the user's again, the number field asking for
// another target. Delete takes the call back; another target is consulted
// and the transfer completes with F7.
void TestSessionPhoneControl::failedConsultationGivesTheCallBack()
{
    QFETCH(int, mode);
    QFETCH(bool, takeBack);
    PhoneWindow p;
    QVERIFY(p.start(mode));
    const qint64 line = answeredAndHeldForTransfer(p);
    QVERIFY(line != -1);
    p.typeAndEnter(QStringLiteral("0612345486")); // busy
    QTRY_VERIFY_WITH_TIMEOUT(p.controller()->consultationLine() != -1, testsupport::kConditionWaitMs);
    const qint64 consultation = p.controller()->consultationLine();
    if (mode == 2) {
        // The refusal is shown on the consultation line for a while.
        QPointer<wdgActiveLine> failed = p.calls()->activeLines().value(consultation);
        QVERIFY(failed);
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::child<QLabel>(*failed, QStringLiteral("lblCallStatus"))->text(),
                                  QStringLiteral("Occupato (486)"), testsupport::kConditionWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!failed, wdgActiveLine::ErrorDisplayMs + testsupport::kConditionWaitMs);
    }
    // The first call is the only line and the current one; the number field
    // has the keyboard and asks for another target.
    QTRY_COMPARE_WITH_TIMEOUT(p.calls()->activeLines().keys(), QList<qint64>{line}, testsupport::kConditionWaitMs);
    QCOMPARE(p.field()->placeholderText(), QStringLiteral("Digita il numero a cui trasferire"));
    QCOMPARE(p.w->focusWidget(), static_cast<QWidget *>(p.field()));
    QCOMPARE(p.calls()->activeLines().value(line)->getCallStatus(), 2);
    QCOMPARE(p.controller()->consultationLine(), qint64(-1));
    QCOMPARE(p.controller()->attendedTransferLine(), line);
    QCOMPARE(p.model()->currentLine(), line);

    if (takeBack) {
        p.key("Del");
        QTRY_COMPARE_WITH_TIMEOUT(p.calls()->activeLines().value(line)->getCallStatus(), 1,
                                  testsupport::kConditionWaitMs);
        QCOMPARE(p.controller()->attendedTransferLine(), qint64(-1));
        QVERIFY(p.field()->placeholderText().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(p.calls()->heldLines().isEmpty(), testsupport::kConditionWaitMs);
        if (mode == 1)
            QTRY_COMPARE(traced(p.trace, QStringLiteral("phoneResume")).size(), 1);
        // The call goes on with the user: End hangs it up.
        QCOMPARE(p.f.sim->activeCallCount(), 1);
        p.key("End");
        QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty(), testsupport::kConditionWaitMs);
        QTRY_COMPARE(p.f.sim->activeCallCount(), 0);
        return;
    }
    // (The engine may number the new call as the failed one.)
    p.typeAndEnter(QStringLiteral("203"));
    QTRY_VERIFY_WITH_TIMEOUT(p.controller()->consultationLine() != -1, testsupport::kConditionWaitMs);
    const qint64 second = p.controller()->consultationLine();
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().value(second) &&
                                 p.calls()->activeLines().value(second)->getCallStatus() == 1,
                             testsupport::kConditionWaitMs);
    const QString dialled = QLatin1String(mode == 1 ? "phoneMakeCall" : "sipInvite");
    const QString field = QLatin1String(mode == 1 ? "number" : "target");
    QCOMPARE(traced(p.trace, dialled).size(), 2);
    QCOMPARE(traced(p.trace, dialled).last().value(field).toString(), QStringLiteral("203"));
    p.key("F7");
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty() && p.calls()->heldLines().isEmpty(),
                             testsupport::kConditionWaitMs);
    QTRY_COMPARE(p.f.sim->activeCallCount(), 0);
    QCOMPARE(p.controller()->attendedTransferLine(), qint64(-1));
}

void TestSessionPhoneControl::newSipPasswordIsUsed_data()
{
    QTest::addColumn<bool>("duringCall");
    QTest::newRow("no call") << false;
    QTest::newRow("during a call") << true;
}

// The PBX gives the softphone's SIP account a new password and takes only
// that one from then on: the phone registers with it at once, or once the
// user has ended the call in progress, and stays registered through the
// registrar's refreshes.
void TestSessionPhoneControl::newSipPasswordIsUsed()
{
    QFETCH(bool, duringCall);
    PhoneWindow p;
    QVERIFY(p.start(2));
    auto *account = widgetOf<QLabel>(*p.w, QStringLiteral("lblAccountInfo"));
    QCOMPARE(account->text(), QStringLiteral("Telefono registrato"));
    // From the next registration on, the registrar grants three seconds: the
    // phone refreshes every few seconds.
    QCOMPARE(p.f.sim->executeControl(QStringLiteral("sip expires 3")), QStringLiteral("OK"));
    if (duringCall)
        QVERIFY(p.answeredCall(QStringLiteral("00612345678")) != -1);
    QList<bool> accepted; // the registrations of 201 the registrar took since the change
    connect(p.f.sim.get(), &PbxSimulator::sipRegistrationChanged, this,
            [&accepted](const QString &exten, bool registered) {
                if (exten == QLatin1String("201"))
                    accepted << registered;
            });

    QCOMPARE(p.f.sim->executeControl(QStringLiteral("sippassword 201 nuova201")), QStringLiteral("OK"));
    if (duringCall) {
        // The identities with the new password arrive; the call goes on.
        const auto newPasswordArrived = [&p] {
            const IdentityList list = p.w->store()->getAccountList();
            return std::any_of(list.cbegin(), list.cend(),
                               [](const IdentityEntry &e) { return e.sipPassword == QLatin1String("nuova201"); });
        };
        QTRY_VERIFY(newPasswordArrived());
        QVERIFY(accepted.isEmpty());
        QCOMPARE(p.calls()->activeLines().size(), 1);
        QCOMPARE(account->text(), QStringLiteral("Telefono registrato"));
        // The user hangs up.
        p.key("End");
        QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty(), testsupport::kConditionWaitMs);
    }
    // The first registration with the new password and two refreshes.
    QTRY_VERIFY_WITH_TIMEOUT(accepted.count(true) >= 3, testsupport::kConditionWaitMs);
    QVERIFY(!accepted.contains(false));
    QVERIFY(p.f.sim->isSipRegistered(QStringLiteral("201")));
    QVERIFY(p.w->phoneBackends()->isSipRegistered());
    QCOMPARE(account->text(), QStringLiteral("Telefono registrato"));
    QVERIFY(p.prompts.shown.isEmpty());
}

void TestSessionPhoneControl::softphoneForwardsFromTheBalloon()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    p.f.sim->injectIncomingCall(QStringLiteral("00612345678"), QStringLiteral("201"));
    QTRY_COMPARE_WITH_TIMEOUT(p.calls()->ringingLines().size(), 1, 10000);
    const qint64 line = p.calls()->ringingLines().firstKey();
    QTRY_VERIFY(p.calls()->balloon(Balloon::IncomingCallBalloon, line));
    p.prompts.textNext(QStringLiteral("203"));
    wdgBalloonMessage *balloon = p.calls()->balloon(Balloon::IncomingCallBalloon, line);
    QVERIFY(testsupport::child<QAbstractButton>(*balloon, QStringLiteral("btnTransferCall"))->isVisibleTo(balloon));
    testsupport::clickButton(*balloon, QStringLiteral("btnTransferCall"));
    QCOMPARE(p.prompts.textRequests.size(), 1);
    // The engine sends the call on; the ringing line goes, the caller now
    // rings 203.
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->ringingLines().isEmpty(), 10000);
    QVERIFY(p.calls()->activeLines().isEmpty());
    QTRY_COMPARE(p.f.sim->activeCallCount(), 1);
}

void TestSessionPhoneControl::attendedTransferFromALocalProgram()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    ClientApiServer *server = p.w->localApiServer();
    QVERIFY(server);
    const qint64 line = p.answeredCall(QStringLiteral("00612345678"));
    QVERIFY(line != -1);
    apitest::ApiClient client;
    client.exchange(server->serverPort(),
                    apitest::httpPost(apitest::apiBody(
                        QStringLiteral("<attendedTransferCall><xferTo>203</xferTo></attendedTransferCall>"),
                        QStringLiteral("demo"), apitest::md5("demo"))));
    // The current line is held and the consultation call goes out.
    QTRY_COMPARE(p.controller()->attendedTransferLine(), line);
    QTRY_VERIFY_WITH_TIMEOUT(p.controller()->consultationLine() != -1, 10000);
    QTRY_COMPARE(traced(p.trace, QStringLiteral("sipInvite")).size(), 1);
    QCOMPARE(p.calls()->activeLines().value(line)->getCallStatus(), 2);
    // Delete cancels: the consultation call ends, the line comes back.
    p.key("Del");
    QTRY_COMPARE_WITH_TIMEOUT(p.calls()->activeLines().keys(), QList<qint64>{line}, 10000);
    QVERIFY(p.calls()->heldLines().isEmpty());
    QCOMPARE(p.calls()->activeLines().value(line)->getCallStatus(), 1);
    QCOMPARE(p.controller()->attendedTransferLine(), qint64(-1));
}

void TestSessionPhoneControl::consultationCancelledAsTheTargetAnswers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("answerFirst"); // else the answer crosses the cancel
    QTest::newRow("softphone, answer just before Delete") << 2 << true;
    QTest::newRow("softphone, answer just after Delete") << 2 << false;
    QTest::newRow("desk phone, answer just before Delete") << 1 << true;
}

// Delete during the consultation call of an attended transfer ends it and
// gives the first call back, also when the target answers at that moment:
// the phone has the answer but the window does not show it yet, or the
// answer crosses the cancel. No error is shown; the first call is the only
// line, in conversation and current (End hangs it up); the target, who
// answered, is hung up.
void TestSessionPhoneControl::consultationCancelledAsTheTargetAnswers()
{
    QFETCH(int, mode);
    QFETCH(bool, answerFirst);
    PhoneWindow p;
    QVERIFY(p.start(mode));
    const qint64 line = answeredAndHeldForTransfer(p);
    QVERIFY(line != -1);
    p.f.sim->setAnswerDelay(600000); // 203 answers when the test says so
    p.f.sim->setSipCancelCross(!answerFirst);
    p.typeAndEnter(QStringLiteral("203"));
    QTRY_VERIFY_WITH_TIMEOUT(p.controller()->consultationLine() != -1, testsupport::kConditionWaitMs);
    const qint64 consultation = p.controller()->consultationLine();
    MPEngine *engine = p.w->phoneBackends()->engine();
    if (mode == 2)
        QTRY_VERIFY(engine->remoteRingingLineList().contains(int(consultation)));
    QTRY_COMPARE(p.f.sim->activeCallCount(), 2);
    if (answerFirst) {
        QVERIFY(p.f.sim->answerRinging(QStringLiteral("203")));
        // The softphone takes the answer; its report (and the PBX's) waits
        // for the window, which still shows the target ringing.
        if (mode == 2)
            QVERIFY(
                testsupport::waitWithoutEvents([engine, consultation] { return engine->isActive(int(consultation)); }));
    }
    QCOMPARE(p.calls()->activeLines().value(consultation)->getCallStatus(), 0);

    p.key("Del");
    QTRY_COMPARE_WITH_TIMEOUT(p.f.sim->activeCallCount(), 1, testsupport::kConditionWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(p.calls()->activeLines().keys(), QList<qint64>{line}, testsupport::kConditionWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->heldLines().isEmpty(), testsupport::kConditionWaitMs);
    QCOMPARE(p.calls()->activeLines().value(line)->getCallStatus(), 1);
    QCOMPARE(p.controller()->attendedTransferLine(), qint64(-1));
    QCOMPARE(p.controller()->consultationLine(), qint64(-1));
    QCOMPARE(p.model()->currentLine(), line);
    QVERIFY(p.prompts.shown.isEmpty());
    const Cdr records = p.f.sim->data().cdrs.value(QStringLiteral("demo"));
    QVERIFY(!records.isEmpty());
    QCOMPARE(records.last().calledNum, QStringLiteral("203"));
    QCOMPARE(records.last().callTypeKey, QStringLiteral("ANSWER_LOCAL_OUT"));

    p.key("End");
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty(), testsupport::kConditionWaitMs);
    QTRY_COMPARE(p.f.sim->activeCallCount(), 0);
}

void TestSessionPhoneControl::hangupAllCallsShutsTheEngineDown()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    QVERIFY(p.answeredCall(QStringLiteral("00612345678")) != -1);
    QPointer<MPEngine> engine(p.w->phoneBackends()->engine());
    p.w->hangupAllCalls(false);
    // Every line goes, the engine with its calls.
    QVERIFY(p.calls()->activeLines().isEmpty());
    QVERIFY(!p.w->phoneBackends()->engine());
    QTRY_VERIFY(!engine);
    QTRY_COMPARE_WITH_TIMEOUT(p.f.sim->activeCallCount(), 0, 10000);
}

void TestSessionPhoneControl::keypadDigitsReachTheCall()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    QSignalSpy digits(p.f.sim.get(), &PbxSimulator::sipDigitReceived);
    QVERIFY(p.answeredCall(QStringLiteral("00612345678")) != -1);
    for (const char *key : {"bt4", "btPound"})
        testsupport::clickButton(*p.w, QString::fromLatin1(key));
    QTRY_COMPARE_WITH_TIMEOUT(digits.count(), 2, 10000);
    QCOMPARE(digits.at(0).at(1).value<QChar>(), QChar('4'));
    QCOMPARE(digits.at(1).at(1).value<QChar>(), QChar('#'));
}

// In a softphone call the user clicks keypad keys, then types digits, then
// clicks the call's line button and types again: every digit, clicked or
// typed, reaches the far end in order, and the number field shows them all.
void TestSessionPhoneControl::typedDigitsAfterClicksReachTheCall()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    QSignalSpy digits(p.f.sim.get(), &PbxSimulator::sipDigitReceived);
    QVERIFY(p.answeredCall(QStringLiteral("00612345678")) != -1);
    QVERIFY(testsupport::activateWindow(*p.w));
    const auto type = [&p](char key) { QTest::keyClick(p.w->windowHandle(), key); };
    testsupport::clickButton(*p.w, QStringLiteral("bt1"));
    testsupport::clickButton(*p.w, QStringLiteral("bt2"));
    type('9');
    testsupport::clickButton(*p.w, QStringLiteral("btnLine1"));
    type('7');
    type('#');
    QTRY_COMPARE_WITH_TIMEOUT(digits.count(), 5, 10000);
    QString received;
    for (const QList<QVariant> &digit : qAsConst(digits))
        received += digit.at(1).value<QChar>();
    QCOMPARE(received, QStringLiteral("1297#"));
    QCOMPARE(p.field()->text(), QStringLiteral("1297#"));
}

void TestSessionPhoneControl::headsetHangsUp()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    const qint64 line = p.answeredCall(QStringLiteral("00612345678"));
    QVERIFY(line != -1);
    emit p.w->phoneBackends()->engine()->sigPlantronicsHangupRequest(line);
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(p.f.sim->activeCallCount(), 0, 10000);
}

void TestSessionPhoneControl::answerAsTheCallerGivesUp_data()
{
    QTest::addColumn<bool>("callerGivesUp"); // while the question is open, else the caller still rings at "Sì"
    QTest::addColumn<bool>("realBox");       // the window's own box on screen, else scripted prompts
    QTest::newRow("the caller gives up while the question is open") << true << false;
    QTest::newRow("the caller still rings when the user says Sì") << false << false;
    QTest::newRow("the caller gives up while the real box is on screen") << true << true;
}

// Talking to a first caller on the desk phone, the user answers a second one
// from its ringing line and is asked whether the call in conversation goes
// on hold. Said yes while the second caller still rings, the first call is
// held and the second answered; a second caller who gave up while the
// question was open takes the question with him (the box closes by itself,
// nothing pressed) and leaves the first call as it was: not held, the line
// in conversation, the keypad's digits going into it.
void TestSessionPhoneControl::answerAsTheCallerGivesUp()
{
    QFETCH(bool, callerGivesUp);
    QFETCH(bool, realBox);
    PhoneWindow p;
    QVERIFY(p.start(1));
    const qint64 first = p.answeredCall(QStringLiteral("00612345678"));
    QVERIFY(first != -1);
    QTRY_COMPARE(traced(p.trace, QStringLiteral("phoneAnswer")).size(), 1);
    const QString firstCall = traced(p.trace, QStringLiteral("phoneAnswer")).first().value("cstaId").toString();
    wdgActiveLine *talking = p.calls()->activeLines().value(first);

    const QString second = p.f.sim->injectIncomingCall(QStringLiteral("00698765432"), QStringLiteral("201"), QString(),
                                                       QStringLiteral("Secondo Chiamante"));
    QTRY_COMPARE(p.calls()->ringingLines().size(), 1);
    wdgIncomingCallLine *ringing = p.calls()->ringingLines().first();
    const qint64 secondLine = ringing->getLineId();
    bool goneWhileOpen = false;
    bool boxClosedItself = false;
    if (realBox) {
        PromptService::setInstance(nullptr);
        QStringList boxes;
        testsupport::ModalAnswerer answerer([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            boxes << modal->windowTitle();
            if (!box || !box->windowTitle().endsWith(QLatin1String(" - Nuova chiamata"))) {
                QTest::keyClick(modal, Qt::Key_Escape);
                return;
            }
            p.f.sim->hangup(second);
            goneWhileOpen =
                QTest::qWaitFor([&] { return p.calls()->ringingLines().isEmpty(); }, testsupport::kConditionWaitMs);
            boxClosedItself = QTest::qWaitFor([box] { return !box->isVisible(); }, testsupport::kConditionWaitMs);
            // Left open, the user answers it (the test has failed).
            if (!boxClosedItself)
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        testsupport::clickButton(*ringing, QStringLiteral("btnAnswerCall"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().endsWith(QLatin1String(" - Nuova chiamata")), qPrintable(boxes.first()));
        QVERIFY(goneWhileOpen);
        QVERIFY(boxClosedItself);
        QVERIFY(!QApplication::activeModalWidget());
    } else {
        p.prompts.whileOpen(QStringLiteral(" - Nuova chiamata"), [&] {
            if (!callerGivesUp)
                return;
            p.f.sim->hangup(second);
            goneWhileOpen =
                QTest::qWaitFor([&] { return p.calls()->ringingLines().isEmpty(); }, testsupport::kConditionWaitMs);
            boxClosedItself = p.prompts.openTitles.isEmpty();
        });
        p.prompts.answerNext(QMessageBox::Yes);
        testsupport::clickButton(*ringing, QStringLiteral("btnAnswerCall"));
        QCOMPARE(p.prompts.shown.size(), 1);
        QVERIFY(p.prompts.shown.first().message.title.endsWith(QLatin1String(" - Nuova chiamata")));
        QCOMPARE(goneWhileOpen, callerGivesUp);
        // Gone with its caller, the question was closed as declined.
        QCOMPARE(boxClosedItself, callerGivesUp);
        QCOMPARE(p.prompts.shown.first().closedItself, callerGivesUp);
        QCOMPARE(p.prompts.shown.first().answer, callerGivesUp ? QMessageBox::No : QMessageBox::Yes);
    }

    if (!callerGivesUp) {
        // The first call waits on hold, the second is in conversation.
        QTRY_VERIFY_WITH_TIMEOUT(p.calls()->heldLines().contains(first), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().value(secondLine) &&
                                     p.calls()->activeLines().value(secondLine)->getCallStatus() == 1,
                                 10000);
        QCOMPARE(traced(p.trace, QStringLiteral("phoneHold")).size(), 1);
        QCOMPARE(traced(p.trace, QStringLiteral("phoneAnswer")).size(), 2);
        return;
    }
    // A digit on the keypad: it reaches the phone after anything the answer
    // sent, so the phone has heard all of it once the digit is there.
    testsupport::clickButton(*p.w, QStringLiteral("bt5"));
    QTRY_VERIFY_WITH_TIMEOUT(!traced(p.trace, QStringLiteral("phoneSendDtmf")).isEmpty() ||
                                 !traced(p.trace, QStringLiteral("phoneHold")).isEmpty(),
                             10000);
    QVERIFY(traced(p.trace, QStringLiteral("phoneHold")).isEmpty());
    QCOMPARE(traced(p.trace, QStringLiteral("phoneAnswer")).size(), 1);
    const QList<QJsonObject> digits = traced(p.trace, QStringLiteral("phoneSendDtmf"));
    QCOMPARE(digits.size(), 1);
    QCOMPARE(digits.first().value(QStringLiteral("cstaId")).toString(), firstCall);
    // The line shows the conversation going on, and is the current one; the
    // second call's line and balloon are gone.
    QVERIFY(!p.calls()->balloon(Balloon::IncomingCallBalloon, secondLine));
    QVERIFY(p.calls()->ringingLines().isEmpty());
    QVERIFY(p.calls()->heldLines().isEmpty());
    QCOMPARE(p.calls()->activeLines().keys(), QList<qint64>{first});
    QCOMPARE(p.calls()->activeLines().value(first), talking);
    QCOMPARE(talking->getCallStatus(), 1);
    QCOMPARE(testsupport::child<QLabel>(*talking, QStringLiteral("lblCallStatus"))->text(),
             QStringLiteral("Chiamata in corso"));
    QCOMPARE(widgetOf<QStackedWidget>(*p.w, QStringLiteral("vLineLayout"))->currentWidget(), talking);
    QCOMPARE(p.model()->currentLine(), first);
    QCOMPARE(p.f.sim->activeCallCount(), 1);
}

DESKLINE_TEST_MAIN(TestSessionPhoneControl)
#include "tst_session_phonecontrol.moc"
