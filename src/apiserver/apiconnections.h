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
// take one of the places and start its handshake. Connections without a
// place wait apart, up to SilentPlaces times as many as there are places (a
// descriptor each, so that a crowd of them that send nothing simply waits,
// closed at its handshake timeout, instead of being closed and coming back
// at once, again and again); beyond, the oldest of them goes, those set
// aside first (below), then those that have still sent nothing.
//
// When every place is taken, the rule of ApiPlaces says who gives way to a
// connection that speaks: one left without an answer to wrong credentials,
// else the one whose peer has owed its next step (the rest of the handshake
// or of the request) for longest, once it has owed it for a grace time;
// never a request being answered, never a connection going ahead. With none
// to give way yet, the newcomer waits for a place, first come first served;
// with every place answering a request, it is closed.
//
// While connections wait for a place, or some are set aside already, a
// connection that gives way, or misses its deadline with its peer owing a
// step, is not closed but set aside: its TLS state goes, its descriptor is
// kept open, unread, until a moment drawn in the second half of what is left
// of its lifetime (a crowd set aside at once does not come back at once). A
// program that stalls on purpose and comes back the moment it is closed so
// holds a descriptor, not a place, and does not come back to take another:
// the places turn over at the pace of the connections' lifetimes, not at the
// pace of the newcomers, and a client that goes ahead finds one when it
// comes. Without such a crowd, a connection that gives way or misses its
// deadline is simply closed.
// What connections that never brought a request did is summed up in the log
// once in a while, not a line each.
#pragma once

#include "apiplaces.h"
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
        int graceMs = 250;       // a connection may owe its next step this long without giving way
        bool plain = false;      // no TLS (only for the server's own tests of framing)
    };

    // How often at most the connections that brought no request are summed
    // up in the log.
    static constexpr int SummaryMs = 10000;
    // Connections without a place (that have sent nothing yet, wait for a
    // place or are set aside), per place.
    static constexpr int SilentPlaces = 8;

    // Counted together by whoever accepts the connections and this object:
    // the connections not yet closed (the acceptor adds one, this object
    // takes it off the moment it is closed), and of those the ones handed
    // over that this object has not taken in yet (the acceptor adds one,
    // this object takes it off when it takes the connection in).
    // Of the open ones, this object also counts those holding a place.
    struct Counts {
        std::atomic<int> open{0};
        std::atomic<int> queued{0};
        std::atomic<int> placed{0};
    };
    explicit ApiConnections(std::shared_ptr<Counts> counts, QObject *parent = nullptr);
    ~ApiConnections() override;

    // All of these run on the object's thread.
    void accept(qintptr descriptor, quint64 id, const Settings &settings);
    // Writes the reply of connection `id` and closes it; replySent(id) follows
    // in any case, also when the connection is gone already.
    void sendReply(quint64 id, const QByteArray &reply);
    // Leaves connection `id` without a reply: it is closed at the idle
    // timeout, or is the first to give way when a place is needed.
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
        enum State {
            Silent,  // its descriptor, until the peer speaks
            Waiting, // the peer spoke; its descriptor waits for a place
            Placed,  // a TLS socket in one of the places
            Aside,   // its descriptor kept open, unread, until late in its lifetime
        };
        State state = Silent;
        quint64 id = 0;
        qintptr descriptor = -1;            // while it has no socket
        QSocketNotifier *waiting = nullptr; // for the peer's first bytes, while Silent
        QSslSocket *socket = nullptr;
        QTimer *timer = nullptr;
        QElapsedTimer age;
        qint64 stageSinceMs = 0; // when it entered its stage, on the object's clock
        ApiProtocol::RequestBuffer buffer;
        Settings settings;
        bool encrypted = false;
        bool firstLine = false; // the request's first line has arrived
        bool handedOn = false;  // the request went to the server
        bool parked = false;    // left without a reply; the first to give way when a place is needed
        bool replied = false;
        explicit Connection(int maxBytes) : buffer(maxBytes) {}
    };
    // What became of the connections that brought no request since the
    // last summary.
    struct Unserved {
        int closed = 0;  // closed before their request
        int silent = 0;  // of those, without a byte
        int refused = 0; // of those, for want of a place
        int aside = 0;   // set aside
        int errors = 0;
        QString lastError;
    };

    // The peer sent its first bytes (or closed).
    void onSpoke(Connection *c);
    // The connection takes a place: a TLS socket over its descriptor.
    void place(Connection *c);
    // Who gives way to a connection that needs a place now (`victim`: the
    // connection of TakePlaceOf); every place is taken.
    ApiPlaces::Choice choosePlace(const Settings &settings, Connection **victim = nullptr) const;
    // Gives places to the connections waiting for one, as far as the rule
    // lets them.
    void admitWaiting();
    void onReadyRead(Connection *c);
    void onEncrypted(Connection *c);
    // Closes connection `c` or sets it aside, as the places are in demand.
    void giveUpPlace(Connection *c);
    void setAside(Connection *c);
    bool placesInDemand() const { return !queue.isEmpty() || asideCount > 0; }
    int placed() const { return connections.size() - apart.size(); }
    // Closes the oldest connections without a place while they are more
    // than `maxApart`.
    void limitApart(int maxApart);
    void onTimeout(Connection *c);
    void finish(Connection *c, bool abort, bool fromSocketSignal = true);
    void armTimer(Connection *c, int ms);
    void enterStage(Connection *c) { c->stageSinceMs = clock.elapsed(); }
    // Counts an unserved connection and makes sure a summary follows.
    void countUnserved(int Unserved::*what);
    void writeSummary();

    QHash<quint64, Connection *> connections;
    QMap<quint64, Connection *> apart; // without a place, oldest first
    QList<Connection *> queue;         // waiting for a place, first come first
    int asideCount = 0;                // of `apart`, those set aside
    std::shared_ptr<Counts> counts;
    QElapsedTimer clock;
    Unserved unserved;
    QTimer summaryTimer;
    QTimer admitTimer; // the next try to give the waiting connections a place
};
