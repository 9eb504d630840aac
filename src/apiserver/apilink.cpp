/*
 * Ties one accepted socket descriptor to the shared ApiCounts: constructing an ApiLink counts a
 * descriptor and an open connection, and close undoes both once. Moves hand the descriptor over
 * and leave the source at -1, so only one link closes it. Copies from duplicate count as
 * descriptors until socketGone is called. intake and quietMs read the kernel's TCP statistics.
 */
#include "apilink.h"

#include <chrono>
#include <climits>
#include <cstddef>

#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

void ApiCounts::addDescriptor()
{
    // A failed exchange reloads `peak`, so the loop ends once the stored peak is at least `now`,
    // even if another thread raised it meanwhile.
    const int now = ++descriptors;
    int peak = peakDescriptors.load();
    while (now > peak && !peakDescriptors.compare_exchange_weak(peak, now)) {
    }
}

ApiLink::ApiLink(int descriptor, quint64 id, qint64 acceptedMs, std::shared_ptr<ApiCounts> counts)
    : fd(descriptor), linkId(id), accepted(acceptedMs), counts(std::move(counts))
{
    this->counts->addDescriptor();
    ++this->counts->open;
}

ApiLink::ApiLink(ApiLink &&other) noexcept
    : fd(other.fd), linkId(other.linkId), accepted(other.accepted), counts(std::move(other.counts))
{
    other.fd = -1;
}

ApiLink &ApiLink::operator=(ApiLink &&other) noexcept
{
    if (this != &other) {
        // The target's own open descriptor is reset-closed and uncounted before it takes the
        // other's.
        close(Reset);
        fd = other.fd;
        linkId = other.linkId;
        accepted = other.accepted;
        counts = std::move(other.counts);
        other.fd = -1;
    }
    return *this;
}

void ApiLink::close(CloseKind kind)
{
    if (fd < 0)
        return;
    if (kind == Reset) {
        // Nothing left behind in the system (no wait after the close).
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    ::close(fd);
    fd = -1;
    counts->removeDescriptor();
    --counts->open;
}

int ApiLink::duplicate() const
{
    if (fd < 0)
        return -1;
    // The copy is the lowest free descriptor, marked close-on-exec; it is counted only when the
    // call succeeds.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0)
        counts->addDescriptor();
    return copy;
}

void ApiLink::socketGone() const
{
    counts->removeDescriptor();
}

int ApiLink::unread() const
{
    int waiting = 0;
    return fd >= 0 && ::ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

ApiLink::Intake ApiLink::intake() const
{
    Intake in;
    // All it has received first, then what of it waits: a byte that comes
    // between the two counts as waiting, never as read.
    tcp_info info{};
    socklen_t size = sizeof info;
    // When the kernel fills too few bytes of tcp_info to reach the field, the count is treated as
    // unknown.
    const bool told = fd >= 0 && ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
                      size >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received;
    in.unread = unread();
    // For example, 600 bytes received with 200 unread gives 400 read; a negative difference
    // becomes 0.
    if (told)
        in.read = qMax<qint64>(0, qint64(info.tcpi_bytes_received) - in.unread);
    return in;
}

int ApiLink::quietMs() const
{
    tcp_info info{};
    socklen_t size = sizeof info;
    const bool told = fd >= 0 && ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
                      size >= offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv;
    // Capped at INT_MAX; -1 means the kernel did not tell.
    return told ? int(qMin<quint32>(info.tcpi_last_ack_recv, INT_MAX)) : -1;
}

qint64 ApiLink::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
