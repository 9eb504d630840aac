/*
 * Fills every icon of a MainWindowIcons from its file, each through one maker function, so a
 * caller can supply its own maker in place of QIcon's constructor. Each call overwrites every icon
 * field and leaves the saved tab faces untouched. Three state icons take their file from the
 * rebranding directory when it holds one.
 */
#include "mainwindowicons.h"

#include "mpguiassets.h"

void MainWindowIcons::load()
{
    // The lambda captures nothing, so it converts to the plain function pointer IconMaker.
    load([](const QString &file) { return QIcon(file); });
}

void MainWindowIcons::load(IconMaker make)
{
    // appIconFile() is the only place that names this file, so other code can reach the same
    // picture.
    appIcon = make(appIconFile());
    // Each field is replaced, not merged, so a second load drops every icon of the first.
    cdrAnswerInIcon = make(QStringLiteral(":/images/answer_in.png"));
    cdrNoAnswerOutIcon = make(QStringLiteral(":/images/no_answer_out.png"));
    cdrAnswerOutIcon = make(QStringLiteral(":/images/answer_out.png"));
    cdrNoAnswerLocalInIcon = make(QStringLiteral(":/images/no_answer_local_in.png"));
    cdrAnswerLocalInIcon = make(QStringLiteral(":/images/answer_local_in.png"));
    cdrNoAnswerLocalOutIcon = make(QStringLiteral(":/images/no_answer_local_out.png"));
    cdrAnswerLocalOutIcon = make(QStringLiteral(":/images/answer_local_out.png"));
    cdrMessageInIcon = make(QStringLiteral(":/images/message_in.png"));
    mctiDisconnectedIcon = make(QStringLiteral(":/images/mctiDisconnected.png"));
    mobilePhoneIcon = make(QStringLiteral(":/images/mobilePhone.png"));
    emailIcon = make(QStringLiteral(":/images/email.png"));
    fixedLineIcon = make(QStringLiteral(":/images/fixedLine.png"));
    extenLineIcon = make(QStringLiteral(":/images/extenLine.png"));
    transferIcon = make(QStringLiteral(":/images/TransferActiveCall.png"));
    unattendedTransferIcon = make(QStringLiteral(":/images/UnattendedTransferActiveCall.png"));
    bookingIcon = make(QStringLiteral(":/images/booking.png"));
    cancelBookingIcon = make(QStringLiteral(":/images/cancelbooking.png"));
    chatBigIcon = make(QStringLiteral(":/images/chatBig.png"));
    callPickupIcon = make(QStringLiteral(":/images/callPickup.png"));
    updateContactIcon = make(QStringLiteral(":/images/updateContact.png"));
    cancelIcon = make(QStringLiteral(":/images/cancel.png"));
    ledGrayIcon = make(QStringLiteral(":/images/led_gray.png"));
    ledGreenIcon = make(QStringLiteral(":/images/led_green.png"));
    ledRedIcon = make(QStringLiteral(":/images/led_red.png"));
    ledOrangeIcon = make(QStringLiteral(":/images/led_orange.png"));
    pauseIcon = make(QStringLiteral(":/images/pausa.png"));
    pauseButtonIcon = make(QStringLiteral(":/images/pausa_icon.png"));
    playButtonIcon = make(QStringLiteral(":/images/play_icon.png"));
    dndOnIcon = make(QStringLiteral(":/images/dnd_on_btn.png"));
    dndOffIcon = make(QStringLiteral(":/images/dnd_off_btn.png"));
    redirectOnIcon = make(QStringLiteral(":/images/redirect_on.png"));
    redirectOnButtonIcon = make(QStringLiteral(":/images/redirect_on_btn.png"));
    redirectOffIcon = make(QStringLiteral(":/images/redirect_off.png"));
    mailInIcon = make(QStringLiteral(":/images/mailIn.png"));
    mailEmptyIcon = make(QStringLiteral(":/images/mailEmpty.png"));
    dualRingRedIcon = make(QStringLiteral(":/images/dualRingRed.png"));
    // This copies the icon made one line above. It must stay after that line, or it would copy the
    // icon left by the previous load, or a null one on the first.
    dualRingOffIcon = dualRingRedIcon; // the same picture
    dualRingGreenIcon = make(QStringLiteral(":/images/dualRingGreen.png"));
    missedCallIcon = make(QStringLiteral(":/images/MissedCall.png"));
    chatNotifyIcon = make(QStringLiteral(":/images/notifica_chat.png"));
    chatNotifyTrayIcon = make(QStringLiteral(":/images/notifica_chat_tray.png"));
    inputAudioIcon = make(QStringLiteral(":/images/InputAudio.png"));
    inputAudioOffIcon = make(QStringLiteral(":/images/InputAudioOff.png"));
    outputAudioIcon = make(QStringLiteral(":/images/OutputAudio.png"));
    outputAudioOffIcon = make(QStringLiteral(":/images/OutputAudioOff.png"));
    queuesIcon = make(QStringLiteral(":/images/queues.png"));
    cdrFilterOnIcon = make(QStringLiteral(":/images/cdr_filter_on.png"));
    cdrFilterOffIcon = make(QStringLiteral(":/images/cdr_filter_off.png"));

    // State icons that the PBX's rebranding pack may replace.
    mctiDisconnectedSoftphoneIcon = make(MPGUI::rebrandedFilePath(QStringLiteral("ctiDisconnected.png"),
                                                                  QStringLiteral(":/images/mctiDisconnectedIcon.png")));
    // The rebranded file's existence is checked at each load, so a reload picks up pack files
    // added since; the fallback resources have names of their own.
    mctiRegisteredIcon = make(
        MPGUI::rebrandedFilePath(QStringLiteral("ctiRegistered.png"), QStringLiteral(":/images/mctiRegistered.png")));
    mctiUnregisteredIcon = make(MPGUI::rebrandedFilePath(QStringLiteral("ctiUnregistered.png"),
                                                         QStringLiteral(":/images/mctiUnregisteredIcon.png")));
}
