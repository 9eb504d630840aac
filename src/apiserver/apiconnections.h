// The places of the local API server on one thread of its own: a place is a
// TLS socket. The gate (ApiGate) hands a connection over once its peer has
// sent a whole ClientHello; here its handshake runs, the bytes of its request
// are collected until it is complete, the request goes to the server (on the
// GUI thread) and the reply that comes back is written before the connection
// is closed. TLS work on threads of their own never holds up the window, and
// a flood of handshakes is spread over as many threads as the server has.
//
// Each stage has its deadline: the handshake (counted from the accept), the
// first line of the request after it, the silence between pieces and the
// delivery of the reply, the whole life of a request.
//
// When every place of the thread is taken, the rule of ApiPlaces says who
// gives way to a connection that needs one: one left without an answer to
// wrong credentials, else the one whose peer has owed its next step (the
// rest of the handshake or of the request) for longest, once it has owed it
// for a grace time; never a request being answered, never a connection going
// ahead. A connection that gives way (or misses its deadline with its peer
// owing a step) loses its socket, not its descriptor: it goes back to the
// gate, which keeps it unread for a while (a program that stalls on purpose
// and comes back the moment it is closed does not come back at once).
// Connections that wait for a place are placed newest first: under a flood,
// a client that has just come is served at once, and the flood's old ones
// wait (at the gate, beyond a turn's worth here) until their deadline or
// until the gate needs their room.
#pragma once

#include "apilink.h"
#include "apiplaces.h"
#include "apiprotocol.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTimer>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class ApiGate;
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
        int places = 64;    // of this thread
        int graceMs = 50;   // a connection may owe its next step this long without giving way
        bool plain = false; // no TLS (only for the server's own tests of framing)
    };

    // Connections placed in one turn of the thread's event loop at most.
    static constexpr int PlacesPerTurn = 4;

    // Connections that lost their place go back to `gate`.
    ApiConnections(ApiGate &gate, const Settings &settings, std::shared_ptr<ApiCounts> counts);
    ~ApiConnections() override;

    // Any thread: a connection whose peer's ClientHello is whole.
    void hand(ApiLink link);
    // Any thread: connections this thread holds (in a place or waiting for
    // one), and how many it takes at most: its places, and a turn's worth
    // waiting for them (the others wait at the gate, which sheds them).
    int load() const { return held.load(); }
    int capacity() const { return settings.places + PlacesPerTurn; }

    // On the object's thread. Writes the reply of connection `id` and
    // closes it; replySent(id) follows in any case, also when the connection
    // is gone already.
    void sendReply(quint64 id, const QByteArray &reply);
    // Leaves connection `id` without a reply: it is closed at the idle
    // timeout, or is the first to give way when a place is needed.
    void park(quint64 id);
    // Closes every connection.
    void closeAll();

signals:
    // A complete request (its bytes) from a peer address.
    void requestReceived(quint64 id, const QString &peer, const QByteArray &request);
    void replySent(quint64 id);
    void logMessage(int priority, const QString &text);

private:
    struct Connection {
        explicit Connection(ApiLink &&link, int maxBytes) : link(std::move(link)), buffer(maxBytes) {}
        ApiLink link;
        QSslSocket *socket = nullptr; // works on a copy of the link's descriptor
        QTimer *timer = nullptr;
        qint64 stageSinceMs = 0; // when its peer began to owe the stage's next step
        // Of its peer's bytes, those read when some were first found waiting
        // in this stage (-1: none found yet).
        qint64 readWhenFound = -1;
        ApiProtocol::RequestBuffer buffer;
        bool flightOut = false; // the server's part of the handshake went out
        bool encrypted = false;
        bool firstLine = false; // the request's first line has arrived
        bool handedOn = false;  // the request went to the server
        bool parked = false;    // left without a reply; the first to give way when a place is needed
        bool replied = false;
    };
    enum class Ending {
        Closed,  // closed: what was written goes first
        Aborted, // closed with a reset: it brought no request, or no reply came in time
        Aside,   // its socket goes, the connection goes back to the gate
    };

    void takeInbox();
    // Gives places to the connections waiting for one, as far as the rule
    // lets them.
    void admitWaiting();
    void place(ApiLink link);
    // Who gives way to a connection that needs a place now; every place is
    // taken.
    ApiPlaces::Choice choosePlace(Connection **victim);
    void onReadyRead(Connection *c);
    void onEncrypted(Connection *c);
    void onTimeout(Connection *c);
    // Ends connection `c`; `inSignal`: called from a signal of its socket or
    // timer, which then go later.
    void finish(Connection *c, Ending how, bool inSignal);
    void armTimer(Connection *c, int ms);
    void enterStage(Connection *c)
    {
        c->stageSinceMs = ApiLink::nowMs();
        c->readWhenFound = -1;
    }
    void updateLoad();

    ApiGate &gate;
    const Settings settings;
    std::shared_ptr<ApiCounts> counts;
    QSslConfiguration tls; // of every socket

    QMutex inboxLock;
    std::vector<ApiLink> inbox;
    bool inboxPosted = false;

    QHash<quint64, Connection *> connections; // in a place
    std::deque<ApiLink> waiting;              // for a place, in the order they came
    std::atomic<int> held{0};
    QTimer admitTimer; // the next try to give the waiting connections a place
};
