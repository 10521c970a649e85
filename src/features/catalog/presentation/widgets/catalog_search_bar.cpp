#include "features/catalog/presentation/widgets/catalog_search_bar.h"

#include "core/localization/translator.h"
#include "core/shared_ui/fields/custom_text_field.h"

#include <QLineEdit>

namespace tovix::catalog {

CatalogSearchBar::CatalogSearchBar(QWidget* parent) : PageSearchBar(tovix::tr(QStringLiteral("SEARCH_PRODUCT_HINT")), {}, parent) {
    // The field keeps the kit's own names, which its style is keyed on.
    setObjectName(QStringLiteral("catalogSearch"));
    filterButton()->setObjectName(QStringLiteral("catalogFilterButton"));
    connect(input(), &QLineEdit::textEdited, this, &CatalogSearchBar::queryEdited);
}

QLineEdit* CatalogSearchBar::input() const { return field()->input(); }

}  // namespace tovix::catalog
