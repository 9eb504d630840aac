// The text-message window: the 160-byte limit of the message box (typed and
// pasted), the counter, and the checks before a request leaves the window.
#include "directoryview/wdgsms.h"
#include "scriptedprompts.h"
#include "testhelpers.h"
#include "testmain.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using testsupport::child;
using testsupport::clickButton;

// init and cleanup run around each test function and each data row, so every case starts with an
// empty list of shown prompts.
class TestWdgSms : public QObject
{
    Q_OBJECT
private slots:
    void init() { prompts.reset(new ScriptedPrompts); }
    void cleanup() { prompts.reset(); }
    void typingStopsAt160Bytes();
    void keysAtTheLimit_data();
    void keysAtTheLimit();
    void twoByteCharactersCountDouble();
    void pasteIsCutToWhatFits();
    void sendChecks_data();
    void sendChecks();
    void failureKeepsTheWindowAndItsText();

private:
    // Each wdgSms gets this by reference, and each prompt it raises is recorded in shown.
    QScopedPointer<ScriptedPrompts> prompts;
};

void TestWdgSms::typingStopsAt160Bytes()
{
    wdgSms w(QStringLiteral("3331234567"), QString(), *prompts);
    w.show();
    auto *box = child<SmsTextEdit>(w, "txtSmsMsg");
    // Nothing has been typed yet, so the counter shows the full 160 bytes.
    QCOMPARE(w.counterText(), QStringLiteral("160 caratteri residui"));
    QTest::keyClicks(box, QString(159, QLatin1Char('a')));
    // 159 one-byte characters leave exactly one byte.
    QCOMPARE(w.counterText(), QStringLiteral("1 caratteri disponibili"));
    QTest::keyClicks(box, QStringLiteral("b"));
    QCOMPARE(box->toPlainText().size(), 160);
    // A 161st character is dropped rather than inserted.
    QTest::keyClicks(box, QStringLiteral("c"));
    QCOMPARE(box->toPlainText().size(), 160);
    QCOMPARE(w.counterText(), QStringLiteral("0 caratteri disponibili"));
    // Backspace frees one byte, so the next typed character goes in again.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->toPlainText().size(), 159);
    QTest::keyClicks(box, QStringLiteral("d"));
    QVERIFY(box->toPlainText().endsWith(QLatin1Char('d')));
}

void TestWdgSms::keysAtTheLimit_data()
{
    // Keys and modifiers are stored as int, and passes says whether the key may still act on a
    // full box.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("passes");
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << true;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << int(Qt::NoModifier) << true;
    QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
}

void TestWdgSms::keysAtTheLimit()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, passes);
    wdgSms w(QStringLiteral("3331234567"), QString(), *prompts);
    w.show();
    auto *box = child<SmsTextEdit>(w, "txtSmsMsg");
    // The box is full and the cursor sits at 80, inside the text, so an accepted key either
    // changes the text or moves the cursor. For example, Left moves it to 79 and Delete removes a
    // character.
    box->setPlainText(QString(160, QLatin1Char('a')));
    QTextCursor c = box->textCursor();
    c.setPosition(80);
    box->setTextCursor(c);
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const bool changed = box->toPlainText() != QString(160, QLatin1Char('a')) || box->textCursor().position() != 80;
    // Shift is accepted but neither edits nor moves anything, so no change is expected for it.
    QCOMPARE(changed, passes && key != Qt::Key_Shift);
}

void TestWdgSms::twoByteCharactersCountDouble()
{
    wdgSms w(QStringLiteral("3331234567"), QString(), *prompts);
    w.show();
    auto *box = child<SmsTextEdit>(w, "txtSmsMsg");
    // Each à counts as two bytes, so 80 of them fill the 160 bytes: 80 × 2 = 160, and the counter
    // reaches 0.
    for (int i = 0; i < 80; ++i)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Agrave, QString(QChar(0x00e0)), Qt::NoModifier);
    QCOMPARE(box->toPlainText().size(), 80);
    QCOMPARE(w.counterText(), QStringLiteral("0 caratteri disponibili"));
    // A one-byte character is refused once the two-byte characters have filled the box.
    QTest::keyClicks(box, QStringLiteral("x"));
    QCOMPARE(box->toPlainText().size(), 80);
}

void TestWdgSms::pasteIsCutToWhatFits()
{
    wdgSms w(QStringLiteral("3331234567"), QString(), *prompts);
    w.show();
    auto *box = child<SmsTextEdit>(w, "txtSmsMsg");
    // 150 bytes typed leave room for 10.
    QTest::keyClicks(box, QString(150, QLatin1Char('a')));
    // The clipboard holds 16 one-byte characters followed by 10 è. Only the first 10 characters
    // fit, so the paste keeps "0123456789" and drops the rest.
    QApplication::clipboard()->setText(QStringLiteral("0123456789ABCDEF") + QString(10, QChar(0x00e8)));
    box->paste();
    QCOMPARE(SmsRules::byteLength(box->toPlainText()), 160);
    QVERIFY(box->toPlainText().endsWith(QStringLiteral("0123456789")));
    QCOMPARE(w.counterText(), QStringLiteral("0 caratteri disponibili"));
}

void TestWdgSms::sendChecks_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sentTo"); // empty: refused with a message
    QTest::newRow("plain") << "3331234567"
                           << "Ciao"
                           << "3331234567";
    // Spaces, slashes, dashes and dots are removed, and a leading plus is kept.
    QTest::newRow("written with separators") << "+39 333/123-45.67"
                                             << "Ciao"
                                             << "+393331234567";
    QTest::newRow("no destination") << ""
                                    << "Ciao"
                                    << "";
    QTest::newRow("letters") << "333abc"
                             << "Ciao"
                             << "";
    // A plus that is not the first character is refused.
    QTest::newRow("plus inside") << "33+3"
                                 << "Ciao"
                                 << "";
    QTest::newRow("empty text") << "3331234567"
                                << ""
                                << "";
    // Text made only of spaces is refused like empty text.
    QTest::newRow("blank text") << "3331234567"
                                << "   "
                                << "";
    // The text is one byte over the limit and arrives through the constructor, not by typing, and
    // the send check refuses it.
    QTest::newRow("161 bytes") << "3331234567" << QString(161, QLatin1Char('a')) << "";
}

void TestWdgSms::sendChecks()
{
    QFETCH(QString, destination);
    QFETCH(QString, text);
    QFETCH(QString, sentTo);
    wdgSms w(destination, text, *prompts);
    w.show();
    QSignalSpy send(&w, &wdgSms::sigSendSms);
    clickButton(w, QStringLiteral("pbSend"));
    // Each row ends in exactly one outcome: either one request or one prompt.
    QCOMPARE(send.count(), sentTo.isEmpty() ? 0 : 1);
    QCOMPARE(prompts->shown.size(), sentTo.isEmpty() ? 1 : 0);
    if (!sentTo.isEmpty()) {
        // The destination is sent in its cleaned form, while the text is passed on unchanged.
        QCOMPARE(send.first().at(0).toString(), sentTo);
        QCOMPARE(send.first().at(1).toString(), text);
        // No second request until the outcome is known.
        QVERIFY(!child<QPushButton>(w, "pbSend")->isEnabled());
    }
}

void TestWdgSms::failureKeepsTheWindowAndItsText()
{
    // The window is created on the heap because a successful send closes and deletes it. The
    // QPointer turns null at deletion, so the test can check this without holding a dangling
    // pointer.
    auto *w = new wdgSms(QStringLiteral("3331234567"), QStringLiteral("Ciao"), *prompts);
    QPointer<wdgSms> guard(w);
    w->show();
    clickButton(*w, QStringLiteral("pbSend"));
    // The reply reports a failure after the click has disabled the send button.
    w->onSendFailed(QStringLiteral("SmsNotAvailable"));
    QVERIFY(w->isVisible());
    QCOMPARE(w->text(), QStringLiteral("Ciao"));
    QVERIFY(child<QPushButton>(*w, "pbSend")->isEnabled());
    // The PBX's answer comes in a delivery of the CTI library: the failure is
    // told once it has returned.
    QVERIFY(prompts->shown.isEmpty());
    // QTRY_COMPARE keeps the event loop running until the deferred prompt has been shown.
    QTRY_COMPARE(prompts->shown.size(), 1);
    QVERIFY(prompts->shown.first().message.text.contains(QStringLiteral("SmsNotAvailable")));
    // A successful outcome closes the window.
    w->onSent();
    QTRY_VERIFY(guard.isNull()); // closed and deleted
}

DESKLINE_TEST_MAIN(TestWdgSms)
#include "tst_wdgsms.moc"
