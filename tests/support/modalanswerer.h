// Answers the real modal windows the program opens while a test drives it
// (with the default prompt service, not scripted prompts): each one, once on
// screen, goes to `answer`, which reads it and closes it as a user would.
//
//     QList<Seen> seen;
//     testsupport::ModalAnswerer answerer([&](QWidget *modal) {
//         seen << look(modal);
//         QTest::mouseClick(noButton(modal), Qt::LeftButton);
//     });
//     clickButton(w, "btnQuit");   // returns once the question is answered
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport
{

class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start(20);
    }
    int answered() const { return m_answered; }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // One answer per showing: a dialog that stays open is not answered twice.
        if (!modal || !modal->isVisible() || (modal == m_last && m_lastStillOpen))
            return;
        m_last = modal;
        m_lastStillOpen = true;
        ++m_answered;
        m_answer(modal);
        m_lastStillOpen = m_last && m_last->isVisible();
    }

    std::function<void(QWidget *)> m_answer;
    QTimer m_poll;
    QPointer<QWidget> m_last;
    bool m_lastStillOpen = false;
    int m_answered = 0;
};

} // namespace testsupport
