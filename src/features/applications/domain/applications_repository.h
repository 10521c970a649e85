#pragma once

// The vendor's applications catalogue as this version offers it: the payment service's
// application alone, and only to companies that sell in Uzbek sums.

#include "shared/domain/entities/application_entity.h"
#include "shared/domain/entities/shop_entity.h"

#include <QCoroTask>

#include <optional>
#include <stdexcept>

namespace tovix::applications {

inline const QString kTovixPayApplicationId = QStringLiteral("fba7245c-8522-48fb-a1a4-9afd778878e9");
inline const QString kRequiredRetailCurrency = QStringLiteral("UZS");

// The payment service's application was needed and the catalogue has no entry for it.
class ApplicationNotInCatalogue : public std::runtime_error {
public:
    ApplicationNotInCatalogue() : std::runtime_error("ApplicationNotInCatalogue") {}
};

class ApplicationsRepository {
public:
    virtual ~ApplicationsRepository() = default;
    // None for a company whose retail currency is not "UZS".
    virtual QCoro::Task<std::optional<ApplicationEntity>> getTovixPayApplication() = 0;
    // An empty id stands for the payment service's application.
    virtual QCoro::Task<void> activate(QString applicationId) = 0;
    // Switches the payment service off in every configured shop first.
    virtual QCoro::Task<void> deactivate(QString applicationId) = 0;
};

// The company's shops, from the local store.
class ApplicationShopsSource {
public:
    virtual ~ApplicationShopsSource() = default;
    virtual QCoro::Task<QList<ShopEntity>> getShops() = 0;
};

}  // namespace tovix::applications
