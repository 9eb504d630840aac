// Softphone status and audio controls of the main window: forwarders to the
// phone back-ends object, which is made here and reports back through the
// window's PhonesHost.
#include "mpgui.h"
#include "session/pbxsession.h"

#include "base/globallogger.h"
#include "directoryview/directorypanel.h"
#include "framework/promptservice.h"
#include "phone/phonebackends.h"
#include "phone/softphoneclock.h"
#include "settings/msettings.h"
#include "settings/msettingsstore.h"

// ---------------------------------------------------------------- registration

void MPGui::onSipAccountRegistered()
{
    // The success line is logged only when setSipRegistered(true) returns false; its return value
    // gates nothing else, so the widgets below are enabled either way.
    if (!phones->setSipRegistered(true))
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Account" << settingsStore->getConfig().sipUsername
                                << "has been successfully registered";
    lblAccountInfo->setText(tr("Telefono registrato"));
    btnStartAudioCall->setToolTip(tr("Avvia chiamata"));
    btnStartAudioCall->setAccessibleDescription(tr("Avvia chiamata"));
    btnStartAudioCall->setEnabled(true);
    edtCallerNumber->setEnabled(true);
    btnDnd->setEnabled(true);
    btnDnd->show();
    // Mail and conference buttons are enabled and shown only in softphone mode; in other modes
    // this handler leaves them as they are.
    if (appMode == MSETTINGS::AppModeSoftphone) {
        btnMail->setEnabled(true);
        btnMail->show();
        btnConference->setEnabled(true);
        btnConference->show();
        // Hidden with them when the registration was lost.
        if (directory)
            directory->showSendSmsButton();
    }
    // Runs after the registered state is stored in phones, so the tray icon is redrawn from the
    // new state.
    updateTrayIcon();
    edtCallerNumber->setFocus();
}

// The shared handler for a lost, refused-at-start or failed registration, reached from the three
// handlers below. It disables dialling until onSipAccountRegistered runs again.
void MPGui::onSipAccountNotRegistered()
{
    lblAccountInfo->setText(tr("Telefono non registrato"));
    // Unlike the registered case, the result of setSipRegistered is ignored here.
    phones->setSipRegistered(false);
    btnStartAudioCall->setToolTip(tr("Avvia chiamata - telefono non registrato"));
    btnStartAudioCall->setAccessibleDescription(tr("Avvia chiamata - telefono non registrato"));
    btnStartAudioCall->setEnabled(false);
    edtCallerNumber->setEnabled(false);
    // Called with true on every path into this handler.
    resetServiceButtons(true);
    updateTrayIcon();
}

void MPGui::onSipAccountUnregistered()
{
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Account" << settingsStore->getConfig().sipUsername
                            << "has been unregistered";
    onSipAccountNotRegistered();
}

void MPGui::onSipAccountRegistrationFailed()
{
    logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Account" << settingsStore->getConfig().sipUsername
                                << "registration failed";
    onSipAccountNotRegistered();
}

void MPGui::onSipAccountTlsRegistrationFailed()
{
    logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << "Account" << settingsStore->getConfig().sipUsername
                                << "registration failed";
    // The window is put into its unregistered state before the prompt is posted, so the disabled
    // controls are already in place when the message appears.
    onSipAccountNotRegistered();
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Critical;
    msg.title = QStringLiteral("TLS");
    msg.text = tr("La negoziazione TLS è fallita.\nControllare la presenza di un certificato valido.");
    // Only an Ok button, so the prompt asks nothing of the user and its answer is not read.
    msg.buttons = QMessageBox::Ok;
    // A report of the engine: shown once its delivery has returned.
    prompts().postMessage(this, msg);
}

// Why the registrar refused the registration (the engine's report, once for
// each reason): shown as the TLS failure is, once the delivery has returned.
void MPGui::onSipAccountRegistrationRefused(const QString &reason)
{
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << reason;
    PromptService::Message msg;
    msg.kind = PromptService::Kind::Critical;
    // Unlike the TLS case, the title is the window's own title text and the text is the
    // registrar's reason as given, untranslated.
    msg.title = windowTitleText;
    msg.text = reason;
    msg.buttons = QMessageBox::Ok;
    prompts().postMessage(this, msg);
}

// ---------------------------------------------------------------- engine reports

void MPGui::onMPengineError(int level, const QString &text)
{
    PromptService::Message msg;
    msg.text = text;
    msg.title = windowTitleText;
    msg.buttons = QMessageBox::Ok;
    // The level selects the log severity and the prompt kind. For example, level 3 with window
    // title "A" logs critical and shows "A - Errore" (the suffix translated). Any level other than
    // 1, 2 or 3 returns here with nothing logged or shown.
    switch (level) {
    case 1:
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << text;
        msg.kind = PromptService::Kind::Information;
        break;
    case 2:
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << text;
        msg.kind = PromptService::Kind::Warning;
        break;
    case 3:
        logLine(UNQL::LOG_CRITICAL) << Q_FUNC_INFO << text;
        msg.kind = PromptService::Kind::Critical;
        msg.title = windowTitleText + QStringLiteral(" - ") + tr("Errore");
        break;
    default:
        return;
    }
    // Reported by the engine, also from inside a delivery of the CTI library
    // that made or changed it (the identities): shown once that has returned.
    prompts().postMessage(this, msg);
}

void MPGui::onMPEngineWarning(const QString &text)
{
    // Engine warnings become a tray notice lasting 5000 ms rather than a modal prompt, and they
    // are not logged here.
    showNotice(text, QSystemTrayIcon::Warning, 5000);
}

// ---------------------------------------------------------------- headset

void MPGui::onPlantronicsHeadsetDetached(const QString &deviceName)
{
    // The device name is placed into the translated text. The notice lasts 4000 ms.
    showNotice(tr("%1 disconnessa").arg(deviceName), QSystemTrayIcon::Information, 4000);
}

// ---------------------------------------------------------------- the phone back-ends

class MPGui::PhonesHost : public PhoneBackends::Host
{
public:
    // Adapts the back-ends' Host interface to the window: each callback calls the window handler
    // of the same role. The back-ends report registration, DND, engine errors and headset changes
    // through this object.
    explicit PhonesHost(MPGui *window) : w(window) {}
    void dndStatusChanged(bool on) override { w->updateDndStatus(on); }
    void sipAccountRegistered() override { w->onSipAccountRegistered(); }
    void sipAccountUnregistered() override { w->onSipAccountUnregistered(); }
    void sipAccountRegistrationFailed() override { w->onSipAccountRegistrationFailed(); }
    void sipAccountTlsRegistrationFailed() override { w->onSipAccountTlsRegistrationFailed(); }
    void sipAccountRegistrationRefused(const QString &reason) override { w->onSipAccountRegistrationRefused(reason); }
    void engineError(int level, const QString &text) override { w->onMPengineError(level, text); }
    void engineWarning(const QString &text) override { w->onMPEngineWarning(text); }
    void headsetDetached(const QString &deviceName) override { w->onPlantronicsHeadsetDetached(deviceName); }

private:
    // Not owned. The window owns this host through phonesHost, so the pointer stays valid while
    // the host exists.
    MPGui *w;
};

// Defined out of line, where PhonesHost is a complete type, so the delete runs its full
// destructor.
void MPGui::PhonesHostDeleter::operator()(PhonesHost *host) const
{
    delete host;
}

// Reads trayIcon and the icons at call time, so the tray icon and the icon set must already be
// made. Otherwise PhoneBackends receives whatever those members hold then.
void MPGui::createPhoneBackends()
{
    PhoneBackends::Widgets widgets;
    widgets.window = this;
    widgets.btnDnd = btnDnd;
    widgets.lblAccountInfo = lblAccountInfo;
    widgets.hsldInputAudio = hsldInputAudio;
    widgets.hsldOutputAudio = hsldOutputAudio;
    widgets.btnInputAudio = btnInputAudio;
    widgets.btnOutputAudio = btnOutputAudio;
    widgets.trayIcon = trayIcon;
    widgets.micOn = icons.inputAudioIcon;
    widgets.micOff = icons.inputAudioOffIcon;
    widgets.speakerOn = icons.outputAudioIcon;
    widgets.speakerOff = icons.outputAudioOffIcon;
    // The host is created before PhoneBackends because the back-ends receive it by reference.
    phonesHost.reset(new PhonesHost(this));
    phones = new PhoneBackends(widgets, appMode, *ctiLib, session->serviceCodes(), *session, *settingsStore,
                               *phonesHost, prompts(), SoftphoneClock::instance(), this);
    // The levels last saved, shown once the volume sliders are.
    int inputVolume = 50;
    // Each level starts at 50 and keeps that value if getAudioVolumes does not write it.
    int outputVolume = 50;
    settingsStore->getAudioVolumes(inputVolume, outputVolume);
    phones->setVolumes(inputVolume, outputVolume);
}
