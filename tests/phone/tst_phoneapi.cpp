// Desk-phone driver: line ids, phone events, the per-brand commands and the
// paced DTMF queue. The CTI library object is never connected; its phone
// events are emitted by hand and the driver's commands are caught.
#include "ctilib.h"
#include "phone/phoneapi.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTimer>

// Drives PhoneApi only through the CtiLib signals it listens to and the public calls it offers,
// then checks the signals it emits and the PhoneCommand values it sends. Each test builds a
// Fixture, which owns the CTI object, the service dial code map and the driver, and records every
// commandSent in order. Most tests first open a line through Fixture::incoming and then issue
// commands on the returned line id. The DTMF tests never run an event loop, so they step the paced
// queue by hand until the driver reports it idle. The metatype declaration lets PhoneCommand, and
// lists of it, be held in QVariant, which the brandCommands data column needs.
Q_DECLARE_METATYPE(PhoneCommand)

namespace
{
const QString Empty;

// Builds an expected command with every field not given left empty, so expected lists spell out
// only the fields that matter; the arguments follow the aggregate's member order: name, cstaId,
// number, account, list.
PhoneCommand cmd(const QString &name, const QString &csta = {}, const QString &number = {}, const QString &account = {},
                 const QStringList &list = {})
{
    return PhoneCommand{name, csta, number, account, list};
}

// One driver over an unconnected CTI object, with its commands recorded.
struct Fixture {
    // Built from six empty strings and never connected, so the only events the driver sees are the
    // ones a test emits on it.
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    // Tests insert service codes after the driver is built and expect it to see them, so the map
    // must outlive api; declaring it before api makes api the one destroyed first.
    ServicesDialCodesMap codes;
    // Every command the driver emits, in emission order; tests compare it whole against an
    // expected list.
    QList<PhoneCommand> sent;
    // Held by pointer so the driver can be built in the constructor body with the chosen brand;
    // declared last, it is destroyed before cti and codes.
    std::unique_ptr<PhoneApi> api;

    // Defaults to the Snom brand; brandCommands passes the other brand numbers, including 0 for no
    // brand.
    explicit Fixture(int brand = PhoneApi::BrandSnom)
    {
        api.reset(new PhoneApi(cti, QStringLiteral("201"), QStringLiteral("127.0.0.1"), QString(), brand, codes));
        // The lambda captures this, so a Fixture must stay where it was built; the connection ends
        // when api is destroyed, which happens before the rest of the Fixture goes.
        QObject::connect(api.get(), &PhoneApi::commandSent, [this](const PhoneCommand &c) { sent.append(c); });
    }
    // Opens a line by emitting an incoming call and returns the line id the driver assigned, e.g.
    // 0 for the first call in a fresh fixture.
    qlonglong incoming(const QString &csta, const QString &num = QStringLiteral("0612345"))
    {
        QSignalSpy spy(api.get(), &PhoneApi::sigIncomingCall);
        emit cti.phoneEventIncomingCall(num, QStringLiteral("Mario"), csta);
        // Argument 2 of sigIncomingCall is the line id; -2 marks "no signal or more than one" and
        // stays apart from the -1 that the lookups return for an unknown call.
        return spy.count() == 1 ? spy.first().at(2).toLongLong() : -2;
    }
    // Lets tests check whether the driver's DTMF pause is running and how long it is set to last.
    QTimer *dtmfTimer() const { return api->dtmfTimer(); }
};

// Lets the DTMF timer fire once, as its timeout would.
void fireDtmfTimer(PhoneApi &api)
{
    // Invoked by name, so the step must stay a slot or invokable under this exact name; on an
    // object of the calling thread the default connection runs it at once, before the call
    // returns.
    QMetaObject::invokeMethod(&api, "processNextDtmfSequence");
}
} // namespace

// QTest runs each private slot as a test case; a slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class TestPhoneApi : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void lineIdsNeverReused();
    void incomingEstablishedEnded();
    void establishedWithoutIncoming();
    void repeatedCstaIdEndsEveryLine_data();
    void repeatedCstaIdEndsEveryLine();
    void parkingSlotNameSwap_data();
    void parkingSlotNameSwap();
    void holdUnholdAndDnd();
    void lookupsAndLineMaintenance();
    void setDisconnectedStopsEventsAndCommands();
    void lineCommands();
    void brandCommands_data();
    void brandCommands();
    void unknownLineSendsNothing();
    void serviceCodeCommands_data();
    void serviceCodeCommands();
    void dtmfPacing_data();
    void dtmfPacing();
    void dtmfSecondRequestWaits();
    void dtmfEndedLineIsDropped();
    void dtmfIgnoresEmptyRequests();
};

void TestPhoneApi::construction()
{
    Fixture f;
    // A driver given an extension and an address reports itself initialized right after
    // construction and has created its DTMF timer.
    QVERIFY(f.api->isInitialized());
    QVERIFY(f.dtmfTimer());

    ServicesDialCodesMap codes;
    // Shares the fixture's CTI object but gets empty extension and address; after setDisconnected
    // it must refuse to dial.
    PhoneApi unbound(f.cti, QString(), QString(), QString(), PhoneApi::BrandSnom, codes);
    unbound.setDisconnected();
    QVERIFY(!unbound.isInitialized());
    QVERIFY(!unbound.dialNumber(QStringLiteral("201"), QString()));
}

void TestPhoneApi::lineIdsNeverReused()
{
    Fixture f;
    // Ids count up per driver object: "a" gets 0, "b" gets 1.
    QCOMPARE(f.incoming(QStringLiteral("a")), 0);
    QCOMPARE(f.incoming(QStringLiteral("b")), 1);
    emit f.cti.phoneEventEndedCall(QString(), QString(), QStringLiteral("a"));
    emit f.cti.phoneEventEndedCall(QString(), QString(), QStringLiteral("b"));
    // Both lines are gone, yet the next id below is 2, not 0, so an id freed by an ended call is
    // never handed out again.
    QVERIFY(f.api->lineIds().isEmpty());
    QSignalSpy out(f.api.get(), &PhoneApi::sigOutgoingCall);
    emit f.cti.phoneEventOutgoingCall(QStringLiteral("202"), QString(), QStringLiteral("c"));
    // Outgoing calls draw from the same counter and also carry the line id as argument 2.
    QCOMPARE(out.first().at(2).toLongLong(), 2);

    // A new driver object starts again at 0.
    Fixture g;
    QCOMPARE(g.incoming(QStringLiteral("x")), 0);
}

void TestPhoneApi::incomingEstablishedEnded()
{
    Fixture f;
    QSignalSpy connected(f.api.get(), &PhoneApi::sigConnectedCall);
    QSignalSpy ended(f.api.get(), &PhoneApi::sigDisconnectedCall);
    // The same csta id carries the line from incoming through established to ended, keeping one
    // line id throughout.
    const qlonglong id = f.incoming(QStringLiteral("c1"), QStringLiteral("0612345"));
    emit f.cti.phoneEventEstablishedCall(QStringLiteral("0612345"), QStringLiteral("Mario"), QStringLiteral("c1"));
    QCOMPARE(connected.count(), 1);
    // sigConnectedCall carries number, name and line id, compared here as the whole argument list.
    QCOMPARE(connected.first(), (QList<QVariant>{QStringLiteral("0612345"), QStringLiteral("Mario"), id}));
    emit f.cti.phoneEventEndedCall(QStringLiteral("0612345"), QStringLiteral("Mario"), QStringLiteral("c1"));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(2).toLongLong(), id);
    // Ending the call removes the line, so its csta id no longer resolves.
    QCOMPARE(f.api->getLineIdFromCstaId(QStringLiteral("c1")), -1);

    // Ended and missed events of an unknown call change nothing.
    QSignalSpy missed(f.api.get(), &PhoneApi::sigMissedCall);
    // "c1" was already removed and "zz" was never seen, so neither event may emit a signal.
    emit f.cti.phoneEventEndedCall(QString(), QString(), QStringLiteral("c1"));
    emit f.cti.phoneEventMissedCall(QString(), QString(), QStringLiteral("zz"));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(missed.count(), 0);

    // A missed call also removes its line, leaving no lines at all afterwards.
    const qlonglong m = f.incoming(QStringLiteral("c2"));
    emit f.cti.phoneEventMissedCall(QStringLiteral("0612345"), QString(), QStringLiteral("c2"));
    QCOMPARE(missed.count(), 1);
    QCOMPARE(missed.first().at(2).toLongLong(), m);
    QVERIFY(f.api->lineIds().isEmpty());
}

void TestPhoneApi::establishedWithoutIncoming()
{
    Fixture f;
    QSignalSpy connected(f.api.get(), &PhoneApi::sigConnectedCall);
    // An established event for a csta id never seen before opens a new line; it gets id 0 as the
    // first line in this fixture and can be found by csta id and by caller number.
    emit f.cti.phoneEventEstablishedCall(QStringLiteral("203"), QString(), QStringLiteral("new"));
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.first().at(2).toLongLong(), 0);
    QCOMPARE(f.api->getLineIdFromCstaId(QStringLiteral("new")), 0);
    QCOMPARE(f.api->getLineIdFromCaller(QStringLiteral("203")), 0);
}

void TestPhoneApi::repeatedCstaIdEndsEveryLine_data()
{
    QTest::addColumn<bool>("missed");
    QTest::newRow("ended") << false;
    QTest::newRow("missed") << true;
}

void TestPhoneApi::repeatedCstaIdEndsEveryLine()
{
    // Two incoming events with the same call id make two lines; the end of
    // that call must end both, or the second would stay for ever.
    QFETCH(bool, missed);
    Fixture f;
    const qlonglong first = f.incoming(QStringLiteral("dup"));
    // Reusing "dup" opens a second line instead of matching the first, so ids run dup=0, dup=1,
    // other=2.
    const qlonglong second = f.incoming(QStringLiteral("dup"));
    const qlonglong other = f.incoming(QStringLiteral("other"));
    // A lookup by a repeated csta id returns the line opened first.
    QCOMPARE(f.api->getLineIdFromCstaId(QStringLiteral("dup")), first);
    QSignalSpy ended(f.api.get(), missed ? &PhoneApi::sigMissedCall : &PhoneApi::sigDisconnectedCall);
    if (missed)
        emit f.cti.phoneEventMissedCall(QStringLiteral("0612345"), QString(), QStringLiteral("dup"));
    else
        emit f.cti.phoneEventEndedCall(QStringLiteral("0612345"), QString(), QStringLiteral("dup"));
    // One end or missed event emits once per matching line, in the order the lines were opened.
    QCOMPARE(ended.count(), 2);
    QCOMPARE(ended.at(0).at(2).toLongLong(), first);
    QCOMPARE(ended.at(1).at(2).toLongLong(), second);
    // Only the line with a different csta id is left.
    QCOMPARE(f.api->lineIds(), QList<qlonglong>{other});
}

void TestPhoneApi::parkingSlotNameSwap_data()
{
    // The codes under keys 7 and 8 give the first and last number of an inclusive range; a call
    // whose number falls inside has its name moved into the number field.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("swapped");
    QTest::newRow("inside") << "701"
                            << "720"
                            << "705" << true;
    QTest::newRow("first slot") << "701"
                                << "720"
                                << "701" << true;
    QTest::newRow("last slot") << "701"
                               << "720"
                               << "720" << true;
    // 721 is one past the last, so it stays as it is.
    QTest::newRow("above") << "701"
                           << "720"
                           << "721" << false;
    QTest::newRow("not a number") << "701"
                                  << "720"
                                  << "abc" << false;
    // Without the second code no range exists and nothing is swapped, even for a number inside 701
    // to 720.
    QTest::newRow("no last") << "701"
                             << ""
                             << "705" << false;
    // The last must be greater than the first; equal bounds give no range, so even 701 itself is
    // left alone.
    QTest::newRow("last not above first") << "701"
                                          << "701"
                                          << "701" << false;
    // A first bound of 0 or a non-numeric one also disables the range.
    QTest::newRow("first zero") << "0"
                                << "720"
                                << "705" << false;
    QTest::newRow("first not numeric") << "x"
                                       << "720"
                                       << "705" << false;
}

void TestPhoneApi::parkingSlotNameSwap()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, number);
    QFETCH(bool, swapped);
    Fixture f;
    // Inserted after the driver was built; the driver must pick the codes up from the shared map
    // at event time.
    f.codes.insert(CTILIB::ServiceDialCodeType(7), first);
    if (!last.isEmpty())
        f.codes.insert(CTILIB::ServiceDialCodeType(8), last);
    QSignalSpy connected(f.api.get(), &PhoneApi::sigConnectedCall);
    emit f.cti.phoneEventEstablishedCall(number, QStringLiteral("0298765"), QStringLiteral("p"));
    QCOMPARE(connected.count(), 1);
    // For 705 in 701 to 720 the signal carries number "0298765" and an empty name; otherwise
    // number and name pass through unchanged.
    QCOMPARE(connected.first().at(0).toString(), swapped ? QStringLiteral("0298765") : number);
    QCOMPARE(connected.first().at(1).toString(), swapped ? QString() : QStringLiteral("0298765"));
}

void TestPhoneApi::holdUnholdAndDnd()
{
    Fixture f;
    QSignalSpy hold(f.api.get(), &PhoneApi::sigHoldCall);
    QSignalSpy dnd(f.api.get(), &PhoneApi::sigDndStatusChanged);
    const qlonglong id = f.incoming(QStringLiteral("h"));
    emit f.cti.phoneEventHoldCall(QString(), QString(), QStringLiteral("h"));
    emit f.cti.phoneEventUnholdCall(QString(), QString(), QStringLiteral("h"));
    // A hold event for an unknown csta id emits nothing, so only two hold signals are expected.
    emit f.cti.phoneEventHoldCall(QString(), QString(), QStringLiteral("unknown"));
    QCOMPARE(hold.count(), 2);
    // sigHoldCall carries the line id and a flag; as the test fixes it, the flag is false for a
    // hold event and true for an unhold event.
    QCOMPARE(hold.at(0), (QList<QVariant>{id, false}));
    QCOMPARE(hold.at(1), (QList<QVariant>{id, true}));
    // DND events pass their state straight through, one signal each, in order.
    emit f.cti.phoneEventDnd(true);
    emit f.cti.phoneEventDnd(false);
    QCOMPARE(dnd.count(), 2);
    QCOMPARE(dnd.at(0).at(0).toBool(), true);
    QCOMPARE(dnd.at(1).at(0).toBool(), false);
}

void TestPhoneApi::lookupsAndLineMaintenance()
{
    Fixture f;
    const qlonglong id = f.incoming(QStringLiteral("L"), QStringLiteral("111"));
    QCOMPARE(f.api->getCstaIdFromLineId(id), QStringLiteral("L"));
    // Unknown line ids give an empty csta id, unknown csta ids give -1.
    QCOMPARE(f.api->getCstaIdFromLineId(99), QString());
    // "l" differs from "L" only in case and must not match.
    QCOMPARE(f.api->getLineIdFromCstaId(QStringLiteral("l")), -1); // case-sensitive
    QVERIFY(!f.api->updateLineRemote(99, QStringLiteral("222"), QString()));
    QCOMPARE(f.api->getLineIdFromCaller(QStringLiteral("111")), id);
    // Changing the remote number re-keys the caller lookup: the old number stops matching and the
    // new one finds the same line.
    QVERIFY(f.api->updateLineRemote(id, QStringLiteral("222"), QString()));
    QCOMPARE(f.api->getLineIdFromCaller(QStringLiteral("111")), -1);
    QCOMPARE(f.api->getLineIdFromCaller(QStringLiteral("222")), id);
    f.api->setFinishedCall(id);
    // Finishing an already finished line must be harmless and leave no lines behind.
    f.api->setFinishedCall(id);
    QVERIFY(f.api->lineIds().isEmpty());
}

void TestPhoneApi::setDisconnectedStopsEventsAndCommands()
{
    Fixture f;
    const qlonglong id = f.incoming(QStringLiteral("d"));
    // After this call the driver ignores every CTI event and refuses every command, even for a
    // line it still knows.
    f.api->setDisconnected();
    QSignalSpy incoming(f.api.get(), &PhoneApi::sigIncomingCall);
    QSignalSpy ended(f.api.get(), &PhoneApi::sigDisconnectedCall);
    emit f.cti.phoneEventIncomingCall(QString(), QString(), QStringLiteral("e"));
    emit f.cti.phoneEventEndedCall(QString(), QString(), QStringLiteral("d"));
    QCOMPARE(incoming.count(), 0);
    QCOMPARE(ended.count(), 0);
    QVERIFY(!f.api->hangupCall(id));
    QVERIFY(!f.api->dialNumber(QStringLiteral("202"), QString()));
    QVERIFY(!f.api->pressKey(QStringLiteral("DNDOn")));
    // Not one command reaches commandSent once disconnected.
    QVERIFY(f.sent.isEmpty());
}

void TestPhoneApi::lineCommands()
{
    Fixture f;
    const qlonglong a = f.incoming(QStringLiteral("A"));
    const qlonglong b = f.incoming(QStringLiteral("B"));
    QVERIFY(f.api->answerCall(a));
    QVERIFY(f.api->hangupCall(a));
    QVERIFY(f.api->putCallOnHold(a));
    QVERIFY(f.api->retrieveCall(b));
    QVERIFY(f.api->unattendedTransfer(QStringLiteral("203"), b));
    // On Snom, completing a transfer is a single TRANSFER key press with no csta id; the two lines
    // are only checked, not named in the command.
    QVERIFY(f.api->completeTransfer(a, b));
    // makeCall carries the number and the account but no csta id.
    QVERIFY(f.api->dialNumber(QStringLiteral("204"), QStringLiteral("acc")));
    QVERIFY(f.api->pressKey(QStringLiteral("DNDOff")));
    const QList<PhoneCommand> expected{cmd("answer", "A"),
                                       cmd("hangup", "A"),
                                       cmd("hold", "A"),
                                       cmd("resume", "B"),
                                       cmd("transfer", "B", "203"),
                                       cmd("pressKeys", {}, {}, {}, {"TRANSFER"}),
                                       cmd("makeCall", {}, "204", "acc"),
                                       cmd("pressKeys", {}, {}, {}, {"DNDOff"})};
    QCOMPARE(f.sent, expected);
}

void TestPhoneApi::brandCommands_data()
{
    QTest::addColumn<int>("brand");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<PhoneCommand>>("expected");
    // Yealink key presses for target "123": TRANSFER, a blank step, one key per digit, another
    // blank step, then POUND.
    const QStringList keys{"TRANSFER", "", "1", "2", "3", "", "POUND"};
    // Rows name the brand for each number; Grandstream and no brand return false for all three
    // commands and send nothing.
    QTest::newRow("snom redirect") << 1 << "redirect" << true << QList<PhoneCommand>{cmd("transfer", "C", "123")};
    QTest::newRow("yealink redirect") << 2 << "redirect" << true
                                      << QList<PhoneCommand>{cmd("pressKeys", {}, {}, {}, keys)};
    QTest::newRow("grandstream redirect") << 4 << "redirect" << false << QList<PhoneCommand>{};
    QTest::newRow("snom second call") << 1 << "second" << true
                                      << QList<PhoneCommand>{cmd("makeCall", {}, "123", "acc")};
    QTest::newRow("yealink second call") << 2 << "second" << true
                                         << QList<PhoneCommand>{cmd("pressKeys", {}, {}, {}, keys)};
    QTest::newRow("grandstream second call") << 4 << "second" << false << QList<PhoneCommand>{};
    // On Snom, starting an attended transfer puts the call on hold; on Yealink it presses
    // TRANSFER.
    QTest::newRow("snom attended start") << 1 << "atxfer" << true << QList<PhoneCommand>{cmd("hold", "C")};
    QTest::newRow("yealink attended start")
        << 2 << "atxfer" << true << QList<PhoneCommand>{cmd("pressKeys", {}, {}, {}, {"TRANSFER"})};
    QTest::newRow("grandstream attended start") << 4 << "atxfer" << false << QList<PhoneCommand>{};
    QTest::newRow("no brand redirect") << 0 << "redirect" << false << QList<PhoneCommand>{};
}

void TestPhoneApi::brandCommands()
{
    QFETCH(int, brand);
    QFETCH(QString, command);
    QFETCH(bool, result);
    QFETCH(QList<PhoneCommand>, expected);
    Fixture f(brand);
    // Line "C" is the only one open, so its id is 0 and every command targets it.
    const qlonglong id = f.incoming(QStringLiteral("C"));
    bool ok = false;
    if (command == QLatin1String("redirect"))
        ok = f.api->redirectCall(QStringLiteral("123"), id);
    else if (command == QLatin1String("second"))
        ok = f.api->startSecondCall(QStringLiteral("123"), id, QStringLiteral("acc"));
    else
        ok = f.api->initAttendedTransfer(id);
    QCOMPARE(ok, result);
    QCOMPARE(f.sent, expected);
}

void TestPhoneApi::unknownLineSendsNothing()
{
    Fixture f;
    const qlonglong a = f.incoming(QStringLiteral("A"));
    // Only id 0 exists here, so 7 is unknown: each call fails and nothing is sent.
    QVERIFY(!f.api->answerCall(7));
    QVERIFY(!f.api->hangupCall(7));
    QVERIFY(!f.api->redirectCall(QStringLiteral("1"), 7));
    QVERIFY(!f.api->startSecondCall(QStringLiteral("1"), 7, QString()));
    // completeTransfer fails when either line is unknown, in either argument position.
    QVERIFY(!f.api->completeTransfer(a, 7));
    QVERIFY(!f.api->completeTransfer(7, a));
    // sendDtmfCode returns 0 for an unknown line and queues nothing.
    QCOMPARE(f.api->sendDtmfCode(QStringLiteral("5"), 7), 0);
    QVERIFY(f.sent.isEmpty());
}

void TestPhoneApi::serviceCodeCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("code");
    // Keys pick the service code each command dials; attended transfer appends the target
    // extension and "#" to its code.
    QTest::addColumn<QStringList>("parts"); // DTMF texts sent, one character per step
    QTest::newRow("park") << "park" << 29 << "*9" << QStringList{"*", "9"};
    QTest::newRow("park missing") << "park" << 29 << "" << QStringList{};
    QTest::newRow("fast transfer") << "fast" << 27 << "#7" << QStringList{"#", "7"};
    QTest::newRow("record") << "record" << 28 << "*1" << QStringList{"*", "1"};
    QTest::newRow("record missing") << "record" << 28 << "" << QStringList{};
    QTest::newRow("cancel atxfer") << "cancel" << 23 << "*3" << QStringList{"*", "3"};
    // "*2" plus target "201" plus "#" gives six one-character steps: *, 2, 2, 0, 1, #.
    QTest::newRow("atxfer dtmf") << "atxfer" << 22 << "*2" << QStringList{"*", "2", "2", "0", "1", "#"};
    QTest::newRow("atxfer dtmf missing") << "atxfer" << 22 << "" << QStringList{};
}

void TestPhoneApi::serviceCodeCommands()
{
    QFETCH(QString, command);
    QFETCH(int, key);
    QFETCH(QString, code);
    QFETCH(QStringList, parts);
    Fixture f;
    if (!code.isEmpty())
        f.codes.insert(CTILIB::ServiceDialCodeType(key), code);
    else
        f.codes.insert(CTILIB::ServiceDialCodeType(key), QString()); // present but empty counts as missing
    const qlonglong id = f.incoming(QStringLiteral("S"));
    bool ok = false;
    if (command == QLatin1String("park"))
        ok = f.api->parkCall(id);
    else if (command == QLatin1String("fast"))
        ok = f.api->fastTransferCall(id);
    else if (command == QLatin1String("record"))
        ok = f.api->recordCall(id);
    else if (command == QLatin1String("cancel"))
        ok = f.api->cancelAtxferCallDtmf(id);
    else
        ok = f.api->attendedTransferCallDtmf(QStringLiteral("201"), id);
    // The command succeeds exactly when the row expects DTMF to be sent.
    QCOMPARE(ok, !parts.isEmpty());
    // Steps the paced queue by hand until it drains, since no event loop runs to fire the timer.
    while (!f.api->isDtmfQueueIdle())
        fireDtmfTimer(*f.api);
    QStringList got;
    for (const PhoneCommand &c : f.sent) {
        QCOMPARE(c.name, QStringLiteral("sendDtmfs"));
        QCOMPARE(c.cstaId, QStringLiteral("S"));
        // Three entries, empty, one character, empty, match the default fixture, which sends one
        // character per step; a longer text would make the list longer.
        QCOMPARE(c.list.size(), 3);
        got << c.list.at(1);
    }
    QCOMPARE(got, parts);
}

void TestPhoneApi::dtmfPacing_data()
{
    QTest::addColumn<bool>("oneChar");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QList<int>>("intervals"); // the timer's interval after each part
    QTest::newRow("one character") << true << QStringList{"*", "4", "1", "2", "3", "#"}
                                   << QList<int>{300, 300, 300, 300, 300, 300};
    QTest::newRow("whole string") << false << QStringList{"*4", "123#"} << QList<int>{600, 1200};
}

void TestPhoneApi::dtmfPacing()
{
    QFETCH(bool, oneChar);
    QFETCH(QStringList, parts);
    QFETCH(QList<int>, intervals);
    Fixture f;
    // The member is written directly, so it must stay accessible to the test; true sends one
    // character per step, false sends each string whole.
    f.api->m_dtmfOneCharPerStep = oneChar;
    const qlonglong id = f.incoming(QStringLiteral("D"));
    // "*4" and "123#" are queued as two strings for line D; the first step goes out during this
    // call.
    f.api->processDtmfSequence(id, {QStringLiteral("*4"), QStringLiteral("123#")});
    // The first part goes out at once, each further part when the pause of
    // 300 ms per character sent has run out.
    for (int i = 0; i < parts.size(); ++i) {
        QCOMPARE(f.sent.size(), i + 1);
        const PhoneCommand &c = f.sent.last();
        QCOMPARE(c.name, QStringLiteral("sendDtmfs"));
        QCOMPARE(c.cstaId, QStringLiteral("D"));
        // Each command's list is an empty entry, the characters of that step one by one, then
        // another empty entry, e.g. {"", "1", "2", "3", "#", ""} for the whole string "123#".
        QCOMPARE(c.list, QStringList() << QString() << parts.at(i).split(QString(), Qt::SkipEmptyParts) << QString());
        QVERIFY(f.dtmfTimer()->isActive());
        // The pause is 300 ms per character just sent: 300 for one character, 600 for "*4", 1200
        // for "123#"; it runs after the last step too.
        QCOMPARE(f.dtmfTimer()->interval(), intervals.at(i));
        fireDtmfTimer(*f.api);
    }
    QCOMPARE(f.sent.size(), parts.size());
    // Firing after the last step's pause leaves nothing queued.
    QVERIFY(f.api->isDtmfQueueIdle());
}

void TestPhoneApi::dtmfSecondRequestWaits()
{
    Fixture f;
    const qlonglong a = f.incoming(QStringLiteral("A"));
    const qlonglong b = f.incoming(QStringLiteral("B"));
    // "12" splits into two steps on A; only "1" is sent at once.
    f.api->processDtmfSequence(a, {QStringLiteral("12")});
    // B's request waits behind A's rather than starting its own timer, so nothing more is sent
    // yet.
    f.api->processDtmfSequence(b, {QStringLiteral("9")});
    QCOMPARE(f.sent.size(), 1);
    fireDtmfTimer(*f.api); // "2" on A
    QCOMPARE(f.sent.size(), 2);
    QCOMPARE(f.sent.last().cstaId, QStringLiteral("A"));
    // B starts only once A's last pause has run out, keeping DTMF on different lines from
    // overlapping.
    fireDtmfTimer(*f.api); // "9" on B, only after A's pause
    QCOMPARE(f.sent.size(), 3);
    QCOMPARE(f.sent.last().cstaId, QStringLiteral("B"));
    fireDtmfTimer(*f.api);
    QVERIFY(f.api->isDtmfQueueIdle());
}

void TestPhoneApi::dtmfEndedLineIsDropped()
{
    Fixture f;
    const qlonglong a = f.incoming(QStringLiteral("A"));
    const qlonglong b = f.incoming(QStringLiteral("B"));
    // A holds "2", "3" and "4" still to send when its call ends below.
    f.api->processDtmfSequence(a, {QStringLiteral("12"), QStringLiteral("34")});
    f.api->processDtmfSequence(b, {QStringLiteral("9")});
    QCOMPARE(f.sent.size(), 1);
    emit f.cti.phoneEventEndedCall(QString(), QString(), QStringLiteral("A"));
    // The rest of A's strings fail and go at once; B's digit follows.
    fireDtmfTimer(*f.api);
    QCOMPARE(f.sent.size(), 2);
    QCOMPARE(f.sent.last().cstaId, QStringLiteral("B"));
    fireDtmfTimer(*f.api);
    QVERIFY(f.api->isDtmfQueueIdle());
}

void TestPhoneApi::dtmfIgnoresEmptyRequests()
{
    Fixture f;
    const qlonglong a = f.incoming(QStringLiteral("A"));
    // A line id of -1 and an empty string list are both ignored and leave the queue idle.
    f.api->processDtmfSequence(-1, {QStringLiteral("1")});
    f.api->processDtmfSequence(a, {});
    QVERIFY(f.api->isDtmfQueueIdle());
    f.api->processDtmfSequence(a, {QString(), QString(), QStringLiteral("5")});
    // Empty strings are skipped without a pause, so "5" is the first and only step sent at once.
    QCOMPARE(f.sent.size(), 1); // empty strings skipped without delay
    QCOMPARE(f.sent.first().list, (QStringList{QString(), QStringLiteral("5"), QString()}));
}

// Builds the test executable's main for this class; the moc include that follows is needed because
// the Q_OBJECT class is declared in this .cpp file.
DESKLINE_TEST_MAIN(TestPhoneApi)
#include "tst_phoneapi.moc"
