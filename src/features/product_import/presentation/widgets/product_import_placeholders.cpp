#include "features/product_import/presentation/widgets/product_import_placeholders.h"

#include "core/localization/translator.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tovix::product_import {

QLabel* pageLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    return l;
}

ProductImportPlaceholders addPlaceholders(QWidget* parent, QVBoxLayout* body) {
    ProductImportPlaceholders p;
    p.loader = new QWidget(parent);
    p.loader->setFixedHeight(240);
    auto* loaderLayout = new QVBoxLayout(p.loader);
    auto* loading = pageLabel(QStringLiteral("…"), QStringLiteral("productImportLoading"), p.loader);
    loading->setAlignment(Qt::AlignCenter);
    loaderLayout->addWidget(loading);
    body->addWidget(p.loader);
    p.empty = new QWidget(parent);
    p.empty->setObjectName(QStringLiteral("productImportEmpty"));
    p.empty->setAttribute(Qt::WA_StyledBackground);
    p.empty->setFixedHeight(240);
    auto* emptyLayout = new QVBoxLayout(p.empty);
    emptyLayout->addStretch(1);
    p.title = pageLabel({}, QStringLiteral("productImportEmptyTitle"), p.empty);
    p.subtitle = pageLabel({}, QStringLiteral("productImportEmptySubtitle"), p.empty);
    for (auto* l : {p.title, p.subtitle}) {
        l->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(l);
    }
    emptyLayout->addStretch(1);
    body->addWidget(p.empty);
    return p;
}

void ProductImportPlaceholders::show(bool noRows, bool loading, const QString& titleKey, const QString& subtitleKey) const {
    loader->setVisible(noRows && loading);
    empty->setVisible(noRows && !loading);
    title->setText(tovix::tr(titleKey));
    subtitle->setText(tovix::tr(subtitleKey));
}

}  // namespace tovix::product_import
