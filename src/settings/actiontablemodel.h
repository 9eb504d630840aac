// The table of automatic actions on the settings dialog's page "Azioni
// automatiche": one row per stored action, in key order, read from the map
// that holds them; a row costs no memory of its own, so any number of actions
// opens at once.
#pragma once

#include "mctiaction.h"

#include <QAbstractTableModel>
#include <QVector>

class ActionTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Data roles of columns 0 and 1: the event or action type of the row;
    // of column 0: the row's key in the map.
    static constexpr int ValueRole = 1001;
    static constexpr int KeyRole = 1102;
    enum Column { EventColumn, TypeColumn, TextColumn, HashColumn, ColumnCount };

    // `actions` outlives the model; reload() after it changed.
    explicit ActionTableModel(const MctiActionMap &actions, QObject *parent = nullptr);

    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const MctiActionMap &actions;
    QVector<quint32> keys; // of `actions`, in its order, at the last reload()
};
