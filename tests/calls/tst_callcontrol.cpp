// The call actions and the transfer state machine without a window: the
// call controller over a real call model, with a recording port standing for
// the back-ends and the user, which records every command that would have
// been sent.
#include "calls/callcontroller.h"
#include "calls/callcontrolrules.h"
#include "calls/callmodel.h"
#include "calls/phoneevents.h"
#include "ctilib.h"
#include "nullcallparts.h"
#include "offlinecallparts.h"
#include "recordingport.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QMap>
#include <QSet>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using CallControlRules::Action;
using CallControlRules::Backends;
using CallControlRules::Route;

// Registering the enums lets QTest use Action and Route as addColumn/QFETCH column types.
Q_DECLARE_METATYPE(CallControlRules::Action)
Q_DECLARE_METATYPE(CallControlRules::Route)

namespace
{

// Routes are compared by their printed names, so a failing QCOMPARE shows a readable route rather
// than a raw enum value.
QString routeName(Route r)
{
    return RecordingPort::routeName(r);
}

// Builds the back-end description that CallControlRules::route decides on. Mode is cast straight
// to MSETTINGS::AppMode; in these tests 0 is CTI only, 1 desk phone and 2 softphone.
Backends backendsOf(int mode, bool desk, bool engine)
{
    Backends b;
    b.mode = MSETTINGS::AppMode(mode);
    b.deskPhone = desk;
    b.engine = engine;
    return b;
}

// Extensions and their busy lamps.
class FakeDirectory : public CallDirectory
{
public:
    // Numbers that isExtension accepts. The transfer tests add "203" so that it counts as an
    // internal extension.
    QSet<QString> extensions;
    // Busy-lamp state per number. blfState gives -1 for numbers not in the map; busyPrompt stores
    // 2 for a busy extension and 0 for a free one.
    QMap<QString, int> blf;
    bool isExtension(const QString &n) const override { return extensions.contains(n); }
    // No number ever resolves to a contact, so contact details never influence which commands are
    // sent.
    QSharedPointer<ContactDetails> resolveContactNumber(const QString &) const override { return {}; }
    int blfState(const QString &n) const override { return blf.value(n, -1); }
};

// A call model, the controller and the recording port, joined as the window
// joins them; what happens to the lines is recorded beside the commands.
struct Rig : OfflineCallParts {
    // Members are built in declaration order, before the constructor body creates phoneEvents,
    // model and controller from them.
    NoPhones phones;
    FakeDirectory directory;
    NoQueues queues;
    RecordingPort port;
    // Held by unique_ptr in this order so destruction runs in reverse: the controller goes before
    // the model and the model before phoneEvents, since each refers to the one declared above it.
    std::unique_ptr<PhoneEvents> phoneEvents;
    std::unique_ptr<CallModel> model;
    std::unique_ptr<CallController> controller;

    // The default is the softphone with its engine present. The port's back-end description is set
    // first, so the rules see the intended mode before any call arrives.
    explicit Rig(int mode = 2, bool desk = false, bool engine = true)
    {
        port.b = backendsOf(mode, desk, engine);
        const auto appMode = MSETTINGS::AppMode(mode);
        phoneEvents.reset(new PhoneEvents(appMode, phones));
        // store, session and cti come from the OfflineCallParts base; the model gets the same
        // directory and queues the controller uses.
        model.reset(new CallModel(appMode, *store, session, *cti, phones, *phoneEvents, directory, queues));
        controller.reset(new CallController(*model, port, *phoneEvents, directory, session));
        // Model signals are written into port.events, so a test can check "balloon hidden N" and
        // "closed N" in the same list as prompts and field events.
        QObject::connect(model.get(), &CallModel::announcementDismissed,
                         [this](qint64 l) { port.events << QStringLiteral("balloon hidden %1").arg(l); });
        QObject::connect(model.get(), &CallModel::lineClosed,
                         [this](const CallLine &l) { port.events << QStringLiteral("closed %1").arg(l.id); });
    }
    // actions() and flow() return the same controller; the two names only group the call actions
    // apart from the transfer flow in the tests.
    CallController &actions() { return *controller; }
    CallController &flow() { return *controller; }
    // One call in conversation on `line`, the current one.
    void talking(qint64 line, const QString &channel = QStringLiteral("SIP/0611-00000001"))
    {
        model->processAnsweredCall(line, QStringLiteral("call%1").arg(line), QString(), QStringLiteral("201"),
                                   QStringLiteral("0611"), QString(), channel, QStringLiteral("201"),
                                   QStringLiteral("PJSIP/201-%1").arg(line, 8, 16, QLatin1Char('0')), true);
        // Marks the call as live in the engine for the recording port. Tests clear or remove this
        // entry to act out an engine that no longer has the call.
        port.engineActive << line;
    }
    // A call ringing on `line`.
    void ringing(qint64 line)
    {
        // Always an external call from 0612 to 201; the channel names carry the line id, as in
        // talking().
        model->processIncomingCall(line, QStringLiteral("ring%1").arg(line), QStringLiteral("0612"), QString(),
                                   QStringLiteral("SIP/trunk-%1").arg(line), QStringLiteral("201"),
                                   QStringLiteral("PJSIP/201-%1").arg(line, 8, 16, QLatin1Char('0')),
                                   CTILIB::CallAttrExternal, QString(), QString());
    }
    // The phone placed the consultation call of a transfer to `number`.
    void dialled(qint64 line, const QString &number) { model->phoneOutgoingCall(line, number); }
    // The line's status; -2 without an active line.
    int status(qint64 line) const
    {
        // -2 cannot be mistaken for a real status. Elsewhere in these tests 0 is a line being hung
        // up, 1 talking, 2 waiting for a transfer target and 3 ended.
        const CallLine *l = model->line(line);
        return l && l->isActive() ? l->status : -2;
    }
    const TransferState &state() const { return controller->transferState(); }
    bool hidden(qint64 line) const
    {
        // handedOn is the line hidden after its call was passed on by a blind transfer; a line
        // that does not exist counts as not hidden.
        const CallLine *l = model->line(line);
        return l && l->handedOn;
    }
    QString inTransferTo(qint64 line) const
    {
        // The target the line is being transferred to, or an empty string when the line is
        // unknown.
        const CallLine *l = model->line(line);
        return l ? l->transferTarget : QString();
    }
};

} // namespace

class TestCallControl : public QObject
{
    Q_OBJECT

private slots:
    void actionRoutes_data();
    void actionRoutes();
    void hangup_data();
    void hangup();
    void hungUpLineWaitsForTheEnd_data();
    void hungUpLineWaitsForTheEnd();
    void answerAndRefuse_data();
    void answerAndRefuse();
    void answerChecksItsCallAfterTheQuestion_data();
    void answerChecksItsCallAfterTheQuestion();
    void ignoreClosesTheLineOnly();
    void parkWithoutWidgetWarns();
    void dtmfTarget_data();
    void dtmfTarget();
    void retrieveTakesTheLineHeldLongest();
    void holdAndRecordOfTheCurrentLine();
    void dialOnThePhone_data();
    void dialOnThePhone();

    void blindTransferThroughTheNumberField_data();
    void blindTransferThroughTheNumberField();
    void cancelTakesTheLineBack();
    void busyPrompt_data();
    void busyPrompt();
    void secondRequestWhilePendingChangesNothing();
    void blindTransferOnTheCtiPath_data();
    void blindTransferOnTheCtiPath();
    void deskPhoneRefusingTheTransferRestoresTheLine();
    void typedTargetsPassTheDialCheck();
    void attendedTransferCompletion_data();
    void attendedTransferCompletion();
    void completionWhileConsultationRingsBecomesBlind_data();
    void completionWhileConsultationRingsBecomesBlind();
    void hangupDuringAttendedTransferEndsTheConsultation();
    void f7TwiceRequestsThenCompletes();
    void numberDialogs_data();
    void numberDialogs();
    void forwardRingingCall_data();
    void forwardRingingCall();
    void fastTransfer_data();
    void fastTransfer();

    void clipboardNumber_data();
    void clipboardNumber();
    void droppedNumber_data();
    void droppedNumber();
    void recentNumbersKeepTenOnce();
};

// ------------------------------------------------------------------ actions

void TestCallControl::actionRoutes_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("desk");
    QTest::addColumn<bool>("engine");
    QTest::addColumn<Route>("route");

    // One row per action, holding its expected route for five set-ups in the order the loop below
    // expands them.
    struct Row {
        const char *name;
        Action action;
        Route cti, desk, deskMissing, engine, engineMissing;
    };
    // CTI only; desk phone with and without its driver; softphone with and
    // without its engine.
    const Row rows[] = {
        {"hangup", Action::Hangup, Route::Cti, Route::DeskPhone, Route::Cti, Route::Engine, Route::None},
        {"answer", Action::Answer, Route::None, Route::DeskPhone, Route::None, Route::Engine, Route::None},
        {"refuse", Action::Refuse, Route::Cti, Route::DeskPhone, Route::Cti, Route::Engine, Route::None},
        {"ignore", Action::Ignore, Route::None, Route::None, Route::None, Route::Engine, Route::None},
        {"park", Action::Park, Route::Cti, Route::DeskPhone, Route::Cti, Route::Engine, Route::Cti},
        {"hold", Action::Hold, Route::None, Route::DeskPhone, Route::None, Route::Engine, Route::None},
        {"retrieve", Action::Retrieve, Route::None, Route::DeskPhone, Route::None, Route::Engine, Route::None},
        {"record", Action::Record, Route::None, Route::DeskPhone, Route::None, Route::Engine, Route::None},
        {"dtmf", Action::Dtmf, Route::None, Route::DeskPhone, Route::None, Route::Engine, Route::None},
    };
    // Each Row becomes five data rows. For example, "park softphone missing" expects Cti, because
    // park falls back to the CTI without an engine, while hangup without an engine expects None.
    for (const Row &r : rows) {
        QTest::addRow("%s cti only", r.name) << r.action << 0 << false << false << r.cti;
        QTest::addRow("%s desk phone", r.name) << r.action << 1 << true << false << r.desk;
        QTest::addRow("%s desk phone missing", r.name) << r.action << 1 << false << false << r.deskMissing;
        QTest::addRow("%s softphone", r.name) << r.action << 2 << false << true << r.engine;
        QTest::addRow("%s softphone missing", r.name) << r.action << 2 << false << false << r.engineMissing;
    }
}

void TestCallControl::actionRoutes()
{
    QFETCH(Action, action);
    QFETCH(int, mode);
    QFETCH(bool, desk);
    QFETCH(bool, engine);
    QFETCH(Route, route);
    // The rules are checked without a model or controller: route() is a pure function of the
    // action and the back-ends.
    QCOMPARE(routeName(CallControlRules::route(action, backendsOf(mode, desk, engine))), routeName(route));
}

void TestCallControl::hangup_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("desk");
    QTest::addColumn<bool>("engine");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("engineRefuses");
    QTest::addColumn<bool>("stillActive");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("lineKept");
    QTest::addColumn<bool>("errorShown");

    // On the CTI path the line is closed at once, because no phone will report the end. With the
    // CTI disconnected, nothing is sent and the line stays.
    QTest::newRow("cti") << 0 << false << false << true << false << false << QStringList{"cti hangup 5"} << false
                         << false;
    QTest::newRow("cti disconnected") << 0 << false << false << false << false << false << QStringList() << true
                                      << false;
    // The phone ends the call: the line waits for its report.
    QTest::newRow("desk phone") << 1 << true << false << true << false << false << QStringList{"desk hangup 5"} << true
                                << false;
    QTest::newRow("desk phone missing") << 1 << false << false << true << false << false << QStringList{"cti hangup 5"}
                                        << false << false;
    QTest::newRow("softphone") << 2 << false << true << true << false << false << QStringList{"engine hangup 5"} << true
                               << false;
    // A softphone without its engine sends nothing and still closes the line; the current line
    // then drops to -1, which the test checks below.
    QTest::newRow("softphone missing") << 2 << false << false << true << false << false << QStringList() << false
                                       << false;
    // The engine refused and still has the call: the line stays and says so.
    QTest::newRow("engine refuses, call up")
        << 2 << false << true << true << true << true << QStringList{"engine hangup 5"} << true << true;
    QTest::newRow("engine refuses, call gone")
        << 2 << false << true << true << true << false << QStringList{"engine hangup 5"} << false << false;
}

void TestCallControl::hangup()
{
    QFETCH(int, mode);
    QFETCH(bool, desk);
    QFETCH(bool, engine);
    QFETCH(bool, connected);
    QFETCH(bool, engineRefuses);
    QFETCH(bool, stillActive);
    QFETCH(QStringList, sent);
    QFETCH(bool, lineKept);
    QFETCH(bool, errorShown);
    Rig r(mode, desk, engine);
    r.talking(5);
    // port.connected controls whether the CTI link counts as up; only the "cti disconnected" row
    // sets it to false.
    r.port.connected = connected;
    // With engineActive emptied, the port reports that the engine no longer has the call. A
    // refused hangup then closes the line without an error.
    if (!stillActive)
        r.port.engineActive.clear();
    // Adding Hangup to port.refused makes the port fail that command, as a back-end that turned it
    // down would.
    if (engineRefuses)
        r.port.refused << CallCommand::Hangup;
    r.actions().hangupCall(5);
    QCOMPARE(r.port.sent, sent);
    QCOMPARE(r.model->hasActiveLine(5), lineKept);
    QCOMPARE(!r.port.errors.isEmpty(), errorShown);
    // Once the line is closed no current line may remain, so a stale id cannot be acted on.
    if (!lineKept)
        QCOMPARE(r.model->currentLine(), qint64(-1));
}

// A line hung up on a phone stays until the phone reports the end: a report
// of its answer on the way changes neither its status nor the current line;
// hanging it up again closes it at once.
void TestCallControl::hungUpLineWaitsForTheEnd_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sent");
    QTest::newRow("desk phone") << 1 << "desk hangup 5";
    QTest::newRow("softphone") << 2 << "engine hangup 5";
}

void TestCallControl::hungUpLineWaitsForTheEnd()
{
    QFETCH(int, mode);
    QFETCH(QString, sent);
    // The phone back-end present is the mode's own one: a desk driver for mode 1, an engine for
    // mode 2.
    Rig r(mode, mode == 1, mode == 2);
    r.talking(4);
    r.dialled(5, QStringLiteral("0612"));
    QCOMPARE(r.model->currentLine(), qint64(5));
    r.actions().hangupCall(5);
    QCOMPARE(r.port.sent, QStringList{sent});
    QVERIFY(r.model->line(5) && r.model->line(5)->ending);
    QCOMPARE(r.status(5), 0);
    r.model->setCurrentLine(4);
    r.talking(5); // the answer was on its way
    QCOMPARE(r.status(5), 0);
    QCOMPARE(r.model->currentLine(), qint64(4));
    QVERIFY(r.port.errors.isEmpty());
    // A second hangup of the ending line sends no new command (sent still holds one entry) and
    // closes the line at once.
    r.actions().hangupCall(5);
    QCOMPARE(r.port.sent, QStringList{sent});
    QVERIFY(!r.model->hasActiveLine(5));
    QCOMPARE(r.model->currentLine(), qint64(4));
}

void TestCallControl::answerAndRefuse_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("desk");
    QTest::addColumn<bool>("engine");
    QTest::addColumn<bool>("refuses");
    QTest::addColumn<int>("alert");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("balloonHidden");

    // The CTI path answers nothing itself, yet the incoming balloon is still dismissed.
    QTest::newRow("answer cti") << true << 0 << false << false << false << 0 << QStringList() << true;
    QTest::newRow("answer desk") << true << 1 << true << false << false << 0 << QStringList{"desk answer 7"} << true;
    QTest::newRow("answer engine") << true << 2 << false << true << false << 0 << QStringList{"engine answer 7"}
                                   << true;
    QTest::newRow("answer engine refuses")
        << true << 2 << false << true << true << 0 << QStringList{"engine answer 7"} << false;
    // alert -1 marks a row where the new-call question is declined: nothing is sent and the
    // balloon stays.
    QTest::newRow("answer declined") << true << 2 << false << true << false << -1 << QStringList() << false;
    QTest::newRow("refuse cti") << false << 0 << false << false << false << 0 << QStringList{"cti refuse 7"} << true;
    QTest::newRow("refuse desk missing") << false << 1 << false << false << false << 0 << QStringList{"cti refuse 7"}
                                         << true;
    QTest::newRow("refuse engine missing") << false << 2 << false << false << false << 0 << QStringList() << true;
    QTest::newRow("refuse engine refuses")
        << false << 2 << false << true << true << 0 << QStringList{"engine refuse 7"} << false;
}

void TestCallControl::answerAndRefuse()
{
    QFETCH(bool, answer);
    QFETCH(int, mode);
    QFETCH(bool, desk);
    QFETCH(bool, engine);
    QFETCH(bool, refuses);
    QFETCH(int, alert);
    QFETCH(QStringList, sent);
    QFETCH(bool, balloonHidden);
    Rig r(mode, desk, engine);
    r.ringing(7);
    if (alert != 0) {
        // The question is asked about a call in conversation, and declined.
        r.talking(5);
        r.port.sent.clear();
        r.port.newCallAnswer = false;
    }
    // Both Answer and Refuse are refused, so one set-up covers the answer and the refuse rows.
    if (refuses)
        r.port.refused << CallCommand::Answer << CallCommand::Refuse;
    if (answer)
        r.actions().answerIncomingCall(7);
    else
        r.actions().refuseIncomingCall(7);
    QCOMPARE(r.port.sent, sent);
    QCOMPARE(r.port.events.contains(QStringLiteral("balloon hidden 7")), balloonHidden);
}

void TestCallControl::answerChecksItsCallAfterTheQuestion_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("meanwhile"); // what happens while the question is open
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("desk: still ringing") << 1 << "" << QStringList{"desk hold 5", "desk answer 7"};
    QTest::newRow("desk: caller gave up") << 1 << "ringing ends" << QStringList();
    QTest::newRow("engine: still ringing") << 2 << "" << QStringList{"engine hold 5", "engine answer 7"};
    QTest::newRow("engine: caller gave up") << 2 << "ringing ends" << QStringList();
    // The call in conversation ended: nothing to hold, the answer goes.
    QTest::newRow("engine: talking call ended") << 2 << "talking ends" << QStringList{"engine answer 7"};
}

// Answering while in a call asks first; the call to answer is looked up again
// once the question is answered ("Sì"): gone meanwhile, the call in
// conversation stays as it was and nothing is answered.
void TestCallControl::answerChecksItsCallAfterTheQuestion()
{
    QFETCH(int, mode);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, sent);
    Rig r(mode, mode == 1, mode == 2);
    r.talking(5);
    r.ringing(7);
    r.port.sent.clear();
    // The user answers yes. The duringPrompt hook then changes the model while the question is
    // open, before the controller looks the ringing call up again.
    r.port.newCallAnswer = true;
    r.port.duringPrompt = [&r, meanwhile] {
        if (meanwhile == QLatin1String("ringing ends"))
            r.model->closeRingingLine(7);
        else if (meanwhile == QLatin1String("talking ends"))
            r.model->finalizeCall(5);
    };
    r.actions().answerIncomingCall(7);
    // The question must be asked exactly once, even in rows where the ringing call disappears
    // meanwhile.
    QCOMPARE(r.port.events.count(QStringLiteral("new call question")), 1);
    QCOMPARE(r.port.sent, sent);
    // When nothing was sent, the call in conversation must be untouched: still talking, not held
    // and still current.
    if (sent.isEmpty()) {
        QCOMPARE(r.status(5), 1);
        QVERIFY(!r.model->isHeld(5));
        QCOMPARE(r.model->currentLine(), qint64(5));
    }
}

void TestCallControl::ignoreClosesTheLineOnly()
{
    // On the softphone, ignore only silences the engine's ringing and removes the ringing line;
    // the caller is not refused.
    Rig soft(2, false, true);
    soft.ringing(3);
    soft.actions().ignoreIncomingCall(3);
    QCOMPARE(soft.port.sent, QStringList{"engine stopRinging 3"});
    QVERIFY(!soft.model->hasRingingLine(3));

    // Without a phone, ignore has nothing to send, but the ringing line is still removed from the
    // model.
    Rig cti(0, false, false);
    cti.ringing(3);
    cti.actions().ignoreIncomingCall(3);
    QVERIFY(cti.port.sent.isEmpty());
    QVERIFY(!cti.model->hasRingingLine(3));
}

void TestCallControl::parkWithoutWidgetWarns()
{
    Rig r(0, false, false);
    r.actions().askForParkCall(9);
    QVERIFY(r.port.sent.isEmpty());
    r.talking(9);
    r.actions().askForParkCall(9);
    QCOMPARE(r.port.sent, QStringList{"cti park 9"});
}

void TestCallControl::dtmfTarget_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("digit");
    QTest::addColumn<bool>("lowerHeld");
    QTest::addColumn<bool>("lowerLive");
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("desk, first line") << 1 << "5" << false << true << QStringList{"desk dtmf 1 5"};
    QTest::newRow("desk, lower line held") << 1 << "#" << true << true << QStringList{"desk dtmf 2 #"};
    QTest::newRow("engine, first live line") << 2 << "*" << false << true << QStringList{"engine dtmf 1 *"};
    QTest::newRow("engine, lower line not live") << 2 << "0" << false << false << QStringList{"engine dtmf 2 0"};
    // Only a single dial-pad character is sent: two digits or a letter send nothing, and CTI-only
    // mode has no way to send tones.
    QTest::newRow("two characters") << 2 << "12" << false << true << QStringList();
    QTest::newRow("a letter") << 1 << "a" << false << true << QStringList();
    QTest::newRow("cti only") << 0 << "1" << false << true << QStringList();
}

void TestCallControl::dtmfTarget()
{
    QFETCH(int, mode);
    QFETCH(QString, digit);
    QFETCH(bool, lowerHeld);
    QFETCH(bool, lowerLive);
    QFETCH(QStringList, sent);
    Rig r(mode, mode == 1, mode == 2);
    r.talking(1);
    r.talking(2);
    r.talking(3);
    r.model->setStatus(3, 3); // ended: never a target
    if (lowerHeld)
        r.model->setHeld(1, true);
    if (!lowerLive)
        r.port.engineActive.remove(1);
    r.actions().digitClicked(digit);
    QCOMPARE(r.port.sent, sent);
}

void TestCallControl::retrieveTakesTheLineHeldLongest()
{
    Rig r(1, true, false);
    for (qint64 line : {8, 4}) {
        r.talking(line);
        r.model->setHeld(line, true);
    }
    r.actions().retrieveHoldCall();
    QCOMPARE(r.port.sent, QStringList{"desk retrieve 8"});

    // Nothing while a transfer waits.
    r.flow().requestUnTransferEstablishedCall(4);
    r.port.sent.clear();
    r.actions().retrieveHoldCall();
    QVERIFY(r.port.sent.isEmpty());
    // The CTI path takes nothing back.
    Rig cti(0, false, false);
    cti.talking(8);
    cti.model->setHeld(8, true);
    cti.actions().retrieveHoldCall();
    QVERIFY(cti.port.sent.isEmpty());
}

void TestCallControl::holdAndRecordOfTheCurrentLine()
{
    Rig r(2, false, true);
    r.talking(6);
    r.actions().holdActiveCall();
    r.actions().triggerRecActiveCall();
    QCOMPARE(r.port.sent, (QStringList{"engine hold 6", "engine record 6"}));

    // The line waiting for a transfer target stays as the transfer shows it:
    // nothing is sent.
    r.flow().requestUnTransferEstablishedCall(6);
    QCOMPARE(r.status(6), 2);
    r.port.sent.clear();
    r.actions().holdActiveCall();
    QVERIFY(r.port.sent.isEmpty());
    QVERIFY(!r.model->isHeld(6));
    QCOMPARE(r.state().blindLine, qint64(6));

    // Holding a line in transfer ends its transfer.
    r.actions().askForHoldCall(6);
    QCOMPARE(r.state(), TransferState());
    QCOMPARE(r.status(6), 1);
}

void TestCallControl::dialOnThePhone_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("backend");
    QTest::addColumn<bool>("refuses");
    QTest::addColumn<int>("alert");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("dialled");
    // The dial command carries -1 where other commands carry a line id, since no line exists yet
    // for the new call.
    QTest::newRow("desk phone") << 1 << true << false << 0 << QStringList{"desk dial -1 203"} << true;
    QTest::newRow("softphone") << 2 << true << false << 0 << QStringList{"engine dial -1 203"} << true;
    QTest::newRow("softphone refuses") << 2 << true << true << 0 << QStringList{"engine dial -1 203"} << false;
    QTest::newRow("declined") << 2 << true << false << -1 << QStringList() << false;
    // Without an engine nothing is sent, yet dialOnPhone still reports true; the test pins this
    // return value as it is.
    QTest::newRow("softphone missing") << 2 << false << false << 0 << QStringList() << true;
}

void TestCallControl::dialOnThePhone()
{
    QFETCH(int, mode);
    QFETCH(bool, backend);
    QFETCH(bool, refuses);
    QFETCH(int, alert);
    QFETCH(QStringList, sent);
    QFETCH(bool, dialled);
    // The backend flag only adds the mode's own phone, so a row cannot have a desk driver while in
    // softphone mode.
    Rig r(mode, mode == 1 && backend, mode == 2 && backend);
    if (alert != 0) {
        // The question is asked about a call in conversation, and declined.
        r.talking(5);
        r.port.newCallAnswer = false;
    }
    if (refuses)
        r.port.refused << CallCommand::Dial;
    QCOMPARE(r.actions().dialOnPhone(QStringLiteral("203")), dialled);
    QCOMPARE(r.port.sent, sent);
}

// ------------------------------------------------------------------ transfers

void TestCallControl::blindTransferThroughTheNumberField_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("hidden");
    // Both phones hold, then send the blind transfer. Only the softphone marks the line as handed
    // on (hidden); the desk phone leaves it shown.
    QTest::newRow("softphone") << 2 << QStringList{"engine hold 4", "engine blind 4 203"} << true;
    QTest::newRow("desk phone") << 1 << QStringList{"desk hold 4", "desk blind 4 203"} << false;
}

void TestCallControl::blindTransferThroughTheNumberField()
{
    QFETCH(int, mode);
    QFETCH(QStringList, sent);
    QFETCH(bool, hidden);
    Rig r(mode, mode == 1, mode == 2);
    r.talking(4);
    r.directory.extensions << QStringLiteral("203");
    r.flow().onUTransferShortcut();
    QCOMPARE(r.state().blindLine, qint64(4));
    QCOMPARE(r.status(4), 2);
    QCOMPARE(r.port.placeholder, QStringLiteral("Digita il numero a cui trasferire"));
    // Enter in the number field.
    QVERIFY(r.flow().takeTypedTarget(QStringLiteral("203")));
    QCOMPARE(r.port.sent, sent);
    QCOMPARE(r.hidden(4), hidden);
    QVERIFY(r.port.placeholder.isEmpty());
    // The line's end clears the transfer, not the transfer itself.
    QCOMPARE(r.state().blindLine, qint64(4));
}

void TestCallControl::cancelTakesTheLineBack()
{
    Rig r(2, false, true);
    r.talking(4);
    r.flow().requestUnTransferEstablishedCall(4);
    r.actions().requestCancelTransfer(); // Delete
    // Cancelling undoes the request's hold with a retrieve, so a cancel always sends a hold and
    // retrieve pair.
    QCOMPARE(r.port.sent, (QStringList{"engine hold 4", "engine retrieve 4"}));
    QCOMPARE(r.state(), TransferState());
    QCOMPARE(r.status(4), 1);
    QVERIFY(r.port.events.contains(QStringLiteral("field cleared")));
    // Enter now starts a call, no transfer.
    QVERIFY(!r.flow().takeTypedTarget(QStringLiteral("203")));
}

void TestCallControl::busyPrompt_data()
{
    QTest::addColumn<int>("blf");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("lineEndsMeanwhile");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("sent");
    // blf 2 is busy, so the user is asked. "Yes" still transfers, "no" takes the line back with a
    // retrieve, and status returns to 1.
    QTest::newRow("busy, yes") << 2 << true << false << true << QStringList{"engine hold 4", "engine blind 4 203"};
    QTest::newRow("busy, no") << 2 << false << false << true << QStringList{"engine hold 4", "engine retrieve 4"};
    // When the line ends while the question is open, nothing is sent after the hold; the
    // controller checks the line again after the prompt.
    QTest::newRow("busy, line gone meanwhile") << 2 << true << true << true << QStringList{"engine hold 4"};
    // A free extension (blf 0) is not asked about and is transferred straight away.
    QTest::newRow("free") << 0 << true << false << false << QStringList{"engine hold 4", "engine blind 4 203"};
}

void TestCallControl::busyPrompt()
{
    QFETCH(int, blf);
    QFETCH(bool, answer);
    QFETCH(bool, lineEndsMeanwhile);
    QFETCH(bool, asked);
    QFETCH(QStringList, sent);
    Rig r(2, false, true);
    r.talking(4);
    r.directory.extensions << QStringLiteral("203");
    r.directory.blf.insert(QStringLiteral("203"), blf);
    r.port.busyAnswer = answer;
    if (lineEndsMeanwhile)
        r.port.duringPrompt = [&r] { r.model->finalizeCall(4); };
    r.flow().requestUnTransferEstablishedCall(4);
    r.flow().takeTypedTarget(QStringLiteral("203"));
    QCOMPARE(r.port.events.contains(QStringLiteral("busy prompt 203")), asked);
    QCOMPARE(r.port.sent, sent);
    if (!answer)
        QCOMPARE(r.status(4), 1);
}

void TestCallControl::secondRequestWhilePendingChangesNothing()
{
    Rig r(2, false, true);
    r.talking(4);
    r.talking(5);
    r.flow().requestUnTransferEstablishedCall(4);
    const TransferState before = r.state();
    r.flow().requestTransferEstablishedCall(5);
    r.flow().requestUnTransferEstablishedCall(5);
    QCOMPARE(r.state(), before);
    QCOMPARE(r.port.sent, QStringList{"engine hold 4"});
    QCOMPARE(r.status(5), 1);
}

void TestCallControl::blindTransferOnTheCtiPath_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QStringList>("sent");
    // The CTI blind transfer is sent only when the call's other party has a channel to name; the
    // channel is set through talking().
    QTest::newRow("remote channel known") << "SIP/trunk-0000002a" << QStringList{"cti blind 4 0612345"};
    // Nothing names the other party: nothing is sent, the call stays.
    QTest::newRow("no remote channel") << "" << QStringList();
}

void TestCallControl::blindTransferOnTheCtiPath()
{
    QFETCH(QString, channel);
    QFETCH(QStringList, sent);
    Rig r(0, false, false);
    r.talking(4, channel);
    // The request holds and prompts nothing on this path.
    r.flow().requestUnTransferEstablishedCall(4);
    QVERIFY(r.port.sent.isEmpty());
    QCOMPARE(r.state(), TransferState());
    r.flow().unattendedTransferCall(QStringLiteral("0612345")); // the current line
    QCOMPARE(r.port.sent, sent);
    QCOMPARE(r.status(4), 1);
    QVERIFY(!r.hidden(4));
    // No attended transfer here: no consultation call is placed.
    r.port.sent.clear();
    // On the CTI path, attended transfer places no consultation call.
    r.flow().attendedTransferCall(QStringLiteral("203"));
    QVERIFY(r.port.sent.isEmpty());
}

void TestCallControl::deskPhoneRefusingTheTransferRestoresTheLine()
{
    Rig r(1, true, false);
    r.talking(4);
    r.port.refused << CallCommand::BlindTransfer;
    r.flow().requestUnTransferEstablishedCall(4);
    r.flow().takeTypedTarget(QStringLiteral("0612345"));
    // When the desk phone refuses the blind transfer, the line is retrieved back to talking, the
    // transfer state is cleared and one error names the line.
    QCOMPARE(r.port.sent, (QStringList{"desk hold 4", "desk blind 4 0612345", "desk retrieve 4"}));
    QCOMPARE(r.status(4), 1);
    QCOMPARE(r.state(), TransferState());
    QCOMPARE(r.port.errors, QStringList{"4: Operazione non supportata dal telefono associato"});

    // Forwarding a ringing call the phone cannot redirect leaves it ringing.
    r.port.errors.clear();
    r.port.refused << CallCommand::Redirect;
    r.ringing(9);
    // A refused redirect leaves the call ringing and adds exactly one error.
    r.flow().transferIncomingCall(9, QStringLiteral("203"));
    QVERIFY(r.model->hasRingingLine(9));
    QCOMPARE(r.port.errors.size(), 1);
}

void TestCallControl::typedTargetsPassTheDialCheck()
{
    Rig r(2, false, true);
    r.talking(4);
    r.flow().requestUnTransferEstablishedCall(4);
    // Targets with ';' or '&' fail the dial check and send nothing past the request's hold; the
    // transfer stays pending, since the later typed target is still taken.
    r.flow().takeTypedTarget(QStringLiteral("203;reboot"));
    r.flow().unattendedTransferCall(QStringLiteral("0612&x"), 4);
    QCOMPARE(r.port.sent, QStringList{"engine hold 4"});
    // Separators go, as when dialling.
    r.flow().takeTypedTarget(QStringLiteral("06 12-34"));
    // Separators are stripped as when dialling: "06 12-34" becomes "061234".
    QCOMPARE(r.port.sent.last(), QStringLiteral("engine blind 4 061234"));
}

void TestCallControl::attendedTransferCompletion_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("sent");
    // The softphone holds, dials the consultation call and joins the two lines. The desk phone
    // uses its own attended sequence: start, second call, complete.
    QTest::newRow("softphone bridges") << 2 << QStringList{"engine hold 4", "engine dial -1 203", "engine join 4 8"};
    QTest::newRow("desk phone completes")
        << 1 << QStringList{"desk initAttended 4", "desk secondCall 4 203", "desk complete 4 8"};
}

void TestCallControl::attendedTransferCompletion()
{
    QFETCH(int, mode);
    QFETCH(QStringList, sent);
    Rig r(mode, mode == 1, mode == 2);
    r.talking(4);
    r.flow().requestTransferEstablishedCall(4);
    QCOMPARE(r.state().heldLine, qint64(4));
    QCOMPARE(r.status(4), 2);
    QVERIFY(r.flow().takeTypedTarget(QStringLiteral("203")));
    // The typed target is stored on the held line as its transferTarget.
    QCOMPARE(r.inTransferTo(4), QStringLiteral("203"));
    // The consultation call's outgoing event, then its answer.
    r.dialled(8, QStringLiteral("203"));
    QCOMPARE(r.state().consultLine, qint64(8));
    QCOMPARE(r.state().consultNumber, QStringLiteral("203"));
    r.talking(8);
    r.flow().triggerATransfer();
    QCOMPARE(r.port.sent, sent);
}

void TestCallControl::completionWhileConsultationRingsBecomesBlind_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("softphone") << 2
                               << QStringList{"engine hold 4", "engine dial -1 0612", "engine hangup 8",
                                              "engine blind 4 0612"};
    QTest::newRow("desk phone") << 1
                                << QStringList{"desk initAttended 4", "desk secondCall 4 0612", "desk hangup 8",
                                               "desk blind 4 0612"};
}

void TestCallControl::completionWhileConsultationRingsBecomesBlind()
{
    QFETCH(int, mode);
    QFETCH(QStringList, sent);
    Rig r(mode, mode == 1, mode == 2);
    r.talking(4);
    r.flow().requestTransferEstablishedCall(4);
    r.flow().takeTypedTarget(QStringLiteral("0612"));
    r.dialled(8, QStringLiteral("0612")); // still ringing at the far end
    r.flow().triggerATransfer();
    QCOMPARE(r.port.sent, sent);
    // The consultation call goes when the phone reports its end.
    QVERIFY(r.model->line(8) && r.model->line(8)->ending);
    r.model->finalizeCall(8);
    QCOMPARE(r.state().consultLine, qint64(-1));
    QVERIFY(r.hidden(4));
    QCOMPARE(r.inTransferTo(4), QStringLiteral("0612"));
}

void TestCallControl::hangupDuringAttendedTransferEndsTheConsultation()
{
    Rig r(2, false, true);
    r.talking(4);
    r.flow().requestTransferEstablishedCall(4);
    r.flow().takeTypedTarget(QStringLiteral("203"));
    r.dialled(8, QStringLiteral("203"));
    r.talking(8);
    r.actions().hangupActiveCall(); // End
    QCOMPARE(r.port.sent, (QStringList{"engine hold 4", "engine dial -1 203", "engine hangup 8", "engine retrieve 4"}));
    QVERIFY(r.model->hasActiveLine(4));
    QCOMPARE(r.status(4), 1);
    QCOMPARE(r.state(), TransferState());
    QCOMPARE(r.model->currentLine(), qint64(4));
    // The consultation call's end comes: the first call stays the user's.
    r.model->finalizeCall(8);
    QCOMPARE(r.model->activeLineIds(), QList<qint64>{4});
    QCOMPARE(r.model->currentLine(), qint64(4));
}

void TestCallControl::f7TwiceRequestsThenCompletes()
{
    Rig r(2, false, true);
    r.talking(4);
    // The first press only requests the attended transfer (hold). The second press, with the
    // consultation call talking, completes it with a join.
    r.flow().onATransferShortcut();
    QCOMPARE(r.port.sent, QStringList{"engine hold 4"});
    r.flow().takeTypedTarget(QStringLiteral("203"));
    r.dialled(8, QStringLiteral("203"));
    r.talking(8);
    r.flow().onATransferShortcut();
    QCOMPARE(r.port.sent.last(), QStringLiteral("engine join 4 8"));
}

void TestCallControl::numberDialogs_data()
{
    QTest::addColumn<bool>("attended");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lineEndsMeanwhile");
    QTest::addColumn<QStringList>("sent");
    // The dialog's text is trimmed. The dialog path sends the transfer without the hold that the
    // number-field path sends first.
    QTest::newRow("blind") << false << true << " 203 " << false << QStringList{"desk blind 4 203"};
    QTest::newRow("attended") << true << true << "203" << false
                              << QStringList{"desk initAttended 4", "desk secondCall 4 203"};
    QTest::newRow("cancelled") << false << false << "203" << false << QStringList();
    // An empty or cancelled dialog sends nothing, and the line is back in status 1 with no
    // transfer state.
    QTest::newRow("empty") << true << true << "" << false << QStringList();
    QTest::newRow("line gone meanwhile") << false << true << "203" << true << QStringList();
    QTest::newRow("not a number") << false << true << "203;x" << false << QStringList();
}

void TestCallControl::numberDialogs()
{
    QFETCH(bool, attended);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(bool, lineEndsMeanwhile);
    QFETCH(QStringList, sent);
    Rig r(1, true, false);
    r.talking(4);
    r.port.dialogOk = ok;
    r.port.dialogText = text;
    if (lineEndsMeanwhile)
        r.port.duringPrompt = [&r] { r.model->finalizeCall(4); };
    if (attended)
        r.flow().onATransferDlgShortcut();
    else
        r.flow().onUTransferDlgShortcut();
    QVERIFY(r.port.events.contains(QStringLiteral("number dialog")));
    QCOMPARE(r.port.sent, sent);
    if (sent.isEmpty() && !lineEndsMeanwhile) {
        QCOMPARE(r.state(), TransferState());
        QCOMPARE(r.status(4), 1);
    }
    // A refused number is said so; nothing else is.
    QCOMPARE(r.port.errors.size(), text.contains(QLatin1Char(';')) ? 1 : 0);
    // The dialogs exist only with a phone back-end.
    Rig cti(0, false, false);
    cti.talking(4);
    cti.flow().onUTransferDlgShortcut();
    QVERIFY(!cti.port.events.contains(QStringLiteral("number dialog")));
}

void TestCallControl::forwardRingingCall_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("backend");
    QTest::addColumn<bool>("refuses");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("dialogOk");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("stillRinging");
    QTest::newRow("cti") << 0 << false << false << "203" << true << QStringList{"cti redirect 9 203"} << false;
    QTest::newRow("desk phone") << 1 << true << false << "203" << true << QStringList{"desk redirect 9 203"} << false;
    QTest::newRow("desk phone missing") << 1 << false << false << "203" << true << QStringList{"cti redirect 9 203"}
                                        << false;
    QTest::newRow("softphone") << 2 << true << false << "203" << true << QStringList{"engine redirect 9 203"} << false;
    QTest::newRow("softphone refuses") << 2 << true << true << "203" << true << QStringList{"engine redirect 9 203"}
                                       << true;
    QTest::newRow("softphone missing") << 2 << false << false << "203" << true << QStringList() << false;
    // An empty destination opens the number dialog, whose text "0612" becomes the redirect target.
    QTest::newRow("asked") << 0 << false << false << "" << true << QStringList{"cti redirect 9 0612"} << false;
    QTest::newRow("asked, cancelled") << 0 << false << false << "" << false << QStringList() << true;
    // "gone" is only a marker: it is turned into an empty destination plus a caller who hangs up
    // while the dialog is open, so nothing is sent.
    QTest::newRow("asked, caller gave up meanwhile") << 0 << false << false << "gone" << true << QStringList() << false;
}

void TestCallControl::forwardRingingCall()
{
    QFETCH(int, mode);
    QFETCH(bool, backend);
    QFETCH(bool, refuses);
    QFETCH(QString, destination);
    QFETCH(bool, dialogOk);
    QFETCH(QStringList, sent);
    QFETCH(bool, stillRinging);
    Rig r(mode, mode == 1 && backend, mode == 2 && backend);
    r.ringing(9);
    r.port.dialogOk = dialogOk;
    r.port.dialogText = QStringLiteral("0612");
    if (refuses)
        r.port.refused << CallCommand::Redirect;
    const bool gone = destination == QLatin1String("gone");
    if (gone) {
        destination.clear();
        r.port.duringPrompt = [&r] { r.model->closeRingingLine(9); };
    }
    r.flow().transferIncomingCall(9, destination);
    QCOMPARE(r.port.sent, sent);
    QCOMPARE(r.model->hasRingingLine(9), stillRinging);
    // The dialog is shown exactly when no destination was passed in.
    QCOMPARE(r.port.events.contains(QStringLiteral("number dialog")), destination.isEmpty());
}

void TestCallControl::fastTransfer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("live");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("desk phone") << 1 << true << QStringList{"desk fastTransfer 4"};
    QTest::newRow("softphone") << 2 << true << QStringList{"engine fastTransfer 4"};
    // With the engine no longer holding the call, the fast transfer sends nothing; CTI-only mode
    // has no fast transfer.
    QTest::newRow("softphone, call not up") << 2 << false << QStringList();
    QTest::newRow("cti") << 0 << true << QStringList();
}

void TestCallControl::fastTransfer()
{
    QFETCH(int, mode);
    QFETCH(bool, live);
    QFETCH(QStringList, sent);
    Rig r(mode, mode == 1, mode == 2);
    r.talking(4);
    if (!live)
        r.port.engineActive.clear();
    r.flow().handleFastTransfer(4);
    QCOMPARE(r.port.sent, sent);
}

// ------------------------------------------------------------------ numbers not typed

void TestCallControl::clipboardNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("isNumber");
    // Only digits and a leading '+' are kept: "Tel. +3 9-1" gives "+391", and a '+' inside the
    // number is dropped.
    QTest::newRow("spaced, leading plus") << "Tel. +3 9-1"
                                          << "+391" << true;
    QTest::newRow("plus inside dropped") << "39+1"
                                         << "391" << true;
    QTest::newRow("no digits") << "correct horse"
                               << "" << false;
    // A lone '+' survives extraction but is not a phone number; text with no digits gives an empty
    // string.
    QTest::newRow("only a plus") << "+"
                                 << "+" << false;
    QTest::newRow("digits") << "0612345678"
                            << "0612345678" << true;
}

void TestCallControl::clipboardNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(bool, isNumber);
    QCOMPARE(CallControlRules::clipboardNumber(text), number);
    QCOMPARE(CallControlRules::isPhoneNumber(CallControlRules::clipboardNumber(text)), isNumber);
}

void TestCallControl::droppedNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("extension");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("number");
    // The '+' becomes "00" and the prefix goes in front: "+(9)" with prefix "8" gives "8009". With
    // prefix "0", "009" already starts with it, so nothing is added.
    QTest::newRow("plus in brackets") << "+(9)" << false << "8"
                                      << "8009";
    QTest::newRow("starts with the prefix") << "+(9)" << false << "0"
                                            << "009";
    QTest::newRow("already prefixed") << "0612 345" << false << "0"
                                      << "0612345";
    // An extension is passed through as it is, without a prefix.
    QTest::newRow("extension unchanged") << "203" << true << "0"
                                         << "203";
    QTest::newRow("no prefix configured") << "06/12.34" << false << ""
                                          << "061234";
    // Text that is not a number gives an empty string; "1e5" is not read as a number in exponent
    // form.
    QTest::newRow("a name") << "Mario Rossi" << false << "0"
                            << "";
    QTest::newRow("exponent") << "1e5" << false << "0"
                              << "";
}

void TestCallControl::droppedNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, extension);
    QFETCH(QString, prefix);
    QFETCH(QString, number);
    QCOMPARE(CallControlRules::droppedNumber(text, extension, prefix), number);
}

void TestCallControl::recentNumbersKeepTenOnce()
{
    QStandardItemModel model(0, 1);
    // The tester checks every change rememberNumber makes against the item-model signal rules and
    // fails the test through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    CallControlRules::rememberNumber(&model, QStringLiteral("203"));
    CallControlRules::rememberNumber(&model, QStringLiteral("204"));
    // A repeat moves the number to the top instead of adding it again: 203, 204, 203 gives two
    // rows with 203 first.
    CallControlRules::rememberNumber(&model, QStringLiteral("203"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("203"));
    // Ten more numbers make twelve distinct entries. The model keeps the ten newest, 069 down to
    // 060, so 203 and 204 drop out.
    for (int i = 0; i < 10; ++i)
        CallControlRules::rememberNumber(&model, QStringLiteral("06%1").arg(i));
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("069"));
    QCOMPARE(model.index(9, 0).data().toString(), QStringLiteral("060"));
}

DESKLINE_TEST_MAIN(TestCallControl)
#include "tst_callcontrol.moc"
