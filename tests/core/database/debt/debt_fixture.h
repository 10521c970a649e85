/*
 * Gives each debt test a freshly opened database, a DAO over it, and builders for snapshots and
 * transaction records. The one and rows helpers query the database file by its path through RawDb,
 * so a check sees what is stored there and not what the DAO reports.
 */
#pragma once

#include "../database_fixture.h"

#include "core/database_sqlite/daos/client_debt_dao.h"

namespace tovix::test {

class ClientDebtDaoTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        dao = std::make_unique<ClientDebtDao>(*db);
    }
    void TearDown() override {
        // The DAO works on *db, so it has to go before the database is closed.
        dao.reset();
        closeDb(db);
    }
    static ClientDebtSnapshot debt(const QString& id, std::optional<double> amount = 100, const QString& company = QStringLiteral("c1")) {
        ClientDebtSnapshot d;
        d.id = id;
        d.companyId = company;
        d.amount = amount;
        return d;
    }
    static ClientDebtTransactionRecord transaction(std::optional<QString> id, const QString& createdAt = {}) {
        ClientDebtTransactionRecord t;
        t.id = std::move(id);
        if (!createdAt.isEmpty()) t.createdAt = createdAt;
        return t;
    }
    static QStringList idsOf(const QList<ClientDebtSnapshot>& list) {
        QStringList out;
        // A snapshot without an id becomes "-", which keeps the output as long as the input.
        for (const auto& d : list) out.push_back(d.id.value_or("-"));
        return out;
    }
    std::string one(const std::string& sql) { return RawDb(dbPath()).one(sql); }
    std::vector<std::string> rows(const std::string& sql) { return RawDb(dbPath()).rows(sql); }

    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<ClientDebtDao> dao;
};

}  // namespace tovix::test
