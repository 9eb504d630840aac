#include "apigate.h"

#include "apihello.h"
#include "tls/opensslstate.h"
#include "uniqlogger.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// The peer's address of an accepted descriptor; null when unknown.
QHostAddress peerOf(int descriptor)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return QHostAddress();
    return QHostAddress(reinterpret_cast<const sockaddr *>(&peer));
}

// The events of a held connection's descriptor wake the gate only when
// `wanted` bytes are there (or its peer closes).
void setWanted(int descriptor, int wanted)
{
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVLOWAT, &wanted, sizeof wanted);
}

// A connection set aside is never read again: the system keeps little of
// what its peer sends meanwhile.
void keepUnread(int descriptor)
{
    const int small = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

} // namespace

int ApiGate::descriptorBound(int wanted)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return wanted;
    const rlim_t half = files.rlim_cur / 2;
    return half < rlim_t(wanted) ? qMax(8, int(half)) : wanted;
}

int ApiGate::handoverRoom(int bound)
{
    return qBound(1, bound / 8, 32);
}

bool ApiGate::fullOfHellos() const
{
    return counts->ready.load() > 0 && counts->open.load() >= connectionsCap;
}

int ApiGate::placesWithin(int wanted, int bound)
{
    return qBound(1, bound / 8, qMax(1, wanted));
}

ApiGate::ApiGate(const Settings &s, std::shared_ptr<ApiCounts> c)
    : settings(s), counts(std::move(c)), peeked(size_t(ApiHello::MaxBytes)), tick(this), summary(this)
{
    const int places = settings.connections.places * settings.threads;
    connectionsCap = settings.maxDescriptors - handoverRoom(settings.maxDescriptors) - places;

    epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll >= 0) {
        events = new QSocketNotifier(epoll, QSocketNotifier::Read, this);
        connect(events, &QSocketNotifier::activated, this, &ApiGate::onEvents);
    } else {
        emit logMessage(UNQL::LOG_CRITICAL, QStringLiteral("Local API server: no event set for its connections"));
    }
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, this, &ApiGate::onTick);
    summary.setSingleShot(true);
    summary.setInterval(SummaryMs);
    connect(&summary, &QTimer::timeout, this, &ApiGate::writeSummary);

    for (int i = 0; i < settings.threads; ++i) {
        // Its TLS sockets' OpenSSL state goes with it (tls/opensslstate.h).
        auto *thread = new TlsWorkerThread;
        thread->setObjectName(QStringLiteral("LocalApiPlaces%1").arg(i + 1));
        auto *worker = new ApiConnections(*this, settings.connections, counts);
        worker->moveToThread(thread);
        connect(worker, &ApiConnections::logMessage, this, &ApiGate::logMessage);
        thread->start();
        threads.append(thread);
        workers.append(worker);
    }
}

ApiGate::~ApiGate()
{
    // The places' connections close on their own threads, then the threads
    // end; the connections held here close with their lists.
    for (int i = 0; i < workers.size(); ++i) {
        ApiConnections *worker = workers.at(i);
        QMetaObject::invokeMethod(
            worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
        threads.at(i)->quit();
        threads.at(i)->wait();
        delete threads.at(i);
    }
    workers.clear();
    counts->ready -= int(ready.size());
    for (List list : {Waiting, Ready, Aside}) {
        for (Held &h : listOf(list))
            h.link.close(ApiLink::Reset);
    }
    if (epoll >= 0)
        ::close(epoll);
}

std::list<ApiGate::Held> &ApiGate::listOf(List list)
{
    switch (list) {
    case Waiting:
        return waiting;
    case Ready:
        return ready;
    case Aside:
        break;
    }
    return aside;
}

void ApiGate::take(ApiLink link)
{
    post(newcomers, std::move(link));
}

void ApiGate::setAside(ApiLink link)
{
    post(setAsideIn, std::move(link));
}

void ApiGate::post(std::vector<ApiLink> &inbox, ApiLink link)
{
    {
        QMutexLocker lock(&inboxLock);
        inbox.push_back(std::move(link));
        if (inboxPosted)
            return;
        inboxPosted = true;
    }
    QMetaObject::invokeMethod(
        this, [this] { takeInbox(); }, Qt::QueuedConnection);
}

void ApiGate::placeFreed()
{
    if (counts->ready.load() == 0 || freedPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            freedPosted = false;
            dispatchReady();
        },
        Qt::QueuedConnection);
}

void ApiGate::takeInbox()
{
    std::vector<ApiLink> fresh;
    std::vector<ApiLink> back;
    {
        QMutexLocker lock(&inboxLock);
        fresh.swap(newcomers);
        back.swap(setAsideIn);
        inboxPosted = false;
    }
    const qint64 now = ApiLink::nowMs();
    for (ApiLink &link : back) {
        if (!link.isOpen())
            continue;
        keepUnread(link.descriptor());
        const qint64 until = asideUntil(link.acceptedMs(), now);
        keep(std::move(link), Aside, until);
    }
    // What becomes of them is summed up a while later.
    if (!summary.isActive())
        summary.start();
    makeRoom(0);
    for (ApiLink &link : fresh) {
        // Room is made before the connection counts as taken in (and the
        // acceptor may take another).
        makeRoom(1);
        admit(std::move(link));
        --counts->handedOver;
    }
    dispatchReady();
}

qint64 ApiGate::asideUntil(qint64 acceptedMs, qint64 nowMs) const
{
    return qMin(nowMs + settings.asideMs, acceptedMs + settings.connections.lifetimeMs);
}

void ApiGate::admit(ApiLink link)
{
    // The server listens on the local host only; anything else is refused
    // (a peer already gone has no address: it is simply closed).
    const QHostAddress peer = peerOf(link.descriptor());
    if (!peer.isLoopback()) {
        if (!peer.isNull())
            emit logMessage(UNQL::LOG_CRITICAL, QStringLiteral("Connection from a non-local address refused"));
        return; // closed as it goes
    }
    // Never blocking: neither here nor for the socket that works on it.
    const int flags = ::fcntl(link.descriptor(), F_GETFL);
    ::fcntl(link.descriptor(), F_SETFL, flags | O_NONBLOCK);
    keep(std::move(link), Waiting, 0);
    Held &h = waiting.back();
    h.untilMs = h.link.acceptedMs() + qMin(settings.handshakeTimeoutMs, settings.connections.lifetimeMs);
    judge(h);
}

void ApiGate::keep(ApiLink link, List list, qint64 untilMs)
{
    std::list<Held> &to = listOf(list);
    to.emplace_back();
    Held &h = to.back();
    h.link = std::move(link);
    h.list = list;
    h.untilMs = untilMs;
    h.self = std::prev(to.end());
    if (list == Ready)
        ++counts->ready;
    if (epoll >= 0) {
        epoll_event ev{};
        ev.events = EPOLLRDHUP | (list == Waiting ? EPOLLIN : 0u);
        ev.data.ptr = &h;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, h.link.descriptor(), &ev);
    }
    if (!tick.isActive())
        tick.start();
}

void ApiGate::watch(Held &h, bool forBytes)
{
    if (epoll < 0)
        return;
    epoll_event ev{};
    ev.events = EPOLLRDHUP | (forBytes ? EPOLLIN : 0u);
    ev.data.ptr = &h;
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, h.link.descriptor(), &ev);
}

void ApiGate::moveTo(Held &h, List list, qint64 untilMs)
{
    if (h.list == list)
        return;
    if (h.list == Ready)
        --counts->ready;
    if (list == Ready)
        ++counts->ready;
    std::list<Held> &to = listOf(list);
    to.splice(to.end(), listOf(h.list), h.self);
    h.list = list;
    h.untilMs = untilMs;
    watch(h, list == Waiting);
}

void ApiGate::judge(Held &h)
{
    const int fd = h.link.descriptor();
    // Everything the verdict may read, from the first byte: the bytes stay
    // in the system until the connection's socket reads them.
    const ssize_t got = ::recv(fd, peeked.data(), peeked.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // The peer closed (or the connection failed) before its ClientHello.
        close(h, false);
        return;
    }
    const int received = got > 0 ? int(got) : 0;
    h.spoke = h.spoke || received > 0;
    const ApiHello::Verdict v = ApiHello::judge(peeked.data(), received, settings.connections.plain);
    switch (v.kind) {
    case ApiHello::Verdict::Whole:
        dispatch(h);
        return;
    case ApiHello::Verdict::Junk:
        keepUnread(fd);
        moveTo(h, Aside, asideUntil(h.link.acceptedMs(), ApiLink::nowMs()));
        return;
    case ApiHello::Verdict::NeedMore:
        if (v.bytes != h.wanted) {
            h.wanted = v.bytes;
            setWanted(fd, v.bytes);
        }
        return;
    }
}

void ApiGate::dispatch(Held &h)
{
    ApiConnections *target = nullptr;
    int room = 0;
    for (ApiConnections *w : qAsConst(workers)) {
        const int free = w->capacity() - w->load();
        if (free > room) {
            room = free;
            target = w;
        }
    }
    if (!target) {
        moveTo(h, Ready, h.link.acceptedMs() + settings.handshakeTimeoutMs);
        return;
    }
    // The socket is woken by every byte again.
    setWanted(h.link.descriptor(), 1);
    if (epoll >= 0)
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, h.link.descriptor(), nullptr);
    if (h.list == Ready)
        --counts->ready;
    ApiLink link = std::move(h.link);
    listOf(h.list).erase(h.self);
    target->hand(std::move(link));
}

void ApiGate::dispatchReady()
{
    // The newest first: under a flood, a client that has just come is
    // served at once.
    while (!ready.empty()) {
        const size_t before = ready.size();
        dispatch(ready.back());
        if (ready.size() == before)
            return; // no thread of places has room
    }
}

void ApiGate::close(Held &h, bool evicted)
{
    if (epoll >= 0)
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, h.link.descriptor(), nullptr);
    ++counts->unservedClosed;
    if (h.list == Waiting && !h.spoke)
        ++counts->unservedSilent;
    if (evicted)
        ++counts->unservedEvicted;
    if (h.list == Ready)
        --counts->ready;
    h.link.close(ApiLink::Reset);
    listOf(h.list).erase(h.self);
    if (!summary.isActive())
        summary.start();
}

void ApiGate::makeRoom(int coming)
{
    // The connections taken in (here and in places) and those coming.
    while (counts->open.load() - counts->handedOver.load() + coming > connectionsCap) {
        if (!aside.empty())
            close(aside.front(), true);
        else if (!waiting.empty())
            close(waiting.front(), true);
        else if (!ready.empty())
            close(ready.front(), true);
        else
            return; // every connection is in a place, or on its way here
    }
}

void ApiGate::onEvents()
{
    epoll_event got[256];
    const int n = ::epoll_wait(epoll, got, 256, 0);
    for (int i = 0; i < n; ++i) {
        Held &h = *static_cast<Held *>(got[i].data.ptr);
        // A peer that has closed its end never completes a handshake, whatever
        // it sent before (and its descriptor would wake the gate again at
        // once: it reads as ready for as long as it is held).
        const bool peerDone = got[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR);
        if (h.list == Waiting && !peerDone)
            judge(h);
        else
            close(h, false);
    }
    dispatchReady();
}

void ApiGate::onTick()
{
    const qint64 now = ApiLink::nowMs();
    for (List list : {Waiting, Ready, Aside}) {
        std::list<Held> &l = listOf(list);
        // Each list holds its connections in the order of their deadlines
        // (near enough: a connection judged late keeps its place).
        while (!l.empty() && l.front().untilMs <= now)
            close(l.front(), false);
    }
    if (heldCount() == 0)
        tick.stop();
}

void ApiGate::writeSummary()
{
    const int closed = counts->unservedClosed.exchange(0);
    const int silent = counts->unservedSilent.exchange(0);
    const int evicted = counts->unservedEvicted.exchange(0);
    const int aside = counts->unservedAside.exchange(0);
    const int errors = counts->unservedErrors.exchange(0);
    if (!closed && !aside && !errors)
        return;
    QString text = QStringLiteral("Local API connections in the last %1 s: %2 closed before their request (%3 "
                                  "without a byte, %4 to make room for others), %5 lost their place while others "
                                  "waited; at most %6 descriptors of %7")
                       .arg(SummaryMs / 1000)
                       .arg(closed)
                       .arg(silent)
                       .arg(evicted)
                       .arg(aside)
                       .arg(counts->peakDescriptors.load())
                       .arg(settings.maxDescriptors);
    if (errors)
        text += QStringLiteral(", %1 errors").arg(errors);
    emit logMessage(UNQL::LOG_WARNING, text);
}
