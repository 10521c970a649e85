/*
 * Lays out the receipt's sections as columns of PDF blocks, from the heading and the goods to the
 * payments, fiscal data and links. Each section function takes the faces and the entities and
 * returns one block; AppFiles decides their order on the page. Line amounts, discounts and VAT are
 * computed here, while the order's total is taken as stored. The item rows and the discount sum
 * both use lineQuantity, so they count returned goods the same way.
 */
#include "shared/presentation/receipt/receipt_sections.h"
#include "shared/domain/entities/payment_type_entity.h"

#include "core/database_sqlite/models/payment_takings.h"
#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/receipt/receipt_helpers.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/order_entity.h"

#include <QHash>

#include <cmath>

namespace tovix {

using pdf::BlockPtr;
using pdf::Span;

namespace {

QString text(const std::optional<QString>& s) { return s.value_or(QString()); }

QString trNamed(const QString& key, const QString& name, const QString& value) {
    return Translator::instance().tr(key, {}, {{name, value}});
}

// A rate as it is written in a label: 12, 12.5.
QString rateText(double rate) { return QString::number(rate, 'g', 12); }

BlockPtr thinRule() { return pdf::rule(0.8, 0.1); }

BlockPtr amountRow(const QString& label, const QFont& labelFace, const QString& amount, const QFont& amountFace,
                   bool strike = false) {
    return pdf::labelAmount({{label, labelFace}}, {{amount, amountFace, strike}}, true);
}

// Returns a reference into the order, or to a static empty list that outlives the call, so callers
// can loop without checking for missing details. The order must outlive the result.
const QList<OrderItemEntity>& itemsOf(const OrderEntity& order) {
    static const QList<OrderItemEntity> none;
    if (!order.orderDetail || !order.orderDetail->orderItems) return none;
    return *order.orderDetail->orderItems;
}

// Quantity as printed: a sale shows what was sold and ignores later returns, while any other type
// subtracts what came back. An exchange line with 1 sold and 3 returned counts as -2, and its
// amounts turn negative with it.
double lineQuantity(const OrderEntity& order, const OrderItemEntity& item) {
    double q = orZero(item.measurementValue);
    if (order.orderType != QStringLiteral("SALE")) q -= orZero(item.returnedMeasurementValue);
    return q;
}

}  // namespace

// The VAT already contained in an amount, not one to add on top: 27 000 at a rate of 8 holds 27
// 000 * 8 / 108 = 2 000.
double calculateNds(double amount, double rate) {
    return roundUp(amount * rate / (100 + rate), 2);
}

int receiptDiscountPercent(double discount, double subtotal) {
    // Dividing by a zero subtotal would give an infinity or a NaN, and converting that to int is
    // undefined.
    if (subtotal == 0) return 0;
    // A fraction goes up to the next whole percent: 125 off 1000 is 12.5 and prints as 13.
    return int(std::ceil(roundUp(discount / subtotal * 100, 6)));
}

// Works out a value for each text option first, then lets the template's active lines choose which
// are printed and in what order. With no template, or with its information block off, only the
// title of a return or an exchange is left.
BlockPtr informationSection(const ReceiptFaces& faces, const ChequeEntity* cheque, const OrderEntity& order,
                            const ShopEntity* shop) {
    QStringList sellers;
    for (const auto& item : itemsOf(order)) {
        if (!item.sellers) continue;
        for (const auto& s : *item.sellers) {
            const QString name = s.seller ? text(s.seller->name) : QString();
            // A seller of several items is listed once, at the place of the first.
            if (name == QStringLiteral(" ") || sellers.contains(name)) continue;
            sellers.append(name);
        }
    }
    const QString sellersText = sellers.join(QStringLiteral(", "));
    const QString phones = shop && shop->phoneNumbers ? shop->phoneNumbers->join(QStringLiteral(", ")) : QString();
    const QString hours = getTodayWorkingHours(shop);
    const auto& detail = order.orderDetail;
    const QString cashier = detail && detail->user ? text(detail->user->name) : QString();

    // When the items yield no seller text, the cashier's name fills the sellers line too.
    const QHash<QString, QString> values{
        {receipt_options::kShopName, detail && detail->shop ? text(detail->shop->name) : QString()},
        {receipt_options::kSoldAt, shopTimeText(order.displaySoldAt, kLocalDateTimePattern)},
        {receipt_options::kWorkingHours, hours},
        {receipt_options::kSellers, sellersText.isEmpty() ? cashier : sellersText},
        {receipt_options::kCashier, cashier},
        {receipt_options::kCustomer, detail && detail->customer ? text(detail->customer->name) : QString()},
        {receipt_options::kPhones, phones},
        {receipt_options::kInn, shop ? text(shop->inn) : QString()},
    };
    QList<std::shared_ptr<ChequeItemEntity>> lines;
    if (cheque) {
        for (const auto& line : cheque->chequeItems) {
            if (!line || line->isActive != true || !line->optionId) continue;
            const auto it = values.constFind(*line->optionId);
            // An active option without an entry above, such as the barcode, is no text line and is
            // left to the other sections.
            if (it == values.constEnd()) continue;
            // The line is shared with the cheque, so this value is stored in the caller's template
            // as well, although the cheque is passed as const.
            line->value = *it;
            lines.append(line);
        }
    }

    const bool block = cheque && cheque->hasInformationBlock == true;
    QList<BlockPtr> out;
    // A refund's or an exchange's receipt says so first, whatever the template shows.
    const QString title = order.orderType == QStringLiteral("RETURN")     ? QStringLiteral("RECEIPT_RETURN_TITLE")
                          : order.orderType == QStringLiteral("EXCHANGE") ? QStringLiteral("RECEIPT_EXCHANGE_TITLE")
                                                                          : QString();
    if (!title.isEmpty()) {
        out.append(pdf::text({{tr(title), faces.bold}}, Qt::AlignHCenter));
        out.append(pdf::gap(5));
    }
    if (block) {
        out.append(pdf::text({{tr(QStringLiteral("RECEIPT_TRANSACTION")) + QStringLiteral(": "), faces.bold},
                              {text(order.orderNumber), faces.regular}}));
    }
    out.append(pdf::gap(5));
    if (block) {
        for (const auto& line : lines) {
            const QString name = line->option ? text(line->option->name) : QString();
            out.append(pdf::text({{name + QStringLiteral(": "), faces.bold}, {text(line->value), faces.regular}}));
            out.append(pdf::gap(5));
        }
    }
    return pdf::column(out);
}

BlockPtr itemsSection(const ReceiptFaces& faces, const QString& currency, std::optional<double> vatRate,
                      const OrderEntity& order) {
    QList<BlockPtr> out;
    int number = 0;
    for (const auto& item : itemsOf(order)) {
        ++number;
        const double q = lineQuantity(order, item);
        const double price = orZero(item.price);
        // The conditional yields a temporary copy, and binding it to the reference keeps it alive
        // to the end of this loop step.
        const auto& unit = item.product ? item.product->measurementUnit : std::nullopt;
        const QString name = item.product ? text(item.product->name) : QString();
        out.append(pdf::text({{QString::number(number) + QLatin1Char('.') + name, faces.bold}}));

        const QString quantity = formatMeasure(q, unit ? unit->precision : std::nullopt) + QLatin1Char(' ') +
                                 (unit ? text(unit->shortName) : QString()) + QStringLiteral(" x ") +
                                 formatMoney(price, currency);
        const double full = price * q;
        const QString discountText = QString::number(roundToIntIfZeroDecimal(orZero(item.discountPercent)));
        // The test is made on the printed text, so a discount that would read as 0 gets neither a
        // row nor a struck-through amount.
        const bool discounted = discountText != QStringLiteral("0");
        // Three pieces at 10 000 with 10 percent off show 30 000 struck through here and 27 000 in
        // the discount row below.
        out.append(amountRow(quantity, faces.regular, formatMoneyWithCurrency(full, currency), faces.bold, discounted));
        double net = full;
        if (discounted) {
            net = full * (1 - orZero(item.discountPercent) / 100);
            out.append(amountRow(trNamed(QStringLiteral("RECEIPT_ITEM_DISCOUNT_PERCENT"), QStringLiteral("percent"), discountText),
                                 faces.regular, formatMoneyWithCurrency(net, currency), faces.bold));
        }
        // VAT is taken from the amount after the discount, the one the customer pays for the line.
        if (vatRate) {
            out.append(amountRow(trNamed(QStringLiteral("RECEIPT_INCLUDING_NDS"), QStringLiteral("nds"), rateText(*vatRate)),
                                 faces.regular, formatWithCurrency(calculateNds(net, *vatRate), currency), faces.bold));
        }
        out.append(pdf::gap(10));
        out.append(thinRule());
        out.append(pdf::gap(10));
    }
    return pdf::column(out);
}

BlockPtr pricesSection(const ReceiptFaces& faces, const QString& currency, std::optional<double> vatRate,
                       const OrderEntity& order) {
    // Three sums over the lines: the discount on the printed quantities, the goods given back as a
    // negative amount, and the goods at full price before any return.
    double discount = 0, returned = 0, subtotal = 0;
    for (const auto& item : itemsOf(order)) {
        const double q = lineQuantity(order, item);
        const double p = orZero(item.price);
        discount += p * q * orZero(item.discountPercent) / 100;
        returned += -(p * orZero(item.returnedMeasurementValue));
        subtotal += p * orZero(item.measurementValue);
    }
    const int percent = receiptDiscountPercent(discount, subtotal);
    const double total = order.orderDetail ? orZero(order.orderDetail->totalPrice) : 0.0;
    const QString type = text(order.orderType);
    // The subtotal depends on the type. A sale of 2 at 50 prints 100. A return with no sold
    // quantity and 2 returned at 50 prints 0 - 100 = -100, matching its item row. An exchange with
    // 300 sold and 100 given back prints 200. Any other type prints 0.
    double printed = 0;
    if (type == QStringLiteral("SALE")) printed = subtotal;
    else if (type == QStringLiteral("RETURN")) printed = std::abs(subtotal) - std::abs(returned);
    // An exchange's lines are its goods given back and those sold: its subtotal is their sum, as
    // the lines above show it, rather than a 0 over amounts that add up to its total.
    else if (type == QStringLiteral("EXCHANGE")) printed = subtotal + returned;

    QList<BlockPtr> out;
    out.append(amountRow(tr(QStringLiteral("RECEIPT_SUBTOTAL")), faces.regular, formatMoneyWithCurrency(printed, currency),
                         faces.bold));
    out.append(pdf::gap(2));
    if (discount != 0) {
        out.append(amountRow(tr(QStringLiteral("RECEIPT_DISCOUNT")), faces.regular,
                             formatMoneyWithCurrency(discount, currency), faces.bold));
        // The percentage is shown for a sale only: there the discount and the subtotal rest on the
        // same quantities, while for other types the discount leaves out returned goods and the
        // subtotal does not.
        if (type == QStringLiteral("SALE")) {
            out.append(pdf::gap(2));
            out.append(amountRow(tr(QStringLiteral("RECEIPT_DISCOUNT_PERCENT")), faces.regular,
                                 QString::number(percent) + QStringLiteral(" %"), faces.bold));
        }
        out.append(pdf::gap(2));
    }
    out.append(amountRow(tr(QStringLiteral("RECEIPT_TOTAL")), faces.bold, formatMoneyWithCurrency(total, currency), faces.bold));
    // VAT is computed once from the stored total and not added up from the item rows, so rounding
    // can make it differ slightly from their sum.
    if (vatRate) {
        out.append(pdf::gap(2));
        out.append(amountRow(trNamed(QStringLiteral("RECEIPT_INCLUDING_NDS"), QStringLiteral("nds"), rateText(*vatRate)),
                             faces.regular, formatWithCurrency(calculateNds(total, *vatRate), currency), faces.bold));
    }
    return pdf::column(out);
}

// Prints one row a payment, in stored order, with the change as an extra row at the end. It works
// on its own copy of the list, because the order is const and the change row has to be added.
BlockPtr paymentsSection(const ReceiptFaces& faces, const QString& currency, const OrderEntity& order) {
    QList<OrderPaymentEntity> payments;
    if (order.orderDetail && order.orderDetail->orderPayments) payments = *order.orderDetail->orderPayments;
    for (const auto& p : std::as_const(payments)) {
        const bool cash = p.companyPaymentType && isCashPaymentTypeName(p.companyPaymentType->name);
        if (!cash || !(orZero(p.returnedAmount) > 0)) continue;
        // The copy gets its own name and amount, and the cash row stays as it was. Cash of 50 000
        // with 8 000 handed back gives the cash row and, after all the other payments, a change
        // row of 8 000.
        OrderPaymentEntity change = p;
        change.companyPaymentType->name = tr(QStringLiteral("RECEIPT_CHANGE"));
        change.paidAmount = p.returnedAmount;
        // Appending can move the list's storage and invalidate both p and the loop's iterators, so
        // the loop has to end right after it. It also means that only the first cash payment with
        // money returned gets a change row.
        payments.append(change);
        break;
    }
    // A refund is money paid out: signed as the refunding order's total is (a return's, an
    // exchange's that gives money back).
    const QString type = text(order.orderType);
    QList<BlockPtr> out;
    for (const auto& p : std::as_const(payments)) {
        const QString name = p.companyPaymentType ? text(p.companyPaymentType->name) : QString();
        // The stored sign is dropped with abs and set anew from isRefund, which looks at the
        // order's type and the amount. A payment without an amount keeps its row, with nothing on
        // the right.
        const double sign = p.paidAmount && takings::isRefund(type, *p.paidAmount) ? -1 : 1;
        const QString amount = p.paidAmount ? formatMoneyWithCurrency(sign * std::abs(*p.paidAmount), currency) : QString();
        out.append(amountRow(name, faces.italic, amount, faces.italic));
        out.append(pdf::gap(5));
    }
    return pdf::column(out);
}

// A field the fiscal data lacks leaves its label with nothing after it. The QR code needs its
// address, and buildReceipt calls this only when there is one.
BlockPtr fiscalInformationSections(const ReceiptFaces& faces, const EposInfoEntity& epos) {
    QList<BlockPtr> out;
    out.append(pdf::text({{tr(QStringLiteral("RECEIPT_FISCAL_INFO")), faces.bold}}));
    out.append(pdf::gap(5));
    out.append(pdf::text({{tr(QStringLiteral("RECEIPT_FM_NUMBER")) + QLatin1Char(':'), faces.regular},
                          {QLatin1Char(' ') + text(epos.terminalId), faces.bold}}));
    out.append(pdf::gap(5));
    out.append(pdf::text({{tr(QStringLiteral("RECEIPT_NUMBER")) + QLatin1Char(':'), faces.regular},
                          {QStringLiteral(" №") + text(epos.receiptSeq), faces.bold}}));
    out.append(pdf::gap(5));
    out.append(pdf::text({{tr(QStringLiteral("RECEIPT_FISCAL_NUMBER")) + QLatin1Char(':'), faces.regular},
                          {QLatin1Char(' ') + text(epos.fiscalSign), faces.bold}}));
    out.append(pdf::gap(10));
    out.append(pdf::qrCode(text(epos.qrCodeUrl), 100));
    out.append(pdf::gap(10));
    return pdf::column(out);
}

// Stands in the place of the fiscal block, so that the receipt itself says the data did not
// arrive.
BlockPtr fiscalDataMissingSection(const ReceiptFaces& faces) {
    QList<BlockPtr> out;
    out.append(pdf::text({{tr(QStringLiteral("FISCAL_DATA_NOT_RECEIVED")), faces.bold}}));
    out.append(pdf::gap(10));
    return pdf::column(out);
}

// A link is printed only if the shop has a value for it and the template has an active line of
// that name. Without a shop or a template none is.
BlockPtr socialMediaSection(const ReceiptFaces& faces, const ChequeEntity* cheque, const ShopEntity* shop,
                            const SocialIcons& icons) {
    QHash<QString, bool> enabled;
    if (cheque) {
        for (const auto& line : cheque->chequeItems) {
            if (!line) continue;
            // Lines are keyed by the option's name, and insert replaces an earlier entry, so the
            // last of several lines with one name decides.
            enabled.insert(line->option ? text(line->option->name) : QString(), line->isActive == true);
        }
    }
    struct Link {
        std::optional<QString> value;
        QString block;
        // Points into the caller's icons, which saves copying the bytes; the links do not outlive
        // this call.
        const QByteArray* icon;
        double gapAfterIcon;
    };
    QList<Link> links;
    if (shop) {
        // These names must equal the template's option names exactly, case and script included; a
        // renamed option makes its link disappear from the receipt.
        links = {{shop->facebook, QStringLiteral("Facebook"), &icons.facebook, 3},
                 {shop->instagram, QStringLiteral("Instagram"), &icons.instagram, 3},
                 {shop->telegram, QStringLiteral("Telegram"), &icons.telegram, 3},
                 {shop->website, QStringLiteral("Сайт"), &icons.website, 5}};
    }
    QList<BlockPtr> shown;
    for (const auto& link : links) {
        // A name the template does not list counts as switched off.
        if (!link.value || link.value->isEmpty() || !enabled.value(link.block, false)) continue;
        shown.append(pdf::row({pdf::svg(*link.icon, 12, 10), pdf::sizedBox(link.gapAfterIcon, 0),
                               pdf::text({{*link.value, faces.regular}})}));
    }
    return pdf::wrapRow(shown, 5);
}

}  // namespace tovix
