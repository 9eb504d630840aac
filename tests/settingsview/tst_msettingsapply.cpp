// The settings dialog's OK and Cancel: validation, confirmations, what is
// taken over, what is saved and which change signals are emitted.
#include "scriptedprompts.h"
#include "settings/msettings.h"
#include "settingstestsupport.h"
#include "settingsview/msettingsdialog.h"
#include "testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using settingstest::child;
using settingstest::clickCancel;
using settingstest::clickOk;
using settingstest::identity;

namespace
{

// Records the change signals of a dialog in the order they come.
class SignalLog : public QObject
{
public:
    // Wires each of the dialog's seven change signals to a lambda that appends a short name. The
    // two signals that carry a bool add it to the name, so on and off, or true and false, are told
    // apart. The connections are direct and made in the test's thread, so the names follow the
    // order in which the dialog emits.
    explicit SignalLog(MSettingsDialog *d)
    {
        connect(d, &MSettingsDialog::sigAudioDeviceChanged, this, [this] { names << "audio"; });
        connect(d, &MSettingsDialog::sigMctiServicesChanged, this, [this] { names << "services"; });
        connect(d, &MSettingsDialog::sigUpdatesSettingsChanged, this, [this] { names << "updates"; });
        connect(d, &MSettingsDialog::sigCdrSettingsChanged, this, [this] { names << "cdr"; });
        connect(d, &MSettingsDialog::sigSipSettingsChanged, this, [this] { names << "sip"; });
        // Only the value that is emitted is recorded. An expected list therefore pins both the
        // direction of the toggle and where it comes among the other signals.
        connect(d, &MSettingsDialog::sigCopy2CallToggled, this,
                [this](bool on) { names << (on ? "copy2call:on" : "copy2call:off"); });
        connect(d, &MSettingsDialog::sigRestartRequested, this,
                [this](bool on) { names << (on ? "restart:true" : "restart:false"); });
    }
    // Emission order, compared whole against expected lists: a missing, extra or repeated signal
    // makes the comparison fail.
    QStringList names;
};

// Starting file for makeDialog. Many checks compare against these values: the registrar,
// microphone "Mic A", speaker "Out A", ring device "Out B", popup on, copy-to-call off, startup
// check on with 60 minutes, 30 CDR days and mode 2. Because the ring device is "Out B", choosing
// the first ring entry counts as a change.
const char kBaseIni[] = "[CTI]\n"
                        "Maddress=pbx.example.com\n"
                        "user=alice\n"
                        "account=acc1\n"
                        "AppMode=2\n"
                        "SIPProtocol=UDP\n"
                        "SIPRegistrarAddress=sip.example.com\n"
                        "micdevice=Mic A\n"
                        "spkdevice=Out A\n"
                        "ringdevice=Out B\n"
                        "PopupCall=1\n"
                        "CopyToCall=0\n"
                        "checkUpdatesAtStartup=1\n"
                        "checkUpdatesTimeoutMins=60\n"
                        "maxCdrViewDays=30\n"
                        "Language=0\n";

// Exact text of the confirmation question the dialog asks when a main softphone parameter changes
// (PBX address, user, password, transport). The comparison is character for character.
const QString kSoftphoneText = QStringLiteral(
    "Cambiare i parametri del softphone richiede la chiusura di eventuali chiamate telefoniche in corso. Si è sicuri "
    "di voler applicare immediatamente le modifiche?");
// Exact text of the confirmation question asked when the application mode or the interface
// language changes. It differs from kSoftphoneText, which lets the data rows tell the two cases
// apart.
const QString kModeLanguageText = QStringLiteral(
    "I cambiamenti relativi alla tipologia di applicazione o alla lingua dell'interfaccia saranno operativi al "
    "prossimo riavvio dell'applicazione stessa. Si è sicuri di volere applicare immediatamente le modifiche e "
    "riavviare l'applicazione?");

} // namespace

// Each private slot is one test function, and QtTest runs init before it and cleanup after it.
// Every test therefore starts with a fresh settings directory and fresh scripted prompts.
class TestMSettingsApply : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void invalidAddressRefused_data();
    void invalidAddressRefused();
    void changeSignalsInOrder();
    void eachGroupOnlyItsSignal_data();
    void eachGroupOnlyItsSignal();
    void mainParametersRestart_data();
    void mainParametersRestart();
    void annullaKeepsValuesInForce();
    void emptyPasswordIsNoChange();
    void accountQuestions_data();
    void accountQuestions();
    void ctiOnlyModeSkipsSoftphonePage();
    void firstRunTakesValuesWithoutRestart();
    void cancelRestoresWidgets();
    void checkThresholdsSortsAndAnnounces();

private:
    // Mode 2 by default. The account questions depend on the mode, so accountQuestions and
    // ctiOnlyModeSkipsSoftphonePage pass their own.
    std::unique_ptr<MSettingsDialog> makeDialog(int mode = 2);
    // Overwrites the settings file whole, so no earlier content survives.
    void writeIni(const QByteArray &content);
    // Raw bytes of the settings file, used to prove that a refused OK wrote nothing at all.
    QByteArray iniBytes() const;
    // The path follows the directory that init sets, so it is only meaningful after init has run.
    QString iniPath() const { return MSETTINGS::getSettingsConfigFile(); }

    // Per-test temporary directory that holds the settings file. It is deleted in cleanup, so no
    // test reads a file written by another.
    std::unique_ptr<QTemporaryDir> dir;
    // Records every prompt the dialog shows and answers them from a queue. The dialog takes it by
    // reference, so it must outlive every dialog; the dialogs are locals of the test functions and
    // are gone before cleanup.
    std::unique_ptr<ScriptedPrompts> prompts;
};

// Runs before each test function.
void TestMSettingsApply::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    // Must come before any dialog is constructed, because the dialog reads and writes the file
    // under this directory.
    MSETTINGS::setSettingsDirPath(dir->path());
    prompts.reset(new ScriptedPrompts);
}

void TestMSettingsApply::cleanup()
{
    // Prompts are released first and the directory last. No dialog is alive at this point.
    prompts.reset();
    dir.reset();
}

void TestMSettingsApply::writeIni(const QByteArray &content)
{
    QFile f(iniPath());
    // Truncate matters when a shorter content replaces a longer one: otherwise bytes of the old
    // file would remain after the new ones.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray TestMSettingsApply::iniBytes() const
{
    QFile f(iniPath());
    // A missing file gives an empty array, so a before/after comparison still works when the file
    // never existed.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// A dialog read from kBaseIni, logged in with `mode`, with two audio devices
// per list and two identities, as the main window leaves it.
std::unique_ptr<MSettingsDialog> TestMSettingsApply::makeDialog(int mode)
{
    // The file must exist before construction. With a file present, init reads it instead of
    // taking the first-run path that opens the dialog modally.
    writeIni(kBaseIni);
    // An empty MctiConfig gives no start-up values, and the constructor writes only the values
    // given (see seedsGivenStartupValues), so the file stays as written.
    std::unique_ptr<MSettingsDialog> dialog(new MSettingsDialog(MctiConfig(), nullptr, *prompts, nullptr));
    // Reads kBaseIni into the values in force and the widgets. Later OKs compare the widgets
    // against these values.
    dialog->init();
    // Setting the mode decides which pages exist and whether the account questions apply.
    dialog->updateAppMode(MSETTINGS::AppMode(mode));
    // Two entries per list, so moving to index 1 selects a different device and index 0 reselects
    // the one already in force.
    dialog->populateAudioDevices({"Mic A", "Mic B"}, {"Out A", "Out B"});
    // acc1 is registered by a terminal labelled "Desk 1" and acc2 by none. accountQuestions relies
    // on this pair: choosing the used one in softphone mode asks, and choosing the unused one in
    // desk-phone mode asks.
    dialog->setAccountList({identity("acc1", "10.0.0.9", "Desk 1"), identity("acc2", "", "")});
    // Matches the account in kBaseIni, so an untouched list is no change.
    dialog->setSelectedAccount("acc1");
    // Drops anything shown during set-up, so each test counts only the prompts of its own OK.
    prompts->clear();
    return dialog;
}

// ---------------------------------------------------------------------------

void TestMSettingsApply::invalidAddressRefused_data()
{
    // field is the line edit's object name, text what is typed, message the expected warning text,
    // and restored the value the field must show again afterwards.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("restored");
    // A PBX address whose first IPv4 part is 300 fails the same address validator that
    // addressValidator checks.
    QTest::newRow("PBX part above 255") << "txtMAddress"
                                        << "300.1.1.1"
                                        << "L'indirizzo IP fornito per PBX non è in un formato valido."
                                        << "pbx.example.com";
    // An empty PBX address is refused as well, not treated as "no change".
    QTest::newRow("PBX empty") << "txtMAddress"
                               << ""
                               << "L'indirizzo IP fornito per PBX non è in un formato valido."
                               << "pbx.example.com";
    // A single-label host name is refused for the SIP registrar, as in the validator's "single
    // label" row.
    QTest::newRow("SIP single label") << "txtSipAddress"
                                      << "localhost"
                                      << "L'indirizzo IP fornito per il server SIP non è in un formato valido."
                                      << "sip.example.com";
    // A port separator with no port after it is refused.
    QTest::newRow("SIP trailing colon") << "txtSipAddress"
                                        << "sip.example.com:"
                                        << "L'indirizzo IP fornito per il server SIP non è in un formato valido."
                                        << "sip.example.com";
}

// A refused address stops the whole OK. There is exactly one warning, the bad field goes back to
// the value in force, no signal is emitted, the file keeps every byte, and the dialog stays
// unaccepted.
void TestMSettingsApply::invalidAddressRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, restored);
    auto dialog = makeDialog();
    // Snapshot taken after makeDialog, so it already holds whatever init wrote.
    const QByteArray before = iniBytes();
    // Other edits of the same OK are not taken over either.
    child<QCheckBox>(*dialog, "chkPopup")->setChecked(false);
    // child takes a C string, hence the conversion of the QFETCHed name.
    child<QLineEdit>(*dialog, field.toLatin1().constData())->setText(text);
    SignalLog log(dialog.get());
    clickOk(*dialog);

    // Only the address warning is shown; no confirmation question follows it.
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().message.kind, PromptService::Kind::Warning);
    QCOMPARE(prompts->shown.first().message.title, QString("Errore di indirizzamento"));
    QCOMPARE(prompts->shown.first().message.text, message);
    // The field is restored from the value in force, not left holding the refused text.
    QCOMPARE(child<QLineEdit>(*dialog, field.toLatin1().constData())->text(), restored);
    // The log exists before the click, so an empty list proves that nothing was announced.
    QVERIFY(log.names.isEmpty());
    QCOMPARE(iniBytes(), before);
    // The unchecked popup box is still reported as enabled: nothing of the refused OK was taken
    // over.
    QVERIFY(dialog->isPopupCallEnabled());
    // 0 is the value of QDialog::Rejected. The dialog was not closed through accept, so result
    // stays at its initial value.
    QCOMPARE(dialog->result(), 0);
}

// One edit in each of five groups, then a single OK. The signals must come in the fixed order
// audio, services, updates, cdr, sip, with copy2call last. Each getter and the file must already
// hold the new value.
void TestMSettingsApply::changeSignalsInOrder()
{
    auto dialog = makeDialog();
    // Reselecting the account already in force is no change, so no account question interrupts the
    // OK.
    dialog->setSelectedAccount("acc1");
    child<QComboBox>(*dialog, "cbMicDev")->setCurrentIndex(1);
    // The copy-to-call box belongs to the services group and also has its own toggle signal, hence
    // two entries in the log.
    child<QCheckBox>(*dialog, "chkCopy2CallEnabled")->setChecked(true);
    child<QCheckBox>(*dialog, "chkCheckUpdatesAtStartup")->setChecked(false);
    child<QSpinBox>(*dialog, "spinMaxCdrViewDays")->setValue(7);
    // An IPv4 address with a port passes the validator, so the SIP group changes instead of being
    // refused.
    child<QLineEdit>(*dialog, "txtSipAddress")->setText("10.0.0.5:5070");
    SignalLog log(dialog.get());
    // Counts accepted, proving that the dialog closed through accept.
    QSignalSpy saved(dialog.get(), &QDialog::accepted);

    clickOk(*dialog);

    // Both the order and the count are checked. copy2call:on comes after all group signals, even
    // though the box was edited before the update and CDR fields.
    QCOMPARE(log.names, QStringList({"audio", "services", "updates", "cdr", "sip", "copy2call:on"}));
    QCOMPARE(saved.count(), 1);
    // None of the edits touches a main parameter or an account question, so no prompt is shown.
    QVERIFY(prompts->shown.isEmpty());
    // The receivers read the new values through the getters.
    QCOMPARE(dialog->getConfig().micDevice.value, QString("Mic B"));
    QVERIFY(dialog->isCopyToCallEnabled());
    QVERIFY(!dialog->isCheckUpdatesAtStartupEnabled());
    QCOMPARE(dialog->getMaxCdrViewDays(), 7);
    QCOMPARE(dialog->getSipRegistrarAddress(), QString("10.0.0.5:5070"));
    // ... and the file already holds them.
    QSettings s(iniPath(), QSettings::IniFormat);
    // The file stores copy-to-call as "1", a number rather than "true".
    QCOMPARE(s.value("CTI/micdevice").toString(), QString("Mic B"));
    QCOMPARE(s.value("CTI/CopyToCall").toString(), QString("1"));
    QCOMPARE(s.value("CTI/maxCdrViewDays").toInt(), 7);
    QCOMPARE(s.value("CTI/SIPRegistrarAddress").toString(), QString("10.0.0.5:5070"));
    // The account in force is written unchanged.
    QCOMPARE(s.value("CTI/account").toString(), QString("acc1"));
}

void TestMSettingsApply::eachGroupOnlyItsSignal_data()
{
    // edit names the single change made before OK, and signalNames lists the exact signals
    // expected, in order.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("signalNames");
    QTest::newRow("nothing") << "nothing" << QStringList();
    // Selecting the entry that is already in force emits nothing: the OK compares against the
    // value in force, not against whether the widget was touched.
    QTest::newRow("same audio device chosen again") << "same audio" << QStringList();
    // kBaseIni has "Out B" as ring device, so index 0 ("Out A") is a real audio change.
    QTest::newRow("ring device") << "ring" << QStringList({"audio"});
    // Copy-to-call emits the services group signal and then its own toggle.
    QTest::newRow("copy to call") << "copy2call" << QStringList({"services", "copy2call:on"});
    QTest::newRow("popup") << "popup" << QStringList({"services"});
    QTest::newRow("update timer off") << "timer" << QStringList({"updates"});
    QTest::newRow("update minutes") << "minutes" << QStringList({"updates"});
    QTest::newRow("cdr days") << "cdr" << QStringList({"cdr"});
    // Switching to the local registrar belongs to the SIP group.
    QTest::newRow("local registrar") << "local" << QStringList({"sip"});
    QTest::newRow("registrar") << "registrar" << QStringList({"sip"});
    // A new account emits sip only. In mode 2 the unused acc2 raises no question.
    QTest::newRow("account") << "account" << QStringList({"sip"});
}

// Applies the row's single edit and checks that OK emits exactly its group's signals and no
// prompt, and that the dialog is accepted. A second OK without edits must then emit nothing.
void TestMSettingsApply::eachGroupOnlyItsSignal()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, signalNames);
    auto dialog = makeDialog();
    // String dispatch keeps all rows in one function. "nothing" matches no branch and makes no
    // edit.
    if (edit == "same audio")
        child<QComboBox>(*dialog, "cbSpkDev")->setCurrentIndex(0); // already "Out A"
    else if (edit == "ring")
        child<QComboBox>(*dialog, "cbRingDev")->setCurrentIndex(0);
    else if (edit == "copy2call")
        child<QCheckBox>(*dialog, "chkCopy2CallEnabled")->setChecked(true);
    else if (edit == "popup")
        child<QCheckBox>(*dialog, "chkPopup")->setChecked(false);
    else if (edit == "timer")
        child<QCheckBox>(*dialog, "chkCheckUpdatesAtTimer")->setChecked(false);
    else if (edit == "minutes")
        child<QSpinBox>(*dialog, "spinCheckUpdatesMinutes")->setValue(120);
    else if (edit == "cdr")
        child<QSpinBox>(*dialog, "spinMaxCdrViewDays")->setValue(3);
    else if (edit == "local")
        child<QCheckBox>(*dialog, "cbUseLocalSIPRegistrar")->setChecked(true);
    else if (edit == "registrar")
        child<QLineEdit>(*dialog, "txtSipAddress")->setText("10.1.1.1");
    else if (edit == "account")
        child<QListWidget>(*dialog, "lstAccounts")->setCurrentRow(1); // acc2, not in use: no question in mode 2
    // Created after the edit, so any signal the edit itself might trigger is not counted; only the
    // OK's emissions are logged.
    SignalLog log(dialog.get());

    clickOk(*dialog);

    // With the "nothing" row this also proves that an OK without changes emits nothing.
    QCOMPARE(log.names, signalNames);
    QVERIFY(prompts->shown.isEmpty());
    // The existing comment below holds because kBaseIni has no utf8pwd key: the key only appears
    // once the OK has saved.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // Every OK saves, a change or not.
    QVERIFY(QSettings(iniPath(), QSettings::IniFormat).contains("CTI/utf8pwd"));

    // A second OK without edits announces nothing again.
    log.names.clear();
    // The first OK updated the values in force, so the same widget state now compares equal and
    // nothing is announced again.
    clickOk(*dialog);
    QCOMPARE(log.names, QStringList());
}

// edit names the main parameter to change, question is the expected confirmation text, and
// accountCleared says whether the saved account must be empty afterwards.
void TestMSettingsApply::mainParametersRestart_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("accountCleared");
    // Changing the PBX address clears the account in the file.
    QTest::newRow("PBX address") << "address" << kSoftphoneText << true;
    QTest::newRow("user") << "user" << kSoftphoneText << true;
    // A new password asks the same question but keeps the account.
    QTest::newRow("password") << "password" << kSoftphoneText << false;
    QTest::newRow("transport") << "transport" << kSoftphoneText << true;
    // A mode change uses the restart text and clears the account.
    QTest::newRow("mode") << "mode" << kModeLanguageText << true;
    // A language change uses the restart text and keeps the account.
    QTest::newRow("language") << "language" << kModeLanguageText << false;
}

// One main-parameter edit together with a popup change. Answering Yes saves everything, emits only
// restart:true and hides the dialog. The popup change is written but not announced.
void TestMSettingsApply::mainParametersRestart()
{
    QFETCH(QString, edit);
    QFETCH(QString, question);
    QFETCH(bool, accountCleared);
    auto dialog = makeDialog();
    // A change of another group rides along, unannounced.
    child<QCheckBox>(*dialog, "chkPopup")->setChecked(false);
    // Language index 2 and mode index 1 are both valid values; the readRules rows accept Language
    // 2.
    if (edit == "address")
        child<QLineEdit>(*dialog, "txtMAddress")->setText("10.2.2.2");
    else if (edit == "user")
        child<QLineEdit>(*dialog, "txtUsername")->setText("bob");
    else if (edit == "password")
        child<QLineEdit>(*dialog, "txtPwd")->setText("s3cret");
    else if (edit == "transport")
        child<QComboBox>(*dialog, "cbSipProto")->setCurrentText("TLS");
    else if (edit == "mode")
        child<QComboBox>(*dialog, "cbAppMode")->setCurrentIndex(1);
    else if (edit == "language")
        child<QComboBox>(*dialog, "cbLanguage")->setCurrentIndex(2);
    // Shown first, so isHidden afterwards proves that OK hid it.
    dialog->show();
    SignalLog log(dialog.get());
    // Queued before the click, because the question is asked during clickOk and takes its answer
    // from the queue.
    prompts->answerNext(QMessageBox::Yes);

    clickOk(*dialog);

    // One question only, even where an account question could also apply.
    QCOMPARE(prompts->shown.size(), 1);
    const auto &msg = prompts->shown.first().message;
    QCOMPARE(msg.kind, PromptService::Kind::Question);
    QCOMPARE(msg.title, QString("Modificati i parametri principali del MCTI"));
    QCOMPARE(msg.text, question);
    // Yes is labelled "Salva e riavvia" and No "Annulla".
    QCOMPARE(msg.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(msg.buttonTexts.value(QMessageBox::Yes), QString("Salva e riavvia"));
    QCOMPARE(msg.buttonTexts.value(QMessageBox::No), QString("Annulla"));
    // Only the restart request is announced. The popup change that rode along emits no services
    // signal.
    QCOMPARE(log.names, QStringList({"restart:true"}));
    QVERIFY(dialog->isHidden());

    QSettings s(iniPath(), QSettings::IniFormat);
    QCOMPARE(s.value("CTI/PopupCall").toString(), QString("0"));
    // An empty QString compares equal to the value read back when the key is written empty.
    QCOMPARE(s.value("CTI/account").toString(), accountCleared ? QString() : QString("acc1"));
    if (edit == "address") {
        QCOMPARE(s.value("CTI/Maddress").toString(), QString("10.2.2.2"));
        // The registrar had not been edited: it follows the new PBX address.
        QCOMPARE(s.value("CTI/SIPRegistrarAddress").toString(), QString("10.2.2.2"));
    } else if (edit == "user") {
        QCOMPARE(s.value("CTI/user").toString(), QString("bob"));
    } else if (edit == "password") {
        // The password is checked through the getter; in the file it is stored only in scrambled
        // form (see passwordScrambledOnDiskClearInMemory).
        QCOMPARE(dialog->getMPassword(), QString("s3cret"));
    } else if (edit == "transport") {
        QCOMPARE(s.value("CTI/SIPProtocol").toString(), QString("TLS"));
    } else if (edit == "mode") {
        QCOMPARE(s.value("CTI/AppMode").toInt(), 1);
    } else if (edit == "language") {
        QCOMPARE(s.value("CTI/Language").toInt(), 2);
        // The language is taken into the values in force as well as into the file.
        QCOMPARE(dialog->getLanguageId(), 2);
    }
}

// Answering No to the main-parameter question takes nothing over. The dialog stays open, the file
// and every getter keep their values, the entries stay on screen, and a later save writes the old
// values.
void TestMSettingsApply::annullaKeepsValuesInForce()
{
    auto dialog = makeDialog();
    child<QLineEdit>(*dialog, "txtSipAddress")->setText("10.9.9.9");
    child<QComboBox>(*dialog, "cbMicDev")->setCurrentIndex(1);
    child<QCheckBox>(*dialog, "cbUseLocalSIPRegistrar")->setChecked(true);
    child<QCheckBox>(*dialog, "chkPopup")->setChecked(false);
    child<QSpinBox>(*dialog, "spinMaxCdrViewDays")->setValue(2);
    child<QListWidget>(*dialog, "lstAccounts")->setCurrentRow(1);
    // The PBX address change is the edit that triggers the question; the other edits only ride
    // along.
    child<QLineEdit>(*dialog, "txtMAddress")->setText("10.2.2.2");
    // Snapshot taken after all the edits: edits alone never write the file.
    const QByteArray before = iniBytes();
    dialog->show();
    SignalLog log(dialog.get());
    // Answers the one question with No.
    prompts->answerNext(QMessageBox::No);

    clickOk(*dialog);

    // Only the main-parameter question is asked. acc2 raises no account question in mode 2.
    QCOMPARE(prompts->shown.size(), 1);
    QVERIFY(log.names.isEmpty());
    // Stays visible, unlike the Yes path, which hides the dialog.
    QVERIFY(dialog->isVisible());
    // Every byte is unchanged, so no partial save happened before the question.
    QCOMPARE(iniBytes(), before);
    // Nothing of the refused OK is in force ...
    QCOMPARE(dialog->getSipRegistrarAddress(), QString("sip.example.com"));
    QCOMPARE(dialog->getConfig().micDevice.value, QString("Mic A"));
    QCOMPARE(dialog->getSelectedAccount(), QString("acc1"));
    QCOMPARE(dialog->getMAddress(), QString("pbx.example.com"));
    QVERIFY(dialog->isPopupCallEnabled());
    QCOMPARE(dialog->getMaxCdrViewDays(), 30);
    // ... the user's entries are still on screen ...
    QCOMPARE(child<QLineEdit>(*dialog, "txtSipAddress")->text(), QString("10.9.9.9"));
    QCOMPARE(child<QLineEdit>(*dialog, "txtMAddress")->text(), QString("10.2.2.2"));
    QVERIFY(!child<QCheckBox>(*dialog, "chkPopup")->isChecked());
    // ... and a later save (the main window's quit) writes the old values.
    dialog->saveParameters();
    QSettings s(iniPath(), QSettings::IniFormat);
    QCOMPARE(s.value("CTI/SIPRegistrarAddress").toString(), QString("sip.example.com"));
    QCOMPARE(s.value("CTI/micdevice").toString(), QString("Mic A"));
    QCOMPARE(s.value("CTI/account").toString(), QString("acc1"));
    // The local-registrar box was checked on screen but false is written.
    QCOMPARE(s.value("CTI/useLocalSipRegistrar").toBool(), false);
    QCOMPARE(s.value("CTI/PopupCall").toString(), QString("1"));
    QCOMPARE(s.value("CTI/maxCdrViewDays").toInt(), 30);
}

// An empty password field means "keep the current password". Retyping the same password is not a
// change either, so neither case asks the restart question.
void TestMSettingsApply::emptyPasswordIsNoChange()
{
    auto dialog = makeDialog();
    // Puts a password in force without any widget, giving the OK something to compare against.
    dialog->setCtiPassword("old");
    // An empty field is read as "no new password", not as an empty password.
    child<QLineEdit>(*dialog, "txtPwd")->clear();
    SignalLog log(dialog.get());
    clickOk(*dialog);
    QVERIFY(prompts->shown.isEmpty());
    QVERIFY(log.names.isEmpty());
    // The password in force is untouched.
    QCOMPARE(dialog->getMPassword(), QString("old"));

    // Typing the password in force again is no change either.
    child<QLineEdit>(*dialog, "txtPwd")->setText("old");
    // Compares the typed text with the value in force, so typing the same password again raises no
    // question.
    clickOk(*dialog);
    QVERIFY(prompts->shown.isEmpty());
}

void TestMSettingsApply::accountQuestions_data()
{
    // mode is passed to makeDialog and row is the list row clicked (0 is acc1 with a terminal, 1
    // is acc2 without). An empty title means no question is expected.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Desk-phone mode with an account that no terminal uses asks, with a warning.
    QTest::newRow("desk phone, account unused") << 1 << 1 << "Account non in uso"
                                                << "L'account selezionato non e' utilizzato da nessun terminale.\n"
                                                   "Sei sicuro di volerlo utilizzare?";
    // Softphone mode with an account already in use asks, and the text names the terminal's label
    // from the identity.
    QTest::newRow("softphone, account in use") << 2 << 0 << "Account gia' in uso"
                                               << "L'account selezionato e' gia' utilizzato dal terminale:\nDesk 1.\n"
                                                  "Sei sicuro di volerlo utilizzare?";
    // The reverse pairings, and CTI-only mode, take the account without asking.
    QTest::newRow("desk phone, account in use") << 1 << 0 << ""
                                                << "";
    QTest::newRow("softphone, account unused") << 2 << 1 << ""
                                               << "";
    QTest::newRow("CTI only") << 0 << 1 << ""
                              << "";
}

// For the rows that ask, No keeps the account in force and drops the popup change, then Yes takes
// both. Without a question a single OK takes them directly. Either way services and sip are
// announced and the account is saved.
void TestMSettingsApply::accountQuestions()
{
    QFETCH(int, mode);
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QString, text);
    auto dialog = makeDialog(mode);
    // Puts an account in force that matches no row, so either row is a change.
    dialog->setSelectedAccount("none");
    // Row 0 holds acc1 and row 1 acc2, as makeDialog listed them.
    const QString wanted = row == 0 ? "acc1" : "acc2";
    child<QListWidget>(*dialog, "lstAccounts")->setCurrentRow(row);
    // A change in another group, used to show that a refused account question takes nothing else
    // either.
    child<QCheckBox>(*dialog, "chkPopup")->setChecked(false);
    SignalLog log(dialog.get());

    if (!title.isEmpty()) {
        // "No" keeps the dialog open and takes nothing over.
        prompts->answerNext(QMessageBox::No);
        // The question is answered No.
        clickOk(*dialog);
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown.first().message.kind, PromptService::Kind::Warning);
        QCOMPARE(prompts->shown.first().message.title, title);
        QCOMPARE(prompts->shown.first().message.text, text);
        QCOMPARE(prompts->shown.first().message.buttons, QMessageBox::Yes | QMessageBox::No);
        // The account in force is still the one set above.
        QCOMPARE(dialog->getSelectedAccount(), QString("none"));
        QVERIFY(dialog->isPopupCallEnabled());
        QVERIFY(log.names.isEmpty());
        // Reset so the second OK's prompt count starts from zero.
        prompts->clear();
        // Queued for the second OK below.
        prompts->answerNext(QMessageBox::Yes);
    }
    clickOk(*dialog);
    // One question after the reset for the asking rows, none for the others.
    QCOMPARE(prompts->shown.size(), title.isEmpty() ? 0 : 1);
    QCOMPARE(dialog->getSelectedAccount(), wanted);
    // Services (popup) comes before sip (account), the same group order as changeSignalsInOrder.
    QCOMPARE(log.names, QStringList({"services", "sip"}));
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("CTI/account").toString(), wanted);
}

// In CTI-only mode the softphone page is neither validated nor taken over. An invalid SIP address
// raises no warning, the audio device change is dropped, and the dialog is still accepted with no
// signal.
void TestMSettingsApply::ctiOnlyModeSkipsSoftphonePage()
{
    auto dialog = makeDialog(0);
    // In mode 2 this text would be refused with a warning, as invalidAddressRefused shows.
    child<QLineEdit>(*dialog, "txtSipAddress")->setText("not valid");
    child<QComboBox>(*dialog, "cbMicDev")->setCurrentIndex(1);
    SignalLog log(dialog.get());
    clickOk(*dialog);
    QVERIFY(prompts->shown.isEmpty());
    QVERIFY(log.names.isEmpty());
    // Both softphone values keep what kBaseIni holds.
    QCOMPARE(dialog->getSipRegistrarAddress(), QString("sip.example.com"));
    QCOMPARE(dialog->getConfig().micDevice.value, QString("Mic A"));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

// With no settings file, init opens the dialog for the first run. The OK that follows takes the
// main parameters without a restart question. After that the first-run pass is over, and the next
// main change asks again.
void TestMSettingsApply::firstRunTakesValuesWithoutRestart()
{
    // Built directly rather than through makeDialog, which would write kBaseIni and skip the
    // first-run path.
    std::unique_ptr<MSettingsDialog> dialog(new MSettingsDialog(MctiConfig(), nullptr, *prompts, nullptr));
    // init runs the dialog modally on a first run, so a zero-delay reject lets it return.
    QTimer::singleShot(0, dialog.get(), &QDialog::reject);
    dialog->init(); // no settings file: first run
    // Drops the first-run message, so the checks below count only the OK's prompts.
    prompts->clear();
    // An address with a port, used to show how the registrar is derived from it.
    child<QLineEdit>(*dialog, "txtMAddress")->setText("pbx.first.example:5039");
    child<QLineEdit>(*dialog, "txtUsername")->setText("carol");
    child<QLineEdit>(*dialog, "txtPwd")->setText("pw");
    child<QComboBox>(*dialog, "cbLanguage")->setCurrentIndex(1);
    SignalLog log(dialog.get());

    clickOk(*dialog);

    QVERIFY(prompts->shown.isEmpty());
    // Only sip is announced: the registrar changed with the address. No restart is requested.
    QCOMPARE(log.names, QStringList({"sip"}));
    QCOMPARE(dialog->getMAddress(), QString("pbx.first.example:5039"));
    // The registrar comes from getIpPort of the PBX address: the port 5039 is dropped and the host
    // is kept, as the next line spells out.
    QCOMPARE(dialog->getSipRegistrarAddress(), CTILIB::getIpPort("pbx.first.example:5039"));
    QCOMPARE(dialog->getSipRegistrarAddress(), QString("pbx.first.example"));
    QCOMPARE(dialog->getMUsername(), QString("carol"));
    QCOMPARE(dialog->getLanguageId(), 1);
    QSettings s(iniPath(), QSettings::IniFormat);
    QCOMPARE(s.value("CTI/Maddress").toString(), QString("pbx.first.example:5039"));
    QCOMPARE(s.value("CTI/Language").toInt(), 1);

    // Later OKs compare with the values in force: no question, no signal.
    log.names.clear();
    // Puts the widgets back to the values in force before the repeated OKs, so no leftover text
    // differs from them.
    dialog->restoreParameters();
    clickOk(*dialog);
    // A second OK still finds nothing different.
    clickOk(*dialog);
    QVERIFY(prompts->shown.isEmpty());
    QVERIFY(log.names.isEmpty());

    // The first-run pass is used up: the next main change asks.
    child<QLineEdit>(*dialog, "txtUsername")->setText("dave");
    // No keeps the previous user name in force.
    prompts->answerNext(QMessageBox::No);
    clickOk(*dialog);
    QCOMPARE(prompts->shown.size(), 1);
    // The earlier user name stays in force because the question was refused.
    QCOMPARE(dialog->getMUsername(), QString("carol"));
}

// Cancel rejects once, emits nothing, resets every edited widget to the value in force and
// disables the action editor.
void TestMSettingsApply::cancelRestoresWidgets()
{
    auto dialog = makeDialog();
    child<QLineEdit>(*dialog, "txtMAddress")->setText("10.3.3.3");
    child<QLineEdit>(*dialog, "txtSipAddress")->setText("10.4.4.4");
    child<QCheckBox>(*dialog, "chkPopup")->setChecked(false);
    child<QComboBox>(*dialog, "cbMicDev")->setCurrentIndex(1);
    // Enabled by hand to show that Cancel closes an open action editor as well.
    child<QWidget>(*dialog, "gbSetAction")->setEnabled(true);
    SignalLog log(dialog.get());
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);

    // The dialog sees this as a reject, not as an OK.
    clickCancel(*dialog);

    QCOMPARE(rejected.count(), 1);
    QVERIFY(log.names.isEmpty());
    QCOMPARE(child<QLineEdit>(*dialog, "txtMAddress")->text(), QString("pbx.example.com"));
    QCOMPARE(child<QLineEdit>(*dialog, "txtSipAddress")->text(), QString("sip.example.com"));
    QVERIFY(child<QCheckBox>(*dialog, "chkPopup")->isChecked());
    QCOMPARE(child<QComboBox>(*dialog, "cbMicDev")->currentText(), QString("Mic A"));
    // The action editor is disabled again after Cancel.
    QVERIFY(!child<QWidget>(*dialog, "gbSetAction")->isEnabled());
}

// checkThresholds sorts both threshold lists in ascending order and emits sigChangeThresholds
// once.
void TestMSettingsApply::checkThresholdsSortsAndAnnounces()
{
    auto dialog = makeDialog();
    // Unsorted inputs: {30, 10, 20} must become {10, 20, 30} and {5, 1} must become {1, 5}.
    dialog->saveReportParameters(CTILIB::PeriodToday, {30, 10, 20}, {5, 1}, "r.csv");
    QSignalSpy spy(dialog.get(), &MSettingsDialog::sigChangeThresholds);
    // Announces the thresholds whether or not they differ from before; the spy counts exactly one
    // emission.
    dialog->checkThresholds();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(dialog->getAnswCallsTimeThresholdList(), QList<int>({10, 20, 30}));
    QCOMPARE(dialog->getLostCallsTimeThresholdList(), QList<int>({1, 5}));
}

DESKLINE_TEST_MAIN(TestMSettingsApply)
#include "tst_msettingsapply.moc"
