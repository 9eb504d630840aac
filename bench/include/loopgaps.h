// The turns of the GUI thread's event loop as the window's user feels them:
// a precise timer ticks every 2 ms while the loop runs, and each gap between
// two ticks is a time the window answered nothing (no input, no paint, no
// reply to the window system's pings). Each gap keeps its wall time beside
// the GUI thread's processor time in it (the window's own work) and the time
// the thread waited for a processor meanwhile (the kernel's run-queue delay
// of the thread: on a busy machine a turn lasts about its work plus that).
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace benchgui
{

class LoopGaps
{
public:
    struct Gap {
        double atMs = 0; // when it began, from start()
        double wallMs = 0;
        double workMs = 0; // the GUI thread's processor time
        double waitMs = 0; // runnable, waiting for a processor
    };

    // Gaps up to `keepMs` are not kept (the longest is, whatever its length).
    explicit LoopGaps(double keepMs = 4) : keep(keepMs)
    {
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(2);
        QObject::connect(&tick, &QTimer::timeout, [this] { onTick(); });
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", long(syscall(SYS_gettid)));
        schedstat = ::open(path, O_RDONLY | O_CLOEXEC);
    }
    ~LoopGaps()
    {
        if (schedstat >= 0)
            ::close(schedstat);
    }
    LoopGaps(const LoopGaps &) = delete;
    LoopGaps &operator=(const LoopGaps &) = delete;

    void start()
    {
        kept.clear();
        worst = Gap();
        clock.start();
        lastWallNs = 0;
        lastCpuNs = cpuNs();
        lastWaitNs = waitNs();
        tick.start();
    }
    // Counts the turn under way as a gap of its own.
    void stop()
    {
        if (!tick.isActive())
            return;
        onTick();
        tick.stop();
    }
    double elapsedMs() const { return clock.nsecsElapsed() / 1e6; }
    const Gap &longest() const { return worst; }
    // Told of every gap as it ends (diagnostics).
    std::function<void(const Gap &)> onGap;
    // The gaps over keepMs, in order.
    const std::vector<Gap> &gaps() const { return kept; }
    // The longest gap that began in [fromMs, toMs).
    Gap longestIn(double fromMs, double toMs) const
    {
        Gap found;
        for (const Gap &g : kept)
            if (g.atMs >= fromMs && g.atMs < toMs && g.wallMs > found.wallMs)
                found = g;
        return found;
    }

private:
    static qint64 cpuNs()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    // The second figure of the thread's schedstat: ns spent runnable on a
    // run queue; 0 when the kernel does not keep it.
    qint64 waitNs() const
    {
        if (schedstat < 0)
            return 0;
        char buf[128];
        const ssize_t n = ::pread(schedstat, buf, sizeof buf - 1, 0);
        if (n <= 0)
            return 0;
        buf[n] = 0;
        char *end = nullptr;
        std::strtoll(buf, &end, 10);
        return end ? std::strtoll(end, nullptr, 10) : 0;
    }
    void onTick()
    {
        const qint64 wall = clock.nsecsElapsed();
        const qint64 cpu = cpuNs();
        const qint64 wait = waitNs();
        Gap g;
        g.atMs = lastWallNs / 1e6;
        g.wallMs = (wall - lastWallNs) / 1e6;
        g.workMs = (cpu - lastCpuNs) / 1e6;
        g.waitMs = (wait - lastWaitNs) / 1e6;
        lastWallNs = wall;
        lastCpuNs = cpu;
        lastWaitNs = wait;
        if (g.wallMs > worst.wallMs)
            worst = g;
        if (g.wallMs > keep)
            kept.push_back(g);
        if (onGap)
            onGap(g);
    }

    QTimer tick;
    QElapsedTimer clock;
    double keep;
    int schedstat = -1;
    qint64 lastWallNs = 0, lastCpuNs = 0, lastWaitNs = 0;
    Gap worst;
    std::vector<Gap> kept;
};

} // namespace benchgui
