/*
 * Keeps the layout's items in a list, in the order they were added, and derives the row's size
 * from them; placing them is left to a subclass's setGeometry. The constructor zeroes margins and
 * spacing and adds the two widgets through addWidget, which reaches addItem. Both size queries go
 * through rowSize, which skips empty items, adds each item's width as widthOf counts it and keeps
 * the tallest height.
 */
#include "sidebysidelayout.h"

#include <QWidget>

SideBySideLayout::SideBySideLayout(const QString &name, QWidget *first, QWidget *second)
{
    setObjectName(name);
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    addWidget(first);
    addWidget(second);
}

SideBySideLayout::~SideBySideLayout()
{
    // Frees only the items still held; an item taken out through takeAt belongs to whoever took
    // it.
    qDeleteAll(m_items);
}

void SideBySideLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *SideBySideLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *SideBySideLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int SideBySideLayout::count() const
{
    return m_items.size();
}

int SideBySideLayout::widthOf(QLayoutItem *item, bool least) const
{
    return (least ? item->minimumSize() : item->sizeHint()).width();
}

QLayoutItem *SideBySideLayout::itemOf(const QWidget *widget) const
{
    for (QLayoutItem *item : m_items) {
        if (item->widget() == widget)
            return item;
    }
    return nullptr;
}

QSize SideBySideLayout::rowSize(bool least) const
{
    QSize row(0, 0);
    for (QLayoutItem *item : m_items) {
        // A hidden widget's item counts nothing: a 120×30 first widget beside a hidden second
        // gives a 120×30 row.
        if (item->isEmpty())
            continue;
        const int height = (least ? item->minimumSize() : item->sizeHint()).height();
        row = QSize(row.width() + widthOf(item, least), qMax(row.height(), height));
    }
    const QMargins m = contentsMargins();
    return row + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize SideBySideLayout::sizeHint() const
{
    return rowSize(false);
}

QSize SideBySideLayout::minimumSize() const
{
    return rowSize(true);
}
