/*
 * Holds the process-wide test fixtures: a temporary home with the XDG directories inside it,
 * default environment switches, and a message handler that counts warnings matching the generated
 * connection-warning list and then passes every message on to the handler it replaced. g_home
 * keeps the temporary directory alive until static destruction at exit. The counter is atomic
 * because Qt messages may come from any thread.
 */
#include "testmain.h"

#include "connectionwarnings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace testsupport
{
namespace
{
std::unique_ptr<QTemporaryDir> g_home;
std::atomic<int> g_connectionWarnings{0};
QtMessageHandler g_previous = nullptr;

void strictHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type == QtWarningMsg && isConnectionWarning(msg)) {
        // A matching warning is counted and printed rather than aborting; main turns a nonzero
        // count into exit code 1.
        ++g_connectionWarnings;
        std::fprintf(stderr, "FAIL! connection warning: %s\n", qPrintable(msg));
    }
    // Every message is still handed to the previous handler, so Qt Test's own output sees it.
    if (g_previous)
        g_previous(type, ctx, msg);
}
} // namespace

void setUpIsolatedEnvironment()
{
    g_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/deskline-test-XXXXXX"));
    const QString home = g_home->path();
    const QByteArray h = QFile::encodeName(home);
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_RUNTIME_DIR", h + "/.runtime");
    QDir().mkpath(home + QStringLiteral("/.runtime"));
    // The runtime directory is given owner-only permissions, as the XDG runtime directory
    // requires.
    QFile::setPermissions(home + QStringLiteral("/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An empty value counts as unset here, whereas the port below is left alone when set at all,
    // even to an empty value.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests start several copies of the program side by side.
    if (qEnvironmentVariableIsEmpty("QDTEST_DISABLE_SINGLETON"))
        qputenv("QDTEST_DISABLE_SINGLETON", "1");
    // Their local API servers, and those of the programs they start, listen
    // on free ports: the user's own client holds the fixed one, and tests run
    // side by side.
    if (!qEnvironmentVariableIsSet("QDTEST_API_SERVER_PORT"))
        qputenv("QDTEST_API_SERVER_PORT", "0");
}

QString isolatedHome()
{
    return g_home ? g_home->path() : QString();
}

void installStrictMessageHandler()
{
    g_previous = qInstallMessageHandler(strictHandler);
}

int execWithTimeout(int timeoutMs, int timeoutCode)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The watchdog lives on this stack frame, so its exit call cannot reach a later event loop.
    QObject::connect(&watchdog, &QTimer::timeout, [timeoutCode] { QCoreApplication::exit(timeoutCode); });
    watchdog.start(timeoutMs);
    return QCoreApplication::exec();
}

int connectionWarningCount()
{
    return g_connectionWarnings.load();
}

QStringList connectionWarnings()
{
    QStringList list;
    for (const char *warning : generated::kConnectionWarnings)
        list.append(QString::fromLatin1(warning));
    return list;
}

bool isConnectionWarning(const QString &message)
{
    // A substring match, so a warning with extra text around the marker still counts.
    for (const char *warning : generated::kConnectionWarnings)
        if (message.contains(QLatin1String(warning)))
            return true;
    return false;
}

} // namespace testsupport
