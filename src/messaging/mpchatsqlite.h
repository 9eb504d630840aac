// Chat history store: every chat message the client has shown, kept in one
// scrambled SQLite file ("chat.db" in the settings directory) shared by every
// PBX account used on this computer. Rows carry the PBX user name and address
// and reads are filtered by both.
//
// The file is revealed into a private working copy while the store is open.
// Written rows reach the scrambled file at checkpoint(): the owner asks for
// one after a batch of history and the store's own timer after a quiet time
// while rows are waiting, so a crash or a kill loses at most the last few
// seconds. A checkpoint copies the working copy and scrambles it on a worker
// thread while the window goes on writing; the scrambled file is replaced
// only once the new one is complete. A working copy left behind by a process
// that no longer runs is taken back at the next open of the same file.
//
// A write that fails (a full disk) loses nothing: rows the working copy did
// not take are tried again with the next write, a checkpoint that failed is
// tried again after a quiet time that doubles with each failure, and a store
// closed while the scrambled file could not be written leaves its working
// copy for the next open. Rows the working copy still does not take at the
// close go straight into the scrambled file, with all the copy holds, through
// memory (its folder may be full while the settings folder has room); only
// when that file cannot be written either are they lost, and counted
// (takeLostRows()). The first failure in the store's life is announced
// (saveFailed()). A history whose working copy cannot be made (the temporary
// folder is full or missing) is left as it is and not opened, announced once
// (historyUnavailable()).
//
// Rows are written on the store's own writer thread, over a connection of
// its own, so a very long message or a flood never holds the window; the
// write-backs and the background reads of the history queue behind them.
#pragma once

#include "ctilibtypes.h"
#include "framework/encryptedsqlitedbhandler.h"

#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QSqlError>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <memory>

class MPChatSqlite : public QObject
{
    Q_OBJECT
public:
    // The text form of every stored time; it is also the sort key.
    static const QString TimeFormat; // "yyyy-MM-ddThh:mm:ss.zzzZ"

    class MPChatSqliteDbHandler : public EncryptedSqliteDbHandler
    {
    public:
        MPChatSqliteDbHandler(const DbhConfig &config, const QString &username, const QString &pbxAddress,
                              QObject *parent = nullptr);
        ~MPChatSqliteDbHandler() override;

        bool open();
        bool close();
        bool getChatEntries(ChatMessageList &list);
        bool saveChatEntry(const ChatMessage &msg, const QDateTime &time);
        // Many rows in one transaction; false (and nothing written) on any failure.
        bool saveChatEntries(const ChatMessageList &messages, const QList<QDateTime> &times);
        bool deleteDataOlderThan(const QDateTime &cutoff);

        QString workingCopyPath() const { return workingFilePath; }
        QString scrambledFilePath() const { return encryptedFilePath; }
        QString lastErrorText() const { return errorText; }

    private:
        bool tableExists();
        // An error of the working copy's disk (full, failing) is told as a
        // working copy that could not be made (workingCopyFailed()).
        void noteDiskError(const QSqlError &error);
        void bindCommon(QSqlQuery &query, const ChatMessage &msg, const QDateTime &time);

        QString m_username;
        QString m_pbxAddress;
    };

    // A closed store: open() names the file and the account later.
    MPChatSqlite();
    // The store of `username` on `pbxaddress` in `dbPath`, opened.
    MPChatSqlite(const QString &dbPath, const QString &username, const QString &pbxaddress);
    ~MPChatSqlite();
    MPChatSqlite(const MPChatSqlite &) = delete;
    MPChatSqlite &operator=(const MPChatSqlite &) = delete;

    bool open();
    // Closes the history open, if any, and opens that of `username` on
    // `pbxaddress` in `dbPath`.
    bool open(const QString &dbPath, const QString &username, const QString &pbxaddress);
    // Waits for the rows on their way and writes the scrambled file back.
    void close();
    bool isOpen() const { return m_handler != nullptr; }
    bool deleteOldData();
    bool readDBChat();
    struct ReadResult {
        bool ok = false;
        ChatMessageList list; // oldest first
        QString error;
    };
    // Reads what readDBChat() reads (rows stored so far), on a worker thread
    // over a connection of its own, while the window goes on.
    QFuture<ReadResult> readInBackground() const;
    static ReadResult readWorkingCopy(const QString &workingCopy, const QString &username, const QString &pbxAddress);
    // Stores the rows in one transaction over a connection of its own; the
    // error text, empty on success.
    static QString writeRows(const QString &workingCopy, const QString &username, const QString &pbxAddress,
                             const ChatMessageList &messages, const QList<QDateTime> &times);
    // The plain image of the working copy's history with the rows after it,
    // built in memory (no room on any disk needed) into `image`; the error
    // text, empty on success.
    static QString imageWithRows(const QString &workingCopy, const QString &username, const QString &pbxAddress,
                                 const ChatMessageList &messages, const QList<QDateTime> &times, QByteArray *image);
    bool insertChatMessage(const ChatMessage &msg, const QDateTime &time);
    // Inserts a batch in one transaction; with `saveNow` the scrambled file
    // is written back at once (in the background), else after the quiet time.
    bool insertChatMessages(const ChatMessageList &messages, const QList<QDateTime> &times, bool saveNow = true);
    // Starts writing pending rows into the scrambled file in the background
    // (one write at a time; rows stored meanwhile go with the next one).
    // False without a database.
    bool checkpoint();
    // Rows not yet in the scrambled file.
    bool hasPendingWrites() const { return m_savedGeneration != m_writeGeneration; }
    // Rows or a write-back on their way to disk.
    bool isWriting() const { return m_writesInFlight > 0 || m_checkpoint.isRunning(); }
    // Quiet time after a single insert before the scrambled file is written.
    void setCheckpointDelay(int msecs) { m_quietMs = msecs; }
    int checkpointDelay() const { return m_quietMs; }
    // The longest wait before a failed write is tried again.
    static constexpr int MaxRetryDelayMs = 300000;
    // Whether a write failed that was not taken yet: once in the store's
    // life, the first time one fails.
    bool takeSaveFailure();
    // Rows lost at a close since last taken: neither the working copy nor
    // the scrambled file could take them.
    int takeLostRows();
    // Whether the history could not be opened for want of a working copy,
    // not taken yet; once in the store's life.
    bool takeHistoryUnavailable();

    QString fileName() const { return m_file; }
    QString user() const { return m_user; }
    QString pbxAddress() const { return m_pbxAddress; }
    // Where an unreadable history was moved at the last open (empty when none).
    QString brokenFileMovedTo() const { return m_brokenMovedTo; }

    // Filled by readDBChat(), oldest first.
    ChatMessageList messageList;

    static int directionToStore(int direction);
    static int directionFromStore(int stored);

signals:
    // A write of the history failed for the first time in the store's life
    // (takeSaveFailure()).
    void saveFailed();
    // The history could not be opened for want of a working copy, for the
    // first time in the store's life (takeHistoryUnavailable()).
    void historyUnavailable();

private:
    bool createHandler();
    bool moveBrokenFileAside();
    void rowsWritten(bool saveNow);
    void checkpointFinished();
    // Queues the rows (after those the working copy has not taken yet) for
    // the writer thread.
    void queueRows(const ChatMessageList &messages, const QList<QDateTime> &times);
    // On the writer thread: the rows not taken yet, then these; what the
    // working copy does not take waits for the next write. The error text.
    QString writeWithUnwritten(const QString &workingCopy, const QString &username, const QString &pbxAddress,
                               const ChatMessageList &messages, const QList<QDateTime> &times);
    void writeFailed();
    void startCheckpointTimer();

    QString m_file;
    QString m_user;
    QString m_pbxAddress;
    QString m_brokenMovedTo;
    std::unique_ptr<MPChatSqliteDbHandler> m_handler;
    // Writes, write-backs and background reads run one after the other on
    // this pool's single thread, away from the window.
    QThreadPool m_writer;
    int m_writesInFlight = 0;
    QTimer m_checkpointTimer;
    int m_quietMs;
    int m_failedWrites = 0; // in a row: the retry waits longer
    bool m_saveFailureReported = false;
    bool m_saveFailureUntaken = false;
    bool m_unavailableReported = false;
    bool m_unavailableUntaken = false;
    int m_lostRows = 0;
    // Rows the working copy did not take; only the writer thread touches
    // them (and close(), once it is idle).
    ChatMessageList m_unwrittenRows;
    QList<QDateTime> m_unwrittenTimes;
    QFutureWatcher<QString> m_checkpoint; // the error text, empty on success
    quint64 m_writeGeneration = 0;        // one more for each write
    quint64 m_savedGeneration = 0;        // the last write in the scrambled file
    quint64 m_checkpointGeneration = 0;   // the last write the running one holds
    QObject m_context;                    // receives what the writer reports
};
