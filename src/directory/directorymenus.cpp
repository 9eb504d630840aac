/*
 * Builds the context menu of a directory row from the row's contact fields and a State of the
 * phone. forEntry() makes the entries of one field and forContact() the entries of every field of
 * a contact, then adds the contact-wide entries its view allows. A field that is a number gets a
 * call entry and, where mode, capabilities and view permit, SMS, transfer and call-history
 * entries. Each Entry carries its own enabled and visible flags, and Menu::shown() drops only the
 * invisible ones.
 */
#include "directorymenus.h"

#include "base/guiutils.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace DirectoryMenus
{
namespace
{
// The menus' texts: lupdate files them under the context the lookup uses.
struct Text {
    // Holds no data: it only gives tr() the DirectoryMenus context, so the menu texts are looked
    // up and extracted under that name.
    Q_DECLARE_TR_FUNCTIONS(DirectoryMenus)
};

constexpr int ModeDeskPhone = 1;
constexpr int ModeSoftphone = 2;
constexpr quint32 CapSms = 1u << 0;
constexpr quint32 CapContactEdit = 1u << 13;
constexpr int BlfBusy = 2;
constexpr int BlfRinging = 8;

// The softphone engine counts only when it both exists and is registered.
bool engineReady(const State &s)
{
    return s.hasEngine && s.engineRegistered;
}

// The phone that would place a call or a transfer is there.
bool phoneReady(const State &s)
{
    // Any mode other than ModeDeskPhone or ModeSoftphone is never ready.
    return (s.mode == ModeDeskPhone && s.hasDeskPhone) || (s.mode == ModeSoftphone && engineReady(s));
}

bool isExtensionView(View v)
{
    return v == View::Extensions || v == View::Favourites;
}
} // namespace

// Keeps the visible entries in their order; entries that are visible but disabled stay in.
QList<Entry> Menu::shown() const
{
    QList<Entry> out;
    for (const Entry &e : entries) {
        if (e.visible)
            out.append(e);
    }
    return out;
}

QString cleanNumber(const QString &value)
{
    // Strips spaces, hyphens, commas, apostrophes, dots, slashes, backslashes and parentheses and
    // keeps everything else, so "(02) 123-45.67" becomes "021234567" and a leading "+" survives.
    static const QRegularExpression separators(QStringLiteral("[ \\-,'./\\\\()]"));
    QString out = value;
    out.remove(separators);
    return out;
}

void addEntriesFor(Menu &menu, View view, const ContactEntry &entry, const State &state)
{
    const bool exten = GuiUtils::isExtenContact(entry);
    const bool fixed = GuiUtils::isFixedContact(entry);
    const bool mobile = GuiUtils::isMobileContact(entry);
    // A field that is not an extension, fixed or mobile number gets at most one email entry, and
    // only when it is an email field.
    if (!exten && !fixed && !mobile) {
        if (GuiUtils::isEmailContact(entry))
            menu.entries.append(
                {Action::Email, Text::tr("Invia &email: %1").arg(entry.value), entry.value, Icon::Email});
        return;
    }
    const QString number = cleanNumber(entry.value);
    // Extensions are dialled as cleaned; other numbers get the outside prefix, so prefix "0" with
    // "021234" dials "0021234".
    const QString dial = (exten ? QString() : state.outsidePrefix) + number;
    const bool isActive = dial == state.activeRemote;

    Entry call{Action::Call, Text::tr("&Chiama: %1").arg(number), dial,
               exten ? Icon::Extension : (fixed ? Icon::Fixed : Icon::Mobile)};
    // In softphone mode the engine must also be ready; in desk-phone mode hasDeskPhone is not
    // checked here, unlike the transfer entries below.
    call.enabled = !isActive && (state.mode != ModeSoftphone || engineReady(state));
    menu.entries.append(call);

    // An SMS needs the CapSms bit and either a mobile field or a fixed number starting with '3'.
    // It carries the number without the outside prefix.
    if ((state.capabilities & CapSms) && (mobile || (fixed && number.startsWith(QLatin1Char('3')))))
        menu.entries.append({Action::Sms, Text::tr("Invia &SMS: %1").arg(number), number, Icon::Email});

    // With no active lines no transfer entries are added, and the menu asks its user to reset the
    // transfer state.
    if (!state.hasActiveLines) {
        menu.resetTransferState = true;
    } else if (state.hasCurrentLine && !state.transferPending && isExtensionView(view)) {
        const bool visible = state.mode == ModeDeskPhone || state.mode == ModeSoftphone;
        const bool enabled = !isActive && phoneReady(state);
        menu.entries.append({Action::UnattendedTransfer, Text::tr("&Inoltra a: %1").arg(number), dial,
                             Icon::UnattendedTransfer, enabled, visible});
        menu.entries.append({Action::AttendedTransfer, Text::tr("&Trasferisci con offerta: %1").arg(number), dial,
                             Icon::Transfer, enabled, visible});
    }

    // Both call-history entries carry the cleaned number without the outside prefix.
    if (view == View::CallHistory) {
        menu.entries.append({Action::CopyNumber, Text::tr("Copia &numero: %1").arg(number), number, Icon::None});
        menu.entries.append(
            {Action::AddContact, Text::tr("&Aggiungi alla rubrica: %1").arg(number), number, Icon::None});
    }
}

Menu forEntry(View view, const ContactEntry &entry, const State &state)
{
    Menu menu;
    addEntriesFor(menu, view, entry, state);
    return menu;
}

// The entries of the contact's fields come first, then the contact-wide ones.
Menu forContact(View view, const PhoneBookEntry &contact, bool personal, int blf, const State &state)
{
    Menu menu;
    for (const ContactEntry &e : contact.contacts)
        addEntriesFor(menu, view, e, state);

    if (view == View::Contacts) {
        // Editing and deleting need a personal contact and the CapContactEdit bit. Both entries
        // carry the whole contact as a QVariant.
        if (personal && (state.capabilities & CapContactEdit)) {
            const QString name = QStringLiteral("%1 %2").arg(contact.firstName, contact.lastName);
            const QVariant data = QVariant::fromValue(contact);
            menu.entries.append(
                {Action::EditContact, Text::tr("&Modifica il contatto: %1").arg(name), data, Icon::UpdateContact});
            menu.entries.append(
                {Action::DeleteContact, Text::tr("&Elimina il contatto: %1").arg(name), data, Icon::Cancel});
        }
        return menu;
    }
    // Views other than contacts and extension views get only the field entries.
    if (!isExtensionView(view))
        return menu;

    const QString exten = contact.extension;
    // A chatPresence of -1 means no chat entry.
    if (state.chatPresence != -1)
        menu.entries.append({Action::Chat, Text::tr("C&hat: %1").arg(exten), exten, Icon::Chat});
    const bool phoneMode = state.mode == ModeDeskPhone || state.mode == ModeSoftphone;
    const bool notActive = exten != state.activeRemote;
    // The pickup entry and the booking entries compare the bare extension, not a prefixed dial
    // string, with the active remote.
    if (blf == BlfRinging && !state.transferPending) {
        menu.entries.append({Action::Pickup, Text::tr("&Preleva: %1").arg(exten), exten, Icon::Pickup,
                             notActive && phoneReady(state), phoneMode});
    }
    if (blf == BlfBusy) {
        const bool enabled = notActive && (state.mode != ModeSoftphone || engineReady(state));
        // Exactly one of the two booking entries appears, chosen by whether a booking is already
        // held.
        if (state.booked)
            menu.entries.append({Action::CancelBooking, Text::tr("&Annulla prenotazione chiamata"), exten,
                                 Icon::CancelBooking, enabled, phoneMode});
        else
            menu.entries.append(
                {Action::Book, Text::tr("&Prenota chiamata"), exten, Icon::Booking, enabled, phoneMode});
    }
    return menu;
}

// Makes a phone field for a call-history number: localFlag 1 gives subtype "exten", 2 gives
// "mobile", and any other value gives "main".
ContactEntry callHistoryEntry(const QString &number, int localFlag)
{
    ContactEntry e;
    e.kind = QStringLiteral("phone");
    e.subtype =
        localFlag == 1 ? QStringLiteral("exten") : (localFlag == 2 ? QStringLiteral("mobile") : QStringLiteral("main"));
    e.value = number;
    return e;
}
} // namespace DirectoryMenus
