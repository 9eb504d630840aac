// Queues end to end: a main window logged in to the simulated PBX as a queue
// operator pauses and resumes his queues from the queues tab and the pause-all
// button; a supervisor sees the panel's tables fill and follow the PBX.
#include "ctilib.h"
#include "operatortable.h"
#include "queuesview/dlgreportthreshold.h"
#include "queuesview/mspmainwidget.h"
#include "queuesview/operatorcell.h"
#include "queuesview/operatorwidgets.h"
#include "queuesview/queuescontroller.h"
#include "queuesview/wdgqueues.h"
#include "queuesview/wdgqueuestats.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testmain.h"
#include "widgets/mainwindowicons.h"
#include "widgets/mpguiassets.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

using namespace sessiontest;
using namespace operatortable;

namespace
{
// Scans the simulator's own member list of the queue for the account and returns its paused flag.
// An unknown queue yields an empty list and so false, and so does an account that is not a member,
// so false alone does not prove the member exists.
bool simPaused(const PbxSimulator &sim, const QString &queueId, const QString &account)
{
    for (const QueueStatsMember &m : sim.data().queues.value(queueId).members) {
        if (m.memberId == account)
            return m.paused;
    }
    return false;
}

// Same scan as simPaused, but reports only whether the account is listed, which is what the add
// and remove tests wait on. It is false for a queue the simulator does not hold.
bool simMember(const PbxSimulator &sim, const QString &queueId, const QString &account)
{
    for (const QueueStatsMember &m : sim.data().queues.value(queueId).members) {
        if (m.memberId == account)
            return true;
    }
    return false;
}

// Builds the expected lamp image from a resource through MPGUI::ledPixmap, so that it can be
// compared with the shown pixmap by QImage equality, pixel by pixel.
QImage lamp(const QString &resource)
{
    return MPGUI::ledPixmap(QIcon(resource), resource).toImage();
}

// Takes a copy of the pixmap now on the main window's queue-state lamp (Qt::ReturnByValue) and
// converts it so it can be compared with lamp().
QImage shownLamp(const MPGui &w)
{
    return widgetOf<QLabel>(w, QStringLiteral("lblLedQueueStatus"))->pixmap(Qt::ReturnByValue).toImage();
}

// The queue-wide pause button is looked up only among gbGroup's direct children, so any btPause
// nested deeper, such as an account row's, is never returned. Returns nullptr when the box has no
// gbGroup.
QPushButton *boxPauseButton(wdgQueueStats *box)
{
    auto *group = box->findChild<QGroupBox *>(QStringLiteral("gbGroup"));
    return group ? group->findChild<QPushButton *>(QStringLiteral("btPause"), Qt::FindDirectChildrenOnly) : nullptr;
}

// Reads the OperatorCell stored under OperatorRoles::Cell. The item must exist, because a missing
// item is dereferenced here, so callers use it only on cells that hasCell or an earlier wait has
// shown to be present.
OperatorCell cellAt(QTableWidget *t, int row, int column)
{
    return t->item(row, column)->data(OperatorRoles::Cell).value<OperatorCell>();
}

// Clicks the pause button painted in an operator cell, as the user does.
void clickCellPause(QTableWidget *t, int row, int column)
{
    // scrollTo comes first so that visualRect gives an on-screen rectangle; for a cell outside the
    // viewport the click would land elsewhere.
    const QModelIndex index = t->model()->index(row, column);
    t->scrollTo(index);
    // The button's position is derived from the cell's rectangle by the delegate's own geometry
    // helper, so the click hits the painted button. The event goes to the viewport, which is where
    // an item view receives mouse input.
    const QPoint at = OperatorCellDelegate::geometry(t->visualRect(index)).button.center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// Each test builds its own fixture, scripted prompts and main window, so no state is carried from
// one test to the next.
class TestSessionQueues : public QObject
{
    Q_OBJECT

private slots:
    void operatorPausesOneQueueAndAll();
    void pauseAllWithoutAnswerGivesControlsBack();
    void supervisorTablesFill();
    void supervisorAddsAndRemovesMembers();
    void supervisorStatisticsForEachPeriod_data();
    void supervisorStatisticsForEachPeriod();
    void disconnectionEmptiesTheQueues();
    void reportSaved_data();
    void reportSaved();
};

// A queue operator's flow: pausing one queue from its box, resuming from the account row, then
// pausing and resuming every queue. Each change in the UI is awaited only after the simulator has
// recorded it.
void TestSessionQueues::operatorPausesOneQueueAndAll()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config(QStringLiteral("luca"), QStringLiteral("luca"))};
    QVERIFY(startAndLogin(w));
    // The "luca" account logs in with queue role 1, while the default account in the supervisor
    // tests gets role 2.
    QCOMPARE(w.currentQueueRole(), 1);
    auto *tab = widgetOf<wdgQueues>(w, QStringLiteral("queuesGui"));
    auto *status = widgetOf<QLabel>(w, QStringLiteral("lblQueueStatus"));
    auto *pauseAll = widgetOf<QPushButton>(w, QStringLiteral("btnPauseAll"));
    auto *tabs = widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    QWidget *queuePage = widgetOf<QWidget>(w, QStringLiteral("queueTabWidget"));

    // Luca (202) belongs to "Supporto" only; the page and the button come.
    QTRY_VERIFY(tabs->indexOf(queuePage) >= 0);
    // The label reads paused memberships over all memberships: Luca has one membership and none
    // paused, so "(0/1)". After the pause it becomes "(1/1)".
    QTRY_COMPARE(status->text(), QStringLiteral("Stato Code: ATTIVE (0/1)"));
    QVERIFY(!pauseAll->isHidden());
    QVERIFY(pauseAll->isEnabled());
    QCOMPARE(shownLamp(w), lamp(QStringLiteral(":/images/led_green.png")));
    // The page shown: its box, in the grid.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The page is made current directly rather than clicked, and the box count is then checked
    // without waiting: the box exists as soon as the page is shown.
    tabs->setCurrentWidget(queuePage);
    QCOMPARE(tab->queueCount(), 1);
    wdgQueueStats *box = tab->queueBox(QStringLiteral("600"));
    QVERIFY(box);
    QVERIFY(tab->gridLayout()->indexOf(box) >= 0);

    // The box's button pauses the queue; the PBX's report changes everything.
    QPushButton *boxButton = boxPauseButton(box);
    QVERIFY(boxButton);
    boxButton->click();
    // The test waits for the simulator's own state first, so the UI checks that follow test the
    // reaction to the PBX's report, not to the click.
    QTRY_VERIFY(simPaused(*f.sim, QStringLiteral("600"), QStringLiteral("202")));
    QTRY_COMPARE(status->text(), QStringLiteral("Stato Code: IN PAUSA (1/1)"));
    QCOMPARE(shownLamp(w), lamp(QStringLiteral(":/images/led_red.png")));
    QCOMPARE(box->findChild<QLabel *>(QStringLiteral("lblPauseStatus"))->text(),
             QStringLiteral("Stato sulla coda: IN PAUSA"));
    QCOMPARE(boxButton->text(), QStringLiteral("Riattiva"));

    // The account row asks for the opposite of the confirmed state and shows
    // the change only when the PBX reports it.
    wdgQueueAccount *row = box->accountRow(QStringLiteral("202"));
    QVERIFY(row);
    QVERIFY(row->isPaused());
    row->findChild<QPushButton *>(QStringLiteral("btPause"))->click();
    // Checked synchronously, before any event loop has run, so no report can have arrived yet and
    // the row must still show the confirmed pause.
    QVERIFY(row->isPaused());
    QTRY_VERIFY(!simPaused(*f.sim, QStringLiteral("600"), QStringLiteral("202")));
    QTRY_VERIFY(!row->isPaused());
    QTRY_COMPARE(status->text(), QStringLiteral("Stato Code: ATTIVE (0/1)"));

    // Pause on all queues, then resume.
    pauseAll->click();
    QTRY_VERIFY(simPaused(*f.sim, QStringLiteral("600"), QStringLiteral("202")));
    QTRY_COMPARE(status->text(), QStringLiteral("Stato Code: IN PAUSA (1/1)"));
    // After the report arrives the pause-all button is enabled again, so it can be used to resume.
    QVERIFY(pauseAll->isEnabled());
    // The tray tells the pause too.
    QVERIFY(w.systemTrayIcon()->toolTip().endsWith(QStringLiteral(" - In pausa")));
    // The pause-all action mirrors the confirmed state through its checked flag, and triggering it
    // while checked asks for the resume.
    QAction *pauseAllAction = actionNamed(w, QStringLiteral("pauseAllAction"));
    QVERIFY(pauseAllAction->isChecked());
    pauseAllAction->trigger();
    QTRY_VERIFY(!simPaused(*f.sim, QStringLiteral("600"), QStringLiteral("202")));
    QTRY_COMPARE(status->text(), QStringLiteral("Stato Code: ATTIVE (0/1)"));
    QVERIFY(pauseAll->isEnabled());
    QVERIFY(!pauseAllAction->isChecked());
    QCOMPARE(shownLamp(w), lamp(QStringLiteral(":/images/led_green.png")));
    QVERIFY(!w.systemTrayIcon()->toolTip().contains(QStringLiteral("pausa")));
    // The whole flow must pass without any prompt being shown to the user.
    QVERIFY(prompts.shown.isEmpty());
}

void TestSessionQueues::pauseAllWithoutAnswerGivesControlsBack()
{
    // The PBX does not act on the request: after the wait the controls are
    // usable again instead of staying disabled for good.
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config(QStringLiteral("luca"), QStringLiteral("luca"))};
    QVERIFY(startAndLogin(w));
    auto *status = widgetOf<QLabel>(w, QStringLiteral("lblQueueStatus"));
    QTRY_COMPARE(status->text(), QStringLiteral("Stato Code: ATTIVE (0/1)"));
    QueuesController *queues = w.queuesController();
    // Shortens the wait for the PBX's answer to 200 ms, so the test does not sit through the
    // default timeout.
    queues->setPauseAllTimeoutMs(200);
    // Luca's membership leaves the PBX's data: the request changes nothing.
    PbxSimData data = f.sim->data();
    // setData replaces the simulator's data as a whole, so a copy is edited and then pushed back.
    data.queues[QStringLiteral("600")].members.removeAt(1);
    f.sim->setData(data);
    auto *pauseAll = widgetOf<QPushButton>(w, QStringLiteral("btnPauseAll"));
    QTRY_VERIFY(!pauseAll->isHidden());
    // Attached before the click, so the pause-all command is counted however fast it is sent.
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    pauseAll->click();
    // The button is disabled at once, synchronously, while the answer is awaited.
    QVERIFY(!pauseAll->isEnabled());
    // No report ever comes, so only the 200 ms timeout can bring the button back; the menu action
    // is released with it.
    QTRY_VERIFY(pauseAll->isEnabled());
    QVERIFY(actionNamed(w, QStringLiteral("pauseAllAction"))->isEnabled());
    // The request reached the PBX (on a busy machine, maybe only after the wait).
    QTRY_VERIFY(commands.size() > 0);
}

// A supervisor opens the panel; the test then follows table contents, lamps and pauses as the
// simulator changes its data.
void TestSessionQueues::supervisorTablesFill()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QCOMPARE(w.currentQueueRole(), 2);
    // The panel does not exist until its button is first clicked.
    QVERIFY(!w.supervisorPanelWidget());
    widgetOf<QPushButton>(w, QStringLiteral("btnSVP"))->click();
    MspMainWidget *panel = w.supervisorPanelWidget();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    auto *queuesTable = panel->findChild<QTableWidget *>(QStringLiteral("tbQueues"));
    auto *operators = panel->findChild<QTableWidget *>(QStringLiteral("tbOperators"));
    // The testers check the models' consistency on every change for as long as they live, so a
    // wrong insert or remove signal fails the test.
    QAbstractItemModelTester queuesTester(queuesTable->model());
    QAbstractItemModelTester operatorsTester(operators->model());

    QTRY_COMPARE(queuesTable->columnCount(), 2);
    QCOMPARE(queuesTable->horizontalHeaderItem(0)->text(), QStringLiteral("Supporto"));
    QCOMPARE(queuesTable->horizontalHeaderItem(1)->text(), QStringLiteral("Vendite"));
    // Seven accounts and the add row.
    QTRY_COMPARE(operators->rowCount(), 8);
    // In the operators table the queue columns start at 2, Supporto at 2 and Vendite at 3; column
    // 1 holds the lamp, read below through its data and tooltip.
    QCOMPARE(headerColumn(operators, QStringLiteral("Vendite")), 3);
    const int row202 = operatorRow(operators, QStringLiteral("202"));
    QVERIFY(row202 >= 0);
    // 202 has a cell only under Supporto, because he is a member of that queue alone.
    QVERIFY(hasCell(operators, row202, 2));
    QVERIFY(!hasCell(operators, row202, 3));
    QVERIFY(qobject_cast<wdgNewOperator *>(operators->cellWidget(7, 2)));
    // Row 0 of the queues table is the waiting count, which is 0 before any event.
    QCOMPARE(queuesTable->item(0, 0)->text(), QStringLiteral("0"));
    // The supervisor is in both queues: both boxes and both memberships.
    auto *tab = widgetOf<wdgQueues>(w, QStringLiteral("queuesGui"));
    auto *tabs = widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    QTRY_VERIFY(tabs->indexOf(widgetOf<QWidget>(w, QStringLiteral("queueTabWidget"))) >= 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    tabs->setCurrentWidget(widgetOf<QWidget>(w, QStringLiteral("queueTabWidget")));
    QCOMPARE(tab->queueCount(), 2);
    QTRY_COMPARE(widgetOf<QLabel>(w, QStringLiteral("lblQueueStatus"))->text(),
                 QStringLiteral("Stato Code: ATTIVE (0/2)"));
    // Only the user's own memberships count in the global state.
    QCOMPARE(w.queuesController()->pauseMap().value(QStringLiteral("600")).keys(), QStringList{"201"});

    // Waiting calls reach the table, the total and the main window's counter.
    QVERIFY(f.sim->sendQueueEvent(QStringLiteral("601"), 3));
    QTRY_COMPARE(queuesTable->item(0, 1)->text(), QStringLiteral("3"));
    // (The statistics may show a queue's count before the event's turn
    // brings the total up to date.)
    QTRY_COMPARE(panel->findChild<QLabel *>(QStringLiteral("lblTotCall"))->text(), QStringLiteral("3"));
    QTRY_COMPARE(widgetOf<QLabel>(w, QStringLiteral("lblQueueCount"))->text(), QStringLiteral("3"));
    QTRY_COMPARE(tab->queueBox(QStringLiteral("601"))->findChild<QLabel *>(QStringLiteral("currentCallsValue"))->text(),
                 QStringLiteral("3"));

    // A busy lamp lights up and the operators are counted again.
    f.sim->setBlf(QStringLiteral("202"), 1);
    // Role 1009 holds the lamp's numeric state; the tooltips pair 8 with ringing and 0 with a free
    // extension.
    QTRY_COMPARE(operators->item(row202, 1)->data(1009).toInt(), 1);
    // Row 3, column 0 is Supporto's operator count, whose text changes to include "/1/" once 202
    // is busy.
    QTRY_VERIFY(queuesTable->item(3, 0)->text().contains(QStringLiteral("/1/")));
    f.sim->setBlf(QStringLiteral("202"), 8);
    QTRY_COMPARE(operators->item(row202, 1)->data(1009).toInt(), 8);
    QCOMPARE(operators->item(row202, 1)->toolTip(), QStringLiteral("L'interno sta squillando"));
    // The lamp follows the ringing animation's frames.
    QSignalSpy frames(panel->findChild<QMovie *>(QStringLiteral("ringingMovie")), &QMovie::frameChanged);
    // Waits for at least one frame of the ringing animation before checking that the lamp item is
    // flagged as ringing.
    QVERIFY(frames.wait(testsupport::kConditionWaitMs));
    QVERIFY(operators->item(row202, 1)->data(OperatorRoles::Ringing).toBool());
    f.sim->setBlf(QStringLiteral("202"), 0);
    QTRY_COMPARE(operators->item(row202, 1)->data(1009).toInt(), 0);
    QCOMPARE(operators->item(row202, 1)->toolTip(), QStringLiteral("Interno libero"));

    // A supervisor pauses an operator from his cell.
    QVERIFY(!cellAt(operators, row202, 2).paused);
    // Pausing from the cell changes the cell only after the simulator records it, as the following
    // waits check.
    clickCellPause(operators, row202, 2);
    QTRY_VERIFY(simPaused(*f.sim, QStringLiteral("600"), QStringLiteral("202")));
    QTRY_VERIFY(cellAt(operators, row202, 2).paused);
    QCOMPARE(cellAt(operators, row202, 2).pauseButtonText(), QStringLiteral("Riattiva"));
    // And resumes him.
    clickCellPause(operators, row202, 2);
    QTRY_VERIFY(!simPaused(*f.sim, QStringLiteral("600"), QStringLiteral("202")));
    QTRY_VERIFY(!cellAt(operators, row202, 2).paused);
    // Someone else's pause does not change the user's global state.
    QCOMPARE(widgetOf<QLabel>(w, QStringLiteral("lblQueueStatus"))->text(), QStringLiteral("Stato Code: ATTIVE (0/2)"));
}

// The supervisor adds 202 to Vendite through the cell's context menu and then removes him,
// checking the simulator, the cell, the data's signal and the model.
void TestSessionQueues::supervisorAddsAndRemovesMembers()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    widgetOf<QPushButton>(w, QStringLiteral("btnSVP"))->click();
    MspMainWidget *panel = w.supervisorPanelWidget();
    auto *operators = panel->findChild<QTableWidget *>(QStringLiteral("tbOperators"));
    QTRY_COMPARE(operators->rowCount(), 8);
    const int row = operatorRow(operators, QStringLiteral("202"));
    const int sales = headerColumn(operators, QStringLiteral("Vendite"));
    // The spy is on the panel's data, and exactly one member-added signal is expected for the one
    // add.
    QSignalSpy added(&panel->data(), &QueueData::sigQueueMemberAdded);
    // useMenu reports whether the named action could be used at that cell; the false it returns on
    // a static member's cell is checked at the end.
    QVERIFY(useMenu(operators, row, sales, QStringLiteral("addQueueMemberAction")));
    QTRY_VERIFY(simMember(*f.sim, QStringLiteral("601"), QStringLiteral("202")));
    QTRY_VERIFY(hasCell(operators, row, sales));
    // The new member's cell shows status 1.
    QCOMPARE(cellAt(operators, row, sales).status, 1);
    QCOMPARE(added.size(), 1);
    // memberQueues maps an account to the queue ids it belongs to; after the add, 202's list
    // includes 601.
    QVERIFY(panel->model().memberQueues.value(QStringLiteral("202")).contains(QStringLiteral("601")));
    // Someone else's membership stays out of the user's pause state.
    QVERIFY(!w.queuesController()->pauseMap().value(QStringLiteral("601")).contains(QStringLiteral("202")));

    QVERIFY(useMenu(operators, row, sales, QStringLiteral("removeQueueMemberAction")));
    QTRY_VERIFY(!simMember(*f.sim, QStringLiteral("601"), QStringLiteral("202")));
    QTRY_VERIFY(!hasCell(operators, row, sales));
    // Removing the Vendite membership leaves 202's Supporto cell in place.
    QVERIFY(hasCell(operators, row, 2));
    // A static member's cell offers nothing.
    QVERIFY(!useMenu(operators, row, 2, QStringLiteral("removeQueueMemberAction")));
}

// Pairs each index of the period combo with the period number expected in the request. The list is
// not in order: index 2 expects 7 and index 5 expects 9.
void TestSessionQueues::supervisorStatisticsForEachPeriod_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("type");
    const QList<int> types{0, 1, 7, 2, 3, 9, 4, 5, 6};
    for (int i = 0; i < types.size(); ++i)
        QTest::addRow("index %d", i) << i << types.at(i);
}

// For each period, choosing it in the combo must send one request with that period and refill the
// statistics rows.
void TestSessionQueues::supervisorStatisticsForEachPeriod()
{
    QFETCH(int, index);
    QFETCH(int, type);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    widgetOf<QPushButton>(w, QStringLiteral("btnSVP"))->click();
    MspMainWidget *panel = w.supervisorPanelWidget();
    auto *queuesTable = panel->findChild<QTableWidget *>(QStringLiteral("tbQueues"));
    QTRY_COMPARE(queuesTable->columnCount(), 2);
    auto *progress = panel->findChild<QLabel *>(QStringLiteral("lblLoadingProgress"));
    QTRY_COMPARE(progress->text(), QStringLiteral("OK"));
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    QSignalSpy periodShown(&panel->data(), &QueueData::sigStatsPeriodChanged);
    auto *combo = panel->findChild<QComboBox *>(QStringLiteral("cbTimeRange"));
    // Setting the index the combo already holds would change nothing and emit nothing, so the
    // combo is first moved away: to 1 when the target is 0, otherwise to 0.
    if (combo->currentIndex() == index)
        combo->setCurrentIndex(index == 0 ? 1 : 0);
    // The spies are cleared after that preliminary move, so only the target's change is counted.
    commands.clear();
    periodShown.clear();
    combo->setCurrentIndex(index);
    // The period-changed signal is emitted synchronously, exactly once.
    QCOMPARE(periodShown.size(), 1);
    // In each recorded command, argument 1 is the command name and argument 2 its JSON parameters;
    // a match needs getQueuePeriodicStats with the expected period.
    auto asked = [&commands, type]() {
        for (const QList<QVariant> &c : qAsConst(commands)) {
            if (c.at(1).toString() == QLatin1String("getQueuePeriodicStats") &&
                c.at(2).toJsonObject().value(QStringLiteral("period")).toInt() == type)
                return true;
        }
        return false;
    };
    QTRY_VERIFY(asked());
    // Every queue's period rows come in and the loader goes back to idle.
    QTRY_VERIFY(queuesTable->item(5, 0) && queuesTable->item(5, 1));
    QTRY_COMPARE(progress->text(), QStringLiteral("OK"));
    QVERIFY(!queuesTable->item(6, 0)->text().isEmpty());
    // The main window's period label must show the text the period-changed signal carried as its
    // first argument.
    QCOMPARE(widgetOf<QLabel>(w, QStringLiteral("lblFromPeriod"))->text(), periodShown.first().at(0).toString());
}

// When the simulator drops Luca's clients, every queue view is torn down: boxes, pause map, panel,
// tab and pause-all button.
void TestSessionQueues::disconnectionEmptiesTheQueues()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config(QStringLiteral("luca"), QStringLiteral("luca"))};
    QVERIFY(startAndLogin(w));
    auto *tab = widgetOf<wdgQueues>(w, QStringLiteral("queuesGui"));
    auto *tabs = widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    QTRY_VERIFY(tabs->indexOf(widgetOf<QWidget>(w, QStringLiteral("queueTabWidget"))) >= 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    tabs->setCurrentWidget(widgetOf<QWidget>(w, QStringLiteral("queueTabWidget")));
    QCOMPARE(tab->queueCount(), 1);
    QSignalSpy count(tab, &wdgQueues::sigQueuesCountChanged);
    // The simulator disconnects every client of "luca", giving UserRequest as the reason.
    f.sim->disconnectClients(QStringLiteral("luca"), QStringLiteral("UserRequest"));
    QTRY_COMPARE(tab->queueCount(), 0);
    QVERIFY(w.queuesController()->pauseMap().isEmpty());
    QVERIFY(!w.supervisorPanelWidget());
    QCOMPARE(tabs->indexOf(widgetOf<QWidget>(w, QStringLiteral("queueTabWidget"))), -1);
    QVERIFY(widgetOf<QPushButton>(w, QStringLiteral("btnPauseAll"))->isHidden());
}

// Each row gives the file name the user picks, the name expected on disk and whether writing
// succeeds. A lowercase-less name gets ".xlsx" added, an uppercase extension is kept, and a
// missing directory makes the write fail.
void TestSessionQueues::reportSaved_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("ok");
    QTest::newRow("extension added") << "report"
                                     << "report.xlsx" << true;
    QTest::newRow("extension kept, capitals") << "REPORT.XLSX"
                                              << "REPORT.XLSX" << true;
    QTest::newRow("directory missing") << "missing/report"
                                       << "missing/report.xlsx" << false;
}

// A supervisor asks for a report. The test checks the request sent to the PBX, the file written,
// the prompt shown, and the thresholds remembered for the next report.
void TestSessionQueues::reportSaved()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(bool, ok);
    SessionFixture f;
    ScriptedPrompts prompts;
    QTemporaryDir out;
    // The file prompt is scripted before the window exists, so the save dialog is answered with a
    // path inside the temporary directory.
    prompts.fileNext(out.filePath(chosen));
    // Attached before the log-in, so every command, the report's included, is recorded.
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QAction *report = actionWithText(w, QStringLiteral("Crea &Report"));
    QVERIFY(report);
    QTRY_VERIFY(report->isEnabled());
    report->trigger();
    DlgReportThreshold *dialog = w.queuesController()->reportRequestDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // The answered thresholds are typed as 30, 10 and 20 and go out sorted as [10, 20, 30]. The
    // lost threshold of -5 leaves the "lost" list empty.
    dialog->findChild<QLineEdit *>(QStringLiteral("txtThrAnsw1"))->setText(QStringLiteral("30"));
    dialog->findChild<QLineEdit *>(QStringLiteral("txtThrAnsw2"))->setText(QStringLiteral("10"));
    dialog->findChild<QLineEdit *>(QStringLiteral("txtThrAnsw3"))->setText(QStringLiteral("20"));
    dialog->findChild<QLineEdit *>(QStringLiteral("txtThrLost1"))->setText(QStringLiteral("-5"));
    // Combo index 2 is sent as period 7, the same pairing the period table above expects for index
    // 2.
    dialog->findChild<QComboBox *>(QStringLiteral("cbTimeRange"))->setCurrentIndex(2);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    // Exactly one file request is made, with this title, and the action stays disabled while the
    // report is pending.
    QCOMPARE(prompts.fileRequests, QStringList{QStringLiteral("Scegli dove salvare il report")});
    QVERIFY(!report->isEnabled());

    auto sent = [&commands]() -> QJsonObject {
        for (const QList<QVariant> &c : qAsConst(commands)) {
            if (c.at(1).toString() == QLatin1String("getCCReport"))
                return c.at(2).toJsonObject();
        }
        return QJsonObject();
    };
    QTRY_VERIFY(!sent().isEmpty());
    QCOMPARE(sent().value(QStringLiteral("period")).toInt(), 7);
    QCOMPARE(sent().value(QStringLiteral("answered")).toArray(), (QJsonArray{10, 20, 30}));
    QCOMPARE(sent().value(QStringLiteral("lost")).toArray(), QJsonArray());
    QCOMPARE(sent().value(QStringLiteral("language")).toString(), QStringLiteral("IT"));

    // Completion shows exactly one prompt and enables the action again, whether the write
    // succeeded or not.
    QTRY_COMPARE(prompts.shown.size(), 1);
    QVERIFY(report->isEnabled());
    QFile file(out.filePath(written));
    if (ok) {
        QCOMPARE(prompts.shown.first().message.kind, PromptService::Kind::Information);
        // On success the information message ends with the full path of the written file.
        QVERIFY(prompts.shown.first().message.text.endsWith(out.filePath(written)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's content must begin with this semicolon-separated header.
        QVERIFY(file.readAll().startsWith("queue;name;served;lost"));
        // The parameters are remembered for the next report.
        report->trigger();
        DlgReportThreshold *again = w.queuesController()->reportRequestDialog();
        QVERIFY(again);
        // The reopened dialog returns the thresholds sorted, and its first field now holds 10
        // rather than the 30 typed first.
        QCOMPARE(again->getAnswerThresholdList(), (QList<int>{10, 20, 30}));
        QCOMPARE(again->findChild<QLineEdit *>(QStringLiteral("txtThrAnsw1"))->text(), QStringLiteral("10"));
        again->reject();
    } else {
        // A report that could not be written is not shown as created.
        QCOMPARE(prompts.shown.first().message.kind, PromptService::Kind::Warning);
        // On failure a warning is shown and no file is left at the expected path.
        QVERIFY(!file.exists());
    }
}

DESKLINE_TEST_MAIN(TestSessionQueues)
#include "tst_session_queues.moc"
