/*
 * Reads JSON text in one forward pass over a byte range, checking each value as it moves m_pos
 * past it. The caller drives it: peek() names the next value, then a read method takes it, or
 * beginObject()/nextMember()/readKey() and beginArray()/nextElement() walk a container. Every
 * refusal goes through fail(), which sets m_failed and returns false; once set, nextItem() refuses
 * at once, so a loop over a container stops. scanString() serves readString(),
 * readRepeatedString(), readKey() and skipValue(): a first pass checks the string and finds its
 * end, and a second decodes escapes only when asked for text. openContainer() and nextItem() keep
 * m_depth in step with the brackets.
 */
#include "ctijsontext.h"

#include <algorithm>
#include <cstring>

namespace CtiJson
{

namespace
{

bool isContinuation(unsigned char c)
{
    // A continuation byte has the bit form 10xxxxxx.
    return (c & 0xc0) == 0x80;
}

// The length of the UTF-8 sequence of a code point at `p` (its lead byte
// above 0x7f), 0 when the bytes are not one. Overlong forms, surrogates,
// code points past U+10FFFF and the noncharacters are refused.
int utf8Sequence(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    int n;
    char32_t cp;
    // Lead bytes 0xc0 and 0xc1 fall outside every range because they could only encode code points
    // below 0x80; 0xf5 and above would go past U+10FFFF.
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if (!isContinuation(p[i]))
            return 0;
        cp = (cp << 6) | (p[i] & 0x3f);
    }
    // Two-byte overlongs are already excluded by the lead range; for example E0 80 80 builds cp 0,
    // below 0x800, and is refused.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)))
        return 0;
    if (cp >= 0xd800 && cp <= 0xdfff)
        return 0;
    // The mask catches U+FFFE and U+FFFF and the last two code points of every other plane, for
    // example U+1FFFF.
    if ((cp >= 0xfdd0 && cp <= 0xfdef) || (cp & 0xfffe) == 0xfffe)
        return 0;
    return n;
}

// Characters of a string that need no second look: printable ASCII other
// than the quote and the backslash.
struct PlainTable {
    bool plain[256];
    // plain() zero-fills all 256 entries, so control bytes, 0x7f and every byte above it take the
    // slow path in scanString().
    constexpr PlainTable() : plain()
    {
        for (int c = 0x20; c < 0x7f; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainTable kPlain;

} // namespace

bool TextReader::Key::equals(QLatin1String name) const
{
    // An unescaped key is compared with the raw bytes, without building a QString.
    if (!escaped)
        return rawSize == name.size() && std::memcmp(raw, name.data(), size_t(rawSize)) == 0;
    return decoded == name;
}

QString TextReader::Key::text() const
{
    return escaped ? decoded : QString::fromUtf8(raw, rawSize);
}

bool TextReader::KeySet::insert(const Key &key)
{
    for (const Key &k : m_keys) {
        const bool same = (!k.escaped && !key.escaped)
                              ? k.rawSize == key.rawSize && std::memcmp(k.raw, key.raw, size_t(k.rawSize)) == 0
                              : k.text() == key.text();
        if (same)
            return false;
    }
    m_keys.push_back(key);
    return true;
}

bool TextReader::scanString(QString *out, const char **rawEnd, bool *escaped)
{
    const auto *p = reinterpret_cast<const unsigned char *>(m_pos + 1);
    const auto *end = reinterpret_cast<const unsigned char *>(m_end);
    const unsigned char *const start = p;
    bool ascii = true;
    bool escapes = false;
    bool printable = true;
    // First the checks, and where the string ends.
    for (;;) {
        // The plain characters are skipped in bulk; only the quote, a backslash, a control byte,
        // DEL or a non-ASCII byte stops the scan.
        while (p < end && kPlain.plain[*p])
            ++p;
        if (p >= end)
            return fail();
        const unsigned char c = *p;
        if (c == '"')
            break;
        if (c == '\\') {
            escapes = true;
            if (end - p < 2)
                return fail();
            switch (p[1]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                p += 2;
                break;
            case 'u':
                if (end - p < 6)
                    return fail();
                for (int k = 2; k < 6; ++k) {
                    if (hexValue(char(p[k])) < 0)
                        return fail();
                }
                p += 6;
                break;
            default:
                return fail();
            }
        } else if (c < 0x20) {
            return fail();
        } else if (c == 0x7f) {
            printable = false;
            ++p;
        } else {
            // Any byte above 0x7f must start a whole, valid UTF-8 sequence, which is then stepped
            // over.
            const int n = utf8Sequence(p, end);
            if (n == 0)
                return fail();
            ascii = false;
            p += n;
        }
    }
    const char *text = reinterpret_cast<const char *>(start);
    const int size = int(p - start);
    if (rawEnd)
        *rawEnd = reinterpret_cast<const char *>(p);
    if (escaped)
        *escaped = escapes;
    // Set only when the string is taken; a refused string leaves the value of the previous one.
    m_printable = printable && ascii && !escapes;
    m_pos = reinterpret_cast<const char *>(p + 1);
    if (!out)
        return true;
    if (!escapes) {
        *out = ascii ? QString::fromLatin1(text, size) : QString::fromUtf8(text, size);
        return true;
    }
    // Then the text, escapes decoded: each \u gives one UTF-16 unit, as it
    // stands (a pair of them makes a character beyond the first plane).
    QString decoded;
    decoded.reserve(size);
    const char *q = text;
    const char *const stop = text + size;
    const char *run = q;
    // Appends the run of unescaped bytes since the last escape, decoded as UTF-8.
    auto flush = [&](const char *to) {
        if (to > run)
            decoded.append(QString::fromUtf8(run, int(to - run)));
    };
    while (q < stop) {
        if (*q != '\\') {
            ++q;
            continue;
        }
        flush(q);
        const char e = q[1];
        if (e == 'u') {
            int code = 0;
            // The first pass has already checked the digits, so hexValue() is never -1 here; for
            // example "00e9" gives 233, U+00E9.
            for (int k = 2; k < 6; ++k)
                code = code * 16 + hexValue(q[k]);
            // A lone surrogate unit is kept as it stands.
            decoded.append(QChar(ushort(code)));
            q += 6;
        } else {
            char c = e;
            switch (e) {
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            // The default covers '"', '\\' and '/', which stand for themselves.
            default:
                break;
            }
            decoded.append(QLatin1Char(c));
            q += 2;
        }
        run = q;
    }
    flush(stop);
    *out = decoded;
    return true;
}

bool TextReader::readString(QString &out)
{
    if (peek() != Kind::String)
        return fail();
    return scanString(&out, nullptr, nullptr);
}

bool TextReader::readRepeatedString(QString &out)
{
    if (peek() != Kind::String)
        return fail();
    const char *const start = m_pos;
    const char *const raw = m_pos + 1;
    const char *rawEnd = nullptr;
    bool escaped = false;
    if (!scanString(nullptr, &rawEnd, &escaped))
        return false;
    // Long or escaped texts are seldom repeated; the bounds keep the table small.
    const int size = int(rawEnd - raw);
    // Such strings are not cached. The position goes back to the opening quote, and the string is
    // scanned again with decoding; for example a 49-byte text is read this way.
    if (escaped || size > 48 || m_repeated.size() >= 4096) {
        m_pos = start;
        return scanString(&out, nullptr, nullptr);
    }
    // fromRawData does not copy, so the table's key shares the bytes of the text being read.
    const QByteArray key = QByteArray::fromRawData(raw, size);
    const auto it = m_repeated.constFind(key);
    if (it != m_repeated.constEnd()) {
        out = it.value();
        return true;
    }
    // With escapes ruled out, the raw bytes are the text itself.
    const bool ascii = std::all_of(raw, rawEnd, [](char c) { return uchar(c) < 0x80; });
    out = ascii ? QString::fromLatin1(raw, size) : QString::fromUtf8(raw, size);
    m_repeated.insert(key, out);
    return true;
}

bool TextReader::scanNumber(const char **start)
{
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    const char *p = m_pos;
    *start = p;
    auto digits = [&] {
        const char *from = p;
        while (p < m_end && *p >= '0' && *p <= '9')
            ++p;
        return p > from;
    };
    if (p < m_end && *p == '-')
        ++p;
    // A leading zero stands alone: in "012" the number ends after the 0, and the next read meets a
    // digit where a separator is needed.
    if (p < m_end && *p == '0')
        ++p;
    else if (!digits())
        return fail();
    if (p < m_end && *p == '.') {
        ++p;
        if (!digits())
            return fail();
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        if (!digits())
            return fail();
    }
    // A number ends the text of a frame only when the frame is cut.
    if (p >= m_end)
        return fail();
    m_pos = p;
    return true;
}

bool TextReader::readNumber(double &out)
{
    if (peek() != Kind::Number)
        return fail();
    const char *start = nullptr;
    if (!scanNumber(&start))
        return fail();
    const int size = int(m_pos - start);
    // Digits only: an integer, exact when it fits in 64 bits.
    bool integral = true;
    for (const char *p = start; p < m_pos && integral; ++p)
        integral = *p != '.' && *p != 'e' && *p != 'E';
    const QByteArray text = QByteArray::fromRawData(start, size);
    bool ok = false;
    if (integral) {
        const qlonglong n = text.toLongLong(&ok);
        if (ok) {
            out = double(n);
            return true;
        }
    }
    out = text.toDouble(&ok);
    return ok || fail();
}

bool TextReader::literal(const char *word, int size)
{
    // peek() looks only at the first character, so a word such as "trap" or a cut-off "tru" is
    // refused here.
    if (m_end - m_pos < size || std::memcmp(m_pos, word, size_t(size)) != 0)
        return fail();
    m_pos += size;
    return true;
}

bool TextReader::readBool(bool &out)
{
    switch (peek()) {
    case Kind::True:
        out = true;
        return literal("true", 4);
    case Kind::False:
        out = false;
        return literal("false", 5);
    default:
        return fail();
    }
}

bool TextReader::readNull()
{
    return peek() == Kind::Null ? literal("null", 4) : fail();
}

bool TextReader::openContainer(Kind kind)
{
    // The depth is checked before the bracket is taken, so at most MaxDepth containers are open.
    if (peek() != kind || m_depth >= MaxDepth)
        return fail();
    ++m_pos;
    ++m_depth;
    // Tells nextItem() that no comma comes before the first item.
    m_opened = true;
    return true;
}

bool TextReader::nextItem(char close, bool *more)
{
    *more = false;
    if (m_failed)
        return false;
    skipBlanks();
    if (m_pos >= m_end)
        return fail();
    // For example, in "[,1]" the first item needs no comma. The element reader then meets ',' as
    // Kind::Other and fails.
    const bool first = m_opened;
    m_opened = false;
    if (*m_pos == close) {
        ++m_pos;
        // A closing bracket ends the container, and the depth comes back down.
        --m_depth;
        return true;
    }
    if (!first) {
        if (*m_pos != ',')
            return fail();
        ++m_pos;
    }
    *more = true;
    return true;
}

bool TextReader::beginObject()
{
    return openContainer(Kind::Object);
}

bool TextReader::nextMember(bool *more)
{
    // Both the end of the object and a failure land here; m_failed tells them apart.
    if (!nextItem('}', more) || !*more)
        return !m_failed;
    skipBlanks();
    // A member must start with its key's quote.
    if (m_pos >= m_end || *m_pos != '"') {
        *more = false;
        return fail();
    }
    return true;
}

bool TextReader::readKey(Key &key)
{
    if (peek() != Kind::String)
        return fail();
    const char *const start = m_pos;
    key.raw = m_pos + 1;
    const char *rawEnd = nullptr;
    bool escaped = false;
    if (!scanString(nullptr, &rawEnd, &escaped))
        return false;
    key.rawSize = int(rawEnd - key.raw);
    key.escaped = escaped;
    // Cleared so that a reused Key keeps no stale text from an earlier escaped key.
    key.decoded = QString();
    if (escaped) {
        // Read again for its text: keys seldom have escapes.
        const char *const after = m_pos;
        m_pos = start;
        if (!scanString(&key.decoded, nullptr, nullptr))
            return false;
        m_pos = after;
    }
    skipBlanks();
    if (m_pos >= m_end || *m_pos != ':')
        return fail();
    ++m_pos;
    return true;
}

bool TextReader::beginArray()
{
    return openContainer(Kind::Array);
}

bool TextReader::nextElement(bool *more)
{
    // The element itself is checked by whoever reads it (a ']' is no value).
    return nextItem(']', more);
}

bool TextReader::skipValue()
{
    switch (peek()) {
    case Kind::String:
        return scanString(nullptr, nullptr, nullptr);
    case Kind::Number: {
        double ignored = 0;
        return readNumber(ignored);
    }
    case Kind::True:
        return literal("true", 4);
    case Kind::False:
        return literal("false", 5);
    case Kind::Null:
        return literal("null", 4);
    case Kind::Object: {
        if (!beginObject())
            return false;
        KeySet keys;
        bool more = false;
        while (nextMember(&more) && more) {
            Key key;
            if (!readKey(key))
                return false;
            // A key given twice in the object fails the whole value.
            if (!keys.insert(key))
                return fail();
            if (!skipValue())
                return false;
        }
        // The loop ends either on the closing brace or on a failure.
        return !m_failed;
    }
    case Kind::Array: {
        if (!beginArray())
            return false;
        bool more = false;
        while (nextElement(&more) && more) {
            if (!skipValue())
                return false;
        }
        return !m_failed;
    }
    default:
        return fail();
    }
}

bool TextReader::atEnd()
{
    skipBlanks();
    // Trailing blanks are allowed; anything else after them means more text remains.
    return !m_failed && m_pos >= m_end;
}

} // namespace CtiJson
