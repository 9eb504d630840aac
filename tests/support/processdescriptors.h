// The descriptors this process holds, for the tests and benchmarks that
// flood the local API server.
#pragma once

#include <dirent.h>

namespace testsupport
{

// The descriptors this process holds now (/proc/self/fd).
inline int openDescriptors()
{
    int n = 0;
    if (DIR *d = ::opendir("/proc/self/fd")) {
        while (dirent *e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
        --n; // the directory's own
    }
    return n;
}

} // namespace testsupport
