#pragma once

// The printable documents of the program: an order's receipt and the sales period report,
// both one PDF page on a thermal roll.

#include "core/utils/printer/receipt_page_format.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace tovix {

struct OrderEntity;
struct ShopEntity;
struct ChequeEntity;
struct OrdersStatsEntity;
class ReceiptLogoLoader;

// What the documents read from the stores and the settings.
class ReceiptDataSource {
public:
    struct User {
        std::optional<QString> firstName;
        std::optional<QString> lastName;
    };

    virtual ~ReceiptDataSource() = default;
    // The stored order converted to the entity (the conversion runs off the UI thread); none
    // when there is no such order.
    virtual QCoro::Task<std::optional<OrderEntity>> order(QString id) = 0;
    virtual QCoro::Task<std::optional<ShopEntity>> shop(std::optional<QString> id) = 0;
    virtual QCoro::Task<std::optional<ChequeEntity>> cheque(std::optional<QString> id) = 0;
    virtual QCoro::Task<std::optional<User>> user(QString id) = 0;
    // Whether the stored order was written without the fiscal data its receipt was sent for
    // (the fiscal service's answer never came).
    virtual QCoro::Task<bool> fiscalDataMissing(QString) { co_return false; }
    // "retailCurrency" of the settings, "UZS" when absent.
    virtual QString retailCurrency() = 0;
    // "userId" of the settings, "" when absent.
    virtual QString userId() = 0;
};

class AppFiles {
public:
    // `assetsFolder`: where "fonts/roboto" and "icons/svg" are; beside the program when empty.
    AppFiles(std::shared_ptr<ReceiptDataSource> source, std::shared_ptr<ReceiptLogoLoader> logoLoader,
             QString assetsFolder = {});

    // The receipt of `order`, or of the stored order `orderId` when no order is given, for a
    // roll `paperWidthMm` wide. None on any failure (logged "error"); never throws.
    QCoro::Task<std::optional<GeneratedPdfFile>> orderReceiptFile(std::shared_ptr<const OrderEntity> order,
                                                                  std::optional<QString> orderId, int paperWidthMm);
    QCoro::Task<std::optional<QByteArray>> orderReceipt(int paperWidthMm, std::shared_ptr<const OrderEntity> order,
                                                        std::optional<QString> orderId);

    // The sales report of the period from `firstDay` to `lastDay`. None on any failure.
    QCoro::Task<std::optional<GeneratedPdfFile>> ordersReportReceiptFile(QDateTime firstDay, QDateTime lastDay,
                                                                         OrdersStatsEntity stats, int paperWidthMm);
    QCoro::Task<std::optional<QByteArray>> ordersReportReceipt(QDateTime firstDay, QDateTime lastDay,
                                                               OrdersStatsEntity stats, int paperWidthMm);

    const QString& assetsFolder() const { return assets_; }

private:
    QCoro::Task<GeneratedPdfFile> buildReceipt(std::shared_ptr<const OrderEntity> order, std::optional<QString> orderId,
                                               int paperWidthMm);
    QCoro::Task<GeneratedPdfFile> buildReport(QDateTime firstDay, QDateTime lastDay, OrdersStatsEntity stats,
                                              int paperWidthMm);

    std::shared_ptr<ReceiptDataSource> source_;
    std::shared_ptr<ReceiptLogoLoader> logoLoader_;
    QString assets_;
};

}  // namespace tovix
