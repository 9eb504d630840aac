/*
 * Holds a view's size and place back until the window system reports that the window has left its
 * maximized and full-screen states. wait() stores the view and installs a filter on the native
 * window. The filter's state-change event or the single-shot limit timer then hands the view to
 * the Sizer. cancel() and stopWatching() return to Idle and drop the filter.
 */
#include "normalstatewait.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

NormalStateWait::NormalStateWait(QWidget *window, Sizer &sizer, int answerLimitMs) : window(window), sizer(sizer)
{
    limit.setSingleShot(true);
    limit.setInterval(answerLimitMs);
    connect(&limit, &QTimer::timeout, this, &NormalStateWait::onLimit);
}

bool NormalStateWait::mustWait() const
{
    // Only the Waiting state counts here, not Late. A shown, maximized window also needs a native
    // handle, since wait() can watch for the answer only on that handle.
    return isWaiting() || (window->isVisible() && window->isMaximized() && window->windowHandle());
}

void NormalStateWait::wait(const QPoint &position, const QSize &size)
{
    pending = View{position, size};
    // Only a wait from Idle installs the filter; a wait during Waiting or Late keeps the handle it
    // already watches and restarts the limit.
    if (state == State::Idle) {
        // The window system tells the window's new state on its own window
        // (the widget has taken the state asked for at once).
        handle = window->windowHandle();
        if (handle)
            handle->installEventFilter(this);
    }
    state = State::Waiting;
    limit.start();
}

void NormalStateWait::cancel()
{
    stopWatching();
    pending.reset();
}

bool NormalStateWait::eventFilter(QObject *watched, QEvent *event)
{
    // Any state but Idle listens, so in Late the answer sizes the window a second time with the
    // same view.
    if (state != State::Idle && watched == handle && event->type() == QEvent::WindowStateChange &&
        !(handle->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        stopWatching();
        // Copied and cleared before sizing, because the Sizer may call wait() again and set a new
        // pending view.
        const std::optional<View> view = pending;
        pending.reset();
        if (view)
            sizer.sizeWindowForView(view->position, view->size);
    }
    return QObject::eventFilter(watched, event);
}

void NormalStateWait::onLimit()
{
    if (state != State::Waiting)
        return;
    state = State::Late;
    // pending is kept after this sizing, so a late answer sizes the window again with the same
    // view.
    if (pending) {
        // A copy: the sizing may ask for another wait.
        const View view = *pending;
        sizer.sizeWindowForView(view.position, view.size);
    }
}

void NormalStateWait::stopWatching()
{
    limit.stop();
    state = State::Idle;
    if (handle)
        handle->removeEventFilter(this);
    handle = nullptr;
}
