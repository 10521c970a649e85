/*
 * Stores each client debt as an aggregate: a client_debts row plus rows in five child tables for
 * payment ids, contact phones, transactions, and the payments and customer phones of those
 * transactions. Writes flatten snapshots into rows, and putAll replaces all children of a debt it
 * is given. Reads go through read and hydrate, which load a chunk of debts with their children and
 * group them in memory. The static methods do the SQL in a given session, and the task methods run
 * them through the database. Static putAll and deleteAll open no transaction, so their callers
 * must.
 */
#include "core/database_sqlite/daos/client_debt_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tables/client_debt_contact_phone_table.h"
#include "core/database_sqlite/tables/client_debt_payment_id_table.h"
#include "core/database_sqlite/tables/client_debt_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_customer_phone_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_payment_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_table.h"
#include "core/database_sqlite/daos/dao_sql_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <QHash>

namespace tovix {

namespace {

using OptText = std::optional<QString>;

// Children first: the parent row stays until the aggregate is written again or removed.
const char* const kChildTables[] = {ClientDebtTransactionCustomerPhoneTable::kName, ClientDebtTransactionPaymentTable::kName,
                                    ClientDebtTransactionTable::kName, ClientDebtContactPhoneTable::kName, ClientDebtPaymentIdTable::kName};

// Drops empty ids and repeats, keeping the order of first appearance: "b", "", "a", "b" becomes
// "b", "a". read depends on this, because a repeated id would return the same debt twice.
QStringList distinctIds(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const auto& id : ids) {
        if (id.isEmpty() || seen.contains(id)) continue;
        seen.insert(id);
        out.push_back(id);
    }
    return out;
}

// Tests for presence, not content, so an empty string counts as a value.
bool allNull(std::initializer_list<const OptText*> values) {
    for (const auto* v : values) {
        if (v->has_value()) return false;
    }
    return true;
}

// A record is stored as plain columns with no flag for its presence. All columns null therefore
// means no shop, and a shop saved with neither id nor name reads back as absent.
std::optional<ClientDebtShopRecord> shopOf(const OptText& id, const OptText& name) {
    if (allNull({&id, &name})) return std::nullopt;
    return ClientDebtShopRecord{id, name};
}

std::optional<ClientDebtCreatedByRecord> createdByOf(const OptText& id, const OptText& name, const OptText& first, const OptText& last) {
    if (allNull({&id, &name, &first, &last})) return std::nullopt;
    return ClientDebtCreatedByRecord{id, name, first, last};
}

// Removes the rows of these debts from all five child tables and leaves the debt rows alone. Each
// id becomes a bound parameter, so the list must be a chunk from splitIntoSqlChunks, not a list of
// any length.
void deleteDebtChildren(sql::Session& s, const QStringList& chunk) {
    for (const char* table : kChildTables) {
        auto stmt = s.prepare("DELETE FROM " + sql::quoteIdent(table) + " WHERE " + sqlInList("debt_id", chunk.size()));
        bindEach(*stmt, chunk);
        stmt->run();
        // The statement is prepared by hand, so the changed table is reported here for those who
        // watch it.
        s.noteWrite(table);
    }
}

// Reads one child table for a chunk of debts. Rows of different debts may be interleaved, so the
// caller groups them by debt id; the rowid order keeps the order of insertion within each group.
template <class Table>
QList<typename Table::Row> childRows(sql::Session& s, const QStringList& ids) {
    auto stmt = s.prepare(Table::selectSql() + " WHERE " + sqlInList("debt_id", ids.size()) + " ORDER BY rowid ASC");
    bindEach(*stmt, ids);
    QList<typename Table::Row> rows;
    while (stmt->step()) rows.push_back(Table::read(*stmt));
    return rows;
}

// An IN list promises no order, so the rows are first gathered by id and then picked in the order
// asked for. Asked for "c", "x", "a" with no "x" stored, it returns c and a.
QList<ClientDebtTableData> rowsIn(sql::Session& s, const QStringList& ids) {
    auto stmt = s.prepare(ClientDebtTable::selectSql() + " WHERE " + sqlInList("id", ids.size()));
    bindEach(*stmt, ids);
    QHash<QString, ClientDebtTableData> byId;
    while (stmt->step()) {
        auto row = ClientDebtTable::read(*stmt);
        byId.insert(row.id, std::move(row));
    }
    QList<ClientDebtTableData> out;
    for (const auto& id : ids) {
        if (auto it = byId.find(id); it != byId.end()) out.push_back(*it);
    }
    return out;
}

// A debt is searched by the name it shows: the first and last name where the record has no name.
std::optional<QString> searchedNameOf(const ClientDebtCustomerRecord& c) {
    const QString shown = debtPersonName(c.name, c.firstName, c.lastName);
    if (shown.isEmpty()) return std::nullopt;
    return shown.toLower();
}

// Fills the columns of the debt row alone; payment ids, phones and transactions go to their own
// tables in putAll. The lowercase columns are derived from the shown values here and are not read
// back into a snapshot, so another write that changes a name must renew them too.
ClientDebtTableData rowOf(const ClientDebtSnapshot& d) {
    ClientDebtTableData r{};
    // putAll lets through only debts with a non-empty id, so the fallback is not reached from
    // there.
    r.id = d.id.value_or(QString());
    r.companyId = d.companyId;
    r.orderId = d.orderId;
    r.orderNumber = d.orderNumber;
    r.orderNumberLower = lowerOrNone(d.orderNumber);
    r.externalId = d.externalId;
    r.amount = d.amount;
    r.paidAmount = d.paidAmount;
    r.comment = d.comment;
    r.repaymentDate = d.repaymentDate;
    r.createdAt = d.createdAt;
    r.createdAtTz = d.createdAtTz;
    r.repaymentAtTz = d.repaymentAtTz;
    r.updatedAt = d.updatedAt;
    r.status = d.status;
    if (d.customer) {
        r.customerId = d.customer->id;
        r.customerName = d.customer->name;
        // The search text comes from the whole customer record, since the name may be missing
        // while the first and last names are set.
        r.customerNameLower = searchedNameOf(*d.customer);
        r.customerFirstName = d.customer->firstName;
        r.customerLastName = d.customer->lastName;
    }
    if (d.shop) {
        r.shopId = d.shop->id;
        r.shopName = d.shop->name;
        r.shopNameLower = lowerOrNone(d.shop->name);
    }
    if (d.createdBy) {
        r.createdById = d.createdBy->id;
        r.createdByName = d.createdBy->name;
        r.createdByFirstName = d.createdBy->firstName;
        r.createdByLastName = d.createdBy->lastName;
    }
    return r;
}

ClientDebtTransactionTableData transactionRowOf(const QString& owner, const ClientDebtTransactionRecord& t) {
    ClientDebtTransactionTableData r{};
    // The owner is the key that child reads and deletes filter on. The debt id carried by the
    // transaction itself is kept in a separate column and returned as it was given, so the two
    // must not be merged.
    r.debtId = owner;
    r.transactionId = t.id;
    r.transactionDebtId = t.debtId;
    r.externalId = t.externalId;
    r.comment = t.comment;
    r.createdAt = t.createdAt;
    r.amount = t.amount;
    r.sourceType = t.sourceType;
    r.sourceId = t.sourceId;
    r.cashboxId = t.cashboxId;
    if (t.shop) {
        r.shopId = t.shop->id;
        r.shopName = t.shop->name;
    }
    if (t.createdBy) {
        r.createdById = t.createdBy->id;
        r.createdByName = t.createdBy->name;
        r.createdByFirstName = t.createdBy->firstName;
        r.createdByLastName = t.createdBy->lastName;
    }
    if (t.customer) {
        r.customerId = t.customer->id;
        r.customerName = t.customer->name;
        r.customerType = t.customer->customerType;
        r.customerFirstName = t.customer->firstName;
        r.customerLastName = t.customer->lastName;
    }
    return r;
}

// Each value serves as its own key, so "1", "2", "1" becomes "1", "2".
QList<QString> withoutRepeats(const QList<QString>& values) {
    return keepFirstPerKey(values, [](const QString& v) { return std::optional<QString>(v); });
}

// The children arrive already grouped for this one debt and are moved in. A customer is rebuilt if
// one of its four columns is set.
ClientDebtSnapshot snapshotOf(const ClientDebtTableData& r, QList<QString> phones, QList<QString> paymentIds,
                              QList<ClientDebtTransactionRecord> transactions) {
    ClientDebtSnapshot d;
    d.id = r.id;
    d.companyId = r.companyId;
    d.orderId = r.orderId;
    d.orderNumber = r.orderNumber;
    d.externalId = r.externalId;
    d.amount = r.amount;
    d.paidAmount = r.paidAmount;
    d.comment = r.comment;
    d.repaymentDate = r.repaymentDate;
    d.createdAt = r.createdAt;
    d.status = r.status;
    d.updatedAt = r.updatedAt;
    d.createdAtTz = r.createdAtTz;
    d.repaymentAtTz = r.repaymentAtTz;
    if (!allNull({&r.customerId, &r.customerName, &r.customerFirstName, &r.customerLastName})) {
        d.customer = ClientDebtCustomerRecord{r.customerId, r.customerName, r.customerFirstName, r.customerLastName};
    }
    d.shop = shopOf(r.shopId, r.shopName);
    d.createdBy = createdByOf(r.createdById, r.createdByName, r.createdByFirstName, r.createdByLastName);
    d.payments = std::move(paymentIds);
    d.contactPhones = std::move(phones);
    d.transactions = std::move(transactions);
    return d;
}

// The payment type is rebuilt by the same rule as shop and creator: no value in its three columns
// means no type.
ClientDebtPaymentRecord paymentOf(const ClientDebtTransactionPaymentTableData& r) {
    ClientDebtPaymentRecord p{r.paymentId, r.amount, std::nullopt};
    if (!allNull({&r.companyPaymentTypeId, &r.companyPaymentTypeName, &r.paymentTypeId})) {
        p.paymentType = ClientDebtPaymentTypeRecord{r.companyPaymentTypeId, r.companyPaymentTypeName, r.paymentTypeId};
    }
    return p;
}

ClientDebtTransactionRecord repaymentOf(const ClientDebtTransactionTableData& r, QList<QString> phones, QList<ClientDebtPaymentRecord> payments) {
    ClientDebtTransactionRecord t;
    t.id = r.transactionId;
    t.externalId = r.externalId;
    t.debtId = r.transactionDebtId;
    t.comment = r.comment;
    t.shop = shopOf(r.shopId, r.shopName);
    t.createdBy = createdByOf(r.createdById, r.createdByName, r.createdByFirstName, r.createdByLastName);
    t.createdAt = r.createdAt;
    t.amount = r.amount;
    // Phone numbers live in another table, so a customer known by phones alone has null columns
    // here. The phones are tested as well, or that customer would be lost on reading.
    if (!phones.isEmpty() || !allNull({&r.customerId, &r.customerName, &r.customerType, &r.customerFirstName, &r.customerLastName})) {
        t.customer = ClientDebtTransactionCustomerRecord{r.customerId, r.customerName, r.customerType, r.customerFirstName, r.customerLastName,
                                                         std::move(phones)};
    }
    t.sourceType = r.sourceType;
    t.sourceId = r.sourceId;
    t.cashboxId = r.cashboxId;
    t.payments = std::move(payments);
    return t;
}

// A transaction is keyed by its debt and its own id; a missing id is a key value of its own.
using TransactionKey = std::pair<QString, QString>;
// The prefix keeps a missing id apart from every real one: id "7" gives "+7", an empty id gives
// "+", an id of "-" gives "+-", and a missing id gives "-".
TransactionKey keyOf(const QString& debtId, const OptText& transactionId) {
    return {debtId, transactionId ? QStringLiteral("+") + *transactionId : QStringLiteral("-")};
}

// Builds the snapshots for one chunk of debt rows, in the order of the rows. It runs two child
// queries, or five with allChildren, however many debts the chunk holds, and joins the results
// through hashes.
QList<ClientDebtSnapshot> hydrate(sql::Session& s, const QList<ClientDebtTableData>& rows, bool allChildren) {
    if (rows.isEmpty()) return {};
    QStringList ids;
    for (const auto& r : rows) ids.push_back(r.id);
    const auto transactions = childRows<ClientDebtTransactionTable>(s, ids);
    const auto payments = childRows<ClientDebtTransactionPaymentTable>(s, ids);
    QHash<QString, QList<QString>> paymentIds, phones;
    QHash<TransactionKey, QList<QString>> customerPhones;
    // Without allChildren these three maps stay empty, so the snapshots have no payment ids,
    // contact phones or customer phones. Such a snapshot must not be given to putAll, which would
    // delete the stored ones.
    if (allChildren) {
        for (const auto& r : childRows<ClientDebtPaymentIdTable>(s, ids)) paymentIds[r.debtId].push_back(r.paymentId);
        for (const auto& r : childRows<ClientDebtContactPhoneTable>(s, ids)) phones[r.debtId].push_back(r.phoneNumber);
        for (const auto& r : childRows<ClientDebtTransactionCustomerPhoneTable>(s, ids)) {
            customerPhones[keyOf(r.debtId, r.transactionId)].push_back(r.phoneNumber);
        }
    }
    QHash<TransactionKey, QList<ClientDebtPaymentRecord>> paymentsOf;
    // Payments are grouped by debt and transaction together, as a transaction id is not taken to
    // be unique across debts.
    for (const auto& p : payments) paymentsOf[keyOf(p.debtId, p.transactionId)].push_back(paymentOf(p));
    QHash<QString, QList<ClientDebtTransactionRecord>> transactionsOf;
    for (const auto& t : transactions) {
        const auto key = keyOf(t.debtId, t.transactionId);
        // value() gives an empty list for a key that has no phones or payments.
        transactionsOf[t.debtId].push_back(repaymentOf(t, customerPhones.value(key), paymentsOf.value(key)));
    }
    QList<ClientDebtSnapshot> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(snapshotOf(r, phones.value(r.id), paymentIds.value(r.id), transactionsOf.value(r.id)));
    return out;
}

}  // namespace

// Writes whole debts. Those without an id are passed over, and the first of each id is kept. The
// lists are flattened into one row list per table, then inserted table by table.
void ClientDebtDao::putAll(sql::Session& s, const QList<ClientDebtSnapshot>& given) {
    QList<ClientDebtSnapshot> withId;
    for (const auto& d : given) {
        if (d.id && !d.id->isEmpty()) withId.push_back(d);
    }
    const auto snapshots = keepFirstPerKey(withId, [](const ClientDebtSnapshot& d) { return d.id; });
    if (snapshots.isEmpty()) return;
    QStringList ids;
    for (const auto& d : snapshots) ids.push_back(*d.id);
    // Old children go before the new are written, since replacing rows would not remove what the
    // snapshot no longer has. A debt stored with phones A and B and now given A must lose B.
    for (const auto& chunk : splitIntoSqlChunks(ids)) deleteDebtChildren(s, chunk);

    QList<ClientDebtTableData> rows;
    QList<ClientDebtPaymentIdTableData> paymentIds;
    QList<ClientDebtContactPhoneTableData> phones;
    QList<ClientDebtTransactionTableData> transactions;
    QList<ClientDebtTransactionPaymentTableData> payments;
    QList<ClientDebtTransactionCustomerPhoneTableData> customerPhones;
    for (const auto& d : snapshots) {
        const QString& id = *d.id;
        rows.push_back(rowOf(d));
        for (const auto& p : withoutRepeats(d.payments)) paymentIds.push_back({id, p});
        for (const auto& p : withoutRepeats(d.contactPhones)) phones.push_back({id, p});
        // A transaction may lack an id, so it is filtered by a different helper than the debts.
        // Payments and phones are taken from the kept transactions, so a dropped repeat leaves no
        // rows behind.
        const auto kept = keepFirstPerKeyOrMissing(d.transactions, [](const ClientDebtTransactionRecord& t) { return t.id; });
        for (const auto& t : kept) {
            transactions.push_back(transactionRowOf(id, t));
            for (const auto& p : keepFirstPerKey(t.payments, [](const ClientDebtPaymentRecord& p) { return p.id; })) {
                ClientDebtTransactionPaymentTableData row{id, t.id, p.id, p.amount, std::nullopt, std::nullopt, std::nullopt};
                if (p.paymentType) {
                    row.companyPaymentTypeId = p.paymentType->id;
                    row.companyPaymentTypeName = p.paymentType->name;
                    row.paymentTypeId = p.paymentType->paymentTypeId;
                }
                payments.push_back(row);
            }
            if (t.customer) {
                // The phones carry both the debt id and the transaction id, the pair from which
                // keyOf finds their transaction again.
                for (const auto& p : withoutRepeats(t.customer->phoneNumbers)) customerPhones.push_back({id, t.id, p});
            }
        }
    }
    ClientDebtTable::insertAll(s, rows, sql::InsertMode::InsertOrReplace);
    ClientDebtPaymentIdTable::insertAll(s, paymentIds, sql::InsertMode::InsertOrReplace);
    ClientDebtContactPhoneTable::insertAll(s, phones, sql::InsertMode::InsertOrReplace);
    ClientDebtTransactionTable::insertAll(s, transactions, sql::InsertMode::InsertOrReplace);
    ClientDebtTransactionPaymentTable::insertAll(s, payments, sql::InsertMode::InsertOrReplace);
    ClientDebtTransactionCustomerPhoneTable::insertAll(s, customerPhones, sql::InsertMode::InsertOrReplace);
    s.noteWrite(ClientDebtTable::kName, true);
}

// Children are deleted ahead of their debt within each chunk. A long list takes several
// statements, so without a surrounding transaction a failure could leave some debts removed and
// others not.
void ClientDebtDao::deleteAll(sql::Session& s, const QStringList& ids) {
    for (const auto& chunk : splitIntoSqlChunks(ids)) {
        deleteDebtChildren(s, chunk);
        auto stmt = s.prepare("DELETE FROM \"client_debts\" WHERE " + sqlInList("id", chunk.size()));
        bindEach(*stmt, chunk);
        stmt->run();
    }
    s.noteWrite(ClientDebtTable::kName, true);
}

// Returns debts in the order of the given ids, leaving out those not stored. Each chunk has its
// own transaction, so a debt agrees with its children; for one state across several chunks the
// caller must already hold a transaction.
QList<ClientDebtSnapshot> ClientDebtDao::read(sql::Session& s, const QStringList& given, bool allChildren) {
    QList<ClientDebtSnapshot> out;
    for (const auto& chunk : splitIntoSqlChunks(distinctIds(given))) {
        out += s.transaction([&](sql::Session& tx) { return hydrate(tx, rowsIn(tx, chunk), allChildren); });
    }
    return out;
}

// The id is the key of all child rows, so the debt is read whole, deleted and written again under
// the new id. The given customer replaces the stored one entirely. It returns false, with nothing
// written, if the current id is empty or unknown.
bool ClientDebtDao::changeId(sql::Session& s, const QString& currentId, const QString& newId, const ClientDebtCustomerRecord& customer) {
    return s.transaction([&](sql::Session& tx) {
        if (currentId.isEmpty()) return false;
        // All children must be loaded here, because the delete below removes them and putAll can
        // restore just what this snapshot holds.
        auto found = read(tx, {currentId}, true);
        if (found.isEmpty()) return false;
        deleteAll(tx, {currentId});
        ClientDebtSnapshot moved = found.front();
        moved.id = newId;
        moved.customer = customer;
        putAll(tx, {moved});
        return true;
    });
}

// Changes the customer columns of the debt rows in place; customers recorded on transactions keep
// their old values. The lowercase name is set in the same statement, so search stays in step with
// the shown name. Names absent from the new record replace the stored ones too.
void ClientDebtDao::reassignCustomer(sql::Session& s, const QString& oldCustomerId, const ClientDebtCustomerRecord& customer) {
    s.execute("UPDATE \"client_debts\" SET \"customer_id\" = ?, \"customer_name\" = ?, \"customer_name_lower\" = ?, \"customer_first_name\" = ?, "
              "\"customer_last_name\" = ? WHERE \"customer_id\" = ?",
              customer.id, customer.name, searchedNameOf(customer), customer.firstName, customer.lastName, oldCustomerId);
    s.noteWrite(ClientDebtTable::kName);
}

// Returns the ids it removed, or an empty list if the order has no debts. Finding and deleting
// share a transaction, so no debt can be added for the order in between.
QStringList ClientDebtDao::deleteByOrderId(sql::Session& s, const QString& orderId) {
    return s.transaction([&](sql::Session& tx) {
        QStringList ids;
        {
            // The inner block ends the query before deleteAll changes the table it reads from.
            auto stmt = tx.prepare("SELECT \"id\" FROM \"client_debts\" WHERE \"order_id\" = ?");
            stmt->bindAll(orderId);
            while (stmt->step()) ids.push_back(stmt->text(0));
        }
        if (!ids.isEmpty()) deleteAll(tx, ids);
        return ids;
    });
}

// Empties all six tables in one transaction, children before debts.
void ClientDebtDao::clear(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        ClientDebtTransactionCustomerPhoneTable::deleteAll(tx);
        ClientDebtTransactionPaymentTable::deleteAll(tx);
        ClientDebtTransactionTable::deleteAll(tx);
        ClientDebtContactPhoneTable::deleteAll(tx);
        ClientDebtPaymentIdTable::deleteAll(tx);
        ClientDebtTable::deleteAll(tx);
    });
}

// Keeps the debts of the given orders and deletes the rest, including those without an order. With
// "o1" kept and debts of "o1", "o2" and no order, the last two go. An empty set means nothing is
// kept, so the full clear does the work.
void ClientDebtDao::clearExceptOrders(sql::Session& s, const QSet<QString>& orderIds) {
    if (orderIds.isEmpty()) {
        clear(s);
        return;
    }
    s.transaction([&](sql::Session& tx) {
        QStringList ids;
        {
            auto stmt = tx.prepare("SELECT \"id\", \"order_id\" FROM \"client_debts\"");
            while (stmt->step()) {
                if (stmt->isNull(1) || !orderIds.contains(stmt->text(1))) ids.push_back(stmt->text(0));
            }
        }
        if (!ids.isEmpty()) deleteAll(tx, ids);
    });
}

// Shared by addBulk and importAll, which differ in the message logged. An empty list is a success
// without a transaction. A failure is logged and returned as false, so the caller must check the
// result, as no exception reaches it.
QCoro::Task<bool> ClientDebtDao::writeAll(QList<ClientDebtSnapshot> snapshots, QString message) {
    if (snapshots.isEmpty()) co_return true;
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction([snapshots = std::move(snapshots)](sql::Session& s) { putAll(s, snapshots); });
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    Log::e(message, LogError(failure));
    co_return false;
}

// A failure is not caught here, unlike in addBulk, and reaches whoever awaits the task.
QCoro::Task<void> ClientDebtDao::put(ClientDebtSnapshot snapshot) {
    return db_.transaction([snapshot = std::move(snapshot)](sql::Session& s) { putAll(s, {snapshot}); });
}

QCoro::Task<bool> ClientDebtDao::addBulk(QList<ClientDebtSnapshot> snapshots) {
    return writeAll(std::move(snapshots), QStringLiteral("add client debts error"));
}

QCoro::Task<bool> ClientDebtDao::importAll(QList<ClientDebtSnapshot> snapshots) {
    return writeAll(std::move(snapshots), QStringLiteral("import client debts error"));
}

// Applies one page of changes in a single transaction, so a failure in either step undoes both. It
// returns false after logging the failure.
QCoro::Task<bool> ClientDebtDao::applyDeltaPage(QList<ClientDebtSnapshot> live, QStringList removedIds) {
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction([live = std::move(live), removed = distinctIds(removedIds)](sql::Session& s) {
            // Removals come first, so an id found both in removed and in live ends up stored. The
            // other order would delete the debt just written.
            deleteAll(s, removed);
            putAll(s, live);
        });
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    Log::e(QStringLiteral("apply client debts page error"), LogError(failure));
    co_return false;
}

// An empty id is dropped by read and gives nothing, the same as an unknown one.
QCoro::Task<std::optional<ClientDebtSnapshot>> ClientDebtDao::find(QString id) {
    return db_.run([id = std::move(id)](sql::Session& s) -> std::optional<ClientDebtSnapshot> {
        auto found = read(s, {id}, true);
        if (found.isEmpty()) return std::nullopt;
        return found.front();
    });
}

QCoro::Task<QList<ClientDebtSnapshot>> ClientDebtDao::getAll(QStringList ids) {
    return db_.run([ids = std::move(ids)](sql::Session& s) { return read(s, ids, true); });
}

// Leaves out payment ids, contact phones and customer phones, which saves three queries per chunk.
// Use the result for reading; to change and store a debt, load it with find or getAll.
QCoro::Task<QList<ClientDebtSnapshot>> ClientDebtDao::getWithRepayments(QStringList ids) {
    return db_.run([ids = std::move(ids)](sql::Session& s) { return read(s, ids, false); });
}

QSet<QString> ClientDebtDao::getIds(sql::Session& s) {
    QSet<QString> ids;
    auto stmt = s.prepare("SELECT \"id\" FROM \"client_debts\"");
    while (stmt->step()) ids.insert(stmt->text(0));
    return ids;
}

QCoro::Task<QSet<QString>> ClientDebtDao::getIds() {
    return db_.run([](sql::Session& s) { return getIds(s); });
}

// Debts without a company id are not counted for any company, since SQL equality does not match
// null. A result that is absent or not an integer counts as 0.
QCoro::Task<qint64> ClientDebtDao::count(QString companyId) {
    return db_.run([companyId = std::move(companyId)](sql::Session& s) -> qint64 {
        const auto n = s.scalar("SELECT count(*) FROM \"client_debts\" WHERE \"company_id\" = ?", companyId);
        if (!n) return 0;
        if (const auto* v = std::get_if<qint64>(&*n)) return *v;
        return 0;
    });
}

QCoro::Task<bool> ClientDebtDao::changeId(QString currentId, QString newId, ClientDebtCustomerRecord customer) {
    return db_.transaction([currentId = std::move(currentId), newId = std::move(newId), customer = std::move(customer)](sql::Session& s) {
        return changeId(s, currentId, newId, customer);
    });
}

// One UPDATE is atomic by itself in SQLite, so db_.run is enough here.
QCoro::Task<void> ClientDebtDao::reassignCustomer(QString oldCustomerId, ClientDebtCustomerRecord customer) {
    return db_.run([oldCustomerId = std::move(oldCustomerId), customer = std::move(customer)](sql::Session& s) {
        reassignCustomer(s, oldCustomerId, customer);
    });
}

// The ids are reduced first, so a list of nothing but empty ids returns without opening a
// transaction. The static deleteAll has none of its own, hence db_.transaction.
QCoro::Task<void> ClientDebtDao::deleteByIds(QStringList ids) {
    const QStringList distinct = distinctIds(ids);
    if (distinct.isEmpty()) co_return;
    auto deleting = db_.transaction([distinct](sql::Session& s) { deleteAll(s, distinct); });
    co_await std::move(deleting);
}

// The static overload opens its own transaction, so a plain run suffices; the same goes for clear.
QCoro::Task<QStringList> ClientDebtDao::deleteByOrderId(QString orderId) {
    return db_.run([orderId = std::move(orderId)](sql::Session& s) { return deleteByOrderId(s, orderId); });
}

QCoro::Task<void> ClientDebtDao::clear() {
    return db_.run([](sql::Session& s) { clear(s); });
}

// Sends the names of changed tables, not debts; the listener reads again what it needs. The orders
// table is watched along with the six debt tables. A change of client_debts and some unwatched
// table sends just client_debts, and a change that touches no watched table sends nothing.
Stream<QSet<QString>> ClientDebtDao::watchChanges() {
    TovixSqliteDatabase* db = &db_;
    const QSet<QString> watched{ClientDebtTable::kName,
                                ClientDebtPaymentIdTable::kName,
                                ClientDebtContactPhoneTable::kName,
                                ClientDebtTransactionTable::kName,
                                ClientDebtTransactionPaymentTable::kName,
                                ClientDebtTransactionCustomerPhoneTable::kName,
                                QStringLiteral("orders")};
    return Stream<QSet<QString>>([db, watched](StreamHandlers<QSet<QString>> h) {
        auto onValue = h.onValue;
        auto changes = std::make_shared<Subscription>(db->onTablesChanged([onValue, watched](const QSet<QString>& tables) {
            if (tables.intersects(watched) && onValue) onValue(tables & watched);
        }));
        auto onDone = h.onDone;
        // Closing the database ends the stream, so a listener is not left waiting for changes that
        // can no longer come.
        auto closing = std::make_shared<Subscription>(db->onClosed([onDone] {
            if (onDone) onDone();
        }));
        // The returned subscription holds both inner ones, and cancelling it must cancel both, or
        // the closing handler would still fire for a listener that has left.
        return Subscription([changes, closing] {
            changes->cancel();
            closing->cancel();
        });
    });
}

}  // namespace tovix
