#include "core/value/legacy_sync_status.h"
#include "database/application/isar_application.h"
#include "database/cashbox/isar_cashbox.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company/isar_company.h"
#include "database/customer/isar_customer.h"
#include "database/mappers/deep_copy.h"
#include "database/mappers/legacy_row_mappers.h"
#include "database/shop/isar_shop.h"

namespace tovix::legacy {

namespace {

bool presentText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

CustomerSnapshot LegacyCustomerSnapshotMapper::toSqliteSnapshot(const IsarCustomer& c, qint64 nowMs) {
    CustomerSnapshot out;
    copyDeep(out, c);
    out.createdOffline = presentText(c.syncStatus);
    const bool unsent = isLegacyUnsent(c.syncStatus);
    out.serverConfirmedAtMs = unsent ? std::nullopt : std::optional<qint64>(nowMs);
    out.localRevision = 0;
    out.groups.reset();
    return out;
}

ClientDebtSnapshot LegacyClientDebtTableMapper::toSqliteSnapshot(const IsarClientDebt& debt, const QString& companyId) {
    ClientDebtSnapshot out;
    copyDeep(out, debt);
    out.companyId = companyId;
    return out;
}

CashboxSnapshot IsarCashboxTableMapper::toSqliteSnapshot(const IsarCashbox& cashbox, const QString& companyId) {
    const QString company = presentText(cashbox.companyId) ? *cashbox.companyId : companyId;
    if (!presentText(cashbox.id) || company.isEmpty() || !presentText(cashbox.shopId))
        throw LegacyStateError("cashbox snapshot has no cashbox, company or shop id");
    CashboxSnapshot out;
    copyDeep(out.cashbox, cashbox);
    out.cashbox.companyId = company;
    out.cashbox.localPaymentTypes.reset();
    for (const PaymentTypes& p : cashbox.paymentTypes.value_or(QList<PaymentTypes>{})) {
        CashboxPaymentTypeTableData& row = out.paymentTypes.emplaceBack();
        row.cashboxId = *cashbox.id;
        row.id = p.id;
        row.isActive = p.isActive;
        if (!p.companyPaymentType) continue;
        const CompanyPaymentType& c = *p.companyPaymentType;
        row.companyPaymentTypeId = c.id;
        row.companyId = c.companyId;
        row.paymentTypeId = c.paymentType && c.paymentType->id ? c.paymentType->id : c.paymentTypeId;
        if (c.paymentType) row.paymentTypeName = c.paymentType->name;
        row.token = c.token;
        row.name = c.name;
        row.isCashPaymentType = c.isCashPaymentType;
        row.sequence = c.sequence;
        row.dontShowInMakePayment = c.dontShowInMakePayment;
    }
    return out;
}

ShopSnapshot IsarShopTableMapper::toSqliteSnapshot(const IsarShop& shop, const QString& companyId) {
    const QString company = presentText(shop.companyId) ? *shop.companyId : companyId;
    if (!presentText(shop.id) || company.isEmpty()) throw LegacyStateError("shop snapshot has no shop or company id");
    const QString id = *shop.id;
    ShopSnapshot out;
    copyDeep(out.shop, shop);
    out.shop.id = id;
    out.shop.companyId = company;
    QSet<QString> seen;
    for (const QString& phone : shop.phoneNumbers.value_or(QList<QString>{})) {
        if (seen.contains(phone)) continue;
        seen.insert(phone);
        out.phoneNumbers.push_back({id, phone});
    }
    for (const WorkingHour& h : shop.workingHours.value_or(QList<WorkingHour>{})) {
        ShopWorkingHourTableData& row = out.workingHours.emplaceBack();
        copyDeep(row, h);
        row.shopId = id;
    }
    for (const CashBox& b : shop.cashBoxes.value_or(QList<CashBox>{})) {
        ShopCashBoxTableData& row = out.cashBoxes.emplaceBack();
        copyDeep(row, b);
        row.shopId = id;
    }
    return out;
}

std::optional<CompanyTableData> companyTableDataFromIsar(const IsarCompany& company) {
    if (!presentText(company.id)) return std::nullopt;
    return deepCopied<CompanyTableData>(company);
}

std::optional<ApplicationTableData> applicationTableDataFromIsar(const IsarApplication& application) {
    if (!presentText(application.id)) return std::nullopt;
    ApplicationTableData row = deepCopied<ApplicationTableData>(application);
    row.phoneNumbersJson = application.phoneNumbers;
    return row;
}

}  // namespace tovix::legacy
