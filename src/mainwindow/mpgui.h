// The main window: the program's central object, built by the entry with the
// configuration record, started once, and destroyed and built again when a
// restart is asked for.
#pragma once

#include "calls/mcticalldetails.h"
#include "ctilibtypes.h"
#include "widgets/balloon.h"
#include "widgets/mainwindowicons.h"

#include "base/mcticonfig.h"
#include "base/mpguilabels.h"
#include "formfontfit.h"
#include "framework/sslcredentials.h"
#include "mainformpages.h"
#include "normalstatewait.h"
#include "rebrandingpack.h"
#include "session/sessionrules.h"
#include "settings/msettings.h"
#include "ui_cdrpage.h"
#include "ui_contactspage.h"
#include "ui_favouritespage.h"
#include "ui_wdgveloraphone.h"
#include "windowbackground.h"
#include <memory>

#include <QFuture>
#include <QSharedPointer>

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

class QAction;
class QClipboard;
class QCompleter;
class QMenu;
class QMovie;
class CdrModel;
class ContactsModel;
class ExtensionsModel;
class QStandardItemModel;
class QTranslator;
struct WriterConfig;

class AutomaticActionRunner;
class CallControl;
class CallController;
class CallLines;
class CallModel;
class RapidCall;
class PhoneEvents;
class CallDirectory;
class ChatExtensionDirectory;
class CtiLib;
class ClientApiServer;
class DirectoryActions;
class DirectoryPanel;
struct MctiExtenDetails;
class DlgContactEdit;
class DlgRedirect;
class KeyboardHome;
class MSettingsDialog;
class MSettingsStore;
class MessagingPanel;
struct ChatLostRows;
class MspMainWidget;
class PhoneBackends;
class QueuesController;
class BalloonBoard;
struct QueueStatus;
class PbxSession;
class UpdateScheduler;
class wdgBalloonMessage;
class customShortcut;

// The form classes are non-public bases: every widget of the main form is a
// member of the window, reachable by its object name. The favourites, phone
// book and call history pages have forms of their own (the Ui page bases),
// built after the window is first painted or when first shown
// (mainformpages.h): their widgets are null until then.
//
// The window is the hub: its slots and signals keep their names and hand the
// work to one object per subsystem, each holding that subsystem's state,
// timers and widgets (passed to it when the layout is built). A subsystem
// given the session object hears of the PBX session's start and end from it;
// the window tells its own listeners with sigSessionStarted() and
// sigSessionEnded().
class MPGui : public QMainWindow,
              private Ui::wdgVeloraPhone,
              private Ui::FavouritesPage,
              private Ui::ContactsPage,
              private Ui::CdrPage,
              private NormalStateWait::Sizer
{
    Q_OBJECT
public:
    explicit MPGui(const MctiConfig &config, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MPGui() override;

    // Second start-up stage, called once by the entry after construction.
    void start();
    // The last window is left to the end of the process, where its teardown
    // does not run: after its last event loop the entry has it save what a
    // quit saves and end what a quit ends (the calls, the softphone's
    // registration, the PBX session) when the loop ended otherwise
    // (SIGTERM), write the chat history back and remove the voicemail audio
    // of its rows.
    void prepareForProcessEnd();
    // The dial field's recent numbers, most recent first: a restart hands
    // them to the next window.
    QStringList recentNumbers() const;

    // Creates the program-wide file logger once per process ("mphone.log" in
    // `dir`, which ends with a separator); null `config` takes the built-in one.
    void initLogger(const QString &name, const QString &dir, WriterConfig *config);

    QString getWindowTitleText() const { return windowTitleText; }
    bool isRestartRequested() const { return restartRequested; }

    // --- construction, CTI client object, layout (main window)
    // Creates the CTI client object, registers the record types that travel
    // in its signals and connects them; nothing when the object exists.
    void initMctiLib();
    // Builds the form and turns it into the working window: initial state,
    // operating mode, icons, actions, tray, shortcuts, dialogs, connections.
    void setupGuiLayout();
    void createIcons();
    void createActions();
    void createTrayIcon();
    void createShortcuts();
    // Schedules the automatic update checks (once, after the window is shown).
    void setupUpdates();

    // --- directory and call-history models
    ContactsModel *initContactsBookModel();
    ExtensionsModel *initExtenModel();
    CdrModel *initCdrModel();
    void initContactTables(CustomTreeView *view, bool restoreHeader);
    void initExtensionsTables(CustomTreeView *view, bool restoreHeader);
    void initCdrTables(CustomTreeView *view, bool restoreHeader);

    // Read-only views of the window's own objects (diagnostics and tests).
    CtiLib *ctiClient() const { return ctiLib; }
    MSettingsDialog *settings() const { return settingsDialog; }
    MSettingsStore *store() const { return settingsStore; }
    QSystemTrayIcon *systemTrayIcon() const { return trayIcon; }
    QMenu *systemTrayMenu() const { return trayIconMenu; }
    DlgRedirect *redirectDialog() const;
    DlgContactEdit *contactEditDialog() const;
    const QMap<QString, customShortcut *> &shortcuts() const { return shortcutsMap; }
    // The keys the window's text fields hand over to the window instead of
    // editing with them: its shortcuts' and its actions' keys, sorted.
    QStringList fieldKeys() const;
    MSETTINGS::AppMode operatingMode() const { return appMode; }
    int listRowHeight() const;
    // The area the background picture was last cut to cover (the palette's
    // picture may be a narrower strip the brush repeats across it).
    QSize backgroundCoverage() const { return background.coverage(); }

    // The subsystem objects. The session, update and phone objects exist from
    // construction on, the others from the layout on (null before start()).
    PbxSession *pbxSession() const { return session; }
    UpdateScheduler *updateScheduler() const { return updates; }
    PhoneBackends *phoneBackends() const { return phones; }
    // Call handling: the calls (model), the actions on them (controller),
    // the back-ends and the user the actions reach (port), the phones'
    // reports, and the line view.
    CallModel *callModel() const { return callsModel; }
    CallController *callController() const { return controller; }
    CallControl *callControl() const { return control; }
    PhoneEvents *phoneReports() const { return phoneEvents; }
    CallLines *callLines() const { return calls; }
    RapidCall *rapidCall() const { return rapid; }
    DirectoryPanel *directoryPanel() const { return directory; }
    DirectoryActions *directoryActions() const { return dirActions; }
    // The contact details of a number (extension map first, then the phone
    // book); null when unknown. Forwards to the directory panel.
    QSharedPointer<MctiExtenDetails> resolveContactNumber(const QString &number);
    MessagingPanel *messagingPanel() const { return messaging; }
    // The pages of the tab area built after the first paint or when first
    // shown (null before start()).
    MainFormPages *formPages() const { return pages; }
    QueuesController *queuesController() const { return queues; }
    BalloonBoard *balloonBoard() const { return balloons; }
    // The current window and tray icon (undecorated) and the three state icons.
    QIcon currentIcon() const { return currentIconValue; }
    QIcon registeredStateIcon() const { return icons.mctiRegisteredIcon; }
    QIcon unregisteredStateIcon() const { return icons.mctiUnregisteredIcon; }
    QIcon disconnectedStateIcon() const { return icons.mctiDisconnectedSoftphoneIcon; }

    // Tab notification bits (1: missed call not seen, 2: unread chat): setting
    // one starts the tab blinking and the chat badge, clearing is seen by the
    // next tick.
    void setTabNotification(int bit, bool on);
    int tabNotificationBits() const { return tabNotifications; }
    // Queue pause states shown by the tray (all queues, some of them).
    void setQueuePauseState(bool all, bool some);
    // A tray message: shown in the system tray where the desktop has one, else
    // in the program's own balloon; nothing once quitting released the tray.
    void showNotice(const QString &text, QSystemTrayIcon::MessageIcon icon, int msecs);
    // Opens a notification balloon, or updates the open one of the same key
    // and returns null.
    wdgBalloonMessage *openBalloon(const QString &message, const Balloon::BalloonInfo &info);
    // Where a finished rebranding download is put in place (tests swap its rename).
    RebrandingPack &rebrandingPack() { return rebranding; }
    // The support e-mail link of sendLogToSupport().
    static QUrl supportMailUrl();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

public:
signals:
    void sigWindowStateChanged(Qt::WindowStates state);
    void sigClosingIncomingLineWidget(qlonglong lineId);
    void sigClosingActiveLineWidget(qlonglong lineId);
    void sigAboutToExit();
    void sigDisconnected();
    void sigCheckUpdates();
    void sigStartUpgrade();
    // A log-in completed: what the PBX allows for this session.
    void sigSessionStarted(const SessionRules::SessionStart &session);
    // The session ended (or an attempt failed), with the reason read.
    void sigSessionEnded(const SessionRules::DisconnectReason &reason);

public slots:
    // A balloon started leaving: its key is free again.
    void onBaloonMsgClosing(Balloon::KeyPair key);
    // Ends the event loop: with -123456789 when a restart is required,
    // normally otherwise. False when the user declined to quit.
    bool quitApplication(bool isRestartRequired = false, bool askToUser = true);
    void onLanguageChangeRequested(int language);

    void onUpdatesAvailable(const QString &version);
    void onNoUpdatesFound();
    void onUpdatesCanceled();
    void onUpdatesError(const QString &error);

    // --- main form, layout and wiring (main window)
    void updateStrings();
    void retranslateActions();
    void setFocusOnTable();
    void onCurrentTabChanged(int index);
    void onActionNumberToneChanged(bool on);
    void changeTab();
    void setFocusOnMainNumEdit();
    void adjustWindowToTabbarWidth();

    // --- window state, tray and views (main window)
    void onWindowStateChanged(Qt::WindowStates oldState);
    void setIcon(const QIcon &icon, bool decorate);
    void updateTrayIcon();
    void updateTrayIconToolTip();
    void updateWindowTitle();
    void putOnTop();
    void putWindowOnTop(QWidget *w);
    void onVimpairedViewRequested(bool on);
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void onSystemTrayMessageClicked();
    void moveToTray();
    void backFromTray();
    void onAlwaysOnTopRequested(bool on);
    void setTransparency(double opacity);
    void onTransparencyChangeRequest();
    void onSlimModeSelected();
    void onExtendedModeSelected();
    void updateKeypadVisibility();
    void updateFuncButtonsVisibility();
    void updateVolumesVisibility();
    void onShowKeypadTriggered();
    void onShowFuncButtonsTriggered();
    void onShowVolumesTriggered();
    void reloadBackgroundImage();
    void resizeBackgroundImage();
    void updateTabAnimIcon();
    void updateCdrIcon();
    void updateChatIcon();
    void onCopy2CallToggled(bool on);
    void onClipboardChanged();
    void onShowCompleterRequested();

    // --- updates, rebranding, menu actions (main window)
    void startCheckUpdatesTimer();
    void checkUpdates();
    void refreshRebrandingPackAfterAWhile();
    void refreshRebrandingPack();
    void onRebrandingDownloadCompleted(const QString &file);
    void reloadRebrandedAssets();
    void openConfigurationPanel();
    void sendLogToSupport();
    void startUpgrade(const QString &version);
    void openVeloraPbxUrl();
    void onApiRestErrorReceived(QString text);

    // --- softphone status and audio controls (main window)
    void setInputAudioValue(int value);
    void setOutputAudioValue(int value);
    void toggleMuteInputAudio();
    void toggleMuteOutputAudio();
    void onAudioDevicesChange();
    // Softphone registration and engine reports.
    void onSipAccountRegistered();
    void onSipAccountUnregistered();
    void onSipAccountRegistrationFailed();
    void onSipAccountTlsRegistrationFailed();
    void onSipAccountRegistrationRefused(const QString &reason);
    void onSipAccountNotRegistered();
    void onMPengineError(int level, const QString &text);
    void onMPEngineWarning(const QString &text);
    void onPlantronicsHeadsetDetached(const QString &deviceName);

    // --- identities and account selection (main window)
    void onIdentitiesReceived(const IdentityList &list);
    void onSipSettingsReceived(const SipConfiguration &sip);
    void onSelectedAccountChanged();
    void loadMctiAccount();

    // --- phone back-ends
    void onPApiAuthorized(bool authorized);
    void updatePhoneApi();
    void resetPhoneApi();
    void setMuteInputAudio(bool mute);
    void setMuteOutputAudio(bool mute);
    // Desk-phone call events and state, filled by call handling and services.
    void onPApiCallEstablished(const QString &remoteNum, const QString &remoteName, qlonglong lineId);
    void onPApiCallFinished(const QString &remoteNum, const QString &remoteName, qlonglong lineId);
    void onPApiIcomingCall(const QString &remoteNum, const QString &remoteName, qlonglong lineId);
    void onPApiOutgoingCall(const QString &remoteNum, const QString &remoteName, qlonglong lineId);
    void onPApiMissedCall(const QString &remoteNum, const QString &remoteName, qlonglong lineId);
    void updateDndStatus(bool on);
    void onLineOnHoldChanged(qlonglong lineId, bool active);
    // Softphone call events, connected when an engine is ready.
    void onSipIncomingCall(qlonglong lineId, QString remoteNum, QString remoteName);
    void onSipOutgoingCall(int lineId, QString remoteNum);
    void onSipCallEstablished(int lineId);
    void onSipCallFinished(int lineId);
    void onSipCallCanceled(int lineId);
    void onSipChangeOnHoldStatusFailed(qlonglong lineId);
    void onSipError(int lineId, int code, QString msg);
    // The line widgets' timers ask the engine for a line's duration and
    // microphone level; the engine's answers go to the line's widgets.
    void onCallDurationRequested(int lineId);
    void onOutgoingPeakLevelRequested(int lineId);
    void updateCallDuration(int lineId, int duration);
    void updateOutgoingPeakLevel(int lineId, int level);
    // The headset's answer key answers the ringing line it names.
    void answerIncomingCallRequested(qlonglong lineId);
    void sipEngineErrorMessageReceived(int code);
    void onRestartHoldLineRequested(qlonglong lineId);
    void onDisconnectedCall(qlonglong lineId, bool keepActive);

    // --- call handling
    void onCtisIncomingCall(const IncomingCallEvent &event);
    void onCtisOutgoingCall(const OriginateCallEvent &event);
    void onCtisCallEstablished(const AnsweredCallEvent &event);
    void onCtisCallFinished(const FinishedCallEvent &event);
    void onCtisMissedCall(const MissedCallEvent &event);
    void onCtisColpUpdate(const ColpUpdateEvent &event);
    void onCtisCallLocalInfoUpdate(const CallLocalInfoUpdateEvent &event);
    void recvdParkCallNotify(const QString &number, const QString &parkRoom, const QString &timeoutSeconds);
    void onChannelStatusRecvd(const ChannelStatus &status);
    void onLineButtonClicked();
    void onLineStatusChanged();
    void onNumPadClicked();
    void phoneTxtEnterKeyClicked();
    void clearClicked();
    void digitClicked(QString digit, QString keyName);
    void onShortcutRequested(QString key);
    // Call actions on a line (hang up, answer, refuse, ignore, park, hold, record).
    void hangupCall(qlonglong lineId);
    void answerIncomingCall(qlonglong lineId, QString remoteNum);
    void refuseIncomingCall(qlonglong lineId, QString remoteNum);
    void ignoreIncomingCall(qlonglong lineId, QString remoteNum);
    void askForParkCall(qlonglong lineId);
    void askForHoldCall(qlonglong lineId);
    void askForRecordCall(qlonglong lineId);
    // Transfers.
    void attendedTransferCall(const QString &toNum, qlonglong lineId = -1);
    void unattendedTransferCall(const QString &toNum, qlonglong lineId = -1);
    void requestUnTransferEstablishedCall(qlonglong lineId);
    void requestTransferEstablishedCall(qlonglong lineId);
    void askForUnTransferEstablishedCall(qlonglong lineId);
    void askForTransferEstablishedCall(qlonglong lineId);
    void triggerATransfer();
    void cancelCallTranfer(qlonglong lineId, bool retrieve);
    void transferIncomingCall(qlonglong lineId, QString remoteNum, QString dstCallee = QString());
    void handleFastTransfer();
    // Rapid call by the system-wide hot key (inert on this platform).
    void enableSystemShortcuts(bool enable);
    void globalCopyForRapidCall();
    void onDropCallToCallList(QDropEvent *event);
    void onDropCallToContactTable(QDropEvent *event);
    void onActiveLineClosing(qlonglong lineId);
    void onClipboardInactivity();
    void startRapidCall();
    void updateLinesButtonStatus();
    void hangupActiveCall();
    void holdActiveCall();
    void retrieveHoldCall();
    void requestCancelTransfer();
    void onUTransferShortcut();
    void onUTransferDlgShortcut();
    void onATransferShortcut();
    void onATransferDlgShortcut();
    // Dialling: "+" becomes "00", spaces and separators go, anything else
    // that is not a dial character is refused; then the mode's back-end.
    void startCall(QString number, CTILIB::NumberOutgoingPrefix type = CTILIB::PrefixInternal);
    void startExternalCall(QString number);
    void startInternalCall(QString number);
    void startCallOrTransfer(QString number);
    void startAudioCall(QString number);
    void triggerRecActiveCall();
    // Copies the current line's record; leaves `details` as it is without one.
    void getActiveCallInfo(MctiCallDetails &details);
    void displayMissedCallNotification();

    // --- directories and call history
    void recvdPhonebook(const PhoneBookList &phonebooks, CTILIB::PhonebookTypeFlags flags);
    void updateExtenListStatus(const BuddyStatusMap &statuses);
    void updateExtenStatus(const BuddyStatus &status);
    void recvdCdr(const Cdr &cdr);
    void onClickedOnExtenTable(const QModelIndex &index);
    void onDblClickedOnContactsTable(const QModelIndex &index);
    void onDblClickedOnCdrTable(const QModelIndex &index);
    // Double click or Enter on a number row: call it, or write to the address.
    void performDefaultDblClickOnTableRowAction(const QString &value, int numberKind);
    void ext_cxtMenu(const QPoint &pos);
    void cont_cxtMenu(const QPoint &pos);
    void cdr_cxtMenu(const QPoint &pos);
    void updateExtSearchResults(QString text);
    void updateSearchResults(QString text);
    void updateCdrSearchResults(QString text);
    void onAddNewContactRequested();
    void onSmsSendRequest();
    // Has the PBX send a text message (the text-message window's request).
    void sendSms(const QString &destination, const QString &text);
    void onSmsSuccessfullySent();
    void onDateFilterChanged();
    void onUpdateCdrCurrentDate();
    void triggerContactSearch();
    void triggerExtSearch();
    void triggerCdrSearch();
    void refreshContactsList();
    void onCdrSettingsChanged();
    void onCdrFilterChanged(MctiConfig::MCdrFilterFlags flags);
    void onCdrFilterClosed();

    // --- chat, voicemail and PBX services
    void setServicesCodes(const ServicesDialCodesMap &codes);
    void onExtenMobileNumRcvd(const QString &number);
    void onServiceStatusListRcvd(const ServiceStatusList &statuses);
    void onInCallServiceStatusRcvd(const InCallServiceStatus &status);
    void onChatConnected();
    void onChatDisconnected(const QString &reason);
    void onChatMessage(const ChatMessage &message);
    void onChatContactComposing(const QString &exten, const QString &context, bool composing);
    void onChatHistoryReceived(const ChatMessageList &messages);
    void onVoicemailMsgListReceived(const VoicemailMessageList &messages);
    void onMailboxStatusChanged(const MailboxStatus &status);
    void onVoicemailDownloadCompleted(const QString &id, const QString &uuid, const QString &filePath);
    void setPresence(CTILIB::ChatPresence presence, QString message);
    void toggleDnd();
    void toggleUfwd();
    void requestVoiceMail();
    void requestConference();
    void toggleForkMobile();
    void sendChatMessage(QString to, QString text, QString id);
    void sendChatOpenConversation(QString from, QString to);
    void sendChatCloseConversation(QString from, QString to);
    void sendChatIsComposing(QString from, QString to, bool composing);
    void sendChatMessageDisplayed(QString from, QString id);
    void updateUnreadChatMessageCount(int count);
    void resetServiceButtons(bool enabled);
    void enableDnd(bool on);

    // --- queues and supervisor panel
    void onCCReportSucceded(const CallCenterReport &report);
    void onCCReportFailed(const QString &error);
    void onSupervisorPanelTrigger();
    void togglePauseQs();
    void queueTrigger();
    void onQueuesCountChanged(int count);
    void onQueuePauseStatusUpdateRequest(bool paused, const QStringList &queues, const QString &reason);
    void onSvpThresholdsChanged();
    void createCCReport();
    void onShowQCallsCount();
    void getQueueInfo(QString name, QueueStatus &queueInfo);

    // --- PBX session: log-in, disconnection and reconnection (main window)
    void connectToM();
    void reconnectToM();
    void connectedToM(const LoginDetails &details);
    void disconnectFromM();
    void disconnectedFromM(QString reason);
    void refreshIdentities();
    void refreshPeriodicData();
    void refreshCdr(bool force);
    void refreshVoicemailStatus();
    void onMctiServicesChanged();
    void pauseAllQueues(bool pause, const QString &reason = QString());

public:
    // True for a PBX firmware this client works with (4.0.7 or newer).
    static bool checkVeloraFwVers(const QString &firmware);
    // Every line closed and the call state emptied; with a softphone engine
    // its calls are hung up first, without one the desk-phone driver goes.
    void hangupAllCalls(bool);
    // Before a new or answered call while another line is live: 0 to go on,
    // -1 when the user declined.
    int anotherCallAlert(bool askUser, bool skipTransferring);
    void removeAllLines();
    // Saves the header states of the four main views through the settings.
    void saveTablesState();
    // The window's place and size, its views and the settings, as a quit
    // saves them; nothing once the quit has released the settings.
    void saveWindowSettings();
    // Chat messages lost at the close of the history that the user cannot be
    // told of now: left for the next start to tell, and logged as a warning.
    void keepLostChatCount(const ChatLostRows &lost);
    // Sizes and places the window by WindowPlacement: at `wanted` (the frame's
    // top-left and the client size; invalid: centred with the current size)
    // on a screen that shows it, whole, with a least size the screen holds.
    void placeWindow(const QRect &wanted);
    // Session state (diagnostics and tests).
    bool isSessionUp() const;
    int currentQueueRole() const;
    // Name of a queue by its id; empty while the session's queues are not
    // known.
    QString resolveQueueName(const QString &queueId) const;
    quint32 currentPbxCapabilities() const;
    QString currentTenant() const;
    ClientApiServer *localApiServer() const { return apiServer; }
    MspMainWidget *supervisorPanelWidget() const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // What the messaging panel and its chat need of the window (mpgui_messaging.cpp).
    class MessagingHost;
    struct MessagingHostDeleter {
        void operator()(MessagingHost *host) const;
    };
    std::unique_ptr<MessagingHost, MessagingHostDeleter> messagingHost;
    // What rapid calls ask of the window (mpgui_calls.cpp).
    class RapidCallHost;
    struct RapidCallHostDeleter {
        void operator()(RapidCallHost *host) const;
    };
    std::unique_ptr<RapidCallHost, RapidCallHostDeleter> rapidHost;
    // What the directory's menus ask of the window (mpgui_directory.cpp).
    class DirectoryHost;
    struct DirectoryHostDeleter {
        void operator()(DirectoryHost *host) const;
    };
    std::unique_ptr<DirectoryHost, DirectoryHostDeleter> directoryHost;
    // What call handling asks of the window (mpgui_calls.cpp).
    class CallsHost;
    struct CallsHostDeleter {
        void operator()(CallsHost *host) const;
    };
    std::unique_ptr<CallsHost, CallsHostDeleter> callsHost;
    // What the phone back-ends tell the window (mpgui_audio.cpp).
    class PhonesHost;
    struct PhonesHostDeleter {
        void operator()(PhonesHost *host) const;
    };
    std::unique_ptr<PhonesHost, PhonesHostDeleter> phonesHost;
    // Made by createSubsystems() before the call lines, which read it.
    void createPhoneBackends();
    // Made by createSubsystems() once the directory lookup exists.
    void createCallHandling();
    void createRapidCall();
    // Made by createSubsystems() once the call lines and the directory exist.
    void createMessaging();
    bool confirmQuit();
    // The subsystem objects that need the form, made by setupGuiLayout.
    void createSubsystems();
    // Made by createSubsystems() once the call lines and the directories exist.
    void createDirectoryActions();
    // A page of the tab area was built: its widgets are wired and shown in
    // the window's current state (mpgui_pages.cpp).
    void onFormPageBuilt(MainFormPages::Page page);
    void relinkTabArea();
    // The search boxes and lists of the built pages take the sizes of the
    // view last chosen (normal or large fonts).
    void fitListsToView();
    int listSearchHeight = 0; // 0 until a view is chosen
    bool largeFontLists = false;

    // --- PBX session (log-in steps, disconnection, teardown)
    // The window's side of the session's start, end and refused firmware.
    void onSessionStarted(const SessionRules::SessionStart &start);
    void onSessionEnded(const SessionRules::SessionEnd &end);
    void onFirmwareRefused(const LoginDetails &details);
    // The refused firmware's warning and the quit it leads to (posted).
    void refuseFirmware(const LoginDetails &details);
    // After a refused log-in: the warning, then the dialog for new credentials.
    void askForCredentials();
    void startReadingApiCredentials();
    // --- identities (mpgui_identities.cpp)
    // Whether the account in force is missing and the user is to be asked
    // for one (the phone modes, the prompt not left empty in this session).
    bool accountChoiceDue() const;
    // Posts the account question when it is due and not posted yet.
    void settleAccount();
    // The account question, posted: the box, then the settings on their
    // account list; the answer is taken as things stand when it comes.
    void askForAccount();
    // The settings the user had open when the account question was due
    // have closed.
    void onSettingsClosedForAccount();
    void initClientApiServer();
    QString userFirstName;
    QString userLastName;
    // Objects that quitting released with deferred deletion: the destructor
    // deletes those still waiting, before the logger they write to goes.
    QList<QPointer<QObject>> releasedLater;
    void shutDownCti();

    bool restartRequested = false;
    QTranslator *translator = nullptr;
    QTranslator *qtTranslator = nullptr; // Qt's own texts, in the interface language
    MSETTINGS::AppMode appMode = MSETTINGS::AppModeCtiOnly;
    QString windowTitleText;

    // --- the subsystems
    PbxSession *session = nullptr;
    UpdateScheduler *updates = nullptr;
    PhoneBackends *phones = nullptr;
    PhoneEvents *phoneEvents = nullptr;
    CallModel *callsModel = nullptr;
    CallControl *control = nullptr;
    CallController *controller = nullptr;
    CallLines *calls = nullptr;
    AutomaticActionRunner *autoActions = nullptr;
    RapidCall *rapid = nullptr;
    const QStringList carriedRecentNumbers; // the restarted window's recent numbers
    DirectoryPanel *directory = nullptr;
    DirectoryActions *dirActions = nullptr;
    std::unique_ptr<CallDirectory> callLookup;          // the directory as call handling asks it
    std::unique_ptr<ChatExtensionDirectory> chatLookup; // the directory as the chat asks it
    MessagingPanel *messaging = nullptr;
    QueuesController *queues = nullptr;
    BalloonBoard *balloons = nullptr;
    MainFormPages *pages = nullptr;

    // --- the window's own state (values after construction)
    bool extendedMode = true;
    bool slimMode = false;
    bool keypadVisible = true;
    bool volumesVisible = false;
    bool funcButtonsVisible = true;
    QClipboard *clipboard = nullptr;
    QAction *quitAction = nullptr;
    ClientApiServer *apiServer = nullptr;
    // The local API server's certificate and key, decoded on a worker from
    // the window's construction so that the session's start does not.
    QFuture<SslCredentials> apiCredentials;
    QSystemTrayIcon *trayIcon = nullptr;
    QMovie *loaderMovie = nullptr;
    CtiLib *ctiLib = nullptr;
    // The CTI client after quitting: shut down, deleted with the window.
    std::unique_ptr<CtiLib> retiredCti;
    QCompleter *completer = nullptr;
    MSettingsStore *settingsStore = nullptr; // outlives the dialog
    MSettingsDialog *settingsDialog = nullptr;
    // Tells the user, in a box over the window, of each kind of failed write
    // of the settings file, and of a failed write of the chat history, not
    // told yet; from the window's first showing on, not once it quits (the
    // log has the rest).
    void tellSaveFailures();
    // A warning box with `text`, posted.
    void postSaveFailure(const QString &text);
    // The box `text`, its %1 the file `file`, posted when a failure named a
    // file (an empty `file`: none did).
    void postFileFailure(const QString &file, const QString &text);
    // The texts of the boxes that tell the chat messages of `lost`, lost at a
    // close of the history file `file`: `noRoom` for those no folder had room
    // for, then `lockTaken` for those another program's lock of the folder
    // kept out, each with the file as %1 and its count as %2.
    static QStringList lostChatTexts(const ChatLostRows &lost, const QString &file, const QString &noRoom,
                                     const QString &lockTaken);
    bool saveFailuresTellable = false;
    QTimer tabAnimTimer;

    // --- icons, actions, tray and shortcuts
    MainWindowIcons icons;

    QAction *connectAction = nullptr;
    QAction *disconnectAction = nullptr;
    QAction *minimizeAction = nullptr;
    QAction *restoreAction = nullptr;
    QAction *settingsAction = nullptr;
    QAction *reportAction = nullptr;
    QAction *pauseAllAction = nullptr;
    QAction *sendLogAction = nullptr;
    QMenu *trayIconMenu = nullptr;
    QMap<QString, customShortcut *> shortcutsMap;
    QMap<QString, QAction *> actionKeys; // the window's actions by their keys

    // --- views
    // Where the keyboard goes back to: the number field, after a click on a
    // control that takes no typing, a switch of view, a new session.
    KeyboardHome *keyboardHome = nullptr;
    QIcon currentIconValue;
    int tabNotifications = 0; // bit 0 missed call, bit 1 unread chat
    bool cdrBlinkPhase = false;
    bool chatBlinkPhase = false;
    bool maximizedBeforeTray = false;
    WindowBackground background;
    bool backgroundLayPending = false;
    void layBackgroundImage();
    bool queuesPausedAll = false;
    bool queuesPausedSome = false;
    RebrandingPack rebranding;
    static void bringToFront(QWidget *w);
    FormFontFit formFit; // the form's fixed sizes under the large-font view
    // The client size the form and the window mode ask for at least.
    QSize leastWindowSize() const;
    // The window system's frame as it tells it now, and as the last
    // placement took it: the frame is known only once the window manager
    // has framed the window.
    QMargins windowFrameMargins() const;
    QMargins placedFrame;
    // The frame a placement goes by: the window system's, but the one the
    // window had in its normal state while the window system still tells the
    // maximized window's after the window left that state.
    QMargins placementFrame();
    QMargins normalFrame;
    QMargins maximizedFrame;
    // Where the last placement put the window (the frame's top-left and the
    // client size): the window system confirms a move later, until then
    // pos() and size() tell the place before.
    QRect placedGeometry;
    // The window system has not yet confirmed the size, the place asked for.
    bool sizePending = false;
    bool positionPending = false;
    // The least size the last placement asked for.
    QSize placedLeast;
    // Places the window again where it was last placed, the frame now known.
    void placeAgain();
    // Gives the window `size` with its frame's top-left corner at
    // `position`, by the window system's `frame`.
    void placeFrame(const QPoint &position, const QSize &size, const QMargins &frame);
    // After a switch of view: the window takes `size` (none: the size a start
    // in the view gives), its frame's top-left corner at `position` as far as
    // the screen allows.
    void fitWindowToView(const QPoint &position, const QSize &size = QSize());
    // The window takes the view's size now (fitWindowToView() without the
    // wait for a maximized window).
    void sizeWindowForView(const QPoint &position, const QSize &size) override;
    // A maximized window is sized for the view once the window system has
    // taken it out of that state.
    NormalStateWait normalStateWait{this, *this};
    // The size the extended view had when the window last left it (the
    // user's, or the one a start gave it); invalid until then. It comes back
    // with the view.
    QSize extendedSize;
    // The slim window's width before its form grew it (a wider line, a panel
    // shown): it goes back to it once the form asks for less; 0 when the
    // form has not grown it, or the user has sized the window since.
    int slimWidthBeforeGrowth = 0;
    // The window takes the form's size in the view (a start's and a switch's
    // one way of sizing the window), before it is placed.
    void takeFormSize();
    // In the slim view the form does not give way: the window is placed
    // again when the form's least size changes (what the log-in fills in),
    // so it never scrolls while the screen holds the form.
    void keepSlimFormWhole();
    // The form's sizes and the window's measured anew, as the window shows
    // the form (its style sheet's fonts, its widgets' texts now).
    void measureForm();
    int menuBarHeight() const;
};
