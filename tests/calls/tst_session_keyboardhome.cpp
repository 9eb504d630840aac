// Where the keyboard is after the user's clicks and keys: the window logged in
// to the simulated PBX in each operating mode, driven with the mouse and the
// keyboard as a user drives it. After a click on a call line's buttons or on
// a ringing line, on the toolbar's services, after a key pressed with Space
// once Tab reached it, after a switch of view and after a reconnection, the
// keyboard is in the number field once the work is done: the digits typed
// next land there and, in a call of the phone modes, reach the far end as
// tones. A window the click opened (the forward number, a text message) has
// the keyboard while it is open. A button that works for a text field of its
// own (a conversation's send, a search's clear) gives the keyboard to that
// field: what the user types next is its text, never tones; a control that
// takes keys of its own (a volume, the tab bar) keeps them after a click.
#include "directoryview/directoryactions.h"
#include "directoryview/wdgsms.h"
#include "managedwindow.h"
#include "messagingview/chatcontroller.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatmsg.h"
#include "messagingview/wdgchatpanel.h"
#include "phonewindow.h"
#include "session/pbxsession.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/wdgonholdline.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <functional>

using namespace sessiontest;
using testsupport::child;

namespace
{
const QString Caller = QStringLiteral("00612345678");

// Types `keys` into the window, as the user does: each goes to the control
// with the keyboard.
void typeKeys(QWidget &w, const QString &keys)
{
    for (const QChar key : keys)
        QTest::keyClick(w.windowHandle(), key.toLatin1());
}

// Clicks `target` (at `at`, its middle by default) as the user does: the
// next key comes once the click's work, and what it posted, is done.
void clickOn(QWidget *target, QPoint at = QPoint())
{
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::sendPostedEvents();
}

// The text a text field holds, one line or more.
QString textOf(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (const auto *box = qobject_cast<const QTextEdit *>(field))
        return box->toPlainText();
    return QStringLiteral("(not a text field)");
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

// The softphone logged in, the window filled, a call answered and up, the
// window active with the keyboard in the number field.
bool inASoftphoneCall(PhoneWindow &p)
{
    if (!p.start(MSETTINGS::AppModeSoftphone) || !formFilledByLogin(*p.w) || !testsupport::activateWindow(*p.w))
        return false;
    CustomLineEdit *field = p.field();
    return QTest::qWaitFor([field] { return field->isEnabled() && field->hasFocus(); },
                           testsupport::kConditionWaitMs) &&
           talkingLine(p) != -1 && testsupport::activateWindow(*p.w);
}

// Presses the window's shortcut `key` until `done`. A shortcut works in the
// active window only, and a window shown meanwhile (a balloon: the mailbox's
// notice, a call's) takes the activation on the test platform; the user
// clicks the window back before the key.
bool pressShortcut(MPGui &w, Qt::Key key, const std::function<bool()> &done)
{
    return QTest::qWaitFor(
        [&] {
            if (!done() && testsupport::activateWindow(w) && !done())
                QTest::keyClick(w.windowHandle(), key);
            return done();
        },
        testsupport::kConditionWaitMs);
}

// The keyboard in a list: F9 opens the favourites' tab and gives its list
// the keyboard.
bool keyboardInTheList(MPGui &w)
{
    auto *list = child<QAbstractItemView>(w, QStringLiteral("tvFavourites"));
    return pressShortcut(w, Qt::Key_F9, [list] { return list->isVisible() && list->hasFocus(); });
}

// From where the keyboard is, Tab until `target` has it.
bool tabTo(MPGui &w, QWidget *target)
{
    // On a busy machine the window may lose and get back its activation
    // while the keys go (a line's notice coming late): each Tab is sent to
    // the active window and its move waited for.
    for (int i = 0; i < 80 && !target->hasFocus(); ++i) {
        if (!testsupport::activateWindow(w))
            return false;
        const QWidget *before = QApplication::focusWidget();
        QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
        static_cast<void>(QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 1000));
    }
    return target->hasFocus();
}

// From the number field, Tab until the keypad's "1" has the keyboard.
bool keyboardOnKeyOne(MPGui &w)
{
    return tabTo(w, child<QWidget>(w, QStringLiteral("bt1")));
}

// A colleague's message opens a conversation; the user shows it: the chat
// tab, then its row. Null when it did not show.
wdgChat *shownConversation(PhoneWindow &p)
{
    MPGui &w = *p.w;
    const QString colleague = QStringLiteral("202");
    auto *panel = child<wdgChatPanel>(w, QStringLiteral("chatPanel"));
    if (!QTest::qWaitFor([&w] { return w.messagingPanel()->chat()->isChatConnected(); },
                         testsupport::kConditionWaitMs) ||
        !p.f.sim->sendChat(colleague, QStringLiteral("201"), QStringLiteral("ciao")) ||
        !QTest::qWaitFor([panel, &colleague] { return panel->chatFor(colleague); }, testsupport::kConditionWaitMs))
        return nullptr;
    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    const int index = tabs->indexOf(child<QWidget>(w, QStringLiteral("chatTabWidget")));
    if (index < 0 || !testsupport::activateWindow(w))
        return nullptr;
    clickOn(tabs->tabBar(), tabs->tabBar()->tabRect(index).center());
    auto *rows = child<QListWidget>(*panel, QStringLiteral("lstContacts"));
    if (!QTest::qWaitFor([rows] { return rows->isVisible() && rows->count() == 1; }, testsupport::kConditionWaitMs))
        return nullptr;
    clickOn(rows->viewport(), rows->visualItemRect(rows->item(0)).center());
    wdgChat *chat = panel->chatFor(colleague);
    auto *text = child<QLineEdit>(*chat, QStringLiteral("txtChat"));
    return QTest::qWaitFor([text] { return text->isVisible(); }, testsupport::kConditionWaitMs) ? chat : nullptr;
}

// Whether the conversation shows a message of the user's with `text` (it
// went: the PBX sent it back).
bool showsOwnMessage(wdgChat *chat, const QString &text)
{
    return QTest::qWaitFor(
        [chat, &text] {
            const QList<wdgChatMsg *> bubbles = chat->bubbles();
            return std::any_of(bubbles.cbegin(), bubbles.cend(),
                               [&text](wdgChatMsg *b) { return b->getMessage() == text; });
        },
        testsupport::kConditionWaitMs);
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
    void typingAfterAFieldsButton_data();
    void typingAfterAFieldsButton();
    void keysAfterAClickOnAControl_data();
    void keysAfterAClickOnAControl();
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
        QVERIFY(testsupport::activateWindow(w));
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

void TestSessionKeyboardHome::typingAfterAFieldsButton_data()
{
    QTest::addColumn<QString>("step");
    // What the user types next, and what the field holds then.
    QTest::addColumn<QString>("typed");
    const QString message = QStringLiteral("ok 34");
    QTest::newRow("conversation, send") << "chatSend" << message;
    QTest::newRow("conversation, save to a file") << "chatSave" << message;
    QTest::newRow("conversation, mail") << "chatMail" << message;
    QTest::newRow("conversation in a window of its own, send") << "detachedSend" << message;
    QTest::newRow("phone book search, clear") << "searchClear" << message;
    QTest::newRow("phone book search, clear with Tab and Space") << "searchClearByKey" << message;
    QTest::newRow("phone book search, add a contact") << "searchAdd" << message;
    QTest::newRow("text message, send without a text") << "smsSend" << message;
    QTest::newRow("forward number, OK without a number") << "forwardOk"
                                                         << "34";
    QTest::newRow("forward number, cancel") << "forwardCancel"
                                            << "34";
}

// Softphone, a call up: the user clicks a button that works for a text field
// and types on. The typing is that field's text; the number field stays
// empty and the caller gets no tone.
void TestSessionKeyboardHome::typingAfterAFieldsButton()
{
    QFETCH(QString, step);
    QFETCH(QString, typed);
    PhoneWindow p;
    QSignalSpy sipDigits(p.f.sim.get(), &PbxSimulator::sipDigitReceived);
    QVERIFY(inASoftphoneCall(p));
    MPGui &w = *p.w;
    CustomLineEdit *field = p.field();
    QVERIFY(field->text().isEmpty());
    const auto visible = [](QWidget *control) {
        return QTest::qWaitFor([control] { return control->isVisible() && control->isEnabled(); },
                               testsupport::kConditionWaitMs);
    };
    // The field the button works for: the typing goes to its window.
    QWidget *served = nullptr;
    // In a box that the window reopens, the typing is read while it is open.
    QString typedInTheBox;

    if (step.startsWith(QLatin1String("chat")) || step == QLatin1String("detachedSend")) {
        wdgChat *chat = shownConversation(p);
        QVERIFY(chat);
        auto *text = child<QLineEdit>(*chat, QStringLiteral("txtChat"));
        served = text;
        const QString name = step == QLatin1String("chatSave")   ? QStringLiteral("btSaveHistory")
                             : step == QLatin1String("chatMail") ? QStringLiteral("btSendChatEmail")
                                                                 : QStringLiteral("btSendMsg");
        auto *button = child<QAbstractButton>(*chat, name);
        if (step == QLatin1String("detachedSend")) {
            clickOn(child<QAbstractButton>(*chat, QStringLiteral("btDetach")));
            QTRY_VERIFY(chat->isWindow() && chat->isVisible());
            QVERIFY(testsupport::activateWindow(*chat));
        }
        QString path = p.f.dir.filePath(QStringLiteral("conversation.txt"));
        if (step == QLatin1String("chatSave"))
            p.prompts.fileNext(path);
        if (step == QLatin1String("chatSend") || step == QLatin1String("detachedSend")) {
            // The message typed in its field, and sent with the button.
            clickOn(text);
            typeKeys(*chat->window(), QStringLiteral("prova 12"));
            QCOMPARE(text->text(), QStringLiteral("prova 12"));
        }
        QVERIFY(visible(button));
        clickOn(button);
        if (step == QLatin1String("chatSave"))
            QTRY_VERIFY(QFileInfo(path).size() > 0);
        else if (step == QLatin1String("chatMail"))
            QTRY_COMPARE(p.prompts.urls.size(), 1);
        else
            QVERIFY(showsOwnMessage(chat, QStringLiteral("prova 12")));
    } else if (step.startsWith(QLatin1String("search"))) {
        // F11 shows the phone book with the keyboard in its search.
        auto *search = child<QLineEdit>(w, QStringLiteral("txtContactsSearch"));
        served = search;
        QVERIFY(pressShortcut(w, Qt::Key_F11, [search] { return search->isVisible() && search->hasFocus(); }));
        QWidget *button = child<QWidget>(w, QStringLiteral("btnAddContact"));
        if (step != QLatin1String("searchAdd")) {
            typeKeys(w, QStringLiteral("ros"));
            QCOMPARE(search->text(), QStringLiteral("ros"));
            button = search->findChild<QToolButton *>();
            QVERIFY(button);
        }
        QVERIFY(visible(button));
        if (step == QLatin1String("searchClearByKey")) {
            // Tab from the search reaches its clear button; Space presses it.
            QVERIFY(tabTo(w, button));
            QTest::keyClick(w.windowHandle(), Qt::Key_Space);
            QCoreApplication::sendPostedEvents();
        } else {
            // The user turns to the number field meanwhile.
            clickOn(field);
            QVERIFY(field->hasFocus());
            clickOn(button);
        }
        if (step == QLatin1String("searchAdd"))
            QTRY_COMPARE(p.prompts.dialogRequests.size(), 1);
        else
            QCOMPARE(search->text(), QString());
    } else if (step == QLatin1String("smsSend")) {
        clickOn(child<QWidget>(w, QStringLiteral("btnSendSMS")));
        QTRY_VERIFY(!w.directoryActions()->smsWindows().isEmpty());
        wdgSms *sms = w.directoryActions()->smsWindows().first();
        QTRY_VERIFY(sms->isVisible());
        QVERIFY(testsupport::activateWindow(*sms));
        auto *destination = child<QLineEdit>(*sms, QStringLiteral("txtSmsDest"));
        served = child<QTextEdit>(*sms, QStringLiteral("txtSmsMsg"));
        QTRY_VERIFY(destination->hasFocus());
        typeKeys(*sms, QStringLiteral("333"));
        QCOMPARE(destination->text(), QStringLiteral("333"));
        // Sent without a text: the window says so and stays.
        clickOn(child<QWidget>(*sms, QStringLiteral("pbSend")));
        QTRY_VERIFY(p.prompts.texts().contains(QStringLiteral("Il testo del messaggio è vuoto.")));
        QVERIFY(sms->isVisible());
    } else if (step.startsWith(QLatin1String("forward"))) {
        // The box's button clicked; the box opened again, where the user
        // types the number.
        const bool ok = step == QLatin1String("forwardOk");
        p.prompts.dialogNext([ok](QDialog *dialog) {
            QVERIFY(testsupport::activateWindow(*dialog));
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QVERIFY(buttons);
            clickOn(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel));
        });
        clickOn(child<QWidget>(w, QStringLiteral("btnRedirect")));
        QTRY_COMPARE(p.prompts.dialogRequests.size(), 1);
        if (ok)
            QTRY_VERIFY(p.prompts.texts().join(QString()).contains(QStringLiteral("non può essere vuoto")));
        p.prompts.dialogNext([&typed, &typedInTheBox](QDialog *dialog) {
            QVERIFY(testsupport::activateWindow(*dialog));
            auto *number = dialog->findChild<QLineEdit *>();
            QVERIFY(number);
            typeKeys(*dialog, typed);
            typedInTheBox = number->text();
        });
        QVERIFY(testsupport::activateWindow(w));
        clickOn(child<QWidget>(w, QStringLiteral("btnRedirect")));
        QTRY_COMPARE(p.prompts.dialogRequests.size(), 2);
        QCOMPARE(typedInTheBox, typed);
    } else {
        QFAIL(qPrintable(step));
    }

    if (served) {
        QVERIFY(testsupport::activateWindow(*served->window()));
        typeKeys(*served->window(), typed);
        QCOMPARE(textOf(served), typed);
    }
    QCOMPARE(field->text(), QString());
    // No tone went: the keypad's "1" is the first the caller gets.
    QVERIFY(testsupport::activateWindow(w));
    clickOn(child<QWidget>(w, QStringLiteral("bt1")));
    QTRY_COMPARE(tonesReceived(p, sipDigits), QStringLiteral("1"));
}

void TestSessionKeyboardHome::keysAfterAClickOnAControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("the microphone's volume") << "hsldInputAudio";
    QTest::newRow("the speaker's volume") << "hsldOutputAudio";
    QTest::newRow("the tab bar, reached with Tab") << "tabBar";
}

// Softphone, a call up: after a click on a control that takes keys of its
// own, the arrow keys move it.
void TestSessionKeyboardHome::keysAfterAClickOnAControl()
{
    QFETCH(QString, control);
    PhoneWindow p;
    QVERIFY(inASoftphoneCall(p));
    MPGui &w = *p.w;
    CustomLineEdit *field = p.field();

    if (control == QLatin1String("tabBar")) {
        QTabBar *bar = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"))->tabBar();
        QVERIFY(tabTo(w, bar));
        // A tab other than the shown one, with one after it.
        const int clicked = bar->currentIndex() == 0 ? 1 : 0;
        clickOn(bar, bar->tabRect(clicked).center());
        QCOMPARE(bar->currentIndex(), clicked);
        QVERIFY(testsupport::activateWindow(w));
        QTest::keyClick(w.windowHandle(), Qt::Key_Right);
        QCOMPARE(bar->currentIndex(), clicked + 1);
        QCOMPARE(w.focusWidget(), bar);
    } else {
        auto *slider = child<QSlider>(w, control);
        QTRY_VERIFY(slider->isVisible() && slider->isEnabled());
        clickOn(slider);
        const int clicked = slider->value();
        QVERIFY(clicked >= 6);
        QVERIFY(testsupport::activateWindow(w));
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(w.windowHandle(), Qt::Key_Down);
        QCOMPARE(slider->value(), clicked - 6);
        QCOMPARE(w.focusWidget(), slider);
    }
    QCOMPARE(field->text(), QString());
}

DESKLINE_TEST_MAIN(TestSessionKeyboardHome)
#include "tst_session_keyboardhome.moc"
