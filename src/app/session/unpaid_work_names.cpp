#include "app/session/unpaid_work_names.h"

#include "core/bloc/controller.h"
#include "core/localization/translator.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"

#include <QSet>

namespace tovix::app {

QStringList unpaidWorkNames(const QList<legacy::UnpaidDraft>& drafts, const std::optional<Json>& groceryState, bool wholesale,
                            const QString& currency) {
    QStringList out;
    QSet<QString> named;
    const auto name = [&](const QString& number, double total) { out << number + QStringLiteral(" (") + formatMoneyWithCurrency(total, currency) + QLatin1Char(')'); };
    for (const auto& d : drafts) {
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
        if (named.contains(c.number)) continue;
        out << grocery::GrocceryHelper::openChequeName(c, currency);
    }
    return out;
}

QStringList receiptDraftNames(const QList<legacy::ReceiptDraft>& drafts) {
    QStringList out;
    for (const auto& d : drafts) {
        const QString name = d.name.trimmed();
        out << (name.isEmpty() ? tovix::tr(QStringLiteral("PRODUCT_IMPORT_COLUMN_ID")) + QLatin1Char(' ') + QString::number(d.number) : name);
    }
    return out;
}

std::optional<Json> persistedGroceryState() {
    const auto storage = bloc::HydratedStorage::current();
    if (!storage) return std::nullopt;
    return storage->read(QStringLiteral("GrocceryBloc"));
}

}  // namespace tovix::app
