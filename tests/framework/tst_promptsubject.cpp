// Questions about a subject (a ringing call, a log-in): once the subject is
// gone, the box open about it closes as if answered with its cancel, the one
// Escape gives; one asked about a subject gone already is not shown. The real
// message box and the tests' scripted prompts do the same.
#include "framework/promptservice.h"
#include "modalanswerer.h"
#include "scriptedprompts.h"
#include "testmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <memory>

Q_DECLARE_METATYPE(QMessageBox::StandardButtons)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace
{
PromptService::Message question(QMessageBox::StandardButtons buttons)
{
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Question;
    msg.title = QStringLiteral("Deskline - Nuova chiamata");
    msg.text = QStringLiteral("Attualmente si è impegnati in un'altra conversazione.\nSi desidera mettere in attesa "
                              "la chiamata in corso e avviarne una nuova?");
    msg.buttons = buttons;
    return msg;
}

// The button sets of the program's boxes, and a few more, with the answer
// Escape gives each.
void buttonSets()
{
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("cancel");
    QTest::newRow("Ok") << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Ok;
    QTest::newRow("Yes, No") << (QMessageBox::Yes | QMessageBox::No) << QMessageBox::No;
    QTest::newRow("Ok, Cancel") << (QMessageBox::Ok | QMessageBox::Cancel) << QMessageBox::Cancel;
    QTest::newRow("Yes, No, Cancel") << (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                                     << QMessageBox::Cancel;
    QTest::newRow("Save, Discard, Cancel")
        << (QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel) << QMessageBox::Cancel;
    QTest::newRow("Retry, Close") << (QMessageBox::Retry | QMessageBox::Close) << QMessageBox::Close;
    QTest::newRow("Abort, Retry, Ignore")
        << (QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore) << QMessageBox::Abort;
    // Nothing Escape would press: closed with no answer.
    QTest::newRow("Yes, Ok") << (QMessageBox::Yes | QMessageBox::Ok) << QMessageBox::NoButton;
    QTest::newRow("Abort, Close") << (QMessageBox::Abort | QMessageBox::Close) << QMessageBox::NoButton;
}
} // namespace

class TestPromptSubject : public QObject
{
    Q_OBJECT
private slots:
    void cancelIsWhatEscapeAnswers_data() { buttonSets(); }
    void cancelIsWhatEscapeAnswers();
    void realBoxClosesWhenItsSubjectGoes_data();
    void realBoxClosesWhenItsSubjectGoes();
    void scriptedBoxClosesWhenItsSubjectGoes_data() { buttonSets(); }
    void scriptedBoxClosesWhenItsSubjectGoes();
    void goneSubjectIsNotAskedAbout();
};

// The rule names the button a user's Escape presses on the real box.
void TestPromptSubject::cancelIsWhatEscapeAnswers()
{
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, cancel);
    QCOMPARE(PromptService::cancelAnswer(buttons), cancel);
    const std::unique_ptr<QMessageBox> box = DefaultPromptService::messageBox(nullptr, question(buttons));
    box->open();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QTest::keyClick(box.get(), Qt::Key_Escape);
    if (cancel == QMessageBox::NoButton) {
        QVERIFY(box->isVisible());
        return;
    }
    QTRY_VERIFY(!box->isVisible());
    QCOMPARE(box->result(), int(cancel));
}

void TestPromptSubject::realBoxClosesWhenItsSubjectGoes_data()
{
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("cancel");
    QTest::addColumn<bool>("destroyed"); // else ended
    QTest::newRow("Yes, No: ended") << (QMessageBox::Yes | QMessageBox::No) << QMessageBox::No << false;
    QTest::newRow("Ok: ended") << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Ok << false;
    QTest::newRow("Ok, Cancel: destroyed") << (QMessageBox::Ok | QMessageBox::Cancel) << QMessageBox::Cancel << true;
    QTest::newRow("Yes, Ok: ended") << (QMessageBox::Yes | QMessageBox::Ok) << QMessageBox::NoButton << false;
}

// The default service's box is on screen when its subject goes: it closes
// by itself with its cancel answer, the user pressing nothing.
void TestPromptSubject::realBoxClosesWhenItsSubjectGoes()
{
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, cancel);
    QFETCH(bool, destroyed);
    DefaultPromptService service;
    auto subject = std::make_unique<PromptSubject>();
    PromptService::Message msg = question(buttons);
    msg.subject = subject.get();
    bool wasShown = false;
    bool closedItself = false;
    testsupport::ModalAnswerer answerer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        wasShown = box->text() == msg.text;
        if (destroyed)
            subject.reset();
        else
            subject->end();
        closedItself = QTest::qWaitFor([box] { return !box->isVisible(); }, testsupport::kConditionWaitMs);
        if (!closedItself)
            box->buttons().constFirst()->click(); // the test goes on, failed
    });
    const QMessageBox::StandardButton answer = service.message(nullptr, msg);
    QVERIFY(wasShown);
    QVERIFY(closedItself);
    QCOMPARE(answer, cancel);
    QCOMPARE(answerer.answered(), 1);
}

// The scripted box takes its scripted answer unless its subject goes while
// it is open: then it is closed with its cancel answer, and no longer open
// from that moment.
void TestPromptSubject::scriptedBoxClosesWhenItsSubjectGoes()
{
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, cancel);
    ScriptedPrompts prompts;
    PromptSubject subject;
    PromptService::Message msg = question(buttons);
    msg.subject = &subject;
    // The script's answer: another button than the cancel where there is one.
    QMessageBox::StandardButton scripted = cancel;
    for (uint b = QMessageBox::FirstButton; b <= QMessageBox::LastButton && scripted == cancel; b <<= 1) {
        if (buttons & b)
            scripted = QMessageBox::StandardButton(b);
    }

    // The subject stays: the script answers.
    bool openMeanwhile = false;
    prompts.whileOpen(QStringLiteral(" - Nuova chiamata"),
                      [&] { openMeanwhile = prompts.openTitles == QStringList{msg.title}; });
    prompts.answerNext(scripted);
    QCOMPARE(prompts.message(nullptr, msg), scripted);
    QVERIFY(openMeanwhile);
    QVERIFY(!prompts.shown.last().closedItself);
    QVERIFY(prompts.openTitles.isEmpty());

    // The subject goes while the box is open.
    QStringList openAfterEnd{QStringLiteral("not looked at")};
    prompts.whileOpen(QStringLiteral(" - Nuova chiamata"), [&] {
        subject.end();
        openAfterEnd = prompts.openTitles;
    });
    prompts.answerNext(scripted);
    QCOMPARE(prompts.message(nullptr, msg), cancel);
    QCOMPARE(openAfterEnd, QStringList());
    QCOMPARE(prompts.shown.size(), 2);
    QVERIFY(prompts.shown.last().closedItself);
    QCOMPARE(prompts.shown.last().answer, cancel);
}

// A question about a subject gone already is not shown, by either service,
// nor when it was posted and its subject went before its turn.
void TestPromptSubject::goneSubjectIsNotAskedAbout()
{
    PromptSubject subject;
    subject.end();
    PromptService::Message msg = question(QMessageBox::Yes | QMessageBox::No);
    msg.subject = &subject;
    {
        DefaultPromptService service;
        int shown = 0;
        testsupport::ModalAnswerer answerer([&shown](QWidget *modal) {
            ++shown;
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(service.message(nullptr, msg), QMessageBox::No);
        QCOMPARE(shown, 0);
    }
    ScriptedPrompts prompts;
    prompts.answerNext(QMessageBox::Yes);
    QCOMPARE(prompts.message(nullptr, msg), QMessageBox::No);
    QVERIFY(prompts.shown.isEmpty());

    auto later = std::make_unique<PromptSubject>();
    msg.subject = later.get();
    prompts.postMessage(nullptr, msg);
    later->end();
    bool next = false;
    prompts.post(nullptr, QStringLiteral("next"), [&next] { next = true; });
    QTRY_VERIFY(next);
    QVERIFY(prompts.shown.isEmpty());
}

DESKLINE_TEST_MAIN(TestPromptSubject)
#include "tst_promptsubject.moc"
