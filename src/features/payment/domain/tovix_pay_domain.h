#pragma once

// The payment service's shared shapes: invoices and their status, the pending payment of an
// order, each shop's provider settings, the failures of scan-to-pay and the amount limits.

#include "core/value/value.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tovix::payment {

enum class TovixPayInvoiceStatus { billing,
                                   draft,
                                   error,
                                   progress,
                                   revert,
                                   success,
                                   unknown };
TOVIX_ENUM(TovixPayInvoiceStatus, billing, draft, error, progress, revert, success, unknown)

// The status whose wire text equals `text` (as given: callers lower-case it); unknown otherwise.
TovixPayInvoiceStatus parseTovixPayInvoiceStatus(const QString& text);

struct TovixPayInvoiceEntity {
    QString uuid;
    QString checkoutUrl;
    std::optional<QString> orderId;
    std::optional<TovixPayInvoiceStatus> status;
    std::optional<QString> receiptUrl;
    std::optional<QString> paymentSystem;
    std::optional<qint64> amountCoins;
    std::optional<bool> withOfd;
    bool operator==(const TovixPayInvoiceEntity&) const = default;
};
TOVIX_VALUE(TovixPayInvoiceEntity, uuid, checkoutUrl, orderId, status, receiptUrl, paymentSystem, amountCoins, withOfd)

// One order with a payment in flight; the invoice id is empty until the invoice exists.
struct TovixPayPendingPayment {
    QString orderId;
    QString invoiceId;
    bool operator==(const TovixPayPendingPayment&) const = default;
};

class TovixPayException : public std::runtime_error {
public:
    explicit TovixPayException(QString message)
        : std::runtime_error(("TovixPayException: " + message).toStdString()), message_(std::move(message)) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Scan-to-pay answered that the payment failed.
class TovixPayScanRefusedException : public TovixPayException {
public:
    TovixPayScanRefusedException() : TovixPayException(QString()) {}
};

// A scan-to-pay whose outcome stayed undecided after the invoice was read again.
class TovixPayUndecidedException : public TovixPayException {
public:
    TovixPayUndecidedException() : TovixPayException(QStringLiteral("TOVIX_PAY_SCAN_ERROR_UNDECIDED")) {}
};

enum class TovixPayScanFailure { unrecognised,
                                 undecided,
                                 refused };
TOVIX_ENUM(TovixPayScanFailure, unrecognised, undecided, refused)

struct TovixPayAmountLimits {
    static constexpr double minimum = 1000;
    static constexpr double maximum = 100000000;
    // The amount in whole sum, both bounds included.
    static bool allows(double amount) { return amount >= minimum && amount <= maximum; }
};

// Whether an HTTP error answer's decoded body says the provider does not know the shop.
bool isShopUnknownToProvider(const Json& body);

// The decoded body of an HTTP failure that carries an answer; none for any other failure or an
// answer that is not JSON.
std::optional<Json> httpErrorBodyOf(std::exception_ptr error);
// The status of an HTTP failure that carries an answer.
std::optional<int> httpStatusOf(std::exception_ptr error);

enum class TovixPayShopStatus { active,
                                inactive,
                                unknown };
TOVIX_ENUM(TovixPayShopStatus, active, inactive, unknown)
// What a save sends: "active", "inactive", and the empty text for unknown.
QString wireTextOf(TovixPayShopStatus status);

// One shop's payment-service settings; texts the server leaves out are empty.
struct TovixPayShopConfigEntity {
    QString shopId;
    QString multicardStoreId;
    QString paymegoCashboxId;
    QString paymegoSecret;
    QString defaultIkpu;
    QString defaultPackageCode;
    TovixPayShopStatus status = TovixPayShopStatus::unknown;

    bool hasMulticard() const { return !multicardStoreId.trimmed().isEmpty(); }
    bool hasPayme() const { return !paymegoCashboxId.trimmed().isEmpty() && !paymegoSecret.trimmed().isEmpty(); }
    bool isConfigured() const { return hasMulticard() || hasPayme(); }
    // Configured and switched on.
    bool isConnected() const { return isConfigured() && status == TovixPayShopStatus::active; }
    bool operator==(const TovixPayShopConfigEntity&) const = default;
};

// The text form leaves the secret out.
QString toText(const TovixPayShopConfigEntity& config);

// A fixed mask for a provider secret: a long secret shows at most its last characters, a short
// one nothing of itself.
QString maskSecret(const QString& secret);

}  // namespace tovix::payment
