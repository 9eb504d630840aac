/*
 * Shows one queue's statistics and the user's pause state in a group box whose labels, account
 * rows and style are made lazily by build. Until then the setters only store values; build replays
 * them through showFigures, showAccount and showStatus, which return early while gbGroup is null.
 * The owner calls prepare to build and style the box on a turn it chooses, or showEvent builds it
 * if the box is shown first, and after preparing, layout requests refit the width. Pause requests
 * for the queue or one wdgQueueAccount row go out through sigSetOperatorsPaused and change nothing
 * shown until setPaused reports the new state.
 */
#include "wdgqueuestats.h"

#include "queues/queuerules.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

namespace
{
// A label that shows one of a few texts in turn: it asks for the room of the
// widest of them in its current font, so that no state is clipped and a
// change of state does not move its neighbours.
class StateLabel : public QLabel
{
public:
    StateLabel(const QStringList &texts, QWidget *parent) : QLabel(parent), texts(texts) {}
    QSize sizeHint() const override { return widest(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return widest(QLabel::minimumSizeHint()); }

private:
    // Keeps the base hint's height and widens it to the widest text plus contents margins, twice
    // margin() and a non-negative indent; QLabel's default indent of -1 counts as 0, so a widest
    // text of 58 px with no margins gives 58.
    QSize widest(QSize size) const
    {
        const QFontMetrics metrics(font());
        int text = 0;
        for (const QString &t : texts)
            text = qMax(text, metrics.size(Qt::TextSingleLine, t).width());
        const QMargins m = contentsMargins();
        size.setWidth(qMax(size.width(), text + m.left() + m.right() + 2 * margin() + qMax(0, indent())));
        return size;
    }
    QStringList texts;
};
} // namespace

// The group's background follows its status property, set by showStatus; a group with no status
// yet takes the same green as active.
static const char boxStyle[] =
    "QGroupBox { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dff5d8, stop:1 #a8e29a); }\n"
    "QGroupBox[status=\"active\"] { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dff5d8, "
    "stop:1 #a8e29a); }\n"
    "QGroupBox[status=\"sv\"] { background-color: #C8C8C8; }\n"
    "QGroupBox[status=\"paused\"] { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffe0b0, "
    "stop:1 #ffaa33); }\n"
    "#mainLabel, #lblPersStats, #lblPauseAccountStatus { font-weight: bold; }\n"
    "#lblPersStats, #lblPauseAccountStatus { border-top: 1px solid gray; }\n"
    "#currentCallsValue { font-size: 26px; font-weight: bold; }\n";

wdgQueueAccount::wdgQueueAccount(const QString &account, QWidget *parent) : QWidget(parent), m_account(account)
{
    setObjectName(QStringLiteral("wdgQueueAccount"));
    resize(322, 27);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("Account:"), this));
    lblAccount = new QLabel(this);
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    lblAccount->setTextFormat(Qt::PlainText);
    lblAccount->setText(account);
    row->addWidget(lblAccount);
    auto *state = new QLabel(tr("stato:"), this);
    state->setIndent(20);
    row->addWidget(state);
    // Its fixed width, from StateLabel, keeps the pause button in place when the text switches.
    lblStatus = new StateLabel({tr("IN PAUSA"), tr("ATTIVO")}, this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setMinimumWidth(60);
    lblStatus->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QFont normal = font();
    normal.setBold(false);
    // Only the state text is not bold; the rest of the row uses the widget's bold font.
    lblStatus->setFont(normal);
    row->addWidget(lblStatus);
    btPause = new QPushButton(this);
    btPause->setObjectName(QStringLiteral("btPause"));
    row->addWidget(btPause);
    connect(btPause, &QPushButton::clicked, this, &wdgQueueAccount::triggerPause);
    // A row starts as active until setPaused says otherwise.
    setPaused(false);
}

void wdgQueueAccount::setPaused(bool p)
{
    paused = p;
    lblStatus->setText(p ? tr("IN PAUSA") : tr("ATTIVO"));
    btPause->setText(p ? tr("Riattiva") : tr("Pausa"));
}

void wdgQueueAccount::triggerPause()
{
    // The row keeps the confirmed state until the PBX reports the change.
    emit sigPauseChanged(!paused);
}

// ---------------------------------------------------------------------------

wdgQueueStats::wdgQueueStats(int, const QString &queueName, const QString &, const QString &queueId, QWidget *parent,
                             Qt::WindowFlags flags)
    : QWidget(parent, flags), m_queueId(queueId), m_queueName(queueName)
{
    setObjectName(QStringLiteral("wdgQueueStats"));
    // Stays at the standard width until fitWidth finds that the texts need more.
    setFixedWidth(QueueRules::QueueBoxWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    pauseTimer.setObjectName(QStringLiteral("queueBoxPauseTimer"));
    // Rewrites the age of the last pause change once a second while the box is shown; showEvent
    // starts it and hideEvent stops it.
    pauseTimer.setInterval(1000);
    connect(&pauseTimer, &QTimer::timeout, this, &wdgQueueStats::updatePauseStatusLastChange);
    // The texts, the rows and their styling are made by build(), on the turn
    // the owner prepares the box; until then the box keeps what it is told.
    QCoreApplication::removePostedEvents(this, QEvent::PolishRequest);
}

void wdgQueueStats::build()
{
    // Runs only while gbGroup is null, since prepare and showEvent check it first; each run would
    // put a new layout on the box.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    gbGroup = new QGroupBox(this);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setTitle(m_queueName);
    outer->addWidget(gbGroup);
    auto *grid = new QGridLayout(gbGroup);
    // Texts set on these labels are shown as plain text.
    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, gbGroup);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    grid->addWidget(label(QStringLiteral("mainLabel"), tr("Statistiche generali della coda")), 0, 0, 1, 4);
    grid->addWidget(label(QStringLiteral("lblStats1"), tr("Chiamate in coda")), 1, 0);
    grid->addWidget(label(QStringLiteral("lblAbandonedCalls"), tr("Chiamate perse:")), 1, 2);
    abandonedCallsValue = label(QStringLiteral("abandonedCallsValue"), QStringLiteral("-"));
    grid->addWidget(abandonedCallsValue, 1, 3);
    currentCallsValue = label(QStringLiteral("currentCallsValue"), QStringLiteral("0"));
    currentCallsValue->setToolTip(tr("Numero di utenti in coda"));
    currentCallsValue->setAlignment(Qt::AlignCenter);
    // The waiting-calls figure spans rows 2 to 4 of the first column.
    grid->addWidget(currentCallsValue, 2, 0, 3, 1);
    grid->addWidget(label(QStringLiteral("lblMCT"), tr("T. m. di convers. (sec):")), 2, 2);
    grid->addWidget(label(QStringLiteral("lblMHT"), tr("T. m. di attesa (sec):")), 3, 2);
    grid->addWidget(label(QStringLiteral("lblCompletedCalls"), tr("Chiamate lavorate:")), 4, 2);
    convTimeValue = label(QStringLiteral("convTimeValue"), QStringLiteral("-"));
    holdTimeValue = label(QStringLiteral("holdTimeValue"), QStringLiteral("-"));
    completedCallsValue = label(QStringLiteral("completedCallsValue"), QStringLiteral("0"));
    grid->addWidget(convTimeValue, 2, 3);
    grid->addWidget(holdTimeValue, 3, 3);
    grid->addWidget(completedCallsValue, 4, 3);
    grid->addWidget(label(QStringLiteral("lblPersStats"), tr("Statistiche personali")), 5, 0, 1, 4);
    // Sized for the widest of its three texts, so the row does not shift as the status changes.
    lblPauseStatus = new StateLabel(
        {tr("Stato sulla coda: -"), tr("Stato sulla coda: IN PAUSA"), tr("Stato sulla coda: ATTIVO")}, gbGroup);
    lblPauseStatus->setObjectName(QStringLiteral("lblPauseStatus"));
    lblPauseStatus->setTextFormat(Qt::PlainText);
    lblPauseStatus->setText(tr("Stato sulla coda: -"));
    grid->addWidget(lblPauseStatus, 6, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("lblStats2"), tr("Chiamate prese")), 6, 2);
    localCompletedCalls = label(QStringLiteral("localCompletedCalls"), QStringLiteral("0"));
    grid->addWidget(localCompletedCalls, 6, 3);
    btPause = new QPushButton(tr("Pausa"), gbGroup);
    btPause->setObjectName(QStringLiteral("btPause"));
    grid->addWidget(btPause, 7, 0);
    grid->addWidget(label(QStringLiteral("lblStats3"), tr("Ultima chiamata:")), 7, 2);
    lblStateTime = label(QStringLiteral("lblStateTime"), QStringLiteral("-"));
    grid->addWidget(lblStateTime, 8, 0);
    lblLastCall = label(QStringLiteral("lblLastCall"), QStringLiteral("-"));
    grid->addWidget(lblLastCall, 8, 2, 1, 2);
    grid->addWidget(label(QStringLiteral("lblPauseAccountStatus"), tr("Stato pausa per account")), 9, 0, 1, 4);
    // Account rows from showAccount are added here, in the order the accounts were first reported.
    accountListLayout = new QVBoxLayout;
    accountListLayout->setObjectName(QStringLiteral("accountListLayout"));
    grid->addLayout(accountListLayout, 10, 0, 1, 4);
    setStyleSheet(QString::fromLatin1(boxStyle));
    connect(btPause, &QPushButton::clicked, this, &wdgQueueStats::onExtenPauseChangeRequest);
    // What the box was told before it was made.
    showFigures();
    for (const QString &account : qAsConst(accountOrder))
        showAccount(account);
    // A status set before build is shown now.
    if (m_status >= 0)
        showStatus();
    // Every new widget asks to be styled in the next turn of the event loop;
    // the box is styled by prepare() (or when shown), on the turn its owner
    // chooses, so that boxes made together are not all styled in one turn.
    QCoreApplication::removePostedEvents(this, QEvent::PolishRequest);
    const QList<QWidget *> parts = findChildren<QWidget *>();
    for (QWidget *part : parts)
        QCoreApplication::removePostedEvents(part, QEvent::PolishRequest);
}

void wdgQueueStats::prepare()
{
    // Can be called again: build runs only the first time, and prepared lets event() refit the
    // width from then on. ensurePolished applies the style sheet now, so fitWidth reads sizes in
    // the styled fonts.
    if (!gbGroup)
        build();
    prepared = true;
    ensurePolished();
    fitWidth();
}

void wdgQueueStats::fitWidth()
{
    // The box's width, or more where the texts in the current fonts (the
    // large-font view's among them) need it.
    const int wanted = qMax(QueueRules::QueueBoxWidth, layout()->totalMinimumSize().width());
    if (minimumWidth() == wanted && maximumWidth() == wanted)
        return;
    setFixedWidth(wanted);
    emit sigWidthChanged();
}

bool wdgQueueStats::event(QEvent *event)
{
    // The layout has taken the new size hints of the texts by now (a box
    // not prepared yet is fitted when it is).
    const bool handled = QWidget::event(event);
    // prepared is set only after build, so layout() exists whenever fitWidth is reached from here.
    if (event->type() == QEvent::LayoutRequest && prepared)
        fitWidth();
    return handled;
}

void wdgQueueStats::setCurrentCalls(int n)
{
    // A negative count is stored as 0.
    currentCalls = qMax(0, n);
    showFigures();
}

void wdgQueueStats::setCompletedCalls(int n)
{
    completedCalls = n;
    showFigures();
}

void wdgQueueStats::setLostCalls(int n)
{
    lostCalls = n;
    showFigures();
}

void wdgQueueStats::setMWT(double seconds)
{
    // Kept as text, so a value told before build is shown when build runs.
    holdTimeText = QueueRules::minSecText(QueueRules::statSeconds(seconds));
    showFigures();
}

void wdgQueueStats::setMCT(double seconds)
{
    convTimeText = QueueRules::minSecText(QueueRules::statSeconds(seconds));
    showFigures();
}

void wdgQueueStats::setLastCall(const QDateTime &t)
{
    if (!t.isValid())
        return;
    // Keeps the later of the stored and the new time, so an older report changes nothing shown; an
    // invalid time is ignored.
    lastCall = lastCall.isValid() ? qMax(lastCall, t) : t;
    lastCallText = lastCall.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    showFigures();
}

void wdgQueueStats::setLocalCompletedCalls(const QString &operatorNum, int n)
{
    // Each operator's count replaces its earlier one and the figure is their sum: 3 for one and 5
    // for another give 8; a new 4 for the first gives 9.
    callsPerOperator.insert(operatorNum, n);
    localCalls = 0;
    for (int v : qAsConst(callsPerOperator))
        localCalls += v;
    showFigures();
}

void wdgQueueStats::showFigures()
{
    // Before build the values stay in the fields and are shown when build calls this.
    if (!gbGroup)
        return;
    currentCallsValue->setText(QString::number(currentCalls));
    completedCallsValue->setText(QString::number(completedCalls));
    // A negative lost-calls count shows as a dash.
    abandonedCallsValue->setText(lostCalls < 0 ? QStringLiteral("-") : QString::number(lostCalls));
    holdTimeValue->setText(holdTimeText);
    convTimeValue->setText(convTimeText);
    localCompletedCalls->setText(QString::number(localCalls));
    lblStateTime->setText(stateTimeText);
    lblLastCall->setText(lastCallText);
    // The tooltip is set only once a valid last call is known.
    if (lastCall.isValid())
        lblLastCall->setToolTip(tr("Ultima chiamata servita in data: %1").arg(lastCallText));
}

void wdgQueueStats::setPaused(bool paused, const QString &account, const QDateTime &lastChange)
{
    if (lastChange.isValid()) {
        // As in setLastCall the latest change wins, and the age text is refreshed at once instead
        // of on the next timer tick.
        lastPauseChange = lastPauseChange.isValid() ? qMax(lastPauseChange, lastChange) : lastChange;
        updatePauseStatusLastChange();
    }
    // accountOrder keeps first-seen order so build can add rows in that order.
    if (!accountPaused.contains(account))
        accountOrder << account;
    accountPaused.insert(account, paused);
    showAccount(account);
    // The queue counts as paused (status 2) only when every account reported so far is paused; one
    // active account makes it 1.
    m_allPaused = true;
    for (bool p : qAsConst(accountPaused))
        m_allPaused = m_allPaused && p;
    setStatus(m_allPaused ? 2 : 1);
}

void wdgQueueStats::showAccount(const QString &account)
{
    if (!gbGroup)
        return;
    // Each account has one row, made on its first show and reused after; its button reaches
    // onOperatorPauseChangeRequest.
    wdgQueueAccount *row = accountRows.value(account);
    if (!row) {
        row = new wdgQueueAccount(account, gbGroup);
        accountRows.insert(account, row);
        accountListLayout->addWidget(row);
        connect(row, &wdgQueueAccount::sigPauseChanged, this, &wdgQueueStats::onOperatorPauseChangeRequest);
    }
    row->setPaused(accountPaused.value(account));
}

void wdgQueueStats::setStatus(int status)
{
    m_status = status;
    showStatus();
}

void wdgQueueStats::showStatus()
{
    if (!gbGroup)
        return;
    QString look;
    // Any status other than 1 or 2 gives the grey look with the status text disabled and the
    // button text left as it was.
    if (m_status == 2) {
        lblPauseStatus->setEnabled(true);
        lblPauseStatus->setText(tr("Stato sulla coda: IN PAUSA"));
        btPause->setText(tr("Riattiva"));
        look = QStringLiteral("paused");
    } else if (m_status == 1) {
        lblPauseStatus->setEnabled(true);
        lblPauseStatus->setText(tr("Stato sulla coda: ATTIVO"));
        btPause->setText(tr("Pausa"));
        look = QStringLiteral("active");
    } else {
        lblPauseStatus->setEnabled(false);
        look = QStringLiteral("sv");
    }
    // An unchanged look skips styling the group again.
    if (gbGroup->property("status").toString() == look)
        return;
    // The box's style sheet picks the group's background by this property:
    // only the group is styled again, not every text of the box (a group not
    // styled yet takes it when it is).
    gbGroup->setProperty("status", look);
    if (!gbGroup->testAttribute(Qt::WA_WState_Polished))
        return;
    // Unpolish and polish make the style sheet read the new property value.
    gbGroup->style()->unpolish(gbGroup);
    gbGroup->style()->polish(gbGroup);
    gbGroup->update();
}

void wdgQueueStats::setlastPauseChange(const QString &text)
{
    stateTimeText = text;
    showFigures();
}

void wdgQueueStats::resetStats()
{
    // Clears the per-operator counts and the last-call time; the texts on screen change only with
    // the next setter.
    callsPerOperator.clear();
    lastCall = QDateTime();
}

void wdgQueueStats::updatePauseStatusLastChange()
{
    // With no known change the age shows a dash; otherwise pauseAgeText gets the seconds since the
    // latest change.
    if (!lastPauseChange.isValid())
        setlastPauseChange(QStringLiteral("-"));
    else
        setlastPauseChange(QueueRules::pauseAgeText(lastPauseChange.secsTo(QDateTime::currentDateTime())));
}

void wdgQueueStats::onExtenPauseChangeRequest()
{
    // Names no account, unlike a row's request; asks for the opposite of m_allPaused: pause when
    // any account is active, resume when all are paused.
    emit sigSetOperatorsPaused(!m_allPaused, QStringList(), m_queueId);
}

void wdgQueueStats::onOperatorPauseChangeRequest(bool pause)
{
    // A request from a row that is no longer the stored row for its account is dropped.
    auto *row = qobject_cast<wdgQueueAccount *>(sender());
    if (!row || accountRows.value(row->account()) != row)
        return;
    emit sigSetOperatorsPaused(pause, QStringList{row->account()}, m_queueId);
}

void wdgQueueStats::showEvent(QShowEvent *event)
{
    if (!gbGroup) {
        // Shown before its owner prepared it: its parts are made now and
        // shown with it.
        build();
        gbGroup->show();
    }
    // The age text is refreshed at once on show, then each second; a running timer is not
    // restarted.
    updatePauseStatusLastChange();
    if (!pauseTimer.isActive())
        pauseTimer.start();
    QWidget::showEvent(event);
}

void wdgQueueStats::hideEvent(QHideEvent *event)
{
    // No age updates run while the box is hidden.
    pauseTimer.stop();
    QWidget::hideEvent(event);
}
