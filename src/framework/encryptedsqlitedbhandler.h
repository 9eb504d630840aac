// SQLite database kept scrambled at rest.
//
// The scrambled file (`hostName` + separator + `databaseName` of the
// configuration) holds the whole plain database rotated and Base64-encoded as
// one run of text without padding (see SimpleObfuscator). SQLite works on a
// plain working copy: decryptDb() reveals the scrambled file into it,
// encryptDb() hides it back and deletes it.
//
// The working copy lives in a private directory of the temporary directory
// (mode 0700, owned by the user), in a folder of its own for each scrambled
// file, and is created owner-only (0600) every time. Each handler holds a
// lock on its working copy, so copies left behind by a handler that no longer
// runs (a crash, a kill) are recognised at construction: the newest one, when
// it is newer than the scrambled file and a sound database, is written back
// into the scrambled file, then they are removed. Copies of other scrambled
// files (another settings directory) are never touched.
// Saving writes a sibling temporary file, syncs it and renames it over the
// old scrambled file: a failed save leaves the old file and the working copy.
// A handler whose last save failed leaves its working copy behind when it
// goes, for the next handler of the file to write back; one that cannot
// write a leftover back (the disk is still full, or another program holds the
// lock below) takes it as its own working copy, with what it holds, instead
// of revealing the older scrambled file.
// The scrambled file is written through the StoreDisk, under a lock of its
// folder that every write of a scrambled file takes, so a handler, or a copy
// of the program, that reads the file and writes it back with rows added
// (updateScrambled()) loses nothing another wrote meanwhile. Any program of
// the user may hold that lock as long as it likes (a sync or backup tool):
// a write waits for it a short time at most, then leaves the file as it is
// and says so (Write::LockTaken).
#pragma once

#include "qdbasedbhandler.h"

#include <QString>

#include <functional>

class QIODevice;

class EncryptedSqliteDbHandler : public QdBaseDbHandler
{
    Q_OBJECT

public:
    // Plain bytes are hidden, and Base64 text revealed, in blocks of this size:
    // a multiple of 3 and of 4, so block outputs join into one Base64 run.
    static constexpr qint64 BlockSize = 12288;

    // The longest a write of a scrambled file waits for its folder's lock.
    static constexpr int LockWaitMs = 3000;

    // What a write of a scrambled file did.
    enum class Write {
        Done,
        // Another program held the folder's lock for all the wait: the file
        // is as it was.
        LockTaken,
        // No consistent copy of the plain database could be made, for want of
        // room on the snapshot's disk (saveSnapshot()): the file is as it was.
        NoSnapshot,
        // The file could not be read or written: it is as it was.
        Failed,
    };

    explicit EncryptedSqliteDbHandler(const DbhConfig &config, QObject *parent = nullptr);
    ~EncryptedSqliteDbHandler() override;

    bool decryptDb();
    // Waits `lockWaitMs` at most for the lock of the scrambled file's folder;
    // a working copy it could not write back is kept (holdsUnsavedChanges()).
    bool encryptDb(int lockWaitMs = LockWaitMs);
    void deleteFiles();

    // Hides (encrypt true) or reveals the source file into the destination,
    // which is created or truncated. False when a file cannot be opened, read
    // or written.
    static bool encryptOrDecryptFile(const QString &source, const QString &destination, bool encrypt);

    // The block copy behind encryptOrDecryptFile() on open devices: false on
    // a read error, a source that stops delivering before its end, or a short
    // or failed write (including the final flush of a file).
    static bool scrambleCopy(QIODevice &source, QIODevice &destination, bool encrypt);

    // The private directory that holds the working copies: the user's own
    // "qddbh-<uid>" in the temporary folder (TempFolder::privateFolder()),
    // created when missing; empty when none can be had.
    static QString workingDirectory();
    // The folder of workingDirectory() that holds the working copies of one
    // scrambled file, created when missing; empty when it cannot be made safe.
    static QString workingDirectoryFor(const QString &encryptedFilePath);

    // Writes a consistent copy of the plain database `plainDb` (which another
    // connection may go on writing) into the scrambled file, replacing it
    // only once the new one is complete on disk. Usable from any thread: it
    // opens a connection of its own. `snapshotPath` is the plain scratch file
    // it uses and removes. The folder's lock is waited for `lockWaitMs` at
    // most.
    static Write saveSnapshot(const QString &plainDb, const QString &snapshotPath, const QString &encryptedPath,
                              int lockWaitMs, QString *error = nullptr);
    // The scratch file saveSnapshot() uses for this handler's working copy.
    QString snapshotPath() const;
    // The working copy holds changes the scrambled file lacks: the last save
    // failed, or it is a leftover that could not be written back.
    bool holdsUnsavedChanges() const { return m_unsaved; }
    // The last decryptDb() failed for want of a working copy (the temporary
    // folder is full, missing or not ours), not for the scrambled file.
    bool workingCopyFailed() const { return m_workingCopyFailed; }

    // Writes a whole plain database held in memory into the scrambled file,
    // replacing it only once the new one is complete on disk; it needs no
    // room in the temporary folder.
    static bool saveImage(const QByteArray &plainDatabase, const QString &encryptedPath);
    // Reads the whole plain database of the scrambled file into memory (empty
    // when there is no file, or an empty one); false when it cannot be read.
    static bool readScrambled(const QString &encryptedPath, QByteArray *plainDatabase);
    // Writes back into the scrambled file what `change` makes of the plain
    // database it holds (empty when there is none), in memory: it needs no
    // room in the temporary folder. The file is read and written under a
    // lock that every write of a scrambled file in that folder takes, so
    // what another handler or another copy of the program writes meanwhile
    // is not lost; it is waited for `lockWaitMs` at most. Anything but Done
    // leaves the file as it is: the lock stayed taken, or the file cannot be
    // read, `change` fails or the new file cannot be written (Failed).
    static Write updateScrambled(const QString &encryptedPath,
                                 const std::function<bool(const QByteArray &, QByteArray *)> &change, int lockWaitMs,
                                 QString *error = nullptr);
    // The scrambled file already holds all the working copy holds (saved
    // through saveImage() or updateScrambled()): closes the connection and
    // removes the copy.
    void discardWorkingCopy();

protected:
    // For a derived handler whose set-up of the working copy failed on its
    // disk (workingCopyFailed()).
    void markWorkingCopyFailed() { m_workingCopyFailed = true; }

    QString encryptedFilePath;
    QString workingFilePath;

private:
    // encryptOrDecryptFile(), telling whether it failed at the destination.
    static bool copyScrambling(const QString &source, const QString &destination, bool encrypt,
                               bool *destinationFailed);
    bool claimWorkingCopyName();
    bool createWorkingCopy();
    void removeStaleWorkingCopies();
    enum class Recovery { Saved, Unsound, Unsaved };
    Recovery recoverWorkingCopy(const QString &copy) const;
    void releaseWorkingCopyName();
    // Leaves the working copy where the next handler finds it.
    void keepWorkingCopy();
    static void removeWorkingCopyFiles(const QString &path);

    QString m_workingCopyName; // fixed for the handler's life once claimed
    int m_lockFd = -1;         // held lock on m_workingCopyName + ".lock"
    bool m_unsaved = false;    // holdsUnsavedChanges()
    bool m_workingCopyFailed = false;
};
