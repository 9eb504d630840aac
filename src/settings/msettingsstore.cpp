/*
 * Keeps the program's settings in memory and moves them to and from one INI file through
 * QSettings. The constructor sets baseline values, decides once whether the file can be read,
 * writes any given start-up values, and keeps the keys it read in keysAtStart. init() must run
 * after it: readFile() fills the values from those keys, or from a fresh read when a write came
 * between, and keeps a copy in heldKeys. Some setters only change memory and emit changed(),
 * leaving the file to writeParameters(); others write their own group at once and commit through
 * finishWrite(). Each kind of failed save reaches saveFailed once and waits in a queue for
 * takeSaveFailures().
 */
#include "msettingsstore.h"

#include "base/globallogger.h"
#include "framework/simpleobfuscator.h"
#include "framework/tempfolder.h"
#include "msettingsrules.h"
#include "settingskeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QSettings>
#include <QTemporaryFile>
#include <QTextCodec>

#include <algorithm>
#include <climits>

namespace
{

// Section names of the INI file. The two threshold names are array names that sit at the file's
// top level, not inside the CCReport section.
const char *const kGroupCti = "CTI";
const char *const kGroupDebug = "DEBUG";
const char *const kGroupFavourites = "FAVOURITES";
const char *const kGroupActions = "ACTIONS";
const char *const kGroupGui = "GUI";
const char *const kGroupReport = "CCReport";
const char *const kAnsweredThresholds = "AnsweredCallsTimeThreshold";
const char *const kLostThresholds = "LostCallsTimeThreshold";

// Marks a threshold slot that holds no value. The constructor fills five slots per list with it,
// readFile() uses it for a missing or non-numeric entry, and the two list getters remove it before
// returning.
constexpr int kThresholdNotSet = 99999999;
constexpr int kThresholdCount = 5;

// The ranges the settings form offers.
constexpr int kAppModeCount = 3;
// Values read from the file outside these bounds do not reach memory: Language must be 0 to 2, the
// update period goes through updatePeriod() with 10 and 1440 minutes as bounds, and maxCdrViewDays
// is kept within 1 to 30.
constexpr int kLanguageCount = 3;
constexpr int kMinUpdateMinutes = 10;
constexpr int kMaxUpdateMinutes = 1440;
constexpr int kDefaultUpdateMinutes = 60;
constexpr int kMaxCdrViewDays = 30;
// The form's order of modifiers; a modifier's position here is the text readCtiGroup() falls back
// to when the file has no rapidCallMods.
const char *const kRapidCallModifiers[] = {"CTRL", "ALT", "SHIFT"};

// Position of a rapid-call modifier among the form's choices, 0 when unknown.
int rapidCallModifierIndex(const QString &modifier)
{
    // The element count is the array size over one element's size, 3 here. The match is exact and
    // case-sensitive, so "ctrl" is not found and gets the 0 of the fallback.
    for (int i = 0; i < int(sizeof kRapidCallModifiers / sizeof *kRapidCallModifiers); ++i) {
        if (modifier == QLatin1String(kRapidCallModifiers[i]))
            return i;
    }
    return 0;
}

// First-start geometry of the main window.
constexpr int kDefaultX = 200;
constexpr int kDefaultY = 100;
constexpr int kDefaultWidth = 508;
constexpr int kDefaultHeight = 604;

// Whether the file at `path` starts with a UTF-8 byte-order mark.
bool startsWithUtf8Mark(const QString &path)
{
    // A file that cannot be opened, or holds fewer than three bytes, counts as having no mark,
    // since the short read never equals the three-byte array.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray("\xef\xbb\xbf");
}

// The settings file as every reader and writer here opens it. QSettings
// reads a file that starts with a UTF-8 byte-order mark in UTF-8, and then
// writes it in UTF-8 without the mark, which the next start reads as
// Latin-1. It reads the file again for an object whenever the file changed
// on disk or has more keys than the copy it keeps in memory takes, and parses
// each section only when it is first looked at, in the encoding of the
// object looking (the process's objects share what was read of a file). So
// a file with the mark is parsed whole here, in UTF-8, and what is written
// after is in QSettings' escapes, which read back the same in any encoding,
// as for a file without the mark (read and written as it always was).
class SettingsFile : public QSettings
{
public:
    // Each instance opens the path getSettingsConfigFile() gives, in INI format; every writer here
    // builds one, changes it and commits it within one scope.
    SettingsFile() : QSettings(MSETTINGS::getSettingsConfigFile(), QSettings::IniFormat)
    {
        if (!startsWithUtf8Mark(fileName()))
            return;
        // The order matters: allKeys() parses every section while the encoding taken from the mark
        // is still in force, and only then is the codec cleared. Clearing it first would leave
        // sections unparsed, to be read later in the cleared encoding.
        allKeys();
        setIniCodec(static_cast<QTextCodec *>(nullptr));
    }
};

} // namespace

MSettingsStore::MSettingsStore(const MctiConfig &startConfig, QObject *parent)
    : QObject(parent), reportPeriod(CTILIB::PeriodToday)
{
    values.config = startConfig;
    // presetAppMode is -1 unless startupMode is 0, 1 or 2, and getSelectedAppMode() prefers it
    // over the file's mode. Example: startupMode 5 gives -1, so the AppMode the file holds is
    // used.
    presetAppMode =
        (startConfig.startupMode >= 0 && startConfig.startupMode < kAppModeCount) ? startConfig.startupMode : -1;

    // Baseline values: what holds before any setting is read.
    values.selectedAppMode = 0;
    values.ignoreSsl = false;
    values.startMinimized = false;
    values.outlookImport = false;
    values.checkUpdatesAtStartup = true;
    values.checkUpdatesTimeoutMins = kDefaultUpdateMinutes;
    values.maxCdrViewDays = kMaxCdrViewDays;
    values.copyToCall = false;
    values.actionsToExten = false;
    values.outboundActions = false;
    values.actionsOnC2c = false;
    values.pauseOnQueueAnswer = false;
    values.useLocalSipRegistrar = false;
    values.pauseOnLogoff = false;
    values.popupCall = true;
    rapidCallMods = QStringLiteral("CTRL");
    rapidCallKeyText = QStringLiteral("1");

    // Both TOS bytes start at 0, so they hold a known value on a first start, when readCtiGroup()
    // never runs.
    values.config.sipTos.set(0);
    values.config.audioTos.set(0);

    // Five unset slots per list, so a first start without a file still has kThresholdCount entries
    // in each list.
    for (int i = 0; i < kThresholdCount; ++i) {
        answeredCallsThresholds.append(kThresholdNotSet);
        lostCallsThresholds.append(kThresholdNotSet);
    }

    // The start-up values given, as a first start writes them: they stand
    // over what the file holds, whether or not the file takes them.
    const MctiConfig &config = values.config;
    // Each start-up value comes with whether it was given; only given ones are kept, in this order
    // and under their CTI key names. withStartValues() later lays them over every set of keys read
    // from the file, so a given value beats the file.
    const struct {
        const char *key;
        bool given;
        QVariant value;
    } startupValues[] = {
        {"Maddress", config.pbxAddress.given, config.pbxAddress.value},
        {"user", config.username.given, config.username.value},
        {"password", config.password.given, config.password.value},
        {"AppMode", config.appMode.given, config.appMode.value},
        {"SIPProxyAddress", config.sipProxyAddress.given, config.sipProxyAddress.value},
        {"SIPRegistrarAddress", config.sipRegistrarAddress.given, config.sipRegistrarAddress.value},
        {"account", config.account.given, config.account.value},
    };
    for (const auto &entry : startupValues) {
        if (entry.given)
            startValues.append(qMakePair(QString::fromLatin1(entry.key), entry.value));
    }

    // Looked at before anything touches it: a file that cannot be read, or
    // one its owner locked, stays as it is, bytes and permissions. The file
    // is read here, once: readFile() takes the keys read now.
    const QString file = MSETTINGS::getSettingsConfigFile();
    // An Unusable state holds for the whole run: isWritable() checks fileUnreadable, so from here
    // on the file is neither read nor written.
    fileUnreadable = MSettingsRules::settingsFileState(file) == MSettingsRules::FileState::Unusable;
    SettingsKeys read;
    if (!fileUnreadable) {
        int dropped = 0;
        // readFileKeys() first removes serialized entries from a writable file and reports how
        // many went; a failed removal gives a negative count, which is not zero and so keeps the
        // file readable below.
        read = readFileKeys(&dropped);
        // Text in which nothing reads as a setting is no settings file
        // either (a file that held serialized values held settings).
        fileUnreadable = dropped == 0 && read.readsAsNothing();
        // Example: a file of plain text with no setting lines and nothing dropped counts as
        // unreadable; the same text with one serialized entry dropped counts as a file whose
        // settings are all defaults.
        if (fileUnreadable)
            read = SettingsKeys();
    }
    // Only one branch runs. A write-protected file is still read, but the start-up values are not
    // written to it and live only in memory through withStartValues().
    if (fileUnreadable) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to read the settings file" << file
                                    << "- running with the defaults and the start-up values, saving nothing";
        reportSaveFailure(SaveFailure::Unreadable, file);
    } else if (isWriteProtected()) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "The settings file" << file
                                    << "or its folder is write-protected - reading it, saving nothing";
        reportSaveFailure(SaveFailure::Settings, file);
    } else if (!startValues.isEmpty()) {
        // The start-up values go straight into the file's CTI section. finishWrite() resets
        // keysAtStart, so the assignment below must come after it for readFile() to reuse the keys
        // read here.
        SettingsFile settings;
        settings.beginGroup(kGroupCti);
        for (const auto &entry : qAsConst(startValues))
            settings.setValue(entry.first, entry.second);
        settings.endGroup();
        finishWrite(settings);
    }
    // The file now holds what was read and the start-up values, as the keys
    // read do once these are put over them.
    keysAtStart = read;

    // Language is taken now, with the start-up values over the file's, so it holds from
    // construction on, before init() runs readFile(); a value outside 0 to 2 reads as 0.
    SettingsKeys keys = withStartValues(read);
    keys.beginGroup(kGroupCti);
    values.config.language.set(
        MSettingsRules::intInRange(keys.value(QStringLiteral("Language"), 0), 0, kLanguageCount - 1, 0));
}

MSettingsStore::~MSettingsStore() = default;

QString MSettingsStore::hostAddressPattern()
{
    return QStringLiteral("^((?:(?:[0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                          "(?:[0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])"
                          "|(?:(?:[a-zA-Z]|[a-zA-Z][a-zA-Z0-9\\-]*[a-zA-Z0-9])\\.)+"
                          "(?:[A-Za-z]|[A-Za-z][A-Za-z0-9\\-]*[A-Za-z0-9]))(:\\d+)?$");
}

MctiConfig::MCdrFilterFlags MSettingsStore::convert_cdr_value_into_flags(const unsigned &value)
{
    // Only the low ten bits are kept. Example: 1500 is 1024 plus 476, so it gives the flags of
    // 476; 1023 gives all ten flags.
    return MctiConfig::MCdrFilterFlags(int(value & 1023u));
}

// ---------------------------------------------------------------------------
// Settings file

bool MSettingsStore::finishWrite(QSettings &settings, SaveFailure kind, bool reportFailure)
{
    // What the file holds now is no longer what the start read.
    keysAtStart.reset();
    // True when commitPrivate() got the changes to the file. On failure the status is logged and,
    // when reportFailure holds, the kind is reported, at most once per run.
    if (MSettingsRules::commitPrivate(settings))
        return true;
    logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to write the settings file" << settings.fileName() << "status"
                                << int(settings.status());
    if (reportFailure)
        reportSaveFailure(kind, settings.fileName());
    return false;
}

bool MSettingsStore::isWriteProtected() const
{
    const QString file = MSETTINGS::getSettingsConfigFile();
    // A protected folder is enough to make the file count as protected, even when the file itself
    // could be written.
    return MSettingsRules::isWriteProtected(file) || MSettingsRules::isWriteProtected(QFileInfo(file).absolutePath());
}

bool MSettingsStore::isWritable() const
{
    // Checked anew on each call, so a file or folder locked after the start turns later writes
    // into reported failures.
    return !fileUnreadable && !isWriteProtected();
}

bool MSettingsStore::fileTakesWrites(SaveFailure kind)
{
    if (isWritable())
        return true;
    // Unreadable: the other changes are lost as the user was told at the
    // start. Locked (at the start or since): told as a write that failed.
    if (kind == SaveFailure::Favourites || !fileUnreadable)
        reportSaveFailure(kind, MSETTINGS::getSettingsConfigFile());
    return false;
}

void MSettingsStore::reportSaveFailure(SaveFailure kind, const QString &fileName)
{
    // failedKinds never empties, so each kind reaches saveFailed at most once per run, while
    // untakenFailures holds it until takeSaveFailures().
    if (failedKinds.contains(kind))
        return;
    failedKinds.append(kind);
    untakenFailures.append(kind);
    emit saveFailed(fileName);
}

QList<MSettingsStore::SaveFailure> MSettingsStore::takeSaveFailures()
{
    QList<SaveFailure> taken;
    // The swap leaves untakenFailures empty, so a failure is handed out once; failedKinds still
    // holds it, so it is not reported again.
    taken.swap(untakenFailures);
    return taken;
}

int MSettingsStore::scrubFile()
{
    // The count from scrubSerializedVariants(): above zero when entries were removed from the
    // file, below zero when the removal failed, zero when nothing needed removing.
    const int dropped = MSettingsRules::scrubSerializedVariants(MSETTINGS::getSettingsConfigFile());
    if (dropped > 0)
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Dropped" << dropped
                                   << "settings holding serialized data; they read as their defaults";
    else if (dropped < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to drop serialized data from the settings file";
    return dropped;
}

SettingsKeys MSettingsStore::readFileKeys(int *dropped)
{
    const QString file = MSETTINGS::getSettingsConfigFile();
    // No file, or something other than a regular file at the path, gives empty keys, which read as
    // the defaults.
    if (fileUnreadable || !QFileInfo(file).isFile())
        return SettingsKeys();
    // A file that takes no writes is left untouched: its serialized entries are left out of a copy
    // instead of being removed from the file.
    if (!isWritable())
        return readUnscrubbed(file, dropped);
    // Removing serialized entries before the read means SettingsKeys never parses them; the count,
    // negative on failure, is handed back unchanged.
    const int scrubbed = scrubFile();
    if (dropped)
        *dropped = scrubbed;
    return SettingsKeys::readFrom(file);
}

// Takes the keys by value and returns that copy with the given start-up values set in CTI; the
// caller's keys are not changed.
SettingsKeys MSettingsStore::withStartValues(SettingsKeys keys) const
{
    keys.beginGroup(kGroupCti);
    for (const auto &entry : qAsConst(startValues))
        keys.setValue(entry.first, entry.second);
    keys.endGroup();
    return keys;
}

SettingsKeys MSettingsStore::readUnscrubbed(const QString &file, int *droppedOut)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return SettingsKeys();
    int dropped = 0;
    // The bytes without the serialized entries, with their count in dropped.
    const QByteArray clean = MSettingsRules::withoutSerializedVariants(in.readAll(), &dropped);
    if (droppedOut)
        *droppedOut = dropped;
    // Nothing to leave out: the file itself is read.
    if (dropped == 0)
        return SettingsKeys::readFrom(file);
    // The file stays as it is: a private copy without the serialized data
    // is read, and goes at once.
    const QString temp = TempFolder::path();
    if (!temp.isEmpty()) {
        // QTemporaryFile fills in the XXXXXX with a unique part and deletes the file when copy
        // leaves scope, after readFrom() has returned. The write must be whole and flushed first,
        // since readFrom() opens the copy by its name.
        QTemporaryFile copy(temp + QStringLiteral("/deskline-settings-XXXXXX.ini"));
        if (copy.open() && copy.write(clean) == clean.size() && copy.flush()) {
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Leaving out" << dropped
                                       << "settings holding serialized data; they read as their defaults";
            return SettingsKeys::readFrom(copy.fileName());
        }
    }
    // Reached when there is no temporary folder or the copy could not be written: the run goes on
    // with defaults and the user is told once, as Unreadable.
    logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Unable to read the settings file" << file
                                << "without its serialized data - running with the defaults";
    reportSaveFailure(SaveFailure::Unreadable, file);
    return SettingsKeys();
}

void MSettingsStore::init()
{
    // The order matters: readFile() fills the values, restoreParameters() applies the selected
    // account, and announceCopyToCall() then lets listeners start from the copyToCall that was
    // read.
    readFile();
    restoreParameters();
    announceCopyToCall();
}

void MSettingsStore::announceCopyToCall()
{
    emit sigCopy2CallToggled(values.copyToCall);
}

bool MSettingsStore::readFile()
{
    // Without a file and without start-up values there is nothing to read:
    // a first start. A file that cannot be read is not read, and the start
    // is no first one: the user is told why.
    const QString file = MSETTINGS::getSettingsConfigFile();
    // Example: no file and no start-up values gives firstRun and keeps every baseline value. A
    // missing file with a given user is read anyway: readFileKeys() returns empty keys and the
    // user comes from withStartValues().
    if (!fileUnreadable && !QFileInfo::exists(file) && startValues.isEmpty()) {
        values.firstRun = true;
        return false;
    }

    // Read once (at the start, unless the file was written since); its
    // values are in memory from now on.
    SettingsKeys settings = withStartValues(keysAtStart ? std::move(*keysAtStart) : readFileKeys());
    keysAtStart.reset();
    // Cleared before readCtiGroup(), which sets it when it moves the old SIPaddress key.
    legacyMigrated = false;
    readCtiGroup(settings);

    settings.beginGroup(kGroupDebug);
    dumpCtilibMessages = settings.value(QStringLiteral("dumpCtilibMessages"), false).toBool();
    settings.endGroup();

    // Entries are read by the subgroups that exist, in numeric order, so a
    // gap in the numbering loses nothing; empty entries are dropped.
    settings.beginGroup(kGroupFavourites);
    // numberedEntries() gives, per numbered subgroup, one value for each listed key in the list's
    // order, hence at(0) for the contact.
    for (const QVector<QVariant> &entry : settings.numberedEntries({QStringLiteral("contact")})) {
        const QString contact = entry.at(0).toString();
        if (!contact.isEmpty())
            favourites.append(contact);
    }
    settings.endGroup();

    settings.beginGroup(kGroupActions);
    // This key order fixes the indexes below: 0 is the event, 1 the action type, 2 the action
    // text.
    const QStringList actionKeys = {QStringLiteral("event"), QStringLiteral("actionType"),
                                    QStringLiteral("actionText")};
    for (const QVector<QVariant> &entry : settings.numberedEntries(actionKeys)) {
        // Every action the file holds is kept, as stored (a value that is no
        // number reads as 0): one the program cannot run is skipped when its
        // event comes, never dropped from the file.
        MctiActions::insert(actionMap,
                            MctiActions::make(entry.at(0).toInt(), entry.at(1).toInt(), entry.at(2).toString()));
    }
    settings.endGroup();

    readGuiGroup(settings);

    // The arrays as QSettings writes them: elements numbered from 1.
    const struct {
        const char *array;
        QList<int> *list;
    } thresholdArrays[] = {{kAnsweredThresholds, &answeredCallsThresholds}, {kLostThresholds, &lostCallsThresholds}};
    // Each array is read as subgroups 1 to 5 under its name, the numbering beginWriteArray() uses;
    // a missing or non-numeric entry gives the unset marker. Example: entries 1 and 2 holding 30
    // and 60 give 30, 60 and three markers, and entries beyond 5 are not read.
    for (const auto &entry : thresholdArrays) {
        entry.list->clear();
        settings.beginGroup(QLatin1String(entry.array));
        for (int i = 0; i < kThresholdCount; ++i) {
            settings.beginGroup(QString::number(i + 1));
            entry.list->append(MSettingsRules::intInRange(settings.value(QStringLiteral("threshold"), kThresholdNotSet),
                                                          INT_MIN, INT_MAX, kThresholdNotSet));
            settings.endGroup();
        }
        settings.endGroup();
    }

    settings.beginGroup(kGroupReport);
    // A missing period takes the text of PeriodType(1) as default, which goes back through
    // periodTypeFromString() like a stored one.
    reportPeriod = CTILIB::periodTypeFromString(
        settings.value(QStringLiteral("period"), CTILIB::periodTypeToString(CTILIB::PeriodType(1))).toString());
    reportFileName = settings.value(QStringLiteral("outputFileName")).toString();
    settings.endGroup();

    // The legacy registrar is moved in the file too, when it takes writes.
    if (legacyMigrated && isWritable()) {
        SettingsFile s;
        s.beginGroup(kGroupCti);
        s.remove(QStringLiteral("SIPaddress"));
        if (!legacyRegistrar.isEmpty())
            s.setValue(QStringLiteral("SIPRegistrarAddress"), legacyRegistrar);
        s.endGroup();
        finishWrite(s);
    }
    // A copy of the keys as read, with start-up values and migration applied, for
    // savedLayoutState() while the file takes no writes.
    heldKeys = settings;

    emit actionsChanged();
    emit changed();
    return true;
}

void MSettingsStore::readCtiGroup(SettingsKeys &s)
{
    using namespace MSettingsRules;
    MctiConfig &config = values.config;
    s.beginGroup(kGroupCti);

    config.pbxAddress.set(s.value(QStringLiteral("Maddress")).toString());
    config.username.set(s.value(QStringLiteral("user")).toString());
    config.password.set(SimpleObfuscator::reveal(s.value(QStringLiteral("password")).toString()));
    config.account.set(s.value(QStringLiteral("account")).toString());
    values.selectedAppMode =
        intInRange(s.value(QStringLiteral("AppMode"), values.selectedAppMode), 0, kAppModeCount - 1, 0);

    // The move runs only when the new key is absent, so a file holding both keeps
    // SIPRegistrarAddress and its old key stays. Here the keys in memory change; readFile() puts
    // the same change in the file.
    if (!s.contains(QStringLiteral("SIPRegistrarAddress")) && s.contains(QStringLiteral("SIPaddress"))) {
        legacyRegistrar = s.value(QStringLiteral("SIPaddress")).toString();
        s.remove(QStringLiteral("SIPaddress"));
        if (!legacyRegistrar.isEmpty())
            s.setValue(QStringLiteral("SIPRegistrarAddress"), legacyRegistrar);
        legacyMigrated = true;
    }
    config.sipProtocol.set(s.value(QStringLiteral("SIPProtocol"), QStringLiteral("UDP")).toString());
    const QString registrar = s.value(QStringLiteral("SIPRegistrarAddress")).toString();
    // An empty or missing registrar falls back to the PBX address, so Maddress must be read first.
    // Example: Maddress "host1" and no registrar give the registrar "host1".
    config.sipRegistrarAddress.set(registrar.isEmpty() ? config.pbxAddress.value : registrar);
    values.sipProxyAddress = s.value(QStringLiteral("SIPProxyAddress")).toString();
    // 300 is both the default for a missing key and the fallback that positiveInt() is given.
    sipRegisterExpiration = positiveInt(s.value(QStringLiteral("SIPRegisterExpiration"), 300), 300);

    config.spkDevice.set(s.value(QStringLiteral("spkdevice")).toString());
    config.ringDevice.set(s.value(QStringLiteral("ringdevice")).toString());
    config.micDevice.set(s.value(QStringLiteral("micdevice")).toString());
    // Both volumes default to 100 and are kept within 0 to 100, the same range saveAudioVolumes()
    // bounds to before it writes.
    config.micVol.set(intInRange(s.value(QStringLiteral("micVol"), 100), 0, 100, 100));
    config.spkVol.set(intInRange(s.value(QStringLiteral("spkVol"), 100), 0, 100, 100));
    // The 0xFF mask matches the quint8 the value is cast to, so the cast drops nothing the mask
    // kept.
    config.sipTos.set(quint8(maskedUnsigned(s.value(QStringLiteral("SipTos"), 0), 0xFF, 0)));
    config.audioTos.set(quint8(maskedUnsigned(s.value(QStringLiteral("AudioTos"), 0), 0xFF, 0)));
    // 1023 is both the default and the mask, all ten flags; convert_cdr_value_into_flags() then
    // masks to the same ten bits again.
    config.cdrFilter =
        convert_cdr_value_into_flags(maskedUnsigned(s.value(QStringLiteral("cdrFilterValue"), 1023), 1023, 1023));
    config.minJitterBufferMillis =
        quint16(maskedUnsigned(s.value(QStringLiteral("MinJitterBufferMillis"), 0), 0xFFFF, 0));
    config.maxJitterBufferMillis =
        quint16(maskedUnsigned(s.value(QStringLiteral("MaxJitterBufferMillis"), 0), 0xFFFF, 0));
    config.secondsWithoutMediaBeforeHangup =
        quint8(maskedUnsigned(s.value(QStringLiteral("SecondsWithoutMediaBeforeHangup"), 0), 0xFF, 0));

    values.startMinimized = s.value(QStringLiteral("startMinimized"), values.startMinimized).toBool();
    values.outlookImport = s.value(QStringLiteral("importOutlookContacts"), values.outlookImport).toBool();
    values.actionsToExten = s.value(QStringLiteral("actionsToExten"), values.actionsToExten).toBool();
    values.outboundActions = s.value(QStringLiteral("outboundActions"), values.outboundActions).toBool();
    values.actionsOnC2c = s.value(QStringLiteral("actionsOnC2c"), values.actionsOnC2c).toBool();
    values.copyToCall = s.value(QStringLiteral("CopyToCall"), values.copyToCall).toBool();
    values.popupCall = s.value(QStringLiteral("PopupCall"), values.popupCall).toBool();
    values.checkUpdatesAtStartup =
        s.value(QStringLiteral("checkUpdatesAtStartup"), values.checkUpdatesAtStartup).toBool();
    // The current period is the default only when it is above zero, otherwise -1 is passed;
    // updatePeriod() gets 10 and 1440 minutes as bounds. With the baseline, a missing key keeps
    // 60.
    values.checkUpdatesTimeoutMins =
        updatePeriod(s.value(QStringLiteral("checkUpdatesTimeoutMins"),
                             values.checkUpdatesTimeoutMins > 0 ? values.checkUpdatesTimeoutMins : -1),
                     kMinUpdateMinutes, kMaxUpdateMinutes);
    // clampedInt() gets bounds 1 and 30, with the current value, 30 from the baseline, as
    // fallback.
    values.maxCdrViewDays = clampedInt(s.value(QStringLiteral("maxCdrViewDays"), values.maxCdrViewDays), 1,
                                       kMaxCdrViewDays, values.maxCdrViewDays);
    // The Language the constructor took is the default, so a missing key keeps it; a value outside
    // 0 to 2 reads as 0.
    config.language.set(
        intInRange(s.value(QStringLiteral("Language"), config.language.value), 0, kLanguageCount - 1, 0));
    values.pauseOnLogoff = s.value(QStringLiteral("PauseOnLogoff"), values.pauseOnLogoff).toBool();
    values.pauseOnQueueAnswer = s.value(QStringLiteral("PauseOnIncomingCall"), values.pauseOnQueueAnswer).toBool();
    // The default is the index of the current modifier as text. Example: with the baseline "CTRL"
    // and no rapidCallMods in the file, rapidCallMods becomes "0".
    rapidCallMods =
        s.value(QStringLiteral("rapidCallMods"), QString::number(rapidCallModifierIndex(rapidCallMods))).toString();
    rapidCallKeyText = s.value(QStringLiteral("rapidCallKey"), rapidCallKeyText).toString();
    values.useLocalSipRegistrar = s.value(QStringLiteral("useLocalSipRegistrar"), values.useLocalSipRegistrar).toBool();

    config.queueNames = s.value(QStringLiteral("queueNames")).toString();
    // Defaults 600, 90, 30, 300 and 300 seconds; writeParameters() writes each only when it
    // differs from these.
    config.contactsRefreshTimeoutSecs =
        quint16(maskedUnsigned(s.value(QStringLiteral("contactsRefreshTimeoutSecs"), 600), 0xFFFF, 600));
    config.cdrRefreshTimeoutSecs =
        quint16(maskedUnsigned(s.value(QStringLiteral("cdrRefreshTimeoutSecs"), 90), 0xFFFF, 90));
    config.codecOrderRefreshTimeoutSecs =
        quint16(maskedUnsigned(s.value(QStringLiteral("codecOrderRefreshTimeoutSecs"), 30), 0xFFFF, 30));
    config.identitiesRefreshTimeoutSecs =
        quint16(maskedUnsigned(s.value(QStringLiteral("identitiesRefreshTimeoutSecs"), 300), 0xFFFF, 300));
    config.queueStatsRefreshTimeoutSecs =
        quint16(maskedUnsigned(s.value(QStringLiteral("queueStatsRefreshTimeoutSecs"), 300), 0xFFFF, 300));
    // Stored as one text joined with ';', which writeParameters() writes only for a non-empty
    // list.
    config.excludedOutlookFolders = semicolonList(s.value(QStringLiteral("excludedOutlookFolders")).toString());
    config.chatKeepAliveSendIntervalSecs =
        intInRange(s.value(QStringLiteral("chatKeepAliveSendIntervalSecs"), 120), INT_MIN, INT_MAX, 120);
    // writeParameters() writes none of the keys from here on, so they keep whatever the file
    // already held.
    config.echoCanceller = switchDefaultOn(s.value(QStringLiteral("echoCanceller")));
    config.echoCancellerLmsFilter = switchDefaultOff(s.value(QStringLiteral("echoCancellerLmsFilter")));
    config.echoSuppressor = switchDefaultOn(s.value(QStringLiteral("echoSuppressor")));

    bool ok = false;
    double real = s.value(QStringLiteral("suppressorLowerThreshold"), 10.0).toDouble(&ok);
    config.suppressorLowerThreshold = ok ? real : 10.0;
    real = s.value(QStringLiteral("suppressorUpperThreshold"), 40.0).toDouble(&ok);
    config.suppressorUpperThreshold = ok ? real : 40.0;
    config.suppressorDivider = intInRange(s.value(QStringLiteral("suppressorDivider"), 15), INT_MIN, INT_MAX, 15);
    config.suppressorConvergenceMillis =
        intInRange(s.value(QStringLiteral("suppressorConvergenceMillis"), 4000), INT_MIN, INT_MAX, 4000);

    s.endGroup();
}

void MSettingsStore::readGuiGroup(SettingsKeys &s)
{
    using namespace MSettingsRules;
    s.beginGroup(kGroupGui);

    // A file without a usable geometry keeps the first-start geometry, so the
    // main window never opens at 0,0 with no size; a place or size beyond
    // what a window can have (a hand-edited or damaged file) is bounded as
    // it is read, before anything computes with it. The numbers are read
    // whole (a number beyond an int is not cut to its low bits).
    bool geometryOk = true;
    // All four of x, y, width and height must be present and whole numbers, and width and height
    // above zero; one failure sends all four to the first-start geometry.
    qint64 geometry[4] = {0, 0, 0, 0};
    const char *const geometryKeys[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QVariant v = s.value(QLatin1String(geometryKeys[i]));
        bool ok = false;
        // qBound keeps each value within kGeometryLimit either way before the int casts below. A
        // failed toLongLong() gives 0, but its false ok still marks the geometry unusable.
        geometry[i] = qBound<qint64>(-kGeometryLimit, v.toLongLong(&ok), kGeometryLimit);
        geometryOk = geometryOk && v.isValid() && ok;
    }
    if (geometryOk && geometry[2] > 0 && geometry[3] > 0) {
        savedX = int(geometry[0]);
        savedY = int(geometry[1]);
        savedWidth = int(geometry[2]);
        savedHeight = int(geometry[3]);
        geometrySaved = true;
    } else {
        savedX = kDefaultX;
        savedY = kDefaultY;
        savedWidth = kDefaultWidth;
        savedHeight = kDefaultHeight;
        geometrySaved = false;
    }

    // Kept as ints: any value but 0 means shown, as the getters test != 0, and the setters store 1
    // or 0.
    slimMode = intInRange(s.value(QStringLiteral("slimMode"), 0), INT_MIN, INT_MAX, 0);
    keypad = intInRange(s.value(QStringLiteral("keypad"), 1), INT_MIN, INT_MAX, 1);
    volumes = intInRange(s.value(QStringLiteral("volumes"), 1), INT_MIN, INT_MAX, 1);
    qcallsCount = intInRange(s.value(QStringLiteral("qcallsCount"), 0), INT_MIN, INT_MAX, 0);
    funcButtons = intInRange(s.value(QStringLiteral("funcButtons"), 1), INT_MIN, INT_MAX, 1);
    layoutLock = s.value(QStringLiteral("layoutLock"), false).toBool();
    // Read as an int, so a stored "true" reads as 0; writeParameters() stores 0 or 1, which reads
    // back as written.
    visuallyImpaired = s.value(QStringLiteral("visuallyImpaired"), 0).toInt() != 0;
    playTones = s.value(QStringLiteral("playTones"), 0).toInt() != 0;

    s.endGroup();
}

void MSettingsStore::restoreParameters()
{
    // Without a start-up account the selected account is set to empty, even when the file held
    // one; setSelectedAccount() emits selectedAccountChanged and changed before valuesRestored.
    setSelectedAccount(values.config.account.given ? values.config.account.value : QString());
    emit valuesRestored();
}

void MSettingsStore::saveParameters()
{
    writeParameters(true);
}

bool MSettingsStore::writeParameters(bool reportFailure)
{
    // Returns false without touching the file when it takes no writes; fileTakesWrites() reports
    // that whatever reportFailure says.
    if (!fileTakesWrites(SaveFailure::Settings))
        return false;
    const MctiConfig &config = values.config;
    SettingsFile s;
    s.beginGroup(kGroupCti);
    s.setValue(QStringLiteral("Maddress"), config.pbxAddress.value);
    s.setValue(QStringLiteral("user"), config.username.value);
    s.setValue(QStringLiteral("utf8pwd"), true);
    s.setValue(QStringLiteral("password"), SimpleObfuscator::hide(config.password.value));
    s.setValue(QStringLiteral("account"), config.account.value);
    s.setValue(QStringLiteral("AppMode"), values.selectedAppMode);
    s.setValue(QStringLiteral("SIPRegistrarAddress"), config.sipRegistrarAddress.value);
    s.setValue(QStringLiteral("SIPProxyAddress"), config.sipProxyAddress.value);
    s.setValue(QStringLiteral("SIPProtocol"), config.sipProtocol.value);
    s.setValue(QStringLiteral("spkdevice"), config.spkDevice.value);
    s.setValue(QStringLiteral("micdevice"), config.micDevice.value);
    s.setValue(QStringLiteral("ringdevice"), config.ringDevice.value);
    // cdrFilter is written as unsigned via int; readCtiGroup() masks it back to ten bits.
    s.setValue(QStringLiteral("cdrFilterValue"), uint(int(config.cdrFilter)));
    // Flags are written as 0 or 1, which toBool() reads back as false or true.
    s.setValue(QStringLiteral("startMinimized"), int(values.startMinimized));
    s.setValue(QStringLiteral("PauseOnLogoff"), int(values.pauseOnLogoff));
    s.setValue(QStringLiteral("PauseOnIncomingCall"), int(values.pauseOnQueueAnswer));
    s.setValue(QStringLiteral("CopyToCall"), int(values.copyToCall));
    s.setValue(QStringLiteral("PopupCall"), int(values.popupCall));
    s.setValue(QStringLiteral("Language"), config.language.value);
    s.setValue(QStringLiteral("actionsToExten"), int(values.actionsToExten));
    s.setValue(QStringLiteral("outboundActions"), int(values.outboundActions));
    s.setValue(QStringLiteral("actionsOnC2c"), int(values.actionsOnC2c));
    s.setValue(QStringLiteral("importOutlookContacts"), int(values.outlookImport));
    s.setValue(QStringLiteral("checkUpdatesAtStartup"), int(values.checkUpdatesAtStartup));
    s.setValue(QStringLiteral("checkUpdatesTimeoutMins"), values.checkUpdatesTimeoutMins);
    s.setValue(QStringLiteral("maxCdrViewDays"), values.maxCdrViewDays);
    s.setValue(QStringLiteral("rapidCallMods"), rapidCallMods);
    s.setValue(QStringLiteral("rapidCallKey"), rapidCallKeyText);
    s.setValue(QStringLiteral("useLocalSipRegistrar"), values.useLocalSipRegistrar);
    s.setValue(QStringLiteral("MinJitterBufferMillis"), int(config.minJitterBufferMillis));
    s.setValue(QStringLiteral("MaxJitterBufferMillis"), int(config.maxJitterBufferMillis));
    s.setValue(QStringLiteral("SecondsWithoutMediaBeforeHangup"), int(config.secondsWithoutMediaBeforeHangup));
    // These keys are written only when set or when they differ from the defaults readCtiGroup()
    // uses.
    if (!config.queueNames.isEmpty())
        s.setValue(QStringLiteral("queueNames"), config.queueNames);
    if (config.contactsRefreshTimeoutSecs != 600)
        s.setValue(QStringLiteral("contactsRefreshTimeoutSecs"), int(config.contactsRefreshTimeoutSecs));
    if (config.cdrRefreshTimeoutSecs != 90)
        s.setValue(QStringLiteral("cdrRefreshTimeoutSecs"), int(config.cdrRefreshTimeoutSecs));
    if (config.codecOrderRefreshTimeoutSecs != 30)
        s.setValue(QStringLiteral("codecOrderRefreshTimeoutSecs"), int(config.codecOrderRefreshTimeoutSecs));
    if (config.identitiesRefreshTimeoutSecs != 300)
        s.setValue(QStringLiteral("identitiesRefreshTimeoutSecs"), int(config.identitiesRefreshTimeoutSecs));
    if (config.queueStatsRefreshTimeoutSecs != 300)
        s.setValue(QStringLiteral("queueStatsRefreshTimeoutSecs"), int(config.queueStatsRefreshTimeoutSecs));
    if (!config.excludedOutlookFolders.isEmpty())
        s.setValue(QStringLiteral("excludedOutlookFolders"), config.excludedOutlookFolders.join(QLatin1Char(';')));
    s.endGroup();

    s.beginGroup(kGroupDebug);
    s.setValue(QStringLiteral("dumpCtilibMessages"), int(dumpCtilibMessages));
    s.endGroup();

    s.beginGroup(kGroupActions);
    // remove() with an empty key inside a group clears the whole group, so actions deleted in
    // memory go from the file too; the rest are renumbered from 1.
    s.remove(QString());
    int number = 1;
    for (const MctiAction &action : qAsConst(actionMap)) {
        s.beginGroup(QString::number(number++));
        s.setValue(QStringLiteral("event"), action.event);
        s.setValue(QStringLiteral("actionType"), action.actionType);
        s.setValue(QStringLiteral("actionText"), action.actionText);
        s.endGroup();
    }
    s.endGroup();

    s.beginGroup(kGroupGui);
    // The geometry in memory, which savePos() and saveDimension() update, goes to the file only
    // here.
    s.setValue(QStringLiteral("x"), savedX);
    s.setValue(QStringLiteral("y"), savedY);
    s.setValue(QStringLiteral("width"), savedWidth);
    s.setValue(QStringLiteral("height"), savedHeight);
    s.setValue(QStringLiteral("slimMode"), slimMode);
    s.setValue(QStringLiteral("keypad"), keypad);
    s.setValue(QStringLiteral("volumes"), volumes);
    s.setValue(QStringLiteral("qcallsCount"), qcallsCount);
    s.setValue(QStringLiteral("funcButtons"), funcButtons);
    s.setValue(QStringLiteral("visuallyImpaired"), int(visuallyImpaired));
    s.setValue(QStringLiteral("playTones"), int(playTones));
    s.endGroup();

    // For a change needing a restart, applyChange() passes false, so a failed write is not
    // reported from here.
    return finishWrite(s, SaveFailure::Settings, reportFailure);
}

bool MSettingsStore::applyChange(const MSettingsChange &change)
{
    // Values change in memory first. When a restart change fails to write, the old values are
    // restored and written back without reporting, and false tells the caller; a change without
    // restart stays in memory even when its write failed, reported as Settings.
    const MSettingsValues before = values;
    values = change.next;
    if (!writeParameters(!change.restart) && change.restart) {
        // The restart would read the file again and lose the change: it is
        // not taken, and the form tells the user. What the process's
        // settings objects kept of it is written over, as for a favourite.
        values = before;
        writeParameters(false);
        return false;
    }
    emit changed();
    // Emitted after changed(), in the order of signalsToEmit; a signal listed twice is emitted
    // twice.
    for (MSettingsChange::Signal signal : change.signalsToEmit) {
        switch (signal) {
        case MSettingsChange::Signal::AudioDeviceChanged:
            emit sigAudioDeviceChanged();
            break;
        case MSettingsChange::Signal::MctiServicesChanged:
            emit sigMctiServicesChanged();
            break;
        case MSettingsChange::Signal::UpdatesSettingsChanged:
            emit sigUpdatesSettingsChanged();
            break;
        case MSettingsChange::Signal::CdrSettingsChanged:
            emit sigCdrSettingsChanged();
            break;
        case MSettingsChange::Signal::SipSettingsChanged:
            emit sigSipSettingsChanged();
            break;
        case MSettingsChange::Signal::Copy2CallOn:
            emit sigCopy2CallToggled(true);
            break;
        case MSettingsChange::Signal::Copy2CallOff:
            emit sigCopy2CallToggled(false);
            break;
        case MSettingsChange::Signal::RestartRequested:
            emit sigRestartRequested(true);
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Operating mode and account list

MSETTINGS::AppMode MSettingsStore::getSelectedAppMode() const
{
    // A valid start-up mode wins over the mode the file or the form chose.
    if (presetAppMode >= 0 && presetAppMode < kAppModeCount)
        return MSETTINGS::AppMode(presetAppMode);
    return MSETTINGS::AppMode(values.selectedAppMode);
}

void MSettingsStore::updateAppMode(MSETTINGS::AppMode mode)
{
    values.appMode = mode;
    values.selectedAppMode = mode;
    emit appModeApplied(mode);
    emit changed();
    // restoreParameters() runs last, after the signals, and sets the account to the start-up one
    // or to empty.
    restoreParameters();
}

void MSettingsStore::setAccountList(IdentityList list)
{
    // Compared with IdentityList's ==; accountListChanged is emitted on every call, changed only
    // when the list differs.
    const bool differs = !(identities == list);
    if (differs)
        identities = list;
    emit accountListChanged();
    if (differs)
        emit changed();
}

const IdentityList &MSettingsStore::getAccountList() const
{
    return identities;
}

void MSettingsStore::setSelectedAccount(QString name)
{
    values.config.account.set(name);
    emit selectedAccountChanged(values.config.account.value);
    emit changed();
}

QString MSettingsStore::getSelectedAccount() const
{
    return values.config.account.value;
}

// ---------------------------------------------------------------------------
// Automatic actions

quint32 MSettingsStore::getActionKey(MctiAction *action) const
{
    // A null action gives key 0.
    return action ? MctiActions::hashKey(*action) : 0;
}

bool MSettingsStore::isActionRequested(int event) const
{
    // A linear scan of all actions; true at the first one with the event.
    for (const MctiAction &action : actionMap) {
        if (action.event == event)
            return true;
    }
    return false;
}

QList<MctiAction> MSettingsStore::getEventActions(int event) const
{
    return MctiActions::forEvent(actionMap, event);
}

void MSettingsStore::setActions(const MctiActionMap &actions)
{
    actionMap = actions;
    emit actionsChanged();
    emit changed();
}

// ---------------------------------------------------------------------------
// SIP and audio

void MSettingsStore::setMPhoneSipSettings(QString transport, QString registrar, quint16 registrarPort, QString proxy,
                                          quint16 proxyPort)
{
    Q_UNUSED(transport)
    logLine(UNQL::LOG_INFO)
        << Q_FUNC_INFO
        << QStringLiteral("Received Sip Settings with Registrar IP:%1 and Proxy IP:%2").arg(registrar, proxy);

    // The addresses come from the PBX: one that is not a host name, an IPv4
    // address or a bracketed IPv6 literal with an optional port is refused and
    // the value in force kept.
    const auto acceptable = [](const QString &value) { return MSettingsRules::isAcceptableSipAddress(value); };
    // Example: host "h" and port 5060 give "h:5060"; a host holding ':' and not starting with '['
    // is bracketed first, so "a::b" with 5060 gives "[a::b]:5060"; port 0 adds nothing.
    auto withPort = [](QString host, quint16 port) {
        // An IPv6 literal gets its brackets so that a port can follow.
        if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
            host = QStringLiteral("[%1]").arg(host);
        return port != 0 ? QStringLiteral("%1:%2").arg(host).arg(port) : host;
    };

    MctiConfig &config = values.config;
    // With a local registrar the PBX's registrar is ignored. An empty one resets the registrar to
    // the whole PBX address value, given flag included.
    if (!values.useLocalSipRegistrar) {
        if (registrar.isEmpty()) {
            config.sipRegistrarAddress = config.pbxAddress;
        } else {
            const QString value = withPort(registrar, registrarPort);
            if (acceptable(value))
                config.sipRegistrarAddress.set(value);
            else
                logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << QStringLiteral("Ignoring invalid SIP registrar address");
        }
    }
    // An empty proxy keeps the proxy in force; the changes stay in memory, and restoreParameters()
    // below also resets the selected account.
    if (!proxy.isEmpty()) {
        const QString value = withPort(proxy, proxyPort);
        if (acceptable(value))
            values.sipProxyAddress = value;
        else
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << QStringLiteral("Ignoring invalid SIP proxy address");
    }

    emit changed();
    restoreParameters();
}

void MSettingsStore::setMPhoneSipAccount(QString a, QString b, QString c)
{
    // The second argument is the SIP user name, the third the password and the first the SIP user.
    values.config.sipUsername = b;
    values.config.sipPassword = c;
    values.config.sipUser = a;
    emit changed();
}

void MSettingsStore::saveAudioVolumes(int mic, int spk)
{
    // The read rule keeps 0 to 100 only; memory holds what the file will give back.
    mic = qBound(0, mic, 100);
    spk = qBound(0, spk, 100);
    values.config.micVol.set(mic);
    values.config.spkVol.set(spk);
    // Only micVol and spkVol are written; the volumes in memory change even when the file takes no
    // writes.
    if (fileTakesWrites(SaveFailure::Settings)) {
        SettingsFile s;
        s.beginGroup(kGroupCti);
        s.setValue(QStringLiteral("micVol"), mic);
        s.setValue(QStringLiteral("spkVol"), spk);
        s.endGroup();
        finishWrite(s);
    }
    emit changed();
}

void MSettingsStore::getAudioVolumes(int &mic, int &spk) const
{
    mic = values.config.micVol.value;
    spk = values.config.spkVol.value;
}

void MSettingsStore::populateAudioDevices(QStringList inputDevices, QStringList outputDevices)
{
    audioInputDevices = inputDevices;
    audioOutputDevices = outputDevices;
    // The flag tells readers that the lists were filled, apart from their being empty.
    audioDevicesKnown = true;
    emit audioDevicesChanged();
}

void MSettingsStore::updateDisplayedCodecs(const QStringList &codecs)
{
    shownCodecs = codecs;
    codecsKnown = true;
    emit codecsChanged();
}

// ---------------------------------------------------------------------------
// Rapid-call hot key and copy-to-call

bool MSettingsStore::isCopyToCallEnabled() const
{
    // copyToCall counts only while system shortcuts are off.
    return !systemShortcutsEnabled && values.copyToCall;
}

bool MSettingsStore::isSystemShortcutsEnabled() const
{
    return systemShortcutsEnabled;
}

void MSettingsStore::setRapidCallHotKey(const QString &modifier, const QString &key)
{
    // Memory only: the file gets the hot key with the next writeParameters().
    rapidCallMods = modifier;
    rapidCallKeyText = key;
    emit changed();
}

// ---------------------------------------------------------------------------
// Values in force

MctiConfig MSettingsStore::getConfig() const
{
    return values.config;
}
int MSettingsStore::getLanguageId() const
{
    return values.config.language.value;
}
QString MSettingsStore::getMUsername() const
{
    return values.config.username.value;
}
QString MSettingsStore::getMPassword() const
{
    return values.config.password.value;
}
QString MSettingsStore::getMAddress() const
{
    return values.config.pbxAddress.value;
}
QString MSettingsStore::getSipRegistrarAddress() const
{
    return values.config.sipRegistrarAddress.value;
}
QString MSettingsStore::getSipProxyAddress() const
{
    return values.config.sipProxyAddress.value;
}
quint16 MSettingsStore::getClientApiServerLocalPort() const
{
    return quint16(clientApiServerLocalPort);
}
int MSettingsStore::getChatKeepAliveSendIntervalSecs() const
{
    return values.config.chatKeepAliveSendIntervalSecs;
}
MctiConfig::MCdrFilterFlags MSettingsStore::getCdrFilterValue() const
{
    return values.config.cdrFilter;
}
bool MSettingsStore::isStartMinimizedSet() const
{
    return values.startMinimized;
}
bool MSettingsStore::isOutlookImportRequested() const
{
    return values.outlookImport;
}
bool MSettingsStore::isCheckUpdatesAtStartupEnabled() const
{
    return values.checkUpdatesAtStartup;
}
bool MSettingsStore::isPopupCallEnabled() const
{
    return values.popupCall;
}
bool MSettingsStore::isExtenActionsEnabled() const
{
    return values.actionsToExten;
}
bool MSettingsStore::isOutboundActionsEnabled() const
{
    return values.outboundActions;
}
bool MSettingsStore::isC2cActionsEnabled() const
{
    return values.actionsOnC2c;
}
bool MSettingsStore::isPauseOnLogoffRequired() const
{
    // Both pause settings count only while setPauseSettingsEnabled() has turned them on.
    return pauseSettingsEnabled && values.pauseOnLogoff;
}
bool MSettingsStore::isPauseOnInQueueCallRequired() const
{
    return pauseSettingsEnabled && values.pauseOnQueueAnswer;
}
int MSettingsStore::checkUpdatesTimeoutMinutes() const
{
    return values.checkUpdatesTimeoutMins;
}
int MSettingsStore::getMaxCdrViewDays() const
{
    return values.maxCdrViewDays;
}
bool MSettingsStore::isCtilibMessagesDumpEnabled() const
{
    return dumpCtilibMessages;
}
bool MSettingsStore::isVisuallyImpaired() const
{
    return visuallyImpaired;
}
bool MSettingsStore::isPlayTonesEnabled() const
{
    return playTones;
}
bool MSettingsStore::isSlimMode() const
{
    return slimMode != 0;
}
bool MSettingsStore::isKeyPadVisible() const
{
    return keypad != 0;
}
bool MSettingsStore::isVolumesFrameVisible() const
{
    return volumes != 0;
}
bool MSettingsStore::isQCallsCountVisible() const
{
    return qcallsCount != 0;
}
bool MSettingsStore::isFuncButtonsFrameVisible() const
{
    return funcButtons != 0;
}
QPoint MSettingsStore::getSavedPosition() const
{
    return QPoint(savedX, savedY);
}
int MSettingsStore::getSavedWidth() const
{
    return savedWidth;
}
int MSettingsStore::getSavedHeigth() const
{
    return savedHeight;
}
bool MSettingsStore::isLayoutLocked() const
{
    return layoutLock;
}
bool MSettingsStore::isContactFavourite(const QString &contact) const
{
    return favourites.contains(contact);
}

QList<int> MSettingsStore::getAnswCallsTimeThresholdList()
{
    // Removes the markers from the member itself, not a copy. Example: 30, 60 and three markers
    // become 30, 60, and writeReportParameters() then writes two entries.
    answeredCallsThresholds.removeAll(kThresholdNotSet);
    return answeredCallsThresholds;
}

QList<int> MSettingsStore::getLostCallsTimeThresholdList()
{
    lostCallsThresholds.removeAll(kThresholdNotSet);
    return lostCallsThresholds;
}

QString MSettingsStore::getLastReportFileName() const
{
    return reportFileName;
}
CTILIB::PeriodType MSettingsStore::getLastReportPeriod() const
{
    return reportPeriod;
}

QByteArray MSettingsStore::savedLayoutState(const QString &key) const
{
    // A file that takes no writes holds what was read from it.
    if (!isWritable()) {
        SettingsKeys held = heldKeys;
        held.beginGroup(kGroupGui);
        return held.value(key).toByteArray();
    }
    SettingsFile s;
    s.beginGroup(kGroupGui);
    const QByteArray state = s.value(key).toByteArray();
    s.endGroup();
    return state;
}

// ---------------------------------------------------------------------------
// Setters kept in memory

void MSettingsStore::savePos(int x, int y)
{
    // Memory only, like every setter in this section: writeParameters() puts the values in the
    // file.
    savedX = x;
    savedY = y;
    geometrySaved = true;
    emit changed();
}

void MSettingsStore::saveDimension(int w, int h)
{
    savedWidth = w;
    savedHeight = h;
    geometrySaved = true;
    emit changed();
}

void MSettingsStore::setSlimMode(bool on)
{
    // Stored as 1 or 0, the int that the getters test and writeParameters() writes.
    slimMode = on ? 1 : 0;
    emit changed();
}
void MSettingsStore::setKeyPadVisible(bool on)
{
    keypad = on ? 1 : 0;
    emit changed();
}
void MSettingsStore::setVolumesVisible(bool on)
{
    volumes = on ? 1 : 0;
    emit changed();
}
void MSettingsStore::setQCallsCountVisible(bool on)
{
    qcallsCount = on ? 1 : 0;
    emit changed();
}
void MSettingsStore::setFuncButtonsVisible(bool on)
{
    funcButtons = on ? 1 : 0;
    emit changed();
}
void MSettingsStore::setVisuallyImpaired(bool on)
{
    visuallyImpaired = on;
    emit changed();
}
void MSettingsStore::setPlayTonesEnabled(bool on)
{
    playTones = on;
    emit changed();
}

void MSettingsStore::setCdrFilterValue(MctiConfig::MCdrFilterFlags flags)
{
    // Masked to the same ten bits the file read keeps.
    values.config.cdrFilter = convert_cdr_value_into_flags(unsigned(int(flags)));
    emit changed();
}

void MSettingsStore::setCtiUsername(QString username)
{
    values.config.username.set(username);
    emit changed();
}
void MSettingsStore::setCtiPassword(QString password)
{
    values.config.password.set(password);
    emit changed();
}
void MSettingsStore::setSupervisorMode(bool on)
{
    supervisorMode = on;
    emit changed();
}

void MSettingsStore::setPauseSettingsEnabled(bool on)
{
    // Turns on or off what isPauseOnLogoffRequired() and isPauseOnInQueueCallRequired() report.
    pauseSettingsEnabled = on;
    emit pauseSettingsEnabledChanged(on);
    emit changed();
}

// ---------------------------------------------------------------------------
// Setters that write the file at once

bool MSettingsStore::addFavourites(QString contact)
{
    // A contact is a favourite once: adding it again changes nothing.
    if (contact.isEmpty() || favourites.contains(contact))
        return true;
    const QStringList before = favourites;
    favourites.append(contact);
    return keepFavouritesIfSaved(before);
}

bool MSettingsStore::removeFavourites(QString contact)
{
    // Every equal entry goes, so that a contact is never left starred.
    const QStringList before = favourites;
    // A contact that is not in the list still rewrites the favourites in the file.
    favourites.removeAll(contact);
    return keepFavouritesIfSaved(before);
}

bool MSettingsStore::keepFavouritesIfSaved(const QStringList &before)
{
    // On failure the old list goes back and is written again; that second failure reports nothing
    // new, since each kind is reported once.
    if (updateFavouritesList()) {
        emit changed();
        return true;
    }
    favourites = before;
    // A change the file did not take stays with the process's settings
    // objects and goes with the next write that succeeds: what the file
    // holds is written over it.
    updateFavouritesList();
    return false;
}

bool MSettingsStore::updateFavouritesList()
{
    if (!fileTakesWrites(SaveFailure::Favourites))
        return false;
    SettingsFile s;
    s.beginGroup(kGroupFavourites);
    // The group is cleared and the list written from 1, so removed contacts leave no entries and
    // readFile() reads them in list order.
    s.remove(QString());
    for (int i = 0; i < favourites.size(); ++i) {
        s.beginGroup(QString::number(i + 1));
        s.setValue(QStringLiteral("contact"), favourites.at(i));
        s.endGroup();
    }
    s.endGroup();
    // Reported as Favourites, so this kind reaches the user apart from a failed settings save.
    return finishWrite(s, SaveFailure::Favourites);
}

void MSettingsStore::saveLayouts(QByteArray mainState, QByteArray linesState)
{
    if (!fileTakesWrites(SaveFailure::Settings))
        return;
    SettingsFile s;
    s.beginGroup(kGroupGui);
    // savedLayoutState() reads these byte arrays back by their keys.
    s.setValue(QStringLiteral("mainSplitterState"), mainState);
    s.setValue(QStringLiteral("linesSplitterState"), linesState);
    s.endGroup();
    finishWrite(s);
}

void MSettingsStore::saveTablesHeaders(QByteArray fav, QByteArray ext, QByteArray cont, QByteArray cdr)
{
    if (!fileTakesWrites(SaveFailure::Settings))
        return;
    SettingsFile s;
    s.beginGroup(kGroupGui);
    s.setValue(QStringLiteral("favTabState"), fav);
    s.setValue(QStringLiteral("extTabState"), ext);
    s.setValue(QStringLiteral("contTabState"), cont);
    s.setValue(QStringLiteral("cdrTabState"), cdr);
    s.endGroup();
    finishWrite(s);
}

void MSettingsStore::saveLayoutsLock(bool locked)
{
    // Memory changes even when the file takes no writes, so the lock holds for the rest of the
    // run.
    layoutLock = locked;
    if (fileTakesWrites(SaveFailure::Settings)) {
        SettingsFile s;
        s.beginGroup(kGroupGui);
        s.setValue(QStringLiteral("layoutLock"), int(locked));
        s.endGroup();
        finishWrite(s);
    }
    emit changed();
}

void MSettingsStore::saveReportParameters(CTILIB::PeriodType period, QList<int> answered, QList<int> lost, QString file)
{
    answeredCallsThresholds = answered;
    lostCallsThresholds = lost;
    reportFileName = file;
    reportPeriod = period;
    // Memory always takes the new values; the file only when it takes writes.
    if (fileTakesWrites(SaveFailure::Settings))
        writeReportParameters();
    emit changed();
}

void MSettingsStore::writeReportParameters()
{
    SettingsFile s;
    s.beginGroup(kGroupReport);
    s.setValue(QStringLiteral("period"), CTILIB::periodTypeToString(reportPeriod));
    s.setValue(QStringLiteral("outputFileName"), reportFileName);
    s.endGroup();
    const struct {
        const char *array;
        const QList<int> *list;
    } arrays[] = {{kAnsweredThresholds, &answeredCallsThresholds}, {kLostThresholds, &lostCallsThresholds}};
    for (const auto &entry : arrays) {
        // Removing first means a shorter list leaves no entries beyond its size. beginWriteArray()
        // numbers from 1 and adds a size key, which readFile() does not use: it reads five
        // entries. Example: 30, 60 write entries 1 and 2, and read back with three markers.
        s.remove(QLatin1String(entry.array));
        s.beginWriteArray(QLatin1String(entry.array), entry.list->size());
        for (int i = 0; i < entry.list->size(); ++i) {
            s.setArrayIndex(i);
            s.setValue(QStringLiteral("threshold"), entry.list->at(i));
        }
        s.endArray();
    }
    finishWrite(s);
}

void MSettingsStore::checkThresholds()
{
    // Ascending sort; an unset marker sorts after every smaller threshold.
    std::sort(answeredCallsThresholds.begin(), answeredCallsThresholds.end());
    std::sort(lostCallsThresholds.begin(), lostCallsThresholds.end());
    emit changed();
    emit sigChangeThresholds();
}
