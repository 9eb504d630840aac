// The local API server as the main window builds it, flooded by another
// local program (apiflood, in processes of its own) while this process may
// open only 256 descriptors, fewer than the server would take at the usual
// limit: its bound follows the limit down, the process never runs out of
// descriptors (counted from /proc), the sanitizers report nothing, and the
// user's own program is answered in every shape of flood. (Connections that
// send a whole ClientHello cost a handshake each, and take one of the places:
// at this limit the server has 16, each held at least its grace of 50 ms
// before it gives way, so at most 320 handshakes a second turn over; the
// flood sends a third of that, so that a client that has just come is placed
// and given its time on a busy machine too.)
#include "apiclient.h"
#include "apiserver/clientapiserver.h"
#include "desklineresources.h"
#include "floodprocess.h"
#include "testmain.h"

using namespace apitest;

namespace
{
constexpr rlim_t kLowLimit = 256;
} // namespace

class TestDescriptorLimit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void boundFollowsTheLimit();
    void floodAtALowLimit_data();
    void floodAtALowLimit();

private:
    QdServerConfig windowConfig() const
    {
        QdServerConfig c;
        c.address = QHostAddress::LocalHost;
        c.port = 0;
        c.portMode = 0;
        c.certificatePath = QStringLiteral(":/cert/MCTI-Client-Desktop.cert.pem");
        c.privateKeyPath = QStringLiteral(":/cert/MCTI-Client-Desktop.key.pem");
        c.keyPassPhrase = QByteArray();
        c.acceptSelfSigned = true;
        c.logFileName = m_dir.filePath(QStringLiteral("apiServerLog.txt"));
        c.loggerName = QStringLiteral("APISERVER");
        return c;
    }

    QTemporaryDir m_dir;
    QString m_hello;
};

void TestDescriptorLimit::initTestCase()
{
    initDesklineResources();
    QVERIFY2(QFileInfo(floodProgram()).isExecutable(), qPrintable(floodProgram()));
    m_hello = writeClientHello(m_dir);
    QVERIFY(!m_hello.isEmpty());
}

// At most half of what the process may open, and 512 at most.
void TestDescriptorLimit::boundFollowsTheLimit()
{
    for (const rlim_t limit : {rlim_t(4096), rlim_t(1024), rlim_t(300)}) {
        DescriptorLimit lowered{limit};
        QVERIFY(lowered.ok);
        ClientApiServer server(QStringLiteral("demo"), QStringLiteral("demo"), windowConfig());
        QCOMPARE(server.descriptorBound(), int(qMin<rlim_t>(512, limit / 2)));
    }
}

void TestDescriptorLimit::floodAtALowLimit_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("loops");
    QTest::newRow("TLS record header, 1,000 a second") << "header" << 1000 << 0;
    QTest::newRow("ClientHello, 100 a second") << "hello" << 100 << 0;
    QTest::newRow("ClientHello of 128 KiB dripping, 600 connections") << "drip" << 0 << 600;
}

void TestDescriptorLimit::floodAtALowLimit()
{
    QFETCH(QString, shape);
    QFETCH(int, rate);
    QFETCH(int, loops);
    DescriptorLimit limit{kLowLimit};
    QVERIFY(limit.ok);
    ClientApiServer server(QStringLiteral("demo"), QStringLiteral("demo"), windowConfig());
    QVERIFY(server.isListening());
    const int bound = server.descriptorBound();
    QCOMPARE(bound, int(kLowLimit / 2));

    FloodProcesses flood(server.serverPort(), {shape, rate, loops}, 2, m_hello);
    QVERIFY(flood.started());
    const int before = openDescriptors();
    int most = before;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&most] { most = qMax(most, openDescriptors()); });
    sampler.start(5);
    flood.go();
    // The flood stands: the server holds as much of it as it ever will.
    QTRY_VERIFY_WITH_TIMEOUT(server.peakDescriptorCount() >= bound / 2, testsupport::kConditionWaitMs);

    // The user's own program is answered, again and again.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(replyCode(askForCurrentCall(server.serverPort())), 1); // "No active calls"
    const QStringList lines = flood.stop();
    sampler.stop();
    qInfo("%s: %d descriptors before, %d at most; the API's at most %d of %d; flood: %s", qPrintable(shape), before,
          most, server.peakDescriptorCount(), bound, qPrintable(lines.join(QStringLiteral("; "))));
    QVERIFY2(server.peakDescriptorCount() <= bound, qPrintable(QString::number(server.peakDescriptorCount())));
    // (Beside the API's: the user's program's connection and its thread.)
    QVERIFY2(most - before <= bound + 8, qPrintable(QString::number(most - before)));
    QVERIFY(most < int(kLowLimit) - 64);
    // The flood's last connections go.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, testsupport::kConditionWaitMs);
}

DESKLINE_TEST_MAIN(TestDescriptorLimit)
#include "tst_descriptorlimit.moc"
