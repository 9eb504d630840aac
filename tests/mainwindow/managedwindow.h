// The main window on a desktop whose window manager frames, places and
// stacks the windows (openbox: tests/support/on-xvfb.sh --window-manager):
// the frame it drew, a wait until it leaves the window alone, and the wait
// for a logged-in window's form to be filled by the log-in.
#pragma once

#include "conditionwait.h"
#include "mainwindow/mainformpages.h"
#include "mainwindow/mpgui.h"
#include "testhelpers.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

namespace sessiontest
{

// The frame the window manager drew around the window, as it tells it on
// the window (_NET_FRAME_EXTENTS). Qt's own idea of a frame may be one it
// asked for while the window manager was still building it.
inline QRect frameOnScreen(QWidget *window)
{
    // The window system's window as it is now (changing the window's flags
    // may make it a new one).
    const QWindow *handle = window->windowHandle();
    if (!handle)
        return QRect();
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(handle->winId()),
                                          QStringLiteral("-notype"), QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!xprop.waitForFinished(testsupport::kConditionWaitMs))
        return QRect();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                                          .match(QString::fromLatin1(xprop.readAll()));
    if (!m.hasMatch())
        return QRect();
    return window->geometry().adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                                       m.captured(4).toInt());
}

// Waits until the window is on screen, framed by the window manager, and
// the window manager has left it alone for a moment (it frames, places and
// answers sizes after the program asked).
inline bool settled(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    QRect last;
    QElapsedTimer still;
    still.start();
    QElapsedTimer limit;
    limit.start();
    while (last.isNull() || still.elapsed() < 400) {
        if (limit.elapsed() > testsupport::kConditionWaitMs)
            return false;
        QTest::qWait(100);
        const QRect frame = window->isVisible() ? frameOnScreen(window) : QRect();
        if (frame.isNull() || frame != last) {
            last = frame;
            still.restart();
        }
    }
    return true;
}

// Logged in, what the log-in brings is in the form: the function buttons,
// the queue tab, the pages built after the first paint, the contacts read.
inline bool formFilledByLogin(MPGui &w)
{
    using testsupport::child;
    return QTest::qWaitFor(
        [&w] {
            auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
            return child<QWidget>(w, QStringLiteral("btnRedirect"))->isVisibleTo(&w) &&
                   tabs->indexOf(child<QWidget>(w, QStringLiteral("queueTabWidget"))) >= 0 &&
                   w.formPages()->allBuilt() &&
                   child<QLabel>(w, QStringLiteral("lblContactsUpdating"))->text().isEmpty();
        },
        testsupport::kConditionWaitMs);
}

} // namespace sessiontest
