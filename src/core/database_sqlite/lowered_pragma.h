#pragma once

// A connection's integer settings: read, and (`LoweredPragma`) lowered to `value` while it
// lives, where it stands above it, and put back after. Made outside a transaction, where SQLite
// lets such settings change. With "synchronous" at 1 (NORMAL), commits append to the
// write-ahead log without waiting for the disk, which the next commit in full does for them
// too: a loss of power may take such commits back, each whole, so it is for writes that are
// done again when lost.

#include "core/database_sqlite/session.h"
#include "core/services/logging/log.h"

#include <optional>
#include <string>
#include <variant>

namespace tovix::sql {

// The connection's integer setting `name`; nothing where it has none.
inline std::optional<qint64> pragmaInteger(Session& s, const std::string& name) {
    const auto v = s.scalar("PRAGMA " + name + ";");
    if (v && std::holds_alternative<qint64>(*v)) return std::get<qint64>(*v);
    return std::nullopt;
}

class LoweredPragma {
public:
    LoweredPragma(Session& s, const char* name, qint64 value) : s_(s), name_(name), before_(pragmaInteger(s, name)) {
        if (before_ > value) s_.exec("PRAGMA " + name_ + " = " + std::to_string(value) + ";");
        else before_.reset();
    }
    ~LoweredPragma() {
        if (!before_) return;
        try {
            s_.exec("PRAGMA " + name_ + " = " + std::to_string(*before_) + ";");
        } catch (...) {
            Log::w(QStringLiteral("TovixSqliteDatabase: the setting %1 could not be put back").arg(QString::fromStdString(name_)),
                   std::current_exception());
        }
    }
    LoweredPragma(const LoweredPragma&) = delete;
    LoweredPragma& operator=(const LoweredPragma&) = delete;

private:
    Session& s_;
    std::string name_;
    std::optional<qint64> before_;
};

}  // namespace tovix::sql
