// The queues' data without a window: what a session's reports leave in it
// (the model, the columns, the user's own queues and pause states, the
// period's figures) and what it tells its views and the main window.
#include "base/guiutils.h"
#include "ctilib.h"
#include "queues/queuedata.h"
#include "testmain.h"

#include <QSignalSpy>

#include <limits>

namespace
{
// Member id and extension are both `id`, so the fixture's extension map matches the member by the
// same number. The member is unpaused unless asked.
QueueStatsMember member(const QString &id, bool paused = false)
{
    QueueStatsMember m;
    m.memberId = id;
    m.extension = id;
    m.paused = paused;
    return m;
}

// `waiting` is the queue's waiting-call count; the tests add it across queues, so officeReply
// totals 5 + 2 = 7.
QueueStats queue(const QString &id, const QString &name, const QList<QueueStatsMember> &members, int waiting)
{
    QueueStats q;
    q.queueId = id;
    q.queueName = name;
    q.members = members;
    q.waitingCalls = waiting;
    return q;
}

// "Vendite" comes first in the reply, "Supporto" first by name.
QueueStatsList officeReply()
{
    // Account 201 is in both queues, so with 201 as the user's identity both become the user's.
    // 202 is the only paused member, and only in Supporto.
    return {queue("601", "Vendite", {member("201"), member("204")}, 5),
            queue("600", "Supporto", {member("201"), member("202", true), member("203")}, 2)};
}

// The extension is set equal to the account, as the reply's members have it.
QueueMember memberEvent(const char *queueId, const char *account)
{
    QueueMember m;
    m.queueId = QString::fromLatin1(queueId);
    m.account = QString::fromLatin1(account);
    m.exten = m.account;
    m.memberType = 1;
    return m;
}

// The user's pause states as "queue:account=0|1", in key order.
QString pauseText(const QueueRules::QueuePauseMap &map)
{
    // Each pair becomes one entry, so a paused 201 in 600 alone would read "600:201=1". An empty
    // map gives an empty string.
    QStringList out;
    for (auto q = map.cbegin(); q != map.cend(); ++q) {
        for (auto a = q->cbegin(); a != q->cend(); ++a)
            out << QStringLiteral("%1:%2=%3").arg(q.key(), a.key()).arg(a.value() ? 1 : 0);
    }
    return out.join(QLatin1Char(','));
}

// The fixture most tests share: a QueueData over a client and the four extensions 201 to 204, in a
// supervisor session whose own identity is 201, so both office queues count as the user's.
struct Data {
    // A client never logged in: the replies and events are handed over here.
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    // Declared before `data`, which is built from it. The busy-lamp test changes an entry here and
    // expects `data` to see the change.
    MctiExtenMap extensions;
    QueueData data{cti, extensions};
    Data()
    {
        // Each extension starts with blfState 0 and holds the one account of its own number; the
        // busy-lamp test counts that state as available.
        for (const char *number : {"201", "202", "203", "204"}) {
            const QString e = QString::fromLatin1(number);
            MctiExtenDetails d(e, QStringLiteral("Name %1").arg(e));
            d.blfState = 0;
            d.accounts = QStringList{e};
            extensions.insert(e, d);
        }
        // A session must have begun before reports are kept, as the first test shows. This fixture
        // passes CapAllPeriodicStats, while the first test passes 0.
        data.beginSession(MctiConfig());
        data.setSessionFacts(QueueRules::RoleSupervisor, QueueRules::CapAllPeriodicStats, QStringLiteral("201"));
        data.setOwnIdentityNames({QStringLiteral("201")});
    }
};
} // namespace

class TestQueueData : public QObject
{
    Q_OBJECT

private slots:
    void followsTheClientWhileItsSessionRuns();
    void statisticsReplyKeptAndTold();
    void periodFigures_data();
    void periodFigures();
    void queuesMissingFromAllQueuesReplyReadZero();
    void ownPauseStates_data();
    void ownPauseStates();
    void waitingBurstToldOnce();
    void operatorFiguresOfAReply();
    void busyLampRecountsItsQueues();
};

// The client's reports are kept from the session's start to its end; one on
// its way at the end is dropped, and the end forgets everything.
void TestQueueData::followsTheClientWhileItsSessionRuns()
{
    // A bare client and an empty extension map, so only the session's start and end decide what is
    // kept.
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    const MctiExtenMap extensions;
    QueueData data(cti, extensions);
    QSignalSpy tables(&data, &QueueData::tablesChanged);
    // Before beginSession the reply must be ignored. Posted events are flushed so that any queued
    // handling has run, yet nothing is stored or told.
    emit cti.sigAllQueuesStatsReceived(officeReply());
    QCoreApplication::sendPostedEvents();
    QVERIFY(!data.hasStatistics());
    QCOMPARE(tables.size(), 0);

    MctiConfig config;
    // refreshIntervalSecs is expected to give back this configured value.
    config.queueStatsRefreshTimeoutSecs = 120;
    config.queueNames = QStringLiteral("Supporto");
    data.beginSession(config);
    data.setSessionFacts(QueueRules::RoleSupervisor, 0, QStringLiteral("201"));
    QCOMPARE(data.refreshIntervalSecs(), 120);
    emit cti.sigAllQueuesStatsReceived(officeReply());
    // QTRY_VERIFY waits, since the reply may reach the data through a queued step.
    QTRY_VERIFY(data.hasStatistics());
    QCOMPARE(tables.size(), 1);
    // The configured names filter the queues.
    QCOMPARE(data.model().queues.keys(), QStringList{"600"});

    // The reply is emitted and the session ended before posted events are delivered, so this is
    // the report on its way that must be dropped.
    emit cti.sigAllQueuesStatsReceived(officeReply());
    data.endSession();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!data.hasStatistics());
    QVERIFY(data.model().queues.isEmpty());
    QVERIFY(data.ownPauseMap().isEmpty());
    // Ending the session also resets the chosen period to today.
    QCOMPARE(data.periodType(), int(CTILIB::PeriodToday));
    QCOMPARE(tables.size(), 2); // the end's
}

void TestQueueData::statisticsReplyKeptAndTold()
{
    Data d;
    QSignalSpy own(&d.data, &QueueData::sigUpdatedQueuesList);
    QSignalSpy waiting(&d.data, &QueueData::sigQueueCallsStatsUpdated);
    QSignalSpy totals(&d.data, &QueueData::sigGlobalAllQueuesCallsCountUpdated);
    QSignalSpy ownTotals(&d.data, &QueueData::sigLocalAllQueuesCallsCountUpdated);
    QSignalSpy paused(&d.data, &QueueData::sigQueueMemberPauseChange);
    QSignalSpy period(&d.data, &QueueData::sigStatsPeriodChanged);
    // Called directly, so every signal below is already counted when the checks run.
    d.data.onQueueStatsRcvd(officeReply());

    // The queue table's columns go by name.
    QCOMPARE(d.data.model().queueNames, (QStringList{"Supporto", "Vendite"}));
    // Columns follow the sorted names: Supporto (600) is 0 and Vendite (601) is 1, though Vendite
    // came first in the reply.
    QCOMPARE(d.data.model().queues.value("600").column, 0);
    QCOMPARE(d.data.model().queues.value("601").column, 1);
    // Every member account of both queues, 202 included though paused.
    QCOMPARE(d.data.listedAccounts(), (QSet<QString>{"201", "202", "203", "204"}));
    QCOMPARE(own.size(), 1);
    typedef QMap<QString, QString> NameMap;
    QCOMPARE(own.first().at(0).value<NameMap>().keys(), (QStringList{"600", "601"}));
    // The user's waiting callers in each queue, and the totals.
    QCOMPARE(waiting.size(), 2);
    // 5 + 2 = 7. The user's own total equals the global one because the user is in every queue.
    QCOMPARE(totals.last().at(0).toInt(), 7);
    QCOMPARE(ownTotals.last().at(0).toInt(), 7);
    // The user's memberships and their pause states.
    QCOMPARE(paused.size(), 2);
    // Only 201's memberships, both unpaused; 202's pause belongs to someone else and is left out.
    QCOMPARE(pauseText(d.data.ownPauseMap()), QStringLiteral("600:201=0,601:201=0"));
    // The period's bounds: today, as the panel shows it first.
    QCOMPARE(period.size(), 1);
    QDateTime from;
    QDateTime to;
    QVERIFY(GuiUtils::datesFromPeriod(CTILIB::PeriodToday, &from, &to));
    QCOMPARE(d.data.periodFrom(), from);
    QCOMPARE(period.first().at(0).toString(), QueueData::periodText(from));
    // The local API's copy of a queue.
    QCOMPARE(d.data.queueInfo(QStringLiteral("Vendite")).waitingCount, 5u);
    // An unknown queue name gives an entry with an empty id.
    QVERIFY(d.data.queueInfo(QStringLiteral("Assistenza")).id.isEmpty());
    QCOMPARE(d.data.resolveQueueName(QStringLiteral("600")), QStringLiteral("Supporto"));
}

// Each row gives the chosen period and the period of the incoming figures. It also gives whether
// they count as the chosen period's and as the last hour's, and how many box updates are told.
void TestQueueData::periodFigures_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("period");
    QTest::addColumn<bool>("lastHour");
    QTest::addColumn<int>("told");
    QTest::newRow("the chosen period") << int(CTILIB::PeriodToday) << int(CTILIB::PeriodToday) << true << false << 1;
    QTest::newRow("the last hour beside it")
        << int(CTILIB::PeriodToday) << int(CTILIB::PeriodLastHour) << false << true << 0;
    QTest::newRow("the last hour chosen")
        << int(CTILIB::PeriodLastHour) << int(CTILIB::PeriodLastHour) << true << true << 1;
    QTest::newRow("another period") << int(CTILIB::PeriodToday) << int(CTILIB::PeriodThisWeek) << false << false << 0;
    // -1 is no period type, so nothing is kept or told.
    QTest::newRow("an invalid period") << int(CTILIB::PeriodToday) << -1 << false << false << 0;
}

void TestQueueData::periodFigures()
{
    QFETCH(int, chosen);
    QFETCH(int, type);
    QFETCH(bool, period);
    QFETCH(bool, lastHour);
    QFETCH(int, told);
    Data d;
    d.data.onQueueStatsRcvd(officeReply());
    d.data.choosePeriod(chosen);
    QCOMPARE(d.data.periodType(), chosen);
    QSignalSpy boxes(&d.data, &QueueData::sigQueuePeriodicStatsUpdated);
    // Figures for Vendite only, so Supporto (600) must stay without period figures in every row.
    QueuePeriodicStats s;
    s.queueId = QStringLiteral("601");
    s.periodType = type;
    s.servedCalls = 12;
    s.servedMeanWait = 65.7;
    s.servedMeanConversation = std::numeric_limits<double>::quiet_NaN();
    s.lostCalls = -1;
    s.lostMeanWait = 30;
    d.data.onQueuePeriodicStatsRcvd(s);
    const QueueData::Figures f = d.data.figures(QStringLiteral("601"));
    QCOMPARE(f.period, period);
    QCOMPARE(f.lastHour, lastHour);
    QCOMPARE(boxes.size(), told);
    if (period) {
        QCOMPARE(f.served, 12);
        // 65.7 reads 65, so the mean wait is truncated. The NaN talk time and the negative lost
        // count both read 0.
        QCOMPARE(f.meanWait, 65);
        QCOMPARE(f.meanTalk, 0);
        QCOMPARE(f.lost, 0);
        QCOMPARE(f.lostMeanWait, 30);
        QCOMPARE(boxes.first().at(1).toInt(), 12);
    }
    // Of the last hour only the mean wait is checked, 65 as above.
    if (lastHour)
        QCOMPARE(f.lastHourMeanWait, 65);
    QVERIFY(!d.data.figures(QStringLiteral("600")).period);
}

// An all-queues reply is every figure of its period: a queue it leaves out
// had nothing, and reads zero in the table and in its box.
void TestQueueData::queuesMissingFromAllQueuesReplyReadZero()
{
    Data d;
    d.data.onQueueStatsRcvd(officeReply());
    QueuePeriodicStats s;
    s.queueId = QStringLiteral("600");
    s.periodType = CTILIB::PeriodToday;
    s.servedCalls = 4;
    QueuePeriodicStatsList list;
    list.periodType = CTILIB::PeriodToday;
    list.stats = {s};
    // Earlier single-queue figures for 601, served 9, so the all-queues reply that leaves 601 out
    // has something to clear.
    d.data.onQueuePeriodicStatsRcvd([] {
        QueuePeriodicStats earlier;
        earlier.queueId = QStringLiteral("601");
        earlier.periodType = CTILIB::PeriodToday;
        earlier.servedCalls = 9;
        return earlier;
    }());
    QCOMPARE(d.data.figures(QStringLiteral("601")).served, 9);
    QSignalSpy boxes(&d.data, &QueueData::sigQueuePeriodicStatsUpdated);
    // The list names only 600, so 601 must end with its period set to zero and its box told the
    // zero.
    d.data.onAllQueuePeriodicStatsRcvd(list);
    QCOMPARE(d.data.figures(QStringLiteral("600")).served, 4);
    const QueueData::Figures gone = d.data.figures(QStringLiteral("601"));
    QVERIFY(gone.period);
    QCOMPARE(gone.served, 0);
    // Zeroing a left-out queue gives it no last-hour figures.
    QVERIFY(!gone.lastHour);
    bool toldZero = false;
    for (const QList<QVariant> &b : qAsConst(boxes))
        toldZero = toldZero || (b.at(0).toString() == QLatin1String("601") && b.at(1).toInt() == 0);
    QVERIFY(toldZero);
    // After an all-queues reply the data no longer reports loading.
    QVERIFY(!d.data.isLoading());
}

// Each row lists events as "kind queue account", the expected pause text, and the user's own queue
// ids joined by commas.
void TestQueueData::ownPauseStates_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("queues");
    QTest::newRow("as the reply") << QStringList() << "600:201=0,601:201=0"
                                  << "600,601";
    QTest::newRow("own account paused") << QStringList{"pause 600 201"} << "600:201=1,601:201=0"
                                        << "600,601";
    QTest::newRow("someone else paused") << QStringList{"pause 600 202"} << "600:201=0,601:201=0"
                                         << "600,601";
    QTest::newRow("own account leaves one queue") << QStringList{"remove 601 201"} << "600:201=0"
                                                  << "600";
    // Rejoining 601 after leaving it brings it back unpaused, while 600 keeps its pause.
    QTest::newRow("paused, leaves and joins again")
        << QStringList{"pause 600 201", "remove 601 201", "add 601 201"} << "600:201=1,601:201=0"
        << "600,601";
    QTest::newRow("someone else joins") << QStringList{"add 601 203"} << "600:201=0,601:201=0"
                                        << "600,601";
}

void TestQueueData::ownPauseStates()
{
    QFETCH(QStringList, events);
    QFETCH(QString, states);
    QFETCH(QString, queues);
    Data d;
    d.data.onQueueStatsRcvd(officeReply());
    for (const QString &e : qAsConst(events)) {
        // Any kind other than pause or remove is handled as an add.
        const QStringList parts = e.split(QLatin1Char(' '));
        const QueueMember m = memberEvent(qPrintable(parts.at(1)), qPrintable(parts.at(2)));
        if (parts.first() == QLatin1String("pause"))
            d.data.onQueueMemberPauseChanged(m, true);
        else if (parts.first() == QLatin1String("remove"))
            d.data.onQueueMemberRemoved(m);
        else
            d.data.onQueueMemberAdded(m);
    }
    QCOMPARE(pauseText(d.data.ownPauseMap()), states);
    // The user's queue ids joined by commas; a queue the user left must drop out of ownQueues too.
    QCOMPARE(d.data.model().ownQueues.keys().join(QLatin1Char(',')), queues);
}

// Waiting-call events: a burst tells each queue's last figures and the totals
// once.
void TestQueueData::waitingBurstToldOnce()
{
    Data d;
    d.data.onQueueStatsRcvd(officeReply());
    QSignalSpy totals(&d.data, &QueueData::sigGlobalAllQueuesCallsCountUpdated);
    QSignalSpy changed(&d.data, &QueueData::waitingChanged);
    // Fifty events per queue, with no wait between them. The last ones leave 50 waiting in 600 and
    // 100 - 50 = 50 in 601, so the total is 100.
    for (int i = 1; i <= 50; ++i) {
        QueueEvent e;
        e.queueId = QStringLiteral("600");
        e.waitingCalls = i;
        d.data.onQueueEvent(e);
        e.queueId = QStringLiteral("601");
        e.waitingCalls = 100 - i;
        d.data.onQueueEvent(e);
    }
    // QTRY_COMPARE waits for the deferred telling. A single totals signal and one waitingChanged
    // per queue show that the burst was merged.
    QTRY_COMPARE(totals.size(), 1);
    QCOMPARE(totals.first().at(0).toInt(), 100);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(d.data.queueInfo(QStringLiteral("Supporto")).waitingCount, 50u);
}

// A reply of every operator's figures: members it leaves out have none; the
// user's own figures reach the queues tab.
void TestQueueData::operatorFiguresOfAReply()
{
    Data d;
    d.data.onQueueStatsRcvd(officeReply());
    QueueOperatorPeriodicStats first;
    first.queueId = QStringLiteral("600");
    first.memberId = QStringLiteral("203");
    first.periodType = CTILIB::PeriodToday;
    first.servedCalls = 6;
    // One operator's figures land in that member's completedCalls at once.
    d.data.onOperatorPeriodicStatsRcvd(first);
    QCOMPARE(d.data.model().queues.value("600").members.value("203").completedCalls, 6);

    QSignalSpy own(&d.data, &QueueData::sigUpdatedOperatorCompletedCalls);
    QSignalSpy reset(&d.data, &QueueData::sigResetOperatorStats);
    QueueOperatorPeriodicStats mine = first;
    mine.memberId = QStringLiteral("201");
    mine.servedCalls = 3;
    mine.lastCall = QDateTime(QDate(2026, 3, 2), QTime(9, 41));
    // The all-operators reply carries only 201 in 600, so 203, left out, drops to 0.
    d.data.onAllOperatorPeriodicStatsRcvd({mine});
    QCOMPARE(d.data.model().queues.value("600").members.value("203").completedCalls, 0);
    QCOMPARE(d.data.model().queues.value("600").members.value("201").completedCalls, 3);
    QCOMPARE(d.data.model().queues.value("600").members.value("201").lastCall, mine.lastCall);
    QCOMPARE(reset.size(), 2); // each of the user's queues
    // Only the user's own figures are told here; the third argument carries the served calls.
    QCOMPARE(own.size(), 1);
    QCOMPARE(own.first().at(2).toInt(), 3);
}

void TestQueueData::busyLampRecountsItsQueues()
{
    Data d;
    d.data.onQueueStatsRcvd(officeReply());
    // Vendite's members 201 and 204 both start at blfState 0, so both count as available.
    QCOMPARE(d.data.model().queues.value("601").availableCount, 2);
    QSignalSpy counted(&d.data, &QueueData::operatorCountsChanged);
    // Marks 201 busy in the shared map, then tells the data which extension changed.
    d.extensions[QStringLiteral("201")].blfState = 1;
    d.data.onOperatorStatusChanged(QStringLiteral("201"));
    // 201 is in both queues, so both are recounted, one signal each.
    QCOMPARE(counted.size(), 2);
    QCOMPARE(d.data.model().queues.value("601").availableCount, 1);
    QCOMPARE(d.data.model().queues.value("601").busyCount, 1);
    QCOMPARE(d.data.model().queues.value("600").busyCount, 1);
}

DESKLINE_TEST_MAIN(TestQueueData)
#include "tst_queuedata.moc"
