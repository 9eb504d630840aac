#include "processsingleton.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{

#ifdef Q_OS_LINUX
// A process counts as alive when it exists and runs the same program file as
// this process, so a pid reused by an unrelated program does not block us.
class LinuxProcessLiveness : public OsalProcessLivenessImpl
{
public:
    bool isAlive(qint64 pid) override
    {
        if (pid <= 0 || pid != qint64(pid_t(pid)))
            return false;
        if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
            return false;
        const QString other = exePath(QStringLiteral("/proc/%1/exe").arg(pid));
        const QString self = exePath(QStringLiteral("/proc/self/exe"));
        return !other.isEmpty() && other == self;
    }

private:
    static QString exePath(const QString &link)
    {
        QString target = QFile::symLinkTarget(link);
        // A program file replaced while running (an update) still counts.
        const QString deleted = QStringLiteral(" (deleted)");
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        return target;
    }
};
#endif

} // namespace

OsalProcessLiveness::OsalProcessLiveness()
{
#ifdef Q_OS_LINUX
    m_impl = std::make_unique<LinuxProcessLiveness>();
#endif
}

OsalProcessLiveness::~OsalProcessLiveness() = default;

bool OsalProcessLiveness::isAlive(qint64 pid)
{
    return m_impl ? m_impl->isAlive(pid) : false;
}

QString ProcessSingleton::lockFilePath(const QString &key)
{
    // Without XDG_RUNTIME_DIR Qt would make one under QDir::tempPath(),
    // whatever that is (the filesystem's root with TMPDIR "/"): the start-up
    // names one of the user's own, and none means no guard. Qt gives the one
    // named only when it is the user's own (0700).
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QString();
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return QString();
    QString name;
    for (const QChar c : key) {
        const bool plain = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') ||
                           c == QLatin1Char('_') || c == QLatin1Char('.');
        name += plain ? c : QLatin1Char('_');
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('k'));
    return dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

ProcessSingleton::ProcessSingleton(const QString &key) : m_key(key)
{
    const QString path = lockFilePath(key);
    if (path.isEmpty()) {
        qWarning() << Q_FUNC_INFO << "No runtime directory of the user's own: the single-instance guard is off";
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        qWarning() << Q_FUNC_INFO << "Cannot use" << path << "- the single-instance guard is off";
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_fd = fd;
    m_inUse = alreadyInUse();
    if (m_inUse) {
        ::close(m_fd);
        m_fd = -1;
        throw ProcessSingletonAlreadyInUseException();
    }
}

ProcessSingleton::~ProcessSingleton()
{
    if (m_fd < 0)
        return;
    // Only our own record is cleared: the lock ends with the descriptor.
    if (!m_inUse && readProcessPidFromShMem() == QCoreApplication::applicationPid())
        writeProcessPidToShMem(0);
    ::close(m_fd);
}

bool ProcessSingleton::alreadyInUse()
{
    if (m_fd < 0)
        return false;
    const qint64 recorded = readProcessPidFromShMem();
    qDebug() << Q_FUNC_INFO << "Read pid: " << recorded;
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            qDebug() << Q_FUNC_INFO << "Held by another copy, recorded pid" << recorded
                     << "running:" << OsalProcessLiveness().isAlive(recorded);
            return true;
        }
        // A file system without locks: the guard cannot tell, the copy runs.
        qWarning() << Q_FUNC_INFO << "Cannot lock the single-instance file:" << std::strerror(errno);
        return false;
    }
    writeProcessPidToShMem(QCoreApplication::applicationPid());
    return false;
}

qint64 ProcessSingleton::readProcessPidFromShMem()
{
    if (m_fd < 0)
        return 0;
    qint64 pid = 0;
    if (::pread(m_fd, &pid, sizeof pid, 0) != ssize_t(sizeof pid))
        return 0;
    return pid;
}

void ProcessSingleton::writeProcessPidToShMem(qint64 pid)
{
    if (m_fd < 0)
        return;
    if (::pwrite(m_fd, &pid, sizeof pid, 0) != ssize_t(sizeof pid))
        qWarning() << Q_FUNC_INFO << "Cannot record the owner:" << std::strerror(errno);
}
