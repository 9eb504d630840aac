// The directories and call history of the main window: the phone book, the
// extensions and favourites, the call records, their models, filters, search
// timers and the contact editor.
#pragma once

#include "base/mcticonfig.h"
#include "base/requestgate.h"
#include "ctilibtypes.h"
#include "directory/cdrmodel.h"
#include "directory/contactrows.h"
#include "directory/extenlist.h"
#include "directory/mctiextendetails.h"
#include "listcolumns.h"
#include "session/sessionrules.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

class PromptService;
class CdrFilterProxyModel;
class Clock;
class QAbstractItemModel;
class CtiLib;
class cdrItemDelegate;
class contactItemDelegate;
class extenItemDelegate;
class QModelIndex;
class ContactFilterProxyModel;
class CdrModel;
class ContactsModel;
class ExtensionsModel;
class CustomSearchLineEdit;
class CustomTreeView;
class DlgContactEdit;
class ExtenFavouriteFilterProxyModel;
class ExtenFilterProxyModel;
class MSettingsStore;
class QDateEdit;
class QHeaderView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;
class QWidget;
class wdgCdrFilter;

class DirectoryPanel : public QObject
{
    Q_OBJECT
public:
    // The main form's widgets this object drives from the start.
    struct Widgets {
        QWidget *window = nullptr; // parent of the contact editor, owner of the filter window
        CustomTreeView *tvExtensions = nullptr;
        CustomSearchLineEdit *txtExtSearch = nullptr;
        QPushButton *btnSendSMS = nullptr;
        QLabel *lblContactsUpdating = nullptr;
    };
    // The widgets of the favourites, phone-book and call-history pages, which
    // the window builds after it is first shown: until a page is attached the
    // panel keeps what the page is to show (its model, dates, button states)
    // and the page shows it from then on.
    struct FavouritesPage {
        CustomTreeView *tvFavourites = nullptr;
    };
    struct ContactsPage {
        CustomTreeView *tvContacts = nullptr;
        CustomSearchLineEdit *txtContactsSearch = nullptr;
        QPushButton *btnAddContact = nullptr;
        QStackedWidget *stackedContacts = nullptr;
        QWidget *pageContacts = nullptr;
    };
    struct CdrPage {
        CustomTreeView *tvCdr = nullptr;
        CustomSearchLineEdit *txtCdrSearch = nullptr;
        QDateEdit *cdrDateFrom = nullptr;
        QDateEdit *cdrDateTo = nullptr;
        QStackedWidget *cdrStckWidget = nullptr;
        QWidget *pageCdrNoResults = nullptr;
        QWidget *pageCdr = nullptr;
        QPushButton *cdrFilterButton = nullptr;
    };
    // Takes the CTI client's directory deliveries; `settings` (favourites,
    // column layouts, refresh period, the call history's days and filter),
    // `cti` and `clock` (the call history's cut-off and date limits) outlive
    // this object, and so does `prompts` (the contact editor's warnings).
    // The three models start empty, each under a filter proxy.
    DirectoryPanel(MSettingsStore &settings, const Widgets &widgets, CtiLib &cti, const Clock &clock,
                   PromptService &prompts, QObject *parent = nullptr);
    ~DirectoryPanel() override;

    // Shows the models in the views with their saved columns: the extension
    // list's now, those of a page attached later when it comes.
    void showModels();
    // A page built: its widgets show what the panel holds and are driven by
    // it from now on (clicks, searches, dates). Each page is attached once;
    // the matching signal below tells the others who act on its rows.
    void attachFavouritesPage(const FavouritesPage &page);
    void attachContactsPage(const ContactsPage &page);
    void attachCdrPage(const CdrPage &page);
    // The form's widgets, and those of each page once attached (null before).
    const Widgets &formWidgets() const { return ui; }
    const FavouritesPage &favouritesWidgets() const { return favouritesPage; }
    const ContactsPage &contactsWidgets() const { return contactsPage; }
    const CdrPage &cdrWidgets() const { return cdrPage; }
    // The call-history filter widget, made once for the settings.
    void createCdrFilter();

    ContactsModel *contactsBookModel() const { return contactsModel; }
    ExtensionsModel *extensionsModel() const { return extenModel; }
    CdrModel *callHistoryModel() const { return cdrModel; }
    // The contact editor, built on first use.
    DlgContactEdit *contactEditDialog();
    wdgCdrFilter *cdrFilterWidget() const { return cdrFilter; }
    int listRowHeight() const { return rowHeight; }
    // The row height of the four lists (the large-font view has taller rows);
    // the delegates follow and the views lay their rows out again.
    void setListRowHeight(int height);
    // Widens the sections of the four lists that the user sizes where their
    // title no longer fits (after a change of font); never narrows one. The
    // columns of a list at its first widths take those of the new font.
    void fitHeadersToFont();
    // The list's columns are at the first widths the panel gave them: no
    // columns were saved, and the user has not sized nor moved them since.
    bool columnsAtFirstWidths(const QTreeView *view) const;
    static constexpr int NormalRowHeight = 32;
    QAbstractItemModel *contactsFilter() const;
    QAbstractItemModel *extensionsFilter() const;
    QAbstractItemModel *favouritesFilter() const;
    CdrFilterProxyModel *callHistoryFilter() const { return cdrProxy; }
    extenItemDelegate *extensionsDelegate() const { return extenDelegate; }
    extenItemDelegate *favouritesDelegate() const { return favDelegate; }

    // --- for call handling, chat and the supervisor panel
    // The extension map, keyed by extension number (lives as long as this object).
    MctiExtenMap *extensionMap() { return &extenDetails; }
    const MctiExtenMap &extensions() const { return extenDetails; }
    // The details of the party with that number: its extension record when it
    // is an extension, else a record with the phone-book contact's name.
    // Null when the number is neither. Answered from indexes, not by scanning.
    QSharedPointer<MctiExtenDetails> resolveContactNumber(const QString &number) const;
    // Stores a colleague's chat presence in its record and, when it changed,
    // shows it in the extensions and favourites lists. False for a number
    // that is no extension.
    bool setExtenPresence(const QString &exten, int presence, const QString &message);
    // The name resolveContactNumber() gives, "" when unknown.
    QString contactNameOf(const QString &number) const;

    // --- the models and views
    void initContactTables(CustomTreeView *view, bool restoreHeaders);
    void initExtensionsTables(CustomTreeView *view, bool restoreHeaders);
    void initCdrTables(CustomTreeView *view, bool restoreHeaders);

    // --- deliveries of the PBX
    void recvdPhonebook(const PhoneBookList &phonebooks, CTILIB::PhonebookTypeFlags flags);
    void recvdExtenList(const PhoneBookList &books);
    void updateExtenListStatus(const BuddyStatusMap &statuses);
    void updateExtenStatus(const BuddyStatus &status);
    void recvdCdr(const Cdr &cdr);
    bool isContactsBuildPending() const { return pendingWatcher != nullptr; }
    // An extension list is being built on a worker.
    bool isExtenBuildPending() const { return pendingExtenWatcher != nullptr; }
    // A call-history build is running, or waits for the phone book's numbers
    // or the extension list (whose names it shows).
    bool isCdrBuildPending() const { return pendingCdrWatcher != nullptr || cdrWaitsForContacts; }

    // --- user input
    void onClickedOnExtenTable(QObject *sender, const QModelIndex &index);
    void onDblClickedOnContactsTable(QObject *sender, const QModelIndex &index);
    void onDblClickedOnCdrTable(QObject *sender, const QModelIndex &index);
    void updateSearchResults();
    void updateExtSearchResults();
    void updateCdrSearchResults();
    void triggerContactSearch();
    // A phone-book search waits for the pause in typing or runs on a worker.
    bool isContactSearchPending() const;
    void triggerExtSearch();
    void triggerCdrSearch();
    void onDateFilterChanged();
    void onUpdateCdrCurrentDate();
    void onCdrResultCountChanged();
    void onCdrFilterChanged(MctiConfig::MCdrFilterFlags flags, const QIcon &filterOn, const QIcon &filterOff);
    void openCdrFilter();
    void onCdrFilterClosed();
    void refreshCdr(bool force);
    void refreshContactsList();

    // Puts the stars of the settings store's favourites on the extension list.
    void getFavoriteList();

    // The pause in typing after which a search runs, in ms (250); tests shorten it.
    int searchDebounceMs() const { return searchDebounce; }
    void setSearchDebounceMs(int ms);

    // The SMS button back to its idle look: disabled and hidden (at the end
    // of a session, and when the softphone loses its registration).
    void resetSendSmsButton();
    // The SMS button as the session offers the service (the softphone's
    // registration brings it back).
    void showSendSmsButton();

public slots:
    void onSessionStarted(const SessionRules::SessionStart &session);
    void onSessionEnded(const SessionRules::DisconnectReason &reason);
    void closeDialogs();

protected:
    // A view at its first widths shares its width out again as it changes.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A child row or a call-history row asks for its default action (call the number).
    void defaultRowActionRequested(const QString &number, int kind);
    // An extension's record was (re)named: chat and the supervisor panel follow.
    void extenNameUpdated(const MctiExtenDetails &details);
    void extenPresenceUpdated(const BuddyStatus &status);
    // The busy-lamp state of the user's own extension, on each status of it.
    void ownBlfStatusReceived(CTILIB::BlfStatus state);
    // A BLF state or account list changed: the supervisor panel recounts.
    void operatorStatusChanged(const QString &extension);
    void extenListRebuilt();
    // An extension became idle (a booked call on it may be placed now).
    void extenBecameIdle(const QString &extension);
    void contactsModelInstalled();
    void contactsRefreshDue();
    void contactSearchDue();
    void extenSearchDue();
    void cdrSearchDue();
    void cdrDateDue();
    void cdrFilterChanged(MctiConfig::MCdrFilterFlags flags);
    void cdrFilterClosed();
    void favouritesPageAttached();
    void contactsPageAttached();
    void cdrPageAttached();

private:
    // A view's rows open with `openRow` on a double click or Enter, and
    // with `clickRow` (when given) on a click.
    using RowHandler = void (DirectoryPanel::*)(QObject *, const QModelIndex &);
    void driveView(CustomTreeView *view, RowHandler openRow, RowHandler clickRow = nullptr);
    // Empty models, a filter proxy over each, shown in the views there are.
    void installModels();

    struct CdrBuild {
        CdrModel *model = nullptr;
        QStringList notes;
        QStringList unknownTypes; // call type keys without an icon
        Cdr records;              // what it was made of: the records and their cut-off
        QDateTime cut;
    };
    // A prepared extension list, held once: what its install leaves is freed
    // away from the GUI thread, not with the finished task.
    using ExtenPrepared = std::shared_ptr<ExtenList::Prepared>;
    // Builds the contacts model on a worker: the delivered books of the
    // kinds `replaced`, the list's present contacts of the other kinds.
    void buildContacts(const PhoneBookList &contacts, CTILIB::PhonebookTypeFlags replaced);
    void onContactsModelReady(QFutureWatcher<ContactsBuild> *watcher);
    // The first stage of contacts build `serial` is done: the names of its
    // numbers are known before its rows.
    void onContactNumbersReady(quint64 serial, const ContactNumberIndex &index);
    // Builds the call history that waits for names once they are all known.
    void buildWaitingCdr();
    void onCdrModelReady(QFutureWatcher<CdrBuild> *watcher);
    void onExtenModelReady(QFutureWatcher<ExtenPrepared> *watcher);
    // Installing a finished build takes the GUI thread several milliseconds
    // (the views lay out their new rows): the installs of one delivery run
    // one per turn of the event loop, in the order their builds finished.
    enum class InstallTurn { Last, Next };
    void queueInstall(std::function<void()> install, InstallTurn turn = InstallTurn::Last);
    void runNextInstall();
    void updateRingingStatus();
    void refreshExtenStatus(const BuddyStatus &status, bool &ringingChanged);
    // Applies up to `count` states of the status map being applied (all of
    // them for -1); the rest on the next turn of the event loop.
    void applyPendingStatuses(int count);
    void releaseBuild(QFutureWatcher<ContactsBuild> *watcher);
    template <typename Delegate> Delegate *delegateFor(CustomTreeView *view, Delegate *&slot);
    QDateTime now() const;
    // The current time as the build log lines show it.
    QString timestamp() const;

    MSettingsStore &settings;
    CtiLib &cti;
    const Clock &clock;
    PromptService &prompts;
    MctiExtenMap extenDetails;
    // The names of extenDetails by number, made with each extension list:
    // what the call history's builds resolve extensions with.
    QHash<QString, QString> extenNames;
    Cdr lastCdr; // names are resolved again when a new phone book arrives
    ContactNumberIndex contactNumbers;
    QFutureWatcher<ContactsBuild> *pendingWatcher = nullptr;
    quint64 contactsBuildSerial = 0; // of pendingWatcher's build
    // The number index of pendingWatcher's build, once its first stage is
    // done: the call history need not wait for the rows.
    ContactNumberIndex pendingNumbers;
    bool pendingNumbersReady = false;
    // The call history's last build named its parties from pendingNumbers.
    bool cdrHasPendingNames = false;
    QList<QFutureWatcher<ContactsBuild> *> liveWatchers;
    // Deliveries of some kinds of phone book that wait for the build under
    // way: they keep the other kinds from the list it installs.
    struct PartialDelivery {
        PhoneBookList books;
        CTILIB::PhonebookTypeFlags replaced;
    };
    std::deque<PartialDelivery> partialDeliveries;
    CTILIB::PhonebookTypeFlags pendingReplaced; // the kinds pendingWatcher's build replaces
    QFutureWatcher<ExtenPrepared> *pendingExtenWatcher = nullptr;
    QList<QFutureWatcher<ExtenPrepared> *> liveExtenWatchers;
    // What the extension list shown was made of: a delivery of the same
    // extensions is made from it.
    std::shared_ptr<const ExtenList::Made> extenMade;
    // Frees what an extension list was made of on a worker.
    void releaseExtenMade(std::shared_ptr<const ExtenList::Made> made);
    QFutureWatcher<CdrBuild> *pendingCdrWatcher = nullptr;
    QList<QFutureWatcher<CdrBuild> *> liveCdrWatchers;
    // What the call history shown was made of (its rows shared with its
    // model): a build of the same records names its rows again instead of
    // making them.
    struct CdrMade {
        Cdr records;
        QDateTime cut;
        CdrModel::Made rows;
        QStringList notes;
        QStringList unknownTypes;
    } cdrMade;
    QHash<QString, QIcon> cdrIcons;
    void releaseModel(QAbstractItemModel *old);
    extenItemDelegate *extenDelegate = nullptr;
    extenItemDelegate *favDelegate = nullptr;
    contactItemDelegate *contactDelegate = nullptr;
    cdrItemDelegate *cdrDelegate = nullptr;
    Widgets ui;
    FavouritesPage favouritesPage; // null widgets until attached
    ContactsPage contactsPage;
    CdrPage cdrPage;
    // What the phone book's add button shows (set on it once attached).
    struct AddContactLook {
        bool shown = false;
        bool enabled = false;
        QString toolTip; // the form's own until a session sets one
        bool toolTipSet = false;
    } addContactLook;
    void showAddContactLook();
    // The call history's date range and its limits (the date fields' once
    // attached); the filter button's icon once the filter was changed, and
    // whether the filter window is open.
    struct CdrDates {
        QDate from, to, fromMinimum, toMaximum;
    } cdrDates;
    void showCdrDates();
    QIcon cdrFilterIcon;
    bool cdrFilterOpen = false;
    void showCdrFilterButton();
    // A view takes its model, and its saved columns once showModels() ran.
    void showModelsIn(CustomTreeView *view);
    // The columns of `view` that the user sizes, with what each usually holds
    // (none for a view whose columns keep their default widths).
    QVector<QPair<int, ListColumns::Holds>> usualContents(const CustomTreeView *view) const;
    // A view without saved columns: the columns the user sizes take their
    // first widths, measured with the view's font as it is now, in the room
    // its width leaves them, with what the rows it holds take.
    void showFirstWidths(CustomTreeView *view);
    // A list whose columns are at their first widths: the user has not sized
    // nor moved them since. What its rows show in those columns and the
    // stretching one (all the rows it holds, whichever are in view) is read
    // when it is shown, and again once its rows have changed (rows come or
    // go, a filter, a search or a sort, a text changed).
    struct FirstWidths {
        QPointer<QHeaderView> header;
        QPointer<CustomTreeView> view;
        // Where its rows' longest texts are found.
        std::shared_ptr<ListColumns::LongestTexts> longest;
        ListColumns::RowTexts rows;
        bool rowsCurrent = false; // `rows` tells what the list shows now
        // What its columns' widths take beside the rows, kept while the
        // rows alone change.
        ListColumns::Measures measures;
    };
    QList<FirstWidths> atFirstWidths;
    FirstWidths *firstWidthsOf(const QHeaderView *header);
    const FirstWidths *firstWidthsOf(const QHeaderView *header) const;
    // Reads the widest texts of the rows the list holds into `columns` when
    // they changed since last read and the list is shown.
    void readRows(CustomTreeView *view, FirstWidths &columns);
    // The rows of a list at its first widths changed: they are read again at
    // the next turn of the event loop, with every change of that turn, and
    // its columns measured again when their widest texts changed
    // (showChangedRows()).
    void rowsChanged(const QHeaderView *header);
    void showChangedRows();
    QTimer rowsChangedTimer;
    // The header the user's mouse button went down on, until just after it
    // is released: the sizes it brings are the user's.
    QPointer<QHeaderView> mouseOnHeader;
    bool settingFirstWidths = false;
    bool modelsShown = false;
    int rowHeight = NormalRowHeight;
    int searchDebounce = 250;
    bool cdrWaitsForContacts = false;
    bool smsOffered = false; // the session offers text messages
    // The models and their proxies: made in the constructor, a model replaced
    // by each finished build, never null.
    ContactsModel *contactsModel = nullptr;
    CdrModel *cdrModel = nullptr;
    ExtensionsModel *extenModel = nullptr;
    ContactFilterProxyModel *contactsProxy = nullptr;
    CdrFilterProxyModel *cdrProxy = nullptr;
    ExtenFilterProxyModel *extenProxy = nullptr;
    ExtenFavouriteFilterProxyModel *favouritesProxy = nullptr;
    wdgCdrFilter *cdrFilter = nullptr;
    DlgContactEdit *dlgContactEdit = nullptr;
    // The extensions' and services' states, asked for when a phone book of
    // extensions finds the map empty: one request on its way until the
    // status map arrives.
    bool sendExtenStatusRequest();
    RequestGate extenStatusGate{QStringLiteral("Extension status request"), [this] { return sendExtenStatusRequest(); },
                                RequestGate::Timing{20000, 1000}};
    QTimer contactsRefreshTimer;
    QTimer contactSearchTimer;
    QTimer extenSearchTimer;
    QTimer cdrSearchTimer;
    QTimer cdrDateTimer;
    QTimer trimTimer; // hands freed memory back once releases have settled
    std::deque<std::function<void()>> pendingInstalls;
    int sessionRound = 0; // counts the sessions ended: a queued install of an ended one is stale
    QTimer installTimer;  // runs the next of pendingInstalls
    // A status map of thousands of extensions is applied a slice per turn of
    // the event loop; a state that comes after it waits for its rest.
    BuddyStatusMap pendingStatuses;
    BuddyStatusMap::const_iterator nextStatus;
    bool statusSliceQueued = false;
    bool applyingStatuses = false;
};
