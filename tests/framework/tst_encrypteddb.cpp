#include "framework/encryptedsqlitedbhandler.h"
#include "framework/simpleobfuscator.h"
#include "heldfolderlock.h"
#include "logtext.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class Handler : public EncryptedSqliteDbHandler
{
public:
    using EncryptedSqliteDbHandler::EncryptedSqliteDbHandler;
    // Exposes the scrambled file path, the working copy path and the connection so the tests can
    // check them.
    QString encrypted() const { return encryptedFilePath; }
    QString working() const { return workingFilePath; }
    QSqlDatabase &conn() { return db; }
};

// A device that serves `data` and then fails, stalls, or takes only part
// of each write.
class FaultyDevice : public QIODevice
{
public:
    // None passes all data through; ReadError and Stall act on reads once m_faultAt is reached,
    // while ShortWrite and WriteError act on writes that would go past it.
    enum Fault { None, ReadError, Stall, ShortWrite, WriteError };
    FaultyDevice(const QByteArray &data, Fault fault, qint64 faultAt) : m_data(data), m_fault(fault), m_faultAt(faultAt)
    {
    }
    // A sequential device has no size or seek, so a copy from it has to loop over reads until the
    // data ends.
    bool isSequential() const override { return true; }
    // A stalling device never reports its end, so a reader that gets 0 bytes has to treat that as
    // a failure instead of waiting for atEnd.
    bool atEnd() const override { return m_fault == Stall ? false : m_pos >= m_data.size(); }
    // Adds the bytes not yet read to those QIODevice itself still holds in its buffer.
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }
    // The total number of bytes accepted, compared in the clean cases with the expected output
    // size.
    qint64 written = 0;

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // Once the read position reaches m_faultAt, ReadError returns -1 and Stall returns 0
        // bytes.
        if ((m_fault == ReadError || m_fault == Stall) && m_pos >= m_faultAt)
            return m_fault == ReadError ? -1 : 0;
        qint64 n = qMin(max, qint64(m_data.size()) - m_pos);
        // Reads before the fault are cut at m_faultAt so the fault hits exactly there; with 20000
        // as the fault and a read of 16384 bytes from position 16384, only 3616 bytes come back.
        if (m_fault == ReadError || m_fault == Stall)
            n = qMin(n, m_faultAt - m_pos);
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64 len) override
    {
        // Only a write that would take the total past m_faultAt is affected.
        if (written + len > m_faultAt) {
            if (m_fault == WriteError)
                return -1;
            if (m_fault == ShortWrite) {
                // ShortWrite accepts just the bytes up to m_faultAt: with 16000 already written
                // and 8000 offered it takes 4000, and every later write then gets 0.
                const qint64 part = qMax<qint64>(0, m_faultAt - written);
                written += part;
                return part;
            }
        }
        // With None or with a read fault, every write is taken whole.
        written += len;
        return len;
    }

private:
    QByteArray m_data;
    Fault m_fault;
    qint64 m_faultAt;
    qint64 m_pos = 0;
};

// Random content makes sure the hidden and revealed forms are checked on arbitrary byte values.
QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as a marker text, so a missing file fails a comparison
    // instead of matching empty data.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // Succeeds only if the open, the full-length write and the flush all succeed.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.flush();
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    // lstat gives the mode of a symlink itself; a failed call yields 0, which equals none of the
    // expected modes.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Keeps only the permission and special bits, so a directory with mode 040700 gives 0700.
    return st.st_mode & 07777;
}

// Lowers the file size limit for the scope, so any write past it fails
// with EFBIG as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ would end the process at the limit; ignoring it makes the write fail with EFBIG
        // instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit lim = m_old;
        // Only the soft limit is lowered, so the destructor can raise it back without needing
        // privileges.
        lim.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    struct rlimit m_old;
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// Makes a directory unwritable, also for root (who ignores the mode bits)
// when the file system lets root mark it immutable.
class ReadOnlyDir
{
public:
    explicit ReadOnlyDir(const QString &path) : m_path(path)
    {
        // Owner read and execute only, so the folder can still be listed and entered but not
        // written.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (::geteuid() == 0)
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        QFile probe(path + QStringLiteral("/probe"));
        // The probe shows whether the folder really refuses new files; if one could be created, ok
        // stays false, the probe is removed and the caller skips the case.
        m_ok = !probe.open(QIODevice::WriteOnly);
        if (!m_ok)
            probe.remove();
    }
    ~ReadOnlyDir()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        // Restores owner read, write and execute so the temporary directory can be removed
        // afterwards.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_ok = false;
};

} // namespace

class TestEncryptedDb : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void freshDatabaseLifecycle();
    void revealAndHideSizes_data();
    void revealAndHideSizes();
    void revealOnlyOnce();
    void emptyFilesAreDropped();
    void saveRecreatesDirectory();
    void deleteFilesKeepsLastCopyAside();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void blockCopyChecksEveryReadAndWrite_data();
    void blockCopyChecksEveryReadAndWrite();
    void fileCopyFailures();
    void staleWorkingCopiesRemoved();
    void leftoversBelongToTheirOwnFile();
    void snapshotKeepsTheConnectionOpen();
    void writesGiveWayToALockAnotherProgramHolds();

private:
    DbhConfig config() const;
    QString scrambledPath() const { return m_dir->filePath(m_name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_name;
};

void TestEncryptedDb::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Test processes share the temporary directory: one database name each.
    m_name = QStringLiteral("chat%1-%2.db").arg(::getpid()).arg(QRandomGenerator::global()->bounded(1000000));
}

void TestEncryptedDb::cleanup()
{
    m_dir.reset();
}

DbhConfig TestEncryptedDb::config() const
{
    // hostName is the folder of the scrambled file and databaseName its name, so the scrambled
    // file is m_dir/m_name.
    DbhConfig c(m_dir->path(), m_name, QString(), QString(), DRIVER_QSQLITE);
    c.logFileName = m_dir->filePath(QStringLiteral("db.log"));
    return c;
}

void TestEncryptedDb::freshDatabaseLifecycle()
{
    QString copyName;
    {
        Handler h(config(), nullptr);
        QCOMPARE(h.encrypted(), scrambledPath());
        copyName = h.working();
        QVERIFY(!EncryptedSqliteDbHandler::workingDirectory().isEmpty());
        // Both the shared working root and the per-file folder below it are owner-only.
        QCOMPARE(modeOf(EncryptedSqliteDbHandler::workingDirectory()), mode_t(0700));
        const QString dir = EncryptedSqliteDbHandler::workingDirectoryFor(scrambledPath());
        QVERIFY(dir.startsWith(EncryptedSqliteDbHandler::workingDirectory() + QLatin1Char('/')));
        QCOMPARE(modeOf(dir), mode_t(0700));
        // The working copy is named after the database, then a dash, six letters or digits and
        // .sqlite, inside the per-file folder.
        const QRegularExpression pattern(QStringLiteral("^") +
                                         QRegularExpression::escape(dir + QLatin1Char('/') + m_name) +
                                         QStringLiteral("-[A-Za-z0-9]{6}\\.sqlite$"));
        QVERIFY2(pattern.match(copyName).hasMatch(), qPrintable(copyName));
        // With no scrambled file yet, the working copy starts empty with mode 0600 and the
        // connection already points at it.
        QCOMPARE(QFileInfo(copyName).size(), 0);
        QCOMPARE(modeOf(copyName), mode_t(0600));
        QCOMPARE(h.conn().databaseName(), copyName);

        // Each cycle reveals, adds one row and hides again; the same working copy path is reused,
        // the plain file is gone after encryptDb, and the scrambled file equals hide of the plain
        // bytes. The row count goes 1, 2, 3.
        for (int cycle = 1; cycle <= 3; ++cycle) {
            QVERIFY(h.decryptDb());
            QCOMPARE(h.working(), copyName);
            // Owner-only on every cycle, not only the first.
            QCOMPARE(modeOf(copyName), mode_t(0600));
            QVERIFY(h.openDbConn());
            QSqlQuery q(h.conn());
            if (cycle == 1)
                QVERIFY(q.exec(QStringLiteral("create table t (v integer)")));
            QVERIFY(q.exec(QStringLiteral("insert into t values (%1)").arg(cycle)));
            QVERIFY(q.exec(QStringLiteral("select count(*) from t")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), cycle);
            q.finish();
            h.closeDbConn();
            const QByteArray plain = readAll(copyName);
            QVERIFY(plain.startsWith("SQLite format 3"));
            QVERIFY(h.encryptDb());
            QVERIFY(!QFile::exists(copyName));
            const QByteArray scrambled = readAll(scrambledPath());
            QCOMPARE(scrambled, SimpleObfuscator::hide(plain));
            QVERIFY(!scrambled.contains('=') && !scrambled.contains('\n'));
        }
    }
    // The destructor leaves no plain copy behind.
    QVERIFY(!QFile::exists(copyName));
    QVERIFY(!QFile::exists(copyName + QStringLiteral(".lock")));

    // A new handler reveals what the last one hid.
    Handler again(config(), nullptr);
    QVERIFY(again.openDbConn());
    QSqlQuery q(again.conn());
    QVERIFY(q.exec(QStringLiteral("select sum(v) from t")));
    QVERIFY(q.next());
    // 1 + 2 + 3 = 6, so the rows of all three cycles were saved.
    QCOMPARE(q.value(0).toInt(), 6);
}

void TestEncryptedDb::revealAndHideSizes_data()
{
    QTest::addColumn<int>("size");
    // Sizes from 0 to 3, at and around 12288, and three times 12288 plus 2.
    for (int n : {0, 1, 2, 3, 12287, 12288, 12289, 3 * 12288 + 2})
        QTest::addRow("%d bytes", n) << n;
}

void TestEncryptedDb::revealAndHideSizes()
{
    QFETCH(int, size);
    const QByteArray plain = randomBytes(size);
    const QByteArray scrambled = SimpleObfuscator::hide(plain);
    // The hidden size is (4n + 2) / 3 rounded down: 1 byte gives 2, 3 bytes give 4, and 12289
    // bytes give 16386.
    QCOMPARE(scrambled.size(), (4 * size + 2) / 3);
    QVERIFY(writeAll(scrambledPath(), scrambled));

    // The file forms agree with the whole-block form.
    const QString plainCopy = m_dir->filePath(QStringLiteral("plain.bin"));
    const QString hiddenCopy = m_dir->filePath(QStringLiteral("hidden.txt"));
    // The file functions reveal the scrambled file and hide the result again; both must match the
    // in-memory forms.
    QVERIFY(EncryptedSqliteDbHandler::encryptOrDecryptFile(scrambledPath(), plainCopy, false));
    QCOMPARE(readAll(plainCopy), plain);
    QVERIFY(EncryptedSqliteDbHandler::encryptOrDecryptFile(plainCopy, hiddenCopy, true));
    QCOMPARE(readAll(hiddenCopy), scrambled);

    Handler h(config(), nullptr);
    QVERIFY(!h.working().isEmpty());
    QCOMPARE(readAll(h.working()), plain);
    // An empty scrambled file is deleted when the handler reveals it, so there is nothing to hide
    // afterwards.
    if (size == 0) {
        QVERIFY(!QFile::exists(scrambledPath())); // dropped at reveal
        return;
    }
    // The scrambled file is removed so that encryptDb has to write it anew.
    QFile::remove(scrambledPath());
    QVERIFY(h.encryptDb());
    QCOMPARE(readAll(scrambledPath()), scrambled);
}

void TestEncryptedDb::revealOnlyOnce()
{
    QVERIFY(writeAll(scrambledPath(), SimpleObfuscator::hide(QByteArray("first"))));
    // Construction reveals the file; the later decryptDb keeps the working copy it already has,
    // even though the scrambled file changed.
    Handler h(config(), nullptr);
    QCOMPARE(readAll(h.working()), QByteArray("first"));
    QVERIFY(writeAll(scrambledPath(), SimpleObfuscator::hide(QByteArray("second"))));
    QVERIFY(h.decryptDb());
    QCOMPARE(readAll(h.working()), QByteArray("first"));
}

void TestEncryptedDb::emptyFilesAreDropped()
{
    // An empty scrambled file is dropped and the database starts empty.
    QVERIFY(writeAll(scrambledPath(), QByteArray()));
    Handler h(config(), nullptr);
    // The empty scrambled file is deleted, yet an empty working copy still exists.
    QVERIFY(!QFile::exists(scrambledPath()));
    QVERIFY(QFile::exists(h.working()));
    QCOMPARE(QFileInfo(h.working()).size(), 0);

    // An empty working copy is dropped at save, the scrambled file kept.
    QVERIFY(writeAll(scrambledPath(), QByteArray("kept")));
    QVERIFY(!h.encryptDb());
    QVERIFY(!QFile::exists(h.working()));
    QCOMPARE(readAll(scrambledPath()), QByteArray("kept"));
}

void TestEncryptedDb::saveRecreatesDirectory()
{
    DbhConfig c = config();
    // The scrambled file's folder does not exist, and encryptDb creates it when saving.
    c.hostName = m_dir->filePath(QStringLiteral("sub/dir"));
    Handler h(c, nullptr);
    QVERIFY(h.openDbConn());
    QVERIFY(QSqlQuery(h.conn()).exec(QStringLiteral("create table t (v integer)")));
    h.closeDbConn();
    QVERIFY(h.encryptDb());
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("sub/dir/")) + m_name));
}

void TestEncryptedDb::deleteFilesKeepsLastCopyAside()
{
    QVERIFY(writeAll(scrambledPath(), SimpleObfuscator::hide(QByteArray("last good"))));
    Handler h(config(), nullptr);
    QVERIFY(h.openDbConn());
    // deleteFiles closes the connection and deletes both files, leaving the last scrambled content
    // at the path plus .tmp.
    h.deleteFiles();
    QVERIFY(!h.conn().isOpen());
    QVERIFY(!QFile::exists(scrambledPath()));
    QVERIFY(!QFile::exists(h.working()));
    QCOMPARE(readAll(scrambledPath() + QStringLiteral(".tmp")), SimpleObfuscator::hide(QByteArray("last good")));
    // After deleteFiles a reveal starts again from an empty, owner-only working copy.
    QVERIFY(h.decryptDb());
    QCOMPARE(QFileInfo(h.working()).size(), 0);
    QCOMPARE(modeOf(h.working()), mode_t(0600));
}

void TestEncryptedDb::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("read-only directory") << "readonly";
    QTest::newRow("full disk") << "full";
}

void TestEncryptedDb::failedSaveKeepsOldFile()
{
    QFETCH(QString, failure);
    const QByteArray oldScrambled = SimpleObfuscator::hide(QByteArray("old history"));
    QVERIFY(writeAll(scrambledPath(), oldScrambled));
    Handler h(config(), nullptr);
    const QByteArray newPlain = randomBytes(64 * 1024);
    QVERIFY(writeAll(h.working(), newPlain));
    // The file list is taken before the failure so that a partly written file would show up as a
    // difference afterwards.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);

    {
        // Only one of the two causes is set up, and it is undone at the end of the block, before
        // the checks and the retry.
        std::unique_ptr<ReadOnlyDir> readOnly;
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == QLatin1String("readonly")) {
            readOnly = std::make_unique<ReadOnlyDir>(m_dir->path());
            if (!readOnly->ok())
                QSKIP("cannot make a directory unwritable here");
        } else {
            // 16 KiB lies below the roughly 87 KiB that hiding 64 KiB of data produces, so the
            // write fails partway through.
            limit = std::make_unique<FileSizeLimit>(16 * 1024);
            QVERIFY(limit->ok());
        }
        QVERIFY(!h.encryptDb());
    }
    QCOMPARE(readAll(scrambledPath()), oldScrambled);
    QCOMPARE(readAll(h.working()), newPlain);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before); // no partial file left

    // Once the cause is gone the same working copy is saved.
    QVERIFY(h.encryptDb());
    QCOMPARE(readAll(scrambledPath()), SimpleObfuscator::hide(newPlain));
}

void TestEncryptedDb::blockCopyChecksEveryReadAndWrite_data()
{
    QTest::addColumn<int>("readFault");
    QTest::addColumn<int>("writeFault");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("ok");
    const int none = FaultyDevice::None;
    // The clean rows check a whole copy in each direction; each faulty row breaks one side at byte
    // 20000.
    QTest::newRow("clean hide") << none << none << true << true;
    QTest::newRow("clean reveal") << none << none << false << true;
    QTest::newRow("read error") << int(FaultyDevice::ReadError) << none << true << false;
    QTest::newRow("source stalls") << int(FaultyDevice::Stall) << none << false << false;
    QTest::newRow("short write") << none << int(FaultyDevice::ShortWrite) << true << false;
    QTest::newRow("write error") << none << int(FaultyDevice::WriteError) << false << false;
}

void TestEncryptedDb::blockCopyChecksEveryReadAndWrite()
{
    QFETCH(int, readFault);
    QFETCH(int, writeFault);
    QFETCH(bool, encrypt);
    QFETCH(bool, ok);
    // 36964 bytes, more than 20000, so every fault is reached in the middle of the copy.
    const QByteArray plain = randomBytes(3 * 12288 + 100);
    // For a reveal the input is the hidden form, so a clean copy gives back the plain bytes.
    const QByteArray data = encrypt ? plain : SimpleObfuscator::hide(plain);
    FaultyDevice in(data, FaultyDevice::Fault(readFault), 20000);
    FaultyDevice out(QByteArray(), FaultyDevice::Fault(writeFault), 20000);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(EncryptedSqliteDbHandler::scrambleCopy(in, out, encrypt), ok);
    if (ok)
        QCOMPARE(out.written, qint64(encrypt ? SimpleObfuscator::hide(plain).size() : plain.size()));
}

void TestEncryptedDb::fileCopyFailures()
{
    const QString plain = m_dir->filePath(QStringLiteral("plain.bin"));
    QVERIFY(writeAll(plain, randomBytes(50000)));
    // A missing source fails the copy, and no output file is created.
    QVERIFY(!EncryptedSqliteDbHandler::encryptOrDecryptFile(m_dir->filePath(QStringLiteral("missing")),
                                                            m_dir->filePath(QStringLiteral("out")), true));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("out"))));
    // An output path whose folder does not exist fails as well.
    QVERIFY(
        !EncryptedSqliteDbHandler::encryptOrDecryptFile(plain, m_dir->filePath(QStringLiteral("no/dir/out")), true));
    // A full device accepts the open and fails the writes.
    if (QFile::exists(QStringLiteral("/dev/full")))
        QVERIFY(!EncryptedSqliteDbHandler::encryptOrDecryptFile(plain, QStringLiteral("/dev/full"), true));
}

void TestEncryptedDb::staleWorkingCopiesRemoved()
{
    // The per-file folder already exists with mode 0700 when workingDirectoryFor returns, before
    // any handler is built.
    const QString dir = EncryptedSqliteDbHandler::workingDirectoryFor(scrambledPath());
    QVERIFY(!dir.isEmpty());
    QCOMPARE(modeOf(dir), mode_t(0700));
    // A leftover named like this database's working copy, together with a journal beside it.
    const QString stale = dir + QLatin1Char('/') + m_name + QStringLiteral("-AbC123.sqlite");
    QVERIFY(writeAll(stale, QByteArray("left by a crash")));
    QVERIFY(writeAll(stale + QStringLiteral("-journal"), QByteArray("journal")));
    // The extra leading x makes it another database's file, which must survive.
    const QString otherDb = dir + QLatin1Char('/') + QStringLiteral("x") + m_name + QStringLiteral("-AbC123.sqlite");
    QVERIFY(writeAll(otherDb, QByteArray("another database")));

    Handler live(config(), nullptr);
    QVERIFY(!QFile::exists(stale));
    QVERIFY(!QFile::exists(stale + QStringLiteral("-journal")));
    QVERIFY(QFile::exists(otherDb));
    QFile::remove(otherDb);
    // A leftover that is no database is not taken for the history.
    QVERIFY(!QFile::exists(scrambledPath()));

    // A running handler's copy is not stale.
    QVERIFY(writeAll(live.working(), QByteArray("in use")));
    // The second handler's start leaves the first handler's working copy untouched and picks a
    // different name for itself.
    Handler second(config(), nullptr);
    QCOMPARE(readAll(live.working()), QByteArray("in use"));
    QVERIFY(second.working() != live.working());
}

namespace
{
// A plain database with one table holding `rows`, as a killed handler leaves
// its working copy.
bool writeDatabase(const QString &path, const QStringList &rows)
{
    bool ok = false;
    {
        // A connection of its own named fixture, removed only after the inner scope has dropped
        // every handle to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // ok turns false as soon as any step fails, and later inserts cannot set it back.
            ok = q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (v VARCHAR)"));
            for (const QString &row : rows) {
                q.prepare(QStringLiteral("INSERT INTO t (v) VALUES (:v)"));
                q.bindValue(QStringLiteral(":v"), row);
                ok = ok && q.exec();
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

QStringList rowsOf(Handler &h)
{
    QStringList rows;
    // A failed open gives a marker row, so the comparison fails and shows why.
    if (!h.openDbConn())
        return {QStringLiteral("<not open>")};
    QSqlQuery q(h.conn());
    // Rows come back in rowid order, which is the order they were inserted.
    q.exec(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
    while (q.next())
        rows << q.value(0).toString();
    q.finish();
    h.closeDbConn();
    return rows;
}

// Has `h` write its scrambled file holding a table `t` with the one row `row`.
void saveOneRow(Handler &h, const QString &row)
{
    // QVERIFY here only returns from this helper, so callers check QTest::currentTestFailed
    // afterwards.
    QVERIFY(h.openDbConn());
    QSqlQuery q(h.conn());
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (v VARCHAR)")));
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (v) VALUES (:v)")));
    q.bindValue(QStringLiteral(":v"), row);
    QVERIFY(q.exec());
    q.finish();
    QVERIFY(h.encryptDb());
}
} // namespace

// Two clients with their own settings directories share the temporary
// directory and the database's name. After a kill of the first one, the
// second one's start leaves the first one's unsaved work alone; the first
// one's next start takes it back.
void TestEncryptedDb::leftoversBelongToTheirOwnFile()
{
    {
        Handler first(config(), nullptr);
        saveOneRow(first, QStringLiteral("saved"));
        // Stops the case when saveOneRow failed.
        if (QTest::currentTestFailed())
            return;
    }
    QTest::qWait(20); // the leftover is written after the scrambled file
    const QString ownFolder = EncryptedSqliteDbHandler::workingDirectoryFor(scrambledPath());
    // Named like a working copy of this database, as a killed handler would leave it, holding one
    // row more than was saved.
    const QString leftover = ownFolder + QLatin1Char('/') + m_name + QStringLiteral("-Kil1ed.sqlite");
    QVERIFY(writeDatabase(leftover, {"saved", "unsaved"}));

    // The other client: same database name, another directory.
    QTemporaryDir otherDir;
    DbhConfig other = config();
    // The same name in another folder maps to a different working folder.
    other.hostName = otherDir.path();
    const QString otherFolder = EncryptedSqliteDbHandler::workingDirectoryFor(otherDir.filePath(m_name));
    QVERIFY(otherFolder != ownFolder);
    {
        Handler second(other, nullptr);
        QVERIFY(second.working().startsWith(otherFolder + QLatin1Char('/')));
        // The other client neither removes the leftover nor takes it as the history of its own
        // file.
        QVERIFY(QFile::exists(leftover));
        QVERIFY(!QFile::exists(otherDir.filePath(m_name)));
    }
    QVERIFY(QFile::exists(leftover));

    // The first client again: its unsaved row is back, the leftover gone.
    Handler again(config(), nullptr);
    // The first client's next start takes the leftover back as its working copy, with both rows.
    QVERIFY(!QFile::exists(leftover));
    QCOMPARE(rowsOf(again), (QStringList{"saved", "unsaved"}));

    // A leftover older than the scrambled file holds nothing newer.
    QVERIFY(again.encryptDb());
    const QString old = ownFolder + QLatin1Char('/') + m_name + QStringLiteral("-0ld000.sqlite");
    QVERIFY(writeDatabase(old, {"stale"}));
    QFile f(old);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Dated an hour back, older than the scrambled file, so it is dropped instead of taken.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    f.close();
    Handler third(config(), nullptr);
    QVERIFY(!QFile::exists(old));
    QCOMPARE(rowsOf(third), (QStringList{"saved", "unsaved"}));
}

// Writing back while the working copy stays open: no close of the
// connection, so nothing logs a close of a database that is not open.
void TestEncryptedDb::snapshotKeepsTheConnectionOpen()
{
    Handler h(config(), nullptr);
    QVERIFY(h.openDbConn());
    QSqlQuery q(h.conn());
    // The working copy runs in WAL mode while the snapshot is written.
    QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (v VARCHAR)")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('one')")));
    QString error;
    // saveSnapshot writes the scrambled file from the working copy while the connection stays
    // open, going through snapshotPath, which is gone again afterwards.
    QVERIFY2(EncryptedSqliteDbHandler::saveSnapshot(h.working(), h.snapshotPath(), h.encrypted(),
                                                    EncryptedSqliteDbHandler::LockWaitMs,
                                                    &error) == EncryptedSqliteDbHandler::Write::Done,
             qPrintable(error));
    QVERIFY(h.conn().isOpen());
    QVERIFY(!QFile::exists(h.snapshotPath()));
    // The connection still works after the snapshot.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('two')")));
    q.finish();

    // The scrambled file holds what was committed when it was written, in
    // the plain rollback-journal form (file format bytes 18 and 19 are 1).
    const QString plain = m_dir->filePath(QStringLiteral("plain.db"));
    QVERIFY(EncryptedSqliteDbHandler::encryptOrDecryptFile(h.encrypted(), plain, false));
    const QByteArray header = readAll(plain).left(20);
    // A WAL database has 2 in both bytes, so the snapshot was written in rollback form even though
    // the working copy uses WAL.
    QCOMPARE(int(header.at(18)), 1);
    QCOMPARE(int(header.at(19)), 1);
    h.closeDbConn();
    QVERIFY(h.encryptDb());
    // The connection was closed only once, so no NOT OPEN line was logged.
    QVERIFY(!testsupport::logText(m_dir->filePath(QStringLiteral("db.log"))).contains("NOT OPEN"));
}

// Another program holds the lock of the scrambled file's folder, and keeps
// it: every write gives up after its wait and leaves the file as it was; the
// working copy it could not write back is kept. Once the lock is gone the
// writes go through.
void TestEncryptedDb::writesGiveWayToALockAnotherProgramHolds()
{
    Handler h(config(), nullptr);
    saveOneRow(h, QStringLiteral("one"));
    if (QTest::currentTestFailed())
        return;
    // The bytes saved before the lock is taken; every write that gives way must leave exactly
    // these.
    const QByteArray saved = readAll(scrambledPath());
    QVERIFY(h.decryptDb());
    QVERIFY(h.openDbConn());
    QSqlQuery q(h.conn());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('two')")));
    q.finish();

    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
    // Holds the lock of the scrambled file's folder for the scope or until release.
    testsupport::HeldFolderLock lock(m_dir->path());
    QVERIFY(lock.held());
    const auto addRow = [](const QByteArray &plain, QByteArray *updated) {
        *updated = plain + QByteArray("more");
        return true;
    };
    QString error;
    // A wait of 0 gives up at once with LockTaken and an error text that mentions locked.
    QCOMPARE(EncryptedSqliteDbHandler::updateScrambled(scrambledPath(), addRow, 0, &error),
             EncryptedSqliteDbHandler::Write::LockTaken);
    QVERIFY2(error.contains(QStringLiteral("locked")), qPrintable(error));
    // A 300 ms wait also ends in LockTaken, since the lock is never released in between.
    QCOMPARE(EncryptedSqliteDbHandler::updateScrambled(scrambledPath(), addRow, 300),
             EncryptedSqliteDbHandler::Write::LockTaken);
    QCOMPARE(EncryptedSqliteDbHandler::saveSnapshot(h.working(), h.snapshotPath(), h.encrypted(), 100, &error),
             EncryptedSqliteDbHandler::Write::LockTaken);
    QVERIFY(!QFile::exists(h.snapshotPath()));
    h.closeDbConn();
    // encryptDb fails under the lock, so the working copy and its unsaved-changes flag are kept.
    QVERIFY(!h.encryptDb(0));
    QVERIFY(h.holdsUnsavedChanges());
    QVERIFY(QFile::exists(h.working()));
    QCOMPARE(readAll(scrambledPath()), saved);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), files); // no partial file left

    lock.release();
    // Once the lock is released, the same working copy is written back and the flag is cleared.
    QVERIFY(h.encryptDb(0));
    QVERIFY(!h.holdsUnsavedChanges());
    QVERIFY(readAll(scrambledPath()) != saved);
    QCOMPARE(EncryptedSqliteDbHandler::updateScrambled(scrambledPath(), addRow, 0, &error),
             EncryptedSqliteDbHandler::Write::Done);
}

DESKLINE_TEST_MAIN(TestEncryptedDb)
#include "tst_encrypteddb.moc"
