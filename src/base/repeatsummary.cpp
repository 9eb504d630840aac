/*
 * Thins repeated log lines per source. A source's first line opens a window that lets Burst lines
 * through and counts the rest; once WindowMs has passed since the window's start, its count comes
 * out as a Summary. admit() and takeEnded() both sweep expired windows through collect() before
 * anything else.
 */
#include "repeatsummary.h"

#include <algorithm>

bool RepeatSummary::admit(const QString &source, qint64 nowMs, QVector<Summary> *ended)
{
    collect(nowMs, false, ended);
    auto it = m_windows.find(source);
    if (it == m_windows.end()) {
        if (m_windows.size() >= MaxSources) {
            // The oldest half makes room: their counts are told now.
            QVector<qint64> starts;
            starts.reserve(m_windows.size());
            for (const Window &w : qAsConst(m_windows))
                starts.append(w.start);
            // When MaxSources windows are open, the median start time is found, and every window
            // starting at or before it is closed with its summary; that frees about half of them,
            // more when several windows share the median start.
            std::nth_element(starts.begin(), starts.begin() + starts.size() / 2, starts.end());
            const qint64 cut = starts.at(starts.size() / 2);
            for (auto old = m_windows.begin(); old != m_windows.end();) {
                if (old.value().start <= cut) {
                    if (old.value().counted > 0 && ended)
                        ended->append({old.key(), old.value().counted, old.value().last - old.value().start});
                    old = m_windows.erase(old);
                } else {
                    ++old;
                }
            }
        }
        it = m_windows.insert(source, Window{nowMs, nowMs, 0, 0});
    }
    Window &w = it.value();
    if (w.written < Burst) {
        ++w.written;
        return true;
    }
    ++w.counted;
    w.last = nowMs;
    return false;
}

QVector<RepeatSummary::Summary> RepeatSummary::takeEnded(qint64 nowMs, bool all)
{
    QVector<Summary> ended;
    collect(nowMs, all, &ended);
    return ended;
}

void RepeatSummary::collect(qint64 nowMs, bool all, QVector<Summary> *ended)
{
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        const Window &w = it.value();
        // A window runs a fixed WindowMs from its first line, not from its last: one started at
        // 10000 ms ends at the first call at or after 70000 ms, however busy it still is.
        if (all || nowMs - w.start >= WindowMs) {
            if (w.counted > 0 && ended)
                ended->append({it.key(), w.counted, w.last - w.start});
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }
}

QString RepeatSummary::text(const Summary &summary)
{
    // The span is rounded up to whole seconds: 1 ms shows as 1 s, 60000 ms as 60 s, and 0 ms as 0
    // s.
    return QStringLiteral("%1 more lines of \"%2\" left out in %3 s")
        .arg(summary.count)
        .arg(summary.source)
        .arg((summary.spanMs + 999) / 1000);
}
