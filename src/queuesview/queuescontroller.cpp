/*
 * Turns session start and end events and QueueData signals into the main window's queue status
 * line and LED, the pause-all button and action, the queued-calls counter, the operator's queues
 * tab and the supervisor panel. It also turns the user's clicks back into CtiLib requests. A
 * session start reads the queue role and features and restarts the data. A session end clears
 * every pause flag, releases the panel and hides the counter and the pause-all controls. The
 * user's own pause map is reduced to paused/total counts, which pick the label, LED and pause-all
 * look, while a single-shot watchdog gives those controls back if the PBX stays silent. The tab's
 * boxes are filled from the data's model only on the tab's first Show event, and data signals
 * reach them only after that; a call-centre report is awaited through pendingReportPath and
 * written whole with QSaveFile.
 */
#include "queuescontroller.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "dlgreportthreshold.h"
#include "framework/promptservice.h"
#include "mspmainwidget.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"
#include "wdgqueues.h"
#include "widgets/mainwindowicons.h"
#include "widgets/mpguiassets.h"
#include "widgets/ownedwindow.h"
#include "widgets/screenfit.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include <utility>

QueuesController::QueuesController(CtiLib &cti, PbxSession &session, MSettingsStore &settingsStore,
                                   MctiExtenMap &extensionRecords, const Widgets &widgets,
                                   const MainWindowIcons &windowIcons, PromptService &promptService, QObject *parent)
    : QObject(parent), ctiLib(cti), settings(settingsStore), extensions(extensionRecords), ui(widgets),
      icons(windowIcons), prompts(promptService), data(cti, extensionRecords)
{
    setObjectName(QStringLiteral("queuesController"));
    // The timer is a member, so it is parented to this object only for Qt's object tree; it fires
    // once per pause-all request.
    pauseAllWatchdog.setObjectName(QStringLiteral("pauseAllWatchdogTimer"));
    pauseAllWatchdog.setParent(this);
    pauseAllWatchdog.setSingleShot(true);
    // Ten seconds unless setPauseAllTimeoutMs() changes it; setPauseAllControlsEnabled(true) stops
    // it as soon as the PBX's answers settle the pause state.
    pauseAllWatchdog.setInterval(10000);
    connect(&pauseAllWatchdog, &QTimer::timeout, this, &QueuesController::onPauseAllTimeout);
    // The counter frame and its action stay off until updateQCallsCount() runs for a queue role at
    // session start.
    ui.queuesCountFrame->hide();
    ui.showQCallsCountAction->setEnabled(false);
    showNoQueueStatus();
    // The queue tab comes back for queue members.
    const int queueTab = ui.tabContactsWidget->indexOf(ui.queueTabWidget);
    // setOwnQueueIds() adds the tab again once the data reports queues for a queue role; indexOf()
    // is -1 when the tab is already out.
    if (queueTab >= 0)
        ui.tabContactsWidget->removeTab(queueTab);

    connect(&session, &PbxSession::started, this, &QueuesController::onSessionStarted);
    connect(&session, &PbxSession::ended, this, &QueuesController::onSessionEnded);
    // Both report outcomes arrive from the CTI library; pendingReportPath decides whether a
    // success is expected.
    connect(&cti, &CtiLib::sigCCReportSucceded, this, &QueuesController::onCCReportSucceded);
    connect(&cti, &CtiLib::sigCCReportFailure, this, &QueuesController::onCCReportFailed);

    // Everything below reaches the tab's boxes only once queueBoxesBuilt is set, except the
    // counter and period labels, which are updated at any time.
    connect(&data, &QueueData::sigUpdatedQueuesList, this, &QueuesController::onUpdatedQueuesList);
    connect(&data, &QueueData::sigQueueMemberAdded, this, &QueuesController::onQueueMemberAdded);
    connect(&data, &QueueData::sigQueueMemberRemoved, this, &QueuesController::onQueueMemberRemoved);
    connect(&data, &QueueData::sigQueueMemberPauseChange, this, &QueuesController::onQueuePauseStatusChanged);
    connect(&data, &QueueData::sigGlobalAllQueuesCallsCountUpdated, this,
            &QueuesController::onEnqueuedCallsCountChanged);
    connect(&data, &QueueData::sigStatsPeriodChanged, this, &QueuesController::onStatsPeriodChanged);
    connect(&data, &QueueData::sigQueuePeriodicStatsUpdated, this, &QueuesController::onUpdatedQueuePeriodicStats);
    connect(&data, &QueueData::sigResetOperatorStats, this, &QueuesController::onResetOperatorStats);
    connect(&data, &QueueData::sigUpdatedLastCall, this, &QueuesController::onUpdatedOperatorLastCall);
    connect(&data, &QueueData::sigUpdatedOperatorCompletedCalls, this,
            &QueuesController::onUpdatedOperatorCompletedCalls);
    connect(&data, &QueueData::sigQueueCallsStatsUpdated, this, &QueuesController::onUpdatedQueueCallsStats);
    // The tab's boxes are made when the tab first shows.
    ui.queueTabWidget->installEventFilter(this);

    connect(ui.btnSVP, &QPushButton::clicked, this, &QueuesController::onSupervisorPanelTrigger);
    // Lambdas call togglePauseQs() with its default empty reason, because the clicked/triggered
    // bool argument does not fit its QString parameter.
    connect(ui.btnPauseAll, &QPushButton::clicked, this, [this] { togglePauseQs(); });
    connect(ui.queuesGui, &wdgQueues::sigQueuesCountChanged, this, &QueuesController::onQueuesCountChanged);
    // The tab's own pause requests for single queues or operators go straight to the CTI library
    // and do not use the watchdog.
    connect(ui.queuesGui, &wdgQueues::sigSetOperatorsPaused, this, &QueuesController::onQueuePauseStatusUpdateRequest);
    connect(ui.reportAction, &QAction::triggered, this, &QueuesController::createCCReport);
    connect(ui.pauseAllAction, &QAction::triggered, this, [this] { togglePauseQs(); });
    connect(ui.showQCallsCountAction, &QAction::triggered, this, &QueuesController::onShowQCallsCount);
}

QueuesController::~QueuesController()
{
    // data() is null when the dialog was already deleted through deleteLater, and deleting null
    // does nothing.
    delete reportDialog.data();
    if (supervisorPanel) {
        // Disconnected first so the closing panel sends nothing back into a controller that is
        // being destroyed.
        supervisorPanel->disconnect();
        supervisorPanel->close();
        delete supervisorPanel;
    }
    // A panel already deleted by the event loop has a null QPointer here; the rest are still alive
    // because the loop never ran for them.
    for (const QPointer<MspMainWidget> &pending : qAsConst(releasedPanels))
        delete pending.data();
}

void QueuesController::onOperatorStatusChanged(const QString &extension)
{
    // Forwarded as is; any panel or tab update follows from the data's own signals.
    data.onOperatorStatusChanged(extension);
}

void QueuesController::onExtenListRebuilt()
{
    // The panel is only refreshed when it exists and the session role is a queue member.
    if (supervisorPanel && SessionRules::isQueueMember(queueRole))
        supervisorPanel->refreshOperatorsView();
}

bool QueuesController::clientConnected() const
{
    return ctiLib.isConnected();
}

void QueuesController::showNoQueueStatus()
{
    // The neutral state, used before a session's pause totals arrive and after the session ends.
    ui.lblQueueStatus->setText(tr("Stato Code: N/D"));
    ui.lblLedQueueStatus->setPixmap(MPGUI::ledPixmap(icons.ledGrayIcon, QStringLiteral(":/images/led_gray.png")));
}

bool QueuesController::pauseAllQueues(bool pause, const QString &reason)
{
    // Both gates return false without a request, so callers can tell that nothing went out;
    // togglePauseQs() then leaves its controls untouched.
    if (!SessionRules::isQueueMember(queueRole))
        return false;
    if (!clientConnected())
        return false;
    // An empty second argument and an empty queue id together address every queue, as opposed to
    // onQueuePauseStatusUpdateRequest(), which names one.
    ctiLib.pauseQueues(pause, QString(), reason, QString());
    return true;
}

void QueuesController::pauseQueuesForCalls(bool pause, const QString &reason)
{
    // Logged only when the request actually left.
    if (pauseAllQueues(pause, reason))
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Pause/unpause on queues requested due to" << reason;
}

bool QueuesController::isPauseOnLogoffDue() const
{
    // anyQueuePaused is false after a session ends and until checkGlobalPauseState() counts a
    // paused membership, so a user already paused somewhere is not paused again.
    return settings.isPauseOnLogoffRequired() && SessionRules::isQueueMember(queueRole) && !anyQueuePaused;
}

void QueuesController::releaseSupervisorPanel()
{
    if (!supervisorPanel)
        return;
    // The member is cleared before closing so that anything reacting to the close finds no panel
    // to use.
    MspMainWidget *old = supervisorPanel;
    supervisorPanel = nullptr;
    old->disconnect();
    // Cuts the data's signals to the old panel, so it no longer follows the queues while it waits
    // for deletion.
    data.disconnect(old);
    old->close();
    old->deleteLater();
    // Kept so the destructor can delete it if the event loop never gets to the deleteLater.
    releasedPanels << QPointer<MspMainWidget>(old);
}

MspMainWidget *QueuesController::makeSupervisorPanel()
{
    // Parentless: OwnedWindow::attach() below ties it to the main window instead of the widget
    // tree.
    auto *panel = new MspMainWidget(ctiLib, data, prompts, nullptr);
    // The fit below starts from 1024x768, while the minimum keeps the panel at least 950x650.
    panel->setMinimumSize(950, 650);
    // Sizes that a small screen (or a high scale) bounds.
    ScreenFit::fit(panel, QSize(1024, 768));
    panel->updateLogoFile(QStringLiteral(":/images/velora-pbx-CCenter.png"));
    panel->setWindowTitle(QStringLiteral("Supervisor Panel"));
    // Built hidden; onSupervisorPanelTrigger() shows it.
    panel->hide();
    // It opens over the main window, and above it while the window stays on
    // top.
    OwnedWindow::attach(panel, ui.window);
    // The same threshold lists the report dialog uses; onSvpThresholdsChanged() pushes later
    // changes.
    panel->updateThresholdLists(settings.getAnswCallsTimeThresholdList(), settings.getLostCallsTimeThresholdList());
    if (ui.window)
        panel->setWindowIcon(ui.window->windowIcon());
    return panel;
}

void QueuesController::onSessionStarted(const SessionRules::SessionStart &session)
{
    const SessionRules::SessionFeatures features = SessionRules::sessionFeatures(session);
    // Stored before any UI update, because updateQCallsCount() and setOwnQueueIds() read it.
    queueRole = session.queueRole;
    ui.queuesGui->setAppMode(session.mode);
    ui.queuesGui->setOwnExtension(ctiLib.getUserExtension());

    if (features.queueStatus) {
        // A panel from a previous session is dropped and the data restarted before beginSession(),
        // so nothing of the old session's queues survives.
        releaseSupervisorPanel();
        data.endSession();
        data.beginSession(settings.getConfig());
        ui.lblQueueStatus->show();
        ui.lblLedQueueStatus->show();
        // The stored preference is applied by updateQCallsCount() at the end, which forces it off
        // for roles without queues.
        queueCallsCountVisible = settings.isQCallsCountVisible();
        // The settings learn the supervisor mode even when the button is hidden for this session.
        settings.setSupervisorMode(features.supervisorPanel);
        ui.btnSVP->setEnabled(features.supervisorPanel);
        ui.btnSVP->setVisible(features.supervisorPanel);
        ui.btnSVP->setToolTip(features.supervisorPanel ? tr("Pannello supervisore")
                                                       : tr("Pannello supervisore non disponibile"));
    } else {
        ui.lblQueueStatus->hide();
        ui.lblLedQueueStatus->hide();
        ui.btnSVP->setEnabled(false);
        ui.btnSVP->hide();
    }
    ui.reportAction->setEnabled(features.callCenterReport);
    // Pause-all stays hidden until setOwnQueueIds() sees at least one queue for a queue role.
    ui.btnPauseAll->setEnabled(false);
    ui.btnPauseAll->hide();
    ui.pauseAllAction->setEnabled(false);
    // The status line goes back to N/D until the data's first pause totals reach
    // checkGlobalPauseState().
    showNoQueueStatus();
    updateQCallsCount();
}

void QueuesController::resetQueueButtons()
{
    ui.btnSVP->setEnabled(false);
    ui.btnSVP->hide();
    ui.btnPauseAll->setEnabled(false);
    ui.btnPauseAll->hide();
    // Only the look is reset here; the pause flags are reset by onSessionEnded().
    ui.btnPauseAll->setIcon(QIcon(QStringLiteral(":/images/pausa_icon.png")));
}

void QueuesController::onSessionEnded(const SessionRules::SessionEnd &end)
{
    const SessionRules::DisconnectReason &reason = end.reason;
    showNoQueueStatus();
    // A pending pause-all can no longer be answered, so its timer must not fire into the next
    // session.
    pauseAllWatchdog.stop();
    ui.pauseAllAction->setEnabled(false);
    ui.reportAction->setEnabled(false);
    ui.btnPauseAll->hide();
    // Set before updateQCallsCount() below, which then hides the counter and unchecks its action.
    queueRole = SessionRules::QueueRoleNone;
    queueCallsCountVisible = false;
    releaseSupervisorPanel();
    data.endSession();
    pendingPauseChanges = 0;
    anyQueuePaused = false;
    allQueuesPaused = false;
    // Sent directly with both flags false, since checkGlobalPauseState() below does nothing while
    // the client is disconnected.
    emit pauseStateChanged(false, false);
    // A report that was pending will not come any more.
    pendingReportPath.clear();
    if (reportDialog)
        reportDialog->reject();
    // The tab is removed only for a known disconnect reason; otherwise setOwnQueueIds() below
    // removes it when the user had queues.
    if (reason.isKnown()) {
        const int index = ui.tabContactsWidget->indexOf(ui.queueTabWidget);
        if (index >= 0) {
            ui.tabContactsWidget->removeTab(index);
            // Removing a tab can shrink the tab bar's hint; the minimum width only ever grows, so
            // the widget does not narrow while tabs change.
            const int wanted = ui.tabContactsWidget->tabBar()->sizeHint().width();
            if (ui.tabContactsWidget->minimumWidth() < wanted)
                ui.tabContactsWidget->setMinimumWidth(wanted);
        }
    }
    ui.queuesGui->clear();
    // With a non-empty previous list this hides the pause-all controls, disables the pause
    // settings and removes the tab.
    setOwnQueueIds(QStringList());
    updateQCallsCount();
    checkGlobalPauseState();
}

QString QueuesController::resolveQueueName(const QString &queueId) const
{
    return data.resolveQueueName(queueId);
}

void QueuesController::getQueueInfo(const QString &name, QueueStatus &out) const
{
    // Without a running session the data has no queues to copy from, so `out` is left untouched.
    if (!data.isSessionRunning()) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Requested q info for q " << name
                                    << " but the user is no queue member";
        return;
    }
    out = data.queueInfo(name);
}

// --- memberships and the global pause state ------------------------------------

bool QueuesController::isOwnAccount(const QString &account) const
{
    // Compared against every identity the data knows as the user's own.
    return data.ownIdentityNames().contains(account);
}

void QueuesController::onUpdatedQueuesList(const QMap<QString, QString> &queues)
{
    // Before the tab's first show the boxes do not exist; buildQueueBoxes() later fills them from
    // the data.
    if (queueBoxesBuilt) {
        if (queues.isEmpty())
            ui.queuesGui->clear();
        else
            ui.queuesGui->updateQueuesList(queues);
    }
    // Always passed on, so the tab and the pause-all controls follow the list even while the boxes
    // are unbuilt.
    setOwnQueueIds(queues.keys());
}

void QueuesController::onQueueMemberAdded(const QString &, const QString &account, int)
{
    // Only the user's own memberships make the global queue state.
    if (!isOwnAccount(account))
        return;
    checkGlobalPauseState();
}

void QueuesController::onQueueMemberRemoved(const QString &, const QString &)
{
    // Not filtered by account: a removal may drop one of the user's own memberships.
    checkGlobalPauseState();
}

void QueuesController::onQueuePauseStatusChanged(const QString &queueId, const QString &account,
                                                 const QDateTime &lastChange, bool paused)
{
    if (queueBoxesBuilt)
        ui.queuesGui->updateOperatorPauseStatus(queueId, account, lastChange, paused);
    checkGlobalPauseState();
}

void QueuesController::checkGlobalPauseState()
{
    // The pause map cannot be trusted without a connection, so the last shown state stays.
    if (!clientConnected())
        return;
    const QueueRules::PauseTotals totals = QueueRules::pauseTotals(data.ownPauseMap());
    setPaused(totals.paused, totals.total);
}

// The pause-all button and action are always enabled or disabled together.
void QueuesController::setPauseAllControlsEnabled(bool enabled)
{
    ui.pauseAllAction->setEnabled(enabled);
    ui.btnPauseAll->setEnabled(enabled);
    // Giving the controls back ends the wait, so the watchdog must not fire later and log a
    // spurious timeout.
    if (enabled)
        pauseAllWatchdog.stop();
}

void QueuesController::setPaused(int paused, int total)
{
    // With no memberships (0/0) this sets allQueuesPaused true and anyQueuePaused false.
    allQueuesPaused = paused == total;
    anyQueuePaused = paused > 0;
    // For example, 2 paused of 5 memberships gives " (2/5)".
    const QString counts = QStringLiteral(" (%1/%2)").arg(paused).arg(total);
    const QString pausedTip = tr("Annulla pausa su tutte le code");
    switch (QueueRules::globalPause(paused, total)) {
    case QueueRules::AllActive:
        ui.lblQueueStatus->setText(tr("Stato Code: ATTIVE") + counts);
        ui.pauseAllAction->setChecked(false);
        setPauseAllControlsEnabled(true);
        ui.btnPauseAll->setIcon(QIcon(QStringLiteral(":/images/pausa_icon.png")));
        ui.btnPauseAll->setToolTip(tr("Metti in pausa su tutte le code"));
        ui.btnPauseAll->setAccessibleDescription(tr("Metti in pausa su tutte le code"));
        ui.lblLedQueueStatus->setPixmap(MPGUI::ledPixmap(icons.ledGreenIcon, QStringLiteral(":/images/led_green.png")));
        // A settled state ends any wait for further answers.
        pendingPauseChanges = 0;
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Pause on queues disabled";
        break;
    case QueueRules::PartlyPaused:
        ui.lblQueueStatus->setText(tr("Stato Code: PARZ.IN PAUSA") + counts);
        ui.pauseAllAction->setChecked(true);
        // Each partial report uses up one expected change, and the controls come back when at most
        // one was left. With 3 pending: 3→2, 2→1, then 1→0 re-enables. With 0 pending the count
        // drops to -1, is clamped to 0 and re-enables at once.
        if (pendingPauseChanges-- <= 1) {
            pendingPauseChanges = qMax(0, pendingPauseChanges);
            setPauseAllControlsEnabled(true);
        }
        ui.btnPauseAll->setIcon(QIcon(QStringLiteral(":/images/play_icon.png")));
        ui.btnPauseAll->setToolTip(pausedTip);
        ui.btnPauseAll->setAccessibleDescription(pausedTip);
        ui.lblLedQueueStatus->setPixmap(
            MPGUI::ledPixmap(icons.ledOrangeIcon, QStringLiteral(":/images/led_orange.png")));
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Pause on queues partially enabled";
        break;
    case QueueRules::AllPaused:
        ui.lblQueueStatus->setText(tr("Stato Code: IN PAUSA") + counts);
        ui.pauseAllAction->setChecked(true);
        setPauseAllControlsEnabled(true);
        ui.btnPauseAll->setIcon(QIcon(QStringLiteral(":/images/play_icon.png")));
        ui.btnPauseAll->setToolTip(pausedTip);
        ui.btnPauseAll->setAccessibleDescription(pausedTip);
        ui.lblLedQueueStatus->setPixmap(MPGUI::ledPixmap(icons.ledRedIcon, QStringLiteral(":/images/led_red.png")));
        pendingPauseChanges = 0;
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Pause on queues enabled";
        break;
    }
    // Sent on every evaluation, even when the flags did not change.
    emit pauseStateChanged(allQueuesPaused, anyQueuePaused);
}

void QueuesController::togglePauseQs(const QString &reason)
{
    // The toggle resumes whenever any queue is paused, so a partly paused user resumes everywhere
    // rather than pausing the rest.
    const bool target = !anyQueuePaused;
    // Counted from the current map before the request, so the answers that follow can count it
    // down in setPaused().
    const int pending = QueueRules::pendingChanges(data.ownPauseMap(), target);
    if (!pauseAllQueues(target, reason))
        return; // nothing went out: the controls stay as they are
    pendingPauseChanges = pending;
    // When nothing needs to change, the controls stay enabled and no watchdog runs.
    if (pending > 0) {
        setPauseAllControlsEnabled(false);
        pauseAllWatchdog.start();
    }
}

void QueuesController::onPauseAllTimeout()
{
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "No answer to the pause request on all queues:" << pendingPauseChanges
                               << "changes still pending";
    // Any late answers then pass the `<= 1` test in setPaused() at once.
    pendingPauseChanges = 0;
    setPauseAllControlsEnabled(true);
}

void QueuesController::onQueuePauseStatusUpdateRequest(bool pause, const QStringList &accounts, const QString &queueId)
{
    if (!clientConnected())
        return;
    if (!accounts.isEmpty())
        ctiLib.pauseOperators(pause, accounts, QStringLiteral("OperatorRequest"), queueId);
    else
        ctiLib.pauseQueues(pause, QString(), QStringLiteral("OperatorRequest"), queueId);
}

void QueuesController::onQueuesCountChanged(int)
{
    // The tab's boxes are laid out to the visible viewport, not the scroll area's full content.
    if (ui.qscrollArea)
        ui.queuesGui->adjustLayout(ui.qscrollArea->viewport()->size());
}

void QueuesController::setOwnQueueIds(const QStringList &ids)
{
    // QStringList compares element by element in order; keys() of a QMap come sorted, so repeated
    // lists from the data match.
    if (ids == ownQueueIds)
        return;
    ownQueueIds = ids;
    const int count = ids.size();
    // Recounted before the controls change, so the status line fits the new membership list.
    checkGlobalPauseState();
    bool changed = false;
    const int index = ui.tabContactsWidget->indexOf(ui.queueTabWidget);
    if (count <= 0) {
        ui.btnPauseAll->setEnabled(false);
        ui.btnPauseAll->hide();
        ui.pauseAllAction->setEnabled(false);
        settings.setPauseSettingsEnabled(false);
        if (index >= 0) {
            ui.tabContactsWidget->removeTab(index);
            changed = true;
        }
    } else if (QueueRules::isQueueRole(queueRole)) {
        // Touched only while hidden, so a button disabled during a pending pause-all is not
        // re-enabled early.
        if (ui.btnPauseAll->isHidden()) {
            ui.btnPauseAll->setEnabled(true);
            ui.btnPauseAll->show();
            ui.pauseAllAction->setEnabled(true);
        }
        settings.setPauseSettingsEnabled(true);
        // With queues but no queue role, nothing here changes: the tab and controls stay as they
        // were.
        if (index < 0) {
            ui.tabContactsWidget->addTab(ui.queueTabWidget, icons.queueTabIcon, icons.queueTabText);
            changed = true;
        }
    }
    if (changed) {
        const int wanted = ui.tabContactsWidget->tabBar()->sizeHint().width();
        if (ui.tabContactsWidget->minimumWidth() < wanted)
            ui.tabContactsWidget->setMinimumWidth(wanted);
    }
}

// --- relays to the queues tab ----------------------------------------------------

bool QueuesController::eventFilter(QObject *watched, QEvent *event)
{
    // The flag makes this a one-time build; later Show events only pass through.
    if (watched == ui.queueTabWidget && event->type() == QEvent::Show && !queueBoxesBuilt)
        buildQueueBoxes();
    return QObject::eventFilter(watched, event);
}

void QueuesController::buildQueueBoxes()
{
    // The boxes show at once what the data holds, as boxes made at the
    // log-in and told everything since would; from now on they are told.
    queueBoxesBuilt = true;
    // The flag is set before this early return, so a user with no queues yet still gets later
    // updates through the slots.
    const QueueRules::QueueModel &model = data.model();
    if (model.ownQueues.isEmpty())
        return;
    wdgQueues *tab = ui.queuesGui;
    tab->updateQueuesList(model.ownQueues);
    const QueueRules::QueuePauseMap &paused = data.ownPauseMap();
    for (auto own = model.ownQueues.cbegin(); own != model.ownQueues.cend(); ++own) {
        const QString &queueId = own.key();
        const QueueStatus queue = model.queues.value(queueId);
        // Waiting calls are only shown for a queue with a column, a fresh record, and the user's
        // extension among its members.
        if (queue.column >= 0 && !queue.stale && model.hasOwnExtensionMember(queueId))
            tab->updateEnqueuedCalls(queueId, int(queue.waitingCount), queue.oldestCallTime);
        const QueueData::Figures figures = data.figures(queueId);
        // Served and missed figures are only sent once the data has a statistics period.
        if (figures.period) {
            tab->updateServedCallsStats(queueId, figures.served, figures.meanWait, figures.meanTalk);
            tab->updateMissedCallsStats(queueId, figures.lost, figures.lostMeanWait);
        }
        for (const QueueUserStatus &member : queue.members) {
            // Only the user's own extension has completed calls and a last call to show.
            if (member.extension != model.ownExtension())
                continue;
            tab->updateOperatorCompletedCalls(queueId, member.memberId, member.completedCalls);
            tab->updateOperatorLastCall(queueId, member.lastCall);
        }
        const QMap<QString, bool> accounts = paused.value(queueId);
        for (auto account = accounts.cbegin(); account != accounts.cend(); ++account) {
            // The pause time comes from the member record under the same account key the pause map
            // uses.
            const QDateTime lastChange = queue.members.value(account.key()).lastPauseChange;
            tab->updateOperatorPauseStatus(queueId, account.key(), lastChange, account.value());
        }
    }
    // Laid out (and styled) before the tab's first paint.
    if (ui.qscrollArea)
        tab->adjustLayout(ui.qscrollArea->viewport()->size());
}

void QueuesController::onEnqueuedCallsCountChanged(int count)
{
    // The count label is optional in the form.
    if (ui.lblQueueCount)
        ui.lblQueueCount->setText(QString::number(count));
}

void QueuesController::onStatsPeriodChanged(const QString &from, const QString &to)
{
    if (ui.lblFromPeriod)
        ui.lblFromPeriod->setText(from);
    if (ui.lblToPeriod)
        ui.lblToPeriod->setText(to);
}

void QueuesController::onUpdatedQueuePeriodicStats(const QString &queueId, int served, double servedMwt,
                                                   double servedMct, int missed, double missedMwt)
{
    // Served and missed stats always come together, so one check covers both box updates.
    if (!queueBoxesBuilt)
        return;
    ui.queuesGui->updateServedCallsStats(queueId, served, servedMwt, servedMct);
    ui.queuesGui->updateMissedCallsStats(queueId, missed, missedMwt);
}

void QueuesController::onResetOperatorStats(const QString &queueId)
{
    if (queueBoxesBuilt)
        ui.queuesGui->resetOperatorStats(queueId);
}

void QueuesController::onUpdatedOperatorLastCall(const QString &queueId, const QDateTime &lastCall)
{
    if (queueBoxesBuilt)
        ui.queuesGui->updateOperatorLastCall(queueId, lastCall);
}

void QueuesController::onUpdatedOperatorCompletedCalls(const QString &queueId, const QString &operatorNum, int count)
{
    if (queueBoxesBuilt)
        ui.queuesGui->updateOperatorCompletedCalls(queueId, operatorNum, count);
}

void QueuesController::onUpdatedQueueCallsStats(const QString &queueId, int count, const QDateTime &longestWait)
{
    if (queueBoxesBuilt)
        ui.queuesGui->updateEnqueuedCalls(queueId, count, longestWait);
}

// --- counter, panel window, thresholds ----------------------------------------------

void QueuesController::onShowQCallsCount()
{
    // The user's choice is persisted at once, and updateQCallsCount() applies it only for queue
    // roles.
    queueCallsCountVisible = !queueCallsCountVisible;
    settings.setQCallsCountVisible(queueCallsCountVisible);
    updateQCallsCount();
}

void QueuesController::updateQCallsCount()
{
    if (QueueRules::isQueueRole(queueRole)) {
        ui.showQCallsCountAction->setEnabled(true);
        ui.showQCallsCountAction->setChecked(queueCallsCountVisible);
    } else {
        ui.showQCallsCountAction->setEnabled(false);
        // Forced off in memory only; the stored preference is kept for the next queue session.
        queueCallsCountVisible = false;
        ui.showQCallsCountAction->setChecked(false);
    }
    ui.queuesCountFrame->setVisible(queueCallsCountVisible);
}

void QueuesController::onSupervisorPanelTrigger()
{
    // The panel needs the session's data, so the button does nothing outside a running session.
    if (!data.isSessionRunning())
        return;
    // Built when the supervisor first opens it, from what the data holds.
    if (!supervisorPanel)
        supervisorPanel = makeSupervisorPanel();
    supervisorPanel->show();
    // Fitted after show() using its own current size, so a panel moved to a smaller screen is
    // bounded again.
    ScreenFit::fit(supervisorPanel, supervisorPanel->size());
    // Clears only the minimized bit, keeping maximized or full-screen as they were.
    supervisorPanel->setWindowState((supervisorPanel->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    supervisorPanel->raise();
    supervisorPanel->activateWindow();
}

void QueuesController::onSvpThresholdsChanged()
{
    // Without an open panel the new thresholds are read from the settings when it is built.
    if (!supervisorPanel)
        return;
    supervisorPanel->updateThresholdLists(settings.getAnswCallsTimeThresholdList(),
                                          settings.getLostCallsTimeThresholdList());
}

// --- the call-centre report --------------------------------------------------------

void QueuesController::createCCReport()
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Opening dialog to request CallCenter report";
    // At most one dialog is open; a second request brings the existing one forward.
    if (reportDialog) {
        reportDialog->raise();
        reportDialog->activateWindow();
        return;
    }
    auto *dialog = new DlgReportThreshold(prompts, nullptr);
    OwnedWindow::attach(dialog, ui.window);
    reportDialog = dialog;
    dialog->setDefaultValues(settings.getLastReportPeriod(), settings.getAnswCallsTimeThresholdList(),
                             settings.getLostCallsTimeThresholdList(), settings.getLastReportFileName());
    connect(dialog, &DlgReportThreshold::sigCCReportRequested, this, &QueuesController::onCCReportRequested);
    // Deleted on either outcome; reportDialog then turns null, so the next request builds a new
    // dialog.
    connect(dialog, &QDialog::accepted, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
}

void QueuesController::onCCReportRequested(CTILIB::PeriodType period, const QList<int> &answered,
                                           const QList<int> &lost, const QString &file)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "CallCenter report requested";
    QString language = QStringLiteral("EN");
    const int id = settings.getLanguageId();
    // Language id 0 gives IT and 2 gives ES; every other id keeps EN.
    if (id == 0)
        language = QStringLiteral("IT");
    else if (id == 2)
        language = QStringLiteral("ES");
    // Saved before the request, so the dialog's next defaults keep these choices even if the
    // report fails.
    settings.saveReportParameters(period, answered, lost, file);
    ui.reportAction->setEnabled(false);
    // Marks a report as awaited; onCCReportSucceded() writes only while this path is set.
    pendingReportPath = file;
    // Null QDateTime values for the range; the period type carries the span.
    ctiLib.requestCCReport(period, answered, lost, language, QDateTime(), QDateTime());
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Waiting for CallCenter report...";
}

void QueuesController::onCCReportSucceded(const CallCenterReport &report)
{
    // Also reached after a session end or a failure, which both clear the path.
    if (pendingReportPath.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "CallCenter report received but none was requested";
        return;
    }
    const QString path = pendingReportPath;
    // Cleared before writing, so a second answer for the same request is ignored.
    pendingReportPath.clear();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "CallCenter report succeded, store it at" << path;
    ui.reportAction->setEnabled(true);
    // Written whole or not at all: an existing file is replaced only once
    // every byte is on disk.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        onCCReportFailed(out.errorString());
        return;
    }
    // A short write counts as failure; cancelWriting() keeps any existing file untouched.
    if (out.write(report.data) != report.data.size()) {
        const QString error = out.errorString();
        out.cancelWriting();
        onCCReportFailed(error);
        return;
    }
    // commit() replaces the target only now; its failure goes through the same warning as the
    // others.
    if (!out.commit()) {
        onCCReportFailed(out.errorString());
        return;
    }
    // The PBX's answer, in a delivery of the CTI library: told once it has
    // returned.
    PromptService::Message done;
    done.kind = PromptService::Kind::Information;
    done.title = tr("CallCenter report");
    done.text = tr("Il report CallCenter richiesto è stato creato in\n%1").arg(path);
    prompts.postMessage(ui.window, done);
}

void QueuesController::onCCReportFailed(const QString &error)
{
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "CallCenter report creation failed:" << error;
    // Clearing here covers both a PBX failure and a local write error from onCCReportSucceded().
    pendingReportPath.clear();
    // Null-checked here, while onCCReportSucceded() re-enables the action without a check.
    if (ui.reportAction)
        ui.reportAction->setEnabled(true);
    PromptService::Message failed;
    failed.kind = PromptService::Kind::Warning;
    failed.title = tr("CallCenter report");
    failed.text = tr("Si è verificato un errore durante la creazione del report CallCenter.\nErrore: %1").arg(error);
    prompts.postMessage(ui.window, failed);
}

DlgReportThreshold *QueuesController::reportRequestDialog() const
{
    // Null when no dialog is open or it has already been deleted.
    return reportDialog.data();
}
