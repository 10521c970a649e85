#include "features/scales/domain/shtrih_scales_repository.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tovix::scales {

QString toText(const ShtrihScalesUploadProgress& progress) {
    return std::visit(
        [](const auto& p) -> QString {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, ShtrihScalesUploadStarted>) {
                return QStringLiteral("ShtrihScalesUploadProgress.started(total: %1)").arg(p.total);
            } else if constexpr (std::is_same_v<P, ShtrihScalesUploadProgressed>) {
                return QStringLiteral("ShtrihScalesUploadProgress.progressed(uploaded: %1, total: %2)").arg(p.uploaded).arg(p.total);
            } else {
                return QStringLiteral("ShtrihScalesUploadProgress.finished(total: %1)").arg(p.total);
            }
        },
        progress);
}

ShtrihScalesUploadException::ShtrihScalesUploadException(ShtrihScalesUploadPhase phase, QString message)
    : std::runtime_error(QStringLiteral("ShtrihScalesUploadException(ShtrihScalesUploadPhase.%1): %2")
                             .arg(phase == ShtrihScalesUploadPhase::connect ? QStringLiteral("connect") : QStringLiteral("upload"), message)
                             .toStdString()),
      phase_(phase),
      message_(std::move(message)) {}

shtrih::ShtrihProduct toPluProduct(const ScalableProductEntity& product) {
    // llround rounds halves away from zero; a price beyond any row's range is caught by the
    // packet builder, so it only has to stay a number here.
    const double limit = 9.0e18;
    const double price = std::isfinite(product.retailPrice) ? std::clamp(product.retailPrice, -limit, limit) : -1.0;
    return shtrih::ShtrihProduct{product.plu, product.code, product.name, qint64(std::llround(price))};
}

QList<shtrih::ShtrihProduct> toPluProducts(const QList<ScalableProductEntity>& products) {
    QList<shtrih::ShtrihProduct> rows;
    rows.reserve(products.size());
    for (const auto& p : products) {
        if (p.plu > 0) rows.push_back(toPluProduct(p));
    }
    return rows;
}

QString ShtrihScalesSnapshot::numberText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, r.ptr);
    // "-1.2345e+03": sign, digits without the point, decimal exponent.
    const bool negative = sci.front() == '-';
    const auto e = sci.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (sci[i] != '.') digits.push_back(sci[i]);
    }
    const int exponent = std::stoi(sci.substr(e + 1));
    const double magnitude = std::fabs(value);
    std::string out = negative ? "-" : "";
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        if (exponent >= 0) {
            const std::size_t intLength = std::size_t(exponent) + 1;
            if (digits.size() <= intLength) {
                out += digits + std::string(intLength - digits.size(), '0') + ".0";
            } else {
                out += digits.substr(0, intLength) + "." + digits.substr(intLength);
            }
        } else {
            out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    }
    return QString::fromStdString(out);
}

QString ShtrihScalesSnapshot::hashOf(const QList<ScalableProductEntity>& products) {
    QList<const ScalableProductEntity*> sorted;
    sorted.reserve(products.size());
    for (const auto& p : products) sorted.push_back(&p);
    // PLU first; code, name and price only settle ties, so equal data always hash the same.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ScalableProductEntity* a, const ScalableProductEntity* b) {
        if (a->plu != b->plu) return a->plu < b->plu;
        if (a->code != b->code) return a->code < b->code;
        if (a->name != b->name) return a->name < b->name;
        return a->retailPrice < b->retailPrice;
    });
    QString text;
    for (const auto* p : sorted) {
        text += QString::number(p->plu) + QLatin1Char('|') + QString::number(p->code) + QLatin1Char('|') + p->name + QLatin1Char('|') +
                numberText(p->retailPrice) + QLatin1Char(';');
    }
    return hashText(text);
}

QString ShtrihScalesSnapshot::hashText(const QString& text) {
    quint64 hash = 14695981039346656037ULL;
    const quint64 prime = 1099511628211ULL;
    for (const QChar unit : text) {
        hash = (hash ^ quint64(unit.unicode() >> 8)) * prime;
        hash = (hash ^ quint64(unit.unicode() & 0xFF)) * prime;
    }
    return QString::number(qint64(hash));
}

}  // namespace tovix::scales
