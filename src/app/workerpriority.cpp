#include "workerpriority.h"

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
    // One task per thread the pool may have, each held until all have
    // started: every one of them runs on a thread of its own.
    struct Gate {
        QSemaphore started;
        QSemaphore opened;
    };
    const auto gate = std::make_shared<Gate>();
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool->start([gate] {
#if defined(Q_OS_LINUX)
            // Qt's priorities do not reach the scheduler of ordinary Linux
            // threads; a thread's nice value does.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), WorkerNiceness);
#else
            QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
            gate->started.release();
            gate->opened.acquire();
        });
    }
    gate->started.acquire(threads);
    gate->opened.release(threads);
}
