// The slim view as a user meets it, on a desktop with a window manager
// (openbox on a 1280x1024 screen of its own: tests/support/on-xvfb.sh
// --window-manager), with the program's fonts and style sheet, logged in to
// the simulated PBX in each operating mode:
// - reached by its key (Ctrl+S in the dial field) and by a start in it, the
//   window has the same size, shows no scroll bar and does not scroll its
//   form under the wheel;
// - a call rung from the simulator's control commands, ringing and then
//   answered, shows the caller's name and number whole on its line, inside
//   the window: "Anna Rossi" 0698765432 through a queue, and a name of 20
//   characters with a number of 16 digits after its "+";
// - a queue's name longer than ordinary is elided on the line, the window
//   keeps its size, and the name's tool tip shows it whole.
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
// 16 digits after the "+", a name of 20 characters.
const Caller kLongNumber{QStringLiteral("+3906987654321098"), QStringLiteral("Domenico Marcheselli"), QString(),
                         QString()};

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

} // namespace

class TestSessionSlimView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void slimView_data();
    void slimView();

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
        p.f.sim->setRingTimeout(600000);
        MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
        if (slimStart) {
            QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
            s.setValue(QStringLiteral("GUI/slimMode"), 1);
        }
        QVERIFY(p.start(mode));
        MPGui &w = *p.w;
        QVERIFY(formFilledByLogin(w));
        QVERIFY(settled(&w));
        auto *slimAction = child<QAction>(w, QStringLiteral("m_actionsSlimMode"));
        if (!slimStart) {
            QVERIFY(!slimAction->isChecked());
            // Typed into the dial field, which has the focus.
            w.activateWindow();
            QTRY_VERIFY(w.isActiveWindow());
            auto *field = child<QWidget>(w, QStringLiteral("edtCallerNumber"));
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
        ringAndAnswer(p, kAnna, step + QStringLiteral(" Anna Rossi"));
        if (QTest::currentTestFailed())
            return;
        ringAndAnswer(p, kLongNumber, step + QStringLiteral(" 16 digits"));
        if (QTest::currentTestFailed())
            return;
        longQueueName(p, step);
        if (QTest::currentTestFailed())
            return;
        formFitsTheWindow(w, how + QStringLiteral(" after the calls"));
        if (QTest::currentTestFailed())
            return;
    }
}

DESKLINE_TEST_MAIN(TestSessionSlimView)
#include "tst_session_slimview.moc"
