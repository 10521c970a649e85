/*
 * Stands in for the goods-receipt repository so that a test controls when and how each answer
 * arrives. Watch methods hand out streams from `FakeSource` fields, into which the test pushes
 * values or errors. Writes go through `record`, which logs the call, waits for the gate, throws if
 * asked to and then returns `answer`. Because logging comes before the wait, a test can close the
 * gate, see that a call was made, act while it is pending and then let it finish.
 */
#pragma once

// A goods-receipt repository in memory: every stream is a source the test feeds, every write is
// recorded and answers what the test set, optionally only once a gate opens.

#include "features/product_import/domain/repositories/product_import_repository.h"

#include <QCoroTimer>

#include <memory>

namespace tovix::test {

using namespace product_import;  // NOLINT: test helpers of this program only

// Keeps two lists of handlers: those still subscribed, and every one ever registered. Values go
// out only when the test pushes them, and nothing is replayed, so a subscriber that comes late
// misses earlier values.
template <class T>
class FakeSource {
public:
    Stream<T> stream() {
        // Counts streams handed out, not subscriptions; a stream that nobody listens to is counted
        // too.
        ++opened;
        // The closures copy the shared pointers to the lists instead of capturing `this`, so a
        // stream or subscription may outlive the source.
        auto listeners = listeners_;
        auto all = all_;
        return Stream<T>([listeners, all](StreamHandlers<T> h) {
            auto slot = std::make_shared<StreamHandlers<T>>(std::move(h));
            listeners->push_back(slot);
            all->push_back(slot);
            // The cancel function holds the handlers weakly, so a subscription does not keep its
            // own callbacks alive.
            std::weak_ptr<StreamHandlers<T>> weak = slot;
            return Subscription([listeners, weak] {
                for (qsizetype i = 0; i < listeners->size(); ++i) {
                    // Stepping `i` back after a removal keeps the next entry from being skipped:
                    // removing index 1 moves the old index 2 into its place, and the loop then
                    // looks at 1 again.
                    if ((*listeners)[i] == weak.lock()) listeners->removeAt(i--);
                }
            });
        });
    }
    // To every listener still subscribed.
    void push(const T& value) {
        // Works on a copy, because a callback may subscribe or cancel and so change the list
        // during the loop. A listener cancelled by an earlier one in the same push still receives
        // this value.
        const auto now = *listeners_;
        for (const auto& l : now) {
            if (l->onValue) l->onValue(value);
        }
    }
    void fail() {
        const auto now = *listeners_;
        for (const auto& l : now) {
            // An error does not end the subscription: the lists stay as they are, and a later
            // `push` reaches the same listeners.
            if (l->onError) l->onError(std::make_exception_ptr(std::runtime_error("query failed")));
        }
    }
    // To the n-th subscription ever taken, even a cancelled one: a store still answering.
    void pushTo(int n, const T& value) {
        // `n` starts at 0 and follows the order of subscribing. An `n` past the end does nothing:
        // with two subscriptions, 2 is ignored. It must not be negative.
        if (n < all_->size() && (*all_)[n]->onValue) (*all_)[n]->onValue(value);
    }
    int listening() const { return int(listeners_->size()); }
    int opened = 0;

private:
    std::shared_ptr<QList<std::shared_ptr<StreamHandlers<T>>>> listeners_ = std::make_shared<QList<std::shared_ptr<StreamHandlers<T>>>>();
    // Never shrinks, which is what lets `pushTo` reach a listener after it has cancelled.
    std::shared_ptr<QList<std::shared_ptr<StreamHandlers<T>>>> all_ = std::make_shared<QList<std::shared_ptr<StreamHandlers<T>>>>();
};

// Starts open, so calls finish without waiting unless a test closes it.
struct Gate {
    bool open = true;
};

class FakeProductImportRepository : public ProductImportRepository {
public:
    // One text per logged call, in order of calling: the method name, then the arguments worth
    // checking. Watch methods do not appear here.
    QStringList calls;
    // False makes a write report refusal, while `throwNext` makes one call fail with an exception;
    // the two test different paths in the caller.
    bool answer = true;
    bool permitted = true;
    bool throwNext = false;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    ProductImportScanEntity scan{ProductImportScanOutcome::added, QStringLiteral("Tea")};
    QList<ProductImportLineEntity> lines;
    QList<catalog::PriceTagProductEntity> priceTags;
    QSet<ProductImportColumn> storedHidden;

    FakeSource<ProductImportPageEntity> pages;
    // The arguments of each list query, in parameter order. All queries share the one source
    // `pages`, so use `pages.pushTo` to answer a particular subscription.
    QList<std::tuple<ProductImportListFilterEntity, int, int, QString, QSet<QString>>> pageQueries;
    FakeSource<QString> tillShop;
    FakeSource<std::optional<ProductImportEntity>> document;
    FakeSource<QList<ShopEntity>> shops;
    FakeSource<QList<SupplierEntity>> suppliers;
    FakeSource<ProductImportTotalsEntity> totals;
    FakeSource<ProductImportDraftPageEntity> rows;
    QList<ProductImportDraftQuery> rowQueries;

    bool mayOperate() const override { return permitted; }
    QCoro::Task<ProductImportEntity> createDraft(QString name, QString shopId) override {
        calls << QStringLiteral("createDraft %1 %2").arg(name, shopId);
        // This call waits at the gate but does not look at `throwNext`, which stays set for the
        // next call that does.
        co_await waitGate();
        ProductImportEntity e;
        e.id = QStringLiteral("new");
        e.name = name;
        e.shopId = shopId;
        co_return e;
    }
    QCoro::Task<bool> updateHeader(QString id, QString name, QString shopId) override { return record(QStringLiteral("updateHeader %1 %2 %3").arg(id, name, shopId)); }
    Stream<ProductImportPageEntity> watchImportPage(ProductImportListFilterEntity f, int limit, int page, QString search, QSet<QString> ids) override {
        pageQueries.push_back({f, limit, page, search, ids});
        return pages.stream();
    }
    Stream<QString> watchCurrentShopId() override { return tillShop.stream(); }
    // The id is ignored: watchers of any document listen to the same source.
    Stream<std::optional<ProductImportEntity>> watchImport(QString) override { return document.stream(); }
    Stream<QList<ShopEntity>> watchShops() override { return shops.stream(); }
    Stream<QList<SupplierEntity>> watchSuppliers() override { return suppliers.stream(); }
    Stream<ProductImportTotalsEntity> watchTotals(QString) override { return totals.stream(); }
    QCoro::Task<QList<ProductImportLineEntity>> readLines(QString) override {
        calls << QStringLiteral("readLines");
        co_await waitGate();
        co_return QList<ProductImportLineEntity>(lines);
    }
    Stream<ProductImportDraftPageEntity> watchDraftPage(ProductImportDraftQuery q) override {
        rowQueries << q;
        return rows.stream();
    }
    QCoro::Task<QSet<ProductImportColumn>> getHiddenColumns() override {
        co_await waitGate();
        // Read after the gate, so a test may still change `storedHidden` while the call waits.
        co_return QSet<ProductImportColumn>(storedHidden);
    }
    QCoro::Task<void> saveHiddenColumns(QSet<ProductImportColumn> c) override {
        // Logs only how many columns are hidden and leaves `storedHidden` as the test set it.
        calls << QStringLiteral("saveHiddenColumns %1").arg(c.size());
        co_return;
    }
    // Scanning and adding by product id both answer with the same preset `scan`, copied when the
    // gate has opened.
    QCoro::Task<ProductImportScanEntity> addScannedCard(QString barcode, QString) override {
        calls << QStringLiteral("addScannedCard ") + barcode;
        co_await waitGate();
        throwIfAsked();
        co_return ProductImportScanEntity(scan);
    }
    QCoro::Task<ProductImportScanEntity> addCard(QString, QString productId) override {
        calls << QStringLiteral("addCard ") + productId;
        co_await waitGate();
        throwIfAsked();
        co_return ProductImportScanEntity(scan);
    }
    // The log puts supply before retail, unlike the parameters. Quantity 2, retail 15000 and
    // neither supplier nor supply price for product p1 gives "putLine p1 q=2 s=- r=15000 sup=-".
    QCoro::Task<bool> putLine(QString, double quantity, std::optional<double> retail, ProductImportDraftRowEntity row, std::optional<QString> supplier,
                              std::optional<double> supply) override {
        return record(QStringLiteral("putLine %1 q=%2 s=%3 r=%4 sup=%5")
                          .arg(row.productId, n(quantity), n(supply), n(retail), supplier.value_or(QStringLiteral("-"))));
    }
    QCoro::Task<bool> changeLineQuantity(QString, double q, QString productId) override {
        return record(QStringLiteral("changeLineQuantity %1 %2").arg(productId, n(q)));
    }
    QCoro::Task<bool> changeLineRetailPrice(QString, QString productId, std::optional<double> v) override {
        return record(QStringLiteral("changeLineRetailPrice %1 %2").arg(productId, n(v)));
    }
    QCoro::Task<bool> changeLineSupplyPrice(QString, QString productId, std::optional<double> v) override {
        return record(QStringLiteral("changeLineSupplyPrice %1 %2").arg(productId, n(v)));
    }
    QCoro::Task<bool> changeLineSupplier(QString, QString productId, std::optional<QString> v) override {
        return record(QStringLiteral("changeLineSupplier %1 %2").arg(productId, v.value_or(QStringLiteral("-"))));
    }
    QCoro::Task<bool> applySupplierToLines(QString, std::optional<QString> v) override {
        return record(QStringLiteral("applySupplierToLines ") + v.value_or(QStringLiteral("-")));
    }
    QCoro::Task<bool> applyMarkupToLines(QString, double p) override { return record(QStringLiteral("applyMarkupToLines ") + n(p)); }
    QCoro::Task<bool> applyRetailPriceToLines(QString, std::optional<double> v) override { return record(QStringLiteral("applyRetailPriceToLines ") + n(v)); }
    QCoro::Task<bool> applySupplyPriceToLines(QString, std::optional<double> v) override { return record(QStringLiteral("applySupplyPriceToLines ") + n(v)); }
    QCoro::Task<bool> deleteLine(QString, QString productId) override { return record(QStringLiteral("deleteLine ") + productId); }
    QCoro::Task<bool> acceptDraft(QString id) override { return record(QStringLiteral("acceptDraft ") + id); }
    QCoro::Task<bool> deleteDraft(QString id) override { return record(QStringLiteral("deleteDraft ") + id); }
    QCoro::Task<QList<catalog::PriceTagProductEntity>> readPriceTagProducts(QString) override {
        calls << QStringLiteral("readPriceTagProducts");
        co_await waitGate();
        throwIfAsked();
        co_return QList<catalog::PriceTagProductEntity>(priceTags);
    }

    // A missing number is logged as "-", so it cannot be confused with 0. QString keeps six
    // significant digits by default, so 1234567 is logged as "1.23457e+06".
    static QString n(std::optional<double> v) { return v ? QString::number(*v) : QStringLiteral("-"); }

private:
    QCoro::Task<void> waitGate() {
        // The gate is held in a local copy, so a call keeps waiting on the gate it met. A test can
        // put a new Gate in `gate` to let later calls pass while earlier ones are held, and open
        // the old one afterwards.
        auto g = gate;
        while (!g->open) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    void throwIfAsked() {
        if (throwNext) {
            // Cleared before throwing, so exactly one call fails and a retry can succeed.
            throwNext = false;
            throw std::runtime_error("store failed");
        }
    }
    // The failure flag and the answer are read only after the gate opens, so a test can decide the
    // outcome while the call is pending. With several calls waiting, the first to get through
    // takes the failure.
    QCoro::Task<bool> record(QString call) {
        calls << call;
        co_await waitGate();
        throwIfAsked();
        co_return bool(answer);
    }
};

}  // namespace tovix::test
