// The extension list: its model built from the PBX's "exten" phone books
// while the shared extension map is reconciled with it, and the live status
// updates applied to both. No window needed.
#pragma once

#include "ctilibtypes.h"
#include "extensionsmodel.h"
#include "mctiextendetails.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace ExtenList
{
// 8 and 9 are the ringing states.
inline bool isRinging(int blfState)
{
    return blfState == 8 || blfState == 9;
}

struct Rebuild {
    ExtensionsModel *model = nullptr; // new, without parent
    QStringList renamed;              // the numbers of the records whose name changed (the own one included when made)
    bool ownListed = false;           // the delivery listed the user's own extension
    MctiExtenMap retired;             // the map's records before, for the caller to free where it suits
};

struct Made;

// What the texts of a delivery make, with nothing of the live state: built
// on a worker, installed on the GUI thread.
struct Prepared {
    ExtensionsModel *model = nullptr; // new, without parent, rows in number order
    QHash<QString, QString> names;    // the listed extensions' names (the last one of a number)
    // The records of the listed extensions as the delivery names them (the
    // last listing of a number), without live state or star: made here, so
    // that reconciling takes over the live state alone.
    MctiExtenMap records;
    // The number a record's star is kept under, where it is not its own.
    QHash<QString, QString> favouriteKeys;
    bool ownListed = false;
    // All of the above as made, for the next delivery's prepare().
    std::shared_ptr<const Made> made;
};

// What prepare() made of the "exten" phone books of a delivery for the own
// extension, as made (no live state, no star): the next delivery that brings
// the same books is prepared as a copy of it.
struct Made {
    PhoneBookList books;
    QString ownExtension;
    ExtensionsModel::Layout layout;
    QHash<QString, QString> names;
    MctiExtenMap records;
    QHash<QString, QString> favouriteKeys;
    bool ownListed = false;
};

// The rows and records of the "exten" phone books' extensions. Touches nothing
// but its arguments (runs on any thread); the model has the caller's thread.
// From `before` when it was made of the same books for the same own
// extension: the books are compared, and copied instead of made again.
Prepared prepare(const PhoneBookList &books, const QString &ownExtension,
                 const std::shared_ptr<const Made> &before = nullptr);

// Reconciles `map` with a prepared delivery: the listed extensions' records
// are those of the delivery with the live state they had, the own
// extension's record is kept (made with the name `ownName` when missing),
// the others go; then the rows take their live state (presence, busy lamp,
// chat flag, star) from the records. The model passes to the result.
// `isFavourite` answers for an extension number.
Rebuild install(Prepared prepared, MctiExtenMap &map, const QString &ownExtension, const QString &ownName,
                const std::function<bool(const QString &)> &isFavourite);

// install() in two steps, for a caller that spreads the work over two turns
// of the event loop: reconcile() does the map's part and hands over the
// model (taken out of `prepared`) without live states; takeLiveStates() then
// gives the model's rows their live state from the map as it is by then.
// The map's new records are the prepared ones (taken out of `prepared`), each
// with the live state of the record it replaces: one pass over both maps in
// number order, without a record made or looked up one by one.
Rebuild reconcile(Prepared &prepared, MctiExtenMap &map, const QString &ownExtension, const QString &ownName,
                  const std::function<bool(const QString &)> &isFavourite);
void takeLiveStates(ExtensionsModel *model, const MctiExtenMap &map,
                    const std::function<bool(const QString &)> &isFavourite);

// prepare() and install() in one go.
Rebuild rebuild(const PhoneBookList &books, MctiExtenMap &map, const QString &ownExtension, const QString &ownName,
                const std::function<bool(const QString &)> &isFavourite);

// What one status changed.
struct StatusChange {
    bool known = false; // the extension has a record
    bool blfChanged = false;
    bool flagChanged = false;
    bool accountsChanged = false;
    bool ringingChanged = false; // a ringing state started or ended
    bool rowFound = false;
};

// Applies one status to the map and to the extension's row of `model` (may
// be null).
StatusChange applyStatus(MctiExtenMap &map, ExtensionsModel *model, const BuddyStatus &status);
} // namespace ExtenList
