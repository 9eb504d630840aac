// Questions posted from a delivery (PromptService::post): they run once the
// caller has returned, one at a time in their order, a second one of the same
// key is dropped while the first waits or is open, and none runs for a
// context that is gone.
#include "framework/promptservice.h"
#include "scriptedprompts.h"
#include "testmain.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class TestPostedPrompts : public QObject
{
    Q_OBJECT
private slots:
    void runsOnceTheCallerHasReturned();
    void oneAtATimeInOrder();
    void sameKeyIsAskedOnce_data();
    void sameKeyIsAskedOnce();
    void goneContextAsksNothing();
    void messageAboveItsWindow();
};

void TestPostedPrompts::runsOnceTheCallerHasReturned()
{
    ScriptedPrompts prompts;
    QStringList ran;
    // A delivery posts its question and goes on.
    const auto delivery = [&] {
        prompts.post(nullptr, QStringLiteral("a"), [&] { ran << QStringLiteral("question"); });
        ran << QStringLiteral("delivery returns");
    };
    delivery();
    QVERIFY(prompts.isPosted(QStringLiteral("a")));
    QTRY_COMPARE(ran, (QStringList{QStringLiteral("delivery returns"), QStringLiteral("question")}));
    QVERIFY(!prompts.isPosted(QStringLiteral("a")));
}

// The first question is open (its event loop runs, as a dialog's) when the
// second is posted: the second waits until the first is answered, behind the
// one posted before it.
void TestPostedPrompts::oneAtATimeInOrder()
{
    ScriptedPrompts prompts;
    QStringList ran;
    bool bothWaited = false;
    prompts.post(nullptr, QStringLiteral("first"), [&] {
        ran << QStringLiteral("first opens");
        prompts.post(nullptr, QStringLiteral("second"), [&] { ran << QStringLiteral("second"); });
        // Turns of the event loop go by while the first is open.
        int turns = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&turns] { ++turns; });
        tick.start(0);
        QVERIFY(QTest::qWaitFor([&turns] { return turns >= 5; }, testsupport::kConditionWaitMs));
        bothWaited = prompts.isPosted(QStringLiteral("second")) && prompts.isPosted(QStringLiteral("third"));
        ran << QStringLiteral("first answered");
    });
    prompts.post(nullptr, QStringLiteral("third"), [&] { ran << QStringLiteral("third"); });
    QTRY_COMPARE(ran, (QStringList{QStringLiteral("first opens"), QStringLiteral("first answered"),
                                   QStringLiteral("third"), QStringLiteral("second")}));
    QVERIFY(bothWaited);
}

void TestPostedPrompts::sameKeyIsAskedOnce_data()
{
    QTest::addColumn<bool>("whileOpen"); // else while the first still waits
    QTest::newRow("waiting") << false;
    QTest::newRow("open") << true;
}

void TestPostedPrompts::sameKeyIsAskedOnce()
{
    QFETCH(bool, whileOpen);
    ScriptedPrompts prompts;
    int asked = 0;
    const auto ask = [&] { ++asked; };
    if (whileOpen) {
        prompts.post(nullptr, QStringLiteral("account"), [&] {
            ++asked;
            prompts.post(nullptr, QStringLiteral("account"), ask);
        });
    } else {
        prompts.post(nullptr, QStringLiteral("account"), ask);
        prompts.post(nullptr, QStringLiteral("account"), ask);
    }
    QTRY_COMPARE(asked, 1);
    QTRY_VERIFY(!prompts.isPosted(QStringLiteral("account")));
    QCOMPARE(asked, 1);
    // Once answered, the same question may come again.
    prompts.post(nullptr, QStringLiteral("account"), ask);
    QTRY_COMPARE(asked, 2);
}

void TestPostedPrompts::goneContextAsksNothing()
{
    ScriptedPrompts prompts;
    QStringList ran;
    auto window = std::make_unique<QObject>();
    prompts.post(window.get(), QStringLiteral("gone"), [&] { ran << QStringLiteral("gone"); });
    prompts.post(nullptr, QStringLiteral("next"), [&] { ran << QStringLiteral("next"); });
    window.reset();
    QVERIFY(!prompts.isPosted(QStringLiteral("gone")));
    QTRY_COMPARE(ran, QStringList{QStringLiteral("next")});
}

void TestPostedPrompts::messageAboveItsWindow()
{
    ScriptedPrompts prompts;
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Warning;
    msg.title = QStringLiteral("Deskline");
    msg.text = QStringLiteral("Invio del messaggio non riuscito.");
    auto window = std::make_unique<QWidget>();
    prompts.postMessage(window.get(), msg);
    prompts.postMessage(window.get(), msg); // the same again, while it waits
    QVERIFY(prompts.shown.isEmpty());
    QTRY_COMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.first().message.text, msg.text);
    QCOMPARE(prompts.shown.first().message.kind, PromptService::Kind::Warning);
    // A window gone before its turn takes its message with it.
    prompts.postMessage(window.get(), msg);
    bool next = false;
    prompts.post(nullptr, QStringLiteral("next"), [&] { next = true; });
    window.reset();
    QTRY_VERIFY(next);
    QCOMPARE(prompts.shown.size(), 1);
}

DESKLINE_TEST_MAIN(TestPostedPrompts)
#include "tst_postedprompts.moc"
