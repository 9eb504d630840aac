// The call-history filter window: quick choices, the incoming box that
// governs the six origin and destination boxes, "Applica" and "Ripristina",
// group and queue filters that the PBX does not offer.
#include "directoryview/wdgcdrfilter.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "paintedtexts.h"
#include "testmain.h"

// init runs before every slot, so each test starts with a new settings folder, a store holding
// 0x3ff and a new filter window.
class TestCdrFilter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void choices_data();
    void choices();
    void incomingGovernsOrigins();
    void restoreDiscardsChanges();
    void queueGroupUnavailable();
    void queueGroupBackWithoutIncoming();
    void loadKeepsIncomingOnlyBits();
    void form();
    void shownWholeOnTheScreen_data();
    void shownWholeOnTheScreen();

private:
    // Finds a checkbox by object name anywhere among the filter's descendants.
    QCheckBox *box(const char *name) { return filter->findChild<QCheckBox *>(QLatin1String(name)); }
    // QPushButton::click emits its signals synchronously, so the outcome can be checked on the
    // next line.
    void click(const char *name) { filter->findChild<QPushButton *>(QLatin1String(name))->click(); }
    // The filter keeps a reference to the store, and the store works in the temporary folder.
    // Declaring them in this order means the members are destroyed filter first, then store, then
    // folder.
    QScopedPointer<QTemporaryDir> dir;
    QScopedPointer<MSettingsStore> store;
    QScopedPointer<wdgCdrFilter> filter;
};

// The filter is cleared before the store, because it was constructed with a reference to the
// store.
void TestCdrFilter::init()
{
    filter.reset();
    store.reset();
    // A new temporary folder for each test keeps stored filters from carrying over between tests.
    dir.reset(new QTemporaryDir);
    MSETTINGS::setSettingsDirPath(dir->path());
    store.reset(new MSettingsStore(MctiConfig()));
    store->init();
    // 0x3ff sets the ten low bits, so every box starts out checked.
    store->setCdrFilterValue(MctiConfig::MCdrFilterFlags(0x3ff));
    filter.reset(new wdgCdrFilter(*store));
}

// The two "only missed" values differ by 0xc0. Those are the bits that disableQueueGroupCheckboxes
// clears (0x3ff becomes 0x33f in queueGroupUnavailable).
void TestCdrFilter::choices_data()
{
    QTest::addColumn<bool>("queueGroup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("value");
    QTest::newRow("only missed") << true << "missedCallsButton" << 0x2fd;
    QTest::newRow("only missed, no queue and group") << false << "missedCallsButton" << 0x23d;
    QTest::newRow("hide all") << true << "unselectAllButton" << 0;
    QTest::newRow("show all") << true << "selectAllButton" << 0x3ff;
}

void TestCdrFilter::choices()
{
    QFETCH(bool, queueGroup);
    QFETCH(QString, button);
    QFETCH(int, value);
    if (!queueGroup)
        filter->disableQueueGroupCheckboxes();
    filter->putOnTop();
    QList<int> changed;
    connect(filter.data(), &wdgCdrFilter::sigCdrFilterChanged, this,
            [&changed](MctiConfig::MCdrFilterFlags f) { changed << int(f); });
    QSignalSpy closed(filter.data(), &wdgCdrFilter::sigCdrFilterClosed);
    // A quick-choice button only sets the boxes. Nothing is emitted or stored until "Applica" is
    // clicked.
    click(button.toLatin1().constData());
    QCOMPARE(changed.count(), 0); // nothing stored before "Applica"
    // "Applica" stores the value, emits sigCdrFilterChanged and sigCdrFilterClosed once each, and
    // hides the window.
    click("okButton");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first(), value);
    QCOMPARE(int(store->getCdrFilterValue()), value);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!filter->isVisible());
}

void TestCdrFilter::incomingGovernsOrigins()
{
    // Unchecking "Entranti" unchecks and disables all six origin and destination boxes.
    box("incoming_cB")->click();
    for (const char *name :
         {"int_source_cB", "ext_source_cB", "other_source_cB", "direct_cB", "group_cB", "queue_cB"}) {
        QVERIFY(!box(name)->isChecked());
        QVERIFY(!box(name)->isEnabled());
    }
    click("okButton");
    // Once applied, none of the bits in 0xfd are set. Bit 0x02 and the bits above 0xff are not
    // covered by this check.
    QCOMPARE(int(store->getCdrFilterValue()) & 0xfd, 0);
    box("incoming_cB")->click();
    QVERIFY(box("queue_cB")->isEnabled());
}

void TestCdrFilter::restoreDiscardsChanges()
{
    // Restore brings back the stored 0x3ff and drops both unapplied clicks.
    box("outcoming_cB")->click();
    box("answered_cB")->click();
    click("restoreButton");
    QCOMPARE(int(filter->checkedFlags()), 0x3ff);
}

void TestCdrFilter::queueGroupUnavailable()
{
    QList<int> changed;
    connect(filter.data(), &wdgCdrFilter::sigCdrFilterChanged, this,
            [&changed](MctiConfig::MCdrFilterFlags f) { changed << int(f); });
    // Unlike the buttons, disabling queue and group emits and stores 0x33f straight away, without
    // "Applica".
    filter->disableQueueGroupCheckboxes();
    QCOMPARE(changed, QList<int>{0x33f});
    QCOMPARE(int(store->getCdrFilterValue()), 0x33f);
    QVERIFY(!box("group_cB")->isEnabled());
    // "Mostra tutto" leaves the disabled queue box unchecked.
    click("selectAllButton");
    QVERIFY(!box("queue_cB")->isChecked());
    // Enabling the boxes again leaves them unchecked.
    filter->enableQueueGroupCheckboxes();
    QVERIFY(box("group_cB")->isEnabled());
    QVERIFY(!box("group_cB")->isChecked());
}

// Back on a newer PBX, "Gruppo" and "Coda" can be used at once, whatever
// "Entranti" shows; their check state and the stored filter stay.
void TestCdrFilter::queueGroupBackWithoutIncoming()
{
    filter->disableQueueGroupCheckboxes();
    box("incoming_cB")->click();
    QVERIFY(!box("incoming_cB")->isChecked());
    QVERIFY(!box("group_cB")->isEnabled());
    filter->enableQueueGroupCheckboxes();
    QVERIFY(filter->queueGroupFiltersAvailable());
    QVERIFY(box("group_cB")->isEnabled());
    QVERIFY(box("queue_cB")->isEnabled());
    QVERIFY(!box("queue_cB")->isChecked());
    QVERIFY(!box("direct_cB")->isEnabled());
    // Enabling does not store anything, so the value from the earlier disable is still there.
    QCOMPARE(int(store->getCdrFilterValue()), 0x33f);
    // "Entranti" checked again enables the other four too.
    box("incoming_cB")->click();
    QVERIFY(box("direct_cB")->isEnabled());
    QVERIFY(box("queue_cB")->isEnabled());
}

// A stored filter without "Entranti" but with an origin bit shows that box
// checked and disabled; "Applica" keeps the bit.
void TestCdrFilter::loadKeepsIncomingOnlyBits()
{
    // 0x306 leaves "Entranti" out but has an origin bit, so loading it gives a box that is checked
    // but disabled.
    store->setCdrFilterValue(MctiConfig::MCdrFilterFlags(0x306));
    filter->updateGui();
    QVERIFY(!box("incoming_cB")->isChecked());
    QVERIFY(box("int_source_cB")->isChecked());
    QVERIFY(!box("int_source_cB")->isEnabled());
    QVERIFY(!box("ext_source_cB")->isChecked());
    QVERIFY(box("outcoming_cB")->isChecked());
    // checkedFlags counts that disabled but checked box, which is how 0x306 survives "Applica"
    // unchanged.
    QCOMPARE(int(filter->checkedFlags()), 0x306);
    click("okButton");
    QCOMPARE(int(store->getCdrFilterValue()), 0x306);
}

void TestCdrFilter::form()
{
    QCOMPARE(filter->objectName(), QStringLiteral("wdgCdrFilter"));
    QCOMPARE(filter->windowTitle(), QStringLiteral("Filtro Registro"));
    // A fixed size: the form's, or the larger one its boxes need.
    QCOMPARE(filter->minimumSize(), filter->maximumSize());
    // Equal minimum and maximum sizes mean the window has a fixed size.
    QVERIFY(filter->minimumWidth() >= 450 && filter->minimumHeight() >= 360);
    const QList<QPair<QString, QString>> groups{{"direction_groupBox", "Direzione"},
                                                {"type_groupBox", "Origine (chiamate entranti)"},
                                                {"type_groupBox_2", "Destinazione (chiamate entranti)"},
                                                {"status_groupBox", "Stato"}};
    for (const auto &g : groups)
        QCOMPARE(filter->findChild<QGroupBox *>(g.first)->title(), g.second);
    QCOMPARE(box("group_cB")->parentWidget()->objectName(), QStringLiteral("type_groupBox_2"));
    QCOMPARE(filter->findChild<QPushButton *>("missedCallsButton")->text(), QStringLiteral("Solo Perse"));
    QCOMPARE(filter->findChild<QPushButton *>("okButton")->text(), QStringLiteral("Applica"));
}

// An empty style sheet keeps the form's own font. The last places are far beyond the screen, so
// the window has to be moved back onto it.
void TestCdrFilter::shownWholeOnTheScreen_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QPoint>("lastPlace");
    QTest::newRow("form font, top left") << QString() << QPoint(0, 0);
    QTest::newRow("program font, near the bottom")
        << QStringLiteral("QWidget { font-size: 13pt; }") << QPoint(40, 10000);
    QTest::newRow("large font, beyond the right")
        << QStringLiteral("QWidget { font-size: 18pt; }") << QPoint(10000, 20);
}

// Every box, title and button of the window reads whole, descenders
// included, and the window opens on the screen wherever it was before.
void TestCdrFilter::shownWholeOnTheScreen()
{
    QFETCH(QString, font);
    QFETCH(QPoint, lastPlace);
    // The global style sheet is saved so it can be restored before the checks. A failing QVERIFY2
    // returns from the test, which would otherwise leave the font for later tests.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(font);
    // The filter is rebuilt after the style sheet is set, so its widgets are laid out with that
    // font.
    filter.reset(new wdgCdrFilter(*store));
    filter->move(lastPlace);
    filter->putOnTop();
    QVERIFY(QTest::qWaitForWindowExposed(filter.data()));
    const QStringList cut = testsupport::unreadableTexts(filter.data());
    const QStringList off = testsupport::offScreen(filter.data());
    // The window is destroyed before the style sheet is restored. Only the collected lists are
    // checked afterwards.
    filter.reset();
    qApp->setStyleSheet(before);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QVERIFY2(off.isEmpty(), qPrintable(off.join(QLatin1Char('\n'))));
}

DESKLINE_TEST_MAIN(TestCdrFilter)
#include "tst_cdrfilter.moc"
