// Log-in to the simulated PBX and the steps after it: firmware gate,
// connection facts, capability-driven buttons, refresh timers, the first data
// asked for, and the connected look of the window.
#include "apiserver/clientapiserver.h"
#include "directoryview/directorypanel.h"
#include "directoryview/wdgcdrfilter.h"
#include "queuesview/mspmainwidget.h"
#include "queuesview/queuescontroller.h"
#include "queuesview/wdgqueues.h"
#include "scriptedprompts.h"
#include "session/pbxsession.h"
#include "sessionfixture.h"
#include "settings/msettingschange.h"
#include "settings/msettingsstore.h"
#include "testmain.h"
#include "ui_wdgveloraphone.h" // the main window's form, generated for this test
#include "widgets/wdgprofileimage.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>

using namespace sessiontest;

// Each private slot runs as one QtTest test; a slot ending in _data fills the table that the slot
// of the same name without the suffix reads through QFETCH, so that test runs once for every row
// the table adds.
class TestSessionLogin : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every test function, so the 1 ms refresh second set by
    // refreshesRepeat cannot carry over and turn the next test's 90 s periods into 90 ms; 1000 is
    // the normal millisecond count for one second.
    void cleanup() { setRefreshSecondMs(1000); }
    void connectedState();
    void loginStartsOnceTheWindowHasPainted();
    void firstDataRequested();
    void refreshesRepeat();
    void tenantSentToThePbx_data();
    void tenantSentToThePbx();
    void capabilities_data();
    void capabilities();
    void keepAliveRule_data();
    void keepAliveRule();
    void zeroRefreshPeriodsUseDefaults();
    void firmwareGate_data();
    void firmwareGate();
    void declinedQuitAfterOldFirmwareLogsOut();
    void secondLoginKeepsApiServerAndRenewsPanel();
    void panelBuiltWhenFirstOpened();
    void profileInitialAndRing_data();
    void profileInitialAndRing();
    void titleShowsTheModeInForce();
    void windowKeepsItsWidthAtLogin();
    void queueGroupFilterByFirmware_data();
    void queueGroupFilterByFirmware();
};

// The default user logs in, then the session-start signal's payload, the status texts, the connect
// and disconnect actions, the dial controls, the supervisor panel and the tray balloon are checked
// against what the simulated PBX sent.
void TestSessionLogin::connectedState()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    // The spy is attached before the log-in so that the single emission made during it is
    // recorded.
    QSignalSpy started(&w, &MPGui::sigSessionStarted);
    QVERIFY(startAndLogin(w));

    // The subsystems heard what the PBX allows.
    QCOMPARE(started.count(), 1);
    // Reads the first argument of the first emission out of its QVariant, which requires
    // SessionStart to be known to Qt's metatype system.
    const auto session = started.at(0).at(0).value<SessionRules::SessionStart>();
    QCOMPARE(session.capabilities, f.sim->data().capabilities);
    QCOMPARE(session.queueRole, int(SessionRules::QueueRoleSupervisor));
    QCOMPARE(session.mode, MSETTINGS::AppModeCtiOnly);
    QCOMPARE(session.firmware, f.sim->data().firmwareVersion);

    QCOMPARE(w.currentQueueRole(), 2); // "demo" is a supervisor
    QCOMPARE(w.currentPbxCapabilities(), f.sim->data().capabilities);
    QVERIFY(w.windowTitle().startsWith(MSETTINGS::getLongApplicationName()));
    QCOMPARE(w.windowTitle(), w.getWindowTitleText());
    // The labels are compared with their literal Italian text, so any change to the window's
    // wording must be repeated here.
    QCOMPARE(widgetOf<QLabel>(w, "lblStatusText")->text(), QStringLiteral("Utente: CONNESSO"));
    QCOMPARE(widgetOf<QLabel>(w, "lblQueueStatus")->text(), QStringLiteral("Stato Code: N/D"));
    QVERIFY(!widgetOf<QLabel>(w, "lblLedStatus")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(widgetOf<QLabel>(w, "lblLedStatus")->pixmap(Qt::ReturnByValue).size(), QSize(18, 18));
    // Actions are found by their visible text with %1 filled by "PBX", so a change to the menu
    // wording breaks these lookups.
    QVERIFY(!actionWithText(w, tr("&Connetti a %1").arg("PBX"))->isEnabled());
    QVERIFY(actionWithText(w, tr("&Disconnetti da %1").arg("PBX"))->isEnabled());
    // CTI-only mode can dial.
    QVERIFY(widgetOf<QWidget>(w, "edtCallerNumber")->isEnabled());
    QVERIFY(widgetOf<QWidget>(w, "btnStartAudioCall")->isEnabled());

    // The local API server runs for every mode; the queues' data for
    // operators and supervisors; the supervisor panel is built when the
    // supervisor first opens it.
    QVERIFY(w.localApiServer());
    QVERIFY(w.queuesController()->queueData().isSessionRunning());
    // No panel exists right after the log-in; it first appears when the button is clicked on the
    // next line.
    QVERIFY(!w.supervisorPanelWidget());
    widgetOf<QPushButton>(w, "btnSVP")->click();
    QVERIFY(w.supervisorPanelWidget());
    QVERIFY(w.supervisorPanelWidget()->isVisible());
    QCOMPARE(w.supervisorPanelWidget()->windowTitle(), QStringLiteral("Supervisor Panel"));
    // (Never larger than the screen it opens on, its frame included.)
    const QSize screen = QGuiApplication::primaryScreen()->availableSize();
    const QSize least = w.supervisorPanelWidget()->minimumSize();
    QVERIFY(!least.isEmpty());
    // boundedTo keeps the smaller width and the smaller height, so the comparison holds only when
    // the minimum fits both 950x650 and the screen; a minimum of 1000x600, for example, bounds to
    // 950x600 and fails.
    QCOMPARE(least.boundedTo(QSize(950, 650)).boundedTo(screen), least);
    QVERIFY(w.supervisorPanelWidget()->frameGeometry().width() <= screen.width());
    QVERIFY(w.supervisorPanelWidget()->frameGeometry().height() <= screen.height());
    w.supervisorPanelWidget()->close();

    // The connected balloon.
    QVERIFY(!prompts.trayMessages.isEmpty());
    // The balloon embeds the window title text, so the mode named in the title and the one in the
    // balloon must agree.
    QCOMPARE(prompts.trayMessages.last().text,
             QStringLiteral("Connesso a PBX in modalità %1").arg(w.getWindowTitleText()));
    QCOMPARE(prompts.trayMessages.last().msecs, 4000);
    QCOMPARE(prompts.trayMessages.last().icon, QSystemTrayIcon::Information);
    // A normal log-in raises no modal prompt; only the tray balloon is shown.
    QVERIFY(prompts.shown.isEmpty());

    // No reconnection is pending once logged in.
    QVERIFY(!timerOf(w, "reconnectTimer")->isActive());
}

namespace
{
// Calls `onPaint` at the first paint of the watched window.
class FirstPaintProbe : public QObject
{
public:
    // Takes the callback by value and moves it into the member.
    explicit FirstPaintProbe(std::function<void()> onPaint) : onPaint(std::move(onPaint)) {}
    // Returns false for every event so the window still receives and paints them; the probe only
    // observes.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The callback is cleared after its first call, so later paint events find it empty and
        // only the first paint is reported.
        if (event->type() == QEvent::Paint && onPaint) {
            onPaint();
            onPaint = nullptr;
        }
        return false;
    }

private:
    // Empty once it has run.
    std::function<void()> onPaint;
};
} // namespace

// The window is on screen before the log-in (and the TLS set-up it needs)
// starts: at its first paint, no connection has been attempted yet.
void TestSessionLogin::loginStartsOnceTheWindowHasPainted()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    // The starting value differs from every possible result, so a window that never painted fails
    // the comparison with a readable value.
    QString tooltipAtFirstPaint = QStringLiteral("(no paint)");
    FirstPaintProbe probe([&] {
        QSystemTrayIcon *tray = w.systemTrayIcon();
        // A missing tray icon yields its own marker rather than a null dereference.
        tooltipAtFirstPaint = tray ? tray->toolTip() : QStringLiteral("(no tray icon)");
    });
    // Installed before start so that the very first paint is seen. Because probe is declared after
    // w, it is destroyed first, and Qt removes a destroyed filter object from the window's filter
    // list.
    w.installEventFilter(&probe);
    QVERIFY(startAndLogin(w));
    // The tooltip at first paint must be the bare long application name.
    QCOMPARE(tooltipAtFirstPaint, MSETTINGS::getLongApplicationName());
}

void TestSessionLogin::firstDataRequested()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    // Attached before the window is built so that every command the simulator receives, from the
    // first one, is captured.
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));

    // Each spy record holds the signal's arguments; argument 1 is the command name compared here.
    auto asked = [&commands](const QString &name) {
        for (const QList<QVariant> &c : qAsConst(commands)) {
            if (c.at(1).toString() == name)
                return true;
        }
        return false;
    };
    // The three requests may arrive in any order after the log-in; QTRY polls until all are seen
    // or 5000 ms pass.
    QTRY_VERIFY_WITH_TIMEOUT(asked("getIdentities") && asked("getCdr") && asked("getMailboxStatus"), 5000);

    // Every refresh timer runs with the default period.
    QTimer *periodic = timerOf(w, "periodicDataTimer");
    QTimer *identities = timerOf(w, "identitiesTimer");
    QTimer *contacts = timerOf(w, "contactsRefreshTimer");
    // The timers are found by object name. The identities period is not checked here because it
    // depends on the capability bits, as the capabilities test shows.
    QVERIFY(periodic->isActive() && identities->isActive() && contacts->isActive());
    QCOMPARE(periodic->interval(), 90 * 1000);
    QCOMPARE(contacts->interval(), 600 * 1000);
}

void TestSessionLogin::refreshesRepeat()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    // Set before the window is built so its timers read the shortened second.
    setRefreshSecondMs(1); // a period of 90 s lasts 90 ms
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    // Adding each bool counts the matching records.
    auto count = [&commands](const QString &name) {
        int n = 0;
        for (const QList<QVariant> &c : qAsConst(commands))
            n += c.at(1).toString() == name;
        return n;
    };
    // Three or more of each request needs repeated requests, not just the one sent at log-in.
    QTRY_VERIFY_WITH_TIMEOUT(count("getCdr") >= 3 && count("getMailboxStatus") >= 3, 10000);
    // 90 seconds times a 1 ms second gives an interval of 90.
    QCOMPARE(timerOf(w, "periodicDataTimer")->interval(), 90);

    // Once the session ends nothing more is asked.
    w.pbxSession()->setReconnectDelay({10 * 60 * 1000, 0});
    actionNamed(w, "disconnectAction")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSessionUp(), 5000);
    QVERIFY(!timerOf(w, "periodicDataTimer")->isActive());
    QVERIFY(!timerOf(w, "identitiesTimer")->isActive());
    QVERIFY(!timerOf(w, "contactsRefreshTimer")->isActive());
}

// The tenant is the text after the last '@': "demo@x@acme" gives "acme", while "demo@" and "demo"
// give an empty tenant and log in normally.
void TestSessionLogin::tenantSentToThePbx_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("tenant");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("no @") << "demo"
                          << "" << true;
    QTest::newRow("trailing @") << "demo@"
                                << "" << true;
    QTest::newRow("tenant") << "demo@acme"
                            << "acme" << false;
    QTest::newRow("user with @") << "demo@x@acme"
                                 << "acme" << false;
}

void TestSessionLogin::tenantSentToThePbx()
{
    QFETCH(QString, username);
    QFETCH(QString, tenant);
    QFETCH(bool, loggedIn);
    SessionFixture f; // the demo office has no tenants
    ScriptedPrompts prompts;
    MPGui w{f.config(username)};
    QSignalSpy ended(&w, &MPGui::sigSessionEnded);
    // Started directly, without startAndLogin, because the refused rows never reach a session.
    w.start();
    // The tenant is set from the user name before the PBX answers either way.
    QTRY_COMPARE_WITH_TIMEOUT(w.currentTenant(), tenant, 5000);
    if (loggedIn) {
        QTRY_VERIFY_WITH_TIMEOUT(w.isSessionUp(), 10000);
    } else {
        // A user unknown in that tenant is refused: no session, no retry.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        // The refusal must be reported as an authentication failure, not as another kind of
        // disconnection.
        QCOMPARE(ended.at(0).at(0).value<SessionRules::DisconnectReason>().kind, SessionRules::ReasonKind::AuthFailed);
        QVERIFY(!w.isSessionUp());
        QVERIFY(!timerOf(w, "reconnectTimer")->isActive());
    }
}

// Row one sets every listed bit and is the only row with 0x1000, which gives it the 300000 ms
// identities period; all other rows get 30000. Row three keeps the report action off for an
// operator with 0x4 set; row four enables SMS and add contact with 0x1 and 0x2000 and no role.
void TestSessionLogin::capabilities_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<quint32>("caps");
    QTest::addColumn<bool>("sms");
    QTest::addColumn<bool>("addContact");
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("svp");
    QTest::addColumn<int>("identitiesMs");
    QTest::addColumn<bool>("rebranding");
    QTest::newRow("supervisor, everything")
        << "demo" << quint32(0x1 | 0x4 | 0x800 | 0x1000 | 0x2000) << true << true << true << true << 300000 << true;
    QTest::newRow("supervisor, nothing") << "demo" << quint32(0) << false << false << false << true << 30000 << false;
    QTest::newRow("operator with report bit")
        << "luca" << quint32(0x4) << false << false << false << false << 30000 << false;
    QTest::newRow("no role, sms and contacts")
        << "sara" << quint32(0x1 | 0x2000) << true << true << false << false << 30000 << false;
}

void TestSessionLogin::capabilities()
{
    QFETCH(QString, user);
    QFETCH(quint32, caps);
    QFETCH(bool, sms);
    QFETCH(bool, addContact);
    QFETCH(bool, report);
    QFETCH(bool, svp);
    QFETCH(int, identitiesMs);
    QFETCH(bool, rebranding);
    PbxSimData data = PbxSimData::demo();
    data.capabilities = caps;
    SessionFixture f(data);
    ScriptedPrompts prompts;
    MPGui w{f.config(user, user)};
    QVERIFY(startAndLogin(w));

    auto *btnSms = widgetOf<QPushButton>(w, "btnSendSMS");
    QCOMPARE(btnSms->isEnabled(), sms);
    // The SMS button is hidden when unavailable, not only disabled, and its tooltip says why.
    QCOMPARE(!btnSms->isHidden(), sms);
    QCOMPARE(btnSms->toolTip(),
             sms ? QStringLiteral("Invia SMS") : QStringLiteral("Servizio Invia SMS non disponibile"));
    auto *btnAdd = widgetOf<QPushButton>(w, "btnAddContact");
    // The add-contact button stays visible in every row; only whether it is enabled follows the
    // capabilities.
    QVERIFY(!btnAdd->isHidden());
    QCOMPARE(btnAdd->isEnabled(), addContact);
    QCOMPARE(actionWithText(w, tr("Crea &Report"))->isEnabled(), report);
    auto *btnSvp = widgetOf<QPushButton>(w, "btnSVP");
    // The supervisor button follows the user, "demo" in both supervisor rows, whatever the
    // capability bits are.
    QCOMPARE(btnSvp->isEnabled(), svp);
    QCOMPARE(!btnSvp->isHidden(), svp);
    // Queue data runs for every user in the table except sara.
    QCOMPARE(w.queuesController()->queueData().isSessionRunning(), user != QLatin1String("sara"));
    QCOMPARE(timerOf(w, "identitiesTimer")->interval(), identitiesMs);
    QTimer *rebrandingTimer = timerOf(w, "rebrandingTimer");
    QCOMPARE(rebrandingTimer->isActive(), rebranding);
    if (rebranding) {
        // Any interval from 30000 to 59999 ms inclusive is accepted, so the period need not be one
        // fixed value.
        QVERIFY(rebrandingTimer->interval() >= 30000);
        QVERIFY(rebrandingTimer->interval() <= 59999);
    }
}

void TestSessionLogin::keepAliveRule_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("warned");
    // The rows place the limit at exactly 60 s: 59 is refused with a warning in the log, while 60
    // and 120 are accepted silently.
    QTest::newRow("59 not sent") << 59 << true;
    QTest::newRow("60 sent") << 60 << false;
    QTest::newRow("120 sent") << 120 << false;
}

void TestSessionLogin::keepAliveRule()
{
    QFETCH(int, seconds);
    QFETCH(bool, warned);
    SessionFixture f;
    // Written before the window is built so the setting is in force at log-in.
    f.writeCtiSettings({{"chatKeepAliveSendIntervalSecs", seconds}});
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    const QByteArray line = QStringLiteral("Cannot set chat keep-alive send interval to %1 seconds. It must be at "
                                           "least 60 seconds")
                                .arg(seconds)
                                .toUtf8();
    QCOMPARE(f.logText().contains(line), warned);
    // No row may produce the other failure message, whether the value is accepted or refused.
    QVERIFY(!f.logText().contains("Unable to set chat keep-alive send interval"));
}

void TestSessionLogin::zeroRefreshPeriodsUseDefaults()
{
    SessionFixture f;
    // 0 stored, and a value that keeps 0 in its low 16 bits.
    f.writeCtiSettings({{"contactsRefreshTimeoutSecs", 0},
                        {"cdrRefreshTimeoutSecs", 65536},
                        {"identitiesRefreshTimeoutSecs", 0},
                        {"codecOrderRefreshTimeoutSecs", 45}});
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    // A stored 0 falls back to the 600 s contacts default.
    QCOMPARE(timerOf(w, "contactsRefreshTimer")->interval(), 600 * 1000);
    // Both the stored 0 and 65536 end at the 90 s default.
    QCOMPARE(timerOf(w, "periodicDataTimer")->interval(), 90 * 1000);
    // The demo PBX has bit 12: identities period.
    QCOMPARE(timerOf(w, "identitiesTimer")->interval(), 300 * 1000);
}

// The lowest accepted version is 4.0.7, and a pre-release suffix on it still passes; missing parts
// count as lower, so "4" is refused as below 4.0.7 while "5" is accepted.
void TestSessionLogin::firmwareGate_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("4.0.7") << "4.0.7" << true;
    QTest::newRow("4.0.7-rc1") << "4.0.7-rc1" << true;
    QTest::newRow("5") << "5" << true;
    QTest::newRow("4.10.0") << "4.10.0" << true;
    QTest::newRow("4.0.6") << "4.0.6" << false;
    QTest::newRow("3.9") << "3.9" << false;
    QTest::newRow("4") << "4" << false;
}

void TestSessionLogin::firmwareGate()
{
    QFETCH(QString, firmware);
    QFETCH(bool, accepted);
    PbxSimData data = PbxSimData::demo();
    data.firmwareVersion = firmware;
    SessionFixture f(data);
    ScriptedPrompts prompts;
    // Answers are queued in the order the prompts appear: Ok for the warning, Yes for the quit
    // question.
    prompts.answerNext(QMessageBox::Ok);  // the warning
    prompts.answerNext(QMessageBox::Yes); // the quit confirmation
    MPGui w{f.config()};
    w.start();

    // A value different from both expected exit codes, 1 and 0.
    int exitCode = 12345;
    if (accepted) {
        QTimer poll;
        // Polls every 20 ms and ends the event loop with code 1 as soon as the session is up.
        QObject::connect(&poll, &QTimer::timeout, [&w] {
            if (w.isSessionUp())
                QCoreApplication::exit(1);
        });
        poll.start(20);
        exitCode = testsupport::execWithTimeout(testsupport::kConditionWaitMs, 12345);
        QCOMPARE(exitCode, 1);
        // Accepted firmware raises no prompt, even though two answers were queued.
        QVERIFY(prompts.shown.isEmpty());
        return;
    }
    exitCode = testsupport::execWithTimeout(testsupport::kConditionWaitMs, 12345);
    // The Yes answer quits, so the event loop ends with code 0.
    QCOMPARE(exitCode, 0); // the user confirmed the quit
    QVERIFY(!w.isSessionUp());
    QCOMPARE(prompts.shown.size(), 2);
    const PromptService::Message warning = prompts.shown.at(0).message;
    QCOMPARE(warning.kind, PromptService::Kind::Warning);
    QVERIFY(warning.title.endsWith(QStringLiteral(" - Versione PBX non compatibile")));
    QCOMPARE(warning.text, QStringLiteral("Questa versione di %1 richiede che su PBX sia presente una versione "
                                          "firmware uguale o superiore alla 4.0.7.\nIl programma verrà chiuso.")
                               .arg(w.getWindowTitleText()));
    QCOMPARE(prompts.shown.at(1).message.kind, PromptService::Kind::Question);
    // No is the default button, so pressing Enter does not quit.
    QCOMPARE(prompts.shown.at(1).message.defaultButton, QMessageBox::No);
}

void TestSessionLogin::declinedQuitAfterOldFirmwareLogsOut()
{
    PbxSimData data = PbxSimData::demo();
    data.firmwareVersion = QStringLiteral("4.0.6");
    SessionFixture f(data);
    ScriptedPrompts prompts;
    // Ok closes the warning; No declines the quit question that follows.
    prompts.answerNext(QMessageBox::Ok);
    prompts.answerNext(QMessageBox::No); // stay
    MPGui w{f.config()};
    QSignalSpy aboutToExit(&w, &MPGui::sigAboutToExit);
    QSignalSpy ended(&w, &MPGui::sigSessionEnded);
    w.start();
    QTRY_COMPARE_WITH_TIMEOUT(prompts.shown.size(), 2, 10000); // the warning, then the declined quit
    // Declining the quit means no exit is announced.
    QCOMPARE(aboutToExit.count(), 0);
    // The PBX session is closed by the user's side, so nothing reconnects and
    // the window can connect again by hand.
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->sessionCount(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
    QCOMPARE(ended.at(0).at(0).value<SessionRules::DisconnectReason>().kind, SessionRules::ReasonKind::UserRequest);
    QVERIFY(!w.ctiClient()->isConnected());
    QVERIFY(!w.isSessionUp());
    QVERIFY(!timerOf(w, "reconnectTimer")->isActive());
    QVERIFY(actionWithText(w, tr("&Connetti a %1").arg("PBX"))->isEnabled());
    QVERIFY(!actionWithText(w, tr("&Disconnetti da %1").arg("PBX"))->isEnabled());
    QCOMPARE(widgetOf<QLabel>(w, "lblStatusText")->text(), QStringLiteral("Utente: NON CONNESSO"));
    // The connected balloon never appeared, since no session came up.
    QVERIFY(prompts.trayMessages.isEmpty());
}

void TestSessionLogin::secondLoginKeepsApiServerAndRenewsPanel()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    // Kept to compare identity after the second log-in.
    ClientApiServer *server = w.localApiServer();
    widgetOf<QPushButton>(w, "btnSVP")->click();
    // QPointer becomes null when the panel is deleted, instead of left dangling.
    QPointer<MspMainWidget> panel = w.supervisorPanelWidget();
    QVERIFY(server && panel);

    actionNamed(w, "disconnectAction")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSessionUp(), 5000);
    QVERIFY(!w.supervisorPanelWidget());
    QTRY_VERIFY(panel.isNull()); // released on the event loop
    QVERIFY(!timerOf(w, "reconnectTimer")->isActive());

    actionNamed(w, "connectAction")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w.isSessionUp(), 10000);
    // The same server object serves the second session.
    QCOMPARE(w.localApiServer(), server);
    QVERIFY(w.queuesController()->queueData().isSessionRunning());
    // The second session's panel is not built until the button is clicked again.
    QVERIFY(!w.supervisorPanelWidget());
}

// The supervisor panel is built when the supervisor first opens it, not at
// the log-in: the session's queues are data until then. Closed, it is shown
// again as it is; the next session builds its own at its first opening.
void TestSessionLogin::panelBuiltWhenFirstOpened()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    // Counts top-level widgets that are supervisor panels; qobject_cast returns null for every
    // other type.
    const auto panelsMade = [] {
        int n = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            n += qobject_cast<MspMainWidget *>(top) ? 1 : 0;
        return n;
    };
    QVERIFY(startAndLogin(w));
    // Waits until the queue data is loaded, so an absent panel afterwards cannot be blamed on data
    // still arriving.
    QTRY_VERIFY(w.queuesController()->queueData().hasStatistics());
    QTRY_VERIFY(!w.queuesController()->queueData().isLoading());
    QVERIFY(!w.supervisorPanelWidget());
    QCOMPARE(panelsMade(), 0);

    auto *button = widgetOf<QPushButton>(w, "btnSVP");
    button->click();
    QPointer<MspMainWidget> first = w.supervisorPanelWidget();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(panelsMade(), 1);
    first->close();
    QVERIFY(first->isHidden());
    button->click();
    // Clicking again after close reuses the same object and shows it; no second panel is made.
    QCOMPARE(w.supervisorPanelWidget(), first.data());
    QVERIFY(first->isVisible());
    QCOMPARE(panelsMade(), 1);

    actionNamed(w, "disconnectAction")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSessionUp(), 5000);
    // The old panel is deleted once the session ends.
    QTRY_VERIFY(first.isNull());
    actionNamed(w, "connectAction")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w.isSessionUp(), 10000);
    QVERIFY(!w.supervisorPanelWidget());
    // After reconnecting no panel exists, neither the old one nor a new one.
    QCOMPARE(panelsMade(), 0);
    // The same button object serves the new session.
    button->click();
    QVERIFY(w.supervisorPanelWidget());
    QVERIFY(w.supervisorPanelWidget()->isVisible());
}

void TestSessionLogin::profileInitialAndRing_data()
{
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("initial");
    // The initial is the first character exactly as sent: no upper-casing, digits kept, and an
    // empty name gives an empty initial.
    QTest::newRow("capital") << "Demo"
                             << "D";
    QTest::newRow("lower case stays") << "élodie"
                                      << "é";
    QTest::newRow("digit") << "3rd shift"
                           << "3";
    QTest::newRow("empty name") << ""
                                << "";
}

// The avatar shows the first character of the first name as the PBX sent it,
// and the busy-lamp ring while logged in; both go at disconnection.
void TestSessionLogin::profileInitialAndRing()
{
    QFETCH(QString, firstName);
    QFETCH(QString, initial);
    PbxSimData data = PbxSimData::demo();
    // Checked first because the operator[] on the next line would insert an empty user if "demo"
    // were missing.
    QVERIFY(data.users.contains("demo"));
    data.users["demo"].firstName = firstName;
    SessionFixture f(data);
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    auto *picture = widgetOf<wdgProfileImage>(w, "wdgPicture");
    QCOMPARE(picture->text(), initial);
    QVERIFY(picture->isBlfVisible());
    // The queues widget knows whose extension it lists.
    QCOMPARE(widgetOf<wdgQueues>(w, "queuesGui")->userExtension(), data.users.value("demo").extension);

    // Puts any automatic reconnection ten minutes away so the ring is checked while no session
    // runs.
    w.pbxSession()->setReconnectDelay({10 * 60 * 1000, 0});
    actionNamed(w, "disconnectAction")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSessionUp(), 5000);
    QVERIFY(!picture->isBlfVisible());
}

// A mode chosen in the settings takes effect only after a restart: until then
// the title keeps the mode the window runs in.
// A queue member's log-in brings the queue tab back; the window had room for
// it from the start and keeps its width.
void TestSessionLogin::windowKeepsItsWidthAtLogin()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    // Started directly so the width can be read before the log-in finishes.
    w.start();
    // Waits until the window is on screen so the width read is the shown one.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *tabs = widgetOf<QTabWidget>(w, "tabContactsWidget");
    QWidget *queueTab = widgetOf<QWidget>(w, "queueTabWidget");
    // -1 means the queue tab is not in the tab widget before log-in.
    QCOMPARE(tabs->indexOf(queueTab), -1);
    const int width = w.width();
    QTRY_VERIFY_WITH_TIMEOUT(w.isSessionUp(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(tabs->indexOf(queueTab) >= 0, 10000);
    // Runs any pending layout work caused by adding the tab before the width is compared.
    QCoreApplication::processEvents();
    QCOMPARE(w.width(), width);
    // The minimum size hint with the tab added fits within the width the window started with.
    QCOMPARE(w.minimumSizeHint().width() <= width, true);
}

void TestSessionLogin::titleShowsTheModeInForce()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    const QString title = w.windowTitle();
    QVERIFY(title.startsWith(MSETTINGS::getLongApplicationName()));
    // What OK in the settings dialog stores for the next start.
    MSettingsChange change;
    // Starts from the values in force so only the mode differs in the change.
    change.next = w.store()->valuesInForce();
    change.next.selectedAppMode = MSETTINGS::AppModeSoftphone;
    w.store()->applyChange(change);
    QCOMPARE(w.store()->getSelectedAppMode(), MSETTINGS::AppModeSoftphone);
    // Rebuilding the texts must still keep the title of the mode the window runs in.
    w.updateStrings();
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(w.getWindowTitleText(), title);
}

void TestSessionLogin::queueGroupFilterByFirmware_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("boxesEnabled");
    // The rows place the limit at 4.7.16: 4.7.15 and older keep the boxes disabled, while 4.7.16
    // and 5.0 enable them.
    QTest::newRow("4.5.8") << "4.5.8" << false;
    QTest::newRow("4.7.15") << "4.7.15" << false;
    QTest::newRow("4.7.16") << "4.7.16" << true;
    QTest::newRow("5.0") << "5.0" << true;
}

// The call-history filter offers the queue and group boxes only when the PBX
// reports such calls; a later log-in to a newer PBX brings them back.
void TestSessionLogin::queueGroupFilterByFirmware()
{
    QFETCH(QString, firmware);
    QFETCH(bool, boxesEnabled);
    PbxSimData data = PbxSimData::demo();
    data.firmwareVersion = firmware;
    SessionFixture f(data);
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    w.start();
    // Made once the window has painted, in the turn of the event loop that
    // starts the log-in: looked for after each turn, it is found before the
    // PBX can have answered.
    wdgCdrFilter *filter = nullptr;
    QElapsedTimer waited;
    waited.start();
    // WaitForMoreEvents blocks until events arrive, and the elapsed check limits the whole wait to
    // kConditionWaitMs.
    while (!(filter = w.directoryPanel()->cdrFilterWidget()) && waited.elapsed() < testsupport::kConditionWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QVERIFY(filter);
    // The filter exists before the PBX has answered.
    QVERIFY(!w.isSessionUp());
    filter->disableQueueGroupCheckboxes(); // as a previous, older PBX left them
    // For rows that expect enabled boxes, confirms they start disabled, so their enabled state
    // later can only come from the log-in.
    if (boxesEnabled)
        QVERIFY(!filter->findChild<QCheckBox *>("queue_cB")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.isSessionUp(), 10000);
    // Both the queue and the group box follow the firmware row.
    QCOMPARE(filter->findChild<QCheckBox *>("queue_cB")->isEnabled(), boxesEnabled);
    QCOMPARE(filter->findChild<QCheckBox *>("group_cB")->isEnabled(), boxesEnabled);
    // The other boxes stay usable.
    QVERIFY(filter->findChild<QCheckBox *>("incoming_cB")->isEnabled());
    QVERIFY(filter->findChild<QCheckBox *>("direct_cB")->isEnabled());
}

DESKLINE_TEST_MAIN(TestSessionLogin)
#include "tst_session_login.moc"
