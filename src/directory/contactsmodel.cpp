#include "contactsmodel.h"

#include "base/mpguilabels.h"
#include "contactrows.h"
#include "directoryroles.h"
#include "framework/bulkmemory.h"
#include "framework/parallelranges.h"
#include "searchwords.h"

#include <QCoreApplication>
#include <QHash>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <numeric>
#include <vector>

namespace
{
const char *const Headers[ContactsModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("MPGui", "T"), QT_TRANSLATE_NOOP("MPGui", "Nome"), QT_TRANSLATE_NOOP("MPGui", "Cognome"),
    QT_TRANSLATE_NOOP("MPGui", "Azienda"), QT_TRANSLATE_NOOP("MPGui", "Reparto")};

} // namespace

ContactsModel::ContactsModel(QObject *parent) : TwoLevelModel(parent) {}

// The text a cell of the row of `entry` shows in `column`.
QString ContactsModel::cellText(const PhoneBookEntry &entry, int column)
{
    switch (column) {
    case FirstNameColumn:
        return entry.firstName.trimmed();
    case LastNameColumn:
        return entry.lastName.trimmed();
    case CompanyColumn:
        return entry.company.trimmed();
    case DepartmentColumn:
        return entry.department.trimmed();
    default:
        return QString();
    }
}

// Every field of an entry is copied below: one added to the record must be too.
static_assert(sizeof(PhoneBookEntry) == sizeof(QList<ContactEntry>) + 12 * sizeof(QString) + sizeof(qint64),
              "makeRow() keeps a copy of every field of PhoneBookEntry");

ContactsModel::Row ContactsModel::makeRow(const PhoneBookEntry &entry, const QString &source, const QString &visibility,
                                          KeptTexts &texts, const QString *cleaned)
{
    Row row;
    PhoneBookEntry &kept = row.entry;
    kept.firstName = texts.shared(entry.firstName);
    kept.lastName = KeptTexts::own(entry.lastName);
    kept.displayName = KeptTexts::own(entry.displayName);
    kept.company = texts.shared(entry.company);
    kept.department = texts.shared(entry.department);
    kept.jobTitle = texts.shared(entry.jobTitle);
    kept.id = KeptTexts::own(entry.id);
    kept.lastModified = entry.lastModified;
    row.source = texts.shared(source);
    row.visibility = texts.shared(visibility);
    row.personal = source == QLatin1String("velora") && visibility == QLatin1String("Private");
    for (int column = FirstNameColumn; column < ColumnCount; ++column)
        row.cells[column] = cellText(kept, column);
    kept.contacts.reserve(entry.contacts.size());
    row.children.reserve(entry.contacts.size());
    for (const ContactEntry &field : entry.contacts) {
        ContactEntry copy{texts.shared(field.kind), texts.shared(field.subtype), QString(), field.preferred};
        Child child;
        if (field.kind == QLatin1String("phone")) {
            QString number = cleaned ? *cleaned++ : DirectoryModels::cleanPhoneNumber(field.value);
            if (number.constData() == field.value.constData())
                number = KeptTexts::own(number);
            // A number received without separators is the cleaned one.
            copy.value = number == field.value ? number : KeptTexts::own(field.value);
            child.value = number;
            child.searched = true;
            const QString &sub = field.subtype;
            if (sub == QLatin1String("main") || sub == QLatin1String("work") || sub == QLatin1String("home"))
                child.kind = NumberKind::Fixed;
            else if (sub == QLatin1String("mobile") || sub == QLatin1String("work_mobile"))
                child.kind = NumberKind::Mobile;
            else if (sub == QLatin1String("exten"))
                child.kind = NumberKind::Extension;
        } else {
            copy.value = KeptTexts::own(field.value);
            if (field.kind == QLatin1String("email")) {
                child.value = copy.value;
                child.searched = true;
                child.kind = NumberKind::Email;
            }
        }
        kept.contacts.append(copy);
        row.children.append(child);
    }
    // A summary field that repeats one of the contact's numbers or addresses
    // shares its text: a long phone book holds each once.
    const QString *summaries[] = {&entry.email, &entry.extension, &entry.phone, &entry.mobile, &entry.home};
    QString *keptSummaries[] = {&kept.email, &kept.extension, &kept.phone, &kept.mobile, &kept.home};
    for (int i = 0; i < 5; ++i) {
        const QString &summary = *summaries[i];
        if (summary.isEmpty())
            continue;
        const auto same = std::find_if(kept.contacts.cbegin(), kept.contacts.cend(),
                                       [&summary](const ContactEntry &field) { return field.value == summary; });
        *keptSummaries[i] = same != kept.contacts.cend() ? same->value : KeptTexts::own(summary);
    }
    row.folded = SearchWords::folded(searchText(row));
    return row;
}

// The words joined with single blanks: the four name texts as received,
// then every phone number (cleaned) and address.
QString ContactsModel::searchText(const Row &row)
{
    const PhoneBookEntry &e = row.entry;
    int size = e.firstName.size() + e.lastName.size() + e.company.size() + e.department.size() + 3;
    for (const Child &child : row.children)
        size += child.searched ? child.value.size() + 1 : 0;
    QString text;
    text.reserve(size);
    text.append(e.firstName).append(QLatin1Char(' ')).append(e.lastName).append(QLatin1Char(' '));
    text.append(e.company).append(QLatin1Char(' ')).append(e.department);
    for (const Child &child : row.children) {
        if (child.searched)
            text.append(QLatin1Char(' ')).append(child.value);
    }
    return text;
}

namespace
{
// The permutation that orders `keys` stably as QString::compare() does
// (UTF-16 units in turn, the shorter text first). Each text's first sixteen
// units are packed into four numbers that sit together in one array: most
// comparisons (names, numbers) are settled there without reaching the texts.
QVector<int> stableOrder(const QVector<QString> &keys)
{
    constexpr int Words = 4; // of four units each
    struct Key {
        quint64 units[Words] = {}; // the first unit in the top bits of the first
        int index = 0;
    };
    const int n = keys.size();
    std::vector<Key> sorted(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QString &text = keys.at(i);
        const ushort *units = text.utf16();
        const int size = qMin(text.size(), Words * 4);
        Key &k = sorted[size_t(i)];
        for (int u = 0; u < size; ++u)
            k.units[u / 4] |= quint64(units[u]) << (48 - 16 * (u % 4));
        k.index = i;
    }
    // Equal packed units with a unit 0 among them may still differ in the
    // texts (a unit 0 and the end of a shorter text look alike): those, and
    // texts longer than sixteen units, are compared whole.
    std::sort(sorted.begin(), sorted.end(), [&keys](const Key &a, const Key &b) {
        for (int w = 0; w < Words; ++w) {
            if (a.units[w] != b.units[w])
                return a.units[w] < b.units[w];
        }
        const int c = keys.at(a.index).compare(keys.at(b.index));
        return c != 0 ? c < 0 : a.index < b.index;
    });
    QVector<int> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = sorted[size_t(i)].index;
    return out;
}

// Each text's place in the ascending order of `keys`: equal texts share a
// place, and a text that sorts after another has a greater one.
QVector<int> placesOf(const QVector<QString> &keys)
{
    const QVector<int> sorted = stableOrder(keys);
    QVector<int> places(keys.size());
    int place = 0;
    for (int at = 0; at < sorted.size(); ++at) {
        if (at > 0 && keys.at(sorted.at(at)) != keys.at(sorted.at(at - 1)))
            ++place;
        places[sorted.at(at)] = place;
    }
    return places;
}

// The order of a stable sort of items by their places, in `order`, into
// `sorted` (the item each position takes): items with the same place keep
// the order they are in. One pass to count the places, one to lay the items
// out; `counts` is room for the counting.
template <typename PlaceOf>
void orderByPlaces(int count, const PlaceOf &placeOf, Qt::SortOrder order, QVector<int> &counts, QVector<int> &sorted)
{
    int places = 0;
    for (int i = 0; i < count; ++i)
        places = qMax(places, placeOf(i) + 1);
    counts.fill(0, places);
    for (int i = 0; i < count; ++i)
        ++counts[placeOf(i)];
    // Where the first item of each place goes.
    int at = 0;
    for (int p = 0; p < places; ++p) {
        const int place = order == Qt::AscendingOrder ? p : places - 1 - p;
        const int items = counts.at(place);
        counts[place] = at;
        at += items;
    }
    sorted.resize(count);
    for (int i = 0; i < count; ++i)
        sorted[counts[placeOf(i)]++] = i;
}

// Puts each of `arrays` in the order `sorted` gives (position `at` takes the
// element at sorted[at]) in place, cycle by cycle: no array is copied.
template <typename... Arrays> void permuteInPlace(const QVector<int> &sorted, Arrays &...arrays)
{
    const int n = sorted.size();
    std::vector<bool> placed(size_t(n), false);
    for (int start = 0; start < n; ++start) {
        if (placed[size_t(start)] || sorted.at(start) == start)
            continue;
        int at = start;
        for (int from = sorted.at(at); from != start; from = sorted.at(at)) {
            (std::swap(arrays[at], arrays[from]), ...);
            placed[size_t(at)] = true;
            at = from;
        }
        placed[size_t(at)] = true;
    }
}
} // namespace

// The rows of a build, made in place by ranges side by side.
struct ContactRowRoom {
    QVector<ContactsModel::Row> rows;
};

void ContactsModel::layOut(QVector<Row> &rows, int count)
{
    rows.reserve(count);
    BulkMemory::populate(rows.data(), sizeof(Row) * size_t(count));
    rows.resize(count);
}

std::shared_ptr<ContactRowRoom> ContactsModel::layOutRows(int count)
{
    auto room = std::make_shared<ContactRowRoom>();
    layOut(room->rows, count);
    return room;
}

QVector<int> ContactsModel::placesOfEntries(const PhoneBookList &books, int column)
{
    int count = 0;
    for (const PhoneBook &book : books)
        count += book.entries.size();
    QVector<QString> keys;
    keys.reserve(count);
    for (const PhoneBook &book : books) {
        for (const PhoneBookEntry &entry : book.entries)
            keys.append(cellText(entry, column));
    }
    return placesOf(keys);
}

void ContactsModel::buildFrom(const PhoneBookList &books, int column, Qt::SortOrder sortOrder, ContactNumbers *numbers)
{
    // The rows there are, then the books' entries, in this order.
    struct Source {
        const PhoneBookEntry *entry;
        const PhoneBook *book;
    };
    const int kept = storedAt.size();
    std::vector<Source> sources;
    for (const PhoneBook &book : books) {
        for (const PhoneBookEntry &entry : book.entries)
            sources.push_back({&entry, &book});
    }
    const int total = kept + int(sources.size());
    // The records of a large book are laid out on a pool thread while the
    // order is found, unless that was done beside collecting the numbers.
    QVector<Row> built;
    QFuture<void> laidOut;
    if (numbers && numbers->room && numbers->room->rows.size() == total) {
        built = std::move(numbers->room->rows);
        numbers->room.reset();
    } else if (Parallel::rangeCount(total) > 1) {
        laidOut = QtConcurrent::run(QThreadPool::globalInstance(), [&built, total] { layOut(built, total); });
    } else {
        layOut(built, total);
    }
    // Each row's place in the order of the sorted column's texts, by the
    // same comparison the list's sort uses. The other columns' places are
    // found once the list is shown (findPlacesLater()): only a later sort
    // needs them.
    const bool sortable = sortsBy(column);
    QVector<int> sortPlaces;
    if (sortable && kept == 0 && numbers && numbers->placesColumn == column &&
        numbers->places.size() == int(sources.size())) {
        sortPlaces = std::move(numbers->places);
        numbers->placesColumn = -1;
    } else if (sortable) {
        QVector<QString> keys;
        keys.reserve(total);
        for (int i = 0; i < kept; ++i)
            keys.append(record(i).cells[column]);
        for (const Source &source : sources)
            keys.append(cellText(*source.entry, column));
        sortPlaces = placesOf(keys);
    }
    // Stable: rows with the same text keep the order they came in. The
    // order is found first and the rows are made in it.
    QVector<int> sorted;
    if (sortable) {
        QVector<int> counts;
        orderByPlaces(
            total, [&sortPlaces](int i) { return sortPlaces.at(i); }, sortOrder, counts, sorted);
    } else {
        sorted.resize(total);
        std::iota(sorted.begin(), sorted.end(), 0);
    }
    // The rows are made in ranges of the order side by side: a phone book of
    // tens of thousands of contacts is otherwise the longest wait between its
    // delivery and the list showing it. Each range keeps copies of its own
    // recurring texts; the first shares those of the number index.
    laidOut.waitForFinished();
    Row *const out = built.data();
    Row *const previous = rows.data();
    // Numbers collected from other books are not these rows'.
    const bool collected = numbers && numbers->firstOf.size() == int(sources.size()) + 1;
    QVector<Parallel::Range> ranges = Parallel::split(total);
    const auto makeRange = [&](const Parallel::Range &range) {
        KeptTexts ownTexts;
        KeptTexts &texts = collected && range.begin == 0 ? numbers->texts : ownTexts;
        for (int at = range.begin; at < range.end; ++at) {
            const int i = sorted.at(at);
            if (i < kept) {
                out[at] = std::move(previous[storedAt.at(i)]);
                out[at].delivered = -1;
            } else {
                const int entry = i - kept;
                const Source &source = sources[size_t(entry)];
                const QString *cleaned =
                    collected ? numbers->cleaned.constData() + numbers->firstOf.at(entry) : nullptr;
                out[at] = makeRow(*source.entry, source.book->source, source.book->visibility, texts, cleaned);
                out[at].delivered = entry;
            }
        }
    };
    Parallel::run(ranges, makeRange);
    QVector<QString> builtFolded;
    builtFolded.reserve(built.size());
    QVector<int> builtCounts;
    builtCounts.reserve(built.size());
    for (const Row &r : qAsConst(built)) {
        builtFolded.append(r.folded);
        builtCounts.append(r.children.size());
    }
    QVector<int> builtAt(total);
    std::iota(builtAt.begin(), builtAt.end(), 0);
    // The records lie in the order they were made in.
    QVector<int> builtPlaces;
    if (sortable) {
        builtPlaces.resize(total);
        for (int at = 0; at < total; ++at)
            builtPlaces[at] = sortPlaces.at(sorted.at(at));
    }
    beginResetModel();
    rows.swap(built);
    storedAt.swap(builtAt);
    folded.swap(builtFolded);
    childCounts.swap(builtCounts);
    orderColumn = sortable ? column : -1;
    order = sortOrder;
    forgetPlaces();
    if (sortable)
        places[column].swap(builtPlaces);
    endResetModel();
}

int ContactsModel::appendContact(const PhoneBookEntry &entry, const QString &source, const QString &visibility,
                                 bool confirmed)
{
    const int at = storedAt.size();
    beginInsertRows(QModelIndex(), at, at);
    KeptTexts texts;
    rows.append(makeRow(entry, source, visibility, texts));
    rows.last().confirmed = confirmed;
    storedAt.append(rows.size() - 1);
    folded.append(rows.last().folded);
    childCounts.append(rows.last().children.size());
    if (at > 0 && !inOrder(record(at - 1), record(at)))
        orderColumn = -1;
    forgetPlaces();
    endInsertRows();
    return at;
}

bool ContactsModel::replaceContact(int row, const PhoneBookEntry &entry)
{
    if (row < 0 || row >= storedAt.size())
        return false;
    const Row &old = record(row);
    KeptTexts texts;
    Row next = makeRow(entry, old.source, old.visibility, texts);
    next.confirmed = old.confirmed;
    const QModelIndex parent = index(row, 0);
    // The child rows go and come back: their number may have changed.
    if (!old.children.isEmpty()) {
        beginRemoveRows(parent, 0, old.children.size() - 1);
        record(row).children.clear();
        childCounts[row] = 0;
        endRemoveRows();
    }
    const QVector<Child> children = next.children;
    next.children.clear();
    if (orderColumn >= 0 && next.cells[orderColumn] != record(row).cells[orderColumn])
        orderColumn = -1;
    record(row) = next;
    folded[row] = next.folded;
    forgetPlaces();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    if (!children.isEmpty()) {
        beginInsertRows(parent, 0, children.size() - 1);
        record(row).children = children;
        childCounts[row] = children.size();
        endInsertRows();
    }
    return true;
}

bool ContactsModel::removeContact(int row)
{
    if (row < 0 || row >= storedAt.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    const int stored = storedAt.at(row);
    rows.remove(stored);
    for (QVector<int> &known : places) {
        if (!known.isEmpty())
            known.remove(stored);
    }
    ++recordsChanged; // places being found are of the records before
    storedAt.remove(row);
    for (int &at : storedAt) {
        if (at > stored)
            --at;
    }
    folded.remove(row);
    childCounts.remove(row);
    endRemoveRows();
    // Child indexes name their parent by row: those under the rows that
    // moved up follow them.
    const QModelIndexList kept = persistentIndexList();
    for (const QModelIndex &idx : kept) {
        if (idx.internalId() != TopLevel && int(idx.internalId() - 1) > row)
            changePersistentIndex(idx, createIndex(idx.row(), 0, idx.internalId() - 1));
    }
    return true;
}

void ContactsModel::clear()
{
    beginResetModel();
    rows.clear();
    storedAt.clear();
    folded.clear();
    childCounts.clear();
    orderColumn = LastNameColumn;
    order = Qt::AscendingOrder;
    forgetPlaces();
    endResetModel();
}

CTILIB::PhonebookTypeFlag ContactsModel::bookKind(const QString &source)
{
    if (source == QLatin1String("velora"))
        return CTILIB::PhonebookPbx;
    if (source == QLatin1String("outlook"))
        return CTILIB::PhonebookExternal;
    return CTILIB::PhonebookNone;
}

ContactsModel::Snapshot ContactsModel::snapshot() const
{
    Snapshot taken;
    taken.rows = rows;
    return taken;
}

PhoneBookList ContactsModel::Snapshot::books(CTILIB::PhonebookTypeFlags kinds) const
{
    PhoneBookList out;
    for (const Row &row : rows) {
        if (!(kinds & bookKind(row.source)))
            continue;
        auto book = std::find_if(out.begin(), out.end(), [&row](const PhoneBook &b) {
            return b.source == row.source && b.visibility == row.visibility;
        });
        if (book == out.end()) {
            out.append(PhoneBook{{}, row.source, row.visibility, QString()});
            book = out.end() - 1;
        }
        book->entries.append(row.entry);
    }
    return out;
}

QStringList ContactsModel::Snapshot::unconfirmedIds(CTILIB::PhonebookTypeFlags kinds) const
{
    QStringList ids;
    for (const Row &row : rows) {
        if (!row.confirmed && (kinds & bookKind(row.source)))
            ids.append(row.entry.id);
    }
    return ids;
}

bool ContactsModel::Snapshot::holds(const PhoneBookList &books) const
{
    std::vector<std::pair<const PhoneBookEntry *, const PhoneBook *>> delivered;
    for (const PhoneBook &book : books) {
        for (const PhoneBookEntry &entry : book.entries)
            delivered.emplace_back(&entry, &book);
    }
    if (size_t(rows.size()) != delivered.size())
        return false;
    std::vector<bool> seen(delivered.size(), false);
    for (const Row &row : rows) {
        const int at = row.delivered;
        if (at < 0 || size_t(at) >= delivered.size() || seen[size_t(at)] || !row.confirmed)
            return false;
        seen[size_t(at)] = true;
    }
    // The texts are compared in ranges of the rows side by side: a periodic
    // refresh compares the whole phone book, a delivery with a change until
    // it meets it. Every range stops once one has found a difference.
    std::atomic<bool> differs{false};
    QVector<Parallel::Range> ranges = Parallel::split(rows.size());
    const auto compare = [&](const Parallel::Range &range) {
        for (int i = range.begin; i < range.end; ++i) {
            if ((i & 255) == 0 && differs.load(std::memory_order_relaxed))
                return;
            const Row &row = rows.at(i);
            const auto &from = delivered[size_t(row.delivered)];
            if (row.source != from.second->source || row.visibility != from.second->visibility ||
                row.entry != *from.first) {
                differs.store(true, std::memory_order_relaxed);
                return;
            }
        }
    };
    Parallel::run(ranges, compare);
    return !differs.load();
}

void ContactsModel::forgetPlaces()
{
    for (QVector<int> &known : places)
        known.clear();
    ++recordsChanged;
}

bool ContactsModel::hasPlaces(int column) const
{
    return column > KindColumn && column < ColumnCount && !rows.isEmpty() && places[column].size() == rows.size();
}

void ContactsModel::findPlacesLater()
{
    if (placesWatcher || rows.isEmpty())
        return;
    QVector<int> columns;
    for (int c = FirstNameColumn; c < ColumnCount; ++c) {
        if (!hasPlaces(c))
            columns.append(c);
    }
    if (columns.isEmpty())
        return;
    // Shared with the model, not copied: a change of the records meanwhile
    // makes the model a copy of its own, and the places found are dropped.
    const QVector<Row> records = rows;
    const quint64 changes = recordsChanged;
    placesWatcher = new QFutureWatcher<FoundPlaces>(this);
    connect(placesWatcher, &QFutureWatcherBase::finished, this, [this, changes] {
        QFutureWatcher<FoundPlaces> *watcher = std::exchange(placesWatcher, nullptr);
        watcher->deleteLater();
        if (changes != recordsChanged || watcher->future().resultCount() == 0)
            return;
        FoundPlaces found = watcher->result();
        for (int c = FirstNameColumn; c < ColumnCount; ++c) {
            if (!hasPlaces(c) && found.places[c].size() == rows.size())
                places[c].swap(found.places[c]);
        }
    });
    placesWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [records, columns] {
        FoundPlaces found;
        for (int column : columns) {
            QVector<QString> keys;
            keys.reserve(records.size());
            for (const Row &row : records)
                keys.append(row.cells[column]);
            found.places[column] = placesOf(keys);
        }
        return found;
    }));
}

const QVector<int> &ContactsModel::placesIn(int column)
{
    QVector<int> &known = places[column];
    if (known.size() != rows.size() || rows.isEmpty()) {
        QVector<QString> keys;
        keys.reserve(rows.size());
        for (const Row &row : qAsConst(rows))
            keys.append(row.cells[column]);
        known = placesOf(keys);
    }
    return known;
}

void ContactsModel::sort(int column, Qt::SortOrder sortOrder)
{
    if (column <= KindColumn || column >= ColumnCount || rowsInOrder(column, sortOrder))
        return;
    const int *const placeOf = placesIn(column).constData();
    const int *const stored = storedAt.constData();
    const int n = storedAt.size();
    orderByPlaces(
        n, [placeOf, stored](int row) { return placeOf[stored[row]]; }, sortOrder, sortCounts, sortedRows);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Child indexes name their parent by row: they follow it.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        QHash<int, int> movedTo;
        for (const QModelIndex &idx : from)
            movedTo.insert(idx.internalId() == TopLevel ? idx.row() : parentRow(idx), -1);
        for (int at = 0; at < n; ++at) {
            const auto it = movedTo.find(sortedRows.at(at));
            if (it != movedTo.end())
                it.value() = at;
        }
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &idx : from) {
            if (idx.internalId() == TopLevel)
                to.append(createIndex(movedTo.value(idx.row()), idx.column(), TopLevel));
            else
                to.append(createIndex(idx.row(), idx.column(), quintptr(movedTo.value(parentRow(idx)) + 1)));
        }
        changePersistentIndexList(from, to);
    }
    // The records stay where they are, and the rows' arrays are put in the
    // new order where they lie: a sort allocates nothing.
    permuteInPlace(sortedRows, storedAt, folded, childCounts);
    orderColumn = column;
    order = sortOrder;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ContactsModel::rowOfEntry(const QString &id) const
{
    for (int row = 0; row < storedAt.size(); ++row) {
        if (record(row).entry.id == id)
            return row;
    }
    return -1;
}

const PhoneBookEntry *ContactsModel::entryAt(int row) const
{
    return row >= 0 && row < storedAt.size() ? &record(row).entry : nullptr;
}

const QString &ContactsModel::foldedSearchText(int row) const
{
    static const QString none;
    return row >= 0 && row < folded.size() ? folded.at(row) : none;
}

QVector<QString> ContactsModel::foldedSearchTexts() const
{
    return folded;
}

bool ContactsModel::inOrder(const Row &a, const Row &b) const
{
    if (orderColumn < 0)
        return false;
    const int c = a.cells[orderColumn].compare(b.cells[orderColumn]);
    return order == Qt::AscendingOrder ? c <= 0 : c >= 0;
}

bool ContactsModel::rowsInOrder(int column, Qt::SortOrder sortOrder) const
{
    // The kind column has no sort text: any order is its.
    if (storedAt.size() < 2 || column == KindColumn)
        return true;
    return column == orderColumn && sortOrder == order;
}

const QString &ContactsModel::sortText(int row, int column) const
{
    static const QString none;
    if (row < 0 || row >= storedAt.size() || column < 0 || column >= ColumnCount)
        return none;
    return record(row).cells[column];
}

QVariant ContactsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    if (index.internalId() == TopLevel)
        return topData(record(index.row()), index.column(), role);
    return childData(record(parentRow(index)).children.at(index.row()), role);
}

QVariant ContactsModel::topData(const Row &row, int column, int role) const
{
    if (column != KindColumn) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return row.cells[column];
        return QVariant();
    }
    switch (role) {
    case DirRole::Source:
        return row.source;
    case DirRole::Visibility:
        return row.visibility;
    case DirRole::Personal:
        return row.personal;
    case DirRole::Confirmed:
        return row.confirmed;
    case DirRole::EntryId:
        return row.entry.id;
    case DirRole::Entry:
        return QVariant::fromValue(row.entry);
    case DirRole::SearchText:
        return searchText(row);
    case DirRole::FullLabel:
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1 %2").arg(row.entry.firstName, row.entry.lastName).trimmed() + QLatin1Char(' ') +
               QStringLiteral("%1 %2").arg(row.entry.company, row.entry.department).trimmed();
    case Qt::ToolTipRole: {
        QString tip = row.personal                             ? MPGuiText::tr("Contatto personale")
                      : row.source == QLatin1String("outlook") ? MPGuiText::tr("Contatto Outlook")
                                                               : MPGuiText::tr("Contatto aziendale");
        // A contact added here shows until the PBX's next phone book has it.
        if (!row.confirmed)
            tip += QStringLiteral(" - ") + MPGuiText::tr("Non ancora sincronizzato sul server.") + QLatin1Char('\n') +
                   MPGuiText::tr("La modifica del contatto non sara' disponibile fino \nalla prossima "
                                 "sincronizzazione dei contatti con %1.")
                       .arg(QStringLiteral("PBX"));
        return tip;
    }
    default:
        return QVariant();
    }
}

QVariant ContactsModel::childData(const Child &child, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case DirRole::ChildValue:
        return child.value;
    case DirRole::Visibility:
        return child.kind >= 0 ? QVariant(int(child.kind)) : QVariant();
    case Qt::AccessibleTextRole:
        switch (child.kind) {
        case NumberKind::Fixed:
            return MPGuiText::tr("numero fisso %1").arg(child.value);
        case NumberKind::Mobile:
            return MPGuiText::tr("cellulare %1").arg(child.value);
        case NumberKind::Extension:
            return MPGuiText::tr("interno %1").arg(child.value);
        case NumberKind::Email:
            return MPGuiText::tr("indirizzo email %1").arg(child.value);
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

bool ContactsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.model() != this || index.internalId() != TopLevel || index.column() != KindColumn)
        return false;
    Row &row = record(index.row());
    if (role == DirRole::Personal)
        row.personal = value.toBool();
    else if (role == DirRole::Confirmed)
        row.confirmed = value.toBool();
    else
        return false;
    row.delivered = -1; // no longer as the PBX delivered it
    emit dataChanged(index, index, {role});
    return true;
}

QVariant ContactsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractItemModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return MPGuiText::tr(Headers[section]);
    if (role == Qt::ToolTipRole && section != KindColumn)
        return MPGuiText::tr(Headers[section]);
    return QVariant();
}

Qt::ItemFlags ContactsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    if (index.internalId() != TopLevel || index.column() != KindColumn)
        f |= Qt::ItemNeverHasChildren;
    return f;
}
