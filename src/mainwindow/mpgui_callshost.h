// What call handling asks of the main window: the queues' names and pause
// state, whether the PBX knows the user's mobile number, the first part of
// the questions' titles and the tray icon (defined in mpgui_calls.cpp).
#pragma once

#include "calls/callcontrol.h"
#include "calls/calllines.h"
#include "calls/callmodel.h"
#include "mpgui.h"

class MPGui::CallsHost : public CallModel::Queues, public CallLines::Host, public CallControl::Host
{
public:
    explicit CallsHost(MPGui *window) : w(window) {}
    // --- CallModel::Queues
    QString queueName(const QString &queueId) const override;
    bool queuesPausedAny() const override;
    void pauseAllQueues(bool pause, const QString &reason) override;
    // --- CallLines::Host
    bool mobileNumberKnown() const override;
    // --- CallControl::Host
    QString windowTitle() const override;
    QSystemTrayIcon *tray() const override;

private:
    MPGui *w;
};
