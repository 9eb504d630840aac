// The window's named entry points of chat, voicemail and the PBX services, forwarding to the subsystems.
#include "mainwindow/mpgui.h"
#include "session/pbxsession.h"

#include "directoryview/directorypanel.h"
#include "messagingview/chatcontroller.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/voicemailpanel.h"
#include "queuesview/queuescontroller.h"

void MPGui::onExtenMobileNumRcvd(const QString &number)
{
    // Mobile-number, service-status and in-call service reports go to the messaging panel itself,
    // not to its chat part.
    if (messaging)
        messaging->onExtenMobileNumRcvd(number);
}

void MPGui::onServiceStatusListRcvd(const ServiceStatusList &statuses)
{
    if (messaging)
        messaging->onServiceStatusListRcvd(statuses);
}

void MPGui::onInCallServiceStatusRcvd(const InCallServiceStatus &status)
{
    if (messaging)
        messaging->onInCallServiceStatusRcvd(status);
}

void MPGui::onChatConnected()
{
    // Incoming chat reports need both the messaging panel and a non-null chat(); if either is
    // missing, the report is dropped.
    if (messaging && messaging->chat())
        messaging->chat()->onChatConnected();
}

void MPGui::onChatDisconnected(const QString &reason)
{
    if (messaging && messaging->chat())
        messaging->chat()->onChatDisconnected(reason);
}

void MPGui::onChatMessage(const ChatMessage &message)
{
    if (messaging && messaging->chat())
        messaging->chat()->onChatMessage(message);
}

void MPGui::onChatContactComposing(const QString &exten, const QString &context, bool composing)
{
    if (messaging && messaging->chat())
        messaging->chat()->onChatContactComposing(exten, context, composing);
}

void MPGui::onChatHistoryReceived(const ChatMessageList &messages)
{
    if (messaging && messaging->chat())
        messaging->chat()->onChatHistoryReceived(messages);
}

void MPGui::onVoicemailMsgListReceived(const VoicemailMessageList &messages)
{
    // Voicemail reports are routed through the messaging panel's voicemail() part.
    if (messaging)
        messaging->voicemail()->onVoicemailMsgListReceived(messages);
}

void MPGui::onMailboxStatusChanged(const MailboxStatus &status)
{
    // Mailbox status goes to the messaging panel itself, even though list and download reports go
    // to its voicemail part.
    if (messaging)
        messaging->onMailboxStatusChanged(status);
}

void MPGui::onVoicemailDownloadCompleted(const QString &id, const QString &uuid, const QString &filePath)
{
    if (messaging)
        messaging->voicemail()->onVoicemailDownloadCompleted(id, uuid, filePath);
}

// The library's codes reach the session directly; this entry lets a caller
// hand a list in as the library would.
void MPGui::setServicesCodes(const ServicesDialCodesMap &codes)
{
    session->receiveServiceCodes(codes);
}

void MPGui::setPresence(CTILIB::ChatPresence presence, QString message)
{
    // Outgoing chat actions also require ctiLib and settingsDialog; if any of the four is null,
    // nothing is sent and the caller is not told.
    if (messaging && messaging->chat() && ctiLib && settingsDialog)
        messaging->chat()->setPresence(presence, message);
}

void MPGui::toggleDnd()
{
    // DND, unconditional forward, voicemail, conference and mobile fork are all owned by the
    // messaging panel and forwarded to it unchanged.
    if (messaging)
        messaging->toggleDnd();
}

void MPGui::enableDnd(bool on)
{
    if (messaging)
        messaging->enableDnd(on);
}

void MPGui::toggleUfwd()
{
    if (messaging)
        messaging->toggleUfwd();
}

void MPGui::requestVoiceMail()
{
    if (messaging)
        messaging->requestVoiceMail();
}

void MPGui::requestConference()
{
    if (messaging)
        messaging->requestConference();
}

void MPGui::toggleForkMobile()
{
    if (messaging)
        messaging->toggleForkMobile();
}

// The panel emits (extension, context, text): passed on by position.
void MPGui::sendChatMessage(QString to, QString text, QString id)
{
    // The three strings are forwarded in the order received, with no renaming or reordering.
    if (messaging && messaging->chat() && ctiLib && settingsDialog)
        messaging->chat()->sendChatMessage(to, text, id);
}

void MPGui::sendChatOpenConversation(QString from, QString to)
{
    if (messaging && messaging->chat() && ctiLib && settingsDialog)
        messaging->chat()->sendChatOpenConversation(from, to);
}

void MPGui::sendChatCloseConversation(QString from, QString to)
{
    if (messaging && messaging->chat() && ctiLib && settingsDialog)
        messaging->chat()->sendChatCloseConversation(from, to);
}

void MPGui::sendChatIsComposing(QString from, QString to, bool composing)
{
    if (messaging && messaging->chat() && ctiLib && settingsDialog)
        messaging->chat()->sendChatIsComposing(from, to, composing);
}

void MPGui::sendChatMessageDisplayed(QString from, QString id)
{
    if (messaging && messaging->chat() && ctiLib && settingsDialog)
        messaging->chat()->sendChatMessageDisplayed(from, id);
}

void MPGui::updateUnreadChatMessageCount(int count)
{
    // Updating the unread count needs only the panel and its chat, not ctiLib or settingsDialog.
    if (messaging && messaging->chat())
        messaging->chat()->updateUnreadChatMessageCount(count);
}

// Each owner puts its buttons back: the services', the SMS button and,
// unless partial, the queue buttons.
void MPGui::resetServiceButtons(bool partial)
{
    if (messaging)
        messaging->resetServiceButtons(partial);
    if (directory)
        directory->resetSendSmsButton();
    // The audio-call button is disabled whatever partial is, so resetServiceButtons(true) still
    // disables it while leaving the queue buttons as they are.
    btnStartAudioCall->setEnabled(false);
    if (queues && !partial)
        queues->resetQueueButtons();
}

void MPGui::updateDndStatus(bool on)
{
    // Only the displayed DND state is updated here; toggleDnd and enableDnd above are the entries
    // that act on it.
    if (messaging)
        messaging->updateDndStatus(on);
}
