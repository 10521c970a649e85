#pragma once

// Copies every described field of a value into the field of the same name of another shape of
// it, following nested values and lists of them: a nested legacy object becomes a new record of
// the target's type, field by field, in the same way. Absent stays absent; an absent value for
// a plain target field leaves the field's default. Mappers write by hand only what differs.

#include "core/value/value.h"

#include <boost/describe.hpp>
#include <boost/mp11.hpp>

#include <QList>

#include <optional>
#include <string_view>
#include <type_traits>

namespace tovix {

template <class Target, class Source>
void copyDeep(Target& target, const Source& source);

namespace deep_copy_detail {

template <class T> struct Opt : std::false_type {};
template <class T>
requires value_detail::IsOptional<T>::value struct Opt<T> : std::true_type {
    using type = typename T::value_type;
};
template <class T> struct List : std::false_type {};
template <class T> struct List<QList<T>> : std::true_type { using type = T; };

template <class T>
constexpr bool isDescribed = boost::describe::has_describe_members<T>::value&& std::is_class_v<T>;

template <class To, class From>
constexpr bool convertible();

template <class To, class From>
constexpr bool convertible() {
    if constexpr (std::is_assignable_v<To&, const From&>) return true;
    else if constexpr (isDescribed<To> && isDescribed<From>) return true;
    else if constexpr (List<To>::value && List<From>::value) return convertible<typename List<To>::type, typename List<From>::type>();
    else if constexpr (Opt<To>::value && Opt<From>::value) return convertible<typename Opt<To>::type, typename Opt<From>::type>();
    else if constexpr (Opt<From>::value) return convertible<To, typename Opt<From>::type>();
    else if constexpr (Opt<To>::value) return convertible<typename Opt<To>::type, From>();
    else return false;
}

template <class To, class From>
void assign(To& to, const From& from) {
    if constexpr (std::is_assignable_v<To&, const From&>) {
        to = from;
    } else if constexpr (isDescribed<To> && isDescribed<From>) {
        copyDeep(to, from);
    } else if constexpr (List<To>::value && List<From>::value) {
        to.clear();
        to.reserve(from.size());
        for (const auto& element : from) assign(to.emplaceBack(), element);
    } else if constexpr (Opt<To>::value && Opt<From>::value) {
        if (!from) return to.reset();
        assign(to.emplace(), *from);
    } else if constexpr (Opt<From>::value) {
        if (from) assign(to, *from);
    } else if constexpr (Opt<To>::value) {
        assign(to.emplace(), from);
    }
}

template <class T>
using Members = boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;

}  // namespace deep_copy_detail

template <class Target, class Source>
void copyDeep(Target& target, const Source& source) {
    using namespace deep_copy_detail;
    boost::mp11::mp_for_each<Members<Target>>([&](auto t) {
        boost::mp11::mp_for_each<Members<Source>>([&](auto s) {
            using T = decltype(t);
            using S = decltype(s);
            if constexpr (std::string_view(T::name) == std::string_view(S::name)) {
                using To = std::remove_cvref_t<decltype(target.*T::pointer)>;
                using From = std::remove_cvref_t<decltype(source.*S::pointer)>;
                if constexpr (convertible<To, From>()) assign(target.*T::pointer, source.*S::pointer);
            }
        });
    });
}

template <class Target, class Source>
Target deepCopied(const Source& source) {
    Target target{};
    copyDeep(target, source);
    return target;
}

}  // namespace tovix
