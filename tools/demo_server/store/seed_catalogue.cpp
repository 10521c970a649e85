// The catalogue: categories, brands, units, suppliers and products with EAN-13 barcodes, a few
// weighed products with scale codes, a kit and marked products. Some products carry what the
// catalogue page must show well: stock below zero in the first shop, promotion prices, extra
// barcodes, descriptions in HTML and photos served by the demo server itself.

#include "store/demo_store.h"

#include "core/database_sqlite/daos/order_stock_adjuster.h"

#include <tuple>

namespace tovix::demo {

namespace {

std::string s(const QString& q) { return q.toStdString(); }

const char* const kCategoryNames[] = {"Напитки", "Молочные продукты", "Бакалея", "Овощи и фрукты", "Сладости",
                                      "Бытовая химия", "Табак", "Хлеб"};
const char* const kBrandNames[] = {"Nestle", "Coca-Cola", "Lactel", "Makfa", "Orbit", "Fairy", "Toshkent Non", "Uzbegim"};
// The product loop takes i % 20 from this list and i % 8 from the sizes. Those numbers are written
// out there, so a list made shorter needs the loop changed too, or it reads past the end.
const char* const kWords[] = {"Сок", "Молоко", "Кефир", "Рис", "Мука", "Шоколад", "Печенье", "Чай", "Кофе", "Вода",
                              "Йогурт", "Сыр", "Масло", "Макароны", "Сахар", "Соль", "Конфеты", "Мыло", "Шампунь", "Хлеб"};
const char* const kSizes[] = {"0.5 л", "1 л", "1.5 л", "200 г", "500 г", "1 кг", "100 г", "330 мл"};

// An object with room for `members`: built member by member without it, each time the object
// outgrew its room every member was copied, deep, to the larger one (a member's key is const,
// so it is not moved), which was most of a catalogue's seeding time.
Json objectWithRoom(std::size_t members) {
    Json o = Json::object();
    // The ordered JSON type keeps its members in a vector, which is what makes reserve() possible.
    // get_ref throws unless the value already is an object, so it has to be created as one first.
    o.get_ref<Json::object_t&>().reserve(members);
    return o;
}

// The precision is passed and stored as text, so "0.001" reaches the client exactly as written and
// not as a rounded number.
Json unit(const QString& id, const QString& companyId, const char* name, const char* shortName, const char* precision,
          bool isDefault) {
    Json u = Json::object();
    u["id"] = s(id);
    u["name"] = name;
    u["company_id"] = s(companyId);
    u["short_name"] = shortName;
    u["precision"] = precision;
    u["is_editable"] = false;
    u["is_default"] = isDefault;
    return u;
}

}  // namespace

// Fills the reference lists first, since each product copies ids and names out of them. The shops
// and the company id must be set before the call: stock and price rows are made per shop, and
// without shops they stay empty. The random draws share one generator, so adding, removing or
// reordering a draw changes the products that follow.
void DemoStore::seedCatalogue(int productCount) {
    for (const char* name : kCategoryNames) {
        Json c = Json::object();
        // Ids come from makeId, and products refer to them by value, so a category has to be in
        // the list before the first product is built.
        c["id"] = s(makeId("category"));
        c["name"] = name;
        c["parent_id"] = "";
        c["company_id"] = s(companyId);
        c["children"] = Json::array();
        categories.push_back(c);
    }
    for (const char* name : kBrandNames) {
        Json b = Json::object();
        b["id"] = s(makeId("brand"));
        b["name"] = name;
        b["company_id"] = s(companyId);
        b["logo"] = "";
        brands.push_back(b);
    }
    // The precision is the unit's decimal step, as the service writes it.
    units.push_back(unit(makeId("unit"), companyId, "Штука", "шт", "1", true));
    // The positions in this list count: the product loop takes the first unit for products sold by
    // the piece and this second one for weighed products.
    units.push_back(unit(makeId("unit"), companyId, "Килограмм", "кг", "0.001", false));
    units.push_back(unit(makeId("unit"), companyId, "Литр", "л", "0.01", false));
    const char* supplierNames[] = {"OOO Oziq-Ovqat Savdo", "IP Rashidov", "Global Distribution"};
    for (const char* name : supplierNames) {
        Json sp = Json::object();
        sp["id"] = s(makeId("supplier"));
        sp["name"] = name;
        sp["company_id"] = s(companyId);
        sp["phone_number"] = "998712345678";
        suppliers.push_back(sp);
    }
    Json colour = Json::object();
    colour["id"] = s(makeId("characteristic"));
    colour["name"] = "Цвет";
    colour["company_id"] = s(companyId);
    colour["values"] = Json::array({"Красный", "Синий"});
    characteristics.push_back(colour);
    Json country = Json::object();
    country["id"] = s(makeId("characteristic"));
    country["name"] = "Страна производства";
    country["company_id"] = s(companyId);
    country["values"] = Json::array({"Узбекистан", "Казахстан", "Турция"});
    characteristics.push_back(country);
    // The fiscal receipt's classifier and package codes: system fields every product carries.
    const QString classCodeFieldId = makeId("custom-field");
    // Both ids are made ahead of the records because they are used twice: for the characteristics
    // just below and in the custom fields of each product, so that a product's field leads back to
    // its characteristic.
    const QString packageCodeFieldId = makeId("custom-field");
    for (const auto& [id, name, systemName] : {std::tuple{classCodeFieldId, "ИКПУ", "CLASS_CODE"},
                                               std::tuple{packageCodeFieldId, "Код упаковки", "PACKAGE_CODE_OFD"}}) {
        Json field = Json::object();
        field["id"] = s(id);
        field["name"] = name;
        field["company_id"] = s(companyId);
        field["system_name"] = systemName;
        field["values"] = Json::array();
        characteristics.push_back(field);
    }
    // A system field the product editor leaves out.
    Json ntin = Json::object();
    ntin["id"] = s(makeId("characteristic"));
    ntin["name"] = "NTIN";
    ntin["company_id"] = s(companyId);
    ntin["system_name"] = "NTIN";
    ntin["values"] = Json::array();
    characteristics.push_back(ntin);
    // Runs after all characteristics are in the list, so the shared members are set in one place.
    // One added after this loop would lack them.
    for (auto& ch : characteristics) {
        for (const char* key : {"is_editable", "is_dynamic", "is_deletable"}) ch[key] = true;
        ch["visible_when_deleted"] = false;
        ch["deleted_at"] = 0;
        ch["type"] = "TEXT";
        // Only the fields with a system name of their own have set it by now; the colour and the
        // country get an empty one, so the key is present on each record.
        if (!ch.contains("system_name")) ch["system_name"] = "";
    }

    std::uniform_int_distribution<int> price(20, 800);  // thousands of sum
    // Both ends are included, so a shop may start with none in stock.
    std::uniform_int_distribution<int> stock(0, 150);
    // A wide range to be cut down with a remainder, so the number of brands can change without
    // touching the distribution.
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    for (int i = 0; i < productCount; ++i) {
        const bool weighed = i % 200 == 7;  // about 10 of 2 000
        // No product is both weighed and marked: i % 200 == 7 means the last two digits of i are
        // 07, while marked ones end in 13. The kit at 42 is neither.
        const bool marked = i % 100 == 13;  // about 20 of 2 000
        const bool kit = i == 42;
        // Categories go round in turn by position while the brand is drawn at random. These are
        // references into the lists, so the lists must not grow inside the loop.
        const Json& category = categories[i % categories.size()];
        const Json& brand = brands[pick(rng_) % brands.size()];
        const Json& unitRec = weighed ? units[1] : units[0];
        // Draws 20 to 800 thousands, so prices run from 20 000 to 800 000 in whole thousands.
        const double retail = price(rng_) * 1000.0;
        // 72 percent of the retail price, rounded to whole hundreds: 33 000 gives 23 760, which
        // becomes 23 800.
        const double supply = std::round(retail * 0.72 / 100.0) * 100.0;

        // The number is only room set aside. An object that outgrows it still works, but pays for
        // the copying again.
        Json p = objectWithRoom(48);
        const QString id = makeId("product");
        p["id"] = s(id);
        p["parent_id"] = nullptr;
        p["company_id"] = s(companyId);
        p["category_id"] = category["id"];
        p["is_variative"] = false;
        QString name = QString::fromUtf8(kWords[i % 20]) + QLatin1Char(' ') + QString::fromUtf8(brand["name"].get<std::string>().c_str());
        if (weighed) name += QStringLiteral(" весовой");
        else name += QLatin1Char(' ') + QString::fromUtf8(kSizes[i % 8]);
        // Replaces the word, brand and size put together above, so it must come after them and
        // before the number is added.
        if (kit) name = QStringLiteral("Набор подарочный");
        // The running number keeps names apart, since words, brands and sizes repeat.
        name += QStringLiteral(" №") + QString::number(i + 1);
        p["name"] = s(name);
        p["sku"] = s(QString::number(100000 + i));
        p["main_image_url"] = nullptr;
        // Three digits of prefix and the product's number padded to nine make the twelve digits
        // that an EAN-13 check digit is worked out from: the first product has 478000000001.
        const QString barcode = ean13(QStringLiteral("478") + QStringLiteral("%1").arg(i + 1, 9, 10, QLatin1Char('0')));
        p["barcode"] = s(barcode);
        Json extraBarcodes = Json::array();
        if (i % 31 == 11) {
            for (int k = 1; k <= 2; ++k) {
                Json extra = Json::object();
                // Again twelve digits: prefix 479, the digit k and the number padded to eight. For
                // i = 11 these are 479100000012 and 479200000012. The other prefix keeps extra
                // barcodes from meeting any product's main one.
                extra["barcode"] = s(ean13(QStringLiteral("479%1%2").arg(k).arg(i + 1, 8, 10, QLatin1Char('0'))));
                extra["deleted_at"] = nullptr;
                extraBarcodes.push_back(extra);
            }
        }
        p["additional_barcodes"] = extraBarcodes;
        // For i = 3 this is "/files/product-4.png". It is only a path, because the server's
        // address is not known while seeding; publishFilesAt puts the address in front later.
        if (i % 17 == 3) p["main_image_url"] = s(QStringLiteral("/files/product-%1.png").arg(i + 1));
        Json cat = Json::object();
        cat["id"] = category["id"];
        cat["name"] = category["name"];
        p["categories"] = Json::array({cat});
        // The fiscal receipt needs each product's classifier and package codes.
        Json classCode = Json::object();
        classCode["custom_field_id"] = s(classCodeFieldId);
        classCode["custom_field_name"] = "ИКПУ";
        classCode["custom_field_system_name"] = "CLASS_CODE";
        // The base already has 17 digits, and a step of 1000 per product keeps the codes distinct:
        // i = 3 gives 10000000000003000. The numbers are too large for 32 bits, hence the LL.
        classCode["custom_field_value"] = s(QStringLiteral("%1").arg(10000000000000000LL + i * 1000LL, 17, 10, QLatin1Char('0')));
        classCode["from_parent"] = false;
        Json packageCode = Json::object();
        packageCode["custom_field_id"] = s(packageCodeFieldId);
        packageCode["custom_field_name"] = "Код упаковки";
        packageCode["custom_field_system_name"] = "PACKAGE_CODE_OFD";
        packageCode["custom_field_value"] = weighed ? "1495086" : "1546851";
        packageCode["from_parent"] = false;
        p["custom_fields"] = Json::array({classCode, packageCode});
        p["retail_price"] = retail;
        p["supply_price"] = supply;
        // About one product in 29 has a description; the others carry null, so a reader of the
        // catalogue must handle both.
        p["description"] = i % 29 == 6 ? Json(s(QStringLiteral("<p><b>%1</b></p><ul><li>Хранить при температуре до +25°C</li>"
                                                               "<li>Срок годности: 12 месяцев</li></ul>")
                                                    .arg(name)))
                                       : Json(nullptr);
        p["measurement_type"] = weighed ? "kg" : "pcs";
        p["measurement_values"] = nullptr;
        p["measurement_unit"] = unitRec;
        p["supplier_id"] = suppliers[i % suppliers.size()]["id"];
        // The list holds the same single supplier as "supplier_id"; the two must be kept in step.
        p["supplier_ids"] = Json::array({suppliers[i % suppliers.size()]["id"]});
        Json stocks = Json::array();
        Json shopPrices = Json::array();
        const bool promoted = !kit && i % 23 == 4;
        for (const Json& shop : shops) {
            // Drawn even when the next line replaces it, so the special case uses up one draw like
            // any other and does not shift the figures of later products.
            int qty = stock(rng_);
            // The first shop is recognised by its address, so the loop variable has to stay a
            // reference: a copy would match nothing and the stock below zero would vanish.
            if (i % 37 == 5 && &shop == &shops.front()) qty = -3;  // sold before the goods receipt came in
            Json st = objectWithRoom(7);
            st["shop_id"] = shop["id"];
            // Weighed products get half a unit on top, so that fractional quantities occur in the
            // catalogue.
            st["total_measurement_value"] = weighed ? qty + 0.5 : qty;
            st["total_active_measurement_value"] = weighed ? qty + 0.5 : qty;
            st["small_left_measurement_value"] = 5;
            st["has_trigger"] = false;
            st["is_small_left"] = qty < 5;
            st["total_retail_sum"] = qty * retail;
            stocks.push_back(st);
            Json sp = objectWithRoom(14);
            sp["shop_id"] = shop["id"];
            sp["retail_price"] = retail;
            sp["retail_currency"] = "UZS";
            sp["supply_currency"] = "UZS";  // the figures below are in sums; the dollar ones follow
            sp["min_supply_price"] = supply;
            sp["max_supply_price"] = supply;
            sp["supply_price"] = supply;
            sp["wholesale_price"] = std::round(retail * 0.9);
            sp["min_price"] = nullptr;
            sp["max_price"] = nullptr;
            sp["from_supply_price"] = 0;
            // The company buys in dollars too (its first currency rate): the same prices in
            // dollars, which the catalogue shows as supply prices at a rate other than 1.
            const auto inDollars = [](double uzs) { return std::round(uzs / kDemoUsdRate * 100.0) / 100.0; };
            Json usd = objectWithRoom(8);
            usd["currency"] = "USD";
            // inDollars divides by the demo rate, which must not be zero, and rounds to whole
            // cents, so an amount of 1.237 dollars is stored as 1.24. Each figure is rounded on
            // its own.
            usd["retail_price"] = inDollars(retail);
            usd["supply_price"] = inDollars(supply);
            // The object has room for exactly the eight members it gets, so adding this one does
            // not move the storage while another member is being read.
            usd["min_supply_price"] = usd["supply_price"];
            usd["max_supply_price"] = usd["supply_price"];
            usd["wholesale_price"] = inDollars(retail * 0.9);
            usd["min_price"] = nullptr;
            usd["max_price"] = nullptr;
            sp["currency_prices"] = Json::array({usd});
            // 85 percent of the retail price, rounded to hundreds: 22 000 becomes 18 700. The
            // factor belongs with the 15 in the promotion's value and name below, so all three
            // change together.
            sp["promo_price"] = promoted ? Json(std::round(retail * 0.85 / 100.0) * 100.0) : Json(nullptr);
            Json promos = Json::array();
            if (promoted) {
                Json promo = Json::object();
                promo["id"] = "promo-autumn";
                promo["external_id"] = "17";
                promo["name"] = "Осенняя скидка 15%";
                promo["discount_value"] = 15;
                promo["discount_type"] = "PERCENT";
                // A promotion is written into each shop's own price row and names just that shop.
                promo["shop_ids"] = Json::array({shop["id"]});
                promos.push_back(promo);
            }
            sp["promos"] = promos;
            shopPrices.push_back(sp);
        }
        p["shop_measurement_values"] = stocks;
        p["shop_prices"] = shopPrices;
        p["prices"] = nullptr;
        p["product_type_id"] = kit ? kProductTypeKit : kProductTypeProduct;
        p["created_at"] = "2024-01-15 10:00:00";
        p["updated_at"] = "2024-01-15 10:00:00";
        p["is_marked"] = marked;
        p["brand_id"] = brand["id"];
        p["brand_name"] = brand["name"];
        p["product_attributes"] = Json::array();
        p["base_name"] = s(name);
        p["stocktaking_is_added"] = false;
        p["variation_id"] = nullptr;
        p["is_archived"] = false;
        p["free_price"] = false;
        p["min_price"] = nullptr;
        p["max_price"] = nullptr;
        p["archived_at"] = nullptr;
        p["archived_by"] = nullptr;
        p["deleted"] = false;
        p["suppliers"] = Json::array();
        p["product_supplier_stock"] = Json::array();
        Json set = Json::array();
        // The kit is made of the first two products, which are in the list by the time i reaches
        // 42. A catalogue of 42 products or fewer has no kit, and other products keep an empty
        // set.
        if (kit && products.size() >= 2) {
            for (int k = 0; k < 2; ++k) {
                Json part = Json::object();
                part["product_id"] = products[k]["id"];
                part["name"] = products[k]["name"];
                part["measurement_value"] = 1;
                set.push_back(part);
            }
        }
        p["set_products"] = set;
        p["images"] = Json::array();
        p["is_scalable"] = weighed;
        // The scale code follows the product's position, so i = 7 gives 10007.
        p["scale_code"] = weighed ? Json(10000 + i) : Json(nullptr);
        // The counter moves only for weighed products, so their numbers follow one another without
        // gaps.
        p["scale_plu"] = weighed ? Json(++pluCounter) : Json(nullptr);
        // Must come before the push: the size at this point is the position the product is about
        // to take. Order lines find their product through this entry.
        productIndex.insert(id, products.size());
        products.push_back(std::move(p));
    }
    // The grocery screen's favourites: eight plain products and the first category.
    int position = 0;
    // Captures by reference, so each call moves the shared position on. The same variable ends the
    // loop below, and the position numbers start at 1.
    const auto favourite = [&](const char* type, const Json& entity) {
        Json b = Json::object();
        b["id"] = s(makeId("bookmark"));
        b["company_id"] = s(companyId);
        b["entity_type"] = type;
        b["entity_id"] = entity["id"];
        b["entity_info"] = {{"name", entity["name"]}, {"image", nullptr}};
        b["position"] = ++position;
        b["updated_at"] = s(nowText());
        bookmarks.push_back(std::move(b));
    };
    // Ends after eight favourites or at the end of a small catalogue, whichever comes first.
    for (qsizetype i = 0; i < products.size() && position < 8; ++i) {
        // Passes over the kit by its type and marked products by their flag.
        if (products[i].value("product_type_id", std::string()) == std::string(kProductTypeProduct) &&
            !products[i].value("is_marked", false)) {
            favourite("product", products[i]);
        }
    }
    // Takes the next free position, 9 after eight products. Without categories there is no record
    // to refer to, so nothing is added.
    if (!categories.isEmpty()) favourite("category", categories.front());
}

// Turns the paths given out while seeding into full addresses. It changes the records present when
// it is called, so it has to run after they are seeded and once the server's address is known.
void DemoStore::publishFilesAt(const QString& origin) {
    const std::string prefix = "/files/";
    for (auto& p : products) {
        const auto it = p.find("main_image_url");
        // Most seeded products have null here, and get<std::string>() would throw on it.
        if (it == p.end() || !it->is_string()) continue;
        const std::string path = it->get<std::string>();
        // The path begins with a slash, so the origin must come without one at its end. An address
        // that already has an origin no longer starts with the prefix and stays as it is, so a
        // second call does not put another in front.
        if (path.starts_with(prefix)) *it = s(origin) + path;
    }
    // Users' photos follow the same rule, but are found in the user's record under their own key.
    for (auto& u : users) {
        const auto it = u.record.find("image_url");
        if (it == u.record.end() || !it->is_string()) continue;
        const std::string path = it->get<std::string>();
        if (path.starts_with(prefix)) *it = s(origin) + path;
    }
}

}  // namespace tovix::demo
