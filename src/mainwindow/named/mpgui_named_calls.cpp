// The window's named entry points of call handling, handing the work to the
// call model, the call controller, the phones' reports, the call port and
// the line view. Nothing inside the program calls through them.
#include "mainwindow/mpgui.h"

#include "calls/callcontroller.h"
#include "calls/callmodel.h"
#include "calls/phoneevents.h"
#include "callsview/callcontrol.h"
#include "callsview/calllines.h"
#include "callsview/rapidcall.h"
#include "widgets/wdgactiveline.h"

#include <QPushButton>

// ---------------------------------------------------------------- the CTI server's call reports

void MPGui::onCtisIncomingCall(const IncomingCallEvent &event)
{
    // The report reaches the call model only while the model exists; a report that arrives before
    // it is set up or after it is gone is dropped here and is never delivered later.
    if (callsModel)
        callsModel->onCtisIncomingCall(event);
}

void MPGui::onCtisOutgoingCall(const OriginateCallEvent &event)
{
    if (callsModel)
        callsModel->onCtisOutgoingCall(event);
}

void MPGui::onCtisCallEstablished(const AnsweredCallEvent &event)
{
    if (callsModel)
        callsModel->onCtisCallEstablished(event);
}

void MPGui::onCtisCallFinished(const FinishedCallEvent &event)
{
    if (callsModel)
        callsModel->onCtisCallFinished(event);
}

void MPGui::onCtisMissedCall(const MissedCallEvent &event)
{
    if (callsModel)
        callsModel->onCtisMissedCall(event);
}

// The connected-party update is handed to the call model unchanged, like the other CTI call
// reports in this group.
void MPGui::onCtisColpUpdate(const ColpUpdateEvent &event)
{
    if (callsModel)
        callsModel->onCtisColpUpdate(event);
}

void MPGui::onCtisCallLocalInfoUpdate(const CallLocalInfoUpdateEvent &event)
{
    if (callsModel)
        callsModel->onCtisCallLocalInfoUpdate(event);
}

// Park notifications go to the call-control panel rather than the call model, and the number, room
// and timeout arrive as strings that are passed on unparsed.
void MPGui::recvdParkCallNotify(const QString &number, const QString &parkRoom, const QString &timeoutSeconds)
{
    if (control)
        control->recvdParkCallNotify(number, parkRoom, timeoutSeconds);
}

// Channel status follows the same path as the CTI call reports: to the call model when it exists,
// otherwise nowhere.
void MPGui::onChannelStatusRecvd(const ChannelStatus &status)
{
    if (callsModel)
        callsModel->onChannelStatusRecvd(status);
}

// ---------------------------------------------------------------- the desk phone's reports

void MPGui::onPApiCallEstablished(const QString &remoteNum, const QString &remoteName, qlonglong lineId)
{
    // The desk phone's call reports go to the phone-event handler, not to the call model that
    // takes the CTI server's reports.
    if (phoneEvents)
        phoneEvents->onPApiCallEstablished(remoteNum, remoteName, lineId);
}

void MPGui::onPApiCallFinished(const QString &remoteNum, const QString &remoteName, qlonglong lineId)
{
    if (phoneEvents)
        phoneEvents->onPApiCallFinished(remoteNum, remoteName, lineId);
}

void MPGui::onPApiIcomingCall(const QString &remoteNum, const QString &remoteName, qlonglong lineId)
{
    if (phoneEvents)
        phoneEvents->onPApiIcomingCall(remoteNum, remoteName, lineId);
}

void MPGui::onPApiOutgoingCall(const QString &remoteNum, const QString &remoteName, qlonglong lineId)
{
    if (phoneEvents)
        phoneEvents->onPApiOutgoingCall(remoteNum, remoteName, lineId);
}

void MPGui::onPApiMissedCall(const QString &remoteNum, const QString &remoteName, qlonglong lineId)
{
    if (phoneEvents)
        phoneEvents->onPApiMissedCall(remoteNum, remoteName, lineId);
}

// A hold change reported by the desk phone goes to the call controller, whereas a softphone hold
// failure goes to the phone-event handler.
void MPGui::onLineOnHoldChanged(qlonglong lineId, bool active)
{
    if (controller)
        controller->onLineOnHoldChanged(lineId, active);
}

// ---------------------------------------------------------------- the softphone engine's reports

void MPGui::onSipIncomingCall(qlonglong lineId, QString remoteNum, QString remoteName)
{
    // This entry takes its line id as qlonglong, while the other softphone reports take int; each
    // value is handed on with the type it arrived in.
    if (phoneEvents)
        phoneEvents->onSipIncomingCall(lineId, remoteNum, remoteName);
}

void MPGui::onSipOutgoingCall(int lineId, QString remoteNum)
{
    if (phoneEvents)
        phoneEvents->onSipOutgoingCall(lineId, remoteNum);
}

void MPGui::onSipCallEstablished(int lineId)
{
    if (phoneEvents)
        phoneEvents->onSipCallEstablished(lineId);
}

void MPGui::onSipCallFinished(int lineId)
{
    if (phoneEvents)
        phoneEvents->onSipCallFinished(lineId);
}

void MPGui::onSipCallCanceled(int lineId)
{
    if (phoneEvents)
        phoneEvents->onSipCallCanceled(lineId);
}

// A failed hold change from the softphone goes to the phone-event handler; a hold change from the
// desk phone goes to the controller instead.
void MPGui::onSipChangeOnHoldStatusFailed(qlonglong lineId)
{
    if (phoneEvents)
        phoneEvents->onSipChangeOnHoldStatusFailed(lineId);
}

// Both the code and the message are passed on; sipEngineErrorMessageReceived below carries only a
// code and goes to the call-control panel instead.
void MPGui::onSipError(int lineId, int code, QString msg)
{
    if (phoneEvents)
        phoneEvents->onSipError(lineId, code, msg);
}

// Duration and peak-level requests go to the controller, while the matching updateCallDuration and
// updateOutgoingPeakLevel entries write to the line view.
void MPGui::onCallDurationRequested(int lineId)
{
    if (controller)
        controller->requestCallDuration(lineId);
}

void MPGui::onOutgoingPeakLevelRequested(int lineId)
{
    if (controller)
        controller->requestOutgoingPeakLevel(lineId);
}

void MPGui::updateCallDuration(int lineId, int duration)
{
    // The line id and the value are passed as plain ints with no unit conversion, so whatever
    // scale the caller uses is what the line view shows.
    if (calls)
        calls->showCallDuration(lineId, duration);
}

void MPGui::updateOutgoingPeakLevel(int lineId, int level)
{
    if (calls)
        calls->showOutgoingPeakLevel(lineId, level);
}

// This entry calls the controller's answerRequested, while answerIncomingCall below calls
// answerIncomingCall; the two are separate controller paths.
void MPGui::answerIncomingCallRequested(qlonglong lineId)
{
    if (controller)
        controller->answerRequested(lineId);
}

void MPGui::onRestartHoldLineRequested(qlonglong lineId)
{
    // Restarting a held line is done by retrieving that line through the controller.
    if (controller)
        controller->retrieveLine(lineId);
}

int MPGui::anotherCallAlert(bool askUser, bool skipTransferring)
{
    // Without a controller this returns 0 and never asks the user, so anotherCallAlert(true,
    // false) gives 0 both when there is no controller and when the controller itself answers 0.
    return controller ? controller->anotherCallAlert(askUser, skipTransferring) : 0;
}

void MPGui::sipEngineErrorMessageReceived(int code)
{
    // Only the numeric code is forwarded, and it goes to the call-control panel rather than to the
    // phone-event handler.
    if (control)
        control->sipEngineErrorMessageReceived(code);
}

void MPGui::onDisconnectedCall(qlonglong lineId, bool keepActive)
{
    // Without the call model, neither the ringing line nor the active line is closed.
    if (!callsModel)
        return;
    callsModel->closeRingingLine(lineId);
    if (!keepActive)
        callsModel->closeActiveLine(lineId);
}

// ---------------------------------------------------------------- the form: number field, keypad, line buttons

void MPGui::onLineButtonClicked()
{
    // The button that was clicked names the position to show.
    if (calls)
        calls->showPosition(QList<QPushButton *>{btnLine1, btnLine2, btnLine3, btnLine4}.indexOf(
            qobject_cast<QPushButton *>(sender())));
}

void MPGui::onLineStatusChanged()
{
    if (calls)
        calls->onLineStatusChanged();
}

void MPGui::updateLinesButtonStatus()
{
    if (calls)
        calls->updateLinesButtonStatus();
}

// sender() is passed so the panel can see which keypad button fired; when this entry is called
// directly rather than from a signal, sender() is null.
void MPGui::onNumPadClicked()
{
    if (control)
        control->onNumPadClicked(sender());
}

void MPGui::phoneTxtEnterKeyClicked()
{
    if (rapid)
        rapid->phoneTxtEnterKeyClicked();
}

void MPGui::clearClicked()
{
    // Clearing the number field is the field's own business.
}

// Only the digit reaches the controller; the second string is discarded.
void MPGui::digitClicked(QString digit, QString)
{
    if (controller)
        controller->digitClicked(digit);
}

void MPGui::startRapidCall()
{
    if (rapid)
        rapid->startRapidCall();
}

// Drop events handed to either drop entry are neither read nor accepted here.
void MPGui::onDropCallToCallList(QDropEvent *) {}

void MPGui::onDropCallToContactTable(QDropEvent *) {}

void MPGui::onActiveLineClosing(qlonglong)
{
    // The number dialogs are modal and look their line up again when they
    // close; the line's transfer state is reset by the line's close.
}

// ---------------------------------------------------------------- call actions

void MPGui::hangupCall(qlonglong lineId)
{
    // This entry names its line; hangupActiveCall below passes no line id.
    if (controller)
        controller->hangupCall(lineId);
}

// The unnamed string is dropped; answering, refusing and ignoring each forward only the line id.
void MPGui::answerIncomingCall(qlonglong lineId, QString)
{
    if (controller)
        controller->answerIncomingCall(lineId);
}

void MPGui::refuseIncomingCall(qlonglong lineId, QString)
{
    if (controller)
        controller->refuseIncomingCall(lineId);
}

void MPGui::ignoreIncomingCall(qlonglong lineId, QString)
{
    if (controller)
        controller->ignoreIncomingCall(lineId);
}

// The three ask-for entries forward the line id unchanged to the controller method of the same
// name.
void MPGui::askForParkCall(qlonglong lineId)
{
    if (controller)
        controller->askForParkCall(lineId);
}

void MPGui::askForHoldCall(qlonglong lineId)
{
    if (controller)
        controller->askForHoldCall(lineId);
}

void MPGui::askForRecordCall(qlonglong lineId)
{
    if (controller)
        controller->askForRecordCall(lineId);
}

// The entries from here to the transfers pass no line id; any choice of line is left to the
// controller.
void MPGui::hangupActiveCall()
{
    if (controller)
        controller->hangupActiveCall();
}

void MPGui::holdActiveCall()
{
    if (controller)
        controller->holdActiveCall();
}

void MPGui::retrieveHoldCall()
{
    if (controller)
        controller->retrieveHoldCall();
}

void MPGui::requestCancelTransfer()
{
    if (controller)
        controller->requestCancelTransfer();
}

void MPGui::triggerRecActiveCall()
{
    if (controller)
        controller->triggerRecActiveCall();
}

// ---------------------------------------------------------------- transfers

void MPGui::attendedTransferCall(const QString &toNum, qlonglong lineId)
{
    // Attended and unattended transfers differ only in which controller method receives the same
    // target number and line id.
    if (controller)
        controller->attendedTransferCall(toNum, lineId);
}

void MPGui::unattendedTransferCall(const QString &toNum, qlonglong lineId)
{
    if (controller)
        controller->unattendedTransferCall(toNum, lineId);
}

// The request and ask-for entries below are paired; each forwards its line id to the controller
// method of exactly the same name, with no translation between them.
void MPGui::requestUnTransferEstablishedCall(qlonglong lineId)
{
    if (controller)
        controller->requestUnTransferEstablishedCall(lineId);
}

void MPGui::requestTransferEstablishedCall(qlonglong lineId)
{
    if (controller)
        controller->requestTransferEstablishedCall(lineId);
}

void MPGui::askForUnTransferEstablishedCall(qlonglong lineId)
{
    if (controller)
        controller->askForUnTransferEstablishedCall(lineId);
}

void MPGui::askForTransferEstablishedCall(qlonglong lineId)
{
    if (controller)
        controller->askForTransferEstablishedCall(lineId);
}

void MPGui::triggerATransfer()
{
    if (controller)
        controller->triggerATransfer();
}

void MPGui::cancelCallTranfer(qlonglong lineId, bool retrieve)
{
    // The retrieve flag is passed as given.
    if (controller)
        controller->cancelCallTranfer(lineId, retrieve);
}

void MPGui::transferIncomingCall(qlonglong lineId, QString, QString dstCallee)
{
    // The unnamed second string is dropped, so only the line id and the destination callee reach
    // the controller.
    if (controller)
        controller->transferIncomingCall(lineId, dstCallee);
}

void MPGui::handleFastTransfer()
{
    // The line widget that asked names the line.
    const auto *line = qobject_cast<const wdgActiveLine *>(sender());
    // When the sender is not a wdgActiveLine, or this entry is called directly so sender() is
    // null, the cast yields null and no transfer is started.
    if (controller && line)
        controller->handleFastTransfer(line->getLineId());
}

void MPGui::onUTransferShortcut()
{
    if (controller)
        controller->onUTransferShortcut();
}

void MPGui::onUTransferDlgShortcut()
{
    if (controller)
        controller->onUTransferDlgShortcut();
}

void MPGui::onATransferShortcut()
{
    if (controller)
        controller->onATransferShortcut();
}

void MPGui::onATransferDlgShortcut()
{
    if (controller)
        controller->onATransferDlgShortcut();
}

// ---------------------------------------------------------------- dialling and the current call

void MPGui::startCall(QString number, CTILIB::NumberOutgoingPrefix type)
{
    // The prefix type is chosen by the caller here; the two entries below fix it, so
    // startInternalCall("201") does the same as startCall("201", CTILIB::PrefixInternal).
    if (controller)
        controller->startCall(number, type);
}

void MPGui::startExternalCall(QString number)
{
    if (controller)
        controller->startCall(number, CTILIB::PrefixExternal);
}

void MPGui::startInternalCall(QString number)
{
    if (controller)
        controller->startCall(number, CTILIB::PrefixInternal);
}

// Whether the number starts a new call or transfers an existing one is decided inside the
// controller.
void MPGui::startCallOrTransfer(QString number)
{
    if (controller)
        controller->startCallOrTransfer(number);
}

void MPGui::startAudioCall(QString number)
{
    if (controller)
        controller->startAudioCall(number);
}

// details is filled only when the call model exists; otherwise it is left exactly as the caller
// passed it, so the caller has to initialise it first.
void MPGui::getActiveCallInfo(MctiCallDetails &details)
{
    if (callsModel)
        callsModel->getActiveCallInfo(details);
}

void MPGui::removeAllLines()
{
    // Clearing every line is the call model's job; without the model nothing is cleared.
    if (callsModel)
        callsModel->removeAllLines();
}
