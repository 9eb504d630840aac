// How the first widths of a list's columns share a view narrower than they
// want: all they want when it fits; otherwise in proportion, none below its
// title, the rest scrolling sideways when even the titles do not fit. Beside
// a stretching column, they first give up the room their rows leave unused;
// a column whose rows hold longer texts than it usually does takes the room
// they need where the list has it, and in a list too narrow for every text
// the shorter texts stay whole, the stretching column's among them, and the
// longer ones take what is left. The widest texts of a list's rows are found
// in a bounded number of rows: those a screen of the list shows.
#include "directoryview/listcolumns.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

class TestListColumns : public QObject
{
    Q_OBJECT
private slots:
    void shareRoom_data();
    void shareRoom();
    void shareLevel_data();
    void shareLevel();
    void giveWay_data();
    void giveWay();
    void widestTexts();
    void rowsInView_data();
    void rowsInView();
    void keptMeasuresFollowTheList_data();
    void keptMeasuresFollowTheList();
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

void TestListColumns::shareLevel_data()
{
    QTest::addColumn<QVector<int>>("needed");
    QTest::addColumn<QVector<int>>("least");
    QTest::addColumn<int>("room");
    QTest::addColumn<QVector<int>>("widths");

    // A name, a number and a company.
    const QVector<int> texts{100, 150, 400};
    const QVector<int> titles{50, 70, 60};
    QTest::newRow("room for all: what they need") << texts << titles << 1000 << texts;
    QTest::newRow("room just enough") << texts << titles << 650 << texts;
    QTest::newRow("a pixel short: only the widest gives way") << texts << titles << 649 << QVector<int>{100, 150, 399};
    QTest::newRow("the shorter texts whole, the widest takes what is left")
        << texts << titles << 400 << QVector<int>{100, 150, 150};
    QTest::newRow("two held at one level, the pixel left to the first")
        << texts << titles << 301 << QVector<int>{100, 101, 100};
    QTest::newRow("none whole: alike") << texts << titles << 200 << QVector<int>{65, 70, 65};
    QTest::newRow("a title above the level keeps its width")
        << texts << QVector<int>{50, 140, 60} << 300 << QVector<int>{80, 140, 80};
    QTest::newRow("titles only") << texts << titles << 180 << titles;
    QTest::newRow("less than the titles: the titles, the list scrolls") << texts << titles << 100 << titles;
    QTest::newRow("no room at all") << texts << titles << -40 << titles;
    QTest::newRow("a title wider than its texts")
        << QVector<int>{80, 200} << QVector<int>{120, 20} << 1000 << QVector<int>{120, 200};
    QTest::newRow("no columns") << QVector<int>{} << QVector<int>{} << 100 << QVector<int>{};
}

void TestListColumns::shareLevel()
{
    QFETCH(QVector<int>, needed);
    QFETCH(QVector<int>, least);
    QFETCH(int, room);
    QFETCH(QVector<int>, widths);
    const QVector<int> given = ListColumns::shareLevel(needed, least, room);
    QCOMPARE(given, widths);
    // All the room up to what they need, or their titles when the room is
    // smaller than those.
    qint64 total = 0;
    qint64 titles = 0;
    qint64 all = 0;
    for (int i = 0; i < given.size(); ++i) {
        total += given.at(i);
        titles += least.at(i);
        all += qMax(needed.at(i), least.at(i));
    }
    QCOMPARE(total, qMax(titles, qMin<qint64>(room, all)));
}

void TestListColumns::giveWay_data()
{
    QTest::addColumn<QVector<int>>("wanted");
    QTest::addColumn<QVector<int>>("used");
    QTest::addColumn<QVector<int>>("least");
    QTest::addColumn<int>("stretchUsed");
    QTest::addColumn<int>("room");
    QTest::addColumn<QVector<int>>("widths");

    // Three name columns that want 200 each beside a stretching column whose
    // title needs 60; their rows use 100, 150 and 180.
    const QVector<int> names{200, 200, 200};
    const QVector<int> rows{100, 150, 180};
    const QVector<int> titles{50, 70, 60};
    const QVector<int> unknown{-1, -1, -1};
    QTest::newRow("all fit with what the stretching column's rows use")
        << names << rows << titles << 120 << 800 << names;
    QTest::newRow("just fit") << names << rows << titles << 120 << 720 << names;
    // 40 short: given up from the unused room (100, 50, 20) in proportion,
    // rounded up.
    QTest::newRow("the unused room given up first")
        << names << rows << titles << 120 << 680 << QVector<int>{176, 188, 195};
    QTest::newRow("a pixel short") << names << rows << titles << 120 << 719 << QVector<int>{199, 199, 199};
    QTest::newRow("all their unused room") << names << rows << titles << 120 << 550 << rows;
    // Then the widest texts give way, the stretching column's counted as a
    // column's: it keeps its 120 while wider texts are cut.
    QTest::newRow("then the widest texts give way, the stretching column's whole")
        << names << rows << titles << 120 << 500 << QVector<int>{100, 140, 140};
    QTest::newRow("the widest give way, down to the next")
        << names << rows << titles << 120 << 490 << QVector<int>{100, 135, 135};
    QTest::newRow("then the shorter texts whole, the longer ones take the rest")
        << names << rows << titles << 120 << 400 << QVector<int>{100, 100, 100};
    QTest::newRow("no text whole: alike") << names << rows << titles << 120 << 335 << QVector<int>{84, 84, 84};
    // The call history: a caller's name of 40 letters beside numbers, dates
    // and durations (the stretching column) that need far less: the name
    // gives up what is missing, the durations read whole.
    QTest::newRow("a long name gives way before the stretching column's texts")
        << QVector<int>{190, 150, 160} << QVector<int>{300, 130, 140} << titles << 70 << 600
        << QVector<int>{260, 130, 140};
    QTest::newRow("a long name gives way down to the next widest texts")
        << QVector<int>{190, 150, 160} << QVector<int>{300, 130, 140} << titles << 70 << 430
        << QVector<int>{120, 120, 120};
    QTest::newRow("rows not known: in proportion down to the titles, as without rows")
        << names << unknown << titles << 0 << 480 << QVector<int>{140, 140, 140};
    QTest::newRow("rows not known: all they want when that fits") << names << unknown << titles << 0 << 660 << names;
    // A column whose rows hold longer texts than it usually does.
    const QVector<int> longer{300, 150, 180};
    QTest::newRow("rows wider than what a column wants: what they use")
        << names << longer << titles << 120 << 1000 << QVector<int>{300, 200, 200};
    QTest::newRow("rows wider than what a column wants: the others' unused room first")
        << names << longer << titles << 120 << 800 << QVector<int>{300, 185, 194};
    QTest::newRow("rows wider than what a column wants: the widest gives way first")
        << names << longer << titles << 120 << 600 << QVector<int>{165, 150, 165};
    QTest::newRow("rows narrower than the title: the title")
        << names << QVector<int>{20, 150, 180} << titles << 120 << 500 << QVector<int>{50, 150, 180};
    QTest::newRow("an empty stretching column") << names << rows << titles << 0 << 660 << names;
    QTest::newRow("no room at all") << names << rows << titles << 120 << -10 << titles;
    QTest::newRow("no columns") << QVector<int>{} << QVector<int>{} << QVector<int>{} << 120 << 300 << QVector<int>{};
}

void TestListColumns::giveWay()
{
    QFETCH(QVector<int>, wanted);
    QFETCH(QVector<int>, used);
    QFETCH(QVector<int>, least);
    QFETCH(int, stretchUsed);
    QFETCH(int, room);
    QFETCH(QVector<int>, widths);
    const QVector<int> given = ListColumns::giveWay(wanted, used, least, stretchUsed, 60, room);
    QCOMPARE(given, widths);
}

// The widest texts of each column among the first rows only: a list of many
// rows is not gone through.
void TestListColumns::widestTexts()
{
    QStandardItemModel model(0, 3);
    const QStringList names{QStringLiteral("Anna"), QStringLiteral("Massimiliano"), QStringLiteral("Massimiliana"),
                            QStringLiteral("Zia"), QString()};
    for (int row = 0; row < 2000; ++row) {
        const QString name = names.at(row % names.size());
        model.appendRow({new QStandardItem(name), new QStandardItem(QStringLiteral("Ufficio")),
                         new QStandardItem(row == 1500 ? QStringLiteral("Amministrazione e Contabilità") : QString())});
    }
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QFont font;
    const ListColumns::RowTexts texts = ListColumns::widestTexts(&model, {0, 1, 2}, font, 0, 1000);
    // The two widest names (within a tenth of each other).
    QStringList widest = texts.value(0);
    widest.sort();
    QCOMPARE(widest, (QStringList{QStringLiteral("Massimiliana"), QStringLiteral("Massimiliano")}));
    QCOMPARE(texts.value(1), QStringList{QStringLiteral("Ufficio")});
    // Only in a row past those looked at: none there.
    QVERIFY(texts.contains(2) && texts.value(2).isEmpty());
    QVERIFY(ListColumns::widestTexts(&model, {2}, font, 0, 2000).value(2) ==
            QStringList{QStringLiteral("Amministrazione e Contabilità")});
    // The rows from one further down, those beyond the list's end aside.
    QVERIFY(ListColumns::widestTexts(&model, {2}, font, 1490, 20).value(2) ==
            QStringList{QStringLiteral("Amministrazione e Contabilità")});
    QVERIFY(ListColumns::widestTexts(&model, {2}, font, 1501, 20).value(2).isEmpty());
    QCOMPARE(ListColumns::widestTexts(&model, {1}, font, 1990, 100).value(1), QStringList{QStringLiteral("Ufficio")});
    QVERIFY(ListColumns::widestTexts(&model, {1}, font, 2000, 100).value(1).isEmpty());
    QVERIFY(ListColumns::widestTexts(nullptr, {0}, font, 0, 10).isEmpty());
}

void TestListColumns::rowsInView_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<int>("atTop");       // the row scrolled to the top; -1: none
    QTest::addColumn<bool>("childAtTop"); // that row's numbers shown, its second at the top
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("thousands of rows: a screenful") << 5000 << 20 << 400 << -1 << false << 0 << 20;
    QTest::newRow("the last row seen in part counts") << 5000 << 20 << 410 << -1 << false << 0 << 21;
    QTest::newRow("taller rows, fewer of them") << 5000 << 32 << 400 << -1 << false << 0 << 13;
    QTest::newRow("scrolled: from the row at the top") << 5000 << 20 << 400 << 2500 << false << 2500 << 20;
    QTest::newRow("a contact's numbers at the top: from the contact")
        << 5000 << 20 << 400 << 2500 << true << 2500 << 20;
    QTest::newRow("fewer rows than a screen holds: the screen's") << 3 << 20 << 400 << -1 << false << 0 << 20;
    QTest::newRow("no rows") << 0 << 20 << 400 << -1 << false << 0 << 0;
}

// The rows looked at for a list's widest texts: those its viewport shows,
// however many the list holds.
void TestListColumns::rowsInView()
{
    QFETCH(int, rows);
    QFETCH(int, rowHeight);
    QFETCH(int, viewportHeight);
    QFETCH(int, atTop);
    QFETCH(bool, childAtTop);
    QFETCH(int, first);
    QFETCH(int, count);
    QStandardItemModel model(0, 2);
    const auto row = [rowHeight](const QString &name, const QString &number) {
        QList<QStandardItem *> items{new QStandardItem(name), new QStandardItem(number)};
        for (QStandardItem *item : items)
            item->setSizeHint(QSize(80, rowHeight));
        return items;
    };
    for (int r = 0; r < rows; ++r) {
        model.appendRow(row(QStringLiteral("Contatto %1").arg(r), QStringLiteral("+39 02 %1").arg(r)));
        if (r == atTop && childAtTop) {
            for (int n = 0; n < 3; ++n)
                model.item(r)->appendRow(row(QString(), QStringLiteral("+39 333 %1").arg(n)));
        }
    }
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeView view;
    view.setModel(&model);
    view.resize(300, viewportHeight + 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.viewport()->setFixedHeight(viewportHeight);
    QTRY_COMPARE(view.viewport()->height(), viewportHeight);
    if (atTop >= 0) {
        QModelIndex top = model.index(atTop, 0);
        if (childAtTop) {
            view.expand(top);
            top = model.index(1, 0, top);
        }
        view.scrollTo(top, QAbstractItemView::PositionAtTop);
        QTRY_COMPARE(view.indexAt(QPoint(0, 0)), top);
    }
    const ListColumns::InView shown = ListColumns::rowsInView(&view);
    QCOMPARE(shown.first, first);
    QCOMPARE(shown.count, count);
}

void TestListColumns::keptMeasuresFollowTheList_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("other rows only") << "rows";
    QTest::newRow("other rows, then the first ones again") << "rowsBack";
    QTest::newRow("a larger font") << "font";
    QTest::newRow("a larger font in the header") << "headerFont";
    QTest::newRow("sorted by a column measured") << "sorted";
    QTest::newRow("a column's title renamed") << "title";
    QTest::newRow("another column stretching") << "stretching";
    QTest::newRow("the stretching column hidden") << "hidden";
}

// Measures kept from one change of the rows to the next give the widths
// measures made afresh give, whatever else of the list changed meanwhile.
void TestListColumns::keptMeasuresFollowTheList()
{
    QFETCH(QString, change);
    QStandardItemModel model(0, 4);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Tipo"), QStringLiteral("Nome"), QStringLiteral("Cognome"), QStringLiteral("Azienda")});
    const QStringList names{QStringLiteral("Ilaria"), QStringLiteral("Massimiliano"), QStringLiteral("Wolfgang"),
                            QStringLiteral("Bartolomeo Maria")};
    for (int row = 0; row < 40; ++row) {
        const QString name = names.at(row % names.size());
        model.appendRow({new QStandardItem(), new QStandardItem(name), new QStandardItem(name + QStringLiteral("ini")),
                         new QStandardItem(QStringLiteral("Amministrazione %1").arg(name))});
    }
    // Further down, texts of other widths: narrow letters, wide ones,
    // accents, a short name.
    const QStringList others{QStringLiteral("Iacopo Li"), QStringLiteral("Wilhelmina Mühlemann-Weissmann"),
                             QStringLiteral("Žofia Ōmura"), QStringLiteral("Lü")};
    for (int row = 0; row < 8; ++row) {
        const QString name = others.at(row % others.size());
        model.appendRow({new QStandardItem(), new QStandardItem(name),
                         new QStandardItem(others.at((row + 1) % others.size())),
                         new QStandardItem(QStringLiteral("Ufficio %1").arg(name))});
    }
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeView view;
    view.setModel(&model);
    view.resize(700, 400);
    view.header()->setStretchLastSection(false);
    view.header()->setSectionResizeMode(3, QHeaderView::Stretch);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    using ListColumns::Holds;
    const QVector<QPair<int, Holds>> columns{{1, Holds::Name}, {2, Holds::Name}};
    const auto rowsOf = [&](int first) { return ListColumns::widestTexts(&model, {1, 2, 3}, view.font(), first, 8); };
    ListColumns::Measures kept;
    ListColumns::firstWidths(&view, columns, rowsOf(0), kept);

    ListColumns::RowTexts rows = rowsOf(0);
    if (change == QLatin1String("rows")) {
        rows = rowsOf(40);
    } else if (change == QLatin1String("rowsBack")) {
        ListColumns::firstWidths(&view, columns, rowsOf(40), kept);
    } else if (change == QLatin1String("font")) {
        QFont larger = view.font();
        larger.setPointSizeF(larger.pointSizeF() * 1.6);
        view.setFont(larger);
    } else if (change == QLatin1String("headerFont")) {
        QFont larger = view.header()->font();
        larger.setPointSizeF(larger.pointSizeF() * 1.6);
        view.header()->setFont(larger);
    } else if (change == QLatin1String("sorted")) {
        view.header()->setSortIndicatorShown(true);
        view.header()->setSortIndicator(1, Qt::AscendingOrder);
    } else if (change == QLatin1String("title")) {
        model.setHeaderData(2, Qt::Horizontal, QStringLiteral("Cognome o ragione sociale"));
    } else if (change == QLatin1String("stretching")) {
        model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Tipo di contatto aziendale"));
        view.header()->setSectionResizeMode(3, QHeaderView::Interactive);
        view.header()->setSectionResizeMode(0, QHeaderView::Stretch);
    } else if (change == QLatin1String("hidden")) {
        view.header()->setSectionHidden(3, true);
    }
    ListColumns::Measures fresh;
    const QVector<int> expected = ListColumns::firstWidths(&view, columns, rows, fresh);
    QCOMPARE(ListColumns::firstWidths(&view, columns, rows, kept), expected);
    QCOMPARE(kept.wanted(), fresh.wanted());
    QCOMPARE(kept.least(), fresh.least());
    QCOMPARE(kept.stretchLeast(), fresh.stretchLeast());
}

DESKLINE_TEST_MAIN(TestListColumns)
#include "tst_listcolumns.moc"
