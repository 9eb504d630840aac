/*
 * Tests the startup helpers of DesklineStartup one at a time: command-line parsing and its exit
 * codes, how update settings are resolved, the application config, the high-DPI rule, plug-in
 * paths, the style sheet, creating and wiring the updater, the main-window restart loop, and
 * preparing the settings and runtime folders. Log lines are expected through QTest::ignoreMessage,
 * registered before the call; QtTest fails a test when an expected message never arrives. Several
 * tests point the global MSETTINGS settings path at the member folder m_dir and leave it there, so
 * later tests find their log files in that folder. Updater signals reach the window queued, so
 * tests check their effects once before and once after processEvents().
 */
#include "app/desklinestartup.h"
#include "argvbuilder.h"
#include "base/globallogger.h"
#include "framework/qdparamparser.h"
#include "mainwindow/mpgui.h"
#include "scopedenv.h"
#include "scriptedprompts.h"
#include "settings/msettings.h"
#include "testmain.h"
#include "updater/installerprep.h"
#include "updater/programlauncher.h"
#include "updaterview/updaterdlg.h"

#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace DesklineStartup;

namespace
{

// Every test takes the identity the program itself would use. identity() pins its fields, and
// other tests' expected strings depend on them, such as "DESKLINE EDITION" in failure messages and
// the default update key.
AppIdentity testIdentity()
{
    return AppIdentity::current();
}

// Counts the queued calls posted to the application object and holds them
// back, so a quit asked for in a test never ends the test's event loops.
class AppCallCatcher : public QObject
{
public:
    // Counts the MetaCall events sent to qApp while the filter is installed. Nothing resets it, so
    // each test needs its own instance.
    int calls = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Queued slot calls arrive as QEvent::MetaCall. Any other event type, or any receiver
        // other than qApp, passes through untouched.
        if (watched != qApp || event->type() != QEvent::MetaCall)
            return false;
        ++calls;
        // Returning true swallows the event, so a queued quit is counted but never runs.
        return true;
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void identity();
    void commandLine_data();
    void commandLine();
    void settingsPathOption();
    void settingsFolderKeepsItsOwnersRights_data();
    void settingsFolderKeepsItsOwnersRights();
    void runtimeFolderOfTheUsersOwn();
    void updateSettings_data();
    void updateSettings();
    void appConfig();
    void highDpiRule_data();
    void highDpiRule();
    void noScreenSkipsTheProbe();
    void screenScalingReadFromTheApplication();
    void libraryPathsKeepQtPlugins();
    void styleSheet();
    void updaterOnlyWithServerAndKey();
    void portableUpdaterKey();
    void autoUpdateSwitch();
    void restartLoop();
    void updaterConnectionsPerWindow();
    void upgradeQuitsOnceWhenWiredAgain();

private:
    // Lives as long as the test object, so files written into it by one test (updater.log,
    // mphone.log) stay there for later tests.
    QTemporaryDir m_dir;
};

// An empty default update server means that, with no options, resolved updates stay disabled
// ("defaults: no server" row).
void TestStartup::identity()
{
    const AppIdentity id = testIdentity();
    QCOMPARE(id.longName, QString("DESKLINE EDITION"));
    QCOMPARE(id.shortName, QString("DESKLINE"));
    QCOMPARE(id.singleInstanceKey, QString("DESKLINE_KEY"));
    QCOMPARE(id.defaultUpdateKey, QString("DESKLINE"));
    QVERIFY(id.defaultUpdateServer.isEmpty());
}

// Every command line that ends the process, and some that do not.
void TestStartup::commandLine_data()
{
    // args are the tokens after the program name, exitCode is what processCommandLine must return,
    // and message is the failure text expected in a warning (empty when none is expected).
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // 0 lets startup go on; every failing row here expects 100.
    QTest::newRow("no options") << QStringList() << 0 << QString();
    QTest::newRow("unknown token") << QStringList{"stray"} << 100 << "Unknown Token on cmdline: stray";
    QTest::newRow("unknown option") << QStringList{"--verbose"} << 100 << "Unknown Parameter: verbose";
    QTest::newRow("option twice") << QStringList{"-u", "a", "--username", "b"} << 100
                                  << "Parameter already parsed: username";
    // "-s" takes no value and "-c" is the last token, so "-c" has no value.
    QTest::newRow("value missing") << QStringList{"-s", "-c"} << 100 << "Missing parameter value: c";
    QTest::newRow("missing config file") << QStringList{"-c", "/nonexistent/deskline.ini"} << 100
                                         << "Config file \"/nonexistent/deskline.ini\" not found!";
    // Although "-b x" alone is an invalid branch, "-s" makes the update options ignored, so no
    // warning is expected and the exit code is still 0.
    QTest::newRow("everything valid") << QStringList{"-a", "pbx", "-u", "me", "-p", "pw", "-s", "-b", "x"} << 0
                                      << QString();
}

void TestStartup::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // A missing config file is logged as a warning on its own. Every other failure is wrapped as
    // Failed to start "<longName>" : "<message>". The pattern is anchored only at the start, so
    // trailing text is allowed.
    if (message.startsWith("Config file"))
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^" + QRegularExpression::escape(
                                                          QStringLiteral("int main(int, char **)") + " " + message)));
    else if (!message.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^" +
                                                QRegularExpression::escape(QStringLiteral("int main(int, char **)")) +
                                                " Failed to start \"DESKLINE EDITION\" : \"" +
                                                QRegularExpression::escape(message) + "\""));
    // A fresh parser and fresh output records for each row, so nothing parsed in one row is seen
    // by the next.
    QDParamParser parser;
    UpdateSettings updates;
    MctiConfig config;
    ArgvBuilder argv(args);
    // The updates and config records receive the parsed results, but only the exit code is checked
    // here.
    QCOMPARE(processCommandLine(parser, argv.argc(), argv.argv(), testIdentity(), &updates, &config), exitCode);
}

void TestStartup::settingsPathOption()
{
    // Saved so the global settings path can be put back at the end.
    const QString before = MSETTINGS::getSettingsDirPath();
    {
        // An empty -o changes nothing and writes no override line.
        QDParamParser parser;
        UpdateSettings updates;
        MctiConfig config;
        // An empty value for -o is accepted and leaves the path as it was.
        ArgvBuilder argv(QStringList{"-o", "", "-s"});
        QCOMPARE(processCommandLine(parser, argv.argc(), argv.argv(), testIdentity(), &updates, &config), 0);
        QCOMPARE(MSETTINGS::getSettingsDirPath(), before);
    }
    const QString dir = m_dir.filePath("settings/D");
    // The announced path already carries the trailing slash that is added to the given directory.
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression("^" + QRegularExpression::escape(QStringLiteral("int main(int, char **)")) +
                                       " Overriding Settings path: \"" + QRegularExpression::escape(dir + "/") + "\""));
    QDParamParser parser;
    UpdateSettings updates;
    MctiConfig config;
    ArgvBuilder argv(QStringList{"-o", dir, "-s"});
    QCOMPARE(processCommandLine(parser, argv.argc(), argv.argv(), testIdentity(), &updates, &config), 0);
    // The stored path gains a trailing "/", and the config file name is appended to it:
    // "<m_dir>/settings/D" becomes ".../settings/D/" and ".../settings/D/mcti.ini".
    QCOMPARE(MSETTINGS::getSettingsDirPath(), dir + "/");
    QCOMPARE(MSETTINGS::getSettingsConfigFile(), dir + "/mcti.ini");
    // Restored so tests that run later start from the original settings path.
    MSETTINGS::setSettingsDirPath(before);
}

void TestStartup::updateSettings_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("branch");
    // The expected resolved server, key and branch, and the exact warnings the resolution must
    // log.
    QTest::addColumn<QStringList>("warnings");

    // The server comes from the identity (empty), the key falls back to the identity's default
    // update key, and the branch defaults to 1.
    QTest::newRow("defaults: no server") << QStringList() << ""
                                         << "DESKLINE" << 1 << QStringList();
    // With -s, server and key both end up empty and the branch stays 1, with no warning even for
    // "-b x".
    QTest::newRow("-s ignores the rest") << QStringList{"-s", "-r", "https://u.example", "-t", "K", "-b", "x"} << ""
                                         << "" << 1 << QStringList();
    QTest::newRow("-r and -t") << QStringList{"-r", "https://u.example/updates", "-t", "K"}
                               << "https://u.example/updates"
                               << "K" << 1 << QStringList();
    // The options take effect whatever their order on the command line.
    QTest::newRow("-r, -t and -b in order")
        << QStringList{"-b", "2", "-t", "K", "-r", "https://u.example"} << "https://u.example"
        << "K" << 2 << QStringList();
    // An empty -r still counts as given: updateSettings() expects an Overriding Updates server
    // line with an empty value, and the server stays empty.
    QTest::newRow("-r empty") << QStringList{"-r", ""} << ""
                              << "DESKLINE" << 1 << QStringList();
    // 0 and 2 are accepted branches, just as 1 is.
    QTest::newRow("branch 0") << QStringList{"-b", "0"} << ""
                              << "DESKLINE" << 0 << QStringList();
    QTest::newRow("branch 2") << QStringList{"-b", "2"} << ""
                              << "DESKLINE" << 2 << QStringList();
    // An out-of-range branch falls back to 1, and the warning names the rejected value.
    QTest::newRow("branch 3") << QStringList{"-b", "3"} << ""
                              << "DESKLINE" << 1 << QStringList{"Got invalid Updates BRANCH: 3"};
    QTest::newRow("branch -1") << QStringList{"-b", "-1"} << ""
                               << "DESKLINE" << 1 << QStringList{"Got invalid Updates BRANCH: -1"};
    // Non-numeric text is reported as 0 yet rejected, while a literal "0" is accepted, so failing
    // to convert the text is told apart from the number zero.
    QTest::newRow("branch x") << QStringList{"-b", "x"} << ""
                              << "DESKLINE" << 1 << QStringList{"Got invalid Updates BRANCH: 0"};
    // An empty branch value gets its own warning and also falls back to 1.
    QTest::newRow("branch empty") << QStringList{"-b", ""} << ""
                                  << "DESKLINE" << 1 << QStringList{"Got empty Updates BRANCH"};
}

void TestStartup::updateSettings()
{
    QFETCH(QStringList, args);
    QFETCH(QString, server);
    QFETCH(QString, key);
    QFETCH(int, branch);
    QFETCH(QStringList, warnings);
    // Warnings are anchored at both ends, so the text must match exactly.
    for (const QString &w : warnings)
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^" + QRegularExpression::escape(QStringLiteral("int main(int, char **)") + " " + w) +
                               "$"));
    // Each override is announced, server, key and branch in this order.
    if (!args.contains("-s")) {
        if (args.contains("-r"))
            QTest::ignoreMessage(
                QtDebugMsg,
                QRegularExpression("^" + QRegularExpression::escape(QStringLiteral("int main(int, char **)")) +
                                   " Overriding Updates server: \"" + QRegularExpression::escape(server) + "\"$"));
        if (args.contains("-t"))
            QTest::ignoreMessage(
                QtDebugMsg,
                QRegularExpression("^" + QRegularExpression::escape(QStringLiteral("int main(int, char **)")) +
                                   " Overriding Updates KEY: \"" + QRegularExpression::escape(key) + "\"$"));
        // The branch line shows the final branch, not the text given: for "-b 3" the expected line
        // is "Overriding Updates BRANCH: 1".
        if (args.contains("-b"))
            QTest::ignoreMessage(
                QtDebugMsg,
                QRegularExpression("^" + QRegularExpression::escape(QStringLiteral("int main(int, char **)")) +
                                   " Overriding Updates BRANCH: " + QString::number(branch) + "$"));
    }

    QDParamParser parser;
    // Options must be declared before parse(). This test then calls resolveUpdateSettings directly
    // instead of going through processCommandLine.
    declareOptions(parser);
    ArgvBuilder argv(args);
    QVERIFY(parser.parse(argv.argc(), argv.argv()));
    const UpdateSettings u = resolveUpdateSettings(parser, testIdentity());
    QCOMPARE(u.server, server);
    QCOMPARE(u.key, key);
    QCOMPARE(u.branch, branch);
    // enabled() holds only with both a server and a key, as in the "-r and -t" row; a server alone
    // or a key alone is not enough.
    QCOMPARE(u.enabled(), !server.isEmpty() && !key.isEmpty());
}

void TestStartup::appConfig()
{
    const AppIdentity id = testIdentity();
    // "0" does not disable the single-instance guard.
    qputenv("QDTEST_DISABLE_SINGLETON", "0");
    QdBaseAppConfig cfg = makeAppConfig(id);
    QCOMPARE(cfg.appName, QString("DESKLINE"));
    QVERIFY(!cfg.confirmOnOsRestart);
    QVERIFY(cfg.singleInstance);
    QCOMPARE(cfg.singleAppKey, QString("DESKLINE_KEY"));
    // A second copy of the program exits with code 1 after showing singleAppFailMessage.
    QCOMPARE(cfg.singleAppExitCode, 1);
    QCOMPARE(cfg.singleAppFailMessage,
             QString("<html>Attenzione: una copia di DESKLINE EDITION &egrave; gi&agrave; in esecuzione</html>"));
    QCOMPARE(cfg.winDumpMaxFiles, 5);
    QCOMPARE(cfg.winDumpFileName, QString("deskline"));
    QVERIFY(cfg.appDisplayName.isEmpty() && cfg.appDataPath.isEmpty());

    // Values "1" and "2" disable the guard; "0", non-numeric text and an unset variable keep it
    // on.
    qputenv("QDTEST_DISABLE_SINGLETON", "abc");
    QVERIFY(singleInstanceEnabled());
    qputenv("QDTEST_DISABLE_SINGLETON", "2");
    QVERIFY(!singleInstanceEnabled());
    qunsetenv("QDTEST_DISABLE_SINGLETON");
    QVERIFY(singleInstanceEnabled());
    qputenv("QDTEST_DISABLE_SINGLETON", "1");
    QVERIFY(!makeAppConfig(id).singleInstance);
}

void TestStartup::highDpiRule_data()
{
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("wanted");
    // The rows fix the limits: a dpi of exactly 72 or a ratio of exactly 1 already gives false, so
    // both comparisons are strict.
    QTest::newRow("retina") << qreal(144) << qreal(2) << true;
    QTest::newRow("dpi exactly 72") << qreal(72) << qreal(2) << false;
    QTest::newRow("ratio exactly 1") << qreal(144) << qreal(1) << false;
    QTest::newRow("plain") << qreal(96) << qreal(1) << false;
}

void TestStartup::highDpiRule()
{
    QFETCH(qreal, dpi);
    QFETCH(qreal, ratio);
    QFETCH(bool, wanted);
    // The plain rule on the row's figures.
    QCOMPARE(highDpiWanted(dpi, ratio), wanted);
    // The first screen decides; the others do not matter.
    QCOMPARE(highDpiWantedFor({{dpi, ratio}, {144, 2}}), wanted);
}

void TestStartup::noScreenSkipsTheProbe()
{
    // With no screens there is nothing to probe, so the result is false.
    QVERIFY(!highDpiWantedFor({}));
}

// The rule is applied to the primary screen of the application object that
// exists, with the screen's figures written first; no second application
// object is made for it.
void TestStartup::screenScalingReadFromTheApplication()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // The screen's figures are logged first. Any text after the main prefix is accepted, since it
    // depends on the display.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^int main\\(int, char \\*\\*\\) ")));
    // The expected answer comes from the same rule applied to the real primary screen, so the test
    // holds on any display.
    const bool wanted = highDpiWanted(screen->logicalDotsPerInch(), screen->devicePixelRatio());
    if (wanted)
        QTest::ignoreMessage(QtDebugMsg, "int main(int, char **) enabling hidpi since detected hidpi monitor");
    const QCoreApplication *before = QCoreApplication::instance();
    QCOMPARE(reportScreenScaling(), wanted);
    QCOMPARE(QCoreApplication::instance(), before);
}

void TestStartup::libraryPathsKeepQtPlugins()
{
    const QStringList before = QCoreApplication::libraryPaths();
    // The folder named by QDTEST_QT_PLUGIN_PATH must come first among the library paths.
    qputenv("QDTEST_QT_PLUGIN_PATH", QFile::encodeName(m_dir.path()));
    setLibraryPaths();
    const QStringList paths = QCoreApplication::libraryPaths();
    QVERIFY(paths.size() >= 2);
    QCOMPARE(paths.at(0), m_dir.path());
    // Second comes the PlugIns folder beside the executable, made absolute.
    QCOMPARE(paths.at(1), QFileInfo(QCoreApplication::applicationDirPath() + "/../PlugIns").absoluteFilePath());
    // Qt's own plug-in folder is kept, which is where QSQLITE is found.
    QVERIFY(paths.contains(QLibraryInfo::location(QLibraryInfo::PluginsPath)));
    // The SQLite driver is a plug-in of Qt's own directory.
    QVERIFY(QSqlDatabase::drivers().contains("QSQLITE"));

    qunsetenv("QDTEST_QT_PLUGIN_PATH");
    setLibraryPaths();
    // Without the variable, the application folder comes first.
    QCOMPARE(QCoreApplication::libraryPaths().at(0), QCoreApplication::applicationDirPath());
    // Restores the original paths for the tests that follow.
    QCoreApplication::setLibraryPaths(before);
}

void TestStartup::styleSheet()
{
    // Factor 1 gives 13pt plus a 13px rule for widgets whose incrsize property is "1", and for
    // their children.
    QCOMPARE(styleSheetFor(1),
             QString("QWidget { font-family: \"Roboto\"; font-size: 13pt; /*font-weight: 75;* / } "
                     "QWidget[incrsize=\"1\"], QWidget[incrsize=\"1\"] QWidget { font-size: 13px; }"));
    QCOMPARE(styleSheetFor(0), QString("QWidget { font-family: \"Roboto\"; font-size: 9pt; /*font-weight: 75;* / }"));
    // A negative factor is treated like 0: 9pt and no extra rule.
    QCOMPARE(styleSheetFor(-1), styleSheetFor(0));
}

void TestStartup::updaterOnlyWithServerAndKey()
{
    const AppIdentity id = testIdentity();
    UpdateSettings u;
    // No updater is made without both a server and a key; these three checks cover none, server
    // only and key only.
    QVERIFY(!createUpdater(u, id));
    u.server = "https://u.example/updates";
    QVERIFY(!createUpdater(u, id));
    u.server.clear();
    u.key = "K";
    QVERIFY(!createUpdater(u, id));

    u.server = "https://u.example/updates";
    u.branch = 2;
    // The updater writes updater.log into the settings folder, which is checked below.
    MSETTINGS::setSettingsDirPath(m_dir.path());
    UpdaterDlg *updater = createUpdater(u, id);
    QVERIFY(updater);
    QCOMPARE(updater->serverUrl(), QUrl("https://u.example/updates"));
    QCOMPARE(updater->productBranch(), 2);
    QCOMPARE(updater->appVersion(), id.version);
    // Updates land in a private per-user directory, never a shared temporary one.
    QCOMPARE(updater->downloadDir(), UpdaterPaths::defaultDownloadDir());
    // A created updater starts with automatic update off, as a non-modal dialog, with its checks
    // hidden.
    QVERIFY(!updater->isAutoUpdate());
    QVERIFY(!updater->isModalDialog());
    QVERIFY(updater->isHiddenCheck());
    QVERIFY(QFile::exists(m_dir.filePath("updater.log")));
    // The caller owns the returned updater.
    delete updater;
}

void TestStartup::portableUpdaterKey()
{
    QTemporaryDir home;
    const QString program = home.filePath("bin/deskline");
    QVERIFY(QDir().mkpath(home.filePath("bin")));
    QFile f(program);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The key gains "-PORTABLE" when the program exists under the given home. The next two checks
    // give the plain key for a different home and for a missing file.
    QCOMPARE(UpdaterDlg::effectiveKey("K", program, home.path()), QString("K-PORTABLE"));
    QCOMPARE(UpdaterDlg::effectiveKey("K", program, m_dir.path()), QString("K"));
    QCOMPARE(UpdaterDlg::effectiveKey("K", home.filePath("bin/missing"), home.path()), QString("K"));
    // Reached through a link outside home: judged by the canonical path.
    const QString link = m_dir.filePath("deskline-link");
    QVERIFY(QFile::link(program, link));
    // The link itself lies outside home, but its target is inside, so the suffix is still added.
    QCOMPARE(UpdaterDlg::effectiveKey("K", link, home.path()), QString("K-PORTABLE"));
    // Not writable: plain key.
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner));
    if (!QFileInfo(program).isWritable()) // root may write anyway
        QCOMPARE(UpdaterDlg::effectiveKey("K", program, home.path()), QString("K"));
}

void TestStartup::autoUpdateSwitch()
{
    MSETTINGS::setSettingsDirPath(m_dir.path());
    // Several updater tests share the settings folder m_dir, each under its own name ("TSTUPD",
    // "TSTUPD2", "TSTUPD3").
    UpdaterDlg updater("K", QUFW::ProductBranch::StableBranch, "App", "1.0", QUrl("https://u.example"),
                       m_dir.filePath("dl"), "TSTUPD", m_dir.path(), WriterConfig(), ProgramStarter::system());
    QSignalSpy canceled(&updater, SIGNAL(canceled()));
    // Turning auto-update on sends error() on to canceled(); a count of 1 shows that the second
    // call added no second connection.
    updater.setAutoUpdate(true);
    updater.setAutoUpdate(true); // connects once
    emit updater.error("boom");
    QCOMPARE(canceled.count(), 1);
    // Turning it off removes that link, so the next error() causes no canceled().
    updater.setAutoUpdate(false);
    emit updater.error("boom");
    QCOMPARE(canceled.count(), 1);
}

// The loop builds a new window, from a fresh record, for every restart code
// and returns any other code.
void TestStartup::restartLoop()
{
    MSETTINGS::setSettingsDirPath(m_dir.path());
    QList<MctiConfig> records;
    QList<QPointer<MPGui>> windows;
    QList<int> aliveAtCreation;
    // The pairs go to quitApplication of the first, second and third window, in that order. The
    // test expects the first two to bring a restart and the third to end the loop with 0.
    const QList<QPair<bool, bool>> quits{{true, false}, {true, true}, {false, false}};

    // The window factory given to the loop. Before each new window it counts how many earlier
    // windows still exist, and it keeps the record it was handed.
    auto make = [&](const MctiConfig &config) {
        int alive = 0;
        for (const QPointer<MPGui> &w : windows)
            alive += w ? 1 : 0;
        aliveAtCreation << alive;
        records << config;
        MPGui *w = makeMainWindow(config);
        windows << w;
        // Any window beyond the third would get {false, false}.
        const QPair<bool, bool> q = quits.value(windows.size() - 1, {false, false});
        // A zero timer fires once exec() runs, so each pass's event loop returns. Using w as the
        // context drops the call if w is gone.
        QTimer::singleShot(0, w, [w, q] { w->quitApplication(q.first, q.second); });
        return w;
    };

    MctiConfig first;
    first.pbxAddress.set("pbx.example");
    first.startupMode = 1;
    MPGui *last = nullptr;
    // exec runs the real event loop, make builds each window, and last receives the final window.
    const int rc = runMainWindowPasses(
        first, nullptr, qApp, [] { return QCoreApplication::exec(); }, make, &last);

    QCOMPARE(rc, 0);
    QCOMPARE(windows.size(), 3);
    QCOMPARE(aliveAtCreation, (QList<int>{0, 0, 0})); // the old window is gone before the new one
    QCOMPARE(records.at(0).pbxAddress.value, QString("pbx.example"));
    // Restarts build from a fresh record: pbxAddress not given and startupMode -1, so the
    // command-line record applies only to the first pass.
    for (int i = 1; i < 3; ++i) {
        QVERIFY(!records.at(i).pbxAddress.given);
        QCOMPARE(records.at(i).startupMode, -1);
    }
    QVERIFY(last);
    QCOMPARE(last, windows.last().data());
    // The loop deleted the earlier windows, so their QPointers are null.
    QVERIFY(windows.at(0).isNull() && windows.at(1).isNull());
    // The loop turns off quitOnLastWindowClosed.
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    // The caller owns the final window; once it is deleted the global logger is null.
    delete last;
    QVERIFY(!logger);

    // Any other code also ends the loop at once.
    int passes = 0;
    // The exec stub returns 7 without running an event loop. 7 is not a restart code, so there is
    // just one pass.
    const int other = runMainWindowPasses(
        MctiConfig(), nullptr, qApp, [] { return 7; },
        [&](const MctiConfig &c) {
            ++passes;
            return makeMainWindow(c);
        },
        &last);
    QCOMPARE(other, 7);
    QCOMPARE(passes, 1);
    delete last;
}

void TestStartup::updaterConnectionsPerWindow()
{
    MSETTINGS::setSettingsDirPath(m_dir.path());
    UpdaterDlg updater("K", QUFW::ProductBranch::StableBranch, "App", "1.0", QUrl("https://u.example"),
                       m_dir.filePath("dl"), "TSTUPD2", m_dir.path(), WriterConfig(), ProgramStarter::system());
    ScriptedPrompts prompts; // the update error is shown in a message box
    MPGui window{MctiConfig()};
    // Wires the updater's signals to this window; the effects show only after events are
    // processed.
    connectUpdater(&window, &updater, qApp);
    QSignalSpy aboutToQuit(qApp, SIGNAL(aboutToQuit()));

    // Queued: nothing arrives before the event loop turns.
    QVERIFY(logger);
    // The global logger writes mphone.log into the settings folder m_dir.
    QFile log(m_dir.filePath("mphone.log"));
    emit updater.newVersionAvailable("9.9.9");
    emit updater.noNewVersionAvailable();
    emit updater.canceled();
    emit updater.error("broken");
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Nothing has been delivered yet, because the connections are queued.
    QVERIFY(!log.readAll().contains("9.9.9"));
    QCoreApplication::processEvents();
    // Flushed so the file holds the logged lines before it is read again.
    logger->flush();
    log.seek(0);
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("An update is available, new version is: 9.9.9"));
    QVERIFY(text.contains("No updates found"));
    QVERIFY(text.contains("Update has been canceled by user"));
    QVERIFY(text.contains("Got error during update: broken"));
    // Of the four signals, only error() opens a prompt, and exactly one.
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.shown.first().message.text.contains("Errore: broken"));

    QSignalSpy check(&window, SIGNAL(sigCheckUpdates()));
    emit window.sigCheckUpdates();
    // The window's check request can still be emitted after wiring; the spy sees it once.
    QCOMPARE(check.count(), 1);
}

// A restart wires the same updater to each new window; an upgrade still asks
// the application to quit once.
void TestStartup::upgradeQuitsOnceWhenWiredAgain()
{
    MSETTINGS::setSettingsDirPath(m_dir.path());
    UpdaterDlg updater("K", QUFW::ProductBranch::StableBranch, "App", "1.0", QUrl("https://u.example"),
                       m_dir.filePath("dl"), "TSTUPD3", m_dir.path(), WriterConfig(), ProgramStarter::system());
    MPGui window{MctiConfig()};
    connectUpdater(&window, &updater, qApp);
    // Wiring the same window and updater twice, as a restart would.
    connectUpdater(&window, &updater, qApp);
    QCoreApplication::processEvents(); // whatever the window queued on its own

    // Installed only after the earlier events were processed, so only the upgrade's queued call is
    // counted.
    AppCallCatcher catcher;
    qApp->installEventFilter(&catcher);
    emit updater.upgradeStarted();
    QCOMPARE(catcher.calls, 0); // queued
    QCoreApplication::processEvents();
    // Removed before checking, so events after the test reach qApp normally.
    qApp->removeEventFilter(&catcher);
    // One call despite two wirings, so the quit request is connected only once.
    QCOMPARE(catcher.calls, 1);
}

void TestStartup::settingsFolderKeepsItsOwnersRights_data()
{
    QTest::addColumn<int>("mode");     // -1: no folder yet
    QTest::addColumn<bool>("ours");    // it holds the program's settings file
    QTest::addColumn<int>("expected"); // its mode after the step
    // A folder that does not exist yet is created as 0700.
    QTest::newRow("new") << -1 << false << 0700;
    // A folder holding the program's settings file loses its group and other rights, and the
    // owner's rights stay as they were.
    QTest::newRow("ours, open to others") << 0755 << true << 0700;
    QTest::newRow("ours, open to the group") << 0770 << true << 0700;
    QTest::newRow("ours, private") << 0700 << true << 0700;
    // Its owner took his own write right away: left as it is.
    QTest::newRow("ours, read-only") << 0555 << true << 0555;
    QTest::newRow("ours, read-only for the owner alone") << 0500 << true << 0500;
    // With no mcti.ini inside, the folder is not the program's and its mode stays as it is.
    QTest::newRow("someone else's use") << 0755 << false << 0755;
}

// The settings folder loses what group and others may do when it is the
// program's; its owner's own rights are never added to, whoever runs the
// program (root too, whom the permissions do not stop).
void TestStartup::settingsFolderKeepsItsOwnersRights()
{
    QFETCH(int, mode);
    QFETCH(bool, ours);
    QFETCH(int, expected);
    QTemporaryDir base;
    const QString dir = base.filePath(QStringLiteral("settings"));
    // The settings file is created before chmod, so read-only modes such as 0555 and 0500 cannot
    // block writing it.
    if (mode >= 0) {
        QVERIFY(QDir().mkdir(dir));
        if (ours) {
            QFile ini(dir + QStringLiteral("/mcti.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
        }
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), mode_t(mode)), 0);
    }
    // Succeeds in every row, including those where the mode is left untouched.
    QVERIFY(ensureSettingsDir(dir, base.filePath(QStringLiteral("default"))));
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
    // 07777 also covers the setuid, setgid and sticky bits, so any extra bit would show.
    QCOMPARE(int(st.st_mode & 07777), expected);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
}

// A runtime folder the environment names is left to it; none named, Qt is
// given the user's own private one in the temporary folder (not Qt's own in
// QDir::tempPath(), the root with TMPDIR "/"), the same for every copy, also
// when another user took the name first.
void TestStartup::runtimeFolderOfTheUsersOwn()
{
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    // 01777 makes the folder world-writable and sticky, the way shared temporary folders are, so
    // any user may create names in it.
    QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QByteArray named = QFile::encodeName(shared.filePath(QStringLiteral("named")));
    {
        // The test relies on ScopedEnv putting the variables back at scope end, which is checked
        // after the call below.
        ScopedEnv runtime("XDG_RUNTIME_DIR", named);
        ScopedEnv tmpdir("TMPDIR", QFile::encodeName(shared.path()));
        QVERIFY(settleRuntimeFolder());
        QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), named);
        // A runtime folder named by the environment is kept even though it does not exist, and
        // nothing is created in TMPDIR.
        QVERIFY(QDir(shared.path()).isEmpty());
    }
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    const auto settled = [&shared] {
        ScopedEnv tmpdir("TMPDIR", QFile::encodeName(shared.path()));
        ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
        // The variable is read while still inside the scope, before ScopedEnv restores it; an
        // empty string means settling failed.
        return settleRuntimeFolder() ? QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")) : QString();
    };
    const QString first = settled();
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), before);
    // The folder is made directly inside TMPDIR, under a name starting with "runtime-".
    QCOMPARE(QFileInfo(first).absolutePath(), shared.path());
    QVERIFY(QFileInfo(first).fileName().startsWith(QStringLiteral("runtime-")));
    struct stat st {
    };
    // lstat rather than stat, so a symbolic link with that name would not pass as a directory.
    QCOMPARE(::lstat(QFile::encodeName(first).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(int(st.st_mode & 07777), 0700);
    QCOMPARE(st.st_uid, ::geteuid());
    // A second call finds and reuses the same folder.
    QCOMPARE(settled(), first);
    // Handing a folder to another user needs root, so the remaining checks run only as root.
    if (::geteuid() != 0)
        return;
    // Taken by another user: a folder of the user's own beside it.
    QVERIFY(QDir(first).removeRecursively());
    QVERIFY(QDir().mkdir(first));
    QCOMPARE(::chown(QFile::encodeName(first).constData(), 4242, 4242), 0);
    const QString beside = settled();
    // The folder of the user's own takes the taken name plus "-" and a suffix.
    QVERIFY(beside.startsWith(first + QLatin1Char('-')));
    QCOMPARE(::lstat(QFile::encodeName(beside).constData(), &st), 0);
    QCOMPARE(st.st_uid, ::geteuid());
    QCOMPARE(int(st.st_mode & 07777), 0700);
    // Calls after that reuse this new folder and never go back to the taken one.
    QCOMPARE(settled(), beside);
}

DESKLINE_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
