#pragma once

// The line sheet's own controller: the texts of its quantity, discount and free-price tabs as
// they are keyed, with the keying rules of each (decimal point, backspace, leading zeros,
// grouping), the stock bound of the quantity and the bounds of the discount, and the quantity
// keyed either in the line's unit or as a sum of money. It never touches the cheque: Apply reads
// its state and hands the result to the grocery controller.

#include "core/bloc/controller.h"
#include "features/grocery_sale/domain/grocery_entities.h"

#include <memory>
#include <variant>

namespace tovix {
class LocalStorage;
}

namespace tovix::grocery {

enum class InputFieldTab { count,
                           discount,
                           freePrice };
enum class GroceryCountInputMode { measure,
                                   sum };

struct GroceryItemInputFieldState {
    QString countText;
    QString discountText;
    QString freePriceText;
    DiscountType discountType = DiscountType::percent;
    InputFieldTab activeTab = InputFieldTab::count;
    GroceryCountInputMode inputMode = GroceryCountInputMode::measure;
    QString sumText;
    bool showError = false;
    QString errorMessage;
    std::optional<SaleOrderItemEntity> product;
    QString measurementType;
    double availableCount = 0;
    // The last quantity keyed as a sum, with that sum: shown as keyed instead of recomputed.
    QString frozenCountText;
    QString frozenSumText;
    bool operator==(const GroceryItemInputFieldState&) const = default;

    // Price of one unit that turns sums into quantities (the keyed discount or free price in).
    double sumUnitPrice() const;
    // The same without the discount.
    double sumToggleUnitPrice() const;
    bool isDicimalCount() const;
    bool showSumToggle() const;
    bool isSumActive() const { return showSumToggle() && inputMode == GroceryCountInputMode::sum; }
    bool isSumBased() const;
    bool hasFrozenPair() const { return !frozenCountText.isEmpty() && !frozenSumText.isEmpty(); }
    double measureValue() const;
    double sumValue() const;
    bool isReturnItem() const;
    bool isService() const;
    // A return line's sum seeded on the switch to sum mode and never keyed.
    bool isUneditedReturnSumSeed() const;
    double countSum() const;
    QString sumSeedText(int precision) const;
    QString countTextFromSum() const;
    // The quantity Apply uses.
    double appliedQuantity() const;
    std::optional<QString> unitPrecision() const;
};

struct InitializeFieldsEvent {
    SaleOrderItemEntity product;
};
struct ChangeTabEvent {
    int tabIndex = 0;
};
struct KeyPressedEvent {
    QString value;  // "0".."9", "." or "delete"
    bool isDicimalCount = true;
    bool isReturnItem = false;
};
struct ChangeValueEvent {
    QString value;
    bool isReturnItem = false;
};
struct ApplyScaleWeightEvent {
    QString value;  // already in the line's unit
    bool isReturnItem = false;
};
struct IncrementCountEvent {
    bool isReturnItem = false;
};
struct DecrementCountEvent {};
struct ChangeDiscountTypeEvent {
    DiscountType discountType = DiscountType::percent;
};
struct ToggleCountInputModeEvent {
    GroceryCountInputMode mode = GroceryCountInputMode::measure;
};

using GroceryItemInputFieldEvent = std::variant<InitializeFieldsEvent, ChangeTabEvent, KeyPressedEvent, ChangeValueEvent,
                                                ApplyScaleWeightEvent, IncrementCountEvent, DecrementCountEvent,
                                                ChangeDiscountTypeEvent, ToggleCountInputModeEvent>;

class GroceryItemInputFieldBloc : public bloc::Cubit<GroceryItemInputFieldState> {
public:
    GroceryItemInputFieldBloc(QString countText, QString discountText, DiscountType discountType, QString freePriceText,
                              std::shared_ptr<LocalStorage> storage, double availableCount);

    // Every event is handled at once, in arrival order.
    void add(const GroceryItemInputFieldEvent& event);
    double appliedQuantity() const { return state().appliedQuantity(); }

private:
    void onInitialize(const InitializeFieldsEvent& e);
    void onKey(const KeyPressedEvent& e);
    void onChangeValue(const ChangeValueEvent& e);
    void onScaleWeight(const ApplyScaleWeightEvent& e);
    void onIncrement(const IncrementCountEvent& e);
    void onDecrement();
    void onDiscountType(const ChangeDiscountTypeEvent& e);
    void onToggleMode(const ToggleCountInputModeEvent& e);

    void measureKey(const QString& key, bool isReturn);
    void sumKey(const QString& key, bool isReturn);
    void discountKey(const QString& key);
    void freePriceKey(const QString& key);
    // The quantity or sum over the bound, clamped, with its message.
    void clampCount(GroceryItemInputFieldState s);
    void clampSum(GroceryItemInputFieldState s);
    void setDiscountChecked(GroceryItemInputFieldState s, const QString& text, double value, const QString& plainText);
    void freezeMeasure(const QString& text);
    void freezeSum(const QString& text);
    bool exceedsAvailable(double quantity, bool isReturn) const;
    QString currency() const;
    void showError(GroceryItemInputFieldState& s, const QString& key, const QString& value = {}) const;
    static void clearError(GroceryItemInputFieldState& s);

    std::shared_ptr<LocalStorage> storage_;
};

// Whole part regrouped with spaces, the rest from the first point kept: "0012.5" -> "12.5".
QString groupThousands(const QString& text);

}  // namespace tovix::grocery
