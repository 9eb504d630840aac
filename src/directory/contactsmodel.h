// The phone book as the contacts view shows it: one compact record per
// contact with its number and address child rows, the item roles answered
// from the record. Built whole on a worker (rows already in the order of the
// list's initial sort, search texts prepared), then swapped in on the GUI
// thread; each row's place in the order of every other sortable column is
// found on a worker once the list is shown (findPlacesLater()). The contact
// add, edit and delete flows change single rows. A sort by a column puts the
// rows in that order from the places prepared, in one pass without
// comparing a text (when they are not known, after a row was added or
// changed here, they are found again first).
#pragma once

#include "ctilibtypes.h"
#include "twolevelmodel.h"
#include "wordfilterproxymodel.h"

#include <QFutureWatcher>
#include <QStringList>
#include <QVector>

#include <memory>

class ContactNumberIndex;
struct ContactNumbers;
struct ContactRowRoom;
class KeptTexts;

class ContactsModel : public TwoLevelModel, public PreparedRowTexts
{
    Q_OBJECT
    struct Row;

public:
    enum Column { KindColumn = 0, FirstNameColumn, LastNameColumn, CompanyColumn, DepartmentColumn, ColumnCount };

    explicit ContactsModel(QObject *parent = nullptr);

    // Appends the contacts of the books in order (same as appendContact for
    // each entry), then orders the rows as the list's sort by `column` in
    // `order` does (by default its initial sort, by last name), so that the
    // view shows them as they stand.
    // With `numbers` (collected from the same books): the rows take their
    // cleaned numbers from there, shared with the number index, and their
    // order too when it was found beside them for `column`.
    void buildFrom(const PhoneBookList &books, int column = LastNameColumn, Qt::SortOrder order = Qt::AscendingOrder,
                   ContactNumbers *numbers = nullptr);

    // Whether the rows can be put in the order of `column`'s texts.
    static bool sortsBy(int column) { return column > KindColumn && column < ColumnCount; }
    // Each entry of the books (in their order) by its place in the order of
    // `column`'s texts, as buildFrom() of those books into an empty model
    // finds it: equal texts share a place.
    static QVector<int> placesOfEntries(const PhoneBookList &books, int column);
    // Room for `count` rows of buildFrom() into an empty model, laid out:
    // tens of thousands of records take a while to set up.
    static std::shared_ptr<ContactRowRoom> layOutRows(int count);

    // One contact row; `confirmed` false for a row added here and not yet
    // seen in a phone book from the PBX. Returns the row.
    int appendContact(const PhoneBookEntry &entry, const QString &source, const QString &visibility,
                      bool confirmed = true);
    // Replaces the entry of a row (its numbers and texts with it).
    bool replaceContact(int row, const PhoneBookEntry &entry);
    bool removeContact(int row);
    void clear();

    // The rows as they stand, shared with the model (nothing is copied when
    // it is taken): a worker reads it while the model goes on changing.
    class Snapshot
    {
    public:
        // The contacts of the rows whose book is of one of `kinds`, as books
        // (one per source and visibility, in the rows' order).
        PhoneBookList books(CTILIB::PhonebookTypeFlags kinds) const;
        // The identifiers of those rows not yet seen in a phone book from the PBX.
        QStringList unconfirmedIds(CTILIB::PhonebookTypeFlags kinds) const;
        // True when the rows are the contacts of `books` as they came from
        // the PBX in the build of the model, none of them changed, added or
        // removed here since, and every contact of the books is one of them:
        // a model built from the books would show the same.
        bool holds(const PhoneBookList &books) const;

        // What a delivery of `books` can keep of the rows: the row made from
        // the entry at the same place of the books the model was built from,
        // where it is still as it came and the entry is the same. The entries
        // are compared in ranges side by side.
        struct Kept {
            // Per entry of the books, in their order: the row made from the
            // entry at its place before (-1: none, or changed here since), and
            // whether that row holds the entry as it comes.
            QVector<int> from;
            QVector<bool> same;
            int count = 0; // entries whose row is kept
            // Every row was made from the books the model was built from, none
            // of them changed, added or removed here since.
            bool whole = false;
            // The rows are the books' contacts as they come: nothing to build.
            bool all = false;
        };
        Kept kept(const PhoneBookList &books) const;

        // The number index of `books`, from `before`, the index of the books
        // the rows were built from (as buildContactsModel() made it): the
        // numbers of the entries not kept, and of the rows that go, are
        // indexed again, the first contact listing a number naming it.
        // Only for rows kept `whole`; empty otherwise.
        ContactNumberIndex numberIndex(const ContactNumberIndex &before, const Kept &kept,
                                       const PhoneBookList &books) const;

    private:
        friend class ContactsModel;
        QVector<Row> rows;
        // The rows as shown, by record, while they stand in the order the
        // build of the model left them in by `orderColumn` (equal texts in
        // the books' order); empty once sorted otherwise here.
        QVector<int> shownOrder;
        int orderColumn = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        QVector<int> places[ColumnCount];
        int builtFrom = 0;
    };
    Snapshot snapshot() const;
    // Builds the model of `books` (into an empty model, as buildFrom() does),
    // taking over the rows of `shown` that `kept` found still as they come
    // and making the others; the rows stand in the order of the list's sort
    // by `column` in `order`, the places of the other columns are taken over
    // where the texts allow it. A delivery with a few contacts changed costs
    // a copy of the rows kept instead of a build of them all.
    void buildKeeping(const Snapshot &shown, const Snapshot::Kept &kept, const PhoneBookList &books,
                      int column = LastNameColumn, Qt::SortOrder order = Qt::AscendingOrder);
    // The kind of phone book a source names: the PBX's own (shared and
    // personal) or an outside address book; none for other sources.
    static CTILIB::PhonebookTypeFlag bookKind(const QString &source);

    // The row of the contact with that identifier, -1 when none.
    int rowOfEntry(const QString &id) const;
    const PhoneBookEntry *entryAt(int row) const;

    // PreparedRowTexts: the folded search text, the cell texts, and the
    // order buildFrom() left the rows in, while they keep it.
    const QString &foldedSearchText(int row) const override;
    const QString &sortText(int row, int column) const override;
    bool rowsInOrder(int column, Qt::SortOrder order) const override;
    QVector<QString> foldedSearchTexts() const override;
    bool sortsItsRows() const override { return true; }
    QVector<int> rowsSortedFrom() const override { return sortedRows; }

    // Puts the rows in the order of a stable sort of `column`'s texts in
    // `order` (rows with the same text keep the order they stand in), as
    // one layout change. The kind column has no text: nothing moves.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Finds, on a worker, the places of the columns whose places are not
    // known, from the records as they are now; they are taken in when found,
    // unless a record was added, changed or removed meanwhile. A sort that
    // comes first finds its column's places itself. GUI thread.
    void findPlacesLater();
    bool isFindingPlaces() const { return placesWatcher != nullptr; }
    // Whether the places of `column` are known (a sort by it is one pass).
    bool hasPlaces(int column) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    int topRowCount() const override { return storedAt.size(); }
    int topColumnCount() const override { return ColumnCount; }
    // From a compact array: the view asks it of every row at each layout.
    int childRowCount(int row) const override { return childCounts.at(row); }

private:
    friend struct ContactRowRoom;
    // `count` records set up in `rows`, their memory in place.
    static void layOut(QVector<Row> &rows, int count);
    struct Child {
        QString value;         // cleaned number, address, or "" for other kinds
        qint8 kind = -1;       // NumberKind, -1 without one
        bool searched = false; // a phone number or address: part of the search text
    };
    struct Row {
        PhoneBookEntry entry;
        QString source;
        QString visibility;
        QString cells[ColumnCount]; // column texts, trimmed (cell 0 unused)
        QString folded;             // search text, case-folded
        QVector<Child> children;
        // Where its contact stood in the books the model was built from;
        // -1 for a row added or changed here since.
        int delivered = -1;
        bool personal = false;
        bool confirmed = true;
    };
    static QString cellText(const PhoneBookEntry &entry, int column);
    // The row keeps copies of the entry's texts made by `texts` (see
    // KeptTexts); `cleaned`: the entry's phone numbers already cleaned (and
    // copied), in their order.
    static Row makeRow(const PhoneBookEntry &entry, const QString &source, const QString &visibility, KeptTexts &texts,
                       const QString *cleaned = nullptr);
    static QString searchText(const Row &row);
    QVariant topData(const Row &row, int column, int role) const;
    QVariant childData(const Child &child, int role) const;

    // Whether rows a and b stand in the order of the build's sort.
    bool inOrder(const Row &a, const Row &b) const;
    // Each record's place in the order of `column`'s texts, by where the
    // record lies in `rows`: found again from the texts when not known.
    const QVector<int> &placesIn(int column);
    void forgetPlaces();
    // Puts the rows `built` in place of the model's in one reset: `at` where
    // each row shown lies among them, `known` each column's places found with
    // them, `sortedBy` the column they stand sorted by (-1 none) and `from`
    // the entries of the books they were made of. Takes the vectors' contents.
    void install(QVector<Row> &built, QVector<int> &at, QVector<int> (&known)[ColumnCount], int sortedBy,
                 Qt::SortOrder sortOrder, int from);

    // The row's record, wherever a sort left it.
    const Row &record(int row) const { return rows.at(storedAt.at(row)); }
    Row &record(int row) { return rows[storedAt.at(row)]; }

    QVector<Row> rows;                // the records, in the order they were made
    QVector<int> storedAt;            // where each row's record lies in `rows`
    QVector<QString> folded;          // the rows' search texts, shared with searches on workers
    QVector<int> childCounts;         // the rows' child row counts
    int orderColumn = LastNameColumn; // the rows stand in this column's order, -1 when not
    Qt::SortOrder order = Qt::AscendingOrder;
    // The rows stand as a build left them: equal texts of orderColumn in the
    // order of the books built from.
    bool builtOrder = false;
    int builtFrom = 0; // the entries of the books the rows were built from
    // Each record's place in the order of a column's texts (equal texts,
    // equal places): the sorted column's made with the records, the others'
    // by findPlacesLater(); empty for column 0, and once a record is added or
    // changed here until a sort needs them.
    QVector<int> places[ColumnCount];
    struct FoundPlaces {
        QVector<int> places[ColumnCount];
    };
    QFutureWatcher<FoundPlaces> *placesWatcher = nullptr;
    quint64 recordsChanged = 0; // counts the changes of the records
    // Room for the sort's counting and its order, kept from one sort to the next.
    QVector<int> sortCounts, sortedRows;
};
