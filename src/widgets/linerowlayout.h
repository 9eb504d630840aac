// The row of a call line widget: its party half (the picture, the other
// party's name and number) beside its status half (the call's state, the
// queue row, the buttons). The line asks for the least room of both halves
// and for the room of ordinary texts in them: the party's with the room of
// an ordinary name and number, the status's with its buttons, its own state
// texts (PeerLabel) and the room of an ordinary queue name. That room is the
// line's, not its labels' (which ask for none), so the halves share the
// line's width by what their texts take:
// - where both halves' texts fit the line together, both read whole: the
//   status half has what its texts take (its own room at least, where the
//   name leaves it), the party half the rest; so a short name lends its room
//   to a long queue name or transfer target, a short state to a long name;
// - where they do not, the party half keeps the room of an ordinary name
//   (only what its texts take, when that is less) and the status half has
//   the rest (only what its texts take, when that is less: the name has
//   what is left), and the texts that do not fit are elided.
#pragma once

#include "sidebysidelayout.h"

class LineRowLayout : public SideBySideLayout
{
    Q_OBJECT
public:
    // Takes the place of the line's own row of the two halves (its top
    // layout); null when the line has no such row.
    static LineRowLayout *install(QWidget *line);

    // One half as the share of the width sees it: the least width it asks
    // for with the room of its ordinary texts, and the width its texts take
    // to read whole (never less than its widgets take).
    struct Half {
        int least = 0;
        int needed = 0;
    };
    // The party half's width out of `width`; the status half has the rest.
    static int partyWidth(int width, Half party, Half status);

    LineRowLayout(QWidget *party, QWidget *status);

    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

protected:
    int widthOf(QLayoutItem *item, bool least) const override;

private:
    Half partyHalf() const;
    Half statusHalf() const;
    // What the party's text column takes beyond its least (`least`) or its
    // hint to hold `texts` across.
    int partyBeyond(bool least, int texts) const;
    // The room of the party's ordinary texts across its column.
    int partyRoom() const;
    // The status half's width with the room of an ordinary queue name.
    int statusRoom() const;

    QWidget *m_party;
    QWidget *m_status;
};
