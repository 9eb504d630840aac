// The window's local API server flooded by another local program (apiflood,
// in processes of its own) while this process is held to 1,024 descriptors,
// as a desktop starts a program: 1,000 new connections a second that send
// the header of a TLS record and stop, new connections that send a whole
// ClientHello and stop (each costs the server a handshake: 300 a second,
// which the sanitizers' build bears; bench_apiserver measures the rates a
// release build bears), 600 connections dripping a ClientHello announced
// as 128 KiB, 600 that send a whole ClientHello and then drip a record, and
// 600 that send a whole ClientHello and come back as soon as they are
// closed (more than the server holds). The process never runs out of
// descriptors (counted from /proc, with the simulated PBX that lives in
// this process too), nothing is used after it was freed (the sanitizers
// watch), the PBX session stays up, the user's own program is answered, and
// the settings saved and a chat message written during the flood are kept.
#include "apiclient.h"
#include "apiserver/clientapiserver.h"
#include "chatworkingcopy.h"
#include "floodprocess.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatpanel.h"
#include "scopedenv.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "settingsview/msettingsdialog.h"
#include "testhelpers.h"
#include "testmain.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace apitest;
using namespace sessiontest;

namespace
{

// What a desktop gives a program.
constexpr rlim_t kDesktopLimit = 1024;
// The most the API may hold of them.
constexpr int kApiBound = 512;

} // namespace

class TestSessionApiFlood : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void floodAtTheDescriptorLimit_data();
    void floodAtTheDescriptorLimit();

private:
    QTemporaryDir m_dir;
    QString m_hello;
};

void TestSessionApiFlood::initTestCase()
{
    QVERIFY2(QFileInfo(floodProgram()).isExecutable(), qPrintable(floodProgram()));
    m_hello = writeClientHello(m_dir);
    QVERIFY(!m_hello.isEmpty());
}

void TestSessionApiFlood::floodAtTheDescriptorLimit_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("loops");
    QTest::newRow("TLS record header, 1,000 a second") << "header" << 1000 << 0;
    QTest::newRow("ClientHello, 300 a second") << "hello" << 300 << 0;
    QTest::newRow("ClientHello of 128 KiB dripping, 600 connections") << "drip" << 0 << 600;
    QTest::newRow("ClientHello, then a record dripping, 600 connections") << "hellodrip" << 0 << 600;
    QTest::newRow("ClientHello, 600 connections back as soon as closed") << "hello" << 0 << 600;
}

void TestSessionApiFlood::floodAtTheDescriptorLimit()
{
    QFETCH(QString, shape);
    QFETCH(int, rate);
    QFETCH(int, loops);
    DescriptorLimit limit{kDesktopLimit};
    QVERIFY(limit.ok);
    // The chat's working copy goes where this test can read it.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    SessionFixture f;
    ScriptedPrompts prompts;
    QSignalSpy commands(f.sim.get(), &PbxSimulator::commandReceived);
    const QString text = QStringLiteral("Scritto durante la tempesta");
    {
        MPGui w{f.config()};
        QVERIFY(startAndLogin(w));
        ClientApiServer *server = w.localApiServer();
        QVERIFY(server && server->isListening());
        QTRY_VERIFY(w.messagingPanel()->isChatConnected());
        QSignalSpy ended(&w, &MPGui::sigSessionEnded);
        auto *panel = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
        QVERIFY(panel);
        const bool popupBefore = w.store()->isPopupCallEnabled();

        FloodProcesses flood(server->serverPort(), {shape, rate, loops}, 4, m_hello);
        QVERIFY(flood.started());
        // The descriptors of the whole process, from /proc, all along, from
        // what it held before the flood.
        const int before = openDescriptors();
        int most = before;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, [&most] { most = qMax(most, openDescriptors()); });
        sampler.start(10);
        flood.go();
        // The flood stands: the server holds as much of it as it ever will.
        QTRY_VERIFY_WITH_TIMEOUT(most - before >= kApiBound / 2, testsupport::kConditionWaitMs);

        QVERIFY(!askForCurrentCall(server->serverPort()).isEmpty());

        // The settings saved during the flood.
        bool saved = false;
        QTimer::singleShot(0, &w, [&] {
            MSettingsDialog *dialog = w.settings();
            QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), testsupport::kConditionWaitMs);
            dialog->findChild<QCheckBox *>(QStringLiteral("chkPopup"))->setChecked(!popupBefore);
            QAbstractButton *ok =
                dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
            QTest::mouseClick(ok, Qt::LeftButton);
            saved = true;
        });
        QSignalSpy saveFailed(w.store(), &MSettingsStore::saveFailed);
        QVERIFY(testsupport::triggerAction(w, QStringLiteral("settingsAction")));
        QVERIFY(saved);
        QCOMPARE(w.store()->isPopupCallEnabled(), !popupBefore);
        // Kept: in the settings file.
        QCOMPARE(QSettings(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat)
                     .value(QStringLiteral("CTI/PopupCall"))
                     .toBool(),
                 !popupBefore);

        // A chat message written during the flood.
        QTRY_VERIFY(panel->chatFor(QStringLiteral("202")));
        wdgChat *chat = panel->chatFor(QStringLiteral("202"));
        QTest::keyClicks(chat->findChild<QLineEdit *>(QStringLiteral("txtChat")), text);
        QTest::mouseClick(chat->findChild<QPushButton *>(QStringLiteral("btSendMsg")), Qt::LeftButton);
        QTRY_VERIFY(sentToPbx(commands, QStringLiteral("202"), text));
        // Kept: in the chat history the window writes.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::workingCopyHolds(temp.path(), text), testsupport::kConditionWaitMs);
        QVERIFY(!askForCurrentCall(server->serverPort()).isEmpty());

        const QStringList lines = flood.stop();
        sampler.stop();
        most = qMax(most, openDescriptors());
        qInfo("%s: descriptors %d before the flood, %d at most during it; the API's at most %d of %d; flood: %s",
              qPrintable(shape), before, most, server->peakDescriptorCount(), server->descriptorBound(),
              qPrintable(lines.join(QStringLiteral("; "))));
        QVERIFY2(server->peakDescriptorCount() <= server->descriptorBound(),
                 qPrintable(QString::number(server->peakDescriptorCount())));
        // The API held no more than its bound (the window's own work, the
        // user's program and the simulated PBX opened a few more), and the
        // process stayed far from its limit.
        QVERIFY2(most - before <= kApiBound + 32, qPrintable(QString::number(most - before)));
        QVERIFY2(most <= int(kDesktopLimit) - 128, qPrintable(QString::number(most)));
        QCOMPARE(saveFailed.count(), 0);
        QCOMPARE(ended.count(), 0);
        QVERIFY(w.isSessionUp());
        QVERIFY(!askForCurrentCall(server->serverPort()).isEmpty());
    }
}

DESKLINE_TEST_MAIN(TestSessionApiFlood)
#include "tst_session_apiflood.moc"
