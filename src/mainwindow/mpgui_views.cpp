// How the main window shows its state outside its widgets and how the user
// reshapes it: window and tray icon, tray, window state, always on top and
// transparency, slim and extended mode, panels, background, tab blinking,
// copy-to-call and the dial field's completer.
#include "mpgui.h"

#include "base/globallogger.h"
#include "calls/callmodel.h"
#include "callsview/calllines.h"
#include "callsview/rapidcall.h"
#include "ctilib.h"
#include "directoryview/directorypanel.h"
#include "formscrollarea.h"
#include "framework/promptservice.h"
#include "framework/qdapplication.h"
#include "messagingview/messagingpanel.h"
#include "phone/phonebackends.h"
#include "settings/msettings.h"
#include "settingsview/msettingsdialog.h"
#include "widgets/keyboardhome.h"
#include "widgets/mpguiassets.h"
#include "windowplacement.h"
#include "windowrules.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCompleter>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

namespace
{
QString readStyleSheet(const QString &resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Shows the icon on a tab when it is not shown already. Through the tab bar:
// the tab widget's own setter lays itself out again and repaints the whole
// page under the tabs (the lists with all their rows), which a notification
// blinking on a tab did every 750 ms for as long as nobody opened the tab.
void showTabIcon(QTabWidget *tabs, int index, const QIcon &icon)
{
    QTabBar *bar = tabs->tabBar();
    if (bar->tabIcon(index).cacheKey() != icon.cacheKey())
        bar->setTabIcon(index, icon);
}

// One step of the notification blink on the tab of `page`: while a notice is
// pending and the tab is not the open one, the tab alternates between the
// notice and its own icon, the notice first; otherwise it shows its own icon.
// `noticeShown` carries the alternation from one step to the next.
void blinkTab(QTabWidget *tabs, QWidget *page, bool pending, bool &noticeShown, const QIcon &own, const QIcon &notice)
{
    const int index = tabs->indexOf(page);
    if (index < 0)
        return;
    if (pending && tabs->currentWidget() != page) {
        noticeShown = !noticeShown;
        showTabIcon(tabs, index, noticeShown ? notice : own);
    } else {
        noticeShown = false;
        showTabIcon(tabs, index, own);
    }
}
} // namespace

void MPGui::setIcon(const QIcon &icon, bool decorate)
{
    currentIconValue = icon;
    QIcon shown = icon;
    if (decorate && (tabNotifications & 2)) {
        QImage image(500, 500, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(image.rect(), Qt::transparent);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QPixmap base = icon.pixmap(380, 380).scaled(380, 380, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap(QRect(5, 5, 380, 380), base);
        const QPixmap badge =
            icons.chatNotifyTrayIcon.pixmap(280, 280).scaled(280, 280, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap(QRect(216, 216, 280, 280), badge);
        painter.end();
        shown = QIcon(QPixmap::fromImage(image));
    }
    if (trayIcon)
        trayIcon->setIcon(shown);
    setWindowIcon(shown);
}

void MPGui::updateTrayIcon()
{
    updateTrayIconToolTip();
    WindowRules::TrayState state;
    state.dnd = messaging && messaging->isDndActive();
    state.forward = messaging && messaging->isUfwdActive();
    state.allQueuesPaused = queuesPausedAll;
    state.someQueuesPaused = queuesPausedSome;
    state.mode = appMode;
    state.ctiConnected = ctiLib && ctiLib->isConnected();
    state.engineExists = phones && phones->engine();
    state.sipRegistered = phones && phones->isSipRegistered();
    const WindowRules::TrayLook look =
        WindowRules::trayLook(trayIcon ? trayIcon->toolTip() : QString(), state, windowTitleText);
    if (trayIcon)
        trayIcon->setToolTip(look.toolTip);
    switch (look.icon) {
    case WindowRules::TrayIcon::Dnd:
        setIcon(icons.dndOnIcon, true);
        break;
    case WindowRules::TrayIcon::Paused:
        setIcon(icons.pauseIcon, true);
        break;
    case WindowRules::TrayIcon::Forward:
        setIcon(icons.redirectOnIcon, true);
        break;
    case WindowRules::TrayIcon::Registered:
        setIcon(icons.mctiRegisteredIcon, true);
        break;
    case WindowRules::TrayIcon::Unregistered:
        setIcon(icons.mctiUnregisteredIcon, true);
        break;
    case WindowRules::TrayIcon::DisconnectedSoftphone:
        setIcon(icons.mctiDisconnectedSoftphoneIcon, true);
        break;
    case WindowRules::TrayIcon::Disconnected:
        setIcon(icons.mctiDisconnectedIcon, true);
        break;
    }
}

void MPGui::showNotice(const QString &text, QSystemTrayIcon::MessageIcon icon, int msecs)
{
    if (!trayIcon)
        return;
    if (prompts().isSystemTrayAvailable()) {
        prompts().showTrayMessage(trayIcon, MSETTINGS::getLongApplicationName(), text, icon, msecs);
        return;
    }
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "no system tray: the notice is a balloon";
    // On a turn of the event loop of its own: a notice comes at the end of
    // other work (the log-in's), and a balloon is a window to make and show.
    // It waits for the turn after the next one, when what that work queued
    // (the window's repaint among it) is done.
    QMetaObject::invokeMethod(
        this,
        [this, text, msecs] {
            QMetaObject::invokeMethod(
                this, [this, text, msecs] { openBalloon(text, Balloon::NoticeBaloonInfo(text, msecs)); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void MPGui::updateTrayIconToolTip()
{
    if (!trayIcon)
        return;
    WindowRules::TrayState state;
    state.dnd = messaging && messaging->isDndActive();
    state.forward = messaging && messaging->isUfwdActive();
    state.allQueuesPaused = queuesPausedAll;
    state.someQueuesPaused = queuesPausedSome;
    trayIcon->setToolTip(WindowRules::toolTipWithSuffixes(trayIcon->toolTip(), state));
}

void MPGui::updateWindowTitle()
{
    const bool forward = messaging && messaging->isUfwdActive();
    const bool dnd = messaging && messaging->isDndActive();
    setWindowTitle(WindowRules::windowTitle(windowTitle(), forward, btnRedirect->toolTip(), dnd));
}

void MPGui::setQueuePauseState(bool all, bool some)
{
    queuesPausedAll = all;
    queuesPausedSome = some;
    updateTrayIcon();
}

void MPGui::setTabNotification(int bit, bool on)
{
    if (on) {
        tabNotifications |= bit;
        if (!tabAnimTimer.isActive()) {
            setIcon(currentIconValue, true);
            tabAnimTimer.start();
        }
    } else {
        tabNotifications &= ~bit;
    }
}

void MPGui::bringToFront(QWidget *w)
{
    w->show();
    w->showNormal();
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    w->setWindowState(w->windowState() | Qt::WindowActive);
}

void MPGui::putOnTop()
{
    bringToFront(this);
}

void MPGui::putWindowOnTop(QWidget *w)
{
    if (w)
        bringToFront(w);
}

void MPGui::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void MPGui::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void MPGui::onVimpairedViewRequested(bool on)
{
    if (settingsStore)
        settingsStore->setVisuallyImpaired(on);
    WindowRules::ViewMetrics metrics = WindowRules::normalMetrics();
    QString sheet;
    if (on) {
        QScreen *screen = QGuiApplication::primaryScreen();
        metrics = WindowRules::largeFontMetrics(screen ? screen->geometry().width() : 0);
        sheet = WindowRules::fillLargeFontSheet(readStyleSheet(QStringLiteral(":/qss/viStyle.qss")), metrics);
    } else {
        sheet = readStyleSheet(QStringLiteral(":/qss/normalStyle.qss"));
    }
    setStyleSheet(sheet);
    // The form sizes a few widgets for the normal fonts; the large fonts need
    // them free. The call lines' area is as tall as its four line buttons: in
    // the large fonts the buttons grow with the line shown beside them.
    QList<QWidget *> fitted = {
        wdgStatusLine, edtCallerNumber->parentWidget(), btnSendSMS, wdgLines, btnLine1, btnLine2, btnLine3, btnLine4};
    for (QLabel *label : wdgStatusLine->findChildren<QLabel *>())
        fitted << label;
    formFit.apply(fitted, btnSendSMS, on);
    // A line's texts take the larger fonts too.
    if (calls)
        calls->keepRoomForLines();
    listSearchHeight = metrics.searchHeight;
    largeFontLists = on;
    if (directory)
        directory->setListRowHeight(on ? metrics.rowHeight : DirectoryPanel::NormalRowHeight);
    fitListsToView();
    edtCallerNumber->setMinimumHeight(metrics.numberHeight);
    edtCallerNumber->setMaximumHeight(metrics.numberHeight);
    // The tabs' names grow with the font: the window widens to show them all.
    tabContactsWidget->tabBar()->ensurePolished();
    adjustWindowToTabbarWidth();

    // The larger fonts need more height than the mode's least: the window
    // grows, as far as the screen allows, so that the profile picture and
    // the texts are shown whole; back to the normal view the mode's least
    // height holds again.
    placeWindow(QRect(pos(), size()));
}

int MPGui::menuBarHeight() const
{
    const QWidget *menu = menuWidget();
    return menu && !menu->isHidden() ? menu->sizeHint().height() : 0;
}

QSize MPGui::leastWindowSize() const
{
    const int mode = slimMode ? WindowRules::SlimMinimumHeight : WindowRules::ExtendedMinimumHeight;
    if (!formScrollArea)
        return QSize(0, mode);
    const QSize form = formScrollArea->formLeastSize();
    if (!largeFontLists && !slimMode)
        return QSize(form.width(), mode);
    // The large fonts ask for the whole form, unsqueezed; so does the slim
    // view, whose form has no lists to give way.
    return QSize(form.width(), qMax(mode, formScrollArea->sizeHint().height() + menuBarHeight()));
}

QMargins MPGui::windowFrameMargins() const
{
    // The window system's account of the frame, read again after each of
    // its moves and sizes of the window (the widget's own copy is renewed
    // only when the widget hears of one).
    if (const QWindow *handle = windowHandle())
        return handle->frameMargins();
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QMargins MPGui::placementFrame()
{
    const QMargins frame = windowFrameMargins();
    if (frame.isNull() || isMinimized())
        return frame;
    if (isMaximized()) {
        maximizedFrame = frame;
        return frame;
    }
    // Out of the maximized state, the window system may tell the maximized
    // window's frame for a while (it announces the normal state before it
    // frames the window anew): the window gets back the frame it had, and
    // is placed by it.
    if (frame == maximizedFrame && !normalFrame.isNull())
        return normalFrame;
    normalFrame = frame;
    return frame;
}

void MPGui::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The window manager framed the window after it was placed: its frame
    // keeps to the screen as well. Otherwise a place the placement did not
    // ask for (the user's) is the one to keep.
    if (formScrollArea && isVisible() && !isMinimized() && !normalStateWait.isWaiting() &&
        placementFrame() != placedFrame)
        placeAgain();
    else if (placedGeometry.isValid()) {
        if (pos() == placedGeometry.topLeft())
            positionPending = false;
        else if (!positionPending)
            placedGeometry.moveTopLeft(pos());
    }
}

void MPGui::placeAgain()
{
    placeWindow(placedGeometry.isValid() ? placedGeometry : QRect(pos(), size()));
}

void MPGui::placeWindow(const QRect &wanted)
{
    WindowPlacement::Input in;
    in.wanted = wanted;
    in.preferred = size();
    in.least = leastWindowSize();
    placedLeast = in.least;
    in.frame = placementFrame();
    placedFrame = in.frame;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        in.screens.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            in.screens.append(screen->availableGeometry());
    }
    // A second round when the first size made the form scroll up and down:
    // its scroll bar widened the window beside the place found for it; and
    // one when the screen is narrower than a form that is shown whole (slim
    // view, large fonts): it scrolls sideways, and its scroll bar below it
    // takes height of the window.
    bool barBelow = false;
    for (int round = 0; round < 3; ++round) {
        const WindowPlacement::Result placed = WindowPlacement::place(in);
        if (formScrollArea) {
            // The form's least width as far as the screen holds it, with its
            // vertical scroll bar while it scrolls up and down, and always
            // where the screen is lower than the least height asked for: the
            // form may then outgrow the window's height at any time, and the
            // window keeps its width.
            formScrollArea->setLeastWidth(placed.room.isValid() ? placed.room.width() : QWIDGETSIZE_MAX,
                                          placed.least.height() < in.least.height());
            formScrollArea->setWindowFollowsForm(slimMode);
            if (layout())
                layout()->activate();
        }
        setMinimumHeight(placed.least.height());
        if (isMaximized() || isMinimized())
            return;
        placedGeometry = QRect(placed.position, placed.size);
        sizePending = placed.size != size();
        positionPending = placed.position != pos();
        placeFrame(placed.position, placed.size, in.frame);
        if (layout())
            layout()->activate();
        if (!barBelow && formScrollArea && (slimMode || largeFontLists) &&
            placed.size.width() < formScrollArea->formLeastSize().width()) {
            barBelow = true;
            in.least.setHeight(in.least.height() + formScrollArea->horizontalScrollBar()->sizeHint().height());
            in.wanted = placedGeometry;
            in.wanted.setHeight(qMax(in.wanted.height(), in.least.height()));
            continue;
        }
        if (minimumWidth() <= placed.size.width())
            return;
        in.least.setWidth(minimumWidth());
        in.wanted = placedGeometry;
    }
}

void MPGui::placeFrame(const QPoint &position, const QSize &size, const QMargins &frame)
{
    if (!testAttribute(Qt::WA_WState_Created) || !windowHandle()) {
        // Not on screen yet: the window system puts the frame's corner
        // where it is asked, whatever frame it gives the window.
        resize(size);
        move(position);
        return;
    }
    // The client area that puts the frame the placement went by at
    // `position`. Moved by its frame's corner, the window would be turned
    // into its client area by the widget's own copy of the frame, renewed
    // only as the window system moves or sizes the window: just out of the
    // maximized state that is still the maximized window's frame, and the
    // window would land a border's width beside its place.
    setGeometry(QRect(position + QPoint(frame.left(), frame.top()), size));
}

void MPGui::fitListsToView()
{
    // Nothing to do before the view was first chosen: the form's sizes hold.
    if (listSearchHeight <= 0)
        return;
    // The search boxes and lists of the pages built so far.
    for (QWidget *box : {static_cast<QWidget *>(txtExtSearch), static_cast<QWidget *>(txtContactsSearch),
                         static_cast<QWidget *>(txtCdrSearch)}) {
        if (!box)
            continue;
        box->setMinimumHeight(listSearchHeight);
        box->setMaximumHeight(listSearchHeight);
    }
    if (directory)
        directory->fitHeadersToFont();
    const struct {
        QAbstractItemView *view;
        int large;
        int normal;
    } views[] = {{tvExtensions, 32, 26}, {tvFavourites, 32, 26}, {tvContacts, 34, 28}, {tvCdr, 38, 30}};
    for (const auto &v : views) {
        if (!v.view)
            continue;
        const int side = largeFontLists ? v.large : v.normal;
        v.view->setIconSize(QSize(side, side));
        v.view->viewport()->update();
    }
}

void MPGui::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        backFromTray();
}

void MPGui::onSystemTrayMessageClicked()
{
    // The chat remembers the conversation it last announced in the tray; a
    // click on that message brings the window (out of the tray, if it is
    // there) and the conversation to the front. Other tray messages open
    // nothing.
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "tray message clicked";
    if (!messaging || !messaging->onTrayMessageClicked())
        return;
    if (minimizeAction && !minimizeAction->isEnabled())
        backFromTray();
    else
        bringToFront(this);
}

void MPGui::moveToTray()
{
    if (!restoreAction || restoreAction->isEnabled())
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "moving to tray";
    minimizeAction->setEnabled(false);
    restoreAction->setEnabled(true);
    maximizedBeforeTray = isMaximized();
    showMinimized();
}

void MPGui::backFromTray()
{
    if (!minimizeAction || minimizeAction->isEnabled())
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "back from tray";
    restoreAction->setEnabled(false);
    minimizeAction->setEnabled(true);
    bringToFront(this);
    if (maximizedBeforeTray)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MPGui::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        emit sigWindowStateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState());
}

void MPGui::onWindowStateChanged(Qt::WindowStates oldState)
{
    logLine(UNQL::LOG_DBG_ALL) << Q_FUNC_INFO << "window state changed:" << int(oldState) << int(windowState());
    const Qt::WindowStates now = windowState() & ~Qt::WindowActive;
    if ((oldState & Qt::WindowMinimized) && now == Qt::WindowNoState) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "restoring window";
        backFromTray();
    } else if (!(oldState & Qt::WindowMinimized) && (now & Qt::WindowMinimized)) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "minimizing window";
        moveToTray();
    }
}

void MPGui::closeEvent(QCloseEvent *event)
{
    if (QdApplication::ShutdownInProgress) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "OS shutdown";
        // A log-out does not cut a softphone call in progress: the close is
        // refused and the program goes on.
        if (appMode == MSETTINGS::AppModeSoftphone && phones && phones->engine() && callsModel &&
            callsModel->hasActiveLines()) {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "active softphone call: not closing";
            event->ignore();
            return;
        }
        quitApplication(false, false);
        event->accept();
        return;
    }
    if (quitApplication(false, true))
        event->accept();
    else
        event->ignore();
}

void MPGui::onAlwaysOnTopRequested(bool on)
{
    transparencyMenu->setEnabled(on);
    if (on) {
        setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    } else {
        setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
        setTransparency(1.0);
    }
    show();
}

void MPGui::setTransparency(double opacity)
{
    setWindowOpacity(opacity);
    const QList<QAction *> actions = {m_Layered_0_Action, m_Layered_20_Action, m_Layered_40_Action, m_Layered_60_Action,
                                      m_Layered_80_Action};
    QAction *match = nullptr;
    for (QAction *action : actions)
        if (qFuzzyCompare(action->data().toDouble(), opacity))
            match = action;
    if (!match)
        return;
    for (QAction *action : actions) {
        action->setChecked(action == match);
    }
}

void MPGui::onTransparencyChangeRequest()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        setTransparency(action->data().toDouble());
}

void MPGui::onSlimModeSelected()
{
    const QPoint position = pos();
    // The extended view's size comes back with the view.
    if (extendedMode && isVisible() && !isMaximized() && !isMinimized())
        extendedSize = size();
    slimMode = true;
    extendedMode = false;
    m_actionExtendedMode->setEnabled(true);
    m_actionExtendedMode->setChecked(false);
    m_actionsSlimMode->setEnabled(false);
    m_actionsSlimMode->setChecked(true);
    if (settingsDialog)
        settingsStore->setSlimMode(true);
    tabContactsWidget->hide();
    gridLayout_7->removeWidget(tabContactsWidget);
    setMinimumHeight(WindowRules::SlimMinimumHeight);
    slimWidthBeforeGrowth = 0;
    fitWindowToView(position);
    keyboardHome->viewChanged();
}

void MPGui::onExtendedModeSelected()
{
    const QPoint position = pos();
    extendedMode = true;
    slimMode = false;
    m_actionExtendedMode->setEnabled(false);
    m_actionExtendedMode->setChecked(true);
    m_actionsSlimMode->setEnabled(true);
    m_actionsSlimMode->setChecked(false);
    if (settingsDialog)
        settingsStore->setSlimMode(false);
    gridLayout_7->addWidget(tabContactsWidget, 5, 0, 1, 3);
    tabContactsWidget->show();
    slimWidthBeforeGrowth = 0;
    // At the size it had when the window left it, or the size a start
    // gives the first time.
    fitWindowToView(position, extendedSize);
    keyboardHome->viewChanged();
}

void MPGui::measureForm()
{
    // Before the window is first shown, a widget has not taken its style
    // sheet's fonts yet, and a layout does not hear of a change of its
    // widgets' sizes (the texts set since it was built): measured then, the
    // form would ask for the room of the application's font and of its
    // sample texts. Later, the window's layout hears of the form's change
    // only in the next turn of the event loop.
    for (QWidget *widget : centralwidget->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(this))
            continue;
        widget->ensurePolished();
        widget->updateGeometry();
    }
    for (QLayout *layout : centralwidget->findChildren<QLayout *>())
        layout->invalidate();
    formScrollArea->updateGeometry();
    if (layout())
        layout()->invalidate();
}

void MPGui::takeFormSize()
{
    // The form's size in the view, measured now (the window would hear of
    // the form's change only in a later turn of the event loop, after it
    // took the size of the view before).
    measureForm();
    centralwidget->adjustSize();
    const auto adjust = [this] {
        adjustSize();
        // adjustSize() holds a window to two thirds of the screen's height,
        // below what the form may ask for (the chat's room for its messages
        // among it).
        const int wanted = sizeHint().height();
        if (height() < wanted)
            resize(width(), wanted);
    };
    adjust();
    // The form may have scrolled in the window's size before, with room for
    // its scroll bar beside it: that room goes with the new size.
    if (layout())
        layout()->activate();
    adjust();
}

void MPGui::keepSlimFormWhole()
{
    if (!slimMode || !formScrollArea || !isVisible() || isMaximized() || isMinimized() || !placedGeometry.isValid() ||
        normalStateWait.isWaiting())
        return;
    const QSize least = leastWindowSize();
    if (least == placedLeast)
        return;
    // As high as the form first: a form that does not fit scrolls, and asks
    // for room for its scroll bar beside it.
    if (height() < least.height())
        resize(width(), least.height());
    QSize wanted = size();
    if (least.width() > width()) {
        // The form grows the window: the width it had comes back once the
        // form asks for less again.
        if (slimWidthBeforeGrowth == 0)
            slimWidthBeforeGrowth = width();
    } else if (slimWidthBeforeGrowth > 0 && width() > slimWidthBeforeGrowth) {
        wanted.setWidth(qMax(slimWidthBeforeGrowth, least.width()));
        if (wanted.width() == slimWidthBeforeGrowth)
            slimWidthBeforeGrowth = 0;
    }
    placeWindow(QRect(pos(), wanted));
}

bool MPGui::event(QEvent *event)
{
    // The form's layout changed: the window's layout is asked again, after
    // the window grew with the form.
    if (event->type() == QEvent::LayoutRequest)
        keepSlimFormWhole();
    return QMainWindow::event(event);
}

void MPGui::fitWindowToView(const QPoint &position, const QSize &wanted)
{
    // A maximized window is not sized while it is maximized: it is asked back
    // to its normal state, and sized for the view once the window manager has
    // given it back its size before (which would otherwise come over the
    // view's size, or not, by the window manager's timing).
    if (normalStateWait.mustWait()) {
        normalStateWait.wait(position, wanted);
        show();
        showNormal();
        activateWindow();
        return;
    }
    // The window manager's late answer to an earlier wait is not to size the
    // window again.
    normalStateWait.cancel();
    sizeWindowForView(position, wanted);
}

void MPGui::sizeWindowForView(const QPoint &position, const QSize &wanted)
{
    // The size a start in this view gives: the form's size in the view, as
    // far as the screen holds it; or the size wanted, at least the form's
    // least size.
    if (wanted.isValid() && !isMaximized() && !isMinimized()) {
        // The size first, as takeFormSize() takes the form's: the form at
        // the size before (the other view's) would scroll and ask for room
        // for its scroll bar beside it.
        measureForm();
        resize(wanted.expandedTo(leastWindowSize()));
        if (layout())
            layout()->activate();
    } else if (!isMaximized() && !isMinimized()) {
        takeFormSize();
    }
    if (isVisible()) {
        show();
        showNormal();
        activateWindow();
    }
    placeWindow(QRect(position, wanted.isValid() ? wanted : size()));
}

void MPGui::updateKeypadVisibility()
{
    m_actionsShowKeypad->setChecked(keypadVisible);
    gbKeyPad->setVisible(keypadVisible);
    if (keypadVisible)
        gridLayout->addWidget(gbKeyPad, 0, 1, gridLayout->rowCount(), 1);
    else
        gridLayout->removeWidget(gbKeyPad);
}

void MPGui::updateFuncButtonsVisibility()
{
    m_actionsShowFunctions->setChecked(funcButtonsVisible);
    buttonsFrame->setVisible(funcButtonsVisible);
}

void MPGui::updateVolumesVisibility()
{
    if (appMode != MSETTINGS::AppModeSoftphone) {
        m_actionsShowVolumes->setEnabled(false);
        volumesVisible = false;
    } else {
        m_actionsShowVolumes->setEnabled(true);
        m_actionsShowVolumes->setChecked(volumesVisible);
    }
    volumesFrame->setVisible(volumesVisible);
    if (volumesVisible)
        gridLayout->addWidget(volumesFrame, 0, gridLayout->count(), gridLayout->rowCount(), 1);
    else
        gridLayout->removeWidget(volumesFrame);
}

void MPGui::onShowKeypadTriggered()
{
    keypadVisible = !keypadVisible;
    if (settingsDialog)
        settingsStore->setKeyPadVisible(keypadVisible);
    updateKeypadVisibility();
}

void MPGui::onShowFuncButtonsTriggered()
{
    funcButtonsVisible = !funcButtonsVisible;
    if (settingsDialog)
        settingsStore->setFuncButtonsVisible(funcButtonsVisible);
    updateFuncButtonsVisibility();
}

void MPGui::onShowVolumesTriggered()
{
    volumesVisible = !volumesVisible;
    if (settingsDialog)
        settingsStore->setVolumesVisible(volumesVisible);
    updateVolumesVisibility();
}

void MPGui::reloadBackgroundImage()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    background.reload(screen ? screen->availableGeometry().size() : QSize());
    resizeBackgroundImage();
}

void MPGui::resizeBackgroundImage()
{
    // Scaling is costly, and the window is often resized several times in a
    // row (start-up resizes it three times before it is first painted): the
    // picture is laid once, on the next turn of the event loop, which runs
    // before the window's pending paint.
    if (backgroundLayPending)
        return;
    backgroundLayPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            backgroundLayPending = false;
            layBackgroundImage();
        },
        Qt::QueuedConnection);
}

void MPGui::layBackgroundImage()
{
    if (background.isNull() || !wdgStatusLine)
        return;
    int height = this->height() - wdgStatusLine->height();
    if (tabContactsWidget->isVisible())
        height -= tabContactsWidget->height() - tabContactsWidget->tabBar()->height();
    const QSize target(width(), qMax(1, height));

    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(background.cover(target)));
    setPalette(pal);
}

void MPGui::resizeEvent(QResizeEvent *event)
{
    // Once the window system has given the size placed, a size the
    // placement did not ask for (the user's) is the one to keep when the
    // window is placed again; before, a size is the window system's late
    // answer to an earlier request.
    if (placedGeometry.isValid()) {
        if (event->size() == placedGeometry.size()) {
            sizePending = false;
        } else if (!sizePending) {
            placedGeometry.setSize(event->size());
            // The user's size is the one to keep.
            slimWidthBeforeGrowth = 0;
        }
    }
    resizeBackgroundImage();
    QMainWindow::resizeEvent(event);
}

void MPGui::updateTabAnimIcon()
{
    if (tabNotifications == 0) {
        tabAnimTimer.stop();
        setIcon(currentIconValue, true);
    }
    updateCdrIcon();
    updateChatIcon();
}

void MPGui::updateCdrIcon()
{
    blinkTab(tabContactsWidget, cdrTabWidget, tabNotifications & 1, cdrBlinkPhase, icons.cdrTabIcon,
             icons.missedCallIcon);
}

void MPGui::updateChatIcon()
{
    blinkTab(tabContactsWidget, chatTabWidget, tabNotifications & 2, chatBlinkPhase, icons.chatTabIcon,
             icons.chatNotifyIcon);
}

void MPGui::onCopy2CallToggled(bool on)
{
    if (!clipboard)
        return;
    if (on)
        connect(clipboard, &QClipboard::dataChanged, this, &MPGui::onClipboardChanged, Qt::UniqueConnection);
    else
        disconnect(clipboard, &QClipboard::dataChanged, this, &MPGui::onClipboardChanged);
}

void MPGui::onClipboardChanged()
{
    if (settingsDialog && rapid)
        QTimer::singleShot(500, rapid, &RapidCall::startRapidCall);
}

void MPGui::onShowCompleterRequested()
{
    QCompleter *c = edtCallerNumber->completer();
    if (!c || !c->model() || c->model()->rowCount() < 1)
        return;
    c->popup()->move(edtCallerNumber->mapToGlobal(QPoint(0, edtCallerNumber->height() - 1)));
    c->popup()->show();
}
