// Framing must stay linear in the amount of text, however it is cut:
//  - one large message arriving in 4 KiB pieces, as read from a socket, at
//    sizes doubling from 2.5 to 80 million bytes (one byte per character of
//    XML text);
//  - many small messages arriving in one piece (the whole stream of an update
//    reply or API request burst), from 2,500 to 80,000 messages, each taken
//    as soon as it is framed.
// Targets (the program exits with 1 when one is missed):
//  - linear: at every doubling of the size the time at most doubles. Work
//    that is linear in the size doubles exactly, so the measured factor sits
//    at 2.0 give or take the measurement's noise; the check allows 10 % for
//    that (2.2), far below what a framer that scans its buffer again for
//    every piece or copies it on every growth shows (4 and more);
//  - at least 500 MB/s for a large message (20 million bytes and more; below
//    that, the few megabytes at the ends of a fresh buffer that cannot be
//    backed by huge pages weigh on the figure) and 100 MB/s for a stream of
//    small messages, at every size.
//
// What is measured: the processor time of the thread that frames (user and
// system, so the page faults of fresh buffers count), which is the framer's
// work whatever else the machine runs; the wall time is reported beside it.
// The sizes run interleaved, in a rotated order, for several rounds after a
// round of warm-up that is not counted.
//
// The rates are the median of the rounds. The factor of a doubling is taken
// within each round, between the two sizes as they ran in it, and checked on
// the lower quartile of the rounds' factors (a quarter of the rounds showed
// less); their median is printed beside it. What else the machine does adds
// to a round's time, and it adds most to the larger message, whose fresh
// buffer's pages the kernel supplies while the framer fills it: on a machine
// whose memory other programs keep fragmented, each huge page can first need
// the kernel to compact memory, and the same number of page faults then
// costs from a few to hundreds of milliseconds of system time, in bursts,
// whatever the size. A median factor then measures that machine rather than
// the framer (it has shown 4 to 13 for 80 million bytes on a busy machine,
// with the undisturbed rounds at 2.0), while a framer that is not linear
// shows its factor in every round. The allocator runs as in the client
// (keepLargeBlocksMapped: a large buffer is a fresh mapping every time).
#include "base/memorytuning.h"
#include "framework/simplexmlparser.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace
{

const QString kRoot = QStringLiteral("QDUPFW");
const double kMinLargeBytesPerSecond = 500e6;
const qint64 kLargeFrom = 20 * 1000 * 1000; // "large message" from this size on
const double kMinSmallBytesPerSecond = 100e6;
const double kMaxGrowthPerDoubling = 2.0;
const double kNoiseAllowance = 1.1;
const int kRounds = 15;

struct Times {
    double cpu = 0; // seconds of the thread's processor time
    double wall = 0;
};

double threadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double wallSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

Times timed(const std::function<void()> &work)
{
    const double c0 = threadCpuSeconds(), w0 = wallSeconds();
    work();
    return {threadCpuSeconds() - c0, wallSeconds() - w0};
}

// The value a quarter of the rounds stay below.
double lowerQuartile(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 4];
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One case at one size: what it frames and how often it ran.
struct Case {
    qint64 bytes = 0;
    std::function<bool()> run; // false when the framing went wrong
    std::vector<double> cpu, wall;
};

QList<QString> largeMessagePieces(int size)
{
    const QString open = QLatin1Char('<') + kRoot + QLatin1Char('>');
    const QString close = QLatin1String("</") + kRoot + QLatin1Char('>');
    QString body;
    body.reserve(size);
    // Element-rich content: many "<" that look like the start of a tag.
    while (body.size() < size - open.size() - close.size())
        body += QStringLiteral("<item id='7'>text &amp; more</item>\n");
    body.truncate(size - open.size() - close.size());
    const QString message = open + body + close;
    const int piece = 4096;
    QList<QString> pieces;
    for (int i = 0; i < message.size(); i += piece)
        pieces.append(message.mid(i, piece));
    return pieces;
}

Case largeMessage(int size)
{
    Case c;
    c.bytes = size;
    const QList<QString> pieces = largeMessagePieces(size);
    c.run = [pieces, size] {
        SimpleXmlParser framer;
        framer.rootTag = kRoot;
        for (const QString &p : pieces)
            framer.addData(p);
        const QString got = framer.getNextMessage();
        return got.size() == size && !framer.hasPendingMessages();
    };
    return c;
}

Case smallMessages(int count)
{
    Case c;
    QString stream;
    for (int i = 0; i < count; ++i)
        stream += QStringLiteral("<QDUPFW><cmd>call</cmd><num>%1</num><id>42</id></QDUPFW>").arg(100000 + i);
    c.bytes = stream.size();
    c.run = [stream, count] {
        // Each message is taken as soon as it is framed, as the client's
        // readers do on messageCompleted().
        SimpleXmlParser framer;
        framer.rootTag = kRoot;
        framer.notificationMode = SimpleXmlParser::QueueAndNotify;
        int framed = 0;
        bool intact = true;
        QObject::connect(&framer, &SimpleXmlParser::messageCompleted, [&] {
            const QString message = framer.getNextMessage();
            intact = intact && message.endsWith(QLatin1String("</QDUPFW>"));
            ++framed;
        });
        framer.addData(stream);
        return intact && framed == count && !framer.hasPendingMessages();
    };
    return c;
}

struct Family {
    const char *name;
    std::vector<Case> cases; // doubling sizes, smallest first
    double minRate;          // bytes per second
    qint64 rateFrom;         // the rate is checked from this size on
};

bool report(Family &f)
{
    bool ok = true;
    std::printf("%s\n", f.name);
    const Case *previous = nullptr;
    for (const Case &c : f.cases) {
        const double cpu = median(c.cpu), wall = median(c.wall);
        const double rate = c.bytes / cpu;
        const bool rateChecked = c.bytes >= f.rateFrom;
        const bool rateOk = !rateChecked || rate >= f.minRate;
        std::printf("  %9lld bytes: %8.2f ms [%.2f-%.2f] (wall %8.2f ms), %7.0f MB/s", static_cast<long long>(c.bytes),
                    cpu * 1e3, *std::min_element(c.cpu.begin(), c.cpu.end()) * 1e3,
                    *std::max_element(c.cpu.begin(), c.cpu.end()) * 1e3, wall * 1e3, rate / 1e6);
        if (rateChecked)
            std::printf(" (target >= %.0f) %s", f.minRate / 1e6, rateOk ? "met" : "MISSED");
        if (previous) {
            // The factor of each round, between the two sizes as they ran in it.
            std::vector<double> perRound;
            for (size_t r = 0; r < c.cpu.size(); ++r)
                perRound.push_back(c.cpu[r] / previous->cpu[r]);
            const double growth = lowerQuartile(perRound);
            const bool growthOk = growth <= kMaxGrowthPerDoubling * kNoiseAllowance;
            std::printf("; x%.2f for double the size (target <= %.1f, %.1f with the noise allowed) %s (median x%.2f)",
                        growth, kMaxGrowthPerDoubling, kMaxGrowthPerDoubling * kNoiseAllowance,
                        growthOk ? "met" : "MISSED", median(perRound));
            ok = ok && growthOk;
        }
        std::printf("\n");
        ok = ok && rateOk;
        previous = &c;
    }
    return ok;
}

} // namespace

int main()
{
    // The client's allocator setting (its main() makes it first).
    keepLargeBlocksMapped();

    std::vector<Family> families;
    {
        Family f{"one large message in 4 KiB pieces", {}, kMinLargeBytesPerSecond, kLargeFrom};
        for (int size = 2500 * 1000; size <= 80 * 1000 * 1000; size *= 2)
            f.cases.push_back(largeMessage(size));
        families.push_back(std::move(f));
    }
    {
        Family f{"small messages in one piece", {}, kMinSmallBytesPerSecond, 0};
        for (int count = 2500; count <= 80000; count *= 2)
            f.cases.push_back(smallMessages(count));
        families.push_back(std::move(f));
    }
    // Every round runs every case once, starting at a different case.
    std::vector<Case *> all;
    for (Family &f : families)
        for (Case &c : f.cases)
            all.push_back(&c);
    bool ok = true;
    // Round -1 warms up (code, allocator, the pieces' pages) and is not counted.
    for (int round = -1; round < kRounds; ++round) {
        for (size_t i = 0; i < all.size(); ++i) {
            Case &c = *all[(i + size_t(round + 1) * 5) % all.size()];
            bool framed = false;
            const Times t = timed([&] { framed = c.run(); });
            if (!framed) {
                std::fprintf(stderr, "framing of %lld bytes went wrong\n", static_cast<long long>(c.bytes));
                ok = false;
            }
            if (round < 0)
                continue;
            c.cpu.push_back(t.cpu);
            c.wall.push_back(t.wall);
        }
    }

    std::printf("median [min-max] of %d rounds, processor time of the framing thread\n", kRounds);
    for (Family &f : families)
        ok = report(f) && ok;
    std::printf("%s\n", ok ? "all targets met" : "a target was MISSED");
    return ok ? 0 : 1;
}
