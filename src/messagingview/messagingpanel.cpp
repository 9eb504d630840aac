/*
 * Runs the messaging side of the main window: the PBX service buttons (DND, unconditional forward,
 * fork to mobile, voicemail and conference), the mailbox button, the voicemail panel and the chat.
 * The constructor wires the CTI client's reports to the handlers here and to the voicemail panel,
 * then builds a ChatController over the owned chat store and the chat panel. Service state lives
 * in `services`. A request marks its service as waiting and, for DND and fork, starts a
 * single-shot report timer. A PBX report or the timeout then changes that state, and showServices
 * repaints the buttons named by the returned bit mask. Session start and end reset the voicemail
 * panel, the buttons and the chat, and the store is opened or closed only after the controller has
 * written what it holds back.
 */
#include "messagingpanel.h"

#include "base/globallogger.h"
#include "calls/callmodel.h"
#include "ctilib.h"
#include "dlgredirect.h"
#include "framework/promptservice.h"
#include "messaging/chatextensiondirectory.h"
#include "messaging/mpchatsqlite.h"
#include "messaging/voicemaillink.h"
#include "settings/msettings.h"
#include "voicemailpanel.h"
#include "wdgchatpanel.h"
#include "widgets/mainwindowicons.h"
#include "widgets/ownedwindow.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTabBar>
#include <QTabWidget>

// chatDb is created in the initializer list so that createChat, called last, can hand the
// controller a reference to it; chatLink wraps the same CTI client that the handlers below use.
MessagingPanel::MessagingPanel(const Widgets &widgets, wdgChatPanel &chat, const MainWindowIcons &windowIcons,
                               CtiLib &ctiClient, const ServicesDialCodesMap &serviceCodes, CallModel &callLines,
                               Host &windowHost, ChatHost &windowChatHost, ChatExtensionDirectory &extensionDirectory,
                               const Clock &clock, PromptService &prompts, QObject *parent)
    : QObject(parent), ui(widgets), chatPanel(chat), icons(windowIcons), chatDb(std::make_unique<MPChatSqlite>()),
      cti(ctiClient), servicesCodes(serviceCodes), calls(callLines), host(windowHost), promptService(prompts),
      chatLink(ctiClient), chatHost(windowChatHost), extensions(extensionDirectory)
{
    setObjectName(QStringLiteral("messagingPanel"));
    // Five store problems all end in the one chatHistorySaveFailed signal; the receiver tells them
    // apart with the take methods below, each of which gives the cleaned file path when its flag
    // is set and an empty string otherwise.
    connect(chatDb.get(), &MPChatSqlite::saveFailed, this, &MessagingPanel::chatHistorySaveFailed);
    connect(chatDb.get(), &MPChatSqlite::historyUnavailable, this, &MessagingPanel::chatHistorySaveFailed);
    connect(chatDb.get(), &MPChatSqlite::historyFull, this, &MessagingPanel::chatHistorySaveFailed);
    connect(chatDb.get(), &MPChatSqlite::historyLocked, this, &MessagingPanel::chatHistorySaveFailed);
    connect(chatDb.get(), &MPChatSqlite::rowsLostEarlier, this, &MessagingPanel::chatHistorySaveFailed);
    // The voicemail panel gets only its four widgets, copied from this panel's set, and has this
    // object as parent, so it goes when the panel goes.
    VoicemailPanel::Widgets voicemailWidgets;
    voicemailWidgets.voicemailStckWidget = widgets.voicemailStckWidget;
    voicemailWidgets.pageVoicemailNoResults = widgets.pageVoicemailNoResults;
    voicemailWidgets.pageVoicemail = widgets.pageVoicemail;
    voicemailWidgets.VoicemailLayout = widgets.VoicemailLayout;
    voicemailPanel = new VoicemailPanel(voicemailWidgets, std::make_shared<CtiVoicemailLink>(cti),
                                        VoicemailPlayer::multimedia(), promptService, this);

    // The PBX's service, mailbox and voicemail reports.
    connect(&cti, &CtiLib::sigExtenMobileNumberRcvd, this, &MessagingPanel::onExtenMobileNumRcvd);
    connect(&cti, &CtiLib::sigServiceStatusChanged, this, &MessagingPanel::onServiceStatusListRcvd);
    connect(&cti, &CtiLib::sigInCallServiceStatusReceived, this, &MessagingPanel::onInCallServiceStatusRcvd);
    connect(&cti, &CtiLib::sigMailboxStatusChanged, this, &MessagingPanel::onMailboxStatusChanged);
    connect(&cti, &CtiLib::sigVoicemailMsgList, voicemailPanel, &VoicemailPanel::onVoicemailMsgListReceived);
    connect(&cti, &CtiLib::sigVoicemailDownloadCompleted, voicemailPanel,
            &VoicemailPanel::onVoicemailDownloadCompleted);

    // Both timers fire once, ReportTimeoutMs after a request; on timeout, `services` decides what
    // the waiting service shows, and only the buttons named in its returned mask are repainted.
    for (QTimer *t : {&dndReportTimer, &forkReportTimer}) {
        t->setSingleShot(true);
        t->setInterval(ReportTimeoutMs);
    }
    dndReportTimer.setObjectName(QStringLiteral("dndReportTimer"));
    forkReportTimer.setObjectName(QStringLiteral("forkReportTimer"));
    connect(&dndReportTimer, &QTimer::timeout, this,
            [this] { showServices(services.reportTimedOut(PbxServices::ServiceState::Dnd)); });
    connect(&forkReportTimer, &QTimer::timeout, this,
            [this] { showServices(services.reportTimedOut(PbxServices::ServiceState::Fork)); });
    // The service buttons of the form.
    const std::pair<QPushButton *, void (MessagingPanel::*)()> buttons[] = {
        {ui.btnDnd, &MessagingPanel::toggleDnd},
        {ui.btnRedirect, &MessagingPanel::toggleUfwd},
        {ui.btnMail, &MessagingPanel::requestVoiceMail},
        {ui.btnConference, &MessagingPanel::requestConference},
        {ui.btnDualRingToggle, &MessagingPanel::toggleForkMobile},
    };
    // A form may lack some buttons; a null entry gets no connection.
    for (const auto &button : buttons) {
        if (button.first)
            connect(button.first, &QPushButton::clicked, this, button.second);
    }
    // The chat is built last, once chatDb, the voicemail panel and the service wiring exist.
    createChat(clock);
}

// Built once and kept, so later opens show the number typed or reported last. For example,
// "+39#12*" passes the validator and "12a" does not; an empty field passes too and is refused
// later by normalizeForwardNumber in enableUfwd.
DlgRedirect *MessagingPanel::redirectDialog()
{
    // Built when first needed. The forward number: an optional "+", then
    // digits, "#" and "*".
    if (!dlgRedirect) {
        dlgRedirect = new DlgRedirect(window(), Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
        // Centred on the window with its frame as the window manager draws it.
        OwnedWindow::attach(dlgRedirect, window());
        dlgRedirect->numberEdit()->setValidator(new QRegExpValidator(
            QRegExp(QStringLiteral("^\\+?[0-9#*]*$"), Qt::CaseSensitive, QRegExp::RegExp), dlgRedirect));
    }
    return dlgRedirect;
}

// Sets the report wait of both the DND and the fork timers.
void MessagingPanel::setReportTimeout(int msecs)
{
    dndReportTimer.setInterval(msecs);
    forkReportTimer.setInterval(msecs);
}

// The store is disconnected first so nothing it signals during teardown reaches this object. The
// controller holds a reference to *chatDb, so it is deleted here, in the body, before the
// unique_ptr member frees the store. The dialog has window() as its parent and is deleted
// explicitly so it does not outlive the panel.
MessagingPanel::~MessagingPanel()
{
    // The store's last write, as it goes, is told nowhere but in the log.
    chatDb->disconnect(this);
    delete chatCtl;
    chatCtl = nullptr;
    if (dlgRedirect) {
        dlgRedirect->disconnect();
        dlgRedirect->close();
        delete dlgRedirect;
    }
}

// Null while the store is closed, so callers must test the result before use.
MPChatSqlite *MessagingPanel::chatStore() const
{
    return chatDb->isOpen() ? chatDb.get() : nullptr;
}

QString MessagingPanel::takeChatHistorySaveFailure()
{
    return chatDb->takeSaveFailure() ? QDir::cleanPath(chatDb->fileName()) : QString();
}

QString MessagingPanel::takeChatHistoryUnavailable()
{
    return chatDb->takeHistoryUnavailable() ? QDir::cleanPath(chatDb->fileName()) : QString();
}

QString MessagingPanel::takeChatHistoryFull()
{
    return chatDb->takeHistoryFull() ? QDir::cleanPath(chatDb->fileName()) : QString();
}

QString MessagingPanel::takeChatHistoryLocked()
{
    return chatDb->takeHistoryLocked() ? QDir::cleanPath(chatDb->fileName()) : QString();
}

ChatLostRows MessagingPanel::takeChatMessagesLostEarlier()
{
    return chatDb->takeRowsLostEarlier();
}

QString MessagingPanel::chatHistoryFile() const
{
    return QDir::cleanPath(chatDb->fileName());
}

// The rows the chat holds back go to the history open so far.
void MessagingPanel::openChatDb(const QString &file, const QString &user, const QString &pbxAddress)
{
    chatCtl->storePending();
    chatDb->open(file, user, pbxAddress);
}

// The controller's held-back rows go in before the close; the rows the store reports as lost are
// then handed back to the caller.
ChatLostRows MessagingPanel::closeChatDb()
{
    chatCtl->storePending();
    chatDb->close();
    return chatDb->takeLostRows();
}

bool MessagingPanel::keepLostChatCount(const ChatLostRows &lost)
{
    return chatDb->keepLostCount(lost);
}

// The controller is a child of this object but is deleted explicitly in the destructor, before the
// store it refers to.
void MessagingPanel::createChat(const Clock &clock)
{
    chatCtl = new ChatController(chatLink, *chatDb, chatPanel, chatHost, extensions, clock, promptService, this);
    chatCtl->setObjectName(QStringLiteral("chatController"));
    // The last announced extension is remembered for onTrayMessageClicked.
    connect(chatCtl, &ChatController::trayAlertShown, this, [this](const QString &exten) { lastTrayExten = exten; });
    // The PBX's chat reports.
    connect(&cti, &CtiLib::sigChatConnected, chatCtl, &ChatController::onChatConnected);
    connect(&cti, &CtiLib::sigChatDisconnected, chatCtl, &ChatController::onChatDisconnected);
    connect(&cti, &CtiLib::sigChatMessage, chatCtl, &ChatController::onChatMessage);
    connect(&cti, &CtiLib::sigChatContactComposing, chatCtl, &ChatController::onChatContactComposing);
    connect(&cti, &CtiLib::sigChatHistory, chatCtl, &ChatController::onChatHistoryReceived);
}

bool MessagingPanel::hasActiveCall() const
{
    return calls.hasActiveLines();
}

// The extension is taken and cleared before it is checked, so a second click on the same tray
// message does nothing. The method returns false when no alert came since the last click or
// session end, or when the panel no longer holds that conversation.
bool MessagingPanel::onTrayMessageClicked()
{
    const QString exten = lastTrayExten;
    lastTrayExten.clear();
    if (exten.isEmpty() || !chatPanel.hasChatSession(exten))
        return false;
    chatHost.showChatTab();
    chatPanel.putOnTop(exten);
    return true;
}

// Without visual voicemail the voicemail tab is removed, and the tab widget's minimum width is
// raised to the tab bar's size hint so the remaining tabs are not cut. indexOf gives -1 once the
// tab is gone, so later sessions skip this step, and nothing here puts the tab back.
void MessagingPanel::onSessionStarted(const SessionRules::SessionStart &session)
{
    const SessionRules::SessionFeatures features = SessionRules::sessionFeatures(session);
    if (!features.visualVoicemail) {
        const int index = ui.tabContactsWidget->indexOf(ui.voiceMailTabWidget);
        if (index >= 0) {
            ui.tabContactsWidget->removeTab(index);
            const int wanted = ui.tabContactsWidget->tabBar()->sizeHint().width();
            if (ui.tabContactsWidget->minimumWidth() < wanted)
                ui.tabContactsWidget->setMinimumWidth(wanted);
        }
    }

    // Service buttons: forward shown, DND and fork wait for their reports.
    appMode = int(session.mode);
    visualVoicemail = features.visualVoicemail;
    voicemailPanel->resetSession();
    voicemailPanel->setAvailable(visualVoicemail);
    dndReportTimer.stop();
    forkReportTimer.stop();
    services.loggedIn();
    showServices(PbxServices::ServiceState::Dnd | PbxServices::ServiceState::Forward | PbxServices::ServiceState::Fork);
    // This overrides the tooltip that showServices just took from forkLook, and it stands until a
    // later repaint that includes Fork.
    ui.btnDualRingToggle->setToolTip(tr("Servizio Fork To Mobile non configurato"));
    ui.btnDualRingToggle->setAccessibleDescription(tr("Servizio Fork To Mobile non configurato"));

    // Without window dialling, mail and conference stay as resetServiceButtons left them: hidden
    // and disabled.
    if (features.dialFromWindow) {
        ui.btnMail->setEnabled(true);
        ui.btnMail->show();
        ui.btnConference->setEnabled(true);
        ui.btnConference->show();
    }
    chatCtl->onLoggedIn();
}

// The chat puts its detached windows back whatever the reason.
void MessagingPanel::onSessionEnded(const SessionRules::DisconnectReason &)
{
    // The remembered tray extension is dropped, so a late click on an old tray message opens
    // nothing; all three service buttons get a full reset.
    lastTrayExten.clear();
    voicemailPanel->resetSession();
    resetServiceButtons(false);
    chatCtl->onLoggedOut();
}

// Only a dialog that was built is rejected.
void MessagingPanel::closeDialogs()
{
    if (dlgRedirect)
        dlgRedirect->reject();
}

// ---------------------------------------------------------------- PBX services

QWidget *MessagingPanel::window() const
{
    // The chat panel's top-level window is the parent of the forward dialog and of its warning.
    return chatPanel.window();
}

// `which` is a mask of ServiceState bits, and only the buttons it names are repainted. The title
// mask then uses 1 for DND and 2 for forward: with DND on and forward off it is 1, and turning
// forward on gives 3, which differs, so servicesShownChanged is emitted. While forward stays
// active, a new tooltip, which carries the target, also emits the signal.
void MessagingPanel::showServices(int which)
{
    using PbxServices::ButtonLook;
    auto apply = [](QPushButton *button, const ButtonLook &look, const QIcon &on, const QIcon &off) {
        if (!button)
            return;
        button->setIcon(look.on ? on : off);
        button->setToolTip(look.toolTip);
        button->setAccessibleDescription(look.accessibleDescription);
        button->setEnabled(look.enabled);
        button->setVisible(look.visible);
    };
    if (which & PbxServices::ServiceState::Dnd)
        apply(ui.btnDnd, services.dndLook(), icons.dndOnIcon, icons.dndOffIcon);
    if (which & PbxServices::ServiceState::Forward)
        apply(ui.btnRedirect, services.forwardLook(), icons.redirectOnButtonIcon, icons.redirectOffIcon);
    if (which & PbxServices::ServiceState::Fork)
        apply(ui.btnDualRingToggle, services.forkLook(), icons.dualRingGreenIcon, icons.dualRingRedIcon);
    // The window title names the target of an active forward too.
    const int shown = (services.isDndActive() ? 1 : 0) | (services.isForwardActive() ? 2 : 0);
    const QString forwardTip = ui.btnRedirect ? ui.btnRedirect->toolTip() : QString();
    const bool targetChanged = services.isForwardActive() && forwardTip != shownForwardTip;
    shownForwardTip = forwardTip;
    if (shown != shownActive || targetChanged) {
        shownActive = shown;
        emit servicesShownChanged();
    }
}

// Without a voicemail code for the user's extension, the method logs and emits nothing.
void MessagingPanel::requestVoiceMail()
{
    const QString number = PbxServices::voicemailNumber(servicesCodes, cti.getUserExtension());
    if (number.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Voicemail service code not found!";
        return;
    }
    emit serviceCallRequested(number);
}

void MessagingPanel::requestConference()
{
    // A missing code and an empty one both end in the warning.
    const QString number = servicesCodes.value(CTILIB::ServiceDialCodeType(3));
    if (number.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Conference service code not found!";
        return;
    }
    emit serviceCallRequested(number);
}

// Each toggle asks for the opposite of the state `services` holds now.
void MessagingPanel::toggleDnd()
{
    enableDnd(!services.isDndActive());
}

void MessagingPanel::toggleUfwd()
{
    enableUfwd(!services.isForwardActive());
}

void MessagingPanel::toggleForkMobile()
{
    enableForkMobile(!services.isForkActive());
}

// On the softphone route the engine answers at once, so the state is applied directly and no timer
// starts. On the desk-phone and PBX routes the request is only sent, and the button waits for a
// report or for the timer. Without a connection, or when no route exists, nothing is sent, marked
// or repainted.
void MessagingPanel::enableDnd(bool on)
{
    const bool connected = cti.isConnected();
    switch (PbxServices::dndRoute(appMode)) {
    case PbxServices::DndRoute::Softphone:
        if (host.setSoftphoneDnd(on))
            updateDndStatus(on);
        return;
    case PbxServices::DndRoute::DeskPhoneKey:
        // The phone reports its state back; until then the button waits.
        if (!connected || !host.pressDeskPhoneKey(PbxServices::dndKey(on)))
            return;
        break;
    case PbxServices::DndRoute::PbxService:
        if (!connected)
            return;
        cti.setDND(on);
        break;
    case PbxServices::DndRoute::None:
        return;
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "DND" << (on ? "enable" : "disable") << "requested";
    services.dndRequested();
    dndReportTimer.start();
    showServices(PbxServices::ServiceState::Dnd);
}

// The wait ends on a real status; setDnd returns the mask of what changed.
void MessagingPanel::updateDndStatus(bool on)
{
    dndReportTimer.stop();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << (on ? "DND enabled" : "DND disabled");
    showServices(services.setDnd(on));
}

// Cancelling the dialog sends nothing. A number that does not normalize raises a warning titled
// "<window title> - Errore", and the normalized number is written back into the field for the next
// open. Forward starts no report timer: its button changes only through a report or
// updateUfwdStatus. Without a connection nothing is sent, although the typed number stays in the
// field.
void MessagingPanel::enableUfwd(bool on)
{
    QString number;
    if (on) {
        if (promptService.execDialog(redirectDialog()) != QDialog::Accepted)
            return;
        if (!PbxServices::normalizeForwardNumber(dlgRedirect->numberEdit()->text(), &number)) {
            QWidget *w = window();
            promptService.warning(w, (w ? w->windowTitle() : QString()) + QStringLiteral(" - ") + tr("Errore"),
                                  tr("Il campo contenente il numero verso cui redirigere la chiamata non può essere "
                                     "vuoto."));
            return;
        }
        dlgRedirect->numberEdit()->setText(number);
    }
    if (!cti.isConnected())
        return;
    if (on) {
        services.forwardRequested(number);
        cti.setUFWD(number);
        // A colleague's extension is logged in clear, any other number masked.
        ChatExtensionDirectory::Contact colleague;
        const bool extension = extensions.findExtension(number, &colleague);
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Ufwd to" << (extension ? number : CtiLib::numAnonymizer(number))
                                << "requested";
    } else {
        cti.unsetUFWD();
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Ufwd disabled";
    }
}

void MessagingPanel::updateUfwdStatus(bool on, const QString &number)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << (on ? "Ufwd enabled" : "Ufwd disabled");
    showServices(services.setForward(on, number));
}

// The log reads isForkActive before forkRequested, so it names the opposite of the state before
// the request. Through toggleForkMobile this matches what was asked.
void MessagingPanel::enableForkMobile(bool on)
{
    if (!cti.isConnected())
        return; // nothing sent: the button stays as it is
    if (on)
        cti.setForkToMobile();
    else
        cti.unsetForkToMobile();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Fork to mobile" << (services.isForkActive() ? "disable" : "enable")
                            << "requested";
    services.forkRequested();
    forkReportTimer.start();
    showServices(PbxServices::ServiceState::Fork);
}

void MessagingPanel::updateForkMobileStatus(bool on)
{
    forkReportTimer.stop();
    showServices(services.setFork(on));
}

// A repeated number is ignored, with no log and no repaint.
void MessagingPanel::onExtenMobileNumRcvd(const QString &number)
{
    if (number == services.mobileNumber())
        return;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "onExtenMobileNumRcvd " << CtiLib::numAnonymizer(number);
    showServices(services.setMobileNumber(number));
}

// The statuses are applied one by one, in list order.
void MessagingPanel::onServiceStatusListRcvd(const ServiceStatusList &statuses)
{
    for (const ServiceStatus &status : statuses)
        onServiceStatusRcvd(status);
}

// Any forktomobile report stops the fork timer, even one that changes nothing. The mismatch
// warning is given only for a non-empty value. A non-empty ufwd value pre-fills the forward field,
// building the dialog if needed.
void MessagingPanel::onServiceStatusRcvd(const ServiceStatus &status)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Service status changed. serviceName:" << status.service
                           << "- type:" << status.type << "- state:" << status.state
                           << "- value:" << CtiLib::numAnonymizer(status.value);
    if (status.service == QLatin1String("forktomobile")) {
        if (!status.value.isEmpty() && status.value != services.mobileNumber())
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "ForkToMobile value is different from exten mobile number!"
                                       << "Fork2Mobile value:" << CtiLib::numAnonymizer(status.value)
                                       << "- exten mobileNum:" << CtiLib::numAnonymizer(services.mobileNumber());
        forkReportTimer.stop();
    } else if (status.service == QLatin1String("ufwd")) {
        if (!status.value.isEmpty())
            redirectDialog()->numberEdit()->setText(status.value);
    }
    // The softphone's own engine holds its DND; the PBX's report is the desk phone's.
    const bool dndFromPbx = appMode != MSETTINGS::AppModeSoftphone;
    // The DND timer stops only when the report changed DND.
    const int changed = services.applyReport(status, dndFromPbx);
    if (changed & PbxServices::ServiceState::Dnd) {
        dndReportTimer.stop();
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << (services.isDndActive() ? "DND enabled" : "DND disabled");
    }
    if (changed & PbxServices::ServiceState::Forward)
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << (services.isForwardActive() ? "Ufwd enabled" : "Ufwd disabled");
    showServices(changed);
}

// The channel is mapped to a call line; -1 means the call is unknown.
void MessagingPanel::onInCallServiceStatusRcvd(const InCallServiceStatus &status)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "In call service status changed. uid:" << status.uid
                           << "- channel:" << status.channel << "- account:" << status.account
                           << "- type:" << status.serviceType << "- state:" << CTILIB::blfStatusToString(status.state);
    const qint64 lineId = calls.getLineIdFromChannel(status.channel);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "channel:" << status.channel << "=> lineId:" << lineId;
    if (lineId == -1) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Unable to find a call entry into internal map for uid"
                                   << status.uid << "and channel" << status.channel;
        return;
    }
    if (!calls.hasActiveLine(lineId)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "No active line found for lineId" << lineId;
        return;
    }
    // Recording on demand: state 2 running, 0 available, anything else unavailable.
    if (status.serviceType == QLatin1String("ondemandCallRecording"))
        calls.setRecordingStatus(lineId, status.state == 2 || status.state == 0, status.state == 2);
}

// A partial reset keeps the fork timer running and repaints only DND; a full reset stops both
// timers and repaints all three buttons. In both cases mail and conference are hidden, disabled
// and given their plain tooltips.
void MessagingPanel::resetServiceButtons(bool partial)
{
    dndReportTimer.stop();
    if (!partial)
        forkReportTimer.stop();
    services.reset(partial);
    showServices(partial ? int(PbxServices::ServiceState::Dnd)
                         : PbxServices::ServiceState::Dnd | PbxServices::ServiceState::Forward |
                               PbxServices::ServiceState::Fork);
    for (QPushButton *button : {ui.btnMail, ui.btnConference}) {
        if (button) {
            button->setEnabled(false);
            button->hide();
        }
    }
    if (ui.btnMail) {
        ui.btnMail->setToolTip(tr("Casella vocale"));
        ui.btnMail->setAccessibleDescription(tr("Casella vocale"));
    }
    if (ui.btnConference) {
        ui.btnConference->setToolTip(tr("Servizio Audioconferenza"));
        ui.btnConference->setAccessibleDescription(tr("Servizio Audioconferenza"));
    }
}

// ---------------------------------------------------------------- mailbox

void MessagingPanel::onMailboxStatusChanged(const MailboxStatus &status)
{
    // The voicemail panel is updated first, then the mail button.
    voicemailPanel->onMailboxStatusChanged(status);
    recvdMailBoxStatus(false, status.newMessages, status.oldMessages);
}

// Only the new-message count is used. For example, 3 shows mailInIcon with "3 nuovi messaggi",
// while 0 or a negative count shows the empty icon.
void MessagingPanel::recvdMailBoxStatus(bool, int newMsgs, int)
{
    if (!ui.btnMail)
        return;
    if (newMsgs > 0) {
        ui.btnMail->setIcon(icons.mailInIcon);
        ui.btnMail->setToolTip(tr("Sono presenti %1 nuovi messaggi in segreteria").arg(newMsgs));
        ui.btnMail->setAccessibleDescription(tr("Casella vocale - %1 nuovi messaggi in segreteria").arg(newMsgs));
    } else {
        ui.btnMail->setIcon(icons.mailEmptyIcon);
        ui.btnMail->setToolTip(tr("Nessun nuovo messaggio in segreteria"));
        ui.btnMail->setAccessibleDescription(tr("Casella vocale - Nessun nuovo messaggio in segreteria"));
    }
}
