#include "interfacelanguage.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

namespace InterfaceLanguage
{
QLocale locale(int language)
{
    switch (language) {
    case 1:
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case 2:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    default:
        return QLocale(QLocale::Italian, QLocale::Italy);
    }
}

bool apply(int language, QTranslator &qtTexts)
{
    const QLocale wanted = locale(language);
    QLocale::setDefault(wanted);
    // A window takes the default locale when it is made, its widgets take
    // their window's: those already open take the new one now.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->testAttribute(Qt::WA_SetLocale))
            w->unsetLocale();
    }
    // Qt's catalogue "qt" brings those of its modules (qtbase, qtmultimedia...).
    QCoreApplication::removeTranslator(&qtTexts);
    if (!qtTexts.load(wanted, QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&qtTexts);
    return true;
}
} // namespace InterfaceLanguage
