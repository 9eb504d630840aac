// Keyboard order of the main form's tab area.
//
// The main form links its stops one after the other, and one of those links
// goes from the tab widget into its own pages. Qt resolves that link through
// the tab widget's focus proxy (its tab bar) to the last focusable widget
// inside the pages, and the pages' stops end up in a focus cycle of their
// own: Tab pressed in a page never leaves it again. The pages built later
// (mainformpages.h) join the window's chain at its end. Call this after the
// form is built and after each page is built: it puts the tab area's stops
// back in the window's single cycle, after the tab bar, in the form's order.
#pragma once

#include <QList>

class QTabWidget;
class QWidget;

namespace Ui
{
class wdgVeloraPhone;
class FavouritesPage;
class ContactsPage;
class CdrPage;
} // namespace Ui

// The tab area's stops in the form's order: tvFavourites, txtExtSearch,
// tvExtensions, txtContactsSearch, btnAddContact, tvContacts, txtCdrSearch,
// cdrDateFrom, cdrDateTo, tvCdr, qscrollArea. A page's stops are left out
// while `favourites`, `contacts` or `cdr` is null (the page is not built).
QList<QWidget *> mainFormTabStops(const Ui::wdgVeloraPhone &form, const Ui::FavouritesPage *favourites,
                                  const Ui::ContactsPage *contacts, const Ui::CdrPage *cdr);

void relinkMainFormTabArea(QTabWidget *tabs, const QList<QWidget *> &stops);
