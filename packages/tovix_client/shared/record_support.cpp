#include "tovix_client/shared/record_support.h"

#include "core/debugging/log.h"

#include <cmath>
#include <cstdint>

namespace tovix::api::records {

namespace {
bool hasKind(const Json& v, Kind kind) {
    switch (kind) {
    case Kind::text: return v.is_string();
    case Kind::number: return v.is_number();
    case Kind::boolean: return v.is_boolean();
    case Kind::object: return v.is_object();
    case Kind::list: return v.is_array();
    }
    return false;
}
}  // namespace

void logSkipped(const char* answer, const QList<SkippedRecord>& skipped) {
    Log::w(QStringLiteral("%1: %2 record(s) could not be read and were skipped: %3")
               .arg(QLatin1String(answer))
               .arg(skipped.size())
               .arg(describeSkipped(skipped)));
}

QString elementId(const Json& e) {
    if (!e.is_object()) return QString();
    auto it = e.find("id");
    if (it == e.end()) return QString();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    return QString();
}

void checkKinds(const Json& j, std::initializer_list<std::pair<const char*, Kind>> keys) {
    for (const auto& [key, kind] : keys) {
        const auto it = j.find(key);
        if (it == j.end() || it->is_null() || hasKind(*it, kind)) continue;
        throw JsonReadError(std::string(key) + ": a value of the wrong type (" + it->type_name() + ")");
    }
}

void requireKeys(const Json& j, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = j.find(key);
        if (it == j.end() || it->is_null()) throw JsonReadError(std::string(key) + ": required");
    }
}

Json withoutNulls(Json j, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = j.find(key);
        if (it != j.end() && it->is_null()) j.erase(it);
    }
    return j;
}

Json wholeNumberJson(double v) {
    // Shortest decimal forms reach an exponent from 1e21 on; below that a whole value prints
    // with ".0" and becomes an integer.
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 1e21) {
        if (std::fabs(v) < 9.2e18) return Json(static_cast<qint64>(v));
        if (v > 0) return Json(static_cast<std::uint64_t>(v));
    }
    return Json(v);
}

Json without(Json j, std::initializer_list<const char*> keys) {
    for (const char* key : keys) j.erase(key);
    return j;
}

}  // namespace tovix::api::records
