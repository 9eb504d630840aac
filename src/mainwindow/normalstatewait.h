// A maximized window asked back to its normal state (showNormal()) stays as
// large as the screen until the window manager answers, and the window
// manager then gives it back the size and place it had before it was
// maximized, in its own time. Whatever sizes the window after that waits for
// the answer: sized before it, the window would take the window manager's
// size over its own, or keep the screen's size, depending on which came
// last.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;
class QWindow;

class NormalStateWait : public QObject
{
public:
    // `window` is a top-level widget that outlives this object (a member of
    // it, not its child). `answerLimitMs`: how long the window system's
    // answer is waited for before the work runs without it (no window
    // manager answers); an answer that comes later runs the work again.
    explicit NormalStateWait(QWidget *window, int answerLimitMs = DefaultAnswerLimitMs);

    // True when work that sizes the window is to wait: the window is shown
    // maximized, or a wait is under way.
    bool mustWait() const;
    // Runs `then` once the window system has taken the window out of its
    // maximized state: call it before asking for the normal state. A call
    // while a wait is under way replaces the work waiting (the last view
    // asked for is the one the window takes).
    void wait(std::function<void()> then);
    // The work waits for the answer (within the limit).
    bool isWaiting() const { return state == State::Waiting; }
    // The window is sized otherwise now: a late answer runs nothing.
    void cancel();

    static constexpr int DefaultAnswerLimitMs = 3000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Idle: nothing waits. Waiting: the work waits for the answer. Late: the
    // work ran at the limit, and runs again at the answer.
    enum class State { Idle, Waiting, Late };
    void onLimit();
    void stopWatching();

    QWidget *window;
    State state = State::Idle;
    QPointer<QWindow> handle;
    std::function<void()> pending;
    QTimer limit;
};
