// The row of a call line widget: its party half (the picture, the other
// party's name and number) beside its status half (the call's state, the
// queue row, the buttons). The line asks for the least room of both halves:
// the party's with the room of an ordinary name and number, the status's
// with its buttons and the room of an ordinary queue name and of its own
// state texts (PeerLabel). Of the width the line gets beyond that, each half
// first has what its texts take to read whole, and what is left goes to the
// party half, so a long name uses the room the status half does not need.
// Where the width does not hold both halves' texts, what there is beyond
// their least room is shared in proportion to what each still needs, and the
// texts that do not fit are elided.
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
    // for, and the width its texts take to read whole.
    struct Half {
        int least = 0;
        int needed = 0;
    };
    // The party half's width out of `width`; the status half has the rest.
    static int partyWidth(int width, Half party, Half status);

    LineRowLayout(QWidget *party, QWidget *status);

    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

private:
    Half partyHalf(const QLayoutItem *item) const;
    Half statusHalf(const QLayoutItem *item) const;

    QWidget *m_party;
    QWidget *m_status;
};
