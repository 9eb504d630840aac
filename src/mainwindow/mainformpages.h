// The pages of the main form's tab area that the window does not show when it
// opens: the favourites, the phone book and the call history. Each has a form
// of its own, built into its (empty) page of the tab widget when the page is
// first shown or asked for, and otherwise once the window is on screen, one
// page per turn of the event loop: the window's first frame does not wait for
// them. A page shown before it was built is built right then, in front of its
// first paint.
#pragma once

#include <QObject>

class QWidget;

namespace Ui
{
class FavouritesPage;
class ContactsPage;
class CdrPage;
} // namespace Ui

class MainFormPages : public QObject
{
    Q_OBJECT
public:
    enum Page { Favourites, Contacts, CallHistory };
    static constexpr int PageCount = 3;

    // The page widgets of the tab widget (built by the main form, empty) and
    // the forms to build into them; all outlive this object.
    struct Pages {
        QWidget *favourites = nullptr;
        QWidget *contacts = nullptr;
        QWidget *callHistory = nullptr;
    };
    MainFormPages(const Pages &pages, Ui::FavouritesPage &favourites, Ui::ContactsPage &contacts, Ui::CdrPage &cdr,
                  QObject *parent = nullptr);

    bool isBuilt(Page page) const { return built[page]; }
    bool allBuilt() const;
    // Builds the page now unless it is built; built() follows.
    void build(Page page);
    void buildAll();
    // Builds the pages not built yet, one per turn of the event loop from
    // the next turn on.
    void buildLater();

signals:
    // The page's form is built, its widgets exist from now on.
    void pageBuilt(MainFormPages::Page page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *pageWidget(Page page) const;

    Pages pages;
    Ui::FavouritesPage &favouritesForm;
    Ui::ContactsPage &contactsForm;
    Ui::CdrPage &cdrForm;
    bool built[PageCount] = {false, false, false};
};
