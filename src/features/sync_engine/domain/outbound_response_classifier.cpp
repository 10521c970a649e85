/*
 * Decides from the backend's answer whether each operation succeeded, goes back for another try or
 * has failed for good. One order answer may carry several error codes, so these are read by a
 * fixed precedence. A product answer first passes checks on the batch as a whole, which can give
 * all lines one shared verdict, and only then are lines judged singly. Line numbers in the answer
 * index the list the caller passes, so that list must have the order of the request.
 */
#include "features/sync_engine/domain/outbound_response_classifier.h"

#include <QHash>
#include <QSet>

namespace tovix {

namespace {

Json productIdsData(const OrderOfflineError& e) {
    Json ids = Json::array();
    for (const auto& id : e.productIds) ids.push_back(id.toStdString());
    return Json{{"product_ids", ids}};
}

bool looksLikeUnknownCustomer(const OrderOfflineError& e) {
    // These codes have their own handling in classifyOrderAnswer(), so their text is not searched.
    // For other codes the match ignores case: "Customer 7 Not Found" counts, "not found" alone
    // does not.
    if (e.code == 20029 || e.code == 20036 || e.code == 20042) return false;
    const QString m = e.message.toLower();
    return m.contains(QLatin1String("customer")) && (m.contains(QLatin1String("not found")) || m.contains(QLatin1String("unknown")));
}

OutboundError unknownOutcome(const char* message) {
    return OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("unknown_response"), QString::fromUtf8(message), std::nullopt, std::nullopt};
}

ProductBatchClassification everyLine(const QList<OutboundProductLine>& lines, ProductSyncVerdict verdict, const OutboundError& error) {
    ProductBatchClassification out;
    for (const auto& line : lines) out.outcomes.push_back({line.operation.operationId, verdict, error});
    return out;
}

bool isConflictCode(const QString& code) { return code == QLatin1String("135") || code == QLatin1String("152"); }

QStringList divergence(const OutboundProductLine& line, const ProductImportItem& item) {
    // A field the backend left out is not compared, so an item with nothing but an id shows no
    // difference. The backend's text is trimmed first: " A1 " matches a stored sku of "A1".
    QStringList fields;
    if (item.name && line.name && item.name->trimmed() != line.name->trimmed()) fields << QStringLiteral("name");
    if (item.sku && item.sku->trimmed() != line.identity.sku) fields << QStringLiteral("sku");
    if (item.barcode && item.barcode->trimmed() != line.identity.barcode) fields << QStringLiteral("barcode");
    return fields;
}

Json optText(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }

}  // namespace

OrderClassification OutboundResponseClassifier::classifyOrder(const OrderOfflineResult& answer, std::chrono::milliseconds failingFor) const {
    if (const auto* unknown = std::get_if<OrderOfflineUnknown>(&answer)) return OrderClassification{OutboundResult::failed(unknown->error)};
    return classifyOrderAnswer(std::get<OrderOfflineAnswered>(answer), failingFor);
}

OrderClassification OutboundResponseClassifier::classifyOrderAnswer(const OrderOfflineAnswered& answer, std::chrono::milliseconds failingFor) const {
    bool has20029 = false;
    const OrderOfflineError* closed = nullptr;
    const OrderOfflineError* temporary = nullptr;
    const OrderOfflineError* last20036 = nullptr;
    const OrderOfflineError* firstOther = nullptr;
    bool unknownCustomer = false;
    for (const auto& e : answer.errors) {
        if (e.code == 20029) has20029 = true;
        if (e.code == 20048) closed = &e;
        if (e.code == 20042) temporary = &e;
        if (e.code == 20036) last20036 = &e;
        if (!firstOther && e.code != 20029 && e.code != 20042) firstOther = &e;
        if (looksLikeUnknownCustomer(e)) unknownCustomer = true;
    }
    // A 20036 is preferred over whatever came first, and the last one is used if there are
    // several. Null here means the answer held no codes besides 20029 and 20042.
    const OrderOfflineError* reported = last20036 ? last20036 : firstOther;
    OrderClassification out;
    out.rawErrorJson = answer.note;
    // The order of these tests settles mixed answers. 20029 counts as success even beside other
    // errors, and 20048 closes the history even when the answer is not marked refused. Other
    // errors on an answer that was not refused are ignored.
    if (has20029) {
        out.result = OutboundResult::succeeded();
    } else if (closed) {
        out.result = OutboundError{OutboundFailureClass::terminal, QStringLiteral("20048"), closed->message, productIdsData(*closed), std::nullopt};
        out.historyClosed = true;
    } else if (!answer.refused) {
        out.result = OutboundResult::succeeded();
    } else if (!reported && temporary) {
        // Reached only when 20042 is the sole code in a refusal. After 29 minutes of failing the
        // order is still retried, at exactly 30 it turns terminal. With a 20036 beside it, the
        // refusal is terminal at once.
        const auto cls = failingFor >= kTemporaryRefusalLimit ? OutboundFailureClass::terminal : OutboundFailureClass::retryable;
        out.result = OutboundError{cls, QStringLiteral("20042"), temporary->message, std::nullopt, std::nullopt};
    } else {
        // Stands as it is when the refusal came with no errors. Otherwise the reported code and
        // products replace it, and the message too unless that is empty.
        OutboundError error{OutboundFailureClass::terminal, QStringLiteral("unknown_response"),
                            QStringLiteral("the order was refused without a stated reason"), std::nullopt, std::nullopt};
        if (reported) {
            error.code = QString::number(reported->code);
            if (!reported->message.isEmpty()) error.message = reported->message;
            error.data = productIdsData(*reported);
        }
        out.result = error;
        // Passed on only in this branch, so a success, a closed history or a 20042 result does not
        // carry it.
        out.unknownCustomer = unknownCustomer;
    }
    return out;
}

ProductBatchClassification OutboundResponseClassifier::classifyProductBatch(const ProductImportResult& answer,
                                                                            const QList<OutboundProductLine>& lines) const {
    if (const auto* rejected = std::get_if<ProductImportRejected>(&answer)) {
        // Only a terminal rejection ends the lines; other failure classes lead to a retry, with
        // the original error kept.
        const auto verdict = rejected->error.failureClass == OutboundFailureClass::terminal ? ProductSyncVerdict::terminal : ProductSyncVerdict::retry;
        return everyLine(lines, verdict, rejected->error);
    }
    if (const auto* unknown = std::get_if<ProductImportUnknown>(&answer)) return everyLine(lines, ProductSyncVerdict::retry, unknown->error);
    const auto& done = std::get<ProductImportCompleted>(answer);

    QHash<QString, int> lineOfProduct;
    for (int i = 0; i < lines.size(); ++i) lineOfProduct.insert(lines[i].operation.entityId, i);
    const auto accepted = done.accepted();
    // One id from outside the request makes the whole answer doubtful, so nothing in it is
    // applied, not even its accepted items.
    for (const auto* list : {&accepted, &done.skipped})
        for (const auto& item : *list)
            if (!lineOfProduct.contains(item.id))
                return everyLine(lines, ProductSyncVerdict::retry, unknownOutcome("the import answer named a product that was not in the request"));
    // Line numbers count from zero: with three lines, 0 to 2 are usable. The loops below index by
    // them without a test of their own and rely on this check.
    for (const auto& le : done.lineErrors)
        if (!le.line || *le.line < 0 || *le.line >= lines.size())
            return everyLine(lines, ProductSyncVerdict::retry, unknownOutcome("the import answer carried an error without a usable line number"));

    QSet<int> marked;
    for (const auto& le : done.lineErrors) {
        if (le.errorCode != QLatin1String("135")) continue;
        const auto other = le.conflictingProductId();
        if (!other || !lineOfProduct.contains(*other)) continue;
        marked.insert(int(*le.line));
        marked.insert(lineOfProduct.value(*other));
    }
    if (!marked.isEmpty()) {
        ProductBatchClassification out;
        const OutboundError dup{OutboundFailureClass::terminal, QStringLiteral("local_duplicate_sku_barcode"),
                                QStringLiteral("the backend reported a duplicate against a product from the same request"), std::nullopt, std::nullopt};
        for (int i = 0; i < lines.size(); ++i) {
            if (marked.contains(i))
                out.outcomes.push_back({lines[i].operation.operationId, ProductSyncVerdict::conflict, dup});
            else
                out.outcomes.push_back({lines[i].operation.operationId, ProductSyncVerdict::requeue, std::nullopt});
        }
        return out;
    }

    // Outcomes by line, in the order first set; a later step overwrites.
    QList<int> order;
    QHash<int, ProductLineOutcome> byLine;
    // A line keeps its first position while its outcome is replaced, so the sequence of the steps
    // below decides which verdict wins.
    auto set = [&](int i, ProductLineOutcome o) {
        if (!byLine.contains(i)) order.push_back(i);
        byLine.insert(i, std::move(o));
    };
    // The ids given to set() are not final; the last loop writes each line's operation id over
    // them.
    for (const auto& item : accepted) set(lineOfProduct.value(item.id), {item.id, ProductSyncVerdict::synced, std::nullopt});
    // A skipped product counts as synced when the fields the backend returned agree with the line,
    // and as a conflict when one differs.
    for (const auto& item : done.skipped) {
        const int i = lineOfProduct.value(item.id);
        const QStringList fields = divergence(lines[i], item);
        if (fields.isEmpty()) {
            set(i, {QString(), ProductSyncVerdict::synced, std::nullopt});
        } else {
            Json mismatched = Json::array();
            for (const auto& f : fields) mismatched.push_back(f.toStdString());
            Json data{{"existing_product", Json{{"id", item.id.toStdString()}, {"name", optText(item.name)}, {"sku", optText(item.sku)}, {"barcode", optText(item.barcode)}}},
                      {"mismatched_fields", mismatched}};
            set(i, {QString(), ProductSyncVerdict::conflict,
                    OutboundError{OutboundFailureClass::terminal, QStringLiteral("152"),
                                  QStringLiteral("the backend already knows this id with different ") + fields.join(QStringLiteral(", ")), data, std::nullopt}});
        }
    }
    // Runs after the accepted and skipped items so that an error overrides them for the same line.
    // With several errors on one line, the last stands.
    for (const auto& le : done.lineErrors) {
        set(int(*le.line), {QString(), isConflictCode(le.errorCode) ? ProductSyncVerdict::conflict : ProductSyncVerdict::terminal,
                            OutboundError{OutboundFailureClass::terminal, le.errorCode, le.message, le.data, std::nullopt}});
    }
    // Gives lines the answer did not mention an outcome too, so none is missing from the result.
    for (int i = 0; i < lines.size(); ++i)
        if (!byLine.contains(i)) set(i, {QString(), ProductSyncVerdict::requeue, std::nullopt});

    // If the answer settled no line at all, the lines are retried with an error instead of being
    // requeued without one. An empty request also ends here and gives no outcomes.
    bool allRequeue = true;
    for (int i : order) allRequeue = allRequeue && byLine.value(i).verdict == ProductSyncVerdict::requeue;
    if (allRequeue) return everyLine(lines, ProductSyncVerdict::retry, unknownOutcome("the import answer named none of the products in the request"));

    ProductBatchClassification out;
    for (int i : order) {
        auto o = byLine.value(i);
        o.operationId = lines[i].operation.operationId;
        out.outcomes.push_back(o);
    }
    return out;
}

}  // namespace tovix
