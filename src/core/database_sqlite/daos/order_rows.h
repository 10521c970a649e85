#pragma once

// The flat form of orders: one list of rows per order table, in the fixed table order. Snapshots
// are split into rows here (with unique line and payment keys and repeated children dropped)
// and rows read back are assembled into snapshots here; nothing else translates between them.

#include "core/database_sqlite/models/order_snapshot.h"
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

#include <QHash>
#include <QSet>
#include <QStringList>

namespace tovix {

// Snapshots by id in the order each id first appeared, the last snapshot of an id winning.
struct LatestOrders {
    QStringList ids;
    QHash<QString, OrderSnapshot> byId;
    bool isEmpty() const { return ids.isEmpty(); }
};

class OrderRows {
public:
    static constexpr qsizetype kRowBudget = 20000;
    static constexpr const char* kIdNamespace = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";

    QList<OrderTableData> orders;
    QList<OrderCustomerTableData> customers;
    QList<OrderCustomerPhoneNumberTableData> customerPhoneNumbers;
    QList<OrderUserTableData> users;
    QList<OrderDebtTableData> debts;
    QList<OrderDebtPaymentTableData> debtPayments;
    QList<OrderSkipFieldsTableData> skipFields;
    QList<OrderSkipFieldValueTableData> skipFieldValues;
    QList<OrderPromoCodeTableData> promoCodes;
    QList<OrderItemTableData> items;
    QList<OrderItemSellerTableData> itemSellers;
    QList<OrderItemSellerRoleTableData> itemSellerRoles;
    QList<OrderItemMarkingCodeTableData> itemMarkingCodes;
    QList<OrderItemMarkingCodeInfoTableData> itemMarkingCodeInfos;
    QList<OrderItemProductTableData> itemProducts;
    QList<OrderItemProductShopStockTableData> itemProductShopStocks;
    QList<OrderItemProductShopPriceTableData> itemProductShopPrices;
    QList<OrderItemProductCurrencyPriceTableData> itemProductCurrencyPrices;
    QList<OrderItemProductPromoTableData> itemProductPromos;
    QList<OrderItemProductPromoShopTableData> itemProductPromoShops;
    QList<OrderItemProductSetProductTableData> itemProductSetProducts;
    QList<OrderItemProductCustomFieldTableData> itemProductCustomFields;
    QList<OrderPaymentTableData> payments;
    QList<OrderPaymentCompanyPaymentTypeTableData> paymentCompanyPaymentTypes;

    static LatestOrders latestById(const QList<OrderSnapshot>& snapshots);

    // Whole orders cut into groups of about kRowBudget rows; each group is built when asked for.
    class Groups {
    public:
        explicit Groups(const LatestOrders& orders) : orders_(orders) {}
        // Fills `out` with the next group; false when none is left.
        bool next(OrderRows& out);

    private:
        const LatestOrders& orders_;
        qsizetype position_ = 0;
    };
    static Groups groupsOf(const LatestOrders& orders) { return Groups(orders); }

    qsizetype rowCount() const;
    bool sameRowsAs(const OrderRows& other) const;
    bool operator==(const OrderRows& other) const { return sameRowsAs(other); }

    void addOrder(const QString& orderId, const OrderSnapshot& snapshot);
    static OrderTableData orderRowOf(const QString& orderId, const OrderSnapshot& snapshot);
    // The stored key of a line or payment: its own id when usable, else a name-based UUID.
    static QString claimId(const std::optional<QString>& ownId, QSet<QString>& used, const QString& description, const QString& seed);

    // One snapshot per row of `orders`, in that order.
    QList<OrderSnapshot> assemble() const;

    // Applies `f` to each of the 24 lists in table order, with the table's class as a tag.
    template <class F>
    void forEachList(F&& f) const;

private:
    void addDebt(const QString& orderId, OrderDebtKind kind, const std::optional<OrderDebtRecord>& debt);
    void addSkipFields(const QString& orderId, const std::optional<OrderSkipFieldsRecord>& record);
    void addCustomer(const QString& orderId, const std::optional<OrderCustomerRecord>& customer);
    void addItem(const QString& orderId, const QString& itemId, const OrderItemRecord& item);
    void addProduct(const QString& orderId, const QString& itemId, const OrderProductRecord& product);
    void addShopPrice(const QString& orderId, const QString& itemId, const OrderShopPriceRecord& price);
    void addPayment(const QString& orderId, const QString& paymentId, const OrderPaymentRecord& payment);
};

template <class T>
struct TableTag {
    using Table = T;
};

template <class F>
void OrderRows::forEachList(F&& f) const {
    f(TableTag<OrderTable>{}, orders);
    f(TableTag<OrderCustomerTable>{}, customers);
    f(TableTag<OrderCustomerPhoneNumberTable>{}, customerPhoneNumbers);
    f(TableTag<OrderUserTable>{}, users);
    f(TableTag<OrderDebtTable>{}, debts);
    f(TableTag<OrderDebtPaymentTable>{}, debtPayments);
    f(TableTag<OrderSkipFieldsTable>{}, skipFields);
    f(TableTag<OrderSkipFieldValueTable>{}, skipFieldValues);
    f(TableTag<OrderPromoCodeTable>{}, promoCodes);
    f(TableTag<OrderItemTable>{}, items);
    f(TableTag<OrderItemSellerTable>{}, itemSellers);
    f(TableTag<OrderItemSellerRoleTable>{}, itemSellerRoles);
    f(TableTag<OrderItemMarkingCodeTable>{}, itemMarkingCodes);
    f(TableTag<OrderItemMarkingCodeInfoTable>{}, itemMarkingCodeInfos);
    f(TableTag<OrderItemProductTable>{}, itemProducts);
    f(TableTag<OrderItemProductShopStockTable>{}, itemProductShopStocks);
    f(TableTag<OrderItemProductShopPriceTable>{}, itemProductShopPrices);
    f(TableTag<OrderItemProductCurrencyPriceTable>{}, itemProductCurrencyPrices);
    f(TableTag<OrderItemProductPromoTable>{}, itemProductPromos);
    f(TableTag<OrderItemProductPromoShopTable>{}, itemProductPromoShops);
    f(TableTag<OrderItemProductSetProductTable>{}, itemProductSetProducts);
    f(TableTag<OrderItemProductCustomFieldTable>{}, itemProductCustomFields);
    f(TableTag<OrderPaymentTable>{}, payments);
    f(TableTag<OrderPaymentCompanyPaymentTypeTable>{}, paymentCompanyPaymentTypes);
}

}  // namespace tovix
