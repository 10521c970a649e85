/*
 * Works out which unpaid work a wipe touches: the names shown in the sign-out warning, and the
 * quick sale's cheques that survive a wipe nobody chose. Everything about the quick sale starts
 * from its persisted JSON, which is parsed to inspect the cheques. The kept state and the database
 * rows to keep come from one shared selection, so a cheque that is written back also has its order
 * and customer listed. A state that cannot be parsed is logged and counts as having no cheques.
 */
#include "app/session/unpaid_work_names.h"

#include "core/bloc/controller.h"
#include "core/localization/translator.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"

#include <QSet>

namespace tovix::app {

namespace {

// Used both to read the state and to label the kept copy, so the copy goes back under the key it
// was read from.
const QString kGroceryStateKey = QStringLiteral("GrocceryBloc");

// The state the screen would read back, with the indexes of its cheques that hold lines.
std::optional<std::pair<grocery::GrocceryState, QList<int>>> chequesWithLines(const std::optional<Json>& groceryState, bool wholesale) {
    if (!groceryState) return std::nullopt;
    std::optional<grocery::GrocceryState> state;
    try {
        state = grocery::grocceryStateFromJson(*groceryState, wholesale);
    } catch (...) {
        Log::w(QStringLiteral("wipe: the quick sale's kept cheques could not be read"), std::current_exception());
        return std::nullopt;
    }
    // Indexes rather than cheques, because one caller needs the same positions in the raw JSON. Of
    // three cheques where only the second has no lines, this holds 0 and 2.
    QList<int> kept;
    for (int i = 0; i < state->cheques.size(); ++i) {
        if (grocery::GrocceryHelper::holdsLines(state->cheques[i])) kept.push_back(i);
    }
    // An empty selection is reported as no result, so callers that get a value have at least one
    // cheque to keep.
    if (kept.isEmpty()) return std::nullopt;
    return std::pair(std::move(*state), std::move(kept));
}

}  // namespace

QStringList unpaidWorkNames(const QList<legacy::UnpaidDraft>& drafts, const std::optional<Json>& groceryState, bool wholesale,
                            const QString& currency) {
    QStringList out;
    QSet<QString> named;
    const auto name = [&](const QString& number, double total) { out << number + QStringLiteral(" (") + formatMoneyWithCurrency(total, currency) + QLatin1Char(')'); };
    for (const auto& d : drafts) {
        // Remembered for the quick sale's cheques below. Drafts are not checked against each
        // other, so two with the same number are both named.
        named.insert(d.orderNumber);
        name(d.orderNumber, d.totalPrice);
    }
    if (!groceryState) return out;
    std::optional<grocery::GrocceryState> state;
    try {
        state = grocery::grocceryStateFromJson(*groceryState, wholesale);
    } catch (...) {
        // The screen itself cannot read it back either: there is nothing it would show again.
        Log::w(QStringLiteral("sign-out: the quick sale's kept cheques could not be read"), std::current_exception());
        return out;
    }
    for (const auto& c : grocery::GrocceryHelper::openChequesWithLines(*state)) {
        // The draft's entry wins: if order 17 is both a draft and an open cheque, it appears once,
        // with the draft's total.
        if (named.contains(c.number)) continue;
        out << grocery::GrocceryHelper::openChequeName(c, currency);
    }
    return out;
}

QStringList receiptDraftNames(const QList<legacy::ReceiptDraft>& drafts) {
    QStringList out;
    for (const auto& d : drafts) {
        const QString name = d.name.trimmed();
        // A name of spaces alone counts as empty after trimming, so draft 5 is then shown as the
        // translated label followed by 5.
        out << (name.isEmpty() ? tovix::tr(QStringLiteral("PRODUCT_IMPORT_COLUMN_ID")) + QLatin1Char(' ') + QString::number(d.number) : name);
    }
    return out;
}

std::optional<Json> persistedGroceryState() {
    const auto storage = bloc::HydratedStorage::current();
    // No store is installed before start-up opens one or after the root scope is torn down; that
    // reads the same as nothing stored.
    if (!storage) return std::nullopt;
    return storage->read(kGroceryStateKey);
}


std::optional<Json> groceryStateKeptByAWipe(const std::optional<Json>& groceryState, bool wholesale) {
    // The parsed state only decides which cheques stay; the output is built from the JSON passed
    // in.
    const auto found = chequesWithLines(groceryState, wholesale);
    if (!found) return std::nullopt;
    // The stored cheques themselves, so what comes back is what was written.
    Json out = *groceryState;
    Json cheques = Json::array();
    // Stored cheques A, B and C with B lacking lines become A and C, in their old order. Fields
    // outside the cheque list are copied unchanged.
    for (int i : found->second) cheques.push_back(groceryState->at("cheques").at(std::size_t(i)));
    out["cheques"] = std::move(cheques);
    return out;
}

QList<std::pair<QString, Json>> persistedStatesKeptByAWipe(bool wholesale) {
    QList<std::pair<QString, Json>> kept;
    // The list has one entry or none, so an empty list means there is nothing to write back.
    if (auto grocery = groceryStateKeptByAWipe(persistedGroceryState(), wholesale)) kept.push_back({kGroceryStateKey, std::move(*grocery)});
    return kept;
}

legacy::NamedRows rowsOfKeptGroceryCheques(const std::optional<Json>& groceryState, bool wholesale) {
    legacy::NamedRows out;
    const auto found = chequesWithLines(groceryState, wholesale);
    if (!found) return out;
    for (int i : found->second) {
        const auto& cheque = found->first.cheques[i];
        // A cheque without an order id, or without a customer, adds nothing to that set but is
        // still kept in the persisted state.
        if (!cheque.chequeId.isEmpty()) out.orderIds.insert(cheque.chequeId);
        if (cheque.customer.id && !cheque.customer.id->isEmpty()) out.customerIds.insert(*cheque.customer.id);
    }
    return out;
}

}  // namespace tovix::app
