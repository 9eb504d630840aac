// The call history and the phone book as the user first sees them, with no
// columns saved: the program as it starts (its fonts and style sheet),
// logged in to the simulated PBX in each operating mode, in the normal and
// the large-font view, at the window's default size, on a real X server
// (tests/support/on-xvfb.sh). Callers whose names and numbers differ only at
// their end ring and give up, and the PBX sends their calls as call records;
// the phone book holds the demo office's contacts and a few with long names.
// Each row's name, number and date in the call history, and each contact's
// first name, last name and company in the phone book, must be painted
// whole in their cells (tests/support/paintedtexts.h). CTest also runs it on
// a 1920x1200 screen at QT_SCALE_FACTOR=2; with DESKLINE_SCREENSHOT_DIR set
// the screen is saved with each list shown. The widths the user gives the
// columns by dragging come back at the next start; columns he has not sized
// are measured again, and share the list's width as the window grows.
#include "../calls/phonewindow.h"
#include "app/desklinestartup.h"
#include "directory/cdrmodel.h"
#include "directory/contactsmodel.h"
#include "directoryview/directorypanel.h"
#include "managedwindow.h"
#include "paintedtexts.h"
#include "testmain.h"
#include "widgets/customtreeview.h"

#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>

using namespace sessiontest;
using testsupport::child;

namespace
{

struct Caller {
    const char *name;
    const char *number;
};

// Callers told apart only by the end of their names and numbers, and the
// longest a name (20 letters) and a number (a "+" and 15 digits) usually are.
const Caller kCallers[] = {
    {"Mwangi Wamalwa Caller 1", "0339876541"},    {"Mwangi Wamalwa Caller 2", "0339876542"},
    {"Mwangi Wamalwa Caller 3", "0339876543"},    {"Mwangi Wamalwa Caller 4", "0339876544"},
    {"Mwanaharusi Mohammed", "+435012345678901"}, {"Mwamba Wahome-Mwangi", "+254733987654"},
};

PhoneBookEntry contact(const QString &id, const QString &first, const QString &last, const QString &company,
                       const QString &department, const QString &phone)
{
    PhoneBookEntry e;
    e.id = id;
    e.firstName = first;
    e.lastName = last;
    e.displayName = QStringLiteral("%1 %2").arg(first, last).trimmed();
    e.company = company;
    e.department = department;
    e.phone = phone;
    e.lastModified = 1700000000000;
    e.contacts.append({QStringLiteral("phone"), QStringLiteral("work"), phone, true});
    return e;
}

// The demo office, its phone book grown by contacts with long names.
PbxSimData office()
{
    PbxSimData data = PbxSimData::demo();
    data.sharedContacts << contact(QStringLiteral("pb-long-1"), QStringLiteral("Massimiliano"),
                                   QStringLiteral("Mazzoleni Bellini"), QStringLiteral("Farmacia Centrale Sud"),
                                   QStringLiteral("Amministrazione"), QStringLiteral("+39 051 332212"))
                        << contact(QStringLiteral("pb-long-2"), QStringLiteral("Mwanaharusi"),
                                   QStringLiteral("Mohammed Wamalwa"), QStringLiteral("Wamalwa Logistics Ltd"),
                                   QStringLiteral("Spedizioni"), QStringLiteral("+254 722 123456"))
                        << contact(QStringLiteral("pb-long-3"), QStringLiteral("Maria Vittoria"),
                                   QStringLiteral("Della Rovere"), QStringLiteral("Tecnoservice Impianti"),
                                   QStringLiteral("Assistenza"), QStringLiteral("800 123 457"));
    return data;
}

void saveScreen(const QString &step)
{
    const QString dir = qEnvironmentVariable("DESKLINE_SCREENSHOT_DIR");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    QString name = QStringLiteral("listcolumns-%1").arg(step);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestSessionListColumns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void listsReadWhole_data();
    void listsReadWhole();
    void usersWidthsHold_data();
    void usersWidthsHold();

private:
    // The cells of `columns` of every top-level row of the list, each cell
    // scrolled into view as the user scrolls: the faults, named by `list`.
    static QStringList unreadableRows(CustomTreeView *view, const QString &list, const QList<int> &columns);
};

void TestSessionListColumns::initTestCase()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("looks at what is painted: runs on an X server (tests/support/on-xvfb.sh)");
    // The program's fonts and style sheet, as its entry sets them.
    DesklineStartup::loadFonts();
    qApp->setStyleSheet(DesklineStartup::styleSheetFor(DesklineStartup::StartupFontSizeIncrement));
}

void TestSessionListColumns::listsReadWhole_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("large");
    for (const auto &[name, mode] : {std::pair{"cti", 0}, std::pair{"deskphone", 1}, std::pair{"softphone", 2}}) {
        QTest::addRow("%s", name) << mode << false;
        QTest::addRow("%s-large", name) << mode << true;
    }
}

QStringList TestSessionListColumns::unreadableRows(CustomTreeView *view, const QString &list, const QList<int> &columns)
{
    QStringList faults;
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const int column : columns) {
            view->scrollTo(model->index(row, column));
            QCoreApplication::processEvents();
            for (const QString &fault : testsupport::unreadableCells(view, row, {column}))
                faults << QStringLiteral("%1: %2").arg(list, fault);
        }
    }
    view->scrollToTop();
    return faults;
}

void TestSessionListColumns::listsReadWhole()
{
    QFETCH(int, mode);
    QFETCH(bool, large);
    const QString row = QString::fromLatin1(QTest::currentDataTag()) +
                        (qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2 ? QStringLiteral("-scale2") : QString());

    PhoneWindow p;
    p.f.sim->setData(office());
    // The font size the program starts with.
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    QVERIFY(p.start(mode));
    MPGui &w = *p.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The session's call records and contacts are in: the PBX tells the
    // window of its calls from now on.
    QVERIFY(formFilledByLogin(w));
    if (large)
        w.onVimpairedViewRequested(true);
    DirectoryPanel *directory = w.directoryPanel();
    QTRY_VERIFY(w.formPages()->allBuilt());
    QTRY_COMPARE(directory->callHistoryModel()->rowCount(), office().cdrs.value(QStringLiteral("demo")).size());

    // Each caller rings and gives up: the PBX sends the call records again.
    for (const Caller &caller : kCallers) {
        const QString number = QString::fromLatin1(caller.number);
        QVERIFY(!p.f.sim->injectIncomingCall(number, QStringLiteral("201"), QString(), QString::fromLatin1(caller.name))
                     .isEmpty());
        QTRY_COMPARE(p.calls()->ringingLines().size(), 1);
        QVERIFY(p.f.sim->hangup(number) > 0);
        QTRY_VERIFY(p.calls()->ringingLines().isEmpty());
    }
    const auto holdsCall = [directory](const QString &name) {
        const CdrModel *model = directory->callHistoryModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 1).data().toString() == name)
                return true;
        }
        return false;
    };
    for (const Caller &caller : kCallers)
        QTRY_VERIFY2(holdsCall(QString::fromLatin1(caller.name)), caller.name);
    QTRY_VERIFY(!directory->isCdrBuildPending());

    QStringList faults;
    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    const struct {
        const char *page;
        const char *view;
        const char *list;
        QList<int> columns;
    } lists[] = {{"cdrTabWidget", "tvCdr", "call history", {1, 2, 3}},
                 {"contactsTabWidget", "tvContacts", "phone book", {1, 2, 3}}};
    for (const auto &list : lists) {
        tabs->setCurrentWidget(child<QWidget>(w, QLatin1String(list.page)));
        auto *view = child<CustomTreeView>(w, QLatin1String(list.view));
        QTRY_VERIFY(view->isVisible() && view->model() && view->model()->rowCount() > 0);
        if (QLatin1String(list.view) == QLatin1String("tvContacts"))
            QTRY_COMPARE(view->model()->rowCount(), office().sharedContacts.size() + 1);
        QCoreApplication::processEvents();
        saveScreen(QStringLiteral("%1-%2").arg(row, QLatin1String(list.list)));
        qInfo().noquote() << row << list.list << "in a viewport of" << view->viewport()->width() << "columns"
                          << view->header()->sectionSize(1) << view->header()->sectionSize(2)
                          << view->header()->sectionSize(3) << view->header()->sectionSize(4) << "window" << w.size();
        faults << unreadableRows(view, QLatin1String(list.list), list.columns);
    }
    QVERIFY2(
        faults.isEmpty(),
        qPrintable(
            QStringLiteral("%1, %2 texts not read whole:\n%3").arg(row).arg(faults.size()).arg(faults.join('\n'))));
}

void TestSessionListColumns::usersWidthsHold_data()
{
    QTest::addColumn<bool>("dragged");
    QTest::newRow("first name narrowed by dragging") << true;
    QTest::newRow("columns left as they came") << false;
}

// In the desk-phone mode (the program keeps the lists' columns at its end in
// the phone modes): the phone book's first-name column narrowed by the user,
// dragging its edge in the header, or left alone; the program ends and
// starts again; its window is then made wider.
void TestSessionListColumns::usersWidthsHold()
{
    QFETCH(bool, dragged);
    PhoneWindow p;
    p.f.sim->setData(office());
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    const auto phoneBook = [&p]() -> QHeaderView * {
        MPGui &w = *p.w;
        if (!QTest::qWaitForWindowExposed(&w) || !formFilledByLogin(w))
            return nullptr;
        child<QTabWidget>(w, QStringLiteral("tabContactsWidget"))
            ->setCurrentWidget(child<QWidget>(w, QStringLiteral("contactsTabWidget")));
        auto *view = child<CustomTreeView>(w, QStringLiteral("tvContacts"));
        if (!QTest::qWaitFor([view] { return view->isVisible() && view->model() && view->model()->rowCount() > 0; },
                             testsupport::kConditionWaitMs))
            return nullptr;
        QCoreApplication::processEvents();
        return view->header();
    };
    QVERIFY(p.start(1));
    QHeaderView *header = phoneBook();
    QVERIFY(header);
    const int first = header->sectionSize(1);
    int expected = first;
    if (dragged) {
        // The edge between the first name and the last name, 60 pixels left.
        QWidget *bar = header->viewport();
        const QPoint edge(header->sectionViewportPosition(2) - 1, header->height() / 2);
        const auto mouse = [bar](QEvent::Type type, const QPoint &at, Qt::MouseButton button,
                                 Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, bar->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(bar, &event);
        };
        mouse(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 6; ++step)
            mouse(QEvent::MouseMove, edge - QPoint(10 * step, 0), Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, edge - QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
        expected = first - 60;
        QCOMPARE(header->sectionSize(1), expected);
    }
    const int lastName = header->sectionSize(2);
    // The end of the program (as its quit saves it), and a start again.
    p.w->prepareForProcessEnd();
    p.w.reset();
    QVERIFY(p.start(1));
    header = phoneBook();
    QVERIFY(header);
    QCOMPARE(header->sectionSize(1), expected);
    QCOMPARE(header->sectionSize(2), lastName);

    // A wider window: the columns the user left alone share the room up to
    // the widths their usual contents want; those he sized keep their widths.
    const int wider = qMin(p.w->width() + 300, QGuiApplication::primaryScreen()->availableGeometry().width() - 40);
    QVERIFY(wider > p.w->width());
    p.w->resize(wider, p.w->height());
    QTRY_COMPARE(p.w->width(), wider);
    if (dragged) {
        QCoreApplication::processEvents();
        QCOMPARE(header->sectionSize(1), expected);
        QCOMPARE(header->sectionSize(2), lastName);
    } else {
        QTRY_VERIFY2(header->sectionSize(1) > first, qPrintable(QString::number(header->sectionSize(1))));
    }
}

DESKLINE_TEST_MAIN(TestSessionListColumns)
#include "tst_session_listcolumns.moc"
