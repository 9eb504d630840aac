// The extra row of a call line widget: a caption ("Coda:", "Gruppo:",
// "Ritorno da:") and its text (a queue's name, a colleague), side by side and
// centred in the row as one piece, however wide the row is. The text gets
// the width it takes, up to all the row has beside the caption; only then is
// it elided. Its label is a bounded peer label (PeerLabel) that asks for no
// room of its own, so a long name never widens the line widget or the
// window: the row asks for the caption's width and the label's least, and
// the line keeps the room of an ordinary name for it (LineRowLayout), which
// it may lend to the other party's name where this row's text takes less.
#pragma once

#include "sidebysidelayout.h"

class QGridLayout;
class QLabel;

class InfoRowLayout : public SideBySideLayout
{
    Q_OBJECT
public:
    InfoRowLayout(QLabel *caption, QLabel *text);

    // Puts the pair in row `row` of `grid`, across all its columns, in place
    // of whatever that row held (the form's spacers and cells of the two
    // labels).
    static InfoRowLayout *replaceRow(QGridLayout *grid, int row, QLabel *caption, QLabel *text);

    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

    // The width the row takes to show its caption and its whole text.
    int wantedWidth() const;
    // The width the row takes to show its caption and an ordinary name.
    int roomWidth() const;
    const QLabel *textLabel() const { return m_text; }

private:
    QLabel *m_caption;
    QLabel *m_text;
};
