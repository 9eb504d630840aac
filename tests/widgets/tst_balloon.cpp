// Notification balloons: their payloads, the buttons each type offers per
// mode, where they stack, how they slide out, and what they report.
#include "desklineresources.h"
#include "testmain.h"
#include "widgets/balloonboard.h"
#include "widgets/peerlabel.h"
#include "widgets/wdgballoonmessage.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

#include <memory>

using namespace Balloon;

// Covers the balloon payload classes, a single wdgBalloonMessage, and BalloonBoard, which opens
// balloons by key and assigns their stacking places.
class TestBalloon : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void payloadKeysAndClones();
    void buttons_data();
    void buttons();
    void deskPhoneAddsCallButtons_data();
    void deskPhoneAddsCallButtons();
    void autoHide_data();
    void autoHide();
    void geometryAndStacking();
    void newBalloonTakesTheLowestFreeSlot();
    void sameKeyUpdatesTheOpenBalloon();
    void lineBalloonsHideTogether();
    void buttonsSendThePayload();
    void answerTwiceSendsOnce();
    void closingIsSentOnceAndTheBalloonDeletesItself();
    void hideInterruptingAShow();
    void callerTextIsPlain();
    void messageShownWhole_data();
    void messageShownWhole();
    void updateWithOtherTypeChangesNothing();
    void noticeShownWhole_data();
    void noticeShownWhole();
    void balloonsOfDifferentHeightsStack();

private:
    // Lists the shown, enabled buttons among five names. Unlike shown() in the active-line test, a
    // disabled button is left out rather than marked.
    static QStringList shownButtons(wdgBalloonMessage &b);
    // Jumps any running show or hide animation to its end, so geometry, visibility and
    // self-deletion can be checked without waiting out the durations.
    static void finishAnimations(wdgBalloonMessage *b);
};

void TestBalloon::initTestCase()
{
    initDesklineResources();
    // Registers the Balloon types with the meta-type system, which QSignalSpy and
    // QVariant::value<KeyPair> need to carry a KeyPair.
    Balloon::registerMetaTypes();
}

QStringList TestBalloon::shownButtons(wdgBalloonMessage &b)
{
    QStringList names;
    // findChild must find each of these names, because the result is dereferenced without a check.
    for (const char *name : {"btnStartCall", "btnHangupCall", "btnTransferCall", "btnAccept", "btnIgnore"}) {
        auto *button = b.findChild<QPushButton *>(name);
        if (!button->isHidden() && button->isEnabled())
            names << name;
    }
    return names;
}

void TestBalloon::finishAnimations(wdgBalloonMessage *b)
{
    // A stopped animation is left alone; setting a running one to its duration completes it and
    // triggers its finished handling.
    for (QPropertyAnimation *a : {b->showAnimation(), b->hideAnimation()})
        if (a->state() != QAbstractAnimation::Stopped)
            a->setCurrentTime(a->duration());
}

void TestBalloon::payloadKeysAndClones()
{
    const IncomingCallBaloonInfo in(IncomingCallBalloon, 7, "0212", "Mario", "Coda:", "Vendite");
    const IncomingCallBaloonInfo none(ClickToCallBalloon, -1, "", "");
    const OutgoingCallBaloonInfo out(CopyToCallBalloon, "0612345");
    const UpdatesBaloonInfo update("2.4.1");
    QCOMPARE(in.key(), QStringLiteral("7"));
    QCOMPARE(none.key(), QStringLiteral("-1"));
    QCOMPARE(out.key(), QStringLiteral("0612345"));
    QCOMPARE(update.key(), QString());
    QVERIFY(keyOf(in) != keyOf(IncomingCallBaloonInfo(ClickToCallBalloon, 7, "", "")));

    // clone returns a new heap object owned by the caller, held here in unique_ptr. The
    // dynamic_cast confirms that the copy keeps its derived type and every field.
    std::unique_ptr<BalloonInfo> copy(in.clone());
    const auto *c = dynamic_cast<IncomingCallBaloonInfo *>(copy.get());
    QVERIFY(c);
    QCOMPARE(c->type, IncomingCallBalloon);
    QCOMPARE(c->lineId, qint64(7));
    QCOMPARE(c->num2call, QStringLiteral("0212"));
    QCOMPARE(c->callerName, QStringLiteral("Mario"));
    QCOMPARE(c->additionalLabel, QStringLiteral("Coda:"));
    QCOMPARE(c->additionalInfo, QStringLiteral("Vendite"));
    std::unique_ptr<BalloonInfo> u(update.clone());
    QCOMPARE(dynamic_cast<UpdatesBaloonInfo *>(u.get())->version, QStringLiteral("2.4.1"));

    // The key travels by name between balloon and window.
    QVERIFY(QMetaType::type("Balloon::KeyPair") != QMetaType::UnknownType);
}

// Adds 7 types × 3 modes = 21 rows. Only the call types, 0 (incoming) and 3 (click-to-call),
// depend on the mode: softphone mode 2 adds the start (and, for incoming, transfer) buttons, while
// the other modes keep only hangup.
void TestBalloon::buttons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("shown");
    const QStringList incomingSoft{"btnStartCall", "btnHangupCall", "btnTransferCall"};
    for (int mode : {0, 1, 2}) {
        const bool soft = mode == 2;
        QTest::addRow("incoming, mode %d", mode) << 0 << mode << (soft ? incomingSoft : QStringList{"btnHangupCall"});
        QTest::addRow("click-to-call, mode %d", mode)
            << 3 << mode << (soft ? QStringList{"btnStartCall", "btnHangupCall"} : QStringList{"btnHangupCall"});
        QTest::addRow("booked extension free, mode %d", mode) << 1 << mode << QStringList{"btnStartCall", "btnIgnore"};
        QTest::addRow("copied number, mode %d", mode) << 2 << mode << QStringList{"btnStartCall", "btnIgnore"};
        QTest::addRow("update, mode %d", mode) << 5 << mode << QStringList{"btnAccept", "btnIgnore"};
        QTest::addRow("unknown type, mode %d", mode) << 4 << mode << QStringList{"btnIgnore"};
        QTest::addRow("notice, mode %d", mode) << 6 << mode << QStringList{"btnIgnore"};
    }
}

namespace
{
// Builds a payload for a type number. Types 4 and 5 both reach UpdatesBaloonInfo tagged with that
// type, so type 4 is an update payload under an unlisted type.
std::unique_ptr<BalloonInfo> payloadOf(int type)
{
    switch (type) {
    case 0:
    case 3:
        return std::make_unique<IncomingCallBaloonInfo>(BalloonType(type), 4, "0612", "Anna");
    case 1:
    case 2:
        return std::make_unique<OutgoingCallBaloonInfo>(BalloonType(type), "0612");
    case 6:
        return std::make_unique<NoticeBaloonInfo>("Nuove chiamate perse", 4000);
    default:
        return std::make_unique<UpdatesBaloonInfo>("9.9", BalloonType(type));
    }
}
} // namespace

void TestBalloon::buttons()
{
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(QStringList, shown);
    wdgBalloonMessage b(MSETTINGS::AppMode(mode), *payloadOf(type));
    QCOMPARE(shownButtons(b), shown);
}

// In desk-phone mode with the phone API enabled, the call types gain the start and transfer
// buttons that mode 1 lacks in buttons_data. The non-call types keep their own buttons.
void TestBalloon::deskPhoneAddsCallButtons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("incoming") << 0 << QStringList{"btnStartCall", "btnHangupCall", "btnTransferCall"};
    QTest::newRow("click-to-call") << 3 << QStringList{"btnStartCall", "btnHangupCall"};
    QTest::newRow("copied number") << 2 << QStringList{"btnStartCall", "btnIgnore"};
    // Nothing would answer a call button on an update or a notice: they keep
    // the buttons that act on them.
    QTest::newRow("update") << 5 << QStringList{"btnAccept", "btnIgnore"};
    QTest::newRow("notice") << 6 << QStringList{"btnIgnore"};
    QTest::newRow("booked extension free") << 1 << QStringList{"btnStartCall", "btnIgnore"};
}

void TestBalloon::deskPhoneAddsCallButtons()
{
    QFETCH(int, type);
    QFETCH(QStringList, shown);
    wdgBalloonMessage b(MSETTINGS::AppModeDeskPhone, *payloadOf(type));
    b.enablePhoneApi(true);
    QCOMPARE(shownButtons(b), shown);
}

void TestBalloon::autoHide_data()
{
    QTest::addColumn<int>("type");
    // An interval of 0 means the hide timer is expected not to start at all.
    QTest::addColumn<int>("interval"); // 0: stays until hidden
    QTest::newRow("incoming") << 0 << 0;
    QTest::newRow("booked extension free") << 1 << 8000;
    QTest::newRow("copied number") << 2 << 8000;
    QTest::newRow("click-to-call") << 3 << 0;
    QTest::newRow("update") << 5 << 60000;
}

void TestBalloon::autoHide()
{
    QFETCH(int, type);
    QFETCH(int, interval);
    // The balloon is heap-allocated because it deletes itself after hiding. The QPointer guard
    // turns null once that deletion has run.
    auto *b = new wdgBalloonMessage(MSETTINGS::AppModeSoftphone, *payloadOf(type));
    QPointer<wdgBalloonMessage> guard(b);
    QSignalSpy closing(b, &wdgBalloonMessage::sigBaloonMsgClosing);
    b->startShowAnimation(-1);
    QCOMPARE(b->hideTimer()->isActive(), interval > 0);
    if (interval == 0) {
        // A balloon without a hide timer never deletes itself here, so the test frees it.
        delete b;
        return;
    }
    QCOMPARE(b->hideTimer()->interval(), interval);
    QVERIFY(b->hideTimer()->isSingleShot());
    finishAnimations(b);
    // Emitting timeout directly starts the hide animation and emits the closing signal once.
    // Finishing the animation then leads to deletion, which QTRY_VERIFY waits for while processing
    // events.
    QMetaObject::invokeMethod(b->hideTimer(), "timeout");
    QCOMPARE(closing.count(), 1);
    QCOMPARE(b->hideAnimation()->state(), QAbstractAnimation::Running);
    finishAnimations(b);
    QTRY_VERIFY(guard.isNull());
}

// Three incoming balloons are opened through the board, each 210×100, with the right edge 5 px
// inside the available area.
void TestBalloon::geometryAndStacking()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    BalloonBoard board;
    QList<wdgBalloonMessage *> shown;
    for (int line = 1; line <= 3; ++line) {
        wdgBalloonMessage *b =
            board.openBalloon("Chiamata", IncomingCallBaloonInfo(IncomingCallBalloon, line, "0612", "Anna"),
                              MSETTINGS::AppModeSoftphone, false);
        QVERIFY(b);
        finishAnimations(b);
        shown << b;
    }
    for (int i = 0; i < shown.size(); ++i) {
        const QRect g = shown[i]->geometry();
        QCOMPARE(g.size(), QSize(210, 100));
        QCOMPARE(g.right(), area.right() - 5);
        // Each later balloon sits 105 px above the previous one, which is its height plus a 5 px
        // gap. Worked example: the third (i = 2) has its bottom 5 + 210 = 215 px above the area's
        // bottom.
        QCOMPARE(g.bottom(), area.bottom() - 5 - i * 105);
        QVERIFY(shown[i]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(shown[i]->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(shown[i]->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(shown[i]->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    QCOMPARE(board.balloonsMap().size(), 3);
}

void TestBalloon::newBalloonTakesTheLowestFreeSlot()
{
    BalloonBoard board;
    // Opens an incoming balloon for a line and finishes its show animation, so its geometry is
    // final.
    const auto open = [&board](qint64 line) {
        wdgBalloonMessage *b =
            board.openBalloon("Chiamata", IncomingCallBaloonInfo(IncomingCallBalloon, line, "0612", "Anna"),
                              MSETTINGS::AppModeSoftphone, false);
        finishAnimations(b);
        return b;
    };
    wdgBalloonMessage *first = open(1);
    QPointer<wdgBalloonMessage> second = open(2);
    wdgBalloonMessage *third = open(3);
    const QRect secondPlace = second->geometry();

    // The middle one leaves: its key goes at once. A new balloon takes its
    // place (not the one above the third) and slides in once it is gone.
    QVERIFY(board.hideBalloon(KeyPair(IncomingCallBalloon, "2")));
    QCOMPARE(board.balloonsMap().size(), 2);
    // The fourth balloon is assigned the slot being vacated and stays hidden until the second
    // balloon is gone.
    wdgBalloonMessage *whileLeaving = open(4);
    QVERIFY(whileLeaving->isHidden());
    finishAnimations(second);
    QTRY_VERIFY(second.isNull());
    QVERIFY(whileLeaving->isVisible());
    finishAnimations(whileLeaving);
    QCOMPARE(whileLeaving->geometry(), secondPlace);

    // The bottom one leaves; counting the open balloons would put the next
    // one on top of the one above the third.
    const QRect firstPlace = first->geometry();
    QPointer<wdgBalloonMessage> leaving = first;
    wdgBalloonMessage *fifth = open(5);
    // Bottom equal to the top minus 6 leaves exactly 5 free pixels, because QRect's bottom and top
    // are both inclusive.
    QCOMPARE(fifth->geometry().bottom(), third->geometry().top() - 6);
    QVERIFY(board.hideBalloon(KeyPair(IncomingCallBalloon, "1")));
    // A balloon told to go while it waits for its place goes at once.
    QPointer<wdgBalloonMessage> gone = open(6);
    QVERIFY(gone->isHidden());
    QVERIFY(board.hideBalloon(KeyPair(IncomingCallBalloon, "6")));
    QVERIFY(!board.balloonsMap().contains(KeyPair(IncomingCallBalloon, "6")));
    QTRY_VERIFY(gone.isNull());
    // The seventh balloon waits for the slot the first balloon is still leaving, then slides in
    // there.
    wdgBalloonMessage *seventh = open(7);
    if (leaving)
        finishAnimations(leaving);
    QTRY_VERIFY(leaving.isNull());
    QVERIFY(seventh->isVisible());
    finishAnimations(seventh);
    QCOMPARE(seventh->geometry(), firstPlace);
    for (wdgBalloonMessage *b : {third, whileLeaving, fifth})
        QVERIFY(!b->geometry().intersects(seventh->geometry()));
    // The four occupied places belong to the third, whileLeaving, fifth and seventh balloons; the
    // sixth released its place on hiding.
    QCOMPARE(board.occupiedRises().size(), 4);
}

// Update payloads all have the same empty key, so the second openBalloon returns null and updates
// the open balloon's payload instead. The text stays the first version's, but accepting emits the
// newer version, 2.1.
void TestBalloon::sameKeyUpdatesTheOpenBalloon()
{
    BalloonBoard board;
    wdgBalloonMessage *b = board.openBalloon("Nuova versione disponibile: 2.0", UpdatesBaloonInfo("2.0"),
                                             MSETTINGS::AppModeCtiOnly, false);
    QVERIFY(b);
    QVERIFY(!board.openBalloon("Nuova versione disponibile: 2.1", UpdatesBaloonInfo("2.1"), MSETTINGS::AppModeCtiOnly,
                               false));
    QCOMPARE(board.balloonsMap().size(), 1);
    QCOMPARE(b->message(), QStringLiteral("Nuova versione disponibile: 2.0"));
    QSignalSpy upgrade(b, &wdgBalloonMessage::sigStartUpgrade);
    finishAnimations(b);
    QTest::mouseClick(b->findChild<QPushButton *>("btnAccept"), Qt::LeftButton);
    QCOMPARE(upgrade.count(), 1);
    QCOMPARE(upgrade.at(0).at(0).toString(), QStringLiteral("2.1"));
    // The key is released as the balloon starts leaving; an unknown key changes nothing.
    QVERIFY(board.balloonsMap().isEmpty());
    // An unknown key passed to the closing handler must leave the map untouched.
    board.onBaloonMsgClosing(KeyPair(UpdateBalloon, "x"));
    QVERIFY(board.balloonsMap().isEmpty());
}

// Four balloons, for two types on two lines. hideLineBalloons removes every type for the given
// line, and an unknown line changes nothing.
void TestBalloon::lineBalloonsHideTogether()
{
    BalloonBoard board;
    for (BalloonType type : {IncomingCallBalloon, ClickToCallBalloon})
        for (qint64 line : {7, 8})
            finishAnimations(board.openBalloon("Chiamata", IncomingCallBaloonInfo(type, line, "0612", "Anna"),
                                               MSETTINGS::AppModeSoftphone, false));
    QCOMPARE(board.balloonsMap().size(), 4);
    board.hideLineBalloons(7);
    // The expected order follows the map's ordering of KeyPair, with the incoming key before the
    // click-to-call key.
    QCOMPARE(board.balloonsMap().keys(),
             (QList<KeyPair>{KeyPair(IncomingCallBalloon, "8"), KeyPair(ClickToCallBalloon, "8")}));
    board.hideLineBalloons(99);
    QCOMPARE(board.balloonsMap().size(), 2);
}

// The transfer button emits the line id and the number, and also starts the balloon's close, which
// reports its key.
void TestBalloon::buttonsSendThePayload()
{
    BalloonBoard board;
    wdgBalloonMessage *b =
        board.openBalloon("Chiamata da Anna", IncomingCallBaloonInfo(IncomingCallBalloon, 12, "0612", "Anna"),
                          MSETTINGS::AppModeSoftphone, false);
    QSignalSpy transfer(b, &wdgBalloonMessage::sigTransferIncomingCall);
    QSignalSpy closing(b, &wdgBalloonMessage::sigBaloonMsgClosing);
    finishAnimations(b);
    QTest::mouseClick(b->findChild<QPushButton *>("btnTransferCall"), Qt::LeftButton);
    QCOMPARE(transfer.count(), 1);
    QCOMPARE(transfer.at(0).at(0).toLongLong(), 12LL);
    QCOMPARE(transfer.at(0).at(1).toString(), QStringLiteral("0612"));
    QCOMPARE(closing.count(), 1);
    QCOMPARE(closing.at(0).at(0).value<KeyPair>(), KeyPair(IncomingCallBalloon, "12"));

    // In CTI-only mode a copied number's start button emits the number to dial.
    wdgBalloonMessage *call = board.openBalloon("Copiato", OutgoingCallBaloonInfo(CopyToCallBalloon, "0698"),
                                                MSETTINGS::AppModeCtiOnly, false);
    QSignalSpy start(call, &wdgBalloonMessage::sigStartAudioCallSelected);
    finishAnimations(call);
    QTest::mouseClick(call->findChild<QPushButton *>("btnStartCall"), Qt::LeftButton);
    QCOMPARE(start.count(), 1);
    QCOMPARE(start.at(0).at(0).toString(), QStringLiteral("0698"));
}

// A second click on the answer button emits nothing more, and the refuse signal is never emitted.
void TestBalloon::answerTwiceSendsOnce()
{
    wdgBalloonMessage b(MSETTINGS::AppModeSoftphone, IncomingCallBaloonInfo(IncomingCallBalloon, 3, "0612", "Anna"));
    QSignalSpy answer(&b, &wdgBalloonMessage::sigAnswerAudioCallSelected);
    QSignalSpy refuse(&b, &wdgBalloonMessage::sigRefuseCallSelected);
    b.startShowAnimation();
    finishAnimations(&b);
    auto *button = b.findChild<QPushButton *>("btnStartCall");
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(answer.count(), 1);
    QCOMPARE(refuse.count(), 0);
}

void TestBalloon::closingIsSentOnceAndTheBalloonDeletesItself()
{
    // Heap-allocated so that its self-deletion can be observed through the guard.
    auto *b = new wdgBalloonMessage(MSETTINGS::AppModeSoftphone, OutgoingCallBaloonInfo(ExtenAvailableBalloon, "201"));
    QPointer<wdgBalloonMessage> guard(b);
    QSignalSpy closing(b, &wdgBalloonMessage::sigBaloonMsgClosing);
    b->startHideAnimation(); // hidden: nothing to do
    QCOMPARE(closing.count(), 0);
    b->startShowAnimation();
    finishAnimations(b);
    // The ignore click, the second hide request and the timer's timeout all lead to closing, yet
    // only one closing signal is emitted.
    QTest::mouseClick(b->findChild<QPushButton *>("btnIgnore"), Qt::LeftButton);
    b->startHideAnimation();
    QMetaObject::invokeMethod(b->hideTimer(), "timeout");
    QCOMPARE(closing.count(), 1);
    QCOMPARE(closing.at(0).at(0).value<KeyPair>(), KeyPair(ExtenAvailableBalloon, "201"));
    finishAnimations(b);
    QVERIFY(b->isHidden());
    QTRY_VERIFY(guard.isNull());
}

// The slide property is the form's horizontal offset inside the window. It is 0 at construction,
// the full width when a show starts, and shrinks toward 0 as the balloon comes in.
void TestBalloon::hideInterruptingAShow()
{
    wdgBalloonMessage b(MSETTINGS::AppModeSoftphone, IncomingCallBaloonInfo(IncomingCallBalloon, 3, "0612", "Anna"));
    QCOMPARE(b.slide(), 0);
    b.startShowAnimation();
    const QRect place = b.geometry();
    QCOMPARE(b.slide(), b.width());
    b.showAnimation()->pause();
    // Worked example: the show is paused 200 ms in, so hiding takes the same 200 ms, from the
    // reached offset back to the full width. A completed show hides in 500 ms.
    b.showAnimation()->setCurrentTime(200);
    const int reached = b.slide();
    QVERIFY(reached > 0 && reached < b.width());
    // What has come in shows, shifted by what has not; the rest is cut away.
    const auto *message = b.findChild<QLabel *>("lblMsg");
    QCOMPARE(message->mapTo(&b, QPoint()).x(), message->x() + reached);
    // The mask keeps only the part already slid in, from x = reached to the right edge, so the
    // part still outside is not painted.
    QCOMPARE(b.mask(), QRegion(reached, 0, b.width() - reached, b.height()));
    b.startHideAnimation();
    QCOMPARE(b.hideAnimation()->duration(), 200);
    QCOMPARE(b.hideAnimation()->startValue().toInt(), reached);
    QCOMPARE(b.hideAnimation()->endValue().toInt(), b.width());
    QCOMPARE(b.showAnimation()->state(), QAbstractAnimation::Stopped);
    // The form slides inside the window: the window itself never moves.
    QCOMPARE(b.geometry(), place);
    // A full show slides out in the full time.
    wdgBalloonMessage full(MSETTINGS::AppModeSoftphone, UpdatesBaloonInfo("1"));
    full.startShowAnimation();
    finishAnimations(&full);
    QVERIFY(full.mask().isEmpty());
    full.startHideAnimation();
    QCOMPARE(full.hideAnimation()->duration(), 500);
}

void TestBalloon::callerTextIsPlain()
{
    // Markup in the message and in the additional info must stay plain text.
    wdgBalloonMessage b(MSETTINGS::AppModeSoftphone, IncomingCallBaloonInfo(IncomingCallBalloon, 3, "0612", "x"));
    const QString hostile = QStringLiteral("<img src=\"http://127.0.0.1/x.png\"><b>Mario</b>");
    b.setMessage(hostile);
    b.updateBalloonInfo(IncomingCallBaloonInfo(IncomingCallBalloon, 3, "0612", "x", "Coda:", "<i>Vendite</i>"));
    for (const char *name : {"lblMsg", "lblAdditionalInfo"})
        QCOMPARE(b.findChild<QLabel *>(name)->textFormat(), Qt::PlainText);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // The additional-info label shows the label text, a space, then the info, markup included
    // literally.
    QCOMPARE(PeerLabel::shownText(b.findChild<QLabel *>("lblAdditionalInfo")), QStringLiteral("Coda: <i>Vendite</i>"));
    QVERIFY(!b.findChild<QLabel *>("lblAdditionalInfo")->isHidden());
}

void TestBalloon::messageShownWhole_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("queue call") << int(IncomingCallBalloon)
                                << QStringLiteral("Chiamata in arrivo da:\nAnna Rossi (698765432)");
    QTest::newRow("colleague free") << int(ExtenAvailableBalloon)
                                    << QStringLiteral(
                                           "L'utente 203 si è liberato.\nClicca sul pulsante per chiamarlo.");
    QTest::newRow("copied number") << int(CopyToCallBalloon)
                                   << QStringLiteral(
                                          "Clicca sul pulsante per chiamare\n+390612345678 (chiamata esterna)");
    QTest::newRow("new version") << int(UpdateBalloon)
                                 << QStringLiteral("Nuova versione disponibile: 3.12.4\nAggiornare ora?");
}

// The balloon's messages have its whole width: each of the program's own
// shows whole, in the lines the balloon's height holds.
void TestBalloon::messageShownWhole()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    std::unique_ptr<BalloonInfo> info;
    // The type chooses the payload class; outgoing types use a short extension number.
    if (type == IncomingCallBalloon)
        info = std::make_unique<IncomingCallBaloonInfo>(IncomingCallBalloon, 3, "0698765432", "Anna Rossi",
                                                        "Coda:", "Supporto");
    else if (type == UpdateBalloon)
        info = std::make_unique<UpdatesBaloonInfo>("3.12.4");
    else
        info = std::make_unique<OutgoingCallBaloonInfo>(BalloonType(type), "203");
    wdgBalloonMessage b(MSETTINGS::AppModeSoftphone, *info);
    b.setMessage(message);
    b.updateBalloonInfo(*info);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    auto *label = b.findChild<QLabel *>("lblMsg");
    QCOMPARE(PeerLabel::shownText(label), message);
    const QRect inside = label->contentsRect();
    // heightForWidth at the current width must fit within the label's height, so no wrapped line
    // is cut off. The failure message reports the needed and available sizes.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             qPrintable(QStringLiteral("%1 needs %2 high at %3 wide, has %4")
                            .arg(message)
                            .arg(label->heightForWidth(label->width()))
                            .arg(inside.width())
                            .arg(inside.height())));
    if (type == IncomingCallBalloon)
        QCOMPARE(PeerLabel::shownText(b.findChild<QLabel *>("lblAdditionalInfo")), QStringLiteral("Coda: Supporto"));
}

// Updating with a different type's payload is ignored. An empty label text shows the info alone,
// and an empty info hides the label.
void TestBalloon::updateWithOtherTypeChangesNothing()
{
    wdgBalloonMessage b(MSETTINGS::AppModeSoftphone, IncomingCallBaloonInfo(IncomingCallBalloon, 3, "0612", "x"));
    auto *extra = b.findChild<QLabel *>("lblAdditionalInfo");
    b.updateBalloonInfo(IncomingCallBaloonInfo(ClickToCallBalloon, 3, "0612", "x", "Coda:", "Vendite"));
    QCOMPARE(extra->text(), QString());
    b.updateBalloonInfo(IncomingCallBaloonInfo(IncomingCallBalloon, 3, "0612", "x", "", "Vendite"));
    QCOMPARE(extra->text(), QStringLiteral("Vendite"));
    b.updateBalloonInfo(IncomingCallBaloonInfo(IncomingCallBalloon, 3, "0612", "x", "", ""));
    QVERIFY(extra->isHidden());
}

namespace
{
// The long notice is the parked notice plus one more sentence; repeated four times it exceeds even
// the grown balloon.
const QString longNotice = QStringLiteral("La chiamata in corso con 0612345678 è stata parcheggiata sulla stanza di "
                                          "parcheggio 701 con un timeout di 45 secondi. Allo scadere del timeout "
                                          "torna all'interno 201.");
const QString parkedNotice = QStringLiteral("La chiamata in corso con 0612345678 è stata parcheggiata sulla stanza di "
                                            "parcheggio 701 con un timeout di 45 secondi.");

// The label's painted lines read as one text.
QString shownAsOneText(const QLabel *label)
{
    // Replacing " \n" before "\n" keeps a break after a space from turning into a double space.
    QString shown = PeerLabel::shownText(label);
    return shown.replace(QLatin1String(" \n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}
} // namespace

void TestBalloon::noticeShownWhole_data()
{
    // grows: the balloon is expected to be taller than 100 px. whole: the joined painted lines
    // equal the message.
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("grows");
    QTest::addColumn<bool>("whole");
    QTest::newRow("short notice") << QStringLiteral("Nuove chiamate perse") << false << true;
    QTest::newRow("parked call") << parkedNotice << false << true;
    QTest::newRow("longer than the form's lines") << longNotice << true << true;
    QTest::newRow("overlong: the grown balloon elides it") << longNotice.repeated(4) << true << false;
}

// A notice's balloon shows its whole text, wrapped onto its lines; where the
// form's lines are too few it grows upward by a few lines at most, keeping
// its width, its bottom and the right edge.
void TestBalloon::noticeShownWhole()
{
    QFETCH(QString, message);
    QFETCH(bool, grows);
    QFETCH(bool, whole);
    BalloonBoard board;
    // Notices are opened through the board, so the growth and position come from its placement.
    wdgBalloonMessage *b =
        board.openBalloon(message, NoticeBaloonInfo(message, 8000), MSETTINGS::AppModeCtiOnly, false);
    QVERIFY(b);
    finishAnimations(b);
    QVERIFY(QTest::qWaitForWindowExposed(b));
    auto *label = b->findChild<QLabel *>("lblMsg");
    QCOMPARE(shownAsOneText(label) == message, whole);
    if (!whole)
        QVERIFY(PeerLabel::shownText(label).endsWith(QChar(0x2026)));
    QVERIFY(b->findChild<QLabel *>("lblAdditionalInfo")->isHidden());
    // The logo is never shown, and its picture never decoded (it was most of
    // the first balloon's making, the log-in's notice among them).
    auto *logo = b->findChild<QLabel *>("lblLogo");
    QVERIFY(logo->isHidden());
    QVERIFY(logo->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(b->width(), 210);
    QCOMPARE(b->height() > 100, grows);
    // Only for the overlong row does this pin the height, at exactly 100 + NoticeMaximumGrowth;
    // the next check bounds every row.
    QCOMPARE(b->height(), grows && !whole ? 100 + wdgBalloonMessage::NoticeMaximumGrowth : b->height());
    QVERIFY(b->height() <= 100 + wdgBalloonMessage::NoticeMaximumGrowth);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(b->geometry().right(), area.right() - 5);
    // Growth goes upward: the bottom stays 5 px above the area's bottom, as for a 100 px balloon.
    QCOMPARE(b->geometry().bottom(), area.bottom() - 5);
}

// Balloons of different heights keep 5 pixels between them, and a new one
// takes a place left free only where its height fits.
void TestBalloon::balloonsOfDifferentHeightsStack()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    BalloonBoard board;
    // Opens through the board and finishes the show animation, so geometry is final when it is
    // returned.
    const auto open = [&board](const QString &message, const BalloonInfo &info) {
        wdgBalloonMessage *b = board.openBalloon(message, info, MSETTINGS::AppModeSoftphone, false);
        finishAnimations(b);
        return b;
    };
    const auto call = [&open](qint64 line) {
        return open("Chiamata", IncomingCallBaloonInfo(IncomingCallBalloon, line, "0612", "Anna"));
    };
    const auto notice = [&open](const QString &text) { return open(text, NoticeBaloonInfo(text, 8000)); };
    // Held in a QPointer because this balloon is hidden and deleted later in the test.
    QPointer<wdgBalloonMessage> bottom = call(1);
    wdgBalloonMessage *tall = notice(longNotice);
    // The long notice must actually grow, or the stacking checks below would not involve different
    // heights.
    QVERIFY2(tall->height() > 100, qPrintable(QString::number(tall->height())));
    wdgBalloonMessage *above = call(2);
    QCOMPARE(bottom->geometry().bottom(), area.bottom() - 5);
    QCOMPARE(tall->geometry().bottom(), bottom->geometry().top() - 6);
    QCOMPARE(above->geometry().bottom(), tall->geometry().top() - 6);

    // The bottom place is too low for a second tall notice, not for a call.
    QVERIFY(board.hideBalloon(KeyPair(IncomingCallBalloon, "1")));
    finishAnimations(bottom);
    QTRY_VERIFY(bottom.isNull());
    // The 100 px place freed at the bottom is too low for a grown notice, so this one goes above
    // the topmost balloon.
    wdgBalloonMessage *secondTall = notice(longNotice + QStringLiteral(" (2)"));
    QCOMPARE(secondTall->geometry().bottom(), above->geometry().top() - 6);
    // A call balloon fits the freed 100 px place and fills it.
    wdgBalloonMessage *refill = call(3);
    QCOMPARE(refill->geometry().bottom(), area.bottom() - 5);
    const QList<wdgBalloonMessage *> shown{tall, above, secondTall, refill};
    for (wdgBalloonMessage *b : shown) {
        QCOMPARE(b->width(), 210);
        QCOMPARE(b->geometry().right(), area.right() - 5);
        for (wdgBalloonMessage *other : shown)
            QVERIFY(b == other || !b->geometry().adjusted(0, -5, 0, 5).intersects(other->geometry()));
    }
}

DESKLINE_TEST_MAIN(TestBalloon)
#include "tst_balloon.moc"
