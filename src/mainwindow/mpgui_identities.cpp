// Identities and account selection of the main window.
#include "mpgui.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "framework/promptservice.h"
#include "phone/phonebackends.h"
#include "session/pbxsession.h"
#include "settings/msettingsstore.h"
#include "settingsview/msettingsdialog.h"

#include <QPointer>

#include <algorithm>

void MPGui::onSipSettingsReceived(const SipConfiguration &sip)
{
    if (!settingsDialog)
        return;
    settingsStore->setMPhoneSipSettings(sip.transport, sip.registrarAddress, sip.registrarPort, sip.proxyAddress,
                                        sip.proxyPort);
}

namespace
{
// The account questions in the prompt queue.
const char AccountChoiceKey[] = "accountChoice";
const char NoAccountKey[] = "noAccount";

bool listHolds(const IdentityList &list, const QString &account)
{
    return !account.isEmpty() && std::any_of(list.cbegin(), list.cend(), [&account](const IdentityEntry &entry) {
        return entry.identifier == account;
    });
}
} // namespace

void MPGui::onIdentitiesReceived(const IdentityList &list)
{
    if (!ctiLib || !settingsDialog)
        return;
    // An unchanged list is ignored, but not the session's first one: an empty
    // first list equals the empty list a log-in starts with, and still has to
    // settle the selection.
    if (phones->identitiesReceived && list == settingsStore->getAccountList())
        return;
    phones->identitiesReceived = true;
    // Taken also while the settings are open (the account question's or the
    // user's): their account list is the PBX's list as it is now, a
    // reconnection's list rather than the empty one of the disconnection.
    settingsStore->setAccountList(list);
    // An account question waiting or open asks with this list when it runs.
    if (prompts().isPosted(QLatin1String(AccountChoiceKey)))
        return;

    if (listHolds(list, settingsStore->getSelectedAccount())) {
        if (appMode == MSETTINGS::AppModeDeskPhone || appMode == MSETTINGS::AppModeSoftphone)
            onSelectedAccountChanged();
        return;
    }
    if (phones->accountPromptSuppressed || appMode == MSETTINGS::AppModeCtiOnly)
        return;
    settingsStore->setSelectedAccount(QString());
    if (list.isEmpty())
        onSelectedAccountChanged();
    else
        settleAccount();
}

bool MPGui::accountChoiceDue() const
{
    // Only a session that is up has an account to choose; a later one asks
    // with its own list.
    if (!ctiLib || !settingsDialog || !session->isUp() || phones->accountPromptSuppressed)
        return false;
    if (appMode != MSETTINGS::AppModeDeskPhone && appMode != MSETTINGS::AppModeSoftphone)
        return false;
    const IdentityList &list = settingsStore->getAccountList();
    return !list.isEmpty() && !listHolds(list, settingsStore->getSelectedAccount());
}

void MPGui::settleAccount()
{
    // The identities come in a delivery of the CTI library: the question
    // runs once it has returned, so that the session goes on reading (its
    // keep-alive replies, a new list) while the user answers.
    if (accountChoiceDue())
        prompts().post(this, QLatin1String(AccountChoiceKey), [this] { askForAccount(); });
}

void MPGui::askForAccount()
{
    QPointer<MPGui> self(this);
    for (bool answered = false; !answered;) {
        // The list or the selection may have changed since the question was
        // posted; the session may be another one.
        if (!accountChoiceDue())
            return;
        if (settingsDialog->isVisible()) {
            // The user is in the settings already: the question waits for them.
            connect(settingsDialog, &QDialog::finished, this, &MPGui::onSettingsClosedForAccount, Qt::UniqueConnection);
            return;
        }
        // The question is about this log-in: a session that ends while it is
        // open (a refused log-in waits to be told) closes it, and nothing is
        // chosen for it.
        PromptSubject logIn;
        connect(session, &PbxSession::ended, &logIn, &PromptSubject::end);
        PromptService::Message msg;
        msg.kind = PromptService::Kind::Information;
        msg.title = tr("%1 - Selezione account").arg(windowTitleText);
        msg.text = tr("Per proseguire è necessario selezionare l'account da utilizzare.");
        msg.buttons = QMessageBox::Ok;
        msg.subject = &logIn;
        prompts().message(this, msg);
        if (!self)
            return;
        // Closed by the end of its log-in, the question is asked again for
        // a log-in that came since (its list arrived while this one was
        // open); otherwise the next log-in asks with its own list.
        answered = !logIn.isGone();
    }
    // The box ran its own event loop: the window or its settings may be gone,
    // and whatever the session did meanwhile is what the dialog shows.
    if (!accountChoiceDue())
        return;
    settingsDialog->openOnAccountList();
    prompts().execDialog(settingsDialog);
    if (!self || !settingsDialog || !session->isUp())
        return;
    // A saved account is put in force by the settings' own change signal.
    if (settingsStore->getSelectedAccount().isEmpty())
        onSelectedAccountChanged();
}

void MPGui::onSettingsClosedForAccount()
{
    if (settingsDialog)
        disconnect(settingsDialog, &QDialog::finished, this, &MPGui::onSettingsClosedForAccount);
    settleAccount();
}

void MPGui::onSelectedAccountChanged()
{
    if (!ctiLib || !settingsDialog)
        return;
    const QString selected = settingsStore->getSelectedAccount();
    switch (appMode) {
    case MSETTINGS::AppModeDeskPhone:
        if (!selected.isEmpty()) {
            phones->updatePhoneApi();
        } else {
            phones->resetPhoneApi();
            phones->accountPromptSuppressed = true;
        }
        break;
    case MSETTINGS::AppModeSoftphone:
        if (selected.isEmpty()) {
            // Reached from the identities' delivery too: asked once it has
            // returned; the session ends when the user has read why.
            prompts().post(this, QLatin1String(NoAccountKey), [this] {
                if (!session->isUp())
                    return;
                QPointer<MPGui> self(this);
                // About this log-in: its end closes the warning, and a later
                // session is not the one to end.
                PromptSubject logIn;
                connect(session, &PbxSession::ended, &logIn, &PromptSubject::end);
                PromptService::Message msg;
                msg.kind = PromptService::Kind::Warning;
                msg.title = QStringLiteral("Nessun account selezionato");
                msg.text = QStringLiteral("Non è stato selezionato alcun account, verrai disconnesso.");
                msg.subject = &logIn;
                prompts().message(this, msg);
                if (self && !logIn.isGone() && settingsDialog && settingsStore->getSelectedAccount().isEmpty())
                    disconnectFromM();
            });
        } else {
            const IdentityList identities = settingsStore->getAccountList();
            for (const IdentityEntry &entry : identities) {
                if (entry.identifier == selected && entry.type.toUpper() == QLatin1String("SIP") &&
                    !entry.sipUsername.isEmpty()) {
                    phones->initOrUpdatePhoneEngine(entry, settingsStore->getSipRegistrarAddress());
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
}

void MPGui::loadMctiAccount()
{
    if (!ctiLib || !settingsDialog)
        return;
    QString id = ctiLib->getLoginUsername();
    const QString tenant = session->tenant();
    if (!tenant.isEmpty())
        id = QStringLiteral("%1@%2").arg(id, tenant);
    const QString name = QStringLiteral("%1 %2").arg(userFirstName, userLastName).trimmed();
    lblConnectedName->setText(name.isEmpty() ? tr("Interno %1").arg(ctiLib->getUserExtension()) : name);
    lblConnectedName->setToolTip(id);
    lblNum->setText(ctiLib->getUserExtension());
}
