/*
 * Turns the raw values QSettings returns into ranged ints, switches and lists, and checks and
 * rewrites the settings file on disk. settingsFileState() judges a file by its bytes through
 * isSettingsText() before anything parses it. scrubSerializedVariants() rewrites it through
 * withoutSerializedVariants(). commitPrivate() saves and narrows the permissions.
 * isWriteProtected() reads the permission bits the same way for any user, root included.
 * kOwnerRights and kUtf8Mark are shared by these helpers.
 */
#include "msettingsrules.h"

#include <QSaveFile>

#include <QHostAddress>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace MSettingsRules
{

int intInRange(const QVariant &value, int lo, int hi, int fallback)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    // Out of range gives the fallback, not the nearest bound: intInRange("45", 0, 30, 10) is 10.
    return (ok && v >= lo && v <= hi) ? v : fallback;
}

int clampedInt(const QVariant &value, int lo, int hi, int fallback)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok)
        return fallback;
    // Out of range is pulled to the bound: clampedInt("45", 0, 30, 10) is 30.
    return qBound(lo, v, hi);
}

int updatePeriod(const QVariant &value, int lo, int hi)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    // Only a negative value turns the check off: with lo 5, "0" gives 5 and "-3" gives -1.
    if (!ok || v < 0)
        return -1;
    return qBound(lo, v, hi);
}

int positiveInt(const QVariant &value, int fallback)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    // "0" and "-2" both give the fallback.
    return (ok && v >= 1) ? v : fallback;
}

quint32 maskedUnsigned(const QVariant &value, quint32 mask, quint32 fallback)
{
    bool ok = false;
    const quint32 v = value.toUInt(&ok);
    // The fallback is masked too: a fallback of 0xFF with a mask of 0x0F gives 0x0F.
    return (ok ? v : fallback) & mask;
}

bool switchDefaultOn(const QVariant &value)
{
    // Case-sensitive, so "OFF" or a missing key reads as on.
    return value.toString() != QLatin1String("off");
}

bool switchDefaultOff(const QVariant &value)
{
    return value.toString() == QLatin1String("on");
}

QStringList semicolonList(const QString &text)
{
    if (text.isEmpty())
        return QStringList();
    // Without this test, split() would turn "" into one empty item; "a;;b" gives three items.
    return text.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

quint32 subgroupNumber(const QStringRef &name)
{
    // Nine digits at most, so the number always fits in quint32.
    if (name.isEmpty() || name.size() > 9)
        return 0;
    for (const QChar c : name) {
        // Only ASCII digits: a sign or a blank gives 0. "007" gives 7, and "0" gives 0, the same
        // as a refused name.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    return name.toUInt();
}

bool ensurePrivateDir(const QString &dirPath)
{
    if (dirPath.isEmpty())
        return false;
    QDir dir(dirPath);
    if (dir.exists())
        return true;
    // mkpath() also creates missing parents; only the last directory is made owner-only.
    if (!QDir().mkpath(dir.absolutePath()))
        return false;
    return QFile::setPermissions(dir.absolutePath(),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace
{
// The owner's bits (Qt's "user" flags are what this process may do, which
// for root is everything, and are set as the owner's).
const QFileDevice::Permissions kOwnerRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

bool commitPrivate(QSettings &settings)
{
    const QString path = settings.fileName();
    ensurePrivateDir(QFileInfo(path).absolutePath());
    const bool existed = QFileInfo::exists(path);
    // Read before sync(), which may replace the file; for a missing file the value is not used.
    const QFileDevice::Permissions before = QFile::permissions(path);
    settings.sync();
    // FormatError only says the file read before did not parse; it was written.
    const bool ok = settings.status() != QSettings::AccessError;
    const QFileInfo info(path);
    // The file written anew gets the owner's rights it had, and no more.
    if (ok && info.exists() && info.isFile())
        QFile::setPermissions(path, existed ? before & kOwnerRights : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ok;
}

bool isWriteProtected(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // For the owner, only the owner's bits count, even when the group's would allow writing.
    if (st.st_uid == ::geteuid())
        return !(st.st_mode & S_IWUSR);
    bool inGroup = st.st_gid == ::getegid();
    if (!inGroup) {
        // getgroups(0, nullptr) returns the number of supplementary groups; an error (negative)
        // leaves the list empty.
        std::vector<gid_t> groups(size_t(qMax(::getgroups(0, nullptr), 0)));
        // Trimmed to the count the second call actually filled, or to empty on an error.
        groups.resize(size_t(qMax(groups.empty() ? 0 : ::getgroups(int(groups.size()), groups.data()), 0)));
        inGroup = std::find(groups.cbegin(), groups.cend(), st.st_gid) != groups.cend();
    }
    // For example, another user's file in a group the user is not in, with mode 0664, has no
    // S_IWOTH and counts as protected.
    return !(st.st_mode & (inGroup ? S_IWGRP : S_IWOTH));
}

namespace
{
// What QSettings takes for a file in UTF-8.
const char kUtf8Mark[] = "\xef\xbb\xbf";
constexpr int kUtf8MarkSize = 3;
} // namespace

bool isSettingsText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Any control byte but tab, CR and LF, or DEL, refuses the text; bytes from 0x80 up pass
        // as single-byte text.
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7f)
            return false;
    }
    if (!bytes.startsWith(kUtf8Mark))
        return true;
    // Decoded as QSettings decodes it: with the same codec.
    QTextCodec::ConverterState state;
    // The state accumulates over the call: invalidChars counts bad sequences, and remainingChars
    // counts a sequence cut off at the end.
    QTextCodec::codecForMib(106)->toUnicode(bytes.constData() + kUtf8MarkSize, bytes.size() - kUtf8MarkSize, &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool holdsNoSetting(const QByteArray &bytes)
{
    const int size = bytes.size();
    int start = bytes.startsWith(kUtf8Mark) ? kUtf8MarkSize : 0;
    while (start < size) {
        int end = start;
        // A line ends at '\n' or '\r'; a CRLF pair leaves an empty line between them, which counts
        // as blank.
        while (end < size && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        int first = start;
        while (first < end && (bytes.at(first) == ' ' || bytes.at(first) == '\t'))
            ++first;
        if (first < end) {
            const char c = bytes.at(first);
            if (c == '[') {
                int close = first + 1;
                while (close < end && bytes.at(close) != ']' && bytes.at(close) != ';' && bytes.at(close) != '"' &&
                       bytes.at(close) != '\\')
                    ++close;
                // The name must close with ']' before any ';', quote or backslash: "[GUI] ;note"
                // passes and "[a;b]" does not.
                if (close == end || bytes.at(close) != ']')
                    return false;
            } else if (c != ';' && c != '#') {
                // Any other first character starts a line that could hold a key.
                return false;
            }
        }
        // Steps past the terminator; on the last line end equals size, which ends the loop.
        start = end + 1;
    }
    return true;
}

FileState settingsFileState(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileState::Missing;
    // Never opened unless a regular file: a pipe would hold the reader.
    if (!info.isFile())
        return FileState::Unusable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileState::Unusable;
    const QByteArray bytes = file.readAll();
    // A read error, or bytes that are not settings text, make the file unusable even though it
    // opened.
    if (file.error() != QFileDevice::NoError || !isSettingsText(bytes))
        return FileState::Unusable;
    return FileState::Usable;
}

bool isAcceptableSipAddress(const QString &value)
{
    // Leading or trailing blanks are refused rather than trimmed.
    if (value.trimmed().isEmpty() || value != value.trimmed())
        return false;
    for (const QChar c : value) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    QString host = value;
    QString port;
    // For example, "[::1]:5060" gives host "::1" and port "5060".
    if (value.startsWith(QLatin1Char('['))) {
        const int close = value.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = value.mid(1, close - 1);
        const QString rest = value.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            port = rest.mid(1);
        }
        QHostAddress address;
        if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return false;
    } else {
        // The last colon separates the port: "pbx.local:5060" gives host "pbx.local". An
        // unbracketed "::1" leaves host ":", which fails the first-character test.
        const int colon = value.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            host = value.left(colon);
            port = value.mid(colon + 1);
        }
        // A host name (letters, digits, '-', '_' and dots) or an IPv4 address:
        // it starts with a letter, digit or '_' and does not end with '-'.
        // (Checked by hand: a regular expression here brought the PCRE2
        // compiler and its JIT into the start-up of every window.)
        const auto word = [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                   (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                   (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
        };
        if (host.isEmpty() || !word(host.front()) || host.back() == QLatin1Char('-') ||
            host.contains(QLatin1String("..")))
            return false;
        for (const QChar c : host) {
            if (!word(c) && c != QLatin1Char('.') && c != QLatin1Char('-'))
                return false;
        }
    }
    // A trailing colon with nothing after it ("pbx:") is refused.
    if (value.contains(QLatin1Char(':')) && !value.startsWith(QLatin1Char('[')) && port.isEmpty())
        return false;
    // The port is null only when no colon was found; an empty port after a bracket fails toInt().
    if (!port.isNull()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        // toInt() takes a leading '+', so "+5060" is refused here, as are "0" and "65536".
        if (!ok || number < 1 || number > 65535 || port.startsWith(QLatin1Char('+')))
            return false;
    }
    return true;
}

namespace
{
// QSettings unescapes "\x40" or "\100" to "@" before it looks for a variant;
// its own writer never escapes a leading "@", so such a value is crafted.
bool startsWithEscapedAt(const QByteArray &value)
{
    // A backslash and at least one more character are needed.
    if (value.size() < 2 || value.at(0) != '\\')
        return false;
    bool ok = false;
    int code = -1;
    if (value.at(1) == 'x' || value.at(1) == 'X') {
        int end = 2;
        while (end < value.size() && isxdigit(static_cast<unsigned char>(value.at(end))))
            ++end;
        // With no hex digit after "x", the text is empty, toInt() fails and ok stays false.
        code = value.mid(2, end - 2).toInt(&ok, 16);
    } else if (value.at(1) >= '0' && value.at(1) <= '7') {
        // Starts at index 1 so the first octal digit is part of the number: "\100".
        int end = 1;
        while (end < value.size() && value.at(end) >= '0' && value.at(end) <= '7')
            ++end;
        code = value.mid(1, end - 1).toInt(&ok, 8);
    }
    return ok && code == '@';
}
} // namespace

QByteArray withoutSerializedVariants(const QByteArray &iniText, int *dropped)
{
    int count = 0;
    QByteArray out;
    out.reserve(iniText.size());
    int start = 0;
    while (start < iniText.size()) {
        int end = iniText.indexOf('\n', start);
        // `next` includes the '\n', so kept lines are copied with their own terminators; a last
        // line without one is still examined.
        const int next = end < 0 ? iniText.size() : end + 1;
        if (end < 0)
            end = iniText.size();
        const QByteArray line = iniText.mid(start, end - start);
        const int eq = line.indexOf('=');
        bool variant = false;
        // A line with no '=', or one starting with it, is kept unchanged.
        if (eq > 0) {
            QByteArray value = line.mid(eq + 1).trimmed();
            // A quoted value is caught too: key="@Variant(...)".
            if (value.startsWith('"'))
                value = value.mid(1);
            variant = value.startsWith("@Variant(") || startsWithEscapedAt(value);
        }
        if (variant)
            ++count;
        else
            out.append(iniText.constData() + start, next - start);
        start = next;
    }
    if (dropped)
        *dropped = count;
    return out;
}

int scrubSerializedVariants(const QString &path)
{
    QFileInfo info(path);
    // Anything but a regular file is left alone and reports nothing dropped.
    if (!info.exists() || !info.isFile())
        return 0;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = in.readAll();
    in.close();
    // Spelled out or with its "@" escaped, a serialized variant holds this.
    if (!text.contains("Variant("))
        return 0;
    int dropped = 0;
    const QByteArray clean = withoutSerializedVariants(text, &dropped);
    if (dropped == 0)
        return 0;
    // Read before QSaveFile replaces the file, which it does only on commit().
    const QFileDevice::Permissions before = QFile::permissions(path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(clean) != clean.size() || !out.commit())
        return -1;
    // The owner's rights are kept and those of the group and others are dropped: 0644 becomes
    // 0600.
    QFile::setPermissions(path, before & kOwnerRights);
    return dropped;
}

} // namespace MSettingsRules
