#include "apicredentials.h"

#include "tls/opensslstate.h"

#include <QThreadPool>
#include <QtConcurrent>

namespace ApiCredentials
{

QdServerConfig files()
{
    QdServerConfig config;
    config.certificatePath = QStringLiteral(":/cert/MCTI-Client-Desktop.cert.pem");
    config.privateKeyPath = QStringLiteral(":/cert/MCTI-Client-Desktop.key.pem");
    config.keyPassPhrase = QByteArray();
    return config;
}

QFuture<SslCredentials> readInBackground()
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [] {
        SslCredentials read = SslServer::readCredentials(files());
        // The pool's threads are waited for with no regard to their state.
        OpenSslState::dropThreadState();
        return read;
    });
}

} // namespace ApiCredentials
