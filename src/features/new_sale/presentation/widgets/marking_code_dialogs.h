#pragma once

// Collecting the marking codes of marked goods: while selling (ScanMarkedProductDialog) and
// while returning a sold line (ReturnMarkedProductDialog). A scanner types into the focused
// field and ends the code with Enter; a code can also be typed by hand. Codes are kept exactly
// as scanned: nothing is trimmed, added or removed.

#include "features/sale/domain/entities/sale_entities.h"
#include "shared/domain/entities/order_item_entity.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;

namespace tovix {
class CustomButton;
}

namespace tovix::new_sale {

using sale::SaleProductEntity;

// The verdict on one scanned code: valid, or the message key (already translated) to flash.
struct MarkingCodeVerdict {
    bool valid = false;
    QString message;
};
MarkingCodeVerdict checkMarkingCode(const QString& code);

// The product row of the marking dialogs: picture, name, sku / barcode and the count of codes.
class ProductItem : public QWidget {
    Q_OBJECT
public:
    ProductItem(int count, SaleProductEntity product, QWidget* parent = nullptr);
    void setCount(int count);
    QString countText() const;

private:
    SaleProductEntity product_;
    QLabel* count_ = nullptr;
};

// What both dialogs share: the header, the hint, the product row, the input or its status badge
// and the confirm button. Subclasses decide what a scan does.
class MarkingCodeDialogBase : public QDialog {
    Q_OBJECT
public:
    // Status texts: "" (idle), "adding", "removing", "error", "not_found".
    QString status() const { return status_; }
    QStringList codes() const { return codes_; }
    QLineEdit* input() const { return input_; }
    CustomButton* confirmButton() const { return confirm_; }
    QWidget* closeButton() const { return close_; }
    QString badgeText() const;
    // Handles a submitted code as Enter in the field does.
    void submit(const QString& code);

protected:
    MarkingCodeDialogBase(const QString& titleKey, const QString& hintPrefix, const QString& buttonKey, SaleProductEntity product,
                          QStringList codes, QWidget* parent);
    // Decides the status of a valid code and changes codes_ accordingly.
    virtual QString acceptValid(const QString& code) = 0;
    QStringList codes_;

private:
    void refresh();
    void showStatus(const QString& status);
    QString buttonKey_;
    QString status_;
    QLineEdit* input_ = nullptr;
    QLabel* badge_ = nullptr;
    QStackedWidget* bottom_ = nullptr;
    CustomButton* confirm_ = nullptr;
    QWidget* close_ = nullptr;
    ProductItem* item_ = nullptr;
    QTimer* statusReset_ = nullptr;
};

class ScanMarkedProductDialog : public MarkingCodeDialogBase {
    Q_OBJECT
public:
    ScanMarkedProductDialog(bool editMode, QStringList markingCodes, SaleProductEntity product, QWidget* parent = nullptr);
    // The codes when confirmed, none when closed.
    static QCoro::Task<std::optional<QStringList>> open(QWidget* parent, bool editMode, QStringList markingCodes, SaleProductEntity product);

protected:
    QString acceptValid(const QString& code) override;
};

class ReturnMarkedProductDialog : public MarkingCodeDialogBase {
    Q_OBJECT
public:
    explicit ReturnMarkedProductDialog(OrderItemEntity line, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QStringList>> open(QWidget* parent, OrderItemEntity line);

    // The sold codes not yet taken back by another return, in sale order.
    static QStringList returnableCodes(const OrderItemEntity& line);
    QStringList returnable() const { return returnable_; }
    int maxCodes() const { return maxCodes_; }

protected:
    QString acceptValid(const QString& code) override;

private:
    OrderItemEntity line_;
    QStringList returnable_;
    int maxCodes_ = 1;
};

// The sale-side product of a sold line, for the product row.
SaleProductEntity saleProductOf(const OrderItemEntity& line);

// Runs the return dialog for every returned line that needs codes (codes stored on the line, or
// a marked product while fiscal mode is on). The codes by product id; none when the cashier gave
// up on any line or the context went away.
QCoro::Task<std::optional<QHash<QString, QStringList>>> collectReturnMarkingCodes(QPointer<QWidget> context, bool eposEnabled,
                                                                                  QList<OrderItemEntity> lines);

}  // namespace tovix::new_sale
