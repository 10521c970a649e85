// Customers with phones, birthdays and debts, and past orders.

#include "server/http_types.h"
#include "store/demo_store.h"
#include "store/order_shapes.h"

#include "tovix_client/customers/customers_records.h"
#include "tovix_client/debts/debts_records.h"

#include <QDate>

namespace tovix::demo {

void DemoStore::seedCustomers() {
    const char* first[] = {"Alisher", "Gulnora", "Sardor", "Nodira", "Jasur", "Zarina", "Otabek", "Madina", "Rustam", "Shahnoza",
                           "Timur", "Feruza"};
    const char* last[] = {"Aliyev", "Karimova", "Saidov", "Ergasheva", "Nazarov", "Qodirova"};
    std::uniform_int_distribution<int> day(0, 364 * 40);
    const QString shopId = textOf(shops.first(), "id");
    const QString shopName = textOf(shops.first(), "name");
    for (int i = 0; i < 40; ++i) {
        api::customers::CustomerDto c;
        c.id = makeId("customer");
        c.externalId = QString::number(5000 + i);
        c.companyId = companyId;
        c.firstName = QString::fromLatin1(first[i % 12]);
        c.lastName = QString::fromLatin1(last[i % 6]);
        c.language = QStringLiteral("ru");
        c.dateOfBirth = QDate(1965, 1, 1).addDays(day(rng_)).toString(Qt::ISODate);
        c.gender = i % 2 ? QStringLiteral("female") : QStringLiteral("male");
        c.phoneNumbers = {QStringLiteral("99893%1").arg(1000000 + i * 7919, 7, 10, QLatin1Char('0'))};
        c.registeredShop = api::customers::RegisteredShopDto{shopId, shopName};
        c.smsNotification = true;
        c.phoneNotification = false;
        c.socialNetworkNotification = false;
        c.emailNotification = false;
        c.purchaseAmount = Number(0);
        c.debtAmount = Number(i % 5 == 0 ? 150000 + i * 1000 : 0);
        c.createdAt = QStringLiteral("2024-02-01 12:00:00");
        c.lastUpdateDate = QStringLiteral("2024-02-01 12:00:00");
        c.balance = Number(i % 3 == 0 ? 25000 : 0);
        c.companyName = companyName;
        c.deletedAt = Number(0);
        c.cards = QList<api::customers::CardDto>{};
        customers.push_back(c.toJson());
    }
}

void DemoStore::seedOrders() {
    // Ten past orders from the first cash box, a sale of two products each; every fifth customer
    // owes for one of them.
    const Json& box = cashBoxes.first();
    const DemoUser& cashier = users[1];
    for (int i = 0; i < 10; ++i) {
        Json upload = Json::object();
        upload["order_id"] = makeId("order").toStdString();
        upload["order_number"] = QStringLiteral("DEMO-%1").arg(i + 1).toStdString();
        upload["order_type"] = "sale";
        upload["created_at"] = QStringLiteral("2024-03-%1 11:30:00").arg(i + 1, 2, 10, QLatin1Char('0')).toStdString();
        upload["customer_id"] = i % 5 == 0 ? customers[i]["id"] : Json(nullptr);
        upload["cashbox_id"] = box["id"];
        upload["shop_id"] = box["shop_id"];
        upload["user_id"] = cashier.id.toStdString();
        Json items = Json::array();
        double total = 0;
        for (int k = 0; k < 2; ++k) {
            const Json& p = products[(i * 7 + k) % products.size()];
            Json item = Json::object();
            item["id"] = makeId("order-item").toStdString();
            item["product_id"] = p["id"];
            item["product_type_id"] = p["product_type_id"];
            item["name"] = p["name"];
            item["sku"] = p["sku"];
            item["barcode"] = p["barcode"];
            item["retail_price"] = p["retail_price"];
            item["price"] = p["retail_price"];
            item["sale_price"] = p["retail_price"];
            item["total_price"] = p["retail_price"];
            item["measurement_value"] = 1;
            total += p["retail_price"].get<double>();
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

        if (i % 5 == 0) {
            api::debts::ClientDebtItemDto d;
            d.id = makeId("debt");
            d.orderId = textOf(upload, "order_id");
            d.orderNumber = textOf(upload, "order_number");
            d.amount = Number(customers[i]["debt_amount"].get<double>());
            d.comment = QStringLiteral("Долг по заказу");
            d.repaymentDate = QStringLiteral("2024-04-01");
            d.createdBy = api::debts::CreatedByDto{cashier.id, std::nullopt, QStringLiteral("Dilnoza"), QStringLiteral("Rahimova")};
            d.createdAt = textOf(upload, "created_at");
            d.status = QStringLiteral("unpaid");
            d.customer = api::debts::CustomerDto{textOf(customers[i], "id"), std::nullopt, textOf(customers[i], "first_name"),
                                                 textOf(customers[i], "last_name")};
            d.paidAmount = Number(0);
            d.shop = api::debts::ClientDebtShopDto{textOf(box, "shop_id"), textOf(shops.first(), "name")};
            d.updatedAt = d.createdAt;
            d.contactPhones = {QString::fromStdString(customers[i]["phone_numbers"][0].get<std::string>())};
            debts.push_back(d.toJson());
        }
    }
}

}  // namespace tovix::demo
