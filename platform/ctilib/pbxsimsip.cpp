/*
 * The SIP side of a simulated PBX. It runs a SIP stack on its own event-loop thread: it registers
 * the softphone's extensions with digest authentication, takes calls the softphone places, places
 * calls to registered contacts, streams a tone or a file as RTP and keeps what arrives. Public
 * PbxSipServer methods hand lambdas to the loop with post or call, and results go back to the
 * simulator's thread through toSim. Each call is a SipLeg held in a token map. dropLeg marks a leg
 * closed and queues its session for release, and the next tick frees it. Switches such as silent,
 * byesCross, cancelCross and forkWhen bend the signalling so edge cases can be tested, and the
 * mutex guards only the accounts, bindings and counters the simulator reads directly.
 */
#include "pbxsimsip.h"

#include "vdkmedia.h"
#include "vdkreloop.h"
#include "vdksipmsg.h"

#include <re.h>
#include <rem.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <atomic>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace
{
// onTick drops the oldest samples beyond this. receivedTonePower looks at most at the last
// kSampleRate samples, so only one of these five seconds is ever analysed.
constexpr size_t kRxKeep = VDK::kSampleRate * 5; // five seconds of what arrived
// When forkAnswer reaches this count it erases the oldest fork first. Destroying it cancels its
// resend timer, so an evicted fork stops answering and its record disappears from forkAnswers.
constexpr size_t kMaxForks = 32;                 // other branches' answers kept

// The pl is a pointer plus a length with no terminator, so the length is passed explicitly.
QString plText(const pl &p)
{
    return QString::fromUtf8(p.p, int(p.l));
}

// A request received, decoded anew from its text (so the responses built on
// it get a To tag of their own) and with where it came from.
sip_msg *copyRequest(const sip_msg *msg)
{
    // The method token starts the request line inside the received buffer, so the copy spans from
    // there to the buffer's end.
    const auto *begin = reinterpret_cast<const uint8_t *>(msg->met.p);
    const uint8_t *end = msg->mb->buf + msg->mb->end;
    // A method pointer outside the buffer yields null, and forkAnswer then gives up on the fork.
    if (begin < msg->mb->buf || begin >= end)
        return nullptr;
    sip_msg *copy = VDK::decodeSipMessage(begin, size_t(end - begin));
    if (copy) {
        // Where the request came from and on which transport is not in its text, so it is carried
        // over by hand. The socket gets a reference of its own.
        copy->src = msg->src;
        copy->dst = msg->dst;
        copy->tp = msg->tp;
        copy->sock = mem_ref(msg->sock);
    }
    return copy;
}

// One call in either direction. It sits in the legs map while live and in deadLegs after dropLeg,
// and onTick deletes it once its session has been released. Every session handler gets it as its
// argument.
struct SipLeg {
    PbxSipServerPrivate *d = nullptr;
    // From nextToken, so it starts at 1. A token of 0 means no call: invite returns it on failure
    // and referHandler uses it for no Replaces.
    int token = 0;
    QString exten;
    bool fromPhone = false; // the softphone placed the call
    bool answered = false;
    bool early = false;
    bool closed = false;        // dropped: handlers ignore it until it is freed
    bool redirected = false;    // answered 3xx: already reported, dropped on the next tick
    bool byeOnPhoneBye = false; // ended: the BYE goes out when the softphone's comes
    // Null after dropLeg, which hands it to the garbage list instead of releasing it inside a
    // stack callback.
    sipsess *sess = nullptr;
    sipnot *notify = nullptr;
    VDK::MediaStream *media = nullptr;
    // Received PCM, appended a frame at a time by onTick and capped at kRxKeep samples.
    std::vector<int16_t> rx;
    // Digits from both INFO requests and RTP events, in the order they arrived. The list is never
    // cleared.
    QString digits;
    // Set at accept for the softphone's calls and after connect for ours. It matches CANCELs,
    // BYEs, 3xx answers and Replaces to a leg.
    std::string callId;
    // The dialog as the far end sends in it: its own address and tag, the
    // softphone's address, tag and Contact.
    std::string localUri, localTag, peerUri, peerTag, peerTarget;
    // The tone generator's phase in radians, kept between 0 and 2π by fillFrame so the tone runs
    // on without a click between frames.
    double phase = 0.0;
    // The reader of playFile for this leg. fillFrame closes it at the file's end so the next frame
    // starts the file again.
    aufile *file = nullptr;
    sip_msg *invite = nullptr; // the softphone's INVITE (its calls): what other branches answer

    // Only the saved INVITE is released here. Whoever frees a leg deletes its media, and the
    // session and notifier go through the garbage list.
    ~SipLeg() { mem_deref(invite); }
};

// Another branch's answer to a softphone's INVITE: its 200, resent from T1
// on (doubling up to T2) until an ACK comes, for at most 64 x T1.
struct ForkLeg {
    PbxSipServerPrivate *d = nullptr;
    std::string callId;
    // Also holds the transport and source address that forkTimer answers on.
    sip_msg *invite = nullptr; // the INVITE decoded anew: its tag is the branch's To tag
    // The SDP answer, encoded once when the fork is made and resent unchanged each time.
    std::string sdp;
    // Drives both the first delayed answer and every resend.
    tmr timer;
    // Doubled after each send and capped at SIP_T2.
    uint32_t intervalMs = SIP_T1;
    // Zero until the first send, then that moment plus 64 × T1.
    uint64_t giveUpMs = 0;
    // Set by forkRequest on a matching ACK, which stops the resends.
    bool acked = false;
    // What forkAnswers reports: the branch's tag and how many ACKs and BYEs it saw.
    SipForkRecord record;
    // Via branches of BYEs already counted, so a resent BYE counts once. At most 16 are kept, and
    // later BYEs still get their 200.
    std::set<std::string> byeBranches;

    // The timer is initialised here so the destructor can cancel it even when it was never
    // started.
    ForkLeg() { tmr_init(&timer); }
    ~ForkLeg()
    {
        tmr_cancel(&timer);
        mem_deref(invite);
    }
    // The timer's argument points at this object, so it must not be copied.
    ForkLeg(const ForkLeg &) = delete;
    ForkLeg &operator=(const ForkLeg &) = delete;
};

struct Binding {
    std::string contact; // the contact URI
    // In tmr_jiffies milliseconds. Only isRegistered checks it; invite and contactOf use a binding
    // whether it has expired or not.
    uint64_t expiresAt = 0;
};
} // namespace

// State shared by the public wrapper and the loop-thread handlers. Apart from the mutex-guarded
// members, it is touched only on the loop thread.
class PbxSipServerPrivate
{
public:
    // A QPointer, so toSim posts nothing once the context object is gone.
    QPointer<QObject> context;
    PbxSipServer::Events events;
    // The thread that runs the stack. Public methods reach it through post and call.
    VDK::ReLoop loop;

    mutable QMutex mutex;                          // accounts, bindings (read from the simulator's thread)
    QMap<QString, PbxSipServer::Account> accounts; // by SIP user
    QMap<QString, Binding> bindings;               // by extension
    // Counted before any check, so refused and unauthenticated REGISTERs count too. stop does not
    // reset it.
    QMap<QString, int> registerRequests;           // REGISTERs received, by extension
    // setMaxExpires keeps it between 1 and 3600.
    uint32_t maxExpires = 3600;                    // the longest binding granted, in seconds
    // Both stay 0 until start binds the sockets; the TLS one stays 0 without a certificate and
    // key.
    quint16 udpPort = 0, tlsPortNo = 0;

    // loop thread
    dnsc *dns = nullptr;
    sip *sipStack = nullptr;
    tls *tlsCtx = nullptr;
    sip_lsnr *lsnr = nullptr;
    sipsess_sock *sessSock = nullptr;
    sipevent_sock *eventSock = nullptr;
    // The loopback address given to start, used for media sockets and transports.
    sa localIp;
    // Random hex drawn once per start and never rotated, so one authorization with it keeps
    // passing for the whole run.
    std::string nonce;
    std::string realm = "velorapbx"; // the registrar's and the proxy's digest realm
    // Live legs by token, iterated in token order. Dropped and muted legs are not in it.
    std::map<int, SipLeg *> legs;
    // Atomic because invite takes tokens on the caller's thread while connHandler takes them on
    // the loop thread.
    std::atomic<int> nextToken{1};
    tmr tick;
    // When the next 20 ms frame is due, in tmr_jiffies milliseconds.
    uint64_t nextTickMs = 0;
    // Zero sends silent frames; a negative value sends no RTP at all.
    int toneHz = 1000;
    // The codec names offered and accepted, in preference order. setCodecs replaces the list.
    std::vector<std::string> codecs{"PCMA", "PCMU"};
    // When not empty, it is played instead of the tone.
    std::string playFile;
    // Sessions and notifiers released on the next tick, never inside the stack callback that
    // dropped them.
    std::vector<void *> garbage;
    // Deleted by onTick after the garbage has been released.
    std::vector<SipLeg *> deadLegs;
    bool silent = false;
    bool refuseRegistrations = false;
    std::vector<SipLeg *> mute; // calls dropped without a BYE: kept, with their sessions, until the stop
    bool byesCross = false;
    bool cancelCross = false; // the far end answers as the softphone's CANCEL comes
    QList<int> byeAnswers;    // the answers to our BYEs
    SipForkAnswer forkWhen = SipForkAnswer::Off;
    uint32_t forkDelayMs = 0;
    std::vector<std::unique_ptr<ForkLeg>> forks; // oldest first

    // Posts to the context object's thread as a queued call; it does nothing once the context is
    // gone.
    template <typename F> void toSim(F fn)
    {
        if (context)
            QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
    }

    bool checkAuth(const sip_msg *msg, bool proxy, PbxSipServer::Account *who);
    void challenge(const sip_msg *msg, bool proxy);
    // Returns null for unknown tokens and for dropped legs, because dropLeg erases them from the
    // map.
    SipLeg *leg(int token) const
    {
        auto it = legs.find(token);
        return it == legs.end() ? nullptr : it->second;
    }
    void dropLeg(SipLeg *l);
    // The 200 that answers the softphone's INVITE; true when it went out.
    bool answerLeg(SipLeg *l);
    void answerAsCancelled(const sip_msg *cancel);
    // Another branch answers the softphone's INVITE of `l` at once, or
    // `delayMs` later.
    void forkAnswer(const SipLeg *l, bool now, uint32_t delayMs);
    void forkOnCancel(const sip_msg *cancel);
    // An ACK or BYE in another branch's dialog; false when it is in none.
    bool forkRequest(const sip_msg *msg);
    static void forkTimer(void *arg);
    static std::string text(const pl &p) { return std::string(p.p, p.l); }
    void watchDigits(SipLeg *l);
    void onTick();
    void fillFrame(SipLeg *l, int16_t *pcm);

    static bool requestHandler(const sip_msg *msg, void *arg);
    static void connHandler(const sip_msg *msg, void *arg);
    static int offerHandler(mbuf **descp, const sip_msg *msg, void *arg);
    static int answerHandler(const sip_msg *msg, void *arg);
    static void progressHandler(const sip_msg *msg, void *arg);
    static void establishedHandler(const sip_msg *msg, void *arg);
    static void infoHandler(struct sip *sip, const sip_msg *msg, void *arg);
    static void referHandler(struct sip *sip, const sip_msg *msg, void *arg);
    static void closeHandler(int err, const sip_msg *msg, void *arg);
    static void notifyClose(int err, const sip_msg *msg, void *arg);
    static void tickHandler(void *arg);
    static void traceHandler(bool tx, enum sip_transp tp, const sa *src, const sa *dst, const uint8_t *pkt, size_t len,
                             void *arg);
};

// The stack follows a 3xx answer to our INVITE by itself; the PBX instead
// treats it as the phone's forward, so it watches for it here and ends the
// leg before the stack goes on. The answers to our BYEs are kept here too.
void PbxSipServerPrivate::traceHandler(bool tx, enum sip_transp tp, const sa *src, const sa *dst, const uint8_t *pkt,
                                       size_t len, void *arg)
{
    (void)tp;
    (void)src;
    (void)dst;
    // Sees each packet as it is received. Per the comment at answerAsCancelled, a CANCEL is seen
    // here before the stack takes it.
    auto *d = static_cast<PbxSipServerPrivate *>(arg);
    // Twelve bytes cover "SIP/2.0 200 " and make reading the method prefix and pkt[8] possible.
    if (tx || len < 12 || len > 65535)
        return; // what we sent
    const bool forkOnFinal = d->forkWhen == SipForkAnswer::BeforeFinal || d->forkWhen == SipForkAnswer::AfterFinal;
    // CANCELs are decoded only when a mode needs them.
    const bool cancel = (d->cancelCross || forkOnFinal) && std::memcmp(pkt, "CANCEL ", 7) == 0;
    // pkt[8] is the first digit of a status code, so 1xx provisionals are skipped and only 2xx to
    // 6xx pass.
    if (!cancel && (std::memcmp(pkt, "SIP/2.0 ", 8) != 0 || pkt[8] < '2' || pkt[8] > '6'))
        return; // no final response
    const bool redirect = pkt[8] == '3';
    sip_msg *msg = VDK::decodeSipMessage(pkt, len);
    const bool decoded = msg != nullptr;
    // Runs before the stack answers the CANCEL, so the 200 gets there first.
    if (decoded && cancel && d->cancelCross)
        d->answerAsCancelled(msg);
    if (decoded && cancel && forkOnFinal)
        d->forkOnCancel(msg);
    // Only the first 64 answers to BYEs are kept, and the list is never cleared.
    if (decoded && !cancel && pl_strcmp(&msg->cseq.met, "BYE") == 0 && d->byeAnswers.size() < 64)
        d->byeAnswers << int(msg->scode);
    // Only our unanswered INVITE counts. For example, "SIP/2.0 302" with Contact <sip:2002@host>
    // reports rejected(token, 302, "2002").
    if (decoded && !cancel && redirect && pl_strcmp(&msg->cseq.met, "INVITE") == 0) {
        const std::string callId(msg->callid.p, msg->callid.l);
        for (auto &[token, l] : d->legs) {
            if (l->fromPhone || l->answered || l->redirected || l->callId != callId)
                continue;
            QString contact;
            if (const sip_hdr *ch = sip_msg_hdr(msg, SIP_HDR_CONTACT)) {
                sip_addr a;
                if (sip_addr_decode(&a, &ch->val) == 0)
                    contact = plText(a.uri.user);
            }
            // The flag makes closeHandler skip its own report and lets onTick drop the leg on the
            // next tick.
            l->redirected = true;
            const int tok = token;
            const int code = msg->scode;
            d->toSim([d, tok, code, contact] {
                if (d->events.rejected)
                    d->events.rejected(tok, code, contact);
            });
            break;
        }
    }
    mem_deref(msg);
}

// Gives up for calls we placed and for legs already answered, closed or without a session.
bool PbxSipServerPrivate::answerLeg(SipLeg *l)
{
    if (!l->fromPhone || l->answered || l->closed || !l->sess)
        return false;
    mbuf *desc = nullptr;
    // The leg counts as answered only when both the SDP and the 200 went out.
    if (l->media->encodeAnswer(&desc) == 0 && sipsess_answer(l->sess, 200, "OK", desc, "%s", "") == 0)
        l->answered = true;
    mem_deref(desc);
    // In AfterAnswer mode, a second branch answers forkDelayMs later.
    if (l->answered && forkWhen == SipForkAnswer::AfterAnswer)
        forkAnswer(l, false, forkDelayMs);
    return l->answered;
}

// Only the softphone's calls have an INVITE saved, so other calls get no fork.
void PbxSipServerPrivate::forkAnswer(const SipLeg *l, bool now, uint32_t delayMs)
{
    if (!l->invite || !l->media)
        return;
    auto f = std::make_unique<ForkLeg>();
    f->d = this;
    f->callId = l->callId;
    // The request is decoded anew so this 200 carries a To tag different from the session's own.
    f->invite = copyRequest(l->invite);
    mbuf *desc = nullptr;
    if (!f->invite || l->media->encodeAnswer(&desc) != 0) {
        mem_deref(desc);
        return;
    }
    f->sdp.assign(reinterpret_cast<const char *>(mbuf_buf(desc)), mbuf_get_left(desc));
    mem_deref(desc);
    char tag[32];
    // The tag as 16 hex digits, which forkRequest compares with the To tag of incoming ACKs and
    // BYEs.
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(f->invite->tag));
    f->record.tag = QString::fromLatin1(tag);
    if (forks.size() >= kMaxForks)
        forks.erase(forks.begin());
    forks.push_back(std::move(f));
    ForkLeg *fork = forks.back().get();
    // With now set, the first 200 goes out inside this call, which for BeforeFinal is still inside
    // the trace callback.
    if (now)
        forkTimer(fork);
    else
        tmr_start(&fork->timer, delayMs, &PbxSipServerPrivate::forkTimer, fork);
}

// The softphone cancels a call of its that rings here: another branch
// answers just before the stack sends the 487, or a while after it.
void PbxSipServerPrivate::forkOnCancel(const sip_msg *cancel)
{
    const std::string callId(cancel->callid.p, cancel->callid.l);
    for (auto &[token, l] : legs) {
        if (l->callId == callId && l->fromPhone && !l->answered && !l->closed) {
            forkAnswer(l, forkWhen == SipForkAnswer::BeforeFinal, forkDelayMs);
            return;
        }
    }
}

void PbxSipServerPrivate::forkTimer(void *arg)
{
    auto *f = static_cast<ForkLeg *>(arg);
    PbxSipServerPrivate *d = f->d;
    const uint64_t now = tmr_jiffies();
    // Stops once the branch is acknowledged or once 64 × T1 has passed since the first send. The
    // timer is then not restarted.
    if (f->acked || (f->giveUpMs && now >= f->giveUpMs))
        return;
    if (!f->giveUpMs)
        f->giveUpMs = now + 64 * SIP_T1;
    sa laddr;
    sip_contact contact;
    sip_transp_laddr(d->sipStack, &laddr, f->invite->tp, &f->invite->src);
    // The Contact puts "fork" as the user at our local address for the INVITE's transport.
    sip_contact_set(&contact, "fork", &laddr, f->invite->tp);
    sip_replyf(d->sipStack, f->invite, 200, "OK", "%HContent-Type: application/sdp\r\nContent-Length: %zu\r\n\r\n%s",
               sip_contact_print, &contact, f->sdp.size(), f->sdp.c_str());
    // The next send waits for the current interval, which is then doubled. With T1 at 500 ms and
    // T2 at 4 s, the gaps are 500, 1000, 2000, 4000, 4000 ms and so on, for about 32 s.
    tmr_start(&f->timer, f->intervalMs, &PbxSipServerPrivate::forkTimer, f);
    f->intervalMs = std::min<uint32_t>(f->intervalMs * 2, SIP_T2);
}

// Returning true means the request belonged to a fork, and requestHandler stops there.
bool PbxSipServerPrivate::forkRequest(const sip_msg *msg)
{
    const bool ack = pl_strcmp(&msg->met, "ACK") == 0;
    if (!ack && pl_strcmp(&msg->met, "BYE") != 0)
        return false;
    for (const auto &f : forks) {
        // A request belongs to a fork only when both the Call-ID and the To tag match.
        if (pl_strcmp(&msg->callid, f->callId.c_str()) != 0 ||
            pl_strcmp(&msg->to.tag, f->record.tag.toLatin1().constData()) != 0)
            continue;
        const QString tag = f->record.tag;
        toSim([this, tag, ack] {
            if (events.forkRequest)
                events.forkRequest(tag, ack ? QStringLiteral("ACK") : QStringLiteral("BYE"));
        });
        if (ack) {
            f->acked = true;
            ++f->record.acks;
            return true;
        }
        // A BYE is counted once per Via branch, yet each copy of it gets its 200.
        if (f->byeBranches.size() < 16 && f->byeBranches.insert(text(msg->via.branch)).second)
            ++f->record.byes;
        sip_reply(sipStack, msg, 200, "OK");
        return true;
    }
    return false;
}

// The softphone cancels a call of its that rings here, and the called party
// picks up that very moment: the 200 goes out before the stack takes the
// CANCEL, which then finds the call answered. The softphone acknowledges the
// answer and ends the call with BYE.
void PbxSipServerPrivate::answerAsCancelled(const sip_msg *cancel)
{
    const std::string callId(cancel->callid.p, cancel->callid.l);
    for (auto &[token, l] : legs) {
        if (l->callId != callId || !answerLeg(l))
            continue;
        const int tok = token;
        toSim([this, tok] {
            if (events.answered)
                events.answered(tok);
        });
        return;
    }
}

bool PbxSipServerPrivate::checkAuth(const sip_msg *msg, bool proxy, PbxSipServer::Account *who)
{
    // The proxy path reads Proxy-Authorization and the registrar path reads Authorization.
    const sip_hdr *hdr = sip_msg_hdr(msg, proxy ? SIP_HDR_PROXY_AUTHORIZATION : SIP_HDR_AUTHORIZATION);
    if (!hdr)
        return false;
    httpauth_digest_resp resp;
    if (httpauth_digest_response_decode(&resp, &hdr->val) != 0)
        return false;
    // A response made for another realm or an earlier run's nonce fails.
    if (pl_strcmp(&resp.realm, realm.c_str()) != 0 || pl_strcmp(&resp.nonce, nonce.c_str()) != 0)
        return false;
    PbxSipServer::Account acc;
    {
        QMutexLocker lock(&mutex);
        const QString user = plText(resp.username);
        if (!accounts.contains(user))
            return false;
        acc = accounts.value(user);
    }
    uint8_t ha1[MD5_SIZE];
    const QByteArray pass = acc.password.toUtf8();
    // HA1 is MD5 of username:realm:password, using the username as the client sent it.
    if (md5_printf(ha1, "%r:%s:%s", &resp.username, realm.c_str(), pass.constData()) != 0)
        return false;
    // Checks the response against the request's method and the HA1.
    if (httpauth_digest_response_auth(&resp, &msg->met, ha1) != 0)
        return false;
    if (who)
        *who = acc;
    return true;
}

// 407 with Proxy-Authenticate for calls, 401 with WWW-Authenticate for REGISTER, always with the
// current nonce.
void PbxSipServerPrivate::challenge(const sip_msg *msg, bool proxy)
{
    sip_replyf(sipStack, msg, proxy ? 407 : 401, proxy ? "Proxy Authentication Required" : "Unauthorized",
               "%s: Digest realm=\"%s\", nonce=\"%s\", algorithm=MD5\r\nContent-Length: 0\r\n\r\n",
               proxy ? "Proxy-Authenticate" : "WWW-Authenticate", realm.c_str(), nonce.c_str());
}

// Forks come first, then OPTIONS, BYE and REGISTER. Returning false leaves a request to the
// session and event sockets.
bool PbxSipServerPrivate::requestHandler(const sip_msg *msg, void *arg)
{
    auto *d = static_cast<PbxSipServerPrivate *>(arg);
    if (d->forkRequest(msg))
        return true;
    if (pl_strcmp(&msg->met, "OPTIONS") == 0) {
        sip_reply(d->sipStack, msg, 200, "OK");
        return true;
    }
    if (pl_strcmp(&msg->met, "BYE") == 0) {
        // A call ended here waits for the softphone's BYE: ours goes out
        // now (releasing the session sends it), and the session, which the
        // stack keeps until ours is answered, answers the softphone's.
        const std::string callId(msg->callid.p, msg->callid.l);
        const auto waiting = std::find_if(d->legs.begin(), d->legs.end(), [&callId](const auto &entry) {
            return entry.second->byeOnPhoneBye && entry.second->callId == callId;
        });
        if (waiting != d->legs.end()) {
            SipLeg *l = waiting->second;
            sipsess *sess = l->sess;
            // The session is taken out before dropLeg so it is released here and now instead of on
            // the next tick.
            l->sess = nullptr;
            d->dropLeg(l);
            mem_deref(sess);
        }
        // The session layer still answers the softphone's BYE.
        return false;
    }
    if (pl_strcmp(&msg->met, "REGISTER") != 0)
        return false;
    {
        // Counted by the account the To address names, answered or not.
        QMutexLocker lock(&d->mutex);
        const QString user = plText(msg->to.uri.user);
        if (d->accounts.contains(user))
            ++d->registerRequests[d->accounts.value(user).exten];
    }
    // Refused registrations are still counted above.
    if (d->refuseRegistrations) {
        sip_reply(d->sipStack, msg, 503, "Service Unavailable");
        return true;
    }
    PbxSipServer::Account acc;
    if (!d->checkAuth(msg, false, &acc)) {
        d->challenge(msg, false);
        return true;
    }
    const sip_hdr *ch = sip_msg_hdr(msg, SIP_HDR_CONTACT);
    // The Expires header defaults to 3600, and an expires parameter on the Contact overrides it.
    uint32_t expires = pl_isset(&msg->expires) ? pl_u32(&msg->expires) : 3600;
    sip_addr addr;
    if (ch) {
        if (sip_addr_decode(&addr, &ch->val) != 0) {
            sip_reply(d->sipStack, msg, 400, "Bad Contact");
            return true;
        }
        pl ex;
        if (msg_param_decode(&addr.params, "expires", &ex) == 0)
            expires = pl_u32(&ex);
    }
    // The request is capped at 3600 first; 1 to 59 then gets 423, while 0 passes as a removal.
    expires = std::min<uint32_t>(expires, 3600);
    if (expires > 0 && expires < 60) {
        sip_replyf(d->sipStack, msg, 423, "Interval Too Brief", "Min-Expires: 60\r\nContent-Length: 0\r\n\r\n");
        return true;
    }
    bool registered = false;
    {
        QMutexLocker lock(&d->mutex);
        // A registrar may grant less than asked for.
        expires = std::min(expires, d->maxExpires);
        if (!ch) {
            // a query: nothing changes
            registered = d->bindings.contains(acc.exten);
        } else if (expires == 0) {
            d->bindings.remove(acc.exten);
        } else {
            Binding b;
            b.contact = std::string(addr.auri.p, addr.auri.l);
            b.expiresAt = tmr_jiffies() + uint64_t(expires) * 1000;
            d->bindings.insert(acc.exten, b);
            registered = true;
        }
    }
    if (ch)
        sip_replyf(d->sipStack, msg, 200, "OK", "Contact: <%r>;expires=%u\r\nContent-Length: 0\r\n\r\n", &addr.auri,
                   expires);
    else
        sip_reply(d->sipStack, msg, 200, "OK");
    // Each accepted REGISTER reports one event. A removal reports false.
    const QString exten = acc.exten;
    d->toSim([d, exten, registered] {
        if (d->events.registration)
            d->events.registration(exten, registered);
    });
    return true;
}

// A new INVITE from the softphone, authenticated as a proxy would be.
void PbxSipServerPrivate::connHandler(const sip_msg *msg, void *arg)
{
    auto *d = static_cast<PbxSipServerPrivate *>(arg);
    PbxSipServer::Account acc;
    if (!d->checkAuth(msg, true, &acc)) {
        d->challenge(msg, true);
        return;
    }
    const QString target = plText(msg->uri.user);
    if (target.isEmpty() || target.size() > 64) {
        sip_treply(nullptr, d->sipStack, msg, 404, "Not Found");
        return;
    }
    // A target ending in 404 is answered 404 on purpose, so the softphone's failure path can be
    // tested.
    if (target.endsWith(QLatin1String("404"))) {
        sip_treply(nullptr, d->sipStack, msg, 404, "Not Found");
        return;
    }
    // An INVITE without an SDP offer is refused with 488.
    if (!msg->mb || mbuf_get_left(msg->mb) == 0) {
        sip_treply(nullptr, d->sipStack, msg, 488, "Not Acceptable Here");
        return;
    }
    auto *l = new SipLeg;
    l->d = d;
    l->token = d->nextToken++;
    l->exten = acc.exten;
    l->fromPhone = true;
    l->callId = std::string(msg->callid.p, msg->callid.l);
    if (const sip_hdr *ch = sip_msg_hdr(msg, SIP_HDR_CONTACT)) {
        sip_addr contact;
        if (sip_addr_decode(&contact, &ch->val) == 0)
            l->peerTarget = text(contact.auri);
    }
    l->media = new VDK::MediaStream([] { return tmr_jiffies(); });
    // The 488 also covers an offer with no usable codec or an unusable media socket.
    if (l->media->open(d->localIp, d->codecs, 2, 20) != 0 || l->media->decodeOffer(msg->mb) != 0) {
        delete l->media;
        delete l;
        sip_treply(nullptr, d->sipStack, msg, 488, "Not Acceptable Here");
        return;
    }
    // Accepting sends 180 Ringing at once, which is why ringing() sends nothing.
    const int err =
        sipsess_accept(&l->sess, d->sessSock, msg, 180, "Ringing", "pbx", "application/sdp", nullptr, nullptr, nullptr,
                       false, &PbxSipServerPrivate::offerHandler, &PbxSipServerPrivate::answerHandler,
                       &PbxSipServerPrivate::establishedHandler, &PbxSipServerPrivate::infoHandler,
                       &PbxSipServerPrivate::referHandler, &PbxSipServerPrivate::closeHandler, l, "%s", "");
    if (err) {
        delete l->media;
        delete l;
        sip_treply(nullptr, d->sipStack, msg, 500, "Server Internal Error");
        return;
    }
    // Saved for forks. It may be null, in which case the call simply never forks.
    l->invite = copyRequest(msg);
    // The leg enters the map only after its session exists, so its token never names a half-built
    // call.
    d->legs[l->token] = l;
    d->watchDigits(l);
    const int token = l->token;
    const QString exten = acc.exten;
    // Early media: a number ending in 183 plays its tone before the answer.
    if (target.endsWith(QLatin1String("183"))) {
        mbuf *desc = nullptr;
        if (l->media->encodeAnswer(&desc) == 0) {
            sipsess_progress(l->sess, 183, "Session Progress", desc, "%s", "");
            l->early = true;
        }
        mem_deref(desc);
    }
    d->toSim([d, token, exten, target] {
        if (d->events.outgoing)
            d->events.outgoing(token, exten, target);
    });
}

// An offer inside the dialog. A closed leg refuses it with EINVAL.
int PbxSipServerPrivate::offerHandler(mbuf **descp, const sip_msg *msg, void *arg)
{
    auto *l = static_cast<SipLeg *>(arg);
    if (l->closed)
        return EINVAL;
    const int err = l->media->decodeOffer(msg->mb);
    if (err)
        return err;
    const bool held =
        !(l->media->negotiatedDirection() & SDP_RECVONLY) || l->media->negotiatedDirection() == SDP_INACTIVE;
    const int token = l->token;
    PbxSipServerPrivate *d = l->d;
    // The phone's sendonly/inactive offer is the phone putting us on hold.
    const bool phoneHolds = (l->media->negotiatedDirection() & SDP_SENDONLY) == 0 || held;
    d->toSim([d, token, phoneHolds] {
        if (d->events.hold)
            d->events.hold(token, phoneHolds);
    });
    return l->media->encodeAnswer(descp);
}

// Takes the answer to our own offers, both the first INVITE and hold changes. A closed leg ignores
// it.
int PbxSipServerPrivate::answerHandler(const sip_msg *msg, void *arg)
{
    auto *l = static_cast<SipLeg *>(arg);
    if (l->closed)
        return 0;
    return l->media->decodeAnswer(msg->mb);
}

// Provisional answers change nothing. Our calls count as answered only in establishedHandler.
void PbxSipServerPrivate::progressHandler(const sip_msg *msg, void *arg)
{
    (void)msg;
    (void)arg;
}

void PbxSipServerPrivate::establishedHandler(const sip_msg *msg, void *arg)
{
    auto *l = static_cast<SipLeg *>(arg);
    if (l->closed)
        return;
    PbxSipServerPrivate *d = l->d;
    // The softphone's ACK (it called) or 200 (we called).
    const sip_taddr &ours = l->fromPhone ? msg->to : msg->from;
    const sip_taddr &phone = l->fromPhone ? msg->from : msg->to;
    l->localUri = text(ours.auri);
    l->localTag = text(ours.tag);
    l->peerUri = text(phone.auri);
    l->peerTag = text(phone.tag);
    // The softphone's calls are marked answered in answerLeg instead.
    if (!l->fromPhone) {
        if (const sip_hdr *ch = sip_msg_hdr(msg, SIP_HDR_CONTACT)) {
            sip_addr contact;
            if (sip_addr_decode(&contact, &ch->val) == 0)
                l->peerTarget = text(contact.auri);
        }
        l->callId = std::string(msg->callid.p, msg->callid.l);
        l->answered = true;
        const int token = l->token;
        d->toSim([d, token] {
            if (d->events.answered)
                d->events.answered(token);
        });
    }
}

void PbxSipServerPrivate::infoHandler(struct sip *sipStack, const sip_msg *msg, void *arg)
{
    auto *l = static_cast<SipLeg *>(arg);
    if (l->closed) {
        sip_reply(sipStack, msg, 481, "Call Does Not Exist");
        return;
    }
    pl sig;
    // For example, a body of "Signal=5\r\nDuration=160" gives the digit 5. The pattern takes
    // exactly one character from the set.
    if (msg->mb && re_regex(reinterpret_cast<const char *>(mbuf_buf(msg->mb)), mbuf_get_left(msg->mb),
                            "Signal=[0-9*#A-D]1", &sig) == 0) {
        const QChar digit = QLatin1Char(sig.p[0]);
        l->digits += digit;
        PbxSipServerPrivate *d = l->d;
        const int token = l->token;
        d->toSim([d, token, digit] {
            if (d->events.digit)
                d->events.digit(token, digit);
        });
        sip_reply(sipStack, msg, 200, "OK");
        return;
    }
    // An INFO with no digit in it gets 415.
    sip_reply(sipStack, msg, 415, "Unsupported Media Type");
}

void PbxSipServerPrivate::referHandler(struct sip *sipStack, const sip_msg *msg, void *arg)
{
    auto *l = static_cast<SipLeg *>(arg);
    if (l->closed) {
        sip_reply(sipStack, msg, 481, "Call Does Not Exist");
        return;
    }
    PbxSipServerPrivate *d = l->d;
    const sip_hdr *rt = sip_msg_xhdr(msg, "Refer-To");
    sip_addr to;
    // Refer-To must name a user.
    if (!rt || sip_addr_decode(&to, &rt->val) != 0 || !pl_isset(&to.uri.user)) {
        sip_reply(sipStack, msg, 400, "Bad Refer-To");
        return;
    }
    // Replaces=<call-id>%3Bto-tag%3D...: the softphone's other call.
    int replaces = 0;
    // For example, ?Replaces=abc%40h%3Bto-tag%3Dx decodes to "abc@h;to-tag=x", and its Call-ID is
    // "abc@h". The 9 in mid skips "Replaces=".
    const QString headers = plText(to.uri.headers);
    const int at = headers.indexOf(QLatin1String("Replaces="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        QString value = QUrl::fromPercentEncoding(headers.mid(at + 9).toUtf8());
        const QString callId = value.section(QLatin1Char(';'), 0, 0);
        // Any other live leg with that Call-ID matches; with several, the highest token wins.
        for (const auto &[token, other] : d->legs) {
            if (other != l && QString::fromStdString(other->callId) == callId)
                replaces = token;
        }
        if (!replaces) {
            sip_reply(sipStack, msg, 481, "Call Does Not Exist");
            return;
        }
    }
    // In silent mode the REFER gets its 202 but no subscription and no NOTIFY.
    if (d->silent) {
        // Taken, and never a word about how it went.
        sip_treply(nullptr, sipStack, msg, 202, "Accepted");
    } else {
        sipevent_event ev{};
        pl_set_str(&ev.event, "refer");
        // A notifier from an earlier REFER is queued for release before a new one replaces it.
        if (l->notify) {
            d->garbage.push_back(l->notify);
            l->notify = nullptr;
        }
        if (sipevent_accept(&l->notify, d->eventSock, msg, sipsess_dialog(l->sess), &ev, 202, "Accepted", 60, 60, 60,
                            "pbx", "message/sipfrag;version=2.0", nullptr, nullptr, false,
                            &PbxSipServerPrivate::notifyClose, l, nullptr) != 0) {
            sip_reply(sipStack, msg, 500, "Server Internal Error");
            return;
        }
        // One NOTIFY with a sipfrag 200 ends the subscription at once.
        sipevent_notifyf(l->notify, nullptr, SIPEVENT_TERMINATED, SIPEVENT_NORESOURCE, 0, "SIP/2.0 200 OK\r\n");
    }
    if (replaces) {
        // the replaced call ends at once
        if (SipLeg *other = d->leg(replaces))
            d->dropLeg(other);
    }
    const int token = l->token;
    const QString target = plText(to.uri.user);
    // replaces is 0 when the REFER had no Replaces.
    d->toSim([d, token, target, replaces] {
        if (d->events.transfer)
            d->events.transfer(token, target, replaces);
    });
}

// When a leg is closed, dropLeg has already queued its notifier.
void PbxSipServerPrivate::notifyClose(int err, const sip_msg *msg, void *arg)
{
    (void)err;
    (void)msg;
    auto *l = static_cast<SipLeg *>(arg);
    if (l->closed)
        return;
    if (l->notify) {
        l->d->garbage.push_back(l->notify);
        l->notify = nullptr;
    }
}

// Called when the stack ends a session. The fields are read before the closed check, and a leg
// dropped by us returns early.
void PbxSipServerPrivate::closeHandler(int err, const sip_msg *msg, void *arg)
{
    auto *l = static_cast<SipLeg *>(arg);
    PbxSipServerPrivate *d = l->d;
    const int token = l->token;
    const bool fromPhone = l->fromPhone;
    const bool answered = l->answered;
    if (l->closed)
        return;
    // A 3xx already reported by traceHandler just ends the leg.
    const bool reported = l->redirected;
    d->dropLeg(l);
    if (reported)
        return;
    // Only our unanswered INVITE reports rejected. A 486 gives rejected(token, 486, "") and a 302
    // also passes the Contact's user. A null msg or any other case reports ended.
    if (!fromPhone && !answered && msg && msg->scode >= 300) {
        QString contact;
        if (msg->scode >= 300 && msg->scode < 400) {
            if (const sip_hdr *ch = sip_msg_hdr(msg, SIP_HDR_CONTACT)) {
                sip_addr a;
                if (sip_addr_decode(&a, &ch->val) == 0)
                    contact = plText(a.uri.user);
            }
        }
        const int code = msg->scode;
        d->toSim([d, token, code, contact] {
            if (d->events.rejected)
                d->events.rejected(token, code, contact);
        });
        return;
    }
    (void)err;
    d->toSim([d, token] {
        if (d->events.ended)
            d->events.ended(token);
    });
}

void PbxSipServerPrivate::watchDigits(SipLeg *l)
{
    // RTP telephone events go into the same digits string and produce the same event as INFO
    // digits.
    l->media->onDigit = [this, l](char c) {
        const QChar digit = QLatin1Char(c);
        l->digits += digit;
        const int token = l->token;
        toSim([this, token, digit] {
            if (events.digit)
                events.digit(token, digit);
        });
    };
}

// Idempotent through closed. After this, handlers ignore the leg and leg(token) no longer finds
// it.
void PbxSipServerPrivate::dropLeg(SipLeg *l)
{
    if (l->closed)
        return;
    l->closed = true;
    legs.erase(l->token);
    // Releasing the session later sends BYE or CANCEL, as the comment in end says.
    if (l->sess)
        garbage.push_back(l->sess);
    if (l->notify)
        garbage.push_back(l->notify);
    l->sess = nullptr;
    l->notify = nullptr;
    l->file = static_cast<aufile *>(mem_deref(l->file));
    deadLegs.push_back(l); // freed after its session
}

void PbxSipServerPrivate::tickHandler(void *arg)
{
    static_cast<PbxSipServerPrivate *>(arg)->onTick();
}

// Fills one frame. Silence is the default and what an unopenable file gives; the open is retried
// on the next frame.
void PbxSipServerPrivate::fillFrame(SipLeg *l, int16_t *pcm)
{
    std::memset(pcm, 0, sizeof(int16_t) * VDK::kFrameSamples);
    if (!playFile.empty()) {
        if (!l->file) {
            aufile_prm prm{};
            if (aufile_open(&l->file, &prm, playFile.c_str(), AUFILE_READ) != 0)
                return;
        }
        size_t sz = sizeof(int16_t) * VDK::kFrameSamples;
        // A short read leaves the rest of the frame at zero and closes the file, so the next frame
        // starts it again.
        aufile_read(l->file, reinterpret_cast<uint8_t *>(pcm), &sz);
        if (sz < sizeof(int16_t) * VDK::kFrameSamples)
            l->file = static_cast<aufile *>(mem_deref(l->file)); // loops
        return;
    }
    if (toneHz <= 0)
        return;
    // The phase advances by 2π × toneHz / kSampleRate per sample; a tone at a quarter of the
    // sample rate steps π/2 per sample.
    const double step = 2.0 * M_PI * toneHz / VDK::kSampleRate;
    for (int i = 0; i < VDK::kFrameSamples; ++i) {
        // An amplitude of 10000 stays well inside the int16 range.
        pcm[i] = int16_t(std::lround(10000.0 * std::sin(l->phase)));
        l->phase += step;
    }
    l->phase = std::fmod(l->phase, 2.0 * M_PI);
}

// Runs every 20 ms: it frees what the last tick queued, drops redirected legs, then moves media.
void PbxSipServerPrivate::onTick()
{
    std::vector<SipLeg *> dead;
    // Legs queued before this tick are deleted only after their sessions have been released.
    // Anything dropped during these releases waits for the next tick.
    dead.swap(deadLegs);
    for (void *g : garbage)
        mem_deref(g);
    garbage.clear();
    for (SipLeg *l : dead) {
        delete l->media;
        delete l;
    }
    // Collected first because dropLeg erases from legs.
    std::vector<SipLeg *> redirected;
    for (auto &[token, l] : legs) {
        if (l->redirected)
            redirected.push_back(l);
    }
    for (SipLeg *l : redirected)
        dropLeg(l);
    const uint64_t now = tmr_jiffies();
    int frames = 0;
    // Catches up at most five frames. For example, a tick 130 ms late sends five frames and the
    // next one comes 1 ms later.
    while (nextTickMs <= now && frames < 5) {
        for (auto &[token, l] : legs) {
            (void)token;
            // Only answered or early-media legs with ready media send or receive.
            if (!(l->answered || l->early) || !l->media->ready())
                continue;
            int16_t pcm[VDK::kFrameSamples];
            if (toneHz >= 0 || !playFile.empty()) { // a negative tone: no RTP at all
                fillFrame(l, pcm);
                l->media->sendFrame(pcm);
            }
            if (l->media->receiveFrame(pcm)) {
                l->rx.insert(l->rx.end(), pcm, pcm + VDK::kFrameSamples);
                if (l->rx.size() > kRxKeep)
                    l->rx.erase(l->rx.begin(), l->rx.begin() + long(l->rx.size() - kRxKeep));
            }
        }
        nextTickMs += 20;
        ++frames;
    }
    // Falling further behind resynchronises instead of bursting. A tick 250 ms late sends five
    // frames, is then 150 ms behind, and jumps to now + 20.
    if (nextTickMs + 100 < now)
        nextTickMs = now + 20;
    // Waits at least 1 ms, even when frames are already due.
    tmr_start(&tick, nextTickMs > now ? nextTickMs - now : 1, &PbxSipServerPrivate::tickHandler, this);
}

// --- public ---------------------------------------------------------------------------

PbxSipServer::PbxSipServer(QObject *context, Events events) : d(std::make_unique<PbxSipServerPrivate>())
{
    d->context = context;
    d->events = std::move(events);
}

// Stopping first ends the loop thread before the private state goes away.
PbxSipServer::~PbxSipServer()
{
    stop();
}

// Replaces every account and keys them by SIP user, so a repeated user keeps the last. Bindings
// are left as they are.
void PbxSipServer::setAccounts(const QList<Account> &accounts)
{
    QMutexLocker lock(&d->mutex);
    d->accounts.clear();
    for (const Account &a : accounts)
        d->accounts.insert(a.sipUser, a);
}

bool PbxSipServer::start(const QHostAddress &address, quint16 port, const QByteArray &certPem, const QByteArray &keyPem,
                         QString *error)
{
    // Only loopback addresses are accepted.
    if (!address.isLoopback()) {
        if (error)
            *error = QStringLiteral("the SIP side listens on loopback only");
        return false;
    }
    const QByteArray host = address.toString().toLatin1();
    d->loop.setName("pbxsim-sip");
    // Runs on the loop thread. Any error leaves everything it made for the cleanup below to
    // release.
    auto setup = [&]() -> int {
        // A fresh nonce each start, so challenges from an earlier run fail.
        d->nonce = QByteArray::number(quint64(rand_u64()), 16).toStdString();
        int err = sa_set_str(&d->localIp, host.constData(), 0);
        sa dnsServer;
        // The stack needs a resolver; one at the local port 53 is given.
        sa_set_str(&dnsServer, "127.0.0.1", 53);
        if (!err)
            err = dnsc_alloc(&d->dns, nullptr, &dnsServer, 1);
        if (!err)
            err = sip_alloc(&d->sipStack, d->dns, 32, 32, 32, "VeloraPBX simulator", nullptr, d.get());
        if (err)
            return err;
        sip_set_trace_handler(d->sipStack, &PbxSipServerPrivate::traceHandler);
        // UDP and TCP on one port; with port 0, until a free UDP port is
        // free for TCP too.
        sa laddr = d->localIp;
        // A fixed port gets one try; port 0 gets up to 20, since the free UDP port picked may be
        // taken for TCP. The flush drops the last attempt's transports.
        for (int attempt = 0; attempt < (port ? 1 : 20); ++attempt) {
            sip_transp_flush(d->sipStack);
            sa_set_port(&laddr, port);
            err = sip_transp_add(d->sipStack, SIP_TRANSP_UDP, &laddr);
            if (err)
                continue;
            sa bound;
            // Reads back the UDP port that was chosen so TCP takes the same one.
            sip_transp_laddr(d->sipStack, &bound, SIP_TRANSP_UDP, nullptr);
            d->udpPort = sa_port(&bound);
            sa_set_port(&laddr, d->udpPort);
            err = sip_transp_add(d->sipStack, SIP_TRANSP_TCP, &laddr);
            if (!err)
                break;
        }
        if (err)
            return err;
        // TLS starts only when both a certificate and a key are given.
        if (!certPem.isEmpty() && !keyPem.isEmpty()) {
            err = tls_alloc(&d->tlsCtx, TLS_METHOD_SSLV23, nullptr, nullptr);
            if (!err)
                err = tls_set_certificate_pem(d->tlsCtx, certPem.constData(), size_t(certPem.size()),
                                              keyPem.constData(), size_t(keyPem.size()));
            if (err)
                return err;
            // The rest of the chain after the leaf.
            SSL_CTX *ctx = tls_openssl_context(d->tlsCtx);
            BIO *bio = BIO_new_mem_buf(certPem.constData(), certPem.size());
            // The first certificate is the leaf, already set with the key, so it is skipped. Every
            // later certificate is added as chain, and add0 gives ownership to the context.
            X509 *leaf = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
            X509_free(leaf);
            while (X509 *extra = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
                SSL_CTX_add0_chain_cert(ctx, extra);
            BIO_free(bio);
            // A free TCP port for TLS.
            sa tlsAddr = d->localIp;
            tcp_sock *probe = nullptr;
            // Listens on port 0 to learn a free port, then closes it. If this fails, port 0 is
            // passed on.
            if (tcp_listen(&probe, &tlsAddr, nullptr, nullptr) == 0) {
                tcp_sock_local_get(probe, &tlsAddr);
                mem_deref(probe);
            }
            err = sip_transp_add(d->sipStack, SIP_TRANSP_TLS, &tlsAddr, d->tlsCtx);
            if (err)
                return err;
            d->tlsPortNo = sa_port(&tlsAddr);
        }
        err = sip_listen(&d->lsnr, d->sipStack, true, &PbxSipServerPrivate::requestHandler, d.get());
        if (!err)
            err = sipsess_listen(&d->sessSock, d->sipStack, 32, &PbxSipServerPrivate::connHandler, d.get());
        if (!err)
            err = sipevent_listen(&d->eventSock, d->sipStack, 32, 32, nullptr, nullptr);
        if (err)
            return err;
        // The first frame is due 20 ms after start.
        tmr_init(&d->tick);
        d->nextTickMs = tmr_jiffies() + 20;
        tmr_start(&d->tick, 20, &PbxSipServerPrivate::tickHandler, d.get());
        return 0;
    };
    // Cleanup on failure releases listeners before closing the stack, and the stack before the TLS
    // context and resolver.
    const bool ok = d->loop.start([&]() -> int {
        const int err = setup();
        if (err) {
            d->sessSock = static_cast<sipsess_sock *>(mem_deref(d->sessSock));
            d->eventSock = static_cast<sipevent_sock *>(mem_deref(d->eventSock));
            d->lsnr = static_cast<sip_lsnr *>(mem_deref(d->lsnr));
            if (d->sipStack)
                sip_close(d->sipStack, true);
            d->sipStack = static_cast<sip *>(mem_deref(d->sipStack));
            d->tlsCtx = static_cast<tls *>(mem_deref(d->tlsCtx));
            d->dns = static_cast<dnsc *>(mem_deref(d->dns));
        }
        return err;
    });
    // The error names the address and the port asked for, which may be 0.
    if (!ok && error)
        *error = QStringLiteral("cannot start the SIP side on %1:%2").arg(address.toString()).arg(port);
    return ok;
}

// Does nothing when the loop is not running.
void PbxSipServer::stop()
{
    if (!d->loop.running())
        return;
    d->loop.stop(
        [this] {
            tmr_cancel(&d->tick);
            // Destroying the forks cancels their timers.
            d->forks.clear();
            // Copied first because dropLeg erases from legs.
            std::vector<SipLeg *> all;
            for (auto &[token, l] : d->legs)
                all.push_back(l);
            for (SipLeg *l : all)
                d->dropLeg(l);
            // Muted legs still hold their sessions, so they are released here too.
            for (SipLeg *l : d->mute) {
                if (l->sess)
                    d->garbage.push_back(l->sess);
                l->sess = nullptr;
                d->deadLegs.push_back(l);
            }
            d->mute.clear();
            for (void *g : d->garbage)
                mem_deref(g);
            d->garbage.clear();
            for (SipLeg *l : d->deadLegs) {
                delete l->media;
                delete l;
            }
            d->deadLegs.clear();
            d->sessSock = static_cast<sipsess_sock *>(mem_deref(d->sessSock));
            d->eventSock = static_cast<sipevent_sock *>(mem_deref(d->eventSock));
            d->lsnr = static_cast<sip_lsnr *>(mem_deref(d->lsnr));
            sip_close(d->sipStack, true);
            // All legs, sessions and listeners are gone before the loop is told to stop.
            re_cancel();
        },
        0,
        [this] {
            d->sipStack = static_cast<sip *>(mem_deref(d->sipStack));
            d->tlsCtx = static_cast<tls *>(mem_deref(d->tlsCtx));
            d->dns = static_cast<dnsc *>(mem_deref(d->dns));
        });
    QMutexLocker lock(&d->mutex);
    // Bindings do not outlive a stop, but registerRequests counts do.
    d->bindings.clear();
}

quint16 PbxSipServer::port() const
{
    // 0 until start has succeeded.
    return d->udpPort;
}

quint16 PbxSipServer::tlsPort() const
{
    return d->tlsPortNo;
}

void PbxSipServer::setMaxExpires(int secs)
{
    QMutexLocker lock(&d->mutex);
    // Values are kept between 1 and 3600, so 7200 becomes 3600 and 0 becomes 1. Only later
    // REGISTERs are affected.
    d->maxExpires = uint32_t(qBound(1, secs, 3600));
}

void PbxSipServer::setRealm(const QString &realm)
{
    const std::string r = realm.toStdString();
    // checkAuth compares the realm, so responses made for the old one fail from now on.
    d->loop.call([this, r] {
        d->realm = r;
        return 0;
    });
}

void PbxSipServer::setRefuseRegistrations(bool on)
{
    // REGISTERs are still counted while refused.
    d->loop.call([this, on] {
        d->refuseRegistrations = on;
        return 0;
    });
}

void PbxSipServer::forgetRegistrations()
{
    // Counts stay; registration events are not sent.
    QMutexLocker lock(&d->mutex);
    d->bindings.clear();
}

bool PbxSipServer::isRegistered(const QString &exten) const
{
    QMutexLocker lock(&d->mutex);
    const auto it = d->bindings.constFind(exten);
    // Unlike contactOf and invite, this also checks that the binding has not expired.
    return it != d->bindings.constEnd() && it->expiresAt > tmr_jiffies();
}

int PbxSipServer::registerRequests(const QString &exten) const
{
    QMutexLocker lock(&d->mutex);
    // Returns 0 for an extension never seen.
    return d->registerRequests.value(exten);
}

QString PbxSipServer::contactOf(const QString &exten) const
{
    QMutexLocker lock(&d->mutex);
    return d->bindings.contains(exten) ? QString::fromStdString(d->bindings.value(exten).contact) : QString();
}

// Returns the call's token, or 0 when the extension has no binding or the loop would not take the
// task.
int PbxSipServer::invite(const QString &exten, const QString &fromNumber, const QString &fromName)
{
    std::string contact;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->bindings.contains(exten))
            return 0;
        contact = d->bindings.value(exten).contact;
    }
    QString number = fromNumber;
    // For example, "+1 (555) 010" becomes "+1555010".
    number.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z+*#._-]")));
    if (number.isEmpty())
        number = QStringLiteral("anonymous");
    QString name = fromName;
    // Quotes, backslashes and line breaks are removed so the display name cannot break the From
    // header.
    name.remove(QLatin1Char('"')).remove(QLatin1Char('\\')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // The token is taken here, before the leg exists on the loop thread.
    const int token = d->nextToken++;
    const std::string from = QStringLiteral("sip:%1@127.0.0.1").arg(number).toStdString();
    const std::string dname = name.left(64).toStdString();
    const bool posted = d->loop.post([this, token, contact, from, dname, exten] {
        auto *l = new SipLeg;
        l->d = d.get();
        l->token = token;
        l->exten = exten;
        l->media = new VDK::MediaStream([] { return tmr_jiffies(); });
        // A leg that could not be set up is dropped and reported ended.
        const auto abandonLeg = [this, l, token] {
            delete l->media;
            delete l;
            d->toSim([dd = d.get(), token] {
                if (dd->events.ended)
                    dd->events.ended(token);
            });
        };
        mbuf *desc = nullptr;
        if (l->media->open(d->localIp, d->codecs, 2, 20) != 0 || l->media->encodeOffer(&desc) != 0) {
            abandonLeg();
            return;
        }
        const int err = sipsess_connect(&l->sess, d->sessSock, contact.c_str(), dname.empty() ? nullptr : dname.c_str(),
                                        from.c_str(), "pbx", nullptr, 0, "application/sdp", desc, nullptr, nullptr,
                                        false, &PbxSipServerPrivate::offerHandler, &PbxSipServerPrivate::answerHandler,
                                        &PbxSipServerPrivate::progressHandler, &PbxSipServerPrivate::establishedHandler,
                                        &PbxSipServerPrivate::infoHandler, &PbxSipServerPrivate::referHandler,
                                        &PbxSipServerPrivate::closeHandler, l, "%s", "");
        mem_deref(desc);
        if (err) {
            abandonLeg();
            return;
        }
        // The Call-ID comes from the new dialog so later 3xx answers, CANCELs and Replaces can
        // find the leg.
        l->callId = sip_dialog_callid(sipsess_dialog(l->sess));
        d->legs[token] = l;
        d->watchDigits(l);
    });
    return posted ? token : 0;
}

void PbxSipServer::ringing(int token)
{
    // Does nothing on purpose.
    d->loop.post([token] {
        // The INVITE was answered with 180 when it was accepted.
        (void)token;
    });
}

void PbxSipServer::answer(int token)
{
    // Only works for the softphone's calls. No answered event is sent here, since the simulator
    // asked for the answer.
    d->loop.post([this, token] {
        if (SipLeg *l = d->leg(token))
            d->answerLeg(l);
    });
}

void PbxSipServer::end(int token, int code)
{
    d->loop.post([this, token, code] {
        SipLeg *l = d->leg(token);
        if (!l)
            return;
        // Silent mode: the leg leaves legs but keeps its session in mute until stop.
        if (d->silent && l->answered && l->sess) {
            // Forgotten without a word: the session stays (a BYE from the
            // softphone still finds it), nothing more is sent or played.
            l->closed = true;
            d->legs.erase(l->token);
            l->file = static_cast<aufile *>(mem_deref(l->file));
            d->mute.push_back(l);
            return;
        }
        // byesCross: the leg stays live until the softphone's BYE arrives, and requestHandler
        // sends ours then.
        if (d->byesCross && l->answered && l->sess) {
            l->byeOnPhoneBye = true;
            return;
        }
        if (l->fromPhone && !l->answered) {
            // AfterFinal schedules a second branch's 200 before the rejection goes out.
            if (d->forkWhen == SipForkAnswer::AfterFinal)
                d->forkAnswer(l, false, d->forkDelayMs);
            const char *reason = code == 486   ? "Busy Here"
                                 : code == 404 ? "Not Found"
                                 : code == 480 ? "Temporarily Unavailable"
                                               : "Decline";
            // Codes outside 300 to 699 become 603. A code with no named reason, such as 403, is
            // sent with "Decline".
            sipsess_reject(l->sess, uint16_t(code >= 300 && code < 700 ? code : 603), reason, nullptr);
        }
        d->dropLeg(l); // BYE after the answer, CANCEL for our unanswered INVITE
    });
}

bool PbxSipServer::sendInfo(int token, quint32 cseq)
{
    // Built by hand from the dialog fields that establishedHandler recorded, with a CSeq the
    // caller picks. It is true only when the request went out; the answer is not looked at.
    return d->loop.call(
               [this, token, cseq] {
                   SipLeg *l = d->leg(token);
                   // Without a peer tag and target, the dialog is not set up yet and nothing is
                   // sent.
                   if (!l || !l->sess || l->peerTarget.empty() || l->peerTag.empty())
                       return 0;
                   const int err =
                       sip_requestf(nullptr, d->sipStack, true, "INFO", l->peerTarget.c_str(), nullptr, nullptr,
                                    nullptr, nullptr, nullptr,
                                    "From: <%s>;tag=%s\r\nTo: <%s>;tag=%s\r\nCall-ID: %s\r\nCSeq: %u INFO\r\n"
                                    "Content-Length: 0\r\n\r\n",
                                    l->localUri.c_str(), l->localTag.c_str(), l->peerUri.c_str(), l->peerTag.c_str(),
                                    l->callId.c_str(), unsigned(cseq));
                   return err ? 0 : 1;
               },
               0) == 1;
}

void PbxSipServer::setSilent(bool on)
{
    d->loop.call([this, on] {
        d->silent = on;
        return 0;
    });
}

void PbxSipServer::setByesCross(bool on)
{
    d->loop.call([this, on] {
        d->byesCross = on;
        return 0;
    });
}

void PbxSipServer::setCancelCross(bool on)
{
    d->loop.call([this, on] {
        d->cancelCross = on;
        return 0;
    });
}

void PbxSipServer::setForkAnswer(SipForkAnswer when, int delayMs)
{
    d->loop.call([this, when, delayMs] {
        d->forkWhen = when;
        // The delay is kept between 0 and 60 s.
        d->forkDelayMs = uint32_t(qBound(0, delayMs, 60000));
        return 0;
    });
}

QList<SipForkRecord> PbxSipServer::forkAnswers() const
{
    QList<SipForkRecord> out;
    // At most kMaxForks records, oldest first.
    d->loop.call([&] {
        for (const auto &f : d->forks)
            out << f->record;
        return 0;
    });
    return out;
}

QList<int> PbxSipServer::byeAnswers() const
{
    QList<int> out;
    // Up to 64 status codes in arrival order, kept for the whole run.
    d->loop.call([&] {
        out = d->byeAnswers;
        return 0;
    });
    return out;
}

void PbxSipServer::hold(int token, bool held)
{
    d->loop.post([this, token, held] {
        SipLeg *l = d->leg(token);
        // Only answered calls can be held. The answer to the new offer comes back through
        // answerHandler.
        if (!l || !l->answered)
            return;
        // A sendonly offer holds the call and sendrecv resumes it.
        l->media->setLocalDirection(held ? SDP_SENDONLY : SDP_SENDRECV);
        mbuf *desc = nullptr;
        if (l->media->encodeOffer(&desc) == 0)
            sipsess_modify(l->sess, desc);
        mem_deref(desc);
    });
}

void PbxSipServer::setPlayTone(int hz)
{
    // Also clears any play file, so the tone applies on the next frame.
    d->loop.call([this, hz] {
        d->toneHz = hz;
        d->playFile.clear();
        return 0;
    });
}

bool PbxSipServer::setCodecs(const QStringList &codecs)
{
    std::vector<std::string> list;
    for (const QString &c : codecs) {
        const std::string name = c.trimmed().toUpper().toStdString();
        if (VDK::isKnownCodec(name))
            list.push_back(name);
    }
    // When no name is known, the old list stays and false is returned. The new list applies to
    // later calls only.
    if (list.empty())
        return false;
    d->loop.call([this, list] {
        d->codecs = list;
        return 0;
    });
    return true;
}

void PbxSipServer::setPlayFile(const QString &wavPath)
{
    const std::string path = QFile::encodeName(wavPath).toStdString();
    d->loop.call([this, path] {
        d->playFile = path;
        // Each leg's reader is closed so the next frame opens the new file. An empty path goes
        // back to the tone.
        for (auto &[token, l] : d->legs)
            l->file = static_cast<aufile *>(mem_deref(l->file));
        return 0;
    });
}

double PbxSipServer::receivedTonePower(int token, double hz) const
{
    double result = -1.0;
    d->loop.call([&] {
        SipLeg *l = d->leg(token);
        // Returns -1 for unknown legs or with fewer than ten frames received.
        if (!l || l->rx.size() < size_t(VDK::kFrameSamples) * 10)
            return 0;
        const size_t n = std::min<size_t>(l->rx.size(), VDK::kSampleRate);
        result = VDK::tonePower(l->rx.data() + (l->rx.size() - n), n, hz);
        return 0;
    });
    return result;
}

QString PbxSipServer::receivedDigits(int token) const
{
    QString out;
    d->loop.call([&] {
        if (SipLeg *l = d->leg(token))
            out = l->digits;
        return 0;
    });
    return out;
}

int PbxSipServer::callCount() const
{
    // Counts live legs only: not muted, dropped or redirected ones.
    return d->loop.call([this] { return int(d->legs.size()); }, 0);
}

quint64 PbxSipServer::receivedPackets(int token) const
{
    quint64 n = 0;
    d->loop.call([&] {
        // Returns 0 for an unknown or dropped leg.
        if (SipLeg *l = d->leg(token))
            n = l->media->stats().received;
        return 0;
    });
    return n;
}

quint64 PbxSipServer::droppedPackets(int token) const
{
    quint64 n = 0;
    d->loop.call([&] {
        if (SipLeg *l = d->leg(token))
            n = l->media->stats().dropped;
        return 0;
    });
    return n;
}
