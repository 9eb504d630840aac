// Delivers the generated large data set (50,000 contacts, 5,000 extensions,
// 10,000 call records) from the PBX simulator, running on its own thread, to
// a logged-in client over TLS on loopback, five times, and reports the median
// [min-max] of the rounds of:
//  - the time from the three requests to the last of the three signals
//    (target: under 1 s),
//  - the longest stretch of work of the client's (GUI) thread without a
//    return to its event loop, in the thread's processor time, measured by a
//    2 ms timer (target: 50 ms at most). The same stretch in wall-clock time
//    is reported beside it: with the simulator and the decoders on the same
//    processors, it also holds the time the thread waited for one.
// The targets are checked on the medians. Exits with 1 when one is missed.
#include "ctilib.h"
#include "guistall.h"
#include "pbxsimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

struct Round {
    qint64 totalMs = -1;
    double longestWorkMs = 0; // processor time of the GUI thread
    double longestWallMs = 0;
    int contacts = 0;
    int extensions = 0;
    int cdrs = 0;
};

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The wait sleeps in the event loop, woken by a timer to look at `done`:
    // a wait that spun would take a processor from the delivery it times.
    QTimer wake;
    wake.start(5);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

Round runRound(CtiLib &cti)
{
    Round r;
    bool books = false, exten = false, cdr = false;
    QElapsedTimer clock;
    QMetaObject::Connection c1 =
        QObject::connect(&cti, &CtiLib::sigPhonebookChanged, [&](const PhoneBookList &l, CTILIB::PhonebookTypeFlags) {
            for (const PhoneBook &b : l)
                (b.source == QLatin1String("exten") ? r.extensions : r.contacts) += b.entries.size();
            books = true;
        });
    QMetaObject::Connection c2 = QObject::connect(&cti, &CtiLib::sigExtenStatusMapChanged,
                                                  [&](const BuddyStatusMap &m) { exten = m.size() > 0; });
    QMetaObject::Connection c3 = QObject::connect(&cti, &CtiLib::sigCdrChanged, [&](const Cdr &list) {
        r.cdrs = list.size();
        cdr = true;
    });

    // Event-loop stall monitor.
    benchgui::StallProbe probe;
    probe.start();

    clock.start();
    cti.getContactsList(false, CTILIB::PhonebookAll);
    cti.getExtenStatus();
    cti.getCDR(false, QString());
    if (waitUntil([&] { return books && exten && cdr; }, 30000))
        r.totalMs = clock.elapsed();
    probe.stop();
    r.longestWorkMs = probe.worstWorkMs();
    r.longestWallMs = probe.worstMs();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString certs = QStringLiteral(DESKLINE_SOURCE_DIR "/resources/cert/");
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(certs + QStringLiteral("Quodra s.r.l. Root CA.crt.pem"));
    conf.addCaCertificates(certs + QStringLiteral("VeloraPBX Intermediate CA.crt.pem"));
    QSslConfiguration::setDefaultConfiguration(conf);

    QElapsedTimer gen;
    gen.start();
    const PbxSimData data = PbxSimData::generate(50000, 5000, 10000);
    std::printf("data set generated in %lld ms\n", static_cast<long long>(gen.elapsed()));

    QThread simThread;
    simThread.setObjectName(QStringLiteral("pbxsim"));
    auto *sim = new PbxSimulator;
    sim->setData(data);
    sim->moveToThread(&simThread);
    simThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        sim,
        [&] {
            if (sim->listen(QHostAddress::LocalHost, 0))
                port = sim->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!port) {
        std::fprintf(stderr, "simulator did not start\n");
        return 2;
    }

    CtiLib cti(QStringLiteral("linux"), QString(), QStringLiteral("MCTI"), QStringLiteral("bench"),
               QStringLiteral("bench"), QString());
    cti.init();
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    bool logged = false;
    QObject::connect(&cti, &CtiLib::loggedToServer, [&] { logged = true; });
    cti.connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 0);
    if (!waitUntil([&] { return logged; }, 10000)) {
        std::fprintf(stderr, "log-in failed\n");
        return 2;
    }
    waitUntil([] { return false; }, 200); // let the post-log-in messages pass

    int rc = 0;
    std::vector<double> totals, work, wall;
    for (int i = 1; i <= 5; ++i) {
        const Round r = runRound(cti);
        if (r.totalMs < 0) {
            std::fprintf(stderr, "round %d: delivery incomplete\n", i);
            rc = 2;
            break;
        }
        std::printf("round %d: %d contacts, %d extensions, %d call records in %lld ms; longest GUI-thread stretch "
                    "%.1f ms of work (%.1f ms wall)\n",
                    i, r.contacts, r.extensions, r.cdrs, static_cast<long long>(r.totalMs), r.longestWorkMs,
                    r.longestWallMs);
        totals.push_back(double(r.totalMs));
        work.push_back(r.longestWorkMs);
        wall.push_back(r.longestWallMs);
    }
    if (rc == 0) {
        const auto spread = [](const std::vector<double> &v) {
            return QByteArray::number(benchgui::median(v), 'f', 1) + " [" +
                   QByteArray::number(*std::min_element(v.begin(), v.end()), 'f', 1) + "-" +
                   QByteArray::number(*std::max_element(v.begin(), v.end()), 'f', 1) + "]";
        };
        const bool fast = benchgui::median(totals) < 1000;
        const bool smooth = benchgui::median(work) <= 50;
        std::printf("delivery end to end: %s ms (target < 1000 ms): %s\n", spread(totals).constData(),
                    fast ? "PASS" : "FAIL");
        std::printf("longest GUI-thread stretch of work: %s ms (target <= 50 ms): %s\n", spread(work).constData(),
                    smooth ? "PASS" : "FAIL");
        std::printf("  ... in wall-clock time: %s ms (reported)\n", spread(wall).constData());
        rc = fast && smooth ? 0 : 1;
    }

    cti.shutdown();
    QMetaObject::invokeMethod(
        sim, [sim] { delete sim; }, Qt::BlockingQueuedConnection);
    simThread.quit();
    simThread.wait();
    return rc;
}
