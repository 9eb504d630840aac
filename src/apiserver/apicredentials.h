// The local API server's certificate and private key: resources of the
// program's own.
#pragma once

#include "framework/sslcredentials.h"
#include "framework/sslserver.h"

#include <QFuture>

namespace ApiCredentials
{

// The resource files, as a server configuration names them.
QdServerConfig files();

// Decodes them on a worker of the global thread pool, ahead of the log-in
// that starts the server; the worker drops its OpenSSL state when done.
QFuture<SslCredentials> readInBackground();

} // namespace ApiCredentials
