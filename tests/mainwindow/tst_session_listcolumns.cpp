// The call history, the phone book, the extensions and the favourites as
// the user first sees them, with no columns saved: the program as it starts
// (its fonts and style sheet), logged in to the simulated PBX in each
// operating mode, in the normal and the large-font view, at the window's
// default size, on a real X server (tests/support/on-xvfb.sh). Callers whose
// names and numbers differ only at their end ring and give up, and the PBX
// sends their calls as call records; the phone book holds the demo office's
// contacts and a few with long names and long departments, the extensions a
// few with names of 20 letters, and the user stars some of them in the
// extensions list. Each row's name, number and date in the call history,
// and every text of the phone book, the extensions and the favourites, must
// be painted whole in their cells (tests/support/paintedtexts.h). With a
// contact and an extension whose every column is full (20 letters in each
// name, a long department), the texts that do not fit together are cut only
// where no other column of the list leaves room unused beside its texts.
// CTest also runs it on a 1920x1200 screen at QT_SCALE_FACTOR=2 (half the
// room: there the names must be whole, and the rest cut only so); with
// DESKLINE_SCREENSHOT_DIR set the screen is saved with each list shown. The
// widths the user gives the columns by dragging come back at the next start;
// columns he has not sized are measured again, and share the list's width
// as the window grows. Names and companies longer than usual take the room a
// wider window gives the list, as the rows come and as a filter changes them;
// where the list is short of room, the widest of them give way, and beside
// one caller or company of 40 letters every number, date, duration and
// department reads whole. The columns are measured for all the rows a list
// holds: scrolled down and back by the wheel, beside one long name at its
// top, every column stays where it is, screen after screen.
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
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWindow>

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

SimExtension extension(const QString &number, const QString &first, const QString &last, const QString &department)
{
    SimExtension x;
    x.number = number;
    x.firstName = first;
    x.lastName = last;
    x.company = QStringLiteral("Ufficio Demo");
    x.department = department;
    return x;
}

// The demo office, its phone book grown by contacts with long names and long
// departments, its extensions by colleagues with names of 20 letters; with
// `full`, a contact and an extension that fill every column too.
PbxSimData office(bool full = false)
{
    PbxSimData data = PbxSimData::demo();
    for (const SimExtension &x : {extension(QStringLiteral("213"), QStringLiteral("Maria Cristina Elisa"),
                                            QStringLiteral("Colombo"), QStringLiteral("Amministrazione")),
                                  extension(QStringLiteral("214"), QStringLiteral("Giovanni"),
                                            QStringLiteral("Della Valle Ferretti"), QStringLiteral("Assistenza"))})
        data.extensions.insert(x.number, x);
    data.sharedContacts << PbxSimData::contact(QStringLiteral("pb-dept-1"), QStringLiteral("Lorenza"),
                                               QStringLiteral("Fumagalli"), QStringLiteral("Ceramiche Sassuolo"),
                                               QStringLiteral("Assistenza Clienti"), QStringLiteral("+39 0536 801122"))
                        << PbxSimData::contact(QStringLiteral("pb-dept-2"), QStringLiteral("Kwame"),
                                               QStringLiteral("Mensah"), QStringLiteral("Accra Freight"),
                                               QStringLiteral("Ufficio Personale"), QStringLiteral("+233 30 2123456"));
    if (full) {
        const SimExtension x =
            extension(QStringLiteral("215"), QStringLiteral("Maria Vittoria Paola"),
                      QStringLiteral("Della Valle Ferretti"), QStringLiteral("Amministrazione e Contabilità Generale"));
        data.extensions.insert(x.number, x);
        data.sharedContacts << PbxSimData::contact(
            QStringLiteral("pb-full"), QStringLiteral("Anna Maria Francesca"), QStringLiteral("Della Valle Ferretti"),
            QStringLiteral("Trasporti Veloci Srl"), QStringLiteral("Amministrazione e Contabilità Generale"),
            QStringLiteral("+39 02 88997766"));
    }
    data.sharedContacts << PbxSimData::contact(QStringLiteral("pb-long-1"), QStringLiteral("Massimiliano"),
                                               QStringLiteral("Mazzoleni Bellini"),
                                               QStringLiteral("Farmacia Centrale Sud"),
                                               QStringLiteral("Amministrazione"), QStringLiteral("+39 051 332212"))
                        << PbxSimData::contact(QStringLiteral("pb-long-2"), QStringLiteral("Mwanaharusi"),
                                               QStringLiteral("Mohammed Wamalwa"),
                                               QStringLiteral("Wamalwa Logistics Ltd"), QStringLiteral("Spedizioni"),
                                               QStringLiteral("+254 722 123456"))
                        << PbxSimData::contact(QStringLiteral("pb-long-3"), QStringLiteral("Maria Vittoria"),
                                               QStringLiteral("Della Rovere"), QStringLiteral("Tecnoservice Impianti"),
                                               QStringLiteral("Assistenza"), QStringLiteral("800 123 457"));
    return data;
}

// Callers and contacts whose names and companies are longer than a list's
// columns usually hold (21 to 30 letters): wide letters, narrow ones,
// accents, numbers of different lengths.
const Caller kLongCallers[] = {
    {"Ève-Marie Łukasiewicz", "+48225551234567"},      {"Dr. Francesca Maria Del Monte", "+390612345678901"},
    {"Włodzimierz Wąsowicz-Mąkowski", "+48601234567"}, {"Øystein Åsmund Grønningsæter", "+4722334455"},
    {"Ilaria Lilli Filippi Tirelli", "0471123456789"},
};

PbxSimData longOffice()
{
    PbxSimData data = PbxSimData::demo();
    data.sharedContacts << PbxSimData::contact(QStringLiteral("pb-wide-1"), QStringLiteral("Ève-Marie"),
                                               QStringLiteral("Łukasiewicz-Wróblewska"),
                                               QStringLiteral("Établissements Bérard & Fils"),
                                               QStringLiteral("Acquisti"), QStringLiteral("+33 1 42 68 53 00"))
                        << PbxSimData::contact(QStringLiteral("pb-wide-2"), QStringLiteral("Francesca Maria"),
                                               QStringLiteral("Del Monte Ferraresi"),
                                               QStringLiteral("Tecnoservizi Integrati S.r.l."),
                                               QStringLiteral("Assistenza Tecnica"), QStringLiteral("+39 02 4455 6677"))
                        << PbxSimData::contact(QStringLiteral("pb-wide-3"), QStringLiteral("Włodzimierz"),
                                               QStringLiteral("Wąsowicz-Mąkowski"),
                                               QStringLiteral("Farmacia Comunale Sant'Anna"),
                                               QStringLiteral("Magazzino"), QStringLiteral("+39 0461 223344"))
                        << PbxSimData::contact(QStringLiteral("pb-wide-4"), QStringLiteral("Ilaria"),
                                               QStringLiteral("Tirelli"), QStringLiteral("Officina Meccanica Wolkmann"),
                                               QStringLiteral("Officina"), QStringLiteral("+39 0522 334455"));
    return data;
}

// Callers of the call history and contacts of the phone book of usual
// lengths: names of narrow and wide letters and accents, numbers of
// different lengths (the longest a "+" and 15 digits), with their companies
// and departments.
struct Person {
    const char *first;
    const char *last;
    const char *number;
    const char *company;
    const char *department;
};
const Person kPeople[] = {
    {"Anna", "Neri", "+390612345678901", "Studio Verdi", "Segreteria"},
    {"Mwangi", "Wamalwa", "+254733987654", "Wamalwa Logistics", "Spedizioni"},
    {"Ilaria", "Lilli", "0471123456789", "Hotel Aurora", "Ricevimento"},
    {"Ève", "Łukasiewicz", "+48225551234567", "Biuro Podróży", "Prenotazioni"},
    {"Wolfgang", "Müller", "+4922155512345", "Müller & Söhne", "Einkauf"},
    {"Jiří", "Novák", "+420221234567", "Novák Stavby", "Cantieri"},
    {"Oluwaseun", "Adeyemi", "+2348031234567", "Lagos Freight", "Logistica"},
    {"Li", "Wei", "+861012345678", "Wei Trading", "Acquisti"},
    {"Björn", "Åström", "+46812345678", "Nordic Design AB", "Vendite"},
    {"Kwame", "Mensah", "+233302123456", "Kente Textiles", "Amministrazione"},
    {"Théo", "Lefèvre", "+33142685300", "Lefèvre Vins", "Export"},
    {"Iñaki", "Etxeberria", "+34944123456", "Bilbao Metal", "Officina"},
    {"Massimo", "Mazzoleni", "0354123456", "Farmacia Centrale", "Magazzino"},
    {"Wiremu", "Ngata", "+6441234567", "Aotearoa Tours", "Assistenza"},
    {"Fatima Zahra", "Idrissi", "+212522123456", "Atlas Import", "Contabilità"},
    {"Łucja", "Wiśniewska", "+48601234567", "Wisła Meble", "Personale"},
    {"Ilir", "Lila", "+35542123456", "Tirana Print", "Grafica"},
    {"Ngozi", "Okafor", "+2341234567", "Okafor Foods", "Qualità"},
};

// The long name among them: a caller's, or a contact's company, on the first
// screen of its list (the newest call; a last name early in the order of the
// list).
const char kLongCaller[] = "Mwangi Wambui Wanjiku Mwamba Wahome Ouma";
const char kLongCompany[] = "Trasporti Internazionali Wolkmann Mwangi";

CdrEntry callRecord(int n, const QString &number, const QString &name, int minutesAgo)
{
    CdrEntry c;
    c.uid = QStringLiteral("cdr-scroll-%1").arg(n);
    c.callerNum = number;
    c.callerName = name;
    c.calledNum = QStringLiteral("201");
    c.calledName = QStringLiteral("Giulia Bianchi");
    c.direction = QStringLiteral("in");
    c.startTime =
        QDateTime::currentDateTime().addSecs(-60 * minutesAgo).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    c.duration = 7 + 53 * n % 900;
    c.callAttributes = CTILIB::CallAttrExternal;
    c.callTypeKey = QStringLiteral("ANSWER_IN");
    return c;
}

// The demo office whose call history holds two calls of each of the people
// above and, newest, the long caller's; whose phone book holds the people
// and, first, the contact of the long company.
PbxSimData scrolledOffice()
{
    PbxSimData data = PbxSimData::demo();
    // Oldest first, before and after the demo office's own.
    Cdr calls;
    int n = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Person &person : kPeople) {
            ++n;
            calls << callRecord(
                n, QString::fromLatin1(person.number),
                QStringLiteral("%1 %2").arg(QString::fromUtf8(person.first), QString::fromUtf8(person.last)),
                700 - 2 * n);
        }
    }
    calls << data.cdrs.value(QStringLiteral("demo"))
          << callRecord(++n, QStringLiteral("+390612340040"), QString::fromUtf8(kLongCaller), 1);
    data.cdrs.insert(QStringLiteral("demo"), calls);
    for (const Person &person : kPeople)
        data.sharedContacts << PbxSimData::contact(
            QStringLiteral("pb-scroll-%1").arg(QString::fromLatin1(person.number)), QString::fromUtf8(person.first),
            QString::fromUtf8(person.last), QString::fromUtf8(person.company), QString::fromUtf8(person.department),
            QString::fromLatin1(person.number));
    data.sharedContacts << PbxSimData::contact(QStringLiteral("pb-scroll-long"), QStringLiteral("Giacomo"),
                                               QStringLiteral("Abate"), QString::fromUtf8(kLongCompany),
                                               QStringLiteral("Logistica"), QStringLiteral("+39 0463 901234"));
    return data;
}

// The window started in the CTI mode at its default size, logged in to the
// simulator holding `data`, its pages built.
bool startedWith(PhoneWindow &p, const PbxSimData &data)
{
    p.f.sim->setData(data);
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    if (!p.start(0) || !QTest::qWaitForWindowExposed(p.w.get()) || !formFilledByLogin(*p.w))
        return false;
    return QTest::qWaitFor([&p] { return p.w->formPages()->allBuilt(); }, testsupport::kConditionWaitMs);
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
    void longTextsReadWhole_data();
    void longTextsReadWhole();
    void shortTextsBesideALongName_data();
    void shortTextsBesideALongName();
    void columnsStayWhileScrolled_data();
    void columnsStayWhileScrolled();

private:
    // Reads the list as the user reads it, every top-level row and each of
    // `columns` scrolled into view: the faults, named by `list`. A text of
    // `whole` not painted whole is one; a text of `columns` cut while another
    // of `columns` leaves room unused beside the widest of its texts (and is
    // wider than its title needs) is one.
    static QStringList listFaults(CustomTreeView *view, const QString &list, const QList<int> &whole,
                                  const QList<int> &columns);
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
    QTest::addColumn<bool>("full");
    for (const auto &[name, mode] : {std::pair{"cti", 0}, std::pair{"deskphone", 1}, std::pair{"softphone", 2}}) {
        QTest::addRow("%s", name) << mode << false << false;
        QTest::addRow("%s-large", name) << mode << true << false;
    }
    // A contact and an extension whose texts do not fit the list together.
    QTest::addRow("cti-full") << 0 << false << true;
    QTest::addRow("cti-large-full") << 0 << true << true;
}

QStringList TestSessionListColumns::listFaults(CustomTreeView *view, const QString &list, const QList<int> &whole,
                                               const QList<int> &columns)
{
    // A pixel for the rounding of a text's advance, and one for a style that
    // puts its margin on one side of a cell only.
    const int unusedAllowed = 2;
    QStringList faults;
    QStringList cut;
    QHash<int, int> unused; // by column: the room beside its widest text
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const int column : columns) {
            const QModelIndex index = model->index(row, column);
            view->scrollTo(index);
            QCoreApplication::processEvents();
            const QStringList unread = testsupport::unreadableCells(view, row, {column});
            for (const QString &fault : unread) {
                const QString named = QStringLiteral("%1: %2").arg(list, fault);
                cut << named;
                if (whole.contains(column))
                    faults << named;
            }
            // A column that cuts a text has no room to spare.
            if (!unread.isEmpty()) {
                unused[column] = 0;
                continue;
            }
            for (const testsupport::PaintedCell &cell : testsupport::paintedCells(view)) {
                if (cell.index != index || cell.text.isEmpty())
                    continue;
                // Beyond the text on its right, less the margin on its left.
                const int beside =
                    (cell.cellRect.right() - cell.textRect.right()) - (cell.textRect.left() - cell.cellRect.left());
                unused[column] = qMin(unused.value(column, INT_MAX), beside);
            }
        }
    }
    view->scrollToTop();
    if (cut.isEmpty())
        return faults;
    const QHeaderView *header = view->header();
    for (const int column : columns) {
        const int room = unused.value(column, 0);
        if (room > unusedAllowed && header->sectionSize(column) > header->sectionSizeHint(column))
            faults << QStringLiteral(
                          "%1: column %2 (%3 px) leaves %4 px unused beside its texts while some are cut:\n  %5")
                          .arg(list)
                          .arg(column)
                          .arg(header->sectionSize(column))
                          .arg(room)
                          .arg(cut.join(QStringLiteral("\n  ")));
    }
    return faults;
}

void TestSessionListColumns::listsReadWhole()
{
    QFETCH(int, mode);
    QFETCH(bool, large);
    QFETCH(bool, full);
    const bool halfRoom = qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2;
    const QString row =
        QString::fromLatin1(QTest::currentDataTag()) + (halfRoom ? QStringLiteral("-scale2") : QString());

    PhoneWindow p;
    p.f.sim->setData(office(full));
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

    // The texts to be read whole. At the default size every one, but in the
    // extension lists of the large-font view only the number and the names:
    // two names of 20 letters and the demo office's company and department
    // ("Ufficio Demo Amministrazione") are wider than the large view's lists
    // together. On the smaller screen, the names (as before); with the full
    // rows, the calls only. Any other text is cut only where no other column
    // leaves room unused beside it.
    const QList<int> contactTexts{1, 2, 3, 4};
    const QList<int> extenTexts{2, 3, 4, 5};
    const QList<int> names{1, 2, 3};
    const QList<int> extenNames{2, 3, 4};
    const QList<int> contactWhole = full ? QList<int>{} : halfRoom ? names : contactTexts;
    const QList<int> extenWhole = full ? QList<int>{} : halfRoom || large ? extenNames : extenTexts;
    QStringList faults;
    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    const auto readList = [&](const char *page, const char *viewName, const QString &list, int rows,
                              const QList<int> &whole, const QList<int> &columns) {
        tabs->setCurrentWidget(child<QWidget>(w, QLatin1String(page)));
        auto *view = child<CustomTreeView>(w, QLatin1String(viewName));
        QTRY_VERIFY(view->isVisible() && view->model() && view->model()->rowCount() > 0);
        if (rows > 0)
            QTRY_COMPARE(view->model()->rowCount(), rows);
        QCoreApplication::processEvents();
        saveScreen(QStringLiteral("%1-%2").arg(row, list));
        QStringList widths;
        for (int c = 0; c < view->header()->count(); ++c)
            widths << QString::number(view->header()->sectionSize(c));
        qInfo().noquote() << row << list << "in a viewport of" << view->viewport()->width() << "columns"
                          << widths.join(QLatin1Char(' ')) << "window" << w.size();
        faults << listFaults(view, list, whole, columns);
        for (const QString &fault : testsupport::unreadableTitles(view->header()))
            faults << QStringLiteral("%1: %2").arg(list, fault);
    };
    readList("cdrTabWidget", "tvCdr", QStringLiteral("call history"), 0, {1, 2, 3}, {1, 2, 3, 4});
    QVERIFY(!QTest::currentTestFailed());
    readList("contactsTabWidget", "tvContacts", QStringLiteral("phone book"), office(full).sharedContacts.size() + 1,
             contactWhole, contactTexts);
    QVERIFY(!QTest::currentTestFailed());

    // The extensions list (the user's own extension is not in it); the user
    // stars a few colleagues in it, those with the longest names among them.
    QStringList starred{QStringLiteral("205"), QStringLiteral("213"), QStringLiteral("214")};
    if (full)
        starred << QStringLiteral("215");
    readList("extTabWidget", "tvExtensions", QStringLiteral("extensions"), office(full).extensions.size() - 1,
             extenWhole, extenTexts);
    QVERIFY(!QTest::currentTestFailed());
    auto *extensions = child<CustomTreeView>(w, QStringLiteral("tvExtensions"));
    for (const QString &number : qAsConst(starred)) {
        QAbstractItemModel *model = extensions->model();
        const QModelIndexList found = model->match(model->index(0, 2), Qt::DisplayRole, number, 1, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(number));
        const QModelIndex star = found.first().siblingAtColumn(7);
        extensions->scrollTo(star);
        QTest::mouseClick(extensions->viewport(), Qt::LeftButton, {}, extensions->visualRect(star).center());
        QTRY_COMPARE(star.data().toString(), QStringLiteral("F"));
    }
    readList("favouritesTabWidget", "tvFavourites", QStringLiteral("favourites"), starred.size(), extenWhole,
             extenTexts);
    QVERIFY(!QTest::currentTestFailed());
    // Each named in full (a failure's message is cut short).
    for (const QString &fault : qAsConst(faults))
        qWarning().noquote() << row << "fault:" << fault;
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1, %2 faults:\n%3").arg(row).arg(faults.size()).arg(faults.join('\n'))));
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
        // The rows the list shows change (a search): his width holds.
        auto *search = child<QLineEdit>(*p.w, QStringLiteral("txtContactsSearch"));
        auto *view = qobject_cast<QTreeView *>(header->parentWidget());
        QVERIFY(view);
        const int rows = view->model()->rowCount();
        QTest::keyClicks(search, QStringLiteral("Massimiliano"));
        QTRY_VERIFY(view->model()->rowCount() > 0 && view->model()->rowCount() < rows);
        QCoreApplication::processEvents();
        QCOMPARE(header->sectionSize(1), expected);
        search->clear();
        QTRY_COMPARE(view->model()->rowCount(), rows);
        QCoreApplication::processEvents();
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

void TestSessionListColumns::longTextsReadWhole_data()
{
    QTest::addColumn<int>("width");   // of the window; 0: its default size
    QTest::addColumn<bool>("saved");  // started at that size, as the last quit left it
    QTest::addColumn<bool>("missed"); // "Solo Perse" applied to the call history
    QTest::addColumn<bool>("large");  // the large-font view
    QTest::newRow("default") << 0 << false << false << false;
    QTest::newRow("default-missed") << 0 << false << true << false;
    // Made 1200 wide once logged in, or started at that size.
    QTest::newRow("wide") << 1200 << false << false << false;
    QTest::newRow("wide-saved") << 1200 << true << false << false;
    QTest::newRow("wide-missed") << 1200 << false << true << false;
    QTest::newRow("wide-large") << 1200 << false << false << true;
}

// Callers whose names are longer than a name usually is ring and give up
// while the call history is shown; the phone book holds contacts with long
// names and companies. The window at its default size, made wider (in the
// normal and the large-font view), or started wider, and the call history
// showing only the missed calls: every
// name, number, date and duration of the call history, and every text of
// the phone book, is painted whole where the list has the room (the widest
// texts give way first where it has not), and a text is cut only where no
// other column leaves room unused beside its texts.
void TestSessionListColumns::longTextsReadWhole()
{
    QFETCH(int, width);
    QFETCH(bool, saved);
    QFETCH(bool, missed);
    QFETCH(bool, large);
    const QString row = QString::fromLatin1(QTest::currentDataTag());

    PhoneWindow p;
    p.f.sim->setData(longOffice());
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    if (saved) {
        QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("GUI"));
        s.setValue(QStringLiteral("x"), 20);
        s.setValue(QStringLiteral("y"), 20);
        s.setValue(QStringLiteral("width"), width);
        s.setValue(QStringLiteral("height"), 950);
        s.endGroup();
        s.sync();
    }
    QVERIFY(p.start(0));
    MPGui &w = *p.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(formFilledByLogin(w));
    if (large)
        w.onVimpairedViewRequested(true);
    DirectoryPanel *directory = w.directoryPanel();
    QTRY_VERIFY(w.formPages()->allBuilt());
    if (width > 0 && !saved) {
        w.resize(width, 950);
        QTRY_COMPARE(w.width(), width);
    }
    if (width > 0)
        QTRY_COMPARE(w.width(), width);

    // The call history shown while the callers ring and give up.
    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("cdrTabWidget")));
    auto *calls = child<CustomTreeView>(w, QStringLiteral("tvCdr"));
    QTRY_VERIFY(calls->isVisible() && calls->model() && calls->model()->rowCount() > 0);
    for (const Caller &caller : kLongCallers) {
        const QString number = QString::fromLatin1(caller.number);
        QVERIFY(!p.f.sim->injectIncomingCall(number, QStringLiteral("201"), QString(), QString::fromUtf8(caller.name))
                     .isEmpty());
        QTRY_COMPARE(p.calls()->ringingLines().size(), 1);
        QVERIFY(p.f.sim->hangup(number) > 0);
        QTRY_VERIFY(p.calls()->ringingLines().isEmpty());
    }
    const auto shows = [calls](const QString &name) {
        const QAbstractItemModel *model = calls->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 1).data().toString() == name)
                return true;
        }
        return false;
    };
    for (const Caller &caller : kLongCallers)
        QTRY_VERIFY2(shows(QString::fromUtf8(caller.name)), caller.name);
    QTRY_VERIFY(!directory->isCdrBuildPending());

    if (missed) {
        const int all = calls->model()->rowCount();
        auto *filterButton = child<QPushButton>(w, QStringLiteral("cdrFilterButton"));
        QTRY_VERIFY(filterButton->isVisible());
        QTest::mouseClick(filterButton, Qt::LeftButton);
        QWidget *filter = nullptr;
        QTRY_VERIFY((filter = [] {
            for (QWidget *top : testsupport::shownWindows()) {
                if (top->objectName() == QLatin1String("wdgCdrFilter"))
                    return top;
            }
            return static_cast<QWidget *>(nullptr);
        }()));
        QTest::mouseClick(child<QPushButton>(*filter, QStringLiteral("missedCallsButton")), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*filter, QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_VERIFY(!filter->isVisible());
        QTRY_VERIFY(calls->model()->rowCount() < all);
        for (const Caller &caller : kLongCallers)
            QVERIFY2(shows(QString::fromUtf8(caller.name)), caller.name);
    }

    QStringList faults;
    const auto readList = [&](CustomTreeView *view, const QString &list, const QList<int> &whole,
                              const QList<int> &columns) {
        QCoreApplication::processEvents();
        saveScreen(QStringLiteral("long-%1-%2").arg(row, list));
        QStringList widths;
        for (int c = 0; c < view->header()->count(); ++c)
            widths << QString::number(view->header()->sectionSize(c));
        qInfo().noquote() << row << list << "in a viewport of" << view->viewport()->width() << "columns"
                          << widths.join(QLatin1Char(' ')) << "window" << w.size();
        faults << listFaults(view, list, whole, columns);
        for (const QString &fault : testsupport::unreadableTitles(view->header()))
            faults << QStringLiteral("%1: %2").arg(list, fault);
    };
    // Each call's name, number, date and duration, at any of these sizes.
    readList(calls, QStringLiteral("call history"), {1, 2, 3, 4}, {1, 2, 3, 4});

    tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("contactsTabWidget")));
    auto *contacts = child<CustomTreeView>(w, QStringLiteral("tvContacts"));
    QTRY_VERIFY(contacts->isVisible() && contacts->model() &&
                contacts->model()->rowCount() == longOffice().sharedContacts.size() + 1);
    // The names and departments at any of these sizes; the companies too in
    // the wider window of the normal view (at the default size, and in the
    // large-font view, the longest of them, the widest texts of the list,
    // give way as far as the others need).
    readList(contacts, QStringLiteral("phone book"), width > 0 && !large ? QList<int>{1, 2, 3, 4} : QList<int>{1, 2, 4},
             {1, 2, 3, 4});

    for (const QString &fault : qAsConst(faults))
        qWarning().noquote() << row << "fault:" << fault;
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1, %2 faults:\n%3").arg(row).arg(faults.size()).arg(faults.join('\n'))));
}

void TestSessionListColumns::shortTextsBesideALongName_data()
{
    QTest::addColumn<bool>("calls");       // the call history, else the phone book
    QTest::addColumn<QString>("name");     // a caller's name, or a contact's company
    QTest::addColumn<QList<int>>("whole"); // the columns whose every text reads whole
    // A caller's name of 40 letters, wide, plain, accented: every number,
    // date and duration reads whole beside it.
    const QList<int> shortCallTexts{2, 3, 4};
    QTest::newRow("history-wide") << true << QStringLiteral("Mwangi Wambui Wanjiku Mwamba Wahome Ouma")
                                  << shortCallTexts;
    QTest::newRow("history-plain") << true << QStringLiteral("Maria Vittoria Benedetta Castelnuovo Lai")
                                   << shortCallTexts;
    QTest::newRow("history-accents") << true << QStringLiteral("Ève-Marie Łukasiewicz-Wróblewska de Sade")
                                     << shortCallTexts;
    // A company of 40 letters: the names and the departments read whole.
    const QList<int> shortContactTexts{1, 2, 4};
    QTest::newRow("book-wide") << false << QStringLiteral("Trasporti Internazionali Wolkmann Mwangi")
                               << shortContactTexts;
    QTest::newRow("book-plain") << false << QStringLiteral("Società Cooperativa Agricola Val di Sole")
                                << shortContactTexts;
}

// The window at its default size in the CTI mode; the callers and contacts
// of the longer names above ring and give up, or are in the phone book,
// beside one caller or company of 40 letters. The long name gives way: the
// shorter texts of every column, the stretching one's included, read whole,
// and a text is cut only where no other column leaves room unused beside its
// texts.
void TestSessionListColumns::shortTextsBesideALongName()
{
    QFETCH(bool, calls);
    QFETCH(QString, name);
    QFETCH(QList<int>, whole);
    const QString row = QString::fromLatin1(QTest::currentDataTag());

    PhoneWindow p;
    PbxSimData data = longOffice();
    if (!calls)
        data.sharedContacts << PbxSimData::contact(QStringLiteral("pb-long-company"), QStringLiteral("Giacomo"),
                                                   QStringLiteral("Zanella"), name, QStringLiteral("Logistica"),
                                                   QStringLiteral("+39 0463 901234"));
    QVERIFY(startedWith(p, data));
    MPGui &w = *p.w;
    DirectoryPanel *directory = w.directoryPanel();

    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    CustomTreeView *view = nullptr;
    if (calls) {
        tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("cdrTabWidget")));
        view = child<CustomTreeView>(w, QStringLiteral("tvCdr"));
        QTRY_VERIFY(view->isVisible() && view->model() && view->model()->rowCount() > 0);
        QList<QPair<QString, QString>> callers;
        for (const Caller &caller : kLongCallers)
            callers << qMakePair(QString::fromUtf8(caller.name), QString::fromLatin1(caller.number));
        callers << qMakePair(name, QStringLiteral("+390612340040"));
        for (const auto &[caller, number] : qAsConst(callers)) {
            QVERIFY(!p.f.sim->injectIncomingCall(number, QStringLiteral("201"), QString(), caller).isEmpty());
            QTRY_COMPARE(p.calls()->ringingLines().size(), 1);
            QVERIFY(p.f.sim->hangup(number) > 0);
            QTRY_VERIFY(p.calls()->ringingLines().isEmpty());
        }
        const auto shows = [view](const QString &caller) {
            const QAbstractItemModel *model = view->model();
            for (int r = 0; r < model->rowCount(); ++r) {
                if (model->index(r, 1).data().toString() == caller)
                    return true;
            }
            return false;
        };
        for (const auto &caller : qAsConst(callers))
            QTRY_VERIFY2(shows(caller.first), qPrintable(caller.first));
        QTRY_VERIFY(!directory->isCdrBuildPending());
    } else {
        tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("contactsTabWidget")));
        view = child<CustomTreeView>(w, QStringLiteral("tvContacts"));
        QTRY_VERIFY(view->isVisible() && view->model() && view->model()->rowCount() == data.sharedContacts.size() + 1);
    }
    QCoreApplication::processEvents();
    saveScreen(QStringLiteral("short-%1").arg(row));
    QStringList widths;
    for (int c = 0; c < view->header()->count(); ++c)
        widths << QString::number(view->header()->sectionSize(c));
    qInfo().noquote() << row << "in a viewport of" << view->viewport()->width() << "columns"
                      << widths.join(QLatin1Char(' ')) << "window" << w.size();
    QStringList faults =
        listFaults(view, calls ? QStringLiteral("call history") : QStringLiteral("phone book"), whole, {1, 2, 3, 4});
    for (const QString &fault : testsupport::unreadableTitles(view->header()))
        faults << fault;
    for (const QString &fault : qAsConst(faults))
        qWarning().noquote() << row << "fault:" << fault;
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1, %2 faults:\n%3").arg(row).arg(faults.size()).arg(faults.join('\n'))));
}

void TestSessionListColumns::columnsStayWhileScrolled_data()
{
    QTest::addColumn<bool>("calls"); // the call history, else the phone book
    QTest::newRow("history") << true;
    QTest::newRow("book") << false;
}

// The window at its default size in the CTI mode; the call history or the
// phone book holds the people above and, at its top, the long caller or
// company. The wheel turned over the list, step by step, down to its end
// and back to its top: each column starts where it started on the first
// screen, on every screen (as painted), and every text but the long one
// reads whole on each.
void TestSessionListColumns::columnsStayWhileScrolled()
{
    QFETCH(bool, calls);
    const QString row = QString::fromLatin1(QTest::currentDataTag());

    PhoneWindow p;
    const PbxSimData data = scrolledOffice();
    QVERIFY(startedWith(p, data));
    MPGui &w = *p.w;
    DirectoryPanel *directory = w.directoryPanel();

    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    tabs->setCurrentWidget(
        child<QWidget>(w, calls ? QStringLiteral("cdrTabWidget") : QStringLiteral("contactsTabWidget")));
    auto *view = child<CustomTreeView>(w, calls ? QStringLiteral("tvCdr") : QStringLiteral("tvContacts"));
    const int rows = calls ? data.cdrs.value(QStringLiteral("demo")).size() : data.sharedContacts.size() + 1;
    QTRY_VERIFY(view->isVisible() && view->model() && view->model()->rowCount() == rows);
    QTRY_VERIFY(!directory->isCdrBuildPending() && !directory->isContactsBuildPending());
    const QString longText = QString::fromUtf8(calls ? kLongCaller : kLongCompany);
    const int longColumn = calls ? 1 : 3;
    // The long text on the list's first screen.
    const QModelIndexList longRows =
        view->model()->match(view->model()->index(0, longColumn), Qt::DisplayRole, longText, 1, Qt::MatchExactly);
    QVERIFY(!longRows.isEmpty());
    const QPersistentModelIndex longRow = longRows.first();
    QCoreApplication::processEvents();
    QVERIFY(view->visualRect(longRow).intersects(view->viewport()->rect()));

    const QList<int> columns{1, 2, 3, 4};
    QScrollBar *bar = view->verticalScrollBar();
    // Where each column starts on the screen shown, as its cells are painted.
    const auto leftEdges = [view, &columns] {
        QMap<int, int> lefts;
        for (const testsupport::PaintedCell &cell : testsupport::paintedCells(view)) {
            if (!cell.index.parent().isValid() && columns.contains(cell.index.column()))
                lefts.insert(cell.index.column(), cell.cellRect.left());
        }
        return lefts;
    };
    // The texts of the screen shown that are not read whole, the long one aside.
    const auto cutTexts = [&] {
        QStringList cut;
        const QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (!view->visualRect(model->index(r, 0)).intersects(view->viewport()->rect()))
                continue;
            for (const int column : columns) {
                if (model->index(r, column).data().toString() != longText)
                    cut << testsupport::unreadableCells(view, r, {column});
            }
        }
        return cut;
    };
    // The wheel turned one step over the middle of the list, as the window
    // system hands it to the window.
    QWidget *viewport = view->viewport();
    const QPoint over = viewport->rect().center();
    QTest::mouseMove(viewport, over);
    const auto turnWheel = [&](int angle) {
        const QPoint at = viewport->mapTo(&w, over);
        QWheelEvent wheel(at, viewport->mapToGlobal(over), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w.windowHandle(), &wheel);
        // What the step brings is laid out and painted in the turns after it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    const QMap<int, int> first = leftEdges();
    QCOMPARE(first.keys(), columns);
    QStringList faults;
    const auto readScreen = [&](const QString &step) {
        const QMap<int, int> lefts = leftEdges();
        for (auto it = lefts.cbegin(); it != lefts.cend(); ++it) {
            if (it.value() != first.value(it.key()))
                faults << QStringLiteral("%1: column %2 starts at x %3, at x %4 on the first screen")
                              .arg(step)
                              .arg(it.key())
                              .arg(it.value())
                              .arg(first.value(it.key()));
        }
        for (const QString &fault : cutTexts())
            faults << QStringLiteral("%1: %2").arg(step, fault);
    };
    saveScreen(QStringLiteral("scrolled-%1-top").arg(row));
    readScreen(QStringLiteral("top"));
    int steps = 0;
    while (bar->value() < bar->maximum() && steps < 100) {
        turnWheel(-120);
        readScreen(QStringLiteral("down %1").arg(++steps));
    }
    QVERIFY2(steps > 1 && bar->value() == bar->maximum(), qPrintable(QString::number(steps)));
    saveScreen(QStringLiteral("scrolled-%1-end").arg(row));
    // At the end of the list the long text is out of view.
    QVERIFY(!view->visualRect(longRow).intersects(viewport->rect()));
    while (bar->value() > 0 && steps > -100) {
        turnWheel(120);
        readScreen(QStringLiteral("up %1").arg(--steps));
    }
    QCOMPARE(bar->value(), 0);

    qInfo().noquote() << row << "column edges" << first.values() << "window" << w.size();
    for (const QString &fault : qAsConst(faults))
        qWarning().noquote() << row << "fault:" << fault;
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1, %2 faults:\n%3").arg(row).arg(faults.size()).arg(faults.join('\n'))));
}

DESKLINE_TEST_MAIN(TestSessionListColumns)
#include "tst_session_listcolumns.moc"
