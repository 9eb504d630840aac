/*
 * Keeps at most one request in flight and folds every further ask into one queued flag. The queued
 * ask is sent when the answer arrives, when the answer timer fires, or when the spacing timer
 * ends. sendNow() is the only place that sends, and it checks the spacing against the time of the
 * last sending.
 */
#include "requestgate.h"

#include "globallogger.h"

RequestGate::RequestGate(QString gateName, std::function<bool()> sendRequest, Timing t, QObject *parent)
    : QObject(parent), name(std::move(gateName)), send(std::move(sendRequest)), timing(t)
{
    answerTimer.setSingleShot(true);
    answerTimer.setInterval(timing.answerTimeoutMs);
    spacingTimer.setSingleShot(true);
    // A coarse timer may fire somewhat early; sendNow() would then find the spacing not yet over
    // and arm the timer once more.
    spacingTimer.setTimerType(Qt::PreciseTimer);
    connect(&answerTimer, &QTimer::timeout, this, &RequestGate::onAnswerTimeout);
    connect(&spacingTimer, &QTimer::timeout, this, [this] {
        if (queued && !inFlight)
            sendNow();
    });
}

void RequestGate::request()
{
    if (inFlight || spacingTimer.isActive()) {
        queued = true;
        return;
    }
    sendNow();
}

void RequestGate::sendNow()
{
    if (timing.spacingMs > 0 && lastSend.isValid()) {
        const qint64 since = lastSend.elapsed();
        if (since < timing.spacingMs) {
            queued = true;
            // The timer is armed for the rest of the spacing: with 1000 ms spacing and the last
            // sending 300 ms ago, it waits 700 ms.
            spacingTimer.start(int(timing.spacingMs - since));
            return;
        }
    }
    queued = false;
    // When send() fails, nothing is in flight and the queued flag is already cleared, so the ask
    // is dropped rather than kept waiting.
    if (!send())
        return;
    inFlight = true;
    ++sent;
    lastSend.start();
    answerTimer.start();
}

void RequestGate::answered()
{
    if (!inFlight)
        return;
    inFlight = false;
    answerTimer.stop();
    if (queued)
        sendNow();
}

void RequestGate::onAnswerTimeout()
{
    if (timing.hasAnswer)
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << name << "got no answer within" << timing.answerTimeoutMs << "ms";
    inFlight = false;
    if (queued)
        sendNow();
}

void RequestGate::reset()
{
    inFlight = false;
    queued = false;
    answerTimer.stop();
    spacingTimer.stop();
    lastSend.invalidate();
}
