// The account question left open while the session goes on: the real window
// logged in to the simulated PBX asks for the account with the real box and
// the real settings dialog; a user reads them past several keep-alives,
// through a new identity list and through a drop of the PBX, then answers.
// The session keeps answering its keep-alives meanwhile, the dialog offers
// the PBX's list as it is when the user answers, and the answer acts on the
// session in force.
#include "modalanswerer.h"
#include "scriptedprompts.h"
#include "session/pbxsession.h"
#include "sessionfixture.h"
#include "settingsview/msettingsdialog.h"
#include "testmain.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

using namespace sessiontest;

namespace
{
const QString PromptText = QStringLiteral("Per proseguire è necessario selezionare l'account da utilizzare.");
const QString NoAccountText = QStringLiteral("Non è stato selezionato alcun account, verrai disconnesso.");
// An account with a desk phone in use on it (every other generated one).
const QString Chosen = QStringLiteral("demo-00003");

// The keep-alive of these tests: a request every 100 ms, each reply awaited
// for 3 s (a missed reply ends the session well within a question's reading).
constexpr int KeepAliveMs = 100;
constexpr int ReplyWaitMs = 3000;

// How the user answers: the box's button (or Escape, which is its only
// button), then the settings dialog's.
enum class Answer { OkThenSave, OkThenCancel, Escape };

// What the user meets, one modal window after the other, and what the
// session does meanwhile.
struct Reader {
    Reader(SessionFixture &fixture, MPGui &window) : f(fixture), w(window) {}

    SessionFixture &f;
    MPGui &w;
    QStringList others;     // the texts of other boxes, answered as they come
    QList<int> rowsOffered; // the settings dialog's account rows when it opened, when answered
    bool boxAnswered = false;
    bool dialogAnswered = false;

    // The simulated PBX traces what the client sends (again after a restart).
    bool traceCommands() { return f.sim->setTraceFile(f.dir.filePath(QStringLiteral("trace.jsonl"))); }
    // Every session of the window keeps alive with the tests' timings, and
    // the keep-alives are traced.
    bool shortenKeepAlives()
    {
        MPGui *window = &w;
        QObject::connect(window, &MPGui::sigSessionStarted, window,
                         [window] { window->ctiClient()->setKeepAliveTimings(KeepAliveMs, ReplyWaitMs); });
        return traceCommands();
    }
    // The keep-alives the simulated PBX received.
    int pings() const
    {
        QFile trace(f.dir.filePath(QStringLiteral("trace.jsonl")));
        return trace.open(QIODevice::ReadOnly) ? trace.readAll().count("\"cmd\":\"ping\"") : 0;
    }

    // Holds the question open as a user reading it: at least `count` more
    // keep-alives go out and the question stays open longer than a reply is
    // awaited, so a reply left unread would have ended the session.
    bool readPastKeepAlives(int count)
    {
        const int before = pings();
        QElapsedTimer open;
        open.start();
        return QTest::qWaitFor([&] { return pings() >= before + count && open.elapsed() > ReplyWaitMs; },
                               testsupport::kConditionWaitMs);
    }

    // The PBX goes away and comes back with a list of three accounts; the
    // client is logged in again.
    bool dropAndReturn()
    {
        f.killSimulator();
        if (!QTest::qWaitFor([&] { return !w.isSessionUp(); }, testsupport::kConditionWaitMs))
            return false;
        if (!f.reviveSimulator() || !traceCommands())
            return false;
        f.sim->executeControl(QStringLiteral("identities demo 3"));
        return QTest::qWaitFor([&] { return w.isSessionUp() && w.store()->getAccountList().size() == 3; },
                               testsupport::kConditionWaitMs);
    }
};

QListWidget *accountRows(QWidget *dialog)
{
    return dialog->findChild<QListWidget *>(QStringLiteral("lstAccounts"));
}

// Clicks the row of `account` as the user does, scrolled into view.
bool clickAccount(QWidget *dialog, const QString &account, const IdentityList &list)
{
    QListWidget *rows = accountRows(dialog);
    for (int row = 0; row < list.size() && rows && row < rows->count(); ++row) {
        if (list.at(row).identifier != account)
            continue;
        rows->scrollToItem(rows->item(row));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                          rows->visualItemRect(rows->item(row)).center());
        return rows->currentRow() == row;
    }
    return false;
}

// The user's click or key that closes a modal window: sent from the event
// loop once the answerer has returned, so that the next modal window it
// leads to (a question about the account chosen) is seen and answered too.
void closeWith(QWidget *target, QAbstractButton *button)
{
    const QPointer<QWidget> window(target);
    const QPointer<QAbstractButton> clicked(button);
    QTimer::singleShot(0, [window, clicked] {
        if (clicked)
            QTest::mouseClick(clicked, Qt::LeftButton);
        else if (window)
            QTest::keyClick(window, Qt::Key_Escape);
    });
}

QAbstractButton *dialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

// Any other box (a question about the account chosen, a phone's notice):
// read and answered with Yes or OK.
void answerOther(QWidget *modal, QStringList &texts)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box) {
        QTest::keyClick(modal, Qt::Key_Escape);
        return;
    }
    texts << box->text();
    QAbstractButton *yes = box->button(QMessageBox::Yes);
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    QTest::mouseClick(yes ? yes : ok ? ok : box->buttons().constFirst(), Qt::LeftButton);
}

bool isAccountBox(QWidget *modal)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    return box && box->text() == PromptText;
}

QString savedAccount()
{
    return QSettings(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat).value("CTI/account").toString();
}
} // namespace

Q_DECLARE_METATYPE(Answer)

class TestSessionAccountPrompt : public QObject
{
    Q_OBJECT
private slots:
    void answeredAfterKeepAlivesAndANewList_data();
    void answeredAfterKeepAlivesAndANewList();
    void openWhileThePbxDropsAndReturns_data();
    void openWhileThePbxDropsAndReturns();
    void accountGoneWhileTheUserIsInTheSettings();
    void logInRefusedWhileTheQuestionIsOpen_data();
    void logInRefusedWhileTheQuestionIsOpen();
    void boxGoesWithItsLogIn_data();
    void boxGoesWithItsLogIn();
};

void TestSessionAccountPrompt::answeredAfterKeepAlivesAndANewList_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("selected"); // the account in force afterwards
    QTest::newRow("desk phone: OK, then Salva") << 1 << Answer::OkThenSave << Chosen;
    QTest::newRow("desk phone: OK, then Annulla") << 1 << Answer::OkThenCancel << QString();
    QTest::newRow("desk phone: Escape, Escape") << 1 << Answer::Escape << QString();
    // Without an account the softphone has nothing to work with: the user is
    // told, then the client logs out.
    QTest::newRow("softphone: OK, then Annulla") << 2 << Answer::OkThenCancel << QString();
}

// The question comes with the log-in's identity list; the user reads the box
// past several keep-alives while the PBX's list changes to three accounts,
// then answers. The dialog offers the three, and while it is open too the
// session answers its keep-alives and follows a change of the list.
void TestSessionAccountPrompt::answeredAfterKeepAlivesAndANewList()
{
    QFETCH(int, mode);
    QFETCH(Answer, answer);
    QFETCH(QString, selected);
    SessionFixture f;
    MPGui w{f.config(QStringLiteral("demo"), QStringLiteral("demo"), mode)};
    Reader r(f, w);
    QVERIFY(r.shortenKeepAlives());
    QSignalSpy ended(&w, &MPGui::sigSessionEnded);

    bool keptPastKeepAlives = false;
    bool keptInDialog = false;
    bool newListTaken = false;
    bool rowKept = false;
    testsupport::ModalAnswerer answerer([&](QWidget *modal) {
        if (isAccountBox(modal)) {
            keptPastKeepAlives = r.readPastKeepAlives(5);
            QCOMPARE(f.sim->executeControl(QStringLiteral("identities demo 3")), QStringLiteral("OK"));
            newListTaken =
                QTest::qWaitFor([&] { return w.store()->getAccountList().size() == 3; }, testsupport::kConditionWaitMs);
            keptPastKeepAlives = keptPastKeepAlives && r.readPastKeepAlives(2);
            auto *box = qobject_cast<QMessageBox *>(modal);
            closeWith(box, answer == Answer::Escape ? nullptr : box->button(QMessageBox::Ok));
            r.boxAnswered = true;
            return;
        }
        if (auto *dialog = qobject_cast<MSettingsDialog *>(modal)) {
            r.rowsOffered << accountRows(dialog)->count();
            if (answer == Answer::OkThenSave) {
                // The row picked stays picked while the PBX's list changes again.
                rowKept = clickAccount(dialog, Chosen, w.store()->getAccountList());
                QCOMPARE(f.sim->executeControl(QStringLiteral("identities demo 4")), QStringLiteral("OK"));
                rowKept = rowKept && QTest::qWaitFor([&] { return accountRows(dialog)->count() == 4; },
                                                     testsupport::kConditionWaitMs);
                rowKept = rowKept &&
                          w.store()->getAccountList().value(accountRows(dialog)->currentRow()).identifier == Chosen;
            }
            keptInDialog = r.readPastKeepAlives(3);
            r.rowsOffered << accountRows(dialog)->count();
            QAbstractButton *save = dialogButton(dialog, QDialogButtonBox::Ok);
            QAbstractButton *cancel = dialogButton(dialog, QDialogButtonBox::Cancel);
            closeWith(dialog, answer == Answer::Escape ? nullptr : answer == Answer::OkThenSave ? save : cancel);
            r.dialogAnswered = true;
            return;
        }
        answerOther(modal, r.others);
    });
    w.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.dialogAnswered && !QApplication::activeModalWidget(), 3 * testsupport::kConditionWaitMs);
    QVERIFY(r.boxAnswered);
    QVERIFY(keptPastKeepAlives);
    QVERIFY(newListTaken);
    QVERIFY(keptInDialog);
    // The dialog opened on the list the PBX had when the box was answered.
    QCOMPARE(r.rowsOffered.value(0), 3);
    if (answer == Answer::OkThenSave) {
        QVERIFY(rowKept);
        QCOMPARE(r.rowsOffered.value(1), 4);
    }
    QTRY_COMPARE(w.store()->getSelectedAccount(), selected);

    if (mode == 2) {
        // Told, then logged out by the client's side: no keep-alive was missed.
        QTRY_COMPARE(r.others, QStringList{NoAccountText});
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<SessionRules::DisconnectReason>().kind, SessionRules::ReasonKind::UserRequest);
        QVERIFY(!w.isSessionUp());
        return;
    }
    // The session stayed up all along.
    QVERIFY2(ended.isEmpty(),
             ended.isEmpty() ? "" : qPrintable(ended.at(0).at(0).value<SessionRules::DisconnectReason>().code));
    QVERIFY(w.isSessionUp());
    QCOMPARE(savedAccount(), selected);
    if (selected.isEmpty()) {
        // Left empty in desk-phone mode: not asked again in this session.
        QVERIFY(w.phoneBackends()->accountPromptSuppressed);
    } else {
        // The desk phone of the account chosen is driven.
        QTRY_VERIFY(w.phoneBackends()->deskPhone());
    }
    // A later list brings no second question in this session.
    QCOMPARE(f.sim->executeControl(QStringLiteral("identities demo 5")), QStringLiteral("OK"));
    QTRY_COMPARE(w.store()->getAccountList().size(), 5);
    QTest::qWait(100);
    QCOMPARE(answerer.answered(), 2 + r.others.size());
    QVERIFY(w.isSessionUp());
}

void TestSessionAccountPrompt::openWhileThePbxDropsAndReturns_data()
{
    QTest::addColumn<bool>("inDialog"); // else while the box is open
    QTest::newRow("the box") << false;
    QTest::newRow("the settings dialog") << true;
}

// The PBX goes away while the question is open and comes back with another
// list of accounts: the client logs in again meanwhile, the dialog offers the
// new list, and the account chosen is taken for the new session. The box was
// about the log-in that ended: it goes by itself as the PBX drops, and the
// new log-in asks anew.
void TestSessionAccountPrompt::openWhileThePbxDropsAndReturns()
{
    QFETCH(bool, inDialog);
    SessionFixture f;
    MPGui w{f.config(QStringLiteral("demo"), QStringLiteral("demo"), 1)};
    w.pbxSession()->setReconnectDelay({50, 0});
    Reader r(f, w);
    QVERIFY(r.shortenKeepAlives());
    QSignalSpy ended(&w, &MPGui::sigSessionEnded);

    bool returned = false;
    bool keptAfterReturn = false;
    int accountBoxes = 0;
    bool closedAtDrop = false;
    testsupport::ModalAnswerer answerer([&](QWidget *modal) {
        if (isAccountBox(modal)) {
            if (!inDialog && ++accountBoxes == 1) {
                returned = r.dropAndReturn();
                closedAtDrop = !modal->isVisible();
                keptAfterReturn = r.readPastKeepAlives(3);
                if (closedAtDrop)
                    return;
            }
            closeWith(modal, qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok));
            r.boxAnswered = true;
            return;
        }
        if (auto *dialog = qobject_cast<MSettingsDialog *>(modal)) {
            if (inDialog) {
                returned = r.dropAndReturn();
                keptAfterReturn = r.readPastKeepAlives(3);
            }
            r.rowsOffered << accountRows(dialog)->count();
            QVERIFY(clickAccount(dialog, Chosen, w.store()->getAccountList()));
            closeWith(dialog, dialogButton(dialog, QDialogButtonBox::Ok));
            r.dialogAnswered = true;
            return;
        }
        answerOther(modal, r.others);
    });
    w.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.dialogAnswered && !QApplication::activeModalWidget(), 3 * testsupport::kConditionWaitMs);
    QVERIFY(returned);
    QVERIFY(keptAfterReturn);
    if (!inDialog) {
        // The first box went with its log-in; the new log-in's was answered.
        QVERIFY(closedAtDrop);
        QCOMPARE(accountBoxes, 2);
    }
    // Not the empty list of the disconnection: the new session's.
    QCOMPARE(r.rowsOffered, QList<int>{3});
    QTRY_COMPARE(w.store()->getSelectedAccount(), Chosen);
    QCOMPARE(savedAccount(), Chosen);
    // One end, the PBX's; the new session stayed up while the question was open.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).value<SessionRules::DisconnectReason>().code, QStringLiteral("RemoteHostClosed"));
    QVERIFY(w.isSessionUp());
    QTRY_VERIFY(w.phoneBackends()->deskPhone());
}

// The user has the settings open when the PBX's new list leaves out the
// account in force: the list shows at once, and the account question comes
// once the user has closed the settings.
void TestSessionAccountPrompt::accountGoneWhileTheUserIsInTheSettings()
{
    SessionFixture f;
    MctiConfig c = f.config(QStringLiteral("demo"), QStringLiteral("demo"), 1);
    c.account.set(QStringLiteral("201"));
    MPGui w{c};
    Reader r(f, w);
    QSignalSpy ended(&w, &MPGui::sigSessionEnded);
    QVERIFY(startAndLogin(w));
    QTRY_VERIFY(w.phoneBackends()->deskPhone());

    QStringList seen; // what the user met, in order
    int rowsWhileOpen = -1;
    testsupport::ModalAnswerer answerer([&](QWidget *modal) {
        if (isAccountBox(modal)) {
            seen << QStringLiteral("account box");
            closeWith(modal, qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok));
            return;
        }
        if (auto *dialog = qobject_cast<MSettingsDialog *>(modal)) {
            if (seen.isEmpty()) {
                seen << QStringLiteral("settings");
                QCOMPARE(f.sim->executeControl(QStringLiteral("identities demo 3")), QStringLiteral("OK"));
                QVERIFY(
                    QTest::qWaitFor([&] { return accountRows(dialog)->count() == 3; }, testsupport::kConditionWaitMs));
                rowsWhileOpen = accountRows(dialog)->count();
                // A few turns of the event loop: a question posted meanwhile
                // would have opened by then.
                int turns = 0;
                QTimer tick;
                QObject::connect(&tick, &QTimer::timeout, [&turns] { ++turns; });
                tick.start(0);
                QVERIFY(QTest::qWaitFor([&turns] { return turns >= 5; }, testsupport::kConditionWaitMs));
                // Nothing else opened over the user's settings meanwhile.
                QCOMPARE(QApplication::activeModalWidget(), dialog);
                closeWith(dialog, dialogButton(dialog, QDialogButtonBox::Cancel));
                return;
            }
            seen << QStringLiteral("account list");
            QVERIFY(clickAccount(dialog, Chosen, w.store()->getAccountList()));
            closeWith(dialog, dialogButton(dialog, QDialogButtonBox::Ok));
            r.dialogAnswered = true;
            return;
        }
        answerOther(modal, r.others);
    });
    QTimer::singleShot(0, actionNamed(w, QStringLiteral("settingsAction")), &QAction::trigger);
    QTRY_VERIFY_WITH_TIMEOUT(r.dialogAnswered && !QApplication::activeModalWidget(), 3 * testsupport::kConditionWaitMs);
    QCOMPARE(rowsWhileOpen, 3);
    QCOMPARE(seen,
             (QStringList{QStringLiteral("settings"), QStringLiteral("account box"), QStringLiteral("account list")}));
    QTRY_COMPARE(w.store()->getSelectedAccount(), Chosen);
    QCOMPARE(savedAccount(), Chosen);
    QVERIFY(ended.isEmpty());
    QVERIFY(w.isSessionUp());
}

void TestSessionAccountPrompt::logInRefusedWhileTheQuestionIsOpen_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("inDialog"); // else while the box is open
    QTest::newRow("desk phone: the box") << 1 << false;
    QTest::newRow("softphone: the box") << 2 << false;
    // Closed with Annulla once the session has ended: no word that the user
    // is going to be disconnected.
    QTest::newRow("softphone: the account list") << 2 << true;
}

// The question is open when the PBX restarts and refuses the saved password
// at the client's new attempt: the question's log-in has ended, so the
// account list is not opened on the empty list of no session, and the
// refusal is told first, alone. The question comes again with the next
// log-in, on its list.
void TestSessionAccountPrompt::logInRefusedWhileTheQuestionIsOpen()
{
    QFETCH(int, mode);
    QFETCH(bool, inDialog);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config(QStringLiteral("demo"), QStringLiteral("demo"), mode)};
    w.pbxSession()->setReconnectDelay({50, 0});
    QSignalSpy ended(&w, &MPGui::sigSessionEnded);
    bool refusedWhileOpen = false;
    const auto restartRefusing = [&] {
        QCOMPARE(f.sim->executeControl(QStringLiteral("password demo nuova")), QStringLiteral("OK"));
        QCOMPARE(f.sim->executeControl(QStringLiteral("restart")), QStringLiteral("OK"));
        refusedWhileOpen = QTest::qWaitFor(
            [&ended] {
                return !ended.isEmpty() && ended.last().at(0).value<SessionRules::DisconnectReason>().kind ==
                                               SessionRules::ReasonKind::AuthFailed;
            },
            testsupport::kConditionWaitMs);
    };
    QStringList dialogs; // the dialogs run, and the account rows offered
    if (inDialog) {
        prompts.dialogNext([&](QDialog *dlg) {
            dialogs << QStringLiteral("%1 (%2 rows)").arg(dlg->objectName()).arg(accountRows(dlg)->count());
            restartRefusing();
            dialogButton(dlg, QDialogButtonBox::Cancel)->click();
        });
    } else {
        prompts.whileOpen(QStringLiteral(" - Selezione account"), restartRefusing);
    }
    // The credentials dialog is closed with Annulla, as is the list the
    // refused log-in would have opened.
    for (int i = 0; i < 2; ++i) {
        prompts.dialogNext([&dialogs](QDialog *dlg) {
            auto *rows = accountRows(dlg);
            dialogs << (rows ? QStringLiteral("%1 (%2 rows)").arg(dlg->objectName()).arg(rows->count())
                             : dlg->objectName());
            dialogButton(dlg, QDialogButtonBox::Cancel)->click();
        });
    }
    w.start();
    QTRY_VERIFY(dialogs.contains(QStringLiteral("dlgAuthentication")));
    QVERIFY(refusedWhileOpen);
    const QString offered = QStringLiteral("MSettingsDialog (1 rows)");
    QCOMPARE(dialogs, (inDialog ? QStringList{offered, QStringLiteral("dlgAuthentication")}
                                : QStringList{QStringLiteral("dlgAuthentication")}));
    QStringList titles;
    for (const ScriptedPrompts::Shown &s : prompts.shown)
        titles << s.message.title;
    QCOMPARE(titles.size(), 2);
    QVERIFY2(titles.first().endsWith(QLatin1String(" - Selezione account")), qPrintable(titles.first()));
    QCOMPARE(titles.last(), QStringLiteral("Errore autenticazione"));
    // The box was closed by the end of its log-in, not answered.
    QCOMPARE(prompts.shown.first().closedItself, !inDialog);
    QVERIFY(!w.isSessionUp());
    QCOMPARE(ended.size(), 2);

    // The PBX takes the password again and the user connects: the question
    // comes with that log-in, and the account list offers its account.
    prompts.clear();
    dialogs.clear();
    prompts.dialogNext([&dialogs](QDialog *dlg) {
        dialogs << QStringLiteral("%1 (%2 rows)").arg(dlg->objectName()).arg(accountRows(dlg)->count());
        dialogButton(dlg, QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(f.sim->executeControl(QStringLiteral("password demo demo")), QStringLiteral("OK"));
    actionWithText(w, QStringLiteral("&Connetti a PBX"))->trigger();
    QTRY_COMPARE(dialogs, QStringList{offered});
    QVERIFY(!prompts.shown.isEmpty());
    QVERIFY(prompts.shown.first().message.title.endsWith(QLatin1String(" - Selezione account")));
}

void TestSessionAccountPrompt::boxGoesWithItsLogIn_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("desk phone") << 1;
    QTest::newRow("softphone") << 2;
}

// The real account box is on screen when the PBX restarts and refuses the
// saved password at the client's new attempt. The box was about the log-in
// that ended: it goes by itself, nothing pressed, and the refusal is what
// the user reads next, then the credentials dialog.
void TestSessionAccountPrompt::boxGoesWithItsLogIn()
{
    QFETCH(int, mode);
    SessionFixture f;
    MPGui w{f.config(QStringLiteral("demo"), QStringLiteral("demo"), mode)};
    w.pbxSession()->setReconnectDelay({50, 0});
    QStringList seen; // the modal windows met, in order
    bool closedItself = false;
    testsupport::ModalAnswerer answerer([&](QWidget *modal) {
        if (isAccountBox(modal)) {
            seen << QStringLiteral("account box");
            QCOMPARE(f.sim->executeControl(QStringLiteral("password demo nuova")), QStringLiteral("OK"));
            QCOMPARE(f.sim->executeControl(QStringLiteral("restart")), QStringLiteral("OK"));
            closedItself = QTest::qWaitFor([modal] { return !modal->isVisible(); }, testsupport::kConditionWaitMs);
            // Left open, the user answers it (the test has failed).
            if (!closedItself)
                closeWith(modal, qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok));
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen << box->windowTitle();
            closeWith(box, box->buttons().constFirst());
            return;
        }
        seen << modal->objectName();
        closeWith(modal, nullptr);
    });
    w.start();
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains(QStringLiteral("dlgAuthentication")) && !QApplication::activeModalWidget(),
                             3 * testsupport::kConditionWaitMs);
    QVERIFY(closedItself);
    QCOMPARE(seen, (QStringList{QStringLiteral("account box"), QStringLiteral("Errore autenticazione"),
                                QStringLiteral("dlgAuthentication")}));
    QVERIFY(!w.isSessionUp());
    QCOMPARE(w.store()->getSelectedAccount(), QString());
}

DESKLINE_TEST_MAIN(TestSessionAccountPrompt)
#include "tst_session_accountprompt.moc"
