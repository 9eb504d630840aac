// The questions and dialogs of a logged-in window, shown for real, belong to
// the window that asks: each is its child, so the window system keeps it
// above that window, also while the window stays on top of the others
// ("Sempre in primo piano"). A question of no window opened behind a window
// on top, which then waited for its answer and ignored every click.
#include "modalanswerer.h"
#include "sessionfixture.h"
#include "testhelpers.h"
#include "testmain.h"

#include <QWindow>

using namespace sessiontest;

namespace
{
// What a modal window shows of its place: the window it belongs to.
struct Seen {
    QString title;
    QPointer<QWidget> ownerWindow;
    QPointer<QWindow> transientParent;
};

Seen look(QWidget *modal)
{
    Seen s;
    s.title = modal->windowTitle();
    s.ownerWindow = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
    s.transientParent = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
    return s;
}

enum class Asks { Quit, ForwardNumber, WrongPassword };
} // namespace

Q_DECLARE_METATYPE(Asks)

class TestSessionQuestions : public QObject
{
    Q_OBJECT
private slots:
    void questionsBelongToTheWindowOnTop_data();
    void questionsBelongToTheWindowOnTop();
};

void TestSessionQuestions::questionsBelongToTheWindowOnTop_data()
{
    QTest::addColumn<Asks>("asks");
    QTest::addColumn<QStringList>("titles"); // how their titles end
    QTest::newRow("quit") << Asks::Quit << QStringList{QStringLiteral(" - Chiusura applicazione")};
    QTest::newRow("number to forward to")
        << Asks::ForwardNumber << QStringList{QStringLiteral("Inserire il numero di redirezione")};
    // The refusal, then the credentials dialog it leads to.
    QTest::newRow("wrong password") << Asks::WrongPassword
                                    << QStringList{QStringLiteral("Errore autenticazione"),
                                                   QStringLiteral("Authentication")};
}

void TestSessionQuestions::questionsBelongToTheWindowOnTop()
{
    QFETCH(Asks, asks);
    QFETCH(QStringList, titles);
    SessionFixture f;
    QList<Seen> seen;
    // Each one is closed with Escape: No, Cancel, or the only button.
    testsupport::ModalAnswerer answerer([&seen](QWidget *modal) {
        seen << look(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    MPGui w{f.config(QStringLiteral("demo"),
                     asks == Asks::WrongPassword ? QStringLiteral("wrong") : QStringLiteral("demo"))};
    w.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // "Sempre in primo piano" from the view menu.
    actionNamed(w, QStringLiteral("m_alwaysOnTopAction"))->trigger();
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    switch (asks) {
    case Asks::Quit:
        QVERIFY(waitForLogin(w));
        actionNamed(w, QStringLiteral("quitAction"))->trigger();
        break;
    case Asks::ForwardNumber:
        QVERIFY(waitForLogin(w));
        testsupport::clickButton(w, QStringLiteral("btnRedirect"));
        break;
    case Asks::WrongPassword:
        break;
    }
    QTRY_COMPARE(seen.size(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        const Seen &s = seen.at(i);
        QVERIFY2(s.title.endsWith(titles.at(i)), qPrintable(s.title));
        QVERIFY2(s.ownerWindow == &w, qPrintable(s.title));
        QVERIFY2(s.transientParent && s.transientParent == w.windowHandle(), qPrintable(s.title));
    }
    // Answered, nothing waits: the window takes the user's clicks again, and
    // declining to quit kept it.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.isVisible());
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

DESKLINE_TEST_MAIN(TestSessionQuestions)
#include "tst_session_questions.moc"
