#pragma once

// The customer side of the outbound engine: the check and send of a customer created offline,
// and the one refusal the user can settle, a phone number the server already holds.

#include "features/sync_engine/domain/models/outbound_operation.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

namespace tovix {

struct CustomerConflictOffer {
    QString operationId;
    QString customerId;
    std::optional<QString> serverCustomerId;
    bool serverCustomerKnown = false;
    bool canDetach = false;
    bool canAcceptServerCustomer() const { return serverCustomerId.has_value(); }
    bool operator==(const CustomerConflictOffer&) const = default;
};

enum class CustomerConflictResolution { retryUnchanged,
                                        acceptServerCustomer,
                                        detachFromTransactions };

class CustomerOutboundRepository {
public:
    virtual ~CustomerOutboundRepository() = default;
    virtual QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) = 0;
    virtual QCoro::Task<OutboundResult> sendCreate(OutboundOperation operation) = 0;
    virtual QCoro::Task<std::optional<CustomerConflictOffer>> conflictOffer(OutboundOperation operation) = 0;
    // The operation to save, possibly unchanged.
    virtual QCoro::Task<OutboundOperation> resolveConflict(OutboundOperation operation, CustomerConflictResolution resolution) = 0;
};

// Phone numbers as the duplicate check compares them.
namespace CustomerPhoneIdentity {
// The ASCII digits of the text, in order.
QString normalize(const QString& phone);
QSet<QString> normalizeAll(const std::optional<QList<QString>>& phones);
// "*9*9*8*" per distinct non-empty number, first occurrence first.
QStringList patternsOf(const std::optional<QList<QString>>& phones);
}  // namespace CustomerPhoneIdentity

namespace CustomerPhoneConflict {
bool matches(std::optional<qint64> errorCode, const QString& message);
// The first non-empty trimmed "id" of the holders in the stored error data.
std::optional<QString> serverCustomerIdOf(const std::optional<QString>& errorData);
}  // namespace CustomerPhoneConflict

}  // namespace tovix
