/*
 * Line widget of one booked call: it shows the remote party's name, number and initial, and its
 * cancel button only emits sigCancelCallBooking. The constructor leaves the account row, the queue
 * caption and all info labels empty or hidden until setters fill them.
 */
#include "wdgbookedline.h"
#include "inforowlayout.h"
#include "linerowlayout.h"

#include "linewidgetstyle.h"
#include "ui_wdgbookedline.h"

#include <QMouseEvent>

wdgBookedLine::wdgBookedLine(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags), ui(new Ui::wdgBookedLine)
{
    ui->setupUi(this);
    LineStyle::boundPartyTexts(this);
    InfoRowLayout::replaceRow(ui->gridLayout_2, 1, ui->lblQueueText, ui->lblQueueInfo);
    LineRowLayout::install(this);
    ui->lblAccountInfo->clear();
    ui->lblAccountInfo->hide();
    ui->lblQueueText->hide();
    for (QLabel *l : {ui->lblQueueInfo, ui->lblCallTimer, ui->lblSpeaker, ui->lblNum, ui->lblCompany})
        l->clear();
    connect(ui->btBookingCancel, &QPushButton::clicked, this, &wdgBookedLine::cancelCallBooking);
}

wdgBookedLine::~wdgBookedLine() = default;

void wdgBookedLine::setRemoteName(QString name)
{
    remoteName = name;
    ui->lblSpeaker->setText(name);
    ui->lblPic->setText(LineStyle::initialOf(name));
}

void wdgBookedLine::setRemoteNum(QString num)
{
    remoteNum = num;
    const QString shown = LineStyle::shownNumber(num);
    ui->lblNum->setText(shown);
    // The shown number stands in as the name only until a name arrives; a later setRemoteName
    // overwrites it.
    if (remoteName.isEmpty())
        setRemoteName(shown);
}

QString wdgBookedLine::getRemoteName() const
{
    return LineStyle::partyName(remoteName, remoteNum);
}

void wdgBookedLine::cancelCallBooking()
{
    emit sigCancelCallBooking();
}

void wdgBookedLine::loadMatcStylesheet()
{
    setStyleSheet(LineStyle::readStyleSheet(QStringLiteral(":/qss/MacStyleBookedLine.qss")));
}

void wdgBookedLine::paintEvent(QPaintEvent *)
{
    LineStyle::paintStyledBackground(this);
}

void wdgBookedLine::mousePressEvent(QMouseEvent *event)
{
    // Ignored so the press goes on to the parent widget instead of stopping here.
    event->ignore();
}
