/*
 * These tests pin the phone catalogue: the country list, the mask table kept beside it, the
 * look-ups by two-letter code, the validity check, the flag names and the input formatter.
 * Countries and masks are two separate tables that don't cover the same codes, so the tests walk
 * each one against the other and fix the differences by name. The look-ups answer an unknown code
 * with an empty string. A change to either table therefore has to be matched by the counts and
 * code lists here.
 */
#include "core/shared_ui/phone/international_phone_numbers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace tovix {
namespace {

namespace lib = InternationalPhoneNumbersLibrary;

TEST(PhoneCatalogue, CountryListShapeAndOrder) {
    const auto countries = lib::getCountries();
    ASSERT_EQ(countries.size(), 237);
    EXPECT_EQ(countries.first().code, "AF");
    EXPECT_EQ(countries.last().code, "ZW");
    QSet<QString> codes;
    const QRegularExpression dial(QStringLiteral("^\\+[0-9]+$"));
    const QRegularExpression code(QStringLiteral("^[A-Z]{2}$"));
    for (const auto& c : countries) {
        // The fields are optionals, so this stops the test before an empty one is dereferenced
        // below.
        ASSERT_TRUE(c.name && c.dialCode && c.code);
        EXPECT_FALSE(c.name->isEmpty()) << c.code->toStdString();
        EXPECT_TRUE(dial.match(*c.dialCode).hasMatch()) << c.code->toStdString();
        EXPECT_TRUE(code.match(*c.code).hasMatch()) << c.code->toStdString();
        codes.insert(*c.code);
    }
    // The set is as large as the list, so no code occurs twice.
    EXPECT_EQ(codes.size(), 237);
    for (const char* missing : {"KE", "CI", "CV", "CW", "SX"}) EXPECT_FALSE(codes.contains(missing)) << missing;
    // The departures from alphabetical order.
    auto indexOf = [&](const char* c) {
        for (int i = 0; i < countries.size(); ++i) {
            if (countries[i].code == QLatin1String(c)) return i;
        }
        // A code that is absent can't pass the checks below by accident: with JO gone the expected
        // place of UZ would be 0, which AF holds.
        return -1;
    };
    EXPECT_EQ(indexOf("UZ"), indexOf("JO") + 1);
    EXPECT_EQ(indexOf("KZ"), indexOf("UZ") + 1);
    EXPECT_EQ(indexOf("KG"), indexOf("KW") + 1);
    EXPECT_EQ(indexOf("TJ"), indexOf("TW") + 1);
    EXPECT_EQ(indexOf("VA"), indexOf("HT") + 1);
}

TEST(PhoneCatalogue, ListIsACopy) {
    auto first = lib::getCountries();
    first.clear();
    EXPECT_EQ(lib::getCountries().size(), 237);
}

TEST(PhoneCatalogue, LookUps) {
    struct Case {
        const char* code;
        const char* dial;
        const char* mask;
    };
    // A dial code and a mask can each be there without the other: GB has only the first, UK only
    // the second. Codes are matched with their case, so "uz" finds neither.
    const Case cases[] = {
        {"UZ", "+998", "(##) ### ## ##"},
        {"KZ", "+7", "(###) ### ## ##"},
        {"RU", "+7", "(###) ### ## ##"},
        {"BR", "+55", "9#### ####"},
        {"SX", "", "###-####"},
        {"GB", "+44", ""},
        {"UK", "", "(##) #### ####"},
        {"KE", "", "(###) ######"},
        {"AS", "+1684", "### ####"},
        {"VG", "+1284", "### ####"},
        {"US", "+1", "(###) ### ####"},
        {"uz", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib::getDialCodeOfTheCountry(c.code), QLatin1String(c.dial)) << c.code;
        EXPECT_EQ(lib::getMask(c.code), QLatin1String(c.mask)) << c.code;
    }
    // The count fits the lists in the next test: 237 countries less 15 without a mask, plus 8
    // masks without a country, makes 230.
    EXPECT_EQ(lib::phoneNumberMasks().size(), 230);
    EXPECT_EQ(lib::getHintStyleOfMask("UZ"), "(XX) XXX XX XX");
    // Only the # places turn into X; a fixed digit of the mask stays.
    EXPECT_EQ(lib::getHintStyleOfMask("TV"), "2XXXX");
    EXPECT_EQ(lib::getHintStyleOfMask("GB"), "");
    EXPECT_EQ(QString::fromUtf8(lib::allCountries().at(107).name), QString::fromUtf8("Узбекистан"));
}

TEST(PhoneCatalogue, CountriesWithoutMaskAndMasksWithoutCountry) {
    QStringList noMask;
    for (const auto& c : lib::getCountries()) {
        if (lib::getMask(*c.code).isEmpty()) noMask << *c.code;
    }
    noMask.sort();
    EXPECT_EQ(noMask, (QStringList{"AX", "BL", "CC", "CX", "GB", "GG", "GP", "GS", "IM", "JE", "MF", "PM", "PN", "PR", "SJ"}));
    QStringList noRow;
    // Begin and end come from two calls, so both must refer to the same table.
    for (auto it = lib::phoneNumberMasks().begin(); it != lib::phoneNumberMasks().end(); ++it) {
        if (lib::getDialCodeOfTheCountry(it.key()).isEmpty()) noRow << it.key();
    }
    noRow.sort();
    EXPECT_EQ(noRow, (QStringList{"AC", "AN", "CI", "CV", "CW", "KE", "SX", "UK"}));
}

TEST(PhoneCatalogue, ValidityFlagsAndFormatter) {
    const QString uz = lib::getMask("UZ");
    EXPECT_TRUE(lib::checkIfPhoneNumberValid(uz, "(12) 345 67 89"));
    // One digit short of the mask, 13 characters instead of 14, is already invalid.
    EXPECT_FALSE(lib::checkIfPhoneNumberValid(uz, "(12) 345 67 8"));
    EXPECT_TRUE(lib::checkIfPhoneNumberValid("", ""));
    EXPECT_TRUE(lib::checkIfPhoneNumberValid("", "  "));
    EXPECT_FALSE(lib::checkIfPhoneNumberValid("", "1"));

    EXPECT_EQ(lib::getCountryFlagInSvg("KZ"),
              QString::fromUtf8("packages/international_phone_numbers/assets/flags/KZ - Казахстан.svg"));
    // KE has no row to take a name from, so the part after the dash stays empty.
    EXPECT_EQ(lib::countryFlagFileName("KE"), "KE - .svg");

    auto f = lib::inputFormatter("UZ");
    EXPECT_EQ(f->mask(), uz);
    // The first digit brings the mask's opening bracket with it.
    EXPECT_EQ(f->formatEditUpdate({"", 0, 0}, {"9", 1, 1}).text, "(9");

    EXPECT_EQ(countryModelToJson(CountryModel{"A \"b\"", "+1", "AB"}),
              R"({"name":"A \"b\"","dial_code":"+1","code":"AB"})");
    EXPECT_FALSE(lib::countryFlagPixmap("KE", QSize(24, 16)).isNull());
}

}  // namespace
}  // namespace tovix
