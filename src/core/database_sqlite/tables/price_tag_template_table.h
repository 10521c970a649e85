/*
 * Maps price-tag templates and adds a factory that builds a partial row for inserting. The row
 * struct always has a value or null for each column, while the companion can also leave a column
 * out, which is how a summary gets written without touching the layout fields.
 */
#pragma once

// The company's price-tag templates: a summary row (id, name, order) or a full one with the layout.

#include "core/database_sqlite/table.h"

namespace tovix {

struct PriceTagTemplateTableData {
    QString id;
    QString name;
    // Null in a summary row, like the other layout fields, so check before using the size.
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    std::optional<QString> barcodeType;
    std::optional<QString> propertiesJson;
    qint64 sortOrder = 0;
    std::optional<QDateTime> updatedAt;
    bool operator==(const PriceTagTemplateTableData&) const = default;
};
TOVIX_VALUE(PriceTagTemplateTableData, id, name, widthMm, heightMm, barcodeType, propertiesJson, sortOrder, updatedAt)

struct PriceTagTemplateTable : sql::Table<PriceTagTemplateTable, PriceTagTemplateTableData> {
    static constexpr const char* kName = "price_tag_templates";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::name>("name").withDefault("''"),
        sql::col<&Row::widthMm>("width_mm"),
        sql::col<&Row::heightMm>("height_mm"),
        sql::col<&Row::barcodeType>("barcode_type"),
        sql::col<&Row::propertiesJson>("properties_json"),
        sql::col<&Row::sortOrder>("sort_order").withDefault("0"),
        sql::col<&Row::updatedAt>("updated_at"));
};
TOVIX_TABLE_EXTERN(PriceTagTemplateTable);

// Adds no data to its base, only the factory, so it can be passed as the base type without losing
// anything.
struct PriceTagTemplateTableCompanion : sql::Companion<PriceTagTemplateTable> {
    // The insert form: `id` present, every other slot absent unless given. A nullable slot given
    // as a present null writes NULL; an absent `name` or `sortOrder` takes the column default.
    static PriceTagTemplateTableCompanion insert(QString id, std::optional<QString> name = std::nullopt,
                                                 Nullable<double> widthMm = std::nullopt, Nullable<double> heightMm = std::nullopt,
                                                 Nullable<QString> barcodeType = std::nullopt,
                                                 Nullable<QString> propertiesJson = std::nullopt,
                                                 std::optional<qint64> sortOrder = std::nullopt,
                                                 Nullable<QDateTime> updatedAt = std::nullopt) {
        PriceTagTemplateTableCompanion c;
        // Set without a test because the key has no column default to fall back on.
        c.set(&Row::id, std::move(id));
        // name and sortOrder are plain optionals, so the factory offers no way to write NULL into
        // these two non-null columns.
        if (name) c.set(&Row::name, std::move(*name));
        // Tests presence, not the value: a width of 0.0 is still written. Passing std::nullopt
        // means absent, the same as leaving the argument out; to write NULL, the outer optional
        // must be present and the inner one empty. For example, insert(id, "Shelf", 40.0) sets id,
        // name and width_mm and leaves the other five columns out.
        if (widthMm) c.set(&Row::widthMm, *widthMm);
        if (heightMm) c.set(&Row::heightMm, *heightMm);
        if (barcodeType) c.set(&Row::barcodeType, std::move(*barcodeType));
        if (propertiesJson) c.set(&Row::propertiesJson, std::move(*propertiesJson));
        if (sortOrder) c.set(&Row::sortOrder, *sortOrder);
        if (updatedAt) c.set(&Row::updatedAt, std::move(*updatedAt));
        return c;
    }
};

}  // namespace tovix
