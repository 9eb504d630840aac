// The chat's side of a window that is not there: no number is an extension,
// no call is up, nothing outside the chat panel shows anything but the
// notices, which go to the tray of the prompt service in use.
#pragma once

#include "framework/promptservice.h"
#include "messaging/chatextensiondirectory.h"
#include "messagingview/chatcontroller.h"
#include "settings/msettings.h"

struct QuietChatWindow : ChatHost, ChatExtensionDirectory {
    bool findExtension(const QString &, Contact *) const override { return false; }
    bool updateExtensionPresence(const QString &, int, const QString &) override { return false; }
    void clearExtensionPresences() override {}
    bool isMainWindowActive() const override { return false; }
    bool hasActiveCall() const override { return false; }
    void alertMainWindow() override {}
    void showChatTab() override {}
    void setChatConnectedMark(bool) override {}
    void setOwnPresence(int, const QString &) override {}
    void setChatTabBlink(bool) override {}
    void showNotice(const QString &text, QSystemTrayIcon::MessageIcon icon, int msecs) override
    {
        prompts().showTrayMessage(nullptr, MSETTINGS::getLongApplicationName(), text, icon, msecs);
    }
};
