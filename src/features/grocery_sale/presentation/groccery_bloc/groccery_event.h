/*
 * Plain data structs that tell the grocery controller what to do: each is added to its queue and
 * reaches the handler registered for that type with on<>. They hold values and equality, no
 * behaviour. Some are also queued by the controller itself: a favourites change queues a new load,
 * a category refresh repeats the search, and code without an emitter sends a whole state in
 * AddGroceryEvent. That event holds GrocceryState by value, so the state's full definition has to
 * be included before it.
 */
#pragma once

// The events of the grocery controller. Fields named chequeId hold a cheque's id when they are
// text and its position in the tabs when they are an integer.

#include "features/grocery_sale/domain/grocery_entities.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/order_item_entity.h"

#include <QHash>
#include <QSet>

namespace tovix::grocery {

// The members are variadic because a type such as QHash<QString, QStringList> has a comma that the
// preprocessor takes for an argument separator; __VA_ARGS__ puts the pieces back together. An
// event without data passes an empty argument, and two of its kind compare equal. The structs are
// aggregates, so SearchGroceryCategoryEvent{query} fills members in the order written here:
// reordering two members of the same type would silently swap their values. Each member type needs
// its own operator==, or comparing the event will not compile.
#define TOVIX_GROCERY_EVENT(Name, ...)                \
    struct Name {                                     \
        __VA_ARGS__                                   \
        bool operator==(const Name&) const = default; \
    };

// Numbers, flags and discount types in this list have initialisers, so leaving one out gives a
// defined value; showCheque is the one flag that starts as true. An absent optional differs from
// an empty value. Some values choose a path in the handler: quantity 0 in
// UpdateReturnItemQuantityEvent removes the line, and isPostpone in SetPostponeOrderEvent decides
// between a parked sale and a draft.
TOVIX_GROCERY_EVENT(GroceryInitialEvent, bool refreshGrocery = false;)
TOVIX_GROCERY_EVENT(CreateChequeEvent, )
TOVIX_GROCERY_EVENT(SwitchChequeEvent, int index = 0;)
// A cheque id closes that cheque (the parked one); none closes the active one.
TOVIX_GROCERY_EVENT(DeleteChequeEvent, bool afterSale = false; std::optional<QString> chequeId;)
TOVIX_GROCERY_EVENT(AddProductEvent, SaleOrderItemEntity product; int chequeId = 0; bool fromBookmarked = false;
                    std::optional<double> byValue; std::optional<QStringList> markingCodes;)
TOVIX_GROCERY_EVENT(SelectProductEvent, int productIndex = 0; QString chequeId;)
TOVIX_GROCERY_EVENT(IncrementQuantityEvent, int productIndex = 0; int chequeId = 0;)
TOVIX_GROCERY_EVENT(DecrementQuantityEvent, int productIndex = 0; int chequeId = 0;)
TOVIX_GROCERY_EVENT(UpdateQuantityEvent, int productIndex = 0; QString chequeId; double quantity = 0; bool isSumInput = false;
                    double enteredSum = 0; std::optional<QStringList> markingCodes;)
TOVIX_GROCERY_EVENT(AddProductByBarcodeEvent, QString barcode;)
TOVIX_GROCERY_EVENT(SelectNextProductEvent, )
TOVIX_GROCERY_EVENT(SelectPreviousProductEvent, )
TOVIX_GROCERY_EVENT(UpdateDiscountEvent, double discount = 0; DiscountType type = DiscountType::none;)
TOVIX_GROCERY_EVENT(UpdateTotalDiscountForCheque, double discount = 0; DiscountType type = DiscountType::none;)
TOVIX_GROCERY_EVENT(RemoveChequeDiscountEvent, )
TOVIX_GROCERY_EVENT(RevalidateChequeDiscountEvent, QString chequeId;)
TOVIX_GROCERY_EVENT(UpdateFreePriceEvent, double freePrice = 0;)
TOVIX_GROCERY_EVENT(AddClientEvent, CustomerEntity client;)
TOVIX_GROCERY_EVENT(RemoveClientEvent, QString chequeId;)
TOVIX_GROCERY_EVENT(SearchGroceryClientEvent, QString query;)
TOVIX_GROCERY_EVENT(SubmitGroceryClientSearchEvent, QString query;)
TOVIX_GROCERY_EVENT(SearchGrocceryProductEvent, QString query;)
TOVIX_GROCERY_EVENT(DeleteItemPopupEvent, )
TOVIX_GROCERY_EVENT(DeleteItemFromChequeEvent, )
TOVIX_GROCERY_EVENT(OpenProductCardEvent, )
TOVIX_GROCERY_EVENT(ScreenKeyboardToggleEvent, )
TOVIX_GROCERY_EVENT(GetPaymentTypesEvent, QString cashboxId;)
TOVIX_GROCERY_EVENT(SelectPaymentTypeEvent, int index = 0;)
TOVIX_GROCERY_EVENT(WholeSaleToggleEvent, )
TOVIX_GROCERY_EVENT(SaveNoteEvent, QString note;)
// The sale session's user, shop and cash boxes as they are now (after a shop change, a join, a reload).
TOVIX_GROCERY_EVENT(SaleSessionChangedEvent, std::optional<UserEntity> user; ShopEntity shop; QList<CashboxEntity> cashBoxes;)
TOVIX_GROCERY_EVENT(CreateGroceryPostponeEvent, QString comment; QString time; QString cashboxId; QString cashboxName;
                    bool showCheque = true;)
TOVIX_GROCERY_EVENT(RefreshGroceryEvent, )
TOVIX_GROCERY_EVENT(CreateReturnSaleEvent, QList<OrderItemEntity> returnItems; OrderEntity order; QHash<QString, QStringList> labels;
                    bool hasCashboxEpos = false;)
TOVIX_GROCERY_EVENT(UpdateReturnItemQuantityEvent, int productIndex = 0; QString chequeId; double quantity = 0;)
TOVIX_GROCERY_EVENT(AddGroceryEvent, GrocceryState state;)
TOVIX_GROCERY_EVENT(SetPostponeOrderEvent, OrderEntity order; std::optional<CustomerEntity> customer; bool isPostpone = false;)
TOVIX_GROCERY_EVENT(SetQuantityErrorEvent, QString productId; QString chequeId; int productIndex = 0;)
TOVIX_GROCERY_EVENT(ClearQuantityErrorEvent, QString productId;)
TOVIX_GROCERY_EVENT(SetGroceryPermissionsEvent, PermissionMap permissions;)
TOVIX_GROCERY_EVENT(SetGroceryGs1EnabledEvent, bool gs1Enabled = false;)
TOVIX_GROCERY_EVENT(SetGroceryDiscountLimitSettingsEvent, std::optional<DiscountLimitSettings> settings;)
TOVIX_GROCERY_EVENT(SetGroceryMultipleBarcodesEnabledEvent, bool multipleBarcodesEnabled = false;)
TOVIX_GROCERY_EVENT(SetGroceryEposEnabledEvent, bool eposEnabled = false;)
TOVIX_GROCERY_EVENT(GetBookmarkedProdcutsEvent, )
TOVIX_GROCERY_EVENT(AddBookmarkedProductEvent, SaleProductEntity product;)
TOVIX_GROCERY_EVENT(ApplyBookmarkEditChangesEvent, QList<GroceryFavorite> favorites; QSet<QString> deletableKeys;)
TOVIX_GROCERY_EVENT(OpenFavoriteCategoryEvent, GroceryCategoryEntity category;)
TOVIX_GROCERY_EVENT(CloseFavoriteCategoryEvent, )
TOVIX_GROCERY_EVENT(SearchGroceryCategoryEvent, QString query;)
TOVIX_GROCERY_EVENT(RefreshGroceryCategoriesEvent, )

#undef TOVIX_GROCERY_EVENT

}  // namespace tovix::grocery
