// The text cursor stops blinking after a while without input, as desktops
// do: a window left alone with a field focused repaints nothing.
#pragma once

#include <QObject>
#include <QTimer>

class CursorBlinkTimeout : public QObject
{
    Q_OBJECT
public:
    // Once the application has seen no key, mouse button, wheel or focus
    // change for `idleMs`, cursors stop blinking and show steadily; the next
    // such input makes them blink again at the desktop's rate. Watches the
    // whole application from its construction; gives the desktop's rate back
    // when destroyed.
    explicit CursorBlinkTimeout(int idleMs, QObject *parent = nullptr);
    ~CursorBlinkTimeout() override;

    bool blinking() const { return !stopped; }

    // How long desktops let the cursor blink after the last input.
    static constexpr int DefaultIdleMs = 10000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stop();
    void resume();

    const int flashTime; // the desktop's blinking period
    QTimer idle;
    bool stopped = false;
};
