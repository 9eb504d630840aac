/*
 * Installs a process-wide Qt message handler that sends every message to the program's logger and
 * also passes warnings and worse to the handler that was there before. A single static State,
 * guarded by its mutex, holds the lines kept before the logger exists, the RepeatSummary that
 * thins lines repeated by one source, and the monotonic clock that feeds it. install() must come
 * first; logOpened() drains the kept lines once the logger is set, and flushSummaries() writes the
 * pending repeat counts before the end. A thread-local flag sends anything logged while writing
 * straight to the previous handler.
 */
#include "programoutput.h"

#include "repeatsummary.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>

namespace ProgramOutput
{
namespace
{

// Lines kept until the log opens: a start that never reaches it (a refused
// copy, a bad command line) keeps no more than this.
constexpr int kEarlyLines = 400;
// Each kept early line is cut to this many characters, so the buffer holds at most 400 lines of
// 2000 characters besides their time stamps.
constexpr int kEarlyLineChars = 2000;

struct State {
    QMutex mutex;
    RepeatSummary repeats;
    QElapsedTimer clock;
    QStringList early;
    int earlyDropped = 0;
    QtMessageHandler previous = nullptr;
};

// A function-local static, so the state is built on first use from whichever thread logs first.
State &state()
{
    static State s;
    return s;
}

// Set while this thread writes to the log: whatever the writing itself
// reports goes straight to the previous handler.
thread_local bool t_writing = false;

UNQL::LogMessagePriorityType priorityOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return UNQL::LOG_DBG;
    case QtWarningMsg:
        return UNQL::LOG_WARNING;
    case QtCriticalMsg:
        return UNQL::LOG_CRITICAL;
    case QtFatalMsg:
        break;
    }
    // QtFatalMsg, and any value the switch does not name, map to the fatal priority.
    return UNQL::LOG_FATAL;
}

void writeSummaries(const QVector<RepeatSummary::Summary> &summaries)
{
    for (const RepeatSummary::Summary &s : summaries)
        logger->log(UNQL::LOG_DBG, RepeatSummary::text(s));
}

// Called with the state locked and a logger present.
void writeEarly(State &s)
{
    for (const QString &line : qAsConst(s.early))
        logger->log(UNQL::LOG_DBG, line);
    if (s.earlyDropped > 0)
        logger->log(UNQL::LOG_DBG,
                    QStringLiteral("%1 more lines before the log was opened left out").arg(s.earlyDropped));
    s.early.clear();
    s.earlyDropped = 0;
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    State &s = state();
    // Only debug and info stay off the terminal; warnings, criticals and fatals also reach the
    // previous handler.
    const bool toTerminal = type != QtDebugMsg && type != QtInfoMsg;
    if (toTerminal || t_writing) {
        if (s.previous)
            s.previous(type, context, message);
        // A message raised while this thread is already writing to the log would re-enter the
        // logger, so it stops here; a fatal message stops here too, once the previous handler has
        // it.
        if (t_writing || type == QtFatalMsg)
            return;
    }
    QString text = message;
    if (context.category && qstrcmp(context.category, "default") != 0)
        text.prepend(QLatin1String(context.category) + QLatin1String(": "));
    const QString source = sourceOf(context.file, context.line, message);

    QMutexLocker lock(&s.mutex);
    t_writing = true;
    if (!logger) {
        if (s.early.size() < kEarlyLines)
            s.early.append(QDateTime::currentDateTime().toString(QStringLiteral("(hh:mm:ss.zzz) ")) +
                           text.left(kEarlyLineChars));
        else
            ++s.earlyDropped;
    } else {
        // The first message after the logger appears drains the early buffer, even when
        // logOpened() has not been called yet.
        if (!s.early.isEmpty() || s.earlyDropped)
            writeEarly(s);
        QVector<RepeatSummary::Summary> ended;
        // admit() runs for every message so the window's counts move on; a warning or worse is
        // written even when admit() refuses it, and the summaries of windows that ended are
        // written first in both branches.
        if (s.repeats.admit(source, s.clock.elapsed(), &ended) || toTerminal) {
            writeSummaries(ended);
            logger->log(priorityOf(type), text);
        } else {
            writeSummaries(ended);
        }
    }
    t_writing = false;
}

} // namespace

// The clock starts only once, so repeated installs keep one time scale for the summaries.
void install()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.clock.isValid())
        s.clock.start();
    QtMessageHandler previous = qInstallMessageHandler(handler);
    // Without this check a second install would store this handler as its own previous one, and a
    // forwarded warning would loop back here.
    if (previous != handler)
        s.previous = previous;
}

void logOpened()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (!logger)
        return;
    t_writing = true;
    writeEarly(s);
    t_writing = false;
}

void flushSummaries()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // With all set, every window is closed and its count taken even before its minute is over; a
    // clock never started gives time 0.
    const QVector<RepeatSummary::Summary> ended = s.repeats.takeEnded(s.clock.isValid() ? s.clock.elapsed() : 0, true);
    // The windows are emptied even when no logger exists yet, so their counts are dropped.
    if (!logger)
        return;
    t_writing = true;
    writeSummaries(ended);
    t_writing = false;
}

QString sourceOf(const char *file, int line, const QString &message)
{
    if (file && line > 0) {
        const char *name = std::strrchr(file, '/');
        return QStringLiteral("%1:%2").arg(QLatin1String(name ? name + 1 : file)).arg(line);
    }
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    // Without a place in the code, the first 80 characters stand for the source with each run of
    // digits made "#", so "retry 3 of 10" and "retry 4 of 10" share the source "retry # of #".
    return QString(message.left(80)).replace(numbers, QStringLiteral("#"));
}

} // namespace ProgramOutput
