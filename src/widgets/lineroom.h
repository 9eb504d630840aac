// The room of a ringing or active call line, worked out without building
// one. The least width such a line asks for is what its fixed parts take
// (LineStyle: the picture, the margins of the party's texts, the microphone
// level, the call buttons) and what its texts take in the fonts the style
// gives them: the party's half keeps the room of an ordinary name and number
// (LineRowLayout), the status half the widest of its buttons, its own state
// texts and the queue row's widest caption beside an ordinary name. The line
// area keeps that room (CallLines), so a window fitted to its form keeps its
// width when a call comes.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class QWidget;

namespace LineRoom
{

// What a kind of line shows at its widest in an operating mode.
struct Parts {
    int buttons = 0;        // call buttons side by side
    bool peakLevel = false; // the microphone level beside the party's texts
    // The state texts, each shown whole: on a state label that keeps the
    // room of all of them (PeerLabel::keepRoomFor), or, with one text, on a
    // plain label that asks for its text's width.
    QStringList states;
    bool statesKept = true;
    // The queue row's captions: a queue's, a group's, the colleague's a call
    // comes back from; the widest sets the row.
    QStringList captions;
};

// What the texts take, with their labels' frames, margins and indents.
struct TextWidths {
    int party = 0;   // the wider of an ordinary name and number
    int state = 0;   // the state label's least
    int caption = 0; // the caption label with the widest caption
    int info = 0;    // an ordinary name in the queue row
};

// The least width of a line of `parts` whose texts take `texts`.
int leastWidth(const Parts &parts, const TextWidths &texts);

// The widest of the least widths of lines of `kinds` shown in `area` (the
// stack of line widgets): their texts measured in the fonts the style gives
// the lines' labels there, on plain labels of the same names.
int widestIn(QWidget *area, std::initializer_list<Parts> kinds);

} // namespace LineRoom
