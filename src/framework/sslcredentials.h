// A decoded certificate and its private key, as a TLS server presents them.
#pragma once

#include <QSslCertificate>
#include <QSslKey>

struct SslCredentials {
    QSslCertificate certificate;
    QSslKey privateKey;
};
