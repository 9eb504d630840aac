#include "opensslstate.h"

#include "opensslfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>

// For the types and flags only: the functions are looked up in the library
// opened at run time.
#include <openssl/crypto.h>

#include <atomic>
#include <dlfcn.h>
#include <link.h>

namespace
{

using InitCrypto = decltype(&::OPENSSL_init_crypto);
using ThreadStop = decltype(&::OPENSSL_thread_stop);

// Set once the library is open and set up: what dropThreadState() calls, and
// the file libraryFile() names.
std::atomic<ThreadStop> threadStop{nullptr};
std::atomic<const QString *> openedFile{nullptr};

struct Library {
    void *handle = nullptr;
    QString file;
};

void *open(const QString &file)
{
    return ::dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_LOCAL);
}

QString fileOf(void *handle)
{
    link_map *map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        return QFile::decodeName(map->l_name);
    return QString();
}

int addLoaded(dl_phdr_info *info, size_t, void *data)
{
    if (info->dlpi_name && *info->dlpi_name)
        static_cast<QStringList *>(data)->append(QFile::decodeName(info->dlpi_name));
    return 0;
}

// Qt's search, step by step (tls/opensslfiles.h). Qt keeps a crypto library
// only when its TLS library opens too; here a TLS library file that is there
// counts as one that opens (OpenSSL's libraries stay mapped for good once
// opened, and the TLS library is Qt's to open when it needs it).
void *openAsQtDoes()
{
    if (void *handle = open(QStringLiteral("libcrypto.so"))) {
        // The development links come in pairs, beside each other.
        if (QFileInfo(QFileInfo(fileOf(handle)).dir(), QStringLiteral("libssl.so")).exists())
            return handle;
    }
    QStringList loaded;
    ::dl_iterate_phdr(addLoaded, &loaded);
    QVector<OpenSslFiles::Directory> dirs;
    for (const QString &path :
         OpenSslFiles::searchDirectories(QString::fromLocal8Bit(qgetenv("LD_LIBRARY_PATH")), loaded)) {
        const QStringList files = QDir(path).entryList({QStringLiteral("libcrypto.*"), QStringLiteral("libssl.*")},
                                                       QDir::Files, QDir::NoSort);
        if (!files.isEmpty())
            dirs.append({path, files});
    }
    for (const OpenSslFiles::Candidate &c : OpenSslFiles::candidates(dirs)) {
        if (c.ssl.isEmpty())
            continue;
        if (void *handle = open(c.crypto))
            return handle;
    }
    return nullptr;
}

Library openLibrary()
{
    Library l;
    void *handle = openAsQtDoes();
    if (!handle) {
        qWarning("OpenSSL's crypto library not found: no TLS");
        return l;
    }
    // Never closed: OpenSSL keeps itself loaded once set up anyway.
    const auto init = reinterpret_cast<InitCrypto>(::dlsym(handle, "OPENSSL_init_crypto"));
    const auto stop = reinterpret_cast<ThreadStop>(::dlsym(handle, "OPENSSL_thread_stop"));
    l.file = fileOf(handle);
    if (!init || !stop || init(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) {
        qWarning("OpenSSL's crypto library %s could not be set up: no TLS", qUtf8Printable(l.file));
        return l;
    }
    l.handle = handle;
    threadStop.store(stop, std::memory_order_release);
    qDebug("OpenSSL's crypto library: %s", qUtf8Printable(l.file));
    return l;
}

const Library &library()
{
    static const Library l = openLibrary();
    if (l.handle)
        openedFile.store(&l.file, std::memory_order_release);
    return l;
}

} // namespace

namespace OpenSslState
{

bool initForProcess()
{
    return library().handle != nullptr;
}

bool initForQt()
{
    return initForProcess() && QSslSocket::supportsSsl();
}

QString libraryFile()
{
    const QString *file = openedFile.load(std::memory_order_acquire);
    return file ? *file : QString();
}

void dropThreadState()
{
    if (const ThreadStop stop = threadStop.load(std::memory_order_acquire))
        stop();
}

} // namespace OpenSslState

void TlsWorkerThread::run()
{
    exec();
    // Qt deletes these after run() returns, and deleting a TLS socket uses
    // OpenSSL again: done here, before the state goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenSslState::dropThreadState();
}
