// Rows of the phone book: the empty list models, one contact row with its
// number child rows, the build of a whole contacts model (run on a pool
// thread) and the number -> contact index that comes with it.
#pragma once

#include "ctilibtypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>

class CdrModel;
class ContactsModel;
struct ContactRowRoom;
class ExtensionsModel;
class QStandardItem;
class QStandardItemModel;
class QThread;

namespace DirectoryModels
{
// Empty models with their header texts and tooltips.
ContactsModel *initContactsBookModel();
ExtensionsModel *initExtenModel();
CdrModel *initCdrModel();

// A phone number with the separators " -,'./\()" removed; "+" stays.
QString cleanPhoneNumber(const QString &number);

// The five items of one contact row as standard items (ContactsModel answers
// the same roles from its own records); column 0 carries the roles and one
// child row per contact field.
QList<QStandardItem *> phonebookEntryToModelRow(const PhoneBookEntry &entry, const QString &source,
                                                const QString &visibility);

// Contact kind the contact list draws for a row: personal, shared or
// Outlook, from the row's personal flag and source.
int contactKind(bool personal, const QString &source);
} // namespace DirectoryModels

// The contacts of the phone book by cleaned number (display name, company
// and unit), for the contact lookup of incoming and outgoing calls. The
// first contact listing a number wins.
class ContactNumberIndex
{
public:
    struct Contact {
        QString name;
        QString company;
        QString unit;
    };
    // What the index keeps of a phone-book contact: its name ("first last",
    // else the company), company and unit; an empty name for none.
    static Contact contactOfEntry(const PhoneBookEntry &entry);
    // The same from the entry's name, company and unit texts.
    static Contact contactOf(const QString &firstName, const QString &lastName, const QString &company,
                             const QString &unit);
    void add(const QString &cleanedNumber, const Contact &contact);
    void reserve(int numbers) { names.reserve(numbers); }
    // The contact of a cleaned number from now on (an empty name: none),
    // whatever it was. An index made from another by a few of these shares
    // the other's numbers: they are copied into one table of its own once
    // the changes are many (see settle()).
    void setContact(const QString &cleanedNumber, const Contact &contact);
    // Copies the shared numbers with the changes into one table when the
    // changes have grown many beside them.
    void settle();
    // The contact with that number (separators ignored); an empty name when none.
    Contact contactOf(const QString &number) const;
    // Its name, or "".
    QString nameOf(const QString &number) const { return contactOf(number).name; }
    // The numbers that name a contact.
    int size() const;

private:
    const Contact *find(const QString &cleanedNumber) const;
    QHash<QString, Contact> names;
    // Over `names`: the numbers set since it was made (an empty name: none).
    QHash<QString, Contact> changes;
};

// The texts a contacts build keeps, copied on the building thread. The
// decoded delivery's texts lie among the delivery's other blocks, spread over
// the decoding threads' heaps: a model that kept them would pin those pages
// long after the rest of the delivery is freed. Its own copies lie together
// and go together, so freed memory goes back to the system.
class KeptTexts
{
public:
    // A copy of its own (a text in the program's own data is kept as it is).
    static QString own(const QString &text);
    // One copy for all equal texts (first names, companies, kinds of number).
    // The texts given must stay as they are while this object lives.
    QString shared(const QString &text);

private:
    QSet<QString> copies;
    // The copies of the texts met last, by where their characters lie: a
    // delivery gives each recurring text as one shared string, so most are
    // found here without hashing the text.
    struct Recent {
        const QChar *from = nullptr;
        QString copy;
    };
    Recent recent[256];
};

// The phone numbers of the books' contacts, cleaned once for the contact
// rows and the number index, and the index made of them: the first stage of
// a contacts build, which the call history's names wait for. The index is
// made from the rest (indexNumbers()), beside the rows if need be: it reads
// `cleaned`, `firstOf` and `owners` alone.
struct ContactNumbers {
    // The value of every "phone" field, cleaned, entry after entry in the
    // books' order; the entry's fields in their order.
    QVector<QString> cleaned;
    // Per entry in the books' order, where its numbers start in `cleaned`
    // (one more at the end: the end of the last entry's).
    QVector<int> firstOf;
    // What the index names each number after, per entry with numbers in the
    // books' order.
    QVector<ContactNumberIndex::Contact> owners;
    ContactNumberIndex index;
    // The texts the numbers and the index keep, for the rows to share.
    KeptTexts texts;
    // What a contacts model's rows of the same books need beforehand, made
    // beside the numbers: per entry in the books' order, its place in the
    // order of the texts of column `placesColumn` (-1: none found), and the
    // room for the rows, laid out.
    QVector<int> places;
    int placesColumn = -1;
    std::shared_ptr<ContactRowRoom> room;
};

// The result of a contacts build: the model (no parent, owned by whoever
// takes it) and the index made from the same rows; neither when the list
// shown already holds the books as they came (`unchanged`).
struct ContactsBuild {
    ContactsModel *model = nullptr;
    ContactNumberIndex index;
    bool unchanged = false;
};

namespace DirectoryModels
{
// The cleaned numbers of the books; their index when `withIndex`; with a
// contacts model's `sortColumn`, what its rows need beforehand meanwhile (the
// entries' places in that column's order and the rows' room).
ContactNumbers collectNumbers(const PhoneBookList &books, bool withIndex = true, int sortColumn = -1);
// The index of collected numbers: the first contact listing a number names it.
ContactNumberIndex indexNumbers(const ContactNumbers &numbers);
// Builds the contacts model of the books, its rows in the order of the list's
// sort by `sortColumn` in `sortOrder`; the model is handed to `owner` (the
// GUI thread) before it is returned. Touches nothing else.
ContactsBuild buildContactsModel(const PhoneBookList &books, QThread *owner, int sortColumn = 2,
                                 Qt::SortOrder sortOrder = Qt::AscendingOrder);
// The same with the books' numbers already collected (the index is taken
// over from `numbers`).
ContactsBuild buildContactsModel(const PhoneBookList &books, ContactNumbers &&numbers, QThread *owner, int sortColumn,
                                 Qt::SortOrder sortOrder);
// The model alone, its rows sharing the numbers of `numbers`, whose cleaned
// numbers and owners it only reads (the index may be made from them
// meanwhile) and whose kept texts it adds to.
ContactsModel *buildContactRows(const PhoneBookList &books, ContactNumbers &numbers, QThread *owner, int sortColumn,
                                Qt::SortOrder sortOrder);
} // namespace DirectoryModels
