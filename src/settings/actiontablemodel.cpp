/*
 * Presents the automatic-action map as a read-only, flat table. reload() copies the map's keys in
 * iteration order, rows index that copy, and data() looks each key up in the map on every call, so
 * a row holds no copy of its action. Column headers come from a static table of captions and
 * tooltips, translated in the settings dialog's context. A change to the map shows only after
 * reload().
 */
#include "actiontablemodel.h"

#include <QCoreApplication>

namespace
{

// One column's header: `translated` says whether the caption goes through translation ("E", "T.A."
// and "Hash" are shown as written); a null tooltip gives none.
struct Header {
    const char *text;
    const char *toolTip;
    bool translated;
};

// One entry per Column value, indexed by section in headerData().
const Header kHeaders[ActionTableModel::ColumnCount] = {
    {"E", QT_TRANSLATE_NOOP("MSettingsDialog", "Evento a cui collegare l'azione"), false},
    {"T.A.", QT_TRANSLATE_NOOP("MSettingsDialog", "Tipologia di azione da avviare"), false},
    {QT_TRANSLATE_NOOP("MSettingsDialog", "Azione"), QT_TRANSLATE_NOOP("MSettingsDialog", "Dettaglio azione"), true},
    {"Hash", nullptr, false},
};

} // namespace

ActionTableModel::ActionTableModel(const MctiActionMap &actionMap, QObject *parent)
    : QAbstractTableModel(parent), actions(actionMap)
{
    reload();
}

void ActionTableModel::reload()
{
    // The reset brackets the key swap, so views drop every index before `keys` changes.
    beginResetModel();
    keys.clear();
    keys.reserve(actions.size());
    for (auto it = actions.constBegin(); it != actions.constEnd(); ++it)
        keys.append(it.key());
    endResetModel();
}

int ActionTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no child rows.
    return parent.isValid() ? 0 : keys.size();
}

int ActionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ActionTableModel::data(const QModelIndex &index, int role) const
{
    // Refuses indexes outside rowCount()/columnCount() or with a parent, so keys.at(row) below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const quint32 key = keys.at(index.row());
    // Looked up by key rather than position, so a key removed since reload() gives an empty cell,
    // never another action's.
    const auto it = actions.constFind(key);
    if (it == actions.constEnd())
        return QVariant(); // gone since the last reload(), which is on its way
    const MctiAction &action = it.value();
    switch (index.column()) {
    case EventColumn:
        if (role == Qt::DisplayRole)
            return MctiActions::eventShortText(action.event);
        if (role == Qt::ToolTipRole)
            return MctiActions::eventToolTip(action.event);
        if (role == ValueRole)
            return action.event;
        if (role == KeyRole)
            return key;
        break;
    case TypeColumn:
        if (role == Qt::DisplayRole)
            return MctiActions::typeShortText(action.actionType);
        if (role == Qt::ToolTipRole)
            return MctiActions::typeToolTip(action.actionType);
        if (role == ValueRole)
            return action.actionType;
        break;
    case TextColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return action.actionText;
        break;
    // HashColumn has a header but no data.
    default:
        break;
    }
    return QVariant();
}

QVariant ActionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const Header &h = kHeaders[section];
    if (role == Qt::DisplayRole)
        return h.translated ? QCoreApplication::translate("MSettingsDialog", h.text) : QString::fromLatin1(h.text);
    // The Hash column's null tooltip gives no tooltip.
    if (role == Qt::ToolTipRole && h.toolTip)
        return QCoreApplication::translate("MSettingsDialog", h.toolTip);
    return QVariant();
}

Qt::ItemFlags ActionTableModel::flags(const QModelIndex &index) const
{
    // Rows can be selected but carry no editable flag.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
