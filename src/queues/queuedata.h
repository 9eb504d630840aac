// The queues of a session as data, without a window: what the PBX reports
// about them (the statistics with their members, the waiting calls, the
// figures of the chosen period, the pause states of the user's memberships).
// It follows the client's reports while its session runs, asks the PBX for
// the statistics (one request on its way at a time, membership bursts folded
// into one) and tells what changed. The supervisor panel and the queues tab
// are views of it, built when first shown: they read what is here and follow
// it from then on; the main window's queue status line, its counters and the
// local API read it too.
#pragma once

#include "base/mcticonfig.h"
#include "base/requestgate.h"
#include "ctilibtypes.h"
#include "directory/mctiextendetails.h"
#include "queuerules.h"
#include "queuestatus.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class CtiLib;

class QueueData : public QObject
{
    Q_OBJECT
public:
    // `cti`: the client whose queue reports are followed and which the
    // statistics are asked of. `extensions`: the extension records the
    // directory keeps up to date (names, busy lamps). Both outlive this object.
    QueueData(CtiLib &cti, const MctiExtenMap &extensions, QObject *parent = nullptr);
    ~QueueData() override;

    // The session that has just started: the facts of the log-in are read
    // from the client, `config` gives the refresh period and the queue
    // names, and the client's reports are followed from now on.
    void beginSession(const MctiConfig &config);
    // The session ended: everything is forgotten and no report is followed
    // or request sent until the next beginSession().
    void endSession();
    bool isSessionRunning() const { return sessionRunning; }
    // Whether requests may go to the PBX: the session runs and the client is
    // logged in.
    bool connected() const;

    // The facts a client gives at binding, for data without one (tools,
    // benchmarks) or to override them.
    void setSessionFacts(int role, quint32 capabilityWord, const QString &extension);
    void setOwnIdentityNames(const QStringList &names) { ownNames = names; }
    // How long membership events are gathered before one statistics request.
    void setRefreshCoalesceMs(int ms) { refreshCoalesceTimer.setInterval(ms); }

    const QueueRules::QueueModel &model() const { return queueModel; }
    const MctiExtenMap &extensions() const { return extenDetails; }
    int role() const { return queueRole; }
    quint32 capabilities() const { return capabilityWord; }
    QStringList ownIdentityNames() const { return ownNames; }
    QStringList queueNameFilter() const { return nameFilterList; }
    int refreshIntervalSecs() const { return refreshSecs; }
    // Statistics asked for and not yet in: their answer rebuilds the tables.
    bool statsPending() const
    {
        return statsGate.isInFlight() || statsGate.isQueued() || refreshCoalesceTimer.isActive();
    }
    // A statistics reply came in this session: the tables have columns.
    bool hasStatistics() const { return statsReceived; }
    // Accounts that have a row in the operators table: those with a
    // membership at the last statistics reply.
    const QSet<QString> &listedAccounts() const { return rowAccounts; }

    QString resolveQueueName(const QString &id) const;
    QString resolveQueueId(const QString &name) const;
    // A live queue's record by name; an empty record for an unknown or stale
    // queue.
    QueueStatus queueInfo(const QString &name) const;

    // --- the period of the figures
    // The period chosen (a CTILIB::PeriodType); "today" until one is chosen.
    int periodType() const { return selectedPeriod; }
    // The bounds are the user's own, not the chosen period's.
    bool isCustomPeriod() const { return customPeriod; }
    QDateTime periodFrom() const { return periodStart; }
    QDateTime periodTo() const { return periodEnd; }
    // A bound as it is shown, the day named in the interface language.
    static QString periodText(const QDateTime &bound);
    // The figures of the period are asked for and not all in.
    bool isLoading() const { return loading; }
    // A period chosen: its bounds, and its figures asked for.
    void choosePeriod(int type);
    // Bounds of the user's own, kept until a period is chosen again.
    void setCustomPeriod(const QDateTime &from, const QDateTime &to);

    // A queue's figures as the supervisor's queue table shows them; a part not
    // known yet shows nothing.
    struct Figures {
        bool period = false; // the chosen period's figures are known
        int served = 0;
        int meanWait = 0; // seconds
        int meanTalk = 0; // seconds
        int lost = 0;
        int lostMeanWait = 0;  // seconds
        bool lastHour = false; // the last hour's mean wait is known
        int lastHourMeanWait = 0;
    };
    Figures figures(const QString &queueId) const { return queueFigures.value(queueId); }

    // --- the user's own memberships
    // queue id -> account -> paused, for the user's accounts.
    const QueueRules::QueuePauseMap &ownPauseMap() const { return pauseMap; }

public slots:
    // Asks for the statistics now (and restarts the periodic refresh).
    void refreshQueueStats();
    // Asks for the period's figures again: the chosen period's bounds anew, or
    // the user's own.
    void refreshStats();
    void onQueueStatsRcvd(const QueueStatsList &list);
    void setIdentities(const IdentityList &list);
    void onQueueEvent(const QueueEvent &event);
    // The busy lamp of `extension` changed in the extension records.
    void onOperatorStatusChanged(const QString &extension);
    void onQueueMemberPauseChanged(const QueueMember &member, bool isPaused);
    void onQueueMemberAdded(const QueueMember &member);
    void onQueueMemberRemoved(const QueueMember &member);
    void requestPeriodicData();
    void onAllQueuePeriodicStatsRcvd(const QueuePeriodicStatsList &list);
    void onQueuePeriodicStatsRcvd(const QueuePeriodicStats &stats);
    void onAllOperatorPeriodicStatsRcvd(const QueueOperatorPeriodicStatsList &list);
    void onOperatorPeriodicStatsRcvd(const QueueOperatorPeriodicStats &stats);

signals:
    // Requests of period figures, to the client.
    void sigGetAllQueuePeriodicStats(CTILIB::PeriodType period, QDateTime from, QDateTime to);
    void sigGetAllOperatorPeriodicStats(CTILIB::PeriodType period, QDateTime from, QDateTime to);
    void sigGetQueuePeriodicStats(const QStringList &queueIds, CTILIB::PeriodType period, QDateTime from, QDateTime to);
    void sigGetOperatorPeriodicStats(const QMap<QString, QStringList> &queueMembers, CTILIB::PeriodType period,
                                     QDateTime from, QDateTime to);

    // What the main window and the queues tab follow.
    void sigStatsPeriodChanged(QString from, QString to);
    void sigQueueMemberAdded(QString queueId, QString account, int penalty);
    void sigQueueMemberRemoved(QString queueId, QString account);
    void sigQueueMemberPauseChange(QString queueId, QString account, QDateTime lastChange, bool paused);
    void sigGlobalAllQueuesCallsCountUpdated(int count);
    void sigLocalAllQueuesCallsCountUpdated(int count);
    void sigUpdatedQueuesList(const QMap<QString, QString> &queues);
    void sigQueuePeriodicStatsUpdated(QString queueId, int servedCallCount, double servedMwt, double servedMct,
                                      int missedCallCount, double missedMwt);
    void sigResetOperatorStats(QString queueId);
    void sigUpdatedOperatorCompletedCalls(QString queueId, QString memberId, int count);
    void sigUpdatedLastCall(QString queueId, QDateTime lastCall);
    void sigQueueCallsStatsUpdated(QString queueId, int callsCount, QDateTime longestHoldTime);

    // What the supervisor panel follows.
    // A statistics reply (or the session's end) changed the queues and their
    // members: the tables are built again.
    void tablesChanged();
    // A queue's waiting calls (a burst of events tells each queue once).
    void waitingChanged(const QString &queueId);
    // A queue's operator counts.
    void operatorCountsChanged(const QString &queueId);
    // The busy lamp of an extension's accounts.
    void operatorStatusChanged(const QString &extension);
    // A member's record in a queue (new, paused or resumed, new figures).
    void memberChanged(const QString &queueId, const QString &account);
    // A membership ended.
    void memberRemoved(const QString &queueId, const QString &account);
    // Every member's figures went back to none.
    void operatorFiguresReset();
    // A queue's figures (figures()).
    void figuresChanged(const QString &queueId);
    // The period's bounds (periodFrom(), periodTo(), isCustomPeriod()).
    void periodChanged();
    void loadingChanged(bool loading);

private:
    // A report of the client reaches `slot` while the session runs.
    template <typename Signal, typename... Args> void follow(Signal signal, void (QueueData::*slot)(Args...));
    bool sendStatsRequest();
    bool sendPeerListRequest();
    void requestStatsNow();
    void requestFullRefresh();
    void showWaitingCalls();
    void announceQueueCalls(const QueueStatus &q);
    void announceTotals();
    void announceMember(const QueueUserStatus &member, const QString &queueId);
    void setOwnQueues(const QMap<QString, QString> &queues);
    void setLoading(bool on);
    // The period just set: told, and its figures asked for.
    void periodTaken();
    void countLoaded(int which);
    void resetQueueFigures(bool period, bool lastHour);
    void resetOperatorFigures();
    void updateOperatorStats(QueueStatus &status, const QString &memberId, int served, const QDateTime &lastCall);
    void recountOperators(const QString &queueId);
    void forget();

    CtiLib &ctiLib;
    const MctiExtenMap &extenDetails;
    bool sessionRunning = false; // from beginSession() until endSession()

    QueueRules::QueueModel queueModel;
    QSet<QString> rowAccounts;
    bool statsReceived = false;
    QStringList ownNames;
    QStringList nameFilterList;
    int queueRole = 0;
    quint32 capabilityWord = 0;
    int refreshSecs = 300;
    bool firstIdentitiesPending = true;
    QueueRules::QueuePauseMap pauseMap;

    int selectedPeriod = CTILIB::PeriodToday;
    bool customPeriod = false;
    QDateTime periodStart;
    QDateTime periodEnd;
    QMap<QString, Figures> queueFigures;
    bool loading = false;
    int loadCounters[4] = {0, 0, 0, 0};
    bool loadDone[4] = {false, false, false, false};

    QTimer refreshTimer;
    QTimer refreshCoalesceTimer;
    // Waiting calls changed by queue events, told together a moment later: a
    // burst of waiting-call updates tells the last figures of each queue, and
    // the totals, once.
    QTimer waitingTimer;
    QSet<QString> waitingToShow;
    // The statistics request: one on its way until its reply, one waiting.
    RequestGate statsGate{QStringLiteral("Queue statistics request"), [this] { return sendStatsRequest(); },
                          RequestGate::Timing{20000, 1000}};
    // The peer list has no reply: at most one every 10 s, however often
    // identity lists come.
    RequestGate peerListGate{QStringLiteral("Peer list request"), [this] { return sendPeerListRequest(); },
                             RequestGate::Timing{10000, 0, false}};
};
