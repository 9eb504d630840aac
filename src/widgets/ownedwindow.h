// The program's secondary windows (the settings, the supervisor panel and its
// add-member form, a text message, the report, the call history's filter, the
// editors, a conversation in a window of its own) belong to the window they
// are opened from, their owner:
//
//     OwnedWindow::attach(panel, mainWindow);
//
// Each time such a window opens it is centred on its owner and lies whole on
// the screen that holds the owner (larger than that screen's free area, it
// is made smaller). While it is modal, or while its owner stays on top of the
// other windows, the window manager keeps it above its owner: a window that
// stays on top would otherwise cover it, and a modal one would leave the
// owner deaf to the user with nothing to answer in sight. A window that
// works on its owner's view (the call history's filter) is kept above it
// always, as a dialog of the owner's: a click on the owner never hides it.
// The tie is the window system's only (the transient parent): a window
// without a parent keeps its own look and its own life.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace OwnedWindow
{

// When the window manager keeps the window above its owner.
enum class Stacking {
    AsNeeded,   // while it is modal or its owner stays on top
    AboveOwner, // always, while both are shown
};

// Makes `window`, a top-level window, a window of `owner`'s window, from its
// next opening on. The link goes with the window; a window whose owner is
// gone opens where the window system puts it.
void attach(QWidget *window, QWidget *owner, Stacking stacking = Stacking::AsNeeded);
// Centres an attached window on its owner once more, as its opening did (for
// a window that takes its size in its own show event, after the opening
// placed it). Nothing for a window without owner.
void place(QWidget *window);
// The frame of a window of `frameSize` centred on the frame `ownerFrame`,
// moved as little as it takes to lie inside `area` (its top-left corner in
// the area when it is larger).
QRect centredOn(const QRect &ownerFrame, const QSize &frameSize, const QRect &area);

} // namespace OwnedWindow
