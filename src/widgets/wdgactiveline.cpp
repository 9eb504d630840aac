/*
 * Builds and drives the panel of one call. The constructor shapes the form, disables and hides
 * every button, wires the timers and buttons to slots that mostly just emit signals carrying
 * m_lineId, and ends by calling setCallStatus with the first status. setCallStatus decides which
 * buttons are enabled: resetButtonsStatus enables what the mode allows, the status narrows that, a
 * consultation line (transfer role 1) overrides it, and then only enabled buttons are shown. The
 * duration and peak-level timers only ask by signal; the answers come back through
 * updateCallDuration and updateOutgoingPeakLevel. An error keeps its text until it is dismissed by
 * the button or by the single-shot error timer.
 */
#include "wdgactiveline.h"
#include "inforowlayout.h"
#include "linerowlayout.h"

#include "base/globallogger.h"
#include "linewidgetstyle.h"
#include "peerlabel.h"
#include "ui_wdgactiveline.h"

#include <QFocusEvent>
#include <QMouseEvent>

wdgActiveLine::wdgActiveLine(MSETTINGS::AppMode mode, bool mobileForwarding, bool phoneApi, int firstStatus,
                             int transferRole, bool largeFont, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(new Ui::wdgActiveLine), m_mode(mode), m_callDurationTimer(this),
      m_errorDisplayTimer(this), m_peakLevelTimer(this), m_phoneApi(phoneApi), m_mobileForwarding(mobileForwarding),
      m_largeFont(largeFont), m_transferRole(transferRole)
{
    ui->setupUi(this);
    LineStyle::applyFixedParts(this);
    LineStyle::boundPartyTexts(this);
    // The state names the transfer's target: that part never widens the
    // line (it takes the room the party's texts leave), the line's own
    // states always read whole.
    PeerLabel::bound(ui->lblCallStatus);
    PeerLabel::keepRoomFor(ui->lblCallStatus, stateTexts());
    InfoRowLayout::replaceRow(ui->gridLayout_2, 1, ui->lblQueueText, ui->lblQueueInfo);
    LineRowLayout::install(this);

    // Only the softphone takes the first status as given. A driven desk phone keeps only
    // "starting" and otherwise begins in progress, and CTI or an undriven desk phone always begins
    // in progress: a driven desk phone given StatusTransfer starts as StatusInProgress.
    int status = StatusInProgress;
    if (m_mode == MSETTINGS::AppModeSoftphone)
        status = firstStatus;
    else if (m_mode == MSETTINGS::AppModeDeskPhone && m_phoneApi)
        status = firstStatus == StatusStarting ? StatusStarting : StatusInProgress;

    ui->btnCancelTransfer->setToolTip(tr("Annulla trasferimento della chiamata"));
    ui->lblAccountInfo->clear();
    ui->lblAccountInfo->hide();
    ui->lblQueueText->hide();
    // The designer's placeholder texts are cleared, so nothing shows until the setters fill the
    // labels.
    for (QLabel *l : {ui->lblQueueInfo, ui->lblCallTimer, ui->lblSpeaker, ui->lblNum, ui->lblCompany})
        l->clear();
    // m_peakLevelEnabled is still false here, so the level bar starts hidden until
    // setPeakLevelEnabled allows it.
    ui->barPeakLevel->setVisible(m_peakLevelEnabled);
    // Every button starts disabled and hidden; the setCallStatus call at the end of the
    // constructor decides which of them appear.
    for (QPushButton *b : allButtons()) {
        b->setEnabled(false);
        b->hide();
    }
    // The recording button is checkable so that its icon can follow the checked state: the Off
    // file shows while unchecked and the On file while checked.
    ui->btnRec->setCheckable(true);
    ui->btnRec->setChecked(false);
    QIcon rec;
    rec.addFile(QStringLiteral(":/images/RecActiveCall_off.png"), QSize(), QIcon::Normal, QIcon::Off);
    rec.addFile(QStringLiteral(":/images/RecActiveCall.png"), QSize(), QIcon::Normal, QIcon::On);
    ui->btnRec->setIcon(rec);

    m_callDurationTimer.setObjectName(QStringLiteral("callDurationTimer"));
    // The call timer asks for the duration once a second; the level bar asks for a new value every
    // 100 ms.
    m_callDurationTimer.setInterval(1000);
    m_peakLevelTimer.setObjectName(QStringLiteral("peakLevelTimer"));
    m_peakLevelTimer.setInterval(100);
    m_errorDisplayTimer.setObjectName(QStringLiteral("errorDisplayTimer"));
    // Single-shot: it fires once, ErrorDisplayMs after notifyError, and dismissLineInError then
    // reports the failed line.
    m_errorDisplayTimer.setInterval(ErrorDisplayMs);
    m_errorDisplayTimer.setSingleShot(true);
    connect(&m_callDurationTimer, &QTimer::timeout, this, &wdgActiveLine::requestCallDuration);
    connect(&m_peakLevelTimer, &QTimer::timeout, this, &wdgActiveLine::requestOutgoingPeakLevel);
    connect(&m_errorDisplayTimer, &QTimer::timeout, this, &wdgActiveLine::dismissLineInError);
    connect(ui->btnHangup, &QPushButton::clicked, this, &wdgActiveLine::hangupCall);
    connect(ui->btnHold, &QPushButton::clicked, this, &wdgActiveLine::holdCall);
    connect(ui->btnTransfer, &QPushButton::clicked, this, &wdgActiveLine::askForTransferCall);
    connect(ui->btnUnattendTransfer, &QPushButton::clicked, this, &wdgActiveLine::askForUnattendedTransferCall);
    connect(ui->btnParkCall, &QPushButton::clicked, this, &wdgActiveLine::askForParkCall);
    connect(ui->btnRec, &QPushButton::clicked, this, &wdgActiveLine::recordCall);
    connect(ui->btnDualRing, &QPushButton::clicked, this, &wdgActiveLine::sigDualRingTriggered);
    connect(ui->btnCancelTransfer, &QPushButton::clicked, this, &wdgActiveLine::cancelTransfer);
    connect(ui->btnDismiss, &QPushButton::clicked, this, &wdgActiveLine::dismissLineInError);

    // This runs last because it may start the duration and peak timers, which have to be
    // configured first.
    setCallStatus(status);
}

wdgActiveLine::~wdgActiveLine()
{
    // Each timer is disconnected before it is stopped, so no timeout reaches this widget's slots
    // while its members are being destroyed.
    for (QTimer *t : {&m_callDurationTimer, &m_peakLevelTimer, &m_errorDisplayTimer}) {
        t->disconnect();
        t->stop();
    }
}

QStringList wdgActiveLine::stateTexts()
{
    // These texts must match the ones setCallStatus writes, because keepRoomFor reserves width for
    // each of them. The transfer text that names a target is not in the list.
    return {tr("Avvio chiamata..."), tr("Chiamata in corso"), tr("Trasferimento in corso"), tr("Chiamata terminata")};
}

QString wdgActiveLine::queueCaption()
{
    return tr("Coda:");
}

LineRoom::Parts wdgActiveLine::widestParts(MSETTINGS::AppMode mode)
{
    LineRoom::Parts parts;
    // In conversation (resetButtonsStatus, setCallStatus): the softphone and
    // the driven desk phone offer the transfers, park, hold, recording,
    // hang-up and the mobile number (the cancel button shows only in a
    // transfer, with fewer others); CTI only hangs up.
    parts.buttons = mode == MSETTINGS::AppModeSoftphone || mode == MSETTINGS::AppModeDeskPhone ? 7 : 1;
    parts.peakLevel = mode == MSETTINGS::AppModeSoftphone;
    parts.states = stateTexts();
    // The captions must equal the ones passed by setQueueInfo, setGroupInfo and setXferReturnInfo,
    // or the reserved room would not fit the row as it is shown.
    parts.captions = QStringList{queueCaption(), tr("Gruppo:"), tr("Ritorno da:")};
    return parts;
}

QList<QPushButton *> wdgActiveLine::callButtons() const
{
    // Lists every button that acts on the call. btnDismiss is kept apart so that the error state
    // can leave it as the only enabled button.
    return {ui->btnUnattendTransfer, ui->btnCancelTransfer, ui->btnTransfer, ui->btnParkCall, ui->btnHold, ui->btnRec,
            ui->btnHangup,           ui->btnDualRing};
}

QList<QPushButton *> wdgActiveLine::allButtons() const
{
    return callButtons() << ui->btnDismiss;
}

// Gives each mode's full set of call buttons. CTI gets only hang-up, and a desk phone without the
// phone API gets hang-up and the unattended transfer. The softphone and the driven desk phone get
// all call buttons, with dual ring only when mobile forwarding is available. Dismiss is always off
// here.
void wdgActiveLine::resetButtonsStatus()
{
    for (QPushButton *b : allButtons())
        b->setEnabled(false);
    ui->btnHangup->setEnabled(true);
    if (m_mode == MSETTINGS::AppModeSoftphone) {
        for (QPushButton *b : {ui->btnHold, ui->btnRec, ui->btnHangup, ui->btnCancelTransfer, ui->btnTransfer,
                               ui->btnUnattendTransfer, ui->btnParkCall})
            b->setEnabled(true);
        ui->btnDualRing->setEnabled(m_mobileForwarding);
    } else if (m_mode == MSETTINGS::AppModeDeskPhone) {
        ui->btnUnattendTransfer->setEnabled(true);
        if (m_phoneApi) {
            for (QPushButton *b : {ui->btnHold, ui->btnRec, ui->btnTransfer, ui->btnCancelTransfer, ui->btnParkCall})
                b->setEnabled(true);
            ui->btnDualRing->setEnabled(m_mobileForwarding);
        }
    }
}

void wdgActiveLine::setStatusProperty(const char *value)
{
    setProperty("status", QString::fromLatin1(value));
    // Re-applying the same style sheet makes Qt evaluate the selectors against the changed
    // "status" property again. Without it, the look would stay as it was before.
    setStyleSheet(styleSheet());
}

// Every caller goes through here, so button states are always recomputed from scratch and never
// depend on the previous status. The lblCallStatus text is left alone for an error, which keeps
// the text notifyError wrote.
void wdgActiveLine::setCallStatus(int status)
{
    m_status = status;
    resetButtonsStatus();
    const auto disableCallButtons = [this] {
        for (QPushButton *b : callButtons())
            b->setEnabled(false);
    };
    switch (status) {
    case StatusError:
        disableCallButtons();
        ui->btnDismiss->setEnabled(true);
        setStatusProperty("finished");
        break;
    case StatusStarting:
        ui->lblCallStatus->setText(tr("Avvio chiamata..."));
        disableCallButtons();
        ui->btnHangup->setEnabled(true);
        setStatusProperty("starting");
        break;
    case StatusInProgress:
        ui->lblCallStatus->setText(tr("Chiamata in corso"));
        // Recording needs both the mode's permission, from resetButtonsStatus, and the permission
        // reported by setRecordingStatus.
        ui->btnRec->setEnabled(ui->btnRec->isEnabled() && m_recordingAllowed);
        ui->btnHangup->setEnabled(true);
        ui->btnCancelTransfer->setEnabled(false);
        setStatusProperty("normal");
        break;
    case StatusTransfer: {
        ui->lblCallStatus->setText(m_transferTarget.isEmpty()
                                       ? tr("Trasferimento in corso")
                                       : tr("Trasferimento a %1 in corso").arg(m_transferTarget));
        // Read before disableCallButtons: resetButtonsStatus enabled cancel only in modes that can
        // cancel, so CTI, which never enables it, keeps it hidden during a transfer.
        const bool cancel = ui->btnCancelTransfer->isEnabled();
        disableCallButtons();
        ui->btnHangup->setEnabled(true);
        ui->btnCancelTransfer->setEnabled(cancel);
        setStatusProperty("transfer");
        break;
    }
    case StatusEnded:
        ui->lblCallStatus->setText(tr("Chiamata terminata"));
        disableCallButtons();
        setStatusProperty("finished");
        break;
    default:
        ui->lblCallStatus->clear();
        disableCallButtons();
        setStatusProperty("normal");
        break;
    }

    // The duration timer is not restarted when it already runs, so going from transfer back to in
    // progress keeps its one-second rhythm. Only an ended call stops both timers; the other
    // statuses leave them as they are.
    if (status == StatusInProgress) {
        if (!m_callDurationTimer.isActive())
            m_callDurationTimer.start();
        setPeakLevelDisplayed(true);
    } else if (status == StatusEnded) {
        m_callDurationTimer.stop();
        m_peakLevelTimer.stop();
        ui->barPeakLevel->hide();
    }

    // A consultation line loses every call button, hang-up included. A line the program controls
    // then gets back only transfer and cancel while the call is starting or in progress, so CTI's
    // consultation line shows no call buttons at all.
    if (m_transferRole == 1) {
        disableCallButtons();
        const bool control =
            m_mode == MSETTINGS::AppModeSoftphone || (m_mode == MSETTINGS::AppModeDeskPhone && m_phoneApi);
        if (control && (status == StatusInProgress || status == StatusStarting)) {
            ui->btnTransfer->setEnabled(true);
            ui->btnTransfer->setToolTip(status == StatusInProgress ? tr("Completa trasferimento")
                                                                   : tr("Converti in trasferimento senza offerta"));
            ui->btnCancelTransfer->setEnabled(true);
        }
    }

    // A disabled button is also hidden, so it takes no room in the row.
    for (QPushButton *b : allButtons())
        b->setVisible(b->isEnabled());
    // The recording button is unchecked whenever it cannot be used, so its icon never shows
    // recording on a button that is off.
    if (!ui->btnRec->isEnabled())
        ui->btnRec->setChecked(false);
    emit sigStatusChanged(status);
}

void wdgActiveLine::setRemoteNum(QString number)
{
    m_remoteNum = number;
    const QString shown = LineStyle::shownNumber(number);
    ui->lblNum->setText(shown);
    // Until a name arrives, the shown number also serves as the name; the header's getRemoteName
    // then gives an empty name.
    if (m_remoteName.isEmpty())
        setRemoteName(shown);
}

void wdgActiveLine::setRemoteName(QString name)
{
    m_remoteName = name;
    ui->lblSpeaker->setText(name);
    // lblPic shows the initial of the name as LineStyle::initialOf derives it.
    ui->lblPic->setText(LineStyle::initialOf(name));
}

QString wdgActiveLine::getRemoteName() const
{
    return LineStyle::partyName(m_remoteName, m_remoteNum);
}

void wdgActiveLine::setQueueInfo(QString info)
{
    setAdditionalInfo(queueCaption(), info);
}

void wdgActiveLine::setGroupInfo(QString info)
{
    setAdditionalInfo(tr("Gruppo:"), info);
}

void wdgActiveLine::setXferReturnInfo(QString info)
{
    setAdditionalInfo(tr("Ritorno da:"), info);
}

void wdgActiveLine::setAdditionalInfo(QString label, QString info)
{
    // Blank info is ignored and leaves the previous row in place. The flags compare the caption
    // with the three known captions, so any other caption clears all three. For example,
    // setAdditionalInfo("Note:", "x") makes getQueueInfo empty, getAdditionalInfo "x" and
    // getAdditionalInfoLabel "Note:".
    info = info.trimmed();
    if (info.isEmpty())
        return;
    ui->lblQueueText->setText(label);
    ui->lblQueueInfo->setText(info);
    ui->lblQueueText->show();
    // The comparison works only because the setters and these checks go through the same tr()
    // texts.
    m_isQueueInfo = label == queueCaption();
    m_isGroupInfo = label == tr("Gruppo:");
    m_isXferReturnInfo = label == tr("Ritorno da:");
}

QString wdgActiveLine::getQueueInfo() const
{
    return m_isQueueInfo ? ui->lblQueueInfo->text() : QString();
}

QString wdgActiveLine::getGroupInfo() const
{
    return m_isGroupInfo ? ui->lblQueueInfo->text() : QString();
}

QString wdgActiveLine::getXferReturnInfo() const
{
    return m_isXferReturnInfo ? ui->lblQueueInfo->text() : QString();
}

QString wdgActiveLine::getAdditionalInfo() const
{
    return (m_isQueueInfo || m_isGroupInfo || m_isXferReturnInfo) ? QString() : ui->lblQueueInfo->text();
}

QString wdgActiveLine::getAdditionalInfoLabel() const
{
    return (m_isQueueInfo || m_isGroupInfo || m_isXferReturnInfo) ? QString() : ui->lblQueueText->text();
}

void wdgActiveLine::setLocalChannel(QString channel)
{
    // An empty channel keeps the one already known.
    if (!channel.isEmpty())
        m_localChannel = channel;
}

void wdgActiveLine::setRemoteChannel(QString channel)
{
    if (!channel.isEmpty())
        m_remoteChannel = channel;
}

void wdgActiveLine::setPeakLevelDisplayed(bool show)
{
    // The level shows only when it is both asked for and enabled. In every other case its timer
    // stops as well, so no level requests are sent.
    if (show && m_peakLevelEnabled) {
        m_peakLevelTimer.start();
        ui->barPeakLevel->show();
    } else {
        m_peakLevelTimer.stop();
        ui->barPeakLevel->hide();
    }
}

void wdgActiveLine::setPeakLevelEnabled(bool enabled)
{
    m_peakLevelEnabled = enabled;
    // Enabling the level shows it only in progress; during a transfer it waits for the next
    // StatusInProgress.
    setPeakLevelDisplayed(enabled && m_status == StatusInProgress);
}

QString wdgActiveLine::durationText(qint64 seconds)
{
    // Negative values read as zero. Each field is padded to two digits and the hours are never
    // wrapped: 3725 gives 01:02:05, 90000 gives 25:00:00, and 360000 gives 100:00:00.
    if (seconds < 0)
        seconds = 0;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

void wdgActiveLine::updateCallDuration(int seconds)
{
    ui->lblCallTimer->setText(durationText(seconds));
}

void wdgActiveLine::updateOutgoingPeakLevel(int level)
{
    ui->barPeakLevel->setValue(level);
}

void wdgActiveLine::notifyError(QString text)
{
    // The text is written before setCallStatus(StatusError), which keeps it; the timer then
    // dismisses the line after ErrorDisplayMs unless the dismiss button does it first.
    ui->lblCallStatus->setText(text);
    m_errorDisplayTimer.start();
    setCallStatus(StatusError);
}

void wdgActiveLine::dismissLineInError()
{
    // A timeout or a click that comes after the line has left the error state does nothing, and
    // the line is reported at most once per error.
    if (m_status != StatusError)
        return;
    m_errorDisplayTimer.stop();
    emit sigErrorDisplayTimerTimeout(m_lineId);
}

void wdgActiveLine::setRecordingStatus(bool allowed, bool recording)
{
    m_recordingAllowed = allowed;
    // setCallStatus is run again with the same status so that btnRec's enabled state takes in the
    // new permission; this also emits sigStatusChanged again. The button then shows as checked
    // only while it is enabled.
    setCallStatus(m_status);
    ui->btnRec->setChecked(ui->btnRec->isEnabled() && recording);
}

void wdgActiveLine::recordCall()
{
    // The button's checked state only mirrors what setRecordingStatus reports. A click on an
    // unchecked button checks it, so asked is true; the check is undone at once, and the request
    // goes out with true.
    if (!m_recordingAllowed) {
        // The click has already toggled the button: put it back.
        ui->btnRec->setChecked(!ui->btnRec->isChecked());
        return;
    }
    const bool asked = ui->btnRec->isChecked();
    ui->btnRec->setChecked(!asked);
    emit sigRecordCall(m_lineId, asked);
}

void wdgActiveLine::setTransferInProgress(bool inProgress, QString target)
{
    // Only an ordinary line, role -1, shows a transfer; any other role ignores these reports.
    if (m_transferRole != -1)
        return;
    if (inProgress) {
        m_transferTarget = target;
        setCallStatus(StatusTransfer);
    } else {
        m_transferTarget.clear();
        setCallStatus(StatusInProgress);
    }
}

void wdgActiveLine::cancelTransfer()
{
    // The cancel button asks for a cancel with hold, and cancelTransferWithoutHold asks for one
    // without it. Both return the panel to in progress at once, without waiting for a reply.
    emit sigCancelTransferRequested(m_lineId, true);
    setCallStatus(StatusInProgress);
}

void wdgActiveLine::cancelTransferWithoutHold()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Requested Cancel Transfer on line " << QString::number(m_lineId);
    emit sigCancelTransferRequested(m_lineId, false);
    setCallStatus(StatusInProgress);
}

void wdgActiveLine::hangupCall()
{
    emit sigHangupCall(m_lineId);
}

void wdgActiveLine::holdCall()
{
    emit sigHoldCall(m_lineId);
}

void wdgActiveLine::askForUnattendedTransferCall()
{
    emit sigAskForUnattendedTransfer(m_lineId);
}

void wdgActiveLine::askForParkCall()
{
    emit sigAskForParkCall(m_lineId);
}

void wdgActiveLine::askForTransferCall()
{
    // On a consultation line, the transfer button completes the transfer; setCallStatus gave it
    // the matching tooltip.
    if (m_transferRole == 1)
        emit sigCompleteCallTransfer();
    else
        emit sigAskForTransferEstablishedCall(m_lineId);
}

void wdgActiveLine::requestCallDuration()
{
    emit sigRequesteCallDuration(int(m_lineId));
}

void wdgActiveLine::requestOutgoingPeakLevel()
{
    // Level requests go out only while audio flows, so a timer tick in any other status is
    // dropped.
    if (m_status == StatusInProgress || m_status == StatusTransfer)
        emit sigRequestOutgoingPeakLevel(int(m_lineId));
}

void wdgActiveLine::changeLineLevel(int level)
{
    emit sigChangeLineLevel(int(m_lineId), level);
}

void wdgActiveLine::updateAccessibilityDescription()
{
    // The accessible name combines the call state, the other party and the button's action, so
    // assistive tools read the whole line from one button.
    ui->btnUnattendTransfer->setAccessibleName(ui->lblCallStatus->text() + tr(" con ") + ui->lblSpeaker->text() +
                                               tr("Trasferisci senza offerta"));
}

void wdgActiveLine::focusInEvent(QFocusEvent *event)
{
    updateAccessibilityDescription();
    event->accept();
    // Focus on the panel passes to the unattended transfer button, after its accessible name has
    // been refreshed.
    ui->btnUnattendTransfer->setFocus(Qt::OtherFocusReason);
}

void wdgActiveLine::loadMatcStylesheet()
{
    // The size class depends on the large-font setting and the screen width. A fixed height of
    // zero or less leaves the panel's height as it is.
    const LineStyle::SizeClass sizeClass = LineStyle::sizeClass(m_largeFont, LineStyle::screenWidth());
    const LineStyle::FontSizes sizes = LineStyle::fontSizes(sizeClass);
    const int height = LineStyle::fixedHeight(LineStyle::LineKind::Active, sizeClass);
    if (height > 0)
        setFixedHeight(height);
    // All five sheets get the same font sizes; only the normal sheet is applied here, and the
    // others are kept in their members.
    normalStyleSheet =
        LineStyle::fillSizes(LineStyle::readStyleSheet(QStringLiteral(":/qss/activeLineNormalStyle.qss")), sizes);
    highlightedStyleSheet =
        LineStyle::fillSizes(LineStyle::readStyleSheet(QStringLiteral(":/qss/activeLineHighLightedStyle.qss")), sizes);
    transferStyleSheet =
        LineStyle::fillSizes(LineStyle::readStyleSheet(QStringLiteral(":/qss/activeLineTransfCallStyle.qss")), sizes);
    finishedStyleSheet =
        LineStyle::fillSizes(LineStyle::readStyleSheet(QStringLiteral(":/qss/activeLineFinishedCallStyle.qss")), sizes);
    startingStyleSheet =
        LineStyle::fillSizes(LineStyle::readStyleSheet(QStringLiteral(":/qss/activeLineStartingCallStyle.qss")), sizes);
    setStyleSheet(normalStyleSheet);
}

void wdgActiveLine::paintEvent(QPaintEvent *)
{
    LineStyle::paintStyledBackground(this);
}

void wdgActiveLine::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void wdgActiveLine::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void wdgActiveLine::dragEnterEvent(QDragEnterEvent *event)
{
    QWidget::dragEnterEvent(event);
}

void wdgActiveLine::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
}

void wdgActiveLine::dropEvent(QDropEvent *event)
{
    QWidget::dropEvent(event);
}
