/*
 * Tests QdBaseDbHandler through a thin subclass that exposes its protected config, connection,
 * error fields and logger, running each case against SQLite files in a fresh temporary directory.
 * init installs a message handler that records every Qt message and passes it on to the previous
 * handler; cleanup restores that handler and fails the case if any recorded message says a
 * connection is still in use. The cases cover config defaults, connection naming and its registry
 * lifetime, open and close, error recording and the matching log lines, commit and rollback, and
 * the timezone statement chosen per driver. Log checks made while a handler still exists call
 * flushLog first, so the lines being checked are in db.log when readLog reads it.
 */
#include "framework/qdbasedbhandler.h"
#include "logtext.h"
#include "testmain.h"

#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

// Exposes the state a subclass sees.
class Handler : public QdBaseDbHandler
{
public:
    using QdBaseDbHandler::QdBaseDbHandler;
    // The accessors hand the protected members straight to the tests; conn returns a reference, so
    // isOpen and lastError read the live connection and not a copy.
    const DbhConfig &cfg() const { return config; }
    QSqlDatabase &conn() { return db; }
    ErrorType type() const { return errorType; }
    QString text() const { return errorText; }
    // The logger pointer may be null, so it is checked before flushing.
    void flushLog()
    {
        if (logger)
            logger->flush();
    }
};

// Holds the text of every Qt message seen since init; cleanup scans it, and
// givenNameIsUsedAndReplaced clears it to drop a warning it expects.
QStringList g_messages;
// The handler that was installed before init, put back in cleanup.
QtMessageHandler g_chained = nullptr;

// Records the message, then passes it on so the output still reaches the previous handler.
void recordingHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    g_messages << msg;
    if (g_chained)
        g_chained(type, ctx, msg);
}

} // namespace

class TestDbHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void configDefaults();
    void generatedNamesAreDistinct();
    void givenNameIsUsedAndReplaced();
    void openReusesAndCloses();
    void openErrorIsRecorded();
    void testConnection();
    void prepareAndExecuteErrors();
    void commitAndRollback();
    void timezoneStatement_data();
    void timezoneStatement();

private:
    DbhConfig sqliteConfig(const QString &file) const;
    QString readLog();

    // Recreated in init, so every case gets its own empty folder for its database files and for
    // db.log.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDbHandler::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    g_messages.clear();
    g_chained = qInstallMessageHandler(recordingHandler);
}

void TestDbHandler::cleanup()
{
    // The previous handler is restored before the scan, so a failing QVERIFY2, which returns from
    // cleanup, does not leave the recording handler installed.
    qInstallMessageHandler(g_chained);
    g_chained = nullptr;
    // Closing and dropping our handle before ending the registry entry keeps
    // Qt quiet about connections still in use.
    for (const QString &m : qAsConst(g_messages))
        QVERIFY2(!m.contains(QLatin1String("still in use")), qPrintable(m));
    m_dir.reset();
}

DbhConfig TestDbHandler::sqliteConfig(const QString &file) const
{
    // Host, user and password stay empty because SQLite only needs the file path, which goes into
    // databaseName; the log is sent to db.log in the same folder so readLog finds it.
    DbhConfig c(QString(), m_dir->filePath(file), QString(), QString(), DRIVER_QSQLITE);
    c.logFileName = m_dir->filePath(QStringLiteral("db.log"));
    return c;
}

QString TestDbHandler::readLog()
{
    // The bytes of the log file are decoded as UTF-8 so the tests can call contains on them.
    return QString::fromUtf8(testsupport::logText(m_dir->filePath(QStringLiteral("db.log"))));
}

void TestDbHandler::configDefaults()
{
    // Only the constructor arguments are given, so the remaining fields show their defaults: an
    // empty connection name and timezone, the logger QDDBH writing QDDBH.log, and verbosity 1000.
    const DbhConfig c(QStringLiteral("host"), QStringLiteral("name"), QStringLiteral("user"), QStringLiteral("pw"),
                      DRIVER_QPSQL, 5432);
    QCOMPARE(c.hostName, QStringLiteral("host"));
    QCOMPARE(c.databaseName, QStringLiteral("name"));
    QCOMPARE(c.username, QStringLiteral("user"));
    QCOMPARE(c.password, QStringLiteral("pw"));
    QCOMPARE(c.driver, QStringLiteral("QPSQL"));
    QCOMPARE(c.port, 5432);
    QVERIFY(c.connectionName.isEmpty());
    QVERIFY(c.timezone.isEmpty());
    QCOMPARE(c.loggerName, QStringLiteral("QDDBH"));
    QCOMPARE(c.logFileName, QStringLiteral("QDDBH.log"));
    QCOMPARE(c.verbosity, 1000);
    QCOMPARE(DRIVER_QSQLITE, QStringLiteral("QSQLITE"));
    QCOMPARE(DRIVER_QMYSQL, QStringLiteral("QMYSQL"));
}

void TestDbHandler::generatedNamesAreDistinct()
{
    const DbhConfig c = sqliteConfig(QStringLiteral("a.db"));
    QString nameA;
    {
        Handler a(c, nullptr);
        Handler b(c, nullptr);
        nameA = a.cfg().connectionName;
        // A generated name is the driver, an underscore, the database name, an underscore and a
        // part in braces. Two handlers built from the same config still get different names, so
        // both can open at once.
        QVERIFY(nameA.startsWith(QStringLiteral("QSQLITE_") + c.databaseName + QStringLiteral("_{")));
        QVERIFY(nameA.endsWith(QLatin1Char('}')));
        QVERIFY(nameA != b.cfg().connectionName);
        QVERIFY(a.openDbConn());
        QVERIFY(b.openDbConn());
        QVERIFY(QSqlDatabase::contains(nameA));
    }
    // The destructor ends the registry entry.
    QVERIFY(!QSqlDatabase::contains(nameA));
    // The log is read after both handlers are destroyed; it has to contain the library path line
    // and the driver name.
    QVERIFY(readLog().contains(QStringLiteral("library path: ")));
    QVERIFY(readLog().contains(QStringLiteral("QSQLITE")));
}

void TestDbHandler::givenNameIsUsedAndReplaced()
{
    DbhConfig c = sqliteConfig(QStringLiteral("b.db"));
    // A given name is used as it stands and is registered as soon as the handler is constructed,
    // before any open.
    c.connectionName = QStringLiteral("fixed");
    auto first = std::make_unique<Handler>(c, nullptr);
    QCOMPARE(first->cfg().connectionName, QStringLiteral("fixed"));
    QVERIFY(QSqlDatabase::contains(QStringLiteral("fixed")));
    QVERIFY(first->openDbConn());
    {
        // A second handler with the same fixed name replaces the registry entry that the first one
        // made.
        Handler second(c, nullptr);
        g_messages.clear(); // Qt warns about the replaced entry itself
        // The replaced handler going away leaves the new entry alone.
        first.reset();
        QVERIFY(QSqlDatabase::contains(QStringLiteral("fixed")));
        // The replacing handler's connection still opens and runs queries after the first handler
        // is destroyed.
        QVERIFY(second.openDbConn());
        QSqlQuery q = second.createNewQuery();
        QVERIFY(q.exec(QStringLiteral("select 1")));
    }
    // Destroying the last handler that holds the name removes the entry.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("fixed")));
}

void TestDbHandler::openReusesAndCloses()
{
    Handler h(sqliteConfig(QStringLiteral("c.db")), nullptr);
    QVERIFY(!h.conn().isOpen());
    QVERIFY(h.openDbConn());
    // A second open on a connection that is already open also returns true.
    QVERIFY(h.openDbConn());
    QVERIFY(h.conn().isOpen());
    QCOMPARE(h.type(), QdBaseDbHandler::NoError);
    h.closeDbConn();
    QVERIFY(!h.conn().isOpen());
    h.flushLog();
    // Closing a connection that is open logs no warning; the second close below, on a closed
    // connection, logs the NOT OPEN line and still leaves it closed.
    QVERIFY(!readLog().contains(QStringLiteral("Database was NOT OPEN! -> Closing anyway")));
    h.closeDbConn();
    QVERIFY(!h.conn().isOpen());
    h.flushLog();
    QVERIFY(readLog().contains(QStringLiteral("Database was NOT OPEN! -> Closing anyway")));
    // Opens again after a close.
    QVERIFY(h.openDbConn());
}

void TestDbHandler::openErrorIsRecorded()
{
    // The folder missing-dir does not exist, so SQLite cannot create the file and the open fails.
    Handler h(sqliteConfig(QStringLiteral("missing-dir/x.db")), nullptr);
    QVERIFY(!h.openDbConn());
    QCOMPARE(h.type(), QdBaseDbHandler::OpenError);
    QVERIFY(!h.text().isEmpty());
    // The recorded text is the connection's own lastError text.
    QCOMPARE(h.text(), h.conn().lastError().text());
    h.flushLog();
    QVERIFY(readLog().contains(QStringLiteral("------ DB ERROR: ")));
    // resetError clears both the error type and the error text.
    h.resetError();
    QCOMPARE(h.type(), QdBaseDbHandler::NoError);
    QVERIFY(h.text().isEmpty());
}

void TestDbHandler::testConnection()
{
    Handler missing(sqliteConfig(QStringLiteral("none.db")), nullptr);
    // The error is set beforehand to show that a failed testConnection leaves it as it was.
    missing.setError(QdBaseDbHandler::ExecuteError, QStringLiteral("before"));
    QVERIFY(!missing.testConnection());
    // testConnection on a file that does not exist returns false and does not create the file.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("none.db"))));
    QCOMPARE(missing.type(), QdBaseDbHandler::ExecuteError); // untouched

    // An empty file is enough for SQLite to open, so testConnection succeeds and leaves the
    // connection closed again.
    QFile f(m_dir->filePath(QStringLiteral("there.db")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    Handler there(sqliteConfig(QStringLiteral("there.db")), nullptr);
    QVERIFY(there.testConnection());
    QVERIFY(!there.conn().isOpen());
    QCOMPARE(there.type(), QdBaseDbHandler::NoError);
}

void TestDbHandler::prepareAndExecuteErrors()
{
    Handler h(sqliteConfig(QStringLiteral("d.db")), nullptr);
    QVERIFY(h.openDbConn());
    QSqlQuery create = h.createNewQuery();
    QVERIFY(h.prepareQuery(create, QStringLiteral("create table t (id integer primary key, v text)")));
    QVERIFY(h.executeQuery(create));

    QSqlQuery bad = h.createNewQuery();
    // The misspelled keywords make prepare fail, which records PrepareError with the query's own
    // error text.
    QVERIFY(!h.prepareQuery(bad, QStringLiteral("selec nothing frm")));
    QCOMPARE(h.type(), QdBaseDbHandler::PrepareError);
    QCOMPARE(h.text(), bad.lastError().text());
    h.flushLog();
    QVERIFY(readLog().contains(QStringLiteral("PREPARE QUERY ERROR - got error: ")));

    QSqlQuery insert = h.createNewQuery();
    QVERIFY(h.prepareQuery(insert, QStringLiteral("insert into t (id, v) values (:id, :v)")));
    insert.bindValue(QStringLiteral(":id"), 1);
    // The value is bound and not pasted into the SQL, so its quote and semicolon are stored as
    // plain text; the select at the end reads it back unchanged, which also shows the table is
    // still there.
    insert.bindValue(QStringLiteral(":v"), QStringLiteral("x'); drop table t; --"));
    QVERIFY(h.executeQuery(insert));
    // After the earlier PrepareError, a successful prepare and execute leave NoError with an empty
    // text, so success clears the recorded error.
    QCOMPARE(h.type(), QdBaseDbHandler::NoError);
    QVERIFY(h.text().isEmpty());

    // The same key again violates the primary key.
    QVERIFY(!h.executeQuery(insert));
    QCOMPARE(h.type(), QdBaseDbHandler::ExecuteError);
    QCOMPARE(h.text(), insert.lastError().text());
    h.flushLog();
    QVERIFY(readLog().contains(QStringLiteral("EXECUTE QUERY ERROR - got error: ")));

    QSqlQuery check = h.createNewQuery();
    QVERIFY(check.exec(QStringLiteral("select v from t")));
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toString(), QStringLiteral("x'); drop table t; --"));
}

void TestDbHandler::commitAndRollback()
{
    Handler h(sqliteConfig(QStringLiteral("e.db")), nullptr);
    QVERIFY(h.openDbConn());
    QVERIFY(h.createNewQuery().exec(QStringLiteral("create table t (v integer)")));

    // The transaction is begun on the raw connection; commitAndClose commits it and then closes
    // the connection.
    QVERIFY(h.conn().transaction());
    QVERIFY(h.createNewQuery().exec(QStringLiteral("insert into t values (1)")));
    // commit-1 is only the label; since this commit goes through, no log line carries it, which is
    // checked further down.
    h.commitAndClose(QStringLiteral("commit-1"));
    QCOMPARE(h.type(), QdBaseDbHandler::NoError);
    QVERIFY(!h.conn().isOpen());

    QVERIFY(h.openDbConn());
    QVERIFY(h.conn().transaction());
    QVERIFY(h.createNewQuery().exec(QStringLiteral("insert into t values (2)")));
    // An error set before rollbackAndClose is kept: its type and text come through the rollback
    // unchanged.
    h.setError(QdBaseDbHandler::ExecuteError, QStringLiteral("why we roll back"));
    h.rollbackAndClose(QStringLiteral("second"));
    QVERIFY(!h.conn().isOpen());
    QCOMPARE(h.type(), QdBaseDbHandler::ExecuteError);
    QCOMPARE(h.text(), QStringLiteral("why we roll back"));

    // A commit without a transaction fails and still closes.
    QVERIFY(h.openDbConn());
    h.commitAndClose(QStringLiteral("third"));
    QCOMPARE(h.type(), QdBaseDbHandler::CommitError);
    QVERIFY(!h.text().isEmpty());
    QVERIFY(!h.conn().isOpen());

    h.flushLog();
    const QString log = readLog();
    // The rollback line names its label and says the transaction failed and is being rolled back.
    QVERIFY(log.contains(QStringLiteral("second")) &&
            log.contains(QStringLiteral("failed... rolling back transaction")));
    // The failed commit writes a line that starts with Transaction and names its label.
    QVERIFY(log.contains(QStringLiteral("Transaction ")) && log.contains(QStringLiteral("third")));
    // A commit that went through leaves no line (the label is one no path
    // of the log holds).
    QVERIFY(!log.contains(QStringLiteral("commit-1")));

    QVERIFY(h.openDbConn());
    QSqlQuery rows = h.createNewQuery();
    QVERIFY(rows.exec(QStringLiteral("select v from t")));
    QList<int> values;
    while (rows.next())
        values << rows.value(0).toInt();
    // Only row 1 is left, because the insert of row 2 was rolled back.
    QCOMPARE(values, QList<int>{1});
}

void TestDbHandler::timezoneStatement_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("timezone");
    QTest::addColumn<QString>("statement");
    // Each row gives the driver, the timezone and the statement expected; a null QString means no
    // statement at all: SQLite gets none, and a zone holding a quote is refused instead of
    // escaped.
    QTest::newRow("sqlite skips it") << "QSQLITE"
                                     << "Europe/Rome" << QString();
    QTest::newRow("postgres zone") << "QPSQL"
                                   << "Europe/Rome"
                                   << "set timezone to 'Europe/Rome'";
    QTest::newRow("postgres offset") << "QPSQL"
                                     << "+02:00"
                                     << "set timezone to '+02:00'";
    // An empty zone is not refused; it becomes an empty quoted value.
    QTest::newRow("postgres empty") << "QPSQL"
                                    << ""
                                    << "set timezone to ''";
    QTest::newRow("quote refused") << "QPSQL"
                                   << "UTC'; drop table t; --" << QString();
    // MySQL gets the same statement text as PostgreSQL.
    QTest::newRow("mysql zone") << "QMYSQL"
                                << "UTC"
                                << "set timezone to 'UTC'";
}

void TestDbHandler::timezoneStatement()
{
    QFETCH(QString, driver);
    QFETCH(QString, timezone);
    QFETCH(QString, statement);
    QCOMPARE(dbhTimezoneStatement(driver, timezone), statement);
}

DESKLINE_TEST_MAIN(TestDbHandler)
#include "tst_dbhandler.moc"
