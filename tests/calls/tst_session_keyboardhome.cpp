// Where the keyboard is after the user's clicks and keys: the window logged in
// to the simulated PBX in each operating mode, driven with the mouse and the
// keyboard as a user drives it. After a click on a call line's buttons or on
// a ringing line, on the toolbar's services, after a key pressed with Space
// once Tab reached it, after a switch of view and after a reconnection, the
// keyboard is in the number field once the work is done: the digits typed
// next land there and, in a call of the phone modes, reach the far end as
// tones. A window the click opened (the forward number, a text message) has
// the keyboard while it is open.
#include "directoryview/directoryactions.h"
#include "directoryview/wdgsms.h"
#include "managedwindow.h"
#include "phonewindow.h"
#include "session/pbxsession.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/wdgonholdline.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using namespace sessiontest;
using testsupport::child;

namespace
{
const QString Caller = QStringLiteral("00612345678");

// Types `keys` into the window, as the user does: each goes to the control
// with the keyboard.
void typeKeys(MPGui &w, const QString &keys)
{
    for (const QChar key : keys)
        QTest::keyClick(w.windowHandle(), key.toLatin1());
}

// An outside caller rings the user: the ringing line.
wdgIncomingCallLine *ringingLine(PhoneWindow &p)
{
    p.f.sim->injectIncomingCall(Caller, QStringLiteral("201"));
    if (!QTest::qWaitFor([&p] { return !p.calls()->ringingLines().isEmpty(); }, testsupport::kConditionWaitMs))
        return nullptr;
    return p.calls()->ringingLines().first();
}

// A call in conversation: answered at the phone in CTI-only mode (the
// simulator's phone), from the window in the phone modes. Its line, or -1.
qint64 talkingLine(PhoneWindow &p)
{
    if (p.w->operatingMode() != MSETTINGS::AppModeCtiOnly)
        return p.answeredCall(Caller);
    if (!ringingLine(p) || !p.f.sim->answerRinging(QStringLiteral("201")))
        return -1;
    const bool talking = QTest::qWaitFor(
        [&p] {
            const auto lines = p.calls()->activeLines();
            return lines.size() == 1 && lines.first()->getCallStatus() == 1;
        },
        testsupport::kConditionWaitMs);
    return talking ? p.calls()->activeLines().firstKey() : -1;
}

// The keyboard in a list: F9 opens the favourites' tab and gives its list
// the keyboard.
bool keyboardInTheList(MPGui &w)
{
    auto *list = child<QAbstractItemView>(w, QStringLiteral("tvFavourites"));
    QTest::keyClick(w.windowHandle(), Qt::Key_F9);
    return QTest::qWaitFor([list] { return list->isVisible() && list->hasFocus(); }, testsupport::kConditionWaitMs);
}

// From the number field, Tab until the keypad's "1" has the keyboard.
bool keyboardOnKeyOne(MPGui &w)
{
    auto *one = child<QWidget>(w, QStringLiteral("bt1"));
    // On a busy machine the window may lose and get back its activation
    // while the keys go (a line's notice coming late): each Tab is sent to
    // the active window and its move waited for.
    for (int i = 0; i < 40 && !one->hasFocus(); ++i) {
        if (!testsupport::activateWindow(w))
            return false;
        const QWidget *before = QApplication::focusWidget();
        QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
        static_cast<void>(QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 1000));
    }
    return one->hasFocus();
}

// The digits the far end received as tones, in order.
QString tonesReceived(const PhoneWindow &p, const QSignalSpy &sipDigits)
{
    QString received;
    if (p.w->operatingMode() == MSETTINGS::AppModeSoftphone) {
        for (const QList<QVariant> &digit : sipDigits)
            received += digit.at(1).value<QChar>();
        return received;
    }
    for (const QJsonObject &o : traced(p.trace, QStringLiteral("phoneSendDtmf"))) {
        for (const QJsonValue &v : o.value(QStringLiteral("dtmfs")).toArray())
            received += v.toString();
    }
    return received;
}
} // namespace

class TestSessionKeyboardHome : public QObject
{
    Q_OBJECT
private slots:
    void typedDigitsLandInTheField_data();
    void typedDigitsLandInTheField();
};

void TestSessionKeyboardHome::typedDigitsLandInTheField_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("step");
    // In a call in conversation when the digits are typed: they reach the
    // far end as tones.
    QTest::addColumn<bool>("tones");
    const struct {
        const char *name;
        int mode;
        const char *step;
        bool tones;
    } rows[] = {
        // The call line's buttons.
        {"desk phone, answer", 1, "answer", true},
        {"softphone, answer", 2, "answer", true},
        {"CTI, refuse", 0, "refuse", false},
        {"desk phone, refuse", 1, "refuse", false},
        {"softphone, refuse", 2, "refuse", false},
        {"desk phone, hold", 1, "hold", false},
        {"softphone, hold", 2, "hold", false},
        {"desk phone, retrieve", 1, "retrieve", true},
        {"softphone, retrieve", 2, "retrieve", true},
        {"CTI, hang up", 0, "hangup", false},
        {"desk phone, hang up", 1, "hangup", false},
        {"softphone, hang up", 2, "hangup", false},
        // A ringing line's empty area, the keyboard in a list before.
        {"CTI, ringing line's area", 0, "lineArea", false},
        {"desk phone, ringing line's area", 1, "lineArea", false},
        {"softphone, ringing line's area", 2, "lineArea", false},
        // The toolbar's services.
        {"CTI, do not disturb", 0, "btnDnd", false},
        {"desk phone, do not disturb", 1, "btnDnd", false},
        {"softphone, do not disturb", 2, "btnDnd", false},
        {"CTI, forward", 0, "btnRedirect", false},
        {"desk phone, forward", 1, "btnRedirect", false},
        {"softphone, forward", 2, "btnRedirect", false},
        {"CTI, text message", 0, "btnSendSMS", false},
        {"desk phone, text message", 1, "btnSendSMS", false},
        {"softphone, text message", 2, "btnSendSMS", false},
        // A keypad key reached with Tab and pressed with Space.
        {"CTI, Tab and Space on a key", 0, "tabSpace", false},
        {"desk phone, Tab and Space on a key in a call", 1, "tabSpace", true},
        {"softphone, Tab and Space on a key in a call", 2, "tabSpace", true},
        // The views: Ctrl+S with the keyboard in a list, Ctrl+E with the
        // keyboard on a keypad key.
        {"CTI, Ctrl+S", 0, "slim", false},
        {"desk phone, Ctrl+S", 1, "slim", false},
        {"softphone, Ctrl+S", 2, "slim", false},
        {"CTI, Ctrl+E", 0, "extended", false},
        {"desk phone, Ctrl+E", 1, "extended", false},
        {"softphone, Ctrl+E", 2, "extended", false},
        // The PBX restarts: the field is disabled until the log-in that
        // follows.
        {"CTI, reconnection", 0, "reconnect", false},
        {"desk phone, reconnection", 1, "reconnect", false},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.mode << QString::fromLatin1(row.step) << row.tones;
}

void TestSessionKeyboardHome::typedDigitsLandInTheField()
{
    QFETCH(int, mode);
    QFETCH(QString, step);
    QFETCH(bool, tones);
    PhoneWindow p;
    QVERIFY(p.start(mode));
    MPGui &w = *p.w;
    // The user starts once the log-in has filled the window.
    QVERIFY(formFilledByLogin(w));
    w.pbxSession()->setReconnectDelay({100, 0});
    QSignalSpy sipDigits(p.f.sim.get(), &PbxSimulator::sipDigitReceived);
    QVERIFY(testsupport::activateWindow(w));
    CustomLineEdit *field = p.field();
    QTRY_VERIFY(field->isEnabled() && field->hasFocus());
    // A click on the window makes it the active one, as the window manager
    // does (a call's balloon may have been given the activation).
    const auto clickOn = [&w](QWidget &parent, const char *name) {
        auto *button = child<QAbstractButton>(parent, QString::fromLatin1(name));
        QVERIFY2(button->isVisible() && button->isEnabled(), name);
        QVERIFY(testsupport::activateWindow(w));
        QTest::mouseClick(button, Qt::LeftButton);
    };

    if (step == QLatin1String("answer")) {
        wdgIncomingCallLine *ringing = ringingLine(p);
        QVERIFY(ringing);
        const qint64 line = ringing->getLineId();
        clickOn(*ringing, "btnAnswerCall");
        QTRY_VERIFY(p.calls()->activeLines().value(line) && p.calls()->activeLines().value(line)->getCallStatus() == 1);
    } else if (step == QLatin1String("refuse")) {
        wdgIncomingCallLine *ringing = ringingLine(p);
        QVERIFY(ringing);
        clickOn(*ringing, "btnRefuseCall");
        QTRY_VERIFY(p.calls()->ringingLines().isEmpty());
    } else if (step == QLatin1String("hold") || step == QLatin1String("retrieve")) {
        const qint64 line = talkingLine(p);
        QVERIFY(line != -1);
        clickOn(*p.calls()->activeLines().value(line), "btnHold");
        QTRY_VERIFY(p.calls()->heldLines().contains(line));
        if (step == QLatin1String("retrieve")) {
            clickOn(*p.calls()->heldLines().value(line), "btnHold");
            QTRY_VERIFY(p.calls()->heldLines().isEmpty() && p.calls()->activeLines().value(line) &&
                        p.calls()->activeLines().value(line)->getCallStatus() == 1);
        }
    } else if (step == QLatin1String("hangup")) {
        const qint64 line = talkingLine(p);
        QVERIFY(line != -1);
        clickOn(*p.calls()->activeLines().value(line), "btnHangup");
        QTRY_VERIFY(p.calls()->activeLines().isEmpty());
    } else if (step == QLatin1String("lineArea")) {
        QVERIFY(keyboardInTheList(w));
        wdgIncomingCallLine *ringing = ringingLine(p);
        QVERIFY(ringing);
        QTRY_VERIFY(ringing->isVisible());
        // On its state's text: no control there.
        auto *state = child<QLabel>(*ringing, QStringLiteral("lblCallStatus"));
        QVERIFY(testsupport::activateWindow(w));
        QTest::mouseClick(state, Qt::LeftButton);
    } else if (step == QLatin1String("btnDnd")) {
        QTRY_VERIFY(child<QWidget>(w, step)->isVisible());
        clickOn(w, "btnDnd");
    } else if (step == QLatin1String("btnRedirect")) {
        // The forward number has the keyboard while it is open; the user
        // types a number there and confirms it.
        bool typedThere = false;
        p.prompts.dialogNext([&typedThere](QDialog *dialog) {
            QApplication::setActiveWindow(dialog);
            auto *number = dialog->findChild<QLineEdit *>();
            typedThere = number && QTest::qWaitFor([number] { return number->hasFocus(); });
            if (!typedThere)
                return;
            for (const char key : {'3', '3', '3'})
                QTest::keyClick(dialog->windowHandle(), key);
            typedThere = number->text() == QLatin1String("333");
            dialog->accept();
        });
        QTRY_VERIFY(child<QWidget>(w, step)->isVisible());
        clickOn(w, "btnRedirect");
        QTRY_COMPARE(p.prompts.dialogRequests.size(), 1);
        QVERIFY(typedThere);
        QVERIFY(testsupport::activateWindow(w));
    } else if (step == QLatin1String("btnSendSMS")) {
        QTRY_VERIFY(child<QWidget>(w, step)->isVisible());
        clickOn(w, "btnSendSMS");
        QTRY_VERIFY(!w.directoryActions()->smsWindows().isEmpty());
        auto *sms = w.directoryActions()->smsWindows().first();
        QTRY_VERIFY(sms->isVisible());
        sms->close();
        QVERIFY(testsupport::activateWindow(w));
    } else if (step == QLatin1String("tabSpace")) {
        if (mode != MSETTINGS::AppModeCtiOnly)
            QVERIFY(talkingLine(p) != -1);
        QVERIFY(testsupport::activateWindow(w));
        field->setFocus(Qt::OtherFocusReason);
        QVERIFY(keyboardOnKeyOne(w));
        QTest::keyClick(w.windowHandle(), Qt::Key_Space);
        QVERIFY(field->text().endsWith(QLatin1Char('1')));
    } else if (step == QLatin1String("slim")) {
        QVERIFY(keyboardInTheList(w));
        QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(child<QAction>(w, QStringLiteral("m_actionsSlimMode"))->isChecked());
    } else if (step == QLatin1String("extended")) {
        QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(child<QAction>(w, QStringLiteral("m_actionsSlimMode"))->isChecked());
        QVERIFY(testsupport::activateWindow(w));
        field->setFocus(Qt::OtherFocusReason);
        QVERIFY(keyboardOnKeyOne(w));
        QTest::keyClick(w.windowHandle(), Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(child<QAction>(w, QStringLiteral("m_actionExtendedMode"))->isChecked());
    } else if (step == QLatin1String("reconnect")) {
        p.f.sim->restart();
        QTRY_VERIFY(!w.isSessionUp());
        QTRY_VERIFY(w.isSessionUp());
        if (mode == MSETTINGS::AppModeDeskPhone)
            QTRY_VERIFY(w.phoneBackends()->deskPhone());
        QTRY_VERIFY(field->isEnabled());
    } else {
        QFAIL(qPrintable(step));
    }

    // The keyboard is in the number field once the work is done (a window
    // the click opened has gone), and the digits typed land there.
    const auto where = [&w] {
        QWidget *focus = QApplication::focusWidget();
        QWidget *active = QApplication::activeWindow();
        return QStringLiteral("the keyboard on %1 in %2, the window's on %3")
            .arg(focus ? focus->objectName() + QLatin1Char(' ') + focus->metaObject()->className()
                       : QStringLiteral("none"),
                 active ? active->objectName() : QStringLiteral("no window"),
                 w.focusWidget() ? w.focusWidget()->objectName() : QStringLiteral("none"));
    };
    // The window's keyboard is where it belongs once the work is done: in
    // the field, or on the key that Space pressed.
    QWidget *keyboard = step == QLatin1String("tabSpace") ? child<QWidget>(w, QStringLiteral("bt1")) : field;
    QTRY_VERIFY2(w.focusWidget() == keyboard, qPrintable(where()));
    // Whatever opened over the window has gone: the window manager makes the
    // window active again.
    QVERIFY(testsupport::activateWindow(w));
    QVERIFY2(keyboard->hasFocus(), qPrintable(where()));
    const QString before = field->text();
    typeKeys(w, QStringLiteral("46"));
    QCOMPARE(field->text(), before + QStringLiteral("46"));
    QCOMPARE(w.focusWidget(), field);
    // In a call, the key pressed with Space went before them.
    if (tones)
        QTRY_COMPARE(tonesReceived(p, sipDigits),
                     (step == QLatin1String("tabSpace") ? QStringLiteral("1") : QString()) + QStringLiteral("46"));
}

DESKLINE_TEST_MAIN(TestSessionKeyboardHome)
#include "tst_session_keyboardhome.moc"
