// OpenSSL in the process: its libraries, opened at the first step that needs
// them, and its state, for the process and for each of its threads.
//
// The program is linked with no OpenSSL library, so a start maps none before
// the window's first paint. Qt's network module opens them itself when the
// first TLS object is used; libzip and the media module's SIP stack bring the
// crypto library with them. Whoever comes first sets OpenSSL up, and the
// process needs the set-up without OpenSSL's exit handler: that handler
// deletes the keys of OpenSSL's per-thread state (an error queue and more,
// freed by a thread-specific destructor when the thread ends), so a thread
// that reaches its end after it has run (Qt's wait() and the thread pool's
// waitForDone() return before a thread's last steps) loses its state, and a
// thread that still works at exit uses state that is gone. Every user of
// OpenSSL therefore goes through initForProcess() (a user of Qt's TLS through
// initForQt()) before its first use, and each of our threads that used
// OpenSSL drops its state itself before anybody waits for it.
#pragma once

#include <QString>
#include <QThread>

namespace OpenSslState
{

// Opens OpenSSL's crypto library, the very file Qt's network module will open
// for its TLS (found as it finds it, tls/opensslfiles.h), and sets OpenSSL up
// with no clean-up at exit; later set-ups (Qt's, the SIP stack's) find it done
// and add no exit handler either. Once per process, on whichever thread comes
// first (the others wait for it); later calls return at once. The first step
// of every user of OpenSSL: libzip's loader, the media module's loader, and
// every test's main. False when there is no such library (no TLS then).
bool initForProcess();

// initForProcess(), then Qt's own TLS set-up on that library. The first step
// of a user of Qt's TLS, before its first certificate, key, configuration or
// socket: the PBX's trust loader, the TLS server (the local API), the
// updater. True when Qt can do TLS.
bool initForQt();

// The file initForProcess() opened; empty before it did, or when there was
// none. Opens nothing.
QString libraryFile();

// Frees what OpenSSL keeps for the calling thread (a later use makes it
// again). The last step of a task or thread of ours that used OpenSSL; does
// nothing in a process that never opened it, and opens nothing.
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
