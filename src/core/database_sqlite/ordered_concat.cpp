/*
 * Adds two aggregates and one scalar function to an SQLite connection. Each aggregate collects its
 * group in a heap object whose pointer sits in the memory SQLite keeps for that group; the step
 * function creates the object on the first row, and the finishing function turns it into the
 * result and deletes it. The scalar function keeps no state between calls.
 */
#include "core/database_sqlite/ordered_concat.h"

#include "core/database_sqlite/sql_errors.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovix::sql {

namespace {

// SQLite releases its aggregate memory without running destructors, so this struct lives on the
// heap and only a pointer to it is stored there.
struct Parts {
    std::vector<std::pair<sqlite3_int64, std::string>> items;
    std::string separator = ",";
    bool separatorSet = false;
};

Parts* partsOf(sqlite3_context* ctx, bool create) {
    // SQLite zeroes the memory when it first allocates it, so a null pointer marks a new group.
    // Asking for 0 bytes allocates nothing and gives null when no row was stepped.
    auto** slot = static_cast<Parts**>(sqlite3_aggregate_context(ctx, create ? int(sizeof(Parts*)) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new Parts;
    return *slot;
}

void step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    Parts* parts = partsOf(ctx, true);
    if (!parts) return sqlite3_result_error_nomem(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;  // as group_concat: nulls are skipped
    // The separator comes from the first row whose value is not NULL; separators on later rows are
    // ignored. A NULL separator joins the values with nothing between them.
    if (!parts->separatorSet && argc > 1) {
        const auto* sep = sqlite3_value_text(argv[1]);
        parts->separator = sep ? reinterpret_cast<const char*>(sep) : "";
        parts->separatorSet = true;
    }
    const auto* text = sqlite3_value_text(argv[0]);
    // The byte count is read after the text, since reading the text may convert the value and
    // change its length.
    const int bytes = sqlite3_value_bytes(argv[0]);
    // Without a key, the number of values held so far serves as one, which keeps arrival order.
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
    // The sort is stable, so equal keys stay in arrival order: b with key 7, a with key 3 and c
    // with key 7 give "a,b,c".
    std::stable_sort(parts->items.begin(), parts->items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (std::size_t i = 0; i < parts->items.size(); ++i) {
        if (i) out += parts->separator;
        out += parts->items[i].second;
    }
    delete parts;
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because out is destroyed on
    // return.
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void listStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto** slot = static_cast<std::vector<sqlite3_int64>**>(sqlite3_aggregate_context(ctx, int(sizeof(void*))));
    if (!slot) return sqlite3_result_error_nomem(ctx);
    if (!*slot) *slot = new std::vector<sqlite3_int64>;
    (*slot)->push_back(sqlite3_value_int64(argv[0]));
}

void listFinish(sqlite3_context* ctx) {
    auto** slot = static_cast<std::vector<sqlite3_int64>**>(sqlite3_aggregate_context(ctx, 0));
    // The slot is null when the group had no rows; deleting the null list below is then harmless.
    std::vector<sqlite3_int64>* list = slot ? *slot : nullptr;
    if (!list || list->empty()) sqlite3_result_null(ctx);
    else sqlite3_result_blob64(ctx, list->data(), sqlite3_uint64(list->size() * sizeof(sqlite3_int64)), SQLITE_TRANSIENT);
    delete list;
}

// 1 where any of the texts after the word holds it, as `instr(text, word) > 0` for one of them;
// 0 where none does or all are NULL. One call a row where a scan tests many columns.
void textsHold(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto* w = sqlite3_value_text(argv[0]);
    const std::string_view word(reinterpret_cast<const char*>(w), std::size_t(sqlite3_value_bytes(argv[0])));
    for (int i = 1; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
        const auto* t = sqlite3_value_text(argv[i]);
        // NULL values were passed over above, so a null pointer here means that the conversion ran
        // out of memory.
        if (!t) return sqlite3_result_error_nomem(ctx);
        const std::string_view text(reinterpret_cast<const char*>(t), std::size_t(sqlite3_value_bytes(argv[i])));
        // The bytes are compared as they are, so case matters, and the first hit ends the search.
        if (text.find(word) != std::string_view::npos) return sqlite3_result_int(ctx, 1);
    }
    sqlite3_result_int(ctx, 0);
}

}  // namespace

// Functions belong to one connection, so each connection needs its own call. A failure throws at
// once and leaves the functions registered before it in place.
void registerOrderedConcat(sqlite3* db) {
    if (const int rc = sqlite3_create_function_v2(db, "texts_hold", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &textsHold, nullptr, nullptr,
                                                  nullptr);
        rc != SQLITE_OK) {
        throw SqliteError(rc, "registering the function texts_hold failed");
    }
    if (const int rc = sqlite3_create_function_v2(db, "rowid_list", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, &listStep, &listFinish,
                                                  nullptr);
        rc != SQLITE_OK) {
        throw SqliteError(rc, "registering the aggregate rowid_list failed");
    }
    // SQLite tells functions apart by argument count as well as name, so the forms with and
    // without a key are registered separately.
    for (int argc : {2, 3}) {
        const int rc = sqlite3_create_function_v2(db, "ordered_concat", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, &step, &finish,
                                                  nullptr);
        if (rc != SQLITE_OK) throw SqliteError(rc, "registering the aggregate ordered_concat failed");
    }
}

}  // namespace tovix::sql
