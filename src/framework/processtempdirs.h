// The program's own folders in the system's temporary directory (a
// voicemail message's audio, downloaded to be played).
//
// Each process has one folder there, "<program>-<process id>-XXXXXX", made
// when it is first needed; the folders it uses (one per message) are made
// inside it. The process keeps a file inside its folder locked (an flock
// lock) for as long as it runs; the system drops the lock when the process
// ends, however it ends. A process that ends without removing its folder
// (killed, crashed) leaves it behind, and a later start tells it from the
// folder of a copy still running by that lock, which every copy sees on the
// same file whatever PID namespace it runs in (a sandboxed copy beside a
// normal one sharing a temporary directory): a process id tells nothing
// across namespaces. Folders made by earlier versions, one per message and
// without a lock file, are told by the process id their name carries.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ProcessTempDirs
{

// The file a process keeps locked inside its folder.
constexpr char LockFileName[] = "owner.lock";
// A folder without a lock file that changed this recently may be one being
// made this moment, its lock file about to come: it stays.
constexpr int FreshFolderSecs = 60;

// The template of a process's folder: "<root>/<program>-<this process's
// id>-XXXXXX" (QTemporaryDir replaces the six X).
QString folderTemplate(const QString &root, const QString &program);

// The template for a new folder of this process (QTemporaryDir replaces the
// six X): inside this process's folder in the system's temporary directory
// (TempFolder), named after the application. Should that folder not be made,
// a folder of the template above, without a lock. Empty when there is no
// temporary folder: no folder is to be made then (QTemporaryDir would take
// an empty template for its own default).
QString folderTemplate();

// A process's folder in `root`, named by folderTemplate(root, program),
// holding LockFileName locked for as long as the object lives; removed with
// all it holds when the object goes.
class ProcessFolder
{
public:
    ProcessFolder(const QString &root, const QString &program);
    ~ProcessFolder();
    ProcessFolder(const ProcessFolder &) = delete;
    ProcessFolder &operator=(const ProcessFolder &) = delete;
    // Made, and its lock held.
    bool isValid() const { return lock >= 0; }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    int lock = -1;
};

// The process id that `fileName` carries when it is named as a folder of
// `program` ("<program>-<id>-" and six letters or digits, the id in decimal
// without leading zeros, 1 to the largest process id); 0 when it is not.
qint64 processOf(const QString &fileName, const QString &program);

// Whether a process with that id exists in this process's PID namespace, of
// whatever user.
bool processExists(qint64 pid);

// Whether the folder at `path` is in use: its lock file is locked by a
// process, of whatever namespace (Yes), it is not (No), or it has no lock
// file (Unknown: a folder of an earlier version, or one being made).
enum class InUse { Yes, No, Unknown };
InUse folderInUse(const QString &path);

// Removes, with all they hold, the folders in `root` named as folders of
// `program` that belong to the user `ownerId` and whose process is gone: its
// lock file is not locked; or, in a folder without a lock file, no process of
// the id its name carries exists here and it has not changed for
// FreshFolderSecs. Anything else stays: another name, a file, a symbolic link
// (neither it nor what it points to is touched; nor is what a link inside a
// removed folder points to), a folder of another user, the folder of a
// process that runs. Returns the folders removed. Disk work: call it on a
// worker.
QStringList removeLeftovers(const QString &root, const QString &program, uint ownerId);

} // namespace ProcessTempDirs
