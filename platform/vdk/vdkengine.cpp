#include "vdkengine.h"

#include "vdkmedia.h"
#include "vdkreloop.h"
#include "vdksessauth.h"
#include "vdksiphops.h"
#include "vdksipmsg.h"
#include "vdksoundcard.h"
#include "vdkstray.h"
#include "vdktlsidentity.h"

#include <re.h>
#include <rem.h>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <QAudioDeviceInfo>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace
{
constexpr int kMaxLines = 4;
constexpr int kMaxUriLength = 512;
constexpr int kHoldAnswerTimeoutMs = 10000;
// The registration's lifetime; the stack refreshes it before it runs out.
constexpr uint32_t kRegisterExpiresSecs = 3600;
// An incoming call rings at most this long (or as long as its INVITE's
// Expires says, when shorter).
constexpr uint32_t kMaxRingSecs = 180;
// Credentials the registrar refused are not offered again before this long
// (the registration's refresh period) unless they change.
constexpr uint64_t kRefusedCredentialsHoldMs = uint64_t(kRegisterExpiresSecs) * 2 / 3 * 1000;
// A registration that failed for any other reason is tried again after
// 30 s, then after twice as long each time, at most 30 min, each wait
// lengthened by up to half of it (so that phones which lost their registrar
// together do not come back together).
constexpr uint64_t kRegisterRetryFirstMs = 30000;
constexpr uint64_t kRegisterRetryMaxMs = 30 * 60000;
// The wait before the next of `failures` attempts in a row, by that rule.
uint64_t registerRetryWaitMs(int failures)
{
    const uint64_t wait = std::min(kRegisterRetryMaxMs, kRegisterRetryFirstMs << std::min(failures, 6));
    return wait + wait * rand_u16() / 0xffff / 2;
}
// Over TCP and TLS the registrar's connection is kept up while registered;
// when it is lost the phone registers again at once. A connection lost
// sooner than this after the previous one (a server that closes it, or
// never answers the keep-alive) makes the next registration wait by the
// retry rule above.
constexpr uint64_t kSteadyConnectionMs = 10 * 60000;
// Where the engine keeps the identity it takes TLS connections with, in its
// certificate folder.
constexpr const char *kTlsIdentityFile = "softphone/identity.pem";
// A registrar's 200 that grants our Contact less than this (0 s, or no
// binding of ours at all) is a failed registration: the stack refreshes a
// binding at 90 % of what was granted, so refreshes never come closer
// together than 1.8 s, whatever the registrar grants.
constexpr uint32_t kMinGrantSecs = 2;
// A call in conversation whose far end sends nothing at all for this long
// is over, whatever the missing-media settings.
constexpr int kMaxSecondsWithoutMedia = 60;
// Calls the engine ended are remembered (the newest ones, for a while) so
// that the far end's BYE crossing ours is still recognised: for twice the
// longest the stack keeps a session whose BYE awaits its answer (64 x T1).
constexpr size_t kMaxEndedDialogs = 16;
constexpr uint64_t kEndedDialogKeepMs = 64000;
// The most digits a Content-Length may have (a value of 32 bits).
constexpr size_t kMaxContentLengthDigits = 10;
constexpr const char *kVersion = "VDK 1.0 (re 1.1, rem 0.6)";

QString plText(const pl &p)
{
    return QString::fromUtf8(p.p, int(p.l));
}

// A SIP address from the client: "sip:…", "sips:…" or "user@host"; no
// spaces, quotes, angle brackets or control characters (they would end up in
// a header).
bool cleanSipAddress(const QString &in, std::string *out)
{
    QString s = in.trimmed();
    if (s.isEmpty() || s.size() > kMaxUriLength)
        return false;
    for (const QChar ch : s) {
        if (ch.unicode() <= 0x20 || ch.unicode() >= 0x7f || ch == QLatin1Char('"') || ch == QLatin1Char('<') ||
            ch == QLatin1Char('>'))
            return false;
    }
    if (!s.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) &&
        !s.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
        s.prepend(QLatin1String("sip:"));
    uri u;
    pl p;
    const QByteArray utf = s.toUtf8();
    pl_set_str(&p, utf.constData());
    if (uri_decode(&u, &p) != 0 || !pl_isset(&u.host))
        return false;
    *out = utf.toStdString();
    return true;
}

QString errnoText(int err)
{
    char buf[128];
    return QString::fromUtf8(str_error(err, buf, sizeof buf));
}

// A name a peer sent, for a log line: plain text on one line, at most
// `max` characters.
QString peerText(const char *s, int max)
{
    const QString text = QString::fromUtf8(s, int(qstrnlen(s, uint(max) * 4 + 4)));
    QString out;
    for (const QChar ch : text) {
        if (out.size() == max) {
            out += QLatin1String("...");
            break;
        }
        out += ch.isPrint() ? ch : QChar(QLatin1Char('?'));
    }
    return out;
}

QString peerText(const pl &p, int max)
{
    const std::string s(p.p ? p.p : "", p.p ? p.l : 0);
    return peerText(s.c_str(), max);
}

} // namespace

// --- private state ------------------------------------------------------------------

struct VdkDevice {
    enum Kind { SystemIn, SystemOut, TestIn, TestOut, FileIn };
    int id = -1;
    Kind kind = SystemIn;
    QString name;
    std::string path;
    bool loop = true;
    bool finished = false;
    aufile *file = nullptr;
    int volume = 100;
    double peak = 0.0;
    std::array<int16_t, VDK::kFrameSamples> frame{};
    std::set<int> outputs; // output devices this input plays into
    // output devices: the tail kept for an echo canceller, the last frame played
    int cacheMs = 0;
    std::array<int16_t, VDK::kFrameSamples> lastOut{};
    // input devices: echo control against an output device
    int echoRef = -1;
    bool lms = false;
    bool suppress = false;
    int suppressDb = -24, suppressActiveDb = -6;
    SpeexEchoState *echo = nullptr;
    SpeexPreprocessState *pre = nullptr;
    bool isInput() const { return kind == SystemIn || kind == TestIn || kind == FileIn; }
};

// What the re handlers of a session get as argument: the line and the
// session's generation, so that a late event of an ended session never
// reaches a new call on the same line.
struct LineRef {
    VDKEnginePrivate *d = nullptr;
    int line = 0;
    uint64_t gen = 0;
};

struct VdkLine {
    enum State { Free, Calling, Early, Ringing, Established };
    VDKEnginePrivate *d = nullptr;
    uint64_t gen = 0;
    LineRef *ref = nullptr;
    int id = 0;
    State state = Free;
    bool incoming = false;
    sipsess *sess = nullptr;
    sipsub *refer = nullptr;
    VDK::MediaStream *media = nullptr;
    std::set<int> inputs;  // devices feeding the line
    std::set<int> outputs; // devices the line plays into
    bool pauseIn = false;
    bool pauseOut = false;
    int volume = 100;
    uint64_t answeredMs = 0; // engine clock
    bool holdPending = false;
    tmr holdTimer;
    tmr ringTimer;            // incoming calls: the end of the ringing
    bool ringExpires = false; // ...set by the caller's Expires
    // Silence is counted from the far end's last packet, or from when the
    // line was last back in full duplex (engine clock); whether it has been
    // in full duplex throughout since the last audio frame.
    uint64_t duplexSinceMs = 0;
    bool fullDuplex = false;
    bool mediaWarned = false;
    std::string remoteUri, callId, localTag, remoteTag;
    // DTMF in progress and waiting
    std::deque<std::pair<char, int>> dtmfQueue;
    bool dtmfBusy = false;
    tmr dtmfTimer;
    mbuf *dtmfTone = nullptr;
    std::array<int16_t, VDK::kFrameSamples> rx{};
    bool referDone = false;
    // Calls the line took or placed since the start (kept from call to call).
    int sessions = 0;
    // The far end's highest CSeq so far, and where its in-dialog requests
    // may come from besides the registrar and the proxy: the address its
    // INVITE or its answer came from and the one its Contact names.
    uint32_t remoteCSeq = 0;
    std::vector<sa> peers;
    bool credentialsWithheld = false; // logged once
    // The proxy challenged the call's INVITE for a realm other than the
    // account's: the call waits for the registration that asks the
    // registrar for the account's realm, then its INVITE goes again (once).
    bool awaitingRegistration = false;
    bool resent = false;
    // Our side did not answer the proxy's challenge to the call's INVITE:
    // its realm is not the account's (the registrar, asked, named another).
    bool realmDeclined = false;
};

// A call the engine ended: its dialog, the far end's highest CSeq in it and
// where its requests may come from.
struct EndedDialog {
    std::string callId, localTag, remoteTag;
    uint32_t remoteCSeq = 0;
    std::vector<sa> peers;
    uint64_t endedMs = 0; // the stack's time
};

class VDKEnginePrivate
{
public:
    VDKEnginePrivate(VDK::EngineEvents *q, const VDK::EngineClock &clock) : q(q), clock(clock) {}

    VDK::EngineEvents *q;
    const VDK::EngineClock &clock;
    // The clock as the media streams take it, to stamp the far end's packets.
    std::function<uint64_t()> clockMs() const
    {
        return [this] { return clock.nowMs(); };
    }
    VDK::ReLoop loop;
    bool initialized = false;

    // configuration (before init)
    QString proxyHost, registrarHost;
    int proxyPort = 5060, proxyTlsPort = 5061, registrarPort = 5060, registrarTlsPort = 5061;
    QString localAddress = QStringLiteral("0.0.0.0");
    int sipTos = 0, audioTos = 0;
    bool tlsEnabled = false;
    int transport = VDK::TransportUdp;
    QString certDir;
    int sipPort = 0;
    QString authUser, password, user;
    bool haveAccount = false;
    int missingMediaSecs = 0;
    bool hangupOnMissingMedia = false;
    int maxLines = kMaxLines;
    VDKLogConfig logConfig;

    // after init (engine thread)
    std::set<std::string> disabledMethods;
    bool sipDebug = false;
    std::string userAgent = "Deskline VDK";
    int jbMinFrames = 2, jbMaxFrames = 10;
    int dtmfMode = VDK::DtmfRfc4733;
    std::vector<std::string> codecs{"PCMA", "PCMU"};
    bool dnd = false;

    dnsc *dns = nullptr;
    sip *sipStack = nullptr;
    tls *tlsCtx = nullptr;
    sipsess_sock *sessSock = nullptr;
    sipevent_sock *eventSock = nullptr;
    sip_lsnr *methodFilter = nullptr;
    // Answers to our INVITEs that no call takes (a forking proxy's late
    // branches): acknowledged and ended.
    std::unique_ptr<VDK::StrayAnswers> strays;
    void strayAnswerCheck(const uint8_t *pkt, size_t len, enum sip_transp tp, const sa *src);
    // Every request we send, as it goes out (retransmissions too).
    void requestSent(const uint8_t *pkt, size_t len, enum sip_transp tp, const sa *dst);
    // The registration: one at a time. One that is dropped (a new session,
    // a failure, an un-REGISTER) may still be finishing its last exchange
    // (its un-REGISTER): the next one starts once it is done, or that
    // un-REGISTER could reach the registrar after the new REGISTER and
    // remove the binding it made.
    struct RegistrationRef {
        VDKEnginePrivate *d;
        bool dropped;
    };
    sipreg *reg = nullptr;
    RegistrationRef *regRef = nullptr; // the registration's; its stack object holds it
    bool regFailed = false;
    // The account's realm: the one its registrar named in its latest
    // challenge to a REGISTER (a registrar reconfigured, or replaced behind
    // the same address, names another: the account follows it). The
    // credentials answer only the account's servers (the registrar, the
    // proxy), and there only challenges of that realm; anything else is
    // refused and the request fails as with a wrong password.
    std::optional<std::string> accountRealm;
    bool isAccountRealm(const char *realm) const { return realm && accountRealm && *accountRealm == realm; }
    void setAccountRealm(const char *realm);
    // The requests we sent, newest last: the branch of their Via and their
    // method (what the stack matches a response to its request by), where
    // they went (transport, address and port) and whether that was one of
    // the account's servers. Whether a challenge is answered depends on
    // that alone: what a response says of itself (its source address, port
    // or transport) counts for nothing.
    struct SentRequest {
        std::string branch, method;
        VDK::SipHop dst;
        bool toServer = false;
    };
    std::deque<SentRequest> sentRequests;
    // The transport the account uses, and the port a server configured
    // with `port` and `tlsPort` takes on it.
    enum sip_transp accountTransport() const;
    int accountPort(int port, int tlsPort) const { return transport == VDK::TransportTls ? tlsPort : port; }
    // Where the account's servers are reached: the registrar and the proxy
    // as configured (numeric addresses, over the account's transport at the
    // port it takes there), and where the stack sent our REGISTERs and the
    // first INVITEs of our calls (to the registrar, and to the proxy of
    // their route), each over the transport it went by.
    VDK::SipHops serverHops{16};
    // A configured server, `host` (a numeric address; a name is known by
    // name) at `port` over the account's transport, into `hops`.
    void addConfiguredServer(VDK::SipHops &hops, const QString &host, int port) const;
    bool isServerHop(enum sip_transp tp, const sa &hop) const { return serverHops.contains(tp, hop); }
    // The 401 or 407 the stack is handling, and the request of ours it
    // answers: every message passes the trace handler just before the stack
    // handles it, and the stack asks for credentials while it handles a
    // challenge.
    struct Challenge {
        bool known = false;    // it answers a request we sent...
        bool toServer = false; // ...to one of the account's servers
        VDK::SipHop dst;
        std::string method, callId;
        bool firstInvite = false; // the INVITE that opens a call of ours
    } challenge;
    void noteChallenge(const uint8_t *pkt, size_t len);
    // Whether that request went to one of the account's servers; the
    // refusal is logged when it did not.
    bool challengeToServer(const char *realm);
    // One of the account's servers challenged a request for `realm`, which
    // is not the account's (one our side would not take for the account's,
    // empty or too long, as well): the registrar is asked for the account's
    // realm by registering again at once (once for each such realm, not
    // while a failed registration waits for its retry), and the call whose
    // first INVITE it was waits for that registration, whose answer decides
    // what the user is told.
    void serverNamesAnotherRealm(const char *realm);
    // The log line of a challenge not answered for its realm; `asking`: the
    // registrar is asked for the account's realm.
    void refuseRealm(const char *realm, bool asking);
    enum class RealmCheck { None, Due, Running };
    RealmCheck realmCheck = RealmCheck::None;
    std::optional<std::string> realmAsked; // the realm that set off the latest check
    // The calls waiting for that registration: sent again once it holds,
    // ended with its failure otherwise (`code` and `reason` as sigSipError
    // tells them: CredentialsWithheld, the registrar's refusal, or no answer).
    void endRealmCheck(bool registered, int code, const QString &reason);
    // The registrar's challenge to a REGISTER that our side declined (its
    // realm is unfit to be the account's): why, for the failure's report.
    QString regDeclined;
    // Whether the next hop of a dialog's requests (its first route, or the
    // far end's Contact) is one of the account's servers.
    bool nextHopIsServer(const sip_dialog *dlg) const;
    // A call's session keeps the challenges it answered and sends their
    // credentials with each later request: cleared while the dialog leads
    // anywhere else, before a request goes there.
    void withholdCredentials(VdkLine *l);
    int giveCredentials(char **username, char **pass) const;
    bool regPending = false;      // a REGISTER of ours awaits its final answer
    bool regStale = false;        // made for a session that has ended
    int regFinishing = 0;         // dropped registrations still finishing
    bool regStartWaiting = false; // a new one waits for them
    int regFailures = 0;          // in a row, for the retry's wait
    uint64_t regRetryAtMs = 0;    // on the engine's clock; 0: no retry due
    // Over TCP and TLS, the connection the registrar took our registration
    // on, watched by the stack's keep-alive (which also keeps it up): a
    // server that restarts, or a network that drops it, loses the binding
    // with it, and the phone registers again over a new one.
    sip_keepalive *regKeepalive = nullptr;
    const void *regConnection = nullptr; // compared, never used
    uint64_t regConnectionSinceMs = 0;   // on the engine's clock
    bool regConnectionLost = false;      // handled on the next tick
    int regConnectionErr = 0;
    int regConnectionLosses = 0; // in a row, each soon after the one before
    void watchRegistrationConnection(const sip_msg *msg);
    void registerAfterConnectionLoss();
    static void registrationConnectionLost(int err, void *arg);
    int requestRegistration();
    int startRegistration();
    void dropRegistration();
    void scheduleRegistrationRetry();
    // How long the registrar's 200 holds our Contact; 0 when it holds none.
    uint32_t grantedSecs(const sip_msg *msg) const;
    // The registration's state in the log: a line when it changes, not at
    // each answer or retry.
    QString regLogged;
    void logRegistration(int level, const QString &state, const QString &text);
    static void registrationRefGone(void *arg);
    static int regRefAuthHandler(char **username, char **pass, const char *realm, void *arg);
    // One challenge of each registration attempt is answered, once: a second
    // challenge, or a 403, after the credentials went out means the registrar
    // refused them.
    bool regAuthAnswered = false;
    struct RefusedCredentials {
        QString authUser, password;
        uint64_t atMs = 0;
        int code = 0;
        QString reason;
    } refused;
    bool credentialsRefused() const
    {
        return refused.atMs != 0 && refused.authUser == authUser && refused.password == password &&
               clock.nowMs() < refused.atMs + kRefusedCredentialsHoldMs;
    }
    void refuseCredentials(int code, const QString &reason)
    {
        refused = RefusedCredentials{authUser, password, clock.nowMs(), code, reason};
    }
    sa localIp;
    // Where new calls may come from: the registrar and the proxy as
    // configured (numeric addresses, over the account's transport at the
    // port it takes there), where our REGISTERs and calls went, and where
    // the registrar answered from; each with its transport. Over UDP a
    // server sends from its own port. Over TCP and TLS it either sends down
    // the connection we opened to it (which comes from its port) or opens
    // one of its own to our Contact, from a port of its choosing: there its
    // address counts, over the same transport.
    VDK::SipHops trustedPeers{16};
    bool isTrusted(enum sip_transp tp, const sa &src) const
    {
        return tp == SIP_TRANSP_UDP ? trustedPeers.contains(tp, src) : trustedPeers.containsAddress(tp, src);
    }
    static void addPeer(VdkLine *l, const sip_msg *msg);
    // The line whose call is the session with this Call-ID; `opening`: only
    // a call of ours not answered yet.
    VdkLine *callLineOf(const std::string &callId, bool opening);
    // The line whose dialog (Call-ID and both tags) a request belongs to.
    VdkLine *dialogLine(const sip_msg *msg);
    // The calls ended lately, newest last, and the one a request belongs to.
    std::deque<EndedDialog> endedDialogs;
    void rememberEnded(const VdkLine &l);
    const EndedDialog *endedDialog(const sip_msg *msg);
    // A request inside a dialog (or a CANCEL) from the registrar, the proxy,
    // or the far end of the call it names.
    bool mayTalkInDialog(const sip_msg *msg) const;
    int maxSecondsWithoutMedia = kMaxSecondsWithoutMedia;
    tmr tick;
    uint64_t nextTickMs = 0;
    std::array<VdkLine, kMaxLines> lines;
    std::vector<VdkDevice> devices;
    std::vector<void *> garbage;      // re objects released on the next tick
    std::vector<LineRef *> staleRefs; // freed after the garbage
    uint64_t nextGen = 1;
    LineRef *newRef(VdkLine *l)
    {
        l->gen = nextGen++;
        l->ref = new LineRef{this, l->id, l->gen};
        return l->ref;
    }
    static VdkLine *live(void *arg)
    {
        auto *r = static_cast<LineRef *>(arg);
        if (!r || r->line < 0 || r->line >= kMaxLines)
            return nullptr;
        VdkLine *l = &r->d->lines[size_t(r->line)];
        return l->gen == r->gen && l->state != VdkLine::Free ? l : nullptr;
    }
    std::unique_ptr<VDK::SoundCard> sound; // the system's devices, opened while routed
    std::set<int> soundOpen;
    void updateSoundDevices();
    static void freeEcho(VdkDevice &dev)
    {
        if (dev.pre)
            speex_preprocess_state_destroy(dev.pre);
        if (dev.echo)
            speex_echo_state_destroy(dev.echo);
        dev.pre = nullptr;
        dev.echo = nullptr;
    }
    void applyEcho(VdkDevice &dev);
    void setupEcho(VdkDevice &in, int tailMs);

    // trace and log
    QMutex traceMutex;
    QString tracePath;
    QString sipTracePath;

    int trace(const char *what, const QString &args, int result);
    void log(int level, const QString &text);

    // engine-thread work
    int setupStack();
    void teardownStack();
    void finalizeStack();
    std::string routeUri() const;
    std::string aor() const;
    std::string headers() const;
    QString registrarForRoute() const;
    VdkLine *lineAt(int line);
    VdkDevice *device(int id);
    VdkLine *freeLine();
    // Sends the INVITE of the call the line places (its first, or the one
    // sent again once the registration waited for holds); 0 when sent.
    int placeCall(VdkLine *l);
    void releaseLine(VdkLine *l);
    void endLine(VdkLine *l, bool emitTerminated);
    void onTick();
    void audioFrame();
    void applySilenceRules(VdkLine &l, uint64_t now);
    void readInput(VdkDevice &dev);
    void writeOutput(VdkDevice &dev, const int16_t *pcm);
    bool reopenFile(VdkDevice &dev);
    void nextDtmf(VdkLine *l);
    int holdStatus(const VdkLine *l) const;
    // After a change of the line's media direction: a line out of full
    // duplex, if only between two audio frames, starts its silence spans
    // afresh once it is back (see applySilenceRules).
    void noteHoldState(VdkLine *l) const
    {
        if (holdStatus(l) != VDK::LineFullDuplex)
            l->fullDuplex = false;
    }
    int sendRefer(VdkLine *l, const std::string &referTo);

    // re handlers
    static int authHandler(char **username, char **pass, const char *realm, void *arg);
    static int regAuthHandler(char **username, char **pass, const char *realm, void *arg);
    static void regResponse(int err, const sip_msg *msg, void *arg);
    static void connHandler(const sip_msg *msg, void *arg);
    static int offerHandler(mbuf **descp, const sip_msg *msg, void *arg);
    static int answerHandler(const sip_msg *msg, void *arg);
    static void progressHandler(const sip_msg *msg, void *arg);
    static void establishedHandler(const sip_msg *msg, void *arg);
    static void infoHandler(struct sip *sip, const sip_msg *msg, void *arg);
    static void referHandler(struct sip *sip, const sip_msg *msg, void *arg);
    static void closeHandler(int err, const sip_msg *msg, void *arg);
    static void tickHandler(void *arg);
    static void holdTimeout(void *arg);
    static void dtmfTimeout(void *arg);
    static void infoResponse(int err, const sip_msg *msg, void *arg);
    static bool methodFilterHandler(const sip_msg *msg, void *arg);
    static void ringTimeout(void *arg);
    void replyBadRequest(const sip_msg *msg, const char *reason);
    static void referNotify(struct sip *sip, const sip_msg *msg, void *arg);
    static void referClose(int err, const sip_msg *msg, const sipevent_substate *substate, void *arg);
    static void sipExit(void *arg);
    static int tlsClientHello(SSL *ssl, int *alert, void *arg);
    static void sipTrace(bool tx, enum sip_transp tp, const sa *src, const sa *dst, const uint8_t *pkt, size_t len,
                         void *arg);
};

int VDKEnginePrivate::trace(const char *what, const QString &args, int result)
{
    if (!tracePath.isEmpty()) {
        QMutexLocker lock(&traceMutex);
        QFile f(tracePath);
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream(&f) << QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) << ' ' << what << '(' << args
                            << ") -> " << result << '\n';
        }
    }
    return result;
}

void VDKEnginePrivate::log(int level, const QString &text)
{
    if (logConfig.logDirectory.isEmpty() || level > logConfig.logLevel)
        return;
    QMutexLocker lock(&traceMutex);
    const QString path = QDir(logConfig.logDirectory).filePath(logConfig.logFileName);
    QFile f(path);
    if (f.size() > 5 * 1024 * 1024) {
        for (int i = logConfig.maxLogFiles - 1; i >= 1; --i) {
            QFile::remove(QStringLiteral("%1.%2").arg(path).arg(i));
            QFile::rename(i == 1 ? path : QStringLiteral("%1.%2").arg(path).arg(i - 1),
                          QStringLiteral("%1.%2").arg(path).arg(i));
        }
    }
    if (f.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&f) << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) << ' '
                        << level << ' ' << text << '\n';
}

std::string VDKEnginePrivate::aor() const
{
    return QStringLiteral("sip:%1@%2").arg(user, registrarHost).toStdString();
}

std::string VDKEnginePrivate::routeUri() const
{
    const QString host = proxyHost.isEmpty() ? registrarHost : proxyHost;
    const int port =
        proxyHost.isEmpty() ? accountPort(registrarPort, registrarTlsPort) : accountPort(proxyPort, proxyTlsPort);
    return QStringLiteral("sip:%1:%2%3;lr")
        .arg(host)
        .arg(port)
        .arg(QLatin1String(sip_transp_param(accountTransport())))
        .toStdString();
}

std::string VDKEnginePrivate::headers() const
{
    std::string h = "User-Agent: " + userAgent + "\r\n";
    std::string allow = "Allow: INVITE,ACK,BYE,CANCEL,OPTIONS,INFO,REFER,NOTIFY,SUBSCRIBE,UPDATE,PRACK";
    std::string filtered = "Allow: ";
    std::string methods = allow.substr(7);
    size_t pos = 0;
    bool first = true;
    while (pos <= methods.size()) {
        size_t comma = methods.find(',', pos);
        if (comma == std::string::npos)
            comma = methods.size();
        const std::string m = methods.substr(pos, comma - pos);
        if (!disabledMethods.count(m)) {
            filtered += (first ? "" : ",") + m;
            first = false;
        }
        pos = comma + 1;
    }
    return h + filtered + "\r\n";
}

VdkLine *VDKEnginePrivate::lineAt(int line)
{
    if (line < 0 || line >= maxLines || line >= kMaxLines)
        return nullptr;
    return &lines[size_t(line)];
}

VdkDevice *VDKEnginePrivate::device(int id)
{
    if (id < 0 || size_t(id) >= devices.size())
        return nullptr;
    return &devices[size_t(id)];
}

VdkLine *VDKEnginePrivate::freeLine()
{
    for (int i = 0; i < maxLines && i < kMaxLines; ++i) {
        if (lines[size_t(i)].state == VdkLine::Free)
            return &lines[size_t(i)];
    }
    return nullptr;
}

void VDKEnginePrivate::releaseLine(VdkLine *l)
{
    if (!l->callId.empty() && !l->remoteTag.empty())
        rememberEnded(*l);
    if (l->sess && !l->incoming && strays)
        strays->ended(sipsess_dialog(l->sess));
    tmr_cancel(&l->holdTimer);
    tmr_cancel(&l->dtmfTimer);
    tmr_cancel(&l->ringTimer);
    if (l->sess) {
        withholdCredentials(l);
        garbage.push_back(l->sess); // BYE or CANCEL when released
    }
    if (l->refer)
        garbage.push_back(l->refer);
    if (l->ref)
        staleRefs.push_back(l->ref);
    l->dtmfTone = static_cast<mbuf *>(mem_deref(l->dtmfTone));
    delete l->media;
    const int id = l->id;
    const int sessions = l->sessions;
    VDKEnginePrivate *owner = l->d;
    *l = VdkLine();
    l->id = id;
    l->d = owner;
    l->sessions = sessions;
    tmr_init(&l->holdTimer);
    tmr_init(&l->dtmfTimer);
    tmr_init(&l->ringTimer);
}

void VDKEnginePrivate::endLine(VdkLine *l, bool emitTerminated)
{
    const int id = l->id;
    releaseLine(l);
    if (emitTerminated)
        emit q->sigCallTerminated(id);
}

int VDKEnginePrivate::holdStatus(const VdkLine *l) const
{
    if (l->state != VdkLine::Established || !l->media)
        return VDK::LineHoldPending;
    if (l->holdPending)
        return VDK::LineHoldPending;
    const int ldir = l->media->localDirection();
    if (ldir == SDP_INACTIVE)
        return VDK::LineInactive;
    if (ldir == SDP_SENDONLY)
        return VDK::LineOnHold;
    const int dir = l->media->negotiatedDirection();
    return dir == SDP_SENDRECV ? VDK::LineFullDuplex : VDK::LineRemoteOnHold;
}

// --- stack set-up and teardown ----------------------------------------------------

int VDKEnginePrivate::setupStack()
{
    for (VdkLine &l : lines) {
        l.d = this;
        tmr_init(&l.holdTimer);
        tmr_init(&l.dtmfTimer);
        tmr_init(&l.ringTimer);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].id = int(i);

    // Local address: the one given, or for "0.0.0.0" the one the registrar
    // is reached from (loopback for a registrar on this machine).
    QString local = localAddress;
    if (local.isEmpty() || local == QLatin1String("0.0.0.0")) {
        const QHostAddress reg(registrarHost);
        if (reg.isLoopback() || registrarHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
            local = QStringLiteral("127.0.0.1");
        } else {
            sa def;
            if (net_default_source_addr_get(AF_INET, &def) != 0)
                return ENETUNREACH;
            char buf[64];
            sa_ntop(&def, buf, sizeof buf);
            local = QString::fromLatin1(buf);
        }
    }
    int err = sa_set_str(&localIp, local.toLatin1().constData(), 0);
    if (err)
        return err;
    // The account's servers: the registrar and the proxy over the account's
    // transport, at the port it takes (the TLS port only for TLS).
    for (const auto &[host, port] : {std::pair(registrarHost, accountPort(registrarPort, registrarTlsPort)),
                                     std::pair(proxyHost, accountPort(proxyPort, proxyTlsPort))}) {
        addConfiguredServer(trustedPeers, host, port);
        addConfiguredServer(serverHops, host, port);
    }
    trustedPeers.pin();
    serverHops.pin();

    sa dnsServer;
    sa_set_str(&dnsServer, "127.0.0.1", 53);
    err = dnsc_alloc(&dns, nullptr, &dnsServer, 1);
    if (!err)
        err = sip_alloc(&sipStack, dns, 32, 32, 32, nullptr, &VDKEnginePrivate::sipExit, this);
    if (err)
        return err;
    sip_set_trace_handler(sipStack, &VDKEnginePrivate::sipTrace);
    strays = std::make_unique<VDK::StrayAnswers>(sipStack, &VDKEnginePrivate::authHandler, this);

    sa laddr = localIp;
    sa_set_port(&laddr, uint16_t(sipPort));
    err = sip_transp_add(sipStack, SIP_TRANSP_UDP, &laddr);
    if (err)
        return err;
    if (sipPort == 0) {
        // TCP on the same port as UDP when that port is free for TCP too.
        sa udpAddr;
        if (sip_transp_laddr(sipStack, &udpAddr, SIP_TRANSP_UDP, nullptr) == 0)
            sa_set_port(&laddr, sa_port(&udpAddr));
    }
    err = sip_transp_add(sipStack, SIP_TRANSP_TCP, &laddr);
    if (err) {
        sa_set_port(&laddr, 0);
        err = sip_transp_add(sipStack, SIP_TRANSP_TCP, &laddr);
    }
    if (err)
        return err;

    if (tlsEnabled || transport == VDK::TransportTls) {
        err = tls_alloc(&tlsCtx, TLS_METHOD_SSLV23, nullptr, nullptr);
        if (err)
            return err;
        // The server certificate is always verified: system CAs plus the
        // certificates in the configured directory, and the registrar's name
        // or address must match.
        SSL_CTX *ctx = tls_openssl_context(tlsCtx);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(ctx);
        if (!certDir.isEmpty()) {
            const QFileInfoList files = QDir(certDir).entryInfoList(
                {QStringLiteral("*.pem"), QStringLiteral("*.crt"), QStringLiteral("*.cer")}, QDir::Files);
            for (const QFileInfo &fi : files)
                SSL_CTX_load_verify_locations(ctx, QFile::encodeName(fi.absoluteFilePath()).constData(), nullptr);
        }
        X509_VERIFY_PARAM *param = SSL_CTX_get0_param(ctx);
        const QString host = proxyHost.isEmpty() ? registrarHost : proxyHost;
        if (!QHostAddress(host).isNull())
            X509_VERIFY_PARAM_set1_ip_asc(param, host.toLatin1().constData());
        else
            X509_VERIFY_PARAM_set1_host(param, host.toLatin1().constData(), 0);
        // A server reaches us by a connection of its own to our Contact:
        // it is taken with our own identity and judged by where it comes
        // from, as over TCP, so no certificate is asked of it.
        SSL_CTX_set_client_hello_cb(ctx, &VDKEnginePrivate::tlsClientHello, nullptr);
        QString identity;
        const VDK::TlsIdentity made = VDK::useTlsIdentity(
            tlsCtx,
            certDir.isEmpty() ? QString() : QDir::cleanPath(QDir(certDir).filePath(QLatin1String(kTlsIdentityFile))),
            &identity);
        // Anything but the identity kept goes into the log the client keeps
        // (its errors): a server that checks the phone's certificate has to
        // be given the new one, or the log says why there is none to give.
        log(made == VDK::TlsIdentity::Loaded ? 1000 : 10, identity);
        sa_set_port(&laddr, 0);
        err = sip_transp_add(sipStack, SIP_TRANSP_TLS, &laddr, tlsCtx);
        if (err)
            return err;
    }

    err = sip_listen(&methodFilter, sipStack, true, &VDKEnginePrivate::methodFilterHandler, this);
    if (!err)
        err = sipsess_listen(&sessSock, sipStack, 32, &VDKEnginePrivate::connHandler, this);
    if (!err)
        err = sipevent_listen(&eventSock, sipStack, 32, 32, nullptr, nullptr);
    if (err)
        return err;
    tmr_init(&tick);
    nextTickMs = tmr_jiffies() + 20;
    tmr_start(&tick, 20, &VDKEnginePrivate::tickHandler, this);
    return 0;
}

void VDKEnginePrivate::teardownStack()
{
    tmr_cancel(&tick);
    for (VdkLine &l : lines) {
        if (l.state != VdkLine::Free)
            releaseLine(&l);
    }
    for (void *g : garbage)
        mem_deref(g);
    garbage.clear();
    for (LineRef *r : staleRefs)
        delete r;
    staleRefs.clear();
    strays.reset();
    regStartWaiting = false;
    regRetryAtMs = 0;
    dropRegistration(); // sends the un-REGISTER
    sessSock = static_cast<sipsess_sock *>(mem_deref(sessSock));
    eventSock = static_cast<sipevent_sock *>(mem_deref(eventSock));
    methodFilter = static_cast<sip_lsnr *>(mem_deref(methodFilter));
    for (VdkDevice &dev : devices) {
        dev.file = static_cast<aufile *>(mem_deref(dev.file));
        freeEcho(dev);
    }
    if (sipStack)
        sip_close(sipStack, false); // exit handler ends the loop once all is sent
    else
        re_cancel();
}

void VDKEnginePrivate::finalizeStack()
{
    strays.reset();
    if (sipStack)
        sip_close(sipStack, true);
    sipStack = static_cast<sip *>(mem_deref(sipStack));
    tlsCtx = static_cast<tls *>(mem_deref(tlsCtx));
    dns = static_cast<dnsc *>(mem_deref(dns));
}

void VDKEnginePrivate::sipExit(void *)
{
    re_cancel();
}

// Asked only where we are the server: a connection made to us.
int VDKEnginePrivate::tlsClientHello(SSL *ssl, int *alert, void *arg)
{
    (void)alert;
    (void)arg;
    SSL_set_verify(ssl, SSL_VERIFY_NONE, nullptr);
    return SSL_CLIENT_HELLO_SUCCESS;
}

void VDKEnginePrivate::sipTrace(bool tx, enum sip_transp tp, const sa *src, const sa *dst, const uint8_t *pkt,
                                size_t len, void *arg)
{
    auto *d = static_cast<VDKEnginePrivate *>(arg);
    if (!d)
        return;
    if (tx) {
        d->requestSent(pkt, len, tp, dst);
    } else {
        d->noteChallenge(pkt, len);
        d->strayAnswerCheck(pkt, len, tp, src);
    }
    if (d->sipDebug && !d->logConfig.logDirectory.isEmpty() && d->logConfig.logLevel >= 10000) {
        d->log(10000,
               QStringLiteral("SIP %1 %2")
                   .arg(tx ? QStringLiteral("sent") : QStringLiteral("received"),
                        QString::fromUtf8(reinterpret_cast<const char *>(pkt), int(std::min<size_t>(len, 8192)))));
    }
    if (d->sipTracePath.isEmpty())
        return;
    QMutexLocker lock(&d->traceMutex);
    QFile f(d->sipTracePath);
    if (!f.open(QIODevice::Append))
        return;
    char a[64], b[64];
    sa_ntop(src, a, sizeof a);
    sa_ntop(dst, b, sizeof b);
    f.write(QStringLiteral("%1 %2 %3:%4 -> %5:%6\n")
                .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                     tx ? QStringLiteral("SEND") : QStringLiteral("RECV"))
                .arg(QLatin1String(a))
                .arg(sa_port(src))
                .arg(QLatin1String(b))
                .arg(sa_port(dst))
                .toUtf8());
    f.write(reinterpret_cast<const char *>(pkt), qint64(std::min<size_t>(len, 65536)));
    f.write("\n");
}

// Every message passes the trace handler before the stack handles it; the
// answers to our INVITEs are looked at here, as the stack drops those of them
// that no session takes (a transaction that already had its final answer
// swallows them).
void VDKEnginePrivate::strayAnswerCheck(const uint8_t *pkt, size_t len, enum sip_transp tp, const sa *src)
{
    if (!strays || len < 12 || std::memcmp(pkt, "SIP/2.0 2", 9) != 0)
        return;
    sip_msg *msg = VDK::decodeSipMessage(pkt, len);
    if (msg && pl_strcmp(&msg->cseq.met, "INVITE") == 0) {
        msg->src = *src;
        msg->tp = tp;
        if (mayTalkInDialog(msg))
            strays->received(msg);
    }
    mem_deref(msg);
}

namespace
{
constexpr size_t kMaxSentRequests = 256;
// The longest realm the account takes from its registrar.
constexpr size_t kMaxRealm = 256;

std::string plString(const pl &p)
{
    return p.p ? std::string(p.p, p.l) : std::string();
}
} // namespace

// Every request we send, as it goes out: where it went, by the branch and
// method a response to it carries. The INVITEs that open our calls, and the
// REGISTERs, go to the account's servers (the proxy of our route, the
// registrar) as the stack resolved them; the answers to those INVITEs are
// the only ones the stray answers may take.
void VDKEnginePrivate::requestSent(const uint8_t *pkt, size_t len, enum sip_transp tp, const sa *dst)
{
    if (len < 8 || std::memcmp(pkt, "SIP/2.0 ", 8) == 0 || std::memcmp(pkt, "ACK ", 4) == 0)
        return; // a response, or a request no response answers
    sip_msg *msg = VDK::decodeSipMessage(pkt, len);
    if (!msg)
        return;
    const bool registration = pl_strcmp(&msg->met, "REGISTER") == 0;
    const bool firstInvite = pl_strcmp(&msg->met, "INVITE") == 0 && !pl_isset(&msg->to.tag);
    if (registration || firstInvite) {
        trustedPeers.add(tp, *dst);
        serverHops.add(tp, *dst);
    }
    if (firstInvite && strays)
        strays->sent(msg);
    SentRequest sent{plString(msg->via.branch), plString(msg->cseq.met), VDK::SipHop{tp, *dst}, isServerHop(tp, *dst)};
    mem_deref(msg);
    auto same = std::find_if(sentRequests.begin(), sentRequests.end(), [&sent](const SentRequest &r) {
        return r.branch == sent.branch && r.method == sent.method;
    });
    if (same != sentRequests.end()) {
        *same = sent; // a retransmission
        return;
    }
    if (sentRequests.size() >= kMaxSentRequests)
        sentRequests.pop_front();
    sentRequests.push_back(sent);
}

void VDKEnginePrivate::noteChallenge(const uint8_t *pkt, size_t len)
{
    challenge = Challenge();
    const bool challenged = len >= 11 &&
                            (std::memcmp(pkt, "SIP/2.0 401", 11) == 0 || std::memcmp(pkt, "SIP/2.0 407", 11) == 0) &&
                            (len == 11 || pkt[11] == ' ' || pkt[11] == '\r');
    if (!challenged)
        return;
    sip_msg *msg = VDK::decodeSipMessage(pkt, len);
    if (!msg)
        return;
    for (auto it = sentRequests.rbegin(); it != sentRequests.rend(); ++it) {
        if (pl_strcmp(&msg->via.branch, it->branch.c_str()) == 0 &&
            pl_strcmp(&msg->cseq.met, it->method.c_str()) == 0) {
            challenge.known = true;
            challenge.toServer = it->toServer;
            challenge.dst = it->dst;
            challenge.method = it->method;
            challenge.callId = plString(msg->callid);
            // Our INVITE that opens a call has no To tag; the challenge
            // gives it one.
            challenge.firstInvite = it->method == "INVITE" && callLineOf(challenge.callId, true);
            break;
        }
    }
    mem_deref(msg);
}

enum sip_transp VDKEnginePrivate::accountTransport() const
{
    return transport == VDK::TransportTls   ? SIP_TRANSP_TLS
           : transport == VDK::TransportTcp ? SIP_TRANSP_TCP
                                            : SIP_TRANSP_UDP;
}

void VDKEnginePrivate::addConfiguredServer(VDK::SipHops &hops, const QString &host, int port) const
{
    sa a;
    if (!host.isEmpty() && sa_set_str(&a, host.toLatin1().constData(), uint16_t(port)) == 0)
        hops.add(accountTransport(), a);
}

// --- registration -----------------------------------------------------------------

int VDKEnginePrivate::giveCredentials(char **username, char **pass) const
{
    int err = str_dup(username, authUser.toUtf8().constData());
    if (!err)
        err = str_dup(pass, password.toUtf8().constData());
    return err;
}

void VDKEnginePrivate::setAccountRealm(const char *realm)
{
    if (isAccountRealm(realm))
        return;
    if (accountRealm) {
        constexpr int kShown = 64;
        log(100, QStringLiteral("the registrar names the realm \"%1\" instead of \"%2\"")
                     .arg(peerText(realm, kShown), peerText(accountRealm->c_str(), kShown)));
    }
    accountRealm = std::string(realm);
    realmAsked.reset(); // another realm named by a server asks the registrar again
}

void VDKEnginePrivate::refuseRealm(const char *realm, bool asking)
{
    constexpr int kShown = 64;
    QString why = accountRealm
                      ? QStringLiteral("the account's realm is \"%1\"").arg(peerText(accountRealm->c_str(), kShown))
                      : QStringLiteral("the account's realm is not known yet");
    if (asking)
        why += QStringLiteral("; registering again");
    log(10,
        QStringLiteral("challenge of realm \"%1\" not answered: %2").arg(peerText(realm ? realm : "", kShown), why));
}

bool VDKEnginePrivate::challengeToServer(const char *realm)
{
    if (challenge.known && challenge.toServer)
        return true;
    constexpr int kShown = 64;
    char to[80] = "an unknown destination";
    if (challenge.known)
        re_snprintf(to, sizeof to, "%J (%s)", &challenge.dst.addr, sip_transp_name(challenge.dst.tp));
    log(10, QStringLiteral("challenge of realm \"%1\" to %2 not answered: not one of the account's servers")
                .arg(peerText(realm ? realm : "", kShown), QLatin1String(to)));
    return false;
}

void VDKEnginePrivate::serverNamesAnotherRealm(const char *realm)
{
    // A failed registration waiting for its retry is not hurried (the call
    // fails as it is).
    const std::string named = realm ? realm : "";
    const bool backingOff = regRetryAtMs != 0;
    const bool ask = accountRealm && !backingOff && realmCheck == RealmCheck::None && realmAsked != named;
    refuseRealm(realm, ask);
    if (ask) {
        realmAsked = named;
        realmCheck = RealmCheck::Due;
    }
    VdkLine *l = challenge.firstInvite ? callLineOf(challenge.callId, true) : nullptr;
    if (!l)
        return;
    if (realmCheck != RealmCheck::None && !l->resent)
        l->awaitingRegistration = true;
    else if (accountRealm)
        l->realmDeclined = true;
}

// Every request but the REGISTER: a call's, a transfer's, a stray dialog's.
int VDKEnginePrivate::authHandler(char **username, char **pass, const char *realm, void *arg)
{
    auto *d = static_cast<VDKEnginePrivate *>(arg);
    if (!d->challengeToServer(realm))
        return EAUTH;
    if (!d->isAccountRealm(realm)) {
        d->serverNamesAnotherRealm(realm);
        return EAUTH;
    }
    return d->giveCredentials(username, pass);
}

// The registration's own: the stack forgets the challenge state before each
// 401, so without this the same refused credentials would go out again and
// again until its loop detection gives up. The registrar's challenge names
// the account's realm.
int VDKEnginePrivate::regAuthHandler(char **username, char **pass, const char *realm, void *arg)
{
    auto *d = static_cast<VDKEnginePrivate *>(arg);
    if (!d->challengeToServer(realm))
        return EAUTH; // fails as with a wrong password; the credentials are not marked refused
    if (!realm || !*realm) {
        d->regDeclined = QStringLiteral("the registrar's challenge names no realm");
        return EAUTH;
    }
    if (const size_t n = std::strlen(realm); n > kMaxRealm) {
        d->regDeclined = QStringLiteral("the registrar's realm is %1 bytes long, longer than %2").arg(n).arg(kMaxRealm);
        return EAUTH;
    }
    d->setAccountRealm(realm);
    if (d->regAuthAnswered) {
        d->refuseCredentials(401, QStringLiteral("Unauthorized"));
        return EAUTH;
    }
    if (d->credentialsRefused())
        return EAUTH;
    d->regAuthAnswered = true;
    return d->giveCredentials(username, pass);
}

void VDKEnginePrivate::regResponse(int err, const sip_msg *msg, void *arg)
{
    auto *d = static_cast<VDKEnginePrivate *>(arg);
    if (!err && msg && msg->scode >= 200 && msg->scode < 300)
        d->trustedPeers.add(msg->tp, msg->src); // the registrar, whatever its name resolved to
    if (!err && (!msg || msg->scode < 200))
        return;
    // A final answer ends the attempt: the next one (the stack's refresh, a
    // retry) answers its own challenge again.
    const bool credentialsSent = d->regAuthAnswered;
    const QString declined = d->regDeclined;
    d->regAuthAnswered = false;
    d->regDeclined.clear();
    d->regPending = false;
    if (err) {
        d->regFailed = true;
        d->logRegistration(10, QStringLiteral("failed %1").arg(err),
                           QStringLiteral("registration failed: %1").arg(errnoText(err)));
        d->endRealmCheck(false, err == ETIMEDOUT ? 408 : 503, errnoText(err));
        if (d->regStale)
            return; // its session has ended: nobody waits for it
        // A TLS negotiation that failed (the server's certificate refused,
        // nothing in common) fails again until the certificates change: told
        // as such, and not tried again. A server that cannot be reached (it
        // restarts, say) is a failure like any other, over TLS as well.
        if (d->transport == VDK::TransportTls && err == EPROTO) {
            emit d->q->sigSecureHandshakeRegistrationFail(0, err, errnoText(err));
        } else {
            emit d->q->sigRegistrationFail(0, 0, errnoText(err));
            d->scheduleRegistrationRetry();
        }
        return;
    }
    constexpr int kShown = 64;
    const QString reason = peerText(msg->reason, kShown);
    if (msg->scode < 300) {
        const uint32_t granted = d->grantedSecs(msg);
        if (granted < kMinGrantSecs) {
            // Nothing of ours is held (or not for long enough to keep): a
            // failure like any other, under the same back-off, and not the
            // stack's immediate refresh. Whatever it may hold is withdrawn.
            d->regFailed = true;
            d->logRegistration(10, QStringLiteral("no binding"),
                               QStringLiteral("registration failed: the registrar's %1 %2 holds our contact for %3 s")
                                   .arg(msg->scode)
                                   .arg(reason)
                                   .arg(granted));
            d->dropRegistration();
            d->endRealmCheck(false, VDK::registrationRefusedCode(msg->scode), plText(msg->reason));
            if (d->regStale)
                return;
            emit d->q->sigRegistrationFail(0, msg->scode, plText(msg->reason));
            d->scheduleRegistrationRetry();
            return;
        }
        d->regFailed = false;
        d->refused = RefusedCredentials();
        d->regFailures = 0;
        d->regRetryAtMs = 0;
        d->logRegistration(100, QStringLiteral("registered"),
                           QStringLiteral("registered: the registrar holds our contact for %1 s").arg(granted));
        d->watchRegistrationConnection(msg);
        d->endRealmCheck(true, msg->scode, plText(msg->reason));
        if (!d->regStale)
            emit d->q->sigRegistrationOk(0, msg->scode, plText(msg->reason));
        return;
    }
    d->regFailed = true;
    if (!declined.isEmpty() && (msg->scode == 401 || msg->scode == 407)) {
        // Our side did not answer the challenge: the registrar refused
        // nothing. Tried again under the usual back-off (a registrar set
        // right again is followed).
        d->logRegistration(10, QStringLiteral("declined ") + declined,
                           QStringLiteral("registration not answered: %1").arg(declined));
        d->endRealmCheck(false, VDK::CredentialsWithheld, declined);
        if (d->regStale)
            return;
        emit d->q->sigRegistrationFail(0, VDK::RegistrationDeclined, declined);
        d->scheduleRegistrationRetry();
        return;
    }
    if ((msg->scode == 401 || msg->scode == 403 || msg->scode == 407) && credentialsSent)
        d->refuseCredentials(msg->scode, plText(msg->reason));
    d->logRegistration(10, QStringLiteral("failed %1 %2").arg(msg->scode).arg(reason),
                       QStringLiteral("registration failed: %1 %2").arg(msg->scode).arg(reason));
    d->endRealmCheck(false, VDK::registrationRefusedCode(msg->scode), plText(msg->reason));
    if (d->regStale)
        return;
    emit d->q->sigRegistrationFail(0, msg->scode, plText(msg->reason));
    if (!d->credentialsRefused())
        d->scheduleRegistrationRetry();
}

namespace
{
struct ContactSearch {
    const char *uri; // ours, as the stack writes it
    bool found = false;
};

bool isOurContact(const sip_hdr *hdr, const sip_msg *msg, void *arg)
{
    (void)msg;
    auto *search = static_cast<ContactSearch *>(arg);
    sip_addr c;
    if (sip_addr_decode(&c, &hdr->val) == 0 && pl_strcmp(&c.auri, search->uri) == 0)
        search->found = true;
    return search->found;
}
} // namespace

uint32_t VDKEnginePrivate::grantedSecs(const sip_msg *msg) const
{
    if (!reg)
        return 0;
    // The Contact the stack registers, compared as the stack compares it;
    // the lifetime it read for that Contact.
    const enum sip_transp tp = accountTransport();
    char uri[kMaxUriLength];
    const QByteArray cuser = user.toUtf8();
    if (re_snprintf(uri, sizeof uri, "sip:%s@%J%s", cuser.constData(), sipreg_laddr(reg), sip_transp_param(tp)) < 0)
        return 0;
    ContactSearch search{uri};
    sip_msg_hdr_apply(msg, true, SIP_HDR_CONTACT, &isOurContact, &search);
    return search.found ? sipreg_proxy_expires(reg) : 0;
}

void VDKEnginePrivate::logRegistration(int level, const QString &state, const QString &text)
{
    if (state == regLogged)
        return;
    regLogged = state;
    log(level, text);
}

// The registration asked for after a server named another realm has its
// answer (or none comes): the calls that waited for it go again, or end
// with it when it failed. A call sent again whose INVITE is challenged for
// a realm still not the account's ends then (the registrar named the
// account's realm after that realm appeared).
void VDKEnginePrivate::endRealmCheck(bool registered, int code, const QString &reason)
{
    if (realmCheck != RealmCheck::Running)
        return;
    realmCheck = RealmCheck::None;
    for (VdkLine &l : lines) {
        if (l.state == VdkLine::Free || !l.awaitingRegistration || l.sess)
            continue;
        l.awaitingRegistration = false;
        l.resent = true;
        int endCode = code;
        QString endReason = reason;
        if (registered) {
            if (placeCall(&l) == 0) {
                log(100, QStringLiteral("line %1: registered again, the call's INVITE goes again").arg(l.id));
                continue;
            }
            endCode = 503;
            endReason = QStringLiteral("Service Unavailable");
        }
        const int id = l.id;
        const QString why = peerText(endReason.toUtf8().constData(), 64);
        if (endCode == VDK::CredentialsWithheld)
            log(10, QStringLiteral("line %1: the call ends, the registration not answered: %2").arg(id).arg(why));
        else if (endCode < 0)
            log(10, QStringLiteral("line %1: the call ends, the registrar refused the registration: %2 %3")
                        .arg(id)
                        .arg(-endCode)
                        .arg(why));
        else
            log(10, QStringLiteral("line %1: the call ends: %2 %3").arg(id).arg(endCode).arg(why));
        releaseLine(&l);
        emit q->sigSipError(id, endCode, endReason);
        emit q->sigCallTerminated(id);
    }
}

// A registration afresh: the one in place is dropped, and the REGISTER goes
// out once it has finished. Its answer is reported, as is at once a failure
// for credentials the registrar has refused; nonzero when it cannot be sent.
int VDKEnginePrivate::requestRegistration()
{
    dropRegistration();
    regRetryAtMs = 0;
    regStale = false;
    regFailed = false;
    if (credentialsRefused()) {
        // Nothing goes out with credentials the registrar has refused.
        regFailed = true;
        emit q->sigRegistrationFail(0, refused.code, refused.reason);
        return 0;
    }
    if (regFinishing > 0) {
        regStartWaiting = true;
        return 0;
    }
    return startRegistration();
}

int VDKEnginePrivate::startRegistration()
{
    regAuthAnswered = false;
    regDeclined.clear();
    regFailed = false;
    regStale = false;
    const std::string regUri = QStringLiteral("sip:%1:%2%3")
                                   .arg(registrarHost)
                                   .arg(accountPort(registrarPort, registrarTlsPort))
                                   .arg(QLatin1String(sip_transp_param(accountTransport())))
                                   .toStdString();
    const std::string aorUri = aor();
    const std::string hdrs = headers();
    auto *ref =
        static_cast<RegistrationRef *>(mem_zalloc(sizeof(RegistrationRef), &VDKEnginePrivate::registrationRefGone));
    if (!ref)
        return ENOMEM;
    ref->d = this;
    ref->dropped = false;
    regPending = true;
    const int err =
        sipreg_register(&reg, sipStack, regUri.c_str(), aorUri.c_str(), nullptr, aorUri.c_str(), kRegisterExpiresSecs,
                        user.toUtf8().constData(), nullptr, 0, 0, &VDKEnginePrivate::regRefAuthHandler, ref, true,
                        &VDKEnginePrivate::regResponse, this, nullptr, "%s", hdrs.c_str());
    if (err)
        regPending = false;
    else
        regRef = ref;
    mem_deref(ref); // the registration holds it from now on
    return err;
}

void VDKEnginePrivate::dropRegistration()
{
    regPending = false;
    regKeepalive = static_cast<sip_keepalive *>(mem_deref(regKeepalive));
    regConnection = nullptr;
    regConnectionLost = false;
    if (!reg)
        return;
    // Its un-REGISTER, sent when it was registered, answers a challenge as
    // an attempt of its own.
    regAuthAnswered = false;
    if (regRef) {
        regRef->dropped = true;
        ++regFinishing;
    }
    regRef = nullptr;
    reg = static_cast<sipreg *>(mem_deref(reg)); // sends the un-REGISTER when it was registered
}

void VDKEnginePrivate::scheduleRegistrationRetry()
{
    regRetryAtMs = clock.nowMs() + registerRetryWaitMs(regFailures);
    ++regFailures;
}

void VDKEnginePrivate::watchRegistrationConnection(const sip_msg *msg)
{
    if (msg->tp != SIP_TRANSP_TCP && msg->tp != SIP_TRANSP_TLS)
        return;
    if (regKeepalive && regConnection == msg->sock)
        return;
    regKeepalive = static_cast<sip_keepalive *>(mem_deref(regKeepalive));
    regConnection = nullptr;
    const int err =
        sip_keepalive_start(&regKeepalive, sipStack, msg, 0, &VDKEnginePrivate::registrationConnectionLost, this);
    if (err) {
        log(100, QStringLiteral("the registrar's connection cannot be watched: %1").arg(errnoText(err)));
        return;
    }
    regConnection = msg->sock;
    regConnectionSinceMs = clock.nowMs();
}

// Called by the stack as it closes the connection (the keep-alive is gone
// by then): the registration goes again from the next tick, outside the
// stack's handling of the connection.
void VDKEnginePrivate::registrationConnectionLost(int err, void *arg)
{
    auto *d = static_cast<VDKEnginePrivate *>(arg);
    d->regConnection = nullptr;
    d->regConnectionLost = true;
    d->regConnectionErr = err;
}

void VDKEnginePrivate::registerAfterConnectionLoss()
{
    // Nothing to carry over, or a registration already on its way.
    if (!reg || regStale || regFailed || regPending || regStartWaiting || regRetryAtMs != 0)
        return;
    const uint64_t now = clock.nowMs();
    if (now - regConnectionSinceMs >= kSteadyConnectionMs)
        regConnectionLosses = 0;
    const QString why = errnoText(regConnectionErr);
    if (regConnectionLosses > 0) {
        const uint64_t wait = registerRetryWaitMs(regConnectionLosses - 1);
        ++regConnectionLosses;
        regRetryAtMs = now + wait;
        log(10, QStringLiteral("the registrar's connection is lost again (%1): registering again in %2 s")
                    .arg(why)
                    .arg(wait / 1000));
        return;
    }
    ++regConnectionLosses;
    log(10, QStringLiteral("the registrar's connection is lost (%1): registering again").arg(why));
    const int err = requestRegistration();
    if (err) {
        regFailed = true;
        emit q->sigRegistrationFail(0, 0, errnoText(err));
        scheduleRegistrationRetry();
    }
}

// Released by the stack with the last of its registration: a dropped one
// has finished.
void VDKEnginePrivate::registrationRefGone(void *arg)
{
    auto *ref = static_cast<RegistrationRef *>(arg);
    if (ref->dropped)
        --ref->d->regFinishing;
}

int VDKEnginePrivate::regRefAuthHandler(char **username, char **pass, const char *realm, void *arg)
{
    return regAuthHandler(username, pass, realm, static_cast<RegistrationRef *>(arg)->d);
}

// --- calls --------------------------------------------------------------------------

bool VDKEnginePrivate::nextHopIsServer(const sip_dialog *dlg) const
{
    const uri *hop = VDK::dialogNextHop(dlg);
    VDK::SipTarget target;
    if (!hop || !VDK::sipTargetOf(*hop, &target))
        return false;
    if (target.numeric)
        return isServerHop(target.tp, target.addr);
    // A name: one the account's servers were configured with, over the
    // account's transport at the port it takes there.
    const QString name = plText(target.host);
    auto named = [&](const QString &server, int serverPort, int serverTlsPort) {
        return !server.isEmpty() && name.compare(server, Qt::CaseInsensitive) == 0 &&
               target.port == accountPort(serverPort, serverTlsPort);
    };
    return target.tp == accountTransport() &&
           (named(registrarHost, registrarPort, registrarTlsPort) || named(proxyHost, proxyPort, proxyTlsPort));
}

void VDKEnginePrivate::withholdCredentials(VdkLine *l)
{
    sip_dialog *dlg = l->sess ? sipsess_dialog(l->sess) : nullptr;
    if (!dlg || nextHopIsServer(dlg))
        return;
    sip_auth *auth = VDK::sessionCredentials(l->sess, sessSock, sipStack);
    if (auth)
        sip_auth_reset(auth);
    if (l->credentialsWithheld)
        return;
    l->credentialsWithheld = true;
    char hop[kMaxUriLength];
    re_snprintf(hop, sizeof hop, "%H", uri_encode, VDK::dialogNextHop(dlg));
    if (auth) {
        log(1000, QStringLiteral("line %1: no credentials to %2, not one of the account's servers")
                      .arg(l->id)
                      .arg(peerText(hop, 128)));
    } else {
        log(10, QStringLiteral("line %1: the credentials of the call cannot be withheld from %2")
                    .arg(l->id)
                    .arg(peerText(hop, 128)));
    }
}

void VDKEnginePrivate::addPeer(VdkLine *l, const sip_msg *msg)
{
    std::vector<sa> found{msg->src};
    sip_addr contact;
    const sip_hdr *ch = sip_msg_hdr(msg, SIP_HDR_CONTACT);
    sa target;
    if (ch && sip_addr_decode(&contact, &ch->val) == 0 &&
        sa_set(&target, &contact.uri.host, contact.uri.port ? contact.uri.port : 5060) == 0)
        found.push_back(target);
    for (const sa &a : found) {
        const bool known =
            std::any_of(l->peers.begin(), l->peers.end(), [&a](const sa &p) { return sa_cmp(&p, &a, SA_ALL); });
        if (!known && l->peers.size() < 4)
            l->peers.push_back(a);
    }
}

VdkLine *VDKEnginePrivate::dialogLine(const sip_msg *msg)
{
    for (VdkLine &l : lines) {
        if (l.state != VdkLine::Free && !l.callId.empty() && pl_strcmp(&msg->callid, l.callId.c_str()) == 0 &&
            pl_strcmp(&msg->to.tag, l.localTag.c_str()) == 0 && pl_strcmp(&msg->from.tag, l.remoteTag.c_str()) == 0)
            return &l;
    }
    return nullptr;
}

VdkLine *VDKEnginePrivate::callLineOf(const std::string &callId, bool opening)
{
    for (VdkLine &l : lines) {
        if (l.state == VdkLine::Free || !l.sess || (opening && (l.incoming || l.state == VdkLine::Established)))
            continue;
        const char *id = sip_dialog_callid(sipsess_dialog(l.sess));
        if (id && callId == id)
            return &l;
    }
    return nullptr;
}

void VDKEnginePrivate::rememberEnded(const VdkLine &l)
{
    if (endedDialogs.size() >= kMaxEndedDialogs)
        endedDialogs.pop_front();
    endedDialogs.push_back(EndedDialog{l.callId, l.localTag, l.remoteTag, l.remoteCSeq, l.peers, tmr_jiffies()});
}

const EndedDialog *VDKEnginePrivate::endedDialog(const sip_msg *msg)
{
    const uint64_t now = tmr_jiffies();
    while (!endedDialogs.empty() && now > endedDialogs.front().endedMs + kEndedDialogKeepMs)
        endedDialogs.pop_front();
    for (const EndedDialog &e : endedDialogs) {
        if (pl_strcmp(&msg->callid, e.callId.c_str()) == 0 && pl_strcmp(&msg->to.tag, e.localTag.c_str()) == 0 &&
            pl_strcmp(&msg->from.tag, e.remoteTag.c_str()) == 0)
            return &e;
    }
    return nullptr;
}

bool VDKEnginePrivate::mayTalkInDialog(const sip_msg *msg) const
{
    if (isTrusted(msg->tp, msg->src))
        return true;
    // Over TCP and TLS the far end may open a connection of its own: its
    // address counts, not its port.
    const int flags = msg->tp == SIP_TRANSP_UDP ? SA_ALL : SA_ADDR;
    auto fromPeer = [&](const std::vector<sa> &peers) {
        return std::any_of(peers.begin(), peers.end(), [&](const sa &p) { return sa_cmp(&p, &msg->src, flags); });
    };
    for (const VdkLine &l : lines) {
        if (l.state != VdkLine::Free && !l.callId.empty() && pl_strcmp(&msg->callid, l.callId.c_str()) == 0 &&
            fromPeer(l.peers))
            return true;
    }
    // The far end of a call that just ended may still send its BYE.
    for (const EndedDialog &e : endedDialogs) {
        if (pl_strcmp(&msg->callid, e.callId.c_str()) == 0 && fromPeer(e.peers))
            return true;
    }
    return false;
}

namespace
{
// RFC 3261 18.3: over UDP a Content-Length must be a number no larger than
// the body that came; a smaller one cuts the body. The reason for a 400, or
// null.
const char *checkContentLength(const sip_msg *msg)
{
    if (msg->tp != SIP_TRANSP_UDP)
        return nullptr; // the stream transports frame by it already
    const uint32_t headers = sip_msg_hdr_count(msg, SIP_HDR_CONTENT_LENGTH);
    if (headers == 0)
        return nullptr; // the body is the rest of the datagram
    if (headers > 1)
        return "Bad Content-Length";
    const pl &v = msg->clen;
    if (v.l == 0 || v.l > kMaxContentLengthDigits)
        return "Bad Content-Length";
    for (size_t i = 0; i < v.l; ++i) {
        if (v.p[i] < '0' || v.p[i] > '9')
            return "Bad Content-Length";
    }
    const uint64_t declared = pl_u64(&v);
    const size_t body = msg->mb ? mbuf_get_left(msg->mb) : 0;
    if (declared > body)
        return "Content-Length Larger Than Body";
    if (declared < body)
        msg->mb->end = msg->mb->pos + size_t(declared); // the rest is not part of the message
    return nullptr;
}
} // namespace

// A 400 for a request that lacks what a response needs to find its way
// back; without a Via it goes to where the request came from.
void VDKEnginePrivate::replyBadRequest(const sip_msg *msg, const char *reason)
{
    if (pl_isset(&msg->via.sentby)) {
        sip_treply(nullptr, sipStack, msg, 400, reason);
        return;
    }
    mbuf *mb = mbuf_alloc(512);
    if (!mb)
        return;
    int err = mbuf_printf(mb, "SIP/2.0 400 %s\r\n", reason);
    for (const sip_hdrid id : {SIP_HDR_FROM, SIP_HDR_TO, SIP_HDR_CALL_ID, SIP_HDR_CSEQ}) {
        if (const sip_hdr *h = sip_msg_hdr(msg, id))
            err |= mbuf_printf(mb, "%r: %r\r\n", &h->name, &h->val);
    }
    err |= mbuf_printf(mb, "Content-Length: 0\r\n\r\n");
    mb->pos = 0;
    if (!err)
        sip_send(sipStack, msg->sock, msg->tp, &msg->src, mb);
    mem_deref(mb);
}

// Every request passes here first: what lacks a header that SIP requires, or
// comes over UDP with a Content-Length that is no number or more than its
// body, is refused (400); a new call from anyone but the registrar or the
// proxy too (403), and so is a request inside a call from anyone but those
// and the call's far end; disabled methods get 405.
bool VDKEnginePrivate::methodFilterHandler(const sip_msg *msg, void *arg)
{
    auto *d = static_cast<VDKEnginePrivate *>(arg);
    if (pl_strcmp(&msg->met, "ACK") == 0)
        return !d->mayTalkInDialog(msg); // never answered; one from anyone else is dropped
    const char *missing = nullptr;
    if (!pl_isset(&msg->via.sentby))
        missing = "Missing Via Header";
    else if (!sip_msg_hdr(msg, SIP_HDR_FROM))
        missing = "Missing From Header";
    else if (!sip_msg_hdr(msg, SIP_HDR_TO))
        missing = "Missing To Header";
    else if (!pl_isset(&msg->callid))
        missing = "Missing Call-ID Header";
    else if (!pl_isset(&msg->cseq.met))
        missing = "Missing CSeq Header";
    else if (!sip_msg_hdr(msg, SIP_HDR_MAX_FORWARDS))
        missing = "Missing Max-Forwards Header";
    else if (pl_cmp(&msg->cseq.met, &msg->met) != 0)
        missing = "CSeq Method Mismatch";
    if (!missing)
        missing = checkContentLength(msg);
    if (missing) {
        d->replyBadRequest(msg, missing);
        return true;
    }
    const bool newCall = pl_strcmp(&msg->met, "INVITE") == 0 && !pl_isset(&msg->to.tag);
    if (newCall) {
        sip_addr contact;
        const sip_hdr *ch = sip_msg_hdr(msg, SIP_HDR_CONTACT);
        if (!ch) {
            sip_treply(nullptr, d->sipStack, msg, 400, "Missing Contact Header");
            return true;
        }
        if (sip_addr_decode(&contact, &ch->val) != 0) {
            sip_treply(nullptr, d->sipStack, msg, 400, "Bad Contact Header");
            return true;
        }
        if (!d->isTrusted(msg->tp, msg->src)) {
            sip_treply(nullptr, d->sipStack, msg, 403, "Forbidden");
            return true;
        }
    }
    // Requests inside a call (and cancels of a ringing one) come from where
    // new calls come from, or from the call's own far end.
    const bool inDialog = pl_isset(&msg->to.tag);
    if ((inDialog || pl_strcmp(&msg->met, "CANCEL") == 0) && !d->mayTalkInDialog(msg)) {
        sip_treply(nullptr, d->sipStack, msg, 403, "Forbidden");
        return true;
    }
    if (VdkLine *l = inDialog ? d->dialogLine(msg) : nullptr) {
        // The far end's BYE ends its call even when a request of its with a
        // higher CSeq came first: the stack would answer it 500 and keep a
        // call that nobody has any more.
        if (pl_strcmp(&msg->met, "BYE") == 0 && msg->cseq.num < l->remoteCSeq) {
            sip_treply(nullptr, d->sipStack, msg, 200, "OK");
            d->log(100, QStringLiteral("BYE below the dialog's CSeq on line %1: the call ends").arg(l->id));
            d->endLine(l, true);
            return true;
        }
        l->remoteCSeq = std::max(l->remoteCSeq, msg->cseq.num);
    } else if (const EndedDialog *e = inDialog ? d->endedDialog(msg) : nullptr) {
        // The far end's BYE for a call the engine has just ended: ours
        // crossed it, or the client ended the call on the PBX's hang-up
        // notice before it came. The stack, which may still hold the session
        // while its own BYE awaits an answer, would refuse one below the
        // far end's highest CSeq with 500; the far end ended the call all
        // the same.
        if (pl_strcmp(&msg->met, "BYE") == 0 && msg->cseq.num < e->remoteCSeq) {
            sip_treply(nullptr, d->sipStack, msg, 200, "OK");
            d->log(1000, QStringLiteral("BYE of a call that had ended, below its CSeq: answered"));
            return true;
        }
    }
    const std::string met(msg->met.p, msg->met.l);
    if (!d->disabledMethods.count(met))
        return false;
    // In-dialog NOTIFYs answer our own REFER and are kept.
    if (met == "NOTIFY" && pl_isset(&msg->to.tag))
        return false;
    sip_treply(nullptr, d->sipStack, msg, 405, "Method Not Allowed");
    return true;
}

void VDKEnginePrivate::connHandler(const sip_msg *msg, void *arg)
{
    auto *d = static_cast<VDKEnginePrivate *>(arg);
    if (d->dnd) {
        sip_treply(nullptr, d->sipStack, msg, 486, "Busy Here");
        return;
    }
    VdkLine *l = d->freeLine();
    if (!l) {
        sip_treply(nullptr, d->sipStack, msg, 486, "Busy Here");
        return;
    }
    if (!msg->mb || mbuf_get_left(msg->mb) == 0 || msg_ctype_cmp(&msg->ctyp, "application", "sdp") == false) {
        sip_treply(nullptr, d->sipStack, msg, 488, "Not Acceptable Here");
        return;
    }
    auto *media = new VDK::MediaStream(d->clockMs());
    if (media->open(d->localIp, d->codecs, d->jbMinFrames, d->jbMaxFrames) != 0) {
        delete media;
        sip_treply(nullptr, d->sipStack, msg, 500, "Server Internal Error");
        return;
    }
    const char *why = "Incompatible media format";
    const int warning = media->decodeOffer(msg->mb) != 0 ? 305 : media->remoteAudioProblem(&why);
    if (warning) {
        delete media;
        sip_treplyf(nullptr, nullptr, d->sipStack, msg, false, 488, "Not Acceptable Here",
                    "Warning: %d - \"%s\"\r\nContent-Length: 0\r\n\r\n", warning, why);
        return;
    }
    media->setTos(d->audioTos);
    const std::string hdrs = d->headers();
    int err = sipsess_accept(
        &l->sess, d->sessSock, msg, 180, "Ringing", d->user.toUtf8().constData(), "application/sdp", nullptr,
        &VDKEnginePrivate::authHandler, d, false, &VDKEnginePrivate::offerHandler, &VDKEnginePrivate::answerHandler,
        &VDKEnginePrivate::establishedHandler, &VDKEnginePrivate::infoHandler, &VDKEnginePrivate::referHandler,
        &VDKEnginePrivate::closeHandler, d->newRef(l), "%s", hdrs.c_str());
    if (err) {
        delete media;
        l->sess = nullptr;
        delete l->ref;
        l->ref = nullptr;
        sip_treply(nullptr, d->sipStack, msg, 500, "Server Internal Error");
        return;
    }
    l->media = media;
    l->state = VdkLine::Ringing;
    l->incoming = true;
    ++l->sessions;
    l->remoteUri = std::string(msg->from.auri.p, msg->from.auri.l);
    l->callId = std::string(msg->callid.p, msg->callid.l);
    // Our tag is the one the stack gave the INVITE; the far end's is its From tag.
    char tag[32];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(msg->tag));
    l->localTag = tag;
    l->remoteTag = std::string(msg->from.tag.p, msg->from.tag.l);
    l->remoteCSeq = msg->cseq.num;
    addPeer(l, msg);
    const QString name = plText(msg->from.dname);
    const QString caller = name.isEmpty() ? QStringLiteral("<%1>").arg(plText(msg->from.auri))
                                          : QStringLiteral("%1 <%2>").arg(name, plText(msg->from.auri));
    media->onDigit = nullptr;
    // Every ringing call ends: the caller's Expires, or the longest ring.
    const bool expires = pl_isset(&msg->expires);
    const uint32_t ringSecs = expires ? std::clamp<uint32_t>(pl_u32(&msg->expires), 1, kMaxRingSecs) : kMaxRingSecs;
    l->ringExpires = expires && ringSecs < kMaxRingSecs;
    tmr_start(&l->ringTimer, uint64_t(ringSecs) * 1000, &VDKEnginePrivate::ringTimeout, l);
    emit d->q->sigIncomingCall(l->id, caller, plText(msg->to.auri));
}

void VDKEnginePrivate::ringTimeout(void *arg)
{
    auto *l = static_cast<VdkLine *>(arg);
    if (l->state != VdkLine::Ringing || !l->incoming)
        return;
    if (l->ringExpires)
        sipsess_reject(l->sess, 487, "Request Terminated", nullptr);
    else
        sipsess_reject(l->sess, 480, "Temporarily Unavailable", nullptr);
    VDKEnginePrivate *d = l->d;
    const int id = l->id;
    d->releaseLine(l);
    emit d->q->sigCallCanceled(id);
}

int VDKEnginePrivate::offerHandler(mbuf **descp, const sip_msg *msg, void *arg)
{
    VdkLine *l = live(arg);
    if (!l)
        return EINVAL;
    l->d->withholdCredentials(l); // an answer to our INVITE: the ACK goes next
    if (!l->media)
        return EINVAL;
    int err = l->media->decodeOffer(msg->mb);
    l->d->noteHoldState(l);
    if (err)
        return err;
    return l->media->encodeAnswer(descp);
}

int VDKEnginePrivate::answerHandler(const sip_msg *msg, void *arg)
{
    VdkLine *l = live(arg);
    if (!l)
        return 0;
    // The answer to our INVITE has set up the dialog; its ACK goes out next,
    // to where the dialog leads.
    l->d->withholdCredentials(l);
    if (!l->media)
        return EINVAL;
    const int err = l->media->decodeAnswer(msg->mb);
    l->d->noteHoldState(l);
    if (l->holdPending) {
        l->holdPending = false;
        tmr_cancel(&l->holdTimer);
        if (err)
            emit l->d->q->sigOnHoldFail(l->id);
        else
            emit l->d->q->sigOnHoldOk(l->id);
    }
    return err;
}

void VDKEnginePrivate::progressHandler(const sip_msg *msg, void *arg)
{
    VdkLine *l = live(arg);
    if (!l)
        return;
    const bool sdp = msg->mb && mbuf_get_left(msg->mb) > 0 && msg_ctype_cmp(&msg->ctyp, "application", "sdp");
    if (sdp && l->media)
        l->media->decodeAnswer(msg->mb);
    if (msg->scode == 183 || (msg->scode > 180 && sdp)) {
        l->state = VdkLine::Early;
        emit l->d->q->sigSessionProgress(l->id);
    } else if (msg->scode == 180) {
        emit l->d->q->sigRinging(l->id);
    }
}

void VDKEnginePrivate::establishedHandler(const sip_msg *msg, void *arg)
{
    VdkLine *l = live(arg);
    if (!l)
        return;
    l->state = VdkLine::Established;
    l->answeredMs = l->d->clock.nowMs();
    if (l->incoming) {
        l->localTag = std::string(msg->to.tag.p, msg->to.tag.l);
        l->remoteTag = std::string(msg->from.tag.p, msg->from.tag.l);
    } else {
        l->localTag = std::string(msg->from.tag.p, msg->from.tag.l);
        l->remoteTag = std::string(msg->to.tag.p, msg->to.tag.l);
        l->callId = std::string(msg->callid.p, msg->callid.l);
        addPeer(l, msg); // the answer: where it came from, the far end's Contact
    }
    emit l->d->q->sigCallEstablished(l->id);
}

void VDKEnginePrivate::infoHandler(struct sip *sipStack, const sip_msg *msg, void *arg)
{
    (void)arg;
    sip_reply(sipStack, msg, 200, "OK");
}

void VDKEnginePrivate::referHandler(struct sip *sipStack, const sip_msg *msg, void *arg)
{
    (void)arg;
    // Transfers asked by the far end are not carried out by this engine.
    sip_reply(sipStack, msg, 603, "Decline");
}

void VDKEnginePrivate::closeHandler(int err, const sip_msg *msg, void *arg)
{
    VdkLine *l = live(arg);
    if (!l)
        return;
    VDKEnginePrivate *d = l->d;
    const int id = l->id;
    const VdkLine::State state = l->state;
    const bool incoming = l->incoming;
    if (l->awaitingRegistration && d->realmCheck != RealmCheck::None && !incoming && state != VdkLine::Established) {
        // Its INVITE was challenged for a realm the registrar is being
        // asked about: the call stays, without a session, until the
        // registration's answer.
        if (d->strays)
            d->strays->ended(sipsess_dialog(l->sess));
        d->garbage.push_back(l->sess);
        l->sess = nullptr;
        d->staleRefs.push_back(l->ref);
        l->ref = nullptr;
        l->gen = 0;
        return;
    }
    const bool realmDeclined = l->realmDeclined;
    // The session is finished: it is released with the line.
    d->releaseLine(l);
    if (state == VdkLine::Established) {
        emit d->q->sigCallTerminated(id);
        return;
    }
    if (incoming) {
        emit d->q->sigCallCanceled(id);
        return;
    }
    if (realmDeclined && msg && (msg->scode == 401 || msg->scode == 407)) {
        // Not the proxy's refusal but ours: the account is not authorised
        // in the realm the proxy asks for.
        emit d->q->sigSipError(id, VDK::CredentialsWithheld,
                               QStringLiteral("the realm of the challenge is not the account's"));
    } else if (msg && msg->scode >= 300) {
        emit d->q->sigSipError(id, msg->scode, plText(msg->reason));
    } else {
        emit d->q->sigSipError(id, err == ETIMEDOUT ? 408 : 503, errnoText(err));
    }
    emit d->q->sigCallTerminated(id);
}

void VDKEnginePrivate::holdTimeout(void *arg)
{
    auto *l = static_cast<VdkLine *>(arg);
    if (!l->holdPending)
        return;
    l->holdPending = false;
    emit l->d->q->sigOnHoldFail(l->id);
}

void VDKEnginePrivate::infoResponse(int err, const sip_msg *msg, void *arg)
{
    (void)err;
    (void)msg;
    VdkLine *l = live(arg);
    if (!l)
        return;
    tmr_start(&l->dtmfTimer, 40, &VDKEnginePrivate::dtmfTimeout, l);
}

void VDKEnginePrivate::dtmfTimeout(void *arg)
{
    auto *l = static_cast<VdkLine *>(arg);
    if (l->dtmfBusy) {
        // end of the digit in progress, then a pause before the next one
        l->dtmfBusy = false;
        if (l->media)
            l->media->endEvent();
        l->dtmfTone = static_cast<mbuf *>(mem_deref(l->dtmfTone));
        tmr_start(&l->dtmfTimer, 60, &VDKEnginePrivate::dtmfTimeout, l);
        return;
    }
    l->d->nextDtmf(l);
}

void VDKEnginePrivate::nextDtmf(VdkLine *l)
{
    if (l->dtmfBusy || l->dtmfQueue.empty() || tmr_isrunning(&l->dtmfTimer))
        return;
    const auto [digit, duration] = l->dtmfQueue.front();
    l->dtmfQueue.pop_front();
    if (dtmfMode == VDK::DtmfSipInfo) {
        mbuf *body = mbuf_alloc(64);
        mbuf_printf(body, "Signal=%c\r\nDuration=%d\r\n", digit, duration);
        body->pos = 0;
        withholdCredentials(l);
        if (sipsess_info(l->sess, "application/dtmf-relay", body, &VDKEnginePrivate::infoResponse, l->ref) != 0)
            tmr_start(&l->dtmfTimer, 40, &VDKEnginePrivate::dtmfTimeout, l);
        mem_deref(body);
        return;
    }
    if (dtmfMode == VDK::DtmfRfc4733 && l->media) {
        l->media->startEvent(digit);
    } else {
        l->dtmfTone = mbuf_alloc(VDK::kSampleRate * 2);
        if (l->dtmfTone && autone_dtmf(l->dtmfTone, VDK::kSampleRate, digit) == 0)
            l->dtmfTone->pos = 0;
        else
            l->dtmfTone = static_cast<mbuf *>(mem_deref(l->dtmfTone));
    }
    l->dtmfBusy = true;
    tmr_start(&l->dtmfTimer, uint64_t(duration), &VDKEnginePrivate::dtmfTimeout, l);
}

void VDKEnginePrivate::referNotify(struct sip *sipStack, const sip_msg *msg, void *arg)
{
    sip_treply(nullptr, sipStack, msg, 200, "OK");
    VdkLine *l = live(arg);
    if (!l)
        return;
    // message/sipfrag: "SIP/2.0 200 OK" ends the transfer; we leave the call.
    if (!msg->mb || l->referDone)
        return;
    const char *p = reinterpret_cast<const char *>(mbuf_buf(msg->mb));
    const size_t n = mbuf_get_left(msg->mb);
    pl frag{p, n}, code;
    if (re_regex(frag.p, frag.l, "SIP/2.0 [0-9]+", &code) == 0) {
        const uint32_t sc = pl_u32(&code);
        if (sc >= 200 && sc < 300 && l->state == VdkLine::Established) {
            l->referDone = true;
            l->d->endLine(l, true);
        } else if (sc >= 300) {
            l->referDone = true;
            emit l->d->q->sigSipError(l->id, int(sc), QStringLiteral("Transfer failed"));
        }
    }
}

void VDKEnginePrivate::referClose(int err, const sip_msg *msg, const sipevent_substate *substate, void *arg)
{
    (void)substate;
    VdkLine *l = live(arg);
    if (!l)
        return;
    if (l->refer) {
        l->d->garbage.push_back(l->refer);
        l->refer = nullptr;
    }
    if (!l->referDone && l->state == VdkLine::Established) {
        l->referDone = true;
        if (msg && msg->scode >= 300)
            emit l->d->q->sigSipError(l->id, msg->scode, plText(msg->reason));
        else if (err)
            emit l->d->q->sigSipError(l->id, 500, errnoText(err));
    }
}

int VDKEnginePrivate::sendRefer(VdkLine *l, const std::string &referTo)
{
    if (l->refer)
        return VDK::ErrWrongState;
    l->referDone = false;
    const std::string hdrs = headers();
    const int err = sipevent_drefer(&l->refer, eventSock, sipsess_dialog(l->sess), user.toUtf8().constData(),
                                    &VDKEnginePrivate::authHandler, this, false, &VDKEnginePrivate::referNotify,
                                    &VDKEnginePrivate::referClose, l->ref, "Refer-To: <%s>\r\nReferred-By: <%s>\r\n%s",
                                    referTo.c_str(), aor().c_str(), hdrs.c_str());
    return err ? VDK::ErrNetwork : 0;
}

// --- audio clock --------------------------------------------------------------------

void VDKEnginePrivate::tickHandler(void *arg)
{
    static_cast<VDKEnginePrivate *>(arg)->onTick();
}

void VDKEnginePrivate::onTick()
{
    // Refs of sessions released before this tick can go once their
    // sessions are gone (handlers may still run while a session is freed).
    std::vector<LineRef *> refs;
    refs.swap(staleRefs);
    for (void *g : garbage)
        mem_deref(g);
    garbage.clear();
    for (LineRef *r : refs)
        delete r;
    if (regConnectionLost) {
        regConnectionLost = false;
        registerAfterConnectionLoss();
    }
    if (regFailed && reg)
        dropRegistration();
    if (regStartWaiting && regFinishing == 0) {
        regStartWaiting = false;
        const int err = startRegistration();
        if (err) {
            regFailed = true;
            endRealmCheck(false, 503, errnoText(err));
            emit q->sigRegistrationFail(0, 0, errnoText(err));
            scheduleRegistrationRetry();
        }
    }
    if (realmCheck == RealmCheck::Due) {
        // At once, or with the registration already on its way: its
        // answer tells the same.
        realmCheck = RealmCheck::Running;
        if (!regPending && !regStartWaiting) {
            const int err = requestRegistration();
            if (err) {
                regFailed = true;
                endRealmCheck(false, 503, errnoText(err));
                emit q->sigRegistrationFail(0, 0, errnoText(err));
                scheduleRegistrationRetry();
            } else if (!reg && !regStartWaiting) {
                // Credentials the registrar refused.
                endRealmCheck(false, VDK::registrationRefusedCode(refused.code), refused.reason);
            }
        }
    }
    if (regRetryAtMs != 0 && clock.nowMs() >= regRetryAtMs) {
        const int err = requestRegistration();
        if (err) {
            regFailed = true;
            emit q->sigRegistrationFail(0, 0, errnoText(err));
            scheduleRegistrationRetry();
        }
    }
    const uint64_t now = tmr_jiffies();
    // Nothing to play or send: the clock slows down to 10 ticks a second.
    bool busy = false;
    for (const VdkLine &l : lines)
        busy = busy || l.state != VdkLine::Free;
    for (const VdkDevice &dev : devices)
        busy = busy || (dev.isInput() && !dev.outputs.empty());
    if (!busy) {
        updateSoundDevices();
        nextTickMs = now + 20;
        tmr_start(&tick, 100, &VDKEnginePrivate::tickHandler, this);
        return;
    }
    // Catch up with the wall clock, at most five frames at a time.
    int frames = 0;
    while (nextTickMs <= now && frames < 5) {
        audioFrame();
        nextTickMs += 20;
        ++frames;
    }
    if (nextTickMs + 100 < now)
        nextTickMs = now + 20;
    updateSoundDevices();
    tmr_start(&tick, nextTickMs > now ? nextTickMs - now : 1, &VDKEnginePrivate::tickHandler, this);
}

bool VDKEnginePrivate::reopenFile(VdkDevice &dev)
{
    dev.file = static_cast<aufile *>(mem_deref(dev.file));
    aufile_prm prm{};
    if (aufile_open(&dev.file, &prm, dev.path.c_str(), AUFILE_READ) != 0)
        return false;
    if (prm.srate != VDK::kSampleRate || prm.channels != 1 || prm.fmt != AUFMT_S16LE) {
        dev.file = static_cast<aufile *>(mem_deref(dev.file));
        return false;
    }
    dev.finished = false;
    return true;
}

void VDKEnginePrivate::readInput(VdkDevice &dev)
{
    dev.frame.fill(0);
    if (dev.kind == VdkDevice::SystemIn) {
        if (sound)
            sound->read(dev.name, dev.frame.data(), dev.frame.size());
        if (dev.volume != 100) {
            for (int16_t &s : dev.frame)
                s = int16_t(std::clamp(int(s) * dev.volume / 100, -32768, 32767));
        }
        return;
    }
    if (!dev.file && dev.kind == VdkDevice::TestIn && !dev.finished && !reopenFile(dev))
        dev.finished = true; // no such file: silence
    if (!dev.file || dev.finished)
        return;
    size_t want = sizeof(int16_t) * VDK::kFrameSamples;
    size_t got = want;
    aufile_read(dev.file, reinterpret_cast<uint8_t *>(dev.frame.data()), &got);
    if (got < want) {
        if (dev.loop && reopenFile(dev)) {
            size_t more = want - got;
            aufile_read(dev.file, reinterpret_cast<uint8_t *>(dev.frame.data()) + got, &more);
        } else {
            dev.finished = true;
            emit q->sigFileReadingFinished(dev.id);
        }
    }
    if (dev.volume != 100) {
        for (int16_t &s : dev.frame)
            s = int16_t(std::clamp(int(s) * dev.volume / 100, -32768, 32767));
    }
}

void VDKEnginePrivate::updateSoundDevices()
{
    if (!sound)
        return;
    std::set<int> used;
    for (const VdkLine &l : lines) {
        if (l.state == VdkLine::Free)
            continue;
        used.insert(l.inputs.begin(), l.inputs.end());
        used.insert(l.outputs.begin(), l.outputs.end());
    }
    for (const VdkDevice &dev : devices) {
        if (dev.isInput() && !dev.outputs.empty()) {
            used.insert(dev.id);
            used.insert(dev.outputs.begin(), dev.outputs.end());
        }
    }
    for (const VdkDevice &dev : devices) {
        if (dev.kind != VdkDevice::SystemIn && dev.kind != VdkDevice::SystemOut)
            continue;
        const bool want = used.count(dev.id) > 0;
        const bool open = soundOpen.count(dev.id) > 0;
        if (want == open)
            continue;
        if (want) {
            dev.kind == VdkDevice::SystemIn ? sound->openInput(dev.name) : sound->openOutput(dev.name);
            soundOpen.insert(dev.id);
        } else {
            dev.kind == VdkDevice::SystemIn ? sound->closeInput(dev.name) : sound->closeOutput(dev.name);
            soundOpen.erase(dev.id);
        }
    }
}

// Echo control: speexdsp's adaptive canceller (the "LMS filter") against
// what the reference output played in the previous frame, then its residual
// echo suppressor.
void VDKEnginePrivate::setupEcho(VdkDevice &in, int tailMs)
{
    freeEcho(in);
    const int tail = std::clamp(tailMs, 20, 1000) * VDK::kSampleRate / 1000;
    in.echo = speex_echo_state_init(VDK::kFrameSamples, tail);
    int rate = VDK::kSampleRate;
    speex_echo_ctl(in.echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    in.pre = speex_preprocess_state_init(VDK::kFrameSamples, VDK::kSampleRate);
    speex_preprocess_ctl(in.pre, SPEEX_PREPROCESS_SET_ECHO_STATE, in.echo);
    speex_preprocess_ctl(in.pre, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS, &in.suppressDb);
    speex_preprocess_ctl(in.pre, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS_ACTIVE, &in.suppressActiveDb);
}

void VDKEnginePrivate::applyEcho(VdkDevice &dev)
{
    const VdkDevice *ref = device(dev.echoRef);
    if (!dev.echo || !ref || (!dev.lms && !dev.suppress))
        return;
    std::array<int16_t, VDK::kFrameSamples> out{};
    speex_echo_cancellation(dev.echo, dev.frame.data(), ref->lastOut.data(), out.data());
    if (dev.lms)
        dev.frame = out;
    if (dev.suppress)
        speex_preprocess_run(dev.pre, dev.frame.data());
}

void VDKEnginePrivate::writeOutput(VdkDevice &dev, const int16_t *pcm)
{
    if (dev.kind == VdkDevice::SystemOut) {
        if (sound)
            sound->write(dev.name, pcm, VDK::kFrameSamples);
        return;
    }
    if (dev.kind != VdkDevice::TestOut)
        return;
    if (!dev.file) {
        aufile_prm prm{VDK::kSampleRate, 1, AUFMT_S16LE};
        if (aufile_open(&dev.file, &prm, dev.path.c_str(), AUFILE_WRITE) != 0)
            return;
    }
    aufile_write(dev.file, reinterpret_cast<const uint8_t *>(pcm), sizeof(int16_t) * VDK::kFrameSamples);
}

// Silence on a line in conversation: the two rules on how long the far end
// may send nothing (missing media, and nothing at all: the far end is gone).
// They count only in full duplex: on hold, ours or the far end's, nothing
// need come, and back in full duplex both spans start again.
void VDKEnginePrivate::applySilenceRules(VdkLine &l, uint64_t now)
{
    if (l.state != VdkLine::Established)
        return;
    const bool duplex = holdStatus(&l) == VDK::LineFullDuplex;
    if (duplex && !l.fullDuplex) {
        // Answered, or taken back from hold: in conversation from now on.
        l.duplexSinceMs = now;
        l.mediaWarned = false;
    }
    l.fullDuplex = duplex;
    if (!duplex)
        return;
    if (missingMediaSecs > 0) {
        const uint64_t last = std::max(l.media->lastReceiveMs(), l.duplexSinceMs);
        if (now > last + uint64_t(missingMediaSecs) * 1000) {
            if (!l.mediaWarned) {
                l.mediaWarned = true;
                log(100, QStringLiteral("no media on line %1 for %2 s").arg(l.id).arg(missingMediaSecs));
            }
            if (hangupOnMissingMedia) {
                endLine(&l, true);
                return;
            }
        } else {
            l.mediaWarned = false;
        }
    }
    const uint64_t last = std::max(l.media->lastPeerPacketMs(), l.duplexSinceMs);
    if (maxSecondsWithoutMedia > 0 && now > last + uint64_t(maxSecondsWithoutMedia) * 1000) {
        log(100, QStringLiteral("nothing from the far end of line %1 for %2 s: the call ends")
                     .arg(l.id)
                     .arg(maxSecondsWithoutMedia));
        endLine(&l, true);
    }
}

void VDKEnginePrivate::audioFrame()
{
    // Inputs that something listens to.
    std::set<int> used;
    for (const VdkLine &l : lines)
        used.insert(l.inputs.begin(), l.inputs.end());
    for (const VdkDevice &dev : devices) {
        if (dev.isInput() && !dev.outputs.empty())
            used.insert(dev.id);
    }
    for (VdkDevice &dev : devices) {
        if (dev.isInput() && used.count(dev.id)) {
            readInput(dev);
            applyEcho(dev);
        }
    }
    const uint64_t now = clock.nowMs();
    // Lines: send what their inputs give, take what the far end sent.
    for (VdkLine &l : lines) {
        if (l.state == VdkLine::Free || !l.media || !l.media->ready())
            continue;
        std::array<int, VDK::kFrameSamples> mix{};
        if (!l.pauseOut) {
            for (int in : l.inputs) {
                if (const VdkDevice *dev = device(in)) {
                    for (int i = 0; i < VDK::kFrameSamples; ++i)
                        mix[size_t(i)] += dev->frame[size_t(i)];
                }
            }
            if (l.dtmfTone) {
                for (int i = 0; i < VDK::kFrameSamples; ++i) {
                    if (mbuf_get_left(l.dtmfTone) < 2)
                        l.dtmfTone->pos = 0;
                    mix[size_t(i)] += int16_t(mbuf_read_u16(l.dtmfTone));
                }
            }
        }
        std::array<int16_t, VDK::kFrameSamples> out{};
        for (int i = 0; i < VDK::kFrameSamples; ++i)
            out[size_t(i)] = int16_t(std::clamp(mix[size_t(i)], -32768, 32767));
        if (l.state == VdkLine::Established || l.state == VdkLine::Early)
            l.media->sendFrame(out.data());
        l.media->receiveFrame(l.rx.data());
        if (l.pauseIn)
            l.rx.fill(0);
        else if (l.volume != 100) {
            for (int16_t &s : l.rx)
                s = int16_t(std::clamp(int(s) * l.volume / 100, -32768, 32767));
        }
        applySilenceRules(l, now);
    }
    // Outputs: lines and input devices routed to them.
    for (VdkDevice &dev : devices) {
        if (dev.isInput())
            continue;
        std::array<int, VDK::kFrameSamples> mix{};
        bool any = false;
        for (const VdkLine &l : lines) {
            if (l.state != VdkLine::Free && l.outputs.count(dev.id)) {
                any = true;
                for (int i = 0; i < VDK::kFrameSamples; ++i)
                    mix[size_t(i)] += l.rx[size_t(i)];
            }
        }
        for (const VdkDevice &in : devices) {
            if (in.isInput() && in.outputs.count(dev.id)) {
                any = true;
                for (int i = 0; i < VDK::kFrameSamples; ++i)
                    mix[size_t(i)] += in.frame[size_t(i)];
            }
        }
        std::array<int16_t, VDK::kFrameSamples> out{};
        int peak = 0;
        for (int i = 0; i < VDK::kFrameSamples; ++i) {
            const int v = std::clamp(mix[size_t(i)] * dev.volume / 100, -32768, 32767);
            out[size_t(i)] = int16_t(v);
            peak = std::max(peak, std::abs(v));
        }
        dev.peak = peak * 100.0 / 32768.0;
        dev.lastOut = out;
        if (any)
            writeOutput(dev, out.data());
    }
    for (VdkDevice &dev : devices) {
        if (!dev.isInput())
            continue;
        int peak = 0;
        for (int16_t s : dev.frame)
            peak = std::max(peak, std::abs(int(s)));
        dev.peak = used.count(dev.id) ? peak * 100.0 / 32768.0 : 0.0;
    }
}

// --- the engine object --------------------------------------------------------------

#define D_TRACE(name, args, expr) d->trace(name, args, (expr))

VDKEngineBackend::VDKEngineBackend(const VDKLogConfig &logConfig, VDK::EngineEvents *events,
                                   const VDK::EngineClock &clock)
    : d(std::make_unique<VDKEnginePrivate>(events, clock))
{
    d->logConfig = logConfig;
    d->tracePath = qEnvironmentVariable("VDK_TRACE");
    d->sipTracePath = qEnvironmentVariable("VDK_SIP_TRACE");
    // Devices: the system's, then the test devices.
    auto add = [this](VdkDevice::Kind kind, const QString &name, const std::string &path) {
        VdkDevice dev;
        dev.id = int(d->devices.size());
        dev.kind = kind;
        dev.name = name;
        dev.path = path;
        d->devices.push_back(dev);
    };
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(QAudio::AudioInput))
        add(VdkDevice::SystemIn, info.deviceName(), std::string());
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        add(VdkDevice::SystemOut, info.deviceName(), std::string());
    const QString testDir = qEnvironmentVariable("VDK_TEST_DEVICES");
    if (!testDir.isEmpty()) {
        add(VdkDevice::TestIn, QStringLiteral("WAV file"),
            QFile::encodeName(QDir(testDir).filePath(QStringLiteral("input.wav"))).toStdString());
        add(VdkDevice::TestOut, QStringLiteral("capture to WAV file"),
            QFile::encodeName(QDir(testDir).filePath(QStringLiteral("capture.wav"))).toStdString());
    }
}

VDKEngineBackend::~VDKEngineBackend()
{
    shutdown();
}

int VDKEngineBackend::setDefaultSipProxy(const QString &host, int port, int tlsPort)
{
    if (d->initialized)
        return D_TRACE("setDefaultSipProxy", host, VDK::ErrAlreadyInitialized);
    if (port < 0 || port > 65535 || tlsPort < 0 || tlsPort > 65535 || host.size() > 255)
        return D_TRACE("setDefaultSipProxy", host, VDK::ErrInvalidArgument);
    d->proxyHost = host.trimmed();
    d->proxyPort = port ? port : 5060;
    d->proxyTlsPort = tlsPort ? tlsPort : 5061;
    return D_TRACE("setDefaultSipProxy", QStringLiteral("%1,%2,%3").arg(host).arg(port).arg(tlsPort), 0);
}

int VDKEngineBackend::setDefaultSipRegistrar(const QString &host, int port, int tlsPort)
{
    if (d->initialized)
        return VDK::ErrAlreadyInitialized;
    if (port < 0 || port > 65535 || tlsPort < 0 || tlsPort > 65535 || host.trimmed().isEmpty() || host.size() > 255)
        return D_TRACE("setDefaultSipRegistrar", host, VDK::ErrInvalidArgument);
    d->registrarHost = host.trimmed();
    d->registrarPort = port ? port : 5060;
    d->registrarTlsPort = tlsPort ? tlsPort : 5061;
    return D_TRACE("setDefaultSipRegistrar", QStringLiteral("%1,%2,%3").arg(host).arg(port).arg(tlsPort), 0);
}

int VDKEngineBackend::setLocalNetworkAddress(const QString &address)
{
    if (d->initialized)
        return VDK::ErrAlreadyInitialized;
    if (QHostAddress(address).isNull())
        return D_TRACE("setLocalNetworkAddress", address, VDK::ErrInvalidArgument);
    d->localAddress = address;
    return D_TRACE("setLocalNetworkAddress", address, 0);
}

int VDKEngineBackend::setQosDefaultValues(int sipTos, int audioTos, int videoTos)
{
    if (sipTos < 0 || sipTos > 255 || audioTos < 0 || audioTos > 255 || videoTos < 0 || videoTos > 255)
        return VDK::ErrInvalidArgument;
    d->sipTos = sipTos;
    d->audioTos = audioTos;
    return D_TRACE("setQosDefaultValues", QStringLiteral("%1,%2,%3").arg(sipTos).arg(audioTos).arg(videoTos), 0);
}

int VDKEngineBackend::enableTlsUsage(bool on)
{
    if (d->initialized)
        return VDK::ErrAlreadyInitialized;
    d->tlsEnabled = on;
    return D_TRACE("enableTlsUsage", QString::number(on), 0);
}

int VDKEngineBackend::setDefaultSignalingTransportProtocol(int transport)
{
    if (d->initialized)
        return VDK::ErrAlreadyInitialized;
    if (transport < VDK::TransportUdp || transport > VDK::TransportTls)
        return D_TRACE("setDefaultSignalingTransportProtocol", QString::number(transport), VDK::ErrInvalidArgument);
    d->transport = transport;
    return D_TRACE("setDefaultSignalingTransportProtocol", QString::number(transport), 0);
}

int VDKEngineBackend::setTlsCertificateDir(const QString &dir)
{
    if (d->initialized)
        return VDK::ErrAlreadyInitialized;
    d->certDir = dir;
    return D_TRACE("setTlsCertificateDir", dir, 0);
}

int VDKEngineBackend::setSipPort(int port)
{
    if (d->initialized)
        return VDK::ErrAlreadyInitialized;
    if (port < 0 || port > 65535)
        return VDK::ErrInvalidArgument;
    d->sipPort = port;
    return D_TRACE("setSipPort", QString::number(port), 0);
}

int VDKEngineBackend::addSipAccount(const QString &authUser, const QString &password, const QString &user)
{
    auto bad = [](const QString &s) {
        if (s.size() > 128)
            return true;
        for (const QChar ch : s) {
            if (ch.unicode() < 0x20 || ch == QLatin1Char('"') || ch == QLatin1Char('\\'))
                return true;
        }
        return false;
    };
    if (user.trimmed().isEmpty() || bad(authUser) || bad(password) || bad(user) || user.contains(QLatin1Char('@')) ||
        user.contains(QLatin1Char(' ')))
        return D_TRACE("addSipAccount", user, VDK::ErrInvalidArgument);
    auto set = [&] {
        d->authUser = authUser.isEmpty() ? user : authUser;
        d->password = password;
        d->user = user;
        d->haveAccount = true;
        d->accountRealm.reset(); // the registrar names it again
        d->realmAsked.reset();
        return 0;
    };
    if (d->initialized)
        d->loop.call(set);
    else
        set();
    return D_TRACE("addSipAccount", user, 0);
}

int VDKEngineBackend::setWarningThresholdForMissingMedia(int seconds)
{
    if (seconds < 0 || seconds > 3600)
        return VDK::ErrInvalidArgument;
    if (d->initialized)
        d->loop.call([&] {
            d->missingMediaSecs = seconds;
            return 0;
        });
    else
        d->missingMediaSecs = seconds;
    return D_TRACE("setWarningThresholdForMissingMedia", QString::number(seconds), 0);
}

int VDKEngineBackend::hangupWhenMediaMissingOverThreshold(bool on)
{
    if (d->initialized)
        d->loop.call([&] {
            d->hangupOnMissingMedia = on;
            return 0;
        });
    else
        d->hangupOnMissingMedia = on;
    return D_TRACE("hangupWhenMediaMissingOverThreshold", QString::number(on), 0);
}

int VDKEngineBackend::setMaxSecondsWithoutMedia(int seconds)
{
    if (seconds < 0 || seconds > 3600)
        return VDK::ErrInvalidArgument;
    if (d->initialized)
        d->loop.call([&] {
            d->maxSecondsWithoutMedia = seconds;
            return 0;
        });
    else
        d->maxSecondsWithoutMedia = seconds;
    return D_TRACE("setMaxSecondsWithoutMedia", QString::number(seconds), 0);
}

int VDKEngineBackend::setMaxUsableLines(int lines, int reserved)
{
    (void)reserved;
    if (d->initialized)
        return VDK::ErrAlreadyInitialized;
    if (lines < 1 || lines > kMaxLines)
        return D_TRACE("setMaxUsableLines", QString::number(lines), VDK::ErrInvalidArgument);
    d->maxLines = lines;
    return D_TRACE("setMaxUsableLines", QString::number(lines), 0);
}

int VDKEngineBackend::init()
{
    if (d->initialized)
        return D_TRACE("init", QString(), VDK::ErrAlreadyInitialized);
    if (d->registrarHost.isEmpty())
        return D_TRACE("init", QString(), VDK::ErrInvalidArgument);
    for (const VdkDevice &dev : d->devices) {
        if ((dev.kind == VdkDevice::SystemIn || dev.kind == VdkDevice::SystemOut) && !d->sound)
            d->sound = std::make_unique<VDK::SoundCard>();
    }
    d->loop.setName("vdk-engine");
    const bool ok = d->loop.start([this] {
        const int err = d->setupStack();
        if (err) {
            d->sessSock = static_cast<sipsess_sock *>(mem_deref(d->sessSock));
            d->eventSock = static_cast<sipevent_sock *>(mem_deref(d->eventSock));
            d->methodFilter = static_cast<sip_lsnr *>(mem_deref(d->methodFilter));
            d->finalizeStack();
        }
        return err;
    });
    if (!ok)
        return D_TRACE("init", QString(), VDK::ErrNetwork);
    d->initialized = true;
    d->log(1000, QStringLiteral("engine started"));
    return D_TRACE("init", QString(), 0);
}

int VDKEngineBackend::shutdown()
{
    if (!d->initialized)
        return 0;
    d->initialized = false;
    d->loop.stop([this] { d->teardownStack(); }, 2000, [this] { d->finalizeStack(); });
    d->sound.reset();
    d->soundOpen.clear();
    return D_TRACE("shutdown", QString(), 0);
}

QString VDKEngineBackend::getVersionInfo() const
{
    return QString::fromLatin1(kVersion);
}

int VDKEngineBackend::disableSipMethod(const QString &method)
{
    const QString m = method.trimmed().toUpper();
    if (m.isEmpty() || m.size() > 32 || m == QLatin1String("INVITE") || m == QLatin1String("ACK") ||
        m == QLatin1String("BYE") || m == QLatin1String("CANCEL"))
        return D_TRACE("disableSipMethod", method, VDK::ErrInvalidArgument);
    auto fn = [&] {
        d->disabledMethods.insert(m.toStdString());
        return 0;
    };
    return D_TRACE("disableSipMethod", method, d->initialized ? d->loop.call(fn) : fn());
}

int VDKEngineBackend::enableSipDebug(bool on)
{
    if (d->initialized)
        d->loop.call([&] {
            d->sipDebug = on;
            return 0;
        });
    else
        d->sipDebug = on;
    return D_TRACE("enableSipDebug", QString::number(on), 0);
}

int VDKEngineBackend::setSipUserAgentString(const QString &userAgent)
{
    QString ua = userAgent;
    for (QChar &ch : ua) {
        if (ch.unicode() < 0x20 || ch.unicode() >= 0x7f)
            ch = QLatin1Char(' ');
    }
    ua = ua.left(128).trimmed();
    if (ua.isEmpty())
        return VDK::ErrInvalidArgument;
    auto fn = [&] {
        d->userAgent = ua.toStdString();
        return 0;
    };
    return D_TRACE("setSipUserAgentString", ua, d->initialized ? d->loop.call(fn) : fn());
}

int VDKEngineBackend::setLinesAudioJitterBufferSize(int minMs, int maxMs)
{
    if (minMs <= 0 || maxMs <= minMs || maxMs > 2000)
        return D_TRACE("setLinesAudioJitterBufferSize", QStringLiteral("%1,%2").arg(minMs).arg(maxMs),
                       VDK::ErrInvalidArgument);
    auto fn = [&] {
        d->jbMinFrames = std::max(1, minMs / 20);
        d->jbMaxFrames = std::max(d->jbMinFrames + 1, maxMs / 20);
        return 0;
    };
    return D_TRACE("setLinesAudioJitterBufferSize", QStringLiteral("%1,%2").arg(minMs).arg(maxMs),
                   d->initialized ? d->loop.call(fn) : fn());
}

int VDKEngineBackend::setDtmfDeliveryMode(VDK::DtmfDeliveryModeType mode)
{
    if (mode < VDK::DtmfInAudio || mode > VDK::DtmfSipInfo)
        return D_TRACE("setDtmfDeliveryMode", QString::number(mode), VDK::ErrInvalidArgument);
    auto fn = [&] {
        d->dtmfMode = mode;
        return 0;
    };
    return D_TRACE("setDtmfDeliveryMode", QString::number(mode), d->initialized ? d->loop.call(fn) : fn());
}

int VDKEngineBackend::disableAudioCodec(const QString &codec)
{
    auto fn = [&] {
        const std::string c = codec.toUpper().toStdString();
        d->codecs.erase(std::remove(d->codecs.begin(), d->codecs.end(), c), d->codecs.end());
        return 0;
    };
    return D_TRACE("disableAudioCodec", codec, d->initialized ? d->loop.call(fn) : fn());
}

int VDKEngineBackend::setAudioCodecPriority(const QStringList &codecs)
{
    std::vector<std::string> list;
    for (const QString &c : codecs) {
        const std::string name = c.trimmed().toUpper().toStdString();
        if (VDK::isKnownCodec(name) && std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
    }
    if (list.empty())
        return D_TRACE("setAudioCodecPriority", codecs.join(QLatin1Char(',')), VDK::ErrCodec);
    auto fn = [&] {
        d->codecs = list;
        return 0;
    };
    return D_TRACE("setAudioCodecPriority", codecs.join(QLatin1Char(',')), d->initialized ? d->loop.call(fn) : fn());
}

QStringList VDKEngineBackend::audioCodecPriority() const
{
    QStringList out;
    auto fn = [&] {
        for (const std::string &c : d->codecs)
            out << QString::fromStdString(c);
        return 0;
    };
    if (d->initialized)
        d->loop.call(fn);
    else
        fn();
    return out;
}

QString VDKEngineBackend::getErrorMessage(int code) const
{
    switch (code) {
    case VDK::ErrOk:
        return QStringLiteral("No error");
    case VDK::ErrNotInitialized:
        return QStringLiteral("Engine not initialized");
    case VDK::ErrInvalidArgument:
        return QStringLiteral("Invalid argument");
    case VDK::ErrInvalidLine:
        return QStringLiteral("Invalid line");
    case VDK::ErrInvalidDevice:
        return QStringLiteral("Invalid device");
    case VDK::ErrWrongState:
        return QStringLiteral("Operation not allowed in the line's state");
    case VDK::ErrNetwork:
        return QStringLiteral("Network or SIP stack error");
    case VDK::ErrTls:
        return QStringLiteral("TLS error");
    case VDK::ErrAlreadyInitialized:
        return QStringLiteral("Engine already initialized");
    case VDK::ErrCodec:
        return QStringLiteral("No usable audio codec");
    case VDK::ErrFile:
        return QStringLiteral("Audio file missing or not 8 kHz mono 16-bit WAV");
    case VDK::ErrModule:
        return QStringLiteral("Engine module not loaded");
    case VDK::ErrNoFreeLine:
        return QStringLiteral("No free line");
    default:
        return QStringLiteral("Error %1").arg(code);
    }
}

// --- account ------------------------------------------------------------------------

namespace
{
// Runs `fn` on the engine's loop for `account`, the one account added, once
// the engine is initialized.
template <typename F> int onAccount(VDKEnginePrivate *d, int account, F fn)
{
    if (account != 0 || !d->haveAccount)
        return VDK::ErrInvalidArgument;
    if (!d->initialized)
        return VDK::ErrNotInitialized;
    return d->loop.call(fn);
}
} // namespace

int VDKEngineBackend::setActiveSipAccount(int account)
{
    return D_TRACE("setActiveSipAccount", QString::number(account),
                   account == 0 && d->haveAccount ? 0 : VDK::ErrInvalidArgument);
}

int VDKEngineBackend::registerSipAccount(int account)
{
    const int r = onAccount(d.get(), account, [this] {
        if (d->regStartWaiting)
            return 0; // its REGISTER goes out shortly, and its answer is reported
        if (d->reg && !d->regStale && !d->regFailed) {
            // The registrar took this registration (the stack refreshes
            // it), or its answer is on the way.
            if (!d->regPending)
                emit d->q->sigRegistrationOk(0, 200, QStringLiteral("OK"));
            return 0;
        }
        return d->requestRegistration() ? int(VDK::ErrNetwork) : 0;
    });
    return D_TRACE("registerSipAccount", QString::number(account), r);
}

int VDKEngineBackend::unregisterSipAccount(int account)
{
    const int r = onAccount(d.get(), account, [this] {
        const bool waiting = d->regStartWaiting;
        d->regStartWaiting = false;
        d->regRetryAtMs = 0;
        d->regFailures = 0;
        d->regLogged.clear();
        if (d->realmCheck != VDKEnginePrivate::RealmCheck::None) {
            d->realmCheck = VDKEnginePrivate::RealmCheck::Running;
            d->endRealmCheck(false, 503, QStringLiteral("Service Unavailable"));
        }
        if (!d->reg)
            return waiting ? 0 : int(VDK::ErrWrongState);
        d->dropRegistration(); // sends REGISTER with Expires 0
        return 0;
    });
    return D_TRACE("unregisterSipAccount", QString::number(account), r);
}

int VDKEngineBackend::forgetSipRegistration(int account)
{
    const int r = onAccount(d.get(), account, [this] {
        // The binding stays until the next registration replaces it (calls
        // may still come meanwhile); what becomes of it is not reported.
        d->regStale = true;
        d->regStartWaiting = false;
        d->regRetryAtMs = 0;
        d->regFailures = 0;
        d->regLogged.clear(); // the next session's outcome has a line of its own
        if (d->realmCheck != VDKEnginePrivate::RealmCheck::None) {
            d->realmCheck = VDKEnginePrivate::RealmCheck::Running;
            d->endRealmCheck(false, 503, QStringLiteral("Service Unavailable"));
        }
        return 0;
    });
    return D_TRACE("forgetSipRegistration", QString::number(account), r);
}

// --- devices ------------------------------------------------------------------------

QStringList VDKEngineBackend::getAudioInputDeviceList() const
{
    QStringList out;
    for (const VdkDevice &dev : d->devices) {
        if (dev.kind == VdkDevice::SystemIn || dev.kind == VdkDevice::TestIn)
            out << dev.name;
    }
    return out;
}

QStringList VDKEngineBackend::getAudioOutputDeviceList() const
{
    QStringList out;
    for (const VdkDevice &dev : d->devices) {
        if (dev.kind == VdkDevice::SystemOut || dev.kind == VdkDevice::TestOut)
            out << dev.name;
    }
    return out;
}

int VDKEngineBackend::getAudioInputDevice(const QString &name, int, int, int)
{
    for (const VdkDevice &dev : d->devices) {
        if ((dev.kind == VdkDevice::SystemIn || dev.kind == VdkDevice::TestIn) && dev.name == name)
            return D_TRACE("getAudioInputDevice", name, dev.id);
    }
    return D_TRACE("getAudioInputDevice", name, VDK::ErrInvalidDevice);
}

int VDKEngineBackend::getAudioOutputDevice(const QString &name, int, int, int)
{
    for (const VdkDevice &dev : d->devices) {
        if ((dev.kind == VdkDevice::SystemOut || dev.kind == VdkDevice::TestOut) && dev.name == name)
            return D_TRACE("getAudioOutputDevice", name, dev.id);
    }
    return D_TRACE("getAudioOutputDevice", name, VDK::ErrInvalidDevice);
}

int VDKEngineBackend::getDefaultAudioInputDevice()
{
    const QString def = QAudioDeviceInfo::defaultInputDevice().deviceName();
    int first = VDK::ErrInvalidDevice;
    for (const VdkDevice &dev : d->devices) {
        if (dev.kind == VdkDevice::SystemIn && dev.name == def)
            return D_TRACE("getDefaultAudioInputDevice", QString(), dev.id);
        if ((dev.kind == VdkDevice::SystemIn || dev.kind == VdkDevice::TestIn) && first < 0)
            first = dev.id;
    }
    return D_TRACE("getDefaultAudioInputDevice", QString(), first);
}

int VDKEngineBackend::getDefaultAudioOutputDevice()
{
    const QString def = QAudioDeviceInfo::defaultOutputDevice().deviceName();
    int first = VDK::ErrInvalidDevice;
    for (const VdkDevice &dev : d->devices) {
        if (dev.kind == VdkDevice::SystemOut && dev.name == def)
            return D_TRACE("getDefaultAudioOutputDevice", QString(), dev.id);
        if ((dev.kind == VdkDevice::SystemOut || dev.kind == VdkDevice::TestOut) && first < 0)
            first = dev.id;
    }
    return D_TRACE("getDefaultAudioOutputDevice", QString(), first);
}

int VDKEngineBackend::getFileInputDevice(const QString &path, bool loop, int)
{
    auto fn = [&]() -> int {
        VdkDevice dev;
        dev.id = int(d->devices.size());
        dev.kind = VdkDevice::FileIn;
        dev.name = path;
        dev.path = QFile::encodeName(path).toStdString();
        dev.loop = loop;
        if (!d->reopenFile(dev))
            return VDK::ErrFile;
        d->devices.push_back(dev);
        return dev.id;
    };
    return D_TRACE("getFileInputDevice", path, d->initialized ? d->loop.call(fn) : fn());
}

int VDKEngineBackend::getDeviceVolumeLevel(int device) const
{
    int out = VDK::ErrInvalidDevice;
    auto fn = [&] {
        if (VdkDevice *dev = d->device(device))
            out = dev->volume;
        return 0;
    };
    d->initialized ? d->loop.call(fn) : fn();
    return out;
}

int VDKEngineBackend::setDeviceVolumeLevel(int device, int level)
{
    if (level < 0 || level > 100)
        return VDK::ErrInvalidArgument;
    auto fn = [&]() -> int {
        VdkDevice *dev = d->device(device);
        if (!dev)
            return VDK::ErrInvalidDevice;
        dev->volume = level;
        return 0;
    };
    return D_TRACE("setDeviceVolumeLevel", QStringLiteral("%1,%2").arg(device).arg(level),
                   d->initialized ? d->loop.call(fn) : fn());
}

namespace
{
template <typename F> int onDevices(VDKEnginePrivate *d, F fn)
{
    return d->initialized ? d->loop.call(fn) : fn();
}
} // namespace

int VDKEngineBackend::enableDeviceMediaCaching(int device, int ms)
{
    const int r = onDevices(d.get(), [&]() -> int {
        VdkDevice *dev = d->device(device);
        if (!dev || dev->isInput())
            return VDK::ErrInvalidDevice;
        if (ms < 0 || ms > 1000)
            return VDK::ErrInvalidArgument;
        dev->cacheMs = ms;
        return 0;
    });
    return D_TRACE("enableDeviceMediaCaching", QStringLiteral("%1,%2").arg(device).arg(ms), r);
}

int VDKEngineBackend::enableEchoCancelBetweenDevices(int inputDevice, int outputDevice)
{
    const int r = onDevices(d.get(), [&]() -> int {
        VdkDevice *in = d->device(inputDevice);
        VdkDevice *out = d->device(outputDevice);
        if (!in || !out || !in->isInput() || out->isInput())
            return VDK::ErrInvalidDevice;
        in->echoRef = outputDevice;
        in->lms = true;
        in->suppress = true;
        d->setupEcho(*in, out->cacheMs > 0 ? out->cacheMs : 250);
        return 0;
    });
    return D_TRACE("enableEchoCancelBetweenDevices", QStringLiteral("%1,%2").arg(inputDevice).arg(outputDevice), r);
}

int VDKEngineBackend::enableDeviceEchoCancelLmsFilter(bool on, int device)
{
    const int r = onDevices(d.get(), [&]() -> int {
        VdkDevice *in = d->device(device);
        if (!in || !in->isInput())
            return VDK::ErrInvalidDevice;
        in->lms = on;
        return 0;
    });
    return D_TRACE("enableDeviceEchoCancelLmsFilter", QStringLiteral("%1,%2").arg(on).arg(device), r);
}

int VDKEngineBackend::enableDeviceEchoSuppression(bool on, int device)
{
    const int r = onDevices(d.get(), [&]() -> int {
        VdkDevice *in = d->device(device);
        if (!in || !in->isInput())
            return VDK::ErrInvalidDevice;
        in->suppress = on;
        return 0;
    });
    return D_TRACE("enableDeviceEchoSuppression", QStringLiteral("%1,%2").arg(on).arg(device), r);
}

int VDKEngineBackend::setDeviceEchoSuppressionParameters(double lowerPercent, double upperPercent, int convergenceMs,
                                                         int divider, int device)
{
    if (!(lowerPercent >= 0 && lowerPercent <= 100 && upperPercent >= 0 && upperPercent <= 100 &&
          convergenceMs >= 1000 && convergenceMs <= 120000 && divider >= 2 && divider <= 50))
        return D_TRACE("setDeviceEchoSuppressionParameters", QString::number(device), VDK::ErrInvalidArgument);
    const int r = onDevices(d.get(), [&]() -> int {
        VdkDevice *in = d->device(device);
        if (!in || !in->isInput())
            return VDK::ErrInvalidDevice;
        // The thresholds become the suppressor's attenuation: the upper one
        // while only the far end talks, the lower one while both do
        // (100 % = 60 dB).
        in->suppressDb = -int(std::lround(upperPercent * 0.6));
        in->suppressActiveDb = -int(std::lround(lowerPercent * 0.6));
        if (in->pre) {
            speex_preprocess_ctl(in->pre, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS, &in->suppressDb);
            speex_preprocess_ctl(in->pre, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS_ACTIVE, &in->suppressActiveDb);
        }
        return 0;
    });
    return D_TRACE("setDeviceEchoSuppressionParameters", QString::number(device), r);
}

int VDKEngineBackend::enableDoNotDisturb(bool on)
{
    auto fn = [&] {
        d->dnd = on;
        return 0;
    };
    return D_TRACE("enableDoNotDisturb", QString::number(on), d->initialized ? d->loop.call(fn) : fn());
}

// --- routing ------------------------------------------------------------------------

namespace
{
enum class Route { DevDev, DevLine, LineDev };
}

static int routeChange(VDKEnginePrivate *d, Route kind, int a, int b, bool on)
{
    if (!d->initialized)
        return VDK::ErrNotInitialized;
    return d->loop.call([&]() -> int {
        if (kind == Route::DevDev) {
            VdkDevice *in = d->device(a);
            VdkDevice *out = d->device(b);
            if (!in || !out || !in->isInput() || out->isInput())
                return VDK::ErrInvalidDevice;
            if (on) {
                if (in->kind == VdkDevice::FileIn && in->finished && !d->reopenFile(*in))
                    return VDK::ErrFile;
                in->outputs.insert(b);
            } else {
                in->outputs.erase(b);
            }
            return 0;
        }
        const int lineId = kind == Route::DevLine ? b : a;
        const int devId = kind == Route::DevLine ? a : b;
        VdkLine *l = d->lineAt(lineId);
        VdkDevice *dev = d->device(devId);
        if (!l)
            return VDK::ErrInvalidLine;
        if (!dev || dev->isInput() != (kind == Route::DevLine))
            return VDK::ErrInvalidDevice;
        // A free line has no routes left (they went with its call): there is
        // nothing to unhook, and nothing can be hooked to it.
        if (l->state == VdkLine::Free)
            return on ? int(VDK::ErrWrongState) : 0;
        std::set<int> &set = kind == Route::DevLine ? l->inputs : l->outputs;
        if (on) {
            if (dev->kind == VdkDevice::FileIn && dev->finished && !d->reopenFile(*dev))
                return VDK::ErrFile;
            set.insert(devId);
        } else {
            set.erase(devId);
        }
        return 0;
    });
}

int VDKEngineBackend::connectDevices(int inputDevice, int outputDevice)
{
    return D_TRACE("connectDevices", QStringLiteral("%1,%2").arg(inputDevice).arg(outputDevice),
                   routeChange(d.get(), Route::DevDev, inputDevice, outputDevice, true));
}

int VDKEngineBackend::disconnectDevices(int inputDevice, int outputDevice)
{
    return D_TRACE("disconnectDevices", QStringLiteral("%1,%2").arg(inputDevice).arg(outputDevice),
                   routeChange(d.get(), Route::DevDev, inputDevice, outputDevice, false));
}

int VDKEngineBackend::connectDeviceToLine(int inputDevice, int line)
{
    return D_TRACE("connectDeviceToLine", QStringLiteral("%1,%2").arg(inputDevice).arg(line),
                   routeChange(d.get(), Route::DevLine, inputDevice, line, true));
}

int VDKEngineBackend::connectLineToDevice(int line, int outputDevice)
{
    return D_TRACE("connectLineToDevice", QStringLiteral("%1,%2").arg(line).arg(outputDevice),
                   routeChange(d.get(), Route::LineDev, line, outputDevice, true));
}

int VDKEngineBackend::disconnectDeviceFromLine(int inputDevice, int line)
{
    return D_TRACE("disconnectDeviceFromLine", QStringLiteral("%1,%2").arg(inputDevice).arg(line),
                   routeChange(d.get(), Route::DevLine, inputDevice, line, false));
}

int VDKEngineBackend::disconnectLineFromDevice(int line, int outputDevice)
{
    return D_TRACE("disconnectLineFromDevice", QStringLiteral("%1,%2").arg(line).arg(outputDevice),
                   routeChange(d.get(), Route::LineDev, line, outputDevice, false));
}

// --- calls --------------------------------------------------------------------------

int VDKEngineBackend::startAudioCall(const QString &sipAddress)
{
    if (!d->initialized)
        return D_TRACE("startAudioCall", QString(), VDK::ErrNotInitialized);
    std::string to;
    if (!cleanSipAddress(sipAddress, &to))
        return D_TRACE("startAudioCall", QString(), VDK::ErrInvalidArgument);
    const int r = d->loop.call([&]() -> int {
        VdkLine *l = d->freeLine();
        if (!l)
            return VDK::ErrNoFreeLine;
        auto *media = new VDK::MediaStream(d->clockMs());
        if (media->open(d->localIp, d->codecs, d->jbMinFrames, d->jbMaxFrames) != 0) {
            delete media;
            return VDK::ErrNetwork;
        }
        media->setTos(d->audioTos);
        l->media = media;
        l->state = VdkLine::Calling;
        l->incoming = false;
        l->remoteUri = to;
        if (d->placeCall(l) != 0) {
            d->releaseLine(l);
            return VDK::ErrNetwork;
        }
        ++l->sessions;
        return l->id;
    });
    return D_TRACE("startAudioCall", QString::fromStdString(to), r);
}

int VDKEnginePrivate::placeCall(VdkLine *l)
{
    mbuf *desc = nullptr;
    if (!l->media || l->media->encodeOffer(&desc) != 0)
        return ENOMEM;
    const std::string route = routeUri();
    const char *routev[] = {route.c_str()};
    const std::string from = aor();
    const std::string hdrs = headers();
    const int err = sipsess_connect(
        &l->sess, sessSock, l->remoteUri.c_str(), nullptr, from.c_str(), user.toUtf8().constData(), routev, 1,
        "application/sdp", desc, &VDKEnginePrivate::authHandler, this, false, &VDKEnginePrivate::offerHandler,
        &VDKEnginePrivate::answerHandler, &VDKEnginePrivate::progressHandler, &VDKEnginePrivate::establishedHandler,
        &VDKEnginePrivate::infoHandler, &VDKEnginePrivate::referHandler, &VDKEnginePrivate::closeHandler, newRef(l),
        "%s", hdrs.c_str());
    mem_deref(desc);
    if (err) {
        l->sess = nullptr;
        return err;
    }
    strays->watch(sipsess_dialog(l->sess));
    return 0;
}

namespace
{
template <typename F> int onLine(VDKEnginePrivate *d, int line, F fn)
{
    if (!d->initialized)
        return VDK::ErrNotInitialized;
    return d->loop.call([&]() -> int {
        VdkLine *l = d->lineAt(line);
        if (!l)
            return VDK::ErrInvalidLine;
        if (l->state == VdkLine::Free)
            return VDK::ErrWrongState;
        return fn(l);
    });
}
} // namespace

int VDKEngineBackend::answerAudioCall(int line)
{
    return D_TRACE("answerAudioCall", QString::number(line), onLine(d.get(), line, [this](VdkLine *l) -> int {
                       if (l->state != VdkLine::Ringing || !l->incoming)
                           return VDK::ErrWrongState;
                       mbuf *desc = nullptr;
                       if (l->media->encodeAnswer(&desc) != 0)
                           return VDK::ErrCodec;
                       const std::string hdrs = d->headers();
                       const int err = sipsess_answer(l->sess, 200, "OK", desc, "%s", hdrs.c_str());
                       mem_deref(desc);
                       if (err)
                           return VDK::ErrNetwork;
                       l->state = VdkLine::Early; // established with the ACK
                       return 0;
                   }));
}

// Refusing and cancelling end the call in whatever state it is now (the
// client decided from what it had heard so far); the stack sends a CANCEL
// held for a provisional response once one comes, and acknowledges and ends
// with BYE an answer that crosses it.
int VDKEngineBackend::refuseCall(int line)
{
    return D_TRACE("refuseCall", QString::number(line), onLine(d.get(), line, [this](VdkLine *l) -> int {
                       if (!l->incoming)
                           return VDK::ErrWrongState;
                       if (l->state == VdkLine::Ringing)
                           sipsess_reject(l->sess, 486, "Busy Here", nullptr);
                       d->endLine(l, true);
                       return 0;
                   }));
}

int VDKEngineBackend::cancelUnansweredCall(int line)
{
    return D_TRACE("cancelUnansweredCall", QString::number(line), onLine(d.get(), line, [this](VdkLine *l) -> int {
                       if (l->incoming)
                           return VDK::ErrWrongState;
                       d->endLine(l, true); // releasing the session sends CANCEL, or BYE once answered
                       return 0;
                   }));
}

int VDKEngineBackend::abortCall(int line)
{
    return D_TRACE("abortCall", QString::number(line), onLine(d.get(), line, [this](VdkLine *l) -> int {
                       if (l->state == VdkLine::Ringing && l->incoming)
                           sipsess_reject(l->sess, 486, "Busy Here", nullptr);
                       d->endLine(l, true); // BYE, or CANCEL before the answer
                       return 0;
                   }));
}

int VDKEngineBackend::abortCallOfSession(int line, int session)
{
    return D_TRACE("abortCallOfSession", QStringLiteral("%1,%2").arg(line).arg(session),
                   onLine(d.get(), line, [this, session](VdkLine *l) -> int {
                       if (l->sessions != session)
                           return VDK::ErrWrongState;
                       if (l->state == VdkLine::Ringing && l->incoming)
                           sipsess_reject(l->sess, 486, "Busy Here", nullptr);
                       d->endLine(l, true);
                       return 0;
                   }));
}

int VDKEngineBackend::redirectEstablishedCallToSipAddress(int line, const QString &sipAddress)
{
    std::string to;
    if (!cleanSipAddress(sipAddress, &to))
        return D_TRACE("redirectEstablishedCallToSipAddress", sipAddress, VDK::ErrInvalidArgument);
    return D_TRACE("redirectEstablishedCallToSipAddress", QString::fromStdString(to),
                   onLine(d.get(), line, [&](VdkLine *l) -> int {
                       if (l->state != VdkLine::Established)
                           return VDK::ErrWrongState;
                       return d->sendRefer(l, to);
                   }));
}

int VDKEngineBackend::redirectIncomingCallToSipAddress(int line, const QString &sipAddress)
{
    std::string to;
    if (!cleanSipAddress(sipAddress, &to))
        return D_TRACE("redirectIncomingCallToSipAddress", sipAddress, VDK::ErrInvalidArgument);
    return D_TRACE(
        "redirectIncomingCallToSipAddress", QString::fromStdString(to), onLine(d.get(), line, [&](VdkLine *l) -> int {
            if (l->state != VdkLine::Ringing || !l->incoming)
                return VDK::ErrWrongState;
            sipsess_reject(l->sess, 302, "Moved Temporarily", "Contact: <%s>\r\nContent-Length: 0\r\n\r\n", to.c_str());
            d->endLine(l, true);
            return 0;
        }));
}

int VDKEngineBackend::bridgeLinesRemotely(int line1, int line2)
{
    if (!d->initialized)
        return VDK::ErrNotInitialized;
    const int r = d->loop.call([&]() -> int {
        VdkLine *a = d->lineAt(line1);
        VdkLine *b = d->lineAt(line2);
        if (!a || !b || line1 == line2)
            return VDK::ErrInvalidLine;
        if (a->state != VdkLine::Established || b->state != VdkLine::Established)
            return VDK::ErrWrongState;
        // The far end of line1 is asked to call the far end of line2 in place
        // of our dialog with it (Replaces), then both our calls end.
        std::string replaces = b->callId + ";to-tag=" + b->remoteTag + ";from-tag=" + b->localTag;
        std::string escaped;
        for (char ch : replaces) {
            if (std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("-_.!~*'()", ch))
                escaped += ch;
            else {
                char buf[4];
                std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(ch));
                escaped += buf;
            }
        }
        const std::string referTo = b->remoteUri + "?Replaces=" + escaped;
        return d->sendRefer(a, referTo);
    });
    return D_TRACE("bridgeLinesRemotely", QStringLiteral("%1,%2").arg(line1).arg(line2), r);
}

int VDKEngineBackend::sendDtmf(int line, char digit, int durationMs)
{
    const char up = char(std::toupper(static_cast<unsigned char>(digit)));
    if (!up || !std::strchr("0123456789*#ABCD", up) || durationMs < 40 || durationMs > 5000)
        return D_TRACE("sendDtmf", QStringLiteral("%1,%2").arg(line).arg(durationMs), VDK::ErrInvalidArgument);
    return D_TRACE("sendDtmf", QStringLiteral("%1,%2,%3").arg(line).arg(QLatin1Char(up)).arg(durationMs),
                   onLine(d.get(), line, [&](VdkLine *l) -> int {
                       if (l->state != VdkLine::Established && l->state != VdkLine::Early)
                           return VDK::ErrWrongState;
                       if (l->dtmfQueue.size() >= 64)
                           return VDK::ErrWrongState;
                       l->dtmfQueue.emplace_back(up, durationMs);
                       d->nextDtmf(l);
                       return 0;
                   }));
}

VDK::LineOnHoldStatusType VDKEngineBackend::getLineOnHoldStatus(int line) const
{
    const int r = onLine(d.get(), line, [this](VdkLine *l) { return d->holdStatus(l); });
    return VDK::LineOnHoldStatusType(r);
}

int VDKEngineBackend::setLineOnHoldStatus(int line, VDK::LineOnHoldStatusType status)
{
    if (status != VDK::LineInactive && status != VDK::LineOnHold && status != VDK::LineFullDuplex)
        return D_TRACE("setLineOnHoldStatus", QString::number(line), VDK::ErrInvalidArgument);
    return D_TRACE("setLineOnHoldStatus", QStringLiteral("%1,%2").arg(line).arg(int(status)),
                   onLine(d.get(), line, [&](VdkLine *l) -> int {
                       if (l->state != VdkLine::Established || l->holdPending)
                           return VDK::ErrWrongState;
                       const int dir = status == VDK::LineInactive ? SDP_INACTIVE
                                       : status == VDK::LineOnHold ? SDP_SENDONLY
                                                                   : SDP_SENDRECV;
                       l->media->setLocalDirection(dir);
                       mbuf *desc = nullptr;
                       if (l->media->encodeOffer(&desc) != 0)
                           return VDK::ErrGeneric;
                       d->withholdCredentials(l);
                       const int err = sipsess_modify(l->sess, desc);
                       mem_deref(desc);
                       if (err)
                           return VDK::ErrNetwork;
                       l->holdPending = true;
                       d->noteHoldState(l);
                       tmr_start(&l->holdTimer, kHoldAnswerTimeoutMs, &VDKEnginePrivate::holdTimeout, l);
                       return 0;
                   }));
}

int VDKEngineBackend::pauseLineIncomingAudio(bool pause, int line)
{
    return D_TRACE("pauseLineIncomingAudio", QStringLiteral("%1,%2").arg(pause).arg(line),
                   onLine(d.get(), line, [&](VdkLine *l) {
                       l->pauseIn = pause;
                       return 0;
                   }));
}

int VDKEngineBackend::pauseLineOutgoingAudio(bool pause, int line)
{
    return D_TRACE("pauseLineOutgoingAudio", QStringLiteral("%1,%2").arg(pause).arg(line),
                   onLine(d.get(), line, [&](VdkLine *l) {
                       l->pauseOut = pause;
                       return 0;
                   }));
}

int VDKEngineBackend::setLineIncomingVolumeLevel(int line, int level)
{
    if (level < 0 || level > 100)
        return VDK::ErrInvalidArgument;
    return D_TRACE("setLineIncomingVolumeLevel", QStringLiteral("%1,%2").arg(line).arg(level),
                   onLine(d.get(), line, [&](VdkLine *l) {
                       l->volume = level;
                       return 0;
                   }));
}

int VDKEngineBackend::getCallDuration(int line) const
{
    return onLine(d.get(), line, [](VdkLine *l) -> int {
        if (l->state != VdkLine::Established)
            return 0;
        return int((l->d->clock.nowMs() - l->answeredMs) / 1000);
    });
}

double VDKEngineBackend::getDevicePeakLevel(int device, int channelType, int *error) const
{
    (void)channelType;
    double peak = 0.0;
    int r = VDK::ErrNotInitialized;
    if (d->initialized) {
        r = d->loop.call([&]() -> int {
            VdkDevice *dev = d->device(device);
            if (!dev)
                return VDK::ErrInvalidDevice;
            peak = dev->peak;
            return 0;
        });
    }
    if (error)
        *error = r;
    return r < 0 ? double(r) : peak;
}

int VDKEngineBackend::getNumberOfFreeLines() const
{
    if (!d->initialized)
        return d->maxLines;
    return d->loop.call([this] {
        int n = 0;
        for (int i = 0; i < d->maxLines; ++i)
            n += d->lines[size_t(i)].state == VdkLine::Free ? 1 : 0;
        return n;
    });
}

int VDKEngineBackend::getNumberOfBusyLines() const
{
    if (!d->initialized)
        return 0;
    return d->loop.call([this] {
        int n = 0;
        for (int i = 0; i < d->maxLines; ++i)
            n += d->lines[size_t(i)].state != VdkLine::Free ? 1 : 0;
        return n;
    });
}

// --- diagnostics --------------------------------------------------------------------

QString VDKEngineBackend::getLocalSipAddress(int transport) const
{
    if (!d->initialized || transport < VDK::TransportUdp || transport > VDK::TransportTls)
        return QString();
    QString out;
    d->loop.call([&] {
        sa laddr;
        const sip_transp tp = transport == VDK::TransportUdp   ? SIP_TRANSP_UDP
                              : transport == VDK::TransportTcp ? SIP_TRANSP_TCP
                                                               : SIP_TRANSP_TLS;
        if (sip_transp_laddr(d->sipStack, &laddr, tp, nullptr) == 0) {
            char buf[64];
            sa_ntop(&laddr, buf, sizeof buf);
            out = QStringLiteral("%1:%2").arg(QLatin1String(buf)).arg(sa_port(&laddr));
        }
        return 0;
    });
    return out;
}

QString VDKEngineBackend::getLineMediaAddress(int line) const
{
    QString out;
    onLine(d.get(), line, [&](VdkLine *l) {
        if (l->media) {
            char buf[64];
            sa_ntop(&d->localIp, buf, sizeof buf);
            out = QStringLiteral("%1:%2").arg(QLatin1String(buf)).arg(l->media->localPort());
        }
        return 0;
    });
    return out;
}

int VDKEngineBackend::getLineMediaStatistics(int line, quint64 *received, quint64 *dropped, quint64 *lost) const
{
    return onLine(d.get(), line, [&](VdkLine *l) -> int {
        if (!l->media)
            return VDK::ErrWrongState;
        const VDK::MediaStats &st = l->media->stats();
        if (received)
            *received = st.received;
        if (dropped)
            *dropped = st.dropped;
        if (lost)
            *lost = st.lost;
        return 0;
    });
}
