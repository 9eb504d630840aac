// The thread-end fixture (threadendhold.c) preloaded into a child process.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport
{

// The LD_PRELOAD value that puts the fixture named by THREADENDHOLD into a
// child. A sanitizer runtime of this process is named first, as it must be
// the first library of a sanitized program; the fixture comes next, so the
// runtime's own hooks hand new threads on to it.
inline QByteArray threadEndHoldPreload()
{
    QByteArray preload;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = maps.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const int path = line.indexOf('/');
            if (path > 0 && line.contains("/libasan.so")) {
                preload = line.mid(path).trimmed();
                break;
            }
        }
    }
    const QByteArray fixture = qgetenv("THREADENDHOLD");
    return preload.isEmpty() ? fixture : preload + ':' + fixture;
}

} // namespace testsupport
