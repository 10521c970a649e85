#pragma once

// Server records and stored rows to the template model. The stored "properties_json" is the
// same element JSON the server sends, so one reader serves both.

#include "core/database_sqlite/tables/price_tag_template_table.h"
#include "features/price_tags/domain/price_tag_entities.h"
#include "tovix_client/price_tag/price_tag_records.h"

namespace tovix::price_tags {

PriceTagTemplateEntity toEntity(const api::price_tag::PriceTagDto& dto);
PriceTagPropertyEntity toEntity(const api::price_tag::PriceTagPropertyDto& dto);
// A row whose element text cannot be read counts as one without a layout (logged).
PriceTagTemplateEntity toEntity(const PriceTagTemplateTableData& row);

// The elements of a stored text: an empty list for no text; none when the text is no JSON
// array of element objects.
std::optional<QList<PriceTagPropertyEntity>> decodeProperties(const std::optional<QString>& json);

}  // namespace tovix::price_tags
