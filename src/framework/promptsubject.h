// The subject of a question asked through the prompt service
// (promptservice.h), apart from it: Qt Core only, so that the widget-free
// call controller names the subjects of its questions.
#pragma once

#include <QObject>

// What a question is about: a ringing call, a log-in. Whoever asks holds
// one for the question and ends it when the subject is gone (the caller gave
// up, the session ended). A message box about it that is open then closes
// itself, as if answered with its cancel (PromptService::cancelAnswer()); one
// asked about a subject gone already is not shown and gets that answer at
// once. The asker tells by isGone() that nothing the answer would lead to is
// due. A subject destroyed while its box is open closes the box too.
class PromptSubject : public QObject
{
    Q_OBJECT
public:
    explicit PromptSubject(QObject *parent = nullptr) : QObject(parent) {}

    bool isGone() const { return gone; }
    // The subject is gone; once, later calls change nothing.
    void end();

signals:
    void ended();

private:
    bool gone = false;
};
