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
    // Each half has the room it asks for at least; what is left goes first
    // to what their texts take beyond it.
    const int rest = width - party.least - status.least;
    if (rest <= 0)
        return qMax(0, qMin(party.least, width));
    const int partyMore = qMax(0, party.needed - party.least);
    const int statusMore = qMax(0, status.needed - status.least);
    // Room for both: the party half takes what the status half leaves.
    if (partyMore + statusMore <= rest)
        return width - status.least - statusMore;
    return party.least + int(qint64(rest) * partyMore / (partyMore + statusMore));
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

} // namespace

LineRowLayout::Half LineRowLayout::partyHalf(const QLayoutItem *item) const
{
    Half half;
    half.least = item->minimumSize().width();
    // Its texts are one column: the column's least width is the room the
    // widest of them asks for; what they take is the widest text.
    int room = 0;
    int wanted = 0;
    for (const QLabel *label : shownPeerLabels(m_party)) {
        room = qMax(room, label->minimumWidth());
        wanted = qMax(wanted, PeerLabel::wantedWidth(label));
    }
    half.needed = qMax(0, half.least - room + wanted);
    return half;
}

LineRowLayout::Half LineRowLayout::statusHalf(const QLayoutItem *item) const
{
    Half half;
    half.least = item->minimumSize().width();
    // Its texts are rows of their own: the queue row (its caption beside its
    // text) and the state; each takes the half's whole width at most.
    int wanted = half.least;
    QList<const QLabel *> inRows;
    for (const InfoRowLayout *row : m_status->findChildren<InfoRowLayout *>()) {
        if (row->isEmpty())
            continue;
        wanted = qMax(wanted, row->wantedWidth());
        inRows << row->textLabel();
    }
    for (const QLabel *label : shownPeerLabels(m_status)) {
        if (!inRows.contains(label))
            wanted = qMax(wanted, PeerLabel::wantedWidth(label));
    }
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
        partyWidth = status && !status->isEmpty()
                         ? LineRowLayout::partyWidth(area.width(), partyHalf(party), statusHalf(status))
                         : area.width();
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    if (party)
        party->setGeometry(
            QStyle::visualRect(direction, area, QRect(area.left(), area.top(), partyWidth, area.height())));
    if (status)
        status->setGeometry(QStyle::visualRect(
            direction, area, QRect(area.left() + partyWidth, area.top(), area.width() - partyWidth, area.height())));
}
