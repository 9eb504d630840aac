#include "formscrollarea.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

FormScrollArea::FormScrollArea(QWidget *parent) : QScrollArea(parent), widthLimit(QWIDGETSIZE_MAX)
{
    init();
}

FormScrollArea::FormScrollArea(QWidget *form, QWidget *parent) : QScrollArea(parent), widthLimit(QWIDGETSIZE_MAX)
{
    init();
    takeForm(form);
    sizeByWindow();
}

void FormScrollArea::init()
{
    setObjectName(QStringLiteral("formScrollArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Tab brings the control it focuses into view; the form's layout may
    // move it afterwards (what the focus opened grows the form a few event
    // passes later), so the form follows the focused control until a scroll
    // leaves it not wholly in sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        followedFocus = now && widget() && widget()->isAncestorOf(now) ? now : nullptr;
    });
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QAbstractSlider::valueChanged, this, [this] {
            if (!layingOut && followedFocus && !inSight(followedFocus))
                followedFocus = nullptr;
        });
    }
    // The window's background picture shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

QWidget *FormScrollArea::builtViewport() const
{
    const QWidget *port = viewport();
    for (QObject *child : children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Not one of the area's own parts: its viewport, its scroll bars'
        // boxes, the corner.
        if (w && w != port && w != verticalScrollBar()->parentWidget() && w != horizontalScrollBar()->parentWidget() &&
            w != cornerWidget())
            return w;
    }
    return nullptr;
}

QWidget *FormScrollArea::form() const
{
    if (QWidget *taken = widget())
        return taken;
    const QWidget *port = builtViewport();
    return port ? port->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FormScrollArea::takeBuiltForm()
{
    QWidget *port = widget() ? nullptr : builtViewport();
    if (!port)
        return;
    // The area's own viewport goes; the one built in it (its child already)
    // takes its place, set up as the area sets up its own.
    setViewport(port);
    port->setBackgroundRole(QPalette::NoRole);
    port->setAutoFillBackground(false);
    if (QWidget *built = port->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        takeForm(built);
}

void FormScrollArea::takeForm(QWidget *form)
{
    // Into the viewport, where a form built there already is.
    setWidget(form);
    form->setAutoFillBackground(false);
}

void FormScrollArea::sizeByWindow()
{
    takeBuiltForm();
    if (sizedByWindow || !widget())
        return;
    sizedByWindow = true;
    // The form takes the window's height down to its layout's least height,
    // as it did when the window's least height (the mode's) was below its
    // size hint; only below that it scrolls. Its width stays at least its
    // size hint, as before.
    QSizePolicy policy = widget()->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Preferred);
    widget()->setSizePolicy(policy);
    updateGeometry();
}

bool FormScrollArea::event(QEvent *event)
{
    // Polished before any size of the window is worked out (and with its own
    // children listed only after this): the form built inside is taken now.
    if (event->type() == QEvent::Polish)
        takeBuiltForm();
    return QScrollArea::event(event);
}

FormScrollArea::~FormScrollArea()
{
    // The form's controls are deleted after this class's members, with the
    // base classes' children, and the one with the keyboard focus announces
    // the change of focus as it goes (a window is destroyed still active when
    // the window system reports its loss of focus late, as X11 does after a
    // restart). The handlers that follow the focus stop here: the pointer they
    // write to goes with this class.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        disconnect(bar, nullptr, this, nullptr);
}

QSize FormScrollArea::formLeastSize() const
{
    const QWidget *form = this->form();
    if (!form)
        return QSize(0, 0);
    // As a layout takes a widget's least size.
    const QSize hint = form->sizeHint();
    QSize least = form->minimumSizeHint();
    const QSizePolicy policy = form->sizePolicy();
    if (!(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag))
        least.setWidth(qMax(least.width(), hint.width()));
    if (!(policy.verticalPolicy() & QSizePolicy::ShrinkFlag))
        least.setHeight(qMax(least.height(), hint.height()));
    if (form->minimumWidth() > 0)
        least.setWidth(form->minimumWidth());
    if (form->minimumHeight() > 0)
        least.setHeight(form->minimumHeight());
    return least.boundedTo(form->maximumSize()).expandedTo(QSize(0, 0));
}

int FormScrollArea::scrollBarWidth() const
{
    return verticalScrollBar()->sizeHint().width();
}

void FormScrollArea::setLeastWidth(int width, bool keepScrollBarRoom)
{
    if (width == widthLimit && keepScrollBarRoom == scrollBarRoomKept)
        return;
    widthLimit = width;
    scrollBarRoomKept = keepScrollBarRoom;
    updateGeometry();
}

void FormScrollArea::setWindowFollowsForm(bool follows)
{
    if (follows == windowFollowsForm)
        return;
    windowFollowsForm = follows;
    updateGeometry();
}

QSize FormScrollArea::sizeHint() const
{
    const QWidget *content = form();
    return content ? content->sizeHint() : QScrollArea::sizeHint();
}

QSize FormScrollArea::minimumSizeHint() const
{
    if (!form())
        return QScrollArea::minimumSizeHint();
    if (!sizedByWindow)
        return formLeastSize();
    int width = formLeastSize().width();
    if (scrollBarRoomKept || (!windowFollowsForm && scrollsVertically()))
        width += scrollBarWidth();
    // As high as a scroll bar: the window's least height is its own.
    return QSize(qMin(width, widthLimit), horizontalScrollBar()->sizeHint().height());
}

bool FormScrollArea::scrollsVertically() const
{
    // Before it is shown it has no height of its own yet.
    return widget() && isVisible() && formLeastSize().height() > height();
}

bool FormScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The form's layout changed (a panel shown or hidden): the window asks
    // its sizes again, as it did with the form in its place.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    layingOut = true; // a scroll range that shrinks moves the form
    const bool handled = QScrollArea::eventFilter(watched, event);
    layingOut = false;
    // The form's layout has placed its controls anew, or the form took its
    // new size (the scroll range is the new one by now).
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        keepFocusInSight();
    return handled;
}

bool FormScrollArea::inSight(const QWidget *control) const
{
    const QRect shown(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
    return shown.contains(QRect(control->mapTo(widget(), QPoint(0, 0)), control->size()));
}

void FormScrollArea::keepFocusInSight()
{
    if (followedFocus && followedFocus == QApplication::focusWidget() && followedFocus->isVisible() &&
        !inSight(followedFocus))
        ensureWidgetVisible(followedFocus);
}

void FormScrollArea::resizeEvent(QResizeEvent *event)
{
    // The vertical scroll bar comes or goes: room for it beside the form.
    const bool scrolls = scrollsVertically();
    if (scrolls != verticalScroll) {
        verticalScroll = scrolls;
        updateGeometry();
    }
    layingOut = true;
    QScrollArea::resizeEvent(event);
    layingOut = false;
}
