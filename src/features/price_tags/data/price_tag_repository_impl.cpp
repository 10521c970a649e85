/*
 * Serves templates from the local table first and turns to the server only when the table cannot
 * answer. The list call stores ids and names, and the single-template call later adds sizes and
 * elements to the table, so a template may sit there for a while without a layout. Server answers
 * are written before they are returned, so a failed write fails the call as well. Failures after
 * the first table read are logged and rethrown to the caller.
 */
#include "features/price_tags/data/price_tag_repository_impl.h"

#include "core/database_sqlite/daos/price_tag_template_dao.h"
#include "core/debugging/log.h"
#include "features/price_tags/data/price_tag_mapper.h"
#include "tovix_client/price_tag/price_tag_api_client.h"

#include <QSet>

namespace tovix::price_tags {

namespace {

// Unknown sizes are logged as 0, so w=0 can mean either an absent or a zero width.
QString templateLine(const PriceTagTemplateEntity& t, const char* source) {
    return QStringLiteral("[PriceTag] template selected id=%1 w=%2 h=%3 props=%4 source=%5")
        .arg(t.id, QString::number(t.widthMm.value_or(0)), QString::number(t.heightMm.value_or(0)))
        .arg(t.properties.size())
        .arg(QLatin1String(source));
}

}  // namespace

PriceTagRepositoryImpl::PriceTagRepositoryImpl(std::shared_ptr<api::price_tag::PriceTagApiClient> api,
                                               std::shared_ptr<PriceTagTemplateDao> dao)
    : api_(std::move(api)), dao_(std::move(dao)) {}

QCoro::Task<QList<PriceTagTemplateEntity>> PriceTagRepositoryImpl::readCachedTemplates() {
    auto reading = dao_->readAll();
    const QList<PriceTagTemplateTableData> rows = co_await std::move(reading);
    QList<PriceTagTemplateEntity> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(toEntity(row));
    co_return out;
}

// A single stored row is enough to skip the server, so templates added there later do not show up
// while the table has rows. The first table read is outside the try block, and its failure reaches
// the caller unlogged.
QCoro::Task<QList<PriceTagTemplateEntity>> PriceTagRepositoryImpl::getTemplates() {
    auto cachedReading = readCachedTemplates();
    QList<PriceTagTemplateEntity> cached = co_await std::move(cachedReading);
    if (!cached.isEmpty()) {
        Log::i(QStringLiteral("[PriceTag] templates loaded count=%1 source=cache").arg(cached.size()));
        co_return cached;
    }
    try {
        auto fetching = api_->getPriceTags();
        const api::price_tag::PriceTagsResponse answer = co_await std::move(fetching);
        QList<PriceTagTemplateSummaryRow> rows;
        QSet<QString> ids;
        for (qsizetype i = 0; i < answer.priceTags.size(); ++i) {
            rows.push_back({answer.priceTags[i].id, answer.priceTags[i].name, qint64(i)});
            ids.insert(answer.priceTags[i].id);
        }
        // Rows are written first, then those whose id is not in the answer are deleted. The result
        // is read back from the table, so it has the same form as a later cached answer.
        auto writing = dao_->writeSummaries(rows);
        co_await std::move(writing);
        auto deleting = dao_->deleteMissing(ids);
        co_await std::move(deleting);
        Log::i(QStringLiteral("[PriceTag] templates loaded count=%1 source=network").arg(answer.priceTags.size()));
        auto rereading = readCachedTemplates();
        co_return co_await std::move(rereading);
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] templates load failed and cache is empty"), LogError(std::current_exception()));
        throw;
    }
}

QCoro::Task<PriceTagTemplateEntity> PriceTagRepositoryImpl::getTemplate(QString id) {
    auto reading = dao_->readById(id);
    const std::optional<PriceTagTemplateTableData> row = co_await std::move(reading);
    if (row) {
        PriceTagTemplateEntity stored = toEntity(*row);
        // A row that has only a summary, or whose elements could not be decoded, falls through to
        // the server. A stored size of 0 still counts as a layout and is returned from here.
        if (stored.hasLayout()) {
            Log::i(templateLine(stored, "cache"));
            co_return stored;
        }
    }
    try {
        auto fetching = api_->getPriceTag(id);
        const api::price_tag::PriceTagDto answer = co_await std::move(fetching);
        // An answer without an id is stored under the requested one, so the next readById(id) can
        // find it.
        auto writing = dao_->writeLayout(answer.id.isEmpty() ? id : answer.id, answer.name, answer.width, answer.length, answer.barcodeType,
                                         answer.encodeProperties(), QDateTime::currentDateTime());
        co_await std::move(writing);
        PriceTagTemplateEntity fetched = toEntity(answer);
        Log::i(templateLine(fetched, "network"));
        co_return fetched;
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] template load failed id=") + id, LogError(std::current_exception()));
        throw;
    }
}

}  // namespace tovix::price_tags
