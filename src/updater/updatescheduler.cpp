/*
 * Decides when to emit checkUpdatesDue and rebrandingDue, using three single-shot timers. The
 * start-up timer and the periodic timer both lead to checkUpdatesDue. The rebranding timer is
 * armed when a session starts whose features include rebranding, and it is stopped when the
 * session ends. Because every timer fires only once, the periodic check runs again only when
 * startCheckUpdatesTimer is called again.
 */
#include "updatescheduler.h"

#include "base/guiutils.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"

UpdateScheduler::UpdateScheduler(PbxSession &session, const MSettingsStore &settingsStore, QObject *parent)
    : QObject(parent), settings(settingsStore), rebrandingTimer(this), updateCheckTimer(this), startupCheckTimer(this)
{
    connect(&session, &PbxSession::started, this, &UpdateScheduler::onSessionStarted);
    connect(&session, &PbxSession::ended, this, &UpdateScheduler::onSessionEnded);
    setObjectName(QStringLiteral("updateScheduler"));
    rebrandingTimer.setObjectName(QStringLiteral("rebrandingTimer"));
    rebrandingTimer.setSingleShot(true);
    updateCheckTimer.setObjectName(QStringLiteral("updateCheckTimer"));
    updateCheckTimer.setSingleShot(true);
    startupCheckTimer.setObjectName(QStringLiteral("startupCheckTimer"));
    startupCheckTimer.setSingleShot(true);
    connect(&startupCheckTimer, &QTimer::timeout, this, &UpdateScheduler::checkUpdatesDue);
    connect(&rebrandingTimer, &QTimer::timeout, this, &UpdateScheduler::rebrandingDue);
    connect(&updateCheckTimer, &QTimer::timeout, this, &UpdateScheduler::checkUpdatesDue);
}

void UpdateScheduler::setupUpdates()
{
    // When the start-up check is enabled, only that timer is started here, and the periodic timer
    // is not armed by this call.
    if (settings.isCheckUpdatesAtStartupEnabled())
        startupCheckTimer.start(GuiUtils::randomValue(5000, 10000));
    else
        startCheckUpdatesTimer();
}

void UpdateScheduler::startCheckUpdatesTimer()
{
    // The timer is stopped first, so calling this again re-arms it from the current settings
    // instead of leaving an older deadline.
    updateCheckTimer.stop();
    const int minutes = settings.checkUpdatesTimeoutMinutes();
    // A period below one minute turns periodic checks off; the timer stays stopped.
    if (minutes < 1)
        return;
    updateCheckTimer.start(GuiUtils::randomValue(minutes * 60000, 300000));
}

void UpdateScheduler::refreshRebrandingPackAfterAWhile()
{
    // A timer that is already running is not restarted, so repeated session starts do not push the
    // fetch further away.
    if (!rebrandingTimer.isActive())
        rebrandingTimer.start(GuiUtils::randomValue(30000, 30000));
}

void UpdateScheduler::onSessionStarted(const SessionRules::SessionStart &session)
{
    if (SessionRules::sessionFeatures(session).rebranding)
        refreshRebrandingPackAfterAWhile();
}

void UpdateScheduler::onSessionEnded()
{
    // Stopping here drops a fetch still pending for a session that has ended.
    rebrandingTimer.stop();
}
