/*
 * Turns the grocery sale state, its cheques and favourites into values the rest of the program can
 * pass around, and into JSON and back. State changes go through copyWithTransients, which leaves
 * the old state alone and returns a changed copy. Saving and restoring both end up in the same
 * reset, built on that copy, so selections, searches and one-shot messages do not survive either
 * way. Reading is strict about types: the small reader helpers throw JsonReadError, nothing here
 * catches it, and the caller gets either a whole state or none.
 */
#include "features/grocery_sale/domain/grocery_entities.h"

namespace tovix::grocery {

QString messageKeyOf(GrocceryError error) {
    switch (error) {
    case GrocceryError::quantityExceeded: return QStringLiteral("GROCERY_CART_QUANTITY_EXCEEDS_STOCK");
    case GrocceryError::postponeCannotCreate: return QStringLiteral("GROCERY_POSTPONE_FAILED");
    case GrocceryError::chequeCannotCreate: return QStringLiteral("GROCERY_EMPTY_CHEQUE_ALREADY_CREATED");
    case GrocceryError::orderCannotUpdate: return QStringLiteral("GROCERY_ORDER_UPDATE_FAILED");
    case GrocceryError::notExistingProduct: return QStringLiteral("PRODUCT_NOT_FOUND_IN_CATALOG");
    case GrocceryError::cannotExchange: return QStringLiteral("GROCERY_CANNOT_EXCHANGE_PRODUCT");
    case GrocceryError::tovixPayExchangeNotAllowed: return QStringLiteral("TOVIX_PAY_EXCHANGE_NOT_ALLOWED");
    case GrocceryError::orderAlreadyInCheque: return QStringLiteral("GROCERY_ORDER_ALREADY_IN_CHEQUE");
    case GrocceryError::postponeCannotEdit: return QStringLiteral("GROCERY_POSTPONED_EDIT_UNAVAILABLE");
    case GrocceryError::markingNotSupportedForScalable: return QStringLiteral("GROCERY_MARKING_NOT_SUPPORTED_FOR_SCALABLE");
    case GrocceryError::tovixPayFullReturnOnly: return QStringLiteral("TOVIX_PAY_REFUND_FULL_ONLY");
    case GrocceryError::manualDiscountNotAllowed: return QStringLiteral("GROCERY_MANUAL_DISCOUNT_NO_ACCESS");
    case GrocceryError::discountPercentOutOfRange: return QStringLiteral("GROCERY_DISCOUNT_MAX_PERCENT");
    // These four have no message key, so the caller gets an empty string and must be ready for it.
    case GrocceryError::none:
    case GrocceryError::paymentTypesCannotFetch:
    case GrocceryError::orderCannotCreate:
    case GrocceryError::duplicateProducts: return {};
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler that checks switches can point out an enumerator added without a case.
    return {};
}

// Accepts several spellings of each kind and compares them exactly, case included: "PERCENTAGE"
// gives percent, but "percentage" gives none. Missing and unknown text also give none, so a caller
// cannot tell those apart from a real "none".
DiscountType discountTypeOf(const std::optional<QString>& text) {
    if (!text) return DiscountType::none;
    if (*text == u"percent" || *text == u"PERCENTAGE") return DiscountType::percent;
    if (*text == u"amount" || *text == u"CURRENCY" || *text == u"currency") return DiscountType::amount;
    return DiscountType::none;
}

// The names for percent and amount are among the spellings discountTypeOf accepts, and "none"
// falls through to its default, so a type written here reads back as itself.
QString nameOf(DiscountType type) {
    switch (type) {
    case DiscountType::percent: return QStringLiteral("percent");
    case DiscountType::amount: return QStringLiteral("amount");
    case DiscountType::none: return QStringLiteral("none");
    }
    return {};
}

// Services and kits are exempt; a product without a type id is not, and so counts as stocked.
bool isStockExemptType(const std::optional<QString>& productTypeId) {
    return productTypeId && (*productTypeId == kServiceProductTypeId || *productTypeId == kKitProductTypeId);
}

bool isServiceType(const std::optional<QString>& productTypeId) { return productTypeId && *productTypeId == kServiceProductTypeId; }

// Goes by the discount's type, not its value, so a percent discount of 0 already makes the cart
// non-empty. A note does not count: a cheque holding only a note is still empty.
bool GroceryChequeEntity::isEmptyCart() const {
    return items.isEmpty() && returnItems.isEmpty() && discountType == DiscountType::none && !hasCustomer();
}

namespace {

Json groceryLinesJson(const QList<SaleOrderItemEntity>& lines) {
    Json out = Json::array();
    for (const auto& l : lines) out.push_back(l.toJson());
    return out;
}

// The document's readers: a wrong type fails the whole document.
[[noreturn]] void groceryWrongType(const char* key, const char* expected) {
    // The key leads the message, for example "note: expected text", so the failing field can be
    // found from the exception alone.
    throw JsonReadError(std::string(key) + ": expected " + expected);
}

// Treats a missing key and an explicit null alike, which lets the writers store null for an unset
// optional. The pointer refers into obj and must not outlive it. A lookup in a value that is not
// an object finds nothing, so callers check is_object first; otherwise a list would read as a
// document with every field absent.
const Json* groceryMember(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

QString groceryText(const Json& obj, const char* key) {
    const Json* v = groceryMember(obj, key);
    if (!v) return {};
    if (!v->is_string()) groceryWrongType(key, "text");
    return QString::fromStdString(v->get<std::string>());
}

// Whole numbers are accepted as well and widened to double; an absent number counts as 0.
double groceryNumber(const Json& obj, const char* key) {
    const Json* v = groceryMember(obj, key);
    if (!v) return 0;
    if (!v->is_number()) groceryWrongType(key, "number");
    return v->get<double>();
}

// A fraction is cut off.
int groceryInteger(const Json& obj, const char* key) { return static_cast<int>(groceryNumber(obj, key)); }

// The caller names the value for an absent flag, because the defaults differ from field to field.
bool groceryFlag(const Json& obj, const char* key, bool absent) {
    const Json* v = groceryMember(obj, key);
    if (!v) return absent;
    if (!v->is_boolean()) groceryWrongType(key, "flag");
    return v->get<bool>();
}

// Null counts as missing here too. Only presence is checked, so the caller still has to check the
// type.
const Json& groceryRequired(const Json& obj, const char* key) {
    const Json* v = groceryMember(obj, key);
    if (!v) throw JsonReadError(std::string(key) + ": required");
    return *v;
}

// Only absence is handled here; how a present value maps to an enumerator, and what an unknown one
// does, is left to the type's own fromJson.
template <class E>
E groceryEnum(const Json& obj, const char* key, E absent) {
    const Json* v = groceryMember(obj, key);
    if (!v) return absent;
    return tovix::fromJson<E>(*v);
}

// An absent list is an empty one, but a present list must hold objects only: a single null or
// number among good elements throws, and no partial list is returned. The order of the elements is
// kept.
template <class T, class Read>
QList<T> groceryList(const Json& obj, const char* key, Read read) {
    QList<T> out;
    const Json* v = groceryMember(obj, key);
    if (!v) return out;
    if (!v->is_array()) groceryWrongType(key, "list");
    for (const auto& e : *v) {
        if (!e.is_object()) groceryWrongType(key, "list of objects");
        out.push_back(read(e));
    }
    return out;
}

template <class T>
QList<T> groceryEntities(const Json& obj, const char* key) {
    return groceryList<T>(obj, key, [](const Json& e) { return tovix::fromJson<T>(e); });
}

// Lines are read by their own static fromJson, the counterpart of the toJson used in
// groceryLinesJson, rather than by the free template groceryEntities calls.
QList<SaleOrderItemEntity> groceryLines(const Json& obj, const char* key) {
    return groceryList<SaleOrderItemEntity>(obj, key, [](const Json& e) { return SaleOrderItemEntity::fromJson(e); });
}

QList<SaleProductEntity> groceryProducts(const Json& obj, const char* key) {
    return groceryList<SaleProductEntity>(obj, key, [](const Json& e) { return SaleProductEntity::fromJson(e); });
}

template <class T>
Json groceryEntitiesJson(const QList<T>& values) {
    Json out = Json::array();
    for (const auto& v : values) out.push_back(tovix::toJson(v));
    return out;
}

Json groceryProductsJson(const QList<SaleProductEntity>& values) {
    Json out = Json::array();
    for (const auto& v : values) out.push_back(v.toJson());
    return out;
}

// The fields a save writes and a restore keeps reset.
GrocceryState groceryResetForStore(const GrocceryState& state, bool wholesale) {
    // Fields not named here pass through, the cheques among them, except the one-shot ones:
    // copyWithTransients clears error, action, errorProduct, pendingMarking and the like precisely
    // because they are not given. Adding a field to this list therefore drops it from saves and
    // from restores at once.
    GrocceryChanges c;
    c.activeChequeIndex = 0;
    c.selectedItemIndex = 0;
    c.cartSectionIndex = 0;
    c.searchItems = QList<SaleProductEntity>{};
    c.paymentTypes = QList<PaymentTypeEntity>{};
    c.optionalPaymentTypes = QList<PaymentTypeEntity>{};
    c.selectedPaymentIndex = 0;
    c.bookmarkedProducts = QList<SaleProductEntity>{};
    // The flag comes from the caller, not from the state, so neither the running value nor a
    // stored one decides it.
    c.wholeSaleEnabled = wholesale;
    c.quantityErrorProducts = QHash<QString, bool>{};
    return state.copyWithTransients(std::move(c));
}

}  // namespace

// The keys here must match those in fromJson letter for letter. A renamed key would not fail on
// reading: these fields are all optional there, so the value would quietly turn into its default.
Json GroceryChequeEntity::toJson() const {
    Json j = Json::object();
    j["items"] = groceryLinesJson(items);
    j["chequeId"] = chequeId.toStdString();
    j["chequeNumber"] = chequeNumber.toStdString();
    j["sellerId"] = sellerId.toStdString();
    j["sellerName"] = sellerName.toStdString();
    j["discountType"] = tovix::toJson(discountType);
    j["discountValue"] = discountValue;
    j["customer"] = tovix::toJson(customer);
    j["note"] = note.toStdString();
    j["saleType"] = tovix::toJson(saleType);
    j["returnItems"] = groceryLinesJson(returnItems);
    j["canExchange"] = canExchange;
    j["isDraft"] = isDraft;
    j["debtAmount"] = debtAmount;
    j["tovixPayRefundableAmount"] = tovixPayRefundableAmount;
    Json payments = Json::array();
    for (const auto& p : parentPayments) payments.push_back(p.toJson());
    j["parentPayments"] = std::move(payments);
    j["parentFullyPaidByTovixPay"] = parentFullyPaidByTovixPay;
    // An unset receipt is written as null, which groceryMember reads back as absent, so the
    // optional stays unset after a round trip.
    j["soldReceipt"] = soldReceipt ? tovix::toJson(*soldReceipt) : Json(nullptr);
    j["parentLoyaltyPayment"] = parentLoyaltyPayment;
    return j;
}

// Every field may be missing: an empty object gives a plain sale with no lines and no discount. A
// field that is present with the wrong type still fails the cheque, and with it the whole state
// when called from grocceryStateFromJson.
GroceryChequeEntity GroceryChequeEntity::fromJson(const Json& j) {
    if (!j.is_object()) throw JsonReadError("cheque: expected an object");
    GroceryChequeEntity c;
    c.items = groceryLines(j, "items");
    c.chequeId = groceryText(j, "chequeId");
    c.chequeNumber = groceryText(j, "chequeNumber");
    c.sellerId = groceryText(j, "sellerId");
    c.sellerName = groceryText(j, "sellerName");
    c.discountType = groceryEnum(j, "discountType", DiscountType::none);
    c.discountValue = groceryNumber(j, "discountValue");
    // The customer is not optional in the cheque, so without one in the document it keeps its
    // default-constructed value.
    if (const Json* v = groceryMember(j, "customer")) {
        if (!v->is_object()) groceryWrongType("customer", "object");
        c.customer = tovix::fromJson<CustomerEntity>(*v);
    }
    c.note = groceryText(j, "note");
    c.saleType = groceryEnum(j, "saleType", SaleType::sale);
    c.returnItems = groceryLines(j, "returnItems");
    c.canExchange = groceryFlag(j, "canExchange", false);
    c.isDraft = groceryFlag(j, "isDraft", false);
    c.debtAmount = groceryNumber(j, "debtAmount");
    c.tovixPayRefundableAmount = groceryNumber(j, "tovixPayRefundableAmount");
    c.parentPayments = groceryList<payment::ParentPaymentEntity>(j, "parentPayments", [](const Json& e) {
        return tovix::fromJson<payment::ParentPaymentEntity>(e);
    });
    c.parentFullyPaidByTovixPay = groceryFlag(j, "parentFullyPaidByTovixPay", false);
    if (const Json* v = groceryMember(j, "soldReceipt")) {
        if (!v->is_object()) groceryWrongType("soldReceipt", "object");
        c.soldReceipt = tovix::fromJson<EposInfoEntity>(*v);
    }
    c.parentLoyaltyPayment = groceryNumber(j, "parentLoyaltyPayment");
    return c;
}

// Leaves category unset; type tells readers which of the two to look at. The entityId is taken as
// given and not compared with the product's own id.
GroceryFavorite GroceryFavorite::ofProduct(SaleProductEntity product, QString entityId, qint64 position, std::optional<QString> bookmarkId) {
    GroceryFavorite f;
    f.type = GroceryFavoriteType::product;
    f.product = std::move(product);
    f.entityId = std::move(entityId);
    f.position = position;
    f.bookmarkId = std::move(bookmarkId);
    return f;
}

GroceryFavorite GroceryFavorite::ofCategory(GroceryCategoryEntity category, QString entityId, qint64 position,
                                            std::optional<QString> bookmarkId) {
    GroceryFavorite f;
    f.type = GroceryFavoriteType::category;
    f.category = std::move(category);
    f.entityId = std::move(entityId);
    f.position = position;
    f.bookmarkId = std::move(bookmarkId);
    return f;
}

// The prefix keeps the two kinds apart when their ids coincide: id 7 gives "product:7" for a
// product and "category:7" for a category.
QString favoriteKey(GroceryFavoriteType type, const QString& entityId) {
    return (type == GroceryFavoriteType::product ? QStringLiteral("product:") : QStringLiteral("category:")) + entityId;
}

QString GroceryFavorite::key() const { return favoriteKey(type, entityId); }

// Keeps the order of the favourites as given, without sorting by position. The second test guards
// the dereference, so a product favourite without its product is skipped.
QList<SaleProductEntity> productsOf(const QList<GroceryFavorite>& favorites) {
    QList<SaleProductEntity> out;
    for (const auto& f : favorites) {
        if (f.type == GroceryFavoriteType::product && f.product) out.push_back(*f.product);
    }
    return out;
}

// Starts from a full copy and treats the changes in two ways: one-shot fields fall back to nothing
// unless given again, while the rest keep their value unless given. Fields not mentioned below,
// such as user and shop, are carried over untouched.
GrocceryState GrocceryState::copyWithTransients(GrocceryChanges c) const {
    GrocceryState s = *this;
    // A one-shot error or action lasts one state; the same value given twice in a row clears it.
    s.error = (!c.error || *c.error == error) ? GrocceryError::none : *c.error;
    // The comparison is with this state's action, not the copy's. Giving the same action three
    // times in a row to an idle state therefore yields the action, none, then the action again.
    s.action = (!c.action || *c.action == action) ? GrocceryAction::none : *c.action;
    // These six are overwritten without a test, so a change that omits one clears it. Code that
    // wants a pending marking to survive an unrelated change must pass it along again.
    s.errorProduct = std::move(c.errorProduct);
    s.createProductBarcode = std::move(c.createProductBarcode);
    s.pendingMarking = std::move(c.pendingMarking);
    s.submittedClient = std::move(c.submittedClient);
    s.discountLimitNotice = std::move(c.discountLimitNotice);
    s.postponedChequeId = std::move(c.postponedChequeId);
    // An absent category means "keep", so unsetting it needs a flag of its own. The flag wins when
    // both are given.
    if (c.clearSelectedFavoriteCategory) {
        s.selectedFavoriteCategory.reset();
    } else if (c.selectedFavoriteCategory) {
        s.selectedFavoriteCategory = std::move(c.selectedFavoriteCategory);
    }
    // An absent change keeps the old value; an empty list is a given value and does empty the
    // field.
    auto take = [](auto& field, auto& given) {
        if (given) field = std::move(*given);
    };
    take(s.activeChequeIndex, c.activeChequeIndex);
    take(s.bookmarkedProducts, c.bookmarkedProducts);
    take(s.cartSectionIndex, c.cartSectionIndex);
    take(s.categoryProducts, c.categoryProducts);
    take(s.categoryProductsStatus, c.categoryProductsStatus);
    take(s.categorySearchResults, c.categorySearchResults);
    take(s.categorySearchStatus, c.categorySearchStatus);
    take(s.categorySearchedQuery, c.categorySearchedQuery);
    take(s.cheques, c.cheques);
    take(s.clientSearchResults, c.clientSearchResults);
    take(s.clientSearchStatus, c.clientSearchStatus);
    take(s.eposEnabled, c.eposEnabled);
    take(s.favorites, c.favorites);
    take(s.favoritesLoaded, c.favoritesLoaded);
    take(s.favoritesReadError, c.favoritesReadError);
    take(s.gs1Enabled, c.gs1Enabled);
    take(s.multipleBarcodesEnabled, c.multipleBarcodesEnabled);
    take(s.optionalPaymentTypes, c.optionalPaymentTypes);
    take(s.paymentTypes, c.paymentTypes);
    take(s.permissions, c.permissions);
    take(s.productsWithSameBarcode, c.productsWithSameBarcode);
    take(s.quantityErrorProducts, c.quantityErrorProducts);
    take(s.searchItems, c.searchItems);
    take(s.searchStatus, c.searchStatus);
    take(s.searchedQuery, c.searchedQuery);
    take(s.selectedItemIndex, c.selectedItemIndex);
    take(s.selectedPaymentIndex, c.selectedPaymentIndex);
    take(s.showCheque, c.showCheque);
    take(s.showScreenKeyboard, c.showScreenKeyboard);
    take(s.wholeSaleEnabled, c.wholeSaleEnabled);
    return s;
}

// Null when the index points outside the list, which includes index 0 with no cheques, the state
// after restoring an empty list. The pointer refers into this state's list, so it must not be kept
// beyond the state or across a change to its cheques.
const GroceryChequeEntity* GrocceryState::activeCheque() const {
    if (activeChequeIndex < 0 || activeChequeIndex >= cheques.size()) return nullptr;
    return &cheques[activeChequeIndex];
}

// The position in the list, or -1 when no cheque has the id; the first match wins.
int GrocceryState::chequeIndexOf(const QString& chequeId) const {
    for (int i = 0; i < cheques.size(); ++i) {
        if (cheques[i].chequeId == chequeId) return i;
    }
    return -1;
}

// Also true when the stored results belong to another text: with searchedQuery "mil" and the field
// at "milk", the search counts as running even if its status says otherwise. That keeps results
// for the old text from passing as the answer to the new one. The comparison is exact, spaces
// included.
bool GrocceryState::searchInProgress(const QString& query) const {
    return searchStatus == SubmissionStatus::inProgress || searchedQuery != query;
}

bool GrocceryState::categorySearchInProgress(const QString& query) const {
    return categorySearchStatus == SubmissionStatus::inProgress || categorySearchedQuery != query;
}

// The fixed steps serve only when there are no settings. Settings with an empty list give an empty
// list, not these four.
QList<double> GrocceryState::quickDiscounts() const {
    if (!discountLimitSettings) return {15, 30, 50, 75};
    return discountLimitSettings->quickDiscounts;
}

// Writes from a reset copy, so the live state keeps its selections: with the third cheque active,
// the document holds activeChequeIndex 0 while the screen stays where it is.
Json grocceryStateToJson(const GrocceryState& state, bool wholesale) {
    const GrocceryState s = groceryResetForStore(state, wholesale);
    Json j = Json::object();
    Json cheques = Json::array();
    for (const auto& c : s.cheques) cheques.push_back(c.toJson());
    j["cheques"] = std::move(cheques);
    j["activeChequeIndex"] = s.activeChequeIndex;
    j["selectedItemIndex"] = s.selectedItemIndex;
    j["user"] = s.user ? tovix::toJson(*s.user) : Json(nullptr);
    j["shop"] = tovix::toJson(s.shop);
    j["loyaltyProgram"] = tovix::toJson(s.loyaltyProgram);
    j["cashBoxes"] = groceryEntitiesJson(s.cashBoxes);
    j["users"] = groceryEntitiesJson(s.users);
    j["userId"] = s.userId.toStdString();
    j["financesEnabled"] = s.financesEnabled;
    j["cartSectionIndex"] = s.cartSectionIndex;
    j["searchItems"] = groceryProductsJson(s.searchItems);
    j["grocceryCartStatus"] = tovix::toJson(s.grocceryCartStatus);
    // The reset has already cleared error, action and errorProduct, so these keys carry none, none
    // and null.
    j["error"] = tovix::toJson(s.error);
    j["action"] = tovix::toJson(s.action);
    j["showScreenKeyboard"] = s.showScreenKeyboard;
    j["paymentTypes"] = groceryEntitiesJson(s.paymentTypes);
    j["optionalPaymentTypes"] = groceryEntitiesJson(s.optionalPaymentTypes);
    j["selectedPaymentIndex"] = s.selectedPaymentIndex;
    j["bookmarkedProducts"] = groceryProductsJson(s.bookmarkedProducts);
    j["wholeSaleEnabled"] = s.wholeSaleEnabled;
    j["errorProduct"] = s.errorProduct ? s.errorProduct->toJson() : Json(nullptr);
    j["productsWithSameBarcode"] = s.productsWithSameBarcode ? groceryProductsJson(*s.productsWithSameBarcode) : Json(nullptr);
    Json marks = Json::object();
    // The reset has emptied the marks as well, so the object is written without entries; the key
    // stays because the reader knows it.
    for (auto it = s.quantityErrorProducts.begin(); it != s.quantityErrorProducts.end(); ++it) marks[it.key().toStdString()] = it.value();
    j["quantityErrorProducts"] = std::move(marks);
    j["showCheque"] = s.showCheque;
    return j;
}

// Rebuilds the state field by field, throwing at the first bad one. The shop, loyalty program,
// cash boxes, users and financesEnabled must be present; other fields fall back to defaults. State
// fields that have no key in the document, such as favourites and permissions, keep their
// default-constructed values.
GrocceryState grocceryStateFromJson(const Json& j, bool wholesale) {
    if (!j.is_object()) throw JsonReadError("GrocceryBloc: expected an object");
    GrocceryState s;
    s.cheques = groceryList<GroceryChequeEntity>(j, "cheques", [](const Json& e) { return GroceryChequeEntity::fromJson(e); });
    s.activeChequeIndex = groceryInteger(j, "activeChequeIndex");
    s.selectedItemIndex = groceryInteger(j, "selectedItemIndex");
    if (const Json* u = groceryMember(j, "user")) s.user = tovix::fromJson<UserEntity>(*u);
    s.shop = tovix::fromJson<ShopEntity>(groceryRequired(j, "shop"));
    s.loyaltyProgram = tovix::fromJson<LoyaltyProgramEntity>(groceryRequired(j, "loyaltyProgram"));
    // groceryEntities alone would accept a missing list as an empty one; going through
    // groceryRequired first makes its absence an error.
    if (!groceryRequired(j, "cashBoxes").is_array()) groceryWrongType("cashBoxes", "list");
    s.cashBoxes = groceryEntities<CashboxEntity>(j, "cashBoxes");
    if (!groceryRequired(j, "users").is_array()) groceryWrongType("users", "list");
    s.users = groceryEntities<UserEntity>(j, "users");
    s.userId = groceryText(j, "userId");
    // Read by hand because groceryFlag would replace a missing value with a default.
    const Json& finances = groceryRequired(j, "financesEnabled");
    if (!finances.is_boolean()) groceryWrongType("financesEnabled", "flag");
    s.financesEnabled = finances.get<bool>();
    s.cartSectionIndex = groceryInteger(j, "cartSectionIndex");
    // The result is dropped on purpose, since the reset empties this list anyway. The call remains
    // as a check: a malformed search item fails the restore. The other reads below without an
    // assignment work the same way.
    groceryProducts(j, "searchItems");
    s.grocceryCartStatus = groceryEnum(j, "grocceryCartStatus", SubmissionStatus::initial);
    groceryEnum(j, "error", GrocceryError::none);
    groceryEnum(j, "action", GrocceryAction::none);
    // Absent means shown, for the keyboard here and for showCheque below, unlike the flags that
    // default to false.
    s.showScreenKeyboard = groceryFlag(j, "showScreenKeyboard", true);
    groceryEntities<PaymentTypeEntity>(j, "paymentTypes");
    groceryEntities<PaymentTypeEntity>(j, "optionalPaymentTypes");
    s.selectedPaymentIndex = groceryInteger(j, "selectedPaymentIndex");
    groceryProducts(j, "bookmarkedProducts");
    groceryFlag(j, "wholeSaleEnabled", false);
    if (const Json* p = groceryMember(j, "errorProduct")) {
        if (!p->is_object()) groceryWrongType("errorProduct", "object");
        SaleProductEntity::fromJson(*p);
    }
    // Keeps unset and empty apart: a null or missing key leaves the optional unset, while an empty
    // list sets it to an empty list.
    if (groceryMember(j, "productsWithSameBarcode")) s.productsWithSameBarcode = groceryProducts(j, "productsWithSameBarcode");
    if (const Json* marks = groceryMember(j, "quantityErrorProducts")) {
        if (!marks->is_object()) groceryWrongType("quantityErrorProducts", "object");
        // Checks that each mark is a flag and stores none of them.
        for (const auto& [k, v] : marks->items()) {
            if (!v.is_boolean()) groceryWrongType("quantityErrorProducts", "flags");
        }
    }
    s.showCheque = groceryFlag(j, "showCheque", true);
    // Indexes read above are overwritten here: a stored activeChequeIndex of 7 becomes 0, so it
    // cannot point past the restored cheques.
    return groceryResetForStore(s, wholesale);
}

}  // namespace tovix::grocery
