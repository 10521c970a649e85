#pragma once

// JSON decoding away from the UI thread, on the shared background worker.

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tovix::Isolates {

// The object the text holds, decoded on the background worker. No text gives an empty object at
// once; a text that is not JSON or whose top value is not an object is logged as "Error" and
// gives an empty object too.
QCoro::Task<nlohmann::ordered_json> getJson(std::optional<QString> text);

}  // namespace tovix::Isolates
