// The main window on its screen, at any scale: logged in, in each window mode
// and font size, the whole window (its frame too) lies on the screen's free
// area and so does its least size; what of the form the screen cannot hold
// scrolls inside the window, every part of it reachable and painted. The
// test runs at the platform's scale and, as test_..._scale2, at
// QT_SCALE_FACTOR=2 (the offscreen screen of 800x600 is then 400x300).
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testmain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace sessiontest;

namespace
{
QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

class TestSessionWindowFit : public QObject
{
    Q_OBJECT
private slots:
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
};

void TestSessionWindowFit::windowFitsTheScreen_data()
{
    QTest::addColumn<bool>("slim");
    QTest::addColumn<bool>("largeFonts");
    QTest::newRow("extended") << false << false;
    QTest::newRow("slim") << true << false;
    QTest::newRow("extended, large fonts") << false << true;
    QTest::newRow("slim, large fonts") << true << true;
}

void TestSessionWindowFit::windowFitsTheScreen()
{
    QFETCH(bool, slim);
    QFETCH(bool, largeFonts);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    if (slim)
        w.onSlimModeSelected();
    if (largeFonts)
        w.onVimpairedViewRequested(true);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = w.frameGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(rectText(frame) + " on " + rectText(screen)));
    const QSize frameExtra = frame.size() - w.size();
    QVERIFY2(screen.width() >= w.minimumWidth() + frameExtra.width() &&
                 screen.height() >= w.minimumHeight() + frameExtra.height(),
             qPrintable(QStringLiteral("least %1x%2").arg(w.minimumWidth()).arg(w.minimumHeight())));

    // Every part of the form is reached by scrolling, and painted there.
    auto *area = w.findChild<QScrollArea *>(QStringLiteral("formScrollArea"));
    QVERIFY(area);
    QStringList parts{"edtCallerNumber", "btnStartAudioCall", "wdgPicture", "wdgStatusLine", "lblStatusText"};
    if (!slim)
        parts << "tabContactsWidget";
    // The form may still grow while the session's first lists arrive (the
    // tabs' pages take their rows): scrolled to again until the part shows.
    for (const QString &name : qAsConst(parts)) {
        auto *part = w.findChild<QWidget *>(name);
        QVERIFY2(part && part->isVisible(), qPrintable(name));
        QRect inWindow;
        const auto scrolledTo = [&] {
            area->ensureWidgetVisible(part, 0, 0);
            QCoreApplication::processEvents();
            inWindow = QRect(part->mapTo(&w, QPoint(0, 0)), part->size());
            return !part->visibleRegion().isEmpty() && w.rect().intersects(inWindow);
        };
        QTRY_VERIFY2(scrolledTo(), qPrintable(name + " at " + rectText(inWindow)));
    }
    // Scroll bars only where the screen cannot hold the form: the window is
    // then as large as the screen allows that way (a vertical bar brings its
    // own room beside the form).
    const QSize room = screen.size() - frameExtra;
    const bool vertical = area->verticalScrollBar()->isVisible();
    const bool horizontal = area->horizontalScrollBar()->isVisible();
    if (vertical)
        QCOMPARE(w.height(), room.height());
    if (horizontal)
        QCOMPARE(w.width(), room.width());
}

DESKLINE_TEST_MAIN(TestSessionWindowFit)
#include "tst_session_windowfit.moc"
