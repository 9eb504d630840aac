// The first widths of the list columns that the user sizes, for a list with
// no saved columns: wide enough for what such a column usually holds, in the
// list's font (the large-font view's, at any scale) and as the list's style
// lays a cell's text out, and for the column's title.
#pragma once

#include <QPair>
#include <QVector>
#include <QtGlobal>

class QFont;
class QHeaderView;
class QTreeView;

namespace ListColumns
{
// What a column usually holds: a name of 20 letters, a number with its "+"
// and 15 digits, a date with its time ("yyyy-MM-dd hh:mm:ss").
enum class Holds { Name, Number, DateTime };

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
// header's margins (without the room of a sort indicator).
int titleWidth(const QHeaderView *header, int column);

// The widths of columns that want `wanted` and need at least `least` (their
// titles), in `room`: each its wanted width when they all fit; otherwise
// they give way in proportion to what they want, none below its least (the
// list scrolls sideways when even those do not fit).
QVector<int> shareRoom(const QVector<int> &wanted, const QVector<int> &least, int room);

// The first widths of `columns` of `view` in the room its viewport leaves
// them beside its other columns and the title of its stretching column (all
// the room they want while the view is not laid out yet).
QVector<int> firstWidths(const QTreeView *view, const QVector<QPair<int, Holds>> &columns);
} // namespace ListColumns
