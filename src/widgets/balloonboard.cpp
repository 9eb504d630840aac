/*
 * Places notification balloons in a stack, from the bottom up. m_balloons finds an open balloon by
 * its KeyPair, and m_places holds each balloon's rise and height. m_leaving marks balloons that
 * are sliding out, and m_waiting holds new balloons whose place is still covered by one that is
 * leaving. A balloon that starts closing leaves m_balloons, so its key can open again. Its place
 * stays reserved until it is destroyed; then forget drops it and showWaiting lets blocked balloons
 * appear.
 */
#include "balloonboard.h"

#include "wdgballoonmessage.h"

#include <algorithm>

void Balloon::registerMetaTypes()
{
    qRegisterMetaType<Balloon::KeyPair>("Balloon::KeyPair");
}

BalloonBoard::BalloonBoard(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("balloonBoard"));
    Balloon::registerMetaTypes();
}

BalloonBoard::~BalloonBoard()
{
    // Balloons are top-level windows without a parent: the ones still on
    // screen go with their owner.
    const QList<QObject *> open = m_places.keys();
    // The maps are cleared and the balloons disconnected before deletion, so their destroyed
    // signals cannot call forget or showWaiting on a board being destroyed.
    m_places.clear();
    m_balloons.clear();
    m_leaving.clear();
    m_waiting.clear();
    for (QObject *balloon : open) {
        disconnect(balloon, nullptr, this, nullptr);
        delete balloon;
    }
}

QList<int> BalloonBoard::occupiedRises() const
{
    QList<int> rises;
    // Leaving balloons are included, since they still occupy screen space.
    for (const Place &place : m_places)
        rises << place.rise;
    return rises;
}

bool BalloonBoard::Place::overlaps(const Place &other) const
{
    // Each balloon holds its own height and the gap below it.
    return rise - wdgBalloonMessage::Gap < other.rise + other.height &&
           other.rise - wdgBalloonMessage::Gap < rise + height;
}

int BalloonBoard::lowestFreeRise(int height) const
{
    QList<Place> open;
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        // Leaving balloons are ignored, so their place can be given away at once; the new balloon
        // then waits in openBalloon until they are gone.
        if (!m_leaving.contains(it.key()))
            open << it.value();
    }
    const auto taken = [&open, height](int rise) {
        for (const Place &place : open) {
            if (Place{rise, height}.overlaps(place))
                return true;
        }
        return false;
    };
    // Candidates are the bottom position and the spot just above each open balloon. After sorting,
    // the lowest one that overlaps nothing wins.
    QList<int> candidates{wdgBalloonMessage::Gap};
    for (const Place &place : open)
        candidates << place.rise + place.height + wdgBalloonMessage::Gap;
    std::sort(candidates.begin(), candidates.end());
    for (int rise : candidates)
        if (!taken(rise))
            return rise;
    return candidates.last();
}

bool BalloonBoard::heldByLeaving(const Place &place) const
{
    for (QObject *leaving : m_leaving) {
        if (m_places.contains(leaving) && place.overlaps(m_places.value(leaving)))
            return true;
    }
    return false;
}

wdgBalloonMessage *BalloonBoard::openBalloon(const QString &message, const Balloon::BalloonInfo &info,
                                             MSETTINGS::AppMode mode, bool phoneApi)
{
    const Balloon::KeyPair key = Balloon::keyOf(info);
    // A balloon with the same type and key is updated in place and nullptr is returned, so no
    // second balloon is created.
    if (wdgBalloonMessage *open = m_balloons.value(key)) {
        open->updateBalloonInfo(info);
        return nullptr;
    }
    auto *balloon = new wdgBalloonMessage(mode, info);
    if (phoneApi)
        balloon->enablePhoneApi(true);
    balloon->setMessage(message);
    // The height is read after setMessage, so the place matches the final size of the content.
    const Place place{lowestFreeRise(balloon->height()), balloon->height()};
    balloon->raiseBy(place.rise);
    m_balloons.insert(key, balloon);
    m_places.insert(balloon, place);
    connect(balloon, &wdgBalloonMessage::sigBaloonMsgClosing, this, &BalloonBoard::onBaloonMsgClosing);
    // The destroyed handler frees the place and may release waiting balloons; only the QObject
    // part is left at that point, which forget handles.
    connect(balloon, &QObject::destroyed, this, [this](QObject *gone) {
        forget(gone);
        showWaiting();
    });
    // A balloon whose place overlaps one still sliding out waits instead of animating over it.
    if (heldByLeaving(place))
        m_waiting << balloon;
    else
        balloon->startShowAnimation(-1);
    return balloon;
}

void BalloonBoard::forget(QObject *balloon)
{
    m_places.remove(balloon);
    m_leaving.remove(balloon);
    m_waiting.removeAll(balloon);
    // The entry is searched for by value, because a closing balloon has already left m_balloons,
    // and during destruction its key can no longer be read from it.
    for (auto it = m_balloons.begin(); it != m_balloons.end();) {
        if (static_cast<QObject *>(it.value()) == balloon)
            it = m_balloons.erase(it);
        else
            ++it;
    }
}

void BalloonBoard::showWaiting()
{
    // The loop runs over a copy, because released balloons are removed from m_waiting inside it.
    const QList<QObject *> waiting = m_waiting;
    for (QObject *balloon : waiting) {
        if (heldByLeaving(m_places.value(balloon)))
            continue;
        m_waiting.removeAll(balloon);
        if (auto *shown = qobject_cast<wdgBalloonMessage *>(balloon))
            shown->startShowAnimation(-1);
    }
}

bool BalloonBoard::hideBalloon(const Balloon::KeyPair &key)
{
    wdgBalloonMessage *balloon = m_balloons.value(key);
    // false also covers a balloon that is already closing, since onBaloonMsgClosing has taken its
    // key out.
    if (!balloon)
        return false;
    if (m_waiting.contains(balloon)) {
        // It never came: it goes without sliding, and its place is free.
        forget(balloon);
        balloon->deleteLater();
        return true;
    }
    balloon->startHideAnimation();
    return true;
}

void BalloonBoard::hideLineBalloons(qint64 lineId)
{
    // Incoming-call and click-to-call balloons both use the line id as their key, so both kinds
    // for that line are hidden.
    hideBalloon(Balloon::KeyPair(Balloon::IncomingCallBalloon, QString::number(lineId)));
    hideBalloon(Balloon::KeyPair(Balloon::ClickToCallBalloon, QString::number(lineId)));
}

void BalloonBoard::onBaloonMsgClosing(Balloon::KeyPair key)
{
    // Removing the key lets a new balloon with the same key open while this one slides out; its
    // place stays reserved until it is destroyed.
    if (wdgBalloonMessage *leaving = m_balloons.take(key))
        m_leaving.insert(leaving);
}
