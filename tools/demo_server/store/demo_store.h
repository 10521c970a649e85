#pragma once

// The in-memory store of the demo company. Seeded once at start from a seed, so the same seed
// always gives the same ids, names, barcodes and amounts. Collections hold the JSON form the
// service answers with; uploads land in the same collections, so a later read shows them.

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <random>
#include <string>
#include <vector>

namespace tovix::demo {

using Json = nlohmann::ordered_json;

struct DemoUser {
    QString id;
    QString phone;     // digits with the country code, "998901234567"
    QString password;  // kept for the sign-in check only; never answered
    QString role;      // "Админ", "Кассир", ...
    Json record;       // the users area's full user, without the password
    Json sections;     // the permission tree
};

// One cash box's open shift and the devices joined to it.
struct DemoShift {
    QString historyId;
    QString actionType;  // "open" or "close"
    QString userId;
    QString createdAt;
    Json balances = Json::array();
    Json devices = Json::array();
};

struct SeedOptions {
    quint32 seed = 20240601;
    int products = 2000;
    int customers = 40;
    int orders = 44;  // orders in the history, returns among them; at least the ten sales and the return the returns and debts start from
};

class DemoStore {
public:
    explicit DemoStore(SeedOptions options = {});

    // Deterministic ids: the same kind and number always give the same UUID-shaped text.
    QString makeId(const char* kind);
    // "yyyy-MM-dd HH:mm:ss" of the store's clock in UTC, as the service stamps its records and
    // compares them with the clients' UTC cursors (real time; the seed fixes the data only).
    static QString nowText();
    static QString utcIsoNow();
    // An instant as "yyyy-MM-dd HH:mm:ss" on the company's clock (its "time_zone_gmt", "+05:00").
    QString shopTimeText(const QDateTime& instant) const;
    // Now on the company's clock: what a till in the shop's zone reads, and its calendar day.
    QDateTime shopNow() const;

    const DemoUser* userByPhone(const QString& phone) const;
    const DemoUser* userById(const QString& id) const;
    DemoUser* userById(const QString& id);

    // Company and reference data.
    QString companyId;
    QString companyName = QStringLiteral("demo");
    QString subdomain = QStringLiteral("demo");
    Json company;
    Json currencies;
    QList<DemoUser> users;
    QList<Json> shops;
    QList<Json> cashBoxes;
    QList<Json> paymentTypes;
    QList<Json> cheques;
    Json loyaltyProgram;
    QList<Json> applications;
    QList<Json> priceTags;
    QList<Json> bookmarks;

    // Catalogue.
    QList<Json> categories;
    QList<Json> brands;
    QList<Json> units;
    QList<Json> suppliers;
    QList<Json> characteristics;
    QList<Json> products;
    QHash<QString, qsizetype> productIndex;  // id to position in products
    // Positions of products in change-time order (ties in store order), for the paged product
    // search: built once and reused while nothing changed, so a page costs a binary search
    // and a copy of its own rows instead of a sort of the whole catalogue.
    struct ProductOrder {
        quint64 revision = ~quint64(0);
        qsizetype size = -1;
        QList<qsizetype> positions;
        std::vector<std::string> changedAt;  // updated_at of positions[i]
    };
    ProductOrder productOrder;
    int pluCounter = 1000;
    // The product settings' discount limit, which the payment precheck enforces too.
    bool discountLimitEnabled = true;
    double productDiscountLimit = 20.0;

    // People and money.
    QList<Json> customers;
    QList<Json> debts;
    // A debt record's people as the service names them: the customer ("id", "name", "first_name",
    // "last_name") and the seller who gave the debt (the same keys); the name is the first and
    // last name, and an unknown id keeps its id alone.
    Json debtCustomerOf(const Json& customerId) const;
    Json debtSellerOf(const Json& userId) const;
    // The next debt's public number, "1001" on.
    QString nextDebtNumber() { return QString::number(++debtNumber); }
    int debtNumber = 1000;
    // A repayment's public number, "1" on.
    QString nextRepaymentNumber() { return QString::number(++repaymentNumber); }
    int repaymentNumber = 0;
    // A company payment type as the service names it in a payment or a repayment part ("id",
    // "name", "payment_type_id") from its id; an unknown id keeps its id alone.
    Json companyPaymentTypeOf(const Json& companyPaymentTypeId) const;
    // Each customer's "debt_amount" as what is left of their debts, so the customer list and the
    // debts agree.
    void settleCustomerDebtAmounts();

    // Orders: the server's view of each order, and every upload as it arrived.
    QList<Json> orders;
    QList<Json> uploadedOrders;
    // Every order upload that reached the service, by order id, kept or refused: shows a test
    // how often a client sent the same order.
    QHash<QString, int> orderUploadCounts;
    // The same for the back-office writes, by kind ("customers", "debt_payments",
    // "goods_receipts", "products", "order_edits") and id: a customer's, the paid debt's, a
    // receipt line's (its import item id), a created product's, the edited order's.
    QHash<QString, QHash<QString, int>> uploadCounts;
    void countUpload(const char* kind, const QString& id) {
        if (!id.isEmpty()) uploadCounts[QLatin1String(kind)][id] += 1;
    }
    // Receipt lines whose stock the service has taken, by import item id: a receipt sent again
    // is skipped line by line instead of received twice.
    QHash<QString, int> receivedImportItems;
    QList<Json> uploadedCustomers;
    QList<Json> uploadedProducts;
    QList<Json> goodsReceipts;
    QList<Json> eposLogs;
    // The fiscal logs the till sent for an order: its "epos_log_qty" as the service counts them,
    // whether the log came before the order was kept or after.
    int eposLogCountOf(const QString& orderId) const;
    // The order's fiscal logs as an order read answers them, in the order they were posted.
    Json eposLogsOf(const QString& orderId) const;
    QList<Json> fiscalTransactions;
    // Every invoice made, with its status: a withdrawn one stays listed as "revert" with
    // "withdrawn" true.
    QList<Json> invoices;
    // The order's invoices not paid yet can no longer be paid; answers how many were open.
    int withdrawInvoicesOf(const QString& orderId);
    QHash<QString, Json> payServiceShops;  // shop id to its saved payment-service settings
    // The payment service's behaviour: an invoice reaches `tovixPayFinalStatus` ("success",
    // "error", "revert") at its Nth status read (0: only a scanned code pays it); with
    // `tovixPayShopUnknown` the provider does not know any shop and no invoice is created.
    int tovixPayPaidAfterPolls = 0;
    QString tovixPayFinalStatus = QStringLiteral("success");
    bool tovixPayShopUnknown = false;
    QHash<QString, int> invoiceReads;  // invoice id to its status reads so far
    QList<Json> files;
    // Uploaded files by the name the service gave them: content and content type, served back
    // under "/files/".
    struct StoredFile {
        QByteArray content;
        QByteArray contentType;
    };
    QHash<QString, StoredFile> fileContents;
    // A refusal of product creates with this error code ("135", "152"), for the next
    // refuseProductCreates requests' create lines; none by default.
    QString refuseProductCreateCode;
    int refuseProductCreates = 0;
    // The server's product those refusals name ({"name", "sku", "barcode"}), none when null.
    Json refuseProductCreateExisting;
    // The next debtEditAnswers debt edits answer on the websocket after this delay, or never
    // when it is negative; the edit itself is kept either way.
    int debtEditAnswers = 0;
    int debtEditAnswerDelayMs = -1;

    QHash<QString, DemoShift> shifts;  // cash box id to its last shift
    // A paid order moves the balances of the shift it was sold in (`sign` 1), or takes its move
    // back (-1, a deletion or the copy an upload replaces): cash or cashless by the payment
    // type, paid less the change, a return's refund counted out; a debt moves nothing.
    void moveShiftBalances(const Json& order, double sign);
    // The cash box whose open shift a caller takes money in: the one its device joined, else the
    // user's current cash box while its shift is open; empty when neither.
    QString sellingCashBoxOf(qint64 deviceNumber, const QString& userId) const;
    // A debt repayment taken at a cash box moves its open shift by the repayment's payment types
    // (`payments`: "company_payment_type_id" and "amount" each), as a sale's payments do.
    void moveShiftBalancesOfRepayment(const QString& cashBoxId, const Json& payments);

    // The company's retail currency and its first supply currency.
    QString retailCurrencyCode() const;
    QString supplyCurrencyCode() const;
    // Units of `to` for one unit of `from` at the company's rates (either way round); 0 unknown.
    double rateOf(const QString& from, const QString& to) const;
    // A shop's prices as the service keeps them once set: the supply price stays in the currency
    // it names, its range is that price, the figures in the company's supply currency follow at
    // its rate, and a promotion's price follows the retail price.
    void settleShopPrice(Json& row) const;
    // Every shift opened in this run, by its history id, to the number the service's orders name
    // it by ("shift_id" is an integer there, the history id a text).
    QHash<QString, qint64> shiftNumbers;
    int deviceCounter = 0;
    QHash<QString, qint64> deviceNumbers;  // device guid to the number the service gave it
    int fiscalReceiptSeq = 0;

    Json counts() const;
    // Product photos are seeded as "/files/..." paths; once the server knows its port they
    // become full addresses, since the client loads images only over http(s).
    void publishFilesAt(const QString& origin);

    // Bumped before every request that may change data; code that edits the store directly
    // (tests) bumps it too, so derived indexes such as productOrder know to rebuild.
    quint64 revision = 0;

private:
    // Cash or cashless by the company payment type; a debt moves nothing.
    void addToShiftBalance(DemoShift& shift, const QString& companyPaymentTypeId, double amount);
    void seed(const SeedOptions& options);
    void seedCompany();
    void seedStaff();
    void seedCatalogue(int productCount);
    void seedCustomers(int count);
    void seedOrders();
    void seedOrderHistory(int count);

    std::mt19937 rng_;
    QHash<QString, int> idCounters_;
};

// UZS for one US dollar: the company's currency rate and its products' dollar prices.
inline constexpr double kDemoUsdRate = 12650;

// EAN-13 with its check digit, from the first twelve digits.
QString ean13(const QString& twelveDigits);

}  // namespace tovix::demo
