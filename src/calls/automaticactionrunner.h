// Runs the user's automatic actions when the call model says an event passed
// their gates: each action of the event opens its URL or starts its program,
// with the call's data filled in, through the prompt service.
#pragma once

#include "automaticactions.h"
#include "settings/mctiaction.h"

#include <QObject>

class CallModel;
class MSettingsStore;

class AutomaticActionRunner : public QObject
{
    Q_OBJECT
public:
    // `model` and `settings` outlive this object.
    AutomaticActionRunner(CallModel &model, const MSettingsStore &settings, QObject *parent = nullptr);

    void run(MctiAction::MEvent event, const AutomaticActions::CallValues &values);

private:
    const MSettingsStore &settings;
};
