/*
 * Turns the numeric chat presence and busy-lamp states into translated display texts, each looked
 * up through QCoreApplication::translate under one shared context. Presence goes through a switch
 * with a catch-all. The busy-lamp state indexes a fixed table of source strings that
 * QT_TRANSLATE_NOOP only marks for lupdate, and a text is translated only when it is picked, under
 * the same context it was marked with.
 */
#include "mpguilabels.h"

#include <QCoreApplication>

QString MPGUI::translatePresenceStatus(CTILIB::ChatPresence presence)
{
    // Any presence not named below, including a value outside the enum, falls to the default and
    // shows "Offline".
    switch (presence) {
    case CTILIB::PresenceOnline:
        return QCoreApplication::translate("VeloraCTI", "Online");
    case CTILIB::PresenceAvailable:
        return QCoreApplication::translate("VeloraCTI", "Disponibile");
    case CTILIB::PresenceAway:
        return QCoreApplication::translate("VeloraCTI", "Fuori");
    case CTILIB::PresenceBusy:
        return QCoreApplication::translate("VeloraCTI", "Occupato");
    case CTILIB::PresenceNotAvailable:
        return QCoreApplication::translate("VeloraCTI", "Non disponibile");
    default:
        return QCoreApplication::translate("VeloraCTI", "Offline");
    }
}

QString MPGUI::translateBlfStatus(CTILIB::BlfStatus status)
{
    // Indexed by status + 1 for the states -1 to 17.
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("VeloraCTI", "Stato Interno non disponibile"), // -1
        QT_TRANSLATE_NOOP("VeloraCTI", "Interno libero"),                // 0
        QT_TRANSLATE_NOOP("VeloraCTI", "Interno in conversazione"),      // 1
        QT_TRANSLATE_NOOP("VeloraCTI", "Interno occupato"),              // 2
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 3
        QT_TRANSLATE_NOOP("VeloraCTI", "Stato Interno non disponibile"), // 4
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 5
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 6
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 7
        QT_TRANSLATE_NOOP("VeloraCTI", "L'interno sta squillando"),      // 8
        QT_TRANSLATE_NOOP("VeloraCTI", "L'interno sta squillando"),      // 9
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 10
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 11
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 12
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 13
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 14
        QT_TRANSLATE_NOOP("VeloraCTI", "Offline"),                       // 15
        QT_TRANSLATE_NOOP("VeloraCTI", "Interno in attesa"),             // 16
        QT_TRANSLATE_NOOP("VeloraCTI", "Interno in conversazione"),      // 17
    };
    // Shifts the range -1..17 onto 0..18: status -1 gives index 0, status 2 gives index 3
    // ("Interno occupato"), status 8 gives index 9 ("L'interno sta squillando").
    const int index = int(status) + 1;
    // The table has 19 entries, so a status below -1 or above 17 gives an index outside 0..18 and
    // returns "Offline" without reading past the array.
    if (index < 0 || index >= int(sizeof(texts) / sizeof(texts[0])))
        return QCoreApplication::translate("VeloraCTI", "Offline");
    // The table holds only source texts; passing the same context here as in QT_TRANSLATE_NOOP
    // makes the lookup find what lupdate filed.
    return QCoreApplication::translate("VeloraCTI", texts[index]);
}
