#pragma once

// Legacy objects with every property set, for round trips: texts with a letter past the Basic
// Multilingual Plane, numbers that are not 0, both flags, lists of two. A type that holds
// itself gets empty lists below the third level.

#include "database/legacy_schema.h"

#include <boost/describe.hpp>
#include <boost/mp11.hpp>

namespace tovix::legacy::test {

template <class T>
T filledLegacy(int seed = 0, int depth = 0);

template <class E>
E nthEnumerator(int n) {
    using List = boost::describe::describe_enumerators<E>;
    E out{};
    int i = 0;
    const int pick = n % int(boost::mp11::mp_size<List>::value);
    boost::mp11::mp_for_each<List>([&](auto D) {
        if (i++ == pick) out = D.value;
    });
    return out;
}

template <class V>
V filledLegacyValue(std::string_view name, int seed, int depth) {
    if constexpr (std::is_same_v<V, bool>) return seed % 2 == 0;
    else if constexpr (std::is_same_v<V, qint64>) return qint64(seed) * 1000003 - 7;
    else if constexpr (std::is_same_v<V, double>) return seed + 0.25;
    else if constexpr (std::is_enum_v<V>) return nthEnumerator<V>(seed);
    else if constexpr (std::is_same_v<V, QString>)
        return QString::fromLatin1(name.data(), qsizetype(name.size())) + QString::number(seed) + QString::fromUtf16(u"\u044F\U0001F600");
    else if constexpr (std::is_same_v<V, QList<QString>>) return QList<QString>{QString::number(seed), QString("")};
    else if constexpr (schema_detail::ListOf<V>::value) {
        using E = typename schema_detail::ListOf<V>::element;
        if (depth >= 3) return V{};
        return V{filledLegacy<E>(seed + 1, depth + 1), filledLegacy<E>(seed + 2, depth + 1)};
    } else return filledLegacy<V>(seed + 1, depth + 1);
}

template <class T>
T filledLegacy(int seed, int depth) {
    T object{};
    int i = 0;
    boost::mp11::mp_for_each<schema_detail::MembersOf<T>>([&](auto D) {
        using Desc = decltype(D);
        using F = std::remove_cvref_t<decltype(object.*Desc::pointer)>;
        using V = typename schema_detail::Unwrap<F>::type;
        object.*Desc::pointer = filledLegacyValue<V>(Desc::name, seed + i++, depth);
    });
    return object;
}

}  // namespace tovix::legacy::test
