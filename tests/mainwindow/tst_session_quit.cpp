// Quitting and restarting a logged-in main window: the confirmation, what is
// saved, the PBX log-out without the disconnection handling, the two exit
// codes, a restart that builds a new window in the same process, and a clean
// teardown after a full, a partial or no start.
#include "app/desklinestartup.h"
#include "heldsocket.h"
#include "messaging/mpchatsqlite.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/voicemailpanel.h"
#include "messagingview/wdgvoicemailline.h"
#include "queuesview/queuescontroller.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "settingsview/msettingsdialog.h"
#include "testhelpers.h"
#include "testmain.h"
#include "ui_wdgveloraphone.h" // the main window's form, generated for this test
#include "widgets/customlineedit.h"

#include <QCompleter>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QSignalSpy>

#include <sys/ioctl.h>

using namespace sessiontest;

namespace
{
// Runs the event loop; once the window is logged in, `whenLoggedIn` runs on
// it. Returns the code the code under test ended the loop with, or 12345 when
// nothing ended it within `settleMs` of that action (or the log-in never came).
int runLoopUntilExit(const std::function<void()> &whenLoggedIn, MPGui &w, int settleMs = 3000)
{
    QTimer poll;
    QTimer settle;
    settle.setSingleShot(true);
    QObject::connect(&settle, &QTimer::timeout, [] { QCoreApplication::exit(12345); });
    bool fired = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!fired && w.isSessionUp()) {
            fired = true;
            poll.stop();
            whenLoggedIn();
            settle.start(settleMs);
        }
    });
    poll.start(20);
    return testsupport::execWithTimeout(testsupport::kConditionWaitMs, 12345);
}

// The entry's window passes: the first window gets the fixture's record, a
// restart's window a fresh one, so it reads what the first one saved. Once a
// window is logged in, `act` runs on it with the number of its pass. The
// windows made are added to `windows`; returns the entry's exit code.
int runWindowPasses(SessionFixture &f, const std::function<void(MPGui *, int)> &act, QList<QPointer<MPGui>> *windows,
                    MPGui **last)
{
    int pass = 0;
    auto factory = [&](const MctiConfig &config) {
        MPGui *w = new MPGui(pass == 0 ? f.config() : config);
        *windows << w;
        return w;
    };
    auto exec = [&]() {
        MPGui *w = windows->last();
        const int current = pass++;
        return runLoopUntilExit([&act, w, current] { act(w, current); }, *w);
    };
    return DesklineStartup::runMainWindowPasses(MctiConfig(), nullptr, qApp, exec, factory, last);
}

// Bytes that reached the socket's host and wait there, unread by the program.
int unreadBytes(const QAbstractSocket &socket)
{
    int pending = 0;
    if (socket.socketDescriptor() < 0 || ::ioctl(int(socket.socketDescriptor()), FIONREAD, &pending) != 0)
        return 0;
    return pending;
}
} // namespace

class TestSessionQuit : public QObject
{
    Q_OBJECT

private slots:
    void quitAsksAndSaves_data();
    void quitAsksAndSaves();
    void restartBuildsANewWindow();
    void disconnectionDuringRestartOnlyLogs();
    void teardown_data();
    void teardown();
    void chatStoreWrittenWhenTheLoopEnds();
    void windowComesBackWhereItWas_data();
    void windowComesBackWhereItWas();
    void restartKeepsTheWindow();
    void restartKeepsTheRecentNumbers();
    void windowSavedWhenTheLoopEnds();
    void voicemailAudioGoesWithTheProgram_data();
    void voicemailAudioGoesWithTheProgram();
};

void TestSessionQuit::quitAsksAndSaves_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("confirmed") << int(QMessageBox::Yes) << true << 0;
    QTest::newRow("declined (No is the default)") << int(QMessageBox::No) << true << 12345;
    QTest::newRow("without asking") << int(QMessageBox::No) << false << 0;
}

void TestSessionQuit::quitAsksAndSaves()
{
    QFETCH(int, answer);
    QFETCH(bool, ask);
    QFETCH(int, exitCode);
    SessionFixture f;
    ScriptedPrompts prompts;
    prompts.answerNext(QMessageBox::StandardButton(answer));
    MPGui w{f.config()};
    QSignalSpy ended(&w, &MPGui::sigSessionEnded);
    w.start();
    bool result = false;
    QSize savedSize;
    const int rc = runLoopUntilExit(
        [&] {
            w.resize(w.width() + 7, w.height() + 5);
            savedSize = w.size();
            result = w.quitApplication(false, ask);
        },
        w);
    QCOMPARE(rc, exitCode);
    QCOMPARE(prompts.shown.size(), ask ? 1 : 0);
    if (ask) {
        const PromptService::Message q = prompts.shown.at(0).message;
        QCOMPARE(q.kind, PromptService::Kind::Question);
        QCOMPARE(q.defaultButton, QMessageBox::No);
        QCOMPARE(q.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(q.buttonTexts.value(QMessageBox::Yes), QStringLiteral("Si"));
        QVERIFY(q.title.endsWith(QStringLiteral(" - Chiusura applicazione")));
        // CTI-only mode: no warning about calls in progress.
        QCOMPARE(q.text, QStringLiteral("<p align='center'>Sei sicuro di voler chiudere l'applicazione<br>%1?</p>")
                             .arg(MSETTINGS::getLongApplicationName()));
    }

    if (exitCode != 0) {
        QVERIFY(!result);
        QVERIFY(w.isSessionUp());
        QVERIFY(w.ctiClient() && w.ctiClient()->isConnected());
        QVERIFY(w.localApiServer());
        return;
    }
    QVERIFY(result);
    QVERIFY(!w.isRestartRequested());
    // Everything the window owned for the session is released.
    QVERIFY(!w.ctiClient());
    QVERIFY(!w.localApiServer());
    QVERIFY(!w.supervisorPanelWidget());
    QVERIFY(!w.settings());
    QVERIFY(!w.systemTrayIcon());
    QVERIFY(w.isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->sessionCount(), 0, 5000);
    // The log-out did not run the disconnection handling.
    QCOMPARE(ended.count(), 0);
    QCOMPARE(widgetOf<QLabel>(w, "lblStatusText")->text(), QStringLiteral("Utente: CONNESSO"));
    // The size is saved before the settings file is written.
    QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
    QCOMPARE(s.value("GUI/width").toInt(), savedSize.width());
    QCOMPARE(s.value("GUI/height").toInt(), savedSize.height());
    // Header states only in desk-phone and softphone modes.
    QVERIFY(!s.contains("GUI/favTabState"));
}

void TestSessionQuit::restartBuildsANewWindow()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    QList<QPointer<MPGui>> windows;
    MPGui *last = nullptr;
    const int rc = runWindowPasses(
        f,
        [](MPGui *w, int pass) {
            if (pass == 0)
                QMetaObject::invokeMethod(w->settings(), "sigRestartRequested", Q_ARG(bool, true));
            else
                w->quitApplication(false, false);
        },
        &windows, &last);
    QCOMPARE(rc, 0);
    QCOMPARE(windows.size(), 2);
    QVERIFY(windows.at(0).isNull()); // destroyed by the restart
    QCOMPARE(last, windows.at(1).data());
    QVERIFY(prompts.shown.isEmpty()); // a restart does not ask
    delete last;
    QVERIFY(!logger);
}

void TestSessionQuit::disconnectionDuringRestartOnlyLogs()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    prompts.trayMessages.clear();
    QVERIFY(w.quitApplication(true, true)); // no loop is running here: nothing ends
    QVERIFY(w.isRestartRequested());
    QVERIFY(prompts.shown.isEmpty());
    // A disconnection reported while the restart is under way changes nothing.
    QSignalSpy ended(&w, &MPGui::sigSessionEnded);
    QMetaObject::invokeMethod(&w, "disconnectedFromM", Q_ARG(QString, QStringLiteral("KeepAliveReplyTimeout")));
    QCOMPARE(ended.count(), 0);
    QVERIFY(!timerOf(w, "reconnectTimer")->isActive());
    QVERIFY(prompts.trayMessages.isEmpty());
    QCOMPARE(widgetOf<QLabel>(w, "lblStatusText")->text(), QStringLiteral("Utente: CONNESSO"));
}

void TestSessionQuit::teardown_data()
{
    QTest::addColumn<QString>("user");
    // 0 constructed, 1 quit before start, 2 log-in under way, 3 logged in,
    // 4 logged in and restarting (the only way the program destroys a window),
    // 5 logged in, with a large delivery of the PBX still coming in
    QTest::addColumn<int>("stage");
    QTest::addColumn<bool>("resumesQueues");
    QTest::newRow("never started") << "demo" << 0 << false;
    QTest::newRow("quit before start") << "demo" << 1 << false;
    QTest::newRow("while connecting") << "demo" << 2 << false;
    QTest::newRow("logged-in queue operator") << "luca" << 3 << true;
    // The restart logged out already: the operator's pause stays.
    QTest::newRow("queue operator restarting") << "luca" << 4 << false;
    // The PBX is still sending when the window goes: what the client has not
    // read yet must not cost the requests of its log-out.
    QTest::newRow("queue operator, the PBX still sending") << "luca" << 5 << true;
}

void TestSessionQuit::teardown()
{
    QFETCH(QString, user);
    QFETCH(int, stage);
    QFETCH(bool, resumesQueues);
    SessionFixture f;
    ScriptedPrompts prompts;
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    {
        MPGui w{f.config(user, user)};
        if (stage == 1)
            QVERIFY(w.quitApplication(false, false));
        if (stage == 2) {
            w.start();
            QTest::qWait(1); // the log-in is under way
        }
        if (stage >= 3) {
            QVERIFY(startAndLogin(w));
            QVERIFY(w.queuesController()->queueData().isSessionRunning());
            QVERIFY(w.localApiServer());
        }
        if (stage == 4) {
            QVERIFY(w.quitApplication(true, true));
            QVERIFY(!w.ctiClient());
        }
        std::unique_ptr<HeldSocket> held;
        if (stage == 5) {
            // The client takes nothing more in: the PBX's list piles up
            // unread on this host while the window is destroyed.
            held.reset(new HeldSocket(w.ctiClient()));
            QVERIFY(held->isValid());
            QCOMPARE(f.sim->executeControl(QStringLiteral("identities %1 2000").arg(user)), QStringLiteral("OK"));
            QTRY_VERIFY(unreadBytes(*held->socket()) > 0);
        }
    } // destroyed: a logged-in queue member is resumed on its queues, then logged out
    QVERIFY(!logger);
    // The PBX writes once more before it looks at what came in: had the
    // client's close reset the connection, that write would fail and the
    // PBX's system drop the requests the client sent last.
    if (stage == 5)
        QCOMPARE(f.sim->executeControl(QStringLiteral("blf 203 1")), QStringLiteral("OK"));
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->sessionCount(), 0, 5000);
    bool resumed = false;
    for (const QList<QVariant> &c : qAsConst(commands)) {
        const QJsonObject args = c.at(2).toJsonObject();
        if (c.at(1).toString() == QLatin1String("pauseQueues") && !args.value("pause").toBool() &&
            args.value("reason").toString() == QLatin1String("Bye bye"))
            resumed = true;
    }
    QCOMPARE(resumed, resumesQueues);
}

// The last window ends with the process without its teardown: what the chat
// history store holds only in memory is written back when the loop ends, also
// when SIGTERM ended it.
void TestSessionQuit::chatStoreWrittenWhenTheLoopEnds()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui *window = nullptr;
    auto factory = [&](const MctiConfig &) {
        window = new MPGui(f.config());
        return window;
    };
    QString file, user, address;
    auto exec = [&]() {
        // The store opens once the window is on screen.
        QElapsedTimer opening;
        opening.start();
        while (!window->messagingPanel()->chatStore() && opening.elapsed() < 10000)
            QTest::qWait(10);
        MPChatSqlite *db = window->messagingPanel()->chatStore();
        if (!db)
            return 1;
        file = db->fileName();
        user = db->user();
        address = db->pbxAddress();
        ChatMessage msg;
        msg.id = QStringLiteral("m1");
        msg.sender = QStringLiteral("202");
        msg.exten = QStringLiteral("202");
        msg.body = QStringLiteral("ultimo messaggio");
        msg.time = QDateTime::currentDateTimeUtc();
        msg.direction = 0;
        msg.type = 0;
        if (!db->insertChatMessage(msg, msg.time) || !db->hasPendingWrites())
            return 2;
        return 0; // the loop ends at once, as on SIGTERM
    };
    MPGui *last = nullptr;
    QCOMPARE(DesklineStartup::runMainWindowPasses(MctiConfig(), nullptr, qApp, exec, factory, &last), 0);
    QCOMPARE(last, window);
    {
        MPChatSqlite reread(file, user, address);
        QVERIFY(reread.readDBChat());
        QCOMPARE(reread.messageList.size(), 1);
        QCOMPARE(reread.messageList.at(0).body, QStringLiteral("ultimo messaggio"));
    }
    delete last;
}

namespace
{
QMargins frameOf(const QWidget &w)
{
    const QRect inner = w.geometry();
    const QRect outer = w.frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The [GUI] group as a quit leaves it.
void writeSavedWindow(const QRect &r, bool slim)
{
    QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("GUI"));
    s.setValue(QStringLiteral("x"), r.x());
    s.setValue(QStringLiteral("y"), r.y());
    s.setValue(QStringLiteral("width"), r.width());
    s.setValue(QStringLiteral("height"), r.height());
    s.setValue(QStringLiteral("slimMode"), int(slim));
    s.endGroup();
}

// Where and as large as a window is when it is first shown: a window
// manager answers a later change of a shown window after its answer to that
// first size, so the size and place restored must be there from the start.
class FirstShown : public QObject
{
public:
    explicit FirstShown(QWidget &w) : window(w) { w.installEventFilter(this); }
    QRect rect;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window && event->type() == QEvent::Show && !rect.isValid())
            rect = QRect(window.pos(), window.size());
        return false;
    }

private:
    QWidget &window;
};

QRect savedWindow()
{
    QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("GUI"));
    return QRect(s.value(QStringLiteral("x"), -1).toInt(), s.value(QStringLiteral("y"), -1).toInt(),
                 s.value(QStringLiteral("width"), -1).toInt(), s.value(QStringLiteral("height"), -1).toInt());
}
} // namespace

void TestSessionQuit::windowComesBackWhereItWas_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<bool>("slim");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as the last quit left it") << QRect(20, 30, 700, 450) << true << "as saved";
    QTest::newRow("on a screen that is gone: centred on this one") << QRect(3000, 2000, 700, 450) << true << "centred";
    QTest::newRow("larger than the screen: its free area") << QRect(0, 0, 1000, 900) << false << "screen";
    QTest::newRow("above the top edge: brought down") << QRect(20, -80, 700, 450) << true << "top";
}

// The window comes back where and as large as the last quit left it, onto a
// screen that shows it whole (the offscreen platform's one screen).
void TestSessionQuit::windowComesBackWhereItWas()
{
    QFETCH(QRect, saved);
    QFETCH(bool, slim);
    QFETCH(QString, expected);
    SessionFixture f;
    ScriptedPrompts prompts;
    writeSavedWindow(saved, slim);
    MPGui w{f.config()};
    FirstShown first(w);
    QVERIFY(startAndLogin(w));
    QCOMPARE(w.store()->isSlimMode(), slim);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QMargins frame = frameOf(w);
    const QRect shown(w.pos(), w.size());
    QVERIFY2(screen.contains(w.frameGeometry()), qPrintable(rectText(w.frameGeometry())));
    QCOMPARE(first.rect, shown);
    if (expected == QLatin1String("as saved")) {
        QCOMPARE(shown, saved);
    } else if (expected == QLatin1String("centred")) {
        QCOMPARE(w.size(), saved.size());
        QVERIFY2(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 1, qPrintable(rectText(shown)));
    } else if (expected == QLatin1String("top")) {
        QCOMPARE(shown, QRect(QPoint(saved.x(), screen.top()), saved.size()));
    } else {
        QCOMPARE(w.frameGeometry(), screen);
        QCOMPARE(w.size(), screen.size().shrunkBy(frame));
    }
    // Quit and start again: the same place.
    QVERIFY(w.quitApplication(false, false));
    QCOMPARE(savedWindow(), shown);
}

// "Salva e riavvia" builds a new window in the same process: it comes back
// where and as large as the old one was.
void TestSessionQuit::restartKeepsTheWindow()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    QList<QPointer<MPGui>> windows;
    QRect before;
    QRect after;
    MPGui *last = nullptr;
    const int rc = runWindowPasses(
        f,
        [&before, &after](MPGui *w, int pass) {
            if (pass == 0) {
                w->onSlimModeSelected();
                w->resize(700, 450);
                w->move(25, 35);
                before = QRect(w->pos(), w->size());
                QMetaObject::invokeMethod(w->settings(), "sigRestartRequested", Q_ARG(bool, true));
            } else {
                after = QRect(w->pos(), w->size());
                w->quitApplication(false, false);
            }
        },
        &windows, &last);
    QCOMPARE(rc, 0);
    QCOMPARE(windows.size(), 2);
    QCOMPARE(before, QRect(25, 35, 700, 450));
    QCOMPARE(after, before);
    delete last;
}

// The numbers dialled from the number field before "Salva e riavvia" are
// still offered by the restarted window's number field.
void TestSessionQuit::restartKeepsTheRecentNumbers()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    QList<QPointer<MPGui>> windows;
    QStringList offered;
    MPGui *last = nullptr;
    const int rc = runWindowPasses(
        f,
        [&offered](MPGui *w, int pass) {
            auto *field = widgetOf<CustomLineEdit>(*w, QStringLiteral("edtCallerNumber"));
            if (pass == 0) {
                for (const char *number : {"0612345678", "203"}) {
                    field->setFocus();
                    QTest::keyClicks(field, QString::fromLatin1(number));
                    QTest::keyClick(field, Qt::Key_Return);
                }
                QMetaObject::invokeMethod(w->settings(), "sigRestartRequested", Q_ARG(bool, true));
            } else {
                const QAbstractItemModel *list = field->completer()->model();
                for (int row = 0; row < list->rowCount(); ++row)
                    offered << list->index(row, 0).data().toString();
                w->quitApplication(false, false);
            }
        },
        &windows, &last);
    QCOMPARE(rc, 0);
    QCOMPARE(windows.size(), 2);
    QCOMPARE(offered, QStringList({"203", "0612345678"}));
    delete last;
}

// SIGTERM ends the last loop without the quit path: the window's place and
// size are saved all the same, as the quit saves them.
void TestSessionQuit::windowSavedWhenTheLoopEnds()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui *window = nullptr;
    auto factory = [&](const MctiConfig &) {
        window = new MPGui(f.config());
        return window;
    };
    QRect shown;
    auto exec = [&]() {
        if (!waitForLogin(*window))
            return 1;
        window->onSlimModeSelected();
        window->resize(690, 440);
        window->move(15, 25);
        shown = QRect(window->pos(), window->size());
        return 0; // the loop ends at once, as on SIGTERM
    };
    MPGui *last = nullptr;
    QCOMPARE(DesklineStartup::runMainWindowPasses(MctiConfig(), nullptr, qApp, exec, factory, &last), 0);
    QCOMPARE(shown, QRect(15, 25, 690, 440));
    QCOMPARE(savedWindow(), shown);
    QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("GUI/slimMode")).toInt(), 1);
    delete last;
}

void TestSessionQuit::voicemailAudioGoesWithTheProgram_data()
{
    QTest::addColumn<bool>("sigterm");
    QTest::newRow("quit") << false;
    QTest::newRow("SIGTERM (the loop ends)") << true;
}

// The downloaded voicemail audio and the rows' temporary folders are removed
// when the program ends, though its window is left to the end of the process.
void TestSessionQuit::voicemailAudioGoesWithTheProgram()
{
    QFETCH(bool, sigterm);
    qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui *window = nullptr;
    auto factory = [&](const MctiConfig &) {
        window = new MPGui(f.config());
        return window;
    };
    QString folder;
    QString audio;
    auto exec = [&]() {
        if (!waitForLogin(*window))
            return 1;
        VoicemailPanel *voicemail = window->messagingPanel()->voicemail();
        QElapsedTimer t;
        t.start();
        while (voicemail->rows().isEmpty() && t.elapsed() < testsupport::kConditionWaitMs)
            QTest::qWait(20);
        wdgVoicemailLine *row = voicemail->rows().value(QStringLiteral("vm-0001"));
        if (!row)
            return 2;
        folder = row->temporaryPath();
        testsupport::clickButton(*row, QStringLiteral("downloadButton"));
        while (row->audioFile().isEmpty() && t.elapsed() < testsupport::kConditionWaitMs)
            QTest::qWait(20);
        audio = row->audioFile();
        if (audio.isEmpty() || !QFile::exists(audio))
            return 3;
        if (sigterm)
            return 0; // the loop ends at once, as on SIGTERM
        return window->quitApplication(false, false) ? 0 : 4;
    };
    MPGui *last = nullptr;
    QCOMPARE(DesklineStartup::runMainWindowPasses(MctiConfig(), nullptr, qApp, exec, factory, &last), 0);
    QVERIFY(!folder.isEmpty());
    QVERIFY2(!QFile::exists(audio), qPrintable(audio));
    QVERIFY2(!QDir(folder).exists(), qPrintable(folder));
    QVERIFY(last->messagingPanel()->voicemail()->rows().isEmpty());
    delete last;
}

DESKLINE_TEST_MAIN(TestSessionQuit)
#include "tst_session_quit.moc"
