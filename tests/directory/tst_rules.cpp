// Rules of the directories without a window: contact rows, number cleaning,
// search words, call-history flags, date window and cut-off, extension
// reconcile and live status.
#include "base/mpguilabels.h"
#include "directory/cdrmodel.h"
#include "directory/cdrrules.h"
#include "directory/contactrows.h"
#include "directory/contactsmodel.h"
#include "directory/defaultrowaction.h"
#include "directory/directoryroles.h"
#include "directory/extenlist.h"
#include "directory/extensionsmodel.h"
#include "directory/searchwords.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QtConcurrent>
#include <QtTest>

#include "testmain.h"

namespace
{
// Builds one field of a contact from its kind, subtype and value; the value goes in as a phone
// book delivers it, uncleaned, so each test exercises the models' own cleaning of separators.
ContactEntry field(const QString &kind, const QString &subtype, const QString &value)
{
    ContactEntry e;
    e.kind = kind;
    e.subtype = subtype;
    e.value = value;
    return e;
}

// Every contact made here gets the same fixed company and department, so the full labels and
// search texts the tests expect always end with those two words after the names.
PhoneBookEntry person(const QString &id, const QString &first, const QString &last, QList<ContactEntry> fields)
{
    PhoneBookEntry e;
    e.id = id;
    e.firstName = first;
    e.lastName = last;
    e.company = QStringLiteral("ACME");
    e.department = QStringLiteral("Vendite");
    e.contacts = fields;
    return e;
}

// Each (extension, first name) pair becomes a contact with id "id" plus the extension, one fixed
// last name, a phone field of subtype exten holding the extension, and the extension member set; a
// record name the list makes later is that first name joined to the shared last name.
PhoneBook extenBook(const QList<QPair<QString, QString>> &extensions)
{
    PhoneBook book;
    book.source = QStringLiteral("exten");
    book.visibility = QStringLiteral("Public");
    for (const auto &x : extensions) {
        PhoneBookEntry e = person(QStringLiteral("id") + x.first, x.second, QStringLiteral("Rossi"),
                                  {field(QStringLiteral("phone"), QStringLiteral("exten"), x.first)});
        e.extension = x.first;
        book.entries.append(e);
    }
    return book;
}
} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows that the slot
// of the same name without the suffix reads through QFETCH.
class TestDirectoryRules : public QObject
{
    Q_OBJECT
private slots:
    void contactRow_data();
    void contactRow();
    void contactsModelEdits();
    void snapshotHoldsTheBooksShown_data();
    void snapshotHoldsTheBooksShown();
    void defaultRowAction_data();
    void defaultRowAction();
    void cleanNumber_data();
    void cleanNumber();
    void contactIndex();
    void indexChangedOverAShownOne();
    void largeBookBuiltInRanges();
    void indexMadeBesideTheRows();
    void largeSnapshotComparedInRanges_data();
    void largeSnapshotComparedInRanges();
    void deliveryKeepsTheRowsShown_data();
    void deliveryKeepsTheRowsShown();
    void searchWords_data();
    void searchWords();
    void cdrFlags_data();
    void cdrFlags();
    void cdrDateWindow_data();
    void cdrDateWindow();
    void cdrCutOffAcrossDaylightSaving_data();
    void cdrCutOffAcrossDaylightSaving();
    void cdrDuration_data();
    void cdrDuration();
    void cdrModelRows();
    void cdrRowsNamedAgain_data();
    void cdrRowsNamedAgain();
    void extenReconcile();
    void extenListMadeFromTheListShown_data();
    void extenListMadeFromTheListShown();
    void extenStatesTakenAtInstall();
    void extenStatesTakenAfterReconcile();
    void extenLiveStatus_data();
    void extenLiveStatus();
    void extenLiveChangesInABatch();
};

// The personal flag is true only for a velora book that is Private: an outlook book marked Private
// is still not personal, and contactKind then gives -2 instead of 0.
void TestDirectoryRules::contactRow_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("visibility");
    QTest::addColumn<bool>("personal");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<int>("kind");
    QTest::newRow("velora private") << "velora"
                                    << "Private" << true << "Contatto personale" << 0;
    QTest::newRow("velora public") << "velora"
                                   << "Public" << false << "Contatto aziendale" << -1;
    QTest::newRow("outlook") << "outlook"
                             << "Private" << false << "Contatto Outlook" << -2;
}

void TestDirectoryRules::contactRow()
{
    QFETCH(QString, source);
    QFETCH(QString, visibility);
    QFETCH(bool, personal);
    QFETCH(QString, tooltip);
    QFETCH(int, kind);
    // The first name carries a blank at each end, and the six fields cover a work number with
    // separators, a fax, an e-mail, an im handle, an extension and a mobile, so each kind of child
    // row is built once.
    const PhoneBookEntry entry = person(QStringLiteral("c1"), QStringLiteral(" Anna "), QStringLiteral("Verdi"),
                                        {field("phone", "work", "+39 (02) 123-45.67"), field("phone", "fax", "02 999"),
                                         field("email", "", "anna@example.com"), field("im", "", "anna-im"),
                                         field("phone", "exten", "201"), field("phone", "mobile", "333 1234567")});
    QStandardItemModel model;
    // The row is a list of items, one per column; column 0 carries the roles and holds the
    // contact's number and address rows as its children.
    model.appendRow(DirectoryModels::phonebookEntryToModelRow(entry, source, visibility));
    QStandardItem *first = model.item(0, 0);
    QCOMPARE(first->data(DirRole::Source).toString(), source);
    QCOMPARE(first->data(DirRole::Visibility).toString(), visibility);
    QCOMPARE(first->data(DirRole::Personal).toBool(), personal);
    QCOMPARE(first->data(DirRole::Confirmed).toBool(), true);
    QCOMPARE(first->data(DirRole::EntryId).toString(), QStringLiteral("c1"));
    QCOMPARE(first->data(DirRole::Entry).value<PhoneBookEntry>(), entry);
    QCOMPARE(first->toolTip(), tooltip);
    QCOMPARE(DirectoryModels::contactKind(personal, source), kind);
    // The first-name column shows the name trimmed, while the full label keeps the inner blank
    // from joining the untrimmed name.
    QCOMPARE(model.item(0, 1)->text(), QStringLiteral("Anna"));
    // Only the ends are trimmed: the blank after the first name stays.
    QCOMPARE(first->data(DirRole::FullLabel).toString(), QStringLiteral("Anna  Verdi ACME Vendite"));

    // There is one child per field, in the entry's order, including the fax and the im field that
    // get no kind.
    QCOMPARE(first->rowCount(), 6);
    // The work number "+39 (02) 123-45.67" loses its blanks, brackets, dashes and dots and becomes
    // "+39021234567", both as shown text and as ChildValue.
    QCOMPARE(first->child(0)->text(), QStringLiteral("+39021234567"));
    QCOMPARE(first->child(0)->data(DirRole::ChildValue).toString(), QStringLiteral("+39021234567"));
    QCOMPARE(first->child(0)->data(DirRole::Visibility).toInt(), int(NumberKind::Fixed));
    QCOMPARE(first->child(1)->text(), QStringLiteral("02999"));
    // A fax subtype maps to no NumberKind, so neither the kind role nor the accessible text is set
    // on that row; DefaultRowAction later treats a missing kind as no action.
    QVERIFY(!first->child(1)->data(DirRole::Visibility).isValid());
    QVERIFY(!first->child(1)->data(Qt::AccessibleTextRole).isValid());
    QCOMPARE(first->child(2)->data(DirRole::Visibility).toInt(), int(NumberKind::Email));
    // The im field gives a row with empty text, and that is why its handle is missing from the
    // search text below.
    QCOMPARE(first->child(3)->text(), QString());
    QCOMPARE(first->child(4)->data(DirRole::Visibility).toInt(), int(NumberKind::Extension));
    QCOMPARE(first->child(5)->data(DirRole::Visibility).toInt(), int(NumberKind::Mobile));
    // The search text is the untrimmed first name with its leading blank, the rest of the label,
    // then the text of each child that has any, all joined by single blanks: the cleaned numbers,
    // the address and the extension appear, the empty im row does not.
    QCOMPARE(first->data(DirRole::SearchText).toString(),
             QStringLiteral(" Anna  Verdi ACME Vendite +39021234567 02999 anna@example.com 201 3331234567"));
    // The tester is attached after the row is added, so it checks the standard model as it stands
    // rather than its insertion signals.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The phone book's own model answers every role of every cell as the
    // standard items do.
    ContactsModel contacts;
    // This tester is attached before the contact is appended, so the insert signals of
    // ContactsModel are checked as well as its final contents.
    QAbstractItemModelTester contactsTester(&contacts, QAbstractItemModelTester::FailureReportingMode::QtTest);
    contacts.appendContact(entry, source, visibility);
    QCOMPARE(contacts.rowCount(), 1);
    QCOMPARE(contacts.columnCount(), model.columnCount());
    // The role list includes roles the row never sets, so the comparison also requires
    // ContactsModel to answer an invalid variant wherever the standard items have no data.
    const QList<int> roles = {
        Qt::DisplayRole,    Qt::ToolTipRole,     Qt::AccessibleTextRole, DirRole::Source,    DirRole::Visibility,
        DirRole::EntryId,   DirRole::Entry,      DirRole::SearchText,    DirRole::FullLabel, DirRole::Personal,
        DirRole::Confirmed, DirRole::ChildValue, DirRole::Extension,     DirRole::Favourite, DirRole::Blf};
    const QStringList headers = {"T", "Nome", "Cognome", "Azienda", "Reparto"};
    for (int c = 0; c < model.columnCount(); ++c) {
        QCOMPARE(contacts.headerData(c, Qt::Horizontal).toString(), headers.at(c));
        // The header tooltip repeats the title for every column except the first, whose short
        // title has an empty tooltip.
        QCOMPARE(contacts.headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), c ? headers.at(c) : QString());
        for (int role : roles) {
            const QVariant value = contacts.index(0, c).data(role);
            // The entry as a value: the row keeps a copy of its own.
            if (role == DirRole::Entry && value.isValid())
                QCOMPARE(value.value<PhoneBookEntry>(), model.index(0, c).data(role).value<PhoneBookEntry>());
            else
                QCOMPARE(value, model.index(0, c).data(role));
        }
    }
    // Number rows live only under column 0 of a contact and have a single column, matching the
    // standard item's children.
    const QModelIndex parent = contacts.index(0, 0);
    QCOMPARE(contacts.rowCount(parent), first->rowCount());
    QCOMPARE(contacts.columnCount(parent), 1);
    for (int r = 0; r < first->rowCount(); ++r) {
        for (int role : roles)
            QCOMPARE(contacts.index(r, 0, parent).data(role), first->child(r)->data(role));
    }
}

void TestDirectoryRules::contactsModelEdits()
{
    PhoneBook book;
    book.source = QStringLiteral("velora");
    book.entries = {person("a", "Anna", "Verdi", {field("phone", "work", "02 1")}),
                    person("b", "Bruno", "Bianchi", {field("phone", "work", "02 2"), field("email", "", "b@x")}),
                    person("c", "Carla", "Neri", {field("phone", "mobile", "333 3")})};
    ContactsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // buildFrom sorts by last name, so the three contacts come out as b, c, a and entry "c" sits
    // at row 1.
    model.buildFrom({book});
    // Rows in last-name order, the view's first sort has nothing to move.
    QVERIFY(model.rowsInOrder(ContactsModel::LastNameColumn, Qt::AscendingOrder));
    // These two negative checks show that rowsInOrder really compares the rows against the given
    // column and direction.
    QVERIFY(!model.rowsInOrder(ContactsModel::LastNameColumn, Qt::DescendingOrder));
    QVERIFY(!model.rowsInOrder(ContactsModel::FirstNameColumn, Qt::AscendingOrder));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("Bianchi"));
    QCOMPARE(model.index(2, 2).data().toString(), QStringLiteral("Verdi"));
    QCOMPARE(model.rowOfEntry("c"), 1);

    // A number row of a later contact stays with its contact when an earlier one goes.
    QPersistentModelIndex carlaMobile = model.index(0, 0, model.index(1, 0));
    QCOMPARE(carlaMobile.data().toString(), QStringLiteral("3333"));
    // Removing row 0 (entry "b") moves "c" up to row 0; the persistent child index follows it only
    // if the model reports the removal so that Qt can move persistent indexes.
    QVERIFY(model.removeContact(0));
    QVERIFY(carlaMobile.isValid());
    QCOMPARE(carlaMobile.parent().row(), 0);
    QCOMPARE(carlaMobile.data().toString(), QStringLiteral("3333"));

    // Added here, not yet confirmed by the PBX: out of order, so the view sorts.
    const int added = model.appendContact(person("d", "Dario", "Alberti", {}), "velora", "Private", false);
    QCOMPARE(model.index(added, 0).data(DirRole::Confirmed).toBool(), false);
    QVERIFY(!model.rowsInOrder(ContactsModel::LastNameColumn, Qt::AscendingOrder));
    // replaceContact makes the child rows and the search text again from the new fields, so "06 9"
    // appears cleaned as "069", both as the only child and at the end of the search text.
    QVERIFY(
        model.replaceContact(model.rowOfEntry("a"), person("a", "Anna", "Verdi", {field("phone", "home", "06 9")})));
    QCOMPARE(model.index(0, 0, model.index(model.rowOfEntry("a"), 0)).data().toString(), QStringLiteral("069"));
    QVERIFY(model.index(model.rowOfEntry("a"), 0).data(DirRole::SearchText).toString().endsWith("069"));
    // A row out of range is refused with false, not ignored silently.
    QVERIFY(!model.removeContact(99));
}

void TestDirectoryRules::snapshotHoldsTheBooksShown_data()
{
    // A snapshot holds only when the delivery equals the books and the list was not edited here;
    // sorting alone leaves it holding.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("holds");
    QTest::newRow("as delivered") << "" << true;
    QTest::newRow("sorted here by another column") << "sorted" << true;
    QTest::newRow("a name changed") << "name" << false;
    QTest::newRow("a number changed") << "number" << false;
    QTest::newRow("a contact more") << "more" << false;
    QTest::newRow("a contact less") << "less" << false;
    QTest::newRow("two contacts swapped") << "swapped" << false;
    QTest::newRow("the book made private") << "private" << false;
    QTest::newRow("a contact added here") << "added" << false;
    QTest::newRow("a contact edited here") << "edited" << false;
    QTest::newRow("a contact removed here") << "removed" << false;
    QTest::newRow("a contact marked here") << "marked" << false;
}

// Whether a delivery would show what the list shows: only when nothing of
// the books changed, nor the list since it was built from them.
void TestDirectoryRules::snapshotHoldsTheBooksShown()
{
    QFETCH(QString, change);
    QFETCH(bool, holds);
    PhoneBook shared;
    shared.source = QStringLiteral("velora");
    shared.visibility = QStringLiteral("Public");
    shared.entries = {person("a", "Anna", "Verdi", {field("phone", "work", "02 1")}),
                      person("b", "Bruno", "Bianchi", {field("phone", "work", "02 2"), field("email", "", "b@x")}),
                      person("c", "Carla", "Neri", {field("phone", "mobile", "333 3")})};
    PhoneBook personal = shared;
    personal.visibility = QStringLiteral("Private");
    personal.entries = {person("d", "Dario", "Alberti", {field("phone", "home", "06 4")})};
    const PhoneBookList books{shared, personal};
    // The build hands back the model and the number index; the caller owns the model, hence the
    // scoped pointer.
    const ContactsBuild build = DirectoryModels::buildContactsModel(books, QThread::currentThread());
    QScopedPointer<ContactsModel> model(build.model);
    QAbstractItemModelTester tester(model.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The delivery starts as an exact copy of the books; each case then changes either this copy
    // or the model itself.
    PhoneBookList delivered = books;
    // A sort reorders the rows without changing any contact, and the snapshot still holds, so the
    // snapshot compares the books independently of the order shown.
    if (change == "sorted")
        model->sort(ContactsModel::FirstNameColumn, Qt::DescendingOrder);
    else if (change == "name")
        delivered[0].entries[1].firstName = QStringLiteral("Bruna");
    else if (change == "number")
        delivered[0].entries[2].contacts[0].value = QStringLiteral("333 4");
    else if (change == "more")
        delivered[1].entries << person("e", "Elena", "Rossi", {});
    else if (change == "less")
        delivered[0].entries.removeLast();
    else if (change == "swapped")
        delivered[0].entries.swapItemsAt(0, 1);
    else if (change == "private")
        delivered[0].visibility = QStringLiteral("Private");
    else if (change == "added")
        model->appendContact(person("e", "Elena", "Rossi", {}), "velora", "Private", false);
    else if (change == "edited")
        model->replaceContact(model->rowOfEntry("a"), shared.entries.first());
    else if (change == "removed")
        model->removeContact(model->rowOfEntry("c"));
    else if (change == "marked")
        model->setData(model->index(model->rowOfEntry("b"), 0), true, DirRole::Personal);
    QCOMPARE(model->snapshot().holds(delivered), holds);
}

void TestDirectoryRules::defaultRowAction_data()
{
    // Kind values follow the row names: 0 a fixed number, 1 an extension, 2 a mobile, 3 an e-mail,
    // -1 no kind.
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("prefix");
    using A = DefaultRowAction::Action;
    // An extension is dialled with the internal prefix and every other number with the external
    // one.
    QTest::newRow("fixed") << "+39021234567" << 0 << int(A::Call) << "+39021234567" << int(CTILIB::PrefixExternal);
    QTest::newRow("extension") << "201" << 1 << int(A::Call) << "201" << int(CTILIB::PrefixInternal);
    QTest::newRow("mobile") << "3331234567" << 2 << int(A::Call) << "3331234567" << int(CTILIB::PrefixExternal);
    // The text the call history shows for an empty number is no number to call, even with the
    // fixed kind.
    QTest::newRow("invalid number") << "num. non valido" << 0 << int(A::None) << "" << 0;
    QTest::newRow("e-mail") << "anna@example.com" << 3 << int(A::Mail) << "mailto:anna@example.com" << 0;
    // The question mark is encoded as %3F, so the address cannot add headers: the mailto URL
    // carries no query part, which the test checks separately.
    QTest::newRow("e-mail adding headers stays one address")
        << "a@b?cc=x@y" << 3 << int(A::Mail) << "mailto:a@b%3Fcc=x@y" << 0;
    // An e-mail kind without an at-sign gives no action.
    QTest::newRow("not an address") << "anna" << 3 << int(A::None) << "" << 0;
    QTest::newRow("no kind") << "02999" << -1 << int(A::None) << "" << 0;
}

void TestDirectoryRules::defaultRowAction()
{
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(int, action);
    QFETCH(QString, target);
    QFETCH(int, prefix);
    const DefaultRowAction::Action a = DefaultRowAction::forRow(value, kind);
    QCOMPARE(int(a.kind), action);
    // Only the fields of the action kind that was found are checked: the number and prefix for a
    // call, the URL for mail.
    if (a.kind == DefaultRowAction::Action::Call) {
        QCOMPARE(a.number, target);
        QCOMPARE(int(a.prefix), prefix);
    } else if (a.kind == DefaultRowAction::Action::Mail) {
        QCOMPARE(a.url.toString(QUrl::FullyEncoded), target);
        QVERIFY(!a.url.hasQuery());
    }
}

void TestDirectoryRules::cleanNumber_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Blanks, brackets, dashes and dots are dropped while the leading plus stays.
    QTest::newRow("separators") << "+39 (02) 123-45.67"
                                << "+39021234567";
    // Slashes, backslashes, quotes and commas are dropped too: "02/12\\34'5,6" becomes "02123456".
    QTest::newRow("slashes quotes commas") << "02/12\\34'5,6"
                                           << "02123456";
    QTest::newRow("plain") << "201"
                           << "201";
    // An empty number stays empty rather than failing.
    QTest::newRow("empty") << ""
                           << "";
}

void TestDirectoryRules::cleanNumber()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(DirectoryModels::cleanPhoneNumber(in), out);
}

void TestDirectoryRules::contactIndex()
{
    PhoneBook book;
    book.source = QStringLiteral("velora");
    // Both contacts list the same number in different spellings; the first listing (entry "a") is
    // the one that names it.
    book.entries = {person("a", "Anna", "Verdi", {field("phone", "work", "+39 (02) 123-45.67")}),
                    person("b", "Bruno", "Neri", {field("phone", "work", "+39021234567"), field("email", "", "x@y")})};
    const ContactsBuild build = DirectoryModels::buildContactsModel({book}, QThread::currentThread());
    QScopedPointer<ContactsModel> model(build.model);
    QCOMPARE(model->rowCount(), 2);
    // Lookups clean the number first: a spelling with blanks, and one with 00 in place of the
    // plus, both find the entry listed as "+39 (02) 123-45.67". The name is the first and last
    // name joined by a blank.
    QCOMPARE(build.index.nameOf(QStringLiteral("+39 02 1234567")), QStringLiteral("Anna Verdi"));
    QCOMPARE(build.index.nameOf(QStringLiteral("0039021234567")), QStringLiteral("Anna Verdi"));
    // The contact's company and unit come with the name.
    QCOMPARE(build.index.contactOf(QStringLiteral("0039021234567")).company, QStringLiteral("ACME"));
    QCOMPARE(build.index.contactOf(QStringLiteral("0039021234567")).unit, QStringLiteral("Vendite"));
    // An e-mail value is never indexed as a number, and an unknown or empty number gives an empty
    // name.
    QCOMPARE(build.index.nameOf(QStringLiteral("x@y")), QString());
    QCOMPARE(build.index.nameOf(QStringLiteral("555")), QString());
    QCOMPARE(build.index.nameOf(QString()), QString());

    // Contacts named by their companies, whose texts have blanks around them:
    // each keeps its own.
    PhoneBook firms;
    QStringList names;
    for (int i = 0; i < 50; ++i) {
        // Names are zero-padded to two digits, so contact 7 is "Ditta 07".
        names << QStringLiteral("Ditta %1").arg(i, 2, 10, QLatin1Char('0'));
        PhoneBookEntry e =
            person(QString::number(i), QString(), QString(), {field("phone", "work", QString::number(i))});
        e.company = QLatin1Char(' ') + names.last() + QLatin1Char(' ');
        e.department = QStringLiteral(" Reparto %1 ").arg(i, 2, 10, QLatin1Char('0'));
        firms.entries << e;
    }
    const ContactsBuild built = DirectoryModels::buildContactsModel({firms}, QThread::currentThread());
    QScopedPointer<ContactsModel> firmsModel(built.model);
    // Each of the fifty numbers keeps its own contact, the company trimmed as name and company and
    // the department trimmed as unit.
    for (int i = 0; i < 50; ++i) {
        const ContactNumberIndex::Contact c = built.index.contactOf(QString::number(i));
        QCOMPARE(c.name, names.at(i));
        QCOMPARE(c.company, names.at(i));
        QCOMPARE(c.unit, QStringLiteral("Reparto %1").arg(i, 2, 10, QLatin1Char('0')));
    }
}

// An index made from the shown one by a few changes answers with them and
// leaves the shown one as it was; once the changes are many beside the
// numbers it shares, they are settled into one table that answers the same.
void TestDirectoryRules::indexChangedOverAShownOne()
{
    ContactNumberIndex shown;
    // The numbers are "+3902" followed by 0 to 399 without padding, so "+39022" and "+390222" are
    // different numbers.
    for (int i = 0; i < 400; ++i)
        shown.add(QStringLiteral("+3902%1").arg(i), {QStringLiteral("Nome %1").arg(i), "ACME", "Vendite"});
    // The copy starts equal to the shown index; the changes below go to the copy only, and the
    // shown index is checked afterwards to be as it was.
    ContactNumberIndex next = shown;
    next.setContact("+39020", {"Anna Verdi", "Beta", "Acquisti"});
    // An empty Contact takes the number out, so the size stays at 400: one removed, one new number
    // added, one set to what it already was.
    next.setContact("+39021", ContactNumberIndex::Contact());
    next.setContact("+390299999", {"Nuovo", "", ""});
    next.setContact("+39022", {"Nome 2", "ACME", "Vendite"}); // as it was
    QCOMPARE(next.size(), 400);
    QCOMPARE(next.nameOf("0039020"), QStringLiteral("Anna Verdi"));
    // The lookup cleans "+39 02 0" to "+39020" before the changed contact is found.
    QCOMPARE(next.contactOf("+39 02 0").unit, QStringLiteral("Acquisti"));
    QCOMPARE(next.nameOf("+39021"), QString());
    QCOMPARE(next.nameOf("+390299999"), QStringLiteral("Nuovo"));
    QCOMPARE(next.nameOf("+39022"), QStringLiteral("Nome 2"));
    // The first listing wins over a number taken by no change.
    next.add("+39023", {"Altro", "", ""});
    QCOMPARE(next.nameOf("+39023"), QStringLiteral("Nome 3"));
    // A number taken out by setContact is free again, so add names it even though the shown index
    // still lists it.
    next.add("+39021", {"Bruno Neri", "", ""});
    QCOMPARE(next.nameOf("+39021"), QStringLiteral("Bruno Neri"));
    QCOMPARE(shown.nameOf("+39020"), QStringLiteral("Nome 0"));
    QCOMPARE(shown.nameOf("+39021"), QStringLiteral("Nome 1"));
    QCOMPARE(shown.nameOf("+390299999"), QString());
    QCOMPARE(shown.size(), 400);

    // Many changes: settled, the same answers.
    ContactNumberIndex many = next;
    // From 100 to 399, odd numbers are taken out (150) and even ones renamed (150), enough changes
    // to settle.
    for (int i = 100; i < 400; ++i)
        many.setContact(QStringLiteral("+3902%1").arg(i),
                        i % 2 ? ContactNumberIndex::Contact() : ContactNumberIndex::Contact{"Pari", "", ""});
    ContactNumberIndex settled = many;
    settled.settle();
    QCOMPARE(settled.size(), many.size());
    // 100 numbers below 100 (the one cleared there was added again), the 150 even ones and the one
    // new number: 251 in all.
    QCOMPARE(settled.size(), 100 + 150 + 1);
    for (int i = 0; i < 400; ++i) {
        const QString number = QStringLiteral("+3902%1").arg(i);
        QCOMPARE(settled.nameOf(number), many.nameOf(number));
    }
    QCOMPARE(settled.nameOf("+390299999"), QStringLiteral("Nuovo"));
    // The earlier copy still answers as before after copies of it were changed and settled.
    QCOMPARE(next.nameOf("+390299"), QStringLiteral("Nome 99"));
}

namespace
{
// A shared phone book of `count` contacts, each number listed twice half a
// book apart (the first contact listing it names it); with `addresses` each
// contact has an e-mail address of its own too.
PhoneBook largeBook(int count, bool addresses = false)
{
    // Contact i and contact i + half share a number, so each number is listed twice and contact i,
    // the first of the two, names it.
    const int half = count / 2;
    const QStringList lastNames{QStringLiteral("Verdi"), QStringLiteral("Bianchi"), QStringLiteral("Rossi")};
    PhoneBook book;
    book.source = QStringLiteral("velora");
    book.visibility = QStringLiteral("Public");
    for (int i = 0; i < count; ++i) {
        // The number is zero-padded to six digits after "+39 02", e.g. 123 becomes "+39 02
        // 000123".
        const QString number = QStringLiteral("+39 02 %1").arg(i % half, 6, 10, QLatin1Char('0'));
        QList<ContactEntry> fields{field(QStringLiteral("phone"), QStringLiteral("work"), number)};
        if (addresses)
            fields << field(QStringLiteral("email"), QString(), QStringLiteral("n%1@acme.it").arg(i));
        // Last names cycle through three values, so runs of equal last names test that the sort
        // keeps the books' order among them.
        book.entries << person(QString::number(i), QStringLiteral("Nome%1").arg(i), lastNames.at(i % 3), fields);
    }
    return book;
}
} // namespace

// A phone book of tens of thousands of contacts is built in ranges side by
// side: the rows and the index come out as one build in order would make them.
void TestDirectoryRules::largeBookBuiltInRanges()
{
    const int count = 40000;
    const int half = count / 2;
    const QStringList lastNames{QStringLiteral("Verdi"), QStringLiteral("Bianchi"), QStringLiteral("Rossi")};
    const ContactsBuild build = DirectoryModels::buildContactsModel({largeBook(count, true)}, QThread::currentThread());
    QScopedPointer<ContactsModel> model(build.model);
    QAbstractItemModelTester tester(model.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), count);

    // By last name, and within one last name in the book's order.
    QVector<bool> seen(count);
    QString lastName;
    int lastId = -1;
    for (int row = 0; row < count; ++row) {
        const PhoneBookEntry *entry = model->entryAt(row);
        QVERIFY(entry);
        const int id = entry->id.toInt();
        QVERIFY(!seen.at(id));
        seen[id] = true;
        QCOMPARE(entry->firstName, QStringLiteral("Nome%1").arg(id));
        // Last names never decrease down the rows, and among equal last names the ids rise, so the
        // book's order is kept within each last name.
        QVERIFY(lastName <= entry->lastName);
        if (entry->lastName == lastName)
            QVERIFY(lastId < id);
        lastName = entry->lastName;
        lastId = id;
        // The number and address rows are the contact's own.
        const QModelIndex parent = model->index(row, 0);
        QCOMPARE(model->rowCount(parent), 2);
        // Child rows carry the cleaned number: "+39 02 000123" becomes "+3902000123".
        QCOMPARE(model->index(0, 0, parent).data(DirRole::ChildValue).toString(),
                 QStringLiteral("+3902%1").arg(id % half, 6, 10, QLatin1Char('0')));
        QCOMPARE(model->index(1, 0, parent).data(DirRole::ChildValue).toString(),
                 QStringLiteral("n%1@acme.it").arg(id));
    }
    // The sampled numbers are all below half, so each is named by contact i and not by contact i +
    // half, as "Nome" plus i and the last name of i % 3.
    for (const int i : {0, 1, half / 2, half - 1}) {
        const QString number = QStringLiteral("+3902%1").arg(i, 6, 10, QLatin1Char('0'));
        QCOMPARE(build.index.nameOf(number), QStringLiteral("Nome%1 %2").arg(i).arg(lastNames.at(i % 3)));
    }
    // Each number is counted once and the e-mail addresses not at all, so the index has half as
    // many entries as there are contacts.
    QCOMPARE(build.index.size(), half);
}

// The number index made on another thread while the rows are made from the
// same collected numbers names every number as a build in order does.
void TestDirectoryRules::indexMadeBesideTheRows()
{
    const int count = 40000;
    const QStringList lastNames{QStringLiteral("Verdi"), QStringLiteral("Bianchi"), QStringLiteral("Rossi")};
    const PhoneBookList books{largeBook(count)};
    // collectNumbers gathers the numbers without indexing them; the index stays empty until
    // indexNumbers builds it.
    ContactNumbers numbers = DirectoryModels::collectNumbers(books, false);
    QCOMPARE(numbers.index.size(), 0);
    // numbers is captured by reference and stays in scope until result() has waited for the
    // indexing further down.
    QFuture<ContactNumberIndex> indexed =
        QtConcurrent::run([&numbers] { return DirectoryModels::indexNumbers(numbers); });
    // The rows are made on this thread from the same collected numbers, already in last-name
    // ascending order.
    QScopedPointer<ContactsModel> model(DirectoryModels::buildContactRows(
        books, numbers, QThread::currentThread(), ContactsModel::LastNameColumn, Qt::AscendingOrder));
    const ContactNumberIndex index = indexed.result();
    QAbstractItemModelTester tester(model.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // A whole build in order is the reference for both the index and the row order.
    const ContactsBuild whole = DirectoryModels::buildContactsModel(books, QThread::currentThread());
    QScopedPointer<ContactsModel> wholeModel(whole.model);
    QCOMPARE(index.size(), count / 2);
    QCOMPARE(index.size(), whole.index.size());
    // The samples cover the first two numbers, one in the middle and the last of the first half.
    for (const int i : {0, 1, count / 4, count / 2 - 1}) {
        const QString number = QStringLiteral("+3902%1").arg(i, 6, 10, QLatin1Char('0'));
        QCOMPARE(index.nameOf(number), QStringLiteral("Nome%1 %2").arg(i).arg(lastNames.at(i % 3)));
        QCOMPARE(index.nameOf(number), whole.index.nameOf(number));
    }
    QCOMPARE(model->rowCount(), count);
    // The order found beside the numbers (the whole build's) is the one the
    // rows find on their own: equal last names keep the books' order.
    for (int row = 0; row < count; ++row)
        QCOMPARE(model->entryAt(row)->id, wholeModel->entryAt(row)->id);
    // First, middle and last rows have the same first number row as the whole build.
    for (const int row : {0, count / 3, count - 1}) {
        const QModelIndex parent = model->index(row, 0);
        QCOMPARE(model->index(0, 0, parent).data(DirRole::ChildValue),
                 wholeModel->index(0, 0, wholeModel->index(row, 0)).data(DirRole::ChildValue));
    }
}

void TestDirectoryRules::largeSnapshotComparedInRanges_data()
{
    // 20001 lies in the second half of the book, among the contacts whose numbers repeat an
    // earlier contact's.
    QTest::addColumn<int>("changed"); // the contact changed, -1 for none
    QTest::newRow("as delivered") << -1;
    QTest::newRow("the first contact changed") << 0;
    QTest::newRow("one in the middle changed") << 20001;
    QTest::newRow("the last contact changed") << 39999;
}

// A phone book of tens of thousands of contacts is compared with the list in
// ranges side by side: a change anywhere is found.
void TestDirectoryRules::largeSnapshotComparedInRanges()
{
    QFETCH(int, changed);
    const PhoneBookList books{largeBook(40000)};
    QScopedPointer<ContactsModel> model(DirectoryModels::buildContactsModel(books, QThread::currentThread()).model);
    PhoneBookList delivered = books;
    // Only a last name changes, which touches no number, so the comparison itself has to find it.
    if (changed >= 0)
        delivered[0].entries[changed].lastName = QStringLiteral("Cambiato");
    QCOMPARE(model->snapshot().holds(delivered), changed < 0);
}

namespace
{
// Phone books of people whose last names, first names and companies repeat
// (equal texts keep the books' order), some numbers listed by two contacts
// (the first listing a number names it), some contacts without a number.
PhoneBookList mixedBooks(int shared)
{
    const QStringList lastNames{"Rossi", "Bianchi", "Verdi", "Esposito", "Colombo", "Ricci", "Bruno"};
    const QStringList firstNames{"Anna", "Marco", "Giulia", "Luca", "Sara", "Paolo", "Elena", "Piero", "Ida"};
    const QStringList companies{"ACME", "Beta Srl", "", "Gamma SpA"};
    PhoneBook book;
    book.source = QStringLiteral("velora");
    book.visibility = QStringLiteral("Public");
    for (int i = 0; i < shared; ++i) {
        QList<ContactEntry> fields;
        // One contact in seven has no work number (i % 7 == 3, e.g. 3, 10, 17).
        if (i % 7 != 3)
            fields << field("phone", "work", QStringLiteral("+39 02 %1").arg(i % (shared / 2), 4, 10, QChar('0')));
        // Every fifth contact has a mobile number of its own, 1000 + i.
        if (i % 5 == 0)
            fields << field("phone", "mobile", QStringLiteral("333 %1").arg(1000 + i));
        // Every fourth contact from 1 has an e-mail address.
        if (i % 4 == 1)
            fields << field("email", "", QStringLiteral("p%1@example.com").arg(i));
        // First names cycle through nine values and last names step by three through seven, so
        // equal names recur at known spacings.
        PhoneBookEntry e = person(QStringLiteral("s%1").arg(i), firstNames.at(i % firstNames.size()),
                                  lastNames.at((i * 3) % lastNames.size()), fields);
        // One company in four is empty, and odd contacts have a department while even ones have
        // none.
        e.company = companies.at(i % companies.size());
        e.department = i % 2 ? QStringLiteral("Vendite") : QString();
        book.entries << e;
    }
    PhoneBook personal = book;
    personal.visibility = QStringLiteral("Private");
    personal.entries.clear();
    // Six private contacts with unique home numbers and last names taken in reverse.
    for (int i = 0; i < 6; ++i)
        personal.entries << person(QStringLiteral("p%1").arg(i), firstNames.at(i), lastNames.at(6 - i),
                                   {field("phone", "home", QStringLiteral("06 %1").arg(500 + i))});
    PhoneBook outlook = personal;
    outlook.source = QStringLiteral("outlook");
    outlook.entries.clear();
    // The outlook numbers (0, 3, 6 and so on, times three) are also listed by shared contacts, and
    // the shared book comes first in the list.
    for (int i = 0; i < 6; ++i)
        outlook.entries << person(QStringLiteral("o%1").arg(i), firstNames.at(8 - i), lastNames.at(i),
                                  {field("phone", "work", QStringLiteral("+39 02 %1").arg(i * 3, 4, 10, QChar('0')))});
    return {book, personal, outlook};
}

// Every row of both models (of a large one every cell of a sample of rows),
// every role, and the number and address rows, as the lists show them.
void compareShown(const ContactsModel &a, const ContactsModel &b)
{
    // A model of over a thousand rows has its cells compared on every 97th row only; the entry and
    // the folded search text are still compared on every row.
    const int stride = a.rowCount() > 1000 ? 97 : 1;
    const QList<int> roles = {Qt::DisplayRole,     Qt::ToolTipRole,    Qt::AccessibleTextRole, DirRole::Source,
                              DirRole::Visibility, DirRole::EntryId,   DirRole::SearchText,    DirRole::FullLabel,
                              DirRole::Personal,   DirRole::Confirmed, DirRole::ChildValue};
    QCOMPARE(a.rowCount(), b.rowCount());
    for (int row = 0; row < a.rowCount(); ++row) {
        QCOMPARE(*a.entryAt(row), *b.entryAt(row));
        QCOMPARE(a.foldedSearchText(row), b.foldedSearchText(row));
        // A row whose last name is the one the tests give a changed contact is always compared in
        // full, whatever the stride.
        if (row % stride != 0 && a.entryAt(row)->lastName != QLatin1String("Zanetti"))
            continue;
        for (int c = 0; c < ContactsModel::ColumnCount; ++c) {
            for (int role : roles)
                QCOMPARE(a.index(row, c).data(role), b.index(row, c).data(role));
        }
        const QModelIndex pa = a.index(row, 0);
        const QModelIndex pb = b.index(row, 0);
        QCOMPARE(a.rowCount(pa), b.rowCount(pb));
        for (int child = 0; child < a.rowCount(pa); ++child) {
            for (int role : roles)
                QCOMPARE(a.index(child, 0, pa).data(role), b.index(child, 0, pb).data(role));
        }
    }
}
} // namespace

void TestDirectoryRules::deliveryKeepsTheRowsShown_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    // 120 shared contacts for most rows; 20000 for the large one, where comparing and the tester
    // work on samples.
    QTest::addColumn<int>("shared"); // contacts in the shared book
    const int last = ContactsModel::LastNameColumn;
    const int first = ContactsModel::FirstNameColumn;
    const int company = ContactsModel::CompanyColumn;
    QTest::newRow("nothing changed") << "" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a last name changed") << "last name" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a last name changed, shown descending") << "last name" << last << Qt::DescendingOrder << 120;
    QTest::newRow("a last name changed, shown by first name") << "last name" << first << Qt::AscendingOrder << 120;
    QTest::newRow("a first name changed") << "first name" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a company changed, shown by it") << "company" << company << Qt::DescendingOrder << 120;
    QTest::newRow("the name of a number's first contact") << "owner" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a number taken by an earlier contact") << "number" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a number given up") << "number gone" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a contact more") << "more" << last << Qt::AscendingOrder << 120;
    QTest::newRow("the last contact gone") << "less" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a contact gone in the middle") << "gone" << last << Qt::AscendingOrder << 120;
    QTest::newRow("two contacts swapped") << "swapped" << first << Qt::DescendingOrder << 120;
    QTest::newRow("the shared book made private") << "private" << last << Qt::AscendingOrder << 120;
    QTest::newRow("many last names changed") << "many" << last << Qt::AscendingOrder << 120;
    QTest::newRow("sorted here by another column") << "sorted" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a contact edited here") << "edited" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a contact removed here") << "removed" << last << Qt::AscendingOrder << 120;
    QTest::newRow("a large book, one contact changed") << "last name" << last << Qt::AscendingOrder << 20000;
}

// A delivery with some contacts changed keeps the rows of the others
// (their texts are not made again) and shows what a build of the whole
// delivery shows: the same rows in the same order, the same numbers named
// by the same contacts, the same order after a click on any title.
void TestDirectoryRules::deliveryKeepsTheRowsShown()
{
    QFETCH(QString, change);
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(int, shared);
    const PhoneBookList books = mixedBooks(shared);
    // The list shown is built with the row's sort column and direction, as the delivery and the
    // whole build are.
    const ContactsBuild built = DirectoryModels::buildContactsModel(books, QThread::currentThread(), column, order);
    QScopedPointer<ContactsModel> shown(built.model);
    PhoneBookList delivered = books;
    // A reference into the copy, so every change below lands in the delivered shared book.
    QList<PhoneBookEntry> &entries = delivered[0].entries;
    if (change == "last name") {
        entries[7].lastName = QStringLiteral("Zanetti");
    } else if (change == "first name") {
        entries[8].firstName = QStringLiteral("Adele");
    } else if (change == "company") {
        entries[9].company = QStringLiteral("Omega");
    } else if (change == "owner") {
        entries[2].lastName = QStringLiteral("Bassi"); // "+39 02 0002" is also listed by entry 62
    } else if (change == "number") {
        entries[10].contacts[0].value = QStringLiteral("+39 02 0040"); // listed by entry 40 until now
    } else if (change == "number gone") {
        entries[4].contacts[0].value = QStringLiteral("+39 02 9999"); // entry 64 names "+39 02 0004" now
    } else if (change == "more") {
        // The new contact lists "+39 02 0005", which entry 5 already lists, so the number's name
        // does not change.
        entries << person("s-new", "Nadia", "Bianchi", {field("phone", "work", "+39 02 0005")});
    } else if (change == "less") {
        // The last outlook contact goes, not a shared one.
        delivered[2].entries.removeLast();
    } else if (change == "gone") {
        entries.removeAt(30);
    } else if (change == "swapped") {
        entries.swapItemsAt(11, 12);
    } else if (change == "private") {
        delivered[0].visibility = QStringLiteral("Private");
    } else if (change == "many") {
        for (int i = 0; i < entries.size(); i += 3)
            entries[i].lastName = QStringLiteral("Nuovo%1").arg(i % 5);
    } else if (change == "sorted") {
        // The list is sorted away and back to the delivery's order before the delivery is
        // prepared.
        shown->sort(ContactsModel::FirstNameColumn, Qt::DescendingOrder);
        shown->sort(ContactsModel::LastNameColumn, Qt::AscendingOrder);
        entries[7].lastName = QStringLiteral("Zanetti");
    } else if (change == "edited") {
        // The edit is made here only; the delivery keeps entry 5 as it was.
        PhoneBookEntry edited = entries[5];
        edited.firstName = QStringLiteral("Irene");
        QVERIFY(shown->replaceContact(shown->rowOfEntry(edited.id), edited));
        entries[7].lastName = QStringLiteral("Zanetti");
    } else if (change == "removed") {
        // The contact goes both here and in the delivery, but the local removal still counts as an
        // edit.
        QVERIFY(shown->removeContact(shown->rowOfEntry(QStringLiteral("o5"))));
        delivered[2].entries.removeLast();
        entries[7].lastName = QStringLiteral("Zanetti");
    }
    const ContactsModel::Snapshot snapshot = shown->snapshot();
    // kept tells which rows of the list the delivery can reuse; all means every row, whole means
    // the list had no edits made here.
    const ContactsModel::Snapshot::Kept kept = snapshot.kept(delivered);
    // all holds only when nothing changed, whole fails only after an edit here, and holds agrees
    // with all.
    QCOMPARE(kept.all, change.isEmpty());
    QCOMPARE(kept.whole, change != "edited" && change != "removed");
    QCOMPARE(snapshot.holds(delivered), change.isEmpty());

    // The model starts empty and is filled by buildKeeping.
    ContactsModel keeping;
    // The tester walks every row at each change: the small books' rows.
    QScopedPointer<QAbstractItemModelTester> tester;
    // The tester walks every row at each change, so it is attached only to books of up to a
    // thousand contacts.
    if (shared <= 1000)
        tester.reset(new QAbstractItemModelTester(&keeping, QAbstractItemModelTester::FailureReportingMode::QtTest));
    // Rows the delivery leaves unchanged come from the snapshot; the others are made again and
    // sorted by column and order.
    keeping.buildKeeping(snapshot, kept, delivered, column, order);
    const ContactsBuild whole = DirectoryModels::buildContactsModel(delivered, QThread::currentThread(), column, order);
    QScopedPointer<ContactsModel> wholeModel(whole.model);
    compareShown(keeping, *wholeModel);
    QVERIFY(keeping.rowsInOrder(column, order));

    // The rows kept share the texts of the rows shown.
    int sharedRows = 0;
    for (int row = 0; row < keeping.rowCount(); ++row) {
        const PhoneBookEntry *entry = keeping.entryAt(row);
        const int before = shown->rowOfEntry(entry->id);
        if (before >= 0 && entry->lastName.constData() == shown->entryAt(before)->lastName.constData())
            ++sharedRows;
    }
    QCOMPARE(sharedRows, kept.count);
    // These changes touch one shared contact, so all rows but one are kept: with 120 shared
    // contacts, 131 of the 132 rows, or all 132 when nothing changed.
    if (change.isEmpty() || change == "last name" || change == "owner" || change == "sorted")
        QCOMPARE(kept.count, keeping.rowCount() - 1 + int(change.isEmpty()));

    // The numbers are named by the same contacts.
    if (kept.whole) {
        // The new index is made from the shown one and the kept rows, and must name every number
        // as the whole build's index does.
        const ContactNumberIndex index = snapshot.numberIndex(built.index, kept, delivered);
        QCOMPARE(index.size(), whole.index.size());
        // Numbers of both the old and the delivered books are looked up, so a number given up must
        // vanish from both indexes alike.
        for (const PhoneBookList &from : {books, delivered}) {
            for (const PhoneBook &book : from) {
                for (int at = 0; at < book.entries.size(); ++at) {
                    // Of a large book, a sample and the contact changed.
                    if (book.entries.size() > 1000 && at % 13 != 0 && at != 7)
                        continue;
                    for (const ContactEntry &number : book.entries.at(at).contacts) {
                        const ContactNumberIndex::Contact a = index.contactOf(number.value);
                        const ContactNumberIndex::Contact b = whole.index.contactOf(number.value);
                        QCOMPARE(a.name, b.name);
                        QCOMPARE(a.company, b.company);
                        QCOMPARE(a.unit, b.unit);
                    }
                }
            }
        }
    }

    // A click on any title puts both in the same order.
    for (int c = ContactsModel::FirstNameColumn; c < ContactsModel::ColumnCount; ++c) {
        for (const Qt::SortOrder way : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            keeping.sort(c, way);
            wholeModel->sort(c, way);
            for (int row = 0; row < keeping.rowCount(); ++row)
                QCOMPARE(keeping.entryAt(row)->id, wholeModel->entryAt(row)->id);
        }
    }
}

void TestDirectoryRules::searchWords_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("match");
    // All words of the search must appear, in any order and case; a search of blanks only has no
    // words and matches everything.
    QTest::newRow("empty shows all") << ""
                                     << "anything" << true;
    QTest::newRow("blanks only") << "   "
                                 << "anything" << true;
    QTest::newRow("two words any order and case") << "  rossi   MARIO "
                                                  << "Mario Rossi 201" << true;
    QTest::newRow("one word missing") << "rossi luigi"
                                      << "Mario Rossi 201" << false;
    // Plus signs, brackets and a lone bracket are plain characters, so no pattern syntax applies.
    QTest::newRow("plus sign") << "+39"
                               << "Anna +39021234567" << true;
    QTest::newRow("brackets") << "(02)"
                              << "ufficio (02) 1234" << true;
    QTest::newRow("unbalanced bracket") << "["
                                        << "note [interno]" << true;
    // A dot and a star must occur literally; neither acts as a wildcard.
    QTest::newRow("dot is literal") << "a.b"
                                    << "axb" << false;
    QTest::newRow("star is literal") << "2*"
                                     << "201" << false;
}

void TestDirectoryRules::searchWords()
{
    QFETCH(QString, search);
    QFETCH(QString, text);
    QFETCH(bool, match);
    // The search is split once into words, and each word is then looked up in the text.
    QCOMPARE(SearchWords(search).matches(text), match);
}

void TestDirectoryRules::cdrFlags_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("shown");
    // Each row clears one filter bit from all of them; the direction is read from the key's _IN or
    // _OUT ending, LOCAL keys included.
    const int all = CdrRules::AllFilterBits;
    QTest::newRow("all bits show an incoming") << "ANSWER_IN" << 0 << all << true;
    QTest::newRow("no bits hide an incoming") << "ANSWER_IN" << 0 << 0 << false;
    QTest::newRow("no bits hide an outgoing") << "NOANSWER_OUT" << 0 << 0 << false;
    QTest::newRow("0x001 hides incoming") << "NOANSWER_LOCAL_IN" << 0 << (all & ~0x1) << false;
    QTest::newRow("0x001 keeps outgoing") << "ANSWER_OUT" << 0 << (all & ~0x1) << true;
    QTest::newRow("0x002 hides outgoing") << "ANSWER_LOCAL_OUT" << 0 << (all & ~0x2) << false;
    // The source bits hide an incoming call only when its attributes carry the matching flag; the
    // keep rows show that a different flag is left alone.
    QTest::newRow("0x004 internal source") << "ANSWER_IN" << 0x1 << (all & ~0x4) << false;
    QTest::newRow("0x004 high bit") << "ANSWER_IN" << 0x100000 << (all & ~0x4) << false;
    QTest::newRow("0x008 external source") << "ANSWER_IN" << 0x2 << (all & ~0x8) << false;
    QTest::newRow("0x008 keeps internal") << "ANSWER_IN" << 0x1 << (all & ~0x8) << true;
    QTest::newRow("0x010 other source") << "ANSWER_IN" << 0x40 << (all & ~0x10) << false;
    QTest::newRow("0x010 keeps external") << "ANSWER_IN" << 0x4 << (all & ~0x10) << true;
    QTest::newRow("0x020 direct") << "ANSWER_IN" << 0x10 << (all & ~0x20) << false;
    QTest::newRow("0x040 group") << "ANSWER_IN" << 0x80 << (all & ~0x40) << false;
    QTest::newRow("0x080 queue") << "ANSWER_IN" << 0x40 << (all & ~0x80) << false;
    // With every attribute bit cleared and several attributes set, an outgoing call still shows:
    // attribute bits apply to incoming calls only.
    QTest::newRow("attribute bits never hide outgoing") << "ANSWER_OUT" << 0x1c7 << (all & ~0xfc) << true;
    // 0x100 hides incoming calls that were answered or sent to voicemail, but keeps incoming calls
    // that were not answered.
    QTest::newRow("0x100 hides answered in") << "ANSWER_IN" << 0 << (all & ~0x100) << false;
    QTest::newRow("0x100 hides voicemail in") << "VOICEMAIL_IN" << 0 << (all & ~0x100) << false;
    QTest::newRow("0x100 keeps not answered") << "NOANSWER_IN" << 0 << (all & ~0x100) << true;
    // 0x200 hides calls not answered, whatever their direction, and keeps voicemail.
    QTest::newRow("0x200 hides not answered") << "NOANSWER_LOCAL_OUT" << 0 << (all & ~0x200) << false;
    QTest::newRow("0x200 keeps voicemail") << "VOICEMAIL_IN" << 0 << (all & ~0x200) << true;
}

void TestDirectoryRules::cdrFlags()
{
    QFETCH(QString, key);
    QFETCH(int, attributes);
    QFETCH(int, flags);
    QFETCH(bool, shown);
    QCOMPARE(CdrRules::flagsAccept(flags, key, attributes), shown);
}

void TestDirectoryRules::cdrDateWindow_data()
{
    // Both bounds are whole days: the last second of the upper day is inside, and midnight of the
    // next day is not.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("shown");
    const QDate d1(2026, 12, 1), d5(2026, 12, 5);
    QTest::newRow("inside") << "2026-12-03 10:00:00" << d1 << d5 << true;
    QTest::newRow("on the bounds") << "2026-12-05 23:59:59" << d1 << d5 << true;
    QTest::newRow("before") << "2026-11-30 23:59:59" << d1 << d5 << false;
    QTest::newRow("after") << "2026-12-06 00:00:00" << d1 << d5 << false;
    // An invalid lower date means no lower bound at all.
    QTest::newRow("only upper bound") << "2020-01-01 00:00:00" << QDate() << d5 << true;
    QTest::newRow("only upper bound, after") << "2026-12-07 00:00:00" << QDate() << d5 << false;
    // A start that cannot be parsed is kept rather than dropped.
    QTest::newRow("unparsable start kept") << "ieri" << d1 << d5 << true;
    QTest::newRow("no bounds") << "2000-01-01 00:00:00" << QDate() << QDate() << true;
}

void TestDirectoryRules::cdrDateWindow()
{
    QFETCH(QString, start);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, shown);
    QCOMPARE(CdrRules::dateAccepted(start, from, to), shown);
}

void TestDirectoryRules::cdrCutOffAcrossDaylightSaving_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDateTime>("cut");
    // The rows run in Rome's zone, so the cut-off must be counted in calendar days rather than in
    // spans of 24 hours.
    const QTimeZone rome("Europe/Rome");
    // Summer time starts on 29 March 2026 and ends on 25 October 2026.
    QTest::newRow("spring, just after midnight")
        << QDateTime(QDate(2026, 3, 30), QTime(0, 30), rome) << 1 << QDateTime(QDate(2026, 3, 29), QTime(0, 0), rome);
    QTest::newRow("autumn, late evening") << QDateTime(QDate(2026, 10, 26), QTime(23, 30), rome) << 1
                                          << QDateTime(QDate(2026, 10, 25), QTime(0, 0), rome);
    // Thirty calendar days before ten past midnight give midnight thirty days earlier, with one
    // hour missing from the span between them.
    QTest::newRow("thirty days over the change")
        << QDateTime(QDate(2026, 4, 10), QTime(0, 10), rome) << 30 << QDateTime(QDate(2026, 3, 11), QTime(0, 0), rome);
}

void TestDirectoryRules::cdrCutOffAcrossDaylightSaving()
{
    QFETCH(QDateTime, now);
    QFETCH(int, days);
    QFETCH(QDateTime, cut);
    QCOMPARE(CdrRules::cutOff(now, days), cut);
    // A call at midnight of the first day is listed, one a second earlier is not.
    const Cdr cdr{
        {"1", "300", "201", "", "", "in", cut.toString("yyyy-MM-dd hh:mm:ss"), 5, 0, "ANSWER_IN"},
        {"2", "301", "201", "", "", "in", cut.addSecs(-1).toString("yyyy-MM-dd hh:mm:ss"), 5, 0, "ANSWER_IN"}};
    // now's date and time are read again as local time, because the record strings carry no zone
    // and are compared as local times.
    QDateTime localCut = CdrRules::cutOff(QDateTime(now.date(), now.time()), days);
    QScopedPointer<CdrModel> model(CdrRules::buildModel(cdr, localCut, {}));
    // Only the record that starts exactly at the cut-off is listed; its column 2 shows the caller,
    // 300.
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("300"));
}

void TestDirectoryRules::cdrDuration_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // Below a minute the text is seconds only, and below an hour minutes and seconds.
    QTest::newRow("59") << 59 << "59 sec";
    QTest::newRow("60") << 60 << "1 min 0 sec";
    // From an hour on the time is hh:mm:ss, and from a day on the days come first: 90061 = 86400 +
    // 3600 + 60 + 1 gives "1 gg. 01:01:01".
    QTest::newRow("3600") << 3600 << "01:00:00";
    QTest::newRow("1d 1h 1m 1s") << 90061 << "1 gg. 01:01:01";
    QTest::newRow("0") << 0 << "0 sec";
}

void TestDirectoryRules::cdrDuration()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(CdrRules::durationText(seconds), text);
}

void TestDirectoryRules::cdrModelRows()
{
    // Every record starts today, so a one-day cut-off keeps them all, and the parsable ones pass
    // the date test.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // The second and third values are the calling and called numbers; record 3 has no direction,
    // record 4 has no calling number and an unparsable start, and record 5 has a type the model
    // does not know.
    const Cdr cdr{
        {"1", "3331234567", "201", "", "Io", "in", today + " 09:00:00", 59, 0x2, "ANSWER_IN"},
        {"2", "201", "+39 02 1234567", "Io", "", "out", today + " 10:00:00", 60, 0, "NOANSWER_OUT"},
        {"3", "202", "201", "", "", "", today + " 11:00:00", 1, 0, "ANSWER_LOCAL_IN"},
        {"4", "", "201", "", "", "in", "non una data", 3600, 0, "VOICEMAIL_LOCAL_IN"},
        {"5", "203", "201", "Sara", "", "in", today + " 12:00:00", 5, 0, "STRANGE"},
    };
    // The resolver names only one number, the one called in record 2.
    const auto resolve = [](const QString &number) {
        return number == QLatin1String("+39 02 1234567") ? QStringLiteral("Anna Verdi") : QString();
    };
    QScopedPointer<CdrModel> model(
        CdrRules::buildModel(cdr, CdrRules::cutOff(QDateTime::currentDateTime(), 1), resolve));
    QAbstractItemModelTester tester(model.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Of five records, four rows remain, in the records' order: rows 2 and 3 are records 4 and 5.
    QCOMPARE(model->rowCount(), 4); // the entry without direction is skipped
    // Incoming without a name: number in both columns, search text the number alone.
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("3331234567"));
    QCOMPARE(model->index(0, 0).data(DirRole::SearchText).toString(), QStringLiteral("3331234567"));
    QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("59 sec"));
    QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Chiamata in ingresso risposta"));
    QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // Outgoing: the called side, its name resolved.
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Anna Verdi"));
    // With a name the search text is the name, then the number as given.
    QCOMPARE(model->index(1, 0).data(DirRole::SearchText).toString(), QStringLiteral("Anna Verdi +39 02 1234567"));
    // Unparsable start kept; empty number shown as invalid; local call kind.
    QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("num. non valido"));
    QCOMPARE(model->index(2, 2).data(DirRole::Visibility).toInt(), 1);
    QCOMPARE(model->index(2, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Deviato in segreteria telefonica"));
    // Unknown type: no icon, no text.
    QCOMPARE(model->index(3, 0).data(Qt::ToolTipRole).toString(), QString());
    QVERIFY(model->index(3, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

namespace
{
// Every cell of both call histories, every role.
void compareCalls(const CdrModel &a, const CdrModel &b)
{
    // DirRole::Entry is in the list, so each row's own record value is compared as well.
    const QList<int> roles = {Qt::DisplayRole,     Qt::ToolTipRole, Qt::AccessibleTextRole, DirRole::Source,
                              DirRole::Visibility, DirRole::Entry,  DirRole::SearchText};
    QCOMPARE(a.rowCount(), b.rowCount());
    for (int row = 0; row < a.rowCount(); ++row) {
        // The folded search text, call class and start day each row keeps are compared too, not
        // only what the cells show.
        QCOMPARE(a.foldedSearchText(row), b.foldedSearchText(row));
        QCOMPARE(a.callClass(row), b.callClass(row));
        QCOMPARE(a.startDay(row), b.startDay(row));
        for (int c = 0; c < CdrModel::ColumnCount; ++c) {
            for (int role : roles)
                QCOMPARE(a.index(row, c).data(role), b.index(row, c).data(role));
        }
    }
    // Whether rows are in order is compared for every column in both directions, so the rows end
    // up in the same order.
    for (int c = 0; c < CdrModel::ColumnCount; ++c) {
        for (const Qt::SortOrder way : {Qt::AscendingOrder, Qt::DescendingOrder})
            QCOMPARE(a.rowsInOrder(c, way), b.rowsInOrder(c, way));
    }
}
} // namespace

void TestDirectoryRules::cdrRowsNamedAgain_data()
{
    QTest::addColumn<QString>("names"); // how the numbers are named now
    QTest::addColumn<int>("column");    // the sort the list shows now
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::newRow("the same names") << "same" << int(CdrModel::StartColumn) << Qt::DescendingOrder;
    QTest::newRow("a contact renamed") << "renamed" << int(CdrModel::StartColumn) << Qt::DescendingOrder;
    QTest::newRow("a contact gone") << "gone" << int(CdrModel::StartColumn) << Qt::DescendingOrder;
    QTest::newRow("a contact renamed, shown by name") << "renamed" << int(CdrModel::NameColumn) << Qt::AscendingOrder;
    QTest::newRow("the same names, shown by name") << "same" << int(CdrModel::NameColumn) << Qt::AscendingOrder;
    QTest::newRow("shown by number now") << "same" << int(CdrModel::NumberColumn) << Qt::DescendingOrder;
    // A column of -1 leaves the rows in the order the records came in.
    QTest::newRow("shown unsorted now") << "renamed" << -1 << Qt::AscendingOrder;
}

// The call history of the records shown, named again after a phone book
// changed, from the rows shown: what a build of the records shows, in the
// same order (equal names as a build leaves them).
void TestDirectoryRules::cdrRowsNamedAgain()
{
    QFETCH(QString, names);
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    Cdr cdr;
    const QStringList numbers{"+39 02 1234567", "201", "333 7654321", "0612345", "202"};
    for (int i = 0; i < 40; ++i) {
        // Every third record is outgoing from 200; the rest come in to 200 from the number.
        const bool in = i % 3 != 0;
        const QString number = numbers.at(i % numbers.size());
        // Hours run from 08 to 17, so several records share a start time and the sort has ties to
        // break.
        const QString time = QStringLiteral("%1 %2:00:00").arg(today).arg(8 + i % 10, 2, 10, QChar('0'));
        cdr << CdrEntry{QString::number(i),
                        in ? number : QStringLiteral("200"),
                        in ? QStringLiteral("200") : number,
                        in && i % 4 == 1 ? QStringLiteral("Chi chiama") : QString(),
                        QString(),
                        in ? "in" : "out",
                        time,
                        i * 7,
                        0,
                        in ? "ANSWER_IN" : "ANSWER_OUT"};
    }
    const auto before = [](const QString &number) {
        if (number == QLatin1String("+39 02 1234567"))
            return QStringLiteral("Anna Verdi");
        if (number == QLatin1String("0612345"))
            return QStringLiteral("Bruno Neri");
        return number == QLatin1String("201") ? QStringLiteral("Zeno Bassi") : QString();
    };
    // In renamed, 201 gets the name 0612345 already has, so equal names test that ties fall as a
    // fresh build leaves them.
    const auto now = [names, before](const QString &number) {
        if (names == "renamed" && number == QLatin1String("+39 02 1234567"))
            return QStringLiteral("Anna Zanetti");
        if (names == "renamed" && number == QLatin1String("201"))
            return QStringLiteral("Bruno Neri"); // the same name as another number's
        if (names == "gone" && number == QLatin1String("0612345"))
            return QString();
        return before(number);
    };
    const QDateTime cut = CdrRules::cutOff(QDateTime::currentDateTime(), 1);
    QScopedPointer<CdrModel> shown(CdrRules::buildModel(cdr, cut, before));
    // The list shown is sorted by start, newest first, before its rows are taken.
    shown->orderRows(CdrModel::StartColumn, Qt::DescendingOrder);

    CdrModel named;
    QAbstractItemModelTester tester(&named, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The rows made for the list are taken, named with the new resolver and sorted by the given
    // column and order.
    named.takeRows(shown->made(), now, column, order);
    QScopedPointer<CdrModel> built(CdrRules::buildModel(cdr, cut, now));
    built->orderRows(column, order);
    // The result must match a fresh build of the records sorted the same way.
    compareCalls(named, *built);
    // The rows shown keep their names.
    QScopedPointer<CdrModel> again(CdrRules::buildModel(cdr, cut, before));
    again->orderRows(CdrModel::StartColumn, Qt::DescendingOrder);
    compareCalls(*shown, *again);
}

void TestDirectoryRules::extenListMadeFromTheListShown_data()
{
    QTest::addColumn<QString>("change");
    // The earlier preparation is reused only when the extensions and the own extension are both
    // unchanged.
    QTest::addColumn<bool>("copied");
    QTest::newRow("the same extensions") << "" << true;
    QTest::newRow("a name changed") << "name" << false;
    QTest::newRow("an extension more") << "more" << false;
    QTest::newRow("another own extension") << "own" << false;
}

// A delivery of the extensions shown is prepared as a copy of what the list
// shown was made of, and makes what a preparation of the delivery makes.
void TestDirectoryRules::extenListMadeFromTheListShown()
{
    QFETCH(QString, change);
    QFETCH(bool, copied);
    // The extensions come unsorted, and 203 is the own one.
    const QList<QPair<QString, QString>> listed{{"201", "Giulia"}, {"205", "Luca"}, {"203", "Sara"}, {"204", "Ada"}};
    const PhoneBookList books{extenBook(listed)};
    const ExtenList::Prepared first = ExtenList::prepare(books, "203");
    QScopedPointer<ExtensionsModel> firstModel(first.model);
    QVERIFY(first.made);
    // The list shown takes its live states: what it was made of stays as made.
    MctiExtenMap map;
    map["201"] = MctiExtenDetails("201", "Giulia Rossi");
    map["201"].blfState = 8;
    // The copy takes the model out of the scoped pointer, so install owns it and its result ends
    // in shownModel.
    ExtenList::Prepared shownParts = first;
    shownParts.model = firstModel.take();
    // install fills the rows with live states from the map and marks 204 as favourite; the
    // prepared parts stay as they were made.
    ExtenList::Rebuild shown =
        ExtenList::install(shownParts, map, "203", "IO", [](const QString &x) { return x == QLatin1String("204"); });
    QScopedPointer<ExtensionsModel> shownModel(shown.model);
    // Row 0 is extension 201, which shows the lamp state the map held.
    QCOMPARE(shownModel->index(0, 1).data(DirRole::Blf).toInt(), 8);

    PhoneBookList delivered{extenBook(listed)};
    QString own = QStringLiteral("203");
    if (change == "name")
        delivered[0].entries[2].firstName = QStringLiteral("Sara Maria");
    else if (change == "more")
        delivered[0].entries << extenBook({{"202", "Piero"}}).entries;
    else if (change == "own")
        own = QStringLiteral("201");
    // The earlier preparation is passed in, so an unchanged delivery can reuse what was made.
    const ExtenList::Prepared next = ExtenList::prepare(delivered, own, first.made);
    QScopedPointer<ExtensionsModel> nextModel(next.model);
    QAbstractItemModelTester tester(nextModel.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The made parts compare equal only in the unchanged case.
    QCOMPARE(next.made == first.made, copied);
    // A preparation without the earlier one is the reference for every part and every cell.
    const ExtenList::Prepared fresh = ExtenList::prepare(delivered, own);
    QScopedPointer<ExtensionsModel> freshModel(fresh.model);
    QCOMPARE(next.ownListed, fresh.ownListed);
    QCOMPARE(next.names, fresh.names);
    QCOMPARE(next.favouriteKeys, fresh.favouriteKeys);
    QCOMPARE(next.records.keys(), fresh.records.keys());
    for (auto it = fresh.records.cbegin(); it != fresh.records.cend(); ++it) {
        const MctiExtenDetails &a = next.records.value(it.key());
        QCOMPARE(a.name, it->name);
        QCOMPARE(a.number, it->number);
        QCOMPARE(a.email, it->email);
        QCOMPARE(a.mobile, it->mobile);
        QCOMPARE(a.company, it->company);
        QCOMPARE(a.blfState, it->blfState);
        QCOMPARE(a.favourite, it->favourite);
    }
    QCOMPARE(nextModel->rowCount(), freshModel->rowCount());
    const QList<int> roles = {Qt::DisplayRole,    Qt::ToolTipRole,   Qt::AccessibleTextRole, DirRole::Extension,
                              DirRole::Blf,       DirRole::Presence, DirRole::Favourite,     DirRole::SearchText,
                              DirRole::FullLabel, DirRole::EntryId,  DirRole::ChildValue};
    for (int row = 0; row < freshModel->rowCount(); ++row) {
        QCOMPARE(nextModel->foldedSearchText(row), freshModel->foldedSearchText(row));
        // The row found for each extension is the same in both models.
        QCOMPARE(nextModel->rowOf(freshModel->extensionAt(row)), freshModel->rowOf(freshModel->extensionAt(row)));
        for (int c = 0; c < ExtensionsModel::ColumnCount; ++c) {
            for (int role : roles)
                QCOMPARE(nextModel->index(row, c).data(role), freshModel->index(row, c).data(role));
        }
        const QModelIndex pa = nextModel->index(row, 0);
        const QModelIndex pb = freshModel->index(row, 0);
        QCOMPARE(nextModel->rowCount(pa), freshModel->rowCount(pb));
        for (int child = 0; child < nextModel->rowCount(pa); ++child) {
            for (int role : roles)
                QCOMPARE(nextModel->index(child, 0, pa).data(role), freshModel->index(child, 0, pb).data(role));
        }
    }
}

void TestDirectoryRules::extenReconcile()
{
    // The map holds 299, which the book lacks, and 202 with live states that the rebuild must
    // keep.
    MctiExtenMap map;
    map.insert("299", MctiExtenDetails("299", "Vecchio"));
    map["202"] = MctiExtenDetails("202", "Luca Rossi");
    map["202"].blfState = 8;
    map["202"].presence = 3;
    const auto favourite = [](const QString &x) { return x == QLatin1String("203"); };
    // 201 is the own extension and "IO" the name given to its record.
    ExtenList::Rebuild r = ExtenList::rebuild({extenBook({{"201", "Giulia"}, {"202", "Luca"}, {"203", "Sara"}})}, map,
                                              "201", "IO", favourite);
    QScopedPointer<ExtensionsModel> model(r.model);
    QAbstractItemModelTester tester(model.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // ownListed is true because 201 is in the book.
    QVERIFY(r.ownListed);
    QCOMPARE(model->rowCount(), 2);                           // no row for the own extension
    QCOMPARE(map.keys(), QStringList({"201", "202", "203"})); // stale 299 gone, own kept
    // The new record for 202 takes over the old record's lamp and presence states.
    QCOMPARE(map["202"].blfState, 8);                         // live state survives
    QCOMPARE(map["202"].presence, 3);
    QCOMPARE(map["202"].name, QStringLiteral("Luca Rossi"));
    // Named anew: the own one and 203 (new), not 202 (same name).
    QCOMPARE(r.renamed, QStringList({"201", "203"}));
    QCOMPARE(r.retired.keys(), QStringList({"202", "299"})); // the records before, for the caller to free
    QVERIFY(map["203"].favourite);
    // Column 7 of row 1 (203) shows F for a favourite, with its tooltip.
    QCOMPARE(model->index(1, 7).data(DirRole::Favourite).toString(), QStringLiteral("F"));
    QCOMPARE(model->index(1, 7).data(Qt::ToolTipRole).toString(), QStringLiteral("Preferito"));
    QCOMPARE(model->index(0, 1).data(DirRole::Blf).toInt(), 8);
    QCOMPARE(model->index(0, 0).data(DirRole::Extension).toString(), QStringLiteral("202"));
    QCOMPARE(model->index(0, 0).data(DirRole::Presence).toInt(), 3);
    // The full label joins "Interno", the extension and the record name.
    QCOMPARE(model->index(0, 0).data(DirRole::FullLabel).toString(), QStringLiteral("Interno 202 Luca Rossi"));
    QCOMPARE(model->rowOf("203"), 1);

    // A later delivery without the own extension keeps (or makes) its record.
    map.remove("201");
    ExtenList::Rebuild r2 = ExtenList::rebuild({extenBook({{"202", "Luca"}})}, map, "201", "IO", favourite);
    // Only the map is checked, so the model is deleted right away.
    delete r2.model;
    QCOMPARE(map.keys(), QStringList({"201", "202"}));
    // The record made for the own extension takes its name from the name argument.
    QCOMPARE(map["201"].name, QStringLiteral("IO"));
}

void TestDirectoryRules::extenStatesTakenAtInstall()
{
    // The rows are prepared away from the map; a status that reaches the map
    // before they are installed is what the new rows show.
    MctiExtenMap map;
    map["202"] = MctiExtenDetails("202", "Luca");
    // The records are prepared without the map, one per listed extension; the own 201 is not
    // listed.
    ExtenList::Prepared prepared = ExtenList::prepare({extenBook({{"202", "Luca"}, {"203", "Sara"}})}, "201");
    QCOMPARE(prepared.records.keys(), QStringList({"202", "203"}));
    BuddyStatus status;
    status.exten = "202";
    status.blfStatus = 8;
    // With no model, the status only updates the map's record.
    ExtenList::applyStatus(map, nullptr, status);
    // A presence set straight into the map is taken at install as well.
    map["202"].presence = 2;
    ExtenList::Rebuild r =
        ExtenList::install(prepared, map, "201", "IO", [](const QString &x) { return x == QLatin1String("203"); });
    QScopedPointer<ExtensionsModel> model(r.model);
    QAbstractItemModelTester tester(model.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 1).data(DirRole::Blf).toInt(), 8);
    QCOMPARE(model->index(0, 0).data(DirRole::Presence).toInt(), 2);
    // 203 received no status, so its lamp state is -1.
    QCOMPARE(model->index(1, 1).data(DirRole::Blf).toInt(), -1);
    QCOMPARE(model->index(1, 7).data(DirRole::Favourite).toString(), QStringLiteral("F"));
    // A row that is not a favourite shows N.
    QCOMPARE(model->index(0, 7).data(DirRole::Favourite).toString(), QStringLiteral("N"));
    QCOMPARE(map.keys(), QStringList({"201", "202", "203"}));
    // The map record's name is the first and last name from the book.
    QCOMPARE(map["203"].name, QStringLiteral("Sara Rossi"));
    QVERIFY(map["203"].favourite);
    // ownListed is false because 201 is not among the listed extensions.
    QVERIFY(!r.ownListed);
}

void TestDirectoryRules::extenStatesTakenAfterReconcile()
{
    // Installed in two steps: a status that reaches the map between the
    // reconciling and the rows' live states is what the new rows show; an
    // extension no longer listed is gone from the map after the first step.
    MctiExtenMap map;
    map["202"] = MctiExtenDetails("202", "Luca");
    map["209"] = MctiExtenDetails("209", "Gone");
    ExtenList::Prepared prepared = ExtenList::prepare({extenBook({{"202", "Luca"}, {"203", "Sara"}})}, "201");
    const auto favourite = [](const QString &x) { return x == QLatin1String("203"); };
    // reconcile moves the model out of the prepared parts and brings the map in line with the
    // list, without copying live states yet.
    ExtenList::Rebuild r = ExtenList::reconcile(prepared, map, "201", "IO", favourite);
    QScopedPointer<ExtensionsModel> model(r.model);
    QVERIFY(!prepared.model);
    QCOMPARE(map.keys(), QStringList({"201", "202", "203"}));
    BuddyStatus status;
    status.exten = "203";
    status.blfStatus = 8;
    // known is true because reconcile has already added 203 to the map.
    QVERIFY(ExtenList::applyStatus(map, nullptr, status).known);
    // takeLiveStates copies the map's current lamp and presence states, and the favourites, into
    // the rows.
    ExtenList::takeLiveStates(model.data(), map, favourite);
    QAbstractItemModelTester tester(model.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(1, 1).data(DirRole::Blf).toInt(), 8);
    // 202's record had no lamp state, so its row shows -1.
    QCOMPARE(model->index(0, 1).data(DirRole::Blf).toInt(), -1);
    QCOMPARE(model->index(1, 7).data(DirRole::Favourite).toString(), QStringLiteral("F"));
}

void TestDirectoryRules::extenLiveStatus_data()
{
    QTest::addColumn<int>("oldBlf");
    QTest::addColumn<int>("newBlf");
    QTest::addColumn<int>("presence");
    QTest::addColumn<bool>("ringingChanged");
    QTest::addColumn<QString>("presenceText");
    // ringingChanged is expected exactly in the rows named for ringing starting or ending;
    // presence 42 is out of range, and -1 is the row with no chat.
    QTest::newRow("ringing ends") << 8 << 0 << 2 << true << "kept";
    QTest::newRow("ringing starts") << 0 << 9 << 0 << true << "kept";
    QTest::newRow("in use to busy") << 2 << 1 << 5 << false << "kept";
    QTest::newRow("no chat") << 2 << 1 << -1 << false << "kept";
    QTest::newRow("presence out of range shown offline") << 0 << 1 << 42 << false << "Offline";
}

void TestDirectoryRules::extenLiveStatus()
{
    QFETCH(int, oldBlf);
    QFETCH(int, newBlf);
    QFETCH(int, presence);
    QFETCH(bool, ringingChanged);
    QFETCH(QString, presenceText);
    MctiExtenMap map;
    // An empty favourite function marks no row.
    ExtenList::Rebuild r = ExtenList::rebuild({extenBook({{"202", "Luca"}})}, map, "201", "IO", {});
    QScopedPointer<ExtensionsModel> model(r.model);
    QAbstractItemModelTester tester(model.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The old state goes straight into the map, without telling the model.
    map["202"].blfState = oldBlf;
    // The presence is set on the model beforehand, so applyStatus must leave it alone.
    model->setData(model->index(0, 0), presence, DirRole::Presence);
    // The spy starts after this setup, so it counts only what applyStatus reports.
    QSignalSpy changed(model.data(), &QAbstractItemModel::dataChanged);
    BuddyStatus status;
    status.exten = "202";
    status.blfStatus = newBlf;
    // The row is found through the model, its lamp is changed, and the map's record is updated.
    const ExtenList::StatusChange change = ExtenList::applyStatus(map, model.data(), status);
    QVERIFY(change.known && change.rowFound && change.blfChanged);
    QCOMPARE(change.ringingChanged, ringingChanged);
    QCOMPARE(model->index(0, 1).data(DirRole::Blf).toInt(), newBlf);
    // The lamp cell's text is the translated name of the new state.
    QCOMPARE(model->index(0, 1).data().toString(), MPGUI::translateBlfStatus(CTILIB::BlfStatus(newBlf)));
    QCOMPARE(map["202"].blfState, newBlf);
    QCOMPARE(changed.count(), 1); // lamp and accessible text, one row
    // The presence cell keeps a valid presence and shows only a bad one offline.
    QCOMPARE(model->index(0, 0).data(DirRole::Presence).toInt(), presence);
    const QString tip = model->index(0, 0).data(Qt::ToolTipRole).toString();
    if (presenceText == QLatin1String("kept"))
        QCOMPARE(tip, MPGUI::translatePresenceStatus(CTILIB::ChatPresence(presence)));
    else
        QCOMPARE(tip, MPGUI::translatePresenceStatus(CTILIB::ChatPresence(-1)));

    // Accounts only: record changes, the model is not touched.
    status.accounts = QStringList{"sip:202"};
    // The lamp state equals what the record holds, so only the accounts change; rowFound false
    // means the model was not looked up.
    const ExtenList::StatusChange accounts = ExtenList::applyStatus(map, model.data(), status);
    QVERIFY(accounts.accountsChanged && !accounts.blfChanged && !accounts.rowFound);
    // An unknown extension is ignored.
    status.exten = "999";
    // An extension absent from the map is reported unknown and changes nothing.
    QVERIFY(!ExtenList::applyStatus(map, model.data(), status).known);
}

// A batch of live changes (a status map) is told to the views once, as the
// cells between the first and the last changed; a batch that changes nothing
// tells nothing.
void TestDirectoryRules::extenLiveChangesInABatch()
{
    MctiExtenMap map;
    ExtenList::Rebuild r = ExtenList::rebuild(
        {extenBook({{"202", "Luca"}, {"203", "Sara"}, {"204", "Gino"}, {"205", "Ada"}})}, map, "201", "IO", {});
    QScopedPointer<ExtensionsModel> model(r.model);
    QAbstractItemModelTester tester(model.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(model.data(), &QAbstractItemModel::dataChanged);
    {
        // While the batch object lives, changes are gathered; its destruction sends them out as
        // one signal.
        const ExtensionsModel::LiveBatch batch(model.data());
        // Presence in row 1 and lamp in row 2 give one range from (1, PresenceColumn) to (2,
        // BlfColumn).
        model->setPresence(1, 3);
        model->setBlf(2, 8);
        QCOMPARE(changed.count(), 0);
    }
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model->index(1, ExtensionsModel::PresenceColumn));
    QCOMPARE(changed.first().at(1).toModelIndex(), model->index(2, ExtensionsModel::BlfColumn));
    QCOMPARE(model->index(1, 0).data(DirRole::Presence).toInt(), 3);
    QCOMPARE(model->index(2, 1).data(DirRole::Blf).toInt(), 8);
    {
        const ExtensionsModel::LiveBatch batch(model.data());
        // Setting the same value again changes nothing, so the batch sends nothing.
        model->setBlf(2, 8);
    }
    QCOMPARE(changed.count(), 1);
    // Outside a batch each change is told at once.
    model->setBlf(3, 2);
    QCOMPARE(changed.count(), 2);
}

DESKLINE_TEST_MAIN(TestDirectoryRules)
#include "tst_rules.moc"
