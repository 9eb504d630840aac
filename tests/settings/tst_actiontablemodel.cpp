// The table of automatic actions: one row per stored action in key order, its
// texts, tool tips and data roles, and the rows after the actions change.
#include "settings/actiontablemodel.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Each private slot runs as one test; row runs once per row that row_data adds, and the other
// three slots run once.
class TestActionTableModel : public QObject
{
    Q_OBJECT

private slots:
    void row_data();
    void row();
    void headers();
    void followsTheActions();
};

// Each row gives an event and an action type, the four texts the table must show for an action
// built from them, and the tool tips of its first two columns. The third column shows the action's
// template as stored, and the fourth column shows nothing.
void TestActionTableModel::row_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("texts");    // display of columns 0-3
    QTest::addColumn<QStringList>("toolTips"); // of columns 0 and 1
    QTest::newRow("incoming, web address") << 0 << 0 << QStringList{"IN", "URL", "http://crm/?n=<callernum>", ""}
                                           << QStringList{"Chiamata in arrivo (squillo)", "Apri un Url personalizzato"};
    QTest::newRow("answered, program") << 1 << 1 << QStringList{"RIS", "EXE", "http://crm/?n=<callernum>", ""}
                                       << QStringList{"Risposta ad una chiamata", "Esegui un processo o uno script"};
    QTest::newRow("finished") << 2 << 0 << QStringList{"FIN", "URL", "http://crm/?n=<callernum>", ""}
                              << QStringList{"Chiusura di una chiamata (riaggancio)", "Apri un Url personalizzato"};
}

void TestActionTableModel::row()
{
    QFETCH(int, event);
    QFETCH(int, type);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, toolTips);
    MctiActionMap actions;
    // An action for event 2 goes in first, so the table has two rows and the tested action's row
    // depends on key order rather than on insertion order.
    MctiActions::insert(actions, MctiActions::make(2, 1, "/bin/other"));
    const MctiAction action = MctiActions::make(event, type, "http://crm/?n=<callernum>");
    const quint32 key = MctiActions::insert(actions, action);
    ActionTableModel model(actions);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4);
    // The model lists actions in ascending key order, so the position of key among the map's
    // sorted keys is the row that must show it.
    const int row = actions.keys().indexOf(key); // key order
    QStringList shown;
    for (int c = 0; c < 4; ++c)
        shown << model.index(row, c).data().toString();
    QCOMPARE(shown, texts);
    QCOMPARE(model.index(row, 0).data(Qt::ToolTipRole).toString(), toolTips.at(0));
    QCOMPARE(model.index(row, 1).data(Qt::ToolTipRole).toString(), toolTips.at(1));
    // ValueRole gives the raw numbers behind the texts of columns 0 and 1. KeyRole gives the map
    // key on column 0 only and nothing on the other columns.
    QCOMPARE(model.index(row, 0).data(ActionTableModel::ValueRole).toInt(), event);
    QCOMPARE(model.index(row, 1).data(ActionTableModel::ValueRole).toInt(), type);
    QCOMPARE(model.index(row, 0).data(ActionTableModel::KeyRole).toUInt(), key);
    QVERIFY(!model.index(row, 2).data(ActionTableModel::KeyRole).isValid());
    // Cells can be selected but carry no editable flag, so the table cannot change an action in
    // place.
    QCOMPARE(model.flags(model.index(row, 2)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// The header texts and tips do not depend on the actions, so an empty map is enough to read all
// four columns.
void TestActionTableModel::headers()
{
    const MctiActionMap actions;
    ActionTableModel model(actions);
    QStringList texts, tips;
    for (int c = 0; c < 4; ++c) {
        texts << model.headerData(c, Qt::Horizontal).toString();
        tips << model.headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
    }
    QCOMPARE(texts, (QStringList{"E", "T.A.", "Azione", "Hash"}));
    QCOMPARE(tips, (QStringList{"Evento a cui collegare l'azione", "Tipologia di azione da avviare", "Dettaglio azione",
                                ""}));
    QCOMPARE(model.headerData(4, Qt::Vertical).toInt(), 5); // rows are numbered from 1
}

void TestActionTableModel::followsTheActions()
{
    MctiActionMap actions;
    // Each of the 300 texts differs, so no insert finds an equal action and the map ends up with
    // 300 entries even where hashes collide.
    for (int i = 0; i < 300; ++i)
        MctiActions::insert(actions, MctiActions::make(i % 3, i % 2, QStringLiteral("http://crm/%1").arg(i)));
    ActionTableModel model(actions);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 300);
    // The first key in the map is the key shown on row 0.
    const quint32 gone = actions.firstKey();
    actions.remove(gone);
    // Until the reload a row whose action went shows nothing.
    QVERIFY(!model.index(0, 2).data().isValid());
    // reload rebuilds the rows from the map's keys as they are now, which leaves 299 rows.
    model.reload();
    QCOMPARE(model.rowCount(), 299);
    // A step of 37 samples rows 0, 37, …, 296; each sampled row must show the key at the same
    // position in the map and that action's stored text.
    for (int r = 0; r < model.rowCount(); r += 37) {
        const quint32 key = model.index(r, 0).data(ActionTableModel::KeyRole).toUInt();
        QCOMPARE(key, actions.keys().at(r));
        QCOMPARE(model.index(r, 2).data().toString(), actions.value(key).actionText);
    }
}

DESKLINE_TEST_MAIN(TestActionTableModel)
#include "tst_actiontablemodel.moc"
