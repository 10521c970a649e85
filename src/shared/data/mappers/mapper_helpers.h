#pragma once

// Conversions the record and entity mappers share for optional fields.

#include "core/value/value.h"

#include <QList>

#include <optional>

namespace tovix {

// Each element converted by `fn`, or none when the list is absent.
template <class R, class S, class F>
std::optional<QList<R>> mapList(const std::optional<QList<S>>& list, F&& fn) {
    if (!list) return std::nullopt;
    QList<R> out;
    out.reserve(list->size());
    for (const auto& e : *list) out.push_back(fn(e));
    return out;
}

template <class R, class S, class F>
std::optional<R> mapOne(const std::optional<S>& v, F&& fn) {
    if (!v) return std::nullopt;
    return fn(*v);
}

inline std::optional<Number> optionalNumber(const std::optional<double>& v) {
    if (!v) return std::nullopt;
    return Number(*v);
}

}  // namespace tovix
