// The window's start-up on an X desktop that has no session bus, as a fresh
// test X server has none: Qt's accessibility bridge connects to the session
// bus on the window's first line-edit text, and the bus library looks for a
// bus by forking a helper, whose child allocates memory before it runs the
// helper. Forked while another thread of the program was inside the memory
// allocator, the child could wait for ever on the allocator's lock (the
// sanitizers' allocator is not made safe across a fork), and the window's
// start-up with it, waiting for the bus. The fork must come before the window
// starts its reader threads (the background picture, the window's icon):
// this test sees, at each fork of the process, which of the program's own
// worker threads run.
//
// Runs on a private X server (tests/support/on-xvfb.sh).
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testmain.h"

#include <QGuiApplication>

#include <dirent.h>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <string>
#include <unistd.h>

using namespace sessiontest;

namespace
{

std::mutex g_mutex;
int g_forks = 0;
QStringList g_workersAtFork;

std::string threadName(const std::string &tid)
{
    std::ifstream comm("/proc/self/task/" + tid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Before each fork, in the forking thread: the other threads that are the
// program's plain worker threads. Those (std::async, std::thread) carry the
// process's name, as its main thread does; Qt's threads carry their own.
void beforeFork()
{
    const std::string self = std::to_string(gettid());
    const std::string main = std::to_string(getpid());
    const std::string programName = threadName(main);
    QStringList workers;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (const dirent *entry = readdir(tasks)) {
            const std::string tid = entry->d_name;
            if (tid.empty() || tid[0] == '.' || tid == self || tid == main)
                continue;
            if (threadName(tid) == programName)
                workers << QStringLiteral("thread %1").arg(QString::fromStdString(tid));
        }
        closedir(tasks);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_forks;
    g_workersAtFork << workers;
}

int forks()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_forks;
}

} // namespace

class TestSessionBusFork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void busLookedForBeforeTheReadersStart();
};

void TestSessionBusFork::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("the X11 accessibility bridge looks for the session bus: runs on an X server (tests/support/on-xvfb.sh)");
    // No session bus known (the test's runtime directory holds none either):
    // the bus library looks for one by forking.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCOMPARE(pthread_atfork(beforeFork, nullptr, nullptr), 0);
}

void TestSessionBusFork::busLookedForBeforeTheReadersStart()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    QCOMPARE(forks(), 0);
    MPGui w(f.config());
    const int forksWhileConstructed = forks();
    QVERIFY(startAndLogin(w));
    if (forks() == 0)
        QSKIP("the session bus was looked for without a fork here");
    QVERIFY2(forksWhileConstructed > 0,
             "the session bus was first looked for after the window had started its reader threads");
    std::lock_guard<std::mutex> lock(g_mutex);
    QVERIFY2(g_workersAtFork.isEmpty(),
             qPrintable(QStringLiteral("worker threads ran at a fork: %1").arg(g_workersAtFork.join(", "))));
}

DESKLINE_TEST_MAIN(TestSessionBusFork)
#include "tst_session_busfork.moc"
