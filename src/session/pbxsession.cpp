/*
 * Drives one CTI client through log-in, session and end, and keeps the facts and service codes of
 * the last accepted log-in. connectClient() attaches the client and starts the log-in. The
 * client's log-in, end and service-code signals come back into loggedIn(), disconnected() and
 * receiveServiceCodes(), which start or stop the refresh timers and emit started() or ended(). The
 * reconnection timer only emits reconnectDue(), and whoever listens starts the next attempt. After
 * close() every entry point returns at once.
 */
#include "pbxsession.h"

#include "base/globallogger.h"
#include "base/guiutils.h"
#include "ctilib.h"
#include "session/pbxservices.h"

#include <atomic>

namespace
{
// Atomic so it can be set and read from different threads without a data race.
std::atomic<int> secondMs{1000};
}

int refreshSecondMs()
{
    return secondMs.load();
}

void setRefreshSecondMs(int ms)
{
    // Zero or negative values fall back to 1000.
    secondMs.store(ms > 0 ? ms : 1000);
}

int refreshIntervalMs(SessionRules::RefreshPeriod which, int storedSecs)
{
    bool replaced = false;
    const int secs = SessionRules::sanitizedRefreshSecs(which, storedSecs, &replaced);
    if (replaced)
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Refresh period" << int(which) << "of" << storedSecs
                                   << "seconds is not usable: using the default of" << secs << "seconds";
    // For example, an unset Cdr period (0) is logged, becomes 90 seconds, and gives 90000 ms at
    // the default second length.
    return secs * refreshSecondMs();
}

PbxSession::PbxSession(QObject *parent)
    : QObject(parent), periodicDataTimer(this), identitiesTimer(this), reconnectTimer(this)
{
    // Registered so these types can travel through queued signal connections.
    qRegisterMetaType<SessionRules::SessionStart>();
    qRegisterMetaType<SessionRules::DisconnectReason>();
    qRegisterMetaType<SessionRules::SessionEnd>();
    setObjectName(QStringLiteral("pbxSession"));
    periodicDataTimer.setObjectName(QStringLiteral("periodicDataTimer"));
    identitiesTimer.setObjectName(QStringLiteral("identitiesTimer"));
    reconnectTimer.setObjectName(QStringLiteral("reconnectTimer"));
    reconnectTimer.setSingleShot(true);
    connect(&reconnectTimer, &QTimer::timeout, this, [this] {
        // A timeout after close() does nothing. Otherwise the flag marks the attempt the listener
        // now starts as automatic, and disconnected() uses it to choose the notice.
        if (current == State::Closed)
            return;
        automaticAttempt = true;
        emit reconnectDue();
    });
    connect(&identitiesTimer, &QTimer::timeout, this, &PbxSession::identitiesDue);
    connect(&periodicDataTimer, &QTimer::timeout, this, &PbxSession::periodicDataDue);
}

int PbxSession::nextReconnectDelayMs() const
{
    return GuiUtils::randomValue(reconnectDelay.baseMs, reconnectDelay.randomMs);
}

void PbxSession::connectClient(CtiLib &lib, const Attempt &next)
{
    if (current == State::Closed)
        return;
    reconnectTimer.stop();
    attempt = next;
    currentTenant = SessionRules::splitUsername(next.username).tenant;
    attachClient(lib);
    current = State::Connecting;

    lib.enableMessagesDump(next.dumpMessages);
    // An interval below the minimum is only logged and is not passed to the library.
    if (!SessionRules::isKeepAliveIntervalAccepted(next.keepAliveSecs)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Cannot set chat keep-alive send interval to" << next.keepAliveSecs
                                   << "seconds. It must be at least" << SessionRules::MinKeepAliveSecs << "seconds";
    } else if (!lib.setChatKeepAliveSendIntervalSec(next.keepAliveSecs)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Unable to set chat keep-alive send interval to"
                                   << next.keepAliveSecs << "seconds";
    }
    // Blocks until the worker thread has read the authorities, or reads them here if loading never
    // started, so the client has them before it connects.
    if (trust.wait() == 0)
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "No certificate authority of the PBX could be loaded";
    lib.setExtraCaCertificates(trust.authorities());
    lib.setServerAddress(next.address);
    const SessionRules::UserAndTenant account = SessionRules::splitUsername(next.username);
    lib.connectToServer(account.user, next.password, account.tenant, next.mode, QString(), 0);
}

void PbxSession::attachClient(CtiLib &lib)
{
    // Attaching the same client again returns early, so its signals are not connected twice.
    if (current == State::Closed || client == &lib)
        return;
    if (client)
        client->disconnect(this);
    client = &lib;
    connect(&lib, &CtiLib::loggedToServer, this,
            [this](const LoginDetails &login) { loggedIn(login, client ? client->getPbxCapabilities() : 0); });
    // Queued: the library may report the end from inside one of its own calls.
    connect(&lib, &CtiLib::disconnectedFromServer, this, &PbxSession::disconnected, Qt::QueuedConnection);
    connect(&lib, &CtiLib::sigServicesCodesReceived, this, &PbxSession::receiveServiceCodes);
}

void PbxSession::close()
{
    current = State::Closed;
    automaticAttempt = false;
    reconnectTimer.stop();
    identitiesTimer.stop();
    periodicDataTimer.stop();
    if (client)
        client->disconnect(this);
    client = nullptr;
}

void PbxSession::loggedIn(const LoginDetails &login, quint32 capabilityWord)
{
    if (current == State::Closed)
        return;
    reconnectTimer.stop();
    automaticAttempt = false;
    details = login;
    // The log-in details are stored before the firmware check, but a refused firmware leaves the
    // state, timers and session facts as they were.
    if (!SessionRules::isFirmwareSupported(login.firmwareVersion)) {
        emit firmwareRefused(login);
        return;
    }

    sessionStart.capabilities = capabilityWord;
    sessionStart.queueRole = login.queueRole;
    sessionStart.mode = attempt.mode;
    sessionStart.firmware = login.firmwareVersion;
    const SessionRules::SessionFeatures features = SessionRules::sessionFeatures(sessionStart);
    using SessionRules::RefreshPeriod;
    // Without the identities capability the same timer runs at the codec-order period instead, for
    // example 30 s when that period is unset.
    const int identitiesMs = features.identitiesPeriod
                                 ? refreshIntervalMs(RefreshPeriod::Identities, attempt.identitiesSecs)
                                 : refreshIntervalMs(RefreshPeriod::CodecOrder, attempt.codecOrderSecs);
    identitiesTimer.start(identitiesMs);
    periodicDataTimer.start(refreshIntervalMs(RefreshPeriod::Cdr, attempt.cdrSecs));
    current = State::Up;
    emit started(sessionStart);
}

void PbxSession::disconnected(const QString &reason)
{
    if (current == State::Closed)
        return;
    // wasUp and automaticAttempt are read before the state and flag are reset below, so the notice
    // describes the session that just ended.
    SessionRules::SessionEnd end;
    end.reason = SessionRules::parseDisconnectReason(reason);
    end.received = reason;
    end.wasUp = current == State::Up;
    end.automaticAttempt = automaticAttempt;
    end.notice = SessionRules::disconnectNotice(end.reason, end.automaticAttempt, end.wasUp);

    periodicDataTimer.stop();
    identitiesTimer.stop();
    current = State::Disconnected;
    automaticAttempt = false;
    // Only reasons that may pass by themselves schedule another attempt, after a randomised delay;
    // any other reason also cancels a pending one.
    if (end.reason.reconnects())
        reconnectTimer.start(nextReconnectDelayMs());
    else
        reconnectTimer.stop();
    emit ended(end);
}

void PbxSession::receiveServiceCodes(const ServicesDialCodesMap &fromPbx)
{
    // Merged using the capability word of the last accepted log-in; each list adds to what earlier
    // lists left.
    codes = PbxServices::mergeServiceCodes(codes, fromPbx, sessionStart.capabilities);
    emit serviceCodesChanged();
}
