// Where the program's own diagnostics go. Qt's debug and info messages (the
// program's qDebug() lines and Qt's own) go to the program's log at debug
// level, never to the terminal; warnings and errors go to the log and, as
// before, to the standard error. Lines that come before the log exists are
// kept (a bounded number) and written when it opens. Lines that one source
// repeats are summarised (RepeatSummary).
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

} // namespace ProgramOutput
