/*
 * Tests SslServer as configured by QdServerConfig. The tests cover where it listens (one port or a
 * port range), TLS handshakes from files or from decoded objects, an encrypted key's pass phrase,
 * plain unencrypted connections, the SSL error policy, and how it refuses bad descriptors.
 * initTestCase must run first: it uses the openssl tool to make server and client certificates and
 * keys in a temporary directory, which every other test reaches through baseConfig. The server
 * writes a log file, and most checks count its lines by bracketed priority and text with logLines
 * and countLines. TestableServer opens up incomingConnection so that tests can hand it descriptors
 * directly.
 */
#include "framework/sslserver.h"
#include "testmain.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Every server and client here uses the IPv4 loopback, the address the server certificate names.
const QHostAddress kLoopback(QHostAddress::LocalHost);

// Exposes the accepting step so that it can be fed odd descriptors.
class TestableServer : public SslServer
{
public:
    using SslServer::incomingConnection;
    using SslServer::SslServer;
};

// A log that cannot be opened yields no lines, so every count on it is 0; blank lines are dropped.
QStringList logLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

// Counts lines that carry both the bracketed priority, such as "[WARNING]", and the text; both
// must be on the same line.
int countLines(const QStringList &lines, const QString &priority, const QString &text)
{
    int n = 0;
    for (const QString &l : lines)
        if (l.contains(QLatin1Char('[') + priority + QLatin1Char(']')) && l.contains(text))
            ++n;
    return n;
}

} // namespace

class TestSslServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listenRules_data();
    void listenRules();
    void rangePastHighestPortDoesNotWrap();
    void tlsHandshake_data();
    void tlsHandshake();
    void encryptedKeyPassPhrase_data();
    void encryptedKeyPassPhrase();
    void plainConnectionsAreUnencrypted();
    void clientCertificatePolicy_data();
    void clientCertificatePolicy();
    void errorDecision_data();
    void errorDecision();
    void errorSlotLogging_data();
    void errorSlotLogging();
    void slotsWithoutSender();
    void logLevelAppliesToFileLogger();
    void invalidDescriptorIsDropped();
    void peerlessDescriptorIsClosed();

private:
    QdServerConfig baseConfig(const QString &logName) const;
    bool runOpenssl(const QStringList &args);

    QTemporaryDir m_dir;
    QString m_cert;
    QString m_key;
    QString m_encryptedKey;
    QString m_clientCert;
    QString m_clientKey;
    int m_logCount = 0;
};

// Merged channels put openssl's error output into the warning; a 60 s timeout, a crash or a
// non-zero exit all count as failure.
bool TestSslServer::runOpenssl(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("openssl %s failed: %s", qPrintable(args.join(QLatin1Char(' '))), p.readAll().constData());
        return false;
    }
    return true;
}

// A failed check here ends the whole test case, which suits tests that all need the files made
// below.
void TestSslServer::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(), "the openssl tool is needed");
    QVERIFY(m_dir.isValid());
    m_cert = m_dir.filePath("server.cert.pem");
    m_key = m_dir.filePath("server.key.pem");
    m_encryptedKey = m_dir.filePath("server.key.enc.pem");
    m_clientCert = m_dir.filePath("client.cert.pem");
    m_clientKey = m_dir.filePath("client.key.pem");
    // A self-signed server certificate for the loopback address, which the
    // test clients trust explicitly, and a self-signed client certificate.
    QVERIFY(runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", m_key, "-out", m_cert, "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));
    // An encrypted copy of the same key under a fixed pass phrase, in the older RSA PEM form, used
    // by encryptedKeyPassPhrase.
    QVERIFY(runOpenssl({"rsa", "-in", m_key, "-out", m_encryptedKey, "-aes256", "-traditional", "-passout",
                        "pass:orbit_demo_server_key_words"}));
    // It is not signed by the server's certificate, so the server sees a self-signed client
    // certificate.
    QVERIFY(runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", m_clientKey, "-out", m_clientCert,
                        "-days", "2", "-subj", "/CN=deskline test client"}));
}

// Single-port mode on port 0, so the system picks a free port; the empty pass phrase suits the
// unencrypted key. Each test names its own log, so counts from different tests do not mix.
QdServerConfig TestSslServer::baseConfig(const QString &logName) const
{
    QdServerConfig c;
    c.address = kLoopback;
    c.portMode = 0;
    c.port = 0;
    c.certificatePath = m_cert;
    c.privateKeyPath = m_key;
    c.keyPassPhrase = QByteArray();
    c.logFileName = m_dir.filePath(logName);
    return c;
}

void TestSslServer::listenRules_data()
{
    // Ports are given relative to a port `base` that the test holds busy and
    // whose successor is free; -1 as the single port means port 0.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("single");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("where"); // -1: a port the system chose

    // As the rows show, a range listens from first up to but not including last. So first == last
    // and last < first give nothing, base..base+1 holds only the busy port, and base..base+2 lands
    // on base+1.
    QTest::newRow("single port 0: system chooses") << 0 << -1 << 0 << 0 << true << -1;
    // Any mode other than 1, such as 7, takes the single-port path.
    QTest::newRow("mode other than 1 is single port") << 7 << -1 << 0 << 0 << true << -1;
    QTest::newRow("single busy port") << 0 << 0 << 0 << 0 << false << 0;
    QTest::newRow("single free port") << 0 << 1 << 0 << 0 << true << 1;
    QTest::newRow("range first == last: nowhere") << 1 << -1 << 1 << 1 << false << 0;
    QTest::newRow("range last < first: nowhere") << 1 << -1 << 2 << 1 << false << 0;
    QTest::newRow("range of the busy port only") << 1 << -1 << 0 << 1 << false << 0;
    QTest::newRow("range skips the busy port") << 1 << -1 << 0 << 2 << true << 1;
}

void TestSslServer::listenRules()
{
    QFETCH(int, mode);
    QFETCH(int, single);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, listening);
    QFETCH(int, where);

    std::unique_ptr<QTcpServer> busy;
    int base = 0;
    // Up to 20 tries to find a busy port p whose next port p+1 is free; p stays below 65530 so
    // that base+2 is still a port number.
    for (int attempt = 0; attempt < 20 && !base; ++attempt) {
        // Each try replaces busy, which frees the port of the try before.
        busy = std::make_unique<QTcpServer>();
        QVERIFY(busy->listen(kLoopback, 0));
        const int p = busy->serverPort();
        // probe closes when it goes out of scope at the end of each try, so p+1 is free again for
        // the server.
        QTcpServer probe;
        if (p < 65530 && probe.listen(kLoopback, quint16(p + 1)))
            base = p;
    }
    QVERIFY(base);

    QdServerConfig c = baseConfig(QStringLiteral("listen.log"));
    c.portMode = mode;
    // A single of -1 becomes port 0.
    c.port = single < 0 ? 0 : base + single;
    c.firstPort = base + first;
    c.lastPort = base + last;
    SslServer server(c);
    QCOMPARE(server.listen(), listening);
    // isListening agrees with what listen returned.
    QCOMPARE(server.isListening(), listening);
    if (listening) {
        QCOMPARE(server.serverAddress(), kLoopback);
        if (where >= 0)
            QCOMPARE(int(server.serverPort()), base + where);
        else
            QVERIFY(server.serverPort() != 0);
    }
    // Closing frees the port so the second server can take the same one.
    server.close();

    // The explicit forms follow the same rules.
    SslServer other(c);
    // Mode 1 uses the range overload; any other mode uses the single-port one.
    if (mode == 1)
        QCOMPARE(other.listen(kLoopback, quint16(c.firstPort), quint16(c.lastPort)), listening);
    else
        QCOMPARE(other.listen(kLoopback, quint16(c.port)), listening);
}

// A range reaching past 65535 ends at 65535: it never wraps round to port 0,
// which would let the system pick an arbitrary port.
void TestSslServer::rangePastHighestPortDoesNotWrap()
{
    QTcpServer holder;
    holder.listen(kLoopback, 65535); // if this fails, someone else holds it: just as good
    QdServerConfig c = baseConfig(QStringLiteral("wrap.log"));
    c.portMode = 1;
    // holder keeps 65535 busy, so a range that stops at 65535 has no free port and listen must
    // fail.
    c.firstPort = 65535;
    c.lastPort = 100000;
    SslServer server(c);
    QCOMPARE(server.listen(), false);
    QCOMPARE(server.isListening(), false);

    // A single port outside the port numbers is refused, not cut down to one.
    c.portMode = 0;
    c.port = 65536;
    SslServer single(c);
    QCOMPARE(single.listen(), false);
}

void TestSslServer::tlsHandshake_data()
{
    QTest::addColumn<bool>("decodedAhead");
    QTest::newRow("certificate and key read from their files") << false;
    QTest::newRow("certificate and key handed over decoded") << true;
}

// Both rows must finish a verified handshake and pass one line each way.
void TestSslServer::tlsHandshake()
{
    QFETCH(bool, decodedAhead);
    QdServerConfig c = baseConfig(QStringLiteral("handshake.log"));
    if (decodedAhead) {
        c.certificate = QSslCertificate::fromPath(m_cert).value(0);
        QFile key(m_key);
        QVERIFY(key.open(QIODevice::ReadOnly));
        c.privateKey = QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
        QVERIFY(!c.certificate.isNull() && !c.privateKey.isNull());
        // The files are not needed then.
        c.certificatePath = m_dir.filePath(QStringLiteral("absent.cert.pem"));
        c.privateKeyPath = m_dir.filePath(QStringLiteral("absent.key.pem"));
    }
    SslServer server(c);
    QSignalSpy connected(&server, SIGNAL(connectedClient()));
    QVERIFY(server.listen());

    QSslSocket client;
    QSslConfiguration conf = client.sslConfiguration();
    conf.setCaCertificates(QSslCertificate::fromPath(m_cert));
    client.setSslConfiguration(conf);
    QSignalSpy clientErrors(&client, SIGNAL(sslErrors(QList<QSslError>)));
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());

    // QTRY_COMPARE runs the event loop until the server has accepted the client.
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(server.hasPendingConnections());
    // nextPendingConnection returns a QTcpSocket pointer; the cast shows it is a QSslSocket, and
    // from here it is owned by this test.
    std::unique_ptr<QSslSocket> peer(qobject_cast<QSslSocket *>(server.nextPendingConnection()));
    QVERIFY(peer);
    // One client gives one pending connection, and the call above took it.
    QVERIFY(!server.hasPendingConnections());
    QCOMPARE(peer->mode(), QSslSocket::SslServerMode);
    QVERIFY(peer->parent() == nullptr || peer->parent() == &server);

    // The handshake finishes asynchronously on both ends, so each end is polled.
    QTRY_VERIFY(client.isEncrypted());
    QTRY_VERIFY(peer->isEncrypted());
    QCOMPARE(clientErrors.count(), 0); // verified against the trusted certificate, nothing ignored
    // The client sees exactly the server certificate from the file.
    QCOMPARE(client.peerCertificate(), QSslCertificate::fromPath(m_cert).value(0));

    client.write("ping\n");
    QTRY_VERIFY(peer->canReadLine());
    QCOMPARE(peer->readLine(), QByteArray("ping\n"));
    peer->write("pong\n");
    QTRY_VERIFY(client.canReadLine());
    QCOMPARE(client.readLine(), QByteArray("pong\n"));
}

void TestSslServer::encryptedKeyPassPhrase_data()
{
    QTest::addColumn<bool>("defaultPassPhrase");
    QTest::addColumn<bool>("handshake");
    QTest::newRow("default pass phrase opens the key") << true << true;
    QTest::newRow("wrong pass phrase") << false << false;
}

void TestSslServer::encryptedKeyPassPhrase()
{
    QFETCH(bool, defaultPassPhrase);
    QFETCH(bool, handshake);

    // Each row gets its own log, named passphrase1.log, passphrase2.log and so on through
    // m_logCount.
    const QString log = QStringLiteral("passphrase%1.log").arg(++m_logCount);
    QdServerConfig c = baseConfig(log);
    c.privateKeyPath = m_encryptedKey;
    // A fresh QdServerConfig holds the default keyPassPhrase; the other row gives a phrase that
    // cannot open the key.
    c.keyPassPhrase = defaultPassPhrase ? QdServerConfig().keyPassPhrase : QByteArray("wrong");
    SslServer server(c);
    // Listening works even with a key that cannot be opened; the failure shows only once a client
    // connects.
    QVERIFY(server.listen());

    QSslSocket client;
    QSslConfiguration conf = client.sslConfiguration();
    conf.setCaCertificates(QSslCertificate::fromPath(m_cert));
    client.setSslConfiguration(conf);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
    // The connection is still accepted and queued; only the handshake differs between the rows.
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QSslSocket> peer(qobject_cast<QSslSocket *>(server.nextPendingConnection()));
    QVERIFY(peer);
    if (handshake) {
        QTRY_VERIFY(client.isEncrypted());
        // A key that opens leaves no CRITICAL key line.
        QCOMPARE(countLines(logLines(c.logFileName), "CRITICAL", "Invalid private key (NULL)"), 0);
    } else {
        // The server socket fails in the TLS layer; its error reaches the log.
        QTRY_VERIFY(countLines(logLines(c.logFileName), "WARNING", "Server reports error:") >= 1);
        // The key failure is logged once.
        QCOMPARE(countLines(logLines(c.logFileName), "CRITICAL", "Invalid private key (NULL)"), 1);
        QVERIFY(!peer->isEncrypted());
        QVERIFY(!client.isEncrypted());
    }
}

void TestSslServer::plainConnectionsAreUnencrypted()
{
    QdServerConfig c = baseConfig(QStringLiteral("plain.log"));
    c.plainConnections = true;
    c.certificatePath.clear(); // no TLS material is needed
    c.privateKeyPath.clear();
    SslServer server(c);
    QSignalSpy connected(&server, SIGNAL(connectedClient()));
    QVERIFY(server.listen());

    QTcpSocket client;
    client.connectToHost(kLoopback, server.serverPort());
    QTRY_COMPARE(connected.count(), 1);
    // Plain connections still come back as QSslSocket, only in UnencryptedMode.
    std::unique_ptr<QSslSocket> peer(qobject_cast<QSslSocket *>(server.nextPendingConnection()));
    QVERIFY(peer);
    QCOMPARE(peer->mode(), QSslSocket::UnencryptedMode);
    QVERIFY(client.waitForConnected(5000));
    client.write("GET / HTTP/1.0\r\n");
    QTRY_VERIFY(peer->canReadLine());
    QCOMPARE(peer->readLine(), QByteArray("GET / HTTP/1.0\r\n"));
    QVERIFY(!peer->isEncrypted());
    // The TLS error policy is not wired to a plain socket.
    QVERIFY(!disconnect(peer.get(), SIGNAL(sslErrors(QList<QSslError>)), &server, SLOT(onSslErrors(QList<QSslError>))));
}

void TestSslServer::clientCertificatePolicy_data()
{
    QTest::addColumn<bool>("acceptSelfSigned");
    QTest::addColumn<bool>("ignoreAll");
    QTest::addColumn<int>("infoLines");
    QTest::addColumn<int>("someLines");
    QTest::addColumn<int>("allLines");
    // The columns count the INFO accept lines, the "Ignoring some" WARNING lines and the "ignore
    // them all" WARNING lines that each policy writes.
    QTest::newRow("accept self-signed") << true << false << 1 << 1 << 0;
    QTest::newRow("refuse self-signed") << false << false << 0 << 1 << 0;
    QTest::newRow("ignore all") << false << true << 0 << 0 << 1;
}

// A client that presents a self-signed certificate: the server's socket
// reports it, and the policy decides what to ignore and what to log. The
// server only asks for a client certificate without requiring a trusted one,
// so the handshake completes in every case.
void TestSslServer::clientCertificatePolicy()
{
    QFETCH(bool, acceptSelfSigned);
    QFETCH(bool, ignoreAll);
    QFETCH(int, infoLines);
    QFETCH(int, someLines);
    QFETCH(int, allLines);

    QdServerConfig c = baseConfig(QStringLiteral("clientcert%1.log").arg(++m_logCount));
    c.acceptSelfSigned = acceptSelfSigned;
    c.ignoreAllSslErrors = ignoreAll;
    SslServer server(c);
    QVERIFY(server.listen());

    QSslSocket client;
    QSslConfiguration conf = client.sslConfiguration();
    conf.setCaCertificates(QSslCertificate::fromPath(m_cert));
    client.setSslConfiguration(conf);
    // The client's own self-signed certificate, which the server cannot verify.
    client.setLocalCertificate(m_clientCert);
    client.setPrivateKey(m_clientKey);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QSslSocket> peer(qobject_cast<QSslSocket *>(server.nextPendingConnection()));
    QVERIFY(peer);
    QSignalSpy peerErrors(peer.get(), SIGNAL(sslErrors(QList<QSslError>)));
    QTRY_VERIFY(client.isEncrypted());
    QTRY_VERIFY(peer->isEncrypted());

    const QStringList lines = logLines(c.logFileName);
    // Every row logs at least one SSL error whatever the policy; the log is printed if this fails.
    QVERIFY2(countLines(lines, "CRITICAL", "Server reports SSL error:") >= 1, qPrintable(lines.join('\n')));
    // The INFO line appears only when self-signed certificates are accepted, the "some" line
    // whenever not all errors are ignored, and the "all" line only with ignoreAll.
    QCOMPARE(countLines(lines, "INFO", "Client certificate is untrusted but we're ok with that"), infoLines);
    QCOMPARE(countLines(lines, "WARNING", "Ignoring some SSL errors..."), someLines);
    QCOMPARE(countLines(lines, "WARNING", "There were SSL errors but server is configured to ignore them all"),
             allLines);
}

// decideSslErrors tested on its own, with no socket: which errors to ignore one by one, and
// whether to ignore them all.
void TestSslServer::errorDecision_data()
{
    QTest::addColumn<QList<QSslError>>("errors");
    QTest::addColumn<bool>("acceptSelfSigned");
    QTest::addColumn<bool>("ignoreAll");
    QTest::addColumn<bool>("expectAll");
    QTest::addColumn<QList<QSslError>>("expectIgnored");

    const QSslError self(QSslError::SelfSignedCertificate);
    const QSslError chain(QSslError::SelfSignedCertificateInChain);
    const QSslError expired(QSslError::CertificateExpired);
    const QSslError none(QSslError::NoError);
    using L = QList<QSslError>;
    QTest::newRow("self-signed accepted") << L{self} << true << false << false << L{self};
    QTest::newRow("self-signed refused") << L{self} << false << false << false << L{};
    // Only self-signed errors can be accepted: for an expired error plus a chain error, only the
    // chain error is ignored and the expired one stays.
    QTest::newRow("chain accepted, expired kept") << L{expired, chain} << true << false << false << L{chain};
    // Ignoring all sets the flag and leaves the list empty.
    QTest::newRow("expired with ignore all") << L{expired} << false << true << true << L{};
    // NoError entries are never put on the ignore list; an empty input gives an empty list and no
    // flag.
    QTest::newRow("only NoError") << L{none, none} << true << false << false << L{};
    QTest::newRow("empty") << L{} << true << false << false << L{};
}

void TestSslServer::errorDecision()
{
    QFETCH(QList<QSslError>, errors);
    QFETCH(bool, acceptSelfSigned);
    QFETCH(bool, ignoreAll);
    QFETCH(bool, expectAll);
    QFETCH(QList<QSslError>, expectIgnored);
    const SslServer::SslErrorDecision d = SslServer::decideSslErrors(errors, acceptSelfSigned, ignoreAll);
    QCOMPARE(d.ignoreAll, expectAll);
    QCOMPARE(d.toIgnore, expectIgnored);
}

// The same policy through the onSslErrors slot, counted in the log. Rows with one real error log
// one SSL error line and NoError entries log none; with ignoreAll false the "some" line appears
// even when there was nothing to ignore.
void TestSslServer::errorSlotLogging_data()
{
    QTest::addColumn<QList<QSslError>>("errors");
    QTest::addColumn<bool>("acceptSelfSigned");
    QTest::addColumn<bool>("ignoreAll");
    QTest::addColumn<int>("errorLines");
    QTest::addColumn<int>("infoLines");
    QTest::addColumn<int>("someLines");
    QTest::addColumn<int>("allLines");

    using L = QList<QSslError>;
    const QSslError self(QSslError::SelfSignedCertificate);
    const QSslError expired(QSslError::CertificateExpired);
    const QSslError none(QSslError::NoError);
    QTest::newRow("self-signed accepted") << L{self} << true << false << 1 << 1 << 1 << 0;
    QTest::newRow("self-signed refused") << L{self} << false << false << 1 << 0 << 1 << 0;
    QTest::newRow("expired, ignore all") << L{expired} << false << true << 1 << 0 << 0 << 1;
    QTest::newRow("only NoError") << L{none, none} << false << false << 0 << 0 << 1 << 0;
}

void TestSslServer::errorSlotLogging()
{
    QFETCH(QList<QSslError>, errors);
    QFETCH(bool, acceptSelfSigned);
    QFETCH(bool, ignoreAll);
    QFETCH(int, errorLines);
    QFETCH(int, infoLines);
    QFETCH(int, someLines);
    QFETCH(int, allLines);

    QdServerConfig c = baseConfig(QStringLiteral("slot%1.log").arg(++m_logCount));
    c.acceptSelfSigned = acceptSelfSigned;
    c.ignoreAllSslErrors = ignoreAll;
    SslServer server(c);
    QSslSocket socket;
    // Socket and server share a thread, so the slot runs during the emit and the log is read only
    // after it has run.
    QVERIFY(connect(&socket, SIGNAL(sslErrors(QList<QSslError>)), &server, SLOT(onSslErrors(QList<QSslError>))));
    // Emitting the socket's signal by hand feeds chosen errors with no network, and gives the slot
    // a sender.
    emit socket.sslErrors(errors);

    const QStringList lines = logLines(c.logFileName);
    QCOMPARE(countLines(lines, "CRITICAL", "Server reports SSL error:"), errorLines);
    QCOMPARE(countLines(lines, "INFO", "Client certificate is untrusted but we're ok with that"), infoLines);
    QCOMPARE(countLines(lines, "WARNING", "Ignoring some SSL errors..."), someLines);
    QCOMPARE(countLines(lines, "WARNING", "There were SSL errors but server is configured to ignore them all"),
             allLines);
}

// Called directly, the slots have no sender socket. The socket error is logged as coming from an
// invalid socket, and the SSL error is still logged, but nothing is ignored.
void TestSslServer::slotsWithoutSender()
{
    QdServerConfig c = baseConfig(QStringLiteral("nosender.log"));
    SslServer server(c);
    server.onSocketError(QAbstractSocket::RemoteHostClosedError);
    server.onSslErrors({QSslError(QSslError::CertificateExpired)});
    const QStringList lines = logLines(c.logFileName);
    QCOMPARE(countLines(lines, "CRITICAL", "Socket error event received but the socket is invalid (null)"), 1);
    QCOMPARE(countLines(lines, "CRITICAL", "Server reports SSL error:"), 1);
    QCOMPARE(countLines(lines, "WARNING", "Ignoring some SSL errors..."), 0);
}

void TestSslServer::logLevelAppliesToFileLogger()
{
    QdServerConfig c = baseConfig(QStringLiteral("level.log"));
    c.acceptSelfSigned = true;
    SslServer server(c);
    // Warning level drops the INFO line, while WARNING lines still reach the file.
    server.setLogLevel(UNQL::LOG_WARNING);
    QSslSocket socket;
    QVERIFY(connect(&socket, SIGNAL(sslErrors(QList<QSslError>)), &server, SLOT(onSslErrors(QList<QSslError>))));
    emit socket.sslErrors({QSslError(QSslError::SelfSignedCertificate)});
    const QStringList lines = logLines(c.logFileName);
    QCOMPARE(countLines(lines, "INFO", "Client certificate is untrusted but we're ok with that"), 0);
    QCOMPARE(countLines(lines, "WARNING", "Ignoring some SSL errors..."), 1);
}

void TestSslServer::invalidDescriptorIsDropped()
{
    QdServerConfig c = baseConfig(QStringLiteral("baddescriptor.log"));
    // TestableServer, so incomingConnection can be called without a real accept.
    TestableServer server(c);
    QSignalSpy connected(&server, SIGNAL(connectedClient()));
    // A pipe with both ends closed at once leaves a descriptor number that is not open.
    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    ::close(fds[0]);
    ::close(fds[1]);
    server.incomingConnection(fds[0]); // a descriptor that is no longer open
    // Lets any queued work of the server run before the counts are taken.
    QCoreApplication::processEvents();
    // The dropped descriptor emits no connectedClient and queues no connection.
    QCOMPARE(connected.count(), 0);
    QVERIFY(!server.hasPendingConnections());
    QCOMPARE(countLines(logLines(c.logFileName), "CRITICAL", "Invalid set socket descriptor operation"), 1);
}

// A descriptor whose peer is gone (here: a TCP socket that never had one)
// is refused and closed, not leaked.
void TestSslServer::peerlessDescriptorIsClosed()
{
    QdServerConfig c = baseConfig(QStringLiteral("peerless.log"));
    TestableServer server(c);
    QSignalSpy connected(&server, SIGNAL(connectedClient()));
    // A fresh TCP socket that was never connected, so it has no peer.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    server.incomingConnection(fd);
    // Runs pending deferred deletions, so a refused socket scheduled for deletion is gone before
    // its descriptor is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(connected.count(), 0);
    QVERIFY(!server.hasPendingConnections());
    QCOMPARE(countLines(logLines(c.logFileName), "CRITICAL", "Connecting socket seems to be disconnected: aborting!"),
             1);
    errno = 0;
    // F_GETFD failing with EBADF shows that the descriptor has been closed.
    QCOMPARE(::fcntl(fd, F_GETFD), -1);
    QCOMPARE(errno, EBADF);
}

DESKLINE_TEST_MAIN(TestSslServer)
#include "tst_sslserver.moc"
