// Where the engine's SIP requests go, and where the requests it takes come
// from, as the stack sends and receives them: the transport with the address
// and port. A server of the account is known by all three: the same address
// over another transport, or at another port, is somebody else. Only a
// connection a server opens to us over TCP or TLS comes from a port of the
// server's choosing: there the address and the transport tell.
//
// Lives on the stack's loop thread, like the engine's SIP state.
#pragma once

#include <re.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VDK
{

struct SipHop {
    enum sip_transp tp = SIP_TRANSP_NONE;
    sa addr{};
};

// A bounded set of hops. Those added before pin() (the configured servers)
// stay; once the set is full a new hop takes the place of the oldest of the
// others.
class SipHops
{
public:
    explicit SipHops(size_t capacity) : capacity(capacity) {}
    void add(enum sip_transp tp, const sa &addr);
    bool contains(enum sip_transp tp, const sa &addr) const;
    // A hop over `tp` at the address of `addr`, whatever its port.
    bool containsAddress(enum sip_transp tp, const sa &addr) const;
    void pin() { pinned = hops.size(); }

private:
    size_t capacity;
    size_t pinned = 0;
    std::vector<SipHop> hops;
};

// Where the stack sends a request whose next hop is the URI `u` (a route,
// or the request URI): over the URI's transport (UDP without one, the
// stack's first), to its maddr or host, at its port or the transport's
// default.
struct SipTarget {
    enum sip_transp tp = SIP_TRANSP_NONE;
    pl host{};
    uint16_t port = 0;
    bool numeric = false; // `addr` holds the host's address and the port
    sa addr{};
};
// False for a URI the stack sends nothing to (not "sip:", a transport it
// does not have).
bool sipTargetOf(const uri &u, SipTarget *target);

} // namespace VDK
