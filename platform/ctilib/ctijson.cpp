/*
 * Converts the client's CTI records and events to JSON and back, both as QJsonValue trees and as
 * raw JSON text that is read or written without building a tree. For each record type, a Codec
 * table is built once from member pointers in a function-local static. For each field it holds the
 * key, the tree and text encoders and decoders, and the value that a default-constructed record
 * has. Encoding leaves out fields still at that value, and the text encoder writes members in byte
 * order of their keys through putString() and putNumber(). Decoding starts from a new record,
 * checks numeric ranges, cleans texts with the PeerText rule looked up from the field's name, and
 * shares recurring words; the text decoder also refuses a known key given twice. CTIJSON_DEFINE
 * then gives each type its five public functions, and the free functions at the end handle the
 * service code map, buddy maps, record lists and lone keys.
 */
#include "ctijson.h"

#include "ctijsontext.h"
#include "peertext.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

namespace CtiJson
{

namespace
{

// --- plain values -----------------------------------------------------------

QJsonValue toJ(const QString &v)
{
    return v;
}
QJsonValue toJ(int v)
{
    return v;
}
QJsonValue toJ(bool v)
{
    return v;
}
// A qint64 goes in as a double, and putT() writes it the same way. fromJ() takes back only whole
// numbers within ±2^53, the range in which every integer is exact as a double.
QJsonValue toJ(qint64 v)
{
    return double(v);
}
// Widened to int so that 0..255 (and 0..65535 below) go in as whole numbers. The fromJ() overloads
// check the same ranges on the way back.
QJsonValue toJ(quint8 v)
{
    return int(v);
}
QJsonValue toJ(quint16 v)
{
    return int(v);
}
QJsonValue toJ(double v)
{
    return v;
}
// Null for an invalid date-time, otherwise UTC text with milliseconds, as dateTimeToJson() at the
// end of this file makes it.
QJsonValue toJ(const QDateTime &v)
{
    return dateTimeToJson(v);
}
// Bytes go as a base64 string, whose characters need no JSON escape. fromJ() decodes it strictly
// and refuses text that is not base64.
QJsonValue toJ(const QByteArray &v)
{
    return QString::fromLatin1(v.toBase64());
}
// A string list becomes an array of strings in the same order; putT() writes that same array as
// text.
QJsonValue toJ(const QStringList &v)
{
    return QJsonArray::fromStringList(v);
}
// Lists of records are handed to listToJson(); fromJ() reverses this with listFromJson().
template <typename T> QJsonValue toJ(const QList<T> &v)
{
    return listToJson(v);
}

// --- the same values written as JSON text -----------------------------------
// Byte for byte what QJsonDocument writes (compact) for the value toJ()
// makes: large deliveries are written without building a document first.

void putString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const auto escape = [&out](char16_t u) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(u >> shift) & 0xf];
    };
    out += '"';
    // QString stores UTF-16, so its code units are read in place as char16_t; end lies one past
    // the last unit.
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = p + text.size();
    while (p < end) {
        // A run of printable ASCII goes over as it is.
        const char16_t *run = p;
        // A run stops at a control character, a quote, a backslash or any unit of 0x80 and above.
        // DEL (0x7f) and '/' stay in the run unescaped.
        while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\')
            ++p;
        // The whole run is appended with one resize instead of one append per byte. Each unit
        // below 0x80 is its own single byte in UTF-8, so a plain narrowing cast is enough.
        if (p > run) {
            const int n = int(p - run);
            const int at = out.size();
            out.resize(at + n);
            char *dst = out.data() + at;
            for (int i = 0; i < n; ++i)
                dst[i] = char(run[i]);
        }
        // A text that ended inside a run is done. Otherwise p points at the unit that stopped the
        // run.
        if (p >= end)
            break;
        // p moves past u here, so the surrogate branch below finds the following unit at *p.
        const char16_t u = *p++;
        // A continue inside this switch goes on with the while loop, skipping the UTF-8 encoding
        // below.
        switch (u) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (u < 0x20) {
            escape(u);
        } else if (u < 0x800) {
            out += char(0xc0 | (u >> 6));
            out += char(0x80 | (u & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            // A pair is one character in four bytes; a lone half is escaped.
            if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
                // Four bytes for a pair: D83D followed by DE00 is U+1F600, which gives f0, 9f, 98,
                // 80. The low half is consumed with the high one.
                const char32_t c = QChar::surrogateToUcs4(u, *p++);
                out += char(0xf0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3f));
                out += char(0x80 | ((c >> 6) & 0x3f));
                out += char(0x80 | (c & 0x3f));
            } else {
                escape(u);
            }
        } else {
            // Three bytes for the rest of 0x800..0xffff: U+20AC gives 0xe0|2 = e2, then 82, then
            // ac.
            out += char(0xe0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3f));
            out += char(0x80 | (u & 0x3f));
        }
    }
    out += '"';
}

// An integral number that fits in 64 bits is written as an integer, any other
// in the shortest form that reads back the same; what is not finite as null.
void putNumber(QByteArray &out, double d)
{
    // Infinity and NaN have no JSON form, so they are written as null.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // The bounds are -2^63, which a double holds exactly, and 2^63 excluded. Because &&
    // short-circuits, qint64(d) is only evaluated where that cast is defined. 3.0 is written as 3
    // and -0.0 as 0, while 2.5 and 1e19 fall through to the shortest form.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && double(qint64(d)) == d) {
        out += QByteArray::number(qint64(d));
        return;
    }
    out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

void putT(QByteArray &out, const QString &v)
{
    putString(out, v);
}
// Every int is exact in a double, so its decimal text equals what putNumber() would write for the
// tree's value.
void putT(QByteArray &out, int v)
{
    out += QByteArray::number(v);
}
void putT(QByteArray &out, bool v)
{
    out += v ? "true" : "false";
}
// Goes through a double, as toJ() does, so the text and the tree agree even where the double has
// rounded the value.
void putT(QByteArray &out, qint64 v)
{
    putNumber(out, double(v));
}
void putT(QByteArray &out, quint8 v)
{
    // The small unsigned types print as plain decimal numbers, matching the int that toJ() makes
    // of them.
    out += QByteArray::number(int(v));
}
void putT(QByteArray &out, quint16 v)
{
    out += QByteArray::number(int(v));
}
void putT(QByteArray &out, double v)
{
    putNumber(out, v);
}
// An invalid date-time is written as null and a valid one as quoted UTC text with milliseconds,
// the text form of dateTimeToJson().
void putT(QByteArray &out, const QDateTime &v)
{
    if (v.isValid())
        putString(out, v.toUTC().toString(Qt::ISODateWithMs));
    else
        out += "null";
}
// Base64 output uses only letters, digits, '+', '/' and '=', so it is quoted directly instead of
// passing through putString().
void putT(QByteArray &out, const QByteArray &v)
{
    out += '"';
    out += v.toBase64();
    out += '"';
}
// A compact array: commas with no spaces between elements, each element escaped by putString().
void putT(QByteArray &out, const QStringList &v)
{
    out += '[';
    for (int i = 0; i < v.size(); ++i) {
        if (i)
            out += ',';
        putString(out, v.at(i));
    }
    out += ']';
}
template <typename T> void putT(QByteArray &out, const QList<T> &v)
{
    appendListJsonText(out, v);
}

// Whether a field holds the value a new record has (it is then left out).
template <typename T> bool sameAsNew(const T &value, const T &fresh)
{
    // A field of a plain type is left out of the text when it equals the default-constructed
    // record's member, compared with its own operator==.
    return value == fresh;
}
// A new record's lists are empty.
template <typename T> bool sameAsNew(const QList<T> &value, const QList<T> &fresh)
{
    // List elements are never compared: a list is left out only when it and the default are both
    // empty, so any non-empty list is written.
    return value.isEmpty() && fresh.isEmpty();
}

// Stores the message when the caller passed somewhere to put it, and always returns false, so
// readers can end with return fail(...).
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Only a JSON string is accepted; a number, bool or null is an error rather than being converted.
bool fromJ(const QJsonValue &j, QString &out, QString *error)
{
    if (!j.isString())
        return fail(error, QStringLiteral("expected a string"));
    out = j.toString();
    return true;
}

template <typename I> bool readInteger(const QJsonValue &j, I &out, QString *error, double lo, double hi)
{
    if (!j.isDouble())
        return fail(error, QStringLiteral("expected a number"));
    const double d = j.toDouble();
    // The negated test also refuses NaN, for which every comparison is false, and it runs before
    // qint64(d), so the cast only sees values in range. A fraction fails the round trip: for 2.5
    // the cast gives 2, and 2.0 != 2.5, so the message is "integer out of range".
    if (!(d >= lo && d <= hi) || d != double(qint64(d)))
        return fail(error, QStringLiteral("integer out of range"));
    out = I(qint64(d));
    return true;
}

bool fromJ(const QJsonValue &j, int &out, QString *error)
{
    return readInteger(j, out, error, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}
bool fromJ(const QJsonValue &j, qint64 &out, QString *error)
{
    // ±2^53 is the range in which every whole number is exact as a double, so the value read is
    // the value that was sent.
    return readInteger(j, out, error, -9007199254740992.0, 9007199254740992.0);
}
bool fromJ(const QJsonValue &j, quint8 &out, QString *error)
{
    // quint8 takes 0..255 and quint16 takes 0..65535. A negative or larger number fails instead of
    // wrapping.
    return readInteger(j, out, error, 0, 255);
}
bool fromJ(const QJsonValue &j, quint16 &out, QString *error)
{
    return readInteger(j, out, error, 0, 65535);
}

bool fromJ(const QJsonValue &j, bool &out, QString *error)
{
    if (!j.isBool())
        return fail(error, QStringLiteral("expected a boolean"));
    out = j.toBool();
    return true;
}

// Any number is taken as it is, whole or not.
bool fromJ(const QJsonValue &j, double &out, QString *error)
{
    if (!j.isDouble())
        return fail(error, QStringLiteral("expected a number"));
    out = j.toDouble();
    return true;
}

// A null and an empty text both give an invalid QDateTime, the value that toJ() and putT() write
// as null.
bool fromJ(const QJsonValue &j, QDateTime &out, QString *error)
{
    if (j.isNull()) {
        out = QDateTime();
        return true;
    }
    if (!j.isString())
        return fail(error, QStringLiteral("expected a date-time text"));
    const QString s = j.toString();
    if (s.isEmpty()) {
        out = QDateTime();
        return true;
    }
    // Texts longer than 64 characters are refused before QDateTime parses them.
    if (s.size() > 64)
        return fail(error, QStringLiteral("date-time text too long"));
    // Parsed as ISO 8601 with milliseconds, the form dateTimeToJson() writes. Text the parser
    // cannot read gives an invalid value and this error.
    out = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!out.isValid())
        return fail(error, QStringLiteral("invalid date-time"));
    return true;
}

bool fromJ(const QJsonValue &j, QByteArray &out, QString *error)
{
    if (!j.isString())
        return fail(error, QStringLiteral("expected a base64 text"));
    // Base64 is ASCII, so the Latin-1 form carries it unchanged. Any other character becomes a
    // byte that the strict decode below refuses.
    const QByteArray raw = j.toString().toLatin1();
    // With AbortOnBase64DecodingErrors, a character outside the base64 alphabet fails the decode
    // instead of being skipped, and the result then tests false.
    auto result = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return fail(error, QStringLiteral("invalid base64"));
    out = *result;
    return true;
}

bool fromJ(const QJsonValue &j, QStringList &out, QString *error)
{
    // out is cleared first; when an element turns out not to be a string, out keeps the strings
    // read before it.
    out.clear();
    if (!j.isArray())
        return fail(error, QStringLiteral("expected an array of strings"));
    const QJsonArray a = j.toArray();
    // The element count is capped before reserve(), so an oversized array is refused without
    // reserving room for it.
    if (a.size() > MaxListElements)
        return fail(error, QStringLiteral("too many elements"));
    out.reserve(a.size());
    for (const QJsonValue &v : a) {
        if (!v.isString())
            return fail(error, QStringLiteral("expected an array of strings"));
        out.append(v.toString());
    }
    return true;
}

template <typename T> bool fromJ(const QJsonValue &j, QList<T> &out, QString *error)
{
    return listFromJson(j, out, error);
}

// A field of a record or event: its texts are cut and cleaned by the rule of
// the field's name.
template <typename T> bool fromField(const PeerText::Rule &, const QJsonValue &j, T &out, QString *error)
{
    // Fields that are not text ignore the rule and read exactly as fromJ() does.
    return fromJ(j, out, error);
}

bool fromField(const PeerText::Rule &rule, const QJsonValue &j, QString &out, QString *error)
{
    // A string field is read first and then cut and cleaned by the rule looked up from its key.
    if (!fromJ(j, out, error))
        return false;
    out = PeerText::clean(out, rule);
    return true;
}

bool fromField(const PeerText::Rule &rule, const QJsonValue &j, QStringList &out, QString *error)
{
    if (!fromJ(j, out, error))
        return false;
    // Every string of a list gets the same rule as a single field of that name would.
    for (QString &text : out)
        text = PeerText::clean(text, rule);
    return true;
}

// --- the same values read from JSON text ------------------------------------

bool fromT(TextReader &r, QString &out)
{
    // The TextReader forms mirror the fromJ() ones with the same checks, but they report only true
    // or false, with no error text.
    return r.readString(out);
}

// Same checks as readInteger(): NaN, out-of-range and fractional numbers are refused, and out
// changes only on success.
template <typename I> bool readIntegerT(TextReader &r, I &out, double lo, double hi)
{
    double d = 0;
    if (!r.readNumber(d))
        return false;
    if (!(d >= lo && d <= hi) || d != double(qint64(d)))
        return false;
    out = I(qint64(d));
    return true;
}

bool fromT(TextReader &r, int &out)
{
    return readIntegerT(r, out, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}
bool fromT(TextReader &r, qint64 &out)
{
    return readIntegerT(r, out, -9007199254740992.0, 9007199254740992.0);
}
bool fromT(TextReader &r, quint8 &out)
{
    return readIntegerT(r, out, 0, 255);
}
bool fromT(TextReader &r, quint16 &out)
{
    return readIntegerT(r, out, 0, 65535);
}

bool fromT(TextReader &r, bool &out)
{
    return r.readBool(out);
}

bool fromT(TextReader &r, double &out)
{
    return r.readNumber(out);
}

bool fromT(TextReader &r, QDateTime &out)
{
    // A null is consumed with readNull() and gives an invalid QDateTime, as in fromJ().
    if (r.peek() == TextReader::Kind::Null) {
        out = QDateTime();
        return r.readNull();
    }
    QString s;
    if (!r.readString(s))
        return false;
    if (s.isEmpty()) {
        out = QDateTime();
        return true;
    }
    // The same 64-character cap and ISO parse as fromJ(); an unreadable text returns false through
    // isValid().
    if (s.size() > 64)
        return false;
    out = QDateTime::fromString(s, Qt::ISODateWithMs);
    return out.isValid();
}

bool fromT(TextReader &r, QByteArray &out)
{
    QString s;
    if (!r.readString(s))
        return false;
    // A strict base64 decode as in fromJ(); out changes only when it succeeds.
    auto result = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    out = *result;
    return true;
}

bool fromT(TextReader &r, QStringList &out)
{
    out.clear();
    if (!r.beginArray())
        return false;
    bool more = false;
    // Reading stops when nextElement() reports no further element or fails. failed() below tells
    // the two apart, so a broken array returns false.
    while (r.nextElement(&more) && more) {
        // The cap is checked before each element is read: with MaxListElements already held, one
        // more element refuses the whole array.
        if (out.size() >= MaxListElements)
            return false;
        QString s;
        if (!r.readString(s))
            return false;
        out.append(s);
    }
    return !r.failed();
}

template <typename T> bool fromT(TextReader &r, QList<T> &out)
{
    out.clear();
    if (!r.beginArray())
        return false;
    bool more = false;
    while (r.nextElement(&more) && more) {
        if (out.size() >= MaxListElements)
            return false;
        // Each element is default-constructed in the list and then filled in place by the
        // fromJsonText() overload for T.
        out.append(T());
        if (!fromJsonText(r, out.last()))
            return false;
    }
    return !r.failed();
}

template <typename T> bool fromFieldT(const PeerText::Rule &, bool, TextReader &r, T &out)
{
    // Non-text fields read as fromT() does; the rule and the repeats flag do not apply to them.
    return fromT(r, out);
}

bool fromFieldT(const PeerText::Rule &rule, bool repeats, TextReader &r, QString &out)
{
    // A repeated field is read with readRepeatedString(), and any other string with the plain
    // reader.
    if (!(repeats ? r.readRepeatedString(out) : fromT(r, out)))
        return false;
    // Printable ASCII loses nothing to a rule but its length.
    if (!r.lastStringPrintable() || (rule.maxLength >= 0 && out.size() > rule.maxLength))
        out = PeerText::clean(out, rule);
    return true;
}

bool fromFieldT(const PeerText::Rule &rule, bool, TextReader &r, QStringList &out)
{
    // A list ignores the repeats flag and cleans every string, printable or not.
    if (!fromT(r, out))
        return false;
    for (QString &text : out)
        text = PeerText::clean(text, rule);
    return true;
}

// The few words that kind fields carry (a contact's kind and subtype, a
// call's direction) stand once in memory: tens of thousands of records
// share them instead of holding a copy each.
bool isWordField(const char *key)
{
    // Keys are matched by name only, so a kind, subtype or direction field of any record type is
    // shared the same way.
    return qstrcmp(key, "kind") == 0 || qstrcmp(key, "subtype") == 0 || qstrcmp(key, "direction") == 0;
}

// Fields whose texts recur across a long list (first names, companies,
// departments, the parties of the call history): read from text, each
// distinct one stands once in memory.
bool isRepeatedField(const char *key)
{
    // Word fields count as repeated too, so they are read with readRepeatedString() and then
    // shared by shareWord().
    static const char *const keys[] = {"firstName",  "company",    "department", "jobTitle",   "source",
                                       "visibility", "callerName", "calledName", "callTypeKey"};
    return isWordField(key) ||
           std::any_of(std::begin(keys), std::end(keys), [key](const char *k) { return qstrcmp(k, key) == 0; });
}

// Fields that are not strings have no words to share, so this overload does nothing.
template <typename T> void shareWord(T &) {}

// A text equal to one of these words is replaced by the static copy, so through Qt's implicit
// sharing every such record refers to one string. Any other text is left as it was read.
void shareWord(QString &text)
{
    static const QString words[] = {
        QStringLiteral("phone"), QStringLiteral("email"),  QStringLiteral("im"),          QStringLiteral("other"),
        QStringLiteral("exten"), QStringLiteral("mobile"), QStringLiteral("fax"),         QStringLiteral("main"),
        QStringLiteral("home"),  QStringLiteral("work"),   QStringLiteral("work_mobile"), QStringLiteral("in"),
        QStringLiteral("out"),
    };
    // A linear search over thirteen words; a text that matches none costs thirteen comparisons.
    for (const QString &word : words) {
        if (word == text) {
            text = word;
            return;
        }
    }
}

// --- record tables ------------------------------------------------------------

// The field table of one record: key, encoder and decoder of each field, in
// the record's order.
template <typename R> class Codec
{
public:
    // Adds one field by its JSON key and member pointer and returns the table, so that add() calls
    // chain. latinName keeps the key's characters, so key must live as long as the table, as a
    // string literal does. A table may have at most 64 fields, the width of the seen mask in
    // decodeText().
    template <typename M> Codec &add(const char *key, M R::*member)
    {
        Field f;
        f.key = QString::fromLatin1(key);
        // encode, decode and the text forms each capture the member pointer, and the member's type
        // picks their toJ(), fromField(), fromFieldT() and putT() overloads at compile time.
        f.encode = [member](const R &r) { return toJ(r.*member); };
        // The field's rule is looked up once, when the table is made.
        f.decode = [member, rule = PeerText::ruleFor(QLatin1String(key)),
                    word = isWordField(key)](R &r, const QJsonValue &v, QString *error) {
            if (!fromField(rule, v, r.*member, error))
                return false;
            if (word)
                shareWord(r.*member);
            return true;
        };
        f.name = QByteArray(key);
        f.latinName = QLatin1String(key);
        f.decodeText = [member, rule = PeerText::ruleFor(QLatin1String(key)), word = isWordField(key),
                        repeats = isRepeatedField(key)](R &r, TextReader &t) {
            if (!fromFieldT(rule, repeats, t, r.*member))
                return false;
            if (word)
                shareWord(r.*member);
            return true;
        };
        // Both defaults come from default-constructed records: encode() compares against
        // defaultValue, and isNew compares against the member as captured, so R must be
        // default-constructible.
        f.defaultValue = f.encode(R());
        // For the key uid this is "uid": with its colon, built once here rather than for every
        // written member.
        f.keyText = '"' + f.name + "\":";
        f.isNew = [member, fresh = R().*member](const R &r) { return sameAsNew(r.*member, fresh); };
        f.putText = [member](const R &r, QByteArray &out) { putT(out, r.*member); };
        // Written in the order of the keys, as a JSON object keeps them.
        const auto at =
            std::upper_bound(m_textOrder.begin(), m_textOrder.end(), f.name,
                             [this](const QByteArray &name, int i) { return name < m_fields[size_t(i)].name; });
        // The new index is m_fields.size() before the push_back below, so the insert must come
        // first. The comparator only reads fields that are already stored.
        m_textOrder.insert(at, int(m_fields.size()));
        m_fields.push_back(std::move(f));
        return *this;
    }

    // The text of encode(): the same members, written straight to `out`.
    void encodeText(const R &r, QByteArray &out) const
    {
        // Object text with no whitespace: fields still equal to the new record's value are
        // skipped, and first keeps commas only between written members.
        out += '{';
        bool first = true;
        for (int i : m_textOrder) {
            const Field &f = m_fields[size_t(i)];
            if (f.isNew(r))
                continue;
            if (!first)
                out += ',';
            first = false;
            out += f.keyText;
            f.putText(r, out);
        }
        out += '}';
    }

    // Fields that hold their default value are left out: the receiver
    // restores them, and large deliveries shrink to what they carry.
    QJsonObject encode(const R &r) const
    {
        // Each field is encoded and compared as a QJsonValue with its encoded default, so an empty
        // string field or a field still at R()'s number is left out.
        QJsonObject o;
        for (const Field &f : m_fields) {
            const QJsonValue v = f.encode(r);
            if (v != f.defaultValue)
                o.insert(f.key, v);
        }
        return o;
    }

    int size() const { return int(m_fields.size()); }

    // The JSON form of every field, defaults included.
    QJsonObject encodeAll(const R &r) const
    {
        // No field is compared or left out here; every key in the table appears in the object.
        QJsonObject o;
        for (const Field &f : m_fields)
            o.insert(f.key, f.encode(r));
        return o;
    }

    bool decode(const QJsonValue &json, R &out, QString *error) const
    {
        // out is reset first, so a key missing from the object leaves that field at its default.
        // On failure, out holds the fields read before the bad one.
        out = R();
        if (!json.isObject())
            return fail(error, QStringLiteral("expected an object"));
        const QJsonObject o = json.toObject();
        // Fields are looked up in add() order; keys of the object that match no field are ignored.
        for (const Field &f : m_fields) {
            const auto it = o.constFind(f.key);
            if (it == o.constEnd())
                continue;
            if (!f.decode(out, it.value(), error)) {
                // The field's key goes before the reason, as in "userId: integer out of range".
                // Without an error pointer nothing is written.
                if (error)
                    *error = QStringLiteral("%1: %2").arg(f.key, *error);
                return false;
            }
        }
        return true;
    }

    // The same from JSON text: every key at most once, unknown members
    // checked and passed over.
    bool decodeText(TextReader &t, R &out) const
    {
        // As in decode(), out starts as a new record, so absent members keep their defaults.
        out = R();
        if (!t.beginObject())
            return false;
        // One bit per field index marks the known keys already read; a second member with the same
        // known key fails the object.
        quint64 seen = 0;
        // Keys that match no field go into others, and a failed insert or an unreadable value ends
        // the decode with false.
        TextReader::KeySet others;
        bool more = false;
        // A peer writes the members in one order, most often the keys' (as
        // appendJsonText() does, leaving out defaults): a key is looked for
        // from the place after the last one found.
        const int count = int(m_textOrder.size());
        int next = 0;
        TextReader::Key key;
        while (t.nextMember(&more) && more) {
            if (!t.readKey(key))
                return false;
            int field = -1;
            for (int k = 0; k < count; ++k) {
                // The search starts at next and wraps, visiting each field at most once. With
                // ContactEntry's order kind, preferred, subtype, value and members kind then
                // value: kind matches at place 0 and next becomes 1; value is found on the third
                // step, at place 3, and next wraps to 0. A key that matches no field costs count
                // comparisons.
                const int place = next + k < count ? next + k : next + k - count;
                const int i = m_textOrder[size_t(place)];
                if (key.equals(m_fields[size_t(i)].latinName)) {
                    field = i;
                    next = place + 1 < count ? place + 1 : 0;
                    break;
                }
            }
            if (field < 0) {
                if (!others.insert(key) || !t.skipValue())
                    return false;
                continue;
            }
            // In every table of this file, field is below 64; the largest, IdentityEntry, has 18
            // fields.
            const quint64 bit = quint64(1) << field;
            if (seen & bit)
                return false;
            seen |= bit;
            // The field's own decoder reads the value, and any failure there fails the whole
            // object.
            if (!m_fields[size_t(field)].decodeText(out, t))
                return false;
        }
        // The loop also ends when nextMember() fails; failed() turns that into a false return
        // instead of a record with members missing.
        return !t.failed();
    }

private:
    // One entry per add(). It keeps the key in three forms: a QString for trees, a QByteArray for
    // the text order and output, and a QLatin1String for matching keys found by the reader. It
    // also keeps the default's JSON value, the written key text and five functions that carry the
    // member pointer.
    struct Field {
        QString key;
        QByteArray name;
        std::function<bool(R &, TextReader &)> decodeText;
        std::function<QJsonValue(const R &)> encode;
        std::function<bool(R &, const QJsonValue &, QString *)> decode;
        QJsonValue defaultValue;
        QLatin1String latinName; // the key as given to add()
        QByteArray keyText;      // "name":
        std::function<bool(const R &)> isNew;
        std::function<void(const R &, QByteArray &)> putText;
    };
    std::vector<Field> m_fields;
    std::vector<int> m_textOrder; // the fields by key
};

// Stringizes the member name, so the JSON key is the member's own spelling: F(LoginDetails,
// userId) is add("userId", &LoginDetails::userId). The string literal also keeps latinName valid
// for the table's lifetime.
#define F(Type, field) add(#field, &Type::field)

// Each table below is a function-local static, built on its first call and shared afterwards. The
// order of its add() calls is the order in which encode(), encodeAll() and decode() visit the
// fields.
const Codec<LoginDetails> &loginDetailsCodec()
{
    static const Codec<LoginDetails> c = Codec<LoginDetails>()
                                             .F(LoginDetails, username)
                                             .F(LoginDetails, userId)
                                             .F(LoginDetails, extension)
                                             .F(LoginDetails, email)
                                             .F(LoginDetails, mobile)
                                             .F(LoginDetails, firstName)
                                             .F(LoginDetails, lastName)
                                             .F(LoginDetails, tenant)
                                             .F(LoginDetails, queueRole)
                                             .F(LoginDetails, queues)
                                             .F(LoginDetails, firmwareVersion)
                                             .F(LoginDetails, pbxName)
                                             .F(LoginDetails, pbxSerial)
                                             .F(LoginDetails, sessionId);
    return c;
}

const Codec<IdentityEntry> &identityCodec()
{
    // Eighteen fields, the most of any table in this file, which stays under the 64-bit seen mask.
    static const Codec<IdentityEntry> c = Codec<IdentityEntry>()
                                              .F(IdentityEntry, identifier)
                                              .F(IdentityEntry, type)
                                              .F(IdentityEntry, priority)
                                              .F(IdentityEntry, sipUsername)
                                              .F(IdentityEntry, sipPassword)
                                              .F(IdentityEntry, codecList)
                                              .F(IdentityEntry, sipTos)
                                              .F(IdentityEntry, audioTos)
                                              .F(IdentityEntry, videoTos)
                                              .F(IdentityEntry, dtmfMode)
                                              .F(IdentityEntry, displayName)
                                              .F(IdentityEntry, phoneIp)
                                              .F(IdentityEntry, phonePort)
                                              .F(IdentityEntry, phoneUserAgent)
                                              .F(IdentityEntry, phoneVendor)
                                              .F(IdentityEntry, phoneModel)
                                              .F(IdentityEntry, phoneMac)
                                              .F(IdentityEntry, note);
    return c;
}

const Codec<SipConfiguration> &sipCodec()
{
    static const Codec<SipConfiguration> c = Codec<SipConfiguration>()
                                                 .F(SipConfiguration, useLocalRegistrar)
                                                 .F(SipConfiguration, transport)
                                                 .F(SipConfiguration, registrarAddress)
                                                 .F(SipConfiguration, registrarPort)
                                                 .F(SipConfiguration, proxyAddress)
                                                 .F(SipConfiguration, proxyPort);
    return c;
}

const Codec<IncomingCallEvent> &incomingCodec()
{
    static const Codec<IncomingCallEvent> c = Codec<IncomingCallEvent>()
                                                  .F(IncomingCallEvent, uid)
                                                  .F(IncomingCallEvent, account)
                                                  .F(IncomingCallEvent, localChannel)
                                                  .F(IncomingCallEvent, remoteChannel)
                                                  .F(IncomingCallEvent, remoteNum)
                                                  .F(IncomingCallEvent, remoteName)
                                                  .F(IncomingCallEvent, calledNum)
                                                  .F(IncomingCallEvent, callType)
                                                  .F(IncomingCallEvent, did)
                                                  .F(IncomingCallEvent, queueId)
                                                  .F(IncomingCallEvent, linkedId)
                                                  .F(IncomingCallEvent, transferredFrom)
                                                  .F(IncomingCallEvent, groupId);
    return c;
}

const Codec<OriginateCallEvent> &originateCodec()
{
    static const Codec<OriginateCallEvent> c = Codec<OriginateCallEvent>()
                                                   .F(OriginateCallEvent, uid)
                                                   .F(OriginateCallEvent, account)
                                                   .F(OriginateCallEvent, localChannel)
                                                   .F(OriginateCallEvent, calledNum);
    return c;
}

const Codec<AnsweredCallEvent> &answeredCodec()
{
    static const Codec<AnsweredCallEvent> c = Codec<AnsweredCallEvent>()
                                                  .F(AnsweredCallEvent, uid)
                                                  .F(AnsweredCallEvent, account)
                                                  .F(AnsweredCallEvent, localChan)
                                                  .F(AnsweredCallEvent, remoteChan)
                                                  .F(AnsweredCallEvent, remoteNum)
                                                  .F(AnsweredCallEvent, remoteName)
                                                  .F(AnsweredCallEvent, calledNum)
                                                  .F(AnsweredCallEvent, callType)
                                                  .F(AnsweredCallEvent, isCallee)
                                                  .F(AnsweredCallEvent, answerTime);
    return c;
}

const Codec<FinishedCallEvent> &finishedCodec()
{
    static const Codec<FinishedCallEvent> c = Codec<FinishedCallEvent>()
                                                  .F(FinishedCallEvent, uid)
                                                  .F(FinishedCallEvent, account)
                                                  .F(FinishedCallEvent, localChan)
                                                  .F(FinishedCallEvent, remoteNum)
                                                  .F(FinishedCallEvent, remoteName)
                                                  .F(FinishedCallEvent, calledNum)
                                                  .F(FinishedCallEvent, reason)
                                                  .F(FinishedCallEvent, localHangup);
    return c;
}

const Codec<MissedCallEvent> &missedCodec()
{
    static const Codec<MissedCallEvent> c = Codec<MissedCallEvent>()
                                                .F(MissedCallEvent, uid)
                                                .F(MissedCallEvent, account)
                                                .F(MissedCallEvent, localChan)
                                                .F(MissedCallEvent, remoteNum)
                                                .F(MissedCallEvent, remoteName);
    return c;
}

const Codec<ColpUpdateEvent> &colpCodec()
{
    static const Codec<ColpUpdateEvent> c = Codec<ColpUpdateEvent>()
                                                .F(ColpUpdateEvent, uid)
                                                .F(ColpUpdateEvent, remoteNum)
                                                .F(ColpUpdateEvent, remoteName)
                                                .F(ColpUpdateEvent, localChan)
                                                .F(ColpUpdateEvent, remoteChan)
                                                .F(ColpUpdateEvent, account);
    return c;
}

const Codec<CallLocalInfoUpdateEvent> &localInfoCodec()
{
    static const Codec<CallLocalInfoUpdateEvent> c = Codec<CallLocalInfoUpdateEvent>()
                                                         .F(CallLocalInfoUpdateEvent, uid)
                                                         .F(CallLocalInfoUpdateEvent, oldLocalChan)
                                                         .F(CallLocalInfoUpdateEvent, newLocalChan)
                                                         .F(CallLocalInfoUpdateEvent, account);
    return c;
}

const Codec<ChannelStatus> &channelCodec()
{
    static const Codec<ChannelStatus> c = Codec<ChannelStatus>()
                                              .F(ChannelStatus, channel)
                                              .F(ChannelStatus, number)
                                              .F(ChannelStatus, name)
                                              .F(ChannelStatus, uid)
                                              .F(ChannelStatus, status);
    return c;
}

const Codec<BuddyStatus> &buddyCodec()
{
    // exten is also the key that byExtension() files these records under.
    static const Codec<BuddyStatus> c = Codec<BuddyStatus>()
                                            .F(BuddyStatus, exten)
                                            .F(BuddyStatus, presence)
                                            .F(BuddyStatus, presenceMsg)
                                            .F(BuddyStatus, chatEnabled)
                                            .F(BuddyStatus, blfStatus)
                                            .F(BuddyStatus, accounts);
    return c;
}

const Codec<ContactEntry> &contactCodec()
{
    // kind and subtype are word fields: decoded values equal to one of the known words share its
    // single copy.
    static const Codec<ContactEntry> c = Codec<ContactEntry>()
                                             .F(ContactEntry, kind)
                                             .F(ContactEntry, subtype)
                                             .F(ContactEntry, value)
                                             .F(ContactEntry, preferred);
    return c;
}

const Codec<PhoneBookEntry> &phoneBookEntryCodec()
{
    // contacts holds ContactEntry records, each read through its own table. firstName, company,
    // department and jobTitle are read as repeated texts.
    static const Codec<PhoneBookEntry> c = Codec<PhoneBookEntry>()
                                               .F(PhoneBookEntry, contacts)
                                               .F(PhoneBookEntry, firstName)
                                               .F(PhoneBookEntry, lastName)
                                               .F(PhoneBookEntry, displayName)
                                               .F(PhoneBookEntry, company)
                                               .F(PhoneBookEntry, department)
                                               .F(PhoneBookEntry, jobTitle)
                                               .F(PhoneBookEntry, id)
                                               .F(PhoneBookEntry, lastModified)
                                               .F(PhoneBookEntry, email)
                                               .F(PhoneBookEntry, extension)
                                               .F(PhoneBookEntry, phone)
                                               .F(PhoneBookEntry, mobile)
                                               .F(PhoneBookEntry, home);
    return c;
}

const Codec<PhoneBook> &phoneBookCodec()
{
    // entries is a list of PhoneBookEntry records; source and visibility are read as repeated
    // texts.
    static const Codec<PhoneBook> c =
        Codec<PhoneBook>().F(PhoneBook, entries).F(PhoneBook, source).F(PhoneBook, visibility).F(PhoneBook, name);
    return c;
}

const Codec<CdrEntry> &cdrCodec()
{
    // callerName, calledName and callTypeKey are read as repeated texts, and direction is read as
    // a shared word.
    static const Codec<CdrEntry> c = Codec<CdrEntry>()
                                         .F(CdrEntry, uid)
                                         .F(CdrEntry, callerNum)
                                         .F(CdrEntry, calledNum)
                                         .F(CdrEntry, callerName)
                                         .F(CdrEntry, calledName)
                                         .F(CdrEntry, direction)
                                         .F(CdrEntry, startTime)
                                         .F(CdrEntry, duration)
                                         .F(CdrEntry, callAttributes)
                                         .F(CdrEntry, callTypeKey);
    return c;
}

const Codec<ChatMessage> &chatCodec()
{
    // direction is matched by name, so it is shared here just as in CdrEntry.
    static const Codec<ChatMessage> c = Codec<ChatMessage>()
                                            .F(ChatMessage, id)
                                            .F(ChatMessage, sender)
                                            .F(ChatMessage, exten)
                                            .F(ChatMessage, body)
                                            .F(ChatMessage, context)
                                            .F(ChatMessage, time)
                                            .F(ChatMessage, direction)
                                            .F(ChatMessage, type);
    return c;
}

const Codec<ServiceStatus> &serviceCodec()
{
    static const Codec<ServiceStatus> c = Codec<ServiceStatus>()
                                              .F(ServiceStatus, service)
                                              .F(ServiceStatus, type)
                                              .F(ServiceStatus, value)
                                              .F(ServiceStatus, state);
    return c;
}

const Codec<InCallServiceStatus> &inCallCodec()
{
    static const Codec<InCallServiceStatus> c = Codec<InCallServiceStatus>()
                                                    .F(InCallServiceStatus, uid)
                                                    .F(InCallServiceStatus, callId)
                                                    .F(InCallServiceStatus, account)
                                                    .F(InCallServiceStatus, channel)
                                                    .F(InCallServiceStatus, serviceType)
                                                    .F(InCallServiceStatus, state);
    return c;
}

const Codec<VoicemailMessage> &voicemailCodec()
{
    static const Codec<VoicemailMessage> c = Codec<VoicemailMessage>()
                                                 .F(VoicemailMessage, id)
                                                 .F(VoicemailMessage, uuid)
                                                 .F(VoicemailMessage, senderNum)
                                                 .F(VoicemailMessage, senderName)
                                                 .F(VoicemailMessage, arrival)
                                                 .F(VoicemailMessage, folder)
                                                 .F(VoicemailMessage, duration)
                                                 .F(VoicemailMessage, unheard)
                                                 .F(VoicemailMessage, urgent);
    return c;
}

const Codec<MailboxStatus> &mailboxCodec()
{
    static const Codec<MailboxStatus> c = Codec<MailboxStatus>()
                                              .F(MailboxStatus, mailbox)
                                              .F(MailboxStatus, totalMessages)
                                              .F(MailboxStatus, newMessages)
                                              .F(MailboxStatus, oldMessages)
                                              .F(MailboxStatus, urgentMessages);
    return c;
}

const Codec<QueueMember> &queueMemberCodec()
{
    static const Codec<QueueMember> c = Codec<QueueMember>()
                                            .F(QueueMember, account)
                                            .F(QueueMember, exten)
                                            .F(QueueMember, queueId)
                                            .F(QueueMember, memberType)
                                            .F(QueueMember, penalty);
    return c;
}

const Codec<QueueEvent> &queueEventCodec()
{
    static const Codec<QueueEvent> c = Codec<QueueEvent>()
                                           .F(QueueEvent, queueId)
                                           .F(QueueEvent, queueName)
                                           .F(QueueEvent, eventType)
                                           .F(QueueEvent, uid)
                                           .F(QueueEvent, callerNum)
                                           .F(QueueEvent, waitingCalls)
                                           .F(QueueEvent, oldestCallTime);
    return c;
}

const Codec<QueueStatsMember> &queueStatsMemberCodec()
{
    static const Codec<QueueStatsMember> c = Codec<QueueStatsMember>()
                                                 .F(QueueStatsMember, memberId)
                                                 .F(QueueStatsMember, extension)
                                                 .F(QueueStatsMember, name)
                                                 .F(QueueStatsMember, memberType)
                                                 .F(QueueStatsMember, penalty)
                                                 .F(QueueStatsMember, lastCall)
                                                 .F(QueueStatsMember, lastPauseChange)
                                                 .F(QueueStatsMember, paused)
                                                 .F(QueueStatsMember, completedCalls);
    return c;
}

const Codec<QueueStats> &queueStatsCodec()
{
    static const Codec<QueueStats> c = Codec<QueueStats>()
                                           .F(QueueStats, queueId)
                                           .F(QueueStats, queueName)
                                           .F(QueueStats, waitingCalls)
                                           .F(QueueStats, oldestCallTime)
                                           .F(QueueStats, members);
    return c;
}

const Codec<QueuePeriodicStats> &queuePeriodicCodec()
{
    static const Codec<QueuePeriodicStats> c = Codec<QueuePeriodicStats>()
                                                   .F(QueuePeriodicStats, queueId)
                                                   .F(QueuePeriodicStats, periodType)
                                                   .F(QueuePeriodicStats, from)
                                                   .F(QueuePeriodicStats, to)
                                                   .F(QueuePeriodicStats, servedCalls)
                                                   .F(QueuePeriodicStats, servedMeanWait)
                                                   .F(QueuePeriodicStats, servedMeanConversation)
                                                   .F(QueuePeriodicStats, lostCalls)
                                                   .F(QueuePeriodicStats, lostMeanWait);
    return c;
}

const Codec<QueuePeriodicStatsList> &queuePeriodicListCodec()
{
    static const Codec<QueuePeriodicStatsList> c =
        Codec<QueuePeriodicStatsList>().F(QueuePeriodicStatsList, stats).F(QueuePeriodicStatsList, periodType);
    return c;
}

const Codec<QueueOperatorPeriodicStats> &operatorPeriodicCodec()
{
    static const Codec<QueueOperatorPeriodicStats> c = Codec<QueueOperatorPeriodicStats>()
                                                           .F(QueueOperatorPeriodicStats, memberId)
                                                           .F(QueueOperatorPeriodicStats, extension)
                                                           .F(QueueOperatorPeriodicStats, queueId)
                                                           .F(QueueOperatorPeriodicStats, memberType)
                                                           .F(QueueOperatorPeriodicStats, periodType)
                                                           .F(QueueOperatorPeriodicStats, from)
                                                           .F(QueueOperatorPeriodicStats, to)
                                                           .F(QueueOperatorPeriodicStats, servedCalls)
                                                           .F(QueueOperatorPeriodicStats, missedCalls)
                                                           .F(QueueOperatorPeriodicStats, lastCall);
    return c;
}

const Codec<CallCenterReport> &reportCodec()
{
    static const Codec<CallCenterReport> c = Codec<CallCenterReport>()
                                                 .F(CallCenterReport, data)
                                                 .F(CallCenterReport, fileName)
                                                 .F(CallCenterReport, mimeType)
                                                 .F(CallCenterReport, periodType)
                                                 .F(CallCenterReport, from)
                                                 .F(CallCenterReport, to);
    return c;
}

#undef F

} // namespace

// Defines the five public functions for one type, each handing straight to that type's table. The
// tree forms go through encode(), encodeAll() and decode(), and the text forms through
// decodeText() and encodeText().
#define CTIJSON_DEFINE(Type, codec)                                                                                    \
    QJsonObject toJson(const Type &value)                                                                              \
    {                                                                                                                  \
        return codec().encode(value);                                                                                  \
    }                                                                                                                  \
    QJsonObject toJsonWithDefaults(const Type &value)                                                                  \
    {                                                                                                                  \
        return codec().encodeAll(value);                                                                               \
    }                                                                                                                  \
    bool fromJson(const QJsonValue &json, Type &out, QString *error)                                                   \
    {                                                                                                                  \
        return codec().decode(json, out, error);                                                                       \
    }                                                                                                                  \
    bool fromJsonText(TextReader &reader, Type &out)                                                                   \
    {                                                                                                                  \
        return codec().decodeText(reader, out);                                                                        \
    }                                                                                                                  \
    void appendJsonText(QByteArray &out, const Type &value)                                                            \
    {                                                                                                                  \
        codec().encodeText(value, out);                                                                                \
    }

CTIJSON_DEFINE(LoginDetails, loginDetailsCodec)
CTIJSON_DEFINE(IdentityEntry, identityCodec)
CTIJSON_DEFINE(SipConfiguration, sipCodec)
CTIJSON_DEFINE(IncomingCallEvent, incomingCodec)
CTIJSON_DEFINE(OriginateCallEvent, originateCodec)
CTIJSON_DEFINE(AnsweredCallEvent, answeredCodec)
CTIJSON_DEFINE(FinishedCallEvent, finishedCodec)
CTIJSON_DEFINE(MissedCallEvent, missedCodec)
CTIJSON_DEFINE(ColpUpdateEvent, colpCodec)
CTIJSON_DEFINE(CallLocalInfoUpdateEvent, localInfoCodec)
CTIJSON_DEFINE(ChannelStatus, channelCodec)
CTIJSON_DEFINE(BuddyStatus, buddyCodec)
CTIJSON_DEFINE(ContactEntry, contactCodec)
CTIJSON_DEFINE(PhoneBookEntry, phoneBookEntryCodec)
CTIJSON_DEFINE(PhoneBook, phoneBookCodec)
CTIJSON_DEFINE(CdrEntry, cdrCodec)
CTIJSON_DEFINE(ChatMessage, chatCodec)
CTIJSON_DEFINE(ServiceStatus, serviceCodec)
CTIJSON_DEFINE(InCallServiceStatus, inCallCodec)
CTIJSON_DEFINE(VoicemailMessage, voicemailCodec)
CTIJSON_DEFINE(MailboxStatus, mailboxCodec)
CTIJSON_DEFINE(QueueMember, queueMemberCodec)
CTIJSON_DEFINE(QueueEvent, queueEventCodec)
CTIJSON_DEFINE(QueueStatsMember, queueStatsMemberCodec)
CTIJSON_DEFINE(QueueStats, queueStatsCodec)
CTIJSON_DEFINE(QueuePeriodicStats, queuePeriodicCodec)
CTIJSON_DEFINE(QueuePeriodicStatsList, queuePeriodicListCodec)
CTIJSON_DEFINE(QueueOperatorPeriodicStats, operatorPeriodicCodec)
CTIJSON_DEFINE(CallCenterReport, reportCodec)

#undef CTIJSON_DEFINE

QJsonObject toJson(const ServicesDialCodesMap &codes)
{
    // Keys are the decimal text of each code type's number, and the values go in as stored.
    QJsonObject o;
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it)
        o.insert(QString::number(int(it.key())), it.value());
    return o;
}

bool isServiceDialCodeType(int value)
{
    // Spelled out so that a value the enumeration lacks never becomes one.
    switch (CTILIB::ServiceDialCodeType(value)) {
    case CTILIB::SdcDndToggle:
    case CTILIB::SdcVoicemail:
    case CTILIB::SdcConference:
    case CTILIB::SdcUnused4:
    case CTILIB::SdcForwardOn:
    case CTILIB::SdcForwardOff:
    case CTILIB::SdcParkFirstSlot:
    case CTILIB::SdcParkLastSlot:
    case CTILIB::SdcPickup:
    case CTILIB::SdcQueueLogin:
    case CTILIB::SdcQueueLogout:
    case CTILIB::SdcQueuePause:
    case CTILIB::SdcQueueUnpause:
    case CTILIB::SdcSupervisedPickup:
    case CTILIB::SdcIntercom:
    case CTILIB::SdcSpy:
    case CTILIB::SdcWhisper:
    case CTILIB::SdcBarge:
    case CTILIB::SdcNightMode:
    case CTILIB::SdcFollowMe:
    case CTILIB::SdcOutsideLinePrefix:
    case CTILIB::SdcAttendedTransfer:
    case CTILIB::SdcCancelAttendedTransfer:
    case CTILIB::SdcInCallHangup:
    case CTILIB::SdcInCallThreeWay:
    case CTILIB::SdcInCallSwap:
    case CTILIB::SdcFastTransfer:
    case CTILIB::SdcCallRecording:
    case CTILIB::SdcPark:
    case CTILIB::SdcInCallDisconnect:
        return true;
    }
    // Any value that no case names, negative or too large, ends here.
    return false;
}

bool fromJson(const QJsonValue &json, ServicesDialCodesMap &out, QString *error, QStringList *skipped)
{
    // out is cleared first; a later failure leaves it holding the codes read before the bad one.
    out.clear();
    if (!json.isObject())
        return fail(error, QStringLiteral("expected an object"));
    const QJsonObject o = json.toObject();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        bool ok = false;
        // A key must parse as an int and name a listed code type. "abc" or an unlisted number is
        // added to skipped when that list is given, and is otherwise dropped.
        const int key = it.key().toInt(&ok);
        if (!ok || !isServiceDialCodeType(key)) {
            // A code this client does not know: left out, the others still count.
            if (skipped)
                skipped->append(it.key());
            continue;
        }
        // A known code whose value is not a string fails the whole map, with the code's number in
        // the message.
        if (!it.value().isString())
            return fail(error, QStringLiteral("service code %1: expected a string").arg(key));
        // Stored after cleaning by the rule made of PeerText::NumberLength and Shape::Line.
        out.insert(CTILIB::ServiceDialCodeType(key),
                   PeerText::clean(it.value().toString(), {PeerText::NumberLength, PeerText::Shape::Line}));
    }
    return true;
}

QJsonArray toJson(const BuddyStatusMap &statuses)
{
    // Each status becomes one object, in the map's iteration order; appendJsonText() below writes
    // the same array as text.
    QJsonArray a;
    for (const BuddyStatus &s : statuses)
        a.append(toJson(s));
    return a;
}

void appendJsonText(QByteArray &out, const QString &text)
{
    // Writes a lone string with the same escaping that record texts get.
    putString(out, text);
}

void appendJsonText(QByteArray &out, const BuddyStatusMap &statuses)
{
    // The same elements and order as the array toJson() makes, written without building a tree.
    out += '[';
    bool first = true;
    for (const BuddyStatus &s : statuses) {
        if (!first)
            out += ',';
        first = false;
        appendJsonText(out, s);
    }
    out += ']';
}

// The statuses of a list, by extension (a later one of the same extension wins).
static void byExtension(const QList<BuddyStatus> &list, BuddyStatusMap &out)
{
    // out is not cleared here; both callers clear it before reading the list.
    for (const BuddyStatus &s : list)
        out.insert(s.exten, s);
}

bool fromJson(const QJsonValue &json, BuddyStatusMap &out, QString *error)
{
    out.clear();
    QList<BuddyStatus> list;
    // The whole list is read before anything is filed, so a failure leaves out empty.
    if (!listFromJson(json, list, error))
        return false;
    byExtension(list, out);
    return true;
}

bool fromJsonText(TextReader &reader, PhoneBookList &out)
{
    // A whole list of records, read through the QList form of fromT() with its element cap.
    return fromT(reader, out);
}

bool fromJsonText(TextReader &reader, Cdr &out)
{
    return fromT(reader, out);
}

bool fromJsonText(TextReader &reader, BuddyStatusMap &out)
{
    out.clear();
    QList<BuddyStatus> list;
    // As in fromJson(), the list is read completely first, so a failure leaves out empty.
    if (!fromT(reader, list))
        return false;
    byExtension(list, out);
    return true;
}

bool fromJsonText(TextReader &reader, int &out)
{
    // A single int, with the same range and whole-number checks as an int field.
    return fromT(reader, out);
}

namespace
{
// Reads an optional key; a missing key leaves `out` alone, or resets it to its
// empty value when `resetWhenMissing` is set.
template <typename T> bool readKey(const QJsonObject &o, const char *key, T &out, QString *error, bool resetWhenMissing)
{
    // The rule comes from the key's name, as for record fields, so a lone key is cleaned like a
    // field of that name.
    const auto it = o.constFind(QLatin1String(key));
    if (it == o.constEnd()) {
        if (resetWhenMissing)
            out = T();
        return true;
    }
    // On failure the key goes before the reason, as in Codec::decode().
    if (!fromField(PeerText::ruleFor(QLatin1String(key)), it.value(), out, error)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(key), *error);
        return false;
    }
    return true;
}
} // namespace

bool readString(const QJsonObject &o, const char *key, QString &out, QString *error)
{
    // Strings, string lists and date-times are reset to empty when their key is missing. Ints and
    // bools keep the value the caller set, which then serves as their default.
    return readKey(o, key, out, error, true);
}

bool readInt(const QJsonObject &o, const char *key, int &out, QString *error)
{
    return readKey(o, key, out, error, false);
}

bool readBool(const QJsonObject &o, const char *key, bool &out, QString *error)
{
    return readKey(o, key, out, error, false);
}

bool readStringList(const QJsonObject &o, const char *key, QStringList &out, QString *error)
{
    return readKey(o, key, out, error, true);
}

bool readDateTime(const QJsonObject &o, const char *key, QDateTime &out, QString *error)
{
    return readKey(o, key, out, error, true);
}

QJsonValue dateTimeToJson(const QDateTime &dt)
{
    // An invalid date-time becomes JSON null, and fromJ() reads null back as an invalid date-time.
    if (!dt.isValid())
        return QJsonValue(QJsonValue::Null);
    // Converted to UTC first, so two equal moments given in different zones produce the same text.
    return dt.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace CtiJson
