#pragma once

// The catalogue's search row: the list pages' search bar (search icon, field, filter button)
// with the product search's hint.

#include "core/shared_ui/page/page_header.h"

class QLineEdit;

namespace tovix::catalog {

class CatalogSearchBar : public PageSearchBar {
    Q_OBJECT
public:
    explicit CatalogSearchBar(QWidget* parent = nullptr);

    QLineEdit* input() const;

Q_SIGNALS:
    // The whole text, as the user changed it; the page writing the query back reports nothing.
    void queryEdited(const QString& text);
};

}  // namespace tovix::catalog
