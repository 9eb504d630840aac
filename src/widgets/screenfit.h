// A top-level window on the screen it is shown on: never larger than the
// screen's available area (the task bar and panels left out), and inside it.
// For the windows whose own sizes come from their forms (the supervisor
// panel, the settings, the call history's filter): with large fonts or a
// high scale the area may be smaller than those sizes.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace ScreenFit
{

// The rectangle moved (not resized) as little as it takes to lie inside the
// area; one larger than the area keeps its top-left corner in it.
QRect keptInside(const QRect &frame, const QRect &area);
// The available area of the screen the window is on (the primary screen's
// for a window not shown yet).
QRect availableArea(const QWidget *window);
// Gives the window `wanted` as its size, bounded by the area less its frame,
// lowers its minimum size to fit the area as well, and moves it inside the
// area.
void fit(QWidget *window, const QSize &wanted);
// Moves the window inside the area, its size unchanged.
void keepInside(QWidget *window);

} // namespace ScreenFit
