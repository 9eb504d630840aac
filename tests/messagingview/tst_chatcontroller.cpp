// Chat session flow without a main window: replay, history request, PBX
// history and live messages shown and stored in local time, alerts, relays
// and presence.
#include "desklineresources.h"
#include "manualclock.h"
#include "messaging/mpchatsqlite.h"
#include "messagingview/chatcontroller.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatmsg.h"
#include "scriptedprompts.h"
#include "settings/msettings.h"
#include "testmain.h"

#include "messagingview/wdgchatpanel.h"
#include <QLabel>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ctime>

namespace
{

// Stands in for the CTI link: every outgoing command is recorded as a string in `calls`, in the
// order the controller made it, so a test can compare the whole sequence at once; nothing is ever
// answered, so a test feeds PBX replies itself through the controller's slots.
class FakeLink : public ChatCtiLink
{
public:
    // Each entry is the kind, then the extension, then any text, joined by colons; sending "hello"
    // to 201 records "send:201:hello".
    QStringList calls;
    QList<QDateTime> historyFrom;
    // Reported as the client's own extension; relaysAndPresence uses "200" to check that a
    // presence update for it reaches only the host's own presence.
    QString own = QStringLiteral("200");
    void sendChatMessage(const QString &e, const QString &t) override { calls << "send:" + e + ":" + t; }
    void sendChatMessageDisplayed(const QString &e) override { calls << "displayed:" + e; }
    void sendChatOpenConversation(const QString &e) override { calls << "open:" + e; }
    void sendChatCloseConversation(const QString &e) override { calls << "close:" + e; }
    void sendChatStartComposing(const QString &e) override { calls << "start:" + e; }
    void sendChatStopComposing(const QString &e) override { calls << "stop:" + e; }
    // The presence is recorded as the enum's integer, so PresenceAway with "pranzo" becomes
    // "presence:2:pranzo".
    void setClientPresence(CTILIB::ChatPresence p, const QString &m) override
    {
        calls << QStringLiteral("presence:%1:%2").arg(int(p)).arg(m);
    }
    // Only the start time is kept; the count of entries is how the tests tell how many history
    // requests went out.
    void getChatHistory(const QDateTime &from) override { historyFrom << from; }
    QString ownExtension() const override { return own; }
};

// The window and the extension directory the controller talks to.
class FakeHost : public ChatHost, public ChatExtensionDirectory
{
public:
    // The directory: only numbers in this map are known, and init puts only 201 in it, so any
    // other number goes down the unknown-contact path.
    QMap<QString, Contact> extensions;
    bool active = false;
    // Set by alertRules to check that a message during a call gets a tray notice but no sound.
    bool inCall = false;
    int alerts = 0;
    int chatTabShown = 0;
    bool connectedMark = false;
    // Starts at -1, a value no check expects, so a match with 0, 2 or 5 shows the controller
    // really set it.
    int ownPresence = -1;
    QString ownMessage;
    bool blink = false;
    bool cleared = false;

    // Copies the whole stored Contact out; for an unknown number it returns false and leaves *c as
    // it was.
    bool findExtension(const QString &e, Contact *c) const override
    {
        if (!extensions.contains(e))
            return false;
        *c = extensions.value(e);
        return true;
    }
    // Changes only extensions already in the map, so a presence for an unlisted number leaves the
    // directory as it is.
    bool updateExtensionPresence(const QString &e, int p, const QString &m) override
    {
        if (!extensions.contains(e))
            return false;
        extensions[e].presence = p;
        extensions[e].presenceText = m;
        return true;
    }
    void clearExtensionPresences() override { cleared = true; }
    bool isMainWindowActive() const override { return active; }
    bool hasActiveCall() const override { return inCall; }
    void alertMainWindow() override { ++alerts; }
    void showChatTab() override { ++chatTabShown; }
    void setChatConnectedMark(bool c) override { connectedMark = c; }
    void setOwnPresence(int p, const QString &m) override
    {
        ownPresence = p;
        ownMessage = m;
    }
    void setChatTabBlink(bool on) override { blink = on; }
    // As the window with a system tray shows it.
    void showNotice(const QString &text, QSystemTrayIcon::MessageIcon icon, int msecs) override
    {
        prompts().showTrayMessage(nullptr, MSETTINGS::getLongApplicationName(), text, icon, msecs);
    }
};

// Builds a test message; the defaults give a received message (direction 0) of type 0 with an
// invalid time. The tests pass direction 1 for a sent message, type 1 for a copy and type 2 for
// PBX history.
ChatMessage msg(const QString &id, const QString &exten, int direction = 0, int type = 0,
                const QString &body = QStringLiteral("ciao"), const QDateTime &utc = QDateTime())
{
    ChatMessage m;
    m.id = id;
    m.exten = exten;
    m.body = body;
    m.direction = direction;
    m.type = type;
    m.time = utc;
    return m;
}

// QSignalSpy::wait only waits for a new emission, so a signal already caught is checked first;
// otherwise it waits up to 5 seconds.
bool ctitestWait(QSignalSpy &spy)
{
    return !spy.isEmpty() || spy.wait(5000);
}

} // namespace

class TestChatController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initDesklineResources();
        // Local time must differ from UTC for the conversions to show.
        qputenv("TZ", "Europe/Rome");
        ::tzset();
        // If the zone could not be applied, stop here: with no offset the local and UTC strings
        // would match and the local-time checks would pass without proving anything.
        QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
    }
    void init();
    void cleanup();
    void connectionReplaysThenAsksFromNewestLocalTime();
    void emptyHistoryAsksForTheLastDay();
    void reconnectionsAskForOneHistoryAtATime();
    void longReplayKeepsOrderOfLiveMessages();
    void pbxHistoryIsShownAndStoredInLocalTime();
    void liveMessageIsStoredAndAlertsOnce();
    void burstAlertsOnce();
    void trayText_data();
    void trayText();
    void alertRules_data();
    void alertRules();
    void unknownNumberOpensOfflineSession();
    void relaysAndPresence();
    void disconnectionAndLogout();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MPChatSqlite> m_store;
    std::unique_ptr<wdgChatPanel> m_panel;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    FakeLink m_link;
    FakeHost m_host;
    ManualClock m_clock;
    // Declared last so it is destroyed first: it holds references to the link, store, panel, host,
    // clock and prompts above.
    std::unique_ptr<ChatController> m_ctl;
};

void TestChatController::init()
{
    m_dir.reset(new QTemporaryDir);
    m_store.reset(new MPChatSqlite(m_dir->filePath("chat.db"), "alice", "pbx"));
    QVERIFY(m_store->isOpen());
    m_panel.reset(new wdgChatPanel);
    m_prompts.reset(new ScriptedPrompts);
    // The fakes are plain members, so they are reassigned to drop the calls, requests and flags
    // left by the previous test.
    m_link = FakeLink();
    m_host = FakeHost();
    m_host.extensions.insert("201", {QStringLiteral("Anna Rossi"), 1, QStringLiteral("in ufficio")});
    // A fixed clock at noon makes the last-day request exactly 24 hours earlier, independent of
    // when the test runs.
    m_clock.set(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
    // The host is passed twice, once as the window and once as the extension directory.
    m_ctl.reset(new ChatController(m_link, *m_store, *m_panel, m_host, m_host, m_clock, *m_prompts));
}

void TestChatController::cleanup()
{
    // The controller goes first, while the panel and store it refers to still exist.
    m_ctl.reset();
    m_panel.reset();
    m_store.reset();
    m_prompts.reset();
}

// Two stored messages, the one for 202 thirty seconds newer: after the replay the panel lists 202
// before 201, nothing counts as unread, and exactly one history request starts at the newest
// stored time.
void TestChatController::connectionReplaysThenAsksFromNewestLocalTime()
{
    const QDateTime newest = QDateTime::currentDateTime().addSecs(-60);
    QVERIFY(m_store->insertChatMessage(msg("a", "201"), newest.addSecs(-30)));
    QVERIFY(m_store->insertChatMessage(msg("b", "202", 1), newest));
    m_ctl->onChatConnected();
    QTRY_VERIFY(!m_ctl->isReplaying());
    QVERIFY(m_ctl->isChatConnected());
    QVERIFY(m_host.connectedMark);
    QCOMPARE(m_host.ownPresence, 0);
    QCOMPARE(m_panel->sessionOrder(), (QStringList{"202", "201"}));
    QCOMPARE(m_panel->totalUnread(), 0); // history is never unread
    QCOMPARE(m_link.historyFrom.size(), 1);
    // From the newest message itself, to the millisecond.
    QCOMPARE(m_link.historyFrom.first().toString(MPChatSqlite::TimeFormat), newest.toString(MPChatSqlite::TimeFormat));

    // A reconnection starts from an emptied panel and replays once.
    m_ctl->onChatConnected();
    QTRY_VERIFY(!m_ctl->isReplaying());
    // Each conversation still holds one message, so the second replay did not add copies on top of
    // the first.
    QCOMPARE(m_panel->chatFor("201")->messageCount(), 1);
    QCOMPARE(m_panel->chatFor("202")->messageCount(), 1);
}

// With nothing stored there is no newest time, so the request starts one day before the manual
// clock, not the real one.
void TestChatController::emptyHistoryAsksForTheLastDay()
{
    m_ctl->onChatConnected();
    QTRY_VERIFY(!m_ctl->isReplaying());
    QCOMPARE(m_link.historyFrom, (QList<QDateTime>{QDateTime(QDate(2026, 5, 9), QTime(12, 0))}));
}

// The chat connects again and again before the PBX answers: one history
// request is on its way and one waits; the answer lets the waiting one go.
void TestChatController::reconnectionsAskForOneHistoryAtATime()
{
    // Five connections with no PBX answer in between: only the first request goes out, and the
    // rest wait as one.
    for (int i = 0; i < 5; ++i) {
        m_ctl->onChatConnected();
        QTRY_VERIFY(!m_ctl->isReplaying());
    }
    QCOMPARE(m_link.historyFrom.size(), 1);
    // The first (empty) answer releases the single waiting request; the second answer finds
    // nothing waiting, so two requests are sent in all.
    m_ctl->onChatHistoryReceived({});
    QTRY_COMPARE(m_link.historyFrom.size(), 2);
    m_ctl->onChatHistoryReceived({});
    QCOMPARE(m_ctl->historyRequestsSent(), 2);
    // A new chat connection after a disconnection asks at once.
    m_ctl->onChatDisconnected(QString());
    m_ctl->onChatConnected();
    QTRY_VERIFY(!m_ctl->isReplaying());
    QCOMPARE(m_link.historyFrom.size(), 3);
}

void TestChatController::longReplayKeepsOrderOfLiveMessages()
{
    // Five stored messages one second apart, all older than the live one sent during the replay.
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    for (int i = 0; i < 5; ++i)
        QVERIFY(m_store->insertChatMessage(msg(QString::number(i), "201"), base.addSecs(i)));
    // With a zero slice the replay is still running when onChatMessage is called, which is what
    // puts the live message in the middle of it.
    m_ctl->setReplaySlice(0); // one message per turn of the event loop
    QSignalSpy finished(m_ctl.get(), &ChatController::replayFinished);
    m_ctl->onChatConnected();
    QVERIFY(m_ctl->isReplaying());
    QVERIFY(m_link.historyFrom.isEmpty()); // the PBX is asked after the local history
    m_ctl->onChatMessage(msg("live", "201", 0, 0, "ora", QDateTime::currentDateTimeUtc()));
    QVERIFY(ctitestWait(finished));
    QStringList order;
    for (wdgChatMsg *b : m_panel->chatFor("201")->bubbles())
        order << b->getId();
    // The live message comes after every replayed one, although it arrived before the replay
    // ended.
    QCOMPARE(order, (QStringList{"0", "1", "2", "3", "4", "live"}));
    QCOMPARE(m_link.historyFrom.size(), 1);
    // The history request starts at the newest replayed message, base plus 4 seconds, not at the
    // live message's time.
    QCOMPARE(m_link.historyFrom.first().toString(MPChatSqlite::TimeFormat),
             base.addSecs(4).toString(MPChatSqlite::TimeFormat));
    // One tray notice: the live message alerts, the five replayed ones do not.
    QCOMPARE(m_prompts->trayMessages.size(), 1);
}

void TestChatController::pbxHistoryIsShownAndStoredInLocalTime()
{
    // Two days back in UTC; with the zone's nonzero offset the stored local time differs from this
    // string.
    const QDateTime utc = QDateTime::currentDateTimeUtc().addDays(-2);
    m_ctl->onChatConnected();
    QTRY_VERIFY(!m_ctl->isReplaying());
    m_ctl->onChatHistoryReceived({msg("h1", "201", 0, 2, "uno", utc), msg("h2", "201", 1, 2, "due", utc.addSecs(5))});
    // Again, as after a reconnection: nothing is stored twice.
    m_ctl->onChatHistoryReceived({msg("h1", "201", 0, 2, "uno", utc)});
    // Still two bubbles: the repeated h1 was recognised by its id and dropped.
    QCOMPARE(m_panel->chatFor("201")->messageCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!m_store->hasPendingWrites(), 30000); // the batch was written back
    MPChatSqlite reader(m_dir->filePath("chat.db"), "alice", "pbx");
    QVERIFY(reader.readDBChat());
    QCOMPARE(reader.messageList.size(), 2);
    QCOMPARE(reader.messageList.first().time.toString(MPChatSqlite::TimeFormat),
             utc.toLocalTime().toString(MPChatSqlite::TimeFormat));
    // Only meaningful because initTestCase made sure the local offset is not zero.
    QVERIFY(reader.messageList.first().time.toString(MPChatSqlite::TimeFormat) !=
            utc.toString(MPChatSqlite::TimeFormat));
    // The bubble shows the local time too.
    QCOMPARE(m_panel->chatFor("201")->bubbles().first()->findChild<QLabel *>("lblTime")->text(),
             wdgChatMsg::timeText(utc.toLocalTime()));
}

void TestChatController::liveMessageIsStoredAndAlertsOnce()
{
    m_ctl->onChatConnected();
    QTRY_VERIFY(!m_ctl->isReplaying());
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const ChatMessage m = msg("live1", "201", 0, 0, "ciao", utc);
    m_ctl->onChatMessage(m);
    // Delivering the same id twice must give one tray notice, one alert and one unread message.
    m_ctl->onChatMessage(m); // the same message again
    QCOMPARE(m_prompts->trayMessages.size(), 1);
    QCOMPARE(m_host.alerts, 1);
    QCOMPARE(m_panel->totalUnread(), 1);
    // Stored on the next turn of the event loop, with the others of its turn.
    QTRY_VERIFY(m_store->readDBChat() && !m_store->messageList.isEmpty());
    QCOMPARE(m_store->messageList.size(), 1);
    QCOMPARE(m_store->messageList.first().time.toString(MPChatSqlite::TimeFormat),
             utc.toLocalTime().toString(MPChatSqlite::TimeFormat));
}

// A flood of messages: one tray message for each party and one sound for
// the whole burst; a message after a quiet time alerts again. Every message
// is stored.
void TestChatController::burstAlertsOnce()
{
    m_ctl->onChatConnected();
    QTRY_VERIFY(!m_ctl->isReplaying());
    QDateTime now(QDate(2026, 5, 10), QTime(12, 0));
    m_clock.set(now);
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    // Every third message (i % 3 == 0) goes to 202, the rest to 201: 100 and 200 messages, 100 ms
    // apart on the manual clock, 30 seconds in all.
    for (int i = 0; i < 300; ++i) {
        m_ctl->onChatMessage(msg(QStringLiteral("f%1").arg(i), i % 3 ? "201" : "202", 0, 0, "flood", utc));
        now = now.addMSecs(100);
        m_clock.set(now);
    }
    // Two tray notices, one per party, and one sound for the whole burst; all 300 count as unread.
    QCOMPARE(m_prompts->trayMessages.size(), 2);
    QCOMPARE(m_prompts->sounds.size(), 1);
    QCOMPARE(m_panel->totalUnread(), 300);
    // Advancing by exactly the burst gap after the last message makes the next one a new burst,
    // with its own notice and sound.
    now = now.addMSecs(ChatController::AlertBurstGapMs);
    m_clock.set(now);
    m_ctl->onChatMessage(msg("after", "201", 0, 0, "di nuovo", utc));
    QCOMPARE(m_prompts->trayMessages.size(), 3);
    QCOMPARE(m_prompts->sounds.size(), 2);
    // 300 burst messages plus the late one, all stored.
    QTRY_VERIFY(m_store->readDBChat() && m_store->messageList.size() == 301);
}

void TestChatController::trayText_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    // Forty characters pass whole; at forty-one the text is cut to 37 characters plus "...", forty
    // in all.
    const QString forty = QString(40, QLatin1Char('x'));
    QTest::newRow("40 characters whole") << forty << forty;
    QTest::newRow("41 characters cut") << forty + "y" << QString(37, QLatin1Char('x')) + "...";
    QTest::newRow("short") << "ciao"
                           << "ciao";
}

void TestChatController::trayText()
{
    QFETCH(QString, body);
    QFETCH(QString, shown);
    // No connection is made first: a live message alerts even when the chat was not connected.
    m_ctl->onChatMessage(msg("t", "201", 0, 0, body));
    QCOMPARE(m_prompts->trayMessages.size(), 1);
    // The sender's name comes from the host directory, where 201 is listed as Anna Rossi.
    QCOMPARE(m_prompts->trayMessages.first().text, "Nuovo messaggio da Anna Rossi:\n" + shown);
    QCOMPARE(m_prompts->trayMessages.first().icon, QSystemTrayIcon::Information);
    QCOMPARE(m_prompts->trayMessages.first().msecs, 3000);
}

void TestChatController::alertRules_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("inCall");
    QTest::addColumn<int>("trays");
    QTest::addColumn<int>("sounds");
    QTest::addColumn<int>("alerts");
    // Columns are the expected counts of tray notices, sounds and window alerts; during a call
    // only the sound is dropped, while sent messages and copies alert in no way.
    QTest::newRow("received") << 0 << 0 << false << 1 << 1 << 1;
    QTest::newRow("during a call no sound") << 0 << 0 << true << 1 << 0 << 1;
    QTest::newRow("sent never alerts") << 1 << 0 << false << 0 << 0 << 0;
    QTest::newRow("copy never alerts") << 0 << 1 << false << 0 << 0 << 0;
}

void TestChatController::alertRules()
{
    QFETCH(int, direction);
    QFETCH(int, type);
    QFETCH(bool, inCall);
    m_host.inCall = inCall;
    m_ctl->onChatMessage(msg("r", "201", direction, type));
    QTEST(int(m_prompts->trayMessages.size()), "trays");
    QTEST(int(m_prompts->sounds.size()), "sounds");
    QTEST(m_host.alerts, "alerts");
    if (!m_prompts->sounds.isEmpty())
        QCOMPARE(m_prompts->sounds.first(), QDir(MSETTINGS::getSoundsDirPath()).filePath(QStringLiteral("pling.wav")));
}

void TestChatController::unknownNumberOpensOfflineSession()
{
    // 0612345678 is not in the directory, so the session is named by the number itself and shown
    // offline.
    m_ctl->onChatMessage(msg("u", "0612345678"));
    wdgChat *chat = m_panel->chatFor("0612345678");
    QVERIFY(chat);
    QCOMPARE(chat->remoteName(), QStringLiteral("0612345678"));
    QCOMPARE(chat->presence(), int(CTILIB::PresenceOffline));
    QCOMPARE(chat->presenceMessage(), QStringLiteral("Off line"));
    QVERIFY(m_prompts->trayMessages.first().text.contains("0612345678:"));
    // An empty party is dropped.
    m_ctl->onChatMessage(msg("e", QString()));
    // A message with no party opens no session, so the count stays at one.
    QCOMPARE(m_panel->sessionOrder().size(), 1);
}

void TestChatController::relaysAndPresence()
{
    // The controller follows its chat panel by itself.
    QVERIFY(m_ctl->openChatSession("201", true));
    QCOMPARE(m_host.chatTabShown, 1);
    wdgChat *chat = m_panel->chatFor("201");
    QCOMPARE(chat->remoteName(), QStringLiteral("Anna Rossi"));
    // Signals emitted by the conversation widget reach the link without any connection made by the
    // test.
    emit chat->sigSendChatMessage("201", "hello");
    emit chat->sigStartComposing("201");
    emit chat->sigStopComposing("201");
    m_ctl->onChatMessage(msg("x", "201"));
    // An incoming message in an open conversation makes the chat tab blink; the displayed signal
    // stops it and sends "displayed:201".
    QVERIFY(m_host.blink);
    emit chat->sigDisplayed();
    QVERIFY(!m_host.blink);
    m_ctl->setPresence(CTILIB::PresenceAway, "pranzo");
    // An invalid presence sends nothing, so the recorded calls end with the away presence.
    m_ctl->setPresence(CTILIB::PresenceInvalid, "no");
    QCOMPARE(m_link.calls,
             (QStringList{"send:201:hello", "start:201", "stop:201", "displayed:201", "presence:2:pranzo"}));

    BuddyStatus status;
    status.exten = "201";
    status.presence = 3;
    status.presenceMsg = "riunione";
    // A colleague's presence reaches both the open conversation and the host directory.
    m_ctl->onExtenPresenceUpdate(status);
    QCOMPARE(chat->presence(), 3);
    QCOMPARE(m_host.extensions["201"].presence, 3);
    status.exten = "200"; // own extension: only the profile image
    status.presence = 2;
    m_ctl->onExtenPresenceUpdate(status);
    // The update for the own extension, "200", changes only the host's own presence; the
    // conversation keeps 3.
    QCOMPARE(m_host.ownPresence, 2);
    QCOMPARE(chat->presence(), 3);
    m_ctl->onExtenNameUpdate("201", "Anna Bianchi");
    QCOMPARE(chat->remoteName(), QStringLiteral("Anna Bianchi"));
    // An empty name is ignored, so the previous name stays.
    m_ctl->onExtenNameUpdate("201", QString());
    QCOMPARE(chat->remoteName(), QStringLiteral("Anna Bianchi"));
    m_ctl->onChatContactComposing("201", QString(), true);
}

void TestChatController::disconnectionAndLogout()
{
    // One stored message plus one live message: the conversation holds two when the checks below
    // run.
    QVERIFY(m_store->insertChatMessage(msg("s", "201"), QDateTime::currentDateTime()));
    m_ctl->onLoggedIn();
    m_ctl->onChatConnected();
    QTRY_VERIFY(!m_ctl->isReplaying());
    m_ctl->onChatMessage(msg("live", "201", 0, 0, "x", QDateTime::currentDateTimeUtc()));
    m_ctl->onChatDisconnected("bye");
    QVERIFY(!m_ctl->isChatConnected());
    QVERIFY(!m_host.connectedMark);
    // On disconnection the own presence is set to 5, the connected mark cleared, and the
    // directory's presences cleared.
    QCOMPARE(m_host.ownPresence, 5);
    QVERIFY(m_host.cleared);
    QVERIFY(m_panel->hasChatSession("201")); // sessions stay open
    QSignalSpy total(m_panel.get(), &wdgChatPanel::sigUnreadChatMessageCountChanged);
    // Logging out brings the unread total to 0, signalled by the panel, while the conversation
    // stays readable but disabled.
    m_ctl->onLoggedOut();
    QTRY_VERIFY(!m_ctl->isReplaying());
    QCOMPARE(total.last().at(0).toInt(), 0);
    QCOMPARE(m_panel->chatFor("201")->messageCount(), 2); // readable while offline
    QVERIFY(!m_panel->chatFor("201")->isEnabled());
}

DESKLINE_TEST_MAIN(TestChatController)
#include "tst_chatcontroller.moc"
