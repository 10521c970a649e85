#pragma once

// The toolkit's own texts (file dialogs, calendars, standard buttons) and its default locale
// follow the program's language: Translator::setLanguage applies them, with an application
// object, on its thread.

#include <QString>
#include <QStringList>

namespace tovix {

// Where the toolkit's own translations are looked for: the folder "translations" beside the
// executable (a deployed program), then the toolkit's installed ones.
QStringList toolkitTranslationFolders();

// The toolkit's language now in use ("" while its own English stands).
QString toolkitLanguage();

}  // namespace tovix
