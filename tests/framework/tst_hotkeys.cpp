/*
 * Tests SystemShortcut on a platform where no global shortcut can be registered, checking both its
 * return values and the log lines it writes. Each test that reads the log makes a LogCapture,
 * whose file logger is passed to the SystemShortcut under test. The test then reads the file back
 * and counts matching lines. Registration always fails here, so the tests check that shortcut()
 * stays empty and that each refusal, translation result and unregister attempt is logged the
 * expected number of times.
 */
#include "framework/systemshortcut.h"
#include "testmain.h"
#include "uniqlogger.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace
{

// A file logger per test function, read back line by line.
class LogCapture
{
public:
    LogCapture()
    {
        // Shared by every capture in the run, so each gets its own file name: the first writes
        // hotkeys1.log, the second hotkeys2.log.
        static int n = 0;
        m_path = m_dir.filePath(QStringLiteral("hotkeys%1.log").arg(++n));
        logger.reset(
            UniqLogger::instance(QStringLiteral("hotkeytest"), 0)->createFileLogger(QStringLiteral("HOTKEY"), m_path));
    }

    // Rereads the whole file on every call, so counts reflect everything logged so far; a file
    // that cannot be opened yields no lines, and SkipEmptyParts drops the empty piece after the
    // final newline.
    QStringList lines() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Number of lines of that priority containing every one of `parts`.
    int count(const QString &priority, const QStringList &parts) const
    {
        int n = 0;
        for (const QString &l : lines()) {
            // The priority must appear in brackets, e.g. "[INFO]"; with an empty parts list every
            // line of that priority counts.
            bool all = l.contains(QLatin1Char('[') + priority + QLatin1Char(']'));
            for (const QString &p : parts)
                all = all && l.contains(p);
            n += all ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<Logger> logger;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

class TestHotKeys : public QObject
{
    Q_OBJECT

private slots:
    void setShortcutFails_data();
    void setShortcutFails();
    void unregisterFreshObject();
    void registerForms();
    void translationGivesZeroPairs_data();
    void translationGivesZeroPairs();
    void constructorsWithSequenceRegisterNothing();
    void windowId();
    void eventFilterConsumesNothing();
    void worksWithoutLogger();
    void triggeredIsEmitted();
    void destructorLogsAndUnregisters();
};

void TestHotKeys::setShortcutFails_data()
{
    QTest::addColumn<QKeySequence>("seq");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("translations");

    // The third column is how many keyseq2ModKeys translation results the attempt logs: only a
    // single-key sequence gets as far as translation.
    QTest::newRow("one key") << QKeySequence(Qt::CTRL + Qt::Key_1) << QString() << 1;
    QTest::newRow("empty") << QKeySequence() << "No shortcut sequence passed: " << 0;
    QTest::newRow("two keys") << QKeySequence(Qt::CTRL + Qt::Key_1, Qt::CTRL + Qt::Key_2)
                              << "Shortcut with multiple sequences are not supported yet" << 0;
}

// Every registration fails on this platform; the current sequence stays empty,
// which is how callers see the failure.
void TestHotKeys::setShortcutFails()
{
    QFETCH(QKeySequence, seq);
    QFETCH(QString, refusal);
    QFETCH(int, translations);

    LogCapture log;
    SystemShortcut sc(nullptr, log.logger.get());
    sc.setShortcut(seq);
    QVERIFY(sc.shortcut().isEmpty());

    const QString text = seq.toString(QKeySequence::PortableText);
    // Three lines of its own, each starting with its signature.
    QCOMPARE(log.count("INFO", {"SystemShortcut::setShortcut(QKeySequence)"}), 3);
    QCOMPARE(log.count("INFO", {"First unregistering previous shortcut"}), 1);
    QCOMPARE(log.count("INFO", {"Now trying to register new sequence " + text, ".... FAILURE!"}), 1);
    // Worked totals: "one key" expects 1+1+0 = 2 lines, while "empty" and "two keys" expect 0+1+1
    // = 2, the refusal taking the place of the translation.
    QCOMPARE(log.count("INFO", {"SystemShortcut::registerShortcut("}), translations + 1 + (refusal.isEmpty() ? 0 : 1));
    if (!refusal.isEmpty())
        QCOMPARE(log.count("INFO", {refusal}), 1);
    // Unregistering the (empty) previous sequence is refused at warning priority.
    QCOMPARE(log.count("WARNING", {"invalid / empty keyseq"}), 1);
    // Translation runs only when the sequence was not refused, and it reports false every time.
    QCOMPARE(log.count("INFO", {"Result of keyseq2ModKeys transaltion: ", "false"}), translations);
    // The "Now trying" line is the last one.
    QVERIFY(log.lines().last().contains(".... FAILURE!"));
}

void TestHotKeys::unregisterFreshObject()
{
    LogCapture log;
    SystemShortcut sc(nullptr, log.logger.get());
    // A fresh object has no sequence, so unregister() is refused with the warning and logs a false
    // result.
    QCOMPARE(sc.unregister(), false);
    QCOMPARE(log.count("WARNING", {"invalid / empty keyseq"}), 1);
    QCOMPARE(log.count("INFO", {"Unregistering keyseq result... ", "false"}), 1);
    // Unregistering an explicit sequence gets as far as translation, which fails, giving exactly
    // one translation line.
    QCOMPARE(sc.unregisterShortcut(QKeySequence(Qt::ALT + Qt::Key_F5)), false);
    QCOMPARE(log.count("INFO", {"Result of keyseq2ModKeys transaltion: ", "false"}), 1);
}

// Both registration forms refuse; the display-server form no longer claims
// a registration that never happened.
void TestHotKeys::registerForms()
{
    LogCapture log;
    SystemShortcut sc(nullptr, log.logger.get());
    const QKeySequence seq(Qt::CTRL + Qt::SHIFT + Qt::Key_C);
    QCOMPARE(sc.registerShortcut(seq), false);
    int display = 0;
    QCOMPARE(sc.registerShortcut(seq, 42, &display), false);
    QVERIFY(sc.shortcut().isEmpty());
    // One failed translation per registration form.
    QCOMPARE(log.count("INFO", {"Result of keyseq2ModKeys transaltion: ", "false"}), 2);
}

void TestHotKeys::translationGivesZeroPairs_data()
{
    QTest::addColumn<QKeySequence>("seq");
    QTest::addColumn<int>("keys");
    QTest::newRow("none") << QKeySequence() << 0;
    QTest::newRow("one") << QKeySequence(Qt::CTRL + Qt::Key_1) << 1;
    QTest::newRow("two") << QKeySequence(Qt::CTRL + Qt::Key_1, Qt::Key_2) << 2;
}

void TestHotKeys::translationGivesZeroPairs()
{
    QFETCH(QKeySequence, seq);
    QFETCH(int, keys);
    SystemShortcut sc(nullptr, nullptr);
    // Seeded with 7 to show that results are appended after existing entries rather than replacing
    // them.
    QList<quint32> mods{7};
    QList<quint32> codes;
    // Returns false yet appends one zero pair per key: the "two" row leaves mods as {7, 0, 0} and
    // codes as {0, 0}.
    QCOMPARE(sc.keySeq2ModsKeys(seq, mods, codes), false);
    // Appended after what the lists held.
    QCOMPARE(mods.size(), 1 + keys);
    QCOMPARE(mods.first(), quint32(7));
    QCOMPARE(codes.size(), keys);
    for (int i = 0; i < keys; ++i) {
        QCOMPARE(mods.at(1 + i), quint32(0));
        QCOMPARE(codes.at(i), quint32(0));
    }
}

void TestHotKeys::constructorsWithSequenceRegisterNothing()
{
    QWidget window;
    const QKeySequence seq(Qt::CTRL + Qt::Key_1);
    SystemShortcut a(seq, nullptr, nullptr);
    SystemShortcut b(seq, &window, nullptr);
    // Constructors given a sequence leave shortcut() empty, just like setShortcut().
    QVERIFY(a.shortcut().isEmpty());
    QVERIFY(b.shortcut().isEmpty());
}

void TestHotKeys::windowId()
{
    QWidget window;
    SystemShortcut withWindow(&window, nullptr);
    // Calling winId() creates the native window, which is why the id is nonzero; a null widget
    // gives 0.
    QCOMPARE(withWindow.windowId(), quint64(window.winId()));
    QVERIFY(withWindow.windowId() != 0);
    SystemShortcut withoutWindow(static_cast<QWidget *>(nullptr), nullptr);
    QCOMPARE(withoutWindow.windowId(), quint64(0));
}

void TestHotKeys::eventFilterConsumesNothing()
{
    SystemShortcut sc(nullptr, nullptr);
    long result = 0;
    int event = 0;
    // Neither event type is consumed, even with a null message, and result is left at 0.
    QCOMPARE(sc.nativeEventFilter("xcb_generic_event_t", &event, &result), false);
    QCOMPARE(sc.nativeEventFilter("NSEvent", nullptr, &result), false);
    QCOMPARE(result, 0L);
    // Removing and installing again, or removing twice, is harmless.
    sc.restorePrevEventFilter();
    sc.installNewEventFilter();
    sc.restorePrevEventFilter();
    sc.restorePrevEventFilter();
    QCoreApplication::processEvents();
}

void TestHotKeys::worksWithoutLogger()
{
    // Every call must also work with a null logger.
    SystemShortcut sc(nullptr, nullptr);
    sc.setShortcut(QKeySequence(Qt::CTRL + Qt::Key_1));
    QCOMPARE(sc.unregister(), false);
    QVERIFY(sc.shortcut().isEmpty());
}

void TestHotKeys::triggeredIsEmitted()
{
    SystemShortcut sc(nullptr, nullptr);
    // Signal and slot are reached by name (the settings dialog relays triggered()).
    QSignalSpy spy(&sc, SIGNAL(triggered()));
    // Succeeds only if setShortcut is invokable by name with a QKeySequence argument; setting a
    // sequence does not emit triggered().
    QVERIFY(QMetaObject::invokeMethod(&sc, "setShortcut", Q_ARG(QKeySequence, QKeySequence(Qt::Key_F9))));
    QCOMPARE(spy.count(), 0);
    // emitSignal() emits triggered() exactly once per call.
    sc.emitSignal();
    QCOMPARE(spy.count(), 1);
}

void TestHotKeys::destructorLogsAndUnregisters()
{
    LogCapture log;
    {
        // The inner scope destroys sc before the log is counted.
        SystemShortcut sc(nullptr, log.logger.get());
    }
    QCOMPARE(log.count("INFO", {"SystemShortcut::~SystemShortcut()"}), 1);
    // Destruction unregisters the empty sequence, producing the same warning as an explicit
    // unregister().
    QCOMPARE(log.count("WARNING", {"invalid / empty keyseq"}), 1);
}

DESKLINE_TEST_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"
