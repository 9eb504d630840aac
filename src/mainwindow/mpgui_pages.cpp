// The favourites, phone-book and call-history pages of the tab area, built
// after the window's first paint or when first shown (mainformpages.h): each
// is wired when built, handed to the directory, and given the window's
// current look.
#include "mpgui.h"

#include "directory/customtreeview.h"
#include "directory/directoryactions.h"
#include "directory/directorypanel.h"
#include "mainformtabchain.h"
#include "widgets/customsearchlineedit.h"

#include <QDateEdit>
#include <QPushButton>

void MPGui::onFormPageBuilt(MainFormPages::Page page)
{
    DirectoryPanel *panel = directory;
    DirectoryActions *actions = dirActions;
    switch (page) {
    case MainFormPages::Favourites: {
        CustomTreeView *view = tvFavourites;
        connect(view, &CustomTreeView::clicked, panel,
                [panel, view](const QModelIndex &index) { panel->onClickedOnExtenTable(view, index); });
        connect(view, &CustomTreeView::customContextMenuRequested, actions,
                [actions, view](const QPoint &pos) { actions->openExtensionMenu(view, pos); });
        const auto open = [panel, view](const QModelIndex &index) { panel->onDblClickedOnContactsTable(view, index); };
        connect(view, &CustomTreeView::doubleClicked, panel, open);
        connect(view, &CustomTreeView::sigEnterPressed, panel, open);
        DirectoryPanel::FavouritesPage widgets;
        widgets.tvFavourites = view;
        panel->attachFavouritesPage(widgets);
        break;
    }
    case MainFormPages::Contacts: {
        txtContactsSearch->clear();
        lblUpdating->setMovie(loaderMovie);
        CustomTreeView *view = tvContacts;
        const auto open = [panel, view](const QModelIndex &index) { panel->onDblClickedOnContactsTable(view, index); };
        connect(view, &CustomTreeView::doubleClicked, panel, open);
        connect(view, &CustomTreeView::sigEnterPressed, panel, open);
        connect(view, &CustomTreeView::customContextMenuRequested, actions,
                [actions, view](const QPoint &pos) { actions->openContactMenu(view, pos); });
        connect(txtContactsSearch, &QLineEdit::textChanged, panel, &DirectoryPanel::updateSearchResults);
        connect(txtContactsSearch, &CustomSearchLineEdit::sigShortcutRequested, this, &MPGui::onShortcutRequested);
        connect(txtContactsSearch, &CustomSearchLineEdit::sigDownArrowClicked, this, &MPGui::setFocusOnTable);
        txtContactsSearch->setShortcutsList(shortcutsMap.keys());
        connect(btnAddContact, &QPushButton::clicked, actions,
                [actions] { actions->onAddNewContactRequested(QString()); });
        DirectoryPanel::ContactsPage widgets;
        widgets.tvContacts = view;
        widgets.txtContactsSearch = txtContactsSearch;
        widgets.btnAddContact = btnAddContact;
        widgets.stackedContacts = stackedContacts;
        widgets.pageContacts = pageContacts;
        panel->attachContactsPage(widgets);
        break;
    }
    case MainFormPages::CallHistory: {
        txtCdrSearch->clear();
        CustomTreeView *view = tvCdr;
        const auto open = [panel, view](const QModelIndex &index) { panel->onDblClickedOnCdrTable(view, index); };
        connect(view, &CustomTreeView::doubleClicked, panel, open);
        connect(view, &CustomTreeView::sigEnterPressed, panel, open);
        connect(view, &CustomTreeView::customContextMenuRequested, actions,
                [actions, view](const QPoint &pos) { actions->openCdrMenu(view, pos); });
        connect(txtCdrSearch, &QLineEdit::textChanged, panel, &DirectoryPanel::updateCdrSearchResults);
        connect(txtCdrSearch, &CustomSearchLineEdit::sigShortcutRequested, this, &MPGui::onShortcutRequested);
        connect(txtCdrSearch, &CustomSearchLineEdit::sigDownArrowClicked, this, &MPGui::setFocusOnTable);
        txtCdrSearch->setShortcutsList(shortcutsMap.keys());
        connect(cdrFilterButton, &QPushButton::clicked, this, &MPGui::onCdrFilterButtonClicked);
        DirectoryPanel::CdrPage widgets;
        widgets.tvCdr = view;
        widgets.txtCdrSearch = txtCdrSearch;
        widgets.cdrDateFrom = cdrDateFrom;
        widgets.cdrDateTo = cdrDateTo;
        widgets.cdrStckWidget = cdrStckWidget;
        widgets.pageCdrNoResults = pageCdrNoResults;
        widgets.pageCdr = pageCdr;
        widgets.cdrFilterButton = cdrFilterButton;
        // The panel sets the dates' range first: "from" never after "to".
        panel->attachCdrPage(widgets);
        connect(cdrDateFrom, &QDateEdit::dateChanged, panel, &DirectoryPanel::onDateFilterChanged);
        connect(cdrDateTo, &QDateEdit::dateChanged, panel, &DirectoryPanel::onDateFilterChanged);
        break;
    }
    }
    fitListsToView();
    relinkTabArea();
}

void MPGui::relinkTabArea()
{
    const auto built = [this](MainFormPages::Page page) { return pages && pages->isBuilt(page); };
    relinkMainFormTabArea(tabContactsWidget, mainFormTabStops(*this, built(MainFormPages::Favourites) ? this : nullptr,
                                                              built(MainFormPages::Contacts) ? this : nullptr,
                                                              built(MainFormPages::CallHistory) ? this : nullptr));
}
