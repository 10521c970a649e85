#pragma once

// A number that remembers whether it is whole: parsed texts, counts and quantities keep 5 apart
// from 5.0 where the text form matters, and read as a double everywhere else.

#include <QtGlobal>

#include <concepts>
#include <limits>
#include <variant>

namespace tovix {

class Num {
public:
    constexpr Num() : value_(qint64(0)) {}
    template <std::integral I>
    constexpr Num(I value) : value_(qint64(value)) {}  // NOLINT(implicit)
    template <std::floating_point F>
    constexpr Num(F value) : value_(double(value)) {}  // NOLINT(implicit)

    constexpr bool isInt() const { return std::holds_alternative<qint64>(value_); }
    constexpr double toDouble() const {
        return isInt() ? double(std::get<qint64>(value_)) : std::get<double>(value_);
    }
    // Truncates a real toward zero, saturating at the qint64 range (a plain cast of 1e30 is
    // undefined and comes out negative); NaN gives 0.
    constexpr qint64 toInt() const {
        if (isInt()) return std::get<qint64>(value_);
        const double v = std::get<double>(value_);
        if (v != v) return 0;
        if (v >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
        if (v <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
        return qint64(v);
    }
    constexpr operator double() const { return toDouble(); }  // NOLINT(implicit)

    // Numbers compare by value: 5 equals 5.0.
    friend constexpr bool operator==(const Num& a, const Num& b) {
        if (a.isInt() && b.isInt()) return std::get<qint64>(a.value_) == std::get<qint64>(b.value_);
        return a.toDouble() == b.toDouble();
    }

private:
    std::variant<qint64, double> value_;
};

}  // namespace tovix
