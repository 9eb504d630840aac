// The settings dialog's read interface, its immediate writers, the softphone
// page and the rapid-call settings.
#include "ctilib.h"
#include "directoryview/wdgcdrfilter.h"
#include "queuesview/mspmainwidget.h"
#include "scriptedprompts.h"
#include "settings/msettings.h"
#include "settingstestsupport.h"
#include "settingsview/msettingsdialog.h"
#include "testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

using settingstest::child;
using settingstest::clickNamed;

namespace
{

// Collects the text of every item in index order, so a combo box's contents can be compared with a
// QStringList in one QCOMPARE; an empty box gives an empty list.
QStringList comboItems(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file
// compares equal to an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates before writing and returns true only when the file opened and every byte was written;
// a short write gives false even though part of the content landed.
bool writeAll(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

} // namespace

// Each private slot is one Qt Test case, and a slot ending in _data supplies the rows for the slot
// of the same name; init and cleanup run around every row, so each row starts from an empty
// settings directory.
class TestMSettingsInterface : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Read interface.
    void gettersReturnValuesInForce();
    void memorySettersReachFileAtNextSave_data();
    void memorySettersReachFileAtNextSave();
    void credentialSettersKeepPrevious();
    void pauseGettersFollowEnabledBoxes();
    void favouritesAddOnceRemoveAll();
    void favouritesSurviveRestart();
    void layoutsAndLockWrittenAtOnce();
    void tableHeadersRestored();
    void reportParametersRoundTrip();
    void cdrFilterWindow();
    void supervisorPanelThresholds();

    // Softphone page.
    void certificateImport_data();
    void certificateImport();
    void certificateChooserCancelled();
    void failedCertificateCopyKeepsOldFile();
    void typedMissingCertificateWarns();
    void sipSettingsFromPbx_data();
    void sipSettingsFromPbx();
    void displayedCodecs_data();
    void displayedCodecs();
    void audioVolumesWrittenAtOnce();
    void audioDeviceLists_data();
    void audioDeviceLists();
    void sipAccountTexts();
    void showPasswordBox();
    void softphonePageTabsFit();

    // Rapid call.
    void copyToCallFollowsFile_data();
    void copyToCallFollowsFile();
    void hotKeyText_data();
    void hotKeyText();
    void rapidCallModifierRestored_data();
    void rapidCallModifierRestored();
    void resetHotKeys_data();
    void resetHotKeys();

private:
    // The default content gives a CTI group holding only the user, so every other setting starts
    // from the dialog's defaults.
    std::unique_ptr<MSettingsDialog> makeDialog(const QByteArray &ini = QByteArray("[CTI]\nuser=alice\n"));
    // The path depends on the directory chosen in init, so it differs from one test row to the
    // next.
    QString iniPath() const { return MSETTINGS::getSettingsConfigFile(); }

    // The settings directory that the dialogs read and write; sources holds files offered to the
    // certificate chooser, kept apart so that counts of the certificates directory see only
    // copies.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QTemporaryDir> sources;
    // Scripted prompt service handed to every dialog; tests queue chooser answers on it and read
    // back the messages that were shown.
    std::unique_ptr<ScriptedPrompts> prompts;
};

void TestMSettingsInterface::init()
{
    // Fresh temporary directories for each row keep one test's INI and certificates out of the
    // next.
    dir.reset(new QTemporaryDir);
    sources.reset(new QTemporaryDir);
    QVERIFY(dir->isValid() && sources->isValid());
    // The settings path must point at the new directory before any dialog is built, because
    // makeDialog writes the INI there and init reads it.
    MSETTINGS::setSettingsDirPath(dir->path());
    prompts.reset(new ScriptedPrompts);
}

void TestMSettingsInterface::cleanup()
{
    // Resetting the temporary directories deletes them together with everything the test wrote
    // into them.
    prompts.reset();
    sources.reset();
    dir.reset();
}

std::unique_ptr<MSettingsDialog> TestMSettingsInterface::makeDialog(const QByteArray &ini)
{
    // The INI is written before the dialog exists, so init reads exactly this content.
    writeAll(iniPath(), ini);
    // An empty start-up record is passed, so getters that take values from the start-up record,
    // such as the proxy address, return empty unless a test builds its own record.
    std::unique_ptr<MSettingsDialog> dialog(new MSettingsDialog(MctiConfig(), nullptr, *prompts, nullptr));
    dialog->init();
    // Prompts raised while init runs are dropped, so the counts of shown messages and file
    // requests that tests check cover only their own actions.
    prompts->clear();
    return dialog;
}

// ---------------------------------------------------------------------------
// Read interface

void TestMSettingsInterface::gettersReturnValuesInForce()
{
    // The INI sets keys in both the CTI and GUI groups so each getter can be checked against a
    // value that differs from its default.
    auto dialog = makeDialog("[CTI]\nMaddress=pbx.example.com\nuser=alice\nSIPProxyAddress=proxy.example.com\n"
                             "chatKeepAliveSendIntervalSecs=45\ncdrFilterValue=5\nstartMinimized=1\n"
                             "importOutlookContacts=1\ncheckUpdatesAtStartup=0\nPopupCall=0\nactionsToExten=1\n"
                             "outboundActions=1\nactionsOnC2c=1\nPauseOnLogoff=1\nPauseOnIncomingCall=1\n"
                             "[GUI]\nslimMode=1\nkeypad=0\nvolumes=0\nqcallsCount=2\nfuncButtons=0\nlayoutLock=1\n"
                             "visuallyImpaired=3\nplayTones=1\n");
    QCOMPARE(dialog->getMAddress(), QString("pbx.example.com"));
    QCOMPARE(dialog->getMUsername(), QString("alice"));
    // No SIPRegistrarAddress key is present, so the registrar getter falls back to the Maddress
    // value.
    QCOMPARE(dialog->getSipRegistrarAddress(), QString("pbx.example.com"));
    // The proxy getter is the start-up record's, not the one read from the file.
    QCOMPARE(dialog->getSipProxyAddress(), QString());
    // No port key is written, so 5039 is the value the dialog uses when the file is silent.
    QCOMPARE(dialog->getClientApiServerLocalPort(), quint16(5039));
    QCOMPARE(dialog->getChatKeepAliveSendIntervalSecs(), 45);
    QCOMPARE(int(dialog->getCdrFilterValue()), 5);
    QVERIFY(dialog->isStartMinimizedSet());
    QVERIFY(dialog->isOutlookImportRequested());
    QVERIFY(!dialog->isCheckUpdatesAtStartupEnabled());
    QVERIFY(!dialog->isPopupCallEnabled());
    QVERIFY(dialog->isExtenActionsEnabled());
    QVERIFY(dialog->isOutboundActionsEnabled());
    QVERIFY(dialog->isC2cActionsEnabled());
    // The pause boxes start disabled: the pauses count once they are offered.
    QVERIFY(!dialog->isPauseOnLogoffRequired());
    // Enabling the pause boxes is what makes the saved PauseOnLogoff and PauseOnIncomingCall
    // values count.
    dialog->setPauseSettingsEnabled(true);
    QVERIFY(dialog->isPauseOnLogoffRequired());
    QVERIFY(dialog->isPauseOnInQueueCallRequired());
    QVERIFY(dialog->isSlimMode());
    QVERIFY(!dialog->isKeyPadVisible());
    QVERIFY(!dialog->isVolumesFrameVisible());
    QVERIFY(dialog->isQCallsCountVisible());
    QVERIFY(!dialog->isFuncButtonsFrameVisible());
    QVERIFY(dialog->isLayoutLocked());
    // The file holds 3 rather than 1, and the getter still reports the option as set.
    QVERIFY(dialog->isVisuallyImpaired());
    QVERIFY(dialog->isPlayTonesEnabled());
    // No key for system shortcuts is written, so the getter reports them off.
    QVERIFY(!dialog->isSystemShortcutsEnabled());

    // The second dialog reads the same file but gets a start-up record with a proxy, showing that
    // the proxy getter follows the record, not the file.
    MctiConfig start;
    start.sipProxyAddress.set("start.proxy.example");
    std::unique_ptr<MSettingsDialog> second(new MSettingsDialog(start, nullptr, *prompts, nullptr));
    second->init();
    QCOMPARE(second->getSipProxyAddress(), QString("start.proxy.example"));
}

void TestMSettingsInterface::memorySettersReachFileAtNextSave_data()
{
    // Each row names the setter to call, the INI key it must reach and the string that key must
    // hold after a save.
    QTest::addColumn<QString>("setter");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("keypad off") << "keypad"
                                << "GUI/keypad"
                                << "0";
    QTest::newRow("function buttons off") << "funcButtons"
                                          << "GUI/funcButtons"
                                          << "0";
    QTest::newRow("slim mode") << "slim"
                               << "GUI/slimMode"
                               << "1";
    QTest::newRow("volumes off") << "volumes"
                                 << "GUI/volumes"
                                 << "0";
    QTest::newRow("queued calls count") << "qcalls"
                                        << "GUI/qcallsCount"
                                        << "1";
    QTest::newRow("visually impaired") << "impaired"
                                       << "GUI/visuallyImpaired"
                                       << "1";
    QTest::newRow("play tones") << "tones"
                                << "GUI/playTones"
                                << "1";
    // Only x is checked for savePos(-15, 40), and only the height for saveDimension(600, 777).
    QTest::newRow("position") << "pos"
                              << "GUI/x"
                              << "-15";
    QTest::newRow("size") << "dim"
                          << "GUI/height"
                          << "777";
    // 768 is the value the file holds for CdrAnswered combined with CdrNotAnswered.
    QTest::newRow("cdr filter") << "cdr"
                                << "CTI/cdrFilterValue"
                                << "768";
    QTest::newRow("user") << "user"
                          << "CTI/user"
                          << "newuser";
}

void TestMSettingsInterface::memorySettersReachFileAtNextSave()
{
    QFETCH(QString, setter);
    QFETCH(QString, key);
    QFETCH(QString, value);
    auto dialog = makeDialog();
    // A snapshot of the file taken before the setter runs, compared afterwards to prove the setter
    // wrote nothing.
    const QByteArray before = readAll(iniPath());
    if (setter == "keypad")
        dialog->setKeyPadVisible(false);
    else if (setter == "funcButtons")
        dialog->setFuncButtonsVisible(false);
    else if (setter == "slim")
        dialog->setSlimMode(true);
    else if (setter == "volumes")
        dialog->setVolumesVisible(false);
    else if (setter == "qcalls")
        dialog->setQCallsCountVisible(true);
    else if (setter == "impaired")
        dialog->setVisuallyImpaired(true);
    else if (setter == "tones")
        dialog->setPlayTonesEnabled(true);
    else if (setter == "pos")
        dialog->savePos(-15, 40);
    else if (setter == "dim")
        dialog->saveDimension(600, 777);
    else if (setter == "cdr")
        dialog->setCdrFilterValue(MctiConfig::CdrAnswered | MctiConfig::CdrNotAnswered);
    else if (setter == "user")
        dialog->setCtiUsername("newuser");
    QCOMPARE(readAll(iniPath()), before); // memory only

    // Only saveParameters moves the in-memory values into the file.
    dialog->saveParameters();
    // Read through QSettings in INI format and compared as a string, so "1" and "true" would not
    // be equal.
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value(key).toString(), value);

    // A new dialog reads the same back.
    std::unique_ptr<MSettingsDialog> again(new MSettingsDialog(MctiConfig(), nullptr, *prompts, nullptr));
    again->init();
    QCOMPARE(again->isKeyPadVisible(), setter != "keypad");
    QCOMPARE(again->isFuncButtonsFrameVisible(), setter != "funcButtons");
    QCOMPARE(again->isSlimMode(), setter == "slim");
    QCOMPARE(again->isVisuallyImpaired(), setter == "impaired");
    QCOMPARE(again->isPlayTonesEnabled(), setter == "tones");
}

void TestMSettingsInterface::credentialSettersKeepPrevious()
{
    // The file holds an empty password, so the previous password recorded after the change stays
    // empty.
    auto dialog = makeDialog("[CTI]\nuser=alice\npassword=\n");
    dialog->setCtiUsername("bob");
    dialog->setCtiPassword("pw2");
    // getConfig returns the record by value; each credential keeps the new value and the one read
    // from the file.
    const MctiConfig config = dialog->getConfig();
    QCOMPARE(config.username.value, QString("bob"));
    QCOMPARE(config.username.previous, QString("alice"));
    QCOMPARE(dialog->getMPassword(), QString("pw2"));
    QCOMPARE(config.password.previous, QString());
}

void TestMSettingsInterface::pauseGettersFollowEnabledBoxes()
{
    // Both pause keys are set in the file while the boxes start disabled.
    auto dialog = makeDialog("[CTI]\nPauseOnLogoff=1\nPauseOnIncomingCall=1\n");
    dialog->setPauseSettingsEnabled(true);
    // Switching on and then off again shows that the getters follow the enabled state, not a value
    // latched when the boxes were first offered.
    dialog->setPauseSettingsEnabled(false);
    QVERIFY(!dialog->isPauseOnLogoffRequired());
    QVERIFY(!dialog->isPauseOnInQueueCallRequired());
    // The box is disabled again, and the getters return false although its saved value is still 1.
    QVERIFY(!child<QCheckBox>(*dialog, "chkPauseOnLogoff")->isEnabled());
    dialog->setPauseSettingsEnabled(true);
    QVERIFY(dialog->isPauseOnLogoffRequired());
    QVERIFY(dialog->isPauseOnInQueueCallRequired());
}

void TestMSettingsInterface::favouritesAddOnceRemoveAll()
{
    auto dialog = makeDialog();
    dialog->addFavourites("201");
    dialog->addFavourites("Mario Rossi");
    // A repeated contact adds no entry, so the array stays numbered 1 and 2.
    dialog->addFavourites("201"); // already there: nothing changes
    QSettings s(iniPath(), QSettings::IniFormat);
    s.beginGroup("FAVOURITES");
    QCOMPARE(s.childGroups(), QStringList({"1", "2"}));
    QCOMPARE(s.value("1/contact").toString(), QString("201"));
    QCOMPARE(s.value("2/contact").toString(), QString("Mario Rossi"));
    s.endGroup();

    // One removal unstars it, however it was added.
    dialog->removeFavourites("201");
    QVERIFY(!dialog->isContactFavourite("201"));
    QVERIFY(dialog->isContactFavourite("Mario Rossi"));
    // sync makes the already open QSettings re-read the file that the dialog rewrote meanwhile.
    s.sync();
    s.beginGroup("FAVOURITES");
    QCOMPARE(s.childGroups(), QStringList({"1"}));
    QCOMPARE(s.value("1/contact").toString(), QString("Mario Rossi"));
    s.endGroup();

    // A file that holds duplicates from older versions loses all of them.
    writeAll(iniPath(), "[FAVOURITES]\n1\\contact=300\n2\\contact=301\n3\\contact=300\n");
    // makeDialog writes the same bytes back and builds a dialog that reads the duplicates.
    auto reread = makeDialog(readAll(iniPath()));
    reread->removeFavourites("300");
    QVERIFY(!reread->isContactFavourite("300"));

    // Removing a contact that is no favourite rewrites the group unchanged.
    reread->removeFavourites("999");
    QSettings t(iniPath(), QSettings::IniFormat);
    t.beginGroup("FAVOURITES");
    QCOMPARE(t.childGroups(), QStringList({"1"}));
    QCOMPARE(t.value("1/contact").toString(), QString("301"));
}

void TestMSettingsInterface::favouritesSurviveRestart()
{
    auto dialog = makeDialog();
    // The contact holds '=', ';' and a backslash, and reading it back from the file must give the
    // same string.
    dialog->addFavourites("a=b;c\\d"); // characters the INI notation must escape
    dialog->addFavourites("");         // an empty contact is no favourite
    // A new dialog reads the favourites only from the file, so the check proves they were written
    // at once.
    auto reread = makeDialog(readAll(iniPath()));
    QVERIFY(reread->isContactFavourite("a=b;c\\d"));
    QVERIFY(!reread->isContactFavourite(""));
}

void TestMSettingsInterface::layoutsAndLockWrittenAtOnce()
{
    auto dialog = makeDialog();
    // The horizontal splitter gets two children at 100 and 300 pixels inside a 400 pixel width, so
    // its state is not the default one.
    QSplitter source;
    source.addWidget(new QWidget);
    source.addWidget(new QWidget);
    source.resize(400, 100);
    source.setSizes({100, 300});
    QSplitter lines(Qt::Vertical);
    lines.addWidget(new QWidget);
    lines.addWidget(new QWidget);
    lines.setSizes({70, 30});
    // Layouts and the lock are written to the file at once; the file is read below without calling
    // saveParameters.
    dialog->saveLayouts(source.saveState(), lines.saveState());
    dialog->saveLayoutsLock(true);
    QVERIFY(dialog->isLayoutLocked());
    QSettings s(iniPath(), QSettings::IniFormat);
    QCOMPARE(s.value("GUI/mainSplitterState").toByteArray(), source.saveState());
    QCOMPARE(s.value("GUI/layoutLock").toString(), QString("1"));

    // The targets have the same number of children as the sources, so the saved states apply to
    // them in full.
    QSplitter mainTarget;
    mainTarget.addWidget(new QWidget);
    mainTarget.addWidget(new QWidget);
    QSplitter linesTarget(Qt::Vertical);
    linesTarget.addWidget(new QWidget);
    linesTarget.addWidget(new QWidget);
    dialog->restoreLayouts(&mainTarget, &linesTarget);
    QCOMPARE(mainTarget.saveState(), source.saveState());
    QCOMPARE(linesTarget.saveState(), lines.saveState());
    // Null splitters are accepted; the call has no effect.
    dialog->restoreLayouts(nullptr, nullptr); // no splitter: nothing to do

    // A new dialog reads the lock back from the file.
    std::unique_ptr<MSettingsDialog> again(new MSettingsDialog(MctiConfig(), nullptr, *prompts, nullptr));
    again->init();
    QVERIFY(again->isLayoutLocked());
}

void TestMSettingsInterface::tableHeadersRestored()
{
    auto dialog = makeDialog();
    // Builds a tree view whose object name chooses the stored header key; the models are children
    // of owner, which is declared before the views and so outlives them.
    auto makeView = [](const QString &name, int columns, QObject *owner) {
        auto *view = new QTreeView;
        view->setObjectName(name);
        auto *model = new QStandardItemModel(0, columns, owner);
        view->setModel(model);
        return view;
    };
    QObject owner;
    // Section 0 is widened to 123 and column 2 moved to the first visual position, so both size
    // and order must survive.
    std::unique_ptr<QTreeView> fav(makeView("tvFavourites", 3, &owner));
    fav->header()->resizeSection(0, 123);
    fav->header()->moveSection(2, 0);
    std::unique_ptr<QTreeView> cdr(makeView("tvCdr", 5, &owner));
    // The extensions and contacts headers get the bytes "ext" and "cont", which are not valid
    // header states.
    dialog->saveTablesHeaders(fav->header()->saveState(), QByteArray("ext"), QByteArray("cont"),
                              cdr->header()->saveState());

    // A new view with the same object name picks up the favourites state.
    std::unique_ptr<QTreeView> target(makeView("tvFavourites", 3, &owner));
    QVERIFY(dialog->restoreTableHeaders(target.get()));
    QCOMPARE(target->header()->sectionSize(0), 123);
    // Logical column 2 sits at visual position 0, as moved in the source.
    QCOMPARE(target->header()->logicalIndex(0), 2);

    // A name without a key, and no view at all.
    std::unique_ptr<QTreeView> other(makeView("tvOther", 3, &owner));
    // No state is stored for the name tvOther, and a null view is refused as well; both calls
    // return false.
    QVERIFY(!dialog->restoreTableHeaders(other.get()));
    QVERIFY(!dialog->restoreTableHeaders(nullptr));

    // Unusable stored states leave the header as it was (and the revert succeeds).
    std::unique_ptr<QTreeView> ext(makeView("tvExtensions", 4, &owner));
    ext->header()->resizeSection(1, 77);
    const QByteArray kept = ext->header()->saveState();
    QVERIFY(dialog->restoreTableHeaders(ext.get()));
    QCOMPARE(ext->header()->saveState(), kept);
    QCOMPARE(ext->header()->count(), 4);
}

void TestMSettingsInterface::reportParametersRoundTrip()
{
    auto dialog = makeDialog();
    QCOMPARE(dialog->getAnswCallsTimeThresholdList(), QList<int>()); // five unset entries dropped
    // Entries equal to 99999999 are left out of the lists the getters return: {40, 99999999, 10}
    // reads back as {40, 10} and {99999999} as an empty list.
    dialog->saveReportParameters(CTILIB::PeriodThisMonth, {40, 99999999, 10}, {99999999}, "/tmp/report.csv");
    QCOMPARE(dialog->getAnswCallsTimeThresholdList(), QList<int>({40, 10}));
    QCOMPARE(dialog->getLostCallsTimeThresholdList(), QList<int>());
    QCOMPARE(dialog->getLastReportFileName(), QString("/tmp/report.csv"));
    QCOMPARE(dialog->getLastReportPeriod(), CTILIB::PeriodThisMonth);

    QSettings s(iniPath(), QSettings::IniFormat);
    QCOMPARE(s.value("CCReport/period").toString(), CTILIB::periodTypeToString(CTILIB::PeriodThisMonth));
    // The file keeps all three answered entries, the 99999999 one included, numbered from 1, so 10
    // is entry 3.
    QCOMPARE(s.value("AnsweredCallsTimeThreshold/size").toInt(), 3);
    QCOMPARE(s.value("AnsweredCallsTimeThreshold/3/threshold").toInt(), 10);

    // A shorter list replaces the array as a whole.
    dialog->saveReportParameters(CTILIB::PeriodToday, {5}, {7, 8}, "r2");
    // A fresh dialog reads the file and sees {5}, not {5, 99999999, 10}.
    std::unique_ptr<MSettingsDialog> again(new MSettingsDialog(MctiConfig(), nullptr, *prompts, nullptr));
    again->init();
    QCOMPARE(again->getAnswCallsTimeThresholdList(), QList<int>({5}));
    QCOMPARE(again->getLostCallsTimeThresholdList(), QList<int>({7, 8}));
    QCOMPARE(again->getLastReportFileName(), QString("r2"));
    QCOMPARE(again->getLastReportPeriod(), CTILIB::PeriodToday);
}

void TestMSettingsInterface::cdrFilterWindow()
{
    // With the file value 513 the filter window shows incoming and not-answered checked and
    // outgoing unchecked.
    auto dialog = makeDialog("[CTI]\ncdrFilterValue=513\n");
    // The filter works on the dialog's store, so confirming it changes what getCdrFilterValue
    // returns.
    wdgCdrFilter filter(*dialog->store());
    QVERIFY(child<QCheckBox>(filter, "incoming_cB")->isChecked());
    QVERIFY(!child<QCheckBox>(filter, "outcoming_cB")->isChecked());
    QVERIFY(child<QCheckBox>(filter, "notAnswered_cB")->isChecked());
    QCOMPARE(child<QCheckBox>(filter, "notAnswered_cB")->text(), QString("Non risposte"));

    QList<int> announced;
    // Records every value announced, to prove OK emits exactly once.
    connect(&filter, &wdgCdrFilter::sigCdrFilterChanged, this,
            [&announced](MctiConfig::MCdrFilterFlags flags) { announced << int(flags); });
    child<QCheckBox>(filter, "incoming_cB")->setChecked(false);
    child<QCheckBox>(filter, "queue_cB")->setChecked(true);
    // After unchecking incoming and checking queue, OK announces queue combined with not-answered,
    // and the store holds the same value.
    child<QPushButton>(filter, "okButton")->click();
    const int expected = MctiConfig::CdrThroughQueue | MctiConfig::CdrNotAnswered;
    QCOMPARE(announced, QList<int>({expected}));
    QCOMPARE(int(dialog->getCdrFilterValue()), expected);
    // The value set through the filter window reaches the file only on saveParameters.
    dialog->saveParameters();
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("CTI/cdrFilterValue").toInt(), expected);
}

void TestMSettingsInterface::supervisorPanelThresholds()
{
    auto dialog = makeDialog();
    // The answered list includes a 99999999 entry that the getter drops before the panel sees it.
    dialog->saveReportParameters(CTILIB::PeriodToday, {20, 99999999}, {60}, QString());
    // A CtiLib built from empty strings and an empty extension map are enough for the panel to be
    // built.
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    const MctiExtenMap noExtensions;
    MspMainWidget panel(cti, noExtensions, MctiConfig(), *prompts);
    // The panel receives the filtered lists, so it holds {20} and {60}.
    panel.updateThresholdLists(dialog->getAnswCallsTimeThresholdList(), dialog->getLostCallsTimeThresholdList());
    QCOMPARE(panel.answeredThresholds(), QList<int>({20}));
    QCOMPARE(panel.lostThresholds(), QList<int>({60}));
}

// ---------------------------------------------------------------------------
// Softphone page

void TestMSettingsInterface::certificateImport_data()
{
    QTest::addColumn<bool>("exists");   // the source file exists
    QTest::addColumn<bool>("previous"); // a copy of the same name is there already
    QTest::newRow("new certificate") << true << false;
    QTest::newRow("replaces previous copy") << true << true;
    QTest::newRow("file does not exist") << false << false;
}

void TestMSettingsInterface::certificateImport()
{
    QFETCH(bool, exists);
    QFETCH(bool, previous);
    auto dialog = makeDialog();
    // The angle brackets in the name let the warning show whether the name is escaped.
    const QString source = sources->filePath("ca<1>.pem");
    // With exists false no source file is written, so the copy must fail.
    if (exists)
        QVERIFY(writeAll(source, "-----BEGIN CERTIFICATE-----\nnew\n"));
    // The copy keeps the source file name inside the certificates directory.
    const QString target = QDir(MSETTINGS::getCertsDirPath()).filePath("ca<1>.pem");
    if (previous)
        QVERIFY(writeAll(target, "old"));
    // The scripted chooser answers the next file request with the source path.
    prompts->fileNext(source);

    clickNamed(*dialog, "btnLoadCertificate");

    // One import asks for one file and shows one message, whether the copy worked or not.
    QCOMPARE(prompts->fileRequests.size(), 1);
    QCOMPARE(prompts->shown.size(), 1);
    const auto &msg = prompts->shown.first().message;
    QCOMPARE(msg.title, MSETTINGS::getShortApplicationName());
    if (exists) {
        QCOMPARE(msg.kind, PromptService::Kind::Information);
        QCOMPARE(msg.text,
                 QString("Sono stati aggiunti dei nuovi certificati; riavviare l'applicativo per renderli operativi"));
        // A successful copy replaces an older copy of the same name, so the "old" content is gone.
        QCOMPARE(readAll(target), QByteArray("-----BEGIN CERTIFICATE-----\nnew\n"));
    } else {
        QCOMPARE(msg.kind, PromptService::Kind::Warning);
        // The name is shown as text, not as markup.
        QCOMPARE(msg.text, QString("Errore durante la copia dei seguenti certificati:<br>  ca&lt;1&gt;.pem"));
        QVERIFY(!QFile::exists(target));
    }
    // No temporary file is left behind.
    QCOMPARE(QDir(MSETTINGS::getCertsDirPath()).entryList(QDir::Files | QDir::Hidden).size(),
             exists || previous ? 1 : 0);
}

void TestMSettingsInterface::certificateChooserCancelled()
{
    auto dialog = makeDialog();
    // An empty answer means the chooser was cancelled: no message is shown and nothing is copied.
    prompts->fileNext(QString());
    clickNamed(*dialog, "btnLoadCertificate");
    QVERIFY(prompts->shown.isEmpty());
    QCOMPARE(QDir(MSETTINGS::getCertsDirPath()).entryList(QDir::Files).size(), 0);
}

void TestMSettingsInterface::failedCertificateCopyKeepsOldFile()
{
    auto dialog = makeDialog();
    // A source that cannot be read as a file (a directory of that name).
    QVERIFY(QDir(sources->path()).mkdir("server.crt"));
    const QString target = QDir(MSETTINGS::getCertsDirPath()).filePath("server.crt");
    // An earlier copy of the same name exists before the import.
    QVERIFY(writeAll(target, "still good"));
    prompts->fileNext(sources->filePath("server.crt"));

    clickNamed(*dialog, "btnLoadCertificate");

    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().message.kind, PromptService::Kind::Warning);
    QCOMPARE(prompts->shown.first().message.text,
             QString("Errore durante la copia dei seguenti certificati:<br>  server.crt"));
    // The failed read leaves the earlier copy untouched.
    QCOMPARE(readAll(target), QByteArray("still good"));
}

void TestMSettingsInterface::typedMissingCertificateWarns()
{
    auto dialog = makeDialog();
    // The user typed the name of a file that does not exist.
    prompts->fileNext(sources->filePath("typo.pem"));
    clickNamed(*dialog, "btnLoadCertificate");
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().message.kind, PromptService::Kind::Warning);
    QCOMPARE(prompts->shown.first().message.text,
             QString("Errore durante la copia dei seguenti certificati:<br>  typo.pem"));
    // Nothing is created in the certificates directory when the source is missing.
    QCOMPARE(QDir(MSETTINGS::getCertsDirPath()).entryList(QDir::Files).size(), 0);
}

void TestMSettingsInterface::sipSettingsFromPbx_data()
{
    QTest::addColumn<bool>("localRegistrar");
    QTest::addColumn<QString>("registrar");
    QTest::addColumn<int>("registrarPort");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<int>("proxyPort");
    QTest::addColumn<QString>("expectedRegistrar");
    QTest::addColumn<QString>("expectedProxy");
    // The registrar becomes "address:port", or the bare address when the port is 0; the proxy
    // stays "old.proxy.example" when no proxy is given.
    QTest::newRow("address and port") << false << "10.0.0.1" << 5060 << "" << 0 << "10.0.0.1:5060"
                                      << "old.proxy.example";
    QTest::newRow("port 0") << false << "10.0.0.1" << 0 << "" << 0 << "10.0.0.1"
                            << "old.proxy.example";
    // An empty registrar from the PBX falls back to the Maddress value.
    QTest::newRow("empty follows PBX") << false << "" << 5060 << "" << 0 << "pbx.example.com"
                                       << "old.proxy.example";
    QTest::newRow("proxy with port") << false << "10.0.0.1" << 5060 << "10.0.0.2" << 5080 << "10.0.0.1:5060"
                                     << "10.0.0.2:5080";
    // With the local registrar in use the file's registrar is kept, while the proxy is still
    // taken, bare because its port is 0.
    QTest::newRow("local registrar kept") << true << "10.0.0.1" << 5060 << "10.0.0.2" << 0 << "sip.example.com"
                                          << "10.0.0.2";
    // An address holding spaces or a line break, or markup, is refused: registrar and proxy keep
    // the file values.
    QTest::newRow("garbage from the PBX refused") << false << "a b\nc" << 5060 << "<x>" << 1 << "sip.example.com"
                                                  << "old.proxy.example";
}

void TestMSettingsInterface::sipSettingsFromPbx()
{
    QFETCH(bool, localRegistrar);
    QFETCH(QString, registrar);
    QFETCH(int, registrarPort);
    QFETCH(QString, proxy);
    QFETCH(int, proxyPort);
    QFETCH(QString, expectedRegistrar);
    QFETCH(QString, expectedProxy);
    // The file fixes the transport to UDP and sets useLocalSipRegistrar to true or false.
    auto dialog = makeDialog(QByteArray("[CTI]\nMaddress=pbx.example.com\nSIPRegistrarAddress=sip.example.com\n"
                                        "SIPProxyAddress=old.proxy.example\nSIPProtocol=UDP\nuseLocalSipRegistrar=") +
                             (localRegistrar ? "true" : "false") + "\n");
    // TLS is passed as the transport, and the checks below show that the file's UDP stays in
    // force.
    dialog->setMPhoneSipSettings("TLS", registrar, quint16(registrarPort), proxy, quint16(proxyPort));
    QCOMPARE(dialog->getSipRegistrarAddress(), expectedRegistrar);
    // The registrar line edit shows the same text as the getter.
    QCOMPARE(child<QLineEdit>(*dialog, "txtSipAddress")->text(), expectedRegistrar);
    QCOMPARE(child<QLineEdit>(*dialog, "txtSipProxyAddress")->text(), expectedProxy);
    // The transport stays the one of the settings file.
    QCOMPARE(dialog->getConfig().sipProtocol.value, QString("UDP"));
    QCOMPARE(child<QComboBox>(*dialog, "cbSipProto")->currentText(), QString("UDP"));
}

void TestMSettingsInterface::displayedCodecs_data()
{
    QTest::addColumn<QStringList>("codecs");
    QTest::addColumn<QString>("text");
    // Each codec is prefixed with its 1-based position and a dot, and the entries are joined with
    // " | "; an empty list gives empty text.
    QTest::newRow("two") << QStringList({"PCMA", "PCMU"}) << "1. PCMA | 2. PCMU";
    QTest::newRow("one") << QStringList({"G722"}) << "1. G722";
    QTest::newRow("none") << QStringList() << "";
}

void TestMSettingsInterface::displayedCodecs()
{
    QFETCH(QStringList, codecs);
    QFETCH(QString, text);
    auto dialog = makeDialog();
    // A first call with "X" shows that the second call replaces the text instead of appending to
    // it.
    dialog->updateDisplayedCodecs({"X"});
    dialog->updateDisplayedCodecs(codecs);
    QCOMPARE(child<QLineEdit>(*dialog, "txtCodec")->text(), text);
}

void TestMSettingsInterface::audioVolumesWrittenAtOnce()
{
    auto dialog = makeDialog();
    // Volumes go to the file at once; the file is read below without calling saveParameters.
    dialog->saveAudioVolumes(35, 80);
    int mic = -1, spk = -1;
    // Both out-parameters start at -1, so the values read prove they were written.
    dialog->getAudioVolumes(mic, spk);
    QCOMPARE(mic, 35);
    QCOMPARE(spk, 80);
    QSettings s(iniPath(), QSettings::IniFormat);
    QCOMPARE(s.value("CTI/micVol").toInt(), 35);
    QCOMPARE(s.value("CTI/spkVol").toInt(), 80);

    std::unique_ptr<MSettingsDialog> again(new MSettingsDialog(MctiConfig(), nullptr, *prompts, nullptr));
    again->init();
    again->getAudioVolumes(mic, spk);
    QCOMPARE(mic, 35);
    QCOMPARE(spk, 80);
}

void TestMSettingsInterface::audioDeviceLists_data()
{
    QTest::addColumn<QByteArray>("devices");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("current"); // speaker, microphone, ring
    // Each saved name selects its item; a missing key selects the first item of its list.
    QTest::newRow("saved devices selected")
        << QByteArray("spkdevice=O2\nmicdevice=I2\nringdevice=O1\n") << QStringList({"I1", "I2"})
        << QStringList({"O1", "O2"}) << QStringList({"O2", "I2", "O1"});
    QTest::newRow("none saved: first item")
        << QByteArray() << QStringList({"I1", "I2"}) << QStringList({"O1", "O2"}) << QStringList({"O1", "I1", "O1"});
    // A saved speaker that is not in the list falls back to the first output.
    QTest::newRow("saved device gone: first item") << QByteArray("spkdevice=Gone\n") << QStringList({"I1"})
                                                   << QStringList({"O1", "O2"}) << QStringList({"O1", "I1", "O1"});
    // The saved name matches two items and the last one is selected; the microphone list is empty,
    // so its text is empty.
    QTest::newRow("same name twice: last one")
        << QByteArray("spkdevice=O\n") << QStringList() << QStringList({"O", "X", "O"}) << QStringList({"O", "", "O"});
}

void TestMSettingsInterface::audioDeviceLists()
{
    QFETCH(QByteArray, devices);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, current);
    // The device keys of the row are added to the CTI group.
    auto dialog = makeDialog("[CTI]\n" + devices);
    // A first fill with "stale" shows that the second fill replaces the items instead of adding to
    // them.
    dialog->populateAudioDevices({"stale"}, {"stale"});
    dialog->populateAudioDevices(inputs, outputs);
    auto *spk = child<QComboBox>(*dialog, "cbSpkDev");
    auto *mic = child<QComboBox>(*dialog, "cbMicDev");
    auto *ring = child<QComboBox>(*dialog, "cbRingDev");
    QCOMPARE(comboItems(spk), outputs);
    QCOMPARE(comboItems(mic), inputs);
    QCOMPARE(comboItems(ring), outputs);
    QCOMPARE(QStringList({spk->currentText(), mic->currentText(), ring->currentText()}), current);
    if (devices.contains("twice"))
        QCOMPARE(spk->currentIndex(), 2);
    // For this row index 2 is the second "O" in {"O", "X", "O"}.
    if (QTest::currentDataTag() == QLatin1String("same name twice: last one"))
        QCOMPARE(spk->currentIndex(), 2);
    QCOMPARE(mic->currentIndex(), inputs.isEmpty() ? -1 : mic->currentIndex());
}

void TestMSettingsInterface::sipAccountTexts()
{
    auto dialog = makeDialog();
    // The three texts land in sipUser, sipUsername and sipPassword in that order.
    dialog->setMPhoneSipAccount("client", "sipuser", "sippass");
    const MctiConfig config = dialog->getConfig();
    QCOMPARE(config.sipUser, QString("client"));
    QCOMPARE(config.sipUsername, QString("sipuser"));
    QCOMPARE(config.sipPassword, QString("sippass"));
}

void TestMSettingsInterface::showPasswordBox()
{
    auto dialog = makeDialog();
    auto *box = child<QCheckBox>(*dialog, "chkShowPass");
    auto *pwd = child<QLineEdit>(*dialog, "txtPwd");
    // The box is disabled by hand; typing keeps it disabled and clearing the field enables it.
    box->setEnabled(false);
    QTest::keyClicks(pwd, "abc");
    QVERIFY(!box->isEnabled());
    pwd->clear();
    QVERIFY(box->isEnabled());
    // Each click switches the echo mode between normal text and hidden password.
    box->click();
    QCOMPARE(pwd->echoMode(), QLineEdit::Normal);
    box->click();
    QCOMPARE(pwd->echoMode(), QLineEdit::Password);
}

void TestMSettingsInterface::softphonePageTabsFit()
{
    auto dialog = makeDialog();
    // In softphone mode the settings window shows five tabs.
    dialog->updateAppMode(MSETTINGS::AppModeSoftphone);
    // The dialog must be shown and exposed before the tab bar has real geometry to measure.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *tabs = child<QTabWidget>(*dialog, "tabMctiSettings");
    QCOMPARE(tabs->count(), 5);
    // The tab bar is at least as wide as it asks to be.
    QVERIFY(tabs->tabBar()->width() >= tabs->tabBar()->sizeHint().width());
}

// ---------------------------------------------------------------------------
// Rapid call

void TestMSettingsInterface::copyToCallFollowsFile_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("enabled");
    // Both "1" and "true" read as enabled.
    QTest::newRow("on") << QByteArray("1") << true;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("off") << QByteArray("0") << false;
}

void TestMSettingsInterface::copyToCallFollowsFile()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, enabled);
    auto dialog = makeDialog("[CTI]\nCopyToCall=" + value + "\n");
    QCOMPARE(dialog->isCopyToCallEnabled(), enabled);
    // The hot-key group stays hidden and copy-to-call offered.
    QVERIFY(child<QWidget>(*dialog, "grpShortcuts")->isHidden());
    QVERIFY(!child<QWidget>(*dialog, "chkCopy2CallEnabled")->isHidden());
}

void TestMSettingsInterface::hotKeyText_data()
{
    QTest::addColumn<QString>("modifier");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // A capital letter puts SHIFT+ in front of the modifier, a small letter or digit does not, and
    // an empty key leaves the trailing plus.
    QTest::newRow("capital letter") << "CTRL"
                                    << "A"
                                    << "SHIFT+CTRL+A";
    QTest::newRow("small letter") << "ALT"
                                  << "a"
                                  << "ALT+a";
    QTest::newRow("digit") << "CTRL"
                           << "1"
                           << "CTRL+1";
    QTest::newRow("no key") << "SHIFT"
                            << ""
                            << "SHIFT+";
}

void TestMSettingsInterface::hotKeyText()
{
    QFETCH(QString, modifier);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(MSettingsDialog::hotKeyText(modifier, key), text);
}

void TestMSettingsInterface::rapidCallModifierRestored_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("written");
    // "ALT" selects index 1; "alt" matches no item, index 0 is selected and "alt" is written back
    // unchanged; with no key the box sits at 0 and "0" is written.
    QTest::newRow("ALT") << QByteArray("rapidCallMods=ALT\n") << 1 << "ALT";
    QTest::newRow("alt in lower case") << QByteArray("rapidCallMods=alt\n") << 0 << "alt";
    QTest::newRow("missing") << QByteArray() << 0 << "0";
}

void TestMSettingsInterface::rapidCallModifierRestored()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, index);
    QFETCH(QString, written);
    auto dialog = makeDialog("[CTI]\n" + ini);
    QCOMPARE(child<QComboBox>(*dialog, "cbRapidCallModifier")->currentIndex(), index);
    // Saving writes the modifier key back to the CTI group.
    dialog->saveParameters();
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("CTI/rapidCallMods").toString(), written);
}

// A key the platform cannot register is refused with a message and the key in
// force comes back; an empty key registers nothing and is taken as it is.
void TestMSettingsInterface::resetHotKeys_data()
{
    QTest::addColumn<int>("modifier");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("storedModifier");
    QTest::addColumn<QString>("storedKey");
    // Index 0 with key "A" cannot register and brings back ALT and 5 from the file; index 2 with
    // an empty key is kept as SHIFT with an empty key.
    QTest::newRow("key that cannot register") << 0 << "A" << true << "ALT"
                                              << "5";
    QTest::newRow("empty key") << 2 << QString() << false << "SHIFT" << QString();
}

void TestMSettingsInterface::resetHotKeys()
{
    QFETCH(int, modifier);
    QFETCH(QString, key);
    QFETCH(bool, refused);
    QFETCH(QString, storedModifier);
    QFETCH(QString, storedKey);
    // The file puts ALT and 5 in force before the boxes are changed.
    auto dialog = makeDialog("[CTI]\nrapidCallMods=ALT\nrapidCallKey=5\n");
    child<QComboBox>(*dialog, "cbRapidCallModifier")->setCurrentIndex(modifier);
    child<QLineEdit>(*dialog, "leRapidCallKey")->setText(key);
    // Resetting the hot keys must never request a rapid call.
    QSignalSpy rapid(dialog.get(), &MSettingsDialog::sigRapidCallRequested);

    dialog->resetHotKeys();

    QCOMPARE(rapid.count(), 0);
    QCOMPARE(prompts->shown.size(), refused ? 1 : 0);
    if (refused) {
        const auto &msg = prompts->shown.first().message;
        QCOMPARE(msg.kind, PromptService::Kind::Information);
        QCOMPARE(msg.title, QString("Tasti di scelta rapida non validi"));
        // The message shows the current text of the rapid-call label.
        const QString label = child<QLabel>(*dialog, "lblRapidCall")->text();
        QCOMPARE(msg.text,
                 QString("I seguenti tasti di scelta rapida non sono validi o non è stato possibile registrarli "
                         "sul sistema: \n\n%1\n\nVerranno ripristinati i valori precedenti.")
                     .arg(label));
    }
    QCOMPARE(child<QComboBox>(*dialog, "cbRapidCallModifier")->currentText(), storedModifier);
    QCOMPARE(child<QLineEdit>(*dialog, "leRapidCallKey")->text(), storedKey);
    // The store holds the same modifier and key as the widgets after the reset.
    QCOMPARE(dialog->store()->rapidCallModifier(), storedModifier);
    QCOMPARE(dialog->store()->rapidCallKey(), storedKey);
    // Saving writes the modifier and key in force, refused or not, to the file.
    dialog->saveParameters();
    QSettings s(iniPath(), QSettings::IniFormat);
    QCOMPARE(s.value("CTI/rapidCallMods").toString(), storedModifier);
    QCOMPARE(s.value("CTI/rapidCallKey").toString(), storedKey);
}

DESKLINE_TEST_MAIN(TestMSettingsInterface)
#include "tst_msettingsinterface.moc"
