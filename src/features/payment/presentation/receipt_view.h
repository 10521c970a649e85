#pragma once

// The on-screen receipt of the payment page: a paper strip 320 pixels wide with torn edges and
// a soft shadow, showing the template's logo and information block, the returned and sold lines,
// the totals with VAT, the chosen payments, the fiscal block, the social links, the order-number
// barcode and the template's closing text. Display only.

#include "features/payment/domain/payment_entities.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/shop_entity.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class QVBoxLayout;

namespace tovix {
class ReceiptLogoLoader;
}

namespace tovix::payment {

struct ReceiptInputs {
    std::optional<ChequeEntity> cheque;
    sale::SaleOrderEntity order;
    ShopEntity shop;
    QString cashierName;
    CustomerEntity customer;
    double itemsTotal = 0;
    PaymentSelection payments;
    QList<sale::SaleOrderItemEntity> returnItems;
    bool refund = false;
    bool fiscal = false;
    QString currency = QStringLiteral("UZS");
    int retailPrecision = 0;
};

// One shown row: left and right texts with their look.
struct ReceiptRow {
    enum class Kind { title,
                      separator,
                      line,
                      total,
                      italic,
                      info,
                      placeholder,
                      html,
                      barcode,
                      social };
    Kind kind = Kind::line;
    QString left;
    QString right;
    bool struck = false;
};

// The fixed parts computed once when the receipt is created.
struct ReceiptHeader {
    QStringList sellerNames;
    QList<std::pair<QString, QString>> information;  // option name, display text
    bool barcode = false;
};

ReceiptHeader receiptHeader(const ReceiptInputs& inputs, const QDateTime& createdAt);
QList<ReceiptRow> receiptRows(const ReceiptInputs& inputs, const ReceiptHeader& header);
// round((1 - L / (p * q)) * 100); 0 when p * q is 0.
double receiptDiscountPercent(const sale::SaleOrderItemEntity& line, double quantity);

class ReceiptLogo;

class ReceiptView : public QWidget {
public:
    // `logos` reads the template's downloaded logo file; without it the logo box stays empty.
    explicit ReceiptView(const ReceiptInputs& inputs, QWidget* parent = nullptr, std::shared_ptr<ReceiptLogoLoader> logos = {});
    // New inputs redraw the strip; the header (date, sellers, information) stays as created.
    void setInputs(const ReceiptInputs& inputs);
    const QList<ReceiptRow>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void rebuild();
    // Loads the template's logo once a path; a rebuild reuses the decoded image.
    void updateLogo();
    QCoro::Task<void> loadLogo(QString path);
    ReceiptInputs inputs_;
    std::shared_ptr<ReceiptLogoLoader> logos_;
    QString logoPath_;
    QImage logoImage_;
    QPointer<ReceiptLogo> logo_;
    ReceiptHeader header_;
    QList<ReceiptRow> rows_;
    QWidget* strip_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace tovix::payment
