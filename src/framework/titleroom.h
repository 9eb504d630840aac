// The width a window needs to show its whole title in its title bar: a
// window manager cuts a title longer than the window (openbox in its
// middle). The title is measured in the window's font, in bold as title bars
// draw it, beside room for the bar's icon and buttons.
#pragma once

class QWidget;

namespace TitleRoom
{

int width(const QWidget *window);

} // namespace TitleRoom
