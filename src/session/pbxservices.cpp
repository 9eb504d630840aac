/*
 * Implements the service rules declared beside it: merging the PBX's dial-code lists into the
 * stored map, recognising service numbers, checking forward targets, choosing the DND route for
 * each mode, and ServiceState, which turns reports and pending requests into the look of each
 * button. Requests only mark a service as pending, and reports set its state. Each report method
 * returns a mask of Service flags, which tells the caller which button looks to rebuild.
 */
#include "pbxservices.h"

#include "settings/msettings.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace PbxServices
{

namespace
{
// The service buttons' texts: lupdate files them under the context the
// lookup uses.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(PbxServices)
};

// The in-call codes used when the PBX does not send its own.
const std::pair<int, const char *> InCallDefaults[] = {
    {22, "*4"}, {23, "*0"}, {24, "*9"}, {25, "*3"}, {26, "#4"}, {27, "**"}, {28, "*1"}, {29, "#8"}, {30, "*0"},
};
} // namespace

ServicesDialCodesMap mergeServiceCodes(const ServicesDialCodesMap &current, const ServicesDialCodesMap &fromPbx,
                                       quint32 capabilities)
{
    // Starting from a copy of current keeps every key the PBX left out or sent empty, so a stored
    // key 5 survives a list whose key 5 is empty.
    ServicesDialCodesMap out = current;
    auto take = [&](int key) {
        const auto type = CTILIB::ServiceDialCodeType(key);
        const QString value = fromPbx.value(type);
        if (!value.isEmpty())
            out.insert(type, value);
    };
    // Key 4 is never taken from the PBX, so whatever the map already holds for it stays.
    for (int key = 1; key <= 21; ++key) {
        if (key != 4)
            take(key);
    }
    if (capabilities & CapInCallCodes) {
        for (int key = 22; key <= 30; ++key)
            take(key);
    } else {
        // Without the capability the defaults overwrite keys 22-30 on every merge, replacing any
        // codes an earlier list put there.
        for (const auto &d : InCallDefaults)
            out.insert(CTILIB::ServiceDialCodeType(d.first), QString::fromLatin1(d.second));
    }
    return out;
}

bool isServiceCode(const ServicesDialCodesMap &codes, const QString &number)
{
    if (number.isEmpty())
        return false;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        const int key = int(it.key());
        const QString &code = it.value();
        // Empty codes are skipped because every number starts with an empty string; keys 7 and 8
        // never count as service codes.
        if (code.isEmpty() || key == 7 || key == 8)
            continue;
        // Keys 2 and 9 match by prefix: with "*5" under key 2, "*5201" is a service number, while
        // under any other key only "*5" itself would be.
        if (key == 2 || key == 9) {
            if (number.startsWith(code))
                return true;
        } else if (number == code) {
            return true;
        }
    }
    return false;
}

QString voicemailNumber(const ServicesDialCodesMap &codes, const QString &ownExtension)
{
    const QString code = codes.value(CTILIB::ServiceDialCodeType(2));
    if (code.isEmpty() || ownExtension.isEmpty())
        return QString();
    // Joined without a separator: code "*5" and extension "201" give "*5201".
    return code + ownExtension;
}

bool normalizeForwardNumber(const QString &typed, QString *number)
{
    // Static so the pattern is compiled once; the + quantifier makes an empty entry or a lone "+"
    // fail.
    static const QRegularExpression valid(QStringLiteral("^\\+?[0-9*#]+$"));
    const QString trimmed = typed.trimmed();
    // The length limit applies after trimming, and the trimmed text is what gets stored: " 0039 "
    // passes as "0039".
    if (trimmed.size() > 64 || !valid.match(trimmed).hasMatch())
        return false;
    *number = trimmed;
    return true;
}

DndRoute dndRoute(int appMode)
{
    switch (appMode) {
    case MSETTINGS::AppModeDeskPhone:
        return DndRoute::DeskPhoneKey;
    case MSETTINGS::AppModeSoftphone:
        return DndRoute::Softphone;
    case MSETTINGS::AppModeCtiOnly:
        return DndRoute::PbxService;
    default:
        return DndRoute::None;
    }
}

void ServiceState::loggedIn()
{
    // reset(false) clears session, so session has to be set after it.
    reset(false);
    session = true;
}

void ServiceState::reset(bool partial)
{
    dnd = false;
    dndKnown = false;
    dndPending = false;
    // A partial reset keeps session set, so the forward button stays shown while DND goes back to
    // waiting for its first report.
    if (partial)
        return;
    session = false;
    forward = false;
    fork = false;
    forkPending = false;
    mobile.clear();
}

int ServiceState::setDnd(bool on)
{
    dnd = on;
    dndKnown = true;
    dndPending = false;
    return Dnd;
}

int ServiceState::setForward(bool on, const QString &number)
{
    forward = on;
    if (on && !number.isEmpty())
        lastForward = number;
    return Forward;
}

int ServiceState::setFork(bool on)
{
    forkPending = false;
    // Fork cannot be on without a mobile number: an "on" report with no number known leaves it
    // off.
    fork = isMobileNumberKnown() && on;
    return Fork;
}

int ServiceState::setMobileNumber(const QString &number)
{
    // An unchanged number returns 0, so callers rebuild nothing.
    if (number == mobile)
        return 0;
    mobile = number;
    // Re-applying the current fork state turns fork off when the number becomes empty, and it also
    // clears a pending fork request.
    return setFork(fork);
}

int ServiceState::applyReport(const ServiceStatus &status, bool dndFromPbx)
{
    // Only state 2 counts as active; any other state reads as off.
    const bool active = status.state == 2;
    if (status.service == QLatin1String("forktomobile"))
        return setFork(active);
    if (status.service == QLatin1String("ufwd")) {
        // The reported number is kept even from an "off" report, so a later "on" report without a
        // number reuses it.
        if (!status.value.isEmpty())
            lastForward = status.value;
        return setForward(active, active ? lastForward : QString());
    }
    if (status.service == QLatin1String("dnd") && dndFromPbx)
        return setDnd(active);
    // Unknown services change nothing, and neither do dnd reports when DND is not taken from the
    // PBX.
    return 0;
}

void ServiceState::forwardRequested(const QString &number)
{
    if (!number.isEmpty())
        lastForward = number;
}

int ServiceState::reportTimedOut(Service service)
{
    // Returns the service only while its request is still pending; a timeout that comes after the
    // report returns 0.
    if (service == Dnd && dndPending) {
        dndPending = false;
        return Dnd;
    }
    if (service == Fork && forkPending) {
        forkPending = false;
        return Fork;
    }
    return 0;
}

ButtonLook ServiceState::dndLook() const
{
    ButtonLook look;
    look.on = dnd;
    // Until the first DND report the button stays hidden and disabled; only its tooltip follows
    // the session.
    if (!dndKnown) {
        look.toolTip = session ? Text::tr("Do Not Disturb non attivo") : Text::tr("Do Not Disturb");
    } else {
        look.toolTip = dnd ? Text::tr("Do Not Disturb attivo") : Text::tr("Do Not Disturb non attivo");
        look.visible = true;
        look.enabled = !dndPending;
    }
    look.accessibleDescription = look.toolTip;
    return look;
}

ButtonLook ServiceState::forwardLook() const
{
    ButtonLook look;
    look.on = forward;
    if (!session) {
        look.toolTip = Text::tr("Inoltro incondizionato");
    } else {
        // Forward has no pending state, so its button stays enabled for the whole session.
        look.visible = look.enabled = true;
        if (!forward)
            look.toolTip = Text::tr("Inoltro incondizionato non attivo");
        else if (lastForward.isEmpty())
            look.toolTip = Text::tr("Inoltro incondizionato attivo");
        else
            look.toolTip = Text::tr("Inoltro incondizionato attivo su %1").arg(lastForward);
    }
    look.accessibleDescription = look.toolTip;
    return look;
}

ButtonLook ServiceState::forkLook() const
{
    ButtonLook look;
    look.on = fork;
    if (!session) {
        look.toolTip = look.accessibleDescription = Text::tr("Servizio Fork To Mobile");
    } else if (!isMobileNumberKnown()) {
        look.toolTip = look.accessibleDescription = Text::tr("Servizio Fork To Mobile non disponibile");
    } else {
        look.visible = true;
        look.enabled = !forkPending;
        look.toolTip =
            (fork ? Text::tr("Fork To Mobile attivo: %1") : Text::tr("Fork To Mobile non attivo: %1")).arg(mobile);
        look.accessibleDescription = (fork ? Text::tr("Fork To Mobile attivo - numero associato %1")
                                           : Text::tr("Fork To Mobile non attivo - numero associato %1"))
                                         .arg(mobile);
    }
    return look;
}

} // namespace PbxServices
