// Rules of call handling without a window: line ids from channel names, the
// dial-string check, service codes, the caller presentation, firmware
// thresholds and the ringing-call counters.
#include "calls/callrules.h"
#include "testmain.h"

using namespace CallRules;

class TestCallRules : public QObject
{
    Q_OBJECT

private slots:
    void lineIdFromChannel_data();
    void lineIdFromChannel();
    void dialString_data();
    void dialString();
    void serviceCode_data();
    void serviceCode();
    void presentation_data();
    void presentation();
    void firmware_data();
    void firmware();
    void ringingCountersByKind_data();
    void ringingCountersByKind();
    void ringingCountersCountALineOnce();
};

// Each row expects computeLineIdFromChannel to take the text after the last hyphen, stop at a
// semicolon if there is one, and read the rest as hexadecimal: "0000001a;1" gives 26 and
// "00000abc;2" gives 2748. The value -1 stands for "no id".
void TestCallRules::lineIdFromChannel_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<qint64>("lineId");
    QTest::newRow("sip") << "SIP/201-0000001a;1" << qint64(26);
    QTest::newRow("local") << "Local/201-00000abc;2" << qint64(2748);
    QTest::newRow("pjsip no suffix") << "PJSIP/201-0000002f" << qint64(47);
    // Only the part after the final hyphen counts, so the hyphens inside "trunk-a-b" are ignored,
    // and "00000010" gives 16.
    QTest::newRow("last hyphen counts") << "PJSIP/trunk-a-b-00000010;1" << qint64(16);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("no hyphen") << "SIP/201" << qint64(-1);
    QTest::newRow("trailing hyphen") << "SIP/201-" << qint64(-1);
    QTest::newRow("not hexadecimal") << "SIP/201-zz;1" << qint64(-1);
    // With two hyphens the empty text between them is never read; the "5" after the last one gives
    // 5.
    QTest::newRow("double hyphen") << "SIP/201--5" << qint64(5);
    // A "0x" prefix is not accepted as part of the hexadecimal digits.
    QTest::newRow("0x text refused") << "SIP/201-0x1a" << qint64(-1);
    // Nineteen hex digits do not fit in a qint64, so the expected result is -1 and not a wrapped
    // value.
    QTest::newRow("overflow") << "SIP/201-fffffffffffffffffff" << qint64(-1);
}

void TestCallRules::lineIdFromChannel()
{
    QFETCH(QString, channel);
    QFETCH(qint64, lineId);
    QCOMPARE(computeLineIdFromChannel(channel), lineId);
}

// In these rows spaces, parentheses, hyphens, dots and slashes are dropped, and star and pound are
// kept. With plusToZeros a leading plus becomes "00". Any other character refuses the whole string
// and leaves the number empty.
void TestCallRules::dialString_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("plusToZeros");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("refused");
    // The plus becomes "00" and the spaces go, so "+39 02 1234" gives "0039021234".
    QTest::newRow("plus and spaces") << "+39 02 1234" << true << "0039021234" << false;
    QTest::newRow("separators") << "(02) 123-45.67/8" << true << "0212345678" << false;
    QTest::newRow("stars and pounds") << "*60#" << true << "*60#" << false;
    // Blanks alone leave an empty number that is not refused, so an empty result and a refusal are
    // two separate outcomes.
    QTest::newRow("only spaces") << "   " << true << "" << false;
    QTest::newRow("empty") << "" << false << "" << false;
    QTest::newRow("letters") << "201abc" << true << "" << true;
    QTest::newRow("shell text") << "201;rm -rf /" << true << "" << true;
    QTest::newRow("newline") << "201\n202" << true << "" << true;
    QTest::newRow("sip uri") << "sip:201@pbx" << true << "" << true;
    QTest::newRow("plus kept as typed") << "+3902" << false << "+3902" << false;
    // A plus anywhere but the front refuses the string, even when it would be kept as typed.
    QTest::newRow("plus inside refused") << "39+02" << false << "" << true;
    QTest::newRow("blanks dropped as typed") << "02 12" << false << "0212" << false;
    // A tab is not dropped like a space; it refuses the string.
    QTest::newRow("tab refused") << "02\t12" << true << "" << true;
}

void TestCallRules::dialString()
{
    QFETCH(QString, raw);
    QFETCH(bool, plusToZeros);
    QFETCH(QString, number);
    QFETCH(bool, refused);
    // In every refused row the expected number is also empty.
    const DialString d = checkDialString(raw, plusToZeros);
    QCOMPARE(d.number, number);
    QCOMPARE(d.refused, refused);
}

// These rows, checked against the codes map built in serviceCode, show how each code matches.
// Voicemail and pick-up match as prefixes. Do-not-disturb and the outside-line prefix match only
// exactly. The park slots never match.
void TestCallRules::serviceCode_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("service");
    QTest::newRow("voicemail exact") << "*60" << true;
    QTest::newRow("voicemail prefix") << "*60201" << true;
    QTest::newRow("pick-up prefix") << "*8202" << true;
    QTest::newRow("dnd exact") << "*78" << true;
    // "*78201" starts with the do-not-disturb code but is not a service code, because that code
    // counts only as an exact match.
    QTest::newRow("dnd prefix is no service") << "*78201" << false;
    QTest::newRow("park range never") << "701" << false;
    // "0" alone is a service code, while "0612345", which only starts with the outside prefix, is
    // not.
    QTest::newRow("outside prefix exact") << "0" << true;
    QTest::newRow("ordinary number") << "0612345" << false;
    // The map holds an empty conference code, yet an empty number must still give false.
    QTest::newRow("empty number") << "" << false;
}

void TestCallRules::serviceCode()
{
    QFETCH(QString, number);
    QFETCH(bool, service);
    ServicesDialCodesMap codes;
    codes.insert(CTILIB::SdcDndToggle, QStringLiteral("*78"));
    codes.insert(CTILIB::SdcVoicemail, QStringLiteral("*60"));
    codes.insert(CTILIB::SdcParkFirstSlot, QStringLiteral("701"));
    codes.insert(CTILIB::SdcParkLastSlot, QStringLiteral("720"));
    codes.insert(CTILIB::SdcPickup, QStringLiteral("*8"));
    codes.insert(CTILIB::SdcOutsideLinePrefix, QStringLiteral("0"));
    // The conference code is left empty so that the rows check that an empty code does not match.
    codes.insert(CTILIB::SdcConference, QString());
    QCOMPARE(isMServiceCode(number, codes), service);
}

// lookupNumber removes the outside prefix from the front of an external number, keeps an extension
// exactly as given, and removes nothing when the prefix is empty.
void TestCallRules::presentation_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("extension");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("lookup");
    QTest::newRow("outside prefix stripped") << "0612" << false << "0"
                                             << "612";
    QTest::newRow("extension kept") << "0201" << true << "0"
                                    << "0201";
    QTest::newRow("no prefix") << "612" << false << "0"
                               << "612";
    QTest::newRow("empty prefix strips nothing") << "0612" << false << ""
                                                 << "0612";
}

void TestCallRules::presentation()
{
    QFETCH(QString, number);
    QFETCH(bool, extension);
    QFETCH(QString, prefix);
    QFETCH(QString, lookup);
    // Each row also runs the fixed name checks below. A name of the form "R:<ext>:<name>" shows
    // only what follows the second colon, so "R:201:a:b" keeps "a:b". "Rita: hello" does not have
    // that form and stays whole.
    QCOMPARE(lookupNumber(number, extension, prefix), lookup);
    // The returning-call name rule goes with it.
    QCOMPARE(shownRemoteName(QStringLiteral("R:201:Front desk")), QStringLiteral("Front desk"));
    QCOMPARE(shownRemoteName(QStringLiteral("R:201:a:b")), QStringLiteral("a:b"));
    QCOMPARE(shownRemoteName(QStringLiteral("Rita: hello")), QStringLiteral("Rita: hello"));
    QCOMPARE(shownRemoteName(QStringLiteral("Anna Rossi")), QStringLiteral("Anna Rossi"));
    // ... and the one such a call comes back from; none for other names.
    QCOMPARE(returnedFrom(QStringLiteral("R:201:Front desk")), QStringLiteral("201"));
    QCOMPARE(returnedFrom(QStringLiteral("Anna Rossi")), QString());
    QCOMPARE(returnedFrom(QStringLiteral("Rita: hello")), QString());
    QCOMPARE(returnedFrom(QString()), QString());
}

// Versions are compared number by number, a non-numeric suffix is ignored, and unreadable text
// counts as oldest. Missed-call emulation is needed only below 4.5. Recording control without
// capability bits is offered up to 4.6 and not from 4.6.1 on.
void TestCallRules::firmware_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("emulateMissed");
    QTest::addColumn<bool>("recordingNoCap");
    QTest::newRow("4.4.9") << "4.4.9" << true << true;
    QTest::newRow("4.5") << "4.5" << false << true;
    QTest::newRow("4.5.9") << "4.5.9" << false << true;
    QTest::newRow("4.6") << "4.6" << false << true;
    QTest::newRow("4.6.1") << "4.6.1" << false << false;
    QTest::newRow("4.7") << "4.7" << false << false;
    // The comparison is numeric and not textual, so 4.10 is newer even though "4.10" sorts before
    // "4.5" as text.
    QTest::newRow("4.10 is newer than 4.5") << "4.10" << false << false;
    QTest::newRow("suffix ignored") << "4.4-beta" << true << true;
    QTest::newRow("empty is old") << "" << true << true;
    QTest::newRow("garbage is old") << "abc" << true << true;
}

void TestCallRules::firmware()
{
    QFETCH(QString, version);
    QFETCH(bool, emulateMissed);
    QFETCH(bool, recordingNoCap);
    QCOMPARE(needEmulateMissingNotification(version), emulateMissed);
    QCOMPARE(recordingControlOffered(version, 0), recordingNoCap);
    // With capabilities 0x20, recording control is expected to be withheld for every version in
    // the rows.
    QVERIFY(!recordingControlOffered(version, 0x20));
}

void TestCallRules::ringingCountersByKind_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QList<int>>("expected"); // ret, qExt, dExt, local
    QTest::newRow("return and outside") << 0x202 << QList<int>{1, 0, 1, 0};
    // This flag combination is expected to count in none of the four counters.
    QTest::newRow("click-to-call") << 0x602 << QList<int>{0, 0, 0, 0};
    QTest::newRow("queue outside") << 0x42 << QList<int>{0, 1, 0, 0};
    QTest::newRow("local") << 0x1 << QList<int>{0, 0, 0, 1};
    // A returning local call counts only among transfer returns, not also as local.
    QTest::newRow("local returning") << 0x201 << QList<int>{1, 0, 0, 0};
}

void TestCallRules::ringingCountersByKind()
{
    QFETCH(int, flags);
    QFETCH(QList<int>, expected);
    RingingCounters c;
    // Line id 7 is arbitrary; the reset below must use the same id to undo the count.
    c.notifyCallToOperator(7, CTILIB::CallAttributeFlags(flags));
    QCOMPARE((QList<int>{c.transferReturns(), c.queueExternal(), c.directExternal(), c.local()}), expected);
    // Resetting the same line id brings every counter back to zero, whichever one it had raised.
    c.resetCallNotificationToOperator(7);
    QCOMPARE((QList<int>{c.transferReturns(), c.queueExternal(), c.directExternal(), c.local()}),
             (QList<int>{0, 0, 0, 0}));
}

// The counters are keyed by line id. A second notification for the same line is not counted again,
// and a repeated reset or a reset for an unknown line never lowers the count further.
void TestCallRules::ringingCountersCountALineOnce()
{
    RingingCounters c;
    c.notifyCallToOperator(1, CTILIB::CallAttrExternal);
    c.notifyCallToOperator(1, CTILIB::CallAttrExternal); // the same line processed again
    c.notifyCallToOperator(2, CTILIB::CallAttrExternal);
    QCOMPARE(c.directExternal(), 2);
    c.resetCallNotificationToOperator(1);
    c.resetCallNotificationToOperator(1);
    c.resetCallNotificationToOperator(99); // never counted
    QCOMPARE(c.directExternal(), 1);
    c.resetCallNotificationToOperator(2);
    QCOMPARE(c.directExternal(), 0);
}

DESKLINE_TEST_MAIN(TestCallRules)
#include "tst_callrules.moc"
