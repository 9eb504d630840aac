// The start-up sets two of Qt's environment variables before the application
// object reads them, each to the program's choice unless the user made one of
// their own: QT_XCB_GL_INTEGRATION (no OpenGL integration) and
// QT_ENABLE_REGEXP_JIT (PCRE's interpreter for regular expressions).
#include "app/openglintegration.h"
#include "base/memorytuning.h"
#include "testmain.h"

class TestStartupEnvironment : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void choiceAfterStartup_data();
    void choiceAfterStartup();
};

namespace
{
const char GlVariable[] = "QT_XCB_GL_INTEGRATION";
const char JitVariable[] = "QT_ENABLE_REGEXP_JIT";

// The start-up's step for the variable; true when the program's choice holds.
bool runStep(const QByteArray &variable)
{
    if (variable == GlVariable)
        return DesklineStartup::keepOpenGlIntegrationUnloaded();
    return interpretRegularExpressions();
}
} // namespace

void TestStartupEnvironment::cleanup()
{
    qunsetenv(GlVariable);
    qunsetenv(JitVariable);
}

void TestStartupEnvironment::choiceAfterStartup_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QByteArray>("userValue");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("programChoice");

    const QByteArray gl(GlVariable), jit(JitVariable);
    QTest::newRow("GL not set: none") << gl << false << QByteArray() << QByteArray("none") << true;
    QTest::newRow("GL set empty: none") << gl << true << QByteArray() << QByteArray("none") << true;
    QTest::newRow("GL blank: none") << gl << true << QByteArray("  ") << QByteArray("none") << true;
    QTest::newRow("GLX asked for") << gl << true << QByteArray("xcb_glx") << QByteArray("xcb_glx") << false;
    QTest::newRow("EGL asked for") << gl << true << QByteArray("xcb_egl") << QByteArray("xcb_egl") << false;
    QTest::newRow("GL none asked for") << gl << true << QByteArray("none") << QByteArray("none") << true;
    QTest::newRow("JIT not set: interpreter") << jit << false << QByteArray() << QByteArray("0") << true;
    QTest::newRow("JIT set empty: interpreter") << jit << true << QByteArray() << QByteArray("0") << true;
    QTest::newRow("JIT asked for") << jit << true << QByteArray("1") << QByteArray("1") << false;
    QTest::newRow("interpreter asked for") << jit << true << QByteArray("0") << QByteArray("0") << true;
    // Qt takes a value that is not a number as "on".
    QTest::newRow("JIT not a number: JIT") << jit << true << QByteArray("yes") << QByteArray("yes") << false;
}

void TestStartupEnvironment::choiceAfterStartup()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, userSet);
    QFETCH(QByteArray, userValue);
    QFETCH(QByteArray, expected);
    QFETCH(bool, programChoice);

    qunsetenv(variable.constData());
    if (userSet)
        qputenv(variable.constData(), userValue);
    // A second start-up in the same process (a restart) keeps the choice.
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(runStep(variable), programChoice);
        QCOMPARE(qgetenv(variable.constData()), expected);
    }
}

DESKLINE_TEST_MAIN(TestStartupEnvironment)
#include "tst_startupenvironment.moc"
