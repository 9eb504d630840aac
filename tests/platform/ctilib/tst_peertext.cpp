// The texts a peer sends are cut and cleaned where records are decoded, by the
// rule of their field: the rule table itself and the decoded records.
#include "ctijson.h"
#include "peertext.h"

#include "testmain.h"

// QtTest runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for the slot of the same name, so clean_data feeds clean and rules_data feeds rules.
class TestPeerText : public QObject
{
    Q_OBJECT

private slots:
    void clean_data();
    void clean();
    void rules_data();
    void rules();
    void decodedRecords();
    void cleanTextIsShared();
};

void TestPeerText::clean_data()
{
    // Each row gives a field name, the text a peer sent under it, and what cleanField must return
    // for that field's rule.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Built with QString(QChar) because a literal holding U+202E or NUL would be cut or turned
    // around in the source itself.
    const QString rlo = QString(QChar(0x202e));
    const QString nul = QString(QChar(0));
    QTest::newRow("plain name") << "remoteName"
                                << "Mario Verdi"
                                << "Mario Verdi";
    QTest::newRow("override in a name") << "remoteName" << rlo + "gpj.exe"
                                        << "gpj.exe";
    QTest::newRow("isolates and marks") << "remoteName"
                                        << QString(QChar(0x2066)) + "Anna" + QChar(0x2069) + QChar(0x200f) +
                                               QChar(0x061c)
                                        << "Anna";
    // A NUL inside a one-line field is dropped with nothing in its place, so the digits join up:
    // "061"+NUL+"234" gives "061234".
    QTest::newRow("NUL in a number") << "remoteNum"
                                     << "061" + nul + "234"
                                     << "061234";
    // In a one-line field each line break or tab becomes one space rather than vanishing, which is
    // why the trailing tab leaves a trailing space.
    QTest::newRow("line break in a name") << "callerName"
                                          << "Mario\nVerdi\t"
                                          << "Mario Verdi ";
    // The escape character becomes a space, and the text after it stays as it is.
    QTest::newRow("escape in a name") << "name" << QStringLiteral("A\x1b[2JB") << "A [2JB";
    // Each field's cut length comes from its rule: names to NameLength, extensions to
    // NumberLength, channels to IdLength, and any field without a rule to DefaultLength.
    QTest::newRow("name cut") << "remoteName" << QString(1000, 'n') << QString(PeerText::NameLength, 'n');
    QTest::newRow("extension cut") << "exten" << QString(5000, '2') << QString(PeerText::NumberLength, '2');
    QTest::newRow("channel cut") << "localChannel" << QString(500, 'c') << QString(PeerText::IdLength, 'c');
    QTest::newRow("unknown field") << "whatever" << QString(300, 'w') << QString(PeerText::DefaultLength, 'w');
    // A character outside the basic plane is two units: never half of it.
    const QString face = QString::fromUcs4(U"\U0001F600");
    // The input is NumberLength-1 digits plus a two-unit character, so NumberLength+1 units in
    // all. A plain cut at NumberLength would keep half of the pair, so the whole character goes
    // and NumberLength-1 digits remain.
    QTest::newRow("surrogate pair at the cut")
        << "exten" << QString(PeerText::NumberLength - 1, '1') + face << QString(PeerText::NumberLength - 1, '1');
    QTest::newRow("surrogate pair kept") << "remoteName"
                                         << "Ciao " + face << "Ciao " + face;
    // Unicode's line and paragraph separators end lines too: a space in a
    // one-line field, a line feed in a message.
    const QString ls(QChar(0x2028)), ps(QChar(0x2029));
    QTest::newRow("separators in a name") << "remoteName"
                                          << "Mario" + ls + "Verdi" + ps + "Roma"
                                          << "Mario Verdi Roma";
    QTest::newRow("separators in a chat body") << "body"
                                               << "riga 1" + ls + "riga 2" + ps + "riga 3"
                                               << "riga 1\nriga 2\nriga 3";
    // U+0085 and form feed also end a line, so a note is a many-line field like a chat body and
    // gets "\n" for each.
    QTest::newRow("next line and form feed in a note") << "note" << QStringLiteral("a\u0085b\x0c") << "a\nb\n";
    // Characters that only hide text go; those that shape it stay.
    QTest::newRow("invisible characters")
        << "remoteName"
        << QStringLiteral("Ma\u200Brio\uFEFF \u2060Ve\u00ADrdi\u200D\u3164\u2064") + QString::fromUcs4(U"\U000E0041")
        << "Mario Verdi";
    // A joiner between two Latin letters hides nothing worth keeping and is removed. In the emoji
    // and script rows below, the same joiner is kept because it shapes the text.
    QTest::newRow("joiner between Latin letters") << "remoteName" << QStringLiteral("ad\u200Dmin") << "admin";
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("emoji family") << "remoteName" << family << family;
    const QString rainbowFlag = QString::fromUcs4(U"\U0001F3F3\uFE0F\u200D\U0001F308");
    QTest::newRow("rainbow flag") << "remoteName" << rainbowFlag << rainbowFlag;
    const QString england =
        QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F");
    QTest::newRow("flag of England") << "remoteName" << england << england;
    QTest::newRow("Persian non-joiner") << "remoteName"
                                        << QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645")
                                        << QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645");
    QTest::newRow("Devanagari half form")
        << "remoteName" << QStringLiteral("\u0915\u094D\u200D\u0937") << QStringLiteral("\u0915\u094D\u200D\u0937");
    // Two joiners in a row collapse to one, leaving the same half form as the single-joiner row
    // above.
    QTest::newRow("two joiners in a row") << "remoteName" << QStringLiteral("\u0915\u094D\u200D\u200D\u0937")
                                          << QStringLiteral("\u0915\u094D\u200D\u0937");
    // Accents and vowel signs stay; a stack of marks is cut at four.
    QTest::newRow("decomposed accents") << "remoteName" << QStringLiteral("Nguye\u0302\u0303n Nicco\u0300")
                                        << QStringLiteral("Nguye\u0302\u0303n Nicco\u0300");
    QTest::newRow("pointed Hebrew") << "remoteName"
                                    << QStringLiteral("\u05E9\u05BC\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD")
                                    << QStringLiteral("\u05E9\u05BC\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD");
    QTest::newRow("Arabic shadda and vowel") << "remoteName" << QStringLiteral("\u0645\u062D\u0645\u0651\u064E\u062F")
                                             << QStringLiteral("\u0645\u062D\u0645\u0651\u064E\u062F");
    // 127 combining accents on "Z" are cut to 4. The letters after the stack are kept.
    QTest::newRow("stacked marks") << "remoteName"
                                   << "Z" + QString(127, QChar(0x0301)) + "oe"
                                   << "Z" + QString(4, QChar(0x0301)) + "oe";
    // The cap of four holds even when the marks have no letter to sit on.
    QTest::newRow("marks without a base")
        << "remoteName" << QString(30, QChar(0x0489)) + "A" << QString(4, QChar(0x0489)) + "A";
    // A character outside the basic plane is never taken for a control.
    const QString cuneiform = QString::fromUcs4(U"\U0001202E\U000100A9");
    QTest::newRow("characters beyond the basic plane") << "remoteName" << cuneiform << cuneiform;
    // A chat message keeps its length and its lines, loses NUL and overrides.
    QTest::newRow("chat body whole") << "body" << QString(5000, 'b') << QString(5000, 'b');
    QTest::newRow("chat body lines") << "body"
                                     << "riga 1\nriga 2\r\n\tfine"
                                     << "riga 1\nriga 2\r\n\tfine";
    // In a many-line field the bell is dropped outright instead of turning into a space, unlike
    // the escape in a one-line name.
    QTest::newRow("chat body cleaned") << "body" << rlo + "ab" + nul + "c" + QChar(0x07) << "abc";
    QTest::newRow("presence message") << "presenceMsg"
                                      << "In riunione\nfino alle 15" + rlo << "In riunione\nfino alle 15";
    // Raw fields are not shown and stay as they came.
    QTest::newRow("raw data") << "data"
                              << "QUJD" + nul + rlo << "QUJD" + nul + rlo;
    // A password is left as it came, override included, like the raw data row.
    QTest::newRow("password") << "password"
                              << "p" + rlo + "w"
                              << "p" + rlo + "w";
}

void TestPeerText::clean()
{
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // The QByteArray is held in a named local because QLatin1String only points at the bytes.
    // Built from a temporary, the view would point at freed memory.
    const QByteArray key = field.toLatin1();
    QCOMPARE(PeerText::cleanField(QLatin1String(key), input), expected);
}

void TestPeerText::rules_data()
{
    QTest::addColumn<QString>("field");
    // A length of -1 stands for no cut at all: the chat body and the raw data field keep any
    // length.
    QTest::addColumn<int>("length");
    // The shape is stored and compared as int, so the data column can use a plain built-in type.
    QTest::addColumn<int>("shape");
    QTest::newRow("remoteNum") << "remoteNum" << PeerText::NumberLength << int(PeerText::Shape::Line);
    QTest::newRow("exten") << "exten" << PeerText::NumberLength << int(PeerText::Shape::Line);
    QTest::newRow("remoteName") << "remoteName" << PeerText::NameLength << int(PeerText::Shape::Line);
    QTest::newRow("sender") << "sender" << PeerText::NameLength << int(PeerText::Shape::Line);
    QTest::newRow("uid") << "uid" << PeerText::IdLength << int(PeerText::Shape::Line);
    QTest::newRow("body") << "body" << -1 << int(PeerText::Shape::Lines);
    QTest::newRow("data") << "data" << -1 << int(PeerText::Shape::Raw);
    // A field the table does not name, such as mimeType, falls back to DefaultLength and the
    // one-line shape.
    QTest::newRow("other") << "mimeType" << PeerText::DefaultLength << int(PeerText::Shape::Line);
}

void TestPeerText::rules()
{
    QFETCH(QString, field);
    QFETCH(int, length);
    QFETCH(int, shape);
    // Same lifetime reason as in clean: the key bytes must outlive the QLatin1String passed to
    // ruleFor.
    const QByteArray key = field.toLatin1();
    const PeerText::Rule rule = PeerText::ruleFor(QLatin1String(key));
    QCOMPARE(rule.maxLength, length);
    QCOMPARE(int(rule.shape), shape);
}

void TestPeerText::decodedRecords()
{
    // A ringing call with a 1 MB name turned around by U+202E and a NUL.
    QJsonObject call;
    call.insert(QStringLiteral("uid"), QStringLiteral("1700000000.1"));
    call.insert(QStringLiteral("remoteNum"), QStringLiteral("0612") + QChar(0) + QStringLiteral("345"));
    // The name is one override character plus 1,048,576 letters. The expected result is exactly
    // NameLength letters, so the override does not take up one of the kept places: it goes before
    // the cut is counted.
    call.insert(QStringLiteral("remoteName"), QString(QChar(0x202e)) + QString(1024 * 1024, QLatin1Char('M')));
    IncomingCallEvent in;
    QString error;
    // On failure QVERIFY2 prints the decoder's error text. The same error string is reused by
    // every decode below.
    QVERIFY2(CtiJson::fromJson(call, in, &error), qPrintable(error));
    QCOMPARE(in.remoteName, QString(PeerText::NameLength, QLatin1Char('M')));
    QCOMPARE(in.remoteNum, QStringLiteral("0612345"));
    // The uid comes back unchanged, because it has no character to clean and does not exceed its
    // limit.
    QCOMPARE(in.uid, QStringLiteral("1700000000.1"));

    // A chat message from a 5,000-character extension.
    QJsonObject chat;
    chat.insert(QStringLiteral("sender"), QString(QChar(0x202e)) + QStringLiteral("Luca"));
    chat.insert(QStringLiteral("exten"), QString(5000, QLatin1Char('2')));
    // The body loses its override but keeps all 5,000 letters, since its rule has no length limit.
    chat.insert(QStringLiteral("body"), QString(QChar(0x202e)) + QString(5000, QLatin1Char('b')));
    ChatMessage m;
    QVERIFY2(CtiJson::fromJson(chat, m, &error), qPrintable(error));
    QCOMPARE(m.exten, QString(PeerText::NumberLength, QLatin1Char('2')));
    QCOMPARE(m.sender, QStringLiteral("Luca"));
    QCOMPARE(m.body, QString(5000, QLatin1Char('b')));

    // Lists of texts and plain event data follow the same rules.
    QJsonObject status;
    status.insert(QStringLiteral("exten"), QStringLiteral("202"));
    // Each string inside a JSON array is cleaned on its own, so the leading NUL is dropped from
    // the single account.
    status.insert(QStringLiteral("accounts"), QJsonArray{QString(QChar(0)) + QStringLiteral("sip202")});
    BuddyStatus buddy;
    QVERIFY2(CtiJson::fromJson(status, buddy, &error), qPrintable(error));
    QCOMPARE(buddy.accounts, QStringList{QStringLiteral("sip202")});
    QJsonObject park;
    park.insert(QStringLiteral("number"), QString(100, QLatin1Char('7')));
    QString number;
    // readString cleans by key name as well: 100 digits under "number" come back cut to
    // NumberLength.
    QVERIFY(CtiJson::readString(park, "number", number, &error));
    QCOMPARE(number.size(), PeerText::NumberLength);
}

void TestPeerText::cleanTextIsShared()
{
    // The common case costs no copy, accents and all.
    for (const QString &name : {QStringLiteral("Giulia Bianchi"), QStringLiteral("Niccol\u00F2 Forl\u00EC")}) {
        // When nothing needs to change, cleanField hands back the input's own shared data instead
        // of a new string.
        const QString out = PeerText::cleanField(QLatin1String("remoteName"), name);
        // Equal data pointers prove that no copy was made. Any rebuilt string, even one with equal
        // text, would have a different pointer and fail this check.
        QCOMPARE(out.constData(), name.constData());
    }
}

// The test class is declared in this .cpp file, so its moc output is included at the end, after
// the class.
DESKLINE_TEST_MAIN(TestPeerText)
#include "tst_peertext.moc"
