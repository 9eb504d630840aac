// The four directory filters over real models, each watched by a model
// tester: literal search words, the favourite mark, the call-history flags,
// date window and words together.
#include "directory/cdrfilterproxymodel.h"
#include "directory/cdrmodel.h"
#include "directory/cdrrules.h"
#include "directory/contactfilterproxymodel.h"
#include "directory/contactrows.h"
#include "directory/contactsmodel.h"
#include "directory/directoryroles.h"
#include "directory/extenfavouritefilterproxymodel.h"
#include "directory/extenfilterproxymodel.h"
#include "directory/extenlist.h"
#include "directory/extensionsmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <functional>
#include <numeric>

#include "testmain.h"

namespace
{
using Tester = QAbstractItemModelTester;
// Makes each model rule the testers find broken fail the running test function.
constexpr auto Fatal = QAbstractItemModelTester::FailureReportingMode::QtTest;

// Builds an entry with a single work phone field holding `phone` as given.
PhoneBookEntry contact(const QString &id, const QString &first, const QString &last, const QString &company,
                       const QString &phone)
{
    PhoneBookEntry e;
    e.id = id;
    e.firstName = first;
    e.lastName = last;
    e.company = company;
    ContactEntry f;
    f.kind = QStringLiteral("phone");
    f.subtype = QStringLiteral("work");
    f.value = phone;
    e.contacts = {f};
    return e;
}

// Last names whose order is easy to get wrong: long common beginnings, NUL
// units, units beyond the first plane (compared as UTF-16 units), blanks
// cut, equal texts.
QStringList awkwardLastNames()
{
    // The contact's id is its index in this list, and the tests refer to some by id: 3 is "Ab", 8
    // is one of the three texts that trim to "Bianchi" (indexes 7, 8 and 13), 9 is an empty
    // string.
    return {QStringLiteral("Rossi123456789"),
            QStringLiteral("Rossi123456788"),
            QStringLiteral("Rossi12345678"),
            QStringLiteral("Ab"),
            QString(QStringLiteral("Ab")) + QChar(0),
            QString(QStringLiteral("Ab")) + QChar(0) + QLatin1Char('c'),
            QString(QStringLiteral("Ab")) + QChar(1),
            QStringLiteral("  Bianchi "),
            QStringLiteral("Bianchi"),
            QString(),
            QStringLiteral("\U0001F600"),
            QStringLiteral("\uFFFD"),
            QStringLiteral("\u00C8"),
            QStringLiteral("Bianchi"),
            QStringLiteral("abcdefgh"),
            QStringLiteral("abcdefg")};
}

// A contact of each awkward last name: id and number ending in its index.
PhoneBook awkwardBook(const std::function<QString(int)> &firstName)
{
    const QStringList lastNames = awkwardLastNames();
    PhoneBook book;
    book.source = QStringLiteral("velora");
    for (int i = 0; i < lastNames.size(); ++i)
        book.entries << contact(QString::number(i), firstName(i), lastNames.at(i), QString(),
                                QStringLiteral("02%1").arg(i));
    return book;
}

// Orders the indexes of awkward last names as a stable sort by their texts
// (blanks cut) in `order` does.
void sortByAwkwardNames(QVector<int> &indexes, Qt::SortOrder order)
{
    const QStringList lastNames = awkwardLastNames();
    // A stable sort, so equal trimmed names (the three "Bianchi") keep the order the indexes came
    // in, in descending order as well; QString::compare compares UTF-16 units and is
    // case-sensitive.
    std::stable_sort(indexes.begin(), indexes.end(), [&](int a, int b) {
        const int c = lastNames.at(a).trimmed().compare(lastNames.at(b).trimmed());
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
}

void addSortOrders()
{
    QTest::addColumn<int>("order");
    QTest::newRow("ascending") << int(Qt::AscendingOrder);
    QTest::newRow("descending") << int(Qt::DescendingOrder);
}

// Three contacts in one public book; the caller owns the returned model.
ContactsModel *contactsModel()
{
    PhoneBook book;
    book.source = QStringLiteral("velora");
    book.visibility = QStringLiteral("Public");
    book.entries = {contact("1", "Mario", "Verdi", "Acme (Milano)", "+39 (02) 123-45.67"),
                    contact("2", "Anna", "Neri", "Studio [Verdi]", "06 7654321"),
                    contact("3", "Roberto", "Gialli", "Logistica", "011 555222")};
    return DirectoryModels::buildContactsModel({book}, QThread::currentThread()).model;
}
} // namespace

// Counts the row tests: a setter that changes nothing must not filter again.
class CountingCdrProxy : public CdrFilterProxyModel
{
public:
    mutable int tests = 0;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        ++tests;
        return CdrFilterProxyModel::filterAcceptsRow(row, parent);
    }
};

class TestDirectoryProxies : public QObject
{
    Q_OBJECT
private slots:
    void contactWords_data();
    void contactWords();
    void childRowsFollowParent();
    void favourites();
    void cdrFilter_data();
    void cdrFilter();
    void cdrSettersSkipUnchanged();
    void rowsBuiltInTheShownOrder();
    void buildOrderIsTheTextOrder_data();
    void buildOrderIsTheTextOrder();
    void sortOrderIsTheTextOrder_data();
    void sortOrderIsTheTextOrder();
    void placesOfChangedRecordsAreNotTaken();
    void largeListSearchedOnAWorker();
    void searchedRowsFollowASort();
};

// "verdi" matches Verdi's last name and Neri's company "Studio [Verdi]"; "021234567" matches "+39
// (02) 123-45.67" once its punctuation is taken out, as part of "39021234567".
void TestDirectoryProxies::contactWords_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("lastNames");
    // The model keeps its rows in last-name order.
    QTest::newRow("empty") << "" << QStringList{"Gialli", "Neri", "Verdi"};
    // Blanks around and between words are dropped, and every word must match the same row.
    QTest::newRow("two words, blanks around") << "  verdi   +39 " << QStringList{"Verdi"};
    QTest::newRow("plus") << "+39" << QStringList{"Verdi"};
    // Brackets are matched as literal characters, not as a pattern.
    QTest::newRow("brackets literal") << "(milano)" << QStringList{"Verdi"};
    QTest::newRow("square bracket literal") << "[" << QStringList{"Neri"};
    QTest::newRow("word in two rows") << "verdi" << QStringList{"Neri", "Verdi"};
    QTest::newRow("cleaned number") << "021234567" << QStringList{"Verdi"};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

// Column 2 holds the last name; both models are watched by testers while the source is set and the
// search applied.
void TestDirectoryProxies::contactWords()
{
    QFETCH(QString, search);
    QFETCH(QStringList, lastNames);
    QScopedPointer<ContactsModel> model(contactsModel());
    Tester sourceTester(model.data(), Fatal);
    ContactFilterProxyModel proxy;
    Tester tester(&proxy, Fatal);
    proxy.setSourceModel(model.data());
    proxy.setSearchText(search);
    QStringList shown;
    for (int r = 0; r < proxy.rowCount(); ++r)
        shown << proxy.index(r, 2).data().toString();
    QCOMPARE(shown, lastNames);
}

// A search that matches a contact keeps its number row as a child, shown in the number's cleaned
// form without the blank.
void TestDirectoryProxies::childRowsFollowParent()
{
    QScopedPointer<ContactsModel> model(contactsModel());
    ContactFilterProxyModel proxy;
    Tester tester(&proxy, Fatal);
    proxy.setSourceModel(model.data());
    proxy.setSearchText(QStringLiteral("gialli"));
    QCOMPARE(proxy.rowCount(), 1);
    // The number row does not hold the word, yet stays under its contact.
    QCOMPARE(proxy.rowCount(proxy.index(0, 0)), 1);
    QCOMPARE(proxy.index(0, 0, proxy.index(0, 0)).data().toString(), QStringLiteral("011555222"));
}

// Three extensions, of which the predicate given to the rebuild marks only 203 as a favourite;
// rows come in the order 202, 203, 204.
void TestDirectoryProxies::favourites()
{
    PhoneBook book;
    book.source = QStringLiteral("exten");
    for (const char *x : {"202", "203", "204"}) {
        PhoneBookEntry e = contact(x, x, "Rossi", "", x);
        e.contacts[0].subtype = QStringLiteral("exten");
        e.extension = QString::fromLatin1(x);
        book.entries << e;
    }
    MctiExtenMap map;
    ExtenList::Rebuild r =
        ExtenList::rebuild({book}, map, "201", "IO", [](const QString &x) { return x == QLatin1String("203"); });
    QScopedPointer<ExtensionsModel> model(r.model);
    Tester sourceTester(model.data(), Fatal);
    ExtenFavouriteFilterProxyModel favourites;
    Tester tester(&favourites, Fatal);
    favourites.setSourceModel(model.data());
    QCOMPARE(favourites.rowCount(), 0); // empty expression: nothing
    favourites.setFilterFixedString(QStringLiteral("F"));
    QCOMPARE(favourites.rowCount(), 1);
    QCOMPARE(favourites.index(0, 2).data().toString(), QStringLiteral("203"));
    // Star 204: it shows up at once; unstar 203: it leaves.
    QVERIFY(model->setData(model->index(2, 7), QStringLiteral("F"), DirRole::Favourite));
    model->setFavourite(1, false);
    QCOMPARE(favourites.rowCount(), 1);
    QCOMPARE(favourites.index(0, 2).data().toString(), QStringLiteral("204"));

    ExtenFilterProxyModel extensions;
    Tester tester2(&extensions, Fatal);
    extensions.setSourceModel(model.data());
    extensions.setSearchText(QStringLiteral("203"));
    QCOMPARE(extensions.rowCount(), 1);
    QVERIFY(extensions.dropMimeData(nullptr, Qt::CopyAction, 0, 0, QModelIndex()));
}

// The four records: 300 answered today, 301 missed yesterday from Anna, 302 outgoing yesterday,
// and 303 whose date cannot be parsed; an unparsable date passes any date window, so 303 stays in
// both date rows.
void TestDirectoryProxies::cdrFilter_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("numbers");
    const QDate today = QDate::currentDate();
    const int all = CdrRules::AllFilterBits;
    QTest::newRow("all") << all << QDate() << QDate() << "" << QStringList{"300", "301", "302", "303"};
    QTest::newRow("none") << 0 << QDate() << QDate() << "" << QStringList{};
    QTest::newRow("only missed") << (all & ~0x100) << QDate() << QDate() << "" << QStringList{"301"};
    QTest::newRow("no outgoing") << (all & ~0x2) << QDate() << QDate() << "" << QStringList{"300", "301", "303"};
    QTest::newRow("today only, unparsable kept") << all << today << today << "" << QStringList{"300", "303"};
    // With only an upper bound of yesterday, today's 300 is left out and every older or unparsable
    // record stays.
    QTest::newRow("upper bound only") << all << QDate() << today.addDays(-1) << "" << QStringList{"301", "302", "303"};
    QTest::newRow("words") << all << QDate() << QDate() << "anna" << QStringList{"301"};
}

void TestDirectoryProxies::cdrFilter()
{
    QFETCH(int, flags);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, search);
    QFETCH(QStringList, numbers);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    const Cdr cdr{{"1", "300", "201", "", "", "in", today + " 09:00:00", 10, 0x2, "ANSWER_IN"},
                  {"2", "301", "201", "Anna", "", "in", yesterday + " 09:00:00", 0, 0x2, "NOANSWER_IN"},
                  {"3", "201", "302", "", "", "out", yesterday + " 10:00:00", 10, 0, "ANSWER_OUT"},
                  {"4", "303", "201", "", "", "in", "data persa", 10, 0x1, "ANSWER_LOCAL_IN"}};
    // Column 2 shows the other party's number, which is why the outgoing record shows 302.
    QScopedPointer<CdrModel> model(CdrRules::buildModel(cdr, CdrRules::cutOff(QDateTime::currentDateTime(), 5), {}));
    CdrFilterProxyModel proxy;
    Tester tester(&proxy, Fatal);
    proxy.setSourceModel(model.data());
    proxy.setCdrFilter(MctiConfig::MCdrFilterFlags(flags));
    proxy.setFilterDateRange(from, to);
    proxy.setSearchText(search);
    QStringList shown;
    for (int r = 0; r < proxy.rowCount(); ++r)
        shown << proxy.index(r, 2).data().toString();
    QCOMPARE(shown, numbers);
}

// Setters given the values already set must not filter again, including search text that only
// differs by blanks; a real change filters again.
void TestDirectoryProxies::cdrSettersSkipUnchanged()
{
    QScopedPointer<CdrModel> model(
        CdrRules::buildModel({{"1", "300", "201", "", "", "in", "x", 1, 0, "ANSWER_IN"}}, QDateTime(), {}));
    CountingCdrProxy proxy;
    proxy.setSourceModel(model.data());
    proxy.setCdrFilter(MctiConfig::MCdrFilterFlags(CdrRules::AllFilterBits));
    proxy.setFilterDateRange(QDate(2026, 1, 1), QDate(2026, 1, 2));
    proxy.setSearchText(QStringLiteral("300"));
    QCOMPARE(proxy.rowCount(), 1);
    // The first filtering's row tests are cleared so that only the repeated setters are counted.
    proxy.tests = 0;
    proxy.setCdrFilter(MctiConfig::MCdrFilterFlags(CdrRules::AllFilterBits));
    proxy.setFilterDateRange(QDate(2026, 1, 1), QDate(2026, 1, 2));
    proxy.setSearchText(QStringLiteral(" 300 "));
    QCOMPARE(proxy.tests, 0);
    proxy.setCdrFilter(MctiConfig::MCdrFilterFlags(0x1));
    QVERIFY(proxy.tests > 0);
    // The window's last day is inside it and the day after is not; a null minimum date removes the
    // lower bound.
    QVERIFY(proxy.dateInRange(QDate(2026, 1, 2)));
    QVERIFY(!proxy.dateInRange(QDate(2026, 1, 3)));
    proxy.setFilterMinimumDate(QDate());
    QVERIFY(proxy.dateInRange(QDate(2000, 1, 1)));
}

// Rows built in the order the view asks for are shown as they stand; the
// view's other sorts the list makes itself, from the places its build found.
// A contact added out of the order makes the filter sort for real, until the
// next sort, which the list makes again (the places found anew).
void TestDirectoryProxies::rowsBuiltInTheShownOrder()
{
    PhoneBook book;
    book.source = QStringLiteral("velora");
    book.entries = {contact("1", "Mario", "Verdi", "Acme", "021"), contact("2", "Anna", "Neri", "Studio", "022"),
                    contact("3", "Roberto", "Gialli", "Logistica", "023")};
    ContactFilterProxyModel proxy;
    Tester tester(&proxy, Fatal);
    // The proxy is sorted before it gets a source built in that same order, so it can show the
    // source rows as they stand.
    proxy.sort(ContactsModel::FirstNameColumn, Qt::DescendingOrder);
    ContactsModel *model = DirectoryModels::buildContactsModel({book}, QThread::currentThread(),
                                                               ContactsModel::FirstNameColumn, Qt::DescendingOrder)
                               .model;
    // The proxy owns the model, so the model is deleted with the proxy when the test ends.
    model->setParent(&proxy);
    proxy.setSourceModel(model);
    QVERIFY(proxy.showsSourceOrder());
    const auto firstNames = [&] {
        QStringList names;
        for (int r = 0; r < proxy.rowCount(); ++r)
            names << proxy.index(r, ContactsModel::FirstNameColumn).data().toString();
        return names;
    };
    QCOMPARE(firstNames(), (QStringList{"Roberto", "Mario", "Anna"}));
    Tester sourceTester(model, Fatal);
    proxy.sort(ContactsModel::LastNameColumn, Qt::AscendingOrder);
    QVERIFY(proxy.showsSourceOrder());
    QVERIFY(model->rowsInOrder(ContactsModel::LastNameColumn, Qt::AscendingOrder));
    // By last name ascending the order is Gialli, Neri, Verdi, so Roberto, Anna, Mario; the model
    // itself now holds contact 3 first.
    QCOMPARE(firstNames(), (QStringList{"Roberto", "Anna", "Mario"}));
    QCOMPARE(model->entryAt(0)->id, QStringLiteral("3"));
    proxy.sort(ContactsModel::CompanyColumn, Qt::DescendingOrder);
    QVERIFY(proxy.showsSourceOrder());
    // By company descending the order is Studio, Logistica, Acme, so Anna, Roberto, Mario.
    QCOMPARE(firstNames(), (QStringList{"Anna", "Roberto", "Mario"}));
    proxy.sort(ContactsModel::FirstNameColumn, Qt::DescendingOrder);
    QVERIFY(proxy.showsSourceOrder());
    QCOMPARE(firstNames(), (QStringList{"Roberto", "Mario", "Anna"}));
    model->appendContact(contact("4", "Zeno", "Bianchi", "", "024"), "velora", "Private", false);
    // The appended contact breaks the order, and the proxy's own sort puts Zeno first by first
    // name descending; QTRY waits until the change is seen.
    QTRY_VERIFY(!proxy.showsSourceOrder());
    QCOMPARE(firstNames(), (QStringList{"Zeno", "Roberto", "Mario", "Anna"}));
    proxy.sort(ContactsModel::LastNameColumn, Qt::AscendingOrder);
    QVERIFY(proxy.showsSourceOrder());
    // Sorting again lets the list reorder itself, with Bianchi first, and the proxy shows its
    // order again.
    QCOMPARE(firstNames(), (QStringList{"Zeno", "Roberto", "Anna", "Mario"}));
    QCOMPARE(model->entryAt(0)->id, QStringLiteral("4"));
}

void TestDirectoryProxies::buildOrderIsTheTextOrder_data()
{
    addSortOrders();
}

// The build orders the rows as a stable sort by the texts' comparison does:
// long common beginnings, NUL units, units beyond the first plane (compared
// as UTF-16 units), blanks cut, equal texts in the order they came.
void TestDirectoryProxies::buildOrderIsTheTextOrder()
{
    // Every first name is "N", so only the last names and the stable order decide the expected
    // ids.
    QFETCH(int, order);
    const Qt::SortOrder sortOrder = Qt::SortOrder(order);
    const PhoneBook book = awkwardBook([](int) { return QStringLiteral("N"); });
    QVector<int> expected(book.entries.size());
    std::iota(expected.begin(), expected.end(), 0);
    sortByAwkwardNames(expected, sortOrder);
    const ContactsBuild build =
        DirectoryModels::buildContactsModel({book}, QThread::currentThread(), ContactsModel::LastNameColumn, sortOrder);
    QScopedPointer<ContactsModel> model(build.model);
    Tester tester(model.data(), Fatal);
    QVERIFY(model->rowsInOrder(ContactsModel::LastNameColumn, sortOrder));
    QCOMPARE(model->rowCount(), book.entries.size());
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->entryAt(row)->id, QString::number(expected.at(row)));
}

void TestDirectoryProxies::sortOrderIsTheTextOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("foundLater");
    QTest::newRow("ascending") << int(Qt::AscendingOrder) << false;
    QTest::newRow("descending") << int(Qt::DescendingOrder) << false;
    QTest::newRow("ascending, places found on a worker") << int(Qt::AscendingOrder) << true;
    QTest::newRow("descending, places found on a worker") << int(Qt::DescendingOrder) << true;
}

// A sort the list makes itself orders its rows as a stable sort by the
// texts' comparison does, equal texts in the order they stood in (here the
// first names' order of the build); what refers to a row (a selection, the
// current row, an open contact's number) follows it. The build knows the
// places of its own column's texts only: the others' are found on a worker
// once the list is shown, or by the sort itself when it comes first.
void TestDirectoryProxies::sortOrderIsTheTextOrder()
{
    QFETCH(int, order);
    QFETCH(bool, foundLater);
    const Qt::SortOrder sortOrder = Qt::SortOrder(order);
    const int count = awkwardLastNames().size();
    // First names fall as the index grows: with 16 names, index 0 gets 'q' and index 15 gets 'b',
    // so the build by first name ascending puts id 15 first.
    const PhoneBook book = awkwardBook([count](int i) { return QString(QChar('a' + count - i)); });
    const ContactsBuild build = DirectoryModels::buildContactsModel({book}, QThread::currentThread(),
                                                                    ContactsModel::FirstNameColumn, Qt::AscendingOrder);
    QScopedPointer<ContactsModel> model(build.model);
    Tester tester(model.data(), Fatal);
    // The build only knows the places of the column it sorted by.
    QVERIFY(model->hasPlaces(ContactsModel::FirstNameColumn));
    QVERIFY(!model->hasPlaces(ContactsModel::LastNameColumn));
    if (foundLater) {
        // The search for places runs on a worker; once it ends, every column has them.
        model->findPlacesLater();
        QTRY_VERIFY(!model->isFindingPlaces());
        for (int column = ContactsModel::FirstNameColumn; column < ContactsModel::ColumnCount; ++column)
            QVERIFY(model->hasPlaces(column));
    }
    // The expected order starts from the rows as they stand now, so equal last names keep their
    // first-name order: the three "Bianchi" stay as 13, 8, 7 in both directions.
    QVector<int> expected;
    for (int row = 0; row < model->rowCount(); ++row)
        expected << model->entryAt(row)->id.toInt();
    QCOMPARE(expected.first(), count - 1); // the build put the first names in order
    sortByAwkwardNames(expected, sortOrder);
    // Persistent indexes on a row (contact 8, column 2) and on a child number row (contact 3's
    // "023") must follow their contacts through the sort.
    const QPersistentModelIndex bianchi = model->index(model->rowOfEntry(QStringLiteral("8")), 2);
    const QPersistentModelIndex number = model->index(0, 0, model->index(model->rowOfEntry(QStringLiteral("3")), 0));
    QCOMPARE(number.data().toString(), QStringLiteral("023"));
    QSignalSpy layout(model.data(), &QAbstractItemModel::layoutChanged);
    model->sort(ContactsModel::LastNameColumn, sortOrder);
    // The sort is reported by a single layout change.
    QCOMPARE(layout.count(), 1);
    QVERIFY(model->rowsInOrder(ContactsModel::LastNameColumn, sortOrder));
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->entryAt(row)->id, QString::number(expected.at(row)));
    QCOMPARE(model->entryAt(bianchi.row())->id, QStringLiteral("8"));
    QCOMPARE(bianchi.column(), 2);
    QCOMPARE(model->entryAt(number.parent().row())->id, QStringLiteral("3"));
    QCOMPARE(number.data().toString(), QStringLiteral("023"));
    // The order it stands in already: nothing moves.
    model->sort(ContactsModel::LastNameColumn, sortOrder);
    QCOMPARE(layout.count(), 1);
}

// Places found on a worker for records that changed meanwhile (a contact
// added) are not taken: the sort finds them again, the new row among them.
void TestDirectoryProxies::placesOfChangedRecordsAreNotTaken()
{
    // A contact appended while the worker is still finding places makes its result stale: it is
    // dropped, and the sort then finds the places itself.
    const int count = awkwardLastNames().size();
    const PhoneBook book = awkwardBook([count](int i) { return QString(QChar('a' + count - i)); });
    QScopedPointer<ContactsModel> model(DirectoryModels::buildContactsModel({book}, QThread::currentThread(),
                                                                            ContactsModel::FirstNameColumn,
                                                                            Qt::AscendingOrder)
                                            .model);
    Tester tester(model.data(), Fatal);
    QVector<int> expected;
    for (int row = 0; row < model->rowCount(); ++row)
        expected << model->entryAt(row)->id.toInt();
    sortByAwkwardNames(expected, Qt::AscendingOrder);
    model->findPlacesLater();
    QVERIFY(model->isFindingPlaces());
    model->appendContact(
        contact(QStringLiteral("new"), QStringLiteral("Zeno"), QStringLiteral("Aa"), QString(), QStringLiteral("0299")),
        QStringLiteral("velora"), QStringLiteral("Private"), false);
    QTRY_VERIFY(!model->isFindingPlaces());
    QVERIFY(!model->hasPlaces(ContactsModel::LastNameColumn));
    model->sort(ContactsModel::LastNameColumn, Qt::AscendingOrder);
    QStringList shown, wanted;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->entryAt(row)->id;
    for (int i : expected)
        wanted << QString::number(i);
    // "Aa" sorts between "" (blank) and "Ab".
    wanted.insert(wanted.indexOf(QStringLiteral("3")), QStringLiteral("new"));
    QCOMPARE(shown, wanted);
}

// Over a large phone book the words are matched on a worker; the result
// replaces the rows shown when it comes, and a newer search wins.
void TestDirectoryProxies::largeListSearchedOnAWorker()
{
    PhoneBook book;
    book.source = QStringLiteral("velora");
    // Ten rows above the worker threshold, with every tenth contact a Mario, so "mar" finds (rows
    // + 9) / 10 rows.
    const int rows = WordFilterProxyModel::WorkerSearchRows + 10;
    for (int i = 0; i < rows; ++i)
        book.entries << contact(QString::number(i), i % 10 == 0 ? "Mario" : "Anna", QStringLiteral("Rossi%1").arg(i),
                                "", QStringLiteral("02%1").arg(i));
    ContactFilterProxyModel proxy;
    ContactsModel *model = DirectoryModels::buildContactsModel({book}, QThread::currentThread()).model;
    model->setParent(&proxy);
    proxy.sort(ContactsModel::LastNameColumn, Qt::AscendingOrder);
    proxy.setSourceModel(model);
    QCOMPARE(proxy.rowCount(), rows);
    proxy.setSearchText(QStringLiteral("anna"));
    // The search for "mar" starts before the one for "anna" has given its result, and only the
    // newer search decides what is shown.
    proxy.setSearchText(QStringLiteral("mar"));
    QVERIFY(proxy.isSearchPending());
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isSearchPending(), 20000);
    QCOMPARE(proxy.rowCount(), (rows + 9) / 10);
    // Both words must match one row; Rossi20000 is a Mario because 20000 is a multiple of ten, and
    // the row exists only if the list holds more than 20000 contacts.
    proxy.setSearchText(QStringLiteral("mar rossi20000"));
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isSearchPending(), 20000);
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(proxy.index(0, ContactsModel::LastNameColumn).data().toString(), QStringLiteral("Rossi20000"));
    // Back to no words: every row, at once.
    proxy.setSearchText(QString());
    QVERIFY(!proxy.isSearchPending());
    QCOMPARE(proxy.rowCount(), rows);
}

// The rows a search found on a worker stay those shown when the list sorts
// itself, in the new order, without searching again.
void TestDirectoryProxies::searchedRowsFollowASort()
{
    PhoneBook book;
    book.source = QStringLiteral("velora");
    const int rows = WordFilterProxyModel::WorkerSearchRows + 10;
    // First names are scrambled as Nome<(i * 7919) % rows>, so their order differs from the last
    // names'; every third contact (i % 3 == 0) is in Acme, (rows + 2) / 3 in all.
    for (int i = 0; i < rows; ++i)
        book.entries << contact(QString::number(i), QStringLiteral("Nome%1").arg((i * 7919) % rows),
                                QStringLiteral("Rossi%1").arg(i), i % 3 == 0 ? "Acme" : "Altro",
                                QStringLiteral("02%1").arg(i));
    ContactFilterProxyModel proxy;
    ContactsModel *model = DirectoryModels::buildContactsModel({book}, QThread::currentThread()).model;
    model->setParent(&proxy);
    proxy.sort(ContactsModel::LastNameColumn, Qt::AscendingOrder);
    proxy.setSourceModel(model);
    Tester tester(&proxy, Fatal);
    proxy.setSearchText(QStringLiteral("acme"));
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isSearchPending(), 20000);
    const int found = (rows + 2) / 3;
    QCOMPARE(proxy.rowCount(), found);
    // Sorting after a worker search keeps the rows found without a new search, and the proxy shows
    // the reordered source as it stands.
    proxy.sort(ContactsModel::FirstNameColumn, Qt::DescendingOrder);
    QVERIFY(!proxy.isSearchPending());
    QVERIFY(proxy.showsSourceOrder());
    QCOMPARE(proxy.rowCount(), found);
    QString previous;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        const QModelIndex company = proxy.index(row, ContactsModel::CompanyColumn);
        QCOMPARE(company.data().toString(), QStringLiteral("Acme"));
        const QString first = proxy.index(row, ContactsModel::FirstNameColumn).data().toString();
        // Descending by QString::compare: each first name is no greater than the one before it.
        QVERIFY(row == 0 || previous.compare(first) >= 0);
        previous = first;
    }
}

DESKLINE_TEST_MAIN(TestDirectoryProxies)
#include "tst_proxies.moc"
