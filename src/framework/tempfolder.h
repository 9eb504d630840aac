// The system's temporary folder, as the program's files there use it (the
// chat history's working copies, the process's own folders, downloads).
//
// The environment may name one that is not there (QDir::tempPath() then
// gives an empty path, and a name built on it would land in the filesystem's
// root), the root itself, something that is not a folder, or a folder this
// process may not write in (another user's, a read-only one): such a folder
// is passed over for the system's usual ones. One that is full is kept, and
// found out and told by its users.
#pragma once

#include <QString>

namespace TempFolder
{

// Whether `path` can be taken as the temporary folder: an absolute path to
// a folder (through links) other than the filesystem's root, in which this
// process may make entries and reach them (write and search rights).
bool isUsable(const QString &path);

// The temporary folder the environment names when it is usable, else the
// first usable one of /tmp and /var/tmp; empty when there is none. Never
// ends with a separator, so "/name" may be appended.
QString path();

// Makes `dir` a private folder of the user's own (0700) when it is missing;
// true when it is then a folder (not a link) of this process's user, made
// 0700 if it was not.
bool ownPrivateFolder(const QString &dir);

// Whether `part` is six letters or digits, as mkdtemp() and QTemporaryDir put
// in place of "XXXXXX".
bool isUniqueSuffix(const QStringRef &part);

// A folder of the user's own in `parent` (0700, owned by this process's user,
// not a link), for a fixed `name` that every copy of the program finds again:
// `name` itself, made when missing; when anything else holds that name
// (another user made it first, a link, a file), the user's own folder
// "<name>-XXXXXX" beside it, the first of them by name, or one made with a
// random suffix. A folder of another user is never taken. Empty when none
// can be had.
QString privateFolder(const QString &parent, const QString &name);

} // namespace TempFolder
