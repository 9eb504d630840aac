#include "processtempdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcessTempDirs
{
namespace
{
// The six characters QTemporaryDir puts in place of "XXXXXX".
constexpr int kUniqueLength = 6;

bool isUniquePart(const QStringRef &part)
{
    if (part.size() != kUniqueLength)
        return false;
    for (const QChar c : part) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}
} // namespace

QString folderTemplate(const QString &root, const QString &program)
{
    return QStringLiteral("%1/%2-%3-XXXXXX").arg(root, program, QString::number(QCoreApplication::applicationPid()));
}

QString folderTemplate()
{
    return folderTemplate(QDir::tempPath(), QCoreApplication::applicationName());
}

qint64 processOf(const QString &fileName, const QString &program)
{
    if (program.isEmpty() || !fileName.startsWith(program + QLatin1Char('-')))
        return 0;
    const QStringRef rest = fileName.midRef(program.size() + 1);
    const int dash = rest.indexOf(QLatin1Char('-'));
    if (dash <= 0 || !isUniquePart(rest.mid(dash + 1)))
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

QStringList removeLeftovers(const QString &root, const QString &program, uint ownerId)
{
    QStringList removed;
    const QDir dir(root);
    const QStringList names =
        dir.entryList(QStringList{program + QStringLiteral("-*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        const qint64 pid = processOf(name, program);
        if (pid == 0)
            continue;
        const QString path = dir.filePath(name);
        // The entry itself, not what a link points to.
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ownerId)
            continue;
        if (processExists(pid))
            continue;
        // Links inside are removed, never followed.
        QDir(path).removeRecursively();
        if (!QFileInfo::exists(path))
            removed << path;
    }
    return removed;
}

} // namespace ProcessTempDirs
