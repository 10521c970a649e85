#pragma once

// Fakes of everything the sale controller reads and writes: an in-memory open order with the
// cart rules the controller relies on (one line per product, the new quantity replaces the old,
// 0 removes), catalogue lookups over that order, pushable reference streams and discount
// limits. Every call is recorded; optional delays make overlapping events interleave.

#include "core/async/async.h"
#include "core/network/error/error_model.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/sale/data/datasources/sale_db_client.h"
#include "features/session_fixtures.h"

namespace tovix::sale::test {

using namespace std::chrono_literals;

inline SaleProductEntity product(const QString& id, double retail, double stock = 10, std::optional<qint64> plu = {}) {
    SaleProductEntity p;
    p.id = id;
    p.name = QStringLiteral("Product ") + id;
    p.retailPrice = retail;
    p.totalActiveMeasurementValue = stock;
    p.scalePlu = plu;
    p.isMarked = false;
    return p;
}

struct AddCall {
    QString productId;
    double quantity = 0;
    std::optional<double> price;
    QString sellerId;
    bool freePrice = false;
    bool wholesale = false;
    QStringList codes;
};

struct DiscountCall {
    QString unit;
    double value = 0;
    bool active = false;       // receipt discounts
    bool userEntered = false;  // receipt discounts
    QString productId;         // line discounts
};

class FakeSaleRepository : public SaleRepository {
public:
    SaleOrderEntity stored;  // the open order as the store holds it
    QHash<QString, SaleProductEntity> catalogue;
    QHash<QString, double> stock;  // a quantity above it is refused
    std::chrono::milliseconds delay{0};
    QList<AddCall> adds;
    QList<DiscountCall> lineDiscounts;
    QList<DiscountCall> receiptDiscounts;
    QList<std::pair<QString, QString>> sellerMoves;  // (old, new)
    QStringList parked;
    bool orderFound = true;
    std::exception_ptr failNext;  // thrown by the next call that writes
    double returnedDebt = 0;
    ReturnOrderResult returnAnswer;
    ReturnItemsResult putReturnAnswer;
    int clearTotalDiscountCalls = 0;

    QCoro::Task<void> pause() {
        if (delay.count() > 0) co_await async::delay(delay);
    }
    void maybeFail() {
        if (failNext) std::rethrow_exception(std::exchange(failNext, nullptr));
    }
    SaleOrderEntity answer() const {
        auto copy = stored;
        double total = 0;
        for (const auto& [k, line] : stored.items) total += line.totalPrice.value_or(0).toDouble();
        copy.totalPrice = total;
        return copy;
    }

    QCoro::Task<SaleOrderEntity> createOrder(QString, QString, QString) override {
        co_await pause();
        maybeFail();
        stored = SaleOrderEntity{};
        stored.orderId = QStringLiteral("o1");
        stored.orderNumber = QStringLiteral("A-1");
        stored.orderType = QStringLiteral("SALE");
        auto copy = stored;
        co_return copy;
    }
    QCoro::Task<bool> orderExists(QString orderId) override {
        co_await pause();
        co_return orderFound&& stored.orderId == orderId;
    }
    QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity, QString, QString, std::optional<QString>, QList<SaleOrderItemEntity>, QString,
                                             std::optional<QString>) override {
        co_return answer();
    }
    QCoro::Task<SaleOrderEntity> addItem(bool allowNegativeBalance, QStringList codes, double quantity, QString, std::optional<double> price,
                                         AvailableQuantities, QString productId, QString sellerId, bool freePrice, bool wholesale) override {
        co_await pause();
        maybeFail();
        adds.append(AddCall{productId, quantity, price, sellerId, freePrice, wholesale, codes});
        if (!allowNegativeBalance && stock.contains(productId) && quantity > stock.value(productId)) {
            throw NotEnoughProduct(QString::number(stock.value(productId)));
        }
        if (quantity <= 0) {
            stored.items.remove(productId);
        } else {
            SaleOrderItemEntity line = stored.items.find(productId) ? *stored.items.find(productId) : SaleOrderItemEntity{};
            line.productId = productId;
            line.measurementValue = quantity;
            const double unit = price.value_or(catalogue.value(productId).retailPrice.value_or(0));
            line.price = unit;
            line.totalPrice = unit * quantity;
            line.freePrice = freePrice;
            line.product = catalogue.value(productId);
            line.seller = SaleSellerEntity{sellerId, {}, {}, {}};
            if (!codes.isEmpty()) line.markingCodes = codes;
            else line.markingCodes.reset();
            stored.items.put(productId, line);
        }
        co_return answer();
    }
    QCoro::Task<SaleOrderEntity> clearItems(QString) override {
        co_await pause();
        maybeFail();
        stored.items = SaleItems{};
        co_return answer();
    }
    QCoro::Task<void> createPostpone(std::optional<QString> comment, QString orderId, QString) override {
        co_await pause();
        maybeFail();
        parked << orderId + QLatin1Char('|') + comment.value_or(QString());
    }
    QCoro::Task<SaleOrderEntity> setDiscount(QString unit, double value, QString, AvailableQuantities, QString productId) override {
        co_await pause();
        maybeFail();
        lineDiscounts.append(DiscountCall{unit, value, false, false, productId});
        co_return answer();
    }
    QCoro::Task<SaleOrderEntity> setTotalDiscount(QString unit, double value, bool active, QString, AvailableQuantities, bool userEntered) override {
        co_await pause();
        maybeFail();
        receiptDiscounts.append(DiscountCall{unit, value, active, userEntered, {}});
        co_return answer();
    }
    QCoro::Task<SaleOrderEntity> clearOrderTotalDiscount(QString, AvailableQuantities) override {
        ++clearTotalDiscountCalls;
        co_return answer();
    }
    QCoro::Task<SaleOrderEntity> setCustomer(QString customerId, QString, AvailableQuantities) override {
        co_await pause();
        maybeFail();
        stored.customer = CustomerEntity{};
        stored.customer->id = customerId;
        co_return answer();
    }
    QCoro::Task<SaleOrderEntity> removeCustomer(QString, AvailableQuantities) override {
        co_await pause();
        maybeFail();
        stored.customer.reset();
        co_return answer();
    }
    QCoro::Task<SaleOrderEntity> changeSeller(QString newId, QString oldId, QString, AvailableQuantities) override {
        co_await pause();
        maybeFail();
        sellerMoves.append({oldId, newId});
        co_return answer();
    }
    QCoro::Task<CustomerEntity> getCustomer(QString id) override {
        CustomerEntity c;
        if (!id.isEmpty()) {
            c.id = id;
            c.firstName = QStringLiteral("Kim");
        }
        co_return c;
    }
    QCoro::Task<SaleOrderEntity> addPromoCode(QString, AvailableQuantities) override { throw net::DbException(QStringLiteral("unimplemented")); }
    QCoro::Task<SaleOrderEntity> deletePromoCode(QString, AvailableQuantities) override { throw net::DbException(QStringLiteral("unimplemented")); }
    QCoro::Task<void> searchGiftCard() override { co_return; }
    QCoro::Task<void> removeGiftCard(qint64) override { co_return; }
    QCoro::Task<ReturnOrderResult> returnOrder(QString, QList<OrderItemEntity>, QHash<QString, QStringList>, QString, QString) override {
        co_await pause();
        maybeFail();
        auto copy = returnAnswer;
        co_return copy;
    }
    QCoro::Task<ReturnItemsResult> putReturnItem(std::optional<double>, QString, QString) override {
        co_await pause();
        maybeFail();
        auto copy = putReturnAnswer;
        co_return copy;
    }
    QCoro::Task<double> getReturnedDebtAmount(QString) override {
        const double v = returnedDebt;
        co_return v;
    }
};

// Lookups over the catalogue of FakeSaleRepository and its stored order.
class FakeLookup : public SaleLookupRepository {
public:
    explicit FakeLookup(std::shared_ptr<FakeSaleRepository> sales) : sales_(std::move(sales)) {}
    QHash<QString, QStringList> mainCodes;        // code -> product ids
    QHash<QString, QStringList> additionalCodes;  // code -> product ids
    bool scalesActive = true;
    std::chrono::milliseconds delay{0};
    int lookups = 0;

    QCoro::Task<QList<SaleProductEntity>> getByBarcode(QString code, QString) override {
        ++lookups;
        co_return products(mainCodes.value(code), false);
    }
    QCoro::Task<QList<SaleProductEntity>> getByAnyBarcode(QString code, QString) override {
        co_return products(mainCodes.value(code) + additionalCodes.value(code), false);
    }
    QCoro::Task<SaleScanResult> searchByBarcode(QString code, QString, QString) override {
        if (delay.count() > 0) co_await async::delay(delay);
        co_return scan(products(mainCodes.value(code), true));
    }
    QCoro::Task<SaleScanResult> searchByAdditionalBarcode(QString code, QString, QString) override {
        co_return scan(products(additionalCodes.value(code), true));
    }
    QCoro::Task<SaleScanResult> searchByScaleCode(QString, qint64 plu, double quantity, QString) override {
        for (const auto& p : sales_->catalogue) {
            if (p.scalePlu == plu) {
                auto hit = scan({p});
                hit.item->product.reset();
                hit.products.first().measurementValue = quantity;
                co_return hit;
            }
        }
        co_return SaleScanResult{};
    }
    QCoro::Task<ApplicationEntity> getApplication(QString id) override {
        ApplicationEntity app;
        app.id = id;
        app.isCompanyStatusActive = scalesActive;
        co_return app;
    }

private:
    QList<SaleProductEntity> products(const QStringList& ids, bool inStockOnly) const {
        QList<SaleProductEntity> out;
        for (const auto& id : ids) {
            const auto p = sales_->catalogue.value(id);
            if (inStockOnly && p.totalActiveMeasurementValue.value_or(0) <= 0) continue;
            out.append(p);
        }
        return out;
    }
    SaleScanResult scan(const QList<SaleProductEntity>& found) const {
        SaleScanResult out;
        out.products = found;
        if (found.isEmpty()) return out;
        SaleOrderItemEntity item;
        item.productId = found.first().id;
        item.measurementValue = 0;
        item.price = 0;
        item.freePrice = false;
        for (const auto& p : found) {
            if (const auto* line = sales_->stored.items.find(p.id.value_or(QString()))) {
                item.productId = line->productId;
                item.measurementValue = line->measurementValue;
                item.price = line->price;
                item.freePrice = line->freePrice;
            }
        }
        SaleProductEntity flags;
        flags.isMarked = sales_->catalogue.value(item.productId.value_or(QString())).isMarked;
        item.product = flags;
        out.item = item;
        return out;
    }
    std::shared_ptr<FakeSaleRepository> sales_;
};

// Streams keep their last callback so that a test can push values.
class FakeReference : public SaleReferenceRepository {
public:
    std::function<void(SaleCompanyEntity)> company;
    std::function<void(PermissionMap)> permissions;
    std::function<void(QList<ShopEntity>)> shops;
    std::function<void(QList<UserEntity>)> users;
    std::function<void(bool)> negativeBalance;
    UserEntity self;
    QList<CashboxEntity> boxes;
    CustomerDebtEntity debt;
    std::exception_ptr debtError;
    int userLoads = 0;
    int companySubscriptions = 0;

    template <class T>
    static Subscription keep(std::function<void(T)>& slot, std::function<void(T)> fn) {
        slot = std::move(fn);
        return Subscription([&slot] { slot = nullptr; });
    }
    Subscription listenCompany(QString, std::function<void(SaleCompanyEntity)> fn, StreamError) override {
        ++companySubscriptions;
        return keep(company, std::move(fn));
    }
    Subscription listenUserPermissions(std::function<void(PermissionMap)> fn, StreamError) override { return keep(permissions, std::move(fn)); }
    Subscription listenCheques(std::function<void(QList<ChequeEntity>)>, StreamError) override { return {}; }
    Subscription listenLoyaltyProgram(std::function<void(LoyaltyProgramEntity)>, StreamError) override { return {}; }
    Subscription watchShops(std::function<void(QList<ShopEntity>)> fn, StreamError) override { return keep(shops, std::move(fn)); }
    Subscription watchUsers(std::function<void(QList<UserEntity>)> fn, StreamError) override { return keep(users, std::move(fn)); }
    Subscription watchAllowNegativeBalance(std::function<void(bool)> fn, StreamError) override { return keep(negativeBalance, std::move(fn)); }
    Subscription watchGs1Enabled(std::function<void(bool)>, StreamError) override { return {}; }
    Subscription watchMultipleBarcodesEnabled(std::function<void(bool)>, StreamError) override { return {}; }
    Subscription watchEposEnabled(std::function<void(bool)>, StreamError) override { return {}; }
    QCoro::Task<UserEntity> getUserSelf(bool) override {
        ++userLoads;
        auto copy = self;
        co_return copy;
    }
    QCoro::Task<QList<CashboxEntity>> getCashBoxes(QStringList, std::optional<QString>) override {
        auto copy = boxes;
        co_return copy;
    }
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString) override {
        if (debtError) std::rethrow_exception(debtError);
        auto copy = debt;
        co_return copy;
    }
};

class FakeDiscountLimits : public DiscountLimitSource {
public:
    QHash<QString, DiscountPriceBasis> bases;
    std::function<void(std::optional<DiscountLimitSettings>)> push;
    QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList ids) override {
        QHash<QString, DiscountPriceBasis> out;
        for (const auto& id : ids) {
            if (bases.contains(id)) out.insert(id, bases.value(id));
        }
        co_return out;
    }
    Subscription watchSettings(std::function<void(std::optional<DiscountLimitSettings>)> fn, StreamError) override {
        push = std::move(fn);
        return Subscription([this] { push = nullptr; });
    }
};

inline DiscountLimitSettings limits(double percent, bool belowCost = false, bool freePrice = false) {
    DiscountLimitSettings s;
    s.discountLimitEnabled = true;
    s.productDiscountLimit = percent;
    s.noDiscountBelowCost = belowCost;
    s.freePriceLimit = freePrice;
    return s;
}

// A controller over the fakes, with the cashier "u1" signed in to shop "s1" and an open order.
struct SaleBlocHarness {
    tovix::test::MemorySettings settings;
    std::shared_ptr<FakeSaleRepository> sales = std::make_shared<FakeSaleRepository>();
    std::shared_ptr<FakeLookup> lookup = std::make_shared<FakeLookup>(sales);
    std::shared_ptr<FakeReference> reference = std::make_shared<FakeReference>();
    std::shared_ptr<FakeDiscountLimits> discounts = std::make_shared<FakeDiscountLimits>();
    QStringList analytics;
    bool quickCreate = false;
    std::unique_ptr<SaleBloc> bloc;

    explicit SaleBlocHarness(std::map<QString, QString> rows = {{QStringLiteral("userId"), QStringLiteral("u1")}}, bool grocery = false)
        : settings(std::move(rows)) {
        SaleBlocDeps deps;
        deps.sales = sales;
        deps.lookup = lookup;
        deps.reference = reference;
        deps.discountLimits = discounts;
        deps.storage = settings.storage;
        deps.sendAnalytics = [this](const QString& name) { analytics << name; };
        deps.quickCreateProductEnabled = [this] { return quickCreate; };
        deps.isGrocerySale = grocery;
        bloc = std::make_unique<SaleBloc>(std::move(deps));
    }
    const SaleState& state() const { return bloc->state(); }
    // Opens the order "o1" with the user in shop "s1".
    void open() {
        reference->self.id = QStringLiteral("u1");
        reference->self.currentShopId = QStringLiteral("s1");
        bloc->add(GetUserSelfEvent{false});
        bloc->add(CreateOrderEvent{QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("h1")});
        tovix::test::waitUntil([&] { return state().createOrderStatus == SubmissionStatus::success && state().user.id; });
    }
    void addProduct(const SaleProductEntity& p, QStringList mainCodes = {}) {
        sales->catalogue.insert(*p.id, p);
        for (const auto& c : mainCodes) lookup->mainCodes[c].append(*p.id);
    }
    double quantityOf(const QString& productId) const {
        const auto* line = state().order.items.find(productId);
        return line ? line->measurementValue.value_or(0).toDouble() : 0;
    }
    // Waits until the cart chain has nothing left to run.
    void settle() { tovix::test::pumpEvents(std::chrono::milliseconds(60)); }
};

}  // namespace tovix::sale::test
