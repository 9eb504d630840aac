#include "apiconnections.h"

#include "uniqlogger.h"

#include <QHostAddress>
#include <QRandomGenerator>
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

// Bytes of the peer waiting in the system to be read on a descriptor.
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
    : QObject(parent), counts(std::move(counts)), summaryTimer(this), admitTimer(this)
{
    clock.start();
    summaryTimer.setSingleShot(true);
    connect(&summaryTimer, &QTimer::timeout, this, &ApiConnections::writeSummary);
    admitTimer.setSingleShot(true);
    connect(&admitTimer, &QTimer::timeout, this, &ApiConnections::admitWaiting);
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
    enterStage(c);
    limitApart(SilentPlaces * settings.maxConnections - 1);
    connections.insert(id, c);
    apart.insert(id, c);
    connect(c->timer, &QTimer::timeout, this, [this, c] { onTimeout(c); });
    armTimer(c, settings.handshakeTimeoutMs);
    // Nothing more until the peer speaks.
    c->waiting = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(c->waiting, &QSocketNotifier::activated, this, [this, c] { onSpoke(c); });
}

void ApiConnections::onSpoke(Connection *c)
{
    // Inside the notifier's own signal: it goes afterwards.
    c->waiting->setEnabled(false);
    c->waiting->deleteLater();
    c->waiting = nullptr;
    if (!peerHasSpoken(c->descriptor)) {
        // Readable without a byte: the peer closed, or the connection failed.
        finish(c, true, false);
        return;
    }
    if (queue.isEmpty() && placed() >= c->settings.maxConnections &&
        choosePlace(c->settings).kind == ApiPlaces::Choice::Refuse) {
        // Every place holds a request being answered: this one waits outside.
        countUnserved(&Unserved::refused);
        finish(c, true, false);
        return;
    }
    c->state = Connection::Waiting;
    queue.append(c);
    admitWaiting();
}

ApiPlaces::Choice ApiConnections::choosePlace(const Settings &settings, Connection **victim) const
{
    QVector<ApiPlaces::Holder> holders;
    QVector<Connection *> holding;
    holders.reserve(placed());
    holding.reserve(placed());
    for (Connection *h : qAsConst(connections)) {
        if (h->state != Connection::Placed)
            continue;
        ApiPlaces::Holder holder;
        holder.sinceMs = h->stageSinceMs;
        if (h->parked)
            holder.stage = ApiPlaces::Holder::Refused;
        else if (h->handedOn)
            holder.stage = ApiPlaces::Holder::Answering;
        else if (h->encrypted)
            holder.stage = ApiPlaces::Holder::Request;
        else
            holder.stage = ApiPlaces::Holder::Handshake;
        holder.unread = holder.stage == ApiPlaces::Holder::Handshake && peerHasSpoken(h->socket->socketDescriptor());
        holders.append(holder);
        holding.append(h);
    }
    const ApiPlaces::Choice choice = ApiPlaces::choose(holders, clock.elapsed(), settings.graceMs);
    if (victim)
        *victim = choice.kind == ApiPlaces::Choice::TakePlaceOf ? holding.at(choice.holder) : nullptr;
    return choice;
}

void ApiConnections::admitWaiting()
{
    while (!queue.isEmpty()) {
        Connection *first = queue.first();
        if (placed() >= first->settings.maxConnections) {
            Connection *victim = nullptr;
            const ApiPlaces::Choice choice = choosePlace(first->settings, &victim);
            if (choice.kind == ApiPlaces::Choice::Wait)
                admitTimer.start(int(qBound<qint64>(1, choice.waitMs + 1, first->settings.graceMs)));
            // With every place answering a request, the next place free
            // comes when an answer has left.
            if (!victim)
                return;
            const quint64 id = first->id;
            queue.removeFirst();
            giveUpPlace(victim);
            if (!connections.contains(id))
                continue; // made room for in the meantime, and gone
        } else {
            queue.removeFirst();
        }
        place(first);
    }
    admitTimer.stop();
}

void ApiConnections::place(Connection *c)
{
    c->state = Connection::Placed;
    apart.remove(c->id);
    ++counts->placed;
    enterStage(c);
    const qintptr descriptor = c->descriptor;
    c->descriptor = -1;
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
    // The server's part of the handshake went out: from now on the peer
    // owes the next step.
    connect(c->socket, &QSslSocket::encryptedBytesWritten, this, [this, c] {
        if (!c->encrypted)
            enterStage(c);
    });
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
    c->encrypted = true;
    enterStage(c);
    armTimer(c, c->settings.firstLineTimeoutMs);
}

void ApiConnections::giveUpPlace(Connection *c)
{
    if (placesInDemand())
        setAside(c);
    else
        finish(c, true, false);
}

void ApiConnections::setAside(Connection *c)
{
    const qint64 left = c->settings.lifetimeMs - c->age.elapsed();
    // The socket goes, the connection stays: a copy of its descriptor
    // outlives the socket, which closes only its own.
    const int kept = left > 0 ? ::fcntl(int(c->socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0) : -1;
    if (kept < 0) {
        finish(c, true); // (maybe inside its timer's signal)
        return;
    }
    // What the peer sends meanwhile is never read: the system keeps little
    // of it.
    const int small = 1;
    ::setsockopt(kept, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    c->socket->disconnect(this);
    c->socket->abort();
    c->socket->deleteLater();
    c->socket = nullptr;
    c->descriptor = kept;
    c->state = Connection::Aside;
    --counts->placed;
    ++asideCount;
    countUnserved(&Unserved::aside);
    limitApart(SilentPlaces * c->settings.maxConnections - 1);
    apart.insert(c->id, c);
    // Closed at a moment drawn in the second half of what is left of its
    // lifetime: a crowd set aside at once does not come back at once.
    c->timer->start(int(left) - QRandomGenerator::global()->bounded(int(left / 2) + 1));
}

void ApiConnections::limitApart(int maxApart)
{
    while (apart.size() > maxApart) {
        // The oldest set aside, else the oldest that has still sent nothing
        // (else the oldest of all: the others are taken over in a moment).
        Connection *victim = nullptr;
        for (Connection *c : qAsConst(apart)) {
            if (c->state == Connection::Aside) {
                victim = c;
                break;
            }
        }
        for (auto it = apart.cbegin(); !victim && it != apart.cend(); ++it) {
            if (it.value()->state == Connection::Silent && !peerHasSpoken(it.value()->descriptor))
                victim = it.value();
        }
        if (!victim)
            victim = apart.first();
        if (victim->state == Connection::Waiting)
            countUnserved(&Unserved::refused);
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
    enterStage(c);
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
    switch (c->state) {
    case Connection::Waiting:
        countUnserved(&Unserved::refused);
        break;
    case Connection::Placed:
        if (c->handedOn && !c->parked) {
            emit logMessage(UNQL::LOG_INFO, QStringLiteral("Local API connection closed: no reply in time"));
            break;
        }
        // Its peer owes a step: set aside while the places are in demand.
        if (placesInDemand()) {
            setAside(c);
            admitWaiting();
            return;
        }
        break;
    case Connection::Silent:
    case Connection::Aside:
        break;
    }
    // The others, closed before their request, are summed up.
    finish(c, true);
}

void ApiConnections::finish(Connection *c, bool abort, bool fromSocketSignal)
{
    if (!connections.contains(c->id) || connections.value(c->id) != c)
        return;
    connections.remove(c->id);
    if (!c->handedOn || c->parked)
        countUnserved(c->state == Connection::Silent ? &Unserved::silent : &Unserved::closed);
    c->timer->stop();
    c->timer->disconnect(this);
    if (c->waiting) {
        c->waiting->setEnabled(false);
        c->waiting->disconnect(this);
        c->waiting->deleteLater();
    }
    switch (c->state) {
    case Connection::Waiting:
        queue.removeOne(c);
        break;
    case Connection::Aside:
        --asideCount;
        break;
    case Connection::Placed:
        --counts->placed;
        // A place is free.
        if (!queue.isEmpty())
            admitTimer.start(0);
        break;
    case Connection::Silent:
        break;
    }
    if (c->descriptor >= 0) {
        apart.remove(c->id);
        // Never taken over, or set aside: reset at once, nothing left behind
        // in the system.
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
                                  "without a byte, %4 for want of a place), %5 set aside while places were in "
                                  "demand")
                       .arg(SummaryMs / 1000)
                       .arg(unserved.closed)
                       .arg(unserved.silent)
                       .arg(unserved.refused)
                       .arg(unserved.aside);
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
    enterStage(c);
    armTimer(c, c->settings.idleTimeoutMs);
    // It may give way to a connection waiting for a place.
    if (!queue.isEmpty())
        admitTimer.start(0);
}

void ApiConnections::closeAll()
{
    admitTimer.stop();
    const QList<Connection *> all = connections.values();
    for (Connection *c : all)
        finish(c, true, false);
}
