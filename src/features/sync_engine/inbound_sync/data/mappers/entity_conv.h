#pragma once

// Field conversions shared by the entity mappers: values copied, nested records through
// their mapper (an overload of toSync, found through the tag), lists element by element,
// absent kept absent, null entries of identity-held lists skipped.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix::sync::entity_conv {

struct Tag {};

inline QString conv(const QString& v) { return v; }
inline bool conv(bool v) { return v; }
inline double conv(double v) { return v; }
inline qint64 conv(qint64 v) { return v; }
inline Number conv(const Number& v) { return v; }
inline Json conv(const Json& v) { return v; }

template <class D>
auto conv(const D& d) -> decltype(toSync(Tag{}, d)) {
    return toSync(Tag{}, d);
}

template <class D>
auto conv(const QList<D>& list) -> QList<decltype(conv(list.first()))> {
    QList<decltype(conv(list.first()))> out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(conv(e));
    return out;
}

template <class D>
auto conv(const QList<Identity<D>>& list) -> QList<decltype(conv(*list.first()))> {
    QList<decltype(conv(*list.first()))> out;
    out.reserve(list.size());
    for (const auto& e : list) {
        if (e) out.push_back(conv(*e));
    }
    return out;
}

template <class D>
auto conv(const std::optional<D>& d) -> std::optional<decltype(conv(*d))> {
    if (!d) return std::nullopt;
    return conv(*d);
}

}  // namespace tovix::sync::entity_conv
