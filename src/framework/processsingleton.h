// Single-instance guard. A copy owns the key while it holds the lock of the
// key's file in the user's own runtime directory (0700, owned by the user):
// the lock goes with the process, also when it is killed, so a stale record
// never keeps a new copy out nor lets a second one in, and another user's
// copies never meet ours. The first 8 bytes of the file record the owner's
// process id (0: none), for the log and for whoever looks.
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// Thrown by the ProcessSingleton constructor when another copy owns the key.
class ProcessSingletonAlreadyInUseException
{
};

// Platform-specific answer to "is this process id a live copy of us?".
class OsalProcessLivenessImpl
{
public:
    virtual ~OsalProcessLivenessImpl() = default;
    virtual bool isAlive(qint64 pid) = 0;
};

class OsalProcessLiveness
{
public:
    OsalProcessLiveness();
    ~OsalProcessLiveness();
    OsalProcessLiveness(const OsalProcessLiveness &) = delete;
    OsalProcessLiveness &operator=(const OsalProcessLiveness &) = delete;

    // False when the platform has no implementation.
    bool isAlive(qint64 pid);

private:
    std::unique_ptr<OsalProcessLivenessImpl> m_impl;
};

class ProcessSingleton
{
public:
    // Bytes of the record at the start of the file.
    static constexpr int RecordSize = 8;

    // Opens the key's file and claims it; throws
    // ProcessSingletonAlreadyInUseException when another copy holds it.
    explicit ProcessSingleton(const QString &key);
    ~ProcessSingleton();
    ProcessSingleton(const ProcessSingleton &) = delete;
    ProcessSingleton &operator=(const ProcessSingleton &) = delete;

    // The key's file: in the user's runtime directory (XDG_RUNTIME_DIR);
    // empty when the environment names none, or none that is the user's own.
    static QString lockFilePath(const QString &key);

    // True when another copy holds the key; otherwise this process holds it
    // and is recorded as the owner.
    bool alreadyInUse();
    // The recorded owner (0: none, or the file is not usable).
    qint64 readProcessPidFromShMem();
    void writeProcessPidToShMem(qint64 pid);

    // The file was opened and locked or found locked: the guard is working.
    bool isUsable() const { return m_fd >= 0; }
    bool isInUse() const { return m_inUse; }

private:
    QString m_key;
    int m_fd = -1;
    bool m_inUse = false;
};
