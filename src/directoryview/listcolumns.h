// The first widths of the list columns that the user sizes, for a list with
// no saved columns: wide enough for what such a column usually holds, and
// for the longer texts its rows hold where the list has the room, in the
// list's font (the large-font view's, at any scale) and as the list's style
// lays a cell's text out, and for the column's title. Where the list is too
// narrow for that, the columns give up first the room their rows leave
// unused, so that the stretching column shows what its rows hold; where even
// that is short, the widest texts give way first, the stretching column's
// among them, so that the shorter ones read whole. The rows looked at are
// all those the list holds, whichever of them it shows: its columns stay as
// they are while it scrolls.
#pragma once

#include <QAbstractItemModel>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QtGlobal>

#include <optional>

class PreparedRowTexts;
class QHeaderView;
class QStyle;
class QTreeView;

namespace ListColumns
{
// What a column usually holds: a name of 20 letters, a number with its "+"
// and 15 digits, a date with its time ("yyyy-MM-dd hh:mm:ss"), an extension
// number (6 digits).
enum class Holds { Name, Number, DateTime, Extension };

// The advance of the usual text of that kind in `font`. A name's letters are
// taken as wide as the font's capitals are on average: a name's few capitals
// and wide letters, and the spaces between its words, fit in it.
qreal usualTextWidth(Holds holds, const QFont &font);

// The room a cell of `view` takes beside its text (the style's margins and
// the cell's border).
int cellPadding(const QTreeView *view);

// The first width of `column` of `view`: its usual text whole in a cell, and
// its title whole in the header.
int firstWidth(const QTreeView *view, int column, Holds holds);

// The width the title of `column` takes in `header`: its text and the
// header's margins, and the sort indicator's room when the list is sorted by
// that column.
int titleWidth(const QHeaderView *header, int column);

// The widths of columns that want `wanted` and need at least `least` (their
// titles), in `room`: each its wanted width when they all fit; otherwise
// they give way in proportion to what they want, none below its least (the
// list scrolls sideways when even those do not fit).
QVector<int> shareRoom(const QVector<int> &wanted, const QVector<int> &least, int room);

// The widths of columns whose texts need `needed` and whose titles need
// `least`, in `room`: each what it needs when they all fit; otherwise none
// above one level, the highest the room allows, so that the columns whose
// texts need less keep them whole and the room left goes to those whose
// texts are cut; none below its least (the list scrolls sideways when even
// those do not fit).
QVector<int> shareLevel(const QVector<int> &needed, const QVector<int> &least, int room);

// The widths of the columns the user sizes beside the stretching column, in
// `room` (the list's width less its other columns); the stretching column
// takes what they leave. Each column wants `wanted`, its rows use `used` (a
// negative value: not known, taken as `wanted`) and its title needs `least`;
// the stretching column's rows use `stretchUsed` and its title needs
// `stretchLeast`. A column's texts need what its rows use, be it more or
// less than it wants. In order:
//  - what each wants, or what its rows use where that is more, when that
//    leaves the stretching column what its rows use;
//  - else they give up the room their rows leave unused, in proportion to
//    it, as far as the stretching column needs;
//  - else they and the stretching column, whose texts count as a column's,
//    share the room: the columns whose texts need less keep them whole and
//    the wider texts take what is left (shareLevel()), so that a long name
//    gives way before a duration or a department is cut;
//  - while their rows are not known: each at what it wants, the stretching
//    column taking what is left down to its title, else in proportion down
//    to their titles (shareRoom()).
QVector<int> giveWay(const QVector<int> &wanted, const QVector<int> &used, const QVector<int> &least, int stretchUsed,
                     int stretchLeast, int room);

// What the rows of a list show in some of its columns: by column, the
// widest texts (those within a tenth of the widest's advance in the font
// they were read in, a dozen at most), to be measured again in another font.
using RowTexts = QHash<int, QStringList>;

// Where the longest texts of some columns of a list are found among all the
// top-level rows it holds (those its filter lets through, when its model is
// a filter over another): the rows of the model under the filter (the
// list's own model when it has none) in the order of the lengths of their
// texts in each column asked about, longest first, a length being a count
// of characters (nothing is measured in a font); rows whose texts are as
// long stay in the order the rows stood in when their lengths were read, a
// sort of its rows by the model itself followed. Those orders are kept while
// the list scrolls, its filter or search changes or its rows are sorted, and
// made again once its rows come, go or move or their texts change, or
// another model comes under the filter: the lengths read at once for a few
// thousand rows, otherwise a slice of rows at a time, one per turn of the
// event loop. The rows a filter lets through are looked for along them, so
// a change of the rows shown reads the texts of a few hundred rows at most.
class LongestTexts : public QObject
{
    Q_OBJECT
public:
    // Texts longer than this many characters count as this long.
    static constexpr int LongestCounted = 255;
    // A column's rows are looked at from the longest text down until this
    // many distinct texts or this many rows were seen.
    static constexpr int MostTexts = 32;
    static constexpr int MostRows = 512;
    // The rows whose lengths are read at once, or in one slice.
    static constexpr int RowsAtOnce = 4096;

    // The rows of `list` (kept by its owner).
    explicit LongestTexts(const QAbstractItemModel *list, QObject *parent = nullptr);

    // By column of `columns`: the longest distinct non-empty texts of the
    // top-level rows the list holds, longest first: those of the rows looked
    // at (above). An empty list for a column whose rows hold no text.
    // Nothing while the lengths of the list's rows are still being read:
    // ready() comes when they are.
    std::optional<RowTexts> longest(const QVector<int> &columns);

signals:
    void ready();

private:
    // The model whose rows the orders hold: the one under the list's
    // filter, else the list's.
    const QAbstractItemModel *rowsModel() const;
    QString textOf(int row, int column) const;
    int lengthOf(int row, int column) const;
    void follow();
    void forget();
    // The model put its rows in another order.
    void rowsSorted(QAbstractItemModel::LayoutChangeHint hint);
    // Reads the lengths of a slice of rows, or all of them (`whole`); the
    // orders once all are read.
    void readLengths(bool whole);
    QPointer<const QAbstractItemModel> list;
    QPointer<const QAbstractItemModel> followed;
    const PreparedRowTexts *prepared = nullptr;
    QList<QMetaObject::Connection> followedConnections;
    // By column: the rows with a text, longest first.
    QHash<int, QVector<int>> orders;
    // The columns whose rows' lengths are being read, those read so far
    // (by column, by row) and the next row to read.
    QVector<int> reading;
    QVector<QVector<quint8>> lengths;
    int nextRow = 0;
    QTimer slices;
};

// The widest of `texts` by their advance in `font`: those within a tenth of
// the widest, a dozen at most, the widest first.
QStringList widestOf(const QStringList &texts, const QFont &font);

// The widest texts of `columns` of the rows of a list that `longest` finds
// there, by their advance in `font` (widestOf()): an empty list for a column
// whose rows hold no text; nothing while they are not known yet.
std::optional<RowTexts> widestTexts(LongestTexts &longest, const QVector<int> &columns, const QFont &font);

// What the first widths of some columns of a list take beside its rows:
// what each wants, the room its title needs and the stretching columns'
// titles, the room a cell takes beside its text, and the widths of the texts
// its rows showed. Those follow the list's fonts, style, titles, sort
// indicator and columns shown, not its rows: they are kept from one change
// of the rows to the next (a search typed key by key), and measured again
// when one of those changed.
class Measures
{
public:
    // Those of `columns` of `view`, kept when it still shows them as it did.
    void update(const QTreeView *view, const QVector<QPair<int, Holds>> &columns);

    // As update() last found them: by column of `columns`, in their order,
    // what each wants and what its title needs; what the stretching columns'
    // titles need.
    const QVector<int> &wanted() const { return wantedWidths; }
    const QVector<int> &least() const { return titleWidths; }
    int stretchLeast() const { return stretchTitleWidth; }
    // The width a cell of the list takes to show the widest of `texts` whole
    // (0 for none), in the font update() last found.
    int usedWidth(const QStringList &texts);

private:
    // What they were measured for.
    struct For {
        QVector<QPair<int, Holds>> columns;
        QFont font;
        QFont headerFont;
        const QStyle *style = nullptr;
        const QStyle *headerStyle = nullptr;
        QSize iconSize;
        int elideMode = 0;
        int sortedBy = -1; // the column with the sort indicator, -1 none
        QStringList titles;
        QVector<int> stretching; // the stretching columns shown
        int leastSection = 0;    // the header's bounds of a section's size
        int mostSection = 0;
        bool operator==(const For &other) const;
    };
    static For of(const QTreeView *view, const QVector<QPair<int, Holds>> &columns);
    For measuredFor;
    bool measured = false;
    QVector<int> wantedWidths;
    QVector<int> titleWidths;
    int stretchTitleWidth = 0;
    int padding = 0;
    // Texts' widths in the list's font, as measured; a few thousand at most.
    QHash<QString, qreal> textWidths;
};

// The first widths of `columns` of `view` in the room its viewport leaves
// them beside its other columns, the stretching column keeping what `rows`
// (read from the list's rows, empty while it had none) shows in it; all the
// room they want while the view is not laid out yet. `measures` are those
// of the list's columns, brought up to date here.
QVector<int> firstWidths(const QTreeView *view, const QVector<QPair<int, Holds>> &columns, const RowTexts &rows,
                         Measures &measures);
} // namespace ListColumns
