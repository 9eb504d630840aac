// Typing after a click: the window logged in to the simulated PBX in CTI-only
// mode, driven with the mouse and the keyboard as a user does. A click on a
// keypad key or a line button puts its digit in the number field (or shows
// its line) and leaves the keyboard in the field, so the digits typed next
// go on there, also after a box has opened and closed meanwhile. The keys
// stay in the Tab order: reached with Tab, Space presses them.
#include "framework/promptservice.h"
#include "modalanswerer.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/customlineedit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace sessiontest;

namespace
{
// Types `keys` as the user does: each key goes to the window, which hands it
// to the control with the keyboard focus.
void typeKeys(QWidget &window, const QString &keys)
{
    for (const QChar key : keys)
        QTest::keyClick(window.windowHandle(), key.toLatin1());
}

// The logged-in window, shown and active, the number field empty.
bool readyToType(MPGui &w)
{
    if (!startAndLogin(w))
        return false;
    if (!testsupport::activateWindow(w))
        return false;
    auto *field = widgetOf<CustomLineEdit>(w, QStringLiteral("edtCallerNumber"));
    return QTest::qWaitFor([field] { return field->isEnabled(); }, testsupport::kConditionWaitMs);
}
} // namespace

class TestSessionTyping : public QObject
{
    Q_OBJECT
private slots:
    void typedAfterAClick_data();
    void typedAfterAClick();
    void typedAfterABoxClosed();
    void keysStayInTheTabOrder();
};

void TestSessionTyping::typedAfterAClick_data()
{
    QTest::addColumn<QStringList>("clicked"); // in order
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::newRow("a key") << QStringList{"bt5"} << "203"
                           << "5203";
    QTest::newRow("three keys") << QStringList{"bt0", "btAst", "btPound"} << "12"
                                << "0*#12";
    QTest::newRow("a line button") << QStringList{"btnLine1"} << "55"
                                   << "55";
    QTest::newRow("a key, then a line button") << QStringList{"bt9", "btnLine2"} << "1"
                                               << "91";
    // The keyboard was in a search box of the lists: the keypad's click
    // takes it to the number field, where its digit went.
    QTest::newRow("a key, typing in the search box before") << QStringList{"txtExtSearch", "bt7"} << "8"
                                                            << "78";
}

void TestSessionTyping::typedAfterAClick()
{
    QFETCH(QStringList, clicked);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(readyToType(w));
    auto *number = widgetOf<CustomLineEdit>(w, QStringLiteral("edtCallerNumber"));
    for (const QString &name : clicked) {
        auto *control = testsupport::child<QWidget>(w, name);
        QTest::mouseClick(control, Qt::LeftButton);
        if (qobject_cast<QAbstractButton *>(control))
            QCOMPARE(w.focusWidget(), number);
    }
    typeKeys(w, typed);
    QCOMPARE(number->text(), field);
    QCOMPARE(w.focusWidget(), number);
    QVERIFY(number->hasFocus());
}

// A key clicked, then a box (the quit question, the window's own) opens over
// the window and the user closes it with "No": the keyboard is back in the
// number field, and the digits typed go on there.
void TestSessionTyping::typedAfterABoxClosed()
{
    SessionFixture f;
    MPGui w{f.config()};
    QVERIFY(readyToType(w));
    auto *number = widgetOf<CustomLineEdit>(w, QStringLiteral("edtCallerNumber"));
    testsupport::clickButton(w, QStringLiteral("bt4"));
    QStringList boxes;
    testsupport::ModalAnswerer answerer([&boxes](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        boxes << modal->windowTitle();
        if (box && box->button(QMessageBox::No))
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        else
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::keyClick(w.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().endsWith(QLatin1String(" - Chiusura applicazione")), qPrintable(boxes.first()));
    // The window is active again, as the window manager makes it once the
    // box has gone, and its keyboard is where it was before the box.
    QVERIFY(testsupport::activateWindow(w));
    typeKeys(w, QStringLiteral("21"));
    QCOMPARE(number->text(), QStringLiteral("421"));
    QCOMPARE(w.focusWidget(), number);
}

// The keys are reached with Tab as before, and Space presses the key that
// has the keyboard: the keyboard stays on it, so the next Tab goes on from
// there. A click with the mouse then takes the keyboard to the number field,
// from the key that has it too.
void TestSessionTyping::keysStayInTheTabOrder()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(readyToType(w));
    auto *number = widgetOf<CustomLineEdit>(w, QStringLiteral("edtCallerNumber"));
    auto *one = testsupport::child<QPushButton>(w, QStringLiteral("bt1"));
    number->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(number->hasFocus());
    for (int i = 0; i < 30 && !one->hasFocus(); ++i)
        QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
    QVERIFY(one->hasFocus());
    QTest::keyClick(w.windowHandle(), Qt::Key_Space);
    QVERIFY(one->hasFocus());
    QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
    QCOMPARE(w.focusWidget()->objectName(), QStringLiteral("bt2"));
    QTest::keyClick(w.windowHandle(), Qt::Key_Space);
    QCOMPARE(number->text(), QStringLiteral("12"));
    // The key that has the keyboard clicked with the mouse: the keyboard
    // goes to the number field all the same.
    QTest::mouseClick(testsupport::child<QPushButton>(w, QStringLiteral("bt2")), Qt::LeftButton);
    QVERIFY(number->hasFocus());
    testsupport::clickButton(w, QStringLiteral("bt3"));
    QVERIFY(number->hasFocus());
    typeKeys(w, QStringLiteral("4"));
    QCOMPARE(number->text(), QStringLiteral("12234"));
    // Back on a key with Shift+Tab, then F8 takes the keyboard to the number
    // field, where typing goes on.
    QTest::keyClick(w.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!number->hasFocus());
    QTest::keyClick(w.windowHandle(), Qt::Key_F8);
    QVERIFY(number->hasFocus());
    typeKeys(w, QStringLiteral("5"));
    QCOMPARE(number->text().right(1), QStringLiteral("5"));
}

DESKLINE_TEST_MAIN(TestSessionTyping)
#include "tst_session_typing.moc"
