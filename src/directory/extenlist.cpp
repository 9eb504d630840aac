/*
 * Turns phone books into the extensions list: ExtensionsModel rows, plus a map of extension
 * records keyed by number. prepare() builds the rows, names, records and favourite keys, or reuses
 * a previous Made when the books and own extension are unchanged. install() runs reconcile(),
 * which moves the live fields of the current map into the new records, notes changed names, keeps
 * the own extension, swaps the map and hands back the old records. It then runs takeLiveStates(),
 * which copies presence, BLF, flag and favourite into the rows. applyStatus() later updates one
 * record and its row from a buddy status.
 */
#include "extenlist.h"

#include "base/globallogger.h"
#include "base/mpguilabels.h"
#include "contactrows.h"
#include "directoryroles.h"
#include "extensionsmodel.h"

#include <QCoreApplication>

namespace ExtenList
{
// Returns a Made holding the inputs and untouched copies of the results, so the next call with
// equal books and own extension skips the build.
Prepared prepare(const PhoneBookList &books, const QString &ownExtension, const std::shared_ptr<const Made> &before)
{
    Prepared result;
    if (before && before->ownExtension == ownExtension && before->books == books) {
        // Copies of their own: the install changes the records and the
        // names, the live states the rows.
        result.names = before->names;
        result.names.detach();
        result.records = before->records;
        result.records.detach();
        result.favouriteKeys = before->favouriteKeys;
        result.ownListed = before->ownListed;
        result.model = new ExtensionsModel();
        // The new model takes the previous layout instead of rebuilding its rows.
        result.model->setLayout(before->layout);
        result.made = before;
        return result;
    }
    // Counts every entry so the rows vector is allocated once; the own extension leaves one slot
    // unused.
    int total = 0;
    for (const PhoneBook &book : books)
        total += book.entries.size();
    QVector<ExtensionsModel::Row> rows;
    rows.reserve(total);
    const QString labelFormat = MPGuiText::tr("Interno %1 %2");

    for (const PhoneBook &book : books) {
        for (const PhoneBookEntry &entry : book.entries) {
            // A missing part is trimmed away: first name "Ann" with an empty last name gives
            // "Ann".
            const QString nameText = QStringLiteral("%1 %2").arg(entry.firstName, entry.lastName).trimmed();
            QString mobile, email, extension;
            QStringList words{entry.firstName, entry.lastName, entry.company, entry.department};

            ExtensionsModel::Row row;
            row.children.reserve(entry.contacts.size());
            // Each field becomes one child row. A phone subtype outside the listed ones, or a kind
            // other than phone or email, keeps the Child's default kind and adds nothing to the
            // search words.
            for (const ContactEntry &field : entry.contacts) {
                ExtensionsModel::Child child;
                child.value = field.value;
                const QString v = field.value.trimmed();
                if (field.kind == QLatin1String("phone")) {
                    const QString &sub = field.subtype;
                    if (sub == QLatin1String("main") || sub == QLatin1String("work") || sub == QLatin1String("home")) {
                        child.kind = NumberKind::Fixed;
                    } else if (sub == QLatin1String("mobile") || sub == QLatin1String("work_mobile")) {
                        // When several fields share a kind, the last one wins for the record's
                        // mobile, extension and email.
                        mobile = v;
                        child.kind = NumberKind::Mobile;
                    } else if (sub == QLatin1String("exten")) {
                        extension = v;
                        child.kind = NumberKind::Extension;
                    }
                } else if (field.kind == QLatin1String("email")) {
                    email = v;
                    child.kind = NumberKind::Email;
                }
                if (child.kind >= 0) {
                    words.append(v);
                    child.trimmed = v;
                }
                row.children.append(child);
            }

            // The number its star is kept under, and whether it is the user's own.
            const QString &favouriteKey = entry.extension.isEmpty() ? extension : entry.extension;
            const bool own = !ownExtension.isEmpty() && extension == ownExtension;
            // Names and records are keyed by the extension taken from the fields, so an entry
            // without one lands under the empty key. A later entry with the same extension
            // overwrites the earlier record's fields.
            result.names.insert(extension, nameText);
            MctiExtenDetails &record = result.records[extension];
            record.number = extension;
            record.name = nameText;
            record.company = entry.company;
            record.department = entry.department;
            record.email = email;
            record.mobile = mobile;
            // The key is stored only when it differs from the extension. The remove drops a key an
            // earlier entry with the same extension left behind.
            if (favouriteKey != extension)
                result.favouriteKeys.insert(extension, favouriteKey);
            else
                result.favouriteKeys.remove(extension);
            // The own extension keeps its name and record but gets no row.
            if (own) {
                result.ownListed = true;
                continue;
            }

            row.entry = entry;
            row.source = book.source;
            row.visibility = book.visibility;
            row.extension = extension;
            // The label is trimmed so an empty extension or name leaves no stray space at either
            // end.
            row.label = labelFormat.arg(extension, nameText).trimmed();
            row.cells[ExtensionsModel::NumberColumn] = extension.trimmed();
            row.cells[ExtensionsModel::FirstNameColumn] = entry.firstName.trimmed();
            row.cells[ExtensionsModel::LastNameColumn] = entry.lastName.trimmed();
            // The company column shows company and department together, so it also sorts by both.
            row.cells[ExtensionsModel::CompanyColumn] =
                QStringLiteral("%1 %2").arg(entry.company, entry.department).trimmed();
            // Searchable text is the name parts, company, department and the trimmed values of the
            // recognised fields, joined by spaces.
            row.search = words.join(QLatin1Char(' '));
            rows.append(row);
        }
    }
    result.model = new ExtensionsModel();
    result.model->setRows(rows);
    auto made = std::make_shared<Made>();
    made->books = books;
    made->ownExtension = ownExtension;
    made->layout = result.model->layout();
    // The model's rows and the install's records and names are changed
    // where they are used: these stay as made.
    made->layout.rows.detach();
    made->names = result.names;
    made->names.detach();
    made->records = result.records;
    made->records.detach();
    made->favouriteKeys = result.favouriteKeys;
    made->ownListed = result.ownListed;
    result.made = std::move(made);
    return result;
}

Rebuild reconcile(Prepared &prepared, MctiExtenMap &map, const QString &ownExtension, const QString &ownName,
                  const std::function<bool(const QString &)> &isFavourite)
{
    Rebuild result;
    // Warns only; the own extension was already kept out of the rows by prepare().
    result.ownListed = prepared.ownListed;
    if (result.ownListed)
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                   << "CTILIB >= v4.4.1 mustn't insert logged user exten into ExtenList!";
    // Moves the records out, leaving prepared.records empty for whatever uses the Prepared next.
    MctiExtenMap records = std::move(prepared.records);
    prepared.records = MctiExtenMap();
    // Both in number order: each listed record meets the one it replaces, if
    // any, on the way; the records of extensions no longer listed are left
    // behind (the own one is kept below).
    auto was = map.cbegin();
    for (auto it = records.begin(); it != records.end(); ++it) {
        while (was != map.cend() && was.key() < it.key())
            ++was;
        MctiExtenDetails &record = it.value();
        if (was != map.cend() && was.key() == it.key()) {
            const MctiExtenDetails &before = was.value();
            // Only the live fields come from the old record; names and details come from the
            // books.
            record.flag = before.flag;
            record.blfState = before.blfState;
            record.accounts = before.accounts;
            record.presence = before.presence;
            record.presenceText = before.presenceText;
            if (record.name != before.name)
                result.renamed.append(it.key());
        } else if (!record.name.isEmpty()) {
            result.renamed.append(it.key());
        }
        if (isFavourite)
            record.favourite = isFavourite(prepared.favouriteKeys.value(it.key(), it.key()));
    }
    result.model = prepared.model;
    // Ownership of the model moves to the result; prepared no longer refers to it.
    prepared.model = nullptr;

    // An own extension the books do not list keeps its old record. Failing that, it gets a new
    // record named ownName, which counts as renamed.
    if (!ownExtension.isEmpty() && !records.contains(ownExtension)) {
        const auto own = map.constFind(ownExtension);
        if (own != map.cend()) {
            records.insert(ownExtension, own.value());
        } else {
            records.insert(ownExtension, MctiExtenDetails(ownExtension, ownName));
            result.renamed.append(ownExtension);
        }
    }
    map.swap(records);
    // After the swap `records` holds the whole old map, including the records that were replaced,
    // and it is returned as retired.
    result.retired = std::move(records);
    return result;
}

void takeLiveStates(ExtensionsModel *model, const MctiExtenMap &map,
                    const std::function<bool(const QString &)> &isFavourite)
{
    if (!model)
        return;
    // Rows whose extension has no record keep the presence, BLF and flag the callback receives;
    // only the favourite is always set.
    model->setLiveStates([&](const ExtensionsModel::Row &row, ExtensionsModel::LiveState &state) {
        const auto record = map.constFind(row.extension);
        if (record != map.constEnd()) {
            state.presence = record->presence;
            state.blf = record->blfState;
            state.flag = record->flag;
        }
        // Same rule as prepare(): the entry's own extension when set, else the one from its
        // fields.
        const QString &key = row.entry.extension.isEmpty() ? row.extension : row.entry.extension;
        state.favourite = isFavourite ? isFavourite(key) : false;
    });
}

Rebuild install(Prepared prepared, MctiExtenMap &map, const QString &ownExtension, const QString &ownName,
                const std::function<bool(const QString &)> &isFavourite)
{
    // Takes the Prepared by value because reconcile() moves its records and model out.
    Rebuild result = reconcile(prepared, map, ownExtension, ownName, isFavourite);
    takeLiveStates(result.model, map, isFavourite);
    return result;
}

Rebuild rebuild(const PhoneBookList &books, MctiExtenMap &map, const QString &ownExtension, const QString &ownName,
                const std::function<bool(const QString &)> &isFavourite)
{
    // Without a previous Made, prepare() always builds from scratch.
    return install(prepare(books, ownExtension), map, ownExtension, ownName, isFavourite);
}

// An unknown extension returns a change with every flag false. The record is updated field by
// field, and only BLF or flag changes reach the model.
StatusChange applyStatus(MctiExtenMap &map, ExtensionsModel *model, const BuddyStatus &status)
{
    StatusChange change;
    auto it = map.find(status.exten);
    if (it == map.end())
        return change;
    change.known = true;
    MctiExtenDetails &record = it.value();
    if (record.blfState != status.blfStatus) {
        change.blfChanged = true;
        // Counts as a ringing change when either the old or the new BLF state is ringing, so both
        // the start and the end of ringing are reported.
        change.ringingChanged = isRinging(record.blfState) || isRinging(status.blfStatus);
        record.blfState = status.blfStatus;
    }
    if (record.flag != status.chatEnabled) {
        change.flagChanged = true;
        record.flag = status.chatEnabled;
    }
    if (record.accounts != status.accounts) {
        change.accountsChanged = true;
        record.accounts = status.accounts;
    }
    if (!model || !(change.blfChanged || change.flagChanged))
        return change;
    const int row = model->rowOf(status.exten);
    // An extension with a record but no row, such as the own one, updates only the record.
    if (row < 0)
        return change;
    change.rowFound = true;
    if (change.flagChanged)
        model->setFlag(row, record.flag);
    if (change.blfChanged)
        model->setBlf(row, record.blfState);
    return change;
}
} // namespace ExtenList
