/*
 * Stateless call-handling helpers plus RingingCounters: channel names become line ids, dial
 * strings are cleaned and checked, prefixes are stripped, the "R:" returning-transfer name is read
 * and firmware versions are compared. RingingCounters keeps a map from each line to the flags it
 * was counted with, so a line is added to and taken from the same counters exactly once. The
 * regular expressions are function-local statics, built on first use.
 */
#include "callrules.h"

#include "session/pbxservices.h"

#include <QRegularExpression>
#include <QVersionNumber>

namespace CallRules
{

qint64 computeLineIdFromChannel(const QString &channel)
{
    // The last "-" piece is cut at its first ";": "SIP/201-0000001a;1" gives "0000001a", read as
    // 26. With no "-" the whole name is read, so "SIP/201" fails on its letters.
    const QString last = channel.split(QLatin1Char('-')).last();
    const QString hex = last.split(QLatin1Char(';')).first();
    if (hex.isEmpty())
        return -1;
    bool ok = false;
    const qint64 id = hex.toLongLong(&ok, 16);
    // Only plain hexadecimal digits: no sign, no "0x", no blanks.
    static const QRegularExpression hexOnly(QStringLiteral("^[0-9A-Fa-f]+$"));
    // ok is also false on overflow, so an id too large for qint64 gives -1.
    if (!ok || !hexOnly.match(hex).hasMatch())
        return -1;
    return id;
}

DialString checkDialString(const QString &raw, bool plusToZeros)
{
    QString number = raw;
    // With plusToZeros, "+49 (30) 123-4" becomes "0049301234". Without it, "+49301234" passes, but
    // "1+2" is refused because "+" may only lead.
    if (plusToZeros)
        number.replace(QLatin1Char('+'), QStringLiteral("00"));
    // Blanks and the usual separators of written numbers.
    static const QRegularExpression separators(QStringLiteral("[ \\-./()]"));
    number.remove(separators);
    DialString result;
    if (number.isEmpty())
        return result;
    static const QRegularExpression dialable(QStringLiteral("^\\+?[0-9*#]+$"));
    if (!dialable.match(number).hasMatch()) {
        result.refused = true;
        return result;
    }
    result.number = number;
    return result;
}

// Delegates wholly to PbxServices::isServiceCode, with the arguments in the other order.
bool isMServiceCode(const QString &number, const ServicesDialCodesMap &serviceCodes)
{
    return PbxServices::isServiceCode(serviceCodes, number);
}

QString lookupNumber(const QString &number, bool isExtension, const QString &outsidePrefix)
{
    if (isExtension || outsidePrefix.isEmpty() || !number.startsWith(outsidePrefix))
        return number;
    // With prefix "0", "0301234" becomes "301234".
    return number.mid(outsidePrefix.size());
}

namespace
{
// "R:<x>:<caller name>": the name of a transferred call coming back from <x>.
QRegularExpressionMatch returningName(const QString &remoteName)
{
    static const QRegularExpression returning(QStringLiteral("^R:([^:]+):"));
    return returning.match(remoteName);
}
} // namespace

QString shownRemoteName(const QString &remoteName)
{
    if (!returningName(remoteName).hasMatch())
        return remoteName;
    // Takes field 2 to the end, so later colons are kept: "R:204:A:B" shows "A:B".
    return remoteName.section(QLatin1Char(':'), 2);
}

QString returnedFrom(const QString &remoteName)
{
    const QRegularExpressionMatch m = returningName(remoteName);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool firmwareOlderThan(const QString &version, const QString &threshold)
{
    const QString trimmed = version.trimmed();
    // Only the part before the first "-" is read: "4.10-beta" is compared as 4.10.
    const QVersionNumber v = QVersionNumber::fromString(trimmed.section(QLatin1Char('-'), 0, 0));
    if (v.isNull())
        return true;
    return QVersionNumber::compare(v, QVersionNumber::fromString(threshold)) < 0;
}

bool needEmulateMissingNotification(const QString &firmware)
{
    return firmwareOlderThan(firmware, QStringLiteral("4.5"));
}

bool recordingControlOffered(const QString &firmware, quint32 capabilities)
{
    if (capabilities & 0x20u)
        return false;
    // Up to and including 4.6: older than 4.6.1 and not 4.6.x with x >= 1.
    const QVersionNumber v = QVersionNumber::fromString(firmware.trimmed().section(QLatin1Char('-'), 0, 0));
    if (v.isNull())
        return true;
    // Compared with 4.6 itself: "4.5.9" and "4.6" are offered, "4.6.1" and "4.7" are not; an
    // unreadable version is offered.
    return QVersionNumber::compare(v, QVersionNumber(4, 6)) <= 0;
}

void RingingCounters::notifyCallToOperator(qint64 lineId, CTILIB::CallAttributeFlags flags)
{
    // The first report fixes a line's flags; later ones, even with other flags, are ignored until
    // the line is reset.
    if (counted.contains(lineId))
        return;
    counted.insert(lineId, flags);
    apply(flags, +1);
}

void RingingCounters::resetCallNotificationToOperator(qint64 lineId)
{
    if (!counted.contains(lineId))
        return;
    apply(counted.take(lineId), -1);
}

void RingingCounters::clear()
{
    counted.clear();
    ret = qExt = dExt = localCalls = 0;
}

void RingingCounters::apply(CTILIB::CallAttributeFlags flags, int delta)
{
    // Click-to-call lines still sit in counted and are removed on reset, but they never touch a
    // counter.
    if (flags & CTILIB::CallAttrClickToCall)
        return;
    // Counters are clamped at zero, so a decrement never makes one negative.
    auto bump = [delta](int &counter) { counter = qMax(0, counter + delta); };
    if (flags & CTILIB::CallAttrTransferReturn)
        bump(ret);
    else if (flags & CTILIB::CallAttrInternal)
        bump(localCalls);
    // This test stands apart from the chain above, so Internal|External|Queue counts in both local
    // and qExt.
    if (flags & CTILIB::CallAttrExternal)
        bump((flags & CTILIB::CallAttrQueue) ? qExt : dExt);
}

QString shownNumber(const QString &number)
{
    static const QRegularExpression notDialable(QStringLiteral("[^\\d+*#]"));
    QString shown = number;
    shown.remove(notDialable);
    return shown;
}

QString partyName(const QString &name, const QString &number)
{
    // shownNumber("030 1234") is "0301234", so the name "0301234" for that number yields an empty
    // party name.
    if (name == number || name == shownNumber(number))
        return QString();
    return name;
}

} // namespace CallRules
