#include "core/database_sqlite/ordered_concat.h"

#include "core/database_sqlite/sql_errors.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tovix::sql {

namespace {

struct Parts {
    std::vector<std::pair<sqlite3_int64, std::string>> items;
    std::string separator = ",";
    bool separatorSet = false;
};

Parts* partsOf(sqlite3_context* ctx, bool create) {
    auto** slot = static_cast<Parts**>(sqlite3_aggregate_context(ctx, create ? int(sizeof(Parts*)) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new Parts;
    return *slot;
}

void step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    Parts* parts = partsOf(ctx, true);
    if (!parts) return sqlite3_result_error_nomem(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;  // as group_concat: nulls are skipped
    if (!parts->separatorSet && argc > 1) {
        const auto* sep = sqlite3_value_text(argv[1]);
        parts->separator = sep ? reinterpret_cast<const char*>(sep) : "";
        parts->separatorSet = true;
    }
    const auto* text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    const sqlite3_int64 key = argc > 2 ? sqlite3_value_int64(argv[2]) : sqlite3_int64(parts->items.size());
    parts->items.emplace_back(key, std::string(reinterpret_cast<const char*>(text), std::size_t(bytes)));
}

void finish(sqlite3_context* ctx) {
    Parts* parts = partsOf(ctx, false);
    if (!parts || parts->items.empty()) {
        sqlite3_result_null(ctx);
        delete parts;
        return;
    }
    std::stable_sort(parts->items.begin(), parts->items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (std::size_t i = 0; i < parts->items.size(); ++i) {
        if (i) out += parts->separator;
        out += parts->items[i].second;
    }
    delete parts;
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

void registerOrderedConcat(sqlite3* db) {
    for (int argc : {2, 3}) {
        const int rc = sqlite3_create_function_v2(db, "ordered_concat", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, &step, &finish,
                                                  nullptr);
        if (rc != SQLITE_OK) throw SqliteError(rc, "registering the aggregate ordered_concat failed");
    }
}

}  // namespace tovix::sql
