/*
 * Puts a downloaded rebranding pack in the pack's place and brings the assets directory in line
 * with it. The old pack is moved aside under a spare name and restored if the new one cannot take
 * its place. Then the pack is unzipped into the directory, or the directory's files are dropped
 * when no pack is left. A function given to setRenameFunction() replaces QFile::rename() for the
 * renames applyDownload() makes; unpack() always uses QFile::rename().
 */
#include "rebrandingpack.h"

#include "base/globallogger.h"
#include "ext/filecompressor/qdfilecompressor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

void RebrandingPack::setRenameFunction(RenameFunction rename)
{
    renameFunction = std::move(rename);
}

bool RebrandingPack::rename(const QString &from, const QString &to) const
{
    return renameFunction ? renameFunction(from, to) : QFile::rename(from, to);
}

RebrandingPack::Outcome RebrandingPack::applyDownload(const QString &downloaded, const QString &pack,
                                                      const QString &dir) const
{
    // Absolute paths are compared, so a download already lying at the pack's path skips the move
    // and only syncs the directory.
    const bool ownPath = QFileInfo(downloaded).absoluteFilePath() == QFileInfo(pack).absoluteFilePath();
    if (!ownPath) {
        const QFileInfo download(downloaded);
        // A missing or zero-byte download leaves both the pack and the assets as they are; an
        // empty file is deleted.
        if (!download.isFile() || download.size() <= 0) {
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                       << "Rebranding download missing or empty, keeping the current pack:"
                                       << downloaded;
            if (download.isFile())
                QFile::remove(downloaded);
            return Outcome::Kept;
        }
        // The current pack steps aside under a spare name and comes back
        // when the new one cannot take its place.
        const QString spare = pack + QStringLiteral(".previous");
        const bool hadPack = QFileInfo::exists(pack);
        if (hadPack) {
            // A spare left from an earlier run is removed first, since QFile::rename() does not
            // overwrite an existing file.
            QFile::remove(spare);
            if (!rename(pack, spare)) {
                logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Cannot move the current rebranding pack aside:" << pack;
                QFile::remove(downloaded);
                return Outcome::Kept;
            }
        }
        if (!rename(downloaded, pack)) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Cannot put the new rebranding pack in place:" << pack;
            // The outcome stays Kept even when putting the old pack back fails; the failure is
            // only logged.
            if (hadPack && !rename(spare, pack))
                logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Cannot restore the previous rebranding pack:" << spare;
            QFile::remove(downloaded);
            return Outcome::Kept;
        }
        if (hadPack)
            QFile::remove(spare);
    }

    // Also reached when the download was the pack itself and it is gone: a removed pack takes its
    // assets with it.
    if (!QFileInfo::exists(pack)) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "The rebranding package has been removed, synchronizing...";
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Dropping old assets...";
        dropAssets(dir);
        return Outcome::Removed;
    }
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Got new rebranding package, unzipping it...";
    if (unpack(pack, dir)) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "The new rebranding package has been unzipped";
        return Outcome::Unzipped;
    }
    logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Failed to unzip" << pack << "into" << dir;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Dropping old assets...";
    // A failed unpack may have moved some new files already, so the directory is emptied rather
    // than left mixed.
    dropAssets(dir);
    return Outcome::UnzipFailed;
}

bool RebrandingPack::unpack(const QString &pack, const QString &dir)
{
    // Unpacked beside the directory first: an entry named like the pack
    // must not overwrite the archive while it is being read, nor replace it.
    QTemporaryDir staging(QDir(dir).filePath(QStringLiteral(".unpack-XXXXXX")));
    // Any non-zero result from the compressor counts as failure; the staging directory is deleted
    // with its QTemporaryDir when the function returns.
    if (!staging.isValid() || QdFileCompressor::uncompressZipFile(pack, staging.path()) != 0)
        return false;
    const QString packName = QFileInfo(pack).fileName();
    QDir target(dir);
    QDir staged(staging.path());
    // Only files at the top of the staging directory are moved; subdirectories are deleted with
    // it.
    const QStringList names = staged.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    bool ok = true;
    for (const QString &name : names) {
        if (name == packName || name == packName + QStringLiteral(".previous")) {
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Rebranding pack entry skipped:" << name;
            continue;
        }
        // The old file is removed first because a rename onto it would fail. One failed move makes
        // the result false, but the remaining files are still moved.
        target.remove(name);
        if (!QFile::rename(staged.filePath(name), target.filePath(name)))
            ok = false;
    }
    return ok;
}

void RebrandingPack::dropAssets(const QString &dir)
{
    QDir d(dir);
    // Removes files only, hidden and system ones included; subdirectories stay.
    const QStringList files = d.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : files)
        d.remove(name);
}
