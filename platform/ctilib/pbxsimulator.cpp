// PBX simulator: set-up, trace, what the office does by itself (lamps,
// presence, chat, park notices, queue updates, voicemail) and inspection.
#include "pbxsimulator.h"
#include "pbxsimulator_p.h"

#include "ctijson.h"
#include "pbxsimsip.h"

#include <QFile>
#include <QJsonDocument>
#include <QTimer>

// Registers the pbxsim resource bundle so the ":/pbxsim/..." paths below resolve; both readers of
// built-in files call it before opening one.
static void initPbxSimResources()
{
    Q_INIT_RESOURCE(pbxsim);
}

namespace
{

// Takes the arguments by value, so the caller's object is left as it was; only a top-level
// "password" key is hidden, and nested objects are written unchanged.
QJsonObject maskPassword(QJsonObject args)
{
    if (args.contains(QLatin1String("password")))
        args.insert(QStringLiteral("password"), QStringLiteral("***"));
    return args;
}

QString nowText()
{
    // UTC with milliseconds, so trace lines from one run sort and compare regardless of the
    // machine's time zone.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

// --- set-up ----------------------------------------------------------------------------------

PbxSimulator::PbxSimulator(QObject *parent) : QObject(parent)
{
    CTILIB::registerMetaTypes();
    m_data = PbxSimData::demo();
    m_chain = builtinCertificateChain();
    m_key = builtinPrivateKey();
}

// The SIP server is deleted before close() and before the call objects are freed, and m_sip is
// nulled so nothing run during close() reaches a deleted server.
PbxSimulator::~PbxSimulator()
{
    delete m_sip;
    m_sip = nullptr;
    close();
    // The simulator owns the call objects, so it deletes them itself.
    qDeleteAll(m_calls);
    m_calls.clear();
    stopTrace();
}

// The leaf comes first, then the intermediate, the order start() expects for its certificate PEM;
// a file that is missing adds nothing, so the chain can be shorter or empty.
QList<QSslCertificate> PbxSimulator::builtinCertificateChain()
{
    initPbxSimResources();
    QList<QSslCertificate> chain = QSslCertificate::fromPath(QStringLiteral(":/pbxsim/pbxsim.crt.pem"));
    chain += QSslCertificate::fromPath(QStringLiteral(":/pbxsim/intermediate.crt.pem"));
    return chain;
}

QSslKey PbxSimulator::builtinPrivateKey()
{
    initPbxSimResources();
    QFile f(QStringLiteral(":/pbxsim/pbxsim.key.pem"));
    // A key file that cannot be opened yields a null QSslKey rather than an error.
    if (!f.open(QIODevice::ReadOnly))
        return QSslKey();
    QByteArray pem = f.readAll();
    const int begin = pem.indexOf("-----BEGIN");
    // Only text before the first marker is cut; with no marker (-1) or a marker at 0 the bytes are
    // passed as they are, and unreadable PEM gives a null key.
    if (begin > 0)
        pem = pem.mid(begin); // drop the fixture notice
    return QSslKey(pem, QSsl::Rsa, QSsl::Pem);
}

void PbxSimulator::setData(const PbxSimData &data)
{
    m_data = data;
    // Caches built from the previous data would be stale once m_data is replaced wholesale, so
    // they are dropped before the shared book is rebuilt.
    invalidateCaches();
    // The shared phone book is prepared once, as a PBX keeps it ready.
    m_sharedBookSlices = bookSlices(PhoneBook{m_data.sharedContacts, QStringLiteral("velora"), QStringLiteral("Public"),
                                              QStringLiteral("Rubrica aziendale")});
}

// --- trace -----------------------------------------------------------------------------------

bool PbxSimulator::setTraceFile(const QString &path, QString *error)
{
    // The old trace is closed first, so a path that fails to open leaves no trace running at all;
    // Append keeps what earlier runs wrote.
    stopTrace();
    auto *f = new QFile(path);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error)
            *error = f->errorString();
        delete f;
        return false;
    }
    m_trace = f;
    return true;
}

void PbxSimulator::stopTrace()
{
    delete m_trace;
    m_trace = nullptr;
}

void PbxSimulator::trace(SimSession *s, const QString &cmd, const QJsonObject &args)
{
    // With no trace file open, every trace call returns here and costs nothing.
    if (!m_trace)
        return;
    QJsonObject o;
    // One compact JSON object per line, flushed each time so the file can be read while the
    // simulator runs; with no session the line carries session 0 and an empty user.
    o.insert(QStringLiteral("ts"), nowText());
    o.insert(QStringLiteral("session"), double(s ? s->id : 0));
    o.insert(QStringLiteral("user"), s ? s->userKey : QString());
    o.insert(QStringLiteral("cmd"), cmd);
    o.insert(QStringLiteral("args"), maskPassword(args));
    m_trace->write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    m_trace->write("\n");
    m_trace->flush();
}

// --- the office ------------------------------------------------------------------------------

QString PbxSimulator::userKeyOfExten(const QString &exten) const
{
    // An empty extension would match every user that has none, so it is refused; otherwise the
    // first user with that extension in the container's order wins.
    if (exten.isEmpty())
        return QString();
    for (auto it = m_data.users.constBegin(); it != m_data.users.constEnd(); ++it) {
        if (it.value().extension == exten)
            return it.key();
    }
    return QString();
}

void PbxSimulator::setBlf(const QString &exten, int state)
{
    // Unknown extensions are ignored, so no entry is created for them and nothing is broadcast.
    if (!m_data.extensions.contains(exten))
        return;
    m_data.extensions[exten].blf = state;
    broadcastExtenStatus(exten);
}

void PbxSimulator::setPeriodStatsShown(const QString &queueId, bool shown)
{
    // Statistics are shown unless a queue is in the hidden set.
    if (shown)
        m_periodStatsHidden.remove(queueId);
    else
        m_periodStatsHidden.insert(queueId);
}

void PbxSimulator::setPresence(const QString &exten, int presence, const QString &message)
{
    if (!m_data.extensions.contains(exten))
        return;
    m_data.extensions[exten].presence = presence;
    // The presence message is capped at 200 characters before it is stored and broadcast.
    m_data.extensions[exten].presenceMsg = message.left(200);
    broadcastExtenStatus(exten);
}

bool PbxSimulator::sendRawEvent(const QString &toExten, const QString &name, const QJsonObject &data)
{
    const QString key = userKeyOfExten(toExten);
    if (key.isEmpty())
        return false;
    sendEventToUser(key, name, data);
    return true;
}

bool PbxSimulator::sendChat(const QString &fromExten, const QString &toExten, const QString &text)
{
    // Both extensions must exist, but neither needs a user: the call returns true even when nobody
    // receives the message.
    if (!m_data.extensions.contains(toExten) || !m_data.extensions.contains(fromExten) || text.isEmpty())
        return false;
    const QString fromKey = userKeyOfExten(fromExten);
    const QString toKey = userKeyOfExten(toExten);
    ChatMessage m;
    // m_counter also numbers voicemail, so each id it yields is unique across both kinds.
    m.id = QStringLiteral("chat-%1").arg(++m_counter);
    m.sender = fromExten;
    m.body = text.left(4000);
    m.time = QDateTime::currentDateTimeUtc();
    m.type = 0;
    if (!fromKey.isEmpty()) {
        // The sender's copy has direction 1 and the recipient as its extension; the recipient's
        // copy has direction 0 and the sender as its extension, and each copy is stored and pushed
        // separately.
        ChatMessage echo = m;
        echo.exten = toExten;
        echo.direction = 1;
        m_data.chats[fromKey] << echo;
        sendEventToUser(fromKey, QStringLiteral("chatMessage"), CtiJson::toJson(echo));
    }
    if (!toKey.isEmpty()) {
        ChatMessage in = m;
        in.exten = fromExten;
        in.direction = 0;
        m_data.chats[toKey] << in;
        sendEventToUser(toKey, QStringLiteral("chatMessage"), CtiJson::toJson(in));
    }
    // A colleague counts as away when the extension has no user or that user has no session; only
    // then, and only for a sender with a user, is a reply scheduled.
    const bool colleagueAway = toKey.isEmpty() || sessionsOf(toKey).isEmpty();
    if (m_data.extensions.value(toExten).colleague && colleagueAway && !fromKey.isEmpty()) {
        const QString reply = QStringLiteral("Ciao! Ho ricevuto: \"%1\"").arg(text.left(100));
        // With this as context, a pending reply is dropped if the simulator is destroyed; the
        // extensions are captured and looked up again when it fires.
        QTimer::singleShot(m_chatReplyDelayMs, this, [this, toExten, fromExten, reply] {
            // The colleague answers as the PBX would deliver it.
            const QString fromKey2 = userKeyOfExten(fromExten);
            ChatMessage r;
            r.id = QStringLiteral("chat-%1").arg(++m_counter);
            r.sender = toExten;
            r.exten = toExten;
            r.body = reply;
            r.time = QDateTime::currentDateTimeUtc();
            r.direction = 0;
            r.type = 0;
            m_data.chats[fromKey2] << r;
            sendEventToUser(fromKey2, QStringLiteral("chatMessage"), CtiJson::toJson(r));
        });
    }
    return true;
}

bool PbxSimulator::sendParkNotice(const QString &toExten, const QString &number, const QString &slot, int timeoutSecs)
{
    const QString key = userKeyOfExten(toExten);
    if (key.isEmpty())
        return false;
    // The timeout is sent as a string, not as a number.
    sendEventToUser(key, QStringLiteral("parkCall"),
                    {{QStringLiteral("number"), number},
                     {QStringLiteral("parkRoom"), slot},
                     {QStringLiteral("timeout"), QString::number(timeoutSecs)}});
    return true;
}

bool PbxSimulator::sendQueueEvent(const QString &queueId, int waitingCalls)
{
    if (!m_data.queues.contains(queueId))
        return false;
    // A negative count is sent as 0, and the wait start (30 s ago) is set only when calls are
    // waiting; otherwise it is an invalid date.
    QueueEvent ev{queueId,
                  m_data.queues.value(queueId).name,
                  QStringLiteral("update"),
                  QString(),
                  QString(),
                  qMax(0, waitingCalls),
                  waitingCalls > 0 ? QDateTime::currentDateTime().addSecs(-30) : QDateTime()};
    broadcast(QStringLiteral("queueEvent"), CtiJson::toJson(ev));
    return true;
}

void PbxSimulator::growQueue(const QString &queueId, int count)
{
    // operator[] creates a queue that does not exist yet, and that new queue gets an id and a
    // name.
    SimQueue &queue = m_data.queues[queueId];
    if (queue.id.isEmpty()) {
        queue.id = queueId;
        queue.name = QStringLiteral("Coda %1").arg(queueId);
    }
    QList<QueueStatsMember> &members = queue.members;
    const QDateTime now = QDateTime::currentDateTime();
    // Members are only added, never removed: n counts up from 10000 until the list reaches
    // `count`. For n = 10003 the member is paused (10003 % 7 == 0), last called 2803 s ago and has
    // 4 completed calls; the stats are broadcast even when nothing was added.
    for (int n = 10000; members.size() < count; ++n) {
        QueueStatsMember m;
        m.memberId = QStringLiteral("sip%1").arg(n);
        m.extension = QString::number(n);
        m.memberType = 1;
        m.paused = n % 7 == 0;
        m.lastCall = now.addSecs(-(n % 3600));
        m.lastPauseChange = now.addSecs(-(n % 7200));
        m.completedCalls = n % 11;
        members << m;
    }
    broadcast(QStringLiteral("queuesStats"), {{QStringLiteral("queues"), CtiJson::listToJson(queueStatsList())}});
}

bool PbxSimulator::setGeneratedIdentities(const QString &user, int count)
{
    const auto u = m_data.users.find(user);
    if (u == m_data.users.end())
        return false;
    IdentityList list;
    // A count of 0 or less gives an empty list, which still replaces the user's identities. The
    // index is padded to five digits, as in "<user>-00001".
    for (int n = 1; n <= count; ++n) {
        IdentityEntry id;
        id.identifier = QStringLiteral("%1-%2").arg(user).arg(n, 5, 10, QLatin1Char('0'));
        id.type = QStringLiteral("SIP");
        id.sipUsername = id.identifier;
        id.displayName = id.identifier;
        if (n % 2) {
            id.phoneIp = QStringLiteral("10.0.%1.%2").arg(n / 250 % 250).arg(n % 250 + 1);
            id.phonePort = 5060;
            id.phoneUserAgent = QStringLiteral("snomD785/10.1.54.13");
        }
        id.phoneVendor = QStringLiteral("snom");
        id.phoneModel = QStringLiteral("D785");
        // The last three bytes are n in hex; n = 300 ends in 00:01:2c.
        id.phoneMac = QStringLiteral("00:04:13:%1:%2:%3")
                          .arg(n >> 16 & 0xff, 2, 16, QLatin1Char('0'))
                          .arg(n >> 8 & 0xff, 2, 16, QLatin1Char('0'))
                          .arg(n & 0xff, 2, 16, QLatin1Char('0'));
        id.note = QStringLiteral("Postazione %1").arg(n);
        list << id;
    }
    u->identities = list;
    sendEventToUser(u.key(), QStringLiteral("identities"), {{QStringLiteral("identities"), CtiJson::listToJson(list)}});
    return true;
}

QString PbxSimulator::leaveVoicemail(const QString &toExten, const QString &fromNumber, int seconds,
                                     const QString &senderName)
{
    const QString key = userKeyOfExten(toExten);
    if (key.isEmpty())
        return QString();
    VoicemailMessage m;
    // The counter is incremented before 1000 is added: a counter at 4 gives id "1005" and uuid
    // "vm-1005".
    m.id = QString::number(++m_counter + 1000);
    m.uuid = QStringLiteral("vm-%1").arg(m.id);
    m.senderNum = fromNumber;
    m.senderName = senderName;
    m.arrival = QDateTime::currentDateTime();
    m.folder = QStringLiteral("INBOX");
    m.duration = qBound(1, seconds, 600);
    m.unheard = true;
    // The length is held to 1..600 s, and prepend keeps the newest message first in the inbox.
    m_data.voicemail[key].prepend(m);
    sendMailboxStatus(key);
    return m.uuid;
}

// --- inspection ------------------------------------------------------------------------------

int PbxSimulator::sessionCount() const
{
    return m_sessions.size();
}

QStringList PbxSimulator::loggedInUsers() const
{
    QStringList out;
    // One entry per logged-in session, so a user with two sessions appears twice.
    for (const SimSession *s : m_sessions) {
        if (s->loggedIn)
            out << s->userKey;
    }
    return out;
}

int PbxSimulator::activeCallCount() const
{
    return m_calls.size();
}
