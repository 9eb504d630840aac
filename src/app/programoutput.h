// Where the program's own diagnostics go. Qt's debug and info messages (the
// program's qDebug() lines and Qt's own) go to the program's log at debug
// level, never to the terminal; warnings and errors go to the log and, as
// before, to the standard error. Lines that come before the log exists are
// kept (a bounded number) and written when it opens. Lines that one source
// repeats are summarised (RepeatSummary), and so are the program's own log
// lines written through logLineOf().
#pragma once

#include "globallogger.h"

namespace ProgramOutput
{

// Routes Qt's messages of the whole process from now on.
void install();
// The program's log has just been made: the lines kept until then go into it.
void logOpened();
// Writes the summaries still pending (before the log ends or the process
// quits).
void flushSummaries();
// The source of a Qt message: its place in the code when Qt tells it, else
// the message with its numbers left out.
QString sourceOf(const char *file, int line, const QString &message);
// Whether a line of `source` is written now; a summary that is due is
// written first. Lines are counted for every source alike.
bool admit(const QString &source);

} // namespace ProgramOutput

// A log line of a source that may repeat a great many times (one per chat
// message, per position of a player): beyond a few a minute its lines are
// only counted, and the count is written once.
inline LogLine logLineOf(const char *source, UNQL::LogMessagePriorityType priority)
{
    const bool wanted = logger && priority <= logger->getVerbosityAcceptedLevel();
    return LogLine(wanted && ProgramOutput::admit(QLatin1String(source)) ? logger : nullptr, priority);
}
