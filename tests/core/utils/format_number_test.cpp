/*
 * Pins down rounding, decimal conversion and the texts shown for numbers, money, measures and
 * shortened amounts. Most tests are tables with exact expected results, so a change in a single
 * digit shows up. Rounding works on the decimal digits a person would read, not on the binary
 * value, and the formatting tests build on that rule. The shortened forms take their unit texts
 * from the translator, so those tests go through a fixture that loads the translations and picks
 * the language.
 */
#include "core/utils/extensions/format_number.h"

#include "core/utils/extensions/decimal.h"

#include "core/localization/translator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovix {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RoundUpTest, HalvesGoAwayFromZeroOnTheDecimalTheCashierSees) {
    struct Case {
        std::optional<double> value;
        int places;
        double expected;
    };
    // A half moves away from zero at the chosen place, and negative places round to the left of
    // the point: 1250 at -2 is 12.5 hundreds, so 1300, while 1234.5 gives 1200. Missing and
    // non-finite values become 0.
    const Case cases[] = {
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {1.23456, 3, 1.235},
        {kInf, 3, 0.0},
        {std::nullopt, 3, 0},
        {kNaN, 2, 0.0},
        {0.5, 0, 1.0},
        {-0.5, 0, -1.0},
        {0.05, 1, 0.1},
        {0.04, 1, 0.0},
        {0.004, 2, 0.0},
        {0.1 + 0.2, 3, 0.3},
        // Binary traps: the double nearest 1.005 is slightly below it, yet 1.005 is a half.
        {1.005, 2, 1.01},
        {2.675, 2, 2.68},
        {-1.005, 2, -1.01},
        {0.285, 2, 0.29},
        {1.0049, 2, 1.0},
        {999.9995, 3, 1000},
        {9.995, 2, 10.0},
        {-9.995, 2, -10.0},
        {1234.5, -2, 1200},
        {1250, -2, 1300},
        {-1250, -2, -1300},
        {49, -2, 0},
        {1e308, 3, 0.0},  // scaled past the double range
        {123456789.123456789, 6, 123456789.123457},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so the result must be the same double as the literal: 0.1 + 0.2
        // to three places has to be 0.3, not 0.30000000000000004.
        EXPECT_EQ(roundUp(c.value, c.places), c.expected)
            << (c.value ? std::to_string(*c.value) : "none") << " to " << c.places;
    }
    EXPECT_EQ(roundUp(1.23456), 1.235);  // three places by default
}

TEST(DecimalTest, DigitsReadBackAsTheSameDouble) {
    // The list includes the edges of the double range: the smallest value above zero, 5e-324, the
    // largest finite one, and the smallest normal one with a minus. 9007199254740993 has no double
    // of its own, so the literal is already rounded when it is stored.
    const double values[] = {0.1, 0.1 + 0.2, 1.005, 2.675, 123456.789, -0.001, 1e-300, 5e-324,
                             1.7976931348623157e308, -2.2250738585072014e-308, 1e21, 123e-20, 9007199254740993.0};
    for (double v : values) {
        EXPECT_EQ(decimal::toDouble(decimal::fromDouble(v)), v) << v;
    }
    // Plain text never uses an exponent; the zeros are written out on either side of the point.
    EXPECT_EQ(decimal::plainText(decimal::fromDouble(1.5e-7)), QStringLiteral("0.00000015"));
    EXPECT_EQ(decimal::plainText(decimal::fromDouble(-1.2e21)), QStringLiteral("-1200000000000000000000"));
    EXPECT_EQ(decimal::plainText(decimal::fromDouble(0.0)), QStringLiteral("0"));
    // Negative zero loses its sign, so a user does not see "-0".
    EXPECT_EQ(decimal::plainText(decimal::fromDouble(-0.0)), QStringLiteral("0"));
    // Formatting names non-finite values, whereas roundUp turns them into 0.
    EXPECT_EQ(formatNumber(kNaN), QStringLiteral("NaN"));
    EXPECT_EQ(formatNumber(-kInf), QStringLiteral("-∞"));
}

TEST(RoundDownTest, FloorsToSixPlaces) {
    struct Case {
        double value;
        double expected;
    };
    // Flooring goes towards minus infinity, so -1.0000005 becomes -1.000001 where cutting digits
    // off would give -1. The double nearest 4.35 is slightly below it, and flooring that binary
    // value would give 4.349999; the decimal digits keep 4.35.
    const Case cases[] = {
        {1.0000005, 1.0},
        {-1.0000005, -1.000001},
        {1.23456789, 1.234567},
        {4.35, 4.35},
        {-0.0000001, -0.000001},
        {kInf, 0.0},
        {kNaN, 0.0},
        {7, 7},
        {-2.5, -2.5},
    };
    for (const auto& c : cases) EXPECT_EQ(roundDown(c.value), c.expected) << c.value;
}

TEST(RoundToIntIfZeroDecimalTest, AFractionStartingWithNineCarries) {
    struct Case {
        double value;
        qint64 expected;
    };
    // The first digit after the point decides. A 9 there carries away from zero, so 2.95 is 3 and
    // -2.95 is -3; anything else is cut off, so 2.5 is 2 and 2.09 is 2. Values outside qint64 stop
    // at its limits, while infinity and NaN give 0.
    const Case cases[] = {
        {2.95, 3},
        {2.5, 2},
        {7, 7},
        {0.99, 1},
        {2.09, 2},
        {-2.5, -2},
        {-2.95, -3},
        {kNaN, 0},
        {kInf, 0},
        {0.00000095, 0},  // "9.5e-7" is not a fraction starting with 9
        {1.5e18, 1500000000000000000},
        {-9.2e18, -9200000000000000000},  // nineteen digits still fit
        {1e19, std::numeric_limits<qint64>::max()},
        {-1e19, std::numeric_limits<qint64>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(roundToIntIfZeroDecimal(c.value), c.expected) << c.value;
}

TEST(FormatNumberTest, GroupsByThreeAndDropsTrailingZeros) {
    struct Case {
        std::optional<double> value;
        const char* expected;
    };
    // Rounding to three places comes before grouping, so 999999.9996 first becomes 1000000 and
    // then gets its spaces. A negative value that rounds to zero shows no minus.
    const Case cases[] = {
        {1234567.891, "1 234 567.891"},
        {0.5, "0.5"},
        {1000, "1 000"},
        {std::nullopt, ""},
        {1234567.5, "1 234 567.5"},
        {100, "100"},
        {-1234.5, "-1 234.5"},
        {1.5, "1.5"},
        {1.0005, "1.001"},
        {999999.9996, "1 000 000"},
        {0.0004, "0"},
        {-0.0004, "0"},
        {12, "12"},
        {-1000000, "-1 000 000"},
        {1e21, "1 000 000 000 000 000 000 000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value), QString::fromUtf8(c.expected)) << c.expected;
    }
    EXPECT_EQ(formatNumber6(1.23456789), QStringLiteral("1.234568"));
    // A missing value is "0" here but an empty text in formatNumber.
    EXPECT_EQ(formatNumber6(std::nullopt), QStringLiteral("0"));
    // The space and the currency are added even when there is no number.
    EXPECT_EQ(formatWithCurrency(std::nullopt, QStringLiteral("UZS")), QStringLiteral(" UZS"));
    EXPECT_EQ(formatWithCurrency(1500.25, QStringLiteral("UZS")), QStringLiteral("1 500.25 UZS"));
}

TEST(FormatMoneyTest, DecimalsFollowTheCurrency) {
    EXPECT_EQ(moneyDecimalsOf(QStringLiteral("UZS")), 0);
    EXPECT_EQ(moneyDecimalsOf(QStringLiteral("USD")), 6);
    EXPECT_EQ(moneyDecimalsOf(QStringLiteral("EUR")), 4);
    // Currency codes are compared with case, so "usd" gets 4 places like EUR and not the 6 of
    // "USD".
    EXPECT_EQ(moneyDecimalsOf(QStringLiteral("usd")), 4);

    struct Case {
        std::optional<double> value;
        const char* currency;
        const char* money;
    };
    // The places are an upper limit, not a padding: 1234.5 stays "1 234.5" in USD. With 0 places
    // for UZS, 999.5 rounds to 1000 and then gains a group space.
    const Case cases[] = {
        {999.5, "UZS", "1 000"},
        {1.23456789, "USD", "1.234568"},
        {1234.5, "UZS", "1 235"},
        {1234.5, "USD", "1 234.5"},
        {0.123456789, "EUR", "0.1235"},
        {std::nullopt, "UZS", ""},
        {-999.5, "UZS", "-1 000"},
        {2.675, "RUB", "2.675"},
        {1000000, "USD", "1 000 000"},
        {0.0000005, "USD", "0.000001"},
        {1.00005, "EUR", "1.0001"},
    };
    for (const auto& c : cases) {
        const QString currency = QString::fromLatin1(c.currency);
        EXPECT_EQ(formatMoney(c.value, currency), QString::fromLatin1(c.money)) << c.money;
        EXPECT_EQ(formatMoneyWithCurrency(c.value, currency), QString::fromLatin1(c.money) + QLatin1Char(' ') + currency);
    }
}

TEST(FormatMoneyTest, RetailPrecisionIsFixed) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // The decimals argument decides here, whatever the currency: UZS has 0 places elsewhere but
    // shows "1 234.57" with 2. A negative count acts as 0, so 1234.5 at -1 is 1 235 and is not
    // rounded to tens.
    const Case cases[] = {
        {1234.567, 2, "1 234.57 UZS"},
        {1234.5, 0, "1 235 UZS"},
        {1234.5, -1, "1 235 UZS"},
        {2.675, 2, "2.68 UZS"},
        {1234.5, 3, "1 234.5 UZS"},
        {-0.5, 0, "-1 UZS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRetailMoneyWithCurrency(c.value, QStringLiteral("UZS"), c.decimals), QString::fromLatin1(c.expected));
    }
}

TEST(FormatMeasureTest, DecimalsComeFromThePrecisionText) {
    struct Case {
        std::optional<double> quantity;
        std::optional<QString> precision;
        const char* expected;
    };
    // The number of digits after the point in the precision text sets the places: "0.001" gives 3,
    // so 1.23456 becomes 1.235, and "1" gives 0. With no precision text, six places are used.
    const Case cases[] = {
        {2.5, QStringLiteral("1"), "3"},
        {2.5, QStringLiteral("0.01"), "2.5"},
        {1.1234567, std::nullopt, "1.123457"},
        {1.1234567, QString(), "1.123457"},
        {1.23456, QStringLiteral("0.001"), "1.235"},
        {std::nullopt, QStringLiteral("0.001"), ""},
        {1234.5, QStringLiteral("0.1"), "1 234.5"},
        {-2.5, QStringLiteral("1"), "-3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMeasure(c.quantity, c.precision), QString::fromLatin1(c.expected)) << c.expected;
    }
}

// The translator is one shared object for the whole process. Each test starts in English, and
// TearDown goes back to the fallback language so that a switch inside a test does not affect later
// ones.
class ShortNumberTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Translator::instance().load(QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations")));
        Translator::instance().setLanguage(QStringLiteral("en"));
    }
    void TearDown() override { Translator::instance().setLanguage(Translator::fallbackLanguage()); }
};

TEST_F(ShortNumberTest, ShortNumberPicksTheMagnitudeAndCarries) {
    struct Case {
        double value;
        const char* expected;
    };
    // The unit is chosen after rounding to one place: 999950 is 999.95 K, which rounds to 1000 K
    // and so moves up to "1 M", while 999949 stays at 999.9 K. Below 1000 there is no such step,
    // so 999.9999999 shows "1000". Trillions are the largest unit, and negative values are neither
    // shortened nor grouped.
    const Case cases[] = {
        {999, "999"},
        {1000, "1 K"},
        {1250000, "1.3 M"},
        {-5000, "-5000"},
        {999950, "1 M"},
        {999949, "999.9 K"},
        {1500, "1.5 K"},
        {12e6, "12 M"},
        {12.5, "12.5"},
        {12.0, "12"},
        {kInf, "0"},
        {kNaN, "0"},
        {999950000, "1 B"},
        {999950000000, "1 T"},
        {1e15, "1000 T"},
        {999.9999999, "1000"},
        {0.1234567, "0.123457"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatShortNumber(c.value), QString::fromLatin1(c.expected)) << c.value;
}

TEST_F(ShortNumberTest, ShortPriceUsesTheTranslatedTexts) {
    struct Case {
        double value;
        const char* expected;
    };
    // Negative amounts are not shortened here either, but they are grouped: "-5 000" instead of
    // the "-5000" of formatShortNumber.
    const Case cases[] = {
        {999, "999"},
        {1500, "1.5 K"},
        {999950, "1 M"},
        {1234567, "1.2 M"},
        {-5000, "-5 000"},
        {2.5e9, "2.5 B"},
        {3e12, "3 T"},
        {999.5, "999.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatShortPrice(c.value), QString::fromLatin1(c.expected)) << c.value;

    // Changing the language is enough, since the fixture's load already brought in the texts. Only
    // the unit changes; the number keeps its point.
    Translator::instance().setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(formatShortPrice(1500), QStringLiteral("1.5 тыс."));
}

TEST_F(ShortNumberTest, AcronymShowsWholeUnitsWithStrictThresholds) {
    struct Case {
        std::optional<double> value;
        const char* expected;
    };
    // A unit is used only above its threshold, so 1000 stays "1000 ". The scaled value is cut to a
    // whole number unless its first decimal is 9: 1.5 M shows 1 and 2.5 K shows 2, but 1.96 M
    // shows 2. The space before the unit remains even when there is no unit.
    const Case cases[] = {
        {1500000, "1 M"},
        {1960000, "2 M"},
        {500, "500 "},
        {std::nullopt, ""},
        {1000000, "1000 K"},  // exactly a million is not above it
        {1000, "1000 "},
        {2500, "2 K"},
        {1950, "2 K"},
        {2.5e12, "2 T"},
        {1.5e9, "1 B"},
        {-5000, "-5000 "},
        {12.34, "12 "},
        {0, "0 "},
    };
    for (const auto& c : cases) EXPECT_EQ(parseAcronym(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(FormatStringNumberTest, KeepsOnlyDigitsAndPoints) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The text is filtered first, then read and formatted to three places. The minus is filtered
    // out as well, so "-50" becomes 50. Text with nothing readable left gives "0".
    const Case cases[] = {
        {"1 234.5", "1 234.5"},
        {"-50", "50"},
        {"abc", "0"},
        {"", "0"},
        {"1.2.3", "0"},  // two points do not read
        {"12 345 UZS", "12 345"},
        {"0.12345", "0.123"},
        {".5", "0.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatStringNumber::formatNumber(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;
    }
}

}  // namespace
}  // namespace tovix
