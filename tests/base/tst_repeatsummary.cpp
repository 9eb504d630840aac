// Lines one source repeats are written a few at a time and summarised: which
// lines of a sequence are written, and which summaries come out when.
#include "base/repeatsummary.h"
#include "testmain.h"

namespace
{
// A line: its source and its time in seconds.
struct Line {
    QString source;
    double at;
};
} // namespace

Q_DECLARE_METATYPE(QList<Line>)

class TestRepeatSummary : public QObject
{
    Q_OBJECT
private slots:
    void sequence_data();
    void sequence();
    void manySourcesStayBounded();
};

void TestRepeatSummary::sequence_data()
{
    QTest::addColumn<QList<Line>>("lines");
    QTest::addColumn<QString>("written");       // one letter per line: w written, - left out
    QTest::addColumn<QStringList>("summaries"); // "source:count@line index" as they came, "…@end" at the end

    QList<Line> everySecond;
    for (int i = 0; i < 8; ++i)
        everySecond << Line{"pos", double(i)};
    QTest::newRow("a player's position every second: three, then counted")
        << everySecond << "www-----" << QStringList{"pos:5@end"};

    QList<Line> twoMinutes;
    for (int i = 0; i < 130; i += 10)
        twoMinutes << Line{"pos", double(i)};
    // Windows of 60 s from 0, 60, 120: three lines each, the rest counted.
    QTest::newRow("two minutes, a line each 10 s")
        << twoMinutes << "www---www---w" << QStringList{"pos:3@6", "pos:3@12"};

    QTest::newRow("few lines: all written, nothing to summarise")
        << QList<Line>{{"a", 0}, {"a", 1}, {"a", 2}} << "www" << QStringList();

    QTest::newRow("sources counted apart")
        << QList<Line>{{"a", 0}, {"b", 0}, {"a", 1}, {"a", 2}, {"a", 3}, {"b", 3}, {"b", 4}, {"b", 5}} << "wwww-ww-"
        << QStringList{"a:1@end", "b:1@end"};

    QTest::newRow("another source's line ends a window that is over")
        << QList<Line>{{"a", 0}, {"a", 0}, {"a", 0}, {"a", 0}, {"b", 61}} << "www-w" << QStringList{"a:1@4"};
}

void TestRepeatSummary::sequence()
{
    QFETCH(QList<Line>, lines);
    QFETCH(QString, written);
    QFETCH(QStringList, summaries);

    RepeatSummary repeats;
    QString got;
    QStringList told;
    qint64 last = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QVector<RepeatSummary::Summary> ended;
        last = qint64(lines.at(i).at * 1000);
        got += repeats.admit(lines.at(i).source, last, &ended) ? QLatin1Char('w') : QLatin1Char('-');
        for (const RepeatSummary::Summary &s : ended)
            told << QStringLiteral("%1:%2@%3").arg(s.source).arg(s.count).arg(i);
    }
    for (const RepeatSummary::Summary &s : repeats.takeEnded(last, true))
        told << QStringLiteral("%1:%2@end").arg(s.source).arg(s.count);
    QCOMPARE(got, written);
    told.sort(); // sources ended at one moment come in no set order
    summaries.sort();
    QCOMPARE(told, summaries);
    QCOMPARE(repeats.sourceCount(), 0);
}

// A source per line (a message whose numbers differ in every line, another
// place each time): the followed sources stay bounded, nothing counted is lost.
void TestRepeatSummary::manySourcesStayBounded()
{
    RepeatSummary repeats;
    int counted = 0;
    int summarised = 0;
    for (int i = 0; i < 10000; ++i) {
        QVector<RepeatSummary::Summary> ended;
        const QString source = QStringLiteral("s%1").arg(i % 700);
        if (!repeats.admit(source, i, &ended))
            ++counted;
        for (const RepeatSummary::Summary &s : ended)
            summarised += s.count;
        QVERIFY(repeats.sourceCount() <= RepeatSummary::MaxSources);
    }
    for (const RepeatSummary::Summary &s : repeats.takeEnded(10000, true))
        summarised += s.count;
    QCOMPARE(summarised, counted);
    QCOMPARE(RepeatSummary::text({QStringLiteral("wdgvoicemailline.cpp:109"), 57, 59000}),
             QStringLiteral("57 more lines of \"wdgvoicemailline.cpp:109\" left out in 59 s"));
}

DESKLINE_TEST_MAIN(TestRepeatSummary)
#include "tst_repeatsummary.moc"
