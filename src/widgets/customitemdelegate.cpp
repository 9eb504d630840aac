/*
 * Gives every row of the tree view one fixed height and paints items as the base delegate does,
 * but never shows focus or selection, so a row reads only its model's colours. The selection
 * colour equals the hover colour unless m_alternativeSelectionColor is set.
 */
#include "customitemdelegate.h"

#include "widgets/customtreeview.h"

CustomItemDelegate::CustomItemDelegate(CustomTreeView *view, int rowHeight)
    : QStyledItemDelegate(nullptr), m_view(view), m_iconSize(view ? view->iconSize() : QSize()), m_rowHeight(rowHeight)
{
    initColors();
}

CustomItemDelegate::~CustomItemDelegate() = default;

QSize CustomItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The width of 16 is only a floor; the view's columns set the real width.
    return QSize(16, m_rowHeight);
}

void CustomItemDelegate::initColors()
{
    m_hoverColor = QColor(214, 237, 250);
    m_selectionColor = m_alternativeSelectionColor ? QColor(0, 192, 240) : m_hoverColor;
}

void CustomItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->showDecorationSelected = false;
    // Clearing both flags makes the base painter draw a selected or focused row like any other.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
}
