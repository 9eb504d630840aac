// Incoming-call benchmark of call handling.
//
// The call handling of a shown window (the call model and its line view)
// receives the CTI server's incoming-call report, as the model receives it
// from the CTI library on the GUI thread, with pop-ups on and an automatic action for ringing calls: the
// record, the balloon, the ringing line and the action. Each call is timed
// from the report to the first paint of its ringing line on screen; the call
// then ends (not timed), so every call finds the same stack of lines.
//
// Target: p99 at most 20 ms over 200 calls (after 10 calls of warm-up). The
// median and the largest time are reported too. Exits with 1 when the target
// is missed or a line is not shown.
//
//     bench_incoming_call [calls]        (default 200)
#include "calls/automaticactionrunner.h"
#include "calls/callcontroller.h"
#include "calls/callmodel.h"
#include "calls/phoneevents.h"
#include "callsview/callcontrol.h"
#include "callsview/calllines.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "nullwindowparts.h"
#include "phone/callphones.h"
#include "session/pbxsession.h"
#include "settings/mctiaction.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"
#include "widgets/balloonboard.h"
#include "widgets/customlineedit.h"
#include "widgets/wdgactiveline.h"
#include "widgets/wdgballoonmessage.h"
#include "widgets/wdgincomingcallline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// Nothing reaches the desktop: URLs are counted, not opened.
class CountingPrompts : public PromptService
{
public:
    int urls = 0;
    QMessageBox::StandardButton message(QWidget *, const Message &) override { return QMessageBox::Ok; }
    QString getText(QWidget *, const QString &, const QString &, const QString &, bool, bool *ok) override
    {
        if (ok)
            *ok = false;
        return QString();
    }
    int execDialog(QDialog *) override { return QDialog::Rejected; }
    QString getOpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
    void execMenu(QMenu *, const QPoint &) override {}
    void showTrayMessage(QSystemTrayIcon *, const QString &, const QString &, QSystemTrayIcon::MessageIcon,
                         int) override
    {
    }
    void playSound(const QString &) override {}
    bool openUrl(const QUrl &) override
    {
        ++urls;
        return true;
    }
    bool startDetached(const QString &, const QStringList &, const QString &) override { return true; }
};

// Waits for the first paint of a widget.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

QtMessageHandler previousHandler = nullptr;

// The offscreen platform reports every balloon it cannot raise; only that
// notice is dropped.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support raise()")) ||
        message.contains(QLatin1String("does not support propagateSizeHints()")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int warmUp = 10;
    const double targetMs = 20.0;

    QTemporaryDir dir;
    MSETTINGS::setSettingsDirPath(dir.path());
    CountingPrompts prompts;
    PromptService::setInstance(&prompts);
    MSettingsStore store{MctiConfig()};
    store.init();
    MctiActionMap actions;
    MctiAction ring;
    ring.event = MctiAction::IncomingCall;
    ring.actionText = QStringLiteral("https://crm.local/ring?n=<callernum>&name=<callername>&id=<uid>");
    MctiActions::insert(actions, ring);
    store.setActions(actions);
    CtiLib cti(QStringLiteral("bench"), QStringLiteral("1"), QStringLiteral("bench"), QStringLiteral("1"),
               QStringLiteral("bench"), dir.path());

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *stack = new QStackedWidget(&window);
    auto *field = new CustomLineEdit(&window);
    layout->addWidget(stack);
    layout->addWidget(field);
    CallLines::Widgets widgets;
    widgets.edtCallerNumber = field;
    widgets.btnStartAudioCall = new QPushButton(&window);
    widgets.vLineLayout = stack;
    widgets.lineParent = &window;
    BalloonBoard board;
    widgets.balloons = &board;
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::number(i + 1), &window);
        layout->addWidget(b);
        widgets.lineButtons << b;
    }
    PbxSession session;
    NoPhones phones;
    NoDirectory directory;
    NoQueues queues;
    NoWindow host;
    CallControl::Widgets portWidgets;
    portWidgets.edtCallerNumber = field;
    portWidgets.window = &window;
    // The call handling as the window makes it.
    const auto mode = MSETTINGS::AppModeCtiOnly;
    PhoneEvents phoneEvents(mode, phones);
    CallModel model(mode, store, session, cti, phones, phoneEvents, directory, queues);
    CallControl port(portWidgets, mode, cti, phones, store, host);
    CallController controller(model, port, phoneEvents, directory, session);
    CallLines lines(widgets, model, controller, phoneEvents, store, session, phones, host);
    AutomaticActionRunner automaticActions(model, store);
    window.resize(600, 400);
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        app.processEvents(QEventLoop::AllEvents, 20);

    std::vector<double> times;
    bool failed = false;
    for (int n = 0; n < calls + warmUp && !failed; ++n) {
        IncomingCallEvent e;
        e.uid = QStringLiteral("1700000000.%1").arg(n);
        e.localChannel = QStringLiteral("PJSIP/201-%1").arg(n + 1, 8, 16, QLatin1Char('0'));
        e.remoteChannel = QStringLiteral("PJSIP/trunk-%1").arg(n + 100001, 8, 16, QLatin1Char('0'));
        e.remoteNum = QStringLiteral("06%1").arg(1000000 + n);
        e.remoteName = QStringLiteral("Caller %1").arg(n);
        e.calledNum = QStringLiteral("201");
        e.callType = CTILIB::CallAttrExternal;
        const qint64 line = n + 1;

        QElapsedTimer t;
        t.start();
        model.onCtisIncomingCall(e);
        QWidget *ringing = lines.ringingLines().value(line);
        if (!ringing) {
            std::fprintf(stderr, "call %d: no ringing line\n", n);
            failed = true;
            break;
        }
        PaintWatch watch;
        ringing->installEventFilter(&watch);
        while (!watch.painted && t.elapsed() < 2000)
            app.processEvents(QEventLoop::AllEvents, 5);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        ringing->removeEventFilter(&watch);
        if (!watch.painted || stack->currentWidget() != ringing) {
            std::fprintf(stderr, "call %d: ringing line not shown\n", n);
            failed = true;
            break;
        }
        if (n >= warmUp)
            times.push_back(ms);

        FinishedCallEvent end;
        end.uid = e.uid;
        end.localChan = e.localChannel;
        end.remoteNum = e.remoteNum;
        model.onCtisCallFinished(end);
        app.processEvents();
        app.sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PromptService::setInstance(nullptr);
    if (failed || times.empty())
        return 1;

    const double median = percentile(times, 0.5);
    const double p99 = percentile(times, 0.99);
    const double worst = *std::max_element(times.begin(), times.end());
    std::printf("incoming call -> ringing line shown, %zu calls: median %.2f ms, p99 %.2f ms, max %.2f ms "
                "(target p99 <= %.0f ms); %d automatic actions run\n",
                times.size(), median, p99, worst, targetMs, prompts.urls);
    if (prompts.urls != calls + warmUp) {
        std::fprintf(stderr, "expected one automatic action per call\n");
        return 1;
    }
    if (p99 > targetMs) {
        std::fprintf(stderr, "FAILED: p99 %.2f ms above %.0f ms\n", p99, targetMs);
        return 1;
    }
    std::printf("PASSED\n");
    return 0;
}
