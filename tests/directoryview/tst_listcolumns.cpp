// How the first widths of a list's columns share a view narrower than they
// want: all they want when it fits; otherwise in proportion, none below its
// title, the rest scrolling sideways when even the titles do not fit.
#include "directoryview/listcolumns.h"
#include "testmain.h"

class TestListColumns : public QObject
{
    Q_OBJECT
private slots:
    void shareRoom_data();
    void shareRoom();
};

void TestListColumns::shareRoom_data()
{
    QTest::addColumn<QVector<int>>("wanted");
    QTest::addColumn<QVector<int>>("least");
    QTest::addColumn<int>("room");
    QTest::addColumn<QVector<int>>("widths");

    const QVector<int> names{210, 210, 210};
    const QVector<int> titles{50, 70, 60};
    QTest::newRow("room for all: what they want") << names << titles << 1000 << names;
    QTest::newRow("room just enough") << names << titles << 630 << names;
    QTest::newRow("a pixel short: each gives way") << names << titles << 629 << QVector<int>{209, 209, 209};
    QTest::newRow("in proportion to what they want")
        << QVector<int>{300, 200, 100} << QVector<int>{10, 10, 10} << 300 << QVector<int>{150, 100, 50};
    QTest::newRow("one held at its title, the others share the rest")
        << QVector<int>{400, 400, 40} << QVector<int>{20, 20, 30} << 420 << QVector<int>{195, 195, 30};
    QTest::newRow("titles only") << names << titles << 180 << titles;
    QTest::newRow("less than the titles: the titles, the list scrolls") << names << titles << 100 << titles;
    QTest::newRow("no room at all") << names << titles << -40 << titles;
    QTest::newRow("a title wider than what the column wants")
        << QVector<int>{80, 200} << QVector<int>{120, 20} << 1000 << QVector<int>{120, 200};
    QTest::newRow("no columns") << QVector<int>{} << QVector<int>{} << 100 << QVector<int>{};
}

void TestListColumns::shareRoom()
{
    QFETCH(QVector<int>, wanted);
    QFETCH(QVector<int>, least);
    QFETCH(int, room);
    QFETCH(QVector<int>, widths);
    QCOMPARE(ListColumns::shareRoom(wanted, least, room), widths);
}

DESKLINE_TEST_MAIN(TestListColumns)
#include "tst_listcolumns.moc"
