// The active call line: which buttons each status shows per operating mode and
// transfer role, the error display, the call timer and the party shown.
#include "desklineresources.h"
#include "testmain.h"
#include "ui_wdgactiveline.h"
#include "widgets/peerlabel.h"
#include "widgets/wdgactiveline.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace
{
// The order of these object names sets the order in which shown() reports buttons, so every
// expected list in buttons_data follows it. Each name must match a QPushButton child of
// wdgActiveLine, because shown() uses the findChild result without checking it for null.
const char *const buttonNames[] = {"btnUnattendTransfer", "btnCancelTransfer", "btnTransfer",
                                   "btnParkCall",         "btnHold",           "btnRec",
                                   "btnHangup",           "btnDualRing",       "btnDismiss"};

// Gives the tool tip each button is expected to carry. An unknown name yields an empty QString
// from QMap::value. The btnTransfer entry is only the ordinary-line text: buttons() uses the row's
// transferTip for that button instead.
QString toolTipOf(const QString &name)
{
    // A function-local static is built once, on the first call, and then shared by every row that
    // checks a tool tip.
    static const QMap<QString, QString> tips{
        {"btnUnattendTransfer", "Trasferimento senza offerta"},
        {"btnCancelTransfer", "Annulla trasferimento della chiamata"},
        {"btnTransfer", "Trasferimento con offerta"},
        {"btnParkCall", "Parcheggio di chiamata"},
        {"btnHold", "Messa in pausa"},
        {"btnRec", "Registrazione chiamata"},
        {"btnHangup", "Termina chiamata"},
        {"btnDualRing", "Inoltra al cellulare"},
        {"btnDismiss", "Chiudi"},
    };
    return tips.value(name);
}
} // namespace

// The QtTest runner calls initTestCase first, then each test slot in order. A slot with a matching
// _data slot runs once per row added there, and QFETCH reads that row's columns.
class TestActiveLine : public QObject
{
    Q_OBJECT
private slots:
    // Loads the shared resources once, before any test function builds a widget.
    void initTestCase() { initDesklineResources(); }
    void buttons_data();
    void buttons();
    void firstStatusByMode_data();
    void firstStatusByMode();
    void buttonsSendTheLine();
    void errorDisplay();
    void callTimer_data();
    void callTimer();
    void recordingShownOnlyWhenConfirmed();
    void transferInProgress();
    void transferTargetNeverWidensTheLine();
    void party_data();
    void party();
    void additionalInfo();
    void partyTextIsPlain();
    void statusLookAndLabel_data();
    void statusLookAndLabel();
    void peakLevelOnlyWhileTalking();
    void enabledPeakLevelShowsWhileTalking();
    void focusDescribesTheCall();
    void styleSheetFromResources();

private:
    // Static so the data-driven tests and the signal tests can share it without any test state.
    static QStringList shown(const wdgActiveLine &w);
};

// Walks buttonNames in order and lists each button that is not explicitly hidden. A disabled
// button is followed by the marker "(disabled)", so one expected list pins both visibility and
// enabled state. isHidden is used rather than isVisible because most widgets here are never shown,
// so isVisible would be false for every button.
QStringList TestActiveLine::shown(const wdgActiveLine &w)
{
    QStringList names;
    for (const char *name : buttonNames) {
        auto *b = w.findChild<QPushButton *>(name);
        if (!b->isHidden()) {
            names << name;
            if (!b->isEnabled())
                names << QStringLiteral("(disabled)");
        }
    }
    return names;
}

// Adds one row for each mix of 4 modes, extras off or on, 6 statuses and 2 transfer roles: 4 × 2 ×
// 6 × 2 = 96 rows. Each pass of the inner loop adds one ordinary row and one consultation row.
void TestActiveLine::buttons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("phoneApi");
    // As the rows below pass it, role -1 is an ordinary line and 1 is a consultation line.
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("extras"); // mobile forwarding and recording available
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("transferTip");

    // Describes what a mode should offer. control means the full set of call-control buttons.
    // onlyUnattended means the in-progress line offers only the unattended transfer beside hangup.
    struct Mode {
        const char *name;
        int mode;
        bool phoneApi;
        bool control;
        bool onlyUnattended;
    };
    // Mode 1 appears twice. With phoneApi it expects the same full control as mode 2; without it,
    // only the unattended transfer. Mode 0 gets neither.
    const Mode modes[] = {{"mode 2", 2, false, true, false},
                          {"mode 1 with desk phone", 1, true, true, false},
                          {"mode 1", 1, false, false, true},
                          {"mode 0", 0, false, false, false}};
    for (const Mode &m : modes) {
        for (bool extras : {false, true}) {
            // Statuses 3 and 7 reach the default branch and expect no buttons at all. Status -1 is
            // the error status that notifyError sets (see errorDisplay).
            for (int status : {-1, 0, 1, 2, 3, 7}) {
                QStringList ordinary;
                switch (status) {
                case -1:
                    ordinary = QStringList{"btnDismiss"};
                    break;
                case 0:
                    ordinary = QStringList{"btnHangup"};
                    break;
                case 1:
                    // Worked example: mode 2 with extras at status 1 expects UnattendTransfer,
                    // Transfer, ParkCall, Hold, Rec, Hangup, DualRing. This is the buttonNames
                    // order, which is why Rec goes before Hangup and DualRing after it.
                    if (m.control) {
                        ordinary = QStringList{"btnUnattendTransfer", "btnTransfer", "btnParkCall", "btnHold"};
                        if (extras)
                            ordinary << "btnRec";
                        ordinary << "btnHangup";
                        if (extras)
                            ordinary << "btnDualRing";
                    } else if (m.onlyUnattended) {
                        ordinary = QStringList{"btnUnattendTransfer", "btnHangup"};
                    } else {
                        ordinary = QStringList{"btnHangup"};
                    }
                    break;
                case 2:
                    // Status 2, a transfer in progress, offers the cancel button only in the modes
                    // that have control.
                    ordinary = m.control ? QStringList{"btnCancelTransfer", "btnHangup"} : QStringList{"btnHangup"};
                    break;
                default:
                    break;
                }
                // addRow formats the row name printf-style. An ordinary row always expects the
                // plain attended-transfer tip on btnTransfer.
                QTest::addRow("%s, %s, status %d, ordinary line", m.name, extras ? "extras" : "plain", status)
                    << m.mode << m.phoneApi << -1 << extras << status << ordinary << "Trasferimento con offerta";

                // On a consultation line, every status expects no buttons except -1 (dismiss only)
                // and, with control, statuses 0 and 1.
                QStringList consultation;
                QString tip = "Trasferimento con offerta";
                if (status == -1)
                    consultation = QStringList{"btnDismiss"};
                else if (m.control && (status == 0 || status == 1)) {
                    consultation = QStringList{"btnCancelTransfer", "btnTransfer"};
                    // The same btnTransfer changes its tool tip with the status: at 1 it completes
                    // the transfer, at 0 it converts the call into an unattended transfer.
                    tip = status == 1 ? "Completa trasferimento" : "Converti in trasferimento senza offerta";
                }
                QTest::addRow("%s, %s, status %d, consultation line", m.name, extras ? "extras" : "plain", status)
                    << m.mode << m.phoneApi << 1 << extras << status << consultation << tip;
            }
        }
    }
}

void TestActiveLine::buttons()
{
    QFETCH(int, mode);
    QFETCH(bool, phoneApi);
    QFETCH(int, role);
    QFETCH(bool, extras);
    QFETCH(int, status);
    QFETCH(QStringList, buttons);
    QFETCH(QString, transferTip);
    // The constructor gets an initial status of 1; the status under test is then set explicitly,
    // so the initial-status rewriting checked in firstStatusByMode does not affect these rows.
    wdgActiveLine w(MSETTINGS::AppMode(mode), extras, phoneApi, 1, role, false);
    // Allows recording when extras is on. The rec button shows only once recording is allowed (see
    // recordingShownOnlyWhenConfirmed), and the second argument leaves it unchecked.
    w.setRecordingStatus(extras, false);
    w.setCallStatus(status);
    QCOMPARE(shown(w), buttons);
    // Only the shown buttons have their tool tips checked; hidden ones are not constrained.
    for (const QString &name : buttons) {
        const QString tip = name == "btnTransfer" ? transferTip : toolTipOf(name);
        QCOMPARE(w.findChild<QPushButton *>(name)->toolTip(), tip);
    }
}

// The initial status passed to the constructor may be rewritten. Softphone mode keeps 0 and 1.
// Desk phone with the phone API keeps 0 but turns other values (3 here) into 1. Mode 1 without the
// API, and mode 0, turn even 0 into 1.
void TestActiveLine::firstStatusByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("phoneApi");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("status");
    QTest::newRow("softphone keeps starting") << 2 << false << 0 << 0;
    QTest::newRow("softphone keeps in progress") << 2 << false << 1 << 1;
    QTest::newRow("desk phone keeps starting") << 1 << true << 0 << 0;
    QTest::newRow("desk phone makes other values in progress") << 1 << true << 3 << 1;
    QTest::newRow("mode 1 without desk phone") << 1 << false << 0 << 1;
    QTest::newRow("CTI only") << 0 << false << 0 << 1;
}

void TestActiveLine::firstStatusByMode()
{
    QFETCH(int, mode);
    QFETCH(bool, phoneApi);
    QFETCH(int, first);
    QFETCH(int, status);
    // Role -1 and extras off isolate the effect of mode and phoneApi on the first status.
    wdgActiveLine w(MSETTINGS::AppMode(mode), false, phoneApi, first, -1, false);
    QCOMPARE(w.getCallStatus(), status);
}

void TestActiveLine::buttonsSendTheLine()
{
    // A softphone line with extras at status 1 and line id 42. Every button clicked below is
    // expected to emit its own signal exactly once.
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, true, false, 1, -1, false);
    w.setLineId(42);
    w.show();
    QSignalSpy hangup(&w, &wdgActiveLine::sigHangupCall);
    QSignalSpy hold(&w, &wdgActiveLine::sigHoldCall);
    QSignalSpy park(&w, &wdgActiveLine::sigAskForParkCall);
    QSignalSpy unattended(&w, &wdgActiveLine::sigAskForUnattendedTransfer);
    QSignalSpy attended(&w, &wdgActiveLine::sigAskForTransferEstablishedCall);
    QSignalSpy dual(&w, &wdgActiveLine::sigDualRingTriggered);
    for (const char *name :
         {"btnHangup", "btnHold", "btnParkCall", "btnUnattendTransfer", "btnTransfer", "btnDualRing"})
        QTest::mouseClick(w.findChild<QPushButton *>(name), Qt::LeftButton);
    // Each of these signals carries the line id as its first argument. The dual-ring signal is
    // checked only by count.
    for (QSignalSpy *spy : {&hangup, &hold, &park, &unattended, &attended}) {
        QCOMPARE(spy->count(), 1);
        QCOMPARE(spy->at(0).at(0).toLongLong(), 42LL);
    }
    QCOMPARE(dual.count(), 1);

    // A consultation line (role 1) at status 1. Here btnTransfer completes the transfer and
    // btnCancelTransfer asks to cancel, with true as the cancel signal's second argument.
    wdgActiveLine consultation(MSETTINGS::AppModeSoftphone, false, false, 1, 1, false);
    consultation.show();
    QSignalSpy complete(&consultation, &wdgActiveLine::sigCompleteCallTransfer);
    QSignalSpy cancel(&consultation, &wdgActiveLine::sigCancelTransferRequested);
    QTest::mouseClick(consultation.findChild<QPushButton *>("btnTransfer"), Qt::LeftButton);
    QTest::mouseClick(consultation.findChild<QPushButton *>("btnCancelTransfer"), Qt::LeftButton);
    QCOMPARE(complete.count(), 1);
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(cancel.at(0).at(1).toBool(), true);
}

// The error flow: notifyError puts the line into status -1. The line then asks to close either
// when the single-shot timer ends or when the dismiss button is pressed, and both paths emit the
// same signal with the line id.
void TestActiveLine::errorDisplay()
{
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    w.setLineId(9);
    w.show();
    QSignalSpy timeout(&w, &wdgActiveLine::sigErrorDisplayTimerTimeout);
    // The timer is found by its object name, so renaming it in the widget breaks this test.
    auto *timer = w.findChild<QTimer *>("errorDisplayTimer");
    QVERIFY(timer);
    // Outside the error status a dismissal is nothing.
    w.dismissLineInError();
    QCOMPARE(timeout.count(), 0);

    // One call sets status -1, writes the message into the status label, starts a 5000 ms
    // single-shot timer and leaves btnDismiss as the only shown button.
    w.notifyError(QStringLiteral("Numero non raggiungibile"));
    QCOMPARE(w.getCallStatus(), -1);
    QCOMPARE(w.findChild<QLabel *>("lblCallStatus")->text(), QStringLiteral("Numero non raggiungibile"));
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 5000);
    QCOMPARE(shown(w), QStringList{"btnDismiss"});

    // The timer's end (not waited for) asks once to close the line.
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(timeout.count(), 1);
    QCOMPARE(timeout.at(0).at(0).toLongLong(), 9LL);
    QVERIFY(!timer->isActive());

    // The close button does the same before the time is up.
    w.notifyError(QStringLiteral("Occupato"));
    // After the second error the count reaching 2 shows that the dismiss button emits the same
    // timeout signal and also stops the timer.
    QTest::mouseClick(w.findChild<QPushButton *>("btnDismiss"), Qt::LeftButton);
    QCOMPARE(timeout.count(), 2);
    QVERIFY(!timer->isActive());
}

void TestActiveLine::callTimer_data()
{
    // Seconds fed to updateCallDuration, and the label text expected for them.
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("59 s") << 59 << "00:00:59";
    // Worked example: 3725 = 3600 + 2·60 + 5, which reads as "01:02:05".
    QTest::newRow("1 h 2 min 5 s") << 3725 << "01:02:05";
    // A call that lasts a day does not start again from zero.
    QTest::newRow("a day") << 86400 << "24:00:00";
    // 360061 = 100·3600 + 61, so the hours field grows to three digits rather than wrapping; the
    // negative row is clamped to zero.
    QTest::newRow("over four days") << 360061 << "100:01:01";
    QTest::newRow("negative") << -3 << "00:00:00";
}

// The duration timer is idle at status 0, runs at 1 and 2, and stops at 3. Each tick asks the
// owner for the duration through sigRequesteCallDuration with the line id. The answer comes back
// through updateCallDuration, which writes the formatted label.
void TestActiveLine::callTimer()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 0, -1, false);
    w.setLineId(5);
    auto *timer = w.findChild<QTimer *>("callDurationTimer");
    QVERIFY(!timer->isActive());
    w.setCallStatus(1);
    QVERIFY(timer->isActive());
    QSignalSpy request(&w, &wdgActiveLine::sigRequesteCallDuration);
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(request.count(), 1);
    QCOMPARE(request.at(0).at(0).toInt(), 5);
    w.updateCallDuration(seconds);
    QCOMPARE(w.findChild<QLabel *>("lblCallTimer")->text(), text);
    w.setCallStatus(2);
    QVERIFY(timer->isActive());
    w.setCallStatus(3);
    QVERIFY(!timer->isActive());
}

// Recording follows a request-and-confirm protocol. A click only emits sigRecordCall with the
// requested state. The button's checked state changes only when setRecordingStatus reports back.
void TestActiveLine::recordingShownOnlyWhenConfirmed()
{
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    w.setLineId(3);
    w.show();
    auto *rec = w.findChild<QPushButton *>("btnRec");
    QVERIFY(rec->isHidden());
    // The first argument allows recording, which shows the button. The second reports whether
    // recording is active, which drives the checked state.
    w.setRecordingStatus(true, false);
    QVERIFY(!rec->isHidden());
    QSignalSpy record(&w, &wdgActiveLine::sigRecordCall);
    // Clicking while unchecked requests a start: the signal's second argument is true, yet the
    // button stays unchecked.
    QTest::mouseClick(rec, Qt::LeftButton);
    QCOMPARE(record.count(), 1);
    QCOMPARE(record.at(0).at(1).toBool(), true);
    QVERIFY(!rec->isChecked()); // not until the window confirms
    w.setRecordingStatus(true, true);
    QVERIFY(rec->isChecked());
    // Clicking while checked requests a stop (false), but the check remains until a later
    // setRecordingStatus confirms it.
    QTest::mouseClick(rec, Qt::LeftButton);
    QCOMPARE(record.at(1).at(1).toBool(), false);
    QVERIFY(rec->isChecked());
    // Not allowed: nothing is sent and the button stays as it was.
    w.setRecordingStatus(false, false);
    QVERIFY(rec->isHidden());
    QVERIFY(!rec->isChecked());
    w.recordCall();
    QCOMPARE(record.count(), 2);
}

// On an ordinary line, setTransferInProgress(true, target) moves the status to 2 and writes the
// target into the status label. Because the label is plain text, markup in the target shows
// literally. Passing false returns the status to 1; an empty target gives the short wording.
void TestActiveLine::transferInProgress()
{
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    auto *status = w.findChild<QLabel *>("lblCallStatus");
    w.setTransferInProgress(true, QStringLiteral("<b>201</b>"));
    QCOMPARE(w.getCallStatus(), 2);
    QCOMPARE(status->text(), QStringLiteral("Trasferimento a <b>201</b> in corso"));
    QCOMPARE(status->textFormat(), Qt::PlainText);
    w.setTransferInProgress(false, QString());
    QCOMPARE(w.getCallStatus(), 1);
    w.setTransferInProgress(true, QString());
    QCOMPARE(status->text(), QStringLiteral("Trasferimento in corso"));

    // A consultation line (role 1) ignores the transfer flag and stays at status 1.
    wdgActiveLine consultation(MSETTINGS::AppModeSoftphone, false, false, 1, 1, false);
    consultation.setTransferInProgress(true, "201");
    QCOMPARE(consultation.getCallStatus(), 1);
}

// The target a transfer names never makes the line ask for more room (nor
// the window it is in): where the line has no room beyond its least, it is
// elided (whole in its tool tip); in a wider line the state takes the room
// it needs. The line's own states always read whole.
void TestActiveLine::transferTargetNeverWidensTheLine()
{
    // A desk-phone line with the phone API, filled with a name and number so the status label
    // competes with them for width.
    wdgActiveLine w(MSETTINGS::AppModeDeskPhone, false, true, 1, -1, false);
    w.setRemoteName(QStringLiteral("Anna Rossi"));
    w.setRemoteNum(QStringLiteral("0698765432"));
    auto *status = w.findChild<QLabel *>("lblCallStatus");
    w.setTransferInProgress(true, QString());
    // The least width is taken before the long target is set. It is the baseline that the target
    // must not raise.
    const int least = w.minimumSizeHint().width();
    w.resize(least, w.height());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // QTRY_COMPARE retries while processing events, so the check holds once the pending show and
    // layout have run.
    QTRY_COMPARE(PeerLabel::shownText(status), QStringLiteral("Trasferimento in corso"));

    // A 20-digit target, too long to fit in the status label at the least width.
    const QString target = QStringLiteral("00390612345678901234");
    const QString whole = QStringLiteral("Trasferimento a %1 in corso").arg(target);
    w.setTransferInProgress(true, target);
    QCOMPARE(w.minimumSizeHint().width(), least);
    // The shown text must end in the ellipsis character; the failure message prints what is
    // actually painted.
    QTRY_VERIFY2(PeerLabel::shownText(status).endsWith(QChar(0x2026)), qPrintable(PeerLabel::shownText(status)));
    // Only the painted text is elided; text() still returns the whole string, and the tool tip
    // shows it whole.
    QCOMPARE(status->text(), whole);

    // Widening by exactly the whole text's advance gives the status label enough room to paint it
    // unelided.
    w.resize(least + status->fontMetrics().horizontalAdvance(whole), w.height());
    QTRY_COMPARE(PeerLabel::shownText(status), whole);
}

// Worked example: "+39 02-123 456" shows as "+3902123456", with spaces and dashes removed from
// both the shown name and the shown number. getRemoteNum still returns the raw input. The letter
// is the first character of the shown name. getRemoteName stays empty when the name equals the
// number or its shown form, as in the last row, where "+3902" matches "+39 02".
void TestActiveLine::party_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownNumber");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("remoteName");
    QTest::newRow("number only") << ""
                                 << "+39 02-123 456"
                                 << "+3902123456"
                                 << "+3902123456"
                                 << "+"
                                 << "";
    QTest::newRow("name equal to the number") << "0212"
                                              << "0212"
                                              << "0212"
                                              << "0212"
                                              << "0"
                                              << "";
    QTest::newRow("name and number") << "Mario Rossi"
                                     << "0212"
                                     << "Mario Rossi"
                                     << "0212"
                                     << "M"
                                     << "Mario Rossi";
    QTest::newRow("name set to the shown number") << "+3902"
                                                  << "+39 02"
                                                  << "+3902"
                                                  << "+3902"
                                                  << "+"
                                                  << "";
}

void TestActiveLine::party()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, shownName);
    QFETCH(QString, shownNumber);
    QFETCH(QString, letter);
    QFETCH(QString, remoteName);
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    // Rows with an empty name skip setRemoteName, so the number alone fills the name label.
    if (!name.isEmpty())
        w.setRemoteName(name);
    // The name is set before the number, so the last row checks that a name matching the number's
    // shown form is dropped.
    w.setRemoteNum(number);
    QCOMPARE(w.getRemoteNum(), number);
    QCOMPARE(w.findChild<QLabel *>("lblSpeaker")->text(), shownName);
    QCOMPARE(w.findChild<QLabel *>("lblNum")->text(), shownNumber);
    QCOMPARE(w.findChild<QLabel *>("lblPic")->text(), letter);
    QCOMPARE(w.getRemoteName(), remoteName);
    // An empty name leaves no letter rather than reading past the end.
    w.setRemoteName(QString());
    QCOMPARE(w.findChild<QLabel *>("lblPic")->text(), QString());
}

// Extra-info setters trim their input, and whitespace-only input becomes empty. The caption label
// stays hidden until some info is set.
void TestActiveLine::additionalInfo()
{
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    auto *caption = w.findChild<QLabel *>("lblQueueText");
    QVERIFY(caption->isHidden());
    w.setGroupInfo(QStringLiteral(" Commerciale "));
    QCOMPARE(w.getGroupInfo(), QStringLiteral("Commerciale"));
    QVERIFY(!caption->isHidden());
    w.setQueueInfo(QStringLiteral("   "));
    // A blank queue info leaves the group info intact, but setting the transfer-return info clears
    // the group info.
    QCOMPARE(w.getGroupInfo(), QStringLiteral("Commerciale"));
    QCOMPARE(w.getQueueInfo(), QString());
    w.setXferReturnInfo(QStringLiteral("201"));
    QCOMPARE(w.getXferReturnInfo(), QStringLiteral("201"));
    QCOMPARE(w.getGroupInfo(), QString());
    w.setAdditionalInfo(QStringLiteral("Nota:"), QStringLiteral("VIP"));
    QCOMPARE(w.getAdditionalInfo(), QStringLiteral("VIP"));
    QCOMPARE(w.getAdditionalInfoLabel(), QStringLiteral("Nota:"));
}

void TestActiveLine::partyTextIsPlain()
{
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    w.setRemoteName(QStringLiteral("<img src=\"x.png\">Mario"));
    w.setQueueInfo(QStringLiteral("<b>Vendite</b>"));
    // The list includes labels this test never fills; all of them must be plain text from
    // construction onward.
    for (const char *name : {"lblSpeaker", "lblNum", "lblPic", "lblQueueInfo", "lblQueueText", "lblCallStatus",
                             "lblCompany", "lblAccountInfo"})
        QCOMPARE(w.findChild<QLabel *>(name)->textFormat(), Qt::PlainText);
}

// Each status maps to a value of the widget's dynamic "status" property, which stylesheet
// selectors can match, and to a status-label text. The unknown status 7 falls back to the normal
// look with an empty label.
void TestActiveLine::statusLookAndLabel_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("label");
    QTest::newRow("starting") << 0 << "starting"
                              << "Avvio chiamata...";
    QTest::newRow("in progress") << 1 << "normal"
                                 << "Chiamata in corso";
    QTest::newRow("transfer") << 2 << "transfer"
                              << "Trasferimento in corso";
    QTest::newRow("ended") << 3 << "finished"
                           << "Chiamata terminata";
    QTest::newRow("unknown") << 7 << "normal"
                             << "";
}

void TestActiveLine::statusLookAndLabel()
{
    QFETCH(int, status);
    QFETCH(QString, look);
    QFETCH(QString, label);
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    QSignalSpy changed(&w, &wdgActiveLine::sigStatusChanged);
    w.setCallStatus(status);
    QCOMPARE(w.property("status").toString(), look);
    QCOMPARE(w.findChild<QLabel *>("lblCallStatus")->text(), label);
    // Each setCallStatus emits sigStatusChanged exactly once, carrying the new status.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), status);
}

// Peak-level requests go out only at status 1. Statuses 0, 3 and -1 emit nothing. Because peak
// level was never enabled, the polling timer stays off even while talking, although a direct
// request still emits.
void TestActiveLine::peakLevelOnlyWhileTalking()
{
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 0, -1, false);
    QSignalSpy peak(&w, &wdgActiveLine::sigRequestOutgoingPeakLevel);
    for (int status : {0, 3, -1}) {
        w.setCallStatus(status);
        w.requestOutgoingPeakLevel();
    }
    QCOMPARE(peak.count(), 0);
    w.setCallStatus(1);
    w.requestOutgoingPeakLevel();
    QCOMPARE(peak.count(), 1);
    QVERIFY(!w.findChild<QTimer *>("peakLevelTimer")->isActive());
}

// The polling timer and the bar both require peak level to be enabled and the status to be 1. Each
// transition in or out of that state starts or stops them together.
void TestActiveLine::enabledPeakLevelShowsWhileTalking()
{
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 0, -1, false);
    auto *bar = w.findChild<QProgressBar *>("barPeakLevel");
    auto *timer = w.findChild<QTimer *>("peakLevelTimer");
    // Enabled while the call is being set up: nothing yet.
    w.setPeakLevelEnabled(true);
    QVERIFY(!timer->isActive());
    QVERIFY(bar->isHidden());
    // Talking: the level is asked for and shown.
    w.setCallStatus(1);
    QVERIFY(timer->isActive());
    QVERIFY(!bar->isHidden());
    w.updateOutgoingPeakLevel(42);
    QCOMPARE(bar->value(), 42);
    // Ended: gone.
    w.setCallStatus(3);
    QVERIFY(!timer->isActive());
    QVERIFY(bar->isHidden());
    // Switched off during a call: gone at once.
    wdgActiveLine talking(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    talking.setPeakLevelEnabled(true);
    QVERIFY(talking.findChild<QTimer *>("peakLevelTimer")->isActive());
    talking.setPeakLevelEnabled(false);
    QVERIFY(!talking.findChild<QTimer *>("peakLevelTimer")->isActive());
    QVERIFY(talking.findChild<QProgressBar *>("barPeakLevel")->isHidden());
}

void TestActiveLine::focusDescribesTheCall()
{
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    w.setRemoteName(QStringLiteral("Mario Rossi"));
    w.show();
    // A tab-reason FocusIn sets the first button's accessible name to the status text, the party's
    // name and the button's own description, joined with no separator.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&w, &in);
    QCOMPARE(w.findChild<QPushButton *>("btnUnattendTransfer")->accessibleName(),
             QStringLiteral("Chiamata in corso con Mario RossiTrasferisci senza offerta"));
}

void TestActiveLine::styleSheetFromResources()
{
    // The line sheets are not shipped: the form's sheet gives way to an empty
    // one, and the normal size class keeps the height.
    wdgActiveLine w(MSETTINGS::AppModeSoftphone, false, false, 1, -1, false);
    // The height is taken while the form's own non-empty sheet applies, for comparison after the
    // sheet is replaced.
    const int height = w.height();
    QVERIFY(!w.styleSheet().isEmpty());
    w.loadMatcStylesheet();
    QCOMPARE(w.styleSheet(), QString());
    QCOMPARE(w.height(), height);
}

DESKLINE_TEST_MAIN(TestActiveLine)
#include "tst_activeline.moc"
