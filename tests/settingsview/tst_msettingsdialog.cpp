// The settings dialog: construction and pages, the settings file, the
// operating mode with the account list, and the automatic actions.
#include "framework/simpleobfuscator.h"
#include "scriptedprompts.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"
#include "settingstestsupport.h"
#include "settingsview/msettingsdialog.h"
#include "settingsview/wdgaccountitem.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QValidator>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using settingstest::child;
using settingstest::clickCell;
using settingstest::clickNamed;
using settingstest::clickOk;
using settingstest::identity;

namespace
{

// Returns the tab titles in page order. The form must be built first, because the dialog creates
// it only when it is first needed.
QStringList tabTexts(MSettingsDialog &dialog)
{
    dialog.ensureFormBuilt(); // built on first need; the tests look at it
    // Found by object name; the pointer is used without a null check, so a missing tab widget
    // stops the test.
    auto *tabs = dialog.findChild<QTabWidget *>("tabMctiSettings");
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

} // namespace

// The tests are grouped as the private slot list shows: construction and pages, reading and saving
// the settings file, mode and accounts, automatic actions, and a dialog over a store it does not
// own.
class TestMSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Construction and pages.
    void pagesAfterConstruction();
    void appModePages_data();
    void appModePages();
    void addressValidator_data();
    void addressValidator();
    void capitalLetter();
    void placeHolderInsertsToken();
    void updateTimerBoxDrivesSpinBox();
    void retranslateTexts();
    void seedsGivenStartupValues_data();
    void seedsGivenStartupValues();
    void languageFromFileAtConstruction_data();
    void languageFromFileAtConstruction();
    void opensWideEnoughForLargeFonts();
    void formBuiltLateShowsTheSameValues_data();
    void formBuiltLateShowsTheSameValues();

    // Settings file.
    void readRules_data();
    void readRules();
    void legacyRegistrarIsMigrated_data();
    void legacyRegistrarIsMigrated();
    void passwordScrambledOnDiskClearInMemory();
    void firstRunShowsMessageAndKeepsBaseline();
    void geometryFallsBackToFirstStart_data();
    void geometryFallsBackToFirstStart();
    void numberedGroupsSurviveGaps();
    void saveWritesFormatAndOrder();
    void saveKeepsConditionalKeys();
    void saveKeepsFilePrivate();
    void failedSaveToldOnce();
    void copyToCallAnnouncedAtInit();

    // Operating mode and accounts.
    void selectedAppModePrefersPreset_data();
    void selectedAppModePrefersPreset();
    void accountRowTexts();
    void accountSelection();
    void longAccountList();

    // Automatic actions.
    void addEditDeleteActions();
    void emptyTemplateRefused();
    void deleteNeedsConfirmation();
    void eventActionsPerEvent();

    // A dialog over a store it does not own.
    void formFollowsItsStore();

private:
    // Only constructs the dialog. The tests that want the file read call init themselves, which
    // lets some check what the constructor alone does.
    std::unique_ptr<MSettingsDialog> makeDialog(const MctiConfig &config = MctiConfig());
    void writeIni(const QByteArray &content);
    // Valid only after init has set the settings directory.
    QString iniPath() const { return MSETTINGS::getSettingsConfigFile(); }

    // Fresh per test and removed in cleanup, so no test sees another's settings file.
    std::unique_ptr<QTemporaryDir> dir;
    // Must outlive every dialog, which holds it by reference.
    std::unique_ptr<ScriptedPrompts> prompts;
};

// With the large-font view the pages need more room than the form's size:
// the dialog opens at least as large as they need, as far as the screen
// has room (the pages scroll beyond), and never reaches beyond the screen.
void TestMSettingsDialog::opensWideEnoughForLargeFonts()
{
    // The increment is set before construction and reset right after, so the dialog is built in
    // the large-font view while later tests start from the normal one.
    MSETTINGS::setFontSizeIncrement(1);
    auto dialog = makeDialog();
    MSETTINGS::setFontSizeIncrement(0);
    QSize needed;
    QSize shown;
    QRect frame;
    QRect area;
    // Runs once openDialog's event loop is running, so the sizes measured are those of the shown
    // dialog. The reject then lets openDialog return.
    QTimer::singleShot(0, dialog.get(), [&] {
        auto *pages = child<QTabWidget>(*dialog, "tabMctiSettings");
        needed = pages->minimumSizeHint();
        shown = pages->size();
        frame = dialog->frameGeometry();
        area = dialog->screen()->availableGeometry();
        dialog->reject();
    });
    // Blocks until the reject above closes the dialog.
    dialog->openDialog();
    // Guards the premise: if the large-font pages were not wider than the form, the size checks
    // below would pass without proving anything.
    QVERIFY2(needed.width() > 531, "the large-font pages are wider than the form");
    // All measured sizes in one message, so a failing check reports every number it depends on.
    const QString sizes = QStringLiteral("pages %1x%2 of %3x%4, dialog %5x%6 on %7x%8")
                              .arg(shown.width())
                              .arg(shown.height())
                              .arg(needed.width())
                              .arg(needed.height())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(area.width())
                              .arg(area.height());
    // The whole frame, title bar included, must lie inside the screen's available area.
    QVERIFY2(area.contains(frame), qPrintable(sizes));
    // In each direction the pages either get their needed size, or the dialog is already as large
    // as the screen allows.
    QVERIFY2(shown.width() >= needed.width() || frame.width() == area.width(), qPrintable(sizes));
    QVERIFY2(shown.height() >= needed.height() || frame.height() == area.height(), qPrintable(sizes));
}

namespace
{

// Everything a user can see or change in a form, widget by widget.
QStringList formState(MSettingsDialog &dialog)
{
    // One line per named widget, with its visibility and its state by widget kind, sorted so that
    // two forms built in different orders compare equal.
    QStringList lines;
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        // Unnamed widgets and Qt's own internal ones ("qt_" prefix) differ between builds and say
        // nothing about the form, so they are skipped.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // isVisibleTo(&dialog) answers for a dialog that is not shown: a widget counts as shown if
        // it would be visible when the dialog is.
        QString line = w->objectName() + QLatin1Char(' ') + (w->isVisibleTo(&dialog) ? "shown" : "hidden") +
                       (w->isEnabled() ? " enabled" : " disabled");
        // The branch order matters. QCheckBox must come before QAbstractButton, which it also is,
        // so that its checked state is recorded instead of just its text.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            line += " text=" + edit->text() + " placeholder=" + edit->placeholderText();
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            line += QStringLiteral(" checked=%1 tip=%2").arg(box->isChecked()).arg(box->toolTip());
        else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            line += QStringLiteral(" current=%1 items=%2").arg(combo->currentIndex()).arg(items.join(','));
        } else if (auto *spin = qobject_cast<QSpinBox *>(w))
            line += QStringLiteral(" value=%1").arg(spin->value());
        else if (auto *label = qobject_cast<QLabel *>(w))
            line += " text=" + label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            line += " text=" + button->text();
        else if (auto *list = qobject_cast<QListWidget *>(w))
            line += QStringLiteral(" rows=%1 current=%2").arg(list->count()).arg(list->currentRow());
        else if (auto *table = qobject_cast<QTableView *>(w)) {
            QStringList cells;
            for (int r = 0; r < table->model()->rowCount(); ++r)
                for (int c = 0; c < table->model()->columnCount(); ++c)
                    cells << table->model()->index(r, c).data().toString();
            // Besides every cell, records whether column 3 is hidden.
            line += " cells=" + cells.join(',') + QStringLiteral(" hidden3=%1").arg(table->isColumnHidden(3));
        } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            QStringList pages;
            for (int i = 0; i < tabs->count(); ++i)
                pages << tabs->widget(i)->objectName() + '=' + tabs->tabText(i);
            line += " pages=" + pages.join(',');
        }
        lines << line;
    }
    // Sorting removes any dependence on the order of findChildren.
    lines.sort();
    return lines;
}

} // namespace

// mode is set through the driver; -1 skips all the run-time setters. An empty ini means no
// settings file, which is the first start.
void TestMSettingsDialog::formBuiltLateShowsTheSameValues_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("ini");
    // Nothing is known: no file and no mode.
    QTest::newRow("first start, nothing known") << -1 << QByteArray();
    // CTI only: fewer pages and a file with boolean words as values.
    QTest::newRow("CTI only") << 0
                              << QByteArray("[CTI]\nuser=alice\nMaddress=pbx.example.com\nAppMode=0\n"
                                            "startMinimized=true\nPopupCall=false\nLanguage=1\n");
    // Softphone mode with a stored account, TLS transport, devices, shortcut, update timer off and
    // one automatic action.
    QTest::newRow("softphone, everything set")
        << 2
        << QByteArray("[CTI]\nuser=bob\npassword=x\nMaddress=10.0.0.1:5443\nAppMode=2\naccount=acc2\n"
                      "SIPRegistrarAddress=sip.example.com\nSIPProtocol=TLS\nmicDevice=Mic B\nspkDevice=Out B\n"
                      "rapidCallMods=ALT\nrapidCallKey=7\ncheckUpdatesTimeoutMins=-1\nmaxCdrViewDays=7\n"
                      "CopyToCall=true\nPauseOnLogoff=true\n"
                      "[ACTIONS]\n1\\event=1\n1\\actionType=0\n1\\actionText=https://crm/?n=<callernum>\n");
}

// The form is built when first needed. Built after the program has set the
// mode, the accounts, the audio devices, the codecs and the pause settings,
// it shows exactly what a form built from the start shows; until then the
// start-up path never builds it.
void TestMSettingsDialog::formBuiltLateShowsTheSameValues()
{
    // Drives two dialogs through the same calls, one with its form built at once and one left
    // unbuilt. The late form must match the early one widget by widget, and nothing in the driven
    // path may build it.
    QFETCH(int, mode);
    QFETCH(QByteArray, ini);
    if (!ini.isEmpty())
        writeIni(ini);
    // The same sequence of calls for both dialogs, so any difference in formState comes only from
    // when the form was built.
    const auto drive = [&](MSettingsDialog &d) {
        if (!ini.isEmpty())
            d.init(); // a first start opens the dialog itself: not here
        QCOMPARE(d.getMUsername(), d.getConfig().username.value);
        // For the first-start row the setters are skipped, leaving both dialogs as constructed.
        if (mode >= 0) {
            d.updateAppMode(MSETTINGS::AppMode(mode));
            d.setPauseSettingsEnabled(true);
            d.setAccountList({identity("acc1", "10.0.0.9", "Desk 1"), identity("acc2")});
            d.populateAudioDevices({"Mic A", "Mic B"}, {"Out A", "Out B"});
            d.updateDisplayedCodecs({"opus", "PCMA"});
        }
    };
    // Built before any data arrives, so every later setter has to update live widgets.
    auto early = makeDialog();
    early->ensureFormBuilt();
    drive(*early);
    auto late = makeDialog();
    drive(*late);
    // None of the calls in drive, init included, may build the form as a side effect.
    QVERIFY(!late->isFormBuilt());
    late->ensureFormBuilt();
    QVERIFY(late->isFormBuilt());
    // Any widget whose visibility, enabled state or content differs shows as one differing line.
    QCOMPARE(formState(*late), formState(*early));
    // The pause setting must agree as well, since it can depend on widget state.
    QCOMPARE(late->isPauseOnLogoffRequired(), early->isPauseOnLogoffRequired());
}

void TestMSettingsDialog::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    MSETTINGS::setSettingsDirPath(dir->path());
    prompts.reset(new ScriptedPrompts);
}

void TestMSettingsDialog::cleanup()
{
    prompts.reset();
    dir.reset();
}

// The dialog gets no parent window, only the scripted prompts.
std::unique_ptr<MSettingsDialog> TestMSettingsDialog::makeDialog(const MctiConfig &config)
{
    return std::unique_ptr<MSettingsDialog>(new MSettingsDialog(config, nullptr, *prompts, nullptr));
}

void TestMSettingsDialog::writeIni(const QByteArray &content)
{
    QFile f(iniPath());
    // Truncate so a shorter content replaces the old file whole.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// ---------------------------------------------------------------------------

void TestMSettingsDialog::pagesAfterConstruction()
{
    // Before a mode is set the dialog has four pages and no account list. Several controls start
    // hidden, copy-to-call is disabled, the shortcut key is "1", only UDP and TLS are offered, and
    // the actions table has four columns.
    auto dialog = makeDialog();
    QCOMPARE(tabTexts(*dialog),
             QStringList({"Impostazioni CTI", "Azioni automatiche", "Avanzate", "Impostazioni Softphone"}));
    // These controls are hidden whatever the mode.
    QVERIFY(child<QWidget>(*dialog, "grpShortcuts")->isHidden());
    QVERIFY(child<QWidget>(*dialog, "chkIgnoreSsl")->isHidden());
    QVERIFY(child<QWidget>(*dialog, "cbOutlookImport")->isHidden());
    QVERIFY(child<QWidget>(*dialog, "txtSipProxyAddress")->isHidden());
    QVERIFY(child<QWidget>(*dialog, "pbSaveAction")->isHidden());
    // Enabled only once a mode is set, as appModePages checks.
    QVERIFY(!child<QWidget>(*dialog, "chkCopy2CallEnabled")->isEnabled());
    // The default shortcut key; readRules shows it combined with the CTRL modifier.
    QCOMPARE(child<QLineEdit>(*dialog, "leRapidCallKey")->text(), QString("1"));
    auto *proto = child<QComboBox>(*dialog, "cbSipProto");
    QCOMPARE(proto->count(), 2);
    QCOMPARE(proto->itemText(0), QString("UDP"));
    QCOMPARE(proto->itemText(1), QString("TLS"));
    // Columns: event, action type, action text and a hash.
    auto *model = child<QTableView>(*dialog, "tbEventsAction")->model();
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("E"));
    QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QString("Tipologia di azione da avviare"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QString("Azione"));
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QString("Hash"));
    // The title bar has no close button.
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
    // CustomizeWindowHint lets the flags leave out the close button; without it the platform adds
    // one back.
    QVERIFY(dialog->windowFlags() & Qt::CustomizeWindowHint);

    // Before the mode is known the account list is not among the pages:
    // choosing an account leaves the dialog on the page it shows.
    QTimer::singleShot(0, dialog.get(), &QDialog::reject);
    // Opens the dialog modally; the zero-delay reject set up above ends it.
    dialog->chooseAccount();
    // With no account page to switch to, the dialog stays on the main page.
    QCOMPARE(child<QTabWidget>(*dialog, "tabMctiSettings")->currentWidget()->objectName(), QString("mainTab"));
}

// modes are applied in order and pages is the tab list expected after the last one. 2 gives all
// five pages, 1 drops the softphone page, and 0 also drops the account list.
void TestMSettingsDialog::appModePages_data()
{
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<QStringList>("pages");
    const QString cti = "Impostazioni CTI", acc = "Lista account", act = "Azioni automatiche", adv = "Avanzate",
                  soft = "Impostazioni Softphone";
    QTest::newRow("2") << QList<int>{2} << QStringList{cti, acc, act, adv, soft};
    // Applying the same mode twice must not duplicate pages.
    QTest::newRow("2 twice") << QList<int>{2, 2} << QStringList{cti, acc, act, adv, soft};
    QTest::newRow("2 then 1") << QList<int>{2, 1} << QStringList{cti, acc, act, adv};
    QTest::newRow("1") << QList<int>{1} << QStringList{cti, acc, act, adv};
    // Going down from 1 to 0 removes the account list.
    QTest::newRow("1 then 0") << QList<int>{1, 0} << QStringList{cti, act, adv};
    QTest::newRow("0") << QList<int>{0} << QStringList{cti, act, adv};
    // Going up from 0 to 2 puts both pages back in their places.
    QTest::newRow("0 then 2") << QList<int>{0, 2} << QStringList{cti, acc, act, adv, soft};
}

// Applies the modes one after another and checks the tabs, the mode combo, the copy-to-call box
// and the selected mode.
void TestMSettingsDialog::appModePages()
{
    QFETCH(QList<int>, modes);
    QFETCH(QStringList, pages);
    auto dialog = makeDialog();
    for (int mode : modes)
        dialog->updateAppMode(MSETTINGS::AppMode(mode));
    QCOMPARE(tabTexts(*dialog), pages);
    // The combo index equals the mode number.
    QCOMPARE(child<QComboBox>(*dialog, "cbAppMode")->currentIndex(), modes.last());
    // Copy-to-call is enabled once any mode is set, unlike right after construction.
    QVERIFY(child<QWidget>(*dialog, "chkCopy2CallEnabled")->isEnabled());
    QCOMPARE(int(dialog->getSelectedAppMode()), modes.last());
}

// Cases for the address validator: IPv4 with parts up to 255, host names with at least two labels,
// an optional port after a colon, and hyphens only inside a label.
void TestMSettingsDialog::addressValidator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("ipv4") << "192.168.1.10" << true;
    QTest::newRow("ipv4 with port") << "10.0.0.1:5060" << true;
    QTest::newRow("ipv4 edge values") << "255.0.0.255" << true;
    QTest::newRow("host two labels") << "pbx.example" << true;
    QTest::newRow("host with port") << "pbx.example.com:8443" << true;
    QTest::newRow("host with inner hyphen") << "my-pbx.example.com" << true;
    // Each IPv4 part must be 255 or less.
    QTest::newRow("ipv4 part above 255") << "192.168.1.256" << false;
    QTest::newRow("single label") << "localhost" << false;
    QTest::newRow("trailing colon") << "pbx.example.com:" << false;
    // A label may not end with a hyphen.
    QTest::newRow("label with trailing hyphen") << "pbx-.example" << false;
    // An empty text is not Acceptable, which is why invalidAddressRefused refuses an empty PBX
    // address.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space") << "pbx .example" << false;
}

// The PBX, SIP registrar and SIP proxy fields must all carry a validator, and all apply the same
// rules.
void TestMSettingsDialog::addressValidator()
{
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    auto dialog = makeDialog();
    for (const char *name : {"txtMAddress", "txtSipAddress", "txtSipProxyAddress"}) {
        const QValidator *validator = child<QLineEdit>(*dialog, name)->validator();
        QVERIFY(validator);
        // validate takes the text and position by non-const reference and may change them, so it
        // works on a copy of the data.
        QString copy = text;
        int pos = 0;
        // Only Acceptable counts as a pass; Intermediate counts as refused.
        QCOMPARE(validator->validate(copy, pos) == QValidator::Acceptable, acceptable);
    }
}

// isCapitalLetter is true only for a string of exactly one uppercase letter.
void TestMSettingsDialog::capitalLetter()
{
    QVERIFY(MSettingsDialog::isCapitalLetter("A"));
    QVERIFY(MSettingsDialog::isCapitalLetter("Z"));
    QVERIFY(!MSettingsDialog::isCapitalLetter("a"));
    // Two uppercase letters, an empty string and a digit are all refused.
    QVERIFY(!MSettingsDialog::isCapitalLetter("AB"));
    QVERIFY(!MSettingsDialog::isCapitalLetter(""));
    QVERIFY(!MSettingsDialog::isCapitalLetter("1"));
}

void TestMSettingsDialog::placeHolderInsertsToken()
{
    auto dialog = makeDialog();
    auto *box = child<QComboBox>(*dialog, "cbPlaceHolder");
    auto *edit = child<QLineEdit>(*dialog, "txtAction");
    // The eight tokens in the combo's order: index i inserts tokens[i].
    const QStringList tokens = {"<callernum>", "<callername>", "<callercompany>", "<callerunit>",
                                "<extenNum>",  "<queueName>",  "<uid>",           "<callednum>"};
    // The combo holds exactly these, so no token goes untested.
    QCOMPARE(box->count(), tokens.size());
    // The editor opens with "Aggiungi"; its button inserts at the cursor.
    clickNamed(*dialog, "pbAddAction");
    // For each token, the text is reset and the cursor placed between "a?" and "b", so the
    // insertion point is fixed: "a?" + token + "b".
    for (int i = 0; i < tokens.size(); ++i) {
        edit->setText("a?b");
        edit->setCursorPosition(2);
        box->setCurrentIndex(i);
        clickNamed(*dialog, "pbPlaceHolder");
        QCOMPARE(edit->text(), "a?" + tokens.at(i) + "b");
    }
    // Item 7 shows a readable label while inserting the token "<callednum>".
    QCOMPARE(box->itemText(7), QString("Numero chiamato"));
    // A selection is replaced.
    edit->setText("x=SEL");
    // Selects "SEL" (three characters from position 2), which the inserted token replaces.
    edit->setSelection(2, 3);
    box->setCurrentIndex(7);
    clickNamed(*dialog, "pbPlaceHolder");
    QCOMPARE(edit->text(), QString("x=<callednum>"));
    // No item selected: nothing inserted.
    box->setCurrentIndex(-1);
    // With no combo item current, the button changes nothing.
    clickNamed(*dialog, "pbPlaceHolder");
    QCOMPARE(edit->text(), QString("x=<callednum>"));
}

// Update checks on a timer are on by default. The minutes spin box runs from 10 to 1440 in steps
// of 5 and is usable only while the timer box is checked.
void TestMSettingsDialog::updateTimerBoxDrivesSpinBox()
{
    auto dialog = makeDialog();
    auto *timer = child<QCheckBox>(*dialog, "chkCheckUpdatesAtTimer");
    auto *spin = child<QSpinBox>(*dialog, "spinCheckUpdatesMinutes");
    QVERIFY(timer->isChecked());
    QCOMPARE(spin->minimum(), 10);
    QCOMPARE(spin->maximum(), 1440);
    QCOMPARE(spin->singleStep(), 5);
    // Unchecking the box disables the spin box; checking it enables it again.
    timer->setChecked(false);
    QVERIFY(!spin->isEnabled());
    timer->setChecked(true);
    QVERIFY(spin->isEnabled());
}

// retranslateUi sets the version label, the button texts, the copy-to-call tooltip and the window
// title. Run again after a mode change, it still gives each tab the title of its own page.
void TestMSettingsDialog::retranslateTexts()
{
    auto dialog = makeDialog();
    dialog->retranslateUi();
    // The version label combines the application name and version.
    QCOMPARE(child<QLabel>(*dialog, "lblVers")->text(),
             QString("%1 vers. %2").arg(MSETTINGS::getApplicationName(), MSETTINGS::getApplicationVersion()));
    auto *buttons = child<QDialogButtonBox>(*dialog, "buttonBox");
    // OK is labelled "Salva" and Cancel "Annulla", the labels the other tests expect.
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QString("Salva"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Annulla"));
    QVERIFY(child<QWidget>(*dialog, "chkCopy2CallEnabled")
                ->toolTip()
                .startsWith("Se abilitato è possibile richiedere l'avvio di una chiamata\nsemplicemente"));
    QCOMPARE(dialog->windowTitle(), QString("Impostazioni"));
    // Page titles follow their pages wherever they stand.
    dialog->updateAppMode(MSETTINGS::AppModeSoftphone);
    // With the account page now inserted, each title must still follow its page instead of its
    // former position.
    dialog->retranslateUi();
    QCOMPARE(tabTexts(*dialog), QStringList({"Impostazioni CTI", "Lista account", "Azioni automatiche", "Avanzate",
                                             "Impostazioni Softphone"}));
}

// The constructor writes the start-up values that are given, and only those.
void TestMSettingsDialog::seedsGivenStartupValues_data()
{
    QTest::addColumn<QVariantMap>("given"); // settings key -> start-up value
    // With no start-up value given, the CTI group must stay empty.
    QTest::newRow("nothing given") << QVariantMap();
    QTest::newRow("user only") << QVariantMap{{"user", "bob"}};
    QTest::newRow("every value") << QVariantMap{{"Maddress", "pbx.example"},
                                                {"user", "bob"},
                                                {"password", SimpleObfuscator::hide(QStringLiteral("secret"))},
                                                {"AppMode", 1},
                                                {"SIPProxyAddress", "proxy.example"},
                                                {"SIPRegistrarAddress", "reg.example"},
                                                {"account", "acc"}};
}

// Turns the map into an MctiConfig and constructs a dialog without calling init. The CTI group
// must then hold exactly the keys given, with the same values as text.
void TestMSettingsDialog::seedsGivenStartupValues()
{
    QFETCH(QVariantMap, given);
    MctiConfig config;
    // Each known key is set in the config field it stands for; any other key fails at once.
    for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        const QString text = it.value().toString();
        if (it.key() == "Maddress")
            config.pbxAddress.set(text);
        else if (it.key() == "user")
            config.username.set(text);
        else if (it.key() == "password")
            config.password.set(text);
        else if (it.key() == "AppMode")
            config.appMode.set(it.value().toInt());
        else if (it.key() == "SIPProxyAddress")
            config.sipProxyAddress.set(text);
        else if (it.key() == "SIPRegistrarAddress")
            config.sipRegistrarAddress.set(text);
        else if (it.key() == "account")
            config.account.set(text);
        else
            QFAIL("unknown start-up value");
    }
    {
        // The block ends the dialog's life before QSettings reads the file.
        auto dialog = makeDialog(config);
    }
    QSettings s(iniPath(), QSettings::IniFormat);
    s.beginGroup("CTI");
    // childKeys lists only the CTI group's own keys, not those of nested groups.
    QStringList keys = s.childKeys();
    keys.sort();
    QStringList wanted = given.keys();
    wanted.sort();
    // Sorted lists compare equal only if no extra key was written and none was left out.
    QCOMPARE(keys, wanted);
    // Values compare as text, so the mode 1 given as an int must appear as "1".
    for (const QString &key : wanted)
        QCOMPARE(s.value(key).toString(), given.value(key).toString());
}

// Only languages 0 to 2 are kept. 3, -1 and text all fall back to 0.
void TestMSettingsDialog::languageFromFileAtConstruction_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("english") << QByteArray("1") << 1;
    QTest::newRow("spanish") << QByteArray("2") << 2;
    QTest::newRow("3") << QByteArray("3") << 0;
    QTest::newRow("-1") << QByteArray("-1") << 0;
    QTest::newRow("text") << QByteArray("en") << 0;
}

// The language is read during construction itself, so no init call is needed for getLanguageId.
void TestMSettingsDialog::languageFromFileAtConstruction()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    // A file holding only the language key.
    writeIni("[CTI]\nLanguage=" + value + "\n");
    auto dialog = makeDialog();
    QCOMPARE(dialog->getLanguageId(), expected);
}

// ---------------------------------------------------------------------------

namespace
{

// Returns one aspect of a dialog as a single string so that readRules can compare it with one
// expected text. Some aspects come from getConfig and some from the widgets.
QString probe(MSettingsDialog &d, const QString &what)
{
    // The config snapshot and both volumes are read up front for every aspect, even those that do
    // not use them.
    const MctiConfig c = d.getConfig();
    int mic = 0, spk = 0;
    // The volumes come back through the two reference arguments.
    d.getAudioVolumes(mic, spk);
    if (what == "appMode")
        return QString::number(d.getSelectedAppMode());
    if (what == "language")
        return QString::number(d.getLanguageId());
    if (what == "updates")
        return QString("%1 %2 %3")
            .arg(d.checkUpdatesTimeoutMinutes())
            .arg(child<QCheckBox>(d, "chkCheckUpdatesAtTimer")->isChecked())
            .arg(child<QSpinBox>(d, "spinCheckUpdatesMinutes")->value());
    if (what == "cdrDays")
        return QString::number(d.getMaxCdrViewDays());
    if (what == "volumes")
        return QString("%1 %2").arg(mic).arg(spk);
    if (what == "tos")
        return QString("%1 %2").arg(c.sipTos.value).arg(c.audioTos.value);
    if (what == "cdrFilter")
        return QString::number(int(c.cdrFilter));
    if (what == "echo")
        return QString("%1 %2 %3").arg(c.echoCanceller).arg(c.echoCancellerLmsFilter).arg(c.echoSuppressor);
    if (what == "registrar")
        return c.sipRegistrarAddress.value;
    if (what == "excluded")
        return QString("%1:%2").arg(c.excludedOutlookFolders.size()).arg(c.excludedOutlookFolders.join("|"));
    if (what == "timeouts")
        return QString("%1 %2 %3 %4 %5")
            .arg(c.contactsRefreshTimeoutSecs)
            .arg(c.cdrRefreshTimeoutSecs)
            .arg(c.codecOrderRefreshTimeoutSecs)
            .arg(c.identitiesRefreshTimeoutSecs)
            .arg(c.queueStatsRefreshTimeoutSecs);
    if (what == "jitter")
        return QString("%1 %2 %3")
            .arg(c.minJitterBufferMillis)
            .arg(c.maxJitterBufferMillis)
            .arg(c.secondsWithoutMediaBeforeHangup);
    if (what == "rapidCall")
        return child<QComboBox>(d, "cbRapidCallModifier")->currentText() + "+" +
               child<QLineEdit>(d, "leRapidCallKey")->text();
    // Ten boxes in a fixed order, one "1" or "0" each. "0100000010" means only the popup box and
    // the startup update check are on.
    if (what == "boxes") {
        QString out;
        for (const char *name :
             {"cbStartMinimized", "chkPopup", "chkCopy2CallEnabled", "cbExtenAction", "cbOutboundAction", "cbC2cAction",
              "chkPauseOnLogoff", "chkPauseOnQueueAnswer", "chkCheckUpdatesAtStartup", "cbUseLocalSIPRegistrar"})
            out += child<QCheckBox>(d, name)->isChecked() ? "1" : "0";
        return out;
    }
    if (what == "widgets")
        return child<QLineEdit>(d, "txtMAddress")->text() + "|" + child<QLineEdit>(d, "txtUsername")->text() + "|" +
               child<QLineEdit>(d, "txtPwd")->text() + "|" + child<QLineEdit>(d, "txtSipAddress")->text() + "|" +
               child<QComboBox>(d, "cbSipProto")->currentText();
    if (what == "suppressor")
        return QString("%1 %2 %3 %4")
            .arg(c.suppressorLowerThreshold)
            .arg(c.suppressorUpperThreshold)
            .arg(c.suppressorDivider)
            .arg(c.suppressorConvergenceMillis);
    // An unknown aspect name is a mistake in the data table, so the run stops at once.
    qFatal("unknown probe");
    return QString();
}

} // namespace

// Each row writes a file, names an aspect for probe and gives the expected result. The rows cover
// defaults, accepted ranges and what malformed values become.
void TestMSettingsDialog::readRules_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    // Defaults with an otherwise empty file: popup and the startup update check are on, every
    // other box is off.
    QTest::newRow("defaults") << QByteArray("[CTI]\nuser=u\n") << "boxes"
                              << "0100000010";
    // Each box is set away from its default in the file. "1", "0" and "true" are all read, and the
    // result is the default pattern inverted.
    QTest::newRow("boxes as stored")
        << QByteArray("[CTI]\nstartMinimized=1\nPopupCall=0\nCopyToCall=true\nactionsToExten=1\noutboundActions=1\n"
                      "actionsOnC2c=1\nPauseOnLogoff=1\nPauseOnIncomingCall=1\ncheckUpdatesAtStartup=0\n"
                      "useLocalSipRegistrar=true\n")
        << "boxes"
        << "1011111101";
    QTest::newRow("AppMode 1") << QByteArray("[CTI]\nAppMode=1\n") << "appMode"
                               << "1";
    // Modes outside 0 to 2, or text, fall back to 0.
    QTest::newRow("AppMode 3") << QByteArray("[CTI]\nAppMode=3\n") << "appMode"
                               << "0";
    QTest::newRow("AppMode -1") << QByteArray("[CTI]\nAppMode=-1\n") << "appMode"
                                << "0";
    QTest::newRow("AppMode x") << QByteArray("[CTI]\nAppMode=x\n") << "appMode"
                               << "0";
    QTest::newRow("Language 5") << QByteArray("[CTI]\nLanguage=5\n") << "language"
                                << "0";
    QTest::newRow("Language 2") << QByteArray("[CTI]\nLanguage=2\n") << "language"
                                << "2";
    // Missing key: 60 minutes with the timer box checked.
    QTest::newRow("updates missing") << QByteArray("[CTI]\n") << "updates"
                                     << "60 1 60";
    // A negative or non-numeric value turns the timer off (reported as -1). The spin box shows 60.
    QTest::newRow("updates -5") << QByteArray("[CTI]\ncheckUpdatesTimeoutMins=-5\n") << "updates"
                                << "-1 0 60";
    QTest::newRow("updates x") << QByteArray("[CTI]\ncheckUpdatesTimeoutMins=x\n") << "updates"
                               << "-1 0 60";
    // 0 and 5 are raised to the minimum of 10, and 2000 is capped at the maximum of 1440. The
    // timer stays on and the spin box shows the clamped value.
    QTest::newRow("updates 0") << QByteArray("[CTI]\ncheckUpdatesTimeoutMins=0\n") << "updates"
                               << "10 1 10";
    QTest::newRow("updates 5") << QByteArray("[CTI]\ncheckUpdatesTimeoutMins=5\n") << "updates"
                               << "10 1 10";
    QTest::newRow("updates 2000") << QByteArray("[CTI]\ncheckUpdatesTimeoutMins=2000\n") << "updates"
                                  << "1440 1 1440";
    // Zero days becomes 1.
    QTest::newRow("cdr days 0") << QByteArray("[CTI]\nmaxCdrViewDays=0\n") << "cdrDays"
                                << "1";
    // 45 days exceeds the maximum and falls back to 30, as text does.
    QTest::newRow("cdr days 45") << QByteArray("[CTI]\nmaxCdrViewDays=45\n") << "cdrDays"
                                 << "30";
    QTest::newRow("cdr days x") << QByteArray("[CTI]\nmaxCdrViewDays=x\n") << "cdrDays"
                                << "30";
    QTest::newRow("cdr days 7") << QByteArray("[CTI]\nmaxCdrViewDays=7\n") << "cdrDays"
                                << "7";
    // Missing or out-of-range volumes become 100.
    QTest::newRow("volumes missing") << QByteArray("[CTI]\n") << "volumes"
                                     << "100 100";
    QTest::newRow("volumes out of range") << QByteArray("[CTI]\nmicVol=150\nspkVol=-1\n") << "volumes"
                                          << "100 100";
    // A bad speaker value does not affect the valid microphone value of 40.
    QTest::newRow("spkVol text") << QByteArray("[CTI]\nmicVol=40\nspkVol=x\n") << "volumes"
                                 << "40 100";
    QTest::newRow("tos") << QByteArray("[CTI]\nSipTos=300\nAudioTos=46\n") << "tos"
                         << "44 46";
    // A stored filter value of 4095 reads as 1023, the same as a missing key; a small value such
    // as 5 is kept.
    QTest::newRow("cdr filter 4095") << QByteArray("[CTI]\ncdrFilterValue=4095\n") << "cdrFilter"
                                     << "1023";
    QTest::newRow("cdr filter missing") << QByteArray("[CTI]\n") << "cdrFilter"
                                        << "1023";
    QTest::newRow("cdr filter 5") << QByteArray("[CTI]\ncdrFilterValue=5\n") << "cdrFilter"
                                  << "5";
    QTest::newRow("echo missing") << QByteArray("[CTI]\n") << "echo"
                                  << "1 0 1";
    // Only lower-case "on"/"off" are recognised. "ON" leaves the canceller at its default 1 and
    // the LMS filter at its default 0, while "off" turns the suppressor off.
    QTest::newRow("echo upper case") << QByteArray(
                                            "[CTI]\nechoCanceller=ON\nechoCancellerLmsFilter=ON\nechoSuppressor=off\n")
                                     << "echo"
                                     << "1 0 0";
    QTest::newRow("echo exact") << QByteArray("[CTI]\nechoCanceller=off\nechoCancellerLmsFilter=on\n") << "echo"
                                << "0 1 1";
    // A missing or empty registrar takes the PBX address.
    QTest::newRow("registrar missing follows pbx") << QByteArray("[CTI]\nMaddress=pbx.example\n") << "registrar"
                                                   << "pbx.example";
    QTest::newRow("registrar empty follows pbx")
        << QByteArray("[CTI]\nMaddress=pbx.example\nSIPRegistrarAddress=\n") << "registrar"
        << "pbx.example";
    QTest::newRow("registrar as stored") << QByteArray(
                                                "[CTI]\nMaddress=pbx.example\nSIPRegistrarAddress=reg.example:5070\n")
                                         << "registrar"
                                         << "reg.example:5070";
    // The folder list splits on ';' and keeps the empty entry between the two separators: three
    // entries. An empty value gives none.
    QTest::newRow("excluded folders") << QByteArray("[CTI]\nexcludedOutlookFolders=\"a;;b\"\n") << "excluded"
                                      << "3:a||b";
    // The empty value gives zero entries.
    QTest::newRow("excluded empty") << QByteArray("[CTI]\nexcludedOutlookFolders=\n") << "excluded"
                                    << "0:";
    QTest::newRow("timeouts missing") << QByteArray("[CTI]\n") << "timeouts"
                                      << "600 90 30 300 300";
    QTest::newRow("timeouts stored") << QByteArray(
                                            "[CTI]\ncontactsRefreshTimeoutSecs=65537\ncdrRefreshTimeoutSecs=10\n")
                                     << "timeouts"
                                     << "1 10 30 300 300";
    QTest::newRow("jitter") << QByteArray("[CTI]\nMinJitterBufferMillis=40\nMaxJitterBufferMillis=70000\n"
                                          "SecondsWithoutMediaBeforeHangup=257\n")
                            << "jitter"
                            << "40 4464 1";
    QTest::newRow("rapid call missing") << QByteArray("[CTI]\n") << "rapidCall"
                                        << "CTRL+1";
    QTest::newRow("rapid call ALT") << QByteArray("[CTI]\nrapidCallMods=ALT\nrapidCallKey=9\n") << "rapidCall"
                                    << "ALT+9";
    // The modifier must match in upper case: "alt" falls back to CTRL, and the missing key falls
    // back to "1".
    QTest::newRow("rapid call alt lower case") << QByteArray("[CTI]\nrapidCallMods=alt\n") << "rapidCall"
                                               << "CTRL+1";
    QTest::newRow("suppressor") << QByteArray("[CTI]\nsuppressorLowerThreshold=12.5\nsuppressorDivider=x\n")
                                << "suppressor"
                                << "12.5 40 15 4000";
    // The stored password is not put into the password field, which stays empty while the other
    // fields show the file's values.
    QTest::newRow("widgets") << QByteArray("[CTI]\nMaddress=10.0.0.1\nuser=bob\npassword=" +
                                           SimpleObfuscator::hide(QByteArray("pw")) +
                                           "\nSIPProtocol=TLS\nSIPRegistrarAddress=10.0.0.2\n")
                             << "widgets"
                             << "10.0.0.1|bob||10.0.0.2|TLS";
}

// Reads the row's file through init and compares the probed aspect. No prompt may appear, since an
// existing file takes no first-run path.
void TestMSettingsDialog::readRules()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    writeIni(ini);
    auto dialog = makeDialog();
    // init reads the file; constructing the dialog alone is not enough.
    dialog->init();
    QCOMPARE(probe(*dialog, what), expected);
    // No prompt about malformed values either.
    QVERIFY(prompts->shown.isEmpty());
}

// The old key "SIPaddress" becomes "SIPRegistrarAddress" when read; an empty
// one is only removed, and the registrar then follows the PBX address.
void TestMSettingsDialog::legacyRegistrarIsMigrated_data()
{
    // legacy is the old key's value, registrar the value in force after the read, and stored the
    // new key's value in the file, empty when the key must be absent.
    QTest::addColumn<QByteArray>("legacy");
    QTest::addColumn<QString>("registrar"); // in force after the read
    QTest::addColumn<QString>("stored");    // "SIPRegistrarAddress" in the file, empty for none
    // A non-empty old value moves to the new key unchanged.
    QTest::newRow("address moved") << QByteArray("old.example") << "old.example"
                                   << "old.example";
    // An empty old value is removed without creating the new key, and the registrar then takes the
    // PBX address.
    QTest::newRow("empty removed") << QByteArray() << "pbx.example" << QString();
}

// After init the old key is gone in both cases, and the new key exists only if the old one had a
// value.
void TestMSettingsDialog::legacyRegistrarIsMigrated()
{
    QFETCH(QByteArray, legacy);
    QFETCH(QString, registrar);
    QFETCH(QString, stored);
    // A file with the PBX address and the old key only.
    writeIni("[CTI]\nMaddress=pbx.example\nSIPaddress=" + legacy + "\n");
    auto dialog = makeDialog();
    dialog->init();
    QCOMPARE(dialog->getConfig().sipRegistrarAddress.value, registrar);
    QSettings s(iniPath(), QSettings::IniFormat);
    // The old key is removed from the file by the read itself, without any save call.
    QVERIFY(!s.contains("CTI/SIPaddress"));
    // Present only when there was a value to move.
    QCOMPARE(s.contains("CTI/SIPRegistrarAddress"), !stored.isEmpty());
    QCOMPARE(s.value("CTI/SIPRegistrarAddress").toString(), stored);
}

void TestMSettingsDialog::passwordScrambledOnDiskClearInMemory()
{
    // The file holds the scrambled form, as the program writes it.
    writeIni("[CTI]\nuser=bob\npassword=" + SimpleObfuscator::hide(QByteArray("s3cret!")) + "\n");
    {
        // Scoped so that the dialog is destroyed before the file is read raw.
        auto dialog = makeDialog();
        dialog->init();
        QCOMPARE(dialog->getConfig().password.value, QString("s3cret!"));
        // The stored password is never shown. Typing in the field replaces it, as the hint says.
        QVERIFY(child<QLineEdit>(*dialog, "txtPwd")->text().isEmpty());
        QCOMPARE(child<QLineEdit>(*dialog, "txtPwd")->placeholderText(),
                 QString("Inserire password solo per cambiare la precedente"));
        // Rewrites the file from the values in force, password included.
        dialog->saveParameters();
    }
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Checked on the raw bytes, not through QSettings, so the clear text must not appear anywhere
    // in the file.
    QVERIFY(!raw.contains("s3cret!"));
    QVERIFY(raw.contains("password=" + SimpleObfuscator::hide(QByteArray("s3cret!"))));
    f.close();

    // A second read of the saved file decodes the same password.
    auto again = makeDialog();
    again->init();
    QCOMPARE(again->getConfig().password.value, QString("s3cret!"));
}

// With no file, init shows the dialog modally plus one message asking for the PBX data. It keeps
// the first-start geometry and the default update and CDR values.
void TestMSettingsDialog::firstRunShowsMessageAndKeepsBaseline()
{
    auto dialog = makeDialog();
    bool wasModal = false;
    // Runs inside init's modal loop: it records that the dialog is visible there, then rejects so
    // that init returns.
    QTimer::singleShot(0, dialog.get(), [&] {
        wasModal = dialog->isVisible();
        dialog->reject();
    });
    // No file has been written, so this is the first-run path.
    dialog->init();
    QVERIFY(wasModal);
    QCOMPARE(prompts->shown.size(), 1);
    const auto &msg = prompts->shown.first().message;
    QCOMPARE(msg.title, MSETTINGS::getLongApplicationName());
    QCOMPARE(msg.text,
             QString("Sembra che sia la prima volta che si esegue %1.\nPrego inserire i dati di connessione a PBX.")
                 .arg(MSETTINGS::getLongApplicationName()));
    // The first-start geometry also checked by geometryFallsBackToFirstStart.
    QCOMPARE(dialog->getSavedPosition(), QPoint(200, 100));
    QCOMPARE(dialog->getSavedWidth(), 508);
    QCOMPARE(dialog->getSavedHeigth(), 604);
    // The same defaults as the "updates missing" row in readRules, and 30 CDR days.
    QCOMPARE(dialog->checkUpdatesTimeoutMinutes(), 60);
    QCOMPARE(dialog->getMaxCdrViewDays(), 30);
}

// Any bad piece of the GUI group makes the whole first-start geometry apply, never a mix of stored
// and default parts.
void TestMSettingsDialog::geometryFallsBackToFirstStart_data()
{
    QTest::addColumn<QByteArray>("gui");
    QTest::addColumn<QRect>("expected");
    // No GUI group at all.
    QTest::newRow("no GUI group") << QByteArray() << QRect(200, 100, 508, 604);
    // A zero or negative size is refused along with the stored position.
    QTest::newRow("zero size") << QByteArray("[GUI]\nx=5\ny=6\nwidth=0\nheight=0\n") << QRect(200, 100, 508, 604);
    QTest::newRow("negative height") << QByteArray("[GUI]\nx=5\ny=6\nwidth=300\nheight=-2\n")
                                     << QRect(200, 100, 508, 604);
    // A size without a position, or a size given as text, is refused too.
    QTest::newRow("position missing") << QByteArray("[GUI]\nwidth=300\nheight=400\n") << QRect(200, 100, 508, 604);
    QTest::newRow("text size") << QByteArray("[GUI]\nx=5\ny=6\nwidth=big\nheight=400\n") << QRect(200, 100, 508, 604);
    // Complete and valid: taken as stored. A negative y is accepted.
    QTest::newRow("stored") << QByteArray("[GUI]\nx=5\ny=-6\nwidth=300\nheight=400\n") << QRect(5, -6, 300, 400);
}

// Writes a CTI group plus the row's GUI group and compares the saved geometry after init.
void TestMSettingsDialog::geometryFallsBackToFirstStart()
{
    QFETCH(QByteArray, gui);
    QFETCH(QRect, expected);
    writeIni("[CTI]\nuser=bob\n" + gui);
    auto dialog = makeDialog();
    dialog->init();
    // The getter name is used as the dialog spells it.
    QCOMPARE(QRect(dialog->getSavedPosition(), QSize(dialog->getSavedWidth(), dialog->getSavedHeigth())), expected);
}

// Numbered groups with gaps still load. Favourites 1 and 3 are kept and the empty 4 is not a
// favourite. All four actions are kept, including the empty one and the one with event 7, and a
// save renumbers them 1 to 4.
void TestMSettingsDialog::numberedGroupsSurviveGaps()
{
    // Favourites are numbered 1, 3 and 4, and actions 1, 3, 4 and 5; entry 4 has empty text in
    // both groups.
    writeIni("[FAVOURITES]\n1\\contact=201\n3\\contact=203\n4\\contact=\n"
             "[ACTIONS]\n1\\event=1\n1\\actionType=0\n1\\actionText=http://a\n"
             "3\\event=1\n3\\actionType=1\n3\\actionText=/bin/b\n"
             "4\\event=1\n4\\actionType=0\n4\\actionText=\n"
             "5\\event=7\n5\\actionType=0\n5\\actionText=http://bad-event\n");
    auto dialog = makeDialog();
    dialog->init();
    // Entries after a gap in the numbering still load.
    QVERIFY(dialog->isContactFavourite("201"));
    QVERIFY(dialog->isContactFavourite("203"));
    // The empty contact of entry 4 does not make "" a favourite.
    QVERIFY(!dialog->isContactFavourite(""));
    // Every action the file holds is kept, even one no event runs.
    QCOMPARE(dialog->getEventActions(1).size(), 3);
    // Four table rows but only three for event 1: the event-7 action is shown and kept although
    // getEventActions(1) does not return it.
    QCOMPARE(child<QTableView>(*dialog, "tbEventsAction")->model()->rowCount(), 4);

    // The next save renumbers them without a gap.
    dialog->saveParameters();
    // The existing comment holds: the numbers are rewritten consecutively from 1.
    QSettings s(iniPath(), QSettings::IniFormat);
    s.beginGroup("ACTIONS");
    // Four groups, the last one for the event-7 action.
    QCOMPARE(s.childGroups(), QStringList({"1", "2", "3", "4"}));
}

// A save writes the actions ordered by MctiActions::hashKey, not in file order, writes each
// default key in its fixed format, and adds the GUI group. The result reads back to the same
// defaults.
void TestMSettingsDialog::saveWritesFormatAndOrder()
{
    // Three actions with different events and types, written to the file in this order.
    const QList<MctiAction> stored = {MctiActions::make(0, 0, "http://one"), MctiActions::make(1, 1, "/bin/two"),
                                      MctiActions::make(2, 0, "http://three")};
    // Builds numbered ACTIONS entries 1 to 3 by hand, in QSettings' "n\\key" form.
    QByteArray ini = "[CTI]\nuser=bob\n[ACTIONS]\n";
    for (int i = 0; i < stored.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        ini += n + "\\event=" + QByteArray::number(stored[i].event) + "\n" + n +
               "\\actionType=" + QByteArray::number(stored[i].actionType) + "\n" + n +
               "\\actionText=" + stored[i].actionText.toUtf8() + "\n";
    }
    // The file holds the user and the actions only; every other key comes from the save.
    writeIni(ini);
    {
        auto dialog = makeDialog();
        dialog->init();
        dialog->saveParameters();
    }
    // Pairs of hash key and text. Sorting them gives the order the save is expected to use.
    QList<QPair<quint32, QString>> byKey;
    for (const MctiAction &a : stored)
        byKey.append(qMakePair(MctiActions::hashKey(a), a.actionText));
    // Pairs sort by key first and by text only on equal keys.
    std::sort(byKey.begin(), byKey.end());

    // Entry i + 1 must hold the action with the i-th smallest key.
    QSettings s(iniPath(), QSettings::IniFormat);
    for (int i = 0; i < byKey.size(); ++i)
        QCOMPARE(s.value(QString("ACTIONS/%1/actionText").arg(i + 1)).toString(), byKey[i].second);

    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Exact line formats. Most flags are written as 0/1, but useLocalSipRegistrar and utf8pwd are
    // written as false/true.
    for (const char *line :
         {"startMinimized=0", "PopupCall=1", "CopyToCall=0", "checkUpdatesAtStartup=1", "useLocalSipRegistrar=false",
          "utf8pwd=true", "checkUpdatesTimeoutMins=60", "maxCdrViewDays=30", "rapidCallMods=0", "rapidCallKey=1",
          "cdrFilterValue=1023", "dumpCtilibMessages=0", "AppMode=0", "SIPProtocol=UDP"})
        QVERIFY2(raw.contains(line), line);
    // The save adds a GUI group holding the first-start width.
    QVERIFY(raw.contains("[GUI]"));
    QVERIFY(raw.contains("width=508"));

    // What was written reads back the same.
    auto again = makeDialog();
    // A new dialog reads the saved file back.
    again->init();
    // Same patterns as the readRules defaults rows.
    QCOMPARE(probe(*again, "boxes"), QString("0100000010"));
    QCOMPARE(probe(*again, "rapidCall"), QString("CTRL+1"));
}

// Optional keys are written only if the file already had them. Missing refresh timeouts and queue
// names stay absent, while present ones are kept, even at default values.
void TestMSettingsDialog::saveKeepsConditionalKeys()
{
    // 90 is also the default CDR refresh value (see the "timeouts missing" row), so it is kept
    // only because the key was present.
    writeIni("[CTI]\nuser=bob\ncdrRefreshTimeoutSecs=90\nexcludedOutlookFolders=\"a;;b\"\n");
    {
        auto dialog = makeDialog();
        dialog->init();
        dialog->saveParameters();
    }
    QSettings s(iniPath(), QSettings::IniFormat);
    s.beginGroup("CTI");
    // Keys the file lacked before the save must still be missing.
    for (const char *key : {"contactsRefreshTimeoutSecs", "codecOrderRefreshTimeoutSecs",
                            "identitiesRefreshTimeoutSecs", "queueStatsRefreshTimeoutSecs", "queueNames"})
        QVERIFY2(!s.contains(key), key);
    // The present value is written back unchanged, and the folder list keeps its empty middle
    // entry.
    QCOMPARE(s.value("cdrRefreshTimeoutSecs").toInt(), 90);
    QCOMPARE(s.value("excludedOutlookFolders").toString(), QString("a;;b"));
}

// A save into a directory that does not exist yet creates it. The directory gets mode 0700 and the
// file 0600, so only the owner can read them.
void TestMSettingsDialog::saveKeepsFilePrivate()
{
    // Two levels that do not exist yet, under the temporary directory.
    const QString nested = dir->filePath("new/settings/");
    MSETTINGS::setSettingsDirPath(nested);
    {
        auto dialog = makeDialog();
        // With no file, init takes the first-run path and shows the dialog modally; the zero-delay
        // reject lets it return.
        QTimer::singleShot(0, dialog.get(), &QDialog::reject);
        dialog->init();
        dialog->saveParameters();
    }
    // Zero-initialised, to be filled by stat.
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(MSETTINGS::getSettingsConfigFile()).constData(), &st), 0);
    // The mask keeps only the permission bits and drops the file-type bits of st_mode.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(::stat(QFile::encodeName(dir->filePath("new/settings")).constData(), &st), 0);
    // The inner directory created for the file is checked too.
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

// When the file cannot be written, two saves emit saveFailed once, the dialog shows no prompt of
// its own, and the store keeps one Settings failure for the main window to take.
void TestMSettingsDialog::failedSaveToldOnce()
{
    // A readable file first, so init takes no first-run path.
    writeIni("[CTI]\nuser=alice\n");
    auto dialog = makeDialog();
    dialog->init();
    // A directory now stands where the file was: nothing can be written.
    QVERIFY(QFile::remove(iniPath()));
    // A directory created under the file's name makes every write fail.
    QVERIFY(QDir(dir->path()).mkdir("mcti.ini"));
    prompts->clear();
    // The spy is on the store, which reports the failure; the dialog only saves through it.
    QSignalSpy failed(dialog->store(), &MSettingsStore::saveFailed);
    // Two failing saves in a row.
    dialog->saveParameters();
    // The second failure must not emit again.
    dialog->saveParameters();
    // Told once, by the main window over itself (the session tests): the
    // dialog leaves it to the window, which takes it from the store.
    QCOMPARE(failed.size(), 1);
    // The first signal argument is the path that failed, ending in the settings file's name.
    QVERIFY(failed.first().first().toString().endsWith("mcti.ini"));
    // The dialog shows nothing for a failed save.
    QVERIFY(prompts->shown.isEmpty());
    // takeSaveFailures returns one Settings entry, not one per failed save.
    QCOMPARE(dialog->store()->takeSaveFailures(),
             QList<MSettingsStore::SaveFailure>{MSettingsStore::SaveFailure::Settings});
}

// Reading CopyToCall=1 announces copy-to-call once during init. Afterwards the OK button still
// carries its usual label.
void TestMSettingsDialog::copyToCallAnnouncedAtInit()
{
    writeIni("[CTI]\nCopyToCall=1\n");
    auto dialog = makeDialog();
    // Connected before init, so the announcement made during the read is captured.
    QSignalSpy spy(dialog.get(), &MSettingsDialog::sigCopy2CallToggled);
    dialog->init();
    // Exactly one emission, with true.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toBool(), true);
    // The OK button keeps its label after the read.
    auto *buttons = child<QDialogButtonBox>(*dialog, "buttonBox");
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QString("Salva"));
}

// ---------------------------------------------------------------------------

void TestMSettingsDialog::selectedAppModePrefersPreset_data()
{
    // A preset from the config wins when it is 0 to 2. -1 (none) and 3 leave the mode from the
    // file, which is 2.
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("expected");
    QTest::newRow("preset 1") << 1 << 1;
    QTest::newRow("preset 0") << 0 << 0;
    QTest::newRow("none") << -1 << 2;
    QTest::newRow("out of range") << 3 << 2;
}

// The file says mode 2, and the config's startupMode is the preset.
void TestMSettingsDialog::selectedAppModePrefersPreset()
{
    QFETCH(int, preset);
    QFETCH(int, expected);
    writeIni("[CTI]\nAppMode=2\n");
    MctiConfig config;
    config.startupMode = preset;
    auto dialog = makeDialog(config);
    dialog->init();
    QCOMPARE(int(dialog->getSelectedAppMode()), expected);
}

// Each identity becomes one list row and the list returns it unchanged. Each row widget shows the
// account, user agent, device, MAC and note, with "(nessuno)" for what is missing. Texts are
// plain, and an empty list clears the rows.
void TestMSettingsDialog::accountRowTexts()
{
    auto dialog = makeDialog();
    dialog->updateAppMode(MSETTINGS::AppModeDeskPhone);
    const IdentityList list = {
        identity("201", "10.0.0.5", "Yealink T46", "Yealink", "T46", "00:15:65:AA", "desk"),
        identity("202", "", "Yealink T46", "Yealink", "T46"),
        identity("203", "10.0.0.6", ""),
        identity("204", "", "", "", "", "00:11"),
    };
    // Four identities covering every combination of registration address, user agent, device
    // description and MAC.
    dialog->setAccountList(list);
    auto *lst = child<QListWidget>(*dialog, "lstAccounts");
    QCOMPARE(lst->count(), 4);
    // The list returns the identities exactly as given.
    QCOMPARE(dialog->getAccountList(), list);

    // What a row shows is its row widget's, there while the row is on screen.
    dialog->openOnAccountList();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Scrolls the row into view and reads a label from its row widget. When the widget is missing,
    // hidden or out of place, it returns a text naming the row, so a failure shows which row was
    // not on screen.
    auto label = [&](int row, const char *name) {
        lst->scrollToItem(lst->item(row));
        const QWidget *shown = lst->itemWidget(lst->item(row));
        if (!shown || !shown->isVisible() || shown->geometry() != lst->visualItemRect(lst->item(row)))
            return QStringLiteral("(row %1 not shown)").arg(row);
        return shown->findChild<QLabel *>(name)->text();
    };
    // Row 0 has every field and shows each one.
    QCOMPARE(label(0, "lblAccount"), QString("201"));
    QCOMPARE(label(0, "lblUserAgent"), QString("Yealink T46"));
    QCOMPARE(label(0, "lblDevice"), QString("Yealink T46"));
    // A MAC is shown in parentheses with a "MAC:" prefix.
    QCOMPARE(label(0, "lblMac"), QString("(MAC: 00:15:65:AA)"));
    QCOMPARE(label(0, "lblNote"), QString("desk"));
    QCOMPARE(label(1, "lblUserAgent"), QString("(nessuno)")); // user agent without registration
    QCOMPARE(label(1, "lblMac"), QString());                  // description without MAC
    QCOMPARE(label(2, "lblUserAgent"), QString("(nessuno)")); // registration without user agent
    // No device description gives "(nessuno)", and the MAC label stays empty even though a MAC is
    // stored.
    QCOMPARE(label(3, "lblDevice"), QString("(nessuno)"));
    QCOMPARE(label(3, "lblMac"), QString());

    // Identity texts come from the PBX and are shown as plain text.
    dialog->setAccountList({identity("<b>x</b>")});
    // Markup in an identity stays literal text.
    QCOMPARE(lst->itemWidget(lst->item(0))->findChild<QLabel *>("lblAccount")->textFormat(), Qt::PlainText);

    // An empty list removes every row and clears the stored list.
    dialog->setAccountList(IdentityList());
    QCOMPARE(lst->count(), 0);
    QVERIFY(dialog->getAccountList().isEmpty());
}

// The list selects the row of the account in force, and with duplicate names the later one. A name
// with no row clears the selection but stays in force. chooseAccount opens on the account page.
void TestMSettingsDialog::accountSelection()
{
    writeIni("[CTI]\naccount=202\n");
    auto dialog = makeDialog();
    dialog->init();
    dialog->updateAppMode(MSETTINGS::AppModeSoftphone);
    auto *lst = child<QListWidget>(*dialog, "lstAccounts");
    // Checks the list model's consistency during every change that follows.
    QAbstractItemModelTester tester(lst->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The list selects the row of the account in force (after the read, the
    // previous value equals it); a duplicate name selects the later row.
    dialog->setAccountList({identity("201"), identity("202"), identity("203"), identity("202")});
    // "202" appears at rows 1 and 3, and row 3 is selected.
    QCOMPARE(lst->currentRow(), 3);
    QCOMPARE(dialog->getSelectedAccount(), QString("202"));

    dialog->setSelectedAccount("201");
    QCOMPARE(lst->currentRow(), 0);
    QCOMPARE(dialog->getSelectedAccount(), QString("201"));

    dialog->setSelectedAccount("nobody");
    // The selection is cleared, but the unknown name is still returned as the account in force.
    QCOMPARE(lst->currentRow(), -1);
    QCOMPARE(dialog->getSelectedAccount(), QString("nobody"));

    // Opening on the account page selects it.
    QTimer::singleShot(0, dialog.get(), [&] {
        // Runs inside chooseAccount's modal loop: the account page is current and the
        // show-password box is disabled. The reject then ends the loop.
        QCOMPARE(child<QTabWidget>(*dialog, "tabMctiSettings")->currentWidget()->objectName(), QString("tabAccounts"));
        QVERIFY(!child<QCheckBox>(*dialog, "chkShowPass")->isEnabled());
        dialog->reject();
    });
    dialog->chooseAccount();
}

// Any number of identities: the rows on screen show theirs as they scroll into
// view, with a row widget each and no more; a row far down is selected with
// the mouse and saved as the account in force.
void TestMSettingsDialog::longAccountList()
{
    // The file names acc-0042 as the account in force, so that row must be selected once the list
    // is set.
    writeIni("[CTI]\nMaddress=pbx.example.com\naccount=acc-0042\n");
    auto dialog = makeDialog();
    dialog->init();
    dialog->updateAppMode(MSETTINGS::AppModeDeskPhone);
    IdentityList list;
    // 3000 rows. Odd indices have an address and a user agent, so they count as used; even indices
    // are unused.
    for (int i = 0; i < 3000; ++i) {
        const bool used = i % 2;
        // Zero-padded to four digits: i = 42 gives "acc-0042", matching the file.
        list << identity(QStringLiteral("acc-%1").arg(i, 4, 10, QLatin1Char('0')), used ? "10.0.0.1" : "",
                         used ? "snom D785" : "", "snom", "D785", "", QStringLiteral("note %1").arg(i));
    }
    dialog->setAccountList(list);
    auto *lst = child<QListWidget>(*dialog, "lstAccounts");
    QAbstractItemModelTester tester(lst->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // All 3000 rows exist in the list.
    QCOMPARE(lst->count(), 3000);
    QCOMPARE(lst->currentRow(), 42); // the account in force
    dialog->openOnAccountList();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // Every row on screen, and only those, has its row widget, in its place.
    const auto checkShownRows = [&] {
        const QRect area = lst->viewport()->rect();
        int onScreen = 0;
        for (int row = 0; row < lst->count(); ++row) {
            const QRect rect = lst->visualItemRect(lst->item(row));
            // Rows outside the viewport are skipped; the count check below covers them.
            if (!rect.intersects(area))
                continue;
            ++onScreen;
            const QWidget *shown = lst->itemWidget(lst->item(row));
            QVERIFY2(shown && shown->isVisible() && shown->geometry() == rect, qPrintable(QString::number(row)));
            QCOMPARE(shown->findChild<QLabel *>("lblAccount")->text(), list.at(row).identifier);
            QCOMPARE(shown->findChild<QLabel *>("lblNote")->text(), list.at(row).note);
        }
        QVERIFY(onScreen > 0);
        // QTRY_COMPARE retries while events are processed, since the number of row widgets may
        // settle only after pending events.
        QTRY_COMPARE(lst->viewport()->findChildren<wdgAccountItem *>().size(), onScreen);
    };
    // The selected row 42 is in view when the page opens.
    QVERIFY(lst->visualItemRect(lst->item(42)).intersects(lst->viewport()->rect()));
    checkShownRows();
    // To the end with the keyboard, then back up a page.
    lst->setFocus();
    // End moves to the last row, 2999, and the check runs again at the bottom of the list.
    QTest::keyClick(lst, Qt::Key_End);
    QCOMPARE(lst->currentRow(), 2999);
    checkShownRows();
    // PageUp moves back up one page from the end, and the rows shown there are checked.
    QTest::keyClick(lst, Qt::Key_PageUp);
    checkShownRows();
    // A click on a row in the middle selects it; "Salva" asks about the
    // account no terminal uses, and takes it.
    lst->scrollToItem(lst->item(1500));
    checkShownRows();
    // Row 1500 is even, so no terminal uses it and OK will ask.
    clickCell(*dialog, "lstAccounts", 1500);
    QCOMPARE(lst->currentRow(), 1500);
    prompts->answerNext(QMessageBox::Yes);
    clickOk(*dialog);
    // Exactly one question, the one for an account no terminal uses, answered Yes.
    QCOMPARE(prompts->texts(),
             QStringList{"L'account selezionato non e' utilizzato da nessun terminale.\nSei sicuro di volerlo "
                         "utilizzare?"});
    QCOMPARE(dialog->getSelectedAccount(), QString("acc-1500"));
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("CTI/account").toString(), QString("acc-1500"));
}

// ---------------------------------------------------------------------------

void TestMSettingsDialog::addEditDeleteActions()
{
    // The action editor adds, edits and deletes rows. An equal action is added only once. Rows
    // carry readable texts and the hash key. An edit keeps its row, a delete needs confirmation,
    // and the result survives a save.
    writeIni("[CTI]\nuser=bob\n");
    auto dialog = makeDialog();
    dialog->init();
    auto *view = child<QTableView>(*dialog, "tbEventsAction");
    auto *event = child<QComboBox>(*dialog, "cbActionEvent");
    auto *type = child<QComboBox>(*dialog, "cbActionType");
    auto *text = child<QLineEdit>(*dialog, "txtAction");
    auto *editor = child<QWidget>(*dialog, "gbSetAction");
    auto *edit = child<QPushButton>(*dialog, "pbEditAction");
    auto *del = child<QPushButton>(*dialog, "pbDeleteAction");
    // Checks the table model's consistency through every change below.
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Opens the editor, fills event, type and text, and saves. The editor must be enabled while
    // open and disabled again after the save.
    auto add = [&](int ev, int ty, const QString &t) {
        clickNamed(*dialog, "pbAddAction");
        QVERIFY(editor->isEnabled());
        QVERIFY(!child<QWidget>(*dialog, "pbSaveAction")->isHidden());
        event->setCurrentIndex(ev);
        type->setCurrentIndex(ty);
        text->setText(t);
        clickNamed(*dialog, "pbSaveAction");
        QVERIFY(!editor->isEnabled());
    };
    add(0, 0, "http://crm/?n=<callernum>");
    add(2, 1, "/usr/bin/log <uid>");
    // Equal in event, type and text to the first action, so no third row appears.
    add(0, 0, "http://crm/?n=<callernum>"); // equal: still one row
    QCOMPARE(view->model()->rowCount(), 2);

    // Row texts and data roles.
    int incomingRow = view->model()->index(0, 0).data().toString() == "IN" ? 0 : 1;
    const QModelIndex first = view->model()->index(incomingRow, 0);
    QCOMPARE(first.data(Qt::ToolTipRole).toString(), QString("Chiamata in arrivo (squillo)"));
    QCOMPARE(view->model()->index(incomingRow, 1).data().toString(), QString("URL"));
    QCOMPARE(view->model()->index(1 - incomingRow, 1).data().toString(), QString("EXE"));
    // The custom data role read here holds the action's MctiActions::hashKey.
    QCOMPARE(first.data(1102).toUInt(), MctiActions::hashKey(MctiActions::make(0, 0, "http://crm/?n=<callernum>")));

    // Select and edit the incoming action into an answered one: it keeps its row.
    QVERIFY(!edit->isEnabled() && !del->isEnabled());
    clickCell(*dialog, "tbEventsAction", incomingRow, 2);
    QVERIFY(edit->isEnabled() && del->isEnabled());
    // Selecting a row loads its text into the editor.
    QCOMPARE(text->text(), QString("http://crm/?n=<callernum>"));
    clickNamed(*dialog, "pbEditAction");
    event->setCurrentIndex(1);
    clickNamed(*dialog, "pbSaveAction");
    // The edited action keeps its row, now showing the answered event "RIS".
    QCOMPARE(view->model()->index(incomingRow, 0).data().toString(), QString("RIS"));
    // Event 0 has no action left after the edit.
    QVERIFY(!dialog->isActionRequested(0));
    QCOMPARE(dialog->getEventActions(1).size(), 1);

    // Delete it after confirming.
    clickCell(*dialog, "tbEventsAction", incomingRow, 2);
    // The confirmation offers Ok and No; Ok confirms.
    prompts->answerNext(QMessageBox::Ok);
    clickNamed(*dialog, "pbDeleteAction");
    QCOMPARE(prompts->shown.last().message.title, QString("Conferma cancellazione azione"));
    QCOMPARE(prompts->shown.last().message.text, QString("Si è sicuri di voler cancellare questa azione?"));
    QCOMPARE(prompts->shown.last().message.buttons, QMessageBox::Ok | QMessageBox::No);
    // One row is left: the event-2 action.
    QCOMPARE(view->model()->rowCount(), 1);
    QVERIFY(!dialog->isActionRequested(1));
    QVERIFY(dialog->isActionRequested(2));

    // Saved and read back.
    dialog->saveParameters();
    // A new dialog reads back the saved action with the same event, type and text.
    auto again = makeDialog();
    again->init();
    QCOMPARE(again->getEventActions(2), QList<MctiAction>({MctiActions::make(2, 1, "/usr/bin/log <uid>")}));
}

// Saving an empty action text shows an error. The editor stays open and no action is added.
void TestMSettingsDialog::emptyTemplateRefused()
{
    auto dialog = makeDialog();
    clickNamed(*dialog, "pbAddAction");
    clickNamed(*dialog, "pbSaveAction");
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().message.title, QString("Errore"));
    QCOMPARE(prompts->shown.first().message.text, QString("Il campo \"Azione\" non può essere vuoto"));
    // The editor stays enabled, so the entry can be completed.
    QVERIFY(child<QWidget>(*dialog, "gbSetAction")->isEnabled());
    QVERIFY(!dialog->isActionRequested(0));
}

// The delete confirmation, whether refused with No or closed with no button, keeps the action.
void TestMSettingsDialog::deleteNeedsConfirmation()
{
    writeIni("[ACTIONS]\n1\\event=0\n1\\actionType=0\n1\\actionText=http://x\n");
    auto dialog = makeDialog();
    dialog->init();
    auto *view = child<QTableView>(*dialog, "tbEventsAction");
    clickCell(*dialog, "tbEventsAction", 0, 2);
    // NoButton is the answer when the prompt is closed without choosing.
    for (auto answer : {QMessageBox::No, QMessageBox::NoButton}) {
        prompts->answerNext(answer);
        clickNamed(*dialog, "pbDeleteAction");
        QCOMPARE(view->model()->rowCount(), 1);
        QVERIFY(dialog->isActionRequested(0));
    }
}

// getEventActions returns only the given event's actions, sorted by MctiActions::hashKey.
// isActionRequested is true only for events that have at least one.
void TestMSettingsDialog::eventActionsPerEvent()
{
    writeIni("[ACTIONS]\n1\\event=1\n1\\actionType=0\n1\\actionText=http://b\n"
             "2\\event=1\n2\\actionType=1\n2\\actionText=/bin/a\n"
             "3\\event=0\n3\\actionType=0\n3\\actionText=http://c\n");
    auto dialog = makeDialog();
    dialog->init();
    QList<MctiAction> expected = {MctiActions::make(1, 0, "http://b"), MctiActions::make(1, 1, "/bin/a")};
    // Sorted by hash key, the order getEventActions returns.
    std::sort(expected.begin(), expected.end(), [](const MctiAction &l, const MctiAction &r) {
        return MctiActions::hashKey(l) < MctiActions::hashKey(r);
    });
    QCOMPARE(dialog->getEventActions(1), expected);
    QVERIFY(dialog->isActionRequested(0));
    // Event 2 has no entry in the file.
    QVERIFY(dialog->getEventActions(2).isEmpty());
    QVERIFY(!dialog->isActionRequested(2));
}

// A dialog built over an external store shows every change made to the store, whether the form is
// built before or after it. OK writes the entries into that store and emits the dialog's signals.
// The store keeps working after the dialog is gone.
void TestMSettingsDialog::formFollowsItsStore()
{
    writeIni("[CTI]\nMaddress=pbx.example.com\naccount=202\nAppMode=2\n");
    MSettingsStore store{MctiConfig()};
    store.init();
    {
        // The dialog takes the store by reference.
        MSettingsDialog dialog(store, nullptr, *prompts);
        QCOMPARE(dialog.store(), &store);
        QSignalSpy sip(&dialog, &MSettingsDialog::sigSipSettingsChanged);
        QSignalSpy thresholds(&dialog, &MSettingsDialog::sigChangeThresholds);

        // What changes in the store shows in the form, built before or after.
        store.updateAppMode(MSETTINGS::AppModeSoftphone);
        // The softphone page appears after a mode change made on the store.
        QVERIFY(tabTexts(dialog).contains("Impostazioni Softphone"));
        store.setMPhoneSipSettings("UDP", "10.1.1.1", 0, "", 0);
        QCOMPARE(child<QLineEdit>(dialog, "txtSipAddress")->text(), QString("10.1.1.1"));
        store.setAccountList({identity("201"), identity("202")});
        // The file's account 202 sits on row 1 of the new list.
        QCOMPARE(child<QListWidget>(dialog, "lstAccounts")->currentRow(), 1);
        store.setSelectedAccount("201");
        QCOMPARE(child<QListWidget>(dialog, "lstAccounts")->currentRow(), 0);
        // The pause boxes stay disabled until the store enables them.
        QVERIFY(!child<QCheckBox>(dialog, "chkPauseOnLogoff")->isEnabled());
        store.setPauseSettingsEnabled(true);
        QVERIFY(child<QCheckBox>(dialog, "chkPauseOnLogoff")->isEnabled());
        store.populateAudioDevices({"Mic A", "Mic B"}, {"Out A"});
        QCOMPARE(child<QComboBox>(dialog, "cbMicDev")->count(), 2);
        // The ring device shows the only output offered.
        QCOMPARE(child<QComboBox>(dialog, "cbRingDev")->currentText(), QString("Out A"));
        store.updateDisplayedCodecs({"PCMA", "G722"});
        // The codecs are shown numbered in order and separated by " | ".
        QCOMPARE(child<QLineEdit>(dialog, "txtCodec")->text(), QString("1. PCMA | 2. G722"));

        // OK takes the entries into the store; its announcements are the dialog's.
        child<QCheckBox>(dialog, "cbUseLocalSIPRegistrar")->setChecked(true);
        clickOk(dialog);
        QVERIFY(prompts->shown.isEmpty());
        // The SIP signal is emitted by the dialog, once.
        QCOMPARE(sip.size(), 1);
        QVERIFY(store.valuesInForce().useLocalSipRegistrar);
        // Threshold checks started on the store are announced through the dialog's signal.
        store.checkThresholds();
        QCOMPARE(thresholds.size(), 1);
    }
    // The store outlives the dialog that showed it.
    store.setSlimMode(true);
    // The file still gets the local-registrar setting from the dialog's OK, because that OK wrote
    // it into the store.
    store.saveParameters();
    QVERIFY(QSettings(iniPath(), QSettings::IniFormat).value("CTI/useLocalSipRegistrar").toBool());
}

DESKLINE_TEST_MAIN(TestMSettingsDialog)
#include "tst_msettingsdialog.moc"
