// The sales period report of AppFiles.

#include "core/localization/translator.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/printer/pdf_layout.h"
#include "shared/domain/models/orders_stats_entity.h"
#include "shared/presentation/receipt/app_files.h"
#include "shared/presentation/receipt/receipt_fonts.h"
#include "shared/presentation/receipt/receipt_helpers.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"

#include <algorithm>

namespace tovix {

namespace {

QString countForSum(double count, double sum) {
    return Translator::instance().tr(QStringLiteral("REPORT_COUNT_FOR_SUM"), {},
                                     {{QStringLiteral("count"), formatNumber(count)}, {QStringLiteral("sum"), formatNumber(sum)}});
}

// The goods given out less those taken back, unit by unit: the units sold in their order, then
// those only taken back.
QList<UnitQuantityEntity> netUnits(const QList<UnitQuantityEntity>& sold, const QList<UnitQuantityEntity>& returned) {
    // Goods of no unit are shown as pieces, so they are one unit with goods whose unit is named so.
    const auto shown = [](const QString& unit) { return unit.isEmpty() ? piecesUnit() : unit; };
    QList<UnitQuantityEntity> out = sold;
    for (const auto& r : returned) {
        auto it = std::find_if(out.begin(), out.end(), [&](const UnitQuantityEntity& u) { return shown(u.unit) == shown(r.unit); });
        if (it == out.end()) {
            // Nothing taken back of a unit nothing was sold of adds no line.
            if (r.quantity != 0) out.push_back(UnitQuantityEntity{r.unit, r.precision, -r.quantity});
        } else {
            it->quantity -= r.quantity;
            if (!it->precision) it->precision = r.precision;
        }
    }
    return out;
}

}  // namespace

QCoro::Task<std::optional<GeneratedPdfFile>> AppFiles::ordersReportReceiptFile(QDateTime firstDay, QDateTime lastDay,
                                                                               OrdersStatsEntity stats, int paperWidthMm) {
    std::exception_ptr failure;
    try {
        auto building = buildReport(std::move(firstDay), std::move(lastDay), std::move(stats), paperWidthMm);
        GeneratedPdfFile file = co_await std::move(building);
        co_return file;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("error"), LogError(failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> AppFiles::ordersReportReceipt(QDateTime firstDay, QDateTime lastDay,
                                                                     OrdersStatsEntity stats, int paperWidthMm) {
    auto making = ordersReportReceiptFile(std::move(firstDay), std::move(lastDay), std::move(stats), paperWidthMm);
    auto file = co_await std::move(making);
    if (!file) co_return std::nullopt;
    co_return file->bytes;
}

QCoro::Task<GeneratedPdfFile> AppFiles::buildReport(QDateTime firstDay, QDateTime lastDay, OrdersStatsEntity stats,
                                                    int paperWidthMm) {
    auto* self = this;
    auto reading = self->source_->user(self->source_->userId());
    const std::optional<ReceiptDataSource::User> user = co_await std::move(reading);
    const ReceiptFaces faces = loadReceiptFaces(self->assets_);
    const QFont regular10 = withSize(faces.regular, 10);
    const QFont regular12 = withSize(faces.regular, 12);
    const QFont bold12 = withSize(faces.bold, 12);
    const QFont bold17 = withSize(faces.bold, 17);

    const QDateTime now = ShopClock::now();
    const QString printTime = now.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    const QString period = firstDay.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
                           lastDay.toString(QStringLiteral("dd.MM.yyyy"));
    const QString userName = user ? user->firstName.value_or(QString()) + QLatin1Char(' ') + user->lastName.value_or(QString())
                                  : QString();

    auto valueRow = [&](const QString& labelKey, const QString& value) {
        return pdf::labelAmount({{tr(labelKey), bold12}}, {{value, regular12}}, false);
    };
    auto dashedRule = [&] { return pdf::clippedLine({QStringLiteral("- ").repeated(78), regular12}); };
    const double sold = orZero(stats.totalProductsMeasurementValue);
    const double returned = orZero(stats.totalReturnedMeasurementValue);

    QList<pdf::BlockPtr> blocks;
    // The header's two texts at the two ends of the row: a fixed space between them would push
    // the second one off a narrow roll.
    blocks << pdf::labelAmount({{printTime, regular10}},
                               {{QStringLiteral("Tovix | ") + tr(QStringLiteral("MENU_ALL_SALES")), regular10}}, false);
    blocks << pdf::gap(8);
    blocks << pdf::text({{tr(QStringLiteral("REPORT_ALL_SHOPS")), bold17}}, Qt::AlignHCenter);
    blocks << pdf::gap(10) << pdf::rule(1, 0.1) << pdf::gap(10);
    blocks << pdf::text({{tr(QStringLiteral("REPORT_SALES_FOR")), bold12}, {period, regular12}});
    blocks << pdf::gap(5);
    blocks << valueRow(QStringLiteral("REPORT_USER"), userName);
    blocks << valueRow(QStringLiteral("REPORT_DATE_TIME"), now.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss")));
    blocks << dashedRule() << pdf::gap(8);
    blocks << pdf::text({{tr(QStringLiteral("REPORT_TRANSACTIONS")), bold12}}) << pdf::gap(5);
    // The sales row counts the sales alone: the returns and exchanges have rows of their own.
    const double sales = double(stats.count.value_or(0)) - orZero(stats.returnOrderCount) - orZero(stats.exchangeOrderCount);
    blocks << valueRow(QStringLiteral("REPORT_SALES_RECEIPTS"), countForSum(std::max(0.0, sales), orZero(stats.totalTransactionsSum)));
    blocks << valueRow(QStringLiteral("REPORT_RETURN_RECEIPTS"), countForSum(orZero(stats.returnOrderCount), orZero(stats.returnOrderSum)));
    blocks << valueRow(QStringLiteral("REPORT_EXCHANGE_RECEIPTS"),
                       countForSum(orZero(stats.exchangeOrderCount), orZero(stats.exchangeOrderSum)));
    blocks << dashedRule() << pdf::gap(8);
    blocks << pdf::text({{tr(QStringLiteral("REPORT_PRODUCTS")), bold12}}) << pdf::gap(5);
    if (!stats.reportSoldUnits.isEmpty() || !stats.reportReturnedUnits.isEmpty()) {
        // Goods in several units do not add up into one number: each unit on its own, as the
        // sales history shows them (1.25 kg + 11 pcs).
        blocks << valueRow(QStringLiteral("REPORT_PRODUCTS_SOLD"), unitQuantitiesText(stats.reportSoldUnits));
        blocks << valueRow(QStringLiteral("REPORT_PRODUCTS_RETURNED"), unitQuantitiesText(stats.reportReturnedUnits));
        blocks << valueRow(QStringLiteral("REPORT_PRODUCTS_NET"), unitQuantitiesText(netUnits(stats.reportSoldUnits, stats.reportReturnedUnits)));
    } else {
        blocks << valueRow(QStringLiteral("REPORT_PRODUCTS_SOLD"), formatNumber(sold));
        blocks << valueRow(QStringLiteral("REPORT_PRODUCTS_RETURNED"), formatNumber(returned));
        blocks << valueRow(QStringLiteral("REPORT_PRODUCTS_NET"), formatNumber(sold - returned));
    }
    blocks << dashedRule() << pdf::gap(10);
    blocks << pdf::text({{tr(QStringLiteral("REPORT_CASHBOX")), regular12}});
    // The block counts the period's orders only, while a shift's cash also counts the debts
    // repaid in it: the line says so, so that a drawer is not checked against it as it stands.
    blocks << pdf::text({{tr(QStringLiteral("REPORT_CASHBOX_ORDERS_ONLY")), regular10}}) << pdf::gap(5);
    for (const auto& entry : stats.paymentTypesStats) {
        blocks << pdf::labelAmount({{entry.name.value_or(QString()), regular12}}, {{formatNumber(orZero(entry.amount)), regular12}},
                                   false);
    }
    blocks << pdf::gap(25) << dashedRule();
    blocks << pdf::gap(20) << pdf::text({{tr(QStringLiteral("REPORT_GENERATED_BY")), regular12}}) << pdf::gap(20);
    blocks << pdf::gap(5) << pdf::rule(1, 0.1) << pdf::gap(5);

    co_return pdf::renderPage(receiptRollFormat(paperWidthMm), pdf::column(blocks), QStringLiteral("Sales report"));
}

}  // namespace tovix
