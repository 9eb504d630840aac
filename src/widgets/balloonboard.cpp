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
    m_places.clear();
    m_balloons.clear();
    for (QObject *balloon : open) {
        disconnect(balloon, nullptr, this, nullptr);
        delete balloon;
    }
}

QList<int> BalloonBoard::occupiedRises() const
{
    QList<int> rises;
    for (const Place &place : m_places)
        rises << place.rise;
    return rises;
}

int BalloonBoard::lowestFreeRise(int height) const
{
    // Each balloon holds its own height and the gap below it.
    const auto overlaps = [this, height](int rise) {
        for (const Place &place : m_places)
            if (rise - wdgBalloonMessage::Gap < place.rise + place.height &&
                place.rise - wdgBalloonMessage::Gap < rise + height)
                return true;
        return false;
    };
    QList<int> candidates{wdgBalloonMessage::Gap};
    for (const Place &place : m_places)
        candidates << place.rise + place.height + wdgBalloonMessage::Gap;
    std::sort(candidates.begin(), candidates.end());
    for (int rise : candidates)
        if (!overlaps(rise))
            return rise;
    return candidates.last();
}

wdgBalloonMessage *BalloonBoard::openBalloon(const QString &message, const Balloon::BalloonInfo &info,
                                             MSETTINGS::AppMode mode, bool phoneApi)
{
    const Balloon::KeyPair key = Balloon::keyOf(info);
    if (wdgBalloonMessage *open = m_balloons.value(key)) {
        open->updateBalloonInfo(info);
        return nullptr;
    }
    auto *balloon = new wdgBalloonMessage(mode, info);
    if (phoneApi)
        balloon->enablePhoneApi(true);
    balloon->setMessage(message);
    const int rise = lowestFreeRise(balloon->height());
    balloon->raiseBy(rise);
    m_balloons.insert(key, balloon);
    m_places.insert(balloon, {rise, balloon->height()});
    connect(balloon, &wdgBalloonMessage::sigBaloonMsgClosing, this, &BalloonBoard::onBaloonMsgClosing);
    connect(balloon, &QObject::destroyed, this, [this](QObject *gone) {
        m_places.remove(gone);
        for (auto it = m_balloons.begin(); it != m_balloons.end();) {
            if (static_cast<QObject *>(it.value()) == gone)
                it = m_balloons.erase(it);
            else
                ++it;
        }
    });
    balloon->startShowAnimation(-1);
    return balloon;
}

bool BalloonBoard::hideBalloon(const Balloon::KeyPair &key)
{
    wdgBalloonMessage *balloon = m_balloons.value(key);
    if (!balloon)
        return false;
    balloon->startHideAnimation();
    return true;
}

void BalloonBoard::hideLineBalloons(qint64 lineId)
{
    hideBalloon(Balloon::KeyPair(Balloon::IncomingCallBalloon, QString::number(lineId)));
    hideBalloon(Balloon::KeyPair(Balloon::ClickToCallBalloon, QString::number(lineId)));
}

void BalloonBoard::onBaloonMsgClosing(Balloon::KeyPair key)
{
    m_balloons.remove(key);
}
