// A client's TLS connection held quiet: while it is held, nothing its socket
// reports (data received, an error, its end) reaches the client, so a test
// lets the peer send and vanish, then hands the client the socket's reports
// one by one, in the order and at the moment it chooses.
//
//     HeldSocket held(cti);             // the connected socket among its children
//     ... the peer writes and closes ...
//     QTRY_VERIFY(held.peerGone());
//     held.report({"error", "disconnected"});
#pragma once

#include <QAbstractSocket>
#include <QPointer>
#include <QSslSocket>
#include <QStringList>

class HeldSocket
{
public:
    explicit HeldSocket(QObject *owner)
    {
        const auto sockets = owner->findChildren<QSslSocket *>();
        for (QSslSocket *s : sockets) {
            if (s->state() == QAbstractSocket::ConnectedState)
                m_socket = s;
        }
        if (m_socket)
            m_socket->blockSignals(true);
    }
    ~HeldSocket()
    {
        if (m_socket)
            m_socket->blockSignals(false);
    }
    HeldSocket(const HeldSocket &) = delete;
    HeldSocket &operator=(const HeldSocket &) = delete;

    bool isValid() const { return m_socket; }
    QSslSocket *socket() const { return m_socket; }
    // The peer has closed and everything it sent waits in the socket.
    bool peerGone() const { return m_socket && m_socket->state() == QAbstractSocket::UnconnectedState; }

    // Lets the socket's signals through again and emits, in order, each of
    // "readyRead", "error" (the remote host closed) and "disconnected".
    void report(const QStringList &steps)
    {
        if (!m_socket)
            return;
        m_socket->blockSignals(false);
        for (const QString &step : steps) {
            if (!m_socket)
                return;
            if (step == QLatin1String("readyRead"))
                emit m_socket->readyRead();
            else if (step == QLatin1String("error"))
                emit m_socket->errorOccurred(QAbstractSocket::RemoteHostClosedError);
            else if (step == QLatin1String("disconnected"))
                emit m_socket->disconnected();
            else
                qFatal("HeldSocket: unknown step %s", qPrintable(step));
        }
    }

private:
    QPointer<QSslSocket> m_socket;
};
