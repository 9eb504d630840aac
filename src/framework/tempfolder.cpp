/*
 * Finds a usable temporary folder and makes folders private to the user with POSIX calls. path()
 * tries its candidates through isUsable(). privateFolder() tries the fixed name first, then
 * suffixed folders beside it, which isUniqueSuffix() and ownPrivateFolder() check. As a last
 * resort it makes a new one with mkdtemp().
 */
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace TempFolder
{

bool ownPrivateFolder(const QString &dir)
{
    const QByteArray native = QFile::encodeName(dir);
    // The umask can narrow the 0700 mode but not widen it. An entry that already exists passes
    // here and is checked next.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    // lstat() does not follow links, so a link fails the directory test. The owner must be the
    // effective user.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Every mode bit counts, setuid, setgid and sticky included: 0755 or 01700 is changed to 0700
    // with chmod().
    return (st.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

bool isUniqueSuffix(const QStringRef &part)
{
    if (part.size() != 6)
        return false;
    for (const QChar c : part) {
        const ushort u = c.unicode();
        // Only ASCII letters and digits pass; an accented letter fails.
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

bool isUsable(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The canonical path resolves links, so a link that leads to "/" is turned down as well.
    return QFileInfo(path).canonicalFilePath() != QDir::rootPath() && ::access(native.constData(), W_OK | X_OK) == 0;
}

QString path()
{
    for (const QString &candidate : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        if (isUsable(candidate))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

QString privateFolder(const QString &parent, const QString &name)
{
    if (parent.isEmpty() || name.isEmpty())
        return QString();
    const QString fixed = parent + QLatin1Char('/') + name;
    if (ownPrivateFolder(fixed))
        return fixed;
    // The name is taken: a folder of the user's own beside it, the one an
    // earlier copy made when it is there.
    const QString prefix = name + QLatin1Char('-');
    // Each "?" matches any character, so isUniqueSuffix() filters the matches again. QDir::Name
    // sorting makes the first folder by name win.
    QStringList names =
        QDir(parent).entryList({prefix + QStringLiteral("??????")},
                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : qAsConst(names)) {
        if (!isUniqueSuffix(entry.midRef(prefix.size())))
            continue;
        const QString candidate = parent + QLatin1Char('/') + entry;
        struct stat st;
        // Never made here: only checked, and kept private.
        if (::lstat(QFile::encodeName(candidate).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid() && ownPrivateFolder(candidate))
            return candidate;
    }
    QByteArray made = QFile::encodeName(fixed + QStringLiteral("-XXXXXX"));
    // mkdtemp() replaces the X's in the buffer itself, so `made` then holds the folder it created.
    if (!::mkdtemp(made.data()))
        return QString();
    const QString folder = QFile::decodeName(made);
    return ownPrivateFolder(folder) ? folder : QString();
}

} // namespace TempFolder
