// Keeps the lines that one kind of message from outside writes to the
// program's log within bounds, so that a peer sending thousands of them
// cannot push the lines that matter out of the log at its rotation: the
// first `lines` messages of each window of `windowMs` get their lines; those
// beyond are only counted, and when the window ends one line says how many
// there were.
//
//     if (m_receivedLog.admit())
//         logLine(UNQL::LOG_DBG) << "Chat message" << msg.id << "from" << msg.exten;
//
// What comes in batches whose size depends on the machine's speed (rows
// stored a batch at a time) is only tallied: one line a window says how many
// there were, however many batches brought them.
//
//     m_storedLog.tally(rows.size());
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class LogQuota : public QObject
{
    Q_OBJECT
public:
    // What suits lines written for each message of a peer.
    static constexpr int Lines = 20;
    static constexpr int WindowMs = 10000;

    // `what` names the messages in the summary line ("chat messages received").
    LogQuota(QString what, int lines, int windowMs, QObject *parent = nullptr);
    ~LogQuota() override;

    // Counts `count` more messages; true when their lines may be written.
    bool admit(int count = 1);
    // Counts `count` more messages for the window's line alone.
    void tally(int count);
    // Messages counted but not logged in the window running now.
    int unlogged() const { return m_unlogged; }

private:
    void closeWindow();

    const QString m_what;
    const int m_lines;
    const int m_windowMs;
    int m_logged = 0;
    int m_unlogged = 0;
    int m_tallied = 0;
    QTimer m_window;
};
