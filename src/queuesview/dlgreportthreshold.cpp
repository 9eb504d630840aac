/*
 * Builds the request for a call-centre report: a period type from a combo and two columns of five
 * integer thresholds, one for answered calls and one for lost calls. setDefaultValues loads a
 * previous request. OK opens a save-file prompt, and once a file is chosen the dialog emits
 * sigCCReportRequested with the period, both sorted threshold lists and a file name ending in
 * .xlsx, then closes. fill and read pass between the sorted lists and the editors in row order.
 */
#include "dlgreportthreshold.h"

#include "framework/promptservice.h"
#include "queues/queuerules.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

DlgReportThreshold::DlgReportThreshold(PromptService &promptService, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), prompts(promptService)
{
    setObjectName(QStringLiteral("dlgReportThreshold"));
    setWindowTitle(tr("Creazione report"));
    setWindowIcon(QIcon(QStringLiteral(":/images/veloraCTI.png")));
    setFont(QFont(QStringLiteral("Arial"), 9));
    resize(480, 191);
    auto *layout = new QVBoxLayout(this);
    auto *periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel(tr("Periodo del report"), this));
    cbTimeRange = new QComboBox(this);
    cbTimeRange->setObjectName(QStringLiteral("cbTimeRange"));
    // The texts are translated in the MspMainWidget context, so they match the supervisor panel's
    // own period combo. Each item carries its period type as data, which setDefaultValues looks up
    // and chooseOutputDir sends.
    for (const QueueRules::PeriodChoice &c : QueueRules::periodChoices())
        cbTimeRange->addItem(QCoreApplication::translate("MspMainWidget", c.text), c.type);
    // The second entry is the default until setDefaultValues picks another.
    cbTimeRange->setCurrentIndex(1);
    periodRow->addWidget(cbTimeRange);
    layout->addLayout(periodRow);
    auto *group = new QGroupBox(tr("Soglie di monitoraggio (in secondi)"), this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(tr("Sulle risposte"), group), 0, 1);
    grid->addWidget(new QLabel(tr("Sugli abbandoni"), group), 0, 2);
    const QStringList rows{tr("I soglia"), tr("II soglia"), tr("III soglia"), tr("IV soglia"), tr("V soglia")};
    // Five rows with two editors each: column 1 holds answered-call thresholds (txtThrAnsw1 to
    // txtThrAnsw5), column 2 holds lost-call thresholds (txtThrLost1 to txtThrLost5). The editors
    // go into answeredEdits and lostEdits in row order, which fill and read rely on.
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(rows.at(i), group), i + 1, 0);
        for (int side = 0; side < 2; ++side) {
            auto *edit = new QLineEdit(group);
            edit->setObjectName(QStringLiteral("%1%2")
                                    .arg(side ? QStringLiteral("txtThrLost") : QStringLiteral("txtThrAnsw"))
                                    .arg(i + 1));
            edit->setAlignment(Qt::AlignCenter);
            // Only whole numbers from 0 to 999999 can be typed. An empty field is still allowed,
            // and read skips it.
            edit->setValidator(new QIntValidator(0, 999999, edit));
            grid->addWidget(edit, i + 1, side + 1);
            (side ? lostEdits : answeredEdits) << edit;
        }
    }
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgReportThreshold::chooseOutputDir);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void DlgReportThreshold::setDefaultValues(CTILIB::PeriodType period, const QList<int> &answered, const QList<int> &lost,
                                          const QString &file)
{
    // The file is kept only to choose the starting folder of the save prompt.
    fileName = file;
    const int index = cbTimeRange->findData(int(period));
    // A period type the combo does not offer leaves the current choice as it is.
    if (index >= 0)
        cbTimeRange->setCurrentIndex(index);
    setAnswerThresholdList(answered);
    setLostThresholdList(lost);
}

void DlgReportThreshold::fill(const QList<QLineEdit *> &edits, QList<int> values)
{
    // Values are sorted before filling. For example, [60, 20] puts 20 in the first row and 60 in
    // the second, and clears rows three to five. Values past the fifth have no editor and are
    // dropped.
    std::sort(values.begin(), values.end());
    for (int i = 0; i < edits.size(); ++i)
        edits.at(i)->setText(i < values.size() ? QString::number(values.at(i)) : QString());
}

QList<int> DlgReportThreshold::read(const QList<QLineEdit *> &edits)
{
    QList<int> values;
    for (QLineEdit *e : edits) {
        bool ok = false;
        // Blank or non-numeric fields are skipped and the rest are sorted. For example, the fields
        // "30", "" and "10" give [10, 30].
        const int v = e->text().trimmed().toInt(&ok, 10);
        if (ok && v >= 0)
            values << v;
    }
    std::sort(values.begin(), values.end());
    return values;
}

void DlgReportThreshold::setAnswerThresholdList(QList<int> values)
{
    fill(answeredEdits, values);
}

void DlgReportThreshold::setLostThresholdList(QList<int> values)
{
    fill(lostEdits, values);
}

QList<int> DlgReportThreshold::getAnswerThresholdList() const
{
    return read(answeredEdits);
}

QList<int> DlgReportThreshold::getLostThresholdList() const
{
    return read(lostEdits);
}

QString DlgReportThreshold::reportFileName(const QString &chosen)
{
    // The pattern is built once and matched anywhere in the name, ignoring case. So "rep.XLSX" is
    // kept as it is, and "rep" becomes "rep.xlsx".
    static const QRegularExpression extension(QStringLiteral("\\.xlsx"), QRegularExpression::CaseInsensitiveOption);
    return chosen.contains(extension) ? chosen : chosen + QStringLiteral(".xlsx");
}

void DlgReportThreshold::chooseOutputDir()
{
    // With no previous file the folder stays empty, and the prompt picks its own starting place.
    const QString dir = fileName.isEmpty() ? QString() : QFileInfo(fileName).path();
    const QString chosen =
        prompts.getSaveFileName(this, tr("Scegli dove salvare il report"), dir, QStringLiteral("*.xlsx"));
    // If the file choice is cancelled, nothing is emitted and the report dialog stays open.
    if (chosen.isEmpty())
        return;
    emit sigCCReportRequested(CTILIB::PeriodType(cbTimeRange->currentData().toInt()), getAnswerThresholdList(),
                              getLostThresholdList(), reportFileName(chosen));
    // The dialog closes only after the request has been emitted.
    accept();
}
