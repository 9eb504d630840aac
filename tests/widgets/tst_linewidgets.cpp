// The ringing, on-hold and booked lines, the share of a line's width between
// its two halves, the clickable label, the shared line styling and the base
// item delegate.
#include "desklineresources.h"
#include "testmain.h"
#include "widgets/customitemdelegate.h"
#include "widgets/customtreeview.h"
#include "widgets/linerowlayout.h"
#include "widgets/linewidgetstyle.h"
#include "widgets/mpclickablelabel.h"
#include "widgets/wdgbookedline.h"
#include "widgets/wdgincomingcallline.h"
#include "widgets/wdgonholdline.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>

namespace
{
// A concrete subclass that lets the base delegate be built: paint draws nothing, sizeHint forwards
// to the base, and optionFor exposes the protected initStyleOption.
class PlainDelegate : public CustomItemDelegate
{
public:
    using CustomItemDelegate::CustomItemDelegate;
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override {}
    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        return CustomItemDelegate::sizeHint(o, i);
    }
    // The state and showDecorationSelected are set before initStyleOption, so the delegate test
    // sees what the base's initStyleOption changes in them.
    QStyleOptionViewItem optionFor(const QModelIndex &index, QStyle::State state) const
    {
        QStyleOptionViewItem option;
        option.state = state;
        option.showDecorationSelected = true;
        initStyleOption(&option, index);
        return option;
    }
};

// Returns, in the given order, the names whose button is not hidden. isHidden works on widgets
// that were never shown. Every name must belong to a QPushButton child, because findChild's result
// is used without a check.
QStringList shownButtons(const QWidget &w, const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names)
        if (!w.findChild<QPushButton *>(name)->isHidden())
            shown << name;
    return shown;
}
} // namespace

class TestLineWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initDesklineResources(); }
    void ringingButtons_data();
    void ringingButtons();
    void ringingButtonsSendLineAndNumber();
    void ringingBlinks();
    void ringingParty_data();
    void ringingParty();
    void ringingInfoRow();
    void lineShare_data();
    void lineShare();
    void callerTextIsPlain();
    void onHoldLine();
    void bookedLine();
    void clickableLabel();
    void sizeClasses_data();
    void sizeClasses();
    void styleSheetsFromResources();
    void delegate();
};

// Expected visible buttons for each app mode, desk-phone flag and call type. Mode 0 always expects
// only refuse. In click-to-call rows, transfer is dropped from the expected list.
void TestLineWidgets::ringingButtons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("phoneApi");
    QTest::addColumn<bool>("clickToCall");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"btnAnswerCall", "btnRefuseCall", "btnTransferCall", "btnIgnoreCall"};
    for (bool c2c : {false, true}) {
        // Takes the list by value and removes transfer only for click-to-call rows.
        const auto without = [c2c](QStringList l) {
            if (c2c)
                l.removeAll("btnTransferCall");
            return l;
        };
        const char *kind = c2c ? "click-to-call" : "ordinary call";
        QTest::addRow("mode 0, %s", kind) << 0 << false << c2c << QStringList{"btnRefuseCall"};
        QTest::addRow("mode 1 without desk phone, %s", kind)
            << 1 << false << c2c << without({"btnRefuseCall", "btnTransferCall"});
        QTest::addRow("mode 1 with desk phone, %s", kind)
            << 1 << true << c2c << without({"btnAnswerCall", "btnRefuseCall", "btnTransferCall"});
        QTest::addRow("mode 2, %s", kind) << 2 << false << c2c << without(all);
    }
}

void TestLineWidgets::ringingButtons()
{
    QFETCH(int, mode);
    QFETCH(bool, phoneApi);
    QFETCH(bool, clickToCall);
    QFETCH(QStringList, shown);
    wdgIncomingCallLine w(nullptr, MSETTINGS::AppMode(mode), false);
    // Mode 2 rows never call setMctiMode, so their expectation does not depend on the phoneApi
    // column.
    if (mode != 2)
        w.setMctiMode(phoneApi);
    // ringingButtons expects the transfer button to be hidden exactly when this first call type
    // includes the click-to-call attribute.
    w.setCallType(clickToCall ? CTILIB::CallAttributeFlags(CTILIB::CallAttrClickToCall | CTILIB::CallAttrExternal)
                              : CTILIB::CallAttributeFlags(CTILIB::CallAttrExternal));
    // A later call type without the attribute does not bring the button back.
    w.setCallType(CTILIB::CallAttributeFlags(CTILIB::CallAttrQueue));
    QCOMPARE(shownButtons(w, {"btnAnswerCall", "btnRefuseCall", "btnTransferCall", "btnIgnoreCall"}), shown);
}

// Each of the four buttons must emit its signal exactly once, carrying the line id and the number
// exactly as set, with its spaces and brackets kept.
void TestLineWidgets::ringingButtonsSendLineAndNumber()
{
    wdgIncomingCallLine w(nullptr, MSETTINGS::AppModeSoftphone, false);
    w.setLineId(77);
    w.setRemoteNum(QStringLiteral("+39 (06) 123"));
    w.show();
    QSignalSpy answer(&w, &wdgIncomingCallLine::sigAnswerIncomingCall);
    QSignalSpy refuse(&w, &wdgIncomingCallLine::sigRefuseIncomingCall);
    QSignalSpy transfer(&w, &wdgIncomingCallLine::sigTransferIncomingCall);
    QSignalSpy ignore(&w, &wdgIncomingCallLine::sigIgnoreIncomingCall);
    for (const char *name : {"btnAnswerCall", "btnRefuseCall", "btnTransferCall", "btnIgnoreCall"})
        QTest::mouseClick(w.findChild<QPushButton *>(name), Qt::LeftButton);
    for (QSignalSpy *spy : {&answer, &refuse, &transfer, &ignore}) {
        QCOMPARE(spy->count(), 1);
        QCOMPARE(spy->at(0).at(0).toLongLong(), 77LL);
        QCOMPARE(spy->at(0).at(1).toString(), QStringLiteral("+39 (06) 123"));
    }
}

// The blink timer repeats every 1000 ms. Each timeout toggles the status property, starting with
// "highlighted", and emits sigBlinking.
void TestLineWidgets::ringingBlinks()
{
    wdgIncomingCallLine w(nullptr, MSETTINGS::AppModeSoftphone, false);
    auto *timer = w.findChild<QTimer *>("blinkTimer");
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(!timer->isSingleShot());
    QSignalSpy blink(&w, &wdgIncomingCallLine::sigBlinking);
    QStringList looks;
    for (int tick = 0; tick < 3; ++tick) {
        // Invoking the timeout signal by name fires a tick at once, without waiting a second.
        QMetaObject::invokeMethod(timer, "timeout");
        looks << w.property("status").toString();
    }
    QCOMPARE(looks, (QStringList{"highlighted", "normal", "highlighted"}));
    QCOMPARE(blink.count(), 3);
}

// The speaker label shows the name, or the number when no name is set. The picture letter skips
// the "c2c: " prefix ("c2c: Reception" gives R, and "c2c: " alone gives nothing). The number label
// drops spaces and punctuation.
void TestLineWidgets::ringingParty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("speaker");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("shownNumber");
    QTest::addColumn<QString>("remoteName");
    QTest::newRow("click-to-call name") << "c2c: Reception"
                                        << "201"
                                        << "c2c: Reception"
                                        << "R"
                                        << "201"
                                        << "c2c: Reception";
    // "06 (123) 45-6" is shown as 06123456, with 0 as the letter, while getRemoteNum returns it
    // unchanged.
    QTest::newRow("number only") << ""
                                 << "06 (123) 45-6"
                                 << "06 (123) 45-6"
                                 << "0"
                                 << "06123456"
                                 << "";
    QTest::newRow("prefix alone") << "c2c: "
                                  << "201"
                                  << "c2c: "
                                  << ""
                                  << "201"
                                  << "c2c: ";
}

void TestLineWidgets::ringingParty()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, speaker);
    QFETCH(QString, letter);
    QFETCH(QString, shownNumber);
    QFETCH(QString, remoteName);
    wdgIncomingCallLine w(nullptr, MSETTINGS::AppModeSoftphone, false);
    // Rows with an empty name never call setRemoteName, so getRemoteName stays empty.
    if (!name.isEmpty())
        w.setRemoteName(name);
    w.setRemoteNum(number);
    QCOMPARE(w.findChild<QLabel *>("lblSpeaker")->text(), speaker);
    QCOMPARE(w.findChild<QLabel *>("lblPic")->text(), letter);
    QCOMPARE(w.findChild<QLabel *>("lblNum")->text(), shownNumber);
    QCOMPARE(w.getRemoteName(), remoteName);
    QCOMPARE(w.getRemoteNum(), number);
}

// Group and queue share the info row. A blank queue is trimmed to nothing and leaves the group. A
// non-empty queue is trimmed ("Vendite " gives "Vendite") and clears the group. Additional info
// stays empty throughout.
void TestLineWidgets::ringingInfoRow()
{
    wdgIncomingCallLine w(nullptr, MSETTINGS::AppModeSoftphone, false);
    w.setGroupInfo(QStringLiteral("Commerciale"));
    w.setQueueInfo(QStringLiteral("  "));
    QCOMPARE(w.getGroupInfo(), QStringLiteral("Commerciale"));
    QCOMPARE(w.getQueueInfo(), QString());
    w.setQueueInfo(QStringLiteral("Vendite "));
    QCOMPARE(w.getQueueInfo(), QStringLiteral("Vendite"));
    QCOMPARE(w.getGroupInfo(), QString());
    QCOMPARE(w.getAdditionalInfo(), QString());
}

// Each row gives the line width, each half's least and needed widths, and the party width that
// partyWidth must return.
void TestLineWidgets::lineShare_data()
{
    // A half: the least width it asks for, the width its texts take.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("partyLeast");
    QTest::addColumn<int>("partyNeeded");
    QTest::addColumn<int>("statusLeast");
    QTest::addColumn<int>("statusNeeded");
    QTest::addColumn<int>("party");
    // 700 minus the state's 300 leaves 400, the party's least.
    QTest::newRow("room to spare: the party takes it") << 700 << 400 << 350 << 280 << 300 << 400;
    // 700 − 280 = 420: the long name gets everything the state's 280 leaves.
    QTest::newRow("a long name takes what the state leaves") << 700 << 400 << 500 << 280 << 280 << 420;
    QTest::newRow("a long state takes its room first") << 760 << 400 << 380 << 280 << 330 << 430;
    // 680 is exactly 400 + 280, so both halves stay at their least even though the name needs 460.
    QTest::newRow("both at their least") << 680 << 400 << 460 << 280 << 340 << 400;
    QTest::newRow("too little for both: the name keeps its room, the state the rest")
        << 710 << 400 << 460 << 280 << 310 << 400;
    QTest::newRow("narrower than asked: the party keeps its least") << 500 << 400 << 400 << 280 << 280 << 400;
    // Both texts fit the line together: both whole, beyond the rooms kept.
    QTest::newRow("a short name beside a long queue name") << 762 << 430 << 180 << 330 << 560 << 202;
    // At 740 the same texts fit exactly: 740 − 560 = 180.
    QTest::newRow("a short name beside a long queue name, no room to spare") << 740 << 430 << 180 << 330 << 560 << 180;
    QTest::newRow("a long name beside a short state") << 620 << 340 << 400 << 280 << 200 << 400;
    QTest::newRow("a long name beside a short state, room to spare") << 700 << 340 << 400 << 280 << 200 << 420;
    QTest::newRow("a wide name of 20 letters beside a short queue name") << 620 << 340 << 340 << 280 << 250 << 340;
    QTest::newRow("a short name beside a short state") << 620 << 340 << 150 << 280 << 200 << 340;
    // They do not.
    QTest::newRow("a short name beside a state too long: the name whole") << 620 << 340 << 150 << 280 << 600 << 150;
    // 500 + 260 overflows 620; the state gets its whole 260 and the party 620 − 260 = 360.
    QTest::newRow("a long name beside a state a little long: the state whole")
        << 620 << 340 << 500 << 280 << 260 << 360;
    QTest::newRow("both long: the name keeps its room") << 620 << 340 << 500 << 280 << 600 << 340;
    // 700 + 150 overflows 620; the short state stays whole and the party gets 620 − 150 = 470.
    QTest::newRow("a long name beside a short state too long for it") << 620 << 340 << 700 << 280 << 150 << 470;
}

void TestLineWidgets::lineShare()
{
    QFETCH(int, width);
    QFETCH(int, partyLeast);
    QFETCH(int, partyNeeded);
    QFETCH(int, statusLeast);
    QFETCH(int, statusNeeded);
    QFETCH(int, party);
    QCOMPARE(LineRowLayout::partyWidth(width, {partyLeast, partyNeeded}, {statusLeast, statusNeeded}), party);
}

// The markup in the name must be shown as text: every label of the three lines must use plain
// text, and the speaker label must hold the string verbatim.
void TestLineWidgets::callerTextIsPlain()
{
    const QString hostile = QStringLiteral("<img src=\"http://127.0.0.1/x.png\">Mario");
    wdgIncomingCallLine ringing(nullptr, MSETTINGS::AppModeSoftphone, false);
    ringing.setRemoteName(hostile);
    ringing.setXferReturnInfo(hostile);
    wdgOnHoldLine held(1, "c", "ch", false);
    held.setRemoteName(hostile);
    wdgBookedLine booked;
    booked.setRemoteName(hostile);
    for (QWidget *w :
         {static_cast<QWidget *>(&ringing), static_cast<QWidget *>(&held), static_cast<QWidget *>(&booked)})
        for (QLabel *label : w->findChildren<QLabel *>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    QCOMPARE(ringing.findChild<QLabel *>("lblSpeaker")->text(), hostile);
}

// The retrieve signal carries the line id current at the moment of the click: 5, then 6 after
// setLineId. Of the three buttons, only hold is not hidden.
void TestLineWidgets::onHoldLine()
{
    wdgOnHoldLine w(5, QStringLiteral("uid-1"), QStringLiteral("SIP/201-0001"), false);
    w.show();
    QSignalSpy retrieve(&w, &wdgOnHoldLine::sigRetrieveCall);
    QTest::mouseClick(w.findChild<QPushButton *>("btnHold"), Qt::LeftButton);
    w.setLineId(6);
    QTest::mouseClick(w.findChild<QPushButton *>("btnHold"), Qt::LeftButton);
    QCOMPARE(retrieve.count(), 2);
    QCOMPARE(retrieve.at(0).at(0).toLongLong(), 5LL);
    QCOMPARE(retrieve.at(1).at(0).toLongLong(), 6LL);
    QCOMPARE(shownButtons(w, {"btnHold", "btnHangup", "btnDualRing"}), QStringList{"btnHold"});

    // An empty channel is ignored, and the one given to the constructor stays.
    w.setRemoteChannel(QString());
    QCOMPARE(w.getRemoteChannel(), QStringLiteral("SIP/201-0001"));
    // The account label gets the "SIP Account: " prefix but stays hidden.
    w.setAccountInfo(QStringLiteral("201"));
    QCOMPARE(w.findChild<QLabel *>("lblAccountInfo")->text(), QStringLiteral("SIP Account: 201"));
    QVERIFY(w.findChild<QLabel *>("lblAccountInfo")->isHidden());
    // With no name, the number reduced to its digits also becomes the speaker, and its first digit
    // becomes the letter.
    w.setRemoteNum(QStringLiteral("0039 (02) 123"));
    QCOMPARE(w.findChild<QLabel *>("lblNum")->text(), QStringLiteral("003902123"));
    QCOMPARE(w.findChild<QLabel *>("lblSpeaker")->text(), QStringLiteral("003902123"));
    QCOMPARE(w.findChild<QLabel *>("lblPic")->text(), QStringLiteral("0"));
    QCOMPARE(w.getRemoteName(), QString());
    w.updateCallDuration(59);
    QCOMPARE(w.findChild<QLabel *>("lblCallTimer")->text(), QStringLiteral("00:00:59"));
    // 90061 s is 25 h 1 min 1 s; hours are not wrapped at 24, giving 25:01:01.
    w.updateCallDuration(90061);
    QCOMPARE(w.findChild<QLabel *>("lblCallTimer")->text(), QStringLiteral("25:01:01"));
    // An empty name clears the letter left by the number.
    w.setRemoteName(QString());
    QCOMPARE(w.findChild<QLabel *>("lblPic")->text(), QString());
}

// A booked line shows its number as both speaker and number, with a fixed status text. Each click
// on cancel emits once, and the line itself stays visible.
void TestLineWidgets::bookedLine()
{
    wdgBookedLine w;
    w.show();
    w.setRemoteNum(QStringLiteral("201"));
    QCOMPARE(w.findChild<QLabel *>("lblSpeaker")->text(), QStringLiteral("201"));
    QCOMPARE(w.findChild<QLabel *>("lblNum")->text(), QStringLiteral("201"));
    QCOMPARE(w.getRemoteName(), QString());
    w.setRemoteName(QString());
    QCOMPARE(w.findChild<QLabel *>("lblPic")->text(), QString());
    QCOMPARE(w.findChild<QLabel *>("lblCallStatus")->text(), QStringLiteral("Chiamata prenotata"));
    QSignalSpy cancel(&w, &wdgBookedLine::sigCancelCallBooking);
    auto *button = w.findChild<QPushButton *>("btBookingCancel");
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(cancel.count(), 2);
    QVERIFY(w.isVisible());
}

// Only the left button emits clicked, yet the parent's filter counts all three presses. The label
// takes no focus. showAsImage loads a resource picture, and a null or missing path leaves no
// pixmap.
void TestLineWidgets::clickableLabel()
{
    QWidget parent;
    // Counts button presses reaching the parent and returns false, so every event still goes on to
    // the parent.
    struct PressCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++presses;
            return false;
        }
    } counter;
    parent.installEventFilter(&counter);
    auto *label = new MPClickableLabel(&parent);
    label->resize(40, 20);
    parent.show();
    QSignalSpy clicked(label, &MPClickableLabel::clicked);
    QTest::mousePress(label, Qt::RightButton);
    QTest::mousePress(label, Qt::MiddleButton);
    QCOMPARE(clicked.count(), 0);
    QTest::mousePress(label, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(counter.presses, 3); // the parent still sees every press
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    label->showAsImage(":/images/veloraCTI.png");
    QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
    label->showAsImage(nullptr);
    QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());
    label->showAsImage(":/images/none.png");
    QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());
}

// Normal size ignores the width: 14pt/12pt and 130 px. Large size steps at 1600, 1400 and 1280 px
// (e.g. 1599 already falls to 22pt/19pt). -1 marks the height a row expects for a kind with no
// fixed height in that class.
void TestLineWidgets::sizeClasses_data()
{
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("ringing");
    QTest::addColumn<int>("held");
    QTest::newRow("normal on a wide screen") << false << 2560 << "14pt"
                                             << "12pt" << -1 << 130 << 130;
    QTest::newRow("normal on a small screen") << false << 800 << "14pt"
                                              << "12pt" << -1 << 130 << 130;
    QTest::newRow("large, 1600") << true << 1600 << "28pt"
                                 << "24pt" << 165 << 190 << -1;
    QTest::newRow("large, 1599") << true << 1599 << "22pt"
                                 << "19pt" << 160 << 175 << -1;
    QTest::newRow("large, 1400") << true << 1400 << "22pt"
                                 << "19pt" << 160 << 175 << -1;
    QTest::newRow("large, 1399") << true << 1399 << "18pt"
                                 << "16pt" << 150 << 160 << -1;
    QTest::newRow("large, 1280") << true << 1280 << "18pt"
                                 << "16pt" << 150 << 160 << -1;
    QTest::newRow("large, 1279") << true << 1279 << "16pt"
                                 << "14pt" << 130 << 135 << -1;
}

void TestLineWidgets::sizeClasses()
{
    QFETCH(bool, large);
    QFETCH(int, width);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, active);
    QFETCH(int, ringing);
    QFETCH(int, held);
    const LineStyle::SizeClass c = LineStyle::sizeClass(large, width);
    QCOMPARE(LineStyle::fontSizes(c).first, first);
    QCOMPARE(LineStyle::fontSizes(c).second, second);
    QCOMPARE(LineStyle::fixedHeight(LineStyle::LineKind::Active, c), active);
    QCOMPARE(LineStyle::fixedHeight(LineStyle::LineKind::Incoming, c), ringing);
    QCOMPARE(LineStyle::fixedHeight(LineStyle::LineKind::OnHold, c), held);
    // Every %F becomes the first size and every %S the second, however many times each appears.
    QCOMPARE(LineStyle::fillSizes(QStringLiteral("a{font:%F} b{font:%S} c{font:%F}"), LineStyle::fontSizes(c)),
             QStringLiteral("a{font:%1} b{font:%2} c{font:%1}").arg(first, second));
}

void TestLineWidgets::styleSheetsFromResources()
{
    // The line sheets are not in the program's resources: the form's sheet
    // gives way to an empty one and the heights follow the size class.
    QCOMPARE(LineStyle::readStyleSheet(QStringLiteral(":/qss/activeLineNormalStyle.qss")), QString());
    // normalStyle.qss is found, so the empty result above comes from the missing file, not from a
    // broken resource lookup.
    QCOMPARE(LineStyle::readStyleSheet(QStringLiteral(":/qss/normalStyle.qss")).isEmpty(), false);
    wdgOnHoldLine held(1, "c", "ch", false);
    // The held line's sheet ends up empty and its height is 130, the normal class height.
    held.loadMatcStylesheet();
    QCOMPARE(held.styleSheet(), QString());
    QCOMPARE(held.height(), 130);
    wdgIncomingCallLine ringing(nullptr, MSETTINGS::AppModeSoftphone, false);
    ringing.loadMatcStylesheet();
    QCOMPARE(ringing.height(), 130);
    // The ringing line's sheet keeps this colour string and gets the normal class's 14pt and 12pt
    // filled in.
    QVERIFY(ringing.styleSheet().contains("rgba(255, 75, 75, 255)"));
    QVERIFY(ringing.styleSheet().contains("font-size: 14pt"));
    QVERIFY(ringing.styleSheet().contains("font-size: 12pt"));
}

void TestLineWidgets::delegate()
{
    CustomTreeView view;
    view.setIconSize(QSize(24, 24));
    QStandardItemModel model(1, 1);
    view.setModel(&model);
    // The 30 comes back as the height of sizeHint, and the icon size is taken from the view at
    // this moment.
    PlainDelegate d(&view, 30);
    // Changed after construction, so the delegate must keep the 24×24 it read earlier.
    view.setIconSize(QSize(48, 48));
    QCOMPARE(d.iconSize(), QSize(24, 24));
    QCOMPARE(d.sizeHint(QStyleOptionViewItem(), model.index(0, 0)), QSize(16, 30));
    QCOMPARE(d.hoverColor(), QColor(214, 237, 250));
    QCOMPARE(d.selectionColor(), d.hoverColor());
    d.setAlternativeSelectionColor(true);
    // After the flag and initColors, only the selection colour changes; the hover colour stays the
    // same.
    d.initColors();
    QCOMPARE(d.selectionColor(), QColor(0, 192, 240));
    QCOMPARE(d.hoverColor(), QColor(214, 237, 250));
    const QStyleOptionViewItem option =
        d.optionFor(model.index(0, 0), QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    // initStyleOption clears Selected and HasFocus and showDecorationSelected, but keeps
    // MouseOver, so a row is drawn as hovered, never as selected.
    QVERIFY(!option.state.testFlag(QStyle::State_Selected));
    QVERIFY(!option.state.testFlag(QStyle::State_HasFocus));
    QVERIFY(option.state.testFlag(QStyle::State_MouseOver));
    QVERIFY(!option.showDecorationSelected);
}

DESKLINE_TEST_MAIN(TestLineWidgets)
#include "tst_linewidgets.moc"
