/*
 * Prepares a downloaded update for launch. It keeps the download directory owner-only, checks the
 * downloaded file's MD5 and SHA-1 against the download info, and for a zipped download screens and
 * unpacks the archive through the function table from LazyZip::api() before finding the program to
 * start. prepare() calls inspect() itself and then extract(), which runs inspect() again and
 * reopens the archive, so every entry passes readEntry() twice under the same rules. extract()
 * builds folders with makeFolders() and writes files with extractFile(), drawing down one byte
 * budget. verifyBeforeLaunch() rehashes the program and compares it with the SHA-1 that prepare()
 * stored.
 */
#include "installerprep.h"

#include "ext/filecompressor/lazyzip.h"
#include "updaterutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace UpdaterPaths
{

bool ensurePrivateDir(const QString &path, QString *error)
{
    // `error` is optional; returning false lets each check end with `return fail(...)`.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no directory"));
    // The path is made absolute first, so the parent below is a real directory even for a relative
    // input such as "updates".
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QString parent = QFileInfo(clean).path();
    // Parents are created with default modes; only the last component is made 0700 and checked.
    if (!QDir().mkpath(parent))
        return fail(QStringLiteral("cannot create ") + parent);
    const QByteArray native = QFile::encodeName(clean);
    // EEXIST is accepted, so an existing entry is checked below rather than refused; it may still
    // be a file or a link.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot create ") + clean);
    struct stat st;
    // lstat, not stat, so a symbolic link at the path fails the S_ISDIR test instead of being
    // followed.
    if (::lstat(native.constData(), &st) != 0)
        return fail(QStringLiteral("cannot read ") + clean);
    if (!S_ISDIR(st.st_mode))
        return fail(clean + QStringLiteral(" is not a directory"));
    if (st.st_uid != ::geteuid())
        return fail(clean + QStringLiteral(" belongs to another user"));
    // Group or other write permission is refused outright, even though the chmod below could clear
    // it.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return fail(clean + QStringLiteral(" is writable by other users"));
    // Masking with 0777 ignores special bits; for example, 0750 becomes 0700, dropping group read
    // and search.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(QStringLiteral("cannot restrict ") + clean);
    return true;
}

// Only builds the path and creates nothing; callers still need ensurePrivateDir().
QString defaultDownloadDir()
{
    // An empty cache location falls back to "~/.cache".
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/updates");
}

// Uses lstat, so a link to one of this user's own files still returns false.
bool isOwnRegularFile(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace UpdaterPaths

namespace UpdaterZip
{

namespace
{

// Filled by readEntry(); `size` is set only for files and is clamped to fit qint64.
struct Entry {
    QStringList parts; // folders and name inside the archive, without "." parts
    bool directory = false;
    bool executable = false;
    qint64 size = 0;
};

// Reads entry `index`; an empty text when it may be unpacked (a directory
// entry, or a regular file with its size), else why not.
QString readEntry(const LazyZip::Api *zip, zip_t *za, zip_int64_t index, Entry *entry)
{
    zip_stat_t st;
    zip->stat_init(&st);
    // Without a valid name there is nothing to check, so the entry is refused.
    if (zip->stat_index(za, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
        return QStringLiteral("unreadable entry");
    const QString name = QString::fromUtf8(st.name);
    const QString shown = name.left(200);
    QString path = name;
    // Backslashes count as separators, so "a\..\b" is caught by the ".." check below.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Refuses a leading slash and a drive prefix, such as "C:setup.exe".
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.at(1) == QLatin1Char(':')))
        return QStringLiteral("absolute entry name: ") + shown;
    entry->parts.clear();
    // SkipEmptyParts folds "a//b" into "a/b" and drops a trailing slash; "." parts are skipped
    // below.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return QStringLiteral("entry name with \"..\": ") + shown;
        if (part == QLatin1String("."))
            continue;
        if (!UpdaterPaths::isPlainFileName(part))
            return QStringLiteral("entry name that cannot be a path: ") + shown;
        entry->parts << part;
    }
    // The trailing slash is tested after the backslash replacement, so "tools\" also counts as a
    // directory.
    entry->directory = path.endsWith(QLatin1Char('/'));
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // When the attributes cannot be read, the entry is judged by its name alone.
    if (zip->file_get_external_attributes(za, zip_uint64_t(index), 0, &opsys, &attributes) == 0) {
        if (opsys == ZIP_OPSYS_UNIX) {
            // The Unix mode sits in the upper 16 bits; for example, 0100755 gives type S_IFREG and
            // sets the executable flag. A type of 0 passes as unknown.
            const mode_t mode = mode_t(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return (type == S_IFLNK ? QStringLiteral("link entry: ") : QStringLiteral("special entry: ")) + shown;
            entry->directory = entry->directory || type == S_IFDIR;
            entry->executable = (mode & 0111) != 0;
        } else if (opsys == ZIP_OPSYS_DOS && (attributes & 0x10)) {
            entry->directory = true;
        }
    }
    // Directories return before the encryption and size checks; one whose parts are empty, such as
    // "./", means the root itself.
    if (entry->directory)
        return QString();
    // For example, a file entry named just ".".
    if (entry->parts.isEmpty())
        return QStringLiteral("entry without a file name: ") + shown;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return QStringLiteral("encrypted entry: ") + shown;
    if (!(st.valid & ZIP_STAT_SIZE))
        return QStringLiteral("entry without size: ") + shown;
    // Clamping keeps the sum in inspect() from turning negative on a huge declared size.
    entry->size = st.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                             : qint64(st.size);
    return QString();
}

// Creates the folders of `parts` under `root` (which exists), never through
// a link; the directory path, or an empty text with `error` set.
QString makeFolders(const QString &root, const QStringList &parts, QString *error)
{
    // Each component is created 0755 and then checked with lstat, so a link standing in the path
    // stops the walk before anything is made through it. With empty `parts`, root comes back
    // unchanged. `error` must not be null.
    QString dir = root;
    for (const QString &part : parts) {
        dir += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(dir);
        if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST) {
            *error = QStringLiteral("cannot create ") + dir;
            return QString();
        }
        struct stat st;
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *error = dir + QStringLiteral(" is not a folder");
            return QString();
        }
    }
    return dir;
}

// Loops over short writes and retries on EINTR; a zero-byte write counts as failure so the loop
// cannot spin.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Copies entry `index` into a new file at `target`; counts its real bytes
// against `budget`.
QString extractFile(const LazyZip::Api *zip, zip_t *za, zip_int64_t index, const QString &target, bool executable,
                    qint64 &budget)
{
    // The entry is opened before the target file, so a read failure leaves nothing on disk.
    zip_file_t *zf = zip->fopen_index(za, zip_uint64_t(index), 0);
    if (!zf)
        return QStringLiteral("cannot read an entry: ") + QString::fromLocal8Bit(zip->strerror(za));
    const QByteArray native = QFile::encodeName(target);
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, executable ? 0755 : 0644);
    if (fd < 0) {
        zip->fclose(zf);
        return QStringLiteral("cannot create ") + target;
    }
    constexpr zip_uint64_t BufferSize = 256 * 1024;
    std::unique_ptr<char[]> buffer(new char[BufferSize]);
    QString error;
    for (;;) {
        const zip_int64_t n = zip->fread(zf, buffer.get(), BufferSize);
        if (n < 0) {
            error = QStringLiteral("cannot read an entry: ") + QString::fromLocal8Bit(zip->file_strerror(zf));
            break;
        }
        if (n == 0)
            break;
        // The budget counts bytes actually decompressed, not declared sizes. With 100 bytes left
        // and a 256 KiB chunk, extraction stops before writing.
        if (n > budget) {
            error = QStringLiteral("archive unpacks to more than the limit");
            break;
        }
        budget -= n;
        if (!writeAll(fd, buffer.get(), n)) {
            error = QStringLiteral("cannot write ") + target;
            break;
        }
    }
    // A close failure is reported only when nothing failed before it.
    if (::close(fd) != 0 && error.isEmpty())
        error = QStringLiteral("cannot write ") + target;
    zip->fclose(zf);
    // On any failure the partly written file is removed.
    if (!error.isEmpty())
        ::unlink(native.constData());
    return error;
}

} // namespace

QString inspect(const QString &zipPath, const QdZipLimits &limits)
{
    const LazyZip::Api *zip = LazyZip::api();
    if (!zip)
        return QStringLiteral("zip archives cannot be read here: ") + LazyZip::loadError();
    int openError = 0;
    zip_t *za = zip->open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &openError);
    if (!za)
        return QStringLiteral("not a readable zip archive");
    QString problem;
    const zip_int64_t count = zip->get_num_entries(za, 0);
    // A negative count is a libzip error; both cases refuse the archive.
    if (count < 0 || count > limits.maxEntries)
        problem = QStringLiteral("too many entries");
    qint64 total = 0;
    QSet<QString> files;
    for (zip_int64_t i = 0; problem.isEmpty() && i < count; ++i) {
        Entry entry;
        problem = readEntry(zip, za, i, &entry);
        if (!problem.isEmpty() || entry.directory)
            continue;
        // Each size is capped at maxTotalBytes + 1, and the loop stops at the first excess, so
        // `total` stays under 2 * (limit + 1) and cannot overflow.
        total += qMin(entry.size, limits.maxTotalBytes + 1);
        if (entry.size > limits.maxTotalBytes || total > limits.maxTotalBytes) {
            problem = QStringLiteral("archive unpacks to more than the limit");
            break;
        }
        // Duplicates are compared on the cleaned parts, so "a/./b" and "a//b" collide. Directory
        // entries are not compared.
        const QString path = entry.parts.join(QLatin1Char('/'));
        if (files.contains(path)) {
            problem = QStringLiteral("two entries for ") + path.left(200);
            break;
        }
        files.insert(path);
    }
    // discard closes the archive without writing anything back.
    zip->discard(za);
    return problem;
}

QString extract(const QString &zipPath, const QString &destDir, const QdZipLimits &limits)
{
    // The archive is re-inspected, so extract() applies the same refusals when it is called on its
    // own.
    const QString problem = inspect(zipPath, limits);
    if (!problem.isEmpty())
        return problem;
    // Not null here, because inspect() returned empty text only after api() succeeded.
    const LazyZip::Api *zip = LazyZip::api();
    int openError = 0;
    zip_t *za = zip->open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &openError);
    if (!za)
        return QStringLiteral("not a readable zip archive");
    const QString root = QDir::cleanPath(destDir);
    // inspect() checked declared sizes; this budget checks the real bytes, shared across all
    // files.
    qint64 budget = limits.maxTotalBytes;
    QString error;
    const zip_int64_t count = zip->get_num_entries(za, 0);
    for (zip_int64_t i = 0; error.isEmpty() && i < count; ++i) {
        Entry entry;
        error = readEntry(zip, za, i, &entry);
        if (!error.isEmpty())
            break;
        if (entry.directory) {
            // A failure lands in `error` and ends the loop through its condition.
            makeFolders(root, entry.parts, &error);
            continue;
        }
        // readEntry() guarantees at least one part for a file, so takeLast() has something to
        // take.
        const QString name = entry.parts.takeLast();
        const QString dir = makeFolders(root, entry.parts, &error);
        if (dir.isEmpty())
            break;
        // Entry flags come from the archive; a file without Unix mode bits is written 0644.
        error = extractFile(zip, za, i, dir + QLatin1Char('/') + name, entry.executable, budget);
    }
    zip->discard(za);
    return error;
}

} // namespace UpdaterZip

namespace UpdaterInstall
{

namespace
{
// Removes what stands at `path` (a link or a file itself, a directory with
// everything in it); true when nothing is left there.
bool removeUnpacked(const QString &path)
{
    // isSymLink is tested first, so a link to a directory is deleted itself and its target's
    // contents are left alone.
    const QFileInfo existing(path);
    if (existing.isSymLink() || existing.isFile())
        return QFile::remove(path);
    if (existing.isDir())
        return QDir(path).removeRecursively();
    return true;
}
} // namespace

// For example, "setup.zip" gives "setup.zip.unpacked".
QString unpackDirName(const QString &fileName)
{
    return fileName + QStringLiteral(".unpacked");
}

PreparedInstaller prepare(const DownloadableFileInfo &info, const QString &downloadDir, const QdZipLimits &limits)
{
    PreparedInstaller out;
    // Returns a copy of `out` with `ok` cleared, so every early exit carries its reason.
    auto fail = [&out](const QString &text) {
        out.ok = false;
        out.error = text;
        return out;
    };
    if (downloadDir.isEmpty() || !UpdaterPaths::isPlainFileName(info.fileName))
        return fail(QStringLiteral("no valid file to install"));
    const QString dir = QDir::cleanPath(QDir(downloadDir).absolutePath());
    const QString file = dir + QLatin1Char('/') + info.fileName;
    if (!UpdaterPaths::isOwnRegularFile(file))
        return fail(QStringLiteral("the downloaded file is missing or not a regular file"));
    const UpdaterHash::FileHashes hashes = UpdaterHash::hashFile(file);
    // Both hashes must match; a failed read counts as a mismatch.
    if (!hashes.ok || !UpdaterHash::sameHex(hashes.md5, info.md5) || !UpdaterHash::sameHex(hashes.sha1, info.sha1))
        return fail(QStringLiteral("the downloaded file does not match its hashes"));
    // Set before the branch, so both the unzipped and the zipped result carry it.
    out.workingDirectory = dir;

    if (!info.zipped) {
        // An empty exe2Start is accepted and means the download itself.
        if (!info.exe2Start.isEmpty() && info.exe2Start != info.fileName)
            return fail(QStringLiteral("the executable of an unzipped download must be the download itself"));
        out.program = file;
        out.programSha1 = hashes.sha1;
        out.ok = true;
        return out;
    }

    // Whatever stands where the archive unpacks (left from an earlier run,
    // or this archive's own files when it is refused halfway) goes: nothing
    // of a refused archive stays in the download directory.
    const QString unpackDir = dir + QLatin1Char('/') + unpackDirName(info.fileName);
    // Cleared before any other check, so leftovers go even when this archive is then refused.
    if (!removeUnpacked(unpackDir))
        return fail(QStringLiteral("cannot clear ") + unpackDir);
    if (!UpdaterPaths::isSafeRelativePath(info.exe2Start))
        return fail(QStringLiteral("no safe executable name for the zipped download"));
    // Used only once unpackDir has been created by this call; earlier exits use `fail`.
    const auto refuse = [&fail, &unpackDir](const QString &text) {
        removeUnpacked(unpackDir);
        return fail(text);
    };
    // Inspecting before mkdir means a refused archive creates no directory.
    const QString problem = UpdaterZip::inspect(file, limits);
    if (!problem.isEmpty())
        return fail(QStringLiteral("archive refused: ") + problem);
    // EEXIST is not tolerated: the directory must be newly made after the removal above.
    if (::mkdir(QFile::encodeName(unpackDir).constData(), 0700) != 0)
        return fail(QStringLiteral("cannot create ") + unpackDir);
    const QString unpackError = UpdaterZip::extract(file, unpackDir, limits);
    if (!unpackError.isEmpty())
        return refuse(QStringLiteral("the archive could not be unpacked: ") + unpackError);
    // The archive's folders are kept: the executable is found by its path
    // inside the archive.
    const QString program = QDir::cleanPath(unpackDir + QLatin1Char('/') + info.exe2Start);
    // Equality catches an exe2Start that resolves to the directory itself, such as ".".
    if (!UpdaterPaths::isInsideDir(unpackDir, program) || program == unpackDir)
        return refuse(QStringLiteral("the executable lies outside the unpacked directory"));
    if (!UpdaterPaths::isOwnRegularFile(program))
        return refuse(QStringLiteral("the archive holds no regular file ") + info.exe2Start);
    // A second test on resolved paths: a link inside the archive folders that points elsewhere
    // fails here even when the textual test passed.
    const QString canonicalDir = QFileInfo(unpackDir).canonicalFilePath();
    const QString canonicalProgram = QFileInfo(program).canonicalFilePath();
    if (canonicalDir.isEmpty() || !canonicalProgram.startsWith(canonicalDir + QLatin1Char('/')))
        return refuse(QStringLiteral("the executable lies outside the unpacked directory"));
    // This gives 0755 whatever mode the archive recorded.
    if (!QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
        return refuse(QStringLiteral("cannot make the executable runnable"));
    // The hash is taken after chmod, on the exact bytes that verifyBeforeLaunch() will compare.
    const UpdaterHash::FileHashes programHashes = UpdaterHash::hashFile(program);
    if (!programHashes.ok)
        return refuse(QStringLiteral("cannot read the executable"));
    out.program = program;
    out.programSha1 = programHashes.sha1;
    out.ok = true;
    return out;
}

// Containment is checked against workingDirectory, the download directory, which also holds the
// unpack directory of a zipped download.
bool verifyBeforeLaunch(const PreparedInstaller &prepared, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!prepared.ok || prepared.program.isEmpty())
        return fail(QStringLiteral("nothing prepared"));
    if (!UpdaterPaths::isInsideDir(prepared.workingDirectory, prepared.program))
        return fail(QStringLiteral("the executable lies outside the download directory"));
    if (!UpdaterPaths::isOwnRegularFile(prepared.program))
        return fail(QStringLiteral("the executable is no longer an own regular file"));
    const UpdaterHash::FileHashes hashes = UpdaterHash::hashFile(prepared.program);
    // A file replaced or altered since prepare() gets a different SHA-1 and is refused.
    if (!hashes.ok || !UpdaterHash::sameHex(hashes.sha1, prepared.programSha1))
        return fail(QStringLiteral("the executable changed after it was verified"));
    return true;
}

} // namespace UpdaterInstall
