#include "core/utils/printer/printer_capabilities_service.h"

#include "core/localization/translator.h"

#include <QPageSize>
#include <QPrinterInfo>

#include <cmath>

namespace tovix {

namespace {

struct ShapeError {};

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

PrinterPaperSize readSize(const QVariant& item) {
    if (item.typeId() != QMetaType::QVariantMap) throw ShapeError{};
    const auto map = item.toMap();
    const auto name = map.value(QStringLiteral("name"));
    const auto width = map.value(QStringLiteral("widthMm"));
    const auto height = map.value(QStringLiteral("heightMm"));
    if (name.typeId() != QMetaType::QString || !isNumber(width) || !isNumber(height)) throw ShapeError{};
    return {name.toString(), width.toDouble(), height.toDouble()};
}

}  // namespace

QVariant qtPrinterCapabilitiesHost(const QString& method, const QVariantMap& arguments) {
    if (method != QLatin1String("getPaperSizes")) throw HostMethodMissing(method.toStdString());
    const QPrinterInfo info = QPrinterInfo::printerInfo(arguments.value(QStringLiteral("printerUrl")).toString());
    if (info.isNull()) return QVariantList{};
    QVariantList sizes;
    for (const auto& page : info.supportedPageSizes()) {
        const QSizeF mm = page.size(QPageSize::Millimeter);
        sizes.append(QVariantMap{{QStringLiteral("name"), page.name()},
                                 {QStringLiteral("widthMm"), mm.width()},
                                 {QStringLiteral("heightMm"), mm.height()}});
    }
    return sizes;
}

QList<PrinterPaperSize> PrinterCapabilitiesService::getPaperSizes(const QString& printerUrl) const {
    QVariant answer;
    try {
        answer = host_(QStringLiteral("getPaperSizes"), QVariantMap{{QStringLiteral("printerUrl"), printerUrl}});
    } catch (const HostMethodMissing&) {
        return {};
    } catch (const HostPlatformError&) {
        return {};
    }
    if (answer.isNull() || !answer.isValid()) return {};
    if (answer.typeId() != QMetaType::QVariantList) return {};
    QList<PrinterPaperSize> sizes;
    try {
        for (const auto& item : answer.toList()) sizes.append(readSize(item));
    } catch (const ShapeError&) {
        return {};
    }
    return sizes;
}

std::optional<int> PrinterCapabilitiesService::normaliseReceiptWidth(const PrinterPaperSize& size) {
    double w = size.widthMm;
    if ((w < 45 || w > 100) && size.heightMm > 400) {
        const double c = 25.4 * w / 72;
        if (c >= 45 && c <= 100) w = c;
    }
    if (!std::isfinite(w)) return std::nullopt;
    const auto rounded = static_cast<long long>(std::round(w));  // halves away from zero
    if (rounded < 45 || rounded > 100) return std::nullopt;
    if (rounded >= 56 && rounded <= 59) return 58;
    if (rounded >= 70 && rounded <= 74) return 72;
    if (rounded >= 78 && rounded <= 82) return 80;
    return int(rounded);
}

QList<int> PrinterCapabilitiesService::getReceiptPaperWidthsMm(const QString& printerUrl) const {
    QList<int> widths;
    for (const auto& size : getPaperSizes(printerUrl)) {
        const auto w = normaliseReceiptWidth(size);
        if (w && !widths.contains(*w)) widths.append(*w);
    }
    return widths;
}

QString receiptWidthName(int widthMm) {
    return Translator::instance().tr(QStringLiteral("PRINT_SIZE_MM"), {}, {{QStringLiteral("size"), QString::number(widthMm)}});
}

}  // namespace tovix
