#pragma once

// The debt sheets' shared parts: the titled value panel, the debt's summary and the shop's panel
// of the payment sheet's left column, the grid of chosen payment types with its cards, and the
// dotted frame an empty list shows.

#include "features/clients_debt_module/domain/client_debt_entities.h"
#include "shared/domain/entities/payment_type_entity.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tovix::clients_debt {

// A title above its value (at most two lines, 200 wide); with an action the value is blue, an
// arrow follows it and the panel is pressed by a click, Enter or Space.
class DetailOptionCard : public QFrame {
public:
    DetailOptionCard(const QString& titleKey, const QString& value, QWidget* parent, bool dot = false, std::function<void()> onTap = {},
                     std::optional<QColor> valueColor = std::nullopt);
    void setValue(const QString& value);
    QLabel* valueLabel() const { return value_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void()> onTap_;
    bool dot_ = false;
    QLabel* value_ = nullptr;
};

// The debt summary of the payment sheet, 320 wide: one debt's number, customer, amount and
// repayment date, or for a customer's debts the customer, the unpaid debts and the active total.
class ClientDebtDetails : public QFrame {
public:
    explicit ClientDebtDetails(QWidget* parent = nullptr);
    void setInputs(bool bulk, const std::optional<ClientDebtEntity>& debt, int unpaidCount, double totalActive, const QString& customerName,
                   const QString& currency);
    // The shown values, top to bottom.
    QStringList values() const;

private:
    QVBoxLayout* column_ = nullptr;
    QStringList shown_;
};

// The shop (behind its green dot) and the cashier, in the summary's card style.
class CurrentShopDetails : public QFrame {
public:
    explicit CurrentShopDetails(QWidget* parent = nullptr);
    void setInputs(const QString& shopName, const QString& cashierName);
    QStringList values() const;

private:
    DetailOptionCard* shop_ = nullptr;
    DetailOptionCard* cashier_ = nullptr;
};

// One chosen payment type of a debt payment, 128 high: the name with its red close mark, the
// amount field (never above the largest allowed amount) and, for the two base types no payment
// screen offers, what the amount is out of.
class DebtSelectedPaymentTypeCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 128;
    DebtSelectedPaymentTypeCard(const PaymentTypeEntity& type, double largest, double amount, const QString& currency, QWidget* parent = nullptr);
    // New inputs from the grid: a current amount above 0 the field does not show replaces its text.
    void setInputs(double largest, double amount);
    QLineEdit* field() const { return field_; }
    QAbstractButton* removeButton() const { return remove_; }
    QLabel* outOfAmount() const { return outOf_; }
    double largest() const { return largest_; }

Q_SIGNALS:
    void changed(double amount);
    void removed(double amount);

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();
    void showOutOf();

    PaymentTypeEntity type_;
    double largest_;
    double reported_;
    QString currency_;
    QLineEdit* field_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    QLabel* outOf_ = nullptr;
};

// The chosen payment types of a debt payment, three 128-high cards to a row, 8 apart and rows 16
// apart, then a dashed place per offered type not chosen. A card's largest amount is the rest of
// the debt plus its own, so the chosen amounts never exceed the debt.
class DebtSelectedPaymentTypesListView : public QWidget {
    Q_OBJECT
public:
    explicit DebtSelectedPaymentTypesListView(const QString& currency, QWidget* parent = nullptr);
    void setInputs(const QList<PaymentTypeEntity>& offered, const QList<std::pair<PaymentTypeEntity, double>>& chosen, double totalPrice);
    const QList<DebtSelectedPaymentTypeCard*>& cards() const { return cards_; }
    const QList<QWidget*>& placeholders() const { return placeholders_; }

Q_SIGNALS:
    void changed(const PaymentTypeEntity& type, double amount);
    void removed(const PaymentTypeEntity& type, double amount);
    // A card made for a type just chosen, the newest one last.
    void cardAdded(DebtSelectedPaymentTypeCard* card, bool newest);

private:
    QString currency_;
    QGridLayout* grid_ = nullptr;
    QList<PaymentTypeEntity> types_;
    QList<DebtSelectedPaymentTypeCard*> cards_;
    QList<QWidget*> placeholders_;
};

// An empty list's place: a dotted frame 355 high with a title and a line under it.
class CustomEmptyContainer : public QFrame {
public:
    CustomEmptyContainer(const QString& titleKey, const QString& textKey, QWidget* parent = nullptr);
    static constexpr int kHeight = 355;

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace tovix::clients_debt
