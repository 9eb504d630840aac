// What a user can read of a window, as it is painted on the screen.
//
//     const QStringList cut = testsupport::unreadableTexts(&dialog);
//     QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
//     QVERIFY2(testsupport::offScreen(&dialog).isEmpty(), ...);
//
// A text is read whole when the rectangle it is painted in holds it: the
// text's advance fits the widget's contents across, its ink (descenders
// included) lies inside what is shown of the widget, and a label that elides
// a peer's text (PeerLabel) shows it whole. Widgets scrolled out of their
// view are not looked at. A list's cells are read from a painting of the
// list recorded text by text (paintedCells()).
#pragma once

#include <QList>
#include <QModelIndex>
#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QHeaderView;
class QLabel;
class QWidget;

namespace testsupport
{

// The text a label shows in its current size (a bounded label's elided
// text, any other label's own text).
QString shownText(const QLabel *label);

// True when the label's shown text is whole and fits the rectangle it is
// painted in.
bool readsWhole(const QLabel *label);

// One entry per visible label, button, check box, radio button, group box
// title, combo box and header section of `window` (the window itself
// included) whose shown text does not fit: its class, object name, text and
// the room it needs and has.
QStringList unreadableTexts(const QWidget *window);

// What of the window lies outside its screen's available area: its frame
// beyond the edges, or a minimum size larger than the area. Empty when the
// window fits.
QStringList offScreen(const QWidget *window);

// The top-level windows shown now (tool tips and menus aside).
QList<QWidget *> shownWindows();

// A text a list paints in one of its cells, as its painting draws it: the
// text itself (elided or not), the rectangle its advance takes and the
// cell's, in the list's viewport.
struct PaintedCell {
    QModelIndex index; // of the list's model
    QString text;
    QRect textRect;
    QRect cellRect;
};
// The texts the list's viewport paints now, cell by cell (the runs of one
// cell joined left to right), recorded from a painting of the viewport.
QList<PaintedCell> paintedCells(QAbstractItemView *view);
// One entry per cell of `row` in `columns` whose display text (when it has
// one) is not painted
// whole: painted otherwise (elided, cut, not at all) or beyond the cell or
// the viewport's edge. A row not in view counts as not painted.
QStringList unreadableCells(QAbstractItemView *view, int row, const QList<int> &columns);

// One entry per title of a horizontal header's sections in view that is not
// painted whole (elided, beyond its section, not at all) or that lies under
// its section's sort indicator, where the header's style draws it.
QStringList unreadableTitles(QHeaderView *header);

} // namespace testsupport
