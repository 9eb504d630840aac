#include "inforowlayout.h"
#include "peerlabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>

InfoRowLayout::InfoRowLayout(QLabel *caption, QLabel *text) : m_caption(caption), m_text(text)
{
    setObjectName(QStringLiteral("infoRowLayout"));
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    addWidget(caption);
    addWidget(text);
}

InfoRowLayout::~InfoRowLayout()
{
    qDeleteAll(m_items);
}

InfoRowLayout *InfoRowLayout::replaceRow(QGridLayout *grid, int row, QLabel *caption, QLabel *text)
{
    for (int i = grid->count() - 1; i >= 0; --i) {
        int itemRow = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(i, &itemRow, &column, &rowSpan, &columnSpan);
        if (itemRow == row)
            delete grid->takeAt(i); // a spacer, or the cell of one of the labels (not the label)
    }
    auto *pair = new InfoRowLayout(caption, text);
    grid->addLayout(pair, row, 0, 1, qMax(1, grid->columnCount()));
    return pair;
}

void InfoRowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *InfoRowLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *InfoRowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int InfoRowLayout::count() const
{
    return m_items.size();
}

QSize InfoRowLayout::pairSize(QSize (QLayoutItem::*size)() const) const
{
    // Side by side: the caption's width and the room of an ordinary name
    // for the text (its bounded label asks for no more than its small
    // minimum, so it may be as narrow as its text wherever the row places
    // it).
    QSize pair(0, 0);
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize s = (item->*size)();
        if (item->widget() == m_text)
            s.setWidth(qMax(s.width(), PeerLabel::roomFor(m_text, PeerLabel::Room::Name)));
        pair = QSize(pair.width() + s.width(), qMax(pair.height(), s.height()));
    }
    const QMargins m = contentsMargins();
    return pair + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize InfoRowLayout::sizeHint() const
{
    return pairSize(&QLayoutItem::sizeHint);
}

QSize InfoRowLayout::minimumSize() const
{
    return pairSize(&QLayoutItem::minimumSize);
}

Qt::Orientations InfoRowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

int InfoRowLayout::wantedWidth() const
{
    int width = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->widget() == m_text ? PeerLabel::wantedWidth(m_text) : item->sizeHint().width();
    }
    const QMargins m = contentsMargins();
    return width + m.left() + m.right();
}

void InfoRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QLayoutItem *caption = nullptr;
    QLayoutItem *text = nullptr;
    for (QLayoutItem *item : qAsConst(m_items)) {
        if (item->widget() == m_caption)
            caption = item;
        else if (item->widget() == m_text)
            text = item;
    }
    const QRect area = contentsRect();
    const int captionWidth = caption && !caption->isEmpty() ? qMin(caption->sizeHint().width(), area.width()) : 0;
    int textWidth = 0;
    if (text && !text->isEmpty()) {
        // The whole text (not the room the bounded label asks for, which
        // would push a short text off the row's centre), within the room
        // left.
        textWidth = qMax(0, qMin(PeerLabel::wantedWidth(m_text), area.width() - captionWidth));
    }
    const int left = area.left() + (area.width() - captionWidth - textWidth) / 2;
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    if (caption)
        caption->setGeometry(QStyle::visualRect(direction, area, QRect(left, area.top(), captionWidth, area.height())));
    if (text)
        text->setGeometry(
            QStyle::visualRect(direction, area, QRect(left + captionWidth, area.top(), textWidth, area.height())));
}
