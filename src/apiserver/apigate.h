// The gate of the local API server, on a thread of its own: every accepted
// connection comes here first and costs nothing but its descriptor until its
// peer has sent a whole ClientHello (ApiHello); only then does it go on to
// one of the threads of places (ApiConnections), the one with the most room,
// for its TLS handshake and its request. The gate also keeps the bound on
// the API's descriptors.
//
// The bound counts every descriptor of the API: the connections accepted and
// not taken in yet, those held here, those in places and their sockets'
// copies. It leaves the rest of the program room (half the process's
// descriptors at most, ApiGate::descriptorBound). The acceptor closes a new
// connection at once when the bound is reached; the gate makes room long
// before that, at each connection it takes in, by closing the one that has
// least claim to stay, oldest first: a connection that lost its place or
// sent bytes that are not a ClientHello, else one that has not sent its
// whole ClientHello yet, else one waiting for a thread of places with room.
// So however fast other programs open connections, each new one lives until
// as many more have come as the gate holds, which is far longer than a
// client that goes ahead needs to send its ClientHello; shedding one costs a
// close.
//
// Deadlines: a connection has until its handshake deadline (from the accept)
// to send its ClientHello and be placed; one that lost its place is kept,
// unread and without a TLS state, for a while longer (a program that stalls
// on purpose and comes back the moment it is closed does not come back at
// once), unless its room is needed first; a peer that closes is closed.
// What connections that never brought a request did is summed up in the log
// once in a while, not a line each.
#pragma once

#include "apiconnections.h"
#include "apilink.h"

#include <QMutex>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <list>
#include <memory>
#include <vector>

class QSocketNotifier;
class QThread;

class ApiGate : public QObject
{
    Q_OBJECT
public:
    struct Settings {
        int maxDescriptors = 512;      // the bound (see descriptorBound)
        int handshakeTimeoutMs = 3000; // accept to the end of the TLS handshake
        int asideMs = 3000;            // how long a connection that lost its place is kept, at most
        int threads = 1;               // threads of places
        // Of every thread of places; `places` is the server's in all.
        ApiConnections::Settings connections;
    };

    // How often at most the connections that brought no request are summed
    // up in the log.
    static constexpr int SummaryMs = 10000;

    // The bound on the API's descriptors: `wanted`, but never more than half
    // of what the process may open (its soft limit), so that the rest of the
    // program keeps room whatever other programs do.
    static int descriptorBound(int wanted);
    // Of the bound, the room kept for the connections accepted and not yet
    // taken in.
    static int handoverRoom(int bound);
    // The places the server gives at a bound: what it wants, at most an
    // eighth of the bound (each place costs two descriptors, and the gate
    // keeps room beside them).
    static int placesWithin(int wanted, int bound);

    // Starts the threads of places.
    ApiGate(const Settings &settings, std::shared_ptr<ApiCounts> counts);
    // Ends the threads of places and closes every connection; on the gate's
    // thread.
    ~ApiGate() override;

    int bound() const { return settings.maxDescriptors; }
    // Any thread: whole ClientHellos wait here for a thread of places (every
    // place taken, a turn's worth waiting for each), and the next connection
    // taken in would push out one held here. The acceptor then takes none: a
    // program that comes back as soon as it is closed would come straight
    // back to push out the next, each time at the price of a handshake,
    // faster than the places take them, and a client that has just come
    // would wait among ever newer ones. Its connections wait in the
    // system's queue instead, in the order they came, the rightful client's
    // with them, and are taken as fast as places come free.
    bool fullOfHellos() const;
    const QVector<ApiConnections *> &placeThreads() const { return workers; }

    // Any thread: a new connection.
    void take(ApiLink link);
    // Any thread: a connection that lost its place, kept for a while.
    void setAside(ApiLink link);
    // Any thread: a thread of places has room again.
    void placeFreed();

signals:
    void logMessage(int priority, const QString &text);

private:
    enum List { Waiting, Ready, Aside };
    struct Held {
        ApiLink link;
        List list = Waiting;
        qint64 untilMs = 0; // its deadline here
        int wanted = 0;     // Waiting: the bytes it needs to be judged again
        bool spoke = false; // Waiting: it sent a byte
        std::list<Held>::iterator self;
    };

    // Any thread: `link` into `inbox` (one of the two below, under
    // inboxLock), and the gate's thread told once.
    void post(std::vector<ApiLink> &inbox, ApiLink link);
    void takeInbox();
    void admit(ApiLink link);
    // Until when a connection set aside now is kept: for a while, never past
    // the lifetime of a request.
    qint64 asideUntil(qint64 acceptedMs, qint64 nowMs) const;
    void keep(ApiLink link, List list, qint64 untilMs);
    // Reads the first bytes again and moves the connection on.
    void judge(Held &h);
    // Hands a ready connection to the thread of places with the most room,
    // or keeps it ready.
    void dispatch(Held &h);
    void dispatchReady();
    void moveTo(Held &h, List list, qint64 untilMs);
    void watch(Held &h, bool forBytes);
    void close(Held &h, bool evicted);
    // Closes connections held here, those with least claim first, until the
    // connections taken in, and `coming` more, are within the gate's share
    // of the bound.
    void makeRoom(int coming);
    void onEvents();
    void onTick();
    std::list<Held> &listOf(List list);
    int heldCount() const { return int(waiting.size() + ready.size() + aside.size()); }
    void writeSummary();

    const Settings settings;
    std::shared_ptr<ApiCounts> counts;
    int connectionsCap = 0; // of the bound, what the gate lets the connections have

    QMutex inboxLock;
    std::vector<ApiLink> newcomers;
    std::vector<ApiLink> setAsideIn;
    bool inboxPosted = false;
    std::atomic<bool> freedPosted{false};

    std::list<Held> waiting;           // for their whole ClientHello, oldest first
    std::list<Held> ready;             // for a thread of places with room, oldest first
    std::list<Held> aside;             // lost their place or sent junk, oldest first
    std::vector<unsigned char> peeked; // a connection's first bytes, judged

    int epoll = -1;
    QSocketNotifier *events = nullptr;
    QTimer tick;    // the deadlines, while anything is held
    QTimer summary; // the next summary in the log
    QVector<QThread *> threads;
    QVector<ApiConnections *> workers;
};
