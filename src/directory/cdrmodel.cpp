/*
 * Keeps the call history as a vector of compact rows, each with its folded search text, call
 * class, start day and build position worked out once when the row is appended, so the filter and
 * sort read plain fields instead of item data. orderRows sorts the rows by one column's text and
 * records that column and direction, which rowsInOrder then reports. made() and takeRows() let a
 * model adopt the rows of another build: calls are renamed through a resolver, the rows go back to
 * build order when the stored order no longer holds, and then they are sorted for the view. The
 * view's roles are answered from the row in data().
 */
#include "cdrmodel.h"

#include "base/mpguilabels.h"
#include "cdrrules.h"
#include "directoryroles.h"
#include "searchwords.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace
{
struct Header {
    const char *text;
    const char *tip;
};
// Indexed by column number: its size is ColumnCount, so each column has exactly one header text
// and one tooltip.
const Header Headers[CdrModel::ColumnCount] = {
    {QT_TRANSLATE_NOOP("MPGui", "T"), QT_TRANSLATE_NOOP("MPGui", "Direzione della chiamata")},
    {QT_TRANSLATE_NOOP("MPGui", "Nome"), QT_TRANSLATE_NOOP("MPGui", "Contatto")},
    {QT_TRANSLATE_NOOP("MPGui", "Numero"), QT_TRANSLATE_NOOP("MPGui", "Numero")},
    {QT_TRANSLATE_NOOP("MPGui", "Data"), QT_TRANSLATE_NOOP("MPGui", "Data")},
    {QT_TRANSLATE_NOOP("MPGui", "Durata"), QT_TRANSLATE_NOOP("MPGui", "Durata")}};
} // namespace

CdrModel::CdrModel(const QHash<QString, QIcon> &icons, QObject *parent) : QAbstractTableModel(parent), icons(icons) {}

void CdrModel::appendCalls(const QVector<Call> &calls)
{
    if (calls.isEmpty())
        return;
    // New rows go after the existing ones, so with 10 rows and 3 calls the range is 10..12; the
    // empty case returns above because it would give a last index below the first.
    beginInsertRows(QModelIndex(), rows.size(), rows.size() + calls.size() - 1);
    // Appended rows are not sorted, so any order recorded before no longer holds.
    orderColumn = -1;
    rows.reserve(rows.size() + calls.size());
    // Call type keys repeat across many rows, so each distinct key is classed once per call of
    // this method and its result reused.
    QHash<QString, int> classes; // of the few call type keys
    for (const Call &call : calls) {
        Row row;
        row.call = call;
        // The row's position among all rows; takeRows sorts on it to restore build order.
        row.made = rows.size();
        row.folded = SearchWords::folded(searchText(row));
        auto cls = classes.constFind(call.key);
        if (cls == classes.constEnd())
            cls = classes.insert(call.key, CdrRules::callClass(call.key));
        row.callClass = cls.value();
        const QDate day = CdrRules::startDate(call.start);
        // A start that does not parse is stored as day 0.
        row.day = day.isValid() ? day.toJulianDay() : 0;
        rows.append(row);
    }
    endInsertRows();
}

void CdrModel::clear()
{
    beginResetModel();
    rows.clear();
    endResetModel();
}

void CdrModel::orderRows(int column, Qt::SortOrder sortOrder)
{
    // The type column and out-of-range columns have no sort text: the rows stay as they are and no
    // order is recorded.
    if (column <= TypeColumn || column >= ColumnCount) {
        orderColumn = -1;
        return;
    }
    // The rows already stand in this column and direction, so sorting again is skipped.
    if (column == orderColumn && sortOrder == order)
        return;
    sortRows(rows, sortOrder, [column](const Row &r) -> const QString & {
        const Call &c = r.call;
        switch (column) {
        case NameColumn:
            return c.name;
        case NumberColumn:
            return c.number;
        case StartColumn:
            return c.start;
        default:
            return c.duration;
        }
    });
    orderColumn = column;
    order = sortOrder;
}

CdrModel::Made CdrModel::made() const
{
    Made made;
    made.rows = rows;
    made.orderColumn = orderColumn;
    made.order = order;
    return made;
}

void CdrModel::takeRows(const Made &made, const CdrRules::NameResolver &nameOf, int column, Qt::SortOrder sortOrder)
{
    // Renames write through taken[at], so the rows held by `made` keep their names.
    QVector<Row> taken = made.rows;
    bool renamed = false;
    for (int at = 0; at < taken.size(); ++at) {
        const Call &call = taken.at(at).call;
        // Takes the resolver's name for the number, or the record's own name when the resolver has
        // none; a row whose name does not change is left alone.
        QString name = nameOf(call.number);
        if (name.isEmpty())
            name = call.given;
        if (name == call.name)
            continue;
        Row &row = taken[at];
        row.call.name = name;
        row.folded = SearchWords::folded(searchText(row));
        renamed = true;
    }
    // The column the view sorts by, or -1 for the type column and columns out of range.
    const int wanted = column > TypeColumn && column < ColumnCount ? column : -1;
    // The stored order can be kept only for the same column and direction, or when no sort is
    // wanted and none is stored, and never for a name sort after a rename. For example, rows made
    // in Name ascending order and asked for Name ascending stop counting as ordered once one call
    // is renamed.
    const bool ordered =
        made.orderColumn == wanted && (wanted < 0 || made.order == sortOrder) && !(renamed && wanted == NameColumn);
    // Rows that were never sorted are already in build order; sorted rows are put back in it
    // first.
    if (!ordered && made.orderColumn >= 0) {
        // Back in the order they were made in: the sort leaves equal texts
        // as it leaves those of a build.
        std::sort(taken.begin(), taken.end(), [](const Row &a, const Row &b) { return a.made < b.made; });
    }
    beginResetModel();
    rows.swap(taken);
    orderColumn = ordered ? made.orderColumn : -1;
    order = ordered ? made.order : Qt::AscendingOrder;
    endResetModel();
    // orderColumn is -1 at this point, so the early return in orderRows cannot skip the sort.
    if (!ordered)
        orderRows(column, sortOrder);
}

bool CdrModel::rowsInOrder(int column, Qt::SortOrder sortOrder) const
{
    // The type column has no sort text: any order is its.
    if (rows.size() < 2 || column == TypeColumn)
        return true;
    return column == orderColumn && sortOrder == order;
}

int CdrModel::callClass(int row) const
{
    // Returns 0 for a row out of range, like attributes() and startDay() below.
    return row >= 0 && row < rows.size() ? rows.at(row).callClass : 0;
}

int CdrModel::attributes(int row) const
{
    return row >= 0 && row < rows.size() ? rows.at(row).call.attributes : 0;
}

qint64 CdrModel::startDay(int row) const
{
    return row >= 0 && row < rows.size() ? rows.at(row).day : 0;
}

// The number alone when there is no other name, else name and number.
QString CdrModel::searchText(const Row &row) const
{
    const Call &c = row.call;
    // For example, name "Anna" and number "123" give "Anna 123", while a name equal to the number
    // gives just "123".
    return c.name.isEmpty() || c.name == c.number ? c.number : c.name + QLatin1Char(' ') + c.number;
}

QVector<QString> CdrModel::foldedSearchTexts() const
{
    QVector<QString> texts;
    texts.reserve(rows.size());
    for (const Row &row : rows)
        texts.append(row.folded);
    return texts;
}

const QString &CdrModel::foldedSearchText(int row) const
{
    // A static empty string keeps the returned reference valid for rows out of range.
    static const QString none;
    return row >= 0 && row < rows.size() ? rows.at(row).folded : none;
}

const QString &CdrModel::sortText(int row, int column) const
{
    static const QString none;
    if (row < 0 || row >= rows.size())
        return none;
    const Call &c = rows.at(row).call;
    switch (column) {
    case NameColumn:
        return c.name;
    case NumberColumn:
        return c.number;
    case StartColumn:
        return c.start;
    case DurationColumn:
        return c.duration;
    default:
        return none;
    }
}

int CdrModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int CdrModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant CdrModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that belong to another model and rows past the end.
    if (!index.isValid() || index.model() != this || index.row() >= rows.size())
        return QVariant();
    const Row &row = rows.at(index.row());
    const Call &c = row.call;
    const int column = index.column();
    if (column != TypeColumn) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return sortText(index.row(), column);
        // Marks the number of a call whose type key contains "_LOCAL_" with 1, and every other
        // number with 0.
        if (column == NumberColumn && role == DirRole::Visibility)
            return c.key.contains(QLatin1String("_LOCAL_")) ? 1 : 0;
        return QVariant();
    }
    switch (role) {
    case DirRole::Entry:
        return c.key;
    case DirRole::Source:
        return QVariant::fromValue(CTILIB::CallAttributeFlags(c.attributes));
    case DirRole::SearchText:
        return searchText(row);
    case Qt::ToolTipRole:
        return CdrRules::callType(c.key).text;
    case Qt::DecorationRole: {
        const QString path = CdrRules::callType(c.key).iconPath;
        if (path.isEmpty())
            return QVariant();
        const auto it = icons.constFind(path);
        // Uses the icon from the given set when it holds the path, and otherwise loads the icon
        // from the path.
        return it != icons.constEnd() ? it.value() : QIcon(path);
    }
    case Qt::AccessibleTextRole:
        return MPGuiText::tr("%1 con %2 (%3) in data %4 durata %5")
            .arg(CdrRules::callType(c.key).text, c.name, c.number, c.start, c.duration);
    default:
        return QVariant();
    }
}

QVariant CdrModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return MPGuiText::tr(Headers[section].text);
    if (role == Qt::ToolTipRole)
        return MPGuiText::tr(Headers[section].tip);
    return QVariant();
}

Qt::ItemFlags CdrModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}
