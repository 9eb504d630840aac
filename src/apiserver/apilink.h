// One accepted connection of the local API server and what counts them.
//
// An ApiLink owns its connection's descriptor from the accept until it is
// closed, and it has one holder at a time: the acceptor hands it to the gate,
// the gate to the thread of a place, which gives it back when the connection
// loses its place. Whoever holds it last closes it, once (its destructor
// does, if nobody did). A TLS socket never gets the link's descriptor: it
// works on a copy of its own (duplicate()), which it closes itself; losing
// the socket never closes the connection, and closing the connection never
// leaves a socket behind on a descriptor that is gone.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// Counted together by the acceptor, the gate and the places' threads.
struct ApiCounts {
    // Every descriptor of the API: the connections' own and their sockets'
    // copies. The acceptor takes no connection at the bound.
    std::atomic<int> descriptors{0};
    std::atomic<int> peakDescriptors{0};
    // Connections accepted and not closed yet.
    std::atomic<int> open{0};
    // Of those, the ones the gate has not taken in yet.
    std::atomic<int> handedOver{0};
    // Of those, the ones holding a place (a TLS socket).
    std::atomic<int> placed{0};
    // Of those, whole ClientHellos waiting at the gate for a thread of
    // places with room.
    std::atomic<int> ready{0};

    // What became of the connections that brought no request, since the
    // last summary in the log.
    std::atomic<int> unservedClosed{0};  // closed before their request
    std::atomic<int> unservedSilent{0};  // of those, without a byte
    std::atomic<int> unservedEvicted{0}; // of those, to make room for others
    std::atomic<int> unservedAside{0};   // lost their place, held for a while
    std::atomic<int> unservedErrors{0};

    void addDescriptor();
    void removeDescriptor() { --descriptors; }
};

class ApiLink
{
public:
    ApiLink() = default;
    // Takes `descriptor` over, and counts it.
    ApiLink(int descriptor, quint64 id, qint64 acceptedMs, std::shared_ptr<ApiCounts> counts);
    ~ApiLink() { close(Reset); }
    ApiLink(ApiLink &&other) noexcept;
    ApiLink &operator=(ApiLink &&other) noexcept;
    ApiLink(const ApiLink &) = delete;
    ApiLink &operator=(const ApiLink &) = delete;

    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }
    quint64 id() const { return linkId; }
    // When it was accepted, on ApiLink::nowMs()'s clock.
    qint64 acceptedMs() const { return accepted; }

    enum CloseKind {
        Reset,   // drops what is unsent: a connection that got no answer
        Orderly, // what was written is delivered first
    };
    void close(CloseKind kind);

    // A copy of the descriptor for a socket to own, counted; -1 when the
    // process has no descriptor left. The socket closes it; whoever deletes
    // the socket calls socketGone().
    int duplicate() const;
    void socketGone() const;

    // Bytes of the peer waiting in the system to be read.
    int unread() const;
    // Of the peer's bytes: those waiting to be read, and those read from
    // the connection so far (-1 when the system does not tell).
    struct Intake {
        int unread = 0;
        qint64 read = -1;
    };
    Intake intake() const;
    // How long ago a segment of the peer last came (-1 when the system does
    // not tell): for a connection just accepted, how long it waited in the
    // system's queue since it spoke, or since it was made.
    int quietMs() const;

    // A steady clock in milliseconds, the same on every thread.
    static qint64 nowMs();

private:
    int fd = -1;
    quint64 linkId = 0;
    qint64 accepted = 0;
    std::shared_ptr<ApiCounts> counts;
};
