/*
 * Drives one version check and what follows it. checkUpdates shows or hides the progress dialog
 * and starts BaseUpdater's request after a delay. BaseUpdater's outcome signals land in the on*
 * slots, which compare application versions and end in exactly one of noNewVersionAvailable,
 * newVersionAvailable, error, canceled or upgradeStarted. updateAvailable and installerOutdated,
 * set by those slots, then steer startDownload: it either downloads first or launches the stage-2
 * updater directly. The progress dialog has no parent and the logger is created here, so the
 * destructor releases both.
 */
#include "checkupdatedlg.h"

#include "uniqlogger.h"
#include "updater/updaterutils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QTimer>

#include <climits>

CheckUpdateDlg::CheckUpdateDlg(const QString &key, QUFW::ProductBranch::ProdBranchType branch, const QString &labelText,
                               const QString &version, const QUrl &server, const QString &downloadDir,
                               const QString &loggerName, const QString &logDir, const WriterConfig &writerConfig,
                               ProgramStarter &starter, QObject *parent)
    : BaseUpdater(key, starter, parent), m_server(server), m_labelText(labelText)
{
    // The logger first, so that what the settings report reaches its file.
    createLogger(loggerName, logDir, writerConfig);
    // The configuration is applied to BaseUpdater before setUp, which logs these values back
    // through the getters.
    setServerUrl(server);
    setProductBranchToQuery(branch);
    setAppVersion(version);
    setDownloadDir(downloadDir);
    setUp(labelText);
}

CheckUpdateDlg::CheckUpdateDlg(const QString &key, QUFW::ProductBranch::ProdBranchType branch, const QString &labelText,
                               const QString &version, const QUrl &server, const QString &downloadDir,
                               const QString &loggerName, const QString &logDir, ProgramStarter &starter,
                               QObject *parent)
    : CheckUpdateDlg(key, branch, labelText, version, server, downloadDir, loggerName, logDir, WriterConfig(), starter,
                     parent)
{
}

void CheckUpdateDlg::createLogger(const QString &loggerName, const QString &logDir, const WriterConfig &writerConfig)
{
    // The file logger is created only once; a logger already set is kept.
    if (!updaterLogger) {
        UniqLogger *ul = UniqLogger::instance(loggerName, 0);
        ul->setEncasingChars(QLatin1Char('['), QLatin1Char(']'));
        ul->setSpacingChar(QLatin1Char(' '));
        ul->setTimeStampFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        updaterLogger =
            ul->createFileLogger(QStringLiteral("UPDATER"), logDir + QStringLiteral("/updater.log"), writerConfig);
        setUpdaterLog(updaterLogger);
    }
}

void CheckUpdateDlg::setUp(const QString &labelText)
{
    // The stage-2 updater is started as this same executable with the "-s" argument.
    setStage2Arguments({QCoreApplication::applicationFilePath(), QStringLiteral("-s")});
    log(UNQL::LOG_INFO, QStringLiteral("Updater server URL: ") + m_server.toString());
    log(UNQL::LOG_INFO, QStringLiteral("Updater key: ") + getProductUid());
    log(UNQL::LOG_INFO, QStringLiteral("Branch type: ") + QString::number(getBranch()));
    log(UNQL::LOG_INFO, QStringLiteral("App version: ") + getAppVersion());
    log(UNQL::LOG_INFO, QStringLiteral("Download dir: ") + getDownloadDir());

    // With range 0..0 the dialog shows a busy indicator until onDownloadProgress sets a real
    // range. It has no parent, so it is a top-level window owned by this object.
    m_progress = new QProgressDialog(labelText, tr("Annulla"), 0, 0, nullptr);
    m_progress->setObjectName(QStringLiteral("updateProgressDialog"));
    m_progress->setLabelText(tr("Recupero lista aggiornamenti..."));
    m_progress->setMinimumDuration(500);
    m_progress->setMinimumWidth(400);
    m_progress->setAutoClose(true);
    // Auto-reset is off, so reaching the maximum does not reset the dialog; it is reset explicitly
    // at each outcome.
    m_progress->setAutoReset(false);
    m_progress->setModal(modal);
    // Nothing is shown until a check or a download asks for it.
    m_progress->reset();

    // Each outcome signal of BaseUpdater maps to one slot below, and every slot resets the
    // progress dialog.
    connect(this, &BaseUpdater::newVersionFound, this, &CheckUpdateDlg::onNewVersion);
    connect(this, &BaseUpdater::versionCheckFailed, this, &CheckUpdateDlg::onUpdaterVersionCheckFailed);
    connect(this, &BaseUpdater::noNewVersionFound, this, &CheckUpdateDlg::onUpdaterVersionIsUpToDate);
    connect(this, &BaseUpdater::externalProcessFailed, this, &CheckUpdateDlg::onS2Failed);
    connect(this, &BaseUpdater::externalProcessLaunched, this, &CheckUpdateDlg::onS2Launched);
    connect(m_progress, &QProgressDialog::canceled, this, &CheckUpdateDlg::onCanceled);
    connect(this, &BaseUpdater::bytesReceived, this, &CheckUpdateDlg::onDownloadProgress);
    connect(this, &BaseUpdater::newVersionDownloaded, this, &CheckUpdateDlg::onDownloadFinished);
    connect(this, &BaseUpdater::downloadFailed, this, &CheckUpdateDlg::onDownloadFailed);
}

CheckUpdateDlg::~CheckUpdateDlg()
{
    if (m_progress) {
        // The dialog is disconnected first, so closing it cannot deliver canceled to an object
        // being destroyed. It has no parent, so it is deleted explicitly.
        m_progress->disconnect(this);
        m_progress->close();
        m_progress->deleteLater();
    }
    // The pointer is cleared in BaseUpdater before the logger is deleted, so the base class is not
    // left holding a deleted logger.
    setUpdaterLog(nullptr);
    delete updaterLogger;
    updaterLogger = nullptr;
}

void CheckUpdateDlg::log(int priority, const QString &text)
{
    logLine(priority, text);
}

void CheckUpdateDlg::setCheckTiming(int delayMs, int timeoutMs)
{
    // A negative delay is clamped to 0, while the timeout is passed on unchanged.
    m_checkDelayMs = qMax(0, delayMs);
    m_checkTimeoutMs = timeoutMs;
}

void CheckUpdateDlg::setModalDialog(bool isModal)
{
    modal = isModal;
    if (m_progress)
        m_progress->setModal(isModal);
}

void CheckUpdateDlg::setHiddenCheck(bool hidden)
{
    hiddenCheck = hidden;
    // An already visible dialog is hidden at once, not only at the next check.
    if (hidden && m_progress && m_progress->isVisible())
        m_progress->hide();
}

void CheckUpdateDlg::resetProgress()
{
    if (m_progress)
        m_progress->reset();
}

void CheckUpdateDlg::checkUpdates()
{
    prepareTrust();
    if (m_progress) {
        if (hiddenCheck)
            m_progress->hide();
        else
            m_progress->show();
    }
    // The timer uses this object as context, so the request is dropped if the object is destroyed
    // during the delay.
    QTimer::singleShot(m_checkDelayMs, this, [this] { checkForNewVersion(m_checkTimeoutMs); });
}

void CheckUpdateDlg::startDownload()
{
    // This does nothing unless reportNewVersion has set updateAvailable.
    if (!updateAvailable)
        return;
    // When the installer is current, no download is needed and stage 2 starts right away.
    // Otherwise the new installer is downloaded first, and onDownloadFinished follows when it
    // arrives.
    if (!installerOutdated) {
        launchStage2Updater();
        return;
    }
    if (m_progress)
        m_progress->setLabelText(tr("Scaricamento componenti aggiuntivi..."));
    downloadNewVersion();
}

bool CheckUpdateDlg::compareAppVersion(const DownloadableFileInfo &info)
{
    log(UNQL::LOG_INFO, QStringLiteral("local app version: ") + getAppVersion());
    log(UNQL::LOG_INFO, QStringLiteral("remote app version ") + info.appVersion);
    const bool upToDate = UpdaterVersion::isUpToDate(getAppVersion(), info.appVersion);
    // The warning covers strings that differ but still count as up to date, such as a newer local
    // version or "1.2" against "1.2.0".
    if (getAppVersion() != info.appVersion) {
        if (upToDate)
            log(UNQL::LOG_WARNING,
                QStringLiteral("Local app version is newer(?) than remote one, no update was found."));
        else
            log(UNQL::LOG_INFO, QStringLiteral("Local app version is older than remote one, an update is available."));
    }
    return upToDate;
}

void CheckUpdateDlg::reportNewVersion()
{
    const QString version = latestFileInfo().appVersion;
    log(UNQL::LOG_INFO, QStringLiteral("New application version available: ") + version);
    updateAvailable = true;
    emit newVersionAvailable(version);
}

void CheckUpdateDlg::onNewVersion()
{
    log(UNQL::LOG_DBG, QStringLiteral("New updater version available!"));
    // The flag is set even when no app update follows, so a later startDownload downloads the
    // installer before launching it.
    installerOutdated = true;
    if (compareAppVersion(latestFileInfo())) {
        log(UNQL::LOG_INFO, QStringLiteral("New updater version available, but application version is "
                                           "up-to-date... Nothing to do..."));
        resetProgress();
        emit noNewVersionAvailable();
        return;
    }
    reportNewVersion();
}

void CheckUpdateDlg::onUpdaterVersionIsUpToDate()
{
    log(UNQL::LOG_DBG, QStringLiteral("Updater version is already up-to-date. Checking for app version..."));
    // installerOutdated is left as it was, so startDownload can skip the download and launch stage
    // 2 directly.
    if (!compareAppVersion(latestFileInfo())) {
        reportNewVersion();
        return;
    }
    log(UNQL::LOG_INFO, QStringLiteral("Both updater and application version are up-to-date... Nothing to do..."));
    resetProgress();
    emit noNewVersionAvailable();
}

void CheckUpdateDlg::onUpdaterVersionCheckFailed()
{
    log(UNQL::LOG_INFO, QStringLiteral("Version check failed. Nothing to do..."));
    resetProgress();
    emit noNewVersionAvailable();
}

void CheckUpdateDlg::onCanceled()
{
    log(UNQL::LOG_INFO, QStringLiteral("Update has been canceled by user"));
    // The dialog's Cancel both stops any transfer in progress and reports canceled to listeners.
    cancelDownload();
    resetProgress();
    emit canceled();
}

void CheckUpdateDlg::onDownloadProgress(qint64 recvd, qint64 total)
{
    if (!m_progress)
        return;
    // The bar counts in int: large files are shown in KiB.
    while (total > INT_MAX || recvd > INT_MAX) {
        total /= 1024;
        recvd /= 1024;
    }
    // An unknown (negative) total is clamped to 0, which shows the busy indicator again.
    m_progress->setRange(0, int(qMax<qint64>(total, 0)));
    m_progress->setValue(int(qMax<qint64>(recvd, 0)));
}

void CheckUpdateDlg::onDownloadFinished()
{
    if (!m_progress)
        return;
    m_progress->setLabelText(tr("Aggiornamento componenti in corso..."));
    m_progress->setRange(0, 0);
    // reset() hides the dialog, because auto-close is on.
    m_progress->reset();
}

void CheckUpdateDlg::onDownloadFailed()
{
    log(UNQL::LOG_CRITICAL, QStringLiteral("An error occurred while downloading the file... Nothing to do..."));
    resetProgress();
    emit error(QStringLiteral("download failed"));
}

void CheckUpdateDlg::onS2Launched()
{
    log(UNQL::LOG_INFO, QStringLiteral("Success launching stage2!"));
    // The logger is flushed so the launch line is written before upgradeStarted is emitted.
    if (updaterLogger)
        updaterLogger->flush();
    resetProgress();
    emit upgradeStarted();
}

void CheckUpdateDlg::onS2Failed()
{
    qDebug() << "An error occurred... Nothing to do...";
    if (updaterLogger)
        updaterLogger->log(UNQL::LOG_CRITICAL, QStringLiteral("An error occurred during Stage2: Nothing to do..."));
    resetProgress();
    emit error(QStringLiteral("stage2 start failed"));
}
