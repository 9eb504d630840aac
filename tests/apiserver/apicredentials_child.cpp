// Reads the local API server's credentials the way the window does (on the
// global thread pool, ahead of the log-in), waits for the pool as a test's
// main does and returns: 0 when both were decoded. OpenSSL is set up by the
// reading itself, as in the program. Run by tst_credentialsthreadend with the
// thread-end fixture preloaded.
#include "apiserver/apicredentials.h"
#include "desklineresources.h"

#include <QCoreApplication>
#include <QThreadPool>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    initDesklineResources();
    QFuture<SslCredentials> read = ApiCredentials::readInBackground();
    const SslCredentials credentials = read.result();
    QThreadPool::globalInstance()->waitForDone(30000);
    return credentials.certificate.isNull() || credentials.privateKey.isNull() ? 1 : 0;
}
