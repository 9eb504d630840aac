#include "vdkstray.h"

#include <algorithm>

namespace VDK
{

namespace
{
// A branch's UAS resends its 2xx for 64 x T1 until it is acknowledged: the
// ACK is kept that long for the retransmissions.
constexpr uint64_t kAckKeepMs = 64 * SIP_T1;
// An INVITE is watched this long after its call ended: its late answers
// come within seconds, their retransmissions within 64 x T1.
constexpr uint64_t kWatchAfterEndMs = 2 * 64 * SIP_T1;
// The calls in progress (a few lines) and those lately ended.
constexpr size_t kMaxWatched = 32;
// Stray dialogs held at once, and answers waiting for the stack to be done.
constexpr size_t kMaxStrays = 16;
constexpr size_t kMaxPending = 16;
// Branches of one INVITE that are answered: a proxy forks to a few; more
// than that is a peer making the engine send requests for it.
constexpr unsigned kMaxStraysPerInvite = 8;
// INVITEs of one call: its first, and one for each challenge or redirection
// the stack followed (it gives up on a loop long before).
constexpr size_t kMaxInvitesPerCall = 16;

std::string text(const pl &p)
{
    return std::string(p.p, p.l);
}

bool routeHandler(const sip_hdr *hdr, const sip_msg *msg, void *arg)
{
    (void)msg;
    auto *routes = static_cast<std::vector<std::string> *>(arg);
    routes->push_back(text(hdr->val));
    return routes->size() >= 16; // a route set longer than that is not followed
}
} // namespace

struct StrayAnswers::Stray {
    StrayAnswers *owner = nullptr;
    std::string callId, tag;
    // The answer's dialog, forked from the INVITE's.
    sip_dialog *dlg = nullptr;
    // Without one (another branch's answer took the INVITE's dialog before
    // this one came, and a dialog forks only from one without an answer),
    // what the requests carry comes from the answer itself: its Contact, its
    // Record-Route reversed, its To and From, the INVITE's CSeq.
    std::string target, to, from;
    std::vector<std::string> routes;
    uint32_t byeCSeq = 0;
    sip_auth *auth = nullptr;
    bool challenged = false;
    struct sip_request *ackReq = nullptr; // only while the target's address is looked up
    struct sip_request *bye = nullptr;
    // The ACK as it went out, for the answer's retransmissions.
    mbuf *ack = nullptr;
    sa ackDst{};
    enum sip_transp ackTp = SIP_TRANSP_NONE;
    uint64_t beganMs = 0;
};

StrayAnswers::StrayAnswers(sip *stack, sip_auth_h *authh, void *authArg)
    : m_sip(stack), m_authh(authh), m_authArg(authArg)
{
    tmr_init(&m_timer);
}

StrayAnswers::~StrayAnswers()
{
    tmr_cancel(&m_timer);
    for (Pending &p : m_pending)
        release(p);
    for (Stray *s : m_strays)
        release(s);
    for (Watched &w : m_watched)
        mem_deref(w.dlg);
}

void StrayAnswers::watch(sip_dialog *dlg)
{
    purge();
    if (m_watched.size() >= kMaxWatched) {
        // The oldest ended call goes first, else the oldest call.
        auto victim = std::find_if(m_watched.begin(), m_watched.end(), [](const Watched &w) { return w.endedMs; });
        if (victim == m_watched.end())
            victim = m_watched.begin();
        mem_deref(victim->dlg);
        m_watched.erase(victim);
    }
    // The session's first INVITE took the dialog's sequence number before
    // this (the stack numbers a request as it builds it): the one below it.
    m_watched.push_back(Watched{static_cast<sip_dialog *>(mem_ref(dlg)), 0, 0, {sip_dialog_lseq(dlg) - 1}});
}

void StrayAnswers::sent(const sip_msg *invite)
{
    for (Watched &w : m_watched) {
        if (pl_strcmp(&invite->callid, sip_dialog_callid(w.dlg)) != 0)
            continue;
        const uint32_t cseq = invite->cseq.num;
        if (std::find(w.invites.begin(), w.invites.end(), cseq) == w.invites.end() &&
            w.invites.size() < kMaxInvitesPerCall)
            w.invites.push_back(cseq);
        return;
    }
}

void StrayAnswers::ended(const sip_dialog *dlg)
{
    for (Watched &w : m_watched) {
        if (w.dlg == dlg && !w.endedMs)
            w.endedMs = std::max<uint64_t>(tmr_jiffies(), 1);
    }
}

void StrayAnswers::received(sip_msg *answer)
{
    purge();
    const auto w = std::find_if(m_watched.begin(), m_watched.end(),
                                [answer](const Watched &x) { return sip_dialog_cmp_half(x.dlg, answer); });
    if (w == m_watched.end() || !pl_isset(&answer->to.tag) || m_pending.size() >= kMaxPending)
        return;
    // An answer to no INVITE of ours: the stack drops it, and so do we.
    if (std::find(w->invites.begin(), w->invites.end(), answer->cseq.num) == w->invites.end())
        return;
    Pending p;
    p.answer = static_cast<sip_msg *>(mem_ref(answer));
    p.invite = static_cast<sip_dialog *>(mem_ref(w->dlg));
    // The INVITE's dialog has no answer yet: this one may become it, or
    // a stray one whose dialog forks from it. Forked now, while it can.
    if (!sip_dialog_established(w->dlg) && sip_dialog_fork(&p.fork, w->dlg, answer) != 0)
        p.fork = nullptr;
    m_pending.push_back(p);
    tmr_start(&m_timer, 0, &StrayAnswers::onTimer, this);
}

void StrayAnswers::onTimer(void *arg)
{
    auto *self = static_cast<StrayAnswers *>(arg);
    std::vector<Pending> pending;
    pending.swap(self->m_pending);
    for (Pending &p : pending) {
        self->process(p);
        release(p);
    }
}

void StrayAnswers::process(Pending &p)
{
    // The answer the call's session took (or a retransmission of it): the
    // session acknowledged it, and ends its dialog when the call ends.
    if (sip_dialog_established(p.invite) && sip_dialog_cmp(p.invite, p.answer))
        return;
    const auto known = std::find_if(m_strays.begin(), m_strays.end(), [&p](const Stray *s) {
        return pl_strcmp(&p.answer->callid, s->callId.c_str()) == 0 &&
               pl_strcmp(&p.answer->to.tag, s->tag.c_str()) == 0;
    });
    if (known == m_strays.end()) {
        const auto w =
            std::find_if(m_watched.begin(), m_watched.end(), [&p](const Watched &x) { return x.dlg == p.invite; });
        if (w != m_watched.end() && w->strays < kMaxStraysPerInvite) {
            ++w->strays;
            begin(p);
        }
        return;
    }
    // A retransmission: our ACK did not reach the branch.
    Stray *s = *known;
    if (s->ack)
        sip_send(m_sip, nullptr, s->ackTp, &s->ackDst, s->ack);
}

void StrayAnswers::begin(const Pending &p)
{
    const sip_msg *answer = p.answer;
    auto *s = new Stray;
    s->owner = this;
    s->callId = text(answer->callid);
    s->tag = text(answer->to.tag);
    s->beganMs = tmr_jiffies();
    if (p.fork) {
        s->dlg = static_cast<sip_dialog *>(mem_ref(p.fork));
    } else {
        const sip_hdr *contact = sip_msg_hdr(answer, SIP_HDR_CONTACT);
        sip_addr addr;
        if (!contact || sip_addr_decode(&addr, &contact->val) != 0) {
            delete s; // nowhere to send the ACK
            return;
        }
        s->target = text(addr.auri);
        sip_msg_hdr_apply(answer, false, SIP_HDR_RECORD_ROUTE, routeHandler, &s->routes);
        s->to = text(answer->to.val);
        s->from = text(answer->from.val);
        s->byeCSeq = answer->cseq.num + 1;
    }
    if (m_strays.size() >= kMaxStrays) {
        release(m_strays.front());
        m_strays.erase(m_strays.begin());
    }
    m_strays.push_back(s);
    sip_auth_alloc(&s->auth, m_authh, m_authArg, false);
    request(*s, "ACK", answer->cseq.num, false, &s->ackReq, &StrayAnswers::ackSent, nullptr);
    request(*s, "BYE", 0, true, &s->bye, nullptr, &StrayAnswers::byeAnswered);
}

// A request inside the stray dialog: an ACK with the INVITE's CSeq, or the
// next request of the dialog.
int StrayAnswers::request(Stray &s, const char *method, uint32_t cseq, bool stateful, struct sip_request **reqp,
                          sip_send_h *sendh, sip_resp_h *resph)
{
    const bool ack = std::string(method) == "ACK";
    sip_auth *auth = ack ? nullptr : s.auth; // an ACK is never challenged
    if (s.dlg)
        return sip_drequestf(reqp, m_sip, stateful, method, s.dlg, cseq, auth, sendh, resph, &s,
                             "Content-Length: 0\r\n\r\n");
    // The next hop: the first route (loose routing), else the target.
    sip_addr first;
    pl firstPl;
    const uri *next = nullptr;
    if (!s.routes.empty()) {
        pl_set_str(&firstPl, s.routes.front().c_str());
        if (sip_addr_decode(&first, &firstPl) != 0)
            return EBADMSG;
        next = &first.uri;
    }
    std::string routes;
    for (const std::string &r : s.routes)
        routes += "Route: " + r + "\r\n";
    return sip_requestf(reqp, m_sip, stateful, method, s.target.c_str(), next, auth, sendh, resph, &s,
                        "%sTo: %s\r\nFrom: %s\r\nCall-ID: %s\r\nCSeq: %u %s\r\nContent-Length: 0\r\n\r\n",
                        routes.c_str(), s.to.c_str(), s.from.c_str(), s.callId.c_str(), ack ? cseq : s.byeCSeq++,
                        method);
}

int StrayAnswers::ackSent(enum sip_transp tp, const sa *src, const sa *dst, mbuf *mb, void *arg)
{
    (void)src;
    auto *s = static_cast<Stray *>(arg);
    // The buffer is the whole ACK once the stack has written it out.
    mem_deref(s->ack);
    s->ack = static_cast<mbuf *>(mem_ref(mb));
    s->ackDst = *dst;
    s->ackTp = tp;
    return 0;
}

void StrayAnswers::byeAnswered(int err, const sip_msg *msg, void *arg)
{
    auto *s = static_cast<Stray *>(arg);
    if (!err && msg && msg->scode < 200)
        return;
    // A challenge is answered once.
    if (!err && msg && (msg->scode == 401 || msg->scode == 407) && !s->challenged) {
        s->challenged = true;
        if (sip_auth_authenticate(s->auth, msg) == 0)
            s->owner->request(*s, "BYE", 0, true, &s->bye, nullptr, &StrayAnswers::byeAnswered);
    }
}

void StrayAnswers::purge()
{
    const uint64_t now = tmr_jiffies();
    const auto kept = std::stable_partition(m_strays.begin(), m_strays.end(),
                                            [now](const Stray *s) { return now < s->beganMs + kAckKeepMs || s->bye; });
    for (auto it = kept; it != m_strays.end(); ++it)
        release(*it);
    m_strays.erase(kept, m_strays.end());
    const auto gone = [now](const Watched &w) { return w.endedMs && now >= w.endedMs + kWatchAfterEndMs; };
    for (Watched &w : m_watched) {
        if (gone(w))
            mem_deref(w.dlg);
    }
    m_watched.erase(std::remove_if(m_watched.begin(), m_watched.end(), gone), m_watched.end());
}

void StrayAnswers::release(Pending &p)
{
    p.answer = static_cast<sip_msg *>(mem_deref(p.answer));
    p.invite = static_cast<sip_dialog *>(mem_deref(p.invite));
    p.fork = static_cast<sip_dialog *>(mem_deref(p.fork));
}

// A BYE still on its way goes on without us (the stack keeps it).
void StrayAnswers::release(Stray *s)
{
    mem_deref(s->bye);
    mem_deref(s->ackReq);
    mem_deref(s->ack);
    mem_deref(s->dlg);
    mem_deref(s->auth);
    delete s;
}

} // namespace VDK
