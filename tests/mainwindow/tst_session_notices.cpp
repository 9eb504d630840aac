// The window's notices (tray messages) reach the user on any desktop: in the
// system tray where there is one, else in the program's own balloon, whole,
// on the screen. Driven through the PBX simulator: a call parked by the PBX,
// a call that rang unanswered.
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

class TestSessionNotices : public QObject
{
    Q_OBJECT
private slots:
    void noticeReachesTheUser_data();
    void noticeReachesTheUser();
};

void TestSessionNotices::noticeReachesTheUser_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<QString>("text");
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
    f.sim->setRingTimeout(300);
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    prompts.trayMessages.clear();

    if (event == QLatin1String("park"))
        QCOMPARE(f.sim->executeControl(QStringLiteral("parknotice 201 0612345678 701 45")).left(2),
                 QStringLiteral("OK"));
    else
        f.sim->injectIncomingCall(QStringLiteral("0612345678"), QStringLiteral("201"));

    const Balloon::KeyPair key(Balloon::NoticeBalloon, text);
    BalloonBoard *board = w.balloonBoard();
    if (tray) {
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
    shown.replace(QLatin1String(" \n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QCOMPARE(shown, text);
    // It slides in onto the screen and stays for the notice's time at least.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_VERIFY(balloon->showAnimation()->state() == QAbstractAnimation::Stopped);
    QCOMPARE(balloon->width(), 210);
    QCOMPARE(balloon->geometry().right(), screen.right() - wdgBalloonMessage::Gap);
    QVERIFY2(screen.contains(balloon->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(balloon->x())
                                                                  .arg(balloon->y())
                                                                  .arg(balloon->width())
                                                                  .arg(balloon->height())));
    QVERIFY(balloon->hideTimer()->isActive());
    QVERIFY(balloon->hideTimer()->interval() >= wdgBalloonMessage::NoticeMinimumMs);
    // Its close button takes it away.
    auto *close = balloon->findChild<QPushButton *>(QStringLiteral("btnIgnore"));
    QVERIFY(close && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(!board->balloonsMap().contains(key));
}

DESKLINE_TEST_MAIN(TestSessionNotices)
#include "tst_session_notices.moc"
