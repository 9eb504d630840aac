/*
 * Carries out the call controller's CallPort requests for the main window. send() picks the target
 * from the command's route: the softphone engine or the desk-phone driver, looked up in CallPhones
 * at every call, or the CTI client only while it is connected. Each sendTo method maps the command
 * kind to the one call that target offers and returns false for the kinds it has none for.
 * Questions, prompts and warnings go through the prompt service, titled from the window or
 * application name. Park notices from the CTI library and engine error codes become a notice and a
 * critical message.
 */
#include "callcontrol.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "phone/callphones.h"
#include "phone/mpengine.h"
#include "phone/phoneapi.h"
#include "settings/msettingsstore.h"
#include "widgets/customlineedit.h"

#include <QAbstractButton>
#include <QDebug>
#include <QToolTip>

using CallControlRules::Route;

namespace
{
// Used only for the log line of a parked call; the notice shown to the user keeps the party
// unmasked.
QString masked(const QString &number)
{
    return CtiLib::numAnonymizer(number);
}
} // namespace

CallControl::CallControl(const Widgets &widgets, MSETTINGS::AppMode mode, CtiLib &cti, const CallPhones &phoneBackends,
                         const MSettingsStore &settingsStore, Host &windowHost, QObject *parent)
    : QObject(parent), ui(widgets), appMode(mode), ctiClient(cti), phones(phoneBackends), settings(settingsStore),
      host(windowHost)
{
    setObjectName(QStringLiteral("callControl"));
    // Park notices come straight from the CTI library, whatever back-end is in use.
    connect(&cti, &CtiLib::sigNewParkCall, this, &CallControl::recvdParkCallNotify);
    // Each lambda captures its own button, so onNumPadClicked learns which key was pressed without
    // needing sender().
    for (QAbstractButton *key : ui.keypad)
        connect(key, &QAbstractButton::clicked, this, [this, key] { onNumPadClicked(key); });
    // What is typed after a click on a key goes on in the number field (and
    // in a call to the far end, as the keys' digits do).
    if (ui.edtCallerNumber)
        ui.edtCallerNumber->keepTypingAfterClicksOn(ui.keypad);
}

CallControl::~CallControl() = default;

void CallControl::onNumPadClicked(QObject *button)
{
    // Anything that is not a button is ignored, and so is a click when the window has no number
    // field.
    auto *b = qobject_cast<QAbstractButton *>(button);
    if (b && ui.edtCallerNumber)
        ui.edtCallerNumber->insertNum(b->text());
}

// ---------------------------------------------------------------- back-ends

CallControlRules::Backends CallControl::backends() const
{
    // A snapshot taken at the time of the call: whether each back-end exists right now, along with
    // the fixed mode. The routing rules decide from it.
    CallControlRules::Backends b;
    b.mode = appMode;
    b.deskPhone = phones.deskPhone() != nullptr;
    b.engine = phones.engine() != nullptr;
    return b;
}

bool CallControl::ctiConnected() const
{
    return ctiClient.isConnected();
}

// A missing back-end or a disconnected CTI client gives false without trying anything, so the
// caller can tell that the command was not sent.
bool CallControl::send(const CallCommand &c)
{
    switch (c.route) {
    case Route::Engine:
        if (MPEngine *e = phones.engine())
            return sendToEngine(e, c);
        return false;
    case Route::DeskPhone:
        if (PhoneApi *p = phones.deskPhone())
            return sendToDeskPhone(p, c);
        return false;
    case Route::Cti:
        // The && skips sendToCti entirely when the client is disconnected.
        return ctiClient.isConnected() && sendToCti(c);
    case Route::None:
        break;
    }
    return false;
}

bool CallControl::sendToEngine(MPEngine *e, const CallCommand &c)
{
    // The engine's calls take an int line; the command carries a qint64.
    const int line = int(c.line);
    switch (c.kind) {
    // Refusing a ringing call and ending an established one are the same hangup for the engine.
    case CallCommand::Hangup:
    case CallCommand::Refuse:
        return e->hangupAudioCall(line);
    case CallCommand::Answer:
        return e->answerAudioCall(line);
    case CallCommand::StopRinging:
        // No result comes back from the engine here, so true only means the request was passed on;
        // the same holds for the query and release commands below.
        e->stopRinging(line);
        return true;
    case CallCommand::Park:
        return e->parkCall(line);
    case CallCommand::Hold:
        // holdCall's flag is false to put the line on hold and true to take it back, as Retrieve
        // shows.
        return e->holdCall(line, false);
    case CallCommand::Retrieve:
        return e->holdCall(line, true);
    case CallCommand::Record:
        return e->recordCall(line);
    case CallCommand::Dtmf:
        qDebug() << "calling vdk dtmf w char:" << c.number;
        // The whole number string is sent as a single element of the sequence. A negative result
        // counts as failure, and zero or more counts as success.
        return e->processDtmfSequence(line, QStringList{c.number}) >= 0;
    case CallCommand::BlindTransfer:
        return e->transferEstablishedCall(line, c.number);
    case CallCommand::Redirect:
        return e->transferIncomingCall(line, c.number);
    case CallCommand::FastTransfer:
        return e->fastTransferCall(line);
    case CallCommand::Dial:
        return e->startAudioCall(c.number);
    case CallCommand::Join:
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Bridging remote legs of calls on lines:" << c.line << "-" << c.other;
        return e->bridgeLinesRemotely(line, int(c.other));
    case CallCommand::BusyTone:
        // The other tone is stopped first, so that at most one of the two plays.
        e->stopCongestionTone();
        return e->startBusyTone();
    case CallCommand::CongestionTone:
        e->stopBusyTone();
        return e->startCongestionTone();
    case CallCommand::QueryDuration:
        e->requestCallDuration(line);
        return true;
    case CallCommand::QueryPeakLevel:
        e->requestOutgoingPeakLevel(line);
        return true;
    case CallCommand::Release:
        e->releaseLine(line);
        return true;
    // Commands the engine has no call for fall through to false.
    case CallCommand::InitAttended:
    case CallCommand::CompleteTransfer:
    case CallCommand::SecondCall:
    case CallCommand::ClickToCall:
    case CallCommand::FollowParty:
        break;
    }
    return false;
}

bool CallControl::sendToDeskPhone(PhoneApi *p, const CallCommand &c)
{
    switch (c.kind) {
    case CallCommand::Hangup:
    case CallCommand::Refuse:
        // Unlike the engine, the desk-phone driver takes the qint64 line as it is.
        return p->hangupCall(c.line);
    case CallCommand::Answer:
        return p->answerCall(c.line);
    case CallCommand::Park:
        return p->parkCall(c.line);
    case CallCommand::Hold:
        return p->putCallOnHold(c.line);
    case CallCommand::Retrieve:
        return p->retrieveCall(c.line);
    case CallCommand::Record:
        return p->recordCall(c.line);
    case CallCommand::Dtmf:
        // Its result is not checked, so a Dtmf on the desk phone always reports success.
        p->processDtmfSequence(c.line, QStringList{c.number});
        return true;
    case CallCommand::InitAttended:
        return p->initAttendedTransfer(c.line);
    case CallCommand::BlindTransfer:
        return p->unattendedTransfer(c.number, c.line);
    case CallCommand::CompleteTransfer:
        return p->completeTransfer(c.line, c.other);
    case CallCommand::SecondCall:
        // The second call and a dial both go out on the account selected in settings at the moment
        // of sending.
        return p->startSecondCall(c.number, c.line, settings.getSelectedAccount());
    case CallCommand::Redirect:
        return p->redirectCall(c.number, c.line);
    case CallCommand::FastTransfer:
        return p->fastTransferCall(c.line);
    case CallCommand::Dial:
        return p->dialNumber(c.number, settings.getSelectedAccount());
    case CallCommand::FollowParty:
        return p->updateLineRemote(c.line, c.number, c.name);
    case CallCommand::StopRinging:
    case CallCommand::Join:
    case CallCommand::ClickToCall:
    case CallCommand::BusyTone:
    case CallCommand::CongestionTone:
    case CallCommand::QueryDuration:
    case CallCommand::QueryPeakLevel:
    case CallCommand::Release:
        break;
    }
    return false;
}

bool CallControl::sendToCti(const CallCommand &c)
{
    switch (c.kind) {
    case CallCommand::Hangup:
        // The CTI client works on the PBX's call id, not on the phone's line number.
        return ctiClient.hangupCall(c.callId, QString());
    case CallCommand::Refuse:
        return ctiClient.refuseCall(c.callId, QString());
    case CallCommand::Park:
        return ctiClient.parkCall(c.callId);
    case CallCommand::BlindTransfer:
        // A blind transfer redirects the command's channel, while a redirect uses its call id.
        return ctiClient.redirectCall(c.channel, c.number);
    case CallCommand::Redirect:
        return ctiClient.redirectCall(c.callId, c.number);
    case CallCommand::ClickToCall:
        // The command's prefix value is converted to the library's outgoing-prefix enum.
        return ctiClient.newCall(c.number, CTILIB::NumberOutgoingPrefix(c.prefix), QString());
    // Every other kind, answer and hold among them, has no CTI call and gives false.
    default:
        break;
    }
    return false;
}

// Live means the line is in conversation or still in session progress. With no engine it is false
// for every line.
bool CallControl::engineLineLive(qint64 line) const
{
    MPEngine *e = phones.engine();
    return e && (e->isActive(int(line)) || e->isSessionProgress(int(line)));
}

bool CallControl::engineLineActive(qint64 line) const
{
    MPEngine *e = phones.engine();
    return e && e->isActive(int(line));
}

// ---------------------------------------------------------------- the user

QString CallControl::title(const QString &own) const
{
    // For example, an application name A and own "Chiamata" give "A - Chiamata". An empty
    // application name leaves own alone.
    const QString app = MSETTINGS::getLongApplicationName();
    return app.isEmpty() ? own : app + QStringLiteral(" - ") + own;
}

QString CallControl::dialogTitle(const QString &own) const
{
    // The window's title is preferred and the application name is the fallback. The separator is
    // added even when both are empty.
    const QString title = host.windowTitle();
    return (title.isEmpty() ? MSETTINGS::getLongApplicationName() : title) + QStringLiteral(" - ") + own;
}

void CallControl::promptForTarget()
{
    CustomLineEdit *field = ui.edtCallerNumber;
    if (!field)
        return;
    // The tooltip sits at the field's bottom-left corner, on its last pixel row in screen
    // coordinates. Its text breaks over two lines, while the placeholder stays on one.
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height() - 1)), tr("Digita il numero \na cui trasferire"),
                       field);
    field->setPlaceholderText(tr("Digita il numero a cui trasferire"));
    // Focus puts the next typed digits straight into the field.
    field->setFocus(Qt::TabFocusReason);
}

void CallControl::clearPlaceholder()
{
    if (ui.edtCallerNumber)
        ui.edtCallerNumber->setPlaceholderText(QString());
}

void CallControl::clearNumberField()
{
    if (ui.edtCallerNumber)
        ui.edtCallerNumber->clear();
}

void CallControl::focusNumberField(FieldPrompt prompt)
{
    CustomLineEdit *field = ui.edtCallerNumber;
    if (!field)
        return;
    // A prompt that is neither None nor Target leaves the current placeholder alone.
    if (prompt == FieldPrompt::None)
        field->setPlaceholderText(QString());
    else if (prompt == FieldPrompt::Target)
        field->setPlaceholderText(tr("Digita il numero a cui trasferire"));
    field->setFocus(Qt::TabFocusReason);
}

bool CallControl::confirmBusyTarget(const QString &number)
{
    PromptService::Message m;
    m.kind = PromptService::Kind::Question;
    m.title = tr("Interno occupato");
    m.text = tr("L'interno %1 a cui si vuole inoltrare la chiamata è occupato.\nSi desidera comunque procedere "
                "all'inoltro?")
                 .arg(number);
    m.buttons = QMessageBox::Yes | QMessageBox::No;
    // Only Yes gets its own text; No keeps the default one.
    m.buttonTexts.insert(QMessageBox::Yes, tr("Si"));
    return prompts().message(ui.window, m) == QMessageBox::Yes;
}

bool CallControl::askNumber(NumberDialog dialog, QString *number)
{
    QString own;
    // Shared by both transfer dialogs; only Forward replaces it.
    QString label = tr("Inserire il numero a cui trasferire la chiamata:");
    switch (dialog) {
    case NumberDialog::BlindTransfer:
        own = tr("Trasferimento cieco di chiamata");
        break;
    case NumberDialog::AttendedTransfer:
        own = tr("Trasferimento chiamata con offerta");
        break;
    case NumberDialog::Forward:
        own = tr("Inoltro di chiamata");
        label = tr("Numero a cui vuoi trasferire la chiamata:");
        break;
    }
    bool ok = false;
    *number = prompts().getText(ui.window, title(own), label, QString(), false, &ok);
    return ok;
}

bool CallControl::confirmNewCall(bool closing, PromptSubject *about)
{
    PromptService::Message m;
    m.kind = PromptService::Kind::Question;
    m.title = dialogTitle(tr("Nuova chiamata"));
    // closing picks between closing the current call and holding it; both questions ask before
    // starting the new one.
    m.text = closing ? tr("Attualmente si sta avviando un'altra conversazione.\nSi desidera chiudere la chiamata in "
                          "corso e avviarne una nuova?")
                     : tr("Attualmente si è impegnati in un'altra conversazione.\nSi desidera mettere in attesa la "
                          "chiamata in corso e avviarne una nuova?");
    m.buttons = QMessageBox::Yes | QMessageBox::No;
    // No is the default, so pressing Enter does not drop or hold the current call.
    m.defaultButton = QMessageBox::No;
    m.subject = about;
    return prompts().message(ui.window, m) == QMessageBox::Yes;
}

void CallControl::showError(qint64 line, const QString &text)
{
    // The line number reaches only the log; the warning the user sees shows only the text.
    logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "line" << line << text;
    PromptService::Message m;
    m.kind = PromptService::Kind::Warning;
    m.title = title(tr("Chiamata"));
    m.text = text;
    prompts().message(ui.window, m);
}

// ---------------------------------------------------------------- notices

void CallControl::recvdParkCallNotify(const QString &party, const QString &room, const QString &timeout)
{
    // The party's number is masked in the log.
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Call with" << masked(party) << "parked on" << room;
    // One arg() call: a text received cannot stand for the next placeholder.
    host.showNotice(
        tr("La chiamata in corso con %1 è stata parcheggiata sulla stanza di parcheggio %2 con un timeout di %3 "
           "secondi.")
            .arg(party, room, timeout),
        8000);
}

void CallControl::sipEngineErrorMessageReceived(int code)
{
    // The engine's report: shown once its delivery has returned.
    PromptService::Message m;
    m.kind = PromptService::Kind::Critical;
    m.title = dialogTitle(tr("Errore critico"));
    // The engine's code is shown as a bare number.
    m.text = tr("Il motore SIP ha restituito il seguente errore: %1").arg(code);
    // postMessage is used here, and message() everywhere else in this file.
    prompts().postMessage(ui.window, m);
}
