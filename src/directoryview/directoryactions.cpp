/*
 * Turns right-clicks on the directory lists into context menus and runs their entries. A menu is
 * built from the current row's source index, a DirectoryMenus description and the session, phone
 * and call state. Each visible entry becomes a QAction whose data holds the number, address or
 * contact that its handler later reads back from sender(). Menus are kept per opener, so a new one
 * replaces the last. The class also owns the call bookings, the open SMS windows with their
 * pending results, and contact edits, which are confirmed, sent to the PBX and then applied to the
 * contacts model.
 */
#include "directoryactions.h"

#include "directory/defaultrowaction.h"

#include "base/globallogger.h"
#include "base/guiutils.h"
#include "bookedcalls.h"
#include "calls/callcontroller.h"
#include "callsview/calllines.h"
#include "ctilib.h"
#include "directory/contactchanges.h"
#include "directory/contactentrytypes.h"
#include "directory/directoryroles.h"
#include "directorypanel.h"
#include "dlgcontactedit.h"
#include "framework/promptservice.h"
#include "phone/phonebackends.h"
#include "session/pbxsession.h"
#include "settings/msettings.h"
#include "wdgsms.h"
#include "widgets/balloon.h"
#include "widgets/customtreeview.h"
#include "widgets/ownedwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QUrl>

#include <utility>

using DirectoryMenus::Action;
using DirectoryMenus::View;

namespace
{
// The keys looked up in serviceCodes: the outside-line prefix for the menu state, and the plain
// and invitation pick-up codes.
constexpr CTILIB::ServiceDialCodeType CodeOutsideLine = CTILIB::SdcOutsideLinePrefix;
constexpr CTILIB::ServiceDialCodeType CodePickup = CTILIB::ServiceDialCodeType(9);
constexpr CTILIB::ServiceDialCodeType CodeSupervisedPickup = CTILIB::ServiceDialCodeType(14);
} // namespace

// Booked lines go into the call lines' stack, and each change of that stack refreshes the line
// buttons.
DirectoryActions::DirectoryActions(DirectoryPanel &panel, CtiLib &cti, const PbxSession &session,
                                   const PhoneBackends &phones, const CallModel &calls, CallController &controller,
                                   CallLines &lines, Host &host, const MainWindowIcons &icons, QWidget *window,
                                   const ServicesDialCodesMap &codes, PromptService &promptService, QObject *parent)
    : QObject(parent), panel(panel), cti(cti), session(session), phones(phones), calls(calls), controller(controller),
      host(host), icons(icons), window(window), serviceCodes(codes), prompts(promptService),
      booked(new BookedCalls(*lines.lineStack(), this))
{
    setObjectName(QStringLiteral("directoryActions"));
    connect(booked, &BookedCalls::cancelRequested, this, &DirectoryActions::cancelCallBooking);
    connect(booked, &BookedCalls::linesChanged, &lines, &CallLines::updateLinesButtonStatus);
    connect(&panel, &DirectoryPanel::extenBecameIdle, this, &DirectoryActions::onExtenBecameIdle);
    connect(&cti, &CtiLib::sigSmsSendResult, this, &DirectoryActions::onSmsResult);
    connect(&session, &PbxSession::ended, this, &DirectoryActions::onSessionEnded);
    // The lists' context menus and the form's message and new-contact
    // buttons; a page's once the panel has it.
    const DirectoryPanel::Widgets &form = panel.formWidgets();
    offerMenus(form.tvExtensions, &DirectoryActions::openExtensionMenu);
    if (form.btnSendSMS)
        connect(form.btnSendSMS, &QPushButton::clicked, this, [this] { openSmsWindow(QString()); });
    const auto favourites = [this] {
        offerMenus(this->panel.favouritesWidgets().tvFavourites, &DirectoryActions::openExtensionMenu);
    };
    const auto contacts = [this] {
        const DirectoryPanel::ContactsPage &page = this->panel.contactsWidgets();
        offerMenus(page.tvContacts, &DirectoryActions::openContactMenu);
        if (page.btnAddContact)
            connect(page.btnAddContact, &QPushButton::clicked, this, [this] { onAddNewContactRequested(QString()); });
    };
    const auto cdr = [this] { offerMenus(this->panel.cdrWidgets().tvCdr, &DirectoryActions::openCdrMenu); };
    // Pages the panel already holds get their menus now. The others get them when their attached
    // signal fires.
    if (panel.favouritesWidgets().tvFavourites)
        favourites();
    if (panel.contactsWidgets().tvContacts)
        contacts();
    if (panel.cdrWidgets().tvCdr)
        cdr();
    connect(&panel, &DirectoryPanel::favouritesPageAttached, this, favourites);
    connect(&panel, &DirectoryPanel::contactsPageAttached, this, contacts);
    connect(&panel, &DirectoryPanel::cdrPageAttached, this, cdr);
}

// A null view is skipped. The view is passed as the sender, and each open function checks its
// object name before building anything.
void DirectoryActions::offerMenus(CustomTreeView *view, void (DirectoryActions::*open)(QObject *, const QPoint &))
{
    if (view)
        connect(view, &CustomTreeView::customContextMenuRequested, this,
                [this, view, open](const QPoint &pos) { (this->*open)(view, pos); });
}

// Deletes the menus and SMS windows that are still alive; the QPointers skip those already gone.
DirectoryActions::~DirectoryActions()
{
    for (const QPointer<QMenu> &menu : qAsConst(menus))
        delete menu.data();
    for (const QPointer<QObject> &w : qAsConst(openSms))
        delete w.data();
}

// The favourites list shares the extensions list's key, so "tvFavourites" maps to "tvExtensions".
// Both lists then share one menu slot, and opening a menu from one replaces the other's.
QString DirectoryActions::openerOf(const CustomTreeView *view)
{
    const QString name = view ? view->objectName() : QString();
    return name == QLatin1String("tvFavourites") ? QStringLiteral("tvExtensions") : name;
}

// Null when no menu was opened from that slot or it has been deleted.
QMenu *DirectoryActions::lastMenu(CustomTreeView *view) const
{
    return menus.value(openerOf(view));
}

// Skips windows already deleted.
QList<wdgSms *> DirectoryActions::smsWindows() const
{
    QList<wdgSms *> out;
    for (const QPointer<QObject> &w : openSms) {
        if (auto *sms = qobject_cast<wdgSms *>(w.data()))
            out.append(sms);
    }
    return out;
}

// With an empty extension, chatPresence and booked keep their defaults. An extension the panel
// doesn't list gets presence -1.
DirectoryMenus::State DirectoryActions::menuState(const QString &extension) const
{
    DirectoryMenus::State s;
    s.mode = int(session.mode());
    s.capabilities = session.capabilities();
    s.hasEngine = phones.engine() != nullptr;
    s.engineRegistered = phones.isSipRegistered();
    s.hasDeskPhone = phones.deskPhone() != nullptr;
    const CallLine *current = calls.line(calls.currentLine());
    // A remote number is given only while the current line is active.
    s.activeRemote = current && current->isActive() ? current->remoteNum : QString();
    s.hasActiveLines = calls.hasActiveLines();
    s.hasCurrentLine = calls.currentLine() != -1;
    s.transferPending = controller.transferState().pending();
    s.outsidePrefix = serviceCodes.value(CodeOutsideLine);
    if (!extension.isEmpty()) {
        const auto it = panel.extensions().constFind(extension);
        s.chatPresence = it == panel.extensions().constEnd() ? -1 : it->presence;
        s.booked = booked->isBooked(extension);
    }
    return s;
}

// ---------------------------------------------------------------- menus

QIcon DirectoryActions::iconFor(DirectoryMenus::Icon icon) const
{
    using I = DirectoryMenus::Icon;
    switch (icon) {
    case I::Extension:
        return icons.extenLineIcon;
    case I::Fixed:
        return icons.fixedLineIcon;
    case I::Mobile:
        return icons.mobilePhoneIcon;
    case I::Email:
        return icons.emailIcon;
    case I::UnattendedTransfer:
        return icons.unattendedTransferIcon;
    case I::Transfer:
        return icons.transferIcon;
    case I::Chat:
        return icons.chatBigIcon;
    case I::Pickup:
        return icons.callPickupIcon;
    case I::Booking:
        return icons.bookingIcon;
    case I::CancelBooking:
        return icons.cancelBookingIcon;
    case I::UpdateContact:
        return icons.updateContactIcon;
    case I::Cancel:
        return icons.cancelIcon;
    case I::None:
        break;
    }
    // Icon::None gives an empty icon.
    return QIcon();
}

// The menu is parented to the view. Entries whose visible flag is off get no action. Each added
// action takes its object name and handler from the table, and its data from the entry.
QMenu *DirectoryActions::finish(CustomTreeView *view, const DirectoryMenus::Menu &built)
{
    if (built.resetTransferState)
        controller.forgetIfNoActiveLine();
    auto *menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("directoryContextMenu"));
    static const QMap<Action, std::pair<const char *, void (DirectoryActions::*)()>> handlers = {
        {Action::Call, {"ctxCall", &DirectoryActions::callFromCtxMenu}},
        {Action::Sms, {"ctxSms", &DirectoryActions::onSmsSendRequest}},
        {Action::Email, {"ctxEmail", &DirectoryActions::emailFromCtxMenu}},
        {Action::UnattendedTransfer, {"ctxUnattendedTransfer", &DirectoryActions::uTransferFromCtxMenu}},
        {Action::AttendedTransfer, {"ctxAttendedTransfer", &DirectoryActions::transferFromCtxMenu}},
        {Action::CopyNumber, {"ctxCopyNumber", &DirectoryActions::copyNumberFromCtxMenu}},
        {Action::AddContact, {"ctxAddContact", &DirectoryActions::addNewContactFromCtxMenu}},
        {Action::EditContact, {"ctxEditContact", &DirectoryActions::updateContactFromCtxMenu}},
        {Action::DeleteContact, {"ctxDeleteContact", &DirectoryActions::deleteContactFromCtxMenu}},
        {Action::Chat, {"ctxChat", &DirectoryActions::chatFromCtxMenu}},
        {Action::Pickup, {"ctxPickup", &DirectoryActions::pickupFromCtxMenu}},
        {Action::Book, {"ctxBook", &DirectoryActions::onBookingFromCtxMenu}},
        {Action::CancelBooking, {"ctxCancelBooking", &DirectoryActions::onCancelBookingFromCtxMenu}},
    };
    for (const DirectoryMenus::Entry &e : built.entries) {
        if (!e.visible)
            continue;
        const auto handler = handlers.value(e.action);
        auto *action = new QAction(iconFor(e.icon), e.text, menu);
        action->setObjectName(QLatin1String(handler.first));
        action->setData(e.data);
        action->setEnabled(e.enabled);
        connect(action, &QAction::triggered, this, handler.second);
        menu->addAction(action);
    }
    return menu;
}

// Only indexes of a QSortFilterProxyModel with a source model get a menu. The view's object name
// decides which kind of menu is built, and any unknown name counts as the extensions list.
QMenu *DirectoryActions::buildMenu(CustomTreeView *view, const QModelIndex &index)
{
    if (!view || !index.isValid())
        return nullptr;
    auto *proxy = qobject_cast<const QSortFilterProxyModel *>(index.model());
    if (!proxy || !proxy->sourceModel())
        return nullptr;
    const QModelIndex source = proxy->mapToSource(index);
    const QAbstractItemModel *model = source.model();
    // This state carries no extension. Only the extension lists, at the end, pass one.
    const DirectoryMenus::State state = menuState();

    View kind;
    const QString name = view->objectName();
    if (name == QLatin1String("tvCdr"))
        kind = View::CallHistory;
    else if (name == QLatin1String("tvContacts"))
        kind = View::Contacts;
    else if (name == QLatin1String("tvFavourites"))
        kind = View::Favourites;
    else
        kind = View::Extensions;

    // In the call history, a click on a child row uses its top-level row. The number and its
    // visibility are read from column 2 of that row.
    if (kind == View::CallHistory) {
        const QModelIndex top = source.parent().isValid() ? source.parent() : source;
        const QModelIndex number = model->index(top.row(), 2, top.parent());
        const ContactEntry entry =
            DirectoryMenus::callHistoryEntry(number.data().toString(), number.data(DirRole::Visibility).toInt());
        return finish(view, DirectoryMenus::forEntry(kind, entry, state));
    }
    // A child row of a contact stands for the entry at the same position in the contact's list of
    // entries. An out-of-range row, or an entry with an empty kind or value, gets no menu.
    if (source.parent().isValid()) {
        const QModelIndex parent = source.parent();
        const PhoneBookEntry contact =
            model->index(parent.row(), 0, parent.parent()).data(DirRole::Entry).value<PhoneBookEntry>();
        const int row = source.row();
        if (row < 0 || row >= contact.contacts.size())
            return nullptr;
        const ContactEntry &entry = contact.contacts.at(row);
        if (entry.kind.isEmpty() || entry.value.isEmpty())
            return nullptr;
        return finish(view, DirectoryMenus::forEntry(kind, entry, state));
    }
    const QModelIndex first = model->index(source.row(), 0);
    const PhoneBookEntry contact = first.data(DirRole::Entry).value<PhoneBookEntry>();
    // Contacts carry their personal flag and no BLF state.
    if (kind == View::Contacts)
        return finish(view,
                      DirectoryMenus::forContact(kind, contact, first.data(DirRole::Personal).toBool(), -1, state));
    bool ok = false;
    // The BLF state comes from column 1 and is -1 when that data is not an integer.
    int blf = model->index(source.row(), 1).data(DirRole::Blf).toInt(&ok);
    if (!ok)
        blf = -1;
    return finish(view, DirectoryMenus::forContact(kind, contact, false, blf, menuState(contact.extension)));
}

// The menu opener's previous menu is closed and deleted later rather than at once. The new menu is
// built from the view's current index, not from the clicked point. It is stored before it runs, so
// lastMenu() finds it while it is open.
void DirectoryActions::openMenu(const QString &opener, CustomTreeView *view, const QPoint &pos)
{
    if (QMenu *old = menus.take(opener)) {
        old->close();
        old->deleteLater();
    }
    QMenu *menu = buildMenu(view, view->currentIndex());
    if (!menu)
        return;
    menus.insert(opener, menu);
    prompts.execMenu(menu, view->viewport()->mapToGlobal(pos));
}

// Only the extensions and favourites lists open this menu; any other sender is ignored.
void DirectoryActions::openExtensionMenu(QObject *sender, const QPoint &pos)
{
    auto *view = qobject_cast<CustomTreeView *>(sender);
    if (!view ||
        (view->objectName() != QLatin1String("tvExtensions") && view->objectName() != QLatin1String("tvFavourites")))
        return;
    openMenu(openerOf(view), view, pos);
}

void DirectoryActions::openContactMenu(QObject *sender, const QPoint &pos)
{
    auto *view = qobject_cast<CustomTreeView *>(sender);
    if (!view || view->objectName() != QLatin1String("tvContacts"))
        return;
    openMenu(QStringLiteral("tvContacts"), view, pos);
}

void DirectoryActions::openCdrMenu(QObject *sender, const QPoint &pos)
{
    auto *view = qobject_cast<CustomTreeView *>(sender);
    if (!view || view->objectName() != QLatin1String("tvCdr"))
        return;
    openMenu(QStringLiteral("tvCdr"), view, pos);
}

// ---------------------------------------------------------------- handlers

QString DirectoryActions::actionData(QObject *sender) const
{
    auto *action = qobject_cast<QAction *>(sender);
    return action ? action->data().toString() : QString();
}

// Each handler below ignores calls whose sender is not an action. Calls start with the internal
// prefix.
void DirectoryActions::callFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        controller.startCall(actionData(sender()), CTILIB::PrefixInternal);
}

void DirectoryActions::uTransferFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        controller.unattendedTransferCall(actionData(sender()));
}

void DirectoryActions::transferFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        controller.attendedTransferCall(actionData(sender()));
}

void DirectoryActions::copyNumberFromCtxMenu()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(actionData(sender()), QClipboard::Clipboard);
}

void DirectoryActions::addNewContactFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        onAddNewContactRequested(actionData(sender()));
}

void DirectoryActions::emailFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        sendEmail(actionData(sender()));
}

void DirectoryActions::onSmsSendRequest()
{
    // From a menu the action carries the number; from the button, nothing.
    openSmsWindow(actionData(sender()));
}

void DirectoryActions::chatFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        host.openChat(actionData(sender()));
}

void DirectoryActions::pickupFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        pickup(actionData(sender()), false);
}

void DirectoryActions::pickupInviteFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        pickup(actionData(sender()), true);
}

void DirectoryActions::onBookingFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        bookCall(actionData(sender()));
}

void DirectoryActions::onCancelBookingFromCtxMenu()
{
    if (qobject_cast<QAction *>(sender()))
        cancelCallBooking(actionData(sender()));
}

// Edit and delete entries carry the whole PhoneBookEntry as their data, not a string.
void DirectoryActions::updateContactFromCtxMenu()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        updateContact(action->data().value<PhoneBookEntry>());
}

void DirectoryActions::deleteContactFromCtxMenu()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        deleteContact(action->data().value<PhoneBookEntry>());
}

// ---------------------------------------------------------------- bookings, pick-up

void DirectoryActions::bookCall(const QString &number)
{
    if (number.isEmpty() || booked->isBooked(number))
        return;
    QString name;
    const auto it = panel.extensions().constFind(number);
    if (it != panel.extensions().constEnd())
        name = it->name;
    booked->book(number, name);
}

void DirectoryActions::cancelCallBooking(const QString &number)
{
    booked->cancel(number);
}

// A freed-up extension ends its booking, and a balloon then offers a call to it.
void DirectoryActions::onExtenBecameIdle(const QString &number)
{
    if (!booked->isBooked(number))
        return;
    cancelCallBooking(number);
    host.openBalloon(tr("L'utente %1 si è liberato.\nClicca sul pulsante per chiamarlo.").arg(number),
                     Balloon::OutgoingCallBaloonInfo(Balloon::ExtenAvailableBalloon, number, QString()));
}

// The dialled string is the service code followed by the number. When the code is missing, the
// warning is logged and nothing is dialled, even for an empty number.
void DirectoryActions::pickup(const QString &number, bool withInvitation)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << (withInvitation ? "Call pickup with invitation from" : "Call pickup from")
                            << number;
    const QString code = serviceCodes.value(withInvitation ? CodeSupervisedPickup : CodePickup);
    if (code.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                   << (withInvitation ? "Supervised pickup service code not found!"
                                                      : "Pickup service code not found!");
        return;
    }
    if (number.isEmpty())
        return;
    controller.startAudioCall(code + number);
}

void DirectoryActions::onSessionEnded()
{
    // Bookings stay across a reconnection: the first states after the next
    // log-in end those whose extension freed up meanwhile.
    const auto waiting = std::exchange(waitingSms, {});
    for (const QPointer<QObject> &w : waiting) {
        if (auto *sms = qobject_cast<wdgSms *>(w.data()))
            sms->onSendFailed(tr("Connessione al centralino interrotta."));
    }
}

// ---------------------------------------------------------------- contacts

void DirectoryActions::onAddNewContactRequested(const QString &number)
{
    DlgContactEdit *dialog = panel.contactEditDialog();
    dialog->clear();
    dialog->setTitle(tr("Aggiungi nuovo contatto"));
    dialog->setPhoneNumber(number);
    if (prompts.execDialog(dialog) != QDialog::Accepted) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "User canceled, new contact not added";
        return;
    }
    const PhoneBookEntry contact = dialog->getContact();
    cti.addPhoneBookContact(contact);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "New contact command sent";
    ContactChanges::addContact(panel.contactsBookModel(), contact);
}

// A contact without an id can't be matched for the change, so it is refused before the dialog
// opens.
void DirectoryActions::updateContact(const PhoneBookEntry &original)
{
    if (original.id.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Got contact with empty contactUuid. Cannot update it!";
        return;
    }
    DlgContactEdit *dialog = panel.contactEditDialog();
    dialog->clear();
    dialog->setTitle(tr("Aggiorna contatto"));
    dialog->setContact(original);
    if (prompts.execDialog(dialog) != QDialog::Accepted) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "User canceled, contact w/ contactUuid" << original.id
                                << " not updated";
        return;
    }
    PhoneBookEntry entry = dialog->getContact();
    entry.id = original.id; // the key of the change, whatever the dialog did
    cti.updatePhoneBookContact(entry);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Editing contact command sent for contactUuid" << entry.id;
    ContactChanges::replaceContact(panel.contactsBookModel(), entry);
}

void DirectoryActions::deleteContact(const PhoneBookEntry &entry)
{
    if (entry.id.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Got contact with empty contactUuid. Cannot update it!";
        return;
    }
    // The name falls back to "first last" trimmed. For example, first name "Ada" with an empty
    // last name gives "Ada".
    QString name = entry.displayName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("%1 %2").arg(entry.firstName, entry.lastName).trimmed();
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Question;
    msg.title = MSETTINGS::getLongApplicationName() + QStringLiteral(" - ") + tr("Cancellazione contatto");
    msg.text = tr("Sei sicuro di cancellare il contatto %1?").arg(name);
    // No is the default button, so Enter keeps the contact. Only Yes sends the deletion and
    // removes the contact from the model.
    msg.buttons = QMessageBox::Yes | QMessageBox::No;
    msg.defaultButton = QMessageBox::No;
    msg.buttonTexts.insert(QMessageBox::Yes, tr("Si"));
    if (prompts.message(window, msg) != QMessageBox::Yes) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "User canceled, contact w/ contactUuid" << entry.id << " not erased";
        return;
    }
    cti.deletePhoneBookContact(entry);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Erasing contact command sent for contactUuid" << entry.id;
    ContactChanges::removeContact(panel.contactsBookModel(), entry);
}

// ---------------------------------------------------------------- e-mail, SMS

bool DirectoryActions::sendEmail(const QString &address)
{
    // The trimmed address must pass isSafeMailAddress. A refused address is shown cut to at most
    // 128 characters. The result is whatever openUrl returns for the mailto URL.
    const QString value = address.trimmed();
    if (!ContactEntryTypes::isSafeMailAddress(value)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "E-mail address refused";
        prompts.warning(window, MSETTINGS::getLongApplicationName(),
                        tr("L'indirizzo e-mail \"%1\" non è valido.").arg(value.left(128)));
        return false;
    }
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(value);
    return prompts.openUrl(url);
}

wdgSms *DirectoryActions::openSmsWindow(const QString &destination)
{
    // The window has no parent; OwnedWindow attaches it to the main window instead.
    auto *w = new wdgSms(destination, QString(), prompts, nullptr);
    w->setWindowTitle(MSETTINGS::getLongApplicationName() + tr(" - Invio SMS"));
    OwnedWindow::attach(w, window);
    connect(w, &wdgSms::sigSendSms, this, [this, w](const QString &to, const QString &text) {
        // The window is recorded as waiting before sending, so a result that arrives finds it. If
        // sending fails at once, only that one entry is removed and the window is told.
        waitingSms.insert(to, QPointer<QObject>(w));
        if (!sendSms(to, text)) {
            waitingSms.remove(to, QPointer<QObject>(w));
            w->onSendFailed(tr("Servizio SMS non disponibile."));
        }
    });
    openSms.append(w);
    // The raw pointer identifies the window while it is being destroyed. Entries whose QPointer is
    // already null are dropped as well.
    QObject *gone = w;
    connect(w, &QObject::destroyed, this, [this, gone] {
        for (auto it = openSms.begin(); it != openSms.end();) {
            if (!*it || it->data() == gone)
                it = openSms.erase(it);
            else
                ++it;
        }
        for (auto it = waitingSms.begin(); it != waitingSms.end();) {
            if (!it.value() || it.value().data() == gone)
                it = waitingSms.erase(it);
            else
                ++it;
        }
    });
    w->show();
    return w;
}

bool DirectoryActions::sendSms(const QString &destination, const QString &text)
{
    // Nothing is sent when SmsRules refuses the destination or text, when the CTI is not
    // connected, or when bit 0x1 of the PBX capabilities is clear. Each of these returns false.
    if (!SmsRules::refusal(destination, text).isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Sms refused: invalid destination or text";
        return false;
    }
    if (!cti.isConnected() || !(cti.getPbxCapabilities() & 0x1))
        return false;
    // The number is made dialable before sending, and only its anonymised form is logged.
    const QString number = SmsRules::dialableDestination(destination);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Sending sms to" << CtiLib::numAnonymizer(number);
    return cti.sendSms(number, text);
}

void DirectoryActions::onSmsResult(const QString &destination, bool sent, const QString &reason)
{
    // Answers come in the order of the requests: the oldest request for that
    // destination is the one answered (the last of its equal keys).
    auto it = waitingSms.end();
    for (auto i = waitingSms.find(destination); i != waitingSms.end() && i.key() == destination; ++i)
        it = i;
    // A result that matches no waiting request is still logged and still emits its signal.
    wdgSms *w = nullptr;
    if (it != waitingSms.end()) {
        w = qobject_cast<wdgSms *>(it.value().data());
        waitingSms.erase(it);
    }
    if (sent) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Sms successfully sent.";
        if (w)
            w->onSent();
        emit smsSent(destination);
    } else {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Sms not sent:" << reason;
        if (w)
            w->onSendFailed(reason);
        emit smsFailed(destination, reason);
    }
}

// ---------------------------------------------------------------- default action

void DirectoryActions::performDefaultDblClickOnTableRowAction(const QString &value, int numberKind)
{
    const DefaultRowAction::Action action = DefaultRowAction::forRow(value, numberKind);
    if (action.kind == DefaultRowAction::Action::Call)
        controller.startCall(action.number, action.prefix);
    else if (action.kind == DefaultRowAction::Action::Mail) {
        sendEmail(value.trimmed());
    }
}
