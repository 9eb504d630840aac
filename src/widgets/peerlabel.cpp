#include "peerlabel.h"

#include "measuredonceperfont.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QtMath>

#include <algorithm>

namespace
{

const char *const boundProperty = "peerTextBounded";
const char *const roomProperty = "peerTextRoom";
const char *const ownTextsProperty = "peerTextOwnTexts";
const char *const roomInLayoutProperty = "peerTextRoomInLayout";

// The letters of an ordinary name, as long as people's and queues' names
// run (wider letters, a longer name).
constexpr int ordinaryLetters = 20;
// The digits of an ordinary number after its "+".
constexpr int ordinaryDigits = 16;

// The width of `text` as drawn: a glyph may reach past its advance.
int drawnWidth(const QFontMetricsF &fm, const QString &text)
{
    return qCeil(qMax(fm.horizontalAdvance(text), fm.boundingRect(text).width()));
}

// The widest of the characters from `first` to `last` in the font.
QChar widestOf(const QFontMetricsF &fm, char first, char last)
{
    QChar widest = QLatin1Char(first);
    for (char c = first; c <= last; ++c) {
        if (fm.horizontalAdvance(QLatin1Char(c)) > fm.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    }
    return widest;
}

// What a label takes beside its text: its frame, margins and indent.
int aroundText(const QLabel *label)
{
    return label->width() - label->contentsRect().width() + 2 * label->margin() + qMax(0, label->indent());
}

// The label asks for the room of its ordinary text and of its own texts,
// with its frame, margins and indent, in the font it has now.
void askForRoom(QLabel *label)
{
    // A room its layout keeps is not asked for here.
    const PeerLabel::Room room =
        label->property(roomInLayoutProperty).toBool() ? PeerLabel::Room::Least : PeerLabel::roomOf(label);
    const QStringList own = label->property(ownTextsProperty).toStringList();
    if (room == PeerLabel::Room::Least && own.isEmpty())
        return;
    const int width = PeerLabel::roomWidth(room, label->font()) + aroundText(label);
    label->setMinimumWidth(std::max({PeerLabel::MinimumWidth, width, PeerLabel::ownTextsRoom(label, own)}));
}

// A label whose text the elision may replace: plain text only.
bool elidable(const QLabel *label)
{
    const QString text = label->text();
    return !text.isEmpty() && label->textFormat() != Qt::RichText &&
           !(label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
}

// The lines of `text` laid out at `width` (paragraphs at each line break),
// with their start in the text and their width.
struct Line {
    int start = 0;
    int length = 0;
    qreal width = 0;
};

QList<Line> layLines(const QString &text, const QFont &font, int width, QTextOption::WrapMode wrap)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    QList<Line> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    layout.endLayout();
    return lines;
}

// The lines the label shows in its contents: its own text as its lines
// when it fits; otherwise as many lines as the height holds, the last one
// elided at its end. One line when the label does not wrap and its text has
// no line break.
QStringList fittedLines(const QLabel *label)
{
    const QString text = label->text();
    const QRect area = label->contentsRect();
    const QFontMetrics fm = label->fontMetrics();
    const int width = qMax(1, area.width());
    const int lineHeight = qMax(1, fm.lineSpacing());
    const int room = qMax(1, (area.height() + fm.leading()) / lineHeight);
    QList<Line> lines;
    if (label->wordWrap()) {
        // As the label wraps its text itself (between words) the lines may
        // fit; a word wider than the label is broken where it must be.
        const QList<Line> own = layLines(text, label->font(), width, QTextOption::WordWrap);
        bool fits = own.size() <= room;
        for (const Line &l : own)
            fits = fits && l.width <= width;
        if (fits)
            return {text};
        lines = layLines(text, label->font(), width, QTextOption::WrapAtWordBoundaryOrAnywhere);
    } else {
        lines = layLines(text, label->font(), 1 << 20, QTextOption::NoWrap);
        bool fits = lines.size() <= room;
        for (const Line &l : lines)
            fits = fits && l.width <= width;
        if (fits)
            return {text};
    }
    QStringList shown;
    const int kept = qMin(int(lines.size()), room);
    for (int i = 0; i < kept; ++i) {
        const Line &l = lines.at(i);
        QString piece = text.mid(l.start, l.length);
        if (label->wordWrap() && i == kept - 1) {
            // The last line shown holds the rest of the text, elided.
            piece = text.mid(l.start);
            piece.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        while (piece.endsWith(QLatin1Char('\n')) || piece.endsWith(QChar::LineSeparator))
            piece.chop(1);
        if (!label->wordWrap() && i == kept - 1 && kept < lines.size())
            piece += QChar(0x2026);
        shown << fm.elidedText(piece, Qt::ElideRight, width);
    }
    return shown;
}

// Paints an overlong label elided, and shows its whole text as its tool tip
// (when it has none of its own); keeps the room of its ordinary text as its
// font changes. Everything else is the label's own.
class Elider : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *label = qobject_cast<QLabel *>(watched);
        if (!label)
            return false;
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
            askForRoom(label);
            return false;
        case QEvent::ToolTip:
            return showWholeText(label, static_cast<QHelpEvent *>(event));
        case QEvent::Paint:
            return paintElided(label);
        default:
            return false;
        }
    }

private:
    static bool showWholeText(QLabel *label, const QHelpEvent *event)
    {
        if (!label->toolTip().isEmpty() || !elidable(label) || PeerLabel::shownText(label) == label->text())
            return false;
        // As plain text, whatever it holds.
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(label->text(), Qt::WhiteSpaceNormal), label);
        return true;
    }

    static bool paintElided(QLabel *label)
    {
        if (!elidable(label))
            return false;
        const QStringList lines = fittedLines(label);
        if (lines.size() == 1 && lines.first() == label->text())
            return false;
        QPainter painter(label);
        QStyleOptionFrame frame;
        frame.initFrom(label);
        frame.frameShape = QFrame::Shape(label->frameShape());
        frame.lineWidth = label->lineWidth();
        frame.midLineWidth = label->midLineWidth();
        frame.rect = label->frameRect();
        label->style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, label);
        const QRect area = label->contentsRect();
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        label->style()->drawItemText(&painter, area, int(align), label->palette(), label->isEnabled(),
                                     lines.join(QLatin1Char('\n')), label->foregroundRole());
        return true;
    }
};

Elider *elider()
{
    static Elider *instance = new Elider;
    return instance;
}

} // namespace

namespace PeerLabel
{

static int measureRoom(Room room, const QFont &font)
{
    const QFontMetricsF fm(font);
    QString text;
    if (room == Room::Name) {
        // A name on the wide side of real ones: every other letter as wide
        // as the font's widest (M, W, m, w: a name may hold several), the
        // others as an ordinary small letter, its "n". Real names are written
        // mostly in small letters of ordinary width; a name of 20 letters
        // with many wide ones ("Mohammed Abdulwahhab") stays within it.
        QChar widest = widestOf(fm, 'A', 'Z');
        const QChar small = widestOf(fm, 'a', 'z');
        if (fm.horizontalAdvance(small) > fm.horizontalAdvance(widest))
            widest = small;
        for (int i = 0; i < ordinaryLetters; ++i)
            text += i % 2 == 0 ? widest : QLatin1Char('n');
    } else if (room == Room::Number) {
        // Digits may differ in width: the widest one each time.
        text = QLatin1Char('+') + QString(ordinaryDigits, widestOf(fm, '0', '9'));
    }
    if (text.isEmpty())
        return 0;
    return drawnWidth(fm, text);
}

int roomWidth(Room room, const QFont &font)
{
    return measuredOncePerFont(font, int(room), [&] { return measureRoom(room, font); });
}

int roomFor(const QLabel *label, Room room)
{
    return label ? roomWidth(room, label->font()) + aroundText(label) : 0;
}

int ownTextsRoom(const QLabel *label, const QStringList &texts)
{
    if (!label || texts.isEmpty())
        return 0;
    const QFontMetricsF fm(label->font());
    int width = 0;
    for (const QString &text : texts)
        width = qMax(width, drawnWidth(fm, text));
    return width + aroundText(label);
}

void bound(QLabel *label, Room room)
{
    if (!label || isBounded(label))
        return;
    label->setProperty(boundProperty, true);
    label->setProperty(roomProperty, int(room));
    // Neither the text's width as a hint nor as a minimum reaches the layout
    // (the main form's hint is its least size): the label takes the width
    // its layout has for it, which the form gives it by its stretch.
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
    askForRoom(label);
    if (label->minimumWidth() == 0)
        label->setMinimumWidth(MinimumWidth);
    label->installEventFilter(elider());
}

void bound(QWidget *root, std::initializer_list<const char *> names, Room room)
{
    if (!root)
        return;
    for (const char *name : names)
        bound(root->findChild<QLabel *>(QLatin1String(name)), room);
}

void keepRoomFor(QLabel *label, const QStringList &texts)
{
    if (!label)
        return;
    label->setProperty(ownTextsProperty, texts);
    askForRoom(label);
}

void boundRoomInLayout(QLabel *label, Room room)
{
    if (!label || isBounded(label))
        return;
    label->setProperty(roomInLayoutProperty, true);
    bound(label, room);
}

void boundRoomInLayout(QWidget *root, std::initializer_list<const char *> names, Room room)
{
    if (!root)
        return;
    for (const char *name : names)
        boundRoomInLayout(root->findChild<QLabel *>(QLatin1String(name)), room);
}

Room roomOf(const QLabel *label)
{
    return label ? Room(label->property(roomProperty).toInt()) : Room::Least;
}

bool isBounded(const QLabel *label)
{
    return label && label->property(boundProperty).toBool();
}

int wantedWidth(const QLabel *label)
{
    if (!label)
        return 0;
    const QFontMetricsF fm(label->font());
    int width = 0;
    for (const QString &line : label->text().split(QLatin1Char('\n')))
        width = qMax(width, drawnWidth(fm, line));
    return width + aroundText(label);
}

QString shownText(const QLabel *label)
{
    if (!label || !isBounded(label) || !elidable(label))
        return label ? label->text() : QString();
    return fittedLines(label).join(QLatin1Char('\n'));
}

} // namespace PeerLabel
