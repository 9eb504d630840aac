// Waiting-call events on a large queue: a supervisor panel showing a queue of
// 50,000 members (the user's own extension not among them) receives 10,000
// waiting-call updates of that queue.
//
// 1. One event per turn of the event loop, each timed in the GUI thread's
//    processor time (the machine may be shared: the wall-clock time, which
//    counts the waits for a processor too, is printed beside it).
// 2. A burst as the PBX sends it: a simulator on its own thread sends the
//    10,000 updates to the logged-in client, and the CTI library hands them
//    on to the panel; a probe ticking every 2 ms measures the longest turn
//    of the event loop meanwhile (the GUI thread's processor time between
//    two ticks; the wall-clock gap is printed beside it).
//
// Targets, each the median of 3 rounds, in the GUI thread's processor time:
// 10,000 events within 1 s (one at a time, and the whole burst until the
// panel has shown the last one), no event longer than 50 ms, no turn of the
// event loop of 100 ms or more.
#include "callcentre.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "guistall.h"
#include "queuesview/mspmainwidget.h"
#include "simthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <cstdio>
#include <vector>

namespace
{

const int Members = 50000;
const int Events = 10000;
const int Rounds = 3;
// A round that has not ended by then has missed its target by far: it is
// cut short, so that a slow build still ends in reasonable time.
const int RoundCutMs = 10000;

QueueEvent waitingEvent(int waiting)
{
    QueueEvent e;
    e.queueId = QStringLiteral("600"); // the large queue of makeLargeQueue()
    e.queueName = QStringLiteral("Assistenza");
    e.eventType = QStringLiteral("update");
    e.waitingCalls = waiting;
    e.oldestCallTime = waiting > 0 ? QDateTime::currentDateTime().addSecs(-30) : QDateTime();
    return e;
}

bool report(const char *what, double value, double target)
{
    std::printf("%s: %.1f ms of work (target <= %.0f)\n", what, value, target);
    if (value <= target)
        return true;
    std::printf("MISS: %s\n", what);
    return false;
}

// One at a time, on a panel of its own that is not logged in.
bool oneAtATime(const benchqueues::CallCentre &centre)
{
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    MspMainWidget panel(cti, centre.extensions, MctiConfig(), prompts());
    panel.setSessionFacts(2, 0x80 | 0x400, QStringLiteral("201"));
    panel.resize(1600, 1000);
    panel.show();
    QElapsedTimer setup;
    setup.start();
    panel.onQueueStatsRcvd(centre.reply);
    benchgui::waitUntil([] { return false; }, 200);
    std::printf("panel with a queue of %d members built in %lld ms\n", Members,
                static_cast<long long>(setup.elapsed()));
    std::vector<double> totals, worsts;
    for (int round = 0; round < Rounds; ++round) {
        double worst = 0;
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuStart = benchgui::threadCpuNs();
        int done = 0;
        for (; done < Events && clock.elapsed() < RoundCutMs; ++done) {
            const qint64 before = benchgui::threadCpuNs();
            panel.onQueueEvent(waitingEvent(done % 20));
            QCoreApplication::processEvents();
            worst = std::max(worst, (benchgui::threadCpuNs() - before) / 1e6);
        }
        const double total = (benchgui::threadCpuNs() - cpuStart) / 1e6;
        std::printf("round %d: %d of %d events one at a time: %.1f ms of work (%.1f ms wall), longest %.2f ms of "
                    "work\n",
                    round + 1, done, Events, total, clock.nsecsElapsed() / 1e6, worst);
        totals.push_back(done == Events ? total : total * Events / std::max(done, 1));
        worsts.push_back(worst);
    }
    bool ok = panel.model().queues.value(QStringLiteral("600")).members.size() == Members;
    if (!ok)
        std::printf("MISS: the panel lost members\n");
    ok =
        report("10000 waiting-call events one at a time on a 50000-member queue", benchgui::median(totals), 1000) && ok;
    ok = report("longest waiting-call event", benchgui::median(worsts), 50) && ok;
    return ok;
}

// As the PBX sends them, to a panel logged in to a simulator.
int burst(const benchqueues::CallCentre &centre)
{
    benchsim::trustSimulator(QStringLiteral(DESKLINE_SOURCE_DIR));
    PbxSimData data = PbxSimData::demo();
    // The demo user (extension 201) is a member of the demo's two queues,
    // not of the large one.
    SimQueue &large = data.queues[QStringLiteral("650")];
    large.id = QStringLiteral("650");
    large.name = QStringLiteral("Assistenza");
    large.members = centre.reply.first().members;
    benchsim::SimulatorThread simulator(data);
    PbxSimulator *sim = simulator.simulator();
    CtiLib cti(QStringLiteral("linux"), QString(), QStringLiteral("MCTI"), QStringLiteral("bench"),
               QStringLiteral("bench"), QString());
    if (!simulator.port() || !benchsim::logIn(cti, simulator.port(), QStringLiteral("demo"), QStringLiteral("demo")))
        return 2;
    MspMainWidget panel(cti, centre.extensions, MctiConfig(), prompts());
    panel.resize(1600, 1000);
    panel.show();
    int delivered = 0;
    QObject::connect(&cti, &CtiLib::sigQueueEvent, [&] { ++delivered; });
    auto *total = panel.findChild<QLabel *>(QStringLiteral("lblTotCall"));
    cti.getIdentities(); // the panel's first statistics request follows the identities
    if (!benchgui::waitUntil(
            [&] { return panel.model().queues.value(QStringLiteral("650")).members.size() == Members; }, 120000)) {
        std::fprintf(stderr, "no statistics of the large queue\n");
        return 2;
    }
    // The period statistics of the 50,000 operators follow the reply, and
    // their table cells are filled after it: the rounds start once the panel
    // has them ("OK") and has settled.
    auto *loading = panel.findChild<QLabel *>(QStringLiteral("lblLoadingProgress"));
    benchgui::waitUntil([&] { return loading && loading->text() == QLatin1String("OK"); }, 120000);
    benchgui::waitUntil([] { return false; }, 3000);

    std::vector<double> totals, works, walls;
    bool complete = true;
    for (int round = 0; round < Rounds && complete; ++round) {
        delivered = 0;
        // The last update of each round has its own figure: the round ends
        // when the panel shows it.
        const QString last = QString::number((Events - 1 + round) % 20);
        benchgui::StallProbe probe;
        probe.start();
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuStart = benchgui::threadCpuNs();
        simulator.post([sim, round] {
            for (int i = 0; i < Events; ++i)
                sim->sendQueueEvent(QStringLiteral("650"), (i + round) % 20);
        });
        complete =
            benchgui::waitUntil([&] { return delivered >= Events && total && total->text() == last; }, RoundCutMs);
        const double wall = clock.nsecsElapsed() / 1e6;
        const double work = (benchgui::threadCpuNs() - cpuStart) / 1e6;
        probe.stop();
        std::printf("round %d: %d of %d events from the PBX shown: %.1f ms of work (%.1f ms wall); longest turn of "
                    "the event loop %.1f ms of work (%.1f ms wall)\n",
                    round + 1, delivered, Events, work, wall, probe.worstWorkMs(), probe.worstMs());
        totals.push_back(complete ? work : work * Events / std::max(delivered, 1));
        works.push_back(probe.worstWorkMs());
        walls.push_back(probe.worstMs());
        // The rest of a cut round passes before the next.
        benchgui::waitUntil([] { return false; }, 300);
    }
    if (!complete)
        std::printf("(a round was cut after %d ms: the events come too slowly for more rounds)\n", RoundCutMs);
    bool ok = report("a burst of 10000 waiting-call events from the PBX", benchgui::median(totals), 1000);
    ok = report("longest turn of the event loop during the burst", benchgui::median(works), 100) && ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    benchgui::dropPlatformNotes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const benchqueues::CallCentre centre = benchqueues::makeLargeQueue(Members);
    const bool single = oneAtATime(centre);
    const int rc = burst(centre);
    if (rc == 2)
        return 2;
    return single && rc == 0 ? 0 : 1;
}
