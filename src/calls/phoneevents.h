// The call reports of the phone back-end in use, in one form for both: the
// softphone engine and the desk-phone driver are attached here as they are
// made, and each report is handed on as the same signals. Reports from a
// back-end that is not the one of the operating mode are dropped (logged).
// The call model takes the call reports; the call controller the results of
// its commands (hold confirmations, SIP errors, headset keys); the line view
// the call timers and microphone levels.
#pragma once

#include "settings/msettings.h"

#include <QObject>
#include <QString>

class CallPhones;
class MPEngine;
class PhoneApi;

class PhoneEvents : public QObject
{
    Q_OBJECT
public:
    // `mode`: the window's operating mode, fixed for its life; `phones` tells
    // which back-end exists now. `phones` outlives this object.
    PhoneEvents(MSETTINGS::AppMode mode, const CallPhones &phones, QObject *parent = nullptr);

    // A new softphone engine or desk-phone driver reports here from now on.
    void attachEngine(MPEngine *engine);
    void attachDeskPhone(PhoneApi *api);

    // --- the softphone engine's reports
    void onSipIncomingCall(qint64 line, const QString &remoteNum, const QString &remoteName);
    void onSipOutgoingCall(int line, const QString &remoteNum);
    void onSipCallEstablished(int line);
    void onSipCallFinished(int line);
    void onSipCallCanceled(int line);
    void onSipChangeOnHoldStatusFailed(qint64 line);
    void onSipError(int line, int code, const QString &message);

    // --- the desk phone's reports
    void onPApiIcomingCall(const QString &remoteNum, const QString &remoteName, qint64 line);
    void onPApiOutgoingCall(const QString &remoteNum, const QString &remoteName, qint64 line);
    void onPApiCallEstablished(const QString &remoteNum, const QString &remoteName, qint64 line);
    void onPApiCallFinished(const QString &remoteNum, const QString &remoteName, qint64 line);
    void onPApiMissedCall(const QString &remoteNum, const QString &remoteName, qint64 line);

signals:
    // A call rings on the phone's line. `announce`: the balloon shows at once
    // (the softphone); the desk phone's waits for the CTI server's report.
    void ringing(qint64 line, const QString &remoteNum, const QString &remoteName, bool announce);
    // The phone places a call.
    void dialling(qint64 line, const QString &number, const QString &remoteName);
    // The call of the line is in conversation. An empty number: the phone
    // does not say (the softphone), the line's own party is meant.
    void established(qint64 line, const QString &remoteNum, const QString &remoteName);
    void finished(qint64 line);
    // A ringing call the caller gave up (softphone) or that rang unanswered
    // (desk phone).
    void canceled(qint64 line);
    void missed(qint64 line);
    // `active` true: the line is in conversation again; false: on hold.
    void holdChanged(qint64 line, bool active);
    void holdFailed(qint64 line);
    void sipError(qint64 line, int code, const QString &message);
    void callDuration(qint64 line, int seconds);
    void outgoingPeakLevel(qint64 line, int level);
    // The headset's keys.
    void answerKey(qint64 line);
    void hangupKey(qint64 line);

private:
    bool softphoneReady(const char *where) const;
    bool deskPhoneReady(const char *where) const;

    const MSETTINGS::AppMode appMode;
    const CallPhones &phones;
};
