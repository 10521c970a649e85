/*
 * Declares the repository that combines the template table with the server client; both are
 * shared, and forward declarations keep their headers out of here.
 */
#pragma once

#include "features/price_tags/domain/price_tag_repository.h"

#include <memory>

namespace tovix {
class PriceTagTemplateDao;
}
namespace tovix::api::price_tag {
class PriceTagApiClient;
}

namespace tovix::price_tags {

class PriceTagRepositoryImpl final : public PriceTagRepository {
public:
    PriceTagRepositoryImpl(std::shared_ptr<api::price_tag::PriceTagApiClient> api, std::shared_ptr<PriceTagTemplateDao> dao);
    QCoro::Task<QList<PriceTagTemplateEntity>> getTemplates() override;
    QCoro::Task<PriceTagTemplateEntity> getTemplate(QString id) override;

private:
    // Converts every stored row, including those without a layout; getTemplates uses it both
    // before and after fetching.
    QCoro::Task<QList<PriceTagTemplateEntity>> readCachedTemplates();

    std::shared_ptr<api::price_tag::PriceTagApiClient> api_;
    std::shared_ptr<PriceTagTemplateDao> dao_;
};

}  // namespace tovix::price_tags
