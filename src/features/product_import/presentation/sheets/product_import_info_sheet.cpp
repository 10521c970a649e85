#include "features/product_import/presentation/sheets/product_import_info_sheet.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix::product_import {

namespace {

QVBoxLayout* labelled(const QString& key, QWidget* field, QWidget* parent) {
    auto* v = new QVBoxLayout;
    v->setSpacing(8);
    auto* label = new QLabel(tovix::tr(key), parent);
    label->setObjectName(QStringLiteral("productImportFieldLabel"));
    v->addWidget(label);
    v->addWidget(field);
    return v;
}

}  // namespace

ProductImportInfoSheet::ProductImportInfoSheet(const QString& title, const QString& submitText, const QString& name, const QString& shopId,
                                               const QList<ShopEntity>& shops, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("productImportInfoSheet"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(24);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("productImportSheetTitle"));
    header->addWidget(heading, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("productImportSheetClose"));
    close->setIcon(AppIcon(QStringLiteral("close_icon.svg"), 20, 20).icon());
    close->setFixedSize(48, 48);
    connect(close, &QToolButton::clicked, this, [this] { closeModal(this); });
    header->addWidget(close);
    v->addLayout(header);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    name_ = new QLineEdit(name, this);
    name_->setObjectName(QStringLiteral("productImportNameField"));
    name_->setPlaceholderText(tovix::tr(QStringLiteral("PRODUCT_IMPORT_NAME_HINT")));
    name_->setMinimumHeight(48);
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { submit(); });
    fields->addLayout(labelled(QStringLiteral("NAME"), name_, this), 1);
    shop_ = new QComboBox(this);
    shop_->setObjectName(QStringLiteral("productImportShopField"));
    shop_->setMinimumHeight(48);
    shop_->setEditable(true);
    shop_->setInsertPolicy(QComboBox::NoInsert);
    shop_->lineEdit()->setPlaceholderText(tovix::tr(QStringLiteral("FILTER_SHOP_HINT")));
    shop_->completer()->setFilterMode(Qt::MatchContains);
    shop_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    shop_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    bool known = shopId.isEmpty();
    for (const auto& s : shops) {
        const QString id = s.id.value_or(QString());
        const QString label = s.name && !s.name->isEmpty() ? *s.name : id;
        shop_->addItem(label, id);
        known = known || id == shopId;
    }
    // A shop the store does not hold is shown by its id and passed on as it is.
    if (!known) shop_->addItem(shopId, shopId);
    shop_->setCurrentIndex(shopId.isEmpty() ? -1 : shop_->findData(shopId));
    connect(shop_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(shop_->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    fields->addLayout(labelled(QStringLiteral("SHOP"), shop_, this), 1);
    v->addLayout(fields);
    v->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    auto* cancel = new CustomButton(tovix::tr(QStringLiteral("CANCEL")), QColor(0xF1, 0xF5, 0xF9), QColor(0x22, 0x22, 0x22), this);
    cancel->setObjectName(QStringLiteral("productImportSheetCancel"));
    cancel->setFixedHeight(56);
    connect(cancel, &CustomButton::clicked, this, [this] { closeModal(this); });
    submit_ = new CustomButton(submitText, QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    submit_->setObjectName(QStringLiteral("productImportSheetSubmit"));
    submit_->setFixedHeight(56);
    connect(submit_, &CustomButton::clicked, this, [this] { submit(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(submit_, 1);
    v->addLayout(buttons);
    refresh();
    QTimer::singleShot(0, name_, [field = name_] { field->setFocus(); });
}

QString ProductImportInfoSheet::shopId() const { return shop_->currentIndex() < 0 ? QString() : shop_->currentData().toString(); }

void ProductImportInfoSheet::refresh() { submit_->setDisabledLook(name_->text().trimmed().isEmpty() || shopId().isEmpty()); }

void ProductImportInfoSheet::submit() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty() || shopId().isEmpty()) return;
    closeModal(this, QVariant::fromValue(ProductImportInfo{name, shopId()}));
}

}  // namespace tovix::product_import
