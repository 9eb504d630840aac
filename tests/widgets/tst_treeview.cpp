// The list view of the directories: Enter reports the current row, keys on
// a top-level row move the current index to column 0, drops are relayed.
#include "widgets/customtreeview.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "testmain.h"

class TestCustomTreeView : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
};

// Each row picks a start cell (the child under row 0, or top-level row 1 at a given column), a
// key, the expected count of sigEnterPressed and the expected current column afterwards.
void TestCustomTreeView::keys_data()
{
    QTest::addColumn<bool>("onChild");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("enterCount");
    QTest::addColumn<int>("currentColumn");
    QTest::newRow("enter on a child row") << true << 0 << int(Qt::Key_Return) << 1 << 0;
    QTest::newRow("enter on column 3") << false << 3 << int(Qt::Key_Enter) << 1 << 0;
    QTest::newRow("other key on column 3") << false << 3 << int(Qt::Key_Space) << 0 << 0;
}

void TestCustomTreeView::keys()
{
    QFETCH(bool, onChild);
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(int, enterCount);
    QFETCH(int, currentColumn);
    // Two top-level rows of four columns; row 0 gets a child so one case can start on a
    // non-top-level index.
    QStandardItemModel model(2, 4);
    auto *child = new QStandardItem(QStringLiteral("201"));
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Mario")));
    model.item(0, 0)->appendRow(child);
    CustomTreeView view;
    view.setModel(&model);
    // Expanding makes the child row visible, so it can become current.
    view.expandAll();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex start = onChild ? model.indexFromItem(child) : model.index(1, column);
    view.setCurrentIndex(start);
    QSignalSpy enter(&view, &CustomTreeView::sigEnterPressed);
    QTest::keyClick(&view, Qt::Key(key));
    QCOMPARE(enter.count(), enterCount);
    if (enterCount)
        QCOMPARE(enter.first().first().toModelIndex(), onChild ? start : model.index(1, 0));
    // The current column is checked only for top-level starts, even when Enter was not pressed.
    if (!onChild)
        QCOMPARE(view.currentIndex().column(), currentColumn);
}

DESKLINE_TEST_MAIN(TestCustomTreeView)
#include "tst_treeview.moc"
