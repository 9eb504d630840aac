/*
 * Keeps the PBX extensions as rows for the item views. setRows orders the rows by number text and
 * works out each row's case-folded search text and the first row of each number; setLayout
 * installs a copy of a layout already worked out that way. The live setters change one field of
 * one row and report it through rowChanged: at once, or, while a LiveBatch lives, widened into one
 * pending range that the outermost batch's destructor emits. data splits top-level rows (topData,
 * by column and role) from their child rows (childData), and sortText and foldedSearchText hand
 * the filter proxy its texts.
 */
#include "extensionsmodel.h"

#include "base/mpguilabels.h"
#include "directoryroles.h"
#include "searchwords.h"

#include <QCoreApplication>
#include <algorithm>

namespace
{

struct Header {
    const char *text;
    const char *tip;
};
// One entry per column, in Column order; the strings are only marked for translation here, and
// headerData translates them when asked.
const Header Headers[ExtensionsModel::ColumnCount] = {
    {QT_TRANSLATE_NOOP("MPGui", "C"), QT_TRANSLATE_NOOP("MPGui", "Stato CTI")},
    {QT_TRANSLATE_NOOP("MPGui", "T"), QT_TRANSLATE_NOOP("MPGui", "Stato telefono")},
    {QT_TRANSLATE_NOOP("MPGui", "Num"), QT_TRANSLATE_NOOP("MPGui", "Numero")},
    {QT_TRANSLATE_NOOP("MPGui", "Nome"), QT_TRANSLATE_NOOP("MPGui", "Nome")},
    {QT_TRANSLATE_NOOP("MPGui", "Cognome"), QT_TRANSLATE_NOOP("MPGui", "Cognome")},
    {QT_TRANSLATE_NOOP("MPGui", "Azienda"), QT_TRANSLATE_NOOP("MPGui", "Azienda")},
    {QT_TRANSLATE_NOOP("MPGui", "Reparto"), QT_TRANSLATE_NOOP("MPGui", "Reparto")},
    {QT_TRANSLATE_NOOP("MPGui", "Pref."), QT_TRANSLATE_NOOP("MPGui", "Preferito")}};

// A presence outside -1..5 is shown as offline.
bool presenceKnown(int presence)
{
    return presence >= -1 && presence <= 5;
}

QString blfText(int state)
{
    return MPGUI::translateBlfStatus(CTILIB::BlfStatus(state));
}

QString presenceTip(int presence)
{
    return MPGUI::translatePresenceStatus(CTILIB::ChatPresence(presenceKnown(presence) ? presence : -1));
}
} // namespace

ExtensionsModel::ExtensionsModel(QObject *parent) : TwoLevelModel(parent) {}

void ExtensionsModel::setRows(QVector<Row> newRows)
{
    // An ordinal, case-sensitive text comparison, not a numeric one: "100" sorts before "20"
    // because '1' is below '2'.
    const auto byNumber = [](const Row &a, const Row &b) {
        return a.cells[NumberColumn].compare(b.cells[NumberColumn], Qt::CaseSensitive) < 0;
    };
    // The PBX lists its extensions in number order, mostly: nothing to move.
    if (!std::is_sorted(newRows.cbegin(), newRows.cend(), byNumber))
        std::stable_sort(newRows.begin(), newRows.end(), byNumber);
    // The search texts and the first row of each number are worked out before beginResetModel, so
    // the views see the reset only around the swaps.
    QVector<QString> newFolded;
    newFolded.reserve(newRows.size());
    QHash<QString, int> newFirst;
    newFirst.reserve(newRows.size());
    for (int r = 0; r < newRows.size(); ++r) {
        newFolded.append(SearchWords::folded(newRows.at(r).search));
        // With a number listed twice, the stable sort keeps the listed order, and only the first
        // of its rows goes into firstRow, which rowOf answers from.
        if (!newFirst.contains(newRows.at(r).extension))
            newFirst.insert(newRows.at(r).extension, r);
    }
    beginResetModel();
    // A pending batch range would name row indices of the old rows, so it is dropped; the reset
    // already makes the views read everything.
    firstChanged = lastChanged = -1; // the views read every row again
    rows.swap(newRows);
    folded.swap(newFolded);
    firstRow.swap(newFirst);
    numberOrder = true;
    endResetModel();
}

void ExtensionsModel::setLayout(const Layout &layout)
{
    QVector<Row> newRows = layout.rows;
    // Forces the copy now, before the reset, instead of at the first live change of a row; the
    // layout's own rows are never changed by this model's setters.
    newRows.detach();
    QHash<QString, int> newFirst = layout.firstRow;
    newFirst.detach();
    beginResetModel();
    firstChanged = lastChanged = -1;
    rows.swap(newRows);
    // Shared with the layout as is: the search texts are only written by setRows and clear, never
    // by a live change.
    folded = layout.folded;
    firstRow.swap(newFirst);
    numberOrder = true;
    endResetModel();
}

// Each row's state starts from its current values, so stateOf needs to set only what it knows; one
// dataChanged over the whole table follows, not a reset, and it is sent even while a LiveBatch
// lives.
void ExtensionsModel::setLiveStates(const std::function<void(const Row &, LiveState &)> &stateOf)
{
    for (Row &row : rows) {
        LiveState state;
        state.presence = row.presence;
        state.blf = row.blf;
        state.flag = row.flag;
        state.favourite = row.favourite;
        stateOf(row, state);
        row.presence = state.presence;
        row.blf = state.blf;
        row.flag = state.flag;
        row.favourite = state.favourite;
    }
    if (!rows.isEmpty())
        emit dataChanged(index(0, 0), index(rows.size() - 1, ColumnCount - 1));
}

void ExtensionsModel::clear()
{
    beginResetModel();
    firstChanged = lastChanged = -1;
    rows.clear();
    folded.clear();
    firstRow.clear();
    numberOrder = true;
    endResetModel();
}

int ExtensionsModel::rowOf(const QString &extension) const
{
    return firstRow.value(extension, -1);
}

QString ExtensionsModel::extensionAt(int row) const
{
    return row >= 0 && row < rows.size() ? rows.at(row).extension : QString();
}

bool ExtensionsModel::isFavourite(int row) const
{
    return row >= 0 && row < rows.size() && rows.at(row).favourite;
}

// Outside a batch the change is emitted at once. Inside, the pending range grows to the bounding
// box: row 3 columns 0..1, then row 10 column 7, gives rows 3..10 and columns 0..7, so cells in
// between that did not change are reported too.
void ExtensionsModel::rowChanged(int row, int first, int last)
{
    if (batches == 0) {
        emit dataChanged(index(row, first), index(row, last));
        return;
    }
    // firstChanged below 0 means nothing is pending yet, so the first change sets the range
    // instead of widening it.
    if (firstChanged < 0) {
        firstChanged = lastChanged = row;
        firstColumn = first;
        lastColumn = last;
        return;
    }
    firstChanged = qMin(firstChanged, row);
    lastChanged = qMax(lastChanged, row);
    firstColumn = qMin(firstColumn, first);
    lastColumn = qMax(lastColumn, last);
}

ExtensionsModel::LiveBatch::LiveBatch(ExtensionsModel *model) : model(model)
{
    // A null model is allowed: the batch then counts and emits nothing.
    if (model)
        ++model->batches;
}

ExtensionsModel::LiveBatch::~LiveBatch()
{
    // Only the outermost batch emits, when the counter falls to zero and something changed; the
    // model is held through a QPointer, so a deleted model means no signal.
    if (!model || --model->batches > 0 || model->firstChanged < 0)
        return;
    const int first = model->firstChanged, last = model->lastChanged;
    model->firstChanged = model->lastChanged = -1;
    // The pending range is cleared before the check, so a range past the current rows is dropped
    // rather than kept.
    if (last < model->rows.size())
        emit model->dataChanged(model->index(first, model->firstColumn), model->index(last, model->lastColumn));
}

// Like the other live setters, a row out of range or a value equal to the current one changes
// nothing and emits nothing.
void ExtensionsModel::setFavourite(int row, bool favourite)
{
    if (row < 0 || row >= rows.size() || rows.at(row).favourite == favourite)
        return;
    rows[row].favourite = favourite;
    rowChanged(row, FavouriteColumn, FavouriteColumn);
}

void ExtensionsModel::setBlf(int row, int state)
{
    if (row < 0 || row >= rows.size() || rows.at(row).blf == state)
        return;
    rows[row].blf = state;
    // The lamp, and the accessible text of column 0 that names it.
    rowChanged(row, PresenceColumn, BlfColumn);
}

void ExtensionsModel::setFlag(int row, bool flag)
{
    if (row < 0 || row >= rows.size() || rows.at(row).flag == flag)
        return;
    rows[row].flag = flag;
    rowChanged(row, PresenceColumn, PresenceColumn);
}

void ExtensionsModel::setPresence(int row, int presence)
{
    if (row < 0 || row >= rows.size() || rows.at(row).presence == presence)
        return;
    rows[row].presence = presence;
    rowChanged(row, PresenceColumn, PresenceColumn);
}

const QString &ExtensionsModel::foldedSearchText(int row) const
{
    // A static empty string, so a reference can be returned for a row out of range.
    static const QString none;
    return row >= 0 && row < folded.size() ? folded.at(row) : none;
}

bool ExtensionsModel::rowsInOrder(int column, Qt::SortOrder order) const
{
    // The two lamp columns have no sort text: any order is theirs.
    if (rows.size() < 2 || column == PresenceColumn || column == BlfColumn)
        return true;
    // Only the ascending number column is reported as in order, the order setRows keeps; every
    // other column and the descending number sort need a real sort.
    return numberOrder && column == NumberColumn && order == Qt::AscendingOrder;
}

const QString &ExtensionsModel::sortText(int row, int column) const
{
    static const QString none;
    // Static marks, so the returned reference stays valid; ascending favourite order puts "F"
    // before "N", the starred rows first.
    static const QString marks[2] = {QStringLiteral("N"), QStringLiteral("F")};
    if (row < 0 || row >= rows.size() || column < 0 || column >= ColumnCount)
        return none;
    if (column == FavouriteColumn)
        return marks[rows.at(row).favourite ? 1 : 0];
    // The two lamp columns have empty cells here, so every row sorts equal on them.
    return rows.at(row).cells[column];
}

QVariant ExtensionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    // A top-level index carries TopLevel as its internal id; any other index is a child row, taken
    // from the children of the top-level row that parentRow gives.
    if (index.internalId() == TopLevel)
        return topData(rows.at(index.row()), index.column(), role);
    return childData(rows.at(parentRow(index)).children.at(index.row()), role);
}

QVariant ExtensionsModel::topData(const Row &row, int column, int role) const
{
    switch (column) {
    case PresenceColumn:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // A presence outside -1..5 is displayed as 5 but its tooltip uses -1.
            return CTILIB::chatPresenceToString(presenceKnown(row.presence) ? row.presence : 5);
        case Qt::ToolTipRole:
            return presenceTip(row.presence);
        case Qt::AccessibleTextRole:
            // Screen readers get the row's label, its busy lamp text and its presence tip in one
            // string.
            return QStringLiteral("%1 %2 %3").arg(row.label, blfText(row.blf), presenceTip(row.presence));
        case DirRole::Source:
            return row.source;
        case DirRole::Visibility:
            return row.visibility;
        case DirRole::Personal:
            return false;
        case DirRole::EntryId:
            return row.entry.id;
        case DirRole::Entry:
            return QVariant::fromValue(row.entry);
        case DirRole::Extension:
            return row.extension;
        case DirRole::FullLabel:
            return row.label;
        case DirRole::StatusFlag:
            return row.flag;
        case DirRole::Presence:
            return row.presence;
        default:
            return QVariant();
        }
    case BlfColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
            return blfText(row.blf);
        if (role == DirRole::Blf)
            return row.blf;
        return QVariant();
    case FavouriteColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == DirRole::Favourite)
            return row.favourite ? QStringLiteral("F") : QStringLiteral("N");
        if (role == Qt::ToolTipRole)
            return row.favourite ? MPGuiText::tr("Preferito") : QString();
        return QVariant();
    default:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return row.cells[column];
        // The row's search text is answered only by the first-name column.
        if (column == FirstNameColumn && role == DirRole::SearchText)
            return row.search;
        return QVariant();
    }
}

QVariant ExtensionsModel::childData(const Child &child, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case DirRole::ChildValue:
        return child.value;
    case DirRole::TrimmedValue:
        // Children of other fields (kind -1) give an invalid variant for the trimmed value and the
        // visibility.
        return child.kind >= 0 ? QVariant(child.trimmed) : QVariant();
    case DirRole::Visibility:
        return child.kind >= 0 ? QVariant(int(child.kind)) : QVariant();
    case Qt::AccessibleTextRole:
        switch (child.kind) {
        case NumberKind::Fixed:
            return MPGuiText::tr("numero fisso %1").arg(child.trimmed);
        case NumberKind::Mobile:
            return MPGuiText::tr("cellulare %1").arg(child.trimmed);
        case NumberKind::Extension:
            return MPGuiText::tr("interno %1").arg(child.trimmed);
        case NumberKind::Email:
            return MPGuiText::tr("indirizzo email %1").arg(child.trimmed);
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

bool ExtensionsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only top-level rows take live roles; child rows and other models' indexes are refused.
    if (!index.isValid() || index.model() != this || index.internalId() != TopLevel)
        return false;
    const int row = index.row();
    if (index.column() == FavouriteColumn && role == DirRole::Favourite) {
        // Any text but "F" clears the star.
        setFavourite(row, value.toString() == QLatin1String("F"));
        return true;
    }
    if (index.column() == BlfColumn && role == DirRole::Blf) {
        bool ok = false;
        const int state = value.toInt(&ok);
        // A value that is not an integer sets the lamp to -1, so "abc" turns it off instead of
        // being refused; a handled role returns true even when nothing changed.
        setBlf(row, ok ? state : -1);
        return true;
    }
    if (index.column() == PresenceColumn && role == DirRole::Presence) {
        bool ok = false;
        const int presence = value.toInt(&ok);
        setPresence(row, ok ? presence : -1);
        return true;
    }
    if (index.column() == PresenceColumn && role == DirRole::StatusFlag) {
        setFlag(row, value.toBool());
        return true;
    }
    return false;
}

QVariant ExtensionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range get the base class answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractItemModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return MPGuiText::tr(Headers[section].text);
    if (role == Qt::ToolTipRole)
        return MPGuiText::tr(Headers[section].tip);
    if (role == Qt::TextAlignmentRole && section == FavouriteColumn)
        return int(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags ExtensionsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // Only column 0 of a top-level row can have children; every other cell tells the views it
    // never has any, so they need not ask.
    if (index.internalId() != TopLevel || index.column() != PresenceColumn)
        f |= Qt::ItemNeverHasChildren;
    return f;
}
