// The call port of the main window: the call controller's commands go to the
// phone back-end in use (softphone engine, desk-phone driver) or to the CTI
// library, and its questions and notices to the user through the number
// field, the number dialogs and the prompt service. Beside it, the notices of
// the PBX and the engine that only inform the user (a parked call, a critical
// engine error) and the keypad's digits typed into the number field.
#pragma once

#include "calls/callport.h"

#include <QList>
#include <QObject>
#include <QString>

class CallPhones;
class QAbstractButton;
class CtiLib;
class CustomLineEdit;
class MPEngine;
class MSettingsStore;
class PhoneApi;
class QWidget;

class CallControl : public QObject, public CallPort
{
    Q_OBJECT
public:
    struct Widgets {
        CustomLineEdit *edtCallerNumber = nullptr;
        QWidget *window = nullptr;       // parent of the dialogs and questions
        QList<QAbstractButton *> keypad; // each types its text into the number field
    };
    // What only the window answers: the first part of the questions' titles,
    // and the notices (tray messages, or the window's own balloons where the
    // desktop has no tray).
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual QString windowTitle() const = 0;
        // An information notice shown for `msecs`.
        virtual void showNotice(const QString &text, int msecs) = 0;
    };

    // `mode`: the window's operating mode, fixed for its life. Commands go
    // to `phones`' back-end in use or to `cti`, which also brings the park
    // notices; the selected account is read from `settings`. All of them and
    // `host` outlive this object.
    CallControl(const Widgets &widgets, MSETTINGS::AppMode mode, CtiLib &cti, const CallPhones &phones,
                const MSettingsStore &settings, Host &host, QObject *parent = nullptr);
    ~CallControl() override;

    // The keypad button that was pressed types its digit into the number field.
    void onNumPadClicked(QObject *button);
    void recvdParkCallNotify(const QString &party, const QString &room, const QString &timeout);
    void sipEngineErrorMessageReceived(int code);

    // --- CallPort
    CallControlRules::Backends backends() const override;
    bool ctiConnected() const override;
    bool send(const CallCommand &command) override;
    bool engineLineLive(qint64 line) const override;
    bool engineLineActive(qint64 line) const override;
    void promptForTarget() override;
    void clearPlaceholder() override;
    void clearNumberField() override;
    void focusNumberField(FieldPrompt prompt) override;
    bool confirmBusyTarget(const QString &number) override;
    bool askNumber(NumberDialog dialog, QString *number) override;
    bool confirmNewCall(bool closing, PromptSubject *about) override;
    void showError(qint64 line, const QString &text) override;

private:
    bool sendToEngine(MPEngine *engine, const CallCommand &c);
    bool sendToDeskPhone(PhoneApi *phone, const CallCommand &c);
    bool sendToCti(const CallCommand &c);
    QString title(const QString &own) const;
    QString dialogTitle(const QString &own) const;

    Widgets ui;
    const MSETTINGS::AppMode appMode;
    CtiLib &ctiClient;
    const CallPhones &phones;
    const MSettingsStore &settings;
    Host &host;
};
