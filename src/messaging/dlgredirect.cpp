#include "dlgredirect.h"

#include "ui_dlgredirect.h"

#include <QStyle>

DlgRedirect::DlgRedirect(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags), ui(new Ui::dlgRedirect)
{
    ui->setupUi(this);
    // The row is as high and the buttons as wide as the fonts need; the
    // window is wide enough for its title beside the title bar's icon and
    // buttons (measured in the dialog's own font, in bold).
    ensurePolished();
    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int forTitle = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 5 * titleBar;
    setMinimumWidth(qMax(minimumWidth(), forTitle));
    setFixedHeight(sizeHint().height());
}

DlgRedirect::~DlgRedirect()
{
    delete ui;
}

QLineEdit *DlgRedirect::numberEdit() const
{
    return ui->edtTxt;
}
