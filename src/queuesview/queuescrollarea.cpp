#include "queuescrollarea.h"

#include "base/globallogger.h"

#include <QApplication>
#include <QResizeEvent>

queueScrollArea::queueScrollArea(QWidget *parent) : QScrollArea(parent)
{
    // A control of the queues that takes the keyboard focus comes into view,
    // also when the Tab key brings the focus in from outside the area.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now);
    });
}

void queueScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "new size" << event->size().width() << event->size().height() << "content"
                           << (widget() ? widget()->width() : 0) << (widget() ? widget()->height() : 0);
    if (reportResizes)
        emit sigQueueScrollBarResized(event->size());
    event->accept();
}
