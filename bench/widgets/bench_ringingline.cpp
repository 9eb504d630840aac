// Work on the GUI thread to build and show a ringing call line with its
// notification balloon: the line widget with the caller's data added to a
// line stack, the balloon made, placed and started through the balloon board,
// and the events this queues (polish, layout, first paint) handled. Each run
// closes the previous call untimed. Measured as the GUI thread's processor
// time, so that other programs on a busy machine do not count as our work
// (the wall-clock figures are printed beside it). The runs come in five
// rounds; prints the median and the 99th percentile of the median round,
// the worst round's beside it; target: 99th percentile at most 5 ms. Rounds
// because a virtual machine's host takes a processor away for 10 to 150 ms
// now and then, and the guest counts that as the thread's processor time:
// two or three such gaps in a round of 300 runs decide its 99th percentile,
// while a cost of our own shows in every round.
//
//     bench_ringingline [runs per round]  (default 5 rounds of 300 timed runs, after 20 warm-up runs)
#include "desklineresources.h"
#include "widgets/balloonboard.h"
#include "widgets/lazyiconengine.h"
#include "widgets/wdgballoonmessage.h"
#include "widgets/wdgincomingcallline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
constexpr double targetP99Ms = 5.0;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    initDesklineResources();
    // As in the program: icons from PNG files decode on first use.
    LazyIconEngine::install();
    const int runs = argc > 1 ? std::max(10, atoi(argv[1])) : 300;
    const int rounds = 5;
    const int warmUp = 20;

    QStackedWidget stack;
    stack.resize(480, 110);
    stack.show();
    BalloonBoard board;
    std::vector<double> samples;
    std::vector<double> wall;
    samples.reserve(size_t(runs * rounds));
    wall.reserve(size_t(runs * rounds));

    for (int i = 0; i < warmUp + runs * rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        auto *line = new wdgIncomingCallLine(&stack, MSETTINGS::AppModeSoftphone, false);
        line->setLineId(i);
        line->setCallType(CTILIB::CallAttributeFlags(CTILIB::CallAttrExternal | CTILIB::CallAttrQueue));
        line->setRemoteName(QStringLiteral("Mario Rossi"));
        line->setRemoteNum(QStringLiteral("+39 02 1234 5678"));
        line->setQueueInfo(QStringLiteral("Assistenza"));
        stack.addWidget(line);
        stack.setCurrentWidget(line);
        wdgBalloonMessage *balloon =
            board.openBalloon(QStringLiteral("Chiamata in arrivo da Mario Rossi"),
                              Balloon::IncomingCallBaloonInfo(
                                  Balloon::IncomingCallBalloon, i, QStringLiteral("+39 02 1234 5678"),
                                  QStringLiteral("Mario Rossi"), QStringLiteral("Coda:"), QStringLiteral("Assistenza")),
                              MSETTINGS::AppModeSoftphone, false);
        QCoreApplication::processEvents();
        stack.repaint();
        if (balloon)
            balloon->repaint();
        const double ms = threadCpuMs() - cpuStart;
        const double wallMs = double(clock.nsecsElapsed()) / 1e6;
        if (i >= warmUp) {
            samples.push_back(ms);
            wall.push_back(wallMs);
        }

        // The call ends: untimed clean-up.
        stack.removeWidget(line);
        delete line;
        board.hideBalloon(Balloon::KeyPair(Balloon::IncomingCallBalloon, QString::number(i)));
        if (balloon) {
            balloon->hideAnimation()->setCurrentTime(balloon->hideAnimation()->duration());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::vector<double> roundP99s;
    for (int r = 0; r < rounds; ++r)
        roundP99s.push_back(
            percentile(std::vector<double>(samples.begin() + r * runs, samples.begin() + (r + 1) * runs), 0.99));
    const double p99 = percentile(roundP99s, 0.5);
    std::printf("ringing line + balloon, %d rounds of %d runs, GUI thread processor time: median %.3f ms, p99 %.3f ms "
                "(median round; worst round %.3f ms), fastest %.3f ms (target p99 <= %.1f ms); wall clock: median "
                "%.3f ms, p99 %.3f ms\n",
                rounds, runs, percentile(samples, 0.5), p99, *std::max_element(roundP99s.begin(), roundP99s.end()),
                *std::min_element(samples.begin(), samples.end()), targetP99Ms, percentile(wall, 0.5),
                percentile(wall, 0.99));
    if (p99 > targetP99Ms) {
        std::printf("FAIL: p99 above target\n");
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
