/*
 * Picks which place holder gives way to a newcomer: one pass keeps the Refused holder with the
 * earliest sinceMs and the Handshake or Request holder that has owed its step longest, skipping
 * Answering ones.
 */
#include "apiplaces.h"

namespace ApiPlaces
{

Choice choose(const QVector<Holder> &holders, qint64 nowMs, int graceMs)
{
    // Unread bytes: a step taken just now, unless the peer trickles.
    const auto owedSince = [nowMs](const Holder &h) { return h.unread && !h.trickling ? nowMs : h.sinceMs; };
    Choice choice;
    int refused = -1;
    int owing = -1; // the one that has owed its step for longest
    for (int i = 0; i < holders.size(); ++i) {
        const Holder &h = holders.at(i);
        switch (h.stage) {
        case Holder::Answering:
            break;
        case Holder::Refused:
            if (refused < 0 || h.sinceMs < holders.at(refused).sinceMs)
                refused = i;
            break;
        case Holder::Handshake:
        case Holder::Request:
            if (owing < 0 || owedSince(h) < owedSince(holders.at(owing)))
                owing = i;
            break;
        }
    }
    if (refused >= 0) {
        choice.kind = Choice::TakePlaceOf;
        choice.holder = refused;
    } else if (owing >= 0 && nowMs - owedSince(holders.at(owing)) >= graceMs) {
        choice.kind = Choice::TakePlaceOf;
        choice.holder = owing;
    } else if (owing >= 0) {
        choice.kind = Choice::Wait;
        // Example: owed since 100, grace 50, now 120, so the newcomer waits 30 ms.
        choice.waitMs = owedSince(holders.at(owing)) + graceMs - nowMs;
    }
    // With only Answering holders, the default Refuse stands.
    return choice;
}

} // namespace ApiPlaces
