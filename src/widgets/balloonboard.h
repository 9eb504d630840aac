// The open notification balloons, one per KeyPair, and the places they
// occupy in the stack at the bottom right of the screen. A new balloon takes
// the lowest place its height fits in, 5 pixels from its open neighbours; a
// balloon sliding out makes room for it, and the new one slides in once that
// balloon has left the screen and is gone, so it never lands on one still on
// screen.
#pragma once

#include "balloon.h"
#include "settings/msettings.h"

#include <QMap>
#include <QObject>
#include <QSet>

class wdgBalloonMessage;

class BalloonBoard : public QObject
{
    Q_OBJECT
public:
    explicit BalloonBoard(QObject *parent = nullptr);
    ~BalloonBoard() override;

    // Updates the open balloon of the payload's key and returns null, or
    // makes a new balloon (desk-phone buttons when phoneApi), places it in the
    // lowest free place, starts its show (once a balloon leaving that place is
    // gone) and returns it for the caller to connect.
    wdgBalloonMessage *openBalloon(const QString &message, const Balloon::BalloonInfo &info, MSETTINGS::AppMode mode,
                                   bool phoneApi);
    // Starts the hide of the open balloon with that key; false when none is open.
    bool hideBalloon(const Balloon::KeyPair &key);
    // Starts the hide of the ringing and click-to-call balloons of a line.
    void hideLineBalloons(qint64 lineId);

    const QMap<Balloon::KeyPair, wdgBalloonMessage *> &balloonsMap() const { return m_balloons; }
    // How far each balloon still on screen (closing ones and ones waiting for
    // their place included) is raised from the bottom of the screen's
    // available area, in pixels.
    QList<int> occupiedRises() const;
    // The lowest rise at which a balloon of that height overlaps none of the
    // open ones (those sliding out leave their place to it).
    int lowestFreeRise(int height) const;

public slots:
    // Forgets the balloon of that key (it is leaving); an unknown key changes nothing.
    void onBaloonMsgClosing(Balloon::KeyPair key);

private:
    struct Place {
        int rise = 0;
        int height = 0;
        bool overlaps(const Place &other) const;
    };
    // True while a balloon sliding out still holds part of that place.
    bool heldByLeaving(const Place &place) const;
    void forget(QObject *balloon);
    void showWaiting();

    QMap<Balloon::KeyPair, wdgBalloonMessage *> m_balloons;
    QMap<QObject *, Place> m_places;
    // Balloons sliding out (their key is released), and new ones waiting
    // for them to be gone.
    QSet<QObject *> m_leaving;
    QList<QObject *> m_waiting;
};
