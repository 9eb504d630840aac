// The interface language beyond the program's own texts: Qt's own texts (the
// buttons of the standard boxes, the calendar, the menus of the text fields)
// and the locale that dates are written in. The program's translation itself
// is the main window's.
#pragma once

#include <QLocale>

class QTranslator;

namespace InterfaceLanguage
{
// The locale of a language of the settings: 0 Italian, 1 English (British
// dates, day before month as in the other two), 2 Spanish; any other is the
// Italian of the source texts.
QLocale locale(int language);

// Makes `language` the one of Qt's own texts and of the dates: the default
// locale becomes its locale, the windows open take it (and hand it to their
// widgets), and `qtTexts` holds Qt's translation for it, installed. False
// when Qt's translation for it is not installed on this system: Qt's texts
// then stay in English, the dates follow the language all the same.
bool apply(int language, QTranslator &qtTexts);
} // namespace InterfaceLanguage
