// A local program that floods a TCP server on the loopback interface with
// connections that send a few bytes, or nothing, and then wait: each
// connection opens, sends `greeting` (nothing when it is empty), reads and
// drops whatever the server sends, and is opened again at once when the
// server closes it, on a thread of its own, until stopped.
#pragma once

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class RawFlood : public QThread
{
public:
    RawFlood(quint16 port, int connections, const QByteArray &greeting)
        : port(port), connections(connections), greeting(greeting)
    {
    }
    ~RawFlood() override
    {
        stop = true;
        wait();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0}; // connections opened again after the server closed them
    std::atomic<int> greeted{0};  // connections that sent their greeting

protected:
    void run() override
    {
        std::vector<pollfd> fds(static_cast<size_t>(connections));
        for (pollfd &p : fds)
            p = open();
        while (!stop) {
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            for (pollfd &p : fds) {
                const short events = p.revents;
                p.revents = 0;
                if (!events)
                    continue;
                bool closed = (events & (POLLHUP | POLLERR)) != 0;
                if (!closed && (events & POLLOUT)) {
                    // Connected: the greeting, then only waiting.
                    closed =
                        ::send(p.fd, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL) != greeting.size();
                    p.events = POLLIN;
                    if (!closed)
                        ++greeted;
                }
                if (!closed && (events & POLLIN)) {
                    char buffer[4096];
                    const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
                }
                if (closed) {
                    ::close(p.fd);
                    p = open();
                    ++reopened;
                }
            }
        }
        for (const pollfd &p : fds)
            ::close(p.fd);
    }

private:
    pollfd open() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        // With a greeting, it goes as soon as the connection stands.
        return {fd, short(greeting.isEmpty() ? POLLIN : POLLOUT), 0};
    }
    quint16 port;
    int connections;
    QByteArray greeting;
};
