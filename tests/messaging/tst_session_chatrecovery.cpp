// A chat message must survive a crash of the client, even when another
// client, with a settings directory of its own, starts before the first one
// is back: the real program, logged in to the PBX simulator, is killed right
// after a colleague's message reached it; a second copy of the program
// starts for another user; then the window comes back for the first user and
// shows the message from its own history, with a PBX that no longer has it.
#include "../mainwindow/sessionfixture.h"
#include "chatworkingcopy.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatmsg.h"
#include "messagingview/wdgchatpanel.h"
#include "programchild.h"
#include "scopedenv.h"
#include "scriptedprompts.h"
#include "testhelpers.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <csignal>

using namespace sessiontest;

namespace
{

using Client = testsupport::ProgramChild;

bool asked(const QSignalSpy &commands, const QString &user, const QString &command)
{
    return std::any_of(commands.cbegin(), commands.cend(), [&](const QList<QVariant> &c) {
        return c.at(0).toString() == user && c.at(1).toString() == command;
    });
}

QStringList bodiesOf(wdgChatPanel *panel, const QString &exten)
{
    QStringList out;
    if (wdgChat *chat = panel ? panel->chatFor(exten) : nullptr) {
        for (wdgChatMsg *b : chat->bubbles())
            out << b->getMessage();
    }
    return out;
}

} // namespace

class TestSessionChatRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void messageSurvivesKillAndAnotherClient();
};

void TestSessionChatRecovery::initTestCase()
{
    QVERIFY2(QFileInfo(testsupport::programPath()).isExecutable(), qPrintable(testsupport::programPath()));
}

void TestSessionChatRecovery::messageSurvivesKillAndAnotherClient()
{
    // Every client of this test shares one temporary directory, as the
    // clients of one computer do.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    ScopedEnv single("QDTEST_DISABLE_SINGLETON", "1");
    SessionFixture f;
    const QString address = QStringLiteral("127.0.0.1:%1").arg(f.port);
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    const QString body = QStringLiteral("Richiamami appena puoi");
    {
        Client first({"-o", f.dir.path(), "-s", "-a", address, "-u", "demo", "-p", "demo"},
                     f.dir.filePath(QStringLiteral("first.err")));
        QVERIFY(first.started());
        QTRY_VERIFY2_WITH_TIMEOUT(asked(commands, "demo", "getChatHistory"),
                                  testsupport::logText(f.dir.filePath("first.err")).right(2000).constData(), 90000);
        QVERIFY(f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), body));
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::workingCopyHolds(temp.path(), body), 60000);
        first.signal(SIGKILL);
        QVERIFY(first.wait());
        QVERIFY(first.killedBy(SIGKILL));
    }

    // Another user starts the program with a settings directory of his own.
    QTemporaryDir otherSettings;
    {
        Client second({"-o", otherSettings.path(), "-s", "-a", address, "-u", "luca", "-p", "luca"},
                      otherSettings.filePath(QStringLiteral("second.err")));
        QVERIFY(second.started());
        QTRY_VERIFY2_WITH_TIMEOUT(asked(commands, "luca", "getChatHistory"),
                                  testsupport::logText(otherSettings.filePath("second.err")).right(2000).constData(),
                                  90000);
        second.signal(SIGTERM);
        QVERIFY(second.wait());
        QVERIFY(second.exitedCleanly());
    }

    // The PBX has since lost its chat history: only the first user's own
    // history can bring the message back.
    f.killSimulator();
    QVERIFY(f.reviveSimulator());
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w, 60000));
    auto *panel = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
    QVERIFY(panel);
    QTRY_VERIFY_WITH_TIMEOUT(bodiesOf(panel, QStringLiteral("202")).contains(body), 30000);
    QCOMPARE(bodiesOf(panel, QStringLiteral("202")).count(body), 1);
}

DESKLINE_TEST_MAIN(TestSessionChatRecovery)
#include "tst_session_chatrecovery.moc"
