/*
 * Holds the updater's shared helpers. There are MD5 digests and compressed Base64 encoding,
 * ISO-style date-time parsing and formatting, and copying of files and whole trees that replaces
 * what is already there. It also compares version strings part by part and streams a file through
 * MD5 and SHA-1 in one pass. Each function stands alone and keeps no state between calls. Failures
 * come back as empty strings, invalid dates, false, or a FileHashes whose ok flag is not set.
 */
#include "updaterutils.h"

#include "base/mcticonstants.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QRegularExpression>

#include <memory>

QString Utils::md5sum(const QByteArray &data)
{
    // The digest is the 16-byte MD5 written as 32 lowercase hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString Utils::md5sum(const QString &text)
{
    // The text is hashed as its UTF-8 bytes, so equal strings always give the same digest.
    return md5sum(text.toUtf8());
}

QString Utils::md5sumFile(const QString &path)
{
    QFile file(path);
    // An empty string means the file could not be opened or read, so callers must not compare it
    // as a digest.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray Utils::dataToBase64Compressed(const QByteArray &data)
{
    // qCompress puts the uncompressed length in front of the zlib data, and
    // dataFromBase64Compressed relies on that header.
    return qCompress(data).toBase64();
}

QByteArray Utils::dataFromBase64Compressed(const QByteArray &data)
{
    // Input that is not valid compressed data makes qUncompress return an empty array.
    return qUncompress(QByteArray::fromBase64(data));
}

QDateTime Utils::parseIsoDateTime(const QString &text)
{
    QString t = text;
    // A space at index 10 (between date and time) is turned into 'T' so that Qt's ISO parser
    // accepts it.
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    // This fallback is for up to six fractional digits, which Qt's ISO parser rejects. Only the
    // first three are kept in group 1, the rest are dropped, and an optional "Z" or ±hh[:mm] zone
    // is taken as group 2.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2}[T\\s]\\d{2}:\\d{2}:\\d{2}\\.\\d{3})\\d{0,3}(Z|[+\\-]\\d{2}(:\\d{2})?)?"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return QDateTime();
    QString main = m.captured(1);
    // Index 10 may still be the space the regex allows, so it is forced to 'T' before parsing with
    // DATETIME_FORMAT.
    main[10] = QLatin1Char('T');
    dt = QDateTime::fromString(main, DATETIME_FORMAT);
    if (!dt.isValid())
        return QDateTime();
    const QString zone = m.captured(2);
    // Without a zone, the parsed value keeps whatever time spec QDateTime::fromString gives it.
    if (zone.isEmpty())
        return dt;
    if (zone == QLatin1String("Z")) {
        dt.setTimeSpec(Qt::UTC);
        return dt;
    }
    // Hours are in zone characters 1–2 and minutes in 4–5; for example "-05:30" gives -(5·3600 +
    // 30·60) = -19800 seconds.
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    int seconds = zone.mid(1, 2).toInt() * 3600;
    if (zone.size() >= 6)
        seconds += zone.mid(4, 2).toInt() * 60;
    dt.setOffsetFromUtc(sign * seconds);
    return dt;
}

QString Utils::datetimeToIsoString(const QDateTime &dateTime)
{
    // Null or invalid input gives an empty string rather than a malformed timestamp.
    if (dateTime.isNull() || !dateTime.isValid())
        return QString();
    // The offset is always written as ±hh:mm; for example -19800 s gives absMinutes 330, so
    // "-05:30", and UTC gives "+00:00".
    const int offset = dateTime.offsetFromUtc();
    const int absMinutes = qAbs(offset) / 60;
    return dateTime.toString(DATETIME_FORMAT) + QStringLiteral("%1%2:%3")
                                                    .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                                    .arg(absMinutes / 60, 2, 10, QLatin1Char('0'))
                                                    .arg(absMinutes % 60, 2, 10, QLatin1Char('0'));
}

bool BaseUpdaterUtils::copyOverwriteFile(const QString &source, const QString &destination)
{
    qDebug() << "Now copying " << QDir::toNativeSeparators(source) << "to" << QDir::toNativeSeparators(destination);
    if (!QFileInfo::exists(source)) {
        qCritical() << "Src file cannot be accessed" << source;
        return false;
    }
    // A dangling symlink makes exists() false, so isSymLink() is checked too. QFile::copy refuses
    // to overwrite an existing destination, so it must be removed first.
    if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink()) {
        if (!QFile::remove(destination)) {
            qCritical() << Q_FUNC_INFO << "ERROR: cannot remove file" << destination;
            return false;
        }
    }
    QFile src(source);
    if (!src.copy(destination)) {
        qCritical() << "Copy failed:" << src.errorString();
        return false;
    }
    return true;
}

bool BaseUpdaterUtils::recursiveCopy(const QString &source, const QString &destination,
                                     const QStringList &excludePatterns)
{
    qDebug() << source << "-->" << destination;
    QDir dest(destination);
    if (!dest.exists()) {
        qDebug() << "mkdir" << destination;
        // mkpath also creates any missing parent directories of the destination.
        if (!QDir().mkpath(destination))
            return false;
    }
    const QDir src(source);
    const QFileInfoList entries =
        src.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString target = destination + QLatin1Char('/') + entry.fileName();
        // Real directories are always walked into, and the exclude patterns are never tested
        // against directory names. A symlink to a directory falls through to the file path below.
        if (entry.isDir() && !entry.isSymLink()) {
            qDebug() << "Copying a dir" << entry.filePath();
            if (!recursiveCopy(entry.filePath(), target, excludePatterns)) {
                qCritical() << "recursive copy of dir failed" << entry.filePath();
                return false;
            }
            continue;
        }
        bool skip = false;
        for (const QString &pattern : excludePatterns) {
            // Patterns are shell-style wildcards matched case-sensitively against the bare file
            // name; for example "*.log" skips "a.log" but not "a.LOG".
            QRegExp wildcard(pattern, Qt::CaseSensitive, QRegExp::Wildcard);
            if (wildcard.exactMatch(entry.fileName())) {
                skip = true;
                break;
            }
        }
        if (skip)
            continue;
        qDebug() << "Copying a file"
                 << "cp " << entry.filePath() << target;
        // The copy stops at the first failure, and whatever was already copied stays in the
        // destination.
        if (!copyOverwriteFile(entry.filePath(), target)) {
            qCritical() << "overwrite copy of file failed" << entry.filePath();
            return false;
        }
    }
    return true;
}

namespace UpdaterVersion
{

namespace
{
// Keeps only the ASCII digits and strips leading zeros, leaving at least one digit; for example
// "07b" gives "7", "000" gives "0" and "rc" gives "0".
QString digitsOf(const QString &part)
{
    QString out;
    for (const QChar c : part) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    }
    int zeros = 0;
    while (zeros < out.size() - 1 && out.at(zeros) == QLatin1Char('0'))
        ++zeros;
    out.remove(0, zeros);
    return out.isEmpty() ? QStringLiteral("0") : out;
}
} // namespace

int compareParts(const QString &a, const QString &b)
{
    const QString da = digitsOf(a);
    const QString db = digitsOf(b);
    // With no leading zeros, the longer digit string is the larger number. Equal lengths then
    // compare lexicographically, which is numeric order, and values of any size cannot overflow.
    if (da.size() != db.size())
        return da.size() < db.size() ? -1 : 1;
    const int c = QString::compare(da, db);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isUpToDate(const QString &local, const QString &remote)
{
    // Identical strings are up to date without splitting.
    if (local == remote)
        return true;
    // Parts are split on '.', '-' and ','. A missing part counts as empty, which digitsOf turns
    // into "0"; for example "1.10" against "1.9" gives true at part 2, and "1.2" against "1.2.0"
    // ends equal, so true.
    static const QRegularExpression separators(QStringLiteral("[\\.\\-,]"));
    const QStringList l = local.split(separators);
    const QStringList r = remote.split(separators);
    const int n = qMax(l.size(), r.size());
    for (int i = 0; i < n; ++i) {
        const int c = compareParts(i < l.size() ? l.at(i) : QString(), i < r.size() ? r.at(i) : QString());
        // The first differing part decides the result: local ahead means up to date, local behind
        // means not.
        if (c > 0)
            return true;
        if (c < 0)
            return false;
    }
    // Every part was equal, so local is treated as up to date. Non-digit text such as "beta" has
    // no effect.
    return true;
}

} // namespace UpdaterVersion

namespace UpdaterHash
{

FileHashes hashFile(const QString &path)
{
    FileHashes out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // The file is read in blocks of 1 MiB, so memory stays fixed whatever the file's size, and
    // int(n) below cannot overflow.
    const qint64 blockSize = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[blockSize]);
    for (;;) {
        const qint64 n = file.read(buffer.get(), blockSize);
        // On a read error the function returns early and ok stays unset, while size may already
        // count part of the file.
        if (n < 0)
            return out;
        if (n == 0)
            break;
        md5.addData(buffer.get(), int(n));
        sha1.addData(buffer.get(), int(n));
        out.size += n;
    }
    out.md5 = QString::fromLatin1(md5.result().toHex());
    out.sha1 = QString::fromLatin1(sha1.result().toHex());
    // ok is set only after the whole file has been read and both digests are final.
    out.ok = true;
    return out;
}

bool sameHex(const QString &computed, const QString &expected)
{
    // An empty expected value never matches. Expected is trimmed but computed is not, and hex case
    // is ignored.
    return !expected.isEmpty() && QString::compare(computed, expected.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace UpdaterHash
