/*
 * Builds the tab area's keyboard stops in the form's order, leaving out the stops of pages not
 * built yet, and links them one after another behind the tab widget's tab bar.
 */
#include "mainformtabchain.h"

#include "ui_cdrpage.h"
#include "ui_contactspage.h"
#include "ui_favouritespage.h"
#include "ui_wdgveloraphone.h"

#include <QTabBar>

QList<QWidget *> mainFormTabStops(const Ui::wdgVeloraPhone &form, const Ui::FavouritesPage *favourites,
                                  const Ui::ContactsPage *contacts, const Ui::CdrPage *cdr)
{
    QList<QWidget *> stops;
    if (favourites)
        stops << favourites->tvFavourites;
    stops << form.txtExtSearch << form.tvExtensions;
    if (contacts)
        stops << contacts->txtContactsSearch << contacts->btnAddContact << contacts->tvContacts;
    if (cdr)
        stops << cdr->txtCdrSearch << cdr->cdrDateFrom << cdr->cdrDateTo << cdr->tvCdr;
    stops << form.qscrollArea;
    return stops;
}

void relinkMainFormTabArea(QTabWidget *tabs, const QList<QWidget *> &stops)
{
    // The chain starts at the tab bar, so the first stop follows it directly, and each later stop
    // follows the one before it.
    QWidget *previous = tabs->tabBar();
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}
