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
