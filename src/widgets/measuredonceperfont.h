// Widths that depend on nothing but a font (the room of an ordinary name, of
// a number, of a date with its time) are asked for at each polish, resize
// and change of style of every label and list that shows them, and each
// measure lays out a few dozen letters: they are measured once for each
// font.
#pragma once

#include <QFont>
#include <QHash>
#include <QPair>
#include <QString>

// What `measure()` gives for `font` and `kind` (a kind of text the caller
// names), measured at the first call for them. Each place that calls this
// with a lambda of its own keeps its own widths. A few fonts are ever asked
// about; the widths kept are bounded all the same.
template <typename Measure> auto measuredOncePerFont(const QFont &font, int kind, Measure measure)
{
    using Width = decltype(measure());
    static QHash<QPair<QString, int>, Width> measured;
    const QPair<QString, int> key(font.key(), kind);
    const auto known = measured.constFind(key);
    if (known != measured.constEnd())
        return known.value();
    const Width width = measure();
    if (measured.size() >= 64)
        measured.clear();
    measured.insert(key, width);
    return width;
}
