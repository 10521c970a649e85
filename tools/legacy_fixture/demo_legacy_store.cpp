#include "demo_legacy_store.h"

#include "database/app_db.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company/isar_company.h"
#include "database/customer/isar_customer.h"
#include "database/local_storage/isar_storage.h"
#include "database/order/isar_order.h"
#include "database/outbound/isar_outbound_operation.h"
#include "database/product/isar_product.h"
#include "database/shop/isar_shop.h"
#include "store/demo_store.h"

#include <QFileInfo>

#include <stdexcept>

namespace tovix::legacy {

namespace {

QString demoLegacyText(const demo::Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

double demoLegacyNumber(const demo::Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

DemoLegacyStore writeDemoLegacyStore(const QString& folder, int orderCount, int productCount) {
    if (QFileInfo::exists(LegacyObjectStore::filePath(folder, QString::fromLatin1(AppDB::kStoreName))))
        throw std::runtime_error("a legacy store already stands in " + folder.toStdString());
    demo::DemoStore seed;
    const QString companyId = seed.companyId;
    const QString shopId = seed.shops.isEmpty() ? QString() : demoLegacyText(seed.shops.front(), "id");
    auto store = AppDB::openStore(folder);
    if (!store) throw std::runtime_error("the legacy store folder holds another engine's file");
    DemoLegacyStore out;
    out.file = LegacyObjectStore::filePath(folder, QString::fromLatin1(AppDB::kStoreName));

    QList<IsarProduct> products;
    for (int i = 0; i < productCount && i < seed.products.size(); ++i) {
        const demo::Json& p = seed.products[i];
        IsarProduct legacy;
        legacy.id = demoLegacyText(p, "id");
        legacy.companyId = companyId;
        legacy.name = demoLegacyText(p, "name");
        legacy.barcode = demoLegacyText(p, "barcode");
        legacy.sku = demoLegacyText(p, "sku");
        legacy.retailPrice = demoLegacyNumber(p, "retail_price");
        products.push_back(legacy);
    }

    QList<IsarCustomer> customers;
    for (int i = 0; i < 5; ++i) {
        IsarCustomer c;
        c.id = QStringLiteral("legacy-customer-%1").arg(i);
        c.companyId = companyId;
        c.firstName = QStringLiteral("Legacy");
        c.lastName = QStringLiteral("Customer %1").arg(i);
        c.phoneNumbers = QList<QString>{QStringLiteral("99890%1").arg(1000000 + i)};
        c.syncStatus = i < 2 ? QStringLiteral("PROCESS") : QStringLiteral("SUCCESS");
        if (i < 2) out.unsentCustomerIds << *c.id;
        customers.push_back(c);
    }

    QList<IsarOrder> orders;
    QList<IsarOutboundOperation> queue;
    for (int i = 0; i < orderCount; ++i) {
        IsarOrder o;
        o.id = QStringLiteral("legacy-order-%1").arg(i, 4, 10, QLatin1Char('0'));
        o.companyId = companyId;
        o.orderNumber = QStringLiteral("L-%1").arg(i + 1);
        o.createdAt = QStringLiteral("2025-01-02 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
        o.parkStatus = QStringLiteral("completed");
        o.isPaid = true;
        // Every third sale was never sent; half of those had their upload queued already.
        const bool unsent = i % 3 == 0;
        o.syncStatus = unsent ? QStringLiteral("PROCESS") : QStringLiteral("SUCCESS");
        if (unsent) out.unsentOrderIds << *o.id;
        OrderDetail detail;
        detail.id = o.id;
        detail.shopId = shopId;
        detail.totalPrice = 0;
        if (!products.isEmpty()) {
            const IsarProduct& product = products[i % products.size()];
            OrderItem item;
            item.id = *o.id + QStringLiteral("-1");
            item.productId = product.id;
            item.name = product.name;
            item.measurementValue = 1;
            item.price = product.retailPrice;
            item.totalPrice = product.retailPrice;
            detail.totalPrice = product.retailPrice;
            detail.orderItems = QList<OrderItem>{item};
        }
        o.orderDetail = detail;
        orders.push_back(o);
        if (unsent && i % 2 == 0) {
            out.queuedOrderIds << *o.id;
            IsarOutboundOperation op;
            op.deduplicationKey = QStringLiteral("orderCreate:") + *o.id;
            op.operationId = QStringLiteral("legacy-op-") + *o.id;
            op.companyId = companyId;
            op.shopId = shopId;
            op.kind = QStringLiteral("orderCreate");
            op.entityId = *o.id;
            op.status = OutboundOperationStatus::pending;
            op.createdAtMs = 1735812000000 + i;
            op.updatedAtMs = op.createdAtMs;
            queue.push_back(op);
        }
    }

    QList<IsarClientDebt> debts;
    for (int i = 0; i < 3; ++i) {
        IsarClientDebt d;
        d.id = QStringLiteral("legacy-debt-%1").arg(i);
        d.amount = 10000 * (i + 1);
        d.status = QStringLiteral("active");
        CustomerIsar owner;
        owner.id = customers[i].id;
        owner.firstName = customers[i].firstName;
        d.customer = owner;
        debts.push_back(d);
    }

    IsarShop shop;
    shop.id = shopId;
    shop.companyId = companyId;
    shop.name = QStringLiteral("Legacy shop copy");

    store->writeTxn([&] {
        isarProducts(*store).putAll(products);
        isarCustomers(*store).putAll(customers);
        isarOrders(*store).putAll(orders);
        isarOutboundOperations(*store).putAll(queue);
        isarClientDebts(*store).putAll(debts);
        // The company first: its shops and cash boxes hang on it in SQLite.
        IsarCompany company;
        company.id = companyId;
        company.name = seed.companyName;
        isarCompanys(*store).put(company);
        if (!shopId.isEmpty()) isarShops(*store).put(shop);
        isarStorages(*store).putAll({{QStringLiteral("2"), QStringLiteral("dbVersion")},
                                     {QStringLiteral("false"), QStringLiteral("showScreenKeyboard")},
                                     {QStringLiteral("stale-token"), QStringLiteral("tovixAccessToken")}});
    });
    out.products = int(products.size());
    out.orders = int(orders.size());
    return out;
}

}  // namespace tovix::legacy
