// The call model: calls and their two legs as the PBX sees them, what
// happens to them (ringing, answer, hang-up, transfer, park, hold), the
// records they leave, and the softphone legs of calls on the SIP side.
#include "pbxsimulator.h"
#include "pbxsimulator_p.h"

#include "ctijson.h"
#include "pbxsimsip.h"

#include <QRegularExpression>
#include <QTimer>

#include <functional>

// --- calls -----------------------------------------------------------------------------------

QString PbxSimulator::newChannel(const QString &exten)
{
    // Builds a channel name from the extension, or from "trunk" when there is none, plus the
    // counter as eight zero-padded hex digits. The counter is pre-incremented and shared with call
    // uids and CSTA ids, so no two names repeat. For example, extension "201" with m_counter at 25
    // gives "PJSIP/201-0000001a".
    return QStringLiteral("PJSIP/%1-%2")
        .arg(exten.isEmpty() ? QStringLiteral("trunk") : exten)
        .arg(++m_counter, 8, 16, QLatin1Char('0'));
}

// Returns the first call in m_calls whose uid, or either leg's channel or CSTA id, equals the
// given text.
SimCall *PbxSimulator::findCall(const QString &idOrChannel) const
{
    // An empty id must not match. A call waiting in a park slot has a blank second leg, with an
    // empty channel and CSTA id.
    if (idOrChannel.isEmpty())
        return nullptr;
    for (SimCall *c : m_calls) {
        if (c->uid == idOrChannel || c->legs[0].channel == idOrChannel || c->legs[1].channel == idOrChannel ||
            c->legs[0].cstaId == idOrChannel || c->legs[1].cstaId == idOrChannel)
            return c;
    }
    return nullptr;
}

// Matches an id in the same way as findCall(), but only takes a call with a leg belonging to
// `userKey`. It writes that leg's index to `*leg`, trying leg 0 first. A call that matches the id
// but not the user is skipped, and the search goes on. `leg` must not be null.
SimCall *PbxSimulator::findCallOfUserLeg(const QString &userKey, const QString &id, int *leg) const
{
    if (id.isEmpty())
        return nullptr;
    for (SimCall *c : m_calls) {
        const bool match = c->uid == id || c->legs[0].channel == id || c->legs[1].channel == id ||
                           c->legs[0].cstaId == id || c->legs[1].cstaId == id;
        if (!match)
            continue;
        for (int l = 0; l < 2; ++l) {
            if (c->legs[l].userKey == userKey) {
                *leg = l;
                return c;
            }
        }
    }
    return nullptr;
}

// Each call has one single-shot timer that carries its next step. Stopping it and removing every
// earlier timeout connection means only the latest scheduled action can run. A negative delay is
// clamped to 0, which makes the action run on the next event-loop turn.
static void schedule(PbxSimulator *sim, SimCall *c, int ms, std::function<void()> fn)
{
    c->timer->stop();
    QObject::disconnect(c->timer, nullptr, nullptr, nullptr);
    QObject::connect(c->timer, &QTimer::timeout, sim, std::move(fn));
    c->timer->start(qMax(0, ms));
}

// Each leg gets a fresh channel and a CSTA id. Both draw from the shared counter, so building one
// leg advances it twice. The account is that of the extension's user, and it stays empty when no
// user owns the extension.
SimLeg PbxSimulator::extensionLeg(const QString &exten, const QString &number, const QString &name)
{
    SimLeg leg;
    leg.exten = exten;
    leg.number = number;
    leg.name = name;
    leg.channel = newChannel(exten);
    leg.userKey = userKeyOfExten(exten);
    leg.account = m_data.users.value(leg.userKey).account();
    leg.cstaId = QStringLiteral("csta-%1").arg(++m_counter);
    return leg;
}

// The caller takes the place of the callee of `c` (a call picked up or
// taken out of its park slot) and talks to its other party at once.
void PbxSimulator::takeOver(SimCall *c, const QString &callerExten, const QString &callerNum, const QString &callerName,
                            const QString &target)
{
    // Replacing the whole leg drops the previous callee's channel and CSTA id. The state is forced
    // to Ringing because answerCall() returns early on an answered call, so the takeover would
    // otherwise never be answered.
    c->legs[1] = extensionLeg(callerExten, callerNum, callerName);
    c->calledNum = target;
    c->state = SimCall::Ringing;
    sendLegEvents(c, 1, QStringLiteral("originate"));
    answerCall(c);
}

// Pick-up of a ringing extension: the pick-up code followed by the
// extension. Null when `target` is no pick-up or nothing rings there.
SimCall *PbxSimulator::pickUp(const QString &callerExten, const QString &callerNum, const QString &callerName,
                              const QString &target)
{
    // The target must start with the pick-up code and have at least one more character. With a
    // code of "*8" and a target of "*8201", the extension ringing is "201". The first ringing call
    // in m_calls whose callee is that extension is taken. Its callee leaves with PICKED_UP without
    // being marked as the party that hung up. Its lamp goes idle before takeOver() lights the
    // picker's.
    const QString pickup = m_data.serviceCodes.value(CTILIB::SdcPickup);
    if (pickup.isEmpty() || !target.startsWith(pickup) || target.size() <= pickup.size())
        return nullptr;
    const QString ringing = target.mid(pickup.size());
    for (SimCall *c : m_calls) {
        if (c->state == SimCall::Ringing && c->legs[1].exten == ringing) {
            sendLegEvents(c, 1, QStringLiteral("finished"), QStringLiteral("PICKED_UP"), false);
            if (m_data.extensions.contains(ringing)) {
                m_data.extensions[ringing].blf = CTILIB::BlfIdle;
                broadcastExtenStatus(ringing);
            }
            takeOver(c, callerExten, callerNum, callerName, target);
            return c;
        }
    }
    return nullptr;
}

SimCall *PbxSimulator::startCall(const QString &callerExten, const QString &callerNum, const QString &callerName,
                                 const QString &target, int attrs, const QString &queueId, bool announceCaller)
{
    // Only callers that belong to a user can pick up a call or fetch a parked one. Trunk callers
    // always start a new call.
    const QString callerKey = userKeyOfExten(callerExten);
    if (!callerKey.isEmpty()) {
        if (SimCall *c = pickUp(callerExten, callerNum, callerName, target))
            return c;
        // Retrieval of a parked call: the park slot number.
        if (m_parked.contains(target)) {
            // Taking the call out of m_parked frees the slot. The park timeout then finds the slot
            // no longer holds this call and does nothing; answerCall() also stops that timer.
            SimCall *c = m_parked.take(target);
            takeOver(c, callerExten, callerNum, callerName, target);
            return c;
        }
    }

    // The uid is the current epoch seconds joined to the counter. The timer is parented to the
    // simulator and fires once per schedule().
    auto *c = new SimCall;
    c->uid = QStringLiteral("%1.%2").arg(QDateTime::currentSecsSinceEpoch()).arg(++m_counter);
    c->timer = new QTimer(this);
    c->timer->setSingleShot(true);
    c->start = QDateTime::currentDateTime();
    c->attrs = attrs;
    c->queueId = queueId;
    c->calledNum = target;
    c->legs[0] = extensionLeg(callerExten, callerNum, callerName);
    SimLeg &b = c->legs[1];
    b.number = target;
    // A known extension is checked first, so an extension ending in 486 still rings normally. The
    // callee's account falls back to the extension number when its user has none. An outside
    // number picks a scripted behaviour from its ending: for example "0301234486" turns busy and
    // "0301234408" never answers.
    if (m_data.extensions.contains(target)) {
        const SimExtension &x = m_data.extensions[target];
        b.exten = target;
        b.name = x.name();
        b.userKey = userKeyOfExten(target);
        b.account = m_data.users.value(b.userKey).account();
        if (b.account.isEmpty())
            b.account = target;
    } else if (target.endsWith(QLatin1String("486"))) {
        c->behaviour = QStringLiteral("busy");
    } else if (target.endsWith(QLatin1String("408"))) {
        c->behaviour = QStringLiteral("noanswer");
    }
    // An outside callee has no extension, so its channel is named after the trunk.
    b.channel = newChannel(b.exten);
    b.cstaId = QStringLiteral("csta-%1").arg(++m_counter);
    // The call is listed before it is announced. queueLineChanged() counts waiting calls by
    // walking m_calls, so a call joining its queue must already be in that list.
    m_calls << c;
    announceCall(c, announceCaller);
    return c;
}

// The PBX's order: the caller's originate, then the callee's ring (on its
// lamp, its sessions, its queue and its softphone); then what the simulated
// party will do.
void PbxSimulator::announceCall(SimCall *c, bool announceCaller)
{
    // These legs are references into the call, so they also see any leg changes that the sending
    // functions might make.
    const SimLeg &a = c->legs[0];
    const SimLeg &b = c->legs[1];
    if (!a.userKey.isEmpty() && announceCaller)
        sendLegEvents(c, 0, QStringLiteral("originate"));
    if (!a.exten.isEmpty() && m_data.extensions.contains(a.exten)) {
        m_data.extensions[a.exten].blf = CTILIB::BlfInUse;
        broadcastExtenStatus(a.exten);
    }
    if (!b.exten.isEmpty()) {
        // In the shown code, b.exten is only set in startCall() for an extension that exists, so
        // the map lookup finds an entry.
        m_data.extensions[b.exten].blf = CTILIB::BlfRinging;
        broadcastExtenStatus(b.exten);
    }
    if (!b.userKey.isEmpty())
        sendLegEvents(c, 1, QStringLiteral("incoming"));
    if (!c->queueId.isEmpty() && m_data.queues.contains(c->queueId))
        queueLineChanged(c, true);

    // A softphone registered on the called extension rings by SIP.
    if (m_sip && !m_sipPlacing && !b.exten.isEmpty() && m_sip->isRegistered(b.exten)) {
        // A zero token means the invite did not go out, and sipLeg is then -1. Otherwise leg 1,
        // the callee, is the softphone. While m_sipPlacing is set, the call belongs to a softphone
        // that is dialling. A call carries a single SIP token, and onSipOutgoing() sets that token
        // to the caller's.
        c->sipToken = m_sip->invite(b.exten, a.number, a.name);
        c->sipLeg = c->sipToken ? 1 : -1;
    }
    // A callee counts as a person when its user has sessions open or a softphone was invited. A
    // person is given the ring timeout to answer, as is a number scripted never to answer. A busy
    // number refuses after the answer delay. Any other callee answers by itself after that same
    // delay.
    const bool calleeIsPerson = (!b.userKey.isEmpty() && !sessionsOf(b.userKey).isEmpty()) || c->sipToken != 0;
    if (c->behaviour == QLatin1String("busy")) {
        schedule(this, c, m_answerDelayMs, [this, c] { endCall(c, 1, QStringLiteral("USER_BUSY")); });
    } else if (calleeIsPerson || c->behaviour == QLatin1String("noanswer")) {
        schedule(this, c, m_ringTimeoutMs, [this, c] { missCall(c); });
    } else {
        schedule(this, c, m_answerDelayMs, [this, c] { answerCall(c); });
    }
}

// The flag is set before counting, so a joining call counts itself and a leaving one does not. For
// example, with calls waiting since 10:00 and 10:02, a third one joining reports 3 waiting, the
// oldest at 10:00. removeCall() takes the call out of m_calls before it reports the leave.
void PbxSimulator::queueLineChanged(SimCall *c, bool joins)
{
    c->waitingInQueue = joins;
    QueueEvent ev{c->queueId,
                  m_data.queues.value(c->queueId).name,
                  joins ? QStringLiteral("join") : QStringLiteral("leave"),
                  c->uid,
                  c->legs[0].number,
                  0,
                  QDateTime()};
    for (const SimCall *w : qAsConst(m_calls)) {
        if (!w->waitingInQueue || w->queueId != c->queueId)
            continue;
        ++ev.waitingCalls;
        if (!ev.oldestCallTime.isValid() || w->start < ev.oldestCallTime)
            ev.oldestCallTime = w->start;
    }
    broadcast(QStringLiteral("queueEvent"), CtiJson::toJson(ev));
}

// Answering twice is harmless. Stopping the timer cancels the pending miss or answer step.
void PbxSimulator::answerCall(SimCall *c)
{
    if (c->state == SimCall::Up)
        return;
    c->state = SimCall::Up;
    // Answered: the caller leaves the queue's line.
    if (c->waitingInQueue)
        queueLineChanged(c, false);
    c->answered = QDateTime::currentDateTime();
    c->timer->stop();
    // Only a softphone that placed the call (leg 0) is told that the far end answered. When the
    // softphone is the callee, the answer came from it.
    if (m_sip && c->sipToken && c->sipLeg == 0)
        m_sip->answer(c->sipToken);
    for (int leg = 0; leg < 2; ++leg) {
        sendLegEvents(c, leg, QStringLiteral("answered"));
        const QString exten = c->legs[leg].exten;
        if (!exten.isEmpty() && m_data.extensions.contains(exten)) {
            m_data.extensions[exten].blf = CTILIB::BlfInUse;
            broadcastExtenStatus(exten);
        }
    }
    // A callee with no user, or with no sessions, is simulated and hangs up on its own after the
    // talk time. A talk time of 0 keeps the call up until someone ends it.
    const bool simulatedParty = c->legs[1].userKey.isEmpty() || sessionsOf(c->legs[1].userKey).isEmpty();
    if (m_talkTimeMs > 0 && simulatedParty)
        schedule(this, c, m_talkTimeMs, [this, c] { endCall(c, 1, QStringLiteral("NORMAL_CLEARING")); });
}

// Records the call for one leg's user only; a leg without a user leaves no record. The duration
// runs from the answer until now, and is 0 when the call was never answered. For example, an
// answered call between two extensions, seen from leg 1, gets the type "ANSWER_LOCAL_IN", and an
// unanswered trunk call seen from leg 0 gets "NOANSWER_OUT".
void PbxSimulator::appendCdr(SimCall *c, int leg)
{
    const SimLeg &me = c->legs[leg];
    if (me.userKey.isEmpty())
        return;
    const bool answered = c->answered.isValid();
    const bool local = !c->legs[0].exten.isEmpty() && !c->legs[1].exten.isEmpty();
    CdrEntry e;
    e.uid = c->uid;
    e.callerNum = c->legs[0].number;
    e.callerName = c->legs[0].name;
    e.calledNum = c->legs[1].number;
    e.calledName = c->legs[1].name;
    e.direction = leg == 1 ? QStringLiteral("in") : QStringLiteral("out");
    e.startTime = c->start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    e.duration = answered ? int(c->answered.secsTo(QDateTime::currentDateTime())) : 0;
    e.callAttributes = c->attrs;
    e.callTypeKey = QStringLiteral("%1%2_%3").arg(answered ? QStringLiteral("ANSWER") : QStringLiteral("NOANSWER"),
                                                  local ? QStringLiteral("_LOCAL") : QString(),
                                                  leg == 1 ? QStringLiteral("IN") : QStringLiteral("OUT"));
    // Each user's list is capped at 100000 entries, dropping the oldest first. The user's cached
    // list is dropped so that sendCdr() does not serve stale records.
    Cdr &list = m_data.cdrs[me.userKey];
    list << e;
    m_cdrCache.remove(me.userKey);
    while (list.size() > 100000)
        list.removeFirst();
    sendCdr(me.userKey);
}

// A scheduled step or SIP event can arrive for a call that has already ended, which this check
// ignores. When the caller gives up while the call still rings, the callee also hears of a missed
// call. Only the leg named by `hangupLeg` is marked as the one that hung up. closeLegs() deletes
// the call.
void PbxSimulator::endCall(SimCall *c, int hangupLeg, const QString &reason)
{
    if (!m_calls.contains(c))
        return;
    c->timer->stop();
    c->endReason = reason;
    // A caller who gives up while it rings leaves the called user a missed
    // call, as one that rings out does.
    if (c->state == SimCall::Ringing && hangupLeg == 0)
        sendLegEvents(c, 1, QStringLiteral("missed"));
    for (int leg = 0; leg < 2; ++leg)
        sendLegEvents(c, leg, QStringLiteral("finished"), reason, leg == hangupLeg);
    closeLegs(c);
}

// The ring timeout ran out. The callee is told it missed the call, then both legs finish with
// neither marked as hanging up. The NO_ANSWER reason makes removeCall() end a softphone leg with
// 480.
void PbxSimulator::missCall(SimCall *c)
{
    if (!m_calls.contains(c))
        return;
    c->timer->stop();
    c->endReason = QStringLiteral("NO_ANSWER");
    sendLegEvents(c, 1, QStringLiteral("missed"));
    sendLegEvents(c, 1, QStringLiteral("finished"), QStringLiteral("NO_ANSWER"), false);
    sendLegEvents(c, 0, QStringLiteral("finished"), QStringLiteral("NO_ANSWER"), false);
    closeLegs(c);
}

// Frees both parties' lamps, records the call for each and forgets it.
void PbxSimulator::closeLegs(SimCall *c)
{
    // Lamps go idle and each leg's user gets its record before removeCall() deletes the call.
    // After this, callers must not touch `c`.
    for (int leg = 0; leg < 2; ++leg) {
        const QString exten = c->legs[leg].exten;
        if (!exten.isEmpty() && m_data.extensions.contains(exten)) {
            m_data.extensions[exten].blf = CTILIB::BlfIdle;
            broadcastExtenStatus(exten);
        }
        appendCdr(c, leg);
    }
    removeCall(c);
}

// The end reason chooses the final status for a softphone leg still in the call. USER_BUSY gives
// 486, NO_ANSWER gives 480, UNALLOCATED gives 404, and any other reason, including an empty one,
// gives 603. Code paths that already cleared sipToken send nothing here. The timer is deleted
// later because this can run inside its own timeout.
void PbxSimulator::removeCall(SimCall *c)
{
    if (m_sip && c->sipToken) {
        const QString r = c->endReason;
        const int code = r == QLatin1String("USER_BUSY")     ? 486
                         : r == QLatin1String("NO_ANSWER")   ? 480
                         : r == QLatin1String("UNALLOCATED") ? 404
                                                             : 603;
        m_sip->end(c->sipToken, code);
        c->sipToken = 0;
    }
    m_calls.removeOne(c);
    // A caller gone while waiting (hung up, rung out, sent elsewhere)
    // leaves the queue's line.
    if (c->waitingInQueue)
        queueLineChanged(c, false);
    for (auto it = m_parked.begin(); it != m_parked.end();) {
        if (it.value() == c)
            it = m_parked.erase(it);
        else
            ++it;
    }
    c->timer->stop();
    c->timer->deleteLater();
    delete c;
}

// The other leg is copied by value because removeCall() deletes `c` before the new call starts.
// The leaving leg finishes with TRANSFERRED when the call was answered, and with REDIRECTED while
// it rang. The attributes and queue carry over, so a queued caller joins that queue's line again
// when the new call is announced.
void PbxSimulator::redirect(SimCall *c, int leg, const QString &number)
{
    // The user's leg leaves the call; the other party now calls `number`.
    const SimLeg other = c->legs[1 - leg];
    sendLegEvents(c, leg, QStringLiteral("finished"),
                  c->state == SimCall::Up ? QStringLiteral("TRANSFERRED") : QStringLiteral("REDIRECTED"), true);
    const QString exten = c->legs[leg].exten;
    if (!exten.isEmpty() && m_data.extensions.contains(exten)) {
        m_data.extensions[exten].blf = CTILIB::BlfIdle;
        broadcastExtenStatus(exten);
    }
    appendCdr(c, leg);
    const int attrs = c->attrs;
    const QString queueId = c->queueId;
    // The remaining party keeps its leg; it is dropped silently from the old call.
    c->legs[leg].userKey.clear();
    c->legs[1 - leg].userKey.clear();
    removeCall(c);
    // The remaining party gets no originate for the new call. If it belongs to a user, its leg 0
    // is changed back to its old user, account, channel and CSTA id, and it is told of the new
    // party by a "colp" event.
    SimCall *n = startCall(other.exten, other.number, other.name, number, attrs, queueId, false);
    if (n && !other.userKey.isEmpty()) {
        // The remaining user sees the new party on the same channel.
        n->legs[0].userKey = other.userKey;
        n->legs[0].account = other.account;
        n->legs[0].channel = other.channel;
        n->legs[0].cstaId = other.cstaId;
        sendLegEvents(n, 0, QStringLiteral("colp"));
    }
}

// Takes the lowest free slot from the first to the last park code. When those codes are missing or
// not numbers, they read as 0 and the loop never runs, so nothing is parked. For example, with
// slots 701 to 703 and 701 taken, the call goes to "702".
void PbxSimulator::park(SimCall *c, int leg)
{
    QString slot;
    const int first = m_data.serviceCodes.value(CTILIB::SdcParkFirstSlot).toInt();
    const int last = m_data.serviceCodes.value(CTILIB::SdcParkLastSlot).toInt();
    for (int n = first; n >= 1 && n <= last; ++n) {
        if (!m_parked.contains(QString::number(n))) {
            slot = QString::number(n);
            break;
        }
    }
    if (slot.isEmpty())
        return;
    // Both legs are copied before the call is reshaped, because the parker's extension and user
    // are still needed afterwards.
    const SimLeg parker = c->legs[leg];
    const SimLeg parked = c->legs[1 - leg];
    sendLegEvents(c, leg, QStringLiteral("finished"), QStringLiteral("PARKED"), true);
    if (!parker.exten.isEmpty() && m_data.extensions.contains(parker.exten)) {
        m_data.extensions[parker.exten].blf = CTILIB::BlfIdle;
        broadcastExtenStatus(parker.exten);
    }
    appendCdr(c, leg);
    // The parked party becomes the caller of a call waiting in the slot.
    c->legs[0] = parked;
    c->legs[1] = SimLeg();
    c->legs[1].number = slot;
    // The call waits as a ringing call, so that fetching it through takeOver() answers it again.
    // Clearing the answer time and resetting the start mean a later record is timed from the
    // retrieval.
    c->state = SimCall::Ringing;
    c->answered = QDateTime();
    c->start = QDateTime::currentDateTime();
    m_parked.insert(slot, c);
    // The timeout is reported in whole seconds and is at least 1. For example, 45000 ms gives
    // "45", and 500 ms gives "1".
    const int timeoutSecs = qMax(1, m_parkTimeoutMs / 1000);
    sendEventToUser(parker.userKey, QStringLiteral("parkCall"),
                    {{QStringLiteral("number"), parked.number},
                     {QStringLiteral("parkRoom"), slot},
                     {QStringLiteral("timeout"), QString::number(timeoutSecs)}});
    const QString parkerExten = parker.exten;
    // The parker's extension is captured by value because the call's legs no longer hold it. On
    // the ring-back, the parked party calls the parker with the transfer-return attribute and no
    // queue.
    schedule(this, c, m_parkTimeoutMs, [this, c, slot, parkerExten] {
        // Nobody took it: the call rings back the one who parked it.
        if (m_parked.value(slot) != c)
            return;
        m_parked.remove(slot);
        const SimLeg p = c->legs[0];
        const int attrs = c->attrs | CTILIB::CallAttrTransferReturn;
        removeCall(c);
        startCall(p.exten, p.number, p.name, parkerExten, attrs, QString(), false);
    });
}

// Only an answered call can be held, and asking for the state a leg is already in does nothing.
// The leg's lamp shows on-hold, or in-use again after unhold.
void PbxSimulator::setHold(SimCall *c, int leg, bool held)
{
    if (c->state != SimCall::Up || c->legs[leg].held == held)
        return;
    c->legs[leg].held = held;
    sendLegEvents(c, leg, held ? QStringLiteral("hold") : QStringLiteral("unhold"));
    const QString exten = c->legs[leg].exten;
    if (!exten.isEmpty() && m_data.extensions.contains(exten)) {
        m_data.extensions[exten].blf = held ? CTILIB::BlfOnHold : CTILIB::BlfInUse;
        broadcastExtenStatus(exten);
    }
}

// --- what the PBX does to calls by itself ----------------------------------------------------

QString PbxSimulator::injectIncomingCall(const QString &from, const QString &toExten, const QString &queueId,
                                         const QString &callerName)
{
    // The target must be a known extension, and the caller number must not be blank. A caller that
    // is itself an extension makes an internal call, with that extension's leg and name. Any other
    // caller makes an external call from the trunk under `callerName`. Returns the new call's uid,
    // or an empty string.
    if (!m_data.extensions.contains(toExten) || from.trimmed().isEmpty())
        return QString();
    int attrs = m_data.extensions.contains(from) ? CTILIB::CallAttrInternal : CTILIB::CallAttrExternal;
    if (!queueId.isEmpty())
        attrs |= CTILIB::CallAttrQueue;
    const QString name = m_data.extensions.contains(from) ? m_data.extensions.value(from).name() : callerName;
    SimCall *c =
        startCall(m_data.extensions.contains(from) ? from : QString(), from, name, toExten, attrs, queueId, true);
    return c ? c->uid : QString();
}

// Answers the first ringing call to that extension, skipping any call held in a park slot.
bool PbxSimulator::answerRinging(const QString &exten)
{
    for (SimCall *c : m_calls) {
        if (c->state == SimCall::Ringing && c->legs[1].exten == exten && !m_parked.values().contains(c)) {
            answerCall(c);
            return true;
        }
    }
    return false;
}

// The loop walks a copy of the list because redirect() deletes calls and starts new ones. Calls
// started here are not in the copy, so they are not redirected again. Deleted calls are skipped.
// Only answered calls move. A leg matches by its extension, or by its number when it has no
// extension. Each call counts at most once.
int PbxSimulator::transferParty(const QString &party, const QString &target)
{
    if (party.isEmpty() || target.isEmpty())
        return 0;
    int n = 0;
    const QList<SimCall *> calls = m_calls;
    for (SimCall *c : calls) {
        if (!m_calls.contains(c) || c->state != SimCall::Up)
            continue;
        for (int leg = 0; leg < 2; ++leg) {
            const SimLeg &l = c->legs[leg];
            if (l.exten == party || (l.exten.isEmpty() && l.number == party)) {
                redirect(c, leg, target);
                ++n;
                break;
            }
        }
    }
    return n;
}

// The loop walks a copy of the list because endCall() deletes calls.
int PbxSimulator::hangup(const QString &extenOrUid)
{
    int n = 0;
    const QList<SimCall *> calls = m_calls;
    // A call that still rings ends because its caller gives up, whichever
    // party names it: the called device has not taken it (it refuses a call
    // through its own requests). An answered call ends on the side named, on
    // its far side when named by its uid.
    const auto hangupLeg = [](const SimCall *c, int leg) { return c->state == SimCall::Ringing ? 0 : leg; };
    for (SimCall *c : calls) {
        if (!m_calls.contains(c))
            continue;
        // Named by its uid, an answered call ends from leg 1 and a ringing call ends from leg 0.
        // So hanging up a ringing call by its uid leaves the callee a missed call.
        if (c->uid == extenOrUid) {
            endCall(c, hangupLeg(c, 1), QStringLiteral("NORMAL_CLEARING"));
            ++n;
            continue;
        }
        for (int leg = 0; leg < 2; ++leg) {
            if (c->legs[leg].exten == extenOrUid ||
                (c->legs[leg].exten.isEmpty() && c->legs[leg].number == extenOrUid)) {
                endCall(c, hangupLeg(c, leg), QStringLiteral("NORMAL_CLEARING"));
                ++n;
                break;
            }
        }
    }
    return n;
}

// --- SIP side --------------------------------------------------------------------------------

namespace
{
// The type is compared case-insensitively, and an identity with no SIP user name is not a SIP
// account.
bool isSipIdentity(const IdentityEntry &id)
{
    return id.type.compare(QLatin1String("SIP"), Qt::CaseInsensitive) == 0 && !id.sipUsername.isEmpty();
}

// The registrar's accounts: the users' SIP identities.
QList<PbxSipServer::Account> sipAccountsOf(const PbxSimData &data)
{
    // Each SIP identity becomes one registrar account, bound to its user's extension.
    QList<PbxSipServer::Account> accounts;
    for (const SimUser &u : data.users) {
        for (const IdentityEntry &id : u.identities) {
            if (isSipIdentity(id))
                accounts << PbxSipServer::Account{id.sipUsername, id.sipPassword, u.extension};
        }
    }
    return accounts;
}
} // namespace

// Listening twice keeps the first server.
bool PbxSimulator::listenSip(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_sip)
        return true;
    PbxSipServer::Events ev;
    ev.outgoing = [this](int token, const QString &exten, const QString &target) {
        onSipOutgoing(token, exten, target);
    };
    ev.answered = [this](int token) {
        if (SimCall *c = callOfSipToken(token))
            answerCall(c);
    };
    // A 3xx answer with a contact sends the call on to that contact. Any other refusal ends the
    // call from the softphone's leg, as busy on 486 and as rejected otherwise. The token is
    // cleared first, so removeCall() sends no final status to a phone that has already answered.
    ev.rejected = [this](int token, int code, const QString &contact) {
        SimCall *c = callOfSipToken(token);
        if (!c)
            return;
        c->sipToken = 0;
        if (code >= 300 && code < 400 && !contact.isEmpty())
            redirect(c, c->sipLeg, contact);
        else
            endCall(c, c->sipLeg, code == 486 ? QStringLiteral("USER_BUSY") : QStringLiteral("CALL_REJECTED"));
    };
    // A softphone that placed the call and gives up while it rings cancels the call. Any other end
    // clears the call normally.
    ev.ended = [this](int token) {
        SimCall *c = callOfSipToken(token);
        if (!c)
            return;
        c->sipToken = 0;
        const bool cancelled = c->state == SimCall::Ringing && c->sipLeg == 0;
        endCall(c, c->sipLeg, cancelled ? QStringLiteral("ORIGINATOR_CANCEL") : QStringLiteral("NORMAL_CLEARING"));
    };
    ev.hold = [this](int token, bool held) {
        if (SimCall *c = callOfSipToken(token))
            setHold(c, c->sipLeg, held);
    };
    ev.digit = [this](int token, QChar digit) { onSipDigit(token, digit); };
    ev.transfer = [this](int token, const QString &target, int replacesToken) {
        onSipTransfer(token, target, replacesToken);
    };
    ev.registration = [this](const QString &exten, bool registered) {
        if (m_trace)
            trace(nullptr, QStringLiteral("sipRegister"),
                  {{QStringLiteral("exten"), exten}, {QStringLiteral("registered"), registered}});
        emit sipRegistrationChanged(exten, registered);
    };
    ev.forkRequest = [this](const QString &tag, const QString &method) {
        if (m_trace)
            trace(nullptr, QStringLiteral("sipForkRequest"),
                  {{QStringLiteral("tag"), tag}, {QStringLiteral("method"), method}});
    };
    m_sip = new PbxSipServer(this, ev);
    m_sip->setAccounts(sipAccountsOf(m_data));
    QByteArray chain;
    for (const QSslCertificate &cert : qAsConst(m_chain))
        chain += cert.toPem();
    // If the server fails to start, it is deleted and the pointer reset, so a later listenSip()
    // can try again. The certificate chain is passed as one concatenation of PEM blocks.
    if (!m_sip->start(address, port, chain, m_key.toPem(), error)) {
        delete m_sip;
        m_sip = nullptr;
        return false;
    }
    return true;
}

// Sets the password on every SIP identity of the extension's user. Returns false when the
// extension has no user, the password is empty, or the user has no SIP identity. A running
// registrar gets the new account list.
bool PbxSimulator::setSipPassword(const QString &exten, const QString &password)
{
    const QString key = userKeyOfExten(exten);
    if (key.isEmpty() || password.isEmpty())
        return false;
    bool changed = false;
    for (IdentityEntry &id : m_data.users[key].identities) {
        if (isSipIdentity(id)) {
            id.sipPassword = password;
            changed = true;
        }
    }
    if (!changed)
        return false;
    if (m_sip)
        m_sip->setAccounts(sipAccountsOf(m_data));
    // The user's clients hear of it as a PBX tells them: the identities again.
    sendEventToUser(key, QStringLiteral("identities"),
                    {{QStringLiteral("identities"), CtiJson::listToJson(m_data.users.value(key).identities)}});
    return true;
}

// Only an existing user can change password, and the new password must not be empty.
bool PbxSimulator::setUserPassword(const QString &user, const QString &password)
{
    const auto it = m_data.users.find(user);
    if (it == m_data.users.end() || password.isEmpty())
        return false;
    it.value().password = password;
    return true;
}

void PbxSimulator::setSipMaxExpires(int secs)
{
    if (m_sip)
        m_sip->setMaxExpires(secs);
}

bool PbxSimulator::setSipRealm(const QString &realm)
{
    // A realm is 1 to 4096 letters, digits, dots, underscores or hyphens. A valid realm returns
    // true whether or not the SIP server is running.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9._-]{1,4096}$"));
    if (!valid.match(realm).hasMatch())
        return false;
    if (m_sip)
        m_sip->setRealm(realm);
    return true;
}

void PbxSimulator::setSipRefuseRegistrations(bool on)
{
    if (m_sip)
        m_sip->setRefuseRegistrations(on);
}

// Returns 0 while no SIP server is listening, as does the TLS port below.
quint16 PbxSimulator::sipPort() const
{
    return m_sip ? m_sip->port() : 0;
}

quint16 PbxSimulator::sipTlsPort() const
{
    return m_sip ? m_sip->tlsPort() : 0;
}

bool PbxSimulator::isSipRegistered(const QString &exten) const
{
    return m_sip && m_sip->isRegistered(exten);
}

// Returns 0 while no SIP server is listening.
int PbxSimulator::sipRegisterRequests(const QString &exten) const
{
    return m_sip ? m_sip->registerRequests(exten) : 0;
}

QString PbxSimulator::sipContactOf(const QString &exten) const
{
    return m_sip ? m_sip->contactOf(exten) : QString();
}

void PbxSimulator::setSipPlayTone(int hz)
{
    if (m_sip)
        m_sip->setPlayTone(hz);
}

void PbxSimulator::setSipPlayFile(const QString &wavPath)
{
    if (m_sip)
        m_sip->setPlayFile(wavPath);
}

bool PbxSimulator::setSipCodecs(const QStringList &codecs)
{
    return m_sip && m_sip->setCodecs(codecs);
}

// Returns -1.0 when there is no server, no call with that uid, or no softphone leg in the call.
double PbxSimulator::sipReceivedTonePower(const QString &uid, double hz) const
{
    const SimCall *c = findCall(uid);
    return m_sip && c && c->sipToken ? m_sip->receivedTonePower(c->sipToken, hz) : -1.0;
}

quint64 PbxSimulator::sipReceivedPackets(const QString &uid) const
{
    const SimCall *c = findCall(uid);
    return m_sip && c && c->sipToken ? m_sip->receivedPackets(c->sipToken) : 0;
}

// This log keeps every digit received in the call. m_sipDigits, by contrast, is cleared each time
// a service code matches.
QString PbxSimulator::sipReceivedDigits(const QString &uid) const
{
    return m_sipDigitLog.value(uid);
}

bool PbxSimulator::isSipRecording(const QString &uid) const
{
    return m_sipRecording.value(uid);
}

// The simulator puts the softphone on hold, and the hold shows on the other leg, the party on the
// PBX side. This only works for an answered call with a softphone.
bool PbxSimulator::sipHold(const QString &uid, bool held)
{
    SimCall *c = findCall(uid);
    if (!m_sip || !c || !c->sipToken || c->state != SimCall::Up)
        return false;
    m_sip->hold(c->sipToken, held);
    setHold(c, 1 - c->sipLeg, held);
    return true;
}

bool PbxSimulator::sipSendInfo(const QString &uid, quint32 cseq)
{
    SimCall *c = findCall(uid);
    return m_sip && c && c->sipToken && c->state == SimCall::Up && m_sip->sendInfo(c->sipToken, cseq);
}

void PbxSimulator::setSipSilent(bool on)
{
    if (m_sip)
        m_sip->setSilent(on);
}

void PbxSimulator::setSipByesCross(bool on)
{
    if (m_sip)
        m_sip->setByesCross(on);
}

void PbxSimulator::setSipCancelCross(bool on)
{
    if (m_sip)
        m_sip->setCancelCross(on);
}

QList<int> PbxSimulator::sipByeAnswers() const
{
    return m_sip ? m_sip->byeAnswers() : QList<int>();
}

void PbxSimulator::setSipForkAnswer(SipForkAnswer when, int delayMs)
{
    if (m_sip)
        m_sip->setForkAnswer(when, delayMs);
}

QList<SipForkRecord> PbxSimulator::sipForkAnswers() const
{
    return m_sip ? m_sip->forkAnswers() : QList<SipForkRecord>();
}

// Returns the uid of the first call whose softphone leg is on that extension, or an empty string.
QString PbxSimulator::sipCallOf(const QString &exten) const
{
    for (const SimCall *c : m_calls) {
        if (c->sipToken && c->legs[c->sipLeg].exten == exten)
            return c->uid;
    }
    return QString();
}

SimCall *PbxSimulator::callOfSipToken(int token) const
{
    // A token of 0 never matches; calls without a softphone leg carry 0.
    for (SimCall *c : m_calls) {
        if (token && c->sipToken == token)
            return c;
    }
    return nullptr;
}

void PbxSimulator::onSipOutgoing(int token, const QString &exten, const QString &target)
{
    const QString name = m_data.extensions.value(exten).name();
    if (m_trace)
        trace(nullptr, QStringLiteral("sipInvite"),
              {{QStringLiteral("exten"), exten}, {QStringLiteral("target"), target}});
    // The flag keeps announceCall() from inviting the callee's softphone, since this call's single
    // token goes to the caller. A pick-up or a parked-call retrieval is answered at once, so the
    // phone hears an answer rather than ringing.
    m_sipPlacing = true;
    SimCall *c = startCall(exten, exten, name, target, CTILIB::CallAttrInternal, QString(), true);
    m_sipPlacing = false;
    if (!c) {
        m_sip->end(token, 404);
        return;
    }
    c->sipToken = token;
    c->sipLeg = 0;
    if (c->state == SimCall::Up)
        m_sip->answer(token);
    else
        m_sip->ringing(token);
}

// In a blind transfer, the softphone's leg is redirected to the target. The token is cleared first
// because the phone ends its own leg.
void PbxSimulator::onSipTransfer(int token, const QString &target, int replacesToken)
{
    SimCall *c = callOfSipToken(token);
    if (!c)
        return;
    c->sipToken = 0; // the softphone leaves by itself
    if (!replacesToken) {
        redirect(c, c->sipLeg, target);
        return;
    }
    // Attended: the two far ends now talk to each other; both of the
    // softphone's legs end as transferred.
    SimCall *other = callOfSipToken(replacesToken);
    // In an attended transfer, both of the phone's calls end. Clearing the far leg's user means
    // that leg gets no event and no record, while the softphone's leg finishes with TRANSFERRED
    // and is recorded. The replaced call may not exist.
    for (SimCall *x : {c, other}) {
        if (!x)
            continue;
        x->sipToken = 0;
        x->timer->stop();
        x->endReason = QStringLiteral("TRANSFERRED");
        sendLegEvents(x, x->sipLeg, QStringLiteral("finished"), QStringLiteral("TRANSFERRED"), true);
        x->legs[1 - x->sipLeg].userKey.clear();
        closeLegs(x);
    }
}

// A digit the softphone sent in a call: collected, traced, and the in-call
// service codes dialled as DTMF (park, recording) done.
void PbxSimulator::onSipDigit(int token, QChar digit)
{
    // Digits gather per call uid, and a service code matches as a suffix. For example, with a park
    // code of "*85", the digits "1*85" park the call.
    SimCall *c = callOfSipToken(token);
    if (!c)
        return;
    const QString uid = c->uid;
    m_sipDigits[uid] += digit;
    m_sipDigitLog[uid] += digit;
    if (m_trace)
        trace(nullptr, QStringLiteral("sipDtmf"),
              {{QStringLiteral("uid"), uid}, {QStringLiteral("digit"), QString(digit)}});
    emit sipDigitReceived(uid, digit);
    // In-call service codes dialled as DTMF: park and recording.
    const QString digits = m_sipDigits.value(uid);
    const QString parkCode = m_data.serviceCodes.value(CTILIB::SdcPark);
    const QString recordCode = m_data.serviceCodes.value(CTILIB::SdcCallRecording);
    // Parking needs an answered call. The phone's leg is ended with BYE and its token cleared
    // before park(), so removeCall() does not end it a second time.
    if (!parkCode.isEmpty() && digits.endsWith(parkCode) && c->state == SimCall::Up) {
        m_sipDigits[uid].clear();
        const int leg = c->sipLeg;
        c->sipToken = 0;
        m_sip->end(token, 0); // the phone's leg leaves with BYE
        park(c, leg);
    } else if (!recordCode.isEmpty() && digits.endsWith(recordCode)) {
        m_sipDigits[uid].clear();
        // Each match of the recording code toggles the call's recording flag, whatever state the
        // call is in.
        m_sipRecording[uid] = !m_sipRecording.value(uid);
        if (m_trace)
            trace(nullptr, QStringLiteral("sipRecord"),
                  {{QStringLiteral("uid"), uid}, {QStringLiteral("on"), m_sipRecording.value(uid)}});
    }
}
