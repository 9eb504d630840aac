/*
 * Manages the two ways this program reaches a telephone, the desk-phone driver (PhoneApi) and the
 * softphone engine (MPEngine), plus the window's microphone and speaker controls. Session start
 * records the PBX capabilities, and session end drops the desk-phone driver and the softphone's
 * registration. For the desk phone, updatePhoneApi picks the selected SIP identity and
 * updatePhoneInfo recognises the phone and asks the CTI library for authorisation. When that
 * authorisation arrives, onPApiAuthorized reruns the same path, which builds the driver and
 * announces it through deskPhoneReady. For the softphone, initOrUpdatePhoneEngine either updates
 * the running engine in place or replaces it; a password change made during calls waits in
 * pendingIdentity until the last line ends. The audio slots share the mute flags and the kept
 * levels inputVolume and outputVolume, which a mute saves and an unmute restores.
 */
#include "phonebackends.h"

#include "mpaccount.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "mpengine.h"
#include "phoneapi.h"
#include "session/pbxsession.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLabel>
#include <QSystemTrayIcon>

// Each form widget is optional: its signal is connected only when its pointer is set, and every
// later use of a widget checks the pointer the same way.
PhoneBackends::PhoneBackends(const Widgets &widgets, MSETTINGS::AppMode mode, CtiLib &cti,
                             const ServicesDialCodesMap &codes, PbxSession &session, MSettingsStore &store,
                             Host &windowHost, PromptService &promptService, const VDK::EngineClock &clock,
                             QObject *parent)
    : QObject(parent), w(widgets), appMode(mode), ctiLib(cti), settings(store), serviceCodes(codes), host(windowHost),
      prompts(promptService), engineClock(clock)
{
    setObjectName(QStringLiteral("phoneBackends"));
    connect(&session, &PbxSession::started, this, &PhoneBackends::onSessionStarted);
    connect(&session, &PbxSession::ended, this, &PhoneBackends::onSessionEnded);
    connect(&cti, &CtiLib::sigPhoneApiAutorized, this, &PhoneBackends::onPApiAuthorized);
    // The audio controls of the form.
    if (w.hsldInputAudio)
        connect(w.hsldInputAudio, &QAbstractSlider::valueChanged, this, &PhoneBackends::setInputAudioValue);
    if (w.hsldOutputAudio)
        connect(w.hsldOutputAudio, &QAbstractSlider::valueChanged, this, &PhoneBackends::setOutputAudioValue);
    if (w.btnInputAudio)
        connect(w.btnInputAudio, &QAbstractButton::clicked, this, &PhoneBackends::toggleMuteInputAudio);
    if (w.btnOutputAudio)
        connect(w.btnOutputAudio, &QAbstractButton::clicked, this, &PhoneBackends::toggleMuteOutputAudio);
}

namespace
{
// The engine's audio controls as the window drives them.
class EngineAudio : public SoftphoneAudio
{
public:
    // Forwards to an engine it does not own, so releasePhoneEngine drops the adapter before it
    // gives up the engine.
    explicit EngineAudio(MPEngine *e) : engine(e) {}
    void muteInputAudio(bool mute) override { engine->muteInputAudio(mute); }
    void setInputAudioValue(int value) override { engine->setInputAudioValue(value); }
    void setOutputAudioValue(int value) override { engine->setOutputAudioValue(value); }

private:
    MPEngine *engine;
};
} // namespace

// Deleted directly rather than deferred, because no later event-loop turn follows destruction.
PhoneBackends::~PhoneBackends()
{
    // A driver released with deferred deletion that no event loop deleted.
    delete phoneApi.data();
    // The engine's signals are cut before shutdown, so reports made during shutdown reach no slot
    // of this object while it is being destroyed.
    if (phoneEngine) {
        phoneEngine->disconnect();
        phoneEngine->shutdown();
        delete phoneEngine;
        phoneEngine = nullptr;
    }
}

// Stores the levels only; they reach an engine after its init succeeds, and only for devices that
// are not Plantronics.
void PhoneBackends::setVolumes(int input, int output)
{
    inputVolume = input;
    outputVolume = output;
}

void PhoneBackends::onSessionStarted(const SessionRules::SessionStart &start)
{
    // Read by displayPhoneApiAvailability to pick the driver's DTMF pacing.
    capabilities = start.capabilities;
    accountPromptSuppressed = false;
    identitiesReceived = false;
}

void PhoneBackends::onSessionEnded()
{
    // With this cleared, the next initOrUpdatePhoneEngine for the same account calls
    // registerSipAccount again.
    sipRegistered = false;
    // The PBX may come back having forgotten the softphone's registration:
    // the next session registers afresh.
    if (phoneEngine)
        phoneEngine->forgetRegistration();
    // Without the PBX the desk phone cannot be driven: its lines end with the
    // session and the next log-in asks for the authorisation again.
    if (phoneApi || phoneApiAuthorized)
        resetPhoneApi();
}

// ---------------------------------------------------------------- desk phone

void PhoneBackends::updatePhoneApi()
{
    // With no account selected there is no phone to drive.
    if (settings.getSelectedAccount().isEmpty()) {
        resetPhoneApi();
        return;
    }
    const QString selected = settings.getSelectedAccount();
    const IdentityList identities = settings.getAccountList();
    // Only the first identity that has the selected identifier, type SIP (compared
    // case-insensitively) and a SIP username is used. A phone counts as recognised only if its
    // user agent contains the vendor name; otherwise empty details are passed, which drops any
    // driver. If no identity matches, updatePhoneInfo is not called at all.
    for (const IdentityEntry &id : identities) {
        if (id.identifier != selected || id.type.toUpper() != QLatin1String("SIP") || id.sipUsername.isEmpty())
            continue;
        if (!id.phoneVendor.isEmpty() && id.phoneUserAgent.contains(id.phoneVendor, Qt::CaseInsensitive))
            updatePhoneInfo(id.phoneUserAgent, QStringLiteral("%1 %2").arg(id.phoneVendor, id.phoneModel), id.phoneIp);
        else
            updatePhoneInfo(QString(), QString(), QString());
        break;
    }
    // Runs in every case, so the DnD button and the label follow the state left above.
    displayPhoneApiAvailability();
}

void PhoneBackends::updatePhoneInfo(const QString &userAgent, const QString &phoneNameIn, const QString &phoneIpIn)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "useragent:" << userAgent << "phoneName:" << phoneNameIn
                            << "phoneIP:" << phoneIpIn;
    // Outside desk-phone mode nothing is recognised or built.
    if (appMode != MSETTINGS::AppModeDeskPhone)
        return;

    const int previousBrand = phoneBrand;
    QString phoneName = phoneNameIn;
    QString phoneIp = phoneIpIn;
    // The recognition supplies the brand and firmware, and may supply a name that replaces the
    // vendor-and-model one passed in.
    const DeskPhone::Recognition found = DeskPhone::recognise(userAgent);
    QString firmware = found.firmware;
    int brand = found.brand;
    if (!found.phoneName.isEmpty())
        phoneName = found.phoneName;

    // Shown once until resetPhoneApi clears firmwareWarningShown.
    if (found.firmwareTooOld && !firmwareWarningShown) {
        PromptService::Message msg;
        msg.kind = PromptService::Kind::Warning;
        msg.title = tr("Modalità telefono fisso");
        msg.text = tr("Il telefono %1 associato a questa identità ha un firmware la cui versione non consente "
                      "l'uso delle API specifiche. \nE' necessario che il telefono abbia una versione firmware "
                      "superiore o uguale alla 8.7.3.\nFino ad allora il telefono non può essere comandato in "
                      "modalità telefono fisso.")
                       .arg(phoneName);
        msg.buttons = QMessageBox::Ok;
        firmwareWarningShown = true;
        // Reached from the CTI library's deliveries (the identities, the
        // authorisation): shown once they have returned.
        prompts.postMessage(w.window, msg);
    }

    // On the first pass the phone is unusable until the authorisation arrives. The DnD query only
    // sends the request, so usable stays false and the details are cleared below.
    // onPApiAuthorized(true) then sets phoneApiAuthorized and reruns updatePhoneApi, which gets
    // past this check.
    bool usable = brand != 0 && !phoneName.isEmpty();
    if (usable && !phoneApiAuthorized) {
        // The authorisation request; the answer arrives through onPApiAuthorized.
        ctiLib.phoneCommandGetDndStatus();
        usable = phoneApiAuthorized;
    }
    // Cleared details hide the account label and keep the driver from being built.
    if (!usable) {
        phoneName.clear();
        firmware.clear();
        phoneIp.clear();
        brand = 0;
    }

    // resetPhoneApi also clears phoneApiAuthorized, so after a change of brand the check below
    // returns and a new authorisation is needed before a driver exists again.
    if (phoneApi && (brand == 0 || brand != previousBrand))
        resetPhoneApi();

    // Written after any reset, because resetPhoneApi clears these same fields.
    phoneBrand = brand;
    associatedPhoneName = phoneName;
    associatedPhoneIp = phoneIp;

    // At most one driver exists, and it is built only while an authorised, recognised phone is
    // known.
    if (brand == 0 || phoneApi || !phoneApiAuthorized)
        return;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "PhoneAPI initialization for brand" << brand << "...";
    // The driver has no parent: resetPhoneApi or the destructor deletes it.
    PhoneApi *api =
        new PhoneApi(ctiLib, ctiLib.getUserExtension(), settings.getMAddress(), firmware, brand, serviceCodes);
    phoneApi = api;
    // The driver's call reports are connected by call handling (deskPhoneReady).
    connect(api, &PhoneApi::sigDndStatusChanged, this, [this](bool on) { host.dndStatusChanged(on); });
    // Emitted after the DnD connection, so receivers get a driver whose DnD reports already reach
    // the host.
    emit deskPhoneReady(api);
}

QString PhoneBackends::sipAccountUser() const
{
    // Empty when there is no engine or the engine has no account.
    const MPAccount *account = phoneEngine ? phoneEngine->getAccount() : nullptr;
    return account ? account->m_sipUser : QString();
}

void PhoneBackends::onPApiAuthorized(bool authorized)
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "PApi authorized:" << (authorized ? "YES" : "NO");
    // Authorisation only matters in desk-phone mode; elsewhere it is logged and ignored.
    if (appMode != MSETTINGS::AppModeDeskPhone) {
        logLine(UNQL::LOG_FATAL) << Q_FUNC_INFO << "Got PApi notification while not running in MPRO mode!";
        return;
    }
    // A refusal drops any driver and clears the authorisation, then tells the user through a
    // five-second tray message.
    if (!authorized) {
        resetPhoneApi();
        prompts.showTrayMessage(w.trayIcon, MSETTINGS::getLongApplicationName(),
                                tr("Errore di autenticazione sul telefono associato.\nContatta "
                                   "l'amministratore del PBX."),
                                QSystemTrayIcon::Information, 5000);
        return;
    }
    phoneApiAuthorized = true;
    // Reruns the recognition, which now builds the driver because the flag is set.
    updatePhoneApi();
}

void PhoneBackends::resetPhoneApi()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "PhoneAPI deinitialization...";
    // All of the driver's signals are cut first, so nothing it emits while winding down reaches a
    // receiver. setDisconnected makes it stop using the CTI library before its deferred deletion.
    if (PhoneApi *api = phoneApi.data()) {
        api->disconnect();
        api->setDisconnected();
        api->deleteLater();
    }
    phoneApi = nullptr;
    // Clearing the authorisation makes the next recognition ask the phone again, and clearing the
    // warning flag lets the firmware warning show again.
    phoneApiAuthorized = false;
    firmwareWarningShown = false;
    associatedPhoneIp.clear();
    associatedPhoneName.clear();
    phoneBrand = 0;
    displayPhoneApiAvailability();
}

void PhoneBackends::displayPhoneApiAvailability()
{
    if (appMode != MSETTINGS::AppModeDeskPhone)
        return;
    // Without a driver, the DnD button is disabled and hidden.
    if (!phoneApi) {
        if (w.btnDnd) {
            w.btnDnd->setEnabled(false);
            w.btnDnd->hide();
        }
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Phone API is NOT available for" << associatedPhoneName;
    } else {
        // A PBX that has the CapDtmfString capability gets one whole DTMF string per queue step;
        // any other gets one character per step.
        phoneApi->m_dtmfOneCharPerStep = !(capabilities & DeskPhone::CapDtmfString);
        if (w.btnDnd) {
            w.btnDnd->setEnabled(true);
            w.btnDnd->show();
        }
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Phone API available for" << associatedPhoneName;
    }
    if (w.lblAccountInfo) {
        w.lblAccountInfo->setText(tr("Tel. associato: %1").arg(associatedPhoneName));
        // The text is always updated, but the label shows only while a driver exists and a phone
        // name is known.
        w.lblAccountInfo->setVisible(phoneApi && !associatedPhoneName.isEmpty());
    }
}

// ---------------------------------------------------------------- softphone

void PhoneBackends::releasePhoneEngine()
{
    // A deferred identity belongs to the engine being released, so it goes with it.
    pendingIdentity.reset();
    if (!phoneEngine)
        return;
    // The adapter holds a raw pointer to the engine, so it goes first.
    engineAudio.reset();
    MPEngine *old = phoneEngine;
    phoneEngine = nullptr;
    old->disconnect();
    old->shutdown();
    // phoneEngine is cleared before shutdown, and deletion waits for a later event-loop turn.
    old->deleteLater();
}

void PhoneBackends::initOrUpdatePhoneEngine(const IdentityEntry &identity, const QString &registrarAddress)
{
    // The identity now in force replaces one that waited for the calls to end.
    pendingIdentity.reset();
    // This runs whether the engine is kept, replaced or not touched at all.
    settings.updateDisplayedCodecs(identity.codecList);
    if (phoneEngine) {
        // An engine that is shutting down is neither updated nor replaced.
        if (phoneEngine->isShutdownInProgress()) {
            logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO
                                        << "MPEngine shutdown is in progress, abort engine re-initialization to "
                                           "avoid crash...";
            return;
        }
        const MctiConfig &current = phoneEngine->configuration();
        // Same account means the same SIP username and a registrar address that is given and
        // equal.
        const bool sameAccount = current.sipUsername == identity.sipUsername && current.sipRegistrarAddress.given &&
                                 current.sipRegistrarAddress.value == registrarAddress;
        // A new password for the same account needs an engine of its own; a
        // call in progress keeps the old one until the calls have ended.
        const bool newPassword = current.sipPassword != identity.sipPassword;
        // Example: same account, new password, one call up. The identity is kept for later, and
        // the branch below still updates the codecs and DTMF mode of the old engine. Once the
        // calls end, applyPendingIdentity reruns this with no calls, so the engine is rebuilt.
        if (sameAccount && newPassword && phoneEngine->hasCalls()) {
            logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "SIP password changed during a call: used once the calls end";
            pendingIdentity = PendingIdentity{identity, registrarAddress};
        }
        // Kept in place when the password is unchanged, or when calls must finish first; a
        // different account is always rebuilt, even during calls.
        if (sameAccount && (!newPassword || phoneEngine->hasCalls())) {
            phoneEngine->updateCodecsOrder(identity.codecList);
            phoneEngine->updateDtmfMode(identity.dtmfMode);
            if (!sipRegistered)
                phoneEngine->registerSipAccount();
            if (current.sipTos.value == identity.sipTos && current.audioTos.value == identity.audioTos)
                return;
            if (w.trayIcon && w.trayIcon->isVisible() && !pbxSettingsNoticeShown) {
                prompts.showTrayMessage(w.trayIcon, MSETTINGS::getLongApplicationName(),
                                        tr("Le impostazioni della centrale sono cambiate. Per usarle "
                                           "disconnettersi e riconnettersi."),
                                        QSystemTrayIcon::Information, 4000);
                pbxSettingsNoticeShown = true;
            }
            return;
        }
        releasePhoneEngine();
    }
    // A rebuilt engine takes the new settings, so the notice may show again later.
    pbxSettingsNoticeShown = false;

    settings.setMPhoneSipAccount(ctiLib.getUserExtension(), identity.sipUsername, identity.sipPassword);
    MctiConfig config = settings.getConfig();
    // A TOS value already in the settings wins; the identity's value is used only when the setting
    // is 0.
    if (config.sipTos.value == 0)
        config.sipTos.set(identity.sipTos);
    if (config.audioTos.value == 0)
        config.audioTos.set(identity.audioTos);
    config.dtmfMode = identity.dtmfMode;
    config.codecsOrder = identity.codecList;

    auto *engine = new MPEngine(serviceCodes, config, engineClock);
    // An engine that failed to start is discarded and never stored, so phoneEngine stays null.
    if (!engine->isStarted()) {
        const QString failure = engine->startFailure();
        engine->disconnect();
        engine->shutdown();
        engine->deleteLater();
        // The engine reported its failure while it was being built, before
        // anything could hear it: show its report now.
        host.engineError(3, failure);
        return;
    }
    // Stored before the connections and phoneEngineReady, so slots reached from here see the new
    // engine.
    phoneEngine = engine;
    engineAudio.reset(new EngineAudio(engine));

    // The window's status and headset reports; the levels and the headset's
    // mute come back to this object. The call reports and hold confirmations
    // are connected by call handling (phoneEngineReady).
    connect(engine, &MPEngine::sigRegistrationOk, this, [this] { host.sipAccountRegistered(); });
    connect(engine, &MPEngine::sigUnregistrationOk, this, [this] { host.sipAccountUnregistered(); });
    connect(engine, &MPEngine::sigRegistrationFail, this, [this] { host.sipAccountRegistrationFailed(); });
    connect(engine, &MPEngine::sigRegistrationTlsFail, this, [this] { host.sipAccountTlsRegistrationFailed(); });
    connect(engine, &MPEngine::sigRegistrationRefused, this,
            [this](const QString &reason) { host.sipAccountRegistrationRefused(reason); });
    connect(engine, &MPEngine::sigError, this,
            [this](int level, const QString &text) { host.engineError(level, text); });
    connect(engine, &MPEngine::sigNotify, this, [this](const QString &text) { host.engineWarning(text); });
    connect(engine, &MPEngine::sigPlantronicsHeadsetDetached, this,
            [this](const QString &deviceName) { host.headsetDetached(deviceName); });
    // Device level changes come back through the same slots as the sliders, so the sliders and
    // kept levels follow the hardware, and the headset's mute goes through setMuteInputAudio.
    connect(engine, &MPEngine::sigUpdatedOutputDevVolume, this, &PhoneBackends::setOutputAudioValue);
    connect(engine, &MPEngine::sigUpdatedInputDevVolume, this, &PhoneBackends::setInputAudioValue);
    connect(engine, &MPEngine::sigPlantronicsMuteChanged, this, &PhoneBackends::setMuteInputAudio);
    // Any of the three line-ending reports may let a deferred identity take effect.
    connect(engine, &MPEngine::sigCallTerminated, this, &PhoneBackends::onEngineLineEnded);
    connect(engine, &MPEngine::sigCallCanceled, this, &PhoneBackends::onEngineLineEnded);
    connect(engine, &MPEngine::sigSipErrorReceived, this, &PhoneBackends::onEngineLineEnded);
    // Emitted before init, so call handling is connected before anything init starts.
    emit phoneEngineReady(engine);

    // If init fails, the account is unregistered and the stored levels and device lists are not
    // applied.
    if (!engine->init()) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO
                                << "Velora CTI initialization failed, requesting unregister of SIP account.";
        engine->unregisterSipAccount();
        return;
    }
    // Plantronics devices keep their own level, and their level reports come back through the
    // connections above.
    if (!engine->isInputDevicePlantronics())
        setInputAudioValue(inputVolume);
    if (!engine->isOutputDevicePlantronics())
        setOutputAudioValue(outputVolume);
    settings.populateAudioDevices(engine->getAudioInputDeviceList(), engine->getAudioOutputDeviceList());
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Velora CTI initialization completed.";
}

// The queued call runs only after the current signal has reached every receiver, including call
// handling's.
void PhoneBackends::onEngineLineEnded()
{
    // After the call handling has closed the line: the engine may be made
    // again then.
    if (pendingIdentity)
        QMetaObject::invokeMethod(this, &PhoneBackends::applyPendingIdentity, Qt::QueuedConnection);
}

void PhoneBackends::applyPendingIdentity()
{
    // Every condition is checked again. Example: with two calls up, the first ending still leaves
    // hasCalls true, so the identity waits for the second.
    if (!pendingIdentity || !phoneEngine || phoneEngine->hasCalls())
        return;
    // Copied because initOrUpdatePhoneEngine resets pendingIdentity as its first step.
    const PendingIdentity next = *pendingIdentity;
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "The calls have ended: the new SIP password is used";
    initOrUpdatePhoneEngine(next.identity, next.registrarAddress);
}

// ---------------------------------------------------------------- audio levels

void PhoneBackends::setInputAudioValue(int value)
{
    // The icon follows the level itself, so a level of 0 shows the microphone as off.
    if (w.btnInputAudio)
        w.btnInputAudio->setIcon(value > 0 ? w.micOn : w.micOff);
    // A level above 0 unmutes and is kept; 0 while muted is the slider
    // following the mute and leaves the kept level alone.
    SoftphoneAudio *audio = softphoneAudio();
    // Example: muted with a kept level of 60, the slider is set to 0; inputMuted stays true and
    // inputVolume stays 60. Dragging to 40 then unmutes the engine, clears the flag and keeps 40.
    if (value > 0) {
        inputMuted = false;
        if (audio)
            audio->muteInputAudio(false);
    }
    if (!inputMuted)
        inputVolume = value;
    if (w.hsldInputAudio) {
        // Setting the slider re-enters through its value signal with the same
        // value; the state above is already settled then.
        w.hsldInputAudio->setValue(value);
        w.hsldInputAudio->setToolTip(QStringLiteral("%1%").arg(value));
    }
    if (audio)
        audio->setInputAudioValue(value);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Mic Volume Level:" << value;
}

void PhoneBackends::setOutputAudioValue(int value)
{
    if (w.btnOutputAudio)
        w.btnOutputAudio->setIcon(value > 0 ? w.speakerOn : w.speakerOff);
    // Output has no separate mute in the engine: being muted is just a level of 0, and only a
    // level above 0 clears the flag.
    if (value > 0)
        outputMuted = false;
    if (!outputMuted)
        outputVolume = value;
    if (w.hsldOutputAudio) {
        w.hsldOutputAudio->setValue(value);
        w.hsldOutputAudio->setToolTip(QStringLiteral("%1%").arg(value));
    }
    if (SoftphoneAudio *audio = softphoneAudio())
        audio->setOutputAudioValue(value);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Speaker Volume Level:" << value;
}

void PhoneBackends::onAudioDevicesChange()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO;
    // Only the softphone has audio devices to switch.
    if (!phoneEngine)
        return;
    phoneEngine->changeAudioDevices(settings.getConfig());
    // The new devices get the levels the sliders show.
    if (w.hsldOutputAudio)
        setOutputAudioValue(w.hsldOutputAudio->value());
    if (w.hsldInputAudio)
        setInputAudioValue(w.hsldInputAudio->value());
}

void PhoneBackends::setMuteInputAudio(bool mute)
{
    SoftphoneAudio *audio = softphoneAudio();
    // Applies only in softphone mode with an engine, and a repeat of the current state is ignored,
    // including the headset repeating its own mute.
    if (appMode != MSETTINGS::AppModeSoftphone || !audio || mute == inputMuted)
        return;
    // Set before the slider is moved, so the slider's re-entry into setInputAudioValue with 0
    // finds the flag set and leaves the saved level alone.
    inputMuted = mute;
    audio->muteInputAudio(mute);
    if (mute) {
        // Saves the slider's level so that unmuting can restore it.
        if (w.hsldInputAudio)
            inputVolume = w.hsldInputAudio->value();
        audio->setInputAudioValue(0);
        if (w.hsldInputAudio)
            w.hsldInputAudio->setValue(0);
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Mic Mute Enabled.";
    } else {
        audio->setInputAudioValue(inputVolume);
        if (w.hsldInputAudio)
            w.hsldInputAudio->setValue(inputVolume);
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Mic Mute Disabled.";
    }
}

void PhoneBackends::setMuteOutputAudio(bool mute)
{
    SoftphoneAudio *audio = softphoneAudio();
    if (appMode != MSETTINGS::AppModeSoftphone || !audio || mute == outputMuted)
        return;
    // Set before the slider moves, for the same re-entry reason as the microphone: a 0 arriving
    // while muted leaves outputVolume as it is.
    outputMuted = mute;
    if (mute) {
        if (w.hsldOutputAudio)
            outputVolume = w.hsldOutputAudio->value();
        audio->setOutputAudioValue(0);
        if (w.hsldOutputAudio)
            w.hsldOutputAudio->setValue(0);
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Speaker Mute Enabled.";
    } else {
        audio->setOutputAudioValue(outputVolume);
        if (w.hsldOutputAudio)
            w.hsldOutputAudio->setValue(outputVolume);
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Speaker Mute Disabled.";
    }
}
