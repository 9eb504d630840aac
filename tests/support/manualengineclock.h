// An engine clock for tests (VDK::EngineClock): the system's steady clock,
// moved on by what the test adds, so that the engine's spans (a line's
// silence, a call's duration) pass without waiting for them. The engine
// thread reads it while the test moves it on.
#pragma once

#include "vdkbackend.h"

#include <atomic>

class ManualEngineClock : public VDK::EngineClock
{
public:
    quint64 nowMs() const override { return steady.nowMs() + offsetMs.load(); }
    void advance(quint64 ms) { offsetMs += ms; }

private:
    VDK::SteadyClock steady;
    std::atomic<quint64> offsetMs{0};
};
