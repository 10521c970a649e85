/*
 * Supplies the receipt tests with sample data, an in-memory data source, a PDF reader and pixel
 * measurements. ReceiptWorld ties the data together: it fills a FakeReceiptSource and hands the
 * same shared pointer to AppFiles, so a test can go on changing the source after the world is
 * built. The records are linked by id: the sale names shop s1, and that shop names cheque c1.
 * Tests take the bytes AppFiles produces and open them with ReadPdf to check text, size and ink.
 * The free functions are inline, so several test programs or sources can include the header.
 */
#pragma once

// A realistic sale and an in-memory store for the receipt documents.

#include "core/localization/translator.h"
#include "core/utils/printer/receipt_logo_loader.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/presentation/receipt/app_files.h"
#include "shared/presentation/receipt/receipt_sections.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPdfDocument>
#include <QPainter>
#include <QPdfSelection>
#include <QTemporaryDir>

namespace tovix::test {

// Answers every lookup from public members that a test may edit at any time. Nothing suspends
// inside the coroutines, so each result is ready as soon as the task runs. An unknown id gives
// nullopt, which is how a test plays a missing record.
class FakeReceiptSource : public ReceiptDataSource {
public:
    QHash<QString, OrderEntity> orders;
    QHash<QString, ShopEntity> shops;
    QHash<QString, ChequeEntity> cheques;
    // Empty until a test sets it, which stands for nobody signed in.
    std::optional<User> signedIn;
    QString currency = QStringLiteral("UZS");

    QCoro::Task<std::optional<OrderEntity>> order(QString id) override {
        if (!orders.contains(id)) co_return std::nullopt;
        co_return orders.value(id);
    }
    QCoro::Task<std::optional<ShopEntity>> shop(std::optional<QString> id) override {
        // The empty optional is tested first, because the lookup dereferences it.
        if (!id || !shops.contains(*id)) co_return std::nullopt;
        co_return shops.value(*id);
    }
    QCoro::Task<std::optional<ChequeEntity>> cheque(std::optional<QString> id) override {
        if (!id || !cheques.contains(*id)) co_return std::nullopt;
        co_return cheques.value(*id);
    }
    // The id is ignored: whichever user is asked for, the answer is signedIn.
    QCoro::Task<std::optional<User>> user(QString) override { co_return std::optional<User>(signedIn); }
    QString retailCurrency() override { return currency; }
    QString userId() override { return QStringLiteral("u1"); }
};

// The option id goes both on the line and into its nested option, so the two agree whichever one
// is read.
inline std::shared_ptr<ChequeItemEntity> chequeLine(const QString& optionId, const QString& name, bool active = true) {
    auto line = std::make_shared<ChequeItemEntity>();
    line->optionId = optionId;
    line->option = ChequeOptionEntity{optionId, std::nullopt, name, std::nullopt};
    line->isActive = active;
    return line;
}

inline OrderItemEntity saleLine(const QString& name, double quantity, double price, double discount,
                                const QString& seller = {}) {
    OrderItemEntity item;
    ProductEntity product;
    product.name = name;
    // Filled by position: a field added in the middle of MeasurementUnitEntity would shift these
    // values.
    product.measurementUnit = MeasurementUnitEntity{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("pcs"),
                                                    QStringLiteral("1"), std::nullopt};
    item.product = product;
    // The price is per unit and before discount; the discount travels separately as a percentage.
    item.price = price;
    item.measurementValue = quantity;
    item.discountPercent = discount;
    // Without a seller the list is left as the entity creates it, not set to a list holding a
    // blank seller.
    if (!seller.isEmpty()) {
        SellersEntity s;
        s.seller = SellerEntity{seller, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        item.sellers = QList<SellersEntity>{s};
    }
    return item;
}

// returned is the change given back out of paid, so the sum kept is paid minus returned. Leaving
// it out means no change was recorded, which differs from a recorded 0.
inline OrderPaymentEntity payment(const QString& name, double paid, std::optional<double> returned = std::nullopt) {
    OrderPaymentEntity p;
    p.companyPaymentType = CompanyPaymentTypeEntity{name, name, std::nullopt};
    p.paidAmount = paid;
    p.returnedAmount = returned;
    return p;
}

// Milk 2 x 12 000 at 10 %, bread 1 x 5 000; paid by cash (with 3 000 change) and card; fiscal.
inline OrderEntity realisticSale() {
    OrderEntity order;
    order.id = QStringLiteral("o1");
    order.orderNumber = QStringLiteral("000123");
    order.orderType = QStringLiteral("SALE");
    order.displaySoldAt = QStringLiteral("15.12.2026 10:20");
    OrderDetailEntity detail;
    detail.shopId = QStringLiteral("s1");
    ShopEntity orderShop;
    orderShop.name = QStringLiteral("Central shop");
    detail.shop = orderShop;
    UserEntity cashier;
    cashier.name = QStringLiteral("Aziza Karimova");
    detail.user = cashier;
    OrderCustomerEntity customer;
    customer.name = QStringLiteral("Bobur Aliev");
    detail.customer = customer;
    detail.orderItems = QList<OrderItemEntity>{saleLine(QStringLiteral("Milk"), 2, 12000, 10, QStringLiteral("Dilnoza")),
                                               saleLine(QStringLiteral("Bread"), 1, 5000, 0, QStringLiteral("Dilnoza"))};
    // Written by hand and not computed, so it must follow the lines: 2 x 12 000 less 10 % is 21
    // 600, plus 5 000 makes 26 600. The payments below give the same sum: 20 000 - 3 000 + 9 600.
    detail.totalPrice = 26600;
    detail.orderPayments = QList<OrderPaymentEntity>{payment(QStringLiteral("Наличные"), 20000, 3000),
                                                     payment(QStringLiteral("Card"), 9600)};
    order.orderDetail = detail;
    EposInfoEntity epos;
    // The query repeats other fields of this sale: t is terminalId, r is receiptSeq, s is
    // fiscalSign and c is the sale time from displaySoldAt. Change them together.
    epos.qrCodeUrl = QStringLiteral("https://ofd.example/check?t=EP000001&r=42&c=20261215102000&s=123456789012");
    epos.fiscalSign = QStringLiteral("123456789012");
    epos.terminalId = QStringLiteral("EP000001");
    epos.receiptSeq = QStringLiteral("42");
    order.eposInfo = epos;
    return order;
}

// The full shop record. The sale itself carries only the shop's name, so phones, tax fields and
// links can come only from here. The id must stay equal to the sale's shopId, and chequeId to the
// id of realisticCheque.
inline ShopEntity realisticShop() {
    ShopEntity shop;
    shop.id = QStringLiteral("s1");
    shop.name = QStringLiteral("Central shop");
    shop.chequeId = QStringLiteral("c1");
    shop.phoneNumbers = QList<QString>{QStringLiteral("+998 90 123 45 67")};
    shop.inn = QStringLiteral("301234567");
    shop.nds = QStringLiteral("12");
    shop.telegram = QStringLiteral("@central_shop");
    shop.website = QStringLiteral("central.example");
    ShopCashBoxEntity box;
    box.ePos = Status::active;
    shop.cashBoxes = QList<ShopCashBoxEntity>{box};
    return shop;
}

// With barcode false the template simply has no barcode line, as opposed to an inactive one. The
// option ids are brought in inside the function so that they do not spill into the sources
// including this header.
inline ChequeEntity realisticCheque(bool barcode = true) {
    using namespace receipt_options;
    ChequeEntity cheque;
    cheque.id = QStringLiteral("c1");
    cheque.hasInformationBlock = true;
    cheque.displayText = QStringLiteral("<p><b>Thank you</b> for your purchase!</p>");
    // The last three lines use ids of their own instead of the receipt_options constants. Facebook
    // is the one inactive line, and the sample shop has no value set for it.
    cheque.chequeItems = {chequeLine(kShopName, QStringLiteral("Shop")), chequeLine(kSoldAt, QStringLiteral("Date")),
                          chequeLine(kSellers, QStringLiteral("Seller")), chequeLine(kCustomer, QStringLiteral("Customer")),
                          chequeLine(kPhones, QStringLiteral("Phone")), chequeLine(kInn, QStringLiteral("INN")),
                          chequeLine(QStringLiteral("telegram-line"), QStringLiteral("Telegram")),
                          chequeLine(QStringLiteral("site-line"), QStringLiteral("Сайт")),
                          chequeLine(QStringLiteral("facebook-line"), QStringLiteral("Facebook"), false)};
    if (barcode) cheque.chequeItems.append(chequeLine(kBarcode, QStringLiteral("Barcode")));
    return cheque;
}

// Orders start out empty: a test either passes an order directly or inserts one into
// source->orders to have it found by id.
struct ReceiptWorld {
    std::shared_ptr<FakeReceiptSource> source = std::make_shared<FakeReceiptSource>();
    std::shared_ptr<AppFiles> files;

    explicit ReceiptWorld(QString assets = {}) {
        // The language is set on the shared translator, not on this world, so it outlives it.
        // Tests compare English text such as "Sales report", hence the fixed choice.
        Translator::instance().load(Translator::defaultFolder());
        Translator::instance().setLanguage(QStringLiteral("en"));
        source->shops.insert(QStringLiteral("s1"), realisticShop());
        source->cheques.insert(QStringLiteral("c1"), realisticCheque());
        // Shares the source instead of copying it; later edits through world.source are seen by
        // files.
        files = std::make_shared<AppFiles>(source, std::make_shared<ReceiptLogoLoader>(), std::move(assets));
    }
};

// A generated PDF read back.
class ReadPdf {
public:
    // The buffer points at the member bytes_, not at the parameter, which has been moved from by
    // then.
    explicit ReadPdf(QByteArray bytes) : bytes_(std::move(bytes)), buffer_(&bytes_) {
        buffer_.open(QIODevice::ReadOnly);
        doc_.load(&buffer_);
    }
    bool ok() const { return doc_.status() == QPdfDocument::Status::Ready; }
    int pages() const { return doc_.pageCount(); }
    QSizeF size() const { return doc_.pagePointSize(0); }
    // Reads the first page only, as do size and image; pages() tells whether there are more.
    QString text() { return doc_.getAllText(0).text(); }
    QString title() const { return doc_.metaData(QPdfDocument::MetaDataField::Title).toString(); }
    // The bounding box of the first occurrence of `needle`, in points.
    QRectF boxOf(const QString& needle) {
        const QString all = text();
        const auto at = all.indexOf(needle);
        // A missing text gives an empty rectangle, so a caller should check for that before
        // comparing positions.
        if (at < 0) return {};
        return doc_.getSelectionAtIndex(0, int(at), int(needle.size())).boundingRectangle();
    }
    // The page at `scale` pixels per point, white background.
    QImage image(double scale = 2) {
        // The fraction of a pixel is dropped: a page 204 points wide at scale 3 becomes 612
        // pixels.
        const QSizeF s = size();
        QImage out = doc_.render(0, QSize(int(s.width() * scale), int(s.height() * scale)));
        // The rendered page is laid over white because isDark ignores alpha: a fully transparent
        // pixel has zero colour and would count as ink.
        QImage flat(out.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, out);
        p.end();
        return flat;
    }

private:
    // Keep this order. The buffer reads bytes_ and the document reads the buffer, so they are
    // built in this sequence and destroyed in reverse.
    QByteArray bytes_;
    QBuffer buffer_;
    QPdfDocument doc_;
};

// The middle of the grey scale is the border: 127 is dark, 128 is not.
inline bool isDark(QRgb c) { return qGray(c) < 128; }

// Share of dark pixels in `rect` (pixels).
inline double darkShare(const QImage& image, QRect rect) {
    // Only the part inside the image is measured, and the share is taken of that part. A rectangle
    // wholly outside gives 0 instead of a division by zero.
    rect = rect.intersected(image.rect());
    if (rect.isEmpty()) return 0;
    qint64 dark = 0;
    // QRect's bottom and right are the last pixels inside, hence <=.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) dark += isDark(image.pixel(x, y));
    }
    return double(dark) / (qint64(rect.width()) * rect.height());
}

// The folder beside the test programs where example pages are written for review.
inline QString examplesFolder() {
    QDir dir(QCoreApplication::applicationDirPath());
    // One level above the programs' own folder; mkpath also succeeds when the folder already
    // exists.
    dir.cdUp();
    dir.mkpath(QStringLiteral("receipt_examples"));
    return dir.filePath(QStringLiteral("receipt_examples"));
}

}  // namespace tovix::test
