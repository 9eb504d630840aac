// The keyboard's home in a window: the one field where the user types (the
// main window's number field). The keyboard goes back there
// - once the work of a click on a control of the window that takes no keys
//   of its own is done: a button, a call line, a keypad key, the window's
//   background;
// - after a switch of the window's view;
// - as soon as the field is enabled again (a new session), unless the user
//   is typing in another field meanwhile;
// - when the window is active again and none of its controls has the
//   keyboard (the one that had it went while a box was open);
// and a digit, "*" or "#" typed while such a control has the keyboard (a key
// reached with Tab) goes to the field, with the keyboard. What takes typing
// keeps the keyboard the user gave it: the text fields, the lists, the date
// pickers; and so does, after a click, a control that takes keys of its own
// and has the keyboard then, as Qt's focus policy gives it: a slider, a
// check box or a radio button, the tab bar when Tab brought it there; a
// menu keeps it while it is open. A button that works for a
// text field of its own (a conversation's send button, a search's clear
// button) gives the keyboard to that field instead, in whatever window it
// is (serve()); a dial character typed on it goes there too. A window or box
// that a click opens has the keyboard while it is open; the field is its
// window's keyboard by then, so the window system gives it back there when
// the box closes.
//
//     auto *home = new KeyboardHome(*window, *numberField, window);
//     KeyboardHome::serve(*sendButton, *messageField);
//     ...
//     home->viewChanged();
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QWidget;

class KeyboardHome : public QObject
{
public:
    // What may send the keyboard home.
    enum class Cause {
        Click,       // the work of a click on a control of the window is done
        DialKey,     // a dial character typed on a control of the window
        ViewChange,  // the window switched its view
        HomeEnabled, // the field was enabled
        Reactivated, // the window is active again, no control of its own has the keyboard
    };
    struct Situation {
        Cause cause = Cause::Click;
        // The field can take the keyboard: enabled and shown in its window.
        bool homeUsable = true;
        // A menu or a popup list of the program has the keyboard.
        bool popupOpen = false;
        // The control in question keeps the keyboard: the one clicked (or
        // one it lies in) takes typing, or takes keys of its own and has the
        // keyboard once the click is done; the one the key was typed on
        // takes typing; when the field was enabled, the one that has the
        // window's keyboard takes typing.
        bool targetKeeps = false;
        // The control clicked or typed on works for a text field of its own
        // that can take the keyboard.
        bool targetServesField = false;
    };
    // Where the keyboard goes.
    enum class Destination {
        Stays,       // where it is, or where Qt's focus policy put it
        Home,        // the field
        ServedField, // the text field the control works for
    };
    static Destination destination(const Situation &situation);
    // Whether `widget`, or a widget it lies in within its window, takes the
    // user's typing: an editable text field or text box, a spin box or date
    // picker, an editable combo box, a list or table (their rows are walked
    // and searched by typing).
    static bool takesTyping(const QWidget *widget);
    // The control that `widget` is, or lies in within its window, whose own
    // keys move it (a slider, a tab bar, a check box, a radio button) and
    // that can have the keyboard (a list's scroll bar cannot: the list has
    // it); null for none, and for a widget that takes typing.
    static QWidget *keyedControl(QWidget *widget);

    // `button` works for the text field `field` (a conversation's send
    // button, a search's clear button): once a click on it, or a key that
    // presses it, has done its work, the keyboard goes to the field, in
    // whatever window the two are, if the field can take it then. Stated
    // where the two are built; nothing is kept once either is gone.
    static void serve(QAbstractButton &button, QWidget &field);
    // The text field that `widget`, or a button it lies in within its
    // window, works for, while the field can take the keyboard (enabled and
    // shown in its window); null otherwise.
    static QWidget *servedField(const QWidget *widget);
    // A dial character ("0"-"9", "*", "#") typed without Ctrl, Alt or Meta.
    static bool isDialKey(const QKeyEvent *event);

    // `window` and `home` (a field inside it) outlive this object. It watches
    // the application's mouse and key events for those of `window`.
    KeyboardHome(QWidget &window, QWidget &home, QObject *parent = nullptr);
    ~KeyboardHome() override;
    KeyboardHome(const KeyboardHome &) = delete;
    KeyboardHome &operator=(const KeyboardHome &) = delete;

    // The window has switched its view: the keyboard goes home.
    void viewChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives the keyboard where the rule says: home or `served`, the field
    // the control works for (null: none). The widget that got it, or null.
    QWidget *settle(Cause cause, bool targetKeeps, QWidget *served);
    bool ownsWidget(const QObject *object) const;

    QWidget &window;
    QWidget &home;
    // A click under way: from the press in the window to its release.
    bool clickUnderWay = false;
    bool clickTakesTyping = false;
    QPointer<QWidget> clickKeyedControl;
    QPointer<QWidget> clickServedField;
    // The field was enabled: settled once the work that enabled it is done.
    bool enabledPending = false;
};
