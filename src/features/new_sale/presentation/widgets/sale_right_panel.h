#pragma once

// The right column of the sale page: the customer of the sale, the receipt discount with the
// order's promo codes, and the note. Every control becomes an event of the sale controller;
// the panel keeps nothing of its own beyond the note's open flag and the focus of its fields.
// The totals and pay block (BillingWidget, billing_widget.h) is placed by the page.

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/new_sale/presentation/widgets/customer_section.h"
#include "features/new_sale/presentation/widgets/sale_panel_services.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QAbstractButton;
class QVBoxLayout;

namespace tovix {
class CustomerSearch;
class FlowLayout;
}  // namespace tovix

namespace tovix::new_sale {

class DiscountControls;

class PromoCodes : public QWidget {
    Q_OBJECT
public:
    explicit PromoCodes(QWidget* parent = nullptr);
    void setCodes(const QStringList& codes);
    QStringList codes() const { return codes_; }

Q_SIGNALS:
    void deleteRequested(const QString& code);

private:
    FlowLayout* layout_ = nullptr;
    QStringList codes_;
};

class AddNoteWidget : public QWidget {
    Q_OBJECT
public:
    explicit AddNoteWidget(std::function<void(const QString&)> analytics, QWidget* parent = nullptr);
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QAbstractButton* addButton() const { return add_; }
    QAbstractButton* deleteButton() const { return delete_; }
    QPlainTextEdit* field() const { return field_; }
    // Another order came on the screen: the note shows that order's comment, and a new sale (no
    // comment) starts with the note closed and empty. Nothing is sent.
    void showOrderComment(const QString& comment);

Q_SIGNALS:
    void changed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handKeysBack();

    std::function<void(const QString&)> analytics_;
    bool open_ = false;
    QAbstractButton* add_ = nullptr;
    QWidget* body_ = nullptr;
    QAbstractButton* delete_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
};

class SaleRightPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 384;

    SaleRightPanel(sale::SaleBloc& bloc, SalePanelServices services, QWidget* parent = nullptr);
    explicit SaleRightPanel(sale::SaleBloc& bloc, QWidget* parent = nullptr) : SaleRightPanel(bloc, SalePanelServices{}, parent) {}
    ~SaleRightPanel() override;

    // Sends the customer, then asks for its record and its debt.
    void onCustomerSelect(const CustomerEntity& customer);

    CustomerSection* customerSection() const { return customer_; }
    CustomerTile* customerTile() const { return customer_->tile(); }
    CustomerSearch* customerSearch() const { return customer_->search(); }
    QAbstractButton* createCustomerButton() const { return customer_->createButton(); }
    QWidget* discountSection() const { return discountSection_; }
    DiscountControls* discountControls() const { return discount_; }
    PromoCodes* promoCodes() const { return promo_; }
    AddNoteWidget* note() const { return note_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render(const sale::SaleState& state);
    void renderDiscount(const sale::SaleState& state);
    void onKey(int key);
    bool refuseIfParked();
    QCoro::Task<void> applyReceiptDiscount(QString unit, double value, bool userEntered);

    QPointer<sale::SaleBloc> bloc_;
    SalePanelServices services_;
    CustomerSection* customer_ = nullptr;
    std::optional<std::optional<QString>> shownOrder_;
    // A customer was picked while the keys were in the search.
    bool handBackOnChoice_ = false;
    QWidget* discountSection_ = nullptr;
    QWidget* discountGap_ = nullptr;
    DiscountControls* discount_ = nullptr;
    PromoCodes* promo_ = nullptr;
    AddNoteWidget* note_ = nullptr;
    Subscription stateSub_;
    QMetaObject::Connection keys_;
};

}  // namespace tovix::new_sale
