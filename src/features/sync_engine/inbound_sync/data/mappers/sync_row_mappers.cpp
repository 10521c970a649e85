/*
 * Flattens synced products, customers and client debts into the snapshots and records of the local
 * SQLite store. A product arrives as the sync entity built by the entity mappers and is split into
 * one main row plus lists of child rows that carry its id; customers and debts come straight from
 * the API DTOs and keep their nested form. Numbers bound for real or integer columns pass through
 * num::real or num::whole. The functions only build and return values: they read no stored rows
 * and write none, so merging with local data is left to the caller.
 */
#include "features/sync_engine/inbound_sync/data/mappers/sync_row_mappers.h"

#include "core/value/number_conversions.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "tovix_client/customers/customers_records.h"
#include "tovix_client/debts/debts_records.h"
#include "features/sync_engine/inbound_sync/data/records/sync_product_records.h"

#include <cmath>

namespace tovix {

namespace sync::SyncProductTableMapper {

// Fills the main row first, then each child list from its own part of the entity. Absent optional
// lists and empty ones both leave the child list empty, so the snapshot cannot tell them apart.
// Duplicates are not merged: two equal entries give two rows.
ProductSnapshot toSqliteSnapshot(const SyncProductEntity& p) {
    // Taken once and repeated in each child row as the link to the product. An absent id becomes
    // an empty string, and the product is still mapped under it.
    const QString id = p.id.value_or(QString());
    ProductSnapshot s;
    // A reference, so the assignments below fill the row inside the snapshot and not a copy.
    auto& row = s.product;
    row.id = id;
    row.parentId = p.parentId;
    row.companyId = p.companyId;
    row.categoryId = p.categoryId;
    row.isVariative = p.isVariative;
    row.name = p.name;
    row.baseName = p.baseName;
    row.sku = p.sku;
    row.mainImageUrl = p.mainImageUrl;
    row.barcode = p.barcode;
    row.retailPrice = num::real(p.retailPrice);
    row.supplyPrice = num::real(p.supplyPrice);
    row.description = p.description;
    row.measurementType = p.measurementType;
    // Binds to the optional itself and tests it, without copying the unit. With no unit, the unit
    // columns keep their defaults.
    if (const auto& u = p.measurementUnit) {
        row.measurementUnitId = u->id;
        row.measurementUnitName = u->name;
        row.measurementUnitCompanyId = u->companyId;
        row.measurementUnitShortName = u->shortName;
        row.measurementUnitPrecision = u->precision;
        row.measurementUnitIsDefault = u->isDefault;
    }
    row.supplierId = p.supplierId;
    row.productTypeId = p.productTypeId;
    row.createdAt = p.createdAt;
    row.updatedAt = p.updatedAt;
    row.isMarked = p.isMarked;
    row.brandId = p.brandId;
    row.brandName = p.brandName;
    row.stocktakingIsAdded = p.stocktakingIsAdded;
    row.variationId = p.variationId;
    row.isArchived = p.isArchived;
    row.freePrice = p.freePrice;
    row.minPrice = num::real(p.minPrice);
    row.maxPrice = num::real(p.maxPrice);
    row.archivedAt = p.archivedAt;
    if (const auto& a = p.archivedBy) {
        row.archivedById = a->id;
        row.archivedByName = a->name;
    }
    row.deleted = p.deleted;
    row.isVisible = false;  // recomputed by the store from the archived and deleted flags
    row.isScalable = p.isScalable;
    row.scaleCode = p.scaleCode;
    row.scalePlu = p.scalePlu;
    // Product totals, flattened into the main row; the per-shop prices are handled further down as
    // rows of their own.
    if (const auto& t = p.prices) {
        row.totalSupplyPrice = num::real(t->totalSupplyPrice);
        row.totalRetailPrice = num::real(t->totalRetailPrice);
        row.totalActiveSupplyPrice = num::real(t->totalActiveSupplyPrice);
        row.totalActiveRetailPrice = num::real(t->totalActiveRetailPrice);
        row.totalInactiveSupplyPrice = num::real(t->totalInactiveSupplyPrice);
        row.totalInactiveRetailPrice = num::real(t->totalInactiveRetailPrice);
    }
    if (const auto& m = p.measurementValues) {
        row.totalMeasurementValue = num::real(m->totalMeasurementValue);
        row.totalActiveMeasurementValue = num::real(m->totalActiveMeasurementValue);
        row.totalInactiveMeasurementValue = num::real(m->totalInactiveMeasurementValue);
    }
    // Set to zero whatever the stored row may hold, since the mapper has no access to it.
    row.localRevision = 0;

    for (const auto& b : p.additionalBarcodes) {
        // Both an absent value and zero mean the barcode is live. A deletedAt of 0 is kept, while
        // 1 is skipped.
        if (b.deletedAt && b.deletedAt->toDouble() != 0) continue;
        // Filled by position, so the order must follow the record's members. The entity has
        // nothing for the third value, which stays empty. The product's main barcode is not added
        // here.
        s.barcodes.push_back({id, b.barcode.value_or(QString()), QString()});
    }
    if (p.shopMeasurementValues) {
        for (const auto& v : *p.shopMeasurementValues) {
            // Declared inside the loop so that each shop starts from a fresh row and nothing
            // carries over from the previous one.
            ProductShopStockTableData r;
            r.productId = id;
            r.shopId = v.shopId;
            r.smallLeftMeasurementValue = num::real(v.smallLeftMeasurementValue);
            r.hasTrigger = v.hasTrigger;
            r.totalMeasurementValue = num::real(v.totalMeasurementValue);
            r.totalMinSupplyPrice = num::real(v.totalMinSupplyPrice);
            r.totalMaxSupplyPrice = num::real(v.totalMaxSupplyPrice);
            r.totalSupplySum = num::real(v.totalSupplySum);
            r.totalActiveMeasurementValue = num::real(v.totalActiveMeasurementValue);
            r.totalActiveMinSupplyPrice = num::real(v.totalActiveMinSupplyPrice);
            r.totalActiveMaxSupplyPrice = num::real(v.totalActiveMaxSupplyPrice);
            r.totalActiveSupplySum = num::real(v.totalActiveSupplySum);
            r.totalInactiveMeasurementValue = num::real(v.totalInactiveMeasurementValue);
            // For inactive and in-transfer stock the row takes the supply sum but not the minimum
            // and maximum supply prices, which it does take for the overall and active figures.
            r.totalInactiveSupplySum = num::real(v.totalInactiveSupplySum);
            r.totalSoldMeasurementValue = num::real(v.totalSoldMeasurementValue);
            r.totalImportedMeasurementValue = num::real(v.totalImportedMeasurementValue);
            r.totalTransferArrivedMeasurementValue = num::real(v.totalTransferArrivedMeasurementValue);
            r.totalTransferedMeasurementValue = num::real(v.totalTransferedMeasurementValue);
            r.totalInTransferMeasurementValue = num::real(v.totalInTransferMeasurementValue);
            r.totalInTransferSupplySum = num::real(v.totalInTransferSupplySum);
            r.totalWrittenOffMeasurementValue = num::real(v.totalWrittenOffMeasurementValue);
            r.importStartedMeasurementValue = num::real(v.importStartedMeasurementValue);
            r.isSmallLeft = v.isSmallLeft;
            r.totalRetailSum = num::real(v.totalRetailSum);
            r.totalActiveRetailSum = num::real(v.totalActiveRetailSum);
            r.totalInactiveRetailSum = num::real(v.totalInactiveRetailSum);
            s.shopStocks.push_back(r);
        }
    }
    if (p.shopPrices) {
        // Each shop price fans out into up to four lists. With two shops and three currencies in
        // each, shopPrices gets two rows and currencyPrices six.
        for (const auto& sp : *p.shopPrices) {
            ProductShopPriceTableData r;
            r.productId = id;
            r.shopId = sp.shopId;
            r.retailPrice = num::real(sp.retailPrice);
            r.retailCurrency = sp.retailCurrency;
            r.supplyCurrency = sp.supplyCurrency;
            r.minSupplyPrice = num::real(sp.minSupplyPrice);
            r.maxSupplyPrice = num::real(sp.maxSupplyPrice);
            r.supplyPrice = num::real(sp.supplyPrice);
            r.wholesalePrice = num::real(sp.wholesalePrice);
            r.minPrice = num::real(sp.minPrice);
            r.maxPrice = num::real(sp.maxPrice);
            r.fromSupplyPrice = num::real(sp.fromSupplyPrice);
            r.promoPrice = num::real(sp.promoPrice);
            s.shopPrices.push_back(r);
            if (sp.currencyPrices) {
                for (const auto& c : *sp.currencyPrices) {
                    ProductCurrencyPriceTableData cr;
                    cr.productId = id;
                    // Copied from the enclosing price, because the currency entry has no shop id;
                    // without it, the same currency in two shops could not be told apart.
                    cr.shopId = sp.shopId;
                    cr.currency = c.currency;
                    cr.retailPrice = num::real(c.retailPrice);
                    cr.minSupplyPrice = num::real(c.minSupplyPrice);
                    cr.maxSupplyPrice = num::real(c.maxSupplyPrice);
                    cr.supplyPrice = num::real(c.supplyPrice);
                    cr.wholesalePrice = num::real(c.wholesalePrice);
                    cr.minPrice = num::real(c.minPrice);
                    cr.maxPrice = num::real(c.maxPrice);
                    s.currencyPrices.push_back(cr);
                }
            }
            if (sp.promos) {
                for (const auto& promo : *sp.promos) {
                    ProductPromoTableData pr;
                    pr.productId = id;
                    // The shop whose price listed the promo. A promo listed under two shops
                    // therefore gives two rows with the same promoId.
                    pr.shopId = sp.shopId;
                    pr.promoId = promo.id;
                    pr.externalId = promo.externalId;
                    pr.name = promo.name;
                    pr.discountValue = num::real(promo.discountValue);
                    pr.discountType = promo.discountType;
                    s.promos.push_back(pr);
                    if (promo.shopIds) {
                        // Holds two shops: first the one whose price lists the promo, then one
                        // from the promo's own list. Promo P under shop A with shopIds A and B
                        // gives (id, A, P, A) and (id, A, P, B). Swapping the two would turn the
                        // relation round.
                        for (const auto& shop : *promo.shopIds) s.promoShops.push_back({id, sp.shopId, promo.id, shop});
                    }
                }
            }
        }
    }
    if (p.categories) {
        for (const auto& c : *p.categories) {
            ProductCategoryLinkTableData r;
            r.productId = id;
            r.categoryId = c.id;
            r.name = c.name;
            r.parentId = c.parentId;
            r.productCount = num::whole(c.productCount);
            r.companyId = c.companyId;
            r.isOpen = c.isOpen;
            r.levelNumber = num::whole(c.levelNumber);
            r.fromParent = c.fromParent;
            r.superParentId = c.superParentId;
            // Only recorded: a category with a deletion value still gets its row, unlike a
            // barcode.
            r.deletedAt = num::whole(c.deletedAt);
            s.categories.push_back(r);
            // Spreads the ancestor list over link rows: category C with parents X and Y gives (id,
            // C, X) and (id, C, Y). An empty list adds nothing, while the category row itself is
            // already stored.
            for (const auto& parent : c.allParentIds) s.categoryParentIds.push_back({id, c.id, parent});
        }
    }
    if (p.suppliers) {
        for (const auto& sup : *p.suppliers) {
            // A supplier without an id is dropped, and the check also guards the dereference
            // below. Only absence counts: an empty id still passes.
            if (!sup.id) continue;
            s.suppliers.push_back({id, *sup.id, sup.companyId, sup.name});
        }
    }
    if (p.customFields) {
        for (const auto& f : *p.customFields) {
            s.customFields.push_back({id, f.customFieldId, f.customFieldName, f.customFieldSystemName, f.customFieldValue, f.fromParent});
        }
    }
    if (p.setProducts) {
        for (const auto& part : *p.setProducts) {
            // The product is the set and part.productId the component in it. The entity offers
            // only the component and its amount, so the last value is left unset.
            s.setProducts.push_back({id, part.productId, num::real(part.measurementValue), std::nullopt});
        }
    }
    if (p.productAttributes) {
        for (const auto& a : *p.productAttributes) {
            // Three different ids stand in this list, those of the entry, the attribute and the
            // attribute value; their order has to match the record.
            s.productAttributes.push_back({id, a.id, a.attributeId, a.attributeName, a.attributeValueId, num::whole(a.sequenceNumber), a.name});
        }
    }
    if (p.productSupplierStock) {
        for (const auto& st : *p.productSupplierStock) {
            ProductSupplierStockTableData r;
            r.productId = id;
            r.supplierId = st.supplierId;
            r.shopId = st.shopId;
            r.measurementValue = num::real(st.measurementValue);
            r.minSupplyPrice = num::real(st.minSupplyPrice);
            r.maxSupplyPrice = num::real(st.maxSupplyPrice);
            r.retailPrice = num::real(st.retailPrice);
            r.wholesalePrice = num::real(st.wholesalePrice);
            s.productSupplierStock.push_back(r);
        }
    }
    return s;
}

}  // namespace sync::SyncProductTableMapper

namespace sync::SyncCustomerTableMapper {

// Takes the API DTO directly, with no sync entity in between, and leaves optional parts of the
// snapshot untouched when the server sent none.
CustomerSnapshot toSqliteSnapshot(const api::customers::CustomerDto& c) {
    CustomerSnapshot s;
    s.id = c.id;
    // Fixed values for a customer that came from the server; neither this flag nor the revision is
    // read from the DTO.
    s.createdOffline = false;
    s.localRevision = 0;
    s.externalId = c.externalId;
    s.companyId = c.companyId;
    s.firstName = c.firstName;
    s.lastName = c.lastName;
    s.middleName = c.middleName;
    s.language = c.language;
    s.dateOfBirth = c.dateOfBirth;
    s.gender = c.gender;
    s.phoneNumbers = c.phoneNumbers;
    s.maritalStatus = c.maritalStatus;
    if (c.registeredShop) s.registeredShop = CustomerRegisteredShopRecord{c.registeredShop->id, c.registeredShop->name};
    s.lastPurchaseDate = c.lastPurchaseDate;
    if (c.channel) s.channel = CustomerChannelRecord{c.channel->id, c.channel->companyId, c.channel->name};
    s.smsNotification = c.smsNotification;
    s.phoneNotification = c.phoneNotification;
    s.socialNetworkNotification = c.socialNetworkNotification;
    s.purchaseAmount = num::real(c.purchaseAmount);
    s.debtAmount = num::real(c.debtAmount);
    s.emailNotification = c.emailNotification;
    s.createdAt = c.createdAt;
    s.loyaltyProgramId = c.loyaltyProgramId;
    s.loyaltyProgramLevelId = c.loyaltyProgramLevelId;
    s.lastUpdateDate = c.lastUpdateDate;
    s.balance = num::real(c.balance);
    s.companyName = c.companyName;
    s.chatId = c.chatId;
    s.firstPurchaseDate = c.firstPurchaseDate;
    s.sourceId = c.sourceId;
    s.deletedAt = num::whole(c.deletedAt);
    if (c.cards) {
        QList<CustomerCardRecord> cards;
        for (const auto& card : *c.cards) cards.push_back({card.id, card.name, card.code, card.isActive});
        // Assigned even when the list came empty, while an absent list leaves the snapshot's
        // default in place.
        s.cards = cards;
    }
    if (c.groups) {
        QList<CustomerGroupRecord> groups;
        for (const auto& g : *c.groups) {
            // Stricter than the supplier check in the product mapper: an empty id is dropped as
            // well as an absent one. The test for absence must come first, as the second half
            // dereferences the id.
            if (!g.id || g.id->isEmpty()) continue;
            groups.push_back({*g.id, g.name, g.groupType});
        }
        // If each group was dropped above, an empty list is still assigned.
        s.groups = groups;
    }
    return s;
}

}  // namespace sync::SyncCustomerTableMapper

namespace {

// Shared by debts and their transactions so that both treat an absent shop alike. A shop that is
// present gives a record even if its fields are empty.
std::optional<ClientDebtShopRecord> shopOf(const std::optional<api::debts::ClientDebtShopDto>& d) {
    if (!d) return std::nullopt;
    return ClientDebtShopRecord{d->id, d->name};
}
// The record is filled by position: the full name comes before the first and last names.
std::optional<ClientDebtCreatedByRecord> creatorOf(const std::optional<api::debts::CreatedByDto>& d) {
    if (!d) return std::nullopt;
    return ClientDebtCreatedByRecord{d->id, d->name, d->firstName, d->lastName};
}

}  // namespace

namespace ClientDebtTransactionDtoTableMapper {

// Called for each transaction of a debt by the debt mapper below, and builds the payments along
// with it.
ClientDebtTransactionRecord toSqliteRecord(const api::debts::ClientDebtTransactionDto& t) {
    ClientDebtTransactionRecord r;
    r.id = t.id;
    r.externalId = t.externalId;
    r.debtId = t.debtId;
    r.comment = t.comment;
    r.shop = shopOf(t.shop);
    r.createdBy = creatorOf(t.createdBy);
    r.createdAt = t.createdAt;
    r.amount = num::real(t.amount);
    if (t.customer) {
        // Absent phone numbers turn into an empty list, so the record no longer shows whether the
        // server sent any.
        r.customer = ClientDebtTransactionCustomerRecord{t.customer->id, t.customer->name, t.customer->customerType, t.customer->firstName,
                                                         t.customer->lastName, t.customer->phoneNumbers.value_or(QList<QString>{})};
    }
    r.sourceType = t.sourceType;
    r.sourceId = t.sourceId;
    r.cashboxId = t.cashboxId;
    for (const auto& p : t.payments) {
        ClientDebtPaymentRecord pr;
        pr.id = p.id;
        pr.amount = num::real(p.amount);
        // Without a type the payment is still kept, with paymentType left unset. The type's own id
        // and its paymentTypeId are separate values, and both are stored.
        if (p.paymentType) pr.paymentType = ClientDebtPaymentTypeRecord{p.paymentType->id, p.paymentType->name, p.paymentType->paymentTypeId};
        r.payments.push_back(pr);
    }
    return r;
}

}  // namespace ClientDebtTransactionDtoTableMapper

namespace ClientDebtItemDtoTableMapper {

// Builds the debt with its transactions nested inside, in the order the server sent them.
ClientDebtSnapshot toSqliteSnapshot(const api::debts::ClientDebtItemDto& d, const QString& companyId) {
    ClientDebtSnapshot s;
    s.id = d.id;
    // Comes from the caller and not from the debt DTO, so the caller must pass the company the
    // debts were fetched for.
    s.companyId = companyId;
    s.orderId = d.orderId;
    s.orderNumber = d.orderNumber;
    s.externalId = d.externalId;
    s.amount = num::real(d.amount);
    s.paidAmount = num::real(d.paidAmount);
    s.comment = d.comment;
    s.repaymentDate = d.repaymentDate;
    s.createdAt = d.createdAt;
    s.status = d.status;
    s.updatedAt = d.updatedAt;
    s.createdAtTz = d.createdAtTz;
    s.repaymentAtTz = d.repaymentAtTz;
    if (d.customer) s.customer = ClientDebtCustomerRecord{d.customer->id, d.customer->name, d.customer->firstName, d.customer->lastName};
    s.shop = shopOf(d.shop);
    s.createdBy = creatorOf(d.createdBy);
    // The debt's own payments are assigned whole, without the per-entry mapping that a
    // transaction's payments go through.
    s.payments = d.payments;
    s.contactPhones = d.contactPhones;
    for (const auto& t : d.transactions) s.transactions.push_back(ClientDebtTransactionDtoTableMapper::toSqliteRecord(t));
    return s;
}

}  // namespace ClientDebtItemDtoTableMapper

}  // namespace tovix
