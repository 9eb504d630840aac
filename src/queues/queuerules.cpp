/*
 * Queue rules that need no window: members sorted into available, busy, paused and unregistered
 * from their busy lamp, the live QueueModel rebuilt from a statistics reply, the period requests a
 * role sends, and the text, pause and grid arithmetic the views use. applyStats() is the main
 * path: it clears the derived maps, refills each taken queue's members through putMember() so the
 * per-queue count of members on the user's own extension stays right, and marks queues absent from
 * the reply stale. Full recounts (countMembers) and single moves (moveCount) use the same
 * CountClass, so they agree.
 */
#include "queuerules.h"

#include <QCoreApplication>
#include <QSet>

#include <cmath>
#include <limits>

namespace QueueRules
{

CountClass countClass(bool known, int blfState, bool paused)
{
    // Registration is checked before the pause, so a paused member whose lamp is unavailable or
    // unknown counts as unregistered, not paused.
    if (!known || blfState == CTILIB::BlfUnavailable || blfState == CTILIB::BlfUnknown)
        return Unregistered;
    if (paused)
        return Paused;
    // A ringing extension still counts as available; every other known lamp state counts as busy.
    if (blfState == CTILIB::BlfIdle || blfState == CTILIB::BlfRinging)
        return Available;
    return Busy;
}

QString OperatorCounts::text() const
{
    return QStringLiteral("%1/%2/%3/%4").arg(available).arg(busy).arg(paused).arg(unregistered);
}

void addToCounts(OperatorCounts &counts, CountClass c)
{
    switch (c) {
    case Available:
        ++counts.available;
        break;
    case Busy:
        ++counts.busy;
        break;
    case Paused:
        ++counts.paused;
        break;
    case Unregistered:
        ++counts.unregistered;
        break;
    }
}

// A null map, or an extension missing from it, gives Unregistered.
CountClass classify(const QueueUserStatus &m, const MctiExtenMap *extensions)
{
    if (!extensions)
        return Unregistered;
    const auto it = extensions->constFind(m.extension);
    if (it == extensions->constEnd())
        return Unregistered;
    return countClass(true, it->blfState, m.paused);
}

// Unregistered leaves the switch and reaches the last return, as would any value outside the enum.
static int &countOf(QueueStatus &queue, CountClass c)
{
    switch (c) {
    case Available:
        return queue.availableCount;
    case Busy:
        return queue.busyCount;
    case Paused:
        return queue.pausedCount;
    case Unregistered:
        break;
    }
    return queue.unregisteredCount;
}

void moveCount(QueueStatus &queue, const CountClass *from, const CountClass *to)
{
    // The decrement stops at zero: a `from` class that was never counted, e.g. busyCount 0 with
    // from Busy, leaves the count at 0.
    if (from)
        countOf(queue, *from) = qMax(0, countOf(queue, *from) - 1);
    if (to)
        ++countOf(queue, *to);
}

OperatorCounts countMembers(const QMap<QString, QueueUserStatus> &members, const MctiExtenMap *extensions)
{
    OperatorCounts counts;
    for (const QueueUserStatus &m : members)
        addToCounts(counts, classify(m, extensions));
    return counts;
}

void QueueModel::applyStats(const QueueStatsList &list, int role, const QStringList &ownNames,
                            const QStringList &filter, const MctiExtenMap *extensions)
{
    // For any other role the model is left exactly as it was.
    if (!isQueueRole(role))
        return;
    queueNames.clear();
    memberQueues.clear();
    memberExtension.clear();
    extensionMembers.clear();
    queueMembers.clear();
    ownQueues.clear();
    // Ids of the queues in this reply; every other queue is marked stale at the end.
    QSet<QString> seen;
    for (const QueueStats &q : list) {
        // A supervisor takes every queue; an operator only queues where one of `ownNames` is a
        // member.
        bool taken = role == RoleSupervisor;
        if (!taken) {
            for (const QueueStatsMember &m : q.members) {
                if (ownNames.contains(m.memberId)) {
                    taken = true;
                    break;
                }
            }
        }
        // A non-empty filter keeps only the listed names; an empty piece kept by nameFilter()
        // matches only a queue with an empty name.
        if (!taken || (!filter.isEmpty() && !filter.contains(q.queueName)))
            continue;
        // operator[] adds a new queue; an existing one keeps the fields not set here, such as its
        // column.
        QueueStatus &status = queues[q.queueId];
        status.id = q.queueId;
        status.name = q.queueName;
        status.waitingCount = quint32(qMax(0, q.waitingCalls));
        status.oldestCallTime = q.oldestCallTime;
        // The members are cleared directly, not through removeMember(), so the queue's
        // own-extension count is dropped as well and putMember() counts it again from zero.
        status.members.clear();
        ownExtenMembers.remove(q.queueId);
        status.stale = false;
        seen.insert(q.queueId);
        if (!queueNames.contains(q.queueName))
            queueNames << q.queueName;
        OperatorCounts counts;
        for (const QueueStatsMember &m : q.members) {
            const bool own = ownNames.contains(m.memberId);
            // An operator's model holds only the user's own memberships.
            if (role != RoleSupervisor && !own)
                continue;
            QueueUserStatus &u = putMember(status, m.memberId, m.extension);
            u.memberId = m.memberId;
            u.penalty = m.penalty;
            // Any non-zero member type becomes 1.
            u.memberType = m.memberType != 0 ? 1 : 0;
            u.lastCall = m.lastCall;
            u.paused = m.paused;
            u.lastPauseChange = m.lastPauseChange;
            // The display name is empty without an extension map or for an extension it lacks.
            u.name =
                extensions ? extensions->value(m.extension, MctiExtenDetails(QString(), QString())).name : QString();
            addToCounts(counts, classify(u, extensions));
            // memberExtension keeps the extension of the member's last membership in the reply;
            // extensionMembers gets one entry per membership.
            memberExtension[m.memberId] = m.extension;
            extensionMembers[m.extension] << m.memberId;
            queueMembers[q.queueId].insert(m.memberId);
            QStringList &ids = memberQueues[m.memberId];
            if (!ids.contains(q.queueId))
                ids << q.queueId;
            if (own)
                ownQueues[q.queueId] = q.queueName;
        }
        // The queue's counts are replaced, not added to.
        status.availableCount = counts.available;
        status.busyCount = counts.busy;
        status.pausedCount = counts.paused;
        status.unregisteredCount = counts.unregistered;
    }
    // Queues missing from the reply stay in the map, stale and with column -1.
    for (auto it = queues.begin(); it != queues.end(); ++it) {
        if (!seen.contains(it.key())) {
            it->stale = true;
            it->column = -1;
        }
    }
}

// A queue id without a record in `queues` is listed with an empty name.
void QueueModel::rebuildOwnQueues(const QStringList &ownNames)
{
    ownQueues.clear();
    for (auto it = memberQueues.cbegin(); it != memberQueues.cend(); ++it) {
        if (!ownNames.contains(it.key()))
            continue;
        for (const QString &qid : it.value()) {
            if (!ownQueues.contains(qid))
                ownQueues.insert(qid, queues.value(qid).name);
        }
    }
}

// Linear scan in key order; stale queues never match.
QString QueueModel::queueIdOf(const QString &name) const
{
    for (auto it = queues.cbegin(); it != queues.cend(); ++it) {
        if (!it->stale && it->name == name)
            return it.key();
    }
    return QString();
}

QStringList QueueModel::liveQueueIds() const
{
    QStringList ids;
    for (auto it = queues.cbegin(); it != queues.cend(); ++it) {
        if (!it->stale)
            ids << it.key();
    }
    return ids;
}

QMap<QString, QStringList> QueueModel::liveQueueMembers() const
{
    QMap<QString, QStringList> out;
    for (auto it = queueMembers.cbegin(); it != queueMembers.cend(); ++it) {
        // Member lists of unknown or stale queues are left out.
        if (!queues.contains(it.key()) || queues.value(it.key()).stale)
            continue;
        QStringList members = it.value().values();
        members.sort();
        out.insert(it.key(), members);
    }
    return out;
}

// Summed in 64 bits and clamped to the int maximum, so many large waiting counts cannot overflow.
int QueueModel::waitingTotal(bool own) const
{
    qint64 total = 0;
    for (auto it = queues.cbegin(); it != queues.cend(); ++it) {
        if (it->stale || (own && !hasOwnExtensionMember(it->id)))
            continue;
        total += it->waitingCount;
    }
    return int(qMin<qint64>(total, std::numeric_limits<int>::max()));
}

// An unchanged extension costs nothing; a new one recounts every member of every queue.
void QueueModel::setOwnExtension(const QString &extension)
{
    if (extension == ownExten)
        return;
    ownExten = extension;
    ownExtenMembers.clear();
    for (const QueueStatus &q : qAsConst(queues)) {
        for (const QueueUserStatus &m : q.members) {
            if (m.extension == ownExten)
                ++ownExtenMembers[q.id];
        }
    }
}

// A known member on the own extension is first uncounted, then counted again if `extension` is the
// own one: moving from the own extension to another takes the count from 1 to 0 and drops the
// entry.
QueueUserStatus &QueueModel::putMember(QueueStatus &queue, const QString &memberId, const QString &extension)
{
    auto m = queue.members.find(memberId);
    if (m == queue.members.end())
        m = queue.members.insert(memberId, QueueUserStatus());
    else if (m->extension == ownExten && --ownExtenMembers[queue.id] <= 0)
        ownExtenMembers.remove(queue.id);
    m->memberId = memberId;
    m->extension = extension;
    if (extension == ownExten)
        ++ownExtenMembers[queue.id];
    return *m;
}

// Uncounted before the erase, which invalidates `member`.
void QueueModel::removeMember(QueueStatus &queue, QMap<QString, QueueUserStatus>::iterator member)
{
    if (member->extension == ownExten && --ownExtenMembers[queue.id] <= 0)
        ownExtenMembers.remove(queue.id);
    queue.members.erase(member);
}

// An empty setting means no filter; "a;;b" gives "a", "", "b".
QStringList nameFilter(const QString &configured)
{
    if (configured.isEmpty())
        return QStringList();
    return configured.split(QLatin1Char(';'), Qt::KeepEmptyParts);
}

const QList<PeriodChoice> &periodChoices()
{
    static const QList<PeriodChoice> choices = {
        {QT_TRANSLATE_NOOP("MspMainWidget", "Ultima ora"), CTILIB::PeriodLastHour},
        {QT_TRANSLATE_NOOP("MspMainWidget", "Oggi"), CTILIB::PeriodToday},
        {QT_TRANSLATE_NOOP("MspMainWidget", "Ieri"), CTILIB::PeriodYesterday},
        {QT_TRANSLATE_NOOP("MspMainWidget", "Settimana corrente"), CTILIB::PeriodThisWeek},
        {QT_TRANSLATE_NOOP("MspMainWidget", "Mese corrente"), CTILIB::PeriodThisMonth},
        {QT_TRANSLATE_NOOP("MspMainWidget", "Mese precedente"), CTILIB::PeriodPreviousMonth},
        {QT_TRANSLATE_NOOP("MspMainWidget", "Ultimi 30gg"), CTILIB::PeriodLast30Days},
        {QT_TRANSLATE_NOOP("MspMainWidget", "Ultimi 60gg"), CTILIB::PeriodLast60Days},
        {QT_TRANSLATE_NOOP("MspMainWidget", "Ultimi 90gg"), CTILIB::PeriodLast90Days},
    };
    return choices;
}

QList<PeriodRequest> periodRequests(int role, quint32 capabilities, int selectedType, const QDateTime &from,
                                    const QDateTime &to)
{
    QList<PeriodRequest> out;
    int type = selectedType;
    // An operator always gets today's figures, whatever period is chosen.
    if (role == RoleOperator)
        type = CTILIB::PeriodToday;
    else if (role != RoleSupervisor)
        return out;
    // The round trip through the type's string rejects any type the client does not know.
    if (CTILIB::periodTypeFromString(CTILIB::periodTypeToString(type)) == CTILIB::PeriodInvalid)
        return out;
    // The capability bit chooses the all-queues requests over requests naming the queues or
    // members.
    const bool all = capabilities & CapAllPeriodicStats;
    const PeriodRequest::Kind queuesKind = all ? PeriodRequest::AllQueues : PeriodRequest::Queues;
    const PeriodRequest::Kind operatorsKind = all ? PeriodRequest::AllOperators : PeriodRequest::Operators;
    if (role == RoleOperator) {
        // The operator's requests carry no bounds.
        out << PeriodRequest{queuesKind, CTILIB::PeriodToday, QDateTime(), QDateTime()}
            << PeriodRequest{operatorsKind, CTILIB::PeriodToday, QDateTime(), QDateTime()};
        return out;
    }
    out << PeriodRequest{queuesKind, type, from, to} << PeriodRequest{operatorsKind, type, from, to};
    // A supervisor also gets the last hour's queue figures unless that is the chosen period: Today
    // gives queues today, operators today, queues last hour.
    if (type != CTILIB::PeriodLastHour)
        out << PeriodRequest{queuesKind, CTILIB::PeriodLastHour, QDateTime(), QDateTime()};
    return out;
}

// Truncates: 12.9 gives 12; at least the int maximum gives the maximum.
int statSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    if (seconds >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(seconds);
}

QString minSecText(qint64 seconds)
{
    const qint64 s = qMax<qint64>(0, seconds);
    // Minutes are not capped at 59: 125 gives "02:05", 6000 gives "100:00".
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// 90061 s: 1 day, 25 - 24 = 1 hour, 1 minute, 1 second, shown "1g 1:01:01"; hours are not padded.
QString pauseAgeText(qint64 seconds)
{
    const qint64 s = qMax<qint64>(0, seconds);
    const qint64 days = s / 86400;
    const qint64 hours = s / 3600 - days * 24;
    const QString mm = QStringLiteral("%1").arg((s / 60) % 60, 2, 10, QLatin1Char('0'));
    const QString ss = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
    if (days < 1)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(mm, ss);
    return QStringLiteral("%1g %2:%3:%4").arg(days).arg(hours).arg(mm, ss);
}

// 0 gives 300, 5 gives 10, 60 stays 60.
int refreshIntervalSecs(quint16 configured)
{
    if (configured == 0)
        return 300;
    return qMax<int>(10, configured);
}

PauseTotals pauseTotals(const QueuePauseMap &map)
{
    PauseTotals t;
    for (const QMap<QString, bool> &accounts : map) {
        for (bool paused : accounts) {
            ++t.total;
            if (paused)
                ++t.paused;
        }
    }
    return t;
}

GlobalPause globalPause(int paused, int total)
{
    // Paused at or above total is AllPaused; 2 of 5 is PartlyPaused; 0 of 0 is AllActive.
    if (paused <= 0)
        return AllActive;
    if (paused < total)
        return PartlyPaused;
    return AllPaused;
}

// Counts the memberships whose state differs from `target`.
int pendingChanges(const QueuePauseMap &map, bool target)
{
    int n = 0;
    for (const QMap<QString, bool> &accounts : map) {
        for (bool paused : accounts) {
            if (paused != target)
                ++n;
        }
    }
    return n;
}

int gridColumns(int width, int margin, int horizontalSpacing, int boxWidth)
{
    // A cell is at least QueueBoxWidth plus the spacing (never negative): width 1000, margin 10,
    // spacing 20 give 980 / 380 = 2 columns.
    const int cell = qMax(QueueBoxWidth, boxWidth) + qMax(0, horizontalSpacing);
    return qMax(1, (width - 2 * margin) / cell);
}

int gridRows(int boxes, int columns)
{
    if (columns <= 0 || boxes <= 0)
        return 0;
    // Rounds up: 5 boxes in 2 columns need 3 rows; no columns or no boxes give 0.
    return boxes / columns + (boxes % columns ? 1 : 0);
}

// Rebuilt when the box count or the column count changed.
bool gridNeedsRebuild(int lastBoxes, int lastColumns, int boxes, int columns)
{
    return lastBoxes != boxes || lastColumns != columns;
}

} // namespace QueueRules
