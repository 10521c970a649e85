#include "features/create_product/presentation/widgets/product_form_parts.h"
#include "core/shared_ui/motion.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/fields/name_length.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "core/utils/input_formatter/text_input_formatter.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/create_product/domain/rules/product_form_rules.h"

#include <QComboBox>
#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tovix::create_product {

namespace {

const QColor kFormBlue(0x1F, 0x78, 0xFF);
const QColor kFormGrey(0xEA, 0xEA, 0xEA);

class FormDashedRule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.translate(0, 1);
        DashedLinePainter{6, 4, kFormGrey}.paint(p, size());
    }
};

}  // namespace

// ---------------------------------------------------------------- frame

ProductFormHeader::ProductFormHeader(const QString& title, std::function<void()> onBack, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* back = new CircularButton(AppIcons::chevronLeft(), this);
    back->setObjectName(QStringLiteral("productFormBack"));
    back->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(back, &QAbstractButton::clicked, this, [onBack] {
        if (onBack) onBack();
    });
    back_ = back;
    row->addWidget(back);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("productFormTitle"));
    label->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700; color: #333333;"));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
    for (QWidget* a : actions) {
        a->setParent(this);
        row->addWidget(a);
    }
}

ProductNav::ProductNav(std::function<void(int)> onItem, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productNav"));
    setFixedWidth(256);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#productNav { background: #F7F7F7; border-radius: 24px; }"
                                 "#productNav QPushButton { text-align: left; padding: 0 16px; border: none; border-radius: 16px;"
                                 " font-size: 16px; font-weight: 600; color: #8C8C8C; background: transparent; }"
                                 "#productNav QPushButton:checked { background: white; color: #1F78FF; }"
                                 "#productNav QPushButton:focus { border: 2px solid #1F78FF; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    const QStringList keys{QStringLiteral("TAB_MAIN"), QStringLiteral("TAB_PRICES"), QStringLiteral("TAB_STOCKS"),
                           QStringLiteral("TAB_CHARACTERISTICS")};
    for (int i = 0; i < keys.size(); ++i) {
        auto* item = new QPushButton(tovix::tr(keys[i]), this);
        item->setCheckable(true);
        item->setFixedHeight(48);
        item->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
        connect(item, &QPushButton::clicked, this, [this, i, onItem] {
            setActive(active_);
            if (onItem) onItem(i);
        });
        items_.push_back(item);
        column->addWidget(item);
    }
    column->addStretch(1);
    setActive(0);
}

void ProductNav::setActive(int index) {
    active_ = index;
    for (int i = 0; i < items_.size(); ++i) items_[i]->setChecked(i == index);
}

ProductSectionHeader::ProductSectionHeader(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* label = new QLabel(title, this);
    label->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: #000000;"));
    row->addWidget(label);
    auto* rule = new FormDashedRule(this);
    rule->setFixedHeight(2);
    row->addWidget(rule, 1, Qt::AlignVCenter);
}

ProductPillToggle::ProductPillToggle(bool value, std::function<void(bool)> onChange, QWidget* parent)
    : QAbstractButton(parent), value_(value), onChange_(std::move(onChange)) {
    setFixedSize(48, 32);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onChange_) onChange_(!value_);
    });
}

void ProductPillToggle::setValue(bool value) {
    value_ = value;
    update();
}

void ProductPillToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(hasFocus() ? QPen(kFormBlue.darker(130), 2) : Qt::NoPen);
    p.setBrush(value_ ? kFormBlue : QColor(0xD9, 0xD9, 0xD9));
    p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(value_ ? width() - 28 : 4, 4, 24, 24));
}

void ProductPillToggle::keyPressEvent(QKeyEvent* e) {
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

ProductGrayButton::ProductGrayButton(const QString& label, std::function<void()> onTap, std::optional<AppIcon> icon, int width, bool fullWidth,
                                     QWidget* parent)
    : CustomButton(label, QColor(0xF5, 0xF5, 0xF5), AppIcons::kBrandBlue, parent), icon_(std::move(icon)) {
    if (fullWidth) {
        setFixedHeight(56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(width, 56);
    }
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

QFont ProductGrayButton::labelFont() const {
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize ProductGrayButton::sizeHint() const {
    const int iconWidth = icon_ ? 24 + 8 : 0;
    return {int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text()))) + iconWidth + 48, 56};
}

void ProductGrayButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const QColor fill(0xF5, 0xF5, 0xF5);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? fill.darker(106) : fill);
    p.drawRoundedRect(r, 16, 16);
    const double iconSide = icon_ ? 24 : 0;
    const double gap = icon_ ? 8 : 0;
    const double room = std::max(0.0, r.width() - 24 - iconSide - gap);
    // A label too long for the box is drawn smaller, down to 13 pixels, and only then loses its
    // end; the icon stays.
    QFont f = labelFont();
    while (f.pixelSize() > 13 && QFontMetricsF(f).horizontalAdvance(text()) > room) f.setPixelSize(f.pixelSize() - 1);
    const QFontMetricsF metrics(f);
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
    const double labelWidth = std::min(room, metrics.horizontalAdvance(shown));
    const double left = r.center().x() - (iconSide + gap + labelWidth) / 2;
    if (icon_) {
        const QRectF box(left, r.center().y() - iconSide / 2, iconSide, iconSide);
        QPixmap picture = icon_->pixmap(box.size(), devicePixelRatioF());
        if (mirrored_) picture = picture.transformed(QTransform().scale(-1, 1));
        p.drawPixmap(box, picture, QRectF(picture.rect()));
    }
    p.setFont(f);
    p.setPen(AppIcons::kBrandBlue);
    p.drawText(QRectF(left + iconSide + gap, r.top(), labelWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (showsFocusRing()) {
        p.setPen(QPen(AppIcons::kBrandBlue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 15, 15);
    }
}

ProductChevronButton::ProductChevronButton(const QString& label, std::function<void()> onTap, QWidget* parent)
    : ProductGrayButton(label, std::move(onTap), AppIcons::chevronLeft(24), 196, false, parent) {
    // The kit has the left chevron only.
    setIconMirrored(true);
    setFixedSize(196, 48);
}

ProductExpandButton::ProductExpandButton(std::function<void()> onTap, QWidget* parent)
    : ProductGrayButton(tovix::tr(QStringLiteral("EXPAND_FIELDS")), std::move(onTap), AppIcons::chevronLeft(24), 0, true, parent) {}

ProductFullLayout::ProductFullLayout(QWidget* header, QList<QWidget*> sections, QWidget* body, bool fullScreen, QWidget* parent)
    : QWidget(parent), fullScreen_(fullScreen), sections_(std::move(sections)) {
    const int side = sideMargin();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* headerBox = new QWidget(this);
    auto* headerRow = new QVBoxLayout(headerBox);
    headerRow->setContentsMargins(side, fullScreen ? 48 : 40, side, fullScreen ? 32 : 24);
    header->setParent(headerBox);
    headerRow->addWidget(header);
    column->addWidget(headerBox);
    auto* rule = new QWidget(this);
    rule->setFixedHeight(2);
    rule->setStyleSheet(QStringLiteral("background: #EAEAEA;"));
    auto* ruleRow = new QHBoxLayout;
    ruleRow->setContentsMargins(fullScreen ? 0 : side, 0, fullScreen ? 0 : side, 0);
    ruleRow->addWidget(rule);
    column->addLayout(ruleRow);
    if (body) {
        body->setParent(this);
        column->addWidget(body, 1);
        return;
    }
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("productForm"));
    auto* row = new QHBoxLayout(form);
    row->setContentsMargins(side, 0, 0, 0);
    row->setSpacing(64);
    nav_ = new ProductNav([this](int i) { scrollToSection(i); }, form);
    auto* navBox = new QVBoxLayout;
    navBox->setContentsMargins(0, 32, 0, 0);
    navBox->addWidget(nav_, 0, Qt::AlignTop);
    navBox->addStretch(1);
    row->addLayout(navBox);
    scroll_ = new QScrollArea(form);
    scroll_->setObjectName(QStringLiteral("productFormScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("productFormContent"));
    auto* sectionsColumn = new QVBoxLayout(content);
    // The vertical scroll bar stands in the right margin, so the sections keep their width beside it.
    sectionsColumn->setContentsMargins(0, 32, std::max(0, side - 16), 48);
    sectionsColumn->setSpacing(48);
    for (QWidget* s : sections_) {
        s->setParent(content);
        s->setMaximumWidth(704);
        sectionsColumn->addWidget(s, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    sectionsColumn->addStretch(1);
    scroll_->setWidget(content);
    // The sheet's white shows through, so the grey fields stand out as they do elsewhere.
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    row->addWidget(scroll_, 1);
    column->addWidget(form, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(motionMs(300));
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { scroll_->verticalScrollBar()->setValue(v.toInt()); });
}

void ProductFullLayout::scrollToSection(int index) {
    if (!scroll_ || index < 0 || index >= sections_.size()) return;
    nav_->setActive(index);
    QWidget* section = sections_[index];
    animation_->stop();
    animation_->setStartValue(scroll_->verticalScrollBar()->value());
    animation_->setEndValue(std::clamp(section->y() - 32, 0, scroll_->verticalScrollBar()->maximum()));
    animation_->start();
}

void ProductFullLayout::setScrollTarget(std::optional<int> target, std::optional<int> previous) {
    if (!target || previous) return;
    QPointer<ProductFullLayout> self(this);
    const int index = *target;
    // After the host has put back its scroll position, and once the sections are laid out.
    QTimer::singleShot(0, this, [self, index] {
        if (!self) return;
        QTimer::singleShot(0, self, [self, index] {
            if (self && self->isVisible()) self->scrollToSection(index);
        });
    });
}

void ProductFullLayout::onScroll() {
    if (!scroll_ || !nav_) return;
    const int top = scroll_->verticalScrollBar()->value();
    int candidate = 0;
    for (int i = 0; i < sections_.size(); ++i)
        if (sections_[i]->y() - top <= 24 + 32) candidate = i;
    if (candidate != nav_->active()) nav_->setActive(candidate);
}

// ---------------------------------------------------------------- fields

QWidget* labelledField(const QString& label, QWidget* field, int width, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(fieldTitle(label, box));
    field->setParent(box);
    field->show();
    column->addWidget(field);
    if (width > 0) box->setFixedWidth(width);
    return box;
}

namespace {

// Places one of the host's fields: each layout gives it its own title, width and flags, since
// the same field moves between the small and the full layout.
CustomTextField* placeField(CustomTextField* field, const QString& title, bool required, bool error, int width, QWidget* parent) {
    field->setParent(parent);
    field->show();
    field->setTitle(title, required);
    field->setHasError(error);
    if (width > 0) {
        field->setFixedWidth(width);
    } else {
        field->setMinimumWidth(0);
        field->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    return field;
}

// The generate button at the field's right end, in place of the one of the last layout.
void placeGenerateButton(CustomTextField* field, SubmissionStatus status, std::function<void()> onGenerate) {
    for (auto* old : field->findChildren<ProductGenerateButton*>()) {
        // Its own click may be what rebuilds the form.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    field->setSuffixWidget(new ProductGenerateButton(status, std::move(onGenerate)));
}

}  // namespace

void makeStockInput(CustomTextField* field) {
    field->setInputFormatters(FormatterList{std::make_shared<DigitsOnlyTextInputFormatter>(), std::make_shared<PositiveIntTextInputFormatter>()});
    field->setHint(QStringLiteral("0"));
}

void makeMoneyInput(CustomTextField* field) {
    field->setInputFormatters(FormatterList{std::make_shared<SumTextInputFormatter>(true)});
    field->setHint(QStringLiteral("0"));
}

ProductGenerateButton::ProductGenerateButton(SubmissionStatus status, std::function<void()> onGenerate, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (status == SubmissionStatus::inProgress) {
        auto* spinner = new AppLoadingIndicator(16, kFormBlue, this);
        spinner->setObjectName(QStringLiteral("productGenerateSpinner"));
        row->addWidget(spinner);
        return;
    }
    button_ = new QPushButton(tovix::tr(QStringLiteral("GENERATE")), this);
    button_->setObjectName(QStringLiteral("productGenerate"));
    // A click leaves the caret where it was: the button turns into a spinner at once.
    button_->setFocusPolicy(Qt::TabFocus);
    button_->setStyleSheet(QStringLiteral("#productGenerate { color: #1F78FF; background: transparent; border: none; font-weight: 600; }"
                                          "#productGenerate:focus { text-decoration: underline; }"));
    connect(button_, &QPushButton::clicked, this, [onGenerate] {
        if (onGenerate) onGenerate();
    });
    row->addWidget(button_);
}

QString unitEntryText(const MeasurementUnitItemEntity& unit) {
    return unit.shortName.isEmpty() ? unit.name : unit.name + QStringLiteral(" (") + unit.shortName + QLatin1Char(')');
}

QWidget* productNameField(CustomTextField* name, bool error, QWidget* parent) {
    name->setHint(tovix::tr(QStringLiteral("ENTER_PRODUCT_NAME")));
    name->setMaxLength(kNameMaxLength);
    return placeField(name, tovix::tr(QStringLiteral("PRODUCT_NAME")), true, error, 0, parent);
}

QWidget* productSkuBarcodeRow(const ProductMainInputs& in, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(32);
    in.sku->setHint(tovix::tr(QStringLiteral("ENTER_SKU")));
    placeGenerateButton(in.sku, in.skuStatus, in.onGenerateSku);
    h->addWidget(placeField(in.sku, tovix::tr(QStringLiteral("SKU")), true, in.skuError, 336, row), 0, Qt::AlignTop);
    in.barcode->setHint(tovix::tr(QStringLiteral("ENTER_BARCODE")));
    in.barcode->setReadOnly(in.barcodeFixed);
    if (in.barcodeFixed) {
        // The scanned code: read only, in a dashed frame that turns red on an error.
        auto* fixed = new QWidget(row);
        fixed->setObjectName(QStringLiteral("productFixedBarcode"));
        fixed->setFixedWidth(336);
        auto* column = new QVBoxLayout(fixed);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(fieldTitle(tovix::tr(QStringLiteral("BARCODE")), fixed, true));
        auto* frame = new DashedBorder(placeField(in.barcode, QString(), false, false, 0, fixed), fixed);
        frame->setLook(in.barcodeError ? QColor(0xEB, 0x57, 0x57) : kFormGrey, 6, 4);
        in.barcode->setBorderRadius(14, 14, 14, 14);
        column->addWidget(frame);
        h->addWidget(fixed, 0, Qt::AlignTop);
    } else {
        in.barcode->setBorderRadius(16, 16, 16, 16);
        h->addWidget(placeField(in.barcode, tovix::tr(QStringLiteral("BARCODE")), true, in.barcodeError, 336, row), 0, Qt::AlignTop);
    }
    h->addStretch(1);
    return row;
}

ProductMainSection::ProductMainSection(const ProductMainInputs& in, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);
    column->addWidget(new ProductSectionHeader(tovix::tr(QStringLiteral("TAB_MAIN")), this));
    column->addWidget(productNameField(in.name, in.nameError, this));
    column->addWidget(productSkuBarcodeRow(in, this));
    auto* unitRow = new QHBoxLayout;
    unitRow->setSpacing(32);
    auto* units = new QComboBox(this);
    units->setObjectName(QStringLiteral("productUnit"));
    units->setMinimumHeight(56);
    int current = -1;
    for (int i = 0; i < in.units.size(); ++i) {
        units->addItem(unitEntryText(in.units[i]));
        if (in.unit && in.unit->id == in.units[i].id) current = i;
    }
    units->setCurrentIndex(current);
    const auto list = in.units;
    auto changed = in.onUnitChanged;
    connect(units, qOverload<int>(&QComboBox::activated), this, [list, changed](int i) {
        if (changed && i >= 0 && i < list.size()) changed(list[i]);
    });
    unitRow->addWidget(labelledField(tovix::tr(QStringLiteral("MEASUREMENT_UNIT")), units, 336, this), 0, Qt::AlignTop);
    if (in.scales) {
        auto* yesNo = new QWidget(this);
        auto* yn = new QHBoxLayout(yesNo);
        yn->setContentsMargins(0, 0, 0, 0);
        for (bool value : {true, false}) {
            auto* b = new QPushButton(tovix::tr(value ? QStringLiteral("YES") : QStringLiteral("NO")), yesNo);
            b->setObjectName(value ? QStringLiteral("productScalableYes") : QStringLiteral("productScalableNo"));
            b->setCheckable(true);
            b->setChecked(in.scales->isScalable == value);
            b->setMinimumHeight(56);
            auto onScalable = in.scales->onScalableChanged;
            connect(b, &QPushButton::clicked, b, [onScalable, value] {
                if (onScalable) onScalable(value);
            });
            yn->addWidget(b);
        }
        unitRow->addWidget(labelledField(tovix::tr(QStringLiteral("SCALABLE_PRODUCT")), yesNo, 336, this), 0, Qt::AlignTop);
    }
    unitRow->addStretch(1);
    column->addLayout(unitRow);
    if (in.scales && in.scales->isScalable && in.scales->plu) {
        CustomTextField* plu = in.scales->plu;
        plu->setHint(tovix::tr(QStringLiteral("ENTER_VALUE")));
        placeGenerateButton(plu, in.scales->pluStatus, in.scales->onGeneratePlu);
        column->addWidget(placeField(plu, tovix::tr(QStringLiteral("PLU")), true, in.scales->pluError, 336, this));
    }
    if (in.photos) column->addWidget(new ProductPhotoSection(*in.photos, this));
}

QWidget* productPricesRow(const ProductPriceInputs& in, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(32);
    in.supply->setSuffixText(in.supplyCurrency);
    in.markup->setSuffixText(QStringLiteral("%"));
    in.retail->setSuffixText(in.retailCurrency);
    h->addWidget(placeField(in.supply, tovix::tr(QStringLiteral("SUPPLY_PRICE")), true, in.supplyError, 256, row), 0, Qt::AlignTop);
    h->addWidget(placeField(in.markup, tovix::tr(QStringLiteral("MARKUP")), false, false, 128, row), 0, Qt::AlignTop);
    h->addWidget(placeField(in.retail, tovix::tr(QStringLiteral("RETAIL_PRICE")), true, in.retailError, 256, row), 0, Qt::AlignTop);
    h->addStretch(1);
    return row;
}

ProductPricesSection::ProductPricesSection(const ProductPriceInputs& in, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);
    column->addWidget(new ProductSectionHeader(tovix::tr(QStringLiteral("TAB_PRICES")), this));
    column->addWidget(productPricesRow(in, this));
    if (in.wholesale) {
        in.wholesale->setSuffixText(in.retailCurrency);
        column->addWidget(placeField(in.wholesale, tovix::tr(QStringLiteral("WHOLESALE_PRICE")), false, false, 256, this));
    }
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("productFreePriceCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#productFreePriceCard { background: #F7F7F7; border-radius: 16px; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 16, 16, 16);
    cardRow->setSpacing(16);
    auto* toggle = new ProductPillToggle(in.freePrice, in.onFreePriceChanged, card);
    toggle->setObjectName(QStringLiteral("productFreePrice"));
    cardRow->addWidget(toggle);
    auto* texts = new QLabel(QStringLiteral("<b>") + tovix::tr(QStringLiteral("FREE_PRICE_TITLE")).toHtmlEscaped() + QStringLiteral("</b><br>") +
                                 tovix::tr(QStringLiteral("FREE_PRICE_SUBTITLE")).toHtmlEscaped(),
                             card);
    texts->setTextFormat(Qt::RichText);
    cardRow->addWidget(texts, 1);
    column->addWidget(card);
}

// ---------------------------------------------------------------- stocks

ProductStockCell::ProductStockCell(CustomTextField* controller, const QString& unitLabel, bool buttonAbove, std::function<void(QString)> applyToAll,
                                   std::function<bool(QString)> canApplyToAll, bool hasError, QWidget* prefix, QWidget* parent)
    : QWidget(parent), controller_(controller), buttonAbove_(buttonAbove), applyToAll_(std::move(applyToAll)), canApplyToAll_(std::move(canApplyToAll)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (prefix) {
        prefix->setParent(this);
        row->addWidget(prefix);
    }
    if (controller) {
        controller->setSuffixText(unitLabel);
        row->addWidget(placeField(controller, QString(), false, hasError, 0, this), 1);
        controller->input()->installEventFilter(this);
        connect(controller, &CustomTextField::changed, this, [this] { refreshButton(); });
    }
    apply_ = new QPushButton(tovix::tr(QStringLiteral("APPLY_TO_ALL")), window());
    apply_->setObjectName(QStringLiteral("productApplyToAll"));
    apply_->setFixedHeight(36);
    apply_->setFocusPolicy(Qt::NoFocus);
    apply_->setStyleSheet(QStringLiteral("#productApplyToAll { background: #1F78FF; color: white; border: none; border-radius: 12px;"
                                         " padding: 0 12px; font-weight: 600; }"));
    apply_->hide();
    // Acts on press, before the field can lose the focus.
    connect(apply_, &QPushButton::pressed, this, [this] {
        if (applyToAll_) applyToAll_(value());
        apply_->hide();
    });
}

ProductStockCell::~ProductStockCell() { delete apply_; }

QString ProductStockCell::value() const { return controller_ ? controller_->text().trimmed() : QString(); }

bool ProductStockCell::applyShown() const { return apply_ && apply_->isVisible(); }

bool ProductStockCell::eventFilter(QObject* watched, QEvent* event) {
    QObject* input = controller_ ? controller_->input() : nullptr;
    if (input && watched == input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QTimer::singleShot(0, this, [this] { refreshButton(); });
    }
    if (input && watched == input && event->type() == QEvent::KeyPress) {
        // Alt+Enter applies the focused value to every shop (Ctrl+Enter saves the form).
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::AltModifier) && applyShown()) {
            Q_EMIT apply_->pressed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProductStockCell::refreshButton() {
    const QString v = value();
    const bool wanted = controller_ && controller_->input()->hasFocus() && !v.isEmpty() && canApplyToAll_ && canApplyToAll_(v);
    if (wanted == applyShown()) return;
    if (!wanted) {
        apply_->hide();
        return;
    }
    QWidget* host = window();
    if (apply_->parentWidget() != host) apply_->setParent(host);
    apply_->adjustSize();
    // The button floats over the form: the field and the button come into view together, and
    // the button follows the field while the form scrolls.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(controller_, 0, apply_->height() + 16);
            if (!followsScroll_) {
                followsScroll_ = true;
                connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
                    if (applyShown()) placeButton();
                });
            }
            break;
        }
    }
    placeButton();
    apply_->show();
    apply_->raise();
}

void ProductStockCell::placeButton() {
    const QPoint origin = controller_->mapTo(apply_->parentWidget(), QPoint(0, 0));
    const int above = origin.y() - 44;
    const int below = origin.y() + controller_->height() + 8;
    // On the other side of the field where its own side would leave the window.
    int y = buttonAbove_ ? above : below;
    if (buttonAbove_ && y < 0) y = below;
    if (!buttonAbove_ && y + apply_->height() > apply_->parentWidget()->height()) y = above;
    apply_->move(origin.x(), y);
}

ProductStocksSection::ProductStocksSection(const ProductStocksInputs& in, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new ProductSectionHeader(tovix::tr(QStringLiteral("TAB_STOCKS")), this));
    if (in.shops.isEmpty()) {
        auto* spinner = new AppLoadingIndicator(24, kFormBlue, this);
        spinner->setObjectName(QStringLiteral("productStocksLoading"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(16);
    auto header = [this](const QString& text, bool required) {
        auto* l = new QLabel(required ? text + QStringLiteral(" <span style='color:#FF4D4F'>*</span>") : text, this);
        l->setTextFormat(Qt::RichText);
        l->setStyleSheet(QStringLiteral("color: #8C8C8C; font-weight: 600;"));
        return l;
    };
    grid->addWidget(header(tovix::tr(QStringLiteral("SHOP")), false), 0, 0);
    grid->addWidget(header(tovix::tr(QStringLiteral("QUANTITY")), true), 0, 1);
    if (in.minimumColumn) grid->addWidget(header(tovix::tr(QStringLiteral("SMALL_STOCK")), false), 0, 2);
    grid->setColumnMinimumWidth(0, 144);
    grid->setColumnMinimumWidth(1, 192);
    grid->setColumnMinimumWidth(2, 192);
    const QList<ShopItemEntity> shops = in.shops;
    auto differs = [shops](const QHash<QString, CustomTextField*>& column, const QString& v) {
        for (const auto& shop : shops) {
            CustomTextField* e = column.value(shop.id);
            if ((e ? e->text().trimmed() : QString()) != v) return true;
        }
        return false;
    };
    auto applyAll = [shops](const QHash<QString, CustomTextField*>& column, const QString& v) {
        for (const auto& shop : shops)
            if (CustomTextField* e = column.value(shop.id)) e->setText(v);
    };
    const auto quantities = in.quantities;
    const auto minimums = in.minimums;
    for (int r = 0; r < shops.size(); ++r) {
        const auto& shop = shops[r];
        auto* name = new QLabel(shop.name, this);
        name->setWordWrap(true);
        name->setFixedWidth(144);
        grid->addWidget(name, r + 1, 0);
        const bool last = r == shops.size() - 1;
        auto* q = new ProductStockCell(
            quantities.value(shop.id), in.unitShortName, last, [applyAll, quantities](QString v) { applyAll(quantities, v); },
            [differs, quantities](QString v) { return differs(quantities, v); }, in.quantityError, nullptr, this);
        q->setFixedWidth(192);
        cells_.push_back(q);
        grid->addWidget(q, r + 1, 1);
        if (in.minimumColumn) {
            auto* warn = new QLabel(QStringLiteral("⚠"), this);
            warn->setStyleSheet(QStringLiteral("color: #FFB200;"));
            auto* m = new ProductStockCell(
                minimums.value(shop.id), in.unitShortName, last, [applyAll, minimums](QString v) { applyAll(minimums, v); },
                [differs, minimums](QString v) { return differs(minimums, v); }, false, warn, this);
            m->setFixedWidth(192);
            cells_.push_back(m);
            grid->addWidget(m, r + 1, 2);
        }
    }
    column->addLayout(grid);
}

QWidget* productStockField(CustomTextField* field, bool error, const QString& unitShortName, QWidget* parent) {
    field->setSuffixText(unitShortName);
    placeField(field, tovix::tr(QStringLiteral("STOCK")), true, error, 304, parent);
    field->titleLabel()->setToolTip(tovix::tr(QStringLiteral("IN_CURRENT_SHOP")));
    return field;
}

// ---------------------------------------------------------------- photos

PhotoStrip::PhotoStrip(const ProductPhotosOptions& options, QWidget* parent) : QWidget(parent), options_(options) {
    setObjectName(QStringLiteral("productPhotoStrip"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kTile);
    for (int i = 0; i < count(); ++i) {
        // Only photos picked on this device have a local path; it is decoded small.
        QImageReader reader(options_.photos[i].localPath);
        const QSize size = reader.size();
        if (size.isValid() && size.width() > 220) reader.setScaledSize(QSize(220, std::max(1, size.height() * 220 / size.width())));
        images_.push_back(reader.read());
        if (options_.photos[i].status == ProductPhotoStatus::uploading) {
            // Over the dark veil the tile paints while the photo uploads.
            auto* spinner = new AppLoadingIndicator(24, Qt::white, this);
            spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
            spinner->move(tileRect(i).center() - QPoint(11, 11));
        }
    }
}

int PhotoStrip::count() const { return int(std::min<qsizetype>(options_.photos.size(), kVisible)); }

QSize PhotoStrip::sizeHint() const { return {count() * (kTile + kGap), kTile}; }

QRect PhotoStrip::tileRect(int index) const { return QRect(index * (kTile + kGap), 0, kTile, kTile); }
QRect PhotoStrip::starRect(int index) const { return QRect(tileRect(index).topRight() + QPoint(-28, 4), QSize(24, 24)); }
QRect PhotoStrip::replaceRect(int index) const { return QRect(tileRect(index).left() + 8, 36, kTile - 16, 22); }
QRect PhotoStrip::deleteRect(int index) const { return QRect(tileRect(index).left() + 12, kTile - 28, kTile - 24, 22); }

int PhotoStrip::tileAt(const QPoint& p) const {
    for (int i = 0; i < count(); ++i)
        if (tileRect(i).contains(p)) return i;
    return -1;
}

void PhotoStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count(); ++i) {
        const auto& photo = options_.photos[i];
        const QRect r = tileRect(i);
        QPainterPath clip;
        clip.addRoundedRect(r, 16, 16);
        p.save();
        p.setClipPath(clip);
        if (images_[i].isNull()) {
            p.fillRect(r, QColor(0xF0, 0xF0, 0xF0));
            p.setPen(QColor(0xBD, 0xBD, 0xBD));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("×"));
        } else {
            const QImage scaled = images_[i].scaled(r.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(r, scaled, QRect((scaled.width() - r.width()) / 2, (scaled.height() - r.height()) / 2, r.width(), r.height()));
        }
        if (photo.status == ProductPhotoStatus::uploading) {
            p.fillRect(r, QColor(0, 0, 0, 120));
        } else if (photo.status == ProductPhotoStatus::failed) {
            p.fillRect(r, QColor(0xFF, 0x4D, 0x4F, 64));
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("!"));
        }
        if (photo.isMain) {
            p.setPen(Qt::NoPen);
            p.setBrush(kFormBlue);
            p.drawEllipse(starRect(i));
            p.setPen(Qt::white);
            p.drawText(starRect(i), Qt::AlignCenter, QStringLiteral("★"));
        }
        if (i == hovered_ && photo.status != ProductPhotoStatus::uploading) {
            p.fillRect(r, QColor(0, 0, 0, 89));
            p.setPen(Qt::white);
            if (!photo.isMain) {
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(starRect(i));
                p.drawText(starRect(i), Qt::AlignCenter, QStringLiteral("☆"));
            }
            p.drawText(replaceRect(i), Qt::AlignCenter, tovix::tr(QStringLiteral("REPLACE")));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFF, 0x4D, 0x4F));
            p.drawRoundedRect(deleteRect(i), 11, 11);
            p.setPen(Qt::white);
            p.drawText(deleteRect(i), Qt::AlignCenter, tovix::tr(QStringLiteral("DELETE")));
        }
        p.restore();
        if (hasFocus() && i == focused_) {
            p.setPen(QPen(kFormBlue, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 16, 16);
        }
    }
}

void PhotoStrip::mouseMoveEvent(QMouseEvent* e) {
    const int at = tileAt(e->position().toPoint());
    if (dragFrom_ >= 0 && (e->position().toPoint() - pressAt_).manhattanLength() > 8) dragging_ = true;
    setCursor(at >= 0 ? Qt::SizeAllCursor : Qt::ArrowCursor);
    if (at != hovered_) {
        hovered_ = at;
        update();
    }
}

void PhotoStrip::mousePressEvent(QMouseEvent* e) {
    const int at = tileAt(e->position().toPoint());
    dragFrom_ = at;
    pressAt_ = e->position().toPoint();
    dragging_ = false;
    if (at >= 0) focused_ = at;
    setFocus(Qt::MouseFocusReason);
}

void PhotoStrip::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const int from = std::exchange(dragFrom_, -1);
    if (from < 0) return;
    if (dragging_) {
        dragging_ = false;
        const int to = std::clamp(pos.x() / (kTile + kGap), 0, count() - 1);
        if (to != from && options_.onReorder) {
            const auto [a, b] = photoReorderIndexes(from, to);
            options_.onReorder(a, b);
        }
        return;
    }
    const auto& photo = options_.photos[from];
    if (photo.status == ProductPhotoStatus::uploading) return;
    if (!photo.isMain && starRect(from).contains(pos) && options_.onMakeMain) {
        options_.onMakeMain(photo.id);
    } else if (replaceRect(from).contains(pos) && options_.onReplace) {
        options_.onReplace(photo.id);
    } else if (deleteRect(from).contains(pos) && options_.onRemove) {
        options_.onRemove(photo.id);
    }
}

void PhotoStrip::leaveEvent(QEvent*) {
    hovered_ = -1;
    update();
}

void PhotoStrip::keyPressEvent(QKeyEvent* e) {
    if (count() == 0) return QWidget::keyPressEvent(e);
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const QString id = options_.photos[focused_].id;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int to = std::clamp(focused_ + (e->key() == Qt::Key_Left ? -1 : 1), 0, count() - 1);
        if (ctrl && to != focused_ && options_.onReorder) {
            const auto [a, b] = photoReorderIndexes(focused_, to);
            options_.onReorder(a, b);
        }
        focused_ = to;
        update();
        return;
    }
    case Qt::Key_Delete:
        if (options_.onRemove) options_.onRemove(id);
        return;
    case Qt::Key_M:
        if (options_.onMakeMain) options_.onMakeMain(id);
        return;
    case Qt::Key_R:
        if (options_.onReplace) options_.onReplace(id);
        return;
    default: QWidget::keyPressEvent(e);
    }
}

ProductPhotoSection::ProductPhotoSection(const ProductPhotosOptions& options, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* label = new QLabel(tovix::tr(QStringLiteral("PHOTO")), this);
    label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: #8C8C8C;"));
    column->addWidget(label);
    const bool hasPhotos = !options.photos.isEmpty();
    if (hasPhotos) {
        strip_ = new PhotoStrip(options, this);
        column->addWidget(strip_);
        auto* guides = new QHBoxLayout;
        for (const QString& key : {QStringLiteral("MAIN_PHOTO"), QStringLiteral("DRAG_TO_REORDER")}) {
            auto* pill = new QLabel(tovix::tr(key), this);
            pill->setAlignment(Qt::AlignCenter);
            pill->setStyleSheet(QStringLiteral("border: 1px dashed #EAEAEA; border-radius: 16px; color: #8C8C8C; padding: 6px;"));
            guides->addWidget(pill, 1);
        }
        column->addLayout(guides);
    }
    dropzone_ = new QPushButton(tovix::tr(QStringLiteral("UPLOAD_PHOTO_DRAG")) + QLatin1Char('\n') + tovix::tr(QStringLiteral("OR_SEPARATOR")) +
                                    QLatin1Char('\n') + tovix::tr(QStringLiteral("CLICK_TO_BROWSE")),
                                this);
    dropzone_->setObjectName(QStringLiteral("productPhotoDropzone"));
    dropzone_->setFixedHeight(hasPhotos ? 120 : 192);
    dropzone_->setStyleSheet(QStringLiteral("#productPhotoDropzone { background: #F7F7F7; border: 2px dashed #EAEAEA; border-radius: 24px;"
                                            " color: #1F78FF; font-weight: 600; }"
                                            "#productPhotoDropzone:focus { border-color: #1F78FF; }"));
    auto pick = options.onPick;
    connect(dropzone_, &QPushButton::clicked, this, [pick] {
        if (pick) pick();
    });
    column->addWidget(dropzone_);
}

}  // namespace tovix::create_product
