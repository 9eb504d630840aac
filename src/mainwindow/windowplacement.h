// Where the main window goes and how small it may get. One rule for the start
// (the size and place saved at the last quit), for a change of window mode or
// font size, and for any screen and scale: the window lands on a screen that
// shows it, whole, and its least size is never larger than that screen's free
// area (the form scrolls inside the window where its own least size does not
// fit there).
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

namespace WindowPlacement
{

struct Input {
    // The frame's top-left corner and the client size wanted (saved at the
    // last quit, or where the window is now); invalid: none, the window is
    // centred on the primary screen with `preferred`.
    QRect wanted;
    QSize preferred;
    // The client size the form and the window mode ask for at least.
    QSize least;
    // The window system's frame around the client area (title bar on top).
    QMargins frame;
    // The screens' available areas, the primary one first.
    QVector<QRect> screens;
};

struct Result {
    QSize least;     // `least`, as far as the screen's free area allows
    QPoint position; // the frame's top-left corner
    QSize size;      // the client size
    QSize room;      // the largest client size the screen holds (invalid: no screen)
    int screen = -1; // the screen chosen, -1 when there is none
};

// The screen is the one that shows most of the wanted frame, else the primary
// one (the window is then centred there). The size is the wanted one (or the
// preferred one), at least `least` and at most the screen's free area less
// the frame; the frame is then moved as little as needed to lie on the screen
// whole.
Result place(const Input &in);

} // namespace WindowPlacement
