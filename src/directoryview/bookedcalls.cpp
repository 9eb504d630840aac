/*
 * Keeps one wdgBookedLine per booked number in the call lines' stack and emits linesChanged
 * whenever that stack gains or loses a line. A line's cancel button only emits cancelRequested
 * with its number, so the owner decides when to call cancel(). cancel() drops the booking, keeps
 * the shown line where it can and deletes the widget later.
 */
#include "bookedcalls.h"

#include "base/globallogger.h"
#include "widgets/wdgbookedline.h"

BookedCalls::BookedCalls(QStackedWidget &lines, QObject *parent) : QObject(parent), lines(&lines) {}

// Lines the window already deleted are skipped by the QPointer check. The others leave the stack
// before deletion.
BookedCalls::~BookedCalls()
{
    for (const QPointer<wdgBookedLine> &line : qAsConst(booked)) {
        if (!line)
            continue;
        if (lines)
            lines->removeWidget(line);
        delete line.data();
    }
}

bool BookedCalls::book(const QString &number, const QString &name)
{
    if (number.isEmpty() || booked.contains(number))
        return false;
    // The line has no parent here; addWidget() gives it the stack as parent.
    auto *line = new wdgBookedLine(nullptr);
    line->setRemoteName(name);
    line->setRemoteNum(number);
    connect(line, &wdgBookedLine::sigCancelCallBooking, this,
            [this, line] { emit cancelRequested(line->getRemoteNum()); });
    booked.insert(number, line);
    if (lines) {
        // addWidget() makes the line current only in an empty stack.
        lines->addWidget(line);
        emit linesChanged();
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Call to" << number << "booked";
    return true;
}

bool BookedCalls::cancel(const QString &number)
{
    if (!booked.contains(number))
        return false;
    // take() drops the entry even when the window already deleted its line. That case is only
    // logged.
    wdgBookedLine *line = booked.take(number);
    if (!line) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Call booking to" << number << "canceled";
        return true;
    }
    const int index = lines ? lines->indexOf(line) : -1;
    if (index >= 0) {
        const int current = lines->currentIndex();
        QWidget *currentLine = lines->currentWidget();
        lines->removeWidget(line);
        // If another line was current, it stays current. Otherwise the line before the removed one
        // is shown. For example, removing the current line at index 2 shows index 1, and removing
        // index 0 shows the new index 0.
        if (current != index && currentLine)
            lines->setCurrentWidget(currentLine);
        else if (lines->count() > 0)
            lines->setCurrentIndex(qMax(0, index - 1));
        emit linesChanged();
    }
    // Deleted later because cancel() can run from this line's own cancel-button signal, by way of
    // cancelRequested.
    line->setParent(nullptr);
    line->hide();
    line->deleteLater();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Call booking to" << number << "canceled";
    return true;
}
