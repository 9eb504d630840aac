// The softphone's registration as the window shows it, against the simulated
// PBX: "Telefono registrato" only once the registrar has taken a REGISTER of
// the session in force. A PBX that restarts forgets its registrations: the
// next session registers afresh and calls ring again.
#include "installedengineclock.h"
#include "paintedtexts.h"
#include "phone/mpengine.h"
#include "phonewindow.h"
#include "testmain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace sessiontest;

namespace
{
const QString kExten = QStringLiteral("201");

QString accountInfo(const MPGui &w)
{
    return widgetOf<QLabel>(w, QStringLiteral("lblAccountInfo"))->text();
}

// The state the line of a call shows as it is painted, marked when it is
// not whole in the rectangle it is painted in; empty when the line is gone.
QString wholeLineState(const QPointer<wdgActiveLine> &line)
{
    if (!line)
        return QString();
    const auto *label = testsupport::child<QLabel>(*line, QStringLiteral("lblCallStatus"));
    const QString shown = testsupport::shownText(label);
    return testsupport::readsWhole(label) ? shown : QStringLiteral("(not whole) ") + shown;
}

// The user dials an outside number; the line of the call as it is shown
// (a line that failed stays in view while its error is shown).
QPointer<wdgActiveLine> dialedLine(PhoneWindow &p)
{
    p.typeAndEnter(QStringLiteral("0611111111"));
    wdgActiveLine *line = nullptr;
    if (!QTest::qWaitFor([&] { return (line = p.calls()->lineStack()->findChild<wdgActiveLine *>()) != nullptr; },
                         testsupport::kConditionWaitMs))
        return nullptr;
    return line;
}

// The PBX restarts: the simulator goes, and a new one, which knows no
// registration, listens on the CTI and SIP ports the first one had.
bool restartPbx(SessionFixture &f, QString *error)
{
    const quint16 sipPort = f.sim->sipPort();
    f.killSimulator();
    if (!f.reviveSimulator()) {
        *error = QStringLiteral("the CTI port %1 is taken").arg(f.port);
        return false;
    }
    if (!f.sim->listenSip(QHostAddress::LocalHost, sipPort, error))
        return false;
    PbxSimData data = f.sim->data();
    data.sip.registrarAddress = QStringLiteral("127.0.0.1");
    data.sip.registrarPort = sipPort;
    data.sip.proxyAddress = QStringLiteral("127.0.0.1");
    data.sip.proxyPort = sipPort;
    f.sim->setData(data);
    return true;
}
} // namespace

class TestSessionSoftphoneRegistration : public QObject
{
    Q_OBJECT
private slots:
    void restartedPbxGetsANewRegistration();
    void refusedRefreshIsNotRegistered();
    void registrarsNewRealmIsFollowed();
    void realmChangedWhileRegisteredIsFollowedByTheCall();
    void declinedRealmIsToldAsOurs();
    void callWaitingForTheRegistrationSaysWhyItEnded_data();
    void callWaitingForTheRegistrationSaysWhyItEnded();
};

// The PBX is stopped and a new one starts on the same ports; the window logs
// in again by itself. The new PBX gets a REGISTER and holds the
// registration, the window says the phone is registered only once it does,
// and a caller rings the softphone and is answered.
void TestSessionSoftphoneRegistration::restartedPbxGetsANewRegistration()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    MPGui &w = *p.w;
    QCOMPARE(accountInfo(w), QStringLiteral("Telefono registrato"));
    // Whether the PBX in place held the registration each time the engine
    // reported it.
    QList<bool> heldWhenReported;
    connect(w.phoneBackends()->engine(), &MPEngine::sigRegistrationOk, this,
            [&] { heldWhenReported << (p.f.sim && p.f.sim->isSipRegistered(kExten)); });

    QSignalSpy ended(&w, &MPGui::sigSessionEnded);
    QString error;
    QVERIFY2(restartPbx(p.f, &error), qPrintable(error));
    QVERIFY(!p.f.sim->isSipRegistered(kExten));
    QTRY_VERIFY(ended.count() >= 1);
    QTRY_VERIFY(w.isSessionUp());

    QTRY_VERIFY_WITH_TIMEOUT(p.f.sim->isSipRegistered(kExten), 10000);
    QVERIFY(p.f.sim->sipRegisterRequests(kExten) > 0);
    QTRY_COMPARE(accountInfo(w), QStringLiteral("Telefono registrato"));
    QVERIFY(w.phoneBackends()->isSipRegistered());
    QVERIFY(!heldWhenReported.isEmpty());
    QVERIFY2(!heldWhenReported.contains(false), "registered before the PBX had the registration");

    QVERIFY(p.answeredCall(QStringLiteral("0612345678")) != -1);
    QVERIFY(!p.f.sim->sipCallOf(kExten).isEmpty());
    QVERIFY(p.prompts.shown.isEmpty());
}

// The registrar cannot take registrations for a while and refuses the
// phone's refresh: the window says the phone is not registered and offers
// no call. Once it takes them again, the engine's next attempt (its wait
// passed on the engine's clock) registers the phone, and the window says so.
void TestSessionSoftphoneRegistration::refusedRefreshIsNotRegistered()
{
    InstalledEngineClock clock;
    SessionFixture f;
    QString error;
    QVERIFY2(listenForSoftphones(f, &error), qPrintable(error));
    f.sim->setSipMaxExpires(2); // refreshed every couple of seconds
    ScriptedPrompts prompts;
    MctiConfig c = f.config(QStringLiteral("demo"), QStringLiteral("demo"), 2);
    c.account.set(kExten);
    useTestAudioDevices(c);
    MPGui w{c};
    w.start();
    withInstalledSoundsAndDevices(w.phoneBackends());
    QVERIFY(waitForLogin(w));
    QTRY_COMPARE(accountInfo(w), QStringLiteral("Telefono registrato"));
    auto *callButton = widgetOf<QAbstractButton>(w, QStringLiteral("btnStartAudioCall"));
    QVERIFY(callButton->isEnabled());

    f.sim->setSipRefuseRegistrations(true);
    QTRY_COMPARE(accountInfo(w), QStringLiteral("Telefono non registrato"));
    QVERIFY(!callButton->isEnabled());
    QTRY_VERIFY(!f.sim->isSipRegistered(kExten)); // its two seconds ran out

    f.sim->setSipRefuseRegistrations(false);
    clock.advance(45000);
    QTRY_COMPARE(accountInfo(w), QStringLiteral("Telefono registrato"));
    QVERIFY(f.sim->isSipRegistered(kExten));
    QVERIFY(callButton->isEnabled());
    QVERIFY(prompts.shown.isEmpty());
}

// The PBX is reconfigured behind the same address: its registrar and proxy
// challenge for another realm, and it restarts, forgetting the
// registrations. The window logs in again by itself, the phone registers in
// the registrar's new realm and stays registered through its refreshes, and
// a call to 201 rings on the softphone. The client's log says the account
// was registered once for each session, not at each refresh.
void TestSessionSoftphoneRegistration::registrarsNewRealmIsFollowed()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    MPGui &w = *p.w;
    QCOMPARE(accountInfo(w), QStringLiteral("Telefono registrato"));
    QList<bool> accepted; // the registrations of 201 the registrar took from now on
    connect(p.f.sim.get(), &PbxSimulator::sipRegistrationChanged, this,
            [&accepted](const QString &exten, bool registered) {
                if (exten == kExten)
                    accepted << registered;
            });

    QSignalSpy ended(&w, &MPGui::sigSessionEnded);
    QCOMPARE(p.f.sim->executeControl(QStringLiteral("sip realm other.realm")), QStringLiteral("OK"));
    // Granted two seconds: refreshed every couple of seconds.
    QCOMPARE(p.f.sim->executeControl(QStringLiteral("sip expires 2")), QStringLiteral("OK"));
    QCOMPARE(p.f.sim->executeControl(QStringLiteral("reboot")), QStringLiteral("OK"));
    QVERIFY(!p.f.sim->isSipRegistered(kExten));
    QTRY_VERIFY(ended.count() >= 1);
    QTRY_VERIFY(w.isSessionUp());

    // The registration and two refreshes taken (the old session's binding
    // withdrawn before them).
    QTRY_VERIFY_WITH_TIMEOUT(accepted.count(true) >= 3, testsupport::kConditionWaitMs);
    QVERIFY(accepted.last());
    QTRY_COMPARE(accountInfo(w), QStringLiteral("Telefono registrato"));
    QVERIFY(w.phoneBackends()->isSipRegistered());

    p.f.sim->injectIncomingCall(QStringLiteral("0612345678"), kExten);
    QTRY_COMPARE_WITH_TIMEOUT(p.calls()->ringingLines().size(), 1, testsupport::kConditionWaitMs);
    QVERIFY(!p.f.sim->sipCallOf(kExten).isEmpty());
    QVERIFY(p.prompts.shown.isEmpty());
    QCOMPARE(p.f.logText().count("SIP account has been registered successfully"), 2);
}

// The PBX is reconfigured while the phone is registered, without a
// restart: its registrar and its proxy challenge for another realm from
// now on, and the registration it holds lasts another hour. The user calls
// an outside number: the phone registers again at once in the new realm,
// and the same call goes through, answered, without a second dial; no
// error is shown, and the window says the phone is registered all along.
void TestSessionSoftphoneRegistration::realmChangedWhileRegisteredIsFollowedByTheCall()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    MPGui &w = *p.w;
    QCOMPARE(accountInfo(w), QStringLiteral("Telefono registrato"));
    MPEngine *engine = w.phoneBackends()->engine();
    QSignalSpy errors(engine, &MPEngine::sigSipErrorReceived);
    QSignalSpy failed(engine, &MPEngine::sigRegistrationFail);
    const int registers = p.f.sim->sipRegisterRequests(kExten);

    QCOMPARE(p.f.sim->executeControl(QStringLiteral("sip realm quarto")), QStringLiteral("OK"));
    p.typeAndEnter(QStringLiteral("0611111111"));
    QTRY_COMPARE_WITH_TIMEOUT(p.calls()->activeLines().size(), 1, testsupport::kConditionWaitMs);
    const qint64 line = p.calls()->activeLines().firstKey();
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().value(line) &&
                                 p.calls()->activeLines().value(line)->getCallStatus() == 1,
                             testsupport::kConditionWaitMs);
    QVERIFY(!p.f.sim->sipCallOf(kExten).isEmpty());
    QCOMPARE(p.f.sim->activeCallCount(), 1);
    QVERIFY(errors.isEmpty());
    QVERIFY(failed.isEmpty()); // never told "not registered" meanwhile
    // Registered again: the old binding withdrawn and a new one made, each
    // REGISTER challenged once in the new realm.
    QVERIFY(p.f.sim->isSipRegistered(kExten));
    QCOMPARE(p.f.sim->sipRegisterRequests(kExten), registers + 4);
    QVERIFY(w.phoneBackends()->isSipRegistered());

    p.key("End");
    QTRY_VERIFY_WITH_TIMEOUT(p.calls()->activeLines().isEmpty(), testsupport::kConditionWaitMs);
    QTRY_COMPARE(p.f.sim->activeCallCount(), 0);
    QTRY_COMPARE(accountInfo(w), QStringLiteral("Telefono registrato"));
    QVERIFY(failed.isEmpty());
    QVERIFY(p.prompts.shown.isEmpty());
}

// The PBX is reconfigured with a realm of 4,000 characters and restarts;
// the window logs in again by itself. The phone does not answer the
// registrar's challenge for that realm: the window says the phone is not
// registered and tells the user, once, that the phone did not answer (not
// that the PBX refused it), and the client's log says the same, once. The
// attempts go on under the back-off (one more on the engine's clock) and
// tell nothing new.
void TestSessionSoftphoneRegistration::declinedRealmIsToldAsOurs()
{
    InstalledEngineClock clock;
    PhoneWindow p;
    QVERIFY(p.start(2));
    MPGui &w = *p.w;
    QSignalSpy ended(&w, &MPGui::sigSessionEnded);
    const QString realm(4000, QLatin1Char('r'));
    QCOMPARE(p.f.sim->executeControl(QStringLiteral("sip realm ") + realm), QStringLiteral("OK"));
    QCOMPARE(p.f.sim->executeControl(QStringLiteral("reboot")), QStringLiteral("OK"));
    QTRY_VERIFY(ended.count() >= 1);
    QTRY_VERIFY(w.isSessionUp());

    const QString told = QStringLiteral(
        "Il telefono non ha risposto alla richiesta di credenziali del centralino (dominio non valido).");
    QTRY_COMPARE_WITH_TIMEOUT(p.prompts.shown.size(), 1, testsupport::kConditionWaitMs);
    QCOMPARE(p.prompts.shown.first().message.kind, PromptService::Kind::Critical);
    QCOMPARE(p.prompts.shown.first().message.text, told);
    QTRY_COMPARE(accountInfo(w), QStringLiteral("Telefono non registrato"));
    QVERIFY(!w.phoneBackends()->isSipRegistered());
    QVERIFY(!p.f.sim->isSipRegistered(kExten));

    // The next attempt, its wait passed on the engine's clock: declined again.
    const int registers = p.f.sim->sipRegisterRequests(kExten);
    clock.advance(46000);
    QTRY_VERIFY_WITH_TIMEOUT(p.f.sim->sipRegisterRequests(kExten) > registers, testsupport::kConditionWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(p.f.logText().count("SIP account registration failed") >= 1,
                             testsupport::kConditionWaitMs);
    QVERIFY(!p.f.sim->isSipRegistered(kExten));
    QCOMPARE(p.prompts.shown.size(), 1);
    const QByteArray log = p.f.logText();
    QCOMPARE(log.count("SIP account registration failed"), 1);
    QVERIFY(log.contains("the registrar's challenge was not answered"));
    QVERIFY(!log.contains("rifiutato la registrazione"));
    QVERIFY(!log.contains("401 Unauthorized"));
}

// The PBX is reconfigured while the phone is registered, without a
// restart, and the registration it holds lasts another hour: with a realm
// of 300 characters, which the phone does not take for its account's; or
// with another realm while its registrar cannot take registrations (503).
// The user calls an outside number shown on the window: the PBX challenges
// the call for the new realm, and the phone registers again at once, once
// (its binding withdrawn, one REGISTER), whose answer decides what the user
// is told. The window says the phone is not registered; the call's line
// says in words why the call ended, the phone's own decision to withhold
// its credentials or the registrar's refusal with its status and text,
// never a bare PBX status such as "(401)" or "(503)"; a declined realm is
// told once more, as the phone's decision, the registrar's server failure
// (tried again later) not.
void TestSessionSoftphoneRegistration::callWaitingForTheRegistrationSaysWhyItEnded_data()
{
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("lineText");
    QTest::addColumn<QString>("told"); // the message; empty: none
    QTest::newRow("a realm of 300 characters, declined")
        << QStringList{QStringLiteral("sip realm ") + QString(300, QLatin1Char('r'))}
        << QStringLiteral("Credenziali non inviate (dominio non valido)")
        << QStringLiteral(
               "Il telefono non ha risposto alla richiesta di credenziali del centralino (dominio non valido).");
    QTest::newRow("another realm, the registrar refusing")
        << QStringList{QStringLiteral("sip refuse on"), QStringLiteral("sip realm delta")}
        << QStringLiteral("Registrazione rifiutata (503 Service Unavailable)") << QString();
}

void TestSessionSoftphoneRegistration::callWaitingForTheRegistrationSaysWhyItEnded()
{
    QFETCH(QStringList, controls);
    QFETCH(QString, lineText);
    QFETCH(QString, told);
    InstalledEngineClock clock; // no retry comes while the test looks
    PhoneWindow p;
    QVERIFY(p.start(2));
    MPGui &w = *p.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(accountInfo(w), QStringLiteral("Telefono registrato"));
    MPEngine *engine = w.phoneBackends()->engine();
    QSignalSpy errors(engine, &MPEngine::sigSipErrorReceived);
    const int registers = p.f.sim->sipRegisterRequests(kExten);

    for (const QString &control : qAsConst(controls))
        QCOMPARE(p.f.sim->executeControl(control), QStringLiteral("OK"));
    const QPointer<wdgActiveLine> line = dialedLine(p);
    QVERIFY(line);
    QTRY_COMPARE_WITH_TIMEOUT(wholeLineState(line), lineText, testsupport::kConditionWaitMs);
    QTRY_COMPARE(accountInfo(w), QStringLiteral("Telefono non registrato"));
    if (!told.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(p.prompts.shown.size(), 1, testsupport::kConditionWaitMs);
        QCOMPARE(p.prompts.shown.first().message.kind, PromptService::Kind::Critical);
        QCOMPARE(p.prompts.shown.first().message.text, told);
    }
    QCOMPARE(errors.count(), 1);
    QCOMPARE(p.f.sim->activeCallCount(), 0);

    // The line goes once its error has been read; nothing else was told.
    QTRY_VERIFY_WITH_TIMEOUT(!line, wdgActiveLine::ErrorDisplayMs + testsupport::kConditionWaitMs);
    QVERIFY(p.calls()->activeLines().isEmpty());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(p.prompts.shown.size(), told.isEmpty() ? 0 : 1);
    QCOMPARE(p.f.sim->sipRegisterRequests(kExten), registers + 2);
    QCOMPARE(accountInfo(w), QStringLiteral("Telefono non registrato"));
}

DESKLINE_TEST_MAIN(TestSessionSoftphoneRegistration)
#include "tst_session_softphoneregistration.moc"
