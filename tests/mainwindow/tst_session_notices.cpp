// The window's notices (tray messages) reach the user on any desktop: in the
// system tray where there is one, else in the program's own balloon, whole,
// on the screen. Driven through the PBX simulator: a call parked by the PBX,
// a call that rang unanswered.
#include "phone/phonebackends.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testmain.h"
#include "widgets/balloonboard.h"
#include "widgets/peerlabel.h"
#include "widgets/wdgballoonmessage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace sessiontest;

// Each test slot is data-driven: its _data slot adds the columns and rows, and the slot runs once
// per row, reading that row's values with QFETCH.
class TestSessionNotices : public QObject
{
    Q_OBJECT
private slots:
    void noticeReachesTheUser_data();
    void noticeReachesTheUser();
    void deskPhoneNoticeOffersOnlyItsClose_data();
    void deskPhoneNoticeOffersOnlyItsClose();
};

void TestSessionNotices::noticeReachesTheUser_data()
{
    // "event" picks what the simulator does ("park" sends a park notice, anything else rings a
    // call), "tray" is what the prompts report about a system tray, and "text" is the exact notice
    // expected.
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<QString>("text");
    // The caller 0612345678, room 701 and timeout 45 here must match the "parknotice" command sent
    // in the test; changing one side alone fails every park row.
    const QString parked = QStringLiteral("La chiamata in corso con 0612345678 è stata parcheggiata sulla stanza di "
                                          "parcheggio 701 con un timeout di 45 secondi.");
    const QString missed = QStringLiteral("Nuove chiamate perse");
    QTest::newRow("parked call, no tray: a balloon") << "park" << false << parked;
    QTest::newRow("parked call, in the tray") << "park" << true << parked;
    QTest::newRow("missed call, no tray: a balloon") << "missed" << false << missed;
    QTest::newRow("missed call, in the tray") << "missed" << true << missed;
}

void TestSessionNotices::noticeReachesTheUser()
{
    QFETCH(QString, event);
    QFETCH(bool, tray);
    QFETCH(QString, text);
    SessionFixture f;
    ScriptedPrompts prompts;
    prompts.systemTrayAvailable = tray;
    // A short ring timeout lets the call injected for the "missed" rows go unanswered and end,
    // which is what raises the missed-call notice.
    f.sim->setRingTimeout(300);
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    // Messages raised during login are dropped, so the later count of one covers only the notice
    // under test.
    prompts.trayMessages.clear();

    if (event == QLatin1String("park"))
        QCOMPARE(f.sim->executeControl(QStringLiteral("parknotice 201 0612345678 701 45")).left(2),
                 QStringLiteral("OK"));
    else
        f.sim->injectIncomingCall(QStringLiteral("0612345678"), QStringLiteral("201"));

    // Balloons are keyed by kind and text, so the notice's balloon is found only with its whole
    // exact text.
    const Balloon::KeyPair key(Balloon::NoticeBalloon, text);
    BalloonBoard *board = w.balloonBoard();
    if (tray) {
        // Exactly one tray message is allowed, and no balloon may show the same notice as well.
        QTRY_COMPARE(prompts.trayMessages.size(), 1);
        QCOMPARE(prompts.trayMessages.first().text, text);
        QVERIFY(!board->balloonsMap().contains(key));
        return;
    }
    QTRY_VERIFY(board->balloonsMap().contains(key));
    QVERIFY(prompts.trayMessages.isEmpty());
    wdgBalloonMessage *balloon = board->balloonsMap().value(key);
    QTRY_VERIFY(balloon->isVisible());
    auto *message = balloon->findChild<QLabel *>(QStringLiteral("lblMsg"));
    QVERIFY(message && message->isVisible());
    // Wrapped onto the balloon's lines: read as one text.
    QString shown = PeerLabel::shownText(message);
    // Lines are joined back in this order: " \n" first becomes one space, then any bare "\n" does.
    // "di \nparcheggio" gives "di parcheggio"; replacing '\n' first would leave "di  parcheggio"
    // with two spaces.
    shown.replace(QLatin1String(" \n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QCOMPARE(shown, text);
    // It slides in onto the screen and stays for the notice's time at least.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Geometry is read only once the slide-in has stopped; while it runs, the balloon still lies
    // partly past the screen's right edge.
    QTRY_VERIFY(balloon->showAnimation()->state() == QAbstractAnimation::Stopped);
    QCOMPARE(balloon->width(), 210);
    // The right edge sits Gap pixels inside the available area: with screen.right() at 1279 and a
    // Gap of 10, it is 1269.
    QCOMPARE(balloon->geometry().right(), screen.right() - wdgBalloonMessage::Gap);
    QVERIFY2(screen.contains(balloon->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(balloon->x())
                                                                  .arg(balloon->y())
                                                                  .arg(balloon->width())
                                                                  .arg(balloon->height())));
    // A running hide timer of at least NoticeMinimumMs means the balloon stays at least that long.
    QVERIFY(balloon->hideTimer()->isActive());
    QVERIFY(balloon->hideTimer()->interval() >= wdgBalloonMessage::NoticeMinimumMs);
    // Its close button takes it away.
    auto *close = balloon->findChild<QPushButton *>(QStringLiteral("btnIgnore"));
    QVERIFY(close && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(!board->balloonsMap().contains(key));
}

void TestSessionNotices::deskPhoneNoticeOffersOnlyItsClose_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("text");
    QTest::newRow("parked call") << "park"
                                 << "La chiamata in corso con 0612345678 è stata parcheggiata sulla stanza di "
                                    "parcheggio 701 con un timeout di 45 secondi.";
    QTest::newRow("missed call") << "missed"
                                 << "Nuove chiamate perse";
    // The "closed" row drops the client connection, so its notice comes from the window itself,
    // not from a PBX event.
    QTest::newRow("connection closed") << "closed"
                                       << "La connessione con PBX è stata chiusa.";
}

// With the desk phone driven directly, a notice's balloon (no tray) has only
// the button that acts on it, its close button, as in CTI-only mode: no call
// button that nothing answers.
void TestSessionNotices::deskPhoneNoticeOffersOnlyItsClose()
{
    QFETCH(QString, event);
    QFETCH(QString, text);
    SessionFixture f;
    ScriptedPrompts prompts;
    prompts.systemTrayAvailable = false;
    f.sim->setRingTimeout(300);
    MctiConfig c = f.config(QStringLiteral("demo"), QStringLiteral("demo"), 1);
    // Extension 201 is the one the simulator's park notice and injected call are sent to.
    c.account.set(QStringLiteral("201"));
    MPGui w{c};
    QVERIFY(startAndLogin(w));
    // Events are sent only after the desk phone backend exists, so the balloon is built in that
    // mode.
    QTRY_VERIFY(w.phoneBackends()->deskPhone());

    if (event == QLatin1String("park"))
        QCOMPARE(f.sim->executeControl(QStringLiteral("parknotice 201 0612345678 701 45")).left(2),
                 QStringLiteral("OK"));
    else if (event == QLatin1String("missed"))
        f.sim->injectIncomingCall(QStringLiteral("0612345678"), QStringLiteral("201"));
    else
        QVERIFY(f.sim->disconnectClients(QStringLiteral("demo"), QStringLiteral("RemoteHostClosed")) > 0);

    BalloonBoard *board = w.balloonBoard();
    // Matches by prefix, because the balloon's text may continue past the expected text. Returns
    // the first notice balloon that matches, or nullptr if none does.
    const auto notice = [board, &text]() -> wdgBalloonMessage * {
        for (auto it = board->balloonsMap().cbegin(); it != board->balloonsMap().cend(); ++it) {
            if (it.key().first == Balloon::NoticeBalloon && it.key().second.startsWith(text))
                return it.value();
        }
        return nullptr;
    };
    QTRY_VERIFY(notice());
    wdgBalloonMessage *balloon = notice();
    QTRY_VERIFY(balloon->isVisible());
    QStringList shown;
    // Only visible buttons count. Compared with a one-name list, the check fails on any extra
    // visible button or on a missing close button.
    for (QPushButton *b : balloon->findChildren<QPushButton *>()) {
        if (b->isVisible())
            shown << b->objectName();
    }
    QCOMPARE(shown, QStringList{QStringLiteral("btnIgnore")});
}

DESKLINE_TEST_MAIN(TestSessionNotices)
#include "tst_session_notices.moc"
