#pragma once

// The filter the user is editing in the filter panel, apart from the one the list applies.

#include "core/bloc/controller.h"
#include "features/customers_list/domain/customers_list_entities.h"

namespace tovix::customers_list {

class CustomersListFilterCubit : public bloc::Cubit<CustomersListFilterEntity> {
public:
    explicit CustomersListFilterCubit(CustomersListFilterEntity initial, QObject* parent = nullptr);

    void setGroups(QList<CustomerGroupEntity> groups);
    void setTags(QList<CustomerGroupEntity> tags);
    void setRegistrationShops(QList<ShopEntity> shops);
    void setGender(std::optional<CustomerGender> gender);
    void setPurchaseAmountFrom(std::optional<double> amount);
    void setPurchaseAmountTo(std::optional<double> amount);
    void setBirthday(std::optional<CustomersDateRangeEntity> range);
    void setLastPurchase(std::optional<CustomersDateRangeEntity> range);
    void setRegistration(std::optional<CustomersDateRangeEntity> range);
    // No amount, or one below 1, clears the period.
    void setNoPurchase(std::optional<int> amount, NoPurchasePeriodUnit unit);

    // The search text is left out of all three.
    bool isEmpty() const;
    bool isChanged() const;
    bool canReset() const;

private:
    template <class F>
    void change(F f) {
        auto next = state();
        f(next);
        emitState(std::move(next));
    }
    CustomersListFilterEntity initial_;
};

}  // namespace tovix::customers_list
