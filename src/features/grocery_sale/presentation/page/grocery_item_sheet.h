#pragma once

#include "core/bloc/owned.h"

// The sheet in which the cashier changes one cheque line: its quantity (keyed in the unit, as
// a sum of money, stepped, or weighed), its manual discount and its free price, or removes it.
// The keying rules live in the item input controller; the sheet shows its state, turns keys,
// taps and scale weights into its events and builds the result. Keys: digits, "." and
// Backspace go to the keypad, Left and Right change the tab, Enter applies, Escape goes back.

#include "core/async/subscription.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"
#include "features/grocery_sale/presentation/item_input/grocery_item_input_field_bloc.h"
#include "features/grocery_sale/presentation/weight_scale/weight_scale_cubit.h"

#include <QDialog>
#include <QPointer>

#include <variant>

class QFrame;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QAbstractButton;

namespace tovix {
class CustomTextField;
class LocalStorage;
class MultiOptionSwitch;
class CustomSwitch;
}  // namespace tovix

namespace tovix::grocery {

// The line was removed ("delete" reached the controller), the marking codes are to be edited,
// or a result to apply.
struct ItemSheetRemoved {};
struct ItemSheetEditMarkings {};
using ItemSheetResult = std::variant<std::monostate, GrocceryBloc::ProductSheetResponse, ItemSheetRemoved, ItemSheetEditMarkings>;

class GroceryCartItemActionSheet : public QDialog {
    Q_OBJECT
public:
    struct Inputs {
        SaleOrderItemEntity line;
        QPointer<GrocceryBloc> bloc;
        QString chequeId;
        int lineIndex = 0;
        SaleType saleType = SaleType::sale;
        bool manualDiscount = false;
        std::shared_ptr<LocalStorage> storage;
        QPointer<WeightScaleCubit> scale;
        bool scaleReading = false;
    };
    explicit GroceryCartItemActionSheet(Inputs inputs, QWidget* parent = nullptr);
    ~GroceryCartItemActionSheet() override;

    static QCoro::Task<ItemSheetResult> open(QWidget* parent, Inputs inputs);

    GroceryItemInputFieldBloc& input() { return *input_; }
    ItemSheetResult result() const { return result_; }
    int tabCount() const { return int(tabs_.size()); }
    MultiOptionSwitch* tabSwitch() const { return tabSwitch_; }
    // The quantity or sum, its unit or currency drawn after it.
    SuffixedLineEdit* quantityField() const { return quantity_; }
    // A marked line's count and the pencil that closes the sheet to edit its marking codes (so
    // does the key M).
    QWidget* markedCount() const { return markedCount_; }
    QLabel* markedCountText() const { return markedCountText_; }
    QAbstractButton* editMarkingsButton() const { return editMarkings_; }
    QLineEdit* discountField() const;
    QLineEdit* freePriceField() const;
    void chooseTab(int position);
    void pressKey(const QString& key);
    void applyResult();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void render(const GroceryItemInputFieldState& s);
    void onScale(const WeightScaleState& s);
    void remove();
    void decrement();
    void showFlash(const QString& text);
    bool marked() const;
    void editMarkings();
    // The shown value of the active tab is marked, as a field's text is on entering it: the
    // first digit keyed replaces it rather than going on after it.
    void markShown();
    void endReplacing();
    QLineEdit* activeField() const;

    Inputs inputs_;
    bloc::Owned<GroceryItemInputFieldBloc> input_;
    Subscription inputSub_;
    Subscription scaleSub_;
    ItemSheetResult result_;
    QList<InputFieldTab> tabs_;
    GroceryItemInputFieldState previous_;
    WeightScaleReadTarget target_;
    QString currency_;

    QFrame* card_ = nullptr;
    MultiOptionSwitch* tabSwitch_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    SuffixedLineEdit* quantity_ = nullptr;
    CustomTextField* quantityBox_ = nullptr;
    bool quantityDecimals_ = true;
    QLabel* quantityLine_ = nullptr;
    CustomSwitch* modeSwitch_ = nullptr;
    QAbstractButton* plus_ = nullptr;
    QAbstractButton* minus_ = nullptr;
    QAbstractButton* scaleButton_ = nullptr;
    QWidget* markedCount_ = nullptr;
    QLabel* markedCountText_ = nullptr;
    QAbstractButton* editMarkings_ = nullptr;
    CustomTextField* discount_ = nullptr;
    CustomSwitch* discountType_ = nullptr;
    CustomTextField* freePrice_ = nullptr;
    bool replacing_ = true;
};

}  // namespace tovix::grocery
