// A burst of 100 membership events (members joining queues without a row in
// the operators table) on a supervisor panel logged in to the simulated PBX:
// the panel gathers them into a few statistics requests.
#include "ctilib.h"
#include "framework/promptservice.h"
#include "pbxsimulator.h"
#include "queuesview/mspmainwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QThread>

#include <cstdio>
#include <functional>

// Pumps the event loop in slices of at most 10 ms until done() holds or ms milliseconds pass, then
// asks done() once more, so a condition met in the last slice still counts; a done that always
// returns false makes it a plain wait of ms.
static bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures appear as they come
    QApplication app(argc, argv);
    // The certificates are added to the default SSL configuration before any connection is opened,
    // so the CTI library's sockets to the simulator are created with them.
    const QString certs = QStringLiteral(DESKLINE_SOURCE_DIR "/resources/cert/");
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(certs + QStringLiteral("Quodra s.r.l. Root CA.crt.pem"));
    conf.addCaCertificates(certs + QStringLiteral("VeloraPBX Intermediate CA.crt.pem"));
    QSslConfiguration::setDefaultConfiguration(conf);

    PbxSimulator sim;
    sim.setData(PbxSimData::demo());
    // Port 0 lets the system pick a free port, which serverPort() reads back for the address
    // below.
    if (!sim.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "simulator did not start\n");
        return 2;
    }
    CtiLib cti(QStringLiteral("linux"), QString(), QStringLiteral("MCTI"), QStringLiteral("bench"),
               QStringLiteral("bench"), QString());
    cti.init();
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(sim.serverPort()));
    bool logged = false;
    // Connected before connectToServer, so the log-in signal is seen whenever it comes.
    QObject::connect(&cti, &CtiLib::loggedToServer, [&] { logged = true; });
    cti.connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 0);
    // Exit code 2 marks a failed setup, apart from 1 for a missed target.
    if (!waitUntil([&] { return logged; }, 10000)) {
        std::fprintf(stderr, "log-in failed\n");
        return 2;
    }
    MctiExtenMap extensions;
    MspMainWidget panel(cti, extensions, MctiConfig(), prompts());
    int statsReplies = 0;
    QObject::connect(&cti, &CtiLib::sigAllQueuesStatsReceived, [&] { ++statsReplies; });
    cti.getIdentities();
    if (!waitUntil([&] { return statsReplies > 0 && !panel.model().queueNames.isEmpty(); }, 10000)) {
        std::fprintf(stderr, "no statistics\n");
        return 2;
    }
    // Traffic that follows the first statistics reply passes here, before the request counter
    // below is connected, so none of it counts toward the burst.
    waitUntil([] { return false; }, 500);

    int requests = 0;
    QObject::connect(&sim, &PbxSimulator::commandReceived, [&](const QString &, const QString &command) {
        if (command == QLatin1String("getQueuesStats"))
            ++requests;
    });
    QElapsedTimer burst;
    burst.start();
    // Members go alternately to queue 601 (even i) and 600 (odd i), with one turn of the event
    // loop each; for example, i = 3 gives account new3 on extension 303 in queue 600.
    for (int i = 0; i < 100; ++i) {
        QueueMember m;
        m.account = QStringLiteral("new%1").arg(i);
        m.exten = QString::number(300 + i);
        m.queueId = i % 2 ? QStringLiteral("600") : QStringLiteral("601");
        m.memberType = 1;
        panel.onQueueMemberAdded(m);
        QCoreApplication::processEvents();
    }
    const qint64 burstMs = burst.elapsed();
    // Two seconds let any gathered request reach the simulator before the count is read.
    waitUntil([] { return false; }, 2000);
    std::printf("100 membership events in %lld ms gave %d statistics requests (target <= 3)\n",
                static_cast<long long>(burstMs), requests);
    // Zero requests is a miss too: the new members must lead to at least one statistics request.
    if (requests > 3 || requests < 1) {
        std::printf("MISS: membership events not gathered into a few requests\n");
        return 1;
    }
    return 0;
}
