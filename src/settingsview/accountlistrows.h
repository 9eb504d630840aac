// The rows of the settings dialog's account list: one list item per identity,
// as high as its row widget (wdgAccountItem) would be, and a row widget only
// for the rows on screen, made as a row comes into view and dropped as it
// leaves. Any number of identities costs a list item each and a screenful of
// row widgets, however long the PBX's list.
#pragma once

#include "ctilibtypes.h"

#include <QHash>
#include <QObject>
#include <QSize>
#include <QVector>

#include <memory>

class QListWidget;
class wdgAccountItem;

class AccountListRows : public QObject
{
    Q_OBJECT

public:
    // Fills `list` (owned by the caller, outliving this object).
    explicit AccountListRows(QListWidget &list, QObject *parent = nullptr);
    ~AccountListRows() override;

    // Shows `identities`, one row each in their order; the last row whose
    // account name is `current` becomes the current row.
    void setIdentities(const IdentityList &identities, const QString &current);
    // The account name of the current row; empty without one.
    QString currentAccount() const;
    // The rows that have a row widget now, in ascending order.
    QVector<int> rowsWithWidget() const { return widgetRows; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWidgets();
    void dropWidget(int row);
    QSize rowSize(const IdentityEntry &entry, std::unique_ptr<wdgAccountItem> &measure);

    QListWidget &list;
    QWidget *const viewport; // the list's, whose size and showing place the rows
    IdentityList shown;
    QVector<int> widgetRows;
    // Rows whose texts have as many lines each are as high: one of each is
    // measured.
    QHash<quint64, QSize> sizeByLines;
};
