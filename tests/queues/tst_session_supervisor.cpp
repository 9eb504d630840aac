// The queues of a main window logged in to the PBX simulator: a queue the PBX
// has no period figures for shows zero counts and zero times in the
// supervisor's queue table; memberships added and removed reach the main
// window only for known extensions and for an account's last queue; the
// pause texts of the operator's queue box are whole, in the normal and in the
// large-font view; a caller who waits in a queue and hangs up leaves its
// waiting count, in the panel and in the window's queue figure.
#include "ctilib.h"
#include "operatortable.h"
#include "queuesview/mspmainwidget.h"
#include "queuesview/operatorcell.h"
#include "queuesview/queuescontroller.h"
#include "queuesview/wdgqueues.h"
#include "queuesview/wdgqueuestats.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testmain.h"

#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

using namespace sessiontest;
using namespace operatortable;

namespace
{
QString cellText(QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QStringLiteral("(none)");
}

// The label shows its whole text, inside the box it is drawn in.
bool wholeText(const QLabel *label, const QWidget *box)
{
    const int needed = label->fontMetrics().size(Qt::TextSingleLine, label->text()).width();
    const QRect inBox(label->mapTo(box, QPoint(0, 0)), label->size());
    return label->isVisible() && label->contentsRect().width() >= needed && inBox.right() < box->width();
}

// Opens the supervisor panel by its button: its queue table, once it shows
// the demo's two queues.
QTableWidget *openQueueTable(MPGui &w)
{
    widgetOf<QPushButton>(w, QStringLiteral("btnSVP"))->click();
    MspMainWidget *panel = w.supervisorPanelWidget();
    if (!panel)
        return nullptr;
    auto *queues = panel->findChild<QTableWidget *>(QStringLiteral("tbQueues"));
    return QTest::qWaitFor([queues] { return queues->columnCount() == 2; }, 10000) ? queues : nullptr;
}
} // namespace

class TestSessionSupervisor : public QObject
{
    Q_OBJECT
private slots:
    void queueWithoutFiguresShowsZeros();
    void membershipReachesTheWindow();
    void pauseTextsFitTheQueueBox();
    void waitingCallerWhoHangsUpLeavesTheCount();
};

void TestSessionSupervisor::queueWithoutFiguresShowsZeros()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QTableWidget *queues = openQueueTable(w);
    QVERIFY(queues);
    MspMainWidget *panel = w.supervisorPanelWidget();
    const int support = headerColumn(queues, QStringLiteral("Supporto"));
    const int sales = headerColumn(queues, QStringLiteral("Vendite"));
    // Both queues have their figures first.
    QTRY_VERIFY_WITH_TIMEOUT(cellText(queues, 5, sales) != QLatin1String("(none)"), 10000);
    QTRY_VERIFY(cellText(queues, 5, sales) != QLatin1String("0"));

    // The PBX has none for "Vendite" any more: its period and last-hour rows
    // go back to zero counts and zero times at the next choice of period.
    QCOMPARE(f.sim->executeControl(QStringLiteral("periodstats 601 off")), QStringLiteral("OK"));
    auto *combo = panel->findChild<QComboBox *>(QStringLiteral("cbTimeRange"));
    combo->setCurrentIndex(3); // "Settimana corrente"
    QTRY_COMPARE_WITH_TIMEOUT(cellText(queues, 5, sales), QStringLiteral("0"), 10000);
    QTRY_COMPARE(cellText(queues, 2, sales), QStringLiteral("00:00"));
    QCOMPARE(cellText(queues, 4, sales), QStringLiteral("0"));
    QCOMPARE(queues->item(4, sales)->data(Qt::UserRole).toString(), QStringLiteral("00:00"));
    QCOMPARE(cellText(queues, 6, sales), QStringLiteral("00:00"));
    QCOMPARE(cellText(queues, 7, sales), QStringLiteral("00:00"));
    // "Supporto" keeps coming with its figures, as minutes and seconds.
    QVERIFY(cellText(queues, 5, support) != QLatin1String("0"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d+:\\d\\d$")).match(cellText(queues, 6, support)).hasMatch());
    QVERIFY(cellText(queues, 6, support) != QLatin1String("00:00"));
}

void TestSessionSupervisor::membershipReachesTheWindow()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    widgetOf<QPushButton>(w, QStringLiteral("btnSVP"))->click();
    MspMainWidget *panel = w.supervisorPanelWidget();
    auto *operators = panel->findChild<QTableWidget *>(QStringLiteral("tbOperators"));
    QTRY_COMPARE_WITH_TIMEOUT(operators->rowCount(), 8, 10000);
    const int sales = headerColumn(operators, QStringLiteral("Vendite"));
    const int support = headerColumn(operators, QStringLiteral("Supporto"));
    QSignalSpy added(&panel->data(), &QueueData::sigQueueMemberAdded);
    QSignalSpy removed(&panel->data(), &QueueData::sigQueueMemberRemoved);

    // 202 joins "Vendite" too, then leaves it: still a member of "Supporto".
    const int row202 = operatorRow(operators, QStringLiteral("202"));
    QVERIFY(useMenu(operators, row202, sales, QStringLiteral("addQueueMemberAction")));
    QTRY_VERIFY(hasCell(operators, row202, sales));
    QCOMPARE(added.size(), 1);
    QVERIFY(useMenu(operators, row202, sales, QStringLiteral("removeQueueMemberAction")));
    QTRY_VERIFY(!hasCell(operators, row202, sales));
    QVERIFY(hasCell(operators, row202, support));
    QCOMPARE(removed.size(), 0);

    // 203 leaves "Supporto", its only queue.
    const int row203 = operatorRow(operators, QStringLiteral("203"));
    QVERIFY(row203 >= 0);
    QVERIFY(useMenu(operators, row203, support, QStringLiteral("removeQueueMemberAction")));
    QTRY_COMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(0).toString(), QStringLiteral("600"));
    QCOMPARE(removed.first().at(1).toString(), QStringLiteral("203"));

    // An account of no known extension, added by another supervisor, counts
    // in the queue but is not announced.
    const int unregistered = panel->model().queues.value(QStringLiteral("601")).unregisteredCount;
    w.ctiClient()->addQueueDynamicMember(QStringLiteral("601"), QStringLiteral("7777"), -1);
    QTRY_COMPARE(panel->model().queues.value(QStringLiteral("601")).unregisteredCount, unregistered + 1);
    QCOMPARE(added.size(), 1);
    // The user's own state is untouched by all of it.
    QCOMPARE(widgetOf<QLabel>(w, QStringLiteral("lblQueueStatus"))->text(), QStringLiteral("Stato Code: ATTIVE (0/2)"));
}

void TestSessionSupervisor::pauseTextsFitTheQueueBox()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config(QStringLiteral("luca"), QStringLiteral("luca"))};
    QVERIFY(startAndLogin(w));
    w.show();
    auto *tab = widgetOf<wdgQueues>(w, QStringLiteral("queuesGui"));
    auto *tabs = widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    QTRY_VERIFY(tabs->indexOf(widgetOf<QWidget>(w, QStringLiteral("queueTabWidget"))) >= 0);
    tabs->setCurrentWidget(widgetOf<QWidget>(w, QStringLiteral("queueTabWidget")));
    QCOMPARE(tab->queueCount(), 1);
    wdgQueueStats *box = tab->queueBox(QStringLiteral("600"));
    QTRY_VERIFY(box->isVisible());

    // Paused from the box's button: the queue's and the account's state.
    auto *group = box->findChild<QGroupBox *>(QStringLiteral("gbGroup"));
    group->findChild<QPushButton *>(QStringLiteral("btPause"), Qt::FindDirectChildrenOnly)->click();
    QTRY_VERIFY(box->accountRow(QStringLiteral("202")) && box->accountRow(QStringLiteral("202"))->isPaused());
    auto *queueState = box->findChild<QLabel *>(QStringLiteral("lblPauseStatus"));
    auto *accountState = box->accountRow(QStringLiteral("202"))->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QCOMPARE(queueState->text(), QStringLiteral("Stato sulla coda: IN PAUSA"));
    QCOMPARE(accountState->text(), QStringLiteral("IN PAUSA"));
    QTRY_VERIFY2(wholeText(queueState, box), qPrintable(QString::number(queueState->width())));
    QTRY_VERIFY2(wholeText(accountState, box), qPrintable(QString::number(accountState->width())));
    QCOMPARE(box->width(), 360);

    // The large-font view: larger texts, still whole; the box grows for them.
    const int normalPixels = QFontInfo(queueState->font()).pixelSize();
    w.onVimpairedViewRequested(true);
    QTRY_VERIFY(QFontInfo(queueState->font()).pixelSize() > normalPixels + 4);
    QTRY_VERIFY2(wholeText(queueState, box), qPrintable(QString::number(queueState->width())));
    QTRY_VERIFY2(wholeText(accountState, box), qPrintable(QString::number(accountState->width())));
    for (QLabel *label : group->findChildren<QLabel *>())
        // A ticking time is laid out on the turn after its new text.
        QTRY_VERIFY2(wholeText(label, box) || !label->isVisible(),
                     qPrintable(label->objectName() + QLatin1Char(' ') + label->text()));
    QVERIFY(box->width() > 360);

    // And back to the normal view.
    w.onVimpairedViewRequested(false);
    QTRY_COMPARE(box->width(), 360);
    QVERIFY(wholeText(queueState, box));
}

// A caller rings the user through the "Supporto" queue and gives up before
// anyone answers: the panel's "Utenti in coda" falls back to 0 and its oldest
// call's wait goes blank, and so does the window's count of the user's
// waiting queue callers.
void TestSessionSupervisor::waitingCallerWhoHangsUpLeavesTheCount()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    f.sim->setRingTimeout(600000);
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QTableWidget *queues = openQueueTable(w);
    QVERIFY(queues);
    const int support = headerColumn(queues, QStringLiteral("Supporto"));
    QVERIFY(support >= 0);
    QCOMPARE(queues->verticalHeaderItem(0)->text(), QStringLiteral("Utenti in coda"));
    QTRY_COMPARE(cellText(queues, 0, support), QStringLiteral("0"));
    auto *windowCount = widgetOf<QLabel>(w, QStringLiteral("lblQueueCount"));

    QVERIFY(f.sim->executeControl(QStringLiteral("call 0698765432 201 queue=600 name=Anna Rossi"))
                .startsWith(QLatin1String("OK")));
    QTRY_COMPARE(cellText(queues, 0, support), QStringLiteral("1"));
    QTRY_VERIFY2(QRegularExpression(QStringLiteral("^\\d\\d+:\\d\\d$")).match(cellText(queues, 1, support)).hasMatch(),
                 qPrintable(cellText(queues, 1, support)));
    QTRY_COMPARE(windowCount->text(), QStringLiteral("1"));

    QVERIFY(f.sim->executeControl(QStringLiteral("hangup 0698765432")).startsWith(QLatin1String("OK")));
    QTRY_COMPARE(cellText(queues, 0, support), QStringLiteral("0"));
    QTRY_COMPARE(cellText(queues, 1, support), QString());
    QTRY_COMPARE(windowCount->text(), QStringLiteral("0"));
}

DESKLINE_TEST_MAIN(TestSessionSupervisor)
#include "tst_session_supervisor.moc"
