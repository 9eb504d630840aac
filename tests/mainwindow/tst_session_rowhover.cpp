// The row under the mouse, as it is painted: the window logged in to the
// simulated PBX, on a real X server (tests/support/on-xvfb.sh), the pointer
// moved over a row of each directory and call-history list (and of the
// extensions in the large-font view); the row is filled with the lists'
// hover colour, and the row the pointer left is white again. With
// DESKLINE_SCREENSHOT_DIR set the screen is saved with the row hovered.
#include "app/desklinestartup.h"
#include "paintedtexts.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/customtreeview.h"

#include <QCursor>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

using namespace sessiontest;
using testsupport::child;

namespace
{
const QColor kHover(214, 237, 250);

// The share of the row's pixels, as the screen shows them, in the hover
// colour.
double hoverShare(const CustomTreeView *view, const QModelIndex &index)
{
    const QRect cell = view->visualRect(index);
    const QRect row(view->viewport()->mapToGlobal(QPoint(0, cell.top())),
                    QSize(view->viewport()->width(), cell.height()));
    const QImage shot = view->screen()->grabWindow(0, row.x(), row.y(), row.width(), row.height()).toImage();
    if (shot.isNull() || shot.width() * shot.height() == 0)
        return 0;
    int hovered = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - kHover.red()) <= 2 && qAbs(c.green() - kHover.green()) <= 2 &&
                qAbs(c.blue() - kHover.blue()) <= 2)
                ++hovered;
        }
    }
    return double(hovered) / (shot.width() * shot.height());
}

// The pointer in the middle of a row, as the user moves the mouse there.
void pointAt(const CustomTreeView *view, const QModelIndex &index)
{
    const QRect cell = view->visualRect(index);
    QCursor::setPos(view->viewport()->mapToGlobal(QPoint(view->viewport()->width() / 2, cell.center().y())));
}
} // namespace

class TestSessionRowHover : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hoveredRowIsFilled_data();
    void hoveredRowIsFilled();
};

void TestSessionRowHover::initTestCase()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("looks at what is painted: runs on an X server (tests/support/on-xvfb.sh)");
    // The program's fonts and style sheet, as its entry sets them.
    DesklineStartup::loadFonts();
    qApp->setStyleSheet(DesklineStartup::styleSheetFor(DesklineStartup::StartupFontSizeIncrement));
}

void TestSessionRowHover::hoveredRowIsFilled_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("large");
    QTest::newRow("Interni") << "extTabWidget"
                             << "tvExtensions" << false;
    QTest::newRow("Rubrica") << "contactsTabWidget"
                             << "tvContacts" << false;
    QTest::newRow("Recenti") << "cdrTabWidget"
                             << "tvCdr" << false;
    QTest::newRow("Interni, large-font view") << "extTabWidget"
                                              << "tvExtensions" << true;
}

void TestSessionRowHover::hoveredRowIsFilled()
{
    QFETCH(QString, tab);
    QFETCH(QString, list);
    QFETCH(bool, large);
    SessionFixture f;
    ScriptedPrompts prompts;
    MSETTINGS::setFontSizeIncrement(DesklineStartup::StartupFontSizeIncrement);
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (large)
        w.onVimpairedViewRequested(true);

    // The list's tab, chosen on the tab bar.
    auto *tabs = child<QTabWidget>(w, QStringLiteral("tabContactsWidget"));
    const int page = tabs->indexOf(child<QWidget>(w, tab));
    QVERIFY(page >= 0);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
    QTRY_COMPARE(tabs->currentIndex(), page);
    auto *view = child<CustomTreeView>(w, list);
    QTRY_VERIFY(view->isVisible() && view->model() && view->model()->rowCount() >= 3);
    const QModelIndex first = view->model()->index(1, 0);
    const QModelIndex second = view->model()->index(2, 0);
    QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(second)));

    // Before the pointer comes, the row is white.
    QCursor::setPos(w.mapToGlobal(QPoint(w.width() / 2, 2)));
    QTRY_VERIFY(hoverShare(view, first) < 0.1);

    pointAt(view, first);
    QTRY_VERIFY2(hoverShare(view, first) > 0.6, qPrintable(QString::number(hoverShare(view, first))));
    const QString dir = qEnvironmentVariable("DESKLINE_SCREENSHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir)) {
        QString name = QStringLiteral("rowhover-%1").arg(QString::fromLatin1(QTest::currentDataTag()));
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
        w.screen()->grabWindow(0).save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    // The fill follows the pointer to the next row.
    pointAt(view, second);
    QTRY_VERIFY2(hoverShare(view, second) > 0.6, qPrintable(QString::number(hoverShare(view, second))));
    QTRY_VERIFY(hoverShare(view, first) < 0.1);
}

DESKLINE_TEST_MAIN(TestSessionRowHover)
#include "tst_session_rowhover.moc"
