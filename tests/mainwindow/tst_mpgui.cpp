/*
 * Tests that an MPGui window sets up the global logger in the settings directory and destroys it
 * with the window, that a logger which cannot be created leaves it null, and that a larger font
 * increment shows up as the "incrsize" property. They also check how quitApplication's result,
 * exit code, signal and prompt follow from its restart and ask flags. Before each test, init
 * points the settings at one temporary directory and resets the font increment.
 */
#include "base/globallogger.h"
#include "mainwindow/mpgui.h"
#include "scriptedprompts.h"
#include "settings/msettings.h"
#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{
QByteArray logText(const QString &dir)
{
    // Flushing first makes entries still buffered by the logger reach the file; with no logger the
    // file is read as it stands.
    if (logger)
        logger->flush();
    QFile f(dir + "/mphone.log");
    // A missing log reads as empty, so the contains() checks fail instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the event loop with `action` queued on it; returns the loop's code,
// or 12345 when the loop was still running after two seconds.
int runLoopWith(const std::function<void()> &action)
{
    QTimer::singleShot(0, action);
    return testsupport::execWithTimeout(2000, 12345);
}
} // namespace

class TestMPGui : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loggerLifecycle();
    void loggerFailure();
    void fontSizeProperty_data();
    void fontSizeProperty();
    void quitCodes_data();
    void quitCodes();

private:
    QTemporaryDir m_dir;
};

void TestMPGui::init()
{
    MSETTINGS::setSettingsDirPath(m_dir.path());
    // Resetting to 0 keeps the increment set by fontSizeProperty from reaching later tests.
    MSETTINGS::setFontSizeIncrement(0);
}

void TestMPGui::loggerLifecycle()
{
    // The logger is global, so a test that left it alive would make the next window reuse it.
    QVERIFY(!logger);
    {
        MPGui w{MctiConfig()};
        QVERIFY(logger);
        Logger *first = logger;
        const QByteArray text = logText(m_dir.path());
        QVERIFY(text.contains("[MPHONE] [INFO] "));
        QVERIFY(text.contains("Starting DESKLINE EDITION v. 4.5.23-r331ba3e  - Logger initialization.\n"));
        // A second set-up while the logger exists creates nothing.
        w.initLogger("OTHER", m_dir.filePath("other/"), nullptr);
        QCOMPARE(logger, first);
        QVERIFY(!QFile::exists(m_dir.filePath("other/mphone.log")));
        QVERIFY(w.isHidden()); // start-up shows nothing before start()
    }
    // Destroying the window also destroys the logger, which writes a last line first.
    QVERIFY(!logger);
    QVERIFY(logText(m_dir.path()).contains("Now destroying logger and exiting."));
}

void TestMPGui::loggerFailure()
{
    // Logger creation fails in a directory that does not exist; the expected critical message
    // keeps the test from failing on it.
    MSETTINGS::setSettingsDirPath(m_dir.filePath("missing/dir"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Failed to create MPGui logger!!!"));
    MPGui w{MctiConfig()};
    QVERIFY(!logger);
}

void TestMPGui::fontSizeProperty_data()
{
    QTest::addColumn<int>("increment");
    QTest::newRow("plain fonts") << 0;
    QTest::newRow("large fonts") << 1;
}

void TestMPGui::fontSizeProperty()
{
    QFETCH(int, increment);
    MSETTINGS::setFontSizeIncrement(increment);
    MPGui w{MctiConfig()};
    // Set only when the fonts are larger.
    QCOMPARE(w.property("incrsize").isValid(), increment > 0);
    // An invalid property gives 0 from toInt(), which matches the increment 0.
    QCOMPARE(w.property("incrsize").toInt(), increment);
}

void TestMPGui::quitCodes_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("questions");
    // 12345 is runLoopWith's timeout value: a declined quit never ends the loop.
    QTest::newRow("restart never asks") << true << true << int(QMessageBox::No) << -123456789 << 0;
    QTest::newRow("quit without asking") << false << false << int(QMessageBox::No) << 0 << 0;
    QTest::newRow("quit confirmed") << false << true << int(QMessageBox::Yes) << 0 << 1;
    QTest::newRow("quit declined") << false << true << int(QMessageBox::No) << 12345 << 1;
}

void TestMPGui::quitCodes()
{
    QFETCH(bool, restart);
    QFETCH(bool, ask);
    QFETCH(int, answer);
    QFETCH(int, exitCode);
    QFETCH(int, questions);
    ScriptedPrompts prompts;
    // The answer is queued before the window exists, so whichever prompt quitApplication shows
    // gets it; rows with no question leave it unused.
    prompts.answerNext(QMessageBox::StandardButton(answer));
    MPGui w{MctiConfig()};
    QSignalSpy aboutToExit(&w, SIGNAL(sigAboutToExit()));
    bool result = false;
    QCOMPARE(runLoopWith([&] { result = w.quitApplication(restart, ask); }), exitCode);
    // quitApplication reports success exactly when the loop ended with a real exit code.
    QCOMPARE(result, exitCode != 12345);
    QCOMPARE(aboutToExit.count(), result ? 1 : 0);
    QCOMPARE(w.isRestartRequested(), restart);
    QCOMPARE(prompts.shown.size(), questions);
    if (questions) {
        const PromptService::Message &m = prompts.shown.first().message;
        QCOMPARE(m.title, QString("DESKLINE EDITION - Chiusura applicazione"));
        QCOMPARE(m.text, QString("<p align='center'>Sei sicuro di voler chiudere l'applicazione<br>DESKLINE "
                                 "EDITION?</p>"));
        QCOMPARE(m.defaultButton, QMessageBox::No);
    }
    // A declined quit keeps the window's objects; any other releases them.
    QCOMPARE(bool(w.settings()), !result);
}

DESKLINE_TEST_MAIN(TestMPGui)
#include "tst_mpgui.moc"
