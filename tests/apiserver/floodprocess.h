// Another local program flooding the local API server: apiflood (built from
// tests/support/apiflood.cpp, its path in the environment as APIFLOOD) run as
// child processes, so that its connections cost this process nothing, and
// stopped when the flood object goes.
#pragma once

#include "apiclient.h"
#include "processdescriptors.h"
#include "tlsflood.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <sys/resource.h>

namespace apitest
{

inline QString floodProgram()
{
    return qEnvironmentVariable("APIFLOOD");
}

// The shapes of apiflood, and how each floods in the tests: open loop at
// `rate` new connections a second (each held 4 s), or `loops` connections
// that come back as soon as they are closed.
struct FloodShape {
    QString shape; // silent, header, hello, drip
    int rate = 0;
    int loops = 0;
};

class FloodProcesses
{
public:
    // `processes` programs share the shape's rate or loops; they flood once
    // told to go.
    FloodProcesses(quint16 port, const FloodShape &s, int processes, const QString &helloFile)
    {
        for (int i = 0; i < processes; ++i) {
            QStringList args{QString::number(port), s.shape, QStringLiteral("--wait")};
            if (s.rate > 0)
                args << QStringLiteral("--rate") << QString::number(qMax(1, s.rate / processes));
            else
                args << QStringLiteral("--loops") << QString::number(qMax(1, s.loops / processes));
            if (!helloFile.isEmpty())
                args << QStringLiteral("--hello") << helloFile;
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(floodProgram(), args);
            running.push_back(std::move(p));
        }
    }
    ~FloodProcesses() { stop(); }
    bool started()
    {
        for (auto &p : running)
            if (!p->waitForStarted(10000))
                return false;
        return true;
    }
    void go()
    {
        for (auto &p : running)
            p->write("go\n");
    }
    // Ends the programs (SIGTERM) and returns their last lines.
    QStringList stop()
    {
        QStringList lines;
        for (auto &p : running) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000)) {
                    p->kill();
                    p->waitForFinished(10000);
                }
            }
            lines << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        }
        running.clear();
        return lines;
    }

private:
    std::vector<std::unique_ptr<QProcess>> running;
};

// The user's own program asking for the current call as the user "demo"
// until a reply comes, for `ms` at most: the reply, or nothing.
inline QByteArray askForCurrentCall(quint16 port, int ms = testsupport::kConditionWaitMs)
{
    return askUntilAnswered(
        port,
        httpPost(apiBody(QStringLiteral("<activeCallInfo>1</activeCallInfo>"), QStringLiteral("demo"), md5("demo"))),
        ms);
}

// A ClientHello of this Qt, in a file for apiflood.
inline QString writeClientHello(const QTemporaryDir &dir)
{
    const QByteArray hello = capturedClientHello();
    const QString path = dir.filePath(QStringLiteral("clienthello.bin"));
    QFile f(path);
    if (hello.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(hello) != hello.size())
        return QString();
    return path;
}

using testsupport::openDescriptors;

// Holds the process to `limit` descriptors (the soft limit) for the scope.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        ok = ::getrlimit(RLIMIT_NOFILE, &saved) == 0;
        rlimit lowered = saved;
        lowered.rlim_cur = qMin(limit, saved.rlim_max);
        ok = ok && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit()
    {
        if (ok)
            ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    bool ok = false;

private:
    rlimit saved{};
};

} // namespace apitest
