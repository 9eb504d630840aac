/*
 * Session rules with no widgets or timers: splitting the username, reading firmware numbers and
 * the features they enable, sanitising refresh periods, parsing the library's disconnect text into
 * code, kind and message, choosing the notice for an end, and the randomised retry delays.
 * PbxSession and the window call these with the facts of a log-in or an end.
 */
#include "sessionrules.h"

#include "base/guiutils.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVector>
#include <QVersionNumber>

namespace SessionRules
{

UserAndTenant splitUsername(const QString &username)
{
    UserAndTenant r;
    // Splits at the last "@": "a@b@c" gives user "a@b" and tenant "c"; "bob" gives an empty
    // tenant; "bob@" gives user "bob" with an empty tenant.
    QStringList parts = username.split(QLatin1Char('@'), Qt::KeepEmptyParts);
    if (parts.size() >= 2) {
        r.tenant = parts.takeLast();
        r.user = parts.join(QLatin1Char('@'));
    } else {
        r.user = username;
    }
    return r;
}

namespace
{
// The text before the first "-", every dot-separated part read as an unsigned
// 16-bit number (anything else reads 0).
QVersionNumber firmwareNumber(const QString &firmware)
{
    // "4.7.16-rc1" reads as 4.7.16; an empty string gives the single segment 0.
    const QString core = firmware.section(QLatin1Char('-'), 0, 0).trimmed();
    QVector<int> segments;
    const QStringList parts = core.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    segments.reserve(parts.size());
    for (const QString &p : parts) {
        bool ok = false;
        // A part above 65535, or one that is not a number, reads as 0, so "4.x.2" gives 4.0.2.
        const ushort v = p.trimmed().toUShort(&ok);
        segments.append(ok ? int(v) : 0);
    }
    return QVersionNumber(segments);
}
} // namespace

bool isFirmwareSupported(const QString &firmware)
{
    // A shorter number that is a prefix compares lower, so "4" and "4.0" are
    // refused while "5" and "4.1" are accepted.
    return QVersionNumber::compare(firmwareNumber(firmware),
                                   QVersionNumber(MinFirmwareMajor, MinFirmwareMinor, MinFirmwarePatch)) >= 0;
}

bool firmwareHasVisualVoicemail(const QString &firmware)
{
    // For example, "4.5" reads as 4.5, which is lower than 4.5.9, so that firmware has no visual
    // voicemail.
    return QVersionNumber::compare(firmwareNumber(firmware), QVersionNumber(4, 5, 9)) >= 0;
}

bool firmwareHasQueueGroupCdrFilter(const QString &firmware)
{
    return QVersionNumber::compare(firmwareNumber(firmware), QVersionNumber(4, 7, 16)) >= 0;
}

bool isKeepAliveIntervalAccepted(int seconds)
{
    return seconds >= MinKeepAliveSecs;
}

int defaultRefreshSecs(RefreshPeriod which)
{
    switch (which) {
    case RefreshPeriod::Contacts:
        return 600;
    case RefreshPeriod::Cdr:
        return 90;
    case RefreshPeriod::CodecOrder:
        return 30;
    case RefreshPeriod::Identities:
        return 300;
    }
    // Reached only for a value outside the enumerators.
    return 300;
}

int sanitizedRefreshSecs(RefreshPeriod which, int storedSecs, bool *replaced)
{
    // Negative values count as unset too.
    const bool useDefault = storedSecs <= 0;
    if (replaced)
        *replaced = useDefault;
    return useDefault ? defaultRefreshSecs(which) : storedSecs;
}

DisconnectReason parseDisconnectReason(const QString &reason)
{
    static const QString separator = QStringLiteral(" - ");
    DisconnectReason r;
    // Splits at the first " - " only: "WrongConfig - a - b" gives code "WrongConfig" and text "a -
    // b".
    const int at = reason.indexOf(separator);
    if (at < 0) {
        r.code = reason;
    } else {
        r.code = reason.left(at);
        r.text = reason.mid(at + separator.size());
    }

    struct Known {
        const char *code;
        ReasonKind kind;
        const char *defaultText;
    };
    static const Known known[] = {
        {"UserRequest", ReasonKind::UserRequest, nullptr},
        {"UpgradeNeeded", ReasonKind::UpgradeNeeded,
         QT_TRANSLATE_NOOP("MPGui", "La versione dell'applicazione utilizzata non è supportata dal server. \n"
                                    "Per proseguire è necessario aggiornare l'applicazione!")},
        {"AuthFailed", ReasonKind::AuthFailed, QT_TRANSLATE_NOOP("MPGui", "Username o password errati")},
        {"Host not found", ReasonKind::HostNotFound,
         QT_TRANSLATE_NOOP("MPGui", "Nome del server sconosciuto.\nControllare le impostazioni di rete")},
        {"Permission denied", ReasonKind::PermissionDenied,
         QT_TRANSLATE_NOOP("MPGui", "Indirizzo di rete non permesso")},
        {"WrongConfig", ReasonKind::WrongConfig, nullptr},
    };
    for (const Known &k : known) {
        // Codes match exactly and case-sensitively; an unmatched code keeps the kind
        // DisconnectReason starts with, and its text.
        if (r.code != QLatin1String(k.code))
            continue;
        r.kind = k.kind;
        // A message sent with the reason wins over the default text, which is translated only when
        // it is needed.
        if (r.text.isEmpty() && k.defaultText)
            r.text = QCoreApplication::translate("MPGui", k.defaultText);
        // A WrongConfig that comes with a message is shown with code "Unknown", while its kind
        // stays WrongConfig.
        if (k.kind == ReasonKind::WrongConfig && !r.text.isEmpty())
            r.code = QStringLiteral("Unknown");
        break;
    }
    return r;
}

QString shownReason(const DisconnectReason &parsed, const QString &received)
{
    // Without a message the received text is shown as it came; otherwise the possibly rewritten
    // code is used, for example "Unknown - <message>" for a WrongConfig.
    if (parsed.text.isEmpty())
        return received;
    return QStringLiteral("%1 - %2").arg(parsed.code, parsed.text);
}

bool isQueueMember(int role)
{
    return role == QueueRoleOperator || role == QueueRoleSupervisor;
}

SessionFeatures sessionFeatures(const SessionStart &session)
{
    SessionFeatures f;
    const quint32 caps = session.capabilities;
    // The softphone enables dialling once its account has registered.
    f.dialFromWindow = session.mode != MSETTINGS::AppModeSoftphone;
    f.sendSms = caps & CapSms;
    f.addContact = caps & CapAddContact;
    f.queueStatus = isQueueMember(session.queueRole);
    f.supervisorPanel = session.queueRole == QueueRoleSupervisor;
    // The report needs both the supervisor role and the capability bit.
    f.callCenterReport = f.supervisorPanel && (caps & CapCallCenterReport);
    f.visualVoicemail = firmwareHasVisualVoicemail(session.firmware);
    f.queueGroupCdrFilter = firmwareHasQueueGroupCdrFilter(session.firmware);
    f.rebranding = caps & CapRebranding;
    f.identitiesPeriod = caps & CapIdentities;
    return f;
}

DisconnectNotice disconnectNotice(const DisconnectReason &parsed, bool automaticAttempt, bool wasConnected)
{
    if (parsed.kind == ReasonKind::UserRequest)
        return DisconnectNotice::None;
    // Recognised reasons are reported even during an automatic attempt; only unrecognised ones
    // stay quiet then.
    if (parsed.isKnown())
        return DisconnectNotice::CannotConnect;
    if (automaticAttempt)
        return DisconnectNotice::None;
    return wasConnected ? DisconnectNotice::ConnectionClosed : DisconnectNotice::CannotConnect;
}

int reconnectDelayMs()
{
    // Uses the fixed constants, not the settable delay that PbxSession keeps.
    return GuiUtils::randomValue(ReconnectBaseMs, ReconnectRandomMs);
}

int engineBusyRetryDelayMs()
{
    return GuiUtils::randomValue(EngineBusyBaseMs, EngineBusyRandomMs);
}

} // namespace SessionRules
