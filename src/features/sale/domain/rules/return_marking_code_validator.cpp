/*
 * Reduces a scanned marking code and a product barcode to the same 14-digit form and compares the
 * two. Group separators are dropped first, because gtinFromCode relies on the total length and on
 * fixed positions. An empty result from either side stands for unusable input and leads to no
 * match.
 */
#include "features/sale/domain/rules/return_marking_code_validator.h"

#include "core/utils/scanner/scanner_keys.h"

#include <QRegularExpression>

namespace tovix::sale::ReturnMarkingCodeValidator {

namespace {

const QRegularExpression& gtin14() {
    static const QRegularExpression re(QStringLiteral("^[0-9]{14}$"));
    return re;
}

// Latin letters, digits, 18 marks, the plain double quote and the two typographic quotes.
const QRegularExpression& allowedCharacters() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9!()%&*+\\-./_,:;=<>?\"\u201D\u2019]+$"));
    return re;
}

}  // namespace

QString gtinFromCode(const QString& code) {
    const auto n = code.size();
    if (n != 31 && n != 35 && n != 37 && n != 83) return {};
    if (!allowedCharacters().match(code).hasMatch()) return {};
    if (!code.startsWith(QLatin1String("01")) || code.mid(16, 2) != QLatin1String("21")) return {};
    const QString gtin = code.mid(2, 14);
    return gtin14().match(gtin).hasMatch() ? gtin : QString();
}

QString normalizeProductBarcode(const std::optional<QString>& barcode) {
    if (!barcode || barcode->isEmpty() || barcode->size() > 14) return {};
    for (const QChar c : *barcode) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    }
    // A 13-digit "4601234567890" becomes "04601234567890", the width the GTIN has inside a marking
    // code.
    return barcode->rightJustified(14, QLatin1Char('0'));
}

bool belongsToProduct(const QString& code, const std::optional<QString>& barcode) {
    const QString gtin = gtinFromCode(scanner::withoutGroupSeparators(code));
    const QString normalized = normalizeProductBarcode(barcode);
    // Two unusable inputs both give an empty string and would compare equal, hence the two
    // emptiness checks.
    return !gtin.isEmpty() && !normalized.isEmpty() && gtin == normalized;
}

}  // namespace tovix::sale::ReturnMarkingCodeValidator
