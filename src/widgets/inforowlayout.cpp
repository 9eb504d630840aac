#include "inforowlayout.h"
#include "peerlabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>

InfoRowLayout::InfoRowLayout(QLabel *caption, QLabel *text)
    : SideBySideLayout(QStringLiteral("infoRowLayout"), caption, text), m_caption(caption), m_text(text)
{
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

Qt::Orientations InfoRowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

int InfoRowLayout::wantedWidth() const
{
    const QLayoutItem *caption = itemOf(m_caption);
    const QLayoutItem *text = itemOf(m_text);
    const QMargins m = contentsMargins();
    return (caption && !caption->isEmpty() ? caption->sizeHint().width() : 0) +
           (text && !text->isEmpty() ? PeerLabel::wantedWidth(m_text) : 0) + m.left() + m.right();
}

int InfoRowLayout::roomWidth() const
{
    // What the row asks for, with the room of an ordinary name for the text
    // where its label asks for less.
    const QLayoutItem *text = itemOf(m_text);
    const int room = text && !text->isEmpty() ? PeerLabel::roomFor(m_text, PeerLabel::Room::Name) : 0;
    return minimumSize().width() + qMax(0, room - (text && !text->isEmpty() ? text->minimumSize().width() : 0));
}

void InfoRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QLayoutItem *caption = itemOf(m_caption);
    QLayoutItem *text = itemOf(m_text);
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
