/* Preloaded into a program under test (LD_PRELOAD), this holds the end of
 * each of its threads, as a loaded machine may: a thread-specific value, made
 * in every thread as it starts, whose destructor waits. Its key is made
 * before any library of the program makes one, and a thread's destructors run
 * in the order their keys were made, so the libraries' own destructors
 * (OpenSSL's per-thread state among them) run only after the wait: after a
 * waiter that returned from QThread::wait() or QThreadPool::waitForDone() has
 * gone on.
 *
 * A thread that ends while the process runs is held DESKLINE_THREAD_END_HOLD_MS
 * (300 ms unless set). One that ends once the process is exiting is held
 * until the exit handlers that the program's libraries registered have run
 * (this library's own handler, registered before theirs, runs after them);
 * that handler then waits for the held threads to finish ending, so whatever
 * they lose is lost before the leak checker, whose handler comes last, looks.
 *
 * The first held end writes "thread end held" to standard error, so a test
 * knows that the fixture was in place. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef int (*create_fn)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

static pthread_key_t hold_key;
static int hold_ready;
static long hold_ms = 300;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static int exiting;
static int ending; /* threads held or still ending after their hold */
static int reported;

static int first_value;  /* the value while a thread runs */
static int ending_value; /* set again after the hold: the thread is ending */

static struct timespec after_ms(long ms)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += (ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

static void hold_end(void *value)
{
    pthread_mutex_lock(&lock);
    if (value == &ending_value) {
        /* The second round: every later destructor of the thread has run. */
        --ending;
        pthread_cond_broadcast(&changed);
        pthread_mutex_unlock(&lock);
        return;
    }
    if (!reported) {
        static const char said[] = "thread end held\n";
        ssize_t ignored = write(STDERR_FILENO, said, sizeof said - 1);
        (void)ignored;
        reported = 1;
    }
    ++ending;
    const struct timespec until = after_ms(hold_ms);
    while (!exiting && pthread_cond_timedwait(&changed, &lock, &until) != ETIMEDOUT) {
    }
    pthread_mutex_unlock(&lock);
    /* Called once more after the thread's other destructors. */
    pthread_setspecific(hold_key, &ending_value);
}

static void release_held(void)
{
    pthread_mutex_lock(&lock);
    exiting = 1;
    pthread_cond_broadcast(&changed);
    const struct timespec until = after_ms(10000);
    while (ending > 0 && pthread_cond_timedwait(&changed, &lock, &until) != ETIMEDOUT) {
    }
    pthread_mutex_unlock(&lock);
}

__attribute__((constructor)) static void make_hold_key(void)
{
    const char *ms = getenv("DESKLINE_THREAD_END_HOLD_MS");
    if (ms && *ms)
        hold_ms = strtol(ms, NULL, 10);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&changed, &attr);
    pthread_condattr_destroy(&attr);
    hold_ready = pthread_key_create(&hold_key, hold_end) == 0;
    atexit(release_held);
}

struct start {
    void *(*routine)(void *);
    void *arg;
};

static void *start_held(void *p)
{
    struct start s = *(struct start *)p;
    free(p);
    if (hold_ready)
        pthread_setspecific(hold_key, &first_value);
    return s.routine(s.arg);
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*routine)(void *), void *arg)
{
    static create_fn next;
    if (!next)
        next = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
    if (!next)
        return EAGAIN;
    struct start *s = malloc(sizeof *s);
    if (!s)
        return EAGAIN;
    s->routine = routine;
    s->arg = arg;
    const int rc = next(thread, attr, start_held, s);
    if (rc != 0)
        free(s);
    return rc;
}
