/*
 * Gives customer tests an open database with a CustomerDao on it, and short helpers that build
 * customers and reduce result lists to their ids. Fixtures that derive from it call its SetUp
 * before their own and its TearDown after it.
 */
#pragma once

#include "../database_fixture.h"

#include "core/database_sqlite/daos/customer_dao.h"

namespace tovix::test {

class CustomerDaoTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        dao = std::make_unique<CustomerDao>(*db);
    }
    void TearDown() override {
        // The DAO refers to the database, so it goes first.
        dao.reset();
        closeDb(db);
    }
    // An empty first name is left absent, not stored as "".
    static CustomerSnapshot customer(const QString& id, const QString& first = {}, QList<QString> phones = {}) {
        CustomerSnapshot c;
        c.id = id;
        c.companyId = QStringLiteral("c1");
        if (!first.isEmpty()) c.firstName = first;
        c.phoneNumbers = std::move(phones);
        return c;
    }
    static QStringList idsOf(const QList<CustomerSnapshot>& list) {
        QStringList out;
        for (const auto& c : list) out.push_back(c.id.value_or("-"));
        return out;
    }
    static QStringList sortedIds(const QList<CustomerSnapshot>& list) {
        auto out = idsOf(list);
        out.sort();
        return out;
    }
    std::string one(const std::string& sql) { return RawDb(dbPath()).one(sql); }

    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<CustomerDao> dao;
};

}  // namespace tovix::test
