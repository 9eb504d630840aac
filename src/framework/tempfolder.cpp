#include "tempfolder.h"

#include <QDir>
#include <QFileInfo>

namespace TempFolder
{

bool isUsable(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    return info.exists() && info.canonicalFilePath() != QDir::rootPath();
}

QString path()
{
    for (const QString &candidate : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        if (isUsable(candidate))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

} // namespace TempFolder
