/*
 * Looks units up in one constant table, by enum value or by short name, and converts a weight from
 * kilograms. The functions that take a short name go through find first and then reuse those that
 * take a unit.
 */
#include "features/grocery_sale/domain/sum_input_unit.h"

#include <array>

namespace tovix::grocery::SumInputUnits {

namespace {

struct SumUnitRow {
    SumInputUnit unit;
    const char16_t* shortName;
    bool scalable;
    double factor;  // kilograms times this; 0: no conversion
};

constexpr std::array<SumUnitRow, 12> kSumUnitRows{{
    {SumInputUnit::gram, u"г", true, 1000.0},
    {SumInputUnit::milligram, u"мг", true, 1000000.0},
    {SumInputUnit::kilogram, u"кг", true, 1.0},
    {SumInputUnit::ton, u"т", true, 0.001},
    {SumInputUnit::centner, u"ц", true, 0.01},
    {SumInputUnit::liter, u"л", false, 0},
    {SumInputUnit::milliliter, u"мл", false, 0},
    {SumInputUnit::meter, u"м", false, 0},
    {SumInputUnit::millimeter, u"мм", false, 0},
    {SumInputUnit::centimeter, u"см", false, 0},
    {SumInputUnit::decimeter, u"дм", false, 0},
    {SumInputUnit::kilometer, u"км", false, 0},
}};

// The enum value is the index, so the table rows must stand in the order of SumInputUnit; a row
// out of place would give one unit the name and factor of another.
const SumUnitRow& sumUnitRowOf(SumInputUnit unit) { return kSumUnitRows[static_cast<std::size_t>(unit)]; }

}  // namespace

QString shortNameOf(SumInputUnit unit) { return QString::fromUtf16(sumUnitRowOf(unit).shortName); }

bool isScalable(SumInputUnit unit) { return sumUnitRowOf(unit).scalable; }

double convertFromKg(SumInputUnit unit, double kilograms) {
    const double factor = sumUnitRowOf(unit).factor;
    // Volume and length units leave here with the number unchanged; otherwise their factor of 0
    // would reach the division by its inverse below.
    if (factor == 0) return kilograms;
    // Divide by the inverse for ton and centner so that 1.25 kg reads 0.00125 t exactly.
    if (factor < 1) return kilograms / (1.0 / factor);
    return kilograms * factor;
}

std::optional<SumInputUnit> find(const std::optional<QString>& shortName) {
    if (!shortName) return std::nullopt;
    for (const auto& row : kSumUnitRows) {
        // The match is exact, case and spaces included: "кг" is found, "Кг" is not.
        if (*shortName == QStringView(row.shortName)) return row.unit;
    }
    return std::nullopt;
}

bool isAllowed(const std::optional<QString>& shortName) { return find(shortName).has_value(); }

bool isScalableUnit(const std::optional<QString>& shortName) {
    const auto unit = find(shortName);
    return unit && isScalable(*unit);
}

double convertKgToUnit(const std::optional<QString>& shortName, double kilograms) {
    const auto unit = find(shortName);
    // "г" turns 1.25 into 1250; "л" is found but has no conversion, so it gives 1.25, just as an
    // unknown name does.
    return unit ? convertFromKg(*unit, kilograms) : kilograms;
}

}  // namespace tovix::grocery::SumInputUnits
