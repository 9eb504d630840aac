// The main window's side of the CTI client library: creating the client
// object, the record types that travel in its signals, the connections of its
// signals to the window's slots.
#include "mpgui.h"
#include "session/pbxsession.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "settings/msettings.h"
#include "updater/updatescheduler.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUuid>

// Creates the CTI client at most once, registers its record types, wires its signals and starts
// it; the guard below makes later calls return early, so no second client, connection set or
// session attachment is made.
void MPGui::initMctiLib()
{
    if (ctiLib)
        return;

    // Registering each record type under the name its signals use lets Qt copy it into queued
    // connections and QVariant; a queued signal carrying an unregistered type cannot be delivered.
    qRegisterMetaType<LoginDetails>("LoginDetails");
    qRegisterMetaType<Cdr>("Cdr");
    qRegisterMetaType<PhoneBookList>("PhoneBookList");
    qRegisterMetaType<CTILIB::PhonebookTypeFlags>("CTILIB::PhonebookTypeFlags");
    qRegisterMetaType<CTILIB::BlfStatus>("CTILIB::BlfStatus");
    qRegisterMetaType<IdentityList>("IdentityList");
    qRegisterMetaType<SipConfiguration>("SipConfiguration");
    qRegisterMetaType<ServicesDialCodesMap>("ServicesDialCodesMap");
    qRegisterMetaType<BuddyStatusMap>("BuddyStatusMap");
    qRegisterMetaType<BuddyStatus>("BuddyStatus");
    qRegisterMetaType<VoicemailMessageList>("VoicemailMessageList");
    qRegisterMetaType<MailboxStatus>("MailboxStatus");
    qRegisterMetaType<ChatMessage>("ChatMessage");
    qRegisterMetaType<ServiceStatusList>("ServiceStatusList");
    qRegisterMetaType<ServiceStatus>("ServiceStatus");
    qRegisterMetaType<InCallServiceStatus>("InCallServiceStatus");
    qRegisterMetaType<ChannelStatus>("ChannelStatus");
    qRegisterMetaType<IncomingCallEvent>("IncomingCallEvent");
    qRegisterMetaType<OriginateCallEvent>("OriginateCallEvent");
    qRegisterMetaType<AnsweredCallEvent>("AnsweredCallEvent");
    qRegisterMetaType<FinishedCallEvent>("FinishedCallEvent");
    qRegisterMetaType<MissedCallEvent>("MissedCallEvent");
    qRegisterMetaType<ColpUpdateEvent>("ColpUpdateEvent");
    qRegisterMetaType<CallLocalInfoUpdateEvent>("CallLocalInfoUpdateEvent");
    qRegisterMetaType<CallCenterReport>("CallCenterReport");

    // A fresh id for each creation: the short application name, a dash, then a new UUID in braces,
    // giving "<short name>-{xxxxxxxx-...}".
    const QString clientId = QStringLiteral("%1-%2").arg(MSETTINGS::getShortApplicationName(),
                                                         QUuid::createUuid().toString(QUuid::WithBraces));
    // The client is told the operating system's type and version, the application type and
    // version, the id above and the settings directory.
    ctiLib = new CtiLib(QSysInfo::productType(), QSysInfo::productVersion(), MSETTINGS::getApplicationType(),
                        MSETTINGS::getApplicationVersion(), clientId, MSETTINGS::getSettingsDirPath());
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "This is MCTI using ctilib: " << CtiLib::getVersion();

    // The library's signals that the window listens to; the log-in's answers
    // and the service codes go to the session (PbxSession::connectClient).
    connect(ctiLib, &CtiLib::sigSipSettingsReceived, this, &MPGui::onSipSettingsReceived);
    connect(ctiLib, &CtiLib::sigIdentitiesChanged, this, &MPGui::onIdentitiesReceived);
    connect(ctiLib, &CtiLib::sigRebrandingDownloadCompleted, this, &MPGui::onRebrandingDownloadCompleted);
    // A changed rebranding package goes straight to the update scheduler, not through the window.
    connect(ctiLib, &CtiLib::sigRebrandingPackageChanged, updates, &UpdateScheduler::refreshRebrandingPackAfterAWhile);
    session->attachClient(*ctiLib);

    // Started only after every connection and the session's attachment, so signals the library
    // emits from here on reach their receivers.
    ctiLib->init();
}
