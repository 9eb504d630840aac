#include "contactsmodel.h"

#include "base/mpguilabels.h"
#include "contactrows.h"
#include "directoryroles.h"
#include "framework/bulkmemory.h"
#include "framework/parallelranges.h"
#include "searchwords.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <cstring>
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

static_assert(sizeof(ContactEntry) == 3 * sizeof(QString) + sizeof(void *),
              "sameEntry() compares every field of ContactEntry");

namespace
{
// QString's equality, inline: a delivery is compared with the rows text by
// text, tens of thousands of times.
inline bool sameText(const QString &a, const QString &b)
{
    const int size = a.size();
    return size == b.size() && (a.constData() == b.constData() ||
                                std::memcmp(a.constData(), b.constData(), size_t(size) * sizeof(QChar)) == 0);
}

// PhoneBookEntry's equality, field by field (the fields most likely to
// differ first).
bool sameEntry(const PhoneBookEntry &a, const PhoneBookEntry &b)
{
    if (a.lastModified != b.lastModified || !sameText(a.id, b.id) || !sameText(a.lastName, b.lastName) ||
        !sameText(a.firstName, b.firstName) || !sameText(a.displayName, b.displayName) ||
        !sameText(a.company, b.company) || !sameText(a.department, b.department) || !sameText(a.jobTitle, b.jobTitle) ||
        !sameText(a.email, b.email) || !sameText(a.extension, b.extension) || !sameText(a.phone, b.phone) ||
        !sameText(a.mobile, b.mobile) || !sameText(a.home, b.home) || a.contacts.size() != b.contacts.size())
        return false;
    for (int i = 0; i < a.contacts.size(); ++i) {
        const ContactEntry &x = a.contacts.at(i);
        const ContactEntry &y = b.contacts.at(i);
        if (x.preferred != y.preferred || !sameText(x.value, y.value) || !sameText(x.kind, y.kind) ||
            !sameText(x.subtype, y.subtype))
            return false;
    }
    return true;
}
} // namespace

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

// The order of `count` rows by their places in the sorted column (rows of
// one place in the order they came in), or the rows as they stand when the
// column sorts nothing (`places` null).
QVector<int> rowOrder(int count, const QVector<int> *places, Qt::SortOrder order)
{
    QVector<int> sorted;
    if (!places) {
        sorted.resize(count);
        std::iota(sorted.begin(), sorted.end(), 0);
        return sorted;
    }
    QVector<int> counts;
    orderByPlaces(
        count, [places](int i) { return places->at(i); }, order, counts, sorted);
    return sorted;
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
    const QVector<int> sorted = rowOrder(total, sortable ? &sortPlaces : nullptr, sortOrder);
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
    // The records lie in the order they were made in.
    QVector<int> builtAt(total);
    std::iota(builtAt.begin(), builtAt.end(), 0);
    QVector<int> builtPlaces[ColumnCount];
    if (sortable) {
        builtPlaces[column].resize(total);
        for (int at = 0; at < total; ++at)
            builtPlaces[column][at] = sortPlaces.at(sorted.at(at));
    }
    install(built, builtAt, builtPlaces, sortable ? column : -1, sortOrder, int(sources.size()));
}

void ContactsModel::buildKeeping(const Snapshot &shown, const Snapshot::Kept &kept, const PhoneBookList &books,
                                 int column, Qt::SortOrder sortOrder)
{
    struct Source {
        const PhoneBookEntry *entry;
        const PhoneBook *book;
    };
    std::vector<Source> sources;
    for (const PhoneBook &book : books) {
        for (const PhoneBookEntry &entry : book.entries)
            sources.push_back({&entry, &book});
    }
    const int total = int(sources.size());
    if (kept.same.size() != total) {
        buildFrom(books, column, sortOrder);
        return;
    }
    // The records in the books' order: the rows kept are copied (their
    // texts are shared, not made again), the others made.
    QVector<Row> built;
    layOut(built, total);
    Row *const out = built.data();
    QVector<Parallel::Range> ranges = Parallel::split(total);
    const auto makeRange = [&](const Parallel::Range &range) {
        KeptTexts texts;
        for (int r = range.begin; r < range.end; ++r) {
            if (kept.same.at(r)) {
                out[r] = shown.rows.at(kept.from.at(r));
            } else {
                const Source &source = sources[size_t(r)];
                out[r] = makeRow(*source.entry, source.book->source, source.book->visibility, texts);
            }
            out[r].delivered = r;
        }
    };
    Parallel::run(ranges, makeRange);

    // The order of the rows shown: where they stand as the build of the
    // shown list left them by the same column, the rows kept stay in that
    // order (equal texts in the books' order, as the entries keep their
    // places) and the others are put among them; otherwise sorted whole.
    const bool sortable = sortsBy(column);
    QVector<int> sorted;
    QVector<int> sortPlaces;
    if (sortable && shown.orderColumn == column && shown.order == sortOrder &&
        shown.shownOrder.size() == shown.rows.size()) {
        const auto before = [out, column, sortOrder](int a, int b) {
            const int c = out[a].cells[column].compare(out[b].cells[column]);
            if (c != 0)
                return sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
            return a < b;
        };
        QVector<int> stay;
        stay.reserve(kept.count);
        for (const int record : shown.shownOrder) {
            const int r = shown.rows.at(record).delivered;
            if (r >= 0 && r < total && kept.same.at(r) && kept.from.at(r) == record)
                stay.append(r);
        }
        QVector<int> made;
        made.reserve(total - kept.count);
        for (int r = 0; r < total; ++r) {
            if (!kept.same.at(r))
                made.append(r);
        }
        std::sort(made.begin(), made.end(), before);
        sorted.reserve(total);
        if (made.size() * 16 < stay.size()) {
            // A few rows made: each found its place among the others.
            auto from = stay.cbegin();
            for (const int r : qAsConst(made)) {
                const auto at = std::lower_bound(from, stay.cend(), r, before);
                std::copy(from, at, std::back_inserter(sorted));
                sorted.append(r);
                from = at;
            }
            std::copy(from, stay.cend(), std::back_inserter(sorted));
        } else {
            std::merge(stay.cbegin(), stay.cend(), made.cbegin(), made.cend(), std::back_inserter(sorted), before);
        }
        // Each record's place in the order of the column's texts (the
        // ascending order's, whichever way the rows stand).
        sortPlaces.resize(total);
        int groups = 0;
        for (int at = 0; at < total; ++at) {
            if (at > 0 && out[sorted.at(at)].cells[column] != out[sorted.at(at - 1)].cells[column])
                ++groups;
            sortPlaces[sorted.at(at)] = groups;
        }
        if (sortOrder == Qt::DescendingOrder) {
            for (int &place : sortPlaces)
                place = groups - place;
        }
    } else if (sortable) {
        QVector<QString> keys;
        keys.reserve(total);
        for (int r = 0; r < total; ++r)
            keys.append(out[r].cells[column]);
        sortPlaces = placesOf(keys);
        sorted = rowOrder(total, &sortPlaces, sortOrder);
    } else {
        sorted = rowOrder(total, nullptr, sortOrder);
    }
    // The places of the other columns stay where every record keeps the
    // text of the row it replaces: equal texts still share a place, and
    // the order of the places is the order of the texts.
    QVector<int> keptPlaces[ColumnCount];
    for (int c = FirstNameColumn; c < ColumnCount; ++c) {
        if (c == column || shown.places[c].size() != shown.rows.size())
            continue;
        QVector<int> known(total);
        bool all = true;
        for (int r = 0; r < total && all; ++r) {
            const int record = kept.from.at(r);
            all = record >= 0 && (kept.same.at(r) || shown.rows.at(record).cells[c] == out[r].cells[c]);
            if (all)
                known[r] = shown.places[c].at(record);
        }
        if (all)
            keptPlaces[c].swap(known);
    }
    if (sortable)
        keptPlaces[column].swap(sortPlaces);
    install(built, sorted, keptPlaces, sortable ? column : -1, sortOrder, total);
}

void ContactsModel::install(QVector<Row> &built, QVector<int> &at, QVector<int> (&known)[ColumnCount], int sortedBy,
                            Qt::SortOrder sortOrder, int from)
{
    QVector<QString> builtFolded;
    builtFolded.reserve(at.size());
    QVector<int> builtCounts;
    builtCounts.reserve(at.size());
    for (const int r : qAsConst(at)) {
        builtFolded.append(built.at(r).folded);
        builtCounts.append(built.at(r).children.size());
    }
    beginResetModel();
    rows.swap(built);
    storedAt.swap(at);
    folded.swap(builtFolded);
    childCounts.swap(builtCounts);
    orderColumn = sortedBy;
    order = sortOrder;
    builtOrder = true;
    builtFrom = from;
    forgetPlaces();
    for (int c = 0; c < ColumnCount; ++c)
        places[c].swap(known[c]);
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
    builtOrder = false;
    builtFrom = 0;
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
    if (builtOrder && orderColumn >= 0)
        taken.shownOrder = storedAt;
    taken.orderColumn = orderColumn;
    taken.order = order;
    taken.builtFrom = builtFrom;
    for (int c = FirstNameColumn; c < ColumnCount; ++c) {
        if (hasPlaces(c))
            taken.places[c] = places[c];
    }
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
    return kept(books).all;
}

ContactsModel::Snapshot::Kept ContactsModel::Snapshot::kept(const PhoneBookList &books) const
{
    std::vector<std::pair<const PhoneBookEntry *, const PhoneBook *>> delivered;
    for (const PhoneBook &book : books) {
        for (const PhoneBookEntry &entry : book.entries)
            delivered.emplace_back(&entry, &book);
    }
    const int total = int(delivered.size());
    Kept found;
    found.from.fill(-1, total);
    found.same.fill(false, total);
    // The row made from each entry of the books built from, by the entry's
    // place there. The rows are those books whole when each of their places
    // has its row, and no row was added, changed or removed here.
    found.whole = rows.size() == builtFrom;
    std::vector<bool> placed(size_t(rows.size()), false);
    for (int record = 0; record < rows.size(); ++record) {
        const Row &row = rows.at(record);
        const int at = row.delivered;
        if (at < 0 || !row.confirmed) {
            found.whole = false;
            continue;
        }
        if (at >= rows.size() || placed[size_t(at)])
            found.whole = false;
        else
            placed[size_t(at)] = true;
        if (at < total)
            found.from[at] = record;
    }
    // The texts are compared in ranges side by side.
    std::atomic<int> same{0};
    const int *const from = found.from.constData();
    bool *const sameAt = found.same.data();
    QVector<Parallel::Range> ranges = Parallel::split(total);
    const auto compare = [&](const Parallel::Range &range) {
        int count = 0;
        for (int at = range.begin; at < range.end; ++at) {
            const int record = from[at];
            if (record < 0)
                continue;
            const Row &row = rows.at(record);
            const auto &entry = delivered[size_t(at)];
            if (sameText(row.source, entry.second->source) && sameText(row.visibility, entry.second->visibility) &&
                sameEntry(row.entry, *entry.first)) {
                sameAt[at] = true;
                ++count;
            }
        }
        same += count;
    };
    Parallel::run(ranges, compare);
    found.count = same.load();
    found.all = found.whole && found.count == total && rows.size() == total;
    return found;
}

ContactNumberIndex ContactsModel::Snapshot::numberIndex(const ContactNumberIndex &before, const Kept &kept,
                                                        const PhoneBookList &books) const
{
    if (!kept.whole)
        return ContactNumberIndex();
    std::vector<const PhoneBookEntry *> entries;
    for (const PhoneBook &book : books) {
        for (const PhoneBookEntry &entry : book.entries)
            entries.push_back(&entry);
    }
    const int total = int(entries.size());
    if (kept.same.size() != total)
        return ContactNumberIndex();
    // The numbers named by a contact that changed, came or goes.
    QSet<QString> touched;
    const auto addRowNumbers = [&touched](const Row &row) {
        for (int i = 0; i < row.children.size() && i < row.entry.contacts.size(); ++i) {
            if (row.entry.contacts.at(i).kind == QLatin1String("phone") && !row.children.at(i).value.isEmpty())
                touched.insert(row.children.at(i).value);
        }
    };
    for (int at = 0; at < total; ++at) {
        if (kept.same.at(at))
            continue;
        for (const ContactEntry &field : entries[size_t(at)]->contacts) {
            if (field.kind == QLatin1String("phone")) {
                const QString cleaned = DirectoryModels::cleanPhoneNumber(field.value);
                if (!cleaned.isEmpty())
                    touched.insert(cleaned);
            }
        }
    }
    for (int record = 0; record < rows.size(); ++record) {
        const int at = rows.at(record).delivered;
        if (at < 0 || at >= total || !kept.same.at(at) || kept.from.at(at) != record)
            addRowNumbers(rows.at(record));
    }
    ContactNumberIndex index = before;
    if (touched.isEmpty())
        return index;
    // Each is named again by the first contact of the books listing it, as
    // the index of the books made whole would name it; none when none does.
    for (int at = 0; at < total && !touched.isEmpty(); ++at) {
        const PhoneBookEntry &entry = *entries[size_t(at)];
        ContactNumberIndex::Contact contact;
        bool named = false;
        const auto take = [&](const QString &number) {
            if (!touched.contains(number))
                return;
            if (!named) {
                contact = ContactNumberIndex::contactOfEntry(entry);
                named = true;
            }
            if (contact.name.isEmpty())
                return;
            index.setContact(number, contact);
            touched.remove(number);
        };
        if (kept.same.at(at)) {
            const Row &row = rows.at(kept.from.at(at));
            for (int i = 0; i < row.children.size() && i < row.entry.contacts.size(); ++i) {
                if (row.entry.contacts.at(i).kind == QLatin1String("phone"))
                    take(row.children.at(i).value);
            }
        } else {
            for (const ContactEntry &field : entry.contacts) {
                if (field.kind == QLatin1String("phone"))
                    take(DirectoryModels::cleanPhoneNumber(field.value));
            }
        }
    }
    for (const QString &number : qAsConst(touched))
        index.setContact(number, ContactNumberIndex::Contact());
    index.settle();
    return index;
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
    builtOrder = false;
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
