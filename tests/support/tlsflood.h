// Local programs that speak TLS to a server on the loopback interface
// without ever bringing a request: what a TLS client says first (to replay
// it raw, see RawFlood), and a flood of connections that finish their
// handshake and then send a request one byte at a time.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The first TLS record a client of this Qt sends (its ClientHello), taken
// from a connection to a listener that never answers; empty when none came
// within a few seconds. Runs an event loop of its own.
inline QByteArray capturedClientHello()
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0))
        return QByteArray();
    QSslSocket client;
    QSslConfiguration conf = client.sslConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.setSslConfiguration(conf);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
    QByteArray got;
    std::unique_ptr<QTcpSocket> accepted;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    // A record: 5 bytes of header, the length in the last two.
    const auto whole = [&got] {
        return got.size() >= 5 && got.size() >= 5 + ((quint8(got.at(3)) << 8) | quint8(got.at(4)));
    };
    while (!whole() && clock.elapsed() < 5000) {
        loop.processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (!accepted && listener.hasPendingConnections())
            accepted.reset(listener.nextPendingConnection());
        if (accepted)
            got += accepted->readAll();
    }
    client.abort();
    return whole() ? got.left(5 + ((quint8(got.at(3)) << 8) | quint8(got.at(4)))) : QByteArray();
}

// `connections` TLS connections on a thread of their own that finish their
// handshake and then send the start of a request that never ends, one byte
// every `intervalMs`; each connection the server closes is opened again at
// once, until stopped.
class TrickleFlood : public QThread
{
public:
    TrickleFlood(quint16 port, int connections, int intervalMs = 20)
        : port(port), connections(connections), intervalMs(intervalMs)
    {
    }
    ~TrickleFlood() override
    {
        stop = true;
        wait();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0};   // connections opened again after the server closed them
    std::atomic<int> handshakes{0}; // handshakes finished

protected:
    void run() override
    {
        static const QByteArray start("POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: ");
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        QEventLoop loop;
        struct Peer {
            std::unique_ptr<QSslSocket> socket;
            int sent = 0;
        };
        std::vector<Peer> peers(static_cast<size_t>(connections));
        std::function<void(size_t)> open;
        // The end of connection i, whichever way it ended: open it again.
        const auto ended = [&](size_t i, QSslSocket *s) {
            if (peers[i].socket.get() != s)
                return;
            s->disconnect();
            s->deleteLater();
            peers[i].socket.release();
            ++reopened;
            QTimer::singleShot(0, &loop, [&, i] { open(i); });
        };
        open = [&](size_t i) {
            if (stop)
                return;
            peers[i].socket.reset(new QSslSocket);
            peers[i].sent = 0;
            QSslSocket *s = peers[i].socket.get();
            s->setSslConfiguration(conf);
            QObject::connect(s, &QSslSocket::encrypted, s, [&] { ++handshakes; });
            QObject::connect(s, &QSslSocket::readyRead, s, [s] { s->readAll(); });
            QObject::connect(s, &QSslSocket::disconnected, s, [&, s, i] { ended(i, s); });
            QObject::connect(s, &QAbstractSocket::errorOccurred, s, [&, s, i](QAbstractSocket::SocketError) {
                QTimer::singleShot(0, &loop, [&, s, i] { ended(i, s); });
            });
            s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        };
        for (size_t i = 0; i < peers.size(); ++i)
            open(i);
        QTimer trickle;
        trickle.setTimerType(Qt::PreciseTimer);
        QObject::connect(&trickle, &QTimer::timeout, &loop, [&] {
            if (stop) {
                for (Peer &p : peers)
                    if (p.socket)
                        p.socket->abort();
                loop.quit();
                return;
            }
            for (Peer &p : peers) {
                if (!p.socket || !p.socket->isEncrypted())
                    continue;
                const char next = p.sent < start.size() ? start.at(p.sent) : 'x';
                ++p.sent;
                p.socket->write(&next, 1);
            }
        });
        trickle.start(intervalMs);
        loop.exec();
        peers.clear();
    }

private:
    quint16 port;
    int connections;
    int intervalMs;
};
