// Softphone calls seen in a main window logged in to the simulated PBX: a
// caller kept on hold for over a minute, by the user or by the caller's own
// phone, is still there when taken back; the far end's BYE that crosses the
// one the window's hang-up sent on the PBX's notice is answered; another
// branch of a forked call that answers as the call fails is hung up.
#include "installedengineclock.h"
#include "phone/mpengine.h"
#include "phonewindow.h"
#include "testmain.h"
#include "vdkqtengine.h"

#include <QSignalSpy>

#include <functional>

using namespace sessiontest;

namespace
{
const QString kExten = QStringLiteral("201");

// The far end's packets the softphone has received on `line`; 0 when the
// line has no call.
quint64 receivedOn(VDKQtEngine *engine, int line)
{
    quint64 n = 0;
    return engine->getLineMediaStatistics(line, &n, nullptr, nullptr) == 0 ? n : 0;
}
} // namespace

class TestSessionSoftphoneCalls : public QObject
{
    Q_OBJECT
private slots:
    void heldCallSurvivesAMinute_data();
    void heldCallSurvivesAMinute();
    void farEndByeAfterTheHangupNotice();
    void callerHangsUp_data();
    void callerHangsUp();
    void anotherBranchAnswersAsTheCallFails_data();
    void anotherBranchAnswersAsTheCallFails();
    void callEndingAroundItsLineLeavesNoLine_data();
    void callEndingAroundItsLineLeavesNoLine();
};

// A call on hold hears nothing from its far end, for as long as the hold
// lasts: seventy seconds on hold (the engine's clock moved on), then taken
// back, the call goes on, the caller's audio comes again and the PBX still
// has the call. The caller's phone holds without music on hold, and stays
// quiet for a moment after the hold, while the softphone sends again.
void TestSessionSoftphoneCalls::heldCallSurvivesAMinute_data()
{
    QTest::addColumn<bool>("callerHolds");
    QTest::newRow("held with F5, taken back with Ctrl+F5") << false;
    QTest::newRow("held by the caller's phone") << true;
}

void TestSessionSoftphoneCalls::heldCallSurvivesAMinute()
{
    QFETCH(bool, callerHolds);
    InstalledEngineClock clock;
    PhoneWindow p;
    QVERIFY(p.start(2));
    const qint64 line = p.answeredCall(QStringLiteral("00612345678"));
    QVERIFY(line != -1);
    const QString uid = p.f.sim->sipCallOf(kExten);
    VDKQtEngine *engine = p.w->phoneBackends()->engine()->sipEngine();
    QTRY_VERIFY(receivedOn(engine, int(line)) > 0);

    p.f.sim->setSipPlayTone(-1);
    if (callerHolds) {
        QTRY_VERIFY(p.f.sim->sipHold(uid, true));
        QTRY_COMPARE(engine->getLineOnHoldStatus(int(line)), VDK::LineRemoteOnHold);
    } else {
        p.key("F5");
        QTRY_VERIFY(p.calls()->heldLines().contains(line));
        QTRY_COMPARE(engine->getLineOnHoldStatus(int(line)), VDK::LineInactive);
    }
    clock.advance(70000);

    if (callerHolds) {
        QTRY_VERIFY(p.f.sim->sipHold(uid, false));
    } else {
        p.key("Ctrl+F5");
        QTRY_VERIFY(!p.calls()->heldLines().contains(line));
    }
    auto gone = [&] { return p.calls()->activeLines().isEmpty(); };
    QTRY_VERIFY(engine->getLineOnHoldStatus(int(line)) == VDK::LineFullDuplex || gone());
    const quint64 sent = p.f.sim->sipReceivedPackets(uid);
    QTRY_VERIFY(p.f.sim->sipReceivedPackets(uid) > sent + 5 || gone());
    p.f.sim->setSipPlayTone(1000);
    const quint64 before = receivedOn(engine, int(line));
    QTRY_VERIFY(receivedOn(engine, int(line)) > before + 25 || gone());
    QVERIFY(p.calls()->activeLines().contains(line));
    QCOMPARE(p.calls()->activeLines().value(line)->getCallStatus(), 1);
    QCOMPARE(p.f.sim->activeCallCount(), 1);

    p.key("End");
    QTRY_VERIFY(gone());
    QTRY_COMPARE(p.f.sim->activeCallCount(), 0);
}

// The caller hangs up an answered call: the far end's BYE reaches the
// softphone, over UDP as over TCP (where the PBX opens a connection of its
// own to the Contact the phone registered, from a port of its choosing),
// and the window closes the line.
void TestSessionSoftphoneCalls::callerHangsUp_data()
{
    QTest::addColumn<QString>("sipProtocol");
    QTest::newRow("udp") << QString();
    QTest::newRow("tcp") << QStringLiteral("TCP");
}

void TestSessionSoftphoneCalls::callerHangsUp()
{
    QFETCH(QString, sipProtocol);
    PhoneWindow p;
    QVERIFY(p.start(2, sipProtocol));
    QVERIFY(p.answeredCall(QStringLiteral("00612345678")) != -1);
    const QString uid = p.f.sim->sipCallOf(kExten);
    QVERIFY(!uid.isEmpty());
    // The PBX has the call as answered (its lamp shows 201 busy).
    QTRY_COMPARE(p.f.sim->data().extensions.value(kExten).blf, CTILIB::BlfInUse);
    QCOMPARE(p.f.sim->hangup(uid), 1);
    QTRY_VERIFY(p.calls()->activeLines().isEmpty());
    QTRY_COMPARE(p.f.sim->activeCallCount(), 0);
    QCOMPARE(p.w->phoneBackends()->engine()->sipEngine()->getNumberOfBusyLines(), 0);
    QVERIFY(p.prompts.shown.isEmpty());
}

// The PBX ends a call: its hang-up notice reaches the window first, which
// closes the line and ends the call in the engine (a BYE), and the far end's
// BYE crosses that one. The far end had sent a request with a CSeq above its
// BYE's before (a stray one, or one of its own sent out of turn); its BYE is
// answered 200 all the same.
void TestSessionSoftphoneCalls::farEndByeAfterTheHangupNotice()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    const qint64 line = p.answeredCall(QStringLiteral("00612345678"));
    QVERIFY(line != -1);
    const QString uid = p.f.sim->sipCallOf(kExten);
    // The simulator takes the call as up once its SIP side has told it,
    // which may be a moment after the window shows the line answered.
    QTRY_VERIFY(p.f.sim->sipSendInfo(uid, 999999));
    p.f.sim->setSipByesCross(true);
    QCOMPARE(p.f.sim->hangup(uid), 1);
    QTRY_VERIFY(p.calls()->activeLines().isEmpty());
    QTRY_COMPARE(p.f.sim->sipByeAnswers(), QList<int>{200});
    QCOMPARE(p.w->phoneBackends()->engine()->sipEngine()->getNumberOfBusyLines(), 0);
}

void TestSessionSoftphoneCalls::anotherBranchAnswersAsTheCallFails_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("when");
    QTest::addColumn<int>("delayMs");
    const QString ringing = QStringLiteral("00612345678");
    const QString busy = QStringLiteral("0612345486");
    QTest::newRow("hung up, the answer just before the 487") << ringing << int(SipForkAnswer::BeforeFinal) << 0;
    QTest::newRow("hung up, the answer 30 ms after the 487") << ringing << int(SipForkAnswer::AfterFinal) << 30;
    QTest::newRow("hung up, the answer 0.5 s after the 487") << ringing << int(SipForkAnswer::AfterFinal) << 500;
    QTest::newRow("hung up, the answer 1.5 s after the 487") << ringing << int(SipForkAnswer::AfterFinal) << 1500;
    QTest::newRow("busy, the answer 0.5 s after the 486") << busy << int(SipForkAnswer::AfterFinal) << 500;
}

// The user calls an outside number and hangs it up while it rings (End), or
// the number is busy; the PBX forked the call, and another branch answers as
// the call fails, before or after the final response. That branch is not
// left talking to nobody: its answer is acknowledged and it gets a BYE (the
// PBX sees both). The window is left with no call, and nothing is asked.
void TestSessionSoftphoneCalls::anotherBranchAnswersAsTheCallFails()
{
    QFETCH(QString, number);
    QFETCH(int, when);
    QFETCH(int, delayMs);
    const bool busy = number.endsWith(QLatin1String("486"));
    PhoneWindow p;
    QVERIFY(p.start(2));
    p.f.sim->setAnswerDelay(busy ? 300 : 600000); // a busy number says so after the answer delay
    p.f.sim->setSipForkAnswer(SipForkAnswer(when), delayMs);
    MPEngine *engine = p.w->phoneBackends()->engine();
    p.typeAndEnter(number);
    QTRY_COMPARE_WITH_TIMEOUT(traced(p.trace, QStringLiteral("sipInvite")).size(), 1, testsupport::kConditionWaitMs);
    if (!busy) {
        QTRY_VERIFY_WITH_TIMEOUT(!engine->remoteRingingLineList().isEmpty(), testsupport::kConditionWaitMs);
        QCOMPARE(p.calls()->activeLines().size(), 1);
        p.key("End");
    }
    QTRY_COMPARE_WITH_TIMEOUT(p.f.sim->activeCallCount(), 0, testsupport::kConditionWaitMs);
    QList<SipForkRecord> forks;
    QTRY_VERIFY_WITH_TIMEOUT((forks = p.f.sim->sipForkAnswers()).size() == 1 && forks.first().acks >= 1 &&
                                 forks.first().byes == 1,
                             testsupport::kConditionWaitMs);
    // The PBX's trace has them too, in that order, for that branch.
    const auto methods = [&p, &forks] {
        QStringList seen;
        for (const QJsonObject &r : traced(p.trace, QStringLiteral("sipForkRequest"))) {
            if (r.value(QStringLiteral("tag")).toString() == forks.first().tag)
                seen << r.value(QStringLiteral("method")).toString();
        }
        return seen;
    };
    QTRY_VERIFY_WITH_TIMEOUT(methods().contains(QStringLiteral("BYE")), testsupport::kConditionWaitMs);
    QCOMPARE(methods().first(), QStringLiteral("ACK"));
    QCOMPARE(traced(p.trace, QStringLiteral("sipForkRequest")).size(), methods().size());
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty(),
                             wdgActiveLine::ErrorDisplayMs + testsupport::kConditionWaitMs);
    QVERIFY(p.calls()->heldLines().isEmpty());
    QCOMPARE(engine->sipEngine()->getNumberOfBusyLines(), 0);
    QVERIFY(p.prompts.shown.isEmpty());
}

namespace
{
// Holds the first queued call delivered to the softphone's object once
// armed (the showing of a placed call's line, queued when the call is
// placed) until `until` holds: what was queued after it is delivered first.
class FirstQueuedCallHeld : public QObject
{
public:
    explicit FirstQueuedCallHeld(std::function<bool()> until) : until(std::move(until)) {}
    bool armed = false;
    bool held = false;
    bool released = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && event->type() == QEvent::MetaCall) {
            armed = false;
            held = true;
            released = QTest::qWaitFor(until, testsupport::kConditionWaitMs);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> until;
};
} // namespace

// The user places a call that ends at once: the PBX refuses the number
// (404), and the end of the call reaches the window before its line is
// shown; or the call rings, its line is shown, and then the far end gives
// up. Either way, once the call has ended no line is left in the window,
// and none comes later.
void TestSessionSoftphoneCalls::callEndingAroundItsLineLeavesNoLine_data()
{
    QTest::addColumn<bool>("endFirst");
    QTest::newRow("the end before the line") << true;
    QTest::newRow("the line before the end") << false;
}

void TestSessionSoftphoneCalls::callEndingAroundItsLineLeavesNoLine()
{
    QFETCH(bool, endFirst);
    PhoneWindow p;
    QVERIFY(p.start(2));
    MPEngine *engine = p.w->phoneBackends()->engine();
    QSignalSpy ended(engine, &MPEngine::sigCallTerminated);
    QSignalSpy originated(engine, &MPEngine::sigCallOriginate);
    FirstQueuedCallHeld hold([&ended] { return ended.count() >= 1; });
    engine->installEventFilter(&hold);
    if (endFirst) {
        hold.armed = true;
        p.typeAndEnter(QStringLiteral("0611111404"));
        QTRY_VERIFY_WITH_TIMEOUT(hold.held && ended.count() == 1, testsupport::kConditionWaitMs);
        QVERIFY(hold.released);
        // The line's showing came after the end: it showed nothing.
        QCoreApplication::processEvents();
        QVERIFY(originated.isEmpty());
        QVERIFY(p.calls()->activeLines().isEmpty());
    } else {
        p.f.sim->setAnswerDelay(600000);
        p.typeAndEnter(QStringLiteral("0611111111"));
        QTRY_COMPARE_WITH_TIMEOUT(p.calls()->activeLines().size(), 1, testsupport::kConditionWaitMs);
        QString uid;
        QTRY_VERIFY_WITH_TIMEOUT(!(uid = p.f.sim->sipCallOf(kExten)).isEmpty(), testsupport::kConditionWaitMs);
        QCOMPARE(p.f.sim->hangup(uid), 1);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, testsupport::kConditionWaitMs);
        QCOMPARE(originated.count(), 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty(),
                             wdgActiveLine::ErrorDisplayMs + testsupport::kConditionWaitMs);
    QVERIFY(p.model()->activeLineIds().isEmpty());
    QVERIFY(p.calls()->heldLines().isEmpty());
    QCOMPARE(engine->sipEngine()->getNumberOfBusyLines(), 0);
    QCOMPARE(p.f.sim->activeCallCount(), 0);
    QVERIFY(p.prompts.shown.isEmpty());
}

DESKLINE_TEST_MAIN(TestSessionSoftphoneCalls)
#include "tst_session_softphonecalls.moc"
