// OpenSSL's state, for the process and for each of its threads.
//
// OpenSSL keeps an error queue and other state per thread, freed by a
// thread-specific destructor when the thread ends. Its own exit handler
// deletes the keys of that state: a thread that reaches its end after the
// handler has run (Qt's wait() and the thread pool's waitForDone() return
// before a thread's last steps) loses its state, and a thread that still
// works at exit uses state that is gone. The process therefore sets OpenSSL up
// without that handler, first thing, and each of our threads that used
// OpenSSL drops its state itself before anybody waits for it.
#pragma once

#include <QThread>

namespace OpenSslState
{

// The first step of the program's start and of every test's main: sets
// OpenSSL up with no clean-up at exit. Later set-ups (Qt's, on the first TLS
// socket) find it done and add no exit handler either.
void initForProcess();

// Frees what OpenSSL keeps for the calling thread (a later use makes it
// again). The last step of a task or thread of ours that used OpenSSL.
void dropThreadState();

} // namespace OpenSslState

// A thread whose event loop serves TLS sockets: once its loop has ended, the
// objects whose deletion was deferred to it are deleted and its OpenSSL state
// dropped, all before wait() returns.
class TlsWorkerThread : public QThread
{
public:
    using QThread::QThread;

protected:
    void run() override;
};
