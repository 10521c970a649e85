#pragma once

// The customers page: filtered pages with their total, export ids, groups, counters and the
// page's per-company column settings.

#include "core/database_sqlite/daos/slice_reads.h"
#include "core/database_sqlite/models/customer_list_query.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/customer_list_column_table.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

#include <vector>

namespace tovix {

namespace sql::customer_index {
struct Written;
}

class TovixSqliteDatabase;

// The matches of an export in the page's order, each id with its row's rowid.
struct CustomerExportKeys {
    QStringList ids;
    std::vector<qint64> rowids;
};

// The export's read of a slice of customers: the columns and child rows the customers sheet
// shows, as the store holds them (texts as UTF-8 bytes), in the order they were found. Each row
// names its customer by its place in `ids`; a place without a customer row had none stored.
struct CustomerExportRows {
    using Text = slice_reads::RawText;
    struct Customer {
        std::size_t place = 0;
        Text externalId, firstName, lastName, middleName, gender, firstPurchaseDate, lastPurchaseDate, dateOfBirth, createdAt, registeredShopName;
        std::optional<double> purchaseAmount, balance, debtAmount;
        std::optional<qint64> serverConfirmedAtMs;
        bool hasRegisteredShop = false;
        bool hasPhoneNumbers = false;
        bool hasCards = false;
        bool createdOffline = false;
    };
    struct Phone {
        std::size_t place = 0;
        qint64 rowid = 0;
        Text number;
    };
    struct Card {
        std::size_t place = 0;
        qint64 rowid = 0;
        Text name, code;
        std::optional<bool> isActive;
    };
    struct Group {
        std::size_t place = 0;
        qint64 rowid = 0;
        Text id, name, type;
    };

    QStringList ids;
    slice_reads::RawTexts texts;
    std::vector<Customer> customers;
    std::vector<Phone> phones;
    std::vector<Card> cards;
    std::vector<Group> groups;
};

class CustomerListDao {
public:
    explicit CustomerListDao(TovixSqliteDatabase& db) : db_(db) {}

    // Newest customer first (created_at, then id, both descending).
    QCoro::Task<CustomerListPage> searchPage(CustomerListQuery query, int pageSize, int offset);
    QCoro::Task<QStringList> searchIds(CustomerListQuery query);
    QCoro::Task<CustomerExportKeys> searchExportKeys(CustomerListQuery query);
    // Every match in the page's order with its phones, cards and groups, read in one go.
    QCoro::Task<QList<CustomerSnapshot>> searchAll(CustomerListQuery query);
    // The export's read of the given customers. Each is sought by its rowid where one is given
    // (`rowids` beside `ids`, or empty) and by its id where none is or the row there is no longer
    // that customer (a replacing write gives a new rowid).
    QCoro::Task<CustomerExportRows> readExportRows(QStringList ids, std::vector<qint64> rowids = {});
    QCoro::Task<QList<CustomerGroupRecord>> readGroups(QString companyId);
    QCoro::Task<CustomerListCounters> readCounters(QString monthDay, QString companyId, QString lastPurchaseCutoff, QString registeredCutoff);
    Stream<QSet<QString>> watchChanges();

    // ---- on the database thread ----
    static CustomerListPage searchPage(sql::Session& s, const CustomerListQuery& query, int pageSize, int offset);
    static QStringList searchIds(sql::Session& s, const CustomerListQuery& query);
    static QList<CustomerSnapshot> searchAll(sql::Session& s, const CustomerListQuery& query);
    static CustomerExportKeys searchExportKeys(sql::Session& s, const CustomerListQuery& query);
    static CustomerExportRows readExportRows(sql::Session& s, QStringList ids, const std::vector<qint64>& rowids);
    // With the slice's ids in key order and its rowids in ascending order made beforehand.
    static CustomerExportRows readExportRows(sql::Session& s, QStringList ids, const slice_reads::KeyOrder& idOrder,
                                             const slice_reads::KeyOrder& rowidOrder);
    static QList<CustomerGroupRecord> readGroups(sql::Session& s, const QString& companyId);
    static CustomerListCounters readCounters(sql::Session& s, const QString& monthDay, const QString& companyId, const QString& lastPurchaseCutoff,
                                             const QString& registeredCutoff);
    // A narrow index of the columns the page filters and orders on, beside the declared schema:
    // the counts read it alone and a page walks it in order; and the customers' search index with
    // its kept counts (customer_search_index.h). Created when missing or different; their own
    // faults are logged, and the queries then read the tables. A search index built anew takes
    // what `written` holds (customer_index::ensure).
    static void ensureListIndex(sql::Session& s, const sql::customer_index::Written* written = nullptr);
    // Drops both (a first load writes the rows without them); ensureListIndex builds them again,
    // at the load's end or, after a stopped load, when the file is next opened.
    static void dropListIndex(sql::Session& s);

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
