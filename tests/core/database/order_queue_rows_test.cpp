#include "database_fixture.h"

#include "core/database_sqlite/tables/client_debt_contact_phone_table.h"
#include "core/database_sqlite/tables/client_debt_payment_id_table.h"
#include "core/database_sqlite/tables/client_debt_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_customer_phone_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_payment_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_table.h"
#include "core/database_sqlite/tables/customer_card_table.h"
#include "core/database_sqlite/tables/customer_group_table.h"
#include "core/database_sqlite/tables/customer_list_column_table.h"
#include "core/database_sqlite/tables/customer_phone_number_table.h"
#include "core/database_sqlite/tables/customer_table.h"
#include "core/database_sqlite/tables/loyalty_program_level_table.h"
#include "core/database_sqlite/tables/loyalty_program_table.h"
#include "core/database_sqlite/tables/order_customer_phone_number_table.h"
#include "core/database_sqlite/tables/order_customer_table.h"
#include "core/database_sqlite/tables/order_debt_payment_table.h"
#include "core/database_sqlite/tables/order_debt_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_info_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_table.h"
#include "core/database_sqlite/tables/order_item_product_currency_price_table.h"
#include "core/database_sqlite/tables/order_item_product_custom_field_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_shop_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_table.h"
#include "core/database_sqlite/tables/order_item_product_set_product_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_price_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_stock_table.h"
#include "core/database_sqlite/tables/order_item_product_table.h"
#include "core/database_sqlite/tables/order_item_seller_role_table.h"
#include "core/database_sqlite/tables/order_item_seller_table.h"
#include "core/database_sqlite/tables/order_item_table.h"
#include "core/database_sqlite/tables/order_payment_company_payment_type_table.h"
#include "core/database_sqlite/tables/order_payment_table.h"
#include "core/database_sqlite/tables/order_promo_code_table.h"
#include "core/database_sqlite/tables/order_skip_field_value_table.h"
#include "core/database_sqlite/tables/order_skip_fields_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/order_user_table.h"
#include "core/database_sqlite/tables/product_import_hidden_column_table.h"
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_outbound_dependency_table.h"
#include "core/database_sqlite/tables/product_import_outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "core/database_sqlite/tables/sync_global_state_table.h"
#include "core/database_sqlite/tables/sync_metadata_table.h"
#include "core/database_sqlite/tables/tovix_pay_pending_payment_table.h"
#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"

#include <QTimeZone>

#include <set>

namespace tovix::test {
namespace {

// ---- a row with every field set to a value that is not its default ----

template <class T>
void fillValue(T& v, int& seed) {
    if constexpr (value_detail::IsOptional<T>::value) {
        v.emplace();
        fillValue(*v, seed);
    } else if constexpr (std::is_same_v<T, QString>) {
        v = QStringLiteral("Текст %1").arg(seed++);  // not ASCII: the text survives as UTF-8
    } else if constexpr (std::is_same_v<T, bool>) {
        v = true;
    } else if constexpr (std::is_same_v<T, double>) {
        v = seed++ + 0.25;
    } else if constexpr (std::is_integral_v<T>) {
        v = T(9'000'000'000LL + seed++);  // beyond 32 bits
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        v = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 10), Qt::UTC).addSecs(seed++);
    } else if constexpr (std::is_enum_v<T>) {
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto d) { v = d.value; });  // the last one
    } else {
        static_assert(sizeof(T) == 0, "no filler for this field type");
    }
}

template <class Row>
Row filledRow() {
    Row row{};
    int seed = 1;
    using Members = boost::describe::describe_members<Row, boost::describe::mod_any_access | boost::describe::mod_inherited>;
    boost::mp11::mp_for_each<Members>([&](auto d) { fillValue(row.*d.pointer, seed); });
    return row;
}

// The required columns of the filled row, the rest left to the table.
template <class TableT>
sql::Companion<TableT> requiredOnly(const typename TableT::Row& full) {
    sql::Companion<TableT> c;
    TableT::forEachColumn([&](const auto& col) {
        using C = std::remove_cvref_t<decltype(col)>;
        if constexpr (!C::nullable) {
            if (!col.defaultSql) c.set(C::member, full.*C::member);
        }
    });
    return c;
}

// What the row reads back as after requiredOnly: required fields, SQL defaults ('' and 0 here)
// and NULL everywhere else.
template <class TableT>
typename TableT::Row expectedFromRequired(const typename TableT::Row& full) {
    typename TableT::Row row{};
    TableT::forEachColumn([&](const auto& col) {
        using C = std::remove_cvref_t<decltype(col)>;
        if constexpr (!C::nullable) {
            if (!col.defaultSql) row.*C::member = full.*C::member;
        }
    });
    return row;
}

template <class TableT>
class RowRoundTripTest : public DatabaseTest {};

using Tables = ::testing::Types<
    OrderTable, OrderCustomerTable, OrderCustomerPhoneNumberTable, OrderUserTable, OrderDebtTable, OrderDebtPaymentTable,
    OrderSkipFieldsTable, OrderSkipFieldValueTable, OrderPromoCodeTable, OrderItemTable, OrderItemSellerTable, OrderItemSellerRoleTable,
    OrderItemMarkingCodeTable, OrderItemMarkingCodeInfoTable, OrderItemProductTable, OrderItemProductShopStockTable,
    OrderItemProductShopPriceTable, OrderItemProductCurrencyPriceTable, OrderItemProductPromoTable, OrderItemProductPromoShopTable,
    OrderItemProductSetProductTable, OrderItemProductCustomFieldTable, OrderPaymentTable, OrderPaymentCompanyPaymentTypeTable,
    TovixPayPendingPaymentTable, CustomerTable, CustomerPhoneNumberTable, CustomerCardTable, CustomerGroupTable, CustomerListColumnTable,
    ClientDebtTable, ClientDebtPaymentIdTable, ClientDebtContactPhoneTable, ClientDebtTransactionTable, ClientDebtTransactionPaymentTable,
    ClientDebtTransactionCustomerPhoneTable, LoyaltyProgramTable, LoyaltyProgramLevelTable, OutboundOperationTable,
    OutboundOperationDependencyTable, ProductImportOutboundOperationTable, ProductImportOutboundDependencyTable, SyncMetadataTable,
    SyncGlobalStateTable, ProductImportTable, ProductImportItemTable, ProductImportHiddenColumnTable>;
TYPED_TEST_SUITE(RowRoundTripTest, Tables);

// Whole rows, nulls, defaults and the stored forms of enums, flags, reals, big integers and
// date-times, for every table of the order, customer, debt, loyalty, queue, sync and
// goods-receipt families. Parent rows are not the point here, so foreign keys are off.
TYPED_TEST(RowRoundTripTest, RowsAndCompanionsComeBackAsWritten) {
    using TableT = TypeParam;
    using Row = typename TableT::Row;
    auto db = this->openDb();
    const Row full = filledRow<Row>();
    struct Read {
        QList<Row> rows;
        std::vector<std::string> missing;
    };
    const Read read = this->onDb(*db, [full](sql::Session& s) {
        s.exec("PRAGMA foreign_keys = OFF");
        TableT::deleteAll(s);
        TableT::insert(s, full);
        TableT::deleteAll(s);
        TableT::insert(s, TableT::toCompanion(full));
        auto rows = TableT::select(s, "ORDER BY rowid");
        TableT::deleteAll(s);
        // A row whose nullable fields are all null: only the required columns are kept.
        TableT::insert(s, requiredOnly<TableT>(full));
        rows += TableT::select(s, "ORDER BY rowid");
        s.exec("PRAGMA foreign_keys = ON");
        return Read{rows, sql::Companion<TableT>().missingForInsert()};
    });
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0], full) << toText(read.rows[0]).toStdString();
    EXPECT_EQ(read.rows[1], expectedFromRequired<TableT>(full)) << toText(read.rows[1]).toStdString();
    EXPECT_EQ(hashOf(read.rows[0]), hashOf(full));

    // Text form and JSON name each field once, in column order, as the row names them.
    const auto& columns = TableT::info().columns;
    const QString text = toText(full);
    const std::string type(typeNameOf<Row>());
    EXPECT_TRUE(text.startsWith(QString::fromStdString(type + "(" + columns.front().fieldName + ": "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(", " + columns.back().fieldName + ": "))) << text.toStdString();
    const Json json = toJson(full);
    ASSERT_EQ(json.size(), columns.size());
    std::size_t i = 0;
    for (const auto& [key, value] : json.items()) EXPECT_EQ(key, columns[i++].fieldName);

    // An empty insert names every required field.
    std::vector<std::string> required;
    for (const auto& c : columns) {
        if (c.requiredOnInsert()) required.push_back(c.fieldName);
    }
    EXPECT_EQ(read.missing, required);
    this->closeDb(db);
}

class OrderRowsTest : public DatabaseTest {};

TEST_F(OrderRowsTest, EnumColumnsHoldNamesAndRefuseAnyOtherText) {
    auto db = openDb();
    struct Case {
        const char* insert;
        std::function<void(sql::Session&)> read;
    };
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
                                  tx.exec("INSERT INTO orders (id) VALUES ('o1')");
                                  tx.exec(c.insert);
                                  try {
                                      c.read(tx);
                                  } catch (...) {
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
        OutboundOperationTable::insert(s, OutboundOperationTableData{.deduplicationKey = "k", .kind = OutboundOperationKind::eposLogUpload,
                                                                     .status = OutboundOperationStatus::retryWait,
                                                                     .lastFailureClass = OutboundFailureClass::unknownOutcome});
    });
    closeDb(db);
    RawDb raw(dbPath());
    EXPECT_EQ(raw.one("select kind from order_debts"), "parentOrderDebt");
    EXPECT_EQ(raw.one("select field from order_skip_field_values"), "deletedCompanyPaymentType");
    EXPECT_EQ(raw.one("select kind, status, last_failure_class from outbound_operations"), "eposLogUpload|retryWait|unknownOutcome");
}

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
        OrderTable::update(s, stamp, "\"id\" = ? AND \"server_confirmed_at_ms\" IS NULL", QStringLiteral("o1"));
        OrderTableCompanion clear;
        clear.set(&OrderTableData::syncError, std::optional<QString>()).set(&OrderTableData::errorType, std::optional<QString>());
        OrderTable::update(s, clear, "\"id\" = ?", QStringLiteral("o1"));
        OrderTableCompanion unforce;
        unforce.set(&OrderTableData::forceEdit, false);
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
    try {
        onDb(*db, [noId](sql::Session& s) { OrderTable::insert(s, noId); });
        ADD_FAILURE() << "the insert went through";
    } catch (const std::invalid_argument& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what.starts_with("Sorry, OrderTableCompanion(id: Value.absent(), ")) << what;
        EXPECT_TRUE(what.ends_with(" cannot be used for that because: \n\u2022 id: This value was required, but isn't present")) << what;
    }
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
        TovixPayPendingPaymentTable::insert(s, registerOnly, sql::InsertMode::InsertOrIgnore);
        TovixPayPendingPaymentTable::upsert(s, attach);
        TovixPayPendingPaymentTable::insert(s, registerOnly, sql::InsertMode::InsertOrIgnore);  // again: keeps the invoice
        // Attaching to an order that was never registered creates its row; a null invoice clears.
        TovixPayPendingPaymentTableCompanion other;
        other.set(&TovixPayPendingPaymentTableData::orderId, QStringLiteral("o2"))
            .set(&TovixPayPendingPaymentTableData::invoiceId, QStringLiteral("inv-2"));
        TovixPayPendingPaymentTable::upsert(s, other);
        other.set(&TovixPayPendingPaymentTableData::invoiceId, std::optional<QString>());
        TovixPayPendingPaymentTable::upsert(s, other);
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
    EXPECT_EQ(text.count(": "), 70);
    OrderTableData other = order;
    other.localRevision = 1;
    EXPECT_NE(order, other);
    EXPECT_NE(hashOf(order), hashOf(other));
    other.localRevision = 0;
    EXPECT_EQ(order, other);
    EXPECT_EQ(hashOf(order), hashOf(other));

    ProductImportOutboundOperationTableData twin{};
    twin.deduplicationKey = "product-import:accept:d1";
    twin.kind = OutboundOperationKind::productImportAccept;
    twin.status = OutboundOperationStatus::retryWait;
    const QString twinText = toText(twin);
    EXPECT_TRUE(twinText.startsWith("ProductImportOutboundOperationTableData(deduplicationKey: product-import:accept:d1, ")) << twinText.toStdString();
    EXPECT_TRUE(twinText.contains("kind: OutboundOperationKind.productImportAccept")) << twinText.toStdString();
    EXPECT_TRUE(twinText.contains("status: OutboundOperationStatus.retryWait")) << twinText.toStdString();
    EXPECT_EQ(toJson(twin)["kind"], "productImportAccept");
}

// A delete names every table its cascades reach, the composite foreign keys included, so that
// watchers of a line's product copy hear of it.
TEST_F(OrderRowsTest, DeletingAnOrderNotifiesTheTablesItsCascadesReach) {
    const auto& children = sql::SchemaCatalogue::main().cascadeChildren("orders");
    const std::set<std::string> reached(children.begin(), children.end());
    EXPECT_EQ(reached, (std::set<std::string>{"order_customers", "order_customer_phone_numbers", "order_users", "order_debts",
                                              "order_debt_payments", "order_skip_fields", "order_skip_field_values", "order_promo_codes",
                                              "order_items", "order_item_products", "order_item_product_custom_fields", "order_payments",
                                              "order_payment_company_payment_types"}));
    auto db = openDb();
    std::vector<QSet<QString>> notices;
    auto sub = db->onTablesChanged([&](const QSet<QString>& t) { notices.push_back(t); });
    onDb(*db, [](sql::Session& s) { OrderTable::deleteWhere(s, "\"id\" = ?", QStringLiteral("o1")); });
    ASSERT_TRUE(waitUntil([&] { return !notices.empty(); }));
    for (const char* t : {"orders", "order_item_products", "order_item_product_custom_fields", "order_payment_company_payment_types"}) {
        EXPECT_TRUE(notices.front().contains(QString::fromUtf8(t))) << t;
    }
    EXPECT_FALSE(notices.front().contains(QStringLiteral("order_item_sellers")));
    sub = {};
    closeDb(db);
}

TEST(OutboundEnumsTest, TerminalStatusesAndEntityKinds) {
    for (auto [status, terminal] : {std::pair{OutboundOperationStatus::pending, false}, std::pair{OutboundOperationStatus::failedPermanent, false},
                                    std::pair{OutboundOperationStatus::succeeded, true}, std::pair{OutboundOperationStatus::cancelled, true}}) {
        EXPECT_EQ(isTerminal(status), terminal) << enumName(status);
    }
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
