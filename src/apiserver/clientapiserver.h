// The local API server: a TLS server on the local host through which other
// programs of the user ask the client to call, transfer, hang up, record, set
// do-not-disturb and pause the queues, and ask for the current call and the
// waiting calls of a queue.
//
// Every connection carries one HTTP POST with an mpbx_request document and
// gets one reply, then it is closed. The server object (on the GUI thread)
// accepts the connections and hands them to its gate (ApiGate), which keeps
// them on a thread of its own until their TLS ClientHello is whole and then
// passes them on to the threads of places (ApiConnections) for their
// handshake and request; the requests are judged here, on the thread of the
// server object, and become the signals below:
//  - the seven action signals are emitted once the reply has been written;
//    the main window connects them queued;
//  - the two queries are emitted while the reply is being built; the main
//    window connects them directly and fills the record passed by reference.
#pragma once

#include "apigate.h"
#include "apiprotocol.h"
#include "calls/mcticalldetails.h"
#include "framework/sslserver.h"
#include "queues/queuestatus.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QThread>
#include <QTimer>

#include <climits>

class ClientApiServer : public SslServer
{
    Q_OBJECT
public:
    // How long a connection has for its TLS handshake, and then for the
    // first line of its request.
    static constexpr int HandshakeTimeoutMs = 3000;
    static constexpr int FirstLineTimeoutMs = 3000;
    // Requests with wrong credentials waiting for their late answer at once;
    // beyond, a failing request gets no answer and its connection counts as
    // idle (closed at the idle timeout, or for a new connection's sake).
    static constexpr int MaxFailingRequests = 16;
    // After a failed accept, the server takes connections again this late.
    static constexpr int AcceptRetryMs = 100;

    // Bounds of the connections; the defaults are those of the program.
    struct Limits {
        int maxConnections = 64; // places; beyond, one whose peer owes its next step makes room
        // A connection whose peer owes its next step (the rest of the
        // handshake or of the request) keeps its place this long at least.
        int graceMs = 50;
        // Every descriptor of the API, at most; never more than half of what
        // the process may open (ApiGate::descriptorBound).
        int maxDescriptors = 512;
        // Threads for the places (TLS handshakes and requests), at most; the
        // places are shared out among them, 16 to each at least.
        int placeThreads = defaultPlaceThreads();
        // Also of the wait in the system's queue while whole ClientHellos
        // wait for places: a connection that waited two thirds of it there
        // is closed when its turn comes.
        int handshakeTimeoutMs = HandshakeTimeoutMs;
        int firstLineTimeoutMs = FirstLineTimeoutMs;
        int idleTimeoutMs = 10000;       // silence between pieces, reply delivery
        int lifetimeMs = 30000;          // the longest a request may take to arrive
        int maxRequestBytes = 64 * 1024; // larger requests are refused
        // A request with wrong credentials is answered this late, on its own
        // connection; a request with the right ones never waits for it.
        int failedAuthDelayMs = 1000;
        int maxFailingRequests = MaxFailingRequests;
    };

    // Starts listening as `config` says, on the local host whatever address it
    // names, with the certificate and key decoded in `config` when it has
    // them, else read from its files; the user name and password are the
    // credentials a local client must present (only the password's digest is
    // kept).
    ClientApiServer(const QString &user, const QString &password, const QdServerConfig &config,
                    QObject *parent = nullptr);
    ~ClientApiServer() override;

    // Listening, narrowed to the local host like the configuration.
    bool listen();
    bool listen(const QHostAddress &address, quint16 port);

    // Takes effect for the connections that come next: the ones open now
    // are closed.
    void setLimits(const Limits &limits);
    const Limits &limits() const { return bounds; }
    // Connections accepted and not yet closed.
    int openConnectionCount() const { return counts->open.load(); }
    // Of those, the ones holding a place (a TLS socket).
    int placedConnectionCount() const { return counts->placed.load(); }
    // The API's descriptors now, at most so far, and their bound.
    int descriptorCount() const { return counts->descriptors.load(); }
    int peakDescriptorCount() const { return counts->peakDescriptors.load(); }
    int descriptorBound() const { return gate ? gate->bound() : 0; }
    static int defaultPlaceThreads();
    // Requests refused for wrong credentials since the start.
    int failedAuthenticationCount() const { return failedAuthentications; }
    // Of those, the ones left without an answer (too many at once).
    int droppedFailureCount() const { return droppedFailures; }

signals:
    void sigTriggerRecCallRequested();
    void sigHangupCallRequested();
    void sigMakeCallRequested(QString calledNum);
    void sigQueuesPauseRequested(bool pause);
    void sigDNDRequested(bool enable);
    void sigBlindTransferCallRequested(QString target);
    void sigAttendedTransferCallRequested(QString target);
    void sigGetCurrentCallInfo(MctiCallDetails &callInfo);
    void sigGetQueuedCallInfo(QString queueName, QueueStatus &queueInfo);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    // (Re)builds the gate and its threads as the limits say.
    void startGate();
    // No connection is accepted while the gate is behind; the timer looks
    // whether it has caught up.
    void pauseTaking();
    // Whole ClientHellos wait for places and the gate is full: new
    // connections are left in the system's queue (ApiGate::fullOfHellos).
    bool placesBehind();
    void resumeTakingWhenCaughtUp();
    bool withLongQueue(bool listening);
    void stopGate();
    void onRequestReceived(ApiConnections *from, quint64 id, const QString &peer, const QByteArray &bytes);
    void judge(quint64 id, const QString &peer, const ApiProtocol::Request &request);
    void parkConnection(quint64 id);
    // Counts a connection refused before the gate took it; a line about
    // them at most every ApiGate::SummaryMs.
    void logRefusal(const QString &why);
    QByteArray runCommand(quint64 id, const ApiProtocol::Request &request);
    void sendReply(quint64 id, const QByteArray &reply);
    void onReplySent(quint64 id);
    void emitAction(const ApiProtocol::Command &command);
    ApiGate::Settings gateSettings() const;

    QString apiUser;
    QString apiPasswordDigest;
    Limits bounds;

    QThread gateThread;
    ApiGate *gate = nullptr; // lives on gateThread
    bool takingPaused = false;
    qint64 heldBackMs = LLONG_MIN / 2; // when placesBehind() last held new connections back
    QTimer resumeTimer;
    // QTcpServer's own limit of connections accepted and not taken.
    static constexpr int QtPendingConnections = 30;
    // Of each request on its way, the thread of places that holds its connection.
    QHash<quint64, ApiConnections *> requestHolders;
    std::shared_ptr<ApiCounts> counts{std::make_shared<ApiCounts>()};
    int failedAuthentications = 0;
    int droppedFailures = 0;
    int failingRequests = 0; // answers of failed checks not sent yet
    // Connections refused before the gate took them, since the last line
    // about them.
    int refusedHere = 0;
    QElapsedTimer refusalLog;
    quint64 nextConnectionId = 1;

    QHash<quint64, ApiProtocol::Command> actionsAfterReply; // run once the reply is written
};
