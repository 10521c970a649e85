#pragma once

#include "features/price_tags/domain/price_tag_entities.h"

#include <QCoroTask>

namespace tovix::price_tags {

class PriceTagRepository {
public:
    virtual ~PriceTagRepository() = default;
    // The stored list while it is not empty; else the server's list, stored first. Fails when
    // nothing is stored and the server cannot be read.
    virtual QCoro::Task<QList<PriceTagTemplateEntity>> getTemplates() = 0;
    // The template with its layout: stored, else fetched and stored.
    virtual QCoro::Task<PriceTagTemplateEntity> getTemplate(QString id) = 0;
};

}  // namespace tovix::price_tags
