// The service buttons of the messaging panel, clicked, against the PBX
// simulator through the CTI library, in each operating mode: the request
// that reaches the PBX, the button while the report is awaited, the button
// after the report, after a lost report and after the disconnection.
#include "../platform/ctilib/ctitestsupport.h"
#include "calls/callmodel.h"
#include "calls/phoneevents.h"
#include "desklineresources.h"
#include "framework/clock.h"
#include "messagingview/dlgredirect.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/wdgchatpanel.h"
#include "nullcallparts.h"
#include "quietchatwindow.h"
#include "scriptedprompts.h"
#include "session/pbxsession.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"
#include "testmain.h"
#include "widgets/mainwindowicons.h"

#include <QDialogButtonBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace
{

// The phones as the panel asks them: the softphone engine's switch recorded,
// the desk phone's keys through the library as its driver sends them.
struct Phones : MessagingPanel::Host {
    // Set by Bench right after the client is created and before the panel is built, so it is valid
    // whenever the panel presses a key.
    CtiLib *cti = nullptr;
    // Every value the panel asked the softphone engine for, in call order; dndByMode reads last()
    // to check the latest click.
    QList<bool> softphoneDnd;
    // Always reports success, so the softphone route takes effect at once and no command goes to
    // the PBX; the value is only recorded.
    bool setSoftphoneDnd(bool on) override
    {
        softphoneDnd << on;
        return true;
    }
    // Hands one key to the library's desk-phone command and returns its result; sent() later shows
    // it as "keys:<key>", for example "keys:DNDOn".
    bool pressDeskPhoneKey(const QString &key) override { return cti->phoneCommandPressKeys({key}); }
};

// The panel on its own form, with the library's other signals wired as the
// main window wires them, logged in to the simulator in one mode.
struct Bench {
    // Supplies the PBX simulator (f.sim) and the clients logged in to it.
    ctitest::Fixture f;
    ScriptedPrompts prompts;
    MainWindowIcons icons;
    ServicesDialCodesMap serviceCodes;
    QWidget form;
    // Parented to the form, which owns and deletes it; the other widgets below are parented the
    // same way or through the tab widget.
    wdgChatPanel *chatPanel = new wdgChatPanel(&form);
    QTabWidget *tabs = new QTabWidget(&form);
    // Created without a parent; addTab in the constructor reparents it into the tab widget.
    QWidget *voicemailTab = new QWidget;
    // Filled in the constructor with five new buttons before the panel is built, because the panel
    // receives this struct.
    MessagingPanel::Widgets widgets;
    std::unique_ptr<CtiLib> cti;
    PbxSession session;
    // Must be initialised (store.init) before CallModel is built on it.
    MSettingsStore store{MctiConfig()};
    NoPhones noPhones;
    NoDirectory noDirectory;
    NoQueues noQueues;
    // Built in the constructor, because PhoneEvents and CallModel need the mode that only the
    // constructor knows.
    std::unique_ptr<PhoneEvents> phoneEvents;
    std::unique_ptr<CallModel> calls;
    Phones phones;
    QuietChatWindow window;
    // A reference to the Phones list, so tests can write b.softphoneDnd.
    QList<bool> &softphoneDnd = phones.softphoneDnd;
    // Declared after everything the panel is built on, so it is destroyed before them; the
    // destructor also resets it explicitly.
    std::unique_ptr<MessagingPanel> panel;
    // Records each command that reaches the simulator: argument 1 is the command name and argument
    // 2 its JSON arguments, as sent() reads them.
    QSignalSpy commands{f.sim.get(), &PbxSimulator::commandReceived};

    explicit Bench(int mode)
    {
        // The icons are loaded before the panel receives them.
        icons.load();
        for (QPushButton **b : {&widgets.btnDnd, &widgets.btnRedirect, &widgets.btnMail, &widgets.btnConference,
                                &widgets.btnDualRingToggle})
            *b = new QPushButton(&form);
        widgets.btnDnd->setObjectName(QStringLiteral("btnDnd"));
        widgets.btnRedirect->setObjectName(QStringLiteral("btnRedirect"));
        widgets.btnDualRingToggle->setObjectName(QStringLiteral("btnDualRingToggle"));
        tabs->addTab(voicemailTab, QStringLiteral("voicemail"));
        widgets.tabContactsWidget = tabs;
        widgets.voiceMailTabWidget = voicemailTab;
        // The client must exist before phones.cti is set and before CallModel and the panel are
        // built with *cti.
        cti = f.newClient();
        phones.cti = cti.get();
        store.init();
        phoneEvents.reset(new PhoneEvents(MSETTINGS::AppMode(mode), noPhones));
        calls.reset(new CallModel(MSETTINGS::AppMode(mode), store, session, *cti, noPhones, *phoneEvents, noDirectory,
                                  noQueues));
        panel.reset(new MessagingPanel(widgets, *chatPanel, icons, *cti, serviceCodes, *calls, phones, window, window,
                                       Clock::instance(), prompts));

        // The desk phone's DND reports, as its driver passes them on.
        QObject::connect(cti.get(), &CtiLib::phoneEventDnd, panel.get(), &MessagingPanel::updateDndStatus);
        // Starts the panel's session at each log-in, using the firmware, the mode and the PBX
        // capabilities. The service buttons only appear after this, which is why the tests wait
        // for visibility with QTRY.
        QObject::connect(cti.get(), &CtiLib::loggedToServer, panel.get(), [this, mode](const LoginDetails &details) {
            SessionRules::SessionStart start;
            start.firmware = details.firmwareVersion;
            start.mode = MSETTINGS::AppMode(mode);
            start.capabilities = cti->getPbxCapabilities();
            panel->onSessionStarted(start);
        });
        // The form is shown before log-in, because isVisible() on a button is true only when all
        // of its ancestors are shown.
        form.show();
        // A failed log-in aborts the whole run through qFatal, because no test here can go on
        // without the simulator.
        if (!ctitest::Fixture::login(cti.get(), QStringLiteral("demo"), QStringLiteral("demo"), mode))
            qFatal("log-in failed");
        // In desk-phone mode the panel gets its first DND state only from this query. Its report
        // reaches updateDndStatus through the connection above, so the panel has a state before
        // any test clicks.
        if (mode == MSETTINGS::AppModeDeskPhone) {
            // The desk phone's driver asks for its state first (and is authorised).
            QSignalSpy dnd(cti.get(), &CtiLib::phoneEventDnd);
            cti->phoneCommandGetDndStatus();
            if (!ctitest::waitCount(dnd, 1))
                qFatal("no desk phone");
        }
    }
    // The panel is destroyed before logout. Its connections to the client, including the log-in
    // lambda whose context is the panel, then go away, and logout cannot call into a destroyed
    // panel.
    ~Bench()
    {
        panel.reset();
        cti->logout();
    }
    // The service commands that reached the PBX, as "name:on[:value]".
    QStringList sent() const
    {
        QStringList out;
        for (const QList<QVariant> &c : commands) {
            const QJsonObject a = c.at(2).toJsonObject();
            const QString cmd = c.at(1).toString();
            if (cmd == QLatin1String("setService")) {
                QString line = a.value(QStringLiteral("service")).toString() + QLatin1Char(':') +
                               QString::number(a.value(QStringLiteral("on")).toBool());
                // The third part appears only when the JSON has a "value" key, so a DND request
                // stays "dnd:1".
                if (a.contains(QStringLiteral("value")))
                    line += QLatin1Char(':') + a.value(QStringLiteral("value")).toString();
                out << line;
            } else if (cmd == QLatin1String("phonePressKeys")) {
                // The keys are joined with commas; the single key of a DND press gives
                // "keys:DNDOn".
                out << QStringLiteral("keys:") + a.value(QStringLiteral("keys")).toVariant().toStringList().join(',');
            }
        }
        return out;
    }
    QPushButton *dnd() const { return widgets.btnDnd; }
    QPushButton *forward() const { return widgets.btnRedirect; }
    QPushButton *fork() const { return widgets.btnDualRingToggle; }
};

} // namespace

class TestMessagingPanel : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all the tests. It loads the application resources and makes the client
    // accept the simulator's certificates before any Bench logs in.
    void initTestCase()
    {
        initDesklineResources();
        ctitest::trustPbxCertificates();
    }
    void dndByMode_data();
    void dndByMode();
    void forward();
    void forkToMobile();
    void lostReportReleasesTheButton();
    void nothingSentWhileDisconnected();
    void mailboxStatus();
};

// Each row gives a mode, the exact command expected for switching on and for switching off, and
// whether the button is disabled until a report. The softphone row expects no command, so its
// request strings are empty and unused.
void TestMessagingPanel::dndByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("onRequest");
    QTest::addColumn<QString>("offRequest");
    QTest::addColumn<bool>("waitsForReport");
    QTest::newRow("cti only: PBX service") << int(MSETTINGS::AppModeCtiOnly) << "dnd:1"
                                           << "dnd:0" << true;
    QTest::newRow("desk phone: phone key") << int(MSETTINGS::AppModeDeskPhone) << "keys:DNDOn"
                                           << "keys:DNDOff" << true;
    QTest::newRow("softphone: engine, shown at once") << int(MSETTINGS::AppModeSoftphone) << ""
                                                      << "" << false;
}

void TestMessagingPanel::dndByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, onRequest);
    QFETCH(QString, offRequest);
    QFETCH(bool, waitsForReport);
    Bench b(mode);
    // Nothing else in this bench reports the softphone engine's state, so the test supplies it;
    // without a first state the button stays hidden.
    if (mode == MSETTINGS::AppModeSoftphone)
        b.panel->updateDndStatus(false); // the engine's state at registration
    // QTRY waits for the asynchronous log-in report that makes the button visible in CTI-only
    // mode.
    QTRY_VERIFY(b.dnd()->isVisible());
    QVERIFY(b.dnd()->isEnabled());
    QCOMPARE(b.dnd()->toolTip(), QStringLiteral("Do Not Disturb non attivo"));

    // Each pass clicks once: the first switches DND on and the second off again.
    for (const bool on : {true, false}) {
        // Cleared so that sent() holds only the command of this click.
        b.commands.clear();
        QTest::mouseClick(b.dnd(), Qt::LeftButton);
        if (waitsForReport) {
            // Checked right after the click, before any event is processed: a sent request leaves
            // the button disabled until its report arrives.
            QCOMPARE(b.dnd()->isEnabled(), false);
            QTRY_COMPARE(b.sent(), QStringList{on ? onRequest : offRequest});
            QTRY_COMPARE(b.panel->isDndActive(), on);
        } else {
            // On the softphone route the panel calls setSoftphoneDnd and takes the new state at
            // once, with no report to wait for.
            QCOMPARE(b.softphoneDnd.last(), on);
            QCOMPARE(b.panel->isDndActive(), on);
            // Gives any stray PBX command time to reach the simulator before checking that none
            // was sent.
            QTest::qWait(100);
            QVERIFY(b.sent().isEmpty());
        }
        QVERIFY(b.dnd()->isEnabled());
        QCOMPARE(b.dnd()->toolTip(),
                 on ? QStringLiteral("Do Not Disturb attivo") : QStringLiteral("Do Not Disturb non attivo"));
        QCOMPARE(b.dnd()->accessibleDescription(), b.dnd()->toolTip());
    }
    // A reset with false hides and disables the button and leaves the plain name as its tooltip,
    // without a state.
    b.panel->resetServiceButtons(false);
    QVERIFY(!b.dnd()->isVisible() && !b.dnd()->isEnabled());
    QCOMPARE(b.dnd()->toolTip(), QStringLiteral("Do Not Disturb"));
}

void TestMessagingPanel::forward()
{
    Bench b(MSETTINGS::AppModeCtiOnly);
    QVERIFY(b.forward()->isVisible() && b.forward()->isEnabled());
    // Returns a script for the next dialog: it clears the edtTxt field, types the text and clicks
    // the chosen standard button.
    auto typeAndPress = [](const QString &text, QDialogButtonBox::StandardButton button) {
        return [text, button](QDialog *d) {
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("edtTxt"));
            edit->clear();
            QTest::keyClicks(edit, text);
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(button), Qt::LeftButton);
        };
    };

    // Cancelled, then blank: nothing is sent; the blank one is told.
    b.prompts.dialogNext(typeAndPress(QStringLiteral("203"), QDialogButtonBox::Cancel));
    QTest::mouseClick(b.forward(), Qt::LeftButton);
    b.prompts.dialogNext(typeAndPress(QStringLiteral("   "), QDialogButtonBox::Ok));
    QTest::mouseClick(b.forward(), Qt::LeftButton);
    // Only the blank entry produces a message; the cancelled dialog shows nothing.
    QCOMPARE(b.prompts.shown.size(), 1);
    QCOMPARE(b.prompts.shown.first().message.text,
             QStringLiteral("Il campo contenente il numero verso cui redirigere la chiamata non può essere vuoto."));
    QTest::qWait(100);
    QVERIFY(b.sent().isEmpty());

    // A number: the PBX switches the forward on and the button follows.
    b.prompts.dialogNext(typeAndPress(QStringLiteral("+39061234"), QDialogButtonBox::Ok));
    QTest::mouseClick(b.forward(), Qt::LeftButton);
    QTRY_COMPARE(b.sent(), QStringList{QStringLiteral("ufwd:1:+39061234")});
    QTRY_VERIFY(b.panel->isUfwdActive());
    QCOMPARE(b.forward()->toolTip(), QStringLiteral("Inoltro incondizionato attivo su +39061234"));

    // Off without a dialog.
    b.commands.clear();
    QTest::mouseClick(b.forward(), Qt::LeftButton);
    QTRY_COMPARE(b.sent(), QStringList{QStringLiteral("ufwd:0")});
    QTRY_VERIFY(!b.panel->isUfwdActive());
    QCOMPARE(b.forward()->toolTip(), QStringLiteral("Inoltro incondizionato non attivo"));
    // Three dialogs were asked for in all (cancelled, blank and number); the click that switched
    // it off added none.
    QCOMPARE(b.prompts.dialogRequests.size(), 3);
}

void TestMessagingPanel::forkToMobile()
{
    Bench b(MSETTINGS::AppModeCtiOnly);
    // The demo user's mobile number arrives at log-in.
    QTRY_VERIFY(b.fork()->isVisible());
    QVERIFY(b.fork()->isEnabled());
    // Only the prefix is checked, because the full number comes from the simulator's demo user.
    QVERIFY(b.fork()->toolTip().startsWith(QStringLiteral("Fork To Mobile non attivo: +39")));
    for (const bool on : {true, false}) {
        b.commands.clear();
        QTest::mouseClick(b.fork(), Qt::LeftButton);
        QVERIFY(!b.fork()->isEnabled());
        // The request carries no value, so "forktomobile:1" on the first pass and "forktomobile:0"
        // on the second.
        QTRY_COMPARE(b.sent(), QStringList{QStringLiteral("forktomobile:%1").arg(int(on))});
        QTRY_COMPARE(b.panel->isForkToMobileActive(), on);
        QVERIFY(b.fork()->isEnabled());
    }
    // Ending the session hides and disables both the fork and the forward buttons.
    b.panel->onSessionEnded(SessionRules::DisconnectReason());
    QVERIFY(!b.fork()->isVisible() && !b.fork()->isEnabled() && !b.forward()->isVisible());
}

void TestMessagingPanel::lostReportReleasesTheButton()
{
    Bench b(MSETTINGS::AppModeCtiOnly);
    QTRY_VERIFY(b.dnd()->isVisible() && b.fork()->isVisible());
    // A short timeout keeps the wait for the release of the buttons brief.
    b.panel->setReportTimeout(50);
    // The reports go astray.
    QObject::disconnect(b.cti.get(), &CtiLib::sigServiceStatusChanged, b.panel.get(), nullptr);
    QTest::mouseClick(b.dnd(), Qt::LeftButton);
    QTest::mouseClick(b.fork(), Qt::LeftButton);
    // Two services can wait for reports at the same time, each disabling only its own button.
    QVERIFY(!b.dnd()->isEnabled() && !b.fork()->isEnabled());
    QTRY_VERIFY(b.dnd()->isEnabled() && b.fork()->isEnabled());
    // The shown state is the last reported one.
    QVERIFY(!b.panel->isDndActive() && !b.panel->isForkToMobileActive());
    QCOMPARE(b.dnd()->toolTip(), QStringLiteral("Do Not Disturb non attivo"));
}

void TestMessagingPanel::nothingSentWhileDisconnected()
{
    Bench b(MSETTINGS::AppModeCtiOnly);
    QTRY_VERIFY(b.dnd()->isVisible() && b.fork()->isVisible());
    // The log-out completes asynchronously, so the test waits until the client reports that it is
    // disconnected.
    b.cti->logout();
    QTRY_VERIFY(!b.cti->isConnected());
    b.commands.clear();
    QTest::mouseClick(b.dnd(), Qt::LeftButton);
    QTest::mouseClick(b.fork(), Qt::LeftButton);
    // Nothing was sent, so nothing waits for a report.
    QVERIFY(b.dnd()->isEnabled() && b.fork()->isEnabled());
    QVERIFY(b.sent().isEmpty());
}

// The PBX's mailbox counters on the voicemail button; each change reloads the list.
void TestMessagingPanel::mailboxStatus()
{
    Bench b(MSETTINGS::AppModeCtiOnly);
    QPushButton *mail = b.widgets.btnMail;
    b.commands.clear();
    // The spy is created before the request, so the report cannot be missed.
    QSignalSpy status(b.cti.get(), &CtiLib::sigMailboxStatusChanged);
    b.cti->getMailboxStatus();
    QVERIFY(ctitest::waitCount(status, 1));
    // The first emission's first argument is the MailboxStatus that was reported.
    const int waiting = status.first().first().value<MailboxStatus>().newMessages;
    QVERIFY(waiting > 0); // the demo message is new
    // The tooltip and the accessible description use different wording, and both carry the count.
    QCOMPARE(mail->toolTip(), QStringLiteral("Sono presenti %1 nuovi messaggi in segreteria").arg(waiting));
    QCOMPARE(mail->accessibleDescription(),
             QStringLiteral("Casella vocale - %1 nuovi messaggi in segreteria").arg(waiting));
    // A change in the counters makes the panel ask the PBX for the voicemail list; the request
    // arrives asynchronously.
    QTRY_VERIFY(std::any_of(b.commands.cbegin(), b.commands.cend(), [](const QList<QVariant> &c) {
        return c.at(1).toString() == QLatin1String("getVoicemail");
    }));

    // A default-constructed status is shown with the text for no new messages.
    MailboxStatus none;
    b.panel->onMailboxStatusChanged(none);
    QCOMPARE(mail->toolTip(), QStringLiteral("Nessun nuovo messaggio in segreteria"));
    QCOMPARE(mail->accessibleDescription(), QStringLiteral("Casella vocale - Nessun nuovo messaggio in segreteria"));
}

DESKLINE_TEST_MAIN(TestMessagingPanel)
#include "tst_messagingpanel.moc"
