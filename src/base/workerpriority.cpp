#include "workerpriority.h"

#include <QAtomicInt>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <memory>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void runWorkersBelowTheWindow()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    // One task per thread the pool may have, each held until the last has
    // started: the pool starts a thread for each. Nobody waits for them here.
    struct Gate {
        QAtomicInt started;
        QSemaphore opened;
    };
    const auto gate = std::make_shared<Gate>();
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool->start([gate, threads] {
#if defined(Q_OS_LINUX)
            // Qt's priorities do not reach the scheduler of ordinary Linux
            // threads; a thread's nice value does.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), WorkerNiceness);
#else
            QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
            if (gate->started.fetchAndAddOrdered(1) + 1 == threads)
                gate->opened.release(threads - 1);
            else
                gate->opened.acquire();
        });
    }
}
