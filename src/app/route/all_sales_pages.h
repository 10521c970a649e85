#pragma once

#include "features/all_sales/domain/all_sales_entities.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/domain/entities/user_entity.h"

#include <QCoroTask>

#include <functional>

#include <optional>

class QWidget;

namespace tovix::app {

// Gives the router the sales history page over the dependency container; until the session
// holds the database and settings the route keeps its stand-in page.
void installAllSalesPages();

// The order page in a side sheet over `context`, as the sales history opens it; its edit button
// opens the edit page over it. Closes with "deleted", "edited" or nothing. A product conflict's
// "go to products" runs `openSyncErrorProducts` once the sheet has closed (none: not offered).
QCoro::Task<std::optional<QString>> openSalesOrder(QWidget* context, QString orderId, all_sales::Permissions permissions, QList<UserEntity> users,
                                                   QList<PaymentTypeEntity> paymentTypes, std::function<void()> openSyncErrorProducts = {});

}  // namespace tovix::app
