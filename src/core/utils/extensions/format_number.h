#pragma once

// How every amount, price, quantity and count looks: digits grouped by three with a space, a
// point as decimal separator, no trailing zeros, the currency code after a space. Rounding is
// halves away from zero on the number's shortest decimal text (see decimal.h).

#include <QString>

#include <optional>

namespace tovix {

// Rounds to `places` decimals (negative: tens, hundreds, ...), halves away from zero. A missing
// or non-finite value (or one that overflows when scaled) gives 0.
double roundUp(std::optional<double> value, int places = 3);
// Cuts to 6 decimals toward minus infinity; non-finite gives 0.
double roundDown(double value);
// The integer part, one more (away from zero) when the first decimal is a 9: 2.95 -> 3.
qint64 roundToIntIfZeroDecimal(double value);

// Up to three decimals; none -> "".
QString formatNumber(std::optional<double> value);
// Rounded to six places, up to six decimals; none counts as 0.
QString formatNumber6(std::optional<double> value);
QString formatWithCurrency(std::optional<double> value, const QString& currency);

// 0 for "UZS", 6 for "USD", 4 for any other code.
int moneyDecimalsOf(const QString& currency);
QString formatMoney(std::optional<double> value, const QString& currency);
QString formatMoneyWithCurrency(std::optional<double> value, const QString& currency);
// A fixed number of decimals (the company's retail precision); below 1 means none.
QString formatRetailMoneyWithCurrency(double value, const QString& currency, int decimals);

// Decimals from the unit's precision text: none or empty -> 6, no "." -> 0, else the characters
// after the first ".".
int measureDecimals(const std::optional<QString>& precision);
QString formatMeasure(std::optional<double> quantity, const std::optional<QString>& precision);

// Compact forms: "1.5 K", "12 M"; below a thousand (and negative) the plain value.
QString formatShortNumber(double value);
// The same thresholds through the SHORT_NUMBER_* texts.
QString formatShortPrice(double value);
// Whole thousands, millions, ... through the SHORT_NUMBER_* texts (1 500 000 -> 1 million).
QString parseAcronym(std::optional<double> value);

namespace FormatStringNumber {
// Keeps the digits and points of the text, reads them as a number, formats like formatNumber.
QString formatNumber(const QString& text);
}  // namespace FormatStringNumber

// The amount field's reading: digits and points only; nothing left or not a number gives 0.
double numberFieldToNumber(const QString& text);
// A number typed with group spaces ("1 113 000", "-2.5"): spaces removed, 0 when the rest is
// not a finite number.
double spacedTextToNumber(const QString& text);

}  // namespace tovix
