#include "apilink.h"

#include <chrono>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

void ApiCounts::addDescriptor()
{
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

qint64 ApiLink::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
