// Softphone calls whose end does not come the usual way, on a window logged
// in to the simulated PBX: the far end's BYE comes after a request of its with
// a far higher CSeq, or never comes at all (a far end that lost its calls,
// driven by the simulator's control commands). Every such call ends in the
// engine too when the window's line ends, so the four lines stay free and a
// fifth call still rings.
#include "callsview/calllines.h"
#include "phone/mpengine.h"
#include "phone/phonebackends.h"
#include "phonewindow.h"
#include "testmain.h"
#include "widgets/wdgactiveline.h"

#include <QAbstractButton>

using namespace sessiontest;

namespace
{
// More calls, one after the other, than the engine has lines.
constexpr int kCalls = 5;

int engineBusyLines(PhoneWindow &p)
{
    MPEngine *engine = p.w->phoneBackends()->engine();
    return engine ? engine->getNumberOfBusyLines() : -1;
}

// The user answers a call from outside; true once the PBX, too, reports it
// answered (the window's line carries the PBX's call).
bool answered(PhoneWindow &p, qint64 *line)
{
    *line = p.answeredCall(QStringLiteral("0612345678"));
    return *line != -1 && QTest::qWaitFor(
                              [&p, line] {
                                  const CallLine *l = p.model()->line(*line);
                                  return l && !l->localChannel.isEmpty();
                              },
                              testsupport::kConditionWaitMs);
}

bool control(PhoneWindow &p, const QString &command)
{
    const QString answer = p.f.sim->executeControl(command);
    if (!answer.startsWith(QLatin1String("OK")))
        qWarning("%s: %s", qPrintable(command), qPrintable(answer));
    return answer.startsWith(QLatin1String("OK"));
}
} // namespace

class TestSessionLostCalls : public QObject
{
    Q_OBJECT
private slots:
    void byeAfterAHigherCSeq();
    void farEndLosesTheCall_data();
    void farEndLosesTheCall();
};

// The far end sends an INFO with a CSeq far above its own, then ends the call
// with its BYE (a lower CSeq): the call ends in the window and in the engine,
// call after call.
void TestSessionLostCalls::byeAfterAHigherCSeq()
{
    PhoneWindow p;
    QVERIFY(p.start(2));
    for (int i = 0; i < kCalls; ++i) {
        qint64 line = -1;
        QVERIFY2(answered(p, &line), qPrintable(QStringLiteral("call %1 was not answered").arg(i + 1)));
        const QString uid = p.f.sim->sipCallOf(QStringLiteral("201"));
        QVERIFY(!uid.isEmpty());
        QVERIFY(control(p, QStringLiteral("sip cseq %1 999999").arg(uid)));
        QVERIFY(control(p, QStringLiteral("hangup 201")));
        QTRY_VERIFY(p.calls()->activeLines().isEmpty() && p.calls()->ringingLines().isEmpty());
        QTRY_COMPARE(engineBusyLines(p), 0);
    }
}

void TestSessionLostCalls::farEndLosesTheCall_data()
{
    QTest::addColumn<bool>("transfer");
    QTest::newRow("hung up by the PBX") << false;
    QTest::newRow("blind transfer") << true;
}

// The far end ends calls without a BYE and takes a transfer without ever
// saying how it went: the window's line ends on the PBX's report, and the
// engine's call with it; the fifth call rings as the first.
void TestSessionLostCalls::farEndLosesTheCall()
{
    QFETCH(bool, transfer);
    PhoneWindow p;
    QVERIFY(p.start(2));
    QVERIFY(control(p, QStringLiteral("sip silent on")));
    for (int i = 0; i < kCalls; ++i) {
        qint64 line = -1;
        QVERIFY2(answered(p, &line), qPrintable(QStringLiteral("call %1 was not answered").arg(i + 1)));
        if (transfer) {
            wdgActiveLine *active = p.calls()->activeLines().value(line);
            QVERIFY(active);
            auto *blind = testsupport::child<QAbstractButton>(*active, QStringLiteral("btnUnattendTransfer"));
            QTest::mouseClick(blind, Qt::LeftButton);
            QTRY_COMPARE(p.controller()->blindTransferLine(), line);
            p.typeAndEnter(QStringLiteral("203"));
        } else {
            QVERIFY(control(p, QStringLiteral("hangup 201")));
        }
        QTRY_VERIFY(p.calls()->activeLines().isEmpty() && p.calls()->heldLines().isEmpty());
        QTRY_COMPARE(engineBusyLines(p), 0);
        if (transfer) {
            // The caller talks to 203 meanwhile; that call is not the user's.
            QVERIFY(control(p, QStringLiteral("hangup 203")));
            QTRY_COMPARE(p.f.sim->activeCallCount(), 0);
        }
    }
}

DESKLINE_TEST_MAIN(TestSessionLostCalls)
#include "tst_session_lostcalls.moc"
