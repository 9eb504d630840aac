#include "settingskeys.h"

#include "msettingsrules.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringRef>

#include <algorithm>
#include <vector>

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
    // The file is read at the first look at its keys, and only then has a
    // status. The lines QSettings could not read may be comments all the
    // same: "#" ones, a byte-order mark.
    if (read.keys.isEmpty() && settings.status() == QSettings::FormatError) {
        QFile file(path);
        read.nothingRead = !file.open(QIODevice::ReadOnly) || !MSettingsRules::holdsNoSetting(file.readAll());
    }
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

QVector<QVector<QVariant>> SettingsKeys::numberedEntries(const QStringList &names) const
{
    struct Entry {
        quint32 number;
        QStringRef group;
        QVector<QVariant> values;
    };
    std::vector<Entry> entries;
    // The map is sorted: the keys of the group are one run, and those of a
    // child group one run within it.
    for (auto it = keys.lowerBound(prefix); it != keys.cend() && it.key().startsWith(prefix); ++it) {
        const QString &name = it.key();
        const int slash = name.indexOf(QLatin1Char('/'), prefix.size());
        if (slash < 0)
            continue;
        const QStringRef group = name.midRef(prefix.size(), slash - prefix.size());
        if (entries.empty() || entries.back().group != group) {
            const quint32 number = MSettingsRules::subgroupNumber(group);
            if (number == 0)
                continue;
            entries.push_back({number, group, QVector<QVariant>(names.size())});
        }
        const QStringRef key = name.midRef(slash + 1);
        for (int i = 0; i < names.size(); ++i) {
            if (key == names.at(i))
                entries.back().values[i] = it.value();
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.number != b.number ? a.number < b.number : a.group < b.group;
    });
    QVector<QVector<QVariant>> result;
    result.reserve(int(entries.size()));
    for (Entry &entry : entries)
        result.append(std::move(entry.values));
    return result;
}
