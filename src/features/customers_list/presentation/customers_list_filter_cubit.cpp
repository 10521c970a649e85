/*
 * Holds a working copy of the filter beside the one it was opened with. Each setter passes through
 * change(), which copies the state, replaces one field and emits the result, while `initial_`
 * stays as it was. The three queries compare the two filters with the search text blanked, and
 * their answers decide what the panel's buttons do.
 */
#include "features/customers_list/presentation/customers_list_filter_cubit.h"

namespace tovix::customers_list {

// The base is built first and gets a copy; only then is the parameter moved into `initial_`.
CustomersListFilterCubit::CustomersListFilterCubit(CustomersListFilterEntity initial, QObject* parent)
    : Cubit(QStringLiteral("CustomersListFilterCubit"), initial, parent), initial_(std::move(initial)) {}

void CustomersListFilterCubit::setGroups(QList<CustomerGroupEntity> groups) {
    change([&](auto& f) { f.groups = std::move(groups); });
}
void CustomersListFilterCubit::setTags(QList<CustomerGroupEntity> tags) {
    change([&](auto& f) { f.tags = std::move(tags); });
}
void CustomersListFilterCubit::setRegistrationShops(QList<ShopEntity> shops) {
    change([&](auto& f) { f.registrationShops = std::move(shops); });
}
void CustomersListFilterCubit::setGender(std::optional<CustomerGender> gender) {
    change([&](auto& f) { f.gender = gender; });
}
void CustomersListFilterCubit::setPurchaseAmountFrom(std::optional<double> amount) {
    change([&](auto& f) { f.purchaseAmountFrom = amount; });
}
void CustomersListFilterCubit::setPurchaseAmountTo(std::optional<double> amount) {
    change([&](auto& f) { f.purchaseAmountTo = amount; });
}
void CustomersListFilterCubit::setBirthday(std::optional<CustomersDateRangeEntity> range) {
    change([&](auto& f) { f.birthday = std::move(range); });
}
void CustomersListFilterCubit::setLastPurchase(std::optional<CustomersDateRangeEntity> range) {
    change([&](auto& f) { f.lastPurchase = std::move(range); });
}
void CustomersListFilterCubit::setRegistration(std::optional<CustomersDateRangeEntity> range) {
    change([&](auto& f) { f.registration = std::move(range); });
}
void CustomersListFilterCubit::setNoPurchase(std::optional<int> amount, NoPurchasePeriodUnit unit) {
    change([&](auto& f) {
        // Clearing drops the unit with the amount: 0 months leaves no period at all, 3 months
        // stores both.
        if (!amount || *amount < 1) {
            f.noPurchase.reset();
        } else {
            f.noPurchase = NoPurchasePeriodEntity{*amount, unit};
        }
    });
}

bool CustomersListFilterCubit::isEmpty() const {
    return state().withSearch({}) == CustomersListFilterEntity{};
}

// Compares values, so a field changed and then set back counts as unchanged.
bool CustomersListFilterCubit::isChanged() const {
    return state().withSearch({}) != initial_.withSearch({});
}

// Also true when the user emptied every field by hand but the panel was opened with a filter,
// since the list still applies that one.
bool CustomersListFilterCubit::canReset() const {
    return !isEmpty() || initial_.withSearch({}) != CustomersListFilterEntity{};
}

}  // namespace tovix::customers_list
