#pragma once

// One line of the sale cart or of the return cart: the quantity field, the picture, name and
// codes, the line discount, the price (the way into the discount sheet), the seller and a
// delete button. A line sends nothing to the controller: its signals go to the cart that owns
// it, and while the order is parked every edit is refused before any signal leaves.

#include "features/sale/domain/entities/sale_entities.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QAbstractButton;

namespace tovix {
class Circle;
class CustomCachedNetworkImage;
}  // namespace tovix

namespace tovix::new_sale {

// The shortest exact decimal text of a quantity: 3, 2.5, and 2.0 for a whole real value.
QString quantityText(const Number& value);
// Spaces removed, 0 when the text is not a number.
double textToNumber(const QString& text);

// The quantity field of a cart line: a digit filter with the unit's precision, up and down
// steps, and a 500 ms pause before a typed value is handed on.
class NumberCounterInputField : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 500;

    struct Params {
        QString precision;  // the unit's precision text ("1", "0.01"); empty without a unit
        QString unit;       // the unit's short name
        Number value;
        double available = 0;
        bool selected = false;
        bool isOrderPostpone = false;
        bool markingDriven = false;
        bool allowNegativeBalance = false;
        bool operator==(const Params&) const = default;
    };

    explicit NumberCounterInputField(Params params, QWidget* parent = nullptr);
    ~NumberCounterInputField() override;

    void setParams(Params params);
    const Params& params() const { return params_; }
    QLineEdit* input() const { return input_; }
    QString text() const;
    void stepUp();
    void stepDown();

Q_SIGNALS:
    void changed(double value);
    void tapped();
    // An edit of a parked order was refused.
    void editRefused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void convert(const QString& text);
    void setShownText(const QString& text);
    void resizeToText();
    void applySuffix();
    void onKey(int key);

    Params params_;
    QLineEdit* input_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* pencil_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QTimer pause_;
    QMetaObject::Connection keys_;
};

class CartItemProduct : public QFrame {
    Q_OBJECT
public:
    struct View {
        sale::SaleOrderItemEntity item;
        Number quantity;  // measurementValue for a sale line, returnedMeasurementValue for a return line
        bool selected = false;
        bool visible = true;
        std::optional<QColor> sellerColor;
        bool priceEditable = false;    // the price opens the discount sheet
        bool markingEditable = false;  // a tap on the field edits the marking codes
        bool readOnly = false;         // an earlier line of the same product: quantity and delete do nothing
        bool isOrderPostpone = false;
        bool allowNegativeBalance = false;
        bool eposEnabled = false;
        QString currency = QStringLiteral("UZS");
        bool operator==(const View&) const = default;
    };

    // `refuseParked` shows the parked-order dialog.
    CartItemProduct(View view, std::function<void(QWidget*)> refuseParked, QWidget* parent = nullptr);
    ~CartItemProduct() override;

    // Redraws only what differs from the previous view.
    void setView(View view);
    const View& view() const { return view_; }
    NumberCounterInputField* quantityField() const { return field_; }
    QAbstractButton* priceButton() const { return price_; }
    QAbstractButton* deleteButton() const { return delete_; }
    QLabel* discountBadge() const { return badge_; }
    CustomCachedNetworkImage* picture() const { return picture_; }
    Circle* sellerDot() const { return sellerDot_; }
    QString priceText() const;

    bool isMarkingDriven() const;
    static double discountPercentOf(const sale::SaleOrderItemEntity& line);

Q_SIGNALS:
    void quantityChanged(double value);
    void deleteRequested();
    void priceTapped();
    void markingTapped();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void redraw(const View* previous);
    NumberCounterInputField::Params fieldParams() const;
    void onKey(int key);

    View view_;
    std::function<void(QWidget*)> refuseParked_;
    NumberCounterInputField* field_ = nullptr;
    CustomCachedNetworkImage* picture_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* codes_ = nullptr;
    QLabel* badge_ = nullptr;
    QAbstractButton* price_ = nullptr;
    QLabel* priceLabel_ = nullptr;
    QLabel* penIcon_ = nullptr;
    QWidget* sellerRow_ = nullptr;
    Circle* sellerDot_ = nullptr;
    QLabel* sellerName_ = nullptr;
    QAbstractButton* delete_ = nullptr;
    QMetaObject::Connection keys_;
};

}  // namespace tovix::new_sale
