#include "cursorblinktimeout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CursorBlinkTimeout::CursorBlinkTimeout(int idleMs, QObject *parent)
    : QObject(parent), flashTime(QGuiApplication::styleHints()->cursorFlashTime()), idle(this)
{
    idle.setObjectName(QStringLiteral("cursorBlinkIdleTimer"));
    idle.setSingleShot(true);
    idle.setInterval(idleMs);
    connect(&idle, &QTimer::timeout, this, &CursorBlinkTimeout::stop);
    QCoreApplication::instance()->installEventFilter(this);
    idle.start();
}

CursorBlinkTimeout::~CursorBlinkTimeout()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    resume();
}

bool CursorBlinkTimeout::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::InputMethod:
        resume();
        // Every event passes through here: the timer is restarted only when
        // it would end more than a tenth of its interval early.
        if (idle.remainingTime() < idle.interval() * 9 / 10)
            idle.start();
        break;
    default:
        break;
    }
    return false;
}

void CursorBlinkTimeout::stop()
{
    if (stopped || flashTime <= 0)
        return;
    stopped = true;
    // A flash time of 0 turns blinking off; the fields' cursors follow the
    // change at once and stay shown.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CursorBlinkTimeout::resume()
{
    if (!stopped)
        return;
    stopped = false;
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
}
