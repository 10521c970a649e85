#pragma once

// Reading the number texts the grocery fields key: "." is the decimal point and a space groups
// thousands. Unreadable text counts as 0; nothing here throws.

#include <QString>

namespace tovix::grocery::NumberField {

// Digits and "." only; empty gives 0; a text that still does not read (1.2.3) is logged and
// gives 0. A minus sign is dropped.
double toNumber(const QString& text);
// Digits, "-" and "." only; failing that, the text with "," read as "."; else 0. So "1,5" reads
// 15: the first attempt drops the comma.
double toNum(const QString& text);
// At most one decimal point and three decimals: "12.3456" -> "12.345", "1.2.3" -> "1.23".
QString removeDot(const QString& text);
bool isEndsDot(const QString& text);
// Every occurrence of the tail removed, then trimmed.
QString removeTile(const QString& text, const QString& tail);
// The whole part grouped, at most three decimals kept as keyed: "1234.56789" -> "1 234.567".
QString formatDecimalWithWholePartFormatting(const QString& text);

}  // namespace tovix::grocery::NumberField
