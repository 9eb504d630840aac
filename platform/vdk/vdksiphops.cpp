/*
 * Keeps a bounded set of SIP hops (transport plus address and port) and turns a next-hop URI into
 * the transport, host and port to send to. add() skips exact duplicates; contains() matches
 * address and port, containsAddress() the address alone.
 */
#include "vdksiphops.h"

#include <algorithm>

namespace VDK
{

void SipHops::add(enum sip_transp tp, const sa &addr)
{
    if (contains(tp, addr))
        return;
    // Full: the entry just past the pinned ones is the oldest unpinned hop. With capacity 4,
    // pinned 2 and [A,B,C,D], adding E erases C, leaving [A,B,D,E].
    if (hops.size() >= capacity) {
        if (pinned >= hops.size())
            return; // nothing but configured servers
        hops.erase(hops.begin() + std::ptrdiff_t(pinned));
    }
    hops.push_back(SipHop{tp, addr});
}

bool SipHops::contains(enum sip_transp tp, const sa &addr) const
{
    return std::any_of(hops.begin(), hops.end(),
                       [&](const SipHop &h) { return h.tp == tp && sa_cmp(&h.addr, &addr, SA_ALL); });
}

bool SipHops::containsAddress(enum sip_transp tp, const sa &addr) const
{
    return std::any_of(hops.begin(), hops.end(),
                       [&](const SipHop &h) { return h.tp == tp && sa_cmp(&h.addr, &addr, SA_ADDR); });
}

bool sipTargetOf(const uri &u, SipTarget *target)
{
    if (pl_strcasecmp(&u.scheme, "sip") != 0)
        return false;
    target->host = u.host;
    pl param;
    if (msg_param_decode(&u.params, "maddr", &param) == 0)
        target->host = param;
    target->tp = SIP_TRANSP_UDP;
    if (msg_param_decode(&u.params, "transport", &param) == 0) {
        if (pl_strcasecmp(&param, "tcp") == 0)
            target->tp = SIP_TRANSP_TCP;
        else if (pl_strcasecmp(&param, "tls") == 0)
            target->tp = SIP_TRANSP_TLS;
        else if (pl_strcasecmp(&param, "udp") != 0)
            return false;
    }
    target->port = sip_transp_port(target->tp, u.port);
    // True only when sa_set parses the host as an address literal; a host name leaves addr
    // unfilled.
    target->numeric = sa_set(&target->addr, &target->host, target->port) == 0;
    return true;
}

} // namespace VDK
