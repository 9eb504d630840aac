#include "base/workerpriority.h"

#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <QtTest>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

class TestWorkerPriority : public QObject
{
    Q_OBJECT
private slots:
    void poolThreadsRunBelowTheWindow();
};

namespace
{
int ownNiceness()
{
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}
} // namespace

// Every thread of the pool runs lowered, the calling (window's) thread not;
// the pool keeps its threads, so no later one runs at the window's priority.
void TestWorkerPriority::poolThreadsRunBelowTheWindow()
{
    const int before = ownNiceness();
    runWorkersBelowTheWindow();
    QCOMPARE(ownNiceness(), before);
    QCOMPARE(QThreadPool::globalInstance()->expiryTimeout(), -1);

    // As many tasks as the pool has threads, held until all run: each is on
    // a thread of its own.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore started, opened;
    QMutex lock;
    QSet<qint64> seen;
    QList<int> niceness;
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            {
                QMutexLocker locked(&lock);
                seen.insert(qint64(syscall(SYS_gettid)));
                niceness.append(ownNiceness());
            }
            started.release();
            opened.acquire();
        });
    }
    QVERIFY(started.tryAcquire(threads, 60000));
    opened.release(threads);
    QVERIFY(pool->waitForDone(60000));
    QCOMPARE(seen.size(), threads);
    for (const int n : qAsConst(niceness))
        QCOMPARE(n, before + WorkerNiceness);
}

QTEST_GUILESS_MAIN(TestWorkerPriority)
#include "tst_workerpriority.moc"
