// What call handling asks of the directories, without widgets: whether a
// number is one of the PBX's extensions, the contact of a number and an
// extension's busy lamp.
#pragma once

#include <QSharedPointer>
#include <QString>

// The contact found for a number.
struct ContactDetails {
    QString name;
    QString company;
    QString unit;
};

class CallDirectory
{
public:
    virtual ~CallDirectory() = default;
    virtual bool isExtension(const QString &number) const = 0;
    // The contact of a number; null when none knows it.
    virtual QSharedPointer<ContactDetails> resolveContactNumber(const QString &number) const = 0;
    // The busy-lamp state of an extension; -1 when unknown.
    virtual int blfState(const QString &number) const = 0;
};
