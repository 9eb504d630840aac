/*
 * Serves the chat from the panel's extension map: it looks colleagues up by number and writes the
 * presence the chat reports back into that map.
 */
#include "directorychatlookup.h"

#include "directorypanel.h"

bool DirectoryChatLookup::findExtension(const QString &exten, Contact *contact) const
{
    const auto it = panel.extensions().constFind(exten);
    if (it == panel.extensions().constEnd())
        return false;
    // A null contact turns this into a bare existence check.
    if (contact) {
        contact->name = it->name;
        contact->presence = it->presence;
        contact->presenceText = it->presenceText;
    }
    return true;
}

bool DirectoryChatLookup::updateExtensionPresence(const QString &exten, int presence, const QString &message)
{
    return panel.setExtenPresence(exten, presence, message);
}

void DirectoryChatLookup::clearExtensionPresences()
{
    MctiExtenMap *map = panel.extensionMap();
    for (auto it = map->begin(); it != map->end(); ++it) {
        // Presence -1 with empty text is what the extension painter shows as offline.
        it->presence = -1;
        it->presenceText.clear();
    }
}
