// The CTI link of the simulator: the TLS listener, the clients' sessions
// and their frames, the log-in, and the events the PBX sends (directories,
// states, the events of a user's calls). The requests of a logged-in client
// go on to handleCommand() (pbxsimrequests.cpp).
#include "pbxsimulator.h"
#include "pbxsimulator_p.h"

#include "ctijson.h"

#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <functional>

// --- TLS listener ----------------------------------------------------------------------------

class PbxSimTlsServer : public QTcpServer
{
public:
    explicit PbxSimTlsServer(QObject *parent) : QTcpServer(parent) {}
    // Called from incomingConnection() after the certificate is set and before the handshake
    // starts, so the signals of the session are connected before any TLS error or disconnection
    // can be reported.
    std::function<void(QSslSocket *)> onSocket;
    // The certificate chain and key handed to every new socket; setCertificate() keeps them in
    // step with the simulator's own copy, and sockets already accepted keep what they were given.
    QList<QSslCertificate> chain;
    QSslKey key;

protected:
    // Each accepted descriptor becomes a QSslSocket owned by the server. If the descriptor cannot
    // be adopted, the socket is deleted and no session is created.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificateChain(chain);
        socket->setPrivateKey(key);
        socket->setProtocol(QSsl::TlsV1_2OrLater);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
        // A read buffer size of 0 means no limit in Qt, so all received data is kept until
        // onReadyRead() takes it.
        socket->setReadBufferSize(0);
        onSocket(socket);
        // Encryption starts last, so the certificate, key and protocol are already set and the
        // session exists when the handshake begins.
        socket->startServerEncryption();
    }
};

// The certificate is stored for later listen() calls and also given to a running server. Only
// connections accepted after this call use the new certificate.
void PbxSimulator::setCertificate(const QList<QSslCertificate> &chain, const QSslKey &key)
{
    m_chain = chain;
    m_key = key;
    if (m_server) {
        m_server->chain = chain;
        m_server->key = key;
    }
}

// Two cases are refused before anything is torn down: a non-loopback address, and a missing chain
// or null key. Otherwise close() first drops every session and the old server. If listen fails,
// the new server is deleted and m_server is reset, so serverPort() reports 0.
bool PbxSimulator::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (!address.isLoopback()) {
        if (error)
            *error = QStringLiteral("the simulator listens on a loopback address only");
        return false;
    }
    if (m_chain.isEmpty() || m_key.isNull()) {
        if (error)
            *error = QStringLiteral("no certificate or private key");
        return false;
    }
    close();
    m_server = new PbxSimTlsServer(this);
    m_server->chain = m_chain;
    m_server->key = m_key;
    m_server->onSocket = [this](QSslSocket *s) { onNewConnection(s); };
    if (!m_server->listen(address, port)) {
        if (error)
            *error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

quint16 PbxSimulator::serverPort() const
{
    // 0 means the simulator is not listening.
    return m_server ? m_server->serverPort() : 0;
}

void PbxSimulator::close()
{
    // A copy is iterated because dropSession() removes each session from m_sessions.
    const QList<SimSession *> sessions = m_sessions;
    for (SimSession *s : sessions)
        dropSession(s, QStringLiteral("closed"));
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

// --- sessions --------------------------------------------------------------------------------

void PbxSimulator::onNewConnection(QSslSocket *socket)
{
    // Session ids start at 1 and grow for each connection; the log-in reports them as "session-N".
    auto *s = new SimSession;
    s->id = ++m_counter;
    s->socket = socket;
    m_sessions.append(s);
    // Every handler checks m_sessions first, because s is deleted in dropSession() and a queued
    // signal could still arrive for it.
    connect(socket, &QSslSocket::readyRead, this, [this, s] { onReadyRead(s); });
    // Once the socket has written encrypted bytes its backlog has shrunk, so pump() can hand it
    // more of the outbox.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, s] {
        if (m_sessions.contains(s))
            pump(s);
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, s] {
        if (m_sessions.contains(s))
            dropSession(s, QStringLiteral("peer closed"));
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError) {
        // Errors on a socket that is still connected are ignored here; a broken connection ends
        // through the disconnected signal or through a later error that leaves the socket
        // unconnected.
        if (m_sessions.contains(s) && s->socket->state() != QAbstractSocket::ConnectedState)
            dropSession(s, s->socket->errorString());
    });
}

void PbxSimulator::dropSession(SimSession *s, const QString &why)
{
    // A second drop of the same session does nothing, because removeOne() fails once the session
    // is gone.
    if (!m_sessions.removeOne(s))
        return;
    Q_UNUSED(why);
    QSslSocket *socket = s->socket;
    // The signals are cut before disconnectFromHost(), so a disconnected signal emitted during the
    // close cannot re-enter dropSession(). deleteLater() is used because this can run inside one
    // of the socket's own signal handlers.
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->disconnectFromHost();
    socket->deleteLater();
    // The user key and log-in flag are copied because s is deleted before they are needed.
    const QString user = s->userKey;
    const bool wasLogged = s->loggedIn;
    delete s;
    if (wasLogged) {
        // The extension goes offline only when no other logged-in session of the same user
        // remains. For example, with two clients logged in as one user, closing the first leaves
        // the presence unchanged.
        if (sessionsOf(user).isEmpty()) {
            const QString exten = m_data.users.value(user).extension;
            if (m_data.extensions.contains(exten)) {
                m_data.extensions[exten].presence = CTILIB::PresenceOffline;
                broadcastExtenStatus(exten);
            }
        }
        emit clientDisconnected(user);
    }
}

void PbxSimulator::onReadyRead(SimSession *s)
{
    if (!m_sessions.contains(s))
        return;
    // The reader collects bytes into frames. A rejected append, a frame that does not parse, or
    // any message other than a request ends the session.
    if (!s->reader.append(s->socket->readAll())) {
        dropSession(s, s->reader.error());
        return;
    }
    QByteArray frame;
    // The session is checked on every pass because handleRequest() can drop it, for example on
    // logout or on a request sent before log-in.
    while (m_sessions.contains(s) && s->reader.next(&frame)) {
        CtiProtocol::Message msg;
        QString error;
        if (!CtiProtocol::parseMessage(frame, &msg, &error) || msg.type != CtiProtocol::Message::Request) {
            dropSession(s, error.isEmpty() ? QStringLiteral("unexpected message") : error);
            return;
        }
        handleRequest(s, msg.id, msg.name, msg.body);
    }
    // This catches a failure found by next() while it split the frames, which the loop only sees
    // as "no more frames".
    if (m_sessions.contains(s) && s->reader.failed())
        dropSession(s, s->reader.error());
}

// What the socket may hold unsent, and the most handed to it at once. The
// pieces are small enough that the socket's and the TLS layer's buffers are
// reused from one piece to the next: a phone book of tens of megabytes written
// whole would pass through as many freshly allocated buffers of its size.
static const qint64 kSocketBacklog = 512 * 1024;
// Example: a 10 MiB frame is handed over in 64 KiB pieces until the socket holds 512 KiB unsent.
// The rest waits for encryptedBytesWritten. Because the limit is tested before each write, the
// socket can hold up to one piece more than the backlog.
static const int kWritePiece = 64 * 1024;

void PbxSimulator::send(SimSession *s, const QByteArray &frame)
{
    // Nothing is queued for a null session, a session without a socket, or an empty frame. Frames
    // leave in the order in which they were queued.
    if (!s || !s->socket || frame.isEmpty())
        return;
    s->outbox.append(frame);
    pump(s);
}

// Everything queued goes to the socket now (before a session ends).
static void flushAll(SimSession *s)
{
    // This ignores the backlog limit. The first frame may already be partly written, so it resumes
    // at outboxSent. It moves the outbox into the socket before a session is dropped, so that a
    // response or disconnect event queued just before is handed over rather than discarded with
    // the session.
    while (!s->outbox.isEmpty()) {
        const QByteArray first = s->outbox.takeFirst();
        s->socket->write(first.constData() + s->outboxSent, first.size() - s->outboxSent);
        s->outboxSent = 0;
    }
    s->socket->flush();
}

// What the socket holds unsent, before and after encryption.
static qint64 unsent(const QSslSocket *socket)
{
    // Plain bytes still waiting to be encrypted plus encrypted bytes still waiting to be sent.
    return socket->bytesToWrite() + socket->encryptedBytesToWrite();
}

void PbxSimulator::pump(SimSession *s)
{
    // outboxSent is the offset already written of the first frame. Example: a 150 KiB frame goes
    // out as 64, 64 and 22 KiB; after the third piece it is removed and the offset returns to 0.
    while (!s->outbox.isEmpty() && unsent(s->socket) < kSocketBacklog) {
        // The reference is taken again on each pass, because removeFirst() invalidates it.
        const QByteArray &first = s->outbox.first();
        const int piece = qMin(kWritePiece, first.size() - s->outboxSent);
        s->socket->write(first.constData() + s->outboxSent, piece);
        s->outboxSent += piece;
        if (s->outboxSent == first.size()) {
            s->outbox.removeFirst();
            s->outboxSent = 0;
        }
    }
}

void PbxSimulator::sendEvent(SimSession *s, const QString &name, const QJsonObject &data)
{
    send(s, CtiProtocol::encodeEvent(name, data));
}

QList<SimSession *> PbxSimulator::sessionsOf(const QString &userKey) const
{
    QList<SimSession *> out;
    // An empty key matches nothing, and only logged-in sessions count, so sessions still before
    // their log-in never receive user events.
    if (userKey.isEmpty())
        return out;
    for (SimSession *s : m_sessions) {
        if (s->loggedIn && s->userKey == userKey)
            out << s;
    }
    return out;
}

void PbxSimulator::sendEventToUser(const QString &userKey, const QString &name, const QJsonObject &data)
{
    const QList<SimSession *> list = sessionsOf(userKey);
    if (list.isEmpty())
        return;
    // The event is encoded once and the same frame is queued on each of the user's sessions.
    // Nothing is encoded when the user has no session.
    const QByteArray frame = CtiProtocol::encodeEvent(name, data);
    for (SimSession *s : list)
        send(s, frame);
}

void PbxSimulator::broadcast(const QString &name, const QJsonObject &data)
{
    const QByteArray frame = CtiProtocol::encodeEvent(name, data);
    // Every logged-in session receives the event, whatever its user.
    for (SimSession *s : m_sessions) {
        if (s->loggedIn)
            send(s, frame);
    }
}

bool PbxSimulator::deskPhoneActive(SimSession *s) const
{
    // Both are per-session: the client must have chosen desk-phone mode and its phone control must
    // be authorized.
    return s->appMode == CTILIB::AppModeDeskPhone && s->phoneAuthorized;
}

// --- requests --------------------------------------------------------------------------------

void PbxSimulator::handleRequest(SimSession *s, qint64 id, const QString &cmd, const QJsonObject &args)
{
    // Every request is traced, including requests sent before log-in. A login request is always
    // passed on; handleLogin() rejects a repeated one.
    trace(s, cmd, args);
    if (cmd == QLatin1String("login")) {
        handleLogin(s, id, args);
        return;
    }
    // Any other request before log-in gets a NotLoggedIn error and then ends the session.
    if (!s->loggedIn) {
        send(s, CtiProtocol::encodeResponse(id, false, {}, QStringLiteral("NotLoggedIn")));
        dropSession(s, QStringLiteral("request before log-in"));
        return;
    }
    if (cmd == QLatin1String("ping")) {
        // When keep-alive answers are off, a ping gets no response at all. Pings are never
        // reported through commandReceived.
        if (m_answerKeepAlives)
            send(s, CtiProtocol::encodeResponse(id, true, {}));
        return;
    }
    emit commandReceived(s->userKey, cmd, args);
    // The logout response is flushed into the socket before the session is dropped.
    if (cmd == QLatin1String("logout")) {
        send(s, CtiProtocol::encodeResponse(id, true, {}));
        flushAll(s);
        dropSession(s, QStringLiteral("logout"));
        return;
    }
    QString error;
    const bool ok = handleCommand(s, cmd, args, &error);
    // handleCommand() may have dropped the session, so the response is queued only if it still
    // exists.
    if (m_sessions.contains(s))
        send(s, CtiProtocol::encodeResponse(id, ok, {}, error));
}

void PbxSimulator::handleLogin(SimSession *s, qint64 id, const QJsonObject &args)
{
    if (s->loggedIn) {
        // A repeated log-in is refused, but the session and its user stay as they were.
        send(s, CtiProtocol::encodeResponse(id, false, {}, QStringLiteral("AlreadyLoggedIn")));
        return;
    }
    QString user, password, tenant, error;
    int appMode = 0;
    // All four fields are required. The first one that fails to read sets the error text, which
    // follows "WrongConfig - " in the response.
    if (!CtiJson::readString(args, "user", user, &error) || !CtiJson::readString(args, "password", password, &error) ||
        !CtiJson::readString(args, "tenant", tenant, &error) || !CtiJson::readInt(args, "appMode", appMode, &error)) {
        send(s, CtiProtocol::encodeResponse(id, false, {}, QStringLiteral("WrongConfig - %1").arg(error)));
        return;
    }
    const QString key = PbxSimData::userKey(user, tenant);
    const auto it = m_data.users.constFind(key);
    // An unknown user and a wrong password get the same answer. The session stays open and not
    // logged in, so the client can try again.
    if (it == m_data.users.constEnd() || it.value().password != password) {
        send(s, CtiProtocol::encodeResponse(id, false, {}, QStringLiteral("AuthFailed")));
        flushAll(s);
        return;
    }
    const SimUser &u = it.value();
    s->kind = SimSession::Cti;
    s->loggedIn = true;
    s->userKey = key;
    // Out-of-range modes are clamped; for example 5 becomes 2 and -1 becomes 0.
    s->appMode = qBound(0, appMode, 2);

    LoginDetails ld;
    ld.username = u.username;
    // Only the low 16 bits of the hash are kept, so the id lies in 0..65535.
    ld.userId = int(qHash(key) & 0xffff);
    ld.extension = u.extension;
    ld.email = u.email;
    ld.mobile = u.mobile;
    ld.firstName = u.firstName;
    ld.lastName = u.lastName;
    ld.tenant = u.tenant;
    ld.queueRole = u.queueRole;
    // A queue is listed when any of its members has one of the user's accounts as member id. The
    // break lists each queue at most once.
    for (const SimQueue &q : m_data.queues) {
        for (const QueueStatsMember &m : q.members) {
            if (u.accounts().contains(m.memberId)) {
                ld.queues << q.id;
                break;
            }
        }
    }
    ld.firmwareVersion = m_data.firmwareVersion;
    ld.pbxName = m_data.pbxName;
    ld.pbxSerial = QStringLiteral("SIM-0001");
    ld.sessionId = QStringLiteral("session-%1").arg(s->id);
    QJsonObject result;
    result.insert(QStringLiteral("details"), CtiJson::toJson(ld));
    // JSON numbers are doubles, so the capability bits are sent as one.
    result.insert(QStringLiteral("capabilities"), double(m_data.capabilities));
    result.insert(QStringLiteral("extension"), u.extension);
    send(s, CtiProtocol::encodeResponse(id, true, result));

    // What a PBX tells a client right after its log-in.
    sendEvent(s, QStringLiteral("servicesCodes"), {{QStringLiteral("codes"), CtiJson::toJson(m_data.serviceCodes)}});
    sendEvent(s, QStringLiteral("sipSettings"), CtiJson::toJson(m_data.sip));
    sendEvent(s, QStringLiteral("mobileNumber"), {{QStringLiteral("number"), u.mobile}});
    sendServices(key);
    sendEvent(s, QStringLiteral("chatConnected"), {});
    // Presence is raised only from offline. A presence set earlier, for example by another session
    // of the same user, is kept.
    if (m_data.extensions.contains(u.extension) && m_data.extensions[u.extension].presence == CTILIB::PresenceOffline) {
        m_data.extensions[u.extension].presence = CTILIB::PresenceOnline;
        broadcastExtenStatus(u.extension);
    }
    emit clientLoggedIn(key);
}

// --- forced disconnections -------------------------------------------------------------------

int PbxSimulator::disconnectClients(const QString &user, const QString &reason)
{
    int n = 0;
    const QList<SimSession *> sessions = m_sessions;
    for (SimSession *s : sessions) {
        // "*" selects every logged-in session. Sessions not yet logged in are never touched. The
        // return value counts the sessions dropped.
        if (!s->loggedIn || (user != QLatin1String("*") && s->userKey != user))
            continue;
        sendEvent(s, QStringLiteral("disconnect"), {{QStringLiteral("reason"), reason}});
        flushAll(s);
        dropSession(s, reason);
        ++n;
    }
    return n;
}

// Calls, parked calls and BLF states are reset, but users, contacts and history are kept. BLF is
// reset without a broadcast because every session is dropped next. Logged-in clients first receive
// a ServerRestart disconnect event; sessions that are not logged in are dropped without one.
void PbxSimulator::restart()
{
    const QList<SimCall *> calls = m_calls;
    for (SimCall *c : calls)
        removeCall(c);
    m_parked.clear();
    for (SimExtension &x : m_data.extensions)
        x.blf = CTILIB::BlfIdle;
    const QList<SimSession *> sessions = m_sessions;
    for (SimSession *s : sessions) {
        if (s->loggedIn) {
            sendEvent(s, QStringLiteral("disconnect"), {{QStringLiteral("reason"), QStringLiteral("ServerRestart")}});
            flushAll(s);
        }
        dropSession(s, QStringLiteral("restart"));
    }
    // Cleared last, so the next client is sent freshly encoded phone books and call records.
    invalidateCaches();
}

void PbxSimulator::reboot()
{
    restart();
    // Unlike restart(), this also forgets the SIP registrations when a SIP side exists.
    if (m_sip)
        m_sip->forgetRegistrations();
}

// --- directories -----------------------------------------------------------------------------

// The counters of a user's mailbox.
MailboxStatus pbxsim::mailboxStatusOf(const PbxSimData &data, const QString &userKey)
{
    MailboxStatus mb;
    mb.mailbox = data.users.value(userKey).extension;
    for (const VoicemailMessage &m : data.voicemail.value(userKey)) {
        // Each message counts toward the total and toward either new or old. Urgent is counted
        // separately and overlaps them. Example: two unheard messages and one heard urgent one
        // give total 3, new 2, old 1, urgent 1.
        ++mb.totalMessages;
        if (m.unheard)
            ++mb.newMessages;
        else
            ++mb.oldMessages;
        if (m.urgent)
            ++mb.urgentMessages;
    }
    return mb;
}

// The caches are filled only while empty, so after sharedContacts or cdrs change, clients keep
// getting the old text until this is called.
void PbxSimulator::invalidateCaches()
{
    m_sharedBookSlices.clear();
    m_cdrCache.clear();
}

QList<QByteArray> PbxSimulator::bookSlices(const PhoneBook &book)
{
    QList<QByteArray> out;
    const int n = book.entries.size();
    // The loop always runs once, so an empty book still yields one slice with no entries. A book
    // of 2×kPhonebookSlice+1 entries gives three slices, each carrying the book's source,
    // visibility and name.
    for (int from = 0; from == 0 || from < n; from += kPhonebookSlice) {
        PhoneBook slice{book.entries.mid(from, kPhonebookSlice), book.source, book.visibility, book.name};
        QByteArray text;
        CtiJson::appendJsonText(text, slice);
        out << text;
    }
    return out;
}

void PbxSimulator::sendPhonebooks(SimSession *s, int flags)
{
    // Unknown flag bits are dropped, so the flags echoed to the client contain only known books.
    flags &= CTILIB::PhonebookAll;
    const SimUser &user = m_data.users[s->userKey];
    // Each book as slices of JSON text; a large delivery goes out in parts
    // of one slice each, a small one as a single event.
    QList<QList<QByteArray>> books;
    if (flags & CTILIB::PhonebookPbx) {
        // The shared book is encoded once and reused for every client until invalidateCaches().
        // The personal book and the extensions book are built again on each request.
        if (m_sharedBookSlices.isEmpty()) {
            m_sharedBookSlices = bookSlices(PhoneBook{m_data.sharedContacts, QStringLiteral("velora"),
                                                      QStringLiteral("Public"), QStringLiteral("Rubrica aziendale")});
        }
        books << m_sharedBookSlices;
        books << bookSlices(PhoneBook{m_data.personalContacts.value(s->userKey), QStringLiteral("velora"),
                                      QStringLiteral("Private"), QStringLiteral("Contatti personali")});
    }
    if (flags & CTILIB::PhonebookExtensions) {
        // Every extension except the user's own.
        PhoneBook exten{{}, QStringLiteral("exten"), QStringLiteral("Public"), QStringLiteral("Interni")};
        exten.entries.reserve(m_data.extensions.size());
        for (const SimExtension &x : m_data.extensions) {
            if (x.number == user.extension)
                continue;
            PhoneBookEntry e;
            e.id = QStringLiteral("ext-%1").arg(x.number);
            e.firstName = x.firstName;
            e.lastName = x.lastName;
            e.displayName = x.name();
            e.company = x.company;
            e.department = x.department;
            e.extension = x.number;
            e.email = x.email;
            e.mobile = x.mobile;
            // The extension number is always the first contact and the only one passed true.
            // Mobile and e-mail are added only when given.
            e.contacts.append({QStringLiteral("phone"), QStringLiteral("exten"), x.number, true});
            if (!x.mobile.isEmpty())
                e.contacts.append({QStringLiteral("phone"), QStringLiteral("mobile"), x.mobile, false});
            if (!x.email.isEmpty())
                e.contacts.append({QStringLiteral("email"), QStringLiteral("work"), x.email, false});
            exten.entries << e;
        }
        books << bookSlices(exten);
    }
    int slices = 0;
    for (const QList<QByteArray> &b : books)
        slices += b.size();
    // The events are written by hand so that the prepared phone book is not
    // encoded again for every client.
    if (slices == books.size()) {
        // The event envelope (v, t, evt, data) is spelled out literally here and in the part
        // frames below, with a newline ending each frame.
        QByteArray frame = "{\"v\":1,\"t\":\"evt\",\"evt\":\"phonebook\",\"data\":{\"flags\":";
        frame += QByteArray::number(flags);
        frame += ",\"phonebooks\":[";
        for (int i = 0; i < books.size(); ++i) {
            if (i)
                frame += ',';
            frame += books.at(i).first();
        }
        frame += "]}}\n";
        send(s, frame);
        return;
    }
    int part = 0;
    for (int index = 0; index < books.size(); ++index) {
        for (const QByteArray &slice : books.at(index)) {
            QByteArray head = "{\"v\":1,\"t\":\"evt\",\"evt\":\"phonebookPart\",\"data\":{\"flags\":";
            head += QByteArray::number(flags) + ",\"part\":" + QByteArray::number(part++) +
                    ",\"parts\":" + QByteArray::number(slices) + ",\"index\":" + QByteArray::number(index) +
                    ",\"book\":";
            // The frame goes out in its three pieces: the prepared slice is
            // not copied into a frame of its own for every client.
            send(s, head);
            // The three pieces are queued one after another with nothing in between, so pump()
            // writes them as one contiguous frame.
            send(s, slice);
            send(s, QByteArrayLiteral("}}\n"));
        }
    }
}

void PbxSimulator::sendCdr(const QString &userKey)
{
    const QList<SimSession *> list = sessionsOf(userKey);
    // Nothing is encoded when the user has no session.
    if (list.isEmpty())
        return;
    // The records of a user are encoded once until they change.
    QByteArray &frame = m_cdrCache[userKey];
    // An empty cache entry means the frame is not yet built. operator[] has just created the entry
    // if there was none.
    if (frame.isEmpty()) {
        QByteArray data = "{\"entries\":";
        CtiJson::appendListJsonText(data, m_data.cdrs.value(userKey));
        data += '}';
        frame = CtiProtocol::encodeEventText(QStringLiteral("cdr"), data);
    }
    for (SimSession *s : list)
        send(s, frame);
}

void PbxSimulator::sendServices(const QString &userKey)
{
    const SimUser &u = m_data.users[userKey];
    ServiceStatusList list;
    // The three services are always reported, in this order. A service not stored for the user is
    // recognised by its empty name and filled with defaults: type "phone" for dnd and "pbx" for
    // the others, and for forktomobile the user's mobile number as value.
    for (const QString &name : {QStringLiteral("dnd"), QStringLiteral("ufwd"), QStringLiteral("forktomobile")}) {
        ServiceStatus st = u.services.value(name);
        if (st.service.isEmpty()) {
            st.service = name;
            st.type = name == QLatin1String("dnd") ? QStringLiteral("phone") : QStringLiteral("pbx");
            if (name == QLatin1String("forktomobile"))
                st.value = u.mobile;
        }
        list << st;
    }
    sendEventToUser(userKey, QStringLiteral("serviceStatus"),
                    {{QStringLiteral("services"), CtiJson::listToJson(list)}});
}

void PbxSimulator::sendVoicemailList(SimSession *s)
{
    sendEvent(s, QStringLiteral("voicemailList"),
              {{QStringLiteral("messages"), CtiJson::listToJson(m_data.voicemail.value(s->userKey))}});
}

// To one session (an answer) or to every session of the user (a change).
void PbxSimulator::sendMailboxStatus(const QString &userKey, SimSession *only)
{
    const QJsonObject status = CtiJson::toJson(pbxsim::mailboxStatusOf(m_data, userKey));
    // With a session given, only it receives the status; otherwise every session of the user does.
    if (only)
        sendEvent(only, QStringLiteral("mailboxStatus"), status);
    else
        sendEventToUser(userKey, QStringLiteral("mailboxStatus"), status);
}

BuddyStatus PbxSimulator::buddyStatus(const SimExtension &x) const
{
    BuddyStatus b;
    b.exten = x.number;
    b.presence = x.presence;
    b.presenceMsg = x.presenceMsg;
    // Chat is reported enabled for every extension.
    b.chatEnabled = true;
    b.blfStatus = x.blf;
    const QString key = userKeyOfExten(x.number);
    // An extension that belongs to a user lists all of that user's accounts. Any other extension
    // lists just its number.
    b.accounts = key.isEmpty() ? QStringList{x.number} : m_data.users.value(key).accounts();
    return b;
}

QJsonObject PbxSimulator::buddyStatusJson(const SimExtension &x) const
{
    return CtiJson::toJson(buddyStatus(x));
}

void PbxSimulator::broadcastExtenStatus(const QString &exten)
{
    // An unknown extension sends nothing. A known one is announced to every logged-in session.
    if (!m_data.extensions.contains(exten))
        return;
    broadcast(QStringLiteral("extenStatus"), buddyStatusJson(m_data.extensions.value(exten)));
}

// --- events of a user's calls ----------------------------------------------------------------

void PbxSimulator::sendLegEvents(SimCall *c, int leg, const QString &what, const QString &reason, bool localHangup)
{
    const SimLeg &me = c->legs[leg];
    // leg is 0 or 1 and the other party is the opposite leg.
    const SimLeg &other = c->legs[1 - leg];
    // A leg without a user key gets no events.
    if (me.userKey.isEmpty())
        return;
    QString name;
    QJsonObject data;
    QString phoneKind;
    QString phoneNum = other.number;
    QString phoneName = other.name;
    if (what == QLatin1String("originate")) {
        name = QStringLiteral("outgoingCall");
        data = CtiJson::toJson(OriginateCallEvent{c->uid, me.account, me.channel, c->calledNum});
        phoneKind = QStringLiteral("outgoing");
        // The outgoing phone event carries the dialled number but no name.
        phoneName.clear();
    } else if (what == QLatin1String("incoming")) {
        name = QStringLiteral("incomingCall");
        IncomingCallEvent e;
        e.uid = c->uid;
        e.account = me.account;
        e.localChannel = me.channel;
        e.remoteChannel = other.channel;
        e.remoteNum = other.number;
        e.remoteName = other.name;
        e.calledNum = c->calledNum;
        e.callType = c->attrs;
        e.did = c->calledNum;
        e.queueId = c->queueId;
        e.linkedId = c->uid;
        data = CtiJson::toJson(e);
        phoneKind = QStringLiteral("incoming");
    } else if (what == QLatin1String("answered")) {
        name = QStringLiteral("answeredCall");
        AnsweredCallEvent e;
        e.uid = c->uid;
        e.account = me.account;
        e.localChan = me.channel;
        e.remoteChan = other.channel;
        e.remoteNum = other.number;
        e.remoteName = other.name;
        e.calledNum = c->calledNum;
        e.callType = c->attrs;
        // Leg 1 is reported as the callee and leg 0 as the caller.
        e.isCallee = leg == 1 ? 1 : 0;
        e.answerTime = c->answered.toMSecsSinceEpoch();
        data = CtiJson::toJson(e);
        phoneKind = QStringLiteral("established");
    } else if (what == QLatin1String("finished")) {
        name = QStringLiteral("finishedCall");
        data = CtiJson::toJson(FinishedCallEvent{c->uid, me.account, me.channel, other.number, other.name, c->calledNum,
                                                 reason, localHangup});
        // A leg already reported as missed gets no phone "ended" event, so a missed call shows the
        // phone "missed" only.
        if (!me.phoneMissed)
            phoneKind = QStringLiteral("ended");
    } else if (what == QLatin1String("missed")) {
        name = QStringLiteral("missedCall");
        data = CtiJson::toJson(MissedCallEvent{c->uid, me.account, me.channel, other.number, other.name});
        phoneKind = QStringLiteral("missed");
        // Set through c->legs because me is a const reference; the later "finished" event reads
        // this flag.
        c->legs[leg].phoneMissed = true;
    } else if (what == QLatin1String("colp")) {
        // colp updates the CTI side only; hold and unhold produce only a phone event. Any other
        // value of what sends nothing.
        name = QStringLiteral("colpUpdate");
        data =
            CtiJson::toJson(ColpUpdateEvent{c->uid, other.number, other.name, me.channel, other.channel, me.account});
    } else if (what == QLatin1String("hold") || what == QLatin1String("unhold")) {
        phoneKind = what;
    }
    // Each frame is encoded once and shared by all of the user's sessions.
    const QByteArray cti = name.isEmpty() ? QByteArray() : CtiProtocol::encodeEvent(name, data);
    const QByteArray phone = phoneKind.isEmpty() ? QByteArray()
                                                 : CtiProtocol::encodeEvent(QStringLiteral("phoneEvent"),
                                                                            {{QStringLiteral("event"), phoneKind},
                                                                             {QStringLiteral("remoteNum"), phoneNum},
                                                                             {QStringLiteral("remoteName"), phoneName},
                                                                             {QStringLiteral("cstaId"), me.cstaId}});
    for (SimSession *s : sessionsOf(me.userKey)) {
        // The phone reports first, as a desk phone is faster than the PBX.
        if (!phone.isEmpty() && deskPhoneActive(s))
            send(s, phone);
        if (!cti.isEmpty())
            send(s, cti);
    }
}
