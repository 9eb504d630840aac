/*
 * Returns the installed engine clock, or a steady clock that lasts for the whole program when no
 * clock is installed.
 */
#include "softphoneclock.h"

namespace
{
const VDK::SteadyClock steadyClock;
const VDK::EngineClock *installed = nullptr;
} // namespace

const VDK::EngineClock &SoftphoneClock::instance()
{
    return installed ? *installed : steadyClock;
}

void SoftphoneClock::setInstance(const VDK::EngineClock *clock)
{
    installed = clock;
}
