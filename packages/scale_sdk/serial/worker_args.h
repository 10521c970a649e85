#pragma once

// Reading the arguments of a scale worker's commands, and the text form of a failure.

#include "core/utils/exception_text.h"

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

namespace tovix::scale_sdk {

// An integer is a duration in microseconds; anything else gives the default.
inline std::chrono::microseconds microsArg(const QVariantMap& args, const QString& key, std::chrono::microseconds fallback) {
    const QVariant v = args.value(key);
    const auto type = v.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong) {
        return std::chrono::microseconds(v.toLongLong());
    }
    return fallback;
}

inline std::optional<QString> textArg(const QVariantMap& args, const QString& key) {
    const QVariant v = args.value(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

// The wait before the next check of a stable-weight read: the check interval, or less when the
// weight settles sooner, so that a read answers as soon as the weight has held long enough.
inline std::chrono::milliseconds nextStableCheck(std::chrono::microseconds interval, std::optional<qint64> stableAt, qint64 now) {
    qint64 us = interval.count();
    if (stableAt && *stableAt > now) us = std::min(us, *stableAt - now);
    return std::chrono::milliseconds(std::max<qint64>(1, (us + 999) / 1000));
}

inline QString failureText(const std::exception_ptr& error) { return exceptionText(error); }

}  // namespace tovix::scale_sdk
