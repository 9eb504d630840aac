/*
 * Answers call handling from the panel's extension map and contact lookup.
 */
#include "directorycalllookup.h"

#include "directorypanel.h"

bool DirectoryCallLookup::isExtension(const QString &number) const
{
    // An empty number is never an extension, whatever the map holds.
    return !number.isEmpty() && panel.extensions().contains(number);
}

QSharedPointer<ContactDetails> DirectoryCallLookup::resolveContactNumber(const QString &number) const
{
    const QSharedPointer<MctiExtenDetails> found = panel.resolveContactNumber(number);
    if (!found)
        return {};
    // Builds a new object from name, company and department (stored as unit); the result is null
    // when the panel finds no match.
    QSharedPointer<ContactDetails> contact(new ContactDetails);
    contact->name = found->name;
    contact->company = found->company;
    contact->unit = found->department;
    return contact;
}

int DirectoryCallLookup::blfState(const QString &number) const
{
    const auto it = panel.extensions().constFind(number);
    // A number that is not an extension gets -1.
    return it == panel.extensions().cend() ? -1 : it->blfState;
}
