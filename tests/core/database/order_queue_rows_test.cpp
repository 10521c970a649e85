/*
 * Runs a shared typed suite over the order tables, then checks by hand how enum text, partial
 * writes, upserts, text forms, hashes and delete notices behave. The database cases open a store
 * with openDb, do their SQL inside an onDb callback and end with closeDb. Where a case looks at
 * the resulting rows, they leave the callback as its return value and are compared outside it. The
 * enum case closes the store before it opens the same path again through RawDb, so that the stored
 * text is read without the table classes in between. The last test needs no database, since it
 * only checks the mappings from statuses and kinds.
 */
#include "row_round_trip.h"

#include "core/database_sqlite/tables/order_customer_phone_number_table.h"
#include "core/database_sqlite/tables/order_customer_table.h"
#include "core/database_sqlite/tables/order_debt_payment_table.h"
#include "core/database_sqlite/tables/order_debt_table.h"
#include "core/database_sqlite/tables/order_payment_company_payment_type_table.h"
#include "core/database_sqlite/tables/order_payment_table.h"
#include "core/database_sqlite/tables/order_promo_code_table.h"
#include "core/database_sqlite/tables/order_skip_field_value_table.h"
#include "core/database_sqlite/tables/order_skip_fields_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/order_user_table.h"
#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_outbound_operation_table.h"
#include "core/database_sqlite/tables/tovix_pay_pending_payment_table.h"

#include <set>

namespace tovix::test {

namespace row_round_trip {

// The order and its own records, its payments and the pending payment of an order.
using OrderFamilyTables = ::testing::Types<
    OrderTable, OrderCustomerTable, OrderCustomerPhoneNumberTable, OrderUserTable, OrderDebtTable, OrderDebtPaymentTable,
    OrderSkipFieldsTable, OrderSkipFieldValueTable, OrderPromoCodeTable, OrderPaymentTable, OrderPaymentCompanyPaymentTypeTable,
    TovixPayPendingPaymentTable>;
// The suite is type-parameterised, so googletest makes one set of its tests for each table in the
// list, and TableNames supplies the type part of the test names. A table added to the list is
// covered with no further code.
INSTANTIATE_TYPED_TEST_SUITE_P(OrderFamily, RowRoundTripTest, OrderFamilyTables, TableNames);

}  // namespace row_round_trip

namespace {

class OrderRowsTest : public DatabaseTest {};

// The bad text gets into the tables through plain SQL, and the refusal is looked for in the select
// that turns the text back into an enum.
TEST_F(OrderRowsTest, EnumColumnsHoldNamesAndRefuseAnyOtherText) {
    auto db = openDb();
    struct Case {
        const char* insert;
        // This must select from the table that holds the bad text, because the other rows a case
        // inserts are not what it is about.
        std::function<void(sql::Session&)> read;
    };
    // Names have to match exactly. 'RetryWait' differs from the stored name retryWait only in its
    // first letter and is still refused, and so is orderUpload, which looks like a kind but is
    // none.
    const Case cases[] = {
        {"INSERT INTO order_debts (order_id, kind) VALUES ('o1', 'Debt')", [](sql::Session& s) { OrderDebtTable::select(s); }},
        {"INSERT INTO order_debts (order_id, kind) VALUES ('o1', '')", [](sql::Session& s) { OrderDebtTable::select(s); }},
        {"INSERT INTO order_skip_fields (order_id) VALUES ('o1'); INSERT INTO order_skip_field_values VALUES ('o1', 'Price', 'x')",
         [](sql::Session& s) { OrderSkipFieldValueTable::select(s); }},
        {"INSERT INTO outbound_operations (deduplication_key, kind, status) VALUES ('k', 'orderCreate', 'RetryWait')",
         [](sql::Session& s) { OutboundOperationTable::select(s); }},
        {"INSERT INTO outbound_operations (deduplication_key, kind) VALUES ('k', 'orderUpload')",
         [](sql::Session& s) { OutboundOperationTable::select(s); }},
        {"INSERT INTO outbound_operations (deduplication_key, kind) VALUES ('k', 'orderCreate');"
         "INSERT INTO outbound_operation_dependencies VALUES ('k', 'd', 'entity', 'Product', 'p', NULL)",
         [](sql::Session& s) { OutboundOperationDependencyTable::select(s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.insert);
        EXPECT_THROW(onDb(*db,
                          [&c](sql::Session& s) {
                              s.transaction([&c](sql::Session& tx) {
                                  // The debts and skip rows name o1 as their order, so the order
                                  // has to be there before the case's own insert runs.
                                  tx.exec("INSERT INTO orders (id) VALUES ('o1')");
                                  tx.exec(c.insert);
                                  // The try covers the read alone, so this cleanup belongs to a
                                  // refusal by the select and not to a failing insert.
                                  try {
                                      c.read(tx);
                                  } catch (...) {
                                      // The next case inserts o1 and possibly k again, so neither
                                      // may remain. Debts and skip rows need no delete of their
                                      // own, as the cascades of orders reach them. The rethrow
                                      // that follows is what lets EXPECT_THROW see the exception.
                                      tx.exec("DELETE FROM outbound_operations; DELETE FROM orders");
                                      throw;
                                  }
                              });
                          }),
                     std::invalid_argument);
    }
    // The names as stored.
    onDb(*db, [](sql::Session& s) {
        s.exec("INSERT INTO orders (id) VALUES ('o1')");
        OrderDebtTable::insert(s, OrderDebtTableData{.orderId = "o1", .kind = OrderDebtKind::parentOrderDebt});
        OrderSkipFieldsTable::insert(s, OrderSkipFieldsTableData{.orderId = "o1"});
        OrderSkipFieldValueTable::insert(s, {"o1", OrderSkipFieldList::deletedCompanyPaymentType, "x"});
        // clang-format off
        OutboundOperationTable::insert(s, OutboundOperationTableData{.deduplicationKey = "k", .kind = OutboundOperationKind::eposLogUpload,
                                                                     .status = OutboundOperationStatus::retryWait,
                                                                     .lastFailureClass = OutboundFailureClass::unknownOutcome});
        // clang-format on
    });
    closeDb(db);
    // The raw connection returns the column text itself. A select through the table classes would
    // only show that writing and reading agree with each other, not which name is in the file.
    RawDb raw(dbPath());
    EXPECT_EQ(raw.one("select kind from order_debts"), "parentOrderDebt");
    EXPECT_EQ(raw.one("select field from order_skip_field_values"), "deletedCompanyPaymentType");
    // The columns of the row come back joined by a bar, so one string checks three enum columns.
    EXPECT_EQ(raw.one("select kind, status, last_failure_class from outbound_operations"), "eposLogUpload|retryWait|unknownOutcome");
}

// A companion writes only the fields that were set on it. The order starts with an error, a forced
// edit and revision 3. The updates then touch one or two columns each, and revision 3 must still
// be there at the end, because none of them carries it.
TEST_F(OrderRowsTest, CompanionsWriteOnlyWhatTheyCarry) {
    auto db = openDb();
    const auto result = onDb(*db, [](sql::Session& s) {
        OrderTableData order{};
        order.id = "o1";
        order.syncError = "timeout";
        order.errorType = "retry limit reached";
        order.forceEdit = true;
        order.localRevision = 3;
        OrderTable::insert(s, order);
        // The queue's three updates after a succeeded upload.
        OrderTableCompanion stamp;
        stamp.set(&OrderTableData::serverConfirmedAtMs, qint64(1'700'000'000'123));
        // The IS NULL condition lets the first confirmation win: a row that already has a time is
        // not matched and keeps it. Here the column is still null, so the row takes 1700000000123,
        // a value that needs 64 bits.
        OrderTable::update(s, stamp, "\"id\" = ? AND \"server_confirmed_at_ms\" IS NULL", QStringLiteral("o1"));
        OrderTableCompanion clear;
        // An empty optional that is set counts as present and writes NULL. A field that is not set
        // at all would leave the old "timeout" in place.
        clear.set(&OrderTableData::syncError, std::optional<QString>()).set(&OrderTableData::errorType, std::optional<QString>());
        OrderTable::update(s, clear, "\"id\" = ?", QStringLiteral("o1"));
        OrderTableCompanion unforce;
        unforce.set(&OrderTableData::forceEdit, false);
        // The revision in the condition protects later edits. The flag falls because the row still
        // has revision 3; had it moved on to 4, no row would match and forceEdit would stay true.
        OrderTable::update(s, unforce, "\"id\" = ? AND \"local_revision\" = ?", QStringLiteral("o1"), qint64(3));
        return *OrderTable::selectOne(s, "WHERE \"id\" = 'o1'");
    });
    EXPECT_EQ(result.serverConfirmedAtMs, 1'700'000'000'123);
    EXPECT_EQ(result.syncError, std::nullopt);
    EXPECT_EQ(result.errorType, std::nullopt);
    EXPECT_EQ(result.forceEdit, false);
    EXPECT_EQ(result.localRevision, 3);

    // An insert without the key is refused before any SQL, naming the field.
    OrderTableCompanion noId;
    noId.set(&OrderTableData::syncError, QStringLiteral("x"));
    // A try block instead of EXPECT_THROW, because the message itself is checked: it starts with
    // the companion's text and ends with the reason for the missing field.
    try {
        onDb(*db, [noId](sql::Session& s) { OrderTable::insert(s, noId); });
        ADD_FAILURE() << "the insert went through";
    } catch (const std::invalid_argument& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what.starts_with("Sorry, OrderTableCompanion(id: Value.absent(), ")) << what;
        EXPECT_TRUE(what.ends_with(" cannot be used for that because: \n\u2022 id: This value was required, but isn't present")) << what;
    }
    // The companion's text has one entry more at its end than the row's text, which stops at
    // chequeId: the rowid.
    EXPECT_TRUE(noId.text().endsWith(QStringLiteral("chequeId: Value.absent(), rowid: Value.absent())"))) << noId.text().toStdString();
    closeDb(db);
}

TEST_F(OrderRowsTest, PendingPaymentRegistrationKeepsAnAttachedInvoice) {
    auto db = openDb();
    auto rows = onDb(*db, [](sql::Session& s) {
        TovixPayPendingPaymentTableCompanion registerOnly;
        registerOnly.set(&TovixPayPendingPaymentTableData::orderId, QStringLiteral("o1"));
        TovixPayPendingPaymentTableCompanion attach = registerOnly;
        attach.set(&TovixPayPendingPaymentTableData::invoiceId, QStringLiteral("inv-1"));
        // The order of these three calls matters. This one creates o1 without an invoice, the
        // upsert then fills in inv-1, and the repeated registration meets the existing key and is
        // ignored.
        TovixPayPendingPaymentTable::insert(s, registerOnly, sql::InsertMode::InsertOrIgnore);
        TovixPayPendingPaymentTable::upsert(s, attach);
        TovixPayPendingPaymentTable::insert(s, registerOnly, sql::InsertMode::InsertOrIgnore);  // again: keeps the invoice
        // Attaching to an order that was never registered creates its row; a null invoice clears.
        TovixPayPendingPaymentTableCompanion other;
        other.set(&TovixPayPendingPaymentTableData::orderId, QStringLiteral("o2"))
            .set(&TovixPayPendingPaymentTableData::invoiceId, QStringLiteral("inv-2"));
        TovixPayPendingPaymentTable::upsert(s, other);
        // Setting the field again replaces inv-2 in the companion with a present null, so the
        // upsert overwrites the stored invoice instead of leaving it alone.
        other.set(&TovixPayPendingPaymentTableData::invoiceId, std::optional<QString>());
        TovixPayPendingPaymentTable::upsert(s, other);
        // The rowid follows the order of insertion here, which puts o1 before o2 and makes the
        // comparison of the lists stable.
        return TovixPayPendingPaymentTable::select(s, "ORDER BY rowid");
    });
    EXPECT_EQ(rows, (QList<TovixPayPendingPaymentTableData>{{"o1", QStringLiteral("inv-1")}, {"o2", std::nullopt}}));
    closeDb(db);
}

TEST_F(OrderRowsTest, WideRowsAndTwinRowsNameThemselves) {
    OrderTableData order{};
    order.id = "o1";
    const QString text = toText(order);
    EXPECT_TRUE(text.startsWith("OrderTableData(id: o1, serverConfirmedAtMs: null, createdOffline: false, localRevision: 0, ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(", userHasAuthRole: null, chequeId: null)")) << text.toStdString();
    // Each field adds one colon and space, and no value in this row contains that pair, so the
    // count is the number of fields. A column added to or dropped from the row changes it.
    EXPECT_EQ(text.count(": "), 70);
    OrderTableData other = order;
    other.localRevision = 1;
    EXPECT_NE(order, other);
    // Unequal rows may share a hash in general; for this pair the changed revision has to show in
    // it.
    EXPECT_NE(hashOf(order), hashOf(other));
    // With the revision back at 0 the rows hold the same content again, so both equality and hash
    // must return to a match.
    other.localRevision = 0;
    EXPECT_EQ(order, other);
    EXPECT_EQ(hashOf(order), hashOf(other));

    // This row shares its kind and status enums with the outbound operations but must print its
    // own type name.
    ProductImportOutboundOperationTableData twin{};
    twin.deduplicationKey = "product-import:accept:d1";
    twin.kind = OutboundOperationKind::productImportAccept;
    twin.status = OutboundOperationStatus::retryWait;
    const QString twinText = toText(twin);
    EXPECT_TRUE(twinText.startsWith("ProductImportOutboundOperationTableData(deduplicationKey: product-import:accept:d1, ")) << twinText.toStdString();
    EXPECT_TRUE(twinText.contains("kind: OutboundOperationKind.productImportAccept")) << twinText.toStdString();
    EXPECT_TRUE(twinText.contains("status: OutboundOperationStatus.retryWait")) << twinText.toStdString();
    // JSON holds the bare enum name, while the text form puts the enum type in front of it.
    EXPECT_EQ(toJson(twin)["kind"], "productImportAccept");
}

// A delete names every table its cascades reach, the composite foreign keys included, so that
// watchers of a line's product copy hear of it.
TEST_F(OrderRowsTest, DeletingAnOrderNotifiesTheTablesItsCascadesReach) {
    const auto& children = sql::SchemaCatalogue::main().cascadeChildren("orders");
    // Copied into a set because the order in which the catalogue lists the tables does not matter
    // here.
    const std::set<std::string> reached(children.begin(), children.end());
    EXPECT_EQ(reached, (std::set<std::string>{"order_customers", "order_customer_phone_numbers", "order_users", "order_debts",
                                              "order_debt_payments", "order_skip_fields", "order_skip_field_values", "order_promo_codes",
                                              "order_items", "order_item_products", "order_item_product_custom_fields", "order_payments",
                                              "order_payment_company_payment_types"}));
    auto db = openDb();
    std::vector<QSet<QString>> notices;
    auto sub = db->onTablesChanged([&](const QSet<QString>& t) { notices.push_back(t); });
    // No order was inserted, so this delete matches no row. The notice still has to come, which
    // shows that it is built from the tables the statement can reach and not from rows removed.
    onDb(*db, [](sql::Session& s) { OrderTable::deleteWhere(s, "\"id\" = ?", QStringLiteral("o1")); });
    // The notice may arrive after onDb has returned, hence the wait. It is an ASSERT because
    // front() on an empty vector is undefined.
    ASSERT_TRUE(waitUntil([&] { return !notices.empty(); }));
    for (const char* t : {"orders", "order_item_products", "order_item_product_custom_fields", "order_payment_company_payment_types"}) {
        EXPECT_TRUE(notices.front().contains(QString::fromUtf8(t))) << t;
    }
    // A table outside the cascade set above must not be named, otherwise its watchers would be
    // woken for nothing.
    EXPECT_FALSE(notices.front().contains(QStringLiteral("order_item_sellers")));
    // Ends the subscription while the database is still open; its callback writes to the local
    // notices by reference.
    sub = {};
    closeDb(db);
}

TEST(OutboundEnumsTest, TerminalStatusesAndEntityKinds) {
    // Despite its name, failedPermanent does not count as terminal; of these four only succeeded
    // and cancelled do.
    for (auto [status, terminal] : {std::pair{OutboundOperationStatus::pending, false}, std::pair{OutboundOperationStatus::failedPermanent, false},
                                    std::pair{OutboundOperationStatus::succeeded, true}, std::pair{OutboundOperationStatus::cancelled, true}}) {
        EXPECT_EQ(isTerminal(status), terminal) << enumName(status);
    }
    // Several kinds can map to one entity, as the log upload and the delete both belong to the
    // order. Accepting a product import belongs to the import, not to a product.
    for (auto [kind, entity] : {std::pair{OutboundOperationKind::productCreate, OutboundEntityKind::product},
                                std::pair{OutboundOperationKind::customerCreate, OutboundEntityKind::customer},
                                std::pair{OutboundOperationKind::productImportAccept, OutboundEntityKind::productImport},
                                std::pair{OutboundOperationKind::eposLogUpload, OutboundEntityKind::order},
                                std::pair{OutboundOperationKind::orderDelete, OutboundEntityKind::order}}) {
        EXPECT_EQ(entityKind(kind), entity) << enumName(kind);
    }
}

}  // namespace
}  // namespace tovix::test
