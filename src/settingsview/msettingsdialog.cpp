/*
 * Shows and edits the program's settings in a dialog whose pages are built only on first need,
 * while every value lives in an MSettingsStore: one made here and owned by the dialog, or one
 * given by the caller. The store's signals are re-emitted as the dialog's, and its change notices
 * refresh the form only once the form exists. On OK the entries become an MSettingsEntries
 * snapshot, then an MSettingsChange against the values in force; the user answers any account or
 * restart question, and the store applies the change. The remaining public methods mostly pass
 * straight through to the store.
 */
#include "msettingsdialog.h"
#include "ui_msettingsdialog.h"

#include "accountlistrows.h"
#include "base/globallogger.h"
#include "framework/promptservice.h"
#include "framework/systemshortcut.h"
#include "settings/actiontablemodel.h"
#include "wdgaccountitem.h"
#include "widgets/ownedwindow.h"
#include "widgets/screenfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QSaveFile>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTreeView>
#include <QValidator>

namespace
{

// Marked for translation but kept untranslated here; retranslateUi() and init() pass it through
// tr(), whose context matches the one given, so the tooltip follows the language in force.
const char *const kCopy2CallToolTip = QT_TRANSLATE_NOOP(
    "MSettingsDialog",
    "Se abilitato è possibile richiedere l'avvio di una chiamata\nsemplicemente selezionando la stringa "
    "contenente il numero\ne copiandola nella clipboard.\nUna volta copiata la stringa l'applicazione "
    "provvede in automatico\na rimuovere spazi e altri caratteri speciali\ne chiede all'utente conferma "
    "prima di avviare la chiamata.");

// The i-th item of cbPlaceHolder inserts the i-th token here (addPlaceHolder()), so these eight
// must stay in the same order as the combo's items.
const char *const kPlaceHolderTokens[] = {"<callernum>", "<callername>", "<callercompany>", "<callerunit>",
                                          "<extenNum>",  "<queueName>",  "<uid>",           "<callednum>"};

} // namespace

// The store made here has this dialog as its QObject parent, so it is deleted with the dialog;
// ownedStore and settings point to the same object.
MSettingsDialog::MSettingsDialog(const MctiConfig &config, QWidget *shortcutWidget, PromptService &promptService,
                                 QWidget *parent)
    : QDialog(parent), prompts(promptService)
{
    ownedStore = new MSettingsStore(config, this);
    settings = ownedStore;
    setUpStore(shortcutWidget);
}

// The store stays the caller's: it must outlive every use this dialog makes of settings, since the
// dialog only holds a pointer to it.
MSettingsDialog::MSettingsDialog(MSettingsStore &store, QWidget *shortcutWidget, PromptService &promptService,
                                 QWidget *parent)
    : QDialog(parent), prompts(promptService), settings(&store)
{
    setUpStore(shortcutWidget);
}

// Set-up shared by both constructors; it builds no widget, only the action model, the rapid-call
// shortcut and the connections to the store.
void MSettingsDialog::setUpStore(QWidget *shortcutWidget)
{
    // Only a positive increment sets the dynamic property; with zero or less the dialog gets no
    // "incrsize" property at all.
    if (MSETTINGS::getFontSizeIncrement() > 0)
        setProperty("incrsize", MSETTINGS::getFontSizeIncrement());

    // Title bar only: no close, minimise or maximise buttons. Set before the
    // form is built: changing the flags re-parents the window, which would
    // re-apply the style sheet to every widget of the form.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // The form itself is built when first needed (buildForm()): at start-up
    // only the values are read, and building the pages was the largest part
    // of the main window's start. The certificate chooser (a QFileDialog,
    // costly to build and never shown itself) is made on the first request.

    actionModel = new ActionTableModel(settings->actions(), this);

    // The rapid-call shortcut exists from construction, independent of the form; its triggered
    // signal becomes sigRapidCallRequested. The destructor deletes it explicitly.
    rapidCallShortcut = new SystemShortcut(shortcutWidget, logger, this);
    connect(rapidCallShortcut, &SystemShortcut::triggered, this, &MSettingsDialog::sigRapidCallRequested);

    // The store's announcements are the dialog's too.
    connect(settings, &MSettingsStore::sigRestartRequested, this, &MSettingsDialog::sigRestartRequested);
    connect(settings, &MSettingsStore::sigSipSettingsChanged, this, &MSettingsDialog::sigSipSettingsChanged);
    connect(settings, &MSettingsStore::sigGuiLanguageChanged, this, &MSettingsDialog::sigGuiLanguageChanged);
    connect(settings, &MSettingsStore::sigAudioDeviceChanged, this, &MSettingsDialog::sigAudioDeviceChanged);
    connect(settings, &MSettingsStore::sigMctiServicesChanged, this, &MSettingsDialog::sigMctiServicesChanged);
    connect(settings, &MSettingsStore::sigUpdatesSettingsChanged, this, &MSettingsDialog::sigUpdatesSettingsChanged);
    connect(settings, &MSettingsStore::sigCdrSettingsChanged, this, &MSettingsDialog::sigCdrSettingsChanged);
    connect(settings, &MSettingsStore::sigChangeThresholds, this, &MSettingsDialog::sigChangeThresholds);
    connect(settings, &MSettingsStore::sigCopy2CallToggled, this, &MSettingsDialog::sigCopy2CallToggled);

    // The form follows the values whoever changes them.
    connect(settings, &MSettingsStore::valuesRestored, this, &MSettingsDialog::showValuesInForce);
    // Unlike the handlers below, refreshActionsTable() is connected unguarded: it reloads the
    // model with or without a form and touches the table only when ui is set.
    connect(settings, &MSettingsStore::actionsChanged, this, &MSettingsDialog::refreshActionsTable);
    // Without a form there is nothing to update: buildForm() shows the selection, list, mode,
    // devices, codecs and pause flags as they are when it runs.
    connect(settings, &MSettingsStore::selectedAccountChanged, this, [this] {
        if (ui)
            showSelectedAccount();
    });
    connect(settings, &MSettingsStore::accountListChanged, this, [this] {
        if (ui)
            showAccountList();
    });
    // applyAppModeToForm() reads ui directly rather than through form(), so it may run only once
    // the form exists; this guard keeps that rule.
    connect(settings, &MSettingsStore::appModeApplied, this, [this] {
        if (ui)
            applyAppModeToForm();
    });
    connect(settings, &MSettingsStore::audioDevicesChanged, this, [this] {
        if (ui)
            showAudioDevices();
    });
    // The codec text is rebuilt from the store's list at each notice, replacing what the field
    // showed.
    connect(settings, &MSettingsStore::codecsChanged, this, [this] {
        if (ui)
            ui->txtCodec->setText(codecsText(settings->getDisplayedCodecs()));
    });
    connect(settings, &MSettingsStore::pauseSettingsEnabledChanged, this, [this] {
        if (ui)
            applyPauseSettingsEnabled();
    });
}

// Builds the form on the first call and returns the same one afterwards; any method going through
// form() therefore builds the pages as a side effect.
Ui::MSettingsDialog *MSettingsDialog::form()
{
    if (!ui)
        buildForm();
    return ui;
}

// Builds the form now if it is not yet built; the pointer form() returns is not needed.
void MSettingsDialog::ensureFormBuilt()
{
    form();
}

// Showing builds the form before QDialog shows it, so show(), open() and exec() all find the
// widgets; hiding never builds it.
void MSettingsDialog::setVisible(bool visible)
{
    if (visible)
        form();
    QDialog::setVisible(visible);
}

// Builds the pages and shows in them every value the dialog holds, as if the
// form had been there from the start.
void MSettingsDialog::buildForm()
{
    // setupUi() makes the widgets children of this dialog; the Ui struct itself holds only
    // pointers and is deleted in the destructor.
    ui = new Ui::MSettingsDialog;
    ui->setupUi(this);
    // The pages scroll where the screen is smaller than they are (large
    // fonts, a high scale): the dialog never reaches beyond the screen.
    pageScroll = new QScrollArea(this);
    pageScroll->setObjectName(QStringLiteral("pageScroll"));
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setWidgetResizable(true);
    // replaceWidget() returns the layout item that held the tab widget, owned by the caller and
    // deleted here; the tab widget itself survives and setWidget() then moves it into the scroll
    // area.
    delete ui->gridLayout_6->replaceWidget(ui->tabMctiSettings, pageScroll);
    pageScroll->setWidget(ui->tabMctiSettings);

    // Starting values for the rapid-call editor and the action editor; the modifier and key stand
    // only until showValuesInForce() shows the ones in force.
    ui->cbRapidCallModifier->setCurrentIndex(0);
    ui->leRapidCallKey->setText(QStringLiteral("1"));
    ui->pbSaveAction->hide();

    // The model made in setUpStore() is shown read-only; actions are changed only through the add,
    // edit, save and delete buttons.
    ui->tbEventsAction->setModel(actionModel);
    ui->tbEventsAction->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Owned by the dialog but deleted first in the destructor, since it filters the list's
    // viewport events and refers to the list.
    accountRows = new AccountListRows(*ui->lstAccounts, this);

    // A check box that is not checkable reports unchecked, and nothing in this file checks it
    // again, so enteredValues() reports ignoreSsl as false.
    ui->chkIgnoreSsl->hide();
    ui->chkIgnoreSsl->setCheckable(false);
    ui->chkIgnoreSsl->setChecked(false);
    ui->cbOutlookImport->hide();
    ui->cbOutlookImport->setChecked(false);
    // Either the rapid-call shortcut group or the copy-to-call box is on screen, never both; the
    // box's unchecked state stands until showValuesInForce() sets it from the values in force.
    if (settings->isSystemShortcutsEnabled()) {
        ui->chkCopy2CallEnabled->hide();
        ui->chkCopy2CallEnabled->setChecked(false);
    } else {
        ui->grpShortcuts->hide();
    }

    // One pattern, the store's, for all three address fields; each validator is a child of the
    // dialog and is consulted again by holdsAcceptableAddress() on OK.
    const QRegExp addressRx(hostAddressPattern(), Qt::CaseSensitive);
    pbxAddressValidator = new QRegExpValidator(addressRx, this);
    sipAddressValidator = new QRegExpValidator(addressRx, this);
    sipProxyValidator = new QRegExpValidator(addressRx, this);
    ui->txtMAddress->setValidator(pbxAddressValidator);
    ui->txtSipAddress->setValidator(sipAddressValidator);
    ui->txtSipProxyAddress->setValidator(sipProxyValidator);

    // The proxy address stays off screen, though showValuesInForce() still fills it.
    ui->lblSipProxyAddress->hide();
    ui->txtSipProxyAddress->hide();

    // Removing a page does not delete it; it is hidden so it stays off screen until
    // applyAppModeToForm() puts it back at index 1 for the softphone and desk-phone modes.
    ui->tabMctiSettings->removeTab(ui->tabMctiSettings->indexOf(ui->tabAccounts));
    ui->tabAccounts->hide();

    // These two items are all selectExactText() can pick from; a stored protocol other than these
    // leaves the box with no selection.
    ui->cbSipProto->addItem(QStringLiteral("UDP"));
    ui->cbSipProto->addItem(QStringLiteral("TLS"));

    connect(ui->chkShowPass, &QCheckBox::clicked, this, &MSettingsDialog::showPassChars);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &MSettingsDialog::onChangeSettings);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &MSettingsDialog::onCancelRequested);
    connect(ui->pbPlaceHolder, &QPushButton::clicked, this, &MSettingsDialog::addPlaceHolder);
    connect(ui->tbEventsAction, &QAbstractItemView::clicked, this, &MSettingsDialog::onNewActionSelected);
    connect(ui->pbEditAction, &QPushButton::clicked, this, &MSettingsDialog::onActionEditRequest);
    connect(ui->pbDeleteAction, &QPushButton::clicked, this, &MSettingsDialog::onActionDeleteRequest);
    connect(ui->pbAddAction, &QPushButton::clicked, this, &MSettingsDialog::onActionAddRequest);
    connect(ui->pbSaveAction, &QPushButton::clicked, this, &MSettingsDialog::onUpdateActionRequest);
    // enableShowPassCheckbox() only ever enables the box when the text becomes empty; exec()
    // disables it, so after opening the box stays off until the field has been emptied once.
    connect(ui->txtPwd, &QLineEdit::textChanged, this, &MSettingsDialog::enableShowPassCheckbox);
    // While the box is unchecked the minutes spin box is disabled, and updatePeriodFromWidgets()
    // reports -1 however many minutes it shows.
    connect(ui->chkCheckUpdatesAtTimer, &QCheckBox::toggled, ui->spinCheckUpdatesMinutes, &QWidget::setEnabled);
    connect(ui->btnLoadCertificate, &QPushButton::clicked, this, &MSettingsDialog::onCertificateLoadRequest);

    // The texts the form's own translation does not set.
    retranslateUi();

    // The values held so far, in the order the program sets them: mode and
    // values in force at log-in, then what the phone and the PBX report.
    if (settings->appliedAppMode() >= 0)
        applyAppModeToForm();
    // ui is already set, so the store's restore reaches showValuesInForce(), which now fills the
    // widgets. It runs after applyAppModeToForm(), so the combo ends up showing the selected mode,
    // not the applied one.
    restoreParameters();
    applyPauseSettingsEnabled();
    // Codecs and devices are shown only once known; until then the fields stay empty and
    // codecsChanged or audioDevicesChanged fill them later.
    if (settings->areCodecsKnown())
        ui->txtCodec->setText(codecsText(settings->getDisplayedCodecs()));
    if (settings->areAudioDevicesKnown())
        showAudioDevices();
    // Built from setVisible() the dialog is not yet visible here, so showAccountList() marks the
    // account in force rather than a row picked on screen.
    showAccountList();
}

// accountRows goes first, while the list it fills and whose viewport it filters still exists; the
// Ui struct goes last, its widgets being deleted afterwards with the dialog, and an owned store
// with its QObject parent.
MSettingsDialog::~MSettingsDialog()
{
    delete accountRows; // before the list it fills
    accountRows = nullptr;
    delete rapidCallShortcut;
    rapidCallShortcut = nullptr;
    delete ui;
}

// ---------------------------------------------------------------------------
// Construction and pages

QString MSettingsDialog::hostAddressPattern()
{
    // The same pattern the store itself uses, so the form's validators and the store accept the
    // same addresses.
    return MSettingsStore::hostAddressPattern();
}

// True only for a single character from A to Z: "A" passes, while "a", "AB" and an accented
// capital do not.
bool MSettingsDialog::isCapitalLetter(const QString &text)
{
    if (text.size() != 1)
        return false;
    // Compiled once on first use and shared by every call.
    static const QRegExp capital(QStringLiteral("^[A-Z]$"), Qt::CaseSensitive);
    return capital.exactMatch(text);
}

// ui->retranslateUi() resets every text from the form's definition, so the version label, the OK
// and Cancel texts and the tooltip are set after it, or the form's own texts would replace them.
void MSettingsDialog::retranslateUi()
{
    if (!ui)
        return; // a form built later is built in the language in force
    ui->retranslateUi(this);
    // The application name and version are filled in at each call, e.g. a name "App" and version
    // "2.1" give "App vers. 2.1".
    ui->lblVers->setText(tr("%1 vers. %2").arg(MSETTINGS::getApplicationName(), MSETTINGS::getApplicationVersion()));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Salva"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Annulla"));
    ui->chkCopy2CallEnabled->setToolTip(tr(kCopy2CallToolTip));
}

// Always opens on the first page; exec() here is this class's override, which also resets the
// password box and the account selection.
int MSettingsDialog::openDialog()
{
    form()->tabMctiSettings->setCurrentIndex(0);
    return exec();
}

// The dialog's result is not used: the choice reaches the store only through OK, in
// onChangeSettings().
void MSettingsDialog::chooseAccount()
{
    openOnAccountList();
    exec();
}

// form() is called twice but builds the pages at most once.
void MSettingsDialog::openOnAccountList()
{
    form()->tabMctiSettings->setCurrentWidget(form()->tabAccounts);
}

// pageScroll exists from buildForm() on, and setVisible() builds the form before any show, so it
// is set here.
void MSettingsDialog::showEvent(QShowEvent *event)
{
    // Never open smaller than the pages need (larger fonts widen them), as
    // far as the screen allows. Measured here rather than when built:
    // measuring polishes every widget of the form, which a dialog that is
    // never opened need not pay for.
    const QSize pages = pageScroll->widget()->minimumSizeHint();
    // around is the room the rest of the dialog takes outside the pages; e.g. pages 600x500, a
    // dialog minimum of 300x200 and a scroll minimum of 100x80 give around 200x120, and a target
    // of at least 800x620.
    const QSize around = minimumSizeHint() - pageScroll->minimumSizeHint();
    ScreenFit::fit(this, size().expandedTo(pages + around));
    // Over the window it belongs to, in its size now.
    OwnedWindow::place(this);
    QDialog::showEvent(event);
}

// The show-password box starts unchecked and disabled on every opening; the store's selected
// account is handed back to it so the list marks that row when the store announces the selection.
int MSettingsDialog::exec()
{
    form()->chkShowPass->setChecked(false);
    form()->chkShowPass->setEnabled(false);
    const QString account = settings->getSelectedAccount();
    setSelectedAccount(account);
    return QDialog::exec();
}

// A combo with no selection (-1) or an index past the eight tokens inserts nothing; otherwise the
// token goes in at the cursor of the action text.
void MSettingsDialog::addPlaceHolder()
{
    const int index = form()->cbPlaceHolder->currentIndex();
    if (index < 0 || index >= int(sizeof(kPlaceHolderTokens) / sizeof(kPlaceHolderTokens[0])))
        return;
    form()->txtAction->insert(QString::fromLatin1(kPlaceHolderTokens[index]));
}

// ---------------------------------------------------------------------------
// Settings file

MctiConfig::MCdrFilterFlags MSettingsDialog::convert_cdr_value_into_flags(const unsigned &value)
{
    return MSettingsStore::convert_cdr_value_into_flags(value);
}

// -1 stands for no periodic check; e.g. the box checked with 30 minutes gives 30, unchecked gives
// -1 whatever the spin box holds.
int MSettingsDialog::updatePeriodFromWidgets()
{
    return form()->chkCheckUpdatesAtTimer->isChecked() ? form()->spinCheckUpdatesMinutes->value() : -1;
}

// The selection is cleared first, so a text not among the items leaves the box blank instead of
// keeping the previous choice; the first exact, case-sensitive match is chosen.
void MSettingsDialog::selectExactText(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(-1);
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

// The values are shown before and after reading the file: when readFile() fails the user is told
// and the dialog runs modally for the connection data, and the second restore shows what stands
// after that.
void MSettingsDialog::init()
{
    restoreParameters();

    if (!settings->readFile()) {
        const QString appName = MSETTINGS::getLongApplicationName();
        prompts.information(this, appName,
                            tr("Sembra che sia la prima volta che si esegue %1.\nPrego inserire i dati di "
                               "connessione a %2.")
                                .arg(appName, QStringLiteral("PBX")));
        exec();
    }

    restoreParameters();
    // With no form there are no texts to set; buildForm() sets them through retranslateUi().
    if (ui) {
        ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Salva"));
        ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Annulla"));
        ui->chkCopy2CallEnabled->setToolTip(tr(kCopy2CallToolTip));
    }

    settings->announceCopyToCall(); // what the check box shows
}

void MSettingsDialog::restoreParameters()
{
    settings->restoreParameters(); // the form follows through showValuesInForce()
}

// Puts the values in force into the widgets.
void MSettingsDialog::showValuesInForce()
{
    // The action model is reloaded even without a form, since the table shares it once built.
    refreshActionsTable();
    if (!ui)
        return; // the form shows these values when it is built

    const MSettingsValues &v = settings->valuesInForce();
    const MctiConfig &config = v.config;
    showSelectedAccount();
    ui->txtUsername->setText(config.username.value);
    // A password is never shown: the field is emptied, and when one is held the placeholder tells
    // the user to type only to change it.
    ui->txtPwd->clear();
    if (config.password.given)
        ui->txtPwd->setPlaceholderText(tr("Inserire password solo per cambiare la precedente"));
    ui->txtMAddress->setText(config.pbxAddress.value);

    ui->cbStartMinimized->setChecked(v.startMinimized);
    ui->chkPauseOnQueueAnswer->setChecked(v.pauseOnQueueAnswer);
    ui->chkPauseOnLogoff->setChecked(v.pauseOnLogoff);
    ui->cbOutlookImport->setChecked(v.outlookImport);
    ui->cbExtenAction->setChecked(v.actionsToExten);
    ui->cbOutboundAction->setChecked(v.outboundActions);
    ui->cbC2cAction->setChecked(v.actionsOnC2c);
    ui->chkPopup->setChecked(v.popupCall);
    ui->cbLanguage->setCurrentIndex(config.language.value);
    ui->cbAppMode->setCurrentIndex(v.selectedAppMode);
    ui->chkCopy2CallEnabled->setChecked(v.copyToCall);
    ui->cbUseLocalSIPRegistrar->setChecked(v.useLocalSipRegistrar);
    ui->chkCheckUpdatesAtStartup->setChecked(v.checkUpdatesAtStartup);
    // With no periodic check (0 or less) the box is unchecked and the spin box shows 60, so
    // checking it offers 60 minutes; e.g. -1 gives unchecked and 60.
    ui->chkCheckUpdatesAtTimer->setChecked(v.checkUpdatesTimeoutMins > 0);
    ui->spinCheckUpdatesMinutes->setValue(v.checkUpdatesTimeoutMins > 0 ? v.checkUpdatesTimeoutMins : 60);
    ui->spinMaxCdrViewDays->setValue(v.maxCdrViewDays);

    showRapidCallKeyInForce();

    ui->txtSipAddress->setText(config.sipRegistrarAddress.value);
    ui->txtSipProxyAddress->setText(v.sipProxyAddress);

    // Each of these stays blank when the stored value is not among the box's items
    // (selectExactText()).
    selectExactText(ui->cbSipProto, config.sipProtocol.value);
    selectExactText(ui->cbMicDev, config.micDevice.value);
    selectExactText(ui->cbSpkDev, config.spkDevice.value);
    selectExactText(ui->cbRingDev, config.ringDevice.value);
}

void MSettingsDialog::saveParameters()
{
    settings->saveParameters();
}

// ---------------------------------------------------------------------------
// Operating mode and account list

MSETTINGS::AppMode MSettingsDialog::getSelectedAppMode() const
{
    return settings->getSelectedAppMode();
}

void MSettingsDialog::updateAppMode(MSETTINGS::AppMode mode)
{
    settings->updateAppMode(mode);
}

// The pages and choices of the operating mode in force.
void MSettingsDialog::applyAppModeToForm()
{
    // The mode is used as the combo index and chooses which pages exist; it is called only with a
    // form, from buildForm() and the guarded appModeApplied handler.
    const int mode = settings->appliedAppMode();
    ui->cbAppMode->setCurrentIndex(mode);
    ui->chkCopy2CallEnabled->setEnabled(true);

    QTabWidget *tabs = ui->tabMctiSettings;
    switch (mode) {
    case MSETTINGS::AppModeSoftphone:
        // Pages are added only when absent, so applying a mode again never shows a page twice; the
        // audio page goes last, the account list second.
        if (tabs->indexOf(ui->tabAudio) < 0)
            tabs->addTab(ui->tabAudio, tr("Impostazioni Softphone"));
        if (tabs->indexOf(ui->tabAccounts) < 0)
            tabs->insertTab(1, ui->tabAccounts, QIcon(), tr("Lista account"));
        ui->cbOutlookImport->setEnabled(true);
        break;
    case MSETTINGS::AppModeDeskPhone:
        if (tabs->indexOf(ui->tabAudio) >= 0)
            tabs->removeTab(tabs->indexOf(ui->tabAudio));
        if (tabs->indexOf(ui->tabAccounts) < 0)
            tabs->insertTab(1, ui->tabAccounts, QIcon(), tr("Lista account"));
        ui->cbOutlookImport->setEnabled(true);
        break;
    case MSETTINGS::AppModeCtiOnly:
        if (tabs->indexOf(ui->tabAudio) >= 0)
            tabs->removeTab(tabs->indexOf(ui->tabAudio));
        // A removed page stays a child of the tab widget, so it is hidden as well to keep it off
        // screen.
        ui->tabAudio->hide();
        if (tabs->indexOf(ui->tabAccounts) >= 0)
            tabs->removeTab(tabs->indexOf(ui->tabAccounts));
        ui->tabAccounts->hide();
        ui->cbOutlookImport->setEnabled(true);
        break;
    }

    // Wide enough to show every page's tab without scrolling the tab bar.
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // The dialog only grows, never shrinks; e.g. a tab bar of 700 with margins of 9 each side
    // wants 700 + 9 + 9 + 8 = 726.
    const int wanted = tabs->tabBar()->sizeHint().width() + margins.left() + margins.right() + 8;
    if (width() < wanted)
        resize(wanted, height());
}

// The list goes to the store; the rows follow through accountListChanged and showAccountList().
void MSettingsDialog::setAccountList(IdentityList list)
{
    settings->setAccountList(list);
}

// E.g. closed, the account in force is marked; open with row "201" picked, a new list still
// containing "201" keeps it marked, and one without it leaves no current row.
void MSettingsDialog::showAccountList()
{
    // A new list while the dialog is open (the PBX's, after a reconnection)
    // keeps the row the user picked when its account is still in it: what is
    // saved is the user's choice among the accounts the PBX has now.
    QString current = settings->valuesInForce().config.account.previous;
    if (isVisible()) {
        const QString picked = accountRows->currentAccount();
        if (!picked.isEmpty())
            current = picked;
    }
    accountRows->setIdentities(settings->getAccountList(), current);
}

const IdentityList &MSettingsDialog::getAccountList() const
{
    return settings->getAccountList();
}

// The store decides; the form follows through selectedAccountChanged and showSelectedAccount().
void MSettingsDialog::setSelectedAccount(QString name)
{
    settings->setSelectedAccount(name);
}

// The list is emptied of its current row first, so an account not in the list leaves none marked;
// with duplicates the last matching row wins.
void MSettingsDialog::showSelectedAccount()
{
    const IdentityList &identities = settings->getAccountList();
    const QString account = settings->getSelectedAccount();
    ui->lstAccounts->setCurrentRow(-1);
    for (int i = 0; i < identities.size(); ++i) {
        if (wdgAccountItem::accountName(identities.at(i)) == account)
            ui->lstAccounts->setCurrentRow(i);
    }
}

QString MSettingsDialog::getSelectedAccount() const
{
    return settings->getSelectedAccount();
}

// ---------------------------------------------------------------------------
// Automatic actions

quint32 MSettingsDialog::getActionKey(MctiAction *action) const
{
    return settings->getActionKey(action);
}

bool MSettingsDialog::isActionRequested(int event) const
{
    return settings->isActionRequested(event);
}

QList<MctiAction> MSettingsDialog::getEventActions(int event) const
{
    return settings->getEventActions(event);
}

// The event and type columns are fixed at 30 and 35 pixels, the action text column stretches, and
// the fourth column is hidden.
void MSettingsDialog::resetActionsTable()
{
    QTableView *view = form()->tbEventsAction;
    view->setModel(actionModel);
    QHeaderView *header = view->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->resizeSection(0, 30);
    header->resizeSection(1, 35);
    header->setStretchLastSection(true);
    view->setColumnHidden(3, true);
}

// The model always follows the store; the table's column set-up is redone only when the form
// exists.
void MSettingsDialog::refreshActionsTable()
{
    actionModel->reload();
    if (ui)
        resetActionsTable();
}

// Columns 0 and 1 carry the event and action type as integers (ValueRole) that are used directly
// as combo indexes; the editor group stays disabled until editing is requested. An invalid index
// empties the editors and disables edit and delete.
void MSettingsDialog::onNewActionSelected(QModelIndex index)
{
    if (index.isValid()) {
        form()->pbEditAction->setEnabled(true);
        form()->pbDeleteAction->setEnabled(true);
        const QAbstractItemModel *model = index.model();
        form()->cbActionEvent->setCurrentIndex(model->index(index.row(), 0).data(ActionTableModel::ValueRole).toInt());
        form()->cbActionType->setCurrentIndex(model->index(index.row(), 1).data(ActionTableModel::ValueRole).toInt());
        form()->txtAction->setText(model->index(index.row(), 2).data(Qt::DisplayRole).toString());
    } else {
        form()->pbEditAction->setEnabled(false);
        form()->pbDeleteAction->setEnabled(false);
        form()->cbActionEvent->setCurrentIndex(0);
        form()->cbActionType->setCurrentIndex(0);
        form()->txtAction->clear();
    }
    form()->gbSetAction->setEnabled(false);
}

// editActionMode false makes onUpdateActionRequest() insert a new action rather than change the
// selected one.
void MSettingsDialog::onActionAddRequest()
{
    editActionMode = false;
    form()->cbActionEvent->setCurrentIndex(0);
    form()->cbActionType->setCurrentIndex(0);
    form()->txtAction->clear();
    form()->gbSetAction->setEnabled(true);
    form()->pbEditAction->setEnabled(false);
    form()->pbDeleteAction->setEnabled(false);
    form()->pbSaveAction->show();
}

// Editing keeps the values onClicked put in the editors; the row changed is the one current when
// Save is pressed.
void MSettingsDialog::onActionEditRequest()
{
    editActionMode = true;
    form()->gbSetAction->setEnabled(true);
    form()->pbEditAction->setEnabled(false);
    form()->pbDeleteAction->setEnabled(false);
    form()->pbSaveAction->show();
}

// An empty action text is refused with a warning and the editor stays open and enabled.
void MSettingsDialog::onUpdateActionRequest()
{
    if (form()->txtAction->text().isEmpty()) {
        prompts.warning(this, tr("Errore"), tr("Il campo \"Azione\" non può essere vuoto"));
        return;
    }

    // A copy of the store's actions is changed and handed back whole through setActions().
    MctiActionMap actions = settings->actions();
    if (editActionMode) {
        const QModelIndex current = form()->tbEventsAction->currentIndex();
        if (current.isValid()) {
            // The action is found by the key stored in column 0 (KeyRole); when no action has that
            // key nothing changes, yet the editor still closes.
            const quint32 key = actionModel->index(current.row(), 0).data(ActionTableModel::KeyRole).toUInt();
            auto it = actions.find(key);
            if (it != actions.end()) {
                it->event = form()->cbActionEvent->currentIndex();
                it->actionType = form()->cbActionType->currentIndex();
                it->actionText = form()->txtAction->text();
            }
        }
    } else {
        MctiActions::insert(actions,
                            MctiActions::make(form()->cbActionEvent->currentIndex(),
                                              form()->cbActionType->currentIndex(), form()->txtAction->text()));
    }

    form()->gbSetAction->setEnabled(false);
    editActionMode = false;
    settings->setActions(actions); // the table follows
}

void MSettingsDialog::onActionDeleteRequest()
{
    // Only an explicit Ok deletes; any other answer, closing the box included, keeps the action.
    const QMessageBox::StandardButton answer = prompts.question(
        this, tr("Conferma cancellazione azione"), tr("Si è sicuri di voler cancellare questa azione?"),
        QMessageBox::Ok | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Ok)
        return;
    form()->gbSetAction->setEnabled(false);
    form()->pbSaveAction->hide();
    const QModelIndex current = form()->tbEventsAction->currentIndex();
    if (current.isValid()) {
        // A row without a valid key removes nothing.
        const QVariant key = actionModel->index(current.row(), 0).data(ActionTableModel::KeyRole);
        if (key.isValid()) {
            MctiActionMap actions = settings->actions();
            actions.remove(key.toUInt());
            settings->setActions(actions);
        }
    }
    // The table is refreshed also when nothing was removed, which leaves it in step with the store
    // either way.
    refreshActionsTable();
}

// ---------------------------------------------------------------------------
// Password field, OK and Cancel

void MSettingsDialog::enableShowPassCheckbox(QString text)
{
    if (text.isEmpty())
        form()->chkShowPass->setEnabled(true);
}

void MSettingsDialog::showPassChars()
{
    form()->txtPwd->setEchoMode(form()->chkShowPass->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

// A field without a validator is always accepted; a partly typed address (Intermediate) counts as
// refused, like an Invalid one. The text is copied because validate() may change its argument.
bool MSettingsDialog::holdsAcceptableAddress(QLineEdit *edit)
{
    const QValidator *validator = edit->validator();
    if (!validator)
        return true;
    QString text = edit->text();
    int pos = 0;
    return validator->validate(text, pos) == QValidator::Acceptable;
}

// A snapshot of every entry on the form, whether or not it differs from the values in force;
// MSettingsChange::fromEntries() compares them.
MSettingsEntries MSettingsDialog::enteredValues()
{
    Ui::MSettingsDialog *f = form();
    MSettingsEntries e;
    e.pbxAddress = f->txtMAddress->text();
    e.username = f->txtUsername->text();
    e.password = f->txtPwd->text();
    e.sipProtocol = f->cbSipProto->currentText();
    e.appMode = f->cbAppMode->currentIndex();
    e.language = f->cbLanguage->currentIndex();
    e.ignoreSsl = f->chkIgnoreSsl->isChecked();

    e.sipRegistrarAddress = f->txtSipAddress->text();
    // Records whether any device list was filled, since an empty current text means the same in
    // both cases: no list, or no device chosen.
    e.audioDevicesListed = f->cbMicDev->count() > 0 || f->cbSpkDev->count() > 0 || f->cbRingDev->count() > 0;
    e.micDevice = f->cbMicDev->currentText();
    e.spkDevice = f->cbSpkDev->currentText();
    e.ringDevice = f->cbRingDev->currentText();

    const IdentityList &identities = settings->getAccountList();
    const int row = f->lstAccounts->currentRow();
    // The rows follow the store's list in order (AccountListRows::setIdentities()), so the row is
    // an index into it; no current row, or one past the list, leaves accountChosen at its default.
    if (row >= 0 && row < identities.size()) {
        const IdentityEntry &identity = identities.at(row);
        e.accountChosen = true;
        e.accountName = wdgAccountItem::accountName(identity);
        e.accountInUse = wdgAccountItem::isInUse(identity);
        e.accountUserAgent = identity.phoneUserAgent;
    }

    e.useLocalSipRegistrar = f->cbUseLocalSIPRegistrar->isChecked();

    e.copyToCall = f->chkCopy2CallEnabled->isChecked();
    e.startMinimized = f->cbStartMinimized->isChecked();
    e.actionsToExten = f->cbExtenAction->isChecked();
    e.outboundActions = f->cbOutboundAction->isChecked();
    e.actionsOnC2c = f->cbC2cAction->isChecked();
    e.outlookImport = f->cbOutlookImport->isChecked();
    e.popupCall = f->chkPopup->isChecked();
    e.pauseOnLogoff = f->chkPauseOnLogoff->isChecked();
    e.pauseOnQueueAnswer = f->chkPauseOnQueueAnswer->isChecked();

    e.checkUpdatesAtStartup = f->chkCheckUpdatesAtStartup->isChecked();
    e.checkUpdatesTimeoutMins = updatePeriodFromWidgets();
    e.maxCdrViewDays = f->spinMaxCdrViewDays->value();
    return e;
}

void MSettingsDialog::onChangeSettings()
{
    const MSettingsValues &inForce = settings->valuesInForce();

    // Addresses the validators refuse go back to the values in force.
    if (!holdsAcceptableAddress(form()->txtMAddress)) {
        prompts.warning(this, tr("Errore di indirizzamento"),
                        tr("L'indirizzo IP fornito per %1 non è in un formato valido.").arg(QStringLiteral("PBX")));
        form()->txtMAddress->setText(inForce.config.pbxAddress.value);
        return;
    }
    if (inForce.appMode == MSETTINGS::AppModeSoftphone && !holdsAcceptableAddress(form()->txtSipAddress)) {
        prompts.warning(this, tr("Errore di indirizzamento"),
                        tr("L'indirizzo IP fornito per il server SIP non è in un formato valido."));
        form()->txtSipAddress->setText(inForce.config.sipRegistrarAddress.value);
        return;
    }

    // All questions and the saving below work on this one change; each "no" returns before
    // anything reaches the store.
    const MSettingsChange change = MSettingsChange::fromEntries(inForce, enteredValues());

    // Nothing is taken over when the user answers no: the entries stay on screen.
    if (change.accountQuestion != MSettingsChange::AccountQuestion::None) {
        PromptService::Message question;
        question.kind = PromptService::Kind::Warning;
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        if (change.accountQuestion == MSettingsChange::AccountQuestion::NotInUse) {
            question.title = tr("Account non in uso");
            question.text = tr("L'account selezionato non e' utilizzato da nessun terminale.\nSei sicuro di volerlo "
                               "utilizzare?");
        } else {
            question.title = tr("Account gia' in uso");
            question.text = tr("L'account selezionato e' gia' utilizzato dal terminale:\n%1.\nSei sicuro di volerlo "
                               "utilizzare?")
                                .arg(change.accountUserAgent);
        }
        if (prompts.message(this, question) != QMessageBox::Yes)
            return;
    }

    // Softphone changes ask about ending calls in progress; mode or language changes ask about
    // restarting, with Yes relabelled to save and restart.
    if (change.restartQuestion != MSettingsChange::RestartQuestion::None) {
        PromptService::Message question;
        question.kind = PromptService::Kind::Question;
        question.title = tr("Modificati i parametri principali del MCTI");
        question.text = change.restartQuestion == MSettingsChange::RestartQuestion::Softphone
                            ? tr("Cambiare i parametri del softphone richiede la chiusura di eventuali chiamate "
                                 "telefoniche in corso. Si è sicuri di voler applicare immediatamente le modifiche?")
                            : tr("I cambiamenti relativi alla tipologia di applicazione o alla lingua dell'interfaccia "
                                 "saranno operativi al prossimo riavvio dell'applicazione stessa. Si è sicuri di "
                                 "volere applicare immediatamente le modifiche e riavviare l'applicazione?");
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.buttonTexts.insert(QMessageBox::Yes, tr("Salva e riavvia"));
        question.buttonTexts.insert(QMessageBox::No, tr("Annulla"));
        if (prompts.message(this, question) != QMessageBox::Yes)
            return;
    }

    // The path named is the settings file's, shown with the platform's separators.
    if (!settings->applyChange(change)) {
        // Nothing taken: the entries stay on screen.
        prompts.warning(this, MSETTINGS::getLongApplicationName(),
                        tr("Non è stato possibile salvare le impostazioni nel file:\n%1\nLe modifiche non sono state "
                           "applicate.")
                            .arg(QDir::toNativeSeparators(MSETTINGS::getSettingsConfigFile())));
        return;
    }
    // A change that restarts the program only hides the dialog; it is neither accepted nor its
    // action editor closed.
    if (change.restart) {
        hide();
        return;
    }
    form()->gbSetAction->setEnabled(false);
    accept();
}

// The form is put back to the values in force before closing, so the next opening shows no
// discarded entry.
void MSettingsDialog::onCancelRequested()
{
    restoreParameters();
    form()->gbSetAction->setEnabled(false);
    reject();
}

void MSettingsDialog::checkThresholds()
{
    settings->checkThresholds();
}

// ---------------------------------------------------------------------------
// Softphone page

void MSettingsDialog::logLine(UNQL::LogMessagePriorityType priority, const char *function, const QString &text) const
{
    // Without a logger the line is dropped.
    if (logger)
        *logger << priority << function << text << UNQL::eom;
}

bool MSettingsDialog::copyCertificate(const QString &source, const QString &target)
{
    // The new copy is written under a temporary name beside the target and
    // renamed over it only once complete: a failed copy keeps the old file.
    QFile in(source);
    // A missing source or a directory returns false before the target is touched.
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Copied in 16 KiB pieces; a read error (negative count) or a short write cancels the save,
    // and commit() then returns false, leaving the old target as it was.
    char buffer[16384];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof(buffer));
        if (n < 0) {
            out.cancelWriting();
            break;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            break;
        }
    }
    return out.commit();
}

void MSettingsDialog::onCertificateLoadRequest()
{
    // Made once and kept: only its name filter and directory are used, the file itself being asked
    // for through the prompt service.
    if (!certificateChooser) {
        certificateChooser = new QFileDialog(this, QString(), QString(), QString());
        certificateChooser->setNameFilter(QStringLiteral("*.pem *.crt"));
    }
    // With the single filter set above, this is "*.pem *.crt".
    const QString filter = certificateChooser->nameFilters().join(QStringLiteral(";;"));
    const QString chosen =
        prompts.getTypedOpenFileName(this, QString(), certificateChooser->directory().path(), filter);
    // An empty name means the choice was cancelled; nothing is copied or reported.
    if (chosen.isEmpty())
        return;

    QStringList copied;
    QStringList failed;
    const QStringList files{chosen};
    for (const QString &file : files) {
        const QString certsDir = MSETTINGS::getCertsDirPath();
        qDebug() << "Copying " << file << " to " << certsDir;
        logLine(UNQL::LOG_INFO, Q_FUNC_INFO, QStringLiteral("Copying %1 to %2").arg(file, certsDir));
        const QString name = QFileInfo(file).fileName();
        const QString target = QDir::cleanPath(certsDir + QDir::separator() + name);
        // An existing certificate with the same name is overwritten; the log records it.
        if (!name.isEmpty() && QFileInfo::exists(target))
            logLine(UNQL::LOG_WARNING, Q_FUNC_INFO,
                    QStringLiteral("Updating previous copy of certificate %1").arg(name));
        // A chosen path without a file name counts as a failure and is reported by its full path.
        if (!name.isEmpty() && copyCertificate(file, target))
            copied << name;
        else
            failed << (name.isEmpty() ? file : name);
    }

    const QString title = MSETTINGS::getShortApplicationName();
    // The names are escaped since the message is rich text with line breaks as tags; both this
    // warning and the information below may appear after one choice.
    if (!failed.isEmpty()) {
        QStringList escaped;
        for (const QString &name : qAsConst(failed))
            escaped << name.toHtmlEscaped();
        PromptService::Message warning;
        warning.kind = PromptService::Kind::Warning;
        warning.title = title;
        warning.text =
            QCoreApplication::translate("QDialog", "Errore durante la copia dei seguenti certificati:<br>  ") +
            escaped.join(QStringLiteral("<br>  "));
        warning.format = Qt::RichText;
        prompts.message(this, warning);
    }
    if (!copied.isEmpty()) {
        prompts.information(this, title,
                            QCoreApplication::translate(
                                "QDialog", "Sono stati aggiunti dei nuovi certificati; riavviare l'applicativo per "
                                           "renderli operativi"));
    }
}

// The store keeps the lists; the boxes follow through audioDevicesChanged and showAudioDevices().
void MSettingsDialog::populateAudioDevices(QStringList inputDevices, QStringList outputDevices)
{
    settings->populateAudioDevices(inputDevices, outputDevices); // the form follows
}

// Speaker and ring boxes list the output devices, the microphone box the input ones; it reads ui
// directly, so it is called only with a form.
void MSettingsDialog::showAudioDevices()
{
    const QStringList inputDevices = settings->getAudioInputDevices();
    const QStringList outputDevices = settings->getAudioOutputDevices();
    const struct {
        QComboBox *box;
        const QStringList *names;
        QString inForce;
    } lists[] = {
        {ui->cbSpkDev, &outputDevices, settings->valuesInForce().config.spkDevice.value},
        {ui->cbMicDev, &inputDevices, settings->valuesInForce().config.micDevice.value},
        {ui->cbRingDev, &outputDevices, settings->valuesInForce().config.ringDevice.value},
    };
    // Each box is emptied and refilled; adding to an empty combo selects its first item, so
    // without a device matching the one in force the first device ends up selected, and with
    // duplicates the last match wins.
    for (const auto &list : lists) {
        list.box->clear();
        for (const QString &name : *list.names) {
            list.box->addItem(name);
            if (name == list.inForce)
                list.box->setCurrentIndex(list.box->count() - 1);
        }
    }
}

void MSettingsDialog::setMPhoneSipSettings(QString transport, QString registrar, quint16 registrarPort, QString proxy,
                                           quint16 proxyPort)
{
    settings->setMPhoneSipSettings(transport, registrar, registrarPort, proxy, proxyPort);
}

void MSettingsDialog::setMPhoneSipAccount(QString a, QString b, QString c)
{
    settings->setMPhoneSipAccount(a, b, c);
}

// E.g. "PCMA" and "G722" give "1. PCMA | 2. G722"; an empty list gives an empty text.
QString MSettingsDialog::codecsText(const QStringList &codecs)
{
    QStringList parts;
    for (int i = 0; i < codecs.size(); ++i)
        parts << QStringLiteral("%1. %2").arg(i + 1).arg(codecs.at(i));
    return parts.join(QStringLiteral(" | "));
}

void MSettingsDialog::updateDisplayedCodecs(const QStringList &codecs)
{
    settings->updateDisplayedCodecs(codecs); // the form follows
}

void MSettingsDialog::saveAudioVolumes(int mic, int spk)
{
    settings->saveAudioVolumes(mic, spk);
}

void MSettingsDialog::getAudioVolumes(int &mic, int &spk) const
{
    settings->getAudioVolumes(mic, spk);
}

// ---------------------------------------------------------------------------
// Rapid-call hot key and copy-to-call

bool MSettingsDialog::isCopyToCallEnabled() const
{
    return settings->isCopyToCallEnabled();
}

bool MSettingsDialog::isSystemShortcutsEnabled() const
{
    return settings->isSystemShortcutsEnabled();
}

// E.g. "CTRL" and "a" give "CTRL+a"; "CTRL" and "A" give "SHIFT+CTRL+A", the capital adding the
// Shift modifier.
QString MSettingsDialog::hotKeyText(const QString &modifier, const QString &key)
{
    QString text = modifier + QLatin1Char('+') + key;
    if (isCapitalLetter(key))
        text.prepend(QStringLiteral("SHIFT+"));
    return text;
}

// The old text is the store's, the new one the form's. The shortcut is unregistered and set to the
// new sequence before its validity is known.
void MSettingsDialog::resetHotKeys()
{
    const QString oldText = hotKeyText(settings->rapidCallModifier(), settings->rapidCallKey());
    const QString newText = hotKeyText(form()->cbRapidCallModifier->currentText(), form()->leRapidCallKey->text());

    logLine(UNQL::LOG_INFO, Q_FUNC_INFO, QStringLiteral("Unregistering rapid CALL shortcut..."));
    const bool unregistered = rapidCallShortcut->unregister();
    logLine(UNQL::LOG_INFO, Q_FUNC_INFO,
            QStringLiteral("Rapid CALL shortcut unregistration %1").arg(unregistered ? "succeded" : "failed"));
    logLine(UNQL::LOG_INFO, Q_FUNC_INFO, QStringLiteral("Updating rapid CALL shortcut to %1").arg(newText));
    rapidCallShortcut->setShortcut(QKeySequence(newText, QKeySequence::NativeText));

    QString invalid;
    // A key that gives an empty sequence is invalid; an empty key field is not, and leaves no
    // shortcut.
    if (!form()->leRapidCallKey->text().isEmpty() && rapidCallShortcut->shortcut().isEmpty())
        invalid += form()->lblRapidCall->text() + QLatin1Char('\n');

    // On an invalid key the form shows the store's values again and the old sequence is set back,
    // so the store then receives its own values unchanged.
    if (!invalid.isEmpty()) {
        logLine(UNQL::LOG_WARNING, Q_FUNC_INFO,
                QStringLiteral("Cannot change settings due to these invalid shortcuts: %1").arg(invalid));
        prompts.information(this, tr("Tasti di scelta rapida non validi"),
                            tr("I seguenti tasti di scelta rapida non sono validi o non è stato possibile registrarli "
                               "sul sistema: \n\n%1\nVerranno ripristinati i valori precedenti.")
                                .arg(invalid));
        showRapidCallKeyInForce();
        rapidCallShortcut->setShortcut(QKeySequence(oldText, QKeySequence::NativeText));
    }

    settings->setRapidCallHotKey(form()->cbRapidCallModifier->currentText(), form()->leRapidCallKey->text());
}

// ---------------------------------------------------------------------------
// Values in force and setters: the store's

MctiConfig MSettingsDialog::getConfig() const
{
    // Like the other getters below, it reads the store, not the form's widgets: entries not yet
    // confirmed with OK are never seen here.
    return settings->getConfig();
}

int MSettingsDialog::getLanguageId() const
{
    return settings->getLanguageId();
}

QString MSettingsDialog::getMUsername() const
{
    return settings->getMUsername();
}

QString MSettingsDialog::getMPassword() const
{
    return settings->getMPassword();
}

QString MSettingsDialog::getMAddress() const
{
    return settings->getMAddress();
}

QString MSettingsDialog::getSipRegistrarAddress() const
{
    return settings->getSipRegistrarAddress();
}

QString MSettingsDialog::getSipProxyAddress() const
{
    return settings->getSipProxyAddress();
}

quint16 MSettingsDialog::getClientApiServerLocalPort() const
{
    return settings->getClientApiServerLocalPort();
}

int MSettingsDialog::getChatKeepAliveSendIntervalSecs() const
{
    return settings->getChatKeepAliveSendIntervalSecs();
}

MctiConfig::MCdrFilterFlags MSettingsDialog::getCdrFilterValue() const
{
    return settings->getCdrFilterValue();
}

bool MSettingsDialog::isStartMinimizedSet() const
{
    return settings->isStartMinimizedSet();
}

bool MSettingsDialog::isOutlookImportRequested() const
{
    return settings->isOutlookImportRequested();
}

bool MSettingsDialog::isCheckUpdatesAtStartupEnabled() const
{
    return settings->isCheckUpdatesAtStartupEnabled();
}

bool MSettingsDialog::isPopupCallEnabled() const
{
    return settings->isPopupCallEnabled();
}

bool MSettingsDialog::isExtenActionsEnabled() const
{
    return settings->isExtenActionsEnabled();
}

bool MSettingsDialog::isOutboundActionsEnabled() const
{
    return settings->isOutboundActionsEnabled();
}

bool MSettingsDialog::isC2cActionsEnabled() const
{
    return settings->isC2cActionsEnabled();
}

bool MSettingsDialog::isPauseOnLogoffRequired() const
{
    return settings->isPauseOnLogoffRequired();
}

bool MSettingsDialog::isPauseOnInQueueCallRequired() const
{
    return settings->isPauseOnInQueueCallRequired();
}

int MSettingsDialog::checkUpdatesTimeoutMinutes() const
{
    return settings->checkUpdatesTimeoutMinutes();
}

int MSettingsDialog::getMaxCdrViewDays() const
{
    return settings->getMaxCdrViewDays();
}

bool MSettingsDialog::isCtilibMessagesDumpEnabled() const
{
    return settings->isCtilibMessagesDumpEnabled();
}

bool MSettingsDialog::isVisuallyImpaired() const
{
    return settings->isVisuallyImpaired();
}

bool MSettingsDialog::isPlayTonesEnabled() const
{
    return settings->isPlayTonesEnabled();
}

bool MSettingsDialog::isSlimMode() const
{
    return settings->isSlimMode();
}

bool MSettingsDialog::isKeyPadVisible() const
{
    return settings->isKeyPadVisible();
}

bool MSettingsDialog::isVolumesFrameVisible() const
{
    return settings->isVolumesFrameVisible();
}

bool MSettingsDialog::isQCallsCountVisible() const
{
    return settings->isQCallsCountVisible();
}

bool MSettingsDialog::isFuncButtonsFrameVisible() const
{
    return settings->isFuncButtonsFrameVisible();
}

QPoint MSettingsDialog::getSavedPosition() const
{
    return settings->getSavedPosition();
}

int MSettingsDialog::getSavedWidth() const
{
    return settings->getSavedWidth();
}

int MSettingsDialog::getSavedHeigth() const
{
    return settings->getSavedHeigth();
}

bool MSettingsDialog::isLayoutLocked() const
{
    return settings->isLayoutLocked();
}

bool MSettingsDialog::isContactFavourite(const QString &contact) const
{
    return settings->isContactFavourite(contact);
}

QList<int> MSettingsDialog::getAnswCallsTimeThresholdList()
{
    return settings->getAnswCallsTimeThresholdList();
}

QList<int> MSettingsDialog::getLostCallsTimeThresholdList()
{
    return settings->getLostCallsTimeThresholdList();
}

QString MSettingsDialog::getLastReportFileName() const
{
    return settings->getLastReportFileName();
}

CTILIB::PeriodType MSettingsDialog::getLastReportPeriod() const
{
    return settings->getLastReportPeriod();
}

void MSettingsDialog::savePos(int x, int y)
{
    // Like the setters that follow, it writes through the store; the form is not touched.
    settings->savePos(x, y);
}

void MSettingsDialog::saveDimension(int w, int h)
{
    settings->saveDimension(w, h);
}

void MSettingsDialog::setSlimMode(bool on)
{
    settings->setSlimMode(on);
}

void MSettingsDialog::setKeyPadVisible(bool on)
{
    settings->setKeyPadVisible(on);
}

void MSettingsDialog::setVolumesVisible(bool on)
{
    settings->setVolumesVisible(on);
}

void MSettingsDialog::setQCallsCountVisible(bool on)
{
    settings->setQCallsCountVisible(on);
}

void MSettingsDialog::setFuncButtonsVisible(bool on)
{
    settings->setFuncButtonsVisible(on);
}

void MSettingsDialog::setVisuallyImpaired(bool on)
{
    settings->setVisuallyImpaired(on);
}

void MSettingsDialog::setPlayTonesEnabled(bool on)
{
    settings->setPlayTonesEnabled(on);
}

void MSettingsDialog::setCdrFilterValue(MctiConfig::MCdrFilterFlags flags)
{
    settings->setCdrFilterValue(flags);
}

void MSettingsDialog::setCtiUsername(QString username)
{
    settings->setCtiUsername(username);
}

void MSettingsDialog::setCtiPassword(QString password)
{
    settings->setCtiPassword(password);
}

void MSettingsDialog::setSupervisorMode(bool on)
{
    settings->setSupervisorMode(on);
}

void MSettingsDialog::setPauseSettingsEnabled(bool on)
{
    settings->setPauseSettingsEnabled(on);
}

void MSettingsDialog::addFavourites(QString contact)
{
    settings->addFavourites(contact);
}

void MSettingsDialog::removeFavourites(QString contact)
{
    settings->removeFavourites(contact);
}

void MSettingsDialog::updateFavouritesList()
{
    settings->updateFavouritesList();
}

void MSettingsDialog::saveLayouts(QByteArray mainState, QByteArray linesState)
{
    settings->saveLayouts(mainState, linesState);
}

void MSettingsDialog::saveTablesHeaders(QByteArray fav, QByteArray ext, QByteArray cont, QByteArray cdr)
{
    settings->saveTablesHeaders(fav, ext, cont, cdr);
}

void MSettingsDialog::saveLayoutsLock(bool locked)
{
    settings->saveLayoutsLock(locked);
}

void MSettingsDialog::saveReportParameters(CTILIB::PeriodType period, QList<int> answered, QList<int> lost,
                                           QString file)
{
    settings->saveReportParameters(period, answered, lost, file);
}

// ---------------------------------------------------------------------------
// Layouts of the main window

void MSettingsDialog::restoreLayouts(QSplitter *mainSplitter, QSplitter *linesSplitter)
{
    // A splitter that is null is skipped; the other is still restored.
    const QByteArray mainState = settings->savedLayoutState(QStringLiteral("mainSplitterState"));
    const QByteArray linesState = settings->savedLayoutState(QStringLiteral("linesSplitterState"));
    if (mainSplitter)
        mainSplitter->restoreState(mainState);
    if (linesSplitter)
        linesSplitter->restoreState(linesState);
}

// The view is found by its object name; a null view or an unknown name returns false without
// touching its header.
bool MSettingsDialog::restoreTableHeaders(QTreeView *view)
{
    if (!view)
        return false;
    static const struct {
        const char *view;
        const char *key;
    } keys[] = {{"tvFavourites", "favTabState"},
                {"tvExtensions", "extTabState"},
                {"tvContacts", "contTabState"},
                {"tvCdr", "cdrTabState"}};
    QString key;
    for (const auto &entry : keys) {
        if (view->objectName() == QLatin1String(entry.view))
            key = QLatin1String(entry.key);
    }
    if (key.isEmpty())
        return false;

    const QByteArray state = settings->savedLayoutState(key);

    QHeaderView *header = view->header();
    const int columns = header->count();
    qDebug() << "table col count:" << columns;
    // The header's state is kept first, so a saved state that fails or changes the column count
    // can be undone; e.g. five columns becoming six counts as a failure.
    const QByteArray kept = header->saveState();
    const bool restored = header->restoreState(state);
    qDebug() << "restored table col count:" << header->count();
    if (restored && header->count() == columns) {
        qDebug() << "Tab Header restored";
        return true;
    }

    logLine(UNQL::LOG_WARNING, Q_FUNC_INFO,
            QStringLiteral("Failed to restore %1 header, reverting changes...").arg(key));
    const bool reverted = header->restoreState(kept);
    if (!reverted)
        logLine(UNQL::LOG_CRITICAL, Q_FUNC_INFO,
                QStringLiteral("Unable to revert %1 header state, bad things can happen...").arg(key));
    // True when the header stands either restored or back as it was; false only when even the kept
    // state could not be set back.
    return reverted;
}

// Both pause boxes follow the store's flag; it reads ui directly, so it is called only with a
// form.
void MSettingsDialog::applyPauseSettingsEnabled()
{
    ui->chkPauseOnLogoff->setEnabled(settings->isPauseSettingsEnabled());
    ui->chkPauseOnQueueAnswer->setEnabled(settings->isPauseSettingsEnabled());
}

// Shows the rapid-call modifier and key in force (the first modifier when the
// stored one is not offered).
void MSettingsDialog::showRapidCallKeyInForce()
{
    // A stored modifier not offered (-1 from findText()) shows the first one; the key text is
    // shown as stored.
    const int modifier = form()->cbRapidCallModifier->findText(settings->rapidCallModifier());
    form()->cbRapidCallModifier->setCurrentIndex(modifier < 0 ? 0 : modifier);
    form()->leRapidCallKey->setText(settings->rapidCallKey());
}
