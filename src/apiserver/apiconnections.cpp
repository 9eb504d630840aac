#include "apiconnections.h"

#include "uniqlogger.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// The peer's address of an accepted descriptor; null when unknown.
QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return QHostAddress();
    return QHostAddress(reinterpret_cast<const sockaddr *>(&peer));
}

// Bytes of the peer waiting to be read on a descriptor that no socket has
// taken over yet.
bool peerHasSpoken(qintptr descriptor)
{
    int waiting = 0;
    return ::ioctl(int(descriptor), FIONREAD, &waiting) == 0 && waiting > 0;
}

} // namespace

void ApiConnections::closeDescriptor(qintptr descriptor)
{
    const int fd = int(descriptor);
    if (fd < 0 || (::fcntl(fd, F_GETFD) == -1 && errno == EBADF))
        return;
    ::close(fd);
}

ApiConnections::ApiConnections(std::shared_ptr<Counts> counts, QObject *parent)
    : QObject(parent), counts(std::move(counts)), summaryTimer(this)
{
    clock.start();
    summaryTimer.setSingleShot(true);
    connect(&summaryTimer, &QTimer::timeout, this, &ApiConnections::writeSummary);
}

ApiConnections::~ApiConnections()
{
    disconnect(this, nullptr, nullptr, nullptr); // nobody is told any more
    closeAll();
}

void ApiConnections::accept(qintptr descriptor, quint64 id, const Settings &settings)
{
    --counts->queued;
    // The server listens on the local host only; anything else is refused
    // (a peer already gone has no address: it is simply closed).
    const QHostAddress peer = peerOf(descriptor);
    if (!peer.isLoopback()) {
        if (!peer.isNull())
            emit logMessage(UNQL::LOG_CRITICAL, QStringLiteral("Connection from a non-local address refused"));
        closeDescriptor(descriptor);
        --counts->open;
        emit connectionClosed(id);
        return;
    }
    auto *c = new Connection(settings.maxRequestBytes);
    c->id = id;
    c->descriptor = descriptor;
    c->settings = settings;
    c->timer = new QTimer(this);
    c->timer->setSingleShot(true);
    c->age.start();
    progress(c);
    limitSilent(SilentPlaces * settings.maxConnections - 1);
    connections.insert(id, c);
    silent.insert(id, c);
    connect(c->timer, &QTimer::timeout, this, [this, c] { onTimeout(c); });
    armTimer(c, settings.handshakeTimeoutMs);
    // Nothing more until the peer speaks.
    c->waiting = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(c->waiting, &QSocketNotifier::activated, this, [this, c] { adopt(c); });
}

void ApiConnections::adopt(Connection *c)
{
    // Inside the notifier's own signal: it goes afterwards.
    c->waiting->setEnabled(false);
    c->waiting->deleteLater();
    c->waiting = nullptr;
    const qintptr descriptor = c->descriptor;
    c->descriptor = -1;
    silent.remove(c->id);
    progress(c);
    if (connections.size() - silent.size() > c->settings.maxConnections && !makeRoom()) {
        // Every place holds a request being answered: this one waits outside.
        countUnserved(&Unserved::refused);
        closeDescriptor(descriptor);
        finish(c, true, false);
        return;
    }
    c->socket = new QSslSocket(this);
    if (!c->socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        emit logMessage(UNQL::LOG_CRITICAL,
                        QStringLiteral("Cannot take over an accepted connection: %1").arg(c->socket->errorString()));
        closeDescriptor(descriptor);
        finish(c, true, false);
        return;
    }

    // Small records (handshake tail, reply, close) go out at once instead of
    // waiting for the peer's delayed acknowledgement.
    c->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    connect(c->socket, &QSslSocket::readyRead, this, [this, c] { onReadyRead(c); });
    connect(c->socket, &QSslSocket::disconnected, this, [this, c] { finish(c, false); });
    connect(c->socket, &QAbstractSocket::errorOccurred, this, [this, c](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError) {
            unserved.lastError = c->socket->errorString();
            countUnserved(&Unserved::errors);
        }
        finish(c, true);
    });

    if (c->settings.plain) {
        onEncrypted(c);
        return;
    }
    connect(c->socket, &QSslSocket::encrypted, this, [this, c] { onEncrypted(c); });
    QSslConfiguration tls = c->socket->sslConfiguration();
    tls.setProtocol(QSsl::SecureProtocols);
    tls.setLocalCertificate(c->settings.certificate);
    tls.setPrivateKey(c->settings.privateKey);
    // Clients present no certificate: no trust store to build per connection.
    tls.setCaCertificates(QList<QSslCertificate>());
    c->socket->setSslConfiguration(tls);
    c->socket->startServerEncryption();
}

void ApiConnections::onEncrypted(Connection *c)
{
    progress(c);
    armTimer(c, c->settings.firstLineTimeoutMs);
}

bool ApiConnections::makeRoom()
{
    // Unanswered wrong credentials first, then the one that has not moved
    // for longest; never a request being answered.
    Connection *victim = nullptr;
    for (Connection *c : qAsConst(connections)) {
        if (!c->socket || (c->handedOn && !c->parked))
            continue;
        if (!victim || (c->parked && !victim->parked) ||
            (c->parked == victim->parked && c->progressMs < victim->progressMs))
            victim = c;
    }
    if (!victim)
        return false;
    finish(victim, true, false);
    return true;
}

void ApiConnections::limitSilent(int maxSilent)
{
    while (silent.size() > maxSilent) {
        // The oldest that has still sent nothing (the oldest of all when
        // every one has: those are taken over in a moment).
        Connection *victim = silent.first();
        for (Connection *c : qAsConst(silent)) {
            if (!peerHasSpoken(c->descriptor)) {
                victim = c;
                break;
            }
        }
        finish(victim, true, false);
    }
}

void ApiConnections::armTimer(Connection *c, int ms)
{
    // Never past the lifetime of a request that has not arrived yet.
    if (!c->handedOn)
        ms = int(qMin<qint64>(ms, qMax<qint64>(0, c->settings.lifetimeMs - c->age.elapsed())));
    c->timer->start(ms);
}

void ApiConnections::onReadyRead(Connection *c)
{
    const QByteArray chunk = c->socket->readAll();
    if (c->handedOn || chunk.isEmpty())
        return; // one request per connection: what follows it is dropped
    progress(c);
    const ApiProtocol::RequestBuffer::State state = c->buffer.append(chunk);
    if (state == ApiProtocol::RequestBuffer::Incomplete) {
        // Until the first line is in, the short deadline set at the
        // handshake keeps running, however the bytes trickle in.
        if (!c->firstLine && c->buffer.bytes().contains('\n'))
            c->firstLine = true;
        if (c->firstLine)
            armTimer(c, c->settings.idleTimeoutMs);
        return;
    }
    c->firstLine = true;
    c->handedOn = true;
    if (state == ApiProtocol::RequestBuffer::TooLarge) {
        emit logMessage(
            UNQL::LOG_WARNING,
            QStringLiteral("Local API request larger than %1 bytes refused").arg(c->settings.maxRequestBytes));
        c->replied = true;
        c->socket->write(ApiProtocol::tooLargeReply());
        armTimer(c, c->settings.idleTimeoutMs);
        c->socket->disconnectFromHost();
        return;
    }
    // Waiting for the server's answer, the reply and its delivery.
    armTimer(c, c->settings.idleTimeoutMs);
    emit requestReceived(c->id, c->socket->peerAddress().toString(), c->buffer.bytes());
}

void ApiConnections::sendReply(quint64 id, const QByteArray &reply)
{
    Connection *c = connections.value(id);
    if (c && c->socket && !c->replied) {
        c->replied = true;
        c->socket->write(reply);
        armTimer(c, c->settings.idleTimeoutMs); // the reply must leave in time
        emit replySent(id);
        c->socket->disconnectFromHost(); // sends what is pending, then closes
        return;
    }
    emit replySent(id);
}

void ApiConnections::onTimeout(Connection *c)
{
    if (c->handedOn)
        emit logMessage(UNQL::LOG_INFO, QStringLiteral("Local API connection closed: no reply in time"));
    // The others, closed before their request, are summed up.
    finish(c, true);
}

void ApiConnections::finish(Connection *c, bool abort, bool fromSocketSignal)
{
    if (!connections.contains(c->id) || connections.value(c->id) != c)
        return;
    connections.remove(c->id);
    if (!c->handedOn || c->parked)
        countUnserved(c->descriptor >= 0 ? &Unserved::silent : &Unserved::closed);
    c->timer->stop();
    c->timer->disconnect(this);
    if (c->waiting) {
        c->waiting->setEnabled(false);
        c->waiting->disconnect(this);
        c->waiting->deleteLater();
    }
    if (c->descriptor >= 0) {
        silent.remove(c->id);
        // Never taken over: reset at once, nothing left behind in the system.
        const linger reset{1, 0};
        ::setsockopt(int(c->descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        closeDescriptor(c->descriptor);
    }
    if (c->socket) {
        c->socket->disconnect(this);
        if (abort)
            c->socket->abort();
    }
    if (fromSocketSignal) {
        // Inside the socket's or the timer's own signal: delete them afterwards.
        if (c->socket)
            c->socket->deleteLater();
        c->timer->deleteLater();
    } else {
        delete c->socket;
        delete c->timer;
    }
    const quint64 id = c->id;
    delete c;
    --counts->open;
    emit connectionClosed(id);
}

void ApiConnections::countUnserved(int Unserved::*what)
{
    ++(unserved.*what);
    if (what == &Unserved::silent)
        ++unserved.closed;
    if (!summaryTimer.isActive())
        summaryTimer.start(SummaryMs);
}

void ApiConnections::writeSummary()
{
    QString text = QStringLiteral("Local API connections in the last %1 s: %2 closed before their request (%3 "
                                  "without a byte, %4 for want of a place)")
                       .arg(SummaryMs / 1000)
                       .arg(unserved.closed)
                       .arg(unserved.silent)
                       .arg(unserved.refused);
    if (unserved.errors)
        text += QStringLiteral(", %1 errors (the last: %2)").arg(unserved.errors).arg(unserved.lastError);
    unserved = Unserved();
    emit logMessage(UNQL::LOG_WARNING, text);
}

void ApiConnections::park(quint64 id)
{
    Connection *c = connections.value(id);
    if (!c || c->replied)
        return;
    c->parked = true;
    armTimer(c, c->settings.idleTimeoutMs);
}

void ApiConnections::closeAll()
{
    const QList<Connection *> all = connections.values();
    for (Connection *c : all)
        finish(c, true, false);
}
