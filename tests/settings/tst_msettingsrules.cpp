// Read rules of the settings file, its private permissions and the automatic
// action map.
#include "settings/mctiaction.h"
#include "settings/msettingsrules.h"
#include "settings/settingskeys.h"
#include "testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestMSettingsRules : public QObject
{
    Q_OBJECT

private slots:
    void intRules_data();
    void intRules();
    void maskedUnsigned_data();
    void maskedUnsigned();
    void switches_data();
    void switches();
    void semicolonList();
    void numberedEntriesInNumericOrder();
    void privateDirAndFile();
    void commitReportsUnwritableFile();
    void actionKeyHashesEventTypeAndTemplate();
    void equalActionsShareOneEntry();
    void collidingKeyTakesNextFreeKey();
    void actionsForEventInKeyOrder();
    void sipAddresses_data();
    void sipAddresses();
    void settingsFileState_data();
    void settingsFileState();
    void readsAsNothing_data();
    void readsAsNothing();
    void writtenFilesAreSettingsText();
    void writeProtection_data();
    void writeProtection();
    void commitNeverAddsAnOwnersRight();
};

// The rule column picks the function intRules calls. Values are strings, as they come from a
// settings file.
void TestMSettingsRules::intRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");

    // AppMode / Language: 0..2, otherwise 0.
    QTest::newRow("range in") << "range" << QVariant("2") << 2;
    QTest::newRow("range above") << "range" << QVariant("3") << 0;
    QTest::newRow("range negative") << "range" << QVariant("-1") << 0;
    QTest::newRow("range text") << "range" << QVariant("x") << 0;
    QTest::newRow("range empty") << "range" << QVariant("") << 0;
    // maxCdrViewDays: clamped to 1..30, the field's value (17) when not a number.
    QTest::newRow("clamp low") << "clamp" << QVariant("0") << 1;
    QTest::newRow("clamp high") << "clamp" << QVariant("45") << 30;
    // 17 is the fallback that intRules passes, not one of the clamp bounds.
    QTest::newRow("clamp text") << "clamp" << QVariant("x") << 17;
    QTest::newRow("clamp in") << "clamp" << QVariant("12") << 12;
    // checkUpdatesTimeoutMins: negative or text -1, otherwise 10..1440.
    QTest::newRow("period negative") << "period" << QVariant("-5") << -1;
    QTest::newRow("period text") << "period" << QVariant("x") << -1;
    // Zero is not negative, so it is raised to the lower bound 10 rather than turning the timer
    // off with -1.
    QTest::newRow("period zero") << "period" << QVariant("0") << 10;
    QTest::newRow("period small") << "period" << QVariant("5") << 10;
    QTest::newRow("period large") << "period" << QVariant("2000") << 1440;
    QTest::newRow("period in") << "period" << QVariant("90") << 90;
    // SIPRegisterExpiration: below 1 or text gives 300.
    QTest::newRow("positive zero") << "positive" << QVariant("0") << 300;
    QTest::newRow("positive text") << "positive" << QVariant("abc") << 300;
    QTest::newRow("positive ok") << "positive" << QVariant("60") << 60;
}

// The bounds and fallbacks are fixed here: range 0..2 with fallback 0, clamp 1..30 with fallback
// 17, period 10..1440, and positive with fallback 300.
void TestMSettingsRules::intRules()
{
    QFETCH(QString, rule);
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    int actual = 0;
    if (rule == "range")
        actual = MSettingsRules::intInRange(value, 0, 2, 0);
    else if (rule == "clamp")
        actual = MSettingsRules::clampedInt(value, 1, 30, 17);
    else if (rule == "period")
        actual = MSettingsRules::updatePeriod(value, 10, 1440);
    else
        actual = MSettingsRules::positiveInt(value, 300);
    QCOMPARE(actual, expected);
}

void TestMSettingsRules::maskedUnsigned_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<uint>("mask");
    QTest::addColumn<uint>("fallback");
    QTest::addColumn<uint>("expected");
    // 300 is 256 + 44, so masking with 0xFF keeps 44. Likewise 4095 & 1023 = 1023, and 65537 &
    // 0xFFFF = 1.
    QTest::newRow("tos 300 keeps low byte") << QVariant("300") << 0xFFu << 0u << 44u;
    QTest::newRow("cdr 4095 keeps ten bits") << QVariant("4095") << 1023u << 1023u << 1023u;
    QTest::newRow("cdr text gives default") << QVariant("x") << 1023u << 1023u << 1023u;
    // A negative value is not masked: it yields the fallback, just as text does.
    QTest::newRow("negative gives default") << QVariant("-1") << 0xFFFFu << 600u << 600u;
    QTest::newRow("16-bit wrap") << QVariant("65537") << 0xFFFFu << 0u << 1u;
}

void TestMSettingsRules::maskedUnsigned()
{
    QFETCH(QVariant, value);
    QFETCH(uint, mask);
    QFETCH(uint, fallback);
    QFETCH(uint, expected);
    QCOMPARE(MSettingsRules::maskedUnsigned(value, mask, fallback), quint32(expected));
}

// Only lower-case "on" and "off" are read as such. Every other value, including upper case, empty
// and missing, gives the default: true for switchDefaultOn and false for switchDefaultOff.
void TestMSettingsRules::switches_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("defaultOn");
    QTest::addColumn<bool>("defaultOff");
    QTest::newRow("on") << QVariant("on") << true << true;
    QTest::newRow("off") << QVariant("off") << false << false;
    QTest::newRow("ON upper case") << QVariant("ON") << true << false;
    QTest::newRow("OFF upper case") << QVariant("OFF") << true << false;
    QTest::newRow("empty") << QVariant("") << true << false;
    QTest::newRow("missing") << QVariant() << true << false;
}

void TestMSettingsRules::switches()
{
    QFETCH(QVariant, value);
    QFETCH(bool, defaultOn);
    QFETCH(bool, defaultOff);
    QCOMPARE(MSettingsRules::switchDefaultOn(value), defaultOn);
    QCOMPARE(MSettingsRules::switchDefaultOff(value), defaultOff);
}

void TestMSettingsRules::semicolonList()
{
    // An empty string gives an empty list rather than one empty item, while an empty field between
    // two separators is kept.
    QCOMPARE(MSettingsRules::semicolonList(QString()), QStringList());
    QCOMPARE(MSettingsRules::semicolonList("a;;b"), QStringList({"a", "", "b"}));
    QCOMPARE(MSettingsRules::semicolonList("Inbox"), QStringList({"Inbox"}));
}

// The entries of a numbered list as the store reads them, in one pass: in
// numeric order, gaps and other names left out, each with the values it has.
void TestMSettingsRules::numberedEntriesInNumericOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Entries 10, 2 and 3 are read. The nested "3\sub" key, "abc", 0, -1, 1234567890, "size"
        // and the OTHER group are all left out. Entry 2 has no event and entry 3 has no text.
        f.write("[ACTIONS]\n10\\actionText=ten\n10\\event=1\n2\\actionText=two\n3\\event=3\n"
                "3\\sub\\actionText=deeper\nabc\\actionText=x\n0\\actionText=zero\n-1\\actionText=neg\n"
                "1234567890\\actionText=long\nsize=4\n[OTHER]\n4\\actionText=other\n");
    }
    SettingsKeys keys = SettingsKeys::readFrom(path);
    keys.beginGroup("ACTIONS");
    QStringList read;
    for (const QVector<QVariant> &entry : keys.numberedEntries({"actionText", "event"}))
        read << entry.at(0).toString() + QLatin1Char('/') + (entry.at(1).isValid() ? entry.at(1).toString() : "-");
    // Numeric order puts 2 before 3 before 10, where text order would put 10 first. A value an
    // entry lacks reads as invalid and shows here as "-" or as an empty text.
    QCOMPARE(read, QStringList({"two/-", "/3", "ten/1"}));
}

// ensurePrivateDir creates both nested levels, and the inner one must end with mode 0700.
// commitPrivate must leave the file at 0600.
void TestMSettingsRules::privateDirAndFile()
{
    QTemporaryDir dir;
    const QString settingsDir = dir.filePath("a/b/");
    QVERIFY(MSettingsRules::ensurePrivateDir(settingsDir));
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("a/b")).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);

    const QString file = settingsDir + "mcti.ini";
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue("CTI/user", "u");
        QVERIFY(MSettingsRules::commitPrivate(s));
    }
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);

    // A file widened by someone else is narrowed again on the next write.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue("CTI/user", "v");
        QVERIFY(MSettingsRules::commitPrivate(s));
    }
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
}

// commitPrivate reports whether the write succeeded; a directory at the file's path makes it fail.
void TestMSettingsRules::commitReportsUnwritableFile()
{
    QTemporaryDir dir;
    // A directory where the file should be: nothing can be written there.
    QVERIFY(QDir(dir.path()).mkdir("mcti.ini"));
    QSettings s(dir.filePath("mcti.ini"), QSettings::IniFormat);
    s.setValue("CTI/user", "u");
    QVERIFY(!MSettingsRules::commitPrivate(s));
}

// The key is the hash, with seed 0, of the event, the type and the text written one after the
// other: event 1, type 0 and text "x" hash "10x".
void TestMSettingsRules::actionKeyHashesEventTypeAndTemplate()
{
    MctiAction a;
    a.event = 1;
    a.actionType = 0;
    a.actionText = "x";
    QCOMPARE(MctiActions::hashKey(a), quint32(qHash(QStringLiteral("10x"), 0)));
    // A template with "%" markers is hashed as typed.
    a.actionText = "http://h/?n=%1";
    QCOMPARE(MctiActions::hashKey(a), quint32(qHash(QStringLiteral("10http://h/?n=%1"), 0)));
}

// Inserting an equal action again returns the key it already has and adds no entry.
void TestMSettingsRules::equalActionsShareOneEntry()
{
    MctiActionMap map;
    MctiAction a;
    a.actionText = "http://crm/<callernum>";
    const quint32 k1 = MctiActions::insert(map, a);
    const quint32 k2 = MctiActions::insert(map, a);
    QCOMPARE(k1, k2);
    QCOMPARE(map.size(), 1);
}

// When the hash key is taken, insert tries the following keys one by one. Here key and key + 1 are
// taken, so the new action lands on key + 2 and the stored actions stay where they were.
void TestMSettingsRules::collidingKeyTakesNextFreeKey()
{
    MctiAction stored;
    stored.actionText = "already there";
    MctiAction fresh;
    fresh.event = 2;
    fresh.actionText = "new one";
    const quint32 key = MctiActions::hashKey(fresh);

    // Another action already holds the new one's key, and the next key too.
    MctiActionMap map;
    map.insert(key, stored);
    map.insert(key + 1, stored);
    const quint32 used = MctiActions::insert(map, fresh);
    QCOMPARE(used, key + 2);
    QCOMPARE(map.size(), 3);
    QCOMPARE(map.value(key), stored);
    QCOMPARE(map.value(used), fresh);
}

// forEvent keeps only one event's actions, in ascending key order: b at key 5 comes before a at
// key 17 although a was inserted first.
void TestMSettingsRules::actionsForEventInKeyOrder()
{
    MctiActionMap map;
    MctiAction a;
    a.event = 1;
    a.actionText = "a";
    MctiAction b = a;
    b.actionText = "b";
    MctiAction c = a;
    c.event = 0;
    c.actionText = "c";
    map.insert(17, a);
    map.insert(5, b);
    map.insert(9, c);
    QCOMPARE(MctiActions::forEvent(map, 1), QList<MctiAction>({b, a}));
    QCOMPARE(MctiActions::forEvent(map, 0), QList<MctiAction>({c}));
    QVERIFY(MctiActions::forEvent(map, 2).isEmpty());
}

// The rows accept letters, digits, underscores and inner dashes, dots between labels or at the
// end, and an optional port from 1 to 65535 in plain digits. An IPv6 address in brackets with a
// port is accepted too.
void TestMSettingsRules::sipAddresses_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("host") << "pbx.example.com" << true;
    QTest::newRow("host and port") << "pbx-1.example.com:5060" << true;
    QTest::newRow("ipv4 and port") << "10.0.0.1:5061" << true;
    QTest::newRow("one character") << "a" << true;
    QTest::newRow("underscores") << "_sip_.host_" << true;
    QTest::newRow("trailing dot") << "pbx.example." << true;
    QTest::newRow("ipv6 and port") << "[::1]:5060" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading dash") << "-pbx" << false;
    QTest::newRow("trailing dash") << "pbx-" << false;
    QTest::newRow("leading dot") << ".pbx" << false;
    QTest::newRow("double dot") << "pbx..example" << false;
    QTest::newRow("other character") << "pbx!example" << false;
    QTest::newRow("non-ascii letter") << QString::fromUtf8("pbx\u00e0.it") << false;
    QTest::newRow("blank inside") << "pbx example" << false;
    QTest::newRow("trailing newline") << "pbx\n" << false;
    QTest::newRow("port zero") << "pbx:0" << false;
    QTest::newRow("port too high") << "pbx:65536" << false;
    QTest::newRow("empty port") << "pbx:" << false;
    QTest::newRow("signed port") << "pbx:+5060" << false;
}

void TestMSettingsRules::sipAddresses()
{
    QFETCH(QString, value);
    QFETCH(bool, acceptable);
    QCOMPARE(MSettingsRules::isAcceptableSipAddress(value), acceptable);
}

// Missing is the state when nothing exists at the path. A directory, or bytes that no settings
// text holds, is Unusable; text that reads even in part is Usable.
void TestMSettingsRules::settingsFileState_data()
{
    QTest::addColumn<QString>("kind"); // "file", "directory" or "missing"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("state");
    const int usable = int(MSettingsRules::FileState::Usable);
    const int unusable = int(MSettingsRules::FileState::Unusable);
    QTest::newRow("missing") << "missing" << QByteArray() << int(MSettingsRules::FileState::Missing);
    QTest::newRow("directory") << "directory" << QByteArray() << unusable;
    QTest::newRow("empty") << "file" << QByteArray() << usable;
    QTest::newRow("settings") << "file" << QByteArray("[CTI]\nuser=demo\n") << usable;
    QTest::newRow("section without keys") << "file" << QByteArray("[CTI]\n") << usable;
    // Read in part: what reads is read.
    QTest::newRow("hash comment") << "file" << QByteArray("# by hand\n[CTI]\nuser=demo\n") << usable;
    QTest::newRow("byte-order mark") << "file" << QByteArray("\xef\xbb\xbf[CTI]\nuser=demo\n") << usable;
    QTest::newRow("unclosed section") << "file" << QByteArray("[CTI\nuser=demo\n") << usable;
    QTest::newRow("names in UTF-8") << "file"
                                    << QByteArray("[CTI]\nuser=Nicol\xc3\xb2\r\nqueueNames=\tCoda \xe2\x82\xac\n")
                                    << usable;
    // Text that reads in part (its odd lines as odd keys) is written anew by a save.
    QTest::newRow("garbage text") << "file" << QByteArray("[[[=garbage\n=\n[CTI\nuser") << usable;
    // What no settings text holds.
    QTest::newRow("zeros after settings")
        << "file" << QByteArray("[CTI]\nuser=demo\n") + QByteArray(512, '\0') << unusable;
    QTest::newRow("control bytes") << "file" << QByteArray(300, '\x02') << unusable;
    QTest::newRow("form feed") << "file" << QByteArray("[CTI]\nuser=demo\n\f[GUI]\nslimMode=1\n") << unusable;
    QTest::newRow("escape") << "file" << QByteArray("[CTI]\nuser=\x1b[1mdemo\x1b[0m\n") << unusable;
    QTest::newRow("zeros") << "file" << QByteArray(4096, '\0') << unusable;
    QTest::newRow("another kind of file")
        << "file" << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16) << unusable;
    // The generator has a fixed seed, so the random bytes are the same on every run; size / 4
    // words fill all 4096 bytes.
    QByteArray random(4096, Qt::Uninitialized);
    QRandomGenerator generator(96);
    generator.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    QTest::newRow("random bytes") << "file" << random << unusable;
    // Settings in a single-byte encoding, as an editor or a deployment tool
    // writes them: QSettings reads them as Latin-1.
    QTest::newRow("Latin-1 comment") << "file" << QByteArray("; modificato da Niccol\xf2\n[CTI]\nuser=demo\n")
                                     << usable;
    QTest::newRow("Latin-1 value") << "file" << QByteArray("[CTI]\nuser=Nicol\xf2\nMaddress=pbx\n") << usable;
    QTest::newRow("Windows-1252 quotes") << "file"
                                         << QByteArray("[CTI]\nqueueNames=\x93"
                                                       "Coda\x94 \x80\n")
                                         << usable;
    // Without a byte-order mark, a lead byte cut short at the end is single-byte text and usable.
    // With a byte-order mark the same cut is invalid UTF-8 and makes the file unusable.
    QTest::newRow("Latin-1 byte at the end") << "file" << QByteArray("[CTI]\nuser=Nicol\xc3") << usable;
    // A byte-order mark says UTF-8, and QSettings reads the text so: a byte
    // that is no UTF-8 would read as a replacement character, and be saved so.
    QTest::newRow("byte-order mark, then UTF-8")
        << "file" << QByteArray("\xef\xbb\xbf; di Niccol\xc3\xb2\n[GUI]\nnote=Universit\xc3\xa0\n") << usable;
    QTest::newRow("byte-order mark alone") << "file" << QByteArray("\xef\xbb\xbf") << usable;
    QTest::newRow("byte-order mark, then Latin-1")
        << "file" << QByteArray("\xef\xbb\xbf[GUI]\nnote=Universit\xe0\n") << unusable;
    QTest::newRow("byte-order mark, then UTF-8 cut short")
        << "file" << QByteArray("\xef\xbb\xbf[CTI]\nuser=Nicol\xc3") << unusable;
}

// For kind "missing" nothing is created at the path.
void TestMSettingsRules::settingsFileState()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, state);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mcti.ini"));
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The whole content must be written, or the row would judge other bytes than the ones it
        // lists.
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    QCOMPARE(int(MSettingsRules::settingsFileState(path)), state);
}

// nothing is true only when the file holds some line that is neither a comment, a blank, a section
// nor a setting, and no setting reads from it.
void TestMSettingsRules::readsAsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("nothing");
    // An empty file and a file of comments hold nothing unreadable, so they do not read as
    // nothing.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("comments") << QByteArray("; a\n; b\n") << false;
    QTest::newRow("a line that is no setting") << QByteArray("utente demo\n") << true;
    // A line whose first non-blank character is "#" is a comment too: a file
    // of comments, blank lines and sections holds no setting, and is empty.
    QTest::newRow("only # comments") << QByteArray("# Deskline settings, managed by IT\n#\n") << false;
    QTest::newRow("# and ; comments, blanks, CRLF")
        << QByteArray("# by IT\r\n  \t# indented\r\n\r\n\t; and so\r\n") << false;
    QTest::newRow("# comments and sections") << QByteArray("# by IT\n[CTI]\n[GUI] ; window\n") << false;
    QTest::newRow("byte-order mark alone") << QByteArray("\xef\xbb\xbf") << false;
    QTest::newRow("byte-order mark, then comments") << QByteArray("\xef\xbb\xbf; a\n# b\n[CTI]\n") << false;
    // What is no comment keeps the file unreadable when nothing else reads.
    QTest::newRow("# comments and a line that is no setting") << QByteArray("# by IT\nutente demo\n") << true;
    QTest::newRow("# comments and an unclosed section") << QByteArray("# by IT\n[CTI\n") << true;
    QTest::newRow("a quote in a # comment takes the next line in") << QByteArray("# say \"hi\nuser=demo\n") << true;
    QTest::newRow("byte-order mark inside") << QByteArray("# by IT\n\xef\xbb\xbf; a\n") << true;
    // A "#" line that holds "=" reads as a key, as it always did.
    QTest::newRow("# line holding =") << QByteArray("# user=demo\n") << false;
}

// Whether the file reads as no setting with lines QSettings could not read:
// the store takes such text for no settings file.
void TestMSettingsRules::readsAsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, nothing);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mcti.ini"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    QCOMPARE(SettingsKeys::readFrom(path).readsAsNothing(), nothing);
}

// Every file the settings store writes reads as settings text: its escapes
// for control characters, quotes and non-ASCII text, byte arrays and numbers.
void TestMSettingsRules::writtenFilesAreSettingsText()
{
    // The values hold characters QSettings has to escape in the file: quotes, separators, control
    // and non-ASCII characters, a NUL, a byte array, numbers and an array entry.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mcti.ini"));
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue("CTI/user", QString::fromUtf8("Nicol\xc3\xb2 \"o'\\; = , \t\x01\x7f\xe2\x82\xac"));
        s.setValue("CTI/password", QString(QChar(0)) + QStringLiteral("\x1f@Variant(x)"));
        s.setValue(QString::fromUtf8("FAVOURITES/1/contact \xc3\xa0"), QString::fromUtf8("E\xe4\xb8\xad"));
        s.setValue("GUI/mainSplitterState", QByteArray("\x00\xff\x01\n\r", 5));
        s.setValue("GUI/width", 508);
        s.beginWriteArray("AnsweredCallsTimeThreshold", 1);
        s.setArrayIndex(0);
        s.setValue("threshold", 99999999);
        s.endArray();
        QVERIFY(MSettingsRules::commitPrivate(s));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are checked directly, and the file again through its path, so both checks have
    // to accept what the store writes.
    QVERIFY(MSettingsRules::isSettingsText(file.readAll()));
    QCOMPARE(MSettingsRules::settingsFileState(path), MSettingsRules::FileState::Usable);
}

// A path counts as locked when its owner's write bit is clear. 0466 gives others and the group
// write but not the owner, so it counts as locked.
void TestMSettingsRules::writeProtection_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("locked");
    QTest::newRow("file 0600") << false << 0600 << false;
    QTest::newRow("file 0644") << false << 0644 << false;
    QTest::newRow("file 0444") << false << 0444 << true;
    QTest::newRow("file 0400") << false << 0400 << true;
    QTest::newRow("file 0466: others may write, its owner may not") << false << 0466 << true;
    QTest::newRow("folder 0700") << true << 0700 << false;
    QTest::newRow("folder 0555") << true << 0555 << true;
    QTest::newRow("folder 0500") << true << 0500 << true;
}

// Judged by the permission bits, so that root too takes a file or folder
// its owner locked as locked.
void TestMSettingsRules::writeProtection()
{
    QFETCH(bool, folder);
    QFETCH(int, mode);
    QFETCH(bool, locked);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mcti.ini"));
    if (folder) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The mode is set after creation, so that it does not depend on the process's umask.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    QCOMPARE(MSettingsRules::isWriteProtected(path), locked);
    // A path where nothing exists is not write protected.
    QVERIFY(!MSettingsRules::isWriteProtected(dir.filePath(QStringLiteral("missing"))));
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

// A write takes group's and others' rights away, never gives the owner one
// he took away (root, whom the bits do not stop, leaves the file read-only);
// a write that fails leaves the file as it was, its permissions too.
void TestMSettingsRules::commitNeverAddsAnOwnersRight()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mcti.ini"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("[CTI]\nuser=u\n") > 0);
    }
    // 0464 gives the owner read only, the group read and write, and others read.
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0464), 0);
    QSettings s(file, QSettings::IniFormat);
    s.setValue("CTI/user", "v");
    const bool written = MSettingsRules::commitPrivate(s);
    // For anyone but root the write fails, because the owner lacks write; root writes anyway.
    QCOMPARE(written, ::geteuid() == 0);
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // After root's write the group's and others' rights are gone and the owner keeps only read
    // (0400); a failed write leaves 0464.
    QCOMPARE(int(st.st_mode & 0777), written ? 0400 : 0464);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The content shows the same thing: the new value after a write, the old value after a
    // failure.
    QCOMPARE(f.readAll(), written ? QByteArray("[CTI]\nuser=v\n") : QByteArray("[CTI]\nuser=u\n"));
}

DESKLINE_TEST_MAIN(TestMSettingsRules)
#include "tst_msettingsrules.moc"
