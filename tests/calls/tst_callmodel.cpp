// The call model on its own, without widgets: what it records of a call and
// what it tells its listeners as the call rings, is answered, is held,
// fails, moves to another line id and ends.
#include "calls/callmodel.h"
#include "calls/phoneevents.h"
#include "ctilib.h"
#include "nullcallparts.h"
#include "offlinecallparts.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

// A model of a CTI-only window: the PBX's reports own the lines, whose ids
// are read from the local channels ("PJSIP/201-0000000a" is line 10).
struct Model : OfflineCallParts {
    NoPhones phones;
    NoDirectory directory;
    NoQueues queues;
    std::unique_ptr<PhoneEvents> phoneEvents;
    std::unique_ptr<CallModel> model;

    Model()
    {
        phoneEvents.reset(new PhoneEvents(MSETTINGS::AppModeCtiOnly, phones));
        model.reset(
            new CallModel(MSETTINGS::AppModeCtiOnly, *store, session, *cti, phones, *phoneEvents, directory, queues));
    }
    static QString channel(qint64 line) { return QStringLiteral("PJSIP/201-%1").arg(line, 8, 16, QLatin1Char('0')); }
    void ring(qint64 line, const QString &number)
    {
        IncomingCallEvent e;
        e.uid = QStringLiteral("u%1").arg(line);
        e.remoteNum = number;
        e.remoteChannel = QStringLiteral("PJSIP/trunk-%1").arg(line);
        e.localChannel = channel(line);
        e.callType = CTILIB::CallAttrExternal;
        model->onCtisIncomingCall(e);
    }
    void answer(qint64 line, const QString &number)
    {
        AnsweredCallEvent e;
        e.uid = QStringLiteral("u%1").arg(line);
        e.remoteNum = number;
        e.remoteChan = QStringLiteral("PJSIP/trunk-%1").arg(line);
        e.localChan = channel(line);
        e.isCallee = 1;
        model->onCtisCallEstablished(e);
    }
    void end(qint64 line)
    {
        FinishedCallEvent e;
        e.uid = QStringLiteral("u%1").arg(line);
        e.localChan = channel(line);
        model->onCtisCallFinished(e);
    }
};

} // namespace

class TestCallModel : public QObject
{
    Q_OBJECT

private slots:
    void lifeOfACall();
    void failedLineLeavesWithItsError();
    void holdsInOrder();
    void lineMovesToItsNewId();
};

void TestCallModel::lifeOfACall()
{
    Model m;
    CallModel &model = *m.model;
    QSignalSpy opened(&model, &CallModel::lineOpened);
    QSignalSpy closed(&model, &CallModel::lineClosed);
    QSignalSpy announced(&model, &CallModel::ringingAnnounced);

    m.ring(10, QStringLiteral("0612345"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(announced.size(), 1);
    const CallLine *ringing = model.line(10);
    QVERIFY(ringing && ringing->isRinging());
    QCOMPARE(ringing->callId, QStringLiteral("u10"));
    QCOMPARE(ringing->remoteChannel, QStringLiteral("PJSIP/trunk-10"));
    QCOMPARE(model.ringingCounters().directExternal(), 1);
    QCOMPARE(model.currentLine(), qint64(-1));

    // Answered: the same line opens again, as an active one in conversation.
    m.answer(10, QStringLiteral("0612345"));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last().at(0).toLongLong(), qint64(10));
    const CallLine *active = model.line(10);
    QVERIFY(active && active->isActive());
    QCOMPARE(active->status, int(CallLine::StatusInProgress));
    QCOMPARE(active->localChannel, Model::channel(10));
    QCOMPARE(model.ringingCounters().directExternal(), 0);
    QCOMPARE(model.currentLine(), qint64(10));
    QVERIFY(model.callRecords().value(10).answered);

    m.end(10);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().at(0).value<CallLine>().id, qint64(10));
    QVERIFY(!model.line(10));
    QVERIFY(model.callRecords().isEmpty());
    QCOMPARE(model.currentLine(), qint64(-1));
}

void TestCallModel::failedLineLeavesWithItsError()
{
    Model m;
    CallModel &model = *m.model;
    m.answer(12, QStringLiteral("0612345"));
    QSignalSpy changed(&model, &CallModel::lineChanged);
    QSignalSpy closed(&model, &CallModel::lineClosed);
    model.failLine(12, QStringLiteral("Occupato (486)"));
    // Its error is shown first, then the line leaves with it.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(closed.size(), 1);
    const CallLine last = closed.first().at(0).value<CallLine>();
    QVERIFY(last.failed);
    QCOMPARE(last.status, int(CallLine::StatusError));
    QCOMPARE(last.errorText, QStringLiteral("Occupato (486)"));
    QVERIFY(!model.hasActiveLines());
}

void TestCallModel::holdsInOrder()
{
    Model m;
    CallModel &model = *m.model;
    m.answer(1, QStringLiteral("0611"));
    m.answer(2, QStringLiteral("0622"));
    model.setHeld(2, true);
    model.setHeld(1, true);
    QCOMPARE(model.heldOrder(), (QList<qint64>{2, 1}));
    QCOMPARE(model.currentLine(), qint64(-1));
    // A second confirmation keeps the order's place at the end and counts.
    model.setHeld(2, true);
    QCOMPARE(model.heldOrder(), (QList<qint64>{1, 2}));
    QCOMPARE(model.line(2)->holds, quint32(2));
    model.setHeld(1, false);
    QCOMPARE(model.heldOrder(), QList<qint64>{2});
    QCOMPARE(model.currentLine(), qint64(1));
    QVERIFY(!model.line(1)->held);
    // The end of a held call takes it out of the order.
    m.end(2);
    QVERIFY(model.heldOrder().isEmpty());
}

void TestCallModel::lineMovesToItsNewId()
{
    Model m;
    CallModel &model = *m.model;
    m.answer(10, QStringLiteral("0611"));
    model.setHeld(10, true);
    QSignalSpy moved(&model, &CallModel::lineRenumbered);
    // The PBX renamed the line's channel: the id is read from the new one.
    model.updateLineLocalInfo(10, Model::channel(11));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().at(0).toLongLong(), qint64(10));
    QCOMPARE(moved.first().at(1).toLongLong(), qint64(11));
    QVERIFY(!model.line(10));
    QCOMPARE(model.line(11)->localChannel, Model::channel(11));
    QCOMPARE(model.heldOrder(), QList<qint64>{11});
    QCOMPARE(model.callRecords().value(11).lineId, qint64(11));
    QVERIFY(!model.callRecords().contains(10));
}

DESKLINE_TEST_MAIN(TestCallModel)
#include "tst_callmodel.moc"
