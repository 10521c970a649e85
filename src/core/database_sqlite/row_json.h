#pragma once

// The JSON form of a table row: the row's field names in column order, each value as it is
// (null for an empty field, a converted column as its field's value), a date-time as whole
// milliseconds since the epoch. Only logs and diagnostics write it; nothing reads it back.

#include "core/database_sqlite/table.h"

namespace tovix::sql {

namespace row_json_detail {
template <class T>
Json valueJson(const T& v) {
    if constexpr (Optionality<T>::nullable) {
        return v ? valueJson(*v) : Json(nullptr);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return v.isValid() ? Json(v.toMSecsSinceEpoch()) : Json(nullptr);
    } else {
        return ::tovix::toJson(v, JsonWriteOptions{});
    }
}
}  // namespace row_json_detail

template <class TableT>
Json rowJson(const typename TableT::Row& row) {
    Json out = Json::object();
    TableT::forEachColumn([&](const auto& c) {
        using C = std::remove_cvref_t<decltype(c)>;
        constexpr std::string_view name = kFieldNameOf<typename TableT::Row, C::member>;
        out[std::string(name)] = row_json_detail::valueJson(row.*C::member);
    });
    return out;
}

}  // namespace tovix::sql
