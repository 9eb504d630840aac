// The clock the softphone engines measure their own spans with (how long a
// line in conversation has had nothing from its far end, how long a call has
// lasted): the system's steady clock. A test installs its own before it
// builds the window, whose phone back-ends hand it to every engine they make.
#pragma once

#include "vdkbackend.h"

class SoftphoneClock
{
public:
    // The clock in use; the system's steady clock when none was installed.
    static const VDK::EngineClock &instance();
    // Installs `clock` (not owned; it outlives the engines made with it);
    // null restores the system's.
    static void setInstance(const VDK::EngineClock *clock);
};
