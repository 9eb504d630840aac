// Who gives way when a connection of the local API server needs one of its
// places and every place is taken; free of sockets and clocks.
//
// A place is a TLS socket: a connection takes one when its peer speaks. The
// server cannot tell local programs apart (they all come from the loopback
// address, with ports the system hands out), so it judges each connection by
// what it does: whether its peer owes the next step (the rest of the
// handshake, the rest of the request) and how long it has owed it. A client
// that goes ahead owes each step for a few milliseconds; a program that
// stalls, or sends its request a byte at a time, owes its step for ever.
//
//  - A connection whose request is being answered never gives way.
//  - A connection left without an answer to wrong credentials gives way
//    first (the one left longest first).
//  - Otherwise the one that has owed its step for longest gives way, but
//    only once it has owed it for the grace time: a connection that is
//    going ahead is never the one to go, however many come after it. A
//    connection whose peer's bytes wait to be read may have just taken its
//    step (the server is behind, not its peer): it is going ahead, until the
//    server has read bytes of its stage since it first found some waiting
//    and no step came of them. Then its peer trickles (a record that never
//    ends, a request that never ends), and bytes that keep coming are no
//    step, however they trickle.
//  - When no place holder may give way yet, the newcomer waits for a place
//    (its bytes wait in the system meanwhile); when every place holds a
//    request being answered, it is refused.
#pragma once

#include <QVector>
#include <QtGlobal>

namespace ApiPlaces
{

// What a connection in a place is doing, as far as the choice goes.
struct Holder {
    enum Stage {
        Handshake, // its peer owes the rest of the TLS handshake
        Request,   // encrypted; its peer owes the rest of the request
        Answering, // its request is being answered
        Refused,   // left without an answer to wrong credentials
    };
    Stage stage = Handshake;
    qint64 sinceMs = 0; // when its peer began to owe the stage's next step
    // Bytes of its peer wait to be read.
    bool unread = false;
    // The server has read bytes of this stage since it first found some
    // waiting, and no step came of them.
    bool trickling = false;
};

// What becomes of a connection that needs a place when every one is taken.
struct Choice {
    enum Kind {
        TakePlaceOf, // `holder` gives way
        Wait,        // a holder may give way later
        Refuse,      // every place holds a request being answered
    };
    Kind kind = Refuse;
    int holder = -1;   // of TakePlaceOf
    qint64 waitMs = 0; // of Wait: until the first holder may give way
};

// The choice at `nowMs` among `holders` (at least one), with `graceMs` the
// time a connection may owe its step without giving way.
Choice choose(const QVector<Holder> &holders, qint64 nowMs, int graceMs);

} // namespace ApiPlaces
