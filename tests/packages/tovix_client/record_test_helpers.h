#pragma once

// Reading JSON text and listing an object's keys, for the record tests.

#include "core/value/value.h"

#include <string>
#include <vector>

namespace tovix::test {

inline Json parse(const char* text) {
    return Json::parse(text);
}

inline std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

}  // namespace tovix::test
