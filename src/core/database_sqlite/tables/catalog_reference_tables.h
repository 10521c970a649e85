/*
 * Maps five row structs to SQLite tables, field by field. Four of the tables stand alone and are
 * keyed by id; the supplier phone numbers depend on suppliers and must be inserted after them. In
 * those four company_id is an ordinary column without a foreign key, so deleting a company does
 * not by itself clear these lists.
 */
#pragma once

// The catalogue's reference lists: brands, measurement units, suppliers with their phone numbers
// and the product characteristics (the definitions of custom fields).

#include "core/database_sqlite/table.h"

namespace tovix {

struct BrandTableData {
    QString id;
    // The name is not part of the key, so two brands with the same name and different ids can
    // coexist.
    QString name;
    QString companyId;
    std::optional<QString> logo;
    bool operator==(const BrandTableData&) const = default;
};
TOVIX_VALUE(BrandTableData, id, name, companyId, logo)

struct BrandTable : sql::Table<BrandTable, BrandTableData> {
    static constexpr const char* kName = "brands";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::name>("name"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::logo>("logo"));
};
TOVIX_TABLE_EXTERN(BrandTable);
using BrandTableCompanion = sql::Companion<BrandTable>;

struct MeasurementUnitTableData {
    QString id;
    QString name;
    QString companyId;
    QString shortName;
    // Held as text, so SQL sorts and compares it character by character: "10" comes before "2".
    // Code that needs a number has to convert it first.
    QString precision;
    // These initial values apply to a row built in C++. The columns declare no SQL default, so an
    // insert that leaves them out does not get false from the database.
    bool isEditable = false;
    bool isDefault = false;
    bool operator==(const MeasurementUnitTableData&) const = default;
};
TOVIX_VALUE(MeasurementUnitTableData, id, name, companyId, shortName, precision, isEditable, isDefault)

struct MeasurementUnitTable : sql::Table<MeasurementUnitTable, MeasurementUnitTableData> {
    static constexpr const char* kName = "measurement_units";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::name>("name"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::shortName>("short_name"),
        sql::col<&Row::precision>("precision"),
        sql::col<&Row::isEditable>("is_editable"),
        sql::col<&Row::isDefault>("is_default"));
};
TOVIX_TABLE_EXTERN(MeasurementUnitTable);
using MeasurementUnitTableCompanion = sql::Companion<MeasurementUnitTable>;

struct SupplierTableData {
    QString id;
    // Not optional: a supplier without one carries an empty string here rather than an empty
    // optional. The key does not cover it, so it does not keep two suppliers from sharing a value.
    QString externalId;
    QString companyId;
    QString name;
    // The amounts are plain doubles that start at 0, so a row cannot tell an unknown amount from a
    // real zero.
    double debtValue = 0;
    double totalPurchasePrice = 0;
    double totalPaidPurchasePrice = 0;
    double totalPurchaseMeasurementValue = 0;
    double balance = 0;
    // Doubles are compared exactly, with no tolerance: a balance computed as 0.1 + 0.2 differs
    // from one stored as 0.3, so rows that look the same on screen can compare as different.
    bool operator==(const SupplierTableData&) const = default;
};
TOVIX_VALUE(SupplierTableData, id, externalId, companyId, name, debtValue, totalPurchasePrice, totalPaidPurchasePrice, totalPurchaseMeasurementValue, balance)

struct SupplierTable : sql::Table<SupplierTable, SupplierTableData> {
    static constexpr const char* kName = "suppliers";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::externalId>("external_id"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::debtValue>("debt_value"),
        sql::col<&Row::totalPurchasePrice>("total_purchase_price"),
        sql::col<&Row::totalPaidPurchasePrice>("total_paid_purchase_price"),
        sql::col<&Row::totalPurchaseMeasurementValue>("total_purchase_measurement_value"),
        sql::col<&Row::balance>("balance"));
};
TOVIX_TABLE_EXTERN(SupplierTable);
using SupplierTableCompanion = sql::Companion<SupplierTable>;

struct SupplierPhoneNumberTableData {
    QString supplierId;
    QString phoneNumber;
    bool operator==(const SupplierPhoneNumberTableData&) const = default;
};
TOVIX_VALUE(SupplierPhoneNumberTableData, supplierId, phoneNumber)

struct SupplierPhoneNumberTable : sql::Table<SupplierPhoneNumberTable, SupplierPhoneNumberTableData> {
    static constexpr const char* kName = "supplier_phone_numbers";
    // Both columns form the key: two suppliers can share a number, but one supplier cannot hold
    // the same text twice. Saving a supplier with INSERT OR REPLACE deletes the old row first,
    // which sets off this cascade where foreign keys are enforced, so the numbers have to be
    // written again afterwards.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::supplierId>("supplier_id").primaryKey().references("suppliers", "id", sql::FkAction::Cascade),
        sql::col<&Row::phoneNumber>("phone_number").primaryKey());
};
TOVIX_TABLE_EXTERN(SupplierPhoneNumberTable);

struct ProductCharacteristicTableData {
    QString id;
    QString companyId;
    QString name;
    QString systemName;
    bool isEditable = false;
    bool visibleWhenDeleted = false;
    bool isDeletable = false;
    bool isDynamic = false;
    // Free text as far as the table is concerned: no fixed set of values is enforced, so a reader
    // has to cope with one it does not know.
    QString type;
    // A value here does not remove the row; a query that wants only undeleted characteristics has
    // to test the column for NULL.
    std::optional<qint64> deletedAt;
    bool operator==(const ProductCharacteristicTableData&) const = default;
};
TOVIX_VALUE(ProductCharacteristicTableData, id, companyId, name, systemName, isEditable, visibleWhenDeleted, isDeletable, isDynamic, type, deletedAt)

struct ProductCharacteristicTable : sql::Table<ProductCharacteristicTable, ProductCharacteristicTableData> {
    static constexpr const char* kName = "product_characteristics";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::systemName>("system_name"),
        sql::col<&Row::isEditable>("is_editable"),
        sql::col<&Row::visibleWhenDeleted>("visible_when_deleted"),
        sql::col<&Row::isDeletable>("is_deletable"),
        sql::col<&Row::isDynamic>("is_dynamic"),
        sql::col<&Row::type>("type"),
        sql::col<&Row::deletedAt>("deleted_at"));
};
TOVIX_TABLE_EXTERN(ProductCharacteristicTable);
using ProductCharacteristicTableCompanion = sql::Companion<ProductCharacteristicTable>;

}  // namespace tovix
