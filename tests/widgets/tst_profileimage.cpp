// The avatar's colour and badge tables, and its redraw-on-change setters.
#include "desklineresources.h"
#include "testmain.h"
#include "widgets/wdgprofileimage.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

class TestProfileImage : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this once before the first test, so the resource set-up it calls comes before
    // every image lookup below, including the ":/images/" files that presenceBadge loads.
    void initTestCase() { initDesklineResources(); }
    void blfColours_data();
    void blfColours();
    void presenceBadge_data();
    void presenceBadge();
    void drawsRingOnlyWhileConnected();
    void changesPaintedOnceOnTheNextTurn();
    void pixels_data();
    void pixels();
    void presenceMenu();
    void presenceMessage();
    void toolTip_data();
    void toolTip();
};

namespace
{
// Paints the widget into a transparent image of its own size. Only DrawChildren is passed, not
// DrawWindowBackground, so no background is filled and any pixel the widget leaves unpainted keeps
// alpha 0. The tests that expect an empty ring or badge rely on this.
QImage rendered(wdgProfileImage &w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
// These probe points are widget coordinates and hold only for the 90x90 size that every test using
// them sets.
const QPoint ringTop(45, 1);
const QPoint badgeCentre(76, 76); // on the ring's path too
const QPoint veilProbe(20, 45);   // inside the disc, away from the letter

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject
{
public:
    // Keeps a reference to the caller's counter, so that int must outlive the filter. In
    // changesPaintedOnceOnTheNextTurn the counter is declared before the filter and is therefore
    // destroyed after it.
    explicit PaintCounter(int &count) : n(count) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++n;
        // Returning false lets the paint event reach the widget, so counting paints never stops
        // painting.
        return false;
    }

private:
    int &n;
};
} // namespace

void TestProfileImage::pixels_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("blf");
    QTest::addColumn<bool>("presenceShown");
    QTest::addColumn<QString>("ring");  // colour at the top of the ring, "" transparent
    QTest::addColumn<QString>("badge"); // "icon", or colour at the badge centre, "" transparent
    QTest::addColumn<bool>("veiled");
    // The blf column is cast to CTILIB::BlfStatus, so -1 and 3 try values outside the coloured
    // ones. pixels always sets a busy presence, so "icon" means the busy badge.
    QTest::newRow("connected, idle, no chat") << true << 0 << false << "#31e492"
                                              << "#31e492" << false;
    QTest::newRow("connected, busy, chat") << true << 2 << true << "#d71614"
                                           << "icon" << false;
    QTest::newRow("connected, ringing, chat") << true << 8 << true << "#fdba09"
                                              << "icon" << false;
    QTest::newRow("connected, no state, chat") << true << -1 << true << ""
                                               << "icon" << false;
    QTest::newRow("connected, invalid state") << true << 3 << false << ""
                                              << "" << false;
    // "veil" is a third kind of badge value. Only the badge's alpha is checked for it, in the one
    // row that is disconnected with chat shown.
    QTest::newRow("disconnected with chat shown") << false << 0 << true << ""
                                                  << "veil" << true;
}

void TestProfileImage::pixels()
{
    QFETCH(bool, connected);
    QFETCH(int, blf);
    QFETCH(bool, presenceShown);
    QFETCH(QString, ring);
    QFETCH(QString, badge);
    QFETCH(bool, veiled);
    wdgProfileImage w;
    w.resize(90, 90);
    w.setText(QStringLiteral("M"));
    // The "connected" column only switches the ring on or off; the status is set separately on the
    // next line.
    w.setBlfVisible(connected);
    w.setBlfStatus(CTILIB::BlfStatus(blf));
    w.setPresenceVisible(presenceShown);
    w.setPresenceStatus(CTILIB::PresenceBusy);
    const QImage image = rendered(w);
    const QColor top = image.pixelColor(ringTop);
    // An empty ring value passes if the top pixel's alpha is below 200. Otherwise name() compares
    // RGB only, so the ring's colour must match exactly, whatever its alpha.
    if (ring.isEmpty())
        QVERIFY2(top.alpha() < 200, qPrintable(top.name(QColor::HexArgb)));
    else
        QCOMPARE(top.name(), ring);
    const QColor centre = image.pixelColor(badgeCentre);
    // The expected colour comes from the presence pixmap scaled to 27x27 and sampled at its centre
    // (13,13). It is compared with alpha, so the badge must be drawn at that size and centred on
    // badgeCentre.
    if (badge == "icon") {
        const QImage icon =
            w.getPresencePixmap().scaled(27, 27, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage();
        QCOMPARE(centre.name(QColor::HexArgb), icon.pixelColor(13, 13).name(QColor::HexArgb));
    } else if (badge == "veil") {
        // No badge over the veil: at most the veil's translucent edge.
        QVERIFY2(centre.alpha() <= 160, qPrintable(centre.name(QColor::HexArgb)));
    } else if (badge.isEmpty()) {
        // An empty badge value demands that nothing at all is painted at the badge centre.
        QCOMPARE(centre.alpha(), 0);
    } else {
        QCOMPARE(centre.name(), badge);
    }
    const QColor veil = image.pixelColor(veilProbe);
    // A veiled disc gives alpha 160 and red 240 at the probe, each within 2. Unveiled, the probe
    // must stay fully transparent, so the disc itself paints nothing there.
    if (veiled) {
        QVERIFY(qAbs(veil.alpha() - 160) <= 2);
        QVERIFY(qAbs(veil.red() - 240) <= 2);
    } else {
        QCOMPARE(veil.alpha(), 0);
    }
    // The letter is black while the ring has a colour, grey otherwise.
    const QColor expectedText = w.getBlfColor().isValid() ? QColor(Qt::black) : QColor("#cbcbcb");
    QCOMPARE(w.getTextColor(), expectedText);
}

void TestProfileImage::presenceMenu()
{
    wdgProfileImage w;
    w.resize(90, 90);
    w.show();
    QSignalSpy changed(&w, &wdgProfileImage::sigPresenceChanged);
    // Not while chat is off or no presence is known.
    QTest::mouseClick(&w, Qt::LeftButton, {}, badgeCentre);
    w.setPresenceVisible(true);
    QTest::mouseClick(&w, Qt::LeftButton, {}, badgeCentre);
    QVERIFY(!w.findChild<QMenu *>());

    w.setPresenceStatus(CTILIB::PresenceOnline);
    w.setPresenceMessage(QStringLiteral("In ufficio"));
    QStringList offered;
    // The offered list is checked right after the badge click, so this zero-delay lambda must run
    // during that click. It relies on the menu running its own event loop, which is when the
    // queued timer fires. The click outside the badge runs no loop, which is why offered is still
    // empty after it.
    QTimer::singleShot(0, &w, [&w, &offered] {
        auto *menu = w.findChild<QMenu *>(QStringLiteral("presenceMenu"));
        if (!menu)
            return;
        // Only actions that carry data are counted, so separators and data-less entries are left
        // out of the offered list.
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->data().isValid())
                offered << a->text();
        // The isValid() check matters because an invalid QVariant's toInt() is 0, the value of
        // "online" in presenceBadge_data.
        for (QAction *a : menu->actions())
            if (a->data().toInt() == CTILIB::PresenceBusy && a->data().isValid())
                a->trigger();
        // Closing the menu ends its event loop, so the mouse click can return.
        menu->close();
    });
    // A press outside the badge opens nothing; one on the badge opens the menu.
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(offered.isEmpty());
    QTest::mouseClick(&w, Qt::LeftButton, {}, badgeCentre);
    QCOMPARE(offered, (QStringList{"Disponibile", "Fuori", "Occupato", "Non disponibile", "Offline"}));
    // Exactly one change is emitted. It carries the chosen busy presence together with the message
    // set before the menu opened.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<CTILIB::ChatPresence>(), CTILIB::PresenceBusy);
    QCOMPARE(changed.at(0).at(1).toString(), QStringLiteral("In ufficio"));
    // The shown presence waits for the window to confirm it.
    QCOMPARE(w.presenceStatus(), CTILIB::PresenceOnline);
}

void TestProfileImage::presenceMessage()
{
    wdgProfileImage w;
    w.setPresenceVisible(true);
    w.setPresenceStatus(CTILIB::PresenceAway);
    QSignalSpy changed(&w, &wdgProfileImage::sigPresenceChanged);
    // The menu is built directly, without any click, and this test deletes it at the end.
    QMenu *menu = w.buildPresenceMenu();
    QVERIFY(menu);
    auto *edit = menu->findChild<QLineEdit *>(QStringLiteral("presenceMessageEdit"));
    QVERIFY(edit);
    QCOMPARE(edit->placeholderText(), QStringLiteral("Messaggio personalizzato"));
    // Choosing the presence already in force sends nothing.
    for (QAction *a : menu->actions())
        if (a->data().isValid() && a->data().toInt() == CTILIB::PresenceAway)
            a->trigger();
    QCOMPARE(changed.count(), 0);
    edit->setText(QStringLiteral("Pranzo"));
    // Both signals are emitted for the same edit, yet only one change may follow. This also shows
    // that a message edit is sent even though the presence stays away.
    QMetaObject::invokeMethod(edit, "returnPressed");
    QMetaObject::invokeMethod(edit, "editingFinished");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<CTILIB::ChatPresence>(), CTILIB::PresenceAway);
    QCOMPARE(changed.at(0).at(1).toString(), QStringLiteral("Pranzo"));
    delete menu;
}

void TestProfileImage::toolTip_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("presence");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("tip");
    // The presence values follow presenceBadge_data: 3 is busy and 2 is away. The tip is the label
    // alone, or "label: message" when there is a message. With no presence, or with chat off, the
    // tip is empty even though a message is set.
    QTest::newRow("busy without a message") << true << 3 << ""
                                            << "Occupato";
    QTest::newRow("away with a message") << true << 2 << "In riunione"
                                         << "Fuori: In riunione";
    QTest::newRow("no presence") << true << -1 << "x"
                                 << "";
    QTest::newRow("chat off") << false << 3 << "x"
                              << "";
}

void TestProfileImage::toolTip()
{
    QFETCH(bool, shown);
    QFETCH(int, presence);
    QFETCH(QString, message);
    QFETCH(QString, tip);
    wdgProfileImage w;
    w.resize(90, 90);
    w.setPresenceVisible(shown);
    // The message is set before the status, so the tip must not depend on which of the two comes
    // first.
    w.setPresenceMessage(message);
    w.setPresenceStatus(CTILIB::ChatPresence(presence));
    QCOMPARE(w.presenceToolTip(), tip);
    QHelpEvent help(QEvent::ToolTip, badgeCentre, w.mapToGlobal(badgeCentre));
    // sendEvent must return true even when the tip is empty.
    QVERIFY(QApplication::sendEvent(&w, &help)); // consumed in every case
}

void TestProfileImage::blfColours_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("ring"); // empty: no ring
    QTest::addColumn<QString>("text");
    QTest::newRow("idle") << 0 << "#31e492"
                          << "#000000";
    QTest::newRow("in use") << 1 << "#d71614"
                            << "#000000";
    QTest::newRow("busy") << 2 << "#d71614"
                          << "#000000";
    // 17 keeps the in-use red even though 16 on its own is amber. 18 is past the last known value
    // and, like 3 and -1, gives no ring and grey text.
    QTest::newRow("in use, one on hold") << 17 << "#d71614"
                                         << "#000000";
    QTest::newRow("unavailable") << 4 << "#cbcbcb"
                                 << "#000000";
    QTest::newRow("ringing") << 8 << "#fdba09"
                             << "#000000";
    QTest::newRow("ring in use") << 9 << "#fdba09"
                                 << "#000000";
    QTest::newRow("on hold") << 16 << "#fdba09"
                             << "#000000";
    QTest::newRow("invalid") << 3 << ""
                             << "#cbcbcb";
    QTest::newRow("unknown") << -1 << ""
                             << "#cbcbcb";
    QTest::newRow("above the table") << 18 << ""
                                     << "#cbcbcb";
}

void TestProfileImage::blfColours()
{
    QFETCH(int, status);
    QFETCH(QString, ring);
    QFETCH(QString, text);
    wdgProfileImage w;
    w.setBlfStatus(static_cast<CTILIB::BlfStatus>(status));
    // An invalid colour is compared as an empty string, so an empty ring value in the table means
    // getBlfColor() is invalid.
    QCOMPARE(w.getBlfColor().isValid() ? w.getBlfColor().name() : QString(), ring);
    QCOMPARE(w.getTextColor().name(), text);
}

void TestProfileImage::presenceBadge_data()
{
    QTest::addColumn<int>("presence");
    QTest::addColumn<QString>("icon");
    QTest::newRow("online") << 0 << "mctiReady";
    QTest::newRow("available") << 1 << "mctiReady";
    QTest::newRow("away") << 2 << "mctiAway";
    QTest::newRow("busy") << 3 << "mctiBusy";
    QTest::newRow("not available") << 4 << "mctiUnavailable";
    QTest::newRow("offline") << 5 << "mctiOffline";
    // An unknown presence (-1) shows the same icon as offline.
    QTest::newRow("none") << -1 << "mctiOffline";
}

void TestProfileImage::presenceBadge()
{
    QFETCH(int, presence);
    QFETCH(QString, icon);
    wdgProfileImage w;
    w.setPresenceStatus(static_cast<CTILIB::ChatPresence>(presence));
    const QImage expected(QStringLiteral(":/images/%1.png").arg(icon));
    // Guards against a missing resource, since a null expected image would turn the comparison
    // into a test of the wrong thing.
    QVERIFY(!expected.isNull());
    // The pixmap is converted to the file's pixel format, so a difference in format alone does not
    // fail the comparison.
    QCOMPARE(w.getPresencePixmap().toImage().convertToFormat(expected.format()), expected);
}

void TestProfileImage::drawsRingOnlyWhileConnected()
{
    wdgProfileImage w;
    w.resize(90, 90);
    w.setText(QStringLiteral("?"));
    // The status is set while the ring is hidden. Making the ring visible must then show it
    // without the status being set again.
    w.setBlfStatus(CTILIB::BlfIdle);
    // the ring runs along the edge; sample it at the top centre
    const auto ringPixel = [&w] { return w.grab().toImage().pixelColor(45, 1); };
    QVERIFY(ringPixel() != QColor(QStringLiteral("#31e492")));
    w.setBlfVisible(true);
    QCOMPARE(ringPixel().name(), QStringLiteral("#31e492"));
    w.setBlfStatus(CTILIB::BlfBusy);
    QCOMPARE(ringPixel().name(), QStringLiteral("#d71614"));
}

// The log-in changes the picture several times in one turn (initial, ring,
// presence badge): the changes are painted together when the turn ends, not
// one paint each while the turn runs.
void TestProfileImage::changesPaintedOnceOnTheNextTurn()
{
    wdgProfileImage w;
    w.resize(90, 90);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int paints = 0;
    PaintCounter counter(paints);
    // The filter is installed after the window is exposed, so only paints caused by the setters
    // below are counted.
    w.installEventFilter(&counter);

    w.setText(QStringLiteral("M"));
    w.setBlfVisible(true);
    w.setBlfStatus(CTILIB::BlfIdle);
    w.setPresenceVisible(true);
    w.setPresenceStatus(CTILIB::PresenceOnline);
    // None of the setters paints synchronously.
    QCOMPARE(paints, 0);
    // QTRY_VERIFY spins the event loop until the deferred paint arrives, or its timeout expires.
    QTRY_VERIFY(paints >= 1);
    // What was painted is the last state.
    const QImage shown = w.grab().toImage();
    // Idle with the ring visible gives the green ring, which shows the final state is the one
    // painted.
    QCOMPARE(shown.pixelColor(45, 1).name(), QStringLiteral("#31e492"));
}

DESKLINE_TEST_MAIN(TestProfileImage)
#include "tst_profileimage.moc"
