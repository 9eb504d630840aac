// A call port for tests: it records every command the call controller sends
// as "route kind line [other] [number]" and answers the user's questions as
// the test sets them, so the controller runs without phones, a PBX or
// dialogs.
#pragma once

#include "calls/callport.h"

#include <QSet>
#include <QStringList>

#include <functional>

// Stands in for the call controller's port: fields set by a test decide its answers, and the lists
// fill as the controller calls it.
class RecordingPort : public CallPort
{
public:
    // Returned unchanged by backends().
    CallControlRules::Backends b;
    bool connected = true;
    // send() still records a command of these kinds but reports it as failed.
    QSet<CallCommand::Kind> refused; // commands the back-end refuses
    // A line here counts as both live and active; one only in engineProgress is live but not
    // active.
    QSet<qint64> engineActive;
    QSet<qint64> engineProgress;
    QStringList sent;          // "route kind line [other] [number]"
    QStringList events;        // what happened to the user
    bool newCallAnswer = true; // the question before a second call
    bool busyAnswer = true;
    bool dialogOk = true;
    QString dialogText;
    // Run inside each of the three question methods, after the event is recorded and before the
    // answer is returned, so a test can change state while the question is open.
    std::function<void()> duringPrompt; // calls going on while a prompt is open
    // One "line: text" entry per showError() call, in call order.
    QStringList errors;
    // Set to the transfer-target text by promptForTarget() or a Target focus, and cleared by
    // clearPlaceholder() or a None focus; other prompts leave it as it was.
    QString placeholder;

    // Route::None and any value outside the switch both fall through to "none".
    static QString routeName(CallControlRules::Route r)
    {
        switch (r) {
        case CallControlRules::Route::Engine:
            return QStringLiteral("engine");
        case CallControlRules::Route::DeskPhone:
            return QStringLiteral("desk");
        case CallControlRules::Route::Cti:
            return QStringLiteral("cti");
        case CallControlRules::Route::None:
            break;
        }
        return QStringLiteral("none");
    }
    static QString kindName(CallCommand::Kind k)
    {
        // Read by the numeric value of k, so the entries follow the order of Kind and k must be
        // below the entry count.
        static const char *names[] = {"hangup",        "answer",         "refuse",      "stopRinging", "park",
                                      "hold",          "retrieve",       "record",      "dtmf",        "initAttended",
                                      "blind",         "complete",       "secondCall",  "redirect",    "fastTransfer",
                                      "join",          "dial",           "clickToCall", "busyTone",    "congestionTone",
                                      "queryDuration", "queryPeakLevel", "followParty", "release"};
        return QString::fromLatin1(names[k]);
    }

    CallControlRules::Backends backends() const override { return b; }
    bool ctiConnected() const override { return connected; }
    bool send(const CallCommand &c) override
    {
        QString text =
            routeName(c.route) + QLatin1Char(' ') + kindName(c.kind) + QLatin1Char(' ') + QString::number(c.line);
        // An other of -1 means there is none, so nothing is added.
        if (c.other != -1)
            text += QLatin1Char(' ') + QString::number(c.other);
        if (!c.number.isEmpty())
            text += QLatin1Char(' ') + c.number;
        // For ClickToCall the prefix is appended with a slash and no space, after the number if
        // there is one.
        if (c.kind == CallCommand::ClickToCall)
            text += QLatin1Char('/') + QString::number(c.prefix);
        sent << text;
        // Every command is recorded first, so a refused one still shows in sent.
        return !refused.contains(c.kind);
    }
    bool engineLineLive(qint64 l) const override { return engineActive.contains(l) || engineProgress.contains(l); }
    bool engineLineActive(qint64 l) const override { return engineActive.contains(l); }
    void promptForTarget() override { placeholder = QStringLiteral("Digita il numero a cui trasferire"); }
    void clearPlaceholder() override { placeholder.clear(); }
    void clearNumberField() override { events << QStringLiteral("field cleared"); }
    void focusNumberField(FieldPrompt prompt) override
    {
        if (prompt == FieldPrompt::None)
            placeholder.clear();
        else if (prompt == FieldPrompt::Target)
            placeholder = QStringLiteral("Digita il numero a cui trasferire");
        events << QStringLiteral("field focused");
    }
    bool confirmBusyTarget(const QString &n) override
    {
        events << QStringLiteral("busy prompt %1").arg(n);
        if (duringPrompt)
            duringPrompt();
        return busyAnswer;
    }
    bool askNumber(NumberDialog, QString *n) override
    {
        events << QStringLiteral("number dialog");
        if (duringPrompt)
            duringPrompt();
        *n = dialogText;
        return dialogOk;
    }
    bool confirmNewCall(bool closing, PromptSubject *) override
    {
        events << (closing ? QStringLiteral("new call question, closing") : QStringLiteral("new call question"));
        if (duringPrompt)
            duringPrompt();
        return newCallAnswer;
    }
    void showError(qint64 l, const QString &text) override { errors << QStringLiteral("%1: %2").arg(l).arg(text); }
};
