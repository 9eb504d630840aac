#include "linerowlayout.h"
#include "inforowlayout.h"
#include "peerlabel.h"

#include <QLabel>
#include <QStyle>
#include <QWidget>

LineRowLayout *LineRowLayout::install(QWidget *line)
{
    auto *party = line ? line->findChild<QWidget *>(QStringLiteral("wdgPartyProfile")) : nullptr;
    auto *status = line ? line->findChild<QWidget *>(QStringLiteral("wdgCallStatus")) : nullptr;
    if (!party || !status || !line->layout())
        return nullptr;
    // The form's row goes (its items with it, not the halves).
    delete line->layout();
    auto *row = new LineRowLayout(party, status);
    line->setLayout(row);
    return row;
}

int LineRowLayout::partyWidth(int width, Half party, Half status)
{
    // Both whole: the status half has what its texts take, or its own room
    // where the party's texts leave it; the party half the rest.
    if (party.needed + status.needed <= width)
        return qBound(party.needed, width - qMax(status.least, status.needed), width - status.needed);
    // Not both: the name keeps its room, the status half has the rest, but
    // never more than its texts take beside an elided name.
    const int kept = qMin(party.least, party.needed);
    return qBound(0, qMax(kept, width - status.needed), qMax(0, width));
}

LineRowLayout::LineRowLayout(QWidget *party, QWidget *status)
    : SideBySideLayout(QStringLiteral("lineRowLayout"), party, status), m_party(party), m_status(status)
{
}

Qt::Orientations LineRowLayout::expandingDirections() const
{
    Qt::Orientations directions;
    for (int i = 0; i < count(); ++i)
        directions |= itemAt(i)->expandingDirections();
    return directions;
}

namespace
{

// The bounded labels of a half that are shown.
QList<QLabel *> shownPeerLabels(const QWidget *half)
{
    QList<QLabel *> labels;
    for (QLabel *label : half->findChildren<QLabel *>()) {
        if (PeerLabel::isBounded(label) && label->isVisibleTo(half))
            labels << label;
    }
    return labels;
}

// The layout in `root` (itself or one inside it) that holds `widget`.
QLayout *layoutHolding(QLayout *root, QWidget *widget)
{
    if (!root)
        return nullptr;
    if (root->indexOf(widget) >= 0)
        return root;
    for (int i = 0; i < root->count(); ++i) {
        if (QLayout *found = layoutHolding(root->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

// The side margins of `layout` and of the layouts around it, up to the
// half's own layout.
int marginsFrom(const QLayout *layout, const QWidget *half)
{
    int width = 0;
    for (const QLayout *l = layout; l; l = qobject_cast<const QLayout *>(l->parent())) {
        const QMargins m = l->contentsMargins();
        width += m.left() + m.right();
        if (l == half->layout())
            break;
    }
    return width;
}

} // namespace

int LineRowLayout::partyRoom() const
{
    int room = 0;
    for (const QLabel *label : shownPeerLabels(m_party))
        room = qMax(room, PeerLabel::roomFor(label, PeerLabel::roomOf(label)));
    return room;
}

int LineRowLayout::partyBeyond(bool least, int texts) const
{
    // The texts are one column: it is as wide as its widest item asks.
    const QList<QLabel *> labels = shownPeerLabels(m_party);
    const QLayout *column = labels.isEmpty() ? nullptr : layoutHolding(m_party->layout(), labels.first());
    if (!column)
        return 0;
    const QMargins m = column->contentsMargins();
    const int across = (least ? column->minimumSize() : column->sizeHint()).width() - m.left() - m.right();
    return qMax(0, texts - across);
}

int LineRowLayout::statusRoom() const
{
    int room = 0;
    for (const InfoRowLayout *row : m_status->findChildren<InfoRowLayout *>()) {
        if (!row->isEmpty())
            room = qMax(room, row->roomWidth() + marginsFrom(qobject_cast<const QLayout *>(row->parent()), m_status));
    }
    return room;
}

int LineRowLayout::widthOf(QLayoutItem *item, bool least) const
{
    const int own = SideBySideLayout::widthOf(item, least);
    if (item->widget() == m_party)
        return own + partyBeyond(least, partyRoom());
    if (item->widget() == m_status)
        return qMax(own, statusRoom());
    return own;
}

LineRowLayout::Half LineRowLayout::partyHalf() const
{
    const int own = itemOf(m_party)->minimumSize().width();
    int wanted = 0;
    for (const QLabel *label : shownPeerLabels(m_party))
        wanted = qMax(wanted, PeerLabel::wantedWidth(label));
    Half half;
    half.least = own + partyBeyond(true, partyRoom());
    half.needed = own + partyBeyond(true, wanted);
    return half;
}

LineRowLayout::Half LineRowLayout::statusHalf() const
{
    const int own = itemOf(m_status)->minimumSize().width();
    // Its texts are rows of their own: the queue row (its caption beside its
    // text) and the state; each takes the half's whole width at most.
    int wanted = own;
    QList<const QLabel *> inRows;
    for (const InfoRowLayout *row : m_status->findChildren<InfoRowLayout *>()) {
        if (row->isEmpty())
            continue;
        wanted = qMax(wanted, row->wantedWidth() + marginsFrom(qobject_cast<const QLayout *>(row->parent()), m_status));
        inRows << row->textLabel();
    }
    for (QLabel *label : shownPeerLabels(m_status)) {
        if (!inRows.contains(label))
            wanted = qMax(wanted, PeerLabel::wantedWidth(label) +
                                      marginsFrom(layoutHolding(m_status->layout(), label), m_status));
    }
    Half half;
    half.least = qMax(own, statusRoom());
    half.needed = wanted;
    return half;
}

void LineRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QLayoutItem *party = itemOf(m_party);
    QLayoutItem *status = itemOf(m_status);
    const QRect area = contentsRect();
    int partyWidth = 0;
    if (party && !party->isEmpty())
        partyWidth = status && !status->isEmpty() ? LineRowLayout::partyWidth(area.width(), partyHalf(), statusHalf())
                                                  : area.width();
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    if (party)
        party->setGeometry(
            QStyle::visualRect(direction, area, QRect(area.left(), area.top(), partyWidth, area.height())));
    if (status)
        status->setGeometry(QStyle::visualRect(
            direction, area, QRect(area.left() + partyWidth, area.top(), area.width() - partyWidth, area.height())));
}
