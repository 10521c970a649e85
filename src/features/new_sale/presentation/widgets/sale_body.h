#pragma once

// The sale body: the left panel (search bar and carts) taking the free width with the hotkey
// strip along its bottom, and the right column, 384 wide, with the right panel and the totals
// and pay block anchored to its bottom.

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/new_sale/presentation/widgets/sale_panel_services.h"

#include <QWidget>

#include <functional>

namespace tovix::new_sale {

class BillingWidget;
class HotkeyHeaderWidget;
class SaleLeftPanel;
class SaleRightPanel;

class NewSaleBody : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> pay;
        std::function<void()> quickCash;
        std::function<void()> park;
    };

    NewSaleBody(sale::SaleBloc& bloc, SalePanelServices services, Actions actions, QWidget* parent = nullptr);
    // The billing block's inputs from the state: the quick cash action only while no return
    // lines and no quick payment are in flight, parking only without returned money.
    void render(const sale::SaleState& s);

    SaleLeftPanel* leftPanel() const { return left_; }
    SaleRightPanel* rightPanel() const { return right_; }
    BillingWidget* billing() const { return billing_; }
    HotkeyHeaderWidget* hotkeyHeader() const { return header_; }

private:
    sale::SaleBloc& bloc_;
    SalePanelServices services_;
    Actions actions_;
    SaleLeftPanel* left_ = nullptr;
    SaleRightPanel* right_ = nullptr;
    BillingWidget* billing_ = nullptr;
    HotkeyHeaderWidget* header_ = nullptr;
};

}  // namespace tovix::new_sale
