#pragma once

// The downloaded loyalty program and its levels. A program without id is kept under the empty
// id; when several are stored, the first stored is the company's.

#include "core/database_sqlite/models/loyalty_program_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/stream.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class LoyaltyProgramDao {
public:
    explicit LoyaltyProgramDao(TovixSqliteDatabase& db) : db_(db) {}

    // Everything stored is replaced by the program; false (logged) with nothing changed.
    QCoro::Task<bool> replace(LoyaltyProgramSnapshot program);
    QCoro::Task<void> putAll(QList<LoyaltyProgramSnapshot> programs);
    QCoro::Task<void> clear();
    // The first stored program, at once and after every change; nothing while none is stored.
    // Failed reads are logged and skipped.
    Stream<LoyaltyProgramSnapshot> watch();

    static void putAll(sql::Session& s, const QList<LoyaltyProgramSnapshot>& programs);
    static void clear(sql::Session& s);
    static std::optional<LoyaltyProgramSnapshot> first(sql::Session& s);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
