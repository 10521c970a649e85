/*
 * Builds a small form with a name and a shop, and closes its modal with both values or with none.
 * The constructor lays out the widgets and wires them; every change of name or shop ends in
 * refresh, which sets the look of the submit button, and both the button and the Return key go to
 * submit. The name lives in its line edit, while the chosen shop id is kept apart in shopId_,
 * which is what refresh and submit read.
 */
#include "features/product_import/presentation/sheets/product_import_info_sheet.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::product_import {

namespace {

// Stacks a translated caption over the field. The caption is a child of parent, while the returned
// layout has no owner yet, so the caller must add it to another layout.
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
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("productImportSheetClose"));
    // Closes without a value, which is how the opener tells a cancel from a submit.
    connect(close, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    header->addWidget(close);
    v->addLayout(header);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    auto* nameBox = new CustomTextField(this);
    nameBox->setObjectName(QStringLiteral("productImportNameField"));
    nameBox->setHint(tovix::tr(QStringLiteral("PRODUCT_IMPORT_NAME_HINT")));
    name_ = nameBox->input();
    name_->setText(name);
    // Connected after the first setText on purpose: refresh uses submit_, which is still null here
    // and is created near the end of the constructor.
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { submit(); });
    fields->addLayout(labelled(QStringLiteral("NAME"), nameBox, this), 1);
    // The kit's searchable select; no clearing: a chosen shop can be changed, not emptied.
    QList<Option> options;
    std::optional<Option> chosen;
    for (const auto& s : shops) {
        const QString id = s.id.value_or(QString());
        // A shop with no name, or an empty one, is listed by its id so that its row is never
        // blank.
        options.append(Option{id, s.name && !s.name->isEmpty() ? *s.name : id, std::nullopt});
        if (!shopId.isEmpty() && id == shopId) chosen = options.last();
    }
    // A shop the store does not hold is shown by its id and passed on as it is.
    if (!shopId.isEmpty() && !chosen) chosen = Option{shopId, shopId, std::nullopt};
    // The preset shop goes into the select before its signal is connected, so the id has to be
    // stored by hand here.
    shopId_ = shopId;
    SearchOption::Options o;
    o.hint = tovix::tr(QStringLiteral("FILTER_SHOP_HINT"));
    o.options = options;
    o.option = chosen;
    shop_ = new SearchOption(o, this);
    shop_->setObjectName(QStringLiteral("productImportShopField"));
    connect(shop_, &SearchOption::selected, this, [this](const Option& picked) {
        shopId_ = picked.key.value_or(QString());
        refresh();
    });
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
    // Focus waits for the next turn of the event loop, after the constructor is done. With name_
    // as the context object, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, name_, [field = name_] { field->setFocus(); });
}

QString ProductImportInfoSheet::shopId() const { return shopId_; }

// Repeats by hand what the selected handler does, storing the id and refreshing, and stops at the
// first option with that id.
void ProductImportInfoSheet::chooseShop(const QString& id) {
    for (const auto& o : shop_->searchOptions(QString())) {
        if (o.key == id) {
            shop_->setOptions(shop_->searchOptions(QString()), o);
            shopId_ = id;
            refresh();
            return;
        }
    }
}

// This changes the look only. A click or the Return key can still arrive at submit, so submit
// makes the same check again; keep the two conditions equal.
void ProductImportInfoSheet::refresh() { submit_->setDisabledLook(name_->text().trimmed().isEmpty() || shopId().isEmpty()); }

void ProductImportInfoSheet::submit() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty() || shopId().isEmpty()) return;
    closeModal(this, QVariant::fromValue(ProductImportInfo{name, shopId()}));
}

}  // namespace tovix::product_import
