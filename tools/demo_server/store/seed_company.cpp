// The demo company, its shops, cash boxes, payment types, currencies, receipt template and staff.

#include "store/demo_store.h"

#include "tovix_client/cashbox/cashbox_records.h"
#include "tovix_client/cheques/cheques_records.h"
#include "tovix_client/company/company_records.h"
#include "tovix_client/shops/shops_records.h"
#include "tovix_client/users/users_records.h"

namespace tovix::demo {

namespace {

// Permission slugs of the tree; each user holds the ones of its role.
struct PermissionSeed {
    // The section key, which is also the group's slug and, behind a slash, its route. It is read
    // as Latin-1, as is `slug`, so both must stay plain ASCII; only `name` is read as UTF-8.
    const char* section;
    const char* slug;
    const char* name;
};
// Rows of one section must stay next to each other. seedStaff opens a new section whenever the key
// differs from the previous row's, so a "sales" row placed after the "orders" rows would produce a
// second "sales" section. Row order also sets the sequence numbers.
const PermissionSeed kPermissions[] = {
    {"sales", "order-new", "Новая продажа"},
    {"sales", "manual-discount", "Ручная скидка"},
    {"sales", "discount-limit", "Без ограничения скидки"},
    {"sales", "order-debt", "Продажа в долг"},
    {"sales", "delay-finish", "Отложенные продажи"},
    {"sales", "order-return", "Возврат"},
    {"sales", "return-from-another-store", "Возврат из другого магазина"},
    {"sales", "cashbox-shifts", "Кассовые смены"},
    {"orders", "all-sales", "Все продажи"},
    {"orders", "orders-other-shops", "Заказы других магазинов"},
    {"orders", "orders", "Выбор периода продаж"},
    {"orders", "report-print", "Печать отчёта за период"},
    {"orders", "order-delete", "Удаление заказа"},
    {"orders", "order-date", "Изменение даты заказа"},
    {"orders", "order-client", "Изменение клиента заказа"},
    {"orders", "order-seller", "Изменение продавца заказа"},
    {"orders", "payment-type", "Изменение типа оплаты"},
    {"clients", "clients", "Клиенты"},
    {"clients", "clients-download", "Выгрузка клиентов"},
    {"clients", "client-card", "Карточка клиента"},
    {"clients", "client-card-edit", "Создание клиента"},
    {"clients", "client-delete", "Удаление клиента"},
    {"catalog", "product-list", "Список товаров"},
    {"catalog", "product-create", "Создание товара"},
    {"catalog", "product-edit", "Редактирование товара"},
    {"catalog", "product-supply-price", "Цена поставки"},
    {"catalog", "catalog-operations", "Операции с каталогом"},
    {"catalog", "catalog-statistics", "Статистика каталога"},
    {"catalog", "product-excel-export", "Выгрузка товаров в Excel"},
    {"settings", "company-settings", "Настройки компании"},
};

// Takes a section key from kPermissions and gives the title of its group node. Any key not listed
// here falls through to the catalog title, so a new section needs its own line or it will appear
// under that name.
const char* sectionTitle(const char* key) {
    if (qstrcmp(key, "sales") == 0) return "Продажи";
    if (qstrcmp(key, "orders") == 0) return "Заказы";
    if (qstrcmp(key, "clients") == 0) return "Клиенты";
    if (qstrcmp(key, "settings") == 0) return "Настройки";
    return "Каталог";
}

}  // namespace

// Runs before the other seed methods: staff, customers and orders read the shops, cash boxes and
// payment types added here by position. `company` and `currencies` are replaced, but cheques,
// payment types, cash boxes and shops are appended, so a second call would add a second set.
// `companyName` and `subdomain` are read, not set, and must be filled beforehand.
void DemoStore::seedCompany() {
    // Drawn first because the currencies, the receipt, the payment types, the shops and the staff
    // records all copy it.
    companyId = makeId("company");
    company = Json::object();
    company["id"] = companyId.toStdString();
    company["country_id"] = "UZ";
    company["time_zone_id"] = makeId("tz").toStdString();
    company["name"] = companyName.toStdString();
    company["email"] = "demo@example.invalid";
    company["legal_name"] = "OOO Demo Retail";
    company["address"] = "Tashkent, Amir Temur 1";
    company["legal_country_id"] = "UZ";
    company["postcode"] = "100000";
    company["inn"] = "301234567";
    company["mfo"] = "00440";
    company["subdomen"] = subdomain.toStdString();
    company["is_active"] = true;
    company["last_order"] = nullptr;
    company["created_at"] = "2023-01-10T09:00:00Z";
    // Written by hand, since the shops don't exist yet at this point; it has to match the number
    // of rows in `shopSeeds` below.
    company["shops_count"] = 2;
    company["last_purchase_date"] = nullptr;
    company["segment_id"] = nullptr;
    company["segment_name"] = nullptr;
    company["is_blocked"] = false;
    company["time_zone_name"] = "Asia/Tashkent";
    company["time_zone_gmt"] = "+05:00";
    company["is_paid"] = true;
    company["is_test"] = true;
    company["login_from_web"] = true;
    company["finances_enabled"] = true;
    company["sales_manager"] = nullptr;
    company["service_manager"] = nullptr;
    company["link_to_amocrm"] = nullptr;
    company["chargebee_client_id"] = nullptr;

    // Currencies: retail in UZS, supply in USD first (the rate converts it), also in UZS.
    api::company::RetailCurrencyDto retail{QStringLiteral("retail"), QStringLiteral("UZS"), 0};
    api::company::SupplyCurrenciesDto uzs{QStringLiteral("supply"), QStringLiteral("UZS")};
    api::company::SupplyCurrenciesDto usd{QStringLiteral("supply"), QStringLiteral("USD")};
    api::company::CurrencyRatesDto rate{QStringLiteral("USD"), QStringLiteral("UZS"), Number(kDemoUsdRate)};
    currencies = Json::object();
    currencies["company_id"] = companyId.toStdString();
    currencies["supply_currencies"] = Json::array({usd.toJson(), uzs.toJson()});
    currencies["retail_currency"] = retail.toJson();
    currencies["currency_rates"] = Json::array({rate.toJson()});

    // Receipt template with a logo.
    api::cheques::ChequesDto cheque;
    // This id ties the template together: its items, both shops and every cash box point to it, so
    // it must be set before any of them is built.
    cheque.id = makeId("cheque");
    cheque.name = QStringLiteral("Основной чек");
    cheque.companyId = companyId;
    cheque.hasLogo = true;
    cheque.logo = QStringLiteral("demo-logo.png");
    cheque.logoUrl = QStringLiteral("/files/demo-logo.png");
    api::cheques::ChequeLogoImageDto logo;
    logo.id = makeId("file");
    logo.fileUrl = QStringLiteral("/files/demo-logo.png");
    logo.fileName = QStringLiteral("demo-logo.png");
    logo.width = Number(200);
    logo.height = Number(80);
    logo.xAxis = Number(0);
    logo.yAxis = Number(0);
    logo.rotation = Number(0);
    logo.containerHeight = Number(100);
    cheque.logoImage = logo;
    cheque.width = Number(80);
    cheque.length = Number(0);
    cheque.alignmentType = QStringLiteral("center");
    cheque.hasInformationBlock = true;
    cheque.hasAdditionalInfo = true;
    cheque.hasLowerBlock = true;
    cheque.displayText = QStringLiteral("Спасибо за покупку!");
    QList<api::cheques::ChequeItemsDto> items;
    // The server's receipt options have fixed ids, which the client lays out by.
    const char* blocks[][3] = {{"information", "Магазин", "7ab57cd3-eae8-4ef8-ac76-87306421f908"},
                               {"information", "Кассир", "10375cd3-73af-414f-92c8-4bff64503b9d"},
                               {"information", "Дата", "4dbc9d80-45b7-4abe-8726-61f736bd55d2"},
                               {"additional", "Клиент", "c4183629-4073-4f73-8f10-bddd45bbce82"},
                               {"lower", "Штрихкод", "d78d4444-d388-405a-b521-b6683a7fe087"}};
    // Counts over all blocks and does not restart per block type, so the three information rows
    // get 1 to 3, the additional row 4 and the lower row 5.
    int seq = 0;
    for (const auto& b : blocks) {
        api::cheques::ChequeItemsDto item;
        item.id = makeId("cheque-item");
        item.chequeId = cheque.id;
        api::cheques::ChequeOptionDto option;
        // The id and block type are ASCII, but the name is Cyrillic and needs fromUtf8; fromLatin1
        // would turn each of its bytes into a separate wrong character.
        option.id = QString::fromLatin1(b[2]);
        option.blockType = QString::fromLatin1(b[0]);
        option.name = QString::fromUtf8(b[1]);
        option.sequenceNumber = Number(++seq);
        // The item carries its option twice, by id and as a nested record, so both must come from
        // the same `option`. The sequence number is shared too: the option's line increments `seq`
        // and the item's line reuses it.
        item.chequeOptionId = option.id;
        item.chequeOption = option;
        item.sequenceNumber = Number(seq);
        item.isActive = true;
        items.push_back(item);
    }
    cheque.chequeItems = items;
    cheque.hasBarCode = true;
    cheque.isDefault = true;
    // toJson takes the template as it stands, so the items and flags have to be set before this
    // call; later changes to `cheque` would not reach the stored entry.
    cheques.push_back(cheque.toJson());

    // Payment types: cash, card, debt and a QR payment.
    struct PaymentSeed {
        const char* name;
        const char* typeId;
        bool cash;
        bool editable;
    };
    // Order matters beyond display. seedOrders pays with the first entry and splits debt
    // repayments between the first two, while seedOrderHistory uses positions 0, 1 and 3 as cash,
    // card and QR and returns without adding anything if there are fewer than four. Append new
    // types at the end.
    const PaymentSeed payments[] = {
        {"Наличные", "cash", true, false},
        {"Карта", "card", false, false},
        {"В долг", "debt", false, false},
        {"Tovix Pay QR", "a2ed9cff-9576-432f-849b-7bbcc2fed645", false, false},
    };
    // Filled once, before the shops, and then given whole to each cash box, so the boxes share the
    // same four entries, ids included.
    QList<api::cashbox::PaymentTypesDto> boxPayments;
    qint64 sequence = 0;
    for (const auto& p : payments) {
        // Each seed becomes two records: this one for the company's list, and below it the cash
        // box form of the same type, wrapped in an entry that the boxes embed.
        api::company::CompanyPaymentTypesDto t;
        t.id = makeId("company-payment-type");
        t.companyId = companyId;
        t.paymentType = api::company::PaymentTypeDto{QString::fromLatin1(p.typeId), QString::fromUtf8(p.name)};
        t.token = QString();
        t.name = QString::fromUtf8(p.name);
        t.isCashPaymentType = p.cash;
        t.sequence = ++sequence;
        t.dontShowInMakePayment = false;
        t.isEditable = p.editable;
        paymentTypes.push_back(t.toJson());

        api::cashbox::EditOrderCompanyPaymentTypeDto cp;
        // The company record's id is reused, not drawn anew. Orders refer to a payment type by
        // this id, so the entry inside a cash box and the one in `paymentTypes` must agree on it.
        cp.id = t.id;
        cp.companyId = companyId;
        cp.paymentType = api::cashbox::PaymentTypeDto{QString::fromLatin1(p.typeId), QString::fromUtf8(p.name)};
        cp.token = QString();
        cp.name = t.name;
        cp.isEditable = p.editable;
        cp.dontShowInMakePayment = false;
        cp.dontShowInSettings = false;
        cp.isCashPaymentType = p.cash;
        api::cashbox::PaymentTypesDto bp;
        bp.id = makeId("cashbox-payment-type");
        bp.companyPaymentType = cp;
        bp.isActive = true;
        boxPayments.push_back(bp);
    }

    // Two shops with working hours; three cash boxes, one of them fiscal.
    struct ShopSeed {
        const char* name;
        const char* address;
        int boxes;
    };
    // Positions are used as references: `UserSeed::shop` is an index into the shops in this order,
    // and seedOrderHistory alternates between index 0 and 1. The first cash box of the first shop
    // is also the one seedOrders sells from.
    const ShopSeed shopSeeds[] = {{"Demo Chilonzor", "Tashkent, Chilonzor 9", 2}, {"Demo Yunusobod", "Tashkent, Yunusobod 4", 1}};
    // Declared outside the shop loop so that numbering runs on across shops: the first shop gets
    // boxes 1 and 2, the second gets box 3. Restarting it per shop would repeat names and make one
    // box fiscal in each shop.
    int boxNumber = 0;
    for (const auto& sh : shopSeeds) {
        api::shops::ShopDto shop;
        shop.id = makeId("shop");
        shop.companyId = companyId;
        shop.name = QString::fromLatin1(sh.name);
        shop.chequeId = cheque.id;
        shop.quadrature = Number(120);
        shop.phoneNumbers = {QStringLiteral("998712000000")};
        // In line with this flag, the legal name, country, postcode and INN set below repeat the
        // company's values; change them together with those in `company`.
        shop.hasUniqueDetails = false;
        QList<api::shops::WorkingHoursDto> hours;
        for (int day = 1; day <= 7; ++day) {
            api::shops::WorkingHoursDto h;
            h.id = makeId("working-hours");
            h.shopId = shop.id;
            h.weekDay = Number(day);
            h.startTime = QStringLiteral("09:00");
            // Day 7 closes at 18:00, the other six at 22:00. The rows are made anew for each shop,
            // as each carries its shop's id.
            h.endTime = day == 7 ? QStringLiteral("18:00") : QStringLiteral("22:00");
            h.isActive = true;
            hours.push_back(h);
        }
        shop.workingHours = hours;
        shop.legalName = QStringLiteral("OOO Demo Retail");
        shop.address = QString::fromLatin1(sh.address);
        shop.legalCountryId = QStringLiteral("UZ");
        shop.postcode = QStringLiteral("100000");
        QList<api::shops::CashBoxesDto> shopBoxes;
        for (int b = 0; b < sh.boxes; ++b) {
            ++boxNumber;
            const bool fiscal = boxNumber == 1;
            api::cashbox::CashBoxDto box;
            box.id = makeId("cash-box");
            box.companyId = companyId;
            box.shopId = shop.id;
            box.name = QStringLiteral("Касса ") + QString::number(boxNumber);
            box.chequeId = cheque.id;
            box.ePos = Number(fiscal ? 1 : 0);
            box.paymentTypes = boxPayments;
            box.localPaymentTypes = false;
            cashBoxes.push_back(box.toJson());
            // The shop holds only a short reference to the box, while the full record with payment
            // types goes to `cashBoxes`. Id, name and the `ePos` value are stored in both and must
            // match.
            api::shops::CashBoxesDto ref;
            ref.id = box.id;
            ref.name = box.name;
            ref.isActive = true;
            ref.ePos = fiscal ? 1 : 0;
            ref.webKassa = 0;
            shopBoxes.push_back(ref);
        }
        shop.cashBoxes = shopBoxes;
        // Taken from the list itself, so it follows any change to `ShopSeed::boxes`.
        shop.cashBoxesCount = Number(shopBoxes.size());
        shop.color = QStringLiteral("#2F80ED");
        shop.nds = QStringLiteral("12");
        shop.inn = QStringLiteral("301234567");
        shop.companyInn = QStringLiteral("301234567");
        shops.push_back(shop.toJson());
    }
}

// Needs the shops from seedCompany, and must run before the order seeds, which take their sellers
// from `users` by index. For each seed it builds the user record, then the permission tree, and
// stores both in one DemoUser.
void DemoStore::seedStaff() {
    struct UserSeed {
        const char* first;
        const char* last;
        const char* phone;
        const char* password;
        const char* role;
        // Matched by text against the slugs in kPermissions. A slug that is not in that table has
        // no effect and raises no error.
        QList<const char*> slugs;
        int shop;  // -1: every shop
    };
    // Order is relied on: seedOrders takes user 1 as its cashier, and seedOrderHistory uses user 0
    // for every third sale, otherwise user 1 in the first shop and user 2 in the second. The first
    // user lists all thirty slugs by hand, so a permission added to kPermissions stays inactive
    // for that user until it is added here too.
    const QList<UserSeed> seeds = {
        // clang-format off
        {"Aziz", "Karimov", "998901112233", "demo1234", "Админ",
         {"order-new", "all-sales", "manual-discount", "discount-limit", "order-debt", "delay-finish", "order-return",
          "return-from-another-store", "cashbox-shifts", "orders-other-shops", "orders", "report-print", "order-delete", "order-date", "order-client",
          "order-seller", "payment-type", "clients", "product-list", "product-create",
          "product-edit", "product-supply-price", "catalog-operations", "catalog-statistics", "product-excel-export", "clients-download",
          "client-card", "client-card-edit", "client-delete", "company-settings"},
         -1},
        // clang-format on
        {"Dilnoza", "Rahimova", "998902223344", "kassa1234", "Кассир", {"order-new", "all-sales", "order-debt", "delay-finish", "order-return", "cashbox-shifts", "clients", "product-list", "client-card", "client-card-edit"}, 0},
        // clang-format off
        {"Bekzod", "Tursunov", "998903334455", "kassa5678", "Старший кассир",
         {"order-new", "all-sales", "orders", "report-print", "manual-discount", "order-debt", "delay-finish", "order-return", "cashbox-shifts",
          "clients", "return-from-another-store", "order-client", "payment-type"},
         1},
        {"Malika", "Yusupova", "998904445566", "sklad1234", "Товаровед",
         {"product-list", "product-create", "product-edit", "product-supply-price", "catalog-operations", "catalog-statistics", "clients"},
         -1},
        // clang-format on
    };
    // Incremented before use, so the four users get 101 to 104.
    int externalId = 100;
    for (const auto& us : seeds) {
        DemoUser u;
        u.id = makeId("user");
        u.phone = QString::fromLatin1(us.phone);
        // Set on the DemoUser alone; `rec`, which becomes the user's JSON record, does not receive
        // it.
        u.password = QString::fromLatin1(us.password);
        u.role = QString::fromUtf8(us.role);

        api::users::UserDto rec;
        rec.id = u.id;
        rec.externalId = Number(++externalId);
        rec.companyId = companyId;
        rec.phoneNumber = u.phone;
        rec.firstName = QString::fromLatin1(us.first);
        rec.lastName = QString::fromLatin1(us.last);
        rec.birthDate = QStringLiteral("1990-05-17");
        rec.gender = QStringLiteral("male");
        rec.canLoginFromMobileApp = true;
        rec.canLoginFromMultipleDevices = true;
        rec.numOfDevices = Number(5);
        rec.statusId = makeId("user-status");
        rec.isActive = true;
        // A picture drawn by the server's files route, made absolute once the server has a port.
        rec.imageUrl = QStringLiteral("/files/user-%1.png").arg(users.size() + 1);
        rec.isImageAvatar = false;
        rec.language = QStringLiteral("ru");
        rec.theme = QStringLiteral("light");
        QList<api::users::ShopsDto> userShops;
        for (qsizetype i = 0; i < shops.size(); ++i) {
            // With -1 the first test fails and every shop is linked. With 1, index 0 is skipped
            // and only the second shop is linked.
            if (us.shop >= 0 && us.shop != i) continue;
            api::users::ShopsDto link;
            link.id = makeId("user-shop");
            link.shopId = QString::fromStdString(shops[i]["id"].get<std::string>());
            link.shop = api::users::ShopDto{QString::fromStdString(shops[i]["name"].get<std::string>())};
            userShops.push_back(link);
        }
        // Requires at least one linked shop, because first() may not be called on an empty list. A
        // seed whose `shop` is past the end of `shops` would break this. For users of every shop,
        // the current one is the first.
        rec.currentShopId = userShops.first().shopId;
        rec.currentCashboxId = std::nullopt;
        rec.shops = userShops;
        api::users::RolesDto role;
        role.id = makeId("user-role");
        // Drawn per user, so two users given the same role title would still have different role
        // ids.
        role.roleId = makeId("role");
        role.role = api::users::RoleDto{u.role};
        rec.roles = QList<api::users::RolesDto>{role};
        rec.createdAt = QStringLiteral("2023-01-10T09:00:00Z");
        rec.updatedAt = QStringLiteral("2023-01-10T09:00:00Z");
        u.record = rec.toJson();

        // As on the service: each section holds one group node, and the permissions the
        // screens check are the group's children. The role decides which are active.
        QList<api::users::SectionDto> sections;
        // One counter for the whole tree, groups included: the sales group is 1, its eight
        // permissions are 2 to 9, and the orders group is 10.
        int seq = 0;
        for (const auto& p : kPermissions) {
            const QString key = QString::fromLatin1(p.section);
            // The empty check must come first, as last() is invalid on an empty list. It also
            // makes the first row open the first section.
            if (sections.isEmpty() || sections.last().key != key) {
                api::users::SectionDto sec;
                sec.id = makeId("permission-section");
                sec.key = key;
                sec.sequenceNumber = Number(sections.size() + 1);
                api::users::PermissionDto group;
                group.id = makeId("permission");
                group.sectionId = sec.id;
                group.name = QString::fromUtf8(sectionTitle(p.section));
                group.route = QStringLiteral("/") + key;
                group.sequenceNumber = Number(++seq);
                // An empty list rather than no value: permissions are added through `children->`
                // below, which needs the list to be there.
                group.children = QList<api::users::PermissionDto>{};
                group.isActive = false;
                // Slugs are not unique in the tree, since the "orders" and "clients" groups each
                // have a child with the same slug. The two can differ: the second user holds
                // "all-sales" but not "orders", so the group is active while the child of that
                // name is not. A lookup by slug has to tell the levels apart.
                group.slug = key;
                sec.permissions = QList<api::users::PermissionDto>{group};
                sections.push_back(sec);
            }
            // Refers to the group stored in the section, not to the local one above, which was
            // copied in. It is fetched again for each row because adding a section may move the
            // list's elements.
            auto& group = sections.last().permissions->last();
            api::users::PermissionDto perm;
            perm.id = makeId("permission");
            perm.sectionId = sections.last().id;
            perm.parentId = group.id;
            perm.name = QString::fromUtf8(p.name);
            perm.route = group.route;
            perm.sequenceNumber = Number(++seq);
            perm.children = QList<api::users::PermissionDto>{};
            // Every user gets the full tree, and permissions outside the role are present but
            // inactive. qstrcmp compares the text; comparing the pointers would not be reliable.
            perm.isActive =
                std::any_of(us.slugs.begin(), us.slugs.end(), [&](const char* x) { return qstrcmp(x, p.slug) == 0; });
            perm.slug = QString::fromLatin1(p.slug);
            // A group starts inactive and turns active with its first active child. For the fourth
            // user, clients and catalog end up active, while sales, orders and settings stay off.
            if (*perm.isActive) group.isActive = true;
            group.children->push_back(perm);
        }
        // Converted only after the loop, once each group has all its children and its final active
        // state.
        u.sections = Json::array();
        for (const auto& sec : sections) u.sections.push_back(sec.toJson());
        // Added last because the image name uses `users.size() + 1`, which gives the first user
        // number 1 only while that user is not yet in the list.
        users.push_back(std::move(u));
    }
}

}  // namespace tovix::demo
