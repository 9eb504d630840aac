/*
 * Picks a size class from the large-font setting and the screen width, and from that class the two
 * font sizes put into a style sheet's placeholders and a line widget's fixed height. Style sheets
 * are read from resources as text and filled with those sizes. The rest works on one line widget's
 * form: it draws its styled background, gives named children their fixed sizes and margins, and
 * bounds the other party's texts through PeerLabel.
 */
#include "linewidgetstyle.h"
#include "peerlabel.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QWidget>

namespace LineStyle
{

SizeClass sizeClass(bool largeFont, int width)
{
    // Without the large font the width is not looked at. With it, 1440 gives Wide: it is below
    // 1600 but at least 1400.
    if (!largeFont)
        return Normal;
    if (width >= 1600)
        return Widest;
    if (width >= 1400)
        return Wide;
    if (width >= 1280)
        return Medium;
    return Narrow;
}

FontSizes fontSizes(SizeClass c)
{
    switch (c) {
    case Widest:
        return {QStringLiteral("28pt"), QStringLiteral("24pt")};
    case Wide:
        return {QStringLiteral("22pt"), QStringLiteral("19pt")};
    case Medium:
        return {QStringLiteral("18pt"), QStringLiteral("16pt")};
    case Narrow:
        return {QStringLiteral("16pt"), QStringLiteral("14pt")};
    case Normal:
        break;
    }
    return {QStringLiteral("14pt"), QStringLiteral("12pt")};
}

int screenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int fixedHeight(LineKind kind, SizeClass c)
{
    // Both tables are indexed by SizeClass in its enum order (Normal, Widest, Wide, Medium,
    // Narrow), so reordering the enum changes every height. For example, Active in Medium gives
    // 150, while Active in Normal gives -1 and so keeps its height.
    static const int active[] = {-1, 165, 160, 150, 130};
    static const int incoming[] = {130, 190, 175, 160, 135};
    switch (kind) {
    case LineKind::Active:
        return active[c];
    case LineKind::Incoming:
        return incoming[c];
    case LineKind::OnHold:
        return c == Normal ? 130 : -1;
    case LineKind::Booked:
        break;
    }
    return -1;
}

QString readStyleSheet(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    // A zero byte ends the text, so nothing after it reaches the sheet; fromLatin1 then turns each
    // remaining byte into one character.
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

QString fillSizes(QString sheet, const FontSizes &sizes)
{
    sheet.replace(QLatin1String("%F"), sizes.first);
    sheet.replace(QLatin1String("%S"), sizes.second);
    return sheet;
}

void paintStyledBackground(QWidget *widget)
{
    QStyleOption option;
    // initFrom takes the widget's rect, palette and state, so the primitive covers the whole
    // widget. The QPainter on the widget is only valid while the widget is painting itself.
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

void applyFixedParts(QWidget *line)
{
    // Both names are tried, and each child found is made the same square.
    for (const char *name : {"wdgPicture", "lblPic"}) {
        if (auto *picture = line->findChild<QWidget *>(QLatin1String(name)))
            picture->setFixedSize(PictureSide, PictureSide);
    }
    // The column of the party's texts.
    if (auto *speaker = line->findChild<QLabel *>(QStringLiteral("lblSpeaker"))) {
        // Every layout that directly holds the speaker label gets the side margins; its top and
        // bottom margins are kept.
        for (QLayout *column : line->findChildren<QLayout *>()) {
            if (column->indexOf(speaker) >= 0) {
                const QMargins m = column->contentsMargins();
                column->setContentsMargins(PartyTextsMargin, m.top(), PartyTextsMargin, m.bottom());
            }
        }
    }
    if (auto *level = line->findChild<QWidget *>(QStringLiteral("barPeakLevel")))
        level->setMaximumWidth(PeakLevelWidth);
    if (auto *status = line->findChild<QWidget *>(QStringLiteral("wdgCallStatus"))) {
        // findChildren is recursive, so buttons in nested widgets of the status half get the fixed
        // size too.
        for (QPushButton *button : status->findChildren<QPushButton *>())
            button->setFixedSize(ButtonWidth, ButtonHeight);
    }
    if (auto *caption = line->findChild<QLabel *>(QStringLiteral("lblQueueText")))
        caption->setIndent(CaptionIndent);
}

void boundPartyTexts(QWidget *line)
{
    // The line keeps the room of the name, the number and the queue row's
    // name (LineRowLayout).
    PeerLabel::boundRoomInLayout(line, {"lblSpeaker"}, PeerLabel::Room::Name);
    // Name and number keep their own room; the three rows below are bounded and keep no room.
    PeerLabel::boundRoomInLayout(line, {"lblNum"}, PeerLabel::Room::Number);
    PeerLabel::bound(line, {"lblCompany", "lblAccountInfo", "lblQueueInfo"});
}

} // namespace LineStyle
