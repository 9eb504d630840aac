/*
 * Specialises CheckUpdateDlg as the program's updater. At construction the product key may switch
 * to a portable variant, chosen by where the executable lives, and automatic updating starts off.
 * setAutoUpdate adds or removes two self-connections. One makes every reported version start a
 * download, and the other turns every error into canceled.
 */
#include "updaterdlg.h"

#include "uniqlogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

UpdaterDlg::UpdaterDlg(const QString &key, QUFW::ProductBranch::ProdBranchType branch, const QString &applicationName,
                       const QString &version, const QUrl &server, const QString &downloadDir,
                       const QString &loggerName, const QString &logDir, const WriterConfig &writerConfig,
                       ProgramStarter &starter, QObject *parent)
    : CheckUpdateDlg(key, branch, applicationName, version, server, downloadDir, loggerName, logDir, writerConfig,
                     starter, parent)
{
    // The decision depends only on the executable's path and the home directory, checked once at
    // construction.
    const QString newKey = effectiveKey(key, QCoreApplication::applicationFilePath(), QDir::homePath());
    if (newKey != key) {
        if (updaterLogger) {
            *updaterLogger << UNQL::LOG_INFO << Q_FUNC_INFO
                           << "Application is installed under user home directory. Switching the Updater key to "
                              "the portable version..."
                           << UNQL::eom;
            *updaterLogger << UNQL::LOG_INFO << Q_FUNC_INFO << "NEW Updater key:" << newKey << UNQL::eom;
        }
        setProductUid(newKey);
    }
    autoUpdate = false;
}

QString UpdaterDlg::effectiveKey(const QString &key, const QString &programFile, const QString &homeDir)
{
    const QFileInfo program(programFile);
    // A missing or read-only program file keeps the key, since an update could not replace it.
    if (!program.exists() || !program.isWritable())
        return key;
    const QString programPath = program.canonicalFilePath();
    // Canonical paths resolve symlinks on both sides. An empty home path (unresolvable) keeps the
    // key.
    const QString homePath = QFileInfo(homeDir).canonicalFilePath();
    if (homePath.isEmpty() || !programPath.startsWith(homePath, Qt::CaseSensitive))
        return key;
    // For example the key "K" becomes "K-PORTABLE".
    return QStringLiteral("%1-PORTABLE").arg(key);
}

void UpdaterDlg::setAutoUpdate(bool on)
{
    // Only a change acts, so connect and disconnect calls always come in matching pairs.
    if (on == autoUpdate)
        return;
    autoUpdate = on;
    if (on) {
        // Qt::UniqueConnection keeps duplicate connections from forming, so startDownload runs
        // once per report.
        connect(this, &CheckUpdateDlg::newVersionAvailable, this, &CheckUpdateDlg::startDownload, Qt::UniqueConnection);
        connect(this, &CheckUpdateDlg::error, this, &CheckUpdateDlg::canceled, Qt::UniqueConnection);
    } else {
        disconnect(this, &CheckUpdateDlg::newVersionAvailable, this, &CheckUpdateDlg::startDownload);
        disconnect(this, &CheckUpdateDlg::error, this, &CheckUpdateDlg::canceled);
    }
}
