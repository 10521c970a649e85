#pragma once

// The totals and pay block pinned to the bottom of the sale page's right column: subtotal,
// discount, the pay button and the park button. Its inputs come from the page.

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"

#include <QWidget>

#include <functional>

class QLabel;
class QAbstractButton;

namespace tovix {
class MakeShimmer;
}  // namespace tovix

namespace tovix::new_sale {

class BillingWidget : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::function<void()> pay;
        std::function<void()> quickCash;  // none: not offered
        std::function<void()> park;       // none: parking not offered
        bool loading = false;
        double subtotal = 0;
        double total = 0;
        bool enabled = false;
        QString payLabel;  // a message key
        QString currency = QStringLiteral("UZS");
        int precision = 0;
    };

    explicit BillingWidget(Params params, QWidget* parent = nullptr);
    ~BillingWidget() override;
    void setParams(Params params);
    const Params& params() const { return params_; }

    QAbstractButton* payButton() const { return pay_; }
    QAbstractButton* parkButton() const { return park_; }
    QLabel* subtotalLabel() const { return subtotal_; }
    QLabel* discountLabel() const { return discount_; }
    QLabel* totalLabel() const { return total_; }
    // Shimmers while the sale's action runs.
    MakeShimmer* shimmer() const { return shimmer_; }

    // The inputs of the block from the controller's state (the page adds the actions).
    static Params fromState(const sale::SaleBloc& bloc, QString currency, int precision);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void redraw();
    void onKey(int key);

    Params params_;
    QLabel* subtotal_ = nullptr;
    QLabel* discount_ = nullptr;
    QAbstractButton* pay_ = nullptr;
    QLabel* payText_ = nullptr;
    QLabel* total_ = nullptr;
    QAbstractButton* park_ = nullptr;
    QLabel* parkText_ = nullptr;
    MakeShimmer* shimmer_ = nullptr;
    QMetaObject::Connection keys_;
};

}  // namespace tovix::new_sale
