// What a user can read of a window, as it is painted on the screen.
//
//     const QStringList cut = testsupport::unreadableTexts(&dialog);
//     QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
//     QVERIFY2(testsupport::offScreen(&dialog).isEmpty(), ...);
//
// A text is read whole when the rectangle it is painted in holds it: the
// text's advance fits the widget's contents across, its ink (descenders
// included) lies inside what is shown of the widget, and a label that elides
// a peer's text (PeerLabel) shows it whole. Widgets scrolled out of their
// view are not looked at.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace testsupport
{

// The text a label shows in its current size (a bounded label's elided
// text, any other label's own text).
QString shownText(const QLabel *label);

// True when the label's shown text is whole and fits the rectangle it is
// painted in.
bool readsWhole(const QLabel *label);

// One entry per visible label, button, check box, radio button, group box
// title, combo box and header section of `window` (the window itself
// included) whose shown text does not fit: its class, object name, text and
// the room it needs and has.
QStringList unreadableTexts(const QWidget *window);

// What of the window lies outside its screen's available area: its frame
// beyond the edges, or a minimum size larger than the area. Empty when the
// window fits.
QStringList offScreen(const QWidget *window);

// The top-level windows shown now (tool tips and menus aside).
QList<QWidget *> shownWindows();

} // namespace testsupport
