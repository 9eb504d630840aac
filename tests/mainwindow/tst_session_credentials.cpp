// A refused password opens the credential dialog; new credentials are kept
// and restart the session, unchanged ones only close the dialog. The dialog
// comes once the whole window shows the end of the session, and what the
// user types first goes into its password field.
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "settings/msettingsstore.h"
#include "testmain.h"
#include "widgets/mpguiassets.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace sessiontest;

class TestSessionCredentials : public QObject
{
    Q_OBJECT
private slots:
    void credentialDialog_data();
    void credentialDialog();
    void typedPasswordReachesThePbx();
    void questionComesAfterTheSessionEnd();
};

void TestSessionCredentials::credentialDialog_data()
{
    QTest::addColumn<QString>("typedUser");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<bool>("restart");
    QTest::newRow("new password") << "demo"
                                  << "demo" << true;
    QTest::newRow("new user") << "luca"
                              << "" << true;
    QTest::newRow("nothing changed") << "demo"
                                     << "" << false;
}

void TestSessionCredentials::credentialDialog()
{
    QFETCH(QString, typedUser);
    QFETCH(QString, typedPassword);
    QFETCH(bool, restart);
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config(QStringLiteral("demo"), QStringLiteral("wrong"))};
    QSignalSpy restartRequested(w.store(), &MSettingsStore::sigRestartRequested);
    QString shownUser;
    bool passwordEmpty = false;
    prompts.answerNext(QMessageBox::Ok);
    prompts.dialogNext([&](QDialog *dlg) {
        auto *user = dlg->findChild<QLineEdit *>(QStringLiteral("txtUsername"));
        auto *password = dlg->findChild<QLineEdit *>(QStringLiteral("txtPwd"));
        shownUser = user->text();
        passwordEmpty = password->text().isEmpty();
        user->setText(typedUser);
        password->setText(typedPassword);
        dlg->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    w.start();
    QTRY_COMPARE(prompts.dialogRequests, QStringList{QStringLiteral("dlgAuthentication")});
    QCOMPARE(prompts.shown.first().message.title, QStringLiteral("Errore autenticazione"));
    QCOMPARE(shownUser, QStringLiteral("demo"));
    QVERIFY(passwordEmpty);
    QCOMPARE(restartRequested.count(), restart ? 1 : 0);
    QCOMPARE(w.store()->getMUsername(), typedUser);
    if (!typedPassword.isEmpty())
        QCOMPARE(w.store()->getMPassword(), typedPassword);
    if (restart)
        QTRY_VERIFY(w.isRestartRequested());
    else
        QVERIFY(!w.isRestartRequested());
}

// The user types the password as the dialog opens and presses Enter: the
// program restarts and logs in as the same user with that password.
void TestSessionCredentials::typedPasswordReachesThePbx()
{
    SessionFixture f;
    const QString trace = f.dir.filePath(QStringLiteral("trace.jsonl"));
    QVERIFY(f.sim->setTraceFile(trace));
    ScriptedPrompts prompts;
    prompts.answerNext(QMessageBox::Ok);
    QString typedInto;
    prompts.dialogNext([&](QDialog *dlg) {
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        // The dialog belongs to the window: the focus moves into it once
        // its activation has been handled.
        QTRY_VERIFY(QApplication::focusWidget() && dlg->isAncestorOf(QApplication::focusWidget()));
        typedInto = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // Keys reach the window as the user's keyboard gives them.
        for (const char key : QByteArray("demo"))
            QTest::keyClick(dlg->windowHandle(), key);
        QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
    });
    {
        MPGui refused{f.config(QStringLiteral("demo"), QStringLiteral("sbagliata"))};
        refused.start();
        QTRY_COMPARE(prompts.dialogRequests, QStringList{QStringLiteral("dlgAuthentication")});
        QTRY_VERIFY(refused.isRestartRequested());
    }
    // The restart: a new window from what was saved.
    MPGui restarted{MctiConfig()};
    QVERIFY(startAndLogin(restarted));
    const QList<QJsonObject> logins = traced(trace, QStringLiteral("login"));
    QCOMPARE(logins.size(), 2);
    QCOMPARE(logins.last().value(QStringLiteral("user")).toString(), QStringLiteral("demo"));
    QCOMPARE(prompts.dialogRequests.size(), 1);
    QCOMPARE(typedInto, QStringLiteral("txtPwd"));
}

// The PBX ends a supervisor's session refusing her credentials: while the
// question and the dialog are open, the window already shows the end of the
// session everywhere (status line, queue status and its lamp, the
// supervisor panel).
void TestSessionCredentials::questionComesAfterTheSessionEnd()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    auto *queueStatus = widgetOf<QLabel>(w, QStringLiteral("lblQueueStatus"));
    auto *queueLamp = widgetOf<QLabel>(w, QStringLiteral("lblLedQueueStatus"));
    const auto lamp = [](const QString &resource) { return MPGUI::ledPixmap(QIcon(resource), resource).toImage(); };
    QTRY_COMPARE(queueStatus->text(), QStringLiteral("Stato Code: ATTIVE (0/2)"));
    QCOMPARE(queueLamp->pixmap(Qt::ReturnByValue).toImage(), lamp(QStringLiteral(":/images/led_green.png")));
    widgetOf<QPushButton>(w, QStringLiteral("btnSVP"))->click();
    QVERIFY(w.supervisorPanelWidget());

    QStringList seen;
    QImage seenLamp;
    bool supervisorPanelSeen = true;
    prompts.answerNext(QMessageBox::Ok);
    prompts.dialogNext([&](QDialog *dlg) {
        seen << widgetOf<QLabel>(w, QStringLiteral("lblStatusText"))->text() << queueStatus->text();
        seenLamp = queueLamp->pixmap(Qt::ReturnByValue).toImage();
        supervisorPanelSeen = w.supervisorPanelWidget() != nullptr;
        dlg->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(f.sim->disconnectClients(QStringLiteral("demo"), QStringLiteral("AuthFailed")), 1);
    QTRY_COMPARE(prompts.dialogRequests, QStringList{QStringLiteral("dlgAuthentication")});
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.first().message.text,
             QStringLiteral("Username o password errati, modificarli per connettersi"));
    QCOMPARE(seen, (QStringList{QStringLiteral("Utente: NON CONNESSO"), QStringLiteral("Stato Code: N/D")}));
    QCOMPARE(seenLamp, lamp(QStringLiteral(":/images/led_gray.png")));
    QVERIFY(!supervisorPanelSeen);
    QVERIFY(!w.isSessionUp());
    QVERIFY(!w.isRestartRequested());
}

DESKLINE_TEST_MAIN(TestSessionCredentials)
#include "tst_session_credentials.moc"
