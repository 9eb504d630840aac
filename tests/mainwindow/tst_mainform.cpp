// The main window's form built on a plain QMainWindow: object names and
// classes, placement, texts, start pages, tab order, states of actions and
// buttons, the style-sheet states (line-button colours, large-font view), and
// screenshots for a look by eye: run with DESKLINE_SCREENSHOT_DIR=<folder>
// (under xvfb-run with QT_QPA_PLATFORM=xcb for the real font rendering).
#include "desklineresources.h"
#include "mainwindow/mainformpages.h"
#include "mainwindow/mainformtabchain.h"
#include "testmain.h"
#include "ui_cdrpage.h"
#include "ui_contactspage.h"
#include "ui_favouritespage.h"
#include "ui_wdgveloraphone.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLayout>
#include <QMainWindow>
#include <QSet>
#include <QStyle>

#include <memory>

namespace
{

// The chat panel is a promoted widget with a form of its own (tested with
// the panel): its inner widgets are not the main form's.
bool insideChatPanel(const QObject *o)
{
    // The walk starts at the parent, not at the object itself, so the chatPanel widget, whose own
    // class is wdgChatPanel, still counts as one of the main form's objects and can be listed
    // among the expected names.
    for (const QObject *p = o->parent(); p; p = p->parent())
        if (p->inherits("wdgChatPanel"))
            return true;
    // The top of the parent chain was reached with no wdgChatPanel on the way, so the object
    // belongs to the main form.
    return false;
}

// The main form with its favourites, phone-book and call-history pages, as
// the window has them once they are built (mainformpages.h): every widget is
// reachable by its name.
struct FullForm : Ui::wdgVeloraPhone, Ui::FavouritesPage, Ui::ContactsPage, Ui::CdrPage {
    // Hides each base's setupUi. The main form must be set up first: the three tab pages handed on
    // to MainFormPages are widgets that this first step creates.
    void setupUi(QMainWindow *window)
    {
        // Qualified because all four Ui bases have a setupUi; an unqualified call here would
        // resolve to this function itself.
        Ui::wdgVeloraPhone::setupUi(window);
        // The struct is at once the favourites, phone-book and call-history page form, so *this is
        // passed once for each of them.
        MainFormPages pages({favouritesTabWidget, contactsTabWidget, cdrTabWidget}, *this, *this, *this);
        // Builds every page now, so the by-name checks below reach the page widgets as well as the
        // main form's own.
        pages.buildAll();
    }
};

// The window is declared before the Ui pointers, so it is built first and destroyed last; the Ui
// struct holds only pointers into the window's tree.
struct Form {
    QMainWindow window;
    FullForm ui;
    // Each Form is a complete, freshly built window, so tests that change properties or focus use
    // their own and leave the shared one untouched.
    Form() { ui.setupUi(&window); }

    // The main form's own objects of that name.
    QList<QObject *> named(const QString &name) const
    {
        // Collects every object of that name anywhere below the window, since findChildren
        // searches recursively.
        QList<QObject *> found;
        for (QObject *o : window.findChildren<QObject *>(name))
            if (!insideChatPanel(o))
                found << o;
        // More than one entry means the name is used twice; the objectNames test requires exactly
        // one.
        return found;
    }

    // T defaults to QObject, so actions and menus are found too. With a type given, objects of the
    // same name and another class are skipped: find<QGridLayout>("gridLayout") ignores a widget
    // called "gridLayout". The result is nullptr when none matches.
    template <typename T = QObject> T *find(const QString &name) const
    {
        for (QObject *o : named(name))
            if (T *t = qobject_cast<T *>(o))
                return t;
        return nullptr;
    }
};

// Re-applies the style sheets after a dynamic property changed, as the main
// window does for its visual states.
void repolish(QWidget *root)
{
    // The root is added at the front because findChildren returns descendants only, and the root's
    // own selectors must be applied again too.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        // Qt does not re-evaluate style sheets when a dynamic property changes, so unpolish
        // followed by polish makes selectors such as [status="..."] or [incrsize="1"] take effect.
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

// Without the variable, the pictures go to a screenshots folder in the isolated home.
QString screenshotDir()
{
    // the folder DESKLINE_SCREENSHOT_DIR names (the screenshots run sets it)
    const QString dir = qEnvironmentVariable("DESKLINE_SCREENSHOT_DIR", testsupport::isolatedHome() + "/screenshots");
    // mkpath also creates any missing parent folders and accepts one that already exists.
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// Read-only checks share one form built in initTestCase; any test that changes state, focus or
// properties builds its own Form.
class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every other test: loads resources and fonts, fills the expected names and
    // builds the shared form.
    void initTestCase();

    // Each test with a _data companion runs once for every row that the companion adds, and the
    // row tag names the failing case.
    void objectNames_data();
    void objectNames();
    void noOtherNamedObjects();
    void placement_data();
    void placement();
    void texts_data();
    void texts();
    void tabs();
    void startPages();
    void tabOrder();
    void actionsAndMenus();
    void initialStates();
    void windowAndPromotedWidgets();
    void lineButtonColours_data();
    void lineButtonColours();
    void fontSizes_data();
    void fontSizes();
    void screenshots();

private:
    // Filled once in initTestCase; objectNames checks each pair, and noOtherNamedObjects treats
    // any other name as an error.
    QList<QPair<QString, QString>> m_expected; // object name, class name
    // Built after the application font is set, so its widgets start out with Roboto.
    std::unique_ptr<Form> m_shared;            // for the checks that change nothing
};

void TestMainForm::initTestCase()
{
    // Must run before the fonts are added, because the font paths below point into the program's
    // resources.
    initDesklineResources();
    // addApplicationFont returns a font id, or -1 when the file cannot be loaded, so each of the
    // three faces must load.
    for (const char *f : {":/fonts/roboto", ":/fonts/roboto-light", ":/fonts/roboto-bold"})
        QVERIFY(QFontDatabase::addApplicationFont(QString::fromLatin1(f)) >= 0);
    // Widgets that get no font from a style sheet inherit this one; windowAndPromotedWidgets and
    // fontSizes check the family.
    QApplication::setFont(QFont(QStringLiteral("Roboto")));

    // Pairs each name with the same class; the order of the names does not matter to any check.
    const auto add = [this](const char *cls, std::initializer_list<const char *> names) {
        for (const char *n : names)
            m_expected.append({QString::fromLatin1(n), QString::fromLatin1(cls)});
    };
    // Classes are compared with metaObject()->className(), the most derived class, so promoted
    // widgets such as CustomTreeView are listed under their own class, not under their base.
    add("QAction",
        {"m_actionExtendedMode", "m_actionsSlimMode", "m_alwaysOnTopAction", "m_Layered_0_Action",
         "m_Layered_20_Action", "m_Layered_40_Action", "m_Layered_60_Action", "m_Layered_80_Action",
         "m_actionsShowKeypad", "m_actionsShowFunctions", "m_actionsShowQCallsCount", "m_actionsShowVolumes"});
    add("FormScrollArea", {"formScrollArea"});
    add("QWidget",
        {"centralwidget", "wdgLines", "topFrame", "wdgCommand", "wdgProfile", "favouritesTabWidget", "extTabWidget",
         "contactsTabWidget", "pageContacts", "pageContactsUpdating", "cdrTabWidget", "pageCdrNoResults", "pageCdr",
         "queueTabWidget", "chatTabWidget", "voiceMailTabWidget", "pageVoicemailNoResults", "pageVoicemail"});
    add("QGridLayout",
        {"gridLayout_7",  "gridLayout_18", "gridLayout",   "gridLayout_9", "gridLayout_11", "gridLayout_10",
         "gridLayout_17", "gridLayout_5",  "gridLayout_3", "gridLayout_2", "gridLayout_16", "gridLayout_12",
         "gridLayout_13", "gridLayout_15", "gridLayout_4", "gridLayout_6", "gridLayout_8",  "gridLayout_14",
         "gridLayout_19", "gridLayout_21", "gridLayout_20"});
    add("QHBoxLayout", {"horizontalLayout_2", "horizontalLayout", "horizontalLayout_3", "horizontalLayout_5",
                        "horizontalLayout_4", "horizontalLayout_6"});
    add("QVBoxLayout", {"verticalLayout_2", "verticalLayout", "VoicemailLayout"});
    add("QPushButton", {"btnLine4",
                        "btnLine3",
                        "btnLine2",
                        "btnLine1",
                        "bt3",
                        "bt2",
                        "bt6",
                        "bt5",
                        "bt4",
                        "btAst",
                        "btPound",
                        "bt9",
                        "bt8",
                        "bt7",
                        "bt1",
                        "bt0",
                        "btnStartAudioCall",
                        "btnRedirect",
                        "btnDnd",
                        "btnMail",
                        "btnDualRingToggle",
                        "btnSVP",
                        "btnPauseAll",
                        "btnSendSMS",
                        "btnConference",
                        "btnInputAudio",
                        "btnOutputAudio",
                        "btnAddContact",
                        "cdrFilterButton"});
    add("QStackedWidget", {"vLineLayout", "stackedContacts", "cdrStckWidget", "voicemailStckWidget"});
    add("QFrame", {"gbKeyPad", "callLineFrame", "buttonsFrame", "volumesFrame", "queuesCountFrame", "wdgStatusLine",
                   "line_2", "frUpdating"});
    add("QSlider", {"hsldInputAudio", "hsldOutputAudio"});
    add("QLabel", {"lblEmpty",       "lblConnectedName",
                   "lblNum",         "lblCompany",
                   "lblAccountInfo", "lblQueueLabel",
                   "lblQueueCount",  "lblLedStatus",
                   "lblStatusText",  "lblContactsUpdating",
                   "lblQueueStatus", "lblLedQueueStatus",
                   "lblUpdating",    "lblAdvise",
                   "label",          "lblDateTo",
                   "lblDateFrom",    "label_3",
                   "label_2",        "lblFromPeriod",
                   "lblToPeriod",    "lblQueueStatsDescription",
                   "label_4"});
    add("QProgressBar", {"pbMos"});
    add("QTabWidget", {"tabContactsWidget"});
    add("QDateEdit", {"cdrDateFrom", "cdrDateTo"});
    add("QMenuBar", {"menubar"});
    add("QMenu", {"menuImpostazioni", "menuVisualizza", "transparencyMenu"});
    add("CustomLineEdit", {"edtCallerNumber"});
    add("wdgProfileImage", {"wdgPicture"});
    add("CustomTreeView", {"tvFavourites", "tvExtensions", "tvContacts", "tvCdr"});
    add("CustomSearchLineEdit", {"txtExtSearch", "txtContactsSearch", "txtCdrSearch"});
    add("queueScrollArea", {"qscrollArea"});
    add("wdgQueues", {"queuesGui"});
    // The panel itself is listed here, while its inner widgets are left out by insideChatPanel.
    add("wdgChatPanel", {"chatPanel"});
    // Created last, once the fonts and the expected list exist.
    m_shared = std::make_unique<Form>();
}

// One row per expected name, tagged with the name, so a missing or mistyped object is reported by
// name.
void TestMainForm::objectNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // qAsConst keeps the range loop from detaching the member list.
    for (const auto &e : qAsConst(m_expected))
        QTest::newRow(qPrintable(e.first)) << e.first << e.second;
}

void TestMainForm::objectNames()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    const Form &f = *m_shared;
    const QList<QObject *> found = f.named(name);
    // Zero means the name is gone, and two or more would make the by-name lookups pick one
    // arbitrarily.
    QCOMPARE(found.size(), 1);
    // A widget of the right name but of a base class or subclass of the expected one fails here.
    QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
}

// Nothing is named that the form does not define: catches misspelt names,
// which the code that reaches the widgets by name would silently miss.
void TestMainForm::noOtherNamedObjects()
{
    // Builds a window of its own to walk the whole object tree.
    Form f;
    // A set makes each lookup in the walk cheap.
    QSet<QString> expected;
    for (const auto &e : qAsConst(m_expected))
        expected.insert(e.first);
    QStringList extra;
    // With no name given, findChildren returns every descendant, named or not.
    for (QObject *o : f.window.findChildren<QObject *>()) {
        const QString n = o->objectName();
        // names Qt gives the inner parts of its own widgets
        static const QStringList qtInner{"_layout", "ScrollLeftButton", "ScrollRightButton"};
        // Unnamed objects, Qt's internal qt_ names, the inner part names listed above, expected
        // names and chat-panel internals are all accepted; anything else is extra.
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_")) || qtInner.contains(n) || expected.contains(n) ||
            insideChatPanel(o))
            continue;
        // Reported as name/class, for example "lblFoo/QLabel", so the message shows what kind of
        // object has the stray name.
        extra << n + QLatin1Char('/') + QLatin1String(o->metaObject()->className());
    }
    // Lists every stray name in one failure rather than stopping at the first.
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join(QLatin1String(", "))));
}

// Each row names a grid layout, a widget and its cell. The keypad row, for example, expects column
// 1, row 0, one column wide and two rows tall.
void TestMainForm::placement_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("cell"); // x = column, y = row, width = column span, height = row span
    QTest::newRow("top area") << "gridLayout_7"
                              << "topFrame" << QRect(0, 0, 3, 1);
    QTest::newRow("call lines") << "gridLayout_7"
                                << "wdgLines" << QRect(1, 2, 1, 1);
    QTest::newRow("tabs") << "gridLayout_7"
                          << "tabContactsWidget" << QRect(0, 5, 3, 1);
    QTest::newRow("status line") << "gridLayout_7"
                                 << "wdgStatusLine" << QRect(0, 7, 3, 1);
    QTest::newRow("profile") << "gridLayout"
                             << "wdgProfile" << QRect(0, 0, 1, 1);
    QTest::newRow("keypad") << "gridLayout"
                            << "gbKeyPad" << QRect(1, 0, 1, 2);
    QTest::newRow("volumes") << "gridLayout"
                             << "volumesFrame" << QRect(2, 0, 1, 2);
    QTest::newRow("command") << "gridLayout"
                             << "wdgCommand" << QRect(0, 1, 1, 1);
    QTest::newRow("line 1") << "gridLayout_18"
                            << "btnLine1" << QRect(0, 0, 1, 1);
    QTest::newRow("line 4") << "gridLayout_18"
                            << "btnLine4" << QRect(0, 3, 1, 1);
    QTest::newRow("line stack") << "gridLayout_18"
                                << "vLineLayout" << QRect(1, 0, 1, 4);
    QTest::newRow("key 1") << "gridLayout_9"
                           << "bt1" << QRect(0, 0, 1, 1);
    QTest::newRow("key 6") << "gridLayout_9"
                           << "bt6" << QRect(2, 1, 1, 1);
    QTest::newRow("key 7 (row 2 empty)") << "gridLayout_9"
                                         << "bt7" << QRect(0, 3, 1, 1);
    QTest::newRow("key *") << "gridLayout_9"
                           << "btAst" << QRect(0, 4, 1, 1);
    QTest::newRow("key 0") << "gridLayout_9"
                           << "bt0" << QRect(1, 4, 1, 1);
    QTest::newRow("key #") << "gridLayout_9"
                           << "btPound" << QRect(2, 4, 1, 1);
    QTest::newRow("input volume") << "gridLayout_10"
                                  << "hsldInputAudio" << QRect(0, 0, 1, 1);
    QTest::newRow("output volume") << "gridLayout_10"
                                   << "hsldOutputAudio" << QRect(1, 0, 1, 1);
    QTest::newRow("ext search") << "gridLayout_3"
                                << "txtExtSearch" << QRect(0, 0, 5, 1);
    QTest::newRow("ext list") << "gridLayout_3"
                              << "tvExtensions" << QRect(0, 1, 5, 1);
    QTest::newRow("favourites") << "gridLayout_5"
                                << "tvFavourites" << QRect(1, 0, 1, 1);
    QTest::newRow("cdr search") << "gridLayout_15"
                                << "txtCdrSearch" << QRect(0, 3, 6, 1);
    QTest::newRow("cdr filter") << "gridLayout_15"
                                << "cdrFilterButton" << QRect(0, 5, 1, 1);
    QTest::newRow("cdr from label") << "gridLayout_15"
                                    << "lblDateFrom" << QRect(2, 5, 1, 1);
    QTest::newRow("cdr from") << "gridLayout_15"
                              << "cdrDateFrom" << QRect(3, 5, 1, 1);
    QTest::newRow("cdr to label") << "gridLayout_15"
                                  << "lblDateTo" << QRect(4, 5, 1, 1);
    QTest::newRow("cdr to") << "gridLayout_15"
                            << "cdrDateTo" << QRect(5, 5, 1, 1);
    QTest::newRow("cdr pages") << "gridLayout_15"
                               << "cdrStckWidget" << QRect(0, 6, 6, 1);
    QTest::newRow("queue period") << "gridLayout_8"
                                  << "lblQueueStatsDescription" << QRect(0, 0, 1, 1);
    QTest::newRow("queue list") << "gridLayout_8"
                                << "qscrollArea" << QRect(0, 1, 2, 1);
    QTest::newRow("queue from") << "gridLayout_14"
                                << "lblFromPeriod" << QRect(1, 0, 1, 1);
    QTest::newRow("queue to") << "gridLayout_14"
                              << "lblToPeriod" << QRect(1, 1, 1, 1);
    QTest::newRow("chat") << "gridLayout_19"
                          << "chatPanel" << QRect(0, 0, 2, 1);
    QTest::newRow("updating label") << "gridLayout_13"
                                    << "lblUpdating" << QRect(1, 1, 1, 1);
    QTest::newRow("updating advice") << "gridLayout_13"
                                     << "lblAdvise" << QRect(0, 2, 3, 1);
}

void TestMainForm::placement()
{
    QFETCH(QString, layout);
    QFETCH(QString, widget);
    QFETCH(QRect, cell);
    const Form &f = *m_shared;
    // Asks for a QGridLayout, so a widget sharing the layout's name cannot be returned.
    auto *grid = f.find<QGridLayout>(layout);
    QVERIFY(grid);
    // indexOf gives -1 when the widget is not a direct item of this grid, for example when it sits
    // in a nested layout or in another grid.
    const int index = grid->indexOf(f.find<QWidget>(widget));
    QVERIFY2(index >= 0, qPrintable(widget));
    int row, col, rs, cs;
    // getItemPosition reports row, column, row span, column span; these are rearranged into the
    // QRect order used by the data.
    grid->getItemPosition(index, &row, &col, &rs, &cs);
    QCOMPARE(QRect(col, row, cs, rs), cell);
}

// Columns: object name, property name and the expected string value.
void TestMainForm::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("text");
    // The HTML of an empty paragraph, the value the keypad tooltips hold.
    const QString emptyTip = QStringLiteral("<html><head/><body><p><br/></p></body></html>");
    const struct {
        const char *name, *digit;
    } keys[] = {{"bt0", "0"}, {"bt1", "1"}, {"bt2", "2"}, {"bt3", "3"}, {"bt4", "4"},   {"bt5", "5"},
                {"bt6", "6"}, {"bt7", "7"}, {"bt8", "8"}, {"bt9", "9"}, {"btAst", "*"}, {"btPound", "#"}};
    // Three rows for each key: its text and accessible description are both the digit or sign
    // shown on it, and its tooltip is the empty HTML.
    for (const auto &k : keys) {
        QTest::addRow("%s text", k.name) << k.name << QByteArray("text") << k.digit;
        QTest::addRow("%s description", k.name) << k.name << QByteArray("accessibleDescription") << k.digit;
        QTest::addRow("%s tooltip", k.name) << k.name << QByteArray("toolTip") << emptyTip;
    }
    // The line buttons are labelled 1 to 4 in order.
    for (int i = 1; i <= 4; ++i)
        QTest::addRow("line %d", i) << QStringLiteral("btnLine%1").arg(i) << QByteArray("text") << QString::number(i);
    const struct {
        const char *name, *prop, *text;
    } rows[] = {
        {"edtCallerNumber", "accessibleDescription", "Numero da chiamare"},
        {"btnStartAudioCall", "toolTip", "<html><head/><body><p>Avvia chiamata</p></body></html>"},
        {"btnStartAudioCall", "accessibleDescription", "Avvia chiamata"},
        {"btnStartAudioCall", "text", ""},
        {"btnRedirect", "text", ""},
        {"btnConference", "text", ""},
        {"btnSendSMS", "text", "SMS"},
        {"btnInputAudio", "toolTip", "Mute/Unmute Input Audio"},
        {"lblQueueLabel", "text", "Ch. in coda"},
        {"lblQueueCount", "text", "0"},
        {"lblStatusText", "toolTip", "Stato connessione MCTI"},
        {"lblStatusText", "text", "Stato: NON CONNESSO"},
        {"pbMos", "toolTip", "Qualità della chiamata"},
        {"lblEmpty", "text", ""},
        {"lblContactsUpdating", "text", ""},
        {"lblQueueStatus", "text", ""},
        {"lblLedStatus", "text", ""},
        {"lblLedQueueStatus", "text", ""},
        {"menuImpostazioni", "title", "Opzioni"},
        {"menuVisualizza", "title", "Visualizza"},
        {"transparencyMenu", "title", "Trasparenza"},
        {"m_actionsShowKeypad", "text", "Mostra tastierino numerico"},
        {"m_actionsShowFunctions", "text", "Mostra pulsanti funzione"},
        {"m_actionsShowVolumes", "text", "Mostra volumi"},
        {"m_actionsShowQCallsCount", "text", "Mostra numero chiamate in coda"},
        {"m_actionExtendedMode", "text", "Modalità estesa"},
        {"m_actionsSlimMode", "text", "Modalità ridotta"},
        {"m_alwaysOnTopAction", "text", "Sempre in primo piano"},
        {"m_Layered_0_Action", "text", "0% (opaco)"},
        {"m_Layered_20_Action", "text", "20%"},
        {"m_Layered_40_Action", "text", "40%"},
        {"m_Layered_60_Action", "text", "60%"},
        {"m_Layered_80_Action", "text", "80% (appena visibile)"},
        {"tabContactsWidget", "toolTip", ""},
        {"txtExtSearch", "accessibleDescription", "Cerca interno"},
        {"txtExtSearch", "placeholderText", "Cerca interno"},
        {"txtExtSearch", "text", ""},
        {"txtContactsSearch", "placeholderText", "Cerca contatto in rubrica"},
        {"btnAddContact", "toolTip", "<html><head/><body><p>Aggiungi contatto<br/>in rubrica</p></body></html>"},
        {"btnAddContact", "accessibleDescription", "Aggiungi contatto"},
        {"btnAddContact", "text", ""},
        {"lblUpdating", "text", ""},
        {"lblAdvise", "text", "Attendere prego - Importazione contatti in corso..."},
        {"cdrDateFrom", "accessibleDescription", "Filtro - dalla data"},
        {"cdrDateTo", "accessibleDescription", "Filtro - alla data"},
        {"label", "text", "Non sono presenti chiamate nell'intervallo temporale selezionato."},
        {"lblDateFrom", "text", "Da"},
        {"lblDateTo", "text", "A"},
        {"cdrFilterButton", "toolTip", "Filtro Registro"},
        {"cdrFilterButton", "text", "Filtro Registro"},
        {"txtCdrSearch", "accessibleDescription", "Cerca contatto"},
        {"txtCdrSearch", "placeholderText", "Cerca nel registro chiamate"},
        {"label_2", "text", "Da:"},
        {"label_3", "text", "A:"},
        {"lblFromPeriod", "text", ""},
        {"lblToPeriod", "text", ""},
        {"lblQueueStatsDescription", "text", " Periodo di raccolta delle statistiche:"},
        {"label_4", "text", "Nessun messaggio in casella vocale"},
    };
    // fromUtf8 because some expected texts contain accented letters; the row tag joins object and
    // property names.
    for (const auto &r : rows)
        QTest::addRow("%s %s", r.name, r.prop) << r.name << QByteArray(r.prop) << QString::fromUtf8(r.text);
}

void TestMainForm::texts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QString, text);
    const Form &f = *m_shared;
    // Uses the default QObject type, so menus and actions are found as well as widgets.
    QObject *o = f.find(name);
    QVERIFY(o);
    const QVariant v = o->property(property.constData());
    // An invalid QVariant means the object has no such property at all, which is reported with the
    // property's name rather than as a text mismatch.
    QVERIFY2(v.isValid(), property.constData());
    // Compared as strings, so an empty expected text means the property exists and is empty.
    QCOMPARE(v.toString(), text);
}

// Checks the seven pages in their order, with titles and both icon states.
void TestMainForm::tabs()
{
    Form f;
    QTabWidget *tabs = f.ui.tabContactsWidget;
    const struct {
        QWidget *page;
        const char *title, *off, *on;
    } expected[] = {
        {f.ui.favouritesTabWidget, "Preferiti", "favouritesIconWhite", "favouritesIcon"},
        {f.ui.extTabWidget, "Interni", "extenListWhite", "extenList"},
        {f.ui.contactsTabWidget, "Rubrica", "addressBookWhite", "addressBook"},
        {f.ui.cdrTabWidget, "Recenti", "cdrIconWhite", "cdrIcon"},
        {f.ui.queueTabWidget, "Code", "queuesWhite", "queues"},
        {f.ui.chatTabWidget, "Chat", "chatIconWhite", "chatIcon"},
        {f.ui.voiceMailTabWidget, "Voicemail", "voicemailIconWhite", "voicemailIcon"},
    };
    QCOMPARE(tabs->count(), 7);
    // Every tab icon is drawn at this size, which the pixmaps below are taken at.
    QCOMPARE(tabs->iconSize(), QSize(16, 16));
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(tabs->widget(i), expected[i].page);
        QCOMPARE(tabs->tabText(i), QString::fromLatin1(expected[i].title));
        // white picture when not selected (Off), coloured one when selected (On)
        const QIcon icon = tabs->tabIcon(i);
        // Off is the picture of a tab that is not selected and On that of the selected one.
        const QImage off = icon.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).toImage();
        const QImage on = icon.pixmap(QSize(16, 16), QIcon::Normal, QIcon::On).toImage();
        const QSize s(16, 16);
        // The expected picture is the resource image scaled to 16x16 with its aspect ratio kept
        // and smooth filtering, then converted to the grabbed image's format, since QImage
        // comparison also compares formats.
        QCOMPARE(off, QPixmap(QStringLiteral(":/images/%1.png").arg(QLatin1String(expected[i].off)))
                          .scaled(s, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                          .toImage()
                          .convertToFormat(off.format()));
        QCOMPARE(on, QPixmap(QStringLiteral(":/images/%1.png").arg(QLatin1String(expected[i].on)))
                         .scaled(s, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         .toImage()
                         .convertToFormat(on.format()));
        // Guards against both states using the same picture, which would leave the selected tab
        // unmarked.
        QVERIFY(off != on);
    }
    // pages are created without parent and then owned by the tab widget's stack
    QVERIFY(f.ui.favouritesTabWidget->parentWidget() != nullptr);
    // The last page must also sit below the tab widget, not just have some parent.
    QVERIFY(tabs->isAncestorOf(f.ui.voiceMailTabWidget));
}

// Fixes the start page of each tab area and stack, and the stack indexes that the pages are
// switched to.
void TestMainForm::startPages()
{
    Form f;
    QCOMPARE(f.ui.tabContactsWidget->currentWidget(), f.ui.extTabWidget);
    // The phone book opens on its updating page, while the contact list sits at index 0.
    QCOMPARE(f.ui.stackedContacts->currentWidget(), f.ui.pageContactsUpdating);
    QCOMPARE(f.ui.stackedContacts->indexOf(f.ui.pageContacts), 0);
    QCOMPARE(f.ui.cdrStckWidget->currentWidget(), f.ui.pageCdrNoResults);
    QCOMPARE(f.ui.cdrStckWidget->indexOf(f.ui.pageCdr), 1);
    QCOMPARE(f.ui.voicemailStckWidget->currentWidget(), f.ui.pageVoicemailNoResults);
    QCOMPARE(f.ui.voicemailStckWidget->indexOf(f.ui.pageVoicemail), 1);
    // The line stack starts empty; call lines are added to it only when calls come in.
    QCOMPARE(f.ui.vLineLayout->count(), 0);
}

void TestMainForm::tabOrder()
{
    Form f;
    const QStringList expected{"edtCallerNumber",
                               "btnStartAudioCall",
                               "btnRedirect",
                               "btnDnd",
                               "btnMail",
                               "btnDualRingToggle",
                               "btnSVP",
                               "btnPauseAll",
                               "btnSendSMS",
                               "bt1",
                               "bt2",
                               "bt3",
                               "bt4",
                               "bt5",
                               "bt6",
                               "bt7",
                               "bt8",
                               "bt9",
                               "btAst",
                               "bt0",
                               "btPound",
                               "hsldInputAudio",
                               "btnInputAudio",
                               "hsldOutputAudio",
                               "btnOutputAudio",
                               "btnLine1",
                               "btnLine2",
                               "btnLine3",
                               "btnLine4",
                               "tabContactsWidget",
                               "tvFavourites",
                               "txtExtSearch",
                               "tvExtensions",
                               "txtContactsSearch",
                               "btnAddContact",
                               "tvContacts",
                               "txtCdrSearch",
                               "cdrDateFrom",
                               "cdrDateTo",
                               "tvCdr",
                               "qscrollArea"};
    // Only these names are followed, so the tab bar, viewports and other unnamed stops in the
    // chain are skipped.
    const QSet<QString> names(expected.begin(), expected.end());
    // The form links each stop to the next (QWidget::setTabOrder). Qt keeps
    // every link but the one from the tab widget into its own pages: the tab
    // widget hands its focus to its tab bar, and the pages' stops end up in a
    // focus cycle of their own (see mainformtabchain.h); the stops of the
    // pages built after the form join the chain at its end. As built, the
    // form's order does not hold.
    const auto namedChain = [&names](QWidget *start) {
        // The focus chain is circular, so the walk ends when it comes back to its starting widget.
        QStringList chain;
        QWidget *w = start;
        do {
            if (names.contains(w->objectName()))
                chain << w->objectName();
            w = w->nextInFocusChain();
        } while (w != start);
        return chain;
    };
    // Confirms the order as built differs, so the relinking below is what produces the expected
    // order.
    QVERIFY(namedChain(f.ui.edtCallerNumber) != expected);
    // the conference button is not in the chain: the SMS button leads to the keypad
    QCOMPARE(f.ui.btnSendSMS->nextInFocusChain(), static_cast<QWidget *>(f.ui.bt1));

    // relinked: one cycle in the form's order, and Tab in a page reaches the dial field again
    const QList<QWidget *> stops = mainFormTabStops(f.ui, &f.ui, &f.ui, &f.ui);
    // Applies the list to the tab area so that its stops form one cycle with the rest of the form.
    relinkMainFormTabArea(f.ui.tabContactsWidget, stops);
    QCOMPARE(namedChain(f.ui.edtCallerNumber), expected);
    // a page not built yet has no stops: the others keep the form's order
    QList<QWidget *> withoutPages = mainFormTabStops(f.ui, nullptr, nullptr, nullptr);
    // Without the page forms, only the stops the main form itself holds remain: the extensions
    // search box and list and the queue list.
    QCOMPARE(withoutPages.size(), 3);
    QCOMPARE(withoutPages, (QList<QWidget *>{f.ui.txtExtSearch, f.ui.tvExtensions, f.ui.qscrollArea}));
    // Real key presses need a shown, exposed window with a focus widget.
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.ui.txtExtSearch->setFocus();
    QStringList visited;
    // At most twelve presses of Tab; the loop stops as soon as focus is back on the dial field,
    // and visited records each stop for the failure message.
    for (int i = 0; i < 12 && QApplication::focusWidget() != f.ui.edtCallerNumber; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QVERIFY2(QApplication::focusWidget() == f.ui.edtCallerNumber, qPrintable(visited.join(QLatin1Char(' '))));
    // on the extensions page the search box leads to its list
    QCOMPARE(visited.value(0), QStringLiteral("tvExtensions"));
    // relinking twice changes nothing
    relinkMainFormTabArea(f.ui.tabContactsWidget, stops);
    QCOMPARE(namedChain(f.ui.edtCallerNumber), expected);
}

// Checks the initial state of the view actions, the layout of the menus and the keyboard shortcut.
void TestMainForm::actionsAndMenus()
{
    Form f;
    const struct {
        QAction *a;
        bool checkable, checked, enabled;
    } states[] = {
        {f.ui.m_actionsShowKeypad, true, true, true},   {f.ui.m_actionsShowFunctions, true, true, true},
        {f.ui.m_actionsShowVolumes, true, true, false}, {f.ui.m_actionsShowQCallsCount, true, false, false},
        {f.ui.m_actionExtendedMode, true, true, false}, {f.ui.m_actionsSlimMode, true, false, true},
        {f.ui.m_alwaysOnTopAction, true, false, true},  {f.ui.m_Layered_0_Action, false, false, true},
        {f.ui.m_Layered_20_Action, false, false, true}, {f.ui.m_Layered_40_Action, false, false, true},
        {f.ui.m_Layered_60_Action, false, false, true}, {f.ui.m_Layered_80_Action, false, false, true},
    };
    for (const auto &s : states) {
        QVERIFY2(s.a->isCheckable() == s.checkable, qPrintable(s.a->objectName()));
        QVERIFY2(s.a->isChecked() == s.checked, qPrintable(s.a->objectName()));
        QVERIFY2(s.a->isEnabled() == s.enabled, qPrintable(s.a->objectName()));
        // Every action listed is owned by the window itself.
        QCOMPARE(s.a->parent(), &f.window);
    }
    QCOMPARE(f.ui.m_actionsShowKeypad->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));

    const QList<QAction *> view = f.ui.menuVisualizza->actions();
    // Ten entries: the four show actions, a separator, the two view modes, a separator,
    // always-on-top and the transparency submenu's action, as checked one by one below.
    QCOMPARE(view.size(), 10);
    const QList<QAction *> expected{f.ui.m_actionsShowKeypad, f.ui.m_actionsShowFunctions, f.ui.m_actionsShowVolumes,
                                    f.ui.m_actionsShowQCallsCount};
    QCOMPARE(view.mid(0, 4), expected);
    QVERIFY(view.at(4)->isSeparator());
    QCOMPARE(view.at(5), f.ui.m_actionExtendedMode);
    QCOMPARE(view.at(6), f.ui.m_actionsSlimMode);
    QVERIFY(view.at(7)->isSeparator());
    QCOMPARE(view.at(8), f.ui.m_alwaysOnTopAction);
    QCOMPARE(view.at(9), f.ui.transparencyMenu->menuAction());
    QCOMPARE(f.ui.transparencyMenu->parent(), f.ui.menuVisualizza);
    // The transparency submenu starts disabled, even though its five actions are enabled.
    QVERIFY(!f.ui.transparencyMenu->isEnabled());
    const QList<QAction *> transparency{f.ui.m_Layered_0_Action, f.ui.m_Layered_20_Action, f.ui.m_Layered_40_Action,
                                        f.ui.m_Layered_60_Action, f.ui.m_Layered_80_Action};
    QCOMPARE(f.ui.transparencyMenu->actions(), transparency);
    QVERIFY(f.ui.menuImpostazioni->actions().isEmpty());
    const QList<QAction *> bar{f.ui.menuImpostazioni->menuAction(), f.ui.menuVisualizza->menuAction()};
    QCOMPARE(f.ui.menubar->actions(), bar);
    QCOMPARE(f.window.menuBar(), f.ui.menubar);

    // Ctrl+K reaches the keypad action from anywhere in the window
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Counts triggers of the keypad action while focus is in a tree view far from the menu.
    QSignalSpy spy(f.ui.m_actionsShowKeypad, &QAction::triggered);
    f.ui.tvExtensions->setFocus();
    QTest::keyClick(f.ui.tvExtensions, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(spy.count(), 1);
    // The action starts checked, as the table above requires, so one trigger leaves it unchecked.
    QVERIFY(!f.ui.m_actionsShowKeypad->isChecked());
}

// Checks the states the form's widgets start in before any connection or call.
void TestMainForm::initialStates()
{
    Form f;
    // All nine function buttons start disabled and flat; all but the start-call button are fixed
    // at 30x25.
    for (QPushButton *b : {f.ui.btnStartAudioCall, f.ui.btnRedirect, f.ui.btnDnd, f.ui.btnMail, f.ui.btnDualRingToggle,
                           f.ui.btnSVP, f.ui.btnPauseAll, f.ui.btnSendSMS, f.ui.btnConference}) {
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(b->isFlat());
        if (b != f.ui.btnStartAudioCall) {
            QCOMPARE(b->minimumSize(), QSize(30, 25));
            QCOMPARE(b->maximumSize(), QSize(30, 25));
        }
    }
    for (QPushButton *b : {f.ui.btnInputAudio, f.ui.btnOutputAudio, f.ui.btnAddContact, f.ui.bt5})
        QVERIFY(b->isEnabled());
    // The add-contact button is enabled but, unlike the function buttons, not flat.
    QVERIFY(!f.ui.btnAddContact->isFlat());
    QCOMPARE(f.ui.btnRedirect->iconSize(), QSize(14, 14));
    QCOMPARE(f.ui.btnMail->iconSize(), QSize(16, 16));
    QCOMPARE(f.ui.btnSendSMS->iconSize(), QSize(20, 16));
    QCOMPARE(f.ui.btnConference->iconSize(), QSize(22, 16));
    // The SMS button shows the text SMS and no icon, while the conference button has an icon and
    // no text.
    QVERIFY(f.ui.btnSendSMS->icon().isNull());
    QVERIFY(!f.ui.btnConference->icon().isNull());
    QVERIFY(!f.ui.btnStartAudioCall->icon().isNull());
    QVERIFY(!f.ui.cdrFilterButton->icon().isNull());

    // The volume sliders are vertical despite their names, range 0 to 100, and output starts at
    // the midpoint.
    QCOMPARE(f.ui.hsldInputAudio->orientation(), Qt::Vertical);
    QCOMPARE(f.ui.hsldInputAudio->minimum(), 0);
    QCOMPARE(f.ui.hsldInputAudio->maximum(), 100);
    QCOMPARE(f.ui.hsldOutputAudio->value(), 50);
    // The call-quality bar runs from 0 to 5 and starts empty, with no percentage text.
    QCOMPARE(f.ui.pbMos->maximum(), 5);
    QCOMPARE(f.ui.pbMos->value(), 0);
    QVERIFY(!f.ui.pbMos->isTextVisible());

    QVERIFY(f.ui.edtCallerNumber->dragEnabled());
    QVERIFY(!f.ui.edtCallerNumber->hasFrame());
    QCOMPARE(f.ui.edtCallerNumber->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(f.ui.edtCallerNumber->inputMethodHints(), Qt::ImhDigitsOnly);

    // The four tree views share the same selection, editing, focus and sorting settings.
    for (CustomTreeView *tv : {f.ui.tvFavourites, f.ui.tvExtensions, f.ui.tvContacts, f.ui.tvCdr}) {
        QVERIFY2(!tv->showDropIndicator(), qPrintable(tv->objectName()));
        QCOMPARE(tv->selectionMode(), QAbstractItemView::NoSelection);
        QCOMPARE(tv->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(tv->focusPolicy(), Qt::TabFocus);
        QVERIFY(tv->isSortingEnabled());
        QVERIFY(tv->uniformRowHeights());
        QVERIFY(!tv->rootIsDecorated());
        QVERIFY(tv->dragEnabled()); // from the view's own constructor
    }
    // The favourites list accepts no drop action, even though dragging is enabled on it.
    QCOMPARE(f.ui.tvFavourites->defaultDropAction(), Qt::IgnoreAction);
    QCOMPARE(f.ui.tvContacts->indentation(), 11);
    QCOMPARE(f.ui.tvContacts->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(f.ui.tvCdr->header()->isSortIndicatorShown());

    // Both date filters open a calendar and are at least 90 pixels wide.
    for (QDateEdit *d : {f.ui.cdrDateFrom, f.ui.cdrDateTo}) {
        QVERIFY(d->calendarPopup());
        QCOMPARE(d->minimumWidth(), 90);
    }
}

// The first block checks the window and its promoted widgets; the second checks how setupUi treats
// an existing window name.
void TestMainForm::windowAndPromotedWidgets()
{
    {
        Form f;
        QCOMPARE(f.window.objectName(), QStringLiteral("wdgVeloraPhone"));
        QCOMPARE(f.window.size(), QSize(625, 688));
        QCOMPARE(f.window.font().family(), QStringLiteral("Roboto"));
        QVERIFY(!f.window.windowIcon().isNull());
        // The large-font rules are part of the window's own style sheet, keyed on the incrsize
        // property that fontSizes sets.
        QVERIFY(f.window.styleSheet().contains(QLatin1String("QWidget[incrsize=\"1\"]")));
        // the form is built inside its scroll area, the window's central
        // widget, which takes it where it is
        QCOMPARE(f.window.centralWidget(), static_cast<QWidget *>(f.ui.formScrollArea));
        // Taken before takeBuiltForm so the checks below can show that the form stays in the same
        // parent, which becomes the area's viewport.
        QWidget *port = f.ui.centralwidget->parentWidget();
        f.ui.formScrollArea->takeBuiltForm();
        // After the call, the scroll area's widget is the form itself, with no new container in
        // between.
        QCOMPARE(f.ui.formScrollArea->widget(), f.ui.centralwidget);
        QCOMPARE(f.ui.formScrollArea->viewport(), port);
        QCOMPARE(port->parentWidget(), static_cast<QWidget *>(f.ui.formScrollArea));
        QCOMPARE(f.ui.wdgPicture->minimumSize(), QSize(90, 90));
        QCOMPARE(f.ui.wdgPicture->maximumSize(), QSize(90, 90));
        // the scroll area owns the queue list
        QCOMPARE(f.ui.qscrollArea->widget(), static_cast<QWidget *>(f.ui.queuesGui));
        QVERIFY(f.ui.qscrollArea->widgetResizable());
        // Spacing 12 between voicemail entries, with the layout holding only its spacer at the
        // start.
        QCOMPARE(f.ui.VoicemailLayout->spacing(), 12);
        QCOMPARE(f.ui.VoicemailLayout->count(), 1); // the spacer the voicemail entries go above
    }
    {
        // a window that already has a name keeps it
        QMainWindow named;
        // The window is named before setupUi runs.
        named.setObjectName(QStringLiteral("otherName"));
        Ui::wdgVeloraPhone ui;
        ui.setupUi(&named);
        // The form's setupUi sets the object name only when the window has none.
        QCOMPARE(named.objectName(), QStringLiteral("otherName"));
    }
}

// Each row sets the line button's current and status properties and gives the expected fill colour
// and whether a white right border remains.
void TestMainForm::lineButtonColours_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("rightBorder");
    QTest::newRow("idle other line") << "0"
                                     << "" << QColor("#e6e6e6") << true;
    QTest::newRow("starting") << "0"
                              << "starting" << QColor("#feff92") << true;
    QTest::newRow("ringing0") << "0"
                              << "ringing0" << QColor("#ffff4d") << true;
    QTest::newRow("inprogress") << "0"
                                << "inprogress" << QColor("#59e9a4") << true;
    QTest::newRow("onhold") << "0"
                            << "onhold" << QColor("#adadad") << true;
    QTest::newRow("transfer") << "0"
                              << "transfer" << QColor("#ffc043") << true;
    QTest::newRow("finished") << "0"
                              << "finished" << QColor("#ff7676") << true;
    QTest::newRow("error") << "0"
                           << "error" << QColor("#ff7676") << true;
    QTest::newRow("booking") << "0"
                             << "booking" << QColor("#76bbff") << true;
    // A current line loses its right border: that edge takes the fill colour instead of white.
    QTest::newRow("current in progress") << "1"
                                         << "inprogress" << QColor("#59e9a4") << false;
}

// Styles btnLine2 through its dynamic properties and reads the pixels of its grabbed image.
void TestMainForm::lineButtonColours()
{
    QFETCH(QString, current);
    QFETCH(QString, status);
    QFETCH(QColor, background);
    QFETCH(bool, rightBorder);
    Form f;
    QPushButton *b = f.ui.btnLine2;
    b->setProperty("current", current);
    b->setProperty("status", status);
    // The properties only take effect after the style is reapplied.
    repolish(b);
    const QImage img = b->grab().toImage();
    // A 25x25 button, so column 24 is its rightmost column.
    QCOMPARE(img.size(), QSize(25, 25));
    // Column 3, row 20 lies inside the fill, away from the borders.
    QCOMPARE(img.pixelColor(3, 20).name(), background.name());
    // The last column is white when the border is drawn and the fill colour otherwise.
    QCOMPARE(img.pixelColor(24, 20).name(), rightBorder ? QStringLiteral("#ffffff") : background.name());
    QCOMPARE(img.pixelColor(3, 0).name(), QStringLiteral("#ffffff")); // top border on lines 2 to 4
}

// A font given in pixels reports -1 as its point size and one given in points reports -1 as its
// pixel size, so each row fixes the unit too: the keypad key is 22 pixels normally and 24 points
// in the large view.
void TestMainForm::fontSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("pointSize"); // -1: given in pixels
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("status text") << "lblStatusText" << false << 8 << -1;
    QTest::newRow("status text large") << "lblStatusText" << true << 12 << -1;
    QTest::newRow("name") << "lblConnectedName" << false << 11 << -1;
    QTest::newRow("name large") << "lblConnectedName" << true << 15 << -1;
    QTest::newRow("number") << "lblNum" << false << 11 << -1;
    QTest::newRow("number large") << "lblNum" << true << 15 << -1;
    QTest::newRow("company") << "lblCompany" << false << 8 << -1;
    QTest::newRow("company large") << "lblCompany" << true << 12 << -1;
    QTest::newRow("queue count") << "lblQueueCount" << false << 23 << -1;
    QTest::newRow("queue count large") << "lblQueueCount" << true << 27 << -1;
    QTest::newRow("dial field") << "edtCallerNumber" << false << 12 << -1;
    QTest::newRow("dial field large") << "edtCallerNumber" << true << 18 << -1;
    QTest::newRow("sms") << "btnSendSMS" << false << -1 << 12;
    QTest::newRow("sms large") << "btnSendSMS" << true << 16 << -1;
    QTest::newRow("keypad") << "bt5" << false << -1 << 22;
    QTest::newRow("keypad large") << "bt5" << true << 24 << -1;
}

void TestMainForm::fontSizes()
{
    QFETCH(QString, name);
    QFETCH(bool, large);
    QFETCH(int, pointSize);
    QFETCH(int, pixelSize);
    Form f;
    // Set only for large rows; repolish runs in both cases, so the normal rows pass through the
    // same restyling.
    if (large)
        f.window.setProperty("incrsize", QStringLiteral("1"));
    repolish(&f.window);
    QWidget *w = f.find<QWidget>(name);
    QVERIFY(w);
    QCOMPARE(w->font().pointSize(), pointSize);
    QCOMPARE(w->font().pixelSize(), pixelSize);
    // The family stays Roboto in both views; only the size changes.
    QCOMPARE(w->font().family(), QStringLiteral("Roboto"));
}

// Takes pictures only when a folder is named, but always checks that the top area's texts fit
// their widgets.
void TestMainForm::screenshots()
{
    Form f;
    // the main window paints its background picture itself; do the same here
    // so the white texts of the profile area can be seen
    f.window.setStyleSheet(f.window.styleSheet() +
                           QStringLiteral("\n#wdgVeloraPhone { background-image: url(:/images/background.png); }"));
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // the pictures are taken only when a folder is named (ctest -L screenshots)
    const bool keep = !qEnvironmentVariableIsEmpty("DESKLINE_SCREENSHOT_DIR");
    const QString dir = keep ? screenshotDir() : QString();
    // One picture per tab, named by index, for example mainform-tab3.png.
    for (int i = 0; keep && i < f.ui.tabContactsWidget->count(); ++i) {
        f.ui.tabContactsWidget->setCurrentIndex(i);
        // Lets the page switch be laid out and painted before the window is grabbed.
        QApplication::processEvents();
        QVERIFY(f.window.grab().save(QStringLiteral("%1/mainform-tab%2.png").arg(dir).arg(i)));
    }
    // Index 1 is the extensions page, shown under the large fonts.
    f.ui.tabContactsWidget->setCurrentIndex(1);
    f.window.setProperty("incrsize", QStringLiteral("1"));
    repolish(&f.window);
    QApplication::processEvents();
    if (keep)
        QVERIFY(f.window.grab().save(dir + QStringLiteral("/mainform-large.png")));

    // Nothing of the top area is cut: every text fits its widget.
    f.window.setProperty("incrsize", QVariant());
    repolish(&f.window);
    QApplication::processEvents();
    // Covers buttons and non-wrapping labels; wrapping labels can fold their text, so only fixed
    // single lines are measured.
    for (QWidget *w : f.ui.topFrame->findChildren<QWidget *>()) {
        QString text;
        if (auto *b = qobject_cast<QPushButton *>(w))
            text = b->text();
        else if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap())
            text = l->text();
        // Hidden widgets and those with no text have nothing to measure.
        if (text.isEmpty() || !w->isVisible())
            continue;
        // The text's advance must not exceed the widget's width; the height is allowed 2 pixels of
        // slack, so an 18-pixel font passes in a 16-pixel label.
        QVERIFY2(w->fontMetrics().horizontalAdvance(text) <= w->width(), qPrintable(w->objectName()));
        QVERIFY2(w->fontMetrics().height() <= w->height() + 2, qPrintable(w->objectName()));
    }
}

DESKLINE_TEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
