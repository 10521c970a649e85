#include "features/product_import/presentation/widgets/product_import_placeholders.h"

#include "core/localization/translator.h"
#include "core/shared_ui/parts/loaders.h"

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
    p.loader->setObjectName(QStringLiteral("productImportLoading"));
    p.loader->setFixedHeight(240);
    auto* loaderLayout = new QVBoxLayout(p.loader);
    // Stretch 0 with centring keeps the loader at its own size in the middle of the 240 px box.
    loaderLayout->addWidget(new MainLoader(p.loader), 0, Qt::AlignCenter);
    p.loader->hide();
    body->addWidget(p.loader);
    // The texts follow the page's search; blanks until the first show.
    p.empty = new EmptyCart(QStringLiteral(" "), QStringLiteral(" "), true, parent);
    p.empty->setObjectName(QStringLiteral("productImportEmpty"));
    p.empty->hide();
    body->addWidget(p.empty);
    return p;
}

void ProductImportPlaceholders::show(bool noRows, bool loading, const QString& titleKey, const QString& subtitleKey) const {
    // The two conditions exclude each other: with rows present both boxes hide, and without rows
    // `loading` alone decides which one shows.
    loader->setVisible(noRows && loading);
    empty->setVisible(noRows && !loading);
    empty->titleLabel()->setText(tovix::tr(titleKey));
    empty->subtitleLabel()->setText(tovix::tr(subtitleKey));
}

}  // namespace tovix::product_import
