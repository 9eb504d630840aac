/*
 * Builds one message bubble: a sender label and a time label on the first row, and the wrapped
 * message under them, inside a balloon whose background the style sheet picks by the "msgtype"
 * property. The full text stays in m_text for export through toString, while the label shows only
 * what shownText keeps of it. updateWidgetSize works out the bubble's height for a given width
 * from font metrics, resizes the bubble and emits sigSizeChanged. resizeEvent runs it again only
 * when the width changes, and updateMessage runs it after appending text.
 */
#include "wdgchatmsg.h"
#include "widgets/peerlabel.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>

namespace
{
// The rules key on the object names set in the constructor, so renaming a widget there drops its
// look.
const char *const BubbleStyle =
    "#wdgChatMsg\n{\n    background: transparent;\n}\n\n#wdgBaloon\n{\n    border: 1px solid "
    "#cdcdcd;\n    border-radius: 5px;\n}\n#wdgBaloon[msgtype=\"local\"]\n{\n    "
    "background-color: rgb(255, 255, 255);\n}\n\n#wdgBaloon[msgtype=\"remote\"]\n{\n    "
    "background-color: rgb(216, 243, 254);\n}\n\n#lblSender\n{\ncolor: rgb(0, 145, "
    "255);\n}\n\n#lblTime\n{\ncolor: darkgray;\n}\n\n#lblMsg\n{\ncolor: black;\n}";
const int FarBottom = 9999998;
} // namespace

wdgChatMsg::wdgChatMsg(const QString &sender, const QString &text, const QDateTime &time, int kind, const QString &id,
                       QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_id(id), m_kind(kind)
{
    setObjectName(QStringLiteral("wdgChatMsg"));
    resize(223, 51);
    setWindowTitle(QStringLiteral("Form"));
    m_outer = new QHBoxLayout(this);
    m_outer->setSpacing(0);
    m_outer->setContentsMargins(OuterMargin, OuterMargin, OuterMargin, OuterMargin);
    m_balloon = new QWidget(this);
    m_balloon->setObjectName(QStringLiteral("wdgBaloon"));
    m_inner = new QGridLayout(m_balloon);
    m_inner->setSpacing(InnerSpacing);
    m_inner->setContentsMargins(InnerMargin, InnerMargin, InnerMargin, InnerMargin);
    m_sender = new QLabel(m_balloon);
    m_sender->setObjectName(QStringLiteral("lblSender"));
    m_time = new QLabel(m_balloon);
    m_time->setObjectName(QStringLiteral("lblTime"));
    m_time->setMinimumWidth(35);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_msg = new QLabel(m_balloon);
    m_msg->setObjectName(QStringLiteral("lblMsg"));
    m_msg->setWordWrap(true);
    // Everything a bubble shows comes from the peer or the PBX: never markup.
    for (QLabel *label : {m_sender, m_time, m_msg})
        label->setTextFormat(Qt::PlainText);
    PeerLabel::bound(m_sender);
    m_inner->addWidget(m_sender, 0, 0);
    m_inner->addWidget(m_time, 0, 1);
    m_inner->addWidget(m_msg, 1, 0, 1, 2);
    // Kind 0 is the local side: a fixed spacer before the balloon indents it from the left by
    // SpacerWidth. Without the spacer, m_hasSpacer is false, so updateWidgetSize and
    // firstLineWidth leave SpacerWidth out of their sums.
    if (kind == 0)
        m_outer->addSpacerItem(new QSpacerItem(SpacerWidth, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    else
        m_hasSpacer = false;
    m_outer->addWidget(m_balloon);

    m_sender->setText(sender);
    m_time->setText(timeText(time));
    m_text = text;
    showText();
    m_msg->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_balloon->setProperty("msgtype", kind == 0 ? QStringLiteral("local") : QStringLiteral("remote"));
    // Inside a conversation the bubble takes its look from the conversation's
    // style sheet: a sheet of its own for every bubble costs more than the
    // rest of the bubble.
    if (!parent)
        setStyleSheet(styleSheetText());
}

QString wdgChatMsg::styleSheetText()
{
    return QLatin1String(BubbleStyle);
}

// The text is cut at MaxShownChars characters or at the MaxShownLines-th newline, whichever comes
// first, and that newline itself is dropped. With MaxShownLines at 2, "a\nb\nc" has its second
// newline at index 3 and is shown as "a\nb". The cut flag is true only when something was dropped.
QString wdgChatMsg::shownText(const QString &text, bool *cut)
{
    int end = std::min<int>(text.size(), MaxShownChars);
    int lines = 0;
    for (int i = 0; i < end; ++i) {
        if (text.at(i) == QLatin1Char('\n') && ++lines == MaxShownLines) {
            end = i;
            break;
        }
    }
    // When the cut falls just after a high surrogate, the cut moves back one place, so a surrogate
    // pair is kept whole or left out whole.
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate())
        --end; // never half a character
    if (cut)
        *cut = end < text.size();
    return end < text.size() ? text.left(end) : text;
}

QString wdgChatMsg::timeText(const QDateTime &time)
{
    // Day and month names in the interface language.
    if (time.isValid())
        return QLocale().toString(time, QStringLiteral("ddd d MMM yyyy HH:mm:ss"));
    // An invalid time is shown as the current time, as "yyyy-MM-dd hh:mm", with no seconds and no
    // locale.
    const QDateTime now = QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + now.toString(QStringLiteral("hh:mm"));
}

QString wdgChatMsg::exportText(const QString &sender, const QString &time, const QString &text)
{
    // Gives the sender, four tabs and the time on one line, then the text and a newline.
    return QStringLiteral("%1\t\t\t\t%2\n%3\n").arg(sender, time, text);
}

int wdgChatMsg::oneLineHeight(const QFont &font)
{
    const int line = QFontMetrics(font)
                         .boundingRect(QRect(0, 0, 1 << 20, FarBottom + 1), Qt::AlignLeft, QStringLiteral("X"))
                         .height();
    // Gives the height of a bubble whose sender and message each take one line. It uses the same
    // terms updateWidgetSize adds up, with one font's line height for both rows.
    return 2 * OuterMargin + 2 * InnerMargin + InnerSpacing + line + line + BelowText;
}

void wdgChatMsg::showText()
{
    bool cut = false;
    QString shown = shownText(m_text, &cut);
    if (cut) {
        // The note tells the reader that saving the chat gives the whole text, because toString
        // exports m_text and not the shown, shortened label.
        shown += QChar(0x2026);
        shown += QLatin1Char('\n');
        shown += tr("(messaggio troncato: il testo completo si trova salvando la chat)");
    }
    m_msg->setText(shown);
}

QString wdgChatMsg::getMessage() const
{
    return m_text;
}

QString wdgChatMsg::shownMessage() const
{
    return m_msg->text();
}

void wdgChatMsg::updateMessage(const QString &text)
{
    // Appended text goes on a new line, except into an empty message, which takes the text as it
    // is.
    if (m_text.isEmpty())
        m_text = text;
    else
        m_text += QLatin1Char('\n') + text;
    showText();
    updateWidgetSize(m_lastWidth);
}

void wdgChatMsg::updateWidgetSize(int width)
{
    m_lastWidth = width;
    const QMargins outer = m_outer->contentsMargins();
    const QMargins inner = m_inner->contentsMargins();
    // The balloon gets the width left after the outer margins, the layout spacing and any spacer.
    const int balloonWidth =
        width - outer.left() - outer.right() - m_outer->spacing() - (m_hasSpacer ? SpacerWidth : 0);
    // The sender is measured without wrapping, as a single line at the balloon's width.
    const int senderHeight =
        QFontMetrics(m_sender->font())
            .boundingRect(QRect(0, 0, balloonWidth, FarBottom + 1), Qt::AlignLeft, m_sender->text())
            .height();
    // Everything but the message: the inner top and bottom margins, the row spacing, the sender
    // line and BelowText.
    const int fixed = inner.top() + inner.bottom() + m_inner->verticalSpacing() + senderHeight + BelowText;
    const int msgWidth = balloonWidth - inner.left() - inner.right();
    const int msgHeight =
        QFontMetrics(m_msg->font())
            .boundingRect(QRect(0, 0, msgWidth, FarBottom - fixed + 1), Qt::AlignLeft | Qt::TextWordWrap, m_msg->text())
            .height();
    const int balloonHeight = fixed + msgHeight;
    m_bubbleSize = QSize(balloonWidth, balloonHeight);
    m_widgetSize = QSize(width, balloonHeight + outer.top() + outer.bottom());
    resize(m_widgetSize);
    emit sigSizeChanged(m_widgetSize);
}

int wdgChatMsg::firstLineWidth() const
{
    // Gives the width needed to show the sender name and the time side by side on one line, with
    // all the margins and the spacer added.
    return 2 * OuterMargin + (m_hasSpacer ? SpacerWidth : 0) + 2 * InnerMargin + InnerSpacing +
           m_sender->fontMetrics().horizontalAdvance(m_sender->text()) + m_time->sizeHint().width();
}

QString wdgChatMsg::toString() const
{
    return exportText(m_sender->text(), m_time->text(), m_text);
}

void wdgChatMsg::resizeEvent(QResizeEvent *event)
{
    // Only a change of width calls updateWidgetSize. Its own resize keeps the width, so the resize
    // it makes does not start another round.
    if (event->size().width() != m_lastWidth)
        updateWidgetSize(event->size().width());
    event->accept();
}
