// Call handling of the main window: what call handling asks of the window,
// the dial field and keypad, the line buttons and the call shortcuts.
#include "mpgui.h"
#include "mpgui_callshost.h"
#include "session/pbxsession.h"

#include "base/globallogger.h"
#include "calls/automaticactionrunner.h"
#include "calls/callcontroller.h"
#include "calls/callcontrolrules.h"
#include "calls/callmodel.h"
#include "calls/phoneevents.h"
#include "callsview/callcontrol.h"
#include "callsview/calllines.h"
#include "callsview/rapidcall.h"
#include "customshortcut.h"
#include "framework/promptservice.h"
#include "messagingview/messagingpanel.h"
#include "phone/mpengine.h"
#include "phone/phonebackends.h"
#include "queuesview/queuescontroller.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"
#include "settingsview/msettingsdialog.h"
#include "widgets/wdgactiveline.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>

// Answers RapidCall's questions from the window's settings and phones, and passes its dial
// requests to the call controller.
class MPGui::RapidCallHost : public RapidCall::Host
{
public:
    explicit RapidCallHost(MPGui *window) : w(window) {}
    bool copyToCallEnabled() const override { return w->settingsStore->isCopyToCallEnabled(); }
    bool systemShortcutsEnabled() const override { return w->settingsStore->isSystemShortcutsEnabled(); }
    // Blocks dialling only in softphone mode when an engine exists and the account is not
    // registered. Desk-phone and CTI modes never block, and neither does a softphone with no
    // engine yet.
    bool dialBlocked() const override
    {
        return w->appMode == MSETTINGS::AppModeSoftphone && w->phones->engine() && !w->phones->isSipRegistered();
    }
    void offerCall(const QString &message, const QString &number) override
    {
        // The balloon carries the number, so accepting the balloon can start the call.
        w->openBalloon(message, Balloon::OutgoingCallBaloonInfo(Balloon::CopyToCallBalloon, number, QString()));
    }
    // External numbers are dialled with the external prefix; the other two paths leave the choice
    // to the controller.
    void startExternalCall(const QString &number) override { w->controller->startCall(number, CTILIB::PrefixExternal); }
    void startCallOrTransfer(const QString &number) override { w->controller->startCallOrTransfer(number); }
    void startAudioCall(const QString &number) override { w->controller->startAudioCall(number); }

private:
    MPGui *w;
};

// Out of line for the same reason as the PhonesHost deleter: the type is complete here.
void MPGui::RapidCallHostDeleter::operator()(RapidCallHost *host) const
{
    delete host;
}

bool MPGui::CallsHost::mobileNumberKnown() const
{
    // False while the messaging panel does not exist.
    return w->messaging && w->messaging->serviceState().isMobileNumberKnown();
}

QString MPGui::CallsHost::windowTitle() const
{
    return w->windowTitleText;
}

void MPGui::CallsHost::showNotice(const QString &text, int msecs)
{
    w->showNotice(text, QSystemTrayIcon::Information, msecs);
}

void MPGui::CallsHostDeleter::operator()(CallsHost *host) const
{
    delete host;
}

// Expects phones, callLookup, queues, session, ctiLib and the shortcuts map to exist already. A
// call key missing from shortcutsMap is skipped without any error.
void MPGui::createCallHandling()
{
    CallLines::Widgets lineWidgets;
    lineWidgets.edtCallerNumber = edtCallerNumber;
    lineWidgets.btnStartAudioCall = btnStartAudioCall;
    lineWidgets.lineButtons = {btnLine1, btnLine2, btnLine3, btnLine4};
    lineWidgets.wdgLines = wdgLines;
    lineWidgets.vLineLayout = vLineLayout;
    lineWidgets.lineParent = this;
    lineWidgets.balloons = balloons;
    CallControl::Widgets portWidgets;
    portWidgets.edtCallerNumber = edtCallerNumber;
    portWidgets.window = this;
    portWidgets.keypad = {bt0, bt1, bt2, bt3, bt4, bt5, bt6, bt7, bt8, bt9, btAst, btPound};
    // Created before CallControl and CallLines, which keep it by reference.
    callsHost.reset(new CallsHost(this));

    // The phones' reports, the calls they and the CTI client report, the
    // back-ends and the user the actions go to, the actions, and what the
    // window shows of them, in this order.
    phoneEvents = new PhoneEvents(appMode, *phones, this);
    // Engine and desk phone are attached when the back-ends report them ready, not when
    // PhoneEvents is built.
    connect(phones, &PhoneBackends::phoneEngineReady, phoneEvents, &PhoneEvents::attachEngine);
    connect(phones, &PhoneBackends::deskPhoneReady, phoneEvents, &PhoneEvents::attachDeskPhone);
    callsModel =
        new CallModel(appMode, *settingsStore, *session, *ctiLib, *phones, *phoneEvents, *callLookup, *queues, this);
    control = new CallControl(portWidgets, appMode, *ctiLib, *phones, *settingsStore, *callsHost, this);
    // The controller needs both the model and the control, so both are built first.
    controller = new CallController(*callsModel, *control, *phoneEvents, *callLookup, *session, this);
    calls = new CallLines(lineWidgets, *callsModel, *controller, *phoneEvents, *settingsStore, *session, *phones,
                          *callsHost, this);
    autoActions = new AutomaticActionRunner(*callsModel, *settingsStore, this);
    connect(callsModel, &CallModel::missedCallNotification, this, &MPGui::displayMissedCallNotification);
    // The call keys act on the current call; in CTI-only mode only End does.
    struct CallKey {
        const char *key;
        void (CallController::*action)();
        // When true, the key is wired only in desk-phone or softphone mode.
        bool phoneModesOnly;
    };
    const CallKey keys[] = {
        {"End", &CallController::hangupActiveCall, false},
        {"F6", &CallController::onUTransferShortcut, true},
        {"Ctrl+F6", &CallController::onUTransferDlgShortcut, true},
        {"F7", &CallController::onATransferShortcut, true},
        {"Ctrl+F7", &CallController::onATransferDlgShortcut, true},
        {"Del", &CallController::requestCancelTransfer, true},
        {"F5", &CallController::holdActiveCall, true},
        {"Ctrl+F5", &CallController::retrieveHoldCall, true},
    };
    const bool phoneMode = appMode == MSETTINGS::AppModeDeskPhone || appMode == MSETTINGS::AppModeSoftphone;
    for (const CallKey &k : keys) {
        // The name is parsed and printed in PortableText, the same conversion createShortcuts uses
        // for the map keys, so lookups match.
        const QString name =
            QKeySequence(QString::fromLatin1(k.key), QKeySequence::PortableText).toString(QKeySequence::PortableText);
        customShortcut *shortcut = shortcutsMap.value(name);
        // In CTI-only mode, every key except End stays in the map unconnected, so pressing it does
        // nothing.
        if (shortcut && (!k.phoneModesOnly || phoneMode))
            connect(shortcut, &QShortcut::activated, controller, k.action);
    }
    // The model's line-closing signals are forwarded unchanged as the window's own signals.
    connect(callsModel, &CallModel::closingIncomingLine, this, &MPGui::sigClosingIncomingLineWidget);
    connect(callsModel, &CallModel::closingActiveLine, this, &MPGui::sigClosingActiveLineWidget);
}

void MPGui::createRapidCall()
{
    rapidHost.reset(new RapidCallHost(this));
    // Starts from carriedRecentNumbers, the list kept while no RapidCall existed.
    rapid = new RapidCall(edtCallerNumber, btnStartAudioCall, *callLookup, session->serviceCodes(), *rapidHost,
                          carriedRecentNumbers, this);
    connect(rapid, &RapidCall::clipboardInactive, this, &MPGui::onClipboardInactivity);
}

QStringList MPGui::recentNumbers() const
{
    // Before createRapidCall has run, the carried list is returned instead.
    return rapid ? rapid->recentNumberList() : carriedRecentNumbers;
}

void MPGui::onShortcutRequested(QString key)
{
    // The dial field and the search boxes hand the application's shortcut
    // keys over instead of editing with them.
    if (customShortcut *shortcut = shortcutsMap.value(key)) {
        // Emitting the shortcut's own signal keeps sender() as that shortcut, which changeTab
        // reads to pick the tab. The application shortcuts are checked before the action keys.
        emit shortcut->activated();
        return;
    }
    QAction *action = actionKeys.value(key);
    // A disabled action, such as pause before connecting, swallows the key without acting.
    if (action && action->isEnabled())
        action->trigger();
}

// ---------------------------------------------------------------- rapid call, copy-to-call, drops

void MPGui::enableSystemShortcuts(bool enable)
{
    // UniqueConnection keeps repeated enabling from connecting the slot twice.
    if (enable)
        connect(settingsDialog, &MSettingsDialog::sigRapidCallRequested, this, &MPGui::globalCopyForRapidCall,
                Qt::UniqueConnection);
    else
        disconnect(settingsDialog, &MSettingsDialog::sigRapidCallRequested, this, &MPGui::globalCopyForRapidCall);
    // A rapid call still pending is ended whether the keys were just enabled or disabled.
    onClipboardInactivity();
}

void MPGui::globalCopyForRapidCall()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "RapidCall requested";
    if (!rapid || !clipboard)
        return;
    // The pending flag and the clipboard watch are set, then cleared at once below. Only the
    // copy-to-call connection, when that option is on, survives this call.
    rapid->setRapidCallPending(true);
    connect(clipboard, &QClipboard::dataChanged, this, &MPGui::onClipboardChanged, Qt::UniqueConnection);
    // The application in front cannot be asked to copy its selection on this
    // platform: the request fails at once.
    onClipboardInactivity();
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "RapidCall request failed";
}

void MPGui::onClipboardInactivity()
{
    // Ends the hot-key watch; the copy-to-call hook, when on, stays.
    if (clipboard && !(settingsStore && settingsStore->isCopyToCallEnabled()))
        disconnect(clipboard, &QClipboard::dataChanged, this, &MPGui::onClipboardChanged);
    // Cleared even when the clipboard watch is kept for copy-to-call.
    if (rapid)
        rapid->setRapidCallPending(false);
}

// Without this acceptance, dropEvent is never delivered for a drag.
void MPGui::dragEnterEvent(QDragEnterEvent *event)
{
    // Numbers are dropped on the window as text.
    if (event->mimeData() && event->mimeData()->hasText())
        event->acceptProposedAction();
}

void MPGui::dropEvent(QDropEvent *event)
{
    // A drop arriving before RapidCall exists is ignored.
    if (rapid && event->mimeData() && event->mimeData()->hasText())
        rapid->dropText(event->mimeData()->text());
}

void MPGui::displayMissedCallNotification()
{
    // Sets bit 1 of the tab notification flags; other bits are left as they are.
    tabNotifications |= 1;
    // The animation is started only when it is not already running, so a second missed call does
    // not restart it.
    if (!tabAnimTimer.isActive()) {
        setIcon(currentIconValue, true);
        tabAnimTimer.start();
    }
    showNotice(tr("Nuove chiamate perse"), QSystemTrayIcon::Information, 4000);
}

// Only the calls the local engine holds are hung up, ringing lines first and then active ones,
// before the engine is released.
void MPGui::hangupAllCalls(bool)
{
    // With a softphone engine its calls are hung up and the engine is shut
    // down; without one the desk-phone driver goes. Nothing is sent to the
    // desk phone or the PBX.
    if (MPEngine *engine = phones ? phones->engine() : nullptr) {
        // The engine's reports of the calls it hangs up now reach nobody.
        for (QObject *receiver : {static_cast<QObject *>(this), static_cast<QObject *>(phoneEvents)}) {
            // Every engine signal to the window and to PhoneEvents is cut first, so the hang-ups
            // below do not change the call model while it is being walked. A null receiver is
            // skipped.
            if (receiver)
                disconnect(engine, nullptr, receiver, nullptr);
        }
        if (callsModel) {
            for (qint64 line : callsModel->ringingLineIds())
                engine->hangupAudioCall(int(line));
            for (qint64 line : callsModel->activeLineIds())
                engine->hangupAudioCall(int(line));
        }
        // When the engine is already shutting down, releasing it again is skipped and only a
        // critical line is logged.
        if (engine->isShutdownInProgress())
            logLine(UNQL::LOG_CRITICAL)
                << Q_FUNC_INFO
                << "MPEngine shutdown is in progress, skipping double MPEngine deinitialization "
                   "to avoid crash...";
        else
            phones->releasePhoneEngine();
    } else if (phones) {
        phones->resetPhoneApi();
    }
    // The model's lines are removed on every path, engine or not.
    if (callsModel)
        callsModel->removeAllLines();
}
