// A large call centre for the queue benchmarks: queues, operators (each in a
// few queues) and extensions with one account each.
#pragma once

#include "ctilibtypes.h"
#include "directory/mctiextendetails.h"

#include <QDateTime>

namespace benchqueues
{

struct CallCentre {
    QueueStatsList reply;
    MctiExtenMap extensions;
};

inline CallCentre makeCallCentre(int queues, int operators, int extensions, int queuesPerOperator = 3)
{
    CallCentre c;
    for (int e = 0; e < extensions; ++e) {
        const QString number = QString::number(10000 + e);
        MctiExtenDetails d(QStringLiteral("Operatore %1").arg(e), number);
        d.blfState = e % 3 == 0 ? 0 : (e % 3 == 1 ? 1 : 8);
        d.accounts = QStringList{QStringLiteral("sip%1").arg(number)};
        c.extensions.insert(number, d);
    }
    for (int q = 0; q < queues; ++q) {
        QueueStats s;
        s.queueId = QString::number(600 + q);
        s.queueName = QStringLiteral("Coda %1").arg(q, 3, 10, QLatin1Char('0'));
        s.waitingCalls = q % 5;
        c.reply << s;
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (int o = 0; o < operators; ++o) {
        const QString number = QString::number(10000 + o);
        for (int k = 0; k < queuesPerOperator; ++k) {
            QueueStatsMember m;
            m.memberId = QStringLiteral("sip%1").arg(number);
            m.extension = number;
            m.memberType = k == 0 ? 0 : 1;
            m.paused = o % 7 == 0;
            m.lastCall = now.addSecs(-o);
            m.lastPauseChange = now.addSecs(-2 * o);
            m.completedCalls = o % 11;
            c.reply[(o + k * 37) % queues].members << m;
        }
    }
    return c;
}

// One large queue "600" of `members` members (accounts "sip<n>" on extensions
// "<n>", n from 10000, every seventh paused) and a small one "601" holding the
// first 20 of them, with an extension record for each member.
inline CallCentre makeLargeQueue(int members)
{
    CallCentre c;
    QueueStats big;
    big.queueId = QStringLiteral("600");
    big.queueName = QStringLiteral("Assistenza");
    QueueStats small;
    small.queueId = QStringLiteral("601");
    small.queueName = QStringLiteral("Vendite");
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < members; ++i) {
        const QString number = QString::number(10000 + i);
        MctiExtenDetails d(QStringLiteral("Operatore %1").arg(i), number);
        d.blfState = i % 3 == 0 ? 0 : (i % 3 == 1 ? 1 : 8);
        d.accounts = QStringList{QStringLiteral("sip%1").arg(number)};
        c.extensions.insert(number, d);
        QueueStatsMember m;
        m.memberId = QStringLiteral("sip%1").arg(number);
        m.extension = number;
        m.memberType = 1;
        m.paused = i % 7 == 0;
        m.lastCall = now.addSecs(-i);
        m.lastPauseChange = now.addSecs(-2 * i);
        big.members << m;
        if (i < 20)
            small.members << m;
    }
    c.reply << big << small;
    return c;
}

} // namespace benchqueues
