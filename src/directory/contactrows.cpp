/*
 * Builds the phone book's contact rows and the index from cleaned phone number to contact.
 * `collectNumbers` flattens the books' entries and cleans their phone numbers in parallel ranges,
 * then joins the results in the books' order. When the column sorts, it also starts the sort
 * places and the row room on pool threads. `indexNumbers` makes a `ContactNumberIndex` from those
 * numbers, and `buildContactsModel` hands them to `ContactsModel::buildFrom` before giving the
 * model to the owner thread. `ContactNumberIndex` keeps a base hash plus a `changes` overlay that
 * `settle()` folds in once it is large. `KeptTexts` shares equal texts through a per-address cache
 * in front of a set of copies.
 */
#include "contactrows.h"

#include "base/mpguilabels.h"
#include "cdrmodel.h"
#include "contactsmodel.h"
#include "directoryroles.h"
#include "extensionsmodel.h"
#include "framework/parallelranges.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStandardItemModel>
#include <QThread>

#include <algorithm>

namespace DirectoryModels
{
ContactsModel *initContactsBookModel()
{
    return new ContactsModel();
}

ExtensionsModel *initExtenModel()
{
    return new ExtensionsModel();
}

CdrModel *initCdrModel()
{
    return new CdrModel();
}

// The separator-free prefix is found first. When the whole text has none, the input is returned
// sharing its characters, which `collectNumbers` and `makeRow` detect by comparing `constData()`.
QString cleanPhoneNumber(const QString &number)
{
    const auto isSeparator = [](ushort c) {
        switch (c) {
        case ' ':
        case '-':
        case ',':
        case '\'':
        case '.':
        case '/':
        case '\\':
        case '(':
        case ')':
            return true;
        default:
            return false;
        }
    };
    const ushort *in = number.utf16();
    const int size = number.size();
    int kept = 0;
    while (kept < size && !isSeparator(in[kept]))
        ++kept;
    // Most numbers come without separators: handed back shared.
    if (kept == size && !number.isNull())
        return number;
    // The output is allocated at full size and left unset: the separator-free prefix is copied in
    // one go, the rest compacted, then truncated. Example "(02) 12": the prefix is empty, the loop
    // keeps 0,2,1,2, and the size goes from 7 to 4, giving "0212".
    QString out(size, Qt::Uninitialized);
    ushort *to = reinterpret_cast<ushort *>(out.data());
    std::copy(in, in + kept, to);
    for (int i = kept; i < size; ++i) {
        if (!isSeparator(in[i]))
            to[kept++] = in[i];
    }
    out.truncate(kept);
    return out;
}

int contactKind(bool personal, const QString &source)
{
    // The personal flag wins over the source, so a personal row never draws as Outlook.
    if (personal)
        return ContactKind::Personal;
    if (source == QLatin1String("outlook"))
        return ContactKind::Outlook;
    return ContactKind::Shared;
}

QList<QStandardItem *> phonebookEntryToModelRow(const PhoneBookEntry &entry, const QString &source,
                                                const QString &visibility)
{
    // Each pair is joined with a blank and trimmed, so an empty first name leaves just the last
    // name with no leading blank.
    const QString nameText = QStringLiteral("%1 %2").arg(entry.firstName, entry.lastName).trimmed();
    const QString companyText = QStringLiteral("%1 %2").arg(entry.company, entry.department).trimmed();
    // Only the source "velora" with visibility "Private" counts as personal, the same rule
    // `ContactsModel::makeRow` applies.
    const bool personal = source == QLatin1String("velora") && visibility == QLatin1String("Private");

    auto *first = new QStandardItem();
    first->setData(source, DirRole::Source);
    first->setData(visibility, DirRole::Visibility);
    first->setData(personal, DirRole::Personal);
    first->setData(true, DirRole::Confirmed);
    first->setData(entry.id, DirRole::EntryId);
    first->setData(QVariant::fromValue(entry), DirRole::Entry);
    if (personal)
        first->setToolTip(MPGuiText::tr("Contatto personale"));
    else if (source == QLatin1String("outlook"))
        first->setToolTip(MPGuiText::tr("Contatto Outlook"));
    else
        first->setToolTip(MPGuiText::tr("Contatto aziendale"));
    const QString label = nameText + QLatin1Char(' ') + companyText;
    first->setData(label, DirRole::FullLabel);
    first->setData(label, Qt::AccessibleTextRole);

    // The search words are the four name texts as received (untrimmed), then each cleaned phone
    // number and email in field order, joined with single blanks.
    QStringList words{entry.firstName, entry.lastName, entry.company, entry.department};
    first->setRowCount(entry.contacts.size());
    first->setColumnCount(1);
    // There is one child per contact field, so child `i` is field `i`. A field that is neither
    // phone nor email gets a child with an empty value and no kind.
    for (int i = 0; i < entry.contacts.size(); ++i) {
        const ContactEntry &field = entry.contacts.at(i);
        auto *child = new QStandardItem();
        QString value;
        if (field.kind == QLatin1String("phone")) {
            value = cleanPhoneNumber(field.value);
            words.append(value);
            const QString &sub = field.subtype;
            // A phone subtype not listed here gets no kind and no accessible text, but its cleaned
            // number is still shown and searched.
            if (sub == QLatin1String("main") || sub == QLatin1String("work") || sub == QLatin1String("home")) {
                child->setData(NumberKind::Fixed, DirRole::Visibility);
                child->setData(MPGuiText::tr("numero fisso %1").arg(value), Qt::AccessibleTextRole);
            } else if (sub == QLatin1String("mobile") || sub == QLatin1String("work_mobile")) {
                child->setData(NumberKind::Mobile, DirRole::Visibility);
                child->setData(MPGuiText::tr("cellulare %1").arg(value), Qt::AccessibleTextRole);
            } else if (sub == QLatin1String("exten")) {
                child->setData(NumberKind::Extension, DirRole::Visibility);
                child->setData(MPGuiText::tr("interno %1").arg(value), Qt::AccessibleTextRole);
            }
        } else if (field.kind == QLatin1String("email")) {
            value = field.value;
            words.append(value);
            child->setData(NumberKind::Email, DirRole::Visibility);
            child->setData(MPGuiText::tr("indirizzo email %1").arg(value), Qt::AccessibleTextRole);
        }
        child->setData(value, DirRole::ChildValue);
        child->setText(value);
        first->setChild(i, 0, child);
    }
    first->setData(words.join(QLatin1Char(' ')), DirRole::SearchText);

    // Column 0 carries the roles and the children; the other four carry the trimmed name, company
    // and department texts.
    return {first, new QStandardItem(entry.firstName.trimmed()), new QStandardItem(entry.lastName.trimmed()),
            new QStandardItem(entry.company.trimmed()), new QStandardItem(entry.department.trimmed())};
}

ContactNumbers collectNumbers(const PhoneBookList &books, bool withIndex, int sortColumn)
{
    // These are pointers into `books`, as is the `placed` task's reference capture; both are used
    // only before this function returns.
    std::vector<const PhoneBookEntry *> entries;
    for (const PhoneBook &book : books) {
        for (const PhoneBookEntry &entry : book.entries)
            entries.push_back(&entry);
    }
    const int total = int(entries.size());
    // The order of a sorted column is found, and the rows' room laid out, on
    // pool threads meanwhile (made at the end here if none has taken them up).
    const bool ordered = ContactsModel::sortsBy(sortColumn);
    QFuture<QVector<int>> placed;
    QFuture<std::shared_ptr<ContactRowRoom>> room;
    // Places and room are computed only for a column `ContactsModel` sorts by. Otherwise `places`
    // stays empty and `placesColumn` stays -1.
    if (ordered) {
        placed = QtConcurrent::run(QThreadPool::globalInstance(),
                                   [&books, sortColumn] { return ContactsModel::placesOfEntries(books, sortColumn); });
        room = QtConcurrent::run(QThreadPool::globalInstance(), [total] { return ContactsModel::layOutRows(total); });
    }
    // The numbers are cleaned and the contacts' index texts made in ranges of
    // the books side by side; the index then takes them in the books' order.
    struct Range : Parallel::Range {
        explicit Range(const Parallel::Range &cut) : Parallel::Range(cut) {}
        QVector<QString> cleaned;
        // `counts` has one entry per entry of the range, including entries with no numbers.
        QVector<int> counts;                         // numbers per entry of the range
        QVector<ContactNumberIndex::Contact> owners; // per entry with numbers
        KeptTexts texts;
    };
    // Each range writes only to its own `Range`, and the ranges are joined below in the order of
    // `cuts`.
    const QVector<Parallel::Range> cuts = Parallel::split(total);
    std::vector<Range> ranges;
    ranges.reserve(size_t(cuts.size()));
    for (const Parallel::Range &cut : cuts)
        ranges.emplace_back(cut);
    const auto collect = [&entries](Range &range) {
        range.counts.reserve(range.end - range.begin);
        // The capacity reserved assumes about two numbers per entry.
        range.cleaned.reserve((range.end - range.begin) * 2);
        for (int e = range.begin; e < range.end; ++e) {
            const PhoneBookEntry &entry = *entries[size_t(e)];
            const int first = range.cleaned.size();
            for (const ContactEntry &field : entry.contacts) {
                if (field.kind != QLatin1String("phone"))
                    continue;
                const QString cleaned = cleanPhoneNumber(field.value);
                // A number without separators comes back as it was received.
                range.cleaned.append(cleaned.constData() == field.value.constData() ? KeptTexts::own(cleaned)
                                                                                    : cleaned);
            }
            // A count is appended for every entry but an owner only for entries with numbers;
            // `indexNumbers` relies on exactly this pairing.
            range.counts.append(range.cleaned.size() - first);
            if (range.cleaned.size() == first)
                continue;
            // Its texts are the kept copies, trimmed (never a trimmed
            // temporary: the copies are found by where their texts lie).
            range.owners.append(ContactNumberIndex::contactOf(entry.firstName, entry.lastName,
                                                              range.texts.shared(entry.company),
                                                              range.texts.shared(entry.department)));
        }
    };
    Parallel::run(ranges, collect);

    ContactNumbers numbers;
    // `firstOf` gets total+1 values. For entries with 2, 0 and 1 numbers it becomes [0,2,2,3].
    numbers.firstOf.reserve(total + 1);
    int cleanedCount = 0;
    int ownerCount = 0;
    // Both sizes are summed first so the appends below never reallocate.
    for (const Range &range : ranges) {
        cleanedCount += range.cleaned.size();
        ownerCount += range.owners.size();
    }
    numbers.cleaned.reserve(cleanedCount);
    numbers.owners.reserve(ownerCount);
    for (const Range &range : ranges) {
        int next = 0;
        for (const int count : range.counts) {
            numbers.firstOf.append(numbers.cleaned.size());
            for (int i = 0; i < count; ++i)
                numbers.cleaned.append(range.cleaned.at(next++));
        }
        numbers.owners += range.owners;
    }
    numbers.firstOf.append(numbers.cleaned.size());
    // The first range's recurring texts go on to the rows.
    if (!ranges.empty())
        numbers.texts = std::move(ranges.front().texts);
    if (withIndex)
        numbers.index = indexNumbers(numbers);
    if (ordered) {
        // `result()` blocks until the pool task has finished.
        numbers.places = placed.result();
        numbers.placesColumn = sortColumn;
        numbers.room = room.result();
    }
    return numbers;
}

ContactNumberIndex indexNumbers(const ContactNumbers &numbers)
{
    ContactNumberIndex index;
    index.reserve(numbers.cleaned.size());
    // `owner` advances only for entries with numbers, matching how `owners` was filled.
    int owner = 0;
    for (int entry = 0; entry + 1 < numbers.firstOf.size(); ++entry) {
        const int first = numbers.firstOf.at(entry);
        const int end = numbers.firstOf.at(entry + 1);
        if (first == end)
            continue;
        const ContactNumberIndex::Contact &contact = numbers.owners.at(owner++);
        // In the books' order: the first contact listing a number wins.
        if (contact.name.isEmpty())
            continue;
        for (int i = first; i < end; ++i)
            index.add(numbers.cleaned.at(i), contact);
    }
    return index;
}

ContactsBuild buildContactsModel(const PhoneBookList &books, QThread *owner, int sortColumn, Qt::SortOrder sortOrder)
{
    return buildContactsModel(books, collectNumbers(books, true, sortColumn), owner, sortColumn, sortOrder);
}

ContactsBuild buildContactsModel(const PhoneBookList &books, ContactNumbers &&numbers, QThread *owner, int sortColumn,
                                 Qt::SortOrder sortOrder)
{
    ContactsBuild build;
    build.model = buildContactRows(books, numbers, owner, sortColumn, sortOrder);
    build.index = std::move(numbers.index);
    // `numbers` is reset so its cleaned strings and kept texts are released once the rows have
    // them.
    numbers = ContactNumbers();
    return build;
}

ContactsModel *buildContactRows(const PhoneBookList &books, ContactNumbers &numbers, QThread *owner, int sortColumn,
                                Qt::SortOrder sortOrder)
{
    ContactsModel *model = initContactsBookModel();
    model->buildFrom(books, sortColumn, sortOrder, &numbers);
    if (owner && model->thread() != owner)
        model->moveToThread(owner);
    return model;
}
} // namespace DirectoryModels

QString KeptTexts::own(const QString &text)
{
    QString kept = text;
    // Static text, such as a literal, is returned as it is; any other text is copied into a new
    // allocation from its characters.
    if (kept.isEmpty() || kept.data_ptr()->ref.isStatic())
        return kept;
    return QString(kept.constData(), kept.size());
}

QString KeptTexts::shared(const QString &text)
{
    if (text.isEmpty())
        return text;
    // The slot comes from the address of the characters. Data at 0x1230 gives (0x123 & 255) = 35.
    Recent &slot = recent[(quintptr(text.constData()) >> 4) & 255];
    // A hit requires the very same character buffer as last seen in this slot, which is why the
    // given texts must not change while this object lives.
    if (slot.from == text.constData())
        return slot.copy;
    // On a miss the text is looked up by content, and a copy of its own is inserted when it is
    // new.
    auto it = copies.constFind(text);
    if (it == copies.constEnd())
        it = copies.insert(own(text));
    slot.from = text.constData();
    slot.copy = *it;
    return *it;
}

ContactNumberIndex::Contact ContactNumberIndex::contactOfEntry(const PhoneBookEntry &entry)
{
    return contactOf(entry.firstName, entry.lastName, entry.company, entry.department);
}

ContactNumberIndex::Contact ContactNumberIndex::contactOf(const QString &firstName, const QString &lastName,
                                                          const QString &company, const QString &unit)
{
    QString name;
    name.reserve(firstName.size() + lastName.size() + 1);
    // The name is trimmed after joining, so first "" and last "Rossi" give "Rossi". A blank name
    // falls back to the trimmed company.
    name.append(firstName).append(QLatin1Char(' ')).append(lastName);
    name = std::move(name).trimmed();
    const QString trimmedCompany = company.trimmed();
    return {name.isEmpty() ? trimmedCompany : name, trimmedCompany, unit.trimmed()};
}

void ContactNumberIndex::add(const QString &cleanedNumber, const Contact &contact)
{
    if (cleanedNumber.isEmpty())
        return;
    // With changes pending, `find()` sees the overlay as well, and the contact is recorded only if
    // no named contact holds the number yet.
    if (!changes.isEmpty()) {
        const Contact *listed = find(cleanedNumber);
        if (!listed || listed->name.isEmpty())
            changes.insert(cleanedNumber, contact);
        return;
    }
    // One lookup: a number taken has a contact with a name.
    Contact &listed = names[cleanedNumber];
    // `operator[]` inserts an empty contact for a new number, so one lookup both finds the number
    // and claims its slot.
    if (listed.name.isEmpty())
        listed = contact;
}

void ContactNumberIndex::setContact(const QString &cleanedNumber, const Contact &contact)
{
    if (cleanedNumber.isEmpty())
        return;
    const auto it = names.constFind(cleanedNumber);
    // A change equal to the base, or an empty contact for an absent number, is dropped. Anything
    // else is recorded, an empty name meaning none.
    if (it == names.constEnd() ? contact.name.isEmpty()
                               : it->name == contact.name && it->company == contact.company && it->unit == contact.unit)
        changes.remove(cleanedNumber);
    else
        changes.insert(cleanedNumber, contact);
}

void ContactNumberIndex::settle()
{
    // The merge happens only past 256 changes and past one sixteenth of `names`. With 10000
    // numbers, 700 changes merge (11200 > 10000), while 600 stay as overlay (9600).
    if (changes.size() <= 256 || changes.size() * 16 <= names.size())
        return;
    // The merge works on a copy of `names` with the changes applied: an empty name removes the
    // number.
    QHash<QString, Contact> settled = names;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it->name.isEmpty())
            settled.remove(it.key());
        else
            settled.insert(it.key(), it.value());
    }
    names.swap(settled);
    changes.clear();
}

int ContactNumberIndex::size() const
{
    int count = names.size();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        count += (it->name.isEmpty() ? 0 : 1) - (names.contains(it.key()) ? 1 : 0);
    return count;
}

const ContactNumberIndex::Contact *ContactNumberIndex::find(const QString &cleanedNumber) const
{
    if (!changes.isEmpty()) {
        const auto changed = changes.constFind(cleanedNumber);
        // An overlay entry overrides the base, and an empty name hides the base's contact.
        if (changed != changes.constEnd())
            return changed->name.isEmpty() ? nullptr : &changed.value();
    }
    const auto it = names.constFind(cleanedNumber);
    return it != names.constEnd() ? &it.value() : nullptr;
}

ContactNumberIndex::Contact ContactNumberIndex::contactOf(const QString &number) const
{
    const QString key = DirectoryModels::cleanPhoneNumber(number);
    if (key.isEmpty())
        return Contact();
    const Contact *found = find(key);
    // The same number written with the international prefix in the other form.
    if (!found && key.startsWith(QLatin1Char('+')))
        found = find(QLatin1String("00") + key.midRef(1));
    else if (!found && key.startsWith(QLatin1String("00")))
        found = find(QLatin1Char('+') + key.midRef(2));
    return found ? *found : Contact();
}
