// Client debts: pages with their transactions, one debt, a customer's debt summary, paying one
// debt, repaying a customer's debts in bulk and editing a debt.

#include "routes/routes.h"

namespace tovix::demo {

namespace {

// Gives a pointer into the store's own list, so a write through it changes the kept debt; the pay
// and edit handlers rely on that. Null when no id matches.
Json* findDebt(DemoStore& store, const QString& id) {
    for (auto& d : store.debts) {
        if (qtext(d, "id") == id) return &d;
    }
    return nullptr;
}

// Like findDebt, this hands out the stored customer itself, and null for an unknown id. Callers
// then skip the balance update and still finish their work.
Json* customerOf(DemoStore& store, const QString& id) {
    for (auto& cu : store.customers) {
        if (qtext(cu, "id") == id) return &cu;
    }
    return nullptr;
}

QString statusFor(double amount, double paid) {
    if (paid <= 0) return QStringLiteral("unpaid");
    if (paid + 0.005 >= amount) return QStringLiteral("fully_paid");
    return QStringLiteral("partially_paid");
}

// An edit keeps a debt that is not paid up and past its due date overdue, as it was seeded.
QString statusAfterEdit(const Json& debt, double paid) {
    const QString status = statusFor(numberOf(debt, "amount"), paid);
    // The first ten characters are the date part; text that does not parse as a date leaves the
    // status from statusFor as it is.
    const QDate due = QDate::fromString(qtext(debt, "repayment_date").left(10), Qt::ISODate);
    // The comparison is by whole days and strict, so a debt due today is not overdue yet.
    if (status != QLatin1String("fully_paid") && due.isValid() && due < QDate::fromString(DemoStore::nowText().left(10), Qt::ISODate))
        return QStringLiteral("overdue");
    return status;
}

// Records a payment on the debt, taken at `cashBoxId` (empty: at none); refuses an amount above
// what is left.
std::optional<DemoResponse> pay(DemoContext& c, Json& debt, double amount, const Json& payments, const DemoRequest& req,
                                const QString& cashBoxId) {
    // Both refusals below come before the first write, so a refused payment leaves the debt and
    // the customer untouched. An empty result means the payment was recorded.
    const double left = numberOf(debt, "amount") - numberOf(debt, "paid_amount");
    if (amount <= 0) return DemoResponse::validation(QStringLiteral("The amount must be positive"), {{"amount", "positive"}});
    // The same half-hundredth tolerance as in statusFor: with 50 left, 50.004 is taken and 50.01
    // is refused.
    if (amount > left + 0.005) return DemoResponse::error(422, QStringLiteral("The amount is more than the debt left"), 3001);
    const double paid = numberOf(debt, "paid_amount") + amount;
    debt["paid_amount"] = paid;
    debt["status"] = statusFor(numberOf(debt, "amount"), paid).toStdString();
    debt["updated_at"] = DemoStore::nowText().toStdString();
    Json tx = Json::object();
    tx["id"] = c.store.makeId("debt-transaction").toStdString();
    tx["external_id"] = c.store.nextRepaymentNumber().toStdString();
    tx["debt_id"] = debt["id"];
    tx["comment"] = nullptr;
    tx["shop"] = debt["shop"];
    tx["created_by"] = c.store.debtSellerOf(Json(req.userId.toStdString()));
    tx["created_at"] = DemoStore::utcIsoNow().toStdString();
    Json pays = Json::array();
    // Every payment line gets an id of its own; a missing amount becomes 0 and a missing type is
    // looked up as null.
    for (const auto& p : payments) {
        pays.push_back({{"id", c.store.makeId("debt-payment").toStdString()},
                        {"amount", p.value("amount", Json(0))},
                        {"payment_type", c.store.companyPaymentTypeOf(p.value("company_payment_type_id", Json(nullptr)))}});
    }
    tx["payments"] = pays;
    tx["amount"] = amount;
    tx["customer"] = nullptr;
    tx["source_type"] = "payment";
    tx["source_id"] = nullptr;
    tx["cashbox_id"] = cashBoxId.isEmpty() ? Json(nullptr) : Json(cashBoxId.toStdString());
    debt["transactions"].push_back(tx);
    // The customer carries a running total beside the debts, which has to fall by the same amount.
    // It stops at zero, so rounding cannot turn it negative.
    if (Json* cu = customerOf(c.store, qtext(debt["customer"], "id"))) {
        (*cu)["debt_amount"] = std::max(0.0, numberOf(*cu, "debt_amount") - amount);
        (*cu)["last_update_date"] = DemoStore::nowText().toStdString();
    }
    return std::nullopt;
}

// An empty list sums to 0, which the bulk route then refuses as not positive.
double sumOf(const Json& payments) {
    double s = 0;
    for (const auto& p : payments) s += numberOf(p, "amount");
    return s;
}

}  // namespace

// The handlers capture the context by reference, so it must outlive the router they are registered
// on.
void addDebtsRoutes(Router& r, DemoContext& c) {
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/debt"), [&c](DemoRequest& req) {
        const QString after = req.queryValue(QStringLiteral("last_update"));
        // Oldest change first, as a delta pages: a run that stops early has read a prefix.
        QList<const Json*> selected;
        for (const auto& d : c.store.debts) {
            // Times are compared as text, which follows time order as long as they share one
            // format. The test is strict: a debt changed exactly at last_update is not sent again.
            if (after.isEmpty() || qtext(d, "updated_at") > after) selected.push_back(&d);
        }
        // Debts with equal times keep their store order, so the same data gives the same pages on
        // every request.
        std::stable_sort(selected.begin(), selected.end(),
                         [](const Json* a, const Json* b) { return qtext(*a, "updated_at") < qtext(*b, "updated_at"); });
        Json body = Json::object();
        body["data"] = listPage(selected, req.queryInt(QStringLiteral("page"), 1), req.queryInt(QStringLiteral("limit"), 100));
        // Counts the whole selection and not the page, so a client can tell how many pages to ask
        // for.
        body["count"] = selected.size();
        return DemoResponse::json(body);
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/debt/{id}"), [&c](DemoRequest& req) {
        const Json* d = findDebt(c.store, req.params.value(QStringLiteral("id")));
        return d ? DemoResponse::json(*d) : DemoResponse::notFound(QStringLiteral("Debt"));
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/customer-debt/{id}"), [&c](DemoRequest& req) {
        const QString customer = req.params.value(QStringLiteral("id"));
        qint64 unpaid = 0;
        double active = 0;
        Json last = nullptr;
        // Debts of 100 with 40 paid and of 50 with 50 paid give a count of 1, an active amount of
        // 60 and a last amount of 50. A customer without debts gets zeros and nulls.
        for (const auto& d : c.store.debts) {
            if (qtext(d["customer"], "id") != customer) continue;
            const double left = numberOf(d, "amount") - numberOf(d, "paid_amount");
            if (left > 0.005) {
                ++unpaid;
                active += left;
            }
            // Set for paid debts too, so it ends as the customer's last debt in store order,
            // whatever is left on it.
            last = d;
        }
        Json body = Json::object();
        body["total_unpaid_debts_count"] = unpaid;
        body["total_active_debt_amount"] = active;
        body["last_debt_amount"] = last.is_null() ? Json(nullptr) : last["amount"];
        body["last_repayment_date"] = last.is_null() ? Json(nullptr) : last["repayment_date"];
        return DemoResponse::json(body);
    });

    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/debt/{id}"), [&c](DemoRequest& req) {
        // Counted before any check, so attempts on an unknown debt and refused payments show in
        // the upload counts too.
        c.store.countUpload("debt_payments", req.params.value(QStringLiteral("id")));
        Json* d = findDebt(c.store, req.params.value(QStringLiteral("id")));
        if (!d) return DemoResponse::notFound(QStringLiteral("Debt"));
        const Json body = req.json();
        const Json payments = body.value("payments", Json::array());
        if (!payments.is_array()) return DemoResponse::validation(QStringLiteral("Validation failed"), {{"payments", "list"}});
        const QString box = c.store.sellingCashBoxOf(req.deviceNumber, req.userId);
        // pay returns a response just when it refuses. Leaving here keeps the shift balances
        // unmoved and the pending upload delay unused.
        if (auto refusal = pay(c, *d, numberOf(body, "amount"), payments, req, box)) return *refusal;
        c.store.moveShiftBalancesOfRepayment(box, payments);
        DemoResponse response = DemoResponse::message(QStringLiteral("Debt payment accepted"));
        // The payment is already recorded at this point; the delay holds back the answer alone.
        response.delay = c.faults.takeUploadDelay(QStringLiteral("debt_payments"));
        return response;
    });

    // Pays the customer's debts oldest first until the amount is used up.
    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/bulk-repay-debts"), [&c](DemoRequest& req) {
        const Json body = req.json();
        const QString customer = qtext(body, "customer_id");
        const Json payments = body.value("payments", Json::array());
        if (customer.isEmpty() || !payments.is_array()) {
            return DemoResponse::validation(QStringLiteral("Validation failed"), {{"customer_id", "required"}});
        }
        // The sum of the payment lines is the amount to spread; it is checked against everything
        // the customer owes before a single debt is touched.
        double amount = sumOf(payments);
        double owed = 0;
        for (const auto& d : c.store.debts) {
            if (qtext(d["customer"], "id") == customer) owed += numberOf(d, "amount") - numberOf(d, "paid_amount");
        }
        if (amount <= 0) return DemoResponse::validation(QStringLiteral("The amount must be positive"), {{"payments", "positive"}});
        if (amount > owed + 0.005) return DemoResponse::error(422, QStringLiteral("The amount is more than the debts"), 3001);
        // Each debt takes what is left of the payment lines, in their order, so every part keeps
        // its payment type.
        const QString box = c.store.sellingCashBoxOf(req.deviceNumber, req.userId);
        // A working copy of the lines whose amounts are used up across debts, while `payments`
        // stays whole for the shift balances below.
        QList<std::pair<Json, double>> lines;
        for (const auto& p : payments) lines.push_back({p.value("company_payment_type_id", Json(nullptr)), numberOf(p, "amount")});
        // Debts are visited in the order the store holds them. With lines of 70 and 50 and debts
        // owing 100 and 40, the first debt takes 70 and 30, and the second takes the 20 left on
        // the second line.
        for (auto& d : c.store.debts) {
            if (amount <= 0.005 || qtext(d["customer"], "id") != customer) continue;
            double part = std::min(amount, numberOf(d, "amount") - numberOf(d, "paid_amount"));
            if (part <= 0.005) continue;
            // Counted under each debt that receives a part, so one bulk request can raise the
            // count of several debts.
            c.store.countUpload("debt_payments", qtext(d, "id"));
            amount -= part;
            Json parts = Json::array();
            for (auto& [type, left] : lines) {
                if (part <= 0.005) break;
                const double taken = std::min(part, left);
                // A line that earlier debts used up is passed over and adds no empty payment.
                if (taken <= 0.005) continue;
                parts.push_back({{"amount", taken}, {"company_payment_type_id", type}});
                left -= taken;
                part -= taken;
            }
            // The amount is summed from the parts, so the transaction's total agrees with its own
            // payment lines.
            pay(c, d, sumOf(parts), parts, req, box);
        }
        // Moved once for the whole request with the lines as sent, since pay does not touch the
        // shift balances itself.
        c.store.moveShiftBalancesOfRepayment(box, payments);
        DemoResponse response = DemoResponse::message(QStringLiteral("Debts repaid"));
        response.delay = c.faults.takeUploadDelay(QStringLiteral("debt_payments"));
        return response;
    });

    // An edit is accepted with a correlation id; its outcome, the edited debt or a refusal,
    // follows on the websocket. The edit is checked whole on a copy before it is kept.
    r.authed(QStringLiteral("PUT"), QStringLiteral("/v1/debt/{id}"), [&c](DemoRequest& req) {
        Json* d = findDebt(c.store, req.params.value(QStringLiteral("id")));
        if (!d) return DemoResponse::notFound(QStringLiteral("Debt"));
        const Json body = req.json();
        if (!body.is_object()) return DemoResponse::error(400, QStringLiteral("The body must be a JSON object"));
        const QString cid = newCorrelationId();
        // The HTTP answer is the same as for an accepted edit; the refusal's status and message
        // travel in the websocket frame, matched by the correlation id.
        auto refuse = [&](int status, const char* message) {
            c.ws.pushLater(req.userId, WsHub::frame(status, nullptr, Json{{"message", message}}, cid));
            return DemoResponse::message(cid);
        };
        Json edited = *d;
        if (body.contains("transactions") && body["transactions"].is_array()) {
            for (const auto& change : body["transactions"]) {
                const QString txId = qtext(change, "transaction_id");
                Json* tx = nullptr;
                // The pointer goes into the copy, so a refusal at a later change also drops the
                // earlier ones.
                for (auto& t : edited["transactions"]) {
                    if (qtext(t, "id") == txId) tx = &t;
                }
                if (!tx) return refuse(404, "Debt transaction not found");
                // A change without a payment list leaves its transaction as it was.
                if (!change.contains("payments") || !change["payments"].is_array()) continue;
                // The list sent replaces the old one whole: a payment left out of it is gone from
                // the transaction, one with an id keeps it and one without gets a new id.
                Json pays = Json::array();
                for (const auto& p : change["payments"]) {
                    const QString payId = qtext(p, "id");
                    Json kept = {{"id", payId.isEmpty() ? c.store.makeId("debt-payment").toStdString() : payId.toStdString()},
                                 {"amount", numberOf(p, "amount")},
                                 {"payment_type", c.store.companyPaymentTypeOf(p.contains("company_payment_type_id") ? p["company_payment_type_id"] : Json(nullptr))}};
                    pays.push_back(kept);
                }
                (*tx)["payments"] = pays;
                (*tx)["amount"] = sumOf(pays);
            }
        }
        // Summed anew over all transactions of the copy, as the changes above may have altered any
        // of them.
        double paid = 0;
        for (const auto& t : edited["transactions"]) paid += numberOf(t, "amount");
        if (body.contains("amount") && body["amount"].is_number()) edited["amount"] = body["amount"].get<double>();
        // Checked after both the payments and the amount are in place, so an edit may lower the
        // two together. Lowering a debt to 80 with 100 paid is refused.
        if (numberOf(edited, "amount") + 0.005 < paid) return refuse(409, "The debt cannot be less than what is paid");
        // A null is accepted and clears the field; a value of another type is ignored.
        for (const char* key : {"comment", "repayment_date"}) {
            if (body.contains(key) && (body[key].is_string() || body[key].is_null())) edited[key] = body[key];
        }
        // How far the part left to pay moves, taken while `d` still holds the old figures. From
        // 100 with 30 paid to 150 with 40 paid, it goes from 70 to 110, so the customer's total
        // rises by 40.
        const double change = numberOf(edited, "amount") - paid - (numberOf(*d, "amount") - numberOf(*d, "paid_amount"));
        edited["paid_amount"] = paid;
        // Runs after the due date was copied in, so moving that date can set or lift "overdue".
        edited["status"] = statusAfterEdit(edited, paid).toStdString();
        edited["updated_at"] = DemoStore::nowText().toStdString();
        *d = edited;
        if (Json* cu = customerOf(c.store, qtext((*d)["customer"], "id"))) {
            (*cu)["debt_amount"] = std::max(0.0, numberOf(*cu, "debt_amount") + change);
            (*cu)["last_update_date"] = DemoStore::nowText().toStdString();
        }
        // The edit is already kept here; this switch changes just when, or whether, the websocket
        // tells of it.
        if (c.store.debtEditAnswers > 0) {
            --c.store.debtEditAnswers;
            if (c.store.debtEditAnswerDelayMs < 0) return DemoResponse::message(cid);  // withheld
            c.ws.pushLater(req.userId, WsHub::frame(200, *d, nullptr, cid), std::chrono::milliseconds(c.store.debtEditAnswerDelayMs));
            return DemoResponse::message(cid);
        }
        c.ws.pushLater(req.userId, WsHub::frame(200, *d, nullptr, cid));
        return DemoResponse::message(cid);
    });
}

}  // namespace tovix::demo
