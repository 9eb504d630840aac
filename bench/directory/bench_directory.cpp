// The directories over the PBX simulator's generated data set (50,000
// contacts, 5,000 extensions, 10,000 call records), the window run as a user
// runs it: Qt's xcb platform on an X display (the one DISPLAY names, else an
// Xvfb of the run's own; QT_QPA_PLATFORM set by the caller names another
// platform outright). Every figure is the median [min-max] of its rounds; the
// targets are checked on the medians (a processor the virtual machine's host
// takes away now and then lengthens one round, a stall the program causes
// comes back round after round). Two kinds of figures:
//  - stalls: the longest time the window's event loop did not turn, in wall
//    time, as the window's user (and the window system's pings) feel it,
//    with the GUI thread's processor time and its wait for a processor in
//    that turn beside it;
//  - work: the GUI thread's processor time (a busy machine that lets it wait
//    longer does not make its work longer).
// The runs, each in a process of its own:
//  - the log-in with its first delivery, as the program runs it (its entry,
//    fonts, style sheet, and the notice "Connesso a PBX" in a balloon, there
//    being no system tray), against the simulator program started with the
//    data set (`pbxsim --contacts 50000 --extensions 5000 --cdrs 10000`),
//    five rounds (`bench_directory N` for N): the longest turn of the event
//    loop from the session's start (the turn that answers the log-in, with
//    its notice) to the lists shown and 0.5 s more (16 ms, wall time), where
//    it fell, and the longest turn while the log-in was under way (reported);
//  - the window logged in to a simulator on its own thread in the same
//    process (`bench_directory --window`):
//  - delivery to the lists shown, a contact changed on the PBX each time:
//    time from the requests to the three new models installed and painted,
//    against the same delivery to a bare CTI client right after it in the
//    same run (at most 1.6x), the longest stall meanwhile (16 ms) and the
//    longest run of GUI-thread work (16 ms);
//  - the periodic phone-book refresh, asked as its timer asks it, until what
//    it brings is installed and what it replaced released: of the phone book
//    shown (what the PBX mostly sends), the longest run (16 ms) and the
//    process's peak resident size over the size before it, beside what a bare
//    CTI client's peak is for the same phone books in the same run: the
//    window may hold at most 10 MiB beside the library's own (the delivery
//    it decodes, which the window cannot do without); of a phone book with
//    one contact changed, the longest run (16 ms), its peak reported. The
//    peak against the log-in's first delivery is reported too;
//  - switching to the phone-book tab and back, painted: longest run (16 ms);
//  - the wheel turned over the phone book, 12 steps down and 12 back up, each
//    step laid out and painted: the GUI work of the worst step of a round
//    (8 ms);
//  - typing in the phone-book search, key by key, each search run and its
//    result painted: GUI work per keystroke (8 ms) and longest run of a round
//    of typing (16 ms);
//  - a click on a phone-book column's title ("Nome", "Cognome"), the rows
//    sorted by it and painted, with and without a search typed: GUI work
//    (16 ms);
//  - the periodic call-history refresh, asked and installed: GUI work (16 ms);
//  - a status map of every extension applied (50 ms);
//  - 1,000 single BLF updates (100 ms, i.e. 10 % of one core for a second's
//    worth);
//  - the call-history model with name resolution, wall time (200 ms);
//  - an incoming call's contact lookup (1 ms);
//  - resident memory with all of it loaded, once settled (150 MiB).
// The machine's load averages are printed at the start and the end. With
// DIRBENCH_DETAIL every long turn is told with the events it was made of (with
// DIRBENCH_CLOCK too, the log-in child tells when its watch began, on the
// monotonic clock, to line its turns up with a profiler's samples).
// Exits with 1 when a target is missed, 2 when a run could not be made.
#include "app/desklinestartup.h"
#include "app/openglintegration.h"
#include "base/mcticonfig.h"
#include "base/memorytuning.h"
#include "base/workerpriority.h"
#include "clientenv.h"
#include "ctilib.h"
#include "demologin.h"
#include "demosettings.h"
#include "desklineresources.h"
#include "directory/cdrmodel.h"
#include "directory/cdrrules.h"
#include "directory/contactfilterproxymodel.h"
#include "directory/contactrows.h"
#include "directory/contactsmodel.h"
#include "directory/extensionsmodel.h"
#include "directory/wordfilterproxymodel.h"
#include "directoryview/directorypanel.h"
#include "framework/simpleobfuscator.h"
#include "loopgaps.h"
#include "mainwindow/mpgui.h"
#include "pbxsimulator.h"
#include "procmemory.h"
#include "scriptedprompts.h"
#include "session/pbxtrust.h"
#include "settings/msettings.h"
#include "widgets/customsearchlineedit.h"
#include "widgets/customtreeview.h"
#include "xserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QSslConfiguration>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <vector>

namespace
{
bool waitUntil(const std::function<bool()> &done, int ms, int wakeMs = 5)
{
    QElapsedTimer t;
    t.start();
    // A timer wakes the loop at least every few ms (each wake-up is a little
    // work of the GUI thread: a figure of all its work wakes it seldom);
    // waiting blocks, so the loop itself adds no other work.
    QTimer wake;
    wake.start(wakeMs);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Processor time of the calling thread, ms.
double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The GUI thread's work while it lives: a timer every 2 ms notes the thread's
// processor time; the longest gap between two ticks is the longest run of
// work without a return to the event loop (the window frozen that long on
// an idle machine), the sum is all the work. Beside it the longest gap in
// wall time: how long the window answered nothing, as its user feels it.
// With DIRBENCH_DETAIL: told of every tick's gap.
std::function<void(double)> tickHook;

// The ticks cost the thread some work of their own (a wake-up every 2 ms):
// a figure of all the work is taken without them (`Ticks::Off`).
struct GuiWork {
    enum class Ticks { On, Off };
    QTimer tick;
    QElapsedTimer wall;
    double start = threadCpuMs();
    double last = start;
    double longest = 0;
    qint64 lastWallNs = 0;
    qint64 longestWallNs = 0;
    explicit GuiWork(Ticks ticks = Ticks::On)
    {
        wall.start();
        if (ticks == Ticks::Off)
            return;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(2);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const double now = threadCpuMs();
            longest = qMax(longest, now - last);
            if (tickHook)
                tickHook(now - last);
            last = now;
            const qint64 wallNow = wall.nsecsElapsed();
            longestWallNs = qMax(longestWallNs, wallNow - lastWallNs);
            lastWallNs = wallNow;
        });
        tick.start();
    }
    double total() const { return threadCpuMs() - start; }
    double longestRun()
    {
        const double now = threadCpuMs();
        return qMax(longest, now - last);
    }
    // The longest time between two turns of the event loop, ms.
    double longestStall() const { return qMax(longestWallNs, wall.nsecsElapsed() - lastWallNs) / 1e6; }
};

// Runs the event loop for `ms` of wall time: what was posted gets delivered
// and painted.
void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// With DIRBENCH_DETAIL: names the event whose handling took the GUI thread
// more than 8 ms of processor time, and tells what the events since the last
// tick were (describeRecent()).
struct EventTracer : QObject {
    EventTracer() { wall.start(); }
    QElapsedTimer wall;
    double since = 0;     // the thread's processor time when the last event began
    double sinceWall = 0; // wall time then, from `wall`
    QByteArray last;
    QHash<QByteArray, double> spent; // by receiver and event type
    struct Share {
        int count = 0;
        double ms = 0;
        double wallMs = 0;
    };
    QHash<QByteArray, Share> recent; // the events since the last tick
    void account(double now)
    {
        if (!last.isEmpty())
            spent[last] += now - since;
    }
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread())
            return false;
        const double now = threadCpuMs();
        const double nowWall = wall.nsecsElapsed() / 1e6;
        account(now);
        if (now - since > 8 && !last.isEmpty())
            std::printf("detail: %.1f ms in %s\n", now - since, last.constData());
        if (!last.isEmpty()) {
            Share &share = recent[last];
            ++share.count;
            share.ms += now - since;
            share.wallMs += nowWall - sinceWall;
        }
        last = QByteArray(receiver->metaObject()->className()) + " " + receiver->objectName().toLatin1() + " event " +
               QByteArray::number(int(event->type()));
        since = threadCpuMs();
        sinceWall = wall.nsecsElapsed() / 1e6;
        return false;
    }
    // The events since the last call that took over half a millisecond, wall
    // time and processor time; forgets them.
    QByteArray describeRecent()
    {
        QByteArray text;
        for (auto it = recent.cbegin(); it != recent.cend(); ++it) {
            if (it->wallMs > 0.5 || it->ms > 0.5)
                text += " | " + QByteArray::number(it->wallMs, 'f', 1) + " ms (work " +
                        QByteArray::number(it->ms, 'f', 1) + ") in " + QByteArray::number(it->count) + "x " + it.key();
        }
        recent.clear();
        return text;
    }
};

// The heap's blocks in use, all threads' pools and separately mapped blocks.
double heapInUseMiB()
{
    const struct mallinfo2 m = mallinfo2();
    return (m.uordblks + m.hblkhd) / 1048576.0;
}

// With DIRBENCH_TRIM: the allocator's own account of the heap, all threads'
// pools together: blocks in use, free blocks held, separately mapped blocks.
void printHeap(const char *when)
{
    std::printf("detail: resident %s: %.1f MiB anonymous, %.1f MiB of files\n", when,
                benchmem::statusValue("RssAnon") / 1024.0, benchmem::statusValue("RssFile") / 1024.0);
    const struct mallinfo2 m = mallinfo2();
    std::printf("detail: heap %s: %.1f MiB in use, %.1f MiB free in the pools, %.1f MiB mapped apart\n", when,
                m.uordblks / 1048576.0, m.fordblks / 1048576.0, m.hblkhd / 1048576.0);
}

bool report(const char *what, double value, double target, const char *unit)
{
    const bool ok = value <= target;
    std::printf("%-58s %10.2f %s (target %.0f) %s\n", what, value, unit, target, ok ? "ok" : "MISSED");
    return ok;
}

bool report(const char *what, const Figures &f, double target, const char *unit)
{
    const double value = f.median();
    const bool ok = value <= target;
    std::printf("%-52s %9.2f [%.2f-%.2f] %s (target %g) %s\n", what, value, f.min(), f.max(), unit, target,
                ok ? "ok" : "MISSED");
    return ok;
}

// The window's delivery of the phone books and call records to its lists
// shown, against the same delivery to a bare CTI client measured right after
// it: the window may take this much longer than the library alone.
const double DeliveryRatio = 1.6;

// A CTI client of its own, nothing of the window, logged in to the
// simulator as a colleague; it logs out when it goes.
struct BareClient {
    CtiLib cti{QStringLiteral("linux"), QString(), QStringLiteral("MCTI"), QStringLiteral("bench"),
               QStringLiteral("bench"), QString()};
    bool logged = false;
    bool logIn(quint16 port)
    {
        cti.init();
        // The PBX's own authorities, as the window's link trusts them.
        cti.setExtraCaCertificates(PbxTrust::load());
        cti.setServerAddress(QStringLiteral("127.0.0.1:%1").arg(port));
        QObject::connect(&cti, &CtiLib::loggedToServer, [this] { logged = true; });
        QObject::connect(&cti, &CtiLib::disconnectedFromServer,
                         [](const QString &reason) { std::fprintf(stderr, "bare client: %s\n", qPrintable(reason)); });
        cti.connectToServer(QStringLiteral("luca"), QStringLiteral("luca"), QString(), 0);
        if (!waitUntil([this] { return logged; }, 10000))
            return false;
        waitUntil([] { return false; }, 300); // let the post-log-in messages pass
        return true;
    }
    ~BareClient()
    {
        if (logged) {
            cti.logout();
            waitUntil([] { return false; }, 100);
        }
    }
};

// What the CTI library alone holds for the phone books a periodic refresh
// asks for (contacts and extensions): the peak of a bare client's resident
// memory over what it had before asking, MiB; -1 when they did not come.
double libraryPhoneBookPeakMiB(quint16 port)
{
    BareClient bare;
    bool books = false;
    QObject::connect(&bare.cti, &CtiLib::sigPhonebookChanged, [&] { books = true; });
    if (!bare.logIn(port))
        return -1;
    malloc_trim(0);
    const double before = benchmem::statusValue("VmRSS") / 1024.0;
    benchmem::resetPeak();
    bare.cti.getContactsList(false, CTILIB::PhonebookAll);
    if (!waitUntil([&] { return books; }, 30000))
        return -1;
    waitUntil([] { return false; }, 300);
    return benchmem::statusValue("VmHWM") / 1024.0 - before;
}

// The bare client's delivery: the anchor of the end-to-end figure.
qint64 anchorDelivery(quint16 port)
{
    BareClient bare;
    bool books = false, exten = false, cdr = false;
    QObject::connect(&bare.cti, &CtiLib::sigPhonebookChanged, [&] { books = true; });
    QObject::connect(&bare.cti, &CtiLib::sigExtenStatusMapChanged, [&] { exten = true; });
    QObject::connect(&bare.cti, &CtiLib::sigCdrChanged, [&] { cdr = true; });
    if (!bare.logIn(port))
        return -1;
    books = exten = cdr = false;
    QElapsedTimer clock;
    clock.start();
    bare.cti.getContactsList(false, CTILIB::PhonebookAll);
    bare.cti.getExtenStatus();
    bare.cti.getCDR(false, QString());
    if (!waitUntil([&] { return books && exten && cdr; }, 30000))
        return -1;
    return clock.elapsed();
}

// ---------------------------------------------------------------- the log-in, as the program runs it

// How long the log-in child watches on once its lists are shown.
const int kLoginSettleMs = 500;
// The longest a log-in with its lists may take on a busy machine.
const int kLoginLimitMs = 60000;

// Watches the client's window once its log-in has started (the turn after
// its first paint opens the chat store and sends the log-in: start-up's
// work, not watched) until its lists are shown and kLoginSettleMs more; then
// prints what it saw and ends the process:
//   LOGIN <session up> <contacts installed> <lists shown>   ms from the start
//   GAP <at> <wall> <work> <wait>                          each gap over 4 ms
// "Session up" is the turn that answers the log-in: the window shows itself
// connected, notices it and asks for the phone books.
class LoginWatch : public QObject
{
public:
    explicit LoginWatch(MPGui *window) : QObject(window), window(window)
    {
        window->installEventFilter(this);
        connect(window, &MPGui::sigSessionStarted, this, [this] {
            if (sessionMs < 0 && started)
                sessionMs = gaps.elapsedMs();
        });
        poll.setTimerType(Qt::PreciseTimer);
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, &LoginWatch::look);
        if (qEnvironmentVariableIsSet("DIRBENCH_DETAIL")) {
            QCoreApplication::instance()->installEventFilter(&tracer);
            gaps.onGap = [this](const benchgui::LoopGaps::Gap &gap) {
                const QByteArray text = tracer.describeRecent();
                if (gap.wallMs > 12)
                    std::printf("detail: turn of %.1f ms at %.0f ms (work %.1f, waiting %.1f):%s\n", gap.wallMs,
                                gap.atMs, gap.workMs, gap.waitMs, text.constData());
            };
        }
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The first paint: its turn ends with the frame handed to the window
        // system, and a posted event of high priority comes right after it.
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

protected:
    void customEvent(QEvent *) override
    {
        // The window's own work after its first paint was queued at the
        // paint, before this: it comes first.
        QTimer::singleShot(0, this, [this] {
            started = true;
            gaps.start();
            // With DIRBENCH_CLOCK: the monotonic clock at the watch's start,
            // so that its turns line up with a profiler's samples (perf
            // record -k CLOCK_MONOTONIC).
            if (qEnvironmentVariableIsSet("DIRBENCH_CLOCK")) {
                timespec ts;
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::printf("detail: clock0 %.6f\n", double(ts.tv_sec) + double(ts.tv_nsec) / 1e9);
            }
            poll.start();
        });
    }

private:
    void look()
    {
        const double now = gaps.elapsedMs();
        const DirectoryPanel *panel = window->directoryPanel();
        if (installedMs < 0 && panel && panel->contactsBookModel()->rowCount() >= 50000 &&
            !panel->isContactsBuildPending())
            installedMs = now;
        if (shownMs < 0 && installedMs >= 0 && panel->extensionsModel()->rowCount() >= 4999 &&
            panel->callHistoryModel()->rowCount() > 0 && !panel->isExtenBuildPending() && !panel->isCdrBuildPending())
            shownMs = now;
        if (shownMs < 0 && now < kLoginLimitMs)
            return;
        if (shownMs >= 0 && now < shownMs + kLoginSettleMs)
            return;
        gaps.stop();
        std::printf("LOGIN %.1f %.1f %.1f\n", sessionMs, installedMs, shownMs);
        for (const benchgui::LoopGaps::Gap &g : gaps.gaps())
            std::printf("GAP %.1f %.2f %.2f %.2f\n", g.atMs, g.wallMs, g.workMs, g.waitMs);
        std::fflush(stdout);
        std::_Exit(shownMs >= 0 && sessionMs >= 0 ? 0 : 1);
    }

    MPGui *window;
    benchgui::LoopGaps gaps;
    EventTracer tracer;
    QTimer poll;
    bool painted = false;
    bool started = false;
    double sessionMs = -1, installedMs = -1, shownMs = -1;
};

// The client's whole start-up as the program's entry runs it, with the
// command line "-o <dir> -s": a returning user whose settings file names the
// simulator; the log-in watched by a LoginWatch.
int runLoginChild(const char *program, const QString &settingsDir)
{
    const QList<QByteArray> args{program, "-o", QFile::encodeName(settingsDir), "-s"};
    static std::vector<QByteArray> storage(args.begin(), args.end());
    static std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());
    return DesklineStartup::runDeskline(argc, argv.data(), [](const MctiConfig &config) {
        MPGui *window = DesklineStartup::makeMainWindow(config);
        new LoginWatch(window);
        return window;
    });
}

// One log-in's figures, as its child reported them.
struct LoginRun {
    double sessionMs = -1, installedMs = -1, shownMs = -1;
    std::vector<benchgui::LoopGaps::Gap> gaps;
    // The longest turn from the session's start on (its own turn included)
    // to the lists shown and kLoginSettleMs more.
    benchgui::LoopGaps::Gap longestOfSession() const
    {
        benchgui::LoopGaps::Gap worst;
        for (const benchgui::LoopGaps::Gap &g : gaps)
            if (g.atMs + g.wallMs >= sessionMs && g.wallMs > worst.wallMs)
                worst = g;
        return worst;
    }
    // Before the session is up: the log-in under way, start-up's last work.
    benchgui::LoopGaps::Gap longestBefore() const
    {
        benchgui::LoopGaps::Gap worst;
        for (const benchgui::LoopGaps::Gap &g : gaps)
            if (g.atMs + g.wallMs < sessionMs && g.wallMs > worst.wallMs)
                worst = g;
        return worst;
    }
    // Where a gap fell.
    const char *phaseOf(const benchgui::LoopGaps::Gap &g) const
    {
        const double end = g.atMs + g.wallMs;
        return end < sessionMs         ? "log-in under way"
               : g.atMs <= sessionMs   ? "the session's start, with its notice"
               : end < installedMs     ? "the delivery"
               : g.atMs <= installedMs ? "the phone book's install"
               : end < shownMs         ? "the other lists' install"
                                       : "the lists shown";
    }
};

// Runs one log-in child on `display` against the simulator on `port`; false
// (said on standard error) when it did not report its lists shown.
bool runLogin(const QString &program, const benchx::Display &display, const QString &port, LoginRun *out)
{
    QTemporaryDir home;
    benchsettings::seedDemoUser(home.path(), port);
    QProcess child;
    QProcessEnvironment env = benchenv::isolatedClientEnvironment(home.path());
    display.applyTo(env);
    env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION")); // the client's start-up sets it
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--login"), home.path()});
    if (!child.waitForStarted(10000)) {
        std::fprintf(stderr, "the log-in child did not start\n");
        return false;
    }
    if (!child.waitForFinished(kLoginLimitMs + 30000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QByteArray output = child.readAllStandardOutput();
    bool reported = false;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.value(0) == "LOGIN" && f.size() >= 4) {
            out->sessionMs = f[1].toDouble();
            out->installedMs = f[2].toDouble();
            out->shownMs = f[3].toDouble();
            reported = true;
        } else if (f.value(0) == "GAP" && f.size() >= 5) {
            benchgui::LoopGaps::Gap g;
            g.atMs = f[1].toDouble();
            g.wallMs = f[2].toDouble();
            g.workMs = f[3].toDouble();
            g.waitMs = f[4].toDouble();
            out->gaps.push_back(g);
        } else if (line.startsWith("detail:")) {
            std::printf("%s\n", line.constData());
        }
    }
    if (!reported || out->shownMs < 0 || child.exitCode() != 0) {
        std::fprintf(stderr, "the log-in child did not show its lists (exit %d):\n%s\n", child.exitCode(),
                     output.right(2000).constData());
        return false;
    }
    return true;
}

// The machine's load averages, as uptime prints them.
QString loadAverages()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = f.readAll().split(' ');
    return QStringLiteral("%1, %2, %3")
        .arg(QString::fromLatin1(fields.value(0)), QString::fromLatin1(fields.value(1)),
             QString::fromLatin1(fields.value(2)));
}

// The simulator program with the large data set, for the log-in children.
class SimulatorProcess
{
public:
    ~SimulatorProcess() { stop(); }
    // The port it listens on, empty when it did not start.
    QString start()
    {
        const QString portFile = dir.filePath(QStringLiteral("port"));
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.setStandardOutputFile(dir.filePath(QStringLiteral("pbxsim.log")));
        sim.start(QStringLiteral(PBXSIM_BIN),
                  {QStringLiteral("--contacts"), QStringLiteral("50000"), QStringLiteral("--extensions"),
                   QStringLiteral("5000"), QStringLiteral("--cdrs"), QStringLiteral("10000"),
                   QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--port-file"), portFile});
        if (!sim.waitForStarted(10000))
            return QString();
        QElapsedTimer t;
        t.start();
        while (QFileInfo(portFile).size() == 0) {
            if (t.elapsed() > 60000 || sim.state() != QProcess::Running)
                return QString();
            QThread::msleep(20);
        }
        QFile f(portFile);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(f.readAll()).trimmed();
    }
    void stop()
    {
        if (sim.state() == QProcess::NotRunning)
            return;
        sim.terminate();
        if (!sim.waitForFinished(5000))
            sim.kill();
        sim.waitForFinished(5000);
    }

private:
    QTemporaryDir dir;
    QProcess sim;
};

// Runs the log-in rounds, each in a child process of its own, then the
// window's benchmark in one more, all on the same display.
int runAll(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const int logins = !args.isEmpty() ? qMax(1, args.first().toInt()) : 5;
    benchx::PrivateXServer xvfb;
    const benchx::Display display = benchx::chooseDisplay(&xvfb);
    std::printf("bench_directory: %s; load averages %s at the start\n", qPrintable(display.shown()),
                qPrintable(loadAverages()));
    std::fflush(stdout);
    const QString program = QCoreApplication::applicationFilePath();
    bool ok = true;

    // --- the log-in with its first delivery, as the program runs it
    Figures loginWall, loginWork, loginWait, loginShown, beforeWall;
    {
        SimulatorProcess sim;
        const QString port = sim.start();
        if (port.isEmpty()) {
            std::fprintf(stderr, "the PBX simulator did not start\n");
            return 2;
        }
        for (int round = 0; round < logins; ++round) {
            LoginRun run;
            if (!runLogin(program, display, port, &run))
                return 2;
            const benchgui::LoopGaps::Gap worst = run.longestOfSession();
            std::printf("log-in %d: session up at %.0f ms, phone book installed at %.0f ms, lists shown at %.0f ms; "
                        "longest turn since the session's start %.1f ms (work %.1f, waiting for a processor %.1f) "
                        "at %.0f ms, %s\n",
                        round, run.sessionMs, run.installedMs, run.shownMs, worst.wallMs, worst.workMs, worst.waitMs,
                        worst.atMs, run.phaseOf(worst));
            if (qEnvironmentVariableIsSet("DIRBENCH_DETAIL")) {
                for (const benchgui::LoopGaps::Gap &g : run.gaps)
                    if (g.wallMs > 10)
                        std::printf("detail:   turn of %.1f ms (work %.1f, waiting %.1f) at %.0f ms, %s\n", g.wallMs,
                                    g.workMs, g.waitMs, g.atMs, run.phaseOf(g));
            }
            std::fflush(stdout);
            loginWall.add(worst.wallMs);
            loginWork.add(worst.workMs);
            loginWait.add(worst.waitMs);
            loginShown.add(run.shownMs - run.sessionMs);
            beforeWall.add(run.longestBefore().wallMs);
        }
    }

    // --- the window's benchmark
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    display.applyTo(env);
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(program, {QStringLiteral("--window")});
    if (!window.waitForStarted(10000) || !window.waitForFinished(-1) || window.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "the window's benchmark did not run to its end\n");
        return 2;
    }
    const int windowCode = window.exitCode();

    std::printf("the log-in with its first delivery as the program runs it, %d rounds, from the session's start to "
                "the lists shown and %d ms more:\n",
                logins, kLoginSettleMs);
    std::printf("%-52s %9.0f [%.0f-%.0f] ms (reported)\n", "lists shown, from the session's start", loginShown.median(),
                loginShown.min(), loginShown.max());
    ok &= report("longest turn of the event loop (wall time)", loginWall, 16, "ms");
    std::printf("%-52s %9.2f [%.2f-%.2f] ms (reported)\n", "the GUI thread's work in it", loginWork.median(),
                loginWork.min(), loginWork.max());
    std::printf("%-52s %9.2f [%.2f-%.2f] ms (reported)\n", "its wait for a processor", loginWait.median(),
                loginWait.min(), loginWait.max());
    std::printf("%-52s %9.2f [%.2f-%.2f] ms (reported)\n", "longest turn before, while the log-in is under way",
                beforeWall.median(), beforeWall.min(), beforeWall.max());
    std::printf("load averages %s at the end\n", qPrintable(loadAverages()));
    if (windowCode == 2)
        return 2;
    return ok && windowCode == 0 ? 0 : 1;
}
int runWindowBench(int argc, char *argv[]);
} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--login") == 0)
        return runLoginChild(argv[0], QString::fromLocal8Bit(argv[2]));
    if (argc >= 2 && qstrcmp(argv[1], "--window") == 0)
        return runWindowBench(argc, argv);
    return runAll(argc, argv);
}

namespace
{
int runWindowBench(int argc, char *argv[])
{
    // The program's own process settings, made before its application
    // object: the allocator's, the regular expressions' and no OpenGL (the
    // workers' priority comes with the window, below).
    keepLargeBlocksMapped();
    interpretRegularExpressions();
    DesklineStartup::keepOpenGlIntegrationUnloaded();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    initDesklineResources();
    MSETTINGS::setSettingsDirPath(dir.path());
    MSETTINGS::setFontSizeIncrement(0);
    ScriptedPrompts prompts;

    QElapsedTimer gen;
    gen.start();
    const PbxSimData data = PbxSimData::generate(50000, 5000, 10000);
    std::printf("data set generated in %lld ms\n", static_cast<long long>(gen.elapsed()));

    QThread simThread;
    auto *sim = new PbxSimulator;
    sim->setData(data);
    sim->moveToThread(&simThread);
    simThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        sim, [&] { port = sim->listen(QHostAddress::LocalHost, 0) ? sim->serverPort() : 0; },
        Qt::BlockingQueuedConnection);
    if (!port) {
        std::fprintf(stderr, "simulator did not start\n");
        return 2;
    }

    // The simulator keeps its own copy of the data set in this process.
    const double baseMiB = benchmem::statusValue("VmRSS") / 1024.0;
    if (qEnvironmentVariableIsSet("DIRBENCH_TRIM"))
        printHeap("before the client");
    if (qEnvironmentVariableIsSet("DIRBENCH_SIZES")) {
        PhoneBookList books;
        PhoneBook shared;
        shared.source = QStringLiteral("velora");
        shared.visibility = QStringLiteral("Public");
        for (const PhoneBookEntry &e : data.sharedContacts) {
            PhoneBookEntry copy = e; // own strings, as a decoded delivery has
            copy.firstName = QString(e.firstName.constData(), e.firstName.size());
            copy.lastName = QString(e.lastName.constData(), e.lastName.size());
            shared.entries << copy;
        }
        books << shared;
        const double m0 = benchmem::statusValue("VmRSS") / 1024.0;
        const double h0 = heapInUseMiB();
        ContactsBuild build = DirectoryModels::buildContactsModel(books, QThread::currentThread());
        const double m1 = benchmem::statusValue("VmRSS") / 1024.0;
        const double h1 = heapInUseMiB();
        books = PhoneBookList(); // what stays is what the model and the index hold
        const double h2 = heapInUseMiB();
        build.index = ContactNumberIndex();
        const double h3 = heapInUseMiB();
        // The entries' other texts are shared with the simulator's data set:
        // the figures once the books are freed are the model's and the
        // index's own blocks (with the name copies the rows keep).
        std::printf("detail: contacts model of %d rows: %.1f MiB resident, %.1f MiB of heap; %.1f MiB held once the "
                    "books are freed, of which the number index %.1f MiB\n",
                    build.model->rowCount(), m1 - m0, h1 - h0, h2 - h0, h2 - h3);
        delete build.model;
    }
    // The peak of the log-in with its first delivery, from here.
    benchmem::resetPeak();
    MPGui *w = benchgui::loggedInDemoWindow(port);
    if (!w)
        return 2;
    // The program lowers its workers before its window starts; here after
    // the log-in, which sets the environment for its local API (a starting
    // thread reads the environment). The threads the log-in started are
    // lowered as well.
    runWorkersBelowTheWindow();

    DirectoryPanel *panel = w->directoryPanel();
    const auto filled = [&] {
        return panel->contactsBookModel()->rowCount() >= 50000 && panel->extensionsModel()->rowCount() >= 4999 &&
               panel->callHistoryModel()->rowCount() > 0 && !panel->isContactsBuildPending();
    };
    if (!waitUntil(filled, 60000)) {
        std::fprintf(stderr, "lists did not fill\n");
        return 2;
    }
    waitUntil([] { return false; }, 300);
    const double firstPeakMiB = benchmem::statusValue("VmHWM") / 1024.0;

    if (qEnvironmentVariableIsSet("DIRBENCH_DETAIL"))
        std::printf("detail: resident memory after the first delivery: %.1f MiB\n",
                    benchmem::statusValue("VmRSS") / 1024.0 - baseMiB);

    bool ok = true;
    const int rounds = 5;
    const bool detail = qEnvironmentVariableIsSet("DIRBENCH_DETAIL");

    EventTracer tracer;
    if (detail) {
        tracer.since = threadCpuMs();
        app.installEventFilter(&tracer);
        // A long run: the events it was made of.
        tickHook = [&tracer](double gap) {
            const QByteArray text = tracer.describeRecent();
            if (gap > 12)
                std::printf("detail: run of %.1f ms:%s\n", gap, text.constData());
        };
    }
    auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("tabContactsWidget"));
    auto *contactsTab = w->findChild<QWidget *>(QStringLiteral("contactsTabWidget"));
    auto *extensionsTab = w->findChild<QWidget *>(QStringLiteral("extTabWidget"));
    if (!tabs || !contactsTab || !extensionsTab) {
        std::fprintf(stderr, "directory tabs not found\n");
        return 2;
    }
    tabs->setCurrentWidget(contactsTab);
    settle(200);

    if (qEnvironmentVariableIsSet("DIRBENCH_IDLE")) {
        EventTracer idle;
        idle.since = threadCpuMs();
        app.installEventFilter(&idle);
        GuiWork work;
        settle(2000);
        app.removeEventFilter(&idle);
        std::printf("detail: GUI work in 2 s idle: %.1f ms\n", work.total());
        for (auto it = idle.spent.cbegin(); it != idle.spent.cend(); ++it)
            if (it.value() > 1)
                std::printf("detail:   %.1f ms %s\n", it.value(), it.key().constData());
    }
    // A change of one shared contact on the PBX (its last name), from the
    // next phone book it sends on.
    int changes = 0;
    const auto changeOneContact = [&] {
        const int n = ++changes;
        QMetaObject::invokeMethod(
            sim,
            [sim, n] {
                PbxSimData changed = sim->data();
                PhoneBookEntry &entry = changed.sharedContacts[(n * 7919) % changed.sharedContacts.size()];
                entry.lastName = QStringLiteral("Cambiato%1").arg(n);
                sim->setData(changed);
            },
            Qt::BlockingQueuedConnection);
    };

    // --- the periodic phone-book refresh, as its timer asks it, until the
    // lists it brings are installed and the old ones released (their memory
    // handed back once the releases have settled). The phone book the PBX
    // sends is mostly the one shown, and now and then one with a contact
    // changed: the window must stay responsive through both; the refresh of
    // the phone book shown must not take the process above the peak of its
    // first delivery.
    Figures libraryShare;
    for (int round = 0; round < 3; ++round)
        libraryShare.add(libraryPhoneBookPeakMiB(port));
    malloc_trim(0);
    Figures refreshRun, refreshAdded, refreshPeak, changedRun, changedAdded;
    for (int round = 0; round < 5; ++round) {
        const bool changed = round % 3 == 2;
        if (changed)
            changeOneContact();
        QAbstractItemModel *contacts = panel->contactsBookModel();
        QAbstractItemModel *extensions = panel->extensionsModel();
        settle(200);
        const double before = benchmem::statusValue("VmRSS") / 1024.0;
        benchmem::resetPeak();
        GuiWork work;
        emit panel->contactsRefreshDue();
        // The extension list comes with every phone book: once it is
        // installed, the phone book's own build has started too.
        const bool done = waitUntil(
            [&] {
                return panel->extensionsModel() != extensions && !panel->isContactsBuildPending() &&
                       !panel->isExtenBuildPending();
            },
            60000);
        if (!done || changed == (panel->contactsBookModel() == contacts)) {
            std::fprintf(stderr, "the phone-book refresh was not %s\n", changed ? "installed" : "kept");
            ok = false;
        }
        settle(2000);
        const double peak = benchmem::statusValue("VmHWM") / 1024.0;
        (changed ? changedRun : refreshRun).add(work.longestRun());
        (changed ? changedAdded : refreshAdded).add(peak - before);
        if (!changed)
            refreshPeak.add(peak);
        if (detail)
            std::printf("detail: refresh round %d%s: longest run %.1f ms, resident %.1f MiB before, peak %.1f MiB, "
                        "%.1f MiB after\n",
                        round, changed ? " (one contact changed)" : "", work.longestRun(), before, peak,
                        benchmem::statusValue("VmRSS") / 1024.0);
    }
    std::printf("%-52s %9.2f [%.2f-%.2f] MiB (reported)\n", "the CTI library's own peak for the phone books",
                libraryShare.median(), libraryShare.min(), libraryShare.max());
    ok &= report("longest GUI run of a periodic phone-book refresh", refreshRun, 16, "ms");
    std::printf("%-52s %9.2f [%.2f-%.2f] MiB\n", "its peak over the resident before it", refreshAdded.median(),
                refreshAdded.min(), refreshAdded.max());
    ok &=
        report("what it holds beside the CTI library's own", refreshAdded.median() - libraryShare.median(), 10, "MiB");
    std::printf("%-52s %9.2f MiB, the first delivery's %.2f MiB (%.1f MiB of both the simulator's) (reported)\n",
                "its peak resident", refreshPeak.median(), firstPeakMiB, baseMiB);
    ok &= report("longest GUI run of a refresh with a contact changed", changedRun, 16, "ms");
    std::printf("%-52s %9.2f [%.2f-%.2f] MiB (reported)\n", "its peak over the resident before it",
                changedAdded.median(), changedAdded.min(), changedAdded.max());

    // --- delivery to the shown lists, each round beside the same delivery to
    // a bare CTI client right after it
    Figures deliveryMs, deliveryRun, deliveryWork, deliveryStall, anchorMs, deliveryRatio;
    QList<QTimer *> pollTimers;
    for (int round = 0; round < rounds; ++round) {
        // A phone book with a change: built and installed whole.
        changeOneContact();
        QAbstractItemModel *contacts = panel->contactsBookModel();
        QAbstractItemModel *extensions = panel->extensionsModel();
        QAbstractItemModel *cdr = panel->callHistoryModel();
        GuiWork work;
        QElapsedTimer clock;
        clock.start();
        // With DIRBENCH_DETAIL: when each report reached the window and each
        // new model was installed, from the requests.
        QList<QMetaObject::Connection> marks;
        QStringList timeline;
        bool contactsShown = false, extensionsShown = false, cdrShown = false;
        if (detail) {
            const auto mark = [&](const char *what) {
                timeline << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(clock.elapsed());
            };
            CtiLib *cti = w->ctiClient();
            marks << QObject::connect(cti, &CtiLib::sigPhonebookChanged, [=] { mark("books"); });
            marks << QObject::connect(cti, &CtiLib::sigExtenStatusMapChanged, [=] { mark("extensions"); });
            marks << QObject::connect(cti, &CtiLib::sigCdrChanged, [=] { mark("cdr"); });
            QTimer *poll = new QTimer(&app);
            poll->setInterval(1);
            QObject::connect(poll, &QTimer::timeout, [&, mark] {
                if (!contactsShown && panel->contactsBookModel() != contacts && !panel->isContactsBuildPending()) {
                    contactsShown = true;
                    mark("contacts-installed");
                }
                if (!extensionsShown && panel->extensionsModel() != extensions) {
                    extensionsShown = true;
                    mark("extensions-installed");
                }
                if (!cdrShown && panel->callHistoryModel() != cdr && !panel->isCdrBuildPending()) {
                    cdrShown = true;
                    mark("cdr-installed");
                }
            });
            poll->start();
            pollTimers << poll;
        }
        w->refreshContactsList();
        panel->refreshCdr(false);
        const bool done = waitUntil(
            [&] {
                return panel->contactsBookModel() != contacts && panel->extensionsModel() != extensions &&
                       panel->callHistoryModel() != cdr && !panel->isContactsBuildPending() &&
                       !panel->isCdrBuildPending();
            },
            60000);
        // Painted: the paint of the new rows is the next event-loop turn.
        QCoreApplication::processEvents();
        const qint64 total = done ? clock.elapsed() : 999999;
        settle(300);
        const double stall = work.longestStall();
        const double longestRun = work.longestRun();
        const double guiWork = work.total();
        const qint64 anchor = anchorDelivery(port);
        // What the bare client allocated and freed is not the window's: its
        // free pages go back before the next figures.
        malloc_trim(0);
        if (anchor <= 0) {
            std::fprintf(stderr, "the bare client's delivery did not come\n");
            ok = false;
        }
        std::printf("round %d: %d contacts, %d extensions, %d call records shown in %lld ms (the bare client's in "
                    "%lld ms); longest stall %.1f ms, GUI work %.1f ms, longest run %.1f ms\n",
                    round, panel->contactsBookModel()->rowCount(), panel->extensionsModel()->rowCount(),
                    panel->callHistoryModel()->rowCount(), static_cast<long long>(total),
                    static_cast<long long>(anchor), stall, guiWork, longestRun);
        for (const QMetaObject::Connection &c : qAsConst(marks))
            QObject::disconnect(c);
        qDeleteAll(pollTimers);
        pollTimers.clear();
        if (detail)
            std::printf("detail: timeline (ms): %s\n", qPrintable(timeline.join(QStringLiteral(", "))));
        deliveryMs.add(total);
        deliveryRun.add(longestRun);
        deliveryWork.add(guiWork);
        deliveryStall.add(stall);
        anchorMs.add(anchor);
        deliveryRatio.add(anchor > 0 ? double(total) / double(anchor) : 99);
        if (detail)
            std::printf("detail: resident after round %d: %.1f MiB\n", round,
                        benchmem::statusValue("VmRSS") / 1024.0 - baseMiB);
    }
    app.removeEventFilter(&tracer);
    std::printf("%-52s %9.0f [%.0f-%.0f] ms (reported)\n", "delivered and shown", deliveryMs.median(), deliveryMs.min(),
                deliveryMs.max());
    std::printf("%-52s %9.0f [%.0f-%.0f] ms (reported)\n", "the same delivery to a bare CTI client", anchorMs.median(),
                anchorMs.min(), anchorMs.max());
    ok &= report("delivered and shown, to the bare client's delivery", deliveryRatio, DeliveryRatio, "x");
    ok &= report("longest event-loop stall during the delivery", deliveryStall, 16, "ms");
    ok &= report("longest GUI run during the delivery", deliveryRun, 16, "ms");
    std::printf("%-52s %9.2f [%.2f-%.2f] ms (reported)\n", "GUI work of a delivery", deliveryWork.median(),
                deliveryWork.min(), deliveryWork.max());

    if (detail)
        app.installEventFilter(&tracer);
    // --- switching to the phone book's tab and back
    Figures tabRun;
    for (int round = 0; round < rounds; ++round) {
        tabs->setCurrentWidget(extensionsTab);
        settle(150);
        GuiWork work;
        tabs->setCurrentWidget(contactsTab);
        settle(150);
        tabRun.add(work.longestRun());
    }
    ok &= report("longest GUI run switching to the phone book", tabRun, 16, "ms");

    // --- the wheel turned over the phone book, a step at a time, down and
    // back up: the GUI work of each step, from the wheel event until what it
    // brings is laid out and painted (the columns stay as they are: a
    // scroll measures nothing)
    {
        auto *book = w->findChild<CustomTreeView *>(QStringLiteral("tvContacts"));
        QWindow *window = w->windowHandle();
        if (!book || !window) {
            std::fprintf(stderr, "phone book not found\n");
            return 2;
        }
        QWidget *viewport = book->viewport();
        const QPoint over = viewport->rect().center();
        QTest::mouseMove(viewport, over);
        settle(100);
        Figures wheelWork;
        for (int round = 0; round < rounds; ++round) {
            double worst = 0;
            for (int step = 0; step < 24; ++step) {
                GuiWork work(GuiWork::Ticks::Off);
                QWheelEvent wheel(viewport->mapTo(w, over), viewport->mapToGlobal(over), QPoint(),
                                  QPoint(0, step < 12 ? -120 : 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                  false);
                QCoreApplication::sendEvent(window, &wheel);
                // Laid out and painted in the turns that follow.
                waitUntil([] { return false; }, 40, 20);
                const double ms = work.total();
                worst = qMax(worst, ms);
                if (detail)
                    std::printf("detail: wheel step %d of round %d: row %d at the top, GUI work %.2f ms\n", step, round,
                                book->indexAt(QPoint(0, 0)).row(), ms);
                settle(10);
            }
            wheelWork.add(worst);
        }
        if (book->verticalScrollBar()->value() != 0) {
            std::fprintf(stderr, "the wheel did not bring the phone book back to its top\n");
            ok = false;
        }
        ok &= report("worst GUI work of a wheel step over the phone book", wheelWork, 8, "ms");
    }

    // --- typing in the phone-book search, key by key
    auto *search = w->findChild<CustomSearchLineEdit *>(QStringLiteral("txtContactsSearch"));
    auto *tvContacts = w->findChild<CustomTreeView *>(QStringLiteral("tvContacts"));
    if (!search || !tvContacts) {
        std::fprintf(stderr, "phone-book search not found\n");
        return 2;
    }
    auto *shown = qobject_cast<WordFilterProxyModel *>(tvContacts->model());
    if (!shown) {
        std::fprintf(stderr, "phone-book filter not found\n");
        return 2;
    }
    search->setFocus();
    // Every keystroke runs its search at once (no pause in typing merges
    // keystrokes): the most work a keystroke can cause, measured over the
    // shortest time, which keeps the window's other work out of the figure.
    const int debounce = panel->searchDebounceMs();
    panel->setSearchDebounceMs(0);
    // The work of each keystroke; the stall figure of a round is the longest
    // run of any of its keystrokes (typing must never freeze the window).
    Figures keyWork, keyRun;
    const QString typed = QStringLiteral("mar ros");
    for (int round = 0; round < 3; ++round) {
        double roundRun = 0;
        std::vector<int> keys;
        for (const QChar c : typed)
            keys.push_back(c.unicode());
        for (int i = 0; i < typed.size(); ++i)
            keys.push_back(Qt::Key_Backspace);
        for (int key : keys) {
            GuiWork work;
            if (key == Qt::Key_Backspace)
                QTest::keyClick(search, Qt::Key_Backspace);
            else
                QTest::keyClick(search, char(key));
            // The search runs after the pause in typing, then its result is shown.
            const bool searched = waitUntil(
                [&] { return shown->searchText() == search->text() && !panel->isContactSearchPending(); }, 10000);
            QCoreApplication::processEvents();
            const double ms = work.total();
            if (!searched) {
                std::fprintf(stderr, "the search for \"%s\" did not finish\n", qPrintable(search->text()));
                ok = false;
            }
            settle(20);
            keyWork.add(ms);
            roundRun = qMax(roundRun, work.longestRun());
            if (detail)
                std::printf("key %d: \"%s\": %d rows, GUI work %.2f ms, longest run %.2f ms\n", key,
                            qPrintable(search->text()), shown->rowCount(), ms, work.longestRun());
        }
        keyRun.add(roundRun);
    }
    panel->setSearchDebounceMs(debounce);
    ok &= report("GUI work per search keystroke", keyWork, 8, "ms");
    ok &= report("longest GUI run while typing a search", keyRun, 16, "ms");

    // --- a click on a column's title: the rows sorted by it and painted
    // (alternately: all the work, without ticks, and the longest run)
    QHeaderView *header = tvContacts->header();
    const auto clickTitle = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // The first rows shown stand in the order of the column's texts.
    const auto shownSorted = [&](int column, Qt::SortOrder order) {
        QString previous;
        for (int row = 0; row < qMin(shown->rowCount(), 200); ++row) {
            const QString text = shown->index(row, column).data().toString();
            const int c = row == 0 ? 0 : previous.compare(text);
            if (order == Qt::AscendingOrder ? c > 0 : c < 0)
                return false;
            previous = text;
        }
        return shown->rowCount() > 0;
    };
    // Twelve clicks on the whole phone book, then four with a search typed
    // (its rows found on a worker before the clicks).
    Figures sortWork, sortRun, searchedSortWork;
    const int titles[] = {ContactsModel::FirstNameColumn, ContactsModel::FirstNameColumn, ContactsModel::LastNameColumn,
                          ContactsModel::LastNameColumn};
    for (int round = 0; round < 16; ++round) {
        const bool searching = round >= 12;
        if (round == 12) {
            search->setText(QStringLiteral("mar"));
            waitUntil([&] { return shown->searchText() == search->text() && !panel->isContactSearchPending(); }, 10000);
            settle(100);
        }
        const int column = titles[round % 4];
        const bool whole = searching || round % 2 == 0;
        GuiWork work(whole ? GuiWork::Ticks::Off : GuiWork::Ticks::On);
        clickTitle(column);
        // Laid out and painted in the turns that follow.
        waitUntil([] { return false; }, 100, whole ? 50 : 5);
        const Qt::SortOrder order = header->sortIndicatorOrder();
        if (header->sortIndicatorSection() != column || !shownSorted(column, order) ||
            (!searching && shown->rowCount() != panel->contactsBookModel()->rowCount())) {
            std::fprintf(stderr, "a click on the title of column %d did not sort the phone book by it\n", column);
            ok = false;
        }
        if (searching)
            searchedSortWork.add(work.total());
        else if (whole)
            sortWork.add(work.total());
        else
            sortRun.add(work.longestRun());
        if (detail)
            std::printf("detail: sort by column %d %s%s: %s %.2f ms\n", column,
                        order == Qt::AscendingOrder ? "ascending" : "descending", searching ? ", searched" : "",
                        whole ? "GUI work" : "longest run", whole ? work.total() : work.longestRun());
        settle(50);
    }
    search->clear();
    waitUntil([&] { return shown->searchText().isEmpty() && !panel->isContactSearchPending(); }, 10000);
    ok &= report("GUI work of a sort by a column's title", sortWork, 16, "ms");
    std::printf("%-52s %9.2f [%.2f-%.2f] ms (reported)\n", "longest GUI run of it", sortRun.median(), sortRun.min(),
                sortRun.max());
    ok &= report("GUI work of a sort with a search typed", searchedSortWork, 16, "ms");

    // --- the periodic call-history refresh
    tracer.spent.clear();
    // Each round refreshes twice: once for all the work (no ticks), once
    // for the longest run.
    Figures cdrWork, cdrRun;
    for (int round = 0; round < 2 * rounds; ++round) {
        QAbstractItemModel *cdr = panel->callHistoryModel();
        const bool whole = round % 2 == 0;
        GuiWork work(whole ? GuiWork::Ticks::Off : GuiWork::Ticks::On);
        panel->refreshCdr(false);
        const bool installed = waitUntil(
            [&] { return panel->callHistoryModel() != cdr && !panel->isCdrBuildPending(); }, 30000, whole ? 100 : 5);
        QCoreApplication::processEvents();
        if (!installed) {
            std::fprintf(stderr, "the call history was not refreshed\n");
            ok = false;
        }
        if (whole)
            cdrWork.add(work.total());
        else
            cdrRun.add(work.longestRun());
        settle(100);
    }
    app.removeEventFilter(&tracer);
    if (detail) {
        for (auto it = tracer.spent.cbegin(); it != tracer.spent.cend(); ++it)
            if (it.value() > 2)
                std::printf("detail: refreshes: %.1f ms %s\n", it.value(), it.key().constData());
    }
    ok &= report("GUI work of a periodic call-history refresh", cdrWork, 16, "ms");
    std::printf("%-52s %9.2f [%.2f-%.2f] ms (reported)\n", "longest GUI run of it", cdrRun.median(), cdrRun.min(),
                cdrRun.max());

    // --- a status map of every extension, five times: each map changes
    // every extension's presence and lamp from the one before
    BuddyStatusMap statuses;
    const QStringList numbers = panel->extensions().keys();
    Figures mapWork;
    for (int round = 0; round < 5; ++round) {
        statuses.clear();
        int n = round;
        for (const QString &number : numbers) {
            BuddyStatus s;
            s.exten = number;
            s.presence = n % 6;
            s.blfStatus = (n % 3 == 0) ? 1 : 0;
            s.accounts = QStringList{QStringLiteral("sip:") + number};
            statuses.insert(number, s);
            ++n;
        }
        const double map0 = threadCpuMs();
        panel->updateExtenListStatus(statuses);
        mapWork.add(threadCpuMs() - map0);
        QCoreApplication::processEvents();
    }
    ok &= report("status map of every extension applied", mapWork, 50, "ms");

    // --- 1,000 single BLF updates
    const double cpu0 = cpuMs();
    for (int i = 0; i < 1000; ++i) {
        BuddyStatus s = statuses.value(numbers.at((i * 7) % numbers.size()));
        s.blfStatus = (i % 2) ? 2 : 0;
        panel->updateExtenStatus(s);
    }
    QCoreApplication::processEvents();
    ok &= report("1,000 single BLF updates, CPU", cpuMs() - cpu0, 100, "ms");

    if (qEnvironmentVariableIsSet("DIRBENCH_DETAIL"))
        std::printf("detail: resident after the status updates: %.1f MiB\n",
                    benchmem::statusValue("VmRSS") / 1024.0 - baseMiB);
    // --- call history with name resolution
    const Cdr calls = data.cdrs.value(QStringLiteral("demo"));
    Figures cdrBuild;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer cdrClock;
        cdrClock.start();
        panel->recvdCdr(calls);
        waitUntil([&] { return !panel->isCdrBuildPending(); }, 10000);
        cdrBuild.add(cdrClock.nsecsElapsed() / 1e6);
    }
    ok &= report("call-history model of the records, names resolved", cdrBuild, 200, "ms");
    std::printf("call-history rows: %d\n", panel->callHistoryModel()->rowCount());

    // --- contact lookup of an incoming call
    const PhoneBookEntry &last = data.sharedContacts.last();
    const QString number = last.contacts.isEmpty() ? QStringLiteral("+390000") : last.contacts.first().value;
    QElapsedTimer lookupClock;
    lookupClock.start();
    int found = 0;
    for (int i = 0; i < 1000; ++i)
        found += w->resolveContactNumber(number).isNull() ? 0 : 1;
    const double lookupMs = lookupClock.nsecsElapsed() / 1e6 / 1000;
    std::printf("lookup of %s: %s\n", qPrintable(number), found ? "found" : "not found");
    ok &= report("one contact lookup", lookupMs, 1, "ms");

    // The client hands the free pages of its search passes back once they
    // have settled (a second after the last one): the figure is the resident
    // size then, as an operator's machine sees it between searches.
    waitUntil([] { return false; }, 1500);
    const double rssMiB = benchmem::statusValue("VmRSS") / 1024.0;
    if (qEnvironmentVariableIsSet("DIRBENCH_TRIM")) {
        printHeap("settled");
        malloc_trim(0);
        std::printf("detail: after malloc_trim %.1f MiB\n", benchmem::statusValue("VmRSS") / 1024.0 - baseMiB);
        printHeap("trimmed");
    }
    std::printf("resident memory: %.1f MiB in all, %.1f MiB before the client started (simulator and data)\n", rssMiB,
                baseMiB);
    ok &= report("resident memory of the client, all loaded and settled", rssMiB - baseMiB, 150, "MiB");

    delete w;
    QMetaObject::invokeMethod(
        sim, [sim] { delete sim; }, Qt::BlockingQueuedConnection);
    simThread.quit();
    simThread.wait();
    return ok ? 0 : 1;
}
} // namespace
