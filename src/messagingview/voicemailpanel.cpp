/*
 * Keeps the voicemail tab's rows in step with the PBX's message list and carries the rows'
 * requests to the PBX. CtiVoicemailLink passes each request to the CTI client only while it is
 * connected. VoicemailPanelLink, which every row holds, sends list requests through the panel's
 * RequestGate and every other request straight to the panel's `pbx` link. Each list that arrives
 * frees the gate, removes the rows whose uuid is no longer listed and adds rows for new uuids
 * above the kept ones. Download and deletion reports are matched to rows by uuid, and a removed
 * row is hidden at once and deleted later.
 */
#include "voicemailpanel.h"

#include "base/globallogger.h"
#include "ctilib.h"
#include "messaging/voicemaillink.h"
#include "wdgvoicemailline.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>

bool CtiVoicemailLink::isConnected() const
{
    return lib.isConnected();
}

void CtiVoicemailLink::downloadMessage(const QString &id, const QString &uuid, const QString &directory)
{
    // A request made while disconnected is dropped, not queued, and the caller is not told.
    if (isConnected())
        lib.downloadVoicemailMessage(id, uuid, directory);
}

void CtiVoicemailLink::markHeard(const QString &id)
{
    if (isConnected())
        lib.markVoicemailMessage(id, 1);
}

void CtiVoicemailLink::deleteMessage(const QString &id)
{
    if (isConnected())
        lib.deleteVoicemailMessage(id);
}

void CtiVoicemailLink::requestList()
{
    if (isConnected())
        lib.getVoicemail(7);
}

void CtiVoicemailLink::requestMailboxStatus()
{
    if (isConnected())
        lib.getMailboxStatus();
}

// What the rows are given: the way to the PBX, with the list requests
// through the panel's gate. Rows may outlive the panel; then they ask nothing.
class VoicemailPanelLink : public VoicemailLink
{
public:
    explicit VoicemailPanelLink(VoicemailPanel *p) : panel(p) {}
    bool isConnected() const override { return panel && panel->pbx->isConnected(); }
    void downloadMessage(const QString &id, const QString &uuid, const QString &directory) override
    {
        if (panel)
            panel->pbx->downloadMessage(id, uuid, directory);
    }
    void markHeard(const QString &id) override
    {
        if (panel)
            panel->pbx->markHeard(id);
    }
    void deleteMessage(const QString &id) override
    {
        if (panel)
            panel->pbx->deleteMessage(id);
    }
    void requestList() override
    {
        // This is the one request that goes through the panel rather than straight to `pbx`, so a
        // row's list request keeps to the gate's timing like the panel's own.
        if (panel)
            panel->requestList();
    }
    void requestMailboxStatus() override
    {
        if (panel)
            panel->pbx->requestMailboxStatus();
    }

private:
    QPointer<VoicemailPanel> panel;
};

// The gate sends a request by calling sendListRequest. `link` wraps this panel, so rows hold the
// gate-aware link rather than `pbx` itself.
VoicemailPanel::VoicemailPanel(const Widgets &widgets, std::shared_ptr<VoicemailLink> pbxLink,
                               VoicemailPlayer::Maker &playerMaker, PromptService &promptService, QObject *parent)
    : QObject(parent), ui(widgets), pbx(std::move(pbxLink)), link(std::make_shared<VoicemailPanelLink>(this)),
      players(playerMaker), prompts(promptService),
      listGate(
          QStringLiteral("Voicemail list request"), [this] { return sendListRequest(); },
          RequestGate::Timing{ListAnswerTimeoutMs, ListSpacingMs})
{
    setObjectName(QStringLiteral("voicemailPanel"));
    // The rows' page scrolls: a long mailbox does not stretch the window.
    if (ui.voicemailStckWidget && ui.pageVoicemail && ui.voicemailStckWidget->indexOf(ui.pageVoicemail) >= 0) {
        const int index = ui.voicemailStckWidget->indexOf(ui.pageVoicemail);
        ui.voicemailStckWidget->removeWidget(ui.pageVoicemail);
        // Made in the stack, where it stays: a widget made apart and moved
        // into the window takes the window's style all over again.
        scrollArea = new QScrollArea(ui.voicemailStckWidget);
        scrollArea->setObjectName(QStringLiteral("voicemailScrollArea"));
        scrollArea->setFrameShape(QFrame::NoFrame);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea->setWidgetResizable(true);
        // Framed in the highlight colour while it has the keyboard focus.
        scrollArea->setStyleSheet(QStringLiteral("#voicemailScrollArea, #voicemailScrollArea > QWidget > QWidget "
                                                 "{ background: transparent; } "
                                                 "#voicemailScrollArea { border: 1px solid transparent; } "
                                                 "#voicemailScrollArea:focus { border-color: palette(highlight); }"));
        // setWidget reparents the page into the scroll area, and the rows made later as the page's
        // children scroll with it.
        scrollArea->setWidget(ui.pageVoicemail);
        ui.voicemailStckWidget->insertWidget(index, scrollArea);
    }
}

QWidget *VoicemailPanel::listPage() const
{
    return scrollArea ? static_cast<QWidget *>(scrollArea) : ui.pageVoicemail;
}

VoicemailPanel::~VoicemailPanel() = default;

void VoicemailPanel::resetSession()
{
    // Once `mailboxKnown` is cleared, the first status of the next session asks for the list even
    // if its counters match the last session's.
    listGate.reset();
    mailboxKnown = false;
    knownMailbox = MailboxStatus();
}

bool VoicemailPanel::sendListRequest()
{
    // Returns false without sending when disconnected.
    if (!pbx->isConnected())
        return false;
    pbx->requestList();
    return true;
}

void VoicemailPanel::requestList()
{
    listGate.request();
}

// The status is recorded only once a request can go out. A status seen while disconnected is
// therefore not remembered, and the same counters after a reconnect still ask for the list.
// Example: known 2 new, 3 old; 2 and 3 again returns false, while 3 new, 3 old is recorded and
// asks for the list.
bool VoicemailPanel::onMailboxStatusChanged(const MailboxStatus &status)
{
    if (!visualVoicemailAvailable || (mailboxKnown && status == knownMailbox))
        return false;
    if (!pbx->isConnected())
        return false;
    mailboxKnown = true;
    knownMailbox = status;
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Mailbox changed:" << status.newMessages << "new," << status.oldMessages
                           << "old; asking for the list";
    requestList();
    return true;
}

void VoicemailPanel::refreshVoicemailStatus()
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Asking for voicemail status refresh";
    if (pbx->isConnected() && visualVoicemailAvailable)
        pbx->requestMailboxStatus();
}

void VoicemailPanel::onVoicemailMsgListReceived(const VoicemailMessageList &list)
{
    // Runs first, so the gate is freed even by an empty or oversized list.
    listGate.answered();
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "onVoicemailMsgListReceived called" << list.size();
    if (list.size() > MaxRows)
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Voicemail list of" << list.size() << "messages: the first"
                                   << MaxRows << "shown";
    const VoicemailMessageList messages = list.mid(0, MaxRows);
    // Removal uses the trimmed list, so rows beyond MaxRows left from an earlier list go too.
    clearVoiceMailMap(messages);
    int inserted = 0;
    // `inserted` counts only new rows, so new messages go above the kept rows in list order among
    // themselves. Example: kept B, C and list A, B, C, D give A, D, B, C.
    for (const VoicemailMessage &message : messages) {
        // A row already shown stays as it is (its audio too).
        if (voicemailRows.contains(message.uuid))
            continue;
        // Without the layout or the page no row is made, and the no-results page is shown below
        // when the map stays empty.
        if (!ui.VoicemailLayout || !ui.pageVoicemail)
            continue;
        auto *row = new wdgVoicemailLine(message, link, players, prompts, ui.pageVoicemail);
        row->setObjectName(QStringLiteral("voicemailLine_") + message.uuid);
        ui.VoicemailLayout->insertWidget(inserted++, row);
        voicemailRows.insert(message.uuid, row);
    }
    if (ui.voicemailStckWidget)
        ui.voicemailStckWidget->setCurrentWidget(voicemailRows.isEmpty() ? ui.pageVoicemailNoResults : listPage());
}

// A set of the listed uuids makes each membership check constant time. erase() returns the next
// entry, so the loop neither skips an entry nor uses a removed one. An empty list removes every
// row.
void VoicemailPanel::clearVoiceMailMap(const QList<VoicemailMessage> &messages)
{
    QSet<QString> listed;
    for (const VoicemailMessage &message : messages)
        listed.insert(message.uuid);
    for (auto it = voicemailRows.begin(); it != voicemailRows.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        removeRow(it.value());
        it = voicemailRows.erase(it);
    }
}

void VoicemailPanel::onVoicemailDownloadCompleted(const QString &id, const QString &uuid, const QString &filePath)
{
    logLine(UNQL::LOG_DBG) << Q_FUNC_INFO << "Received voicemail download " << id << uuid;
    wdgVoicemailLine *row = voicemailRows.value(uuid);
    // A report whose uuid has no row is not applied. Instead a fresh list is asked for through the
    // gate.
    if (!row) {
        logLine(UNQL::LOG_WARNING) << Q_FUNC_INFO << "Received signal for a voice mail message that we don't know!";
        requestList();
        return;
    }
    row->onVoiceMailDownloaded(filePath);
}

void VoicemailPanel::onVoicemailDeletion(const QString &uuid)
{
    // take() removes the entry from the map before the row goes; an unknown uuid does nothing.
    wdgVoicemailLine *row = voicemailRows.take(uuid);
    if (!row)
        return;
    removeRow(row);
    if (voicemailRows.isEmpty() && ui.voicemailStckWidget)
        ui.voicemailStckWidget->setCurrentWidget(ui.pageVoicemailNoResults);
}

void VoicemailPanel::dropRows()
{
    // The map is cleared first so it holds no pointer to the rows deleted below. Rows that
    // removeRow() already scheduled are still children of the page, so they are deleted here at
    // once too, without waiting for an event-loop turn.
    voicemailRows.clear();
    if (ui.pageVoicemail)
        qDeleteAll(ui.pageVoicemail->findChildren<wdgVoicemailLine *>(QString(), Qt::FindDirectChildrenOnly));
    if (ui.voicemailStckWidget)
        ui.voicemailStckWidget->setCurrentWidget(ui.pageVoicemailNoResults);
}

// Out of sight at once; the row, its player and its audio go on the next turn.
void VoicemailPanel::removeRow(wdgVoicemailLine *row)
{
    // Leaves `voicemailRows` untouched: each caller erases or takes the entry itself.
    if (ui.VoicemailLayout)
        ui.VoicemailLayout->removeWidget(row);
    row->hide();
    row->deleteLater();
}
