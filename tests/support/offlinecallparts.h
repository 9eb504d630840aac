// What call handling needs before any log-in, for tests without a window: a
// settings store in a folder of its own (with the settings a test writes
// first), a CTI client never connected and a session, logged in on demand.
#pragma once

#include "ctilib.h"
#include "session/pbxsession.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

struct OfflineCallParts {
    QTemporaryDir dir;
    std::unique_ptr<MSettingsStore> store;
    std::unique_ptr<CtiLib> cti;
    PbxSession session;

    // `settings`: keys of the settings file ("CTI/AppMode") and their values.
    explicit OfflineCallParts(const QVariantMap &settings = QVariantMap())
    {
        MSETTINGS::setSettingsDirPath(dir.path());
        if (!settings.isEmpty()) {
            QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
            for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                s.setValue(it.key(), it.value());
            s.sync();
        }
        store.reset(new MSettingsStore(MctiConfig()));
        store->init();
        cti.reset(new CtiLib(QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("test"), QStringLiteral("1"),
                             QStringLiteral("test"), dir.path()));
    }

    // A session with the PBX (firmware 4.1), the user in `queueRole`.
    bool logIn(int queueRole = 0)
    {
        LoginDetails login;
        login.firmwareVersion = QStringLiteral("4.1.0");
        login.queueRole = queueRole;
        session.loggedIn(login, 0);
        return session.isUp();
    }
};
