/*
 * Loads the shared media library on first use and keeps the result for the rest of the process.
 * Candidate paths are tried in order. The first file that loads, exports the entry point, returns
 * a module and has the expected interface version is used. The module, or the joined reasons for
 * failing, is cached, so module() and loadError() never retry. A failure is written with
 * qWarning() and passed to the sink set by setLogSink().
 */
#include "mediamodule.h"

#include "tls/opensslstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace DesklineMedia
{

namespace
{

const char *const kOverrideVariable = "DESKLINE_MEDIA_MODULE";
const char *const kFileName = "libdeskline_media.so";

QMutex &sinkMutex()
{
    // Function-local statics exist from their first use, whatever order statics in other files are
    // initialised in.
    static QMutex m;
    return m;
}

std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}

void report(const QString &line)
{
    qWarning("%s", qUtf8Printable(line));
    // The sink runs under the mutex, so setLogSink() waits for a report in progress, and a sink
    // must not call setLogSink() itself.
    QMutexLocker lock(&sinkMutex());
    if (sink())
        sink()(line);
}

struct Loaded {
    Module *module = nullptr;
    QString error;
};

Loaded load()
{
    using Entry = Module *(*)();
    // The module's SIP stack brings OpenSSL and sets it up itself: the
    // process's set-up comes first.
    OpenSslState::initForProcess();
    QStringList reasons;
    // Each rejected candidate adds one reason; they are joined with "; " only if none loads.
    for (const QString &path : candidatePaths()) {
        if (!QFileInfo::exists(path)) {
            reasons << QStringLiteral("%1: no such file").arg(path);
            continue;
        }
        // Never unloaded: the engine's threads and objects may live until exit.
        QLibrary library(path);
        if (!library.load()) {
            reasons << library.errorString();
            continue;
        }
        const auto entry = reinterpret_cast<Entry>(library.resolve(kEntryPoint));
        if (!entry) {
            reasons << library.errorString();
            continue;
        }
        Module *module = entry();
        if (!module) {
            reasons << QStringLiteral("%1: no module").arg(path);
            continue;
        }
        // A module with another version is skipped for the next path, though its library stays
        // loaded.
        if (module->interfaceVersion() != kInterfaceVersion) {
            reasons << QStringLiteral("%1: interface version %2, expected %3")
                           .arg(path)
                           .arg(module->interfaceVersion())
                           .arg(kInterfaceVersion);
            continue;
        }
        return {module, QString()};
    }
    Loaded failed;
    failed.error = reasons.join(QStringLiteral("; "));
    report(
        QStringLiteral("Media module not loaded (no softphone, sounds or voicemail playback): %1").arg(failed.error));
    return failed;
}

const Loaded &loaded()
{
    // Concurrent first callers wait for the single load(), and its result, a failure included, is
    // kept for the process's life.
    static const Loaded l = load();
    return l;
}

} // namespace

QStringList candidatePaths()
{
    const QString chosen = qEnvironmentVariable(kOverrideVariable);
    // A set override is the only path tried, with no fallback.
    if (!chosen.isEmpty())
        return {chosen};
    QStringList paths;
    // Without an application object no installed path is derived, leaving only the build path when
    // it is compiled in.
    if (QCoreApplication::instance())
        paths << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/deskline/") +
                                 QLatin1String(kFileName));
#ifdef DESKLINE_MEDIA_BUILD_PATH
    const QString built = QStringLiteral(DESKLINE_MEDIA_BUILD_PATH);
    // Not listed twice when the build path equals the installed one.
    if (!paths.contains(built))
        paths << built;
#endif
    return paths;
}

Module *module()
{
    return loaded().module;
}

QString loadError()
{
    return loaded().error;
}

void setLogSink(std::function<void(const QString &line)> s)
{
    QMutexLocker lock(&sinkMutex());
    sink() = std::move(s);
}

} // namespace DesklineMedia
