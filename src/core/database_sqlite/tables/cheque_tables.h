/*
 * Stores each receipt template as one wide row and its items as child rows. Nested objects are
 * spread over prefixed columns, so a template reads back without a join to separate image or
 * option tables. A template is inserted before its items and takes them along when it is deleted,
 * where foreign keys are enforced. In the row structs only the template's id and an item's cheque
 * id are required; everything else can be empty.
 */
#pragma once

// Receipt templates and their items; the logo image and the item option are flattened.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ChequeTableData {
    QString id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    // Nothing ties this flag to the logo fields: a row can hold true with no logo, or a logo with
    // false.
    std::optional<bool> hasLogo;
    std::optional<QString> logo;
    // This text, logo and the logoImage fields are independent columns. Changing one leaves the
    // others as they were, so a writer has to update all those it wants to keep in step.
    std::optional<QString> localLogoUrl;
    // Empty means that no width was given, which is not a width of 0; reading it with value_or(0)
    // would merge the two.
    std::optional<double> width;
    std::optional<double> length;
    std::optional<QString> alignmentType;
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> rotation;
    std::optional<bool> hasInformationBlock;
    std::optional<bool> hasAdditionalInfo;
    std::optional<bool> hasLowerBlock;
    std::optional<QString> displayText;
    std::optional<bool> hasBarCode;
    // The table does not limit this to one template per company, so a reader has to be ready for
    // several rows with true, or none.
    std::optional<bool> isDefault;
    // The flattened image starts here. No column says whether there was an image at all, so an
    // image whose fields are all empty gives the same row as no image.
    std::optional<QString> logoImageId;
    std::optional<QString> logoImageFileUrl;
    std::optional<QString> logoImageFileName;
    std::optional<double> logoImageWidth;
    std::optional<double> logoImageHeight;
    std::optional<double> logoImageXAxis;
    std::optional<double> logoImageYAxis;
    std::optional<double> logoImageRotation;
    std::optional<double> logoImageContainerHeight;
    bool operator==(const ChequeTableData&) const = default;
};
TOVIX_VALUE(ChequeTableData, id, name, companyId, hasLogo, logo, localLogoUrl, width, length, alignmentType, xAxis, yAxis, rotation, hasInformationBlock, hasAdditionalInfo, hasLowerBlock, displayText, hasBarCode, isDefault, logoImageId, logoImageFileUrl, logoImageFileName, logoImageWidth, logoImageHeight, logoImageXAxis, logoImageYAxis, logoImageRotation, logoImageContainerHeight)

struct ChequeTable : sql::Table<ChequeTable, ChequeTableData> {
    static constexpr const char* kName = "cheques";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::name>("name"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::hasLogo>("has_logo"),
        sql::col<&Row::logo>("logo"),
        sql::col<&Row::localLogoUrl>("local_logo_url"),
        sql::col<&Row::width>("width"),
        sql::col<&Row::length>("length"),
        sql::col<&Row::alignmentType>("alignment_type"),
        sql::col<&Row::xAxis>("x_axis"),
        sql::col<&Row::yAxis>("y_axis"),
        sql::col<&Row::rotation>("rotation"),
        sql::col<&Row::hasInformationBlock>("has_information_block"),
        sql::col<&Row::hasAdditionalInfo>("has_additional_info"),
        sql::col<&Row::hasLowerBlock>("has_lower_block"),
        sql::col<&Row::displayText>("display_text"),
        sql::col<&Row::hasBarCode>("has_bar_code"),
        sql::col<&Row::isDefault>("is_default"),
        sql::col<&Row::logoImageId>("logo_image_id"),
        sql::col<&Row::logoImageFileUrl>("logo_image_file_url"),
        sql::col<&Row::logoImageFileName>("logo_image_file_name"),
        sql::col<&Row::logoImageWidth>("logo_image_width"),
        sql::col<&Row::logoImageHeight>("logo_image_height"),
        sql::col<&Row::logoImageXAxis>("logo_image_x_axis"),
        sql::col<&Row::logoImageYAxis>("logo_image_y_axis"),
        sql::col<&Row::logoImageRotation>("logo_image_rotation"),
        sql::col<&Row::logoImageContainerHeight>("logo_image_container_height"));
};
TOVIX_TABLE_EXTERN(ChequeTable);
using ChequeTableCompanion = sql::Companion<ChequeTable>;

struct ChequeItemTableData {
    QString chequeId;
    std::optional<QString> itemId;
    std::optional<QString> chequeOptionId;
    // Not a foreign key: the item keeps this id even when no such characteristic is stored.
    std::optional<QString> productCharacteristicId;
    // SQL promises no row order by itself, so items have to be sorted by this column to come back
    // in sequence. In an ascending sort SQLite puts NULL first, ahead of 0 and 1.
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isActive;
    // The flattened option starts here. optionId and chequeOptionId are separate columns, and
    // nothing in the table makes them agree.
    std::optional<QString> optionId;
    std::optional<QString> optionBlockType;
    std::optional<QString> optionName;
    std::optional<qint64> optionSequenceNumber;
    bool operator==(const ChequeItemTableData&) const = default;
};
TOVIX_VALUE(ChequeItemTableData, chequeId, itemId, chequeOptionId, productCharacteristicId, sequenceNumber, isActive, optionId, optionBlockType, optionName, optionSequenceNumber)

struct ChequeItemTable : sql::Table<ChequeItemTable, ChequeItemTableData> {
    static constexpr const char* kName = "cheque_items";
    // Items are unique within a template by item_id, but SQLite treats NULLs in the key as
    // distinct: a second ("q1", "i1") conflicts, while ("q1", NULL) can be stored repeatedly.
    // Writing items without ids again therefore adds rows unless the old ones are deleted first.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::chequeId>("cheque_id").primaryKey().references("cheques", "id", sql::FkAction::Cascade),
        sql::col<&Row::itemId>("item_id").primaryKey(),
        sql::col<&Row::chequeOptionId>("cheque_option_id"),
        sql::col<&Row::productCharacteristicId>("product_characteristic_id"),
        sql::col<&Row::sequenceNumber>("sequence_number"),
        sql::col<&Row::isActive>("is_active"),
        sql::col<&Row::optionId>("option_id"),
        sql::col<&Row::optionBlockType>("option_block_type"),
        sql::col<&Row::optionName>("option_name"),
        sql::col<&Row::optionSequenceNumber>("option_sequence_number"));
};
TOVIX_TABLE_EXTERN(ChequeItemTable);

}  // namespace tovix
