#include "opensslstate.h"

#include <QCoreApplication>
#include <QEvent>

#include <openssl/crypto.h>

namespace OpenSslState
{

void initForProcess()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

void dropThreadState()
{
    OPENSSL_thread_stop();
}

} // namespace OpenSslState

void TlsWorkerThread::run()
{
    exec();
    // Qt deletes these after run() returns, and deleting a TLS socket uses
    // OpenSSL again: done here, before the state goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenSslState::dropThreadState();
}
