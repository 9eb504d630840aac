// The directories of a main window logged in to the PBX simulator's demo
// office: the four lists fill, a BLF change lights and blinks a lamp, a
// search narrows a list, the call history names its callers, the star
// toggles a favourite.
#include "directory/cdrfilterproxymodel.h"
#include "directory/contactsmodel.h"
#include "directory/directoryroles.h"
#include "directoryview/directorydelegates.h"
#include "directoryview/directorypanel.h"
#include "manualclock.h"
#include "paintcounter.h"
#include "queuesview/queuescontroller.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "settings/msettingsstore.h"
#include "settingsview/msettingsdialog.h"
#include "testmain.h"
#include "widgets/customsearchlineedit.h"
#include "widgets/customtreeview.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QThreadPool>

using namespace sessiontest;

namespace
{
// Row of the view's model whose column has that text, -1 when none.
int rowWithText(QAbstractItemModel *model, int column, const QString &text)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, column).data().toString() == text)
            return r;
    }
    return -1;
}
} // namespace

class TestDirectorySession : public QObject
{
    Q_OBJECT
private slots:
    void listsFillAfterLogin();
    void quickDeliveriesInstallTheLast();
    void savedSettingsKeepThePhoneBook_data();
    void savedSettingsKeepThePhoneBook();
    void deliveryOfOneKindWaitsForTheBuild();
    void refreshOfTheShownPhoneBookKeepsTheList();
    void callHistoryNamesFromThePhoneBookOnItsWay();
    void expandedContactIsNotRepaintedForever();
    void dateLimitsAndFilterButton();
    void rowActionsIdleLampAndLargeRows();
    void buildsAreLogged();
};

namespace
{
PhoneBookList bookOf(const QStringList &lastNames)
{
    PhoneBook book;
    book.source = QStringLiteral("velora");
    book.visibility = QStringLiteral("Public");
    for (const QString &name : lastNames) {
        PhoneBookEntry e;
        e.id = name;
        e.lastName = name;
        ContactEntry f;
        f.kind = QStringLiteral("phone");
        f.subtype = QStringLiteral("work");
        f.value = QStringLiteral("02 555 ") + QString::number(name.size());
        e.contacts = {f};
        book.entries << e;
    }
    return {book};
}

} // namespace

void TestDirectorySession::listsFillAfterLogin()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    DirectoryPanel *panel = w.directoryPanel();
    QVERIFY(panel);
    panel->setSearchDebounceMs(0);
    w.show();

    auto *tvContacts = widgetOf<CustomTreeView>(w, "tvContacts");
    auto *tvExtensions = widgetOf<CustomTreeView>(w, "tvExtensions");
    auto *tvFavourites = widgetOf<CustomTreeView>(w, "tvFavourites");
    auto *tvCdr = widgetOf<CustomTreeView>(w, "tvCdr");
    QVERIFY(tvContacts && tvExtensions && tvFavourites && tvCdr);

    // Phone book (seven shared contacts and one personal), extensions, call history.
    QTRY_COMPARE_WITH_TIMEOUT(tvContacts->model()->rowCount(), 8, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tvExtensions->model()->rowCount(), 11, 10000); // 201 is the user's own
    QTRY_COMPARE_WITH_TIMEOUT(tvCdr->model()->rowCount(), 8, 10000);
    QAbstractItemModelTester t1(tvContacts->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(tvExtensions->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t3(tvFavourites->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t4(tvCdr->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(widgetOf<QLabel>(w, "lblContactsUpdating")->text(), QString());
    QCOMPARE(widgetOf<QStackedWidget>(w, "stackedContacts")->currentWidget(), widgetOf<QWidget>(w, "pageContacts"));
    QCOMPARE(widgetOf<QStackedWidget>(w, "cdrStckWidget")->currentWidget(), widgetOf<QWidget>(w, "pageCdr"));
    QVERIFY(panel->extensions().contains("201"));
    QCOMPARE(panel->extensions().size(), 12);

    // Call history: the caller without a name gets the phone book's.
    QAbstractItemModel *cdr = tvCdr->model();
    QVERIFY(rowWithText(cdr, 1, "Federica Blu") >= 0);
    QCOMPARE(w.resolveContactNumber("+39 051 332211")->name, QStringLiteral("Federica Blu"));
    QCOMPARE(w.resolveContactNumber("202")->name, panel->extensions().value("202").name);
    QVERIFY(w.resolveContactNumber("+39 999").isNull());

    // Favourites: none yet; clicking the star of 203 adds it and the store keeps it.
    QCOMPARE(tvFavourites->model()->rowCount(), 0);
    QAbstractItemModel *ext = tvExtensions->model();
    const int row203 = rowWithText(ext, 2, "203");
    QVERIFY(row203 >= 0);
    tvExtensions->scrollTo(ext->index(row203, 7));
    QTest::mouseClick(tvExtensions->viewport(), Qt::LeftButton, {},
                      tvExtensions->visualRect(ext->index(row203, 7)).center());
    QTRY_COMPARE(tvFavourites->model()->rowCount(), 1);
    QVERIFY(w.store()->isContactFavourite("E203"));
    QVERIFY(panel->extensions().value("203").favourite);
    // And off again, from the favourites view.
    QAbstractItemModel *fav = tvFavourites->model();
    QTest::mouseClick(tvFavourites->viewport(), Qt::LeftButton, {},
                      tvFavourites->visualRect(fav->index(0, 7)).center());
    QTRY_COMPARE(tvFavourites->model()->rowCount(), 0);
    QVERIFY(!w.store()->isContactFavourite("E203"));

    // A colleague's phone rings: red/green blink, then back to green when idle.
    const int row202 = rowWithText(ext, 2, "202");
    fx.sim->setBlf("202", 8);
    QTRY_COMPARE_WITH_TIMEOUT(ext->index(row202, 1).data(DirRole::Blf).toInt(), 8, 5000);
    extenItemDelegate *lamp = panel->extensionsDelegate();
    QVERIFY(lamp && lamp->isRinging());
    QCOMPARE(extenItemDelegate::lampFor(ext->index(row202, 1).data(DirRole::Blf)), QStringLiteral("blink"));
    const bool before = lamp->blinkIsGreen();
    auto *ringTimer = lamp->findChild<QTimer *>("ringingTimer");
    QVERIFY(ringTimer && ringTimer->isActive());
    QCOMPARE(ringTimer->interval(), 250);
    QMetaObject::invokeMethod(ringTimer, "timeout");
    QCOMPARE(lamp->blinkIsGreen(), !before);
    fx.sim->setBlf("202", 2);
    QTRY_COMPARE_WITH_TIMEOUT(ext->index(row202, 1).data(DirRole::Blf).toInt(), 2, 5000);
    QCOMPARE(extenItemDelegate::lampFor(ext->index(row202, 1).data(DirRole::Blf)), QStringLiteral("red"));
    QVERIFY(!lamp->isRinging());

    // Search narrows: words are literal text. The free memory a pass leaves
    // goes back to the system once the searching settles.
    QTimer *trim = timerOf(w, QStringLiteral("memoryTrimTimer"));
    QVERIFY(trim);
    QTRY_VERIFY(!trim->isActive());
    auto *contactsSearch = widgetOf<CustomSearchLineEdit>(w, "txtContactsSearch");
    QTest::keyClicks(contactsSearch, "+39 mario");
    QTRY_COMPARE(tvContacts->model()->rowCount(), 1);
    QVERIFY(trim->isActive());
    QCOMPARE(tvContacts->model()->index(0, 2).data().toString(), QStringLiteral("Verdi"));
    contactsSearch->clear();
    QTRY_COMPARE(tvContacts->model()->rowCount(), 8);
    auto *extSearch = widgetOf<CustomSearchLineEdit>(w, "txtExtSearch");
    QTest::keyClicks(extSearch, "[");
    QTRY_COMPARE(tvExtensions->model()->rowCount(), 0);
    extSearch->clear();
    QTRY_COMPARE(tvExtensions->model()->rowCount(), 11);
    auto *cdrSearch = widgetOf<CustomSearchLineEdit>(w, "txtCdrSearch");
    QTest::keyClicks(cdrSearch, "federica");
    QTRY_COMPARE(tvCdr->model()->rowCount(), 1);
    cdrSearch->clear();
    QTRY_COMPARE(tvCdr->model()->rowCount(), 8);

    // Disconnection empties the extension map.
    w.disconnectFromM();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSessionUp(), 5000);
    QVERIFY(panel->extensions().isEmpty());
}

void TestDirectorySession::quickDeliveriesInstallTheLast()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    DirectoryPanel *panel = w.directoryPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->contactsBookModel()->rowCount() == 8 && !panel->isContactsBuildPending(), 10000);

    QSignalSpy installed(panel, &DirectoryPanel::contactsModelInstalled);
    // Two deliveries, the first one large so that it is likely still building.
    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("Primo%1").arg(i);
    w.recvdPhonebook(bookOf(many), CTILIB::PhonebookPbx);
    w.recvdPhonebook(bookOf({"Secondo", "Ultimo"}), CTILIB::PhonebookPbx);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isContactsBuildPending(), 10000);
    QTRY_COMPARE(installed.count(), 1);
    ContactsModel *model = panel->contactsBookModel();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->thread(), QThread::currentThread());
    // Whatever finishes later is dropped, never installed.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    QCOMPARE(installed.count(), 1);
    QCOMPARE(panel->contactsBookModel(), model);
    QCOMPARE(panel->contactNameOf("025557"), QStringLiteral("Secondo"));

    // Extensions only: the phone book stays.
    w.recvdPhonebook(PhoneBookList(), CTILIB::PhonebookExtensions);
    QVERIFY(!panel->isContactsBuildPending());
    QCOMPARE(panel->contactsBookModel(), model);
}

void TestDirectorySession::savedSettingsKeepThePhoneBook_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("copy-to-call ticked") << "chkCopy2CallEnabled" << true;
    QTest::newRow("pop-up unticked") << "chkPopup" << false;
}

// Saving settings of the PBX services asks the PBX again for the outside
// address books alone; the answer holds none, and the PBX's own contacts stay
// in the phone book, named in the call history and in calls.
void TestDirectorySession::savedSettingsKeepThePhoneBook()
{
    QFETCH(QString, box);
    QFETCH(bool, ticked);
    SessionFixture fx;
    const QString trace = fx.dir.filePath(QStringLiteral("trace.jsonl"));
    QVERIFY(fx.sim->setTraceFile(trace));
    ScriptedPrompts prompts;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    w.show();
    DirectoryPanel *panel = w.directoryPanel();
    auto *tvContacts = widgetOf<CustomTreeView>(w, "tvContacts");
    QTRY_VERIFY_WITH_TIMEOUT(tvContacts && tvContacts->model()->rowCount() == 8 && !panel->isContactsBuildPending(),
                             testsupport::kConditionWaitMs);
    QAbstractItemModelTester tester(tvContacts->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int asked = traced(trace, QStringLiteral("getPhonebooks")).size();
    QSignalSpy installed(panel, &DirectoryPanel::contactsModelInstalled);

    // The user opens the settings, changes the service and saves.
    bool saved = false;
    QTimer::singleShot(0, &w, [&] {
        MSettingsDialog *dialog = w.settings();
        QVERIFY(dialog->isVisible());
        dialog->findChild<QCheckBox *>(box)->setChecked(ticked);
        QAbstractButton *ok =
            dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->text(), QStringLiteral("Salva"));
        QTest::mouseClick(ok, Qt::LeftButton);
        saved = true;
    });
    actionNamed(w, QStringLiteral("settingsAction"))->trigger();
    QVERIFY(saved);
    QTRY_COMPARE_WITH_TIMEOUT(traced(trace, QStringLiteral("getPhonebooks")).size(), asked + 1,
                              testsupport::kConditionWaitMs);
    QCOMPARE(traced(trace, QStringLiteral("getPhonebooks")).last().value(QStringLiteral("flags")).toInt(),
             int(CTILIB::PhonebookExternal));

    // The answer (no outside contacts) is built and installed: the PBX's
    // contacts are all still listed.
    QTRY_VERIFY_WITH_TIMEOUT(installed.count() == 1 && !panel->isContactsBuildPending(), testsupport::kConditionWaitMs);
    QCOMPARE(tvContacts->model()->rowCount(), 8);
    QVERIFY(rowWithText(tvContacts->model(), ContactsModel::LastNameColumn, QStringLiteral("Blu")) >= 0);
    QVERIFY(!tvContacts->visualRect(tvContacts->model()->index(0, ContactsModel::LastNameColumn)).isEmpty());
    QCOMPARE(w.resolveContactNumber(QStringLiteral("+39 051 332211"))->name, QStringLiteral("Federica Blu"));
    QCOMPARE(widgetOf<QLabel>(w, "lblContactsUpdating")->text(), QString());
}

// A delivery of the PBX's contacts alone that arrives while a whole phone
// book is still being built keeps the outside contacts of that phone book;
// one of the outside contacts alone keeps the PBX's.
void TestDirectorySession::deliveryOfOneKindWaitsForTheBuild()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    DirectoryPanel *panel = w.directoryPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->contactsBookModel()->rowCount() == 8 && !panel->isContactsBuildPending(),
                             testsupport::kConditionWaitMs);
    QSignalSpy installed(panel, &DirectoryPanel::contactsModelInstalled);

    // A whole phone book, large so that it is likely still building: the
    // PBX's contacts and an outside address book.
    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("Primo%1").arg(i);
    PhoneBookList whole = bookOf(many);
    PhoneBookList outside = bookOf({"Outlook1"});
    outside.first().source = QStringLiteral("outlook");
    whole += outside;
    w.recvdPhonebook(whole, CTILIB::PhonebookPbx | CTILIB::PhonebookExternal);
    // Then the PBX's contacts alone, after a contact was added.
    w.recvdPhonebook(bookOf({"Secondo", "Ultimo"}), CTILIB::PhonebookPbx);
    QTRY_VERIFY_WITH_TIMEOUT(installed.count() == 2 && !panel->isContactsBuildPending(), testsupport::kConditionWaitMs);
    ContactsModel *model = panel->contactsBookModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 3);
    QVERIFY(model->rowOfEntry(QStringLiteral("Outlook1")) >= 0);
    QVERIFY(model->rowOfEntry(QStringLiteral("Ultimo")) >= 0);
    QCOMPARE(panel->contactNameOf(QStringLiteral("025558")), QStringLiteral("Outlook1"));

    // The outside contacts alone, none this time: the PBX's stay.
    w.recvdPhonebook(PhoneBookList(), CTILIB::PhonebookExternal);
    QTRY_VERIFY_WITH_TIMEOUT(installed.count() == 3 && !panel->isContactsBuildPending(), testsupport::kConditionWaitMs);
    model = panel->contactsBookModel();
    QCOMPARE(model->rowCount(), 2);
    QVERIFY(model->rowOfEntry(QStringLiteral("Secondo")) >= 0);
    QCOMPARE(panel->contactNameOf(QStringLiteral("025558")), QString());
    QCOMPARE(panel->contactNameOf(QStringLiteral("025557")), QStringLiteral("Secondo"));
}

// The periodic refresh mostly brings the phone book shown: the list stays as
// it is (no build, no install, the user's sort kept). A contact changed on
// the PBX makes the next refresh show the new list, in the same order.
void TestDirectorySession::refreshOfTheShownPhoneBookKeepsTheList()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    w.show();
    DirectoryPanel *panel = w.directoryPanel();
    auto *tvContacts = widgetOf<CustomTreeView>(w, "tvContacts");
    QVERIFY(tvContacts);
    QTRY_VERIFY_WITH_TIMEOUT(panel->contactsBookModel()->rowCount() == 8 && !panel->isContactsBuildPending(), 10000);
    QAbstractItemModelTester tester(tvContacts->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The tab "Rubrica", then a click on the title "Nome": the rows stand in
    // the order of the first names.
    auto *tabs = widgetOf<QTabWidget>(w, "tabContactsWidget");
    QVERIFY(tabs);
    const int rubrica = tabs->indexOf(widgetOf<QWidget>(w, "contactsTabWidget"));
    QCOMPARE(tabs->tabText(rubrica), QStringLiteral("Rubrica"));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(rubrica).center());
    QTRY_VERIFY(tvContacts->isVisible());
    QHeaderView *header = tvContacts->header();
    QCOMPARE(tvContacts->model()->headerData(ContactsModel::FirstNameColumn, Qt::Horizontal).toString(),
             QStringLiteral("Nome"));
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(ContactsModel::FirstNameColumn) + 5, header->height() / 2));
    QTRY_COMPARE(header->sortIndicatorSection(), int(ContactsModel::FirstNameColumn));
    const auto shownFirstNames = [&] {
        QStringList names;
        QAbstractItemModel *shown = tvContacts->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            names << shown->index(row, ContactsModel::FirstNameColumn).data().toString();
        return names;
    };
    QStringList sorted = shownFirstNames();
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(shownFirstNames(), sorted);

    ContactsModel *list = panel->contactsBookModel();
    QSignalSpy installed(panel, &DirectoryPanel::contactsModelInstalled);
    emit panel->contactsRefreshDue(); // as the refresh timer does
    QTRY_VERIFY_WITH_TIMEOUT(fx.logText().contains("PhoneBook unchanged: 8 rows kept."), 10000);
    QTRY_VERIFY(!panel->isContactsBuildPending());
    QCOMPARE(panel->contactsBookModel(), list);
    QCOMPARE(installed.count(), 0);
    QCOMPARE(shownFirstNames(), sorted);
    QCOMPARE(panel->contactNameOf("+39 051 332211"), QStringLiteral("Federica Blu"));

    // A contact renamed on the PBX.
    PbxSimData data = fx.sim->data();
    const int federica = int(std::find_if(data.sharedContacts.cbegin(), data.sharedContacts.cend(),
                                          [](const PhoneBookEntry &e) { return e.firstName == "Federica"; }) -
                             data.sharedContacts.cbegin());
    QVERIFY(federica < data.sharedContacts.size());
    data.sharedContacts[federica].firstName = QStringLiteral("Adele");
    fx.sim->setData(data);
    emit panel->contactsRefreshDue();
    QTRY_COMPARE_WITH_TIMEOUT(installed.count(), 1, 10000);
    QVERIFY(panel->contactsBookModel() != list);
    QCOMPARE(shownFirstNames().first(), QStringLiteral("Adele"));
    QCOMPARE(header->sortIndicatorSection(), int(ContactsModel::FirstNameColumn));
    QCOMPARE(panel->contactNameOf("+39 051 332211"), QStringLiteral("Adele Blu"));
}

// The call history that arrives behind a large phone book names its parties
// from that phone book (the last of two), built once: the names are known
// before the phone book's rows are made.
void TestDirectorySession::callHistoryNamesFromThePhoneBookOnItsWay()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    DirectoryPanel *panel = w.directoryPanel();
    auto *tvCdr = widgetOf<CustomTreeView>(w, "tvCdr");
    QTRY_VERIFY_WITH_TIMEOUT(panel->contactsBookModel()->rowCount() == 8 && tvCdr->model()->rowCount() == 8 &&
                                 !panel->isContactsBuildPending() && !panel->isCdrBuildPending(),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(fx.logText().contains("New CDR model has 8 rows."), 10000);
    const int buildsBefore = fx.logText().count("Update new CDR model entries...");

    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("Altro%1").arg(i);
    const auto naming = [&many](const QString &name) {
        PhoneBookList books = bookOf(many);
        PhoneBookEntry e;
        e.id = name;
        e.lastName = name;
        e.contacts = {
            ContactEntry{QStringLiteral("phone"), QStringLiteral("work"), QStringLiteral("+39 02 999 0001"), true}};
        books.first().entries << e;
        return books;
    };
    CdrEntry call;
    call.uid = QStringLiteral("on-its-way");
    call.callerNum = QStringLiteral("+390299900 01");
    call.calledNum = QStringLiteral("201");
    call.direction = QStringLiteral("in");
    call.startTime = QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    call.duration = 5;
    call.callTypeKey = QStringLiteral("ANSWER_IN");
    w.recvdPhonebook(naming(QStringLiteral("Vecchio")), CTILIB::PhonebookPbx);
    w.recvdPhonebook(naming(QStringLiteral("Nuovo")), CTILIB::PhonebookPbx);
    w.recvdCdr({call});
    QVERIFY(panel->isCdrBuildPending());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isContactsBuildPending() && !panel->isCdrBuildPending(), 10000);
    QAbstractItemModel *cdr = tvCdr->model();
    QAbstractItemModelTester tester(cdr, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(cdr->rowCount(), 1);
    QCOMPARE(cdr->index(0, 1).data().toString(), QStringLiteral("Nuovo"));
    QCOMPARE(panel->contactNameOf(QStringLiteral("+39029990001")), QStringLiteral("Nuovo"));
    // Whatever finishes later changes nothing.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    QCOMPARE(tvCdr->model()->index(0, 1).data().toString(), QStringLiteral("Nuovo"));
    QCOMPARE(fx.logText().count("Update new CDR model entries..."), buildsBefore + 1);
}

void TestDirectorySession::expandedContactIsNotRepaintedForever()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *tvContacts = widgetOf<CustomTreeView>(w, "tvContacts");
    QTRY_COMPARE_WITH_TIMEOUT(tvContacts->model()->rowCount(), 8, 10000);
    auto *tabs = widgetOf<QTabWidget>(w, "tabContactsWidget");
    QWidget *page = widgetOf<QWidget>(w, "contactsTabWidget");
    if (tabs && page)
        tabs->setCurrentWidget(page);
    // Double click expands the contact; its number rows span the whole row.
    const QModelIndex first = tvContacts->model()->index(0, 1);
    tvContacts->scrollTo(first);
    const QPoint at = tvContacts->visualRect(first).center();
    // A real double click: press and release, then the second press.
    QTest::mouseClick(tvContacts->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tvContacts->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(tvContacts->isExpanded(first.sibling(0, 0)));
    QVERIFY(tvContacts->isFirstColumnSpanned(0, first.sibling(0, 0)));
    QTest::qWait(100);

    testsupport::PaintCounter counter;
    tvContacts->viewport()->installEventFilter(&counter);
    tvContacts->viewport()->repaint();
    const int afterOne = counter.paints;
    QTest::qWait(500);
    tvContacts->viewport()->removeEventFilter(&counter);
    QVERIFY(afterOne >= 1);
    // A painter that schedules its own repaint paints on every pass of the
    // event loop, hundreds of times in half a second; a late update of the
    // lists on a loaded machine may repaint once or twice.
    QVERIFY2(counter.paints <= afterOne + 4, qPrintable(QString::number(counter.paints)));
}

void TestDirectorySession::dateLimitsAndFilterButton()
{
    SessionFixture fx;
    ManualClock clock;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    auto *tvCdr = widgetOf<CustomTreeView>(w, "tvCdr");
    QTRY_COMPARE_WITH_TIMEOUT(tvCdr->model()->rowCount(), 8, 10000);

    // Midnight: the limits follow the new day and the timer is armed for the next one.
    const QDateTime late(QDate::currentDate(), QTime(23, 59, 0));
    clock.set(late);
    QTimer *midnight = timerOf(w, "cdrDateTimer");
    QVERIFY(midnight);
    w.onUpdateCdrCurrentDate();
    auto *from = widgetOf<QDateEdit>(w, "cdrDateFrom");
    auto *to = widgetOf<QDateEdit>(w, "cdrDateTo");
    const int days = w.store()->getMaxCdrViewDays();
    QCOMPARE(to->maximumDate(), late.date());
    QCOMPARE(to->date(), late.date());
    QCOMPARE(from->minimumDate(), late.date().addDays(-days));
    QCOMPARE(from->date(), from->minimumDate());
    QVERIFY(midnight->isActive());
    QVERIFY(midnight->remainingTime() <= 60000 + 300000);
    const QDateTime nextDay = late.addSecs(120);
    clock.set(nextDay);
    QMetaObject::invokeMethod(midnight, "timeout");
    QCOMPARE(to->maximumDate(), nextDay.date());

    // Narrowing the window: "from" never passes "to"; an empty window shows the no-results page.
    to->setDate(nextDay.date().addDays(-days));
    QCOMPARE(from->maximumDate(), to->date());
    from->setDate(to->date());
    auto *stack = widgetOf<QStackedWidget>(w, "cdrStckWidget");
    QTRY_COMPARE(stack->currentWidget(), widgetOf<QWidget>(w, "pageCdrNoResults"));
    w.onUpdateCdrCurrentDate();
    QTRY_COMPARE(stack->currentWidget(), widgetOf<QWidget>(w, "pageCdr"));

    // The filter button shows whether a type filter is on; the filter hides rows.
    auto *button = widgetOf<QPushButton>(w, "cdrFilterButton");
    w.onCdrFilterChanged(MctiConfig::MCdrFilterFlags(0x3ff));
    const qint64 offKey = button->icon().cacheKey();
    w.onCdrFilterChanged(MctiConfig::MCdrFilterFlags(0x3ff & ~0x2));
    QVERIFY(button->icon().cacheKey() != offKey);
    QTRY_VERIFY(tvCdr->model()->rowCount() < 8);
    w.onCdrFilterChanged(MctiConfig::MCdrFilterFlags());
    QTRY_COMPARE(tvCdr->model()->rowCount(), 0);
    QCOMPARE(stack->currentWidget(), widgetOf<QWidget>(w, "pageCdrNoResults"));
    // The filter window takes the button while it is open.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());
    w.onCdrFilterClosed();
    QVERIFY(button->isEnabled());
}

void TestDirectorySession::rowActionsIdleLampAndLargeRows()
{
    SessionFixture fx;
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    DirectoryPanel *panel = w.directoryPanel();
    auto *tvContacts = widgetOf<CustomTreeView>(w, "tvContacts");
    auto *tvCdr = widgetOf<CustomTreeView>(w, "tvCdr");
    QTRY_COMPARE_WITH_TIMEOUT(tvContacts->model()->rowCount(), 8, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tvCdr->model()->rowCount(), 8, 10000);
    auto *tabs = widgetOf<QTabWidget>(w, "tabContactsWidget");
    QWidget *page = widgetOf<QWidget>(w, "contactsTabWidget");
    if (tabs && page)
        tabs->setCurrentWidget(page);

    // The supervisor panel reads the directory's own extension records.
    QCOMPARE(&w.queuesController()->extensionMap(), &panel->extensions());

    // Enter on a contact's number row calls it.
    QSignalSpy commands(fx.sim.get(), &PbxSimulator::commandReceived);
    QAbstractItemModel *contacts = tvContacts->model();
    const QModelIndex contact = contacts->index(0, 0);
    tvContacts->setExpanded(contact, true);
    const QModelIndex number = contacts->index(0, 0, contact);
    QVERIFY(number.isValid());
    tvContacts->setFocus();
    tvContacts->setCurrentIndex(number);
    QTest::keyClick(tvContacts, Qt::Key_Return);
    const auto called = [&](const QString &wanted) {
        for (const QList<QVariant> &c : qAsConst(commands)) {
            if (c.at(1).toString() == QLatin1String("newCall") &&
                c.at(2).toJsonObject().value(QLatin1String("number")).toString().endsWith(wanted))
                return true;
        }
        return false;
    };
    const QString dialled = number.data().toString();
    QTRY_VERIFY_WITH_TIMEOUT(called(dialled), 5000);

    // A double click on a call record asks for its number to be called (the
    // same path as above; the first call still holds the line).
    QSignalSpy rowActions(panel, &DirectoryPanel::defaultRowActionRequested);
    QAbstractItemModel *cdr = tvCdr->model();
    int row = 0;
    while (row < cdr->rowCount() && cdr->index(row, 2).data().toString().startsWith(QLatin1String("num.")))
        ++row;
    QVERIFY(row < cdr->rowCount());
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(tvCdr))
            tabs->setCurrentIndex(i);
    }
    QVERIFY(tvCdr->isVisible());
    const QModelIndex record = cdr->index(row, 1);
    tvCdr->scrollTo(record);
    const QPoint at = tvCdr->visualRect(record).center();
    QTest::mouseClick(tvCdr->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tvCdr->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(rowActions.count(), 1);
    QCOMPARE(rowActions.at(0).at(0).toString(), cdr->index(row, 2).data().toString());
    QCOMPARE(rowActions.at(0).at(1).toInt(), cdr->index(row, 2).data(DirRole::Visibility).toInt());

    // A colleague's lamp going back to idle is announced (a booking waits for it).
    // The log-in's status map comes first: its idle lamps are announced too.
    QTRY_VERIFY(panel->extensions().value("203").blfState != CTILIB::BlfUnknown);
    QSignalSpy idle(panel, &DirectoryPanel::extenBecameIdle);
    fx.sim->setBlf("202", 8);
    QTRY_COMPARE_WITH_TIMEOUT(panel->extensions().value("202").blfState, 8, 5000);
    QCOMPARE(idle.count(), 0);
    fx.sim->setBlf("202", 0);
    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, 5000);
    QCOMPARE(idle.at(0).at(0).toString(), QStringLiteral("202"));

    // The large-font view gives the four lists taller rows, and back.
    const int normalRow = tvContacts->visualRect(contact).height();
    w.onVimpairedViewRequested(true);
    QVERIFY(panel->listRowHeight() > DirectoryPanel::NormalRowHeight);
    QTRY_COMPARE(tvContacts->visualRect(tvContacts->model()->index(0, 1)).height(), panel->listRowHeight());
    QCOMPARE(tvCdr->itemDelegate()->sizeHint(QStyleOptionViewItem(), cdr->index(0, 1)).height(),
             panel->listRowHeight());
    w.onVimpairedViewRequested(false);
    QCOMPARE(panel->listRowHeight(), int(DirectoryPanel::NormalRowHeight));
    QTRY_COMPARE(tvContacts->visualRect(tvContacts->model()->index(0, 1)).height(), normalRow);
}

// The three list builds log their start and end with the time, and a call of
// a type without an icon is told at info level.
void TestDirectorySession::buildsAreLogged()
{
    PbxSimData data = PbxSimData::demo();
    CdrEntry odd;
    odd.uid = QStringLiteral("odd-1");
    odd.callerNum = QStringLiteral("+39021234567");
    odd.calledNum = QStringLiteral("201");
    odd.direction = QStringLiteral("in");
    odd.startTime = QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    odd.duration = 12;
    odd.callTypeKey = QStringLiteral("FAX_IN");
    data.cdrs[QStringLiteral("demo")] << odd;
    SessionFixture fx(data);
    MPGui w(fx.config());
    QVERIFY(startAndLogin(w));
    auto *tvCdr = widgetOf<CustomTreeView>(w, "tvCdr");
    QTRY_COMPARE_WITH_TIMEOUT(tvCdr->model()->rowCount(), 9, 10000);
    DirectoryPanel *panel = w.directoryPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->contactsBookModel()->rowCount() == 8 && !panel->isCdrBuildPending(), 10000);

    QByteArray log;
    const auto logged = [&](const QByteArray &line) {
        log = fx.logText();
        return log.contains(line);
    };
    QTRY_VERIFY_WITH_TIMEOUT(logged("New CDR model has 9 rows. endTs:"), 10000);
    for (const QByteArray &line : {QByteArrayLiteral("Create new PhoneBook model... startTs:"),
                                   QByteArrayLiteral("New PhoneBook model has 8 rows. endTs:"),
                                   QByteArrayLiteral("Create new ExtenList model... startTs:"),
                                   QByteArrayLiteral("New ExtenList model has 11 rows. endTs:"),
                                   QByteArrayLiteral("Update new CDR model entries... startTs:")})
        QVERIFY2(log.contains(line), line.constData());
    // The phone-book build starts with "enter" before its delivery line.
    const int delivery = log.indexOf("Received a new PhoneBookList w/");
    QVERIFY(delivery > 0);
    QVERIFY(log.lastIndexOf("enter", delivery) > log.lastIndexOf("recvd PhoneBookList!", delivery));
    // The unknown type: at info, with its key, and the row without an icon.
    const int unknown = log.indexOf("Unable to find a proper icon for type FAX_IN");
    QVERIFY(unknown > 0);
    const QByteArray unknownLine =
        log.mid(log.lastIndexOf('\n', unknown) + 1, unknown - log.lastIndexOf('\n', unknown));
    QVERIFY2(unknownLine.contains("[INFO]"), unknownLine.constData());
    QAbstractItemModel *cdr = tvCdr->model();
    const int row = rowWithText(cdr, 2, QStringLiteral("+39021234567"));
    QVERIFY(row >= 0);
    QVERIFY(cdr->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

DESKLINE_TEST_MAIN(TestDirectorySession)
#include "tst_session.moc"
