#include "listcolumns.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QTreeView>
#include <QtMath>

#include <algorithm>
#include <climits>

namespace ListColumns
{
namespace
{
// The width of `text` on one line in `font`, as a list's style measures it
// when it decides whether to elide it.
qreal naturalWidth(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0;
}

// The widest of the ten digits (most fonts draw them all alike).
QChar widestDigit(const QFont &font)
{
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d) {
        if (naturalWidth(QString(QLatin1Char(d)), font) > naturalWidth(QString(widest), font))
            widest = QLatin1Char(d);
    }
    return widest;
}

// The width the view's style gives a cell holding `text`.
int cellWidth(const QTreeView *view, const QString &text)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = view->textElideMode();
    option.decorationSize = view->iconSize();
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
}
} // namespace

qreal usualTextWidth(Holds holds, const QFont &font)
{
    switch (holds) {
    case Holds::Name: {
        const QString capitals = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        return naturalWidth(capitals, font) * 20 / capitals.size();
    }
    case Holds::Number:
        return naturalWidth(QLatin1Char('+') + QString(15, widestDigit(font)), font);
    case Holds::DateTime: {
        QString sample = QStringLiteral("0000-00-00 00:00:00");
        sample.replace(QLatin1Char('0'), widestDigit(font));
        return naturalWidth(sample, font);
    }
    }
    return 0;
}

int cellPadding(const QTreeView *view)
{
    // Measured on a text of one letter: the style lays out any text alike.
    // Taken at its most, whichever way the style rounds the letter's width.
    const QString letter = QStringLiteral("x");
    return qMax(0, cellWidth(view, letter) - qFloor(naturalWidth(letter, view->font())));
}

int firstWidth(const QTreeView *view, int column, Holds holds)
{
    const int cell = qCeil(usualTextWidth(holds, view->font())) + cellPadding(view);
    return qMax(cell, view->header()->sectionSizeHint(column));
}

QVector<int> shareRoom(const QVector<int> &wanted, const QVector<int> &least, int room)
{
    QVector<int> widths(wanted.size());
    for (int i = 0; i < wanted.size(); ++i)
        widths[i] = qMax(wanted.at(i), least.at(i));
    qint64 total = 0;
    for (const int w : qAsConst(widths))
        total += w;
    if (total <= room)
        return widths;
    // The columns held at their least leave the rest of the room to the
    // others, shared in proportion to what they want; again while one more
    // falls below its least.
    QVector<bool> held(wanted.size(), false);
    for (bool again = true; again;) {
        again = false;
        qint64 free = room;
        qint64 asked = 0;
        for (int i = 0; i < wanted.size(); ++i) {
            if (held.at(i))
                free -= least.at(i);
            else
                asked += widths.at(i);
        }
        for (int i = 0; i < wanted.size(); ++i) {
            if (held.at(i))
                continue;
            const int share = asked > 0 ? int(qMax<qint64>(0, free) * qMax(wanted.at(i), least.at(i)) / asked) : 0;
            if (share < least.at(i)) {
                held[i] = true;
                again = true;
            }
        }
        if (again)
            continue;
        for (int i = 0; i < wanted.size(); ++i) {
            if (held.at(i))
                widths[i] = least.at(i);
            else
                widths[i] = int(qMax<qint64>(0, free) * qMax(wanted.at(i), least.at(i)) / asked);
        }
    }
    return widths;
}

int titleWidth(const QHeaderView *header, int column)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.fontMetrics = header->fontMetrics();
    option.section = column;
    option.orientation = header->orientation();
    if (header->model())
        option.text = header->model()->headerData(column, header->orientation()).toString();
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

QVector<int> firstWidths(const QTreeView *view, const QVector<QPair<int, Holds>> &columns)
{
    const QHeaderView *header = view->header();
    QVector<int> wanted;
    QVector<int> least;
    for (const auto &column : columns) {
        wanted << firstWidth(view, column.first, column.second);
        least << titleWidth(header, column.first);
    }
    int room = INT_MAX;
    if (view->isVisible() && view->viewport()->width() > 0) {
        room = view->viewport()->width();
        for (int c = 0; c < header->count(); ++c) {
            const bool shared = std::any_of(columns.begin(), columns.end(),
                                            [c](const QPair<int, Holds> &column) { return column.first == c; });
            if (shared || header->isSectionHidden(c))
                continue;
            // The stretching column keeps its title whole.
            room -=
                header->sectionResizeMode(c) == QHeaderView::Stretch ? titleWidth(header, c) : header->sectionSize(c);
        }
    }
    return shareRoom(wanted, least, room);
}
} // namespace ListColumns
