/*
 * Dials numbers that reach the window three ways: typed in the number field (Enter or the call
 * button), copied to the clipboard, or dropped as text. Each way filters its input through
 * CallControlRules and CallRules, asks the directory whether the number is an internal extension,
 * and then hands the number to the host, which decides how the call is made. Numbers dialled from
 * the field go into a one-column model of recent numbers, most recent in row 0.
 */
#include "rapidcall.h"

#include "base/globallogger.h"
#include "calls/callcontrolrules.h"
#include "calls/calldirectory.h"
#include "calls/callrules.h"
#include "ctilib.h"
#include "widgets/customlineedit.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>

// The recent model starts with zero rows and one column, and is filled from `recent` in the loop
// below.
RapidCall::RapidCall(CustomLineEdit *numberField, QAbstractButton *callButton, const CallDirectory &callDirectory,
                     const ServicesDialCodesMap &codes, Host &rapidHost, const QStringList &recent, QObject *parent)
    : QObject(parent), field(numberField), directory(callDirectory), serviceCodes(codes), host(rapidHost),
      recentNumbersModel(0, 1), clipboardInactivityTimer(this)
{
    setObjectName(QStringLiteral("rapidCall"));
    recentNumbersModel.setObjectName(QStringLiteral("recentNumbersModel"));
    // Oldest first, so the most recent ends on top, the list's own bound kept.
    for (auto it = recent.crbegin(); it != recent.crend(); ++it)
        CallControlRules::rememberNumber(&recentNumbersModel, *it);
    clipboardInactivityTimer.setObjectName(QStringLiteral("clipboardInactivityTimer"));
    // Fires once, 1500 ms after each start, and calls clipboardInactive.
    clipboardInactivityTimer.setSingleShot(true);
    clipboardInactivityTimer.setInterval(1500);
    connect(&clipboardInactivityTimer, &QTimer::timeout, this, &RapidCall::clipboardInactive);
    // The field and the button are each optional, and both lead to the same dial path.
    if (numberField)
        connect(numberField, &CustomLineEdit::sigEnter, this, &RapidCall::phoneTxtEnterKeyClicked);
    if (callButton)
        connect(callButton, &QAbstractButton::clicked, this, &RapidCall::phoneTxtEnterKeyClicked);
}

QStringList RapidCall::recentNumberList() const
{
    // Rows are read top down, so the list has the most recent number first, the same order the
    // constructor's reverse replay rebuilds.
    QStringList numbers;
    for (int row = 0; row < recentNumbersModel.rowCount(); ++row)
        numbers << recentNumbersModel.item(row)->text();
    return numbers;
}

// The clipboard text is dropped when it is empty, is not a phone number, or is an extension;
// otherwise it is dialled at once or offered in a balloon.
void RapidCall::startRapidCall()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
    if (text.isEmpty()) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Clipboard changed, but is empty!";
        return;
    }
    const QString number = CallControlRules::clipboardNumber(text);
    if (!CallControlRules::isPhoneNumber(number)) {
        // What was copied may be anything (a password): it is not logged.
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Clipboard changed, unhandled command... text not logged";
        return;
    }
    if (directory.isExtension(number)) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Clipboard changed, but number" << number
                               << "is an exten, skipping...";
        return;
    }
    // Only the masked form is logged; the host always gets the real number.
    const QString masked = CtiLib::numAnonymizer(number);
    // A pending rapid call is used once: the flag is cleared before dialling, so a later copy only
    // gets the balloon offer, if that is enabled.
    if (host.systemShortcutsEnabled() && rapidCallPending) {
        rapidCallPending = false;
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Clipboard changed, starting call (external) to" << masked;
        host.startExternalCall(number);
        return;
    }
    if (host.copyToCallEnabled()) {
        logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Clipboard changed, displaying copy2call balook to call (external) to"
                                << masked;
        host.offerCall(tr("Clicca sul pulsante per chiamare\n%1 (chiamata esterna)").arg(number), number);
        return;
    }
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Clipboard changed, unhandled command... number:" << masked;
}

void RapidCall::phoneTxtEnterKeyClicked()
{
    if (!field)
        return;
    const QString number = field->text();
    if (number.isEmpty())
        return;
    // A blocked dial leaves the text in the field.
    if (host.dialBlocked())
        return;
    // What cannot be dialled stays in the field for the user to correct.
    if (CallRules::checkDialString(number, false).refused) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Refusing to dial a number with invalid characters:"
                                   << CtiLib::numAnonymizer(number);
        return;
    }
    host.startCallOrTransfer(number);
    // The field is cleared and the number remembered only once the call has been handed on.
    field->clear();
    CallControlRules::rememberNumber(&recentNumbersModel, number);
}

bool RapidCall::dropText(const QString &text)
{
    if (text.isEmpty())
        return false;
    // This first pass, with no extension flag and no prefix, only checks that any number is in the
    // text; the second pass knows whether it is an extension and adds the outside-line prefix.
    const QString cleaned = CallControlRules::droppedNumber(text, false, QString());
    if (cleaned.isEmpty()) {
        logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Dropped text carries no number, ignored";
        return false;
    }
    const bool exten = directory.isExtension(cleaned);
    const QString number =
        CallControlRules::droppedNumber(text, exten, serviceCodes.value(CTILIB::SdcOutsideLinePrefix));
    // Extensions are logged in clear and outside numbers masked.
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Dialling dropped number"
                            << (exten ? number : CtiLib::numAnonymizer(number));
    host.startAudioCall(number);
    return true;
}
