/*
 * Keeps one wdgQueueStats box per queue id and places the boxes in a grid whose column count
 * follows the size the scroll area passes to adjustLayout. updateQueuesList adds and removes boxes
 * at once. Styling new boxes is spread over event-loop turns by prepareNextBox, and the new queue
 * count goes out through announceCount only once no box is waiting. unprepared, preparing and
 * countDue are the state these methods share, and adjustLayout may prepare every waiting box
 * itself. PBX figures are forwarded by queue id to the matching box, and ids with no box are
 * ignored.
 */
#include "wdgqueues.h"

#include "base/globallogger.h"
#include "queues/queuerules.h"
#include "wdgqueuestats.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QSpacerItem>

wdgQueues::wdgQueues(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wdgQueues"));
    setMinimumSize(480, 250);
    setWindowIcon(QIcon(QStringLiteral(":/images/veloraCTI.png")));
    setWindowTitle(tr("Code d'attesa"));
    setStyleSheet(QStringLiteral(
        "#wdgQueues\n{\n    background-color: qlineargradient(spread:pad, x1:0.5, y1:0, x2:0.5, y2:1, stop:0 "
        "#353434, stop:1 #0b0b0b);\n    border: 1px solid #333;\n    font-family: \"Trebuchet MS\", Sans-serif;\n "
        "border-radius: 10px;\n}"));
    // The widget's minimum size follows the grid's minimum, so the resize in adjustLayout cannot
    // make it smaller than its boxes.
    grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(1);
    grid->setSizeConstraint(QLayout::SetMinimumSize);
}

void wdgQueues::updateQueuesList(const QMap<QString, QString> &queues)
{
    bool changed = false;
    for (auto it = queues.cbegin(); it != queues.cend(); ++it) {
        if (boxes.contains(it.key()))
            continue;
        // Keys are queue ids and values their names; a queue already listed keeps its box as it
        // is.
        auto *box = new wdgQueueStats(m_appMode, it.value(), ownExtension, it.key(), this);
        boxes.insert(it.key(), box);
        unprepared << box;
        changed = true;
        connect(box, &wdgQueueStats::sigSetOperatorsPaused, this, &wdgQueues::sigSetOperatorsPaused);
        // A box grown for its texts may need fewer columns; one not laid out
        // yet gets its place when the count is announced.
        connect(box, &wdgQueueStats::sigWidthChanged, this, [this, box] {
            if (lastAvailable.isValid() && grid->indexOf(box) >= 0)
                adjustLayout(lastAvailable);
        });
    }
    QStringList gone;
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
        if (!queues.contains(it.key()))
            gone << it.key();
    }
    // Removal happens after the walk because removeQueue takes entries out of boxes.
    for (const QString &id : qAsConst(gone))
        removeQueue(id);
    if (!gone.isEmpty())
        changed = true;
    if (changed)
        countDue = true;
    // While boxes wait to be styled the count is held back; preparing keeps more than one queued
    // turn from being asked for at a time.
    if (!unprepared.isEmpty()) {
        if (!preparing) {
            preparing = true;
            QMetaObject::invokeMethod(this, &wdgQueues::prepareNextBox, Qt::QueuedConnection);
        }
        return;
    }
    if (changed)
        announceCount();
}

void wdgQueues::prepareNextBox()
{
    // One box a turn, then the count in a turn of its own: the tab and the
    // layout that follow it are work enough for one.
    preparing = false;
    while (!unprepared.isEmpty()) {
        // The QPointer is null for a box deleted since it was queued, and such a box is skipped.
        const QPointer<wdgQueueStats> box = unprepared.takeFirst();
        if (!box)
            continue;
        box->prepare();
        preparing = true;
        QMetaObject::invokeMethod(this, &wdgQueues::prepareNextBox, Qt::QueuedConnection);
        return;
    }
    // Reached with the list empty, also when adjustLayout prepared the waiting boxes first;
    // announceCount does nothing unless the count changed since it last ran.
    announceCount();
}

void wdgQueues::announceCount()
{
    if (!countDue)
        return;
    countDue = false;
    emit sigQueuesCountChanged(boxes.size());
}

void wdgQueues::clear()
{
    updateQueuesList(QMap<QString, QString>());
}

void wdgQueues::removeQueue(const QString &queueId)
{
    // An unknown id does nothing; deleteLater keeps the box alive until control is back in the
    // event loop.
    wdgQueueStats *box = boxes.take(queueId);
    if (!box)
        return;
    unprepared.removeAll(box);
    grid->removeWidget(box);
    box->hide();
    box->deleteLater();
}

void wdgQueues::adjustLayout(QSize available)
{
    // Kept so that a box that widens later can lay the grid out again for the same size.
    lastAvailable = available;
    // Boxes laid out now are styled now.
    for (const QPointer<wdgQueueStats> &box : qAsConst(unprepared)) {
        if (box)
            box->prepare();
    }
    unprepared.clear();
    const int margin = grid->contentsMargins().left();
    // Every column is as wide as the widest box, and at least QueueBoxWidth, and the column count
    // is worked out from that.
    int boxWidth = QueueRules::QueueBoxWidth;
    for (const wdgQueueStats *box : qAsConst(boxes))
        boxWidth = qMax(boxWidth, box->maximumWidth());
    const int columns = QueueRules::gridColumns(available.width(), margin, grid->horizontalSpacing(), boxWidth);
    const int rows = QueueRules::gridRows(boxes.size(), columns);
    // The grid is rebuilt only when gridNeedsRebuild says so from the box and column counts of the
    // last rebuild. Boxes go back in key order, row by row: with 2 columns the fourth box (i = 3)
    // lands in row 1, column 1.
    if (QueueRules::gridNeedsRebuild(lastBoxes, lastColumns, boxes.size(), columns)) {
        lastBoxes = boxes.size();
        lastColumns = columns;
        for (wdgQueueStats *box : qAsConst(boxes))
            grid->removeWidget(box);
        if (spacer) {
            grid->removeItem(spacer);
            delete spacer;
            spacer = nullptr;
        }
        int i = 0;
        for (wdgQueueStats *box : qAsConst(boxes)) {
            grid->addWidget(box, i / columns, i % columns);
            box->show();
            ++i;
        }
        // The expanding spacer in the row below the last keeps the boxes at the top when the
        // widget is taller than they are.
        spacer = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        grid->addItem(spacer, rows, 0);
    }
    // Adds the size hint of the first-column box of each row, without spacing: rows of 180 and 200
    // with 300 available make the widget 380 high, and the scroll area can scroll.
    int height = 0;
    for (int r = 0; r < rows; ++r) {
        QLayoutItem *item = grid->itemAtPosition(r, 0);
        if (item && item->widget())
            height += item->widget()->sizeHint().height();
    }
    resize(available.width(), qMax(available.height(), height));
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "available" << available.width() << available.height() << "columns"
                           << columns << "rows" << rows << "height" << height;
}

void wdgQueues::updateServedCallsStats(const QString &queueId, int count, double meanWait, double meanTalk)
{
    // An update for a queue id with no box is dropped, here and in each update method below.
    if (wdgQueueStats *box = boxes.value(queueId)) {
        box->setCompletedCalls(count);
        box->setMWT(meanWait);
        box->setMCT(meanTalk);
    }
}

void wdgQueues::updateMissedCallsStats(const QString &queueId, int count, double)
{
    // Only the count reaches the box; the mean wait is not used.
    if (wdgQueueStats *box = boxes.value(queueId))
        box->setLostCalls(count);
}

void wdgQueues::updateOperatorLastCall(const QString &queueId, const QDateTime &lastCall)
{
    if (wdgQueueStats *box = boxes.value(queueId))
        box->setLastCall(lastCall);
}

void wdgQueues::updateOperatorCompletedCalls(const QString &queueId, const QString &operatorNum, int count)
{
    if (wdgQueueStats *box = boxes.value(queueId))
        box->setLocalCompletedCalls(operatorNum, count);
}

void wdgQueues::updateOperatorPauseStatus(const QString &queueId, const QString &account, const QDateTime &lastChange,
                                          bool paused)
{
    if (wdgQueueStats *box = boxes.value(queueId))
        box->setPaused(paused, account, lastChange);
}

void wdgQueues::resetOperatorStats(const QString &queueId)
{
    if (wdgQueueStats *box = boxes.value(queueId))
        box->resetStats();
}

void wdgQueues::updateEnqueuedCalls(const QString &queueId, int count, const QDateTime &)
{
    // A negative count shows as zero.
    if (wdgQueueStats *box = boxes.value(queueId))
        box->setCurrentCalls(qMax(0, count));
}

void wdgQueues::closeEvent(QCloseEvent *event)
{
    // Closing only hides the widget and tells the owner.
    hide();
    emit sigClosed();
    event->accept();
}

void wdgQueues::resizeEvent(QResizeEvent *event)
{
    // A resize of this widget does no layout work; its size and grid follow adjustLayout.
    event->ignore();
}
