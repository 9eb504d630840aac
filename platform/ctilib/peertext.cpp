#include "peertext.h"

#include <QChar>
#include <QHash>

namespace PeerText
{

namespace
{

struct Entry {
    const char *field;
    Rule rule;
};

// Every text field the PBX sends with a rule of its own; the others get
// DefaultLength on one line.
const Entry table[] = {
    // numbers
    {"remoteNum", {NumberLength, Shape::Line}},
    {"calledNum", {NumberLength, Shape::Line}},
    {"callerNum", {NumberLength, Shape::Line}},
    {"senderNum", {NumberLength, Shape::Line}},
    {"number", {NumberLength, Shape::Line}},
    {"exten", {NumberLength, Shape::Line}},
    {"extension", {NumberLength, Shape::Line}},
    {"did", {NumberLength, Shape::Line}},
    {"mobile", {NumberLength, Shape::Line}},
    {"phone", {NumberLength, Shape::Line}},
    {"home", {NumberLength, Shape::Line}},
    {"mailbox", {NumberLength, Shape::Line}},
    {"parkRoom", {NumberLength, Shape::Line}},
    {"transferredFrom", {NumberLength, Shape::Line}},
    {"queueId", {NumberLength, Shape::Line}},
    {"groupId", {NumberLength, Shape::Line}},
    // names
    {"remoteName", {NameLength, Shape::Line}},
    {"callerName", {NameLength, Shape::Line}},
    {"calledName", {NameLength, Shape::Line}},
    {"senderName", {NameLength, Shape::Line}},
    {"sender", {NameLength, Shape::Line}},
    {"name", {NameLength, Shape::Line}},
    {"displayName", {NameLength, Shape::Line}},
    {"firstName", {NameLength, Shape::Line}},
    {"lastName", {NameLength, Shape::Line}},
    {"queueName", {NameLength, Shape::Line}},
    {"company", {NameLength, Shape::Line}},
    {"department", {NameLength, Shape::Line}},
    {"jobTitle", {NameLength, Shape::Line}},
    {"pbxName", {NameLength, Shape::Line}},
    {"tenant", {NameLength, Shape::Line}},
    // identifiers
    {"uid", {IdLength, Shape::Line}},
    {"linkedId", {IdLength, Shape::Line}},
    {"callId", {IdLength, Shape::Line}},
    {"cstaId", {IdLength, Shape::Line}},
    {"id", {IdLength, Shape::Line}},
    {"uuid", {IdLength, Shape::Line}},
    {"sessionId", {IdLength, Shape::Line}},
    {"account", {IdLength, Shape::Line}},
    {"accounts", {IdLength, Shape::Line}},
    {"queues", {IdLength, Shape::Line}},
    {"identifier", {IdLength, Shape::Line}},
    {"memberId", {IdLength, Shape::Line}},
    {"username", {IdLength, Shape::Line}},
    {"sipUsername", {IdLength, Shape::Line}},
    {"context", {IdLength, Shape::Line}},
    {"channel", {IdLength, Shape::Line}},
    {"localChannel", {IdLength, Shape::Line}},
    {"remoteChannel", {IdLength, Shape::Line}},
    {"localChan", {IdLength, Shape::Line}},
    {"remoteChan", {IdLength, Shape::Line}},
    {"oldLocalChan", {IdLength, Shape::Line}},
    {"newLocalChan", {IdLength, Shape::Line}},
    // several lines
    {"presenceMsg", {NoteLength, Shape::Lines}},
    {"note", {NoteLength, Shape::Lines}},
    // a chat message is kept whole (the frame bounds it); it is laid out
    // bounded where it is shown
    {"body", {-1, Shape::Lines}},
    // not shown: kept as received
    {"data", {-1, Shape::Raw}},
    {"password", {1024, Shape::Raw}},
    {"sipPassword", {1024, Shape::Raw}},
};

const QHash<QLatin1String, Rule> &rules()
{
    static const QHash<QLatin1String, Rule> map = [] {
        QHash<QLatin1String, Rule> m;
        for (const Entry &e : table)
            m.insert(QLatin1String(e.field), e.rule);
        return m;
    }();
    return map;
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// The characters that end a line besides LF and CR: vertical tab, form feed,
// next line, and Unicode's line and paragraph separators.
bool isOtherLineBreak(char32_t c)
{
    return c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Characters that draw nothing and carry no meaning in a name or a message:
// zero-width space, word joiner and the invisible operators, byte-order mark,
// soft hyphen, the deprecated format controls, the Hangul fillers, Khmer's
// invisible vowels, the Mongolian vowel separator, interlinear annotation
// and the other default-ignorable code points (unassigned ones included).
// Joiners, variation selectors and tags are judged apart.
bool hidesText(char32_t c)
{
    return c == 0x00ad || c == 0x115f || c == 0x1160 || c == 0x17b4 || c == 0x17b5 || c == 0x180e || c == 0x200b ||
           (c >= 0x2060 && c <= 0x2065) || (c >= 0x206a && c <= 0x206f) || c == 0x3164 || c == 0xfeff || c == 0xffa0 ||
           (c >= 0xfff0 && c <= 0xfffb) || (c >= 0x1bca0 && c <= 0x1bca3) || (c >= 0x1d173 && c <= 0x1d17a) ||
           (c >= 0xe0000 && c <= 0xe001f) || (c >= 0xe0080 && c <= 0xe00ff) || (c >= 0xe01f0 && c <= 0xe0fff);
}

constexpr char32_t ZeroWidthJoiner = 0x200d;
constexpr char32_t ZeroWidthNonJoiner = 0x200c;
constexpr char32_t BlackFlag = 0x1f3f4;

// Tag characters: they spell a region after the black flag (the flags of
// England, Scotland, Wales).
bool isTag(char32_t c)
{
    return c >= 0xe0020 && c <= 0xe007f;
}

// Pictographs that emoji sequences join with U+200D (man, woman, heart,
// rainbow, skin tones...): the pictograph planes and the symbol blocks of
// the basic plane.
bool isPictograph(char32_t c)
{
    return (c >= 0x1f000 && c <= 0x1faff) || (c >= 0x2190 && c <= 0x2bff) || c == 0x00a9 || c == 0x00ae ||
           c == 0x203c || c == 0x2049 || c == 0x2122 || c == 0x2139 || c == 0x3030 || c == 0x303d || c == 0x3297 ||
           c == 0x3299;
}

// Scripts whose letters change shape with U+200C and U+200D between them
// (Persian's non-joiner, Indic half forms and conjuncts).
bool isJoiningScript(QChar::Script s)
{
    switch (s) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Nko:
    case QChar::Script_Mongolian:
    case QChar::Script_Mandaic:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer:
        return true;
    default:
        return false;
    }
}

bool isMark(char32_t c)
{
    const QChar::Category cat = QChar::category(uint(c));
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

// What happens to one character: kept, dropped, or turned into a space or a
// line feed.
enum class Fate { Keep, Drop, Space, LineFeed };

// Decides character by character, remembering what it kept so far: the last
// base character (no mark), the marks kept on it, the last character kept.
class Cleaner
{
public:
    explicit Cleaner(Shape shape) : shape(shape) {}

    // The fate of `c`, followed by `next` (0 at the end); what is kept is
    // counted as kept.
    Fate fate(char32_t c, char32_t next)
    {
        if (c == 0 || (c <= 0xffff && isBidiControl(char16_t(c))))
            return Fate::Drop;
        if (isControl(c) || isOtherLineBreak(c)) {
            if (shape == Shape::Line)
                return keptBase(u' ', Fate::Space);
            if (c == u'\n' || c == u'\t' || c == u'\r')
                return keptBase(c, Fate::Keep);
            return isOtherLineBreak(c) ? keptBase(u'\n', Fate::LineFeed) : Fate::Drop;
        }
        if (hidesText(c))
            return Fate::Drop;
        if (c == ZeroWidthJoiner || c == ZeroWidthNonJoiner)
            return joins(c, next) ? kept(c) : Fate::Drop;
        if (isTag(c)) {
            // Only as the region of a flag, and no longer than one.
            if ((last == BlackFlag || isTag(last)) && tags < MaxTags) {
                ++tags;
                return kept(c);
            }
            return Fate::Drop;
        }
        if (isMark(c)) {
            if (marks >= MaxMarksPerBase)
                return Fate::Drop;
            ++marks;
            return kept(c);
        }
        return keptBase(c, Fate::Keep);
    }

private:
    // Accents and vowel signs stack at most this deep on one character
    // (Vietnamese needs two, pointed Hebrew and Indic clusters three or
    // four); beyond, marks only smear over the text around.
    static constexpr int MaxMarksPerBase = 4;
    static constexpr int MaxTags = 8;

    Fate kept(char32_t c)
    {
        last = c;
        return Fate::Keep;
    }
    Fate keptBase(char32_t c, Fate f)
    {
        base = c;
        last = c;
        marks = 0;
        tags = 0;
        return f;
    }
    // A joiner stays only where it joins: between two pictographs of an
    // emoji sequence (U+200D), or between two letters of a script that
    // shapes by it; never two in a row.
    bool joins(char32_t joiner, char32_t next) const
    {
        if (!base || !next || last == ZeroWidthJoiner || last == ZeroWidthNonJoiner)
            return false;
        if (joiner == ZeroWidthJoiner && isPictograph(base) && isPictograph(next))
            return true;
        const QChar::Script script = QChar::script(uint(base));
        return isJoiningScript(script) && QChar::script(uint(next)) == script;
    }

    Shape shape;
    char32_t base = 0;
    char32_t last = 0;
    int marks = 0;
    int tags = 0;
};

// The code point at `i` and its length in units; a lone surrogate stands
// for itself.
char32_t codePointAt(const char16_t *in, int size, int i, int *units)
{
    const char16_t c = in[i];
    if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
        *units = 2;
        return QChar::surrogateToUcs4(c, in[i + 1]);
    }
    *units = 1;
    return c;
}

} // namespace

bool isBidiControl(char16_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

Rule ruleFor(QLatin1String field)
{
    return rules().value(field, Rule{DefaultLength, Shape::Line});
}

QString clean(const QString &text, const Rule &rule)
{
    if (rule.shape == Shape::Raw)
        return rule.maxLength >= 0 && text.size() > rule.maxLength ? text.left(rule.maxLength) : text;
    const int size = text.size();
    const int limit = rule.maxLength < 0 ? size : qMin(size, rule.maxLength);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
    // Most texts are printable ASCII and short: handed back as they are.
    bool ascii = true;
    for (int i = 0; i < limit && ascii; ++i)
        ascii = in[i] >= 0x20 && in[i] < 0x7f;
    if (ascii && limit == size)
        return text;

    // The characters kept as they are, up to the first that changes.
    Cleaner cleaner(rule.shape);
    int i = 0;
    int units = 1;
    Fate first = Fate::Keep;
    while (i < limit) {
        const char32_t c = codePointAt(in, size, i, &units);
        int nextUnits = 0;
        const char32_t next = i + units < size ? codePointAt(in, size, i + units, &nextUnits) : 0;
        first = cleaner.fate(c, next);
        if (first != Fate::Keep || i + units > limit)
            break;
        i += units;
    }
    if (i == size)
        return text;
    QString out;
    out.reserve(limit);
    out.append(text.constData(), i);
    if (i < limit && i + units > limit && first == Fate::Keep)
        return out; // the pair does not fit whole
    // Then character by character, starting with the one that changed.
    bool decided = i < limit;
    while (i < size && out.size() < limit) {
        const char32_t c = codePointAt(in, size, i, &units);
        Fate f = first;
        if (!decided) {
            int nextUnits = 0;
            const char32_t next = i + units < size ? codePointAt(in, size, i + units, &nextUnits) : 0;
            f = cleaner.fate(c, next);
        }
        decided = false;
        switch (f) {
        case Fate::Drop:
            break;
        case Fate::Space:
            out.append(QLatin1Char(' '));
            break;
        case Fate::LineFeed:
            out.append(QLatin1Char('\n'));
            break;
        case Fate::Keep:
            if (out.size() + units > limit)
                return out; // the pair does not fit whole
            out.append(text.constData() + i, units);
            break;
        }
        i += units;
    }
    return out;
}

} // namespace PeerText
