#include "settingskeys.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringRef>

SettingsKeys SettingsKeys::readFrom(const QString &path)
{
    SettingsKeys read;
    if (!QFileInfo(path).isFile())
        return read;
    // Only read: a QSettings without changes never writes its file.
    const QSettings settings(path, QSettings::IniFormat);
    // The names come in the map's own order: each goes in at its end.
    for (const QString &key : settings.allKeys())
        read.keys.insert(read.keys.cend(), key, settings.value(key));
    // The file is read at the first look at its keys, and only then has a status.
    read.nothingRead = read.keys.isEmpty() && settings.status() == QSettings::FormatError;
    return read;
}

void SettingsKeys::beginGroup(const QString &group)
{
    prefixSizes.append(prefix.size());
    prefix += group + QLatin1Char('/');
}

void SettingsKeys::endGroup()
{
    if (!prefixSizes.isEmpty())
        prefix.truncate(prefixSizes.takeLast());
}

QString SettingsKeys::fullName(const QString &key) const
{
    return prefix + key;
}

QVariant SettingsKeys::value(const QString &key, const QVariant &fallback) const
{
    return keys.value(fullName(key), fallback);
}

bool SettingsKeys::contains(const QString &key) const
{
    return keys.contains(fullName(key));
}

void SettingsKeys::setValue(const QString &key, const QVariant &value)
{
    keys.insert(fullName(key), value);
}

void SettingsKeys::remove(const QString &key)
{
    keys.remove(fullName(key));
}

QStringList SettingsKeys::childGroups() const
{
    QStringList children;
    // The map is sorted: the keys of the group are one run, and those of a
    // child group one run within it.
    for (auto it = keys.lowerBound(prefix); it != keys.cend() && it.key().startsWith(prefix); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'), prefix.size());
        if (slash < 0)
            continue;
        const QStringRef child = it.key().midRef(prefix.size(), slash - prefix.size());
        if (children.isEmpty() || child != children.last())
            children.append(child.toString());
    }
    return children;
}
