// What the four call line widgets share for their look: the painting step
// that lets a style sheet draw a plain widget's background, and the font
// sizes and heights of the large-font size classes.
#pragma once

#include "calls/callrules.h"

#include <QString>

class QWidget;

namespace LineStyle
{

enum SizeClass { Normal, Widest, Wide, Medium, Narrow };

struct FontSizes {
    QString first;  // replaces "%F"
    QString second; // replaces "%S"
};

// Size class from the large-font setting and the screen width (thresholds inclusive).
SizeClass sizeClass(bool largeFont, int screenWidth);
FontSizes fontSizes(SizeClass sizeClass);
// Width of the default screen's full geometry; 0 without a screen.
int screenWidth();

enum class LineKind { Active, OnHold, Incoming, Booked };
// Fixed height of a line widget in a size class; -1 keeps the height it has.
int fixedHeight(LineKind kind, SizeClass sizeClass);

// Text of a style-sheet resource as Latin-1 up to the first zero byte; empty
// when it cannot be opened.
QString readStyleSheet(const QString &resource);
// Every "%F" and "%S" replaced by the two sizes.
QString fillSizes(QString sheet, const FontSizes &sizes);

// Draws the style's plain-widget primitive so that a style sheet's
// background, border and gradient show on the widget itself.
void paintStyledBackground(QWidget *widget);

// The fixed parts of the ringing and active lines' forms. The widgets take
// them from here (applyFixedParts) and so does the room the line area keeps
// for a line (LineRoom).
constexpr int PictureSide = 75;     // the other party's picture (a square)
constexpr int PartyTextsMargin = 6; // left and right of the party's texts
constexpr int PeakLevelWidth = 15;  // the microphone level beside them
constexpr int ButtonWidth = 40;     // each call button
constexpr int ButtonHeight = 28;
constexpr int CaptionIndent = 3; // the extra row's caption ("Coda:")
// Gives a ringing or active line's form its fixed parts (the children
// named as the forms name them).
void applyFixedParts(QWidget *line);

// Bounds the other party's texts on a line widget's form (PeerLabel): the
// line keeps the room of an ordinary name and number for them (and of the
// queue, group or return row's name: LineRowLayout); the company and account
// rows ask for none. So a window fitted to its form shows them whole.
void boundPartyTexts(QWidget *line);

// The other party as shown by the line widgets: only digits, "+", "*" and "#".
using CallRules::shownNumber;
// Avatar letter: the first character, empty for an empty name.
inline QString initialOf(const QString &name)
{
    return name.left(1);
}
// The stored name unless it only repeats the number (as received or as shown).
using CallRules::partyName;

} // namespace LineStyle
