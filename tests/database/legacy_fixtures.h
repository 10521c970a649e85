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

// Every text an object holds, nested ones included, with whether it is the null text: equality
// of objects takes a null text for an empty one, a read never gives a null one.
template <class V, class Fn>
void visitTexts(V& value, Fn& fn);

template <class T, class Fn>
void visitTextsOf(T& object, Fn& fn) {
    boost::mp11::mp_for_each<schema_detail::MembersOf<std::remove_const_t<T>>>([&](auto D) { visitTexts(object.*D.pointer, fn); });
}

template <class V, class Fn>
void visitTexts(V& value, Fn& fn) {
    using U = std::remove_const_t<V>;
    if constexpr (std::is_same_v<U, QString>) fn(value);
    else if constexpr (schema_detail::Unwrap<U>::optional) {
        if (value) visitTexts(*value, fn);
    } else if constexpr (schema_detail::ListOf<U>::value) {
        for (auto& element : value) visitTexts(element, fn);
    } else if constexpr (schema_detail::HasSchema<U>::value) {
        visitTextsOf(value, fn);
    }
}

template <class T>
std::vector<std::pair<bool, QString>> textsOf(const T& object) {
    std::vector<std::pair<bool, QString>> out;
    auto keep = [&](const QString& text) { out.emplace_back(text.isNull(), text); };
    visitTextsOf(object, keep);
    return out;
}

// The object with every text and list in storage of its own (a copy shares them).
template <class T>
T owned(T object) {
    auto own = [](QString& text) { text.detach(); };
    visitTextsOf(object, own);
    return object;
}

// The object with every text the null one (which no read gives), or the empty one.
template <class T>
T withNullTexts(T object) {
    auto clear = [](QString& text) { text = QString(); };
    visitTextsOf(object, clear);
    return object;
}
template <class T>
T withEmptyTexts(T object) {
    auto clear = [](QString& text) { text = QString(QLatin1String("")); };
    visitTextsOf(object, clear);
    return object;
}

// The object with each text made longer than any the tests store, in storage of its own: a
// read over it rewrites its texts in place.
template <class T>
T withRoomyTexts(T object) {
    auto widen = [](QString& text) {
        QString own(text.size() + 80, QChar(u'w'));
        own.replace(0, text.size(), text);
        text = own;
    };
    visitTextsOf(object, widen);
    return object;
}

}  // namespace tovix::legacy::test
