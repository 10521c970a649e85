#pragma once

// The left half of the sale page: the search bar and one scrolling column with the return
// cart (while the sale carries return lines) and the sale cart (header, seller chips, lines).
// Every action becomes an event of the sale controller; the panel redraws from the next state
// and touches only the lines that changed.

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/new_sale/presentation/widgets/cart_item_product.h"
#include "features/new_sale/presentation/widgets/sale_panel_services.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QAbstractButton;
class QVariantAnimation;

namespace tovix {
class FlowLayout;
class ToggleSwitch;
}  // namespace tovix

namespace tovix::new_sale {

class SaleSearchBar;

// Keeps one CartItemProduct per key in a column, in the given order, creating, updating and
// removing only what changed.
class CartLineList : public QObject {
    Q_OBJECT
public:
    using Wire = std::function<void(CartItemProduct* line, const QString& key)>;
    CartLineList(QVBoxLayout* layout, int firstIndex, std::function<void(QWidget*)> refuseParked, Wire wire, QObject* parent = nullptr);
    void show(const QList<std::pair<QString, CartItemProduct::View>>& views);
    CartItemProduct* line(const QString& key) const { return lines_.value(key); }
    QStringList keys() const { return order_; }
    int count() const { return int(order_.size()); }

private:
    QVBoxLayout* layout_;
    int firstIndex_;
    std::function<void(QWidget*)> refuseParked_;
    Wire wire_;
    QHash<QString, CartItemProduct*> lines_;
    QStringList order_;
};

class SaleLeftPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLineStride = 104;  // scroll offset per selected line

    SaleLeftPanel(sale::SaleBloc& bloc, SalePanelServices services, QWidget* parent = nullptr);
    explicit SaleLeftPanel(sale::SaleBloc& bloc, QWidget* parent = nullptr) : SaleLeftPanel(bloc, SalePanelServices{}, parent) {}
    ~SaleLeftPanel() override;

    // Adds a product picked in the search, asking for marking codes first where needed.
    QCoro::Task<void> addProduct(sale::SaleProductEntity product);

    SaleSearchBar* searchBar() const { return searchBar_; }
    int selectedIndex() const { return selected_; }
    // The sale line of a product (key "dup:" + id for the earlier line of the same product).
    CartItemProduct* saleLine(const QString& key) const;
    CartItemProduct* returnLine(const QString& productId) const;
    QLabel* countLabel() const { return count_; }
    QAbstractButton* clearButton() const { return clear_; }
    QLabel* orderNumberLabel() const { return orderNumber_; }
    QWidget* emptyCart() const { return empty_; }
    QWidget* sellerChips() const { return chipsBox_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void render(const sale::SaleState& state);
    void renderHeader(const sale::SaleState& state);
    void renderSellers(const sale::SaleState& state);
    void renderLines(const sale::SaleState& state);
    void renderReturns(const sale::SaleState& state);
    void onKey(int key);
    void scrollToSelected();
    void refuseParked(QWidget* from);
    QCoro::Task<void> editMarkingCodes(sale::SaleOrderItemEntity line);
    QCoro::Task<void> runReturnFlow();
    QCoro::Task<void> runParkedFlow();
    QCoro::Task<void> confirmClear();
    QCoro::Task<void> addSeller();
    QCoro::Task<void> deleteSeller(UserEntity seller);
    void onSaleQuantity(const QString& productId, double value);
    void onSaleDelete(const QString& productId);
    void onReturnQuantity(const QString& productId, double value);
    void onReturnDelete(const QString& productId);
    void analytics(const QString& name) const { services_.analytics(name); }

    QPointer<sale::SaleBloc> bloc_;
    SalePanelServices services_;
    int selected_ = -1;
    SaleSearchBar* searchBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* returnCart_ = nullptr;
    QWidget* returnGap_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* countPill_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    ToggleSwitch* wholesale_ = nullptr;
    QWidget* loader_ = nullptr;
    QLabel* orderNumber_ = nullptr;
    QWidget* chipsBox_ = nullptr;
    FlowLayout* chips_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* linesBox_ = nullptr;
    CartLineList* saleLines_ = nullptr;
    CartLineList* returnLines_ = nullptr;
    QVariantAnimation* scrollAnimation_ = nullptr;
    std::optional<sale::SaleState> shown_;
    QList<sale::SellerChip> shownSellers_;
    std::optional<QString> shownSelectedSeller_;
    Subscription stateSub_;
    QMetaObject::Connection keys_;
};

}  // namespace tovix::new_sale
