// A window kept on its screen: moved as little as it takes to lie inside the
// available area; one larger than the area keeps its top-left corner in it.
#include "testmain.h"
#include "widgets/screenfit.h"

class TestScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void keptInside_data();
    void keptInside();
};

void TestScreenFit::keptInside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected");
    // The area: a 1280x1000 screen below a 24-pixel panel.
    QTest::newRow("inside") << QRect(100, 100, 450, 360) << QRect(100, 100, 450, 360);
    QTest::newRow("below the bottom") << QRect(100, 900, 450, 360) << QRect(100, 664, 450, 360);
    QTest::newRow("beyond the right") << QRect(1000, 100, 450, 360) << QRect(830, 100, 450, 360);
    QTest::newRow("above, under the panel") << QRect(100, 0, 450, 360) << QRect(100, 24, 450, 360);
    QTest::newRow("left of the screen") << QRect(-90, 100, 450, 360) << QRect(0, 100, 450, 360);
    QTest::newRow("taller than the area") << QRect(100, 500, 450, 1236) << QRect(100, 24, 450, 1236);
    QTest::newRow("wider than the area") << QRect(300, 100, 1518, 360) << QRect(0, 100, 1518, 360);
}

void TestScreenFit::keptInside()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    const QRect area(0, 24, 1280, 1000);
    QCOMPARE(ScreenFit::keptInside(frame, area), expected);
}

DESKLINE_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
