/*
 * Tree view that turns Enter on the current row and drops into signals, leaving the drop's
 * handling to whoever receives it. Dragging over a row makes that row current, so at the drop the
 * current index names the target. Before any key is handled, a top-level row's current index is
 * moved to column 0.
 */
#include "customtreeview.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>

CustomTreeView::CustomTreeView(QWidget *parent) : QTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // The row painters fill the row under the mouse: the view learns which
    // row that is from the hover events of its viewport.
    viewport()->setAttribute(Qt::WA_Hover);
}

void CustomTreeView::keyPressEvent(QKeyEvent *event)
{
    QModelIndex current = currentIndex();
    // Only top-level rows are moved to column 0; child rows keep the column they have.
    if (current.isValid() && !current.parent().isValid() && current.column() != 0) {
        current = current.sibling(current.row(), 0);
        setCurrentIndex(current);
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current.isValid())
        emit sigEnterPressed(current);
    QTreeView::keyPressEvent(event);
}

void CustomTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag is accepted, whatever its data; the receiver of the drop decides.
    event->acceptProposedAction();
}

void CustomTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    const QModelIndex under = indexAt(event->pos());
    // Over empty space the current row stays as it was.
    if (under.isValid())
        setCurrentIndex(under);
    event->accept();
}

void CustomTreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void CustomTreeView::dropEvent(QDropEvent *event)
{
    // The base handler is not called, so the view's model receives no drop of its own.
    emit sigDropEventOccurred(event);
}
