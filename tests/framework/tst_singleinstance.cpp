/*
 * Exercises ProcessSingleton, the guard that lets one copy run per key, and its
 * OsalProcessLiveness check. The guard keeps the owner's pid in a lock file whose path
 * lockFilePath derives from the key. Segment reads and writes that file's leading 8 bytes
 * directly, so tests can plant a zero, stale or foreign pid and then see what the guard leaves
 * there. Most tests run separate copies of the helper named by SINGLEINSTANCE_CHILD: startCopy
 * launches one and waits for its "RUNNING <pid>" line, and stopCopy sends "quit" and waits for it
 * to exit. Each test takes a fresh key from uniqueKey, so no two tests or runs share a lock file.
 */
#include "framework/processsingleton.h"
#include "testmain.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A random UUID as 32 hex digits with no braces or dashes, so each test gets a lock file that no
// earlier run can have left behind.
QString uniqueKey()
{
    return QStringLiteral("TST_SINGLE_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
}

// The test's own view of a guard's record (it takes no lock).
class Segment
{
public:
    // A missing file is created holding pid 0, because opening it ReadWrite creates it; ok() then
    // tells whether that worked.
    explicit Segment(const QString &key) : m_file(ProcessSingleton::lockFilePath(key))
    {
        if (!m_file.exists())
            setPid(0);
    }
    bool ok() const { return m_file.exists(); }
    // Reads the record as one native-endian qint64; a file that cannot be opened reads as 0, the
    // same value a cleared record holds.
    qint64 pid()
    {
        qint64 v = 0;
        if (m_file.open(QIODevice::ReadOnly)) {
            m_file.read(reinterpret_cast<char *>(&v), sizeof v);
            m_file.close();
        }
        return v;
    }
    // Overwrites the first 8 bytes in place; ReadWrite does not truncate, so any later bytes stay.
    void setPid(qint64 v)
    {
        if (m_file.open(QIODevice::ReadWrite)) {
            m_file.write(reinterpret_cast<const char *>(&v), sizeof v);
            m_file.close();
        }
    }

private:
    QFile m_file;
};

QString childProgram()
{
    // Empty when the variable is unset; each test that needs the helper fails early on that
    // through QVERIFY2.
    return qEnvironmentVariable("SINGLEINSTANCE_CHILD");
}

// Starts a copy of the helper program; returns its pid once it runs, or 0.
qint64 startCopy(QProcess &p, const QString &key)
{
    p.setProgram(childProgram());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setArguments({key});
    p.start();
    // The helper gets 10 s to start; one that never starts counts as no copy.
    if (!p.waitForStarted(10000))
        return 0;
    QByteArray out;
    // Polls up to 300 rounds of 100 ms (about 30 s) until a full line arrives, and stops at once
    // if the helper exits, as a refused copy does.
    for (int i = 0; i < 300 && !out.contains('\n'); ++i) {
        if (p.state() == QProcess::NotRunning)
            break;
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    // Only exactly "RUNNING <pid>" counts: for "RUNNING 1234" this returns 1234, while a message
    // line or no output gives 0.
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.size() != 2 || words.at(0) != "RUNNING")
        return 0;
    return words.at(1).toLongLong();
}

void stopCopy(QProcess &p)
{
    // Closing the write channel after "quit" also gives the helper end of input; a helper still
    // running after 20 s is killed.
    p.write("quit\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void liveness();
    void guardRecordsAndClears();
    void liveOwnerRefusesSecondGuard();
    void zeroRecordNeverCounts();
    void secondCopyExitsWithMessage();
    void staleRecordIsTakenOver_data();
    void staleRecordIsTakenOver();
    void exitLeavesForeignRecord();
    void recordNeverLetsASecondCopyIn_data();
    void recordNeverLetsASecondCopyIn();
    void guardIsPerUser();
};

// Only the test's own pid counts as alive here: 0, a negative pid and 2^40, above any pid the
// system hands out, all count as dead.
void TestSingleInstance::liveness()
{
    OsalProcessLiveness live;
    QVERIFY(live.isAlive(QCoreApplication::applicationPid()));
    QVERIFY(!live.isAlive(0));
    QVERIFY(!live.isAlive(-5));
    QVERIFY(!live.isAlive(qint64(1) << 40));

    // A live process running another program does not count: a reused pid
    // must not block a new copy.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(other.waitForStarted());
    QVERIFY(!live.isAlive(other.processId()));
    other.kill();
    other.waitForFinished();

    // A process that has ended does not count.
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForFinished());
    QVERIFY(!live.isAlive(ended.processId()));
}

void TestSingleInstance::guardRecordsAndClears()
{
    const QString key = uniqueKey();
    // Created before the guard, so the record file exists and pid() can read what the guard
    // writes.
    Segment seg(key);
    QVERIFY(seg.ok());
    {
        ProcessSingleton guard(key);
        QVERIFY(guard.isUsable());
        QVERIFY(!guard.isInUse());
        // Taking the guard writes this process's pid, which shows both through the guard and
        // straight from the file.
        QCOMPARE(guard.readProcessPidFromShMem(), QCoreApplication::applicationPid());
        QCOMPARE(seg.pid(), QCoreApplication::applicationPid());
    }
    // Destroying the guard clears the record back to 0.
    QCOMPARE(seg.pid(), qint64(0));
}

void TestSingleInstance::liveOwnerRefusesSecondGuard()
{
    const QString key = uniqueKey();
    ProcessSingleton first(key);
    bool thrown = false;
    try {
        // Same key in the same process: the live owner is this process, so the constructor refuses
        // by throwing.
        ProcessSingleton second(key);
    } catch (ProcessSingletonAlreadyInUseException &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // The refused guard did not clear the owner's record.
    QCOMPARE(first.readProcessPidFromShMem(), QCoreApplication::applicationPid());
}

void TestSingleInstance::zeroRecordNeverCounts()
{
    const QString key = uniqueKey();
    Segment seg(key);
    // A zero record means no owner, so the guard is taken.
    seg.setPid(0);
    ProcessSingleton guard(key);
    QVERIFY(!guard.isInUse());
    guard.writeProcessPidToShMem(0);
    // The check finds 0 after the guard was taken and writes the guard's pid back, as the next
    // line shows.
    QVERIFY(!guard.alreadyInUse());
    QCOMPARE(seg.pid(), QCoreApplication::applicationPid());
}

void TestSingleInstance::secondCopyExitsWithMessage()
{
    QVERIFY2(!childProgram().isEmpty(), "SINGLEINSTANCE_CHILD not set");
    const QString key = uniqueKey();
    QProcess first;
    // firstPid is the pid the helper printed, which the record must hold.
    const qint64 firstPid = startCopy(first, key);
    QVERIFY(firstPid > 0);

    QProcess second;
    second.setProgram(childProgram());
    second.setArguments({key});
    second.start();
    // A refused copy exits by itself with code 1 and never prints RUNNING; its stdout carries the
    // title and text of the message it shows.
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    const QString out = QString::fromUtf8(second.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("MESSAGE Single Instance Child|<html>Attenzione: una copia di CHILD "
                                         "&egrave; gi&agrave; in esecuzione</html>")),
             qPrintable(out));
    QVERIFY(!out.contains(QStringLiteral("RUNNING")));

    // The first copy still owns the key, and clears it when it ends.
    Segment seg(key);
    QCOMPARE(seg.pid(), firstPid);
    stopCopy(first);
    QCOMPARE(first.exitCode(), 0);
    // After a clean exit the owner's record is back to 0.
    QCOMPARE(seg.pid(), qint64(0));
}

void TestSingleInstance::staleRecordIsTakenOver_data()
{
    QTest::addColumn<bool>("foreignLiveProcess");
    QTest::newRow("dead process") << false;
    QTest::newRow("pid reused by another program") << true;
}

void TestSingleInstance::staleRecordIsTakenOver()
{
    QFETCH(bool, foreignLiveProcess);
    QVERIFY2(!childProgram().isEmpty(), "SINGLEINSTANCE_CHILD not set");
    const QString key = uniqueKey();
    // Created holding pid 0, then overwritten below with the pid of a sleep process.
    Segment seg(key); // as if left by a copy that crashed
    QVERIFY(seg.ok());

    QProcess stale;
    stale.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(stale.waitForStarted());
    const qint64 stalePid = stale.processId();
    // In the dead-process row the pid is killed before it is planted; in the other row sleep keeps
    // running, a live process of another program.
    if (!foreignLiveProcess) {
        stale.kill();
        stale.waitForFinished();
    }
    seg.setPid(stalePid);

    QProcess copy;
    const qint64 pid = startCopy(copy, key);
    QVERIFY2(pid > 0, copy.readAllStandardOutput().constData());
    // The new copy replaced the stale pid with its own.
    QCOMPARE(seg.pid(), pid);
    stopCopy(copy);
    QCOMPARE(copy.exitCode(), 0);

    // The foreign process stayed alive through the whole takeover and is only ended now.
    if (foreignLiveProcess) {
        stale.kill();
        stale.waitForFinished();
    }
}

void TestSingleInstance::exitLeavesForeignRecord()
{
    QVERIFY2(!childProgram().isEmpty(), "SINGLEINSTANCE_CHILD not set");
    const QString key = uniqueKey();
    Segment seg(key);
    QProcess copy;
    QVERIFY(startCopy(copy, key) > 0);
    // Another copy recorded itself meanwhile: the first must not wipe it out.
    seg.setPid(4242);
    stopCopy(copy);
    QCOMPARE(copy.exitCode(), 0);
    // A copy clears the record only while it still holds the copy's own pid.
    QCOMPARE(seg.pid(), qint64(4242));
}

void TestSingleInstance::recordNeverLetsASecondCopyIn_data()
{
    QTest::addColumn<QString>("record");
    QTest::newRow("cleared") << "zero";
    QTest::newRow("a process that has ended") << "ended";
    QTest::newRow("another program's live process") << "other";
    QTest::newRow("another user's copy, not visible to us") << "unseen";
}

// Whatever the record says (another user's copy wrote its id there, a copy
// that crashed left its id), it never lets a second copy start beside a
// running one.
void TestSingleInstance::recordNeverLetsASecondCopyIn()
{
    QFETCH(QString, record);
    QVERIFY2(!childProgram().isEmpty(), "SINGLEINSTANCE_CHILD not set");
    const QString key = uniqueKey();
    QProcess first;
    QVERIFY(startCopy(first, key) > 0);

    QProcess other;
    qint64 written = 0;
    // Each row plants a different pid. The "zero" row leaves written at 0, so even a cleared
    // record refuses the second copy while the first runs: the refusal cannot rest on the recorded
    // pid alone.
    if (record == QLatin1String("ended")) {
        other.start(QStringLiteral("true"), QStringList());
        QVERIFY(other.waitForFinished());
        written = other.processId();
    } else if (record == QLatin1String("other")) {
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        written = other.processId();
    } else if (record == QLatin1String("unseen")) {
        written = qint64(1) << 40; // no such process here
    }
    Segment seg(key);
    seg.setPid(written);

    QProcess second;
    second.setProgram(childProgram());
    second.setArguments({key});
    second.start();
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(!second.readAllStandardOutput().contains("RUNNING"));
    QCOMPARE(seg.pid(), written); // a refused copy records nothing

    stopCopy(first);
    QCOMPARE(first.exitCode(), 0);
    // Only the "other" row leaves a process running that must be ended here.
    if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished();
    }
}

// The guard lives in the user's own runtime directory, private to the user:
// the copies of another user (another runtime directory) neither see ours
// nor keep ours out.
void TestSingleInstance::guardIsPerUser()
{
    QVERIFY2(!childProgram().isEmpty(), "SINGLEINSTANCE_CHILD not set");
    const QString key = uniqueKey();
    const QString path = ProcessSingleton::lockFilePath(key);
    // The lock file lies directly in XDG_RUNTIME_DIR.
    QCOMPARE(QFileInfo(path).absolutePath(), qEnvironmentVariable("XDG_RUNTIME_DIR"));

    QTemporaryDir otherUser;
    // Mode 0700, as a user's own runtime directory has.
    QVERIFY(QFile::setPermissions(otherUser.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcess theirs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherUser.path());
    theirs.setProcessEnvironment(env);
    // A copy with the same key but another runtime directory starts, and ours below must start as
    // well.
    QVERIFY(startCopy(theirs, key) > 0);

    QProcess ours;
    const qint64 pid = startCopy(ours, key);
    QVERIFY2(pid > 0, ours.readAllStandardError().constData());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The lock file can be read and written by its owner only, and it is owned by the effective
    // user.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(st.st_uid, ::geteuid());
    QCOMPARE(Segment(key).pid(), pid);

    stopCopy(ours);
    stopCopy(theirs);
    QCOMPARE(ours.exitCode(), 0);
    QCOMPARE(theirs.exitCode(), 0);
}

DESKLINE_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
