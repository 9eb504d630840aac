#include "encryptedsqlitedbhandler.h"

#include "simpleobfuscator.h"
#include "storedisk.h"
#include "tempfolder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char *const LockSuffix = ".lock";
const char *const WorkingCopySuffix = ".sqlite";
const int UniqueChars = 6;

// Reads until `size` bytes are in `buf` or the source is at its end.
// Returns the bytes read, or -1 on a read error or a source that stops
// delivering data before its end.
qint64 fillBlock(QIODevice &source, char *buf, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = source.read(buf + got, size - got);
        if (n < 0)
            return -1;
        if (n == 0) {
            if (source.atEnd())
                break;
            return -1;
        }
        got += n;
    }
    return got;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int openLockFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// The last time anything of a working copy was written: the copy itself or
// the journal SQLite keeps beside it.
QDateTime lastWritten(const QString &copy)
{
    QDateTime newest;
    for (const QString &path : {copy, copy + QStringLiteral("-wal"), copy + QStringLiteral("-journal")}) {
        const QFileInfo info(path);
        if (info.exists() && (!newest.isValid() || info.lastModified() > newest))
            newest = info.lastModified();
    }
    return newest;
}

bool holdsData(const QString &copy)
{
    return QFileInfo(copy).size() > 0 || QFileInfo(copy + QStringLiteral("-wal")).size() > 0;
}

// The lock of a scrambled file's folder (an flock lock on the folder itself),
// held while the object lives: every write of a scrambled file takes it, so
// one that reads the file and writes it back (updateScrambled()) is crossed
// by no other write, of this process or of another one. Any program of the
// user may take it too, and hold it for as long as it likes: it is waited
// for `waitMs` at most. Nothing is held when the folder cannot be opened.
class FolderLock
{
public:
    FolderLock(const QString &folder, int waitMs)
        : fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd < 0)
            return;
        const QDeadlineTimer deadline(qMax(0, waitMs));
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return; // no locks on this file system: written as without one
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                break;
            QThread::msleep(ulong(qMin<qint64>(left, 20)));
        }
        taken = true;
    }
    ~FolderLock()
    {
        if (fd >= 0)
            ::close(fd); // lets the lock go
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Another held the lock for all the wait: nothing may be written.
    bool takenByAnother() const { return taken; }

private:
    const int fd;
    bool taken = false;
};

QString lockTakenError(const QString &encryptedPath)
{
    return QStringLiteral("the folder of %1 is locked by another program").arg(encryptedPath);
}

// Scrambles the plain database read from `in` into a sibling temporary file
// of `encryptedPath`, syncs it, gives it `modified` as its time and moves it
// over the old file. The caller holds the folder's lock.
bool writeScrambledLocked(QIODevice &in, const QString &encryptedPath, const QDateTime &modified)
{
    const QFileInfo target(encryptedPath);
    QTemporaryFile out(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!out.open() || !EncryptedSqliteDbHandler::scrambleCopy(in, out, true) || ::fsync(out.handle()) != 0)
        return false;
    if (modified.isValid())
        out.setFileTime(modified, QFileDevice::FileModificationTime);
    const QString tempName = out.fileName();
    out.close();
    if (out.error() != QFileDevice::NoError || ::rename(QFile::encodeName(tempName).constData(),
                                                        QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return false;
    out.setAutoRemove(false);
    const int dirFd = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

EncryptedSqliteDbHandler::Write writeScrambled(QIODevice &in, const QString &encryptedPath, const QDateTime &modified,
                                               int lockWaitMs)
{
    const QString folder = QFileInfo(encryptedPath).absolutePath();
    QDir().mkpath(folder);
    const FolderLock lock(folder, lockWaitMs);
    if (lock.takenByAnother())
        return EncryptedSqliteDbHandler::Write::LockTaken;
    return writeScrambledLocked(in, encryptedPath, modified) ? EncryptedSqliteDbHandler::Write::Done
                                                             : EncryptedSqliteDbHandler::Write::Failed;
}

EncryptedSqliteDbHandler::Write writeScrambled(const QString &plainPath, const QString &encryptedPath,
                                               const QDateTime &modified, int lockWaitMs)
{
    QFile in(plainPath);
    if (!in.open(QIODevice::ReadOnly))
        return EncryptedSqliteDbHandler::Write::Failed;
    return writeScrambled(static_cast<QIODevice &>(in), encryptedPath, modified, lockWaitMs);
}

} // namespace

EncryptedSqliteDbHandler::EncryptedSqliteDbHandler(const DbhConfig &cfg, QObject *parent)
    : QdBaseDbHandler(cfg, parent), encryptedFilePath(cfg.hostName + QDir::separator() + cfg.databaseName)
{
    removeStaleWorkingCopies();
    claimWorkingCopyName();
    decryptDb();
    // The working copy keeps one name for the handler's life.
    db.setDatabaseName(m_workingCopyName);
}

EncryptedSqliteDbHandler::~EncryptedSqliteDbHandler()
{
    if (db.isOpen())
        db.close();
    if (m_unsaved && !workingFilePath.isEmpty() && holdsData(workingFilePath))
        keepWorkingCopy();
    else
        releaseWorkingCopyName();
}

QString EncryptedSqliteDbHandler::workingDirectory()
{
    // The name another user took first gives way to a folder of our own.
    return TempFolder::privateFolder(TempFolder::path(), QStringLiteral("qddbh-") + QString::number(::getuid()));
}

QString EncryptedSqliteDbHandler::workingDirectoryFor(const QString &encryptedFilePath)
{
    const QString base = workingDirectory();
    if (base.isEmpty())
        return QString();
    // One folder per scrambled file, named after its absolute path (through
    // a canonical directory where it exists, so two spellings of one folder
    // share it).
    const QFileInfo info(encryptedFilePath);
    QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (dir.isEmpty())
        dir = info.absolutePath();
    const QByteArray key = QFile::encodeName(dir + QLatin1Char('/') + info.fileName());
    const QString folder =
        base + QLatin1Char('/') +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    return TempFolder::ownPrivateFolder(folder) ? folder : QString();
}

QString EncryptedSqliteDbHandler::snapshotPath() const
{
    return m_workingCopyName.isEmpty() ? QString() : m_workingCopyName + QStringLiteral(".snapshot");
}

EncryptedSqliteDbHandler::Write EncryptedSqliteDbHandler::saveSnapshot(const QString &plainDb, const QString &snapshot,
                                                                       const QString &encryptedPath, int lockWaitMs,
                                                                       QString *error)
{
    auto fail = [error](Write write, const QString &text) {
        if (error)
            *error = text;
        return write;
    };
    if (plainDb.isEmpty() || snapshot.isEmpty())
        return fail(Write::Failed, QStringLiteral("no working copy"));
    // Commits from now on may be missing from the copy: the scrambled file
    // gets this time, so a working copy written later is known to be newer.
    const QDateTime started = QDateTime::currentDateTime();
    removeWorkingCopyFiles(snapshot);
    bool copied = false;
    bool noRoom = false;
    QString text;
    const QString connection = QStringLiteral("snapshot-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(plainDb);
        if (db.open()) {
            // One read transaction gives a consistent copy while the owner
            // of the working copy goes on committing.
            QSqlQuery query(db);
            if (query.prepare(QStringLiteral("VACUUM INTO :target"))) {
                query.bindValue(QStringLiteral(":target"), snapshot);
                copied = query.exec();
            }
            if (!copied) {
                text = query.lastError().text();
                // The snapshot's disk, not the working copy.
                switch (query.lastError().nativeErrorCode().toInt() & 0xff) {
                case SQLITE_FULL:
                case SQLITE_IOERR:
                case SQLITE_CANTOPEN:
                    noRoom = true;
                    break;
                default:
                    break;
                }
            }
            query.finish();
            db.close();
        } else {
            text = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!copied || QFileInfo(snapshot).size() == 0) {
        removeWorkingCopyFiles(snapshot);
        return fail(noRoom ? Write::NoSnapshot : Write::Failed,
                    QStringLiteral("copy of %1 failed: %2").arg(plainDb, text));
    }
    const Write saved = writeScrambled(snapshot, encryptedPath, started, lockWaitMs);
    removeWorkingCopyFiles(snapshot);
    if (saved == Write::LockTaken)
        return fail(saved, lockTakenError(encryptedPath));
    return saved == Write::Done ? saved : fail(saved, QStringLiteral("unable to write %1").arg(encryptedPath));
}

bool EncryptedSqliteDbHandler::saveImage(const QByteArray &plainDatabase, const QString &encryptedPath)
{
    QBuffer in;
    in.setData(plainDatabase);
    return !plainDatabase.isEmpty() && in.open(QIODevice::ReadOnly) &&
           writeScrambled(static_cast<QIODevice &>(in), encryptedPath, QDateTime(), LockWaitMs) == Write::Done;
}

EncryptedSqliteDbHandler::Write
EncryptedSqliteDbHandler::updateScrambled(const QString &encryptedPath,
                                          const std::function<bool(const QByteArray &, QByteArray *)> &change,
                                          int lockWaitMs, QString *error)
{
    auto fail = [error](Write write, const QString &text) {
        if (error)
            *error = text;
        return write;
    };
    const QString folder = QFileInfo(encryptedPath).absolutePath();
    QDir().mkpath(folder);
    const FolderLock lock(folder, lockWaitMs);
    if (lock.takenByAnother())
        return fail(Write::LockTaken, lockTakenError(encryptedPath));
    // What the file holds now, as it is when this lock is held: what another
    // copy of the program wrote meanwhile is kept.
    QByteArray plain;
    if (!readScrambled(encryptedPath, &plain))
        return fail(Write::Failed, QStringLiteral("unable to read %1").arg(encryptedPath));
    QByteArray updated;
    if (!change(plain, &updated))
        return fail(Write::Failed, QStringLiteral("no new content for %1").arg(encryptedPath));
    QBuffer out;
    out.setData(updated);
    if (updated.isEmpty() || !out.open(QIODevice::ReadOnly) || !writeScrambledLocked(out, encryptedPath, QDateTime()))
        return fail(Write::Failed, QStringLiteral("unable to write %1").arg(encryptedPath));
    return Write::Done;
}

bool EncryptedSqliteDbHandler::readScrambled(const QString &encryptedPath, QByteArray *plainDatabase)
{
    QBuffer plain;
    plain.open(QIODevice::WriteOnly);
    QFile in(encryptedPath);
    if (in.exists() && in.size() > 0 && (!in.open(QIODevice::ReadOnly) || !scrambleCopy(in, plain, false)))
        return false;
    plain.close();
    *plainDatabase = plain.data();
    return true;
}

void EncryptedSqliteDbHandler::discardWorkingCopy()
{
    if (db.isOpen())
        closeDbConn();
    m_unsaved = false;
    removeWorkingCopyFiles(workingFilePath);
    workingFilePath.clear();
}

EncryptedSqliteDbHandler::Recovery EncryptedSqliteDbHandler::recoverWorkingCopy(const QString &copy) const
{
    // Opening the copy rolls back a write the dead process left half done
    // (or replays its committed log); a damaged copy is not taken.
    bool sound = false;
    const QString connection = QStringLiteral("recovery-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(copy);
        if (db.open()) {
            QSqlQuery query(db);
            sound = query.exec(QStringLiteral("PRAGMA quick_check")) && query.next() &&
                    query.value(0).toString() == QLatin1String("ok");
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!sound)
        return Recovery::Unsound;
    QString error;
    // It runs where the handler is made, the window's thread: a lock that
    // another program holds is not waited for, the copy is taken over and
    // saved later.
    if (saveSnapshot(copy, copy + QStringLiteral(".snapshot"), encryptedFilePath, 0, &error) != Write::Done) {
        qDebug() << Q_FUNC_INFO << "Unable to recover" << copy << ":" << error;
        return Recovery::Unsaved;
    }
    qDebug() << Q_FUNC_INFO << "Recovered unsaved changes of" << encryptedFilePath << "from" << copy;
    return Recovery::Saved;
}

void EncryptedSqliteDbHandler::removeStaleWorkingCopies()
{
    const QString dirPath = workingDirectoryFor(encryptedFilePath);
    if (dirPath.isEmpty() || config.databaseName.isEmpty())
        return;
    const QString prefix = config.databaseName + QLatin1Char('-');
    const QString suffix = QLatin1String(WorkingCopySuffix);
    struct Leftover {
        QString copy;
        int lockFd;
        QDateTime written;
    };
    QList<Leftover> leftovers;
    QSet<QString> seen;
    const QStringList entries = QDir(dirPath).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        // Every file of a copy starts with its name: the copy itself, its
        // lock, its snapshot and SQLite's journals.
        if (!entry.startsWith(prefix))
            continue;
        const int end = entry.indexOf(suffix, prefix.size());
        if (end != prefix.size() + UniqueChars)
            continue;
        const QString copy = dirPath + QLatin1Char('/') + entry.left(end + suffix.size());
        if (seen.contains(copy))
            continue;
        seen.insert(copy);
        const int fd = openLockFile(copy + QLatin1String(LockSuffix));
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // a running handler's copy
            continue;
        }
        leftovers.append({copy, fd, lastWritten(copy)});
    }
    std::sort(leftovers.begin(), leftovers.end(),
              [](const Leftover &a, const Leftover &b) { return a.written > b.written; });

    // The newest leftover holds what its process wrote last; it is taken
    // back when it was written after the scrambled file (each save gives the
    // scrambled file the time its copy was taken).
    const QFileInfo scrambled(encryptedFilePath);
    QString adopted;
    for (const Leftover &l : qAsConst(leftovers)) {
        if (scrambled.exists() && (!l.written.isValid() || l.written < scrambled.lastModified()))
            break;
        if (!holdsData(l.copy))
            continue;
        const Recovery recovery = recoverWorkingCopy(l.copy);
        if (recovery == Recovery::Unsaved)
            adopted = l.copy;
        if (recovery != Recovery::Unsound)
            break;
    }
    for (const Leftover &l : qAsConst(leftovers)) {
        if (l.copy == adopted) {
            // Not written back (the disk is full): this handler works on it,
            // so nothing it holds is lost, and saves it when it can.
            qDebug() << Q_FUNC_INFO << "Taking over unsaved working copy" << l.copy;
            m_workingCopyName = l.copy;
            m_lockFd = l.lockFd;
            workingFilePath = l.copy;
            m_unsaved = true;
            continue;
        }
        qDebug() << Q_FUNC_INFO << "Removing stale working copy" << l.copy;
        removeWorkingCopyFiles(l.copy);
        QFile::remove(l.copy + QLatin1String(LockSuffix));
        ::close(l.lockFd);
    }
}

bool EncryptedSqliteDbHandler::claimWorkingCopyName()
{
    if (!m_workingCopyName.isEmpty())
        return true;
    const QString dirPath = workingDirectoryFor(encryptedFilePath);
    if (dirPath.isEmpty() || config.databaseName.isEmpty())
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QTemporaryFile tempFile(dirPath + QLatin1Char('/') + config.databaseName + QStringLiteral("-XXXXXX") +
                                QLatin1String(WorkingCopySuffix));
        tempFile.setAutoRemove(false);
        if (!tempFile.open())
            return false;
        const QString name = tempFile.fileName();
        tempFile.close();
        const int fd = openLockFile(name + QLatin1String(LockSuffix));
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A cleaner that took the lock before us has removed the copy.
            if (isRegularFile(name)) {
                m_workingCopyName = name;
                m_lockFd = fd;
                return true;
            }
            QFile::remove(name + QLatin1String(LockSuffix));
        }
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

void EncryptedSqliteDbHandler::releaseWorkingCopyName()
{
    if (m_workingCopyName.isEmpty())
        return;
    removeWorkingCopyFiles(m_workingCopyName);
    QFile::remove(m_workingCopyName + QLatin1String(LockSuffix));
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    m_workingCopyName.clear();
}

void EncryptedSqliteDbHandler::keepWorkingCopy()
{
    qDebug() << Q_FUNC_INFO << "Keeping the unsaved working copy" << m_workingCopyName << "of" << encryptedFilePath
             << "for the next start";
    QFile::remove(m_workingCopyName + QStringLiteral(".snapshot"));
    QFile::remove(m_workingCopyName + QStringLiteral(".snapshot-journal"));
    // Its lock file stays: the next handler takes the lock.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    m_workingCopyName.clear();
}

void EncryptedSqliteDbHandler::removeWorkingCopyFiles(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral(".snapshot"));
    QFile::remove(path + QStringLiteral(".snapshot-journal"));
}

bool EncryptedSqliteDbHandler::createWorkingCopy()
{
    if (!claimWorkingCopyName())
        return false;
    const QByteArray native = QFile::encodeName(m_workingCopyName);
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return false;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

bool EncryptedSqliteDbHandler::scrambleCopy(QIODevice &source, QIODevice &destination, bool encrypt)
{
    // A file is written through the disk under it.
    auto *file = qobject_cast<QFileDevice *>(&destination);
    QByteArray block(int(BlockSize), Qt::Uninitialized);
    for (;;) {
        const qint64 n = fillBlock(source, block.data(), BlockSize);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        const QByteArray piece = QByteArray::fromRawData(block.constData(), int(n));
        const QByteArray out = encrypt ? SimpleObfuscator::hide(piece) : SimpleObfuscator::reveal(piece);
        if (!out.isEmpty() && (file ? !StoreDisk::instance().write(*file, out) : destination.write(out) != out.size()))
            return false;
        if (n < BlockSize)
            break;
    }
    return !file || (file->flush() && file->error() == QFileDevice::NoError);
}

bool EncryptedSqliteDbHandler::encryptOrDecryptFile(const QString &source, const QString &destination, bool encrypt)
{
    return copyScrambling(source, destination, encrypt, nullptr);
}

bool EncryptedSqliteDbHandler::copyScrambling(const QString &source, const QString &destination, bool encrypt,
                                              bool *destinationFailed)
{
    if (destinationFailed)
        *destinationFailed = false;
    QFile in(source);
    if (!in.exists() || !in.open(QIODevice::ReadOnly)) {
        qDebug() << Q_FUNC_INFO << "Unable to open " << source;
        return false;
    }
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << Q_FUNC_INFO << "Unable to open " << destination;
        if (destinationFailed)
            *destinationFailed = true;
        return false;
    }
    if (!scrambleCopy(in, out, encrypt)) {
        const bool readFailed = in.error() != QFileDevice::NoError;
        qDebug() << Q_FUNC_INFO << "Error copying" << source << "to" << destination << ":"
                 << (readFailed ? in.errorString() : out.errorString());
        if (destinationFailed)
            *destinationFailed = !readFailed;
        return false;
    }
    return true;
}

bool EncryptedSqliteDbHandler::decryptDb()
{
    if (!workingFilePath.isEmpty() && QFile::exists(workingFilePath)) {
        if (QFileInfo(workingFilePath).size() > 0)
            return true;
        removeWorkingCopyFiles(workingFilePath);
        workingFilePath.clear();
    }

    QFileInfo encrypted(encryptedFilePath);
    if (encrypted.exists() && encrypted.size() == 0) {
        qDebug() << Q_FUNC_INFO << "Empty encrypted db file " << encryptedFilePath << ", let's drop it...";
        QFile::remove(encryptedFilePath);
    }

    m_workingCopyFailed = false;
    if (!createWorkingCopy()) {
        qDebug() << Q_FUNC_INFO << "Error creating a temporary file";
        m_workingCopyFailed = true;
        return false;
    }
    workingFilePath = m_workingCopyName;

    if (!QFile::exists(encryptedFilePath))
        return true;

    if (copyScrambling(encryptedFilePath, workingFilePath, false, &m_workingCopyFailed))
        return QFile::exists(workingFilePath);

    qDebug() << Q_FUNC_INFO << "Unable to decrypt " << encryptedFilePath
             << (m_workingCopyFailed ? "into its working copy" : "");
    removeWorkingCopyFiles(workingFilePath);
    workingFilePath.clear();
    return false;
}

bool EncryptedSqliteDbHandler::encryptDb(int lockWaitMs)
{
    if (workingFilePath.isEmpty() || !QFile::exists(workingFilePath)) {
        qDebug() << Q_FUNC_INFO << "No database to be encrypted " << workingFilePath
                 << ", the filename is empty or the file doesn't exist!";
        return false;
    }
    if (QFileInfo(workingFilePath).size() == 0) {
        qDebug() << Q_FUNC_INFO << "Empty database file " << workingFilePath << ", let's drop it...";
        removeWorkingCopyFiles(workingFilePath);
        return false;
    }

    if (db.isOpen())
        closeDbConn();

    // A write-ahead log that closing could not fold back into the copy (its
    // disk is full) holds rows the copy's file lacks: the copy is kept for
    // the next start, which reads it whole, and the scrambled file stays.
    if (QFileInfo(workingFilePath + QStringLiteral("-wal")).size() > 0) {
        qDebug() << Q_FUNC_INFO << "The log of" << workingFilePath
                 << "could not be folded back into it: keeping it and the previous encrypted file...";
        m_unsaved = true;
        return false;
    }

    // Write the new scrambled file beside the old one and move it over it
    // only once it is complete on disk.
    const Write saved = writeScrambled(workingFilePath, encryptedFilePath, QDateTime(), lockWaitMs);

    if (saved != Write::Done) {
        qDebug() << Q_FUNC_INFO << "Unable to encrypt " << workingFilePath
                 << (saved == Write::LockTaken ? ", its folder is locked by another program!"
                                               : ", an error occurred while performing encryption!")
                 << "Keeping it and the previous encrypted file...";
        m_unsaved = true;
        return false;
    }
    m_unsaved = false;

    QFile::remove(encryptedFilePath + QStringLiteral(".tmp"));
    removeWorkingCopyFiles(workingFilePath);
    return QFile::exists(encryptedFilePath);
}

void EncryptedSqliteDbHandler::deleteFiles()
{
    if (db.isOpen())
        closeDbConn();
    qDebug() << Q_FUNC_INFO << "Removing both original file" << encryptedFilePath << "and database file "
             << workingFilePath << "...";
    const QString aside = encryptedFilePath + QStringLiteral(".tmp");
    QFile::remove(aside);
    QFile::rename(encryptedFilePath, aside);
    removeWorkingCopyFiles(workingFilePath);
}
