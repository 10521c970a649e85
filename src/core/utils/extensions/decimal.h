#pragma once

// Decimal digits of a double, for rounding and printing amounts exactly as the cashier reads
// them. A double is taken as the shortest decimal text that reads back as the same double
// (1.005 is "1.005", not 1.00499999999999989...), and every rounding works on those digits.
// That way a price that looks like a half rounds as a half: roundUp(1.005, 2) is 1.01 and
// roundUp(2.675, 2) is 2.68, where scaling the binary value by 100 first would give 1.0 and
// 2.67.

#include <QString>
#include <QStringView>

#include <optional>
#include <string>

namespace tovix::decimal {

struct Decimal {
    bool negative = false;
    // Significant digits without leading or trailing zeros; empty for zero.
    std::string digits;
    // How many of `digits` stand before the decimal point (may be <= 0 or beyond the digits).
    int point = 0;

    bool isZero() const { return digits.empty(); }
};

// The shortest round-trip digits of a finite double.
Decimal fromDouble(double value);
// The nearest double to the decimal.
double toDouble(const Decimal& d);

// Rounds to `places` decimals (negative: to tens, hundreds, ...), halves away from zero.
Decimal roundHalfAwayFromZero(Decimal d, int places);
// The exact product of two decimals.
Decimal multiply(const Decimal& a, const Decimal& b);
// supply x (1 + percent / 100) worked out on the decimal values and rounded to `places`,
// halves away from zero: a 10 % mark-up on 2.05 is 2.26, where the binary product is 2.2549...
double markedUp(double supply, double percent, int places);

// Rounds to `places` decimals toward minus infinity.
Decimal floorTo(Decimal d, int places);

// Digits grouped by three with a space, a point, no trailing zeros; "-" only for a non-zero
// value. `places` is the most decimals printed; the value is rounded to them first.
QString formatGrouped(const Decimal& d, int places);
QString formatGrouped(double value, int places);

// Positional digits without exponent and without grouping ("0.00000015", "-12", "12.5").
QString plainText(const Decimal& d);

// The integer part, saturating at the qint64 range.
qint64 integerPart(const Decimal& d);
// The first digit after the point ('0' when there is none).
char firstFractionDigit(const Decimal& d);

// The value's text as the program prints doubles elsewhere: "12.0", "1.5", "1e+21".
QString doubleText(double value);

// Strict number reading: optional sign, digits with an optional point and fraction (".5" and
// "5." included), optional exponent. A whole number that fits 64 bits is an integer; more digits
// than a double holds read as an infinity. Nothing else reads (no spaces, no "NaN").
struct Parsed {
    bool isInt = false;
    qint64 integer = 0;
    double real = 0;
};
std::optional<Parsed> parseNumber(QStringView text);

}  // namespace tovix::decimal
