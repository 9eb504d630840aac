/*
 * Keeps the queue model for one PBX session and turns the CTI library's queue reports into table
 * signals and main-window signals. beginSession() reads the session facts and opens the gate that
 * every followed report passes. endSession() stops the timers, closes the gate and calls forget()
 * to clear the model. Live reports (stats, membership, pause, waiting calls) update the model in
 * place; bursts are merged by single-shot timers, and a full stats request follows whenever a
 * change needs a table row that does not exist yet. Each full stats reply sets the table columns
 * and then asks again for period statistics, which fill per-queue figures while a four-way load
 * counter decides when loading has ended.
 */
#include "queuedata.h"

#include "base/globallogger.h"
#include "base/guiutils.h"
#include "ctilib.h"

#include <QLocale>

#include <utility>

namespace
{
// Indices into loadCounters and loadDone; one period report for a shown queue counts once for each
// of the four kinds.
enum LoadKind { LoadLost = 0, LoadServed = 1, LoadMwt = 2, LoadMct = 3 };
} // namespace

// Reports are queued: one posted before endSession() is dropped when it
// arrives.
template <typename Signal, typename... Args> void QueueData::follow(Signal signal, void (QueueData::*slot)(Args...))
{
    // The lambda checks sessionRunning when the queued call is delivered, not when it is posted,
    // so a report that was in flight before endSession() is dropped.
    connect(
        &ctiLib, signal, this,
        [this, slot](Args... args) {
            if (sessionRunning)
                (this->*slot)(args...);
        },
        Qt::QueuedConnection);
}

QueueData::QueueData(CtiLib &cti, const MctiExtenMap &extensions, QObject *parent)
    : QObject(parent), ctiLib(cti), extenDetails(extensions)
{
    setObjectName(QStringLiteral("queueData"));
    // The queue-list signal carries this map type, so it is registered here to let it travel
    // through queued connections.
    CTILIB::registerMetaTypes();
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    refreshTimer.setObjectName(QStringLiteral("queueStatsRefreshTimer"));
    refreshTimer.setParent(this);
    // This periodic timer has no interval yet; requestStatsNow() starts it with refreshSecs each
    // time it asks for stats.
    connect(&refreshTimer, &QTimer::timeout, this, &QueueData::refreshQueueStats);
    refreshCoalesceTimer.setObjectName(QStringLiteral("queueStatsCoalesceTimer"));
    refreshCoalesceTimer.setParent(this);
    refreshCoalesceTimer.setSingleShot(true);
    // Single-shot timer that merges a burst of membership changes into one stats request; see
    // requestFullRefresh().
    refreshCoalesceTimer.setInterval(300);
    connect(&refreshCoalesceTimer, &QTimer::timeout, this, &QueueData::refreshQueueStats);
    waitingTimer.setObjectName(QStringLiteral("waitingCallsDisplayTimer"));
    waitingTimer.setParent(this);
    waitingTimer.setSingleShot(true);
    // Single-shot timer that merges waiting-call events into one pass of showWaitingCalls().
    waitingTimer.setInterval(100);
    connect(&waitingTimer, &QTimer::timeout, this, &QueueData::showWaitingCalls);

    // The requests of period statistics and the client's queue reports.
    const auto q = Qt::QueuedConnection;
    // The period requests run on the library's thread through queued signals, so
    // requestPeriodicData() only emits them and never calls the library directly.
    connect(this, &QueueData::sigGetAllQueuePeriodicStats, &cti, &CtiLib::getAllQueuePeriodicStats, q);
    connect(this, &QueueData::sigGetAllOperatorPeriodicStats, &cti, &CtiLib::getAllQueueOperatorPeriodicStats, q);
    connect(this, &QueueData::sigGetQueuePeriodicStats, &cti, &CtiLib::getQueuePeriodicStats, q);
    connect(this, &QueueData::sigGetOperatorPeriodicStats, &cti, &CtiLib::getQueueOperatorPeriodicStats, q);
    follow(&CtiLib::sigAllQueuesStatsReceived, &QueueData::onQueueStatsRcvd);
    follow(&CtiLib::sigQueuePeriodicStatsReceived, &QueueData::onQueuePeriodicStatsRcvd);
    follow(&CtiLib::sigAllQueuesPeriodicStatsReceived, &QueueData::onAllQueuePeriodicStatsRcvd);
    follow(&CtiLib::sigQueueOperatorPeriodicStatsReceived, &QueueData::onOperatorPeriodicStatsRcvd);
    follow(&CtiLib::sigAllQueueOperatorsPeriodicStatsReceived, &QueueData::onAllOperatorPeriodicStatsRcvd);
    follow(&CtiLib::sigQueueMemberPauseChanged, &QueueData::onQueueMemberPauseChanged);
    follow(&CtiLib::sigQueueMemberAdded, &QueueData::onQueueMemberAdded);
    follow(&CtiLib::sigQueueMemberRemoved, &QueueData::onQueueMemberRemoved);
    follow(&CtiLib::sigQueueEvent, &QueueData::onQueueEvent);
    follow(&CtiLib::sigIdentitiesChanged, &QueueData::setIdentities);
}

QueueData::~QueueData() = default;

void QueueData::beginSession(const MctiConfig &config)
{
    // The session's refresh interval in seconds, as QueueRules derives it from the configured
    // timeout; requestStatsNow() multiplies it by 1000.
    refreshSecs = QueueRules::refreshIntervalSecs(config.queueStatsRefreshTimeoutSecs);
    queueModel.setOwnExtension(ctiLib.getUserExtension());
    capabilityWord = ctiLib.getPbxCapabilities();
    queueRole = ctiLib.getQueueRole();
    const QString names = config.queueNames;
    if (!names.isEmpty())
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Queue names in mcti.ini: " << names;
    else
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "No Queue names in mcti.ini";
    // The configured names become the filter that applyStats() uses for every stats reply in this
    // session.
    nameFilterList = QueueRules::nameFilter(names);
    // Set last, so that no followed report is handled before the facts above are in place.
    sessionRunning = true;
}

void QueueData::endSession()
{
    // The timers stop before the gate closes, so no refresh or waiting display fires into a
    // session that has ended.
    refreshTimer.stop();
    refreshCoalesceTimer.stop();
    waitingTimer.stop();
    waitingToShow.clear();
    statsGate.reset();
    peerListGate.reset();
    sessionRunning = false;
    // forget() emits tablesChanged and periodChanged, so views clear at once.
    forget();
}

void QueueData::forget()
{
    const QString ownExtension = queueModel.ownExtension();
    // The model is rebuilt from scratch, but the own extension is carried over so that comparisons
    // with it still work before the next beginSession().
    queueModel = QueueRules::QueueModel();
    queueModel.setOwnExtension(ownExtension);
    rowAccounts.clear();
    statsReceived = false;
    ownNames.clear();
    // Makes the next identity list count as the user's own names instead of a change to compare
    // against.
    firstIdentitiesPending = true;
    pauseMap.clear();
    queueFigures.clear();
    // The period goes back to the library's today period and leaves custom mode, so the next
    // session starts with default bounds.
    selectedPeriod = CTILIB::PeriodToday;
    customPeriod = false;
    periodStart = QDateTime();
    periodEnd = QDateTime();
    for (int i = 0; i < 4; ++i) {
        loadCounters[i] = 0;
        loadDone[i] = false;
    }
    emit tablesChanged();
    emit periodChanged();
    setLoading(false);
}

// Overrides the role, capabilities and extension that beginSession() read from the library.
void QueueData::setSessionFacts(int role, quint32 capabilities, const QString &extension)
{
    queueRole = role;
    capabilityWord = capabilities;
    queueModel.setOwnExtension(extension);
}

bool QueueData::connected() const
{
    // Requests go out only when both the session is open and the library reports a connection.
    return sessionRunning && ctiLib.isConnected();
}

// --- requests --------------------------------------------------------------------

void QueueData::requestStatsNow()
{
    if (!connected() || !QueueRules::isQueueRole(queueRole))
        return;
    // A merged refresh that is still pending is dropped, because this request covers it.
    refreshCoalesceTimer.stop();
    // Restarting the periodic timer makes the next automatic refresh count from this request; for
    // example, refreshSecs 30 gives 30000 ms.
    refreshTimer.start(refreshSecs * 1000);
    statsGate.request();
}

// Returns whether the request went out, so a caller can tell a request sent from one refused while
// disconnected.
bool QueueData::sendPeerListRequest()
{
    if (!connected())
        return false;
    ctiLib.getPeerList();
    return true;
}

bool QueueData::sendStatsRequest()
{
    // Only queue roles ask for stats; for other roles this returns false and sends nothing.
    if (!connected() || !QueueRules::isQueueRole(queueRole))
        return false;
    ctiLib.getAllQueuesStats();
    return true;
}

void QueueData::requestFullRefresh()
{
    // Membership events come in bursts: one request for the whole burst.
    if (!connected() || !QueueRules::isQueueRole(queueRole))
        return;
    // The timer is not restarted while it runs, so the first event fixes the deadline: events at
    // 0, 100 and 250 ms give one request at 300 ms.
    if (!refreshCoalesceTimer.isActive())
        refreshCoalesceTimer.start();
}

void QueueData::refreshQueueStats()
{
    requestStatsNow();
}

void QueueData::refreshStats()
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Refresh queue period statistics";
    // In custom mode the period's bounds are the user's, so only the data is requested again, with
    // the stored bounds; the load counters are zeroed first.
    if (customPeriod) {
        // The user's own bounds stay until he picks a period again.
        setLoading(false);
        requestPeriodicData();
        return;
    }
    // A chosen period is worked out again from the current time, so the bounds move forward at
    // each refresh.
    choosePeriod(selectedPeriod);
}

// --- live statistics -----------------------------------------------------------------

void QueueData::setIdentities(const IdentityList &list)
{
    if (!connected())
        return;
    QStringList names;
    for (const IdentityEntry &e : list)
        names << e.identifier;
    // A supervisor asks for the peer list on every identity list, even one that is the same as
    // before.
    if (queueRole == QueueRules::RoleSupervisor)
        peerListGate.request();
    // The first list after forget() is taken as it is; the queues are not rebuilt, and stats are
    // requested at once.
    if (firstIdentitiesPending) {
        ownNames = names;
        firstIdentitiesPending = false;
        setOwnQueues(queueModel.ownQueues);
        requestStatsNow();
        return;
    }
    // A repeated list with the same names in the same order changes nothing and requests nothing.
    if (names == ownNames)
        return;
    ownNames = names;
    queueModel.rebuildOwnQueues(ownNames);
    setOwnQueues(queueModel.ownQueues);
    requestStatsNow();
}

void QueueData::setOwnQueues(const QMap<QString, QString> &queues)
{
    // The pause states of queues the user left go with them.
    if (queues.isEmpty()) {
        pauseMap.clear();
    } else {
        for (auto it = pauseMap.begin(); it != pauseMap.end();) {
            if (!queues.contains(it.key()))
                it = pauseMap.erase(it);
            else
                ++it;
        }
    }
    emit sigUpdatedQueuesList(queues);
}

void QueueData::onQueueStatsRcvd(const QueueStatsList &list)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Got queue stats map";
    statsGate.answered();
    // applyStats() fills the model from the reply with the role, own names and name filter it
    // needs; the lines below then build the layout from it.
    queueModel.applyStats(list, queueRole, ownNames, nameFilterList, &extenDetails);
    statsReceived = true;
    // The queue table's columns: the queues by name.
    std::sort(queueModel.queueNames.begin(), queueModel.queueNames.end());
    for (int c = 0; c < queueModel.queueNames.size(); ++c) {
        auto it = queueModel.queues.find(queueModel.queueIdOf(queueModel.queueNames.at(c)));
        if (it != queueModel.queues.end())
            it->column = c;
    }
    // Rows exist only for accounts with at least one membership; later membership events check
    // this set before they change a row.
    rowAccounts.clear();
    for (auto it = queueModel.memberQueues.cbegin(); it != queueModel.memberQueues.cend(); ++it) {
        if (!it.value().isEmpty())
            rowAccounts.insert(it.key());
    }
    setOwnQueues(queueModel.ownQueues);
    emit tablesChanged();
    // Waiting calls are announced in column order; announceQueueCalls() skips queues that have no
    // column or are stale.
    for (const QString &name : qAsConst(queueModel.queueNames)) {
        const auto q = queueModel.queues.constFind(queueModel.queueIdOf(name));
        if (q != queueModel.queues.constEnd())
            announceQueueCalls(*q);
    }
    announceTotals();
    // Stale queues are left out, so their members report no calls or pause states.
    for (auto q = queueModel.queues.cbegin(); q != queueModel.queues.cend(); ++q) {
        if (q->stale)
            continue;
        for (const QueueUserStatus &m : q->members)
            announceMember(m, q.key());
    }
    // Every full reply also asks again for period statistics, which keeps period figures in line
    // with the new columns.
    refreshStats();
}

void QueueData::announceQueueCalls(const QueueStatus &q)
{
    if (q.column < 0 || q.stale)
        return;
    // The waiting-calls signal goes out only for queues that have the user's own extension as a
    // member; the totals cover every queue.
    if (queueModel.hasOwnExtensionMember(q.id))
        emit sigQueueCallsStatsUpdated(q.id, int(q.waitingCount), q.oldestCallTime);
}

void QueueData::announceTotals()
{
    // The argument picks the total: false counts over all queues, true counts only local ones, as
    // waitingTotal() decides.
    emit sigGlobalAllQueuesCallsCountUpdated(queueModel.waitingTotal(false));
    emit sigLocalAllQueuesCallsCountUpdated(queueModel.waitingTotal(true));
}

void QueueData::announceMember(const QueueUserStatus &member, const QString &queueId)
{
    // Completed calls and last call are reported only for the user's own extension; pause states
    // are reported for any member whose id is one of the own names.
    if (member.extension == queueModel.ownExtension()) {
        emit sigUpdatedOperatorCompletedCalls(queueId, member.memberId, member.completedCalls);
        emit sigUpdatedLastCall(queueId, member.lastCall);
    }
    if (ownNames.contains(member.memberId)) {
        pauseMap[queueId][member.memberId] = member.paused;
        emit sigQueueMemberPauseChange(queueId, member.memberId, member.lastPauseChange, member.paused);
    }
}

QString QueueData::resolveQueueName(const QString &id) const
{
    // An unknown id gives the name of a default-built status.
    return queueModel.queues.value(id).name;
}

QString QueueData::resolveQueueId(const QString &name) const
{
    return queueModel.queueIdOf(name);
}

QueueStatus QueueData::queueInfo(const QString &name) const
{
    const QString qid = resolveQueueId(name);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Q with name" << name << " resolved to qid: " << qid;
    const auto it = queueModel.queues.constFind(qid);
    // A stale queue is treated as unknown, and the caller gets a default-built status.
    if (it != queueModel.queues.constEnd() && !it->stale) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Retrieving info about Q " << qid;
        return *it;
    }
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "There is no info about Q: " << qid;
    return QueueStatus();
}

void QueueData::onQueueEvent(const QueueEvent &event)
{
    auto it = queueModel.queues.find(event.queueId);
    if (it == queueModel.queues.end())
        return;
    // A negative count is clamped to 0 before the unsigned cast; with no call waiting the oldest
    // call time is cleared.
    it->waitingCount = quint32(qMax(0, event.waitingCalls));
    it->oldestCallTime = event.waitingCalls >= 1 ? event.oldestCallTime : QDateTime();
    // Only the model changes now; views and signals hear of it after the 100 ms window, once for
    // each queue, whatever the number of events.
    waitingToShow.insert(event.queueId);
    if (!waitingTimer.isActive())
        waitingTimer.start();
}

void QueueData::showWaitingCalls()
{
    // The set is swapped out before emitting, so events that arrive while the signals run go into
    // a new set and a later pass.
    const QSet<QString> ids = std::exchange(waitingToShow, {});
    for (const QString &id : ids) {
        const auto q = queueModel.queues.constFind(id);
        if (q == queueModel.queues.constEnd())
            continue;
        emit waitingChanged(id);
        announceQueueCalls(*q);
    }
    // Totals are announced once per pass, even when every queued id has gone from the model.
    announceTotals();
}

// --- operators ---------------------------------------------------------------------

void QueueData::recountOperators(const QString &queueId)
{
    auto it = queueModel.queues.find(queueId);
    if (it == queueModel.queues.end())
        return;
    // All four counts are rebuilt from the members, not adjusted, so an error from an earlier
    // moveCount() does not carry over.
    const QueueRules::OperatorCounts counts = QueueRules::countMembers(it->members, &extenDetails);
    it->availableCount = counts.available;
    it->busyCount = counts.busy;
    it->pausedCount = counts.paused;
    it->unregisteredCount = counts.unregistered;
    // The warning fires when some member fell into no counted class, or into more than one.
    if (counts.total() != it->members.size())
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Operators count is not correct";
    emit operatorCountsChanged(queueId);
}

void QueueData::onOperatorStatusChanged(const QString &extension)
{
    // Extensions that are not in the extension map, and extensions with no queue accounts, are
    // ignored.
    if (!extenDetails.contains(extension))
        return;
    const QStringList accounts = queueModel.extensionMembers.value(extension);
    if (accounts.isEmpty())
        return;
    // An extension can hold several accounts in one queue; the set makes each queue recounted
    // once.
    QSet<QString> queuesToCount;
    for (const QString &account : accounts) {
        for (const QString &qid : queueModel.memberQueues.value(account))
            queuesToCount.insert(qid);
    }
    emit operatorStatusChanged(extension);
    for (const QString &qid : qAsConst(queuesToCount))
        recountOperators(qid);
}

void QueueData::onQueueMemberPauseChanged(const QueueMember &member, bool isPaused)
{
    // The time of the change is the local clock when the report is handled, not a time from the
    // PBX.
    const QDateTime now = QDateTime::currentDateTime();
    auto q = queueModel.queues.find(member.queueId);
    bool known = false;
    if (q != queueModel.queues.end()) {
        const auto m = q->members.find(member.account);
        if (m != q->members.end()) {
            known = true;
            // The member's count class is taken before and after the change, and moveCount() moves
            // one unit between them instead of recounting the queue.
            const QueueRules::CountClass before = QueueRules::classify(*m, &extenDetails);
            m->paused = isPaused;
            m->lastPauseChange = now;
            const QueueRules::CountClass after = QueueRules::classify(*m, &extenDetails);
            QueueRules::moveCount(*q, &before, &after);
            emit operatorCountsChanged(member.queueId);
        }
    }
    if (known)
        emit memberChanged(member.queueId, member.account);
    // The pause map and main-window signal are updated for the user's own accounts even when the
    // model does not know the membership.
    if (ownNames.contains(member.account)) {
        pauseMap[member.queueId][member.account] = isPaused;
        emit sigQueueMemberPauseChange(member.queueId, member.account, now, isPaused);
    }
}

void QueueData::onQueueMemberAdded(const QueueMember &member)
{
    // The account's queue list is updated even for a queue the model lacks, and a repeated add
    // does not list the queue twice.
    QStringList &ids = queueModel.memberQueues[member.account];
    if (!ids.contains(member.queueId))
        ids << member.queueId;
    auto q = queueModel.queues.find(member.queueId);
    if (q != queueModel.queues.end()) {
        queueModel.queueMembers[member.queueId].insert(member.account);
        queueModel.memberExtension[member.account] = member.exten;
        QStringList &em = queueModel.extensionMembers[member.exten];
        if (!em.contains(member.account))
            em << member.account;
        const auto known = q->members.constFind(member.account);
        const bool wasMember = known != q->members.constEnd();
        // For a new member the before class is unused: moveCount() gets null and only adds to the
        // after class.
        const QueueRules::CountClass before =
            wasMember ? QueueRules::classify(*known, &extenDetails) : QueueRules::Unregistered;
        QueueUserStatus &entry = queueModel.putMember(*q, member.account, member.exten);
        entry.penalty = member.penalty;
        entry.lastPauseChange = QDateTime::currentDateTime();
        entry.paused = false;
        // Any non-zero member type is stored as 1.
        entry.memberType = member.memberType != 0 ? 1 : 0;
        // The main window hears of members whose extension it knows.
        const auto found = extenDetails.constFind(member.exten);
        if (found != extenDetails.constEnd()) {
            entry.name = found->name;
            // Only the user's own memberships make the global pause state.
            if (ownNames.contains(member.account))
                pauseMap[member.queueId][member.account] = false;
            emit sigQueueMemberAdded(member.queueId, member.account, member.penalty);
        }
        const QueueRules::CountClass after = QueueRules::classify(entry, &extenDetails);
        QueueRules::moveCount(*q, wasMember ? &before : nullptr, &after);
        emit operatorCountsChanged(member.queueId);
        // Without a row for the account, or when the queue has no column or is stale, the table
        // cannot show the member, so a merged full refresh is requested.
        if (!rowAccounts.contains(member.account) || q->column < 0 || q->stale) {
            // A new operator row is needed: the next full reply brings it.
            requestFullRefresh();
        } else {
            // The same reports as announceMember() for an existing row, so the main window sees
            // the new membership straight away.
            if (entry.extension == queueModel.ownExtension()) {
                emit sigUpdatedOperatorCompletedCalls(member.queueId, entry.memberId, entry.completedCalls);
                emit sigUpdatedLastCall(member.queueId, entry.lastCall);
            }
            if (ownNames.contains(entry.memberId)) {
                pauseMap[member.queueId][entry.memberId] = entry.paused;
                emit sigQueueMemberPauseChange(member.queueId, entry.memberId, entry.lastPauseChange, entry.paused);
            }
            emit memberChanged(member.queueId, member.account);
        }
    }
    // An own account joining a queue that is not yet an own queue adds it, under the model's name
    // for that queue, and asks for a refresh.
    if (ownNames.contains(member.account) && !queueModel.ownQueues.contains(member.queueId)) {
        queueModel.ownQueues.insert(member.queueId, queueModel.queues.value(member.queueId).name);
        setOwnQueues(queueModel.ownQueues);
        requestFullRefresh();
    }
}

void QueueData::onQueueMemberRemoved(const QueueMember &member)
{
    // Becomes true only when this removal empties the account's whole list of queues.
    bool lastMembership = false;
    if (queueModel.memberQueues.contains(member.account)) {
        QStringList &ids = queueModel.memberQueues[member.account];
        ids.removeAll(member.queueId);
        if (ids.isEmpty()) {
            queueModel.memberQueues.remove(member.account);
            lastMembership = true;
        }
        // Only an account that still had memberships reaches this; its queue leaves the own
        // queues.
        if (ownNames.contains(member.account)) {
            queueModel.ownQueues.remove(member.queueId);
            setOwnQueues(queueModel.ownQueues);
            requestFullRefresh();
        }
    }
    auto q = queueModel.queues.find(member.queueId);
    // An unknown queue needs a full reply to become consistent, so nothing else is changed here.
    if (q == queueModel.queues.end()) {
        requestFullRefresh();
        return;
    }
    queueModel.queueMembers[member.queueId].remove(member.account);
    const auto m = q->members.find(member.account);
    if (m != q->members.end()) {
        const QueueRules::CountClass before = QueueRules::classify(*m, &extenDetails);
        queueModel.removeMember(*q, m);
        // With a null after class, moveCount() only takes one unit from the member's old class.
        QueueRules::moveCount(*q, &before, nullptr);
    }
    // The main window hears of it when the account left its last queue.
    if (lastMembership) {
        // The pause entry, like the removal signal, goes only when the account has no queue left;
        // otherwise it stays until the next setOwnQueues().
        auto paused = pauseMap.find(member.queueId);
        if (paused != pauseMap.end())
            paused->remove(member.account);
        emit sigQueueMemberRemoved(member.queueId, member.account);
    }
    emit operatorCountsChanged(member.queueId);
    // With no visible row there is nothing to remove in the table; the full refresh puts the
    // tables back in order.
    if (!rowAccounts.contains(member.account) || q->column < 0 || q->stale) {
        requestFullRefresh();
        return;
    }
    emit memberRemoved(member.queueId, member.account);
    // A row left without memberships stays, empty, until the next rebuild
    // (asked for here) leaves it out.
    if (lastMembership)
        requestFullRefresh();
}

// --- period statistics -------------------------------------------------------------

QString QueueData::periodText(const QDateTime &bound)
{
    // The default locale names the weekday; the rest of the pattern gives day/month/year and
    // 24-hour time.
    return QLocale().toString(bound, QStringLiteral("ddd dd/MM/yy hh:mm"));
}

void QueueData::choosePeriod(int value)
{
    customPeriod = false;
    selectedPeriod = value;
    // The value goes through the library's text form and back; a result of -1 is refused, after
    // selectedPeriod has already taken the value.
    const int type = CTILIB::periodTypeFromString(CTILIB::periodTypeToString(value));
    if (type == -1) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Got invalid period...";
        return;
    }
    // Value 10 passes the check but stops here: the bounds stay and nothing is requested.
    if (value == 10)
        return;
    QDateTime from;
    QDateTime to;
    // The bounds are taken from the current time for the given period type; on failure the old
    // bounds and figures stay.
    if (!GuiUtils::datesFromPeriod(CTILIB::PeriodType(value), &from, &to)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                   << "Unable to get start and end date from period... Is it invalid maybe?";
        return;
    }
    periodStart = from;
    periodEnd = to;
    periodTaken();
}

void QueueData::setCustomPeriod(const QDateTime &from, const QDateTime &to)
{
    // The chosen period type stays: its next choice is the user's and counts.
    customPeriod = true;
    periodStart = from;
    periodEnd = to;
    periodTaken();
}

void QueueData::periodTaken()
{
    const QString fromText = periodText(periodStart);
    const QString toText = periodText(periodEnd);
    emit periodChanged();
    emit sigStatsPeriodChanged(fromText, toText);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Changing Period: from " << fromText << " to " << toText;
    // The counters are zeroed before the request sets loading, so the new replies count from zero.
    setLoading(false);
    requestPeriodicData();
}

void QueueData::setLoading(bool on)
{
    if (!on) {
        for (int i = 0; i < 4; ++i) {
            loadCounters[i] = 0;
            loadDone[i] = false;
        }
    }
    if (loading == on)
        return;
    loading = on;
    emit loadingChanged(on);
}

void QueueData::requestPeriodicData()
{
    if (!connected())
        return;
    // QueueRules decides, from the role and capability word, which requests go out; an empty list
    // means the period cannot be requested.
    const QList<QueueRules::PeriodRequest> requests =
        QueueRules::periodRequests(queueRole, capabilityWord, selectedPeriod, periodStart, periodEnd);
    if (requests.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Got invalid period...";
        return;
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Request periodic data from MCtiserver for period"
                            << CTILIB::periodTypeToString(requests.first().type);
    // Loading is set before the signals are emitted, so no reply can arrive before it.
    setLoading(true);
    // Queue ids and members are taken once, from the live queues only, and shared by every request
    // in this pass.
    const QStringList ids = queueModel.liveQueueIds();
    const QMap<QString, QStringList> members = queueModel.liveQueueMembers();
    for (const QueueRules::PeriodRequest &r : requests) {
        const auto type = CTILIB::PeriodType(r.type);
        switch (r.kind) {
        case QueueRules::PeriodRequest::AllQueues:
            emit sigGetAllQueuePeriodicStats(type, r.from, r.to);
            break;
        case QueueRules::PeriodRequest::AllOperators:
            emit sigGetAllOperatorPeriodicStats(type, r.from, r.to);
            break;
        case QueueRules::PeriodRequest::Queues:
            emit sigGetQueuePeriodicStats(ids, type, r.from, r.to);
            break;
        case QueueRules::PeriodRequest::Operators:
            emit sigGetOperatorPeriodicStats(members, type, r.from, r.to);
            break;
        }
    }
}

void QueueData::onAllQueuePeriodicStatsRcvd(const QueuePeriodicStatsList &list)
{
    // A list for the selected period clears the period figures, and a list for period type 0
    // clears the last-hour figures, before the entries are applied.
    resetQueueFigures(list.periodType == selectedPeriod, list.periodType == 0);
    for (const QueuePeriodicStats &s : list.stats)
        onQueuePeriodicStatsRcvd(s);
}

void QueueData::onQueuePeriodicStatsRcvd(const QueuePeriodicStats &s)
{
    logLine(UNQL::LOG_DBG_ALL) << Q_FUNC_INFO << "Got queue periodic stats for queueId" << s.queueId << "and period"
                               << CTILIB::periodTypeToString(s.periodType);
    if (s.periodType == -1) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Got invalid period...";
        return;
    }
    const auto it = queueModel.queues.constFind(s.queueId);
    if (it == queueModel.queues.constEnd()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Queue" << s.queueId << "not found into queue status map";
        return;
    }
    // Figures and load counts are kept only for queues that are in the table.
    const bool shown = it->column >= 0 && !it->stale;
    // A type-0 report fills only the last-hour mean wait; if selectedPeriod is also 0, the block
    // below runs for the same report.
    if (s.periodType == 0 && shown) {
        Figures &f = queueFigures[s.queueId];
        f.lastHour = true;
        f.lastHourMeanWait = QueueRules::statSeconds(s.servedMeanWait);
        emit figuresChanged(s.queueId);
    }
    // The main-window signal goes out even for queues that are not shown, with counts clamped to 0
    // and times in seconds.
    if (s.periodType == selectedPeriod) {
        Figures &f = queueFigures[s.queueId];
        f.period = true;
        f.served = qMax(0, s.servedCalls);
        f.meanWait = QueueRules::statSeconds(s.servedMeanWait);
        f.meanTalk = QueueRules::statSeconds(s.servedMeanConversation);
        f.lost = qMax(0, s.lostCalls);
        f.lostMeanWait = QueueRules::statSeconds(s.lostMeanWait);
        emit sigQueuePeriodicStatsUpdated(s.queueId, f.served, f.meanWait, f.meanTalk, f.lost, f.lostMeanWait);
        if (!shown)
            return;
        emit figuresChanged(s.queueId);
        // One report for a shown queue counts once for each of the four kinds, so the kinds finish
        // together.
        for (int kind : {LoadServed, LoadMwt, LoadMct, LoadLost})
            countLoaded(kind);
    } else if (s.periodType != 0) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Got stats for a different period... skip it. Selected:"
                               << CTILIB::periodTypeToString(selectedPeriod)
                               << "- got:" << CTILIB::periodTypeToString(s.periodType);
    }
}

void QueueData::countLoaded(int which)
{
    ++loadCounters[which];
    // A kind is done when its counter equals the number of queue names: with 3 names, the third
    // report completes it; further reports do not set it again.
    if (loadCounters[which] == queueModel.queueNames.size())
        loadDone[which] = true;
    // Loading ends only while it is on and all four kinds are done.
    if (loading && loadDone[0] && loadDone[1] && loadDone[2] && loadDone[3])
        setLoading(false);
}

void QueueData::resetQueueFigures(bool period, bool lastHour)
{
    // A reply for neither period type leaves the figures as they are.
    if (!period && !lastHour)
        return;
    for (const QueueStatus &q : qAsConst(queueModel.queues)) {
        if (q.id.isEmpty() || q.column < 0 || q.stale)
            continue;
        // Counts read 0, times 00:00, as a reply of zeros would show them.
        Figures &f = queueFigures[q.id];
        if (lastHour) {
            f.lastHour = true;
            f.lastHourMeanWait = 0;
        }
        if (period) {
            // The period figures are reset while the last-hour wait is kept, because the two come
            // from separate replies.
            const bool lastHourFigures = f.lastHour;
            const int lastHourWait = f.lastHourMeanWait;
            f = Figures();
            f.period = true;
            f.lastHour = lastHourFigures;
            f.lastHourMeanWait = lastHourWait;
            emit sigQueuePeriodicStatsUpdated(q.id, 0, 0, 0, 0, 0);
        }
        emit figuresChanged(q.id);
    }
    // Ends loading and zeroes the load counters even when the loop found no shown queue.
    setLoading(false);
}

void QueueData::onAllOperatorPeriodicStatsRcvd(const QueueOperatorPeriodicStatsList &list)
{
    resetOperatorFigures();
    for (const QueueOperatorPeriodicStats &s : list)
        onOperatorPeriodicStatsRcvd(s);
}

void QueueData::resetOperatorFigures()
{
    // Every member of every queue is cleared, shown or not, before the new figures come in.
    for (QueueStatus &q : queueModel.queues) {
        for (QueueUserStatus &m : q.members) {
            m.completedCalls = 0;
            m.lastCall = QDateTime();
        }
    }
    emit operatorFiguresReset();
    // The main window hears of one reset for each own queue.
    for (auto it = queueModel.ownQueues.cbegin(); it != queueModel.ownQueues.cend(); ++it)
        emit sigResetOperatorStats(it.key());
    setLoading(false);
}

void QueueData::onOperatorPeriodicStatsRcvd(const QueueOperatorPeriodicStats &s)
{
    logLine(UNQL::LOG_DBG_ALL) << Q_FUNC_INFO << "Got operator periodic stats for queueId" << s.queueId
                               << "and operator" << s.memberId << "and period"
                               << CTILIB::periodTypeToString(s.periodType);
    if (s.periodType == -1) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Got invalid period...";
        return;
    }
    // Besides the selected period, an operator also accepts period type 1.
    if (s.periodType != selectedPeriod && !(queueRole == QueueRules::RoleOperator && s.periodType == 1)) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Got stats for a different period... skip it. Selected:"
                               << CTILIB::periodTypeToString(selectedPeriod)
                               << "- got:" << CTILIB::periodTypeToString(s.periodType);
        return;
    }
    auto it = queueModel.queues.find(s.queueId);
    if (it == queueModel.queues.end()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Queue" << s.queueId << "not found into queue status map";
        return;
    }
    updateOperatorStats(*it, s.memberId, s.servedCalls, s.lastCall);
}

void QueueData::updateOperatorStats(QueueStatus &status, const QString &memberId, int served, const QDateTime &lastCall)
{
    auto m = status.members.find(memberId);
    // A member the model does not know is logged and skipped; its figures are not kept.
    if (m == status.members.end()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Operator" << memberId << "not found into status map of queue"
                                   << status.id;
        return;
    }
    m->completedCalls = served;
    m->lastCall = lastCall;
    // The main window hears only of the user's own extension; the tables hear of every update.
    if (m->extension == queueModel.ownExtension()) {
        emit sigUpdatedOperatorCompletedCalls(status.id, memberId, m->completedCalls);
        emit sigUpdatedLastCall(status.id, lastCall);
    }
    emit memberChanged(status.id, memberId);
}
