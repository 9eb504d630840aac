// The keyboard's home in a small window of every kind of control: where the
// keyboard is once a click is done, where a dial character typed on a
// control goes, and what the field takes when it is enabled again; a button
// that works for a text field, in a window with a home and without; and the
// rule itself for what the window does not show (a popup open, a field that
// cannot take the keyboard, a switch of view).
#include "testmain.h"
#include "widgets/keyboardhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// A window with the field and one control of each kind, named.
struct Window {
    QWidget window;
    QLineEdit *home = nullptr;
    KeyboardHome *keyboard = nullptr;

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        home = add<QLineEdit>("home");
        add<QLineEdit>("search");
        add<QLineEdit>("readOnly")->setReadOnly(true);
        add<QDateEdit>("date");
        auto *list = add<QTreeWidget>("list");
        for (int i = 0; i < 40; ++i)
            new QTreeWidgetItem(list, QStringList(QStringLiteral("row %1").arg(i)));
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        add<QTextEdit>("notes");
        add<QTextEdit>("message")->setReadOnly(true);
        auto *editable = add<QComboBox>("editableCombo");
        editable->setEditable(true);
        add<QPushButton>("button")->setText(QStringLiteral("Button"));
        add<QLabel>("label")->setText(QStringLiteral("A label"));
        auto *tabs = add<QTabBar>("tabs");
        tabs->addTab(QStringLiteral("One"));
        tabs->addTab(QStringLiteral("Two"));
        add<QSlider>("slider")->setOrientation(Qt::Horizontal);
        // A slider that never takes the keyboard (as a scroll bar).
        auto *shown = add<QSlider>("shownOnly");
        shown->setOrientation(Qt::Horizontal);
        shown->setFocusPolicy(Qt::NoFocus);
        add<QCheckBox>("check")->setText(QStringLiteral("Check"));
        add<QRadioButton>("radio")->setText(QStringLiteral("Radio"));
        // The search's own button.
        auto *searchButton = add<QPushButton>("searchButton");
        searchButton->setText(QStringLiteral("Search"));
        KeyboardHome::serve(*searchButton, *named(QStringLiteral("search")));
        for (QWidget *w : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            layout->addWidget(w);
        keyboard = new KeyboardHome(window, *home, &window);
    }

    template <typename T> T *add(const char *name)
    {
        auto *w = new T(&window);
        w->setObjectName(QLatin1String(name));
        return w;
    }

    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    QWidget *named(const QString &name) const { return name.isEmpty() ? nullptr : window.findChild<QWidget *>(name); }

    // Where a click lands on the control: a list on a row and on its scroll
    // bar, the others in the middle.
    static QWidget *clickTarget(QWidget *control, const QString &part, QPoint *at)
    {
        auto *list = qobject_cast<QTreeWidget *>(control);
        if (list && part == QLatin1String("row")) {
            *at = list->visualItemRect(list->topLevelItem(1)).center();
            return list->viewport();
        }
        if (list && part == QLatin1String("scroll bar")) {
            *at = QPoint(list->verticalScrollBar()->width() / 2, list->verticalScrollBar()->height() - 4);
            return list->verticalScrollBar();
        }
        if (auto *text = qobject_cast<QTextEdit *>(control)) {
            *at = text->viewport()->rect().center();
            return text->viewport();
        }
        if (auto *tabs = qobject_cast<QTabBar *>(control)) {
            *at = tabs->tabRect(1).center();
            return tabs;
        }
        *at = control->rect().center();
        return control;
    }
};
} // namespace

class TestKeyboardHome : public QObject
{
    Q_OBJECT
private slots:
    void afterAClick_data();
    void afterAClick();
    void dialKeysOnAControl_data();
    void dialKeysOnAControl();
    void fieldEnabledAgain_data();
    void fieldEnabledAgain();
    void activeAgainWithoutTheControl();
    void buttonOfAFieldInAnyWindow_data();
    void buttonOfAFieldInAnyWindow();
    void rule_data();
    void rule();
};

void TestKeyboardHome::afterAClick_data()
{
    QTest::addColumn<QString>("before"); // the control with the keyboard before the click
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("after");
    // What takes typing keeps the keyboard the click gave it.
    QTest::newRow("a text field") << "home"
                                  << "search" << QString() << "search";
    QTest::newRow("a date picker") << "home"
                                   << "date" << QString() << "date";
    QTest::newRow("a list's row") << "home"
                                  << "list"
                                  << "row"
                                  << "list";
    QTest::newRow("a list's scroll bar") << "list"
                                         << "list"
                                         << "scroll bar"
                                         << "list";
    QTest::newRow("a text box") << "home"
                                << "notes" << QString() << "notes";
    QTest::newRow("an editable combo box") << "home"
                                           << "editableCombo" << QString() << "editableCombo";
    // What takes keys of its own keeps the keyboard that Qt's focus policy
    // gives it at a click, or that Tab gave a tab bar.
    QTest::newRow("a slider") << "search"
                              << "slider" << QString() << "slider";
    QTest::newRow("a check box") << "search"
                                 << "check" << QString() << "check";
    QTest::newRow("a radio button") << "search"
                                    << "radio" << QString() << "radio";
    QTest::newRow("the tab bar with the keyboard") << "tabs"
                                                   << "tabs" << QString() << "tabs";
    // A button that works for a text field gives the keyboard to it.
    QTest::newRow("the search's button, from the field") << "home"
                                                         << "searchButton" << QString() << "search";
    QTest::newRow("the search's button, from a list") << "list"
                                                      << "searchButton" << QString() << "search";
    // What takes none sends it home, from wherever it was.
    QTest::newRow("a button, from the search field") << "search"
                                                     << "button" << QString() << "home";
    QTest::newRow("a button, from a list") << "list"
                                           << "button" << QString() << "home";
    QTest::newRow("a label, from a list") << "list"
                                          << "label" << QString() << "home";
    QTest::newRow("the tab bar, from the search field") << "search"
                                                        << "tabs" << QString() << "home";
    QTest::newRow("a slider that never takes the keyboard") << "search"
                                                            << "shownOnly" << QString() << "home";
    QTest::newRow("a read-only text field") << "search"
                                            << "readOnly" << QString() << "home";
    QTest::newRow("a read-only message") << "notes"
                                         << "message" << QString() << "home";
}

void TestKeyboardHome::afterAClick()
{
    QFETCH(QString, before);
    QFETCH(QString, clicked);
    QFETCH(QString, part);
    QFETCH(QString, after);
    Window w;
    QVERIFY(w.show());
    w.named(before)->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), w.named(before));
    QPoint at;
    QWidget *target = Window::clickTarget(w.named(clicked), part, &at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    // Once the click's work, and what it posted, is done.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(QApplication::focusWidget(), w.named(after));
}

void TestKeyboardHome::dialKeysOnAControl_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("home");     // the field's text after
    QTest::addColumn<QString>("search");   // the search field's text after
    QTest::addColumn<QString>("keyboard"); // where the keyboard is after
    QTest::newRow("digits on a button") << "button"
                                        << "2#3"
                                        << "2#3" << QString() << "home";
    QTest::newRow("a star on the tab bar") << "tabs"
                                           << "*"
                                           << "*" << QString() << "home";
    QTest::newRow("digits on a slider") << "slider"
                                        << "12"
                                        << "12" << QString() << "home";
    QTest::newRow("a letter on a button") << "button"
                                          << "a" << QString() << QString() << "button";
    QTest::newRow("digits in the search field") << "search"
                                                << "12" << QString() << "12"
                                                << "search";
    QTest::newRow("digits on the search's button") << "searchButton"
                                                   << "12" << QString() << "12"
                                                   << "search";
    QTest::newRow("digits in a list") << "list"
                                      << "12" << QString() << QString() << "list";
}

// Typed as the user types: into the window, which hands each key to the
// control with the keyboard.
void TestKeyboardHome::dialKeysOnAControl()
{
    QFETCH(QString, focused);
    QFETCH(QString, typed);
    QFETCH(QString, home);
    QFETCH(QString, search);
    QFETCH(QString, keyboard);
    Window w;
    QVERIFY(w.show());
    w.named(focused)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), w.named(focused));
    for (const QChar c : typed)
        QTest::keyClick(w.window.windowHandle(), c.toLatin1());
    QCOMPARE(w.home->text(), home);
    QCOMPARE(static_cast<QLineEdit *>(w.named(QStringLiteral("search")))->text(), search);
    QCOMPARE(QApplication::focusWidget(), w.named(keyboard));
}

void TestKeyboardHome::fieldEnabledAgain_data()
{
    QTest::addColumn<QString>("focused"); // the control with the keyboard meanwhile
    QTest::addColumn<QString>("after");
    QTest::newRow("the keyboard on a button") << "button"
                                              << "home";
    QTest::newRow("the keyboard on the tab bar") << "tabs"
                                                 << "home";
    QTest::newRow("the user typing in the search field") << "search"
                                                         << "search";
    QTest::newRow("the user in a list") << "list"
                                        << "list";
}

void TestKeyboardHome::fieldEnabledAgain()
{
    QFETCH(QString, focused);
    QFETCH(QString, after);
    Window w;
    QVERIFY(w.show());
    w.home->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(w.home->hasFocus());
    // Disabled, the field gives the keyboard away.
    w.home->setEnabled(false);
    QVERIFY(!w.home->hasFocus());
    w.named(focused)->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), w.named(focused));
    w.home->setEnabled(true);
    // Once the work that enabled it is done.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(QApplication::focusWidget(), w.named(after));
}

// The keyboard on a button that goes while another window is active (a box
// over the window): active again, the window gives the keyboard to the
// field, not to the first control of its Tab order.
void TestKeyboardHome::activeAgainWithoutTheControl()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QPushButton(QStringLiteral("First"), &window);
    auto *home = new QLineEdit(&window);
    auto *passing = new QPushButton(QStringLiteral("Answer"), &window);
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(home), static_cast<QWidget *>(passing)})
        layout->addWidget(w);
    new KeyboardHome(window, *home, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    passing->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(passing->hasFocus());
    QWidget box;
    box.show();
    QApplication::setActiveWindow(&box);
    QVERIFY(QTest::qWaitForWindowActive(&box));
    delete passing;
    QVERIFY(!window.focusWidget());
    box.hide();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), home);
}

void TestKeyboardHome::buttonOfAFieldInAnyWindow_data()
{
    QTest::addColumn<bool>("withHome");
    QTest::addColumn<bool>("byKey"); // Space pressed on it, reached with Tab
    QTest::newRow("a click, in a window with a home") << true << false;
    QTest::newRow("a click, in a window without") << false << false;
    QTest::newRow("Space, in a window without") << false << true;
}

// A message box with its send button, and another field: once the button
// has done its work, the keyboard is in the message field, whether or not
// the window has a keyboard home.
void TestKeyboardHome::buttonOfAFieldInAnyWindow()
{
    QFETCH(bool, withHome);
    QFETCH(bool, byKey);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *message = new QTextEdit(&window);
    auto *send = new QPushButton(QStringLiteral("Send"), &window);
    for (QWidget *w : {static_cast<QWidget *>(other), static_cast<QWidget *>(message), static_cast<QWidget *>(send)})
        layout->addWidget(w);
    int sent = 0;
    connect(send, &QPushButton::clicked, &window, [&sent] { ++sent; });
    KeyboardHome::serve(*send, *message);
    if (withHome)
        new KeyboardHome(window, *other, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (byKey) {
        send->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(send->hasFocus());
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    } else {
        other->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(other->hasFocus());
        QTest::mouseClick(send, Qt::LeftButton);
    }
    QCOMPARE(sent, 1);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(QApplication::focusWidget(), message);
    // Gone, the field takes nothing more.
    delete message;
    QTest::mouseClick(send, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(sent, 2);
}

void TestKeyboardHome::rule_data()
{
    using Cause = KeyboardHome::Cause;
    using To = KeyboardHome::Destination;
    QTest::addColumn<int>("cause");
    QTest::addColumn<bool>("homeUsable");
    QTest::addColumn<bool>("popupOpen");
    QTest::addColumn<bool>("targetKeeps");
    QTest::addColumn<bool>("targetServesField");
    QTest::addColumn<int>("destination");
    QTest::newRow("a click on a button") << int(Cause::Click) << true << false << false << false << int(To::Home);
    QTest::newRow("a click on a text field") << int(Cause::Click) << true << false << true << false << int(To::Stays);
    QTest::newRow("a click that opened a menu")
        << int(Cause::Click) << true << true << false << false << int(To::Stays);
    QTest::newRow("a click, the field disabled")
        << int(Cause::Click) << false << false << false << false << int(To::Stays);
    QTest::newRow("a click on a field's button")
        << int(Cause::Click) << true << false << false << true << int(To::ServedField);
    QTest::newRow("a click on a field's button, the field disabled")
        << int(Cause::Click) << false << false << false << true << int(To::ServedField);
    QTest::newRow("a click on a field's button that opened a menu")
        << int(Cause::Click) << true << true << false << true << int(To::Stays);
    QTest::newRow("a digit on a key") << int(Cause::DialKey) << true << false << false << false << int(To::Home);
    QTest::newRow("a digit on a key, the field disabled")
        << int(Cause::DialKey) << false << false << false << false << int(To::Stays);
    QTest::newRow("a digit on a field's button")
        << int(Cause::DialKey) << true << false << false << true << int(To::ServedField);
    QTest::newRow("a switch of view from a text field")
        << int(Cause::ViewChange) << true << false << true << false << int(To::Home);
    QTest::newRow("a switch of view, the field disabled")
        << int(Cause::ViewChange) << false << false << false << false << int(To::Stays);
    QTest::newRow("the field enabled, the keyboard on a key")
        << int(Cause::HomeEnabled) << true << false << false << false << int(To::Home);
    QTest::newRow("the field enabled, the user in a list")
        << int(Cause::HomeEnabled) << true << false << true << false << int(To::Stays);
    QTest::newRow("the field enabled under an open menu")
        << int(Cause::HomeEnabled) << true << true << false << false << int(To::Stays);
    QTest::newRow("active again, no control with the keyboard")
        << int(Cause::Reactivated) << true << false << false << false << int(To::Home);
    QTest::newRow("active again, the field disabled")
        << int(Cause::Reactivated) << false << false << false << false << int(To::Stays);
}

void TestKeyboardHome::rule()
{
    QFETCH(int, cause);
    QFETCH(bool, homeUsable);
    QFETCH(bool, popupOpen);
    QFETCH(bool, targetKeeps);
    QFETCH(bool, targetServesField);
    QFETCH(int, destination);
    KeyboardHome::Situation s;
    s.cause = KeyboardHome::Cause(cause);
    s.homeUsable = homeUsable;
    s.popupOpen = popupOpen;
    s.targetKeeps = targetKeeps;
    s.targetServesField = targetServesField;
    QCOMPARE(int(KeyboardHome::destination(s)), destination);
}

DESKLINE_TEST_MAIN(TestKeyboardHome)
#include "tst_keyboardhome.moc"
