/*
 * Keeps the stacked widget of call lines in step with the call model. Each model signal opens,
 * updates, renumbers or closes a ringing, active or held line widget, and maps keyed by line id
 * tell which widget shows which line. The stack holds up to MaxShownLines widgets. Ringing calls
 * beyond that wait in waiting and waitingOrder, counted on the last line button, and a single-shot
 * timer promotes them in arrival order once a place frees. Widget and balloon clicks go to the
 * call controller, and the line buttons are restyled through their status and current properties
 * after every stack change.
 */
#include "calllines.h"

#include "base/globallogger.h"
#include "calls/callcontroller.h"
#include "calls/phoneevents.h"
#include "phone/callphones.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"
#include "widgets/balloonboard.h"
#include "widgets/customlineedit.h"
#include "widgets/lineroom.h"
#include "widgets/wdgactiveline.h"
#include "widgets/wdgballoonmessage.h"
#include "widgets/wdgbookedline.h"
#include "widgets/wdgincomingcallline.h"
#include "widgets/wdgonholdline.h"

#include <QGridLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>

namespace
{
// The one extra row of a ringing or active line widget (queue, ring group,
// colleague a transferred call comes back from, or another labelled text).
template <typename LineWidget> void showInfoRow(LineWidget *w, const CallLine &line)
{
    // Each setter runs only when the text differs, so repeated model updates of the same line
    // leave the widget alone. Other compares both its label and its text.
    switch (line.info) {
    case CallLine::Info::Queue:
        if (w->getQueueInfo() != line.infoText)
            w->setQueueInfo(line.infoText);
        break;
    case CallLine::Info::Group:
        if (w->getGroupInfo() != line.infoText)
            w->setGroupInfo(line.infoText);
        break;
    case CallLine::Info::ReturnFrom:
        if (w->getXferReturnInfo() != line.infoText)
            w->setXferReturnInfo(line.infoText);
        break;
    case CallLine::Info::Other:
        if (w->getAdditionalInfo() != line.infoText || w->getAdditionalInfoLabel() != line.infoLabel)
            w->setAdditionalInfo(line.infoLabel, line.infoText);
        break;
    case CallLine::Info::None:
        break;
    }
}
} // namespace

CallLines::CallLines(const Widgets &widgets, CallModel &callModel, CallController &callController,
                     PhoneEvents &phoneEvents, const MSettingsStore &settingsStore, const PbxSession &session,
                     const CallPhones &phoneBackends, Host &windowHost, QObject *parent)
    : QObject(parent), ui(widgets), model(callModel), controller(callController), settings(settingsStore),
      phones(phoneBackends), host(windowHost), promotionTimer(this)
{
    setObjectName(QStringLiteral("callLines"));
    promotionTimer.setObjectName(QStringLiteral("ringingPromotionTimer"));
    // Single-shot, and started only when not already running, so several places freed in one burst
    // lead to one promotion pass 200 ms later.
    promotionTimer.setSingleShot(true);
    promotionTimer.setInterval(200);
    connect(&promotionTimer, &QTimer::timeout, this, &CallLines::promoteWaitingRinging);

    // These five model signals drive every widget change below; announcements drive the balloons.
    connect(&callModel, &CallModel::lineOpened, this, &CallLines::onLineOpened);
    connect(&callModel, &CallModel::lineChanged, this, &CallLines::onLineChanged);
    connect(&callModel, &CallModel::lineClosed, this, &CallLines::onLineClosed);
    connect(&callModel, &CallModel::lineRenumbered, this, &CallLines::onLineRenumbered);
    connect(&callModel, &CallModel::ringingAnnounced, this, &CallLines::displayIncomingCallBalloon);
    connect(&callModel, &CallModel::returnAnnounced, this, &CallLines::onReturnAnnounced);
    connect(&callModel, &CallModel::announcementDismissed, this, &CallLines::hideBaloon);
    // The engine's call timers and microphone levels, shown by the active
    // widget (the duration also by the held one).
    connect(&phoneEvents, &PhoneEvents::callDuration, this, &CallLines::showCallDuration);
    connect(&phoneEvents, &PhoneEvents::outgoingPeakLevel, this, &CallLines::showOutgoingPeakLevel);
    // The line buttons show their lines; the stack's current line is
    // restyled on the buttons after the change is done; the keypad's digits
    // typed in the number field reach the line in conversation.
    for (QPushButton *button : ui.lineButtons) {
        // The button's index is read at click time, so button i shows stack widget i.
        connect(button, &QPushButton::clicked, this, [this, button] { showPosition(ui.lineButtons.indexOf(button)); });
    }
    if (ui.vLineLayout)
        connect(ui.vLineLayout, &QStackedWidget::currentChanged, this, &CallLines::onLineStatusChanged,
                Qt::QueuedConnection);
    if (ui.edtCallerNumber) {
        // Digits clicked in the number field go to the controller, which owns the calls they are
        // meant for.
        connect(ui.edtCallerNumber, &CustomLineEdit::sigDigitClicked, this,
                [this](const QString &digit) { controller.digitClicked(digit); });
        // A line looked at with its button: typing goes on in the number field.
        ui.edtCallerNumber->keepTypingAfterClicksOn({ui.lineButtons.cbegin(), ui.lineButtons.cend()});
    }
    // The session decides whether dialling from the window is allowed; ending it always disables
    // dialling.
    connect(&session, &PbxSession::started, this, &CallLines::onSessionStarted);
    connect(&session, &PbxSession::ended, this, &CallLines::onSessionEnded);
    // The form gives the buttons the look of no line, the first one current:
    // at the start none is styled again.
    updateLinesButtonStatus();
}

CallLines::~CallLines() = default;

void CallLines::showPosition(int position)
{
    // A position outside the stack falls back to the first widget. An empty stack is left as it
    // is.
    if (ui.vLineLayout && ui.vLineLayout->count() > 0)
        ui.vLineLayout->setCurrentIndex(position >= 0 && position < ui.vLineLayout->count() ? position : 0);
}

void CallLines::keepRoomForLines()
{
    // Works only when the stack sits directly in a grid layout; otherwise there is nothing to
    // size.
    auto *grid = ui.wdgLines ? qobject_cast<QGridLayout *>(ui.wdgLines->layout()) : nullptr;
    const int index = grid && ui.vLineLayout ? grid->indexOf(ui.vLineLayout) : -1;
    if (index < 0)
        return;
    // The widest lines of the mode, in conversation and ringing, worked out
    // from their fonts in the window's style and their fixed parts.
    const int width = LineRoom::widestIn(
        ui.vLineLayout, {ActiveLine::widestParts(model.mode()), RingingLine::widestParts(model.mode())});
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // The spacer is made once and owned by the grid. It goes in a new last row spanning the
    // stack's columns, and later calls only resize it.
    if (!lineRoom) {
        // A row of no height under the stack, in its column.
        lineRoom = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->addItem(lineRoom, grid->rowCount(), column, 1, columnSpan);
    } else {
        lineRoom->changeSize(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    // Without invalidate, the grid would keep the size it worked out before the spacer changed.
    grid->invalidate();
}

int CallLines::keptLineRoom() const
{
    // Zero until keepRoomForLines has placed the spacer.
    return lineRoom ? lineRoom->sizeHint().width() : 0;
}

void CallLines::showCallDuration(qint64 lineId, int seconds)
{
    // Either widget may be missing, and the held one shows the duration too.
    if (ActiveLine *a = activeLinesMap.value(lineId))
        a->updateCallDuration(seconds);
    if (HeldLine *h = onHoldLinesMap.value(lineId))
        h->updateCallDuration(seconds);
}

void CallLines::showOutgoingPeakLevel(qint64 lineId, int level)
{
    if (ActiveLine *a = activeLinesMap.value(lineId))
        a->updateOutgoingPeakLevel(level);
}

bool CallLines::phoneApi() const
{
    // True only in desk-phone mode with the driver present, so the desk-phone look is never used
    // in other modes.
    return model.mode() == MSETTINGS::AppModeDeskPhone && phones.deskPhone();
}

// ---------------------------------------------------------------- the stack

int CallLines::takeOutOfStack(QWidget *w)
{
    // Returns the index the widget had, or -1 if it was not in the stack.
    if (!ui.vLineLayout)
        return -1;
    const int i = ui.vLineLayout->indexOf(w);
    if (i < 0)
        return -1;
    const int c = ui.vLineLayout->currentIndex();
    ui.vLineLayout->removeWidget(w);
    // Keeps the same widget current when an earlier one goes. For example, with current 2,
    // removing index 1 moves current to 1. Removing the current widget itself makes the one before
    // it current.
    if (c >= i && ui.vLineLayout->count() > 0)
        ui.vLineLayout->setCurrentIndex(qMax(0, c - 1));
    updateLinesButtonStatus();
    // A place has been freed, so a waiting ringing call may now get it.
    schedulePromotion();
    return i;
}

// Brings a widget to the front at its old index. A widget that was not in the stack is appended
// and not made current.
void CallLines::activateLineWdg(QWidget *w)
{
    if (!ui.vLineLayout)
        return;
    const int i = takeOutOfStack(w);
    if (i >= 0) {
        ui.vLineLayout->insertWidget(i, w);
        ui.vLineLayout->setCurrentIndex(i);
    } else {
        ui.vLineLayout->addWidget(w);
    }
    updateLinesButtonStatus();
}

int CallLines::removeLineWdg(QWidget *w)
{
    return takeOutOfStack(w);
}

void CallLines::addLineWdg(QWidget *w, int index)
{
    if (!ui.vLineLayout || !w)
        return;
    // An index outside 0 to count appends the widget; either way it becomes current.
    if (index < 0 || index > ui.vLineLayout->count())
        index = ui.vLineLayout->count();
    ui.vLineLayout->insertWidget(index, w);
    ui.vLineLayout->setCurrentIndex(index);
    updateLinesButtonStatus();
}

void CallLines::dropWidget(QWidget *w)
{
    if (!w)
        return;
    // Hidden first so it is not drawn while it leaves the stack.
    w->hide();
    takeOutOfStack(w);
    w->setParent(nullptr);
    // Deferred deletion: a drop can run inside one of the widget's own signals, such as its
    // error-display timer.
    w->deleteLater();
}

void CallLines::updateLinesButtonStatus()
{
    const int current = ui.vLineLayout ? ui.vLineLayout->currentIndex() : -1;
    // Button i stands for stack index i. With no current widget, or one beyond the buttons, the
    // first button is marked current.
    const int currentButton = (current < 0 || current >= ui.lineButtons.size()) ? 0 : current;
    for (int i = 0; i < ui.lineButtons.size(); ++i) {
        QPushButton *button = ui.lineButtons.at(i);
        QString status;
        // A button with no widget behind it gets an empty status.
        QWidget *w = (ui.vLineLayout && i < ui.vLineLayout->count()) ? ui.vLineLayout->widget(i) : nullptr;
        if (auto *active = qobject_cast<ActiveLine *>(w)) {
            // Values 0 to 3 pick the style names below; any other value styles the button as
            // error.
            switch (active->getCallStatus()) {
            case 0:
                status = QStringLiteral("starting");
                break;
            case 1:
                status = QStringLiteral("inprogress");
                break;
            case 2:
                status = QStringLiteral("transfer");
                break;
            case 3:
                status = QStringLiteral("finished");
                break;
            default:
                status = QStringLiteral("error");
                break;
            }
        } else if (auto *ringing = qobject_cast<RingingLine *>(w)) {
            // Lit only while the blink timer runs and the widget is highlighted, so the button
            // alternates between ringing1 and ringing0 with each sigBlinking.
            const bool lit = ringing->blinkTimer()->isActive() &&
                             ringing->property("status").toString() == QLatin1String("highlighted");
            status = lit ? QStringLiteral("ringing1") : QStringLiteral("ringing0");
        } else if (qobject_cast<wdgOnHoldLine *>(w)) {
            status = QStringLiteral("onhold");
        } else if (qobject_cast<wdgBookedLine *>(w)) {
            status = QStringLiteral("booking");
        }
        const QString currentText = i == currentButton ? QStringLiteral("1") : QStringLiteral("0");
        // Only a button whose state changed is styled again: the work of an
        // event does not grow with the lines shown.
        if (button->property("status").toString() == status && button->property("current").toString() == currentText &&
            button->property("status").isValid())
            continue;
        button->setProperty("status", status);
        button->setProperty("current", currentText);
        // Unpolish and polish make the style sheet re-read the changed property selectors.
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    }
}

void CallLines::onLineStatusChanged()
{
    updateLinesButtonStatus();
}

void CallLines::showWaitingCount()
{
    if (ui.lineButtons.isEmpty())
        return;
    QPushButton *last = ui.lineButtons.last();
    const int count = waitingRingingCount();
    const QString number = QString::number(ui.lineButtons.size());
    // For example, with 4 buttons and 2 calls waiting, the last button reads "4+" and its tooltip
    // uses the plural form for 2. With none waiting, it is back to "4" with no tooltip.
    const QString text = count > 0 ? number + QLatin1Char('+') : number;
    if (last->text() != text)
        last->setText(text);
    last->setToolTip(count > 0 ? tr("Altre %n chiamate in arrivo", nullptr, count) : QString());
}

bool CallLines::stackFull() const
{
    // Without a stack, the stack is never full.
    return ui.vLineLayout && ui.vLineLayout->count() >= MaxShownLines;
}

bool CallLines::dropWaiting(qint64 lineId)
{
    // waiting maps a line to its order key, and waitingOrder maps the order key back to the line,
    // sorted. Both must change together.
    const auto it = waiting.find(lineId);
    if (it == waiting.end())
        return false;
    waitingOrder.erase(it.value());
    waiting.erase(it);
    showWaitingCount();
    return true;
}

void CallLines::schedulePromotion()
{
    // Nothing to do when no call waits, and the timer is not restarted while it runs.
    if (!waiting.isEmpty() && !promotionTimer.isActive())
        promotionTimer.start();
}

void CallLines::promoteWaitingRinging()
{
    while (!waitingOrder.empty() && !stackFull()) {
        // The smallest order key is the earliest waiting call.
        const qint64 lineId = waitingOrder.begin()->second;
        // Taken out of waiting before opening; otherwise openIncomingLineWdg would count it as
        // waiting again and not show it. A line that stopped ringing meanwhile is just dropped.
        dropWaiting(lineId);
        // Its arrival was announced by the count; the line shows it now.
        if (const CallLine *l = model.line(lineId); l && l->isRinging())
            openIncomingLineWdg(*l);
    }
}

// ---------------------------------------------------------------- the model's news

void CallLines::onLineOpened(qint64 id)
{
    const CallLine *l = model.line(id);
    if (!l)
        return;
    // A line can open already in conversation, for example a call placed from the phone.
    if (l->isRinging())
        openIncomingLineWdg(*l);
    else
        openActiveLineWdg(*l);
}

void CallLines::onLineChanged(qint64 id)
{
    const CallLine *l = model.line(id);
    if (!l)
        return;
    if (l->isRinging()) {
        // A waiting call is built from its record when it gets a place.
        if (RingingLine *w = incomingLinesMap.value(id))
            applyRinging(w, *l);
        return;
    }
    ActiveLine *w = activeLinesMap.value(id);
    if (!w)
        return; // not shown yet: its opening builds it
    // makeActive sets the role to 1 for a consultation call and -1 otherwise, so a mismatch means
    // the line changed kind.
    if (w->transferRole() != (l->consultation ? 1 : -1)) {
        // The consultation call of a transfer whose held call is gone is an
        // ordinary call now: its widget is made anew where it was.
        const int position = takeOutOfStack(w);
        activeLinesMap.remove(id);
        shownRecording.remove(id);
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
        // The rebuilt widget takes its large font from the visually-impaired setting.
        ActiveLine *fresh = makeActive(*l, settings.isVisuallyImpaired());
        fresh->setParent(ui.lineParent);
        // A position of -1, when the old widget was not in the stack, appends the new one.
        setupActiveLine(fresh, position);
        applyHold(fresh, *l);
        return;
    }
    applyActive(w, *l);
    applyHold(w, *l);
}

void CallLines::onLineClosed(const CallLine &line)
{
    const qint64 id = line.id;
    if (line.isRinging()) {
        // Covers a call still waiting for a place as well.
        closeWdgIncomingLine(id);
        return;
    }
    // A line that ended in error keeps its widget, which shows the error
    // until its own timer dismisses it.
    closeWdgActiveLine(id, !line.failed);
}

void CallLines::closeWdgActiveLine(qint64 id, bool removeActiveWdg)
{
    // The held widget and the recorded recording state go with the line in every case.
    closeHeldWidget(id);
    shownRecording.remove(id);
    // Removed from the map even when kept, so later model news never reaches the widget that shows
    // the error.
    if (ActiveLine *w = activeLinesMap.take(id)) {
        if (removeActiveWdg)
            dropWidget(w);
        else
            w->show();
    }
    // The number field is cleared on every close of an active line.
    if (ui.edtCallerNumber)
        ui.edtCallerNumber->clear();
}

void CallLines::onLineRenumbered(qint64 oldId, qint64 newId)
{
    // Every record of the old id moves to the new one, so later model news finds the same widgets.
    if (ActiveLine *a = activeLinesMap.take(oldId)) {
        a->setLineId(newId);
        activeLinesMap.insert(newId, a);
    }
    if (shownRecording.contains(oldId))
        shownRecording.insert(newId, shownRecording.take(oldId));
    if (shownHolds.contains(oldId))
        shownHolds.insert(newId, shownHolds.take(oldId));
    if (RingingLine *r = incomingLinesMap.take(oldId)) {
        r->setLineId(newId);
        incomingLinesMap.insert(newId, r);
    }
    if (HeldLine *h = onHoldLinesMap.take(oldId)) {
        h->setLineId(newId);
        onHoldLinesMap.insert(newId, h);
    }
    if (waiting.contains(oldId)) {
        const quint64 order = waiting.take(oldId);
        waiting.insert(newId, order);
        // The call keeps its order key, so renumbering does not cost it its turn.
        waitingOrder[order] = newId;
    }
    // An open balloon of the call answers for the new line: it is shown
    // again under the new id.
    for (Balloon::BalloonType type : {Balloon::IncomingCallBalloon, Balloon::ClickToCallBalloon}) {
        // Balloons are keyed by type and id, so one cannot be rekeyed in place: it is closed and
        // opened again with its message and copied info.
        BalloonWidget *b = balloon(type, oldId);
        // A balloon without incoming-call info is left alone.
        const auto *in = b ? dynamic_cast<const Balloon::IncomingCallBaloonInfo *>(b->balloonInfo()) : nullptr;
        if (!in)
            continue;
        Balloon::IncomingCallBaloonInfo info(*in);
        info.lineId = newId;
        const QString message = b->message();
        ui.balloons->hideBalloon(b->keyPair());
        openBalloon(message, info);
    }
}

void CallLines::onSessionStarted(const SessionRules::SessionStart &session)
{
    if (!SessionRules::sessionFeatures(session).dialFromWindow)
        return;
    ui.btnStartAudioCall->setEnabled(true);
    ui.edtCallerNumber->setEnabled(true);
}

void CallLines::onSessionEnded()
{
    ui.edtCallerNumber->setEnabled(false);
    ui.btnStartAudioCall->setEnabled(false);
}

// ---------------------------------------------------------------- ringing lines

void CallLines::openIncomingLineWdg(const CallLine &line)
{
    const qint64 id = line.id;
    RingingLine *w = incomingLinesMap.value(id);
    // A line already waiting stays waiting even if a place is free, so only the promotion, in
    // arrival order, moves it to the stack.
    if (!w && (stackFull() || waiting.contains(id))) {
        // No place in the stack: the call is counted and shown later.
        if (!waiting.contains(id)) {
            // line.order is the call's arrival key; smaller keys are promoted first.
            waiting.insert(id, line.order);
            waitingOrder.emplace(line.order, id);
        }
        showWaitingCount();
        return;
    }
    if (!w) {
        // Made once per line id; later calls only apply the record.
        w = new RingingLine(ui.lineParent, model.mode(), false);
        incomingLinesMap.insert(id, w);
        // Each blink restyles the line buttons.
        connect(w, &RingingLine::sigBlinking, this, &CallLines::onLineStatusChanged);
        connect(w, &RingingLine::sigAnswerIncomingCall, this,
                [this](qlonglong lineId) { controller.answerIncomingCall(lineId); });
        connect(w, &RingingLine::sigRefuseIncomingCall, this,
                [this](qlonglong lineId) { controller.refuseIncomingCall(lineId); });
        connect(w, &RingingLine::sigIgnoreIncomingCall, this,
                [this](qlonglong lineId) { controller.ignoreIncomingCall(lineId); });
        connect(w, &RingingLine::sigTransferIncomingCall, this,
                [this](qlonglong lineId) { controller.transferIncomingCall(lineId); });
        // Appended behind the current widget, not made current.
        if (ui.vLineLayout)
            ui.vLineLayout->addWidget(w);
        updateLinesButtonStatus();
    }
    applyRinging(w, line);
}

void CallLines::applyRinging(RingingLine *w, const CallLine &line)
{
    // The channels and flags are compared first; the id, name and number are set every time.
    if (w->getCallType() != line.flags)
        w->setCallType(line.flags);
    if (w->getLocalChannel() != line.localChannel)
        w->setLocalChannel(line.localChannel);
    if (w->getRemoteChannel() != line.remoteChannel)
        w->setRemoteChannel(line.remoteChannel);
    showInfoRow(w, line);
    w->setLineId(line.id);
    w->setCallId(line.callId);
    w->setRemoteName(line.shownName);
    w->setRemoteNum(line.remoteNum);
    // Softphone mode skips this. Other modes get the desk-phone look only when phoneApi() is true.
    if (model.mode() != MSETTINGS::AppModeSoftphone)
        w->setMctiMode(phoneApi());
}

void CallLines::closeWdgIncomingLine(qint64 id)
{
    dropWaiting(id);
    if (RingingLine *w = incomingLinesMap.take(id))
        dropWidget(w);
}

// ---------------------------------------------------------------- active and held lines

CallLines::ActiveLine *CallLines::makeActive(const CallLine &line, bool largeFont)
{
    // The status and transfer role are given at construction; applyActive then fills in the rest.
    auto *w = new ActiveLine(model.mode(), host.mobileNumberKnown(), phoneApi(), line.status,
                             line.consultation ? 1 : -1, largeFont);
    applyActive(w, line);
    return w;
}

void CallLines::openActiveLineWdg(const CallLine &line)
{
    const qint64 id = line.id;
    int insertAt = -1;
    // A ringing widget is replaced at its own index; insertAt stays -1 when there was none.
    if (RingingLine *ringing = incomingLinesMap.take(id)) {
        // The ringing line's place goes to the active one.
        insertAt = takeOutOfStack(ringing);
        ringing->setParent(nullptr);
        ringing->deleteLater();
    } else {
        // Not shown yet, so it is removed from waiting; otherwise a later promotion would open a
        // ringing widget for a call already in conversation.
        dropWaiting(id);
    }
    // A second opening of the same line only refreshes it.
    if (ActiveLine *existing = activeLinesMap.value(id)) {
        applyActive(existing, line);
        applyHold(existing, line);
        return;
    }
    ActiveLine *w = makeActive(line, false);
    w->setParent(ui.lineParent);
    setupActiveLine(w, insertAt);
    // setupActiveLine appended the widget without making it current; activateLineWdg puts it back
    // at the same index as the current one.
    if (insertAt < 0)
        activateLineWdg(w);
    applyHold(w, line);
}

void CallLines::applyActive(ActiveLine *w, const CallLine &line)
{
    w->setLineId(line.id);
    w->setCallId(line.callId);
    showInfoRow(w, line);
    w->setRemoteName(line.shownName);
    w->setRemoteNum(line.remoteNum);
    if (w->getLocalChannel() != line.localChannel)
        w->setLocalChannel(line.localChannel);
    if (w->getRemoteChannel() != line.remoteChannel)
        w->setRemoteChannel(line.remoteChannel);

    // A pair of whether recording can be offered and whether it is on.
    const QPair<bool, bool> recording(line.recordingOffered || line.recordingAllowed, line.recording);
    const auto shown = shownRecording.constFind(line.id);
    // A line seen for the first time sets the widget only if recording can be offered. After that,
    // any change in the pair is applied and remembered.
    if (shown == shownRecording.cend() ? recording.first : shown.value() != recording) {
        shownRecording.insert(line.id, recording);
        w->setRecordingStatus(recording.first, recording.second);
    }

    switch (line.status) {
    case CallLine::StatusError:
        // The error is shown once; repeated error updates are ignored.
        if (w->getCallStatus() != CallLine::StatusError)
            w->notifyError(line.errorText);
        break;
    case CallLine::StatusTransfer:
        // A consultation line shows no target.
        if (w->transferRole() != -1) {
            if (w->getCallStatus() != line.status)
                w->setCallStatus(line.status);
        } else {
            // An ordinary line shows the transfer in progress together with its target.
            w->setTransferInProgress(true, line.transferTarget);
        }
        break;
    default:
        if (w->getCallStatus() != line.status)
            w->setCallStatus(line.status);
        break;
    }
}

void CallLines::setupActiveLine(ActiveLine *line, int index)
{
    // Keyed by the widget's own id, which applyActive set from the line.
    activeLinesMap.insert(line->getLineId(), line);
    if (ui.vLineLayout) {
        if (index >= 0) {
            ui.vLineLayout->insertWidget(index, line);
            ui.vLineLayout->setCurrentIndex(index);
        } else {
            ui.vLineLayout->addWidget(line);
        }
    }
    updateLinesButtonStatus();
    // The softphone measures the microphone: its lines show the level.
    line->setPeakLevelEnabled(model.mode() == MSETTINGS::AppModeSoftphone && phones.engine());
    connect(line, &ActiveLine::sigStatusChanged, this, [this, line](int status) {
        updateLinesButtonStatus();
        // What the widget changed itself (a cancelled transfer) is the
        // line's status too.
        const qint64 id = line->getLineId();
        const CallLine *l = model.line(id);
        // Written back only while this widget is still the one listed for an active line, the
        // status is not an error, and the model differs. This keeps a replaced widget from writing
        // and stops the model's own update from echoing back.
        if (l && l->isActive() && activeLinesMap.value(id) == line && status != CallLine::StatusError &&
            l->status != status)
            model.setStatus(id, status);
    });
    connect(line, &ActiveLine::sigErrorDisplayTimerTimeout, this, [this, line] { onErrorCallTimerElapsed(line); });
    connect(line, &ActiveLine::sigHangupCall, this, [this](qlonglong id) { controller.hangupCall(id); });
    connect(line, &ActiveLine::sigRecordCall, this, [this](qlonglong id) { controller.askForRecordCall(id); });
    connect(line, &ActiveLine::sigHoldCall, this, [this](qlonglong id) { controller.askForHoldCall(id); });
    // Transfers and park run after the click has been handled: they may
    // replace the widget that sent them.
    connect(
        line, &ActiveLine::sigAskForParkCall, this, [this](qlonglong id) { controller.askForParkCall(id); },
        Qt::QueuedConnection);
    connect(
        line, &ActiveLine::sigAskForTransferEstablishedCall, this,
        [this](qlonglong id) { controller.requestTransferEstablishedCall(id); }, Qt::QueuedConnection);
    connect(
        line, &ActiveLine::sigAskForUnattendedTransfer, this,
        [this](qlonglong id) { controller.requestUnTransferEstablishedCall(id); }, Qt::QueuedConnection);
    connect(
        line, &ActiveLine::sigCompleteCallTransfer, this, [this] { controller.triggerATransfer(); },
        Qt::QueuedConnection);
    connect(line, &ActiveLine::sigCancelTransferRequested, this,
            [this](qlonglong id, bool hold) { controller.cancelCallTranfer(id, hold); });
    // The guarded pointer lets the lambda read the line id only while the widget still exists.
    QPointer<ActiveLine> sender(line);
    connect(line, &ActiveLine::sigDualRingTriggered, this, [this, sender] {
        if (sender)
            controller.handleFastTransfer(sender->getLineId());
    });
    // The line's timers ask the engine for its duration and microphone level.
    connect(line, &ActiveLine::sigRequesteCallDuration, this, [this](int id) { controller.requestCallDuration(id); });
    connect(line, &ActiveLine::sigRequestOutgoingPeakLevel, this,
            [this](int id) { controller.requestOutgoingPeakLevel(id); });
}

void CallLines::applyHold(ActiveLine *line, const CallLine &l)
{
    const qint64 id = l.id;
    HeldLine *held = onHoldLinesMap.value(id);
    // A different hold count means the line was confirmed on hold again. For example, with 1 shown
    // and 2 in the model, the old held widget is removed and the hidden active widget is put at
    // its place, so the branch below builds a new held widget there.
    if (l.held && held && shownHolds.value(id) != l.holds) {
        // Confirmed on hold again: a new held widget takes the old one's place.
        const int position = removeLineWdg(held);
        onHoldLinesMap.remove(id);
        held->hide();
        held->setParent(nullptr);
        held->deleteLater();
        held = nullptr;
        addLineWdg(line, position);
        line->hide();
    }
    if (l.held && !held) {
        // The held widget takes the active one's place.
        line->hide();
        // The held widget starts from the line's id, call id and remote channel.
        held = new HeldLine(id, l.callId, l.remoteChannel, false);
        held->setLineId(id);
        onHoldLinesMap.insert(id, held);
        shownHolds.insert(id, l.holds);
        connect(held, &HeldLine::sigRetrieveCall, this, [this](qlonglong lineId) { controller.retrieveLine(lineId); });
        // The held widget goes in at the index the active widget left.
        const int position = removeLineWdg(line);
        held->setParent(ui.lineParent);
        addLineWdg(held, position);
        // In softphone mode with an engine, the held line shows the SIP account's user when it has
        // one. Without a phone back-end it shows no name or number.
        if (model.mode() == MSETTINGS::AppModeSoftphone && phones.engine()) {
            const QString user = phones.sipAccountUser();
            if (!user.isEmpty())
                held->setAccountInfo(user);
            held->setRemoteName(l.partyName());
            held->setRemoteNum(l.remoteNum);
        } else if (phoneApi()) {
            held->setRemoteName(l.partyName());
            held->setRemoteNum(l.remoteNum);
        }
        updateLinesButtonStatus();
    } else if (l.held && held) {
        // Name and number are refreshed in softphone mode, even without an engine, or with the
        // desk-phone driver; the channel is refreshed in every case.
        if (model.mode() == MSETTINGS::AppModeSoftphone || phoneApi()) {
            held->setRemoteName(l.partyName());
            held->setRemoteNum(l.remoteNum);
        }
        held->setRemoteChannel(l.remoteChannel);
    } else if (!l.held && held) {
        // Back in conversation: the active widget takes the held one's place.
        onHoldLinesMap.remove(id);
        shownHolds.remove(id);
        const int position = removeLineWdg(held);
        held->hide();
        held->setParent(nullptr);
        held->deleteLater();
        // The active widget may sit anywhere in the stack; it is taken out and put at the held
        // widget's index.
        removeLineWdg(line);
        addLineWdg(line, position);
        line->show();
        updateLinesButtonStatus();
    }
    // Checked after all the branches, so a handed-on call is hidden whether it is held or not.
    if (l.handedOn) {
        // A transfer took the call away.
        line->hide();
        if (held)
            held->hide();
    }
}

void CallLines::closeHeldWidget(qint64 id)
{
    shownHolds.remove(id);
    if (HeldLine *held = onHoldLinesMap.take(id))
        dropWidget(held);
}

void CallLines::onErrorCallTimerElapsed(ActiveLine *w)
{
    // A line that ended in error left the model already; its widget only
    // stayed to show the error. Should it still be listed, the entry goes
    // with it.
    for (auto it = activeLinesMap.begin(); it != activeLinesMap.end();) {
        // Erases every entry that still points at this widget, normally none, since closing the
        // line already took it out.
        if (it.value() == w)
            it = activeLinesMap.erase(it);
        else
            ++it;
    }
    dropWidget(w);
}

// ---------------------------------------------------------------- balloons

void CallLines::displayIncomingCallBalloon(qint64 lineId, const CallAnnouncement &a)
{
    // With popups off, no balloon opens or updates; balloons already open stay.
    if (!settings.isPopupCallEnabled())
        return;
    // A call without a place in the stack, or beyond the balloons shown at
    // once, opens none (an open balloon of the call is still updated).
    const bool open = balloon(Balloon::IncomingCallBalloon, lineId) || balloon(Balloon::ClickToCallBalloon, lineId);
    const bool lineWaits = waiting.contains(lineId) ||
                           (!incomingLinesMap.contains(lineId) && !activeLinesMap.contains(lineId) && stackFull());
    // An open balloon is always updated. Otherwise, for example with MaxCallBalloons call balloons
    // already open, a new call gets none, and neither does a call waiting for a place in the
    // stack.
    if (!open && (lineWaits || openCallBalloons() >= MaxCallBalloons))
        return;
    QString label;
    QString value;
    if (!a.queueName.isEmpty()) {
        label = tr("Coda:");
        value = a.queueName;
    } else if (!a.groupName.isEmpty()) {
        label = tr("Gruppo:");
        value = a.groupName;
    }
    QString name = a.callerName;
    // The five-character prefix is stripped from the name.
    if (name.startsWith(QLatin1String("c2c: ")))
        name = name.mid(5);
    const QString text =
        (name.isEmpty() || name == a.displayNum) ? a.displayNum : QStringLiteral("%1 (%2)").arg(name, a.displayNum);
    Balloon::IncomingCallBaloonInfo info(Balloon::IncomingCallBalloon, lineId, a.remoteNum, name, label, value);
    if (!a.clickToCall) {
        openBalloon(tr("Chiamata in arrivo da:\n%1").arg(text), info);
        return;
    }
    // Any balloon of the line is closed first; the click-to-call balloon opens only when a phone
    // back-end is in use for the mode.
    hideBaloon(lineId);
    const bool phoneBackEnd = phoneApi() || (model.mode() == MSETTINGS::AppModeSoftphone && phones.engine() != nullptr);
    if (!phoneBackEnd)
        return;
    info.type = Balloon::ClickToCallBalloon;
    openBalloon(tr("Click-to-Call verso:\n%1").arg(text), info);
}

void CallLines::onReturnAnnounced(qint64 lineId, const QString &from)
{
    // A call that comes back without saying from whom (a parked call
    // ringing back) gets no caption.
    if (from.trimmed().isEmpty())
        return;
    // Only an open incoming-call balloon of the line gets the caption; without one, nothing
    // happens.
    BalloonWidget *b = balloon(Balloon::IncomingCallBalloon, lineId);
    const auto *in = b ? dynamic_cast<const Balloon::IncomingCallBaloonInfo *>(b->balloonInfo()) : nullptr;
    if (!in)
        return;
    Balloon::IncomingCallBaloonInfo info(*in);
    info.additionalLabel = tr("Ritorno da:");
    info.additionalInfo = from;
    // Updated in place, so the balloon keeps its key and its connections.
    b->updateBalloonInfo(info);
}

CallLines::BalloonWidget *CallLines::openBalloon(const QString &message, const Balloon::IncomingCallBaloonInfo &info)
{
    if (!ui.balloons)
        return nullptr;
    BalloonWidget *b = ui.balloons->openBalloon(message, info, model.mode(), phoneApi());
    if (!b)
        return nullptr; // the open balloon of the call got the new data
    // Connections are made only for a newly made balloon, so a reused one never gets its signals
    // twice.
    connect(b, &BalloonWidget::sigAnswerAudioCallSelected, this,
            [this](qlonglong id) { controller.answerIncomingCall(id); });
    connect(b, &BalloonWidget::sigRefuseCallSelected, this,
            [this](qlonglong id) { controller.refuseIncomingCall(id); });
    connect(b, &BalloonWidget::sigIgnoreCallSelected, this,
            [this](qlonglong id) { controller.ignoreIncomingCall(id); });
    connect(b, &BalloonWidget::sigTransferIncomingCall, this,
            [this](qlonglong id) { controller.transferIncomingCall(id); });
    return b;
}

int CallLines::openCallBalloons() const
{
    if (!ui.balloons)
        return 0;
    int open = 0;
    // Only incoming-call and click-to-call balloons count toward MaxCallBalloons.
    for (auto it = ui.balloons->balloonsMap().cbegin(); it != ui.balloons->balloonsMap().cend(); ++it) {
        if (it.key().first == Balloon::IncomingCallBalloon || it.key().first == Balloon::ClickToCallBalloon)
            ++open;
    }
    return open;
}

CallLines::BalloonWidget *CallLines::balloon(Balloon::BalloonType type, qint64 lineId) const
{
    // Balloons are keyed by type and the line id as a decimal string.
    return ui.balloons ? ui.balloons->balloonsMap().value(Balloon::KeyPair(type, QString::number(lineId))) : nullptr;
}

int CallLines::balloonCount() const
{
    // Counts balloons of every type, not only call ones.
    return ui.balloons ? ui.balloons->balloonsMap().size() : 0;
}

void CallLines::hideBaloon(qint64 lineId)
{
    if (!ui.balloons)
        return;
    // Both call balloon kinds of the line are closed; a kind that is not open is simply not found.
    for (Balloon::BalloonType type : {Balloon::IncomingCallBalloon, Balloon::ClickToCallBalloon})
        ui.balloons->hideBalloon(Balloon::KeyPair(type, QString::number(lineId)));
}
