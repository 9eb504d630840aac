// The keys of a settings file as read once, by their full names
// ("CTI/user"), for the readers of the settings: they walk its groups as they
// would a QSettings, and nothing they do reaches the file. Values set here
// (the start-up values given on the command line) stand over the file's.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

class SettingsKeys
{
public:
    SettingsKeys() = default;
    // Every key of the INI file at `path`, as QSettings reads it; none when
    // there is no such file.
    static SettingsKeys readFrom(const QString &path);

    bool isEmpty() const { return keys.isEmpty(); }
    // The file holds text, but QSettings read no key from it, and a line of
    // it is neither blank, a comment nor a section's name: one it could not
    // read (an empty file, or one of comments and sections only, is none; a
    // "#" line and a byte-order mark count as comments here, though
    // QSettings cannot read them: MSettingsRules::holdsNoSetting()).
    bool readsAsNothing() const { return nothingRead; }

    // Names below are relative to the group entered, as with QSettings.
    void beginGroup(const QString &group);
    void endGroup();
    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // The child groups of the group entered that are entries of a numbered
    // list (MSettingsRules::subgroupNumber()), in their numeric order, each
    // as the values of `names` directly inside it (an invalid QVariant for a
    // name it lacks): the group's keys are read in one pass, in their order.
    QVector<QVector<QVariant>> numberedEntries(const QStringList &names) const;

private:
    QString fullName(const QString &key) const;

    QVariantMap keys;
    // The full name of the group entered, with its "/", and where each
    // group entered starts in it.
    QString prefix;
    QList<int> prefixSizes;
    bool nothingRead = false;
};
