// A settings file that cannot be written, in a window logged in to the PBX
// simulator: the user is told once for each kind of loss (the settings, the
// favourites), in a box over the shown window, never before it shows; a star
// the file could not keep is not shown set. A file in a single-byte encoding
// is read and saved as any other. A file or folder its owner made
// read-only stays so, untouched, whoever runs the program. A settings file
// that cannot be read gives way to the start-up values (the command line's
// address, user and password log in as without a file), also without a
// temporary folder to hold them, is told as what it is, and is left as it
// was.
#include "directory/directoryroles.h"
#include "directoryview/directorypanel.h"
#include "messaging/mpchatsqlite.h"
#include "messagingview/messagingpanel.h"
#include "modalanswerer.h"
#include "scopedenv.h"
#include "scriptedprompts.h"
#include "sessionfixture.h"
#include "settings/msettingsstore.h"
#include "smalltmpfs.h"
#include "testhelpers.h"
#include "testmain.h"
#include "widgets/customtreeview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace sessiontest;

namespace
{

const QString kSettingsLost = QStringLiteral("Non è stato possibile salvare le impostazioni nel file:\n%1\n"
                                             "Le modifiche non saranno conservate alla chiusura.");
const QString kNotApplied = QStringLiteral("Non è stato possibile salvare le impostazioni nel file:\n%1\n"
                                           "Le modifiche non sono state applicate.");
const QString kFavouritesLost = QStringLiteral("Non è stato possibile salvare i preferiti nel file:\n%1\n"
                                               "I preferiti restano come erano.");
const QString kUnreadable = QStringLiteral("Non è possibile leggere il file delle impostazioni:\n%1\n"
                                           "Sono in uso le impostazioni predefinite e le modifiche non saranno "
                                           "conservate.");

QString settingsFile()
{
    return MSETTINGS::getSettingsConfigFile();
}

// Scripted answers that also note whether the window a box is shown over
// was on screen then.
class WatchingPrompts : public ScriptedPrompts
{
public:
    QList<bool> overShownWindow;
    QMessageBox::StandardButton message(QWidget *parent, const Message &msg) override
    {
        overShownWindow << (parent && qobject_cast<MPGui *>(parent->window()) && parent->window()->isVisible());
        return ScriptedPrompts::message(parent, msg);
    }

    // The boxes whose text is `text`.
    int count(const QString &text) const { return texts().count(text); }
};

// Makes the settings file readable but never writable, for root too (whom
// neither the file's nor the folder's permissions stop): the file becomes a
// link to one whose name is as long as a file name may be. A save writes a
// temporary file beside the link's target, named after it with a suffix, and
// that name is longer than any file system takes: the save fails and leaves
// the file as it was, whoever runs it, while the file reads through the link.
bool makeUnwritable(const QString &file)
{
    const QFileInfo info(file);
    const QString target = info.absolutePath() + QLatin1Char('/') + QString(250, QLatin1Char('s'));
    if (!QFile::rename(file, target) || !QFile::link(QFileInfo(target).fileName(), file))
        return false;
    // (A save may open its temporary without a name and fail only as it
    // names it, at the commit.)
    QSaveFile probe(file);
    return !probe.open(QIODevice::WriteOnly) || !probe.commit();
}

// What the file holds on disk (not what this process's settings objects
// keep of it).
QByteArray onDisk(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Row of the extensions list showing `number`, -1 when none.
int extensionRow(QAbstractItemModel *model, const QString &number)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 2).data().toString() == number)
            return r;
    }
    return -1;
}

void clickStar(CustomTreeView *view, int row)
{
    const QModelIndex star = view->model()->index(row, 7);
    view->scrollTo(star);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(star).center());
}

// Clicks the star of the extension `number`; its row, -1 (nothing clicked)
// when the list does not show it.
int clickStarOf(CustomTreeView *view, const QString &number)
{
    const int row = extensionRow(view->model(), number);
    if (row >= 0)
        clickStar(view, row);
    return row;
}

// The window's extensions and favourites lists, once the extensions are listed.
bool starLists(const MPGui &w, CustomTreeView *&extensions, CustomTreeView *&favourites)
{
    extensions = widgetOf<CustomTreeView>(w, QStringLiteral("tvExtensions"));
    favourites = widgetOf<CustomTreeView>(w, QStringLiteral("tvFavourites"));
    return extensions && favourites &&
           QTest::qWaitFor([&] { return extensions->model()->rowCount() == 11; }, testsupport::kConditionWaitMs);
}

// Quits as the user does, the quit's own prompts settled.
void quitAndSettle(MPGui &w, WatchingPrompts &prompts)
{
    bool quit = false;
    QTimer::singleShot(0, &w, [&] { quit = w.quitApplication(false, false); });
    QCOMPARE(testsupport::execWithTimeout(testsupport::kConditionWaitMs, -1), 0);
    QVERIFY(quit);
    QVERIFY(prompts.settle(&w));
}

// Logged in as the command line's user, told `told` once, over the window.
void loggedInToldOnce(MPGui &w, WatchingPrompts &prompts, const QString &told)
{
    QVERIFY(startAndLogin(w));
    QCOMPARE(w.store()->getMUsername(), QStringLiteral("demo"));
    QTRY_COMPARE(prompts.count(told), 1);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.overShownWindow, QList<bool>{true});
}
} // namespace

class TestSessionSettingsSave : public QObject
{
    Q_OBJECT
private slots:
    void unreadableFileGivesWayToTheStartValues_data();
    void unreadableFileGivesWayToTheStartValues();
    void settingsTextLogsInAndIsSaved_data();
    void settingsTextLogsInAndIsSaved();
    void unwritableFromTheStartIsToldOnceShown();
    void lostWhileShownIsToldAtOnce();
    void lockedFileOrFolderStaysAsItIs_data();
    void lockedFileOrFolderStaysAsItIs();
    void startValuesNeedNoTemporaryFolder_data();
    void startValuesNeedNoTemporaryFolder();
};

void TestSessionSettingsSave::unreadableFileGivesWayToTheStartValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a directory") << "directory";
    // As a crash can leave a file: zeros where the text was.
    QTest::newRow("damaged: zeros") << "zeros";
    QTest::newRow("damaged: another kind of file") << "binary";
    // Not settings text, though parts of it would read as keys.
    QTest::newRow("random bytes") << "random";
    QTest::newRow("control bytes: escapes") << "escape";
    // UTF-8 by its byte-order mark, but a letter of it is Latin-1.
    QTest::newRow("byte-order mark, then Latin-1") << "mark";
    QTest::newRow("unreadable") << "unreadable";
}

// The address, user and password of the command line log in; the user is
// told once that the file cannot be read; nothing is written over it, at the
// start, during the session or at the quit.
void TestSessionSettingsSave::unreadableFileGivesWayToTheStartValues()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("unreadable") && ::geteuid() == 0)
        QSKIP("Permissions do not stop root from reading the file");
    SessionFixture f;
    WatchingPrompts prompts;
    const QString file = settingsFile();
    const QString inside = file + QStringLiteral("/kept.txt");
    QByteArray held;
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(file));
        QFile note(inside);
        QVERIFY(note.open(QIODevice::WriteOnly));
        QVERIFY(note.write("left as it was") > 0);
    } else {
        if (kind == QLatin1String("zeros")) {
            held = QByteArray(4096, '\0');
        } else if (kind == QLatin1String("random")) {
            held.resize(4096);
            QRandomGenerator generator(4096);
            generator.fillRange(reinterpret_cast<quint32 *>(held.data()), held.size() / 4);
        } else if (kind == QLatin1String("escape")) {
            held = "[CTI]\nuser=\x1b[1mother\x1b[0m\nMaddress=10.9.9.9\n[GUI]\nslimMode=1\n";
        } else if (kind == QLatin1String("mark")) {
            held = "\xef\xbb\xbf[CTI]\nuser=other\nMaddress=10.9.9.9\n[GUI]\nnote=Universit\xe0\n";
        } else {
            held = QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x01\x02", 18);
        }
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        QCOMPARE(damaged.write(held), qint64(held.size()));
        damaged.close();
        if (kind == QLatin1String("unreadable")) {
            held = "[CTI]\nuser=other\n";
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(damaged.write(held), qint64(held.size()));
            damaged.close();
            QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        }
    }
    const auto unchanged = [&] {
        if (kind == QLatin1String("directory"))
            return QFileInfo(file).isDir() &&
                   QDir(file).entryList(QDir::NoDotAndDotDot | QDir::AllEntries) ==
                       QStringList{QStringLiteral("kept.txt")} &&
                   onDisk(inside) == "left as it was";
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const bool same = onDisk(file) == held;
        if (kind == QLatin1String("unreadable"))
            QFile::setPermissions(file, QFileDevice::WriteOwner);
        return same;
    };

    MPGui w{f.config()};
    loggedInToldOnce(w, prompts, kUnreadable.arg(file));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(unchanged());

    // The quit saves the settings: nothing reaches the file, nothing more is told.
    quitAndSettle(w, prompts);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(unchanged());
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestSessionSettingsSave::settingsTextLogsInAndIsSaved_data()
{
    QTest::addColumn<QString>("kind");
    // Written by an editor in Latin-1 with a Windows quote among it.
    QTest::newRow("Latin-1") << "latin1";
    // In UTF-8 after a byte-order mark.
    QTest::newRow("byte-order mark, then UTF-8") << "mark";
    // The same with a long list of favourites: QSettings reads a file of
    // that many keys anew for each of its objects.
    QTest::newRow("byte-order mark, then UTF-8, many favourites") << "mark, many";
    // Or saved again, with its mark, by an editor while the client runs.
    QTest::newRow("byte-order mark, then UTF-8, saved by an editor meanwhile") << "mark, edited";
    // An administrator's template of comments only: the command line's
    // address, user and password log in.
    QTest::newRow("only # comments") << "hash";
    QTest::newRow("# and ; comments") << "comments";
}

// The user's settings file: its address, user and password log in (without
// the command line when it holds them), its values are in force, nothing is
// told; a star clicked and the quit save it, and the saved file reads back
// the same with the star at the next start.
void TestSessionSettingsSave::settingsTextLogsInAndIsSaved()
{
    QFETCH(QString, kind);
    SessionFixture f;
    WatchingPrompts prompts;
    const QString file = settingsFile();
    const QByteArray settings = "[CTI]\nMaddress=127.0.0.1:" + QByteArray::number(f.port) +
                                "\nuser=demo\npassword=" + SimpleObfuscator::hide(QStringLiteral("demo")).toLatin1() +
                                "\nAppMode=0\n[CCReport]\noutputFileName=";
    QByteArray mine;
    QString report;
    if (kind == QLatin1String("latin1")) {
        mine = "; modificato da Niccol\xf2\n" + settings + "Chiamate \x93Universit\xe0\x94.csv\n";
        report = QStringLiteral("Chiamate \u0093Universit\u00e0\u0094.csv");
    } else if (kind.startsWith(QLatin1String("mark"))) {
        mine = "\xef\xbb\xbf; modificato da Niccol\xc3\xb2\n" + settings +
               "Chiamate \xe2\x80\x9cUniversit\xc3\xa0\xe2\x80\x9d.csv\n";
        report = QStringLiteral("Chiamate \u201cUniversit\u00e0\u201d.csv");
        if (kind == QLatin1String("mark, many")) {
            mine += "[FAVOURITES]\n";
            for (int i = 1; i <= 400; ++i)
                mine += QByteArray::number(i) + "\\contact=E" + QByteArray::number(9000 + i) + '\n';
        }
    } else if (kind == QLatin1String("hash")) {
        mine = "# Deskline settings, managed by IT\n";
    } else {
        mine = "; Deskline settings\r\n  # managed by IT\r\n\r\n\t; do not edit\r\n";
    }
    const bool fromCommandLine = report.isEmpty();
    {
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QCOMPARE(ini.write(mine), qint64(mine.size()));
    }

    {
        MPGui w{fromCommandLine ? f.config() : MctiConfig()};
        QVERIFY(startAndLogin(w));
        QCOMPARE(w.store()->getMUsername(), QStringLiteral("demo"));
        QCOMPARE(w.store()->getLastReportFileName(), report);
        QVERIFY(prompts.settle(&w));
        QCOMPARE(prompts.texts(), QStringList());

        CustomTreeView *extensions = nullptr;
        CustomTreeView *favourites = nullptr;
        QVERIFY(starLists(w, extensions, favourites));
        QAbstractItemModelTester tester(extensions->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(clickStarOf(extensions, QStringLiteral("203")) >= 0);
        QTRY_COMPARE(favourites->model()->rowCount(), 1);
        QVERIFY(onDisk(file).contains("contact=E203"));
        if (kind == QLatin1String("mark, edited")) {
            const QByteArray saved = onDisk(file);
            QVERIFY(!saved.startsWith("\xef\xbb\xbf"));
            QSaveFile editor(file);
            QVERIFY(editor.open(QIODevice::WriteOnly));
            editor.write("\xef\xbb\xbf" + saved);
            QVERIFY(editor.commit());
        }

        quitAndSettle(w, prompts);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(prompts.texts(), QStringList());
    }
    QVERIFY(onDisk(file) != mine);
    // Read as the next start reads it: this process's settings objects keep
    // what they last read or wrote of a file by its path, so a copy of what
    // is on disk is read at another path.
    QTemporaryDir next;
    QVERIFY(QFile::copy(file, next.filePath(QStringLiteral("mcti.ini"))));
    MSETTINGS::setSettingsDirPath(next.path());
    MSettingsStore again{MctiConfig()};
    again.init();
    QCOMPARE(again.takeSaveFailures(), QList<MSettingsStore::SaveFailure>());
    QCOMPARE(again.getMAddress(), QStringLiteral("127.0.0.1:%1").arg(f.port));
    QCOMPARE(again.getMUsername(), QStringLiteral("demo"));
    QCOMPARE(again.getMPassword(), QStringLiteral("demo"));
    QCOMPARE(again.getLastReportFileName(), report);
    QVERIFY(again.isContactFavourite(QStringLiteral("E203")));
}

// The file cannot be written from the start: the window's own start-up
// writes fail before there is a window to show it; the user is told once the
// window shows, and a star then clicked stays unset, told once.
void TestSessionSettingsSave::unwritableFromTheStartIsToldOnceShown()
{
    SessionFixture f;
    WatchingPrompts prompts;
    // The log-in values as an earlier run left them in the file.
    f.writeCtiSettings({{QStringLiteral("Maddress"), QStringLiteral("127.0.0.1:%1").arg(f.port)},
                        {QStringLiteral("user"), QStringLiteral("demo")},
                        {QStringLiteral("password"), SimpleObfuscator::hide(QStringLiteral("demo"))}});
    QVERIFY(makeUnwritable(settingsFile()));
    const QByteArray before = onDisk(settingsFile());

    MPGui w{f.config()};
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(startAndLogin(w));
    QTRY_COMPARE(prompts.count(kSettingsLost.arg(settingsFile())), 1);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.overShownWindow, QList<bool>{true});
    QCOMPARE(prompts.shown.first().message.kind, PromptService::Kind::Warning);

    CustomTreeView *extensions = nullptr;
    CustomTreeView *favourites = nullptr;
    QVERIFY(starLists(w, extensions, favourites));
    QAbstractItemModelTester tester(extensions->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // A star clicked: not kept, so not shown set, and the user told why.
    const int row203 = clickStarOf(extensions, QStringLiteral("203"));
    QVERIFY(row203 >= 0);
    QTRY_COMPARE(prompts.count(kFavouritesLost.arg(settingsFile())), 1);
    QCOMPARE(prompts.overShownWindow, (QList<bool>{true, true}));
    QCOMPARE(extensions->model()->index(row203, 7).data(DirRole::Favourite).toString(), QStringLiteral("N"));
    QCOMPARE(favourites->model()->rowCount(), 0);
    QVERIFY(!w.store()->isContactFavourite(QStringLiteral("E203")));
    QVERIFY(!w.directoryPanel()->extensions().value(QStringLiteral("203")).favourite);

    // Another one: the same, and no further box.
    const int row204 = clickStarOf(extensions, QStringLiteral("204"));
    QVERIFY(row204 >= 0);
    QVERIFY(prompts.settle(&w));
    QCOMPARE(extensions->model()->index(row204, 7).data(DirRole::Favourite).toString(), QStringLiteral("N"));
    QCOMPARE(favourites->model()->rowCount(), 0);
    QCOMPARE(prompts.shown.size(), 2);

    // Quitting saves again, and fails again, without a box.
    quitAndSettle(w, prompts);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(prompts.shown.size(), 2);
    QCOMPARE(onDisk(settingsFile()), before);
}

// The file could be written at the start and no longer can be (a folder now
// stands where it was; that stops root too): the first loss of each kind is
// told at once, over the window; the next ones are not; a change that needs
// a restart is not taken; once the file can be written again, a star is kept
// and shown set.
void TestSessionSettingsSave::lostWhileShownIsToldAtOnce()
{
    SessionFixture f;
    WatchingPrompts prompts;
    MPGui w{f.config()};
    QVERIFY(startAndLogin(w));
    CustomTreeView *extensions = nullptr;
    CustomTreeView *favourites = nullptr;
    QVERIFY(starLists(w, extensions, favourites));
    QVERIFY(prompts.settle(&w));
    QVERIFY(prompts.shown.isEmpty());

    QVERIFY(QFile::remove(settingsFile()));
    QVERIFY(QDir().mkdir(settingsFile()));

    const int row203 = clickStarOf(extensions, QStringLiteral("203"));
    QVERIFY(row203 >= 0);
    QTRY_COMPARE(prompts.count(kFavouritesLost.arg(settingsFile())), 1);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.overShownWindow, QList<bool>{true});
    QCOMPARE(extensions->model()->index(row203, 7).data(DirRole::Favourite).toString(), QStringLiteral("N"));
    QCOMPARE(favourites->model()->rowCount(), 0);

    // The settings saved from their form, twice: one box.
    for (int i = 0; i < 2; ++i) {
        testsupport::ModalAnswerer answerer([](QWidget *modal) {
            auto *popup = modal->findChild<QCheckBox *>(QStringLiteral("chkPopup"));
            QVERIFY(popup);
            popup->setChecked(!popup->isChecked());
            QTest::mouseClick(modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QVERIFY(testsupport::triggerAction(w, QStringLiteral("settingsAction")));
        QCOMPARE(answerer.answered(), 1);
        QVERIFY(prompts.settle(&w));
    }
    QCOMPARE(prompts.count(kSettingsLost.arg(settingsFile())), 1);
    QCOMPARE(prompts.shown.size(), 2);
    QCOMPARE(prompts.overShownWindow, (QList<bool>{true, true}));

    // A change that needs a restart, which would read the file again: not
    // taken, said at once, and the form stays open with what the user chose.
    bool stayedOpen = false;
    int languageShown = -1;
    {
        testsupport::ModalAnswerer answerer([&](QWidget *modal) {
            auto *language = modal->findChild<QComboBox *>(QStringLiteral("cbLanguage"));
            QVERIFY(language);
            language->setCurrentIndex(1);
            auto *buttons = modal->findChild<QDialogButtonBox *>();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton); // "Salva e riavvia": yes
            stayedOpen = modal->isVisible();
            languageShown = language->currentIndex();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        QVERIFY(testsupport::triggerAction(w, QStringLiteral("settingsAction")));
        QCOMPARE(answerer.answered(), 1);
    }
    QVERIFY(stayedOpen);
    QCOMPARE(languageShown, 1);
    QVERIFY(prompts.settle(&w));
    QCOMPARE(prompts.count(kNotApplied.arg(settingsFile())), 1);
    QVERIFY(!w.isRestartRequested());
    QCOMPARE(w.store()->getLanguageId(), 0);

    // The file can be written again: the star is kept, and shown set.
    QVERIFY(QDir().rmdir(settingsFile()));
    clickStar(extensions, row203);
    QTRY_COMPARE(favourites->model()->rowCount(), 1);
    QCOMPARE(extensions->model()->index(row203, 7).data(DirRole::Favourite).toString(), QStringLiteral("F"));
    QVERIFY(onDisk(settingsFile()).contains("contact=E203"));
    QVERIFY(prompts.settle(&w));
    QCOMPARE(prompts.shown.size(), 4); // and the restart's question
}

void TestSessionSettingsSave::lockedFileOrFolderStaysAsItIs_data()
{
    QTest::addColumn<bool>("lockFolder"); // else the file
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only settings folder") << true;
}

// The user made the settings file, or its folder, read-only: the command
// line's address, user and password log in, the rest of the file is in
// force, the user is told once that changes are not kept, and after a
// session and a quit the file holds the same bytes with the same
// permissions, and so does the folder (judged by its permissions, so root
// too, whom they do not stop, leaves them).
void TestSessionSettingsSave::lockedFileOrFolderStaysAsItIs()
{
    QFETCH(bool, lockFolder);
    SessionFixture f;
    WatchingPrompts prompts;
    const QString file = settingsFile();
    const QString folder = f.dir.path();
    // The user's own seven lines.
    const QByteArray mine = "[CTI]\nMaddress=10.9.9.9\nuser=other\nPopupCall=0\n[GUI]\nslimMode=1\nkeypad=0\n";
    {
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QCOMPARE(ini.write(mine), qint64(mine.size()));
    }
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                            (lockFolder ? QFileDevice::WriteOwner : QFileDevice::Permissions())));
    if (lockFolder)
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const QFile::Permissions fileMode = QFile::permissions(file);
    const QFile::Permissions folderMode = QFile::permissions(folder);
    const auto unchanged = [&] {
        return onDisk(file) == mine && QFile::permissions(file) == fileMode && QFile::permissions(folder) == folderMode;
    };

    {
        MPGui w{f.config()};
        loggedInToldOnce(w, prompts, kSettingsLost.arg(file));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w.store()->isSlimMode());
        QVERIFY(!w.store()->isPopupCallEnabled());
        QVERIFY(unchanged());

        quitAndSettle(w, prompts);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(unchanged());
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

namespace
{
// What the program could have left in the filesystem's root: files and
// folders named as its temporary ones.
QStringList programEntriesInRoot()
{
    return QDir::root().entryList({QStringLiteral("deskline-settings-*"), QStringLiteral("qddbh-*"),
                                   QCoreApplication::applicationName() + QStringLiteral("-*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

void TestSessionSettingsSave::startValuesNeedNoTemporaryFolder_data()
{
    QTest::addColumn<bool>("full"); // else missing
    QTest::newRow("the temporary folder is missing") << false;
    QTest::newRow("the temporary folder is full") << true;
}

// A settings file that cannot be read, and a temporary folder that is full
// or missing: the command line's address, user and password log in all the
// same, the user is told what cannot be kept, and nothing is made outside a
// temporary folder (never in the filesystem's root).
void TestSessionSettingsSave::startValuesNeedNoTemporaryFolder()
{
    QFETCH(bool, full);
    testsupport::SmallTmpfs small(256 * 1024);
    SessionFixture f;
    WatchingPrompts prompts;
    const QString file = settingsFile();
    const QByteArray zeros(4096, '\0');
    {
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QCOMPARE(ini.write(zeros), qint64(zeros.size()));
    }
    const QFile::Permissions mode = QFile::permissions(file);
    // Full: a small file system filled up; where none can be mounted, one
    // of the kernel's folders, in which nothing can be made either.
    QByteArray temp = "/nonexistent-temporary-folder";
    if (full) {
        temp = small.isMounted() ? QFile::encodeName(small.path()) : QByteArray("/proc/self/fdinfo");
        small.fill();
    }
    const QStringList inRoot = programEntriesInRoot();
    {
        ScopedEnv tmpdir("TMPDIR", temp);
        MPGui w{f.config()};
        QVERIFY(startAndLogin(w));
        QCOMPARE(w.store()->getMUsername(), QStringLiteral("demo"));
        QTRY_COMPARE(prompts.count(kUnreadable.arg(file)), 1);
        // Without room for its working copy, the chat history is worked on
        // in its file alone; a missing folder gives way to the system's own.
        QTRY_VERIFY(w.messagingPanel()->chatStore());
        QCOMPARE(w.messagingPanel()->chatStore()->worksOnTheFileAlone(), full);
        QVERIFY(prompts.settle(&w));
        QCOMPARE(prompts.shown.size(), 1);

        quitAndSettle(w, prompts);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(programEntriesInRoot(), inRoot);
    }
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(onDisk(file), zeros);
    QCOMPARE(QFile::permissions(file), mode);
    QCOMPARE(programEntriesInRoot(), inRoot);
}

DESKLINE_TEST_MAIN(TestSessionSettingsSave)
#include "tst_session_settingssave.moc"
