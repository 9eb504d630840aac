#include "settingskeys.h"

#include <QFileInfo>
#include <QSettings>

SettingsKeys SettingsKeys::readFrom(const QString &path)
{
    SettingsKeys read;
    if (!QFileInfo(path).isFile())
        return read;
    // Only read: a QSettings without changes never writes its file.
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        read.keys.insert(key, settings.value(key));
    // The file is read at the first look at its keys, and only then has a status.
    read.nothingRead = read.keys.isEmpty() && settings.status() == QSettings::FormatError;
    return read;
}

void SettingsKeys::beginGroup(const QString &group)
{
    groups.append(group);
}

void SettingsKeys::endGroup()
{
    if (!groups.isEmpty())
        groups.removeLast();
}

QString SettingsKeys::fullName(const QString &key) const
{
    return groups.isEmpty() ? key : groups.join(QLatin1Char('/')) + QLatin1Char('/') + key;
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
    const QString prefix = groups.isEmpty() ? QString() : groups.join(QLatin1Char('/')) + QLatin1Char('/');
    QStringList children;
    // The map is sorted: the keys of the group are one run.
    for (auto it = keys.lowerBound(prefix); it != keys.cend() && it.key().startsWith(prefix); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'), prefix.size());
        if (slash < 0)
            continue;
        const QString child = it.key().mid(prefix.size(), slash - prefix.size());
        if (children.isEmpty() || children.last() != child)
            children.append(child);
    }
    return children;
}
