#pragma once

// The sections of an order receipt, each a block of the roll layout built from the order, the
// shop and the shop's receipt template.

#include "core/utils/printer/pdf_layout.h"

#include <QByteArray>
#include <QFont>

#include <optional>

namespace tovix {

struct OrderEntity;
struct ShopEntity;
struct ChequeEntity;
struct EposInfoEntity;

// The three receipt faces, 8 pt.
struct ReceiptFaces {
    QFont bold;
    QFont regular;
    QFont italic;
};

struct SocialIcons {
    QByteArray facebook;
    QByteArray instagram;
    QByteArray website;
    QByteArray telegram;
};

namespace receipt_options {
inline const QString kShopName = QStringLiteral("7ab57cd3-eae8-4ef8-ac76-87306421f908");
inline const QString kSoldAt = QStringLiteral("4dbc9d80-45b7-4abe-8726-61f736bd55d2");
inline const QString kWorkingHours = QStringLiteral("fe9b1a27-f46f-4f04-8758-b2a47f952e69");
inline const QString kSellers = QStringLiteral("cff3f41d-0661-4623-a97e-851a8dfef40d");
inline const QString kCashier = QStringLiteral("10375cd3-73af-414f-92c8-4bff64503b9d");
inline const QString kCustomer = QStringLiteral("c4183629-4073-4f73-8f10-bddd45bbce82");
inline const QString kPhones = QStringLiteral("c8a08dea-f4cc-45fa-81ef-b71f3968e11f");
inline const QString kInn = QStringLiteral("07b41bb3-2aee-4d3e-b4c1-e145d48dd65c");
inline const QString kBarcode = QStringLiteral("d78d4444-d388-405a-b521-b6683a7fe087");
}  // namespace receipt_options

// The VAT contained in a gross amount at `rate` percent, to two decimals.
double calculateNds(double amount, double rate);

// The order's discount as a whole percent of its subtotal, rounded up (after rounding away the
// floating-point noise, so 140 of 2000 is 7).
int receiptDiscountPercent(double discount, double subtotal);

pdf::BlockPtr informationSection(const ReceiptFaces& faces, const ChequeEntity* cheque, const OrderEntity& order,
                                 const ShopEntity* shop);
pdf::BlockPtr itemsSection(const ReceiptFaces& faces, const QString& currency, std::optional<double> vatRate,
                           const OrderEntity& order);
pdf::BlockPtr pricesSection(const ReceiptFaces& faces, const QString& currency, std::optional<double> vatRate,
                            const OrderEntity& order);
pdf::BlockPtr paymentsSection(const ReceiptFaces& faces, const QString& currency, const OrderEntity& order);
pdf::BlockPtr fiscalInformationSections(const ReceiptFaces& faces, const EposInfoEntity& epos);
// In their place when the receipt was sent to the fiscal service and its answer never came.
pdf::BlockPtr fiscalDataMissingSection(const ReceiptFaces& faces);
pdf::BlockPtr socialMediaSection(const ReceiptFaces& faces, const ChequeEntity* cheque, const ShopEntity* shop,
                                 const SocialIcons& icons);

}  // namespace tovix
