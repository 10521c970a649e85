#pragma once

// The queue store over a fresh database file, records built with few words, and the rows of
// the four queue tables read from outside the layer.

#include "../database_fixture.h"

#include "core/database_sqlite/daos/outbound_operation_dao.h"

namespace tovix::test {

class OutboundDaoTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        dao = std::make_unique<OutboundOperationDao>(*db);
    }
    void TearDown() override {
        dao.reset();
        closeDb(db);
    }

    // A plain connection for arranging rows the store would never write.
    RawDb raw() { return RawDb(dbPath()); }

    static OutboundOperationRecord op(const QString& key, OutboundOperationKind kind = OutboundOperationKind::orderCreate,
                                      const QString& entity = QStringLiteral("e1"),
                                      std::optional<OutboundOperationStatus> status = OutboundOperationStatus::pending) {
        OutboundOperationRecord r;
        r.operationId = QStringLiteral("op-") + key;
        r.deduplicationKey = key;
        r.companyId = QStringLiteral("c1");
        r.kind = kind;
        r.entityId = entity;
        r.status = status;
        r.createdAtMs = 1000;
        r.updatedAtMs = 1000;
        return r;
    }
    static OutboundDependencyRecord onProduct(const QString& id) { return OutboundDependencyRecord::entity(OutboundEntityType::product, id); }
    static OutboundDependencyRecord onCustomer(const QString& id) { return OutboundDependencyRecord::entity(OutboundEntityType::customer, id); }
    static OutboundDependencyRecord onOperation(const QString& id) { return OutboundDependencyRecord::operation(id); }

    static QStringList keysOf(const OutboundRecords& records) {
        QStringList out;
        for (const auto& r : records) out.push_back(r.deduplicationKey);
        out.sort();
        return out;
    }

    // "key|dependency_key" of every row of a dependency table, in rowid order.
    std::vector<std::string> dependencyRows(const char* table) {
        return raw().rows(std::string("SELECT operation_key, dependency_key FROM ") + table + " ORDER BY rowid");
    }
    std::string count(const char* table) { return raw().one(std::string("SELECT count(*) FROM ") + table); }

    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<OutboundOperationDao> dao;
};

}  // namespace tovix::test
