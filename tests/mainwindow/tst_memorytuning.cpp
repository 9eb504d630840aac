// The start-up has Qt match regular expressions with PCRE's interpreter
// unless the user chose otherwise in QT_ENABLE_REGEXP_JIT.
#include "app/memorytuning.h"
#include "testmain.h"

class TestMemoryTuning : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void regularExpressionsAfterStartup_data();
    void regularExpressionsAfterStartup();

private:
    static constexpr const char *Variable = "QT_ENABLE_REGEXP_JIT";
};

void TestMemoryTuning::cleanup()
{
    qunsetenv(Variable);
}

void TestMemoryTuning::regularExpressionsAfterStartup_data()
{
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QByteArray>("userValue");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("interpreted");

    QTest::newRow("not set: interpreter") << false << QByteArray() << QByteArray("0") << true;
    QTest::newRow("set empty: interpreter") << true << QByteArray() << QByteArray("0") << true;
    QTest::newRow("JIT asked for") << true << QByteArray("1") << QByteArray("1") << false;
    QTest::newRow("interpreter asked for") << true << QByteArray("0") << QByteArray("0") << true;
    // Qt takes a value that is not a number as "on".
    QTest::newRow("not a number: JIT") << true << QByteArray("yes") << QByteArray("yes") << false;
}

void TestMemoryTuning::regularExpressionsAfterStartup()
{
    QFETCH(bool, userSet);
    QFETCH(QByteArray, userValue);
    QFETCH(QByteArray, expected);
    QFETCH(bool, interpreted);

    qunsetenv(Variable);
    if (userSet)
        qputenv(Variable, userValue);
    QCOMPARE(interpretRegularExpressions(), interpreted);
    QCOMPARE(qgetenv(Variable), expected);
    // A second start-up in the same process (a restart) keeps the choice.
    QCOMPARE(interpretRegularExpressions(), interpreted);
    QCOMPARE(qgetenv(Variable), expected);
}

DESKLINE_TEST_MAIN(TestMemoryTuning)
#include "tst_memorytuning.moc"
