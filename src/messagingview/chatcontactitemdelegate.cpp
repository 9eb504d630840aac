/*
 * Paints each chat contact row. initStyleOption strips the focus, hover and selection states, so
 * the style draws a plain row; paint first adds its own light fill for a selected row, then draws
 * the row. When the model's unread role holds a positive count, paint adds a filled circle at the
 * right edge with the count centred in bold white.
 */
#include "chatcontactitemdelegate.h"

#include <QApplication>
#include <QPainter>

namespace
{
const int UnreadRole = 1002;
const int BadgeSide = 16;
} // namespace

QString chatContactItemDelegate::badgeText(int count)
{
    // Ten or more shows "9+"; 9 shows "9". paint calls this only for counts above zero.
    return count > 9 ? QStringLiteral("9+") : QString::number(count);
}

QRect chatContactItemDelegate::badgeRect(const QRect &row)
{
    // d centres the badge vertically, and the same margin is kept from the right edge. For a 24 px
    // row, d = (24-16)/2 = 4, so the badge spans the columns from right()-19 to right()-4.
    const int d = (row.height() - BadgeSide) / 2;
    return QRect(QPoint(row.right() - d - (BadgeSide - 1), row.top() + d), QSize(BadgeSide, BadgeSide));
}

void chatContactItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->showDecorationSelected = false;
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected);
}

void chatContactItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    painter->save();
    // This tests the caller's option; opt loses State_Selected in initStyleOption, so it could not
    // be tested there.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, QColor(214, 237, 250, 255));
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const int count = index.data(UnreadRole).toInt();
    if (count > 0) {
        const QRect badge = badgeRect(option.rect);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(QStringLiteral("#29a9e0")));
        painter->drawEllipse(badge);
        QFont font = painter->font();
        font.setWeight(75);
        // 0.7 * 16 = 11.2, truncated to an 11 px font.
        font.setPixelSize(int(0.7 * BadgeSide));
        painter->setFont(font);
        painter->setPen(QColor(QStringLiteral("white")));
        painter->drawText(badge, Qt::AlignCenter, badgeText(count));
    }
    painter->restore();
}
