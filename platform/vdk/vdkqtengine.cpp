/*
 * Wraps the engine backend in a QObject. The constructor asks the loaded media module to create
 * the backend, handing it the private object as its event sink along with the log settings and the
 * clock. Each public method forwards to that backend with its arguments unchanged, or answers by
 * itself when there is none; getErrorMessage() also answers VDK::ErrModule itself. Backend
 * notifications arrive through the private object's EngineEvents overrides, each re-emitted as the
 * VDKQtEngine signal of the same name. The backend is destroyed before the private object that
 * receives its events.
 */
#include "vdkqtengine.h"

#include "media/mediamodule.h"

// The engine itself lives in the media module: this object makes its backend
// there and turns the backend's events into its own signals. Without the
// module every call fails with VDK::ErrModule.
class VDKQtEnginePrivate final : public VDK::EngineEvents
{
public:
    // `q` is not owned: the engine owns this object through `d`, so the pointer stays valid for
    // this object's life.
    explicit VDKQtEnginePrivate(VDKQtEngine *q) : q(q) {}

    VDKQtEngine *q;
    // Stays null when no module is loaded or createEngine() returns null; each forwarder tests it
    // before calling. It is set only in the engine's constructor.
    std::unique_ptr<VDK::EngineBackend> backend;

    // These run on whatever thread the backend calls them from. Qt's automatic connections queue
    // the signal for receivers living in other threads.
    void sigCallEstablished(int line) override { emit q->sigCallEstablished(line); }
    void sigCallCanceled(int line) override { emit q->sigCallCanceled(line); }
    void sigRinging(int line) override { emit q->sigRinging(line); }
    void sigOnHoldOk(int line) override { emit q->sigOnHoldOk(line); }
    void sigOnHoldFail(int line) override { emit q->sigOnHoldFail(line); }
    void sigSessionProgress(int line) override { emit q->sigSessionProgress(line); }
    void sigFileReadingFinished(int device) override { emit q->sigFileReadingFinished(device); }
    void sigCallTerminated(int line) override { emit q->sigCallTerminated(line); }
    void sigRegistrationOk(int account, int code, QString text) override
    {
        emit q->sigRegistrationOk(account, code, text);
    }
    void sigRegistrationFail(int account, int code, QString text) override
    {
        emit q->sigRegistrationFail(account, code, text);
    }
    void sigSecureHandshakeRegistrationFail(int account, int code, QString text) override
    {
        emit q->sigSecureHandshakeRegistrationFail(account, code, text);
    }
    void sigIncomingCall(int line, QString caller, QString callee) override
    {
        emit q->sigIncomingCall(line, caller, callee);
    }
    void sigSipError(int line, int code, QString text) override { emit q->sigSipError(line, code, text); }
};

// `this` goes to the private object before the backend exists, so the event sink is fully built
// before createEngine() receives it.
VDKQtEngine::VDKQtEngine(const VDKLogConfig &logConfig, const VDK::EngineClock &clock, QObject *parent)
    : QObject(parent), d(std::make_unique<VDKQtEnginePrivate>(this))
{
    // Without a loaded module the engine is still constructed; only the backend is missing.
    if (DesklineMedia::Module *module = DesklineMedia::module())
        d->backend = module->createEngine(logConfig, d.get(), clock);
}

// After this reset the private object is destroyed by std::unique_ptr, so no backend remains to
// call its overrides.
VDKQtEngine::~VDKQtEngine()
{
    // Stops the engine thread while the events still have a receiver.
    d->backend.reset();
}

// The backend's result comes back as is. The setters keep no copy, and the backend is created only
// in the constructor, so values set while there is no backend are lost and never replayed.
int VDKQtEngine::setDefaultSipProxy(const QString &host, int port, int tlsPort)
{
    return d->backend ? d->backend->setDefaultSipProxy(host, port, tlsPort) : VDK::ErrModule;
}

int VDKQtEngine::setDefaultSipRegistrar(const QString &host, int port, int tlsPort)
{
    return d->backend ? d->backend->setDefaultSipRegistrar(host, port, tlsPort) : VDK::ErrModule;
}

int VDKQtEngine::setLocalNetworkAddress(const QString &address)
{
    return d->backend ? d->backend->setLocalNetworkAddress(address) : VDK::ErrModule;
}

int VDKQtEngine::setQosDefaultValues(int sipTos, int audioTos, int videoTos)
{
    return d->backend ? d->backend->setQosDefaultValues(sipTos, audioTos, videoTos) : VDK::ErrModule;
}

int VDKQtEngine::enableTlsUsage(bool on)
{
    return d->backend ? d->backend->enableTlsUsage(on) : VDK::ErrModule;
}

int VDKQtEngine::setDefaultSignalingTransportProtocol(int transport)
{
    return d->backend ? d->backend->setDefaultSignalingTransportProtocol(transport) : VDK::ErrModule;
}

int VDKQtEngine::setTlsCertificateDir(const QString &dir)
{
    return d->backend ? d->backend->setTlsCertificateDir(dir) : VDK::ErrModule;
}

int VDKQtEngine::setSipPort(int port)
{
    return d->backend ? d->backend->setSipPort(port) : VDK::ErrModule;
}

int VDKQtEngine::addSipAccount(const QString &authUser, const QString &password, const QString &user)
{
    return d->backend ? d->backend->addSipAccount(authUser, password, user) : VDK::ErrModule;
}

// The three missing-media settings are forwarded separately; this wrapper neither combines nor
// checks them.
int VDKQtEngine::setWarningThresholdForMissingMedia(int seconds)
{
    return d->backend ? d->backend->setWarningThresholdForMissingMedia(seconds) : VDK::ErrModule;
}

int VDKQtEngine::hangupWhenMediaMissingOverThreshold(bool on)
{
    return d->backend ? d->backend->hangupWhenMediaMissingOverThreshold(on) : VDK::ErrModule;
}

int VDKQtEngine::setMaxSecondsWithoutMedia(int seconds)
{
    return d->backend ? d->backend->setMaxSecondsWithoutMedia(seconds) : VDK::ErrModule;
}

int VDKQtEngine::setMaxUsableLines(int lines, int reserved)
{
    return d->backend ? d->backend->setMaxUsableLines(lines, reserved) : VDK::ErrModule;
}

// No call order is enforced around init() and shutdown(); both go straight through.
int VDKQtEngine::init()
{
    return d->backend ? d->backend->init() : VDK::ErrModule;
}

// shutdown() leaves the backend object in place; only the destructor releases it.
int VDKQtEngine::shutdown()
{
    return d->backend ? d->backend->shutdown() : VDK::ErrModule;
}

// Without a backend this is an empty string, not an error code, so an empty result does not tell
// the caller which case it is.
QString VDKQtEngine::getVersionInfo() const
{
    return d->backend ? d->backend->getVersionInfo() : QString();
}

int VDKQtEngine::disableSipMethod(const QString &method)
{
    return d->backend ? d->backend->disableSipMethod(method) : VDK::ErrModule;
}

int VDKQtEngine::enableSipDebug(bool on)
{
    return d->backend ? d->backend->enableSipDebug(on) : VDK::ErrModule;
}

int VDKQtEngine::setSipUserAgentString(const QString &userAgent)
{
    return d->backend ? d->backend->setSipUserAgentString(userAgent) : VDK::ErrModule;
}

// minMs and maxMs go through as given, with no check that the minimum is not above the maximum.
int VDKQtEngine::setLinesAudioJitterBufferSize(int minMs, int maxMs)
{
    return d->backend ? d->backend->setLinesAudioJitterBufferSize(minMs, maxMs) : VDK::ErrModule;
}

int VDKQtEngine::setDtmfDeliveryMode(VDK::DtmfDeliveryModeType mode)
{
    return d->backend ? d->backend->setDtmfDeliveryMode(mode) : VDK::ErrModule;
}

int VDKQtEngine::disableAudioCodec(const QString &codec)
{
    return d->backend ? d->backend->disableAudioCodec(codec) : VDK::ErrModule;
}

int VDKQtEngine::setAudioCodecPriority(const QStringList &codecs)
{
    return d->backend ? d->backend->setAudioCodecPriority(codecs) : VDK::ErrModule;
}

// The codec list is likewise empty when there is no backend.
QStringList VDKQtEngine::audioCodecPriority() const
{
    return d->backend ? d->backend->audioCodecPriority() : QStringList();
}

QString VDKQtEngine::getErrorMessage(int code) const
{
    // Handled before the backend check, so the message works without a module and carries the
    // module's load error. This code never reaches the backend, even when one exists.
    if (code == VDK::ErrModule)
        return QStringLiteral("Engine module not loaded: %1").arg(DesklineMedia::loadError());
    // Any other code gives an empty string when there is no backend.
    return d->backend ? d->backend->getErrorMessage(code) : QString();
}

int VDKQtEngine::setActiveSipAccount(int account)
{
    return d->backend ? d->backend->setActiveSipAccount(account) : VDK::ErrModule;
}

int VDKQtEngine::registerSipAccount(int account)
{
    return d->backend ? d->backend->registerSipAccount(account) : VDK::ErrModule;
}

int VDKQtEngine::unregisterSipAccount(int account)
{
    return d->backend ? d->backend->unregisterSipAccount(account) : VDK::ErrModule;
}

int VDKQtEngine::forgetSipRegistration(int account)
{
    return d->backend ? d->backend->forgetSipRegistration(account) : VDK::ErrModule;
}

// With no backend the device lists come back empty, which the caller cannot tell apart from an
// empty list.
QStringList VDKQtEngine::getAudioInputDeviceList() const
{
    return d->backend ? d->backend->getAudioInputDeviceList() : QStringList();
}

QStringList VDKQtEngine::getAudioOutputDeviceList() const
{
    return d->backend ? d->backend->getAudioOutputDeviceList() : QStringList();
}

int VDKQtEngine::getAudioInputDevice(const QString &name, int a, int b, int c)
{
    return d->backend ? d->backend->getAudioInputDevice(name, a, b, c) : VDK::ErrModule;
}

int VDKQtEngine::getAudioOutputDevice(const QString &name, int a, int b, int c)
{
    return d->backend ? d->backend->getAudioOutputDevice(name, a, b, c) : VDK::ErrModule;
}

int VDKQtEngine::getDefaultAudioInputDevice()
{
    return d->backend ? d->backend->getDefaultAudioInputDevice() : VDK::ErrModule;
}

int VDKQtEngine::getDefaultAudioOutputDevice()
{
    return d->backend ? d->backend->getDefaultAudioOutputDevice() : VDK::ErrModule;
}

int VDKQtEngine::getFileInputDevice(const QString &path, bool loop, int reserved)
{
    return d->backend ? d->backend->getFileInputDevice(path, loop, reserved) : VDK::ErrModule;
}

int VDKQtEngine::getDeviceVolumeLevel(int device) const
{
    // The error shares the return value with the 0..100 volume level.
    return d->backend ? d->backend->getDeviceVolumeLevel(device) : VDK::ErrModule;
}

int VDKQtEngine::setDeviceVolumeLevel(int device, int level)
{
    return d->backend ? d->backend->setDeviceVolumeLevel(device, level) : VDK::ErrModule;
}

int VDKQtEngine::enableDeviceMediaCaching(int device, int ms)
{
    return d->backend ? d->backend->enableDeviceMediaCaching(device, ms) : VDK::ErrModule;
}

int VDKQtEngine::enableEchoCancelBetweenDevices(int inputDevice, int outputDevice)
{
    return d->backend ? d->backend->enableEchoCancelBetweenDevices(inputDevice, outputDevice) : VDK::ErrModule;
}

int VDKQtEngine::enableDeviceEchoCancelLmsFilter(bool on, int device)
{
    return d->backend ? d->backend->enableDeviceEchoCancelLmsFilter(on, device) : VDK::ErrModule;
}

int VDKQtEngine::enableDeviceEchoSuppression(bool on, int device)
{
    return d->backend ? d->backend->enableDeviceEchoSuppression(on, device) : VDK::ErrModule;
}

int VDKQtEngine::setDeviceEchoSuppressionParameters(double lowerPercent, double upperPercent, int convergenceMs,
                                                    int divider, int device)
{
    return d->backend ? d->backend->setDeviceEchoSuppressionParameters(lowerPercent, upperPercent, convergenceMs,
                                                                       divider, device)
                      : VDK::ErrModule;
}

int VDKQtEngine::enableDoNotDisturb(bool on)
{
    return d->backend ? d->backend->enableDoNotDisturb(on) : VDK::ErrModule;
}

int VDKQtEngine::connectDevices(int inputDevice, int outputDevice)
{
    return d->backend ? d->backend->connectDevices(inputDevice, outputDevice) : VDK::ErrModule;
}

int VDKQtEngine::disconnectDevices(int inputDevice, int outputDevice)
{
    return d->backend ? d->backend->disconnectDevices(inputDevice, outputDevice) : VDK::ErrModule;
}

int VDKQtEngine::connectDeviceToLine(int inputDevice, int line)
{
    return d->backend ? d->backend->connectDeviceToLine(inputDevice, line) : VDK::ErrModule;
}

int VDKQtEngine::connectLineToDevice(int line, int outputDevice)
{
    return d->backend ? d->backend->connectLineToDevice(line, outputDevice) : VDK::ErrModule;
}

int VDKQtEngine::disconnectDeviceFromLine(int inputDevice, int line)
{
    return d->backend ? d->backend->disconnectDeviceFromLine(inputDevice, line) : VDK::ErrModule;
}

int VDKQtEngine::disconnectLineFromDevice(int line, int outputDevice)
{
    return d->backend ? d->backend->disconnectLineFromDevice(line, outputDevice) : VDK::ErrModule;
}

int VDKQtEngine::startAudioCall(const QString &sipAddress)
{
    return d->backend ? d->backend->startAudioCall(sipAddress) : VDK::ErrModule;
}

int VDKQtEngine::answerAudioCall(int line)
{
    return d->backend ? d->backend->answerAudioCall(line) : VDK::ErrModule;
}

int VDKQtEngine::refuseCall(int line)
{
    return d->backend ? d->backend->refuseCall(line) : VDK::ErrModule;
}

int VDKQtEngine::cancelUnansweredCall(int line)
{
    return d->backend ? d->backend->cancelUnansweredCall(line) : VDK::ErrModule;
}

int VDKQtEngine::abortCall(int line)
{
    return d->backend ? d->backend->abortCall(line) : VDK::ErrModule;
}

int VDKQtEngine::abortCallOfSession(int line, int session)
{
    return d->backend ? d->backend->abortCallOfSession(line, session) : VDK::ErrModule;
}

int VDKQtEngine::redirectEstablishedCallToSipAddress(int line, const QString &sipAddress)
{
    return d->backend ? d->backend->redirectEstablishedCallToSipAddress(line, sipAddress) : VDK::ErrModule;
}

int VDKQtEngine::redirectIncomingCallToSipAddress(int line, const QString &sipAddress)
{
    return d->backend ? d->backend->redirectIncomingCallToSipAddress(line, sipAddress) : VDK::ErrModule;
}

int VDKQtEngine::bridgeLinesRemotely(int line1, int line2)
{
    return d->backend ? d->backend->bridgeLinesRemotely(line1, line2) : VDK::ErrModule;
}

int VDKQtEngine::sendDtmf(int line, char digit, int durationMs)
{
    // `digit` and `durationMs` go through unchecked.
    return d->backend ? d->backend->sendDtmf(line, digit, durationMs) : VDK::ErrModule;
}

VDK::LineOnHoldStatusType VDKQtEngine::getLineOnHoldStatus(int line) const
{
    // The return type is the hold-status enum, so with no backend VDK::LineInactive stands in for
    // an error.
    return d->backend ? d->backend->getLineOnHoldStatus(line) : VDK::LineInactive;
}

int VDKQtEngine::setLineOnHoldStatus(int line, VDK::LineOnHoldStatusType status)
{
    return d->backend ? d->backend->setLineOnHoldStatus(line, status) : VDK::ErrModule;
}

int VDKQtEngine::pauseLineIncomingAudio(bool pause, int line)
{
    return d->backend ? d->backend->pauseLineIncomingAudio(pause, line) : VDK::ErrModule;
}

int VDKQtEngine::pauseLineOutgoingAudio(bool pause, int line)
{
    return d->backend ? d->backend->pauseLineOutgoingAudio(pause, line) : VDK::ErrModule;
}

int VDKQtEngine::setLineIncomingVolumeLevel(int line, int level)
{
    return d->backend ? d->backend->setLineIncomingVolumeLevel(line, level) : VDK::ErrModule;
}

int VDKQtEngine::getCallDuration(int line) const
{
    // VDK::ErrModule comes back in place of the seconds count.
    return d->backend ? d->backend->getCallDuration(line) : VDK::ErrModule;
}

double VDKQtEngine::getDevicePeakLevel(int device, int channelType, int *error) const
{
    // With a backend, writing `error` is left to it.
    if (d->backend)
        return d->backend->getDevicePeakLevel(device, channelType, error);
    // A null `error` is allowed; the caller then sees only the 0.0.
    if (error)
        *error = VDK::ErrModule;
    return 0.0;
}

int VDKQtEngine::getNumberOfFreeLines() const
{
    // The line counts also carry VDK::ErrModule when there is no backend.
    return d->backend ? d->backend->getNumberOfFreeLines() : VDK::ErrModule;
}

int VDKQtEngine::getNumberOfBusyLines() const
{
    return d->backend ? d->backend->getNumberOfBusyLines() : VDK::ErrModule;
}

QString VDKQtEngine::getLocalSipAddress(int transport) const
{
    // Here and in getLineMediaAddress() an empty string stands for no backend.
    return d->backend ? d->backend->getLocalSipAddress(transport) : QString();
}

QString VDKQtEngine::getLineMediaAddress(int line) const
{
    return d->backend ? d->backend->getLineMediaAddress(line) : QString();
}

int VDKQtEngine::getLineMediaStatistics(int line, quint64 *received, quint64 *dropped, quint64 *lost) const
{
    // The three counters are not written when there is no backend, so a caller must check the
    // result before reading them.
    return d->backend ? d->backend->getLineMediaStatistics(line, received, dropped, lost) : VDK::ErrModule;
}
