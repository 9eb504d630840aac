// The caller's line in each view as a user meets it, on a desktop with a
// window manager (openbox on a 1280x1024 screen of its own:
// tests/support/on-xvfb.sh --window-manager), with the program's fonts and
// style sheet, logged in to the simulated PBX in each operating mode:
// - the slim view reached by its key (Ctrl+S in the dial field) and by a
//   start in it has the same size, shows no scroll bar and does not scroll
//   its form under the wheel;
// - callers rung from the simulator's control commands, ringing and then
//   answered, show their names and numbers whole on their line, inside the
//   window, in the extended view at its default size and in the slim view
//   (switched and started): names of 19 and 20 letters, wide ones among them
//   (W, M, m, w, h), numbers of 16 digits after a "+", a queue's name, whose
//   row is centred in the line's status half in every mode;
// - a queue's name longer than ordinary is elided on the line, the window
//   keeps its size, and the name's tool tip shows it whole;
// - in the phone modes a consultation started with F7 in the slim window,
//   a second caller ringing meanwhile, leaves the window as wide as it was,
//   during the calls and after them.
#include "../calls/phonewindow.h"
#include "app/desklinestartup.h"
#include "managedwindow.h"
#include "paintedtexts.h"
#include "testmain.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

using namespace sessiontest;
using testsupport::child;

namespace
{

QString sizeText(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// How long the window manager gets to answer a size the program asked for.
constexpr int kWindowManagerWaitMs = 20000;

// A caller, and the queue it comes through with the queue's name (none:
// empty).
struct Caller {
    QString number;
    QString name;
    QString queue;
    QString queueName;
};

const Caller kAnna{QStringLiteral("0698765432"), QStringLiteral("Anna Rossi"), QStringLiteral("600"),
                   QStringLiteral("Supporto")};

// Callers whose names differ in the width of their letters: ordinary ones,
// names of 19 and 20 letters with wide letters (W, M, m, w, h) from several
// countries, numbers of 16 digits after their "+".
QList<Caller> callers()
{
    const auto caller = [](const char *number, const char *name, bool queued) {
        return Caller{QString::fromLatin1(number), QString::fromLatin1(name),
                      queued ? QStringLiteral("600") : QString(), queued ? QStringLiteral("Supporto") : QString()};
    };
    return {kAnna,
            caller("+3906987654321098", "Domenico Marcheselli", false),
            caller("+9665012345678901", "Mohammed Abdulwahhab", true),
            caller("+254722123456", "Mwangi Wamalwa-Mumbi", false),
            caller("+254733987654", "Mwamba Wahome-Mwangi", true),
            caller("+4930123456789", "Wilhelm Hammerschmid", false),
            caller("+442071234567", "Matthew Whitham-Mohr", true),
            caller("+255754321098", "Mwanaharusi Mohammed", false),
            caller("+255713456789", "Mwanahamisi Mahmoud", true)};
}

const QString kLongQueueName = QStringLiteral("Assistenza tecnica clienti business e privati");

// The screen as it shows `window` now (painted first: a picture of a
// paint not yet made says nothing).
void saveScreen(QWidget *window, const QString &step)
{
    const QString dir = qEnvironmentVariable("DESKLINE_SCREENSHOT_DIR");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    window->repaint();
    QString name = QStringLiteral("slimview-%1").arg(step);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// What of a label's text the user cannot read on the window: elided, not
// fitting its rectangle, or its rectangle not wholly inside the window's
// shown part. Empty when it reads `expected` whole.
QString labelFault(MPGui &w, QWidget *line, const char *name, const QString &expected)
{
    auto *label = line->findChild<QLabel *>(QLatin1String(name));
    if (!label || !label->isVisible())
        return QStringLiteral("%1 not shown").arg(QLatin1String(name));
    const QString shown = testsupport::shownText(label);
    const QRect inWindow(label->mapTo(&w, QPoint(0, 0)), label->size());
    if (shown != expected || !testsupport::readsWhole(label))
        return QStringLiteral("%1 shows \"%2\" for \"%3\" in %4 px")
            .arg(QLatin1String(name), shown, expected)
            .arg(label->contentsRect().width());
    if (!w.rect().contains(inWindow) || label->visibleRegion().boundingRect() != label->rect())
        return QStringLiteral("%1 not wholly in the window %2 (at %3,%4 %5)")
            .arg(QLatin1String(name), sizeText(w.size()))
            .arg(inWindow.x())
            .arg(inWindow.y())
            .arg(sizeText(inWindow.size()));
    return QString();
}

// Starts the window in the mode, with the program's font size, in the slim
// view or not, its callers ringing until answered; true once it is logged in,
// its form filled and the window manager done with it.
bool startSettled(PhoneWindow &p, int mode, bool slim)
{
    p.f.sim->setRingTimeout(600000);
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    if (slim) {
        QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("GUI/slimMode"), 1);
    }
    return p.start(mode) && formFilledByLogin(*p.w) && settled(p.w.get());
}

// The queue's row ("Coda: Supporto") off the centre of the line's status
// half, as painted: its caption's left end and its text's right end as far
// from the half's edges. Empty when it is centred.
QString queueRowFault(QWidget *line)
{
    auto *status = line->findChild<QWidget *>(QStringLiteral("wdgCallStatus"));
    auto *caption = line->findChild<QLabel *>(QStringLiteral("lblQueueText"));
    auto *text = line->findChild<QLabel *>(QStringLiteral("lblQueueInfo"));
    if (!status || !caption || !text || !caption->isVisible())
        return QStringLiteral("the queue's row not shown");
    const QFontMetrics captionMetrics = caption->fontMetrics();
    const QRect captionArea(caption->mapTo(status, caption->contentsRect().topLeft()), caption->contentsRect().size());
    const int captionWidth = captionMetrics.horizontalAdvance(caption->text()) + qMax(0, caption->indent());
    // The caption is drawn against its label's right end, the text from its
    // label's left end.
    const int left = captionArea.right() + 1 - captionWidth;
    const QPoint textStart = text->mapTo(status, text->contentsRect().topLeft());
    const int right = textStart.x() + text->fontMetrics().horizontalAdvance(testsupport::shownText(text));
    const int leftGap = left;
    const int rightGap = status->width() - right;
    if (qAbs(leftGap - rightGap) > 2)
        return QStringLiteral("the queue's row \"%1 %2\" %3 px from the left of its half, %4 px from the right")
            .arg(caption->text(), testsupport::shownText(text))
            .arg(leftGap)
            .arg(rightGap);
    return QString();
}

} // namespace

class TestSessionSlimView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void slimView_data();
    void slimView();
    void consultationKeepsTheWidth_data();
    void consultationKeepsTheWidth();

private:
    // Looks at the line shown now for the caller: its name, number and
    // queue whole in the window, and every text of the window whole.
    void lookAtLine(PhoneWindow &p, QWidget *line, const Caller &caller, const QString &step);
    // Rings the user from the caller, looks at the ringing line, answers
    // it as a user of the mode does, looks at the line in conversation and
    // ends the call.
    void ringAndAnswer(PhoneWindow &p, const Caller &caller, const QString &step);
    // Rings the user through the queue of a long name: the name is elided
    // on the line, its tool tip shows it whole, the caller reads whole and
    // the window keeps its size.
    void longQueueName(PhoneWindow &p, const QString &step);
    // Fails the step when the form scrolls, or the wheel moves it.
    void formFitsTheWindow(MPGui &w, const QString &step);
};

void TestSessionSlimView::initTestCase()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("looks at a desktop with a window manager (tests/support/on-xvfb.sh --window-manager)");
    // The program's fonts and style sheet, as its entry sets them.
    DesklineStartup::loadFonts();
    qApp->setStyleSheet(DesklineStartup::styleSheetFor(DesklineStartup::StartupFontSizeIncrement));
}

void TestSessionSlimView::slimView_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("cti") << 0;
    QTest::newRow("deskphone") << 1;
    QTest::newRow("softphone") << 2;
}

void TestSessionSlimView::formFitsTheWindow(MPGui &w, const QString &step)
{
    auto *area = child<QScrollArea>(w, QStringLiteral("formScrollArea"));
    QScrollBar *vertical = area->verticalScrollBar();
    QVERIFY2(!vertical->isVisible() && !area->horizontalScrollBar()->isVisible(),
             qPrintable(QStringLiteral("%1: the window scrolls, the form %2 in %3")
                            .arg(step, sizeText(area->widget()->size()), sizeText(area->viewport()->size()))));
    // The wheel turned over the form, towards its end.
    QWidget *form = area->widget();
    const QPoint at = form->rect().center();
    QWidget *under = form->childAt(at);
    QWidget *target = under ? under : form;
    const QPoint local = target->mapFrom(form, at);
    for (int turn = 0; turn < 3; ++turn) {
        QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
    QCoreApplication::processEvents();
    QVERIFY2(vertical->value() == 0 && form->pos().y() == 0,
             qPrintable(QStringLiteral("%1: the wheel scrolls the form by %2 px").arg(step).arg(-form->pos().y())));
}

void TestSessionSlimView::lookAtLine(PhoneWindow &p, QWidget *line, const Caller &caller, const QString &step)
{
    MPGui &w = *p.w;
    QVERIFY2(line, qPrintable(step));
    QStringList faults;
    // The line's layout follows its texts in the next turns of the event
    // loop.
    const auto check = [&] {
        faults.clear();
        for (const auto &[name, text] : {std::pair{"lblSpeaker", caller.name}, std::pair{"lblNum", caller.number},
                                         std::pair{"lblQueueInfo", caller.queueName}}) {
            if (text.isEmpty())
                continue;
            const QString fault = labelFault(w, line, name, text);
            if (!fault.isEmpty())
                faults << fault;
        }
        if (!caller.queueName.isEmpty()) {
            const QString fault = queueRowFault(line);
            if (!fault.isEmpty())
                faults << fault;
        }
        faults << testsupport::unreadableTexts(&w);
        return faults.isEmpty();
    };
    (void)QTest::qWaitFor(check, kWindowManagerWaitMs);
    saveScreen(&w, step);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(step, faults.join(QLatin1String("; ")))));
}

void TestSessionSlimView::ringAndAnswer(PhoneWindow &p, const Caller &caller, const QString &step)
{
    MPGui &w = *p.w;
    CallLines *calls = p.calls();
    const QSize before = w.size();
    QString command = QStringLiteral("call %1 201").arg(caller.number);
    if (!caller.queue.isEmpty())
        command += QStringLiteral(" queue=") + caller.queue;
    command += QStringLiteral(" name=") + caller.name;
    QVERIFY(p.f.sim->executeControl(command).startsWith(QLatin1String("OK")));
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    const qint64 line = calls->ringingLines().firstKey();
    lookAtLine(p, calls->ringingLines().value(line), caller, step + QStringLiteral(" ringing"));
    if (QTest::currentTestFailed())
        return;

    switch (w.operatingMode()) {
    case MSETTINGS::AppModeCtiOnly:
        // The desk phone on the user's desk, not driven by the program.
        QVERIFY(p.f.sim->executeControl(QStringLiteral("answer 201")).startsWith(QLatin1String("OK")));
        break;
    case MSETTINGS::AppModeDeskPhone:
        QTest::mouseClick(child<QAbstractButton>(*calls->ringingLines().value(line), QStringLiteral("btnAnswerCall")),
                          Qt::LeftButton);
        break;
    default: {
        CallLines::BalloonWidget *balloon = nullptr;
        QTRY_VERIFY((balloon = calls->balloon(Balloon::IncomingCallBalloon, line)));
        QTest::mouseClick(child<QAbstractButton>(*balloon, QStringLiteral("btnStartCall")), Qt::LeftButton);
        break;
    }
    }
    QTRY_VERIFY(calls->activeLines().value(line) && calls->activeLines().value(line)->getCallStatus() == 1);
    lookAtLine(p, calls->activeLines().value(line), caller, step + QStringLiteral(" answered"));
    if (QTest::currentTestFailed())
        return;
    // The window kept its size for the call.
    QCOMPARE(sizeText(w.size()), sizeText(before));

    QVERIFY(p.f.sim->executeControl(QStringLiteral("hangup ") + caller.number).startsWith(QLatin1String("OK")));
    QTRY_VERIFY(calls->activeLines().isEmpty() && calls->ringingLines().isEmpty());
}

void TestSessionSlimView::longQueueName(PhoneWindow &p, const QString &step)
{
    MPGui &w = *p.w;
    CallLines *calls = p.calls();
    const QSize before = w.size();
    QVERIFY(p.f.sim->executeControl(QStringLiteral("call %1 201 queue=601 name=%2").arg(kAnna.number, kAnna.name))
                .startsWith(QLatin1String("OK")));
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    QWidget *line = calls->ringingLines().first();
    auto *queue = child<QLabel>(*line, QStringLiteral("lblQueueInfo"));
    QTRY_COMPARE(queue->text(), kLongQueueName);
    QTRY_VERIFY(queue->isVisible() && testsupport::shownText(queue).endsWith(QChar(0x2026)));
    saveScreen(&w, step + QStringLiteral(" long queue name"));
    for (const auto &[name, text] : {std::pair{"lblSpeaker", kAnna.name}, std::pair{"lblNum", kAnna.number}})
        QVERIFY2(labelFault(w, line, name, text).isEmpty(), qPrintable(labelFault(w, line, name, text)));
    QCOMPARE(sizeText(w.size()), sizeText(before));
    // The pointer rests on the name.
    const QPoint at = queue->contentsRect().center();
    QHelpEvent help(QEvent::ToolTip, at, queue->mapToGlobal(at));
    QApplication::sendEvent(queue, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(kLongQueueName), qPrintable(QToolTip::text()));
    QToolTip::hideText();
    QVERIFY(p.f.sim->executeControl(QStringLiteral("hangup ") + kAnna.number).startsWith(QLatin1String("OK")));
    QTRY_VERIFY(calls->ringingLines().isEmpty());
}

void TestSessionSlimView::slimView()
{
    QFETCH(int, mode);
    QSize switched;
    for (const bool slimStart : {false, true}) {
        const QString how = slimStart ? QStringLiteral("slim start") : QStringLiteral("Ctrl+S");
        PhoneWindow p;
        PbxSimData data = PbxSimData::demo();
        data.queues[QStringLiteral("601")].name = kLongQueueName;
        p.f.sim->setData(data);
        QVERIFY(startSettled(p, mode, slimStart));
        MPGui &w = *p.w;
        auto *slimAction = child<QAction>(w, QStringLiteral("m_actionsSlimMode"));
        if (!slimStart) {
            QVERIFY(!slimAction->isChecked());
            // The extended view at its default size first.
            for (const Caller &caller : callers()) {
                ringAndAnswer(
                    p, caller,
                    QStringLiteral("%1 extended %2").arg(QLatin1String(QTest::currentDataTag()), caller.name));
                if (QTest::currentTestFailed())
                    return;
            }
            // Typed into the dial field, clicked first (the calls' buttons
            // took the focus).
            w.activateWindow();
            QTRY_VERIFY(w.isActiveWindow());
            auto *field = child<QWidget>(w, QStringLiteral("edtCallerNumber"));
            QTest::mouseClick(field, Qt::LeftButton);
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
            QVERIFY(settled(&w));
            switched = w.size();
        } else {
            // The window manager answers the size in its own time.
            (void)QTest::qWaitFor([&] { return w.size() == switched; }, kWindowManagerWaitMs);
            QCOMPARE(sizeText(w.size()), sizeText(switched));
        }
        QVERIFY(slimAction->isChecked());
        QVERIFY(!child<QWidget>(w, QStringLiteral("tabContactsWidget"))->isVisible());
        qInfo().noquote() << QTest::currentDataTag() << how << sizeText(w.size());
        formFitsTheWindow(w, how);
        if (QTest::currentTestFailed())
            return;

        const QString step = QStringLiteral("%1 %2").arg(QLatin1String(QTest::currentDataTag()), how);
        for (const Caller &caller : callers()) {
            ringAndAnswer(p, caller, QStringLiteral("%1 %2").arg(step, caller.name));
            if (QTest::currentTestFailed())
                return;
        }
        longQueueName(p, step);
        if (QTest::currentTestFailed())
            return;
        formFitsTheWindow(w, how + QStringLiteral(" after the calls"));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSessionSlimView::consultationKeepsTheWidth_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("deskphone") << 1;
    QTest::newRow("softphone") << 2;
}

// Started in the slim view, the user answers a caller, starts a
// consultation with F7 to an outside number, a second caller rings
// meanwhile, the user dials a digit on the keypad; then every call ends. The
// window is as wide as it started, at each step.
void TestSessionSlimView::consultationKeepsTheWidth()
{
    QFETCH(int, mode);
    PhoneWindow p;
    QVERIFY(startSettled(p, mode, true));
    MPGui &w = *p.w;
    CallLines *calls = p.calls();
    const QSize before = w.size();
    const auto keepsItsWidth = [&](const QString &step) {
        QVERIFY(settled(&w));
        saveScreen(&w, QStringLiteral("%1 consultation %2").arg(QLatin1String(QTest::currentDataTag()), step));
        QVERIFY2(w.width() == before.width(),
                 qPrintable(
                     QStringLiteral("%1: the window %2, started %3").arg(step, sizeText(w.size()), sizeText(before))));
    };

    const qint64 line = p.answeredCall(QStringLiteral("0698765432"));
    QVERIFY(line != -1);
    keepsItsWidth(QStringLiteral("a call answered"));
    if (QTest::currentTestFailed())
        return;
    p.key("F7");
    QTRY_COMPARE(calls->activeLines().value(line)->getCallStatus(), 2);
    p.typeAndEnter(QStringLiteral("00390612345678"));
    QTRY_VERIFY(p.controller()->consultationLine() != -1);
    const qint64 consultation = p.controller()->consultationLine();
    QTRY_VERIFY(calls->activeLines().value(consultation) &&
                calls->activeLines().value(consultation)->getCallStatus() == 1);
    keepsItsWidth(QStringLiteral("the consultation in conversation"));
    if (QTest::currentTestFailed())
        return;

    // A second caller, and a digit sent to the consultation's party.
    QVERIFY(p.f.sim->executeControl(QStringLiteral("call 0223456789 201 name=Mwanaharusi Mohammed"))
                .startsWith(QLatin1String("OK")));
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    QTest::mouseClick(child<QAbstractButton>(w, QStringLiteral("bt5")), Qt::LeftButton);
    keepsItsWidth(QStringLiteral("a second caller ringing"));
    if (QTest::currentTestFailed())
        return;

    // Every call ends.
    QVERIFY(p.f.sim->executeControl(QStringLiteral("hangup 0223456789")).startsWith(QLatin1String("OK")));
    QVERIFY(p.f.sim->executeControl(QStringLiteral("hangup 00390612345678")).startsWith(QLatin1String("OK")));
    QVERIFY(p.f.sim->executeControl(QStringLiteral("hangup 0698765432")).startsWith(QLatin1String("OK")));
    QTRY_VERIFY(calls->activeLines().isEmpty() && calls->ringingLines().isEmpty() && calls->heldLines().isEmpty());
    keepsItsWidth(QStringLiteral("after the calls"));
}

DESKLINE_TEST_MAIN(TestSessionSlimView)
#include "tst_session_slimview.moc"
