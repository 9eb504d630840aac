/*
 * Runs the TCP server that wraps each accepted connection in a server-side TLS socket, or a plain
 * one, and queues it for the owner. The constructor makes the file and console loggers first, so a
 * plain-mode server logs too. Outside plain mode it then sets up the TLS library and fixes the
 * credentials that every connection will present. Those are the configuration's decoded pair, or
 * else what readCredentials() gets from the files. incomingConnection() applies those credentials,
 * connects the error slots, starts the handshake and queues the socket. onSslErrors() logs each
 * handshake error and applies the policy that decideSslErrors() computes.
 */
#include "sslserver.h"

#include "tls/opensslstate.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Closes a descriptor that no socket object adopted. Qt closes it itself on
// some of its failure paths, so only a descriptor that is still open is closed.
void closeUnadoptedDescriptor(qintptr descriptor)
{
    // A negative descriptor names nothing, so there is nothing to close.
    if (descriptor < 0)
        return;
    const int fd = int(descriptor);
    // F_GETFD fails with EBADF only when the descriptor is no longer open; any other outcome still
    // closes it.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
        return;
    ::close(fd);
}

// An empty path, or a file that cannot be opened, gives empty bytes, which decode to a null
// certificate or key.
QByteArray readAll(const QString &path)
{
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Covers both the peer's own self-signed certificate and a self-signed certificate further up its
// chain.
bool isSelfSignedError(const QSslError &e)
{
    return e.error() == QSslError::SelfSignedCertificate || e.error() == QSslError::SelfSignedCertificateInChain;
}

} // namespace

SslServer::SslServer(const QdServerConfig &cfg, QObject *parent) : QTcpServer(parent), config(cfg)
{
    UniqLogger *ul = UniqLogger::instance(config.loggerName, 0);
    int status = UniqLogger::DEFAULT_OK;
    fileLogger.reset(ul->createFileLogger(QStringLiteral("SSL"), config.logFileName, config.writerConfig, status));
    consoleLogger.reset(
        ul->createConsoleLogger(QStringLiteral("SSL"), UNQL::ConsoleColorScheme(), WriterConfig(), status));
    // Plain mode skips the TLS setup, so `presented` stays empty and credentials() returns a null
    // pair.
    if (config.plainConnections)
        return;
    OpenSslState::initForQt();
    // Both halves must be set; if only one is, both are read from the files instead.
    if (!config.certificate.isNull() && !config.privateKey.isNull())
        presented = {config.certificate, config.privateKey};
    else
        presented = readCredentials(config);
}

SslCredentials SslServer::readCredentials(const QdServerConfig &config)
{
    OpenSslState::initForQt();
    SslCredentials read;
    // Only PEM is decoded; a DER file gives a null certificate here.
    read.certificate = QSslCertificate(readAll(config.certificatePath), QSsl::Pem);
    // An RSA key or an elliptic-curve one, whichever the file holds.
    const QByteArray key = readAll(config.privateKeyPath);
    // RSA is tried before EC and the first non-null key wins. When neither algorithm decodes, the
    // key stays null, and incomingConnection() logs it for each connection.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        read.privateKey = QSslKey(key, algorithm, QSsl::Pem, QSsl::PrivateKey, config.keyPassPhrase);
        if (!read.privateKey.isNull())
            break;
    }
    return read;
}

SslServer::~SslServer() = default;

void SslServer::logLine(int priority, const QString &text)
{
    // A logger that could not be created is null and is skipped, so one failed logger does not
    // silence the other.
    for (Logger *log : {fileLogger.get(), consoleLogger.get()}) {
        if (log)
            *log << UNQL::LogMessagePriorityType(priority) << text << UNQL::eom;
    }
}

void SslServer::logLine(int priority, const QString &text, const QString &value)
{
    for (Logger *log : {fileLogger.get(), consoleLogger.get()}) {
        if (log)
            *log << UNQL::LogMessagePriorityType(priority) << text << value << UNQL::eom;
    }
}

bool SslServer::listen()
{
    if (config.portMode != 1) {
        // Refused before the cast to quint16, which would wrap: 70000 would become 4464.
        if (config.port < 0 || config.port > 65535)
            return false;
        return QTcpServer::listen(config.address, quint16(config.port));
    }
    return listenOnRange(config.address, config.firstPort, config.lastPort);
}

// The quint16 values widen to int, so listenOnRange() treats them by the same range rule as the
// configuration's.
bool SslServer::listen(const QHostAddress &address, quint16 firstPort, quint16 lastPort)
{
    return listenOnRange(address, firstPort, lastPort);
}

bool SslServer::listen(const QHostAddress &address, quint16 port)
{
    return QTcpServer::listen(address, port);
}

bool SslServer::listenOnRange(const QHostAddress &address, int firstPort, int lastPort)
{
    // An empty or reversed range tries nothing; for example firstPort 5000 with lastPort 5000
    // fails at once.
    if (lastPort <= firstPort)
        return false;
    // Counted in a full int and bounded by the highest port, so a range that
    // reaches past 65535 ends there instead of wrapping round to port 0.
    const int end = qMin(lastPort, 65536);
    // A negative start is raised to 0. Port 0 lets the system choose any port, so such a range
    // succeeds on its first try. With the defaults 1025 and 65535, ports 1025 to 65534 are tried
    // in turn.
    for (int p = qMax(firstPort, 0); p < end; ++p) {
        if (QTcpServer::listen(address, quint16(p)))
            return true;
    }
    return false;
}

void SslServer::setLogLevel(int level)
{
    // Only the file logger's verbosity changes; the console logger keeps the level it was created
    // with.
    if (fileLogger)
        fileLogger->setVerbosityAcceptedLevel(level);
}

void SslServer::incomingConnection(qintptr socketDescriptor)
{
    // The socket has no parent: it is deleted here on the failure paths, otherwise whoever takes
    // it from the queue owns it.
    auto *socket = new QSslSocket();
    socket->setProtocol(QSsl::AnyProtocol);

    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        logLine(UNQL::LOG_CRITICAL, QStringLiteral("Invalid set socket descriptor operation"));
        qCritical("%s Could not set socket descriptor!!! ", Q_FUNC_INFO);
        delete socket;
        // The descriptor was accepted for us: nobody else will close it.
        closeUnadoptedDescriptor(socketDescriptor);
        return;
    }

    // An empty peer address is taken to mean the peer has already gone. Such a socket is neither
    // queued nor announced, and is deleted later.
    if (socket->peerAddress().toString().isEmpty()) {
        logLine(UNQL::LOG_CRITICAL, QStringLiteral("Connecting socket seems to be disconnected: aborting!"));
        qCritical("%s #########> Connecting socket seems to be disconnected: aborting!", Q_FUNC_INFO);
        socket->abort();
        socket->close();
        socket->deleteLater();
        return;
    }

    // Registering the enum lets errorOccurred carry it over a queued connection between threads.
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    connect(socket, &QAbstractSocket::errorOccurred, this, &SslServer::onSocketError);

    // Plain sockets get no sslErrors connection and no certificate, since no handshake will run on
    // them.
    if (config.plainConnections) {
        addPendingConnection(socket);
        emit connectedClient();
        return;
    }

    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this, &SslServer::onSslErrors);

    // The credentials must be in place before startServerEncryption(), or the handshake would have
    // nothing to present.
    socket->setLocalCertificate(presented.certificate);
    socket->setPrivateKey(presented.privateKey);

    // A blacklisted certificate or a null key is only logged; the handshake is still started.
    if (socket->localCertificate().isBlacklisted())
        logLine(UNQL::LOG_CRITICAL, QStringLiteral("BlackListed certificate"), config.certificatePath);
    if (socket->privateKey().isNull())
        logLine(UNQL::LOG_CRITICAL, QStringLiteral("Invalid private key (NULL)"), config.privateKeyPath);

    socket->startServerEncryption();
    addPendingConnection(socket);
    emit connectedClient();
}

void SslServer::onSocketError(QAbstractSocket::SocketError)
{
    // sender() is null, or not a socket, when the slot is called directly instead of through a
    // signal.
    auto *socket = qobject_cast<QAbstractSocket *>(sender());
    if (!socket) {
        logLine(UNQL::LOG_CRITICAL, QStringLiteral("Socket error event received but the socket is invalid (null)"));
        return;
    }
    // The two-argument arg() fills %1 and %2 together; the second arg() then puts the port into
    // %3.
    logLine(UNQL::LOG_WARNING, QStringLiteral("Server reports error: %1 / peer address: %2:%3")
                                   .arg(socket->errorString(), socket->peerAddress().toString())
                                   .arg(socket->peerPort()));
}

SslServer::SslErrorDecision SslServer::decideSslErrors(const QList<QSslError> &errors, bool acceptSelfSigned,
                                                       bool ignoreAllSslErrors)
{
    SslErrorDecision decision;
    // The flag is copied as given. toIgnore is filled on its own terms and may hold entries even
    // when ignoreAll is set.
    decision.ignoreAll = ignoreAllSslErrors;
    if (!acceptSelfSigned)
        return decision;
    // Example: errors [SelfSignedCertificate, HostNameMismatch] with acceptSelfSigned gives
    // toIgnore [SelfSignedCertificate], so the mismatch still counts.
    for (const QSslError &e : errors) {
        if (isSelfSignedError(e))
            decision.toIgnore.append(e);
    }
    return decision;
}

void SslServer::onSslErrors(const QList<QSslError> &errors)
{
    // NoError entries are skipped, and the logging runs even when the sender turns out not to be a
    // socket.
    for (const QSslError &e : errors) {
        if (e.error() == QSslError::NoError)
            continue;
        logLine(UNQL::LOG_CRITICAL, QStringLiteral("Server reports SSL error:"), e.errorString());
        if (config.acceptSelfSigned && isSelfSignedError(e))
            logLine(UNQL::LOG_INFO, QStringLiteral("Client certificate is untrusted but we're ok with that"));
    }
    const SslErrorDecision decision = decideSslErrors(errors, config.acceptSelfSigned, config.ignoreAllSslErrors);

    auto *socket = qobject_cast<QSslSocket *>(sender());
    if (!socket)
        return;
    if (!decision.ignoreAll) {
        logLine(UNQL::LOG_WARNING, QStringLiteral("Ignoring some SSL errors..."));
        // An empty list is not passed on, so no error is ignored in that case.
        if (!decision.toIgnore.isEmpty())
            socket->ignoreSslErrors(decision.toIgnore);
    } else {
        logLine(UNQL::LOG_WARNING, QStringLiteral("There were SSL errors but server is configured to ignore them all"));
        // The call with no argument ignores every error of this handshake.
        socket->ignoreSslErrors();
    }
}
