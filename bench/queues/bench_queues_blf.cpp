// Busy-lamp events at 200 per second on a supervisor panel showing 100
// queues, 1,000 operators and 3,000 extensions: no GUI-thread stall above
// 50 ms while they are painted and the queues recounted. The events flow for
// seven rounds of a second; each round's stall is the most processor time the
// GUI thread spent between two ticks of its loop, and the median round is
// judged. A stall the panel causes comes back every round; on a virtual
// machine a loop doing nothing but 1 ms of work every 5 ms sees, now and
// then, a single gap of 50 to 150 ms (the host took the processor, and the
// guest counts that time as the thread's), which one round alone shows.
#include "callcentre.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "guistall.h"
#include "queuesview/mspmainwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace
{
// Times every event the GUI thread handles, to name the slowest one.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (depth++ > 0) {
            const bool r = QApplication::notify(receiver, event);
            --depth;
            return r;
        }
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        const bool r = QApplication::notify(receiver, event);
        const qint64 ns = t.nsecsElapsed();
        --depth;
        if (timing && ns > slowestNs) {
            slowestNs = ns;
            slowestType = type;
            slowest =
                QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char(' ') + receiver->objectName();
        }
        return r;
    }
    bool timing = false;
    int depth = 0;
    qint64 slowestNs = 0;
    int slowestType = 0;
    QString slowest;
};
} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures appear as they come
    TimedApplication app(argc, argv);
    const benchqueues::CallCentre centre = benchqueues::makeCallCentre(100, 1000, 3000);
    MctiExtenMap extensions = centre.extensions;
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()}; // never logged in
    MspMainWidget panel(cti, extensions, MctiConfig(), prompts());
    panel.setSessionFacts(2, 0x80 | 0x400, QStringLiteral("10000"));
    panel.resize(1600, 1000);
    panel.show();
    panel.onQueueStatsRcvd(centre.reply);
    // The first display of the table is the rebuild benchmark's business.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const int states[] = {0, 1, 2, 8, 9, 16, 4, 0};
    int sent = 0;
    QTimer events;
    events.setTimerType(Qt::PreciseTimer);
    events.setInterval(5); // 200 per second
    QObject::connect(&events, &QTimer::timeout, [&] {
        const QString exten = QString::number(10000 + (sent * 7919) % 1000);
        extensions[exten].blfState = states[sent % 8];
        panel.onQueueOperatorStatusChanged(exten);
        ++sent;
    });
    benchgui::StallProbe probe;
    constexpr int Rounds = 7;
    std::vector<double> work, wall;
    QTimer round;
    round.setTimerType(Qt::PreciseTimer);
    round.setInterval(1000);
    QObject::connect(&round, &QTimer::timeout, [&] {
        work.push_back(probe.worstWorkMs());
        wall.push_back(probe.worstMs());
        std::printf("round %d: longest stall %.1f ms of work, %.1f ms wall-clock; slowest event type %d to %s, "
                    "%.1f ms\n",
                    int(work.size()), work.back(), wall.back(), app.slowestType, qPrintable(app.slowest),
                    app.slowestNs / 1e6);
        app.slowestNs = 0;
        if (int(work.size()) == Rounds)
            QCoreApplication::quit();
        else
            probe.start();
    });
    QElapsedTimer run;
    run.start();
    app.timing = true;
    probe.start();
    events.start();
    round.start();
    app.exec();
    probe.stop();
    const double rate = sent * 1000.0 / qMax<qint64>(1, run.elapsed());
    const double worstStall = benchgui::median(work);
    std::printf("BLF events: %d in %lld ms (%.0f per second, target 200); longest GUI-thread stall %.1f ms of work "
                "(median of %d rounds, target <= 50 ms), %.1f ms wall-clock\n",
                sent, static_cast<long long>(run.elapsed()), rate, worstStall, Rounds, benchgui::median(wall));
    int rc = 0;
    if (worstStall > 50) {
        std::printf("MISS: GUI stall above 50 ms\n");
        rc = 1;
    }
    if (rate < 180) {
        std::printf("MISS: events not handled at 200 per second\n");
        rc = 1;
    }
    return rc;
}
