#include "listcolumns.h"

#include "widgets/measuredonceperfont.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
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

// The texts kept as the widest of a column: those within a tenth of the
// widest, a few at most.
constexpr qreal NearWidest = 0.9;
constexpr int MostKept = 12;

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

namespace
{
qreal measureUsualText(Holds holds, const QFont &font)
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
    case Holds::Extension:
        return naturalWidth(QString(6, widestDigit(font)), font);
    }
    return 0;
}
} // namespace

qreal usualTextWidth(Holds holds, const QFont &font)
{
    return measuredOncePerFont(font, int(holds), [&] { return measureUsualText(holds, font); });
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

QVector<int> shareLevel(const QVector<int> &needed, const QVector<int> &least, int room)
{
    const int count = needed.size();
    QVector<int> widths(count);
    qint64 total = 0;
    qint64 leastTotal = 0;
    int highest = 0;
    for (int i = 0; i < count; ++i) {
        widths[i] = qMax(needed.at(i), least.at(i));
        total += widths.at(i);
        leastTotal += least.at(i);
        highest = qMax(highest, widths.at(i));
    }
    if (total <= room)
        return widths;
    if (leastTotal >= room)
        return least;
    // The room the columns take with none above `level`.
    const auto taken = [&widths, &least, count](qint64 level) {
        qint64 sum = 0;
        for (int i = 0; i < count; ++i)
            sum += qMax<qint64>(least.at(i), qMin<qint64>(widths.at(i), level));
        return sum;
    };
    // The highest level that fits: the columns' least fit at level 0, all
    // they need does not at the highest.
    qint64 low = 0;
    qint64 high = highest;
    while (high - low > 1) {
        const qint64 middle = (low + high) / 2;
        (taken(middle) <= room ? low : high) = middle;
    }
    // The pixels left below the next level go to the first columns held at
    // this one.
    qint64 left = room - taken(low);
    for (int i = 0; i < count; ++i) {
        const bool held = widths.at(i) > low && least.at(i) <= low;
        widths[i] = int(qMax<qint64>(least.at(i), qMin<qint64>(widths.at(i), low)));
        if (held && left > 0) {
            ++widths[i];
            --left;
        }
    }
    return widths;
}

QVector<int> giveWay(const QVector<int> &wanted, const QVector<int> &used, const QVector<int> &least, int stretchUsed,
                     int stretchLeast, int room)
{
    const int count = wanted.size();
    const qint64 stretch = qMax(stretchUsed, stretchLeast);
    // What each wants (its title and its rows' texts at least), and what its
    // rows need.
    QVector<int> widths(count);
    QVector<int> floor(count);
    qint64 total = 0;
    qint64 floors = 0;
    bool rowsKnown = true;
    for (int i = 0; i < count; ++i) {
        const int rowsUse = used.at(i) < 0 ? wanted.at(i) : used.at(i);
        rowsKnown = rowsKnown && used.at(i) >= 0;
        floor[i] = qMax(rowsUse, least.at(i));
        widths[i] = qMax(wanted.at(i), floor.at(i));
        total += widths.at(i);
        floors += floor.at(i);
    }
    if (total + stretch <= room)
        return widths;
    if (floors + stretch <= room) {
        // The unused room given up in proportion, rounded up: the
        // stretching column gets at least what its rows use.
        const qint64 lacking = total + stretch - room;
        const qint64 unused = total - floors;
        for (int i = 0; i < count; ++i) {
            const qint64 spare = widths.at(i) - floor.at(i);
            widths[i] -= int((spare * lacking + unused - 1) / unused);
        }
        return widths;
    }
    if (!rowsKnown) {
        // Without the rows' texts: the stretching column down to its title,
        // then the others in proportion down to theirs.
        if (floors + stretchLeast <= room)
            return floor;
        const int rest = int(qBound<qint64>(INT_MIN, qint64(room) - stretchLeast, INT_MAX));
        return shareRoom(floor, least, rest);
    }
    // The stretching column's texts count as a column's: none above the
    // level the room allows, so the shorter texts of every column, its own
    // included, stay whole and the widest give way. It takes what the
    // others leave, which is at least its share.
    QVector<int> needed = floor;
    QVector<int> titles = least;
    needed << int(stretch);
    titles << stretchLeast;
    QVector<int> shared = shareLevel(needed, titles, room);
    shared.removeLast();
    return shared;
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
    const int title = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
    if (!header->isSortIndicatorShown() || header->sortIndicatorSection() != column)
        return title;
    // The column sorted by: its title whole beside the sort indicator, where
    // the header's style puts them in a section of that width.
    option.sortIndicator = QStyleOptionHeader::SortDown;
    option.state |= QStyle::State_Horizontal;
    option.rect = QRect(0, 0, title, header->height());
    const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    const QRect arrow = header->style()->subElementRect(QStyle::SE_HeaderArrow, &option, header);
    const int text = qCeil(naturalWidth(option.text, header->font()));
    return title + qMax(0, qMax(text - label.width(), label.left() + text - arrow.left()));
}

RowTexts widestTexts(const QAbstractItemModel *model, const QVector<int> &columns, const QFont &font, int first,
                     int rows)
{
    RowTexts texts;
    if (!model)
        return texts;
    // A text's advance taken as the sum of its characters' (kerning aside),
    // each measured once: quick enough for many rows. The few texts near the
    // widest are measured whole when the columns are sized.
    const QFontMetricsF metrics(font);
    QHash<QChar, qreal> advances;
    const auto roughWidth = [&metrics, &advances](const QString &text) {
        qreal width = 0;
        for (const QChar c : text) {
            if (c.isSurrogate() || c.isMark())
                return metrics.horizontalAdvance(text);
            auto advance = advances.find(c);
            if (advance == advances.end())
                advance = advances.insert(c, metrics.horizontalAdvance(c));
            width += advance.value();
        }
        return width;
    };
    const int from = qBound(0, first, model->rowCount());
    const int to = from + qBound(0, rows, model->rowCount() - from);
    for (const int column : columns) {
        QVector<QPair<qreal, QString>> found;
        qreal widest = 0;
        for (int row = from; row < to; ++row) {
            const QString text = model->index(row, column).data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const qreal advance = roughWidth(text);
            if (advance < widest * NearWidest)
                continue;
            widest = qMax(widest, advance);
            found.append({advance, text});
        }
        std::sort(found.begin(), found.end(),
                  [](const QPair<qreal, QString> &a, const QPair<qreal, QString> &b) { return a.first > b.first; });
        QStringList kept;
        for (const auto &text : qAsConst(found)) {
            if (text.first < widest * NearWidest || kept.size() == MostKept)
                break;
            if (!kept.contains(text.second))
                kept << text.second;
        }
        texts.insert(column, kept);
    }
    return texts;
}

InView rowsInView(const QTreeView *view)
{
    const QAbstractItemModel *model = view->model();
    if (!model || model->rowCount() == 0)
        return {};
    InView rows;
    // A list at its top shows its first row, whatever layout of its rows is
    // still to come (one that shortens the list only moves its scroll bar
    // up). Elsewhere the row at the top is asked of the view, which lays
    // its rows out first if they changed.
    if (view->verticalScrollBar()->value() > 0) {
        QModelIndex top = view->indexAt(QPoint(0, 0));
        while (top.parent().isValid())
            top = top.parent();
        if (top.isValid())
            rows.first = top.row();
    }
    // The rows of a list are alike in height (its delegate's).
    const int rowHeight = qMax(1, view->sizeHintForRow(0));
    rows.count = qMax(1, (view->viewport()->height() + rowHeight - 1) / rowHeight);
    return rows;
}

namespace
{
// Whether `column` is one of `columns`.
bool isAmong(const QVector<QPair<int, Holds>> &columns, int column)
{
    return std::any_of(columns.begin(), columns.end(),
                       [column](const QPair<int, Holds> &c) { return c.first == column; });
}
} // namespace

bool Measures::For::operator==(const For &other) const
{
    return columns == other.columns && font == other.font && headerFont == other.headerFont && style == other.style &&
           headerStyle == other.headerStyle && iconSize == other.iconSize && elideMode == other.elideMode &&
           sortedBy == other.sortedBy && titles == other.titles && stretching == other.stretching &&
           leastSection == other.leastSection && mostSection == other.mostSection;
}

Measures::For Measures::of(const QTreeView *view, const QVector<QPair<int, Holds>> &columns)
{
    const QHeaderView *header = view->header();
    For what;
    what.columns = columns;
    what.font = view->font();
    what.headerFont = header->font();
    what.style = view->style();
    what.headerStyle = header->style();
    what.iconSize = view->iconSize();
    what.elideMode = int(view->textElideMode());
    what.sortedBy = header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1;
    for (int c = 0; c < header->count(); ++c) {
        if (header->model())
            what.titles << header->model()->headerData(c, header->orientation()).toString();
        if (!header->isSectionHidden(c) && header->sectionResizeMode(c) == QHeaderView::Stretch)
            what.stretching << c;
    }
    what.leastSection = header->minimumSectionSize();
    what.mostSection = header->maximumSectionSize();
    return what;
}

void Measures::update(const QTreeView *view, const QVector<QPair<int, Holds>> &columns)
{
    For now = of(view, columns);
    if (measured && now == measuredFor)
        return;
    const QHeaderView *header = view->header();
    padding = cellPadding(view);
    wantedWidths.clear();
    titleWidths.clear();
    for (const auto &column : columns) {
        wantedWidths << firstWidth(view, column.first, column.second);
        titleWidths << titleWidth(header, column.first);
    }
    stretchTitleWidth = 0;
    for (const int c : qAsConst(now.stretching)) {
        if (!isAmong(columns, c))
            stretchTitleWidth = qMax(stretchTitleWidth, titleWidth(header, c));
    }
    if (!measured || now.font != measuredFor.font)
        textWidths.clear();
    measuredFor = std::move(now);
    measured = true;
}

int Measures::usedWidth(const QStringList &texts)
{
    qreal widest = 0;
    for (const QString &text : texts) {
        auto width = textWidths.constFind(text);
        if (width == textWidths.constEnd()) {
            if (textWidths.size() >= 4096)
                textWidths.clear();
            width = textWidths.insert(text, naturalWidth(text, measuredFor.font));
        }
        widest = qMax(widest, width.value());
    }
    return texts.isEmpty() ? 0 : qCeil(widest) + padding;
}

QVector<int> firstWidths(const QTreeView *view, const QVector<QPair<int, Holds>> &columns, const RowTexts &rows,
                         Measures &measures)
{
    measures.update(view, columns);
    const QHeaderView *header = view->header();
    // A column whose rows are not known yet is taken as using what it
    // wants; one whose rows hold no text, as using nothing.
    QVector<int> used;
    for (const auto &column : columns)
        used << (rows.contains(column.first) ? measures.usedWidth(rows.value(column.first)) : -1);
    int room = INT_MAX;
    int stretchUsed = 0;
    int stretchLeast = 0;
    if (view->isVisible() && view->viewport()->width() > 0) {
        room = view->viewport()->width();
        stretchLeast = measures.stretchLeast();
        for (int c = 0; c < header->count(); ++c) {
            if (isAmong(columns, c) || header->isSectionHidden(c))
                continue;
            if (header->sectionResizeMode(c) == QHeaderView::Stretch)
                stretchUsed = qMax(stretchUsed, measures.usedWidth(rows.value(c)));
            else
                room -= header->sectionSize(c);
        }
    }
    return giveWay(measures.wanted(), used, measures.least(), stretchUsed, stretchLeast, room);
}
} // namespace ListColumns
