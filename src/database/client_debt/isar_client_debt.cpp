/*
 * Ties the debt and its nested types to the legacy store and moves a debt from one id to another.
 */
#include "database/client_debt/isar_client_debt.h"

// Pairs with TOVIX_VALUE_EXTERN at the end of the header.
TOVIX_VALUE_INSTANTIATE(tovix::legacy::IsarClientDebt);

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(CustomerIsar, -6720746904522364322)
TOVIX_LEGACY_EMBEDDED(CreatedDebtBy, -3063436557530387997)
TOVIX_LEGACY_EMBEDDED(DebtShop, -3200678294941126422)
TOVIX_LEGACY_EMBEDDED(ClientIsarDebtPaymentType, 8665585196739266144)
TOVIX_LEGACY_EMBEDDED(ClientIsarDebtPayment, 7451552020729099560)
TOVIX_LEGACY_EMBEDDED(CustomerDetailIsar, 5601944744685296314)
TOVIX_LEGACY_EMBEDDED(ClientDebtIsarTransaction, -5175994513336434344)
TOVIX_LEGACY_COLLECTION(IsarClientDebt, -8213039597936155352)

IsarClientDebt IsarClientDebt::copyWith(const CustomerIsar& newCustomer, const QString& newId) const {
    // Transactions are copied still naming the old id; rekeyClientDebt renames them.
    IsarClientDebt copy = *this;
    copy.id = newId;
    copy.customer = newCustomer;
    return copy;
}

bool rekeyClientDebt(LegacyObjectStore& store, const QString& oldId, const QString& newId, const CustomerIsar& customer) {
    return store.writeTxn([&] {
        auto debts = isarClientDebts(store);
        const std::optional<IsarClientDebt> old = debts.get(fastHash(oldId));
        // The lookup goes by hash, so the stored id is compared too, in case another debt shares
        // the key.
        if (!old || old->id != oldId) return false;
        IsarClientDebt moved = old->copyWith(customer, newId);
        if (moved.transactions)
            for (ClientDebtIsarTransaction& t : *moved.transactions)
                if (t.debtId == oldId) t.debtId = newId;
        // Removal comes first: if both ids give the same key, removing after the put would delete
        // the moved debt.
        debts.remove(old->isarId());
        debts.put(moved);
        return true;
    });
}

}  // namespace tovix::legacy
