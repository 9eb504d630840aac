// The main form inside the window. Where the screen's free area is smaller
// than the form's least size (a small screen, a large scale), the window
// keeps to the screen and the form scrolls inside it; otherwise the window
// takes the form's sizes, as it did with the form in its place. The control
// with the keyboard focus stays in sight when the form lays itself out anew
// (a conversation opened as the focus entered it), unless a scroll left it
// partly out of sight.
//
// The window's form (wdgveloraphone.ui) is built inside the area: the one
// widget the form puts in the area becomes its viewport, and that widget's
// child is the form. The area takes them where they are (takeBuiltForm()),
// at its polish at the latest: a built form moved into the area would have
// Qt apply the style sheets to each of its controls again. Until the window
// sizes the area (sizeByWindow()), the area asks for the room its form asks
// for, as the form alone would.
#pragma once

#include <QPointer>
#include <QScrollArea>

class FormScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    // An area a form is built in (see above).
    explicit FormScrollArea(QWidget *parent = nullptr);
    // Takes `form`, a widget made elsewhere, as its content, sized by the
    // window.
    FormScrollArea(QWidget *form, QWidget *parent);
    ~FormScrollArea() override;

    // Takes the viewport and the form built inside the area as its own; once,
    // and nothing moves.
    void takeBuiltForm();
    // From now on the window sizes the area (the form built inside it taken
    // first): the form takes the window's height down to its layout's least
    // height and scrolls only below it, and the area asks for the least width
    // set below and for no height of its own.
    void sizeByWindow();

    // The least size the form takes: what a layout would give it at least
    // (its size hint where its size policy does not let it shrink).
    QSize formLeastSize() const;
    // The width of the vertical scroll bar.
    int scrollBarWidth() const;
    // The least width asked of the window: the form's and the vertical
    // scroll bar's while the form scrolls up and down, or always with
    // `keepScrollBarRoom` (the window may be lower than the form), at most
    // `width`. Kept room spares the window a change of width each time the
    // form's height crosses the window's (a panel shown, a chat opened).
    void setLeastWidth(int width, bool keepScrollBarRoom);
    // The window grows with the form's height (as far as the screen allows):
    // a form that scrolls for a moment, until the window has grown, asks for
    // no room for its scroll bar (only the kept room counts).
    void setWindowFollowsForm(bool follows);

    // The form's own size; once the window sizes the area, the least height
    // is left to the window.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();
    void takeForm(QWidget *form);
    // The form, also while the one built inside the area is not taken yet.
    QWidget *form() const;
    // The widget built inside the area to be its viewport, if any.
    QWidget *builtViewport() const;
    bool scrollsVertically() const;
    // Whether the whole control shows in the viewport.
    bool inSight(const QWidget *control) const;
    void keepFocusInSight();
    int widthLimit;
    // The focused control of the form that the form keeps wholly in sight;
    // none once a scroll left part of it out of sight.
    QPointer<QWidget> followedFocus;
    bool layingOut = false;
    bool scrollBarRoomKept = false;
    bool windowFollowsForm = false;
    bool verticalScroll = false;
    bool sizedByWindow = false;
};
