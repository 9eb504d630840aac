/*
 * Keeps a table laid out to its size: the columns split the viewport's width evenly, and the rows
 * split the height left under the header, each kept high enough for its header and cells. Each
 * resize lays the table out again and then emits sigTableResized. Drags are accepted anywhere, the
 * cell under a moving drag becomes the current one, and a drop is passed on through
 * sigDropEventOccurred.
 */
#include "customtablewidget.h"

#include <QDragEnterEvent>
#include <QHeaderView>

CustomTableWidget::CustomTableWidget(QWidget *parent) : QTableWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
}

void CustomTableWidget::adjustLayout()
{
    // With no rows or no columns there is nothing to divide, and only the stretch mode below is
    // set.
    if (columnCount() > 0 && rowCount() > 0) {
        // The rows share the height; a row is never lower than its header's
        // text (two lines for the period rows) or its cells need: the table
        // then scrolls.
        const int share = qMax(26, (height() - horizontalHeader()->height()) / rowCount());
        // For example, a 600 px viewport with 3 columns gives 600 / 3 - 1 = 199 px per column.
        const int columnWidth = viewport()->width() / columnCount() - 1;
        for (int c = 0; c < columnCount(); ++c)
            setColumnWidth(c, columnWidth);
        // For example, a height of 400 px, a 30 px header and 8 rows give (400 - 30) / 8 = 46 px
        // per row. A share below 26 px is raised to 26, and any row whose header or cells need
        // more gets what they need.
        for (int r = 0; r < rowCount(); ++r)
            setRowHeight(r, qMax(share, qMax(verticalHeader()->sectionSizeHint(r), sizeHintForRow(r))));
    }
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void CustomTableWidget::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    event->accept();
    adjustLayout();
    emit sigTableResized();
}

void CustomTableWidget::keyPressEvent(QKeyEvent *event)
{
    QTableWidget::keyPressEvent(event);
}

void CustomTableWidget::dragEnterEvent(QDragEnterEvent *event)
{
    dragging = true;
    event->acceptProposedAction();
}

void CustomTableWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // The drag position is in the table's own coordinates, but indexAt expects viewport
    // coordinates, so it is mapped first.
    setCurrentIndex(indexAt(viewport()->mapFrom(this, event->pos())));
    event->accept();
}

void CustomTableWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    dragging = false;
    event->accept();
}

void CustomTableWidget::dropEvent(QDropEvent *event)
{
    emit sigDropEventOccurred(event);
    dragging = false;
}
