// Who gives way when every place of the local API server is taken: a table
// of the connections holding the places (what each is doing, since when),
// and the one that gives way to a connection that has just spoken, or
// whether it waits or is refused.
#include "apiserver/apiplaces.h"
#include "testmain.h"

using ApiPlaces::Choice;
using ApiPlaces::Holder;

Q_DECLARE_METATYPE(ApiPlaces::Choice::Kind)

namespace
{

// "handshake@100" is a connection whose peer has owed the rest of its
// handshake since 100 ms; a "!" after the stage marks bytes of its peer
// waiting to be read ("handshake!@100"), a "~" bytes waiting while its peer
// trickles: the server has read bytes of the stage since it first found
// some waiting, and no step came of them ("handshake~@100").
QVector<Holder> holdersOf(const QString &text)
{
    QVector<Holder> holders;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char('@'));
        QString stage = parts.at(0);
        Holder h;
        h.unread = stage.endsWith(QLatin1Char('!')) || stage.endsWith(QLatin1Char('~'));
        h.trickling = stage.endsWith(QLatin1Char('~'));
        stage.remove(QLatin1Char('!')).remove(QLatin1Char('~'));
        if (stage == QLatin1String("handshake"))
            h.stage = Holder::Handshake;
        else if (stage == QLatin1String("request"))
            h.stage = Holder::Request;
        else if (stage == QLatin1String("answering"))
            h.stage = Holder::Answering;
        else if (stage == QLatin1String("refused"))
            h.stage = Holder::Refused;
        else
            qFatal("unknown stage %s", qPrintable(stage));
        h.sinceMs = parts.value(1).toLongLong();
        holders.append(h);
    }
    return holders;
}

} // namespace

class TestApiPlaces : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void TestApiPlaces::choice_data()
{
    QTest::addColumn<QString>("holders");
    QTest::addColumn<Choice::Kind>("kind");
    QTest::addColumn<int>("holder");    // of TakePlaceOf
    QTest::addColumn<qint64>("waitMs"); // of Wait
    // Now is 10000 ms, the grace 250 ms, in every row.

    QTest::newRow("every place answering: refused")
        << "answering@0 answering@9990 answering@5000" << Choice::Refuse << -1 << qint64(0);
    QTest::newRow("wrong credentials unanswered go first, however young")
        << "request@0 answering@0 refused@9999" << Choice::TakePlaceOf << 2 << qint64(0);
    QTest::newRow("of those, the one left longest")
        << "refused@9000 refused@8000 refused@9500" << Choice::TakePlaceOf << 1 << qint64(0);
    QTest::newRow("the one that has owed its step for longest")
        << "request@9000 handshake@2000 request@3000 answering@0" << Choice::TakePlaceOf << 1 << qint64(0);
    QTest::newRow("a request trickling in for long goes before a handshake stalled a moment")
        << "handshake@9500 request@1000" << Choice::TakePlaceOf << 1 << qint64(0);
    QTest::newRow("owed for the grace time exactly: gives way")
        << "request@9750 handshake@9900" << Choice::TakePlaceOf << 0 << qint64(0);
    // A client that goes ahead owes each step for a moment only: however
    // many came after it, it keeps its place.
    QTest::newRow("all going ahead: the newcomer waits until the first may give way")
        << "handshake@9900 request@9800 handshake@9990" << Choice::Wait << -1 << qint64(50);
    QTest::newRow("a request being answered never gives way, however old")
        << "answering@0 request@9900" << Choice::Wait << -1 << qint64(150);
    QTest::newRow("a handshake whose bytes wait to be read is going ahead")
        << "handshake!@0 request@9850" << Choice::Wait << -1 << qint64(100);
    QTest::newRow("so the next stalled one gives way")
        << "handshake!@0 handshake@5000 request@6000" << Choice::TakePlaceOf << 1 << qint64(0);
    QTest::newRow("alone with bytes to read: waits a grace time")
        << "handshake!@0 answering@0" << Choice::Wait << -1 << qint64(250);
    // The server read bytes of the stage and no step came of them: bytes
    // that keep coming (a record that never ends) are no step.
    QTest::newRow("a handshake trickling, bytes waiting")
        << "handshake~@0 request@9800" << Choice::TakePlaceOf << 0 << qint64(0);
    QTest::newRow("a request whose bytes wait to be read is going ahead")
        << "request!@0 handshake@9000" << Choice::TakePlaceOf << 1 << qint64(0);
    QTest::newRow("bytes trickling into a request do not make it whole")
        << "request~@0 handshake@9000" << Choice::TakePlaceOf << 0 << qint64(0);
}

void TestApiPlaces::choice()
{
    QFETCH(QString, holders);
    QFETCH(Choice::Kind, kind);
    QFETCH(int, holder);
    QFETCH(qint64, waitMs);
    const Choice choice = ApiPlaces::choose(holdersOf(holders), 10000, 250);
    QCOMPARE(choice.kind, kind);
    QCOMPARE(choice.holder, holder);
    if (kind == Choice::Wait)
        QCOMPARE(choice.waitMs, waitMs);
}

DESKLINE_TEST_MAIN(TestApiPlaces)
#include "tst_apiplaces.moc"
