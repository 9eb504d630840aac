// Lines that one source writes again and again (a player's position every
// second, a line per chat message) are written a few at a time: within a
// window of time the first lines of a source are written, the rest only
// counted, and the count is written as one summary once the window is over.
#pragma once

#include <QHash>
#include <QString>
#include <QVector>

class RepeatSummary
{
public:
    // Lines of one source written in a window, and the window's length.
    static constexpr int Burst = 3;
    static constexpr qint64 WindowMs = 60000;
    // Sources followed at once; the oldest windows are summarised early.
    static constexpr int MaxSources = 256;

    struct Summary {
        QString source;
        int count = 0;     // lines left out
        qint64 spanMs = 0; // from the window's first line to the last left out
    };

    // Whether a line of `source` at `nowMs` (a monotonic time) is written.
    // The summaries of the windows that ended by then are added to `ended`:
    // they belong before this line.
    bool admit(const QString &source, qint64 nowMs, QVector<Summary> *ended);
    // The summaries of the windows over by `nowMs`, or of all (the log is
    // about to end); the windows are forgotten.
    QVector<Summary> takeEnded(qint64 nowMs, bool all = false);
    int sourceCount() const { return m_windows.size(); }

    // The summary as the log shows it.
    static QString text(const Summary &summary);

private:
    struct Window {
        qint64 start = 0;
        qint64 last = 0;
        int written = 0;
        int counted = 0;
    };
    void collect(qint64 nowMs, bool all, QVector<Summary> *ended);
    QHash<QString, Window> m_windows;
};
