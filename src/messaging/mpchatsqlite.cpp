#include "mpchatsqlite.h"

#include "base/globallogger.h"
#include "framework/bulkmemory.h"
#include "framework/parallelranges.h"
#include "framework/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QUuid>
#include <QtConcurrent>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

const QString MPChatSqlite::TimeFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ");

namespace
{

const char *const CreateTable = "CREATE TABLE chat_table ( id VARCHAR, exten VARCHAR, body VARCHAR, datetime VARCHAR, "
                                "direction INT, username VARCHAR, pbxaddress VARCHAR)";
const char *const TableCheck = "SELECT 1 FROM sqlite_master WHERE type = 'table' and name = 'chat_table'";
const int DefaultCheckpointDelayMs = 2000;

// Tried rather than asked, so read-only mounts and full disks count too.
bool directoryWritable(const QString &dir)
{
    QTemporaryFile probe(dir + QStringLiteral("/.chat-probe-XXXXXX"));
    return probe.open();
}

// Reads "yyyy-MM-ddThh:mm:ss.zzzZ" without the general format parser, which
// dominates the time of reading a large history; anything else is invalid.
int digits(const char *c, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned u = static_cast<unsigned char>(c[i]);
        if (u < '0' || u > '9')
            return -1;
        v = v * 10 + int(u - '0');
    }
    return v;
}

// Stored times are local times. Making each one a local QDateTime asks the C
// library for the time zone, which looks at the zone file on disk every
// time: for a month of history that is most of the reading. The offset from
// UTC is asked once for each hour of the history instead (zones change their
// offset on the hour) and the times carry it: the same instants, the same
// wall-clock fields.
// A stored time as read: the instant and the zone's offset then, to be made
// a QDateTime where the message is built.
struct StoredTime {
    enum Kind : quint8 { Invalid, Offset, LocalFields };
    Kind kind = Invalid;
    int offset = 0;   // seconds east of UTC (Offset)
    qint64 value = 0; // ms since the epoch (Offset); Julian day * 86400000 + ms of the day (LocalFields)

    QDateTime toDateTime() const
    {
        switch (kind) {
        case Offset:
            return QDateTime::fromMSecsSinceEpoch(value, Qt::OffsetFromUTC, offset);
        case LocalFields:
            return QDateTime(QDate::fromJulianDay(value / 86400000),
                             QTime::fromMSecsSinceStartOfDay(int(value % 86400000)));
        default:
            return QDateTime();
        }
    }
};

class StoredTimeReader
{
public:
    // The text as stored (UTF-8 bytes, not terminated).
    QDateTime parse(const char *c, int size) { return read(c, size).toDateTime(); }

    StoredTime read(const char *c, int size)
    {
        StoredTime t;
        if (!c || size != 24 || c[4] != '-' || c[7] != '-' || c[10] != 'T' || c[13] != ':' || c[16] != ':' ||
            c[19] != '.' || c[23] != 'Z')
            return t;
        // Rows come in time order: mostly the same day and hour as the one before.
        if (std::memcmp(c, m_day, sizeof m_day) != 0) {
            const QDate date(digits(c, 4), digits(c + 5, 2), digits(c + 8, 2));
            if (!date.isValid())
                return t;
            std::memcpy(m_day, c, sizeof m_day);
            m_date = date;
            m_hour = -1;
        }
        const int hour = digits(c + 11, 2);
        const int minute = digits(c + 14, 2);
        const int second = digits(c + 17, 2);
        const int msec = digits(c + 20, 3);
        if (!QTime::isValid(hour, minute, second, msec)) {
            m_day[0] = 0; // the day is asked again
            return t;
        }
        const qint64 msOfDay = ((hour * 60 + minute) * 60 + second) * qint64(1000) + msec;
        if (hour != m_hour) {
            const qint64 hourKey = m_date.toJulianDay() * 24 + hour;
            auto it = m_offsets.constFind(hourKey);
            if (it == m_offsets.cend()) {
                const QDateTime local(m_date, QTime(hour, 0), Qt::LocalTime);
                if (!local.isValid()) { // a wall-clock time the zone skips
                    t.kind = StoredTime::LocalFields;
                    t.value = m_date.toJulianDay() * 86400000 + msOfDay;
                    return t;
                }
                it = m_offsets.insert(hourKey, local.offsetFromUtc());
            }
            m_hour = hour;
            m_offset = it.value();
        }
        // The instant from its fields: no calendar work for each row.
        const qint64 unixEpochDay = 2440588;
        t.kind = StoredTime::Offset;
        t.offset = m_offset;
        t.value = (m_date.toJulianDay() - unixEpochDay) * 86400000 + msOfDay - qint64(m_offset) * 1000;
        return t;
    }

private:
    QHash<qint64, int> m_offsets; // by day and hour
    char m_day[10] = {};          // "yyyy-MM-dd" of m_date
    QDate m_date;
    int m_hour = -1; // of m_offset, in m_date
    int m_offset = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Database handler

MPChatSqlite::MPChatSqliteDbHandler::MPChatSqliteDbHandler(const DbhConfig &cfg, const QString &username,
                                                           const QString &pbxAddress, QObject *parent)
    : EncryptedSqliteDbHandler(cfg, parent), m_username(username), m_pbxAddress(pbxAddress)
{
}

MPChatSqlite::MPChatSqliteDbHandler::~MPChatSqliteDbHandler() = default;

bool MPChatSqlite::MPChatSqliteDbHandler::tableExists()
{
    QSqlQuery check(db);
    return check.exec(QLatin1String(TableCheck)) && check.next();
}

void MPChatSqlite::MPChatSqliteDbHandler::noteDiskError(const QSqlError &error)
{
    // The scrambled file was read whole by now: an error of the disk under
    // the working copy is its folder's, not the history's.
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        markWorkingCopyFailed();
        break;
    default:
        break;
    }
}

bool MPChatSqlite::MPChatSqliteDbHandler::open()
{
    if (!decryptDb()) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to decrypt SQLite db...";
        return false;
    }
    if (!openDbConn()) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to open connection to SQLite db...";
        noteDiskError(db.lastError());
        return false;
    }
    {
        // While open, the working copy keeps a write-ahead log: a checkpoint
        // reads a consistent copy of it on another thread while the window
        // goes on writing. The copy is only the working form of the scrambled
        // file, so its writes need not reach the disk at once.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    // The set-up writes share one transaction: one journal and one sync to
    // disk instead of one for each statement.
    db.transaction();
    bool createFailed = false;
    if (!tableExists()) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("DROP TABLE IF EXISTS chat_table"));
        if (!query.exec(QLatin1String(CreateTable))) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO
                                        << "Error initializing SQLite db... Unable to create chat_table table. - error:"
                                        << query.lastError().text();
            noteDiskError(query.lastError());
            createFailed = true;
        } else {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Chat_table created in chat db";
        }
        query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS chat_id_idx ON chat_table (id)"));
        query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS chat_exten_idx ON chat_table (exten)"));
    }
    if (createFailed || !tableExists()) {
        db.rollback();
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Creation of chat_table is failed!";
        return false;
    }
    db.commit();
    return true;
}

bool MPChatSqlite::MPChatSqliteDbHandler::close(int lockWaitMs)
{
    if (db.isOpen()) {
        // The scrambled file keeps the plain rollback-journal form every
        // version of the program reads.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        pragma.finish();
        closeDbConn();
    }
    if (!encryptDb(lockWaitMs)) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to encrypt SQLite db...";
        return false;
    }
    return true;
}

namespace
{

const char *const ReadStatement = "SELECT id, exten, body, datetime, direction FROM chat_table WHERE "
                                  "username = :username AND pbxaddress = :pbxaddress ORDER BY datetime ASC";
// The same rows in storage order.
const char *const ScanStatement = "SELECT id, exten, body, datetime, direction FROM chat_table WHERE "
                                  "username = :username AND pbxaddress = :pbxaddress ORDER BY rowid ASC";

// SQLite's functions for the readers below, taken from the library Qt's
// SQLite driver has loaded (the program itself is not linked with it, so a
// start does not map it before the history store opens). Null when a
// function is missing; the reader then goes through Qt.
struct SqliteApi {
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_bind_parameter_index) bind_parameter_index;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_bytes) column_bytes;
    decltype(&::sqlite3_column_int) column_int;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_column_type) column_type;
    decltype(&::sqlite3_exec) exec;
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_busy_timeout) busy_timeout;
    decltype(&::sqlite3_close) close;
};

template <typename F> bool resolveSqlite(QLibrary &library, const char *name, F &function)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

// The functions `resolve` takes from the SQLite library the driver loaded,
// resolved once; null when one of them is missing.
template <typename Api, typename Resolve> const Api *resolvedOnce(Resolve resolve)
{
    static const struct Loaded {
        Api api{};
        bool ok = false;
        explicit Loaded(const Resolve &take)
        {
            // Never unloaded: the driver holds it anyway.
            QLibrary library(QStringLiteral(DESKLINE_SQLITE3_SONAME));
            ok = library.load() && take(library, api);
        }
    } loaded(resolve);
    return loaded.ok ? &loaded.api : nullptr;
}

const SqliteApi *sqliteApi()
{
    return resolvedOnce<SqliteApi>([](QLibrary &library, SqliteApi &api) {
        return resolveSqlite(library, "sqlite3_prepare_v2", api.prepare_v2) &&
               resolveSqlite(library, "sqlite3_errmsg", api.errmsg) &&
               resolveSqlite(library, "sqlite3_bind_text", api.bind_text) &&
               resolveSqlite(library, "sqlite3_bind_parameter_index", api.bind_parameter_index) &&
               resolveSqlite(library, "sqlite3_column_text", api.column_text) &&
               resolveSqlite(library, "sqlite3_column_bytes", api.column_bytes) &&
               resolveSqlite(library, "sqlite3_column_int", api.column_int) &&
               resolveSqlite(library, "sqlite3_step", api.step) &&
               resolveSqlite(library, "sqlite3_finalize", api.finalize) &&
               resolveSqlite(library, "sqlite3_column_type", api.column_type) &&
               resolveSqlite(library, "sqlite3_exec", api.exec) &&
               resolveSqlite(library, "sqlite3_open_v2", api.open_v2) &&
               resolveSqlite(library, "sqlite3_busy_timeout", api.busy_timeout) &&
               resolveSqlite(library, "sqlite3_close", api.close);
    });
}

// SQLite's image of a database in memory (sqlite3_serialize() and the free
// for what it returns, sqlite3_deserialize() and the allocation it takes),
// from the library the driver loaded; null when it lacks them.
struct SqliteImage {
    decltype(&::sqlite3_serialize) serialize;
    decltype(&::sqlite3_free) free;
    decltype(&::sqlite3_deserialize) deserialize;
    decltype(&::sqlite3_malloc64) malloc64;
};

const SqliteImage *sqliteImage()
{
    return resolvedOnce<SqliteImage>([](QLibrary &library, SqliteImage &api) {
        return resolveSqlite(library, "sqlite3_serialize", api.serialize) &&
               resolveSqlite(library, "sqlite3_free", api.free) &&
               resolveSqlite(library, "sqlite3_deserialize", api.deserialize) &&
               resolveSqlite(library, "sqlite3_malloc64", api.malloc64);
    });
}

// Makes the plain database `plain` the connection's "main" database, in
// memory (a copy of SQLite's own, which grows as rows are added). A file
// left in the write-ahead-log form is taken in the rollback-journal form,
// the only one a database in memory has.
bool deserializeInto(const SqliteImage &sq, sqlite3 *raw, const QByteArray &plain)
{
    const int headerSize = 100;
    if (!raw || plain.size() < headerSize)
        return false;
    auto *bytes = static_cast<unsigned char *>(sq.malloc64(sqlite3_uint64(plain.size())));
    if (!bytes)
        return false;
    std::memcpy(bytes, plain.constData(), size_t(plain.size()));
    // The file format's write and read versions: 1 rollback journal, 2 WAL.
    for (int at : {18, 19}) {
        if (bytes[at] == 2)
            bytes[at] = 1;
    }
    // Freed by SQLite, also when it fails.
    return sq.deserialize(raw, "main", bytes, plain.size(), plain.size(),
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK;
}

sqlite3 *rawHandle(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3 *const *>(handle.constData())
               : nullptr;
}

// One stored row as read: where its texts lie among the read's bytes (an
// offset of -1 for a missing text) and its time.
struct StoredRow {
    int id = -1, idSize = 0;
    int exten = -1, extenSize = 0; // rows of one party in a row share its bytes
    int body = -1, bodySize = 0;
    StoredTime time;
    int direction = 0;
};

// The bytes of a read's texts. It grows in large steps whose pages are made
// present at once (a month of history is megabytes of text).
class StoredBytes
{
public:
    int add(const char *data, int size)
    {
        if (!data)
            return -1;
        const int at = bytes.size();
        if (at + size > bytes.capacity()) {
            bytes.reserve(qMax(bytes.capacity() * 2, at + size + 256 * 1024));
            BulkMemory::populate(bytes.data() + at, size_t(bytes.capacity() - at));
        }
        bytes.append(data, size);
        return at;
    }
    const char *at(int offset) const { return bytes.constData() + offset; }
    void clear() { bytes.resize(0); }

private:
    QByteArray bytes;
};

// Most stored texts are ASCII: widened without the UTF-8 decoder.
QString storedText(const StoredBytes &bytes, int offset, int size)
{
    if (offset < 0)
        return QString();
    const char *text = bytes.at(offset);
    const bool ascii = std::all_of(text, text + size, [](char c) { return uchar(c) < 0x80; });
    return ascii ? QString::fromLatin1(text, size) : QString::fromUtf8(text, size);
}

// The messages of the rows, in their order. A long history's messages are
// made in ranges side by side: the texts and times of a hundred thousand
// messages are tens of megabytes of memory to allocate and write.
ChatMessageList messagesOf(const std::vector<StoredRow> &rows, const StoredBytes &bytes)
{
    const int total = int(rows.size());
    ChatMessageList out;
    out.reserve(total);
    for (int i = 0; i < total; ++i)
        out.append(ChatMessage());
    QVector<ChatMessage *> messages(total);
    for (int i = 0; i < total; ++i)
        messages[i] = &out[i];
    QVector<Parallel::Range> ranges = Parallel::split(total, 10000);
    const auto make = [&rows, &bytes, &messages](const Parallel::Range &range) {
        int extenAt = -2;
        QString exten;
        for (int i = range.begin; i < range.end; ++i) {
            const StoredRow &row = rows[size_t(i)];
            ChatMessage &msg = *messages.at(i);
            msg.id = storedText(bytes, row.id, row.idSize);
            if (row.exten != extenAt) {
                exten = storedText(bytes, row.exten, row.extenSize);
                extenAt = row.exten;
            }
            msg.exten = exten;
            msg.body = storedText(bytes, row.body, row.bodySize);
            msg.time = row.time.toDateTime();
            msg.direction = row.direction;
        }
    };
    Parallel::run(ranges, make);
    return out;
}

// Reads this user's rows, oldest first, over an open SQLite connection.
bool readRows(const SqliteApi &sq, sqlite3 *raw, const QString &username, const QString &pbxAddress,
              ChatMessageList &list, QString *error)
{
    // The file is read through a memory mapping: no copy of each page into
    // SQLite's cache.
    sq.exec(raw, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
    const QByteArray user = username.toUtf8();
    const QByteArray address = pbxAddress.toUtf8();
    std::vector<StoredRow> rows;
    StoredBytes bytes;
    // Rows are stored as they come, which is almost always in time order:
    // read in storage order, which needs no sorting, and only when a row is
    // out of time order read again sorted by time.
    bool unordered = false;
    for (const char *statement : {ScanStatement, ReadStatement}) {
        const bool checkOrder = statement == ScanStatement;
        sqlite3_stmt *stmt = nullptr;
        if (sq.prepare_v2(raw, statement, -1, &stmt, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sq.errmsg(raw));
            return false;
        }
        sq.bind_text(stmt, sq.bind_parameter_index(stmt, ":username"), user.constData(), user.size(), SQLITE_STATIC);
        sq.bind_text(stmt, sq.bind_parameter_index(stmt, ":pbxaddress"), address.constData(), address.size(),
                     SQLITE_STATIC);
        const auto text = [&sq, stmt, &bytes](int column, int *size) {
            const auto *data = reinterpret_cast<const char *>(sq.column_text(stmt, column));
            *size = data ? sq.column_bytes(stmt, column) : 0;
            return bytes.add(data, *size);
        };
        rows.clear();
        bytes.clear();
        StoredTimeReader times;
        std::string previousTime;
        int previousExten = -1; // rows of one party share its bytes
        int rc;
        while ((rc = sq.step(stmt)) == SQLITE_ROW) {
            const auto *timeBytes = reinterpret_cast<const char *>(sq.column_text(stmt, 3));
            const int timeSize = sq.column_bytes(stmt, 3);
            if (checkOrder) {
                // The order of the sorted read: text compared byte by byte.
                if (!timeBytes || sq.column_type(stmt, 3) != SQLITE_TEXT ||
                    previousTime.compare(0, std::string::npos, timeBytes, size_t(timeSize)) > 0) {
                    unordered = true;
                    break;
                }
                previousTime.assign(timeBytes, size_t(timeSize));
            }
            StoredRow row;
            row.id = text(0, &row.idSize);
            const auto *extenBytes = reinterpret_cast<const char *>(sq.column_text(stmt, 1));
            const int extenSize = sq.column_bytes(stmt, 1);
            if (extenBytes && previousExten >= 0 && rows.back().extenSize == extenSize &&
                std::memcmp(bytes.at(previousExten), extenBytes, size_t(extenSize)) == 0) {
                row.exten = previousExten;
                row.extenSize = extenSize;
            } else {
                row.exten = text(1, &row.extenSize);
                previousExten = row.exten;
            }
            row.body = text(2, &row.bodySize);
            row.time = times.read(timeBytes, timeSize);
            row.direction = MPChatSqlite::directionFromStore(sq.column_int(stmt, 4));
            if (rows.size() == rows.capacity()) {
                // Grown in large steps too, present at once.
                rows.reserve(qMax<size_t>(rows.capacity() * 2, 4096));
                BulkMemory::populate(rows.data() + rows.size(), (rows.capacity() - rows.size()) * sizeof(StoredRow));
            }
            rows.push_back(row);
        }
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            *error = QString::fromUtf8(sq.errmsg(raw));
        sq.finalize(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return false;
        if (!unordered)
            break;
    }
    list = messagesOf(rows, bytes);
    return true;
}

// Reads this user's rows straight through SQLite on the connection's own
// handle: Qt's row-by-row path (a QVariant per value) costs several times the
// read itself on a month of history. Falls back to it on any other driver.
bool readEntries(QSqlDatabase &db, const QString &username, const QString &pbxAddress, ChatMessageList &list,
                 QString *error)
{
    sqlite3 *raw = rawHandle(db);
    const SqliteApi *sq = raw ? sqliteApi() : nullptr;
    if (!sq) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(QLatin1String(ReadStatement))) {
            *error = query.lastError().text();
            return false;
        }
        query.bindValue(QStringLiteral(":username"), username);
        query.bindValue(QStringLiteral(":pbxaddress"), pbxAddress);
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
        ChatMessageList out;
        StoredTimeReader times;
        while (query.next()) {
            ChatMessage msg;
            msg.id = query.value(0).toString();
            msg.exten = query.value(1).toString();
            msg.body = query.value(2).toString();
            const QByteArray time = query.value(3).toString().toUtf8();
            msg.time = times.parse(time.constData(), time.size());
            msg.direction = MPChatSqlite::directionFromStore(query.value(4).toInt());
            out.append(msg);
        }
        list = std::move(out);
        return true;
    }

    return readRows(*sq, raw, username, pbxAddress, list, error);
}

} // namespace

bool MPChatSqlite::MPChatSqliteDbHandler::getChatEntries(ChatMessageList &list)
{
    if (!openDbConn()) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to open connection to SQLite db...";
        return false;
    }
    QString error;
    if (!readEntries(db, m_username, m_pbxAddress, list, &error)) {
        setError(ExecuteError, error);
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Error retrieving entries from chat_table: " << error;
        return false;
    }
    return true;
}

MPChatSqlite::ReadResult MPChatSqlite::readWorkingCopy(const QString &workingCopy, const QString &username,
                                                       const QString &pbxAddress)
{
    ReadResult result;
    const SqliteApi *sq = sqliteApi();
    if (!sq) {
        // Without SQLite's own functions: a Qt connection of its own.
        const QString connection = QStringLiteral("chat-read-") + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(DRIVER_QSQLITE, connection);
            db.setDatabaseName(workingCopy);
            if (db.open()) {
                result.ok = readEntries(db, username, pbxAddress, result.list, &result.error);
                db.close();
            } else {
                result.error = db.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return result;
    }
    // A connection of its own, used by this thread alone: SQLite need not
    // lock it for every value read. One statement, one read transaction: a
    // consistent view while the window goes on writing. Never creates the
    // file.
    sqlite3 *raw = nullptr;
    if (sq->open_v2(workingCopy.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        sq->busy_timeout(raw, 5000);
        result.ok = readRows(*sq, raw, username, pbxAddress, result.list, &result.error);
    } else {
        result.error = raw ? QString::fromUtf8(sq->errmsg(raw)) : QStringLiteral("out of memory");
    }
    sq->close(raw);
    return result;
}

QFuture<MPChatSqlite::ReadResult> MPChatSqlite::readInBackground() const
{
    if (!isOpen()) {
        ReadResult none;
        none.error = QStringLiteral("no chat history");
        QFutureInterface<ReadResult> done;
        done.reportStarted();
        done.reportResult(none);
        done.reportFinished();
        return done.future();
    }
    const QString working = m_handler ? m_handler->workingCopyPath() : QString();
    const QString file = m_file;
    const QString user = m_user;
    const QString address = m_pbxAddress;
    // After the rows on their way, from the copy or from the file, as they
    // left the store.
    const std::atomic<bool> *fileAlone = &m_fileAlone;
    return QtConcurrent::run(const_cast<QThreadPool *>(&m_writer), [fileAlone, working, file, user, address] {
        return *fileAlone ? readHistoryFile(file, user, address) : readWorkingCopy(working, user, address);
    });
}

void MPChatSqlite::MPChatSqliteDbHandler::bindCommon(QSqlQuery &query, const ChatMessage &msg, const QDateTime &time)
{
    query.bindValue(QStringLiteral(":id"), msg.id);
    query.bindValue(QStringLiteral(":exten"), msg.exten);
    query.bindValue(QStringLiteral(":body"), msg.body);
    query.bindValue(QStringLiteral(":datetime"), time.toString(TimeFormat));
    query.bindValue(QStringLiteral(":direction"), directionToStore(msg.direction));
    query.bindValue(QStringLiteral(":username"), m_username);
    query.bindValue(QStringLiteral(":pbxaddress"), m_pbxAddress);
}

static const char *const InsertStatement =
    "INSERT INTO chat_table (id, exten, body, datetime, direction, username, pbxaddress) VALUES "
    "(:id, :exten, :body, :datetime, :direction, :username, :pbxaddress)";

namespace
{

void bindRow(QSqlQuery &query, const ChatMessage &msg, const QDateTime &time, const QString &username,
             const QString &pbxAddress)
{
    query.bindValue(QStringLiteral(":id"), msg.id);
    query.bindValue(QStringLiteral(":exten"), msg.exten);
    query.bindValue(QStringLiteral(":body"), msg.body);
    query.bindValue(QStringLiteral(":datetime"), time.toString(MPChatSqlite::TimeFormat));
    query.bindValue(QStringLiteral(":direction"), MPChatSqlite::directionToStore(msg.direction));
    query.bindValue(QStringLiteral(":username"), username);
    query.bindValue(QStringLiteral(":pbxaddress"), pbxAddress);
}

// Inserts the rows, in their order, with `query` of `db`; false with the
// text of what stopped it in `error` when one did not go in.
bool insertRows(QSqlDatabase &db, QSqlQuery &query, const ChatMessageList &messages, const QList<QDateTime> &times,
                const QString &username, const QString &pbxAddress, QString &error)
{
    bool ok = query.prepare(QLatin1String(InsertStatement));
    for (int i = 0; ok && i < messages.size(); ++i) {
        bindRow(query, messages.at(i), times.at(i), username, pbxAddress);
        ok = query.exec();
    }
    if (!ok)
        error = query.lastError().text().isEmpty() ? db.lastError().text() : query.lastError().text();
    return ok;
}

} // namespace

QString MPChatSqlite::writeRows(const QString &workingCopy, const QString &username, const QString &pbxAddress,
                                const ChatMessageList &messages, const QList<QDateTime> &times)
{
    QString error;
    const QString connection = QStringLiteral("chat-write-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(DRIVER_QSQLITE, connection);
        db.setDatabaseName(workingCopy);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            {
                QSqlQuery pragma(db);
                pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            }
            bool ok = db.transaction();
            QSqlQuery query(db);
            if (ok)
                ok = insertRows(db, query, messages, times, username, pbxAddress, error);
            else
                error = db.lastError().text();
            query.finish();
            if (ok && !db.commit()) {
                ok = false;
                error = db.lastError().text();
            }
            if (!ok)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

QString MPChatSqlite::historyImageWith(const QByteArray &plain, const QString &workingCopy, const QString &username,
                                       const QString &pbxAddress, const ChatMessageList &messages,
                                       const QList<QDateTime> &times, QByteArray *image)
{
    const SqliteImage *sq = sqliteImage();
    if (!sq)
        return QStringLiteral("no SQLite image functions");
    // A row is the same row when every column is: what the history already
    // holds is not added again.
    static const QString missing =
        QStringLiteral("NOT EXISTS (SELECT 1 FROM main.chat_table AS m WHERE m.id IS %1.id AND m.exten IS %1.exten AND "
                       "m.body IS %1.body AND m.datetime IS %1.datetime AND m.direction IS %1.direction AND "
                       "m.username IS %1.username AND m.pbxaddress IS %1.pbxaddress)");
    QString error;
    const QString connection = QStringLiteral("chat-image-") + QUuid::createUuid().toString();
    {
        // A database in memory: the history's rows, in their order, then
        // the working copy's it lacks, then these; nothing of it is written
        // to disk.
        QSqlDatabase db = QSqlDatabase::addDatabase(DRIVER_QSQLITE, connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            bool ok = plain.isEmpty() || deserializeInto(*sq, rawHandle(db), plain);
            if (!ok)
                error = QStringLiteral("the history file is not a database");
            ok = ok && query.exec(QLatin1String(TableCheck));
            const bool hasTable = ok && query.next();
            query.finish();
            if (ok && !hasTable)
                ok = query.exec(QLatin1String(CreateTable)) &&
                     query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS chat_id_idx ON chat_table (id)")) &&
                     query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS chat_exten_idx ON chat_table (exten)"));
            if (ok && !workingCopy.isEmpty()) {
                ok = query.prepare(QStringLiteral("ATTACH DATABASE :file AS working"));
                if (ok) {
                    query.bindValue(QStringLiteral(":file"), workingCopy);
                    ok = query.exec();
                }
            }
            ok = ok && db.transaction();
            if (ok && !workingCopy.isEmpty())
                ok = query.exec(
                    QStringLiteral(
                        "INSERT INTO main.chat_table (id, exten, body, datetime, direction, username, pbxaddress) "
                        "SELECT id, exten, body, datetime, direction, username, pbxaddress "
                        "FROM working.chat_table AS w WHERE %1 ORDER BY rowid")
                        .arg(missing.arg(QStringLiteral("w"))));
            if (ok)
                ok = query.prepare(
                    QStringLiteral(
                        "INSERT INTO main.chat_table (id, exten, body, datetime, direction, username, pbxaddress) "
                        "SELECT id, exten, body, datetime, direction, username, pbxaddress "
                        "FROM (SELECT :id AS id, :exten AS exten, :body AS body, :datetime AS datetime, "
                        ":direction AS direction, :username AS username, :pbxaddress AS pbxaddress) AS n WHERE %1")
                        .arg(missing.arg(QStringLiteral("n"))));
            for (int i = 0; ok && i < messages.size(); ++i) {
                bindRow(query, messages.at(i), times.at(i), username, pbxAddress);
                ok = query.exec();
            }
            if (!ok && error.isEmpty())
                error = query.lastError().text().isEmpty() ? db.lastError().text() : query.lastError().text();
            ok = ok && db.commit();
            if (ok) {
                if (!workingCopy.isEmpty())
                    query.exec(QStringLiteral("DETACH DATABASE working"));
                query.finish();
                sqlite3_int64 size = 0;
                sqlite3 *raw = rawHandle(db);
                unsigned char *bytes = raw ? sq->serialize(raw, "main", &size, 0) : nullptr;
                if (bytes && size > 0)
                    *image = QByteArray(reinterpret_cast<const char *>(bytes), int(size));
                else
                    error = QStringLiteral("no image of the database");
                sq->free(bytes);
            } else {
                if (error.isEmpty())
                    error = db.lastError().text();
                db.rollback();
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

MPChatSqlite::ReadResult MPChatSqlite::readHistoryFile(const QString &file, const QString &username,
                                                       const QString &pbxAddress)
{
    ReadResult result;
    QByteArray plain;
    const SqliteApi *api = sqliteApi();
    const SqliteImage *image = sqliteImage();
    if (!api || !image) {
        result.error = QStringLiteral("no SQLite image functions");
        return result;
    }
    if (!EncryptedSqliteDbHandler::readScrambled(file, &plain)) {
        result.error = QStringLiteral("unable to read %1").arg(file);
        return result;
    }
    if (plain.isEmpty()) {
        result.ok = true; // no history yet
        return result;
    }
    sqlite3 *raw = nullptr;
    if (api->open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        result.error = raw ? QString::fromUtf8(api->errmsg(raw)) : QStringLiteral("out of memory");
    } else if (!deserializeInto(*image, raw, plain)) {
        result.error = QStringLiteral("the history file is not a database");
    } else {
        // A history without its table holds no rows yet.
        sqlite3_stmt *stmt = nullptr;
        const int rc = api->prepare_v2(raw, TableCheck, -1, &stmt, nullptr);
        const int step = rc == SQLITE_OK ? api->step(stmt) : rc;
        api->finalize(stmt);
        if (step == SQLITE_ROW)
            result.ok = readRows(*api, raw, username, pbxAddress, result.list, &result.error);
        else if (step == SQLITE_DONE)
            result.ok = true;
        else
            result.error = QString::fromUtf8(api->errmsg(raw));
    }
    api->close(raw);
    return result;
}

bool MPChatSqlite::MPChatSqliteDbHandler::saveChatEntry(const ChatMessage &msg, const QDateTime &time)
{
    if (!openDbConn()) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to open connection to SQLite db...";
        return false;
    }
    QSqlQuery query(db);
    if (!prepareQuery(query, QLatin1String(InsertStatement))) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Error storing entries into chat_table: " << errorText;
        return false;
    }
    bindCommon(query, msg, time);
    if (!executeQuery(query)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Error storing entries into chat_table: " << errorText;
        return false;
    }
    return true;
}

bool MPChatSqlite::MPChatSqliteDbHandler::saveChatEntries(const ChatMessageList &messages,
                                                          const QList<QDateTime> &times)
{
    if (messages.size() != times.size())
        return false;
    if (messages.isEmpty())
        return true;
    if (!openDbConn()) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to open connection to SQLite db...";
        return false;
    }
    if (!db.transaction())
        return false;
    QSqlQuery query(db);
    bool ok = prepareQuery(query, QLatin1String(InsertStatement));
    for (int i = 0; ok && i < messages.size(); ++i) {
        bindCommon(query, messages.at(i), times.at(i));
        ok = executeQuery(query);
    }
    if (ok && db.commit())
        return true;
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Error storing entries into chat_table: " << errorText;
    query.finish();
    db.rollback();
    return false;
}

bool MPChatSqlite::MPChatSqliteDbHandler::deleteDataOlderThan(const QDateTime &cutoff)
{
    if (!openDbConn()) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to open connection to SQLite db...";
        return false;
    }
    QSqlQuery query(db);
    if (!prepareQuery(query, QStringLiteral("DELETE FROM chat_table WHERE datetime < :mindate"))) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Error deleting chat entries from SQLite db..." << errorText;
        return false;
    }
    query.bindValue(QStringLiteral(":mindate"), cutoff.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")));
    if (!executeQuery(query)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Error deleting chat entries from SQLite db..." << errorText;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Store

MPChatSqlite::MPChatSqlite() : m_quietMs(DefaultCheckpointDelayMs)
{
    m_writer.setMaxThreadCount(1);
    m_checkpointTimer.setSingleShot(true);
    QObject::connect(&m_checkpointTimer, &QTimer::timeout, [this] { checkpoint(); });
    QObject::connect(&m_checkpoint, &QFutureWatcher<QString>::finished, [this] { checkpointFinished(); });
}

MPChatSqlite::MPChatSqlite(const QString &dbPath, const QString &username, const QString &pbxaddress) : MPChatSqlite()
{
    open(dbPath, username, pbxaddress);
}

MPChatSqlite::~MPChatSqlite()
{
    close();
}

int MPChatSqlite::directionToStore(int direction)
{
    return (direction == 0 || direction == 1 || direction == 2) ? direction : 0;
}

int MPChatSqlite::directionFromStore(int stored)
{
    return quint32(stored) <= 1 ? stored : 2;
}

bool MPChatSqlite::createHandler()
{
    const QFileInfo info(m_file);
    const QString dir = info.absolutePath();
    DbhConfig cfg(dir, info.fileName(), QString(), QString(), DRIVER_QPSQL, 5432);
    cfg.driver = DRIVER_QSQLITE;
    cfg.logFileName = dir + QStringLiteral("/chatDbLog.txt");
    cfg.loggerName = QStringLiteral("mphone_app");
    m_handler.reset(new MPChatSqliteDbHandler(cfg, m_user, m_pbxAddress));
    return true;
}

bool MPChatSqlite::moveBrokenFileAside()
{
    if (!QFileInfo::exists(m_file))
        return true;
    const QString aside = m_file + QStringLiteral(".broken-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
    if (!QFile::rename(m_file, aside))
        return false;
    m_brokenMovedTo = aside;
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Unreadable chat history moved to" << aside;
    return true;
}

bool MPChatSqlite::open()
{
    if (m_file.isEmpty())
        return false; // no file named yet
    const QString dir = QFileInfo(m_file).absolutePath();
    if (!m_handler) {
        if (!directoryWritable(dir)) {
            // Nothing of the history is touched; the client runs without it.
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Chat history directory not writable:" << dir;
            return false;
        }
        readLostCounts();
        createHandler();
    }
    const bool opened = m_handler->open();
    if (!opened && m_handler->workingCopyFailed()) {
        // The temporary folder cannot hold the working copy (full, missing):
        // the history file is worked on alone.
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "No room for the working copy of the chat history" << m_file
                                    << "in the temporary folder: working on the history file alone";
        m_handler.reset();
        if (openFileAlone())
            return true;
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Chat history left as it is, running without it";
        if (!m_unavailableReported) {
            m_unavailableReported = true;
            m_unavailableUntaken = true;
            emit historyUnavailable();
        }
        return false;
    }
    if (!opened) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO
                                    << "Failed to initilize Chat db. Trying again after dropping existent files...";
        m_handler.reset();
        if (!directoryWritable(dir) || !moveBrokenFileAside()) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Chat history left as it is, running without it";
            return false;
        }
        createHandler();
        if (!m_handler->open()) {
            m_handler.reset();
            return false;
        }
    }
    deleteOldData();
    // A leftover that could not be written back at the open is saved after
    // the quiet time.
    if (m_handler->holdsUnsavedChanges())
        rowsWritten(false);
    return true;
}

bool MPChatSqlite::openFileAlone()
{
    if (!sqliteImage())
        return false;
    const ReadResult read = readHistoryFile(m_file, m_user, m_pbxAddress);
    if (!read.ok) {
        QByteArray plain;
        // A file that cannot be read stays as it is; one that is not a
        // history is moved aside, as with a working copy.
        if (!EncryptedSqliteDbHandler::readScrambled(m_file, &plain) || !moveBrokenFileAside())
            return false;
    }
    m_fileAlone = true;
    return true;
}

namespace
{

// What keepLostCount() puts between the count and the unique suffix of the
// rows another program's lock kept out.
const QLatin1String LockTakenMark("locked");

} // namespace

void MPChatSqlite::readLostCounts()
{
    // "<history file>.lost-<count>-XXXXXX" (no room) and
    // "<history file>.lost-<count>-locked-XXXXXX", as keepLostCount() leaves
    // them.
    const QFileInfo info(m_file);
    const QString prefix = info.fileName() + QStringLiteral(".lost-");
    QDir dir(info.absolutePath());
    ChatLostRows found;
    for (const QString &name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('-'));
        const bool locked = parts.size() == 3 && parts.at(1) == LockTakenMark;
        bool ok = false;
        const int count = (parts.size() == 2 || locked) && TempFolder::isUniqueSuffix(QStringRef(&parts.last()))
                              ? parts.at(0).toInt(&ok)
                              : 0;
        if (!ok || count <= 0 || !dir.remove(name))
            continue;
        found.add(locked, count);
    }
    if (!found.any())
        return;
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << found.total()
                               << "chat messages were lost at the close of an earlier session, of which"
                               << found.lockTaken << "while another program held the history's folder locked";
    m_lostEarlier = found;
    emit rowsLostEarlier();
}

bool MPChatSqlite::keepLostCount(const ChatLostRows &lost)
{
    if (!lost.any() || m_file.isEmpty())
        return false;
    bool kept = true;
    for (const bool locked : {false, true}) {
        const int count = locked ? lost.lockTaken : lost.noRoom;
        if (count <= 0)
            continue;
        // Empty: its name says it all, and it needs no room for data.
        QByteArray name =
            QFile::encodeName(m_file + QStringLiteral(".lost-%1-").arg(count) +
                              (locked ? LockTakenMark + QLatin1Char('-') : QString()) + QStringLiteral("XXXXXX"));
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
            kept = false;
        else
            ::close(fd);
    }
    return kept;
}

ChatLostRows MPChatSqlite::takeRowsLostEarlier()
{
    const ChatLostRows lost = m_lostEarlier;
    m_lostEarlier = ChatLostRows();
    return lost;
}

bool MPChatSqlite::open(const QString &dbPath, const QString &username, const QString &pbxaddress)
{
    close();
    m_file = dbPath;
    m_user = username;
    m_pbxAddress = pbxaddress;
    m_brokenMovedTo.clear();
    return open();
}

void MPChatSqlite::close()
{
    m_checkpointTimer.stop();
    m_writer.waitForDone(); // rows on their way, a write-back under way
    if (!isOpen())
        return;
    if (!m_unwrittenRows.isEmpty()) {
        const int count = m_unwrittenRows.size();
        const Outcome outcome =
            storeRows(m_handler ? m_handler->workingCopyPath() : QString(), {}, {}, 0, rowsLockWait());
        if (outcome.heldOnly) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to write the chat history:" << outcome.error << "-"
                                        << count << "chat messages lost";
            m_lostRows.add(outcome.locked, count);
            m_unwrittenRows.clear();
            m_unwrittenTimes.clear();
        } else if (outcome.intoFile) {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << count << "chat messages written straight into" << m_file;
        }
    }
    // The history file alone holds everything: the working copy, if any,
    // goes. A history that could not be written back stays in the working
    // copy for the next open.
    if (m_fileAlone) {
        if (m_handler)
            m_handler->discardWorkingCopy();
    } else if (!m_handler->close(rowsLockWait()) && m_handler->holdsUnsavedChanges()) {
        writeFailed();
    }
    m_handler.reset();
    m_fileAlone = false;
    m_lockTaken = false;
    m_savedGeneration = m_writeGeneration;
    m_failedWrites = 0;
}

ChatLostRows MPChatSqlite::takeLostRows()
{
    const ChatLostRows lost = m_lostRows;
    m_lostRows = ChatLostRows();
    return lost;
}

bool MPChatSqlite::takeHistoryUnavailable()
{
    const bool untaken = m_unavailableUntaken;
    m_unavailableUntaken = false;
    return untaken;
}

bool MPChatSqlite::takeHistoryFull()
{
    const bool untaken = m_fullUntaken;
    m_fullUntaken = false;
    return untaken;
}

bool MPChatSqlite::takeHistoryLocked()
{
    const bool untaken = m_lockedUntaken;
    m_lockedUntaken = false;
    return untaken;
}

bool MPChatSqlite::takeSaveFailure()
{
    const bool untaken = m_saveFailureUntaken;
    m_saveFailureUntaken = false;
    return untaken;
}

void MPChatSqlite::writeFailed()
{
    ++m_failedWrites;
    if (m_saveFailureReported)
        return;
    m_saveFailureReported = true;
    m_saveFailureUntaken = true;
    emit saveFailed();
}

void MPChatSqlite::startCheckpointTimer()
{
    // Each failure in a row doubles the wait, up to its bound.
    const qint64 bound = qMax(MaxRetryDelayMs, m_quietMs);
    qint64 delay = m_quietMs;
    for (int i = 0; i < m_failedWrites && delay < bound; ++i)
        delay *= 2;
    m_checkpointTimer.start(int(qMin(delay, bound)));
}

bool MPChatSqlite::deleteOldData()
{
    if (!m_handler || m_fileAlone)
        return false;
    return m_handler->deleteDataOlderThan(QDateTime::currentDateTime().addMonths(-1));
}

bool MPChatSqlite::readDBChat()
{
    if (!isOpen())
        return false;
    m_writer.waitForDone(); // every row stored so far
    ReadResult read = m_fileAlone ? readHistoryFile(m_file, m_user, m_pbxAddress)
                                  : readWorkingCopy(m_handler->workingCopyPath(), m_user, m_pbxAddress);
    if (read.ok) {
        messageList = std::move(read.list);
        return true;
    }
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Reading the chat history over the store's connection:" << read.error;
    return !m_fileAlone && m_handler->getChatEntries(messageList);
}

void MPChatSqlite::rowsWritten(bool saveNow)
{
    ++m_writeGeneration;
    // After a failure the next try waits for its time.
    if (saveNow && m_failedWrites == 0)
        checkpoint();
    else if (!m_checkpointTimer.isActive())
        startCheckpointTimer();
}

bool MPChatSqlite::insertChatMessage(const ChatMessage &msg, const QDateTime &time)
{
    return insertChatMessages({msg}, {time}, false);
}

bool MPChatSqlite::insertChatMessages(const ChatMessageList &messages, const QList<QDateTime> &times, bool saveNow)
{
    if (!isOpen() || messages.size() != times.size())
        return false;
    if (messages.isEmpty())
        return true;
    queueRows(messages, times);
    rowsWritten(saveNow);
    return true;
}

void MPChatSqlite::queueRows(const ChatMessageList &messages, const QList<QDateTime> &times)
{
    // The rows go to the working copy on the store's writer thread, in the
    // order they were given; a write-back asked for later follows them.
    const QString working = m_handler ? m_handler->workingCopyPath() : QString();
    const quint64 generation = m_writeGeneration + 1; // rowsWritten() counts it
    ++m_writesInFlight;
    auto *watcher = new QFutureWatcher<Outcome>(&m_context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &m_context, [this, watcher] {
        watcher->deleteLater();
        --m_writesInFlight;
        written(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&m_writer, [this, working, messages, times, generation] {
        return storeRows(working, messages, times, generation, rowsLockWait());
    }));
}

MPChatSqlite::Outcome MPChatSqlite::storeRows(const QString &workingCopy, const ChatMessageList &messages,
                                              const QList<QDateTime> &times, quint64 generation, int lockWaitMs)
{
    ChatMessageList rows = m_unwrittenRows;
    QList<QDateTime> rowTimes = m_unwrittenTimes;
    rows += messages;
    rowTimes += times;
    Outcome outcome;
    outcome.rows = rows.size();
    if (rows.isEmpty())
        return outcome;
    if (!m_fileAlone && !workingCopy.isEmpty()) {
        outcome.error = writeRows(workingCopy, m_user, m_pbxAddress, rows, rowTimes);
        if (outcome.error.isEmpty()) {
            m_unwrittenRows.clear();
            m_unwrittenTimes.clear();
            return outcome;
        }
    }
    // Not taken (its folder is full), or no working copy: straight into the
    // history file, after what it holds; the first time with the rows of
    // the working copy it lacks, which is given up from then on, so nothing
    // written later is missing from the file.
    Outcome direct = storeIntoFile(m_fileAlone ? QString() : workingCopy, rows, rowTimes, generation, lockWaitMs);
    if (direct.intoFile) {
        m_unwrittenRows.clear();
        m_unwrittenTimes.clear();
        direct.error = outcome.error; // the working copy's
        return direct;
    }
    m_unwrittenRows = std::move(rows);
    m_unwrittenTimes = std::move(rowTimes);
    direct.heldOnly = true;
    direct.noRoom = !direct.locked;
    if (!outcome.error.isEmpty())
        direct.error = outcome.error + QStringLiteral("; ") + direct.error;
    return direct;
}

MPChatSqlite::Outcome MPChatSqlite::storeIntoFile(const QString &workingCopy, const ChatMessageList &rows,
                                                  const QList<QDateTime> &times, quint64 generation, int lockWaitMs)
{
    Outcome outcome;
    outcome.rows = rows.size();
    QString imageError;
    QString fileError;
    const EncryptedSqliteDbHandler::Write write = EncryptedSqliteDbHandler::updateScrambled(
        m_file,
        [&](const QByteArray &plain, QByteArray *image) {
            imageError = historyImageWith(plain, workingCopy, m_user, m_pbxAddress, rows, times, image);
            return imageError.isEmpty();
        },
        lockWaitMs, &fileError);
    m_lockTaken = write == EncryptedSqliteDbHandler::Write::LockTaken;
    if (write == EncryptedSqliteDbHandler::Write::Done) {
        outcome.switched = !workingCopy.isEmpty();
        m_fileAlone = true;
        outcome.intoFile = true;
        outcome.generation = generation;
        return outcome;
    }
    outcome.locked = m_lockTaken;
    outcome.error = imageError.isEmpty() ? fileError : imageError;
    return outcome;
}

int MPChatSqlite::rowsLockWait() const
{
    return m_lockTaken ? 0 : EncryptedSqliteDbHandler::LockWaitMs;
}

void MPChatSqlite::written(const Outcome &outcome)
{
    if (outcome.intoFile) {
        m_savedGeneration = std::max(m_savedGeneration, outcome.generation);
        m_failedWrites = 0;
        if (outcome.switched) {
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Error storing entries into the working copy:" << outcome.error
                                       << "- its rows and" << outcome.rows << "chat messages written straight into"
                                       << m_file << "- working on the history file alone from now on";
        } else {
            logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << outcome.rows << "chat messages written into" << m_file;
        }
        // The file holds all the working copy holds: it goes.
        if (m_handler) {
            m_handler->discardWorkingCopy();
            m_handler.reset();
        }
    } else if (outcome.heldOnly) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to store chat messages:" << outcome.error << "-"
                                    << outcome.rows << "chat messages held in memory until they can be written";
        ++m_failedWrites;
        announceHeld(outcome);
    } else if (outcome.noRoom) {
        // The rows are in the working copy, which takes no more of them.
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to write the chat history back:" << outcome.error
                                    << "- no room for it in either folder";
        ++m_failedWrites;
        announceHeld(outcome);
    } else if (!outcome.error.isEmpty()) {
        // The rows are in the working copy; the file was not written back.
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to encrypt SQLite db..." << outcome.error;
        writeFailed();
    }
    if (isOpen() && hasPendingWrites() && !m_checkpointTimer.isActive())
        startCheckpointTimer();
}

void MPChatSqlite::announceHeld(const Outcome &outcome)
{
    bool &reported = outcome.locked ? m_lockedReported : m_fullReported;
    if (reported)
        return;
    reported = true;
    if (outcome.locked) {
        m_lockedUntaken = true;
        emit historyLocked();
    } else {
        m_fullUntaken = true;
        emit historyFull();
    }
}

bool MPChatSqlite::checkpoint()
{
    m_checkpointTimer.stop();
    if (!isOpen())
        return false;
    if (!hasPendingWrites() || m_checkpoint.isRunning())
        return true; // a running one is followed by another when needed
    const QString working = m_handler ? m_handler->workingCopyPath() : QString();
    const QString snapshot = m_handler ? m_handler->snapshotPath() : QString();
    m_checkpointGeneration = m_writeGeneration;
    const quint64 generation = m_checkpointGeneration;
    m_checkpoint.setFuture(QtConcurrent::run(&m_writer, [this, working, snapshot, generation] {
        // A try after the quiet time waits the whole time for the lock, also
        // when it was last found taken.
        const int lockWait = EncryptedSqliteDbHandler::LockWaitMs;
        // Rows not stored yet go first: the write-back holds every row up to
        // it, or counts as failed.
        Outcome outcome = storeRows(working, {}, {}, generation, lockWait);
        if (outcome.heldOnly || outcome.intoFile || m_fileAlone)
            return outcome;
        outcome.generation = generation;
        const EncryptedSqliteDbHandler::Write saved =
            EncryptedSqliteDbHandler::saveSnapshot(working, snapshot, m_file, lockWait, &outcome.error);
        if (saved == EncryptedSqliteDbHandler::Write::NoSnapshot) {
            // No room for a copy beside the working copy (its folder filled
            // up): its rows go straight into the history file, as a row it
            // refuses does.
            Outcome direct = storeIntoFile(working, {}, {}, generation, lockWait);
            direct.noRoom = !direct.intoFile && !direct.locked;
            direct.error = direct.intoFile ? outcome.error : outcome.error + QStringLiteral("; ") + direct.error;
            return direct;
        }
        m_lockTaken = saved == EncryptedSqliteDbHandler::Write::LockTaken;
        outcome.locked = m_lockTaken;
        if (saved != EncryptedSqliteDbHandler::Write::Done && outcome.error.isEmpty())
            outcome.error = QStringLiteral("unknown error");
        return outcome;
    }));
    return true;
}

void MPChatSqlite::checkpointFinished()
{
    if (m_checkpoint.isCanceled())
        return;
    const Outcome outcome = m_checkpoint.result();
    if (!outcome.heldOnly && !outcome.intoFile && outcome.error.isEmpty()) {
        m_savedGeneration = std::max(m_savedGeneration, m_checkpointGeneration);
        m_failedWrites = 0;
    }
    written(outcome);
}
