// Small helpers any test may use.
//
//     #include "testhelpers.h"
//     auto *ok = testsupport::child<QPushButton>(dialog, "btnOk");
//     testsupport::clickButton(dialog, "btnOk");
//     QVERIFY(testsupport::triggerAction(window, "actionQuit"));
//     const QByteArray text = testsupport::logText(dir.filePath("app.log"));
//
// A lookup by object name that finds nothing, or more than one object, ends
// the test executable with a message naming the parent, the name and the type
// asked for: a test that drives a widget by a name the form does not have is
// itself broken, and going on would only crash on a null pointer later.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWindow>
#include <QtTest>

#include "conditionwait.h"
#include "logtext.h"

namespace testsupport
{

namespace detail
{
[[noreturn]] void failLookup(const QObject &parent, const QString &name, const char *typeName, int found);
} // namespace detail

// The one descendant of `parent` of type T with the object name `name`.
template <typename T = QWidget> T *child(const QObject &parent, const QString &name)
{
    const QList<T *> found = parent.findChildren<T *>(name);
    if (found.size() != 1)
        detail::failLookup(parent, name, T::staticMetaObject.className(), found.size());
    return found.first();
}

// Clicks the named button with the left mouse button, as a user does. A
// hidden or disabled button ignores the click, as it would for a user.
inline void clickButton(const QObject &parent, const QString &name)
{
    QTest::mouseClick(child<QAbstractButton>(parent, name), Qt::LeftButton);
}

// Triggers the named action as its menu entry or shortcut would; false (and
// nothing happens) when the action is disabled.
inline bool triggerAction(const QObject &parent, const QString &name)
{
    QAction *action = child<QAction>(parent, name);
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// Makes `window` active, as the window manager does at the user's click on it
// (or once a window of the program over it has closed). Asked again while it
// is waited for: on a busy machine a window of the program that shows
// meanwhile (a call's balloon) may take it first, and the user's click comes
// after it.
inline bool activateWindow(QWidget &window)
{
    // Active for the widgets and for the window system alike: a window shown
    // later may take the latter alone.
    const auto isActive = [&window] {
        const QWindow *handle = window.windowHandle();
        return QApplication::activeWindow() == &window && handle && handle->isActive();
    };
    const bool active = QTest::qWaitFor(
        [&window, &isActive] {
            if (!isActive()) {
                window.activateWindow();
                QApplication::setActiveWindow(&window);
            }
            return isActive();
        },
        kConditionWaitMs);
    if (!active) {
        const QWindow *focus = QGuiApplication::focusWindow();
        const QWidget *holder = QApplication::activeWindow();
        qWarning("the window did not become active: the active widget window %s \"%s\", the focus window \"%s\"",
                 holder ? holder->metaObject()->className() : "none", holder ? qPrintable(holder->objectName()) : "",
                 focus ? qPrintable(focus->objectName()) : "none");
    }
    return active;
}

} // namespace testsupport
