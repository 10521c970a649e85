#pragma once

// A product as the price-tag printer takes it. The catalogue only builds, holds and compares
// it; the printing dialog comes with the price tags.

#include "core/value/value.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tovix::catalog {

struct PriceTagShopPriceEntity {
    std::optional<double> retailPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> promoPrice;
    std::optional<double> discountValue;
    QString discountType;  // "percent", "amount" or empty
    bool operator==(const PriceTagShopPriceEntity&) const = default;
};
TOVIX_VALUE(PriceTagShopPriceEntity, retailPrice, wholesalePrice, promoPrice, discountValue, discountType)

struct PriceTagProductEntity {
    QString id;
    QString name;
    QString sku;
    QString barcode;
    QString brandName;
    std::optional<qint64> scalePlu;
    QList<QString> categoryNames;
    QMap<QString, QString> customFields;
    QMap<QString, QString> attributes;
    std::optional<double> retailPrice;
    QMap<QString, PriceTagShopPriceEntity> pricesByShopId;
    QMap<QString, double> stockByShopId;
    bool operator==(const PriceTagProductEntity&) const = default;
};

// The discount kind of a promotion as stored ("PERCENT", "percentage", "FIXED", ...).
QString parsePriceTagDiscountType(const std::optional<QString>& stored);

}  // namespace tovix::catalog
