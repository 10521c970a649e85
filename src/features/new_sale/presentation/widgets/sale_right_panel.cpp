#include "features/new_sale/presentation/widgets/sale_right_panel.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_palettes.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/new_sale/presentation/widgets/discount_sheet.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/sale_widget_kit.h"
#include "features/payment/presentation/short_cut_container_widget.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovix::new_sale {

using namespace sale;

// --- PromoCodes ---

PromoCodes::PromoCodes(QWidget* parent) : QWidget(parent) {
    layout_ = new FlowLayout(8, 8, this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

void PromoCodes::setCodes(const QStringList& codes) {
    if (codes == codes_ && layout_->count() == codes.size()) return;
    codes_ = codes;
    while (auto* item = layout_->takeAt(0)) {
        if (auto* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (int i = 0; i < codes.size(); ++i) {
        const QString code = codes.at(i);
        auto* chip = new QWidget(this);
        chip->setObjectName(QStringLiteral("promo_code_chip"));
        chip->setAttribute(Qt::WA_StyledBackground);
        const QGradientStops stops = AppGradients::promoCodeGradient(i).stops();
        chip->setStyleSheet(QStringLiteral("#promo_code_chip{border-radius:12px;background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,stop:1 %2);}")
                                .arg(stops.first().second.name(), stops.last().second.name()));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 6, 6, 6);
        row->setSpacing(6);
        auto* label = new QLabel(code, chip);
        label->setStyleSheet(QStringLiteral("color:white;font-size:14px;font-weight:600;background:transparent;"));
        row->addWidget(label);
        auto* icon = new QLabel();
        icon->setPixmap(AppIcons::close(QColor(Qt::white), 14).pixmap());
        auto* del = new WidgetButton(icon, chip);
        del->setObjectName(QStringLiteral("promo_code_delete"));
        del->setFill(Qt::transparent);
        del->setPadding(2);
        del->setFocusPolicy(Qt::NoFocus);
        connect(del, &QAbstractButton::clicked, this, [this, code] { Q_EMIT deleteRequested(code); });
        row->addWidget(del);
        layout_->addWidget(chip);
    }
}

// --- AddNoteWidget ---

AddNoteWidget::AddNoteWidget(std::function<void(const QString&)> analytics, QWidget* parent)
    : QWidget(parent), analytics_(std::move(analytics)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* addContent = new QWidget();
    auto* addRow = new QHBoxLayout(addContent);
    addRow->setContentsMargins(0, 0, 0, 0);
    addRow->setSpacing(8);
    addRow->addStretch(1);
    auto* plus = new QLabel(addContent);
    plus->setPixmap(AppIcons::plus(QColor(0x1F, 0x78, 0xFF), 20).pixmap());
    addRow->addWidget(plus);
    auto* addText = new QLabel(tovix::tr(QStringLiteral("NEW_SALE_ADD_NOTE")), addContent);
    addText->setStyleSheet(QStringLiteral("color:#1F78FF;font-size:16px;"));
    addRow->addWidget(addText);
    addRow->addStretch(1);
    auto* add = new WidgetButton(addContent, this);
    add->setObjectName(QStringLiteral("note_add"));
    add->setFixedHeight(56);
    add->setFocusPolicy(Qt::NoFocus);
    add_ = add;
    column->addWidget(add_);

    body_ = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(8);
    auto* title = new QHBoxLayout();
    title->addWidget(sectionTitle(tovix::tr(QStringLiteral("NEW_SALE_NOTE")), body_));
    title->addStretch(1);
    delete_ = new AppTextButton(tovix::tr(QStringLiteral("DELETE")), QColor(0xEB, 0x57, 0x57), body_);
    delete_->setObjectName(QStringLiteral("note_delete"));
    delete_->setFocusPolicy(Qt::NoFocus);
    title->addWidget(delete_);
    bodyLayout->addLayout(title);
    field_ = new QPlainTextEdit(body_);
    field_->setObjectName(QStringLiteral("note_field"));
    field_->setPlaceholderText(tovix::tr(QStringLiteral("NEW_SALE_ENTER_NOTE_HINT")));
    field_->setTabChangesFocus(true);
    field_->setFixedHeight(QFontMetrics(field_->font()).lineSpacing() * 3 + 24);
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:#F5F5F5;border:1px solid #F5F5F5;border-radius:16px;padding:8px 12px;}"
                                         "QPlainTextEdit:focus{border-color:#1F78FF;}"));
    bodyLayout->addWidget(field_);
    column->addWidget(body_);
    body_->hide();
    followFocusForHotkeys(field_, false);
    field_->installEventFilter(this);

    connect(add, &QAbstractButton::clicked, this, [this] { setOpen(true); });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (analytics_) analytics_(QStringLiteral("new_sale_remove_note"));
        setOpen(false);
    });
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        if (open_) Q_EMIT changed(field_->toPlainText());
    });
}

void AddNoteWidget::setOpen(bool open) {
    if (open_ == open) return;
    if (!open) {
        // Closing sends nothing: the order keeps the last text sent.
        handKeysBack();
        open_ = false;
        field_->clear();
    }
    open_ = open;
    add_->setVisible(!open_);
    body_->setVisible(open_);
    if (open_) field_->setFocus(Qt::OtherFocusReason);
}

void AddNoteWidget::showOrderComment(const QString& comment) {
    if (comment.isEmpty()) {
        setOpen(false);
        return;
    }
    open_ = false;
    field_->setPlainText(comment);
    open_ = true;
    add_->hide();
    body_->show();
}

// A field hidden while it has the keys passes them on down the window's focus chain, to whatever
// field comes next: the page takes them instead.
void AddNoteWidget::handKeysBack() {
    if (field_->hasFocus()) SaleScreenFocus::instance().requestMainFocus();
}

bool AddNoteWidget::eventFilter(QObject* watched, QEvent* event) {
    // Escape leaves the note for the page's keys; the text stays as typed.
    if (watched == field_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        handKeysBack();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- SaleRightPanel ---

SaleRightPanel::SaleRightPanel(SaleBloc& bloc, SalePanelServices services, QWidget* parent)
    : QWidget(parent), bloc_(&bloc), services_(std::move(services)) {
    setObjectName(QStringLiteral("sale_right_panel"));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 48, 32, 0);
    column->setSpacing(0);

    // Customer.
    CustomerSection::Options customerOptions;
    customerOptions.customers = services_.customerSearch;
    customerOptions.registration = services_.createCustomer;
    customerOptions.currency = services_.currency;
    customerOptions.searchName = QStringLiteral("sale_customer_search");
    customer_ = new CustomerSection(std::move(customerOptions), content);
    connect(customer_, &CustomerSection::registered, this, [this] { services_.analytics(QStringLiteral("new_sale_create_assign_client")); });
    connect(customer_, &CustomerSection::selected, this, [this](const CustomerEntity& c) {
        services_.analytics(QStringLiteral("new_sale_assign_client"));
        if (refuseIfParked()) return;
        // Picked with the keys: once the search makes way for the customer's line the keys go
        // back to the sale, not to the next field that the going search hands its focus to.
        const QWidget* keys = widgetWithTheKeys();
        handBackOnChoice_ = keys && customer_->isAncestorOf(keys);
        onCustomerSelect(c);
    });
    connect(customer_, &CustomerSection::removeRequested, this, [this] {
        services_.analytics(QStringLiteral("new_sale_remove_client"));
        if (refuseIfParked()) return;
        if (bloc_) bloc_->add(RemoveCustomerEvent{});
    });
    connect(customer_, &CustomerSection::searchShown, this, [this](CustomerSearch* search) {
        // The search goes away once a customer is chosen, often while it holds the focus, and
        // then says nothing more: its going hands the hotkeys and the focus back as losing the
        // focus would.
        auto focused = std::make_shared<bool>(false);
        connect(search, &CustomerSearch::focusChanged, this, [focused](bool now) {
            *focused = now;
            if (now) {
                SaleScreenFocus::instance().setHotkeysEnabled(false);
            } else {
                SaleScreenFocus::instance().releaseField(true);
            }
        });
        connect(search, &QObject::destroyed, this, [this, focused] {
            if (*focused) SaleScreenFocus::instance().releaseField(true);
            if (!handBackOnChoice_) return;
            handBackOnChoice_ = false;
            QMetaObject::invokeMethod(
                this, [] { SaleScreenFocus::instance().requestMainFocus(); }, Qt::QueuedConnection);
        });
        search->field()->input()->installEventFilter(this);
        search->overlay()->list()->installEventFilter(this);
        markAsTypingField(search->field()->input());
        markAsTypingField(search->overlay()->list());
    });
    column->addWidget(customer_);

    // Receipt discount.
    discountGap_ = new QWidget(content);
    discountGap_->setFixedHeight(32);
    column->addWidget(discountGap_);
    discountSection_ = new QWidget(content);
    discountSection_->setObjectName(QStringLiteral("receipt_discount_section"));
    auto* discountLayout = new QVBoxLayout(discountSection_);
    discountLayout->setContentsMargins(0, 0, 0, 0);
    discountLayout->setSpacing(16);
    auto* discountTitle = new QHBoxLayout();
    discountTitle->setSpacing(8);
    discountTitle->addWidget(sectionTitle(tovix::tr(QStringLiteral("RECEIPT_DISCOUNT")), discountSection_));
    discountTitle->addWidget(new payment::ShortCutContainerWidget(QStringLiteral("K"), std::nullopt, std::nullopt, discountSection_));
    discountTitle->addStretch(1);
    discountLayout->addLayout(discountTitle);
    promo_ = new PromoCodes(discountSection_);
    discountLayout->addWidget(promo_);
    connect(promo_, &PromoCodes::deleteRequested, this, [this](const QString& code) {
        if (refuseIfParked()) return;
        if (bloc_) bloc_->add(DeletePromoCodeEvent{code});
    });
    column->addWidget(discountSection_);

    // Note.
    column->addSpacing(32);
    note_ = new AddNoteWidget([this](const QString& name) { services_.analytics(name); }, content);
    connect(note_, &AddNoteWidget::changed, this, [this](const QString& text) {
        services_.analytics(QStringLiteral("new_sale_add_note"));
        if (bloc_) bloc_->add(SetCommentEvent{text});
    });
    column->addWidget(note_);
    // The billing block sits below this panel in the page's column, not over it, so the panel
    // keeps no room of its own for it.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    stateSub_ = bloc.listen([this](const SaleState& s) { render(s); });
    keys_ = connect(&SaleScreenFocus::instance(), &SaleScreenFocus::keyPressed, this, [this](int key, const QString&) { onKey(key); });
    render(bloc.state());
}

SaleRightPanel::~SaleRightPanel() {
    detachChildren(this);
    stateSub_ = {};
    disconnect(keys_);
}

bool SaleRightPanel::refuseIfParked() {
    if (!bloc_ || !bloc_->state().isOrderPostpone) return false;
    if (services_.showEditDisabledPostpone) services_.showEditDisabledPostpone(this);
    return true;
}

void SaleRightPanel::onCustomerSelect(const CustomerEntity& customer) {
    if (!bloc_) return;
    bloc_->add(SetCustomerEvent{customer, false, {}, {}, {}});
    const QString id = customer.id.value_or(QString());
    bloc_->add(GetCustomerEvent{id});
    bloc_->add(GetCustomerDebtEvent{id});
    // The customer search goes with the choice, and the cashier scans the next product.
    SaleScreenFocus::instance().focusProductSearch();
}

void SaleRightPanel::render(const SaleState& state) {
    customer_->setShopId(state.user.currentShopId.value_or(QString()));
    // Removal, and typing in the search, are for a sale; a return keeps its customer.
    customer_->setCustomer(state.customer, state.returnItems.isEmpty());
    // The next sale does not inherit a name typed for the last one.
    if (shownOrder_ && *shownOrder_ != state.order.orderId) {
        customer_->clearSearch();
        // The note is the order's: it goes with a paid, parked or cleared sale.
        note_->showOrderComment(state.order.comment.value_or(QString()));
    }
    shownOrder_ = state.order.orderId;
    renderDiscount(state);
    if (state.deletePromoCodeStatus == SubmissionStatus::failure && bloc_) {
        AppFlashBar::show(window(), state.errorMessage, FlashBarType::error);
        ChangeStatusEvent reset;
        reset.deletePromoCodeStatus = SubmissionStatus::initial;
        bloc_->add(reset);
    }
}

void SaleRightPanel::renderDiscount(const SaleState& state) {
    const bool shown = isActive(state.permissions, QStringLiteral("manual-discount"));
    discountSection_->setVisible(shown);
    discountGap_->setVisible(shown);
    if (!shown) return;
    const QStringList codes = state.order.promoCodes.value_or(QList<QString>());
    promo_->setCodes(codes);
    promo_->setVisible(!codes.isEmpty());
    DiscountControls::Params p;
    p.presets = discountPresets(state);
    p.appliedValue = state.hasTotalDiscount ? state.totalDiscount.toDouble() : state.order.discountValue.value_or(0).toDouble();
    p.upperBound = bloc_ ? bloc_->discountBaseSum() : 0;
    p.toggleBound = p.upperBound;
    p.currencyLabel = services_.currency;
    p.initialUnit = state.discountUnit;
    p.arrowKeysSwitchUnit = true;
    p.receiptMode = true;
    p.hasAppliedValue = !state.totalDiscountType.isEmpty();
    p.syncToken = state.totalDiscountSyncToken;
    p.sendAnalytics = services_.sendAnalytics;
    if (!discount_) {
        discount_ = new DiscountControls(std::move(p), discountSection_);
        discount_->setObjectName(QStringLiteral("receipt_discount_controls"));
        connect(discount_, &DiscountControls::changed, this,
                [this](const QString& unit, double value, bool userEntered) { applyReceiptDiscount(unit, value, userEntered); });
        followFocusForHotkeys(discount_->field());
        discountSection_->layout()->addWidget(discount_);
    } else {
        discount_->setParams(std::move(p));
    }
}

QCoro::Task<void> SaleRightPanel::applyReceiptDiscount(QString unit, double value, bool userEntered) {
    services_.analytics(QStringLiteral("new_sale_apply_discount"));
    if (refuseIfParked() || !bloc_) co_return;
    bloc_->add(SetTotalDiscountEvent{unit, value, userEntered, ChequeDiscountTrigger::manual});
    if (auto storage = services_.storage) {
        auto writing = storage->setDiscountUnit(unit);
        co_await std::move(writing);
    }
}

// Escape leaves the customer search for the sale's keys; F1 types nothing, so it pays in cash
// from the search as it does from anywhere else on the page.
bool SaleRightPanel::eventFilter(QObject* watched, QEvent* event) {
    CustomerSearch* search = customer_ ? customer_->search() : nullptr;
    if (event->type() != QEvent::KeyPress || !search || (watched != search->field()->input() && watched != search->overlay()->list()))
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Escape && key != Qt::Key_F1) return QWidget::eventFilter(watched, event);
    search->overlay()->close();
    // What was typed and not chosen goes with Escape: the field is left as it was before J.
    if (key == Qt::Key_Escape) search->clear();
    SaleScreenFocus::instance().takeKeysFrom(search);
    if (key == Qt::Key_F1) SaleScreenFocus::instance().post(Qt::Key_F1, QString());
    return true;
}

void SaleRightPanel::onKey(int key) {
    if (!SaleScreenFocus::instance().hotkeysEnabled() || !isVisible()) return;
    if (key == Qt::Key_J && customer_->search()) {
        customer_->search()->requestFocus();
    } else if (key == Qt::Key_K && discount_ && discountSection_->isVisible()) {
        discount_->field()->setFocus(Qt::ShortcutFocusReason);
    }
}

}  // namespace tovix::new_sale
