// A local program that floods a TCP server on the loopback interface with
// connections that send nothing: each one the server closes is opened again
// at once, on a thread of its own, until stopped.
#pragma once

#include <QThread>

#include <atomic>
#include <cerrno>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class SilentFlood : public QThread
{
public:
    SilentFlood(quint16 port, int connections) : port(port), connections(connections) {}
    ~SilentFlood() override
    {
        stop = true;
        wait();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0}; // connections opened again after the server closed them

protected:
    void run() override
    {
        std::vector<pollfd> fds(static_cast<size_t>(connections));
        for (pollfd &p : fds)
            p = {open(), POLLIN, 0};
        while (!stop) {
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            for (pollfd &p : fds) {
                char buffer[256];
                const ssize_t n = p.revents ? ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT) : -1;
                const bool closed = n == 0 || (n < 0 && p.revents && errno != EAGAIN && errno != EINTR);
                if (closed || (p.revents & (POLLHUP | POLLERR))) {
                    ::close(p.fd);
                    p.fd = open();
                    ++reopened;
                }
                p.revents = 0;
            }
        }
        for (const pollfd &p : fds)
            ::close(p.fd);
    }

private:
    int open() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        return fd;
    }
    quint16 port;
    int connections;
};
