#include "ownedwindow.h"

#include "screenfit.h"

#include <QEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace
{

const char *const LinkName = "ownedWindowLink";

// The window's tie to its owner: it places the window at each opening and
// tells the window system whether to keep it above the owner.
class Link : public QObject
{
public:
    Link(QWidget *window, QWidget *owner, OwnedWindow::Stacking stacking)
        : QObject(window), window(window), stacking(stacking)
    {
        setObjectName(QLatin1String(LinkName));
        window->installEventFilter(this);
        setOwner(owner, stacking);
    }

    void setOwner(QWidget *newOwner, OwnedWindow::Stacking newStacking)
    {
        stacking = newStacking;
        if (QWidget *top = ownerWindow())
            top->removeEventFilter(this);
        owner = newOwner;
        if (QWidget *top = ownerWindow())
            top->installEventFilter(this);
    }

    QWidget *ownerWindow() const { return owner ? owner->window() : nullptr; }

    // Always kept above, modal, or its owner stays on top: the window
    // manager keeps the window above its owner (an owner out of sight takes
    // no window with it).
    bool wantsAbove() const
    {
        const QWidget *top = ownerWindow();
        return top && top != window && top->isVisible() && !top->isMinimized() &&
               (stacking == OwnedWindow::Stacking::AboveOwner || window->isModal() ||
                top->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    bool keptAbove() const
    {
        const QWindow *handle = window->windowHandle();
        return handle && handle->transientParent();
    }

    void link()
    {
        QWindow *handle = window->windowHandle();
        if (!handle)
            return;
        const bool above = wantsAbove();
        // Some window systems keep only a dialog above the window it belongs
        // to (X11 gives a plain window no owner): while the window is kept
        // above, the window system takes it for a dialog, with the buttons of
        // a window of its own.
        Qt::WindowFlags flags = window->windowFlags();
        if (above && window->windowType() == Qt::Window) {
            if (!(flags & Qt::CustomizeWindowHint))
                flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint;
            // One always above its owner goes and comes with it: no button
            // minimizes it alone, out of the user's sight.
            if (stacking == OwnedWindow::Stacking::AboveOwner)
                flags = (flags | Qt::CustomizeWindowHint) & ~Qt::WindowMinimizeButtonHint;
            flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
        }
        if (handle->flags() != flags)
            handle->setFlags(flags);
        handle->setTransientParent(above ? ownerWindow()->windowHandle() : nullptr);
    }

    void place()
    {
        QWidget *top = ownerWindow();
        if (!window->isWindow() || !top || top == window || !top->isVisible())
            return;
        const QScreen *screen = top->screen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        // Opening, the window has no frame yet (asked now, the window system
        // would tell a frame it is about to lose or that is not finished):
        // it gets one as its owner's.
        const QMargins frame = frameOf(top);
        const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
        const QSize room = (area.size() - extra).expandedTo(QSize(1, 1));
        if (window->width() > room.width() || window->height() > room.height()) {
            window->setMinimumSize(window->minimumSize().boundedTo(room));
            window->resize(window->size().boundedTo(room));
        }
        const QRect placed = OwnedWindow::centredOn(top->frameGeometry(), window->size() + extra, area);
        window->setGeometry(QRect(placed.topLeft() + QPoint(frame.left(), frame.top()), window->size()));
    }

    static QMargins frameOf(const QWidget *w)
    {
        const QRect inner = w->geometry();
        const QRect outer = w->frameGeometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    }

    // A window already open when its owner was shown anew (the owner's
    // staying on top changed, which the window system takes as a new
    // window): the window manager learns whether to keep the window above
    // its owner only as the window opens, so it opens again where it is.
    void reopen()
    {
        if (!window->isWindow() || !window->isVisible() || window->isModal() || !window->windowHandle())
            return;
        if (!wantsAbove() && !keptAbove())
            return;
        const QScopedValueRollback<bool> again(reopening, true);
        const QPoint at = window->pos();
        window->hide();
        window->move(at);
        window->show();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || event->spontaneous())
            return false;
        if (watched == window) {
            if (window->isWindow()) {
                link();
                if (!reopening)
                    place();
            }
        } else if (watched == ownerWindow() && window->isVisible()) {
            // After the owner's own opening, which follows its show event.
            QMetaObject::invokeMethod(
                this, [this] { reopen(); }, Qt::QueuedConnection);
        }
        return false;
    }

    QWidget *const window;
    QPointer<QWidget> owner;
    OwnedWindow::Stacking stacking;
    bool reopening = false;
};

Link *linkOf(const QWidget *window)
{
    return window ? window->findChild<Link *>(QLatin1String(LinkName), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

namespace OwnedWindow
{

void attach(QWidget *window, QWidget *owner, Stacking stacking)
{
    if (!window || !owner)
        return;
    if (Link *link = linkOf(window))
        link->setOwner(owner, stacking);
    else
        new Link(window, owner, stacking);
}

void place(QWidget *window)
{
    if (Link *link = linkOf(window))
        link->place();
}

QRect centredOn(const QRect &ownerFrame, const QSize &frameSize, const QRect &area)
{
    QRect frame(QPoint(0, 0), frameSize);
    frame.moveCenter(ownerFrame.center());
    return ScreenFit::keptInside(frame, area);
}

} // namespace OwnedWindow
