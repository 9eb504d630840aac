// Download, verification, unpacking and the start of the installer, against
// the local test update service.
#include "../updater/testupdateservice.h"
#include "testmain.h"
#include "uniqlogger.h"
#include "updater/filexfermanager.h"
#include "updater/programlauncher.h"
#include "updaterview/updaterdlg.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <zip.h>

namespace
{
QString hex(const QByteArray &data, QCryptographicHash::Algorithm a)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, a).toHex());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Unix st_mode with its type bits, kept in the archive's external attributes: the default 0100755
// is a regular file with rwxr-xr-x, 0120777 a symbolic link, 040755 a directory and 0020644 a
// character device.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    quint32 mode = 0100755;
    bool damaged = false; // stored as it is, one byte of it changed after the checksum
};

// Writes the archive at `path` with libzip and returns its bytes as read back. Damage is applied
// to the returned copy only, so the file on disk stays intact. Any libzip failure returns an empty
// array, which zipped() refuses with QVERIFY.
QByteArray makeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return QByteArray();
    for (const ZipEntry &e : entries) {
        // With freep 0 the source does not own the buffer: libzip reads it at zip_close. That is
        // fine here because `entries` outlives the whole function.
        zip_source_t *src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
        // A failed zip_file_add leaves the source to the caller, so it is freed here, and
        // zip_discard drops the archive without writing it.
        if (index < 0) {
            zip_source_free(src);
            zip_discard(za);
            return QByteArray();
        }
        // With ZIP_OPSYS_UNIX the mode sits in the high 16 bits: 0120777 << 16 marks a link whose
        // data is its target path.
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
        // A stored entry keeps its bytes verbatim in the archive, so indexOf below can find them.
        // The checksum is computed at zip_close over the intact data, so the later flip makes a
        // checksum mismatch.
        if (e.damaged)
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(za) != 0)
        return QByteArray();
    QByteArray zip = readAll(path);
    for (const ZipEntry &e : entries) {
        // Flips the byte at the middle of the first occurrence of the entry's data. For the 64 KiB
        // row that is at + 32768. Undamaged entries give -1 and are skipped.
        const int at = e.damaged ? zip.indexOf(e.data) : -1;
        if (at >= 0)
            zip[at + e.data.size() / 2] = char(zip.at(at + e.data.size() / 2) ^ 0x55);
    }
    return zip;
}

// Shell script that writes its working directory and then each argument, one per line, to the file
// named by DESKLINE_UPDATER_TEST_RECORD. downloadVerifyStartAndQuit reads that file to see how the
// real start ran it.
const QByteArray kScript =
    "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"$DESKLINE_UPDATER_TEST_RECORD\"\n";
} // namespace

// Needed so QList<ZipEntry> can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(ZipEntry)

class TestUpdateDownload : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void downloadVerifyStartAndQuit();
    void verification_data();
    void verification();
    void hostileFileNameWritesNothing();
    void zipped_data();
    void zipped();
    void installerAlreadyCurrent();
    void installerChangedBeforeStart();
    void cancelDuringDownload();
    void transferLimits_data();
    void transferLimits();
    void oversizedBodyStopsEarly_data();
    void oversizedBodyStopsEarly();
    void sameUrlTwice();
    void startFailure();
    void privateDownloadDir();
    void refusedDirsUseATemporaryOne_data();
    void refusedDirsUseATemporaryOne();
    void checkWhileOneRuns();

private:
    // Serves `content` and describes it; `overrides` replace reply elements.
    void serve(const QByteArray &content, const QString &fileName, const QMap<QString, QString> &overrides = {});
    // Builds m_updater with *m_starter and creates the four spies on it; cleanup deletes all of
    // them. A test must choose m_starter before calling this.
    UpdaterDlg *makeUpdater();
    // True once newVersionAvailable has been emitted within the wait, so the check found a newer
    // version than 4.5.23.
    bool checkFindsUpdate();
    // Starts the download and waits for its end: true when the installer was started.
    bool downloadAndWait();
    // Path inside the updater's download directory, e.g. dl("setup.bin") is <tmp>/dl/setup.bin;
    // with no name, the directory itself.
    QString dl(const QString &name = QString()) const
    {
        return m_dir->filePath("dl") + (name.isEmpty() ? "" : "/" + name);
    }

    // Fresh per test function and data row (init), deleted in cleanup together with everything
    // under it.
    QTemporaryDir *m_dir = nullptr;
    TestUpdateService *m_service = nullptr;
    UpdaterDlg *m_updater = nullptr;
    // Records what the updater would start, and answers with m_startResult.
    struct RecordingStarter : ProgramStarter {
        // Set in init, so every updater built afterwards reports back to the current test object.
        TestUpdateDownload *test = nullptr;
        // Every request is recorded, even a refused one: startFailure expects one entry despite
        // the refusal.
        bool startDetached(const LaunchRequest &r, QString *error) override
        {
            test->m_launched << r;
            if (error)
                *error = test->m_startResult ? "No Error" : "refused";
            return test->m_startResult;
        }
    };
    RecordingStarter m_recorder;
    // What the next updater starts its installer with.
    ProgramStarter *m_starter = &m_recorder;
    QList<LaunchRequest> m_launched;
    bool m_startResult = true;
    // Null until makeUpdater or refusedDirsUseATemporaryOne creates them; deleting null in cleanup
    // is harmless.
    QSignalSpy *m_new = nullptr;
    QSignalSpy *m_error = nullptr;
    QSignalSpy *m_started = nullptr;
    QSignalSpy *m_canceled = nullptr;
};

// QtTest calls this before each test function and each data row. m_starter is reset because
// downloadVerifyStartAndQuit switches it to the system starter.
void TestUpdateDownload::init()
{
    m_dir = new QTemporaryDir;
    m_service = new TestUpdateService;
    QVERIFY(m_service->start());
    m_launched.clear();
    m_startResult = true;
    m_recorder.test = this;
    m_starter = &m_recorder;
}

// The spies go before the updater they watch, and are reset to null so the next row starts without
// stale spies. m_service and m_dir are reassigned by the next init.
void TestUpdateDownload::cleanup()
{
    delete m_new;
    delete m_error;
    delete m_started;
    delete m_canceled;
    m_new = m_error = m_started = m_canceled = nullptr;
    delete m_updater;
    m_updater = nullptr;
    delete m_service;
    delete m_dir;
}

// Registers `content` at /files/setup and makes the update reply describe it with its true size
// and hashes, so by default the download verifies. Each override replaces one key, e.g.
// {"FileIsZipped", "true"} replaces "false".
void TestUpdateDownload::serve(const QByteArray &content, const QString &fileName,
                               const QMap<QString, QString> &overrides)
{
    TestUpdateService::File file;
    file.data = content;
    m_service->files.insert("/files/setup", file);
    QMap<QString, QString> e{{"FileName", fileName},
                             {"FileSize", QString::number(content.size())},
                             {"MD5", hex(content, QCryptographicHash::Md5)},
                             {"SHA1", hex(content, QCryptographicHash::Sha1)},
                             {"URL", m_service->url("/files/setup").toString()},
                             {"AppVersion", "5.0.1"},
                             {"FileIsZipped", "false"}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        e.insert(it.key(), it.value());
    m_service->replyBody = TestUpdateService::fileInfoReply(e);
}

// The download directory is dl(), which does not exist yet: privateDownloadDir shows the updater
// creates it with owner-only access. The test directory itself is where
// refusedDirsUseATemporaryOne later finds updater.log.
UpdaterDlg *TestUpdateDownload::makeUpdater()
{
    m_updater = new UpdaterDlg("KEY", QUFW::ProductBranch::StableBranch, "Deskline", "4.5.23",
                               m_service->url("/updates"), dl(), "UPDTEST", m_dir->path(), WriterConfig(), *m_starter);
    m_updater->setCheckTiming(0, testsupport::kConditionWaitMs); // not what these rows are about
    m_updater->setExtraCaCertificates({TestUpdateService::caCertificate()});
    m_updater->setModalDialog(false);
    m_updater->setHiddenCheck(true);
    m_new = new QSignalSpy(m_updater, SIGNAL(newVersionAvailable(QString)));
    m_error = new QSignalSpy(m_updater, SIGNAL(error(QString)));
    m_started = new QSignalSpy(m_updater, SIGNAL(upgradeStarted()));
    m_canceled = new QSignalSpy(m_updater, SIGNAL(canceled()));
    return m_updater;
}

bool TestUpdateDownload::checkFindsUpdate()
{
    m_updater->checkUpdates();
    return QTest::qWaitFor([this] { return m_new->count() > 0; }, testsupport::kConditionWaitMs);
}

// Waits for whichever end comes first: started, error or canceled. The wait's own result is not
// used because the counts decide. The extra 20 ms lets a second, late signal reach the spies, so
// callers comparing a count with 1 would notice it.
bool TestUpdateDownload::downloadAndWait()
{
    m_updater->startDownload();
    const bool ended =
        QTest::qWaitFor([this] { return m_started->count() + m_error->count() + m_canceled->count() > 0; },
                        testsupport::kConditionWaitMs);
    Q_UNUSED(ended)
    QTest::qWait(20);
    return m_started->count() == 1;
}

// The whole path a user takes: the check finds 5.0.1, the download is
// verified and made executable, the installer starts detached in the download
// directory with the program's path and "-s", and the client quits.
void TestUpdateDownload::downloadVerifyStartAndQuit()
{
    // The script really runs, detached, so its record file shows the actual working directory and
    // arguments.
    m_starter = &ProgramStarter::system(); // the real start
    const QString record = m_dir->filePath("installer-args.txt");
    // Set in this process's environment so the started script inherits it.
    qputenv("DESKLINE_UPDATER_TEST_RECORD", QFile::encodeName(record));
    serve(kScript, "Deskline-5.0.1.sh");
    makeUpdater();
    QVERIFY(QDir().mkpath(dl()));
    QVERIFY(writeFile(dl("Deskline-5.0.1.sh"), "old installer")); // replaced
    m_updater->setAutoUpdate(true);                               // the reported version is downloaded at once
    // Queued, so the event loop entered below ends only after upgradeStarted, and exec returns 0.
    connect(m_updater, &CheckUpdateDlg::upgradeStarted, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QSignalSpy downloaded(m_updater, SIGNAL(newVersionDownloaded()));
    m_updater->checkUpdates();
    QCOMPARE(testsupport::execWithTimeout(testsupport::kConditionWaitMs, -1), 0); // the application quit
    QCOMPARE(m_started->count(), 1);
    QCOMPARE(downloaded.count(), 1);
    QCOMPARE(m_error->count(), 0);

    const QString installer = dl("Deskline-5.0.1.sh");
    QCOMPARE(readAll(installer), kScript);
    // The 0x7077 mask keeps Qt's owner, group and other bits and drops the 0x0700 "user" bits. The
    // expected value is mode 0755: rwx for the owner, r-x for group and other.
    QCOMPARE(QFileInfo(installer).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                              QFile::ExeOther);
    // The temporary name used while downloading is gone once the installer is in place.
    QVERIFY(!QFile::exists(installer + ".tmp"));
    // The detached script writes its record on its own schedule, so this waits for the directory
    // line plus two arguments.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(record).count('\n') >= 3, 10000);
    const QStringList lines = QString::fromLocal8Bit(readAll(record)).split('\n', Qt::SkipEmptyParts);
    // pwd prints the resolved directory, hence the canonical path of dl().
    QCOMPARE(lines, (QStringList{QDir(dl()).canonicalPath(), QCoreApplication::applicationFilePath(), "-s"}));
    // The stale file did not count as the installer: the file was fetched exactly once.
    QCOMPARE(m_service->fileRequests, 1);
}

// `fault` selects the damage verification() applies; an empty value is the untouched download.
void TestUpdateDownload::verification_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("started");
    QTest::newRow("good") << "" << true;
    QTest::newRow("upper-case hex") << "upper" << true;
    QTest::newRow("wrong MD5") << "md5" << false;
    QTest::newRow("wrong SHA1") << "sha1" << false;
    QTest::newRow("longer than declared") << "size" << false;
    QTest::newRow("cut short") << "short" << false;
    QTest::newRow("not found") << "404" << false;
    QTest::newRow("stale temporary link") << "link" << true;
    QTest::newRow("untrusted download server") << "tls" << false;
}

void TestUpdateDownload::verification()
{
    QFETCH(QString, fault);
    QFETCH(bool, started);
    // 15 bytes repeated 5000 times: 75000 bytes.
    const QByteArray content = QByteArray("installer body ").repeated(5000);
    QMap<QString, QString> o;
    if (fault == "upper") {
        o["MD5"] = hex(content, QCryptographicHash::Md5).toUpper();
        o["SHA1"] = hex(content, QCryptographicHash::Sha1).toUpper();
    } else if (fault == "md5") {
        o["MD5"] = hex("other", QCryptographicHash::Md5);
    } else if (fault == "sha1") {
        o["SHA1"] = hex("other", QCryptographicHash::Sha1);
    } else if (fault == "size") {
        // Declares 74900 bytes while 75000 are served, so the body runs 100 bytes past the
        // declared size.
        o["FileSize"] = QString::number(content.size() - 100);
    } else if (fault == "404") {
        o["URL"] = m_service->url("/files/missing").toString();
    }
    // Its certificate comes from a CA the updater is not given. It is started only for the "tls"
    // row.
    TestUpdateService rogue(TestUpdateService::Identity::ForeignCa);
    if (fault == "tls") {
        QVERIFY(rogue.start());
        TestUpdateService::File copy;
        copy.data = content;
        rogue.files.insert("/files/setup", copy);
        o["URL"] = rogue.url("/files/setup").toString();
    }
    serve(content, "setup.bin", o);
    // The service announces 1000 bytes more than it sends, so the body ends short of its announced
    // length.
    if (fault == "short")
        m_service->files["/files/setup"].advertisedLength = content.size() + 1000;
    makeUpdater();
    const QString outside = m_dir->filePath("outside.txt");
    QVERIFY(writeFile(outside, "keep me"));
    if (fault == "link")
        QVERIFY(QFile::link(outside, dl("setup.bin.tmp")));
    QVERIFY(checkFindsUpdate());
    QCOMPARE(downloadAndWait(), started);
    QCOMPARE(readAll(outside), QByteArray("keep me"));
    // In every row, successful or not, no temporary file remains.
    QVERIFY(!QFile::exists(dl("setup.bin.tmp")));
    if (started) {
        QCOMPARE(m_launched.size(), 1);
        QCOMPARE(m_launched.first().program, dl("setup.bin"));
        QCOMPARE(m_launched.first().arguments, (QStringList{QCoreApplication::applicationFilePath(), "-s"}));
        QCOMPARE(m_launched.first().workingDirectory, dl());
        QCOMPARE(readAll(dl("setup.bin")), content);
    } else {
        QCOMPARE(m_error->count(), 1);
        // Every failing row, whatever its cause, reports the same message.
        QCOMPARE(m_error->first().first().toString(), QString("download failed"));
        QVERIFY(m_launched.isEmpty());
        QVERIFY(!QFile::exists(dl("setup.bin")));
    }
}

// A name that leaves the directory is refused before anything is written,
// by the check and by the transfer itself.
void TestUpdateDownload::hostileFileNameWritesNothing()
{
    // The reply names a file outside the download directory; the check then reports no new version
    // at all.
    serve("x", "../escaped.bin");
    makeUpdater();
    QSignalSpy none(m_updater, SIGNAL(noNewVersionAvailable()));
    m_updater->checkUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(none.count(), 1, 20000);
    // After the refused check there is nothing to fetch, so the service sees no request.
    m_updater->startDownload(); // nothing to download
    QTest::qWait(50);
    QCOMPARE(m_service->fileRequests, 0);

    // The transfer layer is checked on its own: a leading "..", a ".." that climbs out after a
    // subfolder, and an absolute path each fail before any request.
    FileXferManager manager;
    manager.setSslConfiguration(m_updater->sslConfiguration());
    QSignalSpy failed(&manager, SIGNAL(fileXferFailed(DownloadableFileInfo)));
    QSignalSpy succeeded(&manager, SIGNAL(fileXferSucceed(DownloadableFileInfo)));
    for (const QString &name : {QString("../escaped.bin"), QString("sub/../../escaped.bin"), QString("/tmp/x")}) {
        DownloadableFileInfo info;
        info.fileName = name;
        info.url = m_service->url("/files/setup").toString();
        info.md5 = hex("x", QCryptographicHash::Md5);
        info.sha1 = hex("x", QCryptographicHash::Sha1);
        info.valid = true;
        XferConfig job(info);
        job.destinationDir = dl();
        manager.transfer(job);
    }
    // One failure per name, three in all.
    QTRY_COMPARE(failed.count(), 3);
    QCOMPARE(succeeded.count(), 0);
    QVERIFY(!QFile::exists(m_dir->filePath("escaped.bin")));
    QCOMPARE(m_service->fileRequests, 0);
}

void TestUpdateDownload::zipped_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<bool>("started");
    const ZipEntry setup{"setup.sh", kScript, 0100644};
    const ZipEntry readme{"docs/readme.txt", "read me", 0100644};
    QTest::newRow("good") << QList<ZipEntry>{readme, setup} << "setup.sh" << true;
    QTest::newRow("executable in a folder")
        << QList<ZipEntry>{readme, {"bin/setup.sh", kScript, 0100644}} << "bin/setup.sh" << true;
    // A directory entry, two READMEs kept apart by their folders, and a top-level setup.sh that
    // must not be started because AppExecutable names a/b/setup.sh.
    QTest::newRow("folders keep same-named files apart") << QList<ZipEntry>{{"a/", "", 040755},
                                                                            {"a/b/setup.sh", kScript, 0100755},
                                                                            {"b/README", "first", 0100644},
                                                                            {"c/README", "second", 0100644},
                                                                            {"setup.sh", "not this one", 0100755}}
                                                         << "a/b/setup.sh" << true;
    // "./pkg/./setup.sh" cleans to "pkg/setup.sh", the name AppExecutable gives.
    QTest::newRow("dot parts") << QList<ZipEntry>{{"./pkg/./setup.sh", kScript, 0100644}} << "pkg/setup.sh" << true;
    QTest::newRow("parent entry") << QList<ZipEntry>{setup, {"../evil.sh", "evil", 0100755}} << "setup.sh" << false;
    QTest::newRow("parent inside a path")
        << QList<ZipEntry>{setup, {"a/../../evil.sh", "evil", 0100755}} << "setup.sh" << false;
    QTest::newRow("absolute entry") << QList<ZipEntry>{setup, {"/tmp/evil.sh", "evil", 0100755}} << "setup.sh" << false;
    // Mode 0120777 makes this a link whose data, "/etc/passwd", is its target.
    QTest::newRow("link entry") << QList<ZipEntry>{setup, {"lnk", "/etc/passwd", 0120777}} << "setup.sh" << false;
    // A link to ".." followed by a file written through it.
    QTest::newRow("link folder") << QList<ZipEntry>{{"out", "..", 0120777}, {"out/evil.sh", "evil", 0100755}, setup}
                                 << "setup.sh" << false;
    QTest::newRow("link as executable") << QList<ZipEntry>{{"setup.sh", "/bin/sh", 0120777}} << "setup.sh" << false;
    // Mode 0020644 is a character device.
    QTest::newRow("device entry") << QList<ZipEntry>{setup, {"dev", "", 0020644}} << "setup.sh" << false;
    // "./setup.sh" cleans to the same path as the first entry.
    QTest::newRow("same path twice") << QList<ZipEntry>{setup, {"./setup.sh", "other", 0100755}} << "setup.sh" << false;
    // The second zip limit set in zipped() is 256 KiB. One 300 KiB entry exceeds it, and in the
    // next row two 200 KiB entries, 400 KiB together, exceed it although each fits.
    QTest::newRow("too large") << QList<ZipEntry>{setup, {"big", QByteArray(300 * 1024, 'z'), 0100644}} << "setup.sh"
                               << false;
    QTest::newRow("too large in folders") << QList<ZipEntry>{setup,
                                                             {"x/big", QByteArray(200 * 1024, 'z'), 0100644},
                                                             {"y/big", QByteArray(200 * 1024, 'z'), 0100644}}
                                          << "setup.sh" << false;
    QTest::newRow("executable missing") << QList<ZipEntry>{readme} << "setup.sh" << false;
    // The executable must match its full path inside the archive, not just its base name.
    QTest::newRow("executable only by base name")
        << QList<ZipEntry>{{"bin/setup.sh", kScript, 0100755}} << "setup.sh" << false;
    // An empty AppExecutable names nothing to start.
    QTest::newRow("no executable named") << QList<ZipEntry>{setup} << "" << false;
    // Accepted as it is listed, refused halfway through unpacking: what it
    // unpacked before goes too.
    QTest::newRow("damaged entry after others")
        << QList<ZipEntry>{setup, readme, {"z/data", QByteArray(64 * 1024, 'd'), 0100644, true}} << "setup.sh" << false;
}

// A zipped installer is unpacked, folders and all, into a fresh directory
// beside it and its executable started from there by its path inside the
// archive; any doubt about the archive ends in "download failed" with
// nothing started.
void TestUpdateDownload::zipped()
{
    QFETCH(QList<ZipEntry>, entries);
    QFETCH(QString, exe);
    QFETCH(bool, started);
    // Built beside dl(), so the archive file never appears in the download directory.
    const QByteArray zip = makeZip(m_dir->filePath("pack.zip"), entries);
    QVERIFY(!zip.isEmpty());
    serve(zip, "setup.zip", {{"FileIsZipped", "true"}, {"AppExecutable", exe}});
    makeUpdater();
    // The second value is the 256 KiB bound the "too large" rows go past.
    m_updater->setZipLimits(QdZipLimits{100, 256 * 1024});
    // Left from an earlier run: must not be what is started.
    QVERIFY(QDir().mkpath(dl("setup.zip.unpacked")));
    QVERIFY(writeFile(dl("setup.zip.unpacked/setup.sh"), "stale"));
    QVERIFY(checkFindsUpdate());
    QCOMPARE(downloadAndWait(), started);
    QVERIFY(!QFile::exists(m_dir->filePath("evil.sh")));
    QVERIFY(!QFile::exists(dl("evil.sh")));
    // /tmp/evil.sh may exist for other reasons; only a file changed within the last minute counts
    // as written by this run.
    QVERIFY(!QFile::exists("/tmp/evil.sh") ||
            QFileInfo("/tmp/evil.sh").lastModified() < QDateTime::currentDateTime().addSecs(-60));
    if (started) {
        QCOMPARE(m_launched.size(), 1);
        const QString program = dl("setup.zip.unpacked/" + exe);
        QCOMPARE(m_launched.first().program, program);
        QCOMPARE(m_launched.first().workingDirectory, dl());
        QCOMPARE(readAll(program), kScript);
        QVERIFY(QFileInfo(program).permissions() & QFile::ExeOwner);
        QVERIFY(!QFile::exists(dl("setup.zip.unpacked/lnk")));
        // Every file at its own path inside the archive.
        for (const ZipEntry &e : entries) {
            // cleanPath drops "./" parts, so the "dot parts" entry is looked for at pkg/setup.sh.
            const QString path = QDir::cleanPath(dl("setup.zip.unpacked/") + QString::fromUtf8(e.name));
            if (e.name.endsWith('/'))
                QVERIFY(QFileInfo(path).isDir());
            else
                QCOMPARE(readAll(path), e.data);
        }
    } else {
        QVERIFY(m_launched.isEmpty());
        QCOMPARE(m_error->count(), 1);
        QCOMPARE(m_error->first().first().toString(), QString("download failed"));
        // The stale file was not overwritten with the script by the refused archive.
        QVERIFY(readAll(dl("setup.zip.unpacked/setup.sh")) != kScript);
        // Nothing of the refused archive stays, nor what an earlier run left.
        QVERIFY(!QFileInfo::exists(dl("setup.zip.unpacked")));
    }
}

// An installer already in the directory with the right hashes is started
// without downloading it again.
void TestUpdateDownload::installerAlreadyCurrent()
{
    serve(kScript, "setup.sh");
    makeUpdater();
    // Written before the check. dl() exists already because makeUpdater created it, and the
    // matching hashes make the installer current.
    QVERIFY(writeFile(dl("setup.sh"), kScript));
    QVERIFY(checkFindsUpdate());
    QVERIFY(!m_updater->isInstallerOutdated());
    QVERIFY(downloadAndWait());
    QCOMPARE(m_service->fileRequests, 0);
    QCOMPARE(m_launched.size(), 1);
    QCOMPARE(m_launched.first().program, dl("setup.sh"));
}

void TestUpdateDownload::installerChangedBeforeStart()
{
    serve(kScript, "setup.sh");
    makeUpdater();
    QVERIFY(writeFile(dl("setup.sh"), kScript));
    QVERIFY(checkFindsUpdate());
    // The installer is replaced after the check found it current, so it is checked again at start
    // and refused there.
    QVERIFY(writeFile(dl("setup.sh"), "#!/bin/sh\necho planted\n"));
    QVERIFY(!downloadAndWait());
    QVERIFY(m_launched.isEmpty());
    QCOMPARE(m_error->count(), 1);
    QCOMPARE(m_error->first().first().toString(), QString("stage2 start failed"));
}

// Cancel in the progress dialog: one cancel, no error, nothing left behind.
void TestUpdateDownload::cancelDuringDownload()
{
    // 64 MiB, large enough that the cancel lands while the body is still arriving.
    const qint64 size = 64 * 1024 * 1024;
    TestUpdateService::File file;
    file.size = size;
    // The body is produced on demand. The hashes in the reply never match it, but the cancel comes
    // before any verification.
    file.generate = [](qint64, int length) { return QByteArray(length, 'q'); };
    m_service->files.insert("/files/big", file);
    m_service->replyBody = TestUpdateService::fileInfoReply({{"FileName", "big.bin"},
                                                             {"FileSize", QString::number(size)},
                                                             {"MD5", QString(32, 'a')},
                                                             {"SHA1", QString(40, 'b')},
                                                             {"URL", m_service->url("/files/big").toString()},
                                                             {"AppVersion", "6.0"}});
    makeUpdater();
    QVERIFY(checkFindsUpdate());
    bool clicked = false;
    // bytesReceived fires many times; `clicked` makes the first non-zero progress the only one
    // that presses the progress dialog's button labelled "Annulla".
    connect(m_updater, &BaseUpdater::bytesReceived, this, [&](qint64 received, qint64) {
        if (clicked || received == 0)
            return;
        clicked = true;
        QProgressDialog *dialog = m_updater->progressDialog();
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
            if (b->text() == "Annulla")
                b->click();
        }
    });
    m_updater->startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(clicked, 20000);
    // Waits for the transfer to wind down; the 50 ms after it let a late error or second cancel
    // show up in the counts.
    QTRY_VERIFY_WITH_TIMEOUT(!m_updater->isDownloadRunning(), 20000);
    QTest::qWait(50);
    QCOMPARE(m_canceled->count(), 1);
    QCOMPARE(m_error->count(), 0);
    QVERIFY(m_launched.isEmpty());
    QVERIFY(!QFile::exists(dl("big.bin")));
    QVERIFY(!QFile::exists(dl("big.bin.tmp")));
}

void TestUpdateDownload::transferLimits_data()
{
    QTest::addColumn<qint64>("declared");
    QTest::addColumn<qint64>("max");
    QTest::addColumn<qint64>("limit");
    const qint64 def = FileXferManager::DefaultMaxBytes;
    // No declared size with the default maximum gives the 512 MiB cap for undeclared sizes.
    QTest::newRow("no size: the cap") << qint64(0) << def << qint64(512) * 1024 * 1024;
    QTest::newRow("declared size") << qint64(1000) << def << qint64(1000);
    // A declared 600 MiB is allowed past that cap when the maximum is the default.
    QTest::newRow("declared above the cap") << qint64(600) * 1024 * 1024 << def << qint64(600) * 1024 * 1024;
    QTest::newRow("no size, smaller maximum") << qint64(0) << qint64(4096) << qint64(4096);
    // The smaller maximum wins: declared 8192 with maximum 4096 gives 4096.
    QTest::newRow("declared, smaller maximum") << qint64(8192) << qint64(4096) << qint64(4096);
}

void TestUpdateDownload::transferLimits()
{
    QFETCH(qint64, declared);
    QFETCH(qint64, max);
    QFETCH(qint64, limit);
    // The undeclared-size cap the first row relies on.
    QCOMPARE(FileXferManager::UndeclaredSizeMaxBytes, qint64(512) * 1024 * 1024);
    QCOMPARE(FileXferManager::transferLimit(declared, max), limit);
}

void TestUpdateDownload::oversizedBodyStopsEarly_data()
{
    QTest::addColumn<qint64>("declared"); // 0: no FileSize in the reply
    QTest::addColumn<bool>("contentLength");
    QTest::newRow("no size, no length") << qint64(0) << false;
    QTest::newRow("no size, long length") << qint64(0) << true;
    QTest::newRow("size, no length") << qint64(512 * 1024) << false;
    QTest::newRow("size, long length") << qint64(512 * 1024) << true;
}

// A body beyond what the reply declares (or, without a declared size, beyond
// the cap; here 1 MiB) is stopped as soon as it passes it: the service gets
// to send only a few MiB of its 256, and nothing stays on disk.
void TestUpdateDownload::oversizedBodyStopsEarly()
{
    QFETCH(qint64, declared);
    QFETCH(bool, contentLength);
    // 256 MiB: far more than any limit here, so only an early stop keeps the streamed count low.
    const qint64 size = qint64(256) * 1024 * 1024;
    TestUpdateService::File file;
    file.size = size;
    file.generate = [](qint64, int length) { return QByteArray(length, 'q'); };
    // Without a Content-Length header the updater learns nothing about the length before the body.
    file.noLength = !contentLength;
    m_service->files.insert("/files/huge", file);
    QMap<QString, QString> e{{"FileName", "huge.bin"},
                             {"MD5", QString(32, 'a')},
                             {"SHA1", QString(40, 'b')},
                             {"URL", m_service->url("/files/huge").toString()},
                             {"AppVersion", "6.0"}};
    if (declared > 0)
        e.insert("FileSize", QString::number(declared));
    m_service->replyBody = TestUpdateService::fileInfoReply(e);
    makeUpdater();
    // With this maximum the limit is the declared 512 KiB, or 1 MiB when no size is declared.
    m_updater->setMaxDownloadBytes(1024 * 1024);
    QVERIFY(checkFindsUpdate());
    // A reply without FileSize leaves the size at 0.
    QCOMPARE(m_updater->latestFileInfo().size, declared);
    QVERIFY(!downloadAndWait());
    QCOMPARE(m_error->count(), 1);
    QCOMPARE(m_error->first().first().toString(), QString("download failed"));
    // Allows for what is already buffered in flight when the transfer stops; the message shows the
    // actual count.
    QVERIFY2(m_service->bytesStreamed < 24 * 1024 * 1024, QByteArray::number(m_service->bytesStreamed));
    QVERIFY(!QFile::exists(dl("huge.bin")));
    QVERIFY(!QFile::exists(dl("huge.bin.tmp")));
}

// Two transfers of one URL each end with their own signal.
void TestUpdateDownload::sameUrlTwice()
{
    const QByteArray content = "same content";
    TestUpdateService::File file;
    file.data = content;
    // Registered under its encoded path; the request for "x y" below arrives encoded.
    m_service->files.insert("/files/x%20y", file);
    FileXferManager manager;
    // Used only for its SSL configuration, which trusts the test service's CA.
    BaseUpdater trust("K", ProgramStarter::system());
    trust.setExtraCaCertificates({TestUpdateService::caCertificate()});
    manager.setSslConfiguration(trust.sslConfiguration());
    QSignalSpy succeeded(&manager, SIGNAL(fileXferSucceed(DownloadableFileInfo)));
    QSignalSpy failed(&manager, SIGNAL(fileXferFailed(DownloadableFileInfo)));
    // Both transfers are queued before either ends, so they run with the same URL at the same time
    // into different directories.
    for (const char *sub : {"a", "b"}) {
        QVERIFY(QDir().mkpath(m_dir->filePath(sub)));
        DownloadableFileInfo info;
        info.fileName = "x.bin";
        info.url = m_service->url("/files/x y").toString(); // rendered differently by the request
        info.md5 = hex(content, QCryptographicHash::Md5);
        info.sha1 = hex(content, QCryptographicHash::Sha1);
        info.size = content.size();
        info.valid = true;
        XferConfig job(info);
        job.destinationDir = m_dir->filePath(sub);
        manager.transfer(job);
    }
    QTRY_COMPARE_WITH_TIMEOUT(succeeded.count() + failed.count(), 2, 20000);
    QCOMPARE(succeeded.count(), 2);
    // Both transfers have finished: none is still counted as running.
    QCOMPARE(manager.runningTransfers(), 0);
    QCOMPARE(readAll(m_dir->filePath("a/x.bin")), content);
    QCOMPARE(readAll(m_dir->filePath("b/x.bin")), content);
}

void TestUpdateDownload::startFailure()
{
    serve(kScript, "setup.sh");
    makeUpdater();
    // The recorder still logs the attempt, then reports failure.
    m_startResult = false;
    QVERIFY(checkFindsUpdate());
    QVERIFY(!downloadAndWait());
    QCOMPARE(m_launched.size(), 1);
    QCOMPARE(m_error->count(), 1);
    QCOMPARE(m_error->first().first().toString(), QString("stage2 start failed"));
}

// The download directory is the user's alone.
void TestUpdateDownload::privateDownloadDir()
{
    makeUpdater();
    QFileInfo created(dl());
    // 0x0077 selects the group and other bits of Qt's permissions; none may be set.
    QCOMPARE(int(created.permissions() & 0x0077), 0); // no group or other access
    QCOMPARE(m_updater->downloadDir(), dl());

    const QString shared = m_dir->filePath("shared");
    QVERIFY(QDir().mkpath(shared));
    // Open to everyone, so the updater refuses it and falls back to its default directory.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
    m_updater->setDownloadDir(shared);
    QCOMPARE(m_updater->downloadDir(), UpdaterPaths::defaultDownloadDir());

    const QString link = m_dir->filePath("link");
    // A link, even to the private dl(), is refused too.
    QVERIFY(QFile::link(dl(), link));
    m_updater->setDownloadDir(link);
    QCOMPARE(m_updater->downloadDir(), UpdaterPaths::defaultDownloadDir());
    QVERIFY(
        UpdaterPaths::defaultDownloadDir().startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
}

void TestUpdateDownload::refusedDirsUseATemporaryOne_data()
{
    QTest::addColumn<bool>("installerStarts");
    QTest::newRow("installer not started: removed at exit") << false;
    QTest::newRow("installer started from it: kept") << true;
}

// The given directory and the user's own update directory both refused:
// the refusal reaches the updater's log, downloads go to a temporary
// directory, and that goes when the program quits, unless the installer
// started from it may still need it.
void TestUpdateDownload::refusedDirsUseATemporaryOne()
{
    QFETCH(bool, installerStarts);
    // The default directory is turned into a regular file, so it cannot be used either.
    const QString own = UpdaterPaths::defaultDownloadDir();
    QVERIFY(QDir().mkpath(QFileInfo(own).path()));
    QDir(own).removeRecursively();
    QFile::remove(own);
    QVERIFY(writeFile(own, "not a directory"));
    const QString shared = m_dir->filePath("shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);

    serve(kScript, "setup.sh");
    m_updater =
        new UpdaterDlg("KEY", QUFW::ProductBranch::StableBranch, "Deskline", "4.5.23", m_service->url("/updates"),
                       shared, "UPDTEST", m_dir->path(), WriterConfig(), *m_starter);
    m_updater->setCheckTiming(0, testsupport::kConditionWaitMs); // not what these rows are about
    m_updater->setExtraCaCertificates({TestUpdateService::caCertificate()});
    m_updater->setHiddenCheck(true);
    m_new = new QSignalSpy(m_updater, SIGNAL(newVersionAvailable(QString)));
    m_error = new QSignalSpy(m_updater, SIGNAL(error(QString)));
    m_started = new QSignalSpy(m_updater, SIGNAL(upgradeStarted()));
    m_canceled = new QSignalSpy(m_updater, SIGNAL(canceled()));
    // With both directories refused, the updater reports no download directory.
    QCOMPARE(m_updater->downloadDir(), QString());
    QTRY_VERIFY(readAll(m_dir->filePath("updater.log")).contains("Download directory refused"));

    m_startResult = installerStarts;
    QVERIFY(checkFindsUpdate());
    QCOMPARE(downloadAndWait(), installerStarts);
    QCOMPARE(m_launched.size(), 1);
    // The temporary directory is only known from where the installer was started.
    const QString temporary = m_launched.first().workingDirectory;
    QVERIFY(!temporary.isEmpty());
    QVERIFY(temporary != shared && temporary != own);
    QCOMPARE(readAll(temporary + "/setup.sh"), kScript);

    // Quitting runs the updater's exit-time cleanup; the temporary directory survives only when
    // the installer was started from it.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCOMPARE(testsupport::execWithTimeout(testsupport::kConditionWaitMs, -1), 0);
    QCOMPARE(QFileInfo::exists(temporary), installerStarts);
    if (installerStarts)
        QDir(temporary).removeRecursively();
    // Removes the file planted at the default path so later tests can use that directory.
    QFile::remove(own);
}

// A check asked for while one runs sends its own request; only the newest
// reports, once.
void TestUpdateDownload::checkWhileOneRuns()
{
    serve(kScript, "setup.sh");
    makeUpdater();
    // The first check's reply stays incomplete while the second check is sent.
    m_service->splitAt = {10};
    m_service->pieceDelayMs = 1500; // the first reply is still coming
    QSignalSpy none(m_updater, SIGNAL(noNewVersionAvailable()));
    m_updater->checkForNewVersion(20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->requests.size(), 1, 10000);
    m_updater->checkForNewVersion(20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->requests.size(), 2, 10000);
    // The first reply's rest was due before the second's: by the time the
    // second has reported, the first would have too.
    QTRY_COMPARE_WITH_TIMEOUT(m_new->count(), 1, 20000);
    // The overtaken first check reported nothing either, not even "no new version".
    QCOMPARE(none.count(), 0);
    // No check is left running once the newest one has reported.
    QVERIFY(!m_updater->isCheckRunning());
}

DESKLINE_TEST_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
