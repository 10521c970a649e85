/*
 * Keeps lists of faults to inject and hands them out to the requests they match. Each take method
 * walks its own list in the order the faults were added, picks the first match, spends one use of
 * it and removes it once its uses run out; a delay may also stand until cleared. The lists are
 * independent, so one request can spend an entry from several of them. Matching goes by path and
 * method, by upload kind, or by what the uploaded order holds. toJson() reports what is still
 * pending without spending anything.
 */
#include "server/faults.h"

#include <QHash>

namespace tovix::demo {

namespace {

// "*" stands for the retail service: the fiscal service is another service (a program on the till
// itself in production), which an outage of the retail service does not reach, so its paths are
// faulted only by name.
bool pathMatches(const QString& wanted, const QString& path, bool fiscal) {
    // This test must come before the prefix rule: a lone "*" would otherwise become an empty
    // prefix, which matches fiscal paths as well.
    if (wanted == QLatin1String("*")) return !fiscal;
    // The star is cut off and the rest compared as a plain prefix, so "/api/v1/debt*" matches
    // "/api/v1/debt/7" and also "/api/v1/debts". A star anywhere but at the end is an ordinary
    // character.
    if (wanted.endsWith(QLatin1Char('*'))) return path.startsWith(wanted.chopped(1));
    return wanted == path;
}

}  // namespace

std::optional<DemoResponse> FaultBook::takeFailure(const QString& method, const QString& fullPath, bool fiscal) {
    for (qsizetype i = 0; i < failures_.size(); ++i) {
        Failure& f = failures_[i];
        if (!pathMatches(f.path, fullPath, fiscal)) continue;
        // An entry passed over here keeps its count, and the search goes on to later entries for
        // the same path.
        if (!f.method.isEmpty() && f.method.compare(method, Qt::CaseInsensitive) != 0) continue;
        // The answer is built before the entry may be removed, because f refers into the list and
        // is no longer valid after removeAt().
        DemoResponse r = DemoResponse::error(f.status, f.message.isEmpty() ? QStringLiteral("Injected failure") : f.message);
        // With remaining 2 the first match leaves 1 and the second removes the entry. A count of 1
        // or less serves a single request.
        if (--f.remaining <= 0) failures_.removeAt(i);
        return r;
    }
    return std::nullopt;
}

namespace {

// Read in both directions: answerModeOf() turns a name into a mode and toJson() turns a mode back
// into its name. A new mode needs a row here, or it cannot be named and is reported with an empty
// text.
const std::pair<const char*, FaultBook::AnswerFault::Mode> kAnswerModes[] = {
    {"apply-late", FaultBook::AnswerFault::Mode::applyLate},
    {"drop", FaultBook::AnswerFault::Mode::dropAfterReading},
    {"fail-after-apply", FaultBook::AnswerFault::Mode::failAfterApplying},
};

}  // namespace

std::optional<FaultBook::AnswerFault::Mode> FaultBook::answerModeOf(const QString& name) {
    for (const auto& [text, mode] : kAnswerModes) {
        if (name == QLatin1String(text)) return mode;
    }
    // An unknown name gives no value rather than a default mode, so the caller can tell it apart;
    // the comparison is case-sensitive.
    return std::nullopt;
}

std::optional<FaultBook::AnswerFault> FaultBook::takeAnswerFault(const QString& method, const QString& fullPath, bool fiscal) {
    for (qsizetype i = 0; i < answerFaults_.size(); ++i) {
        AnswerFault& f = answerFaults_[i];
        if (!pathMatches(f.path, fullPath, fiscal)) continue;
        if (!f.method.isEmpty() && f.method.compare(method, Qt::CaseInsensitive) != 0) continue;
        // A full copy, since the caller needs the mode, hold and status after the entry may have
        // left the list. Its remaining still holds the count before this use.
        AnswerFault taken = f;
        if (--f.remaining <= 0) answerFaults_.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

const QStringList& FaultBook::uploadKinds() {
    static const QStringList kinds{QStringLiteral("orders"), QStringLiteral("customers"), QStringLiteral("debt_payments"),
                                   QStringLiteral("goods_receipts"), QStringLiteral("products"), QStringLiteral("order_edits")};
    return kinds;
}

std::chrono::milliseconds FaultBook::takeUploadDelay(const QString& kind) {
    for (qsizetype i = 0; i < uploadDelays_.size(); ++i) {
        if (uploadDelays_[i].kind != kind) continue;
        // Read before the count goes down, as removeAt() may drop the entry that holds it.
        const auto delay = uploadDelays_[i].delay;
        if (--uploadDelays_[i].remaining <= 0) uploadDelays_.removeAt(i);
        return delay;
    }
    // Zero means no delay is pending for the kind, so callers need no separate check.
    return std::chrono::milliseconds{0};
}

std::chrono::milliseconds FaultBook::takeDelay(const QString& fullPath, bool fiscal) {
    for (qsizetype i = 0; i < delays_.size(); ++i) {
        Delay& d = delays_[i];
        if (!pathMatches(d.path, fullPath, fiscal)) continue;
        const auto delay = d.delay;
        // Only a positive count is used up: 2 goes to 1, then to 0 and the entry is removed. The
        // default of -1 fails the first test and so stays until clear(). Such an entry also hides
        // later delays that match the same path.
        if (d.remaining > 0 && --d.remaining == 0) delays_.removeAt(i);
        return delay;
    }
    return std::chrono::milliseconds{0};
}

namespace {

// The upload's skip list for the check a refusal message stands for.
bool skipsCheck(const Json& upload, const QString& message, const QString& productId) {
    // The lookup is by the exact message text, so a refusal worded differently from these keys
    // cannot be skipped by the upload. Two messages share "deleted_user".
    static const QHash<QString, const char*> keys = {
        {QStringLiteral("product retail price does not match"), "price"},
        {QStringLiteral("products archived"), "archive"},
        {QStringLiteral("customer deleted"), "deleted_customer"},
        {QStringLiteral("no accees to shop"), "seller_access_to_shop"},
        {QStringLiteral("seller deleted"), "deleted_user"},
        {QStringLiteral("user not found"), "deleted_user"},
        {QStringLiteral("company payment type not found"), "deleted_company_payment_type"},
    };
    const auto key = keys.find(message);
    if (key == keys.end() || !upload.is_object()) return false;
    const auto skip = upload.find("skip_fields_validation");
    if (skip == upload.end() || !skip->is_object()) return false;
    const auto value = skip->find(*key);
    if (value == skip->end()) return false;
    // A plain true or false decides for the whole check, whichever product the refusal names.
    if (value->is_boolean()) return value->get<bool>();
    if (!value->is_array()) return false;
    // The list form names the products to skip. A refusal without a product is skipped by any
    // non-empty list; one with a product only when its id is in the list, so ["p1"] does not skip
    // a refusal for "p2".
    if (productId.isEmpty()) return !value->empty();
    for (const auto& v : *value)
        if (v.is_string() && QString::fromStdString(v.get<std::string>()) == productId) return true;
    return false;
}

bool namesProduct(const Json& upload, const QString& productId) {
    // A refusal without a product applies to every upload, whatever its shape.
    if (productId.isEmpty()) return true;
    // The checks run in this order because the upload is const: operator[] on a missing key is
    // undefined there, so contains() has to come first.
    if (!upload.is_object() || !upload.contains("order_items") || !upload["order_items"].is_array()) return false;
    for (const auto& item : upload["order_items"]) {
        if (item.is_object() && item.contains("product_id") && item["product_id"].is_string() &&
            QString::fromStdString(item["product_id"].get<std::string>()) == productId)
            return true;
    }
    return false;
}

}  // namespace

std::optional<FaultBook::OrderRefusal> FaultBook::takeOrderRefusal(const Json& upload) {
    for (qsizetype i = 0; i < refusals_.size(); ++i) {
        auto& r = refusals_[i];
        // A refusal the upload skips keeps its count and waits for a later upload, while the
        // entries behind it still get their chance at this one.
        if (!namesProduct(upload, r.productId) || skipsCheck(upload, r.message, r.productId)) continue;
        OrderRefusal taken = r;
        if (--r.remaining <= 0) refusals_.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

Json FaultBook::toJson() const {
    Json out = Json::object();
    Json fails = Json::array();
    for (const auto& f : failures_) {
        fails.push_back({{"path", f.path.toStdString()},
                         {"method", f.method.toStdString()},
                         {"status", f.status},
                         {"remaining", f.remaining}});
    }
    Json delays = Json::array();
    for (const auto& d : delays_) {
        delays.push_back({{"path", d.path.toStdString()}, {"delay_ms", d.delay.count()}, {"remaining", d.remaining}});
    }
    out["failures"] = fails;
    out["delays"] = delays;
    Json refusals = Json::array();
    for (const auto& r : refusals_) {
        refusals.push_back({{"product_id", r.productId.toStdString()}, {"message", r.message.toStdString()}, {"remaining", r.remaining}});
    }
    out["order_refusals"] = refusals;
    Json uploads = Json::array();
    for (const auto& d : uploadDelays_) {
        uploads.push_back({{"kind", d.kind.toStdString()}, {"delay_ms", d.delay.count()}, {"remaining", d.remaining}});
    }
    out["upload_delays"] = uploads;
    // A bare count, unlike the lists around it: malformed orders are not tied to a path or
    // product.
    out["malformed_orders"] = malformedOrders_;
    Json answers = Json::array();
    for (const auto& f : answerFaults_) {
        const char* mode = "";
        // Looks the name up backwards through the table; mode stays an empty text when no row
        // fits.
        for (const auto& [text, m] : kAnswerModes) {
            if (m == f.mode) mode = text;
        }
        // clang-format off
        answers.push_back({{"path", f.path.toStdString()}, {"method", f.method.toStdString()}, {"mode", mode}, {"hold_ms", f.hold.count()},
                           {"apply", f.apply}, {"status", f.status}, {"remaining", f.remaining}});
        // clang-format on
    }
    out["answer_faults"] = answers;
    return out;
}

}  // namespace tovix::demo
