// The settings store without any widget: it runs under a QCoreApplication.
#include "framework/simpleobfuscator.h"
#include "scopedenv.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"
#include "settingsentries.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <sys/stat.h>

using settingstest::entriesShowing;

namespace
{

// The persisted values as the getters give them, one line each.
QStringList snapshot(MSettingsStore &s)
{
    int mic = 0;
    int spk = 0;
    s.getAudioVolumes(mic, spk);
    const QPoint pos = s.getSavedPosition();
    QStringList lines;
    lines << "address " + s.getMAddress() << "user " + s.getMUsername() << "password " + s.getMPassword()
          << "registrar " + s.getSipRegistrarAddress() << "account " + s.getSelectedAccount()
          << QStringLiteral("mode %1").arg(int(s.getSelectedAppMode()))
          << QStringLiteral("language %1").arg(s.getLanguageId())
          << QStringLiteral("cdrFilter %1").arg(int(s.getCdrFilterValue()))
          << QStringLiteral("startMinimized %1").arg(s.isStartMinimizedSet())
          << QStringLiteral("outlook %1").arg(s.isOutlookImportRequested())
          << QStringLiteral("updatesAtStart %1").arg(s.isCheckUpdatesAtStartupEnabled())
          << QStringLiteral("updateMinutes %1").arg(s.checkUpdatesTimeoutMinutes())
          << QStringLiteral("popup %1").arg(s.isPopupCallEnabled())
          << QStringLiteral("exten %1").arg(s.isExtenActionsEnabled())
          << QStringLiteral("outbound %1").arg(s.isOutboundActionsEnabled())
          << QStringLiteral("c2c %1").arg(s.isC2cActionsEnabled())
          << QStringLiteral("copyToCall %1").arg(s.isCopyToCallEnabled())
          << QStringLiteral("cdrDays %1").arg(s.getMaxCdrViewDays())
          << QStringLiteral("impaired %1").arg(s.isVisuallyImpaired())
          << QStringLiteral("tones %1").arg(s.isPlayTonesEnabled()) << QStringLiteral("slim %1").arg(s.isSlimMode())
          << QStringLiteral("keypad %1").arg(s.isKeyPadVisible())
          << QStringLiteral("volumes %1").arg(s.isVolumesFrameVisible())
          << QStringLiteral("qcalls %1").arg(s.isQCallsCountVisible())
          << QStringLiteral("funcButtons %1").arg(s.isFuncButtonsFrameVisible())
          << QStringLiteral("geometry %1,%2 %3x%4")
                 .arg(pos.x())
                 .arg(pos.y())
                 .arg(s.getSavedWidth())
                 .arg(s.getSavedHeigth())
          << QStringLiteral("locked %1").arg(s.isLayoutLocked())
          << QStringLiteral("favourite 201 %1").arg(s.isContactFavourite("201"))
          << QStringLiteral("audio %1/%2").arg(mic).arg(spk)
          << QStringLiteral("events 0:%1 2:%2").arg(s.isActionRequested(0)).arg(s.isActionRequested(2))
          << QStringLiteral("report %1 %2").arg(int(s.getLastReportPeriod())).arg(s.getLastReportFileName());
    QStringList answered;
    for (int t : s.getAnswCallsTimeThresholdList())
        answered << QString::number(t);
    lines << "answered " + answered.join(',');
    return lines;
}

// A setter and what a getter shows after it.
struct SetterCase {
    std::function<void(MSettingsStore &)> set;
    std::function<bool(MSettingsStore &)> shows;
};

QMap<QString, SetterCase> setterCases()
{
    QMap<QString, SetterCase> m;
    m["savePos"] = {[](MSettingsStore &s) { s.savePos(7, 9); },
                    [](MSettingsStore &s) { return s.getSavedPosition() == QPoint(7, 9); }};
    m["saveDimension"] = {[](MSettingsStore &s) { s.saveDimension(640, 480); },
                          [](MSettingsStore &s) { return s.getSavedWidth() == 640 && s.getSavedHeigth() == 480; }};
    m["setSlimMode"] = {[](MSettingsStore &s) { s.setSlimMode(true); },
                        [](MSettingsStore &s) { return s.isSlimMode(); }};
    m["setKeyPadVisible"] = {[](MSettingsStore &s) { s.setKeyPadVisible(false); },
                             [](MSettingsStore &s) { return !s.isKeyPadVisible(); }};
    m["setVisuallyImpaired"] = {[](MSettingsStore &s) { s.setVisuallyImpaired(true); },
                                [](MSettingsStore &s) { return s.isVisuallyImpaired(); }};
    m["setCdrFilterValue"] = {[](MSettingsStore &s) { s.setCdrFilterValue(MctiConfig::MCdrFilterFlags(0x7FF)); },
                              [](MSettingsStore &s) { return int(s.getCdrFilterValue()) == 1023; }};
    m["setCtiUsername"] = {[](MSettingsStore &s) { s.setCtiUsername("bob"); },
                           [](MSettingsStore &s) { return s.getMUsername() == "bob"; }};
    m["setPauseSettingsEnabled"] = {[](MSettingsStore &s) { s.setPauseSettingsEnabled(true); },
                                    [](MSettingsStore &s) { return s.isPauseSettingsEnabled(); }};
    m["addFavourites"] = {[](MSettingsStore &s) { s.addFavourites("201"); },
                          [](MSettingsStore &s) { return s.isContactFavourite("201"); }};
    m["saveLayoutsLock"] = {[](MSettingsStore &s) { s.saveLayoutsLock(true); },
                            [](MSettingsStore &s) { return s.isLayoutLocked(); }};
    m["saveAudioVolumes"] = {[](MSettingsStore &s) { s.saveAudioVolumes(150, -3); },
                             [](MSettingsStore &s) {
                                 int mic = 0, spk = 0;
                                 s.getAudioVolumes(mic, spk);
                                 return mic == 100 && spk == 0;
                             }};
    m["setSelectedAccount"] = {[](MSettingsStore &s) { s.setSelectedAccount("acc9"); },
                               [](MSettingsStore &s) { return s.getSelectedAccount() == "acc9"; }};
    m["setActions"] = {[](MSettingsStore &s) {
                           MctiActionMap map;
                           MctiActions::insert(map, MctiActions::make(1, 0, "http://x"));
                           s.setActions(map);
                       },
                       [](MSettingsStore &s) { return s.isActionRequested(1); }};
    m["updateAppMode"] = {[](MSettingsStore &s) { s.updateAppMode(MSETTINGS::AppModeDeskPhone); },
                          [](MSettingsStore &s) {
                              return s.appliedAppMode() == 1 && s.getSelectedAppMode() == MSETTINGS::AppModeDeskPhone;
                          }};
    m["setMPhoneSipSettings"] = {[](MSettingsStore &s) { s.setMPhoneSipSettings("UDP", "10.1.1.1", 5070, "", 0); },
                                 [](MSettingsStore &s) { return s.getSipRegistrarAddress() == "10.1.1.1:5070"; }};
    return m;
}

} // namespace

class TestMSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runsWithoutWidgets();
    void defaultsWithoutFile();
    void roundTrip();
    void seedsGivenStartupValues();
    void startValuesStandOverTheFile();
    void settersAnnounceChange_data();
    void settersAnnounceChange();
    void applyChangeSavesAndAnnouncesInOrder();
    void restartChangeAnnouncesOnlyRestart();
    void restartChangeNotTakenUnsaved();
    void failedSaveReportedOncePerRun();
    void favouritesHeldAreThoseSaved_data();
    void favouritesHeldAreThoseSaved();
    void invalidSipAddressFromPbxKept();
    void sipAddressesFromPbx_data();
    void sipAddressesFromPbx();
    void serializedVariantReadsAsDefault();
    void savedGeometryBounded_data();
    void savedGeometryBounded();
    void garbageFileIsNoWriteFailure();
    void actionsKeptAsStored();
    void singleByteTextIsRead_data();
    void singleByteTextIsRead();
    void unreadableFileGivesWayToStartValues_data();
    void unreadableFileGivesWayToStartValues();
    void lockedFileStaysAsItIs_data();
    void lockedFileStaysAsItIs();

private:
    void writeIni(const QByteArray &text)
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text), qint64(text.size()));
    }
    QString iniPath() const { return MSETTINGS::getSettingsConfigFile(); }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestMSettingsStore::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    MSETTINGS::setSettingsDirPath(dir->path());
}

void TestMSettingsStore::cleanup()
{
    dir.reset();
}

void TestMSettingsStore::runsWithoutWidgets()
{
    QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
    MSettingsStore store{MctiConfig()};
    store.init();
    QVERIFY(!store.inherits("QWidget"));
}

void TestMSettingsStore::defaultsWithoutFile()
{
    MSettingsStore store{MctiConfig()};
    QSignalSpy copy(&store, &MSettingsStore::sigCopy2CallToggled);
    store.init();
    QVERIFY(store.isFirstRun());
    QVERIFY(!QFile::exists(iniPath())); // nothing was given to seed
    QCOMPARE(copy.size(), 1);
    QCOMPARE(copy.first().first().toBool(), false);

    QCOMPARE(store.getSelectedAppMode(), MSETTINGS::AppModeCtiOnly);
    QCOMPARE(store.appliedAppMode(), -1);
    QCOMPARE(store.getLanguageId(), 0);
    QVERIFY(store.isPopupCallEnabled());
    QVERIFY(store.isCheckUpdatesAtStartupEnabled());
    QCOMPARE(store.checkUpdatesTimeoutMinutes(), 60);
    QCOMPARE(store.getMaxCdrViewDays(), 30);
    QVERIFY(!store.isCopyToCallEnabled());
    QVERIFY(!store.isStartMinimizedSet());
    QCOMPARE(store.getSavedPosition(), QPoint(200, 100));
    QCOMPARE(store.getSavedWidth(), 508);
    QCOMPARE(store.getSavedHeigth(), 604);
    QVERIFY(store.isKeyPadVisible() && store.isVolumesFrameVisible() && store.isFuncButtonsFrameVisible());
    QVERIFY(!store.isSlimMode() && !store.isQCallsCountVisible() && !store.isLayoutLocked());
    QCOMPARE(store.getClientApiServerLocalPort(), quint16(5039));
    QCOMPARE(store.getChatKeepAliveSendIntervalSecs(), 120);
    QVERIFY(store.getAnswCallsTimeThresholdList().isEmpty());
    QCOMPARE(store.rapidCallModifier(), QString("CTRL"));
    QCOMPARE(store.rapidCallKey(), QString("1"));
}

// Every persisted value reaches the file and comes back from it unchanged.
void TestMSettingsStore::roundTrip()
{
    QStringList written;
    {
        MSettingsStore store{MctiConfig()};
        store.init();

        // What the settings form takes over on the first run.
        MSettingsEntries entered = entriesShowing(store.valuesInForce());
        entered.pbxAddress = "pbx.example.com";
        entered.username = "alice";
        entered.password = "pä$$=;\\word";
        entered.language = 2;
        entered.appMode = MSETTINGS::AppModeDeskPhone;
        entered.popupCall = false;
        entered.startMinimized = true;
        entered.checkUpdatesTimeoutMins = -1;
        entered.maxCdrViewDays = 7;
        const MSettingsChange change = MSettingsChange::fromEntries(store.valuesInForce(), entered);
        QVERIFY(!change.restart);
        store.applyChange(change);

        store.setSelectedAccount("acc2");
        store.setCdrFilterValue(MctiConfig::MCdrFilterFlags(5));
        store.savePos(10, 20);
        store.saveDimension(800, 600);
        store.setSlimMode(true);
        store.setKeyPadVisible(false);
        store.setQCallsCountVisible(true);
        store.setPlayTonesEnabled(true);
        store.addFavourites("201");
        store.saveLayoutsLock(true);
        store.saveAudioVolumes(40, 60);
        store.saveReportParameters(CTILIB::PeriodThisWeek, {30, 10}, {5}, "report.csv");
        MctiActionMap actions;
        MctiActions::insert(actions, MctiActions::make(2, 1, "/usr/bin/log <uid>"));
        store.setActions(actions);
        store.saveParameters();
        written = snapshot(store);
        QVERIFY(!store.isFirstRun());
    }

    const QSettings file(iniPath(), QSettings::IniFormat);
    QVERIFY(!file.value("CTI/password").toString().contains("word")); // scrambled on disk

    MSettingsStore again{MctiConfig()};
    again.init();
    QVERIFY(!again.isFirstRun());
    QCOMPARE(snapshot(again), written);
    QCOMPARE(again.getMPassword(), QString("pä$$=;\\word"));
    QCOMPARE(again.getSelectedAppMode(), MSETTINGS::AppModeDeskPhone);
    QCOMPARE(again.getLanguageId(), 2);
    QVERIFY(!again.isPopupCallEnabled());
    QCOMPARE(again.checkUpdatesTimeoutMinutes(), -1);
    QCOMPARE(again.getAnswCallsTimeThresholdList(), QList<int>({30, 10}));
}

void TestMSettingsStore::seedsGivenStartupValues()
{
    MctiConfig config;
    config.pbxAddress.set("10.0.0.1");
    config.account.set("acc1");
    MSettingsStore store(config);
    QSettings file(iniPath(), QSettings::IniFormat);
    QCOMPARE(file.value("CTI/Maddress").toString(), QString("10.0.0.1"));
    QCOMPARE(file.value("CTI/account").toString(), QString("acc1"));
    QVERIFY(!file.contains("CTI/user"));
    QCOMPARE(QFile::permissions(iniPath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
}

// The start-up values given stand over the file's, whose other values are
// read as it holds them.
void TestMSettingsStore::startValuesStandOverTheFile()
{
    writeIni("[CTI]\nMaddress=10.9.9.9\nuser=other\nAppMode=2\naccount=201\n[GUI]\nslimMode=1\n");
    MctiConfig config;
    config.pbxAddress.set("10.0.0.1");
    config.username.set("demo");
    MSettingsStore store(config);
    store.init();
    QCOMPARE(store.getMAddress(), QString("10.0.0.1"));
    QCOMPARE(store.getMUsername(), QString("demo"));
    QCOMPARE(store.getSelectedAppMode(), MSETTINGS::AppModeSoftphone);
    QCOMPARE(store.getSelectedAccount(), QString("201"));
    QVERIFY(store.isSlimMode());
}

void TestMSettingsStore::settersAnnounceChange_data()
{
    QTest::addColumn<QString>("setter");
    for (const QString &name : setterCases().keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestMSettingsStore::settersAnnounceChange()
{
    QFETCH(QString, setter);
    const SetterCase c = setterCases().value(setter);
    MSettingsStore store{MctiConfig()};
    store.init();
    QSignalSpy changed(&store, &MSettingsStore::changed);
    c.set(store);
    QVERIFY(changed.size() >= 1);
    QVERIFY(c.shows(store));
}

void TestMSettingsStore::applyChangeSavesAndAnnouncesInOrder()
{
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[CTI]\nMaddress=pbx.example.com\nuser=alice\nAppMode=2\nmicdevice=Mic A\n");
    f.close();
    MSettingsStore store{MctiConfig()};
    store.init();
    store.updateAppMode(MSETTINGS::AppModeSoftphone);

    QStringList order;
    connect(&store, &MSettingsStore::sigAudioDeviceChanged, this, [&] { order << "audio"; });
    connect(&store, &MSettingsStore::sigMctiServicesChanged, this, [&] { order << "services"; });
    connect(&store, &MSettingsStore::sigCdrSettingsChanged, this, [&] { order << "cdr"; });
    connect(&store, &MSettingsStore::sigCopy2CallToggled, this, [&](bool on) { order << QString("copy:%1").arg(on); });
    connect(&store, &MSettingsStore::changed, this, [&] {
        // The receivers read the new values: the file is written first.
        if (order.isEmpty())
            order << "changed:" + QSettings(iniPath(), QSettings::IniFormat).value("CTI/micdevice").toString();
    });

    MSettingsEntries entered = entriesShowing(store.valuesInForce());
    entered.micDevice = "Mic B";
    entered.copyToCall = true;
    entered.maxCdrViewDays = 3;
    store.applyChange(MSettingsChange::fromEntries(store.valuesInForce(), entered));

    QCOMPARE(order, QStringList({"changed:Mic B", "audio", "services", "cdr", "copy:1"}));
    QCOMPARE(store.getConfig().micDevice.value, QString("Mic B"));
    QVERIFY(store.isCopyToCallEnabled());
    QCOMPARE(store.getMaxCdrViewDays(), 3);
}

void TestMSettingsStore::restartChangeAnnouncesOnlyRestart()
{
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[CTI]\nMaddress=pbx.example.com\nuser=alice\naccount=acc1\n");
    f.close();
    MSettingsStore store{MctiConfig()};
    store.init();
    QSignalSpy restart(&store, &MSettingsStore::sigRestartRequested);
    QSignalSpy services(&store, &MSettingsStore::sigMctiServicesChanged);

    MSettingsEntries entered = entriesShowing(store.valuesInForce());
    entered.username = "bob";
    entered.popupCall = false;
    store.applyChange(MSettingsChange::fromEntries(store.valuesInForce(), entered));

    QCOMPARE(restart.size(), 1);
    QCOMPARE(restart.first().first().toBool(), true);
    QCOMPARE(services.size(), 0);
    const QSettings file(iniPath(), QSettings::IniFormat);
    QCOMPARE(file.value("CTI/user").toString(), QString("bob"));
    QCOMPARE(file.value("CTI/PopupCall").toString(), QString("0"));
    QCOMPARE(file.value("CTI/account").toString(), QString()); // the account went with the old user
}

// A restart reads the file again: a change that needs one is not taken when
// the file cannot keep it, nor written by a later save that succeeds.
void TestMSettingsStore::restartChangeNotTakenUnsaved()
{
    writeIni("[CTI]\nMaddress=pbx.example.com\nuser=alice\n");
    MSettingsStore store{MctiConfig()};
    store.init();
    QVERIFY(QFile::rename(iniPath(), iniPath() + ".kept"));
    QVERIFY(QDir(dir->path()).mkdir("mcti.ini"));
    QSignalSpy restart(&store, &MSettingsStore::sigRestartRequested);
    QSignalSpy failed(&store, &MSettingsStore::saveFailed);
    QSignalSpy changed(&store, &MSettingsStore::changed);

    MSettingsEntries entered = entriesShowing(store.valuesInForce());
    entered.username = "bob";
    entered.popupCall = false;
    QVERIFY(!store.applyChange(MSettingsChange::fromEntries(store.valuesInForce(), entered)));
    QCOMPARE(restart.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(failed.size(), 0); // the form tells it
    QCOMPARE(store.getMUsername(), QString("alice"));
    QVERIFY(store.isPopupCallEnabled());

    QVERIFY(QDir(dir->path()).rmdir("mcti.ini"));
    QVERIFY(QFile::rename(iniPath() + ".kept", iniPath()));
    store.saveLayoutsLock(true); // a write of other keys
    MSettingsStore again{MctiConfig()};
    again.init();
    QVERIFY(again.isLayoutLocked());
    QCOMPARE(again.getMUsername(), QString("alice"));
    QVERIFY(again.isPopupCallEnabled());
}

void TestMSettingsStore::failedSaveReportedOncePerRun()
{
    using Failure = MSettingsStore::SaveFailure;
    MSettingsStore store{MctiConfig()};
    store.init();
    // A directory stands where the file should be: nothing can be written.
    QVERIFY(QDir(dir->path()).mkdir("mcti.ini"));
    QSignalSpy failed(&store, &MSettingsStore::saveFailed);
    store.saveParameters();
    store.saveParameters();
    store.saveLayoutsLock(true);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), iniPath());
    // A change of the favourites lost is a kind of its own: reported too, once.
    QVERIFY(!store.addFavourites("201"));
    QVERIFY(!store.removeFavourites("202"));
    QCOMPARE(failed.size(), 2);
    QCOMPARE(store.takeSaveFailures(), (QList<Failure>{Failure::Settings, Failure::Favourites}));
    QVERIFY(store.takeSaveFailures().isEmpty());

    // Once a kind was reported, it is not again in the store's life, even
    // after a write that succeeded.
    QVERIFY(QDir(dir->path()).rmdir("mcti.ini"));
    store.saveParameters();
    QVERIFY(QFile::exists(iniPath()));
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(QDir(dir->path()).mkdir("mcti.ini"));
    store.saveParameters();
    QVERIFY(!store.addFavourites("203"));
    QCOMPARE(failed.size(), 2);
    QVERIFY(store.takeSaveFailures().isEmpty());
}

void TestMSettingsStore::favouritesHeldAreThoseSaved_data()
{
    QTest::addColumn<bool>("adding");   // else removing
    QTest::addColumn<bool>("writable"); // the file can be written
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("favourites");
    QTest::newRow("added, saved") << true << true << true << QStringList{"E202", "E203"};
    QTest::newRow("removed, saved") << false << true << true << QStringList{};
    QTest::newRow("added, not saved") << true << false << false << QStringList{"E202"};
    QTest::newRow("removed, not saved") << false << false << false << QStringList{"E202"};
}

// The favourites held are those the file holds, also once a change the file
// did not take has been followed by a write that succeeded.
void TestMSettingsStore::favouritesHeldAreThoseSaved()
{
    QFETCH(bool, adding);
    QFETCH(bool, writable);
    QFETCH(bool, kept);
    QFETCH(QStringList, favourites);
    writeIni("[FAVOURITES]\n1\\contact=E202\n");
    MSettingsStore store{MctiConfig()};
    store.init();
    if (!writable) {
        QVERIFY(QFile::rename(iniPath(), iniPath() + ".kept"));
        QVERIFY(QDir(dir->path()).mkdir("mcti.ini"));
    }
    QCOMPARE(adding ? store.addFavourites("E203") : store.removeFavourites("E202"), kept);
    const auto held = [](const MSettingsStore &s) {
        QStringList found;
        for (const QString &contact : QStringList{"E202", "E203"}) {
            if (s.isContactFavourite(contact))
                found << contact;
        }
        return found;
    };
    QCOMPARE(held(store), favourites);

    // The file back, then a write that succeeds: the next start finds the same.
    if (!writable) {
        QVERIFY(QDir(dir->path()).rmdir("mcti.ini"));
        QVERIFY(QFile::rename(iniPath() + ".kept", iniPath()));
    }
    store.saveParameters();
    QCOMPARE(store.takeSaveFailures().size(), writable ? 0 : 1);
    MSettingsStore again{MctiConfig()};
    again.init();
    QCOMPARE(held(again), favourites);
}

void TestMSettingsStore::invalidSipAddressFromPbxKept()
{
    MSettingsStore store{MctiConfig()};
    store.init();
    store.setMPhoneSipSettings("UDP", "sip.example.com", 0, "proxy.example.com", 5080);
    QSignalSpy restored(&store, &MSettingsStore::valuesRestored);
    store.setMPhoneSipSettings("UDP", "bad host;rm -rf", 0, "also bad/", 0);
    QCOMPARE(store.getSipRegistrarAddress(), QString("sip.example.com"));
    QCOMPARE(store.valuesInForce().sipProxyAddress, QString("proxy.example.com:5080"));
    QCOMPARE(restored.size(), 1); // a form showing the values shows them again
}

void TestMSettingsStore::sipAddressesFromPbx_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("inForce"); // empty: refused, the old value stays
    QTest::newRow("name and port") << "pbx" << 5060 << "pbx:5060";
    QTest::newRow("localhost") << "localhost" << 0 << "localhost";
    QTest::newRow("ipv4") << "10.0.0.7" << 5061 << "10.0.0.7:5061";
    QTest::newRow("ipv6 gets brackets") << "fe80::1" << 5060 << "[fe80::1]:5060";
    QTest::newRow("bracketed ipv6") << "[::1]" << 0 << "[::1]";
    QTest::newRow("underscore name") << "sip_gw.local" << 0 << "sip_gw.local";
    QTest::newRow("blank inside") << "pbx host" << 0 << "";
    QTest::newRow("only blanks") << "   " << 0 << "";
    QTest::newRow("control character") << QString("pbx\x01") << 0 << "";
    QTest::newRow("line break") << QString("pbx\nVia: x") << 0 << "";
    QTest::newRow("port out of range") << "pbx:70000" << 0 << "";
    QTest::newRow("port zero") << "pbx:0" << 0 << "";
    QTest::newRow("empty port") << "pbx:" << 0 << "";
    QTest::newRow("bad ipv6") << "[zz::1]" << 0 << "";
}

void TestMSettingsStore::sipAddressesFromPbx()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, inForce);
    MSettingsStore store{MctiConfig()};
    store.init();
    store.setMPhoneSipSettings("UDP", "old.example.com", 0, "", 0);
    store.setMPhoneSipSettings("UDP", host, quint16(port), host, quint16(port));
    const QString expected = inForce.isEmpty() ? QString("old.example.com") : inForce;
    QCOMPARE(store.getSipRegistrarAddress(), expected);
    if (!inForce.isEmpty())
        QCOMPARE(store.valuesInForce().sipProxyAddress, inForce);
}

void TestMSettingsStore::serializedVariantReadsAsDefault()
{
    // A serialized list that claims 2^31-1 items: decoding it would abort.
    QByteArray bomb("@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)");
    writeIni("[CTI]\nuser=alice\nAppMode=" + bomb +
             "\nLanguage=\\x40Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
             "startMinimized=\"" +
             bomb + "\"\n[GUI]\nslimMode=1\n");
    MSettingsStore store{MctiConfig()};
    store.init();
    QCOMPARE(store.getMUsername(), QString("alice"));
    QCOMPARE(int(store.getSelectedAppMode()), 0);
    QCOMPARE(store.getLanguageId(), 0);
    QVERIFY(!store.isStartMinimizedSet());
    QVERIFY(store.isSlimMode());
    // The file keeps everything else and is no longer a trap for the next start.
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(!text.contains("Variant"));
    QVERIFY(text.contains("user=alice"));
    QCOMPARE(int(QFile::permissions(iniPath()) & 0x0077), 0);
    store.saveParameters();
    MSettingsStore again{MctiConfig()};
    again.init();
    QCOMPARE(again.getMUsername(), QString("alice"));
}

void TestMSettingsStore::savedGeometryBounded_data()
{
    QTest::addColumn<QByteArray>("gui");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("saved");
    const int far = MSettingsStore::kGeometryLimit;
    QTest::newRow("as saved") << QByteArray("x=-20\ny=30\nwidth=700\nheight=800") << QPoint(-20, 30) << QSize(700, 800)
                              << true;
    QTest::newRow("everything at the integer maximum")
        << QByteArray("x=2147483647\ny=2147483647\nwidth=2147483647\nheight=2147483647") << QPoint(far, far)
        << QSize(far, far) << true;
    QTest::newRow("place at the integer minimum, size just below the maximum")
        << QByteArray("x=-2147483648\ny=-2147483648\nwidth=2147483600\nheight=2147483600") << QPoint(-far, -far)
        << QSize(far, far) << true;
    QTest::newRow("a sane place, a size at the limit")
        << QByteArray("x=100\ny=60\nwidth=16777215\nheight=16777216") << QPoint(100, 60) << QSize(far, far) << true;
    QTest::newRow("beyond an int: not cut to its low bits")
        << QByteArray("x=4294967396\ny=-4294967396\nwidth=4294967896\nheight=600") << QPoint(far, -far)
        << QSize(far, 600) << true;
    QTest::newRow("beyond any integer: the first-start geometry")
        << QByteArray("x=99999999999999999999\ny=0\nwidth=500\nheight=600") << QPoint(200, 100) << QSize(508, 604)
        << false;
    QTest::newRow("no width: the first-start geometry")
        << QByteArray("x=2147483647\ny=0\nwidth=0\nheight=2147483647") << QPoint(200, 100) << QSize(508, 604) << false;
}

// A place or size that no window can have (a hand-edited or damaged file) is
// bounded as it is read: the window adds the two up.
void TestMSettingsStore::savedGeometryBounded()
{
    QFETCH(QByteArray, gui);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(bool, saved);
    writeIni("[CTI]\nuser=alice\n[GUI]\n" + gui + "\n");
    MSettingsStore store{MctiConfig()};
    store.init();
    QCOMPARE(store.getSavedPosition(), position);
    QCOMPARE(QSize(store.getSavedWidth(), store.getSavedHeigth()), size);
    QCOMPARE(store.hasSavedGeometry(), saved);
}

void TestMSettingsStore::garbageFileIsNoWriteFailure()
{
    // Text, but no settings: what reads is read, and a save writes it anew.
    writeIni(QByteArray("[[[=\xc3\xa9 garbage\n=\n[CTI\nuser\n") + QByteArray(300, '='));
    MSettingsStore store{MctiConfig()};
    store.init();
    QSignalSpy failed(&store, &MSettingsStore::saveFailed);
    store.addFavourites("205");
    store.saveParameters();
    QCOMPARE(failed.size(), 0);
    MSettingsStore again{MctiConfig()};
    again.init();
    QVERIFY(again.isContactFavourite("205"));
}

void TestMSettingsStore::actionsKeptAsStored()
{
    writeIni("[ACTIONS]\n1\\event=7\n1\\actionType=0\n1\\actionText=http://a/%N\n"
             "2\\event=1\n2\\actionType=5\n2\\actionText=/bin/x\n"
             "3\\event=abc\n3\\actionType=xyz\n3\\actionText=http://b\n");
    MSettingsStore store{MctiConfig()};
    store.init();
    QCOMPARE(store.actions().size(), 3);
    // Nothing the file held is lost by the next save.
    store.saveParameters();
    MSettingsStore again{MctiConfig()};
    again.init();
    QStringList seen;
    for (const MctiAction &a : again.actions())
        seen << QStringLiteral("%1/%2/%3").arg(a.event).arg(a.actionType).arg(a.actionText);
    seen.sort();
    QCOMPARE(seen, QStringList({"0/0/http://b", "1/5//bin/x", "7/0/http://a/%N"}));
    // A non-numeric event read as 0; the runtime finds only runnable events.
    QCOMPARE(again.getEventActions(7).size(), 1);
}

namespace
{
// A folder nothing can be made in, whoever runs the test (root included): one
// of the kernel's own.
const char *const kFolderTakingNothing = "/proc/self/fdinfo";

struct FileImage {
    bool exists = false;
    QByteArray bytes;
    int mode = -1;
    bool operator==(const FileImage &o) const { return exists == o.exists && bytes == o.bytes && mode == o.mode; }
};

FileImage imageOf(const QString &path)
{
    FileImage image;
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return image;
    image.exists = true;
    image.mode = int(st.st_mode & 07777);
    QFile f(path);
    if (S_ISREG(st.st_mode) && f.open(QIODevice::ReadOnly))
        image.bytes = f.readAll();
    return image;
}

// What the program could have left in the filesystem's root: files and
// folders named as its temporary ones.
QStringList programEntriesInRoot()
{
    return QDir::root().entryList({QStringLiteral("deskline-settings-*"), QStringLiteral("qddbh-*"),
                                   QCoreApplication::applicationName() + QStringLiteral("-*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

// The file as the next start reads it: this process's settings objects keep
// what they last read or wrote of a file by its path, so a copy of what is
// on disk is read at another path. `next` holds it.
void startAnewFrom(const QString &file, QTemporaryDir &next)
{
    QVERIFY(next.isValid());
    QVERIFY(QFile::copy(file, next.filePath(QStringLiteral("mcti.ini"))));
    MSETTINGS::setSettingsDirPath(next.path());
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(96);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}
} // namespace

void TestMSettingsStore::singleByteTextIsRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("actionText"); // of the one action, when the file holds one
    // Saved again during the session by an editor that puts a byte-order mark.
    QTest::addColumn<bool>("editedMeanwhile");
    // A file without a user holds no setting at all: the address and the
    // window's shape are the defaults too.
    const QByteArray address = "[CTI]\nMaddress=10.9.9.9\n";
    const QByteArray gui = "[GUI]\nslimMode=1\n";
    QTest::newRow("Latin-1 comment") << "; modificato da Niccol\xf2\n" + address + "user=demo\n" + gui << "demo"
                                     << QString() << QString() << false;
    QTest::newRow("Latin-1 value") << address + "user=Universit\xe0\naccount=Citt\xe0 alta\n" + gui
                                   << QString::fromUtf8("Universit\xc3\xa0") << QString::fromUtf8("Citt\xc3\xa0 alta")
                                   << QString() << false;
    // Its quotes are C1 codes in Latin-1: read as QSettings reads them.
    QTest::newRow("Windows-1252 quote") << address + "user=demo\naccount=Ufficio \x93Nord\x94\n" + gui << "demo"
                                        << QStringLiteral("Ufficio \u0093Nord\u0094") << QString() << false;
    QTest::newRow("Latin-1 program of an action")
        << address + "user=demo\n" + gui +
               "[ACTIONS]\n1\\event=0\n1\\actionType=1\n1\\actionText=/opt/Citt\xe0/crm <callernum>\n"
        << "demo" << QString() << QString::fromUtf8("/opt/Citt\xc3\xa0/crm <callernum>") << false;
    // With a byte-order mark the text is UTF-8.
    QTest::newRow("byte-order mark, then UTF-8")
        << "\xef\xbb\xbf; modificato da Niccol\xc3\xb2\n" + address +
               "user=Universit\xc3\xa0\naccount=Ufficio \xe2\x80\x9cNord\xe2\x80\x9d\n" + gui
        << QString::fromUtf8("Universit\xc3\xa0") << QString::fromUtf8("Ufficio \xe2\x80\x9cNord\xe2\x80\x9d")
        << QString() << false;
    // The same with a report's name, in a file of many keys (a long list of
    // favourites): QSettings reads such a file anew for each of its objects.
    const QByteArray marked = "\xef\xbb\xbf; modificato da Niccol\xc3\xb2\n" + address +
                              "user=Universit\xc3\xa0\naccount=Ufficio \xe2\x80\x9cNord\xe2\x80\x9d\n" + gui +
                              "[CCReport]\noutputFileName=Chiamate \xe2\x80\x9cUniversit\xc3\xa0\xe2\x80\x9d.csv\n";
    QByteArray favourites = "[FAVOURITES]\n";
    for (int i = 1; i <= 400; ++i)
        favourites += QByteArray::number(i) + "\\contact=E" + QByteArray::number(1000 + i) + '\n';
    QTest::newRow("byte-order mark, then UTF-8, many favourites")
        << marked + favourites << QString::fromUtf8("Universit\xc3\xa0")
        << QString::fromUtf8("Ufficio \xe2\x80\x9cNord\xe2\x80\x9d") << QString() << false;
    // Or one that an editor saves again, with its mark, while the client runs.
    QTest::newRow("byte-order mark, then UTF-8, saved by an editor meanwhile")
        << marked << QString::fromUtf8("Universit\xc3\xa0") << QString::fromUtf8("Ufficio \xe2\x80\x9cNord\xe2\x80\x9d")
        << QString() << true;
    // An administrator's template: comments only, "#" or ";" ones.
    QTest::newRow("only # comments") << QByteArray("# Deskline settings, managed by IT\n#\n# Niccol\xf2\n") << QString()
                                     << QString() << QString() << false;
    QTest::newRow("# and ; comments") << QByteArray("; Deskline\r\n  # managed by IT\r\n\r\n\t;\r\n") << QString()
                                      << QString() << QString() << false;
}

// A settings file in Latin-1 or a Windows code page, as an editor or a
// deployment tool writes it, or in UTF-8 after a byte-order mark, or one of
// comments only, is read and its values used, nothing told; it is saved as
// usual, and what the save wrote reads back the same at the next start.
void TestMSettingsStore::singleByteTextIsRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, user);
    QFETCH(QString, account);
    QFETCH(QString, actionText);
    QFETCH(bool, editedMeanwhile);
    writeIni(content);
    MSettingsStore store{MctiConfig()};
    store.init();
    QVERIFY(!store.isFirstRun());
    QCOMPARE(store.takeSaveFailures(), QList<MSettingsStore::SaveFailure>());
    const bool holdsSettings = !user.isEmpty();
    QCOMPARE(store.getMAddress(), holdsSettings ? QString("10.9.9.9") : QString());
    QCOMPARE(store.getMUsername(), user);
    QCOMPARE(store.getSelectedAccount(), account);
    QCOMPARE(store.isSlimMode(), holdsSettings);
    QCOMPARE(store.actions().size(), actionText.isEmpty() ? 0 : 1);
    if (!actionText.isEmpty())
        QCOMPARE(store.getEventActions(0).value(0).actionText, actionText);

    // Changes of the session reach the file, at once and at the quit.
    QSignalSpy failed(&store, &MSettingsStore::saveFailed);
    QVERIFY(store.addFavourites("201"));
    if (editedMeanwhile) {
        QFile saved(iniPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY(!text.startsWith("\xef\xbb\xbf"));
        writeIni("\xef\xbb\xbf" + text);
    }
    store.setKeyPadVisible(false);
    store.saveParameters();
    QCOMPARE(failed.size(), 0);
    QFile written(iniPath());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QVERIFY(bytes != content);
    // Written in QSettings' escapes: text that reads the same whatever the
    // encoding a reader takes it in.
    QVERIFY(std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (static_cast<unsigned char>(c)) < 0x80; }));

    QTemporaryDir next;
    startAnewFrom(iniPath(), next);
    MSettingsStore again{MctiConfig()};
    again.init();
    QCOMPARE(again.takeSaveFailures(), QList<MSettingsStore::SaveFailure>());
    QCOMPARE(snapshot(again), snapshot(store));
    QCOMPARE(again.getMUsername(), user);
    QCOMPARE(again.getSelectedAccount(), account);
    QVERIFY(again.isContactFavourite("201"));
    QVERIFY(!again.isKeyPadVisible());
    if (!actionText.isEmpty())
        QCOMPARE(again.getEventActions(0).value(0).actionText, actionText);
}

void TestMSettingsStore::unreadableFileGivesWayToStartValues_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("temp"); // the temporary folder, empty for the usual one
    const QByteArray zeros(2048, '\0');
    QTest::newRow("a directory") << true << QByteArray() << QByteArray();
    QTest::newRow("zeros in place of the text") << false << zeros << QByteArray();
    QTest::newRow("random bytes") << false << randomBytes(4096) << QByteArray();
    // Control bytes no settings text holds, among settings.
    QTest::newRow("form feed") << false << QByteArray("[CTI]\nuser=other\nMaddress=10.9.9.9\n\f\n[GUI]\nslimMode=1\n")
                               << QByteArray();
    QTest::newRow("escape") << false << QByteArray("[CTI]\nuser=\x1b[1mother\x1b[0m\n[GUI]\nslimMode=1\n")
                            << QByteArray();
    // Text, but not a line of it reads as a setting.
    QTest::newRow("nothing reads as a setting")
        << false << QByteArray("Impostazioni da copiare a mano:\nindirizzo 10.9.9.9, utente other\n") << QByteArray();
    QTest::newRow("comments and a line that is no setting")
        << false << QByteArray("# Impostazioni da copiare a mano:\nindirizzo 10.9.9.9, utente other\n") << QByteArray();
    // UTF-8 by its byte-order mark, but a byte of it is not: read, that
    // letter would be lost.
    QTest::newRow("byte-order mark, then Latin-1")
        << false << QByteArray("\xef\xbb\xbf[CTI]\nuser=other\n[GUI]\nslimMode=1\nnote=Universit\xe0\n")
        << QByteArray();
    // Damaged, and holding a line the store would take out of a file it reads.
    QTest::newRow("zeros and a serialized value")
        << false
        << QByteArray(300, '\0') + "\n[GUI]\ngeom=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\aQRect)\n" + QByteArray(100, '\0')
        << QByteArray();
    // The start-up values need no temporary folder, and nothing is made
    // outside one (never in the filesystem's root).
    QTest::newRow("zeros, no temporary folder") << false << zeros << QByteArray("/nonexistent-temporary-folder");
    QTest::newRow("zeros, a temporary folder that takes nothing") << false << zeros << QByteArray(kFolderTakingNothing);
}

// The start-up values are in force as a first start reads them back (the
// password in clear, the mode in range), the rest at its defaults; the file
// is not written nor changed in any way (its permissions too), and the user
// is told once that it cannot be read.
void TestMSettingsStore::unreadableFileGivesWayToStartValues()
{
    QFETCH(bool, directory);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, temp);
    if (directory)
        QVERIFY(QDir().mkdir(iniPath()));
    else
        writeIni(content);
    QVERIFY(QFile::setPermissions(iniPath(), QFile::permissions(iniPath()) | QFileDevice::ReadGroup));
    const FileImage before = imageOf(iniPath());
    const auto unchanged = [&] { return imageOf(iniPath()) == before && (!directory || QDir(iniPath()).isEmpty()); };
    const QStringList inRoot = programEntriesInRoot();
    std::unique_ptr<ScopedEnv> tmpdir(temp.isEmpty() ? nullptr : new ScopedEnv("TMPDIR", temp));
    MctiConfig config;
    config.pbxAddress.set("10.0.0.1:7777");
    config.username.set("demo");
    config.password.set(SimpleObfuscator::hide(QStringLiteral("demo")));
    config.appMode.set(1);
    {
        MSettingsStore store(config);
        QSignalSpy failed(&store, &MSettingsStore::saveFailed);
        QCOMPARE(programEntriesInRoot(), inRoot);
        store.init();
        QVERIFY(!store.isFirstRun());
        QCOMPARE(store.getMAddress(), QString("10.0.0.1:7777"));
        QCOMPARE(store.getMUsername(), QString("demo"));
        QCOMPARE(store.getMPassword(), QString("demo"));
        QCOMPARE(store.getSelectedAppMode(), MSETTINGS::AppModeDeskPhone);
        QCOMPARE(store.getSipRegistrarAddress(), QString("10.0.0.1:7777"));
        QCOMPARE(store.getSavedWidth(), 508);
        QVERIFY(!store.isSlimMode());
        QCOMPARE(store.takeSaveFailures(), QList<MSettingsStore::SaveFailure>{MSettingsStore::SaveFailure::Unreadable});
        QVERIFY(unchanged());

        // Changes hold for the session, none reaches the file; a favourite
        // the file cannot keep is undone, and said.
        store.saveLayoutsLock(true);
        QVERIFY(store.isLayoutLocked());
        store.saveAudioVolumes(40, 60);
        store.saveReportParameters(CTILIB::PeriodThisWeek, {30}, {5}, "report.csv");
        store.saveParameters();
        QVERIFY(!store.addFavourites("205"));
        QVERIFY(!store.isContactFavourite("205"));
        QVERIFY(!store.addFavourites("206"));
        QCOMPARE(store.takeSaveFailures(), QList<MSettingsStore::SaveFailure>{MSettingsStore::SaveFailure::Favourites});
        QCOMPARE(failed.size(), 1);
        QVERIFY(unchanged());
    }
    QVERIFY(unchanged());
    const QStringList left = QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    QCOMPARE(left, QStringList{"mcti.ini"});
    QCOMPARE(programEntriesInRoot(), inRoot);
}

void TestMSettingsStore::lockedFileStaysAsItIs_data()
{
    QTest::addColumn<bool>("lockFolder"); // else the file
    QTest::addColumn<QByteArray>("extra");
    QTest::newRow("read-only file") << false << QByteArray();
    QTest::newRow("read-only folder") << true << QByteArray();
    // A line the store takes out of a file it may write (a list that claims
    // 2^31-1 items: decoding it would abort): read without it, the file
    // left as it is.
    QTest::newRow("read-only file holding a serialized value")
        << false << QByteArray("AppMode=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
}

// A file its owner (or an administrator) locked, or one in a locked folder,
// is read and never written, whoever runs the program: bytes and permissions
// stay as they are through the start-up values, the session and the quit.
// The start-up values are in force all the same, the user is told once that
// changes are not kept, and once for a favourite.
void TestMSettingsStore::lockedFileStaysAsItIs()
{
    QFETCH(bool, lockFolder);
    QFETCH(QByteArray, extra);
    writeIni("[CTI]\nMaddress=10.9.9.9\nuser=mine\nLanguage=2\n" + extra +
             "[GUI]\nslimMode=1\nmainSplitterState=@ByteArray(abc)\n[FAVOURITES]\n1\\contact=E202\n");
    const QString folder = dir->path();
    QVERIFY(QFile::setPermissions(iniPath(), lockFolder ? QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                        : QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                              QFileDevice::ReadOther));
    if (lockFolder)
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const FileImage file = imageOf(iniPath());
    const FileImage folderBefore = imageOf(folder);
    const QStringList entries = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    const auto unchanged = [&] {
        return imageOf(iniPath()) == file && imageOf(folder) == folderBefore &&
               QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden) == entries;
    };

    MctiConfig config;
    config.pbxAddress.set("10.0.0.1:7777");
    config.username.set("demo");
    config.password.set(SimpleObfuscator::hide(QStringLiteral("demo")));
    {
        MSettingsStore store(config);
        QSignalSpy failed(&store, &MSettingsStore::saveFailed);
        QVERIFY(unchanged());
        store.init();
        QVERIFY(!store.isFirstRun());
        QCOMPARE(store.getMAddress(), QString("10.0.0.1:7777"));
        QCOMPARE(store.getMUsername(), QString("demo"));
        QCOMPARE(store.getMPassword(), QString("demo"));
        // The rest as the file holds it.
        QVERIFY(store.isSlimMode());
        QCOMPARE(store.getLanguageId(), 2);
        QCOMPARE(store.getSelectedAppMode(), MSETTINGS::AppModeCtiOnly);
        QVERIFY(store.isContactFavourite("E202"));
        QCOMPARE(store.savedLayoutState("mainSplitterState"), QByteArray("abc"));
        QCOMPARE(store.takeSaveFailures(), QList<MSettingsStore::SaveFailure>{MSettingsStore::SaveFailure::Settings});

        store.saveLayoutsLock(true);
        store.saveAudioVolumes(40, 60);
        store.saveLayouts("x", "y");
        store.saveParameters();
        QVERIFY(!store.addFavourites("E205"));
        QVERIFY(!store.isContactFavourite("E205"));
        QCOMPARE(store.takeSaveFailures(), QList<MSettingsStore::SaveFailure>{MSettingsStore::SaveFailure::Favourites});
        QCOMPARE(failed.size(), 1); // the favourite's: the file's was told at the start
        QVERIFY(unchanged());
    }
    QVERIFY(unchanged());
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

int main(int argc, char *argv[])
{
    OpenSslState::initForProcess();
    testsupport::setUpIsolatedEnvironment();
    QCoreApplication app(argc, argv);
    testsupport::installStrictMessageHandler();
    TestMSettingsStore tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int rc = QTest::qExec(&tc, argc, argv);
    return rc != 0 ? rc : (testsupport::connectionWarningCount() ? 1 : 0);
}

#include "tst_msettingsstore.moc"
