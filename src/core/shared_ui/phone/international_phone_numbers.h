#pragma once

// The fixed catalogue of countries (237 rows, in the order choosers show them) and of phone
// masks, and the questions a phone field asks about a country. Countries are two capital
// letters ("UZ"); look-ups compare codes exactly.

#include "core/shared_ui/phone/mask_input_formatter.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>
#include <optional>

namespace tovix {

struct CountryModel {
    std::optional<QString> name;
    std::optional<QString> dialCode;
    std::optional<QString> code;

    bool operator==(const CountryModel&) const = default;
};

// A country row as stored: "name", "dial_code", "code".
struct CountryRow {
    const char* name;  // UTF-8
    const char* dialCode;
    const char* code;
};

namespace InternationalPhoneNumbersLibrary {

// The country rows, built once.
const QList<CountryRow>& allCountries();
// Country code -> mask (the part after the first "-" of the stored format).
const QHash<QString, QString>& phoneNumberMasks();

// A new list on every call, so callers may change it.
QList<CountryModel> getCountries();
QString getMask(const QString& code);
QString getHintStyleOfMask(const QString& code);
QString getDialCodeOfTheCountry(const QString& code);
// The flag file's name below the flag folder: code, " - ", the row's name (empty without a
// row) and ".svg".
QString countryFlagFileName(const QString& code);
// Asset path as the package names it.
QString getCountryFlagInSvg(const QString& code);
// The flag drawn at `size`: the shipped picture, or the code on a grey tile when the picture
// is missing.
QPixmap countryFlagPixmap(const QString& code, QSize size, qreal devicePixelRatio = 1.0);
// The folder holding the flag pictures; "assets/flags" beside the program unless set.
QString flagFolder();
void setFlagFolder(const QString& folder);

std::shared_ptr<MaskTextInputFormatter> inputFormatter(const QString& code);
// True when the mask and the number, each without spaces, are equally long.
bool checkIfPhoneNumberValid(const QString& mask, const QString& number);

}  // namespace InternationalPhoneNumbersLibrary

// CountryModel JSON: the keys "name", "dial_code", "code" in this order.
QString countryModelToJson(const CountryModel& m);

}  // namespace tovix
