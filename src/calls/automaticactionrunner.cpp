/*
 * Listens for the call model's automaticActionDue signal. For each action that the settings list
 * for the event, it fills the call's values into the action's text, then opens the resulting URL
 * or starts the resulting program detached, both through the prompt service. A failure is logged
 * for its own action and does not stop the later ones.
 */
#include "automaticactionrunner.h"

#include "base/globallogger.h"
#include "callmodel.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "settings/msettingsstore.h"

AutomaticActionRunner::AutomaticActionRunner(CallModel &model, const MSettingsStore &settingsStore, QObject *parent)
    : QObject(parent), settings(settingsStore)
{
    setObjectName(QStringLiteral("automaticActions"));
    connect(&model, &CallModel::automaticActionDue, this, &AutomaticActionRunner::run);
}

void AutomaticActionRunner::run(MctiAction::MEvent event, const AutomaticActions::CallValues &values)
{
    // Only the masked caller number goes into the log lines below.
    const QString caller = CtiLib::numAnonymizer(values.callerNum);
    const QList<MctiAction> actions = settings.getEventActions(event);
    for (const MctiAction &action : actions) {
        // Action types other than these two are passed over without a log line.
        if (action.actionType == MctiAction::OpenUrl) {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Triggering automatic action (openUrl) for caller num" << caller;
            const QUrl url = AutomaticActions::fillUrlAction(action.actionText, values);
            // An invalid URL skips just this action.
            if (!url.isValid()) {
                logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Automatic action URL refused for caller num" << caller;
                continue;
            }
            prompts().openUrl(url);
        } else if (action.actionType == MctiAction::StartProcess) {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Triggering automatic action (external process) for caller num"
                                    << caller;
            const AutomaticActions::ProgramCommand command =
                AutomaticActions::fillProgramAction(action.actionText, values);
            // An invalid command is never started; that case and a failed start log the same
            // error.
            if (!command.isValid() ||
                !prompts().startDetached(command.program, command.arguments, command.workingDirectory))
                logLine(UNQL::LOG_WARNING)
                    << Q_FUNC_INFO << "ERROR in triggering automatic action (external process) for caller num"
                    << caller;
        }
    }
}
