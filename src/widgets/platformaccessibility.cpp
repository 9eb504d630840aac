#include "platformaccessibility.h"

#include <QAccessible>

namespace PlatformAccessibility
{

void bringUp()
{
    // Asking whether an assistive technology listens makes the platform's
    // bridge, as the first reported change would.
    QAccessible::isActive();
}

} // namespace PlatformAccessibility
