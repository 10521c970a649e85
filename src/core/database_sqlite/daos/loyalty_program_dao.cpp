/*
 * Keeps each loyalty program as one row and its levels as rows carrying that program's key, and
 * builds the snapshot back from both tables. The static methods work on a session the caller hands
 * in; the writing member methods run them in a transaction, so a program and its levels change
 * together. Insertion order matters: the program with the lowest rowid is the one first() returns
 * and watch() delivers.
 */
#include "core/database_sqlite/daos/loyalty_program_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tables/loyalty_program_level_table.h"
#include "core/database_sqlite/tables/loyalty_program_table.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

namespace tovix {

void LoyaltyProgramDao::putAll(sql::Session& s, const QList<LoyaltyProgramSnapshot>& given) {
    // A missing id and an empty one give the same key, so two programs without id count as
    // duplicates of each other here.
    const auto programs = keepFirstPerKey(given, [](const LoyaltyProgramSnapshot& p) { return std::optional<QString>(p.id.value_or(QString())); });
    if (programs.isEmpty()) return;
    QStringList keys;
    for (const auto& p : programs) keys.push_back(p.id.value_or(QString()));
    // The old levels go first: a program stored with levels A and B and now given with A alone
    // would otherwise keep B.
    for (const auto& chunk : splitIntoSqlChunks(keys)) {
        auto stmt = s.prepare("DELETE FROM \"loyalty_program_levels\" WHERE \"program_id\" IN (" + sqlPlaceholders(chunk.size()) + ")");
        int i = 1;
        for (const auto& k : chunk) stmt->bind(i++, k);
        stmt->run();
    }
    // Needed even when no level is inserted below: a program given without levels changes this
    // table by the delete alone.
    s.noteWrite(LoyaltyProgramLevelTable::kName);
    QList<LoyaltyProgramTableData> rows;
    QList<LoyaltyProgramLevelTableData> levels;
    for (const auto& p : programs) {
        const QString key = p.id.value_or(QString());
        rows.push_back({key, p.companyId, p.loyaltyProgramType, p.isAddedByOneTimePurchase, p.oneTimePurchaseAmount, p.notifyOnEntrance,
                        p.notifyOnNewLevel, p.cashbackPaymentPercent, p.bonusExpirePeriod, p.joiningPoint});
        // Levels are told apart within one program only; two programs may each bring a level with
        // the same id.
        for (const auto& l : keepFirstPerKey(p.loyaltyProgramLevels, [](const LoyaltyProgramLevelSnapshot& l) { return l.id; })) {
            levels.push_back({key, l.id, l.name, l.purchasePrice, l.discount, l.sequenceNumber});
        }
    }
    // An update in place keeps a stored program's place in the insertion order.
    LoyaltyProgramTable::insertAll(s, rows, sql::InsertMode::Upsert);
    LoyaltyProgramLevelTable::insertAll(s, levels, sql::InsertMode::InsertOrReplace);
}

void LoyaltyProgramDao::clear(sql::Session& s) {
    LoyaltyProgramLevelTable::deleteAll(s);
    LoyaltyProgramTable::deleteAll(s);
}

std::optional<LoyaltyProgramSnapshot> LoyaltyProgramDao::first(sql::Session& s) {
    // Both selects share one transaction, so the levels come from the same state as the program
    // row.
    return s.transaction([](sql::Session& tx) -> std::optional<LoyaltyProgramSnapshot> {
        const auto row = LoyaltyProgramTable::selectOne(tx, "ORDER BY rowid ASC LIMIT 1");
        if (!row) return std::nullopt;
        // The empty key turns back into a missing id, also for a program that was given with an
        // empty one.
        LoyaltyProgramSnapshot p{row->id.isEmpty() ? std::nullopt : std::optional<QString>(row->id),
                                 row->companyId,
                                 row->loyaltyProgramType,
                                 row->isAddedByOneTimePurchase,
                                 row->oneTimePurchaseAmount,
                                 row->notifyOnEntrance,
                                 row->notifyOnNewLevel,
                                 row->cashbackPaymentPercent,
                                 row->bonusExpirePeriod,
                                 row->joiningPoint,
                                 {}};
        // Looked up by the row's id, as p.id has no value for a program without id.
        for (const auto& l : LoyaltyProgramLevelTable::select(tx, "WHERE \"program_id\" = ? ORDER BY rowid ASC", row->id)) {
            p.loyaltyProgramLevels.push_back({l.levelId, l.name, l.purchasePrice, l.discount, l.sequenceNumber});
        }
        return p;
    });
}

QCoro::Task<bool> LoyaltyProgramDao::replace(LoyaltyProgramSnapshot program) {
    auto body = [program = std::move(program)](sql::Session& s) {
        clear(s);
        putAll(s, {program});
    };
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    Log::e(QStringLiteral("replace loyaltyProgram error"), LogError(failure));
    co_return false;
}

QCoro::Task<void> LoyaltyProgramDao::putAll(QList<LoyaltyProgramSnapshot> programs) {
    // A failure reaches whoever awaits the task, whereas replace() turns it into false.
    return db_.transaction([programs = std::move(programs)](sql::Session& s) { putAll(s, programs); });
}

QCoro::Task<void> LoyaltyProgramDao::clear() {
    return db_.transaction([](sql::Session& s) { clear(s); });
}

Stream<LoyaltyProgramSnapshot> LoyaltyProgramDao::watch() {
    // The reads hold the database, not this object, so the database must outlive the stream.
    TovixSqliteDatabase* db = &db_;
    std::function<QCoro::Task<std::optional<LoyaltyProgramSnapshot>>()> read = [db] {
        return db->run([](sql::Session& s) { return first(s); });
    };
    auto reads = watchReads<std::optional<LoyaltyProgramSnapshot>>(db_, {LoyaltyProgramTable::kName, LoyaltyProgramLevelTable::kName}, read);
    return Stream<LoyaltyProgramSnapshot>([reads](StreamHandlers<LoyaltyProgramSnapshot> h) {
        return reads.listen(
            [onValue = h.onValue](const std::optional<LoyaltyProgramSnapshot>& p) {
                // An emptied table sends nothing, so a listener is not told of a clear().
                if (p && onValue) onValue(*p);
            },
            [](std::exception_ptr error) { Log::e(QStringLiteral("watchLoyaltyProgram error"), LogError(error)); }, h.onDone);
    });
}

}  // namespace tovix
