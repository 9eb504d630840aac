// The call pipeline without a main window: the call model with its line
// view and controller on widgets of their own, the settings store, a session,
// a directory fake and the queues' answers, driven by the CTI server's
// reports and the pipeline steps.
#include "callstack.h"
#include "ctilib.h"
#include "offlinecallparts.h"
#include "recordingport.h"
#include "scriptedprompts.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"
#include "testmain.h"
#include "widgets/wdgactiveline.h"
#include "widgets/wdgballoonmessage.h"
#include "widgets/wdgincomingcallline.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace
{

// A CallDirectory whose answers come from two containers the tests fill: a number is an extension
// only if it is in `extensions`, a contact is found only by an exact key in `contacts`, and every
// BLF state is -1.
class FakeDirectory : public CallDirectory
{
public:
    QSet<QString> extensions;
    QMap<QString, ContactDetails> contacts;
    bool isExtension(const QString &number) const override { return extensions.contains(number); }
    // Each lookup returns a new heap copy of the stored details, owned by the returned shared
    // pointer; a number with no entry gives a null pointer.
    QSharedPointer<ContactDetails> resolveContactNumber(const QString &number) const override
    {
        if (!contacts.contains(number))
            return QSharedPointer<ContactDetails>();
        return QSharedPointer<ContactDetails>(new ContactDetails(contacts.value(number)));
    }
    int blfState(const QString &) const override { return -1; }
};

// The queues' answers: their pause state and the pause requests, as the
// supervisor panel would take them.
struct Pipeline : public OfflineCallParts, public CallModel::Queues {
    NoPhones phones;
    FakeDirectory directory;
    // Records what the pipeline sends outward; the constructor sets its back-end mode, and
    // attendedTransferLosesALine reads its placeholder text.
    RecordingPort port;
    // Built in the constructor once the store and port are set up; model(), view() and
    // controller() dereference it, so they are only usable after construction.
    std::unique_ptr<CallStack> calls;
    // The widget stack with one page per shown line; the tests compare its page count with the
    // number of lines on screen.
    QStackedWidget *stack = nullptr;
    // What queuesPausedAny reports; a test sets it to stand for queues the user had paused
    // already.
    bool pausedByUser = false;
    // Every pause or resume request in the order it arrived, as (pause, reason) pairs, so a test
    // can check both how many requests were made and their sequence.
    QList<QPair<bool, QString>> pauses;

    QString queueName(const QString &) const override { return QString(); }
    bool queuesPausedAny() const override { return pausedByUser; }
    // Requests are only recorded, never acted on, so queuesPausedAny keeps answering from
    // pausedByUser alone.
    void pauseQueuesForCalls(bool pause, const QString &reason) override { pauses << qMakePair(pause, reason); }

    CallModel &model() { return *calls->model; }
    CallLines &view() { return *calls->lines; }
    CallController &controller() { return *calls->controller; }

    // The call handling of a window in `mode`; the port's back-ends are the
    // mode's, a softphone engine included.
    explicit Pipeline(bool pauseOnQueueCall = false, MSETTINGS::AppMode mode = MSETTINGS::AppModeCtiOnly)
        : OfflineCallParts({{QStringLiteral("CTI/PauseOnIncomingCall"), int(pauseOnQueueCall)}})
    {
        // Pause settings are switched on before the stack is built; the store entry
        // CTI/PauseOnIncomingCall handed to the base carries pauseOnQueueCall as 0 or 1.
        store->setPauseSettingsEnabled(true);
        port.b.mode = mode;
        // Only the softphone mode gets an engine; the other modes leave it off.
        port.b.engine = mode == MSETTINGS::AppModeSoftphone;
        // The Pipeline passes itself as the Queues, so every pause request from the model lands in
        // `pauses`.
        calls.reset(new CallStack(mode, *store, session, *cti, phones, directory, *this, &port));
        stack = calls->stack;
        // A failed log-in records the failure and returns from the constructor, but the object
        // still exists, so the calling test runs on and fails at a later check.
        QVERIFY(logIn(0));
    }

    // A call answered on a line read from its channel.
    void answered(qint64 line, const QString &number)
    {
        model().processAnsweredCall(
            line, QStringLiteral("uid-%1").arg(line), QString(), QStringLiteral("201"), number, QString(),
            QStringLiteral("PJSIP/trunk-%1").arg(line + 100, 8, 16, QLatin1Char('0')), QStringLiteral("201"),
            QStringLiteral("PJSIP/201-%1").arg(line, 8, 16, QLatin1Char('0')), true);
    }
};

} // namespace

class TestCallLines : public QObject
{
    Q_OBJECT

private slots:
    void sameLineProcessedTwice();
    void callerPresentation_data();
    void callerPresentation();
    void attendedTransferLosesALine_data();
    void attendedTransferLosesALine();
    void localChannelChange_data();
    void localChannelChange();
    void queuesPausedForAQueueCallAreResumed_data();
    void queuesPausedForAQueueCallAreResumed();
    void phoneDrivenReportsWaitPerNumber();
    void phoneAndCtiReportsJoin_data();
    void phoneAndCtiReportsJoin();
    void removeAllLinesDropsRecords();
};

// An identical incoming report for the same line must be absorbed: one ringing line, one stack
// page, one count in the counter, one action URL and one balloon.
void TestCallLines::sameLineProcessedTwice()
{
    ScriptedPrompts prompts;
    Pipeline p;
    MctiActionMap actions;
    MctiAction a;
    a.event = MctiAction::IncomingCall;
    // Both placeholders are filled from the resolved call: the expected URL has the number 612 and
    // the directory's name, not the reported name "X".
    a.actionText = QStringLiteral("https://crm.local/?n=<callernum>&name=<callername>");
    MctiActions::insert(actions, a);
    p.store->setActions(actions);
    p.directory.contacts.insert(QStringLiteral("612"), ContactDetails{QStringLiteral("Anna Neri"), {}, {}});
    // The same line, uid and channel both times, so only the line id can make the second report a
    // repeat.
    for (int i = 0; i < 2; ++i)
        p.model().processIncomingCall(7, QStringLiteral("u7"), QStringLiteral("612"), QStringLiteral("X"), QString(),
                                      QStringLiteral("201"), QStringLiteral("PJSIP/201-00000007"),
                                      CTILIB::CallAttrExternal, QString(), QString());
    QCOMPARE(p.view().ringingLines().size(), 1);
    QCOMPARE(p.stack->count(), 1);
    QCOMPARE(p.model().ringingCounters().directExternal(), 1);
    // ScriptedPrompts collects every URL the incoming-call action opens, so the count shows the
    // action ran once.
    QCOMPARE(prompts.urls.size(), 1);
    QCOMPARE(prompts.urls.first().toString(), QStringLiteral("https://crm.local/?n=612&name=Anna Neri"));
    QCOMPARE(p.view().balloonCount(), 1);
    // Ending the call drops the counter at once, but the balloon goes later, so its count is
    // polled with QTRY.
    p.model().finalizeCall(7);
    QCOMPARE(p.model().ringingCounters().directExternal(), 0);
    QTRY_COMPARE(p.view().balloonCount(), 0);
}

void TestCallLines::callerPresentation_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("balloon");
    QTest::addColumn<QString>("lineName");
    QTest::addColumn<QString>("extraRow");
    // With the outside prefix "0" set by the test, "0612" becomes "612", which the directory
    // resolves; the contact's name replaces the reported "X" on the line and in the balloon.
    QTest::newRow("outside prefix stripped, contact found") << "0612"
                                                            << "X" << 0x2 << "Chiamata in arrivo da:\nAnna Neri (612)"
                                                            << "Anna Neri"
                                                            << "";
    // "0201" is a listed extension, so the prefix stays and the balloon shows the reported name
    // with the full number.
    QTest::newRow("extension keeps its number") << "0201"
                                                << "Front desk" << 0x1 << "Chiamata in arrivo da:\nFront desk (0201)"
                                                << "Front desk"
                                                << "";
    // When the reported name equals the stripped number, the balloon shows the number once instead
    // of "655 (655)".
    QTest::newRow("name equal to the number") << "0655"
                                              << "655" << 0x2 << "Chiamata in arrivo da:\n655"
                                              << "655"
                                              << "";
    // A name of the form R:<extension>:<name> is split: the name goes to the line label and the
    // balloon, the extension to the return row.
    QTest::newRow("transferred call returning")
        << "0777"
        << "R:201:Front desk" << 0x202 << "Chiamata in arrivo da:\nFront desk (777)"
        << "Front desk"
        << "Ritorno da: 201";
    // With an empty name, the line label falls back to the number as reported ("0888") while the
    // balloon uses the stripped "888"; the queue name passed in gives the extra row.
    QTest::newRow("queue call") << "0888"
                                << "" << 0x42 << "Chiamata in arrivo da:\n888"
                                << "0888"
                                << "Coda: Supporto";
}

void TestCallLines::callerPresentation()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(int, flags);
    QFETCH(QString, balloon);
    QFETCH(QString, lineName);
    QFETCH(QString, extraRow);
    ScriptedPrompts prompts;
    Pipeline p;
    // Every number in the rows starts with this prefix, so each row shows whether it is stripped.
    p.session.receiveServiceCodes({{CTILIB::SdcOutsideLinePrefix, QStringLiteral("0")}});
    p.directory.extensions << QStringLiteral("0201");
    p.directory.contacts.insert(QStringLiteral("612"), ContactDetails{QStringLiteral("Anna Neri"), {}, {}});
    // The queue name "Supporto" is only passed when the flags carry the queue bit, so the other
    // rows have no queue info.
    const bool queue = flags & CTILIB::CallAttrQueue;
    p.model().processIncomingCall(3, QStringLiteral("u3"), number, name, QString(), QStringLiteral("201"),
                                  QStringLiteral("PJSIP/201-00000003"), CTILIB::CallAttributeFlags(flags),
                                  queue ? QStringLiteral("Supporto") : QString(), QString());
    wdgBalloonMessage *b = p.view().balloon(Balloon::IncomingCallBalloon, 3);
    QVERIFY(b);
    QCOMPARE(b->message(), balloon);
    // The cast gives null if the balloon carries another kind of info, and the QVERIFY stops the
    // row there.
    const auto *info = dynamic_cast<const Balloon::IncomingCallBaloonInfo *>(b->balloonInfo());
    QVERIFY(info);
    // The balloon keeps the number as reported for dialling back, even where its text shows the
    // stripped one.
    QCOMPARE(info->num2call, number);
    wdgIncomingCallLine *line = p.view().ringingLines().value(3);
    QCOMPARE(line->findChild<QLabel *>(QStringLiteral("lblSpeaker"))->text(), lineName);
    QCOMPARE(line->getRemoteNum(), number); // the number as reported
    QString row;
    // Queue info is read first, so a line carrying both pieces would be compared by its queue row.
    if (!line->getQueueInfo().isEmpty())
        row = QStringLiteral("Coda: ") + line->getQueueInfo();
    else if (!line->getXferReturnInfo().isEmpty())
        row = QStringLiteral("Ritorno da: ") + line->getXferReturnInfo();
    QCOMPARE(row, extraRow);
    // The record keeps what the PBX reported.
    QCOMPARE(p.model().callRecords().value(3).remoteNum, number);
    QCOMPARE(p.model().callRecords().value(3).remoteName, name);
}

void TestCallLines::attendedTransferLosesALine_data()
{
    QTest::addColumn<bool>("heldLineEnds");
    QTest::newRow("the held line ends") << true;
    QTest::newRow("the consultation call ends") << false;
}

void TestCallLines::attendedTransferLosesALine()
{
    QFETCH(bool, heldLineEnds);
    ScriptedPrompts prompts;
    Pipeline p(false, MSETTINGS::AppModeSoftphone);
    p.calls->window.show();
    p.answered(10, QStringLiteral("0611"));
    p.answered(30, QStringLiteral("0633"));
    // Line 10 is held for an attended transfer to 203; the phone places the
    // consultation call on line 20, which answers.
    p.controller().requestTransferEstablishedCall(10);
    p.controller().attendedTransferCall(QStringLiteral("203"), 10);
    p.model().phoneOutgoingCall(20, QStringLiteral("203"));
    p.answered(20, QStringLiteral("203"));
    wdgActiveLine *consult = p.view().activeLines().value(20);
    // The consultation line's transfer role becomes -1 once it turns into an ordinary call.
    QCOMPARE(consult->transferRole(), 1);
    QCOMPARE(p.controller().attendedTransferLine(), qint64(10));
    QCOMPARE(p.controller().consultationLine(), qint64(20));
    QCOMPARE(p.stack->count(), 3);

    if (heldLineEnds) {
        p.model().finalizeCall(10);
        // The consultation call goes on as an ordinary call, where it was.
        wdgActiveLine *now = p.view().activeLines().value(20);
        QVERIFY(now);
        // The consultation line's widget is replaced, not reused, while keeping the call's number
        // and id.
        QVERIFY(now != consult);
        QCOMPARE(now->transferRole(), -1);
        QCOMPARE(now->getCallStatus(), 1);
        QCOMPARE(now->getRemoteNum(), QStringLiteral("203"));
        QCOMPARE(now->getCallId(), QStringLiteral("uid-20"));
        QCOMPARE(p.stack->currentWidget(), now);
        QCOMPARE(p.stack->count(), 2);
        QCOMPARE(p.model().currentLine(), qint64(20));
        QCOMPARE(p.controller().attendedTransferLine(), qint64(-1));
        QCOMPARE(p.controller().consultationLine(), qint64(-1));
        QVERIFY(!p.view().activeLines().contains(10));
    } else {
        p.model().finalizeCall(20);
        // The held line asks again for a transfer target.
        wdgActiveLine *held = p.view().activeLines().value(10);
        QCOMPARE(held->getCallStatus(), 2);
        QCOMPARE(p.port.placeholder, QStringLiteral("Digita il numero a cui trasferire"));
        QCOMPARE(p.controller().attendedTransferLine(), qint64(10));
        QCOMPARE(p.controller().consultationLine(), qint64(-1));
        QCOMPARE(p.stack->count(), 2);
    }
}

// The line id is read from the new channel's hex suffix: "0000000b" gives 11; "PJSIP/201" has no
// suffix and keeps 10; "0000001e" gives 30, which the other call holds, so 10 stays; the
// phone-owned row keeps 10 even with a readable suffix.
void TestCallLines::localChannelChange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("newChannel");
    QTest::addColumn<qint64>("expectedId");
    QTest::newRow("CTI-owned: new id") << 0 << "PJSIP/201-0000000b" << qint64(11);
    QTest::newRow("CTI-owned: unreadable keeps the id") << 0 << "PJSIP/201" << qint64(10);
    QTest::newRow("CTI-owned: taken id keeps the id") << 0 << "PJSIP/201-0000001e" << qint64(10);
    QTest::newRow("phone-owned keeps the phone's id") << 2 << "PJSIP/201-0000000b" << qint64(10);
}

// The same widget and record must move under the new id together with the current line, while the
// other call stays untouched.
void TestCallLines::localChannelChange()
{
    QFETCH(int, mode);
    QFETCH(QString, newChannel);
    QFETCH(qint64, expectedId);
    ScriptedPrompts prompts;
    Pipeline p(false, MSETTINGS::AppMode(mode));
    p.answered(30, QStringLiteral("0633"));
    p.answered(10, QStringLiteral("0611"));
    wdgActiveLine *line = p.view().activeLines().value(10);
    QCOMPARE(p.model().currentLine(), qint64(10));

    p.model().updateLineLocalInfo(10, newChannel);
    QCOMPARE(p.view().activeLines().size(), 2);
    QCOMPARE(p.view().activeLines().value(expectedId), line);
    QCOMPARE(line->getLineId(), expectedId);
    QCOMPARE(line->getLocalChannel(), newChannel);
    QCOMPARE(p.model().callRecords().value(expectedId).remoteNum, QStringLiteral("0611"));
    QCOMPARE(p.model().callRecords().value(expectedId).localChannel, newChannel);
    QCOMPARE(p.model().callRecords().value(30).remoteNum, QStringLiteral("0633"));
    QCOMPARE(p.model().currentLine(), expectedId);
    // A suffix that cannot be read must not store the line under -1.
    QVERIFY(!p.view().activeLines().contains(-1));
}

void TestCallLines::queuesPausedForAQueueCallAreResumed_data()
{
    QTest::addColumn<bool>("pausedByUser");
    QTest::newRow("paused for the calls") << false;
    QTest::newRow("already paused by the user") << true;
}

// Two queue calls answered one after the other must cause at most one pause request, and the
// resume must come only after the last of them ends.
void TestCallLines::queuesPausedForAQueueCallAreResumed()
{
    QFETCH(bool, pausedByUser);
    ScriptedPrompts prompts;
    Pipeline p(true);
    QVERIFY(p.logIn(1));
    p.pausedByUser = pausedByUser;
    QVERIFY(p.store->isPauseOnInQueueCallRequired());
    const CTILIB::CallAttributeFlags queueCall = CTILIB::CallAttrExternal | CTILIB::CallAttrQueue;
    // Each line gets an incoming queue report and then its answer, with numbers 0611 and 0612.
    for (qint64 line : {1, 2}) {
        p.model().processIncomingCall(line, QStringLiteral("u%1").arg(line), QStringLiteral("061%1").arg(line),
                                      QString(), QString(), QStringLiteral("600"),
                                      QStringLiteral("PJSIP/201-%1").arg(line), queueCall, QStringLiteral("Supporto"),
                                      QString());
        p.answered(line, QStringLiteral("061%1").arg(line));
    }
    using Pauses = QList<QPair<bool, QString>>;
    const Pauses none;
    const Pauses paused{qMakePair(true, QStringLiteral("PauseOnQueueCall"))};
    // Queues the user had already paused get no request at all, neither a pause nor a resume.
    QCOMPARE(p.pauses, pausedByUser ? none : paused);
    p.model().finalizeCall(1);
    QCOMPARE(p.pauses.size(), pausedByUser ? 0 : 1); // the other queue call is still up
    p.model().finalizeCall(2);
    const Pauses resumed{qMakePair(true, QStringLiteral("PauseOnQueueCall")),
                         qMakePair(false, QStringLiteral("PauseOnQueueCall"))};
    // The resume carries the same reason as the pause it undoes.
    QCOMPARE(p.pauses, pausedByUser ? none : resumed);
}

void TestCallLines::phoneDrivenReportsWaitPerNumber()
{
    // Softphone mode: the CTI server's reports of two withheld callers wait
    // for the phone's reports, one record each, and show no line yet.
    ScriptedPrompts prompts;
    Pipeline p(false, MSETTINGS::AppModeSoftphone);
    // Both reports share the local channel and carry no remote number, so both are filed under the
    // empty number.
    for (const char *uid : {"u1", "u2"}) {
        IncomingCallEvent e;
        e.uid = QString::fromLatin1(uid);
        e.localChannel = QStringLiteral("PJSIP/201-00000001");
        e.callType = CTILIB::CallAttrExternal;
        p.model().onCtisIncomingCall(e);
    }
    QVERIFY(p.view().ringingLines().isEmpty());
    const QList<MctiCallDetails> waiting = p.model().pendingIncoming().recordsOf(QString());
    // Two records, not one: a shared channel with an empty number does not merge the reports, and
    // their arrival order is kept.
    QCOMPARE(waiting.size(), 2);
    QCOMPARE(waiting.at(0).uid, QStringLiteral("u1"));
    QCOMPARE(waiting.at(1).uid, QStringLiteral("u2"));
    // No phone line is known yet, so the record's line id is -1.
    QCOMPARE(waiting.at(1).lineId, qint64(-1));
    QCOMPARE(waiting.at(1).direction, 1);
    // The end of the first call drops only its own record.
    FinishedCallEvent end;
    end.uid = QStringLiteral("u1");
    end.localChan = QStringLiteral("PJSIP/201-00000001");
    // Both records share the channel, so it is the uid that picks out u1's record.
    p.model().onCtisCallFinished(end);
    QCOMPARE(p.model().pendingIncoming().recordsOf(QString()).size(), 1);
    QCOMPARE(p.model().pendingIncoming().recordsOf(QString()).first().uid, QStringLiteral("u2"));
}

// Each kind of report in both orders, six rows in all.
void TestCallLines::phoneAndCtiReportsJoin_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ctiFirst");
    for (const char *kind : {"incoming", "outgoing", "answered"}) {
        QTest::addRow("%s, CTI first", kind) << QString::fromLatin1(kind) << true;
        QTest::addRow("%s, phone first", kind) << QString::fromLatin1(kind) << false;
    }
}

void TestCallLines::phoneAndCtiReportsJoin()
{
    // Softphone mode: whichever report comes second runs the pipeline step
    // with the CTI data on the phone's line.
    QFETCH(QString, kind);
    QFETCH(bool, ctiFirst);
    ScriptedPrompts prompts;
    Pipeline p(false, MSETTINGS::AppModeSoftphone);
    // The phone's line id is 3, while the CTI channel's suffix 0x99 would give 153 if read as an
    // id, so the result shows which report supplied the line.
    const qint64 line = 3;
    const QString number = QStringLiteral("0612345");
    // Builds the CTI server's report of the row's kind; its uid u1 and its local channel are what
    // the joined line must carry.
    auto cti = [&] {
        if (kind == QLatin1String("incoming")) {
            IncomingCallEvent e;
            e.uid = QStringLiteral("u1");
            e.remoteNum = number;
            e.remoteName = QStringLiteral("Anna");
            e.localChannel = QStringLiteral("SIP/201-00000099");
            e.callType = CTILIB::CallAttrExternal;
            p.model().onCtisIncomingCall(e);
        } else if (kind == QLatin1String("outgoing")) {
            OriginateCallEvent e;
            e.uid = QStringLiteral("u1");
            e.calledNum = number;
            e.localChannel = QStringLiteral("SIP/201-00000099");
            p.model().onCtisOutgoingCall(e);
        } else {
            AnsweredCallEvent e;
            e.uid = QStringLiteral("u1");
            e.remoteNum = number;
            e.remoteName = QStringLiteral("Anna");
            e.localChan = QStringLiteral("SIP/201-00000099");
            e.isCallee = 1;
            p.model().onCtisCallEstablished(e);
        }
    };
    auto phone = [&] {
        if (kind == QLatin1String("incoming"))
            p.model().phoneIncomingCall(line, number, QString(), true);
        else if (kind == QLatin1String("outgoing"))
            p.model().phoneOutgoingCall(line, number);
        else
            p.model().phoneCallEstablished(line, number, QString());
    };
    if (ctiFirst) {
        cti();
        // Only the record waits; no line is shown yet.
        QVERIFY(p.view().ringingLines().isEmpty());
        QVERIFY(p.view().activeLines().isEmpty());
        phone();
    } else {
        phone();
        // The line is shown with the phone's data meanwhile.
        QCOMPARE(p.view().ringingLines().size() + p.view().activeLines().size(), 1);
        cti();
    }
    // Once both reports are in, nothing is left waiting in any of the three pending lists.
    QVERIFY(p.model().pendingIncoming().isEmpty());
    QVERIFY(p.model().pendingOutgoing().isEmpty());
    QVERIFY(p.model().pendingAnswered().isEmpty());
    if (kind == QLatin1String("incoming")) {
        QCOMPARE(p.view().ringingLines().keys(), QList<qint64>{line});
        QCOMPARE(p.view().ringingLines().value(line)->getCallId(), QStringLiteral("u1"));
        QCOMPARE(p.model().callRecords().value(line).uid, QStringLiteral("u1"));
        QCOMPARE(p.model().ringingCounters().directExternal(), 1);
    } else {
        QCOMPARE(p.view().activeLines().keys(), QList<qint64>{line});
        QCOMPARE(p.view().activeLines().value(line)->getCallId(), QStringLiteral("u1"));
        QCOMPARE(p.view().activeLines().value(line)->getLocalChannel(), QStringLiteral("SIP/201-00000099"));
        if (kind == QLatin1String("answered")) {
            QVERIFY(p.model().callRecords().value(line).answered);
            QCOMPARE(p.model().callRecords().value(line).direction, 1);
        }
    }
}

// Removing all lines also drops the call records, so answering a new call on the same line id runs
// the answered-call action again.
void TestCallLines::removeAllLinesDropsRecords()
{
    ScriptedPrompts prompts;
    Pipeline p;
    MctiActionMap actions;
    MctiAction a;
    a.event = MctiAction::AnsweredCall;
    a.actionText = QStringLiteral("https://crm.local/?n=<callernum>");
    MctiActions::insert(actions, a);
    p.store->setActions(actions);
    p.answered(5, QStringLiteral("0655"));
    QCOMPARE(prompts.urls.size(), 1);
    p.model().removeAllLines();
    QVERIFY(p.model().callRecords().isEmpty());
    QVERIFY(p.view().activeLines().isEmpty());
    // Line 5 used again by a new call: its answer runs its action.
    p.answered(5, QStringLiteral("0656"));
    QCOMPARE(prompts.urls.size(), 2);
}

DESKLINE_TEST_MAIN(TestCallLines)
#include "tst_calllines.moc"
