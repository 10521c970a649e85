#pragma once

// The name and shop of a document, for a new draft and for a draft's header. It closes with
// the trimmed name and the chosen shop, or with nothing.

#include "shared/domain/entities/shop_entity.h"

#include <QWidget>

class QLineEdit;

namespace tovix {
class CustomButton;
class SearchOption;
}  // namespace tovix

namespace tovix::product_import {

struct ProductImportInfo {
    QString name;
    QString shopId;
    bool operator==(const ProductImportInfo&) const = default;
};

class ProductImportInfoSheet : public QWidget {
public:
    ProductImportInfoSheet(const QString& title, const QString& submitText, const QString& name, const QString& shopId,
                           const QList<ShopEntity>& shops, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    SearchOption* shopField() const { return shop_; }
    // As a pick in the field does; an id no option has changes nothing.
    void chooseShop(const QString& id);
    CustomButton* submitButton() const { return submit_; }
    QString shopId() const;

private:
    void refresh();
    void submit();

    QLineEdit* name_ = nullptr;
    SearchOption* shop_ = nullptr;
    QString shopId_;
    CustomButton* submit_ = nullptr;
};

}  // namespace tovix::product_import

Q_DECLARE_METATYPE(tovix::product_import::ProductImportInfo)
