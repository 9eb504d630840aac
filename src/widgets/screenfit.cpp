/*
 * Keeps top-level windows within the available area of their screen. keptInside shifts a rectangle
 * without resizing it. fit caps the window's size and minimum to the area less the frame, then
 * calls keepInside, which moves the frame by keptInside's offset.
 */
#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ScreenFit
{

QRect keptInside(const QRect &frame, const QRect &area)
{
    QRect r = frame;
    // The right and bottom edges are pulled in first, then the left and top, so an oversized frame
    // ends with its top-left corner in the area: for area x 0–99 and frame x 50–199, it moves to
    // −50–99 and then to 0–149.
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

QRect availableArea(const QWidget *window)
{
    const QScreen *screen = window && window->isVisible() ? window->screen() : nullptr;
    // A hidden window's screen is not used; with no screen at all the result is empty, which fit
    // and keepInside take as nothing to do.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

namespace
{
// What the window system's frame adds around the window (nothing before the
// window is first shown).
QSize frameExtra(const QWidget *window)
{
    return (window->frameGeometry().size() - window->size()).expandedTo(QSize(0, 0));
}
} // namespace

void fit(QWidget *window, const QSize &wanted)
{
    const QRect area = availableArea(window);
    if (!window || area.isEmpty())
        return;
    const QSize room = area.size() - frameExtra(window);
    // The minimum is lowered first, since Qt will not resize a window below its minimum size.
    window->setMinimumSize(window->minimumSize().boundedTo(room));
    window->resize(wanted.boundedTo(room));
    keepInside(window);
}

void keepInside(QWidget *window)
{
    const QRect area = availableArea(window);
    if (!window || area.isEmpty())
        return;
    const QRect frame = window->frameGeometry();
    const QRect inside = keptInside(frame, area);
    if (inside != frame)
        window->move(window->pos() + (inside.topLeft() - frame.topLeft()));
}

} // namespace ScreenFit
