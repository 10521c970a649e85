/*
 * Reads a scale's barcode by character position and returns an empty result at the first check
 * that fails.
 */
#include "core/utils/helpers/sale_helpers.h"

#include "core/debugging/log.h"

namespace tovix::SaleHelpers {

ScaleInfo getScaleInfosFromScaleBarcode(const QString& code) {
    if (code.size() != 13) return {};
    const bool weighed = code.startsWith(QLatin1String("20"));
    if (!weighed && !code.startsWith(QLatin1String("21"))) return {};
    // toInt would also take a sign or spaces inside a field, so each character is checked first.
    for (QChar c : code) {
        if (c < u'0' || c > u'9') return {};
    }
    bool ok = false;
    const int plu = QStringView(code).mid(2, 5).toInt(&ok);
    if (!ok) {
        Log::e(QStringLiteral("error 1"));
        return {};
    }
    const int value = QStringView(code).mid(7, 5).toInt(&ok);
    if (!ok) {
        Log::e(QStringLiteral("error 2"));
        return {};
    }
    if (plu == 0) return {};
    // "2000123015004" gives PLU 123 and 1.5; starting with "21" it gives 1500.
    return ScaleInfo{true, plu, weighed ? Num(value / 1000.0) : Num(value)};
}

}  // namespace tovix::SaleHelpers
