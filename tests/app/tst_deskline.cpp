// Runs the built program as a child process: command-line failures, and the
// SIGTERM and SIGSEGV handling of a running copy, also logged in to the
// simulated PBX.
#include "../apiserver/apiclient.h"
#include "desklineresources.h"
#include "pbxsimdata.h"
#include "pbxsimulator.h"
#include "programchild.h"
#include "testhelpers.h"
#include "testmain.h"
#include "threadendhold.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

namespace
{

using Child = testsupport::ProgramChild;

// Waits until the file holds `text`.
bool waitForText(const QString &path, const QByteArray &text, int msecs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msecs) {
        if (testsupport::logText(path).contains(text))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The process ids of the running programs whose command line holds `text`.
QList<qint64> processesWith(const QByteArray &text)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().replace('\0', ' ').contains(text))
            found << pid;
    }
    return found;
}

// The demo script started in a temporary folder of its own; however the test
// ends, the script is asked to end what it started.
struct DemoScript {
    QTemporaryDir tmp;
    QProcess script;
    QString demo;
    QString output;

    DemoScript()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start("bash", {qEnvironmentVariable("DESKLINE_SOURCE_DIR") + "/scripts/run.sh",
                              qEnvironmentVariable("DESKLINE_BINARY_DIR")});
    }
    ~DemoScript()
    {
        if (script.state() == QProcess::NotRunning)
            return;
        script.terminate();
        if (!script.waitForFinished(60000))
            script.kill();
    }
    DemoScript(const DemoScript &) = delete;
    DemoScript &operator=(const DemoScript &) = delete;

    // Reads the script's output until the demo's folder is there and the
    // client in it has logged in (or the script ends, or 90 s pass).
    void waitForLogin()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 90000 && script.state() == QProcess::Running) {
            script.waitForReadyRead(100);
            output += QString::fromUtf8(script.readAll());
            const QStringList found = QDir(tmp.path()).entryList({"deskline-demo-*"}, QDir::Dirs);
            if (demo.isEmpty() && found.size() == 1)
                demo = tmp.filePath(found.first());
            if (!demo.isEmpty() && testsupport::logText(demo + "/settings/mphone.log").contains("Connected to"))
                break;
        }
    }
};

} // namespace

class TestDeskline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rejectedCommandLine_data();
    void rejectedCommandLine();
    void sigtermEndsCleanly();
    void sigsegvDiesBySignal();
    void privateSettingsAndLogs_data();
    void privateSettingsAndLogs();
    void sigtermLeavesPausedQueuesPaused();
    void sigtermSavesTheWindow_data();
    void sigtermSavesTheWindow();
    void sigtermWithThreadEndsHeldLosesNothing();
    void sigtermEndsCallsAndRegistration_data();
    void sigtermEndsCallsAndRegistration();
    void refusedCopyEndsOnSigterm();
    void copiesOfAnotherUserRunBeside();
    void diagnosticsGoToTheLog();
    void runScriptLeavesNothingBehind();
    void startRemovesLeftoversOfEndedSessions();
    void runScriptKeepsTheLogsOfAClientKilled_data();
    void runScriptKeepsTheLogsOfAClientKilled();

private:
    QTemporaryDir m_dir;
    int m_runs = 0;
    QString nextDir() { return m_dir.filePath(QStringLiteral("run%1").arg(++m_runs)); }
};

void TestDeskline::initTestCase()
{
    QVERIFY2(QFileInfo(testsupport::programPath()).isExecutable(), qPrintable(testsupport::programPath()));
}

void TestDeskline::rejectedCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bogus"}
                                    << "int main(int, char **) Failed to start \"DESKLINE EDITION\" : \"Unknown "
                                       "Parameter: bogus\"";
    QTest::newRow("value at the end")
        << QStringList{"-s", "-a"}
        << "int main(int, char **) Failed to start \"DESKLINE EDITION\" : \"Missing parameter value: a\"";
    QTest::newRow("missing config file")
        << QStringList{"-s", "-c", "/nonexistent/deskline.ini"}
        << "int main(int, char **) Config file \"/nonexistent/deskline.ini\" not found!";
}

// Exit code 100 before any main window: no log is ever opened.
void TestDeskline::rejectedCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString dir = nextDir();
    const QString err = dir + ".err";
    Child child(QStringList{"-o", dir} + args, err);
    QVERIFY(child.started());
    QVERIFY(child.wait());
    QVERIFY(child.exited());
    QCOMPARE(child.exitCode(), 100);
    const QByteArray stderrText = testsupport::logText(err);
    QVERIFY2(stderrText.contains(message.toUtf8()), stderrText.constData());
    QVERIFY(!QFile::exists(dir + "/mphone.log"));
}

void TestDeskline::sigtermEndsCleanly()
{
    const QString dir = nextDir();
    Child child(QStringList{"-o", dir, "-s"}, dir + ".err");
    QVERIFY(child.started());
    const QString log = dir + "/mphone.log";
    // The settings directory given with -o is created and the logger set up.
    QVERIFY2(waitForText(log, " - Logger initialization."), testsupport::logText(dir + ".err").constData());
    QVERIFY(testsupport::logText(log).contains("Starting DESKLINE EDITION v. 4.5.23-r331ba3e"));

    child.signal(SIGTERM);
    QVERIFY(child.wait());
    QVERIFY2(child.exited(), "did not end normally");
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(testsupport::logText(log).contains("Got SIGTERM, exiting cleanly..."));
}

void TestDeskline::sigsegvDiesBySignal()
{
    const QString dir = nextDir();
    Child child(QStringList{"-o", dir, "-s"}, dir + ".err");
    QVERIFY(child.started());
    const QString log = dir + "/mphone.log";
    QVERIFY(waitForText(log, " - Logger initialization."));

    child.signal(SIGSEGV);
    QVERIFY(child.wait());
    QVERIFY(child.killedBySignal());
    QCOMPARE(child.termSignal(), SIGSEGV);

    const QByteArray text = testsupport::logText(log);
    QVERIFY2(text.contains("FATAL: signal 11\n"), text.constData());
    QVERIFY(text.contains("DESKLINE EDITION v. 4.5.23-r331ba3e\n"));
    const int bt = text.indexOf("Backtrace:\n");
    QVERIFY(bt > 0);
    QVERIFY(text.indexOf("FATAL: signal 11") < bt);
    // At least one frame line follows.
    QVERIFY(text.mid(bt + 11).count('\n') >= 1);
    QVERIFY(!text.contains("Got SIGTERM"));
}

namespace
{
int modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// Sets an environment variable for the children started in its lifetime.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)) { qputenv(name, value); }
    ~ScopedEnv() { qputenv(m_name, m_old); }

private:
    const char *m_name;
    QByteArray m_old;
};
} // namespace

void TestDeskline::privateSettingsAndLogs_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("dirMode");
    // A fresh home, the default settings location.
    QTest::newRow("default location") << "default" << 0700;
    // -o naming a directory that does not exist yet, with missing parents.
    QTest::newRow("-o, new") << "new" << 0700;
    // -o naming a directory an older version of ours left 0755, log 0644.
    QTest::newRow("-o, ours but loose") << "ours" << 0700;
    // -o naming some other directory of the user's: not ours to change.
    QTest::newRow("-o, someone else's") << "foreign" << 0755;
}

// A real start: the settings directory and the log files are private to the user.
void TestDeskline::privateSettingsAndLogs()
{
    QFETCH(QString, setup);
    QFETCH(int, dirMode);
    const QString base = nextDir();
    const mode_t oldMask = ::umask(022);
    QStringList args{"-s"};
    QString dir;
    if (setup == "default") {
        QVERIFY(QDir().mkpath(base + "/home"));
    } else if (setup == "new") {
        dir = base + "/deeper/settings";
        args << "-o" << dir;
    } else {
        dir = base + "/settings";
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther));
        if (setup == "ours") {
            QFile old(dir + "/mphone.log");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older run\n");
        }
        args << "-o" << dir;
    }
    ScopedEnv home("HOME", QFile::encodeName(base + "/home"));
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(base + "/home/.local/share"));
    ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(base + "/home/.config"));
    Child child(args, base + ".err");
    ::umask(oldMask);
    QVERIFY(child.started());

    QString log;
    QElapsedTimer t;
    t.start();
    while (log.isEmpty() && t.elapsed() < 60000) {
        if (dir.isEmpty()) {
            QDirIterator it(base + "/home", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (log.isEmpty() && it.hasNext()) {
                const QString path = it.next();
                if (it.fileName() == QLatin1String("mphone.log"))
                    log = path;
            }
        } else if (QFile::exists(dir + "/mphone.log")) {
            log = dir + "/mphone.log";
        }
        if (log.isEmpty())
            QThread::msleep(50);
    }
    QVERIFY2(!log.isEmpty(), testsupport::logText(base + ".err").constData());
    QVERIFY2(waitForText(log, " - Logger initialization."), testsupport::logText(base + ".err").constData());
    const QString settingsDir = QFileInfo(log).absolutePath();
    const QString ctiLog = settingsDir + "/ctilib.log";
    QVERIFY(waitForText(ctiLog, "initialised"));

    QCOMPARE(modeOf(settingsDir), dirMode);
    QCOMPARE(modeOf(log), 0600);
    QCOMPARE(modeOf(ctiLog), 0600);
    if (setup == "ours")
        QVERIFY(testsupport::logText(log).startsWith("an older run\n"));

    child.signal(SIGTERM);
    QVERIFY(child.wait());
    QVERIFY(child.exited());
}

// A queue operator paused on the queues stops the client with SIGTERM (a
// shutdown, a session ending): the program ends as a quit does, without its
// window's teardown, so the PBX hears the log-out once and never the queues
// resumed.
void TestDeskline::sigtermLeavesPausedQueuesPaused()
{
    PbxSimData data = PbxSimData::demo();
    QVERIFY(data.users.contains("luca"));
    const QString extension = data.users.value("luca").extension;
    int paused = 0;
    for (SimQueue &queue : data.queues) {
        for (QueueStatsMember &member : queue.members) {
            if (member.extension == extension) {
                member.paused = true;
                ++paused;
            }
        }
    }
    QVERIFY(paused > 0);
    PbxSimulator sim;
    sim.setData(data);
    QString error;
    QVERIFY2(sim.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    QSignalSpy commands(&sim, &PbxSimulator::commandReceived);
    auto asked = [&commands](const QString &name) {
        for (const QList<QVariant> &c : qAsConst(commands)) {
            if (c.at(1).toString() == name)
                return true;
        }
        return false;
    };

    const QString dir = nextDir();
    ScopedEnv single("QDTEST_DISABLE_SINGLETON", "1");
    Child child(QStringList{"-o", dir, "-s", "-a", QStringLiteral("127.0.0.1:%1").arg(sim.serverPort()), "-u", "luca",
                            "-p", "luca"},
                dir + ".err");
    QVERIFY(child.started());
    // Logged in: the session's first data has been asked for.
    QTRY_VERIFY2_WITH_TIMEOUT(sim.sessionCount() == 1 && asked("getMailboxStatus"),
                              testsupport::logText(dir + ".err").right(2000).constData(), 60000);

    child.signal(SIGTERM);
    QVERIFY(child.wait());
    QVERIFY2(child.exited(), "did not end normally");
    QCOMPARE(child.exitCode(), 0); // also: the leak checker found nothing
    QVERIFY(testsupport::logText(dir + "/mphone.log").contains("Got SIGTERM, exiting cleanly..."));
    QTRY_COMPARE_WITH_TIMEOUT(sim.sessionCount(), 0, 10000);

    for (const QList<QVariant> &c : qAsConst(commands)) {
        const QJsonObject args = c.at(2).toJsonObject();
        QVERIFY2(c.at(1).toString() != QLatin1String("pauseQueues") || args.value("pause").toBool(),
                 qPrintable(QJsonDocument(args).toJson(QJsonDocument::Compact)));
    }
    int logouts = 0;
    for (const QList<QVariant> &c : qAsConst(commands))
        logouts += c.at(1).toString() == QLatin1String("logout") ? 1 : 0;
    QCOMPARE(logouts, 1);
}

namespace
{
// The demo user logged in to `sim` from a program with the settings in `dir`.
QStringList demoArgs(const QString &dir, const PbxSimulator &sim)
{
    return QStringList{"-o", dir,    "-s", "-a",  QStringLiteral("127.0.0.1:%1").arg(sim.serverPort()),
                       "-u", "demo", "-p", "demo"};
}

// Waits until the program with its settings in `dir` has set up its log.
bool logReady(const QString &dir)
{
    return waitForText(dir + "/mphone.log", " - Logger initialization.");
}

bool asked(const QSignalSpy &commands, const QString &name)
{
    for (const QList<QVariant> &c : commands) {
        if (c.at(1).toString() == name)
            return true;
    }
    return false;
}

// Lines of the log at debug level holding `text`.
int debugLines(const QByteArray &log, const QByteArray &text)
{
    int n = 0;
    for (const QByteArray &line : log.split('\n'))
        n += line.contains("[DEBUG]") && line.contains(text) ? 1 : 0;
    return n;
}

// The sockets of a process's descriptors, by their inode.
QSet<QByteArray> socketInodes(const QString &pid)
{
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray target = QFile::encodeName(fds + QLatin1Char('/') + fd);
        char link[64] = {};
        const ssize_t n = ::readlink(target.constData(), link, sizeof link - 1);
        const QByteArray text(link, n > 0 ? int(n) : 0);
        if (text.startsWith("socket:[") && text.endsWith(']'))
            inodes << text.mid(8, text.size() - 9);
    }
    return inodes;
}

// The local ports of the sockets of /proc/<pid>/net/<table> among `inodes`,
// in the state `state` (any when empty).
QSet<quint16> portsIn(qint64 pid, const char *table, const QSet<QByteArray> &inodes, const QByteArray &state)
{
    QSet<quint16> ports;
    QFile f(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
    if (!f.open(QIODevice::ReadOnly))
        return ports;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10 || !inodes.contains(fields.at(9)) || (!state.isEmpty() && fields.at(3) != state))
            continue;
        ports << quint16(fields.at(1).mid(fields.at(1).indexOf(':') + 1).toUInt(nullptr, 16));
    }
    return ports;
}

// The port of the local API server of a running program: of the TCP ports it
// listens on, the one that is not its softphone's (the SIP transports take a
// port for UDP and TCP alike). Sockets it shares with this process (the
// simulator's, inherited) are not its own. 0 while there is not exactly one.
quint16 localApiPort(qint64 pid)
{
    const QSet<QByteArray> inodes = socketInodes(QString::number(pid)) - socketInodes(QStringLiteral("self"));
    QSet<quint16> tcp = portsIn(pid, "tcp", inodes, "0A") + portsIn(pid, "tcp6", inodes, "0A");
    tcp -= portsIn(pid, "udp", inodes, QByteArray()) + portsIn(pid, "udp6", inodes, QByteArray());
    return tcp.size() == 1 ? *tcp.cbegin() : 0;
}
} // namespace

void TestDeskline::sigtermSavesTheWindow_data()
{
    QTest::addColumn<bool>("savedBefore");
    QTest::newRow("first start: the place it was shown at") << false;
    QTest::newRow("the place saved before comes back and is kept") << true;
}

// Ended by SIGTERM (a shutdown, a session ending), the client saves its
// window's place and size as a quit does, for the next start.
void TestDeskline::sigtermSavesTheWindow()
{
    QFETCH(bool, savedBefore);
    PbxSimulator sim;
    QString error;
    QVERIFY2(sim.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    QSignalSpy commands(&sim, &PbxSimulator::commandReceived);
    const QString dir = nextDir();
    // The whole offscreen screen (800x600) less the frame it gives a window.
    const QRect saved(0, 0, 796, 596);
    if (savedBefore) {
        QVERIFY(QDir().mkpath(dir));
        QSettings s(dir + "/mcti.ini", QSettings::IniFormat);
        s.setValue("GUI/x", saved.x());
        s.setValue("GUI/y", saved.y());
        s.setValue("GUI/width", saved.width());
        s.setValue("GUI/height", saved.height());
    }
    Child child(demoArgs(dir, sim), dir + ".err");
    QVERIFY(child.started());
    QTRY_VERIFY2_WITH_TIMEOUT(sim.sessionCount() == 1 && asked(commands, "getMailboxStatus"),
                              testsupport::logText(dir + ".err").right(2000).constData(), 60000);
    child.signal(SIGTERM);
    QVERIFY(child.wait());
    QVERIFY2(child.exitedCleanly(), testsupport::logText(dir + ".err").right(2000).constData());

    QSettings s(dir + "/mcti.ini", QSettings::IniFormat);
    s.beginGroup("GUI");
    for (const char *key : {"x", "y", "width", "height", "slimMode", "keypad"})
        QVERIFY2(s.contains(key), key);
    const QRect window(s.value("x").toInt(), s.value("y").toInt(), s.value("width").toInt(), s.value("height").toInt());
    if (savedBefore)
        QCOMPARE(window, saved);
    // On the screen (the offscreen platform's 800x600, no frame).
    QVERIFY2(
        QRect(0, 0, 800, 600).contains(window),
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
}

// A logged-in client ended by SIGTERM while each of its threads' ends is held
// (the thread-end fixture, as a loaded machine may delay them past the
// process's exit): no thread's OpenSSL state is lost, the leak checker finds
// nothing.
void TestDeskline::sigtermWithThreadEndsHeldLosesNothing()
{
    PbxSimulator sim;
    QString error;
    QVERIFY2(sim.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    QSignalSpy commands(&sim, &PbxSimulator::commandReceived);
    const QString dir = nextDir();
    QVERIFY2(!qgetenv("THREADENDHOLD").isEmpty(), "THREADENDHOLD names the fixture");
    ScopedEnv preload("LD_PRELOAD", testsupport::threadEndHoldPreload());
    Child child(demoArgs(dir, sim), dir + ".err");
    QVERIFY(child.started());
    QTRY_VERIFY2_WITH_TIMEOUT(sim.sessionCount() == 1 && asked(commands, "getMailboxStatus"),
                              testsupport::logText(dir + ".err").right(2000).constData(), 60000);
    child.signal(SIGTERM);
    QVERIFY(child.wait());
    const QByteArray err = testsupport::logText(dir + ".err");
    QVERIFY2(err.contains("thread end held"), err.right(2000).constData());
    QVERIFY2(!err.contains("LeakSanitizer"), err.right(4000).constData());
    QVERIFY2(child.exitedCleanly(), err.right(2000).constData());
}

void TestDeskline::sigtermEndsCallsAndRegistration_data()
{
    QTest::addColumn<bool>("pbxAnswers");
    QTest::newRow("the PBX answers") << true;
    QTest::newRow("the PBX is silent") << false;
}

// SIGTERM (a desktop's log-out) during an answered softphone call ends the
// client as a quit does: the call is hung up (BYE), the softphone
// un-registered and the session logged out, then the process exits normally.
// A PBX that answers none of it holds the exit a short while only.
void TestDeskline::sigtermEndsCallsAndRegistration()
{
    QFETCH(bool, pbxAnswers);
    initDesklineResources();
    PbxSimulator sim;
    sim.setAnswerDelay(40);
    QString error;
    QVERIFY2(sim.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    QVERIFY2(sim.listenSip(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    PbxSimData data = sim.data();
    data.sip.registrarAddress = data.sip.proxyAddress = QStringLiteral("127.0.0.1");
    data.sip.registrarPort = data.sip.proxyPort = sim.sipPort();
    sim.setData(data);
    QSignalSpy commands(&sim, &PbxSimulator::commandReceived);

    const QString dir = nextDir();
    QVERIFY(QDir().mkpath(dir));
    {
        QFile ini(dir + "/mcti.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[CTI]\nAppMode=2\naccount=201\n");
    }
    Child child(demoArgs(dir, sim), dir + ".err");
    QVERIFY(child.started());
    QTRY_VERIFY2_WITH_TIMEOUT(sim.isSipRegistered("201") && localApiPort(child.pid()) != 0,
                              testsupport::logText(dir + ".err").right(2000).constData(), 60000);

    // A call placed by a local program through the API, answered by the far end.
    apitest::ApiClient api;
    const QByteArray reply = api.exchange(
        localApiPort(child.pid()),
        apitest::httpPost(apitest::apiBody(QStringLiteral("<click2call><number_to_call>0612345678</number_to_call>"
                                                          "</click2call>"),
                                           QStringLiteral("demo"), apitest::md5("demo"))));
    QCOMPARE(apitest::replyCode(reply), 0);
    QTRY_VERIFY(!sim.sipCallOf("201").isEmpty() && sim.sipReceivedPackets(sim.sipCallOf("201")) > 0);
    QCOMPARE(sim.activeCallCount(), 1);

    QElapsedTimer ending;
    ending.start();
    child.signal(SIGTERM);
    QVERIFY(pbxAnswers ? child.wait() : child.waitSilently());
    const qint64 took = ending.elapsed();
    const QByteArray err = testsupport::logText(dir + ".err");
    QVERIFY2(child.exitedCleanly(), err.right(2000).constData());
    QVERIFY(testsupport::logText(dir + "/mphone.log").contains("Got SIGTERM, exiting cleanly..."));
    if (!pbxAnswers) {
        // The ends wait for the PBX about two seconds at most; the margin is
        // for a loaded machine and the sanitizers' work at the exit.
        QVERIFY2(took < 15000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        return;
    }
    // The PBX saw the BYE, the un-REGISTER and the log-out.
    QTRY_COMPARE(sim.activeCallCount(), 0);
    QTRY_VERIFY(!sim.isSipRegistered("201"));
    QTRY_VERIFY(asked(commands, "logout"));
    QTRY_COMPARE(sim.sessionCount(), 0);
}

// A second copy is refused with its message; a termination request (SIGTERM)
// ends it at once, as it ends the running copy.
void TestDeskline::refusedCopyEndsOnSigterm()
{
    ScopedEnv single("QDTEST_DISABLE_SINGLETON", "0");
    const QString first = nextDir();
    Child running(QStringList{"-o", first, "-s"}, first + ".err");
    QVERIFY(running.started());
    QVERIFY2(logReady(first), testsupport::logText(first + ".err").constData());

    const QString second = nextDir();
    Child refused(QStringList{"-o", second, "-s"}, second + ".err");
    QVERIFY(refused.started());
    // It says why on the terminal while its message box is open.
    QVERIFY2(waitForText(second + ".err", "Attenzione: una copia di DESKLINE EDITION"),
             testsupport::logText(second + ".err").constData());
    QVERIFY(!refused.wait(300)); // the box waits for the user
    refused.signal(SIGTERM);
    QVERIFY2(refused.wait(), "the refused copy ignored SIGTERM");
    QVERIFY(refused.exited());
    QCOMPARE(refused.exitCode(), 1);
    QVERIFY(!QFile::exists(second + "/mphone.log"));

    // The running copy is untouched.
    QVERIFY(!running.wait(100));
    running.signal(SIGTERM);
    QVERIFY(running.wait());
    QVERIFY(running.exitedCleanly());
}

// Each user has a copy of their own: another user's copy (another runtime
// directory, another home) does not keep ours out, whatever it records.
void TestDeskline::copiesOfAnotherUserRunBeside()
{
    ScopedEnv single("QDTEST_DISABLE_SINGLETON", "0");
    const QString theirs = nextDir();
    QVERIFY(QDir().mkpath(theirs + "/runtime"));
    QVERIFY(QFile::setPermissions(theirs + "/runtime",
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    std::unique_ptr<Child> other;
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(theirs + "/runtime"));
        ScopedEnv home("HOME", QFile::encodeName(theirs));
        other = std::make_unique<Child>(QStringList{"-o", theirs + "/settings", "-s"}, theirs + ".err");
    }
    QVERIFY(other->started());
    QVERIFY2(logReady(theirs + "/settings"), testsupport::logText(theirs + ".err").constData());

    const QString ours = nextDir();
    Child mine(QStringList{"-o", ours, "-s"}, ours + ".err");
    QVERIFY(mine.started());
    QVERIFY2(logReady(ours), testsupport::logText(ours + ".err").constData());

    for (Child *c : {&mine, other.get()}) {
        c->signal(SIGTERM);
        QVERIFY(c->wait());
        QVERIFY(c->exitedCleanly());
    }
}

// What the client writes for its developers goes to its log at debug level,
// not to the terminal: the start-up's configuration (its lines as lines),
// the microphone check, the voicemail rows.
void TestDeskline::diagnosticsGoToTheLog()
{
    PbxSimulator sim;
    QString error;
    QVERIFY2(sim.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    const QString dir = nextDir();
    Child child(demoArgs(dir, sim), dir + ".err");
    QVERIFY(child.started());
    const QString log = dir + "/mphone.log";
    // The demo mailbox's message has its row.
    QVERIFY2(waitForText(log, "VM MITTENTE: "), testsupport::logText(dir + ".err").right(3000).constData());
    child.signal(SIGTERM);
    QVERIFY(child.wait());
    QVERIFY(child.exitedCleanly());

    const QByteArray err = testsupport::logText(dir + ".err");
    for (const char *noise : {"This QD Application is configured", "On mac the mic access", "VM MITTENTE",
                              "removeExtraDumpFiles", "Read pid"})
        QVERIFY2(!err.contains(noise), qPrintable(QStringLiteral("%1 on stderr:\n%2").arg(noise, QString(err))));
    const QByteArray text = testsupport::logText(log);
    QCOMPARE(debugLines(text, "On mac the mic access is granted:"), 1);
    QCOMPARE(debugLines(text, "VM MITTENTE: "), 1);
    QVERIFY(debugLines(text, "This QD Application is configured as follows:") >= 1);
    // The configuration's items are lines of their own, not "\n" in a line.
    QVERIFY(text.contains("\nSingleApp Unique KEY: DESKLINE_KEY\n"));
    for (const QByteArray &line : text.split('\n'))
        QVERIFY2(!line.contains("This QD Application") || !line.contains("\\n"), line.constData());
}

// The demo script removes its folder (settings, logs, the simulator's port
// files) when the client ends, also when it is stopped with a termination
// request, after the client has quit.
void TestDeskline::runScriptLeavesNothingBehind()
{
    DemoScript run;
    QTemporaryDir &tmp = run.tmp;
    QProcess &script = run.script;
    QString &demo = run.demo;
    QString &output = run.output;
    QVERIFY(script.waitForStarted());
    // The demo's folder, and the client logged in its settings.
    run.waitForLogin();
    QVERIFY2(!demo.isEmpty(), qPrintable(output));
    QVERIFY2(testsupport::logText(demo + "/settings/mphone.log").contains("Connected to"), qPrintable(output));

    script.terminate(); // SIGTERM to the script, as a desktop's session end sends it
    QVERIFY2(script.waitForFinished(60000), qPrintable(output));
    output += QString::fromUtf8(script.readAll());
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QVERIFY2(!QFileInfo::exists(demo), qPrintable(output));
    QVERIFY2(QDir(tmp.path()).entryList({"deskline-demo-*"}, QDir::Dirs).isEmpty(), qPrintable(output));
}

// A session killed after a voicemail message was downloaded left its
// folder in the temporary directory, the message's inside, its lock file no
// longer held (and an earlier version left a folder without a lock file):
// the next start removes them, and nothing else.
void TestDeskline::startRemovesLeftoversOfEndedSessions()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QProcess ended;
    ended.start("true", QStringList());
    QVERIFY(ended.waitForStarted());
    const QString gone = QString::number(ended.processId());
    QVERIFY(ended.waitForFinished());

    const QString withAudio = tmp.filePath("DESKLINE-" + gone + "-aB3xZ9");
    const QString empty = tmp.filePath("DESKLINE-" + gone + "-q1w2e3");
    QVERIFY(QDir().mkpath(withAudio + "/Deskline-m1N2b3") && QDir().mkpath(empty));
    QFile lock(withAudio + "/owner.lock");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    QFile audio(withAudio + "/Deskline-m1N2b3/vm-0001.wav");
    QVERIFY(audio.open(QIODevice::WriteOnly));
    audio.write(QByteArray(8000, 'x'));
    audio.close();
    // The earlier version's folder untouched for longer than a folder being
    // made this moment would be.
    const utimbuf longAgo{::time(nullptr) - 600, ::time(nullptr) - 600};
    QCOMPARE(::utime(QFile::encodeName(empty).constData(), &longAgo), 0);
    const QStringList kept{// A copy that runs (this test stands for it).
                           tmp.filePath("DESKLINE-" + QString::number(QCoreApplication::applicationPid()) + "-aB3xZ9"),
                           // Named before the folders carried a process id: whose it is cannot be told.
                           tmp.filePath("DESKLINE-aB3xZ9"),
                           // Another program's.
                           tmp.filePath("OTHER-" + gone + "-aB3xZ9")};
    for (const QString &path : kept)
        QVERIFY(QDir().mkpath(path + "/inside"));
    // Our name on a link to a folder: neither goes.
    const QString link = tmp.filePath("DESKLINE-" + gone + "-Zz9Yy8");
    QVERIFY(QFile::link(kept.first(), link));

    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    const QString dir = nextDir();
    Child child(QStringList{"-o", dir, "-s"}, dir + ".err");
    QVERIFY(child.started());
    const QString log = dir + "/mphone.log";
    QVERIFY2(waitForText(log, " - Logger initialization."), testsupport::logText(dir + ".err").constData());
    QTRY_VERIFY(!QFileInfo::exists(withAudio) && !QFileInfo::exists(empty));
    QVERIFY(waitForText(log, "Removed the temporary folder of an ended session: \"" + QFile::encodeName(withAudio)));
    QVERIFY(waitForText(log, "Removed the temporary folder of an ended session: \"" + QFile::encodeName(empty)));
    for (const QString &path : kept)
        QVERIFY2(QFileInfo(path + "/inside").isDir(), qPrintable(path));
    QVERIFY(QFileInfo(link).isSymLink());

    child.signal(SIGTERM);
    QVERIFY(child.wait());
    QVERIFY(child.exitedCleanly());
}

void TestDeskline::runScriptKeepsTheLogsOfAClientKilled_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("crash (SIGSEGV)") << int(SIGSEGV);
    QTest::newRow("killed (SIGKILL)") << int(SIGKILL);
}

// A client ended by a signal the demo script did not send it (a crash, a kill
// from elsewhere) leaves the demo folder, its logs and settings, where the
// script says; the simulator goes all the same.
void TestDeskline::runScriptKeepsTheLogsOfAClientKilled()
{
    QFETCH(int, signal);
    DemoScript run;
    QProcess &script = run.script;
    QString &demo = run.demo;
    QString &output = run.output;
    QVERIFY(script.waitForStarted());
    // The demo's folder, and the client logged in its settings.
    run.waitForLogin();
    QVERIFY2(!demo.isEmpty(), qPrintable(output));
    QVERIFY2(testsupport::logText(demo + "/settings/mphone.log").contains("Connected to"), qPrintable(output));

    // The client (its settings are in the demo folder) and the simulator.
    const QList<qint64> clients = processesWith(QFile::encodeName(demo + "/settings"));
    QCOMPARE(clients.size(), 1);
    const QList<qint64> simulators = processesWith(QFile::encodeName(demo + "/port"));
    QCOMPARE(simulators.size(), 1);
    QCOMPARE(::kill(pid_t(clients.first()), signal), 0);
    QVERIFY2(script.waitForFinished(60000), qPrintable(output));
    output += QString::fromUtf8(script.readAll());
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), 128 + signal);
    QVERIFY2(QFileInfo(demo + "/settings/mphone.log").isFile(), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("are kept in %1").arg(demo)), qPrintable(output));
    QTRY_VERIFY(processesWith(QFile::encodeName(demo + "/port")).isEmpty());
}

DESKLINE_TEST_MAIN(TestDeskline)
#include "tst_deskline.moc"
