/*
 * Exercises the start-up configuration path: ConfigValue change tracking, the MctiConfig defaults,
 * reading keys from the file named by -c, and how buildStartupConfig merges command-line options
 * over file keys, prompts for a missing password and picks the start-up mode. Each case goes
 * through the build helper, which runs declareOptions, QDParamParser and buildStartupConfig in
 * that order over a built argv, the same order a real start needs. Config files are written into a
 * temporary directory owned by the test object, with a counter keeping their names apart.
 * ScriptedPrompts records the dialogs and messages requested and can drive a shown dialog, so
 * prompting is checked without a user.
 */
#include "app/desklinestartup.h"
#include "app/passwordpromptdialog.h"
#include "argvbuilder.h"
#include "base/mcticonfig.h"
#include "framework/qdparamparser.h"
#include "framework/simpleobfuscator.h"
#include "scriptedprompts.h"
#include "testmain.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace DesklineStartup;

class TestMctiConfig : public QObject
{
    Q_OBJECT

private slots:
    void configValueTracksChanges();
    void defaultRecord();
    void recordCopiesByValue();

    void readsKeysVerbatim_data();
    void readsKeysVerbatim();
    void onlyTopLevelKeys();
    void onlyRegularFiles_data();
    void onlyRegularFiles();

    void commandLineBeatsFile_data();
    void commandLineBeatsFile();
    void fileFillsRecord();
    void missingFile();
    void passwordPrompt_data();
    void passwordPrompt();
    void passwordDialogForm();
    void startupMode_data();
    void startupMode();

private:
    QString writeFile(const QByteArray &content);
    bool build(const QStringList &args, MctiConfig *config);

    // Holds every file written by writeFile; it lives as long as the test object, so paths stay
    // valid across cases.
    QTemporaryDir m_dir;
    // Shared by writeFile and the FIFO case so each created path is distinct, giving cfg1.ini,
    // cfg2.ini and so on.
    int m_files = 0;
};

QString TestMctiConfig::writeFile(const QByteArray &content)
{
    // The counter is bumped before use, so the first file is cfg1.ini and no two cases in a run
    // reuse a name.
    const QString path = m_dir.filePath(QStringLiteral("cfg%1.ini").arg(++m_files));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

bool TestMctiConfig::build(const QStringList &args, MctiConfig *config)
{
    QDParamParser parser;
    declareOptions(parser);
    ArgvBuilder argv(args);
    // A parse failure returns false before any config is built, so callers cannot tell a bad
    // option from a missing file.
    if (!parser.parse(argv.argc(), argv.argv()))
        return false;
    return buildStartupConfig(parser, config);
}

void TestMctiConfig::configValueTracksChanges()
{
    ConfigValue<QString> v;
    QVERIFY(!v.given);
    QVERIFY(v.value.isEmpty() && v.previous.isEmpty());
    // The first set marks the value given and seeds previous with it, so nothing counts as changed
    // yet.
    v.set("first");
    QVERIFY(v.given);
    QCOMPARE(v.value, QString("first"));
    QCOMPARE(v.previous, QString("first"));
    QVERIFY(!v.changed());
    // Assigning after the first set replaces value but keeps previous at "first", which is what
    // changed() compares against.
    v = QStringLiteral("second");
    QCOMPARE(v.value, QString("second"));
    QCOMPARE(v.previous, QString("first"));
    QVERIFY(v.changed());

    // Numeric values start at zero and not given, like the empty text above.
    ConfigValue<quint8> tos;
    QVERIFY(!tos.given);
    QCOMPARE(int(tos.value), 0);
}

void TestMctiConfig::defaultRecord()
{
    const MctiConfig c;
    // Protocol and both volumes come preset and already marked given, unlike the address and
    // credential fields below.
    QVERIFY(c.sipProtocol.given);
    QCOMPARE(c.sipProtocol.value, QString("UDP"));
    QCOMPARE(c.sipProtocol.previous, QString("UDP"));
    QVERIFY(c.micVol.given && c.micVol.value == 100 && c.micVol.previous == 100);
    QVERIFY(c.spkVol.given && c.spkVol.value == 100 && c.spkVol.previous == 100);
    QVERIFY(!c.pbxAddress.given && !c.password.given && !c.username.given && !c.account.given);
    QVERIFY(!c.sipRegistrarAddress.given && !c.sipProxyAddress.given && !c.sipTos.given && !c.audioTos.given);
    QVERIFY(!c.appMode.given && !c.micDevice.given && !c.spkDevice.given && !c.ringDevice.given);
    QVERIFY(!c.language.given);
    QCOMPARE(c.chatKeepAliveSendIntervalSecs, 120);
    QCOMPARE(c.startupMode, -1);
    QCOMPARE(int(c.cdrFilter), 0);
    QVERIFY(c.echoCanceller && !c.echoCancellerLmsFilter && c.echoSuppressor);
    QCOMPARE(c.suppressorLowerThreshold, 10.0);
    QCOMPARE(c.suppressorUpperThreshold, 40.0);
    QCOMPARE(c.suppressorDivider, 15);
    QCOMPARE(c.suppressorConvergenceMillis, 4000);
    QCOMPARE(int(MctiConfig::CdrAll), 1023);
}

void TestMctiConfig::recordCopiesByValue()
{
    MctiConfig a;
    a.pbxAddress.set("pbx1");
    // The copy carries the given flag, so the following set on b keeps "pbx1" as its previous
    // value rather than seeding it.
    MctiConfig b = a;
    b.pbxAddress.set("pbx2");
    QCOMPARE(a.pbxAddress.value, QString("pbx1"));
    QCOMPARE(b.pbxAddress.previous, QString("pbx1"));
    QCOMPARE(b.pbxAddress.value, QString("pbx2"));
}

void TestMctiConfig::readsKeysVerbatim_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("value");
    // Only the first '=' splits key from value; commas and semicolons stay in the value.
    QTest::newRow("comma and semicolon") << QByteArray("password=se,cr;et") << "se,cr;et";
    // Blanks around key and value and a trailing carriage return are trimmed, but inner blanks are
    // kept.
    QTest::newRow("blanks around") << QByteArray("  password =  p w  \r") << "p w";
    QTest::newRow("quoted") << QByteArray("password=\"a=b; c\"") << "a=b; c";
    // Exactly one surrounding pair of quotes is removed, leaving the inner pair as part of the
    // value.
    QTest::newRow("one pair of quotes only") << QByteArray("password=\"\"x\"\"") << "\"x\"";
    // Backslashes and percent signs are kept as typed; no escape decoding happens.
    QTest::newRow("no escapes") << QByteArray("password=a\\nb%2C") << "a\\nb%2C";
    QTest::newRow("first equals sign") << QByteArray("password==x=") << "=x=";
    QTest::newRow("empty") << QByteArray("password=") << "";
    // Bytes that are not valid UTF-8 fall back to a single-byte reading, so this row and the next
    // expect the same text.
    QTest::newRow("utf-8") << QByteArray("password=p\xC3\xA0ss") << QString::fromUtf8("p\xC3\xA0ss");
    // As an editor writes it in a single-byte encoding.
    QTest::newRow("latin-1") << QByteArray("password=p\xE0ss") << QString::fromUtf8("p\xC3\xA0ss");
}

void TestMctiConfig::readsKeysVerbatim()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, value);
    // The comment line and the username before the tested line check that the tested line neither
    // hides nor disturbs other keys.
    const QString path = writeFile("; comment\nusername=me\n" + line + "\n");
    const QHash<QString, QString> keys = readConfigFileKeys(path);
    QCOMPARE(keys.value("password"), value);
    QCOMPARE(keys.value("username"), QString("me"));
}

void TestMctiConfig::onlyTopLevelKeys()
{
    // Keys under a named section other than [General] are skipped, while [General] counts as top
    // level, and leading bytes before the first key do not hide it.
    const QString path = writeFile("\xEF\xBB\xBFusername=top\n[Other]\npassword=hidden\n[General]\nmode=1\n");
    const QHash<QString, QString> keys = readConfigFileKeys(path);
    QCOMPARE(keys.value("username"), QString("top"));
    QVERIFY(!keys.contains("password"));
    QCOMPARE(keys.value("mode"), QString("1"));
}

void TestMctiConfig::onlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("directory") << "directory";
    QTest::newRow("device") << "device";
}

// -c naming something other than a regular file neither blocks nor reads it:
// its keys are empty, as for an unreadable file.
void TestMctiConfig::onlyRegularFiles()
{
    QFETCH(QString, kind);
    QString path;
    if (kind == "fifo") {
        // Each FIFO gets a fresh numbered name, so a rerun of this row never meets an existing
        // node.
        path = m_dir.filePath(QStringLiteral("cfg.fifo%1").arg(++m_files));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "directory") {
        // The temporary directory itself serves as the directory case.
        path = m_dir.path();
    } else {
        path = QStringLiteral("/dev/zero");
    }
    // Should the read block on the FIFO, a writer unblocks it after a while
    // with a key that must then show up, so the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::atomic<bool> unblocked{false};
    std::thread watchdog([&] {
        // Polls up to 200 times at 50 ms, about ten seconds, stopping early once the read side
        // reports it is done.
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Only the FIFO can block the reader, so the other kinds just let the thread end.
        if (done || kind != "fifo")
            return;
        // With O_NONBLOCK a POSIX open for writing fails when no reader holds the FIFO open, so
        // success here means the read side is stuck in open.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            unblocked = true;
            const char text[] = "username=from-fifo\n";
            (void)!::write(fd, text, sizeof text - 1);
            ::close(fd);
        }
    });
    ScriptedPrompts prompts;
    MctiConfig c;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not a regular file, ignored$"));
    const bool ok = build(QStringList{"-c", path}, &c);
    // Set before join so the watchdog leaves its loop at once instead of waiting out its ten
    // seconds.
    done = true;
    watchdog.join();
    QVERIFY(!unblocked);
    QVERIFY(ok);
    // With -c given, a missing username is still set, as an empty text.
    QVERIFY(c.username.given);
    QVERIFY(c.username.value.isEmpty());
    // No mode key in the ignored file falls back to mode 2, the same as a regular file without
    // one.
    QCOMPARE(c.startupMode, 2);
    // No password in the file: the prompt is asked.
    QCOMPARE(prompts.dialogRequests, QStringList{"dlgPasswordPrompt"});
}

void TestMctiConfig::commandLineBeatsFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("file only") << QStringList() << "file-pbx"
                               << "file-user"
                               << "file-pw";
    QTest::newRow("-a") << QStringList{"-a", "cli-pbx"} << "cli-pbx"
                        << "file-user"
                        << "file-pw";
    QTest::newRow("-u") << QStringList{"-u", "cli-user"} << "file-pbx"
                        << "cli-user"
                        << "file-pw";
    QTest::newRow("-p") << QStringList{"-p", "cli-pw"} << "file-pbx"
                        << "file-user"
                        << "cli-pw";
    // Options given in any order each override only their own file key.
    QTest::newRow("all") << QStringList{"-p", "x", "-u", "y", "-a", "z"} << "z"
                         << "y"
                         << "x";
}

void TestMctiConfig::commandLineBeatsFile()
{
    QFETCH(QStringList, options);
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, password);
    ScriptedPrompts prompts;
    // ctiServerIp fills pbxAddress and sipServerIp fills sipRegistrarAddress; the password key
    // keeps every row from prompting.
    const QString path =
        writeFile("ctiServerIp=file-pbx\nusername=file-user\npassword=file-pw\nsipServerIp=sip.example\n");
    MctiConfig c;
    QVERIFY(build(QStringList{"-c", path} + options, &c));
    QCOMPARE(c.pbxAddress.value, address);
    QCOMPARE(c.username.value, user);
    // The start-up record holds the password scrambled.
    QCOMPARE(c.password.value, SimpleObfuscator::hide(password));
    QCOMPARE(c.sipRegistrarAddress.value, QString("sip.example"));
    QVERIFY(prompts.dialogRequests.isEmpty());
    QVERIFY(prompts.shown.isEmpty());
}

void TestMctiConfig::fileFillsRecord()
{
    ScriptedPrompts prompts;
    MctiConfig c;
    // sipAccount fills account, with its quotes stripped as in the reader cases.
    QVERIFY(build(QStringList{"-c", writeFile("password=se,cr;et\nsipAccount=\"acc 1\"\nmode=1\n")}, &c));
    QCOMPARE(SimpleObfuscator::reveal(c.password.value), QString("se,cr;et"));
    QCOMPARE(c.account.value, QString("acc 1"));
    QCOMPARE(c.startupMode, 1);
    // Missing keys are set, as empty texts.
    QVERIFY(c.pbxAddress.given && c.pbxAddress.value.isEmpty());
    QVERIFY(c.username.given && c.username.value.isEmpty());

    MctiConfig d;
    QVERIFY(build(QStringList{"-c", writeFile("password=x\n")}, &d));
    QVERIFY(d.account.given);
    QVERIFY(d.account.value.isEmpty());

    // Without -c, only the options count.
    MctiConfig e;
    QVERIFY(build(QStringList{"-a", "pbx"}, &e));
    QCOMPARE(e.pbxAddress.value, QString("pbx"));
    // Without a file nothing marks account given, and startupMode keeps its default of -1 rather
    // than the file fallback of 2.
    QVERIFY(!e.account.given);
    QCOMPARE(e.startupMode, -1);
    // An empty -c value reads nothing.
    MctiConfig f;
    // An empty path counts as no file: no error, no keys and no prompt.
    QVERIFY(build(QStringList{"-c", ""}, &f));
    QVERIFY(!f.account.given);
    QVERIFY(prompts.dialogRequests.isEmpty());
}

void TestMctiConfig::missingFile()
{
    ScriptedPrompts prompts;
    MctiConfig c;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Config file .*nothere.ini.* not found!"));
    // A missing file makes build fail, and it fails before any password prompt is requested.
    QVERIFY(!build(QStringList{"-c", m_dir.filePath("nothere.ini")}, &c));
    QVERIFY(prompts.dialogRequests.isEmpty());
}

void TestMctiConfig::passwordPrompt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("warned");
    QTest::newRow("typed and OK") << QByteArray("username=u\n") << "typed" << int(QDialogButtonBox::Ok) << false;
    // An empty password key prompts just as a missing one does.
    QTest::newRow("typed and Cancel") << QByteArray("password=\n") << "typed" << int(QDialogButtonBox::Cancel) << false;
    QTest::newRow("nothing typed, OK") << QByteArray("username=u\n") << "" << int(QDialogButtonBox::Ok) << true;
    QTest::newRow("nothing typed, Cancel") << QByteArray("password=\n") << "" << int(QDialogButtonBox::Cancel) << true;
}

// The real dialog is shown: the user types into it and presses one of its
// buttons; whatever was typed is taken, whichever button it was.
void TestMctiConfig::passwordPrompt()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, typed);
    QFETCH(int, button);
    QFETCH(bool, warned);
    ScriptedPrompts prompts;
    bool closedByButton = false;
    // Runs once the password dialog is shown, acting as the user before control returns to
    // buildStartupConfig.
    prompts.dialogNext([&](QDialog *dialog) {
        QVERIFY(dialog->isVisible());
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("txtPassPrompt"));
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(edit && box);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, typed);
        QPushButton *b = box->button(QDialogButtonBox::StandardButton(button));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        // Recorded here, since only while the callback runs can the test see that the button click
        // itself closed the dialog.
        closedByButton = !dialog->isVisible();
        // OK accepts and Cancel rejects, yet the checks after build expect the typed text to be
        // stored either way.
        QCOMPARE(dialog->result(), button == QDialogButtonBox::Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    });
    MctiConfig c;
    QVERIFY(build(QStringList{"-c", writeFile(content)}, &c));
    QCOMPARE(prompts.dialogRequests, QStringList{"dlgPasswordPrompt"});
    QVERIFY(closedByButton);
    QVERIFY(c.password.given);
    // The typed text, even when empty, is stored scrambled like a file password.
    QCOMPARE(c.password.value, SimpleObfuscator::hide(typed));
    // Only a blank entry triggers the follow-up warning, whichever button closed the dialog.
    QCOMPARE(prompts.shown.size(), warned ? 1 : 0);
    if (warned) {
        QCOMPARE(prompts.shown.first().message.kind, PromptService::Kind::Warning);
        QVERIFY(prompts.shown.first().message.title.isEmpty());
        QCOMPARE(prompts.shown.first().message.text,
                 QString("You inserted a blank password, you'll need to change it in your settings in order to "
                         "connect to PBX"));
    }
}

// The form as built, run through the real (blocking) prompt service.
void TestMctiConfig::passwordDialogForm()
{
    PasswordPromptDialog dialog;
    QCOMPARE(dialog.objectName(), QString("dlgPasswordPrompt"));
    QCOMPARE(dialog.windowTitle(), QString("Dialog"));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("lblPassPrompt"));
    QVERIFY(label);
    QCOMPARE(label->text(),
             QString("Il file di configurazione non contiene password.<br>Inserire la password da utilizzare:"));
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("txtPassPrompt"));
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(edit && box);
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    DefaultPromptService real;
    // A zero-delay timer fires only once execDialog's modal loop is running, so the clicks reach
    // the open dialog.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClicks(edit, QStringLiteral("s3cret"));
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    // Cancel yields Rejected, but the next line shows the typed text stays readable after the
    // dialog closes.
    QCOMPARE(real.execDialog(&dialog), int(QDialog::Rejected));
    QCOMPARE(dialog.getInsertedPassword(), QString("s3cret"));
}

void TestMctiConfig::startupMode_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    // A missing mode key falls back to 2.
    QTest::newRow("missing") << QByteArray("password=x\n") << 2;
    QTest::newRow("0") << QByteArray("password=x\nmode=0\n") << 0;
    QTest::newRow("1") << QByteArray("password=x\nmode=1\n") << 1;
    QTest::newRow("2") << QByteArray("password=x\nmode=2\n") << 2;
    // Only 0, 1 and 2 are kept; out-of-range, negative, non-numeric and empty values all become 2.
    QTest::newRow("3") << QByteArray("password=x\nmode=3\n") << 2;
    QTest::newRow("-1") << QByteArray("password=x\nmode=-1\n") << 2;
    QTest::newRow("abc") << QByteArray("password=x\nmode=abc\n") << 2;
    QTest::newRow("empty") << QByteArray("password=x\nmode=\n") << 2;
}

void TestMctiConfig::startupMode()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    MctiConfig c;
    QVERIFY(build(QStringList{"-c", writeFile(content)}, &c));
    QCOMPARE(c.startupMode, mode);
}

DESKLINE_TEST_MAIN(TestMctiConfig)
#include "tst_mcticonfig.moc"
