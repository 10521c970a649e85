#pragma once

// Copies every described field of one value class into the field of the same name of another,
// where the source field's value can be assigned to the target's; mappers then write by hand only
// the fields that differ or convert.

#include "core/value/value.h"

#include <string_view>
#include <type_traits>

namespace tovix {

template <class Target, class Source>
void copySameNamed(Target& target, const Source& source) {
    boost::mp11::mp_for_each<boost::describe::describe_members<Target, boost::describe::mod_public>>([&](auto t) {
        boost::mp11::mp_for_each<boost::describe::describe_members<Source, boost::describe::mod_public>>([&](auto s) {
            using T = decltype(t);
            using S = decltype(s);
            using To = std::remove_cvref_t<decltype(target.*T::pointer)>;
            using From = std::remove_cvref_t<decltype(source.*S::pointer)>;
            if constexpr (std::string_view(T::name) == std::string_view(S::name) && std::is_assignable_v<To&, const From&>) {
                target.*T::pointer = source.*S::pointer;
            }
        });
    });
}

}  // namespace tovix
