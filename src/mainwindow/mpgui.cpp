#include "mpgui.h"

#include "messaging/chatextensiondirectory.h"

#include "base/crashhandler.h"
#include "base/globallogger.h"
#include "base/programoutput.h"
#include "callsview/calllines.h"
#include "cocoawrapper.h"
#include "ctilib.h"
#include "directoryview/directorypanel.h"
#include "formscrollarea.h"
#include "framework/interfacelanguage.h"
#include "framework/promptservice.h"
#include "media/mediamodule.h"
#include "messagingview/messagingpanel.h"
#include "queuesview/queuescontroller.h"
#include "session/pbxsession.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"
#include "settingsview/msettingsdialog.h"
#include "updater/updatescheduler.h"
#include "widgets/afterfirstpaint.h"
#include "widgets/lazyiconengine.h"
#include "widgets/ownedwindow.h"
#include "widgets/platformaccessibility.h"

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDebug>
#include <QDir>

#include <QMovie>
#include <QTranslator>
#include <QVector>

MPGui::MPGui(const MctiConfig &config, QWidget *parent, Qt::WindowFlags flags)
    // The forms' widget pointers start null: the pages' stay so until built.
    : QMainWindow(parent, flags), Ui::wdgVeloraPhone(), Ui::FavouritesPage(), Ui::ContactsPage(), Ui::CdrPage(),
      carriedRecentNumbers(config.recentNumbers), tabAnimTimer(this)
{
    // Before the readers below start: the bridge may fork the process
    // (widgets/platformaccessibility.h), which must not happen while they
    // allocate.
    PlatformAccessibility::bringUp();

    // Icons decode their pictures when first shown (most never are at start);
    // the window's own icon, which the window system gets when the window is
    // shown, is read meanwhile on a worker.
    LazyIconEngine::install();
    LazyIconEngine::readAhead(MainWindowIcons::appIconFile());
    // So are the pictures that a session's start shows first (the connected
    // led, the services' buttons, the tray's icon, the notice's close
    // button): the start's turn finds them ready. A rebranded tray icon is
    // another file, read when first shown.
    for (const QString &file :
         {QStringLiteral(":/images/led_green.png"), QStringLiteral(":/images/redirect_off.png"),
          QStringLiteral(":/images/dnd_off_btn.png"), QStringLiteral(":/images/mailEmpty.png"),
          QStringLiteral(":/images/dualRingRed.png"), QStringLiteral(":/images/msp_on.png"),
          QStringLiteral(":/images/conference_on.png"), QStringLiteral(":/images/bookingcancel.png"),
          QStringLiteral(":/images/mctiRegistered.png"), QStringLiteral(":/images/mctiUnregisteredIcon.png")})
        LazyIconEngine::readAhead(file);

    if (MSETTINGS::getFontSizeIncrement() > 0)
        setProperty("incrsize", MSETTINGS::getFontSizeIncrement());

    // The background picture, read beside the construction.
    background.startLoading();

    windowTitleText = MSETTINGS::getLongApplicationName();
    clipboard = QGuiApplication::clipboard();

    translator = new QTranslator(this);
    qtTranslator = new QTranslator(this);
    completer = new QCompleter(this);

    tabAnimTimer.setObjectName(QStringLiteral("tabAnimTimer"));
    tabAnimTimer.setInterval(750);

    loaderMovie = new QMovie(QStringLiteral(":/images/loader.gif"), QByteArray());

    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<SessionRules::SessionStart>();
    qRegisterMetaType<SessionRules::DisconnectReason>();

    connect(this, &MPGui::sigWindowStateChanged, this, &MPGui::onWindowStateChanged);

    initLogger(MSETTINGS::getShortApplicationName(), MSETTINGS::getSettingsDirPath(), nullptr);

    // The record seeds the settings store, which every later reader asks; the
    // dialog is only the form over it.
    settingsStore = new MSettingsStore(config, this);
    settingsDialog = new MSettingsDialog(*settingsStore, this, prompts(), nullptr);
    // It opens over the window, and above it (it is modal).
    OwnedWindow::attach(settingsDialog, this);
    connect(this, &MPGui::sigAboutToExit, settingsDialog, &MSettingsDialog::reject);
    connect(settingsDialog, &MSettingsDialog::sigCopy2CallToggled, this, &MPGui::onCopy2CallToggled,
            Qt::UniqueConnection);
    // Failed writes are told once the window shows; those made until then
    // (the start-up values written above among them) wait in the store.
    connect(settingsStore, &MSettingsStore::saveFailed, this, &MPGui::tellSaveFailures);
    connect(this, &MPGui::sigAboutToExit, this, [this] { saveFailuresTellable = false; });

    // The subsystems that need no form.
    session = new PbxSession(this);
    connect(session, &PbxSession::reconnectDue, this, &MPGui::reconnectToM);
    connect(session, &PbxSession::identitiesDue, this, &MPGui::refreshIdentities);
    connect(session, &PbxSession::periodicDataDue, this, &MPGui::refreshPeriodicData);
    connect(session, &PbxSession::started, this, &MPGui::onSessionStarted);
    connect(session, &PbxSession::ended, this, &MPGui::onSessionEnded);
    connect(session, &PbxSession::firmwareRefused, this, &MPGui::onFirmwareRefused);
    updates = new UpdateScheduler(*session, *settingsStore, this);
    connect(updates, &UpdateScheduler::checkUpdatesDue, this, &MPGui::checkUpdates);
    connect(updates, &UpdateScheduler::rebrandingDue, this, &MPGui::refreshRebrandingPack);

    cocoaWrapper mac;
    const bool micGranted = mac.isMicrophoneAccessGranted();
    qDebug() << "On mac the mic access is granted: " << (micGranted ? "true" : "false");
    if (!micGranted)
        mac.requestMicrophoneAccess();
}

void MPGui::initLogger(const QString &name, const QString &dir, WriterConfig *config)
{
    if (logger)
        return;

    static WriterConfig builtIn;
    builtIn.maxFileSize = 100000;
    builtIn.maxFileNum = 2;
    builtIn.writerFlushSecs = 10;
    builtIn.maxMessageNum = 3;

    UniqLogger *ul = UniqLogger::instance(name, 0);
    ul->setEncasingChars(QLatin1Char('['), QLatin1Char(']'));
    ul->setSpacingChar(QLatin1Char(' '));
    ul->setTimeStampFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));

    int status = UniqLogger::DEFAULT_OK;
    logger = ul->createFileLogger(QStringLiteral("MPHONE"), dir + QStringLiteral("mphone.log"),
                                  config ? *config : builtIn, status);
    if (!logger) {
        qCritical() << Q_FUNC_INFO << "Failed to create MPGui logger!!!";
        return;
    }
    logger->setVerbosityAcceptedLevel(UNQL::LOG_DBG);
    // The crash handler writes to the log from the moment the log exists.
    CrashHandler::setLogTarget(logger->fileDescriptor(), logger->moduleName(), MSETTINGS::getLongApplicationName(),
                               MSETTINGS::getApplicationVersion());
    // A media module that cannot be opened says why in the log.
    DesklineMedia::setLogSink([](const QString &line) { logLine(UNQL::LOG_CRITICAL) << line; });
    *logger << UNQL::LOG_INFO << Q_FUNC_INFO << "Starting" << MSETTINGS::getLongApplicationName() << "v."
            << MSETTINGS::getApplicationVersion() << " - Logger initialization." << UNQL::eom;
    // What the start-up said before the log existed.
    ProgramOutput::logOpened();
    logger->flush();
}

void MPGui::start()
{
    initMctiLib();
    if (settingsDialog) {
        onLanguageChangeRequested(settingsStore->getLanguageId());
        settingsDialog->init();
    }
    if (!ctiLib || !settingsDialog)
        return;

    setupGuiLayout();

    // The views take their saved columns (those of the pages built later
    // when they come).
    directory->showModels();

    // The window system's window, still hidden: where the platform knows
    // the frame before the window is shown, the placement below counts it.
    create();
    // The form as the window shows it, sized as a switch of view sizes it.
    if (!isMaximized() && !isMinimized())
        takeFormSize();
    // Where and as large as the last quit left it, on a screen that shows it,
    // before the window is shown: a window manager answers a size asked of a
    // shown window later, after its answer to the size it was shown with.
    if (settingsStore->hasSavedGeometry())
        placeWindow(QRect(settingsStore->getSavedPosition(),
                          QSize(settingsStore->getSavedWidth(), settingsStore->getSavedHeigth())));
    else
        placeWindow(QRect());
    show();
    saveFailuresTellable = true;
    tellSaveFailures();

    setupUpdates();

    // What the first frame does not show waits until the window is on
    // screen, after its first paint: the call-history filter (opened only
    // from the call-history page; the log-in finds it made), the chat
    // history store, then the log-in with the TLS library and the PBX's
    // certificate authorities it needs (loaded on a worker while the log-in
    // is prepared, as are the local API's certificate and key, which need
    // the TLS library too), then the tab pages not shown yet, one per turn of
    // the event loop while the PBX answers.
    GuiUtils::runAfterFirstPaint(this, [this] {
        // The window system's frame is known by now: the whole frame keeps
        // to the screen.
        placeAgain();
        directory->createCdrFilter();
        logLine(UNQL::LOG_INFO) << "void MPGui::start()"
                                << QStringLiteral("Open mphone db connection for username %1 and pbx address %2")
                                       .arg(settingsStore->getMUsername(), settingsStore->getMAddress());
        messaging->openChatDb(MSETTINGS::getSettingsDirPath() + QStringLiteral("/chat.db"),
                              settingsStore->getMUsername(), settingsStore->getMAddress());
        session->startTrustLoading();
        startReadingApiCredentials();
        connectToM();
        // From the turn after the next one, which still has the window's
        // showing to finish.
        QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { pages->buildLater(); }); });
    });
}

void MPGui::tellSaveFailures()
{
    if (!saveFailuresTellable)
        return;
    const QString file = QDir::toNativeSeparators(MSETTINGS::getSettingsConfigFile());
    for (const MSettingsStore::SaveFailure failure : settingsStore->takeSaveFailures()) {
        if (failure == MSettingsStore::SaveFailure::Favourites)
            postSaveFailure(
                tr("Non è stato possibile salvare i preferiti nel file:\n%1\nI preferiti restano come erano.")
                    .arg(file));
        else if (failure == MSettingsStore::SaveFailure::Unreadable)
            postSaveFailure(tr("Non è possibile leggere il file delle impostazioni:\n%1\nSono in uso le impostazioni "
                               "predefinite e le modifiche non saranno conservate.")
                                .arg(file));
        else
            postSaveFailure(tr("Non è stato possibile salvare le impostazioni nel file:\n%1\nLe modifiche non saranno "
                               "conservate alla chiusura.")
                                .arg(file));
    }
    if (!messaging)
        return;
    postFileFailure(messaging->takeChatHistoryUnavailable(),
                    tr("Non è stato possibile aprire la cronologia della chat nel file:\n%1\nLa cartella "
                       "temporanea non può contenere la sua copia di lavoro: i messaggi di questa sessione non "
                       "saranno conservati."));
    postFileFailure(messaging->takeChatHistorySaveFailure(),
                    tr("Non è stato possibile salvare la cronologia della chat nel file:\n%1\nI messaggi restano "
                       "conservati e saranno salvati al prossimo avvio."));
    postFileFailure(messaging->takeChatHistoryFull(),
                    tr("Non è stato possibile salvare la cronologia della chat nel file:\n%1\nNé la cartella "
                       "temporanea né quella del file hanno spazio: i nuovi messaggi andranno persi se non si "
                       "libera spazio prima della chiusura."));
    postFileFailure(messaging->takeChatHistoryLocked(),
                    tr("Non è stato possibile salvare la cronologia della chat nel file:\n%1\nUn altro programma "
                       "tiene bloccata la sua cartella: i nuovi messaggi andranno persi se non la libera prima "
                       "della chiusura."));
    const QStringList lostEarlier = lostChatTexts(
        messaging->takeChatMessagesLostEarlier(), messaging->chatHistoryFile(),
        tr("Alla chiusura precedente non è stato possibile salvare la cronologia della chat nel file:\n%1\n%2 "
           "messaggi ricevuti mentre il disco era pieno sono andati persi."),
        tr("Alla chiusura precedente non è stato possibile salvare la cronologia della chat nel file:\n%1\n%2 "
           "messaggi ricevuti mentre un altro programma ne teneva bloccata la cartella sono andati persi."));
    for (const QString &text : lostEarlier)
        postSaveFailure(text);
}

void MPGui::postSaveFailure(const QString &text)
{
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Warning;
    msg.title = MSETTINGS::getLongApplicationName();
    msg.text = text;
    msg.buttons = QMessageBox::Ok;
    // A write may fail inside a delivery (the PBX's, the engine's): the box
    // waits for it to return, and is dropped if the quit came first.
    prompts().post(this, msg.title + QLatin1Char('\n') + msg.text, [this, msg] {
        if (saveFailuresTellable)
            prompts().message(this, msg);
    });
}

void MPGui::postFileFailure(const QString &file, const QString &text)
{
    if (!file.isEmpty())
        postSaveFailure(text.arg(QDir::toNativeSeparators(file)));
}

QStringList MPGui::lostChatTexts(const ChatLostRows &lost, const QString &file, const QString &noRoom,
                                 const QString &lockTaken)
{
    const QString native = QDir::toNativeSeparators(file);
    QStringList texts;
    if (lost.noRoom > 0)
        texts << noRoom.arg(native).arg(lost.noRoom);
    if (lost.lockTaken > 0)
        texts << lockTaken.arg(native).arg(lost.lockTaken);
    return texts;
}

void MPGui::onLanguageChangeRequested(int language)
{
    if (!translator)
        return;
    // Qt's texts and the dates follow every language, Italian included.
    if (!InterfaceLanguage::apply(language, *qtTranslator))
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Qt's own translation not found for language" << language;
    QString file;
    if (language == 1)
        file = QStringLiteral(":/languages/english.qm");
    else if (language == 2)
        file = QStringLiteral(":/languages/spanish.qm");
    else
        return;
    if (translator->load(file)) {
        QCoreApplication::installTranslator(translator);
        if (settingsDialog)
            settingsDialog->retranslateUi();
    }
}

// ---------------------------------------------------------------- views of the subsystems

DlgRedirect *MPGui::redirectDialog() const
{
    return messaging ? messaging->redirectDialog() : nullptr;
}

DlgContactEdit *MPGui::contactEditDialog() const
{
    return directory ? directory->contactEditDialog() : nullptr;
}

int MPGui::listRowHeight() const
{
    return directory ? directory->listRowHeight() : 32;
}

bool MPGui::isSessionUp() const
{
    return session->isUp();
}

int MPGui::currentQueueRole() const
{
    return queues ? queues->currentQueueRole() : SessionRules::QueueRoleNone;
}

quint32 MPGui::currentPbxCapabilities() const
{
    return session->capabilities();
}

QString MPGui::currentTenant() const
{
    return session->tenant();
}

MspMainWidget *MPGui::supervisorPanelWidget() const
{
    return queues ? queues->supervisorPanelWidget() : nullptr;
}
