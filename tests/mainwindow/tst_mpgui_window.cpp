// The main window built and started offscreen with a real CTI client object
// and no PBX: construction, the start sequence, the layout and its wiring,
// menus, tray menu, application shortcuts per operating mode, rebrandable
// state icons and the product name of the rebranding directory.
#include "app/desklinestartup.h"
#include "base/globallogger.h"
#include "calls/callcontroller.h"
#include "ctilib.h"
#include "desklineresources.h"
#include "directory/cdrfilterproxymodel.h"
#include "directory/cdrmodel.h"
#include "directory/contactsmodel.h"
#include "directory/extensionsmodel.h"
#include "directoryview/directorypanel.h"
#include "directoryview/dlgcontactedit.h"
#include "mainwindow/customshortcut.h"
#include "mainwindow/mpgui.h"
#include "messagingview/dlgredirect.h"
#include "messagingview/messagingpanel.h"
#include "offlinewindow.h"
#include "scriptedprompts.h"
#include "session/pbxsession.h"
#include "settings/msettings.h"
#include "settingsview/msettingsdialog.h"
#include "testmain.h"
#include "widgets/customlineedit.h"
#include "widgets/customsearchlineedit.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace
{
// The width the palette's background picture covers, -1 without one.
int backgroundWidthOf(const MPGui &w)
{
    const QBrush brush = w.palette().brush(QPalette::Active, QPalette::Window);
    return brush.style() == Qt::TexturePattern && !brush.texture().isNull() ? w.backgroundCoverage().width() : -1;
}

QByteArray logText(const QString &dir)
{
    if (logger)
        logger->flush();
    QFile f(QDir(dir).filePath("mphone.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList actionTexts(const QWidget *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

class TestMPGuiWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initDesklineResources(); }
    void init();
    void cleanup();

    void construction_data();
    void construction();
    void startSequence();
    void ctiSignalsReachTheWindow();
    void languageSwitch();
    void layoutInitialState();
    void redirectValidator_data();
    void redirectValidator();
    void dialogsCloseOnDisconnection();
    void directoryModels();
    void menusAndTray();
    void shortcutsPerMode_data();
    void shortcutsPerMode();
    void shortcutKeysFromFields();
    void focusMovesToTheList();
    void tabPagesBuiltAfterTheFirstPaint();
    void stateIconsRebrandable();
    void productName_data();
    void productName();
    void productNameEscapedInRichText();
    void backgroundFollowsTheWindowSize();
    void backgroundLaidBeforeTheFirstPaint();
    void backgroundLaidOnceForResizesInARow();
    void screenshots();

private:
    static std::unique_ptr<MPGui> startedWindow(int mode = 0) { return OfflineWindowEnv::startedWindow(mode); }
    template <typename T> T *child(MPGui &w, const char *name)
    {
        T *found = w.findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("missing child %s", name);
        return found;
    }

    std::unique_ptr<OfflineWindowEnv> m_env;
};

void TestMPGuiWindow::init()
{
    m_env = std::make_unique<OfflineWindowEnv>();
}

void TestMPGuiWindow::cleanup()
{
    m_env.reset();
}

void TestMPGuiWindow::construction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("beforeStart"); // exists once the window is constructed
    QTest::addColumn<bool>("singleShot");
    QTest::addColumn<int>("interval"); // before anything starts it
    QTest::newRow("periodicDataTimer") << "periodicDataTimer" << true << false << 0;
    QTest::newRow("identitiesTimer") << "identitiesTimer" << true << false << 0;
    QTest::newRow("contactsRefreshTimer") << "contactsRefreshTimer" << false << false << 0;
    QTest::newRow("rebrandingTimer") << "rebrandingTimer" << true << true << 0;
    QTest::newRow("reconnectTimer") << "reconnectTimer" << true << true << 0;
    QTest::newRow("contactSearchTimer") << "contactSearchTimer" << false << false << 0;
    QTest::newRow("extenSearchTimer") << "extenSearchTimer" << false << false << 0;
    QTest::newRow("cdrSearchTimer") << "cdrSearchTimer" << false << false << 0;
    QTest::newRow("cdrDateTimer") << "cdrDateTimer" << false << true << 0;
    QTest::newRow("updateCheckTimer") << "updateCheckTimer" << true << true << 0;
    QTest::newRow("tabAnimTimer") << "tabAnimTimer" << true << false << 750;
    QTest::newRow("clipboardInactivityTimer") << "clipboardInactivityTimer" << false << true << 1500;
}

void TestMPGuiWindow::construction()
{
    QFETCH(QString, name);
    QFETCH(bool, beforeStart);
    QFETCH(bool, singleShot);
    QFETCH(int, interval);
    {
        MPGui w{MctiConfig()};
        QVERIFY(w.isHidden());
        QVERIFY(!w.ctiClient());
        QVERIFY(w.settings());
        QVERIFY(w.pbxSession());
        QVERIFY(!w.directoryPanel()); // the form's subsystems come with the layout
        QTimer *t = w.findChild<QTimer *>(name);
        QCOMPARE(bool(t), beforeStart);
        if (t) {
            QVERIFY(!t->isActive());
            QCOMPARE(t->isSingleShot(), singleShot);
            QCOMPARE(t->interval(), interval);
        }
    }
    auto w = startedWindow();
    const QList<QTimer *> found = w->findChildren<QTimer *>(name);
    QCOMPARE(found.size(), 1); // one timer per name, owned within the window
    QCOMPARE(found.first()->isSingleShot(), singleShot);
}

void TestMPGuiWindow::startSequence()
{
    auto w = startedWindow();
    QVERIFY(w->ctiClient());
    QVERIFY(w->isVisible());
    // Start-up reads the settings without building the dialog's pages.
    QVERIFY(!w->settings()->isFormBuilt());
    // Every subsystem exists once the window is laid out.
    QVERIFY(w->callLines());
    QVERIFY(w->phoneBackends());
    QVERIFY(w->directoryPanel());
    QVERIFY(w->messagingPanel());
    QVERIFY(w->queuesController());
    QVERIFY(w->updateScheduler());
    QVERIFY(w->directoryPanel()->contactsBookModel());

    QByteArray log = logText(m_env->dir.path());
    const QByteArray first = log.left(log.indexOf('\n'));
    QVERIFY2(first.contains("Starting DESKLINE EDITION v. ") && first.endsWith(" - Logger initialization."),
             first.constData());

    // The chat history store and the log-in wait for the window on screen,
    // not inside start().
    QSystemTrayIcon *tray = w->systemTrayIcon();
    QVERIFY(!w->messagingPanel()->chatStore());
    QCOMPARE(tray->toolTip(), MSETTINGS::getLongApplicationName());
    QTRY_VERIFY(w->messagingPanel()->chatStore());
    QTRY_VERIFY(tray->toolTip() != MSETTINGS::getLongApplicationName());
}

void TestMPGuiWindow::ctiSignalsReachTheWindow()
{
    auto w = startedWindow();
    CtiLib *cti = w->ctiClient();
    QTimer *rebranding = w->findChild<QTimer *>("rebrandingTimer");
    QVERIFY(!rebranding->isActive());
    emit cti->sigRebrandingPackageChanged();
    QVERIFY(rebranding->isActive());
    QVERIFY(rebranding->interval() >= 30000 && rebranding->interval() < 60000);
    const int first = rebranding->interval();
    emit cti->sigRebrandingPackageChanged(); // a running wait is not restarted
    QCOMPARE(rebranding->interval(), first);

    // The end of a session reaches the window on a later turn of the loop.
    QSignalSpy ended(w.get(), &MPGui::sigSessionEnded);
    emit cti->disconnectedFromServer(QStringLiteral("UserRequest"));
    QCOMPARE(ended.count(), 0);
    const auto userRequestSeen = [&] {
        for (const QList<QVariant> &args : qAsConst(ended)) {
            if (args.at(0).value<SessionRules::DisconnectReason>().kind == SessionRules::ReasonKind::UserRequest)
                return true;
        }
        return false;
    };
    QTRY_VERIFY(userRequestSeen());
}

void TestMPGuiWindow::languageSwitch()
{
    auto w = startedWindow();
    const auto text = [] { return QCoreApplication::translate("MPGui", "Utente: NON CONNESSO"); };
    QCOMPARE(text(), QString("Utente: NON CONNESSO")); // Italian: nothing installed
    w->onLanguageChangeRequested(1);
    QCOMPARE(text(), QString("User: NOT CONNECTED"));
    w->onLanguageChangeRequested(2);
    const QString spanish = text();
    QVERIFY(spanish != "User: NOT CONNECTED" && spanish != "Utente: NON CONNESSO");
    w->onLanguageChangeRequested(0); // the source language: nothing is loaded or removed
    QCOMPARE(text(), spanish);
    w.reset();
    QCOMPARE(text(), QString("Utente: NON CONNESSO"));
}

// The scaled background is reused only while it still fits: after resizing
// away and back, and in the window a restart builds, the palette always shows
// a picture cut for the window's current width.
void TestMPGuiWindow::backgroundFollowsTheWindowSize()
{
    auto w = startedWindow();
    for (int width : {w->width() + 120, w->width(), w->width() + 120}) {
        w->resize(width, w->height());
        QTRY_COMPARE(w->width(), width);
        QTRY_COMPARE(backgroundWidthOf(*w), width);
    }
    // A restart's new window (one main window at a time, as in the program).
    w.reset();
    auto next = startedWindow();
    QTRY_COMPARE(backgroundWidthOf(*next), next->width());
}

namespace
{

// Runs `onEvent` for each event of one type that reaches the watched object.
class EventWatch : public QObject
{
public:
    EventWatch(QEvent::Type type, std::function<void()> onEvent) : type(type), onEvent(std::move(onEvent)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type)
            onEvent();
        return false;
    }

private:
    QEvent::Type type;
    std::function<void()> onEvent;
};

} // namespace

// The picture is laid on the turn of the event loop after start-up's
// resizes, but still before the window's first paint: the first frame never
// shows the window without it.
void TestMPGuiWindow::backgroundLaidBeforeTheFirstPaint()
{
    MPGui w(configForMode(0));
    int widthAtFirstPaint = -2;
    EventWatch firstPaint(QEvent::Paint, [&] {
        if (widthAtFirstPaint == -2)
            widthAtFirstPaint = backgroundWidthOf(w);
    });
    w.installEventFilter(&firstPaint);
    w.start();
    QTRY_VERIFY(widthAtFirstPaint != -2);
    QCOMPARE(widthAtFirstPaint, w.width());
}

// Resizes in a row scale the picture once, for the last size.
void TestMPGuiWindow::backgroundLaidOnceForResizesInARow()
{
    auto w = startedWindow();
    QTRY_COMPARE(backgroundWidthOf(*w), w->width());
    int paletteChanges = 0;
    EventWatch changes(QEvent::PaletteChange, [&] { ++paletteChanges; });
    w->installEventFilter(&changes);
    const int start = w->width();
    for (int grow : {40, 80, 120})
        w->resize(start + grow, w->height());
    QTRY_COMPARE(backgroundWidthOf(*w), start + 120);
    QTest::qWait(50);
    QCOMPARE(paletteChanges, 1);
}

void TestMPGuiWindow::layoutInitialState()
{
    auto w = OfflineWindowEnv::startedWindowWithPages();
    QCOMPARE(child<QLabel>(*w, "lblStatusText")->text(), QString("Utente: NON CONNESSO"));
    QCOMPARE(child<QLabel>(*w, "lblQueueStatus")->text(), QString("Stato Code: N/D"));
    QVERIFY(!child<QLabel>(*w, "lblLedStatus")->pixmap(Qt::ReturnByValue).isNull());
    for (const char *name : {"lblConnectedName", "lblNum", "lblCompany", "lblAccountInfo", "lblEmpty"})
        QVERIFY2(child<QLabel>(*w, name)->text().isEmpty(), name);
    QVERIFY(child<QLineEdit>(*w, "edtCallerNumber")->text().isEmpty());

    auto *tabs = child<QTabWidget>(*w, "tabContactsWidget");
    QCOMPARE(tabs->indexOf(child<QWidget>(*w, "queueTabWidget")), -1);
    QCOMPARE(tabs->count(), 6);
    QVERIFY(tabs->minimumWidth() >= tabs->tabBar()->sizeHint().width());
    auto *contacts = child<QStackedWidget>(*w, "stackedContacts");
    QCOMPARE(contacts->currentWidget(), child<QWidget>(*w, "pageContacts"));

    for (const char *hidden : {"btnAddContact", "pbMos", "queuesCountFrame", "volumesFrame"})
        QVERIFY2(child<QWidget>(*w, hidden)->isHidden(), hidden);
    QVERIFY(!child<QWidget>(*w, "btnAddContact")->isEnabled());
    for (const char *view : {"tvFavourites", "tvExtensions", "tvContacts", "tvCdr"}) {
        QCOMPARE(child<QTreeView>(*w, view)->contextMenuPolicy(), Qt::CustomContextMenu);
        QVERIFY(!child<QTreeView>(*w, view)->isAnimated());
        QVERIFY(child<QTreeView>(*w, view)->model());
    }
    QVERIFY(child<QWidget>(*w, "bt5")->toolTip().isEmpty());
    // No line yet: the first button stands for the current position.
    for (const char *line : {"btnLine1", "btnLine2", "btnLine3", "btnLine4"}) {
        QCOMPARE(child<QWidget>(*w, line)->property("current").toString(),
                 QString(qstrcmp(line, "btnLine1") == 0 ? "1" : "0"));
        QCOMPARE(child<QWidget>(*w, line)->property("status").toString(), QString());
    }
    QCOMPARE(w->listRowHeight(), 32);

    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
}

void TestMPGuiWindow::redirectValidator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("service code") << "*12#" << true;
    QTest::newRow("number") << "0612345678" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("letters") << "12a" << false;
    QTest::newRow("international") << "+39333" << true;
    QTest::newRow("plus inside") << "39+3" << false;
    QTest::newRow("blank") << "12 3" << false;
}

void TestMPGuiWindow::redirectValidator()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    auto w = startedWindow();
    DlgRedirect *dlg = w->redirectDialog();
    QVERIFY(dlg);
    // A dialog of the window (shown above it), in a window of its own.
    QCOMPARE(dlg->parentWidget(), static_cast<QWidget *>(w.get()));
    QVERIFY(dlg->isWindow());
    QVERIFY(dlg->windowFlags() & Qt::WindowTitleHint);
    QLineEdit *edit = dlg->numberEdit();
    QVERIFY(edit->validator());
    int pos = 0;
    QString probe = text;
    QCOMPARE(edit->validator()->validate(probe, pos) == QValidator::Acceptable, accepted);
    // Typing goes through the validator as well: refused keys leave no trace.
    edit->clear();
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text() == text, accepted);
}

void TestMPGuiWindow::dialogsCloseOnDisconnection()
{
    auto w = startedWindow();
    w->redirectDialog()->show();
    w->contactEditDialog()->show();
    QSignalSpy redirectRejected(w->redirectDialog(), SIGNAL(rejected()));
    QSignalSpy editRejected(w->contactEditDialog(), SIGNAL(rejected()));
    // The PBX ends the session.
    emit w->ctiClient()->disconnectedFromServer(QStringLiteral("Host not found"));
    QTRY_VERIFY(redirectRejected.count() >= 1);
    QVERIFY(editRejected.count() >= 1);
    QVERIFY(!w->redirectDialog()->isVisible());
    QVERIFY(!w->contactEditDialog()->isVisible());
}

void TestMPGuiWindow::directoryModels()
{
    auto w = OfflineWindowEnv::startedWindowWithPages();
    // The models as the window makes them, and as the directory shows them.
    std::unique_ptr<QAbstractItemModel> contacts(w->initContactsBookModel());
    std::unique_ptr<QAbstractItemModel> extensions(w->initExtenModel());
    std::unique_ptr<QAbstractItemModel> cdr(w->initCdrModel());
    QList<QAbstractItemModel *> models = {contacts.get(), extensions.get(), cdr.get()};
    for (const char *view : {"tvFavourites", "tvExtensions", "tvContacts", "tvCdr"})
        models << child<QTreeView>(*w, view)->model();
    DirectoryPanel *directory = w->directoryPanel();
    models << directory->contactsBookModel() << directory->extensionsModel() << directory->callHistoryModel();
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (QAbstractItemModel *model : models) {
        QVERIFY(model);
        testers.emplace_back(
            new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }
    // Rows come and go through the proxies; a known disconnection empties the lists.
    ExtensionsModel::Row extension;
    extension.extension = QStringLiteral("100");
    extension.favourite = true;
    directory->extensionsModel()->setRows({extension, extension});
    CdrModel::Call call;
    call.key = QStringLiteral("ANSWER_IN");
    call.number = QStringLiteral("100");
    directory->callHistoryModel()->appendCalls({call, call});
    PhoneBookEntry entry;
    entry.id = QStringLiteral("c1");
    entry.lastName = QStringLiteral("Rossi");
    entry.contacts = {ContactEntry{QStringLiteral("phone"), QStringLiteral("work"), QStringLiteral("02 1234"), false}};
    directory->contactsBookModel()->appendContact(entry, QStringLiteral("velora"), QStringLiteral("Private"), false);
    directory->contactsBookModel()->appendContact(entry, QStringLiteral("velora"), QStringLiteral("Public"));
    QVERIFY(child<QTreeView>(*w, "tvContacts")->model()->rowCount() > 0);
    emit w->ctiClient()->disconnectedFromServer(QStringLiteral("Host not found"));
    QTRY_COMPARE(directory->contactsBookModel()->rowCount(), 0);
    QCOMPARE(directory->extensionsModel()->rowCount(), 0);
    QCOMPARE(directory->callHistoryModel()->rowCount(), 0);
    QCOMPARE(child<QTreeView>(*w, "tvCdr")->model()->rowCount(), 0);
}

void TestMPGuiWindow::menusAndTray()
{
    auto w = startedWindow();
    auto *options = child<QMenu>(*w, "menuImpostazioni");
    QCOMPARE(actionTexts(options), QStringList({"&Connetti a PBX", "&Disconnetti da PBX", "-",
                                                "&Pausa su tutte le code", "Crea &Report", "-", "Impostazioni"}));
    QMenu *tray = w->systemTrayMenu();
    QVERIFY(tray);
    QCOMPARE(w->systemTrayIcon()->contextMenu(), tray);
    QCOMPARE(actionTexts(tray), QStringList({"&Connetti a PBX", "&Disconnetti da PBX", "-", "&Pausa su tutte le code",
                                             "Impostazioni", "-", "Mi&nimizza", "&Ripristina", "&Esci"}));
    QMap<QString, QAction *> byText;
    for (QAction *a : tray->actions() + options->actions())
        byText.insert(a->text(), a);
    QVERIFY(byText["&Connetti a PBX"]->isEnabled());
    QVERIFY(!byText["&Disconnetti da PBX"]->isEnabled());
    QVERIFY(!byText["Crea &Report"]->isEnabled());
    QVERIFY(!byText["&Pausa su tutte le code"]->isEnabled());
    QVERIFY(byText["&Pausa su tutte le code"]->isCheckable());
    QCOMPARE(byText["&Pausa su tutte le code"]->shortcut(), QKeySequence("Ctrl+P"));
    QVERIFY(byText["Mi&nimizza"]->isEnabled());
    QVERIFY(!byText["&Ripristina"]->isEnabled());
    QCOMPARE(byText["&Esci"]->shortcut(), QKeySequence("Ctrl+Q"));

    QCOMPARE(child<QAction>(*w, "m_actionExtendedMode")->shortcut(), QKeySequence("Ctrl+E"));
    QCOMPARE(child<QAction>(*w, "m_actionsSlimMode")->shortcut(), QKeySequence("Ctrl+S"));
    const QList<QPair<const char *, double>> opacity = {{"m_Layered_0_Action", 1.0},
                                                        {"m_Layered_20_Action", 0.8},
                                                        {"m_Layered_40_Action", 0.6},
                                                        {"m_Layered_60_Action", 0.4},
                                                        {"m_Layered_80_Action", 0.2}};
    for (const auto &o : opacity)
        QCOMPARE(child<QAction>(*w, o.first)->data().toDouble(), o.second);
    child<QAction>(*w, "m_Layered_40_Action")->trigger();
    QCOMPARE(w->windowOpacity(), 0.6);

    // The texts that follow a change of language.
    QMetaObject::invokeMethod(w.get(), "retranslateActions");
    QCOMPARE(actionTexts(tray).at(0), QString("&Connetti a MCTI"));
    QCOMPARE(actionTexts(tray).at(3), QString("&Pausa sulla coda"));
    QCOMPARE(actionTexts(tray).at(4), QString("&Impostazioni"));
}

void TestMPGuiWindow::shortcutsPerMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("callKeys");
    QTest::newRow("CTI only") << 0 << false;
    QTest::newRow("desk phone") << 1 << true;
    QTest::newRow("softphone") << 2 << true;
}

void TestMPGuiWindow::shortcutsPerMode()
{
    QFETCH(int, mode);
    QFETCH(bool, callKeys);
    auto w = startedWindow(mode);
    QCOMPARE(w->operatingMode(), mode);
    const QStringList keys = {"F9",      "F10", "F11",     "F12", "End", "F8",     "F6",
                              "Ctrl+F6", "F7",  "Ctrl+F7", "Del", "F5",  "Ctrl+F5"};
    QStringList sorted = keys;
    sorted.sort();
    QStringList mapKeys = w->shortcuts().keys();
    mapKeys.sort();
    QCOMPARE(mapKeys, sorted);
    for (customShortcut *s : w->shortcuts()) {
        QCOMPARE(s->context(), Qt::ApplicationShortcut);
        QCOMPARE(s->parent(), w.get());
    }

    // In CTI-only mode the call keys exist but do nothing; hang-up and the
    // focus keys work in every mode.
    // (Disconnecting answers whether a key reached the window or, for the
    // call keys, the call controller; done last.)
    const auto reachesWindow = [&w](const char *key) {
        customShortcut *s = w->shortcuts().value(QLatin1String(key));
        const bool window = QObject::disconnect(s, &customShortcut::activated, w.get(), nullptr);
        const bool calls = QObject::disconnect(s, &customShortcut::activated, w->callController(), nullptr);
        return window || calls;
    };
    for (const char *key : {"F6", "Ctrl+F6", "F7", "Ctrl+F7", "Del", "F5", "Ctrl+F5"})
        QVERIFY2(reachesWindow(key) == callKeys, key);
    for (const char *key : {"End", "F8", "F9", "F10", "F11", "F12"})
        QVERIFY2(reachesWindow(key), key);
}

void TestMPGuiWindow::shortcutKeysFromFields()
{
    auto w = OfflineWindowEnv::startedWindowWithPages();
    QApplication::setActiveWindow(w.get());
    auto *number = child<CustomLineEdit>(*w, "edtCallerNumber");
    auto *tabs = child<QTabWidget>(*w, "tabContactsWidget");
    // The window's shortcuts and the keys of its actions.
    QStringList expected = w->shortcuts().keys();
    for (const char *key : {"Ctrl+E", "Ctrl+K", "Ctrl+P", "Ctrl+Q", "Ctrl+S"})
        expected << QLatin1String(key);
    expected.sort();
    QCOMPARE(w->fieldKeys(), expected);
    QCOMPARE(number->shortcutsList(), expected);
    for (const char *search : {"txtExtSearch", "txtContactsSearch", "txtCdrSearch"})
        QCOMPARE(child<CustomSearchLineEdit>(*w, search)->shortcutsList(), expected);

    // F9 typed in the dial field: favourites tab, its list focused.
    number->setFocus();
    QTest::keyClick(number, Qt::Key_F9);
    QCOMPARE(tabs->currentWidget(), child<QWidget>(*w, "favouritesTabWidget"));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "tvFavourites"));
    // F10: extensions tab, the search box focused (not the list).
    QTest::keyClick(number, Qt::Key_F10);
    QCOMPARE(tabs->currentWidget(), child<QWidget>(*w, "extTabWidget"));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "txtExtSearch"));
    // F12 from a search box; F8 back to the dial field.
    auto *ext = child<CustomSearchLineEdit>(*w, "txtExtSearch");
    QTest::keyClick(ext, Qt::Key_F12);
    QCOMPARE(tabs->currentWidget(), child<QWidget>(*w, "cdrTabWidget"));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "txtCdrSearch"));
    QTest::keyClick(child<CustomSearchLineEdit>(*w, "txtCdrSearch"), Qt::Key_F8);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(number));
    // The view and panel keys, which a text field would take for its own
    // editing on some desktops: from the dial field and from a search box.
    auto *slim = child<QAction>(*w, "m_actionsSlimMode");
    auto *keypad = child<QAction>(*w, "m_actionsShowKeypad");
    number->setText(QStringLiteral("123"));
    number->setCursorPosition(1);
    QTest::keyClick(number, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(slim->isChecked());
    QTest::keyClick(number, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!slim->isChecked());
    QTest::keyClick(ext, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(ext, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!slim->isChecked());
    const bool keypadShown = keypad->isChecked();
    QTest::keyClick(number, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(keypad->isChecked(), !keypadShown);
    QCOMPARE(number->text(), QStringLiteral("123"));
    QCOMPARE(number->cursorPosition(), 1);
    // A key that is not an application shortcut changes nothing; typing works.
    QTest::keyClick(ext, Qt::Key_F3);
    QCOMPARE(tabs->currentWidget(), child<QWidget>(*w, "cdrTabWidget"));
    QTest::keyClicks(ext, "12");
    QCOMPARE(ext->text(), QString("12"));
}

void TestMPGuiWindow::focusMovesToTheList()
{
    auto w = OfflineWindowEnv::startedWindowWithPages();
    QApplication::setActiveWindow(w.get());
    auto *cdrSearch = child<CustomSearchLineEdit>(*w, "txtCdrSearch");
    child<QTabWidget>(*w, "tabContactsWidget")->setCurrentWidget(child<QWidget>(*w, "cdrTabWidget"));
    cdrSearch->setFocus();
    emit cdrSearch->sigDownArrowClicked();
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "tvCdr"));
}

// The favourites, phone-book and call-history pages are not built on the way
// to the window's first frame: they come after it, one per turn of the event
// loop, without changing the window's size. A page asked for before its turn
// is built at once and shows what the window gave it meanwhile.
void TestMPGuiWindow::tabPagesBuiltAfterTheFirstPaint()
{
    auto w = std::make_unique<MPGui>(configForMode(0));
    w->start();
    auto *tabs = child<QTabWidget>(*w, "tabContactsWidget");
    QCOMPARE(tabs->count(), 6);
    for (const char *name : {"tvFavourites", "tvContacts", "btnAddContact", "tvCdr", "cdrDateFrom"})
        QVERIFY2(!w->findChild<QWidget *>(QLatin1String(name)), name);

    // F12 typed in the dial field before the call history's turn.
    QApplication::setActiveWindow(w.get());
    auto *number = child<CustomLineEdit>(*w, "edtCallerNumber");
    number->setFocus();
    QTest::keyClick(number, Qt::Key_F12);
    QCOMPARE(tabs->currentWidget(), child<QWidget>(*w, "cdrTabWidget"));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "txtCdrSearch"));
    QVERIFY(child<QWidget>(*w, "txtCdrSearch")->isVisible());
    auto *cdr = child<QTreeView>(*w, "tvCdr");
    QCOMPARE(cdr->model(), static_cast<QAbstractItemModel *>(w->directoryPanel()->callHistoryFilter()));
    QCOMPARE(cdr->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(child<QStackedWidget>(*w, "cdrStckWidget")->currentWidget(), child<QWidget>(*w, "pageCdrNoResults"));
    // The range the window set at start: the days the settings keep, up to today.
    auto *from = child<QDateEdit>(*w, "cdrDateFrom");
    auto *to = child<QDateEdit>(*w, "cdrDateTo");
    QCOMPARE(to->date(), QDate::currentDate());
    QCOMPARE(from->date(), QDate::currentDate().addDays(-w->store()->getMaxCdrViewDays()));
    QCOMPARE(from->maximumDate(), to->date());
    QCOMPARE(to->minimumDate(), from->date());

    // The large-font view chosen now reaches the pages built later.
    w->onVimpairedViewRequested(true);
    QTRY_VERIFY_WITH_TIMEOUT(w->formPages()->allBuilt(), 10000);
    QCOMPARE(child<QTreeView>(*w, "tvFavourites")->iconSize(), QSize(32, 32));
    QCOMPARE(child<QTreeView>(*w, "tvContacts")->iconSize(), QSize(34, 34));
    QVERIFY(child<QWidget>(*w, "btnAddContact")->isHidden());
    // Tab from the favourites list goes on in the form's order.
    QWidget *next = child<QWidget>(*w, "tvFavourites")->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus || next->objectName().isEmpty())
        next = next->nextInFocusChain();
    QCOMPARE(next, child<QWidget>(*w, "txtExtSearch"));
    w->onVimpairedViewRequested(false);
    w.reset(); // one window at a time, as the program has

    // In the normal view, a window whose pages all come after its first
    // paint keeps the size it was shown at.
    auto plain = std::make_unique<MPGui>(configForMode(0));
    plain->start();
    const QSize first = plain->size();
    QTRY_VERIFY_WITH_TIMEOUT(plain->formPages()->allBuilt(), 10000);
    QCoreApplication::processEvents();
    QCOMPARE(plain->size(), first);
}

void TestMPGuiWindow::stateIconsRebrandable()
{
    // A pack holding only "ctiRegistered.png".
    const QString dir = MSETTINGS::getRebrandingDirPath();
    QDir().mkpath(dir);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(MSETTINGS::getRebrandingFilePath("ctiRegistered.png")));

    auto w = startedWindow();
    const QImage registered = w->registeredStateIcon().pixmap(16, 16).toImage();
    QCOMPARE(QColor(registered.pixel(8, 8)), QColor(Qt::red));
    const QImage builtIn = QIcon(":/images/mctiUnregisteredIcon.png").pixmap(16, 16).toImage();
    QCOMPARE(w->unregisteredStateIcon().pixmap(16, 16).toImage(), builtIn);

    // Without the file the built-in image comes back on the next reload.
    QVERIFY(QFile::remove(MSETTINGS::getRebrandingFilePath("ctiRegistered.png")));
    w->createIcons();
    QCOMPARE(w->registeredStateIcon().pixmap(16, 16).toImage(),
             QIcon(":/images/mctiRegistered.png").pixmap(16, 16).toImage());
}

void TestMPGuiWindow::productName_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::newRow("missing") << false << QByteArray() << 0 << "DESKLINE EDITION CTI";
    QTest::newRow("present") << true << QByteArray("Acme Voice\n") << 1 << "Acme Voice Telefono fisso";
    QTest::newRow("empty file") << true << QByteArray() << 2 << "DESKLINE EDITION Softphone";
    QTest::newRow("oversized") << true << QByteArray(100000, 'N') << 0 << QString(256, QLatin1Char('N')) + " CTI";
}

void TestMPGuiWindow::productName()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, title);
    const QString file = MSETTINGS::getRebrandingFilePath("desktopProductName");
    if (present) {
        QDir().mkpath(MSETTINGS::getRebrandingDirPath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    auto w = startedWindow(mode);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->getWindowTitleText(), title);

    // A later reload applies a changed file.
    QDir().mkpath(MSETTINGS::getRebrandingDirPath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Renamed");
    f.close();
    QMetaObject::invokeMethod(w.get(), "updateStrings");
    QVERIFY(w->windowTitle().startsWith("Renamed "));
    QCOMPARE(MSETTINGS::getLongApplicationName(), QString("Renamed"));
}

void TestMPGuiWindow::productNameEscapedInRichText()
{
    QDir().mkpath(MSETTINGS::getRebrandingDirPath());
    QFile f(MSETTINGS::getRebrandingFilePath("desktopProductName"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<img src=x>Evil&Co\r\n<b>");
    f.close();
    auto w = startedWindow();
    QCOMPARE(MSETTINGS::getLongApplicationName(), QString("<img src=x>Evil&Co<b>"));
    m_env->prompts.answerNext(QMessageBox::No);
    QVERIFY(!w->quitApplication(false, true));
    QCOMPARE(m_env->prompts.shown.size(), 1);
    const QString text = m_env->prompts.shown.first().message.text;
    QVERIFY2(text.contains("&lt;img src=x&gt;Evil&amp;Co&lt;b&gt;"), qPrintable(text));
    QVERIFY(!text.contains("<img"));
}

// Pictures of the started window for a look by eye: every tab in CTI-only
// mode, the other two operating modes, and the large-font view. Written to
// $DESKLINE_SCREENSHOT_DIR; skipped without it (ctest -L screenshots sets it).
void TestMPGuiWindow::screenshots()
{
    if (qEnvironmentVariableIsEmpty("DESKLINE_SCREENSHOT_DIR"))
        QSKIP("screenshots only for a look by eye: set DESKLINE_SCREENSHOT_DIR");
    const QString out = qEnvironmentVariable("DESKLINE_SCREENSHOT_DIR");
    QDir().mkpath(out);
    DesklineStartup::loadFonts();
    // The program's base sheet, as the entry sets it on the application (the
    // large-font sizes come from the window's own sheet).
    qApp->setStyleSheet(DesklineStartup::styleSheetFor(0));
    struct Shot {
        const char *name;
        int mode;
        int fontIncrement;
        QStringList tabs;
    };
    const QStringList allTabs = {"favouritesTabWidget", "extTabWidget",  "contactsTabWidget",
                                 "cdrTabWidget",        "chatTabWidget", "voiceMailTabWidget"};
    const QList<Shot> shots = {{"cti", 0, 0, allTabs},
                               {"deskphone", 1, 0, {"extTabWidget"}},
                               {"softphone", 2, 0, {"extTabWidget"}},
                               {"largefont", 0, 1, {"extTabWidget", "contactsTabWidget", "cdrTabWidget"}}};
    for (const Shot &shot : shots) {
        MSETTINGS::setFontSizeIncrement(shot.fontIncrement);
        auto w = startedWindow(shot.mode);
        auto *tabs = child<QTabWidget>(*w, "tabContactsWidget");
        for (const QString &tab : shot.tabs) {
            tabs->setCurrentWidget(w->findChild<QWidget *>(tab));
            QApplication::processEvents();
            const QString file = QStringLiteral("%1/mpgui_%2_%3.png").arg(out, shot.name, tab);
            QVERIFY(w->grab().save(file));
        }
    }
    MSETTINGS::setFontSizeIncrement(0);
}

DESKLINE_TEST_MAIN(TestMPGuiWindow)
#include "tst_mpgui_window.moc"
