/*
 * Turns one order's receipt inputs into a flat list of rows and shows them as a white paper strip
 * with zigzag ends. Data goes one way: the header gathers seller names, information texts and the
 * barcode flag, receiptRows lays out everything below the logo from it and the inputs, and
 * ReceiptView makes widgets for those rows. The header is made once, in the constructor, while the
 * rows and their widgets are made anew on every setInputs. The logo is loaded and decoded
 * asynchronously beside this; its path and image are kept in the view, so they outlive the widgets
 * that a rebuild deletes.
 */
#include "features/payment/presentation/receipt_view.h"

#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/functions/shop_clock.h"
#include "shared/domain/receipt_vat/receipt_vat.h"
#include "shared/presentation/receipt/receipt_sections.h"

#include "core/async/background_worker.h"
#include "core/utils/printer/receipt_logo_loader.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/printer/zint_vector.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::payment {

namespace {

// Active cheque items of this block type become name-and-text rows; of the other blocks only the
// barcode item has an effect.
const QString kInformationBlock = QStringLiteral("information_block");

// Rounds to the shop's retail precision before formatting, for the subtotal, discount, total,
// total VAT and payments. The goods lines format their amounts without this rounding.
QString money(double v, const ReceiptInputs& in) {
    return formatRetailMoneyWithCurrency(roundUp(v, in.retailPrecision), in.currency, in.retailPrecision);
}

QString named(const QString& key, const QString& name, const QString& value) {
    return Translator::instance().tr(key, {}, {{name, value}});
}

// Traces the strip clockwise from the top left corner. The 32 steps of 10 span the fixed width of
// 320, alternating between depth 12 and the edge: (0,12), (10,0), (20,12) and so on to (310,0).
// The bottom edge repeats this from right to left, measured up from the height. A different view
// width needs the step count and the literal 320 changed with it.
QPainterPath outline(const QSize& size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0, 0);
    for (int i = 0; i < 32; ++i) path.lineTo(10.0 * i, i % 2 == 0 ? 12 : 0);
    path.lineTo(320, 16);
    path.lineTo(320, 0);
    path.lineTo(w, h);
    for (int i = 0; i < 32; ++i) path.lineTo(w - 10.0 * i, i % 2 == 0 ? h - 12 : h);
    path.lineTo(0, h - 12);
    path.lineTo(0, h);
    path.closeSubpath();
    return path;
}

}  // namespace

// The percent taken off a line, from its full price and its stored total: price 10000, quantity 2
// and total 18000 give (1 - 18000 / 20000) * 100 = 10. The result is rounded to a whole number. A
// zero price or quantity returns 0 before the division, and a non-finite result also becomes 0.
double receiptDiscountPercent(const sale::SaleOrderItemEntity& line, double quantity) {
    const double p = line.price ? line.price->toDouble() : 1;
    const double q = quantity;
    const double l = line.totalPrice ? line.totalPrice->toDouble() : 0;
    if (p * q == 0) return 0;
    const double percent = (1 - l / (p * q)) * 100;
    return std::isfinite(percent) ? std::round(percent) : 0;
}

// The time is passed in rather than read here, so the sold-at row shows exactly what the caller
// gives. Seller names are gathered before the cheque is looked at, so they are filled even when
// there is no template.
ReceiptHeader receiptHeader(const ReceiptInputs& in, const QDateTime& createdAt) {
    ReceiptHeader h;
    for (const auto& [key, line] : in.order.items) {
        if (!line.seller || !line.seller->firstName) continue;
        const QString name = *line.seller->firstName + QLatin1Char(' ') + line.seller->lastName.value_or(QString());
        // With both names empty only the joining space is left, and that is not a name. A seller
        // with several lines is listed once, in the order first met.
        if (name != QStringLiteral(" ") && !h.sellerNames.contains(name)) h.sellerNames << name;
    }
    if (!in.cheque) return h;
    const QString phones = in.shop.phoneNumbers ? in.shop.phoneNumbers->join(QStringLiteral(", ")) : QString();
    for (const auto& item : in.cheque->chequeItems) {
        // An item whose active flag is absent counts as switched off, because only an explicit
        // true passes.
        if (!item || item->isActive != true) continue;
        const QString optionId = item->optionId.value_or(QString());
        const bool information = item->option && item->option->blockType == kInformationBlock;
        if (!information) {
            if (optionId == receipt_options::kBarcode) h.barcode = true;
            continue;
        }
        namespace o = receipt_options;
        // Stays unset for an option id not handled below, and then no row is added. A known option
        // with an empty value still adds its row, with the name and no text.
        std::optional<QString> text;
        if (optionId == o::kShopName) text = in.shop.name.value_or(QString());
        if (optionId == o::kSoldAt) text = createdAt.toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss"));
        if (optionId == o::kWorkingHours) text = getTodayWorkingHours(&in.shop);
        // Without a named seller on any sold line the cashier stands in, so the sellers row does
        // not go blank while the cashier's name is known.
        if (optionId == o::kSellers) text = h.sellerNames.isEmpty() ? in.cashierName : h.sellerNames.join(QStringLiteral(", "));
        if (optionId == o::kCashier) text = in.cashierName;
        if (optionId == o::kCustomer) text = in.customer.firstName.value_or(QString()) + QLatin1Char(' ') + in.customer.lastName.value_or(QString());
        if (optionId == o::kPhones) text = phones;
        if (optionId == o::kInn) text = in.shop.inn.value_or(QString());
        if (text) h.information.push_back({item->option->name.value_or(QString()), *text});
    }
    return h;
}

// The order of the pushes is the order on paper, top to bottom. Rows carry finished text, so
// signs, rounding and translation are settled here and the view only picks fonts and colours.
QList<ReceiptRow> receiptRows(const ReceiptInputs& in, const ReceiptHeader& header) {
    using K = ReceiptRow::Kind;
    QList<ReceiptRow> rows;
    // Without a rate both the VAT row under each line and the one under the total are left out.
    const auto rate = receiptVatRateFor(in.shop.nds, shopReceiptEpos(&in.shop));
    const QString logo = in.cheque ? in.cheque->logoUrl.value_or(QString()) : QString();
    if (logo.isEmpty()) rows.push_back({K::placeholder, tr(QStringLiteral("MAKE_PAYMENT_LOGO_PLACEHOLDER")), {}});
    // Goods sold against a return make it an exchange, whatever type the open order still names;
    // the title says which, as the printed receipt's does.
    const bool isExchange = in.order.orderType == QStringLiteral("EXCHANGE") || (!in.returnItems.isEmpty() && !in.order.items.isEmpty());
    // An exchange wins over a return: an order still typed RETURN that has both returned and sold
    // goods gets the exchange title, and keeps the closing text that a plain return loses.
    const bool isReturn = !isExchange && in.order.orderType == QStringLiteral("RETURN");
    if (isReturn) rows.push_back({K::title, tr(QStringLiteral("RECEIPT_RETURN_TITLE")), {}});
    if (isExchange) rows.push_back({K::title, tr(QStringLiteral("RECEIPT_EXCHANGE_TITLE")), {}});
    if (in.cheque && in.cheque->hasInformationBlock == true) {
        rows.push_back({K::info, tr(QStringLiteral("RECEIPT_TRANSACTION")) + QStringLiteral(": #"), in.order.orderNumber.value_or(QString())});
        for (const auto& [name, text] : header.information) rows.push_back({K::info, name + QStringLiteral(": "), text});
    }
    // Adds the rows of one goods line: separator, numbered name, quantity by price, then the
    // discount and VAT rows where they apply. The quantity comes as an argument because returned
    // goods take it from another field than sold ones. Quantities and amounts of returned goods
    // are shown negated, while the unit price is not.
    auto tile = [&](int index, const sale::SaleOrderItemEntity& line, bool returned, double quantity) {
        const double sign = returned ? -1 : 1;
        const QString name = line.product ? line.product->name.value_or(QString()) : QString();
        rows.push_back({K::separator, {}, {}});
        rows.push_back({K::title, QString::number(index + 1) + QStringLiteral(". ") + name, {}});
        const auto unit = line.product ? line.product->measurementUnit : std::nullopt;
        const double price = line.price ? line.price->toDouble() : 0;
        const double total = line.totalPrice ? line.totalPrice->toDouble() : 0;
        // A discount unit with nothing taken off (a returned line keeps the sale's unit) is no discount.
        const bool discounted = (sale::isPercentUnit(line.discountUnit) || sale::isAmountUnit(line.discountUnit)) &&
                                std::abs(std::abs(total) - std::abs(price * quantity)) > 1e-6;
        // The right side is the amount before discount and is struck through when a discounted
        // amount follows. For price 10000, quantity 2 and total 18000 this row shows 20000 struck,
        // and the next shows 10.0 percent with 18000.
        rows.push_back({K::line,
                        formatMeasure(sign * quantity, unit ? unit->precision : std::nullopt) + QLatin1Char(' ') +
                            (unit ? unit->shortName.value_or(QString()) : QString()) + QStringLiteral(" x ") + formatMoney(price, in.currency),
                        formatMoneyWithCurrency(sign * price * quantity, in.currency), discounted});
        if (discounted) {
            rows.push_back({K::line,
                            named(QStringLiteral("RECEIPT_ITEM_DISCOUNT_PERCENT"), QStringLiteral("percent"),
                                  QString::number(receiptDiscountPercent(line, quantity), 'f', 1)),
                            formatMoneyWithCurrency(sign * total, in.currency)});
        }
        // The line's VAT is taken from its total after discount, not from price by quantity.
        if (rate) {
            rows.push_back({K::line, named(QStringLiteral("RECEIPT_INCLUDING_NDS"), QStringLiteral("nds"), QString::number(*rate)),
                            formatMoneyWithCurrency(sign * calculateNds(total, *rate), in.currency)});
        }
    };
    // Returned goods come first, and each group is numbered from 1.
    int index = 0;
    for (const auto& line : in.returnItems) tile(index++, line, true, line.returnedMeasurementValue ? line.returnedMeasurementValue->toDouble() : 0);
    index = 0;
    for (const auto& [key, line] : in.order.items) tile(index++, line, false, line.measurementValue ? line.measurementValue->toDouble() : 0);
    rows.push_back({K::separator, {}, {}});
    rows.push_back({K::line, tr(QStringLiteral("RECEIPT_SUBTOTAL")), money(in.itemsTotal, in)});
    const double orderTotal = in.order.totalPrice ? in.order.totalPrice->toDouble() : 0;
    // The two sums are compared after rounding, so a difference that rounding removes gives no
    // discount row and the printed figures agree with each other.
    const double s = roundUp(in.itemsTotal, in.retailPrecision);
    const double t = roundUp(orderTotal, in.retailPrecision);
    if (s != t) {
        rows.push_back({K::line, tr(QStringLiteral("RECEIPT_DISCOUNT")), money(s - t, in)});
        // The percent uses the unrounded sums and is rounded up: 20000 reduced to 18500 is 7.5,
        // shown as 8. A zero goods sum would divide by zero, so it gets the amount row alone.
        if (in.itemsTotal != 0) {
            rows.push_back({K::line, tr(QStringLiteral("RECEIPT_DISCOUNT_PERCENT")),
                            formatNumber(std::ceil(100 - orderTotal / in.itemsTotal * 100)) + QStringLiteral(" %")});
        }
    }
    rows.push_back({K::total, tr(QStringLiteral("RECEIPT_TOTAL")), money(orderTotal, in)});
    if (rate) {
        rows.push_back({K::line, named(QStringLiteral("RECEIPT_INCLUDING_NDS"), QStringLiteral("nds"), QString::number(*rate)),
                        money(calculateNds(orderTotal, *rate), in)});
    }
    // One row for each payment, in the order given. A refund shows them negated, as money going
    // out.
    for (const auto& [type, amount] : in.payments) {
        rows.push_back({K::italic, type.name.value_or(QString()), money(in.refund ? -amount : amount, in)});
    }
    if (in.fiscal) {
        rows.push_back({K::title, tr(QStringLiteral("RECEIPT_FISCAL_INFO")), {}});
        rows.push_back({K::line, tr(QStringLiteral("RECEIPT_FM_NUMBER")) + QLatin1Char(':'), {}});
        rows.push_back({K::line, tr(QStringLiteral("RECEIPT_NUMBER")) + QStringLiteral(": №0"), {}});
        rows.push_back({K::line, tr(QStringLiteral("RECEIPT_FISCAL_NUMBER")) + QLatin1Char(':'), {}});
    }
    rows.push_back({K::separator, {}, {}});
    if (in.cheque) {
        // Cheque items are matched to the shop's links by the option's displayed name, so these
        // names must equal the template's exactly. Pointers to the optionals avoid copying them.
        const std::pair<const char*, const std::optional<QString>*> socials[] = {
            {"Facebook", &in.shop.facebook}, {"Instagram", &in.shop.instagram}, {"Telegram", &in.shop.telegram}, {"Сайт", &in.shop.website}};
        bool any = false;
        for (const auto& item : in.cheque->chequeItems) {
            if (!item || !item->option) continue;
            for (const auto& [name, value] : socials) {
                if (item->option->name == QString::fromUtf8(name) && *value && !(*value)->isEmpty()) {
                    rows.push_back({K::social, QString::fromUtf8(name), **value});
                    any = true;
                }
            }
        }
        // Closes the links block only if it has a row; otherwise two separators would stand
        // together.
        if (any) rows.push_back({K::separator, {}, {}});
    }
    // The row carries the order number itself, which the view hands to the barcode widget to
    // encode.
    if (header.barcode) rows.push_back({K::barcode, in.order.orderNumber.value_or(QString()), {}});
    // The closing text thanks for a purchase, as the printed receipt leaves it off a refund.
    const QString closing = in.cheque && !isReturn ? in.cheque->displayText.value_or(QString()) : QString();
    if (!closing.isEmpty()) rows.push_back({K::html, closing, {}});
    return rows;
}

// The logo box: the placeholder text without a logo, else the image placed as the template says
// or fitted whole; nothing while the image is not (or cannot be) loaded.
class ReceiptLogo : public QWidget {
public:
    // The image may be null here and arrive later through setImage. The width of 288 is the
    // strip's 320 less the two side margins of 16; the height comes from the template's placement,
    // or is 144 without one, so it is settled before the image loads and the rows below do not
    // jump.
    ReceiptLogo(const std::optional<ChequeEntity>& cheque, QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setObjectName(QStringLiteral("receiptLogo"));
        if (cheque) {
            path_ = cheque->logoUrl.value_or(QString());
            placement_ = cheque->logoImage;
        }
        setFixedSize(288, int(placement_ ? boxHeight(*placement_) : 144));
    }
    void setImage(const QImage& image) {
        image_ = image;
        update();
    }
    bool hasImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (path_.isEmpty()) {
            QFont f = font();
            f.setPixelSize(12);
            p.setFont(f);
            p.setPen(QColor(0x9E, 0x9E, 0x9E));
            p.drawText(rect(), Qt::AlignCenter, tovix::tr(QStringLiteral("MAKE_PAYMENT_LOGO_PLACEHOLDER")));
            return;
        }
        if (image_.isNull()) return;
        if (placement_ && hasPlacement(*placement_)) {
            // Moving before rotating makes the image turn about its own placed top left corner;
            // the other order would swing the offset round as well.
            p.translate(imageX(*placement_), imageY(*placement_));
            p.rotate(imageRotation(*placement_));
            p.drawImage(QRectF(0, 0, imageWidth(*placement_), imageHeight(*placement_)), image_);
            return;
        }
        // Without a placement the image is scaled to fit and centred: a 400 by 400 logo in the 288
        // by 144 box becomes 144 by 144, drawn at x 72, y 0.
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image_);
    }

private:
    QString path_;
    std::optional<ChequeLogoImageEntity> placement_;
    QImage image_;
};

namespace {

// The order number as a Code 128 barcode, 250 by 60, without its text.
class ReceiptBarcode : public QWidget {
public:
    ReceiptBarcode(const QString& number, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("receiptBarcode"));
        setFixedSize(250, 60);
        // The number is encoded once, here, and painting only draws the stored bars. A number that
        // cannot be encoded leaves an empty symbol: the widget keeps its space but draws nothing,
        // and the rest of the receipt still shows.
        try {
            symbol_ = pdf::zintCode128(number);
        } catch (...) {
            symbol_ = {};
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (symbol_.size.isEmpty()) return;
        QPainter p(this);
        // Maps the symbol's own units onto the whole widget, each axis on its own, so the bars
        // fill it whatever the length of the number.
        p.scale(width() / symbol_.size.width(), height() / symbol_.size.height());
        for (const QRectF& bar : symbol_.bars) p.fillRect(bar, Qt::black);
    }

private:
    pdf::ZintVector symbol_;
};

// A name other than the three networks gets the globe file, which is how the website row gets its
// icon.
AppIcon socialIcon(const QString& name) {
    if (name == QLatin1String("Facebook")) return AppIcon(QStringLiteral("facebook.svg"), 16, 16);
    if (name == QLatin1String("Instagram")) return AppIcon(QStringLiteral("instagram.svg"), 16, 16);
    if (name == QLatin1String("Telegram")) return AppIcons::telegram(16);
    return AppIcon(QStringLiteral("internet.svg"), 16, 16);
}

}  // namespace

// The header is built from the shop clock at this moment and reused by later rebuilds, so the
// sold-at time does not move while amounts change. The top and bottom margins of 28 keep the rows
// clear of the teeth.
ReceiptView::ReceiptView(const ReceiptInputs& inputs, QWidget* parent, std::shared_ptr<ReceiptLogoLoader> logos)
    : QWidget(parent), inputs_(inputs), logos_(std::move(logos)), header_(receiptHeader(inputs, ShopClock::now())) {
    setObjectName(QStringLiteral("paymentReceipt"));
    setFixedWidth(320);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(16, 28, 16, 28);
    layout_->setSpacing(6);
    rebuild();
}

void ReceiptView::setInputs(const ReceiptInputs& inputs) {
    inputs_ = inputs;
    rebuild();
}

// Starts a load only when the path differs from the last one, so the frequent rebuilds neither
// reload the logo nor blank it. The path is recorded even if the load then fails, so the same path
// is not tried again. The old image is dropped at once, so it cannot show under the new template.
void ReceiptView::updateLogo() {
    const QString path = inputs_.cheque ? inputs_.cheque->logoUrl.value_or(QString()) : QString();
    if (path == logoPath_) return;
    logoPath_ = path;
    logoImage_ = QImage();
    if (!path.isEmpty() && logos_) loadLogo(path);
}

// Runs on after the caller has returned, so it takes the path by value, holds its own share of the
// loader and watches the view through a QPointer.
QCoro::Task<void> ReceiptView::loadLogo(QString path) {
    QPointer<ReceiptView> self(this);
    auto logos = logos_;
    auto loading = logos->load(path);
    const std::optional<QByteArray> bytes = co_await std::move(loading);
    // The view may have been deleted, or given another logo, during the wait; a late answer for an
    // old path must not replace the newer image. The same check is needed again after decoding,
    // which is a second wait.
    if (!self || self->logoPath_ != path || !bytes) co_return;
    // Decodes into a QImage, which unlike a QPixmap may be used outside the GUI thread. The bytes
    // are captured by value, so the job does not depend on this view living on.
    auto decoding = async::BackgroundWorker::execute([bytes = *bytes] { return QImage::fromData(bytes); });
    const QImage image = co_await std::move(decoding);
    if (!self || self->logoPath_ != path) co_return;
    // Kept in the view as well as given to the current box, because the next rebuild makes a new
    // box from it. Data that does not decode gives a null image, and the box stays blank.
    self->logoImage_ = image;
    if (self->logo_) self->logo_->setImage(image);
}

// Replaces all row widgets, so pointers to them must not be held across a call. The logo is
// updated first because the new box is created with the current image.
void ReceiptView::rebuild() {
    updateLogo();
    // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
    // deleted. From here logo_ points to a deleted box until it is set again below, so nothing in
    // between may use it.
    while (auto* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_ = receiptRows(inputs_, header_);
    using K = ReceiptRow::Kind;
    const QString ink = QStringLiteral("color:#161616;");
    logo_ = new ReceiptLogo(inputs_.cheque, logoImage_, this);
    layout_->addWidget(logo_, 0, Qt::AlignHCenter);
    for (const auto& row : rows_) {
        if (row.kind == K::placeholder) continue;  // drawn by the logo box
        if (row.kind == K::separator) {
            layout_->addWidget(new DottedLine(-1, this));
            continue;
        }
        if (row.kind == K::barcode) {
            layout_->addWidget(new ReceiptBarcode(row.left, this), 0, Qt::AlignHCenter);
            continue;
        }
        auto* holder = new QWidget(this);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        if (row.kind == K::social) {
            auto* icon = new QLabel(holder);
            icon->setFixedSize(20, 20);
            icon->setAlignment(Qt::AlignCenter);
            const AppIcon a = socialIcon(row.left);
            // Rendered at the screen's pixel ratio so the icon stays sharp on scaled displays.
            icon->setPixmap(a.pixmap(a.sizeIn(QSizeF(16, 16)), devicePixelRatioF()));
            h->addWidget(icon);
            auto* text = new QLabel(row.right, holder);
            text->setStyleSheet(ink + QStringLiteral("font-size:12px;"));
            h->addWidget(text, 1);
            layout_->addWidget(holder);
            continue;
        }
        auto* left = new QLabel(row.left, holder);
        left->setWordWrap(true);
        // Only info and line rows get the ink colour on the left; the others keep the label's
        // default colour.
        left->setStyleSheet(row.kind == K::info || row.kind == K::line ? ink : QString());
        QFont font = left->font();
        font.setPixelSize(row.kind == K::total ? 16 : 12);
        font.setBold(row.kind == K::title || row.kind == K::total || row.kind == K::info);
        font.setItalic(row.kind == K::italic);
        left->setFont(font);
        // Rich text is forced so the closing text is shown as markup even where Qt's automatic
        // detection would take it for plain text.
        if (row.kind == K::html) {
            left->setTextFormat(Qt::RichText);
            left->setAlignment(Qt::AlignCenter);
        }
        h->addWidget(left, 1);
        // Without a right part the left label has the full width, which titles and the closing
        // text use.
        if (!row.right.isEmpty()) {
            auto* right = new QLabel(row.right, holder);
            QFont rf = font;
            // The right side starts from the left side's font but is bold only in the total row,
            // so an info row reads as a bold name with plain text. A struck amount is also greyed.
            rf.setBold(row.kind == K::total);
            rf.setStrikeOut(row.struck);
            right->setFont(rf);
            right->setStyleSheet(row.struck ? QStringLiteral("color:#9E9E9E;") : ink);
            right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(right);
        }
        layout_->addWidget(holder);
    }
    update();
}

void ReceiptView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline(size());
    // A soft shadow: the outline widened in a few faint passes, then the white strip.
    for (int i = 4; i >= 1; --i) {
        // Passes of width 10, 7.5, 5 and 2.5 overlap most at the outline, so the faint black
        // builds up there and fades outwards. The white fill has to come after them, since half of
        // each stroke falls inside the strip.
        p.strokePath(path, QPen(QColor(0, 0, 0, 8), i * 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    p.fillPath(path, Qt::white);
    p.strokePath(path, QPen(QColor(0xE4, 0xE4, 0xE4), 1));
}

}  // namespace tovix::payment
