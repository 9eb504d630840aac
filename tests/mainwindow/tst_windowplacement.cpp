// The main window's size and place over screens and scales, without a window:
// the saved geometry comes back where a screen shows it, the window fits the
// screen's free area whole, and its least size never exceeds that area.
#include "mainwindow/windowplacement.h"
#include "settings/msettingsstore.h"
#include "testmain.h"

using WindowPlacement::Input;
using WindowPlacement::place;

namespace
{
// A title bar of 24 and borders of 1, as a window manager draws them.
const QMargins Frame(1, 24, 1, 1);
// 1280x1024 with a panel of 30 at the bottom; a second screen on its right.
const QRect Primary(0, 0, 1280, 994);
const QRect Right(1280, 0, 1920, 1170);
// 1920x1200 at scale 2, as Qt gives it to the window: 960x600.
const QRect Scaled(0, 0, 960, 600);
} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void place_data();
    void place();
};

void TestWindowPlacement::place_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QSize>("least");
    QTest::addColumn<QVector<QRect>>("screens");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<int>("screen");

    const QSize least(508, 618);
    const QSize preferred(625, 688); // what the form asks for
    const QVector<QRect> one{Primary};
    const QVector<QRect> two{Primary, Right};

    // Nothing saved: centred on the primary screen with the preferred size.
    QTest::newRow("first start: centred") << QRect() << least << one << QPoint(326, 140) << preferred << least << 0;
    QTest::newRow("saved, on the screen: as saved")
        << QRect(100, 60, 300, 900) << least << one << QPoint(100, 60) << QSize(508, 900) << least << 0;
    QTest::newRow("saved 900x900 at 899,680: moved up and left to show it whole")
        << QRect(899, 680, 900, 900) << least << one << QPoint(378, 69) << QSize(900, 900) << least << 0;
    QTest::newRow("saved on the second screen: stays there")
        << QRect(2000, 100, 700, 800) << least << two << QPoint(2000, 100) << QSize(700, 800) << least << 1;
    QTest::newRow("second screen gone: centred on the primary")
        << QRect(2000, 100, 700, 800) << least << one << QPoint(288, 84) << QSize(700, 800) << least << 0;
    QTest::newRow("mostly on the second screen: moved onto it")
        << QRect(1200, 100, 700, 800) << least << two << QPoint(1280, 100) << QSize(700, 800) << least << 1;
    QTest::newRow("above the top edge: title bar brought back")
        << QRect(100, -90, 700, 640) << least << one << QPoint(100, 0) << QSize(700, 640) << least << 0;
    QTest::newRow("larger than the screen: cut to its free area")
        << QRect(0, 0, 2000, 1500) << least << one << QPoint(0, 0) << QSize(1278, 969) << least << 0;
    QTest::newRow("smaller than the least: grown to it")
        << QRect(10, 10, 200, 200) << least << one << QPoint(10, 10) << least << least << 0;
    // Scale 2 on 1920x1200: the least size the form asks for does not fit;
    // the window keeps to the screen and its content scrolls.
    QTest::newRow("scale 2, first start") << QRect() << QSize(759, 618) << QVector<QRect>{Scaled} << QPoint(99, 0)
                                          << QSize(759, 575) << QSize(759, 575) << 0;
    QTest::newRow("scale 2, saved where only scale 1 shows it: centred")
        << QRect(899, 680, 900, 900) << QSize(759, 618) << QVector<QRect>{Scaled} << QPoint(28, 0) << QSize(900, 575)
        << QSize(759, 575) << 0;
    QTest::newRow("large fonts on a small screen: the screen caps the least")
        << QRect(0, 0, 800, 900) << QSize(700, 1200) << QVector<QRect>{QRect(0, 0, 1024, 768)} << QPoint(0, 0)
        << QSize(800, 743) << QSize(700, 743) << 0;
    // The farthest place and the largest size the settings give (a file that
    // says more, up to the integer maximum, is bounded as it is read).
    const int far = MSettingsStore::kGeometryLimit;
    QTest::newRow("saved at the farthest place, at the largest size: on the primary, cut to it")
        << QRect(far, far, far, far) << least << two << QPoint(0, 0) << QSize(1278, 969) << least << 0;
    QTest::newRow("saved at the farthest negative place: on the primary")
        << QRect(-far, -far, 700, 800) << least << two << QPoint(288, 84) << QSize(700, 800) << least << 0;
    QTest::newRow("saved on the screen at the largest size: cut to its free area")
        << QRect(100, 60, far, far) << least << one << QPoint(0, 0) << QSize(1278, 969) << least << 0;
    QTest::newRow("no screen: as wanted, at least the least")
        << QRect(5, 6, 100, 100) << least << QVector<QRect>() << QPoint(5, 6) << least << least << -1;
}

void TestWindowPlacement::place()
{
    QFETCH(QRect, wanted);
    QFETCH(QSize, least);
    QFETCH(QVector<QRect>, screens);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(int, screen);

    Input in;
    in.wanted = wanted;
    in.preferred = QSize(625, 688);
    in.least = least;
    in.frame = Frame;
    in.screens = screens;
    const WindowPlacement::Result r = WindowPlacement::place(in);
    QCOMPARE(r.screen, screen);
    QCOMPARE(r.least, minimum);
    QCOMPARE(r.size, size);
    QCOMPARE(r.position, position);
    QVERIFY(r.size.width() <= r.room.width() || screen < 0);
    QVERIFY(r.size.height() <= r.room.height() || screen < 0);
    if (screen >= 0) {
        QCOMPARE(r.room, screens.at(screen).size() - QSize(2, 25));
        // The whole frame lies on the chosen screen.
        const QRect frame(r.position, r.size + QSize(Frame.left() + Frame.right(), Frame.top() + Frame.bottom()));
        QVERIFY2(
            screens.at(screen).contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    }
}

DESKLINE_TEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
