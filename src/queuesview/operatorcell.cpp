/*
 * Draws each queue member of the operators table from an OperatorCell kept in the item's Cell
 * role, so the table needs no widget per cell. OperatorCell turns its own fields into the texts a
 * cell shows. OperatorCellDelegate::geometry() lays out the parts of a cell rectangle, and paint,
 * editorEvent and helpEvent all use that one layout, so clicks and tips land on what was drawn. A
 * press on the pause button is kept in `pressed`, and a release on the same cell emits
 * pauseRequested. The first paint that has a widget takes its fonts from a hidden wdgOperatorInfo,
 * and a persistent editor can show a real wdgOperatorInfo over a cell.
 */
#include "operatorcell.h"

#include "operatorwidgets.h"
#include "queues/queuerules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QToolTip>

namespace
{
// The cell shows the texts of the operator's own widget (wdgOperatorInfo).
struct Text {
    // Gives Text::tr(), which looks texts up in the wdgOperatorInfo translation context, the same
    // one the widget's own tr() uses.
    Q_DECLARE_TR_FUNCTIONS(wdgOperatorInfo)
};
} // namespace

void OperatorCell::setStats(int servedCalls, const QDateTime &last, int convTime, int waitTime)
{
    calls = servedCalls;
    lastCall = last;
    // Means per served call, and zero calls give 0 rather than a division by zero: 4 calls with a
    // convTime of 300 give an mct of 75.
    mct = calls ? float(convTime) / calls : 0;
    mwt = calls ? float(waitTime) / calls : 0;
}

QString OperatorCell::callsText() const
{
    // A negative count shows as a dash, while 0 shows as 0.
    return calls < 0 ? QStringLiteral("-") : QString::number(calls);
}

QString OperatorCell::membershipText() const
{
    // Only status 1 gets the mark; any other status shows nothing.
    return status == 1 ? QStringLiteral("D") : QString();
}

QString OperatorCell::penaltyText() const
{
    // Penalty 3 shows as /3 and 0 as /0; a negative penalty shows nothing.
    return penalty >= 0 ? QStringLiteral("/%1").arg(penalty) : QString();
}

QString OperatorCell::lastCallText() const
{
    return lastCall.isValid() ? lastCall.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QStringLiteral("-");
}

QString OperatorCell::stateTimeText(const QDateTime &now) const
{
    // With no known change time the cell shows a dash. Otherwise QueueRules formats the seconds up
    // to `now`: a change 90 s before `now` passes 90.
    if (!lastPauseChange.isValid())
        return QStringLiteral("-");
    return QueueRules::pauseAgeText(lastPauseChange.secsTo(now));
}

QString OperatorCell::pauseButtonText() const
{
    // The button offers the opposite of the current state, so a paused member gets the resume
    // text.
    return paused ? Text::tr("Riattiva") : Text::tr("Pausa");
}

// ---------------------------------------------------------------------------

OperatorCellDelegate::OperatorCellDelegate(QMovie *ringing, QObject *parent)
    : QStyledItemDelegate(parent), ringingMovie(ringing)
{
    // Registers OperatorCell with the meta-type system at run time, alongside the header's
    // Q_DECLARE_METATYPE.
    qRegisterMetaType<OperatorCell>();
}

OperatorCellDelegate::Geometry OperatorCellDelegate::geometry(const QRect &cell)
{
    // The cell's form: a framed box, the pause button above the time in the
    // pause state on the left, a line, the served calls with membership and
    // penalty above the last call on the right.
    Geometry g;
    g.frame = cell.adjusted(1, 1, -1, -1);
    const QRect inner = g.frame.adjusted(3, 3, -3, -3);
    // For a 200x50 cell the frame is 198x48 and the inner area 192x42. The left column is min(80,
    // (192-8)/2 = 92) = 80 wide, the top row (42-3)*11/20 = 21 high, and the bottom row starts 24
    // px below the inner top and is 18 high.
    const int leftWidth = qMax(0, qMin(80, (inner.width() - 8) / 2));
    // The top row takes 11/20 of the height left after the 3 px gap between rows. The qMax calls
    // stop tiny cells from giving negative sizes.
    const int topHeight = qMax(0, (inner.height() - 3) * 11 / 20);
    const int bottomTop = inner.top() + topHeight + 3;
    const int bottomHeight = qMax(0, inner.bottom() - bottomTop + 1);
    g.button = QRect(inner.left(), inner.top(), leftWidth, topHeight);
    g.stateTime = QRect(inner.left(), bottomTop, leftWidth, bottomHeight);
    // The 8 px between the columns leaves room for the separator that paintCell draws 4 px right
    // of the button. In the example the right part starts 88 px in and is 104 wide.
    const int rightLeft = inner.left() + leftWidth + 8;
    const int rightWidth = qMax(0, inner.right() - rightLeft + 1);
    // As in the form: the calls and the penalty share the row, the
    // membership mark between them.
    const int markWidth = qMin(15, rightWidth / 4);
    // In the example the mark is min(15, 104/4) = 15 wide and the calls get (104-15)/2 = 44.
    const int callsWidth = qMax(0, (rightWidth - markWidth) / 2);
    // The penalty takes the rest (45 in the example), so the three parts fill the whole right
    // width, odd pixel included.
    const int penaltyWidth = qMax(0, rightWidth - markWidth - callsWidth);
    g.calls = QRect(rightLeft, inner.top(), callsWidth, topHeight);
    g.membership = QRect(g.calls.right() + 1, inner.top(), markWidth, topHeight);
    g.penalty = QRect(g.membership.right() + 1, inner.top(), penaltyWidth, topHeight);
    g.lastCall = QRect(rightLeft, bottomTop, rightWidth, bottomHeight);
    return g;
}

void OperatorCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only items that hold an OperatorCell get the cell drawing. Other items, such as the lamps,
    // get the default drawing and perhaps the ringing frame.
    const QVariant cell = index.data(OperatorRoles::Cell);
    if (cell.isValid()) {
        paintCell(painter, option, cell.value<OperatorCell>());
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    // The movie's current frame is drawn only while the item's Ringing role is true and the movie
    // is running.
    if (index.data(OperatorRoles::Ringing).toBool() && ringingMovie && ringingMovie->state() != QMovie::NotRunning) {
        const QPixmap frame = ringingMovie->currentPixmap();
        const QRect area = option.rect.adjusted(3, 3, -3, -3);
        QSize size = frame.size();
        // The frame is scaled to fit the cell less 3 px per side, keeping its aspect ratio, but
        // boundedTo never enlarges it. A 32x32 frame becomes 20x20 in a 20x40 area and stays
        // 32x32, centred, in a 100x100 area.
        size.scale(area.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size.boundedTo(frame.size()));
        target.moveCenter(area.center());
        painter->drawPixmap(target, frame);
    }
}

void OperatorCellDelegate::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                                     const OperatorCell &cell) const
{
    const Geometry g = geometry(option.rect);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Without a widget, the option's font is used for every part, and fontsTaken stays false so
    // that a later paint with a widget still takes the real fonts.
    if (!fontsTaken && !widget) {
        pauseFont = callsFont = stateTimeFont = textFont = option.font;
    } else if (!fontsTaken) {
        // A hidden operator widget in the same table tells the fonts the
        // style sheets give its parts.
        fontsTaken = true;
        // The probe is a child of the view's widget so the same style sheets reach it, and it is
        // destroyed at the end of this block. The const_cast is there because option.widget is
        // const.
        wdgOperatorInfo probe(QString(), QString(), 0, const_cast<QWidget *>(widget));
        probe.hide();
        const wdgOperatorInfo::Fonts f = probe.fonts();
        pauseFont = f.pause;
        callsFont = f.calls;
        stateTimeFont = f.stateTime;
        textFont = f.text;
    }
    painter->save();
    // Clipping keeps the button and the texts out of the neighbouring cells.
    painter->setClipRect(option.rect);
    // These are the colours the widget's style sheet gives the paused and active states.
    painter->fillRect(g.frame, cell.paused ? QColor(255, 170, 0) : QColor(144, 238, 144));
    painter->setPen(QColor(Qt::gray));
    // Shrinking the rectangle by one pixel on the right and bottom keeps the 1 px outline inside
    // the frame.
    painter->drawRect(g.frame.adjusted(0, 0, -1, -1));

    QStyleOptionButton button;
    button.rect = g.button;
    button.text = cell.pauseButtonText();
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    // The button looks sunken only in the cell whose press editorEvent recorded.
    if (pressed.isValid() && pressed == option.index)
        button.state |= QStyle::State_Sunken;
    // The metrics let the style size the button text with the pause font.
    button.fontMetrics = QFontMetrics(pauseFont);
    button.palette = option.palette;
    painter->setFont(pauseFont);
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);

    // The separator sits in the middle of the 8 px gap between the two columns.
    const int lineX = g.button.right() + 4;
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(lineX, g.button.top(), lineX, g.stateTime.bottom());
    painter->setPen(option.palette.color(QPalette::Text));

    painter->setFont(callsFont);
    painter->drawText(g.calls, Qt::AlignCenter, cell.callsText());
    painter->setFont(textFont);
    painter->drawText(g.membership, Qt::AlignRight | Qt::AlignVCenter, cell.membershipText());
    painter->drawText(g.penalty, Qt::AlignLeft | Qt::AlignVCenter, cell.penaltyText());
    painter->drawText(g.lastCall, Qt::AlignCenter, cell.lastCallText());
    painter->setFont(stateTimeFont);
    // The pause age is worked out at paint time, so it moves on only when the view repaints the
    // cell.
    painter->drawText(g.stateTime, Qt::AlignCenter, cell.stateTimeText(QDateTime::currentDateTime()));
    painter->restore();
}

bool OperatorCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    const QVariant data = index.data(OperatorRoles::Cell);
    if (!data.isValid())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Non-mouse events over a cell are left unhandled.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Only the left button inside the button rectangle counts.
    const bool onButton = mouse->button() == Qt::LeftButton && geometry(option.rect).button.contains(mouse->pos());
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // A double-click counts as a press, so quick repeated clicks still pair with their
        // releases. Returning true marks the event as handled.
        pressed = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return onButton;
    }
    // A click needs both the press and the release on the same cell's button. A release anywhere
    // clears `pressed`, and sends nothing unless it completes such a click.
    const bool click = onButton && pressed == index;
    pressed = QModelIndex();
    if (click) {
        // The cell changes only when the PBX reports the new pause state.
        const OperatorCell cell = data.value<OperatorCell>();
        emit pauseRequested(cell.opNum, cell.queueId, !cell.paused);
    }
    return click;
}

bool OperatorCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Only tooltip events over a cell are handled here; everything else gets the default handling.
    if (!index.data(OperatorRoles::Cell).isValid() || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Geometry g = geometry(option.rect);
    QString tip;
    if (g.calls.contains(event->pos()))
        tip = Text::tr("Chiamate servite");
    else if (g.membership.contains(event->pos()))
        tip = Text::tr("Membership");
    else if (g.penalty.contains(event->pos()))
        tip = Text::tr("Penalty");
    else if (g.stateTime.contains(event->pos()))
        tip = Text::tr("Data dell'ultimo cambio dello stato di pausa");
    else if (g.lastCall.contains(event->pos()))
        tip = Text::tr("Data dell'ultima chiamata servita");
    // Over the button or a gap no part matches, so any tip on screen is hidden. True is returned
    // either way, so the default item tooltip never shows.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

QWidget *OperatorCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    const QVariant data = index.data(OperatorRoles::Cell);
    if (!data.isValid())
        return QStyledItemDelegate::createEditor(parent, option, index);
    const OperatorCell cell = data.value<OperatorCell>();
    // The editor's pause button is wired to the same pauseRequested signal that a click on a
    // painted cell emits.
    auto *editor = new wdgOperatorInfo(cell.opNum, cell.queueId, cell.penalty, parent);
    connect(editor, &wdgOperatorInfo::sigPauseTrigger, this, &OperatorCellDelegate::pauseRequested);
    return editor;
}

void OperatorCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *operatorWidget = qobject_cast<wdgOperatorInfo *>(editor);
    const QVariant data = index.data(OperatorRoles::Cell);
    // An editor that is not a wdgOperatorInfo, or an item without a cell, is left unchanged.
    if (operatorWidget && data.isValid())
        operatorWidget->showCell(data.value<OperatorCell>());
}

void OperatorCellDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // The cell shows what the PBX reports; the widget writes nothing back.
}

void OperatorCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    // The editor covers the whole cell, over the painted frame.
    editor->setGeometry(option.rect);
}
