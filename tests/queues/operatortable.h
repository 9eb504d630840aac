// Lookups in the supervisor panel's operator table, as the queue session
// tests read and use it.
#pragma once

#include "queuesview/operatorcell.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QString>
#include <QTableWidget>

namespace operatortable
{

// The column of the queue named `name`, or -1.
inline int headerColumn(QTableWidget *t, const QString &name)
{
    for (int c = 0; c < t->columnCount(); ++c) {
        if (t->horizontalHeaderItem(c) && t->horizontalHeaderItem(c)->text() == name)
            return c;
    }
    return -1;
}

// The row of the operator of extension `account`, or -1.
inline int operatorRow(QTableWidget *t, const QString &account)
{
    for (int r = 0; r < t->rowCount(); ++r) {
        if (t->item(r, 0) && t->item(r, 0)->data(Qt::UserRole).toString() == account)
            return r;
    }
    return -1;
}

// Whether the operator of `row` is a member of the queue of `column`.
inline bool hasCell(QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item && item->data(OperatorRoles::Cell).isValid();
}

// Chooses the action `actionName` of the cell's context menu; false when
// the menu does not offer it.
inline bool useMenu(QTableWidget *t, int row, int column, const QString &actionName)
{
    t->setCurrentCell(row, column);
    emit t->customContextMenuRequested(t->visualRect(t->model()->index(row, column)).center());
    // The newest menu (the previous one goes at the next event-loop turn).
    const QList<QMenu *> menus = t->findChildren<QMenu *>(QStringLiteral("operatorsMenu"));
    if (menus.isEmpty())
        return false;
    QMenu *menu = menus.last();
    for (QAction *a : menu->actions()) {
        if (a->objectName() == actionName) {
            a->trigger();
            menu->close();
            return true;
        }
    }
    menu->close();
    return false;
}

} // namespace operatortable
