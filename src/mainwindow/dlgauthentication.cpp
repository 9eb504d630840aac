/*
 * Builds a form with a user name field, a masked password field and Ok/Cancel buttons. Ok compares
 * the fields with the stored credentials, stores what changed and, on a change, emits the settings
 * object's restart request. Cancel resets the fields from the settings before it rejects.
 */
#include "dlgauthentication.h"

#include "settings/msettingsstore.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

dlgAuthentication::dlgAuthentication(MSettingsStore &settingsStore, QWidget *parent)
    : QDialog(parent), settings(settingsStore)
{
    setObjectName(QStringLiteral("dlgAuthentication"));
    resize(470, 120);
    setWindowTitle(tr("Authentication"));
    auto *formLayout = new QFormLayout(this);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    auto *lblUsername = new QLabel(tr("Username"), this);
    lblUsername->setObjectName(QStringLiteral("lblUsername"));
    txtUsername = new QLineEdit(this);
    txtUsername->setObjectName(QStringLiteral("txtUsername"));
    auto *lblPwd = new QLabel(tr("Password"), this);
    lblPwd->setObjectName(QStringLiteral("lblPwd"));
    txtPwd = new QLineEdit(this);
    txtPwd->setObjectName(QStringLiteral("txtPwd"));
    txtPwd->setEchoMode(QLineEdit::Password);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    formLayout->addRow(lblUsername, txtUsername);
    formLayout->addRow(lblPwd, txtPwd);
    // The empty label keeps the buttons in the field column, under the two fields.
    formLayout->addRow(QString(), buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &dlgAuthentication::onChangeSettings);
    // Cancel leaves the fields as configured.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &dlgAuthentication::onCancelRequest);
}

void dlgAuthentication::restoreParameters()
{
    txtUsername->setText(settings.getMUsername());
    // The stored password is never put into the field.
    txtPwd->clear();
    // What the user types first goes into the empty password field (the
    // user name field while it is empty too).
    (txtUsername->text().isEmpty() ? txtUsername : txtPwd)->setFocus(Qt::OtherFocusReason);
}

void dlgAuthentication::onChangeSettings()
{
    const QString user = txtUsername->text();
    const QString password = txtPwd->text();
    const bool userChanged = user != settings.getMUsername();
    if (userChanged)
        settings.setCtiUsername(user);
    // An empty password field keeps the stored password, so leaving it blank never erases it.
    const bool passwordChanged = !password.isEmpty() && password != settings.getMPassword();
    if (passwordChanged)
        settings.setCtiPassword(password);
    if (userChanged || passwordChanged) {
        emit settings.sigRestartRequested(true);
        // The dialog is hidden before accept() only when a restart was requested; accept() runs on
        // every Ok.
        hide();
    }
    accept();
}

void dlgAuthentication::onCancelRequest()
{
    // The fields are reset before reject(), so the dialog shows the stored values again the next
    // time it opens.
    restoreParameters();
    reject();
}
