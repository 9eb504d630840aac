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
// A write that fails (a full disk) loses what it can least: a row the
// working copy does not take (its folder is full) goes at once straight into
// the scrambled file, after what that file holds, with the rows of the copy
// it lacks, through memory; from then on the store works on the scrambled
// file alone (the copy is given up). So does a store whose working copy
// cannot be made at the open (the temporary folder is full, missing or not
// usable). A write-back of the working copy that failed is tried again after
// a quiet time that doubles with each failure, and a store closed while the
// scrambled file could not be written leaves its working copy for the next
// open; that is announced once (saveFailed()): the rows are on disk. Rows
// that neither the working copy nor the scrambled file takes are held in
// memory and tried again, which is announced once (historyFull()): they are
// lost unless room is made before the close, and then counted
// (takeLostRows()). A write-back of the working copy that its folder has no
// room for (no copy of it can be made) sends its rows straight into the
// scrambled file, as a row it refuses does; when that fails too, neither
// folder has room, which is announced as held rows are (historyFull()).
// The scrambled file's folder is locked while it is written, and any
// program of the user may hold that lock: it is waited for a short time at
// most (EncryptedSqliteDbHandler::LockWaitMs), and once found taken, rows
// and the close do not wait for it again until a write got it; a try after
// the quiet time does. Rows it keeps out of the file are held as when no
// folder has room, announced once (historyLocked()), and counted apart
// when the close loses them. Rows lost at a close the user was not told of
// (the process ended by a signal) are left counted beside the history file
// (keepLostCount()), and told by the next open (rowsLostEarlier()). A
// history that can be opened neither with a working copy nor alone (SQLite
// without its in-memory image functions) is left as it is and not opened,
// announced once (historyUnavailable()).
//
// Rows are written on the store's own writer thread, over a connection of
// its own, so a very long message or a flood never holds the window; the
// write-backs and the background reads of the history queue behind them.
#pragma once

#include "chatlostrows.h"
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

#include <atomic>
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
        // Waits `lockWaitMs` at most for the lock of the scrambled file's
        // folder; a working copy not written back is kept for the next open.
        bool close(int lockWaitMs);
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
    bool isOpen() const { return m_handler != nullptr || m_fileAlone; }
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
    // Reads what readWorkingCopy() reads from the scrambled history file
    // itself, through memory.
    static ReadResult readHistoryFile(const QString &file, const QString &username, const QString &pbxAddress);
    // The plain image of the history `plain` (a database as the history file
    // holds it; empty for none) with, after its rows, those of `workingCopy`
    // it lacks (none when empty), then the rows given, each row once, built
    // in memory (no room on any disk needed) into `image`; the error text,
    // empty on success.
    static QString historyImageWith(const QByteArray &plain, const QString &workingCopy, const QString &username,
                                    const QString &pbxAddress, const ChatMessageList &messages,
                                    const QList<QDateTime> &times, QByteArray *image);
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
    // The store works on the scrambled file alone, without a working copy.
    bool worksOnTheFileAlone() const { return m_fileAlone; }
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
    ChatLostRows takeLostRows();
    // Leaves beside the history file the numbers of rows lost at the close
    // that the user could not be told of, for the next open to tell: an
    // empty file named after each, which a full disk still takes where it
    // has a free entry. False when one could not be left.
    bool keepLostCount(const ChatLostRows &lost);
    // Rows lost at the close of earlier sessions, as left beside the history
    // file, read (and removed) by the last open; none once taken.
    ChatLostRows takeRowsLostEarlier();
    // Whether neither the working copy's folder nor the scrambled file's has
    // room (rows are held in memory alone, or a write-back could go
    // nowhere), not taken yet; once in the store's life.
    bool takeHistoryFull();
    // Whether rows are held in memory alone because another program held
    // the scrambled file's folder locked, not taken yet; once in the store's
    // life.
    bool takeHistoryLocked();
    // Whether the history could be opened neither with a working copy nor
    // alone, not taken yet; once in the store's life.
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
    // The history could be opened neither with a working copy nor alone,
    // for the first time in the store's life (takeHistoryUnavailable()).
    void historyUnavailable();
    // Neither folder has room, for the first time in the store's life
    // (takeHistoryFull()).
    void historyFull();
    // Rows are held in memory alone behind another program's lock, for the
    // first time in the store's life (takeHistoryLocked()).
    void historyLocked();
    // The open found rows lost at the close of earlier sessions
    // (takeRowsLostEarlier()).
    void rowsLostEarlier();

private:
    // What a write on the writer thread did.
    struct Outcome {
        QString error;          // what failed; empty when nothing did
        int rows = 0;           // the rows written or tried
        bool heldOnly = false;  // rows are held in memory alone
        bool noRoom = false;    // neither folder had room
        bool locked = false;    // another program held the scrambled file's folder locked
        bool intoFile = false;  // rows went straight into the scrambled file
        bool switched = false;  // ... and the working copy is given up
        quint64 generation = 0; // the last write the scrambled file holds when intoFile
    };
    bool createHandler();
    bool moveBrokenFileAside();
    // Opens the scrambled file alone (no working copy could be made).
    bool openFileAlone();
    void readLostCounts();
    void rowsWritten(bool saveNow);
    void checkpointFinished();
    // Queues the rows (after those not stored yet) for the writer thread.
    void queueRows(const ChatMessageList &messages, const QList<QDateTime> &times);
    // On the writer thread: the rows not stored yet, then these, into the
    // working copy; what it does not take goes straight into the scrambled
    // file (with the copy's rows the first time), and what that does not
    // take either waits for the next write. `generation` is the write's;
    // the scrambled file's lock is waited for `lockWaitMs` at most.
    Outcome storeRows(const QString &workingCopy, const ChatMessageList &messages, const QList<QDateTime> &times,
                      quint64 generation, int lockWaitMs);
    // On the writer thread: the scrambled file with, after what it holds,
    // the rows of `workingCopy` it lacks (none when empty) and these; the
    // store works on it alone from then on.
    Outcome storeIntoFile(const QString &workingCopy, const ChatMessageList &rows, const QList<QDateTime> &times,
                          quint64 generation, int lockWaitMs);
    // How long rows and the close wait for the scrambled file's lock: not
    // at all while another program was last found holding it.
    int rowsLockWait() const;
    void announceHeld(const Outcome &outcome);
    // On the window's thread: what a write did (rows or a write-back).
    void written(const Outcome &outcome);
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
    bool m_fullReported = false;
    bool m_fullUntaken = false;
    bool m_lockedReported = false;
    bool m_lockedUntaken = false;
    ChatLostRows m_lostRows;
    ChatLostRows m_lostEarlier;
    // The last write that reached for the scrambled file's lock found it
    // taken by another program (set by the writer thread, or the close).
    std::atomic<bool> m_lockTaken{false};
    // Set by the writer thread (or an open) when the store gives up its
    // working copy and works on the scrambled file alone.
    std::atomic<bool> m_fileAlone{false};
    // Rows not stored yet; only the writer thread touches them (and close(),
    // once it is idle).
    ChatMessageList m_unwrittenRows;
    QList<QDateTime> m_unwrittenTimes;
    QFutureWatcher<Outcome> m_checkpoint;
    quint64 m_writeGeneration = 0;      // one more for each write
    quint64 m_savedGeneration = 0;      // the last write in the scrambled file
    quint64 m_checkpointGeneration = 0; // the last write the running one holds
    QObject m_context;                  // receives what the writer reports
};
