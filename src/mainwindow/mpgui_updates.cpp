// Update checks and the updater's results, notification balloons, the
// rebranding refresh and menu actions of the main window.
#include "mpgui.h"

#include "calls/callcontroller.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "phone/phonebackends.h"
#include "session/pbxsession.h"
#include "settings/msettings.h"
#include "settingsview/msettingsdialog.h"
#include "updater/updaterutils.h"
#include "updater/updatescheduler.h"
#include "widgets/balloonboard.h"
#include "widgets/wdgballoonmessage.h"
#include "windowrules.h"

#include <QMetaMethod>

namespace
{
// Where sendLogToSupport() addresses its e-mail.
const char SupportAddress[] = "support@deskline.invalid";
} // namespace

// Emits sigCheckUpdates to ask for the check, then starts the check timer again, so a manual check
// and a timed one both re-arm it. The result comes back through onNoUpdatesFound,
// onUpdatesCanceled, onUpdatesError or onUpdatesAvailable.
void MPGui::checkUpdates()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Checking for updates...";
    emit sigCheckUpdates();
    startCheckUpdatesTimer();
}

void MPGui::onNoUpdatesFound()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "No updates found";
}

void MPGui::onUpdatesCanceled()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Update has been canceled by user";
}

void MPGui::onUpdatesError(const QString &error)
{
    logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Got error during update:" << error;
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Critical;
    msg.title = windowTitleText + QStringLiteral(" - ") + tr("Aggiornamento fallito");
    msg.text = tr("Si è verificato un errore durante l'aggiornamento di %1.\nContattare l'amministratore di "
                  "sistema.\nErrore: %2")
                   .arg(MSETTINGS::getLongApplicationName(), error);
    msg.buttons = QMessageBox::Ok;
    // Reached through a queued connection: the updater's delivery has
    // returned by now.
    prompts().message(this, msg);
}

// The offer is a balloon, not a dialog. Its sigStartUpgrade reaches startUpgrade only when
// openBalloon sees the info's type as UpdateBalloon.
void MPGui::onUpdatesAvailable(const QString &version)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "An update is available, new version is:" << version;
    openBalloon(tr("Nuova versione disponibile: %1\nAggiornare ora?").arg(version),
                Balloon::UpdatesBaloonInfo(version));
}

void MPGui::startUpgrade(const QString &version)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Starting upgrade to last available version:" << version;
    emit sigStartUpgrade();
}

// Returns null when there is no balloon board or the board opens nothing, and then no call or
// upgrade is wired. Callers must allow for a null result.
wdgBalloonMessage *MPGui::openBalloon(const QString &message, const Balloon::BalloonInfo &info)
{
    if (!balloons)
        return nullptr;
    // True only in desk phone mode with a phone backend that reports a desk phone. Every other
    // mode passes false.
    const bool deskPhone = appMode == MSETTINGS::AppModeDeskPhone && phones && phones->deskPhone();
    wdgBalloonMessage *balloon = balloons->openBalloon(message, info, appMode, deskPhone);
    if (!balloon)
        return nullptr;

    // A balloon that offers a call dials it: a colleague free again as an
    // extension, a copied number as an outside number.
    CallController *calling = controller;
    // The controller is the connection's context object, so each wiring is dropped when the
    // controller is destroyed. Extension balloons dial with the internal prefix and copy-to-call
    // balloons with the external one. Any other balloon type gets no call wiring.
    if (info.type == Balloon::ExtenAvailableBalloon && calling)
        connect(balloon, &wdgBalloonMessage::sigStartAudioCallSelected, calling,
                [calling](const QString &number) { calling->startCall(number, CTILIB::PrefixInternal); });
    else if (info.type == Balloon::CopyToCallBalloon && calling)
        connect(balloon, &wdgBalloonMessage::sigStartAudioCallSelected, calling,
                [calling](const QString &number) { calling->startCall(number, CTILIB::PrefixExternal); });
    else if (info.type == Balloon::UpdateBalloon)
        connect(balloon, &wdgBalloonMessage::sigStartUpgrade, this, &MPGui::startUpgrade);
    return balloon;
}

void MPGui::refreshRebrandingPack()
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Asking for rebranding package refresh";
    // Without the library or an up session, the refresh is skipped silently and no download is
    // asked for.
    if (!ctiLib || !session || !session->isUp())
        return;
    // The checksum of the pack file now on disk goes with the request, along with the directory
    // the download is written to.
    const QString md5 = Utils::md5sumFile(MSETTINGS::getRebrandingPackFile());
    ctiLib->downloadRebrandingPackage(md5, MSETTINGS::getRebrandingDirPath());
}

void MPGui::onRebrandingDownloadCompleted(const QString &file)
{
    const RebrandingPack::Outcome outcome =
        rebranding.applyDownload(file, MSETTINGS::getRebrandingPackFile(), MSETTINGS::getRebrandingDirPath());
    // Only an outcome other than Kept changes what is shown.
    if (outcome == RebrandingPack::Outcome::Kept)
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Rebranding package has changed, reloading assets...";
    reloadRebrandedAssets();
}

// Icons are rebuilt before the tray icon is updated, because updateTrayIcon picks one of those
// icons. The background is reloaded last.
void MPGui::reloadRebrandedAssets()
{
    updateStrings();
    createIcons();
    updateTrayIcon();
    reloadBackgroundImage();
}

QUrl MPGui::supportMailUrl()
{
    // Built once: the product name and the settings directory are fixed for
    // the life of the process by the time the user asks.
    static const QUrl url =
        WindowRules::supportMailUrl(QString::fromLatin1(SupportAddress), MSETTINGS::getLongApplicationName(),
                                    QStringLiteral("%1/mphone.log").arg(MSETTINGS::getSettingsDirPath()));
    return url;
}

void MPGui::sendLogToSupport()
{
    prompts().openUrl(supportMailUrl());
}

void MPGui::openVeloraPbxUrl()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Opening of the PBX web page requested: no page is opened";
}

void MPGui::onApiRestErrorReceived(QString text)
{
    // Through showNotice the warning lasts 5000 ms. Without a tray icon nothing is shown, and
    // without a system tray it becomes a balloon two event-loop turns later. The log line is
    // written either way.
    showNotice(text, QSystemTrayIcon::Warning, 5000);
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "API Rest error message received:" << text;
}
