/*
 * Keeps ten check boxes in step with the call-history filter held by the settings store, bit i of
 * the stored value standing for boxes[i]. updateGui reads the store onto the boxes, checkedFlags
 * reads the boxes back into flags, and the OK button writes them to the store and emits
 * sigCdrFilterChanged; closing the window otherwise stores nothing. The incoming box gates the
 * boxes from Internal to Queue, and the group and queue boxes are further withdrawn while
 * queueGroupAvailable is false. The boxes list must be filled before updateGui runs, as the
 * constructor does.
 */
#include "wdgcdrfilter.h"

#include "settings/msettingsstore.h"
#include "widgets/screenfit.h"

#include <QCheckBox>
#include <QCloseEvent>

wdgCdrFilter::wdgCdrFilter(MSettingsStore &settingsStore, QWidget *parent) : QWidget(parent), settings(settingsStore)
{
    setupUi(this);
    // A fixed size, the form's or the larger one its texts need in the
    // program's fonts: no box or button is cut.
    ensurePolished();
    setFixedSize(sizeHint().expandedTo(minimumSize()));
    // This order is the bit order: the Box enum indexes this list, so Incoming is bit 0 and
    // NotAnswered bit 9; reordering either one breaks the mapping to the stored filter.
    boxes = {incoming_cB, outcoming_cB, int_source_cB, ext_source_cB, other_source_cB,
             direct_cB,   group_cB,     queue_cB,      answered_cB,   notAnswered_cB};
    updateGui();
}

MctiConfig::MCdrFilterFlags wdgCdrFilter::checkedFlags() const
{
    int sum = 0;
    // Example: incoming and answered checked give 1 + 256 = 257.
    for (int bit = 0; bit < boxes.size(); ++bit) {
        if (boxes.at(bit)->isChecked())
            sum += 1 << bit;
    }
    return MctiConfig::MCdrFilterFlags(sum);
}

void wdgCdrFilter::updateGui()
{
    const int value = int(settings.getCdrFilterValue());
    // Without the incoming bit, Internal through Queue are cleared and disabled.
    if (!(value & 0x1)) {
        incoming_cB->setChecked(false);
        for (int b = Internal; b <= Queue; ++b) {
            boxes.at(b)->setChecked(false);
            boxes.at(b)->setEnabled(false);
        }
    } else {
        // Re-enabling the incoming-only boxes happens in on_incoming_cB_stateChanged, so it runs
        // only when this call actually changes the box's state.
        incoming_cB->setChecked(true);
    }
    // An incoming-only box may end up checked while disabled.
    for (int bit = Outgoing; bit < boxes.size(); ++bit)
        boxes.at(bit)->setChecked(value & (1 << bit));
}

void wdgCdrFilter::on_incoming_cB_stateChanged(int state)
{
    const bool on = state == Qt::Checked;
    for (int b = Internal; b <= Queue; ++b) {
        if (!on) {
            boxes.at(b)->setChecked(false);
            boxes.at(b)->setEnabled(false);
        } else {
            // Re-enabled boxes keep their check state; group and queue stay disabled while
            // queueGroupAvailable is false.
            boxes.at(b)->setEnabled(!isUnavailable(b));
        }
    }
}

void wdgCdrFilter::setAll(bool on)
{
    for (int b = 0; b < boxes.size(); ++b) {
        // Incoming is index 0, so with true it is checked first and its slot enables the boxes
        // that follow before they are checked; unavailable group and queue boxes are skipped.
        if (!isUnavailable(b))
            boxes.at(b)->setChecked(on);
    }
}

void wdgCdrFilter::on_selectAllButton_clicked()
{
    setAll(true);
}

void wdgCdrFilter::on_unselectAllButton_clicked()
{
    setAll(false);
}

void wdgCdrFilter::on_missedCallsButton_clicked()
{
    // Checking incoming first lets its slot enable Internal through Queue before they are checked
    // below.
    incoming_cB->setChecked(true);
    outcoming_cB->setChecked(false);
    for (int b = Internal; b <= Queue; ++b) {
        if (!isUnavailable(b))
            boxes.at(b)->setChecked(true);
    }
    answered_cB->setChecked(false);
    notAnswered_cB->setChecked(true);
}

void wdgCdrFilter::on_restoreButton_clicked()
{
    // Unapplied changes are dropped by reloading the stored filter.
    updateGui();
}

void wdgCdrFilter::putOnTop()
{
    show();
    // Opened, it is centred on the main window (directorypanel.cpp); already
    // open, it stays where it is, on the screen.
    ScreenFit::keepInside(this);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void wdgCdrFilter::on_okButton_clicked()
{
    const MctiConfig::MCdrFilterFlags flags = checkedFlags();
    settings.setCdrFilterValue(flags);
    emit sigCdrFilterChanged(flags);
    close();
}

void wdgCdrFilter::disableQueueGroupCheckboxes()
{
    queueGroupAvailable = false;
    for (QCheckBox *box : {group_cB, queue_cB}) {
        box->setEnabled(false);
        box->setChecked(false);
    }
    const int stored = int(settings.getCdrFilterValue());
    // 0xc0 is 64 + 128, bits 6 and 7, which are Group and Queue in the Box enum; the store loses
    // them at once and listeners get the new value without the OK button.
    const MctiConfig::MCdrFilterFlags value(stored & ~0xc0);
    settings.setCdrFilterValue(value);
    emit sigCdrFilterChanged(value);
}

void wdgCdrFilter::enableQueueGroupCheckboxes()
{
    // Their check state and the stored filter stay as they are.
    queueGroupAvailable = true;
    group_cB->setEnabled(true);
    queue_cB->setEnabled(true);
}

void wdgCdrFilter::closeEvent(QCloseEvent *event)
{
    // Emitted on every close, including the one from OK, so on apply listeners get
    // sigCdrFilterChanged before sigCdrFilterClosed.
    QWidget::closeEvent(event);
    emit sigCdrFilterClosed();
}
