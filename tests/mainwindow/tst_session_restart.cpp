// "Salva e riavvia", again and again: the user changes the password or the
// operating mode in Impostazioni and restarts; each time the old window is
// destroyed and a new one built in the same process, which logs in with what
// was saved. Under X11 the old window is destroyed before the window system
// reports that it lost the keyboard focus (Qt waits up to 400 ms for that
// report), so it goes while a control of its form still holds the focus; the
// offscreen platform reports the loss at once, and the test puts the focus
// back where X11 leaves it.
#include "app/desklinestartup.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatpanel.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "settingsview/msettingsdialog.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/customlineedit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

using namespace sessiontest;

namespace
{

const char *const kSharedObjectDeleted = "shared QObject was deleted directly";

// Counts Qt's report of a QObject deleted while a shared pointer held it (or
// while its guard was already gone), and passes every message on.
QtMessageHandler g_previousHandler = nullptr;
int g_sharedObjectDeletions = 0;
void countSharedObjectDeletions(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String(kSharedObjectDeleted)))
        ++g_sharedObjectDeletions;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Clicks the tab of `page` in the window's lower tab bar.
void clickTabOf(MPGui &w, const QString &page)
{
    auto *tabs = widgetOf<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    const int index = tabs->indexOf(widgetOf<QWidget>(w, page));
    QVERIFY2(index >= 0, qPrintable(page));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
    QCOMPARE(tabs->currentIndex(), index);
}

// Opens Impostazioni from the window's menu action and, in the dialog, lets
// `fill` change the entries, then clicks Salva. The dialog runs its own event
// loop: everything happens within the action.
void saveSettings(MPGui &w, ScriptedPrompts &prompts, const std::function<void(MSettingsDialog &)> &fill)
{
    MSettingsDialog *dialog = w.settings();
    QVERIFY(dialog);
    bool filled = false;
    QTimer::singleShot(0, dialog, [&] {
        QTRY_VERIFY(dialog->isVisible());
        fill(*dialog);
        // The question that follows is answered "Salva e riavvia".
        prompts.answerNext(QMessageBox::Yes);
        testsupport::child<QDialogButtonBox>(*dialog, QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
        filled = true;
    });
    QVERIFY(testsupport::triggerAction(w, QStringLiteral("settingsAction")));
    QVERIFY(filled);
}

void typePassword(MSettingsDialog &dialog, const QString &password)
{
    auto *field = testsupport::child<QLineEdit>(dialog, QStringLiteral("txtPwd"));
    field->setFocus();
    QTest::keyClicks(field, password);
}

void chooseMode(MSettingsDialog &dialog, int mode)
{
    testsupport::child<QComboBox>(dialog, QStringLiteral("cbAppMode"))->setCurrentIndex(mode);
}

} // namespace

class TestSessionRestart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void restartsInARow();
};

void TestSessionRestart::init()
{
    g_sharedObjectDeletions = 0;
    g_previousHandler = qInstallMessageHandler(countSharedObjectDeletions);
}

void TestSessionRestart::cleanup()
{
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
}

// Four restarts in a row: a new password (the PBX's administrator changed it
// first), a change to desk-phone mode, a new password again, back to CTI-only
// mode; before each, the user was at the number field, the call history, a
// chat conversation, the keypad. Every new window logs in with the settings
// saved by the last one; nothing is deleted twice.
void TestSessionRestart::restartsInARow()
{
    SessionFixture f;
    const QString trace = f.dir.filePath(QStringLiteral("trace.jsonl"));
    QVERIFY(f.sim->setTraceFile(trace));
    ScriptedPrompts prompts;
    QList<QPointer<MPGui>> windows;
    QList<QPointer<QWidget>> focused; // the control each old window had the focus on
    QStringList questions;
    QStringList accounts;

    // Each window, once logged in: what the user does, up to the restart.
    const auto act = [&](MPGui &w, int pass) {
        QVERIFY2(waitForLogin(w), qPrintable(QStringLiteral("window %1 did not log in").arg(pass + 1)));
        // In desk-phone mode the account comes once the user picked it.
        if (pass == 2 || pass == 3)
            QTRY_VERIFY(!w.store()->getSelectedAccount().isEmpty());
        accounts << w.store()->getSelectedAccount();
        QApplication::setActiveWindow(&w);
        QWidget *control = nullptr;
        switch (pass) {
        case 0: {
            // At the number field; the PBX's administrator gives the user a
            // new password, which the user enters in Impostazioni.
            auto *field = widgetOf<CustomLineEdit>(w, QStringLiteral("edtCallerNumber"));
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("0612345678"));
            control = field;
            QCOMPARE(f.sim->executeControl(QStringLiteral("password demo nuova1")), QStringLiteral("OK"));
            saveSettings(w, prompts, [](MSettingsDialog &d) { typePassword(d, QStringLiteral("nuova1")); });
            break;
        }
        case 1: {
            // The call history, a call picked; then desk-phone mode.
            clickTabOf(w, QStringLiteral("cdrTabWidget"));
            auto *calls = widgetOf<QTreeView>(w, QStringLiteral("tvCdr"));
            QVERIFY(calls);
            QTRY_VERIFY(calls->model() && calls->model()->rowCount() > 0);
            QTest::mouseClick(calls->viewport(), Qt::LeftButton, Qt::NoModifier,
                              calls->visualRect(calls->model()->index(0, 1)).center());
            control = calls;
            saveSettings(w, prompts, [](MSettingsDialog &d) { chooseMode(d, MSETTINGS::AppModeDeskPhone); });
            break;
        }
        case 2: {
            // A colleague writes; the user opens the conversation and starts
            // an answer; then a new password again.
            QCOMPARE(f.sim->executeControl(QStringLiteral("chat 202 201 Ci sei?")), QStringLiteral("OK"));
            clickTabOf(w, QStringLiteral("chatTabWidget"));
            auto *panel = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
            QVERIFY(panel);
            QTRY_VERIFY(panel->chatFor(QStringLiteral("202")));
            auto *list = panel->findChild<QListWidget *>(QStringLiteral("lstContacts"));
            QListWidgetItem *colleague = nullptr;
            for (int row = 0; row < list->count() && !colleague; ++row) {
                if (list->item(row)->text().endsWith(QLatin1String("202")))
                    colleague = list->item(row);
            }
            QVERIFY(colleague);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(colleague).center());
            QTRY_VERIFY(panel->isChatVisible(QStringLiteral("202")));
            auto *answer = panel->chatFor(QStringLiteral("202"))->findChild<QLineEdit *>(QStringLiteral("txtChat"));
            answer->setFocus();
            QTest::keyClicks(answer, QStringLiteral("Si, un momento"));
            control = answer;
            QCOMPARE(f.sim->executeControl(QStringLiteral("password demo nuova2")), QStringLiteral("OK"));
            saveSettings(w, prompts, [](MSettingsDialog &d) { typePassword(d, QStringLiteral("nuova2")); });
            break;
        }
        case 3: {
            // A key of the keypad; then back to CTI-only mode.
            auto *key = widgetOf<QPushButton>(w, QStringLiteral("bt5"));
            QTest::mouseClick(key, Qt::LeftButton);
            key->setFocus();
            control = key;
            saveSettings(w, prompts, [](MSettingsDialog &d) { chooseMode(d, MSETTINGS::AppModeCtiOnly); });
            break;
        }
        default:
            QVERIFY(w.quitApplication(false, false));
            return;
        }
        QVERIFY(control);
        focused << control;
        if (!prompts.shown.isEmpty())
            questions << prompts.shown.last().message.buttonTexts.value(QMessageBox::Yes);
    };

    // After a mode change the desk phone needs its account: the user picks
    // 201 from the list the window opens Impostazioni on.
    prompts.dialogNext([](QDialog *dialog) {
        auto *list = testsupport::child<QListWidget>(*dialog, QStringLiteral("lstAccounts"));
        QTRY_VERIFY(list->count() > 0);
        for (int row = 0; row < list->count(); ++row) {
            const QWidget *item = list->itemWidget(list->item(row));
            const auto *name = item ? item->findChild<QLabel *>(QStringLiteral("lblAccount")) : nullptr;
            if (name && name->text() == QLatin1String("201")) {
                list->scrollToItem(list->item(row));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  list->visualItemRect(list->item(row)).center());
            }
        }
        testsupport::child<QDialogButtonBox>(*dialog, QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });

    int pass = 0;
    const auto factory = [&](const MctiConfig &config) {
        MPGui *w = new MPGui(pass == 0 ? f.config() : config);
        windows << w;
        return w;
    };
    const auto exec = [&]() {
        MPGui *w = windows.last();
        const int current = pass++;
        QTimer::singleShot(0, w, [&act, w, current] {
            act(*w, current);
            if (QTest::currentTestFailed())
                QCoreApplication::exit(1);
        });
        const int rc = testsupport::execWithTimeout(testsupport::kConditionWaitMs, 12345);
        // As X11 leaves the window that the restart hid: still the active
        // window, its control with the keyboard focus.
        if (rc == DesklineStartup::RestartExitCode && focused.size() == current + 1 && focused.last()) {
            QApplication::setActiveWindow(w);
            focused.last()->setFocus();
        }
        return rc;
    };
    MPGui *last = nullptr;
    const int rc = DesklineStartup::runMainWindowPasses(MctiConfig(), nullptr, qApp, exec, factory, &last);
    QCOMPARE(rc, 0);
    QCOMPARE(windows.size(), 5);
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(!windows.at(i), qPrintable(QStringLiteral("window %1 is still there").arg(i + 1)));
        // Each old window's controls went with it, the focused one too.
        QVERIFY2(!focused.at(i), qPrintable(QStringLiteral("control of window %1 is still there").arg(i + 1)));
    }
    QCOMPARE(questions, QStringList({"Salva e riavvia", "Salva e riavvia", "Salva e riavvia", "Salva e riavvia"}));
    // Every window logged in: with the new password (the PBX took no
    // other), in the mode chosen, the desk phone with the account picked.
    const QList<QJsonObject> logins = traced(trace, QStringLiteral("login"));
    QStringList modes;
    for (const QJsonObject &login : logins)
        modes << QString::number(login.value(QStringLiteral("appMode")).toInt());
    QCOMPARE(modes, QStringList({"0", "0", "1", "1", "0"}));
    QCOMPARE(accounts.mid(2, 2), QStringList({"201", "201"}));
    QVERIFY(accounts.at(4).isEmpty()); // CTI-only mode again: no account
    QCOMPARE(prompts.dialogRequests.size(), 1);
    QCOMPARE(g_sharedObjectDeletions, 0);
    delete last;
}

DESKLINE_TEST_MAIN(TestSessionRestart)
#include "tst_session_restart.moc"
