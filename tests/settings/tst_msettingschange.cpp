// What pressing "OK" changes, from the values in force and what the form shows.
#include "settings/msettings.h"
#include "settings/msettingschange.h"
#include "settingsentries.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QtTest>

#include <functional>

using settingstest::entriesShowing;
using Change = MSettingsChange;

namespace
{

// Values in force of a softphone user logged in with account "acc1".
MSettingsValues baseValues()
{
    // Fields not set here keep the defaults of MSettingsValues. Each case changes only what it is
    // about, and entriesShowing builds the form from the same values, so every other field matches
    // on both sides.
    MSettingsValues v;
    v.config.pbxAddress.set("pbx.example.com");
    v.config.username.set("alice");
    v.config.password.set("old");
    v.config.account.set("acc1");
    v.config.sipProtocol.set("UDP");
    v.config.sipRegistrarAddress.set("sip.example.com");
    v.config.micDevice.set("Mic A");
    v.config.spkDevice.set("Out A");
    v.config.ringDevice.set("Out B");
    v.config.language.set(0);
    // The mode in force and the selected mode both start as softphone; cases that need a desk
    // phone change appMode, and one of them also changes selectedAppMode.
    v.appMode = MSETTINGS::AppModeSoftphone;
    v.selectedAppMode = MSETTINGS::AppModeSoftphone;
    // The proxy address is set so that the address cases can show whether it is kept or cleared.
    v.sipProxyAddress = "proxy.example.com";
    return v;
}

// Signals are turned into short names in the order they are to be emitted, so a row can list its
// expected signals as strings and a failed compare shows readable names; a value the switch does
// not list adds no name.
QStringList signalNames(const QVector<Change::Signal> &signalList)
{
    QStringList names;
    for (Change::Signal s : signalList) {
        switch (s) {
        case Change::Signal::AudioDeviceChanged:
            names << "audio";
            break;
        case Change::Signal::MctiServicesChanged:
            names << "services";
            break;
        case Change::Signal::UpdatesSettingsChanged:
            names << "updates";
            break;
        case Change::Signal::CdrSettingsChanged:
            names << "cdr";
            break;
        case Change::Signal::SipSettingsChanged:
            names << "sip";
            break;
        case Change::Signal::Copy2CallOn:
            names << "copy2call:on";
            break;
        case Change::Signal::Copy2CallOff:
            names << "copy2call:off";
            break;
        case Change::Signal::RestartRequested:
            names << "restart";
            break;
        }
    }
    return names;
}

// A row: how the values in force differ from the base, what the user
// changes on the form, and what must hold of the values taken over.
struct Case {
    // inForce runs on the base values before the form is built from them, so the form opens
    // showing those changed values and only enter edits the form.
    std::function<void(MSettingsValues &)> inForce;
    std::function<void(MSettingsEntries &)> enter;
    // next receives the values the change takes over and must return true; kAnyNext stands where a
    // row checks only the signals and the questions.
    std::function<bool(const MSettingsValues &)> next;
};

const auto kSame = [](MSettingsValues &) {};
const auto kAnyNext = [](const MSettingsValues &) { return true; };

// The agent is compared only when the change asks the AlreadyInUse question, and then it must come
// back unchanged in accountUserAgent.
void chooseAccount(MSettingsEntries &e, const QString &name, bool inUse, const QString &agent = QString())
{
    e.accountChosen = true;
    e.accountName = name;
    e.accountInUse = inUse;
    e.accountUserAgent = agent;
}

// The map is built anew on each call. Its keys must match the row names in fromEntries_data,
// because fromEntries looks a case up by that name.
QMap<QString, Case> cases()
{
    QMap<QString, Case> m;
    m["nothing"] = {kSame, [](MSettingsEntries &) {}, kAnyNext};
    m["popup"] = {kSame, [](MSettingsEntries &e) { e.popupCall = false; },
                  [](const MSettingsValues &v) { return !v.popupCall; }};
    m["copy to call on"] = {kSame, [](MSettingsEntries &e) { e.copyToCall = true; },
                            [](const MSettingsValues &v) { return v.copyToCall; }};
    // The copy-to-call setting starts out on, so that turning it off on the form is a change; the
    // expected signals are then "services" followed by "copy2call:off".
    m["copy to call off"] = {[](MSettingsValues &v) { v.copyToCall = true; },
                             [](MSettingsEntries &e) { e.copyToCall = false; },
                             [](const MSettingsValues &v) { return !v.copyToCall; }};
    m["update timer off"] = {kSame, [](MSettingsEntries &e) { e.checkUpdatesTimeoutMins = -1; },
                             [](const MSettingsValues &v) { return v.checkUpdatesTimeoutMins == -1; }};
    m["updates at start"] = {kSame, [](MSettingsEntries &e) { e.checkUpdatesAtStartup = false; },
                             [](const MSettingsValues &v) { return !v.checkUpdatesAtStartup; }};
    m["cdr days"] = {kSame, [](MSettingsEntries &e) { e.maxCdrViewDays = 5; },
                     [](const MSettingsValues &v) { return v.maxCdrViewDays == 5; }};
    m["local registrar"] = {kSame, [](MSettingsEntries &e) { e.useLocalSipRegistrar = true; },
                            [](const MSettingsValues &v) { return v.useLocalSipRegistrar; }};
    // In softphone mode a new registrar address is taken, and the one in force moves to previous.
    // The row expects only the "sip" signal and no restart question.
    m["registrar, softphone"] = {kSame, [](MSettingsEntries &e) { e.sipRegistrarAddress = "10.0.0.5"; },
                                 [](const MSettingsValues &v) {
                                     return v.config.sipRegistrarAddress.value == "10.0.0.5" &&
                                            v.config.sipRegistrarAddress.previous == "sip.example.com";
                                 }};
    // With a desk phone in force, the registrar typed on the form is not taken: the value stays
    // "sip.example.com" and no signal is emitted.
    m["registrar, desk phone"] = {
        [](MSettingsValues &v) { v.appMode = MSETTINGS::AppModeDeskPhone; },
        [](MSettingsEntries &e) { e.sipRegistrarAddress = "10.0.0.5"; },
        [](const MSettingsValues &v) { return v.config.sipRegistrarAddress.value == "sip.example.com"; }};
    m["ring device"] = {kSame, [](MSettingsEntries &e) { e.ringDevice = "Out A"; },
                        [](const MSettingsValues &v) { return v.config.ringDevice.value == "Out A"; }};
    // The form has cleared all three device names, but audioDevicesListed is false, so the devices
    // in force are kept and no "audio" signal is emitted.
    m["devices not listed"] = {kSame,
                               [](MSettingsEntries &e) {
                                   e.audioDevicesListed = false;
                                   e.micDevice.clear();
                                   e.spkDevice.clear();
                                   e.ringDevice.clear();
                               },
                               [](const MSettingsValues &v) { return v.config.micDevice.value == "Mic A"; }};
    // Choosing an account that is in use gives the "sip" signal and the AlreadyInUse question. The
    // unused account in softphone mode below asks nothing, and in desk phone mode it asks
    // NotInUse.
    m["account in use, softphone"] = {kSame, [](MSettingsEntries &e) { chooseAccount(e, "acc2", true, "Desk 9"); },
                                      [](const MSettingsValues &v) { return v.config.account.value == "acc2"; }};
    m["account unused, softphone"] = {kSame, [](MSettingsEntries &e) { chooseAccount(e, "acc2", false); },
                                      [](const MSettingsValues &v) { return v.config.account.value == "acc2"; }};
    m["account unused, desk phone"] = {[](MSettingsValues &v) {
                                           v.appMode = MSETTINGS::AppModeDeskPhone;
                                           v.selectedAppMode = MSETTINGS::AppModeDeskPhone;
                                       },
                                       [](MSettingsEntries &e) { chooseAccount(e, "acc2", false); },
                                       [](const MSettingsValues &v) { return v.config.account.value == "acc2"; }};
    // Choosing the account that is already in force is no change: no signal and no question.
    m["account in force chosen"] = {kSame, [](MSettingsEntries &e) { chooseAccount(e, "acc1", true, "Desk 1"); },
                                    kAnyNext};
    // A new user name clears the account and asks for a Softphone restart. A new password keeps
    // the account, and typing the password in force again changes nothing.
    m["user"] = {
        kSame, [](MSettingsEntries &e) { e.username = "bob"; },
        [](const MSettingsValues &v) { return v.config.username.value == "bob" && v.config.account.value.isEmpty(); }};
    m["password"] = {
        kSame, [](MSettingsEntries &e) { e.password = "new"; },
        [](const MSettingsValues &v) { return v.config.password.value == "new" && v.config.account.value == "acc1"; }};
    m["same password again"] = {kSame, [](MSettingsEntries &e) { e.password = "old"; }, kAnyNext};
    m["transport"] = {kSame, [](MSettingsEntries &e) { e.sipProtocol = "TLS"; },
                      [](const MSettingsValues &v) { return v.config.sipProtocol.value == "TLS"; }};
    // Popup alone would emit "services". Combined with a language change, the expected list holds
    // only "restart", with the ModeLanguage question, and both new values are still taken over.
    m["language and popup"] = {kSame,
                               [](MSettingsEntries &e) {
                                   e.language = 2;
                                   e.popupCall = false;
                               },
                               [](const MSettingsValues &v) {
                                   return v.config.language.value == 2 && !v.popupCall &&
                                          v.config.account.value == "acc1";
                               }};
    // A mode change together with a chosen account expects selectedAppMode 0 and an empty account:
    // the chosen account is not taken, and only "restart" is emitted.
    m["mode with an account chosen"] = {
        kSame,
        [](MSettingsEntries &e) {
            e.appMode = MSETTINGS::AppModeCtiOnly;
            chooseAccount(e, "acc2", true, "Desk 9");
        },
        [](const MSettingsValues &v) { return v.selectedAppMode == 0 && v.config.account.value.isEmpty(); }};
    m["address: registrar follows"] = {[](MSettingsValues &v) { v.appMode = MSETTINGS::AppModeDeskPhone; },
                                       [](MSettingsEntries &e) { e.pbxAddress = "10.2.2.2:5039"; },
                                       [](const MSettingsValues &v) {
                                           return v.config.sipRegistrarAddress.value == "10.2.2.2" &&
                                                  v.sipProxyAddress.isEmpty();
                                       }};
    // A registrar typed together with the new address wins over the address, and the proxy address
    // is kept.
    m["address with registrar typed"] = {kSame,
                                         [](MSettingsEntries &e) {
                                             e.pbxAddress = "10.2.2.2";
                                             e.sipRegistrarAddress = "10.3.3.3";
                                         },
                                         [](const MSettingsValues &v) {
                                             return v.config.sipRegistrarAddress.value == "10.3.3.3" &&
                                                    v.sipProxyAddress == "proxy.example.com";
                                         }};
    // On a first run with no mode yet (-1), whose registrar equals the PBX address, a new address
    // moves the registrar with it, clears firstRun, keeps the account and emits only "sip",
    // without a restart.
    m["first run: address"] = {[](MSettingsValues &v) {
                                   v.firstRun = true;
                                   v.sipProxyAddress.clear();
                                   v.config.sipRegistrarAddress.set("pbx.example.com");
                                   v.appMode = -1;
                               },
                               [](MSettingsEntries &e) { e.pbxAddress = "pbx.first.example"; },
                               [](const MSettingsValues &v) {
                                   return !v.firstRun && v.config.pbxAddress.value == "pbx.first.example" &&
                                          v.config.sipRegistrarAddress.value == "pbx.first.example" &&
                                          v.config.account.value == "acc1";
                               }};
    // A first run with nothing entered keeps firstRun set and emits nothing.
    m["first run: nothing"] = {[](MSettingsValues &v) { v.firstRun = true; }, [](MSettingsEntries &) {},
                               [](const MSettingsValues &v) { return v.firstRun; }};
    return m;
}

} // namespace

class TestMSettingsChange : public QObject
{
    Q_OBJECT

private slots:
    void fromEntries_data();
    void fromEntries();
    void untouchedFormKeepsEveryValue();
};

// name is the key into cases(), and signalList holds the expected names in order. The two
// questions travel as ints, so no enum has to be registered with the test data.
void TestMSettingsChange::fromEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("signalList");
    QTest::addColumn<int>("restartQuestion");
    QTest::addColumn<int>("accountQuestion");

    using R = Change::RestartQuestion;
    using A = Change::AccountQuestion;
    // Both questions default to None, so most rows list only a name and the signals.
    auto row = [](const char *name, const QStringList &s, R r = R::None, A a = A::None) {
        QTest::newRow(name) << QString(name) << s << int(r) << int(a);
    };
    row("nothing", {});
    row("popup", {"services"});
    row("copy to call on", {"services", "copy2call:on"});
    row("copy to call off", {"services", "copy2call:off"});
    row("update timer off", {"updates"});
    row("updates at start", {"updates"});
    row("cdr days", {"cdr"});
    row("local registrar", {"sip"});
    row("registrar, softphone", {"sip"});
    row("registrar, desk phone", {});
    row("ring device", {"audio"});
    row("devices not listed", {});
    row("account in use, softphone", {"sip"}, R::None, A::AlreadyInUse);
    row("account unused, softphone", {"sip"});
    row("account unused, desk phone", {"sip"}, R::None, A::NotInUse);
    row("account in force chosen", {});
    row("user", {"restart"}, R::Softphone);
    row("password", {"restart"}, R::Softphone);
    row("same password again", {});
    row("transport", {"restart"}, R::Softphone);
    row("language and popup", {"restart"}, R::ModeLanguage);
    row("mode with an account chosen", {"restart"}, R::ModeLanguage);
    row("address: registrar follows", {"restart"}, R::Softphone);
    row("address with registrar typed", {"restart"}, R::Softphone);
    row("first run: address", {"sip"});
    row("first run: nothing", {});
}

void TestMSettingsChange::fromEntries()
{
    QFETCH(QString, name);
    QFETCH(QStringList, signalList);
    QFETCH(int, restartQuestion);
    QFETCH(int, accountQuestion);
    // value() on an unknown name yields a default Case whose functions are empty, so c.enter is
    // checked before any of them is called.
    const Case c = cases().value(name);
    QVERIFY2(c.enter, "no such case");

    MSettingsValues inForce = baseValues();
    c.inForce(inForce);
    // entriesShowing gives the form as it opens on the values in force, so only what enter changes
    // differs from them.
    MSettingsEntries entered = entriesShowing(inForce);
    c.enter(entered);

    const Change change = Change::fromEntries(inForce, entered);
    QCOMPARE(signalNames(change.signalsToEmit), signalList);
    // The restart flag must be set exactly when "restart" is among the signals.
    QCOMPARE(change.restart, signalList.contains("restart"));
    QCOMPARE(int(change.restartQuestion), restartQuestion);
    QCOMPARE(int(change.accountQuestion), accountQuestion);
    if (change.accountQuestion == Change::AccountQuestion::AlreadyInUse)
        QCOMPARE(change.accountUserAgent, entered.accountUserAgent);
    // next is the set of values the change would put in force; the case's predicate judges it.
    QVERIFY(c.next(change.next));
}

// OK on a form that shows the values in force takes nothing and announces nothing.
void TestMSettingsChange::untouchedFormKeepsEveryValue()
{
    // Every mode from -1 to 2 is tried, -1 being the value a first run starts with in the cases
    // above.
    for (int mode : {-1, 0, 1, 2}) {
        MSettingsValues inForce = baseValues();
        inForce.appMode = mode;
        // On an untouched form no signal is expected, and the values taken over must match those
        // in force, including the account's previous value.
        const Change change = Change::fromEntries(inForce, entriesShowing(inForce));
        QVERIFY(change.signalsToEmit.isEmpty());
        const MctiConfig &a = change.next.config;
        const MctiConfig &b = inForce.config;
        QCOMPARE(a.pbxAddress.value, b.pbxAddress.value);
        QCOMPARE(a.account.value, b.account.value);
        QCOMPARE(a.account.previous, b.account.previous);
        QCOMPARE(a.sipRegistrarAddress.value, b.sipRegistrarAddress.value);
        QCOMPARE(change.next.sipProxyAddress, inForce.sipProxyAddress);
        QCOMPARE(change.next.popupCall, inForce.popupCall);
    }
}

// The OpenSSL state and the isolated environment are set up before the application object exists,
// and the strict message handler is installed after it.
int main(int argc, char *argv[])
{
    OpenSslState::initForProcess();
    testsupport::setUpIsolatedEnvironment();
    QCoreApplication app(argc, argv);
    testsupport::installStrictMessageHandler();
    TestMSettingsChange tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int rc = QTest::qExec(&tc, argc, argv);
    // A failed test run returns its own code; otherwise the process still fails with 1 if any
    // connection warning was counted during the run.
    return rc != 0 ? rc : (testsupport::connectionWarningCount() ? 1 : 0);
}

#include "tst_msettingschange.moc"
