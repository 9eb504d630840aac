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
// - a queue's name longer than the line holds beside the caller's name is
//   elided on the line, the window keeps its size, and the name's tool tip
//   shows it whole;
// - in the phone modes a consultation started with F7 in the slim window,
//   a second caller ringing meanwhile, leaves the window as wide as it was,
//   during the calls and after them;
// - the line's two halves share its width by what their texts take: a
//   caller's name and the line's state (a queue's name, a transfer's target)
//   read whole wherever they fit the line together, in the extended view at
//   its default size and in the slim view; where they do not, the name keeps
//   the room of an ordinary one, no text is elided beside blank room, and an
//   elided text shows itself whole in its tool tip.
#include "../calls/phonewindow.h"
#include "app/desklinestartup.h"
#include "managedwindow.h"
#include "paintedtexts.h"
#include "testmain.h"

#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>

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
// A queue's name longer than any line holds beside a caller's name.
const QString kOverlongQueueName =
    QStringLiteral("Assistenza tecnica clienti business e privati, sede di Milano e filiali del Nord Italia");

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

// A caller and the state its line shows beside the name: the name of the
// queue it comes through, or the number the user transfers it to (on the
// held line, during the consultation), or the plain state of the call.
struct LinePair {
    const char *tag;
    Caller caller;
    QString target;
};

const QString kBusinessQueueName = QStringLiteral("Assistenza tecnica clienti business");
const QString kLongName = QStringLiteral("Mwanaharusi Mohammed-Mwangi");
// A name of 20 letters, many of them wide: the room a line keeps for a name
// holds it.
const QString kWideName = QStringLiteral("Mohammed Abdulwahhab");

QList<LinePair> linePairs()
{
    const Caller anna{kAnna.number, kAnna.name, QString(), QString()};
    const Caller longName{QStringLiteral("+255754321098"), kLongName, QString(), QString()};
    return {{"short name, long queue name", {kAnna.number, kAnna.name, QStringLiteral("602"), kBusinessQueueName}, {}},
            {"short name, longer queue name", {kAnna.number, kAnna.name, QStringLiteral("601"), kLongQueueName}, {}},
            {"short name, transfer to 17 digits", anna, QStringLiteral("00441234567890123")},
            {"wide name of 20 letters, short queue name",
             {QStringLiteral("+9665012345678901"), kWideName, QStringLiteral("600"), QStringLiteral("Supporto")},
             {}},
            {"long name, short state", longName, {}},
            {"long name, long queue name", {longName.number, kLongName, QStringLiteral("601"), kLongQueueName}, {}},
            {"long name, transfer to 17 digits", longName, QStringLiteral("00390612345678901")}};
}

// The width `text` takes painted in the label's font: its advance, or its
// ink where that reaches further.
int drawnWidth(const QLabel *label, const QString &text)
{
    const QFontMetricsF fm(label->font());
    return qCeil(qMax(fm.horizontalAdvance(text), fm.boundingRect(text).width()));
}

// What of the line's two halves the user cannot read, as painted: the name,
// the number and the state (`stateLabel` showing `stateText`) whole wherever
// they fit the line together; where they do not, the name keeps the room of
// an ordinary one and no text is elided beside blank room. Empty when all
// holds; `elided` gets the labels that are elided, `widths` the widths
// looked at.
QStringList halvesFaults(MPGui &w, QWidget *line, const Caller &caller, const char *stateLabel,
                         const QString &stateText, QList<QLabel *> *elided, QString *widths)
{
    elided->clear();
    auto *party = line->findChild<QWidget *>(QStringLiteral("wdgPartyProfile"));
    auto *status = line->findChild<QWidget *>(QStringLiteral("wdgCallStatus"));
    auto *speaker = line->findChild<QLabel *>(QStringLiteral("lblSpeaker"));
    auto *number = line->findChild<QLabel *>(QStringLiteral("lblNum"));
    auto *state = line->findChild<QLabel *>(QLatin1String(stateLabel));
    auto *caption = line->findChild<QLabel *>(QStringLiteral("lblQueueText"));
    auto *queue = line->findChild<QLabel *>(QStringLiteral("lblQueueInfo"));
    auto *callState = line->findChild<QLabel *>(QStringLiteral("lblCallStatus"));
    auto *timer = line->findChild<QLabel *>(QStringLiteral("lblCallTimer"));
    if (!party || !status || !speaker || !number || !state || !caption || !queue || !callState || !timer)
        return {QStringLiteral("the line's form is not the one looked for")};
    if (!line->isVisible() || !state->isVisible())
        return {QStringLiteral("the line is not shown")};
    if (speaker->text() != caller.name || number->text() != caller.number || state->text() != stateText)
        return {QStringLiteral("the line shows \"%1\", \"%2\", \"%3\"")
                    .arg(speaker->text(), number->text(), state->text())};

    // What each half takes to show its texts whole: its width less the room
    // a label has across, plus the label's text; the buttons side by side.
    const auto takes = [](const QWidget *half, const QLabel *label, const QString &text) {
        return half->width() - label->contentsRect().width() + drawnWidth(label, text);
    };
    const int partyNeeds = qMax(takes(party, speaker, caller.name), takes(party, number, caller.number));
    int statusNeeds = takes(status, callState, callState->text());
    if (caption->isVisible())
        statusNeeds = qMax(statusNeeds, caption->width() + queue->width() - queue->contentsRect().width() +
                                            drawnWidth(queue, queue->text()));
    if (!timer->text().isEmpty())
        statusNeeds = qMax(statusNeeds, takes(status, timer, timer->text()));
    int buttons = 0;
    for (const QPushButton *button : status->findChildren<QPushButton *>()) {
        if (button->isVisible())
            buttons += button->width();
    }
    statusNeeds = qMax(statusNeeds, buttons);
    const int room = party->width() + status->width();
    const QString figures = QStringLiteral("(the name's half %1 px of %2 needed, the state's %3 of %4, the line %5)")
                                .arg(party->width())
                                .arg(partyNeeds)
                                .arg(status->width())
                                .arg(statusNeeds)
                                .arg(room);
    *widths = figures;

    QStringList faults;
    for (QLabel *label : {speaker, number, state}) {
        if (testsupport::shownText(label) != label->text())
            *elided << label;
    }
    // Together they fit (a pixel or two aside for the rounding of widths):
    // each reads whole, inside the window.
    if (partyNeeds + statusNeeds + 2 <= room) {
        for (const auto &[name, text] : {std::pair{"lblSpeaker", caller.name}, std::pair{"lblNum", caller.number},
                                         std::pair{stateLabel, stateText}}) {
            const QString fault = labelFault(w, line, name, text);
            if (!fault.isEmpty())
                faults << fault + QLatin1Char(' ') + figures;
        }
        if (caption->isVisible()) {
            const QString fault = queueRowFault(line);
            if (!fault.isEmpty())
                faults << fault;
        }
    }
    // The name has at least the room of an ordinary one.
    if (elided->contains(speaker) && drawnWidth(speaker, kWideName) > speaker->contentsRect().width())
        faults << QStringLiteral("the name elided to \"%1\" in %2 px, less than a name of 20 letters takes %3")
                      .arg(testsupport::shownText(speaker))
                      .arg(speaker->contentsRect().width())
                      .arg(figures);
    // No text is elided beside blank room in the other half.
    if ((elided->contains(speaker) || elided->contains(number)) && status->width() > statusNeeds + 2)
        faults << QStringLiteral("the name elided to \"%1\" beside blank room %2")
                      .arg(testsupport::shownText(speaker), figures);
    if (elided->contains(state) && party->width() > partyNeeds + 2)
        faults << QStringLiteral("\"%1\" elided to \"%2\" beside blank room %3")
                      .arg(state->text(), testsupport::shownText(state), figures);
    return faults;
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
    void halvesShareTheLine_data();
    void halvesShareTheLine();

private:
    // Rings the user from the caller, through its queue if it has one, and
    // waits for its line ringing, the only one; `line` gets the line.
    void ring(PhoneWindow &p, const Caller &caller, qint64 *line);
    // Answers the ringing line as a user of the mode does.
    void answer(PhoneWindow &p, qint64 line);
    // Looks at the line's two halves (halvesFaults) until they read as they
    // should, then at the tool tips of the texts elided.
    void lookAtHalves(PhoneWindow &p, QWidget *line, const Caller &caller, const char *stateLabel,
                      const QString &stateText, const QString &step);
    // Rings the user from the pair's caller and looks at the line ringing
    // and answered; with a transfer's target, answers, starts a consultation
    // to it with F7, shows the held line and looks at it. Ends the calls.
    void lookAtPair(PhoneWindow &p, const LinePair &pair, const QString &step);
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

void TestSessionSlimView::ring(PhoneWindow &p, const Caller &caller, qint64 *line)
{
    CallLines *calls = p.calls();
    QString command = QStringLiteral("call %1 201").arg(caller.number);
    if (!caller.queue.isEmpty())
        command += QStringLiteral(" queue=") + caller.queue;
    command += QStringLiteral(" name=") + caller.name;
    QVERIFY(p.f.sim->executeControl(command).startsWith(QLatin1String("OK")));
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    *line = calls->ringingLines().firstKey();
}

void TestSessionSlimView::answer(PhoneWindow &p, qint64 line)
{
    CallLines *calls = p.calls();
    switch (p.w->operatingMode()) {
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
}

void TestSessionSlimView::ringAndAnswer(PhoneWindow &p, const Caller &caller, const QString &step)
{
    MPGui &w = *p.w;
    CallLines *calls = p.calls();
    const QSize before = w.size();
    qint64 line = -1;
    ring(p, caller, &line);
    if (QTest::currentTestFailed())
        return;
    lookAtLine(p, calls->ringingLines().value(line), caller, step + QStringLiteral(" ringing"));
    if (QTest::currentTestFailed())
        return;

    answer(p, line);
    if (QTest::currentTestFailed())
        return;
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
    qint64 ringing = -1;
    ring(p, Caller{kAnna.number, kAnna.name, QStringLiteral("601"), kOverlongQueueName}, &ringing);
    if (QTest::currentTestFailed())
        return;
    QWidget *line = calls->ringingLines().value(ringing);
    auto *queue = child<QLabel>(*line, QStringLiteral("lblQueueInfo"));
    QTRY_COMPARE(queue->text(), kOverlongQueueName);
    QTRY_VERIFY(queue->isVisible() && testsupport::shownText(queue).endsWith(QChar(0x2026)));
    // The line's layout follows the caller's texts in the next turns of the
    // event loop.
    for (const auto &[name, text] : {std::pair{"lblSpeaker", kAnna.name}, std::pair{"lblNum", kAnna.number}})
        QTRY_VERIFY2(labelFault(w, line, name, text).isEmpty(), qPrintable(labelFault(w, line, name, text)));
    QVERIFY(testsupport::shownText(queue).endsWith(QChar(0x2026)));
    saveScreen(&w, step + QStringLiteral(" long queue name"));
    QCOMPARE(sizeText(w.size()), sizeText(before));
    // The pointer rests on the name.
    const QPoint at = queue->contentsRect().center();
    QHelpEvent help(QEvent::ToolTip, at, queue->mapToGlobal(at));
    QApplication::sendEvent(queue, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(kOverlongQueueName), qPrintable(QToolTip::text()));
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
        data.queues[QStringLiteral("601")].name = kOverlongQueueName;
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

void TestSessionSlimView::lookAtHalves(PhoneWindow &p, QWidget *line, const Caller &caller, const char *stateLabel,
                                       const QString &stateText, const QString &step)
{
    MPGui &w = *p.w;
    QVERIFY2(line, qPrintable(step));
    QStringList faults;
    QList<QLabel *> elided;
    QString figures;
    // The line's layout follows its texts in the next turns of the event
    // loop.
    (void)QTest::qWaitFor(
        [&] {
            faults = halvesFaults(w, line, caller, stateLabel, stateText, &elided, &figures);
            return faults.isEmpty();
        },
        testsupport::kConditionWaitMs);
    saveScreen(&w, QStringLiteral("halves %1").arg(step));
    qInfo().noquote() << step << figures << (elided.isEmpty() ? QStringLiteral("whole") : QStringLiteral("elided"));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(step, faults.join(QLatin1String("; ")))));
    // The pointer rests on each text elided: its tool tip shows it whole.
    for (QLabel *label : qAsConst(elided)) {
        const QPoint at = label->contentsRect().center();
        QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
        QApplication::sendEvent(label, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(label->text()),
                 qPrintable(QStringLiteral("%1: the tool tip of %2 reads \"%3\"")
                                .arg(step, label->objectName(), QToolTip::text())));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }
}

void TestSessionSlimView::lookAtPair(PhoneWindow &p, const LinePair &pair, const QString &step)
{
    MPGui &w = *p.w;
    CallLines *calls = p.calls();
    const Caller &caller = pair.caller;
    const QSize before = w.size();
    qint64 line = -1;
    ring(p, caller, &line);
    if (QTest::currentTestFailed())
        return;
    QWidget *ringing = calls->ringingLines().value(line);
    const char *stateLabel = caller.queueName.isEmpty() ? "lblCallStatus" : "lblQueueInfo";
    if (pair.target.isEmpty()) {
        const QString stateText = caller.queueName.isEmpty()
                                      ? child<QLabel>(*ringing, QStringLiteral("lblCallStatus"))->text()
                                      : caller.queueName;
        lookAtHalves(p, ringing, caller, stateLabel, stateText, step + QStringLiteral(" ringing"));
        if (QTest::currentTestFailed())
            return;
    }
    answer(p, line);
    if (QTest::currentTestFailed())
        return;
    QWidget *active = calls->activeLines().value(line);
    if (pair.target.isEmpty()) {
        const QString stateText = caller.queueName.isEmpty() ? QStringLiteral("Chiamata in corso") : caller.queueName;
        lookAtHalves(p, active, caller, stateLabel, stateText, step + QStringLiteral(" answered"));
        if (QTest::currentTestFailed())
            return;
    } else {
        // A consultation with the target; the user shows the held line.
        p.key("F7");
        QTRY_COMPARE(calls->activeLines().value(line)->getCallStatus(), 2);
        p.typeAndEnter(pair.target);
        QTRY_VERIFY(p.controller()->consultationLine() != -1);
        const qint64 consultation = p.controller()->consultationLine();
        QTRY_VERIFY(calls->activeLines().value(consultation) &&
                    calls->activeLines().value(consultation)->getCallStatus() == 1);
        auto *stack = child<QStackedWidget>(w, QStringLiteral("vLineLayout"));
        const int position = stack->indexOf(active);
        QVERIFY(position >= 0);
        QTest::mouseClick(child<QAbstractButton>(w, QStringLiteral("btnLine%1").arg(position + 1)), Qt::LeftButton);
        QTRY_VERIFY(active->isVisible());
        lookAtHalves(p, active, caller, "lblCallStatus", QStringLiteral("Trasferimento a %1 in corso").arg(pair.target),
                     step + QStringLiteral(" held during the consultation"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(p.f.sim->executeControl(QStringLiteral("hangup ") + pair.target).startsWith(QLatin1String("OK")));
    }
    // The window kept its size for the call.
    QCOMPARE(sizeText(w.size()), sizeText(before));
    QVERIFY(p.f.sim->executeControl(QStringLiteral("hangup ") + caller.number).startsWith(QLatin1String("OK")));
    QTRY_VERIFY(calls->activeLines().isEmpty() && calls->ringingLines().isEmpty() && calls->heldLines().isEmpty());
}

void TestSessionSlimView::halvesShareTheLine_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("cti") << 0;
    QTest::newRow("deskphone") << 1;
    QTest::newRow("softphone") << 2;
}

// The extended view at its default size, then the slim view (a start in
// it): each pair of the table on the line, ringing and answered, or on the
// held line of a consultation in the phone modes (the CTI-only mode has
// none).
void TestSessionSlimView::halvesShareTheLine()
{
    QFETCH(int, mode);
    for (const bool slim : {false, true}) {
        PhoneWindow p;
        PbxSimData data = PbxSimData::demo();
        data.queues[QStringLiteral("601")].name = kLongQueueName;
        data.queues.insert(QStringLiteral("602"), SimQueue{QStringLiteral("602"), kBusinessQueueName, {}});
        p.f.sim->setData(data);
        QVERIFY(startSettled(p, mode, slim));
        QCOMPARE(child<QAction>(*p.w, QStringLiteral("m_actionsSlimMode"))->isChecked(), slim);
        const QString view = slim ? QStringLiteral("slim") : QStringLiteral("extended");
        qInfo().noquote() << QTest::currentDataTag() << view << sizeText(p.w->size());
        for (const LinePair &pair : linePairs()) {
            if (!pair.target.isEmpty() && mode == MSETTINGS::AppModeCtiOnly)
                continue;
            lookAtPair(
                p, pair,
                QStringLiteral("%1 %2 %3").arg(QLatin1String(QTest::currentDataTag()), view, QLatin1String(pair.tag)));
            if (QTest::currentTestFailed())
                return;
        }
    }
}

DESKLINE_TEST_MAIN(TestSessionSlimView)
#include "tst_session_slimview.moc"
