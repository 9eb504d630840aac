// The system's temporary folder, as the program's files there use it (the
// chat history's working copies, the process's own folders, downloads).
//
// The environment may name one that is not there (QDir::tempPath() then
// gives an empty path, and a name built on it would land in the filesystem's
// root), or the root itself: such a folder is passed over for the system's
// usual ones. Nothing here writes: one that is there but takes nothing (full,
// not a folder) is kept, and found out and told by its users.
#pragma once

#include <QString>

namespace TempFolder
{

// Whether `path` can be taken as the temporary folder: an absolute path to
// something that is there, other than the filesystem's root.
bool isUsable(const QString &path);

// The temporary folder the environment names when it is usable, else the
// first usable one of /tmp and /var/tmp; empty when there is none. Never
// ends with a separator, so "/name" may be appended.
QString path();

} // namespace TempFolder
