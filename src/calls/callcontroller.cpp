/*
 * Turns the user's call actions (answer, refuse, hang up, hold, park, record, dial, DTMF,
 * transfers) into CallCommands sent through the CallPort, picking each command's route from the
 * available back-ends (softphone engine, desk phone driver or the PBX's CTI link) through
 * CallControlRules. It reads line state from the CallModel, updates the model as commands go out,
 * and reacts to the model's and PhoneEvents' signals. The only state it owns is the TransferState:
 * the line waiting for a blind transfer's target, the line held for an attended transfer, and that
 * transfer's consultation call; setTransfer() changes it and signals only real changes. Many
 * actions first call anotherCallAlert() to hang up or hold the other live calls.
 */
#include "callcontroller.h"

#include "base/globallogger.h"
#include "calldirectory.h"
#include "callmodel.h"
#include "callrules.h"
#include "ctilib.h"
#include "framework/promptsubject.h"
#include "phoneevents.h"
#include "session/pbxsession.h"
#include "siperrors.h"

using CallControlRules::Action;
using CallControlRules::Route;
using FieldPrompt = CallPort::FieldPrompt;

namespace
{
QString masked(const QString &number)
{
    return CtiLib::numAnonymizer(number);
}

QString notSupportedText()
{
    return QObject::tr("Operazione non supportata dal telefono associato");
}
} // namespace

// The references are kept for the object's life, so the model, port, directory and session must
// outlive it.
CallController::CallController(CallModel &callModel, CallPort &callPort, PhoneEvents &phoneEvents,
                               const CallDirectory &callDirectory, const PbxSession &pbxSession, QObject *parent)
    : QObject(parent), model(callModel), port(callPort), directory(callDirectory), session(pbxSession)
{
    setObjectName(QStringLiteral("callController"));
    // The model's news; the line view, made after this object, hears of a
    // new line only after it is known whether it is a consultation call.
    connect(&callModel, &CallModel::lineOpened, this, &CallController::onLineOpened);
    connect(&callModel, &CallModel::lineClosed, this, &CallController::onLineClosed);
    // The PBX says a call is over (hung up, transferred away): the engine's
    // call on that line ends too, even when its far end never said so.
    connect(&callModel, &CallModel::finishedOnPbx, this, [this](qint64 lineId) {
        if (backends().softphone())
            send(CallCommand::Release, Route::Engine, lineId);
    });
    connect(&callModel, &CallModel::lineRenumbered, this, &CallController::onLineRenumbered);
    connect(&callModel, &CallModel::linesClearing, this, [this] { setTransfer(TransferState()); });
    // The desk phone's driver keeps each line's party for matching its own
    // reports.
    connect(&callModel, &CallModel::lineRemoteChanged, this,
            [this](qint64 lineId, const QString &remoteNum, const QString &remoteName) {
                // Without a desk phone no FollowParty command is built.
                if (!backends().deskPhone)
                    return;
                CallCommand c;
                c.kind = CallCommand::FollowParty;
                c.route = Route::DeskPhone;
                c.line = lineId;
                c.number = remoteNum;
                c.name = remoteName;
                port.send(c);
            });
    // The answers to this object's commands.
    connect(&phoneEvents, &PhoneEvents::holdChanged, this, &CallController::onLineOnHoldChanged);
    connect(&phoneEvents, &PhoneEvents::holdFailed, this, [this](qint64 lineId) {
        // The line stays as it was before the request.
        if (!model.hasActiveLine(lineId))
            logLine(UNQL::LOG_CRITICAL) << "onSipChangeOnHoldStatusFailed"
                                        << "Unable to change onhold status on line" << lineId << ", line not found!";
    });
    connect(&phoneEvents, &PhoneEvents::sipError, this, &CallController::onSipError);
    // The headset's keys: answer names a ringing line, hang-up any line.
    // They come in a delivery of the softphone engine and may ask the user
    // (another call is live, the engine refused): they act once it has
    // returned.
    connect(&phoneEvents, &PhoneEvents::answerKey, this, &CallController::answerRequested, Qt::QueuedConnection);
    connect(
        &phoneEvents, &PhoneEvents::hangupKey, this, [this](qint64 lineId) { hangupCall(lineId); },
        Qt::QueuedConnection);
    // A phone call that ended leaves the number field without its prompt
    // (the model, made first, has closed its line by then), unless a
    // transfer still waits for its target there.
    connect(&phoneEvents, &PhoneEvents::finished, this, [this] {
        // A transfer waits for its target while a blind line is set, or while a line is held for
        // an attended transfer with no consultation call started yet.
        const bool targetAwaited = transfer.blindLine != -1 || (transfer.heldLine != -1 && transfer.consultLine == -1);
        if (!targetAwaited)
            port.clearPlaceholder();
    });
}

// ---------------------------------------------------------------- helpers

CallControlRules::Backends CallController::backends() const
{
    return port.backends();
}

Route CallController::routeOf(Action action) const
{
    return CallControlRules::route(action, backends());
}

void CallController::setTransfer(const TransferState &state)
{
    // Equal states return early, so listeners hear transferChanged only when something changed.
    if (state == transfer)
        return;
    transfer = state;
    emit transferChanged();
}

bool CallController::send(CallCommand::Kind kind, Route route, qint64 line, const QString &number, qint64 other)
{
    CallCommand c;
    c.kind = kind;
    c.route = route;
    c.line = line;
    c.other = other;
    c.number = number;
    // Only commands on the CTI route carry call ids or channels; the engine and desk phone routes
    // go by the line id alone.
    if (route == Route::Cti) {
        // The PBX knows calls by their ids and channels, not by lines.
        const CallLine *l = model.line(line);
        switch (kind) {
        case CallCommand::Hangup:
        case CallCommand::Park:
            // An empty id goes out when the line is missing or not in the state the command needs:
            // active for hang-up and park, ringing for refuse and redirect.
            c.callId = l && l->isActive() ? l->callId : QString();
            break;
        case CallCommand::Refuse:
        case CallCommand::Redirect:
            c.callId = l && l->isRinging() ? l->callId : QString();
            break;
        case CallCommand::BlindTransfer:
            c.channel = l && l->isActive() ? l->remoteChannel : QString();
            break;
        default:
            break;
        }
    }
    return port.send(c);
}

QString CallController::shown(const QString &number) const
{
    // Extension numbers are logged in clear; every other number is masked.
    return directory.isExtension(number) ? number : masked(number);
}

bool CallController::isExtensionBusy(const QString &number) const
{
    // Only busy-lamp state 2 counts as busy; an extension in conversation (1 or 17) or ringing
    // does not.
    return directory.blfState(number) == 2;
}

int CallController::lineStatus(qint64 line) const
{
    const CallLine *l = model.line(line);
    // -2 stands for "no such active line", outside every CallLine status; anotherCallAlert()
    // relies on it.
    return l && l->isActive() ? l->status : -2;
}

void CallController::forgetIfNoActiveLine()
{
    // Once no call is active the transfer state is emptied, so a stale held or blind line does not
    // outlive the last call.
    if (!model.checkForActiveCalls())
        setTransfer(TransferState());
}

bool CallController::checkLine(qint64 line, const char *where)
{
    if (model.hasActiveLine(line))
        return true;
    logLine(UNQL::LOG_WARNING) << where << "Unable to find Active line for lineId" << line << "!";
    // A missing line also clears the transfer when it was the last active one.
    forgetIfNoActiveLine();
    return false;
}

bool CallController::checkInProgress(qint64 line, const char *where, const char *what)
{
    const int status = lineStatus(line);
    // Transfers act only on lines in conversation or already in a transfer.
    if (status == CallLine::StatusInProgress || status == CallLine::StatusTransfer)
        return true;
    logLine(UNQL::LOG_WARNING) << where << what << line << "since the call is not in progress call!";
    return false;
}

// ---------------------------------------------------------------- the model's news

void CallController::onLineOpened(qint64 lineId)
{
    // A line that opens while a call waits held for an attended transfer is
    // that transfer's consultation call; the phone's new call carries the
    // number the transfer goes to.
    const CallLine *l = model.line(lineId);
    // Ignored when no attended transfer holds a line, or when the line that opened is the held one
    // itself.
    if (!l || !l->isActive() || transfer.heldLine == -1 || lineId == transfer.heldLine)
        return;
    // Every other active line that opens now is marked a consultation call in the model, but only
    // one the phone is dialling (status Starting) is recorded as the transfer's consultation line,
    // with its number.
    const bool dialled = l->status == CallLine::StatusStarting;
    const QString number = l->remoteNum;
    model.setConsultation(lineId, true);
    if (!dialled)
        return;
    TransferState s = transfer;
    s.consultLine = lineId;
    s.consultNumber = number;
    setTransfer(s);
}

void CallController::onLineClosed(const CallLine &line)
{
    const qint64 id = line.id;
    TransferState s = transfer;
    // The prompt and current-line changes apply only while an attended transfer holds a line.
    if (line.isActive() && s.heldLine != -1) {
        if (id == s.heldLine) {
            // The held call is gone: the consultation call becomes an
            // ordinary one, or the number field stops asking.
            if (s.consultLine == -1) {
                port.focusNumberField(FieldPrompt::None);
            } else if (model.hasActiveLine(s.consultLine)) {
                model.setConsultation(s.consultLine, false);
                model.setCurrentLine(s.consultLine);
            }
        } else if (id == s.consultLine && model.hasActiveLine(s.heldLine)) {
            // The consultation call is gone (ended, refused, busy): the held
            // call is the user's current line again and asks for a target
            // again; Delete takes it back.
            model.setTransferInProgress(s.heldLine, QString());
            model.setCurrentLine(s.heldLine);
            port.focusNumberField(FieldPrompt::Target);
        }
    }
    // The transfer state is then updated: losing the held or blind line ends the whole transfer,
    // losing the consultation line clears only that part.
    if (line.isActive()) {
        if (id == s.heldLine || id == s.blindLine) {
            s.resetAllTransferFlags();
        } else if (id == s.consultLine) {
            s.consultLine = -1;
            s.consultNumber.clear();
        }
    }
    // With no active line left, no part of a transfer can remain.
    if (!model.hasActiveLines())
        s.resetAllTransferFlags();
    setTransfer(s);
}

void CallController::onLineRenumbered(qint64 oldId, qint64 newId)
{
    TransferState s = transfer;
    // A renumbered line keeps its role: a held line renumbered from 4 to 7 is still the held line,
    // as 7.
    for (qint64 *id : {&s.blindLine, &s.heldLine, &s.consultLine}) {
        if (*id == oldId)
            *id = newId;
    }
    setTransfer(s);
}

// ---------------------------------------------------------------- actions on a line

void CallController::hangupCall(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << "void MPGui::hangupCall(qlonglong)"
                            << "Hangup call on line" << lineId;
    const Route route = routeOf(Action::Hangup);
    // On a phone back-end the hang-up goes by the route rules and the line may wait for its end;
    // otherwise it goes to the CTI link and the line closes at once.
    if (backends().phonePath()) {
        // A line hung up once already closes now: its end never came.
        const CallLine *l = model.line(lineId);
        const bool active = l && l->isActive();
        const bool again = active && l->ending;
        bool sent = false;
        // A second hang-up on a line already ending sends nothing and closes the line below.
        if (route != Route::None && !again) {
            sent = send(CallCommand::Hangup, route, lineId);
            // The engine refused and still holds the call: the line stays
            // and says so.
            if (!sent && route == Route::Engine && port.engineLineActive(lineId)) {
                logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Hangup failed, line" << lineId << "still active";
                port.showError(lineId, QObject::tr("Impossibile chiudere la chiamata"));
                return;
            }
        }
        port.clearNumberField();
        // Only a hang-up that went out for an active line marks it as ending; every other case (no
        // route, a refusal off the engine, a ringing or unknown line, a second hang-up) finalises
        // the line here.
        if (sent && active) {
            // The phone ends the call in whatever state it has reached (an
            // answer may be on its way); the line goes when it reports the end.
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Line" << lineId << "waits for the end of its call";
            model.setEnding(lineId);
            return;
        }
        model.finalizeCall(lineId);
        return;
    }
    // Without the CTI link nothing is sent and the line stays in the model.
    if (!port.ctiConnected())
        return;
    if (model.hasActiveLine(lineId))
        send(CallCommand::Hangup, Route::Cti, lineId);
    // The model closes the line right away; on the CTI path no end report is awaited.
    model.closeActiveLine(lineId);
}

void CallController::answerIncomingCall(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << "void MPGui::answerIncomingCall(qlonglong, QString)"
                            << "Answer incoming call on line:" << lineId;
    // A non-zero result means the user declined to set the other calls aside, or the ringing line
    // stopped ringing while the question was open: nothing is answered.
    if (anotherCallAlert(true, false, lineId) != 0)
        return;
    const Route route = routeOf(Action::Answer);
    // Only the engine's answer is checked, and its failure leaves the announcement up; the desk
    // phone's result is not checked.
    if (route == Route::Engine && !send(CallCommand::Answer, route, lineId)) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "AnswerAudioCall failed!";
        return;
    }
    if (route == Route::DeskPhone)
        send(CallCommand::Answer, route, lineId);
    // On the CTI route nothing is sent; only the announcement is dismissed.
    model.dismissAnnouncement(lineId);
}

void CallController::refuseIncomingCall(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << "void MPGui::refuseIncomingCall(qlonglong, QString)"
                            << "Refuse incoming call on line" << lineId;
    const Route route = routeOf(Action::Refuse);
    if (route == Route::Engine && !send(CallCommand::Refuse, route, lineId)) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Refuse call failed";
        return;
    }
    if (route == Route::DeskPhone)
        send(CallCommand::Refuse, route, lineId);
    // On the CTI route the refusal needs the link and a line that is still ringing; the
    // announcement goes either way.
    if (route == Route::Cti && port.ctiConnected() && model.hasRingingLine(lineId))
        send(CallCommand::Refuse, route, lineId);
    model.dismissAnnouncement(lineId);
}

void CallController::ignoreIncomingCall(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << "void MPGui::ignoreIncomingCall(qlonglong, QString)"
                            << "Ignore incoming call on line" << lineId;
    // The model forgets the ringing line first; only the engine route is told to stop ringing, the
    // other routes are sent nothing.
    model.closeRingingLine(lineId);
    if (routeOf(Action::Ignore) == Route::Engine)
        send(CallCommand::StopRinging, Route::Engine, lineId);
}

void CallController::askForParkCall(qint64 lineId)
{
    const Route route = routeOf(Action::Park);
    // Desk phone and engine parks skip the checks below; only the CTI route needs a known active
    // line and the link.
    if (route == Route::DeskPhone || route == Route::Engine) {
        send(CallCommand::Park, route, lineId);
        return;
    }
    if (!model.hasActiveLine(lineId)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Unable to find Active line for lineId" << lineId << "!";
        return;
    }
    if (!port.ctiConnected())
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Asking for parking call through AMI";
    send(CallCommand::Park, Route::Cti, lineId);
}

void CallController::askForHoldCall(qint64 lineId)
{
    // Holding a line in a transfer takes it out of its held or blind role and back to in progress;
    // a recorded consultation line stays.
    if (lineStatus(lineId) == CallLine::StatusTransfer) {
        // Holding the line again ends its transfer.
        TransferState s = transfer;
        if (s.heldLine == lineId)
            s.heldLine = -1;
        if (s.blindLine == lineId)
            s.blindLine = -1;
        setTransfer(s);
        model.setStatus(lineId, CallLine::StatusInProgress);
    }
    const Route route = routeOf(Action::Hold);
    // With no route nothing is sent, though a transfer above has already been left.
    if (route != Route::None)
        send(CallCommand::Hold, route, lineId);
}

void CallController::askForRecordCall(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << "void MPGui::askForRecordCall(qlonglong)"
                            << "Asking for recording call on line" << lineId;
    const Route route = routeOf(Action::Record);
    if (route != Route::None)
        send(CallCommand::Record, route, lineId);
}

void CallController::retrieveLine(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Retrieve requested for line" << lineId;
    // Other live calls are hung up if starting or put on hold before the held line comes back,
    // without asking the user.
    if (anotherCallAlert(false, false) != 0)
        return;
    // The lines change when the phone confirms.
    const CallControlRules::Backends b = backends();
    // The desk phone driver is preferred over the softphone; with neither, nothing is sent.
    if (b.deskPhoneDriver())
        send(CallCommand::Retrieve, Route::DeskPhone, lineId);
    else if (b.softphone())
        send(CallCommand::Retrieve, Route::Engine, lineId);
}

bool CallController::digitClicked(const QString &digit)
{
    if (!CallControlRules::isDtmfDigit(digit)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Got wrong digit:" << digit;
        return false;
    }
    const Route route = routeOf(Action::Dtmf);
    QList<CallControlRules::DtmfCandidate> candidates;
    // Every active line is a candidate with its status, hold flag and, on the engine route only,
    // whether the engine reports it live; dtmfTarget() picks one line or -1.
    for (qint64 line : model.activeLineIds()) {
        CallControlRules::DtmfCandidate c;
        c.line = line;
        c.status = lineStatus(line);
        c.held = model.isHeld(line);
        c.engineLive = route == Route::Engine && port.engineLineLive(line);
        candidates << c;
    }
    const qint64 target = CallControlRules::dtmfTarget(candidates, route);
    if (target == -1)
        return false;
    return send(CallCommand::Dtmf, route, target, digit);
}

void CallController::requestCallDuration(qint64 lineId)
{
    // Both queries go only to an engine and need a line.
    if (lineId != -1 && backends().engine)
        send(CallCommand::QueryDuration, Route::Engine, lineId);
}

void CallController::requestOutgoingPeakLevel(qint64 lineId)
{
    if (lineId != -1 && backends().engine)
        send(CallCommand::QueryPeakLevel, Route::Engine, lineId);
}

bool CallController::dialOnPhone(const QString &number)
{
    const CallControlRules::Backends b = backends();
    // The desk phone driver is preferred over the softphone engine.
    const Route route = b.deskPhoneDriver() ? Route::DeskPhone : (b.softphone() ? Route::Engine : Route::None);
    // With neither, softphone mode returns true so the caller goes on as if dialled; any other
    // mode returns false.
    if (route == Route::None)
        return b.mode == MSETTINGS::AppModeSoftphone;
    if (anotherCallAlert(true, true) != 0)
        return false;
    // A desk phone that refuses the dial still counts as dialled; only an engine refusal returns
    // false.
    if (!send(CallCommand::Dial, route, -1, number)) {
        if (route == Route::Engine) {
            logLine(UNQL::LOG_CRITICAL) << "void MPGui::startAudioCall(QString)"
                                        << "StartAudioCall failed";
            return false;
        }
    }
    return true;
}

// Returns 0 when the new call may go ahead and -1 when the user declined or the answered call
// stopped ringing. A line counts as live when it is active, not held, not ending and, with
// skipTransferring, not in a transfer.
int CallController::anotherCallAlert(bool askUser, bool skipTransferring, qint64 answering)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Size for ActiveLinesMap: " << model.activeLineIds().size();
    // The lines are known by their ids: the question runs a modal loop in
    // which any of them may end, and each is looked up again afterwards.
    const auto live = [this, skipTransferring](qint64 id) {
        const int status = lineStatus(id);
        const CallLine *l = model.line(id);
        return status != -2 && !model.isHeld(id) && !(skipTransferring && status == CallLine::StatusTransfer) &&
               !(l && l->ending);
    };
    QList<qint64> collected;
    for (qint64 id : model.activeLineIds()) {
        if (live(id))
            collected << id;
    }
    if (collected.isEmpty())
        return 0;

    if (askUser) {
        // The question tells a call being set up from one in conversation by the first collected
        // line only.
        const bool starting = lineStatus(collected.first()) == CallLine::StatusStarting;
        // The question answering a ringing call is about that call: once the
        // caller gives up (or the call is taken elsewhere) it closes itself,
        // and the call in conversation stays as it is.
        PromptSubject ringing;
        if (answering != -1) {
            const auto follow = [this, &ringing, answering] {
                if (!model.hasRingingLine(answering))
                    ringing.end();
            };
            connect(&model, &CallModel::lineOpened, &ringing, follow);
            connect(&model, &CallModel::lineChanged, &ringing, follow);
            connect(&model, &CallModel::lineClosed, &ringing, follow);
            // The connections have the PromptSubject on the stack as their context, so they end
            // when this function returns.
            connect(&model, &CallModel::lineRenumbered, &ringing, follow);
        }
        // The ringing subject is handed over only when answering, so the question closes itself
        // once that line stops ringing.
        const bool yes = port.confirmNewCall(starting, answering != -1 ? &ringing : nullptr);
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "There's another call starting/in progress... the user"
                                << (yes ? "confirmed to start" : "canceled") << "the new call";
        if (!yes)
            return -1;
        if (answering != -1 && !model.hasRingingLine(answering)) {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Line" << answering
                                    << "no longer rings: the lines are left as they are";
            return -1;
        }
    }

    // Each collected line is checked again after the question. Starting calls are hung up and
    // calls in conversation held; a line in a transfer leaves it and is held, and the loop stops
    // there, leaving later lines as they are.
    for (qint64 id : collected) {
        if (!live(id)) {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Line" << id << "is no longer live, left alone";
            continue;
        }
        const int status = lineStatus(id);
        if (status == CallLine::StatusStarting) {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Hangup Call in Call Alert";
            hangupCall(id);
        } else if (status == CallLine::StatusTransfer) {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Cancel Transfer in Call Alert";
            // The transfer is left without taking the held party back, then
            // the line goes on hold.
            cancelCallTranfer(id, false);
            model.setStatus(id, CallLine::StatusInProgress);
            if (live(id))
                askForHoldCall(id);
            break;
        } else {
            askForHoldCall(id);
        }
    }
    return 0;
}

// ---------------------------------------------------------------- the current call

void CallController::triggerRecActiveCall()
{
    if (model.currentLine() != -1)
        askForRecordCall(model.currentLine());
}

void CallController::hangupActiveCall()
{
    // In softphone mode during a consultation call, the hang-up ends the consultation and
    // retrieves the held line instead of hanging up the current line.
    if (backends().mode == MSETTINGS::AppModeSoftphone && transfer.consultLine != -1) {
        // The consultation call ends and the held line comes back.
        cancelCallTranfer(transfer.consultLine, true);
        return;
    }
    if (model.currentLine() != -1)
        hangupCall(model.currentLine());
}

void CallController::holdActiveCall()
{
    const qint64 line = model.currentLine();
    if (line == -1)
        return;
    // A line the transfer holds already keeps its transfer.
    if (line == transfer.heldLine || line == transfer.blindLine) {
        // For a transfer's line this only logs: onLineOnHoldChanged() leaves such lines alone, so
        // nothing is sent and the transfer stays.
        onLineOnHoldChanged(line, false);
        return;
    }
    askForHoldCall(line);
}

void CallController::retrieveHoldCall()
{
    // CallControlRules picks the held line to bring back from the model's hold order and the
    // transfer; -1 means none.
    const qint64 line = CallControlRules::lineToRetrieve(model.heldOrder(), transfer);
    if (line == -1)
        return;
    if (anotherCallAlert(false, false) != 0)
        return;
    const Route route = routeOf(Action::Retrieve);
    // Only the engine and desk phone routes retrieve; on any other route nothing is sent.
    if (route == Route::Engine || route == Route::DeskPhone)
        send(CallCommand::Retrieve, route, line);
}

void CallController::requestCancelTransfer()
{
    // Acts on the current line and retrieves the held party.
    cancelCallTranfer(model.currentLine(), true);
}

// ---------------------------------------------------------------- dialling

void CallController::click2Call(const QString &number, CTILIB::NumberOutgoingPrefix type)
{
    // Click-to-call always goes over the CTI link, with the prefix type passed as an int.
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "click2call:" << masked(number);
    CallCommand c;
    c.kind = CallCommand::ClickToCall;
    c.route = Route::Cti;
    c.number = number;
    c.prefix = int(type);
    port.send(c);
}

void CallController::startCall(const QString &raw, CTILIB::NumberOutgoingPrefix type)
{
    // A refused string, or one that leaves an empty number, stops before anything is sent.
    const CallRules::DialString dial = CallRules::checkDialString(raw, true);
    if (dial.refused) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                   << "Refusing to dial a number with invalid characters:" << masked(raw);
        return;
    }
    QString number = dial.number;
    if (number.isEmpty())
        return;
    const bool exten = directory.isExtension(number);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Starting call to" << (exten ? number : masked(number))
                            << "- call type:" << int(type);
    // When the CTI link owns the calls the number goes as click-to-call, only while the session is
    // up, with the prefix type.
    if (model.isCtiOwned()) {
        if (!session.isUp())
            return;
        click2Call(number, type);
        return;
    }
    // Otherwise the outside-line service code is prepended for an external call, and for an
    // automatic one whose number is not an extension; an automatic call to an extension goes out
    // unchanged.
    if (type == CTILIB::PrefixExternal || (type == CTILIB::PrefixAutomatic && !exten))
        number.prepend(session.serviceCode(CTILIB::SdcOutsideLinePrefix));
    // startAudioCall() checks the dial string once more.
    startAudioCall(number);
}

void CallController::startCallOrTransfer(const QString &raw)
{
    const CallRules::DialString dial = CallRules::checkDialString(raw, false);
    if (dial.refused) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                   << "Refusing to dial a number with invalid characters:" << masked(raw);
        return;
    }
    if (dial.number.isEmpty())
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Starting call/transfer to" << shown(dial.number);
    // A transfer waiting for its target takes the number; a new call otherwise.
    if (takeTypedTarget(dial.number))
        return;
    startAudioCall(dial.number);
}

void CallController::startAudioCall(const QString &raw)
{
    const CallRules::DialString dial = CallRules::checkDialString(raw, false);
    if (dial.refused) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                   << "Refusing to dial a number with invalid characters:" << masked(raw);
        return;
    }
    const QString number = dial.number;
    if (number.isEmpty())
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Starting audio call to" << shown(number);
    // A blind transfer still waiting for its target blocks a new call here.
    if (transfer.blindLine != -1) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Failed to start new call: utransfer flag is unexpectly set!";
        return;
    }
    if (model.isCtiOwned()) {
        if (port.ctiConnected())
            click2Call(number, CTILIB::PrefixInternal);
    } else if (!dialOnPhone(number)) {
        return;
    }
    port.focusNumberField(FieldPrompt::Keep);
}

// ---------------------------------------------------------------- transfers

QString CallController::checkedTarget(const QString &raw, const char *where)
{
    // The refusal is only logged; callers go by whether the returned number is empty.
    const CallRules::DialString dial = CallRules::checkDialString(raw, false);
    if (dial.refused)
        logLine(UNQL::LOG_WARNING) << where
                                   << "Refusing to transfer to a number with invalid characters:" << masked(raw);
    return dial.number;
}

bool CallController::acceptTyped(qint64 line, const QString &typed)
{
    // A refused typed target shows an error on the line and returns false, so the caller cancels
    // the transfer or drops the forward.
    if (CallRules::checkDialString(typed, false).refused) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Typed transfer target refused:" << masked(typed);
        port.showError(line, QObject::tr("\"%1\" non è un numero valido.").arg(typed));
        return false;
    }
    return true;
}

Route CallController::holdRoute() const
{
    const CallControlRules::Backends b = backends();
    // Holding for a transfer prefers the engine over the desk phone, unlike dialling, which
    // prefers the desk phone driver.
    if (b.engine)
        return Route::Engine;
    if (b.deskPhone)
        return Route::DeskPhone;
    return Route::None;
}

void CallController::holdForTransfer(qint64 line, bool attended)
{
    const Route route = holdRoute();
    if (route == Route::Engine)
        send(CallCommand::Hold, route, line);
    else if (route == Route::DeskPhone)
        send(attended ? CallCommand::InitAttended : CallCommand::Hold, route, line);
}

void CallController::requestUnTransferEstablishedCall(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Request utransfer call on line" << lineId;
    beginTransfer(lineId, false, Q_FUNC_INFO);
}

void CallController::requestTransferEstablishedCall(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Request atransfer call on line" << lineId;
    beginTransfer(lineId, true, Q_FUNC_INFO);
}

// Both transfers start alike: the line goes on hold and the number field asks
// for the target.
void CallController::beginTransfer(qint64 lineId, bool attended, const char *where)
{
    // A transfer the state reports as pending refuses a second one and is left as it is.
    if (transfer.pending()) {
        logLine(UNQL::LOG_WARNING) << where << "Unexpected transfer flags set!";
        return;
    }
    // A leftover state is cleared first, so a failed check below leaves no transfer behind.
    setTransfer(TransferState());
    if (!checkLine(lineId, where))
        return;
    // Without a phone back-end nothing is held and no transfer is set up.
    if (!backends().phonePath())
        return;
    holdForTransfer(lineId, attended);
    TransferState s;
    (attended ? s.heldLine : s.blindLine) = lineId;
    // The state is set before the prompt, so the next number entered goes through
    // takeTypedTarget() to this line.
    setTransfer(s);
    model.setStatus(lineId, CallLine::StatusTransfer);
    port.promptForTarget();
}

bool CallController::takeTypedTarget(const QString &number)
{
    // A blind line takes the number before a held line when both are set.
    if (transfer.blindLine != -1) {
        unattendedTransferCall(number, transfer.blindLine);
        return true;
    }
    if (transfer.heldLine != -1) {
        attendedTransferCall(number, transfer.heldLine);
        return true;
    }
    return false;
}

// The line a transfer request acts on (the current one unless named) with its
// checked target in `toNum`; -1 when the target or the line is refused.
qint64 CallController::transferLine(const QString &toNumRaw, qint64 lineId, const char *where, const char *refusal,
                                    QString *toNum)
{
    if (toNumRaw.isEmpty())
        return -1;
    *toNum = checkedTarget(toNumRaw, where);
    if (toNum->isEmpty())
        return -1;
    // -1 means the current line.
    const qint64 line = lineId == -1 ? model.currentLine() : lineId;
    if (!checkLine(line, where) || !checkInProgress(line, where, refusal))
        return -1;
    return line;
}

void CallController::unattendedTransferCall(const QString &toNumRaw, qint64 lineId)
{
    QString toNum;
    const qint64 line =
        transferLine(toNumRaw, lineId, Q_FUNC_INFO, "Cannot perform unattended transfer on lineId", &toNum);
    if (line == -1)
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Unattended Transfer the active call to" << shown(toNum);

    // Only a known extension whose lamp shows busy raises the question; other numbers are never
    // checked.
    if (directory.isExtension(toNum) && isExtensionBusy(toNum)) {
        const bool go = port.confirmBusyTarget(toNum);
        // Calls went on while the question was open: the line may be gone.
        if (!model.hasActiveLine(line)) {
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Line" << line
                                       << "ended while asking about the busy extension, skipping transfer";
            return;
        }
        // Declining cancels the whole transfer and takes the line back.
        if (!go) {
            cancelCallTranfer(line, true);
            return;
        }
    }
    port.clearPlaceholder();
    blindTransfer(line, toNum, Q_FUNC_INFO);
}

void CallController::blindTransfer(qint64 line, const QString &toNum, const char *where)
{
    const CallControlRules::Backends b = backends();
    // A desk phone refusal cancels the transfer, sets the line back in progress and shows that the
    // phone does not support it.
    if (b.deskPhoneDriver()) {
        if (!send(CallCommand::BlindTransfer, Route::DeskPhone, line, toNum)) {
            logLine(UNQL::LOG_WARNING) << where << "The associated phone refused the transfer of line" << line;
            cancelCallTranfer(line, true);
            model.setStatus(line, CallLine::StatusInProgress);
            port.showError(line, notSupportedText());
        }
        return;
    }
    if (b.softphone()) {
        // An engine refusal is only logged; the line keeps its transfer status.
        if (!send(CallCommand::BlindTransfer, Route::Engine, line, toNum)) {
            logLine(UNQL::LOG_CRITICAL) << where << "TransferEstablishedCall failed!";
            return;
        }
        // After the engine accepts, the model marks the line as transferring to toNum before
        // handing it on.
        model.setTransferInProgress(line, toNum);
        model.handOn(line);
        return;
    }
    // Only the CTI link is left; it needs the far party's channel, which send() takes from the
    // active line.
    if (!port.ctiConnected())
        return;
    const CallLine *l = model.line(line);
    if (!l || l->remoteChannel.isEmpty()) {
        // Nothing names the other party: the call stays with the user.
        logLine(UNQL::LOG_WARNING) << where << "No remote channel known for line" << line << ", transfer not sent";
        return;
    }
    send(CallCommand::BlindTransfer, Route::Cti, line, toNum);
}

void CallController::attendedTransferCall(const QString &toNumRaw, qint64 lineId)
{
    QString toNum;
    const qint64 line =
        transferLine(toNumRaw, lineId, Q_FUNC_INFO, "Cannot perform attended transfer on lineId", &toNum);
    if (line == -1)
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Attended Transfer the active call to" << shown(toNum);
    port.clearPlaceholder();
    const CallControlRules::Backends b = backends();
    if (!b.phonePath())
        return;
    // A line already in transfer status was held by beginTransfer(); only otherwise is it held
    // here.
    if (lineStatus(line) != CallLine::StatusTransfer)
        holdForTransfer(line, true);
    TransferState s = transfer;
    s.heldLine = line;
    setTransfer(s);
    model.setTransferInProgress(line, toNum);
    // With an engine the consultation is an ordinary new call that onLineOpened() records;
    // anotherCallAlert() passes over the held line because it is in transfer status.
    if (b.engine) {
        startAudioCall(toNum);
    } else if (!send(CallCommand::SecondCall, Route::DeskPhone, line, toNum)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "The associated phone refused the consultation call";
        cancelCallTranfer(line, true);
        port.showError(line, notSupportedText());
    }
}

void CallController::triggerATransfer()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Completing attended transfer...";
    const qint64 current = model.currentLine();
    TransferState s = transfer;
    // Completing needs a current active line and a line held for the transfer.
    if (current == -1 || !model.hasActiveLine(current) || s.heldLine == -1)
        return;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "m_currentCallLine:" << current << "m_atransferline:" << s.heldLine
                           << "m_lineToTransferTo:" << s.consultLine;
    const CallControlRules::Backends b = backends();
    if (!b.phonePath())
        return;
    if (b.softphone()) {
        // The engine joins the held line with the current one, but only when the current call is
        // in conversation.
        if (lineStatus(current) == CallLine::StatusInProgress && model.hasActiveLine(s.heldLine)) {
            logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Phone atxfer via join lines:" << current << "to" << s.heldLine;
            send(CallCommand::Join, Route::Engine, s.heldLine, QString(), current);
        }
    } else if (b.deskPhoneDriver()) {
        // With no consultation call yet, the desk phone is sent a hang-up of the current line;
        // otherwise the held and consultation lines are joined once the consultation is in
        // conversation.
        if (lineStatus(current) == CallLine::StatusTransfer && s.consultLine == -1) {
            logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "PhoneAPI dialog atxfer:" << current;
            send(CallCommand::Hangup, Route::DeskPhone, current);
        } else if (s.consultLine != -1 && lineStatus(s.consultLine) == CallLine::StatusInProgress) {
            logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "PhoneAPI atxfer:" << s.heldLine << "to" << s.consultLine;
            if (!send(CallCommand::CompleteTransfer, Route::DeskPhone, s.heldLine, QString(), s.consultLine))
                port.showError(s.heldLine, notSupportedText());
        }
    }
    // Read again so the check below sees any change made while the commands went out.
    s = transfer;
    // Completing while the consultation call still rings turns it blind: the consultation call is
    // hung up and the held call goes to its number.
    if (s.consultLine != -1 && model.hasActiveLine(s.consultLine) &&
        lineStatus(s.consultLine) == CallLine::StatusStarting) {
        // The consultation call still rings: the held call goes there blind.
        const qint64 held = s.heldLine;
        const QString number = s.consultNumber;
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Convert atxfer to blindxfer:" << held << "to" << s.consultLine
                               << masked(number);
        hangupCall(s.consultLine);
        // hangupCall() may close the line and onLineClosed() may change the transfer, so the state
        // is read again before the consultation part is cleared.
        s = transfer;
        s.consultLine = -1;
        s.consultNumber.clear();
        setTransfer(s);
        const Route route = holdRoute();
        // The blind transfer goes by holdRoute(), engine first; with neither back-end it fails
        // here.
        if (route == Route::None || !send(CallCommand::BlindTransfer, route, held, number)) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "TransferEstablishedCall failed!";
            if (route == Route::DeskPhone)
                port.showError(held, notSupportedText());
            return;
        }
        // The held line may have gone meanwhile; only one that remains is marked.
        if (model.hasActiveLine(held)) {
            model.setTransferInProgress(held, number);
            model.handOn(held);
        }
    }
}

void CallController::cancelCallTranfer(qint64 lineId, bool retrieve)
{
    if (backends().phonePath()) {
        const Route route = holdRoute();
        TransferState s = transfer;
        // An attended transfer is undone whatever lineId is: the consultation call is hung up and
        // the held line retrieved when asked. A blind one is undone only when lineId is its line.
        if (s.heldLine != -1 && model.hasActiveLine(s.heldLine)) {
            const qint64 held = s.heldLine;
            if (s.consultLine != -1)
                hangupCall(s.consultLine);
            if (retrieve && route != Route::None)
                send(CallCommand::Retrieve, route, held);
            // Read again after hangupCall(), which may have changed the transfer.
            s = transfer;
            s.heldLine = -1;
            setTransfer(s);
            // The status goes back even without retrieval; anotherCallAlert() then holds the line
            // itself.
            model.setStatus(held, CallLine::StatusInProgress);
            // The first call is the user's again, also while the consultation
            // call is still ending.
            if (model.hasActiveLine(held))
                model.setCurrentLine(held);
        } else if (s.blindLine != -1 && s.blindLine == lineId && model.hasActiveLine(lineId)) {
            if (route != Route::None)
                send(CallCommand::Retrieve, route, lineId);
            s.blindLine = -1;
            setTransfer(s);
            model.setStatus(lineId, CallLine::StatusInProgress);
        }
        port.clearPlaceholder();
    }
    // In every case the transfer state ends empty and the number field is cleared, also without a
    // phone back-end.
    setTransfer(TransferState());
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Attended Transfer canceled on line " << lineId;
    port.clearNumberField();
}

void CallController::askForUnTransferEstablishedCall(qint64 lineId)
{
    askForTarget(lineId, false, Q_FUNC_INFO);
}

void CallController::askForTransferEstablishedCall(qint64 lineId)
{
    askForTarget(lineId, true, Q_FUNC_INFO);
}

// The target typed in a dialog; the line is looked up again afterwards.
void CallController::askForTarget(qint64 lineId, bool attended, const char *where)
{
    if (!checkLine(lineId, where))
        return;
    const CallControlRules::Backends b = backends();
    // The dialog opens only with a softphone or a desk phone driver.
    if (!b.softphone() && !b.deskPhoneDriver())
        return;
    QString number;
    const bool ok = port.askNumber(
        attended ? CallPort::NumberDialog::AttendedTransfer : CallPort::NumberDialog::BlindTransfer, &number);
    // The dialog is modal, so calls may end while it is open.
    if (!model.hasActiveLine(lineId)) {
        logLine(UNQL::LOG_WARNING) << where << "Line" << lineId << "ended while the dialog was open, skipping";
        return;
    }
    number = number.trimmed();
    // A cancelled, blank or refused entry cancels the transfer and takes the line back.
    if (!ok || number.isEmpty() || !acceptTyped(lineId, number))
        cancelCallTranfer(lineId, true);
    else if (attended)
        attendedTransferCall(number, lineId);
    else
        unattendedTransferCall(number, lineId);
}

void CallController::transferIncomingCall(qint64 lineId, const QString &dstCalleeRaw)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Transfering incoming call from line" << lineId;
    QString raw = dstCalleeRaw;
    // An empty target opens the forward dialog; cancelling it or leaving it blank leaves the call
    // ringing.
    if (raw.isEmpty()) {
        if (!port.askNumber(CallPort::NumberDialog::Forward, &raw) || raw.trimmed().isEmpty())
            return;
        if (!model.hasRingingLine(lineId)) {
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Line" << lineId
                                       << "stopped ringing while the dialog was open, skipping";
            return;
        }
        if (!acceptTyped(lineId, raw.trimmed()))
            return;
    }
    const QString dstCallee = checkedTarget(raw.trimmed(), Q_FUNC_INFO);
    if (dstCallee.isEmpty())
        return;
    const CallControlRules::Backends b = backends();
    if (b.deskPhoneDriver()) {
        if (!send(CallCommand::Redirect, Route::DeskPhone, lineId, dstCallee)) {
            // The line keeps ringing on the phone.
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "The associated phone refused to forward line" << lineId;
            port.showError(lineId, notSupportedText());
            return;
        }
        // Only a forward the desk phone accepted closes the ringing line in the model.
        model.closeRingingLine(lineId);
        return;
    }
    // In softphone mode without an engine the ringing line is only closed locally.
    if (b.mode == MSETTINGS::AppModeSoftphone) {
        if (!b.engine) {
            model.closeRingingLine(lineId);
            return;
        }
        // An engine refusal is logged and the line keeps ringing in the model.
        if (send(CallCommand::Redirect, Route::Engine, lineId, dstCallee))
            model.closeRingingLine(lineId);
        else
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "TransferIncomingCall failed!";
        return;
    }
    // Otherwise the CTI link is asked only when connected and the line still rings; the model
    // closes the line either way.
    if (port.ctiConnected() && model.hasRingingLine(lineId))
        send(CallCommand::Redirect, Route::Cti, lineId, dstCallee);
    model.closeRingingLine(lineId);
}

void CallController::handleFastTransfer(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO;
    const CallControlRules::Backends b = backends();
    // The desk phone driver comes first, then the engine for a line it holds active; the CTI link
    // gets no fast transfer.
    if (b.deskPhoneDriver())
        send(CallCommand::FastTransfer, Route::DeskPhone, lineId);
    else if (b.softphone() && port.engineLineActive(lineId))
        send(CallCommand::FastTransfer, Route::Engine, lineId);
}

void CallController::onUTransferShortcut()
{
    const qint64 current = model.currentLine();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Unattended transfer shortcut pressed... currentLine:" << current;
    if (current != -1)
        requestUnTransferEstablishedCall(current);
}

void CallController::onUTransferDlgShortcut()
{
    const qint64 current = model.currentLine();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Unattended transfer DLG shortcut pressed... currentLine:" << current;
    if (current != -1)
        askForUnTransferEstablishedCall(current);
}

void CallController::onATransferShortcut()
{
    const qint64 current = model.currentLine();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Attended transfer shortcut pressed... currentLine:" << current;
    if (current == -1)
        return;
    // The shortcut starts an attended transfer, or, pressed again while a line is held for one,
    // completes it.
    if (transfer.heldLine == -1)
        requestTransferEstablishedCall(current);
    else
        triggerATransfer();
}

void CallController::onATransferDlgShortcut()
{
    const qint64 current = model.currentLine();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Attended transfer DLG shortcut pressed... currentLine:" << current;
    if (current != -1)
        askForTransferEstablishedCall(current);
}

// ---------------------------------------------------------------- the back-ends' answers

void CallController::answerRequested(qint64 lineId)
{
    // The queued key may arrive after the line changed; a line no longer ringing is ignored.
    if (model.hasRingingLine(lineId))
        answerIncomingCall(lineId);
}

void CallController::onLineOnHoldChanged(qint64 lineId, bool active)
{
    // The transfer owns the lines it moves.
    if (model.hasActiveLine(lineId) && (lineId == transfer.blindLine || lineId == transfer.heldLine)) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Line" << lineId << "status is" << (active ? "idle" : "onhold")
                                << "- kept by the transfer";
        return;
    }
    model.setHeld(lineId, !active);
}

void CallController::onSipError(qint64 lineId, int code, const QString &message)
{
    // An error that ends a ringing call only closes it.
    if (model.hasRingingLine(lineId)) {
        model.closeRingingLine(lineId);
        return;
    }
    // A negative code carries an account error read from its message; any other code is a SIP
    // status looked up by number.
    const SipErrors::Reaction reaction = code < 0 ? SipErrors::accountReaction(message) : SipErrors::reactionFor(code);
    if (reaction.ignored)
        return;
    // The tone command goes to the engine before the hang-up.
    switch (reaction.tone) {
    case SipErrors::Tone::Congestion:
        send(CallCommand::CongestionTone, Route::Engine, lineId);
        break;
    case SipErrors::Tone::Busy:
        send(CallCommand::BusyTone, Route::Engine, lineId);
        break;
    case SipErrors::Tone::None:
        break;
    }
    // The hang-up is sent even when the model has no such line; only the model's update is
    // skipped.
    send(CallCommand::Hangup, Route::Engine, lineId);
    if (!model.hasActiveLine(lineId)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "No ActiveLine widget w/ lineId" << lineId
                                   << "found in activeLinesMap!";
        return;
    }
    // The line leaves; its view shows the error until its display is over.
    model.failLine(lineId, SipErrors::lineText(reaction, code));
}
