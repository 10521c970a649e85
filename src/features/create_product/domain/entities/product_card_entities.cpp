/*
 * Turns the editor's map and set wrappers into text and hashes, and builds the exceptions that
 * refuse a local save. The header hands the text and hash functions to its macros for the two
 * types it lists without fields, and each hash has to agree with the type's operator==. Every
 * exception keeps a typed member beside its message, so a handler can decide by the member and
 * leave the text for diagnostics.
 */
#include "features/create_product/domain/entities/product_card_entities.h"

#include <algorithm>

namespace tovix::create_product {

// QMap iterates in key order, so the order in which fields were added does not show in the text;
// an empty map gives "{}".
QString customFieldSuggestionsText(const CustomFieldSuggestions& v) {
    QString out = QStringLiteral("{");
    bool first = true;
    for (auto it = v.byField.cbegin(); it != v.byField.cend(); ++it) {
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += it.key() + QStringLiteral(": ") + value_detail::textOf(it.value());
    }
    return out + QLatin1Char('}');
}

std::size_t customFieldSuggestionsHash(const CustomFieldSuggestions& v) {
    std::size_t h = 0x5f;
    for (auto it = v.byField.cbegin(); it != v.byField.cend(); ++it) {
        h = value_detail::mix(h, qHash(it.key()));
        h = value_detail::mix(h, value_detail::hashMember(it.value()));
    }
    return h;
}

QString idSetText(const IdSet& v) {
    // QSet has no fixed iteration order, so the ids are sorted to keep the text stable: a set of b
    // and a prints as "{a, b}".
    QStringList sorted(v.ids.cbegin(), v.ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return QLatin1Char('{') + sorted.join(QStringLiteral(", ")) + QLatin1Char('}');
}

std::size_t idSetHash(const IdSet& v) {
    // Order-free: the members' hashes summed.
    std::size_t h = 0x3d;
    for (const auto& id : v.ids) h += qHash(id);
    return h;
}

namespace {
QString issueName(ProductValidationIssue issue) {
    const auto n = enumName(issue);
    return QString::fromUtf8(n.data(), qsizetype(n.size()));
}
}  // namespace

LocalProductValidationException::LocalProductValidationException(ProductValidationIssue i)
    : std::runtime_error(("LocalProductValidationException: " + issueName(i)).toStdString()), issue(i) {}
QString LocalProductValidationException::toString() const { return QString::fromUtf8(what()); }

// The base class is initialised before the member, so the message has read id by the time
// std::move hands it to existingProductId.
LocalDuplicateProductException::LocalDuplicateProductException(QString id)
    : std::runtime_error(("LocalDuplicateProductException: SKU and barcode already belong to " + id).toStdString()),
      existingProductId(std::move(id)) {}
QString LocalDuplicateProductException::toString() const { return QString::fromUtf8(what()); }

OfflineProductLockedException::OfflineProductLockedException(QString id)
    : std::runtime_error(("OfflineProductLockedException: the create of " + id + " is not parked").toStdString()), productId(std::move(id)) {}
QString OfflineProductLockedException::toString() const { return QString::fromUtf8(what()); }

}  // namespace tovix::create_product
