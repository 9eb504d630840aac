// Records read straight from a frame's text agree with the records the
// general decoder makes of the same frame: whatever the text reader takes,
// the general decoder takes too, with the same outcome; what it leaves (odd
// but valid forms, malformed text) the general decoder judges.
#include "ctijson.h"
#include "ctijsontext.h"
#include "ctiprotocol.h"

#include "testmain.h"

#include <QRandomGenerator>

namespace
{

// Checks that the text reader, which builds records straight from a frame's bytes, agrees with the
// general path of parseMessage followed by fromJson on the event body. compareAs runs both paths
// on one frame for one record type and folds the results into an Outcome; compare picks that type
// from a Record value, and the frame builders splice raw JSON text into an event envelope. Data
// rows state whether each path should accept a frame, truncated and randomly mutated frames probe
// the text reader's edges, and a last test checks that repeated plain texts end up sharing
// storage.
enum class Record { PhoneBook, Cdr, Status, Chat };

// Result of running one frame through both readers; same can only be true when taken and valid
// both are.
struct Outcome {
    bool taken = false; // by the text reader
    bool valid = false; // by the general decoder
    bool same = false;  // both took it and made the same record
};

// Runs the text reader and the general decoder on the same frame for record type T; T must have a
// fromJsonText overload, a fromJson overload and an equality operator.
template <typename T> Outcome compareAs(const QByteArray &frame)
{
    Outcome o;
    T fromText;
    QString name;
    // taken is whatever readEventText returns; the lambda ignores the event name it is handed and
    // passes fromJsonText's result back, while readEventText writes the name through its own
    // pointer.
    o.taken = CtiProtocol::readEventText(
        frame, &name, [&](const QString &, CtiJson::TextReader &t) { return CtiJson::fromJsonText(t, fromText); });
    CtiProtocol::Message msg;
    QString error;
    T general;
    // The && chain stops early, so fromJson only runs on the body of a parsed event; for a
    // response or a broken envelope, general stays default-built and valid is false.
    o.valid = CtiProtocol::parseMessage(frame, &msg, &error) && msg.type == CtiProtocol::Message::Event &&
              CtiJson::fromJson(QJsonValue(msg.body), general, &error);
    // The event names are compared as well as the records, so a text reader that misread the
    // envelope's "evt" member fails here even when the data matches.
    o.same = o.taken && o.valid && fromText == general && name == msg.name;
    return o;
}

// Maps the test's Record column to the matching record type so that one data table can cover all
// four types.
Outcome compare(Record record, const QByteArray &frame)
{
    switch (record) {
    case Record::PhoneBook:
        return compareAs<PhoneBook>(frame);
    case Record::Cdr:
        return compareAs<CdrEntry>(frame);
    case Record::Status:
        return compareAs<BuddyStatus>(frame);
    case Record::Chat:
        return compareAs<ChatMessage>(frame);
    }
    // Reached only for a value outside the four enumerators; an all-false Outcome makes any row
    // expecting taken or valid fail.
    return Outcome();
}

// Wraps data in a version 1 event named "x"; data is spliced in unescaped, so rows can pass
// malformed or wrongly typed JSON text.
QByteArray eventFrame(const QByteArray &data)
{
    return "{\"v\":1,\"t\":\"evt\",\"evt\":\"x\",\"data\":" + data + "}";
}

// A phone book with one entry whose first name is `name` (JSON text).
QByteArray bookWithName(const QByteArray &name)
{
    // name is raw JSON text, not a string, so rows can put a number, null or object where a text
    // belongs.
    return eventFrame("{\"source\":\"velora\",\"entries\":[{\"id\":\"c1\",\"firstName\":" + name +
                      ",\"contacts\":[{\"kind\":\"phone\",\"subtype\":\"mobile\",\"value\":\"+39 333\"}]}]}");
}

QByteArray plainBook()
{
    return eventFrame(
        "{\"name\":\"Rubrica\",\"source\":\"velora\",\"visibility\":\"Public\",\"entries\":["
        "{\"id\":\"c1\",\"firstName\":\"Mario\",\"lastName\":\"Rossi\",\"company\":\"Quodra\","
        "\"contacts\":[{\"kind\":\"phone\",\"subtype\":\"work\",\"value\":\"+39 02 1234\",\"preferred\":true},"
        "{\"kind\":\"email\",\"subtype\":\"work\",\"value\":\"m.rossi@example.com\"}]},"
        "{\"id\":\"c2\",\"firstName\":\"Anna\",\"lastName\":\"Bianchi\",\"lastModified\":"
        "1715000000000}]}");
}

QByteArray plainCdr()
{
    return eventFrame("{\"uid\":\"u-1\",\"callerNum\":\"201\",\"calledNum\":\"+39021234\",\"direction\":\"out\","
                      "\"startTime\":\"2024-01-02 03:04:05\",\"duration\":125,\"callAttributes\":3}");
}

// Gives depth opening brackets and then as many closing ones, e.g. nested(3) is "[[[]]]", a valid
// array nested three deep.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// Lets Record serve as a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(Record)

class TestCtiJsonText : public QObject
{
    Q_OBJECT
private slots:
    void sameRecords_data();
    void sameRecords();
    void cutAnywhere();
    void changedBytes();
    void repeatedTextsShared();
};

// Each row gives the record type to decode, the whole frame, and whether the text reader and the
// general decoder are each expected to accept it.
void TestCtiJsonText::sameRecords_data()
{
    QTest::addColumn<Record>("record");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("taken"); // by the text reader
    QTest::addColumn<bool>("valid"); // by the general decoder

    const Record book = Record::PhoneBook;
    QTest::newRow("plain book") << book << plainBook() << true << true;
    QTest::newRow("plain call record") << Record::Cdr << plainCdr() << true << true;
    QTest::newRow("status with accounts")
        << Record::Status
        << eventFrame("{\"exten\":\"201\",\"presence\":2,\"chatEnabled\":true,\"accounts\":[\"sip:201\",\"201b\"]}")
        << true << true;
    // Blanks, tabs and CR LF between every token, plus an empty object as the second entry.
    QTest::newRow("blanks everywhere") << book
                                       << QByteArray(" { \"v\" : 1 ,\t\"t\":\"evt\" ,\r\n\"evt\" :\"x\", \"data\" : "
                                                     "{ \"entries\" : [ { \"id\" : \"a\" } , { } ] } } \r\n")
                                       << true << true;
    QTest::newRow("data before the name") << book
                                          << QByteArray("{\"data\":{\"entries\":[{\"id\":\"a\"}]},\"evt\":\"x\","
                                                        "\"t\":\"evt\",\"v\":1}")
                                          << true << true;
    QTest::newRow("unknown members, nested")
        << book
        << eventFrame("{\"extra\":{\"a\":[1,2,{\"b\":null}],\"c\":\"d\"},\"entries\":[{"
                      "\"id\":\"a\",\"more\":[true,false,-0.5e-3]}]}")
        << true << true;
    QTest::newRow("empty book") << book << eventFrame("{}") << true << true;

    // Escapes and \u sequences.
    QTest::newRow("standard escapes") << book << bookWithName("\"a\\\"b\\\\c\\/d\\be\\ff\\ng\\rh\\ti\"") << true
                                      << true;
    QTest::newRow("u escapes") << book << bookWithName("\"\\u00e8\\u00E9 \\u4e2d\"") << true << true;
    QTest::newRow("surrogate pair") << book << bookWithName("\"x\\ud83d\\ude00y\"") << true << true;
    // Lone surrogates are accepted by both readers, so they must also turn them into equal
    // strings.
    QTest::newRow("lone high surrogate") << book << bookWithName("\"x\\ud83dy\"") << true << true;
    QTest::newRow("lone low surrogate") << book << bookWithName("\"\\ude00\"") << true << true;
    QTest::newRow("u escape of NUL") << book << bookWithName("\"a\\u0000b\"") << true << true;
    QTest::newRow("u escape of a bidi control") << book << bookWithName("\"a\\u202eb\"") << true << true;
    QTest::newRow("escaped key") << book << eventFrame("{\"entries\":[{\"first\\u004eame\":\"Mario\"}]}") << true
                                 << true;
    QTest::newRow("raw UTF-8") << book << bookWithName("\"Nicol\xc3\xb2 \xe4\xb8\xad \xf0\x9f\x98\x80\"") << true
                               << true;
    // 1000 characters; whatever length the record keeps, both readers must keep the same.
    QTest::newRow("long name cut") << book << bookWithName('"' + QByteArray(1000, 'n') + '"') << true << true;
    QTest::newRow("raw DEL") << book
                             << bookWithName("\"a\x7f"
                                             "b\"")
                             << true << true;
    QTest::newRow("members in the reverse order of their keys")
        << book
        << eventFrame("{\"visibility\":\"Public\",\"source\":\"velora\",\"name\":\"R\",\"entries\":[{\"phone\":\"1\","
                      "\"lastName\":\"L\",\"id\":\"i\",\"firstName\":\"F\",\"contacts\":[{\"value\":\"1\","
                      "\"subtype\":\"work\",\"kind\":\"phone\"}],\"company\":\"C\"},{\"id\":\"j\"}]}")
        << true << true;
    // From here to the nesting rows, broken escapes and byte sequences that are not valid UTF-8
    // must be refused by both readers.
    QTest::newRow("bad hex in u escape") << book << bookWithName("\"\\u12G4\"") << false << false;
    QTest::newRow("short u escape") << book << bookWithName("\"\\u12\"") << false << false;
    QTest::newRow("invalid UTF-8") << book << bookWithName("\"a\xff\"") << false << false;
    QTest::newRow("overlong UTF-8") << book << bookWithName("\"a\xc0\xaf\"") << false << false;
    QTest::newRow("cut UTF-8") << book << bookWithName("\"a\xe4\xb8\"") << false << false;

    // Nesting.
    QTest::newRow("nested 10") << book << eventFrame("{\"x\":" + nested(10) + "}") << true << true;
    // The only row where the readers differ: the text reader declines deep nesting and leaves the
    // frame to the general decoder, which accepts it; sameRecords checks same only when taken is
    // true, so this row passes.
    QTest::newRow("nested 500, left to the general decoder")
        << book << eventFrame("{\"x\":" + nested(500) + "}") << false << true;
    QTest::newRow("unbalanced") << book << eventFrame("{\"x\":[[[]]}") << false << false;

    // Numbers.
    QTest::newRow("integer field") << Record::Cdr << eventFrame("{\"duration\":42}") << true << true;
    // An integer field accepts a number written with a zero fraction or an exponent as long as its
    // value is whole, and -0 counts as zero.
    QTest::newRow("integer written with a fraction")
        << Record::Cdr << eventFrame("{\"duration\":42.0}") << true << true;
    QTest::newRow("integer with an exponent") << Record::Cdr << eventFrame("{\"duration\":4.2e1}") << true << true;
    QTest::newRow("negative zero") << Record::Cdr << eventFrame("{\"duration\":-0}") << true << true;
    QTest::newRow("fraction in an integer field") << Record::Cdr << eventFrame("{\"duration\":1.5}") << false << false;
    // 2147483648 is 2^31, one above the largest 32-bit signed int.
    QTest::newRow("integer out of range") << Record::Cdr << eventFrame("{\"duration\":2147483648}") << false << false;
    QTest::newRow("huge integer") << Record::Cdr << eventFrame("{\"duration\":99999999999999999999999}") << false
                                  << false;
    // 1e999 does not fit a double, and the frame is refused even though the member is unknown and
    // would otherwise be skipped.
    QTest::newRow("huge exponent, unknown member") << book << eventFrame("{\"x\":1e999}") << false << false;
    QTest::newRow("leading zero") << Record::Cdr << eventFrame("{\"duration\":01}") << false << false;
    QTest::newRow("lone minus") << Record::Cdr << eventFrame("{\"duration\":-}") << false << false;
    QTest::newRow("plus sign") << Record::Cdr << eventFrame("{\"duration\":+1}") << false << false;

    // Fields of the wrong type.
    QTest::newRow("number for a text") << book << bookWithName("5") << false << false;
    QTest::newRow("null for a text") << book << bookWithName("null") << false << false;
    QTest::newRow("object for a text") << book << bookWithName("{}") << false << false;
    QTest::newRow("text for a flag") << Record::Status << eventFrame("{\"chatEnabled\":\"true\"}") << false << false;
    QTest::newRow("text for a number") << Record::Cdr << eventFrame("{\"duration\":\"12\"}") << false << false;
    QTest::newRow("object for a list") << book << eventFrame("{\"entries\":{}}") << false << false;
    QTest::newRow("number in a text list")
        << Record::Status << eventFrame("{\"accounts\":[\"a\",1]}") << false << false;
    QTest::newRow("date") << Record::Chat << eventFrame("{\"time\":\"2024-05-06T07:08:09.123Z\",\"body\":\"a\\nb\"}")
                          << true << true;
    QTest::newRow("null date") << Record::Chat << eventFrame("{\"time\":null}") << true << true;
    QTest::newRow("invalid date") << Record::Chat << eventFrame("{\"time\":\"yesterday\"}") << false << false;
    QTest::newRow("number for a date") << Record::Chat << eventFrame("{\"time\":0}") << false << false;
    // 9007199254740992 is 2^53 and is accepted; the next row's value is a thousand times larger
    // and is refused by both readers.
    QTest::newRow("milliseconds field") << book << eventFrame("{\"entries\":[{\"lastModified\":9007199254740992}]}")
                                        << true << true;
    QTest::newRow("milliseconds out of range")
        << book << eventFrame("{\"entries\":[{\"lastModified\":9007199254740993e3}]}") << false << false;
    QTest::newRow("data not an object") << book << eventFrame("[]") << false << false;

    // Malformed and duplicate.
    QTest::newRow("duplicate field") << book << eventFrame("{\"entries\":[{\"id\":\"a\",\"id\":\"b\"}]}") << false
                                     << false;
    QTest::newRow("duplicate through an escape")
        << book << eventFrame("{\"entries\":[{\"id\":\"a\",\"\\u0069d\":\"b\"}]}") << false << false;
    QTest::newRow("duplicate unknown member") << book << eventFrame("{\"x\":1,\"x\":2}") << false << false;
    QTest::newRow("duplicate in a nested object")
        << book << eventFrame("{\"x\":[{\"a\":1,\"a\":1}]}") << false << false;
    QTest::newRow("duplicate in the envelope")
        << book << QByteArray("{\"v\":1,\"t\":\"evt\",\"evt\":\"x\",\"evt\":\"y\",\"data\":{}}") << false << false;
    QTest::newRow("trailing comma") << book << eventFrame("{\"entries\":[{\"id\":\"a\"},]}") << false << false;
    QTest::newRow("missing colon") << book << eventFrame("{\"entries\" []}") << false << false;
    QTest::newRow("garbage after") << book << plainBook() + "x" << false << false;
    QTest::newRow("single quotes") << book << eventFrame("{'entries':[]}") << false << false;
    QTest::newRow("bare word") << book << eventFrame("{\"x\":nul}") << false << false;
    // Envelopes that are not version 1 events with a non-empty name are refused by both readers,
    // whatever their data.
    QTest::newRow("not an event") << book << QByteArray("{\"v\":1,\"t\":\"resp\",\"id\":1,\"ok\":true}") << false
                                  << false;
    QTest::newRow("wrong version") << book << QByteArray("{\"v\":2,\"t\":\"evt\",\"evt\":\"x\",\"data\":{}}") << false
                                   << false;
    QTest::newRow("empty name") << book << QByteArray("{\"v\":1,\"t\":\"evt\",\"evt\":\"\",\"data\":{}}") << false
                                << false;
}

// valid and taken are compared first; the records are compared only when the text reader took the
// frame, since a declined frame has nothing of its own to compare.
void TestCtiJsonText::sameRecords()
{
    QFETCH(Record, record);
    QFETCH(QByteArray, frame);
    QFETCH(bool, taken);
    QFETCH(bool, valid);
    const Outcome o = compare(record, frame);
    QCOMPARE(o.valid, valid);
    QCOMPARE(o.taken, taken);
    if (o.taken)
        QVERIFY(o.same);
}

// The third frame mixes escapes, a surrogate pair and raw multibyte UTF-8, so some cuts fall
// inside an escape or a character.
void TestCtiJsonText::cutAnywhere()
{
    // A frame cut short anywhere is never taken by the text reader.
    for (const QByteArray &whole : {plainBook(), plainCdr(), bookWithName("\"a\\u00e8\\ud83d\\ude00\xc3\xb2\"")}) {
        // Only plainCdr holds a call record; the two other frames are phone books.
        const Record record = whole == plainCdr() ? Record::Cdr : Record::PhoneBook;
        // The whole frame must decode the same on both paths first, so that a refused prefix shows
        // the cut is what caused it.
        QVERIFY(compare(record, whole).same);
        // size runs from 0 to one short of the whole, so every strict prefix, including the empty
        // one, is tried; each frame ends with its closing brace, so no prefix is complete.
        for (int size = 0; size < whole.size(); ++size) {
            const Outcome o = compare(record, whole.left(size));
            // On failure, the message prints the prefix that was wrongly taken.
            QVERIFY2(!o.taken, whole.left(size).constData());
            QVERIFY(!o.valid);
        }
    }
}

// The alphabet holds structural characters, escape and number letters, blanks, a control byte, DEL
// and some high bytes, so that edits hit every kind of token.
void TestCtiJsonText::changedBytes()
{
    // Frames with a byte changed, inserted or removed: whatever the text
    // reader takes, the general decoder takes the same way.
    const QByteArray alphabet = QByteArrayLiteral("{}[]\",:\\u0aAeE.-+ntf \x01\x7f\xc3\xb2\xed\xff");
    // A fixed seed makes every run edit the same bytes, so a failing frame can be reproduced.
    QRandomGenerator random(20240506);
    int taken = 0;
    for (const QByteArray &whole : {plainBook(), plainCdr()}) {
        const Record record = whole == plainCdr() ? Record::Cdr : Record::PhoneBook;
        // 3000 edits for each of the two frames, 6000 in all, each applied to a fresh copy of the
        // whole frame.
        for (int round = 0; round < 3000; ++round) {
            QByteArray frame = whole;
            // at lies in [0, size), so replace and remove always touch an existing byte, and an
            // insert never lands after the last byte.
            const int at = random.bounded(frame.size());
            const char c = alphabet.at(random.bounded(alphabet.size()));
            switch (random.bounded(3)) {
            case 0:
                frame[at] = c;
                break;
            case 1:
                frame.insert(at, c);
                break;
            default:
                frame.remove(at, 1);
                break;
            }
            const Outcome o = compare(record, frame);
            // Frames the text reader declines are not checked here; only a taken frame must match
            // the general decoder.
            if (o.taken) {
                ++taken;
                QVERIFY2(o.same, frame.constData());
            }
        }
    }
    // Some of the changes leave valid frames (a letter of a text changed).
    QVERIFY(taken > 0);
}

// The first two entries repeat the first name and company as plain text; the third spells the same
// first name through an escape and uses a company that differs only in case.
void TestCtiJsonText::repeatedTextsShared()
{
    // The company and first name recur: each stands once in memory; the
    // unique last names and escaped texts are the entries' own.
    const QByteArray frame =
        eventFrame("{\"entries\":[{\"firstName\":\"Anna\",\"lastName\":\"Rossi\",\"company\":\"Q\"},"
                   "{\"firstName\":\"Anna\",\"lastName\":\"Verdi\",\"company\":\"Q\"},"
                   "{\"firstName\":\"Ann\\u0061\",\"company\":\"q\"}]}");
    PhoneBook book;
    QString name;
    QVERIFY(CtiProtocol::readEventText(
        frame, &name, [&](const QString &, CtiJson::TextReader &t) { return CtiJson::fromJsonText(t, book); }));
    // Besides the sharing checks, the records must still equal what the general decoder makes.
    QCOMPARE(compareAs<PhoneBook>(frame).same, true);
    QCOMPARE(book.entries.size(), 3);
    const PhoneBookEntry &a = book.entries.at(0);
    const PhoneBookEntry &b = book.entries.at(1);
    const PhoneBookEntry &c = book.entries.at(2);
    // isSharedWith holds only when both strings point to the same data, which shows the repeated
    // text was stored once.
    QVERIFY(a.firstName.isSharedWith(b.firstName));
    QVERIFY(a.company.isSharedWith(b.company));
    QCOMPARE(c.firstName, QStringLiteral("Anna"));
    // The escaped spelling decodes to an equal string but gets its own copy rather than the shared
    // one.
    QVERIFY(!c.firstName.isSharedWith(a.firstName));
    QCOMPARE(c.company, QStringLiteral("q"));
}

DESKLINE_TEST_MAIN(TestCtiJsonText)
#include "tst_ctijsontext.moc"
