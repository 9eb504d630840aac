// What the line view, the call port and the phone back-ends ask of the
// window, answered as a window without a mobile number whose notices go to
// the tray of the prompt service in use: the phones' reports go unheard.
#pragma once

#include "callsview/callcontrol.h"
#include "callsview/calllines.h"
#include "framework/promptservice.h"
#include "nullcallparts.h"
#include "phone/phonebackends.h"
#include "settings/msettings.h"

// The window's answers to the line view and the call port.
class NoWindow : public CallLines::Host, public CallControl::Host
{
public:
    bool mobileNumberKnown() const override { return false; }
    QString windowTitle() const override { return QStringLiteral("Deskline"); }
    // As a window with a system tray shows it.
    void showNotice(const QString &text, int msecs) override
    {
        prompts().showTrayMessage(nullptr, MSETTINGS::getLongApplicationName(), text, QSystemTrayIcon::Information,
                                  msecs);
    }
};

class NoPhoneReports : public PhoneBackends::Host
{
public:
    void dndStatusChanged(bool) override {}
    void sipAccountRegistered() override {}
    void sipAccountUnregistered() override {}
    void sipAccountRegistrationFailed() override {}
    void sipAccountTlsRegistrationFailed() override {}
    void sipAccountRegistrationRefused(const QString &) override {}
    void engineError(int, const QString &) override {}
    void engineWarning(const QString &) override {}
    void headsetDetached(const QString &) override {}
};
