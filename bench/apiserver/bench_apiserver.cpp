// Local API server under load.
//
// The server runs as in the client: its object on the GUI thread (the main
// thread here), its queries answered directly by a stand-in for the main
// window and its actions received through queued connections. 1, 10 and 50
// local programs (one thread each) then send requests in loops, each request
// on a new TLS connection that trusts the server's embedded certificate: a
// click to call, the current call, the waiting calls of a queue and a
// hang-up, in turn. Every reply is compared byte for byte with the one
// expected, and every action must reach the window.
//
// Each level runs in ten rounds of half a second, the levels taking turns
// round by round. Reported per level: requests, throughput, latency (connect
// to close) median and maximum, the p99 of the median round and the worst
// round's, and the longest stall of the GUI thread: the median round's
// longest stretch of the thread's processor time between two ticks of a 2 ms
// timer, with the longest wall-clock gap beside it. Targets: every reply
// correct, p99 at 10 clients at most 50 ms, no GUI stall above 50 ms at any
// level. Exits 1 on a miss.
//
// Rounds and medians because a virtual machine's host takes a processor away
// for 30 to 150 ms now and then, at times for seconds on end: a single such
// gap holds up every request in flight at once and would decide a p99 or a
// longest gap alone. What the server costs comes back round after round and
// still fails.
//
// A further level floods the server with wrong passwords from 20 connections
// (each sends a guess, waits for the answer or the close, and starts again)
// while one rightful client goes on as above: its p99 (median round) must
// stay at most 50 ms, and every one of its replies must be right.
//
// The last levels flood it with local programs that connect again as soon
// as they are closed and never bring a request, beside a rightful client
// asking for the current call every 250 ms: 100, 150 and 300 connections
// that send nothing (every request of the rightful client must be answered),
// then 300 that send the 5-byte header of a TLS record and nothing more, 300
// that send a whole ClientHello and stop there, and 100 and 300 that finish
// their handshake and then send a request one byte every 20 ms, never
// ending it (at least 99 % of its requests answered). At every level its
// answers must be right, with a p99 (median of rounds of 3 s) of at most
// 50 ms, and the flood may write at most 10 lines to the main log beyond
// what the rightful client's requests write.
//
// Then open-loop floods, as a hostile local program floods, from four
// processes of apiflood (tests/support/apiflood.cpp) for 20 s each, with
// this process held to 1,024 descriptors from its start, as a desktop starts
// a program: new connections at a steady rate whatever became of the earlier
// ones, each held 4 s: 1,000 a second that send the header of a TLS record and stop,
// 1,000 a second that send a whole ClientHello (a new one each) and stop,
// and 600 connections that drip a ClientHello announced as 128 KiB, one byte
// a millisecond, and come back when closed; 600 that send a whole ClientHello
// and then drip a record announced as 16 KiB, one byte a millisecond, and
// come back when closed; and 450, 600 and 1,000 that send a whole
// ClientHello and nothing more, and come back as soon as they are closed
// (more than the server holds: closing one to make room must not let it
// come straight back to push out the next). Beside each, the rightful client
// sends a correct request every 250 ms, each on a new connection and allowed
// 3 s: at least 95 % answered, with a p99 of the answered ones of at most
// 1 s. Last, 3,000 header connections a second: the server stays up and
// answers within 1 s once the flood stops. Reported per flood: the answers,
// their latency, the most descriptors the process held beyond what it held
// before (/proc/self/fd: the API's, the rightful client's own and the pipes
// to the flood's processes), the most the server counted as the API's (never
// above its bound) and the machine's load.
//
//     bench_apiserver [rounds per level [flood rounds [open-loop seconds [only]]]]
//
// (default 10 rounds per level, flood rounds half as many, at least 3;
// open-loop floods of 20 s). With `only`, just the open-loop floods it
// names run, for example "hello@1000/s,hello@450" (a rate a second, or
// connections that come back when closed).
#include "apiserver/clientapiserver.h"
#include "base/globallogger.h"
#include "desklineresources.h"
#include "guistall.h"
#include "processdescriptors.h"
#include "silentflood.h"
#include "tlsflood.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace
{

const QString kUser = QStringLiteral("demo");
const QString kPassword = QStringLiteral("demo");
const QByteArray kHead("HTTP/1.1 200 OK\nAccess-Control-Allow-Origin: *\n\n<?xml version=\"1.0\"?>");

QByteArray post(const QString &inner)
{
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(kPassword.toLatin1(), QCryptographicHash::Md5).toHex());
    const QByteArray body = QStringLiteral("<mpbx_request><username>%1</username><pwd_md5>%2</pwd_md5>%3"
                                           "</mpbx_request>")
                                .arg(kUser, digest, inner)
                                .toUtf8();
    return "POST /api HTTP/1.1\r\nHost: 127.0.0.1:5039\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

struct Exchange {
    QByteArray request;
    QByteArray reply;
};

std::vector<Exchange> exchanges()
{
    return {
        {post(QStringLiteral("<click2call><number_to_call>0212345678</number_to_call></click2call>")),
         kHead + "<mpbx_response><click2call><error_code><code>0</code><message>Success</message></error_code>"
                 "</click2call></mpbx_response>\n"},
        {post(QStringLiteral("<activeCallInfo>1</activeCallInfo>")),
         kHead + "<mpbx_response><activeCallInfo><error_code><code>0</code><message>Success</message></error_code>"
                 "<data><uid>1702.42</uid><remote_num>0298765432</remote_num><remote_name>Rossi &amp; figli"
                 "</remote_name><called_num>201</called_num><is_answered>1</is_answered></data></activeCallInfo>"
                 "</mpbx_response>\n"},
        {post(QStringLiteral("<queuedCallsInfo><queue_name>Supporto</queue_name></queuedCallsInfo>")),
         kHead + "<mpbx_response><queuedCallsInfo><error_code><code>0</code><message>Success</message>"
                 "</error_code><data><queued_calls>3</queued_calls><oldest_arrival>2026-12-10 14:03:12"
                 "</oldest_arrival></data></queuedCallsInfo></mpbx_response>\n"},
        {post(QStringLiteral("<hangupcall>1</hangupcall>")),
         kHead + "<mpbx_response><hangupcall><error_code><code>0</code><message>Success</message></error_code>"
                 "</hangupcall></mpbx_response>\n"},
    };
}

// One request on a new TLS connection, the whole reply back (empty when the
// connection failed: `error` says why).
QByteArray exchangeOnce(quint16 port, const QSslConfiguration &conf, const QByteArray &request, QByteArray *error)
{
    QSslSocket socket;
    socket.setSslConfiguration(conf);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QByteArray got;
    if (socket.waitForEncrypted(10000)) {
        socket.write(request);
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
            got += socket.readAll();
        got += socket.readAll();
    }
    if (got.isEmpty())
        *error = socket.errorString().toUtf8();
    return got;
}

// The main window as far as the server meets it.
class WindowStandIn : public QObject
{
    Q_OBJECT
public:
    int actions = 0;
public slots:
    void getActiveCallInfo(MctiCallDetails &d)
    {
        d.lineId = 4;
        d.uid = QStringLiteral("1702.42");
        d.remoteNum = QStringLiteral("0298765432");
        d.remoteName = QStringLiteral("Rossi & figli");
        d.calledNum = QStringLiteral("201");
        d.answered = true;
    }
    void getQueueInfo(QString name, QueueStatus &q)
    {
        if (name != QLatin1String("Supporto"))
            return;
        q.id = QStringLiteral("600");
        q.name = name;
        q.waitingCount = 3;
        q.oldestCallTime = QDateTime(QDate(2026, 12, 10), QTime(14, 3, 12));
    }
    void onAction() { ++actions; }
};

// A local program's requests, each on a new TLS connection that trusts the
// server's certificate: how long each took, when it ended and the replies
// that were not the expected one.
class RequestingThread : public QThread
{
public:
    std::vector<double> latenciesMs;
    // When each request ended, in ms on the level's clock.
    std::vector<qint64> endedMs;
    int wrong = 0;
    QByteArray firstWrong;

protected:
    RequestingThread(quint16 port, const QSslCertificate &cert, const std::atomic<bool> &stop,
                     const QElapsedTimer &clock)
        : stop(stop), clock(clock), port(port), conf(QSslConfiguration::defaultConfiguration())
    {
        conf.setCaCertificates({cert});
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    }
    // Sends `x` and records it; true when the reply was the expected one.
    bool exchange(const Exchange &x)
    {
        QElapsedTimer t;
        t.start();
        QByteArray error;
        const QByteArray got = exchangeOnce(port, conf, x.request, &error);
        latenciesMs.push_back(double(t.nsecsElapsed()) / 1e6);
        endedMs.push_back(clock.elapsed());
        if (got == x.reply)
            return true;
        if (!wrong)
            firstWrong = got.isEmpty() ? error : got.left(200);
        ++wrong;
        return false;
    }

    const std::atomic<bool> &stop;
    const QElapsedTimer &clock;

private:
    quint16 port;
    QSslConfiguration conf;
};

// One local program sending requests in a loop until told to stop.
class ClientThread : public RequestingThread
{
public:
    ClientThread(quint16 port, const QSslCertificate &cert, int first, const std::atomic<bool> &stop,
                 const QElapsedTimer &clock)
        : RequestingThread(port, cert, stop, clock), next(first)
    {
    }
    int actions = 0;

protected:
    void run() override
    {
        const std::vector<Exchange> all = exchanges();
        while (!stop.load()) {
            const Exchange &x = all[size_t(next++) % all.size()];
            if (exchange(x) && (x.request.contains("click2call") || x.request.contains("hangupcall")))
                ++actions;
        }
    }

private:
    int next;
};

// 20 connections guessing the password, each on a loop of its own, until
// told to stop.
class GuesserThread : public QThread
{
public:
    GuesserThread(quint16 port, const QSslCertificate &cert, const std::atomic<bool> &stop)
        : port(port), cert(cert), stop(stop)
    {
    }
    int sent = 0;

protected:
    void run() override
    {
        const QString wrongDigest =
            QString::fromLatin1(QCryptographicHash::hash(QByteArrayLiteral("guess"), QCryptographicHash::Md5).toHex());
        const QByteArray body = QStringLiteral("<mpbx_request><username>%1</username><pwd_md5>%2</pwd_md5>"
                                               "<hangupcall>1</hangupcall></mpbx_request>")
                                    .arg(kUser, wrongDigest)
                                    .toUtf8();
        const QByteArray guess =
            "POST /api HTTP/1.1\r\nHost: 127.0.0.1:5039\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n\r\n" + body;
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates({cert});
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        while (!stop.load()) {
            QSslSocket socket;
            socket.setSslConfiguration(conf);
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            if (!socket.waitForEncrypted(5000))
                continue;
            socket.write(guess);
            ++sent;
            while (!stop.load() && socket.state() == QAbstractSocket::ConnectedState) {
                if (socket.waitForReadyRead(100))
                    socket.readAll();
            }
        }
    }

private:
    quint16 port;
    QSslCertificate cert;
    const std::atomic<bool> &stop;
};

// The rightful client asking for the current call every `periodMs`, each
// request on a new TLS connection, until told to stop.
class PacedClient : public RequestingThread
{
public:
    PacedClient(quint16 port, const QSslCertificate &cert, int periodMs, const std::atomic<bool> &stop,
                const QElapsedTimer &clock)
        : RequestingThread(port, cert, stop, clock), periodMs(periodMs)
    {
    }

protected:
    void run() override
    {
        const Exchange x = exchanges()[1]; // activeCallInfo
        qint64 next = clock.elapsed();
        while (!stop.load()) {
            const qint64 wait = next - clock.elapsed();
            if (wait > 0) {
                QThread::msleep(quint64(std::min<qint64>(wait, 20)));
                continue;
            }
            next += periodMs;
            exchange(x);
        }
    }

private:
    int periodMs;
};

// A flood of local programs, whatever its kind.
class Flood
{
public:
    virtual ~Flood() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual bool finished() const = 0;
    virtual qint64 reopened() const = 0;
};

template <class F> class FloodOf : public Flood
{
public:
    template <class... Args> explicit FloodOf(Args &&...args) : flood(std::forward<Args>(args)...) {}
    void begin() override { flood.start(); }
    void end() override { flood.stop = true; }
    bool finished() const override { return flood.isFinished(); }
    qint64 reopened() const override { return flood.reopened.load(); }

private:
    F flood;
};

struct FloodKind {
    const char *name;
    const char *what;     // what each of its connections does
    double answeredShare; // of the rightful client's requests, at least
    std::function<std::unique_ptr<Flood>(quint16 port, int connections, const QByteArray &hello)> make;
};

// Waiting on the GUI thread sleeps in its event loop (benchgui::waitUntil),
// as the window's thread does, instead of spinning: a thread that spins
// takes a processor from the server and its clients.
constexpr int kForever = std::numeric_limits<int>::max();

// How long a flood runs before the rightful client comes.
constexpr int kFloodWarmupMs = 3000;

// The header of a TLS handshake record of 512 bytes, and nothing of the
// record itself.
const QByteArray kRecordHeader("\x16\x03\x01\x02\x00", 5);

int countLines(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// The p99 of each round of `roundMs` (the requests that ended in it), the
// last, partial round left out.
std::vector<double> roundP99s(const std::vector<double> &latenciesMs, const std::vector<qint64> &endedMs, int rounds,
                              int roundMs)
{
    std::vector<std::vector<double>> byRound{size_t(rounds)};
    for (size_t i = 0; i < latenciesMs.size(); ++i) {
        const qint64 round = endedMs[i] / roundMs;
        if (round < rounds)
            byRound[size_t(round)].push_back(latenciesMs[i]);
    }
    std::vector<double> p99s;
    for (const std::vector<double> &r : byRound)
        if (!r.empty())
            p99s.push_back(percentile(r, 0.99));
    return p99s;
}

// One request on a new TLS connection within `ms` in all; the whole reply
// back, empty when it did not come in time (`why` says what happened).
QByteArray exchangeWithin(quint16 port, const QSslConfiguration &conf, const QByteArray &request, int ms,
                          QByteArray *why)
{
    QElapsedTimer t;
    t.start();
    const auto left = [&t, ms] { return int(qMax<qint64>(1, ms - t.elapsed())); };
    QSslSocket socket;
    socket.setSslConfiguration(conf);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QByteArray got;
    if (!socket.waitForEncrypted(left())) {
        *why = "no handshake: " + socket.errorString().toUtf8();
        return QByteArray();
    }
    const qint64 encryptedMs = t.elapsed();
    socket.write(request);
    while (t.elapsed() < ms && socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(left()))
        got += socket.readAll();
    got += socket.readAll();
    if (t.elapsed() > ms)
        *why = "no reply in time (handshake done after " + QByteArray::number(encryptedMs / 100 * 100) + " ms)";
    else if (got.isEmpty())
        *why = "closed without a reply: " + socket.errorString().toUtf8();
    return t.elapsed() <= ms ? got : QByteArray();
}

// The rightful client beside an open-loop flood: a request every
// `periodMs`, each on a new connection on a thread of its own, whatever
// became of the earlier ones, each allowed `allowedMs`.
class OpenLoopClient
{
public:
    OpenLoopClient(quint16 port, const QSslCertificate &cert, const Exchange &x, int periodMs, int allowedMs)
        : port(port), x(x), periodMs(periodMs), allowedMs(allowedMs), conf(QSslConfiguration::defaultConfiguration())
    {
        conf.setCaCertificates({cert});
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    }
    ~OpenLoopClient() { stop(); }
    void start()
    {
        clock.start();
        pacer = std::thread([this] {
            qint64 next = 0;
            while (!stopping.load()) {
                const qint64 wait = next - clock.elapsed();
                if (wait > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(wait, 20)));
                    continue;
                }
                next += periodMs;
                std::lock_guard<std::mutex> lock(mutex);
                const int index = int(requests.size());
                requests.emplace_back([this, index] {
                    QElapsedTimer t;
                    t.start();
                    QByteArray why;
                    const bool right = exchangeWithin(port, conf, x.request, allowedMs, &why) == x.reply;
                    if (qEnvironmentVariableIsSet("BENCH_DEBUG") && !right)
                        std::fprintf(stderr, "request %d: %s\n", index, why.constData());
                    const double ms = double(t.nsecsElapsed()) / 1e6;
                    std::lock_guard<std::mutex> lock(mutex);
                    (right ? answeredMs : missedMs).push_back(ms);
                    if (!right)
                        ++missedBecause[why.isEmpty() ? QByteArray("a wrong reply") : why];
                    ++done;
                });
            }
        });
    }
    // Stops asking and waits for the requests under way, the GUI thread's
    // event loop running meanwhile (the server answers there).
    void stop()
    {
        stopping = true;
        if (pacer.joinable())
            pacer.join();
        benchgui::waitUntil([this] { return done.load() == int(requests.size()); }, kForever);
        for (std::thread &r : requests)
            r.join();
        requests.clear();
        done = 0;
    }
    std::vector<double> answeredMs;
    std::vector<double> missedMs;
    QMap<QByteArray, int> missedBecause;
    // What became of the requests that were not answered.
    QString misses() const
    {
        QStringList out;
        for (auto it = missedBecause.cbegin(); it != missedBecause.cend(); ++it)
            out << QStringLiteral("%1 × %2").arg(it.value()).arg(QString::fromUtf8(it.key()));
        return out.join(QStringLiteral("; "));
    }

private:
    quint16 port;
    Exchange x;
    int periodMs;
    int allowedMs;
    QSslConfiguration conf;
    QElapsedTimer clock;
    std::atomic<bool> stopping{false};
    std::atomic<int> done{0};
    std::thread pacer;
    std::mutex mutex;
    std::vector<std::thread> requests;
};

// Other processes flooding the server, stopped when the object goes.
class FloodProcesses
{
public:
    FloodProcesses(quint16 port, const QString &shape, int rate, int loops, int processes, int seconds,
                   const QString &helloFile)
    {
        for (int i = 0; i < processes; ++i) {
            QStringList args{QString::number(port), shape, QStringLiteral("--seconds"), QString::number(seconds)};
            if (rate > 0)
                args << QStringLiteral("--rate") << QString::number(rate / processes);
            else
                args << QStringLiteral("--loops") << QString::number(loops / processes);
            args << QStringLiteral("--hello") << helloFile;
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(APIFLOOD_PROGRAM), args);
            ok = p->waitForStarted(10000) && ok;
            running.push_back(std::move(p));
        }
    }
    ~FloodProcesses() { stop(); }
    bool ok = true;
    // Ends them; what they did, summed up.
    QString stop()
    {
        qint64 opened = 0;
        qint64 connected = 0;
        for (auto &p : running) {
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished(10000);
            }
            const QList<QByteArray> words = p->readAllStandardOutput().simplified().split(' ');
            for (int i = 0; i + 1 < words.size(); i += 2) {
                if (words.at(i) == "opened")
                    opened += words.at(i + 1).toLongLong();
                else if (words.at(i) == "connected")
                    connected += words.at(i + 1).toLongLong();
            }
        }
        if (!running.empty())
            summary = QStringLiteral("%1 opened, %2 connected").arg(opened).arg(connected);
        running.clear();
        return summary;
    }

private:
    std::vector<std::unique_ptr<QProcess>> running;
    QString summary;
};

// The most descriptors this process holds while it runs, and the most the
// server counts as the API's, read every 5 ms on a thread of its own.
class DescriptorProbe
{
public:
    explicit DescriptorProbe(const ClientApiServer &server)
        : thread([this, &server] {
              while (!stopping.load()) {
                  most = std::max(most.load(), testsupport::openDescriptors());
                  mostOfApi = std::max(mostOfApi.load(), server.descriptorCount());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~DescriptorProbe()
    {
        stopping = true;
        thread.join();
    }
    std::atomic<int> most{0};
    std::atomic<int> mostOfApi{0};

private:
    std::atomic<bool> stopping{false};
    std::thread thread;
};

double loadAverage()
{
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

// Open-loop floods from four other processes, each beside the rightful
// client; `only`: the names of the floods to run ("hello@1000/s,hello@450"),
// all when empty. False when a target is missed.
bool openLoopFloods(ClientApiServer &server, const QSslCertificate &cert, const QByteArray &hello, int openSeconds,
                    int descriptorLimit, const QByteArray &only)
{
    bool ok = true;
    QTemporaryDir helloDir;
    if (hello.isEmpty()) {
        std::printf("FAIL: no ClientHello to replay\n");
        return false;
    }
    const QString helloFile = helloDir.filePath(QStringLiteral("clienthello.bin"));
    {
        QFile f(helloFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(hello) != hello.size()) {
            std::printf("FAIL: no ClientHello for the flood\n");
            return false;
        }
    }
    std::printf("Open-loop floods from 4 processes, %d s each, this process held to %d descriptors (the API's bound "
                "%d): the rightful client asks for the current call every 250 ms, each request allowed 3 s\n",
                openSeconds, descriptorLimit, server.descriptorBound());
    std::printf("%-9s %10s %9s %9s %7s %7s %9s %13s %9s %6s\n", "flood", "size", "requests", "answered", "p50 ms",
                "p99 ms", "max ms", "process fds +", "API fds", "load");
    struct OpenLevel {
        const char *name;
        int rate;
        int loops;
        bool judged; // during the flood; else only once it stops
    };
    const std::vector<OpenLevel> openLevels{
        // New connections a second.
        {"header", 1000, 0, true},
        {"hello", 1000, 0, true},
        // Connections that come back when closed.
        {"drip", 0, 600, true},
        {"hellodrip", 0, 600, true},
        {"hello", 0, 450, true},
        {"hello", 0, 600, true},
        {"hello", 0, 1000, true},
        // Judged once it stops.
        {"header", 3000, 0, false},
    };
    const QList<QByteArray> chosen = only.split(',');
    for (const OpenLevel &level : openLevels) {
        const int size = level.rate ? level.rate : level.loops;
        // "1000/s": new connections a second; "600": connections that come
        // back when closed.
        const QByteArray sizeText = QByteArray::number(size) + (level.rate ? "/s" : "");
        if (!only.isEmpty() && !chosen.contains(level.name + QByteArray("@") + sizeText))
            continue;
        const char *unit = level.rate                                ? "new connections a second"
                           : QByteArray(level.name).endsWith("drip") ? "dripping connections"
                                                                     : "reconnecting connections";
        const int before = testsupport::openDescriptors();
        DescriptorProbe descriptors(server);
        FloodProcesses flood(server.serverPort(), QString::fromLatin1(level.name), level.rate, level.loops, 4,
                             openSeconds + 10, helloFile);
        if (!flood.ok) {
            std::printf("FAIL: the flood did not start (%s)\n", APIFLOOD_PROGRAM);
            ok = false;
            break;
        }
        // The flood stands before the rightful client comes.
        benchgui::waitUntil([] { return false; }, 2000);
        OpenLoopClient client(server.serverPort(), cert, exchanges()[1], 250, 3000);
        client.start();
        benchgui::waitUntil([] { return false; }, openSeconds * 1000 / 2);
        const double loadDuring = loadAverage();
        benchgui::waitUntil([] { return false; }, openSeconds * 1000 - openSeconds * 1000 / 2);
        // Beyond what it held before: the API's, the rightful client's own
        // and the pipes to the flood's processes.
        const int heldBeyond = descriptors.most - before;
        if (level.judged) {
            client.stop();
            const QString what = flood.stop();
            const int requests = int(client.answeredMs.size() + client.missedMs.size());
            const int answered = int(client.answeredMs.size());
            const double p99 = percentile(client.answeredMs, 0.99);
            std::printf("%-9s %10s %9d %9d %7.1f %7.1f %9.1f %13d %9d %6.1f  (%s)\n", level.name, sizeText.constData(),
                        requests, answered, percentile(client.answeredMs, 0.5), p99, percentile(client.answeredMs, 1.0),
                        heldBeyond, descriptors.mostOfApi.load(), loadDuring, qPrintable(what));
            if (!client.missedMs.empty())
                std::printf("%-9s not answered: %s\n", "", qPrintable(client.misses()));
            if (!requests || answered < 0.95 * requests || p99 > 1000.0) {
                std::printf("FAIL: %d of the rightful client's %d requests answered, p99 %.1f ms, beside %d %s "
                            "(target 95 %%, 1,000 ms)\n",
                            answered, requests, p99, size, unit);
                ok = false;
            }
        } else {
            // Once the flood stops, the next requests are answered within 1 s.
            const QString what = flood.stop();
            const int answeredBefore = int(client.answeredMs.size());
            const int requestsBefore = answeredBefore + int(client.missedMs.size());
            OpenLoopClient after(server.serverPort(), cert, exchanges()[1], 250, 1000);
            after.start();
            benchgui::waitUntil([] { return false; }, 2000);
            after.stop();
            client.stop();
            const int lateRequests = int(after.answeredMs.size() + after.missedMs.size());
            std::printf("%-9s %10s %9d %9d %7.1f %7.1f %9.1f %13d %9d %6.1f  (during the flood; %s)\n", level.name,
                        sizeText.constData(), requestsBefore, answeredBefore, percentile(client.answeredMs, 0.5),
                        percentile(client.answeredMs, 0.99), percentile(client.answeredMs, 1.0), heldBeyond,
                        descriptors.mostOfApi.load(), loadDuring, qPrintable(what));
            std::printf("%-9s %10s %9d %9d %7.1f %7.1f %9.1f  (after the flood stopped, each allowed 1 s)\n", "", "",
                        lateRequests, int(after.answeredMs.size()), percentile(after.answeredMs, 0.5),
                        percentile(after.answeredMs, 0.99), percentile(after.answeredMs, 1.0));
            if (!lateRequests || !after.missedMs.empty()) {
                std::printf("FAIL: %d of the rightful client's %d requests after the flood of %d %s went "
                            "unanswered within 1 s: %s\n",
                            int(after.missedMs.size()), lateRequests, size, unit, qPrintable(after.misses()));
                ok = false;
            }
        }
        if (descriptors.mostOfApi > server.descriptorBound()) {
            std::printf("FAIL: the API held %d descriptors beside %d %s (bound %d)\n", descriptors.mostOfApi.load(),
                        size, unit, server.descriptorBound());
            ok = false;
        }
        if (descriptors.most > descriptorLimit - 64) {
            std::printf("FAIL: %d descriptors held beside %d %s, near the limit of %d\n", descriptors.most.load(), size,
                        unit, descriptorLimit);
            ok = false;
        }
        // What the server still does with the flood's last connections.
        benchgui::waitUntil([] { return false; }, 3000);
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    qInstallMessageHandler(quietDebug);
    initDesklineResources();
    // Held to the descriptors a desktop gives a program, as the server is
    // built.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(1024, files.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &files);
    const int descriptorLimit = int(files.rlim_cur);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 10;
    const int roundMs = 500;

    QFile certFile(QStringLiteral(":/cert/MCTI-Client-Desktop.cert.pem"));
    certFile.open(QIODevice::ReadOnly);
    const QSslCertificate cert(certFile.readAll(), QSsl::Pem);

    QdServerConfig config;
    config.address = QHostAddress::LocalHost;
    config.port = 0; // a free port: the client on this machine may hold 5039
    config.portMode = 0;
    config.certificatePath = QStringLiteral(":/cert/MCTI-Client-Desktop.cert.pem");
    config.privateKeyPath = QStringLiteral(":/cert/MCTI-Client-Desktop.key.pem");
    config.keyPassPhrase = QByteArray();
    // Both logs written as in the client, in a scratch directory.
    QTemporaryDir logDir;
    std::unique_ptr<Logger> mainLog(
        UniqLogger::instance(QStringLiteral("MPHONE"))
            ->createFileLogger(QStringLiteral("MPHONE"), logDir.filePath(QStringLiteral("mphone.log"))));
    logger = mainLog.get();
    config.logFileName = logDir.filePath(QStringLiteral("apiServerLog.txt"));
    config.loggerName = QStringLiteral("APISERVER");
    ClientApiServer server(kUser, kPassword, config);
    if (!server.isListening()) {
        std::printf("FAIL: the server does not listen\n");
        return 1;
    }
    WindowStandIn window;
    QObject::connect(&server, SIGNAL(sigGetCurrentCallInfo(MctiCallDetails &)), &window,
                     SLOT(getActiveCallInfo(MctiCallDetails &)), Qt::DirectConnection);
    QObject::connect(&server, SIGNAL(sigGetQueuedCallInfo(QString, QueueStatus &)), &window,
                     SLOT(getQueueInfo(QString, QueueStatus &)), Qt::DirectConnection);
    QObject::connect(&server, SIGNAL(sigMakeCallRequested(QString)), &window, SLOT(onAction()), Qt::QueuedConnection);
    QObject::connect(&server, SIGNAL(sigHangupCallRequested()), &window, SLOT(onAction()), Qt::QueuedConnection);

    const int openSeconds = argc > 3 ? qMax(2, QByteArray(argv[3]).toInt()) : 20;
    if (argc > 4) {
        // Only the open-loop floods named.
        const bool met = openLoopFloods(server, cert, capturedClientHello(), openSeconds, descriptorLimit, argv[4]);
        logger = nullptr;
        std::printf(met ? "All targets met\n" : "Targets missed\n");
        return met ? 0 : 1;
    }
    bool ok = true;
    std::printf("Local API server, %d rounds of %d ms per level, one TLS connection per request\n", rounds, roundMs);
    std::printf("%8s %9s %9s %7s %15s %9s %19s %6s\n", "clients", "requests", "req/s", "p50 ms", "p99 ms (worst)",
                "max ms", "GUI stall (wall)", "wrong");
    // One round of a level: `clients` programs for `roundMs`, then the
    // actions they caused let in.
    struct Level {
        explicit Level(int clients) : clients(clients) {}
        int clients;
        std::vector<double> latencies;
        std::vector<double> p99s;
        std::vector<double> stallWork;
        double worstWall = 0;
        double seconds = 0;
        int wrong = 0;
        QByteArray firstWrong;
        int actionsMissing = 0;
    };
    const auto runRound = [&](Level &level) {
        std::atomic<bool> stop{false};
        QElapsedTimer wall;
        std::vector<ClientThread *> threads;
        for (int i = 0; i < level.clients; ++i)
            threads.push_back(new ClientThread(server.serverPort(), cert, i, stop, wall));
        const int actionsBefore = window.actions;
        benchgui::StallProbe stalls;
        wall.start();
        stalls.start();
        for (ClientThread *t : threads)
            t->start();
        QTimer::singleShot(roundMs, [&stop] { stop = true; });
        benchgui::waitUntil(
            [&threads] {
                return std::all_of(threads.begin(), threads.end(), [](ClientThread *t) { return t->isFinished(); });
            },
            kForever);
        level.seconds += double(wall.elapsed()) / 1000.0;
        stalls.stop();
        // Actions arrive queued after their replies: let the last ones in.
        int expectedActions = 0;
        for (ClientThread *t : threads)
            expectedActions += t->actions;
        benchgui::waitUntil([&] { return window.actions - actionsBefore >= expectedActions; }, 2000);
        level.actionsMissing += expectedActions - (window.actions - actionsBefore);

        std::vector<double> round;
        for (ClientThread *t : threads) {
            round.insert(round.end(), t->latenciesMs.begin(), t->latenciesMs.end());
            if (t->wrong && level.firstWrong.isEmpty())
                level.firstWrong = t->firstWrong;
            level.wrong += t->wrong;
            delete t;
        }
        if (!round.empty())
            level.p99s.push_back(percentile(round, 0.99));
        level.latencies.insert(level.latencies.end(), round.begin(), round.end());
        level.stallWork.push_back(stalls.worstWorkMs());
        level.worstWall = std::max(level.worstWall, stalls.worstMs());
    };
    // The levels take turns round by round, so a stretch of seconds in which
    // the host keeps the machine busy falls on a few rounds of each level.
    std::vector<Level> levels{Level(1), Level(10), Level(50)};
    for (int r = 0; r < rounds; ++r)
        for (Level &level : levels)
            runRound(level);
    for (const Level &level : levels) {
        const double p99 = benchgui::median(level.p99s);
        const double stallMs = benchgui::median(level.stallWork);
        std::printf("%8d %9zu %9.0f %7.1f %7.1f (%5.1f) %9.1f %8.1f (%6.1f) ms %6d\n", level.clients,
                    level.latencies.size(), double(level.latencies.size()) / level.seconds,
                    percentile(level.latencies, 0.5), p99,
                    level.p99s.empty() ? 0.0 : *std::max_element(level.p99s.begin(), level.p99s.end()),
                    percentile(level.latencies, 1.0), stallMs, level.worstWall, level.wrong);
        if (level.latencies.empty() || level.wrong) {
            std::printf("FAIL: %d wrong replies at %d clients; first: %s\n", level.wrong, level.clients,
                        level.firstWrong.constData());
            ok = false;
        }
        if (level.actionsMissing) {
            std::printf("FAIL: %d actions did not reach the window at %d clients\n", level.actionsMissing,
                        level.clients);
            ok = false;
        }
        if (level.clients == 10 && p99 > 50.0) {
            std::printf("FAIL: p99 %.1f ms at 10 clients, median round (target 50 ms)\n", p99);
            ok = false;
        }
        if (stallMs > 50.0) {
            std::printf("FAIL: GUI stall of %.1f ms at %d clients, median round (target 50 ms)\n", stallMs,
                        level.clients);
            ok = false;
        }
    }

    // The rightful client while 20 connections guess the password.
    {
        std::atomic<bool> stop{false};
        std::vector<GuesserThread *> guessers;
        for (int i = 0; i < 20; ++i)
            guessers.push_back(new GuesserThread(server.serverPort(), cert, stop));
        for (GuesserThread *g : guessers)
            g->start();
        // The guessers get going before the rightful client is measured.
        benchgui::waitUntil([&server] { return server.failedAuthenticationCount() >= 20; }, 10000);
        std::atomic<bool> clientStop{false};
        QElapsedTimer wall;
        ClientThread client(server.serverPort(), cert, 0, clientStop, wall);
        const int failedBefore = server.failedAuthenticationCount();
        wall.start();
        client.start();
        QTimer::singleShot(rounds * roundMs, [&clientStop] { clientStop = true; });
        benchgui::waitUntil([&client] { return client.isFinished(); }, kForever);
        const double elapsed = double(wall.elapsed()) / 1000.0;
        const int guesses = server.failedAuthenticationCount() - failedBefore;
        stop = true;
        benchgui::waitUntil(
            [&guessers] {
                return std::all_of(guessers.begin(), guessers.end(), [](GuesserThread *g) { return g->isFinished(); });
            },
            kForever);
        qDeleteAll(guessers);
        const std::vector<double> p99s = roundP99s(client.latenciesMs, client.endedMs, rounds, roundMs);
        const double p99 = benchgui::median(p99s);
        std::printf("With 20 connections guessing the password: the rightful client's %zu requests in %.1f s, "
                    "p50 %.1f ms, p99 %.1f ms (median round; worst round %.1f ms), max %.1f ms, %d wrong; "
                    "%d guesses checked, %d left unanswered\n",
                    client.latenciesMs.size(), elapsed, percentile(client.latenciesMs, 0.5), p99,
                    p99s.empty() ? 0.0 : *std::max_element(p99s.begin(), p99s.end()),
                    percentile(client.latenciesMs, 1.0), client.wrong, guesses, server.droppedFailureCount());
        if (client.latenciesMs.empty() || client.wrong) {
            std::printf("FAIL: %d wrong replies to the rightful client under the guessing flood; first: %s\n",
                        client.wrong, client.firstWrong.constData());
            ok = false;
        }
        if (p99 > 50.0) {
            std::printf("FAIL: p99 %.1f ms of the rightful client under the guessing flood (target 50 ms)\n", p99);
            ok = false;
        }
    }
    // The rightful client beside local programs that come back as soon as
    // they are closed. First the log lines of its requests alone.
    const QString mainLogPath = logDir.filePath(QStringLiteral("mphone.log"));
    const QByteArray hello = capturedClientHello();
    if (hello.isEmpty()) {
        std::printf("FAIL: no ClientHello to replay\n");
        return 1;
    }
    const auto runPaced = [&](const FloodKind *kind, int flooders, int ms, PacedClient **out, qint64 *connects) {
        std::atomic<bool> clientStop{false};
        std::unique_ptr<Flood> flood;
        if (kind) {
            flood = kind->make(server.serverPort(), flooders, hello);
            flood->begin();
            // The flood stands before the rightful client comes: every loop
            // has connected, and the server has been through the first rush
            // of them.
            benchgui::waitUntil([] { return false; }, kFloodWarmupMs);
        }
        QElapsedTimer clock;
        clock.start();
        auto *client = new PacedClient(server.serverPort(), cert, 250, clientStop, clock);
        client->start();
        QTimer::singleShot(ms, [&clientStop] { clientStop = true; });
        benchgui::waitUntil([client] { return client->isFinished(); }, kForever);
        if (flood) {
            flood->end();
            benchgui::waitUntil([&flood] { return flood->finished(); }, kForever);
        }
        // What the server still does with the flood's last connections.
        benchgui::waitUntil([] { return false; }, 300);
        *out = client;
        *connects = flood ? flooders + flood->reopened() : 0;
    };
    mainLog->flush();
    int linesBefore = countLines(mainLogPath);
    PacedClient *alone = nullptr;
    qint64 none = 0;
    runPaced(nullptr, 0, 2000, &alone, &none);
    mainLog->flush();
    const double linesPerRequest =
        alone->latenciesMs.empty() ? 0.0 : double(countLines(mainLogPath) - linesBefore) / alone->latenciesMs.size();
    delete alone;
    const int floodRounds = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : std::max(3, rounds / 2);
    const int floodRoundMs = 3000;
    std::printf("Beside local programs that come back as soon as they are closed, %d rounds of %d ms: the rightful "
                "client asks for the current call every 250 ms\n",
                floodRounds, floodRoundMs);
    std::printf("%-8s %6s %10s %9s %9s %7s %15s %9s %10s\n", "flood", "loops", "connects/s", "requests", "answered",
                "p50 ms", "p99 ms (worst)", "max ms", "log lines");
    const FloodKind silent{"silent", "send nothing", 1.0, [](quint16 port, int n, const QByteArray &) {
                               return std::unique_ptr<Flood>(new FloodOf<SilentFlood>(port, n));
                           }};
    const FloodKind header{"header", "send a TLS record header", 0.99, [](quint16 port, int n, const QByteArray &) {
                               return std::unique_ptr<Flood>(new FloodOf<RawFlood>(port, n, kRecordHeader));
                           }};
    const FloodKind helloOnly{"hello", "send a ClientHello", 0.99, [](quint16 port, int n, const QByteArray &h) {
                                  return std::unique_ptr<Flood>(new FloodOf<RawFlood>(port, n, h));
                              }};
    const FloodKind trickle{"trickle", "trickle a request after the handshake", 0.99,
                            [](quint16 port, int n, const QByteArray &) {
                                return std::unique_ptr<Flood>(new FloodOf<TrickleFlood>(port, n));
                            }};
    const std::vector<std::pair<const FloodKind *, int>> floods{
        {&silent, 100},    {&silent, 150},  {&silent, 300},  {&header, 300},
        {&helloOnly, 300}, {&trickle, 100}, {&trickle, 300},
    };
    for (const auto &level : floods) {
        const FloodKind &kind = *level.first;
        const int flooders = level.second;
        mainLog->flush();
        linesBefore = countLines(mainLogPath);
        PacedClient *client = nullptr;
        qint64 connects = 0;
        const int ms = floodRounds * floodRoundMs;
        runPaced(&kind, flooders, ms, &client, &connects);
        mainLog->flush();
        const std::vector<double> p99s = roundP99s(client->latenciesMs, client->endedMs, floodRounds, floodRoundMs);
        const double p99 = benchgui::median(p99s);
        const int requests = int(client->latenciesMs.size());
        const int answered = requests - client->wrong;
        // Beyond the lines of the requests that reached the server.
        const int floodLines = countLines(mainLogPath) - linesBefore - int(linesPerRequest * double(answered) + 0.5);
        std::printf("%-8s %6d %10.0f %9d %9d %7.1f %7.1f (%5.1f) %9.1f %10d\n", kind.name, flooders,
                    double(connects) * 1000.0 / (ms + kFloodWarmupMs), requests, answered,
                    percentile(client->latenciesMs, 0.5), p99,
                    p99s.empty() ? 0.0 : *std::max_element(p99s.begin(), p99s.end()),
                    percentile(client->latenciesMs, 1.0), floodLines);
        if (!requests || answered < kind.answeredShare * requests) {
            std::printf("FAIL: %d of the rightful client's %d requests answered right beside %d reconnecting "
                        "connections that %s (target %.0f %%); first wrong: %s\n",
                        answered, requests, flooders, kind.what, kind.answeredShare * 100.0,
                        client->firstWrong.constData());
            ok = false;
        }
        if (p99 > 50.0) {
            std::printf("FAIL: p99 %.1f ms of the rightful client beside %d reconnecting connections that %s, "
                        "median round (target 50 ms)\n",
                        p99, flooders, kind.what);
            ok = false;
        }
        if (floodLines > 10) {
            std::printf("FAIL: %d lines in the main log from %d reconnecting connections that %s (target 10)\n",
                        floodLines, flooders, kind.what);
            ok = false;
        }
        delete client;
    }

    // Open-loop floods from four other processes.
    ok = openLoopFloods(server, cert, hello, openSeconds, descriptorLimit, QByteArray()) && ok;
    logger = nullptr;
    std::printf(ok ? "All targets met\n" : "Targets missed\n");
    return ok ? 0 : 1;
}

#include "bench_apiserver.moc"
