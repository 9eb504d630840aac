// The settings directory of a returning demo user, for a benchmark that runs
// the program's own entry in a child process ("-o <dir>").
#pragma once

#include "framework/simpleobfuscator.h"

#include <QSettings>
#include <QString>

namespace benchsettings
{

// CTI mode, the simulator's address and the demo user's credentials (the
// password scrambled as the client stores it), in `dir`/mcti.ini.
inline void seedDemoUser(const QString &dir, const QString &port)
{
    QSettings s(dir + QStringLiteral("/mcti.ini"), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("CTI"));
    s.setValue(QStringLiteral("AppMode"), 0);
    s.setValue(QStringLiteral("Maddress"), QStringLiteral("127.0.0.1:") + port);
    s.setValue(QStringLiteral("user"), QStringLiteral("demo"));
    s.setValue(QStringLiteral("password"), SimpleObfuscator::hide(QStringLiteral("demo")));
    s.endGroup();
    s.sync();
}

} // namespace benchsettings
