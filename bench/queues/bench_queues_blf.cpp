// Busy-lamp events at 200 per second on a supervisor panel showing 100
// queues, 1,000 operators and 3,000 extensions: no GUI-thread stall above
// 50 ms while they are painted and the queues recounted.
#include "callcentre.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "queues/mspmainwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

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
    qint64 worstStall = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] { worstStall = qMax(worstStall, sinceTick.restart()); });
    QElapsedTimer run;
    run.start();
    sinceTick.start();
    app.timing = true;
    tick.start();
    events.start();
    QTimer::singleShot(5000, &app, &QCoreApplication::quit);
    app.exec();
    const double rate = sent * 1000.0 / qMax<qint64>(1, run.elapsed());
    std::printf("BLF events: %d in %lld ms (%.0f per second, target 200); longest GUI-thread stall %lld ms "
                "(target <= 50 ms)\n",
                sent, static_cast<long long>(run.elapsed()), rate, static_cast<long long>(worstStall));
    std::printf("slowest event: type %d to %s, %.1f ms\n", app.slowestType, qPrintable(app.slowest),
                app.slowestNs / 1e6);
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
