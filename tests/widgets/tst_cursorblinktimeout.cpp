// The text cursor stops blinking once the user has left the window alone,
// and blinks again with the next key.
#include "paintcounter.h"
#include "testmain.h"
#include "widgets/cursorblinktimeout.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QtTest>

namespace
{

// A field on screen with the keyboard focus, its paints counted.
bool showFocused(QLineEdit &field, testsupport::PaintCounter &count)
{
    field.installEventFilter(&count);
    field.show();
    field.activateWindow();
    field.setFocus();
    return QTest::qWaitForWindowActive(&field);
}

} // namespace

class TestCursorBlinkTimeout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void focusedFieldStopsRepaintingWhenLeftAlone();
    void keyMakesTheCursorBlinkAgain();
    void destructionGivesTheRateBack();

private:
    int desktopFlashTime = 0;
};

void TestCursorBlinkTimeout::init()
{
    QGuiApplication::styleHints()->setCursorFlashTime(1000);
    desktopFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
}

void TestCursorBlinkTimeout::focusedFieldStopsRepaintingWhenLeftAlone()
{
    QLineEdit field;
    testsupport::PaintCounter count;
    QVERIFY(showFocused(field, count));
    // Blinking: the cursor is drawn anew every half period.
    const int before = count.paints;
    QTRY_VERIFY_WITH_TIMEOUT(count.paints >= before + 2, 10000);
    CursorBlinkTimeout timeout(300);
    QVERIFY(timeout.blinking());
    QTRY_VERIFY_WITH_TIMEOUT(!timeout.blinking(), 10000);
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    QVERIFY(field.hasFocus());
    // Left alone for more than two blinking periods, the field is not
    // painted again.
    QCoreApplication::processEvents();
    const int stopped = count.paints;
    QTest::qWait(2 * desktopFlashTime + 200);
    QCOMPARE(count.paints, stopped);
}

void TestCursorBlinkTimeout::keyMakesTheCursorBlinkAgain()
{
    QLineEdit field;
    testsupport::PaintCounter count;
    QVERIFY(showFocused(field, count));
    CursorBlinkTimeout timeout(300);
    QTRY_VERIFY_WITH_TIMEOUT(!timeout.blinking(), 10000);
    QTest::keyClick(&field, Qt::Key_2);
    QCOMPARE(field.text(), QStringLiteral("2"));
    QVERIFY(timeout.blinking());
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), desktopFlashTime);
    const int typed = count.paints;
    QTRY_VERIFY_WITH_TIMEOUT(count.paints >= typed + 2, 10000);
    // And stops again when left alone once more.
    QTRY_VERIFY_WITH_TIMEOUT(!timeout.blinking(), 10000);
}

void TestCursorBlinkTimeout::destructionGivesTheRateBack()
{
    {
        CursorBlinkTimeout timeout(50);
        QTRY_VERIFY_WITH_TIMEOUT(!timeout.blinking(), 10000);
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    }
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), desktopFlashTime);
}

DESKLINE_TEST_MAIN(TestCursorBlinkTimeout)
#include "tst_cursorblinktimeout.moc"
