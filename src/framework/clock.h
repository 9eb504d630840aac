// What time it is now. The program reads the wall clock; a test installs a
// clock of its own before it builds the objects that read it.
#pragma once

#include <QDateTime>

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same instant in UTC. Comparing and subtracting UTC times costs no
    // time-zone look-up; local ones make the C library look at the zone's
    // file again on each conversion.
    virtual QDateTime nowUtc() const { return now().toUTC(); }

    // The clock in use; the wall clock when none was installed.
    static const Clock &instance();
    // Installs `clock` (not owned); null restores the wall clock.
    static void setInstance(const Clock *clock);
};
