/*
 * Polishes the window first so its style sheet font and style apply, then adds five title-bar
 * heights to the bold title: a 20-pixel bar adds 100.
 */
#include "titleroom.h"

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

namespace TitleRoom
{

int width(const QWidget *window)
{
    window->ensurePolished();
    QFont titleFont = window->font();
    titleFont.setBold(true);
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QFontMetrics(titleFont).horizontalAdvance(window->windowTitle()) + 5 * titleBar;
}

} // namespace TitleRoom
