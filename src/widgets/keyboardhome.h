// The keyboard's home in a window: the one field where the user types (the
// main window's number field). The keyboard goes back there
// - once the work of a click on a control of the window that takes no
//   typing is done: a button, a call line, a keypad key, the tab bar, the
//   window's background;
// - after a switch of the window's view;
// - as soon as the field is enabled again (a new session), unless the user
//   is typing in another field meanwhile;
// - when the window is active again and none of its controls has the
//   keyboard (the one that had it went while a box was open);
// and a digit, "*" or "#" typed while such a control has the keyboard (a key
// reached with Tab) goes to the field, with the keyboard. What takes typing
// keeps the keyboard the user gave it: the text fields, the lists, the date
// pickers. A window or box that a click opens has the keyboard while it is
// open; the field is its window's keyboard by then, so the window system
// gives it back there when the box closes.
//
//     auto *home = new KeyboardHome(*window, *numberField, window);
//     ...
//     home->viewChanged();
#pragma once

#include <QObject>
#include <QPointer>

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
        // The control in question takes typing itself: the one clicked (or
        // one it lies in), the one the key was typed on, or, when the field
        // was enabled, the one that has the window's keyboard.
        bool targetTakesTyping = false;
    };
    // Whether the keyboard goes to the field.
    static bool goesHome(const Situation &situation);
    // Whether `widget`, or a widget it lies in within its window, takes the
    // user's typing: an editable text field or text box, a spin box or date
    // picker, an editable combo box, a list or table (their rows are walked
    // and searched by typing).
    static bool takesTyping(const QWidget *widget);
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
    // Sends the keyboard home when the rule says so; true when it went.
    bool settle(Cause cause, bool targetTakesTyping);
    bool ownsWidget(const QObject *object) const;

    QWidget &window;
    QWidget &home;
    // A click under way: from the press in the window to its release.
    bool clickUnderWay = false;
    bool clickTakesTyping = false;
    // The field was enabled: settled once the work that enabled it is done.
    bool enabledPending = false;
};
