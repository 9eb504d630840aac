/*
 * Turns the softphone engine's and the desk-phone driver's reports into one set of call signals
 * (ringing, dialling, established, finished, canceled, missed, hold and error reports), so
 * listeners need not know which back-end a call came from. attachEngine and attachDeskPhone wire
 * up the back-ends; until they are called nothing arrives. Each call-state handler logs the event
 * with its numbers masked, then checks the mode fixed at construction against the back-ends in
 * phones, and emits only when they match. Hold success, call duration, peak level and the engine's
 * answer and hangup requests are wired signal to signal and bypass that check.
 */
#include "phoneevents.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "phone/callphones.h"
#include "phone/mpengine.h"
#include "phone/phoneapi.h"

namespace
{
// Numbers go through CtiLib::numAnonymizer before they reach the log.
QString masked(const QString &number)
{
    return CtiLib::numAnonymizer(number);
}

// A name equal to the number gives the number away as well.
QString maskedName(const QString &name, const QString &number)
{
    return name == number ? masked(name) : name;
}

// Texts from the network are logged cut short.
QString bounded(const QString &text)
{
    return text.left(256);
}
} // namespace

// The mode is fixed for the object's life, while the back-ends are asked of phones at each event.
PhoneEvents::PhoneEvents(MSETTINGS::AppMode mode, const CallPhones &phoneBackends, QObject *parent)
    : QObject(parent), appMode(mode), phones(phoneBackends)
{
    setObjectName(QStringLiteral("phoneEvents"));
}

// where is the caller's Q_FUNC_INFO, so the fatal log names the handler whose event is dropped.
// Softphone mode without an engine also fails.
bool PhoneEvents::softphoneReady(const char *where) const
{
    if (appMode == MSETTINGS::AppModeSoftphone && phones.engine())
        return true;
    logLine(UNQL::LOG_FATAL) << where << "Got SIP notification while not running in MPHONE mode!";
    return false;
}

// The desk-phone counterpart: desk-phone mode and a driver are both required, or the event is
// dropped with a fatal log.
bool PhoneEvents::deskPhoneReady(const char *where) const
{
    if (appMode == MSETTINGS::AppModeDeskPhone && phones.deskPhone())
        return true;
    logLine(UNQL::LOG_FATAL) << where << "Got PApi notification while not running in MPRO mode!";
    return false;
}

void PhoneEvents::attachEngine(MPEngine *e)
{
    // A null engine is ignored. The connections are plain, so attaching the same engine twice
    // would deliver each signal twice.
    if (!e)
        return;
    connect(e, &MPEngine::sigIncomingAudioCall, this, &PhoneEvents::onSipIncomingCall);
    connect(e, &MPEngine::sigCallOriginate, this, &PhoneEvents::onSipOutgoingCall);
    connect(e, &MPEngine::sigCallEstablished, this, &PhoneEvents::onSipCallEstablished);
    connect(e, &MPEngine::sigCallTerminated, this, &PhoneEvents::onSipCallFinished);
    connect(e, &MPEngine::sigCallCanceled, this, &PhoneEvents::onSipCallCanceled);
    // Hold success goes straight out as holdChanged, without logging or a mode check; only a
    // failure passes through a handler.
    connect(e, &MPEngine::sigOnHoldOk, this, &PhoneEvents::holdChanged);
    connect(e, &MPEngine::sigOnHoldFailed, this, &PhoneEvents::onSipChangeOnHoldStatusFailed);
    connect(e, &MPEngine::sigSipErrorReceived, this, &PhoneEvents::onSipError);
    connect(e, &MPEngine::sigCallDuration, this, &PhoneEvents::callDuration);
    connect(e, &MPEngine::sigOutgoingPeakLevel, this, &PhoneEvents::outgoingPeakLevel);
    // The engine's answer and hangup requests go out as answerKey and hangupKey.
    connect(e, &MPEngine::sigPlantronicsAnswerRequest, this, &PhoneEvents::answerKey);
    connect(e, &MPEngine::sigPlantronicsHangupRequest, this, &PhoneEvents::hangupKey);
}

void PhoneEvents::attachDeskPhone(PhoneApi *api)
{
    // A null driver is ignored; as with the engine, attach each driver once.
    if (!api)
        return;
    connect(api, &PhoneApi::sigIncomingCall, this, &PhoneEvents::onPApiIcomingCall);
    connect(api, &PhoneApi::sigOutgoingCall, this, &PhoneEvents::onPApiOutgoingCall);
    connect(api, &PhoneApi::sigConnectedCall, this, &PhoneEvents::onPApiCallEstablished);
    connect(api, &PhoneApi::sigDisconnectedCall, this, &PhoneEvents::onPApiCallFinished);
    connect(api, &PhoneApi::sigMissedCall, this, &PhoneEvents::onPApiMissedCall);
    // The driver's hold report feeds the same holdChanged as the engine's, so listeners see one
    // hold signal for both back-ends.
    connect(api, &PhoneApi::sigHoldCall, this, &PhoneEvents::holdChanged);
}

// ---------------------------------------------------------------- softphone

void PhoneEvents::onSipIncomingCall(qint64 line, const QString &remoteNum, const QString &remoteName)
{
    // Logging comes before the mode check, so an event that is then dropped still appears in the
    // log.
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "SIP incoming call - lineId:" << line << "remoteNum:" << masked(remoteNum)
                            << "remoteName:" << maskedName(remoteName, remoteNum);
    if (softphoneReady(Q_FUNC_INFO))
        emit ringing(line, remoteNum, remoteName, true);
}

void PhoneEvents::onSipOutgoingCall(int line, const QString &remoteNum)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "SIP outgoing call - lineId:" << line
                            << "remoteNum:" << masked(remoteNum);
    if (softphoneReady(Q_FUNC_INFO))
        emit dialling(line, remoteNum, QString());
}

void PhoneEvents::onSipCallEstablished(int line)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "SIP call established - lineId:" << line;
    if (softphoneReady(Q_FUNC_INFO))
        emit established(line, QString(), QString());
}

void PhoneEvents::onSipCallFinished(int line)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "SIP call finished - lineId:" << line;
    if (softphoneReady(Q_FUNC_INFO))
        emit finished(line);
}

void PhoneEvents::onSipCallCanceled(int line)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "SIP call canceled - lineId:" << line;
    if (softphoneReady(Q_FUNC_INFO))
        emit canceled(line);
}

void PhoneEvents::onSipChangeOnHoldStatusFailed(qint64 line)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Set SIP line" << line << "on hold failed";
    if (softphoneReady(Q_FUNC_INFO))
        emit holdFailed(line);
}

void PhoneEvents::onSipError(int line, int code, const QString &message)
{
    // The SIP message is cut to 256 characters in the log but emitted whole.
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "SIP error received - lineId:" << line << "errcode:" << code
                               << "msg:" << bounded(message);
    if (softphoneReady(Q_FUNC_INFO))
        emit sipError(line, code, message);
}

// ---------------------------------------------------------------- desk phone

void PhoneEvents::onPApiIcomingCall(const QString &remoteNum, const QString &remoteName, qint64 line)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "PApi incoming call - lineId:" << line
                            << "remoteNum:" << masked(remoteNum);
    // No balloon yet: it comes with the CTI server's report.
    if (deskPhoneReady(Q_FUNC_INFO))
        emit ringing(line, remoteNum, remoteName, false);
}

void PhoneEvents::onPApiOutgoingCall(const QString &remoteNum, const QString &remoteName, qint64 line)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "PApi outgoing call - lineId:" << line
                            << "remoteNum:" << masked(remoteNum) << "remoteName:" << maskedName(remoteName, remoteNum);
    if (deskPhoneReady(Q_FUNC_INFO))
        emit dialling(line, remoteNum, remoteName);
}

void PhoneEvents::onPApiCallEstablished(const QString &remoteNum, const QString &remoteName, qint64 line)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "PApi call established - lineId:" << line
                            << "remoteNum:" << masked(remoteNum) << "remoteName:" << maskedName(remoteName, remoteNum);
    if (deskPhoneReady(Q_FUNC_INFO))
        emit established(line, remoteNum, remoteName);
}

void PhoneEvents::onPApiCallFinished(const QString &remoteNum, const QString &remoteName, qint64 line)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "PApi call finished - lineId:" << line
                            << "remoteNum:" << masked(remoteNum) << "remoteName:" << maskedName(remoteName, remoteNum);
    // The early return also guards the dereference below, since deskPhoneReady fails when phones
    // has no driver.
    if (!deskPhoneReady(Q_FUNC_INFO))
        return;
    // The driver forgets the line before the call's end is shown.
    phones.deskPhone()->setFinishedCall(line);
    emit finished(line);
}

void PhoneEvents::onPApiMissedCall(const QString &remoteNum, const QString &remoteName, qint64 line)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "PApi missed call - lineId:" << line << "remoteNum:" << masked(remoteNum)
                            << "remoteName:" << maskedName(remoteName, remoteNum);
    // missed is emitted only from the driver's report; no engine signal is wired to it.
    if (deskPhoneReady(Q_FUNC_INFO))
        emit missed(line);
}
