// The main window keeps its shape and its place on a desktop whose window
// manager frames, places and stacks the windows (openbox on a 1280x1024
// screen of its own: tests/support/on-xvfb.sh --window-manager), with the
// program's fonts and style sheet:
// - after each switch of view, both ways and again, the window has the size
//   a start in that view gives, and the view keys work from the dial field;
// - an extended window the user gave a size of his own comes back at that
//   size and place after the slim view;
// - at the default size the form fits the window on every tab and in every
//   state of the chat: the window shows no scroll bar of its own;
// - a conversation keeps room for its messages, in the chat tab at the
//   default size and in a window of its own as it opens;
// - every secondary window opens over the window it belongs to, whole on the
//   screen, and is painted above the main window when that stays on top;
// - the call history's filter stays above the window while it is open, when
//   the user clicks on the window.
#include "../calls/phonewindow.h"
#include "app/desklinestartup.h"
#include "directoryview/directoryactions.h"
#include "directoryview/wdgsms.h"
#include "managedwindow.h"
#include "messagingview/wdgchat.h"
#include "messagingview/wdgchatmsg.h"
#include "messagingview/wdgchatpanel.h"
#include "paintedtexts.h"
#include "queuesview/mspmainwidget.h"
#include "testmain.h"

#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QWindow>

#include <csignal>

using namespace sessiontest;
using testsupport::child;

namespace
{

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString sizeText(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Where a window of frame `size` lies centred on the frame `owner`, moved as
// little as it takes to lie on `area`.
QRect centredOn(const QRect &owner, const QSize &size, const QRect &area)
{
    QRect r(QPoint(0, 0), size);
    r.moveCenter(owner.center());
    r.moveLeft(qMax(area.left(), qMin(r.left(), area.right() + 1 - r.width())));
    r.moveTop(qMax(area.top(), qMin(r.top(), area.bottom() + 1 - r.height())));
    return r;
}

// How long the window manager gets to place and stack a window, and the form
// to lay itself out, before a check counts as failed. Shorter than the common
// limit only because a failing run checks some twenty windows in a row.
constexpr int kWindowManagerWaitMs = 20000;

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// What of `window` the screen shows inside `over` (a rectangle in screen
// co-ordinates), compared with the window's own painting: the share of the
// pixels that differ. A window painted above `over` shows its own pixels
// there; one under another window shows that window's.
double foreignShare(QWidget *window, const QRect &over)
{
    const QRect shown = window->geometry().intersected(over);
    if (shown.isEmpty())
        return 0;
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage own = window->grab(QRect(window->mapFromGlobal(shown.topLeft()), shown.size()))
                           .toImage()
                           .scaled(screen.size())
                           .convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            const int d =
                qAbs(qRed(a[x]) - qRed(b[x])) + qAbs(qGreen(a[x]) - qGreen(b[x])) + qAbs(qBlue(a[x]) - qBlue(b[x]));
            if (d > 48)
                ++differing;
        }
    }
    return double(differing) / (qint64(screen.width()) * screen.height());
}

// An X property of the root window, as the window manager keeps it: the
// window ids it lists, in order.
QList<WId> rootWindowList(const char *property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"), QLatin1String(property)});
    QList<WId> ids;
    if (!xprop.waitForFinished(testsupport::kConditionWaitMs))
        return ids;
    const QString text = QString::fromLatin1(xprop.readAll());
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(text);
    while (it.hasNext())
        ids << WId(it.next().captured(0).toULongLong(nullptr, 16));
    return ids;
}

QWidget *shownWindowNamed(const QString &name)
{
    for (QWidget *top : testsupport::shownWindows()) {
        if (top->objectName() == name)
            return top;
    }
    return nullptr;
}

// Closes every modal dialog still open (a check failed while it was).
void closeModalDialogs()
{
    for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

void saveScreen(const QString &step)
{
    const QString dir = qEnvironmentVariable("DESKLINE_SCREENSHOT_DIR");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    QString name = QStringLiteral("windowshape-%1").arg(step);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The bubbles of a conversation painted whole in its message list: the
// balloon (sender and time line, text) inside the list's viewport, each of
// its texts whole in its label. Described one a line in `seen`.
int wholeBubbles(wdgChat *chat, QStringList *seen)
{
    auto *list = chat->findChild<QListWidget *>(QStringLiteral("msgList"));
    const QRect view = list->viewport()->rect();
    int whole = 0;
    for (wdgChatMsg *bubble : list->viewport()->findChildren<wdgChatMsg *>()) {
        auto *balloon = bubble->findChild<QWidget *>(QStringLiteral("wdgBaloon"));
        if (!bubble->isVisible() || !balloon)
            continue;
        const QRect r(balloon->mapTo(list->viewport(), QPoint(0, 0)), balloon->size());
        bool readable = view.contains(r);
        for (const char *name : {"lblSender", "lblTime", "lblMsg"})
            readable = readable && testsupport::readsWhole(bubble->findChild<QLabel *>(QLatin1String(name)));
        if (readable)
            ++whole;
        *seen << QStringLiteral("  \"%1\" at %2 in a viewport of %3: %4")
                     .arg(bubble->getMessage(), rectText(r), sizeText(view.size()), readable ? "whole" : "cut");
        if (view.contains(r))
            *seen << testsupport::unreadableTexts(bubble);
    }
    return whole;
}

// A window of the program started from fresh settings, in the slim view or
// the extended one, logged in to the simulated PBX or not (its PBX does not
// answer: what the form shows stays as the start left it).
struct StartedWindow {
    SessionFixture f;
    ScriptedPrompts prompts;
    std::unique_ptr<MPGui> w;

    bool start(bool slim, bool loggedIn)
    {
        MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
        if (slim) {
            QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
            s.setValue(QStringLiteral("GUI/slimMode"), 1);
        }
        MctiConfig c = f.config();
        if (!loggedIn)
            c.pbxAddress.set(QStringLiteral("127.0.0.1:9"));
        w.reset(new MPGui(c));
        w->start();
        if (loggedIn && !waitForLogin(*w))
            return false;
        if (loggedIn && !formFilledByLogin(*w))
            return false;
        return settled(w.get());
    }
};

// The size a start in the view gives: that of a window started from fresh
// settings, closed again. Invalid when the start failed.
QSize sizeAtStart(bool slim, bool loggedIn)
{
    StartedWindow s;
    return s.start(slim, loggedIn) ? s.w->size() : QSize();
}

} // namespace

class TestSessionWindowShape : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void viewSwitchGivesTheStartSize_data();
    void viewSwitchGivesTheStartSize();
    void extendedViewKeepsTheUsersSize();
    void slimViewFromTheMaximizedWindow();
    void formFitsTheDefaultWindow();
    void conversationShowsItsMessages();
    void secondaryWindowsOverTheWindow_data();
    void secondaryWindowsOverTheWindow();
    void historyFilterStaysAboveTheWindow();

private:
    // Checks one secondary window, open now: on the screen, centred on the
    // window it belongs to as far as the screen allows, and painted above
    // the main window while that stays on top.
    void lookAt(const QString &step, QWidget *window, QWidget *owner, QWidget *main);
    // A fault is told at once (a run that outlasts its limit still tells
    // what it found) and counted for the check's verdict.
    void addFault(const QString &fault)
    {
        qWarning().noquote() << fault;
        m_faults << fault;
    }
    QStringList m_faults;
};

void TestSessionWindowShape::initTestCase()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("looks at a desktop with a window manager (tests/support/on-xvfb.sh --window-manager)");
    // The program's fonts and style sheet, as its entry sets them.
    DesklineStartup::loadFonts();
    qApp->setStyleSheet(DesklineStartup::styleSheetFor(DesklineStartup::StartupFontSizeIncrement));
}

void TestSessionWindowShape::viewSwitchGivesTheStartSize_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("not logged in") << false;
    QTest::newRow("logged in") << true;
}

// Extended -> slim -> extended, from either start, by the keys typed in the
// dial field (which has the focus) and by the menu: each view takes the size
// a start in it gives, logged in as well (the slim window takes what the
// log-in fills in, the user's name and number, and a passing status text
// never widens it).
void TestSessionWindowShape::viewSwitchGivesTheStartSize()
{
    QFETCH(bool, loggedIn);
    QSize startSize[2];
    for (const bool slim : {false, true}) {
        startSize[slim] = sizeAtStart(slim, loggedIn);
        QVERIFY(startSize[slim].isValid());
    }
    QVERIFY2(startSize[1].height() < startSize[0].height(), qPrintable(sizeText(startSize[1])));

    for (const bool startSlim : {false, true}) {
        StartedWindow s;
        QVERIFY(s.start(startSlim, loggedIn));
        MPGui &w = *s.w;
        QCOMPARE(w.size(), startSize[startSlim]);
        w.activateWindow();
        QTRY_VERIFY(w.isActiveWindow());
        auto *number = child<QWidget>(w, QStringLiteral("edtCallerNumber"));
        // Logged in, the dial field has the focus; without a session it is
        // disabled and the keys are typed where the focus is.
        QWidget *field = nullptr;
        if (loggedIn)
            QTRY_COMPARE(QApplication::focusWidget(), number);
        QTRY_VERIFY((field = QApplication::focusWidget()));
        auto *slimAction = child<QAction>(w, QStringLiteral("m_actionsSlimMode"));
        auto *tabs = child<QWidget>(w, QStringLiteral("tabContactsWidget"));
        const QSize slimSize = startSize[1];
        bool slim = startSlim;
        for (int round = 0; round < 6; ++round) {
            slim = !slim;
            const QString step = QStringLiteral("started %1, switch %2 to %3")
                                     .arg(startSlim ? "slim" : "extended")
                                     .arg(round + 1)
                                     .arg(slim ? "slim" : "extended");
            if (round == 4) {
                // The menu's entries.
                QVERIFY(testsupport::triggerAction(w, slim ? QStringLiteral("m_actionsSlimMode")
                                                           : QStringLiteral("m_actionExtendedMode")));
            } else {
                // Typed as the user types: into the active window, where its
                // focus is (the window manager gives the activation back
                // after the switch in its own time).
                QTRY_VERIFY(w.isActiveWindow());
                if (loggedIn)
                    QTRY_COMPARE(QApplication::focusWidget(), number);
                QTRY_VERIFY((field = QApplication::focusWidget()));
                QTest::keyClick(field, slim ? Qt::Key_S : Qt::Key_E, Qt::ControlModifier);
            }
            QVERIFY2(slimAction->isChecked() == slim, qPrintable(step));
            QVERIFY2(tabs->isVisible() == !slim, qPrintable(step));
            QVERIFY(settled(&w));
            const QSize expected = slim ? slimSize : startSize[0];
            qInfo().noquote() << step << sizeText(w.size()) << "a start gives" << sizeText(startSize[slim]);
            // The window manager answers the size in its own time.
            (void)QTest::qWaitFor([&] { return w.size() == expected; }, kWindowManagerWaitMs);
            QVERIFY2(w.size() == expected,
                     qPrintable(
                         QStringLiteral("%1: %2, a start gives %3").arg(step, sizeText(w.size()), sizeText(expected))));
            QVERIFY2(availableArea().contains(frameOnScreen(&w)), qPrintable(rectText(frameOnScreen(&w))));
            if (round == 0)
                saveScreen(QStringLiteral("%1-%2").arg(loggedIn ? "in" : "out", step));
        }
        // The keys typed in the dial field changed nothing in it.
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("edtCallerNumber"))->text(), QString());
    }
}

// The user makes the extended window larger (900x860), then goes to the slim
// view and back by the keys, twice: the extended view comes back at the
// user's size, where it was; the slim view has the size a start in it gives.
void TestSessionWindowShape::extendedViewKeepsTheUsersSize()
{
    const QSize slimStart = sizeAtStart(true, true);
    QVERIFY(slimStart.isValid());
    StartedWindow s;
    QVERIFY(s.start(false, true));
    MPGui &w = *s.w;
    const QSize own(900, 860);
    QVERIFY(w.size() != own);
    // As the window manager sizes it at the user's drag of its frame.
    w.resize(own);
    (void)QTest::qWaitFor([&] { return w.size() == own; }, kWindowManagerWaitMs);
    QCOMPARE(sizeText(w.size()), sizeText(own));
    QVERIFY(settled(&w));
    const QPoint place = w.pos();
    auto *field = child<QWidget>(w, QStringLiteral("edtCallerNumber"));
    auto *slimAction = child<QAction>(w, QStringLiteral("m_actionsSlimMode"));
    for (int round = 1; round <= 2; ++round) {
        for (const bool slim : {true, false}) {
            const QString step = QStringLiteral("round %1, %2").arg(round).arg(slim ? "slim" : "extended");
            w.activateWindow();
            QTRY_VERIFY(w.isActiveWindow());
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QTest::keyClick(field, slim ? Qt::Key_S : Qt::Key_E, Qt::ControlModifier);
            QVERIFY2(slimAction->isChecked() == slim, qPrintable(step));
            QVERIFY(settled(&w));
            const QSize expected = slim ? slimStart : own;
            (void)QTest::qWaitFor([&] { return w.size() == expected; }, kWindowManagerWaitMs);
            qInfo().noquote() << step << sizeText(w.size()) << "at" << w.pos();
            QVERIFY2(
                w.size() == expected,
                qPrintable(QStringLiteral("%1: %2, expected %3").arg(step, sizeText(w.size()), sizeText(expected))));
            QVERIFY2(w.pos() == place, qPrintable(QStringLiteral("%1: moved from %2,%3 to %4,%5")
                                                      .arg(step)
                                                      .arg(place.x())
                                                      .arg(place.y())
                                                      .arg(w.pos().x())
                                                      .arg(w.pos().y())));
        }
    }
    saveScreen(QStringLiteral("extended-users-size"));
}

// The user maximizes the extended window and presses Ctrl+S, three times
// (Ctrl+E after each): the slim view comes as a window of its own size, the
// size a start in it gives, not maximized, and at the same place each time;
// its form is laid out whole, the status line at the window's bottom edge
// and no scroll bar. Ctrl+E brings the extended view back at its start size.
// The window manager gives the window back its size before it was maximized
// in its own time: the second time it answers only after the program has
// done all it does at the key (it is held back meanwhile), the other times
// as it comes.
void TestSessionWindowShape::slimViewFromTheMaximizedWindow()
{
    const QSize slimStart = sizeAtStart(true, true);
    QVERIFY(slimStart.isValid());
    StartedWindow s;
    QVERIFY(s.start(false, true));
    MPGui &w = *s.w;
    const QSize extendedStart = w.size();
    auto *field = child<QWidget>(w, QStringLiteral("edtCallerNumber"));
    auto *slimAction = child<QAction>(w, QStringLiteral("m_actionsSlimMode"));
    auto *tabs = child<QWidget>(w, QStringLiteral("tabContactsWidget"));
    auto *statusLine = child<QWidget>(w, QStringLiteral("wdgStatusLine"));
    auto *area = child<QScrollArea>(w, QStringLiteral("formScrollArea"));
    // The window active, its focus in the dial field, where the keys go.
    const auto ready = [&] {
        w.activateWindow();
        return QTest::qWaitFor([&] { return w.isActiveWindow() && QApplication::focusWidget() == field; },
                               testsupport::kConditionWaitMs);
    };
    // Where the slim window lies, the first time.
    QRect firstSlim;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const QString step = QStringLiteral("attempt %1").arg(attempt);
        // Maximized as the window manager maximizes it at the user's click on
        // its frame: the whole free area of the screen.
        w.showMaximized();
        QVERIFY(settled(&w));
        (void)QTest::qWaitFor([&] { return frameOnScreen(&w) == availableArea(); }, kWindowManagerWaitMs);
        QVERIFY2(w.isMaximized() && frameOnScreen(&w) == availableArea(),
                 qPrintable(QStringLiteral("%1: maximized at %2").arg(step, rectText(frameOnScreen(&w)))));

        if (attempt == 2) {
            // The window manager held back over the key and what the program
            // does at it, its posted work included.
            const qint64 manager = qEnvironmentVariableIntValue("DESKLINE_WINDOW_MANAGER_PID");
            QVERIFY2(manager > 0, "no window manager's process id (tests/support/on-xvfb.sh --window-manager)");
            QVERIFY(ready());
            QCOMPARE(::kill(pid_t(manager), SIGSTOP), 0);
            const auto resume = qScopeGuard([manager] { ::kill(pid_t(manager), SIGCONT); });
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        } else {
            QVERIFY(ready());
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        }
        QVERIFY2(slimAction->isChecked(), qPrintable(step));
        QVERIFY(settled(&w));
        // The slim form whole in the window: no scroll bar, and the status
        // line at the bottom of the window, over no blank band.
        const auto whole = [&] {
            return !w.isMaximized() && w.size() == slimStart && !area->verticalScrollBar()->isVisible() &&
                   !area->horizontalScrollBar()->isVisible() &&
                   statusLine->mapTo(&w, QPoint(0, statusLine->height())).y() == w.height();
        };
        (void)QTest::qWaitFor(whole, kWindowManagerWaitMs);
        const QRect slim = frameOnScreen(&w);
        saveScreen(QStringLiteral("slim-from-maximized-%1").arg(attempt));
        qInfo().noquote() << step << "slim at" << rectText(slim) << "maximized:" << w.isMaximized()
                          << "status line ends at" << statusLine->mapTo(&w, QPoint(0, statusLine->height())).y() << "of"
                          << w.height();
        QVERIFY2(!w.isMaximized(), qPrintable(QStringLiteral("%1: still maximized").arg(step)));
        QVERIFY2(w.size() == slimStart, qPrintable(QStringLiteral("%1: %2, a start in the slim view gives %3")
                                                       .arg(step, sizeText(w.size()), sizeText(slimStart))));
        QVERIFY2(whole(), qPrintable(QStringLiteral("%1: the status line ends at %2 of %3, the form in %4")
                                         .arg(step)
                                         .arg(statusLine->mapTo(&w, QPoint(0, statusLine->height())).y())
                                         .arg(w.height())
                                         .arg(sizeText(area->viewport()->size()))));
        QVERIFY2(availableArea().contains(slim), qPrintable(rectText(slim)));
        if (attempt == 1)
            firstSlim = slim;
        QVERIFY2(slim == firstSlim,
                 qPrintable(
                     QStringLiteral("%1: at %2, the first time at %3").arg(step, rectText(slim), rectText(firstSlim))));

        QVERIFY(ready());
        QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
        QVERIFY2(!slimAction->isChecked() && tabs->isVisible(), qPrintable(step));
        QVERIFY(settled(&w));
        (void)QTest::qWaitFor([&] { return w.size() == extendedStart; }, kWindowManagerWaitMs);
        QVERIFY2(!w.isMaximized() && w.size() == extendedStart,
                 qPrintable(QStringLiteral("%1: the extended view back at %2, a start gives %3")
                                .arg(step, sizeText(w.size()), sizeText(extendedStart))));
        QVERIFY2(availableArea().contains(frameOnScreen(&w)), qPrintable(rectText(frameOnScreen(&w))));
    }
}

// The form as the window shows it at the default size: no scroll bar of the
// window on any tab, nor in the chat with a conversation open, its party's
// presence message long or short, many messages, a list of conversations.
void TestSessionWindowShape::formFitsTheDefaultWindow()
{
    StartedWindow s;
    QVERIFY(s.start(false, true));
    MPGui &w = *s.w;
    auto *area = child<QScrollArea>(w, QStringLiteral("formScrollArea"));
    const auto fits = [&](const QString &step) {
        QVERIFY(settled(&w));
        // The form and the window lay themselves out in the turns of the
        // event loop that follow (a busy one may take a while).
        const auto scrolls = [area] {
            return area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible();
        };
        if (!QTest::qWaitFor([&] { return !scrolls(); }, kWindowManagerWaitMs)) {
            const bool vertical = area->verticalScrollBar()->isVisible();
            const bool horizontal = area->horizontalScrollBar()->isVisible();
            saveScreen(QStringLiteral("scrolled-%1").arg(step));
            addFault(QStringLiteral("%1: the window scrolls (%2%3), the form %4 in %5")
                         .arg(step, vertical ? "up and down" : "", horizontal ? " sideways" : "",
                              sizeText(area->widget()->size()), sizeText(area->viewport()->size())));
        }
        // The dial field and the status line are in sight.
        for (const char *name : {"wdgStatusLine", "edtCallerNumber"}) {
            QWidget *part = child<QWidget>(w, QLatin1String(name));
            if (part->visibleRegion().boundingRect() != part->rect())
                addFault(QStringLiteral("%1: %2 not wholly in sight").arg(step, QLatin1String(name)));
        }
    };
    m_faults.clear();

    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
            continue;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        QTRY_COMPARE(tabs->currentIndex(), i);
        fits(QStringLiteral("tab %1").arg(tabs->tabText(i)));
    }

    // A colleague with a presence message ("In ufficio") writes; his
    // conversation opened.
    QVERIFY(s.f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), QStringLiteral("Ciao, mi richiami?")));
    auto *chats = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
    QTRY_VERIFY(chats->chatFor(QStringLiteral("202")));
    tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("chatTabWidget")));
    fits(QStringLiteral("chat, a conversation waiting"));
    wdgChat *chat = chats->chatFor(QStringLiteral("202"));
    QListWidgetItem *item = chats->getChatSession(chat)->item;
    QListWidget *list = item->listWidget();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QTRY_VERIFY(chat->isVisible());
    QTRY_COMPARE(chat->presenceMessage(), QStringLiteral("In ufficio"));
    const auto inSight = [&](const QString &step) {
        fits(step);
        auto *field = child<QWidget>(*chat, QStringLiteral("txtChat"));
        if (field->visibleRegion().boundingRect() != field->rect())
            addFault(QStringLiteral("%1: the message field not wholly in sight").arg(step));
    };
    inSight(QStringLiteral("chat, conversation with a presence message"));
    saveScreen(QStringLiteral("chat-presence-message"));

    // A presence message over several lines.
    QVERIFY(s.f.sim
                ->executeControl(QStringLiteral("presence 202 2 In riunione con il cliente fino alle 17, poi in "
                                                "trasferta a Milano per tutta la settimana prossima: scrivetemi qui"))
                .startsWith(QLatin1String("OK")));
    QTRY_VERIFY(chat->presenceMessage().startsWith(QLatin1String("In riunione")));
    inSight(QStringLiteral("chat, a long presence message"));
    saveScreen(QStringLiteral("chat-long-presence-message"));

    // Many messages, and a second conversation in the list.
    const int before = chat->messageCount();
    for (int i = 0; i < 12; ++i)
        QVERIFY(s.f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"),
                                  QStringLiteral("Messaggio numero %1 di una lunga conversazione").arg(i + 1)));
    QTRY_COMPARE(chat->messageCount(), before + 12);
    QVERIFY(s.f.sim->sendChat(QStringLiteral("203"), QStringLiteral("201"), QStringLiteral("Buongiorno")));
    QTRY_VERIFY(chats->chatFor(QStringLiteral("203")));
    inSight(QStringLiteral("chat, many messages and two conversations"));

    QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("%1 faults of the form's fit").arg(m_faults.size())));
}

// A colleague whose presence message takes more than a line writes, and the
// user answers by typing: at the window's default size the conversation in
// the chat tab shows at least three messages whole, the presence message on
// one line, elided, whole in its tool tip; so does the conversation in a
// window of its own as it opens.
void TestSessionWindowShape::conversationShowsItsMessages()
{
    StartedWindow s;
    QVERIFY(s.start(false, true));
    MPGui &w = *s.w;
    qInfo().noquote() << "the window at its default size:" << sizeText(w.size());
    const QString away = QStringLiteral("In riunione con il cliente fino alle 17, poi in trasferta a Milano per "
                                        "tutta la settimana prossima: scrivetemi qui in chat");
    QVERIFY(s.f.sim->executeControl(QStringLiteral("presence 202 2 ") + away).startsWith(QLatin1String("OK")));
    QVERIFY(s.f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), QStringLiteral("Ciao, mi richiami?")));
    auto *chats = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
    QTRY_VERIFY(chats->chatFor(QStringLiteral("202")));
    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    QTest::mouseClick(
        tabs->tabBar(), Qt::LeftButton, {},
        tabs->tabBar()->tabRect(tabs->indexOf(child<QWidget>(w, QStringLiteral("chatTabWidget")))).center());
    wdgChat *chat = chats->chatFor(QStringLiteral("202"));
    QListWidgetItem *item = chats->getChatSession(chat)->item;
    QListWidget *contacts = item->listWidget();
    QTest::mouseClick(contacts->viewport(), Qt::LeftButton, {}, contacts->visualItemRect(item).center());
    QTRY_VERIFY(chat->isVisible());
    QTRY_COMPARE(chat->presenceMessage(), away);

    // Two answers typed (the simulated colleague answers each), then two
    // more messages of the colleague.
    const auto holds = [chat](const QString &text) {
        for (wdgChatMsg *bubble : chat->bubbles()) {
            if (bubble->getMessage() == text)
                return true;
        }
        return false;
    };
    auto *field = child<QLineEdit>(*chat, QStringLiteral("txtChat"));
    for (const QString &answer : {QStringLiteral("Certo, tra cinque minuti"), QStringLiteral("Ti chiamo io")}) {
        field->setFocus();
        QTest::keyClicks(field, answer);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(holds(answer));
        QTRY_VERIFY(holds(QStringLiteral("Ciao! Ho ricevuto: \"%1\"").arg(answer)));
    }
    // The newest three take a line each.
    for (const QString &text : {QStringLiteral("Perfetto"), QStringLiteral("A dopo")}) {
        QVERIFY(s.f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), text));
        QTRY_VERIFY(holds(text));
    }

    m_faults.clear();
    const auto look = [&](const QString &step) {
        if (!settled(chat->window()))
            addFault(QStringLiteral("%1: the window never settled").arg(step));
        QStringList seen;
        // The list lays itself out and scrolls to the newest in the turns of
        // the event loop that follow.
        (void)QTest::qWaitFor([&] { return wholeBubbles(chat, &(seen = QStringList())) >= 3; }, kWindowManagerWaitMs);
        const int whole = wholeBubbles(chat, &(seen = QStringList()));
        qInfo().noquote() << step << "shows" << whole << "messages whole:\n" + seen.join(QLatin1Char('\n'));
        saveScreen(step);
        if (whole < 3)
            addFault(QStringLiteral("%1: %2 messages whole, at least 3 expected").arg(step).arg(whole));
        // The presence message: one line, elided at its end, whole in the tool tip.
        auto *presence = child<QLabel>(*chat, QStringLiteral("lblStatusMsg"));
        const QString shown = testsupport::shownText(presence);
        const QFontMetrics fm = presence->fontMetrics();
        if (!presence->isVisible() || shown.contains(QLatin1Char('\n')) || !shown.endsWith(QChar(0x2026)) ||
            !away.startsWith(shown.chopped(1)) || fm.horizontalAdvance(shown) > presence->contentsRect().width() ||
            presence->contentsRect().height() >= 2 * fm.lineSpacing())
            addFault(QStringLiteral("%1: the presence message painted as \"%2\" in %3")
                         .arg(step, shown, sizeText(presence->contentsRect().size())));
        QTextDocument tip;
        tip.setHtml(presence->toolTip());
        if (tip.toPlainText() != away)
            addFault(QStringLiteral("%1: the presence message's tool tip reads \"%2\"").arg(step, tip.toPlainText()));
    };
    look(QStringLiteral("conversation in the chat tab"));

    // Detached by its button: a window of its own, at the size it opens with.
    QTest::mouseClick(child<QPushButton>(*chat, QStringLiteral("btDetach")), Qt::LeftButton);
    QTRY_VERIFY(chat->isDetached() && chat->isWindow() && chat->isVisible());
    qInfo().noquote() << "the conversation's own window opens at" << sizeText(chat->size());
    look(QStringLiteral("conversation in a window of its own"));

    QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("%1 faults of the conversation").arg(m_faults.size())));
}

void TestSessionWindowShape::lookAt(const QString &step, QWidget *window, QWidget *owner, QWidget *main)
{
    if (!settled(window)) {
        addFault(QStringLiteral("%1: never shown").arg(step));
        return;
    }
    // The window manager places, frames and stacks the window in its own
    // time: the checks are made again until they all hold, or for a while
    // (a busy machine's window manager may be slow to restack).
    QStringList faults;
    QElapsedTimer t;
    t.start();
    do {
        if (!faults.isEmpty())
            QTest::qWait(100);
        faults.clear();
        const QRect frame = frameOnScreen(window);
        const QRect mainFrame = frameOnScreen(main);
        const QRect ownerFrame = frameOnScreen(owner);
        if (!availableArea().contains(frame))
            faults << QStringLiteral("%1: at %2, not inside the screen's %3")
                          .arg(step, rectText(frame), rectText(availableArea()));
        // Centred on its owner, as far as the screen allows (a few pixels
        // for the frame the window manager gave it after it was placed).
        const QRect expected = centredOn(ownerFrame, frame.size(), availableArea());
        const QPoint off = frame.topLeft() - expected.topLeft();
        if (qAbs(off.x()) > 8 || qAbs(off.y()) > 8)
            faults << QStringLiteral("%1: at %2, centred on %3 it is at %4")
                          .arg(step, rectText(frame), rectText(ownerFrame), rectText(expected));
        if (!frame.intersects(mainFrame))
            faults << QStringLiteral("%1: at %2, away from the main window").arg(step, rectText(frame));
        // Painted above the main window, which stays on top.
        const double share = foreignShare(window, mainFrame);
        if (share > 0.05)
            faults << QStringLiteral("%1: under the main window (%2% of it shows another window)")
                          .arg(step)
                          .arg(qRound(share * 100));
    } while (!faults.isEmpty() && t.elapsed() < kWindowManagerWaitMs);
    saveScreen(step);
    for (const QString &fault : qAsConst(faults))
        addFault(fault);
}

void TestSessionWindowShape::secondaryWindowsOverTheWindow_data()
{
    QTest::addColumn<bool>("corner");
    QTest::addColumn<QString>("windows");
    // A few windows a row, each row with a window of its own: a failing
    // row waits a while for each window it finds wrong.
    for (const bool corner : {false, true}) {
        for (const char *windows : {"messages", "supervisor", "others"}) {
            QTest::addRow("window in the %s, %s", corner ? "bottom right corner" : "middle", windows)
                << corner << QString::fromLatin1(windows);
        }
    }
}

// With "Sempre in primo piano" on: the settings and text messages
// ("messages"), the supervisor panel and its add-member form ("supervisor"),
// the report, the call history's filter, the contact editor, the forward
// dialog and a conversation in a window of its own ("others").
void TestSessionWindowShape::secondaryWindowsOverTheWindow()
{
    QFETCH(bool, corner);
    QFETCH(QString, windows);
    m_faults.clear();
    // A check that fails while a modal dialog is open leaves no dialog behind
    // to hold the next row's clicks.
    const auto closeDialogs = qScopeGuard([] { closeModalDialogs(); });
    PhoneWindow p;
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    QVERIFY(p.start(0));
    MPGui &w = *p.w;
    QVERIFY(settled(&w));
    if (corner) {
        const QRect area = availableArea();
        w.move(area.right() - w.frameGeometry().width() + 1, area.bottom() - w.frameGeometry().height() + 1);
        QVERIFY(settled(&w));
    }
    const QString where = corner ? QStringLiteral("corner") : QStringLiteral("middle");

    // A text message written while the window does not stay on top yet:
    // once it does, the message stays above it where it was.
    QPointer<wdgSms> earlier;
    if (windows == QLatin1String("messages")) {
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("btnSendSMS")), Qt::LeftButton);
        QTRY_VERIFY(!w.directoryActions()->smsWindows().isEmpty());
        earlier = w.directoryActions()->smsWindows().first();
        QVERIFY(settled(earlier));
    }
    QVERIFY(testsupport::triggerAction(w, QStringLiteral("m_alwaysOnTopAction")));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(settled(&w));
    if (windows == QLatin1String("messages")) {
        QTRY_VERIFY(earlier && earlier->isVisible());
        lookAt(QStringLiteral("%1 text message written before").arg(where), earlier, &w, &w);
        earlier->close();

        // The settings (modal): looked at while they wait for an answer, and
        // closed whatever the look found (left open, they would hold the test).
        {
            bool seen = false;
            QTimer::singleShot(0, this, [&] {
                QDialog *dialog = nullptr;
                const auto close = qScopeGuard([&] {
                    if (dialog)
                        dialog->reject();
                    else
                        closeModalDialogs();
                });
                if (!QTest::qWaitFor(
                        [&] {
                            return (dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) != nullptr;
                        },
                        testsupport::kConditionWaitMs)) {
                    addFault(QStringLiteral("%1 settings: never shown").arg(where));
                    return;
                }
                lookAt(QStringLiteral("%1 settings").arg(where), dialog, &w, &w);
                seen = true;
            });
            QVERIFY(testsupport::triggerAction(w, QStringLiteral("settingsAction")));
            QVERIFY2(seen, qPrintable(m_faults.join(QLatin1String("; "))));
        }

        // A text message.
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("btnSendSMS")), Qt::LeftButton);
        QTRY_VERIFY(!w.directoryActions()->smsWindows().isEmpty());
        wdgSms *sms = w.directoryActions()->smsWindows().first();
        lookAt(QStringLiteral("%1 text message").arg(where), sms, &w, &w);
        sms->close();
    }

    if (windows == QLatin1String("supervisor")) {
        // The supervisor panel, and its form that adds a member to a queue.
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("btnSVP")), Qt::LeftButton);
        MspMainWidget *panel = w.supervisorPanelWidget();
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        lookAt(QStringLiteral("%1 supervisor panel").arg(where), panel, &w, &w);
        // The statistics' answer rebuilds the operators table: the form is
        // opened from the table it leaves.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->statsPending(), testsupport::kConditionWaitMs);
        QPushButton *add = nullptr;
        QTRY_VERIFY((add = [panel] {
            for (QPushButton *b : panel->findChildren<QPushButton *>(QStringLiteral("pbAdd"))) {
                if (b->isVisible())
                    return b;
            }
            return static_cast<QPushButton *>(nullptr);
        }()));
        QTest::mouseClick(add, Qt::LeftButton);
        QPointer<QWidget> form;
        QTRY_VERIFY((form = shownWindowNamed(QStringLiteral("wdgAddDynamicOperator"))));
        QCOMPARE(form->windowTitle(), QStringLiteral("Aggiungi Operatore"));
        lookAt(QStringLiteral("%1 add member").arg(where), form, panel, &w);
        QVERIFY2(form, "the form went with a rebuild of the operators table");
        form->close();
        QTRY_VERIFY(!form || !form->isVisible());
        panel->close();
    }

    if (windows == QLatin1String("others")) {
        // The call-centre report.
        QAction *report = child<QAction>(w, QStringLiteral("reportAction"));
        QTRY_VERIFY(report->isEnabled());
        report->trigger();
        QWidget *reportDialog = nullptr;
        QTRY_VERIFY((reportDialog = QApplication::activeModalWidget()));
        QCOMPARE(reportDialog->objectName(), QStringLiteral("dlgReportThreshold"));
        lookAt(QStringLiteral("%1 report").arg(where), reportDialog, &w, &w);
        qobject_cast<QDialog *>(reportDialog)->reject();
        QTRY_VERIFY(!QApplication::activeModalWidget());

        // The call history's filter.
        auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
        tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("cdrTabWidget")));
        QTRY_VERIFY(w.findChild<QPushButton *>(QStringLiteral("cdrFilterButton")));
        auto *filterButton = child<QPushButton>(w, QStringLiteral("cdrFilterButton"));
        QTRY_VERIFY(filterButton->isVisible());
        QTest::mouseClick(filterButton, Qt::LeftButton);
        QWidget *filter = nullptr;
        QTRY_VERIFY((filter = shownWindowNamed(QStringLiteral("wdgCdrFilter"))));
        lookAt(QStringLiteral("%1 call history filter").arg(where), filter, &w, &w);
        filter->close();

        // The contact editor and the forward dialog (run by the prompts).
        tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("contactsTabWidget")));
        QTRY_VERIFY(w.findChild<QPushButton *>(QStringLiteral("btnAddContact")));
        for (const char *button : {"btnAddContact", "btnRedirect"}) {
            auto *opener = child<QPushButton>(w, QLatin1String(button));
            QTRY_VERIFY(opener->isVisible() && opener->isEnabled());
            bool seen = false;
            p.prompts.dialogNext([&](QDialog *dialog) {
                lookAt(QStringLiteral("%1 %2").arg(where, dialog->objectName()), dialog, &w, &w);
                seen = true;
            });
            QTest::mouseClick(opener, Qt::LeftButton);
            QTRY_VERIFY(seen);
        }

        // A conversation in a window of its own.
        QVERIFY(p.f.sim->sendChat(QStringLiteral("202"), QStringLiteral("201"), QStringLiteral("Ciao")));
        auto *chats = widgetOf<wdgChatPanel>(w, QStringLiteral("chatPanel"));
        QTRY_VERIFY(chats->chatFor(QStringLiteral("202")));
        tabs->setCurrentWidget(child<QWidget>(w, QStringLiteral("chatTabWidget")));
        wdgChat *chat = chats->chatFor(QStringLiteral("202"));
        QListWidgetItem *item = chats->getChatSession(chat)->item;
        QListWidget *list = item->listWidget();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QTRY_VERIFY(chat->isVisible());
        QTest::mouseClick(child<QPushButton>(*chat, QStringLiteral("btDetach")), Qt::LeftButton);
        QTRY_VERIFY(chat->isWindow() && chat->isVisible());
        lookAt(QStringLiteral("%1 conversation window").arg(where), chat, &w, &w);
        chat->close();
    }

    QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("%1 faults of the secondary windows").arg(m_faults.size())));
}

// The call history's filter, opened by its button on the window's call
// history: the user clicks on the window beside it, and the window manager
// raises and activates the window, as it does at a click on it. The filter
// stays above the window, painted whole, each time. Closed, it opens again
// from its button, above the window.
void TestSessionWindowShape::historyFilterStaysAboveTheWindow()
{
    PhoneWindow p;
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    QVERIFY(p.start(0));
    MPGui &w = *p.w;
    QVERIFY(settled(&w));
    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    QTest::mouseClick(
        tabs->tabBar(), Qt::LeftButton, {},
        tabs->tabBar()->tabRect(tabs->indexOf(child<QWidget>(w, QStringLiteral("cdrTabWidget")))).center());
    QTRY_VERIFY(w.findChild<QPushButton *>(QStringLiteral("cdrFilterButton")));
    auto *filterButton = child<QPushButton>(w, QStringLiteral("cdrFilterButton"));
    QTRY_VERIFY(filterButton->isVisible() && filterButton->isEnabled());
    auto *statusLine = child<QWidget>(w, QStringLiteral("wdgStatusLine"));
    for (int opening = 1; opening <= 2; ++opening) {
        QTest::mouseClick(filterButton, Qt::LeftButton);
        QWidget *filter = nullptr;
        QTRY_VERIFY((filter = shownWindowNamed(QStringLiteral("wdgCdrFilter"))));
        QCOMPARE(filter->windowTitle(), QStringLiteral("Filtro Registro Chiamate"));
        QVERIFY(settled(filter));
        for (int click = 1; click <= 2; ++click) {
            const QString step = QStringLiteral("opening %1, click %2 on the window").arg(opening).arg(click);
            // Beside the filter: the status line's left end.
            QTest::mouseClick(statusLine, Qt::LeftButton, {}, QPoint(4, statusLine->height() / 2));
            w.raise();
            w.activateWindow();
            // The window manager has answered: the window is its active one.
            const WId main = w.windowHandle()->winId();
            QTRY_VERIFY_WITH_TIMEOUT(rootWindowList("_NET_ACTIVE_WINDOW").value(0) == main, kWindowManagerWaitMs);
            QTRY_VERIFY(w.isActiveWindow());
            const WId own = filter->windowHandle()->winId();
            const auto stacked = [&] {
                const QList<WId> order = rootWindowList("_NET_CLIENT_LIST_STACKING"); // bottom first
                return order.indexOf(own) > order.indexOf(main) && order.indexOf(main) >= 0;
            };
            (void)QTest::qWaitFor(stacked, kWindowManagerWaitMs);
            (void)QTest::qWaitFor([&] { return foreignShare(filter, frameOnScreen(filter)) < 0.05; },
                                  kWindowManagerWaitMs);
            saveScreen(QStringLiteral("history filter %1").arg(step));
            QVERIFY2(filter->isVisible(), qPrintable(step));
            QVERIFY2(stacked(), qPrintable(QStringLiteral("%1: the filter is stacked under the window").arg(step)));
            const double share = foreignShare(filter, frameOnScreen(filter));
            QVERIFY2(
                share < 0.05,
                qPrintable(
                    QStringLiteral("%1: %2% of the filter shows another window").arg(step).arg(qRound(share * 100))));
        }
        filter->close();
        QTRY_VERIFY(filterButton->isEnabled());
    }
}

DESKLINE_TEST_MAIN(TestSessionWindowShape)
#include "tst_session_windowshape.moc"
