// The favourites, phone-book and call-history pages of the tab area, built
// after the window's first paint or when first shown (mainformpages.h): each
// is wired when built, handed to the directory, and given the window's
// current look.
#include "mpgui.h"

#include "directoryview/directorypanel.h"
#include "mainformtabchain.h"
#include "widgets/customsearchlineedit.h"
#include "widgets/keyboardhome.h"

#include <QPushButton>

void MPGui::onFormPageBuilt(MainFormPages::Page page)
{
    // The directory panel drives a page's lists, searches and dates once
    // attached, its actions the menus and buttons; the window keeps the
    // search boxes' keys.
    const auto handKeysOver = [this](CustomSearchLineEdit *search) {
        search->clear();
        connect(search, &CustomSearchLineEdit::sigShortcutRequested, this, &MPGui::onShortcutRequested);
        connect(search, &CustomSearchLineEdit::sigDownArrowClicked, this, &MPGui::setFocusOnTable);
        search->setShortcutsList(fieldKeys());
    };
    switch (page) {
    case MainFormPages::Favourites: {
        DirectoryPanel::FavouritesPage widgets;
        widgets.tvFavourites = tvFavourites;
        directory->attachFavouritesPage(widgets);
        break;
    }
    case MainFormPages::Contacts: {
        handKeysOver(txtContactsSearch);
        lblUpdating->setMovie(loaderMovie);
        DirectoryPanel::ContactsPage widgets;
        widgets.tvContacts = tvContacts;
        widgets.txtContactsSearch = txtContactsSearch;
        widgets.btnAddContact = btnAddContact;
        // A contact added, the user goes on searching the phone book.
        KeyboardHome::serve(*btnAddContact, *txtContactsSearch);
        widgets.stackedContacts = stackedContacts;
        widgets.pageContacts = pageContacts;
        directory->attachContactsPage(widgets);
        break;
    }
    case MainFormPages::CallHistory: {
        handKeysOver(txtCdrSearch);
        DirectoryPanel::CdrPage widgets;
        widgets.tvCdr = tvCdr;
        widgets.txtCdrSearch = txtCdrSearch;
        widgets.cdrDateFrom = cdrDateFrom;
        widgets.cdrDateTo = cdrDateTo;
        widgets.cdrStckWidget = cdrStckWidget;
        widgets.pageCdrNoResults = pageCdrNoResults;
        widgets.pageCdr = pageCdr;
        widgets.cdrFilterButton = cdrFilterButton;
        directory->attachCdrPage(widgets);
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
