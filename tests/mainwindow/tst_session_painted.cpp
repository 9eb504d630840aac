// What the user reads, as it is painted: the program as it starts (its fonts
// and style sheet), logged in to the simulated PBX in each operating mode, in
// the normal and the large-font view, on a real X server with a screen of its
// own (tests/support/on-xvfb.sh). The walk opens every window, dialog,
// balloon and line state a user of the demo reaches, with the program's own
// texts and the demo's names, and looks at each: every visible label and
// button must show its text whole in the rectangle it is painted in, and
// every window must lie on the screen. A failure names each text and window
// at each step. CTest runs it on a 1280x1024 screen and on a 1920x1200 one
// at QT_SCALE_FACTOR=2; with DESKLINE_SCREENSHOT_DIR set the screen is saved
// at each step.
#include "../calls/phonewindow.h"
#include "app/desklinestartup.h"
#include "directory/directoryroles.h"
#include "directoryview/bookedcalls.h"
#include "directoryview/directoryactions.h"
#include "directoryview/directorypanel.h"
#include "directoryview/wdgsms.h"
#include "messagingview/messagingpanel.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatpanel.h"
#include "paintedtexts.h"
#include "queuesview/mspmainwidget.h"
#include "testmain.h"
#include "widgets/balloonboard.h"
#include "widgets/customtreeview.h"
#include "widgets/wdgbookedline.h"
#include "widgets/wdgonholdline.h"

#include <QAbstractAnimation>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

using namespace sessiontest;
using testsupport::child;

namespace
{

// A PBX-facing text the demo shows: the caller of the walk's queue call.
const QString kCaller = QStringLiteral("Anna Rossi");
const QString kCallerNumber = QStringLiteral("0698765432");

// A window still moving: an animation of its own runs, or it is a balloon
// still sliding in from the screen's right edge.
bool settling(const QWidget *window)
{
    for (const QAbstractAnimation *a : window->findChildren<QAbstractAnimation *>()) {
        if (a->state() == QAbstractAnimation::Running)
            return true;
    }
    return qobject_cast<const wdgBalloonMessage *>(window) && window->screen() &&
           window->frameGeometry().right() > window->screen()->availableGeometry().right();
}

// Sends the open balloons away and waits until they have left.
bool dismissBalloons(BalloonBoard *board)
{
    QList<QPointer<wdgBalloonMessage>> open;
    for (wdgBalloonMessage *b : board->balloonsMap())
        open << b;
    for (const Balloon::KeyPair &key : board->balloonsMap().keys())
        board->hideBalloon(key);
    return QTest::qWaitFor(
        [&open] {
            for (const QPointer<wdgBalloonMessage> &b : open) {
                if (b && b->isVisible())
                    return false;
            }
            return true;
        },
        testsupport::kConditionWaitMs);
}

// Prompts that show every message box, text question and dialog the program
// runs through them, as the user would see it, and have it looked at before
// the script answers.
class PaintingPrompts : public ScriptedPrompts
{
public:
    explicit PaintingPrompts(std::function<void(const QString &)> look) : m_look(std::move(look)) {}

    QMessageBox::StandardButton message(QWidget *parent, const Message &msg) override
    {
        {
            const std::unique_ptr<QMessageBox> box = DefaultPromptService::messageBox(parent, msg);
            showAndLook(box.get(), QStringLiteral("message \"%1\"").arg(msg.title));
        }
        return ScriptedPrompts::message(parent, msg);
    }
    QString getText(QWidget *parent, const QString &title, const QString &label, const QString &initial, bool password,
                    bool *ok) override
    {
        {
            const std::unique_ptr<QInputDialog> dialog =
                DefaultPromptService::textDialog(parent, title, label, initial, password);
            showAndLook(dialog.get(), QStringLiteral("question \"%1\"").arg(title));
        }
        return ScriptedPrompts::getText(parent, title, label, initial, password, ok);
    }
    int execDialog(QDialog *dialog) override
    {
        if (dialog)
            showAndLook(dialog, QStringLiteral("dialog %1").arg(dialog->objectName()));
        return ScriptedPrompts::execDialog(dialog);
    }

private:
    void showAndLook(QDialog *dialog, const QString &step)
    {
        dialog->show();
        if (QTest::qWaitForWindowExposed(dialog))
            m_look(step);
        else
            m_look(step + QStringLiteral(" (never shown)"));
        dialog->hide();
    }
    std::function<void(const QString &)> m_look;
};

} // namespace

class TestSessionPainted : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void walk_data();
    void walk();

private:
    // Looks at every window shown now, once the balloons have slid in.
    void look(const QString &step);
    void lookAtModal(const QString &step, const std::function<void()> &open);
    bool scaled() const { return qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2; }

    // A fault seen at several steps is named once, with the first step.
    void note(QStringList *faults, const QString &step, const QString &fault);

    QWidget *m_main = nullptr;
    QString m_row;
    QStringList m_faults;
    QStringList m_mainWindowFit;
    // The main window's texts in the large-font view.
    QStringList m_largeView;
    bool m_large = false;
    QSet<QString> m_seen;
    int m_step = 0;
};

void TestSessionPainted::initTestCase()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("looks at what is painted: runs on an X server (tests/support/on-xvfb.sh)");
    // The program's fonts and style sheet, as its entry sets them.
    DesklineStartup::loadFonts();
    qApp->setStyleSheet(DesklineStartup::styleSheetFor(DesklineStartup::StartupFontSizeIncrement));
}

void TestSessionPainted::look(const QString &step)
{
    QTest::qWait(0);
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            for (QWidget *w : testsupport::shownWindows()) {
                if (settling(w))
                    return false;
            }
            return true;
        }(),
        testsupport::kConditionWaitMs);
    QCoreApplication::processEvents();
    // The main window's place and least size on the screen are filed apart
    // from the rest. A text the PBX has just changed may be a moment ahead of
    // its layout: only what stays cut counts.
    QStringList cut;
    QStringList mainCut;
    QStringList mainOff;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0)
            QTest::qWait(100);
        cut.clear();
        mainCut.clear();
        mainOff.clear();
        for (QWidget *window : testsupport::shownWindows()) {
            if (window == m_main) {
                mainCut << testsupport::unreadableTexts(window);
                mainOff << testsupport::offScreen(window);
            } else {
                cut << testsupport::unreadableTexts(window) << testsupport::offScreen(window);
            }
        }
        if (cut.isEmpty() && mainCut.isEmpty())
            break;
    }
    for (const QString &fault : qAsConst(cut))
        note(&m_faults, step, fault);
    for (const QString &fault : qAsConst(mainCut))
        note(m_large ? &m_largeView : &m_faults, step, fault);
    for (const QString &fault : qAsConst(mainOff))
        note(&m_mainWindowFit, step, fault);
    const QString dir = qEnvironmentVariable("DESKLINE_SCREENSHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir)) {
        QString name = QStringLiteral("painted-%1-%2-%3").arg(m_row).arg(++m_step, 2, 10, QLatin1Char('0')).arg(step);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
}

void TestSessionPainted::note(QStringList *faults, const QString &step, const QString &fault)
{
    // The sizes in a fault may change from step to step; the widget and its
    // text name it.
    const QString key = fault.left(fault.indexOf(QLatin1Char(')'), fault.indexOf(QLatin1String(" (in "))) + 1);
    if (m_seen.contains(key))
        return;
    m_seen.insert(key);
    *faults << QStringLiteral("%1, %2: %3").arg(m_row, step, fault);
}

// Opens a window that runs its own event loop (exec()) and looks at it while
// it is open, then closes it.
void TestSessionPainted::lookAtModal(const QString &step, const std::function<void()> &open)
{
    bool seen = false;
    QTimer::singleShot(0, this, [this, step, &seen] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // A dialog of pages is looked at page by page.
        const QList<QTabWidget *> pages = dialog->findChildren<QTabWidget *>();
        if (pages.isEmpty()) {
            look(step);
        } else {
            for (int i = 0; i < pages.first()->count(); ++i) {
                if (!pages.first()->isTabVisible(i) || !pages.first()->isTabEnabled(i))
                    continue;
                pages.first()->setCurrentIndex(i);
                look(QStringLiteral("%1, page \"%2\"").arg(step, pages.first()->tabText(i)));
            }
        }
        seen = true;
        dialog->reject();
    });
    open();
    QVERIFY2(seen, qPrintable(step));
}

void TestSessionPainted::walk_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("large");
    for (const auto &[name, mode] : {std::pair{"cti", 0}, std::pair{"deskphone", 1}, std::pair{"softphone", 2}}) {
        QTest::addRow("%s", name) << mode << false;
        QTest::addRow("%s-large", name) << mode << true;
    }
}

void TestSessionPainted::walk()
{
    QFETCH(int, mode);
    QFETCH(bool, large);
    m_row = QString::fromLatin1(QTest::currentDataTag()) + (scaled() ? QStringLiteral("-scale2") : QString());
    m_faults.clear();
    m_mainWindowFit.clear();
    m_largeView.clear();
    m_large = large;
    m_seen.clear();
    m_step = 0;

    PaintingPrompts prompts([this](const QString &step) { look(step); });
    PhoneWindow p;
    PromptService::setInstance(&prompts);
    p.f.sim->setRingTimeout(600000);
    p.f.writeCtiSettings({{QStringLiteral("CopyToCall"), 1}});
    // The font size the program starts with.
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    QVERIFY(p.start(mode));
    MPGui &w = *p.w;
    m_main = &w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (large)
        w.onVimpairedViewRequested(true);
    CallLines *calls = p.calls();
    // The user's queues have their tab once their boxes are ready.
    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    QTRY_VERIFY(tabs->indexOf(child<QWidget>(w, QStringLiteral("queueTabWidget"))) >= 0);
    look(QStringLiteral("logged in"));

    // Every tab of the main window, chosen on its tab bar.
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
            continue;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        QTRY_COMPARE(tabs->currentIndex(), i);
        look(QStringLiteral("tab %1").arg(tabs->tabText(i)));
    }
    tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("extTabWidget")));

    // The slim window and back.
    QVERIFY(testsupport::triggerAction(w, QStringLiteral("m_actionsSlimMode")));
    look(QStringLiteral("slim window"));
    QVERIFY(testsupport::triggerAction(w, QStringLiteral("m_actionExtendedMode")));

    // A call through the "Supporto" queue rings: its line and its balloon.
    QVERIFY(
        !p.f.sim->injectIncomingCall(kCallerNumber, QStringLiteral("201"), QStringLiteral("600"), kCaller).isEmpty());
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    const qint64 line = calls->ringingLines().firstKey();
    QTRY_VERIFY(calls->balloon(Balloon::IncomingCallBalloon, line));
    look(QStringLiteral("queue call ringing"));

    // Answered: the line in conversation.
    if (mode == 0) {
        QVERIFY(p.f.sim->answerRinging(QStringLiteral("201")));
    } else {
        QWidget *offer = mode == 2 ? static_cast<QWidget *>(calls->balloon(Balloon::IncomingCallBalloon, line))
                                   : static_cast<QWidget *>(calls->ringingLines().value(line));
        testsupport::clickButton(*offer, mode == 2 ? QStringLiteral("btnStartCall") : QStringLiteral("btnAnswerCall"));
    }
    QTRY_VERIFY(calls->activeLines().value(line) && calls->activeLines().value(line)->getCallStatus() == 1);
    look(QStringLiteral("queue call in conversation"));

    // A second caller rings meanwhile.
    QVERIFY(!p.f.sim
                 ->injectIncomingCall(QStringLiteral("0612345678"), QStringLiteral("201"), QString(),
                                      QStringLiteral("Mario Verdi"))
                 .isEmpty());
    QTRY_COMPARE(calls->ringingLines().size(), 1);
    QTRY_VERIFY(calls->balloon(Balloon::IncomingCallBalloon, calls->ringingLines().firstKey()));
    look(QStringLiteral("second call ringing"));
    QVERIFY(p.f.sim->hangup(QStringLiteral("0612345678")) > 0);
    QTRY_VERIFY(calls->ringingLines().isEmpty());

    if (mode != 0) {
        // The small dialog asking for a blind transfer's target.
        p.key("Ctrl+F6");
        QTRY_VERIFY(!prompts.textRequests.isEmpty());
        QTRY_VERIFY(calls->activeLines().value(line) && calls->activeLines().value(line)->getCallStatus() == 1);

        // On hold and back.
        p.key("F5");
        QTRY_VERIFY(calls->heldLines().contains(line));
        look(QStringLiteral("call on hold"));
        p.key("Ctrl+F5");
        QTRY_VERIFY(!calls->heldLines().contains(line));
        QTRY_COMPARE(calls->activeLines().value(line)->getCallStatus(), 1);

        // An attended transfer: the target asked for, then the consultation.
        p.key("F7");
        QTRY_COMPARE(calls->activeLines().value(line)->getCallStatus(), 2);
        look(QStringLiteral("transfer target asked"));
        p.typeAndEnter(QStringLiteral("203"));
        QTRY_VERIFY(p.controller()->consultationLine() != -1);
        const qint64 consultation = p.controller()->consultationLine();
        QTRY_VERIFY(calls->activeLines().value(consultation) &&
                    calls->activeLines().value(consultation)->getCallStatus() == 1);
        look(QStringLiteral("consultation call"));
        // F7 again completes the transfer: both lines close.
        p.key("F7");
        QTRY_VERIFY(calls->activeLines().isEmpty());
    }

    if (mode == 0)
        QVERIFY(p.f.sim->hangup(QStringLiteral("201")) > 0);
    QTRY_VERIFY(calls->activeLines().isEmpty());

    // A call placed from the number field, while the other end rings.
    p.f.sim->setAnswerDelay(600000);
    p.typeAndEnter(QStringLiteral("203"));
    QTRY_VERIFY(!calls->activeLines().isEmpty());
    look(QStringLiteral("outgoing call starting"));
    if (mode == 0)
        QVERIFY(p.f.sim->hangup(QStringLiteral("201")) > 0);
    else
        p.key("End");
    QTRY_VERIFY(calls->activeLines().isEmpty());

    // A call booked on a busy colleague, then the balloon when he is free.
    auto *extensions = child<CustomTreeView>(w, QStringLiteral("tvExtensions"));
    const auto rowOf205 = [extensions] {
        QAbstractItemModel *m = extensions->model();
        for (int r = 0; m && r < m->rowCount(); ++r) {
            if (m->index(r, 0).data(DirRole::Extension).toString() == QLatin1String("205"))
                return m->index(r, 0);
        }
        return QModelIndex();
    };
    QTRY_VERIFY(rowOf205().isValid());
    p.f.sim->setBlf(QStringLiteral("205"), 2);
    QTRY_COMPARE(w.directoryPanel()->extensions().value(QStringLiteral("205")).blfState, 2);
    extensions->setCurrentIndex(rowOf205());
    emit extensions->customContextMenuRequested(extensions->visualRect(rowOf205()).center());
    QMenu *menu = w.directoryActions()->lastMenu(extensions);
    QVERIFY(menu);
    QAction *book = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == QLatin1String("ctxBook"))
            book = a;
    }
    // (Offered where the client places calls itself: not in CTI-only mode.)
    QCOMPARE(bool(book), mode != 0);
    if (book) {
        book->trigger();
        QTRY_VERIFY(w.directoryActions()->bookings()->isBooked(QStringLiteral("205")));
        look(QStringLiteral("call booked"));
    }
    p.f.sim->setBlf(QStringLiteral("205"), 0);
    if (book) {
        const Balloon::KeyPair freed(Balloon::ExtenAvailableBalloon, QStringLiteral("205"));
        QTRY_VERIFY(w.balloonBoard()->balloonsMap().contains(freed));
        look(QStringLiteral("colleague free"));
        QVERIFY(dismissBalloons(w.balloonBoard()));
    }

    // A number copied anywhere is offered for a call.
    QGuiApplication::clipboard()->setText(QStringLiteral("+39 06 1234 5678"));
    const Balloon::KeyPair copied(Balloon::CopyToCallBalloon, QStringLiteral("+390612345678"));
    QTRY_VERIFY(w.balloonBoard()->balloonsMap().contains(copied));
    look(QStringLiteral("copied number"));
    QVERIFY(dismissBalloons(w.balloonBoard()));

    // A new version is offered.
    w.onUpdatesAvailable(QStringLiteral("3.12.4"));
    QTRY_VERIFY(!w.balloonBoard()->balloonsMap().isEmpty());
    look(QStringLiteral("new version"));
    QVERIFY(dismissBalloons(w.balloonBoard()));

    // A call parked by the PBX, on a desktop without a tray: its notice.
    prompts.systemTrayAvailable = false;
    QVERIFY(
        p.f.sim->executeControl(QStringLiteral("parknotice 201 0612345678 701 45")).startsWith(QLatin1String("OK")));
    QTRY_VERIFY(!w.balloonBoard()->balloonsMap().isEmpty());
    look(QStringLiteral("parked call notice"));
    QVERIFY(dismissBalloons(w.balloonBoard()));
    prompts.systemTrayAvailable = true;

    // The forward dialog (looked at by the prompts, then cancelled).
    auto *forward = child<QPushButton>(w, QStringLiteral("btnRedirect"));
    if (forward->isVisible() && forward->isEnabled()) {
        const int before = prompts.dialogRequests.size();
        QTest::mouseClick(forward, Qt::LeftButton);
        QTRY_VERIFY(prompts.dialogRequests.size() > before);
    }

    // The call history's filter window.
    tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("cdrTabWidget")));
    QTRY_VERIFY(w.findChild<QPushButton *>(QStringLiteral("cdrFilterButton")));
    auto *filterButton = child<QPushButton>(w, QStringLiteral("cdrFilterButton"));
    QTRY_VERIFY(filterButton->isVisible());
    QTest::mouseClick(filterButton, Qt::LeftButton);
    QWidget *filter = nullptr;
    QTRY_VERIFY((filter = [] {
        for (QWidget *top : testsupport::shownWindows()) {
            if (top->objectName() == QLatin1String("wdgCdrFilter"))
                return top;
        }
        return static_cast<QWidget *>(nullptr);
    }()));
    QVERIFY(QTest::qWaitForWindowExposed(filter));
    look(QStringLiteral("call history filter"));
    filter->close();

    // A new contact.
    tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("contactsTabWidget")));
    QTRY_VERIFY(w.findChild<QPushButton *>(QStringLiteral("btnAddContact")));
    auto *addContact = child<QPushButton>(w, QStringLiteral("btnAddContact"));
    QTRY_VERIFY(addContact->isVisible());
    {
        const int before = prompts.dialogRequests.size();
        QTest::mouseClick(addContact, Qt::LeftButton);
        QTRY_VERIFY(prompts.dialogRequests.size() > before);
    }
    tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("extTabWidget")));

    // A text message.
    auto *sms = child<QPushButton>(w, QStringLiteral("btnSendSMS"));
    if (sms->isVisible() && sms->isEnabled()) {
        QTest::mouseClick(sms, Qt::LeftButton);
        QTRY_VERIFY(!w.directoryActions()->smsWindows().isEmpty());
        wdgSms *window = w.directoryActions()->smsWindows().first();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        look(QStringLiteral("text message"));
        window->close();
    }

    // A colleague writes in the chat: the conversation opened.
    QVERIFY(p.f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), QStringLiteral("Ciao, mi richiami?")));
    wdgChatPanel *chats = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
    QVERIFY(chats);
    QTRY_VERIFY(chats->chatFor(QStringLiteral("202")));
    tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("chatTabWidget")));
    {
        QListWidgetItem *item = chats->getChatSession(chats->chatFor(QStringLiteral("202")))->item;
        QListWidget *list = item->listWidget();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QTRY_VERIFY(chats->chatFor(QStringLiteral("202"))->isVisible());
    }
    look(QStringLiteral("chat conversation"));
    tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("extTabWidget")));

    // The supervisor panel with the demo's queues, and its period dialog.
    auto *supervisor = child<QPushButton>(w, QStringLiteral("btnSVP"));
    if (supervisor->isVisible() && supervisor->isEnabled()) {
        QTest::mouseClick(supervisor, Qt::LeftButton);
        MspMainWidget *panel = w.supervisorPanelWidget();
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        auto *queues = panel->findChild<QTableWidget *>(QStringLiteral("tbQueues"));
        QTRY_COMPARE(queues->columnCount(), 2);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        look(QStringLiteral("supervisor panel"));
        auto *from = panel->findChild<QLabel *>(QStringLiteral("lblFromPeriod"));
        const int before = prompts.dialogRequests.size();
        QTest::mouseClick(from, Qt::LeftButton);
        QTRY_VERIFY(prompts.dialogRequests.size() > before);
        panel->close();
    }

    // The call-centre report's dialog.
    QAction *report = child<QAction>(w, QStringLiteral("reportAction"));
    if (report->isEnabled()) {
        report->trigger();
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = QApplication::activeModalWidget()));
        QCOMPARE(dialog->objectName(), QStringLiteral("dlgReportThreshold"));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        look(QStringLiteral("report"));
        qobject_cast<QDialog *>(dialog)->reject();
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // The settings, page by page.
    lookAtModal(QStringLiteral("settings"), [&w] { testsupport::triggerAction(w, QStringLiteral("settingsAction")); });

    // The PBX refuses the credentials: the error, then the credential
    // dialog (looked at by the prompts, then left).
    QVERIFY(p.f.sim->disconnectClients(QStringLiteral("demo"), QStringLiteral("AuthFailed")) > 0);
    QTRY_VERIFY(prompts.dialogRequests.contains(QStringLiteral("dlgAuthentication")));

    // The question before quitting (answered No).
    prompts.answerNext(QMessageBox::No);
    QVERIFY(!w.quitApplication(false, true));

    // Each fault on a line of its own (a failure's message is cut short).
    for (const QString &fault : m_mainWindowFit + m_largeView + m_faults)
        qWarning().noquote() << fault;
    QVERIFY2(m_mainWindowFit.isEmpty(),
             qPrintable(QStringLiteral("%1 faults of the main window's fit").arg(m_mainWindowFit.size())));
    QVERIFY2(m_largeView.isEmpty(),
             qPrintable(QStringLiteral("%1 texts of the main window cut").arg(m_largeView.size())));
    QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("%1 texts or windows cut").arg(m_faults.size())));
}

DESKLINE_TEST_MAIN(TestSessionPainted)
#include "tst_session_painted.moc"
