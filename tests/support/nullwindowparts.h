// What the line view, the call port and the phone back-ends ask of the
// window, answered as a window without a mobile number or a tray: the
// phones' reports go unheard.
#pragma once

#include "calls/callcontrol.h"
#include "calls/calllines.h"
#include "nullcallparts.h"
#include "phone/phonebackends.h"

// The window's answers to the line view and the call port.
class NoWindow : public CallLines::Host, public CallControl::Host
{
public:
    bool mobileNumberKnown() const override { return false; }
    QString windowTitle() const override { return QStringLiteral("Deskline"); }
    QSystemTrayIcon *tray() const override { return nullptr; }
};

class NoPhoneReports : public PhoneBackends::Host
{
public:
    void dndStatusChanged(bool) override {}
    void sipAccountRegistered() override {}
    void sipAccountUnregistered() override {}
    void sipAccountRegistrationFailed() override {}
    void sipAccountTlsRegistrationFailed() override {}
    void engineError(int, const QString &) override {}
    void engineWarning(const QString &) override {}
    void headsetDetached(const QString &) override {}
};
