// Read rules of the settings file and the helpers that keep it private.
//
// Every value of "mcti.ini" is untrusted: these functions turn what QSettings
// gives back into a value of the right range, or into the key's default.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

namespace MSettingsRules
{

// The value as an int when it converts and lies in [lo, hi]; otherwise `fallback`.
int intInRange(const QVariant &value, int lo, int hi, int fallback);

// The value as an int clamped to [lo, hi]; `fallback` when it does not convert.
int clampedInt(const QVariant &value, int lo, int hi, int fallback);

// Periodic update check in minutes: a negative value, or one that does not
// convert, gives -1 (no periodic check); otherwise clamped to [lo, hi].
int updatePeriod(const QVariant &value, int lo, int hi);

// A positive int, or `fallback` for a value below 1 or one that does not convert.
int positiveInt(const QVariant &value, int fallback);

// An unsigned value with only the bits of `mask` kept; `fallback` (masked)
// when it does not convert.
quint32 maskedUnsigned(const QVariant &value, quint32 mask, quint32 fallback);

// "on"/"off" switches, case-sensitive: exactly "off" is off, anything else on.
bool switchDefaultOn(const QVariant &value);
// Exactly "on" is on, anything else off.
bool switchDefaultOff(const QVariant &value);

// ";"-separated list; empty text gives an empty list, empty parts are kept.
QStringList semicolonList(const QString &text);

// The number a child group's name stands for when it is a positive decimal
// number of at most nine digits (an entry of a numbered list); 0 otherwise.
quint32 subgroupNumber(const QStringRef &name);

// Creates the settings directory readable by its owner only. An existing
// directory is left as it is. Returns false when it cannot be created.
bool ensurePrivateDir(const QString &dirPath);

// Writes the pending changes of `settings` to disk and returns whether the
// write succeeded. A file it creates is made owner-only (0600); an existing
// one loses what group and others may do, and keeps its owner's rights as
// they were (write access is never added); a write that fails changes no
// permission. A file that did not parse when it was read is no write failure.
bool commitPrivate(QSettings &settings);

// Whether the file or folder at `path` exists and its permission bits deny
// writing to this process's user: the owner's bits when the user owns it,
// else the group's when it is of one of the user's groups, else the others'.
// Judged by the bits alone, so that a file or folder its owner (or an
// administrator) locked is taken as locked whoever runs the program, root
// included, whom the system lets write anyway.
bool isWriteProtected(const QString &path);

// Whether `bytes` read as settings text: no NUL nor any control byte but
// tab, carriage return and line feed. Text in any single-byte encoding is:
// QSettings reads a byte that is not ASCII as Latin-1 and writes its escapes
// for whatever is not ASCII, and an editor or a deployment tool may write the
// file in Latin-1 or a Windows code page. A file that starts with a UTF-8
// byte-order mark QSettings reads as UTF-8, turning a byte that is none into
// a replacement character: it is settings text only when what follows the
// mark is valid UTF-8. A file of another kind, random bytes, or NUL bytes
// left by a crash are no settings file.
bool isSettingsText(const QByteArray &bytes);

// Whether the settings text `bytes` holds no line a setting could be in:
// after a UTF-8 byte-order mark, if any, every line is blank, a comment (its
// first non-blank character ";" or "#") or a section's name ("[GUI]", a ";"
// comment after it). QSettings cannot read a "#" line, nor the mark, and
// tells a format error for them: text of such lines only is an empty
// settings file all the same. A section's name holding ";", a quote or a
// backslash is no plain one: such text is left to QSettings' judgement.
bool holdsNoSetting(const QByteArray &bytes);

// What the settings file at `path` is to the program: missing (a first
// start), usable, or there but not to be read: not a regular file (a
// directory, a pipe), unreadable, or not settings text (isSettingsText()).
// Judged on the bytes alone, before anything parses or changes the file: a
// file found unusable is neither scrubbed, read nor written. Text that reads
// only in part is usable: what it holds is read (text in which nothing reads
// as a key is judged as the store reads it, SettingsKeys::readsAsNothing()).
enum class FileState { Missing, Usable, Unusable };
FileState settingsFileState(const QString &path);

// A SIP registrar or proxy address as the PBX hands it out: a host name, an
// IPv4 address or a bracketed IPv6 literal, with an optional port 1-65535.
// Blanks, control characters and ports out of range are refused.
bool isAcceptableSipAddress(const QString &value);

// The settings text without the lines whose value is a serialized variant
// ("@Variant(...)"): QSettings would decode any registered type from it, and
// a crafted one claims billions of items. Our file never holds one, so such a
// key reads as its default. `dropped` counts the lines taken out.
QByteArray withoutSerializedVariants(const QByteArray &iniText, int *dropped = nullptr);

// Rewrites the settings file at `path` without serialized variants when it
// holds any; it keeps its owner's rights and loses group's and others'. Only
// for a usable file the program may write. Returns the number of lines
// dropped, -1 when it could not be rewritten.
int scrubSerializedVariants(const QString &path);

} // namespace MSettingsRules
