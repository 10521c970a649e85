#pragma once

#include <QLocale>
#include <QString>

namespace tovix {

// The locale of a program language ("ru", "en", "uz"): month and day names, first day of the
// week. Only widgets that show names are given it; numbers keep the program's own format.
QLocale localeOfLanguage(const QString& language);
// The locale of the language chosen now.
QLocale screenLocale();

}  // namespace tovix
