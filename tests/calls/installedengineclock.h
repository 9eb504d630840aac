// The softphone's clock for the softphone session tests, installed for as
// long as it lives: the engines the window makes measure with it, and the
// test moves it on. Made before the window.
#pragma once

#include "manualengineclock.h"
#include "phone/softphoneclock.h"

namespace sessiontest
{
class InstalledEngineClock : public ManualEngineClock
{
public:
    InstalledEngineClock() { SoftphoneClock::setInstance(this); }
    ~InstalledEngineClock() { SoftphoneClock::setInstance(nullptr); }
    InstalledEngineClock(const InstalledEngineClock &) = delete;
    InstalledEngineClock &operator=(const InstalledEngineClock &) = delete;
};
} // namespace sessiontest
