/*
 * Classifies payment types, keeps the chosen amounts in a list keyed by type id, and converts the
 * payments of a parent order. The lookups and changes of PaymentSelection go through indexOf, a
 * linear search that gives -1 for an unknown id, so order of choice is kept and put adds no second
 * entry for an id. Parent payments come from stored order payments or from JSON, and
 * isFullyPaidByTovixPay then judges them by type.
 */
#include "features/payment/domain/payment_entities.h"
#include "features/payment/domain/parent_payments.h"

namespace tovix::payment {

bool isTovixPay(const PaymentTypeEntity& type) {
    return isTovixPayPaymentTypeId(type.paymentTypeId);
}
bool isDebt(const PaymentTypeEntity& type) {
    return type.id == kDebtId;
}
bool isBalance(const PaymentTypeEntity& type) {
    return type.id == kBalanceId;
}
// Cash is recognised by name, while debt and balance are recognised by id, so one type can pass
// both kinds of test; callers that need separate groups must check debt first.
bool isCash(const PaymentTypeEntity& type) {
    return isCashPaymentTypeName(type.name);
}

QString tovixPayAvailabilityKey(TovixPayAvailability availability) {
    switch (availability) {
    case TovixPayAvailability::checking: return QStringLiteral("TOVIX_PAY_TILE_CHECKING");
    case TovixPayAvailability::offline: return QStringLiteral("TOVIX_PAY_TILE_OFFLINE");
    case TovixPayAvailability::notOnboarded: return QStringLiteral("TOVIX_PAY_TILE_NOT_ONBOARDED");
    case TovixPayAvailability::unknownShop: return QStringLiteral("TOVIX_PAY_NO_SHOP");
    case TovixPayAvailability::unverified: return QStringLiteral("TOVIX_PAY_TILE_UNVERIFIED");
    // This case has no message and leaves the switch for the empty string below.
    case TovixPayAvailability::available: break;
    }
    return {};
}

qsizetype PaymentSelection::indexOf(const std::optional<QString>& id) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first.id == id) return i;
    }
    return -1;
}

std::optional<double> PaymentSelection::amountOf(const std::optional<QString>& id) const {
    const auto i = indexOf(id);
    if (i < 0) return std::nullopt;
    return entries_[i].second;
}

// The pointer leads into the list itself, so it must not be kept across a put, replaceKey or
// remove.
const PaymentTypeEntity* PaymentSelection::find(const std::optional<QString>& id) const {
    const auto i = indexOf(id);
    return i < 0 ? nullptr : &entries_[i].first;
}

// For an id already present only the amount changes. Other changed fields of the type, such as the
// returnedAmount that receivedCash subtracts, need replaceKey as well.
void PaymentSelection::put(const PaymentTypeEntity& type, double amount) {
    const auto i = indexOf(type.id);
    if (i >= 0) {
        entries_[i].second = amount;
    } else {
        entries_.push_back({type, amount});
    }
}

// An unknown id is ignored, so this cannot add an entry.
void PaymentSelection::replaceKey(const PaymentTypeEntity& type) {
    const auto i = indexOf(type.id);
    if (i >= 0) entries_[i].first = type;
}

void PaymentSelection::remove(const std::optional<QString>& id) {
    const auto i = indexOf(id);
    if (i >= 0) entries_.removeAt(i);
}

// Adds the amounts as entered: debt is included and change is not subtracted.
double PaymentSelection::sum() const {
    double s = 0;
    for (const auto& e : entries_) s += e.second;
    return s;
}

// Position counts, so the same types and amounts chosen in another order are unequal. Amounts are
// compared exactly, without a tolerance.
bool PaymentSelection::operator==(const PaymentSelection& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].second != other.entries_[i].second) return false;
        if (!valueEquals(entries_[i].first, other.entries_[i].first)) return false;
    }
    return true;
}

// A missing key or a value of the wrong type leaves that field at its default, and so does input
// that is not an object. The type checks come before get, which would throw on a mismatch.
ParentPaymentEntity ParentPaymentEntity::fromJson(const Json& j) {
    ParentPaymentEntity p;
    if (!j.is_object()) return p;
    if (auto it = j.find("companyPaymentTypeId"); it != j.end() && it->is_string())
        p.companyPaymentTypeId = QString::fromStdString(it->get<std::string>());
    if (auto it = j.find("paymentTypeId"); it != j.end() && it->is_string())
        p.paymentTypeId = QString::fromStdString(it->get<std::string>());
    if (auto it = j.find("paidAmount"); it != j.end() && it->is_number()) p.paidAmount = it->get<double>();
    return p;
}

Json ParentPaymentEntity::toJson() const {
    Json j;
    j["companyPaymentTypeId"] = companyPaymentTypeId.toStdString();
    j["paymentTypeId"] = paymentTypeId.toStdString();
    j["paidAmount"] = paidAmount;
    return j;
}

QList<ParentPaymentEntity> toParentPayments(const QList<OrderPaymentEntity>& payments) {
    QList<ParentPaymentEntity> out;
    out.reserve(payments.size());
    for (const auto& p : payments) {
        ParentPaymentEntity e;
        // A payment without its type still yields an entry with empty ids, so the result matches
        // the input in length and order.
        if (p.companyPaymentType) {
            e.companyPaymentTypeId = p.companyPaymentType->id.value_or(QString());
            e.paymentTypeId = p.companyPaymentType->paymentTypeId.value_or(QString());
        }
        e.paidAmount = p.paidAmount.value_or(0);
        out.append(e);
    }
    return out;
}

bool isFullyPaidByTovixPay(const QList<ParentPaymentEntity>& payments) {
    // all_of is true for an empty list, so without this test an order with no payments would count
    // as fully paid. Amounts are not looked at.
    if (payments.isEmpty()) return false;
    return std::all_of(payments.begin(), payments.end(), [](const auto& p) { return isTovixPayPaymentTypeId(p.paymentTypeId); });
}

}  // namespace tovix::payment
