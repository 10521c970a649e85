/*
 * Stands in for the product repository, answering the controller from public fields that a test
 * sets before or between events. A gated call waits on its completer, then throws the scripted
 * exception if there is one, and otherwise returns the scripted value. Most calls that keep a
 * record do so on entry, so refused attempts count too, whereas updates and deletes are recorded
 * only once accepted. A separate log collects the states a controller emits, so that tests can
 * check the order of steps as well as the end result.
 */
#pragma once

// A scripted product repository for the editor's controller tests: lists and answers set per
// test, calls recorded, uploads held back per path until the test lets them go.

#include "core/async/completer.h"
#include "coro_test.h"
#include "core/localization/translator.h"
#include "features/create_product/domain/repositories/product_repository.h"

#include <QFileInfo>
#include <QHash>

#include <gtest/gtest.h>

namespace tovix::test {

using namespace tovix::create_product;

// Filled by position in `createProduct`, so the field order here must match the braces there. The
// two bools would swap without a compile error.
struct CreateCall {
    CreateProductEntity values;
    QString shopId;
    bool offline = false;
    QList<ProductPhotoEntity> photos;
    bool offlinePlu = false;
};

class FakeProductRepository : public ProductRepository {
public:
    // Changing this alone informs no one who is already subscribed; a later change has to be sent
    // through `connectivity`.
    bool online = true;
    Listeners<bool> connectivity;
    Listeners<bool> scales;

    // The ids "u1" and "shop-1" are the ones the sample products refer to, so a changed id has to
    // be changed there too.
    QList<MeasurementUnitItemEntity> units{{QStringLiteral("u1"), QStringLiteral("Piece"), QStringLiteral("pc"), true}};
    QList<ShopItemEntity> shops{{QStringLiteral("shop-1"), QStringLiteral("Main")}};
    QList<Option> brands, suppliers;
    QList<ProductCustomFieldEntity> customFields;
    QList<CategoryNodeEntity> tree;
    double rate = 1;
    bool permitNegative = false;
    std::exception_ptr unitsError, customFieldsError;

    std::exception_ptr createError;
    QList<CreateCall> creates;
    // An empty optional means no waiting. A test emplaces the gate before the call it wants to
    // hold and completes it to let that call go on; the other optional gates work the same way.
    std::optional<async::Completer<void>> createGate;

    QStringList uploads;
    QHash<QString, async::Completer<std::optional<UploadedImage>>> uploadGates;
    QHash<QString, std::exception_ptr> uploadErrors;

    std::optional<GeneratedPlu> plu;
    std::exception_ptr pluError;
    std::optional<QString> sku = QStringLiteral("ABC-12345");

    std::exception_ptr optionError;
    QStringList optionNames;
    std::optional<async::Completer<void>> optionGate;

    QHash<QString, QList<Option>> values;
    QStringList valueLoads;
    std::optional<async::Completer<void>> valuesGate;

    std::optional<OfflineProductEntity> offlineProduct;
    int orderCount = 0;
    std::exception_ptr updateError, deleteError;
    QList<OfflineProductEntity> updates;
    int deletes = 0;

    QHash<QString, Gs1LookupEntity> gs1;
    QStringList lookups;
    std::exception_ptr lookupError;
    std::optional<async::Completer<void>> lookupGate;
    std::optional<async::Completer<void>> skuGate;
    struct LinkCall {
        QString barcode, productId, shopId;
    };
    QList<LinkCall> links;
    QHash<QString, sale::SaleProductEntity> linkable;
    std::exception_ptr linkError;
    std::optional<async::Completer<void>> linkGate;

    bool checkInternetConnection() const override { return online; }
    Stream<bool> watchInternetConnection() const override {
        // The interface method is const while the subscription changes the listener list, hence
        // the cast. The lambda keeps a bare pointer, so the fake has to outlive the stream.
        auto* self = const_cast<FakeProductRepository*>(this);
        return Stream<bool>([self](StreamHandlers<bool> h) {
            // A new subscriber gets the current value first and later changes after it. The scales
            // stream below sends no such first value.
            h.onValue(self->online);
            return self->connectivity.subscribe(h.onValue);
        });
    }
    Stream<bool> watchScalesInstalled() const override {
        auto* self = const_cast<FakeProductRepository*>(this);
        return Stream<bool>([self](StreamHandlers<bool> h) { return self->scales.subscribe(h.onValue); });
    }

    QCoro::Task<QList<MeasurementUnitItemEntity>> loadUnits() override {
        // The `co_return` below makes this a coroutine, so the exception is stored in the task and
        // surfaces where the task is awaited, not at the call itself. The same holds for the other
        // scripted errors.
        if (unitsError) std::rethrow_exception(unitsError);
        co_return QList<MeasurementUnitItemEntity>(units);
    }
    QCoro::Task<QList<ShopItemEntity>> loadShops() override { co_return QList<ShopItemEntity>(shops); }
    QCoro::Task<QList<Option>> loadBrands() override { co_return QList<Option>(brands); }
    QCoro::Task<QList<Option>> loadSuppliers() override { co_return QList<Option>(suppliers); }
    QCoro::Task<QList<ProductCustomFieldEntity>> loadCustomFields() override {
        if (customFieldsError) std::rethrow_exception(customFieldsError);
        co_return QList<ProductCustomFieldEntity>(customFields);
    }
    QCoro::Task<QList<CategoryNodeEntity>> loadCategoryTree() override { co_return QList<CategoryNodeEntity>(tree); }
    QCoro::Task<double> loadExchangeRate() override { co_return double(rate); }
    QCoro::Task<bool> checkPermitNegativeMargin() override { co_return bool(permitNegative); }

    QCoro::Task<sale::SaleProductEntity> createProduct(CreateProductEntity v, QString shopId, bool offline, QList<ProductPhotoEntity> photos,
                                                       bool offlinePlu) override {
        // Recorded before the gate and the error, so a test can inspect a call that is still held
        // or that will be refused.
        creates.push_back({v, shopId, offline, photos, offlinePlu});
        if (createGate) co_await createGate->wait();
        if (createError) std::rethrow_exception(createError);
        sale::SaleProductEntity p;
        // The number counts attempts, not successes: if the first create is refused, the second
        // one returns "new-2".
        p.id = QStringLiteral("new-") + QString::number(creates.size());
        p.name = v.name;
        co_return p;
    }
    QCoro::Task<std::optional<UploadedImage>> uploadImage(QString path) override {
        uploads.push_back(path);
        // An error for a path wins over a gate for the same path, so such an upload fails without
        // waiting.
        if (auto it = uploadErrors.find(path); it != uploadErrors.end()) std::rethrow_exception(*it);
        if (uploadGates.contains(path)) {
            // The gate is copied into the coroutine's own frame, so the wait doesn't depend on the
            // hash entry, which may move or vanish while the upload is suspended.
            auto gate = uploadGates.value(path);
            co_return co_await gate.wait();
        }
        // Only the file name survives: "/x/a.png" gives "srv-a.png", so two paths with the same
        // file name get the same answer.
        const QString name = QFileInfo(path).fileName();
        co_return UploadedImage{QStringLiteral("http://files/") + name, QStringLiteral("srv-") + name};
    }
    QCoro::Task<std::optional<QString>> generateSku() override {
        if (skuGate) co_await skuGate->wait();
        co_return std::optional<QString>(sku);
    }
    QCoro::Task<std::optional<GeneratedPlu>> generatePlu() override {
        if (pluError) std::rethrow_exception(pluError);
        co_return std::optional<GeneratedPlu>(plu);
    }
    // Shared by brands and suppliers, which therefore use the same name list, gate and error;
    // `optionNames` doesn't tell which of the two was asked for.
    QCoro::Task<Option> createOption(QString name) {
        optionNames.push_back(name);
        if (optionGate) co_await optionGate->wait();
        if (optionError) std::rethrow_exception(optionError);
        co_return Option{QStringLiteral("id-") + name, name, std::nullopt};
    }
    QCoro::Task<Option> createBrand(QString name) override { return createOption(std::move(name)); }
    QCoro::Task<Option> createSupplier(QString name) override { return createOption(std::move(name)); }
    // Uses the same name list and error as the options but ignores `optionGate`, so it can't be
    // held back.
    QCoro::Task<ProductCustomFieldEntity> createCustomField(QString name) override {
        optionNames.push_back(name);
        if (optionError) std::rethrow_exception(optionError);
        co_return ProductCustomFieldEntity{QStringLiteral("cf-") + name, name, QString()};
    }
    QCoro::Task<QList<Option>> loadCustomFieldValues(QString id) override {
        valueLoads.push_back(id);
        if (valuesGate) co_await valuesGate->wait();
        // An id without scripted values yields an empty list, not an error.
        co_return values.value(id);
    }
    QCoro::Task<std::optional<Gs1LookupEntity>> lookupProductByBarcode(QString barcode) override {
        // The barcode is logged exactly as received but looked up trimmed: " 478 " is recorded
        // with its spaces and found under "478". Keys in `gs1` must therefore be stored without
        // surrounding spaces.
        lookups.push_back(barcode);
        if (lookupGate) co_await lookupGate->wait();
        if (lookupError) std::rethrow_exception(lookupError);
        if (!gs1.contains(barcode.trimmed())) co_return std::nullopt;
        co_return std::optional<Gs1LookupEntity>(gs1.value(barcode.trimmed()));
    }
    QCoro::Task<std::optional<sale::SaleProductEntity>> linkBarcode(QString barcode, QString productId, QString shopId) override {
        links.push_back({barcode, productId, shopId});
        if (linkGate) co_await linkGate->wait();
        if (linkError) std::rethrow_exception(linkError);
        // The product id alone decides the answer; the barcode and shop are only recorded. An id
        // missing from `linkable` gives nullopt, which is a different outcome from the thrown
        // `linkError`.
        if (!linkable.contains(productId)) co_return std::nullopt;
        co_return std::optional<sale::SaleProductEntity>(linkable.value(productId));
    }
    // The id is ignored: whatever product is scripted is returned for any request, and nullopt
    // stands for one that isn't there.
    QCoro::Task<std::optional<OfflineProductEntity>> loadOfflineProduct(QString) override {
        co_return std::optional<OfflineProductEntity>(offlineProduct);
    }
    QCoro::Task<int> loadOfflineProductOrderCount(QString) override { co_return int(orderCount); }
    QCoro::Task<void> updateOfflineProduct(OfflineProductEntity v) override {
        // The error comes before the record, the reverse of `createProduct`, so `updates` holds
        // accepted saves only. Deletion counts the same way.
        if (updateError) std::rethrow_exception(updateError);
        updates.push_back(v);
        co_return;
    }
    QCoro::Task<void> deleteOfflineProduct(QString) override {
        if (deleteError) std::rethrow_exception(deleteError);
        ++deletes;
        co_return;
    }
};

// A valid short-layout form.
inline CreateProductEntity validForm() {
    CreateProductEntity v;
    v.name = QStringLiteral("Tea");
    v.sku = QStringLiteral("TEA-1");
    v.barcode = QStringLiteral("4780000000011");
    v.supplyPrice = 10;
    v.retailPrice = 15;
    v.quantity = 5;
    v.measurementUnitId = QStringLiteral("u1");
    return v;
}

// Every state a controller emits, in order.
template <class Bloc>
struct StateLog {
    // The callback captures `this`, so a log must stay where it was built and not be copied or
    // moved.
    explicit StateLog(Bloc& bloc) : subscription(bloc.listen([this](const typename Bloc::State& s) { states.push_back(s); })) {}
    QList<typename Bloc::State> states;
    // Must stay declared after `states`: members are built in this order and destroyed in reverse,
    // so the list exists before the first callback can run and outlives the subscription.
    Subscription subscription;
};

}  // namespace tovix::test
