// A maximized window asked back to its normal state is sized for a view at
// the window system's answer or at the limit, whichever comes first (and
// again at a late answer). A later view asked for replaces the one waiting;
// a window sized since keeps a late answer from sizing anything.
#include "mainwindow/normalstatewait.h"
#include "testmain.h"

#include <QWidget>
#include <QWindow>

namespace
{
// Counts the window system's answers that the window is no longer maximized.
class NormalAnswers : public QObject
{
public:
    explicit NormalAnswers(QWindow *window) : window(window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::WindowStateChange &&
            !(window->windowStates() & Qt::WindowMaximized))
            ++count;
        return false;
    }

private:
    QWindow *window;
};

// Notes the views the window is sized for, by their sizes.
class NotedViews : public NormalStateWait::Sizer
{
public:
    static QSize slim() { return QSize(300, 200); }
    static QSize extended() { return QSize(600, 500); }
    QStringList views;
    void sizeWindowForView(const QPoint &, const QSize &size) override
    {
        views << (size == slim() ? QStringLiteral("slim") : QStringLiteral("extended"));
    }
};
} // namespace

class TestNormalStateWait : public QObject
{
    Q_OBJECT
private slots:
    void order_data();
    void order();
    void notMaximizedDoesNotWait();
};

void TestNormalStateWait::order_data()
{
    QTest::addColumn<bool>("limitFirst");
    QTest::addColumn<bool>("secondView");
    QTest::addColumn<bool>("sizedSince");
    QTest::addColumn<QStringList>("ran");

    QTest::newRow("answer within the limit") << false << false << false << QStringList{"slim"};
    QTest::newRow("answer within the limit, a second view asked meanwhile")
        << false << true << false << QStringList{"extended"};
    QTest::newRow("limit first, then the late answer") << true << false << false << QStringList{"slim", "slim"};
    QTest::newRow("limit first, a second view asked, then the late answer")
        << true << true << false << QStringList{"slim", "extended", "extended"};
    QTest::newRow("limit first, the window sized since, then the late answer")
        << true << false << true << QStringList{"slim"};
}

void TestNormalStateWait::order()
{
    QFETCH(bool, limitFirst);
    QFETCH(bool, secondView);
    QFETCH(bool, sizedSince);
    QFETCH(QStringList, ran);

    QWidget window;
    window.resize(400, 300);
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.windowHandle()->windowStates() & Qt::WindowMaximized);
    NormalAnswers answers(window.windowHandle());

    // A limit of none runs the work at the next turn of the event loop; one
    // longer than any test is never reached.
    NotedViews sized;
    const QStringList &done = sized.views;
    NormalStateWait wait(&window, sized, limitFirst ? 0 : 24 * 3600 * 1000);
    QVERIFY(wait.mustWait());
    wait.wait(QPoint(10, 10), NotedViews::slim());
    QVERIFY(wait.isWaiting());
    if (limitFirst) {
        QTRY_COMPARE(done, QStringList{"slim"});
        QVERIFY(!wait.isWaiting());
    }
    if (secondView)
        wait.wait(QPoint(10, 10), NotedViews::extended());
    if (limitFirst && secondView)
        QTRY_COMPARE(done, (QStringList{"slim", "extended"}));
    if (sizedSince)
        wait.cancel();
    // The window system answers.
    window.showNormal();
    QTRY_COMPARE(answers.count, 1);
    QCoreApplication::processEvents();
    QCOMPARE(done, ran);
    QVERIFY(!wait.isWaiting());
    QVERIFY(!wait.mustWait());
}

void TestNormalStateWait::notMaximizedDoesNotWait()
{
    QWidget window;
    window.resize(400, 300);
    NotedViews sized;
    NormalStateWait wait(&window, sized);
    // Neither hidden nor shown in its normal state.
    QVERIFY(!wait.mustWait());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!wait.mustWait());
}

DESKLINE_TEST_MAIN(TestNormalStateWait)
#include "tst_normalstatewait.moc"
