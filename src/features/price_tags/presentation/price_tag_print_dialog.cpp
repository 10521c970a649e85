#include "features/price_tags/presentation/price_tag_print_dialog.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/price_tags/data/price_tag_layout.h"
#include "features/price_tags/presentation/price_tag_canvas.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovix::price_tags {

namespace {

QLabel* fieldLabel(const QString& key, QWidget* parent) {
    auto* label = new QLabel(tovix::tr(key), parent);
    label->setObjectName(QStringLiteral("priceTagFieldLabel"));
    label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500; color: #616161;"));
    return label;
}

QLabel* greyText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 16px;"));
    return label;
}

}  // namespace

PriceTagPagerArrow::PriceTagPagerArrow(bool pointsLeft, QWidget* parent) : QAbstractButton(parent), left_(pointsLeft) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // the dialog pages with the arrow keys
}

void PriceTagPagerArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(isEnabled() ? QColor(0x1F, 0x78, 0xFF) : QColor(0xBD, 0xBD, 0xBD), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double cx = width() / 2.0;
    const double cy = height() / 2.0;
    const double d = left_ ? 3 : -3;
    p.drawPolyline(QPolygonF{QPointF(cx + d, cy - 7), QPointF(cx - d, cy), QPointF(cx + d, cy + 7)});
}

PriceTagPrintDialog::PriceTagPrintDialog(PriceTagPrintBloc::Deps deps, QList<PriceTagProductEntity> products, QString shopId, QWidget* parent)
    : QWidget(parent), bloc_(std::make_unique<PriceTagPrintBloc>(std::move(deps), std::move(products), std::move(shopId))) {
    setObjectName(QStringLiteral("priceTagPrintDialog"));
    setFixedSize(784, 544);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* back = new CircularButton(AppIcons::chevronLeft(), this);
    back->setObjectName(QStringLiteral("priceTagBack"));
    back->setFixedSize(48, 48);
    back_ = back;
    auto* title = new QLabel(tovix::tr(QStringLiteral("PRICE_TAG_PRINT_TITLE")), this);
    title->setObjectName(QStringLiteral("priceTagTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700;"));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    test_ = new CustomButton(tovix::tr(QStringLiteral("PRICE_TAG_TEST_PRINT")), QColor(0xF2, 0xF4, 0xF7), QColor(0x21, 0x21, 0x21), this);
    test_->setObjectName(QStringLiteral("priceTagTestPrint"));
    test_->setSpinnerColor(QColor(0x1F, 0x78, 0xFF));
    printAll_ = new CustomButton(tovix::tr(QStringLiteral("PRICE_TAG_PRINT_ALL")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    printAll_->setObjectName(QStringLiteral("priceTagPrintAll"));
    for (auto* b : {test_, printAll_}) b->setFixedSize(184, 48);
    header->addWidget(back_);
    header->addWidget(title, 1);
    header->addWidget(test_);
    header->addWidget(printAll_);
    column->addLayout(header);
    column->addWidget(new SettingsDivider(this));

    auto* body = new QHBoxLayout;
    body->setSpacing(24);
    auto* scroll = new QScrollArea(this);
    // Room for a template's whole name beside the box's arrow (a shelf label's name with its size
    // and turn runs to some 27 letters); the preview keeps the width of the widest label it draws.
    scroll->setFixedWidth(360);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* side = new QWidget(scroll);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 8, 0);
    sideColumn->setSpacing(8);
    sideColumn->addWidget(fieldLabel(QStringLiteral("PRICE_TAG_TEMPLATE"), side));
    templateBox_ = new QStackedWidget(side);
    templateNotice_ = new QLabel(templateBox_);
    templateNotice_->setObjectName(QStringLiteral("priceTagTemplateNotice"));
    templateNotice_->setWordWrap(true);
    templateNotice_->setFixedHeight(56);
    templateNotice_->setStyleSheet(QStringLiteral("background: #F5F5F5; border-radius: 12px; padding: 0 12px; color: #757575;"));
    SearchOption::Options templateOptions;
    templateOptions.hint = tovix::tr(QStringLiteral("PRICE_TAG_TEMPLATE_HINT"));
    template_ = new SearchOption(templateOptions, templateBox_);
    template_->setObjectName(QStringLiteral("priceTagTemplate"));
    templateBox_->addWidget(templateNotice_);
    templateBox_->addWidget(template_);
    templateBox_->setFixedHeight(56);
    sideColumn->addWidget(templateBox_);
    sideColumn->addSpacing(8);
    sideColumn->addWidget(fieldLabel(QStringLiteral("PRICE_TAG_QUANTITY"), side));
    quantity_ = new MultiOptionSwitch(QStringList{tovix::tr(QStringLiteral("PRICE_TAG_MANUAL_INPUT")), tovix::tr(QStringLiteral("PRICE_TAG_BY_LEFTOVERS"))},
                                      1, side);
    quantity_->setObjectName(QStringLiteral("priceTagQuantity"));
    quantity_->setHeight(56);
    sideColumn->addWidget(quantity_);
    count_ = new CustomTextField(side);
    count_->setObjectName(QStringLiteral("priceTagCount"));
    count_->setHint(tovix::tr(QStringLiteral("PRICE_TAG_QUANTITY_HINT")));
    count_->input()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), count_->input()));
    count_->input()->setInputMethodHints(Qt::ImhDigitsOnly);
    sideColumn->addWidget(count_);
    sideColumn->addStretch();
    scroll->setWidget(side);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    side->setAutoFillBackground(false);
    body->addWidget(scroll);

    auto* previewColumn = new QVBoxLayout;
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("priceTagPreviewCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#priceTagPreviewCard { background: #F5F5F5; border-radius: 16px; }"));
    card->setFixedHeight(286);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    previewStack_ = new QStackedWidget(card);
    auto* spinnerBox = new QWidget(previewStack_);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinner_ = new AppLoadingIndicator(24, QColor(0x1F, 0x78, 0xFF), spinnerBox);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    previewText_ = greyText(previewStack_);
    previewText_->setObjectName(QStringLiteral("priceTagPreviewText"));
    canvas_ = new PriceTagCanvas(bloc_->images(), previewStack_);
    previewStack_->addWidget(spinnerBox);
    previewStack_->addWidget(previewText_);
    previewStack_->addWidget(canvas_);
    cardLayout->addWidget(previewStack_);
    previewColumn->addWidget(card);
    auto* pagerRow = new QHBoxLayout;
    pagerRow->addStretch();
    left_ = new PriceTagPagerArrow(true, this);
    left_->setObjectName(QStringLiteral("priceTagPagerLeft"));
    pager_ = new QLabel(this);
    pager_->setObjectName(QStringLiteral("priceTagPager"));
    pager_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
    right_ = new PriceTagPagerArrow(false, this);
    right_->setObjectName(QStringLiteral("priceTagPagerRight"));
    pagerRow->addWidget(left_);
    pagerRow->addWidget(pager_);
    pagerRow->addWidget(right_);
    pagerRow->addStretch();
    previewColumn->addLayout(pagerRow);
    labelCount_ = new QLabel(this);
    labelCount_->setObjectName(QStringLiteral("priceTagLabelCount"));
    labelCount_->setAlignment(Qt::AlignCenter);
    labelCount_->setWordWrap(true);
    labelCount_->setStyleSheet(QStringLiteral("font-size: 14px; color: #616161;"));
    previewColumn->addWidget(labelCount_);
    previewColumn->addStretch();
    body->addLayout(previewColumn, 1);
    column->addLayout(body, 1);

    connect(back, &QAbstractButton::clicked, this, [this] { requestClose(); });
    connect(test_, &CustomButton::clicked, this, [this] { bloc_->testPrintRequested(); });
    connect(printAll_, &CustomButton::clicked, this, [this] { bloc_->printAllRequested(); });
    connect(template_, &SearchOption::selected, this, [this](const Option& o) {
        if (o.key) bloc_->templateSelected(*o.key);
    });
    connect(quantity_, &MultiOptionSwitch::changed, this, [this](int index) {
        bloc_->quantityModeChanged(index == 0 ? PriceTagQuantityMode::manual : PriceTagQuantityMode::leftover);
    });
    connect(count_, &CustomTextField::changed, this, [this](const QString& text) { bloc_->manualCountChanged(text); });
    connect(left_, &QAbstractButton::clicked, this, [this] { bloc_->previewIndexChanged(bloc_->state().previewIndex - 1); });
    connect(right_, &QAbstractButton::clicked, this, [this] { bloc_->previewIndexChanged(bloc_->state().previewIndex + 1); });
    listening_ = bloc_->listen([this](const PriceTagPrintState& s) {
        render(s);
        react(s);
    });
    render(bloc_->state());
    bloc_->started();
}

PriceTagPrintDialog::~PriceTagPrintDialog() {
    listening_.cancel();
    bloc_->close();
}

PriceTagPrintDialog* PriceTagPrintDialog::open(QWidget* context, PriceTagPrintBloc::Deps deps, QList<PriceTagProductEntity> products,
                                               QString shopId) {
    auto* dialog = new PriceTagPrintDialog(std::move(deps), std::move(products), std::move(shopId));
    auto* route = openDialog(context, dialog);
    QPointer<ModalRoute> shown(route);
    connect(dialog, &PriceTagPrintDialog::closeRequested, dialog, [shown] {
        if (shown) shown->close();
    });
    dialog->setFocus();
    return dialog;
}

void PriceTagPrintDialog::requestClose() {
    // Only while this dialog is the top one.
    auto* route = ModalRoute::of(this);
    const auto routes = window() ? window()->findChildren<ModalRoute*>() : QList<ModalRoute*>{};
    if (!route || routes.isEmpty() || routes.back() == route) Q_EMIT closeRequested();
}

void PriceTagPrintDialog::render(const PriceTagPrintState& s) {
    const bool printable = s.canPrint();
    test_->setDisabledLook(!printable && !(s.isPrinting && s.isTestPrinting));
    printAll_->setDisabledLook(!printable && !(s.isPrinting && !s.isTestPrinting));
    test_->setLoading(s.isPrinting && s.isTestPrinting);
    printAll_->setLoading(s.isPrinting && !s.isTestPrinting);

    if (!last_ || last_->templates != s.templates || last_->tag != s.tag || last_->loadFailed != s.loadFailed) {
        if (s.templates.isEmpty()) {
            templateNotice_->setText(tovix::tr(s.loadFailed ? QStringLiteral("PRICE_TAG_TEMPLATE_LOAD_FAILED") : QStringLiteral("PRICE_TAG_NO_TEMPLATES")));
            templateBox_->setCurrentWidget(templateNotice_);
        } else {
            QList<Option> options;
            std::optional<Option> chosen;
            for (const auto& t : s.templates) {
                Option o{t.id, t.name, std::nullopt};
                if (s.tag && s.tag->id == t.id) chosen = o;
                options.push_back(o);
            }
            template_->setOptions(options, chosen);
            templateBox_->setCurrentWidget(template_);
        }
    }
    const int modeIndex = s.quantityMode == PriceTagQuantityMode::manual ? 0 : 1;
    if (quantity_->selectedIndex() != modeIndex) quantity_->setSelectedIndex(modeIndex);
    count_->setVisible(s.quantityMode == PriceTagQuantityMode::manual);

    const auto& products = bloc_->products();
    const bool hasProduct = s.previewIndex >= 0 && s.previewIndex < products.size();
    if (s.isLoadingTemplates || s.isLoadingTemplate) {
        previewStack_->setCurrentIndex(0);
    } else if (!s.tag) {
        previewText_->setText(tovix::tr(QStringLiteral("PRICE_TAG_TEMPLATE_HINT")));
        previewStack_->setCurrentWidget(previewText_);
    } else if (hasProduct && s.tag->hasUsableSize()) {
        if (!last_ || last_->tag != s.tag || last_->previewIndex != s.previewIndex || previewStack_->currentWidget() != canvas_) {
            canvas_->setContent(*s.tag, products[s.previewIndex], bloc_->shopId(), bloc_->currency());
        }
        previewStack_->setCurrentWidget(canvas_);
    } else {
        previewText_->setText(tovix::tr(QStringLiteral("PRICE_TAG_PREVIEW_EMPTY")));
        previewStack_->setCurrentWidget(previewText_);
    }
    pager_->setText(Translator::instance().tr(QStringLiteral("PRICE_TAG_PAGER"), {},
                                              {{QStringLiteral("current"), QString::number(s.previewIndex + 1)},
                                               {QStringLiteral("total"), QString::number(products.size())}}));
    // The count asked for, even past the limit: there it says that "print all" refuses it.
    const qint64 labels = bloc_->labelsToPrint(s);
    const bool overLimit = labels > PriceTagPrintBloc::kMaxLabels;
    labelCount_->setText(overLimit ? Translator::instance().tr(QStringLiteral("PRICE_TAG_LABELS_OVER_LIMIT"), {},
                                                               {{QStringLiteral("count"), QString::number(labels)},
                                                                {QStringLiteral("limit"), QString::number(PriceTagPrintBloc::kMaxLabels)}})
                                   : Translator::instance().tr(QStringLiteral("PRICE_TAG_LABELS_TO_PRINT"), {}, {{QStringLiteral("count"), QString::number(labels)}}));
    const QString look = overLimit ? QStringLiteral("font-size: 14px; color: #EB5757;") : QStringLiteral("font-size: 14px; color: #616161;");
    if (labelCount_->styleSheet() != look) labelCount_->setStyleSheet(look);
    left_->setEnabled(s.previewIndex > 0);
    right_->setEnabled(s.previewIndex < products.size() - 1);
    last_ = s;
}

void PriceTagPrintDialog::react(const PriceTagPrintState& s) {
    if (s.errorTick != reactedErrorTick_) {
        reactedErrorTick_ = s.errorTick;
        if (s.errorMessage && !s.errorMessage->isEmpty()) {
            shownErrors_.push_back(*s.errorMessage);
            AppFlashBar::show(this, *s.errorMessage, FlashBarType::error);
        }
    }
    if (s.printedTick > 0 && s.printedTick != reactedPrintedTick_) {
        reactedPrintedTick_ = s.printedTick;
        // Over the window: the dialog goes at once.
        AppFlashBar::show(this, Translator::instance().tr(QStringLiteral("PRICE_TAG_PRINTED"), {}, {{QStringLiteral("count"), QString::number(s.printedLabels)}}),
                          FlashBarType::success);
    }
    if (s.printedTick > 0) requestClose();
}

void PriceTagPrintDialog::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool typing = count_->input()->hasFocus();
    const auto s = bloc_->state();
    if (ctrl && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (s.canPrint()) bloc_->printAllRequested();
        return;
    }
    if (ctrl && event->key() == Qt::Key_T) {
        if (s.canPrint()) bloc_->testPrintRequested();
        return;
    }
    if (ctrl && event->key() == Qt::Key_M) {
        bloc_->quantityModeChanged(s.quantityMode == PriceTagQuantityMode::manual ? PriceTagQuantityMode::leftover : PriceTagQuantityMode::manual);
        return;
    }
    if (!typing && event->key() == Qt::Key_Left) {
        bloc_->previewIndexChanged(s.previewIndex - 1);
        return;
    }
    if (!typing && event->key() == Qt::Key_Right) {
        bloc_->previewIndexChanged(s.previewIndex + 1);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tovix::price_tags
