#include "demo_legacy_store.h"

#include "database/app_db.h"
#include "database/cashbox/isar_cashbox.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company/isar_company.h"
#include "database/customer/isar_customer.h"
#include "database/local_storage/isar_storage.h"
#include "database/order/isar_order.h"
#include "database/outbound/isar_outbound_operation.h"
#include "database/product/isar_product.h"
#include "database/shop/isar_shop.h"
#include "store/demo_store.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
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

// The demo company's clock is five hours east of UTC ("+05:00").
constexpr qint64 kShopOffsetSeconds = 5 * 3600;
const QString kWall = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The n-th sale's time on the shop's clock: ten sales a day from 2 January 2025, seven minutes
// apart from 09:00.
QDateTime saleWallClock(int n) {
    const QDateTime day(QDate(2025, 1, 2).addDays(n / 10), QTime(9, 0), QTimeZone::utc());
    return day.addSecs(qint64(n % 10) * 7 * 60);
}
QString wall(const QDateTime& at) { return at.toString(kWall); }
QString utcWall(const QDateTime& shop) { return wall(shop.addSecs(-kShopOffsetSeconds)); }
// A debt's time as the service answers it: a UTC instant.
QString utcInstant(const QDateTime& shop) { return shop.addSecs(-kShopOffsetSeconds).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000Z")); }

enum class SaleKind { cash,
                      card,
                      credit,
                      returned,
                      exchanged };

// Which sale of a run of thirty is what: a return (the tenth, of the eighth) and an exchange (the
// 22nd, of the 21st), credit sales at 4 and 6 of every ten, the others paid in cash or by card.
SaleKind saleKindOf(int n) {
    if (n % 30 == 9) return SaleKind::returned;
    if (n % 30 == 21) return SaleKind::exchanged;
    if (n % 10 == 4 || n % 10 == 6) return SaleKind::credit;
    return n % 2 == 0 ? SaleKind::cash : SaleKind::card;
}
int parentOf(int n) { return saleKindOf(n) == SaleKind::returned ? n - 2 : n - 1; }

CompanyPaymentType legacyPaymentType(const demo::Json& type) {
    CompanyPaymentType out;
    out.id = demoLegacyText(type, "id");
    out.companyId = demoLegacyText(type, "company_id");
    const demo::Json kind = type.value("payment_type", demo::Json::object());
    PaymentType paymentType;
    paymentType.id = demoLegacyText(kind, "id");
    paymentType.name = demoLegacyText(kind, "name");
    out.paymentType = paymentType;
    out.paymentTypeId = paymentType.id;
    out.name = demoLegacyText(type, "name");
    out.isCashPaymentType = type.value("is_cash_payment_type", false);
    out.sequence = qint64(demoLegacyNumber(type, "sequence"));
    out.dontShowInMakePayment = false;
    return out;
}

OrderPayment legacyPayment(const QString& id, const CompanyPaymentType& type, double paid) {
    OrderPayment p;
    p.id = id;
    p.companyPaymentTypeId = type.id;
    p.companyPaymentType = type;
    p.paidAmount = paid;
    p.returnedAmount = 0;
    p.isCertificate = false;
    p.isVoucher = false;
    return p;
}

}  // namespace

QString demoLegacyOrderId(int n) { return QStringLiteral("legacy-order-%1").arg(n, 4, 10, QLatin1Char('0')); }
QString demoLegacyOrderNumber(int n) { return QStringLiteral("L-%1").arg(n + 1); }

DemoLegacyStore writeDemoLegacyStore(const QString& folder, int orderCount, int productCount) {
    if (QFileInfo::exists(LegacyObjectStore::filePath(folder, QString::fromLatin1(AppDB::kStoreName))))
        throw std::runtime_error("a legacy store already stands in " + folder.toStdString());
    demo::DemoStore seed;
    DemoLegacyStore out;
    out.companyId = seed.companyId;
    const demo::Json shopJson = seed.shops.isEmpty() ? demo::Json::object() : seed.shops.front();
    out.shopId = demoLegacyText(shopJson, "id");
    out.shopName = demoLegacyText(shopJson, "name");
    // The shop's second cash box, which keeps no fiscal module.
    demo::Json boxJson = demo::Json::object();
    for (const auto& box : seed.cashBoxes) {
        if (demoLegacyText(box, "shop_id") != out.shopId) continue;
        boxJson = box;
        if (box.value("e_pos", 0) == 0) break;
    }
    out.cashboxId = demoLegacyText(boxJson, "id");
    const QString cashboxName = demoLegacyText(boxJson, "name");
    // The company's first user, signed in on the till when it was last used.
    const demo::DemoUser* cashierUser = seed.users.isEmpty() ? nullptr : &seed.users.front();
    out.cashierId = cashierUser ? cashierUser->id : QString();
    User cashier;
    cashier.id = out.cashierId;
    if (cashierUser) {
        cashier.firstName = demoLegacyText(cashierUser->record, "first_name");
        cashier.lastName = demoLegacyText(cashierUser->record, "last_name");
        cashier.name = (*cashier.firstName + QLatin1Char(' ') + *cashier.lastName).trimmed();
        cashier.phoneNumber = cashierUser->phone;
    }
    QList<CompanyPaymentType> paymentTypes;
    for (const auto& type : seed.paymentTypes) paymentTypes.push_back(legacyPaymentType(type));
    if (paymentTypes.size() < 2) throw std::runtime_error("the demo company has no cash and card payment types");
    const CompanyPaymentType& cash = paymentTypes[0];
    const CompanyPaymentType& card = paymentTypes[1];

    auto store = AppDB::openStore(folder);
    if (!store) throw std::runtime_error("the legacy store folder holds another engine's file");
    out.file = LegacyObjectStore::filePath(folder, QString::fromLatin1(AppDB::kStoreName));

    QList<IsarProduct> products;
    for (int i = 0; i < productCount && i < seed.products.size(); ++i) {
        const demo::Json& p = seed.products[i];
        IsarProduct legacy;
        legacy.id = demoLegacyText(p, "id");
        legacy.companyId = out.companyId;
        legacy.name = demoLegacyText(p, "name");
        legacy.barcode = demoLegacyText(p, "barcode");
        legacy.sku = demoLegacyText(p, "sku");
        legacy.productTypeId = demoLegacyText(p, "product_type_id");
        legacy.retailPrice = demoLegacyNumber(p, "retail_price");
        legacy.supplyPrice = demoLegacyNumber(p, "supply_price");
        products.push_back(legacy);
    }
    if (products.isEmpty() && orderCount > 0) throw std::runtime_error("the sales need products");

    QList<IsarCustomer> customers;
    for (int i = 0; i < 5; ++i) {
        IsarCustomer c;
        c.id = QStringLiteral("legacy-customer-%1").arg(i);
        c.companyId = out.companyId;
        c.firstName = QStringLiteral("Legacy");
        c.lastName = QStringLiteral("Customer %1").arg(i);
        c.phoneNumbers = QList<QString>{QStringLiteral("99890%1").arg(1000000 + i)};
        c.createdAt = QStringLiteral("2025-01-01T06:00:00.000Z");
        c.syncStatus = i < 2 ? QStringLiteral("PROCESS") : QStringLiteral("SUCCESS");
        if (i < 2) out.unsentCustomerIds << *c.id;
        customers.push_back(c);
    }

    auto lineOf = [&](const QString& id, const IsarProduct& product, double sold, double returned, int sequence) {
        Product copy;
        copy.id = product.id;
        copy.name = product.name;
        copy.barcode = product.barcode;
        copy.sku = product.sku;
        copy.productTypeId = product.productTypeId;
        copy.retailPrice = product.retailPrice;
        copy.supplyPrice = product.supplyPrice;
        OrderItem item;
        item.id = id;
        item.product = copy;
        item.productId = product.id;
        item.productTypeId = product.productTypeId;
        item.name = product.name;
        item.sku = product.sku;
        item.barcode = product.barcode;
        item.retailPrice = product.retailPrice;
        item.supplyPrice = product.supplyPrice;
        item.price = product.retailPrice;
        item.salePrice = product.retailPrice;
        item.measurementValue = sold;
        item.returnedMeasurementValue = returned;
        item.totalPrice = product.retailPrice.value_or(0) * (sold > 0 ? sold : -returned);
        item.sequenceNumber = sequence;
        item.isReturned = sold <= 0 && returned > 0;
        Sellers seller;
        seller.id = id + QStringLiteral("-seller");
        seller.sellerId = cashier.id;
        Seller person;
        person.name = cashier.name;
        person.firstName = cashier.firstName;
        person.lastName = cashier.lastName;
        person.phoneNumber = cashier.phoneNumber;
        seller.seller = person;
        item.sellers = QList<Sellers>{seller};
        return item;
    };

    QList<IsarOrder> orders;
    QList<IsarOutboundOperation> queue;
    QList<IsarClientDebt> debts;
    for (int i = 0; i < orderCount; ++i) {
        const SaleKind kind = saleKindOf(i);
        const QDateTime made = saleWallClock(i);
        const QDateTime sold = made.addSecs(120);
        IsarOrder o;
        o.id = demoLegacyOrderId(i);
        o.companyId = out.companyId;
        o.orderNumber = demoLegacyOrderNumber(i);
        o.orderStatus = QStringLiteral("finished");
        o.orderType = kind == SaleKind::returned ? QStringLiteral("RETURN") : kind == SaleKind::exchanged ? QStringLiteral("EXCHANGE")
                                                                                                          : QStringLiteral("SALE");
        o.createdAt = wall(made);
        o.createdAtUtc = utcWall(made);
        o.soldAt = wall(sold);
        o.soldAtUtc = utcWall(sold);
        o.displaySoldAt = wall(sold);
        o.isPaid = true;
        o.deleted = false;
        o.exchangeDisabled = false;
        o.eposLogQty = 0;
        o.webkassaLogQty = 0;
        // Every third sale was never sent; half of those had their upload queued already.
        const bool unsent = i % 3 == 0;
        o.syncStatus = unsent ? QStringLiteral("PROCESS") : QStringLiteral("SUCCESS");
        if (unsent) out.unsentOrderIds << *o.id;

        OrderDetail detail;
        detail.id = o.id;
        detail.orderId = o.id;
        detail.shopId = out.shopId;
        Shop shop;
        shop.id = out.shopId;
        shop.name = out.shopName;
        detail.shop = shop;
        detail.userId = cashier.id;
        detail.user = cashier;
        detail.cashboxId = out.cashboxId;
        detail.cashboxName = cashboxName;
        detail.createdAt = wall(made);
        detail.versionNumber = 1;
        detail.isAuthorized = true;
        detail.userHasAuthRole = true;
        detail.withoutCashback = false;

        const IsarProduct& product = products[i % products.size()];
        QList<OrderItem> lines;
        QList<OrderPayment> payments;
        double total = 0;
        if (kind == SaleKind::returned || kind == SaleKind::exchanged) {
            // One unit of the parent sale's line comes back; the parent records it.
            const int parent = parentOf(i);
            IsarOrder& sale = orders[parent];
            OrderItem& soldLine = sale.orderDetail->orderItems->front();
            soldLine.returnedMeasurementValue = 1;
            sale.orderDetail->totalReturnedMeasurementValue = 1;
            o.parentId = sale.id;
            out.returnIds << *o.id;
            const IsarProduct& back = products[parent % products.size()];
            lines << lineOf(*o.id + QStringLiteral("-1"), back, 0, 1, 1);
            total = -back.retailPrice.value_or(0);
            if (kind == SaleKind::exchanged) {
                lines << lineOf(*o.id + QStringLiteral("-2"), product, 1, 0, 2);
                total += product.retailPrice.value_or(0);
            }
            payments << legacyPayment(*o.id + QStringLiteral("-pay"), cash, total);
            detail.totalReturnedMeasurementValue = 1;
        } else {
            const double quantity = 1 + i % 3;
            lines << lineOf(*o.id + QStringLiteral("-1"), product, quantity, 0, 1);
            total = product.retailPrice.value_or(0) * quantity;
            detail.totalReturnedMeasurementValue = 0;
            if (kind == SaleKind::credit) {
                // Half in cash, the rest owed by a customer: sent sales by customers the service
                // knows, unsent ones by the customers created offline.
                const IsarCustomer& owner = customers[i % 3 == 0 ? (i / 10) % 2 : 2 + (i / 10) % 3];
                detail.customerId = owner.id;
                OrderCustomer who;
                who.firstName = owner.firstName;
                who.lastName = owner.lastName;
                who.name = *owner.firstName + QLatin1Char(' ') + *owner.lastName;
                who.phoneNumbers = owner.phoneNumbers;
                detail.customer = who;
                const double paid = std::floor(total / 2);
                payments << legacyPayment(*o.id + QStringLiteral("-pay"), cash, paid);

                IsarClientDebt d;
                d.id = QStringLiteral("legacy-debt-%1").arg(i, 4, 10, QLatin1Char('0'));
                d.orderId = o.id;
                d.orderNumber = o.orderNumber;
                d.externalId = QString::number(900 + i);
                d.amount = total - paid;
                d.paidAmount = 0;
                d.comment = QStringLiteral("Долг по заказу ") + *o.orderNumber;
                d.repaymentDate = QStringLiteral("2025-02-01");
                d.createdAt = utcInstant(sold);
                d.updatedAt = d.createdAt;
                d.status = QStringLiteral("unpaid");
                CustomerIsar debtor;
                debtor.id = owner.id;
                debtor.firstName = owner.firstName;
                debtor.lastName = owner.lastName;
                d.customer = debtor;
                DebtShop debtShop;
                debtShop.id = out.shopId;
                debtShop.name = out.shopName;
                d.shop = debtShop;
                CreatedDebtBy by;
                by.id = cashier.id;
                by.firstName = cashier.firstName;
                by.lastName = cashier.lastName;
                d.createdBy = by;
                d.contactPhones = owner.phoneNumbers;
                d.payments = QList<QString>{};
                if (debts.isEmpty()) {
                    // The first debt was partly repaid a day later, in cash at the same till.
                    const double repaid = std::floor(*d.amount * 0.4);
                    ClientDebtIsarTransaction t;
                    t.id = *d.id + QStringLiteral("-repayment");
                    t.externalId = QStringLiteral("1");
                    t.debtId = d.id;
                    t.comment = QStringLiteral("Частичное погашение");
                    t.shop = debtShop;
                    t.createdBy = by;
                    t.createdAt = utcInstant(sold.addDays(1));
                    t.amount = repaid;
                    CustomerDetailIsar payer;
                    payer.id = owner.id;
                    payer.firstName = owner.firstName;
                    payer.lastName = owner.lastName;
                    payer.phoneNumbers = owner.phoneNumbers;
                    t.customer = payer;
                    t.sourceType = QStringLiteral("cashbox");
                    t.cashboxId = out.cashboxId;
                    ClientIsarDebtPayment part;
                    part.id = *t.id + QStringLiteral("-cash");
                    part.amount = repaid;
                    ClientIsarDebtPaymentType partType;
                    partType.id = cash.id;
                    partType.name = cash.name;
                    partType.paymentTypeId = cash.paymentTypeId;
                    part.paymentType = partType;
                    t.payments = QList<ClientIsarDebtPayment>{part};
                    d.transactions = QList<ClientDebtIsarTransaction>{t};
                    d.paidAmount = repaid;
                    d.status = QStringLiteral("partially_paid");
                    d.payments = QList<QString>{part.id.value_or(QString())};
                    out.repaidDebtId = *d.id;
                }
                out.debtIds << *d.id;
                Debt onOrder;
                onOrder.id = d.id;
                onOrder.orderId = o.id;
                onOrder.orderNumber = o.orderNumber;
                onOrder.amount = d.amount;
                onOrder.comment = d.comment;
                onOrder.repaymentDate = d.repaymentDate;
                onOrder.createdAt = d.createdAt;
                onOrder.status = QStringLiteral("unpaid");
                onOrder.paidAmount = 0;
                o.debt = onOrder;
                debts.push_back(d);
            } else {
                payments << legacyPayment(*o.id + QStringLiteral("-pay"), kind == SaleKind::cash ? cash : card, total);
            }
        }
        double pieces = 0;
        for (const OrderItem& line : lines) pieces += std::max(0.0, line.measurementValue.value_or(0));
        detail.totalProductsMeasurementValue = pieces;
        detail.totalServicesMeasurementValue = 0;
        detail.totalSetsMeasurementValue = 0;
        detail.totalPrice = total;
        detail.notLoyaltyPayment = total;
        detail.orderItems = lines;
        detail.orderPayments = payments;
        o.orderDetail = detail;
        orders.push_back(o);
        if (unsent && i % 2 == 0) {
            out.queuedOrderIds << *o.id;
            IsarOutboundOperation op;
            op.deduplicationKey = QStringLiteral("order:create:") + *o.id;
            op.operationId = QStringLiteral("legacy-op-") + *o.id;
            op.companyId = out.companyId;
            op.shopId = out.shopId;
            op.userId = cashier.id;
            op.kind = QStringLiteral("orderCreate");
            op.entityId = *o.id;
            op.status = OutboundOperationStatus::pending;
            // A sale to a customer created offline waits for that customer's upload, queued with it.
            if (detail.customerId && out.unsentCustomerIds.contains(*detail.customerId)) {
                const QString customerId = *detail.customerId;
                IsarOutboundDependency onCustomer;
                onCustomer.type = QStringLiteral("entity");
                onCustomer.entityType = QStringLiteral("customer");
                onCustomer.entityId = customerId;
                op.dependencies = {onCustomer};
                const QString key = QStringLiteral("customer:create:") + customerId;
                const bool queued = std::any_of(queue.begin(), queue.end(), [&key](const IsarOutboundOperation& q) { return q.deduplicationKey == key; });
                if (!queued) {
                    IsarOutboundOperation create = op;
                    create.deduplicationKey = key;
                    create.operationId = QStringLiteral("legacy-op-") + customerId;
                    create.kind = QStringLiteral("customerCreate");
                    create.entityId = customerId;
                    create.dependencies = {};
                    queue.push_back(create);
                }
            }
            op.createdAtMs = sold.addSecs(-kShopOffsetSeconds).toMSecsSinceEpoch();
            op.updatedAtMs = op.createdAtMs;
            queue.push_back(op);
        }
    }

    IsarCompany company;
    company.id = out.companyId;
    company.name = seed.companyName;
    company.subdomen = seed.subdomain;
    company.timeZoneName = QStringLiteral("Asia/Tashkent");
    company.timeZoneGmt = QStringLiteral("+05:00");
    company.isActive = true;

    IsarShop shop;
    shop.id = out.shopId;
    shop.companyId = out.companyId;
    shop.name = out.shopName;

    IsarCashbox cashbox;
    cashbox.id = out.cashboxId;
    cashbox.companyId = out.companyId;
    cashbox.shopId = out.shopId;
    cashbox.name = cashboxName;
    cashbox.ePos = 0;
    QList<PaymentTypes> boxTypes;
    for (const CompanyPaymentType& type : paymentTypes) {
        PaymentTypes entry;
        entry.id = QStringLiteral("legacy-box-type-") + type.id.value_or(QString());
        entry.companyPaymentType = type;
        entry.isActive = true;
        boxTypes.push_back(entry);
    }
    cashbox.paymentTypes = boxTypes;

    store->writeTxn([&] {
        isarProducts(*store).putAll(products);
        isarCustomers(*store).putAll(customers);
        isarOrders(*store).putAll(orders);
        isarOutboundOperations(*store).putAll(queue);
        isarClientDebts(*store).putAll(debts);
        // The company first: its shops and cash boxes hang on it in SQLite.
        isarCompanys(*store).put(company);
        if (!out.shopId.isEmpty()) isarShops(*store).put(shop);
        if (!out.cashboxId.isEmpty() && !out.shopId.isEmpty()) isarCashboxs(*store).put(cashbox);
        // The settings of a till that was signed in; its session tokens are not carried over.
        isarStorages(*store).putAll({{QStringLiteral("2"), QStringLiteral("dbVersion")},
                                     {QStringLiteral("false"), QStringLiteral("showScreenKeyboard")},
                                     {out.companyId, QStringLiteral("companyId")},
                                     {out.cashierId, QStringLiteral("userId")},
                                     {QStringLiteral("+05:00"), QStringLiteral("timeZone")},
                                     {QStringLiteral("stale-token"), QStringLiteral("tovixAccessToken")}});
    });
    out.products = int(products.size());
    out.orders = int(orders.size());
    return out;
}

}  // namespace tovix::legacy
