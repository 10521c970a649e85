#pragma once

// The weight, volume and length units whose quantity may be keyed as a sum of money, found by
// their exact short names; the weight units also take a checkout-scale reading in kilograms.

#include <QString>

#include <optional>

namespace tovix::grocery {

enum class SumInputUnit { gram,
                          milligram,
                          kilogram,
                          ton,
                          centner,
                          liter,
                          milliliter,
                          meter,
                          millimeter,
                          centimeter,
                          decimeter,
                          kilometer };

namespace SumInputUnits {
QString shortNameOf(SumInputUnit unit);
bool isScalable(SumInputUnit unit);
double convertFromKg(SumInputUnit unit, double kilograms);
std::optional<SumInputUnit> find(const std::optional<QString>& shortName);
bool isAllowed(const std::optional<QString>& shortName);
bool isScalableUnit(const std::optional<QString>& shortName);
// A short name that matches no unit leaves the kilograms as they are.
double convertKgToUnit(const std::optional<QString>& shortName, double kilograms);
}  // namespace SumInputUnits

}  // namespace tovix::grocery
