// Chat, voicemail and the PBX services of the main window: the chat panel and
// its history store, the service buttons (do not disturb, forward, voicemail,
// conference, fork to mobile), the forward-number dialog and the services'
// state.
#pragma once

#include "chatcontroller.h"
#include "messaging/chatlostrows.h"
#include "session/pbxservices.h"
#include "session/sessionrules.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class CallModel;
class ChatExtensionDirectory;
class Clock;
class CtiLib;
class DlgRedirect;
struct MainWindowIcons;
class MPChatSqlite;
class QBoxLayout;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWidget;
class PromptService;
class VoicemailPanel;
class wdgChatPanel;

class MessagingPanel : public QObject
{
    Q_OBJECT
public:
    // The main form's widgets this object drives.
    struct Widgets {
        QPushButton *btnDnd = nullptr;
        QPushButton *btnRedirect = nullptr;
        QPushButton *btnMail = nullptr;
        QPushButton *btnConference = nullptr;
        QPushButton *btnDualRingToggle = nullptr;
        QTabWidget *tabContactsWidget = nullptr;
        QWidget *voiceMailTabWidget = nullptr;
        // The voicemail tab's list.
        QStackedWidget *voicemailStckWidget = nullptr;
        QWidget *pageVoicemailNoResults = nullptr;
        QWidget *pageVoicemail = nullptr;
        QBoxLayout *VoicemailLayout = nullptr;
    };
    // What the panel needs of the phones and of the call lines' widgets.
    class Host
    {
    public:
        virtual ~Host() = default;
        // The softphone engine's do-not-disturb switch; false when it could
        // not be set (no engine).
        virtual bool setSoftphoneDnd(bool on) = 0;
        // Presses a key of the desk phone through its driver; false when
        // there is no driver or the key could not be sent. The phone reports
        // its DND state back through updateDndStatus().
        virtual bool pressDeskPhoneKey(const QString &key) = 0;
    };

    // `chatPanel`: the conversations of the chat tab; `icons`: the window's
    // set; `cti`: the CTI client, whose service, chat
    // and voicemail reports this object and its parts follow, and through
    // which they ask the PBX; `serviceCodes`: the session's service dial
    // codes; `calls`: the call lines (whether a call is up, the line of an
    // in-call report); `chatHost`: what the chat needs of the main window;
    // `extensions`: where extension records and presences are kept (the
    // colleagues the chat names, the forward number logged in clear);
    // `clock`: the chat's time; `prompts`: the forward dialog, its warning
    // and the chat's alerts. All outlive this object.
    MessagingPanel(const Widgets &widgets, wdgChatPanel &chatPanel, const MainWindowIcons &icons, CtiLib &cti,
                   const ServicesDialCodesMap &serviceCodes, CallModel &calls, Host &host, ChatHost &chatHost,
                   ChatExtensionDirectory &extensions, const Clock &clock, PromptService &prompts,
                   QObject *parent = nullptr);
    ~MessagingPanel() override;

    // Opens the chat history store of this user on this PBX (the one open
    // so far is closed first).
    void openChatDb(const QString &file, const QString &user, const QString &pbxAddress);
    // Writes the history back and closes it; the messages that could be
    // kept nowhere (lost).
    ChatLostRows closeChatDb();
    // Leaves the numbers of messages lost at the close, which the user could
    // not be told of now, for the next open of the history to tell; false
    // when they could not be left.
    bool keepLostChatCount(const ChatLostRows &lost);

    // The chat (a child of this object).
    ChatController *chat() const { return chatCtl; }
    // Whether a call is in progress (no sound for a new message then).
    bool hasActiveCall() const;

    // The forward-number dialog, built on first use.
    DlgRedirect *redirectDialog();
    // The voicemail list (a child of this object).
    VoicemailPanel *voicemail() const { return voicemailPanel; }
    // The chat history store while it is open, else null.
    MPChatSqlite *chatStore() const;
    // The chat history's file when a write of the history failed that was
    // not taken yet (chatHistorySaveFailed()), else empty; once in the
    // store's life.
    QString takeChatHistorySaveFailure();
    // The chat history's file when it could be opened neither with a working
    // copy in the temporary folder nor alone, and that was not taken yet,
    // else empty; once in the store's life.
    QString takeChatHistoryUnavailable();
    // The chat history's file when neither the temporary folder nor the
    // history's has room (messages are held in memory alone) and that was
    // not taken yet, else empty; once in the store's life.
    QString takeChatHistoryFull();
    // The chat history's file when messages are held in memory alone because
    // another program holds the history's folder locked, and that was not
    // taken yet, else empty; once in the store's life.
    QString takeChatHistoryLocked();
    // The messages lost at the close of earlier sessions that the open of
    // the history found, not taken yet.
    ChatLostRows takeChatMessagesLostEarlier();
    // The chat history's file, as last opened.
    QString chatHistoryFile() const;
    bool isDndActive() const { return services.isDndActive(); }
    bool isUfwdActive() const { return services.isForwardActive(); }
    bool isChatConnected() const { return chatCtl->isChatConnected(); }
    bool isForkToMobileActive() const { return services.isForkActive(); }
    const PbxServices::ServiceState &serviceState() const { return services; }
    // A request that gets no report leaves its button usable again after this.
    static constexpr int ReportTimeoutMs = 10000;
    void setReportTimeout(int msecs);

public slots:
    void onSessionStarted(const SessionRules::SessionStart &session);
    void onSessionEnded(const SessionRules::DisconnectReason &reason);
    void closeDialogs();
    // A click on the tray message: the conversation last announced there
    // comes to the top. False when no conversation was announced.
    bool onTrayMessageClicked();

    // PBX services.
    void requestVoiceMail();
    void requestConference();
    void toggleDnd();
    void toggleUfwd();
    void toggleForkMobile();
    void enableDnd(bool on);
    void updateDndStatus(bool on);
    void enableUfwd(bool on);
    void updateUfwdStatus(bool on, const QString &number);
    void enableForkMobile(bool on);
    void updateForkMobileStatus(bool on);
    void onExtenMobileNumRcvd(const QString &number);
    void onServiceStatusListRcvd(const ServiceStatusList &statuses);
    void onServiceStatusRcvd(const ServiceStatus &status);
    void resetServiceButtons(bool partial);
    // The PBX's report of a service inside a call: on-demand recording.
    void onInCallServiceStatusRcvd(const InCallServiceStatus &status);

    // Mailbox: a status that differs from the last one known reloads the
    // list; the voicemail button shows whether new messages wait.
    void onMailboxStatusChanged(const MailboxStatus &status);
    void recvdMailBoxStatus(bool unused, int newMsgs, int oldMsgs);

signals:
    // The voicemail or conference button asks for a call to this number.
    void serviceCallRequested(const QString &number);
    // The shown DND or forward state changed (tray icon and title follow).
    void servicesShownChanged();
    // The chat history could not be written (takeChatHistorySaveFailure(),
    // takeChatHistoryFull(), takeChatHistoryLocked()), or opened
    // (takeChatHistoryUnavailable()), or messages were lost in an earlier
    // session (takeChatMessagesLostEarlier()).
    void chatHistorySaveFailed();

private:
    void createChat(const Clock &clock);

    Widgets ui;
    wdgChatPanel &chatPanel;
    const MainWindowIcons &icons;
    // Closed until openChatDb(), which waits for the window on screen.
    const std::unique_ptr<MPChatSqlite> chatDb;
    // A child of the window that asks: the window may take it along first.
    QPointer<DlgRedirect> dlgRedirect;
    VoicemailPanel *voicemailPanel = nullptr;
    void showServices(int which);
    QWidget *window() const;

    CtiLib &cti;
    const ServicesDialCodesMap &servicesCodes;
    CallModel &calls;
    Host &host;
    PromptService &promptService;
    PbxServices::ServiceState services;
    int appMode = 0;
    bool visualVoicemail = false;
    QTimer dndReportTimer;
    QTimer forkReportTimer;
    int shownActive = 0;     // DND (1) and forward (2) as last announced
    QString shownForwardTip; // the forward button's text as last announced

    CtiLibChatLink chatLink;
    ChatHost &chatHost;
    ChatExtensionDirectory &extensions;
    ChatController *chatCtl = nullptr;
    QString lastTrayExten;
};
