// Large builds (tens of thousands of contacts, a long chat history) are made
// in ranges side by side on the pool's threads, the calling one among them.
#pragma once

#include <QtConcurrent>

namespace Parallel
{
// How many ranges a build of `count` items is made in: one for a small
// build, at most four, each of at least `minRange` items.
inline int rangeCount(int count, int minRange = 8000)
{
    constexpr int MaxRanges = 4;
    return qBound(1, count / qMax(1, minRange), MaxRanges);
}

// A range of items [begin, end).
struct Range {
    int begin = 0;
    int end = 0;
};

// `count` items cut in order into rangeCount(count, minRange) ranges of
// nearly equal size.
inline QVector<Range> split(int count, int minRange = 8000)
{
    const int ranges = rangeCount(count, minRange);
    QVector<Range> out;
    out.reserve(ranges);
    for (int r = 0; r < ranges; ++r)
        out.append({int(qint64(count) * r / ranges), int(qint64(count) * (r + 1) / ranges)});
    return out;
}

// Runs `work` on every range of `ranges` and returns when all are done; the
// calling thread works on them too, so a pool thread may call it.
template <typename Ranges, typename Work> void run(Ranges &ranges, Work work)
{
    if (ranges.size() == 1)
        work(*ranges.begin());
    else if (ranges.size() > 1)
        QtConcurrent::blockingMap(ranges, work);
}
} // namespace Parallel
