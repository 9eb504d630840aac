/*
 * One chat conversation, shown inside the chat panel or detached as a window of its own. Every
 * message is kept in `m_messages`, with its id in `m_ids`. Bubble widgets exist only for the
 * window of messages that starts at `m_firstBubble` and spans `m_bubbleCount`. While the
 * conversation is visible, that window is filled in timed rounds and slices, capped at MaxBubbles,
 * and older bubbles are built when the list is scrolled to its top. Typing emits start and stop
 * composing signals around a quiet timer. Focus, showing and hovering start a timer whose timeout
 * emits sigDisplayed. The whole conversation, bubbles or not, can be mailed or saved as text
 * through the prompt service.
 */
#include "wdgchat.h"
#include "widgets/peerlabel.h"

#include "base/mpguilabels.h"
#include "framework/promptservice.h"
#include "messaging/chattime.h"
#include "wdgchatmsg.h"
#include "widgets/keyboardhome.h"
#include "widgets/ownedwindow.h"
#include "widgets/sharedicons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPixmapCache>
#include <QPushButton>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The conversation's own sheet; styleSheetText() appends the bubbles' sheet to it, and it is set
// only on a conversation with no parent widget.
const char *const ChatStyle =
    "#wdgChat\n{\n    background: white;\n    border: 0px solid white;\n}\n\n #msgList\n{\n\tbackground: "
    "transparent;\n    background-image: url(\":/images/pattern_chat.png\") repeat;\n    border: 0px solid white;\n    "
    "border-top: 1px solid #cdcdcd;\n}\n\nQListWidget::item\n{\n    background: transparent;\n    border: 0px solid "
    "white;\n}\n\n#btSendMsg, #btDetach\n{\n    border: 0px solid white;\n    background: "
    "transparent;\n}\n\n#txtChat\n{\n  "
    "  background: transparent;\n    border: 1px solid rgb(180, 180, 180);\n}\n\n"
    // The field's own look hides the window's focus tint: it is given again
    // here, so the focus shows whatever the text cursor's blink shows.
    "#txtChat:focus\n{\n    background: rgb(214, 237, 250);\n}";

QLabel *plainLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // names and presence texts come from the PBX
    return label;
}

// The message list asks for the room of wdgChat::ShownMessages messages of
// one line and half of one more above them, which tells that the
// conversation goes on (its frame included). The half also covers what the
// main window's tab pane takes beyond its size hint.
class MessageList : public QListWidget
{
public:
    using QListWidget::QListWidget;
    QSize sizeHint() const override
    {
        const QMargins frame = contentsMargins();
        // This is ShownMessages and a half one-line heights, multiplied before the single division
        // so the half is rounded once. Example with 6 messages and 20-pixel lines: 13 * 20 / 2 =
        // 130 pixels, plus the frame.
        const int messages = (2 * wdgChat::ShownMessages + 1) * wdgChatMsg::oneLineHeight(font()) / 2;
        return QSize(QListWidget::sizeHint().width(), frame.top() + frame.bottom() + messages);
    }
};

QPushButton *iconButton(const char *name, const char *icon, int iconSide, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(SharedIcons::icon(QLatin1String(icon)));
    button->setIconSize(QSize(iconSide, iconSide));
    return button;
}
} // namespace

wdgChat::wdgChat(const QString &exten, const QString &name, bool detached, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_exten(exten)
{
    // buildForm() must run first: every call below uses the widgets it makes.
    buildForm();
    setRemoteName(name);
    lblStatus->clear();
    lblStatusMsg->clear();
    lblEvent->clear();
    txtChat->clear();
    // Single-shot and restarted on each change of the text, so stop composing is emitted
    // ComposingQuietMs after the last keystroke.
    m_composingTimer.setInterval(ComposingQuietMs);
    m_composingTimer.setSingleShot(true);
    m_displayedTimer.setInterval(DisplayedDelayMs);
    m_displayedTimer.setSingleShot(true);
    connect(txtChat, &QLineEdit::returnPressed, this, &wdgChat::sendMessage);
    connect(btSendMsg, &QPushButton::clicked, this, &wdgChat::sendMessage);
    connect(txtChat, &QLineEdit::textChanged, this, &wdgChat::onTextChanged);
    connect(&m_composingTimer, &QTimer::timeout, this, &wdgChat::sendStopComposing);
    connect(&m_displayedTimer, &QTimer::timeout, this, &wdgChat::sigDisplayed);
    connect(btSendChatEmail, &QPushButton::clicked, this, &wdgChat::sendChatEmail);
    connect(btSaveHistory, &QPushButton::clicked, this, &wdgChat::saveChatToFile);
    connect(btDetach, &QPushButton::clicked, this, &wdgChat::toggleDetach);
    // Sending, mailing and saving the conversation done, the user writes on.
    for (QPushButton *b : {btSendMsg, btSendChatEmail, btSaveHistory})
        KeyboardHome::serve(*b, *txtChat);
    // The presence pictures are decoded and scaled once, not for every
    // conversation (a connection opens dozens of them at once).
    const char *const files[5] = {":/images/mctiReady.png", ":/images/mctiAway.png", ":/images/mctiBusy.png",
                                  ":/images/mctiUnavailable.png", ":/images/mctiOffline.png"};
    // lblChat has a fixed 25 by 25 size, so the scaled size is known before the widget is shown.
    // The cache key carries the picture's index and that size, so each size gets its own entry.
    const QSize side = lblChat->size();
    for (int i = 0; i < 5; ++i) {
        const QString key = QStringLiteral("wdgChat:%1:%2x%3").arg(i).arg(side.width()).arg(side.height());
        QPixmap picture;
        if (!QPixmapCache::find(key, &picture)) {
            picture = QPixmap(QLatin1String(files[i]));
            if (!picture.isNull())
                picture = picture.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // A picture whose file fails to load is cached as null too, so it is not loaded again.
            QPixmapCache::insert(key, picture);
        }
        m_pictures[i] = picture;
    }
    // Last, because it places lblChat in the grid and decides whether the first show sizes the
    // window.
    setDetached(detached);
    hide();
}

wdgChat::~wdgChat()
{
    // The peer is told that composing stopped, so it does not go on showing this user as writing.
    sendStopComposing();
    m_displayedTimer.stop();
    for (auto it = m_bubbles.cbegin(); it != m_bubbles.cend(); ++it) {
        // Each bubble's signals to this conversation are cut before it goes, so a late size report
        // does not reach a conversation that is being destroyed.
        it.key()->disconnect(this);
        it.key()->deleteLater();
    }
}

void wdgChat::buildForm()
{
    setObjectName(QStringLiteral("wdgChat"));
    resize(FormWidth, FormHeight);
    setMinimumWidth(FormWidth);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    setWindowTitle(QStringLiteral("VeloraChat -  "));
    // Grid: title and event in row 0, the status line in row 1, the presence picture in column 0
    // over rows 0 and 1 (only when detached), the detach button in column 3, then the messages,
    // the input line and the buttons across all columns in rows 2 to 4.
    m_grid = new QGridLayout(this);
    m_grid->setSpacing(4);

    lblChat = new QLabel(this);
    lblChat->setObjectName(QStringLiteral("lblChat"));
    lblChat->setFixedSize(25, 25);
    lblChat->setScaledContents(true);
    lblChat->setPixmap(QPixmap(QStringLiteral(":/images/chatBig.png")));
    lblTitle = plainLabel("lblTitle", this);
    QFont bold = f;
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblEvent = plainLabel("lblEvent", this);
    QFont small = f;
    small.setPointSize(8);
    lblEvent->setFont(small);
    m_grid->addWidget(lblTitle, 0, 1);
    m_grid->addWidget(lblEvent, 0, 2);

    auto *statusLayout = new QHBoxLayout;
    statusLayout->setObjectName(QStringLiteral("statusHLayout"));
    lblStatus = plainLabel("lblStatus", this);
    lblStatus->setFont(small);
    lblStatusMsgSep = plainLabel("lblStatusMsgSep", this);
    lblStatusMsgSep->setText(QStringLiteral("-"));
    // The presence message takes one line, elided; its tool tip holds it
    // whole. The message list keeps the room.
    lblStatusMsg = plainLabel("lblStatusMsg", this);
    statusLayout->addWidget(lblStatus);
    statusLayout->addWidget(lblStatusMsgSep);
    statusLayout->addWidget(lblStatusMsg, 1);
    // Names and status messages come from the PBX: they never widen the window.
    PeerLabel::bound(lblTitle);
    PeerLabel::bound(lblStatusMsg);
    m_grid->addLayout(statusLayout, 1, 1, 1, 2);

    auto *detachLayout = new QVBoxLayout;
    detachLayout->setObjectName(QStringLiteral("detachVLayout"));
    btDetach = iconButton("btDetach", ":/images/detach_icon.png", 16, this);
    btDetach->setFlat(true);
    btDetach->setFixedSize(20, 20);
    detachLayout->addWidget(btDetach);
    m_grid->addLayout(detachLayout, 0, 3, 2, 1);

    msgList = new MessageList(this);
    msgList->setObjectName(QStringLiteral("msgList"));
    msgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    msgList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScrollBar *bar = msgList->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // `m_atNewest` records whether the list shows its end. `m_updatingBubbles` makes the code
        // ignore scroll moves it causes itself. The maximum() > 0 check keeps a list that fits
        // without scrolling, where value, minimum and maximum are all zero, from loading every
        // older message on its own.
        m_atNewest = value == bar->maximum();
        if (!m_updatingBubbles && value == bar->minimum() && m_firstBubble > 0 && msgList->isVisible() &&
            bar->maximum() > 0)
            showOlderMessages();
    });
    // Showing the newest messages, the list keeps them in sight when its
    // size or its bubbles' change (a window resized, a bubble that wraps).
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_atNewest && !m_updatingBubbles)
            bar->setValue(maximum);
    });
    m_grid->addWidget(msgList, 2, 0, 1, 4);
    m_grid->setRowStretch(2, 1); // the room the window has to spare goes to the messages

    auto *sendLayout = new QHBoxLayout;
    sendLayout->setObjectName(QStringLiteral("sendHLayout"));
    txtChat = new QLineEdit(this);
    txtChat->setObjectName(QStringLiteral("txtChat"));
    txtChat->setMinimumHeight(24);
    txtChat->setPlaceholderText(tr("Scrivi messaggio"));
    btSendMsg = iconButton("btSendMsg", ":/images/send_icon.png", 22, this);
    btSendMsg->setFlat(true);
    btSendMsg->setFixedSize(24, 24);
    sendLayout->addWidget(txtChat);
    sendLayout->addWidget(btSendMsg);
    m_grid->addLayout(sendLayout, 3, 0, 1, 4);

    auto *buttonsLayout = new QHBoxLayout;
    buttonsLayout->setObjectName(QStringLiteral("buttonsHLayout"));
    buttonsLayout->setSpacing(0);
    buttonsLayout->addStretch();
    btSendChatEmail = iconButton("btSendChatEmail", ":/images/send_email.png", 18, this);
    btSaveHistory = iconButton("btSaveHistory", ":/images/save.png", 22, this);
    for (QPushButton *b : {btSendChatEmail, btSaveHistory}) {
        b->setMinimumWidth(30);
        b->setMaximumWidth(32);
        buttonsLayout->addWidget(b);
    }
    m_grid->addLayout(buttonsLayout, 4, 0, 1, 4);
    // Inside the chat panel the conversation takes its look from the panel's
    // stack of conversations: a sheet of its own for every conversation
    // costs as much as the rest of its making.
    if (!parentWidget())
        setStyleSheet(styleSheetText());
}

QString wdgChat::styleSheetText()
{
    return QLatin1String(ChatStyle) + QLatin1Char('\n') + wdgChatMsg::styleSheetText();
}

int wdgChat::presencePictureIndex(int presence)
{
    // Presences 0 and 1 share the first picture, 2 to 4 take the next three, and any other value
    // takes the last, so the index stays within the five pictures.
    switch (presence) {
    case 0:
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 4;
    }
}

QPixmap wdgChat::presencePixmap() const
{
    return m_pictures[presencePictureIndex(m_presence)];
}

void wdgChat::setRemoteName(const QString &name)
{
    m_remoteName = name;
    setWindowTitle(tr("Chat: %1").arg(name));
    lblTitle->setText(name);
}

void wdgChat::setRemotePresence(CTILIB::ChatPresence presence, const QString &message)
{
    // The title is set back to the stored name, replacing any text put there since.
    lblTitle->setText(m_remoteName);
    m_presence = presence;
    m_presenceMessage = message;
    lblChat->setPixmap(presencePixmap());
    lblStatus->setText(MPGUI::translatePresenceStatus(presence));
    // One line: the message's own line breaks become blanks.
    lblStatusMsg->setText(message.simplified());
    // convertFromPlainText escapes the message, so the tool tip shows it whole, line breaks kept,
    // and not read as markup.
    lblStatusMsg->setToolTip(message.isEmpty() ? QString() : Qt::convertFromPlainText(message, Qt::WhiteSpaceNormal));
    lblStatusMsg->setVisible(!message.isEmpty());
    // The separator shows only when detached, the only state in which lblStatus, which it
    // separates, is shown.
    lblStatusMsgSep->setVisible(m_detached && !message.isEmpty());
}

void wdgChat::setRemoteComposing(bool composing)
{
    lblEvent->setText(composing ? tr("sta scrivendo...") : QString());
}

void wdgChat::setDetached(bool detached)
{
    m_detached = detached;
    if (detached && !parentWidget() && styleSheet().isEmpty())
        setStyleSheet(styleSheetText()); // a window of its own
    if (detached) {
        // The picture is added to the grid only when detached and removed when embedded, so column
        // 0 takes no room inside the panel.
        m_grid->addWidget(lblChat, 0, 0, 2, 1);
        lblChat->show();
        lblStatus->show();
        btDetach->hide();
    } else {
        lblChat->hide();
        m_grid->removeWidget(lblChat);
        lblStatus->hide();
        btDetach->show();
    }
    lblStatusMsgSep->setVisible(detached && !lblStatusMsg->text().isEmpty());
    // A window of its own takes its size as it opens, in its own look.
    m_sizeOnShow = detached && !parentWidget();
}

QSize wdgChat::openingSize()
{
    QSize size = QSize(FormWidth, FormHeight).expandedTo(sizeHint());
    // A message of the party, with the time of now (a little more for
    // longer names of days and months).
    const wdgChatMsg probe(m_remoteName, QString(), QDateTime::currentDateTime(), 1, QString(), msgList->viewport());
    probe.ensurePolished();
    const QMargins grid = m_grid->contentsMargins();
    const QMargins frame = msgList->contentsMargins();
    const int width = grid.left() + grid.right() + frame.left() + frame.right() +
                      msgList->verticalScrollBar()->sizeHint().width() + probe.firstLineWidth() +
                      2 * probe.fontMetrics().averageCharWidth();
    size.setWidth(qMax(size.width(), qMin(width, MaxOpeningWidth)));
    return size;
}

bool wdgChat::addMessage(const ChatMessage &msg, bool history)
{
    // Direction 1 is an outgoing message and 0 an incoming one. Any other direction adds nothing,
    // and the result is true in every case.
    if (msg.direction == 1) {
        newTxMessage(msg.body, history, msg.id, msg.time);
    } else if (msg.direction == 0) {
        newRxMessage(msg.body, history, msg.id, msg.time);
        // Only type-0 incoming messages start the displayed timer, and only while this
        // conversation holds the focus.
        if (msg.type == 0 && hasFocus())
            startDisplayedTimer();
    }
    return true;
}

void wdgChat::addBubble(const QString &sender, int kind, const QString &text, bool history, const QString &id,
                        QDateTime time)
{
    // History keeps the time it was stored with. A live message without a valid time gets the
    // current UTC time, and either way it is then turned to local time.
    if (!history)
        time = ChatTime::utcToLocal(time.isValid() ? time : QDateTime::currentDateTimeUtc());
    // The message is stored before any bubble exists, so findChatId() and conversationText() see
    // it even while the conversation is hidden.
    m_ids.insert(id);
    m_messages.append({sender, kind, text, id, time});
    // History replayed into a hidden conversation waits until it is shown.
    if (isVisible())
        queueBubbles();
}

void wdgChat::newRxMessage(const QString &text, bool history, const QString &id, QDateTime time)
{
    addBubble(m_remoteName, 1, text, history, id, time);
}

void wdgChat::newTxMessage(const QString &text, bool history, const QString &id, QDateTime time)
{
    // Own messages carry kind 0 and incoming ones kind 1, and the bubble is made with that kind.
    addBubble(tr("IO"), 0, text, history, id, time);
}

wdgChatMsg *wdgChat::makeBubble(const Entry &entry)
{
    return new wdgChatMsg(entry.sender, entry.text, entry.time, entry.kind, entry.id, this);
}

void wdgChat::insertBubble(int row, wdgChatMsg *bubble)
{
    auto *item = new QListWidgetItem;
    msgList->insertItem(row, item);
    msgList->setItemWidget(item, bubble);
    m_bubbles.insert(bubble, item);
    connect(bubble, &wdgChatMsg::sigSizeChanged, this, &wdgChat::onChatMsgSizeChanged);
    const int width = msgList->viewport()->width();
    // The width is skipped while the viewport has none yet.
    if (width > 0)
        bubble->updateWidgetSize(width);
}

// Only the bubble goes: the message stays in `m_messages`, and the window's start moves one on, so
// showOlderMessages() can build it again.
void wdgChat::removeFirstBubble()
{
    QListWidgetItem *item = msgList->item(0);
    if (!item)
        return;
    if (auto *bubble = qobject_cast<wdgChatMsg *>(msgList->itemWidget(item))) {
        m_bubbles.remove(bubble);
        bubble->disconnect(this);
        msgList->removeItemWidget(item); // deleted by the view
    }
    delete item;
    ++m_firstBubble;
    --m_bubbleCount;
}

void wdgChat::removeAllBubbles()
{
    for (auto it = m_bubbles.cbegin(); it != m_bubbles.cend(); ++it)
        it.key()->disconnect(this);
    m_bubbles.clear();
    msgList->clear();
    // The start moves past every bubble removed, so m_firstBubble + m_bubbleCount, the next
    // message to build, does not change.
    m_firstBubble += m_bubbleCount;
    m_bubbleCount = 0;
}

void wdgChat::queueBubbles()
{
    // One round is pending at a time; later calls join it.
    if (m_bubblesQueued)
        return;
    m_bubblesQueued = true;
    // While messages pour in, bubbles are made at most every
    // FloodBubbleIntervalMs: each round makes those of the newest messages.
    int delay = 0;
    // Example with a 100 ms interval: a round that ended 30 ms ago gives a delay of 70 ms, and no
    // recent round gives none.
    if (m_lastBubbles.isValid() && m_lastBubbles.elapsed() < FloodBubbleIntervalMs)
        delay = FloodBubbleIntervalMs - int(m_lastBubbles.elapsed());
    QTimer::singleShot(delay, this, [this] {
        // The round's end is fixed when the timer fires, so messages that arrive during a sliced
        // round wait for the next round.
        m_roundEnd = m_messages.size();
        continueBubbles();
    });
}

void wdgChat::continueBubbles()
{
    // Each slice builds for at most BubbleSliceMs, and the zero-delay timer lets other events run
    // between slices. A hidden conversation ends the round here, and its showEvent builds the
    // rest.
    if (isVisible() && !makeBubbles(m_roundEnd, BubbleSliceMs)) {
        QTimer::singleShot(0, this, [this] { continueBubbles(); });
        return;
    }
    m_bubblesQueued = false;
    // Messages that came during the round wait for the next one.
    if (isVisible() && pendingCount() > 0)
        queueBubbles();
}

bool wdgChat::findChatId(const QString &id) const
{
    return m_ids.contains(id);
}

void wdgChat::createPendingBubbles()
{
    makeBubbles(m_messages.size(), -1);
}

// Returns true once every message before `end` has a bubble. A negative budget builds without a
// time limit.
bool wdgChat::makeBubbles(int end, int budgetMs)
{
    end = std::min(end, m_messages.size());
    int next = m_firstBubble + m_bubbleCount;
    if (next >= end)
        return true;
    QElapsedTimer slice;
    slice.start();
    // The rollback restores the flag on every return, so the scroll-bar handlers ignore the moves
    // this build causes.
    const QScopedValueRollback<bool> updating(m_updatingBubbles, true);
    msgList->setUpdatesEnabled(false);
    // Example with 50 fresh bubbles: 400 messages not yet built from index 0 clear the list and
    // build messages 350 to 399 only.
    if (end - next > FreshBubbles) {
        // Many at once (a history shown, a flood): bubbles for the newest
        // screenful, older ones as the list is scrolled up.
        removeAllBubbles();
        m_firstBubble = next = end - FreshBubbles;
    }
    while (next < end) {
        insertBubble(msgList->count(), makeBubble(m_messages.at(next++)));
        ++m_bubbleCount;
        if (budgetMs >= 0 && slice.elapsed() >= budgetMs)
            break;
    }
    // Trimming drops the oldest bubbles, keeping the newest MaxBubbles.
    while (m_bubbleCount > MaxBubbles)
        removeFirstBubble();
    msgList->setUpdatesEnabled(true);
    m_lastBubbles.start();
    if (msgList->isVisible())
        msgList->scrollToBottom();
    return next >= end;
}

void wdgChat::showOlderMessages(int count)
{
    // Pending bubbles are built first, so `m_firstBubble` is where the list's top really is.
    createPendingBubbles();
    const int n = std::min(count, m_firstBubble);
    if (n <= 0)
        return;
    const QScopedValueRollback<bool> updating(m_updatingBubbles, true);
    QScrollBar *bar = msgList->verticalScrollBar();
    // The distance from the bottom is kept. Example: maximum 1000 and value 0 give 1000; items
    // that raise the maximum to 1600 set the value to 600, so the same messages stay in view.
    const int fromBottom = bar->maximum() - bar->value();
    msgList->setUpdatesEnabled(false);
    for (int i = 0; i < n; ++i)
        insertBubble(i, makeBubble(m_messages.at(m_firstBubble - n + i)));
    m_firstBubble -= n;
    m_bubbleCount += n;
    // The layout is done at once so maximum() already counts the new items when the value is set.
    msgList->doItemsLayout();
    bar->setValue(bar->maximum() - fromBottom); // the same messages stay in view
    msgList->setUpdatesEnabled(true);
}

QList<wdgChatMsg *> wdgChat::bubbles()
{
    // Pending bubbles are built first, so the list reaches the newest message.
    createPendingBubbles();
    QList<wdgChatMsg *> list;
    for (int row = 0; row < msgList->count(); ++row) {
        if (auto *bubble = qobject_cast<wdgChatMsg *>(msgList->itemWidget(msgList->item(row))))
            list.append(bubble);
    }
    return list;
}

bool wdgChat::hasFocus() const
{
    // Unlike QWidget::hasFocus(), this is true when any descendant, such as txtChat, has the
    // focus.
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void wdgChat::putOnTop()
{
    show();
    showNormal();
    activateWindow();
    // The focus goes to txtChat before the check below, so the displayed timer starts only when
    // activation took effect.
    txtChat->setFocus(Qt::OtherFocusReason);
    setWindowState(windowState() | Qt::WindowActive);
    if (hasFocus())
        m_displayedTimer.start();
}

void wdgChat::sendMessage()
{
    const QString text = txtChat->text();
    // Clearing fires textChanged with an empty text, which already stops composing. Empty text
    // sends nothing; whitespace is sent as typed.
    txtChat->clear();
    if (text.isEmpty())
        return;
    sendStopComposing();
    emit sigSendChatMessage(m_exten, text);
}

void wdgChat::onTextChanged(const QString &text)
{
    if (text.isEmpty())
        sendStopComposing();
    else
        sendStartComposing();
}

void wdgChat::sendStartComposing()
{
    m_composingTimer.stop();
    // The start signal goes out once per burst of typing, while the timer is pushed back on each
    // keystroke.
    if (!m_composing) {
        m_composing = true;
        emit sigStartComposing(m_exten);
    }
    m_composingTimer.start();
}

void wdgChat::sendStopComposing()
{
    m_composingTimer.stop();
    if (m_composing) {
        m_composing = false;
        emit sigStopComposing(m_exten);
    }
}

void wdgChat::toggleDetach()
{
    emit sigDetachRequested(!m_detached);
}

QString wdgChat::conversationText()
{
    // Every message, whole, whether it has a bubble or not.
    QStringList parts;
    parts.reserve(m_messages.size());
    for (const Entry &e : qAsConst(m_messages))
        parts.append(wdgChatMsg::exportText(e.sender, wdgChatMsg::timeText(e.time), e.text));
    return parts.join(QLatin1Char('\n'));
}

QUrl wdgChat::mailUrl()
{
    const QString subject =
        tr("Invio Chat del ") + QLocale().toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy"));
    // Each value is percent-encoded whole, so "&", "#", "?" or "=" in the
    // conversation stay inside the body.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(conversationText())));
    QUrl url(QStringLiteral("mailto:"));
    url.setQuery(query);
    return url;
}

void wdgChat::sendChatEmail()
{
    // With no messages, nothing is opened.
    if (messageCount() == 0)
        return;
    prompts().openUrl(mailUrl());
}

void wdgChat::saveChatToFile()
{
    if (messageCount() == 0)
        return;
    const QString path =
        prompts().getSaveFileName(this, tr("Salva la chat su file"), QStringLiteral("./"), tr("File di testo (*.txt)"));
    if (path.isEmpty())
        return;
    // QSaveFile replaces the target only on commit(), so a failed or short write leaves an
    // existing file as it was. The error text is read before cancelWriting() discards the
    // temporary file.
    QSaveFile file(path);
    const QByteArray data = conversationText().toUtf8();
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    if (!ok) {
        const QString reason = file.errorString();
        file.cancelWriting();
        prompts().warning(this, tr("Salva la chat su file"),
                          tr("Impossibile salvare la chat in %1: %2").arg(path, reason));
    }
}

void wdgChat::onChatMsgSizeChanged(QSize size)
{
    auto *bubble = qobject_cast<wdgChatMsg *>(sender());
    // A sender that is not in `m_bubbles` gets a null item and is ignored. Width 0 leaves the
    // width to the list, and the item's height follows the bubble.
    if (QListWidgetItem *item = m_bubbles.value(bubble))
        item->setSizeHint(QSize(0, size.height()));
}

void wdgChat::startDisplayedTimer()
{
    if (hasFocus())
        m_displayedTimer.start();
}

void wdgChat::showEvent(QShowEvent *event)
{
    // A detached window is sized and placed only on its first show, not each time it reappears.
    if (m_sizeOnShow && isWindow()) {
        m_sizeOnShow = false;
        resize(openingSize());
        OwnedWindow::place(this);
    }
    // A hidden conversation builds no bubbles, so the messages stored meanwhile get theirs here.
    createPendingBubbles();
    if (!m_displayedTimer.isActive())
        startDisplayedTimer();
    event->accept();
}

void wdgChat::hideEvent(QHideEvent *event)
{
    m_displayedTimer.stop();
    event->accept();
}

void wdgChat::enterEvent(QEvent *event)
{
    if (!m_displayedTimer.isActive())
        startDisplayedTimer();
    event->accept();
}

void wdgChat::leaveEvent(QEvent *event)
{
    m_displayedTimer.stop();
    event->accept();
}

void wdgChat::closeEvent(QCloseEvent *event)
{
    // The close is refused: the widget is hidden and asks to be toggled the other way, so closing
    // a detached window asks to be docked again and the owner decides.
    setWindowState(windowState() & ~Qt::WindowActive);
    hide();
    emit sigDetachRequested(!m_detached);
    event->ignore();
}
