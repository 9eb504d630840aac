// The user's call actions and transfers, without widgets: hang up, answer,
// refuse, ignore, park, hold, retrieve, record, keypad digits, dialling, the
// question before a second call, the blind and attended transfers with their
// number field and dialogs, the forwarding of a ringing call and the fast
// transfer. It owns the transfer under way. Each action chooses its back-end
// by the operating mode (CallControlRules::route) and sends it through the
// CallPort; what the lines are it reads from the call model, which tells it
// when a line opens, moves or ends. The phone's hold confirmations, SIP errors
// and headset keys come here, since they answer this object's commands.
// Modal prompts run nested event loops: every step after one looks its line up
// again by id.
#pragma once

#include "callcontrolrules.h"
#include "callport.h"
#include "ctilibtypes.h"

#include <QObject>
#include <QString>

class CallDirectory;
class CallModel;
class PbxSession;
class PhoneEvents;
struct CallLine;

class CallController : public QObject
{
    Q_OBJECT
public:
    // `model`, `port`, `phoneEvents`, `directory` and `session` outlive
    // this object.
    CallController(CallModel &model, CallPort &port, PhoneEvents &phoneEvents, const CallDirectory &directory,
                   const PbxSession &session, QObject *parent = nullptr);

    const TransferState &transferState() const { return transfer; }
    qint64 blindTransferLine() const { return transfer.blindLine; }
    qint64 attendedTransferLine() const { return transfer.heldLine; }
    qint64 consultationLine() const { return transfer.consultLine; }

    // The back-end of an action now.
    CallControlRules::Route routeOf(CallControlRules::Action action) const;

    // --- actions on a line
    void hangupCall(qint64 lineId);
    void answerIncomingCall(qint64 lineId);
    void refuseIncomingCall(qint64 lineId);
    void ignoreIncomingCall(qint64 lineId);
    void askForParkCall(qint64 lineId);
    void askForHoldCall(qint64 lineId);
    void askForRecordCall(qint64 lineId);
    // The retrieve button of a held line: the live lines go on hold first.
    void retrieveLine(qint64 lineId);
    // A keypad digit for the line in conversation; false when the digit was
    // refused or no line took it.
    bool digitClicked(const QString &digit);
    // The engine is asked for a line's call duration and microphone level.
    void requestCallDuration(qint64 lineId);
    void requestOutgoingPeakLevel(qint64 lineId);

    // --- actions on the current call (End, F5, Ctrl+F5, Delete, record)
    void triggerRecActiveCall();
    void hangupActiveCall();
    void holdActiveCall();
    void retrieveHoldCall();
    void requestCancelTransfer();

    // --- dialling: "+" becomes "00", spaces and separators go, anything
    // else that is not a dial character is refused; then the mode's
    // back-end (the CTI server for the calls it owns).
    void startCall(const QString &number, CTILIB::NumberOutgoingPrefix type);
    // A transfer waiting for its target takes the number; a new call otherwise.
    void startCallOrTransfer(const QString &number);
    // A call to the number as typed, on the phone or through the PBX.
    void startAudioCall(const QString &number);
    // A new call placed on the phone back-end of the mode (softphone, desk
    // phone); false when nothing was dialled (declined, refused, no engine).
    bool dialOnPhone(const QString &number);

    // Before a new or answered call: asks the user (when `askUser`) and puts
    // the live lines on hold, or hangs up one still starting. With
    // `skipTransferring` a line in transfer is left alone. `answering`: the
    // ringing line the new call answers (-1 for a call placed); when it no
    // longer rings once the question is answered, the lines are left as they
    // are. 0 to go on, -1 when the user declined or the call to answer is gone.
    int anotherCallAlert(bool askUser, bool skipTransferring, qint64 answering = -1);

    // When no active line is left, the current line and the transfer are
    // cleared.
    void forgetIfNoActiveLine();

    // --- transfers
    // Number checks the typed target passes, as dialling does: the cleaned
    // number, or empty when refused (the refusal is logged).
    static QString checkedTarget(const QString &raw, const char *where);
    void requestUnTransferEstablishedCall(qint64 lineId);
    void requestTransferEstablishedCall(qint64 lineId);
    void unattendedTransferCall(const QString &toNum, qint64 lineId = -1);
    void attendedTransferCall(const QString &toNum, qint64 lineId = -1);
    void triggerATransfer();
    void cancelCallTranfer(qint64 lineId, bool retrieve);
    void askForUnTransferEstablishedCall(qint64 lineId);
    void askForTransferEstablishedCall(qint64 lineId);
    void transferIncomingCall(qint64 lineId, const QString &dstCallee = QString());
    void handleFastTransfer(qint64 lineId);
    // F6, Ctrl+F6, F7, Ctrl+F7 on the current line.
    void onUTransferShortcut();
    void onUTransferDlgShortcut();
    void onATransferShortcut();
    void onATransferDlgShortcut();
    // Where Enter in the number field goes: the target of the transfer that
    // waits for one; false when no transfer waits (a new call then).
    bool takeTypedTarget(const QString &number);

    // --- the back-ends' answers
    // The headset's answer key names a ringing line.
    void answerRequested(qint64 lineId);
    // The phone confirmed a line on hold (`active` false) or back in
    // conversation. The lines of a transfer stay as the transfer shows them.
    void onLineOnHoldChanged(qint64 lineId, bool active);
    void onSipError(qint64 lineId, int code, const QString &message);

signals:
    // The transfer under way changed.
    void transferChanged();

private:
    void setTransfer(const TransferState &state);
    bool send(CallCommand::Kind kind, CallControlRules::Route route, qint64 line, const QString &number = QString(),
              qint64 other = -1);
    CallControlRules::Backends backends() const;
    QString shown(const QString &number) const;
    bool isExtensionBusy(const QString &number) const;
    // A number typed in one of the dialogs: a refused one is said so.
    bool acceptTyped(qint64 line, const QString &typed);
    // The line is active (warns otherwise, and forgets the current line when
    // no active line is left).
    bool checkLine(qint64 line, const char *where);
    bool checkInProgress(qint64 line, const char *where, const char *what);
    int lineStatus(qint64 line) const; // -2 without an active line
    qint64 transferLine(const QString &toNumRaw, qint64 lineId, const char *where, const char *refusal, QString *toNum);
    CallControlRules::Route holdRoute() const;
    void holdForTransfer(qint64 line, bool attended);
    void beginTransfer(qint64 lineId, bool attended, const char *where);
    void askForTarget(qint64 lineId, bool attended, const char *where);
    void blindTransfer(qint64 line, const QString &number, const char *where);
    // The model's news.
    void onLineOpened(qint64 lineId);
    void onLineClosed(const CallLine &line);
    void onLineRenumbered(qint64 oldId, qint64 newId);
    void click2Call(const QString &number, CTILIB::NumberOutgoingPrefix type);

    CallModel &model;
    CallPort &port;
    const CallDirectory &directory;
    const PbxSession &session;
    TransferState transfer;
};
