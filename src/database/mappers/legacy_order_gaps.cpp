#include "core/utils/functions/app_functions.h"
#include "database/mappers/legacy_row_mappers.h"

#include <QDateTime>
#include <QTimeZone>

namespace tovix::legacy {

namespace {

const QString kWallFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// A stored time as a wall-clock reading: "yyyy-MM-dd HH:mm:ss" as the till writes it, or the
// server's ISO form.
QDateTime wallReading(const QString& text) {
    QDateTime at = QDateTime::fromString(text.left(19), kWallFormat);
    if (!at.isValid()) at = QDateTime::fromString(text.left(19), Qt::ISODate);
    if (at.isValid()) at.setTimeZone(QTimeZone::utc());
    return at;
}

// The same reading moved by the company's offset: towards UTC (sign -1) or away from it (+1).
std::optional<QString> shifted(const std::optional<QString>& text, const QString& zone, int sign) {
    if (blank(text) || zone.isEmpty()) return std::nullopt;
    const QDateTime at = wallReading(*text);
    if (!at.isValid()) return std::nullopt;
    const qint64 offsetSeconds = qint64(AppFunctions::calculateTimezoneOffsetInMinutes(zone)) * 60;
    return at.addSecs(sign * offsetSeconds).toString(kWallFormat);
}

bool fill(std::optional<QString>& field, const std::optional<QString>& value) {
    if (!blank(field) || blank(value)) return false;
    field = value;
    return true;
}

// A return gives goods back only; an exchange also sells some.
QString inferredOrderType(const OrderSnapshot& order) {
    if (blank(order.parentId)) return QStringLiteral("SALE");
    const auto lines = order.orderDetail ? order.orderDetail->orderItems.value_or(QList<OrderItemRecord>{}) : QList<OrderItemRecord>{};
    for (const OrderItemRecord& line : lines) {
        if (line.measurementValue.value_or(0) > 0) return QStringLiteral("EXCHANGE");
    }
    return QStringLiteral("RETURN");
}

}  // namespace

QStringList completeLegacyOrder(OrderSnapshot& o, const LegacyCompanyFacts& company) {
    QStringList filled;
    auto note = [&filled](bool did, const char* name) {
        if (did) filled << QString::fromLatin1(name);
    };
    note(fill(o.companyId, company.companyId.isEmpty() ? std::nullopt : std::optional<QString>(company.companyId)), "companyId");
    if (blank(o.orderType)) {
        o.orderType = inferredOrderType(o);
        filled << QStringLiteral("orderType");
    }
    // A paid order was sold when it was paid; an older row that kept no sale time was sold as it
    // was made.
    const bool sold = o.isPaid.value_or(false) || o.parkStatus == QLatin1String("completed");
    bool soldAsMade = false;
    if (sold && blank(o.soldAt)) {
        const auto fromUtc = shifted(o.soldAtUtc, company.timeZone, 1);
        soldAsMade = !fromUtc;
        note(fill(o.soldAt, fromUtc ? fromUtc : o.createdAt), "soldAt");
    }
    note(fill(o.createdAtUtc, shifted(o.createdAt, company.timeZone, -1)), "createdAtUtc");
    note(fill(o.soldAtUtc, soldAsMade ? o.createdAtUtc : shifted(o.soldAt, company.timeZone, -1)), "soldAtUtc");
    note(fill(o.displaySoldAt, o.soldAt), "displaySoldAt");
    note(fill(o.displayFinishedAt, o.finishedAt), "displayFinishedAt");
    return filled;
}

QString filledFieldsText(const QMap<QString, qint64>& filled) {
    QStringList parts;
    for (auto it = filled.begin(); it != filled.end(); ++it) parts << it.key() + QStringLiteral(" in ") + QString::number(it.value());
    return parts.join(QStringLiteral(", "));
}

}  // namespace tovix::legacy
