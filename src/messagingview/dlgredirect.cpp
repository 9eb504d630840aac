#include "dlgredirect.h"

#include "framework/titleroom.h"
#include "ui_dlgredirect.h"
#include "widgets/keyboardhome.h"

#include <QAbstractButton>

DlgRedirect::DlgRedirect(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags), ui(new Ui::dlgRedirect)
{
    ui->setupUi(this);
    // The row is as high and the buttons as wide as the fonts need; the
    // window is wide enough for its title.
    setMinimumWidth(qMax(minimumWidth(), TitleRoom::width(this)));
    setFixedHeight(sizeHint().height());
    // The box is opened again for the next number: it opens with the
    // keyboard in its field.
    for (QAbstractButton *button : ui->buttonBox->buttons())
        KeyboardHome::serve(*button, *ui->edtTxt);
}

DlgRedirect::~DlgRedirect()
{
    delete ui;
}

QLineEdit *DlgRedirect::numberEdit() const
{
    return ui->edtTxt;
}
