#include "keyboardhome.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

bool KeyboardHome::goesHome(const Situation &situation)
{
    // A field that cannot take it leaves the keyboard where it is (it goes
    // home once the field is enabled); a menu or popup list keeps it.
    if (!situation.homeUsable || situation.popupOpen)
        return false;
    switch (situation.cause) {
    case Cause::ViewChange:
    case Cause::Reactivated:
        return true;
    case Cause::Click:
    case Cause::DialKey:
    case Cause::HomeEnabled:
        return !situation.targetTakesTyping;
    }
    return false;
}

bool KeyboardHome::takesTyping(const QWidget *widget)
{
    // The first of the kinds that may take typing, from the widget up to its
    // window (a list's viewport and scroll bars lie in the list, a spin
    // box's text in the spin box).
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            return !edit->isReadOnly();
        if (const auto *text = qobject_cast<const QTextEdit *>(w))
            return !text->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return !plain->isReadOnly();
        if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
            return !spin->isReadOnly();
        if (const auto *combo = qobject_cast<const QComboBox *>(w))
            return combo->isEditable();
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
    }
    return false;
}

bool KeyboardHome::isDialKey(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') || c == QLatin1Char('#');
}

KeyboardHome::KeyboardHome(QWidget &window, QWidget &home, QObject *parent)
    : QObject(parent), window(window), home(home)
{
    // The clicks reach the controls, not the window: only the application
    // sees them all.
    qApp->installEventFilter(this);
}

KeyboardHome::~KeyboardHome()
{
    qApp->removeEventFilter(this);
}

void KeyboardHome::viewChanged()
{
    settle(Cause::ViewChange, false);
}

bool KeyboardHome::ownsWidget(const QObject *object) const
{
    return object->isWidgetType() && static_cast<const QWidget *>(object)->window() == &window;
}

bool KeyboardHome::settle(Cause cause, bool targetTakesTyping)
{
    Situation situation;
    situation.cause = cause;
    situation.homeUsable = home.isEnabled() && home.isVisibleTo(&window);
    situation.popupOpen = QApplication::activePopupWidget() != nullptr;
    situation.targetTakesTyping = targetTakesTyping;
    if (!goesHome(situation))
        return false;
    // In a window that is not active (a box the click opened is, or another
    // program), the field becomes the window's keyboard for when it is
    // active again.
    home.setFocus(Qt::OtherFocusReason);
    return true;
}

bool KeyboardHome::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press reaches the control under the mouse first, and only there
        // as the window system's (spontaneous) event; the parents it goes on
        // to get a copy of it.
        if (event->spontaneous()) {
            clickUnderWay = ownsWidget(watched);
            if (clickUnderWay)
                clickTakesTyping = takesTyping(static_cast<QWidget *>(watched));
        }
        break;
    case QEvent::MouseButtonRelease:
        if (event->spontaneous() && clickUnderWay) {
            clickUnderWay = false;
            // After the release has reached its control: the click's work
            // (its slots, and what they post) is done by the time this runs
            // or, a box it opened, has the keyboard then.
            const bool typing = clickTakesTyping;
            QMetaObject::invokeMethod(
                this, [this, typing] { settle(Cause::Click, typing); }, Qt::QueuedConnection);
        }
        break;
    case QEvent::KeyPress: {
        // Only where the key lands first: the control with the keyboard, or
        // the window itself when none has it. The parents a key goes on to
        // are not where it was typed.
        QWidget *focus = QApplication::focusWidget();
        if (!event->spontaneous() || watched == &home || !ownsWidget(watched) || watched != (focus ? focus : &window))
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isDialKey(key) || !settle(Cause::DialKey, takesTyping(static_cast<QWidget *>(watched))))
            break;
        // The field has the keyboard now: the character goes there, as if
        // typed in it (in a call it is sent as a tone).
        QCoreApplication::sendEvent(&home, key);
        return true;
    }
    case QEvent::WindowActivate:
        // Sent before the window gives the keyboard back to its own control:
        // without one, it would take the first of its Tab order.
        if (watched == &window && !window.focusWidget())
            settle(Cause::Reactivated, false);
        break;
    case QEvent::EnabledChange:
        if (watched == &home && home.isEnabled() && !enabledPending) {
            enabledPending = true;
            // Once the work that enabled it (a log-in's steps) is done: what
            // has the keyboard then decides.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    enabledPending = false;
                    const QWidget *focus = window.focusWidget();
                    settle(Cause::HomeEnabled, focus && focus != &home && takesTyping(focus));
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
