/*
 * Returns the installed clock when one is set, and otherwise a wall clock that reads the system
 * time.
 */
#include "clock.h"

namespace
{
class WallClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

const WallClock wallClock;
// Held as a raw pointer, so an installed clock must outlive its use.
const Clock *installed = nullptr;
} // namespace

const Clock &Clock::instance()
{
    return installed ? *installed : wallClock;
}

void Clock::setInstance(const Clock *clock)
{
    installed = clock;
}
