#include "clientapiserver.h"

#include "base/globallogger.h"
#include "tls/opensslstate.h"

#include <QTimer>
#include <QtDebug>

#include <sys/socket.h>

namespace
{

// The server is for the programs of this computer only.
QdServerConfig loopbackOnly(QdServerConfig config)
{
    if (!config.address.isLoopback())
        config.address = QHostAddress::LocalHost;
    return config;
}

QHostAddress loopbackOnly(const QHostAddress &address)
{
    return address.isLoopback() ? address : QHostAddress(QHostAddress::LocalHost);
}

// The fewest places a thread of places has, when the server has as many.
constexpr int MinPlacesPerThread = 16;

} // namespace

ClientApiServer::ClientApiServer(const QString &user, const QString &password, const QdServerConfig &config,
                                 QObject *parent)
    : SslServer(loopbackOnly(config), parent), apiUser(user), apiPasswordDigest(ApiProtocol::passwordDigest(password))
{

    if (!serverConfig().plainConnections) {
        if (credentials().certificate.isNull() || credentials().privateKey.isNull())
            ::logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Local API server: certificate or private key unusable:"
                                          << serverConfig().certificatePath << serverConfig().privateKeyPath;
    }

    resumeTimer.setSingleShot(true);
    resumeTimer.setInterval(5);
    connect(&resumeTimer, &QTimer::timeout, this, &ClientApiServer::resumeTakingWhenCaughtUp);
    gateThread.setObjectName(QStringLiteral("LocalApiGate"));
    gateThread.start();
    startGate();
    // A failed accept (the process out of descriptors, say) makes the server
    // stop accepting for good: it takes connections again a moment later.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        logRefusal(errorString());
        QTimer::singleShot(AcceptRetryMs, this, [this] { resumeAccepting(); });
    });

    if (!OpenSslState::initForQt())
        ::logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "SSL NOT SUPPORTED";
    ::logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Binding MCTI on desired port" << serverConfig().port;
    if (!listen()) {
        // Another copy of the client or another program holds the port: local
        // programs cannot reach this client, which is worth being loud about.
        const QString why = errorString();
        ::logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Cannot bind MCTI on desired port... aborting"
                                      << serverConfig().port << why;
        SslServer::logLine(UNQL::LOG_CRITICAL,
                           QStringLiteral("Local API server cannot listen on port %1:").arg(serverConfig().port), why);
        qWarning("Local API server cannot listen on 127.0.0.1:%d: %s", serverConfig().port, qPrintable(why));
    }
}

ClientApiServer::~ClientApiServer()
{
    close();
    stopGate();
    gateThread.quit();
    gateThread.wait();
}

bool ClientApiServer::listen()
{
    return withLongQueue(SslServer::listen());
}

bool ClientApiServer::listen(const QHostAddress &address, quint16 port)
{
    return withLongQueue(SslServer::listen(loopbackOnly(address), port));
}

bool ClientApiServer::withLongQueue(bool listening)
{
    // Qt listens with room for 50 connections that the program has not
    // accepted yet; the system's most lets a burst wait there, instead of
    // having its connection requests dropped (and sent again a second
    // later), while the program is busy for a moment.
    if (listening)
        ::listen(int(socketDescriptor()), SOMAXCONN);
    return listening;
}

int ClientApiServer::defaultPlaceThreads()
{
    return qBound(1, QThread::idealThreadCount() / 2, 4);
}

void ClientApiServer::setLimits(const Limits &limits)
{
    bounds = limits;
    stopGate();
    startGate();
}

ApiGate::Settings ClientApiServer::gateSettings() const
{
    ApiGate::Settings s;
    s.maxDescriptors = ApiGate::descriptorBound(bounds.maxDescriptors);
    const int places = ApiGate::placesWithin(bounds.maxConnections, s.maxDescriptors);
    // Each thread's places are a pool of their own (who gives way is chosen
    // among them, and the connections waiting for one wait there): pools of
    // a few places each would turn a client away where one pool of them all
    // would not, so each thread has 16 places at least.
    s.threads = qBound(1, qMin(bounds.placeThreads, places / MinPlacesPerThread), places);
    s.handshakeTimeoutMs = bounds.handshakeTimeoutMs;
    s.asideMs = bounds.handshakeTimeoutMs;
    ApiConnections::Settings &c = s.connections;
    c.certificate = credentials().certificate;
    c.privateKey = credentials().privateKey;
    c.handshakeTimeoutMs = bounds.handshakeTimeoutMs;
    c.firstLineTimeoutMs = bounds.firstLineTimeoutMs;
    c.places = places / s.threads;
    c.graceMs = bounds.graceMs;
    c.idleTimeoutMs = bounds.idleTimeoutMs;
    c.lifetimeMs = bounds.lifetimeMs;
    c.maxRequestBytes = bounds.maxRequestBytes;
    c.plain = serverConfig().plainConnections;
    return s;
}

void ClientApiServer::startGate()
{
    gate = new ApiGate(gateSettings(), counts);
    gate->moveToThread(&gateThread);
    connect(gate, &ApiGate::logMessage, this, [](int priority, const QString &text) {
        ::logLine(UNQL::LogMessagePriorityType(priority)) << "ApiConnections:" << text;
    });
    for (ApiConnections *places : gate->placeThreads()) {
        connect(places, &ApiConnections::requestReceived, this,
                [this, places](quint64 id, const QString &peer, const QByteArray &bytes) {
                    onRequestReceived(places, id, peer, bytes);
                });
        connect(places, &ApiConnections::replySent, this, &ClientApiServer::onReplySent);
    }
}

void ClientApiServer::stopGate()
{
    if (!gate)
        return;
    // The connections go on the gate's thread (and those of places on
    // theirs); the answers still on their way go nowhere.
    ApiGate *doomed = gate;
    gate = nullptr;
    requestHolders.clear();
    QMetaObject::invokeMethod(
        doomed, [doomed] { delete doomed; }, Qt::BlockingQueuedConnection);
}

void ClientApiServer::incomingConnection(qintptr socketDescriptor)
{
    // No line per connection: a local program that connects thousands of
    // times a second would fill the log. The gate sums up the ones that
    // bring no request; every request is logged when it comes.
    const qint64 now = ApiLink::nowMs();
    ApiLink link(int(socketDescriptor), nextConnectionId++, now, counts);
    const int waited = link.quietMs();
    if (waited >= bounds.handshakeTimeoutMs * 2 / 3 && now - heldBackMs <= waited) {
        // It waited in the system's queue while the places were behind (see
        // ApiGate::fullOfHellos), so long that its handshake would hardly
        // end in time: more come than the places take (new ones, not
        // programs that come back when closed). Closed at once, the oldest
        // first, the queue stays within what the places take in time. (A
        // connection that waited for another reason, the window's thread
        // held up, say, is taken as ever.)
        link.close(ApiLink::Reset);
        logRefusal(QStringLiteral("waited too long to be taken"));
        return;
    }
    const int bound = gate->bound();
    if (counts->descriptors.load() > bound) {
        // Never reached while the gate keeps up (it makes room long before).
        link.close(ApiLink::Reset);
        logRefusal(QStringLiteral("too many connections at once"));
        return;
    }
    ++counts->handedOver;
    gate->take(std::move(link));
    emit connectedClient();
    // The gate is behind (a burst, a busy machine), or the places are: no
    // more connections are accepted until it has taken these in, or until
    // places come free; the system's queue holds them.
    if (counts->handedOver.load() >= ApiGate::handoverRoom(bound) || counts->descriptors.load() >= bound ||
        placesBehind())
        pauseTaking();
}

bool ClientApiServer::placesBehind()
{
    if (!gate->fullOfHellos())
        return false;
    heldBackMs = ApiLink::nowMs();
    return true;
}

void ClientApiServer::pauseTaking()
{
    if (takingPaused)
        return;
    takingPaused = true;
    // QTcpServer accepts no more while it holds this many connections not
    // taken: none.
    setMaxPendingConnections(0);
    resumeTimer.start();
}

void ClientApiServer::resumeTakingWhenCaughtUp()
{
    const int bound = gate ? gate->bound() : 0;
    if (gate && (counts->handedOver.load() > ApiGate::handoverRoom(bound) / 2 || counts->descriptors.load() >= bound ||
                 placesBehind())) {
        resumeTimer.start();
        return;
    }
    takingPaused = false;
    setMaxPendingConnections(QtPendingConnections);
    resumeAccepting();
}

void ClientApiServer::logRefusal(const QString &why)
{
    ++refusedHere;
    if (refusalLog.isValid() && !refusalLog.hasExpired(ApiGate::SummaryMs))
        return;
    ::logLine(UNQL::LOG_WARNING) << "ClientApiServer: local API connections refused:" << refusedHere << "(" << why
                                 << ")";
    refusedHere = 0;
    refusalLog.start();
}

void ClientApiServer::onRequestReceived(ApiConnections *from, quint64 id, const QString &peer, const QByteArray &bytes)
{
    if (!gate || !gate->placeThreads().contains(from))
        return; // of a gate that is gone
    requestHolders.insert(id, from);
    const QString text = ApiProtocol::requestText(bytes);
    ::logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Action Url received from"
                              << peer + QStringLiteral(":\n") + ApiProtocol::maskedForLog(text);

    const ApiProtocol::Request request = ApiProtocol::parseRequest(text, apiUser, apiPasswordDigest);
    switch (request.outcome) {
    case ApiProtocol::Request::NotPost:
        ::logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Action Url is not a POST request. Discarding it...";
        sendReply(id, ApiProtocol::notFoundReply());
        return;
    case ApiProtocol::Request::NoRequestElement:
        ::logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                     << "Action Url doesn't start with the expected tag. Discarding it...";
        sendReply(id, ApiProtocol::notFoundReply());
        return;
    default:
        break;
    }
    qDebug("POST MESSAGE");
    judge(id, peer, request);
}

void ClientApiServer::judge(quint64 id, const QString &peer, const ApiProtocol::Request &request)
{
    if (request.outcome == ApiProtocol::Request::Authenticated) {
        sendReply(id, runCommand(id, request));
        return;
    }
    // Wrong credentials: answered late on this connection alone (so that a
    // guesser waiting for its answers guesses slowly), never holding up a
    // request with the right ones; a flood of them is cut short.
    ++failedAuthentications;
    ::logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Local API authentication failed for user" << request.user << "from"
                                 << peer;
    if (failingRequests >= bounds.maxFailingRequests) {
        // Left waiting without an answer (a guesser that waits for one gains
        // nothing by coming back at once); its place goes to whoever needs it.
        ++droppedFailures;
        parkConnection(id);
        return;
    }
    ++failingRequests;
    const QByteArray reply =
        ApiProtocol::reply(request.replyName, ApiProtocol::AuthenticationFailed, QString(), QString());
    // The whole delay, never less: a coarse timer may fire up to 5 % early.
    QTimer::singleShot(bounds.failedAuthDelayMs, Qt::PreciseTimer, this, [this, id, reply] {
        --failingRequests;
        sendReply(id, reply);
    });
}

void ClientApiServer::parkConnection(quint64 id)
{
    ApiConnections *target = requestHolders.take(id);
    if (!target)
        return;
    QMetaObject::invokeMethod(
        target, [target, id] { target->park(id); }, Qt::QueuedConnection);
}

QByteArray ClientApiServer::runCommand(quint64 id, const ApiProtocol::Request &request)
{
    using ApiProtocol::Command;
    const Command &command = request.command;
    switch (command.kind) {
    case Command::None:
        return ApiProtocol::reply(request.replyName, ApiProtocol::UnknownCommand, QString(), QString());
    case Command::ActiveCallInfo: {
        MctiCallDetails call; // no call: line -1, every text empty
        emit sigGetCurrentCallInfo(call);
        if (call.lineId == -1)
            return ApiProtocol::reply(request.replyName, ApiProtocol::NothingFound, QStringLiteral("No active calls"),
                                      QString());
        return ApiProtocol::reply(request.replyName, ApiProtocol::Success, QString(),
                                  ApiProtocol::activeCallData(call));
    }
    case Command::QueuedCallsInfo: {
        ::logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Getting Info about Queue: " << command.argument;
        QueueStatus queue; // no queue: empty id
        emit sigGetQueuedCallInfo(command.argument, queue);
        if (queue.id.isEmpty())
            return ApiProtocol::reply(request.replyName, ApiProtocol::NothingFound, QStringLiteral("No such queue"),
                                      QString());
        return ApiProtocol::reply(request.replyName, ApiProtocol::Success, QString(),
                                  ApiProtocol::queuedCallsData(queue));
    }
    default:
        // An action: handed on once the reply has left.
        actionsAfterReply.insert(id, command);
        return ApiProtocol::reply(request.replyName, ApiProtocol::Success, QString(), QString());
    }
}

void ClientApiServer::sendReply(quint64 id, const QByteArray &reply)
{
    ApiConnections *target = requestHolders.take(id);
    if (!target)
        return;
    QMetaObject::invokeMethod(
        target, [target, id, reply] { target->sendReply(id, reply); }, Qt::QueuedConnection);
}

void ClientApiServer::onReplySent(quint64 id)
{
    const auto it = actionsAfterReply.find(id);
    if (it == actionsAfterReply.end())
        return;
    const ApiProtocol::Command command = it.value();
    actionsAfterReply.erase(it);
    emitAction(command);
}

void ClientApiServer::emitAction(const ApiProtocol::Command &command)
{
    using ApiProtocol::Command;
    switch (command.kind) {
    case Command::MakeCall:
        emit sigMakeCallRequested(command.argument);
        break;
    case Command::PauseQueues:
        emit sigQueuesPauseRequested(command.on);
        break;
    case Command::SetDnd:
        emit sigDNDRequested(command.on);
        break;
    case Command::Hangup:
        emit sigHangupCallRequested();
        break;
    case Command::TriggerRecording:
        emit sigTriggerRecCallRequested();
        break;
    case Command::BlindTransfer:
        emit sigBlindTransferCallRequested(command.argument);
        break;
    case Command::AttendedTransfer:
        emit sigAttendedTransferCallRequested(command.argument);
        break;
    default:
        break;
    }
}
