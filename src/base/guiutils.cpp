/*
 * Stateless helpers: a bounded random offset, a minutes-and-seconds text, start and end times for
 * named statistics periods, cleaning of typed phone numbers, and classification of contact entries
 * by kind and subtype. The period overload without a time reads the local clock and hands it to
 * the overload that takes one, which keeps the time spec of that value for every midnight it
 * builds.
 */
#include "guiutils.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <climits>

int GuiUtils::randomValue(int base, int range)
{
    if (range == 0)
        return base;
    // |INT_MIN| does not fit an int: take the magnitude as unsigned and add in 64 bits.
    const quint32 magnitude = range < 0 ? quint32(0) - quint32(range) : quint32(range);
    // bounded(magnitude) draws from 0 to magnitude - 1: range -5 gives base minus 0 to 4, and base
    // INT_MAX with range 10 is clamped to INT_MAX.
    const qint64 offset = qint64(QRandomGenerator::global()->bounded(magnitude));
    const qint64 value = range > 0 ? qint64(base) + offset : qint64(base) - offset;
    return int(qBound(qint64(INT_MIN), value, qint64(INT_MAX)));
}

QString GuiUtils::secondToMinSecString(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // 125 gives "02:05" and 6000 gives "100:00", since the width of 2 is only a minimum.
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds - 60 * minutes;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

bool GuiUtils::datesFromPeriod(CTILIB::PeriodType period, QDateTime *start, QDateTime *end)
{
    return datesFromPeriod(period, start, end, QDateTime::currentDateTime());
}

bool GuiUtils::datesFromPeriod(CTILIB::PeriodType period, QDateTime *start, QDateTime *end, const QDateTime &now)
{
    const QDate date = now.date();
    const auto midnight = [&now](const QDate &d) { return QDateTime(d, QTime(0, 0), now.timeSpec()); };
    // dayOfWeek() is 1 for Monday, so weeks start on Monday: a Wednesday (3) steps back 2 days.
    const QDate weekStart = date.addDays(-(date.dayOfWeek() - 1));
    const QDate monthStart(date.year(), date.month(), 1);
    QDateTime from, to = now;
    switch (period) {
    case CTILIB::PeriodLastHour:
        from = now.addSecs(-3600);
        break;
    case CTILIB::PeriodToday:
        from = midnight(date);
        break;
    case CTILIB::PeriodThisWeek:
        from = midnight(weekStart);
        break;
    case CTILIB::PeriodThisMonth:
        from = midnight(monthStart);
        break;
    case CTILIB::PeriodLast30Days:
        // Counting today, -29 days spans 30 calendar days; the 60- and 90-day cases follow the
        // same rule.
        from = midnight(date.addDays(-29));
        break;
    case CTILIB::PeriodLast60Days:
        from = midnight(date.addDays(-59));
        break;
    case CTILIB::PeriodLast90Days:
        from = midnight(date.addDays(-89));
        break;
    case CTILIB::PeriodYesterday:
        from = midnight(date.addDays(-1));
        // Closed periods end one millisecond before the following midnight, at 23:59:59.999.
        to = midnight(date).addMSecs(-1);
        break;
    case CTILIB::PeriodPreviousWeek:
        from = midnight(weekStart.addDays(-7));
        to = midnight(weekStart).addMSecs(-1);
        break;
    case CTILIB::PeriodPreviousMonth:
        from = midnight(monthStart.addMonths(-1));
        to = midnight(monthStart).addMSecs(-1);
        break;
    default:
        // Returns before touching either output; both outputs may also be null.
        return false;
    }
    if (start)
        *start = from;
    if (end)
        *end = to;
    return true;
}

QString GuiUtils::simplifyPhoneNumber(const QString &number)
{
    // simplified() trims the ends and turns inner white space into single spaces, which the loop
    // then removes.
    QString text = number.simplified();
    for (const QChar c : {QChar(' '), QChar('-'), QChar(','), QChar('.'), QChar('\''), QChar('"'), QChar('/'),
                          QChar('\\'), QChar('('), QChar(')')})
        text.remove(c);
    const bool plus = text.startsWith(QLatin1Char('+'));
    // Every '+' is removed and only a leading one is put back: "+39 (02) 1234" gives "+39021234",
    // while "12+34" gives "1234".
    text.remove(QLatin1Char('+'));
    // Only ASCII digits make a number: "inf", "nan" or "1e5" are not one.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Empty input, or anything with letters left in it, gives an empty QString.
    if (!digits.match(text).hasMatch())
        return QString();
    return QStringLiteral("%1%2").arg(plus ? QStringLiteral("+") : QString(), text);
}

namespace
{
bool phoneOfKind(const ContactEntry &entry, const QStringList &kinds)
{
    // The subtype has to match exactly, case included.
    return entry.kind == QLatin1String("phone") && kinds.contains(entry.subtype, Qt::CaseSensitive);
}
} // namespace

bool GuiUtils::isMobileContact(const ContactEntry &entry)
{
    static const QStringList kinds{QStringLiteral("mobile"), QStringLiteral("work_mobile")};
    return phoneOfKind(entry, kinds);
}

bool GuiUtils::isFixedContact(const ContactEntry &entry)
{
    static const QStringList kinds{QStringLiteral("main"), QStringLiteral("home"), QStringLiteral("work"),
                                   QStringLiteral("fax")};
    return phoneOfKind(entry, kinds);
}

bool GuiUtils::isExtenContact(const ContactEntry &entry)
{
    static const QStringList kinds{QStringLiteral("exten")};
    return phoneOfKind(entry, kinds);
}

bool GuiUtils::isEmailContact(const ContactEntry &entry)
{
    // Any subtype counts.
    return entry.kind == QLatin1String("email");
}
