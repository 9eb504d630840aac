#include "apiconnections.h"

#include "apigate.h"
#include "uniqlogger.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QSslSocket>

#include <unistd.h>

ApiConnections::ApiConnections(ApiGate &gate, const Settings &settings, std::shared_ptr<ApiCounts> counts)
    : gate(gate), settings(settings), counts(std::move(counts)), admitTimer(this)
{
    tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::SecureProtocols);
    tls.setLocalCertificate(settings.certificate);
    tls.setPrivateKey(settings.privateKey);
    // Clients present no certificate: no trust store to build per connection.
    tls.setCaCertificates(QList<QSslCertificate>());
    admitTimer.setSingleShot(true);
    connect(&admitTimer, &QTimer::timeout, this, &ApiConnections::admitWaiting);
}

ApiConnections::~ApiConnections()
{
    disconnect(this, nullptr, nullptr, nullptr); // nobody is told any more
    closeAll();
}

void ApiConnections::hand(ApiLink link)
{
    {
        QMutexLocker lock(&inboxLock);
        inbox.push_back(std::move(link));
        ++held;
        if (inboxPosted)
            return;
        inboxPosted = true;
    }
    QMetaObject::invokeMethod(
        this, [this] { takeInbox(); }, Qt::QueuedConnection);
}

void ApiConnections::takeInbox()
{
    std::vector<ApiLink> taken;
    {
        QMutexLocker lock(&inboxLock);
        taken.swap(inbox);
        inboxPosted = false;
    }
    for (ApiLink &link : taken) {
        if (waiting.empty() && connections.size() >= settings.places) {
            Connection *victim = nullptr;
            if (choosePlace(&victim).kind == ApiPlaces::Choice::Refuse) {
                // Every place holds a request being answered: this one is
                // closed at once.
                ++counts->unservedClosed;
                link.close(ApiLink::Reset);
                --held;
                continue;
            }
        }
        waiting.push_back(std::move(link));
    }
    admitWaiting();
}

void ApiConnections::admitWaiting()
{
    admitTimer.stop();
    const qint64 now = ApiLink::nowMs();
    // Past the deadline of their handshake before it could start: closed.
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (now - it->acceptedMs() < settings.handshakeTimeoutMs) {
            ++it;
            continue;
        }
        ++counts->unservedClosed;
        it->close(ApiLink::Reset);
        it = waiting.erase(it);
        --held;
    }
    qint64 retryMs = -1;
    // A few at a time: what the connections in places have sent meanwhile
    // (the end of a handshake, a request) is read between, before any of
    // them is judged to owe its step.
    int placedNow = 0;
    while (!waiting.empty()) {
        if (placedNow == PlacesPerTurn) {
            retryMs = 0;
            break;
        }
        ++placedNow;
        if (connections.size() >= settings.places) {
            Connection *victim = nullptr;
            const ApiPlaces::Choice choice = choosePlace(&victim);
            if (choice.kind == ApiPlaces::Choice::Wait)
                retryMs = qBound<qint64>(1, choice.waitMs + 1, settings.graceMs);
            // With every place answering a request, the next place comes
            // when an answer has left.
            if (!victim)
                break;
            finish(victim, Ending::Aside, false);
        }
        // The newest first.
        ApiLink link = std::move(waiting.back());
        waiting.pop_back();
        place(std::move(link));
    }
    // The next deadline of those still waiting.
    for (const ApiLink &link : waiting) {
        const qint64 left = qMax<qint64>(0, link.acceptedMs() + settings.handshakeTimeoutMs - now);
        retryMs = retryMs < 0 ? left : qMin(retryMs, left);
    }
    if (retryMs >= 0)
        admitTimer.start(int(retryMs));
}

ApiPlaces::Choice ApiConnections::choosePlace(Connection **victim)
{
    const qint64 now = ApiLink::nowMs();
    QVector<ApiPlaces::Holder> holders;
    QVector<Connection *> holding;
    holders.reserve(connections.size());
    holding.reserve(connections.size());
    for (Connection *h : qAsConst(connections)) {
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
        if (holder.stage == ApiPlaces::Holder::Handshake && !h->flightOut) {
            // Until the server's part of the handshake has gone out, its peer
            // owes nothing (however long a busy thread takes to send it).
            holder.sinceMs = now;
        } else if (holder.stage <= ApiPlaces::Holder::Request && now - holder.sinceMs >= settings.graceMs) {
            // Bytes waiting on the connection's own descriptor, whatever its
            // socket does, may be its next step, until the socket has read
            // bytes of this stage since some were first found waiting and no
            // step came of them. (Where the system does not tell what was
            // read, they are never taken for a step.) Looked at only once it
            // has owed its step for the grace time: before, it keeps its
            // place anyway.
            const ApiLink::Intake in = h->link.intake();
            if (in.unread > 0 && h->readWhenFound < 0)
                h->readWhenFound = in.read;
            holder.unread = in.unread > 0 && in.read >= 0;
            holder.trickling = h->readWhenFound >= 0 && in.read > h->readWhenFound;
        }
        holders.append(holder);
        holding.append(h);
    }
    const ApiPlaces::Choice choice = ApiPlaces::choose(holders, now, settings.graceMs);
    *victim = choice.kind == ApiPlaces::Choice::TakePlaceOf ? holding.at(choice.holder) : nullptr;
    return choice;
}

void ApiConnections::place(ApiLink link)
{
    // The socket works on a copy of the descriptor, its own to close.
    const int copy = link.duplicate();
    if (copy < 0) {
        // The process is out of descriptors: the connection waits at the
        // gate, without a place.
        ++counts->unservedErrors;
        ++counts->unservedAside;
        gate.setAside(std::move(link));
        --held;
        return;
    }
    auto *socket = new QSslSocket(this);
    // The descriptor is non-blocking already (the gate made it so): Qt
    // refuses it only when the system cannot describe it, and then leaves
    // it open.
    if (!socket->setSocketDescriptor(copy, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        emit logMessage(UNQL::LOG_CRITICAL,
                        QStringLiteral("Cannot take over an accepted connection: %1").arg(socket->errorString()));
        delete socket;
        ::close(copy);
        link.socketGone();
        ++counts->unservedClosed;
        link.close(ApiLink::Reset);
        --held;
        return;
    }
    auto *c = new Connection(std::move(link), settings.maxRequestBytes);
    c->socket = socket;
    c->timer = new QTimer(this);
    c->timer->setSingleShot(true);
    connections.insert(c->link.id(), c);
    ++counts->placed;
    enterStage(c);

    // Small records (handshake tail, reply, close) go out at once instead of
    // waiting for the peer's delayed acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    connect(c->timer, &QTimer::timeout, this, [this, c] { onTimeout(c); });
    connect(socket, &QSslSocket::readyRead, this, [this, c] { onReadyRead(c); });
    connect(socket, &QSslSocket::disconnected, this,
            [this, c] { finish(c, c->replied ? Ending::Closed : Ending::Aborted, true); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, c](QAbstractSocket::SocketError error) {
        // Counted for the summary in the log; the first of each summary's
        // stretch is told as well, not a line each (a flood of broken
        // handshakes would fill the log).
        if (error != QAbstractSocket::RemoteHostClosedError && ++counts->unservedErrors == 1)
            emit logMessage(UNQL::LOG_DBG,
                            QStringLiteral("Local API connection error: %1").arg(c->socket->errorString()));
        finish(c, c->replied ? Ending::Closed : Ending::Aborted, true);
    });
    armTimer(c, int(c->link.acceptedMs() + settings.handshakeTimeoutMs - ApiLink::nowMs()));

    if (settings.plain) {
        onEncrypted(c);
        return;
    }
    connect(socket, &QSslSocket::encrypted, this, [this, c] { onEncrypted(c); });
    // The server's part of the handshake went out: from now on the peer
    // owes the next step.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, c] {
        if (!c->encrypted) {
            c->flightOut = true;
            enterStage(c);
        }
    });
    socket->setSslConfiguration(tls);
    socket->startServerEncryption();
}

void ApiConnections::onEncrypted(Connection *c)
{
    c->encrypted = true;
    enterStage(c);
    armTimer(c, settings.firstLineTimeoutMs);
}

void ApiConnections::armTimer(Connection *c, int ms)
{
    // Never past the lifetime of a request that has not arrived yet.
    if (!c->handedOn)
        ms = int(qMin<qint64>(ms, c->link.acceptedMs() + settings.lifetimeMs - ApiLink::nowMs()));
    c->timer->start(qMax(0, ms));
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
            armTimer(c, settings.idleTimeoutMs);
        return;
    }
    c->firstLine = true;
    c->handedOn = true;
    enterStage(c);
    if (state == ApiProtocol::RequestBuffer::TooLarge) {
        emit logMessage(UNQL::LOG_WARNING,
                        QStringLiteral("Local API request larger than %1 bytes refused").arg(settings.maxRequestBytes));
        c->replied = true;
        c->socket->write(ApiProtocol::tooLargeReply());
        armTimer(c, settings.idleTimeoutMs);
        c->socket->disconnectFromHost();
        return;
    }
    // Waiting for the server's answer, the reply and its delivery.
    armTimer(c, settings.idleTimeoutMs);
    emit requestReceived(c->link.id(), c->socket->peerAddress().toString(), c->buffer.bytes());
}

void ApiConnections::sendReply(quint64 id, const QByteArray &reply)
{
    Connection *c = connections.value(id);
    if (c && !c->replied) {
        c->replied = true;
        c->socket->write(reply);
        armTimer(c, settings.idleTimeoutMs); // the reply must leave in time
        emit replySent(id);
        c->socket->disconnectFromHost(); // sends what is pending, then closes
        return;
    }
    emit replySent(id);
}

void ApiConnections::park(quint64 id)
{
    Connection *c = connections.value(id);
    if (!c || c->replied)
        return;
    c->parked = true;
    enterStage(c);
    armTimer(c, settings.idleTimeoutMs);
    // It may give way to a connection waiting for a place.
    if (!waiting.empty())
        admitTimer.start(0);
}

void ApiConnections::onTimeout(Connection *c)
{
    if (c->handedOn && !c->parked) {
        emit logMessage(UNQL::LOG_INFO, QStringLiteral("Local API connection closed: no reply in time"));
        finish(c, Ending::Aborted, true);
        return;
    }
    if (c->parked) {
        finish(c, Ending::Aborted, true);
        return;
    }
    // Its peer owes a step: it loses its place, and waits at the gate.
    finish(c, Ending::Aside, true);
}

void ApiConnections::finish(Connection *c, Ending how, bool inSignal)
{
    if (connections.value(c->link.id()) != c)
        return;
    connections.remove(c->link.id());
    if (!c->handedOn || c->parked) {
        if (how == Ending::Aside)
            ++counts->unservedAside;
        else
            ++counts->unservedClosed;
    }
    c->timer->stop();
    c->timer->disconnect(this);
    c->socket->disconnect(this);
    if (how != Ending::Closed)
        c->socket->abort();
    if (inSignal) {
        // Inside the socket's or the timer's own signal: they go afterwards.
        c->socket->deleteLater();
        c->timer->deleteLater();
    } else {
        delete c->socket;
        delete c->timer;
    }
    // The socket's copy of the descriptor is closed (or closes with it).
    c->link.socketGone();
    --counts->placed;
    switch (how) {
    case Ending::Closed:
        c->link.close(ApiLink::Orderly);
        break;
    case Ending::Aborted:
        c->link.close(ApiLink::Reset);
        break;
    case Ending::Aside:
        gate.setAside(std::move(c->link));
        break;
    }
    delete c;
    --held;
    // A place is free.
    if (!waiting.empty())
        admitTimer.start(0);
    gate.placeFreed();
}

void ApiConnections::closeAll()
{
    admitTimer.stop();
    const QList<Connection *> all = connections.values();
    for (Connection *c : all)
        finish(c, Ending::Aborted, false);
    held -= int(waiting.size());
    waiting.clear();
    QMutexLocker lock(&inboxLock);
    held -= int(inbox.size());
    inbox.clear();
}
