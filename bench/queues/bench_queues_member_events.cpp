// Membership events on a large queue: a supervisor panel showing a queue of
// 50,000 members (and a small one) receives 10,000 membership events, one per
// turn of the event loop, as the CTI library hands them on: pauses and
// resumes, members leaving and joining again.
//
// Targets, median of 3 rounds: all 10,000 events within 1 s, and no event
// (with the turn of the event loop after it) longer than 50 ms.
#include "callcentre.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "guistall.h"
#include "queuesview/mspmainwidget.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace
{

const int Members = 50000;
const int Events = 10000;

QueueMember memberOf(int i, const QString &queue)
{
    QueueMember m;
    m.account = QStringLiteral("sip%1").arg(10000 + i);
    m.exten = QString::number(10000 + i);
    m.queueId = queue;
    m.memberType = 1;
    return m;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const benchqueues::CallCentre centre = benchqueues::makeLargeQueue(Members);
    const MctiExtenMap &extensions = centre.extensions;
    const QueueStatsList &reply = centre.reply;

    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()}; // never logged in
    MspMainWidget panel(cti, extensions, MctiConfig(), prompts());
    panel.setSessionFacts(2, 0x80 | 0x400, QStringLiteral("10000"));
    panel.setOwnIdentityNames({QStringLiteral("sip10000")});
    panel.resize(1600, 1000);
    panel.show();
    QElapsedTimer setup;
    setup.start();
    panel.onQueueStatsRcvd(reply);
    benchgui::waitUntil([] { return false; }, 200);
    std::printf("panel with a queue of %d members built in %lld ms\n", Members,
                static_cast<long long>(setup.elapsed()));

    std::vector<double> totals, worsts;
    int next = 100; // members that change, beyond the small queue's
    for (int round = 0; round < 3; ++round) {
        double worst = 0;
        QElapsedTimer clock;
        clock.start();
        for (int e = 0; e < Events; ++e) {
            QElapsedTimer one;
            one.start();
            const int kind = e % 4;
            const QueueMember m = memberOf(next, QStringLiteral("600"));
            switch (kind) {
            case 0:
                panel.onQueueMemberPauseChanged(m, true);
                break;
            case 1:
                panel.onQueueMemberPauseChanged(m, false);
                break;
            case 2:
                panel.onQueueMemberRemoved(m);
                break;
            case 3:
                panel.onQueueMemberAdded(m);
                ++next;
                break;
            }
            QCoreApplication::processEvents();
            worst = std::max(worst, one.nsecsElapsed() / 1e6);
        }
        const double total = clock.nsecsElapsed() / 1e6;
        std::printf("round %d: %d events in %.1f ms, longest %.2f ms\n", round + 1, Events, total, worst);
        totals.push_back(total);
        worsts.push_back(worst);
        // Whatever the events left for later (the rows hidden) is painted.
        benchgui::waitUntil([] { return false; }, 100);
    }
    const QueueStatus &q = panel.model().queues.value(QStringLiteral("600"));
    const int counted = q.availableCount + q.busyCount + q.pausedCount + q.unregisteredCount;
    bool ok = true;
    if (counted != q.members.size() || q.members.size() != Members) {
        std::printf("MISS: the queue counts %d operators for %d members\n", counted, int(q.members.size()));
        ok = false;
    }
    const double total = benchgui::median(totals);
    const double worst = benchgui::median(worsts);
    std::printf("10000 membership events on a 50000-member queue: %.1f ms (target <= 1000), longest event %.2f ms "
                "(target <= 50)\n",
                total, worst);
    if (total > 1000) {
        std::printf("MISS: membership events too slow\n");
        ok = false;
    }
    if (worst > 50) {
        std::printf("MISS: a membership event stalls the window\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
