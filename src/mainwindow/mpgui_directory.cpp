// Directories and call history of the main window: the phone book, the
// extensions and favourites, the call records, their filters and menus: the
// objects made with the window, what the menus ask of it.
#include "mpgui.h"
#include "session/pbxsession.h"

#include "base/globallogger.h"
#include "calls/callcontroller.h"
#include "callsview/calllines.h"
#include "ctilib.h"
#include "directory/contactrows.h"
#include "directoryview/directoryactions.h"
#include "directoryview/directorypanel.h"
#include "framework/promptservice.h"
#include "messagingview/chatcontroller.h"
#include "messagingview/messagingpanel.h"
#include "phone/phonebackends.h"
#include "widgets/wdgprofileimage.h"

#include <QStandardItemModel>

// Adapter through which DirectoryActions reaches the window: it forwards chat and balloon requests
// to the window's own members.
class MPGui::DirectoryHost : public DirectoryActions::Host
{
public:
    explicit DirectoryHost(MPGui *window) : w(window) {}
    void openChat(const QString &extension) override
    {
        // Before the messaging panel or its chat exists, the request is dropped without notice.
        if (w->messaging && w->messaging->chat())
            w->messaging->chat()->openChatSession(extension, true);
    }
    void openBalloon(const QString &text, const Balloon::BalloonInfo &info) override { w->openBalloon(text, info); }

private:
    // The window holds this host in directoryHost; the host never deletes the window.
    MPGui *w;
};

// Defined here, where DirectoryHost is a complete type, so the window's smart pointer can be
// declared without its definition.
void MPGui::DirectoryHostDeleter::operator()(DirectoryHost *host) const
{
    delete host;
}

// Every dependency is dereferenced, so directory, ctiLib, session, phones, callsModel, controller
// and calls must already exist; createSubsystems calls this right after createCallHandling.
void MPGui::createDirectoryActions()
{
    directoryHost.reset(new DirectoryHost(this));
    dirActions = new DirectoryActions(*directory, *ctiLib, *session, *phones, *callsModel, *controller, *calls,
                                      *directoryHost, icons, this, session->serviceCodes(), prompts(), this);
    connect(dirActions, &DirectoryActions::smsSent, this, &MPGui::onSmsSuccessfullySent);
    // A row's default action is carried out by the actions object, not by the panel.
    connect(directory, &DirectoryPanel::defaultRowActionRequested, dirActions,
            &DirectoryActions::performDefaultDblClickOnTableRowAction);
    // The avatar's ring shows the user's own busy lamp.
    connect(directory, &DirectoryPanel::ownBlfStatusReceived, wdgPicture, &wdgProfileImage::setBlfStatus);
}

ContactsModel *MPGui::initContactsBookModel()
{
    return DirectoryModels::initContactsBookModel();
}

ExtensionsModel *MPGui::initExtenModel()
{
    return DirectoryModels::initExtenModel();
}

CdrModel *MPGui::initCdrModel()
{
    return DirectoryModels::initCdrModel();
}

// Does nothing until the directory panel exists; the extension and call-record tables below behave
// the same way.
void MPGui::initContactTables(CustomTreeView *view, bool restoreHeader)
{
    if (directory)
        directory->initContactTables(view, restoreHeader);
}

void MPGui::initExtensionsTables(CustomTreeView *view, bool restoreHeader)
{
    if (directory)
        directory->initExtensionsTables(view, restoreHeader);
}

void MPGui::initCdrTables(CustomTreeView *view, bool restoreHeader)
{
    if (directory)
        directory->initCdrTables(view, restoreHeader);
}

void MPGui::onSmsSuccessfullySent()
{
    showNotice(tr("SMS correttamente inviato"), QSystemTrayIcon::Information, 5000);
    logLine(UNQL::LOG_INFO) << Q_FUNC_INFO << "Sms successfully sent.";
}

void MPGui::onCdrSettingsChanged()
{
    if (!directory)
        return;
    // The current date is updated before the forced refresh, so the reloaded call records are read
    // against it.
    directory->onUpdateCdrCurrentDate();
    directory->refreshCdr(true);
}

QSharedPointer<MctiExtenDetails> MPGui::resolveContactNumber(const QString &number)
{
    // Returns a null pointer while no directory panel exists, so callers must test the result.
    return directory ? directory->resolveContactNumber(number) : QSharedPointer<MctiExtenDetails>();
}
