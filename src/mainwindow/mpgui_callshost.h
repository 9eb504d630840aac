// What call handling asks of the main window: whether the PBX knows the
// user's mobile number, the first part of the questions' titles and its
// notices (defined in mpgui_calls.cpp).
#pragma once

#include "callsview/callcontrol.h"
#include "callsview/calllines.h"
#include "mpgui.h"

class MPGui::CallsHost : public CallLines::Host, public CallControl::Host
{
public:
    explicit CallsHost(MPGui *window) : w(window) {}
    // --- CallLines::Host
    bool mobileNumberKnown() const override;
    // --- CallControl::Host
    QString windowTitle() const override;
    void showNotice(const QString &text, int msecs) override;

private:
    MPGui *w;
};
