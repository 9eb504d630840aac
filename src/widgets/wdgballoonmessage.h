// Notification balloon: a small frameless window, always on top and never
// focused, that slides in at the bottom right of the screen with a message and
// the buttons its payload type and the operating mode allow, and slides out by
// itself after a time or when a button is used. It reports only by signals and
// deletes itself once it has left the screen.
#pragma once

#include "balloon.h"
#include "settings/msettings.h"

#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui
{
class wdgBalloonMessage;
}

class wdgBalloonMessage : public QWidget
{
    Q_OBJECT
    // How far the balloon still lies beyond its place, to the right: its
    // width when out, 0 when in. The show and hide animations move it.
    Q_PROPERTY(int slide READ slide WRITE setSlide)
public:
    static constexpr int ShowDurationMs = 500;
    static constexpr int Gap = 5;
    static constexpr int CallPromptHideMs = 8000;
    static constexpr int UpdateHideMs = 60000;
    // A notice stays at least this long (a tray keeps its messages, a balloon not).
    static constexpr int NoticeMinimumMs = 8000;
    // A notice longer than the balloon's lines grows it upward by at most this
    // much (its width stays); what still does not fit is elided.
    static constexpr int NoticeMaximumGrowth = 60;

    wdgBalloonMessage(MSETTINGS::AppMode mode, const Balloon::BalloonInfo &info, QWidget *parent = nullptr);
    ~wdgBalloonMessage() override;

    // Desk phone driven directly: a ringing call's balloon offers to answer it
    // (and to forward it); any other balloon keeps the buttons of its kind.
    void enablePhoneApi(bool enable);

    const Balloon::BalloonInfo *balloonInfo() const { return m_info.get(); }
    Balloon::KeyPair keyPair() const { return Balloon::keyOf(*m_info); }
    QString message() const;
    QPropertyAnimation *showAnimation() { return &m_showAnimation; }
    QPropertyAnimation *hideAnimation() { return &m_hideAnimation; }
    QTimer *hideTimer() { return &m_hideTimer; }
    int slide() const { return m_slide; }
    // Auto-hide time of a payload type; 0 for none.
    static int autoHideMs(Balloon::BalloonType type);

signals:
    void sigAnswerAudioCallSelected(qlonglong lineId, QString num2call);
    void sigStartAudioCallSelected(QString num2call);
    void sigRefuseCallSelected(qlonglong lineId, QString num2call);
    void sigIgnoreCallSelected(qlonglong lineId, QString num2call);
    void sigTransferIncomingCall(qlonglong lineId, QString num2call);
    void sigStartUpgrade(const QString &newVersion);
    void sigBaloonMsgClosing(Balloon::KeyPair key);

public slots:
    void setAdditionalInfo(const QString &label, const QString &info);
    void startShowAnimation(int visibilityMs = -1);
    void startHideAnimation();
    void setVerticalOffset(int counter);
    // Moves the balloon up by that many pixels (its place in the stack).
    void raiseBy(int pixels);
    void updateBalloonInfo(const Balloon::BalloonInfo &balloonInfo);
    void setMessage(const QString &m);

private slots:
    void onAnswerAudioCallSelected();
    void onStartAudioCallSelected();
    void onRefuseCallSelected();
    void onIgnoreCallSelected();
    void onTransferCall();
    void onStartUpgrade();
    void onShowAnimationFinished() {}
    void onHideAnimationFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    const Balloon::IncomingCallBaloonInfo *incoming() const;
    // For an incoming call's balloon: disables `button` (if any), starts hiding
    // and emits `signal` with the call's line and number.
    void actOnIncomingCall(QWidget *button, void (wdgBalloonMessage::*signal)(qlonglong, QString));
    void showEnabledButtons();
    // A notice's balloon as high as its message needs, within its bounds;
    // the bottom edge stays where it is.
    void fitNoticeHeight();
    // The window's and the form's height.
    void setFormHeight(int height);
    void setSlide(int pixels);

    std::unique_ptr<Ui::wdgBalloonMessage> ui;
    MSETTINGS::AppMode appMode;
    std::unique_ptr<Balloon::BalloonInfo> m_info;
    // The form, with the balloon's labels and buttons.
    QWidget *m_body;
    QPropertyAnimation m_showAnimation;
    QPropertyAnimation m_hideAnimation;
    QTimer m_hideTimer;
    bool m_closingSent = false;
    int m_formHeight = 0;
    int m_slide = 0;
};
