/*
 * Shows a QueueData on the supervisor panel through two tables. The queue table has one column per
 * queue and fixed rows of live and period figures. The operator table has one row per account that
 * belongs to a queue, a lamp column, and one column per queue whose cells hold OperatorCell values
 * painted by a delegate, plus a last row of add-member widgets. The panel either owns its
 * QueueData for a session or shows a shared one. It draws what the data holds at construction,
 * then follows its signals: whole tables are rebuilt on tablesChanged, and single cells or columns
 * are redrawn on the finer signals. User requests (pause, add or remove a member) go to CtiLib
 * while connected, and period choices go to the data.
 */
#include "mspmainwidget.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "customtablewidget.h"
#include "dlgperiod.h"
#include "framework/promptservice.h"
#include "operatorcell.h"
#include "operatorwidgets.h"
#include "widgets/mpclickablelabel.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace
{
// These are the rows of tbQueues, in the order of the labels set in resetTables. The figure
// methods address cells by these values.
enum QueueRow {
    RowWaiting = 0,
    RowOldest = 1,
    RowLastHourMwt = 2,
    RowOperators = 3,
    RowLost = 4,
    RowServed = 5,
    RowMwt = 6,
    RowMct = 7
};
using OperatorRoles::Blf;
using OperatorRoles::Ringing;
// Joins an account and a queue id in the data of the context-menu actions. addQueueMember and
// removeQueueMember split on it.
const QString accountSeparator = QStringLiteral("*->*");
} // namespace

// Shows a QueueData owned elsewhere. This panel starts no session, and its close() ends none.
MspMainWidget::MspMainWidget(CtiLib &cti, QueueData &data, PromptService &promptService, QWidget *parent)
    : MspMainWidget(cti, nullptr, &data, promptService, parent)
{
}

// Owns its data and starts that data's session with cfg right away.
MspMainWidget::MspMainWidget(CtiLib &cti, const MctiExtenMap &extensions, const MctiConfig &cfg,
                             PromptService &promptService, QWidget *parent)
    : MspMainWidget(cti, extensions, promptService, parent)
{
    beginSession(cfg);
}

// Builds its own QueueData from the extensions without starting a session.
MspMainWidget::MspMainWidget(CtiLib &cti, const MctiExtenMap &extensions, PromptService &promptService, QWidget *parent)
    : MspMainWidget(cti, std::make_unique<QueueData>(cti, extensions), nullptr, promptService, parent)
{
}

// The shared constructor. queueData refers to the owned data when one was passed, and to
// sharedData otherwise, which must then be non-null and outlive the panel.
MspMainWidget::MspMainWidget(CtiLib &cti, std::unique_ptr<QueueData> ownData, QueueData *sharedData,
                             PromptService &promptService, QWidget *parent)
    : QWidget(parent), ctiLib(cti), ownedData(std::move(ownData)), queueData(ownedData ? *ownedData : *sharedData),
      prompts(promptService)
{
    // Registered under these type names so that signals carrying them can cross queued
    // connections.
    qRegisterMetaType<QMap<int, QVector<int>>>("QMap<int,QVector<int> >");
    qRegisterMetaType<QMap<int, int>>("QMap<int,int>");
    qRegisterMetaType<QList<int>>("QList<int>");
    clockTimer.setObjectName(QStringLiteral("supervisorClockTimer"));
    clockTimer.setParent(this);
    addMemberAction = new QAction(QIcon(QStringLiteral(":images/addContactIcon.png")), QString(), this);
    addMemberAction->setObjectName(QStringLiteral("addQueueMemberAction"));
    removeMemberAction = new QAction(QIcon(QStringLiteral(":/images/IgnoreIncomingCall.png")), QString(), this);
    removeMemberAction->setObjectName(QStringLiteral("removeQueueMemberAction"));
    countsDisplayTimer.setObjectName(QStringLiteral("operatorCountsDisplayTimer"));
    countsDisplayTimer.setParent(this);
    // Gathers operatorCountsChanged bursts: queue ids collect for 100 ms, and each one is then
    // drawn once.
    countsDisplayTimer.setSingleShot(true);
    countsDisplayTimer.setInterval(100);
    connect(&countsDisplayTimer, &QTimer::timeout, this, [this] {
        // The set is emptied before drawing, so ids that arrive during drawing wait for the next
        // round. Ids of queues no longer in the model are dropped.
        const QSet<QString> ids = std::exchange(countsToShow, {});
        for (const QString &id : ids) {
            const auto q = model().queues.constFind(id);
            if (q != model().queues.constEnd())
                updateDisplayedOperatorsNum(*q);
        }
    });
    // The widgets must exist first, because showTables, showPeriod, showLoading and followData's
    // label connection all use them.
    setupGuiLayout();
    // What the data holds now, then what changes in it.
    showTables();
    showPeriod();
    showLoading(queueData.isLoading());
    followData();
}

MspMainWidget::~MspMainWidget()
{
    // The clock and both movies are stopped first, so no timeout or frame reaches the panel while
    // it is being torn down.
    clockTimer.stop();
    if (ringingMovie)
        ringingMovie->stop();
    if (loaderMovie)
        loaderMovie->stop();
    // Deletes the context menu, if one is still there.
    delete contextMenu.data();
}

void MspMainWidget::followData()
{
    const QueueData *d = &queueData;
    // What the tables show.
    connect(d, &QueueData::tablesChanged, this, &MspMainWidget::showTables);
    // Redraws only that queue's waiting count and oldest-call age. Ids unknown to the model are
    // ignored.
    connect(d, &QueueData::waitingChanged, this, [this](const QString &queueId) {
        const auto q = model().queues.constFind(queueId);
        if (q != model().queues.constEnd())
            updateDisplayedQueueCallsCountAndLht(*q);
    });
    // The connection's context is the label itself, so it ends together with the label.
    connect(d, &QueueData::sigGlobalAllQueuesCallsCountUpdated, lblTotCall,
            [this](int total) { lblTotCall->setText(QString::number(total)); });
    // Operator counts are not drawn at once; showCountsSoon batches them.
    connect(d, &QueueData::operatorCountsChanged, this, &MspMainWidget::showCountsSoon);
    connect(d, &QueueData::operatorStatusChanged, this, &MspMainWidget::showOperatorStatus);
    connect(d, &QueueData::memberChanged, this, &MspMainWidget::showMember);
    connect(d, &QueueData::memberRemoved, this, &MspMainWidget::removeOperatorInfoWdg);
    connect(d, &QueueData::operatorFiguresReset, this, &MspMainWidget::resetOperatorFigures);
    connect(d, &QueueData::figuresChanged, this, [this](const QString &queueId) {
        const auto q = model().queues.constFind(queueId);
        if (q != model().queues.constEnd())
            showFigures(*q);
    });
    connect(d, &QueueData::periodChanged, this, &MspMainWidget::showPeriod);
    connect(d, &QueueData::loadingChanged, this, &MspMainWidget::showLoading);
}

void MspMainWidget::setupGuiLayout()
{
    setObjectName(QStringLiteral("mspMainWidget"));
    resize(755, 480);
    setStyleSheet(QStringLiteral("#lblTotCall { font-size: 35pt; font-weight: 600; }\n#lblClock { font-size: 30pt; "
                                 "font-weight: 600; }\n#tbQueues { font-size: 23pt; }\n#tbQueues QHeaderView, "
                                 "#tbOperators QHeaderView { font-size: 15pt; }"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(1);
    grid->setContentsMargins(3, 3, 3, 2);
    lblLogo = new QLabel(this);
    lblLogo->setObjectName(QStringLiteral("lblLogo"));
    lblLogo->setMinimumHeight(60);
    grid->addWidget(lblLogo, 0, 0);
    // The spacers on both sides of the clock keep it centred between the logo and the total.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    lblClock = new QLabel(this);
    lblClock->setObjectName(QStringLiteral("lblClock"));
    lblClock->setMinimumWidth(150);
    lblClock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lblClock->setAlignment(Qt::AlignCenter);
    grid->addWidget(lblClock, 0, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    lblTotCall = new QLabel(QStringLiteral("0"), this);
    lblTotCall->setObjectName(QStringLiteral("lblTotCall"));
    grid->addWidget(lblTotCall, 0, 4);
    auto *loading = new QVBoxLayout;
    loading->setSpacing(0);
    lblLoading = new QLabel(this);
    lblLoading->setObjectName(QStringLiteral("lblLoading"));
    lblLoading->setFixedSize(32, 32);
    lblLoadingProgress = new QLabel(this);
    lblLoadingProgress->setObjectName(QStringLiteral("lblLoadingProgress"));
    lblLoadingProgress->setMinimumWidth(50);
    lblLoadingProgress->setAlignment(Qt::AlignCenter);
    loading->addWidget(lblLoading, 0, Qt::AlignHCenter);
    loading->addWidget(lblLoadingProgress);
    grid->addLayout(loading, 0, 5);
    auto *period = new QGridLayout;
    period->setContentsMargins(3, 3, 3, 3);
    period->setHorizontalSpacing(4);
    cbTimeRange = new QComboBox(this);
    cbTimeRange->setObjectName(QStringLiteral("cbTimeRange"));
    cbTimeRange->setMinimumWidth(150);
    period->addWidget(cbTimeRange, 0, 0, 1, 2);
    // "Da:" and "A:" as wide as their text in the panel's font.
    auto *from = new QLabel(tr("Da:"), this);
    from->setObjectName(QStringLiteral("label"));
    from->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    period->addWidget(from, 1, 0);
    lblFromPeriod = new MPClickableLabel(this);
    lblFromPeriod->setObjectName(QStringLiteral("lblFromPeriod"));
    lblFromPeriod->setAlignment(Qt::AlignCenter);
    period->addWidget(lblFromPeriod, 1, 1);
    auto *to = new QLabel(tr("A:"), this);
    to->setObjectName(QStringLiteral("label_3"));
    to->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    period->addWidget(to, 2, 0);
    lblToPeriod = new MPClickableLabel(this);
    lblToPeriod->setObjectName(QStringLiteral("lblToPeriod"));
    lblToPeriod->setAlignment(Qt::AlignCenter);
    period->addWidget(lblToPeriod, 2, 1);
    grid->addLayout(period, 0, 7);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 1, 0, 1, 9);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    tbQueues = new CustomTableWidget(splitter);
    tbQueues->setObjectName(QStringLiteral("tbQueues"));
    tbQueues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbQueues->setAlternatingRowColors(true);
    tbQueues->setSelectionMode(QAbstractItemView::NoSelection);
    tbQueues->setSelectionBehavior(QAbstractItemView::SelectColumns);
    tbQueues->horizontalHeader()->setStretchLastSection(true);
    tbOperators = new QTableWidget(splitter);
    tbOperators->setObjectName(QStringLiteral("tbOperators"));
    tbOperators->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbOperators->setAlternatingRowColors(true);
    tbOperators->setSelectionMode(QAbstractItemView::NoSelection);
    tbOperators->setIconSize(QSize(15, 15));
    tbOperators->horizontalHeader()->setMinimumSectionSize(35);
    tbOperators->horizontalHeader()->setStretchLastSection(true);
    tbOperators->verticalHeader()->hide();
    tbOperators->verticalHeader()->setDefaultSectionSize(48);
    grid->addWidget(splitter, 2, 0, 1, 9);
    lblBottomStatus = new QLabel(this);
    lblBottomStatus->setObjectName(QStringLiteral("lblBottomStatus"));
    lblBottomStatus->setFixedHeight(18);
    lblBottomStatus->setAlignment(Qt::AlignCenter);
    grid->addWidget(lblBottomStatus, 3, 0, 1, 9);
    // These labels show text from the data and the clock, and they always show it as plain text,
    // never as rich text.
    for (QLabel *l : std::initializer_list<QLabel *>{lblClock, lblTotCall, lblLoadingProgress, lblFromPeriod,
                                                     lblToPeriod, lblBottomStatus})
        l->setTextFormat(Qt::PlainText);

    // changeBlfStatusOnItem uses these by index: 0 for unavailable, 1 for talking or busy, 2 for
    // free, 3 for ringing and 4 for on hold, as its tooltips read.
    const char *icons[5] = {":/images/led_gray.png", ":/images/led_red.png", ":/images/led_green.png",
                            ":/images/led_yellow.png", ":/images/led_orange.png"};
    for (int i = 0; i < 5; ++i)
        stateIcons[i] = QIcon(QString::fromLatin1(icons[i]));
    donePixmap = QPixmap(QStringLiteral(":/images/v.png"));
    ringingMovie = new QMovie(QStringLiteral(":/images/m_blinking_animation_15.gif"), QByteArray(), this);
    ringingMovie->setObjectName(QStringLiteral("ringingMovie"));
    // One shared movie: each frame repaints the lamp column once; the
    // delegate draws the frame into every ringing lamp on screen.
    connect(ringingMovie, &QMovie::frameChanged, this, [this]() {
        // Nothing is repainted while the table is hidden or before the lamp column exists.
        if (!tbOperators->isVisible() || tbOperators->columnCount() < 2)
            return;
        QWidget *viewport = tbOperators->viewport();
        viewport->update(
            QRect(tbOperators->columnViewportPosition(1), 0, tbOperators->columnWidth(1), viewport->height()));
    });
    // The movie is started and then paused, so its state is Paused and not NotRunning. Because of
    // that, changeBlfStatusOnItem already marks ringing lamps during the first build.
    ringingMovie->start();
    ringingMovie->setPaused(true); // until the panel is shown
    // The delegate paints each operator cell and draws the shared movie's frame into each ringing
    // lamp.
    cellDelegate = new OperatorCellDelegate(ringingMovie, tbOperators);
    tbOperators->setItemDelegate(cellDelegate);
    connect(cellDelegate, &OperatorCellDelegate::pauseRequested, this, &MspMainWidget::onOperatorPausedRequest);
    // The cell under the mouse becomes a real operator widget.
    tbOperators->setMouseTracking(true);
    tbOperators->viewport()->setMouseTracking(true);
    // The filter watches the viewport for Leave events, which the entered signal never reports.
    tbOperators->viewport()->installEventFilter(this);
    connect(tbOperators, &QAbstractItemView::entered, this, &MspMainWidget::hoverOperatorCell);
    loaderMovie = new QMovie(QStringLiteral(":/images/loader.gif"), QByteArray(), this);
    loaderMovie->setObjectName(QStringLiteral("loaderMovie"));
    loaderMovie->start();
    loaderMovie->setPaused(true); // until the panel is shown
    for (const QueueRules::PeriodChoice &c : QueueRules::periodChoices())
        cbTimeRange->addItem(tr(c.text), c.type);
    // The data's period ("today" until one is chosen).
    cbTimeRange->setCurrentIndex(qMax(0, cbTimeRange->findData(queueData.periodType())));
    tbOperators->setContextMenuPolicy(Qt::CustomContextMenu);
    // One dialog is kept for the panel's whole life and reused by openChangePeriodDialog.
    periodDialog = new dlgPeriod(prompts, this);
    // A click on the period's bounds lets the user set his own.
    for (MPClickableLabel *bound : {lblFromPeriod, lblToPeriod}) {
        bound->setToolTip(tr("Clicca per scegliere il periodo"));
        connect(bound, &MPClickableLabel::clicked, this, &MspMainWidget::openChangePeriodDialog);
    }
    // Only the user's changes reach onPeriodChanged, because showPeriod blocks the combo's signals
    // while it sets the index.
    connect(cbTimeRange, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MspMainWidget::onPeriodChanged);
    connect(&clockTimer, &QTimer::timeout, this, &MspMainWidget::onUpdateDateTime);
    // The operator cells show the age of their pause state: one repaint of
    // what is on screen each second.
    connect(&clockTimer, &QTimer::timeout, this, [this]() {
        if (tbOperators->isVisible() && tbOperators->columnCount() > 2)
            updateVisibleOperatorCells();
        if (auto *hovered = qobject_cast<wdgOperatorInfo *>(tbOperators->indexWidget(hoveredCell)))
            hovered->updatePauseStatusLastChange();
    });
    // Each resize of the queue table lays out the operator table's columns and row heights again.
    connect(tbQueues, &CustomTableWidget::sigTableResized, this, &MspMainWidget::adjustTbOperatorColumns);
    // With UniqueConnection, a second setup never makes the menu open twice.
    connect(tbOperators, &QTableWidget::customContextMenuRequested, this, &MspMainWidget::ops_cxtMenu,
            Qt::UniqueConnection);
    connect(addMemberAction, &QAction::triggered, this, &MspMainWidget::addQueueMember);
    connect(removeMemberAction, &QAction::triggered, this, &MspMainWidget::removeQueueMember);
    resetTables();
}

void MspMainWidget::updateThresholdLists(const QList<int> &answered, const QList<int> &lost)
{
    // The lists are only stored here; other members replace them whenever the new ones differ.
    if (answered != answeredCallsThresholds)
        answeredCallsThresholds = answered;
    if (lost != lostCallsThresholds)
        lostCallsThresholds = lost;
}

void MspMainWidget::updateLogoFile(const QString &path)
{
    logoPath = path;
    const QPixmap logo(path);
    // A path that loads nothing keeps the previous logo. Otherwise the logo is scaled to the
    // label's height, but to at least 60 px: a 40 px label gives 60.
    if (!logo.isNull())
        lblLogo->setPixmap(logo.scaledToHeight(qMax(60, lblLogo->height()), Qt::SmoothTransformation));
}
// --- tables ------------------------------------------------------------------

void MspMainWidget::resetTables()
{
    // clear() drops the items and the header labels, so the eight row names are set again below.
    tbQueues->clear();
    tbQueues->setColumnCount(1);
    tbQueues->setRowCount(8);
    tbQueues->setVerticalHeaderLabels({tr("Utenti in coda"), tr("Ch. più antica"), tr("T.M. attesa"), tr("Operatori"),
                                       tr("Ch. perse\n(periodo)"), tr("Ch. servite\n(periodo)"),
                                       tr("T.M. attesa\n(periodo)"), tr("T.M. conv.\n(periodo)")});
    tbQueues->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The heights are fixed here because CustomTableWidget::adjustLayout sets each row's height
    // itself.
    tbQueues->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    clearOperatorTable();
}

void MspMainWidget::clearOperatorTable()
{
    // The add row's widgets go with the table's clear(); their forms go with
    // them, and so does the widget of the cell under the mouse.
    hoverOperatorCell(QModelIndex());
    tbOperators->clear();
    tbOperators->setRowCount(0);
    tbOperators->setColumnCount(0);
}

void MspMainWidget::updateVisibleOperatorCells()
{
    // Only the operator cells on screen are painted again, not the whole
    // table.
    QWidget *viewport = tbOperators->viewport();
    // For example, rowCount 10 means rows 0 to 8 are operators and row 9 is the add row, so
    // lastRow is 8. A table holding only the add row gives -1, and the method stops.
    const int lastRow = tbOperators->rowCount() - 2; // the add row has no cells
    int top = tbOperators->rowAt(0);
    int bottom = tbOperators->rowAt(viewport->height() - 1);
    int left = tbOperators->columnAt(0);
    int right = tbOperators->columnAt(viewport->width() - 1);
    if (top < 0 || lastRow < 0)
        return;
    // When rowAt returns -1, the table ends on screen, and painting stops at the last operator
    // row.
    bottom = bottom < 0 ? lastRow : qMin(bottom, lastRow);
    // Columns 0 and 1 hold the name and the lamp, never OperatorCell values.
    left = qMax(2, left);
    // When columnAt returns -1, the columns end before the right edge of the viewport.
    right = right < 0 ? tbOperators->columnCount() - 1 : right;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const QTableWidgetItem *item = tbOperators->item(r, c);
            // Only items that hold an OperatorCell are repainted; empty cells are skipped.
            if (item && item->data(OperatorRoles::Cell).isValid())
                viewport->update(tbOperators->visualItemRect(item));
        }
    }
}

void MspMainWidget::hoverOperatorCell(const QModelIndex &index)
{
    if (index == hoveredCell)
        return;
    // The cast reaches QAbstractItemView's overloads that take an index. QTableWidget's overloads
    // that take an item pointer hide them.
    if (hoveredCell.isValid())
        static_cast<QAbstractItemView *>(tbOperators)->closePersistentEditor(hoveredCell);
    hoveredCell = QPersistentModelIndex();
    // Only cells holding an OperatorCell get an editor. Name, lamp and add-row cells, and empty
    // cells, simply end the hover.
    if (index.isValid() && index.data(OperatorRoles::Cell).isValid()) {
        hoveredCell = index;
        static_cast<QAbstractItemView *>(tbOperators)->openPersistentEditor(index);
    }
}

bool MspMainWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The hover ends when the mouse leaves the viewport, because entered only reports arrivals.
    if (watched == tbOperators->viewport() && event->type() == QEvent::Leave)
        hoverOperatorCell(QModelIndex());
    // The event always goes on to the base filter; this filter never consumes it.
    return QWidget::eventFilter(watched, event);
}

void MspMainWidget::showTables()
{
    // Before the session's first statistics the tables are empty, with the
    // queue table's row names.
    if (!queueData.hasStatistics()) {
        resetTables();
        lblTotCall->setText(QStringLiteral("0"));
        return;
    }
    // The queue table is rebuilt first, then the operator table, which is cleared and made again
    // row by row.
    refreshQueuesView();
    refreshOperatorsView();
}

void MspMainWidget::refreshQueuesView()
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Refresh view for queues in supervisor panel";
    // One column per queue of the last reply, by name (the data's columns).
    const QStringList &names = model().queueNames;
    // Column i of tbQueues shows the queue named names[i]. The column field of each queue in the
    // model indexes this same order.
    tbQueues->setColumnCount(names.size());
    tbQueues->setHorizontalHeaderLabels(names);
    tbQueues->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    for (const QString &name : names) {
        const auto it = model().queues.constFind(model().queueIdOf(name));
        // Queues unknown to the model, or with no column, are left blank.
        if (it == model().queues.constEnd() || it->column < 0)
            continue;
        updateDisplayedQueueCallsCountAndLht(*it);
        updateDisplayedOperatorsNum(*it);
        showFigures(*it);
    }
    // The total is counted again over the whole model once the columns are drawn.
    updateTotalCallsCount();
}
void MspMainWidget::refreshOperatorsView()
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Refresh view for operators in supervisor panel";
    // Thousands of cells: lay them out once, when the table shows again.
    const bool wasVisible = !tbOperators->isHidden();
    // The table is hidden and its painting stopped while thousands of items are created. It is
    // shown again only if it was shown before.
    tbOperators->setUpdatesEnabled(false);
    tbOperators->hide();
    clearOperatorTable();
    // accountRows is refilled in step with the rows created below, and rowOfAccount relies on
    // this.
    accountRows.clear();
    const QueueRules::QueueModel &queueModel = model();
    const MctiExtenMap &extenDetails = queueData.extensions();
    const QStringList &names = queueModel.queueNames;
    tbOperators->setColumnCount(names.size() + 2);
    tbOperators->setHorizontalHeaderLabels(QStringList{tr("Operatori"), tr("T")} + names);
    tbOperators->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    // The name column is as wide as the queue table's row header less 20 px, and at least 20 px.
    tbOperators->setColumnWidth(0, qMax(20, tbQueues->verticalHeader()->width() - 20));
    tbOperators->setColumnWidth(1, 20);
    tbOperators->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    tbOperators->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    int rows = 0;
    // Only accounts in at least one queue get a row. For example, three accounts, one of them in
    // no queue, give two rows.
    for (const QStringList &ids : qAsConst(queueModel.memberQueues))
        rows += ids.isEmpty() ? 0 : 1;
    tbOperators->setRowCount(rows);
    int row = 0;
    for (auto it = queueModel.memberQueues.cbegin(); it != queueModel.memberQueues.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const QString &account = it.key();
        const QString extension = queueModel.memberExtension.value(account);
        QString text = extension;
        // -1 stands for an extension missing from the extension map, and changeBlfStatusOnItem
        // shows it as unavailable.
        int state = -1;
        const auto found = extenDetails.constFind(extension);
        if (found != extenDetails.constEnd()) {
            const MctiExtenDetails &rec = *found;
            if (!rec.name.isEmpty())
                text = rec.name + QStringLiteral(" (") + extension + QLatin1Char(')');
            state = rec.blfState;
        }
        // The name cell reads "Name (ext)", or just the extension when no name is known, with
        // "SIP/account" on a second line.
        text += QStringLiteral(" \nSIP/") + account;
        auto *nameItem = new QTableWidgetItem(text);
        nameItem->setData(Qt::UserRole, account);
        nameItem->setToolTip(extension + QStringLiteral(" SIP/") + account);
        nameItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont f = nameItem->font();
        f.setPointSize(10);
        nameItem->setFont(f);
        tbOperators->setItem(row, 0, nameItem);
        accountRows.insert(account, row);
        auto *lamp = new QTableWidgetItem;
        tbOperators->setItem(row, 1, lamp);
        changeBlfStatusOnItem(lamp, state, tbOperators);
        ++row;
    }
    for (auto q = queueModel.queues.cbegin(); q != queueModel.queues.cend(); ++q) {
        // Stale queues keep their column but get no cells.
        if (q->stale)
            continue;
        for (const QueueUserStatus &m : q->members)
            addOperatorInfoWdg(m, q.key());
    }
    // The add row goes after the last operator row. adjustTbOperatorColumns and the per-cell loops
    // treat the last row as this add row.
    const int addRow = tbOperators->rowCount();
    tbOperators->insertRow(addRow);
    for (int c = 2; c < tbOperators->columnCount(); ++c) {
        const QString qid = queueModel.queueIdOf(names.value(c - 2));
        // Each add widget offers a penalty only when the data reports the CapMemberPenalty
        // capability.
        const bool penalty = queueData.capabilities() & QueueRules::CapMemberPenalty;
        auto *adder = new wdgNewOperator(qid, penalty, extenDetails);
        connect(adder, &wdgNewOperator::sigAddOperatorRequested, this,
                [this](const QString &queueId, const QString &account, int memberPenalty) {
                    // The connection is checked when the request arrives, not when the widget is
                    // built.
                    if (connected())
                        ctiLib.addQueueDynamicMember(queueId, account, memberPenalty);
                });
        tbOperators->setCellWidget(addRow, c, adder);
    }
    adjustTbOperatorColumns();
    if (wasVisible)
        tbOperators->show();
    tbOperators->setUpdatesEnabled(true);
}

int MspMainWidget::rowOfAccount(const QString &account) const
{
    // The account is the name cell's user data (its text ends with it too).
    // Rows are only made by the rebuild, which records each: a lookup is one
    // step whatever the size of the table.
    const int known = accountRows.value(account, -1);
    // A recorded row that is out of range, or whose name cell holds another account, gives -1
    // instead of a wrong row.
    if (known >= 0 && known < tbOperators->rowCount()) {
        const QTableWidgetItem *item = tbOperators->item(known, 0);
        if (item && item->data(Qt::UserRole).toString() == account)
            return known;
    }
    return -1;
}

QTableWidgetItem *MspMainWidget::operatorItem(const QString &queueId, const QString &account, int *row,
                                              int *column) const
{
    if (row)
        *row = -1;
    if (column)
        *column = -1;
    const auto q = model().queues.constFind(queueId);
    if (q == model().queues.constEnd())
        return nullptr;
    const int r = rowOfAccount(account);
    if (r < 0 || q->column < 0)
        return nullptr;
    // Queue column n is table column n + 2, so queue column 0 is table column 2.
    const int c = q->column + 2;
    if (row)
        *row = r;
    if (column)
        *column = c;
    QTableWidgetItem *item = tbOperators->item(r, c);
    // The row and column outputs are set even when the cell holds no OperatorCell.
    // addOperatorInfoWdg relies on this to create the cell.
    return item && item->data(OperatorRoles::Cell).isValid() ? item : nullptr;
}

std::optional<OperatorCell> MspMainWidget::operatorCell(const QString &queueId, const QString &account) const
{
    if (const QTableWidgetItem *item = operatorItem(queueId, account))
        return item->data(OperatorRoles::Cell).value<OperatorCell>();
    return std::nullopt;
}

void MspMainWidget::changeOperatorCell(QTableWidgetItem *item, const std::function<void(OperatorCell &)> &change)
{
    // The cell is copied out, changed and written back, because only setData on the whole value
    // makes the view notice the change.
    OperatorCell cell = item->data(OperatorRoles::Cell).value<OperatorCell>();
    change(cell);
    item->setData(OperatorRoles::Cell, QVariant::fromValue(cell)); // repaints this one cell
}

void MspMainWidget::addOperatorInfoWdg(const QueueUserStatus &member, const QString &queueId)
{
    int row = -1;
    int column = -1;
    operatorItem(queueId, member.memberId, &row, &column);
    if (row >= 0 && column >= 0) {
        QTableWidgetItem *item = tbOperators->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            tbOperators->setItem(row, column, item);
        }
        OperatorCell cell;
        // An existing value is kept so that fields not set below survive. A new item starts from a
        // default OperatorCell.
        if (item->data(OperatorRoles::Cell).isValid())
            cell = item->data(OperatorRoles::Cell).value<OperatorCell>();
        cell.opNum = member.memberId;
        cell.queueId = queueId;
        cell.status = member.memberType;
        cell.penalty = member.penalty;
        cell.paused = member.paused;
        cell.lastPauseChange = member.lastPauseChange;
        cell.setStats(member.completedCalls, member.lastCall, 0, 0);
        item->setData(OperatorRoles::Cell, QVariant::fromValue(cell)); // repaints this one cell
    }
}

void MspMainWidget::showMember(const QString &queueId, const QString &account)
{
    const auto q = model().queues.constFind(queueId);
    if (q == model().queues.constEnd())
        return;
    const auto m = q->members.constFind(account);
    // If the account is no longer a member, nothing is drawn here; the removal arrives through
    // memberRemoved.
    if (m != q->members.constEnd())
        addOperatorInfoWdg(*m, queueId);
}
void MspMainWidget::removeOperatorInfoWdg(const QString &queueId, const QString &account)
{
    int row = -1;
    int column = -1;
    // A row left without memberships stays, empty, until the next rebuild
    // leaves it out: the rows below keep their places, and the table's
    // layout is not worked out again for each event.
    QTableWidgetItem *cell = operatorItem(queueId, account, &row, &column);
    if (!cell)
        return;
    // The hovered cell's editor is closed before the value it shows goes away.
    if (hoveredCell == tbOperators->model()->index(row, column))
        hoverOperatorCell(QModelIndex());
    // The item stays but holds no value. ops_cxtMenu then offers to add the account to this queue.
    cell->setData(OperatorRoles::Cell, QVariant());
}

QTableWidgetItem *MspMainWidget::queueCell(int row, const QueueStatus &q, bool bold)
{
    QTableWidgetItem *item = tbQueues->item(row, q.column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        // The bold weight is applied only when the item is created; later calls with another bold
        // flag leave it as it is.
        if (bold) {
            QFont f = item->font();
            f.setWeight(75);
            item->setFont(f);
        }
        tbQueues->setItem(row, q.column, item);
    }
    return item;
}

void MspMainWidget::updateDisplayedQueueCallsCountAndLht(const QueueStatus &q)
{
    if (q.column < 0 || q.stale)
        return;
    queueCell(RowWaiting, q, true)->setText(QString::number(q.waitingCount));
    QTableWidgetItem *oldest = queueCell(RowOldest, q);
    // A null time means no call is waiting, so the cell is blank. Otherwise the cell shows the
    // call's age: a call waiting 95 s gives minSecText(95).
    if (q.oldestCallTime.isNull())
        oldest->setText(QString());
    else
        oldest->setText(QueueRules::minSecText(q.oldestCallTime.secsTo(QDateTime::currentDateTime())));
}

void MspMainWidget::updateDisplayedOperatorsNum(const QueueStatus &q)
{
    if (q.column < 0 || q.stale)
        return;
    // For example, 3 available, 1 busy, 0 paused and 2 unregistered give "3/1/0/2".
    const QString text = QStringLiteral("%1/%2/%3/%4")
                             .arg(q.availableCount)
                             .arg(q.busyCount)
                             .arg(q.pausedCount)
                             .arg(q.unregisteredCount);
    QTableWidgetItem *item = tbQueues->item(RowOperators, q.column);
    // The tooltip is only set on an item created here.
    if (!item) {
        item = queueCell(RowOperators, q);
        item->setToolTip(tr("Operatori Disponibili/Occupati/In pausa/Non registrati"));
    }
    item->setText(text);
}

void MspMainWidget::updateTotalCallsCount()
{
    lblTotCall->setText(QString::number(model().waitingTotal(false)));
}

void MspMainWidget::showFigures(const QueueStatus &q)
{
    if (q.column < 0 || q.stale)
        return;
    const QueueData::Figures f = queueData.figures(q.id);
    // Without last-hour figures, an existing cell is cleared and no new cell is created.
    if (f.lastHour)
        queueCell(RowLastHourMwt, q)->setText(QueueRules::minSecText(f.lastHourMeanWait));
    else if (QTableWidgetItem *item = tbQueues->item(RowLastHourMwt, q.column))
        item->setText(QString());
    if (!f.period) {
        // Nothing known yet for this queue: its column shows no other
        // queue's figures.
        for (int row : {int(RowLost), int(RowServed), int(RowMwt), int(RowMct)}) {
            if (QTableWidgetItem *item = tbQueues->item(row, q.column)) {
                item->setText(QString());
                item->setData(Qt::UserRole, QVariant());
            }
        }
        return;
    }
    queueCell(RowServed, q)->setText(QString::number(f.served));
    queueCell(RowMwt, q)->setText(QueueRules::minSecText(f.meanWait));
    queueCell(RowMct, q)->setText(QueueRules::minSecText(f.meanTalk));
    QTableWidgetItem *lost = queueCell(RowLost, q, true);
    lost->setText(QString::number(f.lost));
    // Next to the count, the lost cell's user data holds the text of the lost calls' mean wait.
    lost->setData(Qt::UserRole, QueueRules::minSecText(f.lostMeanWait));
}

// --- operators ------------------------------------------------------------------

void MspMainWidget::changeBlfStatusOnItem(QTableWidgetItem *item, int state, QTableWidget *table)
{
    // A null item, such as a row with no lamp, is ignored.
    if (!item)
        return;
    item->setData(Blf, state);
    // The Ringing flag is cleared on every call, so a lamp that stops ringing draws its icon
    // again.
    item->setData(Ringing, QVariant());
    // The row is only read when a table is given. Without a table, the ringing animation is never
    // used.
    const int row = table ? item->row() : -1;
    switch (state) {
    case -1:
    case 4:
        item->setIcon(stateIcons[0]);
        item->setToolTip(tr("Stato dell'interno non disponibile"));
        break;
    case 0:
        item->setIcon(stateIcons[2]);
        item->setToolTip(tr("Interno libero"));
        break;
    case 1:
        item->setIcon(stateIcons[1]);
        item->setToolTip(tr("Interno in conversazione"));
        break;
    case 2:
        item->setIcon(stateIcons[1]);
        item->setToolTip(tr("Interno occupato"));
        break;
    case 8:
    case 9:
        item->setIcon(stateIcons[3]);
        item->setToolTip(tr("L'interno sta squillando"));
        // The lamp blinks with the ringing animation: the delegate paints
        // the shared movie's frame in place of the icon.
        if (table && row >= 0 && ringingMovie && ringingMovie->state() != QMovie::NotRunning) {
            // A paused movie still counts as running here; only a movie that was never started, or
            // was stopped, keeps the yellow icon.
            item->setData(Ringing, true);
            item->setIcon(QIcon());
        }
        break;
    case 16:
    case 17:
        item->setIcon(stateIcons[4]);
        item->setToolTip(tr("Interno in attesa"));
        break;
    // For any other state, the lamp keeps its previous icon and tooltip while its Blf data takes
    // the new state.
    default:
        break;
    }
}

void MspMainWidget::showCountsSoon(const QString &queueId)
{
    countsToShow.insert(queueId);
    // The first id of a burst starts the 100 ms wait; later ids only join the set.
    if (!countsDisplayTimer.isActive())
        countsDisplayTimer.start();
}

void MspMainWidget::showOperatorStatus(const QString &extension)
{
    const auto found = queueData.extensions().constFind(extension);
    // Nothing is done for an unknown extension or an operator table with no rows.
    if (found == queueData.extensions().constEnd() || tbOperators->rowCount() == 0)
        return;
    const int state = found->blfState;
    const QStringList accounts = model().extensionMembers.value(extension);
    // The set drops duplicate accounts, so each lamp is set once.
    for (const QString &account : QSet<QString>(accounts.cbegin(), accounts.cend())) {
        const int row = rowOfAccount(account);
        if (row >= 0)
            changeBlfStatusOnItem(tbOperators->item(row, 1), state, tbOperators);
    }
}

void MspMainWidget::resetOperatorFigures()
{
    // Nothing is done for a table that is empty or holds only the add row.
    if (tbOperators->rowCount() <= 1)
        return;
    // The condition r + 1 < rowCount leaves out the add row.
    for (int r = 0; r + 1 < tbOperators->rowCount(); ++r) {
        for (int c = 2; c < tbOperators->columnCount(); ++c) {
            QTableWidgetItem *item = tbOperators->item(r, c);
            if (item && item->data(OperatorRoles::Cell).isValid())
                changeOperatorCell(item, [](OperatorCell &cell) { cell.resetStats(); });
        }
    }
}

void MspMainWidget::onOperatorPausedRequest(const QString &opNum, const QString &queueId, bool pause)
{
    // While disconnected, the request is dropped. The cell changes only when the data reports a
    // new pause state.
    if (connected())
        ctiLib.pauseOperators(pause, QStringList{opNum}, QStringLiteral("SupervisorRequest"), queueId);
}
void MspMainWidget::ops_cxtMenu(const QPoint &point)
{
    // The previous menu is released and a new one is built for each request.
    if (contextMenu)
        contextMenu->deleteLater();
    contextMenu = new QMenu(tbOperators);
    contextMenu->setObjectName(QStringLiteral("operatorsMenu"));
    // Without an index under the point, for example when the menu is opened from the keyboard, the
    // current index is used.
    const QModelIndex index =
        tbOperators->indexAt(point).isValid() ? tbOperators->indexAt(point) : tbOperators->currentIndex();
    if (index.row() < 0 || index.column() < 0)
        return;
    const int row = index.row();
    const int column = index.column();
    const QTableWidgetItem *header = tbOperators->horizontalHeaderItem(column);
    const QString queueName = header ? header->text() : QString();
    const QTableWidgetItem *nameItem = tbOperators->item(row, 0);
    // Only the supervisor role gets a menu. The add row's empty name cell gives none.
    if (!nameItem || nameItem->text().isEmpty() || queueData.role() != QueueRules::RoleSupervisor)
        return;
    const QString name = nameItem->text();
    const QString account = nameItem->data(Qt::UserRole).toString();
    // For example, account A in the queue with id Q gives "A*->*Q".
    const QString data = account + accountSeparator + resolveQueueId(queueName);
    const QTableWidgetItem *item = tbOperators->item(row, column);
    const QVariant cell = item ? item->data(OperatorRoles::Cell) : QVariant();
    // A cell with status 1 offers removal. An empty queue cell offers adding; the add row is
    // excluded because its cells hold widgets. Any other cell gets no menu.
    if (cell.isValid() && cell.value<OperatorCell>().status == 1) {
        removeMemberAction->setText(tr("Rimuovi ") + name + tr(" dalla coda ") + QLatin1Char('"') + queueName +
                                    QLatin1Char('"'));
        removeMemberAction->setData(data);
        contextMenu->addAction(removeMemberAction);
    } else if (!cell.isValid() && !tbOperators->cellWidget(row, column) && column >= 2) {
        addMemberAction->setText(tr("Aggiungi ") + name + tr(" alla coda ") + QLatin1Char('"') + queueName +
                                 QLatin1Char('"'));
        addMemberAction->setData(data);
        contextMenu->addAction(addMemberAction);
    } else {
        return;
    }
    contextMenu->popup(tbOperators->viewport()->mapToGlobal(point));
}

void MspMainWidget::addQueueMember()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || action->data().toString().isEmpty() || !connected())
        return;
    // The last part is the queue id and the first is the account, as they were joined in
    // ops_cxtMenu.
    const QStringList parts = action->data().toString().split(accountSeparator, Qt::KeepEmptyParts);
    ctiLib.addQueueDynamicMember(parts.last(), parts.first(), -1);
}

void MspMainWidget::removeQueueMember()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || action->data().toString().isEmpty() || !connected())
        return;
    const QStringList parts = action->data().toString().split(accountSeparator, Qt::KeepEmptyParts);
    ctiLib.removeQueueDynamicMember(parts.last(), parts.first());
}

// --- the period --------------------------------------------------------------------

void MspMainWidget::onPeriodChanged(int index)
{
    const QVariant type = cbTimeRange->itemData(index);
    // An entry without data sends -1.
    queueData.choosePeriod(type.isValid() ? type.toInt() : -1);
}

void MspMainWidget::openChangePeriodDialog()
{
    periodDialog->setPeriods(periodFrom(), periodTo());
    // On cancel, the dialog's fields are set back to the data's period, so any edits are
    // discarded.
    if (prompts.execDialog(periodDialog) != QDialog::Accepted) {
        periodDialog->setPeriods(periodFrom(), periodTo());
        return;
    }
    // The combo offers no entry for the user's own bounds: it keeps its
    // period type, and its next change is the user's and counts.
    queueData.setCustomPeriod(periodDialog->from(), periodDialog->to());
}

void MspMainWidget::showPeriod()
{
    // Signals are blocked so that setting the index does not reach onPeriodChanged and call
    // choosePeriod again.
    const QSignalBlocker quiet(cbTimeRange);
    const int index = cbTimeRange->findData(queueData.periodType());
    if (index >= 0)
        cbTimeRange->setCurrentIndex(index);
    lblFromPeriod->setText(QueueData::periodText(periodFrom()));
    lblToPeriod->setText(QueueData::periodText(periodTo()));
}

void MspMainWidget::showLoading(bool loading)
{
    if (loading) {
        // On a hidden panel the movie is set on the label but stays paused until showEvent resumes
        // it.
        if (isVisible())
            loaderMovie->start();
        lblLoading->setMovie(loaderMovie);
        lblLoadingProgress->clear();
        return;
    }
    // When loading ends, the movie is taken off the label and the check pixmap, scaled to the
    // label's height, is shown beside "OK".
    lblLoading->setMovie(nullptr);
    if (!donePixmap.isNull())
        lblLoading->setPixmap(donePixmap.scaledToHeight(lblLoading->height(), Qt::SmoothTransformation));
    lblLoadingProgress->setText(QStringLiteral("OK"));
}

// --- clock, sizes, closing ---------------------------------------------------------

// The clock and the two animations run only while the panel is on screen: a
// hidden panel (always so for a queue operator) wakes nobody up. A paused
// movie keeps its frame, so the lamps and the loader are drawn as before.
void MspMainWidget::showEvent(QShowEvent *event)
{
    if (!clockTimer.isActive()) {
        // The clock is drawn at once and then every second.
        onUpdateDateTime();
        clockTimer.start(1000);
    }
    ringingMovie->setPaused(false);
    // The loader resumes only while it is still the label's movie, that is, while the data is
    // still loading.
    if (lblLoading->movie() == loaderMovie)
        loaderMovie->setPaused(false);
    QWidget::showEvent(event);
}

void MspMainWidget::hideEvent(QHideEvent *event)
{
    clockTimer.stop();
    ringingMovie->setPaused(true);
    loaderMovie->setPaused(true);
    QWidget::hideEvent(event);
}

void MspMainWidget::onUpdateDateTime()
{
    lblClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    // Each tick also updates each queue's oldest-call age.
    for (const QueueStatus &q : qAsConst(model().queues))
        updateDisplayedQueueCallsCountAndLht(q);
}

void MspMainWidget::adjustTbOperatorColumns()
{
    // The queue columns share the remaining width; columns 0 and 1 keep the fixed widths set by
    // refreshOperatorsView.
    for (int c = 2; c < tbOperators->columnCount(); ++c)
        tbOperators->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    // Rows are 48 px by default; set them one by one only where one differs.
    const int rows = tbOperators->rowCount();
    for (int r = 0; r + 1 < rows; ++r) {
        if (tbOperators->rowHeight(r) != 48)
            tbOperators->setRowHeight(r, 48);
    }
    // The last row is the add row, 130 px high to fit the add widgets.
    if (rows > 0)
        tbOperators->setRowHeight(rows - 1, 130);
}

bool MspMainWidget::close()
{
    // The timers stop and pending counts are dropped, so nothing is redrawn while the panel
    // closes.
    clockTimer.stop();
    countsDisplayTimer.stop();
    countsToShow.clear();
    // Only owned data ends its session; a shared QueueData keeps running.
    if (ownedData)
        ownedData->endSession();
    return QWidget::close();
}
