// What the user does from the directory rows of a window logged in to the PBX
// simulator: personal contacts added, edited and deleted (the simulator's
// phone book and the list follow), a call booked on a busy colleague and
// cancelled when the lamp goes idle, a ringing colleague picked up, a text
// message sent, refused and seen in the simulator's trace.
#include "calls/callcontroller.h"
#include "callsview/calllines.h"
#include "directory/directoryroles.h"
#include "directoryview/bookedcalls.h"
#include "directoryview/directoryactions.h"
#include "directoryview/directorypanel.h"
#include "directoryview/dlgcontactedit.h"
#include "directoryview/wdgcontactentry.h"
#include "directoryview/wdgsms.h"
#include "phone/phonebackends.h"
#include "scriptedprompts.h"
#include "session/pbxsession.h"
#include "sessionfixture.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/balloonboard.h"
#include "widgets/customtreeview.h"
#include "widgets/wdgbookedline.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

using namespace sessiontest;
using testsupport::child;
using testsupport::clickButton;

namespace
{
// The top-level row of a view whose column-0 `role` holds `value`.
QModelIndex rowOf(CustomTreeView *view, int role, const QString &value)
{
    // Only the top-level rows of column 0 are scanned. An invalid index comes back when the view
    // has no model or no row matches, so callers can test isValid() without a null check. The role
    // value is compared as text, so a value of 203 held as a number or as a string matches "203"
    // either way.
    QAbstractItemModel *m = view->model();
    for (int r = 0; m && r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, 0);
        if (i.data(role).toString() == value)
            return i;
    }
    return {};
}

// Right-clicks the row and returns the actions of the menu that opens.
QList<QAction *> rightClick(MPGui &w, CustomTreeView *view, const QModelIndex &index)
{
    // Makes the row current, as a real right-click would leave it, then emits the view's
    // context-menu signal at the centre of the row's cell rather than sending a mouse event.
    view->setCurrentIndex(index);
    emit view->customContextMenuRequested(view->visualRect(index).center());
    // lastMenu gives the menu the directory actions built for this view. With no menu the helper
    // returns an empty list, so named() yields nullptr and the caller's QVERIFY fails instead of
    // crashing.
    QMenu *shown = w.directoryActions()->lastMenu(view);
    return shown ? shown->actions() : QList<QAction *>();
}

// Actions are matched by objectName, not by their translated text. The first match wins, and
// nullptr means the menu lacks that action.
QAction *named(const QList<QAction *> &actions, const QString &name)
{
    for (QAction *a : actions) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

// Reads the simulator's own stored personal contacts of user "demo", not the client's model, so
// true means the change reached the PBX side. value() gives an empty list for an unknown user,
// which yields false.
bool hasPersonal(const PbxSimulator &sim, const QString &lastName)
{
    for (const PhoneBookEntry &e : sim.data().personalContacts.value(QStringLiteral("demo"))) {
        if (e.lastName == lastName)
            return true;
    }
    return false;
}

// Looks a tree view up by its object name in the window.
CustomTreeView *view(MPGui &w, const char *name)
{
    return child<CustomTreeView>(w, QLatin1String(name));
}

// The "demo" login with the account value "201". The tests that use it wait for
// phoneBackends()->deskPhone() before touching desk-phone actions.
MctiConfig deskPhoneConfig(const SessionFixture &f)
{
    MctiConfig c = f.config(QStringLiteral("demo"), QStringLiteral("demo"), 1);
    c.account.set(QStringLiteral("201"));
    return c;
}
} // namespace

// Each slot builds its own SessionFixture, ScriptedPrompts and window as locals, so they are
// rebuilt for every test.
class TestActionsSession : public QObject
{
    Q_OBJECT
private slots:
    void personalContactAddEditDelete();
    void columnsStayAfterAContactIsAdded();
    void contactEditorStartsAtTheName();
    void callHistoryNumberJoinsThePhoneBook();
    void bookingEndsWhenTheLampGoesIdle();
    void bookingOutlivesAReconnection();
    void ringingColleagueIsPickedUp();
    void smsFromAContactsMobile();
};

void TestActionsSession::personalContactAddEditDelete()
{
    SessionFixture f;
    // ScriptedPrompts records the dialog names requested (dialogRequests), the message boxes shown
    // (shown), the URLs opened (urls) and the tray messages. dialogNext queues a callback for the
    // next dialog; answerNext queues the answer for the next box.
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    CustomTreeView *contacts = view(w, "tvContacts");
    // Waits for the seed personal contact "pc-1" before counting rows, so before counts the full
    // initial phone book.
    QTRY_VERIFY(rowOf(contacts, DirRole::EntryId, QStringLiteral("pc-1")).isValid());
    const int before = contacts->model()->rowCount();

    // Add: the add button, the editor filled as a user does.
    prompts.dialogNext([](QDialog *d) {
        // Runs inside the editor while it is shown. It types both names, sets the first number
        // row's type by its visible label, fills the number and presses btSave, as a user would.
        QTest::keyClicks(child<QLineEdit>(*d, "txtName"), QStringLiteral("Paolo"));
        QTest::keyClicks(child<QLineEdit>(*d, "txtSurname"), QStringLiteral("Testa"));
        auto *row = qobject_cast<DlgContactEdit *>(d)->entryRows().first();
        auto *type = child<QComboBox>(*row, "cbType");
        // If findText cannot find the label it returns -1, which leaves no current type. The
        // subtype check further down would then fail.
        type->setCurrentIndex(type->findText(QStringLiteral("Cellulare")));
        QTest::keyClicks(child<QLineEdit>(*row, "txtValue"), QStringLiteral("3401112233"));
        clickButton(*d, QStringLiteral("btSave"));
    });
    // The checks right after use plain QCOMPARE, so they rely on the row being added before
    // clickButton returns.
    clickButton(w, QStringLiteral("btnAddContact"));
    // Exactly one dialog, named dlgContactEdit, is expected; any other or extra prompt fails here.
    QCOMPARE(prompts.dialogRequests, QStringList{"dlgContactEdit"});
    // Shown at once, unconfirmed, without edit entries...
    QCOMPARE(contacts->model()->rowCount(), before + 1);
    // The new row has no PBX identifier yet, so it is found by the surname held in its Entry role.
    // If several rows match, the last one is kept.
    QModelIndex added;
    for (int r = 0; r < contacts->model()->rowCount(); ++r) {
        const QModelIndex i = contacts->model()->index(r, 0);
        if (i.data(DirRole::Entry).value<PhoneBookEntry>().lastName == QLatin1String("Testa"))
            added = i;
    }
    QVERIFY(added.isValid());
    // The row is shown before the PBX answers. Confirmed stays false until then, and the missing
    // ctxEditContact action shows that an unconfirmed row cannot be edited.
    QVERIFY(!added.data(DirRole::Confirmed).toBool());
    QVERIFY(!named(rightClick(w, contacts, added), QStringLiteral("ctxEditContact")));
    // ...stored by the PBX, and confirmed by its next phone book.
    QTRY_VERIFY(hasPersonal(*f.sim, QStringLiteral("Testa")));
    // The stored contact is taken as the last of the user's list, which holds only if the
    // simulator appends new entries.
    const PhoneBookEntry stored = f.sim->data().personalContacts.value(QStringLiteral("demo")).last();
    QCOMPARE(stored.mobile, QStringLiteral("3401112233"));
    QCOMPARE(stored.contacts.first().subtype, QStringLiteral("mobile"));
    // The row is now found by the identifier the PBX gave it. The count staying at before + 1
    // shows the confirming phone book replaced the local row instead of adding a second one.
    QTRY_VERIFY(rowOf(contacts, DirRole::EntryId, stored.id).data(DirRole::Confirmed).toBool());
    QCOMPARE(contacts->model()->rowCount(), before + 1);

    // Edit from the menu of the personal contact.
    prompts.dialogNext([](QDialog *d) {
        // The field is cleared first; otherwise keyClicks would append to the existing surname.
        auto *surname = child<QLineEdit>(*d, "txtSurname");
        surname->clear();
        QTest::keyClicks(surname, QStringLiteral("Carlotta"));
        clickButton(*d, QStringLiteral("btSave"));
    });
    // Opens the menu on the seed contact "pc-1". Its edit action's label carries the contact's
    // display name after the & mnemonic.
    QAction *edit = named(rightClick(w, contacts, rowOf(contacts, DirRole::EntryId, QStringLiteral("pc-1"))),
                          QStringLiteral("ctxEditContact"));
    QVERIFY(edit && edit->isEnabled());
    QCOMPARE(edit->text(), QStringLiteral("&Modifica il contatto: Zia Carla"));
    // The model shows the new surname as soon as trigger returns. The simulator's copy is polled
    // with QTRY.
    edit->trigger();
    QCOMPARE(
        rowOf(contacts, DirRole::EntryId, QStringLiteral("pc-1")).data(DirRole::Entry).value<PhoneBookEntry>().lastName,
        QStringLiteral("Carlotta"));
    QTRY_VERIFY(hasPersonal(*f.sim, QStringLiteral("Carlotta")));
    // The old surname must be gone, not kept beside the new one.
    QVERIFY(!hasPersonal(*f.sim, QStringLiteral("Carla")));
    // The untouched mobile number went back as it was.
    QCOMPARE(f.sim->data().personalContacts.value(QStringLiteral("demo")).first().contacts.first().subtype,
             QStringLiteral("mobile"));

    // A record without identifier can be neither edited nor deleted.
    const int dialogs = prompts.dialogRequests.size();
    // Counts taken before the two calls, so the comparisons below prove neither call opened a
    // dialog or a confirmation box.
    const int boxes = prompts.shown.size();
    // A default-constructed PhoneBookEntry carries no identifier, and both calls must return
    // without prompting.
    w.directoryActions()->updateContact(PhoneBookEntry());
    w.directoryActions()->deleteContact(PhoneBookEntry());
    QCOMPARE(prompts.dialogRequests.size(), dialogs);
    QCOMPARE(prompts.shown.size(), boxes);

    // Delete: "No" keeps it, "Si" removes it.
    QAction *del = named(rightClick(w, contacts, rowOf(contacts, DirRole::EntryId, QStringLiteral("pc-1"))),
                         QStringLiteral("ctxDeleteContact"));
    QVERIFY(del);
    del->trigger(); // unscripted: the default button, No
    // The confirmation names the contact with its edited surname, so the menu acted on the updated
    // entry.
    QCOMPARE(prompts.shown.last().message.text, QStringLiteral("Sei sicuro di cancellare il contatto Zia Carlotta?"));
    QCOMPARE(prompts.shown.last().message.defaultButton, QMessageBox::No);
    // Gives a delete sent by mistake 100 ms to reach the simulator before checking the contact is
    // still stored.
    QTest::qWait(100);
    QVERIFY(hasPersonal(*f.sim, QStringLiteral("Carlotta")));
    // Yes is queued for the next box only. The menu is opened again to get a fresh action from a
    // new menu.
    prompts.answerNext(QMessageBox::Yes);
    named(rightClick(w, contacts, rowOf(contacts, DirRole::EntryId, QStringLiteral("pc-1"))),
          QStringLiteral("ctxDeleteContact"))
        ->trigger();
    // The row leaves the list at once, before the simulator has removed its copy.
    QVERIFY(!rowOf(contacts, DirRole::EntryId, QStringLiteral("pc-1")).isValid());
    QTRY_VERIFY(!hasPersonal(*f.sim, QStringLiteral("Carlotta")));
    QTest::qWait(200); // the PBX's next phone book does not bring it back
    QVERIFY(!rowOf(contacts, DirRole::EntryId, QStringLiteral("pc-1")).isValid());
}

// Each opening of the contact editor puts the keyboard on "Nome", also when
// the last edit ended with the focus in a number row (Enter in its field).
void TestActionsSession::contactEditorStartsAtTheName()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    // The window is shown and exposed so the editor opens as a real window whose focus can be
    // read.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList focused;
    const auto focusThenSave = [&focused](QDialog *d) {
        // The window's focus widget: the one the keyboard reaches once the
        // editor is the active window.
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // Records where the editor's focus is before anything is typed, or "nothing" when there is
        // none. The list then tells where each opening started.
        QWidget *first = d->focusWidget();
        focused << (first ? first->objectName() : QStringLiteral("nothing"));
        auto *name = child<QLineEdit>(*d, "txtName");
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Paolo"));
        auto *surname = child<QLineEdit>(*d, "txtSurname");
        surname->setFocus();
        QTest::keyClicks(surname, QStringLiteral("Testa"));
        auto *row = qobject_cast<DlgContactEdit *>(d)->entryRows().first();
        auto *value = child<QLineEdit>(*row, "txtValue");
        // The last step leaves the focus in the number row and presses Return there. This is the
        // case the second opening must not carry over.
        value->setFocus();
        QTest::keyClicks(value, QStringLiteral("0612345678"));
        QTest::keyClick(value, Qt::Key_Return);
    };
    // Two openings, each with its own queued callback, one per dialog.
    for (int opening = 0; opening < 2; ++opening) {
        prompts.dialogNext(focusThenSave);
        clickButton(w, QStringLiteral("btnAddContact"));
    }
    // The parentheses keep the initializer list's comma from splitting the macro's arguments.
    QCOMPARE(prompts.dialogRequests, (QStringList{"dlgContactEdit", "dlgContactEdit"}));
    QCOMPARE(focused, (QStringList{"txtName", "txtName"}));
}

// The phone book's columns as painted: the type column keeps its width and
// the last one reaches the list's right edge, whatever the window's width.
void TestActionsSession::columnsStayAfterAContactIsAdded()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CustomTreeView *contacts = view(w, "tvContacts");
    // Brings the contacts tab forward so the header lays out against a real viewport width.
    widgetOf<QTabWidget>(w, "tabContactsWidget")->setCurrentWidget(widgetOf<QWidget>(w, "contactsTabWidget"));
    QTRY_VERIFY(rowOf(contacts, DirRole::EntryId, QStringLiteral("pc-1")).isValid());
    QHeaderView *header = contacts->header();
    // Section 0 is the type column and section 4 the last. The last column's start plus its size
    // is where it ends: a section starting at 300 with size 200 ends at 500, which must equal the
    // viewport width.
    const auto typeWidth = [header] { return header->sectionSize(0); };
    const auto lastColumnEnd = [header] { return header->sectionViewportPosition(4) + header->sectionSize(4); };
    QTRY_COMPARE(lastColumnEnd(), contacts->viewport()->width());
    const int shownType = typeWidth();
    // On failure the measured width is printed.
    QVERIFY2(shownType < 40, qPrintable(QString::number(shownType))); // an icon's width

    // Added with "Salva": a surname that goes before the rows shown, so the
    // list sorts again; then the PBX's next phone book confirms it.
    prompts.dialogNext([](QDialog *d) {
        QTest::keyClicks(child<QLineEdit>(*d, "txtName"), QStringLiteral("Aldo"));
        QTest::keyClicks(child<QLineEdit>(*d, "txtSurname"), QStringLiteral("Abate"));
        auto *row = qobject_cast<DlgContactEdit *>(d)->entryRows().first();
        QTest::keyClicks(child<QLineEdit>(*row, "txtValue"), QStringLiteral("0611223344"));
        clickButton(*d, QStringLiteral("btSave"));
    });
    clickButton(w, QStringLiteral("btnAddContact"));
    QTRY_VERIFY(hasPersonal(*f.sim, QStringLiteral("Abate")));
    // Takes the identifier the simulator assigned, assuming the new contact is last in its list,
    // to find the confirmed row.
    const QString id = f.sim->data().personalContacts.value(QStringLiteral("demo")).last().id;
    QTRY_VERIFY(rowOf(contacts, DirRole::EntryId, id).data(DirRole::Confirmed).toBool());
    // A row index below the last one proves the new contact was sorted in, not left at the bottom.
    QVERIFY(rowOf(contacts, DirRole::EntryId, id).row() < contacts->model()->rowCount() - 1); // sorted in

    // After the resort and the confirming phone book, the last column must still reach the edge
    // and the type column keep its earlier width.
    QTRY_COMPARE(lastColumnEnd(), contacts->viewport()->width());
    QCOMPARE(typeWidth(), shownType);
    // A wider window: the last column takes the new room.
    const int before = contacts->viewport()->width();
    // Widens the window by 120 pixels. It then waits for the viewport to grow before comparing,
    // since the new size reaches the view through layout.
    w.resize(w.width() + 120, w.height());
    QTRY_VERIFY(contacts->viewport()->width() > before);
    QTRY_COMPARE(lastColumnEnd(), contacts->viewport()->width());
    QCOMPARE(typeWidth(), shownType);
}

void TestActionsSession::callHistoryNumberJoinsThePhoneBook()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    CustomTreeView *cdr = view(w, "tvCdr");
    QModelIndex outside;
    // Waits for the call history to have rows. It then takes column 2 of the first row whose
    // Visibility is 0 and whose number starts with '+'; the loop stops at that match.
    QTRY_VERIFY(cdr->model() && cdr->model()->rowCount() > 0);
    for (int r = 0; r < cdr->model()->rowCount() && !outside.isValid(); ++r) {
        const QModelIndex n = cdr->model()->index(r, 2);
        if (n.data(DirRole::Visibility).toInt() == 0 && n.data().toString().startsWith(QLatin1Char('+')))
            outside = n;
    }
    QVERIFY(outside.isValid());
    const QString number = outside.data().toString();

    // With no active line no transfer is left pending, before the menu and
    // after it.
    QCOMPARE(w.callController()->transferState(), TransferState());
    const QList<QAction *> menu = rightClick(w, cdr, outside);
    QCOMPARE(w.callController()->transferState(), TransferState());
    QVERIFY(named(menu, QStringLiteral("ctxCopyNumber")));
    named(menu, QStringLiteral("ctxCopyNumber"))->trigger();
    // Copying puts exactly the cell's text on the system clipboard.
    QCOMPARE(QApplication::clipboard()->text(), number);

    QString shownType;
    // Reads the type preselected for the first number row, then fills only the names. The number
    // itself is never typed, so it must come prefilled from the history row.
    prompts.dialogNext([&shownType](QDialog *d) {
        auto *row = qobject_cast<DlgContactEdit *>(d)->entryRows().first();
        shownType = child<QComboBox>(*row, "cbType")->currentText();
        QTest::keyClicks(child<QLineEdit>(*d, "txtName"), QStringLiteral("Nuovo"));
        QTest::keyClicks(child<QLineEdit>(*d, "txtSurname"), QStringLiteral("Cliente"));
        clickButton(*d, QStringLiteral("btSave"));
    });
    QAction *add = named(rightClick(w, cdr, outside), QStringLiteral("ctxAddContact"));
    QVERIFY(add);
    QCOMPARE(add->text(), QStringLiteral("&Aggiungi alla rubrica: %1").arg(number));
    add->trigger();
    // "Principale" is the label the editor showed for what was stored with subtype "main", as
    // checked below.
    QCOMPARE(shownType, QStringLiteral("Principale"));
    QTRY_VERIFY(hasPersonal(*f.sim, QStringLiteral("Cliente")));
    const PhoneBookEntry stored = f.sim->data().personalContacts.value(QStringLiteral("demo")).last();
    // A single phone contact is stored. The number also fills the phone field, and the extension
    // stays empty.
    QCOMPARE(stored.contacts.size(), 1);
    QCOMPARE(stored.contacts.first().kind, QStringLiteral("phone"));
    QCOMPARE(stored.contacts.first().subtype, QStringLiteral("main")); // an outside number, not an extension
    QCOMPARE(stored.contacts.first().value, number);
    QCOMPARE(stored.phone, number);
    QVERIFY(stored.extension.isEmpty());
}

void TestActionsSession::bookingEndsWhenTheLampGoesIdle()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    MPGui w{deskPhoneConfig(f)};
    QVERIFY(startAndLogin(w));
    // Waits for the desk-phone backend before the booking action is looked at.
    QTRY_VERIFY(w.phoneBackends()->deskPhone());
    CustomTreeView *extensions = view(w, "tvExtensions");
    QTRY_VERIFY(rowOf(extensions, DirRole::Extension, QStringLiteral("203")).isValid());
    // QTRY_COMPARE waits until the directory panel's copy of 203 holds the value the simulator
    // set, before the menu is built from it.
    f.sim->setBlf(QStringLiteral("203"), 2);
    QTRY_COMPARE(w.directoryPanel()->extensions().value(QStringLiteral("203")).blfState, 2);

    QAction *book = named(rightClick(w, extensions, rowOf(extensions, DirRole::Extension, QStringLiteral("203"))),
                          QStringLiteral("ctxBook"));
    QVERIFY(book && book->isEnabled());
    book->trigger();
    // bookings() tracks the booked numbers. A booking puts a wdgBookedLine in the call lines'
    // stack, found here with indexOf.
    BookedCalls *booked = w.directoryActions()->bookings();
    QVERIFY(booked->isBooked(QStringLiteral("203")));
    QStackedWidget *lines = w.callLines()->lineStack();
    wdgBookedLine *line = booked->lineOf(QStringLiteral("203"));
    QVERIFY(lines->indexOf(line) >= 0);
    // The booked line shows the colleague's name taken from the panel's record of 203.
    QCOMPARE(line->getRemoteName(), w.directoryPanel()->extensions().value(QStringLiteral("203")).name);
    // The menu now offers the cancel instead.
    const QList<QAction *> again =
        rightClick(w, extensions, rowOf(extensions, DirRole::Extension, QStringLiteral("203")));
    QVERIFY(named(again, QStringLiteral("ctxCancelBooking")));
    QVERIFY(!named(again, QStringLiteral("ctxBook")));

    // Setting 203's lamp to 0 ends the booking by itself. Its line leaves the stack, and a balloon
    // keyed by ExtenAvailableBalloon and the number is posted.
    f.sim->setBlf(QStringLiteral("203"), 0);
    QTRY_VERIFY(!booked->isBooked(QStringLiteral("203")));
    QCOMPARE(lines->count(), 0);
    const Balloon::KeyPair key(Balloon::ExtenAvailableBalloon, QStringLiteral("203"));
    QVERIFY(w.balloonBoard()->balloonsMap().contains(key));

    // A booking still held when the window goes is released with it.
    f.sim->setBlf(QStringLiteral("204"), 2);
    QTRY_COMPARE(w.directoryPanel()->extensions().value(QStringLiteral("204")).blfState, 2);
    // Books 204 through bookCall directly, without the menu, and leaves the booking held as the
    // test ends.
    w.directoryActions()->bookCall(QStringLiteral("204"));
    QVERIFY(booked->isBooked(QStringLiteral("204")));
}

// The PBX connection drops and comes back: a colleague still busy keeps the
// booking; one that freed up meanwhile ends it with the call prompt.
void TestActionsSession::bookingOutlivesAReconnection()
{
    // The simulator starts with both 203 and 204 at lamp value 2, so both can be booked as soon as
    // the directory loads.
    PbxSimData data = PbxSimData::demo();
    data.extensions[QStringLiteral("203")].blf = 2;
    data.extensions[QStringLiteral("204")].blf = 2;
    SessionFixture f(data);
    ScriptedPrompts prompts;
    MPGui w{deskPhoneConfig(f)};
    QVERIFY(startAndLogin(w));
    QTRY_VERIFY(w.phoneBackends()->deskPhone());
    // Shortens the reconnect delay so the return happens within the timeouts below.
    w.pbxSession()->setReconnectDelay({50, 0});
    CustomTreeView *extensions = view(w, "tvExtensions");
    BookedCalls *booked = w.directoryActions()->bookings();
    QStackedWidget *lines = w.callLines()->lineStack();
    // Books both numbers through the menu, which leaves two lines in the stack.
    for (const QString &number : {QStringLiteral("203"), QStringLiteral("204")}) {
        QTRY_COMPARE(w.directoryPanel()->extensions().value(number).blfState, 2);
        QAction *book =
            named(rightClick(w, extensions, rowOf(extensions, DirRole::Extension, number)), QStringLiteral("ctxBook"));
        QVERIFY(book && book->isEnabled());
        book->trigger();
        QVERIFY(booked->isBooked(number));
    }
    QCOMPARE(lines->count(), 2);

    // Down: the booked lines stay in the stack.
    f.killSimulator();
    // Waits up to 5 s for the session to notice the loss. The bookings and their lines must
    // survive it.
    QTRY_VERIFY_WITH_TIMEOUT(!w.isSessionUp(), 5000);
    QVERIFY(booked->isBooked(QStringLiteral("203")));
    QVERIFY(booked->isBooked(QStringLiteral("204")));
    QCOMPARE(lines->count(), 2);

    // Back, with 204 free by now.
    data.extensions[QStringLiteral("204")].blf = 0;
    // The simulator comes back with 204 at 0. After reconnecting, the client must end that booking
    // with the same balloon a live change posts, and keep 203's.
    QVERIFY(f.reviveSimulator(data));
    QTRY_VERIFY_WITH_TIMEOUT(w.isSessionUp(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!booked->isBooked(QStringLiteral("204")), 10000);
    const Balloon::KeyPair freed(Balloon::ExtenAvailableBalloon, QStringLiteral("204"));
    QVERIFY(w.balloonBoard()->balloonsMap().contains(freed));
    QVERIFY(booked->isBooked(QStringLiteral("203")));
    QCOMPARE(lines->count(), 1);
    // The remaining line still refers to 203, so the surviving booking is the right one.
    QCOMPARE(booked->lineOf(QStringLiteral("203"))->getRemoteNum(), QStringLiteral("203"));
    // The menu still offers the cancel, and the idle lamp still ends it.
    QTRY_VERIFY(rowOf(extensions, DirRole::Extension, QStringLiteral("203")).isValid());
    QVERIFY(named(rightClick(w, extensions, rowOf(extensions, DirRole::Extension, QStringLiteral("203"))),
                  QStringLiteral("ctxCancelBooking")));
    f.sim->setBlf(QStringLiteral("203"), 0);
    QTRY_VERIFY(!booked->isBooked(QStringLiteral("203")));
    QCOMPARE(lines->count(), 0);
}

void TestActionsSession::ringingColleagueIsPickedUp()
{
    // With the desk phone the menu offers the pick-up of a ringing colleague.
    {
        SessionFixture f;
        f.sim->setAnswerDelay(60000); // 202 keeps ringing
        ScriptedPrompts prompts;
        MPGui w{deskPhoneConfig(f)};
        QVERIFY(startAndLogin(w));
        QTRY_VERIFY(w.phoneBackends()->deskPhone());
        CustomTreeView *extensions = view(w, "tvExtensions");
        QTRY_VERIFY(rowOf(extensions, DirRole::Extension, QStringLiteral("202")).isValid());
        // injectIncomingCall returns a non-empty string when the call was placed.
        QVERIFY(!f.sim->injectIncomingCall(QStringLiteral("0612345678"), QStringLiteral("202")).isEmpty());
        // Waits for the lamp value the ringing call gives 202 before the menu is opened.
        QTRY_COMPARE(w.directoryPanel()->extensions().value(QStringLiteral("202")).blfState, 8);
        QAction *pickup = named(rightClick(w, extensions, rowOf(extensions, DirRole::Extension, QStringLiteral("202"))),
                                QStringLiteral("ctxPickup"));
        QVERIFY(pickup && pickup->isEnabled());
        QCOMPARE(pickup->text(), QStringLiteral("&Preleva: 202"));
        // The target extension is held in the action's data as well as in its label.
        QCOMPARE(pickup->data().toString(), QStringLiteral("202"));
        pickup->trigger();
        // This block checks only the log line. Its scope ends here, so that window and fixture are
        // gone before the second part builds fresh ones.
        QVERIFY(f.logText().contains("Call pickup from 202"));
    }
    // The pick-up dials the PBX's pick-up code and the colleague's number:
    // the call ringing there becomes the user's.
    SessionFixture f;
    f.sim->setAnswerDelay(60000);
    ScriptedPrompts prompts;
    // This part logs in with the plain configuration, without the desk-phone account.
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QTRY_VERIFY(w.directoryPanel()->extensions().contains(QStringLiteral("202")));
    QVERIFY(!f.sim->injectIncomingCall(QStringLiteral("0612345678"), QStringLiteral("202")).isEmpty());
    QTRY_COMPARE(w.directoryPanel()->extensions().value(QStringLiteral("202")).blfState, 8);
    QStringList dialled;
    // Collects the "number" argument of each command the simulator receives from now on. Commands
    // sent during login are not seen.
    connect(f.sim.get(), &PbxSimulator::commandReceived, this,
            [&dialled](const QString &, const QString &, const QJsonObject &args) {
                if (args.contains(QStringLiteral("number")))
                    dialled << args.value(QStringLiteral("number")).toString();
            });
    // The second argument selects the supervised variant; false expects the pick-up code followed
    // by 202.
    w.directoryActions()->pickup(QStringLiteral("202"), false);
    QTRY_VERIFY(dialled.contains(QStringLiteral("*8202")));
    // A new active call line shows the ringing call became the user's.
    QTRY_VERIFY(!w.callLines()->activeLines().isEmpty());
    // The supervised pick-up uses its own code.
    dialled.clear();
    // 203 has no ringing call; only the dialled string is checked.
    w.directoryActions()->pickup(QStringLiteral("203"), true);
    QTRY_VERIFY(dialled.contains(QStringLiteral("*88203")));
}

void TestActionsSession::smsFromAContactsMobile()
{
    SessionFixture f;
    ScriptedPrompts prompts;
    // The trace file lives in the fixture's directory and is read back as raw text at the end.
    const QString trace = f.dir.filePath(QStringLiteral("pbx-trace.jsonl"));
    QVERIFY(f.sim->setTraceFile(trace));
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    CustomTreeView *contacts = view(w, "tvContacts");
    // Waits for contact pb-1, then searches its child rows for the one whose column 0 or column 1
    // text contains "333".
    QTRY_VERIFY(rowOf(contacts, DirRole::EntryId, QStringLiteral("pb-1")).isValid());
    const QModelIndex mario = rowOf(contacts, DirRole::EntryId, QStringLiteral("pb-1"));
    QModelIndex mobile;
    for (int r = 0; r < contacts->model()->rowCount(mario); ++r) {
        const QModelIndex c = contacts->model()->index(r, 0, mario);
        if (contacts->model()->index(r, 1, mario).data().toString().contains(QStringLiteral("333")) ||
            c.data().toString().contains(QStringLiteral("333")))
            mobile = c;
    }
    QVERIFY(mobile.isValid());

    // A double click on the address opens the mail program on it.
    QModelIndex address;
    for (int r = 0; r < contacts->model()->rowCount(mario); ++r) {
        const QModelIndex c = contacts->model()->index(r, 0, mario);
        // On a child row, Visibility holds its NumberKind, and the Email one is the address row.
        if (c.data(DirRole::Visibility).toInt() == NumberKind::Email)
            address = c;
    }
    QVERIFY(address.isValid());
    // Emits doubleClicked directly; prompts.urls records the URL the window asked to open.
    emit contacts->doubleClicked(address);
    QCOMPARE(prompts.urls, QList<QUrl>{QUrl(QStringLiteral("mailto:mario.verdi@acme.example"))});

    QAction *sms = named(rightClick(w, contacts, mobile), QStringLiteral("ctxSms"));
    QVERIFY(sms);
    sms->trigger();
    // The action opens one wdgSms, listed by smsWindows(). A QPointer is kept because the window
    // is expected to disappear after a successful send.
    QCOMPARE(w.directoryActions()->smsWindows().size(), 1);
    QPointer<wdgSms> window = w.directoryActions()->smsWindows().first();
    // The window's destination is the full international number, though the row was found by a
    // partial match.
    QCOMPARE(window->destination(), QStringLiteral("+393331234567"));
    QTest::keyClicks(child<SmsTextEdit>(*window, "txtSmsMsg"), QStringLiteral("Ci vediamo alle 15"));

    // First the PBX refuses: the window stays with its text.
    PbxSimData noSms = f.sim->data();
    // With this capability bit cleared, the send below is expected to be refused with a box naming
    // SmsNotAvailable.
    noSms.capabilities &= ~0x1u;
    f.sim->setData(noSms);
    clickButton(*window, QStringLiteral("pbSend"));
    QTRY_COMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.shown.first().message.text.contains(QStringLiteral("SmsNotAvailable")));
    // The QPointer shows the window still exists, and its text is kept for a retry.
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->text(), QStringLiteral("Ci vediamo alle 15"));
    // The tray count is taken now so the success can later be checked as exactly one new message.
    const int trayBefore = prompts.trayMessages.size();
    for (const auto &m : prompts.trayMessages)
        QVERIFY(m.text != QLatin1String("SMS correttamente inviato"));

    // Then it takes it.
    noSms.capabilities |= 0x1u;
    // Sets the bit again, so the same window can resend its kept text.
    f.sim->setData(noSms);
    clickButton(*window, QStringLiteral("pbSend"));
    // sentSms lists what the simulator accepted: one entry, with the same destination and text.
    QTRY_COMPARE(f.sim->sentSms().size(), 1);
    QCOMPARE(f.sim->sentSms().first().destination, QStringLiteral("+393331234567"));
    QCOMPARE(f.sim->sentSms().first().text, QStringLiteral("Ci vediamo alle 15"));
    QTRY_COMPARE(prompts.trayMessages.size(), trayBefore + 1);
    QCOMPARE(prompts.trayMessages.last().text, QStringLiteral("SMS correttamente inviato"));
    // After the success the window is deleted, which nulls the QPointer.
    QTRY_VERIFY(window.isNull());
    // The trace is stopped before reading. The checks search the raw JSON lines for the smsSent
    // command and the message text.
    f.sim->stopTrace();
    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    QVERIFY(lines.contains("\"cmd\":\"smsSent\""));
    QVERIFY(lines.contains("Ci vediamo alle 15"));
}

DESKLINE_TEST_MAIN(TestActionsSession)
#include "tst_session_actions.moc"
