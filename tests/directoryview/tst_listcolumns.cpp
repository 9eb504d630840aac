// How the first widths of a list's columns share a view narrower than they
// want: all they want when it fits; otherwise in proportion, none below its
// title, the rest scrolling sideways when even the titles do not fit. Beside
// a stretching column, they first give up the room their rows leave unused;
// a column whose rows hold longer texts than it usually does takes the room
// they need where the list has it, and in a list too narrow for every text
// the shorter texts stay whole, the stretching column's among them, and the
// longer ones take what is left. The widest texts are those of all the rows
// the list holds under its filter, whichever of them it shows, found by
// their length without measuring every row: the same however the rows are
// sorted since, found again once they change.
#include "directory/cdrmodel.h"
#include "directory/contactsmodel.h"
#include "directory/wordfilterproxymodel.h"
#include "directoryview/listcolumns.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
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
    void longestTexts_data();
    void longestTexts();
    void longestTextsOfPreparedRows();
    void longestTextsOfManyAlike_data();
    void longestTextsOfManyAlike();
    void longestTextsOfManyRows();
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

// The widest texts of each column: those near the widest in the list's
// font, found among all the rows the list holds, a row far down included.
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
    ListColumns::LongestTexts longest(&model);
    const std::optional<ListColumns::RowTexts> found = ListColumns::widestTexts(longest, {0, 1, 2}, font);
    QVERIFY(found);
    const ListColumns::RowTexts texts = *found;
    // The two widest names (within a tenth of each other).
    QStringList widest = texts.value(0);
    widest.sort();
    QCOMPARE(widest, (QStringList{QStringLiteral("Massimiliana"), QStringLiteral("Massimiliano")}));
    QCOMPARE(texts.value(1), QStringList{QStringLiteral("Ufficio")});
    QCOMPARE(texts.value(2), QStringList{QStringLiteral("Amministrazione e Contabilità")});
    // A column without texts, one the model does not have.
    model.item(1500, 2)->setText(QString());
    const ListColumns::RowTexts none = ListColumns::widestTexts(longest, {2, 5}, font).value();
    QVERIFY(none.contains(2) && none.value(2).isEmpty());
    QVERIFY(none.contains(5) && none.value(5).isEmpty());
    // Narrow letters and wide ones: the wider text of fewer letters too.
    QCOMPARE(
        ListColumns::widestOf(
            {QStringLiteral("Ilaria Lilli Filippi"), QStringLiteral("Mwangi Wamalwa"), QStringLiteral("Zia")}, font)
            .first(),
        QFontMetricsF(font).horizontalAdvance(QStringLiteral("Mwangi Wamalwa")) >
                QFontMetricsF(font).horizontalAdvance(QStringLiteral("Ilaria Lilli Filippi"))
            ? QStringLiteral("Mwangi Wamalwa")
            : QStringLiteral("Ilaria Lilli Filippi"));
}

namespace
{
// A list of callers and their numbers, thousands of them, as the call
// history holds them: short names of narrow and wide letters, and further
// down one long name with a long number. The last column is what a search
// looks in.
const QString kLongName = QStringLiteral("Maria Vittoria Benedetta Castelnuovo Lai");
const QString kLongNumber = QStringLiteral("+390612345678901");
const QStringList kShortNames{QStringLiteral("Anna Neri"), QStringLiteral("Mwangi Wamalwa"),
                              QStringLiteral("Ilaria Lilli"), QStringLiteral("Ève Łukasiewicz"),
                              QStringLiteral("Zia Carla")};
const int kRows = 3000;
const int kLongRow = 2500;

QList<QStandardItem *> callRow(const QString &name, const QString &number)
{
    return {new QStandardItem(), new QStandardItem(name), new QStandardItem(number),
            new QStandardItem(name + QLatin1Char(' ') + number)};
}

QString shortName(int row)
{
    return kShortNames.at(row % kShortNames.size());
}

QString number(int row)
{
    return QStringLiteral("0471%1").arg(100000 + row);
}

void fillCalls(QStandardItemModel &model)
{
    for (int row = 0; row < kRows; ++row)
        model.appendRow(row == kLongRow ? callRow(kLongName, kLongNumber) : callRow(shortName(row), number(row)));
}

// The longest texts `longest` finds, once the lengths of a long list's rows
// are read.
ListColumns::RowTexts longestOf(ListColumns::LongestTexts &longest, const QVector<int> &columns)
{
    QSignalSpy ready(&longest, &ListColumns::LongestTexts::ready);
    std::optional<ListColumns::RowTexts> texts = longest.longest(columns);
    if (!texts && (ready.count() > 0 || ready.wait(testsupport::kConditionWaitMs)))
        texts = longest.longest(columns);
    return texts.value_or(ListColumns::RowTexts{{-1, {QStringLiteral("not read")}}});
}
} // namespace

void TestListColumns::longestTexts_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("search"); // typed in the list's search
    QTest::addColumn<QString>("name");   // the longest name then
    QTest::addColumn<QString>("number"); // the longest number then (as long, the first in order)
    // The whole list, whichever of its rows a screen shows.
    QTest::newRow("all the rows") << ""
                                  << "" << kLongName << kLongNumber;
    QTest::newRow("sorted by name") << "sorted"
                                    << "" << kLongName << kLongNumber;
    // A search that lets most rows through, some, a few, or none.
    QTest::newRow("a search of most rows") << ""
                                           << "r" << kLongName << kLongNumber;
    QTest::newRow("a search of some rows, without it") << ""
                                                       << "w" << shortName(3) << number(1);
    QTest::newRow("a search of a few rows") << ""
                                            << "10290" << shortName(3) << number(2900);
    QTest::newRow("a search of it alone") << ""
                                          << "Maria" << kLongName << kLongNumber;
    QTest::newRow("a search of none") << ""
                                      << "Castelnuovo Neri" << QString() << QString();
    // The rows change under the filter.
    QTest::newRow("a longer name added") << "added"
                                         << "" << QStringLiteral("Wilhelmina Mühlemann-Weissmann Ferraresi Rossi")
                                         << kLongNumber;
    QTest::newRow("the long one removed") << "removed"
                                          << "" << shortName(3) << number(0);
    QTest::newRow("its name changed") << "renamed"
                                      << "" << shortName(3) << kLongNumber;
    QTest::newRow("a child row added") << "child"
                                       << "" << kLongName << kLongNumber;
    QTest::newRow("another model") << "model"
                                   << "" << shortName(1) << number(0);
}

// The longest texts of a list's columns are those of all the rows it holds
// under its filter, found again when its rows change.
void TestListColumns::longestTexts()
{
    QFETCH(QString, change);
    QFETCH(QString, search);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QStandardItemModel calls(0, 4);
    fillCalls(calls);
    QStandardItemModel other(0, 4);
    for (int row = 0; row < 2; ++row)
        other.appendRow(callRow(shortName(row), ::number(row)));
    WordFilterProxyModel list;
    list.setFilterKeyColumn(3);
    list.setSourceModel(&calls);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ListColumns::LongestTexts longest(&list);
    // Found once before the change.
    QCOMPARE(longestOf(longest, {1, 2}).value(1).value(0), kLongName);

    if (change == QLatin1String("sorted")) {
        list.sort(1, Qt::DescendingOrder);
    } else if (change == QLatin1String("added")) {
        calls.insertRow(10, callRow(QStringLiteral("Wilhelmina Mühlemann-Weissmann Ferraresi Rossi"), ::number(10)));
    } else if (change == QLatin1String("removed")) {
        calls.removeRow(kLongRow);
    } else if (change == QLatin1String("renamed")) {
        calls.item(kLongRow, 1)->setText(QStringLiteral("Anna"));
    } else if (change == QLatin1String("child")) {
        calls.item(kLongRow, 0)
            ->appendRow(
                {new QStandardItem(), new QStandardItem(QStringLiteral("+39 333 1234567 interno 1234 (cellulare)"))});
    } else if (change == QLatin1String("model")) {
        list.setSourceModel(&other);
    }
    list.setSearchText(search);
    const ListColumns::RowTexts texts = longestOf(longest, {1, 2});
    QCOMPARE(texts.value(1).value(0), name);
    QCOMPARE(texts.value(2).value(0), number);
    // Each a text of the list, longest first.
    for (const int column : {1, 2}) {
        const QStringList found = texts.value(column);
        for (int i = 1; i < found.size(); ++i)
            QVERIFY2(found.at(i - 1).size() >= found.at(i).size(), qPrintable(found.join(QLatin1Char('|'))));
        for (const QString &text : found)
            QVERIFY2(!list.match(list.index(0, column), Qt::DisplayRole, text, 1, Qt::MatchExactly).isEmpty(),
                     qPrintable(text));
    }
}

// The rows of the call history's and the phone book's models, read as the
// models prepare them: the same texts as through the display role, in any
// order of the rows, be it the filter's or the one the phone book puts its
// rows in itself.
void TestListColumns::longestTextsOfPreparedRows()
{
    QVector<CdrModel::Call> made;
    PhoneBook book;
    book.source = QStringLiteral("velora");
    book.visibility = QStringLiteral("Public");
    for (int row = 0; row < kRows; ++row) {
        CdrModel::Call call;
        call.key = QStringLiteral("ANSWER_IN");
        call.name = row == kLongRow ? kLongName : shortName(row);
        call.number = row == kLongRow ? kLongNumber : number(row);
        call.start = QStringLiteral("2026-12-%1 10:%2:00")
                         .arg(1 + row % 28, 2, 10, QLatin1Char('0'))
                         .arg(row % 60, 2, 10, QLatin1Char('0'));
        call.duration = QStringLiteral("%1 s").arg(row % 600);
        made << call;
        PhoneBookEntry contact;
        contact.id = QStringLiteral("pb-%1").arg(row);
        const QStringList words = call.name.split(QLatin1Char(' '));
        contact.firstName = words.first();
        contact.lastName = words.mid(1).join(QLatin1Char(' '));
        contact.company = QStringLiteral("Ditta %1").arg(row == kLongRow ? call.name : words.last());
        contact.department = row % 3 == 0 ? QStringLiteral("Amministrazione") : QStringLiteral("Vendite");
        book.entries << contact;
    }
    CdrModel calls;
    calls.appendCalls(made);
    ContactsModel contacts;
    contacts.buildFrom({book});
    for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *>{&calls, &contacts}) {
        QStandardItemModel items(0, model->columnCount());
        for (int row = 0; row < model->rowCount(); ++row) {
            QList<QStandardItem *> cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << new QStandardItem(model->index(row, column).data().toString());
            items.appendRow(cells);
        }
        WordFilterProxyModel list;
        list.setSourceModel(model);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ListColumns::LongestTexts longest(&list);
        ListColumns::LongestTexts byItems(&items);
        const QVector<int> columns{1, 2, 3, 4};
        const ListColumns::RowTexts texts = longestOf(longest, columns);
        QCOMPARE(texts, longestOf(byItems, columns));
        QVERIFY(texts.value(model == &calls ? 1 : 3)
                    .contains(model == &calls ? kLongName : QStringLiteral("Ditta ") + kLongName));
        for (const auto &[column, order] :
             {std::pair{1, Qt::AscendingOrder}, std::pair{3, Qt::DescendingOrder}, std::pair{2, Qt::DescendingOrder}}) {
            list.sort(column, order);
            QCOMPARE(longestOf(longest, columns), texts);
        }
    }
}

void TestListColumns::longestTextsOfManyAlike_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("texts"); // taken in turn by the rows
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("filter");           // the rows a filter lets through
    QTest::addColumn<QStringList>("foundThrough"); // found among those
    // More distinct texts of the longest length than are looked at: the
    // first rows' in the order the rows stood in, whatever order they are
    // shown in.
    QStringList times;
    for (int minute = 39; minute >= 0; --minute)
        times << QStringLiteral("2026-12-15 10:%1:00").arg(minute, 2, 10, QLatin1Char('0'));
    QTest::newRow("dates") << 400 << times << QStringList(times.mid(0, ListColumns::LongestTexts::MostTexts)) << "10:1"
                           << QStringList(times.mid(20, 10));
    // Thousands of rows of a few texts: those of the first rows of the
    // longest texts.
    QTest::newRow("departments") << 20000
                                 << QStringList{QStringLiteral("Amministrazione"), QStringLiteral("Vendite"),
                                                QStringLiteral("Acquisti Esteri"), QStringLiteral("Magazzino")}
                                 << QStringList{QStringLiteral("Amministrazione"), QStringLiteral("Acquisti Esteri")}
                                 << "^[VM]" << QStringList{QStringLiteral("Magazzino")};
    // A few rows of longer texts among many: shorter ones too, down to where
    // a few hundred rows were seen.
    QTest::newRow("fewer longer ones among many")
        << 2000 << QStringList{QStringLiteral("Vendite"),  QStringLiteral("Magazzino"), QStringLiteral("Vendite"),
                               QStringLiteral("Supporto"), QStringLiteral("Vendite"),   QStringLiteral("Vendite"),
                               QStringLiteral("Vendite"),  QStringLiteral("Vendite")}
        << QStringList{QStringLiteral("Magazzino"), QStringLiteral("Supporto"), QStringLiteral("Vendite")} << "^[VS]"
        << QStringList{QStringLiteral("Supporto"), QStringLiteral("Vendite")};
}

// How many texts of a column are looked at: a few dozen distinct ones, or
// those of a few hundred rows, from the longest down; the same in any order
// the rows are shown in, and among those a filter lets through.
void TestListColumns::longestTextsOfManyAlike()
{
    QFETCH(int, rows);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, found);
    QFETCH(QString, filter);
    QFETCH(QStringList, foundThrough);
    QStandardItemModel model(0, 1);
    for (int row = 0; row < rows; ++row)
        model.appendRow(new QStandardItem(texts.at(row % texts.size())));
    QSortFilterProxyModel list;
    list.setSourceModel(&model);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ListColumns::LongestTexts longest(&list);
    QCOMPARE(longestOf(longest, {0}).value(0), found);
    list.sort(0, Qt::DescendingOrder);
    QCOMPARE(longestOf(longest, {0}).value(0), found);
    list.setFilterRegularExpression(filter);
    QCOMPARE(longestOf(longest, {0}).value(0), foundThrough);
    list.sort(0, Qt::AscendingOrder);
    QCOMPARE(longestOf(longest, {0}).value(0), foundThrough);
}

// The lengths of a list of many rows are read a slice of rows at a time,
// one per turn of the event loop: its texts are told once all are read, and
// rows that come meanwhile are read with them.
void TestListColumns::longestTextsOfManyRows()
{
    QStandardItemModel model(0, 2);
    for (int row = 0; row < 5 * ListColumns::LongestTexts::RowsAtOnce; ++row)
        model.appendRow({new QStandardItem(shortName(row)), new QStandardItem(number(row))});
    WordFilterProxyModel list;
    list.setSourceModel(&model);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ListColumns::LongestTexts longest(&list);
    QSignalSpy ready(&longest, &ListColumns::LongestTexts::ready);
    QVERIFY(!longest.longest({0, 1}));
    QCoreApplication::processEvents();
    QVERIFY(!longest.longest({0, 1}));
    // A longer name comes while they are read.
    model.insertRow(3 * ListColumns::LongestTexts::RowsAtOnce, {new QStandardItem(kLongName), new QStandardItem()});
    QVERIFY(!longest.longest({0, 1}));
    QVERIFY(ready.wait(testsupport::kConditionWaitMs));
    QCOMPARE(ready.count(), 1);
    const std::optional<ListColumns::RowTexts> texts = longest.longest({0, 1});
    QVERIFY(texts);
    QCOMPARE(texts->value(0).value(0), kLongName);
    QCOMPARE(texts->value(1).value(0), number(0));
    // Kept while only the rows shown change.
    list.setSearchText(QStringLiteral("Neri"));
    QCOMPARE(longest.longest({0, 1}).value_or(ListColumns::RowTexts()).value(0),
             QStringList{QStringLiteral("Anna Neri")});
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
    // The widest texts of one part of the list's rows or the other.
    const auto rowsOf = [&](int first) {
        QStandardItemModel part(0, 4);
        for (int row = first; row < first + 8; ++row) {
            QList<QStandardItem *> items;
            for (int column = 0; column < 4; ++column)
                items << model.item(row, column)->clone();
            part.appendRow(items);
        }
        ListColumns::LongestTexts longest(&part);
        return ListColumns::widestTexts(longest, {1, 2, 3}, view.font()).value();
    };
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
