#pragma once

// The name and shop of a document, for a new draft and for a draft's header. It closes with
// the trimmed name and the chosen shop, or with nothing.

#include "shared/domain/entities/shop_entity.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace tovix {
class CustomButton;
}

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
    QComboBox* shopField() const { return shop_; }
    CustomButton* submitButton() const { return submit_; }
    QString shopId() const;

private:
    void refresh();
    void submit();

    QLineEdit* name_ = nullptr;
    QComboBox* shop_ = nullptr;
    CustomButton* submit_ = nullptr;
};

}  // namespace tovix::product_import

Q_DECLARE_METATYPE(tovix::product_import::ProductImportInfo)
