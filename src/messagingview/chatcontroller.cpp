/*
 * Links the chat panel, the history store, the host window and the CTI library; CtiLibChatLink
 * forwards each chat call unchanged to the library object. On connect, ChatController clears the
 * panel and reads the stored history on a worker thread. It then replays that history into the
 * panel in time-limited slices on the event loop, holding live messages until the replay ends.
 * Only after that does it ask the PBX for history, from the newest replayed message. Messages the
 * panel accepts are stored: PBX history as one batch written back at once, and live messages
 * gathered and flushed once per event-loop turn. Received messages of type 0 raise a burst-limited
 * tray notice, sound and window alert.
 */
#include "chatcontroller.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "framework/clock.h"
#include "framework/promptservice.h"
#include "messaging/chattime.h"
#include "messaging/mpchatsqlite.h"
#include "settings/msettings.h"
#include "settings/msettingssound.h"
#include "wdgchatpanel.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTimer>

// ---------------------------------------------------------------------------

void CtiLibChatLink::sendChatMessage(const QString &exten, const QString &text)
{
    m_lib.sendChatMessage(exten, text);
}

void CtiLibChatLink::sendChatMessageDisplayed(const QString &exten)
{
    m_lib.sendChatMessageDisplayed(exten);
}

void CtiLibChatLink::sendChatOpenConversation(const QString &exten)
{
    m_lib.sendChatOpenConversation(exten);
}

void CtiLibChatLink::sendChatCloseConversation(const QString &exten)
{
    m_lib.sendChatCloseConversation(exten);
}

void CtiLibChatLink::sendChatStartComposing(const QString &exten)
{
    m_lib.sendChatStartComposing(exten);
}

void CtiLibChatLink::sendChatStopComposing(const QString &exten)
{
    m_lib.sendChatStopComposing(exten);
}

void CtiLibChatLink::setClientPresence(CTILIB::ChatPresence presence, const QString &message)
{
    m_lib.setClientPresence(presence, message);
}

void CtiLibChatLink::getChatHistory(const QDateTime &from)
{
    m_lib.getChatHistory(from);
}

QString CtiLibChatLink::ownExtension() const
{
    // onExtenPresenceUpdate compares updates against this to tell the user's own presence from a
    // contact's.
    return m_lib.getUserExtension();
}

// ---------------------------------------------------------------------------

namespace
{
const char *directionWord(int direction)
{
    // Only 0 and 1 are named; any other value logs as "invalid".
    return direction == 0 ? "received" : direction == 1 ? "sent" : "invalid";
}

// One line for a message; a long text shows its beginning and its length.
void logMessage(const char *function, const ChatMessage &msg)
{
    // A 5000-character body logs its first 200 characters followed by "... (5000 characters)".
    const int shown = 200;
    logLine(UNQL::LOG_DBG) << function << "Chat id:" << msg.id << "Exten:" << msg.exten
                           << "Direction:" << directionWord(msg.direction) << "DateTime:" << msg.time << "Body:"
                           << (msg.body.size() > shown
                                   ? msg.body.left(shown) + QStringLiteral("... (%1 characters)").arg(msg.body.size())
                                   : msg.body);
}
} // namespace

QDateTime ChatController::historyFloor()
{
    // m_newest starts from this fixed floor and is reset to it on each connect; any replayed
    // message newer than it replaces it.
    return QDateTime::fromString(QStringLiteral("2019-01-01T00:00:00.000Z"), MPChatSqlite::TimeFormat);
}

QString ChatController::trayBody(const QString &body)
{
    // A 41-character body becomes its first 37 characters plus "...", which is 40 in all; bodies
    // of 40 characters or fewer pass unchanged.
    return body.size() > 40 ? body.left(37) + QStringLiteral("...") : body;
}

QDateTime ChatController::pbxToLocal(const QDateTime &time)
{
    return ChatTime::utcToLocal(time);
}

// m_historyGate sends the PBX history request through sendHistoryRequest, timed by
// HistoryAnswerTimeoutMs and HistorySpacingMs.
ChatController::ChatController(ChatCtiLink &link, MPChatSqlite &store, wdgChatPanel &panel, ChatHost &host,
                               ChatExtensionDirectory &extensions, const Clock &clock, PromptService &prompts,
                               QObject *parent)
    : QObject(parent), m_link(link), m_store(store), m_panel(panel), m_host(host), m_extensions(extensions),
      m_clock(clock), m_prompts(prompts), m_newest(historyFloor()),
      m_receivedLog(QStringLiteral("chat messages and events received"), LogQuota::Lines, LogQuota::WindowMs, this),
      // Stored a batch at a time, as the event loop turns: a slower machine
      // makes more, smaller batches, so only their total is logged.
      m_storedLog(QStringLiteral("chat messages stored"), LogQuota::Lines, LogQuota::WindowMs, this),
      m_historyGate(
          QStringLiteral("Chat history request"), [this] { return sendHistoryRequest(); },
          RequestGate::Timing{HistoryAnswerTimeoutMs, HistorySpacingMs})
{
    // What the user does in the chat panel.
    connect(&panel, &wdgChatPanel::sigSendingMessage, this, &ChatController::sendChatMessage);
    connect(&panel, &wdgChatPanel::sigChatOpenConversation, this, &ChatController::sendChatOpenConversation);
    connect(&panel, &wdgChatPanel::sigChatCloseConversation, this, &ChatController::sendChatCloseConversation);
    connect(&panel, &wdgChatPanel::sigSendIsComposing, this, &ChatController::sendChatIsComposing);
    connect(&panel, &wdgChatPanel::sigChatMessageDisplayed, this, &ChatController::sendChatMessageDisplayed);
    connect(&panel, &wdgChatPanel::sigUnreadChatMessageCountChanged, this,
            &ChatController::updateUnreadChatMessageCount);
}

ChatController::~ChatController()
{
    // The zero-delay flush queued by storeLater has this object as its context, so it is dropped
    // with it; messages it would have stored are flushed here.
    storePending();
}

void ChatController::onChatConnected()
{
    // Sessions and m_newest are rebuilt by the replay that follows.
    m_panel.deleteAllChatSession();
    m_newest = historyFloor();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Chat correctly connected";
    m_connected = true;
    m_host.setChatConnectedMark(true);
    m_host.setOwnPresence(CTILIB::PresenceOnline, QString());
    // The PBX is asked once the local history is on screen.
    startReplay(true);
}

void ChatController::getChatHistoryDB()
{
    startReplay(false);
}

void ChatController::startReplay(bool thenAskPbx)
{
    // Each start gets a new number; a read result or slice from an earlier start sees a different
    // m_replayGeneration and drops itself. A logout during a connect's replay therefore abandons
    // the first replay.
    const int generation = ++m_replayGeneration;
    m_replaying = false;
    m_replayList.clear();
    m_replayNext = 0;
    m_askPbxAfterReplay = thenAskPbx;
    // The store's reads queue behind its writes on the same thread, so flushing first makes the
    // read return every message the panel already shows.
    storePending(); // the history read back holds every message shown
    // Without a store, finishReplay still releases held live messages and, on connect, asks the
    // PBX with a count of 0, which means the last day.
    if (!m_store.isOpen()) {
        finishReplay();
        return;
    }
    // The history is read on a worker thread; the window goes on meanwhile
    // and live messages wait for it (m_replaying).
    m_replaying = true;
    auto *reading = new QFutureWatcher<MPChatSqlite::ReadResult>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading, generation] {
        reading->deleteLater();
        // A result arriving after a newer start, or after the replay was finished, is discarded.
        if (generation != m_replayGeneration || !m_replaying)
            return;
        const MPChatSqlite::ReadResult read = reading->result();
        // A failed read goes on with whatever list it returned, so held live messages and the PBX
        // request are not left waiting.
        if (!read.ok)
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Error retrieving entries from chat_table: " << read.error;
        m_replayList = read.list;
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Chat History DB size: " << m_replayList.size();
        if (m_replayList.isEmpty())
            finishReplay();
        else
            continueReplay(generation);
    });
    reading->setFuture(m_store.readInBackground());
}

void ChatController::continueReplay(int generation)
{
    if (generation != m_replayGeneration || !m_replaying)
        return;
    QElapsedTimer slice;
    slice.start();
    // Each slice handles messages until m_replaySliceMs has passed, then yields to the event loop
    // through a zero timer. The do-while still moves at least one message per slice, so the replay
    // always ends.
    do { // at least one message a slice
        const ChatMessage &msg = m_replayList.at(m_replayNext++);
        // Only messages the panel accepts can advance m_newest.
        if (openChatSession(msg.exten, false) && m_panel.newHistoryMessageReceived(msg) && m_newest < msg.time)
            m_newest = msg.time;
    } while (m_replayNext < m_replayList.size() && slice.elapsed() < m_replaySliceMs);
    if (m_replayNext < m_replayList.size()) {
        QTimer::singleShot(0, this, [this, generation] { continueReplay(generation); });
        return;
    }
    finishReplay();
}

void ChatController::finishReplay()
{
    // The count is taken before the clear. Zero makes the PBX request start a day back rather than
    // from m_newest.
    const int count = m_replayList.size();
    m_replaying = false;
    m_replayList.clear();
    // m_replaying is already false, so held messages go live after the replayed history, in
    // arrival order.
    const ChatMessageList live = std::move(m_liveDuringReplay);
    m_liveDuringReplay.clear();
    for (const ChatMessage &msg : live)
        handleLiveMessage(msg);
    if (m_askPbxAfterReplay) {
        // The flag is cleared first, so a later replay from getChatHistoryDB never asks the PBX.
        m_askPbxAfterReplay = false;
        getChatHistoryCTI(count);
    }
    emit replayFinished();
}

void ChatController::getChatHistoryCTI(int localCount)
{
    // The gate may send later; sendHistoryRequest reads this flag and m_newest at that moment.
    m_historyFromNewest = localCount != 0;
    m_historyGate.request();
}

// The time is taken when the request goes, so a request that waited asks
// from the newest message known by then.
bool ChatController::sendHistoryRequest()
{
    if (m_historyFromNewest) {
        // From the newest local message itself: messages of that same second
        // would be missed otherwise; the panel refuses the ones already shown.
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Chat History requested to Velora starting from "
                                << m_newest.toString(Qt::ISODateWithMs);
        m_link.getChatHistory(m_newest);
    } else {
        // With no local history, the request covers the last day by the injected clock.
        m_link.getChatHistory(m_clock.nowUtc().addDays(-1));
    }
    return true;
}

bool ChatController::openChatSession(const QString &exten, bool bringToFront)
{
    // A contact is looked up only for a new session. An extension missing from the directory gets
    // a session named by its number and shown offline. If the panel refuses the session, the
    // callers drop the message.
    if (!m_panel.hasChatSession(exten)) {
        ChatExtensionDirectory::Contact contact;
        if (!m_extensions.findExtension(exten, &contact)) {
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Chat exten not found, session opened with number:" << exten;
            contact.name = exten;
            contact.presence = CTILIB::PresenceOffline;
            contact.presenceText = QStringLiteral("Off line");
        }
        if (!m_panel.addChatSession(exten, contact.name, QString()))
            return false;
        m_panel.setRemotePresence(exten, CTILIB::ChatPresence(contact.presence), contact.presenceText);
    }
    // Every caller in this class passes false, so a session is never brought forward by incoming
    // traffic.
    if (bringToFront) {
        m_host.showChatTab();
        m_panel.putOnTop(exten);
    }
    return true;
}

bool ChatController::addChatMessage(const ChatMessage &msg, const QDateTime &time)
{
    return m_store.insertChatMessage(msg, time);
}

bool ChatController::onHistoryChatMessage(const ChatMessage &msg)
{
    // Shows a history message without storing it.
    return openChatSession(msg.exten, false) && m_panel.newHistoryMessageReceived(msg);
}

void ChatController::onChatHistoryReceived(const ChatMessageList &list)
{
    m_historyGate.answered();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Chat History received from Velora: size " << list.size();
    ChatMessageList accepted;
    QList<QDateTime> times;
    // Taken by value so the time can be rewritten before the panel sees it.
    for (ChatMessage msg : list) {
        if (m_receivedLog.admit())
            logMessage(Q_FUNC_INFO, msg);
        // The PBX sends UTC; the panel and the store work in local time.
        msg.time = pbxToLocal(msg.time);
        // Messages the panel refuses, such as those already replayed from the local history, are
        // neither stored nor counted.
        if (!openChatSession(msg.exten, false) || !m_panel.newHistoryMessageReceived(msg))
            continue;
        accepted.append(msg);
        times.append(msg.time);
    }
    if (accepted.isEmpty())
        return;
    // One transaction, then the scrambled file is written back.
    if (m_store.insertChatMessages(accepted, times)) {
        m_storedLog.tally(accepted.size());
    } else {
        logNotStored(Q_FUNC_INFO, accepted);
    }
}

void ChatController::onChatMessage(const ChatMessage &msg)
{
    if (m_receivedLog.admit())
        logMessage(Q_FUNC_INFO, msg);
    // During the replay, messages are held here and delivered by finishReplay.
    if (m_replaying) {
        // After the older history, so the conversation keeps its order.
        m_liveDuringReplay.append(msg);
        return;
    }
    handleLiveMessage(msg);
}

void ChatController::handleLiveMessage(const ChatMessage &msg)
{
    if (!openChatSession(msg.exten, false))
        return;
    if (!m_panel.newMessageReceived(msg))
        return; // already shown: neither stored nor announced again
    // A message without a valid time is stored with the current UTC clock time, converted to local
    // time like the PBX times.
    storeLater(msg, pbxToLocal(msg.time.isValid() ? msg.time : m_clock.nowUtc()));
    // Alerts come only for received messages (direction 0) of type 0.
    if (msg.direction == 0 && msg.type == 0)
        alert(msg);
}

void ChatController::storeLater(const ChatMessage &msg, const QDateTime &time)
{
    // The two lists grow together. The first append in an event-loop turn queues one flush, and
    // later ones join it: 500 messages arriving in one turn become a single 500-row insert.
    m_toStore.append(msg);
    m_toStoreTimes.append(time);
    if (m_storeQueued)
        return;
    m_storeQueued = true;
    QTimer::singleShot(0, this, [this] { storePending(); });
}

void ChatController::storePending()
{
    // Reset first, so any message appended after this flush queues a new one.
    m_storeQueued = false;
    if (m_toStore.isEmpty())
        return;
    const ChatMessageList list = std::move(m_toStore);
    const QList<QDateTime> times = std::move(m_toStoreTimes);
    m_toStore.clear();
    m_toStoreTimes.clear();
    // saveNow is false, so the store writes the scrambled file back after its quiet time rather
    // than at once.
    if (m_store.insertChatMessages(list, times, false)) {
        m_storedLog.tally(list.size());
        return;
    }
    logNotStored(Q_FUNC_INFO, list);
}

void ChatController::logNotStored(const char *function, const ChatMessageList &list)
{
    // The parties once each, not a line per message.
    QStringList extens;
    for (const ChatMessage &msg : list) {
        // At most ten distinct extensions are listed. "..." is added once ten are collected, even
        // when there are exactly ten.
        if (!extens.contains(msg.exten) && extens.size() < 10)
            extens.append(msg.exten);
    }
    logLine(UNQL::LOG_WARNING) << function << list.size() << "chat messages not added to chat table (with"
                               << extens.join(QStringLiteral(", ")) + (extens.size() < 10 ? "" : "...") << ")";
}

void ChatController::alert(const ChatMessage &msg)
{
    // One alert for a burst of messages, not one for each (times in UTC: a
    // flood compares them thousands of times).
    const QDateTime now = m_clock.nowUtc();
    const auto inBurst = [&now](const QDateTime &last) {
        // A last time after now, as after a clock step back, counts as outside the burst, so
        // alerting resumes.
        return last.isValid() && last <= now && last.msecsTo(now) < AlertBurstGapMs;
    };
    // Sound is limited across all parties and the tray notice per party. Both times move on every
    // message, so a steady stream with gaps shorter than AlertBurstGapMs alerts only once.
    const bool soundDue = !inBurst(m_lastAlertable);
    const bool trayDue = !inBurst(m_lastFromParty.value(msg.exten));
    m_lastAlertable = now;
    m_lastFromParty.insert(msg.exten, now);
    // When the conversation is on screen in the active window, there is no notice and no sound,
    // but the window is still alerted when due.
    const bool seen = m_host.isMainWindowActive() && m_panel.isChatVisible(msg.exten);
    if (!seen && trayDue) {
        ChatExtensionDirectory::Contact contact;
        const QString sender = m_extensions.findExtension(msg.exten, &contact) ? contact.name : msg.exten;
        const QString text = tr("Nuovo messaggio da ") + QStringLiteral("%1:\n%2").arg(sender, trayBody(msg.body));
        m_host.showNotice(text, QSystemTrayIcon::Information, 3000);
        emit trayAlertShown(msg.exten);
        // Sound plays only together with a tray notice, and never during an active call.
        if (soundDue && !m_host.hasActiveCall())
            MSETTINGS::playSound(m_prompts, QStringLiteral("pling.wav"));
    }
    if (soundDue || trayDue)
        m_host.alertMainWindow();
}

void ChatController::onChatContactComposing(const QString &exten, const QString &context, bool composing)
{
    if (m_receivedLog.admit())
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Chat event composing received from" << exten;
    m_panel.setRemoteComposing(exten, context, composing);
}

void ChatController::onChatDisconnected(const QString &)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Chat disconnected";
    m_connected = false;
    m_historyGate.reset();
    m_host.setChatConnectedMark(false);
    m_host.setOwnPresence(CTILIB::PresenceOffline, QString());
    m_extensions.clearExtensionPresences();
}

void ChatController::sendChatMessage(const QString &exten, const QString &, const QString &text)
{
    m_link.sendChatMessage(exten, text);
}

void ChatController::sendChatOpenConversation(const QString &exten, const QString &)
{
    m_link.sendChatOpenConversation(exten);
}

void ChatController::sendChatCloseConversation(const QString &exten, const QString &)
{
    m_link.sendChatCloseConversation(exten);
}

void ChatController::sendChatIsComposing(const QString &exten, const QString &, bool composing)
{
    if (composing)
        m_link.sendChatStartComposing(exten);
    else
        m_link.sendChatStopComposing(exten);
}

void ChatController::sendChatMessageDisplayed(const QString &exten, const QString &)
{
    m_link.sendChatMessageDisplayed(exten);
}

void ChatController::updateUnreadChatMessageCount(int count)
{
    // The chat tab blinks while any message is unread.
    m_host.setChatTabBlink(count != 0);
}

void ChatController::setPresence(CTILIB::ChatPresence presence, const QString &message)
{
    // PresenceInvalid is never sent to the library.
    if (presence != CTILIB::PresenceInvalid)
        m_link.setClientPresence(presence, message);
}

void ChatController::updateDisplayedPresence(CTILIB::ChatPresence presence, const QString &message)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Chat presence changed to" << CTILIB::chatPresenceToString(presence);
    m_host.setOwnPresence(presence, message);
}

void ChatController::onExtenNameUpdate(const QString &exten, const QString &name)
{
    if (!name.isEmpty())
        m_panel.setRemoteName(exten, name);
}

void ChatController::onExtenPresenceUpdate(const BuddyStatus &status)
{
    // An empty extension never matches the user's own. Updates for contacts reach the panel only
    // when the directory accepts them.
    if (!status.exten.isEmpty() && status.exten == m_link.ownExtension()) {
        updateDisplayedPresence(CTILIB::ChatPresence(status.presence), status.presenceMsg);
        return;
    }
    if (!m_extensions.updateExtensionPresence(status.exten, status.presence, status.presenceMsg))
        return;
    m_panel.setRemotePresence(status.exten, CTILIB::ChatPresence(status.presence), status.presenceMsg);
}

void ChatController::onLoggedIn()
{
    m_panel.enableChatWindows(true);
}

void ChatController::onLoggedOut()
{
    m_historyGate.reset();
    m_panel.enableChatWindows(false);
    // After logout, the sessions are rebuilt from the stored history alone (no PBX request), so
    // past conversations stay visible.
    m_panel.deleteAllChatSession();
    getChatHistoryDB();
    m_panel.closeAllDetachedWindows();
}
