#include "keyboardhome.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <optional>

namespace
{
// Whether `field` can take the keyboard: enabled and shown in its window.
bool canTakeKeyboard(const QWidget *field)
{
    return field && field->isEnabled() && field->isVisibleTo(field->window());
}

// The tie of a button to the text field it works for, a child of the button.
class ServedField : public QObject
{
    Q_OBJECT
public:
    ServedField(QAbstractButton &button, QWidget &field) : QObject(&button), field(&field)
    {
        // After the button's work (its slots, and what they post): a box it
        // opened has the keyboard then, and the field is its window's
        // keyboard for when the box closes.
        connect(&button, &QAbstractButton::clicked, this, [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (canTakeKeyboard(this->field) && !QApplication::activePopupWidget())
                        this->field->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        });
    }

    const QPointer<QWidget> field;
};

// The field that `widget`, or a button it lies in, works for, whatever its
// state; null for none.
QWidget *fieldServedBy(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const auto *served = w->findChild<ServedField *>(QString(), Qt::FindDirectChildrenOnly))
            return served->field;
    }
    return nullptr;
}

// Whether `w` takes typing, for the kinds that may: null for other kinds.
std::optional<bool> typingOf(const QWidget *w)
{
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
    return std::nullopt;
}
} // namespace

KeyboardHome::Destination KeyboardHome::destination(const Situation &situation)
{
    // A menu or popup list keeps the keyboard.
    if (situation.popupOpen)
        return Destination::Stays;
    switch (situation.cause) {
    case Cause::ViewChange:
    case Cause::Reactivated:
        break;
    case Cause::Click:
    case Cause::DialKey:
        // A button's field takes what was meant for it, whatever the state
        // of the home field.
        if (situation.targetServesField)
            return Destination::ServedField;
        if (situation.targetKeeps)
            return Destination::Stays;
        break;
    case Cause::HomeEnabled:
        if (situation.targetKeeps)
            return Destination::Stays;
        break;
    }
    // A field that cannot take it leaves the keyboard where it is (it goes
    // home once the field is enabled).
    return situation.homeUsable ? Destination::Home : Destination::Stays;
}

bool KeyboardHome::takesTyping(const QWidget *widget)
{
    // The first of the kinds that may take typing, from the widget up to its
    // window (a list's viewport and scroll bars lie in the list, a spin
    // box's text in the spin box).
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const std::optional<bool> typing = typingOf(w))
            return *typing;
    }
    return false;
}

QWidget *KeyboardHome::keyedControl(QWidget *widget)
{
    // The first of the kinds that take typing or keys, from the widget up to
    // its window, leaving out those that never take the keyboard.
    for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (typingOf(w))
            return nullptr;
        const bool keyed = qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTabBar *>(w) ||
                           qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w);
        if (keyed && w->focusPolicy() != Qt::NoFocus)
            return w;
    }
    return nullptr;
}

void KeyboardHome::serve(QAbstractButton &button, QWidget &field)
{
    new ServedField(button, field);
}

QWidget *KeyboardHome::servedField(const QWidget *widget)
{
    QWidget *field = fieldServedBy(widget);
    return canTakeKeyboard(field) ? field : nullptr;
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
    settle(Cause::ViewChange, false, nullptr);
}

bool KeyboardHome::ownsWidget(const QObject *object) const
{
    return object->isWidgetType() && static_cast<const QWidget *>(object)->window() == &window;
}

QWidget *KeyboardHome::settle(Cause cause, bool targetKeeps, QWidget *served)
{
    Situation situation;
    situation.cause = cause;
    situation.homeUsable = canTakeKeyboard(&home);
    situation.popupOpen = QApplication::activePopupWidget() != nullptr;
    situation.targetKeeps = targetKeeps;
    situation.targetServesField = served != nullptr;
    QWidget *to = nullptr;
    switch (destination(situation)) {
    case Destination::Stays:
        return nullptr;
    case Destination::Home:
        to = &home;
        break;
    case Destination::ServedField:
        to = served;
        break;
    }
    // In a window that is not active (a box the click opened is, or another
    // program), the field becomes the window's keyboard for when it is
    // active again.
    to->setFocus(Qt::OtherFocusReason);
    return to;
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
            if (clickUnderWay) {
                auto *clicked = static_cast<QWidget *>(watched);
                clickTakesTyping = takesTyping(clicked);
                clickKeyedControl = keyedControl(clicked);
                clickServedField = fieldServedBy(clicked);
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (event->spontaneous() && clickUnderWay) {
            clickUnderWay = false;
            // After the release has reached its control: the click's work
            // (its slots, and what they post) is done by the time this runs
            // or, a box it opened, has the keyboard then.
            const bool typing = clickTakesTyping;
            const QPointer<QWidget> keyed = clickKeyedControl;
            const QPointer<QWidget> served = clickServedField;
            QMetaObject::invokeMethod(
                this,
                [this, typing, keyed, served] {
                    // A control that takes keys keeps the keyboard that Qt's
                    // focus policy gave it, or left it, at the click.
                    const QWidget *focus = window.focusWidget();
                    const bool keeps = typing || (keyed && focus && (focus == keyed || keyed->isAncestorOf(focus)));
                    settle(Cause::Click, keeps, canTakeKeyboard(served) ? served.data() : nullptr);
                },
                Qt::QueuedConnection);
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
        if (!isDialKey(key))
            break;
        const auto *typedOn = static_cast<QWidget *>(watched);
        QWidget *to = settle(Cause::DialKey, takesTyping(typedOn), servedField(typedOn));
        if (!to)
            break;
        // The field has the keyboard now: the character goes there, as if
        // typed in it (in the number field, in a call, it is sent as a tone).
        QCoreApplication::sendEvent(to, key);
        return true;
    }
    case QEvent::WindowActivate:
        // Sent before the window gives the keyboard back to its own control:
        // without one, it would take the first of its Tab order.
        if (watched == &window && !window.focusWidget())
            settle(Cause::Reactivated, false, nullptr);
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
                    settle(Cause::HomeEnabled, focus && focus != &home && takesTyping(focus), nullptr);
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

#include "keyboardhome.moc"
