#pragma once

// What the two goods-receipt pages show instead of their table: the page loader in a box while
// the first rows are awaited, and the kit's dotted empty-list placeholder with a title and a
// subtitle.

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace tovix {
class EmptyCart;
}

namespace tovix::product_import {

struct ProductImportPlaceholders {
    QWidget* loader = nullptr;
    EmptyCart* empty = nullptr;

    // Shows the loader, the empty box with the texts of the two keys, or neither.
    void show(bool noRows, bool loading, const QString& titleKey, const QString& subtitleKey) const;
};

// Both boxes, added to `body` one after the other, hidden.
ProductImportPlaceholders addPlaceholders(QWidget* parent, QVBoxLayout* body);
QLabel* pageLabel(const QString& text, const QString& objectName, QWidget* parent);

}  // namespace tovix::product_import
