// The connections of the local API server, served on a thread of their own so
// that TLS handshakes and slow clients never hold up the window: each accepted
// descriptor becomes a TLS socket here, its bytes are collected until one
// request is complete, the request is handed to the server (on the GUI
// thread), and the reply that comes back is written before the connection is
// closed. A connection has a short time to finish its TLS handshake and the
// first line of its request; after that, idle connections are closed after a
// timeout.
//
// A connection costs nothing but its descriptor until its peer sends
// something (a TLS client speaks first): only then does it become a socket,
// take one of the places and start its handshake. Connections that have sent
// nothing wait apart, up to SilentPlaces times as many as there are places
// (a descriptor each, so that a crowd of them that send nothing simply
// waits, closed at its handshake timeout, instead of being closed and coming
// back at once, again and again); beyond, the oldest of them that has still
// sent nothing goes. When every
// place is taken, a connection that speaks takes the place of one left
// without an answer to wrong credentials, else of the one that has made no
// progress for longest among those still waiting for their request; a
// request being answered keeps its place (with none to give, the newcomer is
// closed). So connections that send nothing, however fast they come back,
// never cost a client that goes ahead its place, and cost no handshake.
// What connections that never brought a request did is summed up in the log
// once in a while, not a line each.
#pragma once

#include "apiprotocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class QSocketNotifier;
class QSslSocket;

class ApiConnections : public QObject
{
    Q_OBJECT
public:
    struct Settings {
        QSslCertificate certificate;
        QSslKey privateKey;
        int handshakeTimeoutMs = 3000; // accept to the end of the TLS handshake
        int firstLineTimeoutMs = 3000; // handshake to the first line of the request
        int idleTimeoutMs = 10000;     // silence between pieces, reply delivery
        int lifetimeMs = 30000;        // the longest a request may take to arrive
        int maxRequestBytes = 64 * 1024;
        int maxConnections = 64; // places; beyond, one makes room as said above
        bool plain = false;      // no TLS (only for the server's own tests of framing)
    };

    // How often at most the connections that brought no request are summed
    // up in the log.
    static constexpr int SummaryMs = 10000;
    // Connections that have sent nothing yet, per place.
    static constexpr int SilentPlaces = 8;

    // Counted together by whoever accepts the connections and this object:
    // the connections not yet closed (the acceptor adds one, this object
    // takes it off the moment it is closed), and of those the ones handed
    // over that this object has not taken in yet (the acceptor adds one,
    // this object takes it off when it takes the connection in).
    struct Counts {
        std::atomic<int> open{0};
        std::atomic<int> queued{0};
    };
    explicit ApiConnections(std::shared_ptr<Counts> counts, QObject *parent = nullptr);
    ~ApiConnections() override;

    // All of these run on the object's thread.
    void accept(qintptr descriptor, quint64 id, const Settings &settings);
    // Writes the reply of connection `id` and closes it; replySent(id) follows
    // in any case, also when the connection is gone already.
    void sendReply(quint64 id, const QByteArray &reply);
    // Leaves connection `id` without a reply and counts it as idle again: it
    // is closed at the idle timeout, or sooner when its place is needed.
    void park(quint64 id);
    // Aborts every connection.
    void closeAll();
    int openCount() const { return connections.size(); }
    // Closes an accepted descriptor that no socket took over (any thread).
    static void closeDescriptor(qintptr descriptor);

signals:
    // A complete request (its bytes) from a peer address.
    void requestReceived(quint64 id, const QString &peer, const QByteArray &request);
    void replySent(quint64 id);
    // The connection is closed and forgotten; emitted once per accepted id.
    void connectionClosed(quint64 id);
    void logMessage(int priority, const QString &text);

private:
    struct Connection {
        quint64 id = 0;
        qintptr descriptor = -1;            // until a socket takes it over
        QSocketNotifier *waiting = nullptr; // for the peer's first bytes, until then
        QSslSocket *socket = nullptr;
        QTimer *timer = nullptr;
        QElapsedTimer age;
        qint64 progressMs = 0; // the last step forward, on the object's clock
        ApiProtocol::RequestBuffer buffer;
        Settings settings;
        bool firstLine = false; // the request's first line has arrived
        bool handedOn = false;  // the request went to the server
        bool parked = false;    // left without a reply, closed when its place is needed
        bool replied = false;
        explicit Connection(int maxBytes) : buffer(maxBytes) {}
    };
    // What became of the connections that brought no request since the
    // last summary.
    struct Unserved {
        int closed = 0;  // closed before their request
        int silent = 0;  // of those, without a byte
        int refused = 0; // of those, for want of a place
        int errors = 0;
        QString lastError;
    };

    // The peer sent its first bytes (or closed): the socket takes over.
    void adopt(Connection *c);
    void onReadyRead(Connection *c);
    void onEncrypted(Connection *c);
    // Closes the connection that gives way to one that has just spoken;
    // false when every place holds a request being answered.
    bool makeRoom();
    // Closes the oldest connection that has sent nothing when those are as
    // many as they may be.
    void limitSilent(int maxSilent);
    void onTimeout(Connection *c);
    void finish(Connection *c, bool abort, bool fromSocketSignal = true);
    void armTimer(Connection *c, int ms);
    void progress(Connection *c) { c->progressMs = clock.elapsed(); }
    // Counts an unserved connection and makes sure a summary follows.
    void countUnserved(int Unserved::*what);
    void writeSummary();

    QHash<quint64, Connection *> connections;
    QMap<quint64, Connection *> silent; // not taken over by a socket yet, oldest first
    std::shared_ptr<Counts> counts;
    QElapsedTimer clock;
    Unserved unserved;
    QTimer summaryTimer;
};
