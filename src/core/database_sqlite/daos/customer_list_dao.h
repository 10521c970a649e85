#pragma once

// The customers page: filtered pages with their total, export ids, groups, counters and the
// page's per-company column settings.

#include "core/database_sqlite/models/customer_list_query.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/customer_list_column_table.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

namespace tovix {

class TovixSqliteDatabase;
namespace slice_reads {
struct KeyOrder;
}

class CustomerListDao {
public:
    explicit CustomerListDao(TovixSqliteDatabase& db) : db_(db) {}

    // Newest customer first (created_at, then id, both descending).
    QCoro::Task<CustomerListPage> searchPage(CustomerListQuery query, int pageSize, int offset);
    QCoro::Task<QStringList> searchIds(CustomerListQuery query);
    // Every match in the page's order with its phones, cards and groups, read in one go.
    QCoro::Task<QList<CustomerSnapshot>> searchAll(CustomerListQuery query);
    // The export's read of the given customers, in the ids' order (ids without a customer are
    // skipped): only the columns and child rows the customers sheet shows, children in stored
    // order. The other fields stay empty.
    QCoro::Task<QList<CustomerSnapshot>> readExportSlice(QStringList ids);
    QCoro::Task<QList<CustomerGroupRecord>> readGroups(QString companyId);
    QCoro::Task<CustomerListCounters> readCounters(QString monthDay, QString companyId, QString lastPurchaseCutoff, QString registeredCutoff);
    Stream<QSet<QString>> watchChanges();

    // ---- on the database thread ----
    static CustomerListPage searchPage(sql::Session& s, const CustomerListQuery& query, int pageSize, int offset);
    static QStringList searchIds(sql::Session& s, const CustomerListQuery& query);
    static QList<CustomerSnapshot> searchAll(sql::Session& s, const CustomerListQuery& query);
    static QList<CustomerSnapshot> readExportSlice(sql::Session& s, const QStringList& ids);
    static QList<CustomerSnapshot> readExportSlice(sql::Session& s, const QStringList& ids, const slice_reads::KeyOrder& order);
    static QList<CustomerGroupRecord> readGroups(sql::Session& s, const QString& companyId);
    static CustomerListCounters readCounters(sql::Session& s, const QString& monthDay, const QString& companyId, const QString& lastPurchaseCutoff,
                                             const QString& registeredCutoff);
    // A narrow index of the columns the page filters and orders on, beside the declared schema:
    // the counts read it alone and a page walks it in order; and the customers' search index with
    // its kept counts (customer_search_index.h). Created when missing or different; their own
    // faults are logged, and the queries then read the tables.
    static void ensureListIndex(sql::Session& s);

private:
    TovixSqliteDatabase& db_;
};

class CustomerListColumnDao {
public:
    explicit CustomerListColumnDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<void> replaceAll(QString companyId, QList<CustomerListColumnRecord> columns);
    QCoro::Task<QList<CustomerListColumnTableData>> read(QString companyId);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
