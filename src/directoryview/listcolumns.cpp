#include "listcolumns.h"

#include "widgets/measuredonceperfont.h"

#include "directory/wordfilterproxymodel.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QBitArray>
#include <QFontMetricsF>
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

namespace
{
// The length a text counts with.
int countedLength(const QString &text)
{
    return qMin(text.size(), int(LongestTexts::LongestCounted));
}

// The rows whose `lengths` are given, in the order of those lengths,
// longest first, rows as long in their order; the rows of no length left
// out.
QVector<int> byLength(const QVector<quint8> &lengths)
{
    QVector<int> counts(LongestTexts::LongestCounted + 1, 0);
    for (const quint8 length : lengths)
        ++counts[length];
    // Where each length starts, the longest first.
    QVector<int> next(LongestTexts::LongestCounted + 1, 0);
    int at = 0;
    for (int length = LongestTexts::LongestCounted; length > 0; --length) {
        next[length] = at;
        at += counts.at(length);
    }
    QVector<int> order(at);
    for (int row = 0; row < lengths.size(); ++row) {
        if (lengths.at(row) > 0)
            order[next[lengths.at(row)]++] = row;
    }
    return order;
}

// The distinct texts of the rows looked at, in the order they came.
struct Chosen {
    QStringList texts;
    int rows = 0;
    bool full() const { return texts.size() >= LongestTexts::MostTexts || rows >= LongestTexts::MostRows; }
    void offer(const QString &text)
    {
        ++rows;
        if (!texts.contains(text))
            texts << text;
    }
};

// Goes along `order` (rows longest first), each row that `passes` offered
// to `chosen`, until `chosen` is full. False when that took more than `most`
// rows (nothing is told then).
template <typename Text, typename Passes>
bool chooseAlong(const QVector<int> &order, const Text &textOf, const Passes &passes, qint64 most, Chosen &chosen)
{
    qint64 seen = 0;
    for (const int row : order) {
        if (++seen > most)
            return false;
        if (!passes(row))
            continue;
        chosen.offer(textOf(row));
        if (chosen.full())
            break;
    }
    return true;
}
} // namespace

LongestTexts::LongestTexts(const QAbstractItemModel *list, QObject *parent) : QObject(parent), list(list)
{
    slices.setSingleShot(true);
    slices.setInterval(0);
    connect(&slices, &QTimer::timeout, this, [this] { readLengths(false); });
    if (const auto *filter = qobject_cast<const QAbstractProxyModel *>(list))
        connect(filter, &QAbstractProxyModel::sourceModelChanged, this, &LongestTexts::follow);
    follow();
}

const QAbstractItemModel *LongestTexts::rowsModel() const
{
    if (const auto *filter = qobject_cast<const QAbstractProxyModel *>(list.data()))
        return filter->sourceModel();
    return list;
}

void LongestTexts::follow()
{
    forget();
    for (const QMetaObject::Connection &c : qAsConst(followedConnections))
        disconnect(c);
    followedConnections.clear();
    followed = rowsModel();
    prepared = dynamic_cast<const PreparedRowTexts *>(followed.data());
    const QAbstractItemModel *rows = followed;
    if (!rows)
        return;
    // The rows' places or texts change: the orders are made again when
    // next asked for. A change of a child row's text (a contact's number)
    // is none of theirs.
    const auto topRows = [this](const QModelIndex &parent) {
        if (!parent.isValid())
            forget();
    };
    followedConnections << connect(rows, &QAbstractItemModel::modelReset, this, &LongestTexts::forget)
                        << connect(rows, &QAbstractItemModel::layoutChanged, this,
                                   [this](const QList<QPersistentModelIndex> &,
                                          QAbstractItemModel::LayoutChangeHint hint) { rowsSorted(hint); })
                        << connect(rows, &QAbstractItemModel::rowsInserted, this, topRows)
                        << connect(rows, &QAbstractItemModel::rowsRemoved, this, topRows)
                        << connect(rows, &QAbstractItemModel::rowsMoved, this, &LongestTexts::forget)
                        << connect(rows, &QAbstractItemModel::dataChanged, this,
                                   [this](const QModelIndex &from, const QModelIndex &to, const QVector<int> &roles) {
                                       if (from.parent().isValid() ||
                                           (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)))
                                           return;
                                       for (int c = from.column(); c <= to.column(); ++c) {
                                           if (orders.contains(c) || reading.contains(c)) {
                                               forget();
                                               return;
                                           }
                                       }
                                   });
}

void LongestTexts::forget()
{
    orders.clear();
    reading.clear();
    lengths.clear();
    nextRow = 0;
    slices.stop();
}

void LongestTexts::rowsSorted(QAbstractItemModel::LayoutChangeHint hint)
{
    // A model that sorted its own rows tells where each came from: the
    // orders name the rows where they are now, rows as long staying as
    // they were.
    const QVector<int> from = hint == QAbstractItemModel::VerticalSortHint && prepared && prepared->sortsItsRows()
                                  ? prepared->rowsSortedFrom()
                                  : QVector<int>();
    if (!reading.isEmpty() || from.isEmpty() || from.size() != followed->rowCount()) {
        forget();
        return;
    }
    QVector<int> movedTo(from.size());
    for (int row = 0; row < from.size(); ++row)
        movedTo[from.at(row)] = row;
    for (QVector<int> &order : orders) {
        for (int &row : order)
            row = movedTo.at(row);
    }
}

QString LongestTexts::textOf(int row, int column) const
{
    if (prepared)
        return prepared->sortText(row, column);
    return followed->index(row, column).data(Qt::DisplayRole).toString();
}

int LongestTexts::lengthOf(int row, int column) const
{
    return countedLength(textOf(row, column));
}

void LongestTexts::readLengths(bool whole)
{
    if (!followed || reading.isEmpty())
        return;
    const int rows = followed->rowCount();
    if (lengths.size() != reading.size())
        lengths = QVector<QVector<quint8>>(reading.size(), QVector<quint8>(rows));
    const int end = whole ? rows : qMin(rows, nextRow + RowsAtOnce);
    for (int row = nextRow; row < end; ++row) {
        for (int i = 0; i < reading.size(); ++i)
            lengths[i][row] = quint8(lengthOf(row, reading.at(i)));
    }
    nextRow = end;
    if (nextRow < rows) {
        slices.start();
        return;
    }
    for (int i = 0; i < reading.size(); ++i)
        orders.insert(reading.at(i), byLength(lengths.at(i)));
    reading.clear();
    lengths.clear();
    nextRow = 0;
    if (!whole)
        emit ready();
}

std::optional<RowTexts> LongestTexts::longest(const QVector<int> &columns)
{
    RowTexts texts;
    for (const int column : columns)
        texts.insert(column, {});
    if (!list)
        return texts;
    // A model the list's filter took without telling (its own went away).
    if (followed != rowsModel())
        follow();
    const QAbstractItemModel *rows = followed;
    const int shown = list->rowCount();
    if (!rows || shown == 0)
        return texts;
    QVector<int> asked;
    for (const int column : columns) {
        if (column >= 0 && column < rows->columnCount())
            asked << column;
    }
    // The lengths of the columns not known yet: those of a few thousand
    // rows at once, those of more a slice at a time.
    QVector<int> missing;
    for (const int column : qAsConst(asked)) {
        if (!orders.contains(column) && !reading.contains(column))
            missing << column;
    }
    if (!missing.isEmpty()) {
        // Read again from the first row, with these columns too.
        reading += missing;
        lengths.clear();
        nextRow = 0;
        slices.stop();
    }
    if (!reading.isEmpty()) {
        if (rows->rowCount() > RowsAtOnce) {
            if (!slices.isActive())
                slices.start();
            return std::nullopt;
        }
        readLengths(true);
    }
    const auto *filter = rows != list ? qobject_cast<const QAbstractProxyModel *>(list.data()) : nullptr;
    const bool all = !filter || shown == rows->rowCount();
    // The rows the filter lets through, when they are to be gone through.
    QBitArray through;
    for (const int column : qAsConst(asked)) {
        const auto text = [this, column](int row) { return textOf(row, column); };
        const QVector<int> &order = orders[column];
        Chosen chosen;
        if (all) {
            chooseAlong(
                order, text, [](int) { return true; }, order.size(), chosen);
        } else if (!chooseAlong(
                       order, text,
                       [filter, rows](int row) { return filter->mapFromSource(rows->index(row, 0)).isValid(); },
                       2 * qint64(shown), chosen)) {
            // Along the order while that asks no more than twice the rows the
            // filter lets through, and then knowing which those are (going
            // through them costs about that much).
            if (through.isEmpty()) {
                through.resize(rows->rowCount());
                for (int row = 0; row < shown; ++row) {
                    const QModelIndex source = filter->mapToSource(list->index(row, 0));
                    if (source.isValid() && !source.parent().isValid() && source.row() < through.size())
                        through.setBit(source.row());
                }
            }
            chosen = Chosen();
            chooseAlong(
                order, text, [&through](int row) { return row < through.size() && through.testBit(row); }, order.size(),
                chosen);
        }
        texts.insert(column, chosen.texts);
    }
    return texts;
}

QStringList widestOf(const QStringList &texts, const QFont &font)
{
    // A text's advance taken as the sum of its characters' (kerning aside),
    // each measured once. The few texts near the widest are measured whole
    // when the columns are sized.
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
    QVector<QPair<qreal, QString>> found;
    qreal widest = 0;
    for (const QString &text : texts) {
        if (text.isEmpty())
            continue;
        const qreal advance = roughWidth(text);
        widest = qMax(widest, advance);
        found.append({advance, text});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const QPair<qreal, QString> &a, const QPair<qreal, QString> &b) { return a.first > b.first; });
    QStringList kept;
    for (const auto &text : qAsConst(found)) {
        if (text.first < widest * NearWidest || kept.size() == MostKept)
            break;
        if (!kept.contains(text.second))
            kept << text.second;
    }
    return kept;
}

std::optional<RowTexts> widestTexts(LongestTexts &longest, const QVector<int> &columns, const QFont &font)
{
    std::optional<RowTexts> texts = longest.longest(columns);
    if (texts) {
        for (auto it = texts->begin(); it != texts->end(); ++it)
            it.value() = widestOf(it.value(), font);
    }
    return texts;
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
