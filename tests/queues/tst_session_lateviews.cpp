// The supervisor panel and the queues tab's boxes are built when first shown,
// from what the session's queue data holds: a main window logged in to the
// simulated PBX shows, in a panel or a box built late, the same as it shows
// when the PBX's news come after it is built, and follows the news from then
// on. Each race is ordered both ways: the news before the view is first
// shown, and after.
#include "ctilib.h"
#include "operatortable.h"
#include "paintedtexts.h"
#include "queuesview/mspmainwidget.h"
#include "queuesview/operatorcell.h"
#include "queuesview/queuescontroller.h"
#include "queuesview/wdgqueues.h"
#include "queuesview/wdgqueuestats.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testmain.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

using namespace sessiontest;
using namespace operatortable;

namespace
{
// The text a table paints in a cell now (scrolled into view first).
QString painted(QTableWidget *t, int row, int column)
{
    if (row < 0 || column < 0)
        return QStringLiteral("(no cell)");
    t->scrollTo(t->model()->index(row, column));
    for (const testsupport::PaintedCell &c : testsupport::paintedCells(t)) {
        if (c.index.row() == row && c.index.column() == column)
            return c.text;
    }
    return QStringLiteral("(not painted)");
}

QString shown(const QWidget *in, const QString &name)
{
    const auto *label = in->findChild<QLabel *>(name);
    return label ? name + QLatin1Char('=') + testsupport::shownText(label) : name + QStringLiteral(" missing");
}

// Clicks a tab of the main window's tab bar, as the user does.
void clickTab(MPGui &w, const QString &page)
{
    auto *tabs = widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    const int index = tabs->indexOf(widgetOf<QWidget>(w, page));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}
} // namespace

class TestSessionLateViews : public QObject
{
    Q_OBJECT

private slots:
    void supervisorPanel_data();
    void supervisorPanel();
    void queueBoxes_data();
    void queueBoxes();
};

void TestSessionLateViews::supervisorPanel_data()
{
    QTest::addColumn<bool>("newsFirst");
    QTest::newRow("news before the panel is first opened") << true;
    QTest::newRow("news after the panel is first opened") << false;
}

// A caller waits in "Vendite", 202's lamp turns busy and another supervisor
// pauses him in "Supporto": the panel shows it all, whether it was built
// before or after.
void TestSessionLateViews::supervisorPanel()
{
    QFETCH(bool, newsFirst);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QueueData &data = w.queuesController()->queueData();
    // The log-in's statistics and the period's figures are in.
    QTRY_VERIFY(data.hasStatistics() && data.figures(QStringLiteral("601")).period && !data.isLoading());
    QVERIFY(!w.supervisorPanelWidget());
    auto *windowCount = widgetOf<QLabel>(w, QStringLiteral("lblQueueCount"));

    const auto news = [&] {
        QVERIFY(f.sim->sendQueueEvent(QStringLiteral("601"), 3));
        f.sim->setBlf(QStringLiteral("202"), 1);
        w.ctiClient()->pauseOperators(true, {QStringLiteral("202")}, QStringLiteral("SupervisorRequest"),
                                      QStringLiteral("600"));
    };
    const auto newsIn = [&] {
        // In the data and in the main window.
        return windowCount->text() == QLatin1String("3") &&
               data.model().queues.value(QStringLiteral("600")).members.value(QStringLiteral("202")).paused &&
               w.queuesController()->extensionMap().value(QStringLiteral("202")).blfState == 1;
    };
    MspMainWidget *panel = nullptr;
    const auto open = [&] {
        QTest::mouseClick(widgetOf<QPushButton>(w, QStringLiteral("btnSVP")), Qt::LeftButton);
        panel = w.supervisorPanelWidget();
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
    };
    if (newsFirst) {
        news();
        QTRY_VERIFY(newsIn());
        QVERIFY(!w.supervisorPanelWidget());
        open();
    } else {
        open();
        news();
    }
    QVERIFY(panel);
    auto *queues = panel->findChild<QTableWidget *>(QStringLiteral("tbQueues"));
    auto *operators = panel->findChild<QTableWidget *>(QStringLiteral("tbOperators"));
    const auto seen = [&] {
        const int support = headerColumn(queues, QStringLiteral("Supporto"));
        const int sales = headerColumn(queues, QStringLiteral("Vendite"));
        const int row202 = operatorRow(operators, QStringLiteral("202"));
        const QTableWidgetItem *lamp = row202 >= 0 ? operators->item(row202, 1) : nullptr;
        return QStringList{
            QStringLiteral("columns=%1,%2").arg(support).arg(sales),
            QStringLiteral("waiting Vendite=") + painted(queues, 0, sales),
            QStringLiteral("operators Supporto=") + painted(queues, 3, support),
            QStringLiteral("served Vendite=") + painted(queues, 5, sales),
            QStringLiteral("lost Supporto=") + painted(queues, 4, support),
            shown(panel, QStringLiteral("lblTotCall")),
            shown(panel, QStringLiteral("lblFromPeriod")),
            shown(panel, QStringLiteral("lblLoadingProgress")),
            QStringLiteral("202 lamp=") + (lamp ? lamp->toolTip() : QStringLiteral("(none)")),
            QStringLiteral("202 in Supporto paused=") +
                (painted(operators, row202, headerColumn(operators, QStringLiteral("Supporto")))
                         .contains(QStringLiteral("Riattiva"))
                     ? QStringLiteral("yes")
                     : QStringLiteral("no")),
        };
    };
    // What the PBX told: its figures as the data keeps them.
    const QueueData::Figures salesFigures = data.figures(QStringLiteral("601"));
    const QueueData::Figures supportFigures = data.figures(QStringLiteral("600"));
    const auto expected = [&] {
        return QStringList{
            QStringLiteral("columns=0,1"),
            QStringLiteral("waiting Vendite=3"),
            QStringLiteral("operators Supporto=") +
                QueueRules::countMembers(data.model().queues.value(QStringLiteral("600")).members,
                                         &w.queuesController()->extensionMap())
                    .text(),
            QStringLiteral("served Vendite=") + QString::number(salesFigures.served),
            QStringLiteral("lost Supporto=") + QString::number(supportFigures.lost),
            QStringLiteral("lblTotCall=3"),
            QStringLiteral("lblFromPeriod=") + widgetOf<QLabel>(w, QStringLiteral("lblFromPeriod"))->text(),
            QStringLiteral("lblLoadingProgress=OK"),
            QStringLiteral("202 lamp=Interno in conversazione"),
            QStringLiteral("202 in Supporto paused=yes"),
        };
    };
    if (newsFirst)
        QCOMPARE(seen(), expected()); // at once
    else
        QTRY_COMPARE(seen(), expected());
    // 202 is counted paused in "Supporto" (he is busy too).
    QVERIFY(data.model().queues.value(QStringLiteral("600")).pausedCount >= 1);

    // And it follows what comes next.
    QVERIFY(f.sim->sendQueueEvent(QStringLiteral("601"), 1));
    QTRY_COMPARE(painted(queues, 0, headerColumn(queues, QStringLiteral("Vendite"))), QStringLiteral("1"));
    QTRY_COMPARE(testsupport::shownText(panel->findChild<QLabel *>(QStringLiteral("lblTotCall"))), QStringLiteral("1"));
}

void TestSessionLateViews::queueBoxes_data()
{
    QTest::addColumn<bool>("newsFirst");
    QTest::newRow("news before the tab is first shown") << true;
    QTest::newRow("news after the tab is first shown") << false;
}

// Luca, an operator of "Supporto", pauses himself on every queue and a caller
// waits there: his box shows it, whether it was built before or after.
void TestSessionLateViews::queueBoxes()
{
    QFETCH(bool, newsFirst);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config(QStringLiteral("luca"), QStringLiteral("luca"))};
    QVERIFY(startAndLogin(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QueueData &data = w.queuesController()->queueData();
    auto *tabs = widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    QWidget *page = widgetOf<QWidget>(w, QStringLiteral("queueTabWidget"));
    auto *status = widgetOf<QLabel>(w, QStringLiteral("lblQueueStatus"));
    // The page comes with the user's queues; the figures of the day follow.
    QTRY_VERIFY(tabs->indexOf(page) >= 0);
    QTRY_VERIFY(data.figures(QStringLiteral("600")).period && !data.isLoading());
    QTRY_COMPARE(status->text(), QStringLiteral("Stato Code: ATTIVE (0/1)"));
    auto *tab = widgetOf<wdgQueues>(w, QStringLiteral("queuesGui"));
    QCOMPARE(tab->queueCount(), 0);

    const auto news = [&] {
        QTest::mouseClick(widgetOf<QPushButton>(w, QStringLiteral("btnPauseAll")), Qt::LeftButton);
        QVERIFY(f.sim->sendQueueEvent(QStringLiteral("600"), 4));
    };
    const auto showTab = [&] {
        clickTab(w, QStringLiteral("queueTabWidget"));
        QCOMPARE(tabs->currentWidget(), page);
    };
    if (newsFirst) {
        news();
        QTRY_COMPARE(status->text(), QStringLiteral("Stato Code: IN PAUSA (1/1)"));
        QTRY_COMPARE(data.queueInfo(QStringLiteral("Supporto")).waitingCount, 4u);
        QCOMPARE(tab->queueCount(), 0);
        showTab();
    } else {
        showTab();
        news();
    }
    QCOMPARE(tab->queueCount(), 1);
    wdgQueueStats *box = tab->queueBox(QStringLiteral("600"));
    QVERIFY(box);
    const auto seen = [&] {
        QStringList out;
        for (const char *name : {"currentCallsValue", "completedCallsValue", "abandonedCallsValue",
                                 "localCompletedCalls", "lblLastCall", "lblPauseStatus"})
            out << shown(box, QString::fromLatin1(name));
        auto *group = box->findChild<QGroupBox *>(QStringLiteral("gbGroup"));
        auto *button =
            group ? group->findChild<QPushButton *>(QStringLiteral("btPause"), Qt::FindDirectChildrenOnly) : nullptr;
        out << QStringLiteral("button=") + (button ? button->text() : QStringLiteral("(none)"));
        wdgQueueAccount *row = box->accountRow(QStringLiteral("202"));
        out << (row ? shown(row, QStringLiteral("lblStatus")) : QStringLiteral("no row for 202"));
        out << QStringLiteral("laid out=") + (tab->gridLayout()->indexOf(box) >= 0 && box->isVisible()
                                                  ? QStringLiteral("yes")
                                                  : QStringLiteral("no"));
        return out;
    };
    const QueueData::Figures figures = data.figures(QStringLiteral("600"));
    const QueueUserStatus luca = data.model().queues.value(QStringLiteral("600")).members.value(QStringLiteral("202"));
    const QStringList expected{
        QStringLiteral("currentCallsValue=4"),
        QStringLiteral("completedCallsValue=") + QString::number(figures.served),
        QStringLiteral("abandonedCallsValue=") + QString::number(figures.lost),
        QStringLiteral("localCompletedCalls=") + QString::number(luca.completedCalls),
        QStringLiteral("lblLastCall=") + (luca.lastCall.isValid()
                                              ? luca.lastCall.toString(QStringLiteral("dd.MM.yyyy hh:mm"))
                                              : QStringLiteral("-")),
        QStringLiteral("lblPauseStatus=Stato sulla coda: IN PAUSA"),
        QStringLiteral("button=Riattiva"),
        QStringLiteral("lblStatus=IN PAUSA"),
        QStringLiteral("laid out=yes"),
    };
    if (newsFirst)
        QCOMPARE(seen(), expected); // at once
    else
        QTRY_COMPARE(seen(), expected);

    // And it follows what comes next.
    QVERIFY(f.sim->sendQueueEvent(QStringLiteral("600"), 0));
    QTRY_COMPARE(shown(box, QStringLiteral("currentCallsValue")), QStringLiteral("currentCallsValue=0"));
    box->accountRow(QStringLiteral("202"))->findChild<QPushButton *>(QStringLiteral("btPause"))->click();
    QTRY_COMPARE(shown(box, QStringLiteral("lblPauseStatus")),
                 QStringLiteral("lblPauseStatus=Stato sulla coda: ATTIVO"));
    QTRY_COMPARE(status->text(), QStringLiteral("Stato Code: ATTIVE (0/1)"));
}

DESKLINE_TEST_MAIN(TestSessionLateViews)
#include "tst_session_lateviews.moc"
