// Screenshots of the main window in its normal, slim and large-font views,
// checked for label and button text that does not fit the rectangle it is
// painted in, and for pictures cut by their layout. It needs a real display
// server and its fonts: CTest runs it on an X server of its own
// (tests/support/on-xvfb.sh). The pictures are written to the folder named by
// DESKLINE_SCREENSHOT_DIR, named by view and screen width.
#include "app/desklinestartup.h"
#include "desklineresources.h"
#include "mainwindow/mpgui.h"
#include "paintedtexts.h"
#include "scriptedprompts.h"
#include "settings/msettings.h"
#include "testmain.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>

namespace
{

// Visible widgets of a fixed size (pictures, icons) that are not shown whole:
// squeezed by their layout or cut by a parent.
QStringList cutWidgets(QWidget *top)
{
    QStringList cut;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        const QSize fixed = w->minimumSize();
        if (!w->isVisibleTo(top) || fixed.isEmpty() || fixed != w->maximumSize() || w->inherits("QScrollBar"))
            continue;
        const QRect shown = w->visibleRegion().boundingRect();
        if (w->size() != fixed || shown != w->rect())
            cut << QStringLiteral("%1 %2 is %3x%4, shown %5x%6 of %7x%8")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(shown.width())
                       .arg(shown.height())
                       .arg(fixed.width())
                       .arg(fixed.height());
    }
    return cut;
}

} // namespace

class TestMPGuiScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void views_data();
    void views();

private:
    QDir m_dir;
};

void TestMPGuiScreenshots::initTestCase()
{
    const QString dir = qEnvironmentVariable("DESKLINE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set DESKLINE_SCREENSHOT_DIR to a folder and run on an X server (tests/support/on-xvfb.sh)");
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("needs a display server: run with -platform xcb (tests/support/on-xvfb.sh)");
    initDesklineResources();
    // The program's fonts and style sheet, as its entry sets them.
    DesklineStartup::loadFonts();
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    qApp->setStyleSheet(DesklineStartup::styleSheetFor(DesklineStartup::StartupFontSizeIncrement));
    QVERIFY(QDir().mkpath(dir));
    m_dir = QDir(dir);
}

void TestMPGuiScreenshots::views_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("normal") << "normal";
    QTest::newRow("slim") << "slim";
    QTest::newRow("largefont") << "largefont";
}

void TestMPGuiScreenshots::views()
{
    QFETCH(QString, view);
    QTemporaryDir home;
    MSETTINGS::setSettingsDirPath(home.path());
    ScriptedPrompts prompts;
    MctiConfig config;
    config.pbxAddress = QStringLiteral("127.0.0.1:9");
    config.username = QStringLiteral("demo");
    MPGui w(config);
    w.start();
    w.show();
    if (view == QLatin1String("slim"))
        w.findChild<QAction *>(QStringLiteral("m_actionsSlimMode"))->trigger();
    if (view == QLatin1String("largefont"))
        w.onVimpairedViewRequested(true);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    QTest::qWait(50); // one paint

    const int width = QGuiApplication::primaryScreen()->geometry().width();
    const QString file = m_dir.filePath(QStringLiteral("mainwindow-%1-%2.png").arg(view).arg(width));
    QVERIFY(w.grab().save(file));
    const QStringList clipped = testsupport::unreadableTexts(&w);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    const QStringList cut = cutWidgets(&w);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

DESKLINE_TEST_MAIN(TestMPGuiScreenshots)
#include "tst_mpgui_screenshots.moc"
