#pragma once

// The product card editor's shared rules: the negative-margin block, the random SKU, the strict
// UUID form and the one message a controller stores for a failure it caught.

#include "features/create_product/domain/entities/product_card_entities.h"

#include <exception>

namespace tovix::create_product {

// True when selling below cost is not permitted, the supply price is above 0 and supply price
// times the rate is above the retail price (equal is allowed).
bool shouldBlockNegativeMargin(bool permitted, double exchangeRate, double retailPrice, double supplyPrice);

// Three capital Latin letters, a hyphen and five digits (10000 to 99999); not checked for use.
QString generateRandomSku();

// The strict RFC 9562 form (versions 1 to 8, variant 10), the nil and the all-ones UUID included.
bool isStrictUuid(const QString& text);

// The translated message of a caught failure: none for a server refusal without text; the
// translated server text or connection message for the known kinds; otherwise a short error id
// only, the details going to the log under `context`.
std::optional<QString> failureMessage(std::exception_ptr error, const QString& context);

// The translated message of a local validation refusal.
QString validationMessage(ProductValidationIssue issue);

// The translated message of a local save refusal (validation, duplicate pair, locked product);
// none for any other failure.
std::optional<QString> localSaveRefusal(std::exception_ptr failure);

}  // namespace tovix::create_product
