// Chat, voicemail and PBX services of the main window.
#include "calls/callcontroller.h"
#include "calls/callmodel.h"
#include "directoryview/directorychatlookup.h"
#include "directoryview/directorypanel.h"
#include "mpgui.h"
#include "session/pbxsession.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "framework/clock.h"
#include "framework/promptservice.h"
#include "messagingview/chatcontroller.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/voicemailpanel.h"
#include "messagingview/wdgchatpanel.h"
#include "phone/mpengine.h"
#include "phone/phoneapi.h"
#include "phone/phonebackends.h"

#include <QApplication>

// The phones, the call lines' widgets and the window as the messaging panel
// and its chat need them.
class MPGui::MessagingHost : public MessagingPanel::Host, public ChatHost
{
public:
    explicit MessagingHost(MPGui *window) : w(window) {}

    // Do-not-disturb goes to the phone of the operating mode.
    bool setSoftphoneDnd(bool on) override
    {
        MPEngine *engine = w->phones->engine();
        return engine && engine->enableDoNotDisturb(on) == 0;
    }
    bool pressDeskPhoneKey(const QString &key) override
    {
        PhoneApi *api = w->phones->deskPhone();
        return api && api->pressKey(key);
    }
    // The chat's view of the window's own widgets.
    bool isMainWindowActive() const override { return w->isActiveWindow(); }
    bool hasActiveCall() const override { return w->messaging && w->messaging->hasActiveCall(); }
    void alertMainWindow() override { QApplication::alert(w, 0); }
    void showChatTab() override { w->tabContactsWidget->setCurrentWidget(w->chatTabWidget); }
    void setChatConnectedMark(bool connected) override
    {
        if (w->wdgPicture->isPresenceVisible() == connected)
            return;
        w->wdgPicture->setPresenceVisible(connected);
        w->wdgPicture->update();
    }
    void setOwnPresence(int presence, const QString &message) override
    {
        w->wdgPicture->setPresenceMessage(message);
        w->wdgPicture->setPresenceStatus(CTILIB::ChatPresence(presence));
        w->wdgPicture->update();
    }
    void setChatTabBlink(bool on) override
    {
        if (!on) {
            w->tabNotifications &= ~2;
            return;
        }
        w->tabNotifications |= 2;
        if (!w->tabAnimTimer.isActive()) {
            w->updateChatIcon();
            w->tabAnimTimer.start();
        }
    }
    void showNotice(const QString &text, QSystemTrayIcon::MessageIcon icon, int msecs) override
    {
        w->showNotice(text, icon, msecs);
    }

private:
    MPGui *w;
};

void MPGui::MessagingHostDeleter::operator()(MessagingHost *host) const
{
    delete host;
}

void MPGui::createMessaging()
{
    MessagingPanel::Widgets widgets;
    widgets.btnDnd = btnDnd;
    widgets.btnRedirect = btnRedirect;
    widgets.btnMail = btnMail;
    widgets.btnConference = btnConference;
    widgets.btnDualRingToggle = btnDualRingToggle;
    widgets.tabContactsWidget = tabContactsWidget;
    widgets.voiceMailTabWidget = voiceMailTabWidget;
    widgets.voicemailStckWidget = voicemailStckWidget;
    widgets.pageVoicemailNoResults = pageVoicemailNoResults;
    widgets.pageVoicemail = pageVoicemail;
    widgets.VoicemailLayout = VoicemailLayout;
    // The chat knows colleagues by the extension list, and follows its names
    // and presences.
    chatLookup.reset(new DirectoryChatLookup(*directory));
    messagingHost.reset(new MessagingHost(this));
    messaging = new MessagingPanel(widgets, *chatPanel, icons, *ctiLib, session->serviceCodes(), *callsModel,
                                   *messagingHost, *messagingHost, *chatLookup, Clock::instance(), prompts(), this);
    // A failed write of the chat history is told as the settings' are.
    connect(messaging, &MessagingPanel::chatHistorySaveFailed, this, &MPGui::tellSaveFailures);
    ChatController *chat = messaging->chat();
    connect(directory, &DirectoryPanel::extenNameUpdated, chat,
            [chat](const MctiExtenDetails &details) { chat->onExtenNameUpdate(details.number, details.name); });
    connect(directory, &DirectoryPanel::extenPresenceUpdated, chat, &ChatController::onExtenPresenceUpdate);
    // The title carries the shown DND and forward while connected (the
    // disconnected title stays as the disconnection left it).
    connect(messaging, &MessagingPanel::servicesShownChanged, this, [this] {
        if (ctiLib && ctiLib->isConnected())
            updateWindowTitle();
    });
    // The service buttons dial through call handling.
    CallController *calling = controller;
    connect(messaging, &MessagingPanel::serviceCallRequested, calling,
            [calling](const QString &number) { calling->startCall(number, CTILIB::PrefixInternal); });
}
