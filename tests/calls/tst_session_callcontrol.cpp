// Call actions of a main window logged in to the simulated PBX in CTI-only
// mode, driven as the user drives them (line buttons, keys, balloons, the
// number field, a local program on the API port), checked against the
// commands the PBX received.
#include "../apiserver/apiclient.h"
#include "apiserver/clientapiserver.h"
#include "calls/callmodel.h"
#include "callsview/callcontrol.h"
#include "callsview/calllines.h"
#include "callsview/rapidcall.h"
#include "mainwindow/customshortcut.h"
#include "programlog.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "settings/msettingsstore.h"
#include "testmain.h"
#include "widgets/balloonboard.h"
#include "widgets/customlineedit.h"
#include "widgets/wdgactiveline.h"
#include "widgets/wdgballoonmessage.h"
#include "widgets/wdgincomingcallline.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QCompleter>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QJsonObject>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>

using namespace sessiontest;

namespace
{

// Each spy entry is the argument list of one commandReceived emission: argument 1 is the command
// name and argument 2 its JSON payload. The payloads come back in arrival order, or as an empty
// list.
QList<QJsonObject> commandsNamed(const QSignalSpy &spy, const QString &name)
{
    QList<QJsonObject> found;
    for (const QList<QVariant> &c : spy) {
        if (c.at(1).toString() == name)
            found << c.at(2).toJsonObject();
    }
    return found;
}

QPushButton *button(QWidget *w, const char *name)
{
    // A null widget gives nullptr, so callers can pass a lookup that may have failed and then
    // check the result with QVERIFY.
    return w ? w->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
}

// Prompts that show each text question as the program builds it and note
// how wide it opens and how wide its title needs it: the title in bold, as
// title bars draw it, beside the bar's icon and buttons.
class ShowingTextPrompts : public ScriptedPrompts
{
public:
    // One measured prompt. titleNeeds is the width of the title in bold plus five title-bar
    // heights, which stand in for the bar's icon and buttons.
    struct Seen {
        QString title;
        int width = 0;
        int titleNeeds = 0;
    };
    QList<Seen> seen;

    QString getText(QWidget *parent, const QString &title, const QString &label, const QString &initial, bool password,
                    bool *ok) override
    {
        {
            // The inner block destroys the measured dialog before the scripted answer is produced,
            // so only one dialog exists at a time.
            const std::unique_ptr<QInputDialog> dialog =
                DefaultPromptService::textDialog(parent, title, label, initial, password);
            dialog->show();
            // If the dialog is never exposed nothing is recorded, and the test's check of
            // seen.size() then fails instead of using a hidden dialog's size.
            if (QTest::qWaitForWindowExposed(dialog.get())) {
                QFont bold = dialog->font();
                bold.setBold(true);
                const int bar = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog.get());
                seen << Seen{dialog->windowTitle(), dialog->width(),
                             QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 5 * bar};
            }
            dialog->hide();
        }
        // The answer still comes from ScriptedPrompts, so answers queued with textNext apply as
        // usual.
        return ScriptedPrompts::getText(parent, title, label, initial, password, ok);
    }
};

// An outside caller rings 201 and the user takes the call on the phone.
wdgActiveLine *answeredCall(MPGui &w, PbxSimulator &sim, const QString &from)
{
    CallLines *calls = w.callLines();
    CallModel *model = w.callModel();
    // The answered call is detected by the number of active lines growing, which is why the count
    // is taken before the call rings.
    const int before = calls->activeLines().size();
    sim.injectIncomingCall(from, QStringLiteral("201"));
    // Each step returns nullptr when its wait times out, so every caller checks the pointer.
    if (!QTest::qWaitFor([calls] { return !calls->ringingLines().isEmpty(); }, testsupport::kConditionWaitMs))
        return nullptr;
    if (!sim.answerRinging(QStringLiteral("201")))
        return nullptr;
    if (!QTest::qWaitFor([calls, before] { return calls->activeLines().size() > before; },
                         testsupport::kConditionWaitMs))
        return nullptr;
    // The result is the active line for the model's current line; value() gives nullptr if that
    // line is not among the active ones.
    return calls->activeLines().value(model->currentLine());
}

} // namespace

// Every test builds its own fixture, prompts and window, so no state carries over between slots.
class TestSessionCallControl : public QObject
{
    Q_OBJECT

private slots:
    void endKeyHangsUpTheCurrentCall();
    void parkFromTheLine();
    void blindTransferFromALocalProgram();
    void ringingCallForwarded_data();
    void ringingCallForwarded();
    void forwardDialogHoldsItsTitle();
    void keypadTypesIntoTheNumberField();
    void enterKeepsTheRecentNumbers();
    void copiedNumberOffersACall();
    void droppedNumberIsDialled();
};

void TestSessionCallControl::endKeyHangsUpTheCurrentCall()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    useDemoAccount(w, *f.sim);
    QTemporaryDir traceDir;
    const QString tracePath = traceDir.filePath(QStringLiteral("trace.jsonl"));
    QVERIFY(f.sim->setTraceFile(tracePath));
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    wdgActiveLine *line = answeredCall(w, *f.sim, QStringLiteral("0612345"));
    QVERIFY(line);
    const QString callId = line->getCallId();

    customShortcut *end = w.shortcuts().value(QStringLiteral("End"));
    QVERIFY(end);
    // Emitting activated directly runs the shortcut's action without sending a key press.
    emit end->activated();
    QTRY_COMPARE(commandsNamed(commands, QStringLiteral("hangupCall")).size(), 1);
    // The one hangupCall must carry the call id of the line answered above.
    QCOMPARE(commandsNamed(commands, QStringLiteral("hangupCall")).first().value(QStringLiteral("callId")).toString(),
             callId);
    QTRY_VERIFY(w.callLines()->activeLines().isEmpty());
    QTRY_COMPARE(f.sim->activeCallCount(), 0);
    // Tracing is stopped before the file is opened for reading.
    f.sim->stopTrace();
    QFile trace(tracePath);
    QVERIFY(trace.open(QIODevice::ReadOnly));
    QVERIFY(trace.readAll().contains("\"cmd\":\"hangupCall\""));
}

void TestSessionCallControl::parkFromTheLine()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    useDemoAccount(w, *f.sim);
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    wdgActiveLine *line = answeredCall(w, *f.sim, QStringLiteral("0612345"));
    QVERIFY(line);
    const QString callId = line->getCallId();
    // The line's park request (its button is offered with a phone back-end;
    // the PBX parks the call on the CTI path).
    emit line->sigAskForParkCall(line->getLineId());
    QTRY_COMPARE(commandsNamed(commands, QStringLiteral("parkCall")).size(), 1);
    QCOMPARE(commandsNamed(commands, QStringLiteral("parkCall")).first().value(QStringLiteral("callId")).toString(),
             callId);
    // The PBX parks the caller and ends the user's call.
    QTRY_VERIFY(w.callLines()->activeLines().isEmpty());
}

// The first request asks to transfer to "203;x". Only one redirectCall may reach the PBX, and it
// must come from the second request, so the invalid target sends nothing.
void TestSessionCallControl::blindTransferFromALocalProgram()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    useDemoAccount(w, *f.sim);
    ClientApiServer *server = w.localApiServer();
    QVERIFY(server);
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    wdgActiveLine *line = answeredCall(w, *f.sim, QStringLiteral("0612345"));
    QVERIFY(line);
    const QString remoteChannel = line->getRemoteChannel();
    QVERIFY(!remoteChannel.isEmpty());

    // A target that is no number reaches nothing.
    apitest::ApiClient bad;
    // The reply to this request is not read; the proof that it did nothing is the single
    // redirectCall counted below.
    bad.exchange(server->serverPort(), apitest::httpPost(apitest::apiBody(
                                           QStringLiteral("<transfercall><xferTo>203;x</xferTo></transfercall>"),
                                           QStringLiteral("demo"), apitest::md5("demo"))));
    apitest::ApiClient client;
    client.exchange(server->serverPort(), apitest::httpPost(apitest::apiBody(
                                              QStringLiteral("<transfercall><xferTo>203</xferTo></transfercall>"),
                                              QStringLiteral("demo"), apitest::md5("demo"))));
    QTRY_COMPARE(commandsNamed(commands, QStringLiteral("redirectCall")).size(), 1);
    const QJsonObject sent = commandsNamed(commands, QStringLiteral("redirectCall")).first();
    // A transfer from the API redirects the caller's remote channel, not the call id.
    QCOMPARE(sent.value(QStringLiteral("target")).toString(), remoteChannel);
    QCOMPARE(sent.value(QStringLiteral("number")).toString(), QStringLiteral("203"));
    // The caller goes on to 203; the user's line ends.
    QTRY_VERIFY(w.callLines()->activeLines().isEmpty());
    // The one call left in the simulator is the caller's new call to 203.
    QCOMPARE(f.sim->activeCallCount(), 1);
}

void TestSessionCallControl::ringingCallForwarded_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("forwardedTo"); // empty: the call keeps ringing
    QTest::newRow("forwarded") << "203" << true << "203";
    QTest::newRow("cancelled") << "203" << false << "";
    // This text is confirmed but refused because it is not a valid number, so no redirectCall is
    // sent.
    QTest::newRow("not a number") << "203&x" << true << "";
}

void TestSessionCallControl::ringingCallForwarded()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(QString, forwardedTo);
    // Desk-phone mode before a desk-phone driver exists: the ringing line
    // offers to forward, and the PBX carries it out.
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config(QStringLiteral("demo"), QStringLiteral("demo"), 1)};
    QVERIFY(startAndLogin(w));
    useDemoAccount(w, *f.sim);
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    CallLines *calls = w.callLines();
    f.sim->injectIncomingCall(QStringLiteral("0612345"), QStringLiteral("201"));
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    // The line id is kept so the call's balloon can be looked up once the call is forwarded.
    const qint64 lineId = calls->ringingLines().firstKey();
    wdgIncomingCallLine *ringing = calls->ringingLines().first();
    const QString callId = ringing->getCallId();

    // The answer is queued before the click because the prompt is asked during the click itself,
    // as the request count checked straight after shows.
    prompts.textNext(typed, confirmed);
    QWidget *from = ringing;
    QPushButton *transfer = button(from, "btnTransferCall");
    QVERIFY(transfer && transfer->isVisibleTo(from) && transfer->isEnabled());
    QTest::mouseClick(transfer, Qt::LeftButton);
    QCOMPARE(prompts.textRequests.size(), 1);
    // Only the end of the title is checked; what comes before " - " is not part of the check.
    QVERIFY(prompts.textRequests.first().first.endsWith(QStringLiteral(" - Inoltro di chiamata")));
    QCOMPARE(prompts.textRequests.first().second, QStringLiteral("Numero a cui vuoi trasferire la chiamata:"));
    if (forwardedTo.isEmpty()) {
        // When nothing should happen there is no condition to poll, so a fixed wait comes before
        // checking that no command arrived.
        QTest::qWait(200);
        QVERIFY(commandsNamed(commands, QStringLiteral("redirectCall")).isEmpty());
        QCOMPARE(calls->ringingLines().size(), 1);
        // A refused number is said so; a cancelled dialog says nothing.
        QCOMPARE(prompts.texts().count(QStringLiteral("\"%1\" non è un numero valido.").arg(typed)), confirmed ? 1 : 0);
        return;
    }
    QTRY_COMPARE(commandsNamed(commands, QStringLiteral("redirectCall")).size(), 1);
    const QJsonObject sent = commandsNamed(commands, QStringLiteral("redirectCall")).first();
    // Forwarding a ringing call targets its call id, unlike the API transfer above, which targets
    // the remote channel.
    QCOMPARE(sent.value(QStringLiteral("target")).toString(), callId);
    QCOMPARE(sent.value(QStringLiteral("number")).toString(), forwardedTo);
    QTRY_VERIFY(calls->ringingLines().isEmpty());
    QTRY_VERIFY(!calls->balloon(Balloon::IncomingCallBalloon, lineId));
}

void TestSessionCallControl::keypadTypesIntoTheNumberField()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    auto *field = widgetOf<CustomLineEdit>(w, QStringLiteral("edtCallerNumber"));
    QVERIFY(field);
    // Each keypad button appends its own character, which gives "20*#".
    for (const char *key : {"bt2", "bt0", "btAst", "btPound"})
        QTest::mouseClick(widgetOf<QPushButton>(w, QString::fromLatin1(key)), Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("20*#"));
}

void TestSessionCallControl::enterKeepsTheRecentNumbers()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    auto *field = widgetOf<CustomLineEdit>(w, QStringLiteral("edtCallerNumber"));
    QStandardItemModel *recent = w.rapidCall()->recentNumbers();
    // The tester reports any inconsistency in the recent-numbers model as a QtTest failure while
    // the test runs.
    QAbstractItemModelTester tester(recent, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto enter = [field](const QString &number) {
        field->setText(number);
        emit field->sigEnter();
    };
    enter(QStringLiteral("203"));
    enter(QStringLiteral("204"));
    // "203" is entered twice, so the three Enter presses send three newCall commands but leave two
    // rows, with the latest "203" at the top.
    enter(QStringLiteral("203"));
    QTRY_COMPARE(commandsNamed(commands, QStringLiteral("newCall")).size(), 3);
    QCOMPARE(recent->rowCount(), 2);
    QCOMPARE(recent->index(0, 0).data().toString(), QStringLiteral("203"));
    // The field is cleared after a number is dialled.
    QVERIFY(field->text().isEmpty());
    // What cannot be dialled stays in the field and is not remembered.
    enter(QStringLiteral("203;reboot"));
    QCOMPARE(field->text(), QStringLiteral("203;reboot"));
    QCOMPARE(recent->rowCount(), 2);
    // The field's completer suggests from the same recent-numbers model.
    QCOMPARE(field->completer()->model(), recent);
}

void TestSessionCallControl::copiedNumberOffersACall()
{
    SessionFixture f;
    f.writeCtiSettings({{QStringLiteral("CopyToCall"), 1}});
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QVERIFY(w.store()->isCopyToCallEnabled());
    // The test waits until the extensions are loaded, so that "203" is recognised as internal
    // rather than offered as an outside number.
    QTRY_VERIFY(w.resolveContactNumber(QStringLiteral("203"))); // the extensions are known
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    BalloonBoard *board = w.balloonBoard();
    QClipboard *clipboard = QGuiApplication::clipboard();

    // Text that is no number (a password, say) opens nothing and is not logged.
    clipboard->setText(QStringLiteral("correct horse battery staple"));
    // A fixed wait stands in for an event that should never come: no balloon must appear.
    QTest::qWait(700);
    QVERIFY(board->balloonsMap().isEmpty());
    // An internal extension is never offered.
    clipboard->setText(QStringLiteral("203"));
    QTest::qWait(700);
    QVERIFY(board->balloonsMap().isEmpty());

    clipboard->setText(QStringLiteral("Tel. +39 0612-345678"));
    // The balloon is keyed by the cleaned number: "Tel. ", the space and the hyphen are removed
    // and the leading plus is kept.
    const Balloon::KeyPair key(Balloon::CopyToCallBalloon, QStringLiteral("+390612345678"));
    QTRY_VERIFY(board->balloonsMap().value(key));
    wdgBalloonMessage *balloon = board->balloonsMap().value(key);
    QCOMPARE(balloon->message(), QStringLiteral("Clicca sul pulsante per chiamare\n+390612345678 (chiamata esterna)"));
    QTest::mouseClick(button(balloon, "btnStartCall"), Qt::LeftButton);
    QTRY_COMPARE(commandsNamed(commands, QStringLiteral("newCall")).size(), 1);
    const QJsonObject sent = commandsNamed(commands, QStringLiteral("newCall")).first();
    // When the call is placed the plus becomes "00", so "+390612345678" is sent as
    // "00390612345678".
    QCOMPARE(sent.value(QStringLiteral("number")).toString(), QStringLiteral("00390612345678"));
    QCOMPARE(sent.value(QStringLiteral("prefix")).toInt(), int(CTILIB::PrefixExternal));

    const QByteArray log = testsupport::programLogText(f.dir.path());
    // The log must not be empty, so it was written, yet it must contain neither the copied text
    // nor the digits of the copied number.
    QVERIFY(!log.isEmpty());
    QVERIFY(!log.contains("horse"));
    QVERIFY(!log.contains("390612345678"));
}

void TestSessionCallControl::droppedNumberIsDialled()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    auto drop = [&w](const QString &text) {
        QMimeData data;
        data.setText(text);
        // The drop as the window receives it once the drag manager has
        // chosen it as the target.
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // QWidget::event is protected, so the event is delivered through the public
        // QObject::event, which still dispatches to the window's override.
        static_cast<QObject &>(w).event(&event);
    };
    QVERIFY(w.acceptDrops());
    QTRY_VERIFY(w.resolveContactNumber(QStringLiteral("203"))); // the extensions are known
    drop(QStringLiteral("Mario Rossi"));
    drop(QStringLiteral("06 12.34"));
    drop(QStringLiteral("203"));
    // Three drops give two calls: "Mario Rossi" is not dialled, "06 12.34" is cleaned to "061234",
    // and "203" is dialled as it is.
    QTRY_COMPARE(commandsNamed(commands, QStringLiteral("newCall")).size(), 2);
    QCOMPARE(commandsNamed(commands, QStringLiteral("newCall")).at(0).value(QStringLiteral("number")).toString(),
             QStringLiteral("061234"));
    QCOMPARE(commandsNamed(commands, QStringLiteral("newCall")).at(1).value(QStringLiteral("number")).toString(),
             QStringLiteral("203"));
}

// The forward dialog opens wide enough for a window manager to show its
// whole title ("DESKLINE EDITION - Inoltro di chiamata"), not cut in its
// middle.
void TestSessionCallControl::forwardDialogHoldsItsTitle()
{
    SessionFixture f;
    ShowingTextPrompts prompts;
    MPGui w{f.config(QStringLiteral("demo"), QStringLiteral("demo"), 1)};
    QVERIFY(startAndLogin(w));
    useDemoAccount(w, *f.sim);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CallLines *calls = w.callLines();
    f.sim->injectIncomingCall(QStringLiteral("0612345"), QStringLiteral("201"));
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    wdgIncomingCallLine *ringing = calls->ringingLines().first();
    // The prompt is cancelled, so the call keeps ringing, as the last check confirms.
    prompts.textNext(QString(), false);
    QPushButton *forward = button(ringing, "btnTransferCall");
    QVERIFY(forward && forward->isVisibleTo(ringing));
    QTest::mouseClick(forward, Qt::LeftButton);
    QCOMPARE(prompts.seen.size(), 1);
    const ShowingTextPrompts::Seen &dialog = prompts.seen.first();
    QVERIFY(dialog.title.endsWith(QStringLiteral(" - Inoltro di chiamata")));
    // On failure the message reports both widths.
    QVERIFY2(dialog.width >= dialog.titleNeeds,
             qPrintable(QStringLiteral("%1 wide, its title needs %2").arg(dialog.width).arg(dialog.titleNeeds)));
    QCOMPARE(calls->ringingLines().size(), 1);
}

DESKLINE_TEST_MAIN(TestSessionCallControl)
#include "tst_session_callcontrol.moc"
