/*
 * Stateless helpers that turn PBX and registrar data into what the softphone engine and the user
 * see; the only shared data are the lookup tables built on first use. Registrar strings are split
 * into host and port, DTMF modes and codecs are mapped through the tables, dialled strings become
 * SIP addresses, and registrar failures become user text after peerPhrase cleans the reason
 * phrase.
 */
#include "mpenginerules.h"

#include <QCoreApplication>
#include <QHash>

namespace MPEngineRules
{

HostPort parseRegistrar(const QString &address)
{
    HostPort hp;
    const QString a = address.trimmed();
    QString portText;
    bool hasPort = false;
    // Bracketed hosts keep their brackets; with no ']' the whole string is the host, and text
    // after ']' that does not start with ':' is dropped.
    if (a.startsWith(QLatin1Char('['))) {
        const int close = a.indexOf(QLatin1Char(']'));
        if (close < 0) {
            hp.host = a;
            return hp;
        }
        hp.host = a.left(close + 1);
        const QString rest = a.mid(close + 1);
        if (rest.startsWith(QLatin1Char(':'))) {
            hasPort = true;
            portText = rest.mid(1);
        }
    } else if (a.count(QLatin1Char(':')) > 1) {
        hp.host = a; // a bare IPv6 literal
    } else {
        const QStringList parts = a.split(QLatin1Char(':'));
        hp.host = parts.value(0);
        // At most one colon reaches this branch, so parts holds one or two entries.
        if (parts.size() >= 2) {
            hasPort = true;
            portText = parts.at(1);
        }
    }
    // Bad port text gives 0, not 5060: "pbx:5080" gives 5080, while "pbx:" and "pbx:70000" both
    // give 0; with no colon at all the struct default 5060 stays.
    if (hasPort) {
        bool ok = false;
        const int port = portText.toInt(&ok, 10);
        hp.port = (ok && port > 0 && port <= 65535) ? port : 0;
    }
    return hp;
}

bool mapDtmfMode(int pbxMode, int *engineMode)
{
    // rfc2833 -> RFC 4733 events, inband -> tones in the audio.
    static const QHash<int, int> table{{2, 1}, {1, 0}};
    // Unknown modes return false and leave *engineMode untouched; with a null pointer the call
    // only checks whether the mode is known.
    const auto it = table.constFind(pbxMode);
    if (it == table.constEnd())
        return false;
    if (engineMode)
        *engineMode = it.value();
    return true;
}

QStringList mapCodecs(const QStringList &pbxCodecs)
{
    static const QHash<QString, QString> table{{QStringLiteral("gsm"), QStringLiteral("GSM")},
                                               {QStringLiteral("alaw"), QStringLiteral("PCMA")},
                                               {QStringLiteral("ulaw"), QStringLiteral("PCMU")},
                                               {QStringLiteral("g726"), QStringLiteral("G726")},
                                               {QStringLiteral("g722"), QStringLiteral("G7221")}};
    QStringList out;
    // Lookup is exact and case-sensitive, so "GSM" is dropped, and a name given twice appears
    // twice in the output.
    for (const QString &c : pbxCodecs) {
        const auto it = table.constFind(c);
        if (it != table.constEnd())
            out << it.value();
    }
    return out;
}

namespace
{
bool hasControlCharacter(const QString &s)
{
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || c.category() == QChar::Other_Format || u == 0x2028 ||
            u == 0x2029)
            return true;
    }
    return false;
}

// unreserved and user-unreserved characters of a SIP URI's user part.
QString escapeUser(const QString &user)
{
    static const QByteArray keep = QByteArrayLiteral("-_.!~*'()&=+$,;?/");
    const QByteArray utf8 = user.toUtf8();
    QString out;
    out.reserve(utf8.size());
    // Escapes UTF-8 bytes, so each byte of a non-ASCII character becomes its own %XX; a space
    // becomes "%20".
    for (const char ch : utf8) {
        const uchar u = uchar(ch);
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || keep.contains(ch))
            out += QLatin1Char(ch);
        else
            out += QStringLiteral("%%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}
} // namespace

QString sipAddress(const QString &number, const QString &registrarAddress, int registrarPort)
{
    const QString n = number.trimmed();
    if (n.isEmpty() || hasControlCharacter(n))
        return QString();
    // With an '@' present, or with no registrar, the trimmed string is returned without escaping.
    if (registrarAddress.isEmpty() || n.contains(QLatin1Char('@')))
        return n;
    QString out = QStringLiteral("%1@%2").arg(escapeUser(n), registrarAddress);
    // escapeUser turns ':' into %3A, so only a registrar that already holds a port or an IPv6
    // literal stops the port from being added. Example: "101", "pbx", 5080 gives "101@pbx:5080".
    if (registrarPort != 5060 && !out.contains(QLatin1Char(':')))
        out += QStringLiteral(":%1").arg(registrarPort);
    return out;
}

bool isDtmfCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || u == '*' || u == '#' || (u >= 'A' && u <= 'D');
}

HoldResult holdResult(unsigned status)
{
    switch (status) {
    case 0:
    case 1:
    case 4:
        return HoldResult::Held;
    case 2:
        return HoldResult::Active;
    default:
        return HoldResult::Failed;
    }
}

RingingAction checkRinging(bool quiet, bool ringingSoundPlaying, bool callNoticePlaying)
{
    if (quiet) {
        if (ringingSoundPlaying || callNoticePlaying)
            return RingingAction::RingingSound;
        return RingingAction::StopBoth;
    }
    if (ringingSoundPlaying || callNoticePlaying)
        return RingingAction::CallNotice;
    return RingingAction::None;
}

QString longDeviceName(const QString &engineName, const QStringList &systemNames, int *matched)
{
    if (matched)
        *matched = -1;
    for (int i = 0; i < systemNames.size(); ++i) {
        // An empty name is contained in every string, so without this check it would match index
        // 0.
        if (!engineName.isEmpty() && systemNames.at(i).contains(engineName, Qt::CaseSensitive)) {
            if (matched)
                *matched = i;
            return systemNames.at(i);
        }
    }
    return engineName;
}

QString peerPhrase(const QString &phrase)
{
    constexpr int kMaxShown = 64;
    QString out;
    // The ellipsis is added only when a 65th character exists: a 70-character phrase gives 64
    // characters plus "...", while exactly 64 gives no ellipsis.
    for (const QChar ch : phrase.trimmed()) {
        if (out.size() == kMaxShown) {
            out += QLatin1String("...");
            break;
        }
        out += ch.isPrint() ? ch : QChar(QLatin1Char('?'));
    }
    return out;
}

namespace
{
// A registrar's status with its reason phrase, fit to show: "503 Service Unavailable".
QString registrarStatus(int code, const QString &phrase)
{
    // trimmed() drops the trailing space when the phrase is empty, leaving just "503".
    return QStringLiteral("%1 %2").arg(code).arg(peerPhrase(phrase)).trimmed();
}
} // namespace

QString registrationRefusal(int code, const QString &phrase)
{
    // Codes 0 to 199, 3xx, 5xx and 700 and up fall through to the empty result.
    if (code < 0)
        return QCoreApplication::translate(
            "MPEngineRules",
            "Il telefono non ha risposto alla richiesta di credenziali del centralino (dominio non valido).");
    if (code >= 200 && code < 300)
        return QCoreApplication::translate(
            "MPEngineRules", "Il centralino ha risposto alla registrazione del telefono senza registrarlo.");
    if ((code >= 400 && code < 500) || (code >= 600 && code < 700)) {
        return QCoreApplication::translate("MPEngineRules",
                                           "Il centralino ha rifiutato la registrazione del telefono (%1).")
            .arg(registrarStatus(code, phrase));
    }
    return QString();
}

QString accountEndOfCall(int refusal, const QString &phrase)
{
    // Only 0 selects the credentials text; any other value, negative ones included, is shown as a
    // registrar status.
    if (refusal == 0)
        return QCoreApplication::translate("MPEngineRules", "Credenziali non inviate (dominio non valido)");
    return QCoreApplication::translate("MPEngineRules", "Registrazione rifiutata (%1)")
        .arg(registrarStatus(refusal, phrase));
}

} // namespace MPEngineRules
