// The phones' call reports without a main window: the call model, its
// controller and its line view on widgets of their own, driven by the
// softphone engine's signals or by the desk-phone driver (fed with the CTI
// library's phone events), joined with the CTI server's reports; hold
// confirmations, the second-call question, SIP errors and the PBX's notices.
#include "calls/siperrors.h"
#include "callstack.h"
#include "ctilib.h"
#include "offlinecallparts.h"
#include "phone/mpengine.h"
#include "phone/phoneapi.h"
#include "phone/softphoneclock.h"
#include "recordingport.h"
#include "scriptedprompts.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/wdgactiveline.h"
#include "widgets/wdgballoonmessage.h"
#include "widgets/wdgincomingcallline.h"
#include "widgets/wdgonholdline.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Checks how the call model, its controller and the line view react to phone and CTI reports, with
// no main window. The `Phone` fixture builds one back-end, either the softphone engine or the
// desk-phone driver over the CTI library object, plus a `CallStack` wired to it. Its helpers emit
// that back-end's signals, or feed `IncomingCallEvent` and `AnsweredCallEvent` records straight
// into the model. Each test then inspects the view's ringing, active and held maps, the stacked
// widget, the model's pending tables and the commands sent. Each phone report needs the CTI report
// with the same id for the two halves to join. The metatype declaration here lets `QFETCH` carry
// `SipErrors::Tone` values as a data column.
Q_DECLARE_METATYPE(SipErrors::Tone)

namespace
{

// The call handling with one phone back-end: the softphone engine (not
// registered; its signals are emitted as it would) or the desk-phone driver
// over an unconnected CTI library object whose phone events are emitted by
// hand. Every phone report is made with a call id ("c1", ...): the desk phone
// names its calls so, the softphone numbers its lines in order. The commands
// go to the phone itself, or to a recording port when the test gives one.
struct Phone : public OfflineCallParts, public CallPhones {
    // Passed to `CallStack` as its directory and its queues.
    NoDirectory directory;
    NoQueues queues;
    // At most one of the two back-ends is made, chosen by the constructor's first argument;
    // `soft()` tests only `softEngine`.
    std::unique_ptr<MPEngine> softEngine;
    std::unique_ptr<PhoneApi> desk;
    std::unique_ptr<CallStack> parts;
    // Borrowed from `parts` right after it is built; `Phone` does not own these widgets.
    QStackedWidget *stack = nullptr;
    CustomLineEdit *field = nullptr;
    QWidget *host = nullptr;
    // Desk-phone commands in the order `commandSent` delivered them; tests clear it before the
    // action they check.
    QList<PhoneCommand> sent;
    // Left empty; handed by reference to whichever back-end is made.
    ServicesDialCodesMap codes;
    // Filled only by `sipLine()`; an entry is never removed, so an ended call keeps its number.
    QMap<QString, int> sipLines; // call id -> softphone line

    // --- the back-end in use
    MPEngine *engine() const override { return softEngine.get(); }
    PhoneApi *deskPhone() const override { return desk.get(); }
    // The account name the held widget's account label shows on the softphone ("SIP Account:
    // 201").
    QString sipAccountUser() const override { return QStringLiteral("201"); }

    // These dereference `parts`, so they are valid only once the constructor has built the
    // `CallStack`.
    CallModel &model() { return *parts->model; }
    CallLines &view() { return *parts->lines; }
    CallController &controller() { return *parts->controller; }
    CallControl &port() { return *parts->realPort; }

    // `m` picks the back-end made; the calls run in `mode` (the same when
    // left at -1).
    explicit Phone(MSETTINGS::AppMode m, int mode = -1, CallPort *fakePort = nullptr)
    {
        // With `Phone(AppModeSoftphone, 0)`, `mode` is 0, so the softphone engine is made but the
        // calls run in mode 0. `reportsOutsideTheirModeAreIgnored` uses this mismatch.
        const auto callMode = mode < 0 ? m : MSETTINGS::AppMode(mode);
        logIn();

        // Any other mode makes neither back-end, so `engine()` and `deskPhone()` both return null.
        if (m == MSETTINGS::AppModeSoftphone) {
            MctiConfig c;
            c.sipUsername = QStringLiteral("201");
            c.sipUser = QStringLiteral("201");
            c.sipRegistrarAddress = QStringLiteral("127.0.0.1:5999");
            softEngine.reset(new MPEngine(codes, c, SoftphoneClock::instance()));
        } else if (m == MSETTINGS::AppModeDeskPhone) {
            // The driver is built over the same `cti` object the helpers emit phone events on, so
            // those events reach it as if the phone had sent them.
            desk.reset(new PhoneApi(*cti, QStringLiteral("201"), QStringLiteral("127.0.0.1"), QString(),
                                    PhoneApi::BrandSnom, codes));
            // The lambda captures `this`. The connection lives as long as `desk`, which `Phone`
            // owns.
            QObject::connect(desk.get(), &PhoneApi::commandSent, [this](const PhoneCommand &c) { sent << c; });
        }
        // The stack gets `callMode`, not `m`, so it can run in a mode that differs from the
        // back-end that reports. `fakePort` stays null unless a test supplies a recording port.
        parts.reset(new CallStack(callMode, *store, session, *cti, *this, directory, queues, fakePort));
        stack = parts->stack;
        field = parts->field;
        host = &parts->window;
        // One of the two attached pointers is null in each phone mode, and both are null
        // otherwise.
        parts->events->attachEngine(softEngine.get());
        parts->events->attachDeskPhone(desk.get());
    }

    bool soft() const { return softEngine != nullptr; }

    // Lines are handed out in first-use order: on a fresh fixture "c1" gets 0, "c2" gets 1. Asking
    // again for "c1" returns 0 again.
    int sipLine(const QString &call)
    {
        if (!sipLines.contains(call))
            sipLines.insert(call, sipLines.size());
        return sipLines.value(call);
    }

    // The phone's line of a call; -1 when the phone does not know it.
    qint64 line(const QString &call)
    {
        // Softphone: only ids already given a line by `sipLine()` have one, others give -1. Desk
        // phone: the driver maps the call id to its own line.
        if (soft())
            return sipLines.value(call, -1);
        return desk ? desk->getLineIdFromCstaId(call) : -1;
    }

    // --- the phone's reports
    qint64 ringIn(const QString &call, const QString &number, const QString &name = QString())
    {
        // The softphone reports by line index. The desk phone passes the call id, and the driver
        // assigns the line.
        if (soft())
            emit softEngine->sigIncomingAudioCall(sipLine(call), number, name);
        else
            emit cti->phoneEventIncomingCall(number, name, call);
        // Read after the emit, so a desk-phone line exists once the driver has handled the event.
        return line(call);
    }
    qint64 dialOut(const QString &call, const QString &number)
    {
        if (soft())
            emit softEngine->sigCallOriginate(sipLine(call), number);
        else
            emit cti->phoneEventOutgoingCall(number, QString(), call);
        return line(call);
    }
    // The number and name reach only the desk-phone event; the softphone's signal carries just the
    // line.
    void connected(const QString &call, const QString &number, const QString &name = QString())
    {
        if (soft())
            emit softEngine->sigCallEstablished(sipLine(call));
        else
            emit cti->phoneEventEstablishedCall(number, name, call);
    }
    void ended(const QString &call, const QString &number = QString())
    {
        if (soft())
            emit softEngine->sigCallTerminated(sipLine(call));
        else
            emit cti->phoneEventEndedCall(number, QString(), call);
    }
    // `active` true means the call was resumed and false means it was put on hold. The softphone
    // sends the flag in one signal, while the desk phone has a separate event for each.
    void held(const QString &call, bool active)
    {
        if (soft())
            emit softEngine->sigOnHoldOk(sipLine(call), active);
        else if (active)
            emit cti->phoneEventUnholdCall(QString(), QString(), call);
        else
            emit cti->phoneEventHoldCall(QString(), QString(), call);
    }

    // --- the CTI server's reports
    void ctiIncoming(const QString &uid, const QString &number, const QString &name = QString())
    {
        // The channels are derived from the uid: "c1" gives "PJSIP/trunk-c1" remote and
        // "PJSIP/201-c1" local. The tests compare the widgets against these names.
        IncomingCallEvent e;
        e.uid = uid;
        e.remoteNum = number;
        e.remoteName = name;
        e.remoteChannel = QStringLiteral("PJSIP/trunk-%1").arg(uid);
        e.localChannel = QStringLiteral("PJSIP/201-%1").arg(uid);
        e.callType = CTILIB::CallAttrExternal | CTILIB::CallAttrQueue;
        model().onCtisIncomingCall(e);
    }
    void ctiAnswered(const QString &uid, const QString &number, const QString &name = QString())
    {
        AnsweredCallEvent e;
        e.uid = uid;
        e.remoteNum = number;
        e.remoteName = name;
        e.remoteChan = QStringLiteral("PJSIP/trunk-%1").arg(uid);
        e.localChan = QStringLiteral("PJSIP/201-%1").arg(uid);
        // Reports the user as the answering side of the call.
        e.isCallee = 1;
        model().onCtisCallEstablished(e);
    }

    // An answered call on the phone with the CTI halves joined.
    qint64 talking(const QString &call, const QString &number)
    {
        // The phone reports each step first and the CTI server second, so each CTI report
        // completes a join.
        const qint64 l = ringIn(call, number);
        ctiIncoming(call, number);
        connected(call, number);
        ctiAnswered(call, number);
        return l;
    }

    QString shownStatus(qint64 l) const
    {
        // Returns an empty string when the line has no active widget, for example after an error
        // removed it from the map.
        const wdgActiveLine *a = parts->lines->activeLines().value(l);
        return a ? testsupport::child<QLabel>(*a, QStringLiteral("lblCallStatus"))->text() : QString();
    }
};

} // namespace

class TestCallEvents : public QObject
{
    Q_OBJECT

private slots:
    void sipErrorTable_data();
    void sipErrorTable();
    void incomingCallJoinsAndEnds_data();
    void incomingCallJoinsAndEnds();
    void reportsOutsideTheirModeAreIgnored_data();
    void reportsOutsideTheirModeAreIgnored();
    void outgoingCallDuringAttendedTransferIsTheConsultation_data();
    void outgoingCallDuringAttendedTransferIsTheConsultation();
    void newCallOnALineStillShown_data();
    void newCallOnALineStillShown();
    void finishedReportDropsOnlyItsLine();
    void missedAndCanceledCloseTheRingingLine_data();
    void missedAndCanceledCloseTheRingingLine();
    void holdConfirmationSwapsTheWidgets_data();
    void holdConfirmationSwapsTheWidgets();
    void retrieveFromTheHeldLine();
    void anotherCallAlert_data();
    void anotherCallAlert();
    void newCallQuestion_data();
    void newCallQuestion();
    void lineGoneDuringTheQuestion();
    void sipErrorOnALine_data();
    void sipErrorOnALine();
    void channelStatusRenamesItsLine_data();
    void channelStatusRenamesItsLine();
    void parkNoticeAndEngineError();
};

// ---------------------------------------------------------------- SIP error table

void TestCallEvents::sipErrorTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("ignored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<SipErrors::Tone>("tone");
    const auto congestion = SipErrors::Tone::Congestion;
    // Only 486 gives the busy tone; the other listed failures give congestion.
    QTest::newRow("400") << 400 << false << "Richiesta errata" << congestion;
    QTest::newRow("401") << 401 << false << "Non autorizzato" << congestion;
    QTest::newRow("403") << 403 << false << "Richiesta negata" << congestion;
    QTest::newRow("404") << 404 << false << "Numero non trovato" << congestion;
    QTest::newRow("408") << 408 << false << "Timeout richiesta" << congestion;
    QTest::newRow("480") << 480 << false << "Temp. non disponibile" << congestion;
    QTest::newRow("486") << 486 << false << "Occupato" << SipErrors::Tone::Busy;
    QTest::newRow("603") << 603 << false << "Errore" << congestion;
    // 481 and 487 are ignored, with no text and no tone.
    QTest::newRow("481") << 481 << true << "" << SipErrors::Tone::None;
    QTest::newRow("487") << 487 << true << "" << SipErrors::Tone::None;
    // Every other code, including 0 and a provisional 183, falls back to the generic text without
    // a tone.
    for (int other : {0, 183, 399, 402, 405, 407, 409, 479, 482, 485, 488, 500, 602, 604, 699})
        QTest::addRow("%d", other) << other << false << "Errore" << SipErrors::Tone::None;
}

void TestCallEvents::sipErrorTable()
{
    QFETCH(int, code);
    QFETCH(bool, ignored);
    QFETCH(QString, text);
    QFETCH(SipErrors::Tone, tone);
    const SipErrors::Reaction r = SipErrors::reactionFor(code);
    QCOMPARE(r.ignored, ignored);
    QCOMPARE(r.text, text);
    QCOMPARE(r.tone, tone);
    // `lineText` is checked only for shown codes: 486 gives "Occupato (486)".
    if (!ignored)
        QCOMPARE(SipErrors::lineText(r, code), QStringLiteral("%1 (%2)").arg(text).arg(code));
}

// ---------------------------------------------------------------- joins

void TestCallEvents::incomingCallJoinsAndEnds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ctiFirst");
    // 2 is the softphone and 1 the desk phone, as the row names show.
    for (int mode : {2, 1}) {
        const char *name = mode == 2 ? "softphone" : "desk phone";
        QTest::addRow("%s, CTI first", name) << mode << true;
        QTest::addRow("%s, phone first", name) << mode << false;
    }
}

void TestCallEvents::incomingCallJoinsAndEnds()
{
    // Whichever report of a step comes second runs it with the CTI data on
    // the phone's line; the phone's end clears everything of the call.
    QFETCH(int, mode);
    QFETCH(bool, ctiFirst);
    ScriptedPrompts prompts;
    Phone p{MSETTINGS::AppMode(mode)};
    const QString number = QStringLiteral("0612345");

    qint64 line = -1;
    if (ctiFirst) {
        p.ctiIncoming(QStringLiteral("c1"), number, QStringLiteral("Anna"));
        // A CTI report alone shows nothing; the line appears only when the phone rings.
        QVERIFY(p.view().ringingLines().isEmpty());
        line = p.ringIn(QStringLiteral("c1"), number, QStringLiteral("Phone name"));
    } else {
        line = p.ringIn(QStringLiteral("c1"), number, QStringLiteral("Phone name"));
        // Shown at once with the phone's data; the softphone opens its
        // balloon, the desk phone waits for the CTI server's report.
        QCOMPARE(p.view().ringingLines().keys(), QList<qint64>{line});
        // Before the CTI half joins, the ringing widget has no call id, and the phone record waits
        // in the pending table.
        QVERIFY(p.view().ringingLines().value(line)->getCallId().isEmpty());
        // Phone first: only the softphone opens its balloon now. After the join, both back-ends
        // have one.
        QCOMPARE(p.view().balloon(Balloon::IncomingCallBalloon, line) != nullptr, p.soft());
        QCOMPARE(p.model().pendingIncoming().size(), 1);
        p.ctiIncoming(QStringLiteral("c1"), number, QStringLiteral("Anna"));
    }
    QVERIFY(line >= 0);
    QCOMPARE(p.view().ringingLines().keys(), QList<qint64>{line});
    wdgIncomingCallLine *ringing = p.view().ringingLines().value(line);
    QCOMPARE(ringing->getCallId(), QStringLiteral("c1"));
    QCOMPARE(ringing->getRemoteChannel(), QStringLiteral("PJSIP/trunk-c1"));
    QVERIFY(p.view().balloon(Balloon::IncomingCallBalloon, line));
    // The join updates the one ringing widget rather than adding a second, and it empties the
    // pending table.
    QCOMPARE(p.stack->count(), 1);
    QVERIFY(p.model().pendingIncoming().isEmpty());

    if (ctiFirst) {
        p.ctiAnswered(QStringLiteral("c1"), number, QStringLiteral("Anna"));
        // CTI first: the answered report waits; no active line appears until the phone reports the
        // connection.
        QVERIFY(p.view().activeLines().isEmpty());
        p.connected(QStringLiteral("c1"), number);
    } else {
        p.connected(QStringLiteral("c1"), number);
        QCOMPARE(p.view().activeLines().keys(), QList<qint64>{line});
        // Status 1 means in conversation, even before the CTI data arrives.
        QCOMPARE(p.view().activeLines().value(line)->getCallStatus(), 1);
        p.ctiAnswered(QStringLiteral("c1"), number, QStringLiteral("Anna"));
    }
    QVERIFY(p.view().ringingLines().isEmpty());
    QCOMPARE(p.view().activeLines().keys(), QList<qint64>{line});
    wdgActiveLine *active = p.view().activeLines().value(line);
    QCOMPARE(active->getCallId(), QStringLiteral("c1"));
    QCOMPARE(active->getLocalChannel(), QStringLiteral("PJSIP/201-c1"));
    QCOMPARE(p.stack->count(), 1);
    QCOMPARE(p.stack->currentWidget(), active);
    QVERIFY(p.model().callRecords().value(line).answered);
    QCOMPARE(p.model().currentLine(), line);
    QVERIFY(p.model().pendingAnswered().isEmpty());

    // Set so the test can see that the end of the call clears it.
    p.field->setPlaceholderText(QStringLiteral("Digita il numero a cui trasferire"));
    p.ended(QStringLiteral("c1"), number);
    QVERIFY(p.view().activeLines().isEmpty());
    QVERIFY(p.model().callRecords().isEmpty());
    QVERIFY(p.field->placeholderText().isEmpty());
    // Polled, since the stack may empty only once the event loop has run.
    QTRY_COMPARE(p.stack->count(), 0);
    if (p.desk)
        QVERIFY(p.desk->lineIds().isEmpty());
}

void TestCallEvents::reportsOutsideTheirModeAreIgnored_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<int>("mode");
    // Back-end 2 is the softphone and 1 the desk phone; mode 0 is CTI-only, as the row names say.
    QTest::newRow("softphone report in CTI-only mode") << 2 << 0;
    QTest::newRow("softphone report in desk-phone mode") << 2 << 1;
    QTest::newRow("desk-phone report in CTI-only mode") << 1 << 0;
    QTest::newRow("desk-phone report in softphone mode") << 1 << 2;
}

void TestCallEvents::reportsOutsideTheirModeAreIgnored()
{
    QFETCH(int, backEnd);
    QFETCH(int, mode);
    ScriptedPrompts prompts;
    Phone p{MSETTINGS::AppMode(backEnd), mode};
    // A ring, an outgoing call and a connection all go through; none may leave a widget or a
    // pending record.
    p.ringIn(QStringLiteral("c1"), QStringLiteral("0612345"));
    p.dialOut(QStringLiteral("c2"), QStringLiteral("203"));
    p.connected(QStringLiteral("c2"), QStringLiteral("203"));
    QVERIFY(p.view().ringingLines().isEmpty());
    QVERIFY(p.view().activeLines().isEmpty());
    QVERIFY(p.model().pendingIncoming().isEmpty());
    QVERIFY(p.model().pendingOutgoing().isEmpty());
    QVERIFY(p.model().pendingAnswered().isEmpty());
    QCOMPARE(p.stack->count(), 0);
}

void TestCallEvents::outgoingCallDuringAttendedTransferIsTheConsultation_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("softphone") << 2;
    QTest::newRow("desk phone") << 1;
}

void TestCallEvents::outgoingCallDuringAttendedTransferIsTheConsultation()
{
    QFETCH(int, mode);
    ScriptedPrompts prompts;
    Phone p{MSETTINGS::AppMode(mode)};
    const qint64 first = p.talking(QStringLiteral("c1"), QStringLiteral("0612345"));
    // Without a transfer an outgoing call is just a call.
    const qint64 plain = p.dialOut(QStringLiteral("c2"), QStringLiteral("202"));
    QCOMPARE(p.controller().consultationLine(), qint64(-1));
    p.ended(QStringLiteral("c2"), QStringLiteral("202"));

    // Once the first line is marked for attended transfer, the next outgoing call becomes its
    // consultation.
    p.controller().requestTransferEstablishedCall(first);
    const qint64 consultation = p.dialOut(QStringLiteral("c3"), QStringLiteral("203"));
    QVERIFY(consultation != plain && consultation != first);
    QCOMPARE(p.controller().attendedTransferLine(), first);
    QCOMPARE(p.controller().consultationLine(), consultation);
    wdgActiveLine *line = p.view().activeLines().value(consultation);
    QVERIFY(line);
    // The consultation starts with status 0 (starting) and transfer role 1.
    QCOMPARE(line->getCallStatus(), 0);
    QCOMPARE(line->getRemoteNum(), QStringLiteral("203"));
    QCOMPARE(line->transferRole(), 1);
}

void TestCallEvents::newCallOnALineStillShown_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("replaced");
    // Statuses 3 (ended) and -1 (error) only show how a call finished, so the widget gets
    // replaced. Statuses 1 and 0 belong to live calls.
    QTest::newRow("ended") << 3 << true;
    QTest::newRow("error") << -1 << true;
    QTest::newRow("in conversation") << 1 << false;
    QTest::newRow("starting") << 0 << false;
}

void TestCallEvents::newCallOnALineStillShown()
{
    // The softphone numbers its lines again: a new call on a line whose old
    // widget only shows how it ended replaces that widget; a live one stays.
    QFETCH(int, status);
    QFETCH(bool, replaced);
    ScriptedPrompts prompts;
    Phone p(MSETTINGS::AppModeSoftphone);
    const qint64 line = p.dialOut(QStringLiteral("c1"), QStringLiteral("202"));
    QPointer<wdgActiveLine> old = p.view().activeLines().value(line);
    p.model().setStatus(line, status);
    QCOMPARE(old->getCallStatus(), status);
    // Emitted with the same line index directly, bypassing `sipLine()`, so the new call lands on
    // the old call's line.
    emit p.softEngine->sigIncomingAudioCall(line, QStringLiteral("0612345"), QString());
    if (replaced) {
        QVERIFY(!p.view().activeLines().contains(line));
        QCOMPARE(p.view().ringingLines().keys(), QList<qint64>{line});
        // The old widget is deleted later, so the test waits for the `QPointer` to clear.
        QTRY_VERIFY(!old);
    } else {
        QCOMPARE(p.view().activeLines().value(line), old.data());
        QVERIFY(p.view().ringingLines().isEmpty());
        // When refused, the incoming report is not kept as pending either.
        QVERIFY(p.model().pendingIncoming().isEmpty());
    }
}

void TestCallEvents::finishedReportDropsOnlyItsLine()
{
    // Records the CTI half never joined wait per number; the end of a line
    // drops that line's record only, the first in number order.
    ScriptedPrompts prompts;
    Phone p(MSETTINGS::AppModeSoftphone);
    MctiCallDetails r;
    r.lineId = 2;
    p.model().pendingIncoming().store(QStringLiteral("0600"), r, PendingCalls::Side::Phone);
    p.model().pendingIncoming().store(QStringLiteral("0700"), r, PendingCalls::Side::Phone);
    r.lineId = 3;
    p.model().pendingAnswered().store(QStringLiteral("0800"), r, PendingCalls::Side::Phone);
    p.model().pendingOutgoing().store(QStringLiteral("0500"), r, PendingCalls::Side::Phone);
    emit p.softEngine->sigCallTerminated(2);
    QVERIFY(p.model().pendingIncoming().recordsOf(QStringLiteral("0600")).isEmpty());
    QCOMPARE(p.model().pendingIncoming().recordsOf(QStringLiteral("0700")).size(), 1);
    QCOMPARE(p.model().pendingAnswered().size(), 1);
    QCOMPARE(p.model().pendingOutgoing().size(), 1);
    emit p.softEngine->sigCallTerminated(3);
    QVERIFY(p.model().pendingAnswered().isEmpty());
    QVERIFY(p.model().pendingOutgoing().isEmpty());
}

void TestCallEvents::missedAndCanceledCloseTheRingingLine_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("softphone, caller gave up") << 2;
    QTest::newRow("desk phone, missed") << 1;
}

void TestCallEvents::missedAndCanceledCloseTheRingingLine()
{
    QFETCH(int, mode);
    ScriptedPrompts prompts;
    Phone p{MSETTINGS::AppMode(mode)};
    // Counts missed-call notifications emitted while the ring is closed.
    QSignalSpy missed(&p.model(), &CallModel::missedCallNotification);
    const qint64 line = p.ringIn(QStringLiteral("c1"), QStringLiteral("0612345"));
    QCOMPARE(p.view().ringingLines().size(), 1);
    if (p.soft())
        emit p.softEngine->sigCallCanceled(int(line));
    else
        emit p.cti->phoneEventMissedCall(QStringLiteral("0612345"), QString(), QStringLiteral("c1"));
    QVERIFY(p.view().ringingLines().isEmpty());
    QVERIFY(p.model().pendingIncoming().isEmpty());
    QTRY_COMPARE(p.stack->count(), 0);
    // A PBX whose firmware is not known (nor new enough to announce missed
    // calls itself) gets the notice from the client.
    QCOMPARE(missed.count(), 1);
}

// ---------------------------------------------------------------- hold and retrieve

void TestCallEvents::holdConfirmationSwapsTheWidgets_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("softphone") << 2;
    QTest::newRow("desk phone") << 1;
}

void TestCallEvents::holdConfirmationSwapsTheWidgets()
{
    QFETCH(int, mode);
    ScriptedPrompts prompts;
    Phone p{MSETTINGS::AppMode(mode)};
    const qint64 a = p.talking(QStringLiteral("c1"), QStringLiteral("0611111"));
    const qint64 b = p.talking(QStringLiteral("c2"), QStringLiteral("0622222"));
    wdgActiveLine *first = p.view().activeLines().value(a);
    wdgActiveLine *second = p.view().activeLines().value(b);
    // Active widgets sit in the stack in the order the calls were answered.
    QCOMPARE(p.stack->indexOf(first), 0);
    QCOMPARE(p.stack->indexOf(second), 1);

    // Asking changes nothing: only the phone's confirmation does.
    testsupport::clickButton(*first, QStringLiteral("btnHold"));
    QVERIFY(p.view().heldLines().isEmpty());

    p.held(QStringLiteral("c1"), false);
    QCOMPARE(p.view().heldLines().keys(), QList<qint64>{a});
    wdgOnHoldLine *held = p.view().heldLines().value(a);
    // The held widget takes the active widget's stack index, 0. The active widget leaves the
    // stack, but it stays in the active map, hidden.
    QCOMPARE(p.stack->indexOf(held), 0);
    QCOMPARE(p.stack->currentIndex(), 0);
    QCOMPARE(p.stack->indexOf(first), -1);
    QCOMPARE(p.stack->indexOf(second), 1);
    QCOMPARE(p.view().activeLines().value(a), first);
    QVERIFY(!first->isVisibleTo(p.host));
    QCOMPARE(held->getLineId(), a);
    QCOMPARE(held->getCallId(), QStringLiteral("c1"));
    QCOMPARE(held->getRemoteNum(), QStringLiteral("0611111"));
    QCOMPARE(held->getRemoteChannel(), QStringLiteral("PJSIP/trunk-c1"));
    const QString account = testsupport::child<QLabel>(*held, QStringLiteral("lblAccountInfo"))->text();
    // The account label is filled only on the softphone.
    QCOMPARE(account, p.soft() ? QStringLiteral("SIP Account: 201") : QString());
    QCOMPARE(p.model().heldOrder(), QList<qint64>{a});
    // A held line is no longer the current line, so with the other call still talking the current
    // line is -1.
    QCOMPARE(p.model().currentLine(), qint64(-1));

    // A second confirmation for the held line replaces its held widget.
    p.held(QStringLiteral("c1"), false);
    QPointer<wdgOnHoldLine> replaced(held);
    held = p.view().heldLines().value(a);
    // The repeated confirmation puts a new held widget at the same index; the stack count and
    // `heldOrder` do not grow.
    QVERIFY(held != replaced.data());
    QCOMPARE(p.stack->indexOf(held), 0);
    QCOMPARE(p.stack->count(), 2);
    QCOMPARE(p.model().heldOrder(), QList<qint64>{a});
    QTRY_VERIFY(!replaced);

    // The line in a transfer keeps its widgets.
    p.held(QStringLiteral("c2"), false);
    // `heldOrder` keeps the lines in the order they were held.
    QCOMPARE(p.model().heldOrder(), (QList<qint64>{a, b}));
    p.controller().requestTransferEstablishedCall(b);
    QCOMPARE(p.controller().attendedTransferLine(), b);
    // A resume confirmed for the transfer line keeps its held widget and its place in `heldOrder`.
    p.held(QStringLiteral("c2"), true);
    QCOMPARE(p.model().heldOrder(), (QList<qint64>{a, b}));
    p.controller().cancelCallTranfer(b, false);

    // Retrieved: the active widget is back where the held one was.
    QPointer<wdgOnHoldLine> gone(held);
    // Retrieving "c1" puts its old active widget back at index 0. The line becomes current with
    // status 1, and the held widget is deleted later.
    p.held(QStringLiteral("c1"), true);
    QVERIFY(!p.view().heldLines().contains(a));
    QCOMPARE(p.stack->indexOf(first), 0);
    QCOMPARE(p.stack->currentIndex(), 0);
    QVERIFY(first->isVisibleTo(p.host));
    QCOMPARE(first->getCallStatus(), 1);
    QCOMPARE(p.model().currentLine(), a);
    QCOMPARE(p.model().heldOrder(), QList<qint64>{b});
    QTRY_VERIFY(!gone);

    // A held call that ends takes its held widget along.
    QPointer<wdgOnHoldLine> heldB = p.view().heldLines().value(b);
    // Ending a held call removes its held widget and its `heldOrder` entry, which leaves only line
    // a's widget in the stack.
    p.ended(QStringLiteral("c2"), QStringLiteral("0622222"));
    QVERIFY(p.view().heldLines().isEmpty());
    QVERIFY(p.model().heldOrder().isEmpty());
    QTRY_VERIFY(!heldB);
    QCOMPARE(p.stack->count(), 1);
}

void TestCallEvents::retrieveFromTheHeldLine()
{
    // The retrieve button of a held line: the line in conversation is put on
    // hold without a question, then the phone is asked to retrieve.
    ScriptedPrompts prompts;
    // The desk phone is used so the commands can be read from `sent`.
    Phone p(MSETTINGS::AppModeDeskPhone);
    const qint64 a = p.talking(QStringLiteral("c1"), QStringLiteral("0611111"));
    p.held(QStringLiteral("c1"), false);
    p.talking(QStringLiteral("c2"), QStringLiteral("0622222"));
    // Clears the commands the setup produced, so only the button's commands are compared.
    p.sent.clear();
    // On a held line this button retrieves the call.
    testsupport::clickButton(*p.view().heldLines().value(a), QStringLiteral("btnHold"));
    QVERIFY(prompts.shown.isEmpty());
    // The talking call is put on hold first, then the held one is resumed. Desk-phone commands
    // name the call id, not the line.
    QCOMPARE(p.sent, (QList<PhoneCommand>{PhoneCommand{QStringLiteral("hold"), QStringLiteral("c2"), {}, {}, {}},
                                          PhoneCommand{QStringLiteral("resume"), QStringLiteral("c1"), {}, {}, {}}}));
    // Nothing moves before the phone confirms.
    QVERIFY(p.view().heldLines().contains(a));
}

void TestCallEvents::anotherCallAlert_data()
{
    QTest::addColumn<QList<int>>("statuses"); // lines 0, 1, ...; 9: held; 2: held for a transfer
    QTest::addColumn<bool>("askUser");
    QTest::addColumn<bool>("skipTransferring");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("requests"); // what each line was asked, in line order

    const QString busy = QStringLiteral("new call question");
    // The text the recording port logs when the only live call is still starting and would be
    // closed.
    const QString starting = QStringLiteral("new call question, closing");
    QTest::newRow("one talking, one held: yes")
        << QList<int>{1, 9} << true << true << true << busy << 0 << QStringList{"hold", ""};
    // Answering no returns -1 and sends nothing.
    QTest::newRow("one talking: no") << QList<int>{1} << true << true << false << busy << -1 << QStringList{""};
    QTest::newRow("only one starting: yes hangs it up")
        << QList<int>{0} << true << true << true << starting << 0 << QStringList{"hangup"};
    // A lone consultation setup with skipping on leaves the transfer line untouched and asks
    // nothing.
    QTest::newRow("consultation call leaves the transfer alone")
        << QList<int>{2} << true << true << true << QString() << 0 << QStringList{""};
    QTest::newRow("answering during a transfer")
        << QList<int>{2, 1} << true << false << true << busy << 0 << QStringList{"cancel,hold", ""};
    // Without asking, every live line is put on hold.
    QTest::newRow("without asking") << QList<int>{1, 1} << false << false << false << QString() << 0
                                    << QStringList{"hold", "hold"};
    QTest::newRow("nothing live") << QList<int>{9} << true << false << false << QString() << 0 << QStringList{""};
}

void TestCallEvents::anotherCallAlert()
{
    QFETCH(QList<int>, statuses);
    QFETCH(bool, askUser);
    QFETCH(bool, skipTransferring);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(int, result);
    QFETCH(QStringList, requests);
    ScriptedPrompts prompts;
    RecordingPort port;
    port.b.mode = MSETTINGS::AppModeSoftphone;
    port.b.engine = true;
    // With a port given, commands reach `port.sent` as space-separated strings instead of the
    // engine.
    Phone p(MSETTINGS::AppModeSoftphone, -1, &port);
    QList<qint64> lines;
    for (int i = 0; i < statuses.size(); ++i) {
        // On a fresh fixture call "c<i>" gets softphone line i, with the number "06<i>".
        const qint64 l = p.talking(QStringLiteral("c%1").arg(i), QStringLiteral("06%1").arg(i));
        lines << l;
        // The state is set after the call is answered: 9 confirms a hold, 2 requests a transfer,
        // and any other value is set as the status.
        if (statuses.at(i) == 9)
            p.held(QStringLiteral("c%1").arg(i), false);
        else if (statuses.at(i) == 2)
            p.controller().requestTransferEstablishedCall(l);
        else
            p.model().setStatus(l, statuses.at(i));
    }
    // Read before the call, since a cancelled transfer leaves `attendedTransferLine()` at -1
    // afterwards.
    const qint64 transferred = p.controller().attendedTransferLine();
    port.sent.clear();
    port.newCallAnswer = answer;
    QCOMPARE(p.controller().anotherCallAlert(askUser, skipTransferring), result);
    QStringList asked;
    for (qint64 l : lines) {
        QString done;
        // The transfer line gets "cancel," first when the call cancelled its transfer.
        if (l == transferred && p.controller().attendedTransferLine() == -1)
            done += QStringLiteral("cancel,");
        for (const QString &command : port.sent) {
            // A command such as "engine hold 1" splits into words: word 1 is the request and word
            // 2 the line it goes to.
            const QStringList parts = command.split(QLatin1Char(' '));
            if (parts.value(2) == QString::number(l))
                done += parts.value(1);
        }
        asked << done;
    }
    QCOMPARE(asked, requests);
    // The filter matches substrings, so it also catches the "closing" form of the question. At
    // most one question may be logged.
    QCOMPARE(port.events.filter(QStringLiteral("new call question")),
             question.isEmpty() ? QStringList() : QStringList{question});
    // The question goes through the recording port, so the prompt service shows nothing.
    QVERIFY(prompts.shown.isEmpty());
}

void TestCallEvents::newCallQuestion_data()
{
    QTest::addColumn<bool>("closing");
    QTest::addColumn<QString>("text");
    QTest::newRow("a call in conversation") << false
                                            << "Attualmente si è impegnati in un'altra conversazione.\nSi desidera "
                                               "mettere in attesa la chiamata in corso e avviarne una nuova?";
    QTest::newRow("a call being set up") << true
                                         << "Attualmente si sta avviando un'altra conversazione.\nSi desidera "
                                            "chiudere la chiamata in corso e avviarne una nuova?";
}

void TestCallEvents::newCallQuestion()
{
    // The window's port asks the question before a second call.
    QFETCH(bool, closing);
    QFETCH(QString, text);
    ScriptedPrompts prompts;
    Phone p(MSETTINGS::AppModeSoftphone);
    prompts.answerNext(QMessageBox::Yes);
    // A scripted Yes makes `confirmNewCall` return true, and the next No makes it return false.
    // Only the first prompt's fields are compared.
    QVERIFY(p.port().confirmNewCall(closing, nullptr));
    prompts.answerNext(QMessageBox::No);
    QVERIFY(!p.port().confirmNewCall(closing, nullptr));
    QCOMPARE(prompts.shown.size(), 2);
    const PromptService::Message &m = prompts.shown.first().message;
    QCOMPARE(m.title, QStringLiteral("Deskline - Nuova chiamata"));
    QCOMPARE(m.text, text);
    QCOMPARE(m.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so the new call is not started unless the user picks Yes.
    QCOMPARE(m.defaultButton, QMessageBox::No);
}

void TestCallEvents::lineGoneDuringTheQuestion()
{
    // While the question is open the call asked about ends at the far end:
    // afterwards it is skipped, the other one is still put on hold.
    ScriptedPrompts prompts;
    RecordingPort port;
    port.b.mode = MSETTINGS::AppModeSoftphone;
    port.b.engine = true;
    Phone p(MSETTINGS::AppModeSoftphone, -1, &port);
    p.talking(QStringLiteral("c0"), QStringLiteral("0600"));
    const qint64 second = p.talking(QStringLiteral("c1"), QStringLiteral("0611"));
    port.sent.clear();
    // Runs while the question is open. It ends the first call and flushes deferred deletions so
    // its widget is really gone before the answer.
    port.duringPrompt = [&p] {
        p.ended(QStringLiteral("c0"), QStringLiteral("0600"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QCOMPARE(p.controller().anotherCallAlert(true, false), 0);
    QCOMPARE(port.events.filter(QStringLiteral("new call question")).size(), 1);
    // The ended line is skipped, and only the remaining line gets a hold command.
    QCOMPARE(port.sent, QStringList{QStringLiteral("engine hold %1").arg(second)});
    QCOMPARE(p.view().activeLines().keys(), QList<qint64>{second});
}

// ---------------------------------------------------------------- SIP errors

void TestCallEvents::sipErrorOnALine_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("ringing");
    // An empty expectation means the line keeps its widget and its status text.
    QTest::addColumn<QString>("shown"); // empty: the line is left as it was
    QTest::newRow("busy") << 486 << false << "Occupato (486)";
    QTest::newRow("not found") << 404 << false << "Numero non trovato (404)";
    QTest::newRow("payment required") << 402 << false << "Errore (402)";
    QTest::newRow("request terminated") << 487 << false << "";
    QTest::newRow("no transaction") << 481 << false << "";
    QTest::newRow("on a ringing line") << 486 << true << "";
}

void TestCallEvents::sipErrorOnALine()
{
    QFETCH(int, code);
    QFETCH(bool, ringing);
    QFETCH(QString, shown);
    ScriptedPrompts prompts;
    Phone p(MSETTINGS::AppModeSoftphone);
    const qint64 line = ringing ? p.ringIn(QStringLiteral("c1"), QStringLiteral("0612345"))
                                : p.dialOut(QStringLiteral("c1"), QStringLiteral("0612486"));
    QPointer<QWidget> widget = ringing ? static_cast<QWidget *>(p.view().ringingLines().value(line))
                                       : static_cast<QWidget *>(p.view().activeLines().value(line));
    const QString before = p.shownStatus(line);
    // "Busy Here" is sent with every code; the shown text comes from the code table, not from this
    // reason.
    emit p.softEngine->sigSipErrorReceived(int(line), code, QStringLiteral("Busy Here"));

    // On a ringing line even 486 just closes the line, with no error shown.
    if (ringing) {
        // Only the ringing line closes.
        QVERIFY(p.view().ringingLines().isEmpty());
        QTRY_VERIFY(!widget);
        return;
    }
    // Ignored codes (487, 481) leave the widget and its text as they were.
    if (shown.isEmpty()) {
        QCOMPARE(p.view().activeLines().value(line), widget.data());
        QCOMPARE(p.shownStatus(line), before);
        return;
    }
    // The line leaves the maps; its widget stays with the error for a while.
    auto *active = qobject_cast<wdgActiveLine *>(widget.data());
    QVERIFY(!p.view().activeLines().contains(line));
    QCOMPARE(active->getCallStatus(), -1);
    QCOMPARE(testsupport::child<QLabel>(*active, QStringLiteral("lblCallStatus"))->text(), shown);
    QCOMPARE(p.stack->indexOf(active), 0);
    // The engine's end of the call changes nothing of it.
    emit p.softEngine->sigCallTerminated(int(line));
    QCOMPARE(p.stack->indexOf(active), 0);
    auto *timer = testsupport::child<QTimer>(*active, QStringLiteral("errorDisplayTimer"));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5000);
    // Restarted at 1 ms so the test need not wait the full 5000 ms; the widget then goes away and
    // the stack empties.
    timer->start(1);
    QTRY_VERIFY(!widget);
    QCOMPARE(p.stack->count(), 0);
}

// ---------------------------------------------------------------- notices

void TestCallEvents::channelStatusRenamesItsLine_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("its channel") << "PJSIP/trunk-c1" << true;
    QTest::newRow("another channel") << "PJSIP/trunk-zz" << false;
    // Phone-only lines have no channel yet: an empty one names none.
    QTest::newRow("no channel") << "" << false;
}

void TestCallEvents::channelStatusRenamesItsLine()
{
    QFETCH(QString, channel);
    QFETCH(bool, renamed);
    ScriptedPrompts prompts;
    Phone p(MSETTINGS::AppModeSoftphone);
    const qint64 line = p.talking(QStringLiteral("c1"), QStringLiteral("0611"));
    // Dialled with no CTI report, so this line has no channel. The empty-channel row must not
    // match it.
    const qint64 phoneOnly = p.dialOut(QStringLiteral("c2"), QStringLiteral("0622"));
    ChannelStatus s;
    s.channel = channel;
    s.number = QStringLiteral("0699");
    s.name = QStringLiteral("Centralino");
    // Only a channel equal to the first line's remote channel changes its number and name; the
    // phone-only line keeps its number in every row.
    p.model().onChannelStatusRecvd(s);
    QCOMPARE(p.view().activeLines().value(line)->getRemoteNum(),
             renamed ? QStringLiteral("0699") : QStringLiteral("0611"));
    QCOMPARE(p.view().activeLines().value(line)->getRemoteName() == QLatin1String("Centralino"), renamed);
    QCOMPARE(p.view().activeLines().value(phoneOnly)->getRemoteNum(), QStringLiteral("0622"));
}

void TestCallEvents::parkNoticeAndEngineError()
{
    ScriptedPrompts prompts;
    Phone p(MSETTINGS::AppModeSoftphone);
    // The party's text is shown as it came, placeholders and all.
    p.port().recvdParkCallNotify(QStringLiteral("0612 %2"), QStringLiteral("701"), QStringLiteral("45"));
    QCOMPARE(prompts.trayMessages.size(), 1);
    QCOMPARE(prompts.trayMessages.first().text,
             QStringLiteral("La chiamata in corso con 0612 %2 è stata parcheggiata sulla stanza di parcheggio 701 con "
                            "un timeout di 45 secondi."));
    // Each field of the tray notice is compared: the application's long name as title, an
    // information icon and an 8000 ms display.
    QCOMPARE(prompts.trayMessages.first().title, MSETTINGS::getLongApplicationName());
    QCOMPARE(prompts.trayMessages.first().icon, QSystemTrayIcon::Information);
    QCOMPARE(prompts.trayMessages.first().msecs, 8000);

    // The engine's report: shown once its delivery has returned.
    p.port().sipEngineErrorMessageReceived(-12);
    QVERIFY(prompts.shown.isEmpty());
    QTRY_COMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.first().message.kind, PromptService::Kind::Critical);
    QCOMPARE(prompts.shown.first().message.title, QStringLiteral("Deskline - Errore critico"));
    QCOMPARE(prompts.shown.first().message.text, QStringLiteral("Il motore SIP ha restituito il seguente errore: -12"));
}

// Provides `main()` for this test class; the moc include after it is needed because
// `TestCallEvents` is declared in this file.
DESKLINE_TEST_MAIN(TestCallEvents)
#include "tst_callevents.moc"
