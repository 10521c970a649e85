#pragma once

// Arithmetic over grocery cheques shared by the controller and the screens: the cheque
// discount spread and its withdrawal by a line discount, totals, the stock left once every open
// cheque is counted, a catalogue product as a cart line, and the category tile's letter and
// colour.

#include "features/grocery_sale/domain/grocery_entities.h"

#include <QRgb>

namespace tovix::grocery {

// The arguments of copyWithDiscount: every field given replaces its value.
struct ChequeDiscountChanges {
    std::optional<QString> chequeId;
    std::optional<QString> chequeNumber;
    std::optional<CustomerEntity> customer;
    std::optional<SaleOrderItemEntity> discountChangedItem;
    std::optional<DiscountType> discountType;
    std::optional<double> discountValue;
    std::optional<QList<SaleOrderItemEntity>> items;
    std::optional<QString> note;
    std::optional<QList<SaleOrderItemEntity>> returnItems;
    bool updateDiscount = true;
};

// The copy through which the lines and the discount of a cheque change: a cheque discount is
// spread again over the lines, or withdrawn when a line got its own discount.
GroceryChequeEntity copyWithDiscount(const GroceryChequeEntity& cheque, ChequeDiscountChanges changes);

// The unit price of a line after its own discount ("percent", "amount" or none).
double discountedUnitPrice(const SaleOrderItemEntity& line);
// The line's discount as it is shown: a kind that takes nothing off (0 %, an amount at the price
// or above) is none, so the cart draws no badge and strikes no price for it.
DiscountType shownDiscountType(const SaleOrderItemEntity& line);
// Rounded to 5 decimals, halves away from zero; not finite gives 0.
double roundTo5(double value);

namespace GrocceryHelper {
// What the sale lines cost (return lines not counted).
double getTotalPriceOfCheque(const GroceryChequeEntity& cheque);

// Sale lines at price x quantity.
double totalWithoutDiscount(const GroceryChequeEntity& cheque);
double getTotalPriceOfReturnItems(const GroceryChequeEntity& cheque);

// An open cheque with lines, by its number and total: unpaid work that lives only in the
// screen's kept state (its order has no lines yet), so whatever wipes that state removes it.
struct OpenChequeSum {
    QString number;
    double total = 0;
    bool operator==(const OpenChequeSum&) const = default;
};
// The open cheques with sale or return lines, in tab order; a parked cheque stays with its order.
QList<OpenChequeSum> openChequesWithLines(const GrocceryState& state);
// Whether the cheque holds sale or return lines: work the cashier would lose with it.
bool holdsLines(const GroceryChequeEntity& cheque);
// Whether a cheque whose order is gone can have one made afresh: a plain sale begun here, whose
// lines are all the screen's (a return, a taken-over draft or a parked sale was another order's).
bool canRecreateOrder(const GroceryChequeEntity& cheque);
// "#<number> (<sum>)", as the cheque's tab and header number it.
QString openChequeName(const OpenChequeSum& cheque, const QString& currency);

bool hasDiscount(const GroceryChequeEntity& cheque);
double totalNumberOfReturnItems(const GroceryChequeEntity& cheque);
// The cart header's count of the sale lines: pieces by their number, a weighed line (a unit
// with a decimal step, or a fractional quantity) once, as kilograms do not add to pieces.
double cartItemCount(const GroceryChequeEntity& cheque);
QString totalReturnQuantityLabel(const GroceryChequeEntity& cheque);
// Percent saved from `before` to `after`; 0 when `before` is 0 or less.
double calculatePercentage(double before, double after);
// "cash box • shop • person", or "shop • person" without cash boxes.
QString getActionMenuSubtitle(const std::optional<UserEntity>& user, const QList<CashboxEntity>& cashBoxes, const ShopEntity& shop);
}  // namespace GrocceryHelper

// What payment takes back of the returned order's debt.
double debtAmountForCheque(const GroceryChequeEntity& cheque, double amount);

// The product's stock in the shop minus what every open cheque holds of it; -1 for a service.
double availableAfterCartItem(const GrocceryState& state, const SaleProductEntity& product);
bool isStockExceeded(const GrocceryState& state, const SaleProductEntity& product, bool allowNegativeBalance);

// A catalogue product as a new cart line: the wholesale price when asked for and set.
SaleOrderItemEntity toCartProduct(const SaleProductEntity& product, double available, double quantity, bool useWholesale,
                                  std::optional<QStringList> markingCodes = std::nullopt);

// The line's product id: its productId, else its product's id, else empty.
QString productIdOf(const SaleOrderItemEntity& line);

// The category tile's letter (the first character of the trimmed name, upper-cased) and colour
// (one of nine, from the id's FNV-1a hash).
QString categoryLetter(const QString& name);
quint32 fnv1a(const QString& text);
QRgb categoryColor(const QString& id);

}  // namespace tovix::grocery
