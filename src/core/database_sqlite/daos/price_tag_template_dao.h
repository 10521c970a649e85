#pragma once

// The cached price-tag templates: the list (id, name, position) and, once downloaded, each
// template's layout. Only replaceAll opens a transaction of its own.

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/price_tag_template_table.h"

#include <QCoroTask>
#include <QSet>

#include <optional>

namespace tovix {

class TovixSqliteDatabase;

struct PriceTagTemplateSummaryRow {
    QString id;
    QString name;
    qint64 sortOrder = 0;
    bool operator==(const PriceTagTemplateSummaryRow&) const = default;
};

struct PriceTagTemplateRow {
    QString id;
    QString name;
    qint64 sortOrder = 0;
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    std::optional<QString> barcodeType;
    std::optional<QString> propertiesJson;
    std::optional<QDateTime> updatedAt;
    bool operator==(const PriceTagTemplateRow&) const = default;
};

class PriceTagTemplateDao {
public:
    explicit PriceTagTemplateDao(TovixSqliteDatabase& db) : db_(db) {}

    // By ascending position.
    QCoro::Task<QList<PriceTagTemplateTableData>> readAll();
    QCoro::Task<std::optional<PriceTagTemplateTableData>> readById(QString id);
    // New templates come without a layout; a stored one takes only the name and position.
    QCoro::Task<void> writeSummaries(QList<PriceTagTemplateSummaryRow> summaries);
    // The layout of one template; a new one gets position 0, a stored one keeps its own.
    QCoro::Task<void> writeLayout(QString id, QString name, std::optional<double> widthMm, std::optional<double> heightMm,
                                  std::optional<QString> barcodeType, std::optional<QString> propertiesJson,
                                  std::optional<QDateTime> updatedAt);
    // Every template outside `keep`; all of them for an empty set.
    QCoro::Task<void> deleteMissing(QSet<QString> keep);
    // Everything replaced by the rows in one transaction; false when fewer rows are stored
    // than given. Two rows of one id fail the call and leave the table as it was.
    QCoro::Task<bool> replaceAll(QList<PriceTagTemplateRow> rows);
    QCoro::Task<void> clear();

    static QList<PriceTagTemplateTableData> readAll(sql::Session& s);
    static void writeSummaries(sql::Session& s, const QList<PriceTagTemplateSummaryRow>& summaries);
    static void deleteMissing(sql::Session& s, const QSet<QString>& keep);
    static bool replaceAll(sql::Session& s, const QList<PriceTagTemplateRow>& rows);
    static void clear(sql::Session& s);
    static qint64 countAll(sql::Session& s);
    static PriceTagTemplateTableCompanion companionOf(const PriceTagTemplateRow& row);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
