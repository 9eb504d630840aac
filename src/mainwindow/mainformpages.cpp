#include "mainformpages.h"

#include "ui_cdrpage.h"
#include "ui_contactspage.h"
#include "ui_favouritespage.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QWidget>

MainFormPages::MainFormPages(const Pages &pages, Ui::FavouritesPage &favourites, Ui::ContactsPage &contacts,
                             Ui::CdrPage &cdr, QObject *parent)
    : QObject(parent), pages(pages), favouritesForm(favourites), contactsForm(contacts), cdrForm(cdr)
{
    for (int p = 0; p < PageCount; ++p)
        pageWidget(Page(p))->installEventFilter(this);
}

QWidget *MainFormPages::pageWidget(Page page) const
{
    switch (page) {
    case Favourites:
        return pages.favourites;
    case Contacts:
        return pages.contacts;
    case CallHistory:
        break;
    }
    return pages.callHistory;
}

bool MainFormPages::allBuilt() const
{
    for (bool b : built) {
        if (!b)
            return false;
    }
    return true;
}

void MainFormPages::build(Page page)
{
    if (built[page])
        return;
    built[page] = true;
    QWidget *container = pageWidget(page);
    container->removeEventFilter(this);
    switch (page) {
    case Favourites:
        favouritesForm.setupUi(container);
        break;
    case Contacts:
        contactsForm.setupUi(container);
        break;
    case CallHistory:
        cdrForm.setupUi(container);
        break;
    }
    emit pageBuilt(page);
    if (container->isVisible()) {
        // A page built as it is shown: its widgets show with it, as they do
        // in a page built before (the layout would show them only on a later
        // turn, after the page's first paint).
        for (QWidget *child : container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && !(child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                child->show();
        }
    } else if (QLayout *layout = container->layout()) {
        // Hidden: its widgets are laid out in the page as it stands, as the
        // tab widget does with a page added to it, so that its lists size
        // their columns for a page and not for a new widget's small default.
        layout->activate();
    }
}

void MainFormPages::buildAll()
{
    for (int p = 0; p < PageCount; ++p)
        build(Page(p));
}

void MainFormPages::buildLater()
{
    QTimer::singleShot(0, this, [this] {
        for (int p = 0; p < PageCount; ++p) {
            if (!built[p]) {
                build(Page(p));
                buildLater();
                return;
            }
        }
    });
}

bool MainFormPages::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        for (int p = 0; p < PageCount; ++p) {
            if (watched == pageWidget(Page(p)))
                build(Page(p));
        }
    }
    return QObject::eventFilter(watched, event);
}
