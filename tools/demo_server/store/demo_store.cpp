/*
 * Keeps the demo company's data in memory and settles the figures that depend on each other. The
 * constructor seeds everything once; after that the public collections are read and changed in
 * place, and records find one another by text id through plain scans. Money from orders and
 * repayments passes through one routine into the balances of a cash box's shift, while debts, shop
 * prices and invoices are recomputed from the records they depend on. Currency lookups fall back
 * to fixed codes, and a rate of 0 means that no conversion is known.
 */
#include "store/demo_store.h"

#include "server/http_types.h"

#include "core/database_sqlite/models/payment_takings.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tovix::demo {

// rng_ is seeded in the initializer list, so the generator is ready before seed() runs in the
// body.
DemoStore::DemoStore(SeedOptions options) : rng_(options.seed) {
    seed(options);
}

// Numbers run separately for each kind, so an extra id of one kind shifts the later ids of that
// kind and leaves the other kinds alone. The call order within a kind is therefore part of what
// keeps ids stable.
QString DemoStore::makeId(const char* kind) {
    const int n = ++idCounters_[QString::fromLatin1(kind)];
    // A UUID-shaped text from the kind and its running number: stable across runs.
    const QByteArray h =
        QCryptographicHash::hash(QByteArray(kind) + '#' + QByteArray::number(n), QCryptographicHash::Sha1).toHex();
    // The fixed 4 and 8 take the places of hash digits 12 and 16, which are skipped, so the text
    // has the 8-4-4-4-12 shape.
    return QString::fromLatin1(h.mid(0, 8) + '-' + h.mid(8, 4) + "-4" + h.mid(13, 3) + "-8" + h.mid(17, 3) + '-' +
                               h.mid(20, 12));
}

// `shifts` holds one shift per cash box, so the order's history id must match it: an order from an
// earlier shift leaves the present balances alone. The open or closed state isn't tested, so a
// closed shift still follows its orders until another replaces it.
void DemoStore::moveShiftBalances(const Json& order, double sign) {
    const Json detail = order.value("order_detail", Json::object());
    auto shift = shifts.find(textOf(detail, "cashbox_id"));
    const QString historyId = textOf(detail, "cashbox_history_id");
    if (shift == shifts.end() || historyId.isEmpty() || shift->historyId != historyId) return;
    // The order types come in either case.
    const QString type = textOf(order, "order_type").toUpper();
    // The sign is applied outside takings::of, so a call with -1 on the same order copy undoes the
    // call with 1. To replace an order, take back the old copy before adding the new one.
    for (const auto& p : detail.value("order_payments", Json::array())) {
        const double amount = sign * takings::of(type, numberOf(p, "paid_amount"), numberOf(p, "returned_amount"));
        addToShiftBalance(*shift, textOf(p, "company_payment_type_id"), amount);
    }
}

void DemoStore::addToShiftBalance(DemoShift& shift, const QString& companyPaymentTypeId, double amount) {
    const Json* type = nullptr;
    for (const auto& t : paymentTypes) {
        if (textOf(t, "id") == companyPaymentTypeId) type = &t;
    }
    // Both returns come before the balance search, so a debt or a zero amount never creates a
    // balance entry.
    if (type && textOf(type->value("payment_type", Json::object()), "id") == QLatin1String("debt")) return;
    if (amount == 0) return;
    // Takings are in the retail currency, on the opening amount's entry (also one opened
    // without a currency).
    const QString code = textOf(currencies.value("retail_currency", Json::object()), "code");
    const std::string currency = code.isEmpty() ? std::string("UZS") : code.toStdString();
    Json* balance = nullptr;
    // The first entry wins that has this currency or no currency at all.
    for (auto& b : shift.balances) {
        const QString id = textOf(b, "currency_id");
        if (!balance && (id.isEmpty() || id.toStdString() == currency)) balance = &b;
    }
    if (!balance) {
        shift.balances.push_back({{"currency_id", currency}, {"currency_name", currency}, {"cash_amount", 0}, {"cashless_amount", 0}, {"frozen_amount", 0}, {"frozen_cash_amount", 0}, {"frozen_cashless_amount", 0}});
        // The pointer is taken after push_back, since growing the array can move its elements.
        balance = &shift.balances.back();
    }
    // A payment type that is unknown, or whose flag is missing or not a boolean, counts as
    // cashless. The default iterator is never compared, because `type` is tested first.
    const auto flag = type ? type->find("is_cash_payment_type") : Json::const_iterator();
    const bool cash = type && flag != type->end() && flag->is_boolean() && flag->get<bool>();
    const char* key = cash ? "cash_amount" : "cashless_amount";
    (*balance)[key] = numberOf(*balance, key) + amount;
}

// The device's shift takes precedence over the user's current cash box. A box whose shift is
// closed or absent gives an empty text.
QString DemoStore::sellingCashBoxOf(qint64 deviceNumber, const QString& userId) const {
    for (auto it = shifts.constBegin(); it != shifts.constEnd(); ++it) {
        // A joined device without an id reads as 0 below, so numbers of 0 or less must not take
        // part in the match.
        if (it->actionType != QLatin1String("open") || deviceNumber <= 0) continue;
        for (const auto& d : it->devices) {
            if (d.value("device_id", Json(0)) == Json(deviceNumber)) return it.key();
        }
    }
    const DemoUser* user = userById(userId);
    const QString box = user ? textOf(user->record, "current_cashbox_id") : QString();
    const auto shift = shifts.constFind(box);
    return shift != shifts.constEnd() && shift->actionType == QLatin1String("open") ? box : QString();
}

// Unlike moveShiftBalances, this has no history id to compare, so it asks for an open shift and
// otherwise does nothing. The payments then go through addToShiftBalance, with the same rules for
// debt and zero amounts.
void DemoStore::moveShiftBalancesOfRepayment(const QString& cashBoxId, const Json& payments) {
    auto shift = shifts.find(cashBoxId);
    if (shift == shifts.end() || shift->actionType != QLatin1String("open")) return;
    for (const auto& p : payments) addToShiftBalance(*shift, textOf(p, "company_payment_type_id"), takings::of(QString(), numberOf(p, "amount"), 0));
}

QString DemoStore::retailCurrencyCode() const {
    const QString code = textOf(currencies.value("retail_currency", Json::object()), "code");
    return code.isEmpty() ? QStringLiteral("UZS") : code;
}

QString DemoStore::supplyCurrencyCode() const {
    const Json list = currencies.value("supply_currencies", Json::array());
    const QString code = list.is_array() && !list.empty() ? textOf(list[0], "code") : QString();
    return code.isEmpty() ? QStringLiteral("USD") : code;
}

// The first row with a positive rate that names the pair in either direction decides. With a USD
// to UZS row of 12650, USD to UZS gives 12650 and UZS to USD gives 1/12650.
double DemoStore::rateOf(const QString& from, const QString& to) const {
    if (from == to) return 1;
    for (const auto& r : currencies.value("currency_rates", Json::array())) {
        const double rate = numberOf(r, "rate");
        // Skipping these rows also keeps the division below from dividing by zero.
        if (rate <= 0) continue;
        if (textOf(r, "source_currency") == from && textOf(r, "target_currency") == to) return rate;
        if (textOf(r, "source_currency") == to && textOf(r, "target_currency") == from) return 1 / rate;
    }
    return 0;
}

// Changes the row in place and can be repeated after a price change: the derived fields are
// overwritten, not added to.
void DemoStore::settleShopPrice(Json& row) const {
    // Tells a price that is missing or not a number from a real 0: the first becomes null in the
    // foreign figures, the second stays 0.
    const auto given = [&row](const char* key) -> std::optional<double> {
        const auto it = row.find(key);
        return it != row.end() && it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
    };
    const QString retailCurrency = textOf(row, "retail_currency").isEmpty() ? retailCurrencyCode() : textOf(row, "retail_currency");
    // A supply price without a currency is taken to be in the row's retail currency.
    const QString supplyCurrency = textOf(row, "supply_currency").isEmpty() ? retailCurrency : textOf(row, "supply_currency");
    const auto supply = given("supply_price"), retail = given("retail_price"), wholesale = given("wholesale_price");
    if (supply) {
        row["min_supply_price"] = *supply;
        row["max_supply_price"] = *supply;
    }
    // The figures in the company's supply currency, rounded to its cents.
    const QString foreign = supplyCurrencyCode();
    const double fromSupply = rateOf(supplyCurrency, foreign), fromRetail = rateOf(retailCurrency, foreign);
    // Without both rates, or when the supply currency is the company's retail currency,
    // `currency_prices` stays as it was. At 12650, a retail price of 100000 UZS becomes 7.91 USD.
    if (foreign != retailCurrencyCode() && fromSupply > 0 && fromRetail > 0) {
        const auto cents = [](std::optional<double> v, double rate) { return v ? Json(std::round(*v * rate * 100.0) / 100.0) : Json(nullptr); };
        Json figures = {{"currency", foreign.toStdString()}, {"retail_price", cents(retail, fromRetail)}, {"supply_price", cents(supply, fromSupply)}, {"min_supply_price", cents(supply, fromSupply)}, {"max_supply_price", cents(supply, fromSupply)}, {"wholesale_price", cents(wholesale, fromRetail)}, {"min_price", nullptr}, {"max_price", nullptr}};
        Json list = Json::array();
        // Dropping the old entry for this currency before inserting the new one first avoids
        // duplicates; entries in other currencies keep their order.
        for (const auto& cp : row.value("currency_prices", Json::array())) {
            if (textOf(cp, "currency") != foreign) list.push_back(cp);
        }
        list.insert(list.begin(), figures);
        row["currency_prices"] = list;
    }
    // A percentage promotion takes its share off the retail price as it is now.
    double off = 0;
    for (const auto& promo : row.value("promos", Json::array())) {
        if (textOf(promo, "discount_type") == QLatin1String("PERCENT")) off = std::max(off, numberOf(promo, "discount_value"));
    }
    // The largest percentage counts, and the result is rounded to whole hundreds: 12990 less 15%
    // is 11041.5, stored as 11000. An empty promotion list clears the price, while promotions
    // without a usable percentage leave it unchanged.
    if (off > 0 && retail) row["promo_price"] = std::round(*retail * (1 - off / 100.0) / 100.0) * 100.0;
    else if (row.value("promos", Json::array()).empty()) row["promo_price"] = nullptr;
}

int DemoStore::eposLogCountOf(const QString& orderId) const {
    return int(std::count_if(eposLogs.begin(), eposLogs.end(), [&orderId](const Json& log) {
        const auto id = log.find("order_id");
        return id != log.end() && id->is_string() && QString::fromStdString(id->get<std::string>()) == orderId;
    }));
}

// Uses the same match as eposLogCountOf, so the list's length equals that count.
Json DemoStore::eposLogsOf(const QString& orderId) const {
    Json out = Json::array();
    for (const auto& log : eposLogs) {
        const auto id = log.find("order_id");
        if (id == log.end() || !id->is_string() || QString::fromStdString(id->get<std::string>()) != orderId) continue;
        Json entry = Json::object();
        // Every key of a read's log, each a text or null.
        for (const char* key : {"id", "session_id", "company_id", "shop_id", "order_id", "cheque_id", "terminal_id", "receipt_seq", "shift_id",
                                "qr_code", "fiscal_sign", "user_id", "created_at", "deleted_at", "created_at_epos"}) {
            const auto v = log.find(key);
            if (v == log.end() || v->is_null()) entry[key] = nullptr;
            else if (v->is_string()) entry[key] = *v;
            else entry[key] = v->dump();
        }
        out.push_back(std::move(entry));
    }
    return out;
}

QString DemoStore::nowText() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime DemoStore::shopNow() const {
    const auto zone = company.find("time_zone_gmt");
    const QString gmt = zone != company.end() && zone->is_string() ? QString::fromStdString(zone->get<std::string>()) : QString();
    int offset = 0;
    // Reads the sign, hours and minutes by position: "+05:00" gives 18000 seconds and "-03:30"
    // gives -12600. A missing or shorter text leaves the clock at UTC.
    if (gmt.size() >= 6) offset = (gmt.mid(1, 2).toInt() * 3600 + gmt.mid(4, 2).toInt() * 60) * (gmt.startsWith(QLatin1Char('-')) ? -1 : 1);
    return QDateTime::currentDateTimeUtc().toOffsetFromUtc(offset);
}

QString DemoStore::shopTimeText(const QDateTime& instant) const {
    return instant.toOffsetFromUtc(shopNow().offsetFromUtc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DemoStore::utcIsoNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Punctuation and spaces are dropped from the input, so "+998 90 123-45-67" finds "998901234567".
// Stored phones are compared as they are and must be bare digits.
const DemoUser* DemoStore::userByPhone(const QString& phone) const {
    QString digits;
    for (QChar c : phone) {
        if (c.isDigit()) digits.append(c);
    }
    for (const auto& u : users) {
        if (u.phone == digits) return &u;
    }
    return nullptr;
}

const DemoUser* DemoStore::userById(const QString& id) const {
    for (const auto& u : users) {
        if (u.id == id) return &u;
    }
    return nullptr;
}

// The pointer leads into `users` itself, so changes through it reach the store; don't keep it
// across additions to or removals from the list.
DemoUser* DemoStore::userById(const QString& id) {
    for (auto& u : users) {
        if (u.id == id) return &u;
    }
    return nullptr;
}

namespace {

// Answers all four keys whatever the record holds, with null for what is unknown.
Json namedPerson(const Json& id, const Json* record) {
    Json person = {{"id", id}, {"name", nullptr}, {"first_name", nullptr}, {"last_name", nullptr}};
    if (!record) return person;
    QStringList parts;
    for (const char* key : {"first_name", "last_name"}) {
        const auto it = record->find(key);
        if (it == record->end() || !it->is_string()) continue;
        person[key] = *it;
        parts.push_back(QString::fromStdString(it->get<std::string>()));
    }
    // Trimming removes the space left by an empty part: "" and "Ali" give "Ali".
    const QString name = parts.join(QLatin1Char(' ')).trimmed();
    if (!name.isEmpty()) person["name"] = name.toStdString();
    return person;
}

}  // namespace

Json DemoStore::debtCustomerOf(const Json& customerId) const {
    for (const auto& c : customers) {
        if (c.value("id", Json()) == customerId) return namedPerson(customerId, &c);
    }
    return namedPerson(customerId, nullptr);
}

Json DemoStore::debtSellerOf(const Json& userId) const {
    const DemoUser* user = userId.is_string() ? userById(QString::fromStdString(userId.get<std::string>())) : nullptr;
    return namedPerson(userId, user ? &user->record : nullptr);
}

Json DemoStore::companyPaymentTypeOf(const Json& companyPaymentTypeId) const {
    Json type = {{"id", companyPaymentTypeId}, {"name", nullptr}, {"payment_type_id", nullptr}};
    for (const auto& t : paymentTypes) {
        // A null id is refused first, because a payment type without an id also reads as null and
        // would match it.
        if (companyPaymentTypeId.is_null() || t.value("id", Json()) != companyPaymentTypeId) continue;
        type["name"] = t.value("name", Json());
        const auto global = t.find("payment_type");
        if (global != t.end() && global->is_object()) type["payment_type_id"] = global->value("id", Json());
    }
    return type;
}

// Rebuilds the amounts from all debts, so it can be called again after any change to debts or
// payments.
void DemoStore::settleCustomerDebtAmounts() {
    QHash<QString, double> left;
    for (const auto& d : debts) {
        const auto customer = d.find("customer");
        if (customer == d.end() || !customer->is_object()) continue;
        // Clamped per debt, so an overpaid one doesn't reduce another: 100 with 120 paid and 50
        // with nothing paid leave 50.
        left[textOf(*customer, "id")] += std::max(0.0, numberOf(d, "amount") - numberOf(d, "paid_amount"));
    }
    // Customers without debts get 0, which clears an amount left from before.
    for (auto& c : customers) c["debt_amount"] = left.value(textOf(c, "id"), 0.0);
}

// Unpaid invoices of any status become "revert", but the answer counts drafts alone, so a second
// call returns 0.
int DemoStore::withdrawInvoicesOf(const QString& orderId) {
    int open = 0;
    for (auto& invoice : invoices) {
        if (textOf(invoice, "order_id") != orderId || textOf(invoice, "status") == QLatin1String("success")) continue;
        if (textOf(invoice, "status") == QLatin1String("draft")) ++open;
        invoice["status"] = "revert";
        invoice["withdrawn"] = true;
    }
    return open;
}

Json DemoStore::counts() const {
    Json c = Json::object();
    c["users"] = users.size();
    c["shops"] = shops.size();
    c["cash_boxes"] = cashBoxes.size();
    c["payment_types"] = paymentTypes.size();
    c["products"] = products.size();
    c["categories"] = categories.size();
    c["brands"] = brands.size();
    c["suppliers"] = suppliers.size();
    c["customers"] = customers.size();
    c["debts"] = debts.size();
    c["orders"] = orders.size();
    c["uploaded_orders"] = uploadedOrders.size();
    c["uploaded_customers"] = uploadedCustomers.size();
    c["uploaded_products"] = uploadedProducts.size();
    c["goods_receipts"] = goodsReceipts.size();
    c["epos_logs"] = eposLogs.size();
    c["fiscal_transactions"] = fiscalTransactions.size();
    // The invoices a customer can still pay.
    c["invoices"] = std::count_if(invoices.begin(), invoices.end(), [](const Json& i) { return textOf(i, "status") == QLatin1String("draft"); });
    c["bookmarks"] = bookmarks.size();
    c["files"] = files.size();
    return c;
}

// The steps share rng_ and the id counters, so moving one can change the data of those after it.
// The history comes last because its size depends on how many orders already exist.
void DemoStore::seed(const SeedOptions& options) {
    seedCompany();
    seedStaff();
    seedCatalogue(options.products);
    seedCustomers(options.customers);
    seedOrders();
    // `orders` in all, the first ones' return among them: the count the cache then announces.
    seedOrderHistory(options.orders - int(orders.size()));
}

// Expects exactly twelve digits. Weights alternate 1 and 3 from the left: "478000000000" sums to 4
// + 21 + 8 = 33, so the check digit is 7.
QString ean13(const QString& twelve) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const int d = twelve.at(i).digitValue();
        sum += (i % 2 == 0) ? d : 3 * d;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return twelve + QString::number((10 - sum % 10) % 10);
}

}  // namespace tovix::demo
