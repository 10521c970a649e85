#pragma once

// The discount input of the sale screen and the sheet that changes one cart line.
//
// DiscountControls is the one discount input: a money field, a "%" | currency switch and quick
// chips. The line sheet uses it for a line discount (a percent, or the line's new unit price),
// the right panel for the receipt discount (a percent, or the amount the receipt comes to).
// ProductDiscountPage is the side sheet of one line, with a free-price mode for products sold
// at a free price. openLineDiscount runs the whole flow from a tap on a line's price.

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/new_sale/presentation/widgets/sale_panel_services.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
#include <QLineEdit>

namespace tovix {
class CustomSwitch;
class CustomTextField;
class FlowLayout;
}  // namespace tovix

namespace tovix::new_sale {

inline const QString kPercentage = QStringLiteral("PERCENTAGE");
inline const QString kCurrency = QStringLiteral("CURRENCY");

class DiscountControls : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QList<double> presets;
        double appliedValue = 0;
        double upperBound = 0;  // the highest "CURRENCY" value
        bool autofocus = false;
        QString currencyLabel = QStringLiteral("UZS");
        std::optional<QString> initialUnit;
        bool arrowKeysSwitchUnit = false;            // the receipt field: Left/Right switch the unit
        std::function<void(const QString&)> submit;  // Enter; none: Enter only records
        double toggleBound = 0;
        bool receiptMode = false;
        bool hasAppliedValue = false;
        qint64 syncToken = 0;
        std::function<void(const QString&)> sendAnalytics;
    };

    explicit DiscountControls(Params params, QWidget* parent = nullptr);
    ~DiscountControls() override;

    // A rebuild of the owner with new parameters; the unit stays.
    void setParams(Params params);
    const QString& unit() const { return unit_; }
    QLineEdit* field() const { return field_; }
    CustomTextField* textField() const { return moneyField_; }
    CustomSwitch* unitSwitch() const { return switch_; }
    QList<QWidget*> chips() const { return chips_; }
    QStringList chipLabels() const;
    // Settles the typed text as leaving the field does.
    void commit();
    void switchUnit();

Q_SIGNALS:
    void changed(const QString& unit, double value, bool userEntered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildChips();
    void onEdited(const QString& text);
    void onChip(double percent, double amount);
    void setFieldText(const QString& text);
    double fieldNumber() const;
    void flashError(const QString& key);
    // A typed value over the limit, kept on show and applied never.
    void setRefused(bool refused);
    // The field shows the applied value again.
    void showApplied();
    // Hands the keys back to the page, settling the typed value or leaving the applied one.
    void leave(bool settle);

    Params params_;
    QString unit_;
    bool warned_ = false;
    CustomTextField* moneyField_ = nullptr;
    QLineEdit* field_ = nullptr;  // its input
    CustomSwitch* switch_ = nullptr;
    QWidget* chipBox_ = nullptr;
    FlowLayout* chipLayout_ = nullptr;
    QList<QWidget*> chips_;
    bool settling_ = false;
    bool refused_ = false;
    bool keepOnLeaving_ = false;
    bool focusOnShow_ = false;
};

struct ProductDiscountResult {
    QString unit;
    double value = 0;
    std::optional<double> freePrice;
    bool operator==(const ProductDiscountResult&) const = default;
};

// The side sheet of one cart line, 384 wide at the right edge. A click outside closes it
// without an answer.
class ProductDiscountPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 384;

    ProductDiscountPage(sale::SaleOrderItemEntity line, QList<double> presets, QString currency,
                        std::function<void(const QString&)> sendAnalytics = {}, QWidget* parent = nullptr);

    // Slides the sheet in over `context`'s window; its answer, none when it was dismissed.
    static QCoro::Task<std::optional<ProductDiscountResult>> open(QWidget* context, sale::SaleOrderItemEntity line, QList<double> presets,
                                                                  QString currency, std::function<void(const QString&)> sendAnalytics = {});

    std::optional<ProductDiscountResult> result() const { return result_; }
    bool isFreeMode() const { return mode_ == QStringLiteral("free"); }
    DiscountControls* controls() const { return controls_; }
    QLineEdit* freePriceField() const { return freePrice_; }
    void apply(std::optional<QString> text = std::nullopt);
    void toggleMode();

    // The line's unit price that a "CURRENCY" discount may not exceed.
    static double baseUnitPrice(const sale::SaleOrderItemEntity& line);
    ~ProductDiscountPage() override;

private:
    void buildBody();
    void answer(ProductDiscountResult r);
    void flashError(const QString& key);

    sale::SaleOrderItemEntity line_;
    QList<double> presets_;
    QString currency_;
    std::function<void(const QString&)> sendAnalytics_;
    QString unit_;
    double value_ = 0;
    QString mode_;
    double currentUnitPrice_ = 0;
    std::optional<ProductDiscountResult> result_;
    QWidget* body_ = nullptr;
    QLabel* title_ = nullptr;
    QPointer<DiscountControls> controls_;
    QPointer<QLineEdit> freePrice_;
    CustomSwitch* modeSwitch_ = nullptr;
};

// The presets of the state's discount limits, or 15, 30, 50 and 75 without limits.
QList<double> discountPresets(const sale::SaleState& state);

// A tap on a sale line's price: refuses a parked order, opens the sheet and sends its answer
// (a line discount, or the free price as a new line price).
QCoro::Task<void> openLineDiscount(QWidget* parent, QPointer<sale::SaleBloc> bloc, sale::SaleOrderItemEntity line,
                                   SalePanelServices services);

}  // namespace tovix::new_sale
