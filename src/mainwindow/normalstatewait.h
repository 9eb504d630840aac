// A maximized window asked back to its normal state (showNormal()) stays as
// large as the screen until the window manager answers, and the window
// manager then gives it back the size and place it had before it was
// maximized, in its own time. Whatever sizes the window after that waits for
// the answer: sized before it, the window would take the window manager's
// size over its own, or keep the screen's size, depending on which came
// last.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <optional>

class QWidget;
class QWindow;

class NormalStateWait : public QObject
{
public:
    // What sizes the window for a view once the wait is over.
    class Sizer
    {
    public:
        // The window takes the view's size (`size`, or none: the size a
        // start in the view gives), its frame's top-left corner at
        // `position`.
        virtual void sizeWindowForView(const QPoint &position, const QSize &size) = 0;

    protected:
        ~Sizer() = default;
    };

    // `window` is a top-level widget that outlives this object (a member of
    // it, not its child), and so does `sizer`. `answerLimitMs`: how long the
    // window system's answer is waited for before the window is sized
    // without it (no window manager answers); an answer that comes later
    // sizes it again.
    NormalStateWait(QWidget *window, Sizer &sizer, int answerLimitMs = DefaultAnswerLimitMs);

    // True when work that sizes the window is to wait: the window is shown
    // maximized, or a wait is under way.
    bool mustWait() const;
    // Sizes the window for the view (as Sizer::sizeWindowForView()) once the
    // window system has taken it out of its maximized state: call it before
    // asking for the normal state. A call while a wait is under way replaces
    // the view waiting (the last view asked for is the one the window takes).
    void wait(const QPoint &position, const QSize &size);
    // The view waits for the answer (within the limit).
    bool isWaiting() const { return state == State::Waiting; }
    // The window is sized otherwise now: a late answer sizes nothing.
    void cancel();

    static constexpr int DefaultAnswerLimitMs = 3000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Idle: nothing waits. Waiting: the view waits for the answer. Late: the
    // window was sized at the limit, and is sized again at the answer.
    enum class State { Idle, Waiting, Late };
    struct View {
        QPoint position;
        QSize size;
    };
    void onLimit();
    void stopWatching();

    QWidget *window;
    Sizer &sizer;
    State state = State::Idle;
    QPointer<QWindow> handle;
    // The view asked for last, while a wait or a late answer is due.
    std::optional<View> pending;
    QTimer limit;
};
