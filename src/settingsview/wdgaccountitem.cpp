/*
 * Shows one account identity as a row of plain-text labels: setIdentity stores the entry and fills
 * each label from the static helpers, which can also be called without a widget.
 */
#include "wdgaccountitem.h"
#include "ui_wdgaccountitem.h"

wdgAccountItem::wdgAccountItem(const IdentityEntry &identityEntry, QWidget *parent)
    : QWidget(parent), ui(new Ui::wdgAccountItem), entry(identityEntry)
{
    ui->setupUi(this);
    // Identity texts come from the PBX: never let a label interpret them.
    for (QLabel *label : {ui->lblAccount, ui->lblUserAgent, ui->lblDevice, ui->lblMac, ui->lblNote})
        label->setTextFormat(Qt::PlainText);
    setIdentity(identityEntry);
}

void wdgAccountItem::setIdentity(const IdentityEntry &identityEntry)
{
    entry = identityEntry;
    ui->lblAccount->setText(accountName(entry));
    ui->lblUserAgent->setText(userAgentText(entry));
    ui->lblDevice->setText(deviceText(entry));
    ui->lblMac->setText(macText(entry));
    ui->lblNote->setText(entry.note);
}

wdgAccountItem::~wdgAccountItem()
{
    delete ui;
}

QString wdgAccountItem::accountName(const IdentityEntry &entry)
{
    return entry.identifier;
}

bool wdgAccountItem::isInUse(const IdentityEntry &entry)
{
    // Both texts are needed: an IP without a user-agent text, or the reverse, counts as not in
    // use.
    return !entry.phoneIp.isEmpty() && !entry.phoneUserAgent.isEmpty();
}

QString wdgAccountItem::userAgentText(const IdentityEntry &entry)
{
    return isInUse(entry) ? entry.phoneUserAgent : tr("(nessuno)");
}

QString wdgAccountItem::deviceText(const IdentityEntry &entry)
{
    if (entry.phoneVendor.isEmpty())
        return tr("(nessuno)");
    // An empty model leaves the vendor followed by a space.
    return tr("%1 %2").arg(entry.phoneVendor, entry.phoneModel);
}

QString wdgAccountItem::macText(const IdentityEntry &entry)
{
    // Empty when there is no vendor, so no MAC appears beside the placeholder device text.
    if (entry.phoneVendor.isEmpty() || entry.phoneMac.isEmpty())
        return QString();
    return tr("(MAC: %1)").arg(entry.phoneMac);
}
