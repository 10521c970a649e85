#pragma once

// Collecting the marking codes of marked goods: while selling (ScanMarkedProductDialog) and
// while returning a sold line (ReturnMarkedProductDialog). A scanner types into the focused
// field and ends the code with Enter; a code can also be typed by hand. Codes are kept as
// scanned, only without the group separators between their fields: nothing is trimmed or added.

#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "shared/domain/entities/order_item_entity.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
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

// Whether a scan is the barcode of a catalogue product (main or additional), which is no
// marking code.
using ProductBarcodeCheck = std::function<QCoro::Task<bool>(QString code)>;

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
    // Handles a submitted code as Enter in the field does. Codes are judged one after the other
    // in the order submitted; one that needs a look-up gets its verdict once it is done.
    void submit(const QString& code);

protected:
    MarkingCodeDialogBase(const QString& titleKey, const QString& hintPrefix, const QString& buttonKey, SaleProductEntity product,
                          QStringList codes, QWidget* parent);
    // Decides the status of a valid code and changes codes_ accordingly.
    virtual QString acceptValid(const QString& code) = 0;
    // The message refusing a valid code not yet in the list that only a look-up tells; empty
    // when there is none.
    virtual QCoro::Task<QString> refusalOf(QString code);
    // Shows why a code is refused, in place of the last refusal: fast scans never stack their
    // cards over each other.
    void refuse(const QString& message);
    void showEvent(QShowEvent* event) override;
    QStringList codes_;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QCoro::Task<void> judgeSubmitted();
    QStringList submitted_;
    bool judging_ = false;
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
    QPointer<QWidget> refusal_;
};

// `taken`: the codes already on the cart's other lines. A code among them, or a code whose GTIN is
// not the product's barcode, is refused: one item is sold once, under its own product. So is a
// product's barcode (`isProductBarcode` tells), scanned from the goods instead of their code.
class ScanMarkedProductDialog : public MarkingCodeDialogBase {
    Q_OBJECT
public:
    ScanMarkedProductDialog(bool editMode, QStringList markingCodes, SaleProductEntity product, QStringList taken = {},
                            QWidget* parent = nullptr, ProductBarcodeCheck isProductBarcode = {});
    // The codes when confirmed, none when closed.
    static QCoro::Task<std::optional<QStringList>> open(QWidget* parent, bool editMode, QStringList markingCodes, SaleProductEntity product,
                                                        QStringList taken = {}, ProductBarcodeCheck isProductBarcode = {});

protected:
    QString acceptValid(const QString& code) override;
    QCoro::Task<QString> refusalOf(QString code) override;

private:
    std::optional<QString> barcode_;
    QStringList taken_;
    ProductBarcodeCheck isProductBarcode_;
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

// Where the sale's scan sheet lies: from the top, right of the side menu (`menuExpanded`: its
// width).
SheetOptions scanSheetOptions(bool menuExpanded);

// The marking codes on the lines of `items` other than the product's own.
QStringList markingCodesBesides(const sale::SaleItems& items, const QString& productId);

// The sale-side product of a sold line, for the product row.
SaleProductEntity saleProductOf(const OrderItemEntity& line);

// Runs the return dialog for every returned line that needs codes (codes stored on the line, or
// a marked product while fiscal mode is on). The codes by product id; none when the cashier gave
// up on any line or the context went away.
QCoro::Task<std::optional<QHash<QString, QStringList>>> collectReturnMarkingCodes(QPointer<QWidget> context, bool eposEnabled,
                                                                                  QList<OrderItemEntity> lines);

}  // namespace tovix::new_sale
