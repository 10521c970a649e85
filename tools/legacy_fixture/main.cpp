// tovix_legacy_fixture [--orders N] [--products N]: writes the legacy store "tovix_db" into the
// store folder of this profile ("USERPROFILE", or the platform's local data folder), as an
// earlier release of the till would have left it for the demo company: its shop and settings,
// part of the catalogue, sales already sent and sales still unsent (some with their queued
// upload), customers created offline and a few debts. Refuses to write over a store that is
// already there.

#include "database/app_db.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/customer/isar_customer.h"
#include "database/local_storage/isar_storage.h"
#include "database/order/isar_order.h"
#include "database/outbound/isar_outbound_operation.h"
#include "database/product/isar_product.h"
#include "database/shop/isar_shop.h"
#include "store/demo_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

using namespace tovix;
using namespace tovix::legacy;

namespace {

QString textOf(const demo::Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

double numberOf(const demo::Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption ordersOption(QStringLiteral("orders"), QStringLiteral("Sales to write."), QStringLiteral("n"), QStringLiteral("30"));
    QCommandLineOption productsOption(QStringLiteral("products"), QStringLiteral("Catalogue products to copy."), QStringLiteral("n"),
                                      QStringLiteral("200"));
    parser.addOption(ordersOption);
    parser.addOption(productsOption);
    parser.process(app);
    const int orderCount = parser.value(ordersOption).toInt();
    const int productCount = parser.value(productsOption).toInt();

    const QString folder = AppDB::storeFolder();
    const QString file = LegacyObjectStore::filePath(folder, QString::fromLatin1(AppDB::kStoreName));
    if (QFileInfo::exists(file)) {
        std::fprintf(stderr, "A legacy store already stands at %s; remove it first.\n", qPrintable(file));
        return 1;
    }
    demo::DemoStore seed;
    const QString companyId = seed.companyId;
    const QString shopId = seed.shops.isEmpty() ? QString() : textOf(seed.shops.front(), "id");
    auto store = AppDB::openStore(folder);
    if (!store) return 1;

    QList<IsarProduct> products;
    for (int i = 0; i < productCount && i < seed.products.size(); ++i) {
        const demo::Json& p = seed.products[i];
        IsarProduct legacy;
        legacy.id = textOf(p, "id");
        legacy.companyId = companyId;
        legacy.name = textOf(p, "name");
        legacy.barcode = textOf(p, "barcode");
        legacy.sku = textOf(p, "sku");
        legacy.retailPrice = numberOf(p, "retail_price");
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
        if (!shopId.isEmpty()) isarShops(*store).put(shop);
        isarStorages(*store).putAll({{QStringLiteral("2"), QStringLiteral("dbVersion")},
                                     {QStringLiteral("false"), QStringLiteral("showScreenKeyboard")},
                                     {QStringLiteral("stale-token"), QStringLiteral("tovixAccessToken")}});
    });
    std::printf("store=%s\nproducts=%lld\norders=%lld\nqueued=%lld\ncustomers=%lld\n", qPrintable(file), qlonglong(products.size()),
                qlonglong(orders.size()), qlonglong(queue.size()), qlonglong(customers.size()));
    return 0;
}
