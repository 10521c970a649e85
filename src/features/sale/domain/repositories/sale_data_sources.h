#pragma once

// What the sale controller reads besides the open order: product lookups by code, the paged
// product search, the reference data it follows (company, permissions, templates, loyalty,
// shops, users, settings flags, discount limits) and the signed-in user with its cash boxes.
// Streams are callbacks that run until the returned subscription is dropped; each delivers its
// current value after it is subscribed.

#include "core/async/subscription.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "features/sale/domain/rules/discount_limit_policy.h"
#include "shared/domain/entities/application_entity.h"
#include "shared/domain/entities/cashbox_entity.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/permission_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"

#include <QCoroTask>
#include <QHash>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace tovix::sale {

// The scales application: while its company status is active, label-scale codes are read.
inline const QString kScalesApplicationId = QStringLiteral("b1ab72a1-1327-449f-b669-3ac34cfcadd2");

// A scanned code against the catalogue: the products found and the open order's line for them
// (or a zero line for the first product). No item when nothing was found.
struct SaleScanResult {
    std::optional<SaleOrderItemEntity> item;
    QList<SaleProductEntity> products;
};

// What a scanned code finds, read at once: the products by the main barcode, all of them (as
// getByBarcode) and the sellable ones with the order's line (as searchByBarcode), those by an
// additional barcode (as searchByAdditionalBarcode) and whether the label scales are active.
struct SaleBarcodeScan {
    QList<SaleProductEntity> all;
    SaleScanResult byMain;
    SaleScanResult byAdditional;
    bool scalesActive = false;
};

class SaleLookupRepository {
public:
    virtual ~SaleLookupRepository() = default;
    // By default the lookups one after the other.
    virtual QCoro::Task<SaleBarcodeScan> scanBarcode(QString code, QString orderId, QString shopId);
    // No stock filter.
    virtual QCoro::Task<QList<SaleProductEntity>> getByBarcode(QString code, QString shopId) = 0;
    virtual QCoro::Task<QList<SaleProductEntity>> getByAnyBarcode(QString code, QString shopId) = 0;
    // Only products that may be sold from stock.
    virtual QCoro::Task<SaleScanResult> searchByBarcode(QString code, QString orderId, QString shopId) = 0;
    virtual QCoro::Task<SaleScanResult> searchByAdditionalBarcode(QString code, QString orderId, QString shopId) = 0;
    // Never fails: a failed lookup answers nothing.
    virtual QCoro::Task<SaleScanResult> searchByScaleCode(QString orderId, qint64 plu, double quantity, QString shopId) = 0;
    virtual QCoro::Task<ApplicationEntity> getApplication(QString applicationId) = 0;
    // Whether the code is the main or an additional barcode of a catalogue product (whatever the
    // setting of additional barcodes), and so no marking code. Never fails: a failed lookup is no.
    // By default the products found by any barcode.
    virtual QCoro::Task<bool> isProductBarcode(QString code);
};

inline QCoro::Task<bool> SaleLookupRepository::isProductBarcode(QString code) {
    try {
        auto finding = getByAnyBarcode(code, QString());
        co_return !(co_await std::move(finding)).isEmpty();
    } catch (...) {
        co_return false;
    }
}

inline QCoro::Task<SaleBarcodeScan> SaleLookupRepository::scanBarcode(QString code, QString orderId, QString shopId) {
    SaleBarcodeScan out;
    auto all = getByBarcode(code, shopId);
    out.all = co_await std::move(all);
    auto scales = getApplication(kScalesApplicationId);
    out.scalesActive = (co_await std::move(scales)).isCompanyStatusActive;
    auto byMain = searchByBarcode(code, orderId, shopId);
    out.byMain = co_await std::move(byMain);
    auto byAdditional = searchByAdditionalBarcode(code, orderId, shopId);
    out.byAdditional = co_await std::move(byAdditional);
    co_return out;
}

struct SaleSearchPage {
    qint64 total = 0;
    QList<SaleProductEntity> products;
    // False where the total was not counted: it is then the matches met up to the page's end and
    // one more, and `search` gives the count.
    bool counted = true;
};

class SaleSearchRepository {
public:
    virtual ~SaleSearchRepository() = default;
    // Page n skips the first (n - 1) x pageSize matches. Never fails: a failed search is empty.
    virtual QCoro::Task<SaleSearchPage> search(qint64 pageSize, qint64 page, QString text, QString shopId,
                                               std::optional<bool> includeOutOfStock = std::nullopt) = 0;
    // The same page for a list that is shown before its count: a word most products hold is not
    // counted through. By default the counted search.
    virtual QCoro::Task<SaleSearchPage> listPage(qint64 pageSize, qint64 page, QString text, QString shopId,
                                                 std::optional<bool> includeOutOfStock = std::nullopt) {
        return search(pageSize, page, std::move(text), std::move(shopId), includeOutOfStock);
    }
};

// Only the finances flag of the company is read by the sale.
struct SaleCompanyEntity {
    bool financesEnabled = false;
    bool operator==(const SaleCompanyEntity&) const = default;
};

using PermissionMap = QHash<QString, PermissionEntity>;
using StreamError = std::function<void(std::exception_ptr)>;

class SaleReferenceRepository {
public:
    virtual ~SaleReferenceRepository() = default;
    virtual Subscription listenCompany(QString companyId, std::function<void(SaleCompanyEntity)> onValue, StreamError onError) = 0;
    virtual Subscription listenUserPermissions(std::function<void(PermissionMap)> onValue, StreamError onError) = 0;
    virtual Subscription listenCheques(std::function<void(QList<ChequeEntity>)> onValue, StreamError onError) = 0;
    virtual Subscription listenLoyaltyProgram(std::function<void(LoyaltyProgramEntity)> onValue, StreamError onError) = 0;
    virtual Subscription watchShops(std::function<void(QList<ShopEntity>)> onValue, StreamError onError) = 0;
    virtual Subscription watchUsers(std::function<void(QList<UserEntity>)> onValue, StreamError onError) = 0;
    virtual Subscription watchAllowNegativeBalance(std::function<void(bool)> onValue, StreamError onError) = 0;
    virtual Subscription watchGs1Enabled(std::function<void(bool)> onValue, StreamError onError) = 0;
    virtual Subscription watchMultipleBarcodesEnabled(std::function<void(bool)> onValue, StreamError onError) = 0;
    virtual Subscription watchEposEnabled(std::function<void(bool)> onValue, StreamError onError) = 0;

    virtual QCoro::Task<UserEntity> getUserSelf(bool getFromApi) = 0;
    virtual QCoro::Task<QList<CashboxEntity>> getCashBoxes(QStringList shopIds, std::optional<QString> shopId) = 0;
    virtual QCoro::Task<CustomerDebtEntity> getClientDebt(QString customerId) = 0;
};

class DiscountLimitSource {
public:
    virtual ~DiscountLimitSource() = default;
    virtual QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds) = 0;
    virtual Subscription watchSettings(std::function<void(std::optional<DiscountLimitSettings>)> onValue, StreamError onError) = 0;
};

}  // namespace tovix::sale
