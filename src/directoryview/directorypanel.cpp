#include "directorypanel.h"
#include "base/memorytuning.h"

#include "base/globallogger.h"
#include "base/guiutils.h"
#include "ctilib.h"
#include "directory/cdrfilterproxymodel.h"
#include "directory/cdrmodel.h"
#include "directory/cdrrules.h"
#include "directory/contactfilterproxymodel.h"
#include "directory/contactrows.h"
#include "directory/contactsmodel.h"
#include "directory/directoryroles.h"
#include "directory/extenfavouritefilterproxymodel.h"
#include "directory/extenfilterproxymodel.h"
#include "directory/extenlist.h"
#include "directory/extensionsmodel.h"
#include "directorydelegates.h"
#include "dlgcontactedit.h"
#include "framework/clock.h"
#include "listcolumns.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"
#include "wdgcdrfilter.h"
#include "widgets/customsearchlineedit.h"
#include "widgets/customtreeview.h"
#include "widgets/ownedwindow.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QtConcurrent>
#include <memory>
#include <utility>

namespace
{
const QString PbxName = QStringLiteral("PBX");
// The kinds of phone book the contacts list shows.
const CTILIB::PhonebookTypeFlags ContactBooks = CTILIB::PhonebookPbx | CTILIB::PhonebookExternal;
// The states of a status map applied in one turn of the event loop.
const int StatusSlice = 1000;
} // namespace

DirectoryPanel::DirectoryPanel(MSettingsStore &settingsStore, const Widgets &widgets, CtiLib &cti, const Clock &clock,
                               PromptService &promptService, QObject *parent)
    : QObject(parent), settings(settingsStore), cti(cti), clock(clock), prompts(promptService), ui(widgets),
      contactsRefreshTimer(this), contactSearchTimer(this), extenSearchTimer(this), cdrSearchTimer(this),
      cdrDateTimer(this), trimTimer(this), installTimer(this)
{
    setObjectName(QStringLiteral("directoryPanel"));
    contactsRefreshTimer.setObjectName(QStringLiteral("contactsRefreshTimer"));
    contactSearchTimer.setObjectName(QStringLiteral("contactSearchTimer"));
    extenSearchTimer.setObjectName(QStringLiteral("extenSearchTimer"));
    cdrSearchTimer.setObjectName(QStringLiteral("cdrSearchTimer"));
    cdrDateTimer.setObjectName(QStringLiteral("cdrDateTimer"));
    cdrDateTimer.setSingleShot(true);
    trimTimer.setObjectName(QStringLiteral("memoryTrimTimer"));
    trimTimer.setSingleShot(true);
    trimTimer.setInterval(1000);
    // A released list, or a search pass over one, leaves tens of megabytes of
    // free blocks in the allocator's pools (the builds run on pool threads,
    // each with pools of its own): the free pages go back to the system once
    // things have settled, or every delivery would add to the program's
    // resident size. On a pool thread: it holds the allocator's locks while
    // it works.
    connect(&trimTimer, &QTimer::timeout, this,
            [] { QtConcurrent::run(QThreadPool::globalInstance(), releaseFreedHeap); });
    rowsChangedTimer.setObjectName(QStringLiteral("listRowsChangedTimer"));
    rowsChangedTimer.setSingleShot(true);
    rowsChangedTimer.setInterval(0);
    connect(&rowsChangedTimer, &QTimer::timeout, this, &DirectoryPanel::showChangedRows);
    installTimer.setObjectName(QStringLiteral("installTimer"));
    installTimer.setSingleShot(true);
    installTimer.setInterval(0);
    connect(&installTimer, &QTimer::timeout, this, &DirectoryPanel::runNextInstall);
    connect(&contactsRefreshTimer, &QTimer::timeout, this, &DirectoryPanel::contactsRefreshDue);
    connect(&contactSearchTimer, &QTimer::timeout, this, &DirectoryPanel::contactSearchDue);
    connect(&extenSearchTimer, &QTimer::timeout, this, &DirectoryPanel::extenSearchDue);
    connect(&cdrSearchTimer, &QTimer::timeout, this, &DirectoryPanel::cdrSearchDue);
    connect(&cdrDateTimer, &QTimer::timeout, this, &DirectoryPanel::cdrDateDue);
    connect(this, &DirectoryPanel::cdrDateDue, this, &DirectoryPanel::onUpdateCdrCurrentDate);
    connect(this, &DirectoryPanel::contactSearchDue, this, &DirectoryPanel::triggerContactSearch);
    connect(this, &DirectoryPanel::extenSearchDue, this, &DirectoryPanel::triggerExtSearch);
    connect(this, &DirectoryPanel::cdrSearchDue, this, &DirectoryPanel::triggerCdrSearch);
    connect(this, &DirectoryPanel::contactsRefreshDue, this, &DirectoryPanel::refreshContactsList);
    connect(this, &DirectoryPanel::cdrFilterClosed, this, &DirectoryPanel::onCdrFilterClosed);
    // The extension list and its search box, on the form from the start.
    driveView(ui.tvExtensions, &DirectoryPanel::onDblClickedOnContactsTable, &DirectoryPanel::onClickedOnExtenTable);
    if (ui.txtExtSearch)
        connect(ui.txtExtSearch, &QLineEdit::textChanged, this, &DirectoryPanel::updateExtSearchResults);
    // The PBX's directory deliveries.
    connect(&cti, &CtiLib::sigPhonebookChanged, this, &DirectoryPanel::recvdPhonebook);
    connect(&cti, &CtiLib::sigExtenStatusMapChanged, this, &DirectoryPanel::updateExtenListStatus);
    connect(&cti, &CtiLib::sigExtenStatusChanged, this, &DirectoryPanel::updateExtenStatus);
    connect(&cti, &CtiLib::sigCdrChanged, this, &DirectoryPanel::recvdCdr);

    // In the large-font view the text of the SMS button is wider than the
    // button: widen it to its text, the other function buttons keep their size.
    if (ui.window && ui.window->property("incrsize").toInt() > 0) {
        ui.btnSendSMS->ensurePolished();
        const int textWidth = ui.btnSendSMS->fontMetrics().horizontalAdvance(ui.btnSendSMS->text()) + 8;
        if (textWidth > ui.btnSendSMS->width())
            ui.btnSendSMS->setFixedWidth(textWidth);
    }
    installModels();
}

DlgContactEdit *DirectoryPanel::contactEditDialog()
{
    // Built when first needed: most sessions never edit a contact.
    if (!dlgContactEdit) {
        dlgContactEdit = new DlgContactEdit(prompts, ui.window);
        // Centred on the window with its frame as the window manager draws it.
        OwnedWindow::attach(dlgContactEdit, ui.window);
    }
    return dlgContactEdit;
}

DirectoryPanel::~DirectoryPanel()
{
    // Builds still running: wait for them and release what they made.
    for (QFutureWatcher<ContactsBuild> *watcher : qAsConst(liveWatchers)) {
        watcher->disconnect(this);
        watcher->waitForFinished();
        releaseBuild(watcher);
        delete watcher;
    }
    liveWatchers.clear();
    // Installs still queued refer to the watchers released here.
    pendingInstalls.clear();
    for (QFutureWatcher<CdrBuild> *watcher : qAsConst(liveCdrWatchers)) {
        watcher->disconnect(this);
        watcher->waitForFinished();
        if (watcher->future().resultCount() > 0)
            delete watcher->result().model;
        delete watcher;
    }
    liveCdrWatchers.clear();
    for (QFutureWatcher<ExtenPrepared> *watcher : qAsConst(liveExtenWatchers)) {
        watcher->disconnect(this);
        watcher->waitForFinished();
        if (watcher->future().resultCount() > 0 && watcher->result())
            delete watcher->result()->model;
        delete watcher;
    }
    liveExtenWatchers.clear();
    if (dlgContactEdit) {
        dlgContactEdit->disconnect();
        dlgContactEdit->close();
        delete dlgContactEdit;
    }
    delete contactsProxy;
    delete contactsModel;
    delete extenModel;
    delete extenProxy;
    delete favouritesProxy;
    delete cdrProxy;
    delete cdrModel;
    delete cdrFilter;
}

void DirectoryPanel::setListRowHeight(int height)
{
    if (height <= 0 || height == rowHeight)
        return;
    rowHeight = height;
    for (DirectoryItemDelegate *d :
         std::initializer_list<DirectoryItemDelegate *>{extenDelegate, favDelegate, contactDelegate, cdrDelegate}) {
        if (!d)
            continue;
        d->setRowHeight(height);
        emit d->sizeHintChanged(QModelIndex());
    }
}

QVector<QPair<int, ListColumns::Holds>> DirectoryPanel::usualContents(const CustomTreeView *view) const
{
    using ListColumns::Holds;
    if (!view)
        return {};
    if (view == contactsPage.tvContacts)
        return {{1, Holds::Name}, {2, Holds::Name}, {3, Holds::Name}};
    if (view == cdrPage.tvCdr)
        return {{1, Holds::Name}, {2, Holds::Number}, {3, Holds::DateTime}};
    if (view == ui.tvExtensions || view == favouritesPage.tvFavourites)
        return {{2, Holds::Extension}, {3, Holds::Name}, {4, Holds::Name}};
    return {};
}

const DirectoryPanel::FirstWidths *DirectoryPanel::firstWidthsOf(const QHeaderView *header) const
{
    for (const FirstWidths &columns : atFirstWidths) {
        if (header && columns.header == header)
            return &columns;
    }
    return nullptr;
}

DirectoryPanel::FirstWidths *DirectoryPanel::firstWidthsOf(const QHeaderView *header)
{
    return const_cast<FirstWidths *>(qAsConst(*this).firstWidthsOf(header));
}

void DirectoryPanel::readRows(CustomTreeView *view, FirstWidths &columns)
{
    const QAbstractItemModel *model = view->model();
    if (columns.rowsCurrent || !model || !view->isVisible())
        return;
    columns.rowsCurrent = true;
    // A list without rows: its columns take what they usually hold.
    if (model->rowCount() == 0) {
        columns.rows.clear();
        return;
    }
    QHeaderView *h = view->header();
    QVector<int> read;
    for (const auto &column : usualContents(view))
        read << column.first;
    for (int c = 0; c < h->count(); ++c) {
        if (!h->isSectionHidden(c) && h->sectionResizeMode(c) == QHeaderView::Stretch)
            read << c;
    }
    // Until the lengths of a long list's rows are read, the widths their
    // texts gave before hold (ready() comes then).
    if (const std::optional<ListColumns::RowTexts> texts =
            ListColumns::widestTexts(*columns.longest, read, view->font()))
        columns.rows = *texts;
}

void DirectoryPanel::rowsChanged(const QHeaderView *header)
{
    FirstWidths *columns = firstWidthsOf(header);
    if (!columns)
        return;
    columns->rowsCurrent = false;
    // A search removes and brings back rows a range at a time: one reading
    // for all of them.
    if (!rowsChangedTimer.isActive())
        rowsChangedTimer.start();
}

void DirectoryPanel::showChangedRows()
{
    for (int i = 0; i < atFirstWidths.size(); ++i) {
        FirstWidths &columns = atFirstWidths[i];
        // A list hidden is measured when it is shown; one whose header the
        // user's mouse is on, once he lets go.
        if (columns.rowsCurrent || !columns.view || !columns.view->isVisible() || mouseOnHeader == columns.header)
            continue;
        const ListColumns::RowTexts before = columns.rows;
        readRows(columns.view, columns);
        // The same widest texts (a sort, a search that keeps the longest
        // texts): the widths they gave hold.
        if (columns.rows == before)
            continue;
        showFirstWidths(columns.view);
    }
}

void DirectoryPanel::showFirstWidths(CustomTreeView *view)
{
    const QVector<QPair<int, ListColumns::Holds>> columns = usualContents(view);
    if (columns.isEmpty())
        return;
    QHeaderView *h = view->header();
    // Measured with the fonts the view and its header show.
    view->ensurePolished();
    h->ensurePolished();
    FirstWidths *at = firstWidthsOf(h);
    if (!at) {
        atFirstWidths.append({h, view, std::make_shared<ListColumns::LongestTexts>(view->model()), {}, false, {}});
        at = &atFirstWidths.last();
        // They share the view's width as it changes (the page shown, the
        // window sized) until the user sizes them.
        view->viewport()->installEventFilter(this);
        // Sized by the user from now on, dragging a column's edge or moving
        // a column with the mouse: his widths hold, and a change of font only
        // widens a column whose title no longer fits. Sizes the header or
        // its style set by themselves (a new font's least width) are shared
        // out again.
        h->viewport()->installEventFilter(this);
        const auto own = [this, h] {
            if (settingFirstWidths || mouseOnHeader != h)
                return;
            for (int i = atFirstWidths.size() - 1; i >= 0; --i) {
                if (atFirstWidths.at(i).header == h)
                    atFirstWidths.removeAt(i);
            }
        };
        QVector<int> sized;
        for (const auto &column : columns)
            sized << column.first;
        connect(h, &QHeaderView::sectionResized, this, [own, sized](int column) {
            if (sized.contains(column))
                own();
        });
        connect(h, &QHeaderView::sectionMoved, this, own);
        // The column sorted by makes room for its sort indicator.
        const QPointer<CustomTreeView> sorted(view);
        connect(h, &QHeaderView::sortIndicatorChanged, this, [this, sorted] {
            if (sorted && firstWidthsOf(sorted->header()) && !settingFirstWidths)
                showFirstWidths(sorted);
        });
        // The rows the list holds tell what its columns' texts take: read
        // again when they change (a caller who gave up, a filter, a search,
        // a delivery), as long as the columns are at their first widths;
        // not as the list scrolls, nor as a contact's numbers are shown or
        // hidden.
        if (QAbstractItemModel *model = view->model()) {
            const QPointer<QHeaderView> measured(h);
            const auto changed = [this, measured] { rowsChanged(measured); };
            connect(at->longest.get(), &ListColumns::LongestTexts::ready, this, changed);
            const auto topRowsChanged = [changed](const QModelIndex &parent) {
                if (!parent.isValid())
                    changed();
            };
            connect(model, &QAbstractItemModel::modelReset, this, changed);
            connect(model, &QAbstractItemModel::layoutChanged, this, changed);
            connect(model, &QAbstractItemModel::rowsInserted, this, topRowsChanged);
            connect(model, &QAbstractItemModel::rowsRemoved, this, topRowsChanged);
            connect(model, &QAbstractItemModel::rowsMoved, this, changed);
            // A changed text of a column measured; not the states of a row
            // (busy lamps, presence, the favourite's star).
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [changed, measured](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QVector<int> &roles) {
                        if (!measured || topLeft.parent().isValid() ||
                            (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)))
                            return;
                        for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
                            const QHeaderView::ResizeMode mode = measured->sectionResizeMode(c);
                            if (!measured->isSectionHidden(c) &&
                                (mode == QHeaderView::Interactive || mode == QHeaderView::Stretch)) {
                                changed();
                                return;
                            }
                        }
                    });
        }
    }
    readRows(view, *at);
    const QVector<int> widths = ListColumns::firstWidths(view, columns, at->rows, at->measures);
    settingFirstWidths = true;
    for (int i = 0; i < columns.size(); ++i)
        h->resizeSection(columns.at(i).first, widths.at(i));
    settingFirstWidths = false;
}

bool DirectoryPanel::columnsAtFirstWidths(const QTreeView *view) const
{
    return view && firstWidthsOf(view->header());
}

bool DirectoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
        if (!settingFirstWidths) {
            auto *view = qobject_cast<CustomTreeView *>(watched->parent());
            if (view && view->viewport() == watched && firstWidthsOf(view->header()))
                showFirstWidths(view);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (auto *header = qobject_cast<QHeaderView *>(watched->parent()); header && header->viewport() == watched)
            mouseOnHeader = header;
        break;
    case QEvent::MouseButtonRelease:
        if (auto *header = qobject_cast<QHeaderView *>(watched->parent()); header && header->viewport() == watched) {
            // Cleared once the header has handled the release itself (after
            // this filter), with the resizing it ends.
            QTimer::singleShot(0, this, [this, pressed = QPointer<QHeaderView>(header)] {
                if (mouseOnHeader != pressed)
                    return;
                mouseOnHeader = nullptr;
                // Rows that changed while the mouse was on it.
                const FirstWidths *columns = firstWidthsOf(pressed);
                if (columns && !columns->rowsCurrent && !rowsChangedTimer.isActive())
                    rowsChangedTimer.start();
            });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DirectoryPanel::fitHeadersToFont()
{
    for (CustomTreeView *view :
         {favouritesPage.tvFavourites, ui.tvExtensions, contactsPage.tvContacts, cdrPage.tvCdr}) {
        QHeaderView *h = view ? view->header() : nullptr;
        if (!h)
            continue;
        // Columns at their first widths take those of the new font, their
        // rows' widest texts found in it.
        if (FirstWidths *columns = firstWidthsOf(h)) {
            columns->rowsCurrent = false;
            showFirstWidths(view);
            continue;
        }
        h->ensurePolished();
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c) || h->sectionResizeMode(c) != QHeaderView::Interactive)
                continue;
            const int wanted = h->sectionSizeHint(c);
            if (h->sectionSize(c) < wanted)
                h->resizeSection(c, wanted);
        }
    }
}

void DirectoryPanel::setSearchDebounceMs(int ms)
{
    searchDebounce = qMax(0, ms);
}

void DirectoryPanel::installModels()
{
    contactsModel = DirectoryModels::initContactsBookModel();
    extenModel = DirectoryModels::initExtenModel();
    cdrModel = DirectoryModels::initCdrModel();

    contactsProxy = new ContactFilterProxyModel();
    contactsProxy->setSourceModel(contactsModel);
    contactsProxy->setSearchText(contactsPage.txtContactsSearch ? contactsPage.txtContactsSearch->text() : QString());

    extenProxy = new ExtenFilterProxyModel();
    extenProxy->setSourceModel(extenModel);
    extenProxy->setSearchText(ui.txtExtSearch->text());

    favouritesProxy = new ExtenFavouriteFilterProxyModel();
    favouritesProxy->setSourceModel(extenModel);
    favouritesProxy->setFilterFixedString(QStringLiteral("F"));

    cdrProxy = new CdrFilterProxyModel();
    cdrProxy->setSourceModel(cdrModel);
    cdrProxy->setFilterDateRange(cdrDates.from, cdrDates.to);
    cdrProxy->setSearchText(cdrPage.txtCdrSearch ? cdrPage.txtCdrSearch->text() : QString());

    showModelsIn(ui.tvExtensions);
}

void DirectoryPanel::showModels()
{
    modelsShown = true;
    for (CustomTreeView *view : {favouritesPage.tvFavourites, ui.tvExtensions, contactsPage.tvContacts, cdrPage.tvCdr})
        showModelsIn(view);
}

// A view takes its filter model, its columns as last saved and its delegate;
// the lists' context menus and the contacts' double click are the panel's.
void DirectoryPanel::showModelsIn(CustomTreeView *view)
{
    if (!view)
        return;
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setAnimated(false);
    // The double-click handler expands and collapses the contact rows: the
    // view must not toggle them a second time.
    if (view != cdrPage.tvCdr)
        view->setExpandsOnDoubleClick(false);
    if (view == ui.tvExtensions) {
        view->setModel(extenProxy);
        if (modelsShown)
            initExtensionsTables(view, true);
    } else if (view == favouritesPage.tvFavourites) {
        view->setModel(favouritesProxy);
        if (modelsShown)
            initExtensionsTables(view, true);
    } else if (view == contactsPage.tvContacts) {
        view->setModel(contactsProxy);
        if (modelsShown)
            initContactTables(view, true);
    } else if (view == cdrPage.tvCdr) {
        view->setModel(cdrProxy);
        if (modelsShown)
            initCdrTables(view, true);
    }
}

void DirectoryPanel::driveView(CustomTreeView *view, RowHandler openRow, RowHandler clickRow)
{
    if (!view)
        return;
    if (clickRow)
        connect(view, &CustomTreeView::clicked, this,
                [this, view, clickRow](const QModelIndex &index) { (this->*clickRow)(view, index); });
    const auto open = [this, view, openRow](const QModelIndex &index) { (this->*openRow)(view, index); };
    connect(view, &CustomTreeView::doubleClicked, this, open);
    connect(view, &CustomTreeView::sigEnterPressed, this, open);
}

void DirectoryPanel::attachFavouritesPage(const FavouritesPage &page)
{
    favouritesPage = page;
    showModelsIn(favouritesPage.tvFavourites);
    driveView(favouritesPage.tvFavourites, &DirectoryPanel::onDblClickedOnContactsTable,
              &DirectoryPanel::onClickedOnExtenTable);
    emit favouritesPageAttached();
}

void DirectoryPanel::attachContactsPage(const ContactsPage &page)
{
    contactsPage = page;
    contactsPage.stackedContacts->setCurrentWidget(contactsPage.pageContacts);
    showAddContactLook();
    showModelsIn(contactsPage.tvContacts);
    driveView(contactsPage.tvContacts, &DirectoryPanel::onDblClickedOnContactsTable);
    connect(contactsPage.txtContactsSearch, &QLineEdit::textChanged, this, &DirectoryPanel::updateSearchResults);
    emit contactsPageAttached();
}

void DirectoryPanel::attachCdrPage(const CdrPage &page)
{
    cdrPage = page;
    // The dates' range first ("from" never after "to"), then their changes.
    showCdrDates();
    showCdrFilterButton();
    showModelsIn(cdrPage.tvCdr);
    onCdrResultCountChanged();
    driveView(cdrPage.tvCdr, &DirectoryPanel::onDblClickedOnCdrTable);
    connect(cdrPage.txtCdrSearch, &QLineEdit::textChanged, this, &DirectoryPanel::updateCdrSearchResults);
    connect(cdrPage.cdrDateFrom, &QDateEdit::dateChanged, this, &DirectoryPanel::onDateFilterChanged);
    connect(cdrPage.cdrDateTo, &QDateEdit::dateChanged, this, &DirectoryPanel::onDateFilterChanged);
    connect(cdrPage.cdrFilterButton, &QPushButton::clicked, this, &DirectoryPanel::openCdrFilter);
    emit cdrPageAttached();
}

void DirectoryPanel::showAddContactLook()
{
    QPushButton *button = contactsPage.btnAddContact;
    if (!button)
        return;
    button->setVisible(addContactLook.shown);
    button->setEnabled(addContactLook.enabled);
    if (addContactLook.toolTipSet)
        button->setToolTip(addContactLook.toolTip);
}

void DirectoryPanel::createCdrFilter()
{
    if (cdrFilter)
        return;
    cdrFilter = new wdgCdrFilter(settings, nullptr);
    // It filters the window's call history: kept above it while open.
    OwnedWindow::attach(cdrFilter, ui.window, OwnedWindow::Stacking::AboveOwner);
    connect(cdrFilter, &wdgCdrFilter::sigCdrFilterChanged, this, &DirectoryPanel::cdrFilterChanged);
    connect(cdrFilter, &wdgCdrFilter::sigCdrFilterClosed, this, &DirectoryPanel::cdrFilterClosed);
}

void DirectoryPanel::onSessionStarted(const SessionRules::SessionStart &session)
{
    const SessionRules::SessionFeatures features = SessionRules::sessionFeatures(session);
    smsOffered = features.sendSms;
    showSendSmsButton();
    if (cdrPage.cdrStckWidget)
        cdrPage.cdrStckWidget->setCurrentWidget(cdrPage.pageCdrNoResults);

    addContactLook.shown = true;
    addContactLook.enabled = features.addContact;
    addContactLook.toolTip =
        features.addContact
            ? tr("Aggiungi contatto")
            : tr("Aggiunta contatto non supportata dalla versione di %1 a cui si è attualmente connessi.").arg(PbxName);
    addContactLook.toolTipSet = true;
    showAddContactLook();

    // Favourites: kept by the settings store, not asked of the PBX; the
    // stars of the list follow the store's list.
    getFavoriteList();
    ui.lblContactsUpdating->setText(tr("Importazione contatti in corso..."));
    const int storedSecs = settings.getConfig().contactsRefreshTimeoutSecs;
    contactsRefreshTimer.start(refreshIntervalMs(SessionRules::RefreshPeriod::Contacts, storedSecs));
}

void DirectoryPanel::showSendSmsButton()
{
    if (smsOffered) {
        ui.btnSendSMS->setEnabled(true);
        ui.btnSendSMS->show();
        ui.btnSendSMS->setToolTip(tr("Invia SMS"));
    } else {
        ui.btnSendSMS->setEnabled(false);
        ui.btnSendSMS->hide();
        ui.btnSendSMS->setToolTip(tr("Servizio Invia SMS non disponibile"));
    }
}

void DirectoryPanel::resetSendSmsButton()
{
    ui.btnSendSMS->setToolTip(tr("Invia SMS"));
    ui.btnSendSMS->setAccessibleDescription(tr("Invia SMS"));
    ui.btnSendSMS->setEnabled(false);
    ui.btnSendSMS->hide();
}

void DirectoryPanel::onSessionEnded(const SessionRules::DisconnectReason &reason)
{
    smsOffered = false;
    contactsRefreshTimer.stop();
    extenStatusGate.reset();
    pendingStatuses.clear();
    extenDetails.clear();
    extenNames.clear();
    updateRingingStatus();
    if (contactsPage.stackedContacts)
        contactsPage.stackedContacts->setCurrentWidget(contactsPage.pageContacts);
    addContactLook.shown = false;
    addContactLook.enabled = false;
    showAddContactLook();
    if (reason.isKnown()) {
        extenModel->clear();
        cdrModel->clear();
        contactsModel->clear();
        contactNumbers = ContactNumberIndex();
        pendingNumbers = ContactNumberIndex();
        pendingNumbersReady = false;
        cdrHasPendingNames = false;
        lastCdr.clear();
        cdrMade = CdrMade();
        releaseExtenMade(std::exchange(extenMade, nullptr));
        // Builds still running belong to the ended session.
        pendingWatcher = nullptr;
        partialDeliveries.clear();
        pendingCdrWatcher = nullptr;
        pendingExtenWatcher = nullptr;
        ++sessionRound;
        cdrWaitsForContacts = false;
    }
}

void DirectoryPanel::closeDialogs()
{
    if (dlgContactEdit)
        dlgContactEdit->reject();
}

// ---------------------------------------------------------------- access

QAbstractItemModel *DirectoryPanel::contactsFilter() const
{
    return contactsProxy;
}

QAbstractItemModel *DirectoryPanel::extensionsFilter() const
{
    return extenProxy;
}

QAbstractItemModel *DirectoryPanel::favouritesFilter() const
{
    return favouritesProxy;
}

QString DirectoryPanel::timestamp() const
{
    return now().toString(Qt::ISODateWithMs);
}

QDateTime DirectoryPanel::now() const
{
    return clock.now();
}

QSharedPointer<MctiExtenDetails> DirectoryPanel::resolveContactNumber(const QString &number) const
{
    const QString key = number.trimmed();
    if (key.isEmpty())
        return {};
    const auto ext = extenDetails.constFind(key);
    if (ext != extenDetails.constEnd())
        return QSharedPointer<MctiExtenDetails>::create(ext.value());
    const ContactNumberIndex::Contact contact = contactNumbers.contactOf(key);
    if (contact.name.isEmpty())
        return {};
    auto found = QSharedPointer<MctiExtenDetails>::create(key, contact.name);
    found->company = contact.company;
    found->department = contact.unit;
    return found;
}

QString DirectoryPanel::contactNameOf(const QString &number) const
{
    const QString key = number.trimmed();
    const auto ext = extenDetails.constFind(key);
    if (ext != extenDetails.constEnd())
        return ext->name;
    return contactNumbers.nameOf(key);
}

// ---------------------------------------------------------------- views

template <typename Delegate> Delegate *DirectoryPanel::delegateFor(CustomTreeView *view, Delegate *&slot)
{
    if (!slot)
        slot = new Delegate(view, rowHeight);
    view->setItemDelegate(slot);
    return slot;
}

namespace
{
// `restored`: the view took the columns saved last.
bool prepareView(CustomTreeView *view, int columns, bool restoreHeaders, const MSettingsStore &settings,
                 const QString &stateKey, bool *restored)
{
    *restored = false;
    if (!view || !view->header() || view->header()->count() != columns)
        return false;
    if (restoreHeaders) {
        const QByteArray state = settings.savedLayoutState(stateKey);
        if (!state.isEmpty())
            *restored = view->header()->restoreState(state);
    }
    return true;
}

// The contacts' and the call records' columns: a narrow icon, three that the
// user sizes and the last one stretched.
void sizeFiveColumns(QHeaderView *h)
{
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    for (int c = 1; c <= 3; ++c)
        h->setSectionResizeMode(c, QHeaderView::Interactive);
    h->setSectionResizeMode(4, QHeaderView::Stretch);
    h->resizeSection(0, 26);
}

void finishView(CustomTreeView *view)
{
    view->header()->setStretchLastSection(false);
    view->collapseAll();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}
} // namespace

void DirectoryPanel::initContactTables(CustomTreeView *view, bool restoreHeaders)
{
    bool restored = false;
    if (!prepareView(view, 5, restoreHeaders, settings, QStringLiteral("contTabState"), &restored))
        return;
    sizeFiveColumns(view->header());
    if (!restored)
        showFirstWidths(view);
    finishView(view);
    if (view == contactsPage.tvContacts)
        delegateFor(view, contactDelegate);
    view->setSortingEnabled(true);
    view->sortByColumn(2, Qt::AscendingOrder);
}

void DirectoryPanel::initExtensionsTables(CustomTreeView *view, bool restoreHeaders)
{
    bool restored = false;
    if (!prepareView(view, 8, restoreHeaders, settings,
                     view == favouritesPage.tvFavourites ? QStringLiteral("favTabState")
                                                         : QStringLiteral("extTabState"),
                     &restored))
        return;
    QHeaderView *h = view->header();
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    h->setSectionResizeMode(1, QHeaderView::Fixed);
    for (int c = 2; c <= 4; ++c)
        h->setSectionResizeMode(c, QHeaderView::Interactive);
    h->setSectionResizeMode(5, QHeaderView::Stretch);
    h->setSectionResizeMode(6, QHeaderView::Interactive);
    h->setSectionResizeMode(7, QHeaderView::Fixed);
    h->resizeSection(0, 26);
    h->resizeSection(1, 26);
    h->resizeSection(6, 0);
    h->resizeSection(7, 39);
    h->setSectionHidden(6, true);
    if (!restored)
        showFirstWidths(view);
    finishView(view);
    if (view == ui.tvExtensions)
        delegateFor(view, extenDelegate);
    else if (view == favouritesPage.tvFavourites)
        delegateFor(view, favDelegate);
    view->setSortingEnabled(true);
    view->sortByColumn(2, Qt::AscendingOrder);
}

void DirectoryPanel::initCdrTables(CustomTreeView *view, bool restoreHeaders)
{
    bool restored = false;
    if (!prepareView(view, 5, restoreHeaders, settings, QStringLiteral("cdrTabState"), &restored))
        return;
    sizeFiveColumns(view->header());
    if (!restored)
        showFirstWidths(view);
    finishView(view);
    if (view == cdrPage.tvCdr)
        delegateFor(view, cdrDelegate);
    view->setSortingEnabled(true);
    view->sortByColumn(3, Qt::DescendingOrder);
}

// ---------------------------------------------------------------- phone books

void DirectoryPanel::recvdPhonebook(const PhoneBookList &phonebooks, CTILIB::PhonebookTypeFlags flags)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "recvd PhoneBookList!";
    PhoneBookList contacts, extensions;
    CTILIB::PhonebookTypeFlags delivered = flags & ContactBooks;
    for (const PhoneBook &book : phonebooks) {
        const CTILIB::PhonebookTypeFlag kind = ContactsModel::bookKind(book.source);
        if (kind != CTILIB::PhonebookNone) {
            contacts.append(book);
            delivered |= kind;
        } else if (book.source == QLatin1String("exten")) {
            extensions.append(book);
        }
    }
    if (flags & ContactBooks) {
        // A delivery replaces the kinds of phone book it answers for (and any
        // it brings); the contacts of the other kinds stay. Those are taken
        // from the list as it stands: a build under way that changes them is
        // waited for.
        const bool partial = delivered != ContactBooks;
        if (partial && ((pendingWatcher && (pendingReplaced & ~delivered)) || !partialDeliveries.empty()))
            partialDeliveries.push_back({contacts, delivered});
        else
            buildContacts(contacts, delivered);
    }
    if (flags & CTILIB::PhonebookExtensions)
        recvdExtenList(extensions);
    ui.lblContactsUpdating->setText(QString());
}

void DirectoryPanel::buildContacts(const PhoneBookList &contacts, CTILIB::PhonebookTypeFlags replaced)
{
    if (replaced == ContactBooks)
        partialDeliveries.clear(); // older partial deliveries are replaced as well
    int contactEntries = 0;
    for (const PhoneBook &book : contacts)
        contactEntries += book.entries.size();
    // The model is built on a worker; its log lines are written here.
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "enter";
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Received a new PhoneBookList w/" << contacts.size() << "phonebooks"
                            << "having" << contactEntries << "total entries";
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Create new PhoneBook model..."
                           << "startTs:" << timestamp();
    const CTILIB::PhonebookTypeFlags keptKinds = ~replaced & ContactBooks;
    // Shared with the model, not copied: the worker makes books of it, or
    // compares a whole delivery with it.
    ContactsModel::Snapshot kept = contactsModel->snapshot();
    auto *watcher = new QFutureWatcher<ContactsBuild>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher] { queueInstall([this, watcher] { onContactsModelReady(watcher); }); });
    pendingWatcher = watcher;
    pendingReplaced = replaced;
    liveWatchers.append(watcher);
    const quint64 serial = ++contactsBuildSerial;
    pendingNumbers = ContactNumberIndex();
    pendingNumbersReady = false;
    cdrHasPendingNames = false;
    QThread *gui = thread();
    // The rows are put in the list's current order on the worker: the
    // filter then shows them as they stand instead of sorting them here.
    const int column =
        contactsProxy->shownSortColumn() >= 0 ? contactsProxy->shownSortColumn() : int(ContactsModel::LastNameColumn);
    const Qt::SortOrder order = contactsProxy->shownSortOrder();
    DirectoryPanel *panel = this;
    // The index of the list shown, for a build that keeps most of its rows.
    const ContactNumberIndex shownNumbers = contactNumbers;
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [contacts, kept, keptKinds, gui, column, order,
                                                                         panel, serial, shownNumbers]() mutable {
        // The PBX's books first, then the outside ones: the first
        // contact listing a number names it.
        PhoneBookList books;
        for (const CTILIB::PhonebookTypeFlag kind : {CTILIB::PhonebookPbx, CTILIB::PhonebookExternal}) {
            if (keptKinds & kind) {
                books += kept.books(kind);
                continue;
            }
            for (const PhoneBook &book : contacts) {
                if (ContactsModel::bookKind(book.source) == kind)
                    books.append(book);
            }
        }
        // The call history waits for the names of the numbers: told as soon
        // as they are indexed. (The panel waits for its builds before it
        // goes, and a call queued to it goes with it.)
        const auto tellNames = [panel, serial](const ContactNumberIndex &names) {
            QMetaObject::invokeMethod(
                panel, [panel, serial, names] { panel->onContactNumbersReady(serial, names); }, Qt::QueuedConnection);
        };
        // The periodic refresh mostly brings the phone book shown: then
        // the list and its index stay, and nothing is built or installed.
        // With a few contacts changed, the rows of the others are kept.
        if (!keptKinds) {
            const ContactsModel::Snapshot::Kept same = kept.kept(books);
            if (same.all) {
                kept = ContactsModel::Snapshot(); // the list's rows are its own again
                ContactsBuild shown;
                shown.unchanged = true;
                return shown;
            }
            if (!same.from.isEmpty() && same.count * 2 >= same.from.size()) {
                ContactsBuild build;
                build.index = kept.numberIndex(shownNumbers, same, books);
                if (!same.whole) {
                    ContactNumbers numbers = DirectoryModels::collectNumbers(books, false);
                    build.index = DirectoryModels::indexNumbers(numbers);
                }
                tellNames(build.index);
                build.model = DirectoryModels::initContactsBookModel();
                build.model->buildKeeping(kept, same, books, column, order);
                build.model->moveToThread(gui);
                kept = ContactsModel::Snapshot();
                return build;
            }
            kept = ContactsModel::Snapshot();
        }
        ContactNumbers numbers = DirectoryModels::collectNumbers(books, false, column);
        // The index of the numbers is made beside the rows.
        const auto index = [&numbers, &tellNames] {
            ContactNumberIndex names = DirectoryModels::indexNumbers(numbers);
            tellNames(names);
            return names;
        };
        QFuture<ContactNumberIndex> indexed = QtConcurrent::run(QThreadPool::globalInstance(), index);
        ContactsBuild build;
        build.model = DirectoryModels::buildContactRows(books, numbers, gui, column, order);
        // Made here if no pool thread has taken it up yet.
        build.index = indexed.result();
        indexed = QFuture<ContactNumberIndex>();
        numbers = ContactNumbers();
        // A contact added here and not yet confirmed by the PBX stays so.
        for (const QString &id : kept.unconfirmedIds(keptKinds)) {
            const int row = build.model->rowOfEntry(id);
            if (row >= 0)
                build.model->setData(build.model->index(row, ContactsModel::KindColumn), false, DirRole::Confirmed);
        }
        return build;
    }));
}

void DirectoryPanel::releaseBuild(QFutureWatcher<ContactsBuild> *watcher)
{
    if (watcher->future().resultCount() > 0) {
        delete watcher->result().model;
    }
}

// A replaced model is released away from the GUI thread: freeing tens of
// thousands of items would stall the window. Nothing refers to it any more.
void DirectoryPanel::releaseModel(QAbstractItemModel *old)
{
    if (!old)
        return;
    old->setParent(nullptr);
    old->moveToThread(nullptr);
    QtConcurrent::run(QThreadPool::globalInstance(), [old]() { delete old; });
    trimTimer.start();
}

void DirectoryPanel::queueInstall(std::function<void()> install, InstallTurn turn)
{
    if (turn == InstallTurn::Next)
        pendingInstalls.push_front(std::move(install));
    else
        pendingInstalls.push_back(std::move(install));
    if (!installTimer.isActive())
        installTimer.start();
}

void DirectoryPanel::runNextInstall()
{
    if (pendingInstalls.empty())
        return;
    const std::function<void()> install = std::move(pendingInstalls.front());
    pendingInstalls.pop_front();
    install();
    // The next one waits for the next turn of the event loop, timed from the
    // end of this one: the loop's other timers due meanwhile come first.
    if (!pendingInstalls.empty())
        installTimer.start();
}

void DirectoryPanel::onContactsModelReady(QFutureWatcher<ContactsBuild> *watcher)
{
    liveWatchers.removeAll(watcher);
    watcher->deleteLater();
    ContactsBuild build = watcher->future().resultCount() > 0 ? watcher->result() : ContactsBuild();
    if (watcher != pendingWatcher) {
        // A later delivery is being built: this result is stale.
        releaseModel(build.model);
        return;
    }
    pendingWatcher = nullptr;
    const bool install = build.model != nullptr;
    if (install) {
        ContactsModel *old = contactsModel;
        contactsModel = build.model;
        // The previous index goes with the previous model: freeing it would
        // stall the window.
        std::swap(contactNumbers, build.index);
        auto previous = std::make_shared<ContactNumberIndex>(std::move(build.index));
        QtConcurrent::run(QThreadPool::globalInstance(), [previous]() { *previous = ContactNumberIndex(); });
        build.index = ContactNumberIndex();
        contactsProxy->setSourceModel(contactsModel);
        releaseModel(old);
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "New PhoneBook model has" << contactsModel->rowCount() << "rows."
                                << "endTs:" << timestamp();
        if (contactsPage.stackedContacts)
            contactsPage.stackedContacts->setCurrentWidget(contactsPage.pageContacts);
        // What only a sort by another column needs is found once the list is
        // shown, on a worker.
        queueInstall([this] { contactsModel->findPlacesLater(); });
    } else if (build.unchanged) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "PhoneBook unchanged:" << contactsModel->rowCount() << "rows kept."
                                << "endTs:" << timestamp();
    } else {
        releaseModel(build.model);
    }
    // The call history names its parties from the phone book installed: it
    // was built with this build's numbers already, unless it waited.
    const bool rebuildCdr = (cdrWaitsForContacts || (!lastCdr.isEmpty() && install != cdrHasPendingNames)) && cdrProxy;
    cdrWaitsForContacts = false;
    pendingNumbers = ContactNumberIndex();
    pendingNumbersReady = false;
    cdrHasPendingNames = false;
    if (rebuildCdr)
        recvdCdr(lastCdr);
    if (install)
        emit contactsModelInstalled();
    // A delivery of some kinds that waited for this list comes next.
    if (!partialDeliveries.empty() && !pendingWatcher) {
        const PartialDelivery next = partialDeliveries.front();
        partialDeliveries.pop_front();
        buildContacts(next.books, next.replaced);
    }
}

void DirectoryPanel::onContactNumbersReady(quint64 serial, const ContactNumberIndex &index)
{
    if (serial != contactsBuildSerial || !pendingWatcher)
        return; // a later build has started, or the session ended
    pendingNumbers = index;
    pendingNumbersReady = true;
    buildWaitingCdr();
}

void DirectoryPanel::buildWaitingCdr()
{
    if (cdrWaitsForContacts && !pendingExtenWatcher && (!pendingWatcher || pendingNumbersReady) && cdrProxy) {
        cdrWaitsForContacts = false;
        recvdCdr(lastCdr);
    }
}

void DirectoryPanel::recvdExtenList(const PhoneBookList &books)
{
    int entries = 0;
    for (const PhoneBook &book : books)
        entries += book.entries.size();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "enter";
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Received a new ExtenList w/" << books.size() << "phonebooks"
                            << "having" << entries << "total entries";
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Create new ExtenList model..."
                           << "startTs:" << timestamp();
    // The rows are made on a worker; the extension map is reconciled with
    // them on the GUI thread when they are installed, so that the live
    // states received meanwhile are those the new rows show.
    auto *watcher = new QFutureWatcher<ExtenPrepared>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher] { queueInstall([this, watcher] { onExtenModelReady(watcher); }); });
    pendingExtenWatcher = watcher;
    liveExtenWatchers.append(watcher);
    QThread *gui = thread();
    const QString own = cti.getUserExtension();
    // The same extensions as the list shown's are copied from it.
    const std::shared_ptr<const ExtenList::Made> before = extenMade;
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [books, own, gui, before]() {
        auto prepared = std::make_shared<ExtenList::Prepared>(ExtenList::prepare(books, own, before));
        prepared->model->moveToThread(gui);
        return prepared;
    }));
}

void DirectoryPanel::onExtenModelReady(QFutureWatcher<ExtenPrepared> *watcher)
{
    liveExtenWatchers.removeAll(watcher);
    watcher->deleteLater();
    if (watcher->future().resultCount() == 0 || !watcher->result())
        return;
    // Taken out of the finished task whole: the delivery's records are freed
    // on a worker once installed, not with the task on the GUI thread.
    auto prepared = std::make_shared<ExtenList::Prepared>(std::move(*watcher->result()));
    const auto releasePrepared = [](std::shared_ptr<ExtenList::Prepared> rest) {
        QtConcurrent::run(QThreadPool::globalInstance(), [rest = std::move(rest)]() mutable { rest.reset(); });
    };
    if (watcher != pendingExtenWatcher || !extenProxy) {
        // A later delivery is being built, or the session ended: stale.
        releaseModel(prepared->model);
        prepared->model = nullptr;
        releasePrepared(std::move(prepared));
        return;
    }
    pendingExtenWatcher = nullptr;
    // What the list was made of, for the next delivery; what it replaces is
    // freed on a worker.
    if (prepared->made != extenMade)
        releaseExtenMade(std::exchange(extenMade, prepared->made));
    // The states of the extensions are asked for once there are records
    // to put them in.
    const bool firstList = extenDetails.isEmpty();
    // Taken over, not shared: adding the own extension below copies nothing.
    QHash<QString, QString> names = std::move(prepared->names);
    prepared->names = QHash<QString, QString>();
    const auto isFavourite = [this](const QString &extension) {
        return settings.isContactFavourite(QStringLiteral("E") + extension);
    };
    // The map first; the rows take their live states from it on the next
    // turn of the event loop (states received meanwhile go to the map), then
    // the views show them.
    ExtenList::Rebuild result =
        ExtenList::reconcile(*prepared, extenDetails, cti.getUserExtension(), tr("IO"), isFavourite);
    releasePrepared(std::move(prepared));
    // The records the map held before go on a worker too.
    auto retired = std::make_shared<MctiExtenMap>(std::move(result.retired));
    result.retired = MctiExtenMap();
    QtConcurrent::run(QThreadPool::globalInstance(), [retired]() { *retired = MctiExtenMap(); });
    // The map holds the listed extensions and the own one.
    const QString own = cti.getUserExtension();
    if (!own.isEmpty())
        names.insert(own, extenDetails.value(own).name);
    extenNames.swap(names);
    auto previous = std::make_shared<QHash<QString, QString>>(std::move(names));
    QtConcurrent::run(QThreadPool::globalInstance(), [previous]() { *previous = QHash<QString, QString>(); });
    // Held by the panel until shown: released with it if it goes first.
    result.model->setParent(this);
    const int round = sessionRound;
    queueInstall(
        [this, result, firstList, isFavourite, round] {
            if (round != sessionRound || !extenProxy) {
                releaseModel(result.model);
                return;
            }
            result.model->setParent(nullptr);
            ExtenList::takeLiveStates(result.model, extenDetails, isFavourite);
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "New ExtenList model has" << result.model->rowCount() << "rows."
                                    << "endTs:" << timestamp();
            ExtensionsModel *old = extenModel;
            extenModel = result.model;
            extenProxy->setSourceModel(extenModel);
            favouritesProxy->setSourceModel(extenModel);
            releaseModel(old);
            if (firstList)
                extenStatusGate.request();
            for (const QString &number : qAsConst(result.renamed)) {
                const auto record = extenDetails.constFind(number);
                if (record != extenDetails.cend())
                    emit extenNameUpdated(record.value());
            }
            updateRingingStatus();
            buildWaitingCdr();
            // Its listeners redo their own views: on a turn of their own.
            queueInstall([this] { emit extenListRebuilt(); }, InstallTurn::Next);
        },
        InstallTurn::Next);
}

void DirectoryPanel::releaseExtenMade(std::shared_ptr<const ExtenList::Made> made)
{
    if (made)
        QtConcurrent::run(QThreadPool::globalInstance(), [made = std::move(made)]() mutable { made.reset(); });
}

void DirectoryPanel::getFavoriteList()
{
    for (int row = 0; row < extenModel->rowCount(); ++row) {
        const QString number = extenModel->extensionAt(row);
        const bool favourite = settings.isContactFavourite(QStringLiteral("E") + number);
        if (extenDetails.contains(number))
            extenDetails[number].favourite = favourite;
        extenModel->setFavourite(row, favourite);
    }
}

// ---------------------------------------------------------------- live status

void DirectoryPanel::refreshExtenStatus(const BuddyStatus &status, bool &ringingChanged)
{
    ringingChanged = false;
    if (!status.exten.isEmpty() && status.exten == cti.getUserExtension()) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO
                                << "Updating local user status. State:" << CTILIB::blfStatusToString(status.blfStatus);
        emit ownBlfStatusReceived(CTILIB::BlfStatus(status.blfStatus));
    }
    const ExtenList::StatusChange change = ExtenList::applyStatus(extenDetails, extenModel, status);
    if (!change.known)
        return;
    ringingChanged = change.ringingChanged;
    if (change.blfChanged && status.blfStatus == CTILIB::BlfIdle)
        emit extenBecameIdle(status.exten);
    if (change.blfChanged || change.accountsChanged)
        emit operatorStatusChanged(status.exten);
}

bool DirectoryPanel::sendExtenStatusRequest()
{
    if (!cti.isConnected())
        return false;
    cti.getExtenStatus();
    cti.getServiceStatus();
    return true;
}

bool DirectoryPanel::setExtenPresence(const QString &exten, int presence, const QString &message)
{
    const auto it = extenDetails.find(exten);
    if (it == extenDetails.end())
        return false;
    const int old = it->presence;
    it->presence = presence;
    it->presenceText = message;
    if (presence != old && extenModel)
        extenModel->setPresence(extenModel->rowOf(exten), presence);
    return true;
}

void DirectoryPanel::updateExtenListStatus(const BuddyStatusMap &statuses)
{
    extenStatusGate.answered();
    // The rest of a map still being applied first: its states are older.
    applyPendingStatuses(-1);
    pendingStatuses = statuses;
    nextStatus = pendingStatuses.cbegin();
    applyPendingStatuses(StatusSlice);
}

void DirectoryPanel::applyPendingStatuses(int count)
{
    if (pendingStatuses.isEmpty() || applyingStatuses)
        return;
    applyingStatuses = true;
    {
        // Every row of the slice changes: the views take it in once.
        const ExtensionsModel::LiveBatch batch(extenModel);
        bool anyRinging = false;
        for (int n = 0; n != count && nextStatus != pendingStatuses.cend(); ++n, ++nextStatus) {
            bool ringing = false;
            refreshExtenStatus(nextStatus.value(), ringing);
            emit extenPresenceUpdated(nextStatus.value());
            anyRinging = anyRinging || ringing;
        }
        if (anyRinging)
            updateRingingStatus();
    }
    applyingStatuses = false;
    if (nextStatus == pendingStatuses.cend()) {
        pendingStatuses.clear();
    } else if (!statusSliceQueued) {
        statusSliceQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                statusSliceQueued = false;
                applyPendingStatuses(StatusSlice);
            },
            Qt::QueuedConnection);
    }
}

void DirectoryPanel::updateExtenStatus(const BuddyStatus &status)
{
    // A status map still being applied is older than this state.
    applyPendingStatuses(-1);
    bool ringing = false;
    refreshExtenStatus(status, ringing);
    emit extenPresenceUpdated(status);
    if (ringing)
        updateRingingStatus();
}

void DirectoryPanel::updateRingingStatus()
{
    bool ringing = false;
    for (const MctiExtenDetails &d : qAsConst(extenDetails)) {
        if (ExtenList::isRinging(d.blfState)) {
            ringing = true;
            break;
        }
    }
    for (extenItemDelegate *d : {extenDelegate, favDelegate}) {
        if (!d)
            continue;
        if (ringing)
            d->startRinging();
        else
            d->stopRinging();
    }
}

// ---------------------------------------------------------------- clicks

void DirectoryPanel::onClickedOnExtenTable(QObject *sender, const QModelIndex &index)
{
    if (!sender || (sender != ui.tvExtensions && sender != favouritesPage.tvFavourites))
        return;
    auto *proxy = qobject_cast<const QSortFilterProxyModel *>(index.model());
    if (!index.isValid() || !proxy || index.parent().isValid())
        return;
    const QModelIndex source = proxy->mapToSource(index);
    if (source.column() != 7 || source.model() != extenModel)
        return;
    const QString number = extenModel->extensionAt(source.row());
    const QString contact = QStringLiteral("E") + number;
    const bool wasFavourite = source.data(DirRole::Favourite).toString() == QLatin1String("F");
    if (wasFavourite)
        settings.removeFavourites(contact);
    else
        settings.addFavourites(contact);
    // The star shows what the settings file keeps: a change it could not
    // take is undone (the window tells the user why).
    const bool favourite = settings.isContactFavourite(contact);
    if (extenDetails.contains(number))
        extenDetails[number].favourite = favourite;
    extenModel->setFavourite(source.row(), favourite);
}

void DirectoryPanel::onDblClickedOnContactsTable(QObject *sender, const QModelIndex &index)
{
    auto *view = qobject_cast<CustomTreeView *>(sender);
    if (!view || (view != contactsPage.tvContacts && view != ui.tvExtensions && view != favouritesPage.tvFavourites))
        return;
    if (!index.isValid() || !qobject_cast<const QSortFilterProxyModel *>(index.model()))
        return;
    if (index.parent().isValid()) {
        emit defaultRowActionRequested(index.data().toString(), index.data(DirRole::Visibility).toInt());
        return;
    }
    const QModelIndex first = index.sibling(index.row(), 0);
    view->setExpanded(first, !view->isExpanded(first));
}

void DirectoryPanel::onDblClickedOnCdrTable(QObject *sender, const QModelIndex &index)
{
    if (!sender || sender != cdrPage.tvCdr || !index.isValid() || index.parent().isValid())
        return;
    auto *proxy = qobject_cast<const QSortFilterProxyModel *>(index.model());
    if (!proxy)
        return;
    const QModelIndex source = proxy->mapToSource(index);
    const QModelIndex number = source.sibling(source.row(), 2);
    emit defaultRowActionRequested(number.data().toString(), number.data(DirRole::Visibility).toInt());
}

// ---------------------------------------------------------------- search

void DirectoryPanel::updateSearchResults()
{
    contactSearchTimer.stop();
    contactSearchTimer.start(searchDebounce);
}

void DirectoryPanel::updateExtSearchResults()
{
    extenSearchTimer.stop();
    extenSearchTimer.start(searchDebounce);
}

void DirectoryPanel::updateCdrSearchResults()
{
    cdrSearchTimer.stop();
    cdrSearchTimer.start(searchDebounce);
}

void DirectoryPanel::triggerContactSearch()
{
    contactSearchTimer.stop();
    if (contactsPage.txtContactsSearch)
        contactsProxy->setSearchText(contactsPage.txtContactsSearch->text());
    trimTimer.start();
}

bool DirectoryPanel::isContactSearchPending() const
{
    return contactSearchTimer.isActive() || (contactsProxy && contactsProxy->isSearchPending());
}

void DirectoryPanel::triggerExtSearch()
{
    extenSearchTimer.stop();
    extenProxy->setSearchText(ui.txtExtSearch->text());
    trimTimer.start();
}

void DirectoryPanel::triggerCdrSearch()
{
    cdrSearchTimer.stop();
    if (cdrPage.txtCdrSearch)
        cdrProxy->setSearchText(cdrPage.txtCdrSearch->text());
    onCdrResultCountChanged();
}

void DirectoryPanel::onCdrResultCountChanged()
{
    if (!cdrPage.cdrStckWidget)
        return;
    const bool any = cdrProxy && cdrProxy->rowCount() > 0;
    if (any && cdrPage.pageCdr)
        cdrPage.cdrStckWidget->setCurrentWidget(cdrPage.pageCdr);
    else
        cdrPage.cdrStckWidget->setCurrentWidget(cdrPage.pageCdrNoResults);
}

void DirectoryPanel::onDateFilterChanged()
{
    if (cdrPage.cdrDateFrom) {
        cdrPage.cdrDateFrom->setMaximumDate(cdrPage.cdrDateTo->date());
        cdrPage.cdrDateTo->setMinimumDate(cdrPage.cdrDateFrom->date());
        cdrDates.from = cdrPage.cdrDateFrom->date();
        cdrDates.to = cdrPage.cdrDateTo->date();
    }
    cdrProxy->setFilterDateRange(cdrDates.from, cdrDates.to);
    onCdrResultCountChanged();
}

void DirectoryPanel::onUpdateCdrCurrentDate()
{
    const int days = settings.getMaxCdrViewDays();
    const QDateTime current = now();
    const QDate today = current.date();
    cdrDates.toMaximum = today;
    cdrDates.fromMinimum = today.addDays(-days);
    cdrDates.to = today;
    cdrDates.from = cdrDates.fromMinimum;
    if (cdrPage.cdrDateFrom) {
        cdrPage.cdrDateTo->setMaximumDate(today);
        cdrPage.cdrDateFrom->setMinimumDate(cdrDates.fromMinimum);
        cdrPage.cdrDateTo->setDate(cdrPage.cdrDateTo->maximumDate());
        cdrPage.cdrDateFrom->setDate(cdrPage.cdrDateFrom->minimumDate());
        cdrDates.from = cdrPage.cdrDateFrom->date();
        cdrDates.to = cdrPage.cdrDateTo->date();
    }
    // The list follows the dates also before their edits are connected.
    cdrProxy->setFilterDateRange(cdrDates.from, cdrDates.to);
    QDateTime midnight = current;
    midnight.setDate(today.addDays(1));
    midnight.setTime(QTime(0, 0));
    const qint64 untilMidnight = qMax<qint64>(0, current.msecsTo(midnight));
    cdrDateTimer.start(GuiUtils::randomValue(int(qMin<qint64>(untilMidnight, 86400000)), 300000));
}

// The date fields of a page attached now take the range: the day's limits,
// then "from" never after "to".
void DirectoryPanel::showCdrDates()
{
    if (!cdrPage.cdrDateFrom || !cdrDates.from.isValid())
        return;
    const QSignalBlocker blockFrom(cdrPage.cdrDateFrom);
    const QSignalBlocker blockTo(cdrPage.cdrDateTo);
    cdrPage.cdrDateTo->setMaximumDate(cdrDates.toMaximum);
    cdrPage.cdrDateFrom->setMinimumDate(cdrDates.fromMinimum);
    cdrPage.cdrDateTo->setDate(cdrDates.to);
    cdrPage.cdrDateFrom->setDate(cdrDates.from);
    cdrPage.cdrDateFrom->setMaximumDate(cdrPage.cdrDateTo->date());
    cdrPage.cdrDateTo->setMinimumDate(cdrPage.cdrDateFrom->date());
}

void DirectoryPanel::onCdrFilterChanged(MctiConfig::MCdrFilterFlags flags, const QIcon &filterOn,
                                        const QIcon &filterOff)
{
    cdrProxy->setCdrFilter(flags);
    onCdrResultCountChanged();
    cdrFilterIcon = int(flags) == CdrRules::AllFilterBits ? filterOff : filterOn;
    showCdrFilterButton();
}

void DirectoryPanel::openCdrFilter()
{
    if (!cdrFilter)
        return;
    cdrFilter->setWindowTitle(tr("Filtro Registro Chiamate"));
    cdrFilter->updateGui();
    // Not yet shown: it opens over the window that asks (the window system
    // would put it under the mouse, partly below the screen).
    QWidget *owner = cdrPage.cdrFilterButton ? cdrPage.cdrFilterButton->window() : nullptr;
    if (owner && !cdrFilter->isVisible())
        cdrFilter->move(owner->frameGeometry().center() - cdrFilter->rect().center());
    cdrFilter->putOnTop();
    cdrFilterOpen = true;
    showCdrFilterButton();
}

void DirectoryPanel::onCdrFilterClosed()
{
    cdrFilterOpen = false;
    showCdrFilterButton();
}

void DirectoryPanel::showCdrFilterButton()
{
    if (!cdrPage.cdrFilterButton)
        return;
    if (!cdrFilterIcon.isNull())
        cdrPage.cdrFilterButton->setIcon(cdrFilterIcon);
    cdrPage.cdrFilterButton->setEnabled(!cdrFilterOpen);
}

void DirectoryPanel::refreshCdr(bool force)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Asking for CDR refresh";
    if (cti.isConnected())
        cti.getCDR(force, QString());
}

void DirectoryPanel::refreshContactsList()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Asking for contact list refresh";
    if (cti.isConnected())
        cti.getContactsList(false, CTILIB::PhonebookAll);
}

// ---------------------------------------------------------------- call history

void DirectoryPanel::recvdCdr(const Cdr &cdr)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Received a new Cdr w/" << cdr.size() << "entries";
    if (&cdr != &lastCdr) {
        // The previous records are freed on a worker: ten thousand of them
        // take longer than the window may stall.
        // The worker empties the list itself: whichever copy of the task
        // goes last, the records are never freed here.
        auto previous = std::make_shared<Cdr>(std::exchange(lastCdr, cdr));
        if (!previous->isEmpty())
            QtConcurrent::run(QThreadPool::globalInstance(), [previous]() { *previous = Cdr(); });
    }
    // A phone book or an extension list on its way: its names are wanted in
    // the list, which is built once they are known (the phone book's as soon
    // as its numbers are collected, before its rows are made). One build
    // instead of two.
    cdrWaitsForContacts = (pendingWatcher != nullptr && !pendingNumbersReady) || pendingExtenWatcher != nullptr;
    if (cdrWaitsForContacts) {
        pendingCdrWatcher = nullptr;
        return;
    }
    const int days = settings.getMaxCdrViewDays();
    const QDateTime cut = CdrRules::cutOff(now(), days);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Filtering CDR entries before" << cut.toString(Qt::ISODate) << "(i.e."
                           << days << "days)";
    if (cdrIcons.isEmpty())
        cdrIcons = CdrRules::typeIcons();
    // The worker resolves names from copies of the two indexes as they are
    // now: the phone book's of the build on its way, when there is one.
    const QHash<QString, QString> extenNames = this->extenNames;
    cdrHasPendingNames = pendingWatcher != nullptr;
    const ContactNumberIndex contacts = cdrHasPendingNames ? pendingNumbers : contactNumbers;
    const QHash<QString, QIcon> icons = cdrIcons;
    QThread *gui = thread();
    auto *watcher = new QFutureWatcher<CdrBuild>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher] { queueInstall([this, watcher] { onCdrModelReady(watcher); }); });
    pendingCdrWatcher = watcher;
    liveCdrWatchers.append(watcher);
    const Cdr entries = lastCdr;
    const int sortColumn = cdrProxy->shownSortColumn();
    const Qt::SortOrder sortOrder = cdrProxy->shownSortOrder();
    const CdrMade before = cdrMade;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Update new CDR model entries..."
                           << "startTs:" << timestamp();
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=]() {
        CdrBuild build;
        build.records = entries;
        build.cut = cut;
        const auto resolve = [&](const QString &number) {
            const QString key = number.trimmed();
            const auto ext = extenNames.constFind(key);
            return ext != extenNames.constEnd() ? ext.value() : contacts.nameOf(key);
        };
        // The same records as the list shown's (a refresh mostly brings
        // them): its rows, named again.
        if (!before.rows.isEmpty() && before.cut == cut && before.records == entries) {
            build.model = new CdrModel(icons);
            build.model->takeRows(before.rows, resolve, sortColumn, sortOrder);
            build.notes = before.notes;
            build.unknownTypes = before.unknownTypes;
        } else {
            build.model = CdrRules::buildModel(entries, cut, resolve, icons, &build.notes, &build.unknownTypes);
            // In the list's current order: the filter shows the rows as they stand.
            build.model->orderRows(sortColumn, sortOrder);
        }
        build.model->moveToThread(gui);
        return build;
    }));
}

void DirectoryPanel::onCdrModelReady(QFutureWatcher<CdrBuild> *watcher)
{
    liveCdrWatchers.removeAll(watcher);
    watcher->deleteLater();
    if (watcher->future().resultCount() == 0)
        return;
    const CdrBuild build = watcher->result();
    if (watcher != pendingCdrWatcher) {
        releaseModel(build.model);
        return;
    }
    pendingCdrWatcher = nullptr;
    for (const QString &note : build.notes)
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << note;
    for (const QString &key : build.unknownTypes)
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Unable to find a proper icon for type" << key;
    CdrModel *old = cdrModel;
    cdrModel = build.model;
    // What the list shown was made of; what it replaces (records that may
    // be held by nothing else) is freed on a worker.
    auto previous = std::make_shared<CdrMade>(
        std::exchange(cdrMade, {build.records, build.cut, cdrModel->made(), build.notes, build.unknownTypes}));
    QtConcurrent::run(QThreadPool::globalInstance(), [previous]() { *previous = CdrMade(); });
    cdrProxy->setSourceModel(cdrModel);
    releaseModel(old);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "New CDR model has" << cdrModel->rowCount() << "rows."
                            << "endTs:" << timestamp();
    onCdrResultCountChanged();
}
