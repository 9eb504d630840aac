// The softphone engine's rules without an engine: registrar parsing, the
// DTMF and codec tables, SIP addresses of dialled strings, DTMF characters,
// the hold-status mapping, the ringing choice, device names, the SIP
// account's re-registration timer, and what a refused registration tells.
#include "phone/mpaccount.h"
#include "phone/mpenginerules.h"

#include "testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace MPEngineRules;

// Each `_data` slot declares columns and rows, and the slot of the same name runs once per row,
// reading them back with QFETCH; the slots without a `_data` partner check one scenario each.
class TestMPEngineRules : public QObject
{
    Q_OBJECT

private slots:
    // A missing port gets 5060, but a port that is written and unusable (not a number, empty, or
    // out of range like 70000) comes back as 0, not as the default.
    void registrar_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host only") << "pbx.local"
                                   << "pbx.local" << 5060;
        QTest::newRow("host and port") << "10.0.0.1:5070"
                                       << "10.0.0.1" << 5070;
        QTest::newRow("port not a number") << "pbx:abc"
                                           << "pbx" << 0;
        QTest::newRow("empty port") << "pbx:"
                                    << "pbx" << 0;
        QTest::newRow("port out of range") << "pbx:70000"
                                           << "pbx" << 0;
        // Bracketed IPv6 hosts keep their brackets, and a colon after the closing bracket starts
        // the port.
        QTest::newRow("v6 with port") << "[::1]:5070"
                                      << "[::1]" << 5070;
        QTest::newRow("v6 without port") << "[fe80::1]"
                                         << "[fe80::1]" << 5060;
        // An unbracketed address with several colons is taken whole as the host: "::1" is not
        // split at its last colon into host ":" and port 1.
        QTest::newRow("bare v6") << "::1"
                                 << "::1" << 5060;
        // Even an empty address gets the default port, not 0.
        QTest::newRow("empty") << ""
                               << "" << 5060;
    }
    void registrar()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        // Both fields are compared, so a right host paired with a wrong default port still fails
        // the row.
        const HostPort hp = parseRegistrar(address);
        QCOMPARE(hp.host, host);
        QCOMPARE(hp.port, port);
    }

    // PBX DTMF codes map only for the two modes the engine has: inband 1 becomes 0 and RFC 2833 2
    // becomes 1; auto, SIP INFO and out-of-range values have no mapping.
    void dtmfModes_data()
    {
        QTest::addColumn<int>("pbxMode");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("engineMode");
        QTest::newRow("auto") << 0 << false << -1;
        QTest::newRow("inband") << 1 << true << 0;
        QTest::newRow("rfc2833") << 2 << true << 1;
        QTest::newRow("sip info") << 3 << false << -1;
        QTest::newRow("out of range") << 9 << false << -1;
    }
    void dtmfModes()
    {
        QFETCH(int, pbxMode);
        QFETCH(bool, known);
        QFETCH(int, engineMode);
        // mapped starts at -1, so rows that expect false also require -1 to be there after a
        // refused mapping.
        int mapped = -1;
        QCOMPARE(mapDtmfMode(pbxMode, &mapped), known);
        QCOMPARE(mapped, engineMode);
    }

    // Names are translated one by one, e.g. alaw to PCMA and g722 to G7221; names without an entry
    // are dropped and the rest keep the PBX's order.
    void codecs_data()
    {
        QTest::addColumn<QStringList>("pbx");
        QTest::addColumn<QStringList>("engine");
        QTest::newRow("all, in order") << QStringList{"gsm", "alaw", "ulaw", "g726", "g722"}
                                       << QStringList{"GSM", "PCMA", "PCMU", "G726", "G7221"};
        QTest::newRow("unknown dropped, order kept")
            << QStringList{"g722", "opus", "alaw"} << QStringList{"G7221", "PCMA"};
        // The lookup is case-sensitive: upper-case "GSM" is unknown and dropped, leaving only PCMU
        // from ulaw.
        QTest::newRow("case-sensitive") << QStringList{"GSM", "ulaw"} << QStringList{"PCMU"};
        QTest::newRow("none known") << QStringList{"speex"} << QStringList{};
    }
    void codecs()
    {
        QFETCH(QStringList, pbx);
        QFETCH(QStringList, engine);
        QCOMPARE(mapCodecs(pbx), engine);
    }

    // sipAddress trims the number, percent-escapes it and appends "@" and the registrar; the port
    // is added only when it is not 5060 and the registrar carries none.
    void sipAddresses_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("registrar");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("address");
        QTest::newRow("registrar") << "1234"
                                   << "pbx" << 5060 << "1234@pbx";
        QTest::newRow("other port") << "1234"
                                    << "pbx" << 5070 << "1234@pbx:5070";
        // A port written in the registrar string wins over the port argument: 5080 is kept and
        // 5070 ignored.
        QTest::newRow("registrar holds a port") << "1234"
                                                << "pbx:5080" << 5070 << "1234@pbx:5080";
        QTest::newRow("v6 registrar") << "1234"
                                      << "[::1]:5070" << 5060 << "1234@[::1]:5070";
        // A number that already holds an "@" passes as a full address, with no registrar or port
        // added.
        QTest::newRow("already an address") << "1234@other"
                                            << "pbx" << 5070 << "1234@other";
        // With no registrar the number comes back alone, even though the port is not 5060.
        QTest::newRow("no registrar") << "1234"
                                      << "" << 5070 << "1234";
        QTest::newRow("trimmed") << "  201 \t"
                                 << "pbx" << 5060 << "201@pbx";
        QTest::newRow("plus and star kept") << "+39*8"
                                            << "pbx" << 5060 << "+39*8@pbx";
        // Blank becomes %20 and # becomes %23, while + and * in the row above stay literal.
        QTest::newRow("blank and hash escaped") << "02 12#"
                                                << "pbx" << 5060 << "02%2012%23@pbx";
        QTest::newRow("angle brackets escaped") << "1<sip:x>"
                                                << "pbx" << 5060 << "1%3Csip%3Ax%3E@pbx";
        // Non-ASCII characters are escaped byte by byte in UTF-8, so é becomes %C3%A9.
        QTest::newRow("non-ASCII escaped") << QString::fromUtf8("né") << "pbx" << 5060 << "n%C3%A9@pbx";
        // Empty or blank input yields an empty string rather than "@pbx".
        QTest::newRow("empty") << ""
                               << "pbx" << 5060 << "";
        QTest::newRow("blank only") << "   "
                                    << "pbx" << 5060 << "";
        // CR, LF, NUL and other control characters empty the whole result instead of being
        // escaped, and in the last row the "@" does not let the string through as a ready address.
        QTest::newRow("line break refused") << "201\r\nVia: x"
                                            << "pbx" << 5060 << "";
        QTest::newRow("NUL refused") << QString::fromLatin1("20\0001", 4) << "pbx" << 5060 << "";
        QTest::newRow("control char with @ refused") << "a\x01@b"
                                                     << "pbx" << 5060 << "";
    }
    void sipAddresses()
    {
        QFETCH(QString, number);
        QFETCH(QString, registrar);
        QFETCH(int, port);
        QFETCH(QString, address);
        QCOMPARE(sipAddress(number, registrar, port), address);
    }

    void dtmfCharacters()
    {
        // Only digits, *, # and upper-case A to D are accepted.
        const QString valid = QStringLiteral("0123456789*#ABCD");
        for (const QChar c : valid)
            QVERIFY2(isDtmfCharacter(c), qPrintable(QString(c)));
        // Lower-case a to d, E, x, +, blank, @, a control character and two non-ASCII characters
        // are all rejected; the message prints the code point because some of these do not print.
        for (const QChar c : QStringLiteral("abcdEx+ @\x01") + QChar(0x20AC) + QChar(0x0131))
            QVERIFY2(!isDtmfCharacter(c), qPrintable(QString::number(c.unicode())));
    }

    // Statuses 0, 1 and 4 count as held, 2 as active, and 3, anything above 4 and error codes as
    // failed.
    void holdStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("result");
        QTest::newRow("inactive") << 0 << int(HoldResult::Held);
        QTest::newRow("on hold") << 1 << int(HoldResult::Held);
        QTest::newRow("full duplex") << 2 << int(HoldResult::Active);
        QTest::newRow("pending") << 3 << int(HoldResult::Failed);
        QTest::newRow("remote on hold") << 4 << int(HoldResult::Held);
        QTest::newRow("above 4") << 5 << int(HoldResult::Failed);
        QTest::newRow("error code") << -4 << int(HoldResult::Failed);
    }
    void holdStatus()
    {
        QFETCH(int, status);
        QFETCH(int, result);
        // The unsigned() cast turns -4 into a very large value, so error codes fall into the same
        // case as 5.
        QCOMPARE(int(holdResult(unsigned(status))), result);
    }

    // With quiet set, any wanted sound resolves to the ring and an empty request stops both
    // sounds; with quiet clear, any wanted sound resolves to the call notice and an empty request
    // changes nothing.
    void ringingChoice_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("ringing");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("action");
        QTest::newRow("quiet, ringing") << true << true << false << int(RingingAction::RingingSound);
        QTest::newRow("quiet, both") << true << true << true << int(RingingAction::RingingSound);
        QTest::newRow("quiet, notice") << true << false << true << int(RingingAction::RingingSound);
        QTest::newRow("quiet, nothing") << true << false << false << int(RingingAction::StopBoth);
        QTest::newRow("busy, ringing") << false << true << false << int(RingingAction::CallNotice);
        QTest::newRow("busy, both") << false << true << true << int(RingingAction::CallNotice);
        QTest::newRow("busy, notice") << false << false << true << int(RingingAction::CallNotice);
        QTest::newRow("busy, nothing") << false << false << false << int(RingingAction::None);
    }
    void ringingChoice()
    {
        QFETCH(bool, quiet);
        QFETCH(bool, ringing);
        QFETCH(bool, notice);
        QFETCH(int, action);
        QCOMPARE(int(checkRinging(quiet, ringing, notice)), action);
    }

    // longDeviceName returns the first system name that contains the engine's name, with its
    // index; without a match it returns the engine name unchanged and index -1.
    void deviceNames_data()
    {
        QTest::addColumn<QString>("engineName");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<int>("matched");
        const QStringList sys{"Built-in Microphone", "alsa_input.usb-Plantronics_Headset-00 (Headset)", "Headset"};
        QTest::newRow("longer system name")
            << "Plantronics_Headset" << sys << "alsa_input.usb-Plantronics_Headset-00 (Headset)" << 1;
        // "Headset" is contained in entries 1 and 2; the earlier one, index 1, is returned.
        QTest::newRow("first match wins") << "Headset" << sys << "alsa_input.usb-Plantronics_Headset-00 (Headset)" << 1;
        // Matching is case-sensitive: "built-in" does not match "Built-in Microphone".
        QTest::newRow("case-sensitive") << "built-in" << sys << "built-in" << -1;
        QTest::newRow("no system devices") << "WAV file" << QStringList{} << "WAV file" << -1;
        QTest::newRow("empty engine name") << "" << sys << "" << -1;
    }
    void deviceNames()
    {
        QFETCH(QString, engineName);
        QFETCH(QStringList, system);
        QFETCH(QString, longName);
        QFETCH(int, matched);
        // index starts at -2, so a row expecting -1 shows that the index is written even when
        // nothing matches.
        int index = -2;
        QCOMPARE(longDeviceName(engineName, system, &index), longName);
        QCOMPARE(index, matched);
    }

    // The rows fit two thirds of the expiry in whole seconds with a floor of 30 s: 3600 s gives
    // 2400000 ms, 100 s gives 66000 ms (not 66666), and 45 s lands exactly on 30000.
    void refreshInterval_data()
    {
        QTest::addColumn<int>("expiry");
        QTest::addColumn<int>("ms");
        QTest::newRow("default") << 3600 << 2400000;
        QTest::newRow("100 s") << 100 << 66000;
        QTest::newRow("1 s clamped") << 1 << 30000;
        QTest::newRow("0 clamped") << 0 << 30000;
        QTest::newRow("negative clamped") << -10 << 30000;
        QTest::newRow("45 s clamped") << 45 << 30000;
    }
    void refreshInterval()
    {
        QFETCH(int, expiry);
        QFETCH(int, ms);
        MPAccount account;
        // A fresh MPAccount already uses 3600 s, so the default row checks the interval without
        // calling the setter.
        if (expiry == 3600) {
            QCOMPARE(account.refreshTimer()->interval(), ms);
        } else {
            // The setter stores the value as given even when the interval is clamped: 0 and -10
            // are kept in the field.
            account.setRegisterExpirationSecs(expiry);
            QCOMPARE(account.m_registerExpirationSecs, expiry);
            QCOMPARE(account.refreshTimer()->interval(), ms);
        }
        // Being single-shot, the timer fires once per start; in refreshCycle below it is
        // sipRegister that starts it.
        QVERIFY(account.refreshTimer()->isSingleShot());
    }

    // Confirmation starts the timer; its firing asks for a refresh only while
    // registered; a failure (unregister) stops the cycle.
    void refreshCycle()
    {
        MPAccount account;
        QSignalSpy refresh(&account, &MPAccount::sigRegisterRefreshNeeded);
        // The timer is a named child of the account, so findChild returns the same object as
        // refreshTimer().
        QCOMPARE(account.findChild<QTimer *>(QStringLiteral("sipRegisterRefreshTimer")), account.refreshTimer());
        QVERIFY(!account.refreshTimer()->isActive());
        // No network is involved: sipRegister alone marks the account registered and starts the
        // timer.
        account.sipRegister();
        QVERIFY(account.isRegistered());
        QVERIFY(account.refreshTimer()->isActive());
        // Invoking timeout by name fires at once instead of after the interval; while registered
        // it emits one refresh request.
        QMetaObject::invokeMethod(account.refreshTimer(), "timeout");
        QCOMPARE(refresh.count(), 1);
        account.sipUnregister();
        QVERIFY(!account.refreshTimer()->isActive());
        // Firing after sipUnregister emits nothing, so the request depends on the registered
        // state, not only on the timer being stopped.
        QMetaObject::invokeMethod(account.refreshTimer(), "timeout");
        QCOMPARE(refresh.count(), 1);
    }

    void readSettings()
    {
        MPAccount account;
        // A missing file returns false and leaves the defaults, such as port 5060, in place.
        QVERIFY(!account.readSettings(QStringLiteral("/nonexistent/account.ini"), 0));
        QCOMPARE(account.m_registrarPort, 5060);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("account.ini"));
        {
            QSettings s(file, QSettings::IniFormat);
            s.beginWriteArray(QStringLiteral("SIP_ACCOUNTS"));
            s.setArrayIndex(0);
            s.setValue(QStringLiteral("User"), QStringLiteral("201"));
            s.setValue(QStringLiteral("Username"), QStringLiteral("auth201"));
            s.setValue(QStringLiteral("Password"), QStringLiteral("sip201"));
            s.endArray();
            s.beginGroup(QStringLiteral("SIP_DEFAULTS"));
            // An empty RegistrarIp and a port of -1 show how blank and invalid values are merged
            // over existing fields.
            s.setValue(QStringLiteral("RegistrarIp"), QString());
            s.setValue(QStringLiteral("RegistrarPort"), -1);
            s.setValue(QStringLiteral("RegisterExpiration"), 300);
            s.endGroup();
        }
        // The address is preset so the empty value in the file must visibly overwrite it.
        account.m_registrarAddress = QStringLiteral("old");
        QVERIFY(account.readSettings(file, 0));
        QCOMPARE(account.m_sipUser, QStringLiteral("201"));
        // The file has no display name, and the display user comes out equal to User.
        QCOMPARE(account.m_displayUser, QStringLiteral("201"));
        QCOMPARE(account.m_authUsername, QStringLiteral("auth201"));
        QCOMPARE(account.m_password, QStringLiteral("sip201"));
        QCOMPARE(account.m_registrarAddress, QString()); // an empty value clears it
        QCOMPARE(account.m_registrarPort, 5060);         // a negative port keeps the default
        // RegisterExpiration 300 gives 200000 ms, two thirds of 300 s, so reading settings also
        // updates the timer's interval.
        QCOMPARE(account.refreshTimer()->interval(), 200000);
    }

    // What the user is told of a failed registration: the registrar's
    // refusal with its status and reason phrase (shown plain, on one line,
    // bounded), an answer that registered nothing, or a challenge our side
    // did not answer (told as ours, not as the registrar's refusal);
    // nothing for a failure the engine retries (no answer, a server
    // failure).
    void registrationRefusal_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("told");
        const QString refused = QStringLiteral("Il centralino ha rifiutato la registrazione del telefono (%1).");
        // Refusals in the 4xx and 6xx ranges give the Italian message with code and phrase, e.g.
        // "401 Unauthorized".
        QTest::newRow("wrong password") << 401 << "Unauthorized" << refused.arg(QStringLiteral("401 Unauthorized"));
        QTest::newRow("forbidden") << 403 << "Forbidden" << refused.arg(QStringLiteral("403 Forbidden"));
        // An empty phrase leaves just the code, with no trailing blank.
        QTest::newRow("no phrase") << 404 << "" << refused.arg(QStringLiteral("404"));
        QTest::newRow("global failure") << 603 << "Decline" << refused.arg(QStringLiteral("603 Decline"));
        QTest::newRow("control characters")
            << 403 << "Go\r\naway\x1b[31m" << refused.arg(QStringLiteral("403 Go??away?[31m"));
        // A long phrase is cut to its first 64 characters and "..." is added: 100 x's become 64.
        QTest::newRow("long phrase") << 480 << QString(100, QLatin1Char('x'))
                                     << refused.arg(QStringLiteral("480 ") + QString(64, QLatin1Char('x')) +
                                                    QStringLiteral("..."));
        // A 200 that registered nothing gets its own sentence instead of the refusal text.
        QTest::newRow("nothing registered")
            << 200 << "OK"
            << QStringLiteral("Il centralino ha risposto alla registrazione del telefono senza registrarlo.");
        // Code -1 marks a challenge our side did not answer; its phrase is not shown, and a fixed
        // short reason takes its place.
        QTest::newRow("challenge our side declined")
            << -1 << "the registrar's realm is 4000 bytes long, longer than 256"
            << QStringLiteral(
                   "Il telefono non ha risposto alla richiesta di credenziali del centralino (dominio non valido).");
        // No answer (0), 503 and 302 all yield an empty string, so nothing is shown.
        QTest::newRow("no answer") << 0 << "Connection timed out" << QString();
        QTest::newRow("server failure") << 503 << "Service Unavailable" << QString();
        QTest::newRow("redirection") << 302 << "Moved Temporarily" << QString();
    }
    void registrationRefusal()
    {
        QFETCH(int, code);
        QFETCH(QString, phrase);
        QFETCH(QString, told);
        // The whole sentence is compared, so any change of wording or punctuation in the rules
        // must be matched in these rows.
        QCOMPARE(MPEngineRules::registrationRefusal(code, phrase), told);
    }

    // What the line of a call says that ended over the account's
    // credentials: our side withheld them, or the registrar refused the
    // registration the call waited for (its status and reason phrase, shown
    // plain and bounded); never a status of the PBX's alone.
    void accountEndOfCall_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("told");
        // Refusal 0 means the credentials were withheld; as with -1 above, the phrase itself is
        // not shown.
        QTest::newRow("withheld") << 0 << "the realm of the challenge is not the account's"
                                  << QStringLiteral("Credenziali non inviate (dominio non valido)");
        // Unlike registrationRefusal, a 503 is reported here with its code and phrase, and so is a
        // 200 in the last row.
        QTest::newRow("server failure") << 503 << "Service Unavailable"
                                        << QStringLiteral("Registrazione rifiutata (503 Service Unavailable)");
        QTest::newRow("forbidden, control characters")
            << 403 << "Go\r\naway\x1b[31m" << QStringLiteral("Registrazione rifiutata (403 Go??away?[31m)");
        QTest::newRow("nothing registered") << 200 << "OK" << QStringLiteral("Registrazione rifiutata (200 OK)");
    }
    void accountEndOfCall()
    {
        QFETCH(int, refusal);
        QFETCH(QString, phrase);
        QFETCH(QString, told);
        QCOMPARE(MPEngineRules::accountEndOfCall(refusal, phrase), told);
    }
};

DESKLINE_TEST_MAIN(TestMPEngineRules)
#include "tst_mpenginerules.moc"
