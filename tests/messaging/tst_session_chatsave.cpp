// The chat history when the disk under the settings folder fills up while the
// window is logged in to the PBX simulator: the messages that come meanwhile
// are shown, the user is told once that the history could not be saved and
// will be kept for the next start, and after a quit and a start with room
// again every message is in the history file and in the conversation, from
// the client's own history alone (the PBX has lost its own by then). The same
// when it is the temporary folder, which holds the history's working copy,
// that fills up; should the settings folder be full too, the user is told
// at the quit that the messages could not be kept.
#include "../mainwindow/sessionfixture.h"
#include "chatworkingcopy.h"
#include "fillingdisk.h"
#include "framework/encryptedsqlitedbhandler.h"
#include "messagingview/chatcontroller.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatmsg.h"
#include "messagingview/wdgchatpanel.h"
#include "scopedenv.h"
#include "scriptedprompts.h"
#include "smalltmpfs.h"
#include "testmain.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QUuid>

using namespace sessiontest;

namespace
{

const QString kChatNotSaved = QStringLiteral("Non è stato possibile salvare la cronologia della chat nel file:\n%1\n"
                                             "I messaggi restano conservati e saranno salvati al prossimo avvio.");
const QString kChatLost = QStringLiteral("Non è stato possibile salvare la cronologia della chat nel file:\n%1\n"
                                         "%2 messaggi ricevuti mentre il disco era pieno sono andati persi.");

// The bodies of the messages the history file holds (read without opening a
// store on it, which would write it back).
QStringList storedBodies(const QString &scrambled)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    if (!QFileInfo::exists(scrambled) || !EncryptedSqliteDbHandler::encryptOrDecryptFile(scrambled, plain, false))
        return {};
    QStringList bodies;
    const QString name = QStringLiteral("inspect-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(plain);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT body FROM chat_table ORDER BY datetime"));
            while (q.next())
                bodies << q.value(0).toString();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return bodies;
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
    for (const QString &body : bodies)
        QVERIFY(f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), body));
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
    void messagesKeptWhileTheDiskIsFull();
    void messagesKeptWhileTheTemporaryFolderIsFull_data();
    void messagesKeptWhileTheTemporaryFolderIsFull();
};

void TestSessionChatSave::messagesKeptWhileTheDiskIsFull()
{
    SessionFixture f;
    testsupport::FillingDisk disk(f.dir.path());
    ScriptedPrompts prompts;
    const QString chatFile = f.dir.filePath(QStringLiteral("chat.db"));
    const QString told = kChatNotSaved.arg(QDir::toNativeSeparators(chatFile));
    const QStringList before = numbered(QStringLiteral("Prima del disco pieno %1"), 1, 10);
    const QStringList during = numbered(QStringLiteral("Col disco pieno %1"), 1, 20);
    {
        MPGui w{f.config()};
        // Ten messages, saved in the history file.
        wdgChatPanel *panel = nullptr;
        receiveSaved(f, w, chatFile, before, panel);
        if (QTest::currentTestFailed())
            return;

        // The disk fills up; twenty more come and are shown.
        disk.fill();
        const QByteArray savedFile = [&chatFile] {
            QFile file(chatFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        for (const QString &body : during)
            QVERIFY(f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), body));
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
        QFile file(chatFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), savedFile);
    }

    // Room again, and a PBX that no longer has the messages: the history
    // alone brings them back.
    disk.giveRoom();
    historyAloneBringsBack(f, chatFile, before + during + QStringList{QStringLiteral("Ultimo")});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(prompts.texts().count(told), 1);
}

void TestSessionChatSave::messagesKeptWhileTheTemporaryFolderIsFull_data()
{
    QTest::addColumn<bool>("settingsFolderFull");
    QTest::newRow("the settings folder has room") << false;
    QTest::newRow("the settings folder is full too") << true;
}

void TestSessionChatSave::messagesKeptWhileTheTemporaryFolderIsFull()
{
    QFETCH(bool, settingsFolderFull);
    testsupport::SmallTmpfs temp(4 * 1024 * 1024);
    if (!temp.isMounted())
        QSKIP("A full temporary folder needs a small file system of its own, which only who may mount one gets");
    SessionFixture f;
    testsupport::FillingDisk disk(f.dir.path());
    ScriptedPrompts prompts;
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const QString chatFile = f.dir.filePath(QStringLiteral("chat.db"));
    const QString told = kChatNotSaved.arg(QDir::toNativeSeparators(chatFile));
    const QString lost = kChatLost.arg(QDir::toNativeSeparators(chatFile)).arg(20);
    const QStringList before = numbered(QStringLiteral("Prima della cartella piena %1"), 1, 10);
    const QStringList during = numbered(QStringLiteral("Con la cartella temporanea piena %1"), 1, 20);
    {
        MPGui w{f.config()};
        wdgChatPanel *panel = nullptr;
        receiveSaved(f, w, chatFile, before, panel);
        if (QTest::currentTestFailed())
            return;

        // The temporary folder fills up while twenty more come: the working
        // copy takes none of them; they are shown, and said to be kept.
        temp.fill();
        if (settingsFolderFull)
            disk.fill();
        for (const QString &body : during)
            QVERIFY(f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), body));
        QTRY_VERIFY(holdsAll(bodiesOf(panel, QStringLiteral("202")), during));
        QTRY_COMPARE(prompts.texts().count(told), 1);
        QVERIFY(std::none_of(during.cbegin(), during.cend(), [&temp](const QString &body) {
            return testsupport::workingCopyHolds(temp.path(), body);
        }));

        // Still full at the quit.
        QVERIFY(w.quitApplication(false, false));
        QCOMPARE(prompts.texts().count(told), 1);
        QCOMPARE(prompts.texts().count(lost), settingsFolderFull ? 1 : 0);
        QCOMPARE(f.logText().contains("chat messages lost"), settingsFolderFull);
    }

    // Room again, and a PBX that no longer has the messages: the history
    // alone brings them back.
    temp.giveRoom();
    disk.giveRoom();
    historyAloneBringsBack(f, chatFile, settingsFolderFull ? before : before + during);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(prompts.texts().count(told), 1);
    QCOMPARE(prompts.texts().count(lost), settingsFolderFull ? 1 : 0);
}

DESKLINE_TEST_MAIN(TestSessionChatSave)
#include "tst_session_chatsave.moc"
