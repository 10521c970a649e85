#pragma once

// A text member of a JSON object as the tests read the demo server's records: empty when the
// value is not an object, has no such member or the member is not a text.

#include "core/value/value.h"

#include <QString>

namespace tovix::e2e {

inline QString text(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return QString::fromStdString(j[key].get<std::string>());
}

}  // namespace tovix::e2e
