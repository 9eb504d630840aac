#include "processtempdirs.h"

#include "tempfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcessTempDirs
{
namespace
{
// A descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// This process's folders, one per temporary directory asked for (the
// directory of the environment may change while the process runs); kept
// until the process ends.
struct OwnFolders {
    QMutex lock;
    std::map<QString, std::unique_ptr<ProcessFolder>> byRoot;
};

OwnFolders &ownFolders()
{
    static OwnFolders folders;
    return folders;
}

} // namespace

QString folderTemplate(const QString &root, const QString &program)
{
    return QStringLiteral("%1/%2-%3-XXXXXX").arg(root, program, QString::number(QCoreApplication::applicationPid()));
}

QString folderTemplate()
{
    const QString root = TempFolder::path();
    if (root.isEmpty())
        return QString();
    const QString program = QCoreApplication::applicationName();
    OwnFolders &own = ownFolders();
    QMutexLocker locker(&own.lock);
    std::unique_ptr<ProcessFolder> &folder = own.byRoot[root];
    if (!folder || !folder->isValid())
        folder.reset(new ProcessFolder(root, program));
    if (!folder->isValid())
        return folderTemplate(root, program);
    return folder->path() + QStringLiteral("/XXXXXX");
}

ProcessFolder::ProcessFolder(const QString &root, const QString &program) : dir(folderTemplate(root, program))
{
    if (!dir.isValid())
        return;
    // Locked under another name, then renamed: the lock file is never seen
    // unlocked while this process runs.
    const QDir folder(dir.path());
    const QByteArray made = QFile::encodeName(folder.filePath(QLatin1String(LockFileName) + QStringLiteral(".new")));
    const QByteArray file = QFile::encodeName(folder.filePath(QLatin1String(LockFileName)));
    const int fd = ::open(made.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(made.constData(), file.constData()) != 0) {
        ::close(fd);
        return;
    }
    lock = fd;
}

ProcessFolder::~ProcessFolder()
{
    // The folder goes while its lock is still held.
    dir.remove();
    if (lock >= 0)
        ::close(lock);
}

qint64 processOf(const QString &fileName, const QString &program)
{
    if (program.isEmpty() || !fileName.startsWith(program + QLatin1Char('-')))
        return 0;
    const QStringRef rest = fileName.midRef(program.size() + 1);
    const int dash = rest.indexOf(QLatin1Char('-'));
    if (dash <= 0 || !TempFolder::isUniqueSuffix(rest.mid(dash + 1)))
        return 0;
    const QStringRef digits = rest.left(dash);
    if (digits.size() > 10 || digits.at(0) == QLatin1Char('0'))
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    const qint64 pid = digits.toLongLong();
    return pid > 0 && pid <= INT_MAX ? pid : 0;
}

bool processExists(qint64 pid)
{
    // Never 0 or below: those would ask about a group of processes.
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // A process of another user answers "not permitted": it exists.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

InUse folderInUse(const QString &path)
{
    const Descriptor folder(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return InUse::Yes; // nothing to judge by: left alone
    const Descriptor lockFile(
        ::openat(folder.get(), LockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (lockFile.get() < 0)
        return errno == ENOENT ? InUse::Unknown : InUse::Yes;
    struct stat st;
    if (::fstat(lockFile.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return InUse::Yes;
    // Taken at once only when nobody holds it; let go again at once.
    return ::flock(lockFile.get(), LOCK_EX | LOCK_NB) == 0 ? InUse::No : InUse::Yes;
}

QStringList removeLeftovers(const QString &root, const QString &program, uint ownerId)
{
    QStringList removed;
    const QDir dir(root);
    const QStringList names =
        dir.entryList(QStringList{program + QStringLiteral("-*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
    const time_t now = ::time(nullptr);
    for (const QString &name : names) {
        const qint64 pid = processOf(name, program);
        if (pid == 0)
            continue;
        const QString path = dir.filePath(name);
        // The entry itself, not what a link points to.
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ownerId)
            continue;
        switch (folderInUse(path)) {
        case InUse::Yes:
            continue;
        case InUse::Unknown:
            // An earlier version's folder, or one being made this moment.
            if (processExists(pid) || now - st.st_mtime < FreshFolderSecs)
                continue;
            break;
        case InUse::No:
            break;
        }
        // Links inside are removed, never followed.
        QDir(path).removeRecursively();
        if (!QFileInfo::exists(path))
            removed << path;
    }
    return removed;
}

} // namespace ProcessTempDirs
