/*
 * Wraps one SIP engine object and turns its numbered lines, devices and reports into the signals
 * the rest of the softphone uses. The constructor calls start(), which builds and configures the
 * engine; init() must follow to open the audio devices, connect the engine's reports through
 * queued connections and load the account; shutdown(), also run by the destructor, stops every
 * tone, unroutes the lines and deletes the engine. Call control, hold, DTMF and transfers are thin
 * calls on the engine keyed by line number. Several lists and maps record each line's state: mic
 * and speaker routing, local and remote ringing, early media, lines being ended, and per-line
 * session and live-call counts. The report slots read and update these lists so that tones,
 * routing and signals stay consistent with one another.
 */
#include "mpengine.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "ctilibtypes.h"
#include "media/mediamodule.h"
#include "mpaccount.h"
#include "mpenginerules.h"
#include "settings/msettings.h"
#include "vdkqtengine.h"

#include <QMetaObject>
#include <QThread>

namespace
{
// A failed engine call that the softphone survives.
const auto LOG_SURVIVED = UNQL::LogMessagePriorityType(50);
// Interval of both single-shot tone timers, so the busy and congestion tones stop by themselves
// 3000 ms after they start unless setToneTimeoutMs changes it.
constexpr int kToneTimeoutMs = 3000;
// Length passed to the engine for every single digit sent by processDtmfSequence.
constexpr int kDtmfDurationMs = 140;

// Every callee number this file writes to the log goes through this helper rather than being
// written as given.
QString masked(const QString &number)
{
    return CtiLib::numAnonymizer(number);
}
} // namespace

// The entries are owned by inputDevices and outputDevices and freed there with qDeleteAll.
AudioDeviceEntry::~AudioDeviceEntry() = default;

// The timers are set up before start() runs. A sigError emitted from inside the constructor can
// reach no receiver, because nobody can connect to the object before construction returns; a
// failed start is therefore visible only in the log, in startError and in engine being null.
MPEngine::MPEngine(const ServicesDialCodesMap &serviceCodes, const MctiConfig &cfg, const VDK::EngineClock &clock)
    : QObject(nullptr), engineClock(clock), config(cfg), servicesCodes(serviceCodes)
{
    busyToneTimer.setObjectName(QStringLiteral("busyToneTimer"));
    congestionToneTimer.setObjectName(QStringLiteral("congestionToneTimer"));
    // Both timers share the same settings: one shot each, with the interval taken from
    // kToneTimeoutMs.
    for (QTimer *t : {&busyToneTimer, &congestionToneTimer}) {
        t->setSingleShot(true);
        t->setInterval(kToneTimeoutMs);
    }
    // The timeouts call the public stop methods, and those stop their timer again, so a tone
    // stopped by hand and a tone stopped by its timer end in the same state.
    connect(&busyToneTimer, &QTimer::timeout, this, &MPEngine::stopBusyTone);
    connect(&congestionToneTimer, &QTimer::timeout, this, &MPEngine::stopCongestionTone);

    // On failure engine stays null. Every method below that checks engine then returns early with
    // false, 0 or ErrNotInitialized instead of calling into it.
    if (!start())
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "MPEngine failed to start!";
}

MPEngine::~MPEngine()
{
    // shutdown() runs first: it stops the tones and unroutes the lines while the engine still
    // exists, then deletes the engine.
    shutdown();
    // The account is disconnected before it is unregistered, so its own signals no longer reach
    // this object. deleteLater releases it on a later turn of the event loop, not immediately.
    if (account) {
        account->disconnect();
        account->sipUnregister();
        account->deleteLater();
        account = nullptr;
    }
    // Disconnected as well as stopped, so a timeout already due cannot call stopBusyTone or
    // stopCongestionTone on an object being destroyed.
    for (QTimer *t : {&busyToneTimer, &congestionToneTimer}) {
        t->disconnect();
        t->stop();
    }
    // Frees the AudioDeviceEntry objects made by populateDeviceList; the lists own them.
    qDeleteAll(inputDevices);
    qDeleteAll(outputDevices);
}

void MPEngine::setToneTimeoutMs(int ms)
{
    // Both tones share one interval. The new value is used the next time a timer is started.
    busyToneTimer.setInterval(ms);
    congestionToneTimer.setInterval(ms);
}

QString MPEngine::errorText(int code) const
{
    // Returns an empty text while no engine exists, for example after a failed start or after
    // shutdown; the number is then still logged by the callers.
    return engine ? engine->getErrorMessage(code) : QString();
}

// ---------------------------------------------------------------- start-up

bool MPEngine::start()
{
    // Builds a fresh engine and configures it in a fixed order: addresses, QoS, transport, account
    // and media thresholds come before init(), while the SIP methods, user agent, jitter buffer,
    // DTMF and codecs are set after it. The engine keeps its logs in the settings directory, up to
    // three files.
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Initializing MPhoneLib...";

    VDKLogConfig logConfig;
    logConfig.logDirectory = MSETTINGS::getSettingsDirPath();
    logConfig.logLevel = 10;
    logConfig.maxLogFiles = 3;
    engine = new VDKQtEngine(logConfig, engineClock);
    // The per-line counters refer to the engine's line numbers, so they start from zero again with
    // each new engine.
    lineSessions.clear();
    liveCalls.clear();

    // The one parsed host and port serve as both the default proxy and the default registrar.
    const MPEngineRules::HostPort registrar = MPEngineRules::parseRegistrar(config.sipRegistrarAddress.value);
    engine->setDefaultSipProxy(registrar.host, registrar.port, 5061);
    engine->setDefaultSipRegistrar(registrar.host, registrar.port, 5061);
    engine->setLocalNetworkAddress(QStringLiteral("0.0.0.0"));

    // A zero in the configuration means "not set": sipTos 0 becomes 40 and audioTos 0 becomes 56,
    // while any other value, for example 46, is passed on unchanged.
    const int sipTos = config.sipTos.value ? config.sipTos.value : 40;
    const int audioTos = config.audioTos.value ? config.audioTos.value : 56;
    engine->setQosDefaultValues(sipTos, audioTos, 0);

    // Only the exact, case-sensitive texts "TLS" and "TCP" change the transport; any other value,
    // or a value not given, keeps the engine's default. TLS also enables TLS use and points the
    // engine at the certificates directory.
    if (config.sipProtocol.given && config.sipProtocol.value == QLatin1String("TLS")) {
        engine->enableTlsUsage(true);
        engine->setDefaultSignalingTransportProtocol(VDK::TransportTls);
        engine->setTlsCertificateDir(MSETTINGS::getCertsDirPath());
    } else if (config.sipProtocol.given && config.sipProtocol.value == QLatin1String("TCP")) {
        engine->setDefaultSignalingTransportProtocol(VDK::TransportTcp);
    }
    engine->setSipPort(0);
    // Registered later as account index 0, in registerSipAccount and loadAccounts.
    engine->addSipAccount(config.sipUsername, config.sipPassword, config.sipUser);

    // A zero leaves the engine's own handling of missing media alone. Any other value sets the
    // threshold and also turns on auto-hangup; the second step runs even when the first one
    // failed, and each failure is only logged.
    const int noMedia = config.secondsWithoutMediaBeforeHangup;
    if (noMedia != 0) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Setting VDK warning threshold for missing media to" << noMedia
                                << "seconds ";
        int r = engine->setWarningThresholdForMissingMedia(noMedia);
        if (r != 0)
            logLine(LOG_SURVIVED) << Q_FUNC_INFO
                                  << "There was an error setting the warning threshold on missing media: "
                                  << errorText(r);
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Enabling auto-hangup on VDK when missing media threshold is overdue";
        r = engine->hangupWhenMediaMissingOverThreshold(true);
        if (r != 0)
            logLine(LOG_SURVIVED) << Q_FUNC_INFO
                                  << "There was an error enabling the auto-hangup on missing media: " << errorText(r);
    }
    engine->setMaxUsableLines(4, 0);

    // Only a negative result counts as failure. The engine is deleted and nulled, startError keeps
    // the code for display, and sigError is raised with level 3.
    const int initResult = engine->init();
    if (initResult < 0) {
        const QString reason = engine->getErrorMessage(initResult);
        delete engine;
        engine = nullptr;
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "VDK initialization failed with error" << initResult << reason;
        startError = tr("Il motore SIP ha restituito il seguente errore: %1").arg(initResult);
        emit sigError(3, startError);
        return false;
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "VDK initialized - version:" << engine->getVersionInfo();

    // These four SIP methods are switched off every time an engine starts.
    for (const char *method : {"PRACK", "SUBSCRIBE", "NOTIFY", "UPDATE"})
        engine->disableSipMethod(QLatin1String(method));
    engine->enableSipDebug(true);
    engine->setSipUserAgentString(
        QStringLiteral("%1 v%2").arg(MSETTINGS::getApplicationName(), MSETTINGS::getApplicationVersion()));

    const int minJb = config.minJitterBufferMillis;
    const int maxJb = config.maxJitterBufferMillis;
    // Both sizes must be positive and the maximum must exceed the minimum by more than 20 ms. For
    // example, 40 and 60 fail the check (40 + 20 is not below 60) and the engine's sizes are kept;
    // 40 and 61 pass.
    if (minJb > 0 && maxJb > 0 && minJb + 20 < maxJb) {
        const int r = engine->setLinesAudioJitterBufferSize(minJb, maxJb);
        if (r == 0)
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "VDK jitter buffer set to" << minJb << "-" << maxJb << "ms";
        else
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                       << "VDK failed settings jitter buffer dimensions: " << errorText(r);
    } else {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                   << "Values passed for min and max jitterbuffer milliseconds dimensions are not ok "
                                      "(should be both >0 and their difference more than 20)";
    }

    // Goes through the same update methods used at run time, so config keeps only the values the
    // engine accepted.
    updateDtmfMode(config.dtmfMode);
    updateCodecsOrder(config.codecsOrder);
    return true;
}

void MPEngine::updateDtmfMode(int mode)
{
    // Without an engine the request is dropped and config.dtmfMode is left as it was.
    if (!engine)
        return;
    int mapped = 0;
    // A mode with no engine equivalent leaves both the engine and config.dtmfMode unchanged.
    if (!MPEngineRules::mapDtmfMode(mode, &mapped)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "VDK doesn't support DTMF mode" << CTILIB::dtmfModeToString(mode);
        return;
    }
    engine->setDtmfDeliveryMode(mapped);
    // Recorded once the mode has been mapped; the engine's return value is not read.
    config.dtmfMode = mode;
}

void MPEngine::updateCodecsOrder(const QStringList &codecs)
{
    if (!engine)
        return;
    // Codec names the mapping does not know do not reach the engine. When none of them is known
    // the mapped list is empty.
    const QStringList mapped = MPEngineRules::mapCodecs(codecs);
    // These two codecs are switched off on every call, even when the new list is rejected below.
    engine->disableAudioCodec(QStringLiteral("SPEEX"));
    engine->disableAudioCodec(QStringLiteral("ILBC"));
    if (mapped.isEmpty()) {
        // An empty priority list would leave no codec at all: keep the engine's.
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "No known codec in" << codecs
                                   << "- keeping the engine's codec order";
        return;
    }
    // A negative result keeps the previous config.codecsOrder, so config keeps describing the last
    // order the engine accepted.
    const int r = engine->setAudioCodecPriority(mapped);
    if (r < 0) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Got error setting audio codec priority -" << errorText(r);
        return;
    }
    config.codecsOrder = codecs;
}

bool MPEngine::init()
{
    // Needs a successful start(). With no usable mic or speaker device, setupDevices fails and no
    // engine report gets connected.
    if (!engine)
        return false;
    if (!setupDevices())
        return false;
    // Connected before the account asks for its registration: the answer
    // comes from the engine's thread and may be emitted before this returns.
    const auto q = Qt::QueuedConnection;
    connect(engine, &VDKQtEngine::sigCallEstablished, this, &MPEngine::onCallEstablished, q);
    connect(engine, &VDKQtEngine::sigCallCanceled, this, &MPEngine::onCallCanceled, q);
    connect(engine, &VDKQtEngine::sigRinging, this, &MPEngine::onRemoteRinging, q);
    connect(engine, &VDKQtEngine::sigOnHoldOk, this, &MPEngine::onHoldOk, q);
    connect(engine, &VDKQtEngine::sigOnHoldFail, this, &MPEngine::onHoldFailed, q);
    connect(engine, &VDKQtEngine::sigSessionProgress, this, &MPEngine::onSessionProgress, q);
    connect(engine, &VDKQtEngine::sigFileReadingFinished, this, &MPEngine::onFileReadingFinished, q);
    connect(engine, &VDKQtEngine::sigCallTerminated, this, &MPEngine::onCallTerminated, q);
    connect(engine, &VDKQtEngine::sigRegistrationFail, this, &MPEngine::onRegisterAccountFailed, q);
    connect(engine, &VDKQtEngine::sigSecureHandshakeRegistrationFail, this, &MPEngine::onTlsRegisterAccountFailed, q);
    // qOverload picks the QString overloads; the const char* overloads further down are meant for
    // direct calls and move themselves onto this object's thread.
    connect(engine, &VDKQtEngine::sigIncomingCall, this, qOverload<int, QString, QString>(&MPEngine::onIncomingCall),
            q);
    connect(engine, &VDKQtEngine::sigSipError, this, qOverload<int, int, QString>(&MPEngine::onSipErrorReceived), q);
    connect(engine, &VDKQtEngine::sigRegistrationOk, this, &MPEngine::onRegisterAccountOk, q);
    // Runs after the connections, since loadAccounts asks for registration at once.
    loadAccounts();
    return true;
}

int MPEngine::shutdown()
{
    // Returns 0 when there is nothing to shut down, -1 when another shutdown is already running,
    // and otherwise the engine's own result.
    if (!engine)
        return 0;
    if (shutdownInProgress) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO
                                    << "MPhoneLib shutdown requested when it's already in progress!!! Bad things may "
                                       "happen...";
        return -1;
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Shutting down MPhoneLib...";
    // A copy, because disconnectLineAudio removes each line from spkConnectedLines while the loop
    // runs.
    const QList<int> connected = spkConnectedLines;
    for (int line : connected)
        disconnectLineAudio(line);
    // Both lists are emptied afterwards, so no line is still recorded as routed once the engine is
    // gone.
    micConnectedLines.clear();
    spkConnectedLines.clear();

    // The tones are stopped here while the engine still exists, because each stop goes through an
    // engine call guarded by its playing flag.
    stopRingingSound();
    stopCallNotice();
    ringDeviceSources.clear();
    ringingLines.clear();
    stopRemoteRinging();
    remoteRingingLines.clear();
    endingLines.clear();
    busyToneTimer.stop();
    stopBusyTone();
    congestionToneTimer.stop();
    stopCongestionTone();

    // Only marks the account unregistered; no unregister request is sent to the engine here.
    if (account)
        account->sipUnregister();

    // Set for the time engine->shutdown() runs, so a second shutdown arriving meanwhile is refused
    // with -1 instead of deleting the engine twice.
    shutdownInProgress = true;
    // After these two calls no engine report reaches the slots of this object.
    engine->disconnect();
    disconnect(engine, nullptr, this, nullptr);
    const int r = engine->shutdown();
    if (r < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Failed to shutdown MPhoneLib - errorNo:" << r;
    // The engine is deleted even when its shutdown reported an error, so engine is always null
    // when this method returns.
    delete engine;
    engine = nullptr;
    shutdownInProgress = false;
    return r;
}

// ---------------------------------------------------------------- devices

QString MPEngine::soundsDir() const
{
    // soundsDirOverride wins when it is not empty. A slash is appended so file names can be added
    // directly: "/x/sounds" becomes "/x/sounds/"; an empty directory stays empty and the file
    // names are then used as they are.
    QString dir = soundsDirOverride.isEmpty() ? MSETTINGS::getSoundsDirPath() : soundsDirOverride;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir = QStringLiteral("%1/").arg(dir);
    return dir;
}

QStringList MPEngine::systemDeviceNames(QAudio::Mode mode) const
{
    // The systemDevices function, when set, replaces the media module as the source of system
    // device names. With neither of them the list is empty, and populateDeviceList then builds no
    // entries.
    if (systemDevices)
        return systemDevices(mode);
    DesklineMedia::Module *media = DesklineMedia::module();
    return media ? media->systemAudioDevices(mode == QAudio::AudioInput) : QStringList();
}

bool MPEngine::populateDeviceList(QAudio::Mode mode)
{
    // The matching list is freed and emptied first, so it is empty after any early return below.
    const bool in = mode == QAudio::AudioInput;
    QList<AudioDeviceEntry *> &list = in ? inputDevices : outputDevices;
    qDeleteAll(list);
    list.clear();
    if (!engine)
        return false;
    const QStringList engineNames = in ? engine->getAudioInputDeviceList() : engine->getAudioOutputDeviceList();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO
                            << (in ? "Available VDK audio input devices:" : "Available VDK audio output devices:")
                            << engineNames;
    const QStringList system = systemDeviceNames(mode);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO
                            << (in ? "Available QT audio input devices:" : "Available QT audio output devices:")
                            << system;
    // Entries are built only when both the engine and the system report at least one device.
    if (engineNames.isEmpty() || system.isEmpty())
        return false;

    DesklineMedia::Module *media = DesklineMedia::module();
    for (const QString &name : engineNames) {
        auto *entry = new AudioDeviceEntry;
        entry->name = name;
        int matched = -1;
        // The engine's short name is matched against the system's names. Only a match, reported by
        // an index of 0 or more, opens the system device for the entry.
        entry->longName = MPEngineRules::longDeviceName(name, system, &matched);
        if (matched >= 0 && media)
            entry->system = media->openSystemAudioDevice(in, entry->longName);
        // The id is what every other engine call takes; setupDevices looks it up through the long
        // name.
        entry->id = in ? engine->getAudioInputDevice(name, 0, 0, 0) : engine->getAudioOutputDevice(name, 0, 0, 0);
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Device vdk  Name:" << entry->name;
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "device long Name:" << entry->longName;
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "device Id:" << entry->id;
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "-----------------------";
        list.append(entry);
    }
    return !list.isEmpty();
}

bool MPEngine::populateInputAudioDeviceList()
{
    return populateDeviceList(QAudio::AudioInput);
}

bool MPEngine::populateOutputAudioDeviceList()
{
    return populateDeviceList(QAudio::AudioOutput);
}

// Gives long names, which are the names setupDevices compares the configured mic, speaker and ring
// devices with.
QStringList MPEngine::getAudioInputDeviceList() const
{
    QStringList names;
    for (const AudioDeviceEntry *e : inputDevices)
        names << e->longName;
    return names;
}

QStringList MPEngine::getAudioOutputDeviceList() const
{
    QStringList names;
    for (const AudioDeviceEntry *e : outputDevices)
        names << e->longName;
    return names;
}

// Maps a sound file name to its opened file device. Returns -1 for an unknown name, and also
// passes on a negative id for a file that failed to open.
int MPEngine::toneDevice(const QString &fileName) const
{
    if (fileName == QLatin1String("ringing.wav"))
        return ringingToneDevice;
    if (fileName == QLatin1String("busyTone.wav"))
        return busyToneDevice;
    if (fileName == QLatin1String("remoteRingingTone.wav"))
        return remoteRingingToneDevice;
    if (fileName == QLatin1String("callNotice.wav"))
        return callNoticeDevice;
    if (fileName == QLatin1String("congestionTone.wav"))
        return congestionToneDevice;
    if (fileName == QLatin1String("silence.wav"))
        return silenceDevice;
    return -1;
}

bool MPEngine::setupDevices()
{
    if (!engine)
        return false;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Looking for the audio devices in config =>\n"
                           << "Microphone:" << config.micDevice.value << "- Speaker:" << config.spkDevice.value
                           << "- RingDev:" << config.ringDevice.value;
    // Kept so that moveConnectedAudio can move lines that are already routed from the old devices
    // to the new ones.
    const int oldMic = micDevice;
    const int oldSpk = spkDevice;
    const int oldRing = ringDev;

    const QString dir = soundsDir();
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Searching RingingTone in" << dir;
    struct ToneFile {
        const char *file;
        int *device;
        bool loop;
        const char *label;
    };
    // Every tone loops except the congestion tone; its end is reported through
    // onFileReadingFinished, which clears congestionTonePlaying.
    const ToneFile tones[] = {
        {"ringing.wav", &ringingToneDevice, true, "RingingTone :"},
        {"busyTone.wav", &busyToneDevice, true, "BusyTone :"},
        {"remoteRingingTone.wav", &remoteRingingToneDevice, true, "RemoteRingingTone :"},
        {"callNotice.wav", &callNoticeDevice, true, "CallNoticeTone :"},
        {"congestionTone.wav", &congestionToneDevice, false, "CongestionTone :"},
        {"silence.wav", &silenceDevice, true, "SilenceAudioFile :"},
    };
    for (const ToneFile &t : tones) {
        // A tone device that is being reopened would leak its old id: the
        // engine keeps file devices for its lifetime, so reuse an open one.
        if (*t.device >= 0)
            continue;
        *t.device = engine->getFileInputDevice(dir + QLatin1String(t.file), t.loop, 0);
        // A failed open leaves a negative id in the field, and a later setupDevices tries to open
        // that file again.
        if (*t.device < 0)
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << t.label << errorText(*t.device);
    }

    // The return values are not checked here: an empty list simply makes findId return -1, and the
    // default devices are then used.
    populateInputAudioDeviceList();
    populateOutputAudioDeviceList();

    // Matches the configured name exactly against the long names; an empty configured value always
    // falls through to the default device.
    auto findId = [](const QList<AudioDeviceEntry *> &list, const QString &name) {
        if (name.isEmpty()) // no choice made: never a nameless device
            return -1;
        for (const AudioDeviceEntry *e : list) {
            if (e->longName == name)
                return e->id;
        }
        return -1;
    };
    micDevice = findId(inputDevices, config.micDevice.value);
    micIsPlantronics = false;
    spkDevice = findId(outputDevices, config.spkDevice.value);
    spkIsPlantronics = false;
    ringDev = findId(outputDevices, config.ringDevice.value);
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Audio devices in config have the following IDs =>\n"
                           << "MicrophoneId:" << micDevice << "- SpeakerId:" << spkDevice << "- RingDevId:" << ringDev;

    // No configured or default microphone is fatal for setup: sigError level 3 and false. Falling
    // back to the default only raises a notice through sigNotify.
    if (micDevice < 0) {
        micDevice = engine->getDefaultAudioInputDevice();
        if (micDevice < 0) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "No audio input device found, not even the default one!";
            emit sigError(3, tr("Non è stato trovato un device audio per il microfono valido.\nContattare "
                                "l'amministratore di sistema per correggere il problema."));
            return false;
        }
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "The chosen Mic device" << config.micDevice.value
                                   << "was not found in VDK audio input device list, fallback to default input "
                                      "device with ID"
                                   << micDevice;
        emit sigNotify(tr("Il device audio per il microfono indicato nelle impostazioni non ha risposto "
                          "correttamente.\nVerrà utilizzato il microfono di default del sistema operativo."));
    }
    // The speaker follows the same rule as the microphone: the default device replaces a missing
    // choice, and having no device at all fails setup.
    if (spkDevice < 0) {
        spkDevice = engine->getDefaultAudioOutputDevice();
        if (spkDevice < 0) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "No output device found, not even the default one!";
            emit sigError(3, tr("Non è stato trovato un device audio di ascolto valido.\nContattare "
                                "l'amministratore di sistema per correggere il problema."));
            return false;
        }
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "The chosen Speaker device" << config.spkDevice.value
                                   << "was not found in VDK audio output device list, fallback to default output "
                                      "device with ID"
                                   << spkDevice;
        emit sigNotify(tr("Il device audio per l'ascolto indicato nelle impostazioni non ha risposto "
                          "correttamente.\nVerrà utilizzato il device audio di default del sistema operativo."));
    }
    // The ring device is the only one the softphone can do without: sigError level 2, ringDev
    // stays -1, and setup goes on, so startRingingSound later declines to play.
    if (ringDev < 0) {
        ringDev = engine->getDefaultAudioOutputDevice();
        if (ringDev < 0) {
            // Without a ring device the softphone still works: calls are
            // signalled on screen, only the ring is not heard.
            ringDev = -1;
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "No ring device found, not even the default one!";
            emit sigError(2, tr("Non è stato trovato un device audio per la suoneria valido.\nNon sarà possibile "
                                "sentire la suoneria.\nContattare l'amministratore di sistema per correggere il "
                                "problema."));
        } else {
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "The chosen Ring device" << config.ringDevice.value
                                       << "was not found in VDK audio output device list, fallback to default "
                                          "output device with ID"
                                       << ringDev;
            emit sigNotify(tr("Il device audio per la suoneria indicato nelle impostazioni non ha risposto "
                              "correttamente.\nVerrà utilizzato il device audio di default del sistema operativo."));
        }
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "IDs of audio devices that will be used =>\n"
                            << micDevice << spkDevice << ringDev;

    // Routed lines move to the new ids before echo control is set up on those same ids.
    moveConnectedAudio(oldMic, oldSpk, oldRing);
    setupEchoControl();
    return true;
}

void MPEngine::moveConnectedAudio(int oldMic, int oldSpk, int oldRing)
{
    // For each device whose id changed, every line routed through it is taken off the old id and
    // put on the new one. Failures are only logged, and the lists of routed lines are left
    // unchanged.
    if (oldMic != micDevice) {
        for (int line : micConnectedLines) {
            logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Changing Mic device used by connected line" << line;
            // The || short-circuits, so when the disconnect fails the connect is not tried.
            if (engine->disconnectDeviceFromLine(oldMic, line) < 0 || engine->connectDeviceToLine(micDevice, line) < 0)
                logLine(LOG_SURVIVED) << Q_FUNC_INFO << "Failed to update Mic device for connected line" << line;
        }
    }
    if (oldSpk != spkDevice) {
        for (int line : spkConnectedLines) {
            logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Changing Spk device used by connected line" << line;
            if (engine->disconnectLineFromDevice(line, oldSpk) < 0 || engine->connectLineToDevice(line, spkDevice) < 0)
                logLine(LOG_SURVIVED) << Q_FUNC_INFO << "Failed to update Spk device for connected line" << line;
        }
    }
    if (oldRing != ringDev) {
        // The ring sources are file devices playing into the ring device.
        for (int id : ringDeviceSources) {
            logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Changing Ring used by connected line" << id;
            // With no ring device left only the disconnect is made; the list of sources is then
            // emptied below, since nothing plays into a ring device any more.
            if (engine->disconnectDevices(id, oldRing) < 0 || (ringDev >= 0 && engine->connectDevices(id, ringDev) < 0))
                logLine(LOG_SURVIVED) << Q_FUNC_INFO << "Failed to update Ring device for connected line" << id;
        }
        if (ringDev < 0)
            ringDeviceSources.clear();
    }
}

void MPEngine::setupEchoControl()
{
    // Nothing is done unless the echo canceller is enabled in the configuration. The steps run in
    // order, and the first two stop the method when they fail.
    if (!config.echoCanceller)
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Enabling echo cancel between devices: " << spkDevice << " and "
                            << micDevice;
    // The speaker's media caching is a precondition: if it fails, echo cancelling is not enabled
    // at all.
    int r = engine->enableDeviceMediaCaching(spkDevice, 250);
    if (r != 0) {
        logLine(LOG_SURVIVED) << Q_FUNC_INFO << "Error enabling media caching for device" << spkDevice << ". Error" << r
                              << ":" << errorText(r);
        return;
    }
    r = engine->enableEchoCancelBetweenDevices(micDevice, spkDevice);
    if (r != 0) {
        logLine(LOG_SURVIVED) << Q_FUNC_INFO << "Error enabling the echo cancel between devices" << micDevice << "and"
                              << spkDevice << ". Error" << r << ":" << errorText(r);
        return;
    }
    double lower = config.suppressorLowerThreshold;
    double upper = config.suppressorUpperThreshold;
    int convergence = config.suppressorConvergenceMillis;
    int divider = config.suppressorDivider;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Echo cancel enabled between devices" << micDevice << spkDevice
                            << config.echoCancellerLmsFilter << config.echoSuppressor << lower << upper << convergence
                            << divider;
    // These calls pass the configured flags as given, so they also switch the filter and the
    // suppressor off; failures are only logged.
    r = engine->enableDeviceEchoCancelLmsFilter(config.echoCancellerLmsFilter, micDevice);
    if (r != 0)
        logLine(LOG_SURVIVED) << Q_FUNC_INFO << "Error" << (config.echoCancellerLmsFilter ? "enabling" : "disabling")
                              << "echo cancel LMS filter for device" << micDevice << ". Error" << r << ":"
                              << errorText(r);
    r = engine->enableDeviceEchoSuppression(config.echoSuppressor, micDevice);
    if (r != 0)
        logLine(LOG_SURVIVED) << Q_FUNC_INFO << "Error" << (config.echoSuppressor ? "enabling" : "disabling")
                              << "echo suppressor for device" << micDevice << ". Error" << r << ":" << errorText(r);
    // Written as a negated range check so that a NaN falls back too. For example a lower threshold
    // of 120 becomes 10, a convergence of 500 becomes 4000 and a divider of 1 becomes 15.
    if (!(lower >= 0.0 && lower <= 100.0)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Invalid value for suppressor lower threshold:" << lower
                                   << ". Setting it to default value:" << 10.0;
        lower = 10.0;
    }
    if (!(upper >= 0.0 && upper <= 100.0)) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Invalid value for suppressor upper threshold:" << upper
                                   << ". Setting it to default value:" << 40.0;
        upper = 40.0;
    }
    if (convergence < 1000 || convergence > 120000) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Invalid value for suppressor convergence (millis):" << convergence
                                   << ". Setting it to default value:" << 4000;
        convergence = 4000;
    }
    if (divider < 2 || divider > 50) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Invalid value for suppressor divider:" << divider
                                   << ". Setting it to default value:" << 15;
        divider = 15;
    }
    r = engine->setDeviceEchoSuppressionParameters(lower, upper, convergence, divider, micDevice);
    if (r != 0)
        logLine(LOG_SURVIVED) << Q_FUNC_INFO << "Error setting echo suppressor params to device" << micDevice
                              << ". Error" << r << ":" << errorText(r);
}

void MPEngine::changeAudioDevices(const MctiConfig &newConfig)
{
    // The new names are stored through set(), which keeps the old value in previous.
    config.micDevice.set(newConfig.micDevice.value);
    config.spkDevice.set(newConfig.spkDevice.value);
    config.ringDevice.set(newConfig.ringDevice.value);
    const auto changed = [](const ConfigValue<QString> &v) { return v.given && v.previous != v.value; };
    // Devices are set up again only when at least one of the three values was given and differs
    // from its previous value.
    if (changed(config.micDevice) || changed(config.spkDevice) || changed(config.ringDevice))
        setupDevices();
}

bool MPEngine::setInputAudioValue(int level)
{
    if (!engine)
        return false;
    // Acts on the current micDevice; a negative engine result is logged and turned into false.
    const int r = engine->setDeviceVolumeLevel(micDevice, level);
    if (r < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error setting the input audio value:" << errorText(r);
    return r >= 0;
}

bool MPEngine::setOutputAudioValue(int level)
{
    if (!engine)
        return false;
    const int r = engine->setDeviceVolumeLevel(spkDevice, level);
    if (r < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error setting the output audio value:" << errorText(r);
    return r >= 0;
}

int MPEngine::getInputAudioValue()
{
    if (!engine)
        return VDK::ErrNotInitialized;
    // Returns the engine's level, or its negative error code unchanged.
    const int r = engine->getDeviceVolumeLevel(micDevice);
    if (r < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error getting the input audio value:" << errorText(r);
    return r;
}

int MPEngine::getOutputAudioValue()
{
    if (!engine)
        return VDK::ErrNotInitialized;
    const int r = engine->getDeviceVolumeLevel(spkDevice);
    if (r < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error getting the output audio value:" << errorText(r);
    return r;
}

int MPEngine::enableDoNotDisturb(bool on)
{
    // Passed straight to the engine; returns ErrNotInitialized when there is none.
    return engine ? engine->enableDoNotDisturb(on) : int(VDK::ErrNotInitialized);
}

void MPEngine::setRedirectEnabled(bool on, QString num2redirect)
{
    // Read by onIncomingCall for every new incoming call until the next change.
    redirectEnabled = on;
    redirectNumber = num2redirect;
}

void MPEngine::disconnectLineAudio(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "on line:" << line;
    // Early media is stopped first and takes the speaker with it, so the speaker block below runs
    // only if the line is still listed.
    if (sessionProgressLines.contains(line))
        stopSessionProgress(line, false);
    if (micConnectedLines.contains(line)) {
        const int r = engine ? engine->disconnectDeviceFromLine(micDevice, line) : int(VDK::ErrNotInitialized);
        if (r < 0)
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to disconnect line" << line
                                        << "from device MIC:" << errorText(r);
        // Each line leaves its list even when the engine call failed or no engine exists, so no
        // line stays recorded as routed.
        micConnectedLines.removeAll(line);
    }
    if (spkConnectedLines.contains(line)) {
        const int r = engine ? engine->disconnectLineFromDevice(line, spkDevice) : int(VDK::ErrNotInitialized);
        if (r < 0)
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to disconnect line" << line
                                        << "from device SPK:" << errorText(r);
        spkConnectedLines.removeAll(line);
    }
}

// ---------------------------------------------------------------- account

bool MPEngine::loadAccounts()
{
    // Any previous account is torn down first: disconnected both ways, marked unregistered and
    // released on a later event-loop turn.
    if (account) {
        account->disconnect();
        disconnect(account, nullptr, this, nullptr);
        account->sipUnregister();
        account->deleteLater();
        account = nullptr;
    }
    // The new account takes its credentials and registrar from config; its refresh signal asks the
    // engine to register again.
    account = new MPAccount;
    account->m_authUsername = config.sipUsername;
    account->m_password = config.sipPassword;
    account->m_sipUser = config.sipUser;
    account->m_registrarAddress = config.sipRegistrarAddress.value;
    connect(account, &MPAccount::sigRegisterRefreshNeeded, this, &MPEngine::registerSipAccount);
    // Registration is requested before index 0 is made the active account.
    registerSipAccount();
    if (engine)
        engine->setActiveSipAccount(0);
    return true;
}

int MPEngine::registerSipAccount()
{
    // Both an engine and an account are needed. Returns the engine's result, or -1 without making
    // any call.
    if (!engine || !account) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "No SIP account to register";
        return -1;
    }
    // Cleared at every new request, so the registration replies that follow are handled again.
    registrationForgotten = false;
    const int r = engine->registerSipAccount(0);
    if (r >= 0)
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Account" << account->m_authUsername << "registration requested";
    else
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Failed to register account" << account->m_authUsername
                                    << "- Error Details:" << errorText(r);
    return r;
}

int MPEngine::unregisterSipAccount()
{
    // Only a registered account is unregistered. The account is marked unregistered and
    // sigUnregistrationOk is emitted only when the engine accepts the request.
    if (!engine || !account || !account->m_registered)
        return -1;
    const int r = engine->unregisterSipAccount(0);
    if (r >= 0) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Account" << account->m_authUsername << "unregistration succeded";
        account->sipUnregister();
        emit sigUnregistrationOk();
    } else {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Failed to unregister account" << account->m_authUsername
                                   << "- Error Details:" << errorText(r);
    }
    return r;
}

void MPEngine::forgetRegistration()
{
    // Once for the attempts that fail one after the other while the PBX is
    // away.
    if (!engine || !account || registrationForgotten)
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Account" << account->m_authUsername
                            << "registration of the ended session forgotten";
    // Set before the engine is told, so the replies for the forgotten registration that arrive
    // afterwards are ignored by the report slots below.
    registrationForgotten = true;
    account->sipUnregister();
    engine->forgetSipRegistration(0);
}

void MPEngine::onRegisterAccountOk()
{
    // Replies that follow forgetRegistration are dropped until registerSipAccount clears the flag.
    if (registrationForgotten) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Registration of an ended session: left alone";
        return;
    }
    // Written when the account becomes registered, not at each refresh.
    if (!account || !account->isRegistered())
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "SIP account has been registered successfully";
    // Cleared so the first failure or refusal after a success is logged and told again.
    failureLogged.clear();
    refusalTold.clear();
    if (account)
        account->sipRegister();
    emit sigRegistrationOk();
}

void MPEngine::onRegisterAccountFailed(int accountId, int code, const QString &text)
{
    Q_UNUSED(accountId)
    if (registrationForgotten) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Registration of an ended session: left alone";
        return;
    }
    // A challenge our side did not answer is no refusal of the registrar's.
    const QString failure =
        code == VDK::RegistrationDeclined
            ? QStringLiteral("the registrar's challenge was not answered: %1").arg(MPEngineRules::peerPhrase(text))
            : QStringLiteral("%1 %2").arg(code).arg(MPEngineRules::peerPhrase(text));
    // Repeats are logged once: while the account is not registered, the same failure text arriving
    // twice in a row is logged only the first time, whereas a failure that ends a registered state
    // is always logged.
    if ((account && account->isRegistered()) || failure != failureLogged) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "SIP account registration failed:" << failure;
        failureLogged = failure;
    }
    // Unlike the log line, the account is marked unregistered and sigRegistrationFail is emitted
    // for every failure.
    if (account)
        account->sipUnregister();
    emit sigRegistrationFail();
    const QString refusal = MPEngineRules::registrationRefusal(code, text);
    // A refusal is told only when the rules find one and it differs from the last one told.
    if (!refusal.isEmpty() && refusal != refusalTold) {
        refusalTold = refusal;
        emit sigRegistrationRefused(refusal);
    }
}

void MPEngine::onTlsRegisterAccountFailed()
{
    if (registrationForgotten) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Registration of an ended session: left alone";
        return;
    }
    logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "SIP account TLS negotiation failed";
    if (account)
        account->sipUnregister();
    emit sigRegistrationTlsFail();
}

// ---------------------------------------------------------------- call lines

QString MPEngine::getSipAddress(QString number) const
{
    // Without an account the address is built with an empty registrar and port 5060.
    if (!account) {
        // Without an account the number is passed on, but never with
        // characters that could break the SIP message.
        return MPEngineRules::sipAddress(number, QString(), 5060);
    }
    return MPEngineRules::sipAddress(number, account->m_registrarAddress, account->m_registrarPort);
}

bool MPEngine::startAudioCall(QString number)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Starting new call to" << masked(number);
    const QString address = getSipAddress(number);
    // A blank or whitespace-only number is rejected before the engine is even looked at.
    if (number.trimmed().isEmpty() || address.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Callee invalid.";
        return false;
    }
    if (!engine)
        return false;
    const int line = engine->startAudioCall(address);
    if (line < 0) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO
                                    << "An error occurred trying to start a call - error:" << errorText(line);
        if (line == VDK::ErrNoFreeLine)
            emit sigError(3, tr("Non ci sono più linee VoIP disponibili."));
        return false;
    }
    // lineSessions counts every call the line has carried, which releaseLine uses to pick one
    // call; liveCalls counts the calls started and not yet ended.
    ++lineSessions[line];
    ++liveCalls[line];
    // The line is shown on a later turn of the event loop, and only while
    // its call lives: the engine's reports of the line's earlier calls came
    // before this one's start, so the line's count of live calls is this
    // call's unless the end of this call came first.
    QMetaObject::invokeMethod(
        this,
        [this, line, number] {
            if (liveCalls.value(line) <= 0) {
                logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "The call on line" << line
                                        << "ended before its line was shown: no line";
                return;
            }
            onCallOriginate(line, number);
        },
        Qt::QueuedConnection);
    return true;
}

void MPEngine::callEnded(int line)
{
    if (liveCalls.value(line) > 0)
        --liveCalls[line];
}

void MPEngine::onCallOriginate(int lineId, QString calledNum)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Call originate - line:" << lineId << "calledNum:" << masked(calledNum);
    // Called before the signal, so the ring or call notice already matches the new line by the
    // time the signal goes out.
    checkRinging();
    emit sigCallOriginate(lineId, calledNum);
}

bool MPEngine::answerAudioCall(int lineId)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Answer call on line" << lineId;
    if (!engine)
        return false;
    // A negative result is logged and gives false; the established report then never comes.
    const int r = engine->answerAudioCall(lineId);
    if (r < 0) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to answer a call - error:" << errorText(r);
        return false;
    }
    return true;
}

bool MPEngine::hangupAudioCall(int lineId)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Hangup call on line" << lineId;
    if (!engine)
        return false;
    int r;
    const char *failure;
    // The engine call follows the line's state: a call ringing at the far end is cancelled, an
    // incoming call still ringing here is refused, and anything else is aborted.
    if (remoteRingingLines.contains(lineId)) {
        r = engine->cancelUnansweredCall(lineId);
        failure = "Error occurred trying to cancel a call on line";
    } else if (ringingLines.contains(lineId)) {
        r = engine->refuseCall(lineId);
        failure = "Error occurred trying to refuse incoming call on line";
    } else {
        r = engine->abortCall(lineId);
        failure = "Error occurred trying to stop established call on line";
    }
    if (r < 0) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << failure << lineId << " - error:" << errorText(r);
        return false;
    }
    // Only a request the engine accepted marks the line, so its late answer or ringing reports are
    // then ignored.
    markEnding(lineId);
    return true;
}

void MPEngine::markEnding(int line)
{
    // Kept free of duplicates; the termination or cancel report removes the line again.
    if (!endingLines.contains(line))
        endingLines.append(line);
}

bool MPEngine::isStaleReport(int line, const char *what) const
{
    // True only while a hangup or release of this line is pending, that is, between markEnding and
    // the line's termination or cancel report.
    if (!endingLines.contains(line))
        return false;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "The call on line" << line << "is being ended: its" << what
                            << "is left alone";
    return true;
}

void MPEngine::releaseLine(int lineId)
{
    // Only a line that has carried a call here is released.
    if (!engine || !lineSessions.contains(lineId))
        return;
    // Only the call the window knew: a call the engine took on the line since
    // then, whose report is still on its way, goes on ringing.
    if (engine->abortCallOfSession(lineId, lineSessions.value(lineId)) == 0) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Line" << lineId
                                   << "left the window while its call went on: hung up";
        markEnding(lineId);
    }
}

bool MPEngine::transferEstablishedCall(int line, QString number)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Transfering established call on line" << line << "to" << masked(number);
    const QString address = getSipAddress(number);
    // Only an empty address is rejected here; unlike startAudioCall the number itself is not
    // trimmed and checked.
    if (address.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Callee invalid.";
        return false;
    }
    if (!engine)
        return false;
    const int r = engine->redirectEstablishedCallToSipAddress(line, address);
    if (r < 0) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO
                                    << "An error occurred trying to transfer an established call - error:"
                                    << errorText(r);
        return false;
    }
    return true;
}

bool MPEngine::transferIncomingCall(int line, QString number)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Transfering incoming call on line" << line << "to" << masked(number);
    const QString address = getSipAddress(number);
    // An empty address and a missing engine give the same false; onIncomingCall relies on that
    // false to ring the call here instead.
    if (address.isEmpty() || !engine)
        return false;
    const int r = engine->redirectIncomingCallToSipAddress(line, address);
    if (r < 0) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO
                                    << "An error occurred trying to transfer an incoming call - error:" << errorText(r);
        return false;
    }
    return true;
}

bool MPEngine::bridgeLinesRemotely(int line1, int line2)
{
    // True only when the engine returns exactly 0.
    return engine && engine->bridgeLinesRemotely(line1, line2) == 0;
}

bool MPEngine::holdCall(int lineId, bool active)
{
    if (!engine)
        return false;
    // All three engine steps are tried even when an earlier one fails. The result reflects only
    // the outgoing-audio step, while the log reports success only when all three succeeded.
    if (active) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Setting the line in full duplex mode (active mode)";
        const int r1 = engine->setLineOnHoldStatus(lineId, VDK::LineFullDuplex);
        if (r1 < 0)
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "An error occurred in setting the line in full duplex mode:"
                                        << errorText(r1);
        const int r2 = engine->pauseLineIncomingAudio(false, lineId);
        if (r2 < 0)
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "An error occurred unpausing incoming audio for line"
                                        << lineId << "- error:" << errorText(r2);
        const int r3 = engine->pauseLineOutgoingAudio(false, lineId);
        if (r3 < 0)
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "An error occurred unpausing outgoing audio for line"
                                        << lineId << "- error:" << errorText(r3);
        if (r1 >= 0 && r2 >= 0 && r3 >= 0)
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "The line" << lineId << "is in active mode";
        return r3 >= 0;
    }
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Setting the line on hold";
    const int r1 = engine->setLineOnHoldStatus(lineId, VDK::LineInactive);
    if (r1 < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO
                                    << "An error occurred in setting the line on hold mode:" << errorText(r1);
    const int r2 = engine->pauseLineIncomingAudio(true, lineId);
    if (r2 < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "An error occurred pausing incoming audio for line" << lineId
                                    << "- error:" << errorText(r2);
    const int r3 = engine->pauseLineOutgoingAudio(true, lineId);
    if (r3 < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "An error occurred pausing outgoing audio for line" << lineId
                                    << "- error:" << errorText(r3);
    if (r1 >= 0 && r2 >= 0 && r3 >= 0)
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "The line" << lineId << "is on hold";
    return r3 >= 0;
}

int MPEngine::serviceCodeDtmf(int line, int key, const char *what, const char *missing)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << what << line;
    // The key selects a dial code from the map given to the constructor; a missing or empty code
    // returns -1 without any engine call.
    const QString code = servicesCodes.value(CTILIB::ServiceDialCodeType(key));
    if (code.isEmpty()) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << missing;
        return -1;
    }
    return processDtmfSequence(line, QStringList{code});
}

bool MPEngine::parkCall(int line)
{
    return serviceCodeDtmf(line, 29, "Parking call on line", "Park service code not found...") >= 0;
}

bool MPEngine::fastTransferCall(int line)
{
    return serviceCodeDtmf(line, 27, "Fast transfer call on line", "Fast transfer service code not found...") >= 0;
}

bool MPEngine::recordCall(int line)
{
    return serviceCodeDtmf(line, 28, "Start recording call on line", "Recording service code not found...") >= 0;
}

int MPEngine::processDtmfSequence(int lineId, QStringList dtmfSequenceList)
{
    // The pieces are joined into one string; an empty sequence returns 0 without using the engine.
    const QString digits = dtmfSequenceList.join(QString());
    if (digits.isEmpty())
        return 0;
    if (!engine)
        return VDK::ErrNotInitialized;
    int result = VDK::ErrInvalidArgument; // stays so when no character is a DTMF digit
    for (const QChar raw : digits) {
        // Lowercase a to d become uppercase; any other character that is not a DTMF digit is
        // logged by its code and skipped.
        const QChar c = (raw >= QLatin1Char('a') && raw <= QLatin1Char('d')) ? raw.toUpper() : raw;
        if (!MPEngineRules::isDtmfCharacter(c)) {
            logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                       << "Skipping a character that is no DTMF digit:" << int(raw.unicode());
            continue;
        }
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Sending DTMF code '" << c << "'";
        // Stops at the first failure and returns the last result. For example "1x2" sends '1',
        // skips 'x', sends '2' and returns the second send's result, while "xyz" returns
        // ErrInvalidArgument.
        result = engine->sendDtmf(lineId, c.toLatin1(), kDtmfDurationMs);
        if (result < 0)
            break;
    }
    return result;
}

bool MPEngine::connectLineAudio(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "on line:" << line;
    if (!engine)
        return false;
    // The microphone is connected first. A failure here hangs up the call, so no half-routed call
    // is left running.
    if (!micConnectedLines.contains(line)) {
        const int r = engine->connectDeviceToLine(micDevice, line);
        if (r < 0) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to connect line" << line
                                        << "to device MIC:" << errorText(r);
            emit sigError(3, tr("Errore di comunicazione con il microfono.\nLa chiamata verrà interrotta.\nContattare "
                                "l'amministratore di sistema per correggere il problema."));
            hangupAudioCall(line);
            return false;
        }
        micConnectedLines.append(line);
    }
    // Early media has already routed the line to the speaker, so it stops with keepSpeaker true
    // and the speaker step below finds the line already listed.
    if (sessionProgressLines.contains(line))
        stopSessionProgress(line, true);
    if (spkConnectedLines.contains(line))
        return true;
    const int r = engine->connectLineToDevice(line, spkDevice);
    if (r >= 0) {
        spkConnectedLines.append(line);
        return true;
    }
    logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to connect line" << line
                                << "to device SPK:" << errorText(r);
    emit sigError(3, tr("Errore di comunicazione con la scheda audio. E' impossibile riprodurre i suoni.\nLa chiamata "
                        "verrà interrotta.\nContattare l'amministratore di sistema per correggere il problema."));
    hangupAudioCall(line);
    return false;
}

bool MPEngine::isActive(int line) const
{
    // Full duplex only: a held or inactive line does not count as active.
    return engine && engine->getLineOnHoldStatus(line) == VDK::LineFullDuplex;
}

bool MPEngine::isLineAudioConnected() const
{
    // True only when some line routed to the speaker is in full duplex, so held calls do not
    // count. The ringing choice uses this to decide between ringing and the call notice.
    for (int line : spkConnectedLines) {
        if (isActive(line))
            return true;
    }
    return false;
}

void MPEngine::requestCallDuration(int line)
{
    // Emits 0 when there is no engine.
    emit sigCallDuration(line, engine ? engine->getCallDuration(line) : 0);
}

void MPEngine::requestOutgoingPeakLevel(int line)
{
    int error = 0;
    // The level is read from the microphone device, not from the line, which is only echoed in the
    // signal; a negative error result is emitted as 0.
    const int level = engine ? int(engine->getDevicePeakLevel(micDevice, 0, &error)) : 0;
    emit sigOutgoingPeakLevel(line, qMax(0, level));
}

void MPEngine::requestIngoingPeakLevel(int line)
{
    int error = 0;
    const int level = engine ? int(engine->getDevicePeakLevel(spkDevice, 0, &error)) : 0;
    emit sigIngoingPeakLevel(line, qMax(0, level));
}

int MPEngine::changeLineLevel(int line, int level)
{
    return engine ? engine->setLineIncomingVolumeLevel(line, level) : int(VDK::ErrNotInitialized);
}

bool MPEngine::hasCalls() const
{
    // Counts the engine's busy lines, not the lists kept here.
    return engine && engine->getNumberOfBusyLines() > 0;
}

int MPEngine::getNumberOfFreeLines() const
{
    return engine ? engine->getNumberOfFreeLines() : 0;
}

int MPEngine::getNumberOfBusyLines()
{
    return engine ? engine->getNumberOfBusyLines() : 0;
}

void MPEngine::onCallEstablished(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Call established - line:" << line;
    // An answer that came as the call was being ended: the end follows.
    if (isStaleReport(line, "answer"))
        return;
    stopRinging(line);
    stopRemoteRinging(line);
    // The signal is emitted only when both devices got connected; on failure connectLineAudio has
    // already asked for a hangup.
    const bool ok = connectLineAudio(line);
    checkRinging();
    if (ok)
        emit sigCallEstablished(line);
}

void MPEngine::onCallTerminated(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Call terminated - line:" << line;
    // Counted down first, so a pending origination lambda for this line sees that its call is
    // over.
    callEnded(line);
    // The line leaves every list and every tone before sigCallTerminated is emitted, and
    // checkRinging then adapts the ring of the other lines.
    endingLines.removeAll(line);
    stopRinging(line);
    stopRemoteRinging(line);
    disconnectLineAudio(line);
    checkRinging();
    emit sigCallTerminated(line);
}

// ---------------------------------------------------------------- tones

bool MPEngine::playTone(int device, int output, bool &playing, const char *what, bool warning)
{
    // The flag prevents a second connection of the same tone. It is set only when the connection
    // succeeds, so a failed tone can be tried again; warning lowers the severity of the failure
    // log.
    if (playing) {
        logLine(UNQL::LOG_DBG_ALL) << Q_FUNC_INFO << what << "it's already playing...";
        return true;
    }
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << what;
    const int r = engine ? engine->connectDevices(device, output) : int(VDK::ErrNotInitialized);
    if (r < 0) {
        logLine(warning ? UNQL::LOG_WARNING : UNQL::LOG_CRITICAL)
            << Q_FUNC_INFO << "Error occurred trying to play the" << what << "- " << errorText(r);
        return false;
    }
    playing = true;
    return true;
}

void MPEngine::stopTone(int device, int output, bool &playing, const char *what)
{
    // The flag is cleared even when the engine call fails, so the tone counts as stopped in any
    // case.
    if (!playing) {
        logLine(UNQL::LOG_DBG_ALL) << Q_FUNC_INFO << what << "not playing...";
        return;
    }
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << what;
    const int r = engine ? engine->disconnectDevices(device, output) : int(VDK::ErrNotInitialized);
    if (r < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to stop playing the" << what << "- "
                                    << errorText(r);
    playing = false;
}

bool MPEngine::startBusyTone()
{
    // The timer starts only when the tone plays; a tone that is already playing returns true and
    // gets its timer restarted.
    if (!playTone(busyToneDevice, spkDevice, busyTonePlaying, "busy tone", false))
        return false;
    busyToneTimer.start();
    return true;
}

void MPEngine::stopBusyTone()
{
    busyToneTimer.stop();
    stopTone(busyToneDevice, spkDevice, busyTonePlaying, "busy tone");
}

bool MPEngine::startCongestionTone()
{
    if (!playTone(congestionToneDevice, spkDevice, congestionTonePlaying, "congestion tone", false))
        return false;
    congestionToneTimer.start();
    return true;
}

void MPEngine::stopCongestionTone()
{
    congestionToneTimer.stop();
    stopTone(congestionToneDevice, spkDevice, congestionTonePlaying, "congestion tone");
}

bool MPEngine::startRemoteRinging()
{
    return playTone(remoteRingingToneDevice, spkDevice, remoteRingingPlaying, "remote ringing tone", false);
}

void MPEngine::stopRemoteRinging()
{
    stopTone(remoteRingingToneDevice, spkDevice, remoteRingingPlaying, "remote ringing tone");
}

bool MPEngine::startCallNotice()
{
    return playTone(callNoticeDevice, spkDevice, callNoticePlaying, "additional call notice tone", true);
}

void MPEngine::stopCallNotice()
{
    stopTone(callNoticeDevice, spkDevice, callNoticePlaying, "additional call notice tone");
}

bool MPEngine::isRinging() const
{
    // The ring counts as playing while the ringing tone device is listed as a source of the ring
    // device; nothing else is checked.
    return ringingToneDevice >= 0 && ringDeviceSources.contains(ringingToneDevice);
}

bool MPEngine::startRingingSound()
{
    if (isRinging())
        return true;
    // No ring device or no ringing tone file means no ring at all, only a debug line; the call is
    // still shown through sigIncomingAudioCall.
    if (ringDev < 0 || ringingToneDevice < 0) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "No ring device or ringing tone: the ring is not played";
        return false;
    }
    const int r = engine ? engine->connectDevices(ringingToneDevice, ringDev) : int(VDK::ErrNotInitialized);
    if (r < 0) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to play the ringing tone - "
                                    << errorText(r);
        return false;
    }
    // Listed only after a successful connection, which is what isRinging and moveConnectedAudio
    // rely on.
    ringDeviceSources.append(ringingToneDevice);
    return true;
}

void MPEngine::stopRingingSound()
{
    if (!isRinging())
        return;
    const int r = engine ? engine->disconnectDevices(ringingToneDevice, ringDev) : int(VDK::ErrNotInitialized);
    if (r < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << errorText(r);
    ringDeviceSources.removeAll(ringingToneDevice);
}

bool MPEngine::startRinging(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "on line:" << line;
    // Rings on the ring device when nothing is being heard; otherwise plays the quieter call
    // notice on the speaker. For example, with an established full-duplex call, a second incoming
    // call gets the call notice.
    if (!remoteRingingPlaying && !isLineAudioConnected()) {
        stopCallNotice();
        startRingingSound();
    } else {
        stopRingingSound();
        startCallNotice();
    }
    // Listed once, however many times its ringing starts.
    if (!ringingLines.contains(line))
        ringingLines.append(line);
    return true;
}

void MPEngine::stopRinging(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "on line:" << line;
    // The sounds stop only when the last ringing line is gone.
    ringingLines.removeOne(line);
    if (ringingLines.isEmpty()) {
        stopRingingSound();
        stopCallNotice();
    }
}

bool MPEngine::startRemoteRinging(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "on line:" << line;
    // One tone serves every line ringing at the far end; the list records which lines use it.
    startRemoteRinging();
    if (!remoteRingingLines.contains(line))
        remoteRingingLines.append(line);
    return true;
}

void MPEngine::stopRemoteRinging(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "on line:" << line;
    remoteRingingLines.removeOne(line);
    // The tone stops with the last line that was ringing at the far end.
    if (remoteRingingLines.isEmpty())
        stopRemoteRinging();
}

void MPEngine::checkRinging()
{
    logLine(UNQL::LOG_DBG_ALL) << Q_FUNC_INFO;
    // Quiet means no remote ringing and no active audio; the rules pick the action from that, from
    // the ring and from the call notice state.
    const bool quiet = !remoteRingingPlaying && !isLineAudioConnected();
    switch (MPEngineRules::checkRinging(quiet, isRinging(), callNoticePlaying)) {
    case MPEngineRules::RingingAction::RingingSound:
        stopCallNotice();
        startRingingSound();
        break;
    case MPEngineRules::RingingAction::CallNotice:
        stopRingingSound();
        startCallNotice();
        break;
    case MPEngineRules::RingingAction::StopBoth:
        stopCallNotice();
        stopRingingSound();
        break;
    case MPEngineRules::RingingAction::None:
        break;
    }
}

bool MPEngine::startSessionProgress(int line)
{
    // A line already in early media returns true without any engine call.
    if (sessionProgressLines.contains(line)) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Line" << line << "is already in session progress...";
        return true;
    }
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "on line:" << line;
    if (!engine)
        return false;
    // The silence file is connected to the line before the line is connected to the speaker, so
    // the far end's early media can be heard.
    int r = engine->connectDeviceToLine(silenceDevice, line);
    if (r < 0) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to play silence on line" << line << " - "
                                    << errorText(r);
        return false;
    }
    // Listed once the silence is connected, even if the speaker step fails below.
    sessionProgressLines.append(line);
    if (spkConnectedLines.contains(line))
        return true;
    r = engine->connectLineToDevice(line, spkDevice);
    if (r >= 0) {
        spkConnectedLines.append(line);
        return true;
    }
    logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to connect line" << line
                                << "to device SPK:" << errorText(r);
    return false;
}

// keepSpeaker true is used by connectLineAudio, which keeps the route for the call; false, used by
// disconnectLineAudio, also unroutes the speaker.
void MPEngine::stopSessionProgress(int line, bool keepSpeaker)
{
    if (!sessionProgressLines.contains(line)) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Line" << line << "is not in session progress yet...";
        return;
    }
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "on line:" << line;
    int r = engine ? engine->disconnectDeviceFromLine(silenceDevice, line) : int(VDK::ErrNotInitialized);
    if (r < 0)
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to stop playing silence on line" << line
                                    << " - " << errorText(r);
    // The line leaves the list even when the engine call failed.
    sessionProgressLines.removeAll(line);
    if (!keepSpeaker && spkConnectedLines.contains(line)) {
        r = engine ? engine->disconnectLineFromDevice(line, spkDevice) : int(VDK::ErrNotInitialized);
        if (r < 0)
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to disconnect line" << line
                                        << "from device SPK:" << errorText(r);
        spkConnectedLines.removeAll(line);
    }
}

void MPEngine::onRemoteRinging(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Remote is ringing - line:" << line;
    // Reports for a line being ended are dropped, so no tone starts for it.
    if (isStaleReport(line, "ringing"))
        return;
    startRemoteRinging(line);
    checkRinging();
}

void MPEngine::onSessionProgress(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Received signal sessionProgress on line" << line;
    if (isStaleReport(line, "early media"))
        return;
    // The far end's early media replaces the local remote-ringing tone.
    stopRemoteRinging(line);
    startSessionProgress(line);
    checkRinging();
}

void MPEngine::onFileReadingFinished(int device)
{
    if (!engine)
        return;
    // Any finished file device is taken off the speaker. The playing flags of the busy and
    // congestion tones are cleared only when that succeeds, so a later stop finds the flag clear
    // and makes no engine call.
    const int r = engine->disconnectDevices(device, spkDevice);
    if (r < 0) {
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Error occurred trying to disconnect the File device " << device
                                    << " - " << errorText(r);
        return;
    }
    if (device == congestionToneDevice)
        congestionTonePlaying = false;
    else if (device == busyToneDevice)
        busyTonePlaying = false;
}

// ---------------------------------------------------------------- incoming calls, errors, hold

void MPEngine::onIncomingCall(int lineId, const char *caller, const char *callee)
{
    // The strings are copied into QStrings at once, so the queued lambda carries its own copies
    // instead of the pointers.
    const QString from = caller ? QString::fromUtf8(caller) : QString();
    const QString to = callee ? QString::fromUtf8(callee) : QString();
    // On this object's thread the QString overload runs directly; from any other thread it is
    // queued onto this one.
    if (thread() == QThread::currentThread()) {
        onIncomingCall(lineId, from, to);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, lineId, from, to] { onIncomingCall(lineId, from, to); }, Qt::QueuedConnection);
}

void MPEngine::onSipErrorReceived(int lineId, int errcode, const char *text)
{
    // Same hop as the incoming-call overload: the text is copied first, then handled on this
    // object's thread.
    const QString msg = text ? QString::fromUtf8(text) : QString();
    if (thread() == QThread::currentThread()) {
        onSipErrorReceived(lineId, errcode, msg);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, lineId, errcode, msg] { onSipErrorReceived(lineId, errcode, msg); }, Qt::QueuedConnection);
}

void MPEngine::onIncomingCall(int lineId, QString caller, QString callee)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Incoming audio call - line:" << lineId << "from:" << caller
                           << "to:" << callee;
    // Counted before the redirect, so a forwarded call is counted too and its end report is
    // matched.
    ++lineSessions[lineId];
    ++liveCalls[lineId];
    const QPair<QString, QString> nameNum = CTILIB::getNameNumPairFromUri(caller);
    if (redirectEnabled) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Redirect enabled, forwarding incoming call to"
                                << masked(redirectNumber);
        // A forwarded call is neither rung nor signalled; when forwarding fails the call falls
        // through to ringing here.
        if (transferIncomingCall(lineId, redirectNumber))
            return;
        // A forward that fails must not lose the call: ring it as usual.
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Forwarding failed, the call on line" << lineId << "rings here";
    }
    startRinging(lineId);
    checkRinging();
    // The signal carries the pair's second member before its first.
    emit sigIncomingAudioCall(lineId, nameNum.second, nameNum.first);
}

void MPEngine::onCallCanceled(int line)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Received signal callCanceled on line" << line;
    // Unlike termination, no remote ringing is stopped and no audio is unrouted here.
    callEnded(line);
    endingLines.removeAll(line);
    stopRinging(line);
    checkRinging();
    emit sigCallCanceled(line);
}

void MPEngine::onSipErrorReceived(int lineId, int errcode, QString text)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Sip error - line:" << lineId << "errcode:" << errcode << "msg:" << text;
    // The line leaves its ringing, remote ringing and routing before the signal goes out.
    stopRinging(lineId);
    stopRemoteRinging(lineId);
    disconnectLineAudio(lineId);
    checkRinging();
    // Not the PBX's status for the call: what the user is told is ours.
    if (errcode < 0)
        text = MPEngineRules::accountEndOfCall(errcode == VDK::CredentialsWithheld ? 0 : -errcode, text);
    emit sigSipErrorReceived(lineId, errcode, text);
}

void MPEngine::onHoldOk(int line)
{
    // Without an engine the status is unsigned(-1), which the rules map to one of their three
    // results.
    const unsigned status = engine ? unsigned(engine->getLineOnHoldStatus(line)) : unsigned(-1);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Line" << line << "has status" << status;
    switch (MPEngineRules::holdResult(status)) {
    case MPEngineRules::HoldResult::Held:
        // The flag is true for an active line and false for a held one; a status outside both
        // gives sigOnHoldFailed.
        emit sigOnHoldOk(line, false);
        break;
    case MPEngineRules::HoldResult::Active:
        emit sigOnHoldOk(line, true);
        break;
    case MPEngineRules::HoldResult::Failed:
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO
                                   << "Line status is neither of INACTIVE, ON_HOLD, REMORE_ON_HOLD, FULL_DUPLEX!";
        emit sigOnHoldFailed(line);
        break;
    }
}

void MPEngine::onHoldFailed(int line)
{
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Received signal onHoldFail on line" << line;
    // Forwarded as it came; no line state is changed here.
    emit sigOnHoldFailed(line);
}

void MPEngine::PlantronicsHeadsetAttached(QString name)
{
    QString input;
    QString output;
    DesklineMedia::Module *media = DesklineMedia::module();
    const QStringList inputs = media ? media->systemAudioDevices(true) : QStringList();
    const QStringList outputs = media ? media->systemAudioDevices(false) : QStringList();
    // The first system device whose name contains the given name, case-sensitively, is taken for
    // each direction; either one stays empty when none matches or when no media module exists.
    for (const QString &device : inputs) {
        if (device.contains(name, Qt::CaseSensitive)) {
            input = device;
            break;
        }
    }
    for (const QString &device : outputs) {
        if (device.contains(name, Qt::CaseSensitive)) {
            output = device;
            break;
        }
    }
    emit sigPlantronicsHeadsetAttached(name, input, output);
}
