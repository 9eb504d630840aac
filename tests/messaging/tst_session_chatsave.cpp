// The chat history when the disk under the settings folder fills up while the
// window is logged in to the PBX simulator: the messages that come meanwhile
// are shown, the user is told once that the history could not be saved and
// will be kept for the next start, and after a quit and a start with room
// again every message is in the history file and in the conversation, from
// the client's own history alone (the PBX has lost its own by then). When it
// is the temporary folder, which holds the history's working copy, that is
// full (from the start, or filling up during the session), every message goes
// into the history file as it comes, and a client killed meanwhile loses
// none; should the settings folder be full too, the user is told that the
// messages will be lost unless room is made, and a client ended by SIGTERM
// leaves their count for the next start to tell. A write-back of the working
// copy that the temporary folder can no longer take sends its messages into
// the history file, and the boxes say what became of them. Another program
// that holds the lock of the settings folder holds no write for long: the
// messages wait, the user is told why, a quit by SIGTERM ends, and the next
// start has them all or tells how many were lost.
#include "../mainwindow/sessionfixture.h"
#include "chatworkingcopy.h"
#include "fillingdisk.h"
#include "framework/encryptedsqlitedbhandler.h"
#include "heldfolderlock.h"
#include "messaging/mpchatsqlite.h"
#include "messagingview/chatcontroller.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatmsg.h"
#include "messagingview/wdgchatpanel.h"
#include "programchild.h"
#include "scopedenv.h"
#include "scriptedprompts.h"
#include "smalltmpfs.h"
#include "testhelpers.h"
#include "testmain.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <csignal>
#include <memory>

using namespace sessiontest;

namespace
{

const QString kChatNotSaved = QStringLiteral("Non è stato possibile salvare la cronologia della chat nel file:\n%1\n"
                                             "I messaggi restano conservati e saranno salvati al prossimo avvio.");
const QString kChatLost = QStringLiteral("Non è stato possibile salvare la cronologia della chat nel file:\n%1\n"
                                         "%2 messaggi ricevuti mentre il disco era pieno sono andati persi.");
const QString kChatFull =
    QStringLiteral("Non è stato possibile salvare la cronologia della chat nel file:\n%1\nNé la cartella temporanea "
                   "né quella del file hanno spazio: i nuovi messaggi andranno persi se non si libera spazio prima "
                   "della chiusura.");
const QString kChatLostEarlier =
    QStringLiteral("Alla chiusura precedente non è stato possibile salvare la cronologia della chat nel file:\n%1\n"
                   "%2 messaggi ricevuti mentre il disco era pieno sono andati persi.");
const QString kChatLocked =
    QStringLiteral("Non è stato possibile salvare la cronologia della chat nel file:\n%1\nUn altro programma tiene "
                   "bloccata la sua cartella: i nuovi messaggi andranno persi se non la libera prima della chiusura.");
const QString kChatLostLocked =
    QStringLiteral("Non è stato possibile salvare la cronologia della chat nel file:\n%1\n%2 messaggi ricevuti mentre "
                   "un altro programma ne teneva bloccata la cartella sono andati persi.");
const QString kChatLostEarlierLocked =
    QStringLiteral("Alla chiusura precedente non è stato possibile salvare la cronologia della chat nel file:\n%1\n"
                   "%2 messaggi ricevuti mentre un altro programma ne teneva bloccata la cartella sono andati persi.");

const char kNoSmallTmpfs[] =
    "A full temporary folder needs a small file system of its own, which only who may mount one gets";

using Client = testsupport::ProgramChild;

// The history file in a settings folder, and the texts of the boxes that
// name it.
struct HistoryFile {
    explicit HistoryFile(const QString &folder) : path(QDir(folder).filePath(QStringLiteral("chat.db"))) {}

    QString notSaved() const { return kChatNotSaved.arg(native()); }
    QString full() const { return kChatFull.arg(native()); }
    QString locked() const { return kChatLocked.arg(native()); }
    QString lost(int count) const { return kChatLost.arg(native()).arg(count); }
    QString lostLocked(int count) const { return kChatLostLocked.arg(native()).arg(count); }
    QString lostEarlier(int count) const { return kChatLostEarlier.arg(native()).arg(count); }
    QString lostEarlierLocked(int count) const { return kChatLostEarlierLocked.arg(native()).arg(count); }

    const QString path;

private:
    QString native() const { return QDir::toNativeSeparators(path); }
};

// A session whose temporary folder (TMPDIR), where the history's working
// copy goes, is `temp`: a small file system of its own that the test fills
// up. Mounting it needs the right to; a test without it skips
// (kNoSmallTmpfs).
struct SmallTempSession : SessionFixture {
    testsupport::SmallTmpfs temp{4 * 1024 * 1024};
    ScopedEnv tmpdir{"TMPDIR", QFile::encodeName(temp.path())};
};

// The rows of a test with room in the settings folder, and with none.
void settingsFolderRows()
{
    QTest::addColumn<bool>("settingsFolderFull");
    QTest::newRow("the settings folder has room") << false;
    QTest::newRow("the settings folder is full too") << true;
}

// `bodies` sent by 202 to 201, in order; false at the first the simulator
// could not send.
bool sendChats(SessionFixture &f, const QStringList &bodies)
{
    return std::all_of(bodies.cbegin(), bodies.cend(), [&f](const QString &body) {
        return f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), body);
    });
}

// The bodies of the messages the history file holds.
QStringList storedBodies(const QString &scrambled)
{
    return testsupport::historyFileBodies(scrambled, testsupport::isolatedHome());
}

QStringList bodiesOf(wdgChatPanel *panel, const QString &exten)
{
    QStringList out;
    if (wdgChat *chat = panel ? panel->chatFor(exten) : nullptr) {
        for (wdgChatMsg *b : chat->bubbles())
            out << b->getMessage();
    }
    return out;
}

// The conversation with `exten` read back to its first message, as the user
// does: the chat tab shown, its list scrolled to the top until the older
// messages have all come.
QStringList readBack(MPGui &w, wdgChatPanel *panel, const QString &exten)
{
    auto *tabs = widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    const int index = tabs ? tabs->indexOf(widgetOf<QWidget>(w, QStringLiteral("chatTabWidget"))) : -1;
    wdgChat *chat = panel->chatFor(exten);
    auto *list = chat ? chat->findChild<QListWidget *>(QStringLiteral("msgList")) : nullptr;
    if (index < 0 || !list)
        return {};
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
    // The conversation chosen in the list.
    auto *contacts = panel->findChild<QListWidget *>(QStringLiteral("lstContacts"));
    for (int row = 0; contacts && row < contacts->count(); ++row) {
        QListWidgetItem *item = contacts->item(row);
        if (item->data(Qt::DisplayRole).toString().endsWith(exten))
            QTest::mouseClick(contacts->viewport(), Qt::LeftButton, Qt::NoModifier,
                              contacts->visualItemRect(item).center());
    }
    QElapsedTimer t;
    t.start();
    while (!list->isVisible() && t.elapsed() < testsupport::kConditionWaitMs)
        QTest::qWait(20);
    chat->bubbles(); // the newest ones, as the shown conversation has them
    while (chat->firstBubbleIndex() > 0 && t.elapsed() < testsupport::kConditionWaitMs) {
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->maximum());
        bar->setValue(bar->minimum());
        QTest::qWait(20);
    }
    return bodiesOf(panel, exten);
}

bool holdsAll(const QStringList &list, const QStringList &wanted)
{
    return std::all_of(wanted.cbegin(), wanted.cend(), [&list](const QString &b) { return list.count(b) == 1; });
}

// The texts of `list` that are among `wanted`, in the list's order: equal to
// `wanted` when the list holds each of them once, in that order.
QStringList among(const QStringList &list, const QStringList &wanted)
{
    QStringList out;
    for (const QString &text : list) {
        if (wanted.contains(text))
            out << text;
    }
    return out;
}

bool asked(const QSignalSpy &commands, const QString &user, const QString &command)
{
    return std::any_of(commands.cbegin(), commands.cend(), [&](const QList<QVariant> &c) {
        return c.at(0).toString() == user && c.at(1).toString() == command;
    });
}

int askedCount(const QSignalSpy &commands, const QString &user, const QString &command)
{
    return int(std::count_if(commands.cbegin(), commands.cend(), [&](const QList<QVariant> &c) {
        return c.at(0).toString() == user && c.at(1).toString() == command;
    }));
}

// The built client, logged in to the simulator as "demo" with `settings` as
// its settings folder, once its chat has asked for the PBX's history.
std::unique_ptr<Client> startClient(SessionFixture &f, QSignalSpy &commands, const QString &settings)
{
    const QString err = settings + QStringLiteral(".err");
    auto client = std::make_unique<Client>(
        QStringList{"-o", settings, "-s", "-a", QStringLiteral("127.0.0.1:%1").arg(f.port), "-u", "demo", "-p", "demo"},
        err);
    if (!client->started())
        return nullptr;
    QElapsedTimer t;
    t.start();
    while (!asked(commands, QStringLiteral("demo"), QStringLiteral("getChatHistory")) && t.elapsed() < 90000)
        QTest::qWait(20);
    if (!asked(commands, QStringLiteral("demo"), QStringLiteral("getChatHistory"))) {
        qWarning("client not logged in: %s", testsupport::logText(err).right(3000).constData());
        return nullptr;
    }
    return client;
}

// A mailbox report after the messages sent so far: once the built client
// asks for the new list, it has taken every message before it.
void waitTakenAll(SessionFixture &f, const QSignalSpy &commands)
{
    const int listsAsked = askedCount(commands, QStringLiteral("demo"), QStringLiteral("getVoicemail"));
    QVERIFY(!f.sim->leaveVoicemail(QStringLiteral("201"), QStringLiteral("0612345678"), 5).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(askedCount(commands, QStringLiteral("demo"), QStringLiteral("getVoicemail")) > listsAsked,
                             60000);
}

// Two starts of the window, each quit once its history is open and the
// boxes it posted are shown; `check` runs before each quit.
template <typename Check> void startTwice(SessionFixture &f, ScriptedPrompts &prompts, Check check)
{
    for (int start = 0; start < 2; ++start) {
        MPGui w{f.config()};
        QVERIFY(startAndLogin(w));
        QTRY_VERIFY(w.messagingPanel()->chatStore());
        QVERIFY(prompts.settle(&w));
        check();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w.quitApplication(false, false));
    }
}

QStringList numbered(const QString &text, int from, int count)
{
    QStringList out;
    for (int i = from; i < from + count; ++i)
        out << text.arg(i);
    return out;
}

// Logs `w` in with its chat up and has `bodies`, sent by 202, shown and in
// the history file; `panel` is the window's chat panel.
void receiveSaved(SessionFixture &f, MPGui &w, const QString &chatFile, const QStringList &bodies, wdgChatPanel *&panel)
{
    QVERIFY(startAndLogin(w));
    panel = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
    QVERIFY(panel && w.messagingPanel());
    QTRY_VERIFY(w.messagingPanel()->chat()->isChatConnected());
    QTRY_VERIFY(!w.messagingPanel()->chat()->isReplaying());
    QVERIFY(sendChats(f, bodies));
    QTRY_VERIFY(holdsAll(bodiesOf(panel, QStringLiteral("202")), bodies));
    QTRY_VERIFY(holdsAll(storedBodies(chatFile), bodies));
}

// A start beside a PBX that no longer has the messages: the history alone
// holds `kept` and brings it back to the conversation.
void historyAloneBringsBack(SessionFixture &f, const QString &chatFile, const QStringList &kept)
{
    f.killSimulator();
    QVERIFY(f.reviveSimulator());
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    const QStringList stored = storedBodies(chatFile);
    QVERIFY2(holdsAll(stored, kept), qPrintable(stored.join(QLatin1Char('|'))));
    auto *panel = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
    QVERIFY(panel);
    QTRY_VERIFY(!w.messagingPanel()->chat()->isReplaying() && panel->chatFor(QStringLiteral("202")) &&
                panel->chatFor(QStringLiteral("202"))->messageCount() >= kept.size());
    const QStringList shown = readBack(w, panel, QStringLiteral("202"));
    QVERIFY2(holdsAll(shown, kept), qPrintable(shown.join(QLatin1Char('|'))));
}

} // namespace

class TestSessionChatSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void messagesKeptWhileTheDiskIsFull();
    void messagesKeptWhileTheTemporaryFolderIsFull_data();
    void messagesKeptWhileTheTemporaryFolderIsFull();
    void messagesSurviveAKillWhileTheTemporaryFolderIsFull_data();
    void messagesSurviveAKillWhileTheTemporaryFolderIsFull();
    void messagesLostAtSigtermToldByTheNextStart();
    void boxesWhenTheTemporaryFolderFillsBeforeAWriteBack_data();
    void boxesWhenTheTemporaryFolderFillsBeforeAWriteBack();
    void messagesWaitWhileAnotherProgramHoldsTheLock_data();
    void messagesWaitWhileAnotherProgramHoldsTheLock();
    void sigtermEndsWhileAnotherProgramHoldsTheLock_data();
    void sigtermEndsWhileAnotherProgramHoldsTheLock();
};

void TestSessionChatSave::initTestCase()
{
    QVERIFY2(QFileInfo(testsupport::programPath()).isExecutable(), qPrintable(testsupport::programPath()));
}

void TestSessionChatSave::messagesKeptWhileTheDiskIsFull()
{
    SessionFixture f;
    testsupport::FillingDisk disk(f.dir.path());
    ScriptedPrompts prompts;
    const HistoryFile history(f.dir.path());
    const QString told = history.notSaved();
    const QStringList before = numbered(QStringLiteral("Prima del disco pieno %1"), 1, 10);
    const QStringList during = numbered(QStringLiteral("Col disco pieno %1"), 1, 20);
    {
        MPGui w{f.config()};
        // Ten messages, saved in the history file.
        wdgChatPanel *panel = nullptr;
        receiveSaved(f, w, history.path, before, panel);
        if (QTest::currentTestFailed())
            return;

        // The disk fills up; twenty more come and are shown.
        disk.fill();
        const QByteArray savedFile = [&history] {
            QFile file(history.path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(sendChats(f, during));
        QTRY_VERIFY(holdsAll(bodiesOf(panel, QStringLiteral("202")), during));
        // The history could not be saved: told once, while the window shows.
        QTRY_COMPARE(prompts.texts().count(told), 1);
        QCOMPARE(prompts.shown.last().message.kind, PromptService::Kind::Warning);

        // More messages, more failed writes: nothing more is told.
        QVERIFY(f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), QStringLiteral("Ultimo")));
        QTRY_VERIFY(bodiesOf(panel, QStringLiteral("202")).contains(QStringLiteral("Ultimo")));
        QVERIFY(w.quitApplication(false, false));
        QCOMPARE(prompts.texts().count(told), 1);
        // The file still holds what it held.
        QFile file(history.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), savedFile);
    }

    // Room again, and a PBX that no longer has the messages: the history
    // alone brings them back.
    disk.giveRoom();
    historyAloneBringsBack(f, history.path, before + during + QStringList{QStringLiteral("Ultimo")});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(prompts.texts().count(told), 1);
}

void TestSessionChatSave::messagesKeptWhileTheTemporaryFolderIsFull_data()
{
    settingsFolderRows();
}

void TestSessionChatSave::messagesKeptWhileTheTemporaryFolderIsFull()
{
    QFETCH(bool, settingsFolderFull);
    SmallTempSession f;
    if (!f.temp.isMounted())
        QSKIP(kNoSmallTmpfs);
    testsupport::FillingDisk disk(f.dir.path());
    ScriptedPrompts prompts;
    const HistoryFile history(f.dir.path());
    const QString lost = history.lost(20);
    const QStringList before = numbered(QStringLiteral("Prima della cartella piena %1"), 1, 10);
    const QStringList during = numbered(QStringLiteral("Con la cartella temporanea piena %1"), 1, 20);
    {
        MPGui w{f.config()};
        wdgChatPanel *panel = nullptr;
        receiveSaved(f, w, history.path, before, panel);
        if (QTest::currentTestFailed())
            return;

        // The temporary folder fills up while twenty more come: the working
        // copy takes none of them; they are shown.
        f.temp.fill();
        if (settingsFolderFull)
            disk.fill();
        QVERIFY(sendChats(f, during));
        QTRY_VERIFY(holdsAll(bodiesOf(panel, QStringLiteral("202")), during));
        QVERIFY(std::none_of(during.cbegin(), during.cend(),
                             [&f](const QString &body) { return testsupport::workingCopyHolds(f.temp.path(), body); }));
        if (settingsFolderFull) {
            // Nowhere on disk: they will be lost unless room is made.
            QTRY_COMPARE(prompts.texts().count(history.full()), 1);
        } else {
            // In the history file as they come: nothing to tell.
            QTRY_COMPARE(among(storedBodies(history.path), before + during), before + during);
        }

        // Still full at the quit.
        QVERIFY(w.quitApplication(false, false));
        QCOMPARE(prompts.texts().count(history.notSaved()), 0);
        QCOMPARE(prompts.texts().count(history.full()), settingsFolderFull ? 1 : 0);
        QCOMPARE(prompts.texts().count(lost), settingsFolderFull ? 1 : 0);
        QCOMPARE(f.logText().contains("chat messages lost"), settingsFolderFull);
    }

    // Room again, and a PBX that no longer has the messages: the history
    // alone brings them back.
    f.temp.giveRoom();
    disk.giveRoom();
    historyAloneBringsBack(f, history.path, settingsFolderFull ? before : before + during);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(prompts.texts().count(history.notSaved()), 0);
    QCOMPARE(prompts.texts().count(lost), settingsFolderFull ? 1 : 0);
    QCOMPARE(storedBodies(history.path).count(during.first()), settingsFolderFull ? 0 : 1);
}

void TestSessionChatSave::messagesSurviveAKillWhileTheTemporaryFolderIsFull_data()
{
    QTest::addColumn<bool>("fullAtTheStart");
    QTest::newRow("full from the start") << true;
    QTest::newRow("filling up during the session") << false;
}

// The built client, its temporary folder a small file system that is full
// from its start, or that fills up while messages come, with room in the
// settings folder: each message reaches the history file as it comes. The
// client killed, a start with room beside a PBX that has lost them brings
// every message back once, in order, and has nothing to tell.
void TestSessionChatSave::messagesSurviveAKillWhileTheTemporaryFolderIsFull()
{
    QFETCH(bool, fullAtTheStart);
    SmallTempSession f;
    if (!f.temp.isMounted())
        QSKIP(kNoSmallTmpfs);
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    const HistoryFile history(f.dir.path());
    const QStringList before =
        fullAtTheStart ? QStringList() : numbered(QStringLiteral("Prima della cartella piena %1"), 1, 10);
    const QStringList during =
        numbered(QStringLiteral("Con la cartella temporanea piena %1"), 1, fullAtTheStart ? 20 : 25);
    const QStringList all = before + during;
    if (fullAtTheStart)
        f.temp.fill();
    {
        const std::unique_ptr<Client> client = startClient(f, commands, f.dir.path());
        QVERIFY(client);
        QVERIFY(sendChats(f, before));
        QTRY_VERIFY_WITH_TIMEOUT(among(storedBodies(history.path), before) == before, 60000);
        if (!fullAtTheStart)
            f.temp.fill();
        QVERIFY(sendChats(f, during));
        QTRY_VERIFY_WITH_TIMEOUT(among(storedBodies(history.path), all) == all, 60000);
        client->signal(SIGKILL);
        QVERIFY(client->wait());
        QVERIFY(client->killedBy(SIGKILL));
    }

    f.temp.giveRoom();
    f.killSimulator();
    QVERIFY(f.reviveSimulator());
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    auto *panel = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
    QVERIFY(panel);
    QTRY_VERIFY(!w.messagingPanel()->chat()->isReplaying() && panel->chatFor(QStringLiteral("202")) &&
                panel->chatFor(QStringLiteral("202"))->messageCount() >= all.size());
    const QStringList shown = readBack(w, panel, QStringLiteral("202"));
    QCOMPARE(among(shown, all), all);
    QCOMPARE(among(storedBodies(history.path), all), all);
    QVERIFY(prompts.settle(&w));
    QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join(QLatin1Char('|'))));
}

// Both the temporary folder and the settings folder are small file systems,
// and both are full while messages come to the built client: nothing can
// keep them. Ended by SIGTERM, the client says so on its standard error (its
// log's folder is the full one) and leaves their count beside the history
// file; the next start, with room, tells the user once how many were lost.
void TestSessionChatSave::messagesLostAtSigtermToldByTheNextStart()
{
    testsupport::SmallTmpfs temp(4 * 1024 * 1024);
    testsupport::SmallTmpfs settings(8 * 1024 * 1024);
    if (!temp.isMounted() || !settings.isMounted())
        QSKIP("Full folders need small file systems of their own, which only who may mount one gets");
    SessionFixture f;
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    const HistoryFile history(settings.path());
    const QStringList before = numbered(QStringLiteral("Prima dei dischi pieni %1"), 1, 5);
    const QStringList during = numbered(QStringLiteral("Con entrambe le cartelle piene %1"), 1, 25);
    const QString err = settings.path() + QStringLiteral(".err");
    {
        const std::unique_ptr<Client> client = startClient(f, commands, settings.path());
        QVERIFY(client);
        QVERIFY(sendChats(f, before));
        QTRY_VERIFY_WITH_TIMEOUT(among(storedBodies(history.path), before) == before, 60000);
        const QByteArray saved = [&history] {
            QFile file(history.path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        temp.fill();
        settings.fill();
        QVERIFY(sendChats(f, during));
        waitTakenAll(f, commands);
        if (QTest::currentTestFailed())
            return;
        client->signal(SIGTERM);
        QVERIFY(client->wait());
        QVERIFY2(client->exitedCleanly(), testsupport::logText(err).right(3000).constData());
        QFile file(history.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), saved);
    }
    QVERIFY2(testsupport::logText(err).contains("25 chat messages could not be stored and are lost: told at the next "
                                                "start"),
             testsupport::logText(err).right(3000).constData());
    // Their count, beside the history file, on the full disk.
    QCOMPARE(QDir(settings.path()).entryList({QStringLiteral("chat.db.lost-25-*")}, QDir::Files).size(), 1);

    temp.giveRoom();
    settings.giveRoom();
    MSETTINGS::setSettingsDirPath(settings.path());
    const QString told = history.lostEarlier(25);
    ScriptedPrompts prompts;
    startTwice(f, prompts, [&prompts, &told] { QCOMPARE(prompts.texts().count(told), 1); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(prompts.texts().count(told), 1);
    QVERIFY(QDir(settings.path()).entryList({QStringLiteral("chat.db.lost-*")}, QDir::Files).isEmpty());
}

void TestSessionChatSave::boxesWhenTheTemporaryFolderFillsBeforeAWriteBack_data()
{
    settingsFolderRows();
}

// A message is in the working copy, not yet in the history file, when the
// temporary folder fills up; then the quiet time is over and the store
// writes the working copy back. With room in the settings folder the
// message, and those after it, go into the history file, and nothing is
// told; with no room there either, one box says that new messages will be
// lost, and the quit says how many were. Nothing says they will be saved at
// the next start.
void TestSessionChatSave::boxesWhenTheTemporaryFolderFillsBeforeAWriteBack()
{
    QFETCH(bool, settingsFolderFull);
    SmallTempSession f;
    if (!f.temp.isMounted())
        QSKIP(kNoSmallTmpfs);
    testsupport::FillingDisk disk(f.dir.path());
    ScriptedPrompts prompts;
    const HistoryFile history(f.dir.path());
    const QString full = history.full();
    const QStringList before = numbered(QStringLiteral("Prima della cartella piena %1"), 1, 5);
    const QStringList inTheCopy{QStringLiteral("Nella copia di lavoro")};
    const QStringList during = numbered(QStringLiteral("Con la cartella temporanea piena %1"), 1, 10);
    {
        MPGui w{f.config()};
        wdgChatPanel *panel = nullptr;
        receiveSaved(f, w, history.path, before, panel);
        if (QTest::currentTestFailed())
            return;
        MPChatSqlite *store = w.messagingPanel()->chatStore();
        QVERIFY(store);
        // A quiet time longer than the test: the write-back comes when the
        // test says its time is over.
        store->setCheckpointDelay(3600 * 1000);
        QVERIFY(sendChats(f, inTheCopy));
        QTRY_VERIFY(testsupport::workingCopyHolds(f.temp.path(), inTheCopy.first()) && !store->isWriting());
        QVERIFY(!storedBodies(history.path).contains(inTheCopy.first()));

        f.temp.fill();
        if (settingsFolderFull)
            disk.fill();
        QVERIFY(store->checkpoint());
        QTRY_VERIFY(!store->isWriting());
        QVERIFY(sendChats(f, during));
        QTRY_VERIFY(holdsAll(bodiesOf(panel, QStringLiteral("202")), during));
        if (settingsFolderFull)
            QTRY_COMPARE(prompts.texts().count(full), 1);
        else
            QTRY_COMPARE(among(storedBodies(history.path), before + inTheCopy + during), before + inTheCopy + during);
        QVERIFY(prompts.settle(&w));
        QVERIFY2(prompts.texts() == (settingsFolderFull ? QStringList{full} : QStringList()),
                 qPrintable(prompts.texts().join(QLatin1Char('|'))));

        QVERIFY(w.quitApplication(false, false));
        QVERIFY2(prompts.texts() ==
                     (settingsFolderFull ? QStringList{full, history.lost(during.size())} : QStringList()),
                 qPrintable(prompts.texts().join(QLatin1Char('|'))));
    }

    // Room again, and a PBX that no longer has the messages: the history
    // alone brings back all that was kept.
    f.temp.giveRoom();
    disk.giveRoom();
    historyAloneBringsBack(f, history.path, settingsFolderFull ? before + inTheCopy : before + inTheCopy + during);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(prompts.texts().count(history.notSaved()), 0);
    QCOMPARE(storedBodies(history.path).count(during.first()), settingsFolderFull ? 0 : 1);
    QCOMPARE(storedBodies(history.path).count(inTheCopy.first()), 1);
}

void TestSessionChatSave::messagesWaitWhileAnotherProgramHoldsTheLock_data()
{
    QTest::addColumn<bool>("heldAtTheQuit");
    QTest::newRow("released before the quit") << false;
    QTest::newRow("held at the quit") << true;
}

// The history file is written alone (the temporary folder is full from the
// start) while another program holds the lock of the settings folder: the
// messages that come are shown and wait, and the user is told once why.
// Once the lock is gone the next message takes them into the history file
// with it, and the quit has nothing to tell; a quit while it is still held
// is not held by it, and says how many were lost.
void TestSessionChatSave::messagesWaitWhileAnotherProgramHoldsTheLock()
{
    QFETCH(bool, heldAtTheQuit);
    SmallTempSession f;
    if (!f.temp.isMounted())
        QSKIP(kNoSmallTmpfs);
    f.temp.fill();
    ScriptedPrompts prompts;
    const HistoryFile history(f.dir.path());
    const QString locked = history.locked();
    const QStringList before = numbered(QStringLiteral("Prima del blocco %1"), 1, 3);
    const QStringList during = numbered(QStringLiteral("Con la cartella bloccata %1"), 1, 8);
    const QStringList after{QStringLiteral("Dopo il blocco")};
    const QStringList all = before + during + after;
    const QStringList told =
        heldAtTheQuit ? QStringList{locked, history.lostLocked(during.size())} : QStringList{locked};
    {
        MPGui w{f.config()};
        wdgChatPanel *panel = nullptr;
        receiveSaved(f, w, history.path, before, panel);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w.messagingPanel()->chatStore() && w.messagingPanel()->chatStore()->worksOnTheFileAlone());

        testsupport::HeldFolderLock lock(f.dir.path());
        QVERIFY(lock.held());
        QVERIFY(sendChats(f, during));
        QTRY_VERIFY(holdsAll(bodiesOf(panel, QStringLiteral("202")), during));
        QTRY_COMPARE_WITH_TIMEOUT(prompts.texts().count(locked), 1, testsupport::kConditionWaitMs);
        QCOMPARE(among(storedBodies(history.path), all), before);

        if (!heldAtTheQuit) {
            lock.release();
            QVERIFY(sendChats(f, after));
            QTRY_COMPARE_WITH_TIMEOUT(among(storedBodies(history.path), all), all, testsupport::kConditionWaitMs);
        }
        QVERIFY(w.quitApplication(false, false));
        QVERIFY2(prompts.texts() == told, qPrintable(prompts.texts().join(QLatin1Char('|'))));
    }
    f.temp.giveRoom();
    const QStringList kept = heldAtTheQuit ? before : all;
    historyAloneBringsBack(f, history.path, kept);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(prompts.texts() == told, qPrintable(prompts.texts().join(QLatin1Char('|'))));
    QCOMPARE(among(storedBodies(history.path), all), kept);
}

void TestSessionChatSave::sigtermEndsWhileAnotherProgramHoldsTheLock_data()
{
    QTest::addColumn<bool>("temporaryFolderFull");
    QTest::newRow("with a working copy") << false;
    QTest::newRow("the temporary folder full") << true;
}

// The built client gets messages while another program holds the lock of
// its settings folder, and is ended by SIGTERM with the lock still held: it
// ends. With a working copy the messages are kept there, and the next start,
// once the lock is gone, has every message once and nothing to tell; with
// the temporary folder full they could be kept nowhere, and the next start
// tells once how many were lost.
void TestSessionChatSave::sigtermEndsWhileAnotherProgramHoldsTheLock()
{
    QFETCH(bool, temporaryFolderFull);
    testsupport::SmallTmpfs temp(4 * 1024 * 1024);
    if (temporaryFolderFull && !temp.isMounted())
        QSKIP(kNoSmallTmpfs);
    QTemporaryDir plainTemp;
    SessionFixture f;
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temporaryFolderFull ? temp.path() : plainTemp.path()));
    if (temporaryFolderFull)
        temp.fill();
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    const HistoryFile history(f.dir.path());
    const QStringList before = numbered(QStringLiteral("Prima del blocco %1"), 1, 5);
    const QStringList during = numbered(QStringLiteral("Con la cartella bloccata %1"), 1, 12);
    const QStringList all = before + during;
    const QString err = f.dir.path() + QStringLiteral(".err");
    {
        const std::unique_ptr<Client> client = startClient(f, commands, f.dir.path());
        QVERIFY(client);
        QVERIFY(sendChats(f, before));
        QTRY_VERIFY_WITH_TIMEOUT(among(storedBodies(history.path), before) == before, 60000);

        testsupport::HeldFolderLock lock(f.dir.path());
        QVERIFY(lock.held());
        QVERIFY(sendChats(f, during));
        waitTakenAll(f, commands);
        if (QTest::currentTestFailed())
            return;
        if (!temporaryFolderFull)
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::workingCopyHolds(plainTemp.path(), during.last()), 60000);

        // Ended while the lock is still held.
        client->signal(SIGTERM);
        QVERIFY2(client->wait(), "the client did not end while another program held the lock");
        QVERIFY2(client->exitedCleanly(), testsupport::logText(err).right(3000).constData());
        QVERIFY(lock.held());
        QCOMPARE(among(storedBodies(history.path), all), before);
    }
    const QByteArray stderrText = testsupport::logText(err);
    if (temporaryFolderFull) {
        QVERIFY2(stderrText.contains(QByteArray::number(during.size()) +
                                     " chat messages could not be stored and are lost: told at the next start"),
                 stderrText.right(3000).constData());
    } else {
        QVERIFY2(!stderrText.contains("chat messages could not be stored"), stderrText.right(3000).constData());
    }

    // The lock is gone; a start with room, beside a PBX that no longer has
    // the messages.
    temp.giveRoom();
    f.killSimulator();
    QVERIFY(f.reviveSimulator());
    const QString told = history.lostEarlierLocked(during.size());
    ScriptedPrompts prompts;
    startTwice(f, prompts, [&] {
        QVERIFY2(prompts.texts() == (temporaryFolderFull ? QStringList{told} : QStringList()),
                 qPrintable(prompts.texts().join(QLatin1Char('|'))));
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(among(storedBodies(history.path), all), temporaryFolderFull ? before : all);
    QVERIFY(QDir(f.dir.path()).entryList({QStringLiteral("chat.db.lost-*")}, QDir::Files).isEmpty());
}

DESKLINE_TEST_MAIN(TestSessionChatSave)
#include "tst_session_chatsave.moc"
