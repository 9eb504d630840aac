/*
 * Builds by hand the three widgets of the supervisor panel's queue cells. wdgOperatorInfo shows
 * one member's pause state, counts and dates, and asks for a pause change. wdgAddDynamicOperator
 * is the form that picks an extension and one of its accounts to add as a member. wdgNewOperator
 * is the button that creates that form on first use and forwards its request. Member data reaches
 * wdgOperatorInfo through its setters or showCell(), and the frame's colour follows a `status`
 * property that the style sheet matches. The add form fills its lists from a shared extension map
 * the first time it is shown after each reset().
 */
#include "operatorwidgets.h"

#include "queues/queuerules.h"
#include "widgets/ownedwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVariant>

// Gives the frame a grey outset border and picks its background from the frame's `status`
// property: orange when paused, light green when active.
static const char operatorStyle[] = "#mainFrame\n{\n    border-style: outset;\n    border-width: 1px;\n"
                                    "    border-color: gray;\n}\n\n#mainFrame[status=\"paused\"]\n{\n"
                                    "    background-color: rgb(255, 170, 0);\n}\n#mainFrame[status=\"active\"]\n{\n"
                                    "    background-color: lightgreen;\n}\n";

const char *wdgOperatorInfo::styleSheetText()
{
    return operatorStyle;
}

wdgOperatorInfo::wdgOperatorInfo(const QString &op, const QString &queue, int pen, QWidget *parent)
    : QWidget(parent), opNum(op), queueId(queue), penalty(pen)
{
    setObjectName(QStringLiteral("operatorInfoWdg"));
    resize(178, 39);
    auto *outer = new QGridLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    mainFrame = new QFrame(this);
    mainFrame->setObjectName(QStringLiteral("mainFrame"));
    mainFrame->setFrameShape(QFrame::StyledPanel);
    mainFrame->setFrameShadow(QFrame::Raised);
    outer->addWidget(mainFrame, 0, 0);
    // The inner grid mirrors the delegate's geometry. Column 0 holds the button over the pause
    // age, column 1 a line across both rows, and column 2 the counts row over the last call, all
    // with 3 px margins and spacing.
    auto *grid = new QGridLayout(mainFrame);
    grid->setSpacing(3);
    grid->setContentsMargins(3, 3, 3, 3);
    btPause = new QPushButton(tr("Pausa"), mainFrame);
    btPause->setObjectName(QStringLiteral("btPause"));
    // 80 px is also the delegate's cap on the left column width.
    btPause->setMaximumWidth(80);
    btPause->setIconSize(QSize(15, 15));
    QFont buttonFont = btPause->font();
    buttonFont.setPointSize(11);
    btPause->setFont(buttonFont);
    grid->addWidget(btPause, 0, 0);
    auto *line = new QFrame(mainFrame);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setMaximumWidth(2);
    grid->addWidget(line, 0, 1, 2, 1);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    lblCalls = new QLabel(mainFrame);
    lblCalls->setObjectName(QStringLiteral("lblCalls"));
    lblCalls->setMinimumWidth(50);
    QFont callsFont = lblCalls->font();
    callsFont.setPointSize(11);
    callsFont.setBold(true);
    lblCalls->setFont(callsFont);
    lblCalls->setAlignment(Qt::AlignCenter);
    lblCalls->setToolTip(tr("Chiamate servite"));
    lblMembership = new QLabel(mainFrame);
    lblMembership->setObjectName(QStringLiteral("lblMembership"));
    lblMembership->setMaximumWidth(15);
    lblMembership->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblMembership->setToolTip(tr("Membership"));
    lblPenalty = new QLabel(QStringLiteral("/0"), mainFrame);
    lblPenalty->setObjectName(QStringLiteral("lblPenalty"));
    lblPenalty->setToolTip(tr("Penalty"));
    row->addWidget(lblCalls);
    row->addWidget(lblMembership);
    row->addWidget(lblPenalty);
    grid->addLayout(row, 0, 2);
    lblStateTime = new QLabel(mainFrame);
    lblStateTime->setObjectName(QStringLiteral("lblStateTime"));
    lblStateTime->setAlignment(Qt::AlignCenter);
    QFont timeFont = lblStateTime->font();
    timeFont.setPointSize(9);
    lblStateTime->setFont(timeFont);
    lblStateTime->setToolTip(tr("Data dell'ultimo cambio dello stato di pausa"));
    grid->addWidget(lblStateTime, 1, 0);
    lblLastCall = new QLabel(mainFrame);
    lblLastCall->setObjectName(QStringLiteral("lblLastCall"));
    lblLastCall->setAlignment(Qt::AlignCenter);
    lblLastCall->setToolTip(tr("Data dell'ultima chiamata servita"));
    grid->addWidget(lblLastCall, 1, 2);
    // With plain text, label texts are never read as rich text.
    for (QLabel *l : {lblCalls, lblMembership, lblPenalty, lblStateTime, lblLastCall})
        l->setTextFormat(Qt::PlainText);
    setStyleSheet(QString::fromLatin1(operatorStyle));
    // The widget is frameless, shows without being activated and takes no focus, so it does not
    // pull keyboard focus when it appears.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    connect(btPause, &QPushButton::clicked, this, &wdgOperatorInfo::onPauseChangeRequest);
    // Starts active with no known change time, so the age shows a dash and the status property is
    // set before the first show.
    setPaused(false, QDateTime());
    lblLastCall->setText(QStringLiteral("-"));
    // The calls label shows a dash while `calls` is still 0, until setCalls runs.
    lblCalls->setText(QStringLiteral("-"));
}

void wdgOperatorInfo::updatePauseStatusLastChange()
{
    // With no known change time the label shows a dash; otherwise QueueRules formats the seconds
    // from that change to now.
    if (!lastPauseChangeTime.isValid()) {
        lblStateTime->setText(QStringLiteral("-"));
        return;
    }
    lblStateTime->setText(QueueRules::pauseAgeText(lastPauseChangeTime.secsTo(QDateTime::currentDateTime())));
}

void wdgOperatorInfo::showCell(const OperatorCell &cell)
{
    // Each field goes through its setter, so labels, button text and frame colour all update. mct
    // and mwt are copied as averages already worked out.
    opNum = cell.opNum;
    queueId = cell.queueId;
    setOperatorStatus(cell.status);
    setPenalty(cell.penalty);
    setPaused(cell.paused, cell.lastPauseChange);
    setCalls(cell.calls);
    setLastCall(cell.lastCall);
    mct = cell.mct;
    mwt = cell.mwt;
}

wdgOperatorInfo::Fonts wdgOperatorInfo::fonts()
{
    ensurePolished(); // the style sheets of the window and the program apply
    // The order matches Fonts: pause button, calls, pause age, and the last-call label's font for
    // the remaining texts.
    return Fonts{btPause->font(), lblCalls->font(), lblStateTime->font(), lblLastCall->font()};
}

void wdgOperatorInfo::onClockTick()
{
    if (isVisible())
        updatePauseStatusLastChange();
}

void wdgOperatorInfo::showEvent(QShowEvent *event)
{
    // Refreshes the age on show, since onClockTick skips hidden widgets.
    updatePauseStatusLastChange();
    QWidget::showEvent(event);
}

void wdgOperatorInfo::setStats(int n, const QDateTime &last, int convTime, int waitTime)
{
    setCalls(n);
    setLastCall(last);
    // Averages over the count that setCalls has just stored: 5 calls with a waitTime of 100 give
    // an mwt of 20, and 0 calls give 0.
    mct = calls ? float(convTime) / calls : 0;
    mwt = calls ? float(waitTime) / calls : 0;
}

void wdgOperatorInfo::resetStats()
{
    setCalls(0);
    setLastCall(QDateTime());
    mct = mwt = 0;
}

void wdgOperatorInfo::setLastCall(const QDateTime &last)
{
    lastCall = last;
    lblLastCall->setText(last.isValid() ? last.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QStringLiteral("-"));
}

void wdgOperatorInfo::setCalls(int n)
{
    calls = n;
    lblCalls->setText(n < 0 ? QStringLiteral("-") : QString::number(n));
}

void wdgOperatorInfo::setWaitTime(int waitTime)
{
    // Divides by the current `calls`, so setCalls must run first for the average to match the new
    // count.
    mwt = calls ? float(waitTime) / calls : 0;
}

void wdgOperatorInfo::setConvTime(int convTime)
{
    mct = calls ? float(convTime) / calls : 0;
}

void wdgOperatorInfo::setLastPauseChange(const QString &text)
{
    // Writes the label directly. The next updatePauseStatusLastChange(), for example on a clock
    // tick while the widget is visible, overwrites it from lastPauseChangeTime.
    lblStateTime->setText(text);
}

void wdgOperatorInfo::setPaused(bool isPaused, const QDateTime &timestamp)
{
    lastPauseChangeTime = timestamp;
    // The age label depends only on the timestamp, so it can be updated before `paused` changes.
    updatePauseStatusLastChange();
    paused = isPaused;
    btPause->setText(paused ? tr("Riattiva") : tr("Pausa"));
    const QString status = paused ? QStringLiteral("paused") : QStringLiteral("active");
    // The frame is repolished only when the state really changes, not on every update.
    if (mainFrame->property("status").toString() != status) {
        mainFrame->setProperty("status", status);
        // The property selects the colour: polish the frame again.
        mainFrame->style()->unpolish(mainFrame);
        mainFrame->style()->polish(mainFrame);
    }
}

void wdgOperatorInfo::setOperatorStatus(int s)
{
    status = s;
    // Only status 1 gets the mark.
    lblMembership->setText(s == 1 ? QStringLiteral("D") : QString());
}

void wdgOperatorInfo::setPenalty(int p)
{
    penalty = p;
    // Penalty 2 shows as /2; a negative penalty leaves the label empty.
    lblPenalty->setText(p >= 0 ? QStringLiteral("/%1").arg(p) : QString());
}

void wdgOperatorInfo::onPauseChangeRequest()
{
    // Asks for the opposite state. `paused` itself changes only when setPaused is called.
    emit sigPauseTrigger(opNum, queueId, !paused);
}

// ---------------------------------------------------------------------------

wdgAddDynamicOperator::wdgAddDynamicOperator(const QString &queue, bool penaltyVisible, const MctiExtenMap &extensions,
                                             QWidget *parent)
    : QWidget(parent), source(extensions), queueId(queue)
{
    setObjectName(QStringLiteral("wdgAddDynamicOperator"));
    resize(363, 122);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Interno:"), this), 0, 0);
    cbExten = new QComboBox(this);
    cbExten->setObjectName(QStringLiteral("cbExten"));
    cbExten->setEditable(true);
    // Typed text never becomes a new entry. The completer pops up every entry that contains the
    // typed text anywhere, not only at the start.
    cbExten->setInsertPolicy(QComboBox::NoInsert);
    cbExten->completer()->setCompletionMode(QCompleter::PopupCompletion);
    cbExten->completer()->setFilterMode(Qt::MatchContains);
    grid->addWidget(cbExten, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Account:"), this), 1, 0);
    cbAccount = new QComboBox(this);
    cbAccount->setObjectName(QStringLiteral("cbAccount"));
    grid->addWidget(cbAccount, 1, 1, 1, 2);
    lblPenalty = new QLabel(tr("Penalty:"), this);
    lblPenalty->setObjectName(QStringLiteral("lblPenalty"));
    grid->addWidget(lblPenalty, 2, 0);
    spinPenalty = new QSpinBox(this);
    spinPenalty->setObjectName(QStringLiteral("spinPenalty"));
    // The penalty can be chosen from 0 to 10.
    spinPenalty->setRange(0, 10);
    spinPenalty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spinPenalty->setMinimumWidth(50);
    grid->addWidget(spinPenalty, 2, 1);
    pbAdd = new QPushButton(tr("Aggiungi"), this);
    pbAdd->setObjectName(QStringLiteral("pbAdd"));
    pbAdd->setFixedWidth(100);
    grid->addWidget(pbAdd, 4, 0, 1, 3, Qt::AlignRight);
    // The hidden spin box still supplies its value, so with the penalty hidden 0 is sent.
    if (!penaltyVisible) {
        spinPenalty->hide();
        lblPenalty->hide();
    }
    // The button becomes enabled only once an account is selected, through onAccountSelected.
    pbAdd->setEnabled(false);
    connect(pbAdd, &QPushButton::clicked, this, &wdgAddDynamicOperator::onAddOperatorRequested);
    connect(cbExten, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &wdgAddDynamicOperator::onExtenSelected);
    connect(cbExten, &QComboBox::editTextChanged, this, &wdgAddDynamicOperator::onExtenFilterChanged);
    connect(cbAccount, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &wdgAddDynamicOperator::onAccountSelected);
    // reset() marks the lists to be read from `source` at the first show.
    reset();
}

void wdgAddDynamicOperator::reset()
{
    // Empties both lists and marks the source unread, so fillFromSource reloads them on the next
    // show.
    sourcePending = true;
    extenAccounts.clear();
    cbExten->clearEditText();
    cbExten->setCurrentIndex(-1);
    cbExten->clear();
    cbAccount->setCurrentIndex(-1);
    cbAccount->clear();
}

void wdgAddDynamicOperator::addOperatorForExten(const MctiExtenDetails &record, const QString &extension,
                                                const QString &account)
{
    // Each extension gets one combo entry, labelled "name (extension)" or just the extension when
    // it has no name, with the extension as item data. Every account is appended to that
    // extension's list, repeats included.
    if (!extenAccounts.contains(extension)) {
        const QString text = record.name.isEmpty() ? extension : QStringLiteral("%1 (%2)").arg(record.name, extension);
        cbExten->addItem(text, extension);
    }
    extenAccounts[extension] << account;
    // Nothing chosen afterwards; without the signals, so that filling a long
    // list does not search it again at every entry.
    const QSignalBlocker blockExten(cbExten);
    const QSignalBlocker blockAccount(cbAccount);
    cbExten->clearEditText();
    cbExten->setCurrentIndex(-1);
    cbAccount->setCurrentIndex(-1);
    cbAccount->clear();
    // The add button waits for a new account choice.
    pbAdd->setEnabled(false);
}

void wdgAddDynamicOperator::fillFromSource()
{
    // Runs once per reset; later shows keep the lists as they are.
    if (!sourcePending)
        return;
    sourcePending = false;
    // Adds each account of each extension record in `source`, keyed by the record's extension.
    for (auto e = source.cbegin(); e != source.cend(); ++e) {
        for (const QString &account : e->accounts)
            addOperatorForExten(*e, e.key(), account);
    }
}

void wdgAddDynamicOperator::showEvent(QShowEvent *event)
{
    fillFromSource();
    QWidget::showEvent(event);
}

void wdgAddDynamicOperator::removeExten(const QString &extension)
{
    // Drops the extension's accounts. Its combo entry stays, unless it is the current choice; then
    // the whole extension list and the accounts are cleared.
    extenAccounts.remove(extension);
    if (cbExten->currentIndex() >= 0 && cbExten->currentData().toString() == extension) {
        cbExten->clearEditText();
        cbExten->setCurrentIndex(-1);
        cbExten->clear();
        cbAccount->clear();
    }
}

void wdgAddDynamicOperator::onExtenSelected(int index)
{
    // The account list is rebuilt on every change, and index -1 leaves it empty.
    cbAccount->setCurrentIndex(-1);
    cbAccount->clear();
    if (index < 0)
        return;
    const QString extension = cbExten->itemData(index).toString();
    for (const QString &account : extenAccounts.value(extension)) {
        // The account is shown with a SIP/ prefix. Its item data keeps the bare account, which the
        // request sends, and UserRole+1 keeps the extension. Adding the first item makes it
        // current, which enables the add button through onAccountSelected.
        cbAccount->addItem(QStringLiteral("SIP/") + account, account);
        cbAccount->setItemData(cbAccount->count() - 1, extension, Qt::UserRole + 1);
    }
}

void wdgAddDynamicOperator::onExtenFilterChanged(const QString &text)
{
    // Only a case-sensitive match of the whole entry text selects an extension. The typed text
    // must equal the shown "name (extension)" label, not only the extension.
    const int index = cbExten->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        cbAccount->setCurrentIndex(-1);
        cbAccount->clear();
    } else if (index == cbExten->currentIndex()) {
        // setCurrentIndex with the current index would not signal, so the account list is rebuilt
        // directly.
        onExtenSelected(index);
    } else {
        cbExten->setCurrentIndex(index);
    }
}

void wdgAddDynamicOperator::onAccountSelected(int index)
{
    // Any selected account enables the button; none disables it.
    pbAdd->setEnabled(index >= 0);
}

void wdgAddDynamicOperator::clearChoice()
{
    cbExten->clearEditText();
    cbExten->setCurrentIndex(-1);
    cbAccount->setCurrentIndex(-1);
    cbAccount->clear();
    spinPenalty->setValue(0);
}

void wdgAddDynamicOperator::onAddOperatorRequested()
{
    // Sends the bare account and the spin value only when both choices are made. Either way the
    // form clears and closes.
    if (cbExten->currentIndex() >= 0 && cbAccount->currentIndex() >= 0)
        emit sigAddOperatorRequested(queueId, cbAccount->currentData().toString(), spinPenalty->value());
    clearChoice();
    close();
}

void wdgAddDynamicOperator::closeEvent(QCloseEvent *event)
{
    // Closing by any route clears the choice as clearChoice() does, so the form opens empty next
    // time. The extension lists themselves stay.
    cbExten->clearEditText();
    cbExten->setCurrentIndex(-1);
    cbAccount->setCurrentIndex(-1);
    cbAccount->clear();
    spinPenalty->setValue(0);
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------

wdgNewOperator::wdgNewOperator(const QString &queue, bool penalty, const MctiExtenMap &extensionRecords,
                               QWidget *parent)
    : QWidget(parent), queueId(queue), penaltyVisible(penalty), extensions(extensionRecords)
{
    setObjectName(QStringLiteral("wdgNewOperator"));
    auto *grid = new QGridLayout(this);
    auto *row = new QHBoxLayout;
    row->addStretch();
    pbAdd = new QPushButton(tr("Aggiungi"), this);
    pbAdd->setObjectName(QStringLiteral("pbAdd"));
    pbAdd->setFixedWidth(100);
    row->addWidget(pbAdd);
    row->addStretch();
    grid->addLayout(row, 1, 0, 1, 2);
    // Always enabled: the form is made on the first click and reused afterwards.
    pbAdd->setEnabled(true);
    connect(pbAdd, &QPushButton::clicked, this, &wdgNewOperator::onNewOperatorRequested);
}

wdgNewOperator::~wdgNewOperator()
{
    // The form is a top-level window with no parent, so this cell deletes it. The QPointer is null
    // if the form is already gone, and deleting null does nothing.
    delete form.data();
}

void wdgNewOperator::onNewOperatorRequested()
{
    if (!form) {
        // Made once, with no parent; later clicks reuse it. Its request signal is forwarded as
        // this cell's own.
        form = new wdgAddDynamicOperator(queueId, penaltyVisible, extensions, nullptr);
        connect(form, &wdgAddDynamicOperator::sigAddOperatorRequested, this, &wdgNewOperator::sigAddOperatorRequested);
    }
    // Over the supervisor panel it is asked from, and above it.
    OwnedWindow::attach(form, window());
    form->setWindowTitle(tr("Aggiungi Operatore"));
    form->setMinimumSize(300, 150);
    form->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Application-modal: no other window takes input until the form closes.
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}
