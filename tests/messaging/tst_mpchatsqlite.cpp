// Chat history store: schema, order, filters, retention, and that no failure
// at open or a kill of the program loses the history.
#include "fillingdisk.h"
#include "heldfolderlock.h"
#include "logtext.h"
#include "messaging/mpchatsqlite.h"
#include "scopedenv.h"
#include "smalltmpfs.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

ChatMessage message(const QString &id, const QString &exten, int direction, const QString &body = QString())
{
    ChatMessage m;
    m.id = id;
    m.exten = exten;
    m.body = body.isEmpty() ? QStringLiteral("text of ") + id : body;
    m.direction = direction;
    m.type = 0;
    return m;
}

QStringList ids(const ChatMessageList &list)
{
    QStringList out;
    for (const ChatMessage &m : list)
        out << m.id;
    return out;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The working copies left of the scrambled file.
QStringList workingCopiesOf(const QString &scrambled)
{
    return QDir(EncryptedSqliteDbHandler::workingDirectoryFor(scrambled))
        .entryList({QStringLiteral("chat.db-*.sqlite")}, QDir::Files);
}

// The path of the scrambled file's one working copy (empty unless there is
// exactly one).
QString theWorkingCopyOf(const QString &scrambled)
{
    const QStringList copies = workingCopiesOf(scrambled);
    return copies.size() == 1
               ? EncryptedSqliteDbHandler::workingDirectoryFor(scrambled) + QLatin1Char('/') + copies.first()
               : QString();
}

// Reads the plain database behind a scrambled file.
QStringList sqliteMaster(const QString &scrambled)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    if (!EncryptedSqliteDbHandler::encryptOrDecryptFile(scrambled, plain, false))
        return {};
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(plain);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT type, name FROM sqlite_master ORDER BY name"));
        while (q.next())
            names << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return names;
}

// A child process stores the message "unsaved" in the history file `path`
// (user "u", password "p"), one row after the one it holds, and is killed
// by SIGKILL before it writes the file back.
void storeUnsavedAndDie(const QString &path)
{
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        auto *store = new MPChatSqlite(path, QStringLiteral("u"), QStringLiteral("p"));
        store->setCheckpointDelay(3600 * 1000);
        const bool ok = store->insertChatMessage(message("unsaved", "201", 0), QDateTime::currentDateTime());
        // Stored in the working copy (the read waits for the writer), not
        // yet written back.
        if (!ok || !store->readDBChat() || store->messageList.size() != 2)
            ::_exit(3);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);
}

} // namespace

class TestMPChatSqlite : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void schemaAndIndexes();
    void readsOwnRowsOldestFirst();
    void closedStoreOpensLater();
    void rowsStoredInTimeOrderReadAsStored();
    void longHistoryReadWhole();
    void directionMapping_data();
    void directionMapping();
    void retentionKeepsOneCalendarMonth();
    void brokenFileIsMovedAsideNotDeleted();
    void unwritableDirectoryTouchesNothing();
    void batchAndTimerWriteTheFileBack();
    void leftoverWorkingCopyIsRecoveredAfterKill();
    void unsavedHistoryKeptUntilTheDiskHasRoom();
    void rowsTheWorkingCopyRefusesGoStraightIntoTheFile();
    void rowsNoFolderTakesAreHeldThenCounted();
    void twoStoresWithoutWorkingCopiesKeepEachOthersRows();
    void leftoverTakenOverWhileAnotherProgramHoldsTheLock();

private:
    QString dbPath() const { return m_dir->filePath(QStringLiteral("chat.db")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMPChatSqlite::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestMPChatSqlite::schemaAndIndexes()
{
    {
        MPChatSqlite store(dbPath(), QStringLiteral("alice"), QStringLiteral("pbx1"));
        QVERIFY(store.isOpen());
    }
    const QStringList master = sqliteMaster(dbPath());
    QVERIFY2(master.contains(QStringLiteral("table:chat_table")), qPrintable(master.join(',')));
    QVERIFY(master.contains(QStringLiteral("index:chat_id_idx")));
    QVERIFY(master.contains(QStringLiteral("index:chat_exten_idx")));
}

void TestMPChatSqlite::readsOwnRowsOldestFirst()
{
    const QDateTime now = QDateTime::currentDateTime();
    {
        MPChatSqlite store(dbPath(), QStringLiteral("alice"), QStringLiteral("pbx1"));
        QVERIFY(store.insertChatMessage(message("late", "201", 0), now.addSecs(-10)));
        QVERIFY(store.insertChatMessage(message("early", "202", 1), now.addSecs(-100)));
        QVERIFY(store.insertChatMessage(message("early", "202", 1), now.addSecs(-100))); // stored twice
        QVERIFY(store.insertChatMessage(message("notime", "203", 0), QDateTime()));
        QVERIFY(store.readDBChat());
        QCOMPARE(store.messageList.first().id, QStringLiteral("notime"));
        QVERIFY(!store.messageList.first().time.isValid());
        MPChatSqlite other(dbPath() + QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"));
        Q_UNUSED(other);
    }
    {
        MPChatSqlite otherUser(dbPath(), QStringLiteral("bob"), QStringLiteral("pbx1"));
        QVERIFY(otherUser.insertChatMessage(message("bob1", "201", 0), now.addSecs(-50)));
    }
    {
        MPChatSqlite otherPbx(dbPath(), QStringLiteral("alice"), QStringLiteral("pbx2"));
        QVERIFY(otherPbx.readDBChat());
        QVERIFY(otherPbx.messageList.isEmpty());
    }
    MPChatSqlite store(dbPath(), QStringLiteral("alice"), QStringLiteral("pbx1"));
    QVERIFY(store.readDBChat());
    // A row without a time sorts before every other.
    QCOMPARE(ids(store.messageList), (QStringList{"notime", "early", "early", "late"}));
    const ChatMessage last = store.messageList.last();
    QCOMPARE(last.exten, QStringLiteral("201"));
    QCOMPARE(last.body, QStringLiteral("text of late"));
    QCOMPARE(last.direction, 0);
    QCOMPARE(last.time.toString(MPChatSqlite::TimeFormat), now.addSecs(-10).toString(MPChatSqlite::TimeFormat));
}

// A store made closed takes nothing until it is opened; opening another
// account's history writes the first one back before.
void TestMPChatSqlite::closedStoreOpensLater()
{
    MPChatSqlite store;
    QVERIFY(!store.isOpen());
    QVERIFY(!store.open());
    QVERIFY(!store.insertChatMessage(message("lost", "201", 0), QDateTime::currentDateTime()));
    QVERIFY(!store.readDBChat());

    QVERIFY(store.open(dbPath(), QStringLiteral("alice"), QStringLiteral("pbx1")));
    QVERIFY(store.isOpen());
    QVERIFY(store.insertChatMessage(message("a1", "201", 0), QDateTime::currentDateTime()));
    QVERIFY(store.open(dbPath(), QStringLiteral("bob"), QStringLiteral("pbx1")));
    QCOMPARE(store.user(), QStringLiteral("bob"));
    QVERIFY(store.readDBChat());
    QVERIFY(store.messageList.isEmpty());
    store.close();
    QVERIFY(!store.isOpen());

    MPChatSqlite alice(dbPath(), QStringLiteral("alice"), QStringLiteral("pbx1"));
    QVERIFY(alice.readDBChat());
    QCOMPARE(ids(alice.messageList), QStringList{"a1"});
}

// Rows stored oldest first (the usual case) come back as stored, every
// field whole, the same on the window's thread and on the worker's.
void TestMPChatSqlite::rowsStoredInTimeOrderReadAsStored()
{
    const QDateTime start = QDateTime::currentDateTime().addDays(-2);
    ChatMessageList list;
    QList<QDateTime> times;
    for (int i = 0; i < 300; ++i) {
        list << message(QStringLiteral("m%1").arg(i), i % 3 ? "201" : "20\u00e9", i % 2,
                        QStringLiteral("corpo \u00e8 %1").arg(i));
        times << start.addSecs(i * 600); // across many hours and two days
    }
    MPChatSqlite store(dbPath(), QStringLiteral("alice"), QStringLiteral("pbx1"));
    QVERIFY(store.insertChatMessages(list, times));
    QVERIFY(store.readDBChat());
    const ChatMessageList read = store.messageList;
    QCOMPARE(read.size(), list.size());
    for (int i = 0; i < read.size(); ++i) {
        QCOMPARE(read.at(i).id, list.at(i).id);
        QCOMPARE(read.at(i).exten, list.at(i).exten);
        QCOMPARE(read.at(i).body, list.at(i).body);
        QCOMPARE(read.at(i).direction, list.at(i).direction);
        QCOMPARE(read.at(i).time, times.at(i));
        QCOMPARE(read.at(i).time.toString(MPChatSqlite::TimeFormat), times.at(i).toString(MPChatSqlite::TimeFormat));
    }
    const MPChatSqlite::ReadResult background = store.readInBackground().result();
    QVERIFY(background.ok);
    QCOMPARE(ids(background.list), ids(read));
}

// A long history is read in ranges side by side: every message comes back
// whole and in its place, the parties' runs across the ranges' borders too.
void TestMPChatSqlite::longHistoryReadWhole()
{
    const int count = 25000;
    const QDateTime start = QDateTime::currentDateTime().addDays(-20);
    ChatMessageList list;
    QList<QDateTime> times;
    for (int i = 0; i < count; ++i) {
        // Runs of 700 messages with one party, some of them not ASCII.
        const QString exten = (i / 700) % 2 ? QStringLiteral("202") : QStringLiteral("20\u00e9");
        list << message(QStringLiteral("m%1").arg(i), exten, i % 2,
                        i % 5 ? QStringLiteral("testo %1").arg(i) : QStringLiteral("caff\u00e8 %1").arg(i));
        times << start.addSecs(i * 61);
    }
    MPChatSqlite store(dbPath(), QStringLiteral("alice"), QStringLiteral("pbx1"));
    QVERIFY(store.insertChatMessages(list, times));
    QVERIFY(store.readDBChat());
    const MPChatSqlite::ReadResult background = store.readInBackground().result();
    QVERIFY(background.ok);
    const ChatMessageList foreground = store.messageList;
    for (const ChatMessageList *read : {&foreground, &background.list}) {
        QCOMPARE(read->size(), count);
        for (int i = 0; i < count; ++i) {
            const ChatMessage &m = read->at(i);
            if (m.id != list.at(i).id || m.exten != list.at(i).exten || m.body != list.at(i).body ||
                m.direction != list.at(i).direction || m.time != times.at(i))
                QFAIL(qPrintable(QStringLiteral("message %1 read as %2 %3 %4").arg(i).arg(m.id, m.exten, m.body)));
        }
    }
}

void TestMPChatSqlite::directionMapping_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("readBack");
    QTest::newRow("received") << 0 << 0;
    QTest::newRow("sent") << 1 << 1;
    QTest::newRow("invalid") << 2 << 2;
    QTest::newRow("unknown is written as received") << 5 << 0;
    QTest::newRow("negative is written as received") << -1 << 0;
}

void TestMPChatSqlite::directionMapping()
{
    QFETCH(int, written);
    QFETCH(int, readBack);
    MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(store.insertChatMessage(message("m", "201", written), QDateTime::currentDateTime()));
    QVERIFY(store.readDBChat());
    QCOMPARE(store.messageList.size(), 1);
    QCOMPARE(store.messageList.first().direction, readBack);
    // Stored values outside 0 and 1 are read as invalid.
    QCOMPARE(MPChatSqlite::directionFromStore(7), 2);
    QCOMPARE(MPChatSqlite::directionFromStore(-1), 2);
}

void TestMPChatSqlite::retentionKeepsOneCalendarMonth()
{
    const QDateTime now = QDateTime::currentDateTime();
    {
        MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(store.insertChatMessage(message("old", "201", 0), now.addMonths(-1).addDays(-1)));
        QVERIFY(store.insertChatMessage(message("recent", "201", 0), now.addMonths(-1).addDays(1)));
    }
    MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p")); // opening applies retention
    QVERIFY(store.readDBChat());
    QCOMPARE(ids(store.messageList), QStringList{"recent"});
}

void TestMPChatSqlite::brokenFileIsMovedAsideNotDeleted()
{
    const QByteArray garbage = QByteArray("this is no chat history at all ").repeated(200);
    {
        QFile f(dbPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(store.isOpen());
    QVERIFY(!store.brokenFileMovedTo().isEmpty());
    QVERIFY(store.brokenFileMovedTo().startsWith(dbPath() + QStringLiteral(".broken-")));
    QFile aside(store.brokenFileMovedTo());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), garbage);
    QVERIFY(store.insertChatMessage(message("new", "201", 0), QDateTime::currentDateTime()));
}

void TestMPChatSqlite::unwritableDirectoryTouchesNothing()
{
    {
        MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(store.insertChatMessage(message("kept", "201", 0), QDateTime::currentDateTime()));
    }
    QFile original(dbPath());
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    QString path = dbPath();
    if (::geteuid() == 0) {
        // Permissions do not stop root: a directory nobody can write to.
        path = QStringLiteral("/proc/self/chat.db");
    } else {
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    {
        MPChatSqlite store(path, QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(!store.isOpen());
        QVERIFY(!store.insertChatMessage(message("lost", "201", 0), QDateTime::currentDateTime()));
        QVERIFY(!store.readDBChat());
    }
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
    QCOMPARE(QDir(m_dir->path()).entryList({"chat.db*"}, QDir::Files), QStringList{"chat.db"});
}

void TestMPChatSqlite::batchAndTimerWriteTheFileBack()
{
    MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    ChatMessageList batch{message("h1", "201", 0), message("h2", "202", 1)};
    const QDateTime t = QDateTime::currentDateTime();
    QVERIFY(store.insertChatMessages(batch, {t.addSecs(-2), t.addSecs(-1)}));
    // Written back at once, in the background.
    QTRY_VERIFY_WITH_TIMEOUT(!store.hasPendingWrites(), 30000);
    {
        MPChatSqlite reader(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(reader.readDBChat());
        QCOMPARE(ids(reader.messageList), (QStringList{"h1", "h2"}));
    }
    store.setCheckpointDelay(10);
    QVERIFY(store.insertChatMessage(message("live", "201", 0), t));
    QVERIFY(store.hasPendingWrites());
    QTRY_VERIFY_WITH_TIMEOUT(!store.hasPendingWrites(), 30000);
    MPChatSqlite reader(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(reader.readDBChat());
    QCOMPARE(ids(reader.messageList), (QStringList{"h1", "h2", "live"}));
    // The store goes on working after writing back.
    QVERIFY(store.readDBChat());
    QCOMPARE(store.messageList.size(), 3);
    // Writing back never closes the connection, nor closes one twice.
    QVERIFY(store.insertChatMessage(message("again", "201", 0), t.addSecs(1)));
    QTRY_VERIFY_WITH_TIMEOUT(!store.hasPendingWrites(), 30000);
    store.close();
    QVERIFY(!testsupport::logText(m_dir->filePath(QStringLiteral("chatDbLog.txt"))).contains("NOT OPEN"));
}

void TestMPChatSqlite::leftoverWorkingCopyIsRecoveredAfterKill()
{
    {
        MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(store.insertChatMessage(message("saved", "201", 0), QDateTime::currentDateTime().addSecs(-5)));
    }
    storeUnsavedAndDie(dbPath());
    if (QTest::currentTestFailed())
        return;

    MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(store.readDBChat());
    QCOMPARE(ids(store.messageList), (QStringList{"saved", "unsaved"}));
    // A leftover of another history file is never taken.
    QTemporaryDir otherDir;
    MPChatSqlite other(otherDir.filePath(QStringLiteral("chat.db")), QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(other.readDBChat());
    QVERIFY(other.messageList.isEmpty());
}

// The settings folder's disk is full at the quit: the history it could not
// take is kept, worked on by the next start while the disk is still full,
// and written back by the first start with room.
void TestMPChatSqlite::unsavedHistoryKeptUntilTheDiskHasRoom()
{
    testsupport::FillingDisk disk(m_dir->path());
    const QDateTime t = QDateTime::currentDateTime().addSecs(-60);
    const QString u = QStringLiteral("u");
    const QString p = QStringLiteral("p");
    {
        MPChatSqlite store(dbPath(), u, p);
        QVERIFY(store.insertChatMessages({message("saved", "201", 0)}, {t}));
        QTRY_VERIFY(!store.hasPendingWrites() && !store.isWriting());
    }
    const QByteArray saved = bytesOf(dbPath());
    QVERIFY(!saved.isEmpty());

    disk.fill();
    {
        MPChatSqlite store(dbPath(), u, p);
        QSignalSpy failed(&store, &MPChatSqlite::saveFailed);
        QVERIFY(store.insertChatMessage(message("full1", "202", 0), t.addSecs(1)));
        store.close();
        QCOMPARE(failed.size(), 1);
        QVERIFY(store.takeSaveFailure());
        QVERIFY(!store.takeSaveFailure());
    }
    QCOMPARE(bytesOf(dbPath()), saved);
    QCOMPARE(workingCopiesOf(dbPath()).size(), 1);
    {
        // Started again while the disk is still full.
        MPChatSqlite store(dbPath(), u, p);
        QVERIFY(store.readDBChat());
        QCOMPARE(ids(store.messageList), (QStringList{"saved", "full1"}));
        QVERIFY(store.insertChatMessage(message("full2", "201", 1), t.addSecs(2)));
    }
    QCOMPARE(bytesOf(dbPath()), saved);

    disk.giveRoom();
    {
        MPChatSqlite store(dbPath(), u, p);
        QVERIFY(store.readDBChat());
        QCOMPARE(ids(store.messageList), (QStringList{"saved", "full1", "full2"}));
    }
    QVERIFY(workingCopiesOf(dbPath()).isEmpty());
    QVERIFY(bytesOf(dbPath()) != saved);
    MPChatSqlite reader(dbPath(), u, p);
    QVERIFY(reader.readDBChat());
    QCOMPARE(ids(reader.messageList), (QStringList{"saved", "full1", "full2"}));
}

// Rows the working copy does not take (another connection holds its write
// lock until the wait for it runs out, as a full folder would refuse them)
// go at once straight into the scrambled file, after what it holds and with
// the rows of the copy it lacks, in the file's own form; the store goes on
// with the file alone, nothing is told (the rows are on disk), and the next
// open finds them all, once, in their order.
void TestMPChatSqlite::rowsTheWorkingCopyRefusesGoStraightIntoTheFile()
{
    const QDateTime t = QDateTime::currentDateTime().addSecs(-60);
    const QStringList schema = [this, t] {
        MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
        store.insertChatMessage(message("saved", "201", 0), t);
        store.close();
        return sqliteMaster(dbPath());
    }();
    QVERIFY(!schema.isEmpty());
    MPChatSqlite store(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    store.setCheckpointDelay(3600 * 1000);
    QSignalSpy failed(&store, &MPChatSqlite::saveFailed);
    QSignalSpy full(&store, &MPChatSqlite::historyFull);
    // In the working copy alone.
    QVERIFY(store.insertChatMessage(message("unsaved", "201", 1), t.addSecs(1)));
    QTRY_VERIFY(!store.isWriting());
    const QString working = theWorkingCopyOf(dbPath());
    QVERIFY(!working.isEmpty());
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(working);
        QVERIFY(locker.open());
        QSqlQuery lock(locker);
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(store.insertChatMessage(message("refused1", "201", 0), t.addSecs(2)));
        QVERIFY(store.insertChatMessage(message("refused2", "202", 0), t.addSecs(3)));
        QTRY_VERIFY(!store.isWriting());
        // In the file at once, while the store is open.
        QCOMPARE(MPChatSqlite::readHistoryFile(dbPath(), QStringLiteral("u"), QStringLiteral("p")).list.size(), 4);
        QVERIFY(store.worksOnTheFileAlone());
        QVERIFY(!store.hasPendingWrites());
        QVERIFY(store.insertChatMessage(message("later", "202", 1), t.addSecs(4)));
        QTRY_VERIFY(!store.isWriting());
        QVERIFY(store.readDBChat());
        QCOMPARE(ids(store.messageList), (QStringList{"saved", "unsaved", "refused1", "refused2", "later"}));
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        lock.finish();
        locker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    QVERIFY(workingCopiesOf(dbPath()).isEmpty());
    store.close();
    QCOMPARE(failed.size(), 0);
    QCOMPARE(full.size(), 0);
    QVERIFY(!store.takeLostRows().any());
    QVERIFY(workingCopiesOf(dbPath()).isEmpty());
    QCOMPARE(sqliteMaster(dbPath()), schema);
    MPChatSqlite reader(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(reader.readDBChat());
    QCOMPARE(ids(reader.messageList), (QStringList{"saved", "unsaved", "refused1", "refused2", "later"}));
}

// Rows that neither the working copy nor the scrambled file takes are held,
// which is told once; written when the file has room again. Those still held
// at the close are lost and counted; the count left beside the file is taken
// by the next open, once.
void TestMPChatSqlite::rowsNoFolderTakesAreHeldThenCounted()
{
    testsupport::FillingDisk disk(m_dir->path());
    const QDateTime t = QDateTime::currentDateTime().addSecs(-60);
    const QString u = QStringLiteral("u");
    const QString p = QStringLiteral("p");
    {
        MPChatSqlite store(dbPath(), u, p);
        QVERIFY(store.insertChatMessage(message("saved", "201", 0), t));
    }
    MPChatSqlite store(dbPath(), u, p);
    store.setCheckpointDelay(200);
    QSignalSpy failed(&store, &MPChatSqlite::saveFailed);
    QSignalSpy full(&store, &MPChatSqlite::historyFull);
    const QString working = theWorkingCopyOf(dbPath());
    QVERIFY(!working.isEmpty());
    const QByteArray saved = bytesOf(dbPath());
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(working);
        QVERIFY(locker.open());
        QSqlQuery lock(locker);
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        disk.fill();
        QVERIFY(store.insertChatMessage(message("held1", "201", 0), t.addSecs(1)));
        QTRY_COMPARE(full.size(), 1);
        QVERIFY(store.takeHistoryFull());
        QVERIFY(!store.takeHistoryFull());
        QVERIFY(store.insertChatMessage(message("held2", "202", 0), t.addSecs(2)));
        QTRY_VERIFY(!store.isWriting());
        QCOMPARE(bytesOf(dbPath()), saved);
        QVERIFY(store.hasPendingWrites());
        // Room again: the next try writes them.
        disk.giveRoom();
        QTRY_VERIFY_WITH_TIMEOUT(!store.hasPendingWrites() && !store.isWriting(), 60000);
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        lock.finish();
        locker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    QCOMPARE(ids(MPChatSqlite::readHistoryFile(dbPath(), u, p).list), (QStringList{"saved", "held1", "held2"}));

    // Full again until the close: that row is lost, and counted.
    disk.fill();
    QVERIFY(store.insertChatMessage(message("lost", "201", 0), t.addSecs(3)));
    QTRY_VERIFY(!store.isWriting());
    store.close();
    QCOMPARE(full.size(), 1);
    QCOMPARE(failed.size(), 0);
    const ChatLostRows lost = store.takeLostRows();
    QCOMPARE(lost.noRoom, 1);
    QCOMPARE(lost.lockTaken, 0);
    QVERIFY(store.keepLostCount(lost));
    const QFileInfoList markers = QDir(m_dir->path()).entryInfoList({"chat.db.lost-1-*"}, QDir::Files);
    QCOMPARE(markers.size(), 1);
    QCOMPARE(markers.first().size(), qint64(0));
    disk.giveRoom();

    MPChatSqlite next;
    QSignalSpy lostEarlier(&next, &MPChatSqlite::rowsLostEarlier);
    QVERIFY(next.open(dbPath(), u, p));
    QCOMPARE(lostEarlier.size(), 1);
    QCOMPARE(next.takeRowsLostEarlier().noRoom, 1);
    QVERIFY(!next.takeRowsLostEarlier().any());
    QVERIFY(next.readDBChat());
    QCOMPARE(ids(next.messageList), (QStringList{"saved", "held1", "held2"}));
    next.close();
    QVERIFY(next.open(dbPath(), u, p));
    QCOMPARE(lostEarlier.size(), 1);
    QVERIFY(!next.takeRowsLostEarlier().any());
    QCOMPARE(QDir(m_dir->path()).entryList({"chat.db*"}, QDir::Files), QStringList{"chat.db"});
}

// Two stores on one history file (two clients of one home) whose working
// copies cannot be made (the temporary folder is a small file system that is
// full): each writes its rows into the file after what the other wrote, and
// both are kept, once each.
void TestMPChatSqlite::twoStoresWithoutWorkingCopiesKeepEachOthersRows()
{
    testsupport::SmallTmpfs temp(256 * 1024);
    if (!temp.isMounted())
        QSKIP("A full temporary folder needs a small file system of its own, which only who may mount one gets");
    temp.fill();
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const QDateTime t = QDateTime::currentDateTime().addSecs(-60);
    MPChatSqlite first(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    MPChatSqlite second(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(first.isOpen() && first.worksOnTheFileAlone());
    QVERIFY(second.isOpen() && second.worksOnTheFileAlone());
    QVERIFY(first.insertChatMessage(message("a1", "201", 0), t));
    QTRY_VERIFY(!first.isWriting());
    QVERIFY(second.insertChatMessage(message("b1", "202", 0), t.addSecs(1)));
    QTRY_VERIFY(!second.isWriting());
    QVERIFY(first.insertChatMessages({message("a2", "201", 1)}, {t.addSecs(2)}));
    QTRY_VERIFY(!first.isWriting());
    QVERIFY(second.readDBChat());
    QCOMPARE(ids(second.messageList), (QStringList{"a1", "b1", "a2"}));
    first.close();
    second.close();
    temp.giveRoom();
    MPChatSqlite reader(dbPath(), QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(reader.readDBChat());
    QCOMPARE(ids(reader.messageList), (QStringList{"a1", "b1", "a2"}));
}

// An open while another program holds the lock of the history's folder, with
// a working copy that a killed process left: the lock is not waited for (the
// open runs on the window's thread), the store works on the leftover, and
// writes it back once the lock is gone.
void TestMPChatSqlite::leftoverTakenOverWhileAnotherProgramHoldsTheLock()
{
    const QString u = QStringLiteral("u");
    const QString p = QStringLiteral("p");
    {
        MPChatSqlite store(dbPath(), u, p);
        QVERIFY(store.insertChatMessage(message("saved", "201", 0), QDateTime::currentDateTime().addSecs(-5)));
    }
    storeUnsavedAndDie(dbPath());
    if (QTest::currentTestFailed())
        return;
    const QByteArray saved = bytesOf(dbPath());

    testsupport::HeldFolderLock lock(m_dir->path());
    QVERIFY(lock.held());
    MPChatSqlite store(dbPath(), u, p);
    store.setCheckpointDelay(50);
    QVERIFY(store.isOpen() && !store.worksOnTheFileAlone());
    QVERIFY(store.hasPendingWrites());
    QVERIFY(store.readDBChat());
    QCOMPARE(ids(store.messageList), (QStringList{"saved", "unsaved"}));
    QCOMPARE(bytesOf(dbPath()), saved);

    lock.release();
    QTRY_VERIFY_WITH_TIMEOUT(!store.hasPendingWrites() && !store.isWriting(), 60000);
    QCOMPARE(ids(MPChatSqlite::readHistoryFile(dbPath(), u, p).list), (QStringList{"saved", "unsaved"}));
    store.close();
    QVERIFY(workingCopiesOf(dbPath()).isEmpty());
}

DESKLINE_TEST_MAIN(TestMPChatSqlite)
#include "tst_mpchatsqlite.moc"
