// Customers with phones, birthdays and debts, and past orders.

#include "server/http_types.h"
#include "store/demo_store.h"
#include "store/order_shapes.h"

#include "tovix_client/customers/customers_records.h"
#include "tovix_client/debts/debts_records.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include <QDate>

namespace tovix::demo {

void DemoStore::seedCustomers(int count) {
    const char* first[] = {"Alisher", "Gulnora", "Sardor", "Nodira", "Jasur", "Zarina", "Otabek", "Madina", "Rustam", "Shahnoza",
                           "Timur", "Feruza"};
    const char* last[] = {"Aliyev", "Karimova", "Saidov", "Ergasheva", "Nazarov", "Qodirova"};
    std::uniform_int_distribution<int> day(0, 364 * 40);
    const QString shopId = textOf(shops.first(), "id");
    const QString shopName = textOf(shops.first(), "name");
    // Groups and tags the customers page filters by; a tag and a group are told apart by type.
    const std::pair<const char*, const char*> groupSeeds[] = {{"VIP", "group"}, {"Wholesale", "group"}, {"Staff", "group"}, {"Student", "tag"}, {"Newsletter", "tag"}, {"Birthday club", "tag"}};
    QList<QString> groupIds;
    for (std::size_t g = 0; g < std::size(groupSeeds); ++g) groupIds.push_back(makeId("group"));
    const QDate today = shopNow().date();
    for (int i = 0; i < count; ++i) {
        api::customers::CustomerDto c;
        c.id = makeId("customer");
        c.externalId = QString::number(5000 + i);
        c.companyId = companyId;
        c.firstName = QString::fromLatin1(first[i % 12]);
        c.lastName = QString::fromLatin1(last[i % 6]);
        c.language = QStringLiteral("ru");
        // A few birthdays today and a few around the year's end, so both filters show something.
        QDate birth = QDate(1965, 1, 1).addDays(day(rng_));
        if (i % 13 == 3) birth = QDate(1985 + i % 20, today.month(), std::min(today.day(), QDate(1985 + i % 20, today.month(), 1).daysInMonth()));
        if (i % 17 == 5) birth = QDate(1990, 12, 28);
        if (i % 17 == 6) birth = QDate(1993, 1, 3);
        c.dateOfBirth = birth.toString(Qt::ISODate);
        c.gender = i % 7 == 6 ? QString() : i % 2 ? QStringLiteral("FEMALE")
                                                  : QStringLiteral("MALE");
        c.phoneNumbers = {QStringLiteral("99893%1").arg(1000000 + i * 7919 % 8999999, 7, 10, QLatin1Char('0'))};
        c.registeredShop = api::customers::RegisteredShopDto{textOf(shops[i % shops.size()], "id"), textOf(shops[i % shops.size()], "name")};
        c.smsNotification = true;
        c.phoneNotification = false;
        c.socialNetworkNotification = false;
        c.emailNotification = false;
        c.debtAmount = Number(0);  // what their debts leave, once those are seeded
        c.createdAt = today.addDays(-(i * 11 % 400)).startOfDay().addSecs(9 * 3600 + i * 37).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        c.lastUpdateDate = QStringLiteral("2024-02-01 12:00:00");
        if (i % 4 != 3) {
            // Three of four have bought; some not for over half a year.
            c.purchaseAmount = Number(double(50000 + (i * 104729) % 9000000));
            c.firstPurchaseDate = today.addDays(-(i * 13 % 700) - 30).startOfDay().addSecs(11 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            c.lastPurchaseDate = today.addDays(-(i * 7 % 300)).startOfDay().addSecs(15 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else {
            c.purchaseAmount = Number(0);
        }
        c.balance = Number(i % 3 == 0 ? 25000 : 0);
        c.companyName = companyName;
        c.deletedAt = Number(0);
        QList<api::customers::GroupsDto> groups;
        for (int g = 0; g < 6; ++g) {
            if ((i + g) % (g + 3) != 0) continue;
            api::customers::GroupsDto dto;
            dto.id = groupIds[g];
            dto.companyId = companyId;
            dto.name = QString::fromLatin1(groupSeeds[g].first);
            dto.groupType = QString::fromLatin1(groupSeeds[g].second);
            dto.active = true;
            groups.push_back(dto);
        }
        c.groups = groups;
        QList<api::customers::CardDto> cards;
        if (i % 3 != 2) cards.push_back({makeId("card"), QStringLiteral("Tovix Gold"), QStringLiteral("TG%1").arg(700000 + i), i % 6 != 4});
        c.cards = cards;
        customers.push_back(c.toJson());
    }
}

namespace {

// One sold line of a seeded sale: `quantity` of the product at its retail price.
Json saleLineOf(const Json& product, const QString& id, double quantity) {
    Json item = Json::object();
    item["id"] = id.toStdString();
    for (const char* key : {"product_type_id", "name", "sku", "barcode", "retail_price"}) item[key] = product[key];
    item["product_id"] = product["id"];
    item["price"] = product["retail_price"];
    item["sale_price"] = product["retail_price"];
    item["measurement_value"] = quantity;
    item["total_price"] = product["retail_price"].get<double>() * quantity;
    return item;
}

// The return of one unit of the sale's first line, paid back in cash the next day.
Json partReturnOf(const Json& sale) {
    Json r = Json::object();
    r["order_id"] = (QString::fromStdString(sale["order_id"].get<std::string>()) + QStringLiteral("-return")).toStdString();
    r["parent_id"] = sale["order_id"];
    r["order_number"] = sale["order_number"].get<std::string>() + "-R";
    r["order_type"] = "RETURN";
    const QDate day = QDate::fromString(QString::fromStdString(sale["created_at"].get<std::string>()).left(10), QStringLiteral("yyyy-MM-dd"));
    r["created_at"] = (day.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00")).toStdString();
    r["sold_at"] = r["created_at"];
    for (const char* k : {"customer_id", "cashbox_id", "shop_id", "user_id"}) r[k] = sale[k];
    Json line = sale["order_items"][0];
    const double unit = line["price"].get<double>();
    line["id"] = line["id"].get<std::string>() + "-r";
    line["measurement_value"] = 0;
    line["returned_measurement_value"] = 1;
    line["total_price"] = -unit;
    r["order_items"] = Json::array({line});
    Json pay = sale["order_payments"][0];
    pay["paid_amount"] = -unit;
    r["order_payments"] = Json::array({pay});
    r["total_price"] = -unit;
    return r;
}

}  // namespace

void DemoStore::seedOrders() {
    // Ten paid sales of the last ten days from the first cash box, two products each (three of
    // the first product on the first sale); four of their customers owe for them, one debt of
    // each kind. The first sale was returned in part, so the return search has something to show
    // on a new till.
    const Json& box = cashBoxes.first();
    const DemoUser& cashier = users[1];
    const QDate today = shopNow().date();
    for (int i = 0; i < 10; ++i) {
        Json upload = Json::object();
        upload["order_id"] = makeId("order").toStdString();
        upload["order_number"] = QStringLiteral("DEMO-%1").arg(i + 1).toStdString();
        upload["order_type"] = "SALE";
        upload["created_at"] = (today.addDays(i - 10).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 11:30:00")).toStdString();
        // The debt of this sale: open until next year, partly paid in two payment types in the
        // second shop, overdue, or paid in full; none (-1) for most.
        const int kind = i == 0 ? 0 : i == 5 ? 1
                                  : i == 2   ? 2
                                  : i == 7   ? 3
                                             : -1;
        upload["customer_id"] = kind >= 0 ? customers[i]["id"] : Json(nullptr);
        upload["cashbox_id"] = box["id"];
        upload["shop_id"] = box["shop_id"];
        upload["user_id"] = cashier.id.toStdString();
        Json items = Json::array();
        double total = 0;
        for (int k = 0; k < 2; ++k) {
            const Json& p = products[(i * 7 + k) % products.size()];
            const double quantity = i == 0 && k == 0 ? 3 : 1;
            Json item = saleLineOf(p, makeId("order-item"), quantity);
            if (i == 0 && k == 0) item["returned_measurement_value"] = 1;
            total += p["retail_price"].get<double>() * quantity;
            items.push_back(item);
        }
        upload["order_items"] = items;
        Json pay = Json::object();
        pay["company_payment_type_id"] = paymentTypes.first()["id"];
        pay["paid_amount"] = total;
        upload["order_payments"] = Json::array({pay});
        upload["total_price"] = total;
        upload["sold_at"] = upload["created_at"];
        orders.push_back(serverOrderFromUpload(upload, *this));
        if (i == 0) orders.push_back(serverOrderFromUpload(partReturnOf(upload), *this));

        if (kind >= 0) {
            api::debts::ClientDebtItemDto d;
            d.id = makeId("debt");
            d.orderId = textOf(upload, "order_id");
            d.orderNumber = textOf(upload, "order_number");
            const double amount = 150000 + i * 1000;
            d.amount = Number(amount);
            d.comment = QStringLiteral("Долг по заказу");
            d.repaymentDate = QStringLiteral("2024-04-01");
            d.createdBy = api::debts::CreatedByDto{cashier.id, std::nullopt, QStringLiteral("Dilnoza"), QStringLiteral("Rahimova")};
            // The service answers a debt's time as a UTC instant.
            d.createdAt = textOf(upload, "created_at").replace(QLatin1Char(' '), QLatin1Char('T')) + QStringLiteral(".000Z");
            d.status = QStringLiteral("unpaid");
            d.customer = api::debts::CustomerDto{textOf(customers[i], "id"), std::nullopt, textOf(customers[i], "first_name"),
                                                 textOf(customers[i], "last_name")};
            d.paidAmount = Number(0);
            d.shop = api::debts::ClientDebtShopDto{textOf(box, "shop_id"), textOf(shops.first(), "name")};
            d.updatedAt = d.createdAt;
            auto repaid = [&](double part, int typeIndex) {
                api::debts::ClientDebtPaymentDto p;
                p.id = makeId("debt-payment");
                p.amount = Number(part);
                const Json& type = paymentTypes[typeIndex % paymentTypes.size()];
                p.paymentType = api::debts::ClientDebtPaymentTypeDto{textOf(type, "id"), textOf(type, "name"), std::nullopt};
                return p;
            };
            if (kind == 0) d.repaymentDate = QStringLiteral("2030-12-31");
            if (kind == 1 || kind == 3) {
                const double paid = kind == 1 ? std::floor(amount * 0.4) : amount;
                api::debts::ClientDebtTransactionDto t;
                t.id = makeId("debt-transaction");
                t.debtId = d.id;
                t.createdAt = d.createdAt;
                t.shop = d.shop;
                t.createdBy = d.createdBy;
                t.amount = Number(paid);
                t.payments = {repaid(std::floor(paid / 2), 0), repaid(paid - std::floor(paid / 2), 1)};
                d.transactions = {t};
                d.paidAmount = Number(paid);
                d.status = kind == 1 ? QStringLiteral("partially_paid") : QStringLiteral("fully_paid");
                d.repaymentDate = QStringLiteral("2030-06-30");
            }
            if (kind == 1 && shops.size() > 1) d.shop = api::debts::ClientDebtShopDto{textOf(shops[1], "id"), textOf(shops[1], "name")};
            if (kind == 2) d.status = QStringLiteral("overdue");
            d.contactPhones = {QString::fromStdString(customers[i]["phone_numbers"][0].get<std::string>())};
            Json debt = d.toJson();
            // The service's debt carries its number and names its customer and seller.
            debt["external_id"] = nextDebtNumber().toStdString();
            debt["customer"] = debtCustomerOf(customers[i]["id"]);
            debt["created_by"] = debtSellerOf(Json(cashier.id.toStdString()));
            for (auto& t : debt["transactions"]) {
                t["created_by"] = debt["created_by"];
                t["external_id"] = nextRepaymentNumber().toStdString();
                for (auto& p : t["payments"]) p["payment_type"] = companyPaymentTypeOf(p["payment_type"]["id"]);
            }
            debts.push_back(debt);
        }
    }
    settleCustomerDebtAmounts();
}

void DemoStore::seedOrderHistory(int count) {
    // The sales history beyond the first ten, `count` orders with the returns among them: two
    // weeks of both shops, every seller of a shop, cash, card, QR and split payments, every third
    // one fiscalised, every ninth partly returned while there is room, and one deleted. No
    // customers, so the debts and the customer cards keep their seed.
    if (count <= 0 || products.isEmpty() || paymentTypes.size() < 4) return;
    const QDate today = shopNow().date();
    auto boxOf = [&](int shop) -> const Json& {
        const Json& shopId = shops[shop % shops.size()]["id"];
        for (const auto& b : cashBoxes) {
            if (b["shop_id"] == shopId) return b;
        }
        return cashBoxes.first();
    };
    // Each sale's upload first, in order, with every id drawn from the store's counters.
    struct Planned {
        Json upload;
        Json eposLogs;
        bool returned = false;
    };
    std::vector<Planned> planned;
    planned.reserve(std::size_t(count));
    for (int j = 0, made = 0; made < count; ++j) {
        const int shop = j % 2;
        const Json& box = boxOf(shop);
        const DemoUser& seller = users[j % 3 == 2 ? 0 : (shop == 0 ? 1 : 2)];
        const QString day = today.addDays(-1 - j % 14).toString(QStringLiteral("yyyy-MM-dd"));
        Json upload = Json::object();
        upload["order_id"] = makeId("order").toStdString();
        upload["order_number"] = QStringLiteral("DEMO-%1").arg(j + 11).toStdString();
        upload["order_type"] = "SALE";
        upload["created_at"] = (day + QStringLiteral(" %1:%2:00").arg(9 + j % 10, 2, 10, QLatin1Char('0')).arg(j * 7 % 60, 2, 10, QLatin1Char('0'))).toStdString();
        upload["customer_id"] = nullptr;
        upload["cashbox_id"] = box["id"];
        upload["shop_id"] = box["shop_id"];
        upload["user_id"] = seller.id.toStdString();
        Json items = Json::array();
        double total = 0;
        for (int k = 0; k < 1 + j % 3; ++k) {
            const Json& p = products[(j * 11 + k * 5 + 3) % products.size()];
            const double quantity = 1 + (j + k) % 2;
            total += p["retail_price"].get<double>() * quantity;
            items.push_back(saleLineOf(p, makeId("order-item"), quantity));
        }
        upload["order_items"] = items;
        // Cash, card, QR, or half in cash and half by card.
        auto payment = [&](int type, double amount) {
            return Json{{"company_payment_type_id", paymentTypes[type]["id"]}, {"paid_amount", amount}};
        };
        const int kind = j % 4;
        Json payments = Json::array();
        if (kind == 3) {
            payments.push_back(payment(0, std::floor(total / 2)));
            payments.push_back(payment(1, total - std::floor(total / 2)));
        } else {
            payments.push_back(payment(kind == 2 ? 3 : kind, total));
        }
        upload["order_payments"] = payments;
        upload["total_price"] = total;
        upload["sold_at"] = upload["created_at"];
        if (j == 7) upload["deleted"] = true;
        Planned plan{std::move(upload), Json(nullptr), j % 9 == 4 && count - made >= 2};
        made += plan.returned ? 2 : 1;
        if (j % 3 == 0) {
            plan.eposLogs = Json::array({Json{{"id", makeId("epos-log").toStdString()},
                                              {"order_id", plan.upload["order_id"]},
                                              {"shop_id", box["shop_id"]},
                                              {"terminal_id", "DEMO-TERMINAL-1"},
                                              {"receipt_seq", std::to_string(1000 + j)},
                                              {"qr_code", QStringLiteral("https://fiscal.demo.invalid/check?r=%1").arg(1000 + j).toStdString()},
                                              {"fiscal_sign", QStringLiteral("FS%1").arg(880000 + j).toStdString()},
                                              {"created_at", plan.upload["created_at"]}}});
        }
        planned.push_back(std::move(plan));
    }
    // The server's orders are made from the uploads on every core: a shop's history is a hundred
    // thousand sales, each a large record. Nothing is written to the store meanwhile, and the
    // orders keep the uploads' order.
    std::vector<Json> sales(planned.size()), returns(planned.size());
    const auto build = [&](std::size_t from, std::size_t step) {
        for (std::size_t j = from; j < planned.size(); j += step) {
            sales[j] = serverOrderFromUpload(planned[j].upload, *this);
            if (!planned[j].eposLogs.is_null()) {
                sales[j]["epos_log_qty"] = 1;
                sales[j]["epos_logs"] = std::move(planned[j].eposLogs);
            }
            if (planned[j].returned) returns[j] = serverOrderFromUpload(partReturnOf(planned[j].upload), *this);
            planned[j].upload = Json();
        }
    };
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(build, w, workers);
    build(0, workers);
    for (auto& t : threads) t.join();
    // A past sale was last changed on its day, not when the server started: a till's first
    // download takes the history from the cache, and its delta after the cache only what changed.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (std::size_t j = 0; j < planned.size(); ++j) {
        const std::string changed = now.addDays(-1 - qint64(j % 14)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        sales[j]["updated_at"] = changed;
        orders.push_back(std::move(sales[j]));
        if (!returns[j].is_null()) {
            returns[j]["updated_at"] = changed;
            orders.push_back(std::move(returns[j]));
        }
    }
}

}  // namespace tovix::demo
