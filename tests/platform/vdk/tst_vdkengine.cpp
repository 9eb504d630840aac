// The SIP and audio engine end to end: a softphone (the engine) registered
// on the simulated PBX's SIP side, calling and called, with the same call
// seen by a CTI client in softphone mode.
#include "vdktestsupport.h"

#include "manualengineclock.h"
#include "testmain.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QVector>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>

#include <sys/stat.h>

using namespace vdktest;

namespace
{
const QString kExten = QStringLiteral("201");
const QString kSipPassword = QStringLiteral("sip201");

QString certDir()
{
    return qEnvironmentVariable("DESKLINE_SOURCE_DIR") + QStringLiteral("/resources/cert");
}

// The realm a registrar played by the test names when it challenges the
// phone's first REGISTER: the account's.
const QByteArray kAccountRealm = "pbx.example";
// The realm the simulated PBX challenges for.
const QByteArray kSimulatorRealm = "velorapbx";

const QByteArray kSdpHead = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\n";
const QByteArray kSdpAudio = "t=0 0\r\nm=audio 40000 RTP/AVP 8 0\r\n";

// A request from a SIP peer at `port` to extension 201, as a peer would send
// it over UDP.
QByteArray sipRequest(const QByteArray &method, quint16 port, const QByteArray &extra = QByteArray(),
                      const QByteArray &body = QByteArray())
{
    const QByteArray id = QByteArray::number(QRandomGenerator::global()->generate());
    const QByteArray p = QByteArray::number(port);
    return method +
           " sip:201@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:" +
           p + ";branch=z9hG4bK" + id +
           ";rport\r\n"
           "Max-Forwards: 70\r\nFrom: <sip:evil@127.0.0.1>;tag=1\r\nTo: <sip:201@127.0.0.1>\r\n"
           "Call-ID: " +
           id + "@x\r\nCSeq: 1 " + method + "\r\nContact: <sip:evil@127.0.0.1:" + p + ">\r\n" + extra +
           (body.isEmpty() ? QByteArray() : QByteArray("Content-Type: application/sdp\r\n")) +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The same request as a server sends it over TCP or TLS from `port`.
QByteArray streamRequest(const QByteArray &method, bool tls, quint16 port, const QByteArray &body = QByteArray())
{
    QByteArray r =
        sipRequest(method, port, QByteArray(), body).replace("SIP/2.0/UDP", tls ? "SIP/2.0/TLS" : "SIP/2.0/TCP");
    const QByteArray contact = "<sip:evil@127.0.0.1:" + QByteArray::number(port);
    return r.replace(contact + ">", contact + (tls ? ";transport=tls>" : ";transport=tcp>"));
}

QByteArray headerOf(const QByteArray &message, const QByteArray &name)
{
    for (const QByteArray &line : message.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

QByteArray callIdOf(const QByteArray &message)
{
    return headerOf(message, "Call-ID");
}

QByteArray toTagOf(const QByteArray &message)
{
    const QByteArray to = headerOf(message, "To");
    const int at = to.indexOf(";tag=");
    return at < 0 ? QByteArray() : to.mid(at + 5).split(';').value(0);
}

// A call that a raw SIP peer placed to extension 201 and the phone answered.
struct RawCall {
    QByteArray callId;
    QByteArray phoneTag; // the To tag of the phone's 200
    quint16 contactPort = 0;
    int line = -1; // the phone's
};

// A request inside that call as its far end (From tag 1) sends it, from a
// socket on `port`.
QByteArray inDialog(const RawCall &call, const QByteArray &method, quint32 cseq, quint16 port,
                    const QByteArray &body = QByteArray())
{
    const QByteArray p = QByteArray::number(port);
    return method + " sip:201@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + p + ";branch=z9hG4bK" +
           QByteArray::number(QRandomGenerator::global()->generate()) +
           ";rport\r\nMax-Forwards: 70\r\nFrom: <sip:evil@127.0.0.1>;tag=1\r\nTo: <sip:201@127.0.0.1>;tag=" +
           call.phoneTag + "\r\nCall-ID: " + call.callId + "\r\nCSeq: " + QByteArray::number(cseq) + ' ' + method +
           "\r\nContact: <sip:evil@127.0.0.1:" + QByteArray::number(call.contactPort) + ">\r\n" +
           (body.isEmpty() ? QByteArray() : QByteArray("Content-Type: application/sdp\r\n")) +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A SIP peer of the test, over whichever transport: collects the final
// responses and the requests that come, and answers them.
struct PeerBase {
    QList<QByteArray> responses; // final responses, in order
    QList<QByteArray> requests;  // in order

    virtual ~PeerBase() = default;
    virtual quint16 port() const = 0;
    // Takes what has come in.
    virtual void read() = 0;
    // Sends a message to the phone (a datagram to its port `to`, or over
    // the phone's connection).
    virtual void send(const QByteArray &message, quint16 to) = 0;
    // Everything sent before has been handled by the engine once it has
    // answered a request sent after it.
    virtual bool sync(quint16 to) = 0;

    // The final response to the request with this Call-ID (and CSeq, when
    // given); empty when none came in time.
    QByteArray responseTo(const QByteArray &callId, int ms = 10000, const QByteArray &cseq = QByteArray())
    {
        QByteArray found;
        waitFor(
            [&] {
                read();
                for (const QByteArray &r : qAsConst(responses)) {
                    if (callIdOf(r) == callId && (cseq.isEmpty() || headerOf(r, "CSeq") == cseq))
                        found = r;
                }
                return !found.isEmpty();
            },
            ms);
        return found;
    }
    // The first request of `method` in the call `callId` (any call when
    // empty) that came; empty when none came in time.
    QByteArray requestOf(const QByteArray &method, const QByteArray &callId)
    {
        QByteArray found;
        waitFor([&] {
            read();
            for (const QByteArray &r : qAsConst(requests)) {
                if (found.isEmpty() && r.startsWith(method + ' ') && (callId.isEmpty() || callIdOf(r) == callId))
                    found = r;
            }
            return !found.isEmpty();
        });
        return found;
    }
    // The requests of `method` in the dialog of `callId` with the far end's
    // tag `tag`.
    QList<QByteArray> requestsIn(const QByteArray &method, const QByteArray &callId, const QByteArray &tag)
    {
        read();
        QList<QByteArray> found;
        for (const QByteArray &r : qAsConst(requests)) {
            if (r.startsWith(method + ' ') && callIdOf(r) == callId && toTagOf(r) == tag)
                found << r;
        }
        return found;
    }
    bool received(const QByteArray &method)
    {
        read();
        return std::any_of(requests.cbegin(), requests.cend(),
                           [&method](const QByteArray &r) { return r.startsWith(method + ' '); });
    }
    // The far end's response to the phone's INVITE: its To with the far
    // end's tag (another branch's for a forking proxy); a 200 names the far
    // end's Contact (this peer, or the peer at `contactPort`) and carries
    // its SDP. `cseqOffset` moves its CSeq off the INVITE's; `extra` are
    // more header lines (a Record-Route).
    void respondToInvite(const QByteArray &invite, const QByteArray &status, quint16 to, const QByteArray &tag = "far",
                         quint16 contactPort = 0, int cseqOffset = 0, const QByteArray &extra = QByteArray(),
                         const QByteArray &contactParams = QByteArray())
    {
        QByteArray r = "SIP/2.0 " + status + "\r\n";
        for (const char *name : {"Via", "From", "Call-ID"})
            r += QByteArray(name) + ": " + headerOf(invite, name) + "\r\n";
        const QByteArray cseq = headerOf(invite, "CSeq");
        r += "CSeq: " + QByteArray::number(cseq.split(' ').value(0).toLongLong() + cseqOffset) + " INVITE\r\n";
        r += "To: " + headerOf(invite, "To") + ";tag=" + tag + "\r\n" + extra;
        const bool answer = status.startsWith("200");
        const QByteArray sdp = answer ? kSdpHead + "c=IN IP4 127.0.0.1\r\n" + kSdpAudio : QByteArray();
        if (answer)
            r += "Contact: <sip:far@127.0.0.1:" + QByteArray::number(contactPort ? contactPort : port()) +
                 contactParams + ">\r\nContent-Type: application/sdp\r\n";
        send(r + "Content-Length: " + QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp, to);
    }
    // Challenges a request that came: 401 with WWW-Authenticate, or 407
    // with Proxy-Authenticate, for `realm`.
    void challenge(const QByteArray &request, int code, const QByteArray &realm, quint16 to)
    {
        QByteArray r = code == 407 ? "SIP/2.0 407 Proxy Authentication Required\r\n" : "SIP/2.0 401 Unauthorized\r\n";
        for (const char *name : {"Via", "From", "Call-ID", "CSeq"})
            r += QByteArray(name) + ": " + headerOf(request, name) + "\r\n";
        const QByteArray toHeader = headerOf(request, "To");
        r += "To: " + toHeader + (toHeader.contains(";tag=") ? QByteArray() : QByteArray(";tag=challenger")) + "\r\n";
        const QByteArray nonce =
            QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(32, '0');
        r += QByteArray(code == 407 ? "Proxy-Authenticate" : "WWW-Authenticate") + ": Digest realm=\"" + realm +
             "\", nonce=\"" + nonce + "\", algorithm=MD5\r\n";
        send(r + "Content-Length: 0\r\n\r\n", to);
    }
    // The requests of `method` in the call `callId` that carry credentials
    // (Authorization or Proxy-Authorization).
    QList<QByteArray> credentialed(const QByteArray &method, const QByteArray &callId)
    {
        read();
        QList<QByteArray> found;
        for (const QByteArray &r : qAsConst(requests)) {
            if (r.startsWith(method + ' ') && callIdOf(r) == callId && r.contains("Authorization: Digest"))
                found << r;
        }
        return found;
    }
    // Answers a request that came with `status` ("200 OK").
    void answer(const QByteArray &request, const QByteArray &status, quint16 to)
    {
        QByteArray r = "SIP/2.0 " + status + "\r\n";
        for (const char *name : {"Via", "From", "To", "Call-ID", "CSeq"})
            r += QByteArray(name) + ": " + headerOf(request, name) + "\r\n";
        send(r + "Content-Length: 0\r\n\r\n", to);
    }
};

// A SIP peer on a UDP socket of its own: sends requests to the engine and
// collects the final responses and the requests that come.
struct SipPeer : PeerBase {
    QUdpSocket sock;

    bool bind(quint16 at = 0) { return sock.bind(QHostAddress(QHostAddress::LocalHost), at); }
    quint16 port() const override { return sock.localPort(); }
    void send(const QByteArray &message, quint16 to) override
    {
        sock.writeDatagram(message, QHostAddress::LocalHost, to);
    }
    void read() override
    {
        while (sock.hasPendingDatagrams()) {
            QByteArray d(int(sock.pendingDatagramSize()), '\0');
            sock.readDatagram(d.data(), d.size());
            if (d.startsWith("SIP/2.0 ") && !d.startsWith("SIP/2.0 1"))
                responses << d;
            else if (!d.startsWith("SIP/2.0 "))
                requests << d;
        }
    }
    // Sends a request of `call` and waits for its final response.
    QByteArray exchange(const RawCall &call, const QByteArray &method, quint32 cseq, quint16 to,
                        const QByteArray &body = QByteArray())
    {
        send(inDialog(call, method, cseq, port(), body), to);
        return responseTo(call.callId, 10000, QByteArray::number(cseq) + ' ' + method);
    }
    bool sync(quint16 to) override
    {
        const QByteArray options = sipRequest("OPTIONS", port());
        send(options, to);
        const bool answered = !responseTo(callIdOf(options)).isEmpty();
        QCoreApplication::processEvents(); // the engine's signals posted before its answer
        return answered;
    }
};

// Takes TLS connections with the simulated PBX's certificate (which the
// phone trusts for 127.0.0.1).
class TlsListener : public QTcpServer
{
protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(descriptor)) {
            delete s;
            return;
        }
        s->setLocalCertificateChain(PbxSimulator::builtinCertificateChain());
        s->setPrivateKey(PbxSimulator::builtinPrivateKey());
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        s->startServerEncryption();
        addPendingConnection(s);
    }
};

// A SIP peer that takes the phone's TCP or TLS connection (the far end of a
// call whose Contact asks for TCP, or a PBX on TLS): collects the messages
// that come over it and answers over it.
struct StreamSipPeer : PeerBase {
    bool tls = false;
    std::unique_ptr<QTcpServer> server;
    QTcpSocket *conn = nullptr;
    QByteArray pending;

    explicit StreamSipPeer(bool tls = false)
        : tls(tls), server(tls ? std::make_unique<TlsListener>() : std::make_unique<QTcpServer>())
    {
    }
    bool listen(quint16 at = 0) { return server->listen(QHostAddress(QHostAddress::LocalHost), at); }
    // A connection of this peer's own to the phone at `port`, from `from`
    // at a port of the system's choosing; over TLS the phone's certificate
    // is taken as it comes, as a server takes it.
    bool connectTo(quint16 port, const QHostAddress &from)
    {
        QTcpSocket *s = tls ? new QSslSocket(server.get()) : new QTcpSocket(server.get());
        if (!s->bind(from, 0))
            return false;
        conn = s;
        if (auto *ssl = qobject_cast<QSslSocket *>(s)) {
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            return waitFor([ssl] { return ssl->isEncrypted(); });
        }
        s->connectToHost(QHostAddress::LocalHost, port);
        return waitFor([s] { return s->state() == QAbstractSocket::ConnectedState; });
    }
    // Drops the connection at once (a server restarting); the next one the
    // phone opens is taken.
    void drop()
    {
        read();
        conn->abort();
        conn->deleteLater();
        conn = nullptr;
        pending.clear();
    }
    quint16 port() const override { return server->serverPort(); }
    void send(const QByteArray &message, quint16) override
    {
        if (conn)
            conn->write(message);
    }
    void read() override
    {
        if (!conn && server->hasPendingConnections())
            conn = server->nextPendingConnection();
        if (!conn)
            return;
        pending += conn->readAll();
        for (;;) {
            while (pending.startsWith("\r\n"))
                pending.remove(0, 2);
            const int end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const int length = headerOf(pending.left(end + 2), "Content-Length").toInt();
            if (pending.size() < end + 4 + length)
                return;
            const QByteArray m = pending.left(end + 4 + length);
            pending.remove(0, end + 4 + length);
            if (!m.startsWith("SIP/2.0 "))
                requests << m;
            else if (!m.startsWith("SIP/2.0 1"))
                responses << m;
        }
    }
    // Everything the phone sent over the connection before has come once
    // it has answered a request sent over it after that.
    bool sync(quint16) override
    {
        read();
        if (!conn)
            return false;
        const bool tls = qobject_cast<QSslSocket *>(conn) != nullptr;
        const QByteArray options =
            sipRequest("OPTIONS", port()).replace("SIP/2.0/UDP", tls ? "SIP/2.0/TLS" : "SIP/2.0/TCP");
        conn->write(options);
        return waitFor([&] {
            read();
            return std::any_of(responses.cbegin(), responses.cend(),
                               [&](const QByteArray &r) { return callIdOf(r) == callIdOf(options); });
        });
    }
};

// The REGISTERs a registrar of the test got, in order, each once
// (retransmissions left out).
QList<QByteArray> registersAt(PeerBase &registrar)
{
    registrar.read();
    QList<QByteArray> found;
    QSet<QByteArray> seen;
    for (const QByteArray &r : qAsConst(registrar.requests)) {
        const QByteArray key = callIdOf(r) + ' ' + headerOf(r, "CSeq");
        if (r.startsWith("REGISTER ") && !seen.contains(key)) {
            seen.insert(key);
            found << r;
        }
    }
    return found;
}

// The port of the URI a header names ("<sip:201@127.0.0.1:5070;...>").
quint16 uriPortOf(const QByteArray &header)
{
    const QByteArray uri = header.mid(header.indexOf('<') + 1).split('>').value(0).split(';').value(0);
    return quint16(uri.mid(uri.lastIndexOf(':') + 1).toUInt());
}

// A key and a self-signed certificate that ran out yesterday, in PEM.
QByteArray expiredIdentity()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    X509_gmtime_adj(X509_getm_notBefore(cert), -2 * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), -86400);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("old"), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    BIO *out = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_X509(out, cert);
    char *data = nullptr;
    const long n = BIO_get_mem_data(out, &data);
    const QByteArray pem(data, int(n));
    BIO_free(out);
    X509_free(cert);
    EVP_PKEY_free(key);
    return pem;
}

// Whether each of two certificates verifies against a store that trusts
// both, as a server that trusts several phones checks each.
bool bothTrustedVerify(const QSslCertificate &a, const QSslCertificate &b)
{
    auto x509 = [](const QSslCertificate &c) {
        const QByteArray der = c.toDer();
        const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
        return d2i_X509(nullptr, &p, der.size());
    };
    X509 *first = x509(a);
    X509 *second = x509(b);
    X509_STORE *store = X509_STORE_new();
    bool ok = first && second && X509_STORE_add_cert(store, first) == 1 && X509_STORE_add_cert(store, second) == 1;
    for (X509 *cert : {first, second}) {
        X509_STORE_CTX *ctx = X509_STORE_CTX_new();
        ok = ok && X509_STORE_CTX_init(ctx, store, cert, nullptr) == 1 && X509_verify_cert(ctx) == 1;
        X509_STORE_CTX_free(ctx);
    }
    X509_STORE_free(store);
    X509_free(first);
    X509_free(second);
    return ok;
}

// The engine's log, in a folder of the test's own, of the lines up to
// `level` (10: the errors, as the client keeps them).
struct EngineLog {
    QTemporaryDir dir;
    VDKLogConfig config;
    explicit EngineLog(int level)
    {
        config.logDirectory = dir.path();
        config.logLevel = level;
    }
    bool isValid() const { return dir.isValid(); }
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("vdk.log")); }
};

// The lifetime a REGISTER asks for its binding (its Contact's expires).
int expiresOf(const QByteArray &request)
{
    const QByteArray contact = headerOf(request, "Contact");
    const int at = contact.indexOf(";expires=");
    return at < 0 ? -1 : contact.mid(at + 9).split(';').value(0).toInt();
}

// A registrar's 200 to a REGISTER, granting its binding for `secs`.
void grantRegistration(PeerBase &registrar, const QByteArray &request, int secs, quint16 to)
{
    QByteArray r = "SIP/2.0 200 OK\r\n";
    for (const char *name : {"Via", "From", "To", "Call-ID", "CSeq"})
        r += QByteArray(name) + ": " + headerOf(request, name) + "\r\n";
    const QByteArray contact = headerOf(request, "Contact");
    r += "Contact: " + contact.left(contact.indexOf('>') + 1) + ";expires=" + QByteArray::number(secs) + "\r\n";
    registrar.send(r + "Content-Length: 0\r\n\r\n", to);
}

// Where the far end's device of a call takes the call's requests (its
// Contact): at a port of its own over UDP or TCP, at the PBX's address
// and TLS port over UDP, or at the PBX's SIP port over TCP, where the
// PBX takes UDP only.
enum Device { UdpElsewhere, TcpElsewhere, UdpAtPbxTlsPort, TcpAtPbxSipPort };

// Binds `udp` at a port of the system's choosing and makes `tcp` listen on
// the same port number (another number is drawn while that one is taken for
// TCP).
bool bindBeside(SipPeer &udp, StreamSipPeer &tcp)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!udp.bind())
            return false;
        if (tcp.listen(udp.port()))
            return true;
        udp.sock.close();
    }
    return false;
}

} // namespace

class TestVdkEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_devices; // the test devices' WAV files
    // What the engines measure their own spans with: a test moves it on
    // instead of waiting.
    ManualEngineClock m_clock;
    std::unique_ptr<PbxSimulator> m_sim;
    std::unique_ptr<CtiLib> m_cti;
    QTemporaryDir m_ctiDir;
    // The phones' certificate folder: the PBX's CAs, and the identity a
    // phone on TLS keeps there.
    QTemporaryDir m_certs;

    struct Phone {
        std::unique_ptr<VDKQtEngine> engine;
        std::unique_ptr<Relay> relay;
        VDKQtEngine *operator->() const { return engine.get(); }
    };

    Phone makePhone(int transport = VDK::TransportUdp, const QString &password = kSipPassword,
                    const QString &certs = QString())
    {
        const QString trusted = certs.isEmpty() ? m_certs.path() : certs;
        Phone p;
        p.engine.reset(new VDKQtEngine(VDKLogConfig(), m_clock));
        p.relay.reset(new Relay(p.engine.get()));
        const int port = m_sim->sipPort();
        const int tls = m_sim->sipTlsPort();
        p->setDefaultSipProxy(QStringLiteral("127.0.0.1"), port, tls);
        p->setDefaultSipRegistrar(QStringLiteral("127.0.0.1"), port, tls);
        p->setLocalNetworkAddress(QStringLiteral("0.0.0.0"));
        if (transport == VDK::TransportTls) {
            p->enableTlsUsage(true);
            p->setTlsCertificateDir(trusted);
        }
        p->setDefaultSignalingTransportProtocol(transport);
        p->setSipPort(0);
        p->addSipAccount(kExten, password, kExten);
        p->setMaxUsableLines(4, 0);
        if (p->init() != 0)
            qFatal("engine init failed");
        return p;
    }

    // A softphone whose registrar is a SIP peer of the test (`peerPort`) and
    // whose calls go out through the simulator, or through a peer of the
    // test (`proxyPort`); both are given `tlsPort` as their TLS port, which
    // the phone, on UDP, does not use. Nothing registers.
    Phone makePhoneBehind(quint16 peerPort, quint16 proxyPort = 0, const VDKLogConfig &log = VDKLogConfig(),
                          quint16 tlsPort = 0)
    {
        Phone p;
        p.engine.reset(new VDKQtEngine(log, m_clock));
        p.relay.reset(new Relay(p.engine.get()));
        p->setDefaultSipProxy(QStringLiteral("127.0.0.1"), proxyPort ? proxyPort : m_sim->sipPort(), tlsPort);
        p->setDefaultSipRegistrar(QStringLiteral("127.0.0.1"), peerPort, tlsPort);
        p->setSipPort(0);
        p->addSipAccount(kExten, kSipPassword, kExten);
        if (p->init() != 0)
            qFatal("engine init failed");
        return p;
    }

    // A softphone on TCP or TLS whose registrar and proxy are a SIP peer of
    // the test at `port` over that transport; nothing registers.
    Phone makePhoneAt(quint16 port, bool tls, const QString &certs = QString(),
                      const VDKLogConfig &log = VDKLogConfig())
    {
        Phone p;
        p.engine.reset(new VDKQtEngine(log, m_clock));
        p.relay.reset(new Relay(p.engine.get()));
        p->setDefaultSipProxy(QStringLiteral("127.0.0.1"), port, port);
        p->setDefaultSipRegistrar(QStringLiteral("127.0.0.1"), port, port);
        if (tls) {
            p->enableTlsUsage(true);
            p->setTlsCertificateDir(certs.isEmpty() ? m_certs.path() : certs);
        }
        p->setDefaultSignalingTransportProtocol(tls ? VDK::TransportTls : VDK::TransportTcp);
        p->setSipPort(0);
        p->addSipAccount(kExten, kSipPassword, kExten);
        if (p->init() != 0)
            qFatal("engine init failed");
        return p;
    }

    static quint16 sipPortOf(Phone &p)
    {
        return quint16(p->getLocalSipAddress(VDK::TransportUdp).section(QLatin1Char(':'), 1).toUInt());
    }

    bool registerPhone(Phone &p)
    {
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        if (p->registerSipAccount(0) != 0)
            return false;
        return waitCount(ok, 1) && waitFor([this] { return m_sim->isSipRegistered(kExten); });
    }

    // Registers a phone at `registrar`, a SIP peer of the test that
    // challenges the first REGISTER for `realm` and takes the one that
    // answers the challenge (its 200 holds the phone's Contact for an hour).
    bool registerAtPeer(Phone &p, PeerBase &registrar, const QByteArray &realm)
    {
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        const quint16 port = sipPortOf(p);
        if (p->registerSipAccount(0) != 0)
            return false;
        const QByteArray first = registrar.requestOf("REGISTER", QByteArray());
        if (first.isEmpty())
            return false;
        registrar.challenge(first, 401, realm, port);
        QByteArray second;
        waitFor([&] {
            second = registrar.credentialed("REGISTER", callIdOf(first)).value(0);
            return !second.isEmpty();
        });
        if (second.isEmpty())
            return false;
        grantRegistration(registrar, second, 3600, port);
        return waitCount(ok, 1);
    }

    // Places a call to 203 through `proxy`, which challenges its INVITE for
    // the account's realm (its answers to the phone's SIP port `port`): the
    // INVITE that answers the challenge, empty when none came. The call's
    // line in `line`.
    QByteArray callAuthorisedAt(Phone &p, PeerBase &proxy, quint16 port, int &line)
    {
        line = p->startAudioCall(QStringLiteral("203@127.0.0.1"));
        if (line < 0)
            return QByteArray();
        const QByteArray invite = proxy.requestOf("INVITE", QByteArray());
        if (invite.isEmpty())
            return QByteArray();
        proxy.challenge(invite, 407, kAccountRealm, port);
        QByteArray authorised;
        waitFor([&] {
            authorised = proxy.credentialed("INVITE", callIdOf(invite)).value(0);
            return !authorised.isEmpty();
        });
        return authorised;
    }

    // Unregisters a phone that registered at `registrar`, which takes the
    // un-REGISTER.
    bool unregisterAtPeer(Phone &p, SipPeer &registrar)
    {
        if (p->unregisterSipAccount(0) != 0)
            return false;
        QByteArray unregister;
        waitFor([&] {
            registrar.read();
            for (const QByteArray &r : qAsConst(registrar.requests)) {
                if (r.startsWith("REGISTER ") && headerOf(r, "Contact").endsWith(";expires=0"))
                    unregister = r;
            }
            return !unregister.isEmpty();
        });
        if (unregister.isEmpty())
            return false;
        registrar.answer(unregister, "200 OK", sipPortOf(p));
        return true;
    }

    // The phone, registered at `registrar`, registers again: the registrar
    // takes the withdrawal of its binding, then answers the new REGISTER
    // with `status`.
    bool refuseNextRegistration(Phone &p, SipPeer &registrar, const QByteArray &status)
    {
        const quint16 port = sipPortOf(p);
        QByteArray withdrawal, next;
        waitFor([&] {
            for (const QByteArray &r : registersAt(registrar)) {
                if (expiresOf(r) == 0)
                    withdrawal = r;
            }
            return !withdrawal.isEmpty();
        });
        if (withdrawal.isEmpty())
            return false;
        grantRegistration(registrar, withdrawal, 0, port);
        waitFor([&] {
            for (const QByteArray &r : registersAt(registrar)) {
                if (callIdOf(r) != callIdOf(withdrawal))
                    next = r;
            }
            return !next.isEmpty();
        });
        if (next.isEmpty())
            return false;
        registrar.answer(next, status, port);
        return true;
    }

    // Places a call and waits until the far end answers; the line, or -1.
    int callAnswered(Phone &p, const QString &number)
    {
        QSignalSpy est(p.relay.get(), &Relay::established);
        const int line = p->startAudioCall(QStringLiteral("%1@127.0.0.1").arg(number));
        if (line < 0 || !waitCount(est, 1))
            return -1;
        return est.first().at(0).toInt() == line ? line : -1;
    }

    // `pbx` (the phone's registrar) calls the phone, which answers; the far
    // end's Contact names `contactPort` (default: pbx itself).
    bool answerRawCall(Phone &p, SipPeer &pbx, RawCall *call, quint16 contactPort = 0)
    {
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        QSignalSpy established(p.relay.get(), &Relay::established);
        call->contactPort = contactPort ? contactPort : pbx.port();
        QByteArray invite =
            sipRequest("INVITE", pbx.port(), QByteArray(), kSdpHead + "c=IN IP4 127.0.0.1\r\n" + kSdpAudio);
        invite.replace("Contact: <sip:evil@127.0.0.1:" + QByteArray::number(pbx.port()),
                       "Contact: <sip:evil@127.0.0.1:" + QByteArray::number(call->contactPort));
        call->callId = callIdOf(invite);
        const quint16 port = sipPortOf(p);
        pbx.send(invite, port);
        if (!waitCount(incoming, 1) || p->answerAudioCall(incoming.first().at(0).toInt()) != 0)
            return false;
        call->line = incoming.first().at(0).toInt();
        const QByteArray ok = pbx.responseTo(call->callId);
        const QByteArray to = headerOf(ok, "To");
        if (!ok.startsWith("SIP/2.0 200") || !to.contains(";tag="))
            return false;
        call->phoneTag = to.mid(to.indexOf(";tag=") + 5);
        pbx.send(inDialog(*call, "ACK", 1, pbx.port()), port);
        return waitCount(established, 1);
    }

    // A call a phone places to 203 through `far`, a SIP peer of the test
    // that is its registrar and proxy; the phone's signals spied on.
    struct PeerCall {
        SipPeer far;
        Phone p;
        quint16 port = 0; // the phone's
        std::unique_ptr<QSignalSpy> ringing, established, terminated, error;
        int line = -1;
        QByteArray invite; // as `far` got it
        QByteArray callId;
    };
    // With a `realm`, the phone registers at `far` first, which challenges
    // it for that realm.
    bool placeCallThroughPeer(PeerCall &c, const QByteArray &realm = QByteArray())
    {
        if (!c.far.bind())
            return false;
        c.p = makePhoneBehind(c.far.port(), c.far.port());
        c.port = sipPortOf(c.p);
        if (!realm.isEmpty() && !registerAtPeer(c.p, c.far, realm))
            return false;
        c.ringing.reset(new QSignalSpy(c.p.relay.get(), &Relay::ringing));
        c.established.reset(new QSignalSpy(c.p.relay.get(), &Relay::established));
        c.terminated.reset(new QSignalSpy(c.p.relay.get(), &Relay::terminated));
        c.error.reset(new QSignalSpy(c.p.relay.get(), &Relay::sipError));
        c.line = c.p->startAudioCall(QStringLiteral("203@127.0.0.1"));
        c.invite = c.far.requestOf("INVITE", QByteArray());
        c.callId = callIdOf(c.invite);
        return c.line >= 0 && !c.invite.isEmpty();
    }

    // The rows of a test run over each transport (column "transport").
    static void eachTransport()
    {
        QTest::addColumn<int>("transport");
        QTest::newRow("udp") << int(VDK::TransportUdp);
        QTest::newRow("tcp") << int(VDK::TransportTcp);
        QTest::newRow("tls") << int(VDK::TransportTls);
    }
    // The rows of a test run over TCP and over TLS (column "tls").
    static void eachStreamTransport()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("tcp") << false;
        QTest::newRow("tls") << true;
    }

    bool loginCti()
    {
        m_cti.reset(new CtiLib(QStringLiteral("linux"), QStringLiteral("12"), QStringLiteral("MCTI"),
                               QStringLiteral("4.5.23"), QStringLiteral("DESKLINE-test"), m_ctiDir.path()));
        m_cti->init();
        m_cti->setServerAddress(QStringLiteral("127.0.0.1:%1").arg(m_sim->serverPort()));
        QSignalSpy ok(m_cti.get(), &CtiLib::loggedToServer);
        m_cti->connectToServer(QStringLiteral("demo"), QStringLiteral("demo"), QString(), 2);
        return waitCount(ok, 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_devices.isValid());
        QVERIFY(m_certs.isValid());
        for (const QFileInfo &f : QDir(certDir()).entryInfoList({QStringLiteral("*.pem")}, QDir::Files))
            QVERIFY(QFile::copy(f.absoluteFilePath(), m_certs.filePath(f.fileName())));
        qputenv("VDK_TEST_DEVICES", QFile::encodeName(m_devices.path()));
        QVERIFY(writeToneWav(m_devices.filePath(QStringLiteral("input.wav")), 1500, 3000));
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        for (const char *name : {"Quodra s.r.l. Root CA.crt.pem", "VeloraPBX Intermediate CA.crt.pem"})
            QVERIFY(conf.addCaCertificates(certDir() + QLatin1Char('/') + QLatin1String(name), QSsl::Pem,
                                           QSslCertificate::PatternSyntax::FixedString));
        QSslConfiguration::setDefaultConfiguration(conf);
    }

    void init()
    {
        m_sim.reset(new PbxSimulator);
        m_sim->setAnswerDelay(300);
        m_sim->setRingTimeout(20000);
        QString error;
        QVERIFY2(m_sim->listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        QVERIFY2(m_sim->listenSip(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        QFile::remove(m_devices.filePath(QStringLiteral("capture.wav")));
    }

    void cleanup()
    {
        m_cti.reset();
        m_sim.reset();
    }

    void registration_data() { eachTransport(); }
    void registration()
    {
        QFETCH(int, transport);
        Phone p = makePhone(transport);
        QVERIFY(registerPhone(p));
        QCOMPARE(p->unregisterSipAccount(0), 0);
        QVERIFY(waitFor([this] { return !m_sim->isSipRegistered(kExten); }));
        QVERIFY(p->unregisterSipAccount(0) < 0); // nothing left to unregister
        QCOMPARE(p->shutdown(), 0);
    }

    void wrongPasswordFails()
    {
        Phone p = makePhone(VDK::TransportUdp, QStringLiteral("wrong"));
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitCount(fail, 1));
        QCOMPARE(fail.first().at(1).toInt(), 401);
        QVERIFY(ok.isEmpty());
        QVERIFY(!m_sim->isSipRegistered(kExten));
    }

    // A refused password is offered once: one challenge answered, then no
    // more REGISTERs with it, also when the client asks again; new
    // credentials register at once.
    void refusedPasswordIsNotRetried()
    {
        Phone p = makePhone(VDK::TransportUdp, QStringLiteral("wrong"));
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitCount(fail, 1));
        QCOMPARE(fail.first().at(1).toInt(), 401);
        // The first REGISTER, challenged, and the one answering the challenge.
        QCOMPARE(m_sim->sipRegisterRequests(kExten), 2);
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitCount(fail, 2));
        QCOMPARE(fail.at(1).at(1).toInt(), 401);
        QCOMPARE(m_sim->sipRegisterRequests(kExten), 2);
        QVERIFY(ok.isEmpty());

        QCOMPARE(p->addSipAccount(kExten, kSipPassword, kExten), 0);
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitCount(ok, 1));
        QVERIFY(waitFor([this] { return m_sim->isSipRegistered(kExten); }));
        QCOMPARE(m_sim->sipRegisterRequests(kExten), 4);
        QCOMPARE(fail.count(), 2);
    }

    void untrustedTlsCertificateFails()
    {
        QTemporaryDir empty;
        Phone p = makePhone(VDK::TransportTls, kSipPassword, empty.path());
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy tls(p.relay.get(), &Relay::tlsFail);
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitCount(tls, 1));
        QVERIFY(ok.isEmpty());
        QVERIFY(!m_sim->isSipRegistered(kExten));
    }

    // An outside number answers; audio flows both ways; the far end hangs
    // up. The CTI link reports the same call in the PBX's order.
    void outgoingCallWithAudio()
    {
        QVERIFY(loginCti());
        QSignalSpy ctiOut(m_cti.get(), &CtiLib::sigOutgoingCall);
        QSignalSpy ctiAns(m_cti.get(), &CtiLib::sigAnsweredCall);
        QSignalSpy ctiEnd(m_cti.get(), &CtiLib::sigFinishedCall);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QSignalSpy ringing(p.relay.get(), &Relay::ringing);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        QCOMPARE(ringing.count(), 1);
        QVERIFY(waitCount(ctiAns, 1));
        QCOMPARE(ctiOut.count(), 1);
        QCOMPARE(p->getLineOnHoldStatus(line), VDK::LineFullDuplex);
        QCOMPARE(p->getNumberOfBusyLines(), 1);
        QCOMPARE(p->getNumberOfFreeLines(), 3);

        const int mic = p->getAudioInputDevice(QStringLiteral("WAV file"));
        const int spk = p->getAudioOutputDevice(QStringLiteral("capture to WAV file"));
        QVERIFY(mic >= 0 && spk >= 0);
        QCOMPARE(p->connectDeviceToLine(mic, line), 0);
        QCOMPARE(p->connectLineToDevice(line, spk), 0);
        const QString uid = m_sim->sipCallOf(kExten);
        QVERIFY(!uid.isEmpty());
        // The far end plays 1000 Hz and hears our 1500 Hz file.
        QVERIFY2(waitFor([&] { return m_sim->sipReceivedTonePower(uid, 1500) > 0.5; }),
                 qPrintable(QString::number(m_sim->sipReceivedTonePower(uid, 1500))));
        QVERIFY(waitFor([&] {
            return lastSecondTone(readWavSamples(m_devices.filePath(QStringLiteral("capture.wav"))), 1000) > 0.5;
        }));
        // The speaker's level is that of the frames it played last: a busy
        // machine that was late with a packet shows silence for a moment.
        QVERIFY(waitFor([&] { return p->getDevicePeakLevel(spk, 0, nullptr) > 5.0; }));

        QCOMPARE(m_sim->hangup(uid), 1);
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(terminated.first().at(0).toInt(), line);
        QVERIFY(waitCount(ctiEnd, 1));
        QCOMPARE(p->getNumberOfBusyLines(), 0);
        // The client unhooks the devices of a call that ended: the line took
        // its routes along, nothing is left to refuse; hooking a free line is
        // refused.
        QCOMPARE(p->disconnectDeviceFromLine(mic, line), 0);
        QCOMPARE(p->disconnectLineFromDevice(line, spk), 0);
        QVERIFY(p->connectDeviceToLine(mic, line) < 0);
    }

    // Every codec carries the tones both ways; the engine's order decides.
    void codecs_data()
    {
        QTest::addColumn<QStringList>("engine");
        QTest::addColumn<QStringList>("far");
        QTest::newRow("PCMU") << QStringList{"PCMU"} << QStringList{"PCMA", "PCMU"};
        QTest::newRow("GSM") << QStringList{"GSM", "PCMA"} << QStringList{"PCMA", "GSM"};
        QTest::newRow("G.726") << QStringList{"G726", "PCMU"} << QStringList{"PCMU", "G726"};
        QTest::newRow("G.722") << QStringList{"G7221", "PCMA"} << QStringList{"PCMA", "G722"};
    }
    void codecs()
    {
        QFETCH(QStringList, engine);
        QFETCH(QStringList, far);
        Phone p = makePhone();
        QCOMPARE(p->setAudioCodecPriority(engine), 0);
        QVERIFY(m_sim->setSipCodecs(far));
        QVERIFY(registerPhone(p));
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        QCOMPARE(p->connectDeviceToLine(p->getAudioInputDevice(QStringLiteral("WAV file")), line), 0);
        QCOMPARE(p->connectLineToDevice(line, p->getAudioOutputDevice(QStringLiteral("capture to WAV file"))), 0);
        const QString uid = m_sim->sipCallOf(kExten);
        QVERIFY2(waitFor([&] { return m_sim->sipReceivedTonePower(uid, 1500) > 0.5; }),
                 qPrintable(QString::number(m_sim->sipReceivedTonePower(uid, 1500))));
        QVERIFY(waitFor([&] {
            return lastSecondTone(readWavSamples(m_devices.filePath(QStringLiteral("capture.wav"))), 1000) > 0.5;
        }));
        QCOMPARE(p->setAudioCodecPriority({QStringLiteral("SPEEX")}), int(VDK::ErrCodec));
    }

    void sipErrors_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("code");
        QTest::newRow("busy") << QStringLiteral("0612345486") << 486;
        QTest::newRow("not found") << QStringLiteral("0612345404") << 404;
    }
    void sipErrors()
    {
        QFETCH(QString, number);
        QFETCH(int, code);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QSignalSpy error(p.relay.get(), &Relay::sipError);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        const int line = p->startAudioCall(number + QStringLiteral("@127.0.0.1"));
        QVERIFY(line >= 0);
        QVERIFY(waitCount(error, 1));
        QCOMPARE(error.first().at(0).toInt(), line);
        QCOMPARE(error.first().at(1).toInt(), code);
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(p->getNumberOfBusyLines(), 0);
    }

    void cancelBeforeAnswer()
    {
        m_sim->setAnswerDelay(60000);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QSignalSpy ringing(p.relay.get(), &Relay::ringing);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        const int line = p->startAudioCall(QStringLiteral("0611111111@127.0.0.1"));
        QVERIFY(line >= 0);
        QVERIFY(waitCount(ringing, 1));
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 1; }));
        QCOMPARE(p->cancelUnansweredCall(line), 0);
        QVERIFY(waitCount(terminated, 1));
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
    }

    // Cancelling an outgoing call ends it in whatever state it has reached
    // meanwhile, the far end played by the test in each order: no answer
    // yet and not even a provisional response (the CANCEL waits for one),
    // an answer that crosses the CANCEL (acknowledged, then BYE), an answer
    // the engine took just before (BYE). Each reports the end once and
    // nothing else.
    void cancelWhateverTheAnswerDid_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("before any provisional response") << "unanswered";
        QTest::newRow("answer crossing the cancel") << "crossing";
        QTest::newRow("answer just before the cancel") << "answered";
    }
    void cancelWhateverTheAnswerDid()
    {
        QFETCH(QString, order);
        PeerCall c;
        QVERIFY(placeCallThroughPeer(c));
        SipPeer &far = c.far;
        Phone &p = c.p;
        const quint16 port = c.port;
        const int line = c.line;
        const QByteArray &invite = c.invite;
        const QByteArray &callId = c.callId;
        QSignalSpy &ringing = *c.ringing, &established = *c.established, &terminated = *c.terminated, &error = *c.error;
        if (order != QLatin1String("unanswered")) {
            far.respondToInvite(invite, "180 Ringing", port);
            QVERIFY(waitCount(ringing, 1));
        }
        if (order == QLatin1String("answered")) {
            far.respondToInvite(invite, "200 OK", port);
            QVERIFY(!far.requestOf("ACK", callId).isEmpty());
            QVERIFY(waitCount(established, 1));
        }

        QCOMPARE(p->cancelUnansweredCall(line), 0);
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(terminated.first().at(0).toInt(), line);
        QCOMPARE(p->getNumberOfBusyLines(), 0);
        if (order == QLatin1String("unanswered")) {
            // No CANCEL before a provisional response; the first one brings it.
            QVERIFY(far.sync(port));
            QVERIFY(!far.received("CANCEL"));
            far.respondToInvite(invite, "180 Ringing", port);
        }
        const auto byeAnswered = [&far, &callId, port] {
            const QByteArray bye = far.requestOf("BYE", callId);
            far.answer(bye, "200 OK", port);
            return !bye.isEmpty();
        };
        if (order == QLatin1String("answered")) {
            QVERIFY(byeAnswered());
        } else {
            const QByteArray cancel = far.requestOf("CANCEL", callId);
            QVERIFY(!cancel.isEmpty());
            if (order == QLatin1String("crossing")) {
                // The far end answered as the CANCEL came.
                far.respondToInvite(invite, "200 OK", port);
                far.answer(cancel, "200 OK", port);
                QVERIFY(!far.requestOf("ACK", callId).isEmpty());
                QVERIFY(byeAnswered());
            } else {
                far.answer(cancel, "200 OK", port);
                far.respondToInvite(invite, "487 Request Terminated", port);
                QVERIFY(!far.requestOf("ACK", callId).isEmpty());
                QVERIFY(!far.received("BYE"));
            }
        }
        QVERIFY(far.sync(port));
        QCOMPARE(terminated.count(), 1);
        QCOMPARE(established.count(), order == QLatin1String("answered") ? 1 : 0);
        QVERIFY(error.isEmpty());
        QCOMPARE(p->getNumberOfBusyLines(), 0);
    }

    // Every answer to the phone's INVITE that its call does not take is
    // acknowledged and its dialog ended with BYE, whatever came before it:
    // the test plays a forking proxy and orders the events itself. Branch
    // "a" rang; "b" and "c" are other branches. A resent answer gets the
    // ACK again, not a second BYE; a call the phone took stays up. An
    // answer ("x") whose CSeq is that of no INVITE the phone sent (one
    // above or below its INVITE's) answers nothing of the phone's: it gets
    // no ACK and no BYE. A call whose INVITE the proxy challenged sent two,
    // and the second one's answers are the phone's.
    void everyAnswerNobodyTakesIsEnded_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("callStays");
        const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        QTest::newRow("cancel, 487, another branch's 200") << steps("cancel cancel-ok 487 200b") << false;
        QTest::newRow("cancel, another branch's 200, 487") << steps("cancel 200b cancel-ok 487") << false;
        QTest::newRow("cancel, 487, another branch's 200, the CANCEL's 200")
            << steps("cancel 487 200b cancel-ok") << false;
        QTest::newRow("cancel crossed by the answer, another branch's 200 after the 487")
            << steps("cancel 200a cancel-ok 487 200b") << false;
        QTest::newRow("cancel, 487, two branches' 200s, one resent")
            << steps("cancel cancel-ok 487 200b 200c 200b") << false;
        QTest::newRow("refused, another branch's 200") << steps("486 200b") << false;
        QTest::newRow("answered, another branch's 200, the answer resent") << steps("200a 200b 200a") << true;
        QTest::newRow("answered and hung up, another branch's 200") << steps("200a hangup 200b") << false;
        // (The other branch's answer after it is handled after it: its ACK
        // shows that the answer to nothing has been seen to.)
        QTest::newRow("answered, a 200 to a CSeq never sent, another branch's 200")
            << steps("200a 200x+1 200b") << true;
        QTest::newRow("cancel, 487, a 200 to a CSeq never sent, another branch's 200")
            << steps("cancel cancel-ok 487 200x+1 200b") << false;
        QTest::newRow("refused, a 200 to a CSeq below the INVITE's, another branch's 200")
            << steps("486 200x-1 200b") << false;
        QTest::newRow("challenged, answered, another branch's 200") << steps("challenged 200a 200b") << true;
    }
    void everyAnswerNobodyTakesIsEnded()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, callStays);
        const bool challenged = steps.first() == QLatin1String("challenged");
        PeerCall c;
        QVERIFY(placeCallThroughPeer(c, challenged ? kAccountRealm : QByteArray()));
        SipPeer &far = c.far;
        const QByteArray &callId = c.callId;
        if (challenged) {
            // The proxy wants credentials: the INVITE goes again with them.
            far.challenge(c.invite, 407, kAccountRealm, c.port);
            QVERIFY(waitFor([&] { return !far.credentialed("INVITE", callId).isEmpty(); }));
            c.invite = far.credentialed("INVITE", callId).first();
            QVERIFY(headerOf(c.invite, "CSeq") != headerOf(far.requestOf("INVITE", callId), "CSeq"));
            steps.removeFirst();
        }
        far.respondToInvite(c.invite, "180 Ringing", c.port, "a");
        QVERIFY(waitCount(*c.ringing, 1));

        QMap<QByteArray, int> answers; // 200s sent, by branch tag
        QByteArray cancel;
        for (const QString &step : qAsConst(steps)) {
            if (step.startsWith(QLatin1String("200x"))) {
                far.respondToInvite(c.invite, "200 OK", c.port, "x", 0, step.mid(4).toInt());
            } else if (step == QLatin1String("cancel") || step == QLatin1String("hangup")) {
                QCOMPARE(c.p->cancelUnansweredCall(c.line), 0);
                QVERIFY(waitCount(*c.terminated, 1));
                if (step == QLatin1String("cancel")) {
                    cancel = far.requestOf("CANCEL", callId);
                    QVERIFY(!cancel.isEmpty());
                }
            } else if (step == QLatin1String("cancel-ok")) {
                far.answer(cancel, "200 OK", c.port);
            } else if (step == QLatin1String("487")) {
                far.respondToInvite(c.invite, "487 Request Terminated", c.port, "a");
            } else if (step == QLatin1String("486")) {
                far.respondToInvite(c.invite, "486 Busy Here", c.port, "a");
                QVERIFY(waitCount(*c.terminated, 1));
            } else {
                QVERIFY2(step.startsWith(QLatin1String("200")), qPrintable(step));
                const QByteArray tag = step.mid(3).toLatin1();
                far.respondToInvite(c.invite, "200 OK", c.port, tag);
                const int sent = ++answers[tag];
                // Each 200 gets its ACK before the next event.
                QVERIFY2(waitFor([&] { return far.requestsIn("ACK", callId, tag).size() >= sent; }),
                         qPrintable(QStringLiteral("no ACK for the 200 of %1").arg(step)));
            }
        }
        // Each branch whose dialog the phone does not keep gets one BYE
        // (answered here); the one the phone keeps, none.
        const auto byes = [&far, &callId](const QByteArray &tag) {
            QSet<QByteArray> cseqs; // a retransmission counts once
            for (const QByteArray &bye : far.requestsIn("BYE", callId, tag))
                cseqs << headerOf(bye, "CSeq");
            return cseqs.size();
        };
        const auto wanted = [&answers, callStays](const QByteArray &tag) {
            return answers.value(tag) && !(callStays && tag == "a") ? 1 : 0;
        };
        for (const QByteArray &tag : {QByteArray("a"), QByteArray("b"), QByteArray("c")}) {
            if (wanted(tag))
                QVERIFY2(waitFor([&] { return byes(tag) >= 1; }), qPrintable("no BYE for branch " + tag));
            for (const QByteArray &bye : far.requestsIn("BYE", callId, tag))
                far.answer(bye, "200 OK", c.port);
        }
        QVERIFY(far.sync(c.port));
        for (const QByteArray &tag : {QByteArray("a"), QByteArray("b"), QByteArray("c"), QByteArray("x")}) {
            QCOMPARE(byes(tag), wanted(tag));
            if (tag != "a")
                QCOMPARE(far.requestsIn("ACK", callId, tag).size(), answers.value(tag));
        }
        QCOMPARE(c.established->count(),
                 steps.contains(QStringLiteral("200a")) && !steps.contains(QStringLiteral("cancel")) ? 1 : 0);
        QCOMPARE(c.terminated->count(), callStays ? 0 : 1);
        QCOMPARE(c.p->getNumberOfBusyLines(), callStays ? 1 : 0);
    }

    // The account's credentials answer only the account's servers, and
    // there only the realm its registrar named when it challenged the
    // latest REGISTER (a new REGISTER challenged for another realm by the
    // registrar names the account's realm anew). A challenge of another
    // realm from the PBX itself, any challenge to a request sent to the host
    // a stray answer's Contact leads to, or any challenge before the
    // registrar has named its realm, is not answered: the request fails, the
    // call or dialog ends, and one line of the engine's log names the realm
    // as plain, bounded text. The PBX naming another realm, one too long to
    // be the account's as well, asks its registrar again (a REGISTER at
    // once): a call whose INVITE it challenged waits for that registration
    // and ends with its failure (here the registrar cannot take it, 503,
    // which the call's end tells as the registrar's refusal).
    void credentialsOnlyForTheAccountsRealm_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("realm");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("logged"); // the start of the realm as the log shows it
        QTest::addColumn<int>("failure");       // the code the requester sees; 0: answered
        const int refused = VDK::registrationRefusedCode(503);
        const QByteArray other = "elsewhere.invalid";
        const QByteArray hostile = "evil\x01\x1b[31m" + QByteArray(300, 'x');
        const QString bye = QStringLiteral("BYE"), stray = QStringLiteral("stray BYE"),
                      reg = QStringLiteral("REGISTER"), invite = QStringLiteral("INVITE");
        QTest::newRow("BYE, 401 of another realm") << bye << 401 << other << false << other + '"' << 401;
        QTest::newRow("BYE, 407 of another realm") << bye << 407 << other << false << other + '"' << 407;
        QTest::newRow("BYE, 401 of the account's realm") << bye << 401 << kAccountRealm << true << QByteArray() << 0;
        QTest::newRow("stray answer's BYE, 401 of another realm")
            << stray << 401 << other << false << other + '"' << 401;
        QTest::newRow("stray answer's BYE, 407 of the account's realm")
            << stray << 407 << kAccountRealm << false << kAccountRealm + '"' << 407;
        QTest::newRow("REGISTER, 401 of another realm") << reg << 401 << other << true << QByteArray() << 0;
        QTest::newRow("REGISTER, 401 of the account's realm")
            << reg << 401 << kAccountRealm << true << QByteArray() << 0;
        QTest::newRow("INVITE, 407 of another realm") << invite << 407 << other << false << other + '"' << refused;
        QTest::newRow("INVITE, 407 of the account's realm in capitals")
            << invite << 407 << kAccountRealm.toUpper() << false << kAccountRealm.toUpper() + '"' << refused;
        QTest::newRow("INVITE, 407 of a long realm with control characters")
            << invite << 407 << hostile << false << QByteArray("evil??[31mxxxx") << refused;
        QTest::newRow("INVITE, 407 of the account's realm")
            << invite << 407 << kAccountRealm << true << QByteArray() << 0;
        QTest::newRow("INVITE before any registration, 407")
            << QStringLiteral("unregistered INVITE") << 407 << kAccountRealm << false << kAccountRealm + '"' << 407;
    }
    void credentialsOnlyForTheAccountsRealm()
    {
        QFETCH(QString, request);
        QFETCH(int, code);
        QFETCH(QByteArray, realm);
        QFETCH(bool, answered);
        QFETCH(QByteArray, logged);
        QFETCH(int, failure);
        EngineLog log(10); // errors, as the client writes them
        QVERIFY(log.isValid());
        SipPeer far, elsewhere;
        QVERIFY(far.bind() && elsewhere.bind());
        Phone p = makePhoneBehind(far.port(), far.port(), log.config);
        const quint16 port = sipPortOf(p);
        QSignalSpy regOk(p.relay.get(), &Relay::regOk);
        QSignalSpy regFail(p.relay.get(), &Relay::regFail);
        QSignalSpy established(p.relay.get(), &Relay::established);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QSignalSpy sipError(p.relay.get(), &Relay::sipError);
        if (request != QLatin1String("unregistered INVITE")) {
            QVERIFY(registerAtPeer(p, far, kAccountRealm));
            regOk.clear();
        }

        SipPeer *challenger = &far;
        QByteArray challenged; // the request the challenge answers
        if (request == QLatin1String("REGISTER")) {
            // Registered again: the new REGISTER (a new Call-ID) is challenged.
            const QByteArray first = far.requestOf("REGISTER", QByteArray());
            QVERIFY(unregisterAtPeer(p, far));
            QCOMPARE(p->registerSipAccount(0), 0);
            QVERIFY(waitFor([&] {
                far.read();
                for (const QByteArray &r : qAsConst(far.requests)) {
                    if (r.startsWith("REGISTER ") && callIdOf(r) != callIdOf(first))
                        challenged = r;
                }
                return !challenged.isEmpty();
            }));
        } else {
            const int line = p->startAudioCall(QStringLiteral("203@127.0.0.1"));
            QVERIFY(line >= 0);
            const QByteArray invite = far.requestOf("INVITE", QByteArray());
            QVERIFY(!invite.isEmpty());
            if (request.endsWith(QLatin1String("INVITE"))) {
                challenged = invite;
            } else {
                far.respondToInvite(invite, "200 OK", port, "a");
                QVERIFY(waitCount(established, 1));
                if (request == QLatin1String("BYE")) {
                    QCOMPARE(p->abortCall(line), 0);
                    QVERIFY(waitCount(terminated, 1));
                    challenged = far.requestOf("BYE", callIdOf(invite));
                } else {
                    // Another branch answers from the PBX's address; its
                    // Contact names another host, where its ACK and BYE go.
                    far.respondToInvite(invite, "200 OK", port, "b", elsewhere.port());
                    QVERIFY(!elsewhere.requestOf("ACK", callIdOf(invite)).isEmpty());
                    challenged = elsewhere.requestOf("BYE", callIdOf(invite));
                    challenger = &elsewhere;
                }
            }
        }
        QVERIFY(!challenged.isEmpty());
        const QByteArray method = challenged.left(challenged.indexOf(' '));
        const QByteArray callId = callIdOf(challenged);
        QVERIFY(challenger->credentialed(method, callId).isEmpty());
        challenger->challenge(challenged, code, realm, port);

        if (answered) {
            QVERIFY(waitFor([&] { return !challenger->credentialed(method, callId).isEmpty(); }));
            const QByteArray again = challenger->credentialed(method, callId).first();
            QVERIFY(again.contains("realm=\"" + realm + '"'));
            QVERIFY(again.contains("username=\"201\""));
        } else {
            // The requester sees the failure a wrong password gives.
            if (method == "REGISTER") {
                QVERIFY(waitCount(regFail, 1));
                QCOMPARE(regFail.first().at(1).toInt(), code);
            } else if (method == "INVITE") {
                if (failure == VDK::registrationRefusedCode(503)) {
                    // The phone registers again at once: its binding
                    // withdrawn, then a REGISTER the registrar cannot take.
                    QVERIFY(refuseNextRegistration(p, far, "503 Service Unavailable"));
                }
                QVERIFY(waitCount(sipError, 1));
                QCOMPARE(sipError.first().at(1).toInt(), failure);
                QVERIFY(waitCount(terminated, 1));
            }
            // Nothing more goes out for that request, with credentials or
            // without.
            QVERIFY(challenger->sync(port));
            QVERIFY(challenger->credentialed(method, callId).isEmpty());
            QVERIFY(regOk.isEmpty());
            // The call whose request failed has ended; the one a stray
            // answer's dialog crossed goes on.
            const bool call = method != "REGISTER" && challenger == &far;
            QCOMPARE(terminated.count(), call ? 1 : 0);
            QCOMPARE(p->getNumberOfBusyLines(), challenger == &elsewhere ? 1 : 0);
        }

        // One line of the log tells of a refusal, naming the realm.
        QVERIFY(far.sync(port));
        QFile logFile(log.path());
        QList<QByteArray> refusals;
        if (logFile.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : logFile.readAll().split('\n')) {
                if (line.contains("realm"))
                    refusals << line;
            }
        }
        QCOMPARE(refusals.size(), answered ? 0 : 1);
        if (!answered) {
            const QByteArray &line = refusals.first();
            QVERIFY2(line.contains("realm \"" + logged), line.constData());
            QVERIFY2(line.size() < 256, line.constData());
            QVERIFY(std::none_of(line.cbegin(), line.cend(), [](char ch) { return uchar(ch) < 0x20; }));
        }
    }

    // A call through the account's proxy, which challenges its INVITE
    // (407); the credentials answer it. The answer's Contact names another
    // host. Without a proxy that record-routes, the call's ACK and BYE go
    // there and carry neither Authorization nor Proxy-Authorization; a
    // challenge from there (a 401 or 407 in the account's realm, with that
    // host's nonce) is not answered, the engine's log says why once, and
    // the call ends all the same. A proxy that record-routes stays in the
    // path: the dialog's requests go to it and may carry the credentials it
    // asked for.
    void credentialsOnlyForTheAccountsServers_data()
    {
        QTest::addColumn<bool>("recordRoute");
        QTest::addColumn<int>("byeChallenge"); // 0: the BYE is answered 200
        QTest::newRow("answer names another host") << false << 0;
        QTest::newRow("another host challenges the BYE, 401") << false << 401;
        QTest::newRow("another host challenges the BYE, 407") << false << 407;
        QTest::newRow("the proxy record-routes") << true << 0;
    }
    void credentialsOnlyForTheAccountsServers()
    {
        QFETCH(bool, recordRoute);
        QFETCH(int, byeChallenge);
        EngineLog log(10); // errors, as the client writes them
        QVERIFY(log.isValid());
        SipPeer far, elsewhere;
        QVERIFY(far.bind() && elsewhere.bind());
        Phone p = makePhoneBehind(far.port(), far.port(), log.config);
        const quint16 port = sipPortOf(p);
        QVERIFY(registerAtPeer(p, far, kAccountRealm));
        QSignalSpy established(p.relay.get(), &Relay::established);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);

        int line = -1;
        const QByteArray authorised = callAuthorisedAt(p, far, port, line);
        QVERIFY(!authorised.isEmpty());
        const QByteArray callId = callIdOf(authorised);
        QVERIFY(authorised.contains("Proxy-Authorization: Digest username=\"201\""));
        const QByteArray route =
            recordRoute ? "Record-Route: <sip:127.0.0.1:" + QByteArray::number(far.port()) + ";lr>\r\n" : QByteArray();
        far.respondToInvite(authorised, "200 OK", port, "far", elsewhere.port(), 0, route);
        QVERIFY(waitCount(established, 1));

        SipPeer &hop = recordRoute ? far : elsewhere;
        const QByteArray ack = hop.requestOf("ACK", callId);
        QVERIFY(!ack.isEmpty());
        QCOMPARE(p->abortCall(line), 0);
        const QByteArray bye = hop.requestOf("BYE", callId);
        QVERIFY(!bye.isEmpty());
        if (!recordRoute) {
            for (const QByteArray &request : {ack, bye})
                QVERIFY2(!request.contains("Authorization:"), request.constData());
        }
        if (byeChallenge) {
            hop.challenge(bye, byeChallenge, kAccountRealm, port);
        } else {
            hop.answer(bye, "200 OK", port);
        }
        QVERIFY(hop.sync(port));
        QVERIFY(far.sync(port));
        if (!recordRoute) {
            // Nothing with credentials went there, then or after the challenge.
            QVERIFY(elsewhere.credentialed("ACK", callId).isEmpty());
            QVERIFY(elsewhere.credentialed("BYE", callId).isEmpty());
        }
        QVERIFY(!recordRoute || !elsewhere.received("ACK"));
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(terminated.count(), 1);
        QCOMPARE(p->getNumberOfBusyLines(), 0);

        // One line of the log tells of the refusal, naming the realm and the host.
        QFile logFile(log.path());
        QList<QByteArray> refusals;
        if (logFile.open(QIODevice::ReadOnly)) {
            for (const QByteArray &text : logFile.readAll().split('\n')) {
                if (text.contains("not answered"))
                    refusals << text;
            }
        }
        QCOMPARE(refusals.size(), byeChallenge ? 1 : 0);
        if (byeChallenge) {
            const QByteArray expected = "realm \"" + kAccountRealm +
                                        "\" to 127.0.0.1:" + QByteArray::number(elsewhere.port()) +
                                        " (UDP) not answered: not one of the account's servers";
            QVERIFY2(refusals.first().contains(expected), refusals.first().constData());
        }
    }

    // The registrar's challenge names the account's realm, each time. A
    // registrar reconfigured, or replaced behind the same address, names
    // another: at the next session's registration, or at a refresh. The
    // phone registers with it, and answers the proxy's challenge of a call
    // in that realm.
    void realmFollowsTheRegistrar_data()
    {
        QTest::addColumn<bool>("newSession");
        QTest::addColumn<QByteArray>("realm");
        QTest::newRow("next session, another realm") << true << QByteArray("other.realm");
        QTest::newRow("next session, the same realm") << true << kAccountRealm;
        QTest::newRow("refresh, another realm") << false << QByteArray("other.realm");
    }
    void realmFollowsTheRegistrar()
    {
        QFETCH(bool, newSession);
        QFETCH(QByteArray, realm);
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port(), pbx.port());
        const quint16 port = sipPortOf(p);
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        // The REGISTER at `index` in the order the registrar got them.
        auto registerAt = [&pbx](int index) {
            QByteArray found;
            waitFor([&] {
                found = registersAt(pbx).value(index);
                return !found.isEmpty();
            });
            return found;
        };

        QCOMPARE(p->registerSipAccount(0), 0);
        const QByteArray first = registerAt(0);
        QVERIFY(!first.isEmpty());
        pbx.challenge(first, 401, kAccountRealm, port);
        const QByteArray answered = registerAt(1);
        QVERIFY(answered.contains("realm=\"" + kAccountRealm + '"'));
        // Granted two seconds when the stack's refresh is to bring the new realm.
        grantRegistration(pbx, answered, newSession ? 3600 : 2, port);
        QVERIFY(waitCount(ok, 1));

        int next = 2;
        if (newSession) {
            // The session ends, the next one registers afresh: the old
            // binding withdrawn first.
            QCOMPARE(p->forgetSipRegistration(0), 0);
            QCOMPARE(p->registerSipAccount(0), 0);
            const QByteArray withdrawal = registerAt(next++);
            QCOMPARE(expiresOf(withdrawal), 0);
            grantRegistration(pbx, withdrawal, 0, port);
        }
        const QByteArray challenged = registerAt(next++);
        QVERIFY(!challenged.isEmpty());
        QCOMPARE(callIdOf(challenged) == callIdOf(first), !newSession);
        QVERIFY(!challenged.contains("Authorization:"));
        pbx.challenge(challenged, 401, realm, port);
        const QByteArray again = registerAt(next++);
        QVERIFY2(again.contains("realm=\"" + realm + '"'), again.constData());
        QVERIFY(again.contains("username=\"201\""));
        grantRegistration(pbx, again, 3600, port);
        QVERIFY(waitCount(ok, 2));
        QVERIFY(fail.isEmpty());

        // A call: the proxy challenges it in the registrar's realm.
        QVERIFY(p->startAudioCall(QStringLiteral("203@127.0.0.1")) >= 0);
        const QByteArray invite = pbx.requestOf("INVITE", QByteArray());
        QVERIFY(!invite.isEmpty());
        pbx.challenge(invite, 407, realm, port);
        QVERIFY(waitFor([&] { return !pbx.credentialed("INVITE", callIdOf(invite)).isEmpty(); }));
        QVERIFY(pbx.credentialed("INVITE", callIdOf(invite)).first().contains("realm=\"" + realm + '"'));
    }

    // The phone (on UDP) calls through its proxy; the answer's Contact names
    // the callee's own device, where the call's ACK, its BYE and its Hold
    // re-INVITE go. The device is none of the account's servers, even at
    // the PBX's own address: the TLS port is the servers' over TLS only, and
    // the PBX's SIP port is its server over UDP only. Nothing reaching the
    // device carries credentials; its challenge (401 or 407, sent from the
    // PBX's own socket or from the device) is not answered, a realm it names
    // changes nothing (no REGISTER follows), and the engine's log names
    // where the request had gone, once.
    void challengeJudgedByWhereTheRequestWent_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("realm");
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("fromPbx"); // the challenge from the PBX's socket, else from the device
        for (const bool tcp : {false, true}) {
            for (const int code : {401, 407}) {
                const char *tp = tcp ? "TCP" : "UDP";
                const int device = tcp ? TcpElsewhere : UdpElsewhere;
                QTest::addRow("BYE over %s, %d from the PBX's address", tp, code)
                    << QByteArray("BYE") << code << kAccountRealm << device << true;
                QTest::addRow("Hold re-INVITE over %s, %d from the PBX's address", tp, code)
                    << QByteArray("INVITE") << code << kAccountRealm << device << true;
            }
        }
        for (const int device : {UdpAtPbxTlsPort, TcpAtPbxSipPort}) {
            const char *where =
                device == UdpAtPbxTlsPort ? "the PBX's TLS port over UDP" : "the PBX's SIP port over TCP";
            for (const char *method : {"BYE", "INVITE"}) {
                const char *request = qstrcmp(method, "BYE") == 0 ? "BYE" : "Hold re-INVITE";
                QTest::addRow("%s to %s, 401 of the account's realm", request, where)
                    << QByteArray(method) << 401 << kAccountRealm << device << false;
                QTest::addRow("%s to %s, 407 of a new realm", request, where)
                    << QByteArray(method) << 407 << QByteArray("quarto") << device << false;
            }
        }
    }
    void challengeJudgedByWhereTheRequestWent()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, code);
        QFETCH(QByteArray, realm);
        QFETCH(int, device);
        QFETCH(bool, fromPbx);
        EngineLog log(10); // errors, as the client writes them
        QVERIFY(log.isValid());
        SipPeer pbx, udpDevice;
        StreamSipPeer tcpDevice;
        QVERIFY(udpDevice.bind());
        if (device == TcpAtPbxSipPort) {
            QVERIFY(bindBeside(pbx, tcpDevice));
        } else {
            QVERIFY(pbx.bind() && tcpDevice.listen());
        }
        const bool tcp = device == TcpElsewhere || device == TcpAtPbxSipPort;
        PeerBase &far = tcp ? static_cast<PeerBase &>(tcpDevice) : udpDevice;
        Phone p = makePhoneBehind(pbx.port(), pbx.port(), log.config, device == UdpAtPbxTlsPort ? udpDevice.port() : 0);
        const quint16 port = sipPortOf(p);
        QVERIFY(registerAtPeer(p, pbx, kAccountRealm));
        QSignalSpy regOk(p.relay.get(), &Relay::regOk);
        QSignalSpy regFail(p.relay.get(), &Relay::regFail);
        QSignalSpy established(p.relay.get(), &Relay::established);
        const quint16 devicePort = far.port();

        int line = -1;
        const QByteArray authorised = callAuthorisedAt(p, pbx, port, line);
        QVERIFY(!authorised.isEmpty());
        const QByteArray callId = callIdOf(authorised);
        pbx.respondToInvite(authorised, "200 OK", port, "far", devicePort, 0, QByteArray(),
                            tcp ? QByteArray(";transport=tcp") : QByteArray());
        QVERIFY(waitCount(established, 1));
        const QByteArray ack = far.requestOf("ACK", callId);
        QVERIFY(!ack.isEmpty());
        QVERIFY2(!ack.contains("Authorization:"), ack.constData());

        if (method == "BYE")
            QCOMPARE(p->abortCall(line), 0);
        else
            QCOMPARE(p->setLineOnHoldStatus(line, VDK::LineOnHold), 0);
        const QByteArray request = far.requestOf(method, callId);
        QVERIFY(!request.isEmpty());
        QVERIFY2(!request.contains("Authorization:"), request.constData());
        // The device knows the request's branch, Call-ID and tags.
        (fromPbx ? static_cast<PeerBase &>(pbx) : far).challenge(request, code, realm, port);
        QVERIFY(pbx.sync(port));
        QVERIFY(far.sync(port));
        QVERIFY(far.credentialed(method, callId).isEmpty());
        QVERIFY(far.credentialed("ACK", callId).isEmpty());
        // The PBX had the call's INVITE with credentials, and nothing since;
        // the registration stays as it was.
        QCOMPARE(pbx.credentialed(method, callId).size(), method == "INVITE" ? 1 : 0);
        QCOMPARE(registersAt(pbx).size(), 2);
        QVERIFY(regOk.isEmpty() && regFail.isEmpty());

        QFile logFile(log.path());
        QList<QByteArray> refusals;
        if (logFile.open(QIODevice::ReadOnly)) {
            for (const QByteArray &text : logFile.readAll().split('\n')) {
                if (text.contains("not answered"))
                    refusals << text;
            }
        }
        QCOMPARE(refusals.size(), 1);
        const QByteArray expected = "realm \"" + realm + "\" to 127.0.0.1:" + QByteArray::number(devicePort) +
                                    (tcp ? " (TCP)" : " (UDP)") + " not answered: not one of the account's servers";
        QVERIFY2(refusals.first().contains(expected), refusals.first().constData());
    }

    // The phone on TLS: its registrar and proxy are the PBX's TLS port.
    // There the credentials go where the PBX asks for them: the REGISTER's
    // challenge and the INVITE's are answered, and the call's ACK and BYE go
    // to the PBX's TLS port (its answer's Contact) with the credentials the
    // INVITE's challenge asked for.
    void tlsPortIsTheServersOverTls()
    {
        StreamSipPeer pbx(true);
        QVERIFY(pbx.listen());
        Phone p;
        p.engine.reset(new VDKQtEngine(VDKLogConfig(), m_clock));
        p.relay.reset(new Relay(p.engine.get()));
        p->setDefaultSipProxy(QStringLiteral("127.0.0.1"), m_sim->sipPort(), pbx.port());
        p->setDefaultSipRegistrar(QStringLiteral("127.0.0.1"), m_sim->sipPort(), pbx.port());
        p->enableTlsUsage(true);
        p->setTlsCertificateDir(m_certs.path());
        p->setDefaultSignalingTransportProtocol(VDK::TransportTls);
        p->setSipPort(0);
        p->addSipAccount(kExten, kSipPassword, kExten);
        QCOMPARE(p->init(), 0);
        QSignalSpy established(p.relay.get(), &Relay::established);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QVERIFY(registerAtPeer(p, pbx, kAccountRealm));

        int line = -1;
        const QByteArray authorised = callAuthorisedAt(p, pbx, 0, line);
        QVERIFY(!authorised.isEmpty());
        const QByteArray callId = callIdOf(authorised);
        pbx.respondToInvite(authorised, "200 OK", 0, "far", pbx.port(), 0, QByteArray(), ";transport=tls");
        QVERIFY(waitCount(established, 1));
        QVERIFY(!pbx.requestOf("ACK", callId).isEmpty());
        QCOMPARE(pbx.credentialed("ACK", callId).size(), 1);

        QCOMPARE(p->abortCall(line), 0);
        const QByteArray bye = pbx.requestOf("BYE", callId);
        QVERIFY(!bye.isEmpty());
        QVERIFY2(bye.contains("Proxy-Authorization: Digest username=\"201\""), bye.constData());
        pbx.answer(bye, "200 OK", 0);
        QVERIFY(waitCount(terminated, 1));
    }

    // The phone on TCP: its registrar and proxy are the PBX's SIP port over
    // TCP, and the same port over UDP is somebody else. The answer's Contact
    // names the PBX's address and SIP port with no transport (UDP), where a
    // device listens: the call's ACK and BYE reach it without credentials,
    // its challenge naming a new realm is not answered and changes nothing,
    // while the INVITE's challenge over TCP was answered.
    void tcpAccountsServerIsItsTcpPort()
    {
        SipPeer device;
        StreamSipPeer pbx;
        QVERIFY(bindBeside(device, pbx));
        Phone p;
        p.engine.reset(new VDKQtEngine(VDKLogConfig(), m_clock));
        p.relay.reset(new Relay(p.engine.get()));
        p->setDefaultSipProxy(QStringLiteral("127.0.0.1"), pbx.port(), 0);
        p->setDefaultSipRegistrar(QStringLiteral("127.0.0.1"), pbx.port(), 0);
        p->setDefaultSignalingTransportProtocol(VDK::TransportTcp);
        p->setSipPort(0);
        p->addSipAccount(kExten, kSipPassword, kExten);
        QCOMPARE(p->init(), 0);
        const quint16 port = sipPortOf(p);
        QSignalSpy established(p.relay.get(), &Relay::established);
        QVERIFY(registerAtPeer(p, pbx, kAccountRealm));
        QSignalSpy regOk(p.relay.get(), &Relay::regOk);
        QSignalSpy regFail(p.relay.get(), &Relay::regFail);

        int line = -1;
        const QByteArray authorised = callAuthorisedAt(p, pbx, 0, line);
        QVERIFY(!authorised.isEmpty());
        const QByteArray callId = callIdOf(authorised);
        pbx.respondToInvite(authorised, "200 OK", 0, "far", device.port());
        QVERIFY(waitCount(established, 1));
        const QByteArray ack = device.requestOf("ACK", callId);
        QVERIFY(!ack.isEmpty());
        QVERIFY2(!ack.contains("Authorization:"), ack.constData());

        QCOMPARE(p->abortCall(line), 0);
        const QByteArray bye = device.requestOf("BYE", callId);
        QVERIFY(!bye.isEmpty());
        QVERIFY2(!bye.contains("Authorization:"), bye.constData());
        device.challenge(bye, 407, QByteArray("quinto"), port);
        QVERIFY(device.sync(port));
        QVERIFY(pbx.sync(port));
        QVERIFY(device.credentialed("BYE", callId).isEmpty());
        QCOMPARE(registersAt(pbx).size(), 2);
        QVERIFY(regOk.isEmpty() && regFail.isEmpty());
    }

    // A standard server reaches the phone on TCP or TLS: down the
    // connection the phone opened to register, or by a connection of its
    // own to the Contact the phone registered (the phone's listening port),
    // from a port of its choosing. A new call rings and is answered, and the
    // far end's BYE ends it; a new call from another address, over a
    // connection of its own to the same port, gets 403, and so does one from
    // the PBX's address over another transport.
    void serverReachesThePhone_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("serversConnection");
        QTest::newRow("tcp, down the phone's connection") << false << false;
        QTest::newRow("tcp, a connection of the server's") << false << true;
        QTest::newRow("tls, down the phone's connection") << true << false;
        QTest::newRow("tls, a connection of the server's") << true << true;
    }
    void serverReachesThePhone()
    {
        QFETCH(bool, tls);
        QFETCH(bool, serversConnection);
        StreamSipPeer pbx(tls);
        QVERIFY(pbx.listen());
        Phone p = makePhoneAt(pbx.port(), tls);
        QVERIFY(registerAtPeer(p, pbx, kAccountRealm));
        const QByteArray contact = headerOf(registersAt(pbx).last(), "Contact");
        QVERIFY2(contact.contains(tls ? ";transport=tls>" : ";transport=tcp>"), contact.constData());
        const quint16 contactPort = uriPortOf(contact);
        QVERIFY(contactPort != 0);

        StreamSipPeer server(tls);
        if (serversConnection)
            QVERIFY(server.connectTo(contactPort, QHostAddress::LocalHost));
        PeerBase &via = serversConnection ? static_cast<PeerBase &>(server) : pbx;
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        QSignalSpy established(p.relay.get(), &Relay::established);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        const QByteArray sdp = kSdpHead + "c=IN IP4 127.0.0.1\r\n" + kSdpAudio;
        const QByteArray invite = streamRequest("INVITE", tls, pbx.port(), sdp);
        via.send(invite, 0);
        QVERIFY(waitCount(incoming, 1));
        const int line = incoming.first().at(0).toInt();
        QCOMPARE(p->answerAudioCall(line), 0);
        const QByteArray ok = via.responseTo(callIdOf(invite));
        QVERIFY2(ok.startsWith("SIP/2.0 200"), ok.constData());
        RawCall call{callIdOf(invite), toTagOf(ok), pbx.port(), line};
        QByteArray ack = inDialog(call, "ACK", 1, pbx.port());
        via.send(ack.replace("SIP/2.0/UDP", tls ? "SIP/2.0/TLS" : "SIP/2.0/TCP"), 0);
        QVERIFY(waitCount(established, 1));
        QByteArray bye = inDialog(call, "BYE", 2, pbx.port());
        via.send(bye.replace("SIP/2.0/UDP", tls ? "SIP/2.0/TLS" : "SIP/2.0/TCP"), 0);
        QVERIFY(via.responseTo(call.callId, 10000, "2 BYE").startsWith("SIP/2.0 200"));
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(terminated.first().at(0).toInt(), line);

        StreamSipPeer stranger(tls);
        QVERIFY(stranger.connectTo(contactPort, QHostAddress(QStringLiteral("127.0.0.2"))));
        const QByteArray strange = streamRequest("INVITE", tls, pbx.port(), sdp);
        stranger.send(strange, 0);
        const QByteArray refused = stranger.responseTo(callIdOf(strange));
        QVERIFY2(refused.startsWith("SIP/2.0 403"), refused.constData());

        // The PBX's address over another transport is somebody else: UDP
        // from a port of its own, and plain TCP beside the phone on TLS.
        SipPeer datagrams;
        QVERIFY(datagrams.bind());
        const QByteArray overUdp = sipRequest("INVITE", datagrams.port(), QByteArray(), sdp);
        datagrams.send(overUdp, sipPortOf(p));
        QVERIFY(datagrams.responseTo(callIdOf(overUdp)).startsWith("SIP/2.0 403"));
        if (tls) {
            StreamSipPeer plain(false);
            const QString tcp = p->getLocalSipAddress(VDK::TransportTcp);
            QVERIFY(plain.connectTo(quint16(tcp.section(QLatin1Char(':'), 1).toUInt()), QHostAddress::LocalHost));
            const QByteArray overTcp = streamRequest("INVITE", false, pbx.port(), sdp);
            plain.send(overTcp, 0);
            QVERIFY(plain.responseTo(callIdOf(overTcp)).startsWith("SIP/2.0 403"));
        }
        QCOMPARE(incoming.count(), 1);
        QCOMPARE(p->getNumberOfBusyLines(), 0);
    }

    // Over TLS the phone takes a server's connection with an identity of
    // its own, kept in its certificate folder (a folder and a file only its
    // owner may open) and used again by the next engine; an expired one is
    // made anew. A file there that is not an identity, or a folder, is left
    // as it is, and a new identity serves the run.
    void tlsIdentity_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("kept");
        QTest::newRow("none yet") << QStringLiteral("none") << true;
        QTest::newRow("an expired one") << QStringLiteral("expired") << true;
        QTest::newRow("other bytes") << QStringLiteral("bytes") << false;
        QTest::newRow("a folder") << QStringLiteral("folder") << false;
    }
    void tlsIdentity()
    {
        QFETCH(QString, before);
        QFETCH(bool, kept);
        QTemporaryDir certs;
        QVERIFY(certs.isValid());
        const QString path = certs.filePath(QStringLiteral("softphone/identity.pem"));
        QByteArray old;
        if (before != QLatin1String("none"))
            QVERIFY(QDir(certs.path()).mkpath(before == QLatin1String("folder") ? path : QStringLiteral("softphone")));
        if (before == QLatin1String("expired") || before == QLatin1String("bytes")) {
            old = before == QLatin1String("expired") ? expiredIdentity() : QByteArray("-----BEGIN \x01\x02 not PEM\n");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        // What a server connecting to the phone's TLS port is shown.
        auto presented = [](Phone &p) {
            StreamSipPeer server(true);
            const QString laddr = p->getLocalSipAddress(VDK::TransportTls);
            if (!server.connectTo(quint16(laddr.section(QLatin1Char(':'), 1).toUInt()), QHostAddress::LocalHost))
                return QSslCertificate();
            return qobject_cast<QSslSocket *>(server.conn)->peerCertificate();
        };
        QSslCertificate first;
        {
            Phone p = makePhone(VDK::TransportTls, kSipPassword, certs.path());
            first = presented(p);
            QVERIFY(!first.isNull());
        }
        const QFileInfo info(path);
        if (!kept) {
            if (before == QLatin1String("folder")) {
                QVERIFY(info.isDir());
            } else {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), old);
            }
            return;
        }
        QVERIFY(info.isFile());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pem = f.readAll();
        QVERIFY(pem != old);
        QCOMPARE(QSslCertificate(pem, QSsl::Pem), first);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        if (before == QLatin1String("none")) {
            QCOMPARE(::stat(QFile::encodeName(info.absolutePath()).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }
        Phone again = makePhone(VDK::TransportTls, kSipPassword, certs.path());
        QCOMPARE(presented(again), first);

        // Another phone's identity has a name of its own: a server that
        // trusts both verifies each.
        QTemporaryDir otherCerts;
        QVERIFY(otherCerts.isValid());
        Phone other = makePhone(VDK::TransportTls, kSipPassword, otherCerts.path());
        const QSslCertificate second = presented(other);
        QVERIFY(!second.isNull() && second != first);
        QVERIFY(first.subjectInfo(QSslCertificate::CommonName) != second.subjectInfo(QSslCertificate::CommonName));
        QVERIFY(bothTrustedVerify(first, second));
    }

    // Over TCP and TLS the registrar's connection is watched while the
    // phone is registered: dropped (the PBX restarted, having forgotten
    // the binding), the phone registers again at once over a new one. Lost
    // again soon after, the next registration waits as a failed one does.
    void registrationFollowsItsConnection_data() { eachStreamTransport(); }
    void registrationFollowsItsConnection()
    {
        QFETCH(bool, tls);
        EngineLog log(10); // errors, as the client writes them
        QVERIFY(log.isValid());
        StreamSipPeer pbx(tls);
        QVERIFY(pbx.listen());
        Phone p = makePhoneAt(pbx.port(), tls, QString(), log.config);
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        QVERIFY(registerAtPeer(p, pbx, kAccountRealm));
        QByteArray current = registersAt(pbx).last();
        QSet<QByteArray> made{callIdOf(current)}; // the registrations so far

        // The binding is withdrawn (over the new connection), then a new
        // registration asks again: it becomes the current one.
        auto registersAgain = [&](int registered) {
            QByteArray withdrawal, fresh;
            if (!waitFor([&] {
                    for (const QByteArray &r : registersAt(pbx)) {
                        if (expiresOf(r) == 0 && callIdOf(r) == callIdOf(current))
                            withdrawal = r;
                    }
                    return !withdrawal.isEmpty();
                }))
                return false;
            grantRegistration(pbx, withdrawal, 0, 0);
            if (!waitFor([&] {
                    for (const QByteArray &r : registersAt(pbx)) {
                        if (expiresOf(r) == 3600 && !made.contains(callIdOf(r)))
                            fresh = r;
                    }
                    return !fresh.isEmpty();
                }))
                return false;
            grantRegistration(pbx, fresh, 3600, 0);
            current = fresh;
            made.insert(callIdOf(fresh));
            return waitCount(ok, registered);
        };
        auto logged = [&](const QByteArray &text) {
            QFile f(log.path());
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
        };
        pbx.drop();
        QVERIFY(registersAgain(2));
        QVERIFY(logged("the registrar's connection is lost ("));
        QVERIFY(pbx.sync(0)); // over the new connection

        pbx.drop();
        QVERIFY(waitFor([&] { return logged("the registrar's connection is lost again ("); }));
        QVERIFY(!pbx.server->hasPendingConnections());
        m_clock.advance(45001);
        QVERIFY(registersAgain(3));
        QVERIFY(fail.isEmpty());
    }

    // The PBX restarts: its connection drops, and it is not back yet when
    // the phone registers again at once. That failure is a registration's
    // like any other, over TLS too (not a failed TLS negotiation), and is
    // tried again after the wait: the PBX, back on its port, takes the new
    // registration.
    void registrarAwayIsTriedAgain_data() { eachStreamTransport(); }
    void registrarAwayIsTriedAgain()
    {
        QFETCH(bool, tls);
        StreamSipPeer pbx(tls);
        QVERIFY(pbx.listen());
        const quint16 port = pbx.port();
        Phone p = makePhoneAt(port, tls);
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        QSignalSpy tlsFail(p.relay.get(), &Relay::tlsFail);
        QVERIFY(registerAtPeer(p, pbx, kAccountRealm));
        const QByteArray first = registersAt(pbx).last();

        pbx.server->close();
        pbx.drop();
        QVERIFY(waitCount(fail, 1));
        QVERIFY(tlsFail.isEmpty());
        QVERIFY(pbx.listen(port));
        m_clock.advance(45001);
        QByteArray fresh;
        QVERIFY(waitFor([&] {
            for (const QByteArray &r : registersAt(pbx)) {
                if (callIdOf(r) != callIdOf(first))
                    fresh = r;
            }
            return !fresh.isEmpty();
        }));
        QCOMPARE(expiresOf(fresh), 3600);
        grantRegistration(pbx, fresh, 3600, 0);
        QVERIFY(waitCount(ok, 2));
        QCOMPARE(fail.count(), 1);
        QVERIFY(tlsFail.isEmpty());
    }

    // The PBX is reconfigured while the phone is registered: its proxy
    // challenges the next call's INVITE for a realm that is not the
    // account's, or for one our side would not take for the account's (300
    // bytes). The phone registers again at once (one REGISTER, no wait for
    // its refresh) to learn the realm from its registrar, whose answer
    // decides what the call's end says. When the registrar names the new
    // realm, the call's INVITE goes again and is authorised in it, without a
    // second dial; when the registrar keeps the account's realm, the call
    // ends with the credentials withheld by our side while the phone stays
    // registered; when the registrar names the realm our side declines, the
    // registration fails as ours and so does the call; when the registrar
    // refuses the registration, the call ends with that refusal and the
    // phone is not registered.
    void proxyNamesAnotherRealm_data()
    {
        QTest::addColumn<QByteArray>("proxyRealm");
        QTest::addColumn<QByteArray>("registrarRealm"); // empty: the registrar refuses the REGISTER (403)
        QTest::addColumn<bool>("callGoes");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("registration"); // the registration's failure; 0: registered
        const QByteArray quarto = "quarto", declined(300, 'r');
        const int withheld = VDK::CredentialsWithheld;
        QTest::newRow("the registrar names it too: the call goes") << quarto << quarto << true << 0 << 0;
        QTest::newRow("the registrar keeps the account's realm: withheld")
            << quarto << kAccountRealm << false << withheld << 0;
        QTest::newRow("the registrar refuses the registration")
            << quarto << QByteArray() << false << VDK::registrationRefusedCode(403) << 403;
        QTest::newRow("a realm of 300 bytes, the registrar keeps the account's: withheld")
            << declined << kAccountRealm << false << withheld << 0;
        QTest::newRow("a realm of 300 bytes, the registrar names it too: declined")
            << declined << declined << false << withheld << int(VDK::RegistrationDeclined);
    }
    void proxyNamesAnotherRealm()
    {
        QFETCH(QByteArray, proxyRealm);
        QFETCH(QByteArray, registrarRealm);
        QFETCH(bool, callGoes);
        QFETCH(int, failure);
        QFETCH(int, registration);
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port(), pbx.port());
        const quint16 port = sipPortOf(p);
        QVERIFY(registerAtPeer(p, pbx, kAccountRealm));
        const QByteArray firstRegistration = callIdOf(registersAt(pbx).first());
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        QSignalSpy established(p.relay.get(), &Relay::established);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QSignalSpy sipError(p.relay.get(), &Relay::sipError);

        const int line = p->startAudioCall(QStringLiteral("203@127.0.0.1"));
        QVERIFY(line >= 0);
        const QByteArray invite = pbx.requestOf("INVITE", QByteArray());
        QVERIFY(!invite.isEmpty());
        pbx.challenge(invite, 407, proxyRealm, port);

        // At once: the binding withdrawn, then a REGISTER of its own.
        QByteArray withdrawal, next;
        QVERIFY(waitFor([&] {
            for (const QByteArray &r : registersAt(pbx)) {
                if (expiresOf(r) == 0)
                    withdrawal = r;
            }
            return !withdrawal.isEmpty();
        }));
        QCOMPARE(callIdOf(withdrawal), firstRegistration);
        grantRegistration(pbx, withdrawal, 0, port);
        QVERIFY(waitFor([&] {
            for (const QByteArray &r : registersAt(pbx)) {
                if (callIdOf(r) != firstRegistration)
                    next = r;
            }
            return !next.isEmpty();
        }));
        QVERIFY(!next.contains("Authorization:"));
        if (registrarRealm.isEmpty()) {
            pbx.answer(next, "403 Forbidden", port);
        } else {
            pbx.challenge(next, 401, registrarRealm, port);
            if (registration == 0) {
                QByteArray answered;
                QVERIFY(waitFor([&] {
                    answered = pbx.credentialed("REGISTER", callIdOf(next)).value(0);
                    return !answered.isEmpty();
                }));
                QVERIFY(answered.contains("realm=\"" + registrarRealm + '"'));
                grantRegistration(pbx, answered, 3600, port);
                QVERIFY(waitCount(ok, 1));
            }
        }

        if (registration == 0) {
            // The call's INVITE goes again, on its line, challenged in turn.
            QByteArray again;
            QVERIFY(waitFor([&] {
                pbx.read();
                for (const QByteArray &r : qAsConst(pbx.requests)) {
                    if (r.startsWith("INVITE ") && callIdOf(r) != callIdOf(invite))
                        again = r;
                }
                return !again.isEmpty();
            }));
            pbx.challenge(again, 407, proxyRealm, port);
            if (callGoes) {
                QByteArray authorised;
                QVERIFY(waitFor([&] {
                    authorised = pbx.credentialed("INVITE", callIdOf(again)).value(0);
                    return !authorised.isEmpty();
                }));
                QVERIFY(authorised.contains("realm=\"" + proxyRealm + '"'));
                pbx.respondToInvite(authorised, "200 OK", port);
                QVERIFY(waitCount(established, 1));
                QCOMPARE(established.first().at(0).toInt(), line);
            } else {
                QVERIFY(pbx.sync(port));
                QVERIFY(pbx.credentialed("INVITE", callIdOf(again)).isEmpty());
            }
        }
        if (!callGoes) {
            QVERIFY(waitCount(sipError, 1));
            QCOMPARE(sipError.first().at(0).toInt(), line);
            QCOMPARE(sipError.first().at(1).toInt(), failure);
            QVERIFY(waitCount(terminated, 1));
            QCOMPARE(p->getNumberOfBusyLines(), 0);
        }
        // The state reported is the registrar's answer, once; nothing more
        // went to the registrar, nor with credentials to the proxy.
        QVERIFY(pbx.sync(port));
        QCOMPARE(ok.count(), registration == 0 ? 1 : 0);
        QCOMPARE(fail.count(), registration == 0 ? 0 : 1);
        if (!fail.isEmpty())
            QCOMPARE(fail.first().at(1).toInt(), registration);
        QSet<QByteArray> registrations;
        for (const QByteArray &r : registersAt(pbx))
            registrations.insert(callIdOf(r));
        QCOMPARE(registrations.size(), 2);
        if (registration == VDK::RegistrationDeclined)
            QVERIFY(pbx.credentialed("REGISTER", callIdOf(next)).isEmpty());
        QCOMPARE(callGoes, sipError.isEmpty());
        QCOMPARE(sipError.count(), callGoes ? 0 : 1);
        QCOMPARE(terminated.count(), callGoes ? 0 : 1);
    }

    // A registrar whose challenge names a realm of 4,000 bytes: our side
    // does not answer it, and says so as its own decision (not as the
    // registrar's refusal), once in the log, at each attempt to the client.
    // The attempts go on under the usual back-off.
    void declinedRealmIsToldAsOurs()
    {
        EngineLog log(100);
        QVERIFY(log.isValid());
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port(), 0, log.config);
        const quint16 port = sipPortOf(p);
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        const QByteArray realm(4000, 'r');
        QCOMPARE(p->registerSipAccount(0), 0);
        for (int attempt = 0; attempt < 2; ++attempt) {
            QByteArray request;
            QVERIFY(waitFor([&] {
                request = registersAt(pbx).value(attempt);
                return !request.isEmpty();
            }));
            pbx.challenge(request, 401, realm, port);
            QVERIFY(waitCount(fail, attempt + 1));
            QCOMPARE(fail.at(attempt).at(1).toInt(), int(VDK::RegistrationDeclined));
            QVERIFY2(fail.at(attempt).at(2).toString().contains(QLatin1String("4000 bytes")),
                     qPrintable(fail.at(attempt).at(2).toString()));
            m_clock.advance(46000); // past the first retry's wait
        }
        QVERIFY(pbx.sync(port));
        const QList<QByteArray> registers = registersAt(pbx);
        QCOMPARE(registers.size(), 2);
        for (const QByteArray &r : registers)
            QVERIFY2(!r.contains("Authorization:"), r.constData());
        QVERIFY(ok.isEmpty());

        QFile logFile(log.path());
        QList<QByteArray> states;
        if (logFile.open(QIODevice::ReadOnly)) {
            for (const QByteArray &text : logFile.readAll().split('\n')) {
                if (text.contains("regist") || text.contains("realm"))
                    states << text;
            }
        }
        QCOMPARE(states.size(), 1);
        QVERIFY2(states.first().contains("registration not answered: the registrar's realm is 4000 bytes long"),
                 states.first().constData());
    }

    // A registrar's 200 that holds no binding of ours (0 s, our Contact
    // missing, another phone's only), or one too short to be kept (1 s:
    // refreshed every 0.9 s), is a failed registration: not reported as
    // registered, and tried again after the back-off of any failure on the
    // engine's clock, so a minute brings at most a handful of REGISTERs;
    // the engine's log has one line for the state. A binding held for an
    // hour is registered, confirmed each time it is asked for, with one line
    // in the log.
    void registrationGrantingNothingFails_data()
    {
        QTest::addColumn<QByteArray>("contact"); // "ours": the REGISTER's own Contact
        QTest::addColumn<QByteArray>("expires"); // the Expires header, when any
        QTest::addColumn<bool>("registered");
        QTest::newRow("0 s, Contact ;expires=0 and Expires: 0")
            << QByteArray("ours;expires=0") << QByteArray("0") << false;
        QTest::newRow("our Contact missing") << QByteArray() << QByteArray() << false;
        QTest::newRow("another phone's Contact only")
            << QByteArray("<sip:201@10.0.0.9:5060>;expires=3600") << QByteArray("3600") << false;
        QTest::newRow("1 s") << QByteArray("ours;expires=1") << QByteArray() << false;
        QTest::newRow("an hour") << QByteArray("ours;expires=3600") << QByteArray() << true;
    }
    void registrationGrantingNothingFails()
    {
        QFETCH(QByteArray, contact);
        QFETCH(QByteArray, expires);
        QFETCH(bool, registered);
        EngineLog log(100);
        QVERIFY(log.isValid());
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port(), 0, log.config);
        const quint16 port = sipPortOf(p);
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        // Every REGISTER gets the row's 200 at once; a withdrawal the 200
        // any registrar gives it.
        QSet<QByteArray> answered;
        auto answerAll = [&] {
            for (const QByteArray &r : registersAt(pbx)) {
                const QByteArray key = callIdOf(r) + ' ' + headerOf(r, "CSeq");
                if (answered.contains(key))
                    continue;
                answered.insert(key);
                if (expiresOf(r) == 0) {
                    grantRegistration(pbx, r, 0, port);
                    continue;
                }
                QByteArray reply = "SIP/2.0 200 OK\r\n";
                for (const char *name : {"Via", "From", "To", "Call-ID", "CSeq"})
                    reply += QByteArray(name) + ": " + headerOf(r, name) + "\r\n";
                const QByteArray ours = headerOf(r, "Contact");
                if (!contact.isEmpty())
                    reply +=
                        "Contact: " + QByteArray(contact).replace("ours", ours.left(ours.indexOf('>') + 1)) + "\r\n";
                if (!expires.isEmpty())
                    reply += "Expires: " + expires + "\r\n";
                pbx.send(reply + "Content-Length: 0\r\n\r\n", port);
            }
        };
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitFor([&] {
            answerAll();
            return !ok.isEmpty() || !fail.isEmpty();
        }));
        // A minute on the engine's clock, a second at a time.
        for (int second = 0; second < 60; ++second) {
            m_clock.advance(1000);
            QVERIFY(pbx.sync(port));
            answerAll();
        }
        if (!registered) {
            // The retry due within the minute (30 to 45 s after the failure)
            // came, and failed.
            QVERIFY(waitFor([&] {
                answerAll();
                return fail.count() >= 2;
            }));
        }
        QVERIFY(pbx.sync(port));
        answerAll();
        QVERIFY(pbx.sync(port));
        const int registers = registersAt(pbx).size();
        QVERIFY2(registers <= 5, qPrintable(QString::number(registers)));
        QCOMPARE(ok.count(), registered ? 1 : 0);
        QVERIFY(registered || fail.first().at(1).toInt() == 200);
        if (registered) {
            // Asked for again: confirmed, the log has nothing new.
            QCOMPARE(p->registerSipAccount(0), 0);
            QVERIFY(waitCount(ok, 2));
        }

        QFile logFile(log.path());
        QList<QByteArray> states;
        if (logFile.open(QIODevice::ReadOnly)) {
            for (const QByteArray &text : logFile.readAll().split('\n')) {
                if (text.contains("registration failed") || text.contains("registered"))
                    states << text;
            }
        }
        QCOMPARE(states.size(), 1);
        QVERIFY2(states.first().contains(registered ? "registered: " : "registration failed: "),
                 states.first().constData());
    }

    // The simulated PBX as a forking proxy, over UDP and TCP: another
    // branch answers the phone's call as it is cancelled, after the 487,
    // or after the far end answered. Its answer gets an ACK and a BYE; the
    // call itself goes on as it would without it.
    void forkedAnswerThroughThePbx_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<int>("when");
        QTest::addColumn<int>("delayMs");
        for (const int transport : {int(VDK::TransportUdp), int(VDK::TransportTcp)}) {
            const char *tp = transport == VDK::TransportUdp ? "udp" : "tcp";
            QTest::addRow("%s, before the 487", tp) << transport << int(SipForkAnswer::BeforeFinal) << 0;
            QTest::addRow("%s, 30 ms after the 487", tp) << transport << int(SipForkAnswer::AfterFinal) << 30;
            QTest::addRow("%s, 1.5 s after the 487", tp) << transport << int(SipForkAnswer::AfterFinal) << 1500;
            QTest::addRow("%s, after the answer", tp) << transport << int(SipForkAnswer::AfterAnswer) << 300;
        }
    }
    void forkedAnswerThroughThePbx()
    {
        QFETCH(int, transport);
        QFETCH(int, when);
        QFETCH(int, delayMs);
        const bool answered = SipForkAnswer(when) == SipForkAnswer::AfterAnswer;
        m_sim->setAnswerDelay(answered ? 300 : 60000);
        m_sim->setSipForkAnswer(SipForkAnswer(when), delayMs);
        Phone p = makePhone(transport);
        QVERIFY(registerPhone(p));
        QSignalSpy ringing(p.relay.get(), &Relay::ringing);
        QSignalSpy established(p.relay.get(), &Relay::established);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        const int line = p->startAudioCall(QStringLiteral("0611111111@127.0.0.1"));
        QVERIFY(line >= 0);
        if (answered) {
            QVERIFY(waitCount(established, 1));
        } else {
            QVERIFY(waitCount(ringing, 1));
            QCOMPARE(p->cancelUnansweredCall(line), 0);
            QVERIFY(waitCount(terminated, 1));
        }
        QList<SipForkRecord> forks;
        QVERIFY(waitFor([&] {
            forks = m_sim->sipForkAnswers();
            return forks.size() == 1 && forks.first().acks >= 1 && forks.first().byes == 1;
        }));
        QVERIFY(m_sim->sipByeAnswers().isEmpty()); // the far end itself sent no BYE
        QCOMPARE(p->getNumberOfBusyLines(), answered ? 1 : 0);
        if (answered) {
            QVERIFY(terminated.isEmpty());
            QCOMPARE(m_sim->activeCallCount(), 1);
            QCOMPARE(p->abortCall(line), 0);
            QVERIFY(waitCount(terminated, 1));
        } else {
            QVERIFY(established.isEmpty());
        }
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
        QCOMPARE(m_sim->sipForkAnswers().first().byes, 1);
    }

    // Refusing a call the user has just answered (its ACK not come yet)
    // ends it with BYE once the answer is acknowledged.
    void refusingAnAnsweredCallEndsIt()
    {
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port());
        const quint16 port = sipPortOf(p);
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        const QByteArray invite =
            sipRequest("INVITE", pbx.port(), QByteArray(), kSdpHead + "c=IN IP4 127.0.0.1\r\n" + kSdpAudio);
        const QByteArray callId = callIdOf(invite);
        pbx.send(invite, port);
        QVERIFY(waitCount(incoming, 1));
        const int line = incoming.first().at(0).toInt();
        QCOMPARE(p->answerAudioCall(line), 0);
        const QByteArray ok = pbx.responseTo(callId);
        QVERIFY(ok.startsWith("SIP/2.0 200"));
        QCOMPARE(p->refuseCall(line), 0);
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(p->getNumberOfBusyLines(), 0);
        RawCall call;
        call.callId = callId;
        const QByteArray to = headerOf(ok, "To");
        call.phoneTag = to.mid(to.indexOf(";tag=") + 5);
        call.contactPort = pbx.port();
        pbx.send(inDialog(call, "ACK", 1, pbx.port()), port);
        const QByteArray bye = pbx.requestOf("BYE", callId);
        QVERIFY(!bye.isEmpty());
        pbx.answer(bye, "200 OK", port);
        QVERIFY(pbx.sync(port));
        QCOMPARE(terminated.count(), 1);
    }

    void incomingCall_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("answered") << true;
        QTest::newRow("refused") << false;
    }
    void incomingCall()
    {
        QFETCH(bool, answer);
        QVERIFY(loginCti());
        QSignalSpy ctiIn(m_cti.get(), &CtiLib::sigIncomingCall);
        QSignalSpy ctiAns(m_cti.get(), &CtiLib::sigAnsweredCall);
        QSignalSpy ctiEnd(m_cti.get(), &CtiLib::sigFinishedCall);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        QSignalSpy established(p.relay.get(), &Relay::established);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        const QString uid =
            m_sim->injectIncomingCall(QStringLiteral("0298765432"), kExten, QString(), QStringLiteral("Mario Rossi"));
        QVERIFY(!uid.isEmpty());
        QVERIFY(waitCount(incoming, 1));
        const int line = incoming.first().at(0).toInt();
        QVERIFY(incoming.first().at(1).toString().contains(QLatin1String("0298765432")));
        QVERIFY(incoming.first().at(1).toString().contains(QLatin1String("Mario Rossi")));
        QVERIFY(waitCount(ctiIn, 1));
        if (answer) {
            QCOMPARE(p->answerAudioCall(line), 0);
            QVERIFY(waitCount(established, 1));
            QVERIFY(waitCount(ctiAns, 1));
            QCOMPARE(p->abortCall(line), 0);
        } else {
            QCOMPARE(p->refuseCall(line), 0);
        }
        QVERIFY(waitCount(terminated, 1));
        QVERIFY(waitCount(ctiEnd, 1));
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
    }

    // The simulated PBX reaches the phone over each transport as a server
    // on the same stack does (over TCP and TLS by a connection of its own
    // to the Contact the phone registered, from a port of its choosing): a
    // call in rings, is answered and ends with the far end's BYE; a call out
    // is held and taken back by the far end; a blind transfer completes on
    // the PBX's NOTIFY and the line closes.
    void pbxReachesThePhone_data() { eachTransport(); }
    void pbxReachesThePhone()
    {
        QFETCH(int, transport);
        Phone p = makePhone(transport);
        QVERIFY(registerPhone(p));
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        QSignalSpy established(p.relay.get(), &Relay::established);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QVERIFY(!m_sim->injectIncomingCall(QStringLiteral("0298765432"), kExten).isEmpty());
        QVERIFY(waitCount(incoming, 1));
        const int line = incoming.first().at(0).toInt();
        QCOMPARE(p->answerAudioCall(line), 0);
        QVERIFY(waitCount(established, 1));
        const QString uid = m_sim->sipCallOf(kExten);
        // The PBX has the call as answered (its lamp shows 201 busy).
        QVERIFY(waitFor([&] { return m_sim->data().extensions.value(kExten).blf == CTILIB::BlfInUse; }));
        QCOMPARE(m_sim->hangup(uid), 1);
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(terminated.first().at(0).toInt(), line);

        const int out = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(out >= 0);
        const QString outUid = m_sim->sipCallOf(kExten);
        QVERIFY(waitFor([&] { return m_sim->sipHold(outUid, true); }));
        QVERIFY(waitFor([&] { return p->getLineOnHoldStatus(out) == VDK::LineRemoteOnHold; }));
        QVERIFY(waitFor([&] { return m_sim->sipHold(outUid, false); }));
        QVERIFY(waitFor([&] { return p->getLineOnHoldStatus(out) == VDK::LineFullDuplex; }));
        QCOMPARE(p->redirectEstablishedCallToSipAddress(out, QStringLiteral("sip:0655555555@127.0.0.1")), 0);
        QVERIFY(waitCount(terminated, 2));
        QCOMPARE(terminated.at(1).at(0).toInt(), out);
        QCOMPARE(p->getNumberOfBusyLines(), 0);
    }

    void callerHangsUpBeforeAnswer()
    {
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        QSignalSpy canceled(p.relay.get(), &Relay::canceled);
        const QString uid = m_sim->injectIncomingCall(QStringLiteral("0298765432"), kExten);
        QVERIFY(waitCount(incoming, 1));
        QCOMPARE(m_sim->hangup(uid), 1);
        QVERIFY(waitCount(canceled, 1));
        QCOMPARE(canceled.first().at(0).toInt(), incoming.first().at(0).toInt());
        QCOMPARE(p->getNumberOfBusyLines(), 0);
    }

    void holdAndRetrieve()
    {
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        QSignalSpy ok(p.relay.get(), &Relay::holdOk);
        QCOMPARE(p->setLineOnHoldStatus(line, VDK::LineInactive), 0);
        QVERIFY(waitCount(ok, 1));
        QCOMPARE(p->getLineOnHoldStatus(line), VDK::LineInactive);
        QCOMPARE(p->setLineOnHoldStatus(line, VDK::LineFullDuplex), 0);
        QVERIFY(waitCount(ok, 2));
        QCOMPARE(p->getLineOnHoldStatus(line), VDK::LineFullDuplex);
        // The far end holds us.
        QVERIFY(waitFor([this] { return m_sim->sipHold(m_sim->sipCallOf(kExten), true); }));
        QVERIFY(waitFor([&] { return p->getLineOnHoldStatus(line) == VDK::LineRemoteOnHold; }));
    }

    void dtmf_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("rfc4733") << int(VDK::DtmfRfc4733);
        QTest::newRow("sip info") << int(VDK::DtmfSipInfo);
    }
    void dtmf()
    {
        QFETCH(int, mode);
        Phone p = makePhone();
        QCOMPARE(p->setDtmfDeliveryMode(mode), 0);
        QVERIFY(registerPhone(p));
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        const QString uid = m_sim->sipCallOf(kExten);
        for (char c : {'1', '2', '#', '*'})
            QCOMPARE(p->sendDtmf(line, c, 140), 0);
        QVERIFY(p->sendDtmf(line, 'x', 140) < 0);
        QVERIFY2(waitFor([&] { return m_sim->sipReceivedDigits(uid) == QLatin1String("12#*"); }),
                 qPrintable(m_sim->sipReceivedDigits(uid)));
    }

    // Service codes dialled as DTMF act on the call: recording (*1) and
    // park (#8), which ends the softphone's call.
    void serviceCodesAsDtmf()
    {
        QVERIFY(loginCti());
        QSignalSpy ctiEnd(m_cti.get(), &CtiLib::sigFinishedCall);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        const QString uid = m_sim->sipCallOf(kExten);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        for (char c : {'*', '1'})
            QCOMPARE(p->sendDtmf(line, c, 100), 0);
        QVERIFY(waitFor([&] { return m_sim->isSipRecording(uid); }));
        for (char c : {'#', '8'})
            QCOMPARE(p->sendDtmf(line, c, 100), 0);
        QVERIFY(waitCount(terminated, 1));
        QVERIFY(waitCount(ctiEnd, 1));
        QCOMPARE(ctiEnd.first().at(0).value<FinishedCallEvent>().reason, QStringLiteral("PARKED"));
    }

    void fourLinesAndNoMore()
    {
        m_sim->setAnswerDelay(60000);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QSignalSpy ringing(p.relay.get(), &Relay::ringing);
        QSet<int> lines;
        for (int i = 0; i < 4; ++i) {
            const int line = p->startAudioCall(QStringLiteral("061000000%1@127.0.0.1").arg(i));
            QVERIFY(line >= 0 && line < 4);
            lines << line;
        }
        QCOMPARE(lines.size(), 4);
        QCOMPARE(p->startAudioCall(QStringLiteral("0610000009@127.0.0.1")), int(VDK::ErrNoFreeLine));
        QCOMPARE(p->getNumberOfFreeLines(), 0);
        QVERIFY(waitCount(ringing, 4));
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 4; }));
        for (int line : lines)
            QCOMPARE(p->abortCall(line), 0);
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
    }

    void blindTransfer()
    {
        QVERIFY(loginCti());
        QSignalSpy ctiEnd(m_cti.get(), &CtiLib::sigFinishedCall);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QCOMPARE(p->redirectEstablishedCallToSipAddress(line, QStringLiteral("sip:0655555555@127.0.0.1")), 0);
        QVERIFY(waitCount(terminated, 1));
        QVERIFY(waitCount(ctiEnd, 1));
        QCOMPARE(ctiEnd.first().at(0).value<FinishedCallEvent>().reason, QStringLiteral("TRANSFERRED"));
    }

    void attendedTransfer()
    {
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        const int first = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(first >= 0);
        QCOMPARE(p->setLineOnHoldStatus(first, VDK::LineOnHold), 0);
        const int second = callAnswered(p, QStringLiteral("0687654321"));
        QVERIFY(second >= 0 && second != first);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QTRY_COMPARE(p->getLineOnHoldStatus(first), VDK::LineOnHold);
        QCOMPARE(p->bridgeLinesRemotely(first, second), 0);
        QVERIFY(waitCount(terminated, 2));
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
        QCOMPARE(p->getNumberOfBusyLines(), 0);
    }

    // A number that answers 183 with early media: session progress, the far
    // end's tone before the answer.
    void earlyMedia()
    {
        m_sim->setAnswerDelay(60000);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QSignalSpy progress(p.relay.get(), &Relay::progress);
        const int line = p->startAudioCall(QStringLiteral("0612345183@127.0.0.1"));
        QVERIFY(line >= 0);
        QVERIFY(waitCount(progress, 1));
        QCOMPARE(progress.first().at(0).toInt(), line);
        const int spk = p->getAudioOutputDevice(QStringLiteral("capture to WAV file"));
        QCOMPARE(p->connectLineToDevice(line, spk), 0);
        QVERIFY(waitFor([&] {
            return lastSecondTone(readWavSamples(m_devices.filePath(QStringLiteral("capture.wav"))), 1000) > 0.5;
        }));
        QCOMPARE(p->cancelUnansweredCall(line), 0);
    }

    // A ringing call forwarded by the softphone (302) rings the new number.
    void forwardRingingCall()
    {
        QVERIFY(loginCti());
        QSignalSpy ctiEnd(m_cti.get(), &CtiLib::sigFinishedCall);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        m_sim->injectIncomingCall(QStringLiteral("0298765432"), kExten);
        QVERIFY(waitCount(incoming, 1));
        const int line = incoming.first().at(0).toInt();
        QCOMPARE(p->redirectIncomingCallToSipAddress(line, QStringLiteral("0677777777@127.0.0.1")), 0);
        QVERIFY(waitCount(terminated, 1));
        QVERIFY(waitCount(ctiEnd, 1));
        QCOMPARE(ctiEnd.first().at(0).value<FinishedCallEvent>().reason, QStringLiteral("REDIRECTED"));
    }

    void doNotDisturbRefusesCalls()
    {
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QCOMPARE(p->enableDoNotDisturb(true), 0);
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        m_sim->injectIncomingCall(QStringLiteral("0298765432"), kExten);
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
        QVERIFY(incoming.isEmpty());
    }

    // With the threshold set and the far end silent (no RTP), the line is
    // hung up.
    void missingMediaHangsUp()
    {
        m_sim->setSipPlayTone(-1);
        Phone p = makePhone();
        QCOMPARE(p->shutdown(), 0);
        p = Phone();
        p.engine.reset(new VDKQtEngine(VDKLogConfig(), m_clock));
        p.relay.reset(new Relay(p.engine.get()));
        p->setDefaultSipProxy(QStringLiteral("127.0.0.1"), m_sim->sipPort(), 0);
        p->setDefaultSipRegistrar(QStringLiteral("127.0.0.1"), m_sim->sipPort(), 0);
        p->addSipAccount(kExten, kSipPassword, kExten);
        QCOMPARE(p->setWarningThresholdForMissingMedia(1), 0);
        QCOMPARE(p->hangupWhenMediaMissingOverThreshold(true), 0);
        QCOMPARE(p->init(), 0);
        QVERIFY(registerPhone(p));
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        QVERIFY(waitCount(terminated, 1));
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
    }

    // A one-shot file device played into an output reports its end; a
    // looping one goes on.
    void fileDevices()
    {
        Phone p = makePhone();
        const QString shortWav = m_devices.filePath(QStringLiteral("short.wav"));
        QVERIFY(writeToneWav(shortWav, 800, 300));
        const int once = p->getFileInputDevice(shortWav, false);
        const int loop = p->getFileInputDevice(shortWav, true);
        QVERIFY(once >= 0 && loop >= 0 && once != loop);
        const int spk = p->getAudioOutputDevice(QStringLiteral("capture to WAV file"));
        QSignalSpy finished(p.relay.get(), &Relay::fileFinished);
        QCOMPARE(p->connectDevices(once, spk), 0);
        QVERIFY(waitCount(finished, 1));
        QCOMPARE(finished.first().at(0).toInt(), once);
        QCOMPARE(p->disconnectDevices(once, spk), 0);
        QCOMPARE(p->connectDevices(loop, spk), 0);
        // A second of output (the file three times over) and no end reported.
        const QString capture = m_devices.filePath(QStringLiteral("capture.wav"));
        const int before = readWavSamples(capture).size();
        QVERIFY(waitFor([&] { return readWavSamples(capture).size() >= before + VDK::kSampleRate; }));
        QCOMPARE(finished.count(), 1);
        QVERIFY(lastSecondTone(readWavSamples(capture), 800) > 0.5);
        // A one-shot file plays again from the start when connected again.
        QCOMPARE(p->disconnectDevices(loop, spk), 0);
        QCOMPARE(p->connectDevices(once, spk), 0);
        QVERIFY(waitCount(finished, 2));
    }

    // The microphone picks up what the speaker plays (here: a file with the
    // far end's tone stands in for the microphone); with echo control
    // between the two, what the microphone gives the line loses that tone.
    void echoCancellation_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("echo control") << true;
        QTest::newRow("none") << false;
    }
    void echoCancellation()
    {
        QFETCH(bool, on);
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        const QString echoWav = m_devices.filePath(QStringLiteral("echo.wav"));
        QVERIFY(writeToneWav(echoWav, 1000, 3000));
        const int mic = p->getFileInputDevice(echoWav, true);
        const int spk = p->getAudioOutputDevice(QStringLiteral("capture to WAV file"));
        QVERIFY(mic >= 0 && spk >= 0);
        QCOMPARE(p->enableDeviceMediaCaching(spk, 250), 0);
        QCOMPARE(p->enableEchoCancelBetweenDevices(mic, spk), 0);
        QCOMPARE(p->enableDeviceEchoCancelLmsFilter(on, mic), 0);
        QCOMPARE(p->enableDeviceEchoSuppression(on, mic), 0);
        QCOMPARE(p->setDeviceEchoSuppressionParameters(10, 40, 4000, 15, mic), 0);
        QVERIFY(p->setDeviceEchoSuppressionParameters(10, 40, 4000, 51, mic) < 0);
        QVERIFY(p->enableEchoCancelBetweenDevices(spk, mic) < 0);
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        QCOMPARE(p->connectLineToDevice(line, spk), 0);
        QCOMPARE(p->connectDeviceToLine(mic, line), 0);
        // The speaker plays the far end's tone; let the canceller converge,
        // then take the microphone's level over a second.
        // The engine's audio clock, not the wall clock, decides how far the
        // canceller got: the speaker's capture file counts the frames played.
        const QString capture = m_devices.filePath(QStringLiteral("capture.wav"));
        auto played = [&] { return readWavSamples(capture).size(); };
        QVERIFY(waitFor([&] { return p->getDevicePeakLevel(spk, 0, nullptr) > 10.0; }));
        const int start = played();
        QVERIFY(waitFor([&] { return played() >= start + 3 * VDK::kSampleRate; }, 30000));
        // The level a tenth of a second apart, ten times; the median stands:
        // on a busy machine a late packet of the far end now and then moves
        // the tone the canceller follows, and the canceller takes a moment
        // to find it again.
        QVector<double> levels;
        for (int i = 0; i < 10; ++i) {
            levels << p->getDevicePeakLevel(mic, 0, nullptr);
            const int now = played();
            QVERIFY(waitFor([&] { return played() >= now + VDK::kSampleRate / 10; }));
        }
        std::sort(levels.begin(), levels.end());
        const double peak = (levels.at(4) + levels.at(5)) / 2;
        if (on)
            QVERIFY2(peak < 5.0, qPrintable(QString::number(peak)));
        else
            QVERIFY2(peak > 20.0, qPrintable(QString::number(peak))); // the echo, 9000 of 32768
    }

    // Hostile SIP input from the registrar's address: each message gets a SIP
    // error or is dropped, nothing rings, and the engine goes on working.
    // A request of the far end with a CSeq far above its own (a stray one,
    // or one of its own sent out of turn) does not keep its BYE from ending
    // the call: CSeq order is the far end's own, and a BYE that the phone
    // answered 500 left a call in it that nobody had any more.
    void byeBelowAnEarlierCSeqEndsTheCall()
    {
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port());
        const quint16 port = sipPortOf(p);
        RawCall call;
        QVERIFY(answerRawCall(p, pbx, &call));
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QVERIFY(pbx.exchange(call, "INFO", 999999, port).startsWith("SIP/2.0 200"));
        const QByteArray bye = pbx.exchange(call, "BYE", 2, port);
        QVERIFY2(bye.startsWith("SIP/2.0 200"), bye.left(40).constData());
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(p->getNumberOfBusyLines(), 0);
        // The line takes the next call.
        QVERIFY(answerRawCall(p, pbx, &call));
    }

    // The client ends a call on the PBX's hang-up notice while the far end's
    // BYE is on its way: the two BYEs cross. The far end's is answered 200,
    // also after a request of its with a CSeq above its BYE's (the stack,
    // still holding the call's session for the answer to our BYE, said 500);
    // the far end's requests still come through after the call is gone from
    // the lines. A BYE of a call the phone never had gets 481.
    void byesCross_data()
    {
        QTest::addColumn<quint32>("earlierCSeq"); // a request of the far end before, 0: none
        QTest::addColumn<bool>("fromContact");    // the far end sends from its Contact, not the registrar's address
        QTest::newRow("in order") << 0u << false;
        QTest::newRow("after a higher CSeq") << 999999u << false;
        QTest::newRow("after a higher CSeq, from the far end's Contact") << 999999u << true;
    }
    void byesCross()
    {
        QFETCH(quint32, earlierCSeq);
        QFETCH(bool, fromContact);
        SipPeer pbx, farEnd;
        QVERIFY(pbx.bind() && farEnd.bind());
        Phone p = makePhoneBehind(pbx.port());
        const quint16 port = sipPortOf(p);
        RawCall call;
        QVERIFY(answerRawCall(p, pbx, &call, fromContact ? farEnd.port() : 0));
        SipPeer &sender = fromContact ? farEnd : pbx;
        if (earlierCSeq)
            QVERIFY(sender.exchange(call, "INFO", earlierCSeq, port).startsWith("SIP/2.0 200"));
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QCOMPARE(p->abortCall(call.line), 0);
        QVERIFY(waitCount(terminated, 1));
        // Our BYE goes out to the far end's Contact, unanswered as yet.
        SipPeer &contact = fromContact ? farEnd : pbx;
        const QByteArray ours = contact.requestOf("BYE", call.callId);
        QVERIFY(!ours.isEmpty());
        const QByteArray reply = sender.exchange(call, "BYE", 2, port);
        QVERIFY2(reply.startsWith("SIP/2.0 200"), reply.left(40).constData());
        contact.answer(ours, "200 OK", port);
        QVERIFY(pbx.sync(port));
        QCOMPARE(terminated.count(), 1);
        QCOMPARE(p->getNumberOfBusyLines(), 0);

        RawCall unknown = call;
        unknown.callId = "never@x";
        const QByteArray stray = pbx.exchange(unknown, "BYE", 3, port);
        QVERIFY2(stray.startsWith("SIP/2.0 481"), stray.left(40).constData());
    }

    // Inside a call only the registrar or proxy and the call's own far end
    // (where its Contact points) are heard: anyone else with the call's
    // Call-ID, tags and a higher CSeq gets 403, moves nothing and leaves
    // the far end's own order of requests alone. The PBX's own address at
    // its TLS port over UDP (the phone is on UDP) is anyone else.
    void inDialogRequestsFromOthers_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("fromFarEnd"); // from the far end's Contact, else from a stranger
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("strangerAtTlsPort"); // the stranger at the PBX's TLS port
        QTest::newRow("re-INVITE from a stranger")
            << QByteArray("INVITE") << false << QByteArray("SIP/2.0 403") << false;
        QTest::newRow("BYE from a stranger") << QByteArray("BYE") << false << QByteArray("SIP/2.0 403") << false;
        QTest::newRow("INFO from a stranger") << QByteArray("INFO") << false << QByteArray("SIP/2.0 403") << false;
        QTest::newRow("BYE from the PBX's address at its TLS port, over UDP")
            << QByteArray("BYE") << false << QByteArray("SIP/2.0 403") << true;
        QTest::newRow("re-INVITE from the far end")
            << QByteArray("INVITE") << true << QByteArray("SIP/2.0 200") << false;
    }
    void inDialogRequestsFromOthers()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, fromFarEnd);
        QFETCH(QByteArray, expected);
        QFETCH(bool, strangerAtTlsPort);
        SipPeer pbx, farEnd, stranger;
        QVERIFY(pbx.bind() && farEnd.bind() && stranger.bind());
        Phone p = makePhoneBehind(pbx.port(), 0, VDKLogConfig(), strangerAtTlsPort ? stranger.port() : 0);
        const quint16 port = sipPortOf(p);
        RawCall call;
        QVERIFY(answerRawCall(p, pbx, &call, farEnd.port()));
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        SipPeer &sender = fromFarEnd ? farEnd : stranger;
        // The sender's audio would go to its own port.
        const QByteArray sdp = kSdpHead + "c=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio " +
                               QByteArray::number(sender.port()) + " RTP/AVP 8 0\r\n";
        const QByteArray reply = sender.exchange(call, method, 50, port, method == "INVITE" ? sdp : QByteArray());
        QVERIFY2(reply.startsWith(expected), reply.left(40).constData());
        if (reply.startsWith("SIP/2.0 200") && method == "INVITE")
            sender.send(inDialog(call, "ACK", 50, sender.port()), port);
        // The call goes on, and the far end's next request is in order.
        QVERIFY(pbx.sync(port));
        QVERIFY(terminated.isEmpty());
        QCOMPARE(p->getNumberOfBusyLines(), 1);
        const quint32 next = fromFarEnd ? 51 : 2;
        QVERIFY(pbx.exchange(call, "INFO", next, port).startsWith("SIP/2.0 200"));
        QVERIFY(pbx.exchange(call, "BYE", next + 1, port).startsWith("SIP/2.0 200"));
        QVERIFY(waitCount(terminated, 1));
    }

    // A far end that sends nothing at all any more (no BYE came) is gone:
    // the call ends by itself, without any missing-media setting.
    void silentFarEndEndsTheCall()
    {
        Phone p = makePhone();
        QCOMPARE(p->setMaxSecondsWithoutMedia(2), 0);
        QVERIFY(registerPhone(p));
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        QVERIFY(waitFor([&] {
            quint64 received = 0;
            p->getLineMediaStatistics(line, &received, nullptr, nullptr);
            return received > 0;
        }));
        QVERIFY(terminated.isEmpty()); // the far end plays: the call lasts
        m_sim->setSipPlayTone(-1);
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(terminated.first().at(0).toInt(), line);
        QCOMPARE(p->getNumberOfBusyLines(), 0);
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
    }

    // Silence counts only in conversation. A call held longer than the
    // silence rules allow, by us or by the far end without music on hold,
    // is still up once taken back, under either rule: nothing at all from
    // the far end (60 s), and missing media with hang-up (here 5 s); a call
    // whose far end goes silent in conversation still ends by either. The
    // engine's clock is moved on instead of waiting. The far end stays
    // quiet for a moment after the hold, until the phone has been back in
    // full duplex for a few audio frames.
    void silenceCountsOnlyInConversation_data()
    {
        QTest::addColumn<int>("missingMediaSecs"); // 0: the far-end-gone rule alone
        QTest::addColumn<int>("silentSecs");       // how long the line hears nothing
        QTest::addColumn<QString>("hold");         // "ours", "far end", "none"
        QTest::addColumn<bool>("ends");
        QTest::newRow("far end gone: our hold") << 0 << 70 << "ours" << false;
        QTest::newRow("far end gone: far end's hold") << 0 << 70 << "far end" << false;
        QTest::newRow("far end gone: silent in conversation") << 0 << 70 << "none" << true;
        QTest::newRow("missing media: our hold") << 5 << 10 << "ours" << false;
        QTest::newRow("missing media: far end's hold") << 5 << 10 << "far end" << false;
        QTest::newRow("missing media: silent in conversation") << 5 << 10 << "none" << true;
    }
    void silenceCountsOnlyInConversation()
    {
        QFETCH(int, missingMediaSecs);
        QFETCH(int, silentSecs);
        QFETCH(QString, hold);
        QFETCH(bool, ends);
        Phone p = makePhone();
        if (missingMediaSecs > 0) {
            QCOMPARE(p->setWarningThresholdForMissingMedia(missingMediaSecs), 0);
            QCOMPARE(p->hangupWhenMediaMissingOverThreshold(true), 0);
        }
        QVERIFY(registerPhone(p));
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QSignalSpy holdOk(p.relay.get(), &Relay::holdOk);
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        const QString uid = m_sim->sipCallOf(kExten);
        auto received = [&] {
            quint64 n = 0;
            return p->getLineMediaStatistics(line, &n, nullptr, nullptr) == 0 ? n : 0;
        };
        QVERIFY(waitFor([&] { return received() > 0; }));

        m_sim->setSipPlayTone(-1); // no music on hold, or a far end gone silent
        if (hold == QLatin1String("ours")) {
            QCOMPARE(p->setLineOnHoldStatus(line, VDK::LineOnHold), 0);
            QVERIFY(waitCount(holdOk, 1));
            QCOMPARE(p->getLineOnHoldStatus(line), VDK::LineOnHold);
        } else if (hold == QLatin1String("far end")) {
            QVERIFY(waitFor([&] { return m_sim->sipHold(uid, true); }));
            QVERIFY(waitFor([&] { return p->getLineOnHoldStatus(line) == VDK::LineRemoteOnHold; }));
        }
        if (ends) {
            // Moved on until the far end's last packets on their way are
            // behind: the call ends.
            QVERIFY(waitFor([&] {
                m_clock.advance(quint64(silentSecs) * 1000);
                return !terminated.isEmpty();
            }));
            QCOMPARE(terminated.first().at(0).toInt(), line);
            QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
            return;
        }
        m_clock.advance(quint64(silentSecs) * 1000);

        // Taken back; the phone sends in full duplex for a few frames before
        // the far end's audio comes again, and the call goes on.
        if (hold == QLatin1String("ours")) {
            QCOMPARE(p->setLineOnHoldStatus(line, VDK::LineFullDuplex), 0);
            QVERIFY(waitCount(holdOk, 2));
        } else {
            QVERIFY(waitFor([&] { return m_sim->sipHold(uid, false); }));
        }
        QVERIFY(waitFor([&] { return p->getLineOnHoldStatus(line) == VDK::LineFullDuplex || !terminated.isEmpty(); }));
        const quint64 sent = m_sim->sipReceivedPackets(uid);
        QVERIFY(waitFor([&] { return m_sim->sipReceivedPackets(uid) > sent + 5 || !terminated.isEmpty(); }));
        QVERIFY(terminated.isEmpty());
        m_sim->setSipPlayTone(1000);
        const quint64 before = received();
        QVERIFY(waitFor([&] { return received() > before + 25 || !terminated.isEmpty(); }));
        QVERIFY(terminated.isEmpty());
        QCOMPARE(p->getLineOnHoldStatus(line), VDK::LineFullDuplex);
        QCOMPARE(p->getNumberOfBusyLines(), 1);
        QCOMPARE(m_sim->activeCallCount(), 1);
        // The rule holds again in conversation.
        m_sim->setSipPlayTone(-1);
        QVERIFY(waitFor([&] {
            m_clock.advance(quint64(silentSecs) * 1000);
            return !terminated.isEmpty();
        }));
    }

    // Hanging up a line's call by its count leaves a newer call on the line
    // (one the caller has not heard of yet) alone.
    void abortOnlyTheCallNamed()
    {
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        QSignalSpy canceled(p.relay.get(), &Relay::canceled);
        const QString first = m_sim->injectIncomingCall(QStringLiteral("0298765432"), kExten);
        QVERIFY(waitCount(incoming, 1));
        const int line = incoming.at(0).at(0).toInt();
        QCOMPARE(m_sim->hangup(first), 1);
        QVERIFY(waitCount(canceled, 1));
        m_sim->injectIncomingCall(QStringLiteral("0298765433"), kExten);
        QVERIFY(waitCount(incoming, 2));
        QCOMPARE(incoming.at(1).at(0).toInt(), line);
        QCOMPARE(p->abortCallOfSession(line, 1), int(VDK::ErrWrongState));
        QCOMPARE(p->getNumberOfBusyLines(), 1);
        QSignalSpy terminated(p.relay.get(), &Relay::terminated);
        QCOMPARE(p->abortCallOfSession(line, 2), 0);
        QVERIFY(waitCount(terminated, 1));
        QCOMPARE(p->getNumberOfBusyLines(), 0);
        QVERIFY(waitFor([this] { return m_sim->activeCallCount() == 0; }));
    }

    void hostileSipInput_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected"); // status line start, empty: dropped
        const QByteArray sdpNoCodec = kSdpHead + "c=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                                 "m=audio 40000 RTP/AVP 18\r\na=rtpmap:18 G729/8000\r\n";
        const QByteArray sdp = kSdpHead + "c=IN IP4 127.0.0.1\r\n" + kSdpAudio;
        auto invite = [](const QByteArray &extra, const QByteArray &body) {
            return sipRequest("INVITE", 0, extra, body);
        };
        auto without = [&](const QByteArray &header) {
            QByteArray m = invite(QByteArray(), sdp);
            const int at = m.indexOf("\r\n" + header + ":");
            const int end = m.indexOf("\r\n", at + 2);
            return m.remove(at, end - at);
        };
        QTest::newRow("garbage") << QByteArray("\x01\xff", 2) + QByteArray(1, '\0') + " not SIP at all\r\n\r\n"
                                 << QByteArray();
        QTest::newRow("truncated request line") << QByteArray("INVITE sip:\r\n\r\n") << QByteArray();
        QTest::newRow("huge header") << invite("X-Huge: " + QByteArray(30000, 'a') + "\r\n", sdpNoCodec)
                                     << QByteArray();
        QTest::newRow("no common codec") << invite(QByteArray(), sdpNoCodec) << QByteArray("SIP/2.0 488");
        QTest::newRow("no SDP") << invite(QByteArray(), QByteArray()) << QByteArray("SIP/2.0 488");
        // Over UDP a Content-Length must be a number no larger than the body.
        auto withLength = [&](const QByteArray &value) {
            QByteArray m = invite(QByteArray(), sdp);
            const int at = m.indexOf("Content-Length: ") + 16;
            return m.replace(at, m.indexOf("\r\n", at) - at, value);
        };
        QTest::newRow("content length beyond the body")
            << withLength(QByteArray::number(sdp.size() + 40)) << QByteArray("SIP/2.0 400");
        QTest::newRow("negative content length") << withLength("-1") << QByteArray("SIP/2.0 400");
        QTest::newRow("content length no number") << withLength("x12") << QByteArray("SIP/2.0 400");
        QTest::newRow("content length of 20 digits") << withLength("12345678901234567890") << QByteArray("SIP/2.0 400");
        // Missing headers that SIP requires.
        for (const char *header : {"Via", "From", "To", "Call-ID", "CSeq", "Max-Forwards", "Contact"})
            QTest::addRow("no %s", header) << without(header) << QByteArray("SIP/2.0 400");
        QTest::newRow("CSeq of another method")
            << invite(QByteArray(), sdp).replace("CSeq: 1 INVITE", "CSeq: 1 BYE") << QByteArray("SIP/2.0 400");
        // Offers without usable audio.
        QTest::newRow("SDP without media")
            << invite(QByteArray(), kSdpHead + "c=IN IP4 127.0.0.1\r\nt=0 0\r\n") << QByteArray("SIP/2.0 488");
        QTest::newRow("audio port 0") << invite(QByteArray(), kSdpHead + "c=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                                                         "m=audio 0 RTP/AVP 8 0\r\n")
                                      << QByteArray("SIP/2.0 488");
        QTest::newRow("IPv6") << invite(QByteArray(), kSdpHead + "c=IN IP6 ::1\r\n" + kSdpAudio)
                              << QByteArray("SIP/2.0 488");
        QTest::newRow("multicast") << invite(QByteArray(), kSdpHead + "c=IN IP4 239.1.2.3\r\n" + kSdpAudio)
                                   << QByteArray("SIP/2.0 488");
        QTest::newRow("no connection line") << invite(QByteArray(), kSdpHead + kSdpAudio) << QByteArray("SIP/2.0 488");
    }
    void hostileSipInput()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port());
        const quint16 port = sipPortOf(p);
        QVERIFY(port > 0);
        message.replace("127.0.0.1:0", "127.0.0.1:" + QByteArray::number(pbx.port()));
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        pbx.send(message, port);
        if (!expected.isEmpty()) {
            const QByteArray reply = pbx.responseTo(callIdOf(message));
            QVERIFY2(reply.startsWith(expected), reply.left(60).constData());
        }
        QVERIFY(pbx.sync(port));
        QVERIFY(incoming.isEmpty());
        QCOMPARE(p->getNumberOfBusyLines(), 0);
        // Still working: it registers (its registrar names the realm the
        // simulator's proxy challenges its calls for) and calls.
        QVERIFY(registerAtPeer(p, pbx, kSimulatorRealm));
        QVERIFY(callAnswered(p, QStringLiteral("0612345678")) >= 0);
        QVERIFY(unregisterAtPeer(p, pbx)); // nothing left for the engine's end to wait for
    }

    // A new call rings only when it comes from the registrar or the proxy
    // the account uses, over the account's transport from the port it takes
    // there; anyone else gets 403: a stranger, and the PBX's own address at
    // its TLS port over UDP (the phone is on UDP).
    void callsOnlyFromTheRegistrar_data()
    {
        QTest::addColumn<bool>("atTlsPort");
        QTest::newRow("a stranger") << false;
        QTest::newRow("the PBX's address at its TLS port, over UDP") << true;
    }
    void callsOnlyFromTheRegistrar()
    {
        QFETCH(bool, atTlsPort);
        SipPeer pbx, stranger;
        QVERIFY(pbx.bind() && stranger.bind());
        Phone p = makePhoneBehind(pbx.port(), 0, VDKLogConfig(), atTlsPort ? stranger.port() : 0);
        const quint16 port = sipPortOf(p);
        const QByteArray sdp = kSdpHead + "c=IN IP4 127.0.0.1\r\n" + kSdpAudio;
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        const QByteArray strange = sipRequest("INVITE", stranger.port(), QByteArray(), sdp);
        stranger.send(strange, port);
        QVERIFY(stranger.responseTo(callIdOf(strange)).startsWith("SIP/2.0 403"));
        QVERIFY(pbx.sync(port));
        QVERIFY(incoming.isEmpty());

        const QByteArray invite = sipRequest("INVITE", pbx.port(), QByteArray(), sdp);
        pbx.send(invite, port);
        QVERIFY(waitCount(incoming, 1));
        // The caller gives up: the call stops ringing.
        QSignalSpy canceled(p.relay.get(), &Relay::canceled);
        QByteArray cancel = invite.left(invite.indexOf("Contact:")).replace("INVITE sip:", "CANCEL sip:");
        cancel.replace("CSeq: 1 INVITE", "CSeq: 1 CANCEL");
        pbx.send(cancel + "Content-Length: 0\r\n\r\n", port);
        QVERIFY(waitCount(canceled, 1));
        QCOMPARE(p->getNumberOfBusyLines(), 0);
    }

    // A ringing call that nobody answers ends when the caller's Expires
    // runs out (487), as every ringing call ends in the end.
    void ringingEnds()
    {
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port());
        const quint16 port = sipPortOf(p);
        QSignalSpy incoming(p.relay.get(), &Relay::incoming);
        QSignalSpy canceled(p.relay.get(), &Relay::canceled);
        const QByteArray invite =
            sipRequest("INVITE", pbx.port(), "Expires: 1\r\n", kSdpHead + "c=IN IP4 127.0.0.1\r\n" + kSdpAudio);
        pbx.send(invite, port);
        QVERIFY(waitCount(incoming, 1));
        QVERIFY(pbx.responseTo(callIdOf(invite), 20000).startsWith("SIP/2.0 487"));
        QVERIFY(waitCount(canceled, 1));
        QCOMPARE(canceled.first().at(0), incoming.first().at(0));
        QCOMPARE(p->getNumberOfBusyLines(), 0);
    }

    // RTP from an address other than the far end's never reaches the call:
    // a flood carrying another tone, in the call's own payload type, leaves
    // the far end's tone alone in what the line plays, and the call goes on.
    // (How many of the flood's datagrams the kernel delivers does not
    // matter.)
    void rtpFloodFromWrongAddress()
    {
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        const int spk = p->getAudioOutputDevice(QStringLiteral("capture to WAV file"));
        QCOMPARE(p->connectLineToDevice(line, spk), 0);
        const QString capture = m_devices.filePath(QStringLiteral("capture.wav"));
        QVERIFY(waitFor([&] { return lastSecondTone(readWavSamples(capture), 1000) > 0.5; }));
        const QString media = p->getLineMediaAddress(line);
        const quint16 port = quint16(media.section(QLatin1Char(':'), 1).toUInt());
        QVERIFY(port > 0);

        // 3 kHz in PCMA (the call's codec) and in PCMU, 20 ms a packet.
        QUdpSocket flood;
        QVERIFY(flood.bind(QHostAddress(QHostAddress::LocalHost), 0));
        int16_t pcm[VDK::kFrameSamples];
        for (int i = 0; i < VDK::kFrameSamples; ++i)
            pcm[i] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * 3000.0 * i / VDK::kSampleRate)));
        quint16 seq = 0;
        auto sendFlood = [&] {
            for (const int pt : {8, 0}) {
                QByteArray pkt(12 + VDK::kFrameSamples, '\0');
                pkt[0] = char(0x80);
                pkt[1] = char(pt);
                qToBigEndian<quint16>(seq, pkt.data() + 2);
                qToBigEndian<quint32>(quint32(seq) * VDK::kFrameSamples, pkt.data() + 4);
                qToBigEndian<quint32>(0x1234, pkt.data() + 8);
                VDK::encodeG711(pt, pcm, VDK::kFrameSamples, reinterpret_cast<uint8_t *>(pkt.data()) + 12);
                flood.writeDatagram(pkt, QHostAddress::LocalHost, port);
            }
            ++seq;
        };
        QTimer pace;
        QObject::connect(&pace, &QTimer::timeout, &pace, [&] {
            for (int i = 0; i < 10; ++i)
                sendFlood();
        });
        pace.start(5);
        // The line plays on for two seconds under the flood.
        const int before = readWavSamples(capture).size();
        QVERIFY(waitFor([&] { return readWavSamples(capture).size() >= before + 2 * VDK::kSampleRate; }, 30000));
        quint64 received = 0, dropped = 0, lost = 0;
        QVERIFY(waitFor([&] {
            p->getLineMediaStatistics(line, &received, &dropped, &lost);
            return dropped > 0;
        }));
        const QVector<qint16> heard = readWavSamples(capture);
        pace.stop();
        QVERIFY2(lastSecondTone(heard, 1000) > 0.5, qPrintable(QString::number(lastSecondTone(heard, 1000))));
        QVERIFY2(lastSecondTone(heard, 3000) < 0.01, qPrintable(QString::number(lastSecondTone(heard, 3000))));
        QVERIFY(received > 0);
        QCOMPARE(p->getLineOnHoldStatus(line), VDK::LineFullDuplex);
        QCOMPARE(p->getNumberOfBusyLines(), 1);
    }

    // The simulator's SIP control commands, with the softphone registered.
    void simulatorSipControl()
    {
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        QVERIFY(m_sim->executeControl(QStringLiteral("sip status")).contains(QLatin1String("registered=201")));
        QCOMPARE(m_sim->executeControl(QStringLiteral("sip tone 440")), QStringLiteral("OK"));
        QVERIFY(m_sim->executeControl(QStringLiteral("sip tone 9999")).startsWith(QLatin1String("ERROR")));
        QVERIFY(m_sim->executeControl(QStringLiteral("sip play /nonexistent.wav")).startsWith(QLatin1String("ERROR")));
        QVERIFY(m_sim->executeControl(QStringLiteral("sip check nouid 440")).startsWith(QLatin1String("ERROR")));
        QVERIFY(m_sim->executeControl(QStringLiteral("sip hold nouid on")).startsWith(QLatin1String("ERROR")));
        QVERIFY(m_sim->executeControl(QStringLiteral("sip bogus")).startsWith(QLatin1String("ERROR")));
        const int line = callAnswered(p, QStringLiteral("0612345678"));
        QVERIFY(line >= 0);
        const QString uid = m_sim->sipCallOf(kExten);
        QCOMPARE(p->connectLineToDevice(line, p->getAudioOutputDevice(QStringLiteral("capture to WAV file"))), 0);
        QVERIFY(waitFor([&] {
            return lastSecondTone(readWavSamples(m_devices.filePath(QStringLiteral("capture.wav"))), 440) > 0.5;
        }));
        QCOMPARE(p->connectDeviceToLine(p->getAudioInputDevice(QStringLiteral("WAV file")), line), 0);
        QVERIFY(waitFor([&] {
            const QString r = m_sim->executeControl(QStringLiteral("sip check %1 1500").arg(uid));
            return r.startsWith(QLatin1String("OK ")) && r.mid(3).toDouble() > 0.5;
        }));
    }

    // A registration asked for again within its session is confirmed from
    // the registrar's last answer. Once its session has ended it is made
    // afresh: the old binding is withdrawn first, and the new REGISTER waits
    // for that answer (a withdrawal answered after it would remove the new
    // binding); only the registrar's 200 to the new one is reported.
    void endedSessionsRegistrationIsMadeAfresh()
    {
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port());
        const quint16 port = sipPortOf(p);
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 1; }));
        const QByteArray first = registersAt(pbx).at(0);
        grantRegistration(pbx, first, 3600, port);
        QVERIFY(waitCount(ok, 1));

        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitCount(ok, 2));
        QVERIFY(pbx.sync(port));
        QCOMPARE(registersAt(pbx).size(), 1);

        QCOMPARE(p->forgetSipRegistration(0), 0);
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 2; }));
        const QByteArray withdrawal = registersAt(pbx).at(1);
        QCOMPARE(callIdOf(withdrawal), callIdOf(first));
        QCOMPARE(expiresOf(withdrawal), 0);
        QVERIFY(pbx.sync(port));
        QCOMPARE(registersAt(pbx).size(), 2);

        grantRegistration(pbx, withdrawal, 0, port);
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 3; }));
        const QByteArray fresh = registersAt(pbx).at(2);
        QVERIFY(callIdOf(fresh) != callIdOf(first));
        QCOMPARE(expiresOf(fresh), 3600);
        QVERIFY(pbx.sync(port));
        QCOMPARE(ok.count(), 2);
        grantRegistration(pbx, fresh, 3600, port);
        QVERIFY(waitCount(ok, 3));
    }

    // The registrar's answer to a REGISTER of a session that has ended
    // since is not reported; the next session's registration is.
    void answerAfterTheSessionEndedIsNotReported()
    {
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port());
        const quint16 port = sipPortOf(p);
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 1; }));
        QCOMPARE(p->forgetSipRegistration(0), 0);
        grantRegistration(pbx, registersAt(pbx).at(0), 3600, port);
        QVERIFY(pbx.sync(port));
        QVERIFY(ok.isEmpty());

        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 2; }));
        grantRegistration(pbx, registersAt(pbx).at(1), 0, port); // the withdrawal
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 3; }));
        grantRegistration(pbx, registersAt(pbx).at(2), 3600, port);
        QVERIFY(waitCount(ok, 1));
        QVERIFY(fail.isEmpty());
    }

    // A refresh the registrar refuses is reported as a failure, and the
    // engine registers afresh once its wait (30 to 45 s on the engine's
    // clock) has passed: the failed binding withdrawn first, then a new
    // REGISTER, whose 200 is reported.
    void failedRefreshIsTriedAgain()
    {
        SipPeer pbx;
        QVERIFY(pbx.bind());
        Phone p = makePhoneBehind(pbx.port());
        const quint16 port = sipPortOf(p);
        QSignalSpy ok(p.relay.get(), &Relay::regOk);
        QSignalSpy fail(p.relay.get(), &Relay::regFail);
        QCOMPARE(p->registerSipAccount(0), 0);
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 1; }));
        grantRegistration(pbx, registersAt(pbx).at(0), 2, port);
        QVERIFY(waitCount(ok, 1));

        // The stack refreshes the binding before its two seconds run out.
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 2; }));
        const QByteArray refresh = registersAt(pbx).at(1);
        QCOMPARE(expiresOf(refresh), 3600);
        pbx.answer(refresh, "503 Service Unavailable", port);
        QVERIFY(waitCount(fail, 1));
        QCOMPARE(fail.at(0).at(1).toInt(), 503);
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 3; }));
        const QByteArray withdrawal = registersAt(pbx).at(2);
        QCOMPARE(expiresOf(withdrawal), 0);
        grantRegistration(pbx, withdrawal, 0, port);
        QVERIFY(pbx.sync(port));
        QCOMPARE(registersAt(pbx).size(), 3);

        m_clock.advance(45000);
        QVERIFY(waitFor([&] { return registersAt(pbx).size() == 4; }));
        const QByteArray retry = registersAt(pbx).at(3);
        QCOMPARE(expiresOf(retry), 3600);
        QVERIFY(callIdOf(retry) != callIdOf(refresh));
        grantRegistration(pbx, retry, 3600, port);
        QVERIFY(waitCount(ok, 2));
        QCOMPARE(fail.count(), 1);
    }

    // The simulator's PBX restart forgets the registrations; the CTI
    // service's restart keeps them.
    void simulatorRebootForgetsRegistrations()
    {
        Phone p = makePhone();
        QVERIFY(registerPhone(p));
        m_sim->restart();
        QVERIFY(m_sim->isSipRegistered(kExten));
        QCOMPARE(m_sim->executeControl(QStringLiteral("reboot")), QStringLiteral("OK"));
        QVERIFY(!m_sim->isSipRegistered(kExten));
        QVERIFY(!m_sim->executeControl(QStringLiteral("sip status")).contains(QLatin1String("registered=201")));
    }

    // Bad arguments from the client are refused before anything is sent.
    void badArguments()
    {
        Phone p = makePhone();
        QCOMPARE(p->startAudioCall(QStringLiteral("201\r\nX-Evil: 1")), int(VDK::ErrInvalidArgument));
        QCOMPARE(p->startAudioCall(QString()), int(VDK::ErrInvalidArgument));
        QCOMPARE(p->answerAudioCall(7), int(VDK::ErrInvalidLine));
        QCOMPARE(p->answerAudioCall(0), int(VDK::ErrWrongState));
        QCOMPARE(p->connectDeviceToLine(999, 0), int(VDK::ErrInvalidDevice));
        QCOMPARE(p->getFileInputDevice(QStringLiteral("/nonexistent.wav"), true), int(VDK::ErrFile));
        QVERIFY(!p->getErrorMessage(VDK::ErrNoFreeLine).isEmpty());
    }
};

DESKLINE_TEST_MAIN(TestVdkEngine)
#include "tst_vdkengine.moc"
