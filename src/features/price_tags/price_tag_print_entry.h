#pragma once

// How a screen opens the price-tag print dialog: hand it the products (as the catalogue builds
// them) and the shop whose prices and stock the labels show. The application sets the opener
// up over its services; a screen only holds the function.

#include "features/catalog/domain/entities/price_tag_product_entity.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace tovix::price_tags {

// Opens the dialog over the window of `context` and returns at once; it closes by its back
// button, Escape, a click outside, or after a full print.
using OpenPriceTagPrintDialog =
    std::function<void(QWidget* context, QList<catalog::PriceTagProductEntity> products, QString shopId)>;

}  // namespace tovix::price_tags
