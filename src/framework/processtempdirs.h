// The program's own folders in the system's temporary directory (a
// voicemail message's audio, downloaded to be played). Each is named
// "<program>-<process id>-XXXXXX": a process that ends without removing its
// folders (killed, crashed) leaves them behind, and a later start tells them
// from the folders of a copy still running by the process id they carry.
#pragma once

#include <QString>
#include <QStringList>

namespace ProcessTempDirs
{

// The template for a new folder of this process (QTemporaryDir replaces the
// six X): "<root>/<program>-<this process's id>-XXXXXX".
QString folderTemplate(const QString &root, const QString &program);
// The same in the system's temporary directory, named after the application.
QString folderTemplate();

// The process id that `fileName` carries when it is named as a folder of
// `program` ("<program>-<id>-" and six letters or digits, the id in decimal
// without leading zeros, 1 to the largest process id); 0 when it is not.
qint64 processOf(const QString &fileName, const QString &program);

// Whether a process with that id exists, of whatever user.
bool processExists(qint64 pid);

// Removes, with all they hold, the folders in `root` named as folders of
// `program` whose process is gone and that belong to the user `ownerId`.
// Anything else stays: another name, a file, a symbolic link (neither it nor
// what it points to is touched; nor is what a link inside a removed folder
// points to), a folder of another user, the folder of a process that runs.
// Returns the folders removed. Disk work: call it on a worker.
QStringList removeLeftovers(const QString &root, const QString &program, uint ownerId);

} // namespace ProcessTempDirs
