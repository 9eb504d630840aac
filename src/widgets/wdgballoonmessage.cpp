/*
 * Shows one slide-in notification near the bottom right of the primary screen for a call offer, an
 * incoming call, an update or a notice. The constructor places the window, then enables, connects
 * and shows only the buttons the balloon's type needs. startShowAnimation slides the form in by
 * animating the "slide" property from the window width to 0 and arms the hide timer.
 * startHideAnimation slides the form back out and emits sigBaloonMsgClosing once, and the window
 * deletes itself when that slide ends. Each button handler reads the kept copy of the info, starts
 * the hide and emits a signal with a line, a number or a version.
 */
#include "wdgballoonmessage.h"
#include "peerlabel.h"
#include "sharedicons.h"

#include "ui_wdgballoonmessage.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>

namespace
{
QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, a 1024×768 area at the origin is used instead.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
} // namespace

wdgBalloonMessage::wdgBalloonMessage(MSETTINGS::AppMode mode, const Balloon::BalloonInfo &info, QWidget *parent)
    : QWidget(parent), ui(new Ui::wdgBalloonMessage), appMode(mode), m_info(info.clone()), m_body(new QWidget(this)),
      m_showAnimation(this, "slide"), m_hideAnimation(this, "slide"), m_hideTimer(this)
{
    // The form slides inside the window, which stays where it shows: moving a
    // window costs a round trip to the window system for each step, and a busy
    // one makes the program wait for it.
    ui->setupUi(m_body);
    setObjectName(QStringLiteral("balloon"));
    // The window takes the designer form's size; m_formHeight remembers it as the base height that
    // fitNoticeHeight grows from.
    resize(m_body->size());
    m_formHeight = height();
    ui->btnStartCall->setIcon(SharedIcons::icon(QStringLiteral(":/images/StartAudioCallBtn.png")));
    ui->btnHangupCall->setIcon(SharedIcons::icon(QStringLiteral(":/images/HangupActiveCall.png")));
    ui->btnTransferCall->setIcon(SharedIcons::icon(QStringLiteral(":/images/UnattendedTransferActiveCall.png")));
    ui->btnAccept->setIcon(SharedIcons::icon(QStringLiteral(":/images/v.png")));
    ui->btnIgnore->setIcon(SharedIcons::icon(QStringLiteral(":/images/bookingcancel.png")));
    PeerLabel::bound(this, {"lblMsg", "lblAdditionalInfo"});
    // The balloon is frameless, stays on top and takes no focus, so showing it never takes the
    // keyboard from the window in use.
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_Hover, false);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFocusPolicy(Qt::NoFocus);
    m_showAnimation.setObjectName(QStringLiteral("showAnimation"));
    m_hideAnimation.setObjectName(QStringLiteral("hideAnimation"));
    m_hideTimer.setObjectName(QStringLiteral("hideTimer"));
    m_hideTimer.setSingleShot(true);

    hide();
    const QRect area = availableArea();
    // The right edge sits Gap pixels in from the screen area's right edge, and the bottom sits on
    // the area's bottom. On an area 1920 wide and 1040 high, a 300×100 balloon lands at x = 1620 −
    // Gap and y = 940.
    move(area.right() + 1 - Gap - width(), area.bottom() - height() + 1);

    connect(&m_showAnimation, &QPropertyAnimation::finished, this, &wdgBalloonMessage::onShowAnimationFinished);
    connect(&m_hideAnimation, &QPropertyAnimation::finished, this, &wdgBalloonMessage::onHideAnimationFinished);
    connect(&m_hideTimer, &QTimer::timeout, this, &wdgBalloonMessage::startHideAnimation);

    // The logo stays hidden: its picture is never decoded.
    ui->lblLogo->hide();
    // Every button starts disabled; the switch enables those of the balloon's type, and
    // showEnabledButtons hides the rest.
    for (QPushButton *b : {ui->btnStartCall, ui->btnHangupCall, ui->btnTransferCall, ui->btnAccept, ui->btnIgnore})
        b->setEnabled(false);

    const bool softphone = appMode == MSETTINGS::AppModeSoftphone;
    switch (m_info->type) {
    case Balloon::IncomingCallBalloon:
    case Balloon::ClickToCallBalloon:
        // Answering and forwarding need the softphone, though enablePhoneApi may add them on a
        // desk phone. Refusing is always possible.
        ui->btnStartCall->setEnabled(softphone);
        connect(ui->btnStartCall, &QPushButton::clicked, this, &wdgBalloonMessage::onAnswerAudioCallSelected);
        ui->btnHangupCall->setEnabled(true);
        connect(ui->btnHangupCall, &QPushButton::clicked, this, &wdgBalloonMessage::onRefuseCallSelected);
        if (m_info->type == Balloon::IncomingCallBalloon) {
            ui->btnTransferCall->setEnabled(softphone);
            connect(ui->btnTransferCall, &QPushButton::clicked, this, &wdgBalloonMessage::onTransferCall);
        }
        break;
    case Balloon::ExtenAvailableBalloon:
    case Balloon::CopyToCallBalloon:
        ui->btnStartCall->setEnabled(true);
        connect(ui->btnStartCall, &QPushButton::clicked, this, &wdgBalloonMessage::onStartAudioCallSelected);
        ui->btnIgnore->setEnabled(true);
        // Ignoring only slides the balloon away; apart from the closing signal, nothing is
        // reported.
        connect(ui->btnIgnore, &QPushButton::clicked, this, &wdgBalloonMessage::startHideAnimation);
        break;
    case Balloon::UpdateBalloon:
        ui->btnAccept->setEnabled(true);
        connect(ui->btnAccept, &QPushButton::clicked, this, &wdgBalloonMessage::onStartUpgrade);
        ui->btnIgnore->setEnabled(true);
        connect(ui->btnIgnore, &QPushButton::clicked, this, &wdgBalloonMessage::startHideAnimation);
        break;
    // A notice and any other type get only the ignore button.
    default:
        ui->btnIgnore->setEnabled(true);
        connect(ui->btnIgnore, &QPushButton::clicked, this, &wdgBalloonMessage::startHideAnimation);
        break;
    }
    showEnabledButtons();
    // A notice has no extra line: its message takes the room.
    if (m_info->type == Balloon::NoticeBalloon)
        ui->lblAdditionalInfo->hide();
    // A call that came through a queue or a group says so from the start.
    if (const auto *in = incoming())
        setAdditionalInfo(in->additionalLabel, in->additionalInfo);
}

wdgBalloonMessage::~wdgBalloonMessage()
{
    m_hideTimer.stop();
    m_showAnimation.stop();
    m_hideAnimation.stop();
}

void wdgBalloonMessage::showEnabledButtons()
{
    for (QPushButton *b : {ui->btnIgnore, ui->btnAccept, ui->btnStartCall, ui->btnTransferCall, ui->btnHangupCall})
        b->setVisible(b->isEnabled());
}

void wdgBalloonMessage::enablePhoneApi(bool enable)
{
    // What the desk phone adds is answering a ringing call (and forwarding
    // it). Every other balloon keeps the buttons of its kind: a call offer
    // already has its call button, and a notice or an update has nothing to
    // call.
    if (!incoming())
        return;
    ui->btnStartCall->setEnabled(enable);
    ui->btnStartCall->setVisible(enable);
    // Forwarding is offered only for an incoming call, never for click-to-call.
    const bool transfer = enable && m_info->type == Balloon::IncomingCallBalloon;
    ui->btnTransferCall->setEnabled(transfer);
    ui->btnTransferCall->setVisible(transfer);
}

QString wdgBalloonMessage::message() const
{
    return ui->lblMsg->text();
}

// Zero means the balloon stays until something hides it; this is the case for incoming calls,
// click-to-call and notices, which get their own delay in startShowAnimation.
int wdgBalloonMessage::autoHideMs(Balloon::BalloonType type)
{
    switch (type) {
    case Balloon::ExtenAvailableBalloon:
    case Balloon::CopyToCallBalloon:
        return CallPromptHideMs;
    case Balloon::UpdateBalloon:
        return UpdateHideMs;
    default:
        return 0;
    }
}

void wdgBalloonMessage::setAdditionalInfo(const QString &label, const QString &info)
{
    // A caption says what follows it: without a text it is not shown.
    const QString text = info.trimmed();
    // A label alone never shows. With label "L" and info " 500 ", the text is "L 500"; with an
    // empty label, it is just "500".
    if (text.isEmpty())
        ui->lblAdditionalInfo->clear();
    else
        ui->lblAdditionalInfo->setText(label.isEmpty() ? text : QStringLiteral("%1 %2").arg(label, text));
    ui->lblAdditionalInfo->setVisible(!ui->lblAdditionalInfo->text().isEmpty());
}

void wdgBalloonMessage::startShowAnimation(int visibilityMs)
{
    // A balloon already on screen is left alone, and its hide timer keeps running.
    if (isVisible())
        return;
    if (m_hideAnimation.state() == QAbstractAnimation::Running)
        m_hideAnimation.pause();
    // Its place: the right edge a gap from the screen's.
    move(availableArea().right() + 1 - Gap - width(), y());
    m_showAnimation.stop();
    m_showAnimation.setStartValue(width());
    m_showAnimation.setEndValue(0);
    m_showAnimation.setDuration(ShowDurationMs);
    // The form starts fully out, so the first frame shows only its first column.
    setSlide(width());
    show();
    m_showAnimation.start();
    setAccessibleDescription(ui->lblMsg->text());

    // The caller's delay wins when it is at least 1 ms; otherwise the type's default applies, and
    // a notice uses its own visibleMs, at least NoticeMinimumMs. A delay of zero never hides the
    // balloon.
    int hideAfter = visibilityMs >= 1 ? visibilityMs : autoHideMs(m_info->type);
    if (const auto *notice = dynamic_cast<const Balloon::NoticeBaloonInfo *>(m_info.get()); notice && visibilityMs < 1)
        hideAfter = qMax(notice->visibleMs, NoticeMinimumMs);
    if (hideAfter > 0)
        m_hideTimer.start(hideAfter);
}

void wdgBalloonMessage::startHideAnimation()
{
    m_hideTimer.stop();
    // The timer is stopped first, so a balloon that is not shown or is already leaving gets no
    // second hide from it.
    if (!isVisible() || m_hideAnimation.state() == QAbstractAnimation::Running)
        return;
    if (m_showAnimation.state() == QAbstractAnimation::Running)
        m_showAnimation.pause();
    // The slide out takes as long as the slide in had run: a show stopped 120 ms in gives 120 −
    // ShowDurationMs + ShowDurationMs = 120 ms, and a finished show gives the full ShowDurationMs.
    const int elapsed = m_showAnimation.currentTime();
    const int duration = m_showAnimation.duration();
    m_showAnimation.stop();

    m_hideAnimation.stop();
    m_hideAnimation.setStartValue(m_slide);
    m_hideAnimation.setEndValue(width());
    m_hideAnimation.setDuration(qMax(0, elapsed - duration + ShowDurationMs));
    m_hideAnimation.start();

    // The closing signal is sent at most once per balloon, however often the hide is started.
    if (!m_closingSent) {
        m_closingSent = true;
        emit sigBaloonMsgClosing(keyPair());
    }
}

void wdgBalloonMessage::setVerticalOffset(int counter)
{
    // The move is relative to the current place. With a counter of 2, a height of 100 and gap G,
    // the balloon rises by 2·(100 + G) + G; calling this again raises it further.
    raiseBy(counter * (height() + Gap) + Gap);
}

void wdgBalloonMessage::raiseBy(int pixels)
{
    move(x(), y() - pixels);
}

void wdgBalloonMessage::updateBalloonInfo(const Balloon::BalloonInfo &balloonInfo)
{
    // Info of another type is ignored, so the buttons connected for the type still match the info.
    if (balloonInfo.type != m_info->type)
        return;
    m_info.reset(balloonInfo.clone());
    if (const auto *in = incoming())
        setAdditionalInfo(in->additionalLabel, in->additionalInfo);
}

void wdgBalloonMessage::setMessage(const QString &m)
{
    ui->lblMsg->setText(m);
    // The window follows the body's new size, and setSlide re-applies the mask to it.
    m_body->adjustSize();
    resize(m_body->size());
    setSlide(m_slide);
    if (m_info->type == Balloon::NoticeBalloon)
        fitNoticeHeight();
}

void wdgBalloonMessage::fitNoticeHeight()
{
    // The bottom edge is kept and the notice grows upward. With a form height of 100, a label that
    // needs 60 more pixels and a maximum growth of 40, the window becomes 140 high, unless the
    // screen's height minus two gaps is smaller; it never drops below the form's height.
    const int bottom = geometry().bottom();
    // Measured at the form's height with the form's font.
    setFormHeight(m_formHeight);
    m_body->ensurePolished();
    m_body->layout()->activate();
    const QLabel *label = ui->lblMsg;
    const int growth = qBound(0, label->heightForWidth(label->width()) - label->height(), NoticeMaximumGrowth);
    const int fitted = qMin(m_formHeight + growth, qMax(m_formHeight, availableArea().height() - 2 * Gap));
    setFormHeight(fitted);
    move(x(), bottom - fitted + 1);
}

void wdgBalloonMessage::setFormHeight(int height)
{
    // Body and window get the same fixed height, and setSlide cuts the mask to the new height.
    m_body->setFixedHeight(height);
    setFixedHeight(height);
    setSlide(m_slide);
}

void wdgBalloonMessage::setSlide(int pixels)
{
    // The slide is held within 0 and the window width, whatever the animation or caller passes.
    m_slide = qBound(0, pixels, width());
    // What has come in shows; the rest of the window is cut away. Its first
    // column shows from the start: an empty shape would be no shape at all.
    const int at = qMin(m_slide, width() - 1);
    m_body->move(at, 0);
    if (at == 0)
        clearMask();
    else
        setMask(QRegion(at, 0, width() - at, height()));
    update();
}

const Balloon::IncomingCallBaloonInfo *wdgBalloonMessage::incoming() const
{
    return dynamic_cast<const Balloon::IncomingCallBaloonInfo *>(m_info.get());
}

void wdgBalloonMessage::actOnIncomingCall(QWidget *button, void (wdgBalloonMessage::*signal)(qlonglong, QString))
{
    const auto *in = incoming();
    if (!in)
        return;
    // The line and the number are copied before the hide and the emit, so the signal carries them
    // even if m_info is replaced in between. Disabling the button prevents a second click from
    // acting again.
    const qlonglong line = in->lineId;
    const QString number = in->num2call;
    if (button)
        button->setEnabled(false);
    startHideAnimation();
    emit(this->*signal)(line, number);
}

void wdgBalloonMessage::onAnswerAudioCallSelected()
{
    actOnIncomingCall(ui->btnStartCall, &wdgBalloonMessage::sigAnswerAudioCallSelected);
}

void wdgBalloonMessage::onRefuseCallSelected()
{
    actOnIncomingCall(ui->btnHangupCall, &wdgBalloonMessage::sigRefuseCallSelected);
}

void wdgBalloonMessage::onIgnoreCallSelected()
{
    actOnIncomingCall(nullptr, &wdgBalloonMessage::sigIgnoreCallSelected);
}

void wdgBalloonMessage::onTransferCall()
{
    actOnIncomingCall(nullptr, &wdgBalloonMessage::sigTransferIncomingCall);
}

void wdgBalloonMessage::onStartAudioCallSelected()
{
    // Only a balloon holding outgoing-call info can start a call; for any other type the click
    // does nothing.
    const auto *out = dynamic_cast<const Balloon::OutgoingCallBaloonInfo *>(m_info.get());
    if (!out)
        return;
    const QString number = out->num2call;
    ui->btnStartCall->setEnabled(false);
    startHideAnimation();
    emit sigStartAudioCallSelected(number);
}

void wdgBalloonMessage::onStartUpgrade()
{
    const auto *update = dynamic_cast<const Balloon::UpdatesBaloonInfo *>(m_info.get());
    if (!update)
        return;
    const QString version = update->version;
    startHideAnimation();
    emit sigStartUpgrade(version);
}

void wdgBalloonMessage::onHideAnimationFinished()
{
    hide();
    // The balloon frees itself after sliding out, so no pointer to it may be used after that.
    deleteLater();
}

void wdgBalloonMessage::moveEvent(QMoveEvent *event)
{
    event->ignore();
}

void wdgBalloonMessage::paintEvent(QPaintEvent *)
{
    // Decoded once: every balloon of the session paints its frame from it.
    static const QImage image(QStringLiteral(":/images/baloon.png"));
    // An image smaller than 5 pixels cannot give 2-pixel corners and a middle, so no frame is
    // drawn.
    if (image.isNull() || image.width() < 5 || image.height() < 5)
        return;
    // The 2-pixel corners are copied as they are, and the edges are stretched along the window:
    // from a 20×20 image, a 300-wide window's top edge stretches 16 source pixels to 296.
    const int W = width(), H = height(), w = image.width(), h = image.height();
    QPainter p(this);
    // The frame goes with the form.
    p.translate(m_body->x(), 0);
    p.drawImage(QRect(0, 0, 2, 2), image, QRect(0, 0, 2, 2));
    p.drawImage(QRect(0, H - 2, 2, 2), image, QRect(0, h - 2, 2, 2));
    p.drawImage(QRect(W - 2, 0, 2, 2), image, QRect(w - 2, 0, 2, 2));
    p.drawImage(QRect(W - 2, H - 2, 2, 2), image, QRect(w - 2, h - 2, 2, 2));
    p.drawImage(QRect(0, 2, 2, H - 4), image, QRect(0, 2, 2, h - 4));
    p.drawImage(QRect(2, 0, W - 4, 2), image, QRect(2, 0, w - 4, 2));
    p.drawImage(QRect(W - 2, 2, 2, H - 4), image, QRect(w - 2, 2, 2, h - 4));
    p.drawImage(QRect(2, H - 2, W - 4, 2), image, QRect(2, h - 2, w - 4, 2));
}
