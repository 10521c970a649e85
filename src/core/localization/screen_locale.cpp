#include "core/localization/screen_locale.h"

#include "core/localization/translator.h"

namespace tovix {

QLocale localeOfLanguage(const QString& language) {
    if (language == QLatin1String("en")) return QLocale(QLocale::English, QLocale::UnitedStates);
    if (language == QLatin1String("uz")) return QLocale(QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan);
    return QLocale(QLocale::Russian, QLocale::Russia);
}

QLocale screenLocale() { return localeOfLanguage(Translator::instance().language()); }

}  // namespace tovix
