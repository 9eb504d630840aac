// The PBX session of the main window: log-in and the steps after it, the
// user's log-out, the reaction to the end of a connection with the automatic
// reconnection, and the refresh slots that run while the session is up.
#include "mpgui.h"

#include "messaging/chatextensiondirectory.h"

#include "apiserver/apicredentials.h"
#include "apiserver/apiserverport.h"
#include "apiserver/clientapiserver.h"
#include "base/crashhandler.h"
#include "base/exitcodes.h"
#include "base/globallogger.h"
#include "base/programoutput.h"
#include "calls/automaticactionrunner.h"
#include "calls/callcontroller.h"
#include "calls/callmodel.h"
#include "calls/phoneevents.h"
#include "callsview/callcontrol.h"
#include "callsview/calllines.h"
#include "callsview/rapidcall.h"
#include "ctilib.h"
#include "customshortcut.h"
#include "directoryview/directoryactions.h"
#include "directoryview/directorypanel.h"
#include "directoryview/wdgcdrfilter.h"
#include "dlgauthentication.h"
#include "framework/promptservice.h"
#include "framework/qdapplication.h"
#include "framework/sslserver.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/voicemailpanel.h"
#include "phone/phonebackends.h"
#include "queuesview/queuescontroller.h"
#include "queuesview/wdgqueues.h"
#include "session/pbxsession.h"
#include "session/sessionrules.h"
#include "settings/msettings.h"
#include "settingsview/msettingsdialog.h"
#include "updater/updatescheduler.h"
#include "widgets/mpguiassets.h"
#include "widgets/wdgprofileimage.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QHeaderView>
#include <QMovie>
#include <QPixmap>

namespace
{
const QString PbxName = QStringLiteral("PBX");

// Disconnects, closes and releases a long-lived object on the next event-loop
// turn, and clears the pointer that owned it.
template <typename T> void releaseLater(T *&object, QList<QPointer<QObject>> &released)
{
    if (!object)
        return;
    T *old = object;
    object = nullptr;
    old->disconnect();
    old->close();
    old->deleteLater();
    released << QPointer<QObject>(old);
}

// The same, at once (the destructor: no event loop may follow).
template <typename T> void releaseNow(T *&object)
{
    if (!object)
        return;
    T *old = object;
    object = nullptr;
    old->disconnect();
    old->close();
    delete old;
}
} // namespace

using SessionRules::RefreshPeriod;

// Logs the CTI client out, shuts it down and takes it from the window's
// view. Its signals are disconnected first: the log-out must not run the
// window's disconnection handling. The object is kept until the destructor
// has released the subsystems, so whoever was given it never holds a
// dangling client.
void MPGui::shutDownCti()
{
    if (!ctiLib)
        return;
    CtiLib *old = ctiLib;
    ctiLib = nullptr;
    if (phones)
        phones->resetPhoneApi();
    old->disconnect();
    disconnect(old, nullptr, this, nullptr);
    old->logout();
    old->shutdown();
    retiredCti.reset(old);
}

bool MPGui::checkVeloraFwVers(const QString &firmware)
{
    return SessionRules::isFirmwareSupported(firmware);
}

// ---------------------------------------------------------------- log-in

void MPGui::connectToM()
{
    if (!settingsDialog)
        return;
    session->cancelReconnect();
    if (ctiLib && ctiLib->isConnected())
        return;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Connect to MPBX requested";

    if (appMode > MSETTINGS::AppModeSoftphone || appMode < MSETTINGS::AppModeCtiOnly) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Got invalid mode!";
        return;
    }

    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Connecting to VeloraPBX using" << CTILIB::appModeToString(appMode)
                            << "mode...";
    initMctiLib();
    if (!ctiLib) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Missing mctilib pointer";
        return;
    }

    const MctiConfig config = settingsStore->getConfig();
    PbxSession::Attempt attempt;
    attempt.address = settingsStore->getMAddress();
    attempt.username = settingsStore->getMUsername();
    attempt.password = settingsStore->getMPassword();
    attempt.mode = appMode;
    attempt.keepAliveSecs = settingsStore->getChatKeepAliveSendIntervalSecs();
    attempt.dumpMessages = settingsStore->isCtilibMessagesDumpEnabled();
    attempt.identitiesSecs = config.identitiesRefreshTimeoutSecs;
    attempt.codecOrderSecs = config.codecOrderRefreshTimeoutSecs;
    attempt.cdrSecs = config.cdrRefreshTimeoutSecs;
    session->connectClient(*ctiLib, attempt);

    if (trayIcon)
        trayIcon->setToolTip(tr("%1 - connessione in corso...").arg(MSETTINGS::getLongApplicationName()));
}

void MPGui::reconnectToM()
{
    if (!ctiLib) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Missing mctilib pointer";
        return;
    }
    connectToM();
}

void MPGui::onFirmwareRefused(const LoginDetails &details)
{
    // Reported inside the library's delivery of the log-in's answer: the
    // question runs once that has returned.
    prompts().post(this, QStringLiteral("firmwareRefused"), [this, details] { refuseFirmware(details); });
}

void MPGui::refuseFirmware(const LoginDetails &details)
{
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Warning;
    msg.title = windowTitleText + QStringLiteral(" - ") + tr("Versione PBX non compatibile");
    msg.text = tr("Questa versione di %1 richiede che su %2 sia presente una versione firmware uguale o "
                  "superiore alla %3.%4.%5.\nIl programma verrà chiuso.")
                   .arg(windowTitleText, PbxName)
                   .arg(SessionRules::MinFirmwareMajor)
                   .arg(SessionRules::MinFirmwareMinor)
                   .arg(SessionRules::MinFirmwarePatch);
    msg.buttons = QMessageBox::Ok;
    QPointer<MPGui> self(this);
    prompts().message(this, msg);
    if (!self || restartRequested || !settingsDialog)
        return;
    if (!quitApplication(false, true) && ctiLib && ctiLib->isConnected()) {
        // The user stays: leave the incompatible PBX instead of keeping a
        // session that the window does not show. "UserRequest" brings no
        // reconnection.
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Staying with an incompatible PBX firmware: logging out"
                                   << details.firmwareVersion;
        ctiLib->logout();
    }
}

void MPGui::onSessionStarted(const SessionRules::SessionStart &started)
{
    if (!ctiLib || !settingsDialog) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Got NULL m_mctic in connectedToM!!!";
        return;
    }
    const LoginDetails &details = session->login();
    userLastName = details.lastName;
    userFirstName = details.firstName;

    updateStrings();
    const SessionRules::SessionFeatures features = SessionRules::sessionFeatures(started);

    const QString &firmware = started.firmware;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "We connected to a Velora with firmware" << firmware;
    if (!features.visualVoicemail)
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Velora firmware" << firmware << " does not support VisualVoiceMail";
    wdgCdrFilter *cdrFilter = directory ? directory->cdrFilterWidget() : nullptr;
    if (!features.queueGroupCdrFilter) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Velora firmware" << firmware
                                << " does not support queue/group calls in cdr: checkboxes not available";
        if (cdrFilter)
            cdrFilter->disableQueueGroupCheckboxes();
    } else {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Velora firmware" << firmware
                                << " supports queue/group calls in cdr: checkboxes available";
        if (cdrFilter)
            cdrFilter->enableQueueGroupCheckboxes();
    }

    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Successfully Connected to VeloraPBX with username"
                            << ctiLib->getLoginUsername() << " as" << windowTitleText << " client";

    settingsStore->updateAppMode(appMode);
    queuesGui->setUserExtension(details.extension);
    initClientApiServer();

    emit sigSessionStarted(started);

    // Connected look.
    setWindowTitle(windowTitleText);
    wdgPicture->setText(userFirstName.left(1));
    wdgPicture->setBlfVisible(true);
    wdgPicture->setDirty();
    wdgPicture->update();
    lblStatusText->setText(tr("Utente: CONNESSO"));
    lblLedStatus->setPixmap(MPGUI::ledPixmap(icons.ledGreenIcon, QStringLiteral(":/images/led_green.png")));
    if (connectAction)
        connectAction->setEnabled(false);
    if (disconnectAction)
        disconnectAction->setEnabled(true);

    refreshIdentities();
    ctiLib->enableOutlookSupport(CtiLib::hasOutlookSupportBuilt() && settingsStore->isOutlookImportRequested(),
                                 settingsStore->getConfig().excludedOutlookFolders);
    directory->refreshContactsList();
    directory->onCdrFilterChanged(settingsStore->getCdrFilterValue(), icons.cdrFilterOnIcon, icons.cdrFilterOffIcon);
    refreshPeriodicData();

    // Tray.
    if (trayIcon) {
        if (appMode == MSETTINGS::AppModeSoftphone) {
            trayIcon->setToolTip(tr("%1 - Phone non registrato").arg(windowTitleText));
            setIcon(icons.mctiUnregisteredIcon, true);
        } else {
            trayIcon->setToolTip(tr("%1 - connesso").arg(windowTitleText));
            setIcon(icons.mctiRegisteredIcon, true);
        }
    }
    showNotice(tr("Connesso a %1 in modalità %2").arg(PbxName, windowTitleText), QSystemTrayIcon::Information, 4000);

    loadMctiAccount();
    volumesVisible = settingsStore->isVolumesFrameVisible();
    updateVolumesVisibility();
    edtCallerNumber->setFocus();
    update();
}

void MPGui::startReadingApiCredentials()
{
    apiCredentials = ApiCredentials::readInBackground();
}

void MPGui::initClientApiServer()
{
    if (apiServer || !settingsDialog)
        return;

    QdServerConfig config = ApiCredentials::files();
    config.address = QHostAddress::LocalHost;
    config.port = localApiServerPort(settingsStore->getClientApiServerLocalPort());
    config.portMode = 0; // one fixed port, no range
    // Read here if no pool thread has taken it up yet (or if it was never
    // asked for: a future never started counts as cancelled).
    const SslCredentials credentials =
        apiCredentials.isCanceled() ? SslServer::readCredentials(ApiCredentials::files()) : apiCredentials.result();
    config.certificate = credentials.certificate;
    config.privateKey = credentials.privateKey;
    config.acceptSelfSigned = true;
    config.logFileName = QDir(MSETTINGS::getSettingsDirPath()).filePath(QStringLiteral("apiServerLog.txt"));
    config.loggerName = QStringLiteral("APISERVER");
    config.writerConfig.maxFileSize = 100000;
    config.writerConfig.maxFileNum = 2;
    config.writerConfig.writerFlushSecs = 5;
    config.writerConfig.maxMessageNum = 2;
    config.userValue3 = 15;

    apiServer = new ClientApiServer(settingsStore->getMUsername(), settingsStore->getMPassword(), config, this);
    // The call requests go to the call controller, the current call's
    // query to the call model.
    CallController *calling = controller;
    connect(apiServer, &ClientApiServer::sigHangupCallRequested, calling, &CallController::hangupActiveCall,
            Qt::QueuedConnection);
    connect(
        apiServer, &ClientApiServer::sigMakeCallRequested, calling,
        [calling](const QString &number) { calling->startCall(number, CTILIB::PrefixInternal); }, Qt::QueuedConnection);
    connect(apiServer, &ClientApiServer::sigTriggerRecCallRequested, calling, &CallController::triggerRecActiveCall,
            Qt::QueuedConnection);
    // A query: the record is filled before the signal returns.
    connect(apiServer, &ClientApiServer::sigGetCurrentCallInfo, callsModel, &CallModel::getActiveCallInfo,
            Qt::DirectConnection);
    // Transfers of the current call (line -1).
    connect(
        apiServer, &ClientApiServer::sigBlindTransferCallRequested, calling,
        [calling](const QString &target) { calling->unattendedTransferCall(target); }, Qt::QueuedConnection);
    connect(
        apiServer, &ClientApiServer::sigAttendedTransferCallRequested, calling,
        [calling](const QString &target) { calling->attendedTransferCall(target); }, Qt::QueuedConnection);
    connect(
        apiServer, &ClientApiServer::sigQueuesPauseRequested, this, [this](bool pause) { pauseAllQueues(pause); },
        Qt::QueuedConnection);
    connect(apiServer, &ClientApiServer::sigDNDRequested, messaging, &MessagingPanel::enableDnd, Qt::QueuedConnection);
    // A query: the record is filled before the signal returns.
    connect(apiServer, &ClientApiServer::sigGetQueuedCallInfo, queues, &QueuesController::getQueueInfo,
            Qt::DirectConnection);
}

void MPGui::refreshIdentities()
{
    if (!ctiLib || !session->isUp())
        return;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Asking for identities refresh";
    ctiLib->getIdentities();
}

void MPGui::refreshPeriodicData()
{
    if (!ctiLib || !session->isUp())
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Request periodic data from MCtiserver";
    refreshCdr(false);
    refreshVoicemailStatus();
}

// The call history and the mailbox status asked of the PBX; the directory and
// messaging code refine what they ask and when.
void MPGui::refreshCdr(bool force)
{
    if (!ctiLib || !session->isUp())
        return;
    ctiLib->getCDR(force);
}

void MPGui::refreshVoicemailStatus()
{
    if (messaging && session->isUp())
        messaging->voicemail()->refreshVoicemailStatus();
}

void MPGui::onMctiServicesChanged()
{
    if (!ctiLib || !settingsDialog)
        return;
    lblContactsUpdating->setText(tr("Importazione contatti in corso..."));
    ctiLib->enableOutlookSupport(CtiLib::hasOutlookSupportBuilt() && settingsStore->isOutlookImportRequested(),
                                 settingsStore->getConfig().excludedOutlookFolders);
    ctiLib->getContactsList(false, 4);
}

void MPGui::pauseAllQueues(bool pause, const QString &reason)
{
    if (queues && queues->pauseAllQueues(pause, reason))
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Pause/unpause on queues requested due to" << reason;
}

// ---------------------------------------------------------------- log-out and disconnection

void MPGui::disconnectFromM()
{
    if (!ctiLib || !ctiLib->isConnected())
        return;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Disconnect from MPBX requested";
    if (queues && queues->isPauseOnLogoffDue())
        pauseAllQueues(true, QStringLiteral("PauseOnLogoff"));
    ctiLib->logout();
    if (trayIcon)
        trayIcon->setToolTip(tr("%1 - disconnessione in corso...").arg(windowTitleText));
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Disconnecting from VeloraPBX...";
}

void MPGui::onSessionEnded(const SessionRules::SessionEnd &end)
{
    const QString &reason = end.received;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Disconnected from VeloraPBX - Reason:" << reason;
    if (restartRequested)
        return;
    const SessionRules::DisconnectReason &parsed = end.reason;

    setWindowTitle(tr("%1 - disconnesso").arg(MSETTINGS::getLongApplicationName()));
    lblAccountInfo->clear();
    wdgPicture->setProfilePixmap(QPixmap());
    wdgPicture->setPresenceVisible(false);
    wdgPicture->setBlfVisible(false);
    wdgPicture->setText(QStringLiteral("?"));
    wdgPicture->setDirty();
    wdgPicture->update();
    if (messaging)
        messaging->voicemail()->onVoicemailMsgListReceived(VoicemailMessageList());
    lblStatusText->setText(tr("Utente: NON CONNESSO"));
    lblLedStatus->setPixmap(MPGUI::ledPixmap(icons.ledGrayIcon, QStringLiteral(":/images/led_gray.png")));
    if (connectAction)
        connectAction->setEnabled(true);
    if (disconnectAction)
        disconnectAction->setEnabled(false);
    resetServiceButtons(false);
    if (settingsDialog)
        settingsStore->setAccountList(IdentityList());

    const SessionRules::DisconnectNotice notice = end.notice;
    const bool wasUp = end.wasUp;
    const bool automaticAttempt = end.automaticAttempt;

    // Reasons that bring a new attempt keep a softphone's lines; the others
    // end every call.
    if (!parsed.reconnects())
        hangupAllCalls(false);
    else if (!phones->engine() && callsModel)
        callsModel->removeAllLines();
    emit sigSessionEnded(parsed);
    emit sigDisconnected();
    saveTablesState();

    // The question runs its own event loop: it is asked once every listener
    // of the session has seen its end.
    if (parsed.kind == SessionRules::ReasonKind::AuthFailed)
        prompts().post(this, QStringLiteral("credentials"), [this] { askForCredentials(); });

    const QString shown = SessionRules::shownReason(parsed, reason);
    QString trayText;
    switch (notice) {
    case SessionRules::DisconnectNotice::None:
        if (automaticAttempt && !parsed.isKnown())
            logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Reconnection failed, no message shown this time"
                                   << "- was connected:" << int(wasUp) << "- reason:" << reason;
        break;
    case SessionRules::DisconnectNotice::CannotConnect:
        trayText = tr("Impossibile connettersi a %1. \nMotivo: %2").arg(PbxName, shown);
        break;
    case SessionRules::DisconnectNotice::ConnectionClosed:
        trayText = tr("La connessione con %1 è stata chiusa. \nMotivo: %2").arg(PbxName, shown);
        break;
    }
    if (!trayText.isEmpty())
        showNotice(trayText, QSystemTrayIcon::Warning, 4000);

    if (trayIcon) {
        trayIcon->setToolTip(tr("%1 - disconnesso").arg(windowTitleText));
        setIcon(appMode == MSETTINGS::AppModeSoftphone ? icons.mctiDisconnectedSoftphoneIcon
                                                       : icons.mctiDisconnectedIcon,
                true);
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Exiting...";
}

void MPGui::askForCredentials()
{
    // A restart or a new attempt may have come first.
    if (restartRequested || !settingsDialog || session->state() != PbxSession::State::Disconnected)
        return;
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Warning;
    msg.title = tr("Errore autenticazione");
    msg.text = tr("Username o password errati, modificarli per connettersi");
    msg.buttons = QMessageBox::Ok;
    QPointer<MPGui> self(this);
    const bool ok = prompts().message(this, msg) == QMessageBox::Ok;
    // The box ran its own event loop: check the window and its settings
    // again before the credential dialog uses them.
    if (!self || !ok || !settingsDialog)
        return;
    QPointer<dlgAuthentication> dlg(new dlgAuthentication(*settingsStore, this));
    dlg->restoreParameters();
    prompts().execDialog(dlg);
    if (dlg)
        dlg->deleteLater();
}

// ---------------------------------------------------------------- quit, restart and teardown

bool MPGui::confirmQuit()
{
    const QString title = MSETTINGS::getLongApplicationName() + tr(" - Chiusura applicazione");
    QString text = QStringLiteral("<p align='center'>") + tr("Sei sicuro di voler chiudere l'applicazione<br>");
    if (appMode == MSETTINGS::AppModeSoftphone)
        text += windowTitleText.toHtmlEscaped() + tr("?<br>Tutte chiamate in corso verranno interrotte.");
    else
        text += MSETTINGS::getLongApplicationName().toHtmlEscaped() + QStringLiteral("?");
    text += QStringLiteral("</p>");

    PromptService::Message msg;
    msg.kind = PromptService::Kind::Question;
    msg.title = title;
    msg.text = text;
    msg.format = Qt::RichText;
    msg.buttons = QMessageBox::Yes | QMessageBox::No;
    msg.defaultButton = QMessageBox::No;
    msg.buttonTexts.insert(QMessageBox::Yes, tr("Si"));
    // Only No declines; closing the box counts as No.
    return prompts().message(this, msg) != QMessageBox::No;
}

bool MPGui::quitApplication(bool isRestartRequired, bool askToUser)
{
    QObject *origin = sender();
    if (origin && origin == quitAction)
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Quit action triggered";
    else if (origin && origin == settingsDialog)
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "sigRestarted action triggered";

    if (askToUser && !isRestartRequired && !confirmQuit()) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Velora CTI closing canceled.";
        return false;
    }

    emit sigAboutToExit();
    hangupAllCalls(false);

    if (clipboard) {
        disconnect(clipboard, nullptr, this, nullptr);
        clipboard = nullptr;
    }
    hide();

    if (trayIcon) {
        QSystemTrayIcon *old = trayIcon;
        trayIcon = nullptr;
        old->hide();
        old->deleteLater();
        releasedLater << QPointer<QObject>(old);
    }
    releaseLater(apiServer, releasedLater);
    if (queues)
        queues->releaseSupervisorPanel();

    // The window is left to the end of the process: the rows' audio goes now.
    if (messaging)
        messaging->voicemail()->dropRows();

    if (settingsDialog) {
        saveWindowSettings();
        MSettingsDialog *old = settingsDialog;
        settingsDialog = nullptr;
        old->disconnect();
        old->deleteLater();
        releasedLater << QPointer<QObject>(old);
    }

    if (messaging && messaging->chatStore()) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Delete ChatDB manager";
        const ChatLostRows lost = messaging->closeChatDb();
        // That they could not be kept is said before the program ends; while
        // the system shuts down, by the next start.
        if (lost.any() && QdApplication::ShutdownInProgress) {
            keepLostChatCount(lost);
        } else if (lost.any()) {
            PromptService::Message msg;
            msg.kind = PromptService::Kind::Warning;
            msg.title = MSETTINGS::getLongApplicationName();
            msg.buttons = QMessageBox::Ok;
            const QStringList texts = lostChatTexts(
                lost, QDir::cleanPath(MSETTINGS::getSettingsDirPath() + QStringLiteral("/chat.db")),
                tr("Non è stato possibile salvare la cronologia della chat nel file:\n%1\n%2 messaggi ricevuti "
                   "mentre il disco era pieno sono andati persi."),
                tr("Non è stato possibile salvare la cronologia della chat nel file:\n%1\n%2 messaggi ricevuti "
                   "mentre un altro programma ne teneva bloccata la cartella sono andati persi."));
            for (const QString &text : texts) {
                msg.text = text;
                prompts().message(nullptr, msg);
            }
        }
    }

    session->close();
    shutDownCti();

    restartRequested = isRestartRequired;
    ProgramOutput::flushSummaries();
    if (isRestartRequired) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Restarting Application required";
        if (logger)
            logger->flush();
        QCoreApplication::exit(DesklineStartup::RestartExitCode);
    } else {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Closing Application ...";
        if (logger)
            logger->flush();
        QCoreApplication::quit();
    }
    return true;
}

void MPGui::keepLostChatCount(const ChatLostRows &lost)
{
    if (!lost.any() || !messaging)
        return;
    // A warning: also on the standard error, when the log's folder is the
    // full one.
    if (messaging->keepLostChatCount(lost))
        qWarning() << Q_FUNC_INFO << lost.total()
                   << "chat messages could not be stored and are lost: told at the next start";
    else
        qWarning() << Q_FUNC_INFO << lost.total()
                   << "chat messages could not be stored and are lost; nothing could be left for the next start";
}

void MPGui::saveWindowSettings()
{
    if (!settingsDialog)
        return;
    settingsStore->saveDimension(width(), height());
    settingsStore->savePos(x(), y());
    saveTablesState();
    settingsStore->saveParameters();
    if (appMode == MSETTINGS::AppModeSoftphone && phones->engine())
        settingsStore->saveAudioVolumes(hsldInputAudio->value(), hsldOutputAudio->value());
}

void MPGui::prepareForProcessEnd()
{
    // A loop ended without the quit path (SIGTERM) saves what a quit saves.
    if (settingsDialog) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Saving the settings at the end of the process";
        saveWindowSettings();
    }
    if (messaging) {
        // Chat messages lost now are told by the next start.
        keepLostChatCount(messaging->closeChatDb());
        messaging->voicemail()->dropRows();
    }
    // It ends what a quit ends: the calls, the softphone's registration, the
    // PBX session. The log-out goes first: its connection ends on a thread
    // of its own while the engine ends the calls and the registration, so a
    // PBX that answers neither holds the exit for one wait, not for two.
    if (ctiLib || (phones && phones->engine())) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Ending the calls and the PBX session at the end of the process";
        if (session)
            session->close();
        shutDownCti();
        hangupAllCalls(false);
        // What the ends released for deletion goes now, as at the end of a
        // quit's event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ProgramOutput::flushSummaries();
    if (logger)
        logger->flush();
}

void MPGui::saveTablesState()
{
    if (!settingsDialog || appMode == MSETTINGS::AppModeCtiOnly)
        return;
    // A page not built yet keeps the columns saved before; so does a list
    // whose columns the user has not sized: they are measured again at the
    // next start, with its fonts and its screen.
    const auto state = [this](QTreeView *view, const char *key) {
        if (!view || (directory && directory->columnsAtFirstWidths(view)))
            return settingsStore->savedLayoutState(QLatin1String(key));
        return view->header()->saveState();
    };
    settingsStore->saveTablesHeaders(state(tvFavourites, "favTabState"), state(tvExtensions, "extTabState"),
                                     state(tvContacts, "contTabState"), state(tvCdr, "cdrTabState"));
}

MPGui::~MPGui()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "About to destroy MPGUI object...";

    if (clipboard) {
        disconnect(clipboard, nullptr, this, nullptr);
        clipboard = nullptr;
    }
    if (loaderMovie) {
        loaderMovie->stop();
        delete loaderMovie;
        loaderMovie = nullptr;
    }
    // The subsystems go before what they use: their timers stop, their
    // dialogs, models and stores are released.
    delete updates;
    updates = nullptr;
    delete rapid;
    rapid = nullptr;
    delete dirActions;
    dirActions = nullptr;
    delete messaging;
    messaging = nullptr;
    delete autoActions;
    autoActions = nullptr;
    delete calls;
    calls = nullptr;
    delete controller;
    controller = nullptr;
    delete control;
    control = nullptr;
    delete callsModel;
    callsModel = nullptr;
    delete phoneEvents;
    phoneEvents = nullptr;
    delete directory;
    directory = nullptr;

    if (apiServer) {
        ClientApiServer *old = apiServer;
        apiServer = nullptr;
        old->disconnect();
        old->close();
        delete old;
    }
    if (queues)
        queues->releaseSupervisorPanel();
    releaseNow(settingsDialog);

    pauseAllQueues(false, QStringLiteral("Bye bye"));
    delete queues;
    queues = nullptr;

    session->close();
    shutDownCti();
    delete phones;
    phones = nullptr;
    retiredCti.reset();
    delete session;
    session = nullptr;
    if (trayIcon) {
        QSystemTrayIcon *old = trayIcon;
        trayIcon = nullptr;
        old->hide();
        delete old;
    }
    qDeleteAll(shortcutsMap);
    shortcutsMap.clear();
    // What quitting released and no event loop has deleted yet (a restart
    // destroys the window right after its loop ended).
    for (const QPointer<QObject> &pending : qAsConst(releasedLater))
        delete pending.data();
    releasedLater.clear();

    if (logger) {
        ProgramOutput::flushSummaries();
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Now destroying logger and exiting.";
        logger->flush();
        CrashHandler::clearLogTarget();
        Logger *old = logger;
        logger = nullptr;
        delete old;
    }
}
