#include "memorytuning.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops the automatic raising of the trim
    // threshold, so freed heap tops go back to the system as well.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    // But not each one as soon as it is freed: at the default of 128 KiB the
    // network's read buffers, taken and freed once per read while a large
    // delivery streams in, would each give their pages back and fault them
    // in again (on the window's thread). The rest is given back when things
    // have settled (releaseFreedHeap()).
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

void releaseFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool interpretRegularExpressions()
{
    const char variable[] = "QT_ENABLE_REGEXP_JIT";
    if (qEnvironmentVariableIsEmpty(variable))
        qputenv(variable, QByteArrayLiteral("0"));
    bool ok = false;
    const int jit = qEnvironmentVariableIntValue(variable, &ok);
    // Qt reads a value that is not a number as "on".
    return ok && jit == 0;
}
