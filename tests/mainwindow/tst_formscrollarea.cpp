// The scroll area around the main form, taken down while a control of the
// form holds the keyboard focus: the control goes with it, once.
#include "mainwindow/formscrollarea.h"
#include "testmain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

class TestFormScrollArea : public QObject
{
    Q_OBJECT
private slots:
    void destroyedWithTheFocusInside();
};

// The area is destroyed while a control of its form has the keyboard focus
// in the active window (as the main window after a restart under X11, where
// the window system reports the loss of focus only later): the control
// announces the change of focus as it goes, after the area's own members.
void TestFormScrollArea::destroyedWithTheFocusInside()
{
    QWidget window;
    auto *form = new QWidget;
    auto *field = new QLineEdit(form);
    (new QVBoxLayout(form))->addWidget(field);
    auto *area = new FormScrollArea(form, &window);
    (new QVBoxLayout(&window))->addWidget(area);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field);

    QPointer<QLineEdit> watched(field);
    delete area;
    QVERIFY(watched.isNull());
    QVERIFY(QApplication::focusWidget() != field);
}

DESKLINE_TEST_MAIN(TestFormScrollArea)
#include "tst_formscrollarea.moc"
