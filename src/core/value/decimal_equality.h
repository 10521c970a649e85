#pragma once

// Equality of value classes whose decimals may hold NaN.

#include "core/value/value.h"

#include <bit>
#include <cstdint>

namespace tovix {

// Decimals equal when they are the same value bit for bit or compare equal: a NaN equals the
// identical NaN (so a value equals its own copy) and 0.0 equals -0.0.
inline bool sameDecimal(double a, double b) {
    return a == b || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

namespace value_detail {

template <class T>
bool decimalAwareMemberEquals(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, double>) {
        return sameDecimal(a, b);
    } else if constexpr (IsOptional<T>::value) {
        return a.has_value() == b.has_value() && (!a || decimalAwareMemberEquals(*a, *b));
    } else {
        return a == b;  // nested values and lists by their own equality
    }
}

}  // namespace value_detail

// Field-by-field equality in declaration order with decimals compared by sameDecimal. For the
// `operator==` of records whose stored numbers may hold NaN (define it after TOVIX_VALUE).
template <class T>
bool decimalAwareEquals(const T& a, const T& b) {
    static_assert(value_detail::isDescribedStruct<T>, "declare the type with TOVIX_VALUE");
    bool equal = true;
    using Members = boost::describe::describe_members<T, boost::describe::mod_any_access | boost::describe::mod_inherited>;
    boost::mp11::mp_for_each<Members>([&](auto d) {
        if (equal) equal = value_detail::decimalAwareMemberEquals(a.*d.pointer, b.*d.pointer);
    });
    return equal;
}

}  // namespace tovix
