#pragma once

// The grocery sale mode as one immutable value: several open cheques (tabs), each backed by a
// local unpaid order, the reference data the screen needs, the searches, the favourites grid,
// the switches read from settings and a few one-shot values that last for exactly one state.

#include "core/database_sqlite/models/product_type_ids.h"
#include "core/value/value.h"
#include "features/payment/domain/payment_entities.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "features/sale/domain/rules/discount_limit_policy.h"
#include "shared/domain/entities/cashbox_entity.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/epos_info_entity.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"
#include "shared/presentation/submission_status.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tovix::grocery {

using sale::DiscountLimitNotice;
using sale::DiscountLimitSettings;
using sale::LoyaltyProgramEntity;
using sale::PermissionMap;
using sale::SaleOrderItemEntity;
using sale::SaleProductEntity;

// A percent is a share of the price; an amount is the price to pay after the discount (a line's
// unit price, or a cheque's total).
enum class DiscountType { percent,
                          amount,
                          none };
TOVIX_ENUM(DiscountType, percent, amount, none)

enum class SaleType { sale,
                      returnSale,
                      exchange,
                      postponeSale };
TOVIX_ENUM(SaleType, sale, returnSale, exchange, postponeSale)

enum class GrocceryError {
    none,
    quantityExceeded,
    paymentTypesCannotFetch,
    orderCannotCreate,
    postponeCannotCreate,
    chequeCannotCreate,
    orderCannotUpdate,
    duplicateProducts,
    notExistingProduct,
    cannotExchange,
    tovixPayExchangeNotAllowed,
    orderAlreadyInCheque,
    postponeCannotEdit,
    markingNotSupportedForScalable,
    tovixPayFullReturnOnly,
    // A line or cheque discount from a user without the manual-discount right.
    manualDiscountNotAllowed,
    // A percent cheque discount outside 0 to 100.
    discountPercentOutOfRange,
};
TOVIX_ENUM(GrocceryError, none, quantityExceeded, paymentTypesCannotFetch, orderCannotCreate, postponeCannotCreate, chequeCannotCreate,
           orderCannotUpdate, duplicateProducts, notExistingProduct, cannotExchange, tovixPayExchangeNotAllowed, orderAlreadyInCheque,
           postponeCannotEdit, markingNotSupportedForScalable, tovixPayFullReturnOnly, manualDiscountNotAllowed,
           discountPercentOutOfRange)

// The message key the screen shows for an error; empty for errors shown nowhere or handled
// otherwise (the chooser, the product creation flow).
QString messageKeyOf(GrocceryError error);

enum class GrocceryAction { none,
                            deleteProduct,
                            openProductCard,
                            postponeCreated,
                            productAdded };
TOVIX_ENUM(GrocceryAction, none, deleteProduct, openProductCard, postponeCreated, productAdded)

// "percent"/"PERCENTAGE" -> percent, "amount"/"CURRENCY"/"currency" -> amount, else none.
DiscountType discountTypeOf(const std::optional<QString>& text);
QString nameOf(DiscountType type);

// Product types never bounded by stock: service and kit.
inline const QString kServiceProductTypeId = QString::fromLatin1(kProductTypeService);
inline const QString kKitProductTypeId = QString::fromLatin1(kProductTypeKit);
bool isStockExemptType(const std::optional<QString>& productTypeId);
bool isServiceType(const std::optional<QString>& productTypeId);

struct GroceryChequeEntity {
    QList<SaleOrderItemEntity> items;
    QString chequeId;  // id of the unpaid local order behind the tab
    QString chequeNumber;
    QString sellerId;
    QString sellerName;
    DiscountType discountType = DiscountType::none;
    double discountValue = 0;
    CustomerEntity customer;  // no customer: an id absent or empty
    QString note;
    SaleType saleType = SaleType::sale;
    QList<SaleOrderItemEntity> returnItems;
    bool canExchange = false;
    bool isDraft = false;
    double debtAmount = 0;
    double tovixPayRefundableAmount = 0;
    QList<payment::ParentPaymentEntity> parentPayments;
    bool parentFullyPaidByTovixPay = false;
    // A return's sold order: the fiscal receipt its refund names and the loyalty paid on it. Kept
    // on the cheque, so each tab refunds its own sale, also after a restart.
    std::optional<EposInfoEntity> soldReceipt;
    double parentLoyaltyPayment = 0;
    bool operator==(const GroceryChequeEntity&) const = default;

    bool hasCustomer() const { return customer.id && !customer.id->isEmpty(); }
    // No lines, no return lines, no cheque discount and no customer.
    bool isEmptyCart() const;

    Json toJson() const;
    // Strict: a value of the wrong type throws JsonReadError; absent or null keys give defaults.
    static GroceryChequeEntity fromJson(const Json& j);
};
TOVIX_VALUE(GroceryChequeEntity, items, chequeId, chequeNumber, sellerId, sellerName, discountType, discountValue, customer, note,
            saleType, returnItems, canExchange, isDraft, debtAmount, tovixPayRefundableAmount, parentPayments,
            parentFullyPaidByTovixPay, soldReceipt, parentLoyaltyPayment)

struct GroceryPendingMarkingEntity {
    SaleOrderItemEntity item;
    QString chequeId;
    QStringList seedCodes;
    bool operator==(const GroceryPendingMarkingEntity&) const = default;
};

struct GroceryCategoryEntity {
    QString id;
    QString name;
    qint64 productCount = 0;
    std::optional<QString> image;
    bool operator==(const GroceryCategoryEntity&) const = default;
};
TOVIX_VALUE(GroceryCategoryEntity, id, name, productCount, image)

enum class GroceryFavoriteType { product,
                                 category };
TOVIX_ENUM(GroceryFavoriteType, product, category)

// A favourite tile: a product (for the current shop) or a category.
struct GroceryFavorite {
    GroceryFavoriteType type = GroceryFavoriteType::product;
    std::optional<SaleProductEntity> product;
    std::optional<GroceryCategoryEntity> category;
    QString entityId;
    qint64 position = 0;
    std::optional<QString> bookmarkId;  // the server's id of the stored favourite
    bool operator==(const GroceryFavorite&) const = default;

    static GroceryFavorite ofProduct(SaleProductEntity product, QString entityId, qint64 position, std::optional<QString> bookmarkId = {});
    static GroceryFavorite ofCategory(GroceryCategoryEntity category, QString entityId, qint64 position,
                                      std::optional<QString> bookmarkId = {});
    // "product:<id>" or "category:<id>".
    QString key() const;
};
QString favoriteKey(GroceryFavoriteType type, const QString& entityId);
QList<SaleProductEntity> productsOf(const QList<GroceryFavorite>& favorites);

struct GrocceryState;

// The arguments of copyWithTransients: a field given replaces its value. One-shot fields not
// given fall back to none; the rest keep their value.
struct GrocceryChanges {
    std::optional<GrocceryAction> action;
    std::optional<int> activeChequeIndex;
    std::optional<QList<SaleProductEntity>> bookmarkedProducts;
    std::optional<int> cartSectionIndex;
    std::optional<QList<SaleProductEntity>> categoryProducts;
    std::optional<SubmissionStatus> categoryProductsStatus;
    std::optional<QList<GroceryCategoryEntity>> categorySearchResults;
    std::optional<SubmissionStatus> categorySearchStatus;
    std::optional<QString> categorySearchedQuery;
    std::optional<QList<GroceryChequeEntity>> cheques;
    bool clearSelectedFavoriteCategory = false;
    std::optional<QList<CustomerEntity>> clientSearchResults;
    std::optional<SubmissionStatus> clientSearchStatus;
    std::optional<QString> createProductBarcode;
    std::optional<DiscountLimitNotice> discountLimitNotice;
    std::optional<bool> eposEnabled;
    std::optional<GrocceryError> error;
    std::optional<SaleProductEntity> errorProduct;
    std::optional<QList<GroceryFavorite>> favorites;
    std::optional<bool> favoritesLoaded;
    std::optional<QString> favoritesReadError;
    std::optional<bool> gs1Enabled;
    std::optional<bool> multipleBarcodesEnabled;
    std::optional<QList<PaymentTypeEntity>> optionalPaymentTypes;
    std::optional<QList<PaymentTypeEntity>> paymentTypes;
    std::optional<GroceryPendingMarkingEntity> pendingMarking;
    std::optional<PermissionMap> permissions;
    Nullable<QList<SaleProductEntity>> productsWithSameBarcode;
    std::optional<QHash<QString, bool>> quantityErrorProducts;
    std::optional<QList<SaleProductEntity>> searchItems;
    std::optional<SubmissionStatus> searchStatus;
    std::optional<QString> searchedQuery;
    std::optional<GroceryCategoryEntity> selectedFavoriteCategory;
    std::optional<int> selectedItemIndex;
    std::optional<int> selectedPaymentIndex;
    std::optional<bool> showCheque;
    std::optional<bool> showScreenKeyboard;
    std::optional<CustomerEntity> submittedClient;
    std::optional<bool> wholeSaleEnabled;
    std::optional<QString> postponedChequeId;
};

struct GrocceryState {
    QList<GroceryChequeEntity> cheques;
    int activeChequeIndex = 0;
    int selectedItemIndex = 0;
    std::optional<UserEntity> user;
    ShopEntity shop;
    LoyaltyProgramEntity loyaltyProgram;
    QList<CashboxEntity> cashBoxes;
    QList<UserEntity> users;
    PermissionMap permissions;
    QString userId;
    bool financesEnabled = false;
    int cartSectionIndex = 0;
    QList<SaleProductEntity> searchItems;
    SubmissionStatus searchStatus = SubmissionStatus::initial;
    QString searchedQuery;
    SubmissionStatus categorySearchStatus = SubmissionStatus::initial;
    QString categorySearchedQuery;
    SubmissionStatus grocceryCartStatus = SubmissionStatus::initial;
    GrocceryError error = GrocceryError::none;
    GrocceryAction action = GrocceryAction::none;
    bool showScreenKeyboard = true;
    QList<PaymentTypeEntity> paymentTypes;
    QList<PaymentTypeEntity> optionalPaymentTypes;
    int selectedPaymentIndex = 0;
    QList<SaleProductEntity> bookmarkedProducts;
    QList<GroceryFavorite> favorites;
    bool favoritesLoaded = false;
    // Why the favourites could not be read from the server while this till holds none (the
    // program's words); empty once they read.
    QString favoritesReadError;
    std::optional<GroceryCategoryEntity> selectedFavoriteCategory;
    QList<SaleProductEntity> categoryProducts;
    SubmissionStatus categoryProductsStatus = SubmissionStatus::initial;
    QList<GroceryCategoryEntity> categorySearchResults;
    QList<CustomerEntity> clientSearchResults;
    SubmissionStatus clientSearchStatus = SubmissionStatus::initial;
    std::optional<CustomerEntity> submittedClient;
    bool wholeSaleEnabled = false;
    std::optional<SaleProductEntity> errorProduct;
    std::optional<QList<SaleProductEntity>> productsWithSameBarcode;
    QHash<QString, bool> quantityErrorProducts;
    bool showCheque = true;
    std::optional<QString> createProductBarcode;
    std::optional<GroceryPendingMarkingEntity> pendingMarking;
    bool gs1Enabled = false;
    bool multipleBarcodesEnabled = false;
    bool eposEnabled = false;
    std::optional<DiscountLimitSettings> discountLimitSettings;
    std::optional<DiscountLimitNotice> discountLimitNotice;
    // One-shot, with the action postponeCreated: the cheque that was parked, so the screen
    // prints and closes exactly that one.
    std::optional<QString> postponedChequeId;
    bool operator==(const GrocceryState&) const = default;

    GrocceryState copyWithTransients(GrocceryChanges changes) const;

    // The active cheque, or none without cheques (the screen then shows an empty cheque).
    const GroceryChequeEntity* activeCheque() const;
    int chequeIndexOf(const QString& chequeId) const;
    bool searchInProgress(const QString& query) const;
    bool categorySearchInProgress(const QString& query) const;
    // The settings' presets; 15, 30, 50, 75 without settings.
    QList<double> quickDiscounts() const;
};

// The persisted document: 25 keys in a fixed order. `wholesale` is the stored "wholesale"
// setting, which both directions take instead of the state's value.
Json grocceryStateToJson(const GrocceryState& state, bool wholesale);
// Throws JsonReadError for a document that cannot be read as a whole.
GrocceryState grocceryStateFromJson(const Json& j, bool wholesale);

}  // namespace tovix::grocery
