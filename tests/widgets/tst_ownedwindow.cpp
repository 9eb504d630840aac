// A secondary window and the window it belongs to: it opens centred on its
// owner, whole on the owner's screen, and the window system is asked to keep
// it above the owner while it is modal or the owner stays on top, or always
// for a window that works on its owner's view.
#include "testmain.h"
#include "widgets/ownedwindow.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

class TestOwnedWindow : public QObject
{
    Q_OBJECT
private slots:
    void centredOn_data();
    void centredOn();
    void opensOverItsOwner();
    void keptAboveWhileModalOrOwnerOnTop_data();
    void keptAboveWhileModalOrOwnerOnTop();
    void keptAboveAlways();
    void ownerGone();
};

void TestOwnedWindow::centredOn_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");
    // The area: a 1280x1000 screen below a 24-pixel panel.
    QTest::newRow("centred") << QRect(271, 170, 738, 707) << QSize(312, 214) << QRect(484, 417, 312, 214);
    QTest::newRow("larger than its owner")
        << QRect(271, 170, 738, 707) << QSize(1026, 793) << QRect(127, 127, 1026, 793);
    QTest::newRow("owner in the bottom right corner")
        << QRect(542, 317, 738, 707) << QSize(1026, 793) << QRect(254, 231, 1026, 793);
    QTest::newRow("owner in the top left corner")
        << QRect(0, 24, 738, 707) << QSize(1026, 793) << QRect(0, 24, 1026, 793);
    QTest::newRow("owner half off the screen")
        << QRect(-400, 500, 738, 707) << QSize(312, 214) << QRect(0, 747, 312, 214);
    QTest::newRow("taller than the area") << QRect(271, 170, 738, 707) << QSize(400, 1100) << QRect(440, 24, 400, 1100);
}

void TestOwnedWindow::centredOn()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, size);
    QFETCH(QRect, expected);
    QCOMPARE(OwnedWindow::centredOn(owner, size, QRect(0, 24, 1280, 1000)), expected);
}

// Each opening centres it on its owner where the owner is now; larger than
// the screen's free area, it is made smaller.
void TestOwnedWindow::opensOverItsOwner()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(QRect(area.topLeft() + QPoint(40, 30), QSize(300, 200)));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QWidget window;
    window.resize(100, 60);
    OwnedWindow::attach(&window, &owner);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().center(), owner.frameGeometry().center());

    window.hide();
    owner.move(owner.pos() + QPoint(50, 20));
    window.move(area.topLeft());
    window.show();
    QCOMPARE(window.frameGeometry().center(), owner.frameGeometry().center());

    window.hide();
    window.resize(area.size() + QSize(200, 100));
    window.show();
    QVERIFY(area.contains(window.frameGeometry()));
}

void TestOwnedWindow::keptAboveWhileModalOrOwnerOnTop_data()
{
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("ownerOnTop");
    QTest::addColumn<bool>("above");
    QTest::newRow("neither") << false << false << false;
    QTest::newRow("modal") << true << false << true;
    QTest::newRow("owner on top") << false << true << true;
    QTest::newRow("modal, owner on top") << true << true << true;
}

void TestOwnedWindow::keptAboveWhileModalOrOwnerOnTop()
{
    QFETCH(bool, modal);
    QFETCH(bool, ownerOnTop);
    QFETCH(bool, above);
    QWidget owner;
    if (ownerOnTop)
        owner.setWindowFlag(Qt::WindowStaysOnTopHint);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Invio SMS"));
    if (modal)
        window.setWindowModality(Qt::ApplicationModal);
    OwnedWindow::attach(&window, &owner);
    window.show();
    QVERIFY(window.windowHandle());
    QCOMPARE(window.windowHandle()->transientParent(), above ? owner.windowHandle() : nullptr);
    // A plain window kept above is a dialog to the window system, with the
    // buttons of a window of its own; the widget stays what it is.
    QCOMPARE(window.windowHandle()->type(), above ? Qt::Dialog : Qt::Window);
    if (above)
        QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(window.windowType(), Qt::Window);

    // The owner gives up staying on top and opens anew: an open window that
    // is not modal is kept above it no more.
    if (ownerOnTop && !modal) {
        owner.setWindowFlag(Qt::WindowStaysOnTopHint, false);
        owner.show();
        QTRY_VERIFY(!window.windowHandle()->transientParent());
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowHandle()->type(), Qt::Window);
    }
}

// The call history's filter: a plain window, kept above its owner whether
// or not the owner stays on top, each time it opens. It goes and comes with
// its owner: no button of its own minimizes it.
void TestOwnedWindow::keptAboveAlways()
{
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Filtro Registro Chiamate"));
    OwnedWindow::attach(&window, &owner, OwnedWindow::Stacking::AboveOwner);
    for (int opening = 0; opening < 2; ++opening) {
        window.show();
        QVERIFY(window.windowHandle());
        QCOMPARE(window.windowHandle()->transientParent(), owner.windowHandle());
        QCOMPARE(window.windowHandle()->type(), Qt::Dialog);
        const Qt::WindowFlags flags = window.windowHandle()->flags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(window.windowType(), Qt::Window);
        window.close();
    }
}

void TestOwnedWindow::ownerGone()
{
    auto *owner = new QWidget;
    owner->setWindowFlag(Qt::WindowStaysOnTopHint);
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner));
    QDialog dialog;
    OwnedWindow::attach(&dialog, owner);
    delete owner;
    dialog.move(10, 10);
    dialog.show();
    QVERIFY(dialog.windowHandle());
    QVERIFY(!dialog.windowHandle()->transientParent());
}

DESKLINE_TEST_MAIN(TestOwnedWindow)
#include "tst_ownedwindow.moc"
