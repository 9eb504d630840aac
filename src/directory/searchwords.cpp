/*
 * Splits search text into case-folded words and tests texts for all of them; folded gives a fast
 * path for ASCII text.
 */
#include "searchwords.h"

#include <QVector>

SearchWords::SearchWords(const QString &text)
{
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QStringRef &part : parts) {
        // Each word is trimmed and folded before it is kept; a part that folds to nothing is
        // dropped.
        const QString word = folded(part.trimmed().toString());
        if (!word.isEmpty())
            list.append(word);
    }
}

bool SearchWords::matches(const QString &text) const
{
    for (const QString &word : list) {
        if (!text.contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QString SearchWords::folded(QString text)
{
    const ushort *units = text.utf16();
    const int size = text.size();
    int capitals = 0;
    for (int i = 0; i < size; ++i) {
        const ushort u = units[i];
        // One character outside ASCII sends the whole text through the full Unicode case folding.
        if (u >= 0x80)
            return std::move(text).toCaseFolded();
        capitals += u >= 'A' && u <= 'Z';
    }
    if (capitals == 0)
        return text;
    // Case folding leaves ASCII as it is but for the capitals.
    QChar *out = text.data();
    // Lowers capitals in place: "Rossi" gives "rossi".
    for (int i = 0; i < size; ++i) {
        const ushort u = out[i].unicode();
        if (u >= 'A' && u <= 'Z')
            out[i] = QChar(ushort(u + ('a' - 'A')));
    }
    return text;
}
