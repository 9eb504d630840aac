// The window's start whatever its settings file and the desktop hold: a saved
// place and size up to the integer maximum (a hand-edited or damaged file)
// still give a window on the screen, and "start minimised to the tray" on a
// desktop without a tray leaves the window shown, the log saying why.
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testmain.h"

#include <QGuiApplication>
#include <QScreen>

#include <climits>

using namespace sessiontest;

namespace
{
QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

const char *const NoTrayLine = "Start minimised to the tray asked, but the desktop has no system tray";
} // namespace

class TestSessionStartup : public QObject
{
    Q_OBJECT
private slots:
    void savedGeometryFarOff_data();
    void savedGeometryFarOff();
    void startMinimized_data();
    void startMinimized();
};

void TestSessionStartup::savedGeometryFarOff_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("everything at the integer maximum") << INT_MAX << INT_MAX << INT_MAX << INT_MAX;
    QTest::newRow("place at the integer minimum, size at the maximum") << INT_MIN << INT_MIN << INT_MAX << INT_MAX;
    QTest::newRow("place near the maximum, an ordinary size") << INT_MAX - 100 << INT_MAX - 100 << 600 << 700;
    QTest::newRow("an ordinary place, size at the maximum") << 40 << 30 << INT_MAX << INT_MAX;
}

// The window starts, logs in, and lies whole on the screen.
void TestSessionStartup::savedGeometryFarOff()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    SessionFixture f;
    ScriptedPrompts prompts;
    {
        QSettings s(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("GUI"));
        s.setValue(QStringLiteral("x"), x);
        s.setValue(QStringLiteral("y"), y);
        s.setValue(QStringLiteral("width"), width);
        s.setValue(QStringLiteral("height"), height);
        s.endGroup();
        s.sync();
    }
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.isVisible() && !w.isMinimized());

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_VERIFY2(screen.contains(w.frameGeometry()),
                 qPrintable(rectText(w.frameGeometry()) + " on " + rectText(screen)));
    QVERIFY2(w.width() >= w.minimumWidth() && w.height() >= w.minimumHeight(), qPrintable(rectText(w.geometry())));
}

void TestSessionStartup::startMinimized_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("a desktop with a tray: to the tray") << true;
    QTest::newRow("a desktop without a tray: shown") << false;
}

void TestSessionStartup::startMinimized()
{
    QFETCH(bool, tray);
    SessionFixture f;
    ScriptedPrompts prompts;
    prompts.systemTrayAvailable = tray;
    f.writeCtiSettings({{QStringLiteral("startMinimized"), 1}});
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction *restore = actionWithText(w, QStringLiteral("&Ripristina"));
    QAction *minimize = actionWithText(w, QStringLiteral("Mi&nimizza"));
    QVERIFY(restore && minimize);

    // The moment the window would go to the tray: it goes there, or the log
    // says why it does not.
    QTRY_VERIFY(w.isMinimized() || f.logText().contains(NoTrayLine));
    if (tray) {
        QVERIFY(restore->isEnabled() && !minimize->isEnabled());
        return;
    }
    QVERIFY2(!w.isMinimized(), qPrintable(QString::number(int(w.windowState()))));
    QVERIFY(w.isVisible());
    QVERIFY(!restore->isEnabled() && minimize->isEnabled());
    QVERIFY(f.logText().contains("the window stays shown"));
}

DESKLINE_TEST_MAIN(TestSessionStartup)
#include "tst_session_startup.moc"
