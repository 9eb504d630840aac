// The main window's layout: the form turned into the working window, its
// initial state, the product name and title, and the signal wiring of the
// form, the settings dialog, the tray icon and the timers.
#include "mpgui.h"
#include "mpgui_callshost.h"
#include "session/pbxsession.h"

#include "widgets/balloonboard.h"
#include "widgets/keyboardhome.h"

#include "base/globallogger.h"
#include "calls/callcontroller.h"
#include "callsview/calllines.h"
#include "callsview/rapidcall.h"
#include "ctilib.h"
#include "directoryview/directoryactions.h"
#include "directoryview/directorycalllookup.h"
#include "directoryview/directorypanel.h"
#include "formscrollarea.h"
#include "framework/clock.h"
#include "framework/promptservice.h"
#include "messagingview/messagingpanel.h"
#include "phone/mpengine.h"
#include "phone/phonebackends.h"
#include "queuesview/queuescontroller.h"
#include "settings/msettings.h"
#include "settingsview/msettingsdialog.h"
#include "updater/updatescheduler.h"
#include "widgets/mpguiassets.h"
#include "widgets/peerlabel.h"

#include <QClipboard>
#include <QCompleter>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

namespace
{

// Keeps a label that the log-in fills as high, while empty, as its line of
// text (an empty label asks for less): the form, and the window's size a
// start measures before the log-in, stay as they are when the text comes.
// It follows the label's font, which the views change.
class LineHeightKeeper : public QObject
{
public:
    using QObject::QObject;
    void keep(QLabel *label)
    {
        label->installEventFilter(this);
        fit(label);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            fit(static_cast<QLabel *>(watched));
        return false;
    }

private:
    static void fit(QLabel *label) { label->setMinimumHeight(label->fontMetrics().height()); }
};

QString appModeDisplayName(MSETTINGS::AppMode mode)
{
    switch (mode) {
    case MSETTINGS::AppModeDeskPhone:
        return MPGui::tr("Telefono fisso");
    case MSETTINGS::AppModeSoftphone:
        return MPGui::tr("Softphone");
    default:
        return MPGui::tr("CTI");
    }
}

} // namespace

void MPGui::setupGuiLayout()
{
    // Title bar with close and minimise buttons, no maximise button. Set
    // before the form is built: changing the flags re-parents the window,
    // which would re-apply the style sheet to every widget of the form.
    Qt::WindowFlags windowHints = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint |
                                  Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint;
    windowHints &= ~Qt::WindowMaximizeButtonHint;
    setWindowFlags(windowHints);

    // The form and the background picture. The favourites, phone-book and
    // call-history pages are built once the window is on screen (below).
    Ui::wdgVeloraPhone::setupUi(this);
    // The form scrolls inside the window where the screen cannot hold it: it
    // is built inside its scroll area, which takes it now.
    formScrollArea->sizeByWindow();
    relinkTabArea();
    keyboardHome = new KeyboardHome(*this, *edtCallerNumber, this);
    reloadBackgroundImage();

    // The profile picture, empty, and the presence the user picks on it.
    wdgPicture->setProfilePixmap(QPixmap());
    wdgPicture->setPresenceVisible(false);
    wdgPicture->setText(QStringLiteral("?"));
    wdgPicture->setDirty();
    wdgPicture->update();
    qRegisterMetaType<CTILIB::ChatPresence>("CTILIB::ChatPresence");
    connect(wdgPicture, &wdgProfileImage::sigPresenceChanged, this, &MPGui::setPresence);

    // No sample texts.
    lblConnectedName->clear();
    lblAccountInfo->clear();
    lblNum->clear();
    lblCompany->clear();
    lblEmpty->clear();
    auto *lineHeight = new LineHeightKeeper(this);
    for (QLabel *label : {lblConnectedName, lblNum, lblCompany, lblAccountInfo})
        lineHeight->keep(label);
    edtCallerNumber->setTextMargins(5, 0, 0, 0);
    edtCallerNumber->clear();
    txtExtSearch->clear();
    // The status line's passing notice (the directory being read) takes the
    // room the line has beside its lasting texts: it never widens the window
    // (cut, it shows whole in its tool tip).
    PeerLabel::bound(lblContactsUpdating);
    horizontalLayout_4->setStretchFactor(lblContactsUpdating, 1);

    // The operating mode (the shortcuts depend on it).
    appMode = settingsStore->getSelectedAppMode();
    updateStrings();

    // Icons, actions, tray and application shortcuts, then the subsystems
    // that drive parts of the form.
    createIcons();
    createActions();
    createTrayIcon();
    createShortcuts();
    createSubsystems();
    // The pages that the window does not open on are built after its first
    // paint, or when first shown, and handed to the subsystems then.
    pages = new MainFormPages({favouritesTabWidget, contactsTabWidget, cdrTabWidget}, *this, *this, *this, this);
    connect(pages, &MainFormPages::pageBuilt, this, &MPGui::onFormPageBuilt);

    // Keypad, function buttons and volumes as last chosen; the volumes
    // always start hidden.
    keypadVisible = settingsStore->isKeyPadVisible();
    updateKeypadVisibility();
    funcButtonsVisible = settingsStore->isFuncButtonsFrameVisible();
    m_actionsShowFunctions->setChecked(funcButtonsVisible);
    buttonsFrame->setVisible(funcButtonsVisible);
    volumesVisible = false;
    updateVolumesVisibility();

    // The line area keeps the room of a line, whether one is shown or not;
    // then the window mode.
    calls->keepRoomForLines();
    if (settingsStore->isSlimMode())
        onSlimModeSelected();
    else
        onExtendedModeSelected();

    // Centred on the primary screen's available area (start() brings back
    // the place and size of the last quit once the window is shown).
    placeWindow(QRect());

    // Disconnected status line.
    lblStatusText->setText(tr("Utente: NON CONNESSO"));
    lblLedStatus->setPixmap(icons.ledGrayIcon.pixmap(MPGUI::LedSize, MPGUI::LedSize));

    // Tray tooltip, window and tray icon.
    trayIcon->setToolTip(MSETTINGS::getLongApplicationName());
    setIcon(icons.appIcon, true);

    // The call-quality bar is not shown; the keys carry no tooltips.
    pbMos->hide();
    resetServiceButtons(false);
    for (QPushButton *key : {bt0, bt1, bt2, bt3, bt4, bt5, bt6, bt7, bt8, bt9, btAst, btPound})
        key->setToolTip(QString());

    // Call handling: the line view, the call port and rapid call connect
    // the form's widgets they drive; the number field and the search boxes
    // hand the application's keys over.
    connect(edtCallerNumber, &CustomLineEdit::sigClear, this, &MPGui::clearClicked);
    connect(edtCallerNumber, &CustomLineEdit::sigShortcutRequested, this, &MPGui::onShortcutRequested);
    // The search boxes of the pages built later are connected with them.
    connect(txtExtSearch, &CustomSearchLineEdit::sigShortcutRequested, this, &MPGui::onShortcutRequested);
    // Transfers of the current call (line -1).
    CallController *calling = controller;
    connect(queuesGui, &wdgQueues::sigTransferToOperator, calling,
            [calling](const QString &number) { calling->attendedTransferCall(number); });
    connect(queuesGui, &wdgQueues::sigUTransferToOperator, calling,
            [calling](const QString &number) { calling->unattendedTransferCall(number); });
    connect(this, &MPGui::sigClosingActiveLineWidget, this, &MPGui::onActiveLineClosing);

    // Directories and call history: the panel drives the lists, their
    // searches and dates, the actions their menus and buttons (the pages built
    // later when attached); the filter's look takes the window's icons.
    DirectoryPanel *panel = directory;
    connect(panel, &DirectoryPanel::cdrFilterChanged, panel, [this](MctiConfig::MCdrFilterFlags flags) {
        directory->onCdrFilterChanged(flags, icons.cdrFilterOnIcon, icons.cdrFilterOffIcon);
    });
    connect(settingsDialog, &MSettingsDialog::sigCdrSettingsChanged, this, &MPGui::onCdrSettingsChanged,
            Qt::QueuedConnection);

    // Chat, voicemail and PBX services: the messaging panel and its chat
    // connect their buttons and the chat panel themselves.

    // Queues and supervisor panel (the controller connects its own widgets).
    connect(qscrollArea, &queueScrollArea::sigQueueScrollBarResized, queuesGui, &wdgQueues::adjustLayout);
    connect(settingsDialog, &MSettingsDialog::sigChangeThresholds, queues, &QueuesController::onSvpThresholdsChanged);

    // Main window and PBX connection.
    connect(edtCallerNumber, &CustomLineEdit::sigShowCompleter, this, &MPGui::onShowCompleterRequested);
    connect(txtExtSearch, &CustomSearchLineEdit::sigDownArrowClicked, this, &MPGui::setFocusOnTable);
    connect(tabContactsWidget, &QTabWidget::currentChanged, this, &MPGui::onCurrentTabChanged);
    // A required restart quits without asking; otherwise the user confirms.
    connect(
        settingsDialog, &MSettingsDialog::sigRestartRequested, this, [this](bool restart) { quitApplication(restart); },
        Qt::QueuedConnection);
    connect(settingsDialog, &MSettingsDialog::sigSipSettingsChanged, this, &MPGui::onSelectedAccountChanged,
            Qt::QueuedConnection);
    connect(settingsDialog, &MSettingsDialog::sigMctiServicesChanged, this, &MPGui::onMctiServicesChanged,
            Qt::QueuedConnection);
    connect(settingsDialog, &MSettingsDialog::sigUpdatesSettingsChanged, updates,
            &UpdateScheduler::startCheckUpdatesTimer, Qt::QueuedConnection);
    connect(settingsDialog, &MSettingsDialog::sigGuiLanguageChanged, this, &MPGui::onLanguageChangeRequested,
            Qt::QueuedConnection);
    connect(settingsDialog, &MSettingsDialog::sigAudioDeviceChanged, phones, &PhoneBackends::onAudioDevicesChange,
            Qt::QueuedConnection);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &MPGui::trayIconActivated);
    connect(trayIcon, &QSystemTrayIcon::messageClicked, this, &MPGui::onSystemTrayMessageClicked);
    connect(&tabAnimTimer, &QTimer::timeout, this, &MPGui::updateTabAnimIcon);

    // Call-record dates: the last days up to today.
    directory->onUpdateCdrCurrentDate();

    // Only the quit path ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    adjustWindowToTabbarWidth();

    // Started minimised: to the tray once the window has settled. Only where
    // the desktop has a tray (asked then: a desktop's panel may come up after
    // the program) to bring the window back from: elsewhere nothing would
    // show it again, and it stays shown.
    if (settingsStore->isStartMinimizedSet()) {
        QTimer::singleShot(1000, this, [this] {
            if (prompts().isSystemTrayAvailable()) {
                moveToTray();
                return;
            }
            logLine(UNQL::LOG_WARNING) << "void MPGui::setupGuiLayout()"
                                       << "Start minimised to the tray asked, but the desktop has no system tray:"
                                       << "the window stays shown";
        });
    }
    trayIcon->setVisible(QSystemTrayIcon::isSystemTrayAvailable());

    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Gui setup completed - Connections ready.";

    if (tabNotifications == 0) {
        tabAnimTimer.stop();
        setIcon(currentIconValue, true);
    }
    updateCdrIcon();
    updateChatIcon();
    edtCallerNumber->setFocus(Qt::OtherFocusReason);
}

void MPGui::createSubsystems()
{
    balloons = new BalloonBoard(this);
    createPhoneBackends();

    DirectoryPanel::Widgets directoryWidgets;
    directoryWidgets.window = this;
    directoryWidgets.tvExtensions = tvExtensions;
    directoryWidgets.txtExtSearch = txtExtSearch;
    directoryWidgets.btnSendSMS = btnSendSMS;
    directoryWidgets.lblContactsUpdating = lblContactsUpdating;
    directory = new DirectoryPanel(*settingsStore, directoryWidgets, *ctiLib, Clock::instance(), prompts(), this);
    callLookup.reset(new DirectoryCallLookup(*directory));
    QueuesController::Widgets queueWidgets;
    queueWidgets.window = this;
    queueWidgets.queuesGui = queuesGui;
    queueWidgets.qscrollArea = qscrollArea;
    queueWidgets.lblQueueCount = lblQueueCount;
    queueWidgets.lblFromPeriod = lblFromPeriod;
    queueWidgets.lblToPeriod = lblToPeriod;
    queueWidgets.btnSVP = btnSVP;
    queueWidgets.btnPauseAll = btnPauseAll;
    queueWidgets.lblQueueStatus = lblQueueStatus;
    queueWidgets.lblLedQueueStatus = lblLedQueueStatus;
    queueWidgets.queuesCountFrame = queuesCountFrame;
    queueWidgets.tabContactsWidget = tabContactsWidget;
    queueWidgets.queueTabWidget = queueTabWidget;
    queueWidgets.reportAction = reportAction;
    queueWidgets.pauseAllAction = pauseAllAction;
    queueWidgets.showQCallsCountAction = m_actionsShowQCallsCount;
    // Room for every tab from the start, the queue tab included, which the
    // controller takes out until a queue member logs in: the window keeps
    // its width when the tab comes back.
    tabContactsWidget->tabBar()->ensurePolished();
    adjustWindowToTabbarWidth();
    // The queues' data and the supervisor panel read the directory's
    // extension records; the directory tells them what changed.
    queues = new QueuesController(*ctiLib, *session, *settingsStore, *directory->extensionMap(), queueWidgets, icons,
                                  prompts(), this);
    connect(queues, &QueuesController::pauseStateChanged, this, &MPGui::setQueuePauseState);
    connect(directory, &DirectoryPanel::operatorStatusChanged, queues, &QueuesController::onOperatorStatusChanged);
    // Queued: the supervisor panel's tables are laid out again in an event-loop
    // turn of their own, not in the one that swapped the extension list in.
    connect(directory, &DirectoryPanel::extenListRebuilt, queues, &QueuesController::onExtenListRebuilt,
            Qt::QueuedConnection);

    // Call handling asks the directory about numbers and the queues about
    // queue calls: made once they exist.
    createCallHandling();
    createDirectoryActions();

    createMessaging();
    connect(messaging, &MessagingPanel::servicesShownChanged, this, &MPGui::updateTrayIcon);

    // Rapid call and copy-to-call.
    createRapidCall();
    // Numbers dropped on the window as text are dialled.
    setAcceptDrops(true);
    completer->setModel(rapid->recentNumbers());
    edtCallerNumber->setCompleter(completer);

    // The session reaches each of them in this order.
    connect(this, &MPGui::sigSessionStarted, messaging, &MessagingPanel::onSessionStarted);
    connect(this, &MPGui::sigSessionStarted, directory, &DirectoryPanel::onSessionStarted);
    connect(this, &MPGui::sigSessionEnded, directory, &DirectoryPanel::onSessionEnded);
    connect(this, &MPGui::sigSessionEnded, messaging, &MessagingPanel::onSessionEnded);
    // Their dialogs close when the session ends and when the program quits.
    for (auto hubSignal : {&MPGui::sigDisconnected, &MPGui::sigAboutToExit}) {
        connect(this, hubSignal, directory, &DirectoryPanel::closeDialogs);
        connect(this, hubSignal, messaging, &MessagingPanel::closeDialogs);
    }
}

void MPGui::adjustWindowToTabbarWidth()
{
    const int wanted = tabContactsWidget->tabBar()->sizeHint().width();
    if (tabContactsWidget->minimumWidth() < wanted)
        tabContactsWidget->setMinimumWidth(wanted);
}

void MPGui::updateStrings()
{
    const QString path = MPGUI::rebrandedFilePath(QStringLiteral("desktopProductName"), QString());
    MSETTINGS::setLongApplicationName(MPGUI::readProductNameFile(path));

    // The mode in force: a mode chosen in the settings but not yet applied
    // (it needs a restart) does not show.
    windowTitleText = MSETTINGS::getLongApplicationName() + QLatin1Char(' ') + appModeDisplayName(appMode);
    setWindowTitle(windowTitleText);
}

void MPGui::setFocusOnTable()
{
    QObject *source = sender();
    if (source == txtExtSearch)
        tvExtensions->setFocus(Qt::TabFocusReason);
    else if (source == txtContactsSearch)
        tvContacts->setFocus(Qt::TabFocusReason);
    else if (source == txtCdrSearch)
        tvCdr->setFocus(Qt::TabFocusReason);
}

void MPGui::onCurrentTabChanged(int index)
{
    if (index < 0)
        return;
    if (index == tabContactsWidget->indexOf(cdrTabWidget)) {
        tabNotifications &= ~1;
        updateCdrIcon();
    } else if (index == tabContactsWidget->indexOf(chatTabWidget)) {
        updateChatIcon();
    }
}

void MPGui::onActionNumberToneChanged(bool on)
{
    if (settingsDialog)
        settingsStore->setPlayTonesEnabled(on);
    edtCallerNumber->onActionNumberToneChanged(on);
}
