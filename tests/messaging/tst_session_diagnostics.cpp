// What the client writes for its developers while it works goes to its log,
// bounded: the voicemail player's position and the chat's lines per message
// are summarised, so a playback or a flood of chat messages (a long history,
// a burst of live ones) writes a handful of lines, not one a second or
// several per message. The program's entry routes Qt's messages to the log;
// this test does the same before its windows start.
#include "../mainwindow/sessionfixture.h"
#include "base/logquota.h"
#include "base/programoutput.h"
#include "base/repeatsummary.h"
#include "messaging/mpchatsqlite.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/voicemailpanel.h"
#include "messagingview/wdgvoicemailline.h"
#include "scriptedprompts.h"
#include "testhelpers.h"
#include "testmain.h"

#include <QStackedWidget>

#include <algorithm>

using namespace sessiontest;

namespace
{
// Lines of the log holding `text`.
int linesWith(const QByteArray &log, const QByteArray &text)
{
    int n = 0;
    for (const QByteArray &line : log.split('\n'))
        n += line.contains(text) ? 1 : 0;
    return n;
}
} // namespace

class TestSessionDiagnostics : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void voicemailPlaybackIsSummarised();
    void chatFloodIsBounded_data();
    void chatFloodIsBounded();
};

void TestSessionDiagnostics::initTestCase()
{
    // Played to a sink that needs no sound card.
    qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
    ProgramOutput::install();
}

// The position reported every second of an 8-second message: a few lines,
// then one line that counts the others.
void TestSessionDiagnostics::voicemailPlaybackIsSummarised()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    VoicemailPanel *voicemail = w.messagingPanel()->voicemail();
    QTRY_COMPARE(voicemail->rows().keys(), QStringList{"vm-0001"});
    wdgVoicemailLine *row = voicemail->rows().value(QStringLiteral("vm-0001"));
    testsupport::clickButton(*row, QStringLiteral("downloadButton"));
    auto *pages = testsupport::child<QStackedWidget>(*row, QStringLiteral("stackedWidget"));
    QTRY_COMPARE_WITH_TIMEOUT(pages->currentWidget()->objectName(), QStringLiteral("pageSlider"), 15000);
    testsupport::clickButton(*row, QStringLiteral("playButton"));
    QVERIFY(row->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!row->isPlaying(), 20000);
    QVERIFY(w.quitApplication(false, false));

    const QByteArray log = f.logText();
    const int positions = linesWith(log, "positionChanged");
    QVERIFY2(positions >= 1 && positions <= RepeatSummary::Burst, log.right(3000).constData());
    QVERIFY2(linesWith(log, "left out in") >= 1, log.right(3000).constData());
}

void TestSessionDiagnostics::chatFloodIsBounded_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<int>("messages");
    QTest::newRow("a history of 3000 messages") << true << 3000;
    QTest::newRow("1000 live messages") << false << 1000;
}

void TestSessionDiagnostics::chatFloodIsBounded()
{
    QFETCH(bool, history);
    QFETCH(int, messages);
    PbxSimData data = PbxSimData::demo();
    if (history) {
        ChatMessageList list;
        // Within the day a client without a stored history asks for.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-messages - 600);
        for (int i = 0; i < messages; ++i) {
            ChatMessage m;
            m.id = QStringLiteral("h-%1").arg(i);
            m.sender = m.exten = QStringLiteral("202");
            m.body = QStringLiteral("messaggio numero %1 della storia").arg(i);
            m.time = start.addSecs(i);
            m.direction = 0;
            m.type = 2;
            list << m;
        }
        data.chats.insert(QStringLiteral("demo"), list);
    }
    SessionFixture f(data);
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    // The history may come with the log-in: counted from the start then.
    const int before = history ? 0 : f.logText().size();
    // What the chat history store holds of this test's messages (the demo's
    // own greeting aside), read while the window goes on working: a read
    // waited for here would hold up the window it counts, the longer the
    // slower the machine.
    MPChatSqlite *store = w.messagingPanel()->chatStore();
    QVERIFY(store && store->isOpen());
    QFuture<MPChatSqlite::ReadResult> reading;
    int seen = -1;
    const auto stored = [store, &reading, &seen] {
        if (reading.isFinished() && !reading.isCanceled()) {
            const MPChatSqlite::ReadResult read = reading.result();
            seen = int(std::count_if(read.list.cbegin(), read.list.cend(), [](const ChatMessage &m) {
                return m.body.startsWith(QLatin1String("messaggio "));
            }));
        }
        if (reading.isFinished())
            reading = store->readInBackground();
        return seen;
    };
    if (!history) {
        QTRY_VERIFY(f.logText().contains("Chat correctly connected"));
        for (int i = 0; i < messages; ++i)
            QVERIFY(f.sim->executeControl(QStringLiteral("chat 202 201 messaggio %1").arg(i)).startsWith("OK"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(stored(), messages, 60000);
    reading.waitForFinished();
    QVERIFY(w.quitApplication(false, false));
    const QByteArray log = f.logText();
    const QByteArray added = log.mid(before);
    // At most a few lines per source, and their summaries: not one per message.
    const int perMessage = linesWith(added, "Chat id:") + linesWith(added, "Message id:") +
                           linesWith(added, "Chat message received") + linesWith(added, "already present");
    QVERIFY2(perMessage <= 4 * LogQuota::Lines, added.right(4000).constData());
    QVERIFY2(added.size() < (history ? 40000 : 20000), qPrintable(QString::number(added.size())));
}

DESKLINE_TEST_MAIN(TestSessionDiagnostics)
#include "tst_session_diagnostics.moc"
