// The environment of a client program a benchmark starts: a home, runtime and
// temporary directory of its own, and a free port for its local API server,
// so that the user's own client on this machine (its single-instance lock,
// its API port, its settings and leftovers) neither refuses nor disturbs it.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace benchenv
{

inline QProcessEnvironment isolatedClientEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    // Temporary files too: a child is ended without cleaning up, and the next
    // one must not find its leftovers as after a crash.
    env.insert(QStringLiteral("TMPDIR"), home);
    env.insert(QStringLiteral("QDTEST_API_SERVER_PORT"), QStringLiteral("0"));
    return env;
}

} // namespace benchenv
