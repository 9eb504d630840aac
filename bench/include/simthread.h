// The PBX simulator on a thread of its own, so that its work is not counted
// as the GUI thread's, and a CTI client logged in to it.
#pragma once

#include "ctilib.h"
#include "guistall.h"
#include "pbxsimulator.h"

#include <QSslConfiguration>
#include <QThread>

#include <cstdio>

namespace benchsim
{

// The client trusts the simulator's certificate chain (the program's own
// CAs, from the source tree at DESKLINE_SOURCE_DIR).
inline void trustSimulator(const QString &sourceDir)
{
    const QString certs = sourceDir + QStringLiteral("/resources/cert/");
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(certs + QStringLiteral("Quodra s.r.l. Root CA.crt.pem"));
    conf.addCaCertificates(certs + QStringLiteral("VeloraPBX Intermediate CA.crt.pem"));
    QSslConfiguration::setDefaultConfiguration(conf);
}

// A simulator with `data` listening on loopback (port() is 0 when it could
// not), on its own thread until destroyed.
class SimulatorThread
{
public:
    explicit SimulatorThread(const PbxSimData &data) : sim(new PbxSimulator)
    {
        sim->setData(data);
        sim->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, sim, &QObject::deleteLater);
        thread.start();
        QMetaObject::invokeMethod(
            sim, [this] { listened = sim->listen(QHostAddress::LocalHost, 0) ? sim->serverPort() : 0; },
            Qt::BlockingQueuedConnection);
        if (!listened)
            std::fprintf(stderr, "simulator did not start\n");
    }
    ~SimulatorThread()
    {
        thread.quit();
        thread.wait();
    }
    SimulatorThread(const SimulatorThread &) = delete;
    SimulatorThread &operator=(const SimulatorThread &) = delete;

    PbxSimulator *simulator() const { return sim; }
    quint16 port() const { return listened; }
    // Runs `work` on the simulator's thread, not waiting for it.
    template <typename Work> void post(Work work) { QMetaObject::invokeMethod(sim, work, Qt::QueuedConnection); }

private:
    QThread thread;
    PbxSimulator *sim;
    quint16 listened = 0;
};

// Logs `cti` in to the simulator on `port`; false (said on standard error)
// when the log-in did not come within `ms`.
inline bool logIn(CtiLib &cti, quint16 port, const QString &user, const QString &password, int ms = 20000)
{
    cti.init();
    cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    bool logged = false;
    const QMetaObject::Connection c = QObject::connect(&cti, &CtiLib::loggedToServer, [&] { logged = true; });
    cti.connectToServer(user, password, QString(), 0);
    const bool ok = benchgui::waitUntil([&] { return logged; }, ms);
    QObject::disconnect(c);
    if (!ok)
        std::fprintf(stderr, "log-in failed\n");
    return ok;
}

} // namespace benchsim
