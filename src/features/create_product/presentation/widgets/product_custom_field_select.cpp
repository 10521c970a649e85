#include "features/create_product/presentation/widgets/product_custom_field_select.h"

#include "core/localization/translator.h"
#include "core/shared_ui/parts/loaders.h"

#include <QEvent>

#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix::create_product {

namespace {

QString customFieldOptionName(const Option& o) { return o.name.value_or(QString()); }

}  // namespace

// ---------------------------------------------------------------- choices

CustomFieldValueChoices::CustomFieldValueChoices(const QString& initialValue) {
    const QString v = initialValue.trimmed();
    if (v.isEmpty()) return;
    selected_ = Option{v, v, std::nullopt};
    remember(v);
}

QList<Option> CustomFieldValueChoices::allOptions() const {
    QList<Option> out;
    for (const auto& r : remembered_) {
        const QString lower = customFieldOptionName(r).toLower();
        const bool given = std::any_of(suggestions_.cbegin(), suggestions_.cend(), [&](const Option& s) { return customFieldOptionName(s).toLower() == lower; });
        if (!given) out.push_back(r);
    }
    return out + suggestions_;
}

QList<Option> CustomFieldValueChoices::search(const QString& typed) const {
    if (loading_) return {};
    QList<Option> candidates;
    for (const auto& o : allOptions())
        if (!selected_ || customFieldOptionName(o) != customFieldOptionName(*selected_)) candidates.push_back(o);
    const QString text = typed.trimmed();
    if (text.isEmpty()) return candidates;
    const QString lower = text.toLower();
    QList<Option> out;
    bool exact = false;
    for (const auto& o : candidates) {
        const QString name = customFieldOptionName(o).toLower();
        if (!name.contains(lower)) continue;
        exact = exact || name == lower;
        out.push_back(o);
    }
    if (!exact) out.prepend(Option{QString::fromLatin1(kCreateKey), text, std::nullopt});
    return out;
}

std::optional<QString> CustomFieldValueChoices::accept(const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty()) return std::nullopt;
    remember(v);
    selected_ = Option{v, v, std::nullopt};
    return v;
}

void CustomFieldValueChoices::remember(const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty()) return;
    const QString lower = v.toLower();
    for (const auto& o : allOptions())
        if (customFieldOptionName(o).toLower() == lower) return;
    remembered_.prepend(Option{v, v, std::nullopt});
}

// ---------------------------------------------------------------- model

QVariant CustomFieldValueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= options_.size()) return {};
    const Option& o = options_.at(index.row());
    if (role == Qt::DisplayRole) {
        if (o.key == QLatin1String(CustomFieldValueChoices::kCreateKey)) {
            return Translator::instance().tr(QStringLiteral("ADD_OPTION"), {}, {{QStringLiteral("value"), customFieldOptionName(o)}});
        }
        return customFieldOptionName(o);
    }
    if (role == Qt::SizeHintRole) return QSize(0, 56);
    return {};
}

void CustomFieldValueModel::setOptions(QList<Option> options) {
    beginResetModel();
    options_ = std::move(options);
    endResetModel();
}

// ---------------------------------------------------------------- widget

ProductCustomFieldSelect::ProductCustomFieldSelect(ProductCustomFieldEntity field, const QString& value, Changed onChanged,
                                                   std::function<void()> onFirstFocus, QWidget* parent)
    : QFrame(parent), field_(std::move(field)), onChanged_(std::move(onChanged)), onFirstFocus_(std::move(onFirstFocus)), choices_(value) {
    setObjectName(QStringLiteral("product_custom_field_select"));
    setFixedWidth(336);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* labelRow = new QHBoxLayout;
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("field_label"));
    name->setText(name->fontMetrics().elidedText(field_.name, Qt::ElideRight, 300));
    labelRow->addWidget(name);
    if (field_.systemName == QLatin1String("CLASS_CODE") || field_.systemName == QLatin1String("PACKAGE_CODE_OFD")) {
        help_ = new QLabel(QStringLiteral("?"), this);
        help_->setObjectName(QStringLiteral("field_help_icon"));
        help_->setToolTip(tovix::tr(field_.systemName + QStringLiteral("_TOOLTIP")));
        labelRow->addWidget(help_);
    }
    labelRow->addStretch(1);
    column->addLayout(labelRow);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("custom_field_box"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 8, 0);
    chip_ = new QLabel(box);
    chip_->setObjectName(QStringLiteral("value_chip"));
    chip_->setMaximumWidth(220);
    input_ = new QLineEdit(box);
    input_->setObjectName(QStringLiteral("custom_field_input"));
    clear_ = new QToolButton(box);
    clear_->setObjectName(QStringLiteral("custom_field_clear"));
    clear_->setText(QStringLiteral("×"));
    clear_->setFocusPolicy(Qt::TabFocus);
    arrow_ = new QLabel(QStringLiteral("▼"), box);
    row->addWidget(chip_);
    row->addWidget(input_, 1);
    row->addWidget(clear_);
    row->addWidget(arrow_);
    column->addWidget(box);

    popup_ = new QFrame(this);
    popup_->setObjectName(QStringLiteral("suggestions_card"));
    auto* popupColumn = new QVBoxLayout(popup_);
    popupColumn->setContentsMargins(0, 0, 0, 0);
    list_ = new QListView(popup_);
    list_->setModel(&model_);
    list_->setMaximumHeight(200);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    emptyLabel_ = new QLabel(popup_);
    emptyLabel_->setObjectName(QStringLiteral("suggestions_empty"));
    loading_ = new AppLoadingIndicator(20, QColor(0x1F, 0x78, 0xFF), popup_);
    loading_->setObjectName(QStringLiteral("suggestions_loading"));
    popupColumn->addWidget(list_);
    popupColumn->addWidget(emptyLabel_);
    popupColumn->addWidget(loading_, 0, Qt::AlignHCenter);
    popup_->hide();
    column->addWidget(popup_);

    input_->installEventFilter(this);
    connect(input_, &QLineEdit::textEdited, this, [this] { refresh(); });
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        const QModelIndex current = list_->currentIndex();
        if (popup_->isVisible() && current.isValid()) {
            chooseRow(current.row());
        } else {
            acceptValue(input_->text());
        }
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { chooseRow(i.row()); });
    connect(clear_, &QToolButton::clicked, this, [this] {
        choices_.clear();
        showSelection();
        if (onChanged_) onChanged_(QString());
    });
    showSelection();
}

void ProductCustomFieldSelect::setSuggestions(const QList<Option>& suggestions, bool loading) {
    choices_.setSuggestions(suggestions);
    choices_.setLoading(loading);
    if (popup_->isVisible()) refresh();
}

bool ProductCustomFieldSelect::suggestionsOpen() const { return popup_->isVisible(); }

bool ProductCustomFieldSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_) {
        if (event->type() == QEvent::FocusIn) {
            if (!askedOnce_) {
                askedOnce_ = true;
                if (onFirstFocus_) onFirstFocus_();
            }
            refresh();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int rows = model_.rowCount();
            if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && rows > 0) {
                if (!popup_->isVisible()) refresh();
                const int at = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
                const int next = key->key() == Qt::Key_Down ? std::min(at + 1, rows - 1) : std::max(at - 1, 0);
                list_->setCurrentIndex(model_.index(next));
                return true;
            }
            if (key->key() == Qt::Key_Escape && popup_->isVisible()) {
                popup_->hide();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ProductCustomFieldSelect::refresh() {
    model_.setOptions(choices_.search(input_->text()));
    list_->setCurrentIndex({});
    const bool empty = model_.rowCount() == 0;
    emptyLabel_->setText(tovix::tr(QStringLiteral("NOTHING_FOUND")));
    emptyLabel_->setVisible(empty && !choices_.isLoading());
    loading_->setVisible(empty && choices_.isLoading());
    list_->setVisible(!empty);
    popup_->show();
}

void ProductCustomFieldSelect::chooseRow(int row) {
    if (row < 0 || row >= model_.options().size()) return;
    acceptValue(customFieldOptionName(model_.options().at(row)));
}

void ProductCustomFieldSelect::acceptValue(const QString& value) {
    const auto accepted = choices_.accept(value);
    if (!accepted) return;
    input_->clear();
    popup_->hide();
    input_->setFocus();
    showSelection();
    if (onChanged_) onChanged_(*accepted);
}

void ProductCustomFieldSelect::showSelection() {
    const auto& selected = choices_.selected();
    chip_->setVisible(bool(selected));
    chip_->setText(selected ? chip_->fontMetrics().elidedText(customFieldOptionName(*selected), Qt::ElideRight, 200) : QString());
    clear_->setVisible(bool(selected));
    arrow_->setVisible(!selected);
    input_->setPlaceholderText(selected ? QString() : tovix::tr(QStringLiteral("ENTER_VALUE")));
}

}  // namespace tovix::create_product
