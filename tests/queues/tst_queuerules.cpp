// The queue rules without a window: counting operators, the live model built
// from a statistics reply, period bounds, the requests a role sends, the
// global pause state, the queue tab's grid and the figures' texts.
#include "base/guiutils.h"
#include "queues/queuerules.h"
#include "testmain.h"

#include <cmath>
#include <limits>
#include <time.h>

using namespace QueueRules;

// Checks the queue rules as plain functions and a plain model, with no window. Small builders make
// statistics replies, extension maps and local times. Each test either feeds table rows through
// one rule, or drives a QueueModel through a series of changes and compares it with a count made
// from scratch. Most slots come in pairs: the _data slot fills a table, and QtTest runs the
// matching slot once per row, reading the columns with QFETCH. CountClass is registered here so
// that it can be a table column, and the time zone is fixed in initTestCase before any period is
// computed.
Q_DECLARE_METATYPE(QueueRules::CountClass)

namespace
{
// Builds one member of a statistics reply. memberType stays 0 unless given, and every caller here
// passes only the id, the extension and at most the paused flag.
QueueStatsMember member(const QString &id, const QString &exten, bool paused = false, int type = 0)
{
    QueueStatsMember m;
    m.memberId = id;
    m.extension = exten;
    m.paused = paused;
    m.memberType = type;
    return m;
}

// Builds one queue of a statistics reply, with its members in the given order and its number of
// waiting calls, which is 0 unless given.
QueueStats queue(const QString &id, const QString &name, const QList<QueueStatsMember> &members, int waiting = 0)
{
    QueueStats q;
    q.queueId = id;
    q.queueName = name;
    q.members = members;
    q.waitingCalls = waiting;
    return q;
}

// Builds an extension map from extension to state. Each entry is named "Name " followed by its
// extension, so a test can check that the model copies the name over, as modelTakesQueuesByRole
// does with "Name 202".
MctiExtenMap extensions(const QMap<QString, int> &states)
{
    MctiExtenMap map;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        MctiExtenDetails d(it.key(), QStringLiteral("Name %1").arg(it.key()));
        d.blfState = it.value();
        map.insert(it.key(), d);
    }
    return map;
}

// Reads a local wall-clock time in the TZ set by initTestCase. The format has no milliseconds, so
// every "now" given to the rules is a whole second. A text that does not match gives an invalid
// QDateTime.
QDateTime local(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Turns requests into a compact text to compare. Each request becomes its kind's letters, its
// period type, and then "n" when both bounds are null or "b" otherwise, joined by commas. For
// example, a kind-0 request of type 1 with bounds reads "AQ1b". An empty list gives an empty
// string.
QString requestsText(const QList<PeriodRequest> &requests)
{
    // Indexed by r.kind, so the entries must stay in this order and a kind must be one of these
    // four.
    static const char *kinds[] = {"AQ", "AO", "Q", "O"};
    QStringList out;
    for (const PeriodRequest &r : requests) {
        out << QStringLiteral("%1%2%3")
                   .arg(QLatin1String(kinds[r.kind]))
                   .arg(r.type)
                   .arg(r.from.isNull() && r.to.isNull() ? QStringLiteral("n") : QStringLiteral("b"));
    }
    return out.join(QLatin1Char(','));
}
} // namespace

// Each private slot runs as a test. A slot ending in _data fills the rows for the slot of the same
// name without the suffix.
class TestQueueRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void countClasses_data();
    void countClasses();
    void membersCounted_data();
    void membersCounted();
    void countsFollowOneMember_data();
    void countsFollowOneMember();
    void modelTakesQueuesByRole_data();
    void modelTakesQueuesByRole();
    void modelMarksMissingQueuesStale();
    void modelKeepsMembershipsOnce();
    void ownQueuesFollowMembers_data();
    void ownQueuesFollowMembers();
    void nameFilterKeepsEmptyPieces();
    void periodBounds_data();
    void periodBounds();
    void periodChoicesInOrder();
    void requestsByRoleAndCapability_data();
    void requestsByRoleAndCapability();
    void pauseAggregation_data();
    void pauseAggregation();
    void grid_data();
    void grid();
    void gridOfWiderBoxes();
    void figures();
};

void TestQueueRules::initTestCase()
{
    // Period bounds are checked on the days the clocks change in Italy.
    qputenv("TZ", "Europe/Rome");
    // tzset makes the C library read the new TZ before any local time is converted. Without it,
    // the process could keep the zone it started with, and the change-day rows would not see their
    // 23- and 25-hour days.
    tzset();
}

// The rows show which case wins. An extension missing from the map, state 4 or state -1 gives
// Unregistered even when paused. Otherwise, states 0 and 8 give Paused when paused and Available
// when not. States 1, 2, 9, 16 and 17 give Busy when not paused.
void TestQueueRules::countClasses_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("blf");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<CountClass>("expected");
    QTest::newRow("not in the map, paused") << false << 0 << true << Unregistered;
    QTest::newRow("unregistered, paused") << true << 4 << true << Unregistered;
    QTest::newRow("no state yet") << true << -1 << false << Unregistered;
    QTest::newRow("idle") << true << 0 << false << Available;
    QTest::newRow("ringing") << true << 8 << false << Available;
    QTest::newRow("ringing, paused") << true << 8 << true << Paused;
    QTest::newRow("idle, paused") << true << 0 << true << Paused;
    QTest::newRow("in use") << true << 1 << false << Busy;
    QTest::newRow("busy") << true << 2 << false << Busy;
    QTest::newRow("ringing in use") << true << 9 << false << Busy;
    QTest::newRow("on hold") << true << 16 << false << Busy;
    QTest::newRow("in use on hold") << true << 17 << false << Busy;
}

void TestQueueRules::countClasses()
{
    QFETCH(bool, known);
    QFETCH(int, blf);
    QFETCH(bool, paused);
    QFETCH(CountClass, expected);
    QCOMPARE(countClass(known, blf, paused), expected);
}

// Three members on extensions 201, 202 and 203. With the map they fall into one class each.
// Without it, every member counts as unregistered because none of the extensions can be looked up.
void TestQueueRules::membersCounted_data()
{
    QTest::addColumn<bool>("withMap");
    QTest::addColumn<QString>("expected");
    QTest::newRow("states 0, 8 paused, 2") << true << "1/1/1/0";
    QTest::newRow("no extension map") << false << "0/0/0/3";
}

void TestQueueRules::membersCounted()
{
    QFETCH(bool, withMap);
    QFETCH(QString, expected);
    const MctiExtenMap map = extensions({{"201", 0}, {"202", 8}, {"203", 2}});
    QMap<QString, QueueUserStatus> members;
    // Pairs of member id and paused flag. Each member's extension is its own id, so it finds its
    // state in the map.
    for (const auto &m : {std::make_pair("201", false), std::make_pair("202", true), std::make_pair("203", false)}) {
        QueueUserStatus u;
        u.memberId = QString::fromLatin1(m.first);
        u.extension = u.memberId;
        u.paused = m.second;
        members.insert(u.memberId, u);
    }
    // The text lists available/busy/paused/unregistered, in the same order as the string built in
    // countsFollowOneMember. Trace with the map: 201 (state 0) is available, 202 (state 8 but
    // paused) is paused, 203 (state 2) is busy, giving 1/1/1/0. total() counts every member
    // whatever its class.
    const OperatorCounts counts = countMembers(members, withMap ? &map : nullptr);
    QCOMPARE(counts.text(), expected);
    QCOMPARE(counts.total(), 3);
}

// The counts start at 0/1/0/0 from the busy 203 alone. For example, "+p" first adds 202 as
// available (1/1/0/0) and then moves it to paused (0/1/1/0). In "++" the second join moves 202
// from Available to Available, so nothing changes.
void TestQueueRules::countsFollowOneMember_data()
{
    // Steps on member 202 (extension idle) of a queue that also holds 203
    // (busy): "+" joins, "-" leaves, "p" pauses, "r" resumes.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("joins") << "+"
                           << "1/1/0/0";
    QTest::newRow("joins and pauses") << "+p"
                                      << "0/1/1/0";
    QTest::newRow("pauses and resumes") << "+pr"
                                        << "1/1/0/0";
    QTest::newRow("leaves while paused") << "+p-"
                                         << "0/1/0/0";
    QTest::newRow("joins twice") << "++"
                                 << "1/1/0/0";
    QTest::newRow("leaves and joins again") << "+-+"
                                            << "1/1/0/0";
}

// Builds the queue from a role-2 reply, then changes one member by hand step by step. Each step
// hands moveCount the member's class before and after the change, and the final countMembers
// comparison shows that the step-by-step counts agree with a full count.
void TestQueueRules::countsFollowOneMember()
{
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    // 202 has state 0 and 203 has state 1, which counts as busy, so the reply starts the queue at
    // 0/1/0/0.
    const MctiExtenMap map = extensions({{"202", 0}, {"203", 1}});
    QueueModel model;
    model.applyStats({queue("600", "Supporto", {member("203", "203")})}, 2, {}, {}, &map);
    QueueStatus &q = model.queues["600"];
    for (const QChar step : steps) {
        // Membership must be read before members["202"] below, which inserts a default entry when
        // the key is missing. The class before the step is taken from the unchanged member.
        const bool known = q.members.contains("202");
        const CountClass before = known ? classify(q.members.value("202"), &map) : Unregistered;
        if (step == QLatin1Char('-')) {
            q.members.remove("202");
            // A member that leaves only loses its old class: moveCount takes the class to
            // decrement and the class to increment, and either may be null. For a member that was
            // never there, both are null.
            moveCount(q, known ? &before : nullptr, nullptr);
            continue;
        }
        QueueUserStatus &u = q.members["202"];
        u.memberId = "202";
        u.extension = "202";
        if (step == QLatin1Char('p'))
            u.paused = true;
        else if (step == QLatin1Char('r'))
            u.paused = false;
        // The class after the step is read once the pause flag has changed, so "p" moves 202 from
        // Available to Paused and "r" moves it back.
        const CountClass after = classify(u, &map);
        moveCount(q, known ? &before : nullptr, &after);
    }
    const QString counts = QStringLiteral("%1/%2/%3/%4")
                               .arg(q.availableCount)
                               .arg(q.busyCount)
                               .arg(q.pausedCount)
                               .arg(q.unregisteredCount);
    QCOMPARE(counts, expected);
    // The same as counting every member again.
    QCOMPARE(countMembers(q.members, &map).text(), expected);
}

// In the reply, queue 600 Supporto holds 202 (state 0) and 203 (state 4) with 2 waiting, and queue
// 601 Vendite holds a paused 204. The account list is {"202"}. Role 2 keeps every queue and
// member, so 600 counts 1/0/0/1. Role 1 keeps only the queue holding 202, and only that member, so
// 600 counts 1/0/0/0. Role 0 keeps nothing. An empty counts600 marks the rows where 600 is not
// kept.
void TestQueueRules::modelTakesQueuesByRole_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("members600");
    QTest::addColumn<QStringList>("ownQueues");
    QTest::addColumn<QString>("counts600");
    QTest::newRow("supervisor sees every queue and member")
        << 2 << "" << QStringList{"Supporto", "Vendite"} << QStringList{"202", "203"} << QStringList{"600"}
        << "1/0/0/1";
    QTest::newRow("operator sees only his queues and himself")
        << 1 << "" << QStringList{"Supporto"} << QStringList{"202"} << QStringList{"600"} << "1/0/0/0";
    QTest::newRow("operator: a filter does not bring other queues")
        << 1 << "Vendite" << QStringList{} << QStringList{} << QStringList{} << "";
    QTest::newRow("supervisor with a filter")
        << 2 << "Vendite" << QStringList{"Vendite"} << QStringList{} << QStringList{} << "";
    QTest::newRow("no queue role: nothing") << 0 << "" << QStringList{} << QStringList{} << QStringList{} << "";
}

void TestQueueRules::modelTakesQueuesByRole()
{
    QFETCH(int, role);
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    QFETCH(QStringList, members600);
    QFETCH(QStringList, ownQueues);
    QFETCH(QString, counts600);
    const QueueStatsList reply{queue("600", "Supporto", {member("202", "202"), member("203", "203")}, 2),
                               queue("601", "Vendite", {member("204", "204", true)})};
    const MctiExtenMap map = extensions({{"202", 0}, {"203", 4}, {"204", 0}});
    QueueModel model;
    // A filter of "Vendite" drops Supporto, and the own queue 600 goes with it. For role 1 the
    // filter cannot add Vendite, because 202 is not a member there.
    model.applyStats(reply, role, {"202"}, nameFilter(filter), &map);
    QCOMPARE(model.queueNames, names);
    QCOMPARE(model.queues.value("600").members.keys(), members600);
    QCOMPARE(model.ownQueues.keys(), ownQueues);
    if (!counts600.isEmpty()) {
        const QueueStatus q = model.queues.value("600");
        QCOMPARE(QStringLiteral("%1/%2/%3/%4")
                     .arg(q.availableCount)
                     .arg(q.busyCount)
                     .arg(q.pausedCount)
                     .arg(q.unregisteredCount),
                 counts600);
        // The waiting count is copied from the reply, and the member's name comes from the
        // extension map.
        QCOMPARE(q.waitingCount, 2u);
        QCOMPARE(q.members.value("202").name, QStringLiteral("Name 202"));
    }
}

// When a later reply leaves out queue 601, its entry stays but is marked stale. It loses its
// column, its place in the name list, the waiting total, the live ids and the name lookup, so the
// waiting total falls from 3 + 4 = 7 to 3.
void TestQueueRules::modelMarksMissingQueuesStale()
{
    QueueModel model;
    model.applyStats({queue("600", "Supporto", {member("201", "201")}, 3), queue("601", "Vendite", {}, 4)}, 2, {}, {},
                     nullptr);
    // Gives 601 a column, so the test can see that going stale resets it to -1.
    model.queues["601"].column = 1;
    QCOMPARE(model.waitingTotal(false), 7);
    model.applyStats({queue("600", "Supporto", {member("201", "201")}, 3)}, 2, {}, {}, nullptr);
    // The entry stays with its last figures but counts nowhere any more.
    QVERIFY(model.queues.contains("601"));
    QVERIFY(model.queues.value("601").stale);
    QCOMPARE(model.queues.value("601").column, -1);
    QCOMPARE(model.queueNames, QStringList{"Supporto"});
    QCOMPARE(model.waitingTotal(false), 3);
    QCOMPARE(model.liveQueueIds(), QStringList{"600"});
    QCOMPARE(model.queueIdOf("Vendite"), QString());
    // Back in a later reply, it is live again.
    model.applyStats({queue("601", "Vendite", {}, 1)}, 2, {}, {}, nullptr);
    QVERIFY(!model.queues.value("601").stale);
    QCOMPARE(model.queueIdOf("Vendite"), QStringLiteral("601"));
}

// Member 201 sits in three queues, two of them named Supporto. The model records the three
// memberships under 201, keeps each queue name once, and maps extension 201 to three member
// entries, one per queue.
void TestQueueRules::modelKeepsMembershipsOnce()
{
    QueueModel model;
    model.applyStats({queue("600", "Supporto", {member("201", "201")}),
                      queue("601", "Supporto", {member("201", "201")}),
                      queue("602", "Vendite", {member("201", "201")})},
                     2, {"201"}, {}, nullptr);
    QCOMPARE(model.memberQueues.value("201"), (QStringList{"600", "601", "602"}));
    QCOMPARE(model.queueNames, (QStringList{"Supporto", "Vendite"}));
    QCOMPARE(model.extensionMembers.value("201").size(), 3);
    // Two queues with one name: the first id answers for the name.
    QCOMPARE(model.queueIdOf("Supporto"), QStringLiteral("600"));
    // New accounts of the user: own queues follow the memberships known.
    model.rebuildOwnQueues({"999"});
    QVERIFY(model.ownQueues.isEmpty());
    model.rebuildOwnQueues({"201"});
    QCOMPARE(model.ownQueues.keys(), (QStringList{"600", "601", "602"}));
}

// After every step the model is checked against a fresh count. For example, "w:600=7 +602:f@201"
// makes 600 wait 7 and puts the user's extension into 602, so the own queues are 600 and 602 with
// 7 + 5 = 12 waiting. "+600:a@209" moves the existing member a off 201, so 600 is no longer own.
// "s" restores the reply's members and undoes the earlier additions and removals.
void TestQueueRules::ownQueuesFollowMembers_data()
{
    // Steps on a model of three queues: 600 (2 waiting; a on 201, b on 202),
    // 601 (3 waiting; c on 203) and 602 (5 waiting, no member), the user on
    // 201. "+Q:M@E" puts member M on extension E into queue Q, "-Q:M" takes
    // it out, "o:E" makes E the user's extension, "w:Q=N" is a waiting-call
    // event, "s" the same statistics reply again.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("ownQueues");
    QTest::addColumn<int>("ownWaiting");
    QTest::newRow("the reply") << ""
                               << "600" << 2;
    QTest::newRow("the user joins another queue") << "+601:d@201"
                                                  << "600,601" << 5;
    QTest::newRow("the user's member leaves") << "-600:a"
                                              << "" << 0;
    QTest::newRow("one of two members on the extension leaves") << "+600:e@201 -600:a"
                                                                << "600" << 2;
    QTest::newRow("a member moves onto the extension") << "+601:c@201"
                                                       << "600,601" << 5;
    QTest::newRow("the member moves off the extension") << "+600:a@209"
                                                        << "" << 0;
    QTest::newRow("added twice, removed once") << "+601:d@201 +601:d@201 -601:d"
                                               << "600" << 2;
    QTest::newRow("an unknown member leaves") << "-602:z -600:z"
                                              << "600" << 2;
    QTest::newRow("the user's extension changes") << "o:203"
                                                  << "601" << 3;
    QTest::newRow("changes back") << "o:203 o:201"
                                  << "600" << 2;
    QTest::newRow("the reply again") << "+601:d@201 +602:f@201 -600:a s"
                                     << "600" << 2;
    QTest::newRow("waiting calls change") << "w:600=7 +602:f@201"
                                          << "600,602" << 12;
}

void TestQueueRules::ownQueuesFollowMembers()
{
    QFETCH(QString, steps);
    QFETCH(QString, ownQueues);
    QFETCH(int, ownWaiting);
    const QueueStatsList reply{queue("600", "Supporto", {member("a", "201"), member("b", "202")}, 2),
                               queue("601", "Vendite", {member("c", "203")}, 3), queue("602", "Magazzino", {}, 5)};
    QueueModel model;
    // Member a of queue 600 is on extension 201, so the reply alone gives own queue 600 with 2
    // waiting.
    model.setOwnExtension("201");
    model.applyStats(reply, RoleSupervisor, {}, {}, nullptr);
    // What the model keeps against a count of every member.
    auto check = [&](const QString &after) {
        int waiting = 0;
        QStringList mine;
        for (const QueueStatus &q : qAsConst(model.queues)) {
            bool own = false;
            for (const QueueUserStatus &m : q.members)
                own = own || m.extension == model.ownExtension();
            QVERIFY2(model.hasOwnExtensionMember(q.id) == own, qPrintable(after + " " + q.id));
            if (own) {
                mine << q.id;
                waiting += int(q.waitingCount);
            }
        }
        QCOMPARE(model.waitingTotal(true), waiting);
        QCOMPARE(model.waitingTotal(false), [&] {
            int all = 0;
            for (const QueueStatus &q : qAsConst(model.queues))
                all += int(q.waitingCount);
            return all;
        }());
        if (after.isEmpty()) {
            QCOMPARE(mine.join(QLatin1Char(',')), ownQueues);
            QCOMPARE(waiting, ownWaiting);
        }
    };
    const QStringList list = steps.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &step : list) {
        // Takes everything after the first colon. For "s" there is no colon: indexOf gives -1, so
        // arg is the whole step, which that branch does not use.
        const QString arg = step.mid(step.indexOf(QLatin1Char(':')) + 1);
        if (step.startsWith(QLatin1Char('+'))) {
            // The queue id is read as the three characters after the sign, so steps only work with
            // three-character ids. model.queues[qid] would insert an empty queue for an id that is
            // not in the reply.
            const QString qid = step.mid(1, 3);
            const QString id = arg.section(QLatin1Char('@'), 0, 0);
            // The returned entry must carry the id asked for, both when putMember adds a member
            // and when it moves an existing member to another extension.
            QueueUserStatus &m = model.putMember(model.queues[qid], id, arg.section(QLatin1Char('@'), 1));
            QCOMPARE(m.memberId, id);
        } else if (step.startsWith(QLatin1Char('-'))) {
            QueueStatus &q = model.queues[step.mid(1, 3)];
            // A member that is not in the queue is skipped, so removeMember only gets an iterator
            // to a real entry. The "unknown member" row relies on this.
            const auto m = q.members.find(arg);
            if (m != q.members.end())
                model.removeMember(q, m);
        } else if (step.startsWith(QLatin1String("o:"))) {
            model.setOwnExtension(arg);
        } else if (step.startsWith(QLatin1String("w:"))) {
            // Sets the count on the entry directly, so waitingTotal must follow the entries'
            // current counts for the check after this step to pass.
            model.queues[arg.section(QLatin1Char('='), 0, 0)].waitingCount = arg.section(QLatin1Char('='), 1).toUInt();
        } else if (step == QLatin1String("s")) {
            model.applyStats(reply, RoleSupervisor, {}, {}, nullptr);
        }
        check(step);
        // QCOMPARE and QVERIFY2 inside the lambda return only from the lambda, so a failure is
        // caught here to stop at the first bad step instead of running the rest on a broken model.
        if (QTest::currentTestFailed())
            return;
    }
    check(QString());
}

// An empty text gives no pieces, which applyStats takes as no filter, as the empty-filter
// supervisor row shows. "A;;B" keeps its empty middle piece: that piece lets a queue with an empty
// name through, while "C" matches nothing.
void TestQueueRules::nameFilterKeepsEmptyPieces()
{
    QCOMPARE(nameFilter(QString()), QStringList());
    QCOMPARE(nameFilter("A;;B"), (QStringList{"A", "", "B"}));
    QueueModel model;
    model.applyStats({queue("600", "", {}), queue("601", "C", {})}, 2, {}, nameFilter("A;;B"), nullptr);
    QCOMPARE(model.queueNames, QStringList{""});
}

// Type numbers follow the row names: 0 last hour, 1 today, 2 this week, 3 this month, 4, 5 and 6
// the last 30, 60 and 90 days, 7 yesterday, 8 previous week and 9 previous month. Closed periods
// end at .999 of their last second, and open ones end at now. secsTo drops the milliseconds, so a
// full closed day is its length less 1 s.
void TestQueueRules::periodBounds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<qint64>("seconds");
    // At 03:30 on the spring change day, the last hour starts at 01:30 wall clock. The clocks skip
    // from 02:00 to 03:00, so two wall-clock hours are one real hour of 3600 s.
    QTest::newRow("last hour across the spring change") << 0 << "2026-03-29 03:30:00"
                                                        << "2026-03-29 01:30:00.000"
                                                        << "2026-03-29 03:30:00.000" << qint64(3600);
    QTest::newRow("today, the spring change day") << 1 << "2026-03-29 12:00:00"
                                                  << "2026-03-29 00:00:00.000"
                                                  << "2026-03-29 12:00:00.000" << qint64(11 * 3600);
    // The spring change day lasts 23 h and the autumn one 25 h, so yesterday spans 23 h less 1 s
    // and 25 h less 1 s.
    QTest::newRow("yesterday, the spring change day") << 7 << "2026-03-30 10:00:00"
                                                      << "2026-03-29 00:00:00.000"
                                                      << "2026-03-29 23:59:59.999" << qint64(23 * 3600 - 1);
    QTest::newRow("yesterday, the autumn change day") << 7 << "2026-10-26 08:00:00"
                                                      << "2026-10-25 00:00:00.000"
                                                      << "2026-10-25 23:59:59.999" << qint64(25 * 3600 - 1);
    // Weeks start on Monday. A Wednesday, a Monday and a Sunday of one week all go back to the
    // same Monday at midnight, and on the Monday itself the period is just the hours since
    // midnight, 8 h here.
    QTest::newRow("this week on a Wednesday") << 2 << "2026-12-09 15:00:00"
                                              << "2026-12-07 00:00:00.000"
                                              << "2026-12-09 15:00:00.000" << qint64(-1);
    QTest::newRow("this week on a Monday") << 2 << "2026-12-07 08:00:00"
                                           << "2026-12-07 00:00:00.000"
                                           << "2026-12-07 08:00:00.000" << qint64(8 * 3600);
    QTest::newRow("this week on a Sunday") << 2 << "2026-12-13 23:00:00"
                                           << "2026-12-07 00:00:00.000"
                                           << "2026-12-13 23:00:00.000" << qint64(-1);
    QTest::newRow("this month") << 3 << "2026-12-10 10:00:00"
                                << "2026-12-01 00:00:00.000"
                                << "2026-12-10 10:00:00.000" << qint64(-1);
    // The previous month, seen from any day of March, is all of February: 28 days less 1 s. Seen
    // from January, it is the previous year's December.
    QTest::newRow("previous month, February") << 9 << "2026-03-31 10:00:00"
                                              << "2026-02-01 00:00:00.000"
                                              << "2026-02-28 23:59:59.999" << qint64(28 * 86400 - 1);
    QTest::newRow("previous month across the year") << 9 << "2026-01-15 10:00:00"
                                                    << "2025-12-01 00:00:00.000"
                                                    << "2025-12-31 23:59:59.999" << qint64(-1);
    // The N-day periods start at midnight N - 1 days before now, so today counts as one of the N.
    // With now on the 10th of December, 30 days starts on the 11th of November.
    QTest::newRow("last 30 days") << 4 << "2026-12-10 10:00:00"
                                  << "2026-11-11 00:00:00.000"
                                  << "2026-12-10 10:00:00.000" << qint64(-1);
    QTest::newRow("last 60 days") << 5 << "2026-12-10 10:00:00"
                                  << "2026-10-12 00:00:00.000"
                                  << "2026-12-10 10:00:00.000" << qint64(-1);
    QTest::newRow("last 90 days") << 6 << "2026-12-10 10:00:00"
                                  << "2026-09-12 00:00:00.000"
                                  << "2026-12-10 10:00:00.000" << qint64(-1);
    QTest::newRow("previous week") << 8 << "2026-12-09 10:00:00"
                                   << "2026-11-30 00:00:00.000"
                                   << "2026-12-06 23:59:59.999" << qint64(7 * 86400 - 1);
    // Type 10 and type -1 make datesFromPeriod return false.
    QTest::newRow("type 10 has no bounds") << 10 << "2026-12-09 10:00:00"
                                           << ""
                                           << "" << qint64(-1);
    QTest::newRow("invalid type") << -1 << "2026-12-09 10:00:00"
                                  << ""
                                  << "" << qint64(-1);
}

void TestQueueRules::periodBounds()
{
    QFETCH(int, type);
    QFETCH(QString, now);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(qint64, seconds);
    QDateTime f;
    QDateTime t;
    // The supervisor panel's periods are the program's one period rule.
    const bool ok = GuiUtils::datesFromPeriod(CTILIB::PeriodType(type), &f, &t, local(now));
    // A false result must go with an empty expected from, so that column alone tells rows with
    // bounds from rows without them.
    QCOMPARE(ok, !from.isEmpty());
    if (!ok)
        return;
    QCOMPARE(f.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")), from);
    QCOMPARE(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")), to);
    // A seconds value of -1 skips the length check for rows where the wall-clock bounds are
    // enough.
    if (seconds >= 0)
        QCOMPARE(f.secsTo(t), seconds);
}

// The choices leave out types 8 and 10, put yesterday (7) right after today (1), and put the
// previous month (9) right after this month (3). The second choice, type 1, carries the text Oggi.
void TestQueueRules::periodChoicesInOrder()
{
    QList<int> types;
    for (const PeriodChoice &c : periodChoices())
        types << c.type;
    QCOMPARE(types, (QList<int>{0, 1, 7, 2, 3, 9, 4, 5, 6}));
    QCOMPARE(QString::fromLatin1(periodChoices().at(1).text), QStringLiteral("Oggi"));
}

// For role 2, caps 0x80 gives the AQ and AO kinds and caps 0 gives Q and O, each with the chosen
// type and bounds. Types 1 and 3 add a third, unbounded type-0 request of the first kind, while
// type 0 does not. Role 1 gets its pair with type 1 and no bounds, whatever type is asked for.
// Role 0, type -1 and type 42 give no request.
void TestQueueRules::requestsByRoleAndCapability_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<quint32>("caps");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("supervisor, all-queue requests, today") << 2 << 0x80u << 1 << "AQ1b,AO1b,AQ0n";
    QTest::newRow("supervisor, all-queue requests, last hour") << 2 << 0x80u << 0 << "AQ0b,AO0b";
    QTest::newRow("supervisor, per-queue requests, this month") << 2 << 0u << 3 << "Q3b,O3b,Q0n";
    QTest::newRow("supervisor, per-queue requests, last hour") << 2 << 0u << 0 << "Q0b,O0b";
    QTest::newRow("operator, all-queue requests: always today") << 1 << 0x80u << 5 << "AQ1n,AO1n";
    QTest::newRow("operator, per-queue requests: always today") << 1 << 0u << 7 << "Q1n,O1n";
    QTest::newRow("no queue role") << 0 << 0x80u << 1 << "";
    QTest::newRow("supervisor, invalid period") << 2 << 0x80u << -1 << "";
    QTest::newRow("supervisor, unknown period") << 2 << 0x80u << 42 << "";
}

void TestQueueRules::requestsByRoleAndCapability()
{
    QFETCH(int, role);
    QFETCH(quint32, caps);
    QFETCH(int, type);
    QFETCH(QString, expected);
    const QDateTime from = local("2026-12-10 00:00:00");
    const QDateTime to = local("2026-12-10 10:00:00");
    // The bounds run from midnight to ten o'clock of one day. requestsText only shows whether a
    // request kept bounds, not their values.
    QCOMPARE(requestsText(periodRequests(role, caps, type, from, to)), expected);
}

// Each membership reads queue:account=flag, with 1 for paused. pendingChanges with true counts the
// active entries and with false the paused ones. For "one of two paused", 1 of 2 paused gives
// PartlyPaused, with one entry counted for each direction.
void TestQueueRules::pauseAggregation_data()
{
    QTest::addColumn<QString>("memberships"); // queue:account=0|1 ...
    QTest::addColumn<int>("paused");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("pendingForPause");
    // No memberships at all count as AllActive, the same as three active ones.
    QTest::newRow("none") << "" << 0 << 0 << int(AllActive) << 0;
    QTest::newRow("one of two paused") << "600:201=1 601:201=0" << 1 << 2 << int(PartlyPaused) << 1;
    QTest::newRow("all paused") << "600:201=1 601:201=1" << 2 << 2 << int(AllPaused) << 0;
    QTest::newRow("three active") << "600:201=0 600:301=0 601:201=0" << 0 << 3 << int(AllActive) << 3;
}

void TestQueueRules::pauseAggregation()
{
    QFETCH(QString, memberships);
    QFETCH(int, paused);
    QFETCH(int, total);
    QFETCH(int, state);
    QFETCH(int, pendingForPause);
    QueuePauseMap map;
    for (const QString &m : memberships.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList qa = m.split(QLatin1Char(':'));
        const QStringList av = qa.at(1).split(QLatin1Char('='));
        // operator[] creates the queue's inner map on first use. A repeated queue and account pair
        // would overwrite the earlier flag.
        map[qa.at(0)][av.at(0)] = av.at(1) == QLatin1String("1");
    }
    const PauseTotals t = pauseTotals(map);
    QCOMPARE(t.paused, paused);
    QCOMPARE(t.total, total);
    QCOMPARE(int(globalPause(t.paused, t.total)), state);
    QCOMPARE(pendingChanges(map, true), pendingForPause);
    QCOMPARE(pendingChanges(map, false), paused);
}

// gridColumns gets the width plus two values kept at 9 and 1. 800 gives 2 columns, 1200 gives 3,
// and a width narrower than a box still gives 1. Rows are boxes divided by columns, rounded up: 5
// boxes in 2 columns give 3 rows, and 0 boxes give 0 rows.
void TestQueueRules::grid_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("800 px: two columns") << 800 << 4 << 2 << 2;
    QTest::newRow("narrower than a box: one column") << 200 << 3 << 1 << 3;
    QTest::newRow("five boxes in two columns") << 800 << 5 << 2 << 3;
    QTest::newRow("1200 px: three columns") << 1200 << 4 << 3 << 2;
    QTest::newRow("no boxes") << 800 << 0 << 2 << 0;
}

void TestQueueRules::grid()
{
    QFETCH(int, width);
    QFETCH(int, boxes);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QCOMPARE(gridColumns(width, 9, 1), columns);
    QCOMPARE(gridRows(boxes, columns), rows);
    // Any change of the number of boxes or of columns lays the grid out again
    // (a fourth box in two columns does not change the rows' shape).
    QVERIFY(gridNeedsRebuild(3, 2, 4, 2));
    QVERIFY(gridNeedsRebuild(4, 2, 4, 3));
    QVERIFY(!gridNeedsRebuild(4, 2, 4, 2));
}

// Boxes grown for larger fonts take fewer columns; never less than one, and a
// narrower width than a box's own counts as a box's.
void TestQueueRules::gridOfWiderBoxes()
{
    // With boxes 500 wide, 800 fits one column, 1100 fits two, and 300 still gets one.
    QCOMPARE(gridColumns(800, 9, 1, 500), 1);
    QCOMPARE(gridColumns(1100, 9, 1, 500), 2);
    QCOMPARE(gridColumns(300, 9, 1, 500), 1);
    // A box width of 100 is narrower than the default box, so it gives the same columns as passing
    // no width.
    QCOMPARE(gridColumns(800, 9, 1, 100), gridColumns(800, 9, 1));
}

void TestQueueRules::figures()
{
    // statSeconds turns a raw figure into whole seconds. NaN, infinity and negatives give 0,
    // fractions are dropped (59.9 gives 59), and values past int's range stop at its maximum.
    QCOMPARE(statSeconds(std::nan("")), 0);
    QCOMPARE(statSeconds(std::numeric_limits<double>::infinity()), 0);
    QCOMPARE(statSeconds(-3.5), 0);
    QCOMPARE(statSeconds(59.9), 59);
    QCOMPARE(statSeconds(1e12), std::numeric_limits<int>::max());
    // minSecText writes mm:ss and never rolls minutes into hours, so 3600 s reads 60:00 and 75 min
    // 5 s reads 75:05. Negatives read 00:00.
    QCOMPARE(minSecText(59), QStringLiteral("00:59"));
    QCOMPARE(minSecText(3600), QStringLiteral("60:00"));
    QCOMPARE(minSecText(75 * 60 + 5), QStringLiteral("75:05"));
    QCOMPARE(minSecText(-10), QStringLiteral("00:00"));
    // pauseAgeText puts whole days first with a g, then h:mm:ss with unpadded hours. 86400 + 3600
    // + 61 is 1 day, 1 h, 1 min and 1 s. Under a day the day part is left out, and negatives read
    // 0:00:00.
    QCOMPARE(pauseAgeText(86400 + 3600 + 61), QStringLiteral("1g 1:01:01"));
    QCOMPARE(pauseAgeText(86400 + 2 * 3600 + 3 * 60 + 4), QStringLiteral("1g 2:03:04"));
    QCOMPARE(pauseAgeText(3600 + 125), QStringLiteral("1:02:05"));
    QCOMPARE(pauseAgeText(59), QStringLiteral("0:00:59"));
    QCOMPARE(pauseAgeText(-5), QStringLiteral("0:00:00"));
    // The refresh never floods the PBX: 0 is the default, 10 s at least.
    QCOMPARE(refreshIntervalSecs(0), 300);
    QCOMPARE(refreshIntervalSecs(1), 10);
    QCOMPARE(refreshIntervalSecs(60), 60);
    QCOMPARE(refreshIntervalSecs(65535), 65535);
}

DESKLINE_TEST_MAIN(TestQueueRules)
#include "tst_queuerules.moc"
