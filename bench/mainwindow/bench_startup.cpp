// Start-up benchmark of the main window.
//
// The program runs, in rounds, three child processes with a fresh settings
// directory seeded with a settings file, on an X server: the one DISPLAY
// names, else a private Xvfb started for the run. The time a user waits for
// is the time until the window is mapped and painted by the window system;
// Qt's offscreen platform has none, so it is used only when no X server can
// be had, and QT_QPA_PLATFORM, when set, names the platform outright:
//   bench_startup --child client <dir>   the client's whole start-up as the
//                                    program's entry runs it (the same
//                                    function, with the command line
//                                    "-o <dir> -s"), for a returning user: the
//                                    settings file holds the address of a PBX
//                                    simulator started for the run and the
//                                    demo user's credentials, and the client
//                                    logs in with them;
//   bench_startup --child floor-form <dir>   the form floor (runFloorChild):
//                                    the main form as the program builds it
//                                    for its first paint (its fonts, style
//                                    sheet, background picture and icon), with
//                                    the program's libraries, a TLS connection
//                                    to the simulator and an SQLite store, and
//                                    none of the client's subsystems;
//   startup_minimal_window           a plain QMainWindow in a program linked
//                                    with Qt Widgets only, loading nothing of
//                                    the client.
// None loads Qt's OpenGL integration (the client by its own start-up, the
// others by the environment they are given or the program's own call). Each
// child reports when its window has painted for the first time, its resident
// memory at that moment, the window's size and whether an OpenGL driver is
// mapped, and runs on. The parent measures the time from starting the child
// process to that report, and reads the child's resident memory itself
// (/proc/<pid>/status) 5 s after the start, then ends the child. The client
// must be logged in with its lists (extensions and phone book) by then; when
// the log-in comes later the resident size is read once it has come, and the
// run says so.
//
// Targets: the client's first paint within 1.15x the form floor's, and its
// resident memory at 5 s within 1.15x: the client's start-up costs what its
// form costs and little more, so a change that adds start-up work of its own
// (before the first paint, or memory held by 5 s) fails. Each round runs the
// client between the two others, the form floor before it in one round and
// after it in the next (what one run leaves behind, in the X server or the
// caches, meets each role as often); each target is checked on the median of
// the rounds' ratios of the client to the form floor: the two runs of a
// round see the same machine state, so a busy moment slows both, and the
// median drops the rounds a burst of load hit one side of. The ratios to the
// minimal window are printed beside them (what the client costs over a bare
// Qt window; no target). A run fails outright when the main window's first
// paint does not already show its background picture (what the first frame
// shows is not left for later), when a child has an OpenGL driver loaded,
// when the main window has a library mapped at its first paint that start-up
// leaves for later (firstpaint.h: the media module's set, libzip, the crypto
// and TLS libraries, SQLite), and when the main window changes its size after
// its first paint (the log-in must not widen it). Exits with 1 when a target
// is missed or a run fails.
//
//     bench_startup [--floor] [runs]   (default 11 rounds)
//
// With --floor each round also runs the libraries floor: the minimal window
// with what the client cannot do without by 5 s (its libraries, the TLS
// connection, the SQLite store), printed against the minimal window beside
// the form floor.
//
// With STARTUP_DETAIL=1 the parent also reads each child's memory map at the
// moment of the resident size (/proc/<pid>/smaps) and prints where the
// client's resident size and the form floor's differ, median of the runs: the
// heap, the other anonymous memory, shared memory (the window's image shared
// with the X server), the program's own file and each library, font and
// other file.
#include "app/desklinestartup.h"
#include "app/fontconfigpreload.h"
#include "app/openglintegration.h"
#include "base/memorytuning.h"
#include "clientenv.h"
#include "demosettings.h"
#include "desklineresources.h"
#include "directory/contactsmodel.h"
#include "directory/extensionsmodel.h"
#include "directoryview/directorypanel.h"
#include "firstpaint.h"
#include "framework/simpleobfuscator.h"
#include "mainwindow/mpgui.h"
#include "mainwindow/windowbackground.h"
#include "session/pbxtrust.h"
#include "ui_wdgveloraphone.h"
#include "widgets/afterfirstpaint.h"
#include "widgets/lazyiconengine.h"
#include "widgets/mainwindowicons.h"
#include "xserver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#ifndef PBXSIM_BIN
#error "PBXSIM_BIN names the simulator program"
#endif

namespace
{

// When the parent reads the resident size, counted from the child's start.
const int kResidentAtMs = 5000;
// The longest a log-in may take on a busy machine before the run fails.
const int kLoginLimitMs = 30000;

// The settings of a returning user: CTI mode, the simulator's address and the
// demo user's credentials (the password scrambled as the client stores it).
// The minimal window's directory gets the same file, unread.
void seedSettings(const QString &dir, const QString &port)
{
    benchsettings::seedDemoUser(dir, port);
}

// The client's entry with its own command line; its window reports its first
// paint and, once logged in with its lists, "LOGGEDIN".
int runChild(const char *program, const QString &settingsDir)
{
    static benchstartup::FirstPaint firstPaint;
    firstPaint.needsBackground = true;
    firstPaint.withoutLaterLibraries = true;
    firstPaint.keepRunning = true;
    const QList<QByteArray> args{program, "-o", QFile::encodeName(settingsDir), "-s"};
    static std::vector<QByteArray> storage(args.begin(), args.end());
    static std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());
    return DesklineStartup::runDeskline(argc, argv.data(), [](const MctiConfig &config) {
        MPGui *window = DesklineStartup::makeMainWindow(config);
        window->installEventFilter(&firstPaint);
        auto *poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, window, [window, poll] {
            DirectoryPanel *directory = window->directoryPanel();
            if (!window->isSessionUp() || !directory || !directory->extensionsModel() ||
                !directory->contactsBookModel() || directory->extensionsModel()->rowCount() == 0 ||
                directory->contactsBookModel()->rowCount() == 0)
                return;
            poll->stop();
            std::printf("LOGGEDIN %d %d\n", window->width(), window->height());
            std::fflush(stdout);
        });
        poll->start(20);
        return window;
    });
}

// What the client cannot do without, and nothing of its own: the floors its
// figures are measured against. Both load the program's libraries
// (this program is linked as the client is) and, once the window is painted,
// open an SQLite store in the settings directory and a TLS connection to the
// simulator with the PBX's authorities, as the log-in and the chat history
// store do; "LOGGEDIN" follows once both are up. "libraries" shows the
// minimal window; "form" shows the main window's form as the program builds
// it before its first paint (the program's fonts and style sheet, the form
// without the pages built later, the background picture, the window's icon),
// without any of the subsystems, models or log-in logic.
int runFloorChild(int argc, char *argv[], const QString &settingsDir, bool form)
{
    // Both with the allocator's and the regular expressions' settings of the
    // program; the form also with the aids the program's own start-up has:
    // the font configuration read on a thread beside the application object,
    // the window's pictures decoded when first drawn and its icon read ahead.
    keepLargeBlocksMapped();
    interpretRegularExpressions();
    std::unique_ptr<FontConfigPreload> fontConfig;
    if (form) {
        fontConfig = std::make_unique<FontConfigPreload>();
        qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    }
    DesklineStartup::keepOpenGlIntegrationUnloaded();
    QApplication app(argc, argv);
    static benchstartup::FirstPaint firstPaint;
    firstPaint.needsBackground = form;
    firstPaint.withoutLaterLibraries = true;
    firstPaint.keepRunning = true;
    QMainWindow window;
    Ui::wdgVeloraPhone ui;
    WindowBackground background;
    if (form) {
        initDesklineResources();
        background.startLoading();
        fontConfig->wait();
        DesklineStartup::loadFonts();
        MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
        app.setStyleSheet(DesklineStartup::styleSheetFor(MSETTINGS::getFontSizeIncrement()));
        LazyIconEngine::install();
        LazyIconEngine::readAhead(MainWindowIcons::appIconFile());
        window.setProperty("incrsize", MSETTINGS::getFontSizeIncrement());
        ui.setupUi(&window);
        window.setWindowIcon(LazyIconEngine::fromFile(MainWindowIcons::appIconFile()));
        background.reload(QGuiApplication::primaryScreen()->availableGeometry().size());
        window.adjustSize();
        QPalette palette = window.palette();
        palette.setBrush(QPalette::All, QPalette::Window, QBrush(background.cover(window.size())));
        window.setPalette(palette);
    } else {
        window.setCentralWidget(new QLabel(QStringLiteral("Deskline"), &window));
    }
    window.installEventFilter(&firstPaint);
    window.show();

    QSettings settings(settingsDir + QStringLiteral("/mcti.ini"), QSettings::IniFormat);
    const QString address = settings.value(QStringLiteral("CTI/Maddress")).toString();
    std::unique_ptr<QSslSocket> socket; // made after the first paint: it loads the TLS library
    bool storeOpen = false;
    const auto reportWhenUp = [&] {
        if (storeOpen && socket && socket->isEncrypted()) {
            std::printf("LOGGEDIN %d %d\n", window.width(), window.height());
            std::fflush(stdout);
        }
    };
    GuiUtils::runAfterFirstPaint(&window, [&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
            db.setDatabaseName(settingsDir + QStringLiteral("/floor.db"));
            storeOpen = db.open();
            QSqlQuery query(db);
            query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, body TEXT)"));
            query.exec(QStringLiteral("INSERT INTO messages (body) VALUES ('floor')"));
            query.exec(QStringLiteral("SELECT body FROM messages"));
            storeOpen = storeOpen && query.next();
        }
        socket = std::make_unique<QSslSocket>();
        QObject::connect(socket.get(), &QSslSocket::encrypted, &window, reportWhenUp);
        const QList<QSslCertificate> authorities = PbxTrust::load();
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        socket->addCaCertificates(authorities);
        QT_WARNING_POP
        socket->setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket->setProtocol(QSsl::TlsV1_2OrLater);
        const int colon = address.lastIndexOf(QLatin1Char(':'));
        const QString host = address.left(colon);
        socket->connectToHostEncrypted(host, quint16(address.mid(colon + 1).toUInt()), host);
        reportWhenUp();
    });
    return app.exec();
}

// The platform and X display the children run on.
benchx::Display gDisplay;

// The PBX simulator the client logs in to, one for the whole run.
class Simulator
{
public:
    ~Simulator()
    {
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            if (!sim.waitForFinished(5000))
                sim.kill();
            sim.waitForFinished(5000);
        }
    }
    // The port it listens on, empty when it did not start.
    QString start()
    {
        const QString portFile = dir.filePath(QStringLiteral("port"));
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.setStandardOutputFile(dir.filePath(QStringLiteral("pbxsim.log")));
        sim.start(QStringLiteral(PBXSIM_BIN), {QStringLiteral("--demo"), QStringLiteral("--listen"),
                                               QStringLiteral("127.0.0.1:0"), QStringLiteral("--port-file"), portFile});
        if (!sim.waitForStarted(10000))
            return QString();
        QElapsedTimer t;
        t.start();
        while (QFileInfo(portFile).size() == 0) {
            if (t.elapsed() > 10000 || sim.state() != QProcess::Running)
                return QString();
            QThread::msleep(20);
        }
        QFile f(portFile);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(f.readAll()).trimmed();
    }

private:
    QTemporaryDir dir;
    QProcess sim;
};

// The client against the form floor of the same round.
const double kMaxRatio = 1.15;
const double kMaxMemoryRatio = 1.15;

using ResidentMap = QMap<QString, long>;

struct Sample {
    double ms = 0;
    long rssAtPaintKiB = 0;
    bool openGl = false;
    long rssKiB = 0;      // read by the parent at kResidentAtMs (or at the log-in, when later)
    double loginMs = -1;  // the client's log-in with its lists, from the start
    QString sizeProblem;  // the window changed its size after its first paint
    ResidentMap mappings; // with STARTUP_DETAIL, read with rssKiB
};

const bool gDetail = !qEnvironmentVariableIsEmpty("STARTUP_DETAIL");

// Resident KiB of one process by where it lies: "[heap]", "[anonymous]",
// "[shared memory]", "[program]" for the process's own executable, else the
// file's name.
ResidentMap residentByMapping(qint64 pid)
{
    ResidentMap map;
    QFile exe(QStringLiteral("/proc/%1/exe").arg(pid));
    const QString program = exe.symLinkTarget();
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return map;
    QString current;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields[0].isEmpty())
            continue;
        if (fields[0].contains('-') && !fields[0].endsWith(':')) {
            // "start-end perms offset dev inode [path]"
            const QString path =
                fields.size() > 5 ? QString::fromLocal8Bit(line.mid(line.indexOf(fields[5]))).trimmed() : QString();
            const bool shared = fields.value(1).contains('s');
            if (path == QLatin1String("[heap]"))
                current = path;
            else if (path.startsWith(QLatin1String("/memfd:")) || path.startsWith(QLatin1String("/SYSV")) ||
                     (shared && !path.startsWith(QLatin1Char('/'))))
                current = QStringLiteral("[shared memory]");
            else if (path.isEmpty() || path.startsWith(QLatin1Char('[')))
                current = QStringLiteral("[anonymous]");
            else if (path == program)
                current = QStringLiteral("[program]");
            else
                current = QFileInfo(path).fileName();
            continue;
        }
        if (fields[0] == "Rss:")
            map[current] += fields.value(1).toLong();
    }
    return map;
}

long residentKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

bool runOnce(const QString &program, const QStringList &arguments, bool client, const QString &port, Sample *out)
{
    QTemporaryDir home;
    seedSettings(home.path(), port);
    QProcess child;
    QProcessEnvironment env = benchenv::isolatedClientEnvironment(home.path());
    gDisplay.applyTo(env);
    // The minimal window goes without OpenGL too; the client's start-up sets
    // this itself, so it is taken out of the client's environment.
    env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    if (!client)
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(program, QStringList(arguments) << home.path());
    if (!child.waitForStarted(10000))
        return false;
    auto end = [&] {
        child.kill();
        child.waitForFinished(10000);
    };
    QByteArray output;
    while (!output.contains("SHOWN") && !output.contains("INCOMPLETE")) {
        if (!child.waitForReadyRead(30000))
            break;
        output += child.readAllStandardOutput();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    const int at = output.indexOf("SHOWN ");
    if (at < 0) {
        end();
        output += child.readAllStandardOutput();
        std::fprintf(stderr, "%s%s", output.constData(), child.readAllStandardError().constData());
        return false;
    }
    out->ms = ms;
    const QList<QByteArray> fields = output.mid(at + 6).split('\n').value(0).simplified().split(' ');
    out->rssAtPaintKiB = fields.value(0).toLong();
    out->openGl = fields.value(1) != "0";
    const QByteArray shownSize = fields.value(2) + ' ' + fields.value(3);
    // Runs on to the moment of the resident size, and for the client to its
    // log-in with its lists.
    const auto loggedIn = [&] { return output.contains("LOGGEDIN"); };
    while (child.state() == QProcess::Running) {
        const qint64 now = clock.elapsed();
        if (client && loggedIn() && out->loginMs < 0)
            out->loginMs = now;
        if (now >= kResidentAtMs && (!client || loggedIn()))
            break;
        if (client && now >= kLoginLimitMs)
            break;
        child.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(50, kResidentAtMs - now))));
        output += child.readAllStandardOutput();
    }
    out->rssKiB = child.state() == QProcess::Running ? residentKiB(child.processId()) : -1;
    if (gDetail && out->rssKiB >= 0)
        out->mappings = residentByMapping(child.processId());
    output += child.readAllStandardOutput();
    end();
    if (out->rssKiB < 0) {
        std::fprintf(stderr, "child ended early: %s%s\n", output.constData(), child.readAllStandardError().constData());
        return false;
    }
    if (client && !loggedIn()) {
        std::fprintf(stderr, "the client did not log in with its lists within %d ms\n", kLoginLimitMs);
        return false;
    }
    // Every size the window took after its first paint, the log-in's among
    // them, must be the first one.
    int from = 0;
    while ((from = output.indexOf("RESIZED ", from)) >= 0) {
        const QByteArray size = output.mid(from + 8).split('\n').value(0).simplified();
        if (size != shownSize)
            out->sizeProblem = QStringLiteral("%1 at the first paint, then %2")
                                   .arg(QString::fromLatin1(shownSize), QString::fromLatin1(size));
        from += 8;
    }
    const int login = output.indexOf("LOGGEDIN ");
    if (client && login >= 0) {
        const QByteArray size = output.mid(login + 9).split('\n').value(0).simplified();
        if (size != shownSize)
            out->sizeProblem = QStringLiteral("%1 at the first paint, %2 once logged in")
                                   .arg(QString::fromLatin1(shownSize), QString::fromLatin1(size));
    }
    return true;
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename T> T smallest(const std::vector<T> &v)
{
    return *std::min_element(v.begin(), v.end());
}

template <typename T> T largest(const std::vector<T> &v)
{
    return *std::max_element(v.begin(), v.end());
}

// Where the two roles' resident sizes differ, by mapping, median of the
// runs; the mappings that differ by less than 64 KiB are summed in one line.
void printResidentDetail(const std::vector<ResidentMap> &floor, const std::vector<ResidentMap> &client)
{
    QSet<QString> names;
    for (const std::vector<ResidentMap> *maps : {&floor, &client})
        for (const ResidentMap &m : *maps)
            for (auto it = m.begin(); it != m.end(); ++it)
                names.insert(it.key());
    struct Row {
        QString name;
        long floor, client;
    };
    std::vector<Row> rows;
    for (const QString &name : names) {
        std::vector<long> a, b;
        for (const ResidentMap &m : floor)
            a.push_back(m.value(name));
        for (const ResidentMap &m : client)
            b.push_back(m.value(name));
        rows.push_back({name, median(a), median(b)});
    }
    std::sort(rows.begin(), rows.end(), [](const Row &x, const Row &y) {
        return x.client - x.floor > y.client - y.floor || (x.client - x.floor == y.client - y.floor && x.name < y.name);
    });
    std::printf("  resident at %d s by mapping, KiB, median of the runs (STARTUP_DETAIL):\n", kResidentAtMs / 1000);
    std::printf("    %8s %8s %8s  %s\n", "form", "main", "diff", "mapping");
    Row small{QStringLiteral("(the others, each within 64 KiB)"), 0, 0};
    long totalFloor = 0, totalClient = 0;
    for (const Row &r : rows) {
        totalFloor += r.floor;
        totalClient += r.client;
        if (qAbs(r.client - r.floor) < 64) {
            small.floor += r.floor;
            small.client += r.client;
            continue;
        }
        std::printf("    %8ld %8ld %+8ld  %s\n", r.floor, r.client, r.client - r.floor, qPrintable(r.name));
    }
    std::printf("    %8ld %8ld %+8ld  %s\n", small.floor, small.client, small.client - small.floor,
                qPrintable(small.name));
    std::printf("    %8ld %8ld %+8ld  %s\n", totalFloor, totalClient, totalClient - totalFloor, "total");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0 && qstrcmp(argv[2], "client") == 0)
        return runChild(argv[0], QString::fromLocal8Bit(argv[3]));
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return runFloorChild(childArgc, argv, QString::fromLocal8Bit(argv[3]), qstrcmp(argv[2], "floor-form") == 0);
    }

    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool floors = args.removeAll(QStringLiteral("--floor")) > 0;
    const int runs = !args.isEmpty() ? qMax(1, args.first().toInt()) : 11;
    const QString program = QCoreApplication::applicationFilePath();
    const QString minimalProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_minimal_window");
    benchx::PrivateXServer xvfb;
    gDisplay = benchx::chooseDisplay(&xvfb);
    const QString platform = gDisplay.shown();
    Simulator sim;
    const QString port = sim.start();
    if (port.isEmpty()) {
        std::fprintf(stderr, "the PBX simulator did not start\n");
        return 1;
    }

    // Each role's figures over the rounds, and its ratios to the round's
    // minimal window.
    struct Role {
        const char *what;
        std::vector<double> ms, paintRatios, memoryRatios;
        std::vector<long> rss, paintRss;
        std::vector<ResidentMap> maps;
    };
    Role minimal{"minimal window", {}, {}, {}, {}, {}, {}};
    Role client{"Deskline main window", {}, {}, {}, {}, {}, {}};
    Role form{"form floor", {}, {}, {}, {}, {}, {}};
    Role libraries{"libraries floor", {}, {}, {}, {}, {}, {}};
    std::vector<double> loginMs, paintToForm, memoryToForm;
    int lateLogins = 0;
    const auto keep = [](Role &role, const Sample &s) {
        role.ms.push_back(s.ms);
        role.rss.push_back(s.rssKiB);
        role.paintRss.push_back(s.rssAtPaintKiB);
        role.maps.push_back(s.mappings);
    };
    const auto runMinimal = [&] {
        Sample s{};
        if (!runOnce(minimalProgram, {}, false, port, &s)) {
            std::fprintf(stderr, "minimal window did not start\n");
            return false;
        }
        if (s.openGl) {
            std::fprintf(stderr, "minimal window loaded an OpenGL driver\n");
            return false;
        }
        keep(minimal, s);
        return true;
    };
    const auto runClient = [&] {
        Sample s{};
        // The settings directory comes last.
        if (!runOnce(program, {QStringLiteral("--child"), QStringLiteral("client")}, true, port, &s)) {
            std::fprintf(stderr, "main window did not start\n");
            return false;
        }
        if (s.openGl) {
            std::fprintf(stderr, "main window loaded an OpenGL driver\n");
            return false;
        }
        if (!s.sizeProblem.isEmpty()) {
            std::fprintf(stderr, "main window changed its size: %s\n", qPrintable(s.sizeProblem));
            return false;
        }
        if (s.loginMs > kResidentAtMs)
            ++lateLogins;
        keep(client, s);
        loginMs.push_back(s.loginMs);
        return true;
    };
    const auto runFloor = [&](Role &floor, const char *role) {
        Sample s{};
        if (!runOnce(program, {QStringLiteral("--child"), QString::fromLatin1(role)}, true, port, &s)) {
            std::fprintf(stderr, "%s did not start\n", role);
            return false;
        }
        if (s.openGl) {
            std::fprintf(stderr, "%s loaded an OpenGL driver\n", role);
            return false;
        }
        keep(floor, s);
        return true;
    };
    for (int i = 0; i < runs; ++i) {
        // The client between the two others; the form floor right before it
        // in one round, right after it in the next.
        const bool ok = i % 2 == 0 ? runMinimal() && runFloor(form, "floor-form") && runClient()
                                   : runClient() && runFloor(form, "floor-form") && runMinimal();
        if (!ok || (floors && !runFloor(libraries, "floor-libraries")))
            return 1;
        paintToForm.push_back(client.ms.back() / form.ms.back());
        memoryToForm.push_back(double(client.rss.back()) / double(form.rss.back()));
        for (Role *role : {&client, &form, &libraries}) {
            if (role->ms.size() < minimal.ms.size())
                continue;
            role->paintRatios.push_back(role->ms.back() / minimal.ms.back());
            role->memoryRatios.push_back(double(role->rss.back()) / double(minimal.rss.back()));
        }
    }

    std::printf("bench_startup: %d rounds, %s, no OpenGL, median [min-max]\n", runs, qPrintable(platform));
    for (const Role *role : {&minimal, &form, &libraries, &client}) {
        if (role->ms.empty())
            continue;
        std::printf("  %-22s first paint %7.1f ms [%.1f-%.1f], resident %6ld KiB then, %6ld KiB [%ld-%ld] at %d s\n",
                    role->what, median(role->ms), smallest(role->ms), largest(role->ms), median(role->paintRss),
                    median(role->rss), smallest(role->rss), largest(role->rss), kResidentAtMs / 1000);
    }
    std::printf(
        "  %-22s logged in with its lists at %.0f ms [%.0f-%.0f]%s; kept its size\n", "", median(loginMs),
        smallest(loginMs), largest(loginMs),
        lateLogins
            ? qPrintable(
                  QStringLiteral(" (%1 runs after %2 s: resident read then)").arg(lateLogins).arg(kResidentAtMs / 1000))
            : "");
    std::printf("  against the minimal window of the same round (no target):\n");
    for (const Role *role : {&form, &libraries, &client}) {
        if (role->paintRatios.empty())
            continue;
        std::printf("    %-22s first paint %.2fx [%.2f-%.2f], memory %.2fx [%.2f-%.2f] at %d s\n", role->what,
                    median(role->paintRatios), smallest(role->paintRatios), largest(role->paintRatios),
                    median(role->memoryRatios), smallest(role->memoryRatios), largest(role->memoryRatios),
                    kResidentAtMs / 1000);
    }
    const double paintRatio = median(paintToForm);
    const double memoryRatio = median(memoryToForm);
    const bool timeMet = paintRatio <= kMaxRatio;
    const bool memoryMet = memoryRatio <= kMaxMemoryRatio;
    std::printf("  the main window against the form floor of the same round, median of %d rounds:\n", runs);
    std::printf("    first paint %.2fx [%.2f-%.2f] (target: within %.2fx): %s\n", paintRatio, smallest(paintToForm),
                largest(paintToForm), kMaxRatio, timeMet ? "met" : "MISSED");
    std::printf("    memory      %.2fx [%.2f-%.2f] at %d s (target: within %.2fx): %s\n", memoryRatio,
                smallest(memoryToForm), largest(memoryToForm), kResidentAtMs / 1000, kMaxMemoryRatio,
                memoryMet ? "met" : "MISSED");
    if (gDetail)
        printResidentDetail(form.maps, client.maps);
    return timeMet && memoryMet ? 0 : 1;
}
