/*
 * Line widget of one ringing incoming call. The constructor builds the form, sets the button
 * icons, clears the labels and starts a repeating timer whose timeouts drive blinkWidget, which
 * flips a "status" property and emits sigBlinking. The buttons reach slots that only emit signals
 * carrying m_lineId and m_remoteNum. One info row is shared by queue, group, return and any other
 * labelled info; three flags record which known caption it last got, so the getters can read the
 * text back by kind. setMctiMode and setCallType prune buttons, and loadMatcStylesheet sets
 * size-dependent height and style.
 */
#include "wdgincomingcallline.h"
#include "inforowlayout.h"
#include "linerowlayout.h"
#include "sharedicons.h"

#include "linewidgetstyle.h"
#include "ui_wdgincomingcallline.h"

#include <QFocusEvent>
#include <QStyle>

namespace
{
// Prefix of a click-to-call caller's name; setRemoteName strips it before taking the initial.
const QString clickToCallPrefix = QStringLiteral("c2c: ");

// Style sheet of the line: %1 is the background, %2 the font size of plain labels, %3 that of the
// status and queue labels, %4 the text colour; the multi-argument arg fills %1 to %4 in numeric
// order.
QString ringingSheet(const QString &gradient, const QString &colour, const LineStyle::FontSizes &sizes)
{
    return QStringLiteral("wdgIncomingCallLine { border: 1px solid black; border-radius: 4px; background: %1; }\n"
                          "QLabel { font-weight: bold; font-size: %2; color: %4; }\n"
                          "#lblCallStatus, #lblQueueInfo { font-style: italic; font-size: %3; color: %4; }\n")
        .arg(gradient, sizes.first, sizes.second, colour);
}
} // namespace

wdgIncomingCallLine::wdgIncomingCallLine(QWidget *parent, MSETTINGS::AppMode mode, bool largeFont,
                                         Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(new Ui::wdgIncomingCallLine), m_mode(mode), m_blinkTimer(this), m_largeFont(largeFont)
{
    ui->setupUi(this);
    LineStyle::applyFixedParts(this);
    ui->lblCallStatus->setText(stateText());
    ui->btnAnswerCall->setIcon(SharedIcons::icon(QStringLiteral(":/images/StartAudioCallBtn.png")));
    ui->btnRefuseCall->setIcon(SharedIcons::icon(QStringLiteral(":/images/HangupActiveCall.png")));
    ui->btnTransferCall->setIcon(SharedIcons::icon(QStringLiteral(":/images/UnattendedTransferActiveCall.png")));
    ui->btnIgnoreCall->setIcon(SharedIcons::icon(QStringLiteral(":/images/InputAudioOff.png")));
    LineStyle::boundPartyTexts(this);
    InfoRowLayout::replaceRow(ui->gridLayout_2, 1, ui->lblQueueText, ui->lblQueueInfo);
    LineRowLayout::install(this);
    ui->lblAccountInfo->clear();
    ui->lblAccountInfo->hide();
    ui->lblQueueText->hide();
    for (QLabel *l : {ui->lblQueueInfo, ui->lblCallTimer, ui->lblSpeaker, ui->lblNum, ui->lblCompany})
        l->clear();

    m_blinkTimer.setObjectName(QStringLiteral("blinkTimer"));
    m_blinkTimer.setSingleShot(false);
    // Runs for the widget's whole life, every BlinkMs, until the destructor stops it.
    m_blinkTimer.start(BlinkMs);

    connect(ui->btnIgnoreCall, &QPushButton::clicked, this, &wdgIncomingCallLine::ignoreCall);
    connect(ui->btnTransferCall, &QPushButton::clicked, this, &wdgIncomingCallLine::transferCall);
    connect(ui->btnAnswerCall, &QPushButton::clicked, this, &wdgIncomingCallLine::answerCall);
    connect(&m_blinkTimer, &QTimer::timeout, this, &wdgIncomingCallLine::blinkWidget);
    connect(ui->btnRefuseCall, &QPushButton::clicked, this, &wdgIncomingCallLine::refuseCall);
}

wdgIncomingCallLine::~wdgIncomingCallLine()
{
    // Drops the timer's connections before stopping it, so no further timeout reaches blinkWidget
    // during teardown.
    m_blinkTimer.disconnect();
    m_blinkTimer.stop();
}

QString wdgIncomingCallLine::stateText()
{
    return tr("Chiamata in arrivo");
}

QString wdgIncomingCallLine::queueCaption()
{
    return tr("Coda:");
}

LineRoom::Parts wdgIncomingCallLine::widestParts(MSETTINGS::AppMode mode)
{
    LineRoom::Parts parts;
    // As setMctiMode leaves them: the softphone answers, refuses, forwards
    // and ignores; the driven desk phone answers, refuses and forwards; CTI
    // only refuses.
    parts.buttons = mode == MSETTINGS::AppModeSoftphone ? 4 : mode == MSETTINGS::AppModeDeskPhone ? 3 : 1;
    parts.states = QStringList(stateText());
    parts.statesKept = false;
    parts.captions = QStringList{queueCaption(), tr("Gruppo:"), tr("Ritorno da:")};
    return parts;
}

void wdgIncomingCallLine::setRemoteName(QString name)
{
    m_remoteName = name;
    ui->lblSpeaker->setText(name);
    // The label keeps the full name, prefix included; only the initial is computed without it, so
    // "c2c: Anna" takes its initial from "Anna".
    if (name.startsWith(clickToCallPrefix))
        name.remove(0, clickToCallPrefix.size());
    ui->lblPic->setText(LineStyle::initialOf(name));
}

void wdgIncomingCallLine::setRemoteNum(QString num)
{
    m_remoteNum = num;
    ui->lblNum->setText(LineStyle::shownNumber(num));
    // The raw number becomes the name when none is known, not the shown form of it.
    if (m_remoteName.isEmpty())
        setRemoteName(num);
}

QString wdgIncomingCallLine::getRemoteName() const
{
    return LineStyle::partyName(m_remoteName, m_remoteNum);
}

void wdgIncomingCallLine::setCallType(CTILIB::CallAttributeFlags flags)
{
    m_callType = flags;
    // A click-to-call offers no forward: the button is hidden and taken out of the layout so the
    // others close up.
    if (flags.testFlag(CTILIB::CallAttrClickToCall)) {
        ui->btnTransferCall->hide();
        ui->buttonsLayout->removeWidget(ui->btnTransferCall);
    }
}

void wdgIncomingCallLine::setQueueInfo(QString value)
{
    setAdditionalInfo(queueCaption(), value);
}

void wdgIncomingCallLine::setGroupInfo(QString value)
{
    setAdditionalInfo(tr("Gruppo:"), value);
}

void wdgIncomingCallLine::setXferReturnInfo(QString value)
{
    setAdditionalInfo(tr("Ritorno da:"), value);
}

// Blank values leave the row as it was. Otherwise the one row is overwritten and the flags are
// reset by comparing the label with the three translated captions, so at most one is true; a label
// matching none clears them all. E.g. setGroupInfo("  Sales ") stores "Sales" under "Gruppo:",
// getGroupInfo returns it and getAdditionalInfo returns empty.
void wdgIncomingCallLine::setAdditionalInfo(QString label, QString value)
{
    value = value.trimmed();
    if (value.isEmpty())
        return;
    ui->lblQueueText->setText(label);
    ui->lblQueueInfo->setText(value);
    ui->lblQueueText->show();
    m_queueShown = label == queueCaption();
    m_groupShown = label == tr("Gruppo:");
    m_xferReturnShown = label == tr("Ritorno da:");
}

QString wdgIncomingCallLine::getQueueInfo() const
{
    return m_queueShown ? ui->lblQueueInfo->text() : QString();
}

QString wdgIncomingCallLine::getGroupInfo() const
{
    return m_groupShown ? ui->lblQueueInfo->text() : QString();
}

QString wdgIncomingCallLine::getXferReturnInfo() const
{
    return m_xferReturnShown ? ui->lblQueueInfo->text() : QString();
}

QString wdgIncomingCallLine::getAdditionalInfo() const
{
    // Generic info is whatever the row holds when it is none of the three known kinds; before any
    // info it is the cleared label's empty text.
    return (m_queueShown || m_groupShown || m_xferReturnShown) ? QString() : ui->lblQueueInfo->text();
}

QString wdgIncomingCallLine::getAdditionalInfoLabel() const
{
    return (m_queueShown || m_groupShown || m_xferReturnShown) ? QString() : ui->lblQueueText->text();
}

// Outside the desk phone mode only refuse remains. The desk phone always loses ignore and keeps
// answer only with the phone driver; forward stays unless setCallType removed it.
void wdgIncomingCallLine::setMctiMode(bool phoneApiAvailable)
{
    if (m_mode != MSETTINGS::AppModeDeskPhone) {
        for (QPushButton *b : {ui->btnAnswerCall, ui->btnTransferCall, ui->btnIgnoreCall}) {
            b->hide();
            ui->buttonsLayout->removeWidget(b);
        }
        return;
    }
    ui->buttonsLayout->removeWidget(ui->btnIgnoreCall);
    ui->btnIgnoreCall->hide();
    if (!phoneApiAvailable)
        ui->buttonsLayout->removeWidget(ui->btnAnswerCall);
    ui->btnAnswerCall->setVisible(phoneApiAvailable);
}

void wdgIncomingCallLine::blinkWidget()
{
    // m_blinkState alternates 0 and 1: from 0 the property becomes "highlighted", from 1 "normal".
    const int was = m_blinkState;
    m_blinkState = !was;
    setProperty("status", was == 0 ? QStringLiteral("highlighted") : QStringLiteral("normal"));
    // Only this widget's own rule depends on the state: its children keep
    // their style, and a line out of sight is styled when it shows.
    if (isVisible()) {
        // Unpolish and polish make the style read the new property value.
        style()->unpolish(this);
        style()->polish(this);
        update();
    }
    emit sigBlinking();
}

void wdgIncomingCallLine::answerCall()
{
    emit sigAnswerIncomingCall(m_lineId, m_remoteNum);
}

void wdgIncomingCallLine::refuseCall()
{
    emit sigRefuseIncomingCall(m_lineId, m_remoteNum);
}

void wdgIncomingCallLine::ignoreCall()
{
    emit sigIgnoreIncomingCall(m_lineId, m_remoteNum);
}

void wdgIncomingCallLine::transferCall()
{
    emit sigTransferIncomingCall(m_lineId, m_remoteNum);
}

void wdgIncomingCallLine::focusInEvent(QFocusEvent *event)
{
    // E.g. the untranslated status "Chiamata in arrivo" with caller "Anna" reads "Chiamata in
    // arrivo da Anna".
    setAccessibleDescription(ui->lblCallStatus->text() + tr(" da ") + ui->lblSpeaker->text());
    event->accept();
}

void wdgIncomingCallLine::loadMatcStylesheet()
{
    // The font option and the screen width give one size class, which chooses both the font sizes
    // and the fixed height.
    const LineStyle::SizeClass sizeClass = LineStyle::sizeClass(m_largeFont, LineStyle::screenWidth());
    const LineStyle::FontSizes sizes = LineStyle::fontSizes(sizeClass);
    setFixedHeight(LineStyle::fixedHeight(LineStyle::LineKind::Incoming, sizeClass));
    // Two sheets of the same layout, differing only in background and text colour; the one with
    // white text is applied below.
    redStyleSheet = ringingSheet(QStringLiteral("qlineargradient(spread:reflect, x1:0, y1:0, x2:0, y2:0.450, "
                                                "stop:0 rgba(255, 75, 75, 255), stop:1 rgba(255, 120, 120, 255))"),
                                 QStringLiteral("white"), sizes);
    yellowStyleSheet = ringingSheet(QStringLiteral("qlineargradient(spread:reflect, x1:0, y1:0, x2:0, y2:0.450, "
                                                   "stop:0 rgba(255, 255, 0, 255), stop:1 rgba(255, 255, 171, 255))"),
                                    QStringLiteral("black"), sizes);
    setStyleSheet(redStyleSheet);
}

void wdgIncomingCallLine::showEvent(QShowEvent *event)
{
    // The blink state may have changed while the line was out of sight.
    style()->unpolish(this);
    // Polished here too because blinkWidget skips the repolish while the line is hidden.
    style()->polish(this);
    QWidget::showEvent(event);
}

void wdgIncomingCallLine::paintEvent(QPaintEvent *)
{
    LineStyle::paintStyledBackground(this);
}

void wdgIncomingCallLine::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void wdgIncomingCallLine::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}
