#pragma once

#include "core/bloc/owned.h"

// One past order in a second side sheet: its lines with what is left to return (and those
// returned before), payments and details; the cashier chooses lines and confirms. Keys: Up and
// Down mark a line, Space or Enter chooses it whole, Left and Right take one less or one more of
// it, Ctrl+A chooses all, Ctrl+Enter returns, Escape goes back.

#include "features/return_exchange/presentation/blocs/order/return_order_bloc.h"
#include "features/return_exchange/presentation/pages/arguments/return_order_arguments.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;

namespace tovix {
class CustomButton;
}

namespace tovix::order_single {
class DetailsSection;
class OrderPaymentsBlock;
}  // namespace tovix::order_single

namespace tovix {
class OrderLineRowsModel;
}  // namespace tovix

namespace tovix::return_exchange {

using LineRowsModel = tovix::OrderLineRowsModel;
class PickList;

struct ReturnOrderPageInputs {
    std::shared_ptr<ReturnExchangeRepository> repository;
    QString orderId;
    QString currency = QStringLiteral("UZS");
    QString companyId;
};

class ReturnOrderPage : public QWidget {
    Q_OBJECT
public:
    explicit ReturnOrderPage(ReturnOrderPageInputs inputs, QWidget* parent = nullptr);
    ~ReturnOrderPage() override;

    static QCoro::Task<std::optional<ReturnOrderArguments>> open(QWidget* parent, ReturnOrderPageInputs inputs);

    OrderBloc* bloc() const { return bloc_.get(); }
    PickList* lines() const { return lines_; }
    QCheckBox* selectAll() const { return selectAll_; }
    CustomButton* returnButton() const { return return_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* cashierLabel() const { return cashier_; }
    order_single::DetailsSection* detailsSection() const { return details_; }
    // The answer of the enabled button; none while nothing may be returned.
    std::optional<ReturnOrderArguments> confirm();

Q_SIGNALS:
    void finished(std::optional<tovix::return_exchange::ReturnOrderArguments> answer);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const OrderState& state);
    void toggle(int row);

    ReturnOrderPageInputs in_;
    bloc::Owned<OrderBloc> bloc_;
    Subscription sub_;
    QWidget* loader_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* cashier_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
    PickList* lines_ = nullptr;
    LineRowsModel* model_ = nullptr;
    order_single::OrderPaymentsBlock* payments_ = nullptr;
    order_single::DetailsSection* details_ = nullptr;
    CustomButton* return_ = nullptr;
};

}  // namespace tovix::return_exchange
