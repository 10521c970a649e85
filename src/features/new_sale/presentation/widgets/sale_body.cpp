/*
 * Arranges the sale page in two columns, the left panel over the hotkey header and the right panel
 * over the billing widget, and decides which actions billing offers. Both panels get the bloc and
 * work from it directly, while billing gets plain parameters that render() rebuilds from the bloc
 * and the given state. An action that is not allowed at the moment is passed as an empty function.
 */
#include "features/new_sale/presentation/widgets/sale_body.h"

#include "features/new_sale/presentation/widgets/billing_widget.h"
#include "features/new_sale/presentation/widgets/hotkey_header_widget.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tovix::new_sale {

NewSaleBody::NewSaleBody(sale::SaleBloc& bloc, SalePanelServices services, Actions actions, QWidget* parent)
    : QWidget(parent), bloc_(bloc), services_(std::move(services)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("newSaleBody"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* leftColumn = new QVBoxLayout;
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    left_ = new SaleLeftPanel(bloc, services_, this);
    leftColumn->addWidget(left_, 1);
    header_ = new HotkeyHeaderWidget(this);
    leftColumn->addWidget(header_);
    row->addLayout(leftColumn, 1);

    auto* rightBox = new QWidget(this);
    rightBox->setObjectName(QStringLiteral("newSaleRightColumn"));
    // The right column keeps its width and the left one takes the rest: 1280 pixels leave 896 for
    // the left.
    rightBox->setFixedWidth(384);
    auto* rightColumn = new QVBoxLayout(rightBox);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    right_ = new SaleRightPanel(bloc, services_, rightBox);
    rightColumn->addWidget(right_, 1);
    auto* billingRow = new QHBoxLayout;
    billingRow->setContentsMargins(0, 0, 32, 0);
    billing_ = new BillingWidget(BillingWidget::Params{}, rightBox);
    billingRow->addStretch(1);
    billingRow->addWidget(billing_);
    rightColumn->addLayout(billingRow);
    row->addWidget(rightBox);
    // Replaces the empty parameters billing was created with; the constructor connects to no state
    // signal, so later changes need another render() call.
    render(bloc.state());
}

// The figures and the return total are read from bloc_, the quick-cash and parked flags from `s`,
// so `s` should be the bloc's current state or the two halves disagree.
void NewSaleBody::render(const sale::SaleState& s) {
    auto params = BillingWidget::fromState(bloc_, services_.currency, services_.retailPrecision);
    params.pay = actions_.pay;
    params.quickCash = s.quickCashPayEnabled() ? actions_.quickCash : std::function<void()>{};
    // A parked sale taken over is not parked again (its stock would be held twice): the button
    // is grey and O does nothing.
    params.park = bloc_.calculatePriceReturnItems() == 0 && !s.isOrderPostpone ? actions_.park : std::function<void()>{};
    billing_->setParams(std::move(params));
}

}  // namespace tovix::new_sale
