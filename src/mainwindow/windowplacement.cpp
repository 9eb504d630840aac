#include "windowplacement.h"

#include <QtGlobal>

namespace WindowPlacement
{
namespace
{

qint64 area(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// Moves `start` as little as needed so that `length` fits from `low` on
// within `span`; a length longer than the span starts at `low`.
int clampInto(int start, int length, int low, int span)
{
    if (length >= span)
        return low;
    return qBound(low, start, low + span - length);
}

} // namespace

Result place(const Input &in)
{
    Result r;
    const QSize frameExtra(in.frame.left() + in.frame.right(), in.frame.top() + in.frame.bottom());
    const bool wanted = in.wanted.isValid();
    QSize size = wanted ? in.wanted.size() : in.preferred;

    // The screen that shows most of the wanted frame.
    int chosen = -1;
    if (wanted) {
        const QRect frameRect(in.wanted.topLeft(), in.wanted.size() + frameExtra);
        qint64 best = 0;
        for (int i = 0; i < in.screens.size(); ++i) {
            const qint64 shown = area(frameRect.intersected(in.screens.at(i)));
            if (shown > best) {
                best = shown;
                chosen = i;
            }
        }
    }
    const bool keepPlace = chosen >= 0;
    if (chosen < 0 && !in.screens.isEmpty())
        chosen = 0;
    r.screen = chosen;

    if (chosen < 0) {
        // No screen to fit: what the form asks for, where it was wanted.
        r.least = in.least;
        r.size = size.expandedTo(in.least);
        r.position = wanted ? in.wanted.topLeft() : QPoint();
        return r;
    }

    const QRect screen = in.screens.at(chosen);
    const QSize room = (screen.size() - frameExtra).expandedTo(QSize(1, 1));
    r.room = room;
    r.least = in.least.boundedTo(room).expandedTo(QSize(1, 1));
    r.size = size.expandedTo(r.least).boundedTo(room);

    const QSize frameSize = r.size + frameExtra;
    QPoint topLeft;
    if (keepPlace)
        topLeft = in.wanted.topLeft();
    else
        topLeft = screen.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2);
    r.position = QPoint(clampInto(topLeft.x(), frameSize.width(), screen.left(), screen.width()),
                        clampInto(topLeft.y(), frameSize.height(), screen.top(), screen.height()));
    return r;
}

} // namespace WindowPlacement
