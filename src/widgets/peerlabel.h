// Labels that show a text of the PBX or of a caller (names, numbers, queue
// names, chat senders), or a passing notice: the text never makes its window
// wider. Such a label asks its layout for no width of its own text (its
// width as a hint ignored) and takes what the layout has, so its form gives
// it room by stretch (a column, a share of its row); a line that does not
// fit is drawn elided at its end ("…"), with the whole text in its tool tip,
// and a wrapping label shows the lines its height holds, the last one
// elided. text() keeps the whole text.
//
// What it asks for at least is the room of an ordinary text of its kind in
// its font (kept as its font changes): a small minimum, or the width of a
// name or a number of an ordinary length, so a window fitted to its form
// shows such texts whole; a label whose text is partly the program's own
// asks at least for the room of its own texts.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class QFont;
class QLabel;
class QWidget;

namespace PeerLabel
{

// The least width a bounded label asks of its layout.
constexpr int MinimumWidth = 16;

// The ordinary text of a label, whose room it asks of its layout.
enum class Room {
    Least,  // none: MinimumWidth (or the form's own minimum width)
    Name,   // a person's or a queue's name of 20 letters, wide ones included
    Number, // a telephone number of 16 digits after its "+"
};

// The room of an ordinary text in `font`: the width it takes.
int roomWidth(Room room, const QFont &font);
// The room of an ordinary text in the label, with its frame, margins and
// indent: for a layout that keeps the room beside a label that asks for
// none of its own.
int roomFor(const QLabel *label, Room room);

// Bounds one label (again: nothing more happens).
void bound(QLabel *label, Room room = Room::Least);
// Bounds the labels of `root` with these object names (missing ones are
// skipped).
void bound(QWidget *root, std::initializer_list<const char *> names, Room room = Room::Least);
// Bounds a label whose layout keeps the room of its ordinary text for it
// (a call line's party texts: LineRowLayout), so that the layout may lend
// that room to a neighbour where the text takes less: the label itself asks
// for no room (MinimumWidth), roomOf() tells its layout the room to keep.
void boundRoomInLayout(QLabel *label, Room room);
void boundRoomInLayout(QWidget *root, std::initializer_list<const char *> names, Room room);
// The ordinary text whose room the label asks for, or its layout keeps.
Room roomOf(const QLabel *label);
// The label asks at least for the room of the widest of `texts` (the
// program's own texts it shows, a peer's part aside), in its font as it
// changes.
void keepRoomFor(QLabel *label, const QStringList &texts);
// That room: the widest of `texts` in the label's font, with its frame,
// margins and indent (0 without texts).
int ownTextsRoom(const QLabel *label, const QStringList &texts);
// True when the label is bounded.
bool isBounded(const QLabel *label);
// The width the label takes to show its whole text on one line, with its
// frame, margins and indent (which may be less than the room it asks for).
int wantedWidth(const QLabel *label);
// The text as the label shows it in its current size (lines joined by
// "\n" when it wraps and does not fit).
QString shownText(const QLabel *label);

} // namespace PeerLabel
