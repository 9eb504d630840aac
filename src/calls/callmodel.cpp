/*
 * Keeps the calls' lines, ringing or active and keyed by line id, and builds them from two sources
 * of reports: the CTI server's call events and the phone's events. When the CTI server owns the
 * calls (isCtiOwned), a report's local channel gives the line id at once. Otherwise each report is
 * parked in a pending table under its number, and whichever side comes second processes the call
 * with the line id the phone gave. Besides the lines, it keeps a details record per line, the held
 * lines in hold order, the current line and the lines that paused the queues. Changes go out as
 * signals that the controller and the views follow, while the controller changes lines through the
 * setters. Every end of a call runs through finalizeCall, which closes the line and may run the
 * automatic actions.
 */
#include "callmodel.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "phone/callphones.h"
#include "phoneevents.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"

#include <algorithm>

namespace
{
using Flags = CTILIB::CallAttributeFlags;

// Numbers written to the log pass through the CTI library's anonymizer. The exception is an
// extension, which the code logs in clear.
QString masked(const QString &number)
{
    return CtiLib::numAnonymizer(number);
}

// The one extra row of a line takes a new text only when there is one: an
// empty text leaves the row as it was.
void showInfo(CallLine &line, CallLine::Info info, const QString &text, const QString &label = QString())
{
    // A text made only of spaces counts as empty. So "  " leaves the row's kind, text and label as
    // they were.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    line.info = info;
    line.infoText = trimmed;
    // Only an Other row carries a label. Queue, group and return rows drop any label left from an
    // earlier Other row.
    line.infoLabel = info == CallLine::Info::Other ? label : QString();
}
} // namespace

QString CallLine::partyName() const
{
    return CallRules::partyName(shownName, remoteNum);
}

CallModel::CallModel(MSETTINGS::AppMode mode, MSettingsStore &settingsStore, const PbxSession &pbxSession, CtiLib &cti,
                     const CallPhones &phoneBackends, PhoneEvents &phoneEvents, const CallDirectory &directory,
                     Queues &queueState, QObject *parent)
    : QObject(parent), appMode(mode), settings(settingsStore), session(pbxSession), ctiClient(cti),
      phones(phoneBackends), dir(directory), queues(queueState)
{
    // The object name lets the model be found by name in Qt's object tree.
    setObjectName(QStringLiteral("callModel"));
    // Registering the two types lets them travel as arguments of queued signal connections and
    // through QVariant.
    qRegisterMetaType<CallLine>();
    qRegisterMetaType<CallAnnouncement>();
    // The CTI server's call reports come here straight from the client.
    connect(&cti, &CtiLib::sigIncomingCall, this, &CallModel::onCtisIncomingCall);
    connect(&cti, &CtiLib::sigOutgoingCall, this, &CallModel::onCtisOutgoingCall);
    connect(&cti, &CtiLib::sigAnsweredCall, this, &CallModel::onCtisCallEstablished);
    connect(&cti, &CtiLib::sigFinishedCall, this, &CallModel::onCtisCallFinished);
    connect(&cti, &CtiLib::sigMissedCall, this, &CallModel::onCtisMissedCall);
    connect(&cti, &CtiLib::sigColpUpdate, this, &CallModel::onCtisColpUpdate);
    connect(&cti, &CtiLib::sigCallLocalInfoUpdate, this, &CallModel::onCtisCallLocalInfoUpdate);
    connect(&cti, &CtiLib::sigChannelStatusReceived, this, &CallModel::onChannelStatusRecvd);
    // And the phone's.
    connect(&phoneEvents, &PhoneEvents::ringing, this, &CallModel::onPhoneRinging);
    // The dialling report goes to phoneOutgoingCall, with its three arguments passed on as they
    // come.
    connect(&phoneEvents, &PhoneEvents::dialling, this,
            [this](qint64 line, const QString &number, const QString &name) { phoneOutgoingCall(line, number, name); });
    connect(&phoneEvents, &PhoneEvents::established, this, &CallModel::onPhoneEstablished);
    connect(&phoneEvents, &PhoneEvents::finished, this, &CallModel::onPhoneFinished);
    connect(&phoneEvents, &PhoneEvents::canceled, this, &CallModel::onPhoneCanceled);
    connect(&phoneEvents, &PhoneEvents::missed, this, &CallModel::onPhoneMissed);
}

CallModel::~CallModel() = default;

// ---------------------------------------------------------------- environment

bool CallModel::hasDeskPhone() const
{
    // Only a phone back-end that the CallPhones object returns as a desk phone counts here.
    return phones.deskPhone() != nullptr;
}

// Softphone mode never lets the CTI server own the calls. Desk-phone mode lets it own them only
// when no desk phone back-end exists. Every other mode does. This one answer decides whether line
// ids are read from channels or taken from the phone through the pending tables.
bool CallModel::isCtiOwned() const
{
    if (appMode == MSETTINGS::AppModeSoftphone)
        return false;
    if (appMode == MSETTINGS::AppModeDeskPhone)
        return !hasDeskPhone();
    return true;
}

QString CallModel::outsidePrefix() const
{
    // The outside-line prefix is a service code of the PBX session. It is used to form the number
    // looked up in the directory.
    return session.serviceCode(CTILIB::SdcOutsideLinePrefix);
}

bool CallModel::isExtenNum(const QString &number) const
{
    return dir.isExtension(number);
}

bool CallModel::isMServiceCode(const QString &number) const
{
    return CallRules::isMServiceCode(number, session.serviceCodes());
}

QString CallModel::maskedName(const QString &name, const QString &number) const
{
    // When the PBX sends the number in place of a name, the name is masked like the number. Any
    // other name is logged as it is.
    return name == number ? masked(name) : name;
}

// The directory is asked with the lookup number that CallRules forms from the raw number, whether
// it is an extension, and the outside prefix. A contact fills name, company and unit. Without one,
// only the display name is set, from CallRules::shownRemoteName, and company and unit stay empty.
CallModel::Party CallModel::resolveParty(const QString &remoteNum, const QString &remoteName) const
{
    Party p;
    p.isExtension = isExtenNum(remoteNum);
    p.lookupNumber = CallRules::lookupNumber(remoteNum, p.isExtension, outsidePrefix());
    if (const QSharedPointer<ContactDetails> contact = dir.resolveContactNumber(p.lookupNumber)) {
        p.displayName = contact->name;
        p.company = contact->company;
        p.unit = contact->unit;
    } else {
        p.displayName = CallRules::shownRemoteName(remoteName);
    }
    return p;
}

// Unlike resolveParty, a number counts as an extension only when the call carries the internal
// flag. Without a contact, the remote name is kept as it came, except on a transfer return, where
// it goes through shownRemoteName.
CallModel::Caller CallModel::presentCaller(const QString &remoteNum, const QString &remoteName,
                                           CTILIB::CallAttributeFlags flags) const
{
    Caller c;
    c.fromExtension = (flags & CTILIB::CallAttrInternal) && isExtenNum(remoteNum);
    c.displayNum = CallRules::lookupNumber(remoteNum, c.fromExtension, outsidePrefix());
    c.shownName = remoteName;
    if (const QSharedPointer<ContactDetails> contact = dir.resolveContactNumber(c.displayNum)) {
        c.shownName = contact->name;
        c.company = contact->company;
        c.unit = contact->unit;
    } else if (flags & CTILIB::CallAttrTransferReturn) {
        c.shownName = CallRules::shownRemoteName(remoteName);
    }
    return c;
}

// These are the identifiers of the configured accounts, in the order the settings store gives
// them.
QStringList CallModel::getAccountNames() const
{
    QStringList names;
    for (const IdentityEntry &entry : settings.getAccountList())
        names << entry.identifier;
    return names;
}

// An account is a member when it is in the list or, when the check is not strict, when both the
// account and the list are empty. Under CTI ownership any member passes; otherwise the selected
// account must be empty or equal. Example: accounts 201 and 202 with 202 selected, in softphone
// mode: 201 is refused and 202 accepted. Under CTI ownership both pass.
bool CallModel::accountAccepted(const QString &account, bool strictMembership) const
{
    const QStringList accounts = getAccountNames();
    const bool member = accounts.contains(account) || (!strictMembership && account.isEmpty() && accounts.isEmpty());
    if (!member)
        return false;
    if (isCtiOwned())
        return true;
    const QString selected = settings.getSelectedAccount();
    return selected.isEmpty() || selected == account;
}

// This is the same test, with the refusal written to the log together with the caller's name and
// the account.
bool CallModel::accountAccepted(const QString &account, bool strictMembership, const char *where,
                                const char *refusal) const
{
    if (accountAccepted(account, strictMembership))
        return true;
    logLine(UNQL::LOG_WARNING) << where << refusal << "account:" << account;
    return false;
}

// ---------------------------------------------------------------- the lines

const CallLine *CallModel::line(qint64 id) const
{
    // The pointer points into the lines table, or is null for an unknown id. Callers use it only
    // until the table changes.
    const auto it = lines.constFind(id);
    return it == lines.cend() ? nullptr : &it.value();
}

CallLine *CallModel::find(qint64 id)
{
    const auto it = lines.find(id);
    return it == lines.end() ? nullptr : &it.value();
}

// This is false both for an unknown id and for a line that is only ringing.
bool CallModel::hasActiveLine(qint64 id) const
{
    const CallLine *l = line(id);
    return l && l->isActive();
}

bool CallModel::hasRingingLine(qint64 id) const
{
    const CallLine *l = line(id);
    return l && l->isRinging();
}

bool CallModel::hasActiveLines() const
{
    return std::any_of(lines.cbegin(), lines.cend(), [](const CallLine &l) { return l.isActive(); });
}

QList<qint64> CallModel::activeLineIds() const
{
    QList<qint64> ids;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (it->isActive())
            ids << it.key();
    }
    return ids;
}

QList<qint64> CallModel::ringingLineIds() const
{
    QList<qint64> ids;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (it->isRinging())
            ids << it.key();
    }
    return ids;
}

// Without a current line or without a record for it, details is left exactly as the caller passed
// it.
void CallModel::getActiveCallInfo(MctiCallDetails &details) const
{
    if (current == -1 || !records.contains(current))
        return;
    details = records.value(current);
}

// An unknown id gives a pair of empty strings. The second value is the line's party name, which
// CallRules forms from the shown name and the number.
QPair<QString, QString> CallModel::getRemoteNumNameFromLineId(qint64 id) const
{
    const CallLine *l = line(id);
    if (!l)
        return {};
    return qMakePair(l->remoteNum, l->partyName());
}

// Without CTI ownership, a match on either the local or the remote channel of a line is accepted.
qint64 CallModel::getLineIdFromChannel(const QString &channel) const
{
    return isCtiOwned() ? CallRules::computeLineIdFromChannel(channel) : findLineIdForChannel(channel, true, true);
}

// This differs from getLineIdFromChannel only on the phone's path: there, just the local channel
// is compared.
qint64 CallModel::getLineIdFromLocalChannel(const QString &channel) const
{
    return isCtiOwned() ? CallRules::computeLineIdFromChannel(channel) : findLineIdForChannel(channel, true, false);
}

// Asking for neither channel side gives -1 at once. Otherwise an active line with a matching
// channel wins. Among ringing lines only, the one with the smallest order wins, that is, the one
// opened earliest. Example: ringing lines with orders 5 and 3 on the same channel give the line
// with order 3.
qint64 CallModel::findLineIdForChannel(const QString &channel, bool local, bool remote) const
{
    if (!local && !remote)
        return -1;
    const auto matches = [&](const CallLine &l) {
        return (local && l.localChannel == channel) || (remote && l.remoteChannel == channel);
    };
    // Active lines first, then the ringing ones in the order they came.
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (it->isActive() && matches(*it))
            return it.key();
    }
    const CallLine *found = nullptr;
    for (const CallLine &l : lines) {
        if (l.isRinging() && matches(l) && (!found || l.order < found->order))
            found = &l;
    }
    return found ? found->id : -1;
}

// ---------------------------------------------------------------- incoming calls

void CallModel::processIncomingCall(qint64 lineId, const QString &uid, const QString &remoteNum,
                                    const QString &remoteName, const QString &remoteChannel, const QString &calledNum,
                                    const QString &localChannel, CTILIB::CallAttributeFlags flags,
                                    const QString &queueName, const QString &groupName)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "lineId:" << lineId << "uid:" << uid << "remoteNum:" << masked(remoteNum)
                           << "remoteName:" << maskedName(remoteName, remoteNum) << "remoteChannel:" << remoteChannel
                           << "calledNum:" << masked(calledNum) << "localChannel:" << localChannel
                           << "flags:" << int(flags) << "queue:" << queueName << "group:" << groupName;
    // A report without a line id is dropped. The same holds for every process and phone method
    // below.
    if (lineId == -1)
        return;
    // Once a call is processed under its id, its pending incoming entry is dropped, so no later
    // join meets it again.
    pendingIncomingCalls.takeLine(lineId);

    const Caller caller = presentCaller(remoteNum, remoteName, flags);

    // A repeated report for the same line still refreshes the record below. Only the first one can
    // run the automatic actions.
    const bool firstProcessing = !records.contains(lineId);
    MctiCallDetails &record = records[lineId];
    record.lineId = lineId;
    record.uid = uid;
    record.localChannel = localChannel;
    record.remoteChannel = remoteChannel;
    record.remoteNum = remoteNum;
    record.remoteName = remoteName;
    record.calledNum = calledNum;
    // A direction of 1 marks an incoming call, and answered is reset, so a line reported again as
    // ringing counts as unanswered.
    record.direction = 1;
    record.queueName = queueName;
    record.groupName = groupName;
    record.answered = false;

    // The announcement goes out before the line is opened or updated, with the caller as
    // presentCaller shows it.
    announce(lineId, remoteNum, caller.shownName, caller.displayNum, flags & CTILIB::CallAttrClickToCall, queueName,
             groupName);
    openRingingLine(lineId, uid, remoteName, remoteNum, flags, remoteChannel, localChannel, queueName, groupName);
    // openRingingLine ignores reports for a line already in conversation. The operator counter is
    // told only when the line really rings.
    if (hasRingingLine(lineId))
        counters.notifyCallToOperator(lineId, flags);

    // Incoming-call actions run once per record, and only when AutomaticActions allows them for
    // these flags, the extension origin and the settings' gates.
    if (firstProcessing &&
        AutomaticActions::incomingAllowed(flags, caller.fromExtension, gates(MctiAction::IncomingCall)))
        triggerAutomaticActions(MctiAction::IncomingCall, caller.displayNum, caller.shownName, uid, caller.company,
                                caller.unit, calledNum, queueName, groupName);
}

void CallModel::openRingingLine(qint64 lineId, const QString &callId, const QString &remoteName,
                                const QString &remoteNum, CTILIB::CallAttributeFlags flags,
                                const QString &remoteChannel, const QString &localChannel, const QString &queueName,
                                const QString &groupName)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "lineId:" << lineId << "callId:" << callId
                           << "localChannel:" << localChannel << "remoteChannel:" << remoteChannel;
    const Caller caller = presentCaller(remoteNum, remoteName, flags);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Remote user:" << (caller.fromExtension ? remoteNum : masked(remoteNum))
                            << "- LineId:" << lineId;

    CallLine *l = find(lineId);
    // This check keeps an answered line from being turned back into a ringing one.
    if (l && l->isActive()) {
        // The line is in conversation already: a late ringing report of the
        // same call changes nothing.
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Line" << lineId << "is active, ringing report ignored";
        return;
    }
    // A new line takes the next order number. That number ranks ringing lines in
    // findLineIdForChannel and is kept when the line is later answered.
    const bool opened = !l;
    if (opened) {
        CallLine fresh;
        fresh.id = lineId;
        fresh.kind = CallLine::Kind::Ringing;
        fresh.order = ++nextOrder;
        l = &lines.insert(lineId, fresh).value();
    }
    // Flags are replaced on every report. A channel is only replaced by a non-empty one, so an
    // earlier channel survives a report that names none.
    l->flags = flags;
    if (!localChannel.isEmpty())
        l->localChannel = localChannel;
    if (!remoteChannel.isEmpty())
        l->remoteChannel = remoteChannel;
    // Each showInfo overwrites the single extra row. The last non-empty text wins, in the order
    // queue, group, return. Example: a call flagged both queue and group, with both names given,
    // shows the group.
    if (flags & CTILIB::CallAttrQueue)
        showInfo(*l, CallLine::Info::Queue, queueName);
    if (flags & CTILIB::CallAttrGroup)
        showInfo(*l, CallLine::Info::Group, groupName);
    QString returnFrom;
    if (flags & CTILIB::CallAttrTransferReturn) {
        returnFrom = CallRules::returnedFrom(remoteName);
        showInfo(*l, CallLine::Info::ReturnFrom, returnFrom);
    }
    // Without a name the number is shown. A click-to-call prefix is added only when the name does
    // not carry it already, so repeated reports do not stack it.
    QString name = caller.shownName.isEmpty() ? remoteNum : caller.shownName;
    if ((flags & CTILIB::CallAttrClickToCall) && !name.startsWith(QLatin1String("c2c: ")))
        name.prepend(QStringLiteral("c2c: "));
    l->callId = callId;
    l->shownName = name;
    l->remoteNum = remoteNum;
    // A first report opens the line and any later one is a change. Listeners tell the two apart by
    // the signal.
    if (opened)
        emit lineOpened(lineId);
    else
        emit lineChanged(lineId);
    // The return announcement follows the line's own signal. It carries the text that returnedFrom
    // read from the remote name, which may be empty.
    if (flags & CTILIB::CallAttrTransferReturn)
        emit returnAnnounced(lineId, returnFrom);
}

// The announcement is only emitted, never stored. A listener that misses it cannot ask for it
// again.
void CallModel::announce(qint64 lineId, const QString &remoteNum, const QString &callerName, const QString &displayNum,
                         bool clickToCall, const QString &queueName, const QString &groupName)
{
    CallAnnouncement a;
    a.remoteNum = remoteNum;
    a.callerName = callerName;
    a.displayNum = displayNum;
    a.clickToCall = clickToCall;
    a.queueName = queueName;
    a.groupName = groupName;
    emit ringingAnnounced(lineId, a);
}

// Phone-only ringing comes here when the phone asks for an immediate balloon. Queue and group are
// left empty because no CTI report has supplied them yet.
void CallModel::processIncomingCallForBalloon(qint64 lineId, const QString &remoteNum, const QString &remoteName,
                                              CTILIB::CallAttributeFlags flags)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Info for incoming call balloon - lineId:" << lineId
                            << "remoteNum:" << masked(remoteNum) << "remoteName:" << maskedName(remoteName, remoteNum);
    const Caller caller = presentCaller(remoteNum, remoteName, flags);
    announce(lineId, remoteNum, caller.shownName, caller.displayNum, flags & CTILIB::CallAttrClickToCall, QString(),
             QString());
}

void CallModel::dismissAnnouncement(qint64 lineId)
{
    emit announcementDismissed(lineId);
}

// Besides answering, this clears the current line when no active line is left.
bool CallModel::checkForActiveCalls()
{
    if (hasActiveLines())
        return true;
    current = -1;
    return false;
}

// ---------------------------------------------------------------- outgoing and answered calls

void CallModel::processOutgoingCall(qint64 lineId, const QString &uid, const QString &remoteNum,
                                    const QString &remoteName, const QString &calledNum, const QString &localChannel,
                                    int status)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "lineId:" << lineId << "uid:" << uid << "remoteNum:" << masked(remoteNum)
                           << "remoteName:" << maskedName(remoteName, remoteNum) << "calledNum:" << masked(calledNum)
                           << "localChannel:" << localChannel << "status:" << status;
    if (lineId == -1)
        return;
    // The pending outgoing entry goes before the line opens, so a later report from either side
    // cannot join it again.
    pendingOutgoingCalls.takeLine(lineId);
    openActiveLine(lineId, uid, remoteNum, remoteName, status, QString(), localChannel, QString(), QString());
}

void CallModel::openActiveLine(qint64 lineId, const QString &callId, const QString &remoteNum,
                               const QString &remoteName, int status, const QString &remoteChannel,
                               const QString &localChannel, const QString &queueNameArg, const QString &groupName)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "lineId:" << lineId << "callId:" << callId
                           << "localChannel:" << localChannel << "remoteChannel:" << remoteChannel;
    CallLine *l = find(lineId);
    // A line already marked as ending neither becomes current nor has its status moved. This keeps
    // a late report from reviving a call being hung up.
    const bool ending = l && l->isActive() && l->ending;
    if (!ending)
        current = lineId;
    const Party party = resolveParty(remoteNum, remoteName);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Remote user:" << (party.isExtension ? remoteNum : masked(remoteNum));

    QString queueName = queueNameArg;
    if (l && l->isRinging()) {
        // Without a session the queue role counts as none, so no pause is made.
        const int role = session.isUp() ? session.queueRole() : int(SessionRules::QueueRoleNone);
        // A pause the user set by hand stays his: only a pause this object
        // made is resumed when the queue calls are over.
        const bool userPaused = queuePausedLines.isEmpty() && queues.queuesPausedAny();
        // A queue call pauses the queues only when it came from a queue, the setting asks for it,
        // the user is a queue member and no outside pause exists.
        if (!l->queueName().isEmpty() && settings.isPauseOnInQueueCallRequired() && SessionRules::isQueueMember(role) &&
            !userPaused) {
            // Only the first line pauses the queues; later lines just join the list. Example: two
            // queue calls answered in turn pause once, and lineEnded resumes only after both have
            // ended.
            if (queuePausedLines.isEmpty())
                queues.pauseQueuesForCalls(true, QStringLiteral("PauseOnQueueCall"));
            queuePausedLines << lineId;
        }
        // A ringing line's own queue name replaces the argument, and the operator notification for
        // it is withdrawn.
        queueName = l->queueName();
        counters.resetCallNotificationToOperator(lineId);
        // The ringing line turns into an active one, made anew.
        const quint64 order = l->order;
        *l = CallLine();
        l->id = lineId;
        l->order = order;
        l->kind = CallLine::Kind::Active;
        l->status = status;
        l->callId = callId;
        showInfo(*l, CallLine::Info::Queue, queueName);
        showInfo(*l, CallLine::Info::Group, groupName);
        l->shownName = party.displayName;
        l->remoteNum = remoteNum;
        l->localChannel = localChannel;
        l->remoteChannel = remoteChannel;
        // Recording is offered according to the PBX firmware version and the session's
        // capabilities. It is fixed when the active line is made.
        l->recordingOffered =
            CallRules::recordingControlOffered(ctiClient.getPbxFirmwareVersion(), session.capabilities());
        // lineOpened is emitted again for an id that already existed, so views build an active
        // line in place of the ringing one.
        emit lineOpened(lineId);
        return;
    }

    // An existing active line takes the new identity and channels. An empty queue or group leaves
    // its row as it was.
    if (l) {
        l->callId = callId;
        showInfo(*l, CallLine::Info::Queue, queueName);
        showInfo(*l, CallLine::Info::Group, groupName);
        l->shownName = party.displayName;
        l->remoteNum = remoteNum;
        l->localChannel = localChannel;
        l->remoteChannel = remoteChannel;
        // The status only leaves Starting here. Example: a phone-dialled line opened at Starting
        // becomes In Progress when the CTI report arrives. A held or transferring status is never
        // overwritten by a late report.
        if (l->status == CallLine::StatusStarting && !ending)
            l->status = status;
        emit lineChanged(lineId);
        return;
    }

    // With no line at all, a fresh active line is made with the next order number.
    CallLine fresh;
    fresh.id = lineId;
    fresh.kind = CallLine::Kind::Active;
    fresh.order = ++nextOrder;
    fresh.status = status;
    fresh.callId = callId;
    showInfo(fresh, CallLine::Info::Queue, queueName);
    showInfo(fresh, CallLine::Info::Group, groupName);
    fresh.shownName = party.displayName;
    fresh.remoteNum = remoteNum;
    fresh.localChannel = localChannel;
    fresh.remoteChannel = remoteChannel;
    fresh.recordingOffered =
        CallRules::recordingControlOffered(ctiClient.getPbxFirmwareVersion(), session.capabilities());
    lines.insert(lineId, fresh);
    emit lineOpened(lineId);
}

void CallModel::processAnsweredCall(qint64 lineId, const QString &uid, const QString &callerAccount,
                                    const QString &calleeAccount, const QString &remoteNum, const QString &remoteName,
                                    const QString &remoteChannel, const QString &calledNum, const QString &localChannel,
                                    bool isCallee)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "lineId:" << lineId << "uid:" << uid << "callerAccount:" << callerAccount
                           << "calleeAccount:" << calleeAccount << "remoteNum:" << masked(remoteNum)
                           << "remoteName:" << maskedName(remoteName, remoteNum) << "remoteChannel:" << remoteChannel
                           << "calledNum:" << masked(calledNum) << "localChannel:" << localChannel
                           << "isCallee:" << int(isCallee);
    if (lineId == -1)
        return;
    pendingAnsweredCalls.takeLine(lineId);
    // Answering ends the ringing announcement whether or not a line is found.
    dismissAnnouncement(lineId);
    const Party party = resolveParty(remoteNum, remoteName);

    // Queue and group come from the line, not from the report. An Other row is saved because
    // openActiveLine rebuilds a ringing line and loses it; it is put back below.
    QString queue, group, info, label;
    if (const CallLine *l = line(lineId)) {
        queue = l->queueName();
        group = l->groupName();
        if (l->info == CallLine::Info::Other) {
            info = l->infoText;
            label = l->infoLabel;
        }
    } else {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Invalid LineID: " << lineId
                                   << "- activeLine/incomingLine NOT FOUND!";
    }

    // records.value gives a default record for an unknown id, whose answered flag is false. So the
    // answered actions run once per record.
    const bool firstAnswer = !records.value(lineId).answered;
    MctiCallDetails &record = records[lineId];
    record.lineId = lineId;
    record.uid = uid;
    record.localChannel = localChannel;
    record.remoteChannel = remoteChannel;
    record.remoteNum = remoteNum;
    record.remoteName = remoteName;
    record.calledNum = calledNum;
    record.direction = isCallee ? 1 : 0;
    record.queueName = queue;
    record.groupName = group;
    record.answered = true;
    // The direction is kept for the action check after openActiveLine has run.
    const int direction = record.direction;

    // An answered call always enters as In Progress. An existing line already past Starting keeps
    // its own status.
    openActiveLine(lineId, uid, remoteNum, remoteName, CallLine::StatusInProgress, remoteChannel, localChannel, queue,
                   group);
    if (CallLine *l = find(lineId)) {
        l->shownName = party.displayName;
        l->remoteNum = remoteNum;
        // The saved Other row is put back, along with the shown name that resolveParty gave.
        showInfo(*l, CallLine::Info::Other, info, label);
        emit lineChanged(lineId);
    } else {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Invalid LineID: " << lineId << " ActiveLineWdg NOT FOUND!";
    }

    // Answered-call actions depend on the direction, whether the number is an M service code, the
    // extension flag and the settings' gates.
    if (firstAnswer && AutomaticActions::answeredOrFinishedAllowed(direction, isMServiceCode(remoteNum),
                                                                   party.isExtension, gates(MctiAction::AnsweredCall)))
        triggerAutomaticActions(MctiAction::AnsweredCall, party.lookupNumber, party.displayName, uid, party.company,
                                party.unit, calledNum, queue, group);
}

void CallModel::updateLineLocalInfo(qint64 lineId, const QString &localChannel)
{
    // A rename without a channel is ignored.
    if (localChannel.isEmpty())
        return;
    // Phone-owned lines keep their id (the phone numbers them); the PBX only
    // renamed the channel.
    qint64 newId = lineId;
    if (isCtiOwned()) {
        const qint64 read = CallRules::computeLineIdFromChannel(localChannel);
        const bool taken = read != lineId && (lines.contains(read) || records.contains(read));
        if (read != -1 && !taken)
            newId = read;
    }
    // The channel is stored under the old id first. A pending answered entry takes the new id, so
    // its later processing opens the line under the id used from now on.
    if (CallLine *l = find(lineId))
        l->localChannel = localChannel;
    if (records.contains(lineId))
        records[lineId].localChannel = localChannel;
    if (MctiCallDetails *pending = pendingAnsweredCalls.findLine(lineId)) {
        pending->lineId = newId;
        pending->localChannel = localChannel;
    }
    // Without a renumbering, only an existing line reports a change.
    if (newId == lineId) {
        if (lines.contains(lineId))
            emit lineChanged(lineId);
        return;
    }
    // The line, the held list, the record, the operator notification, the current line and the
    // paused list all move to the new id. This lets each later lookup by the new id succeed.
    if (lines.contains(lineId)) {
        CallLine moved = lines.take(lineId);
        moved.id = newId;
        lines.insert(newId, moved);
    }
    // The retrieve shortcut must find a held line under its new id.
    std::replace(heldLines.begin(), heldLines.end(), lineId, newId);
    if (records.contains(lineId)) {
        MctiCallDetails record = records.take(lineId);
        record.lineId = newId;
        records.insert(newId, record);
    }
    // The notification is withdrawn under the old id and renewed under the new one, but only while
    // the line still rings.
    counters.resetCallNotificationToOperator(lineId);
    if (const CallLine *l = line(newId)) {
        if (l->isRinging())
            counters.notifyCallToOperator(newId, l->flags);
    }
    if (current == lineId)
        current = newId;
    std::replace(queuePausedLines.begin(), queuePausedLines.end(), lineId, newId);
    // Listeners learn of the renumbering before the change signal, so they can re-key the line
    // first.
    emit lineRenumbered(lineId, newId);
    if (lines.contains(newId))
        emit lineChanged(newId);
}

void CallModel::updateLineRemoteInfo(qint64 lineId, const QString &remoteNum, const QString &remoteName,
                                     const QString &remoteChannel)
{
    // A report without a number changes nothing, not even the channel.
    if (remoteNum.isEmpty())
        return;
    const Party party = resolveParty(remoteNum, remoteName);
    if (CallLine *l = find(lineId)) {
        l->shownName = party.displayName;
        l->remoteNum = remoteNum;
        if (!remoteChannel.isEmpty())
            l->remoteChannel = remoteChannel;
        emit lineChanged(lineId);
    }
    // The record and the first pending answered entry stored under this number take the new party.
    // The name may be emptied, while the channel is only replaced by a non-empty one.
    auto update = [&](MctiCallDetails &record) {
        record.remoteName = remoteName;
        record.remoteNum = remoteNum;
        if (!remoteChannel.isEmpty())
            record.remoteChannel = remoteChannel;
    };
    if (records.contains(lineId))
        update(records[lineId]);
    if (MctiCallDetails *pending = pendingAnsweredCalls.first(remoteNum))
        update(*pending);
    // This signal is emitted even when no line has this id.
    emit lineRemoteChanged(lineId, remoteNum, remoteName);
}

// ---------------------------------------------------------------- what the controller changes

void CallModel::setStatus(qint64 lineId, int status)
{
    CallLine *l = find(lineId);
    // Only an active line whose status differs is changed. Leaving Transfer also clears the
    // transfer target.
    if (!l || !l->isActive() || l->status == status)
        return;
    l->status = status;
    if (status != CallLine::StatusTransfer)
        l->transferTarget.clear();
    emit lineChanged(lineId);
}

void CallModel::setTransferInProgress(qint64 lineId, const QString &target)
{
    CallLine *l = find(lineId);
    // A consultation line is never marked as transferring.
    if (!l || !l->isActive() || l->consultation)
        return;
    l->status = CallLine::StatusTransfer;
    l->transferTarget = target;
    emit lineChanged(lineId);
}

void CallModel::setConsultation(qint64 lineId, bool consultation)
{
    CallLine *l = find(lineId);
    if (!l || !l->isActive() || l->consultation == consultation)
        return;
    l->consultation = consultation;
    emit lineChanged(lineId);
}

// Retrieving removes the line from the held list, puts it back In Progress and makes it current.
// Holding clears the current line, counts one more hold and appends the line at the end. The held
// list therefore keeps hold order, with no duplicates.
void CallModel::setHeld(qint64 lineId, bool held)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Line" << lineId << "status is" << (held ? "onhold" : "idle");
    CallLine *l = find(lineId);
    if (!l || !l->isActive()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "No ActiveLine widget w/ lineId" << lineId
                                   << "found in activeLinesMap!";
        return;
    }
    if (!held) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Reactivating line from hold - line:" << lineId;
        if (!l->held)
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "No HoldLine widget w/ lineId" << lineId
                                       << "found in onHoldLinesMap! Nothing to remove...";
        heldLines.removeOne(lineId);
        l->held = false;
        l->status = CallLine::StatusInProgress;
        l->transferTarget.clear();
        current = lineId;
        emit lineChanged(lineId);
        return;
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Set line on hold - line:" << lineId;
    current = -1;
    // A line held twice is first taken out of the list, so it appears once, at the end.
    if (l->held) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "HoldLine widget w/ lineId" << lineId
                                   << "is already in onHoldLinesMap! Removing it...";
        heldLines.removeOne(lineId);
    }
    l->held = true;
    ++l->holds;
    l->status = CallLine::StatusInProgress;
    l->transferTarget.clear();
    heldLines.append(lineId);
    emit lineChanged(lineId);
}

void CallModel::handOn(qint64 lineId)
{
    // A line is handed on at most once, and only that first time emits a change.
    CallLine *l = find(lineId);
    if (!l || l->handedOn)
        return;
    l->handedOn = true;
    emit lineChanged(lineId);
}

void CallModel::setEnding(qint64 lineId)
{
    CallLine *l = find(lineId);
    if (!l || !l->isActive() || l->ending)
        return;
    l->ending = true;
    emit lineChanged(lineId);
}

void CallModel::setCurrentLine(qint64 lineId)
{
    // There is no check here: any id, including -1 or an unknown one, becomes current.
    current = lineId;
}

void CallModel::failLine(qint64 lineId, const QString &text)
{
    // Only an active line can fail. A ringing one is left as it is.
    CallLine *l = find(lineId);
    if (!l || !l->isActive())
        return;
    l->status = CallLine::StatusError;
    l->errorText = text;
    l->failed = true;
    emit lineChanged(lineId);
    // The line leaves; its view shows the error until its display is over.
    closeActiveLine(lineId);
}

// Both flags are set together, and the change is emitted even when neither value changed.
void CallModel::setRecordingStatus(qint64 lineId, bool allowed, bool recording)
{
    CallLine *l = find(lineId);
    if (!l || !l->isActive())
        return;
    l->recordingAllowed = allowed;
    l->recording = recording;
    emit lineChanged(lineId);
}

// ---------------------------------------------------------------- end of calls

void CallModel::finalizeCall(qint64 lineId)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Finalizing call with lineId" << lineId;
    if (lineId == -1)
        return;
    // Status and consultation are read before the line closes. Without an active line, the
    // defaults let the actions run.
    int status = CallLine::StatusInProgress;
    bool consultation = false;
    if (const CallLine *l = line(lineId); l && l->isActive()) {
        status = l->status;
        consultation = l->consultation;
        // A line that ended in error runs no action.
        if (status == CallLine::StatusError)
            status = CallLine::StatusTransfer;
    }
    // The record is taken out, so a line id used again starts with no record.
    const bool hadRecord = records.contains(lineId);
    MctiCallDetails copy = records.take(lineId);
    // When the record has no number, the line's number and party name are used, before the lines
    // are closed below.
    if (copy.remoteNum.isEmpty()) {
        const QPair<QString, QString> shown = getRemoteNumNameFromLineId(lineId);
        copy.remoteNum = shown.first;
        copy.remoteName = shown.second;
    }

    // The ringing side closes first and the active side after. Only the one that exists does
    // anything.
    closeRingingLine(lineId);
    closeActiveLine(lineId);

    const Party party = resolveParty(copy.remoteNum, copy.remoteName);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Closing call with"
                            << (party.isExtension ? copy.remoteNum : masked(copy.remoteNum)) << "- lineId:" << lineId;
    // Finished-call actions need an existing, answered record and a call that was neither still
    // starting, transferring, failed nor a consultation, and the gates must allow them. Example: a
    // consultation call hung up after a transfer runs none.
    if (hadRecord && copy.answered && status != CallLine::StatusStarting && status != CallLine::StatusTransfer &&
        !consultation &&
        AutomaticActions::answeredOrFinishedAllowed(copy.direction, isMServiceCode(copy.remoteNum), party.isExtension,
                                                    gates(MctiAction::FinishedCall)))
        triggerAutomaticActions(MctiAction::FinishedCall, party.lookupNumber, party.displayName, copy.uid,
                                party.company, party.unit, copy.calledNum, copy.queueName, copy.groupName);
}

// A line is removed only when it exists. The held list and any ringing notification follow it, the
// current line is cleared when no active line is left, and listeners receive a copy of the removed
// line.
bool CallModel::takeLine(qint64 id)
{
    if (!lines.contains(id))
        return false;
    const CallLine last = lines.take(id);
    heldLines.removeOne(id);
    if (last.isRinging())
        counters.resetCallNotificationToOperator(id);
    if (!hasActiveLines())
        current = -1;
    emit lineClosed(last);
    return true;
}

void CallModel::lineEnded(qint64 lineId)
{
    // Queues paused for this queue call are resumed once no such call is up.
    if (!queuePausedLines.removeOne(lineId) || !queuePausedLines.isEmpty())
        return;
    queues.pauseQueuesForCalls(false, QStringLiteral("PauseOnQueueCall"));
}

void CallModel::closeRingingLine(qint64 lineId)
{
    // The announcement is dismissed even when no ringing line exists, for example when only a
    // balloon was shown.
    dismissAnnouncement(lineId);
    if (!hasRingingLine(lineId))
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Closing incoming line - lineId:" << lineId;
    // Listeners hear of the closing while the line is still in the model and can read it.
    emit closingIncomingLine(lineId);
    takeLine(lineId);
}

void CallModel::closeActiveLine(qint64 lineId)
{
    if (!hasActiveLine(lineId))
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Line to be closed:" << lineId;
    // The closing signal is emitted before removal. lineEnded runs after it, so the queue pause is
    // lifted only once the line is gone.
    emit closingActiveLine(lineId);
    takeLine(lineId);
    lineEnded(lineId);
}

void CallModel::removeAllLines()
{
    // Listeners are warned first. The id lists are built before closing starts, because each close
    // changes the table.
    emit linesClearing();
    for (qint64 id : ringingLineIds())
        closeRingingLine(id);
    for (qint64 id : activeLineIds())
        closeActiveLine(id);
    pendingAnsweredCalls.clear();
    pendingOutgoingCalls.clear();
    pendingIncomingCalls.clear();
    heldLines.clear();
    // A line id used again later must not find the record of an old call.
    records.clear();
    counters.clear();
    // Only a pause this object made is resumed. Queues paused elsewhere stay paused.
    const bool resume = !queuePausedLines.isEmpty();
    queuePausedLines.clear();
    if (resume)
        queues.pauseQueuesForCalls(false, QStringLiteral("PauseOnQueueCall"));
    current = -1;
}

// ---------------------------------------------------------------- the CTI server's reports

void CallModel::onCtisIncomingCall(const IncomingCallEvent &e)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "CTIS incoming call: uid:" << e.uid
                            << "remoteNum:" << masked(e.remoteNum);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "uid:" << e.uid << "remoteNum:" << masked(e.remoteNum)
                           << "remoteName:" << maskedName(e.remoteName, e.remoteNum)
                           << "remoteChannel:" << e.remoteChannel << "calledNum:" << masked(e.calledNum)
                           << "localChannel:" << e.localChannel << "account:" << e.account << "callType:" << e.callType
                           << "queueId:" << e.queueId << "groupId:" << e.groupId;
    // The check is not strict: when no account is configured, an event without an account is still
    // taken.
    if (!accountAccepted(e.account, false, Q_FUNC_INFO, "Got incoming notification, but I'm not the callee!!!"))
        return;
    const Flags flags(e.callType);
    // A call that is internal and from a known extension is logged with its number in clear.
    const bool clear = (flags & CTILIB::CallAttrInternal) && isExtenNum(e.remoteNum);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Notify incoming call from"
                            << (clear ? e.remoteNum : masked(e.remoteNum));
    // The queue name is looked up only for calls flagged as from a queue.
    const QString queueName = (flags & CTILIB::CallAttrQueue) ? queues.queueName(e.queueId) : QString();
    // Under CTI ownership the call is processed at once, with the id read from the local channel.
    if (isCtiOwned()) {
        processIncomingCall(CallRules::computeLineIdFromChannel(e.localChannel), e.uid, e.remoteNum, e.remoteName,
                            e.remoteChannel, e.calledNum, e.localChannel, flags, queueName, QString());
    } else {
        // On the phone's path, a record found by join means the phone's report came first, and it
        // already holds the phone's line id. Otherwise the CTI data is stored under the number
        // until the phone rings.
        MctiCallDetails *record = pendingIncomingCalls.join(e.remoteNum, PendingCalls::Side::Cti);
        const bool phoneFirst = record != nullptr;
        if (!record)
            record = pendingIncomingCalls.store(e.remoteNum, MctiCallDetails(), PendingCalls::Side::Cti);
        record->uid = e.uid;
        record->direction = 1;
        record->callType = flags;
        record->remoteNum = e.remoteNum;
        record->remoteName = e.remoteName;
        record->calledNum = e.calledNum;
        record->calleeAccount = e.account;
        record->localChannel = e.localChannel;
        record->remoteChannel = e.remoteChannel;
        record->queueName = queueName;
        record->groupName.clear();
        // Only when the phone came first is the call processed now. Otherwise phoneIncomingCall
        // does it later, with this CTI data.
        if (phoneFirst)
            processIncomingCall(record->lineId, e.uid, e.remoteNum, e.remoteName, e.remoteChannel, e.calledNum,
                                e.localChannel, flags, queueName, QString());
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "End";
}

void CallModel::onCtisOutgoingCall(const OriginateCallEvent &e)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "CTIS outgoing call: uid:" << e.uid
                            << "remoteNum:" << masked(e.calledNum);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "uid:" << e.uid << "localChannel:" << e.localChannel
                           << "account:" << e.account << "calledNum:" << masked(e.calledNum);
    if (!accountAccepted(e.account, false, Q_FUNC_INFO, "Got outgoing notification, but I'm not the caller!!!"))
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Notify outgoing call from"
                            << (isExtenNum(e.calledNum) ? e.calledNum : masked(e.calledNum));
    if (isCtiOwned()) {
        // The CTI server only reports a call it has placed, so under its ownership the line opens
        // In Progress. The remote party is the called number, with no name.
        processOutgoingCall(CallRules::computeLineIdFromChannel(e.localChannel), e.uid, e.calledNum, QString(),
                            e.calledNum, e.localChannel, CallLine::StatusInProgress);
    } else {
        MctiCallDetails *record = pendingOutgoingCalls.join(e.calledNum, PendingCalls::Side::Cti);
        const bool phoneFirst = record != nullptr;
        if (!record)
            record = pendingOutgoingCalls.store(e.calledNum, MctiCallDetails(), PendingCalls::Side::Cti);
        record->uid = e.uid;
        record->direction = 0;
        record->remoteNum = e.calledNum;
        record->calledNum = e.calledNum;
        record->remoteName.clear();
        record->callerAccount = e.account;
        record->localChannel = e.localChannel;
        if (phoneFirst) {
            // The record is copied first because processOutgoingCall removes this line's pending
            // entry. The line opens as Starting until the phone confirms it.
            const MctiCallDetails r = *record;
            processOutgoingCall(r.lineId, r.uid, r.remoteNum, r.remoteName, r.calledNum, r.localChannel,
                                CallLine::StatusStarting);
        }
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "End";
}

void CallModel::onCtisCallEstablished(const AnsweredCallEvent &e)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "CTIS call established: uid:" << e.uid
                            << "remoteNum:" << masked(e.remoteNum);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "uid:" << e.uid << "localChan:" << e.localChan << "account:" << e.account
                           << "remoteNum:" << masked(e.remoteNum)
                           << "remoteName:" << maskedName(e.remoteName, e.remoteNum) << "remoteChan:" << e.remoteChan
                           << "calledNum:" << masked(e.calledNum) << "callType:" << e.callType;
    if (!accountAccepted(e.account, false, Q_FUNC_INFO,
                         "Got answer notification for a different account than the selected one, skipping it..."))
        return;
    // A call to a service is never handled as the callee side. isCallee 1 with the service flag
    // gives direction 0 and fills the caller account. Without the flag it gives direction 1 and
    // the callee account. Other values pass through as the direction.
    const bool service = Flags(e.callType) & CTILIB::CallAttrService;
    const bool calleeSide = e.isCallee == 1 && !service;
    const int direction = e.isCallee == 1 ? (service ? 0 : 1) : e.isCallee;

    QString number = e.remoteNum;
    // Without a number in the report, the number shown on the line found by local channel is used.
    if (number.isEmpty()) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Got empty remoteNum, retrieving it from displayed widget...";
        const qint64 line = getLineIdFromLocalChannel(e.localChan);
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "localChan:" << e.localChan << "=> lineId:" << line;
        if (line != -1)
            number = getRemoteNumNameFromLineId(line).first;
    }
    QString key = number;
    // In softphone mode a service call is keyed by the code shown on the line, when that code is
    // an M service code, so the join can meet the phone's record stored under what was dialled.
    if (appMode == MSETTINGS::AppModeSoftphone && service) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Call to a service, retrieving called num (service num)...";
        const qint64 line = getLineIdFromLocalChannel(e.localChan);
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "localChan:" << e.localChan << "=> lineId:" << line;
        if (line != -1) {
            const QString shown = getRemoteNumNameFromLineId(line).first;
            if (isMServiceCode(shown))
                key = shown;
        }
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Notify call established with"
                            << (isExtenNum(number) ? number : masked(number));
    if (isCtiOwned()) {
        // The account goes to the callee or caller field by side; the other field stays empty.
        processAnsweredCall(CallRules::computeLineIdFromChannel(e.localChan), e.uid, calleeSide ? QString() : e.account,
                            calleeSide ? e.account : QString(), number, e.remoteName, e.remoteChan, e.calledNum,
                            e.localChan, calleeSide);
    } else {
        MctiCallDetails *record = pendingAnsweredCalls.join(key, PendingCalls::Side::Cti);
        // If nothing is found under the service code, the plain number is tried as a second key.
        if (!record && appMode == MSETTINGS::AppModeSoftphone && key != number)
            record = pendingAnsweredCalls.join(number, PendingCalls::Side::Cti);
        const bool phoneFirst = record != nullptr;
        if (!record)
            record = pendingAnsweredCalls.store(key, MctiCallDetails(), PendingCalls::Side::Cti);
        record->uid = e.uid;
        record->direction = direction;
        record->remoteNum = number;
        record->remoteName = e.remoteName;
        record->calledNum = e.calledNum;
        if (calleeSide)
            record->calleeAccount = e.account;
        else
            record->callerAccount = e.account;
        record->localChannel = e.localChan;
        record->remoteChannel = e.remoteChan;
        // As with outgoing calls, the record is copied before processing removes its pending
        // entry.
        if (phoneFirst) {
            const MctiCallDetails r = *record;
            processAnsweredCall(r.lineId, r.uid, r.callerAccount, r.calleeAccount, r.remoteNum, r.remoteName,
                                r.remoteChannel, r.calledNum, r.localChannel, calleeSide);
        }
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "End";
}

void CallModel::onCtisCallFinished(const FinishedCallEvent &e)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "CTIS call finished: uid:" << e.uid
                            << "remoteNum:" << masked(e.remoteNum);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "uid:" << e.uid << "localChan:" << e.localChan << "account:" << e.account
                           << "remoteNum:" << masked(e.remoteNum)
                           << "remoteName:" << maskedName(e.remoteName, e.remoteNum) << "calledNum:" << e.calledNum
                           << "localHangup:" << int(e.localHangup) << "reason:" << e.reason;
    if (!accountAccepted(e.account, false, Q_FUNC_INFO,
                         "Got finished notification for a different account than the selected one, skipping it..."))
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Notify call finished with"
                            << (isExtenNum(e.remoteNum) ? e.remoteNum : masked(e.remoteNum));
    // The call's pending entries are dropped by uid in all three tables, whether or not a line is
    // found.
    pendingIncomingCalls.takeUid(e.uid);
    pendingAnsweredCalls.takeUid(e.uid);
    pendingOutgoingCalls.takeUid(e.uid);
    const qint64 lineId = getLineIdFromLocalChannel(e.localChan);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "localChan:" << e.localChan << "=> lineId:" << lineId;
    if (lineId == -1) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "No line found for call" << e.uid
                               << ", maybe it has been already removed from internal maps...";
        return;
    }
    // Whether the line rang, and its flags, are read before finalizeCall removes it.
    const CallLine *l = line(lineId);
    const bool wasRinging = l && l->isRinging();
    const Flags ringingFlags = wasRinging ? l->flags : Flags();
    // On the phone's path a call still being set up is ended by the phone's
    // own report.
    if (isCtiOwned() || !l || !l->isActive() || l->status != CallLine::StatusStarting) {
        // finishedOnPbx is emitted only when a line exists, and before the line is finalized.
        if (l)
            emit finishedOnPbx(lineId);
        finalizeCall(lineId);
    }
    // A ringing call ended locally, other than click-to-call, counts as missed on firmware that
    // sends no missed notice of its own.
    if (e.localHangup && wasRinging && !(ringingFlags & CTILIB::CallAttrClickToCall) &&
        CallRules::needEmulateMissingNotification(ctiClient.getPbxFirmwareVersion()))
        emit missedCallNotification();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "End";
}

void CallModel::onCtisMissedCall(const MissedCallEvent &e)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "CTIS missed call: uid:" << e.uid << "remoteNum:" << masked(e.remoteNum);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "uid:" << e.uid << "localChan:" << e.localChan << "account:" << e.account
                           << "remoteNum:" << masked(e.remoteNum)
                           << "remoteName:" << maskedName(e.remoteName, e.remoteNum);
    if (!accountAccepted(e.account, false, Q_FUNC_INFO,
                         "Got missed notification for a different account than the selected one, skipping it..."))
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Notify call missed from"
                            << (isExtenNum(e.remoteNum) ? e.remoteNum : masked(e.remoteNum));
    emit missedCallNotification();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "End";
}

void CallModel::onCtisColpUpdate(const ColpUpdateEvent &e)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "CTIS colp update: uid:" << e.uid;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "uid:" << e.uid << "localChan:" << e.localChan << "account:" << e.account
                           << "remoteNum:" << masked(e.remoteNum)
                           << "remoteName:" << maskedName(e.remoteName, e.remoteNum) << "remoteChan:" << e.remoteChan;
    // The check is strict here: an event without an account is refused when no account is
    // configured.
    if (!accountAccepted(e.account, true, Q_FUNC_INFO,
                         "Got COLP update notification for a different account than the selected one, skipping it..."))
        return;
    const qint64 lineId = getLineIdFromLocalChannel(e.localChan);
    if (lineId != -1)
        updateLineRemoteInfo(lineId, e.remoteNum, e.remoteName, e.remoteChan);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "End";
}

void CallModel::onCtisCallLocalInfoUpdate(const CallLocalInfoUpdateEvent &e)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "CTIS CallLineInfo update: uid:" << e.uid;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "uid:" << e.uid << "oldLocalChan:" << e.oldLocalChan
                           << "account:" << e.account << "newLocalChan:" << e.newLocalChan;
    if (!accountAccepted(
            e.account, true, Q_FUNC_INFO,
            "Got CallLineInfo update notification for a different account than the selected one, skipping it..."))
        return;
    // The line is found under its old channel, and updateLineLocalInfo may then give it a new id.
    const qint64 lineId = getLineIdFromLocalChannel(e.oldLocalChan);
    if (lineId != -1)
        updateLineLocalInfo(lineId, e.newLocalChan);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "End";
}

void CallModel::onChannelStatusRecvd(const ChannelStatus &status)
{
    // A status without a channel names no line (phone-only lines have none);
    // only active lines are searched.
    if (status.channel.isEmpty())
        return;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (it->isActive() && it->remoteChannel == status.channel) {
            // Only the first active line on that remote channel is updated, and the search stops
            // there even when its key is -1.
            if (it.key() != -1)
                updateLineRemoteInfo(it.key(), status.number, status.name, QString());
            return;
        }
    }
}

// ---------------------------------------------------------------- the phone's reports

void CallModel::onPhoneRinging(qint64 lineId, const QString &remoteNum, const QString &remoteName, bool announce)
{
    // An active line still under way with the same id makes the ringing report be dropped, with a
    // critical log entry. An ended or failed line is closed first to make room.
    if (const CallLine *old = line(lineId); old && old->isActive()) {
        // The phone numbers a new call like one that ended.
        if (old->status != CallLine::StatusEnded && old->status != CallLine::StatusError) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "ActiveLine widget w/ lineId" << lineId
                                        << "is already in activeLinesMap! Something bad is happening...";
            return;
        }
        closeActiveLine(lineId);
    }
    phoneIncomingCall(lineId, remoteNum, remoteName, announce);
}

void CallModel::onPhoneEstablished(qint64 lineId, const QString &remoteNum, const QString &remoteName)
{
    // A number given by the phone is used as it is.
    if (!remoteNum.isEmpty()) {
        phoneCallEstablished(lineId, remoteNum, remoteName);
        return;
    }
    // The softphone names no party: the line's own is meant.
    dismissAnnouncement(lineId);
    const QPair<QString, QString> party = getRemoteNumNameFromLineId(lineId);
    if (party.first.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Unable to retrieve remote number for lineId" << lineId;
        return;
    }
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "lineId:" << lineId << "-> remoteNum:" << masked(party.first);
    phoneCallEstablished(lineId, party.first, party.second);
}

void CallModel::onPhoneFinished(qint64 lineId)
{
    // All three pending tables lose this line's entries, so a later report for the same id joins
    // nothing stale.
    pendingIncomingCalls.takeLine(lineId);
    pendingAnsweredCalls.takeLine(lineId);
    pendingOutgoingCalls.takeLine(lineId);
    finalizeCall(lineId);
}

void CallModel::onPhoneCanceled(qint64 lineId)
{
    pendingIncomingCalls.takeLine(lineId);
    // The record goes with the line: the engine numbers a later call the same.
    finalizeCall(lineId);
    // A canceled or missed ringing call triggers the missed-call notice only on firmware that
    // needs it emulated.
    emulateMissedCallNotice();
}

void CallModel::onPhoneMissed(qint64 lineId)
{
    pendingIncomingCalls.takeLine(lineId);
    // The record goes with the line, as for any call that ends unanswered:
    // the PBX's end report that follows finds no line any more.
    finalizeCall(lineId);
    emulateMissedCallNotice();
}

void CallModel::emulateMissedCallNotice()
{
    if (CallRules::needEmulateMissingNotification(ctiClient.getPbxFirmwareVersion()))
        emit missedCallNotification();
}

void CallModel::phoneIncomingCall(qint64 lineId, const QString &remoteNum, const QString &remoteName, bool announceNow)
{
    if (lineId == -1)
        return;
    // When the CTI report came first, the phone's line id is put into its record, and the call is
    // processed with the CTI data. The phone's own number and name are not used then.
    if (MctiCallDetails *record = pendingIncomingCalls.join(remoteNum, PendingCalls::Side::Phone)) {
        record->lineId = lineId;
        const MctiCallDetails r = *record;
        processIncomingCall(lineId, r.uid, r.remoteNum, r.remoteName, r.remoteChannel, r.calledNum, r.localChannel,
                            r.callType, r.queueName, r.groupName);
        return;
    }
    // Otherwise the phone's data waits under the number for the CTI report. The ringing line opens
    // now, without flags or channels, and the balloon shows only when the phone asks for it.
    MctiCallDetails record;
    record.remoteNum = remoteNum;
    record.remoteName = remoteName;
    record.lineId = lineId;
    pendingIncomingCalls.store(remoteNum, record, PendingCalls::Side::Phone);
    if (announceNow)
        processIncomingCallForBalloon(lineId, remoteNum, remoteName, CTILIB::CallAttributeFlags());
    openRingingLine(lineId, QString(), remoteName, remoteNum, CTILIB::CallAttributeFlags(), QString(), QString(),
                    QString(), QString());
}

void CallModel::phoneOutgoingCall(qint64 lineId, const QString &number, const QString &remoteName)
{
    if (lineId == -1)
        return;
    // A waiting CTI record gives the phone's line id and is processed as Starting. Otherwise the
    // phone's record waits, and a Starting line opens under the dialled number.
    if (MctiCallDetails *record = pendingOutgoingCalls.join(number, PendingCalls::Side::Phone)) {
        record->lineId = lineId;
        const MctiCallDetails r = *record;
        processOutgoingCall(lineId, r.uid, r.remoteNum, r.remoteName, r.calledNum, r.localChannel,
                            CallLine::StatusStarting);
        return;
    }
    MctiCallDetails record;
    record.remoteNum = number;
    record.remoteName = remoteName;
    record.lineId = lineId;
    pendingOutgoingCalls.store(number, record, PendingCalls::Side::Phone);
    openActiveLine(lineId, QString(), number, remoteName, CallLine::StatusStarting, QString(), QString(), QString(),
                   QString());
}

void CallModel::phoneCallEstablished(qint64 lineId, const QString &remoteNum, const QString &remoteName)
{
    if (lineId == -1)
        return;
    // A waiting CTI record decides the side through its direction. Otherwise the phone's record
    // waits, and an In Progress line opens under the phone's number.
    if (MctiCallDetails *record = pendingAnsweredCalls.join(remoteNum, PendingCalls::Side::Phone)) {
        record->lineId = lineId;
        const MctiCallDetails r = *record;
        processAnsweredCall(lineId, r.uid, r.callerAccount, r.calleeAccount, r.remoteNum, r.remoteName, r.remoteChannel,
                            r.calledNum, r.localChannel, r.direction == 1);
        return;
    }
    MctiCallDetails record;
    record.remoteNum = remoteNum;
    record.remoteName = remoteName;
    record.lineId = lineId;
    pendingAnsweredCalls.store(remoteNum, record, PendingCalls::Side::Phone);
    openActiveLine(lineId, QString(), remoteNum, remoteName, CallLine::StatusInProgress, QString(), QString(),
                   QString(), QString());
}

// ---------------------------------------------------------------- automatic actions

AutomaticActions::Gates CallModel::gates(int event) const
{
    // The gates are read from the settings every time, so a change of setting affects the next
    // call at once.
    AutomaticActions::Gates g;
    g.c2cActions = settings.isC2cActionsEnabled();
    g.extenActions = settings.isExtenActionsEnabled();
    g.outboundActions = settings.isOutboundActionsEnabled();
    g.actionRequested = settings.isActionRequested(event);
    return g;
}

void CallModel::triggerAutomaticActions(MctiAction::MEvent event, const QString &callerNum, const QString &callerName,
                                        const QString &uid, const QString &companyName, const QString &unitName,
                                        const QString &calledNum, const QString &queueName, const QString &groupName)
{
    AutomaticActions::CallValues values;
    values.callerNum = callerNum;
    values.callerName = callerName;
    values.company = companyName;
    values.unit = unitName;
    values.calledNum = calledNum;
    values.queueName = queueName;
    values.groupName = groupName;
    values.uid = uid;
    // The user's extension from the CTI client always goes with the values. The actions themselves
    // run wherever automaticActionDue is handled.
    values.hasExtenNum = true;
    values.extenNum = ctiClient.getUserExtension();
    emit automaticActionDue(event, values);
}
