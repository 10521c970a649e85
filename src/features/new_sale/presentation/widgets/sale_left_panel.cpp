/*
 * Draws the left side of the sale screen from the bloc's state and turns the cashier's input into
 * bloc events. Data runs in a circle: a listener calls render(), which passes the state to the
 * search bar, header, seller chips and both carts, and their signals end in events or service
 * calls instead of changing the cart directly. Flows that wait for a sheet are coroutines that
 * hold a guarded pointer to the panel, since it can be destroyed meanwhile. Both carts are kept by
 * a CartLineList, which reuses line widgets by key between renders.
 */
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/marking_code_dialogs.h"
#include "core/shared_ui/motion.h"

#include "core/localization/translator.h"
#include "core/shared_ui/parts/fitted_label.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_palettes.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/new_sale/presentation/widgets/discount_sheet.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/sale_widget_kit.h"
#include "features/new_sale/presentation/widgets/seller_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <limits>

namespace tovix::new_sale {

using namespace sale;

namespace {

// Lets a product's duplicate line sit in the same list as its main line: key "42" gives the lines
// "dup:42" and "42". renderLines() adds the prefix and the wiring in the constructor tests for it.
const QString kDuplicatePrefix = QStringLiteral("dup:");

// First name, a space and the initial of the last name with a dot, as in "Ann B."; without a last
// name the label ends in the space.
QString sellerLabel(const UserEntity& u) {
    QString label = u.firstName.value_or(QString()) + QStringLiteral(" ");
    const QString last = u.lastName.value_or(QString());
    if (!last.isEmpty()) label += last.left(1) + QStringLiteral(".");
    return label;
}

// Finds the colour index of a seller's chip, so that a cart line and the chip share a colour. The
// first match wins, and a line with no matching chip gets index 0.
qint64 colorIndexOf(const QList<SellerChip>& sellers, const std::optional<QString>& sellerId) {
    for (const auto& chip : sellers) {
        if (chip.seller.id == sellerId) return chip.colorIndex;
    }
    return 0;
}

// The all-sellers and add chips, in the seller tiles' shape: blue while selected.
WidgetButton* chip(const QString& text, bool selected, QWidget* parent) {
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new QLabel(text, content);
    label->setStyleSheet(QStringLiteral("font-size:14px;color:%1;").arg(selected ? QStringLiteral("white") : QStringLiteral("#6F6F6F")));
    row->addWidget(label);
    auto* b = new WidgetButton(content, parent);
    b->setPadding(16, 0, 16, 0);
    b->setFixedHeight(SellerTile::kHeight);
    b->setRadius(SellerTile::kRadius);
    b->setFill(selected ? QColor(0x1F, 0x78, 0xFF) : QColor(0xF5, 0xF5, 0xF5));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// --- CartLineList ---

CartLineList::CartLineList(QVBoxLayout* layout, int firstIndex, std::function<void(QWidget*)> refuseParked, Wire wire, QObject* parent)
    : QObject(parent), layout_(layout), firstIndex_(firstIndex), refuseParked_(std::move(refuseParked)), wire_(std::move(wire)) {}

// Brings the line widgets in step with `views`: lines whose key is gone are removed, known keys
// keep their widget and get the new view, and new keys get a widget. Reuse keeps a line's signal
// connections alive between renders. Keys have to be unique within `views`, since lines_ holds one
// widget for each.
void CartLineList::show(const QList<std::pair<QString, CartItemProduct::View>>& views) {
    QStringList order;
    order.reserve(views.size());
    for (const auto& [key, view] : views) order << key;
    // Lines that left the cart.
    for (const auto& key : std::as_const(order_)) {
        if (!order.contains(key)) {
            if (auto* line = lines_.take(key)) {
                // Out of the layout now, so that the positions of the others are right at once.
                layout_->removeWidget(line);
                line->hide();
                line->deleteLater();
            }
        }
    }
    // Compares the surviving lines in the old and the new order. Old [A, B] and new [C, A, B] give
    // [A, B] twice, so A and B stay put and only C is inserted. New [B, A] gives [A, B] against
    // [B, A], and the loop below places each line again.
    const bool sameOrder = [&] {
        QStringList kept;
        for (const auto& k : std::as_const(order_)) {
            if (order.contains(k)) kept << k;
        }
        QStringList existing;
        for (const auto& k : order) {
            if (lines_.contains(k)) existing << k;
        }
        return kept == existing;
    }();
    for (int i = 0; i < views.size(); ++i) {
        const auto& [key, view] = views.at(i);
        auto* line = lines_.value(key);
        if (!line) {
            line = new CartItemProduct(view, refuseParked_);
            // Wired once, when the widget is made, and not on each show(), or one signal would be
            // handled several times over.
            wire_(line, key);
            lines_.insert(key, line);
            // The layout's parent widget adopts the line here, so setVisible() has to come after
            // it: a widget still without a parent would appear as a window of its own.
            layout_->insertWidget(firstIndex_ + i, line);
            line->setVisible(view.visible);
        } else {
            line->setView(view);
            if (!sameOrder) {
                // Going from front to back, the positions before i are already right, so inserting
                // at firstIndex_ + i puts the line in its final place.
                layout_->removeWidget(line);
                layout_->insertWidget(firstIndex_ + i, line);
            }
        }
    }
    order_ = order;
}

// --- SaleLeftPanel ---

SaleLeftPanel::SaleLeftPanel(SaleBloc& bloc, SalePanelServices services, QWidget* parent)
    : QWidget(parent), bloc_(&bloc), services_(std::move(services)) {
    setObjectName(QStringLiteral("sale_left_panel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 48, 32, 48);
    outer->setSpacing(0);
    searchBar_ = new SaleSearchBar(services_, this);
    outer->addWidget(searchBar_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sale_cart_scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The lines take the column's width; a wide price block never scrolls the cart sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll_);
    column->setObjectName(QStringLiteral("sale_cart_column"));
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    // The return cart.
    returnGap_ = new QWidget(column);
    returnGap_->setFixedHeight(32);
    columnLayout->addWidget(returnGap_);
    returnCart_ = new QWidget(column);
    auto* returnLayout = new QVBoxLayout(returnCart_);
    returnLayout->setContentsMargins(0, 0, 0, 0);
    returnLayout->setSpacing(8);
    returnLayout->addWidget(sectionTitle(tovix::tr(QStringLiteral("NEW_SALE_RETURN_EXCHANGE_ITEMS_TITLE")), returnCart_));
    columnLayout->addWidget(returnCart_);
    // The first index is 1 because the section title holds position 0 of this layout; the sale
    // list further down has its layout to itself and starts at 0.
    returnLines_ = new CartLineList(
        returnLayout, 1, [this](QWidget* w) { refuseParked(w); },
        [this](CartItemProduct* line, const QString& key) {
            connect(line, &CartItemProduct::quantityChanged, this, [this, key](double v) { onReturnQuantity(key, v); });
            connect(line, &CartItemProduct::deleteRequested, this, [this, key] { onReturnDelete(key); });
        },
        this);
    auto* gap = new QWidget(column);
    gap->setFixedHeight(32);
    columnLayout->addWidget(gap);

    // The sale cart: header.
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(sectionTitle(tovix::tr(QStringLiteral("NEW_SALE_CART")), column));
    countPill_ = new QWidget(column);
    countPill_->setObjectName(QStringLiteral("sale_cart_count_pill"));
    countPill_->setAttribute(Qt::WA_StyledBackground);
    countPill_->setFixedHeight(28);
    auto* pill = new QHBoxLayout(countPill_);
    pill->setContentsMargins(12, 0, 6, 0);
    pill->setSpacing(4);
    count_ = new QLabel(countPill_);
    count_->setObjectName(QStringLiteral("sale_cart_count"));
    pill->addWidget(count_);
    auto* trashIcon = new QLabel();
    trashIcon->setPixmap(AppIcons::trash(QColor(Qt::white), 18).pixmap());
    auto* clear = new WidgetButton(trashIcon, countPill_);
    clear->setObjectName(QStringLiteral("sale_cart_clear"));
    clear->setFill(Qt::transparent);
    clear->setHoverColor(QColor(0xEB, 0x57, 0x57));
    clear->setRadius(10);
    clear->setPadding(4);
    clear->setFocusPolicy(Qt::NoFocus);
    clear_ = clear;
    pill->addWidget(clear_);
    header->addWidget(countPill_);
    auto* wholesaleRow = new QWidget(column);
    auto* wr = new QHBoxLayout(wholesaleRow);
    wr->setContentsMargins(0, 0, 0, 0);
    auto* wholesaleText = new WidgetButton(new QLabel(tovix::tr(QStringLiteral("NEW_SALE_WHOLESALE_PRICES"))), wholesaleRow);
    wholesaleText->setObjectName(QStringLiteral("sale_wholesale_row"));
    wholesaleText->setFill(Qt::transparent);
    wholesaleText->setPadding(0);
    wholesaleText->setFocusPolicy(Qt::NoFocus);
    wr->addWidget(wholesaleText);
    wholesale_ = new ToggleSwitch(false, wholesaleRow);
    wholesale_->setObjectName(QStringLiteral("sale_wholesale_switch"));
    wr->addWidget(wholesale_);
    header->addWidget(wholesaleRow);
    loader_ = new MainLoader(column);
    loader_->layout()->setContentsMargins(0, 0, 0, 0);
    loader_->setObjectName(QStringLiteral("sale_cart_loader"));
    loader_->hide();
    header->addWidget(loader_);
    // The order number takes the rest of the row, shrunk when it does not fit.
    orderNumber_ = new FittedLabel(column);
    orderNumber_->setObjectName(QStringLiteral("sale_order_number"));
    orderNumber_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(orderNumber_, 1);
    columnLayout->addLayout(header);

    // Seller chips.
    chipsBox_ = new QWidget(column);
    chips_ = new FlowLayout(8, 8, chipsBox_);
    chips_->setContentsMargins(0, 16, 0, 16);
    columnLayout->addWidget(chipsBox_);

    // Lines.
    empty_ = new tovix::EmptyCart(tovix::tr(QStringLiteral("NEW_SALE_EMPTY_CART_TITLE")), tovix::tr(QStringLiteral("NEW_SALE_EMPTY_CART_SUBTITLE")), false, column);
    columnLayout->addWidget(empty_);
    linesBox_ = new QWidget(column);
    auto* linesLayout = new QVBoxLayout(linesBox_);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(8);
    columnLayout->addWidget(linesBox_);
    saleLines_ = new CartLineList(
        linesLayout, 0, [this](QWidget* w) { refuseParked(w); },
        [this](CartItemProduct* line, const QString& key) {
            // A duplicate line is read-only: just the tap on its price is wired, and the early
            // return leaves out quantity, delete and marking.
            if (key.startsWith(kDuplicatePrefix)) {
                // The item is read from the widget's view at the moment of the tap, since show()
                // may have given the widget a newer view after the wiring.
                connect(line, &CartItemProduct::priceTapped, this, [this, line] {
                    openLineDiscount(this, bloc_, line->view().item, services_);
                });
                return;
            }
            connect(line, &CartItemProduct::quantityChanged, this, [this, key](double v) { onSaleQuantity(key, v); });
            connect(line, &CartItemProduct::deleteRequested, this, [this, key] { onSaleDelete(key); });
            connect(line, &CartItemProduct::priceTapped, this, [this, line] {
                openLineDiscount(this, bloc_, line->view().item, services_);
            });
            connect(line, &CartItemProduct::markingTapped, this, [this, line] { editMarkingCodes(line->view().item); });
        },
        this);
    auto* tail = new QWidget(column);
    tail->setFixedHeight(16);
    columnLayout->addWidget(tail);
    columnLayout->addStretch(1);
    scroll_->setWidget(column);
    outer->addWidget(scroll_, 1);

    scrollAnimation_ = new QVariantAnimation(this);
    scrollAnimation_->setDuration(motionMs(100));
    scrollAnimation_->setEasingCurve(QEasingCurve::Linear);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { scroll_->verticalScrollBar()->setValue(v.toInt()); });

    // The slots drop the returned task. A QCoro task starts at once and runs on when its handle is
    // destroyed, so the flow continues by itself and has to guard against the panel's end.
    connect(searchBar_, &SaleSearchBar::productChosen, this, [this](const SaleProductEntity& p) { addProduct(p); });
    connect(searchBar_, &SaleSearchBar::codeSubmitted, this, [this](const QString& text) {
        analytics(QStringLiteral("new_sale_scan_product"));
        if (bloc_) bloc_->add(AddByBarcode{text});
    });
    connect(searchBar_, &SaleSearchBar::returnPressed, this, [this] { runReturnFlow(); });
    connect(searchBar_, &SaleSearchBar::parkedPressed, this, [this] { runParkedFlow(); });
    connect(searchBar_, &SaleSearchBar::cashboxPressed, this, [this] {
        if (!services_.openCashBoxOperations) return;
        // The callback holds the bloc, not the panel, so it can still do its work after the panel
        // is gone.
        services_.openCashBoxOperations(searchBar_->cashboxButton(), [bloc = bloc_] {
            if (!bloc) return;
            bloc->add(ClearStateEvent{});
            bloc->add(GetUserSelfEvent{true});
        });
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] { confirmClear(); });
    connect(wholesaleText, &QAbstractButton::clicked, this, [this] {
        if (bloc_) bloc_->add(ChangeWholesaleSwitchEvent{!bloc_->state().wholesaleSwitch});
    });
    connect(wholesale_, &ToggleSwitch::toggled, this, [this](bool b) {
        if (bloc_) bloc_->add(ChangeWholesaleSwitchEvent{b});
    });

    // These steps come last because render() uses the widgets built above. The listener covers
    // later changes, and the direct call at the end shows the state the bloc already has.
    stateSub_ = bloc.listen([this](const SaleState& s) { render(s); });
    keys_ = connect(&SaleScreenFocus::instance(), &SaleScreenFocus::keyPressed, this, [this](int key, const QString&) { onKey(key); });
    render(bloc.state());
}

// Ends the state subscription and the key connection by hand. Qt itself cuts the connection only
// in the QObject base destructor, when this class's members are already gone, and a key arriving
// in between would reach onKey() on a half-destroyed panel.
SaleLeftPanel::~SaleLeftPanel() {
    detachChildren(this);
    stateSub_ = {};
    disconnect(keys_);
}

CartItemProduct* SaleLeftPanel::saleLine(const QString& key) const { return saleLines_->line(key); }
CartItemProduct* SaleLeftPanel::returnLine(const QString& productId) const { return returnLines_->line(productId); }

void SaleLeftPanel::refuseParked(QWidget* from) {
    if (services_.showEditDisabledPostpone) services_.showEditDisabledPostpone(from ? from : this);
}

// Runs on each state the bloc reports and once from the constructor. All parts are drawn from the
// same state, and shown_ keeps it for resizeEvent() and for the comparison on the next render.
void SaleLeftPanel::render(const SaleState& state) {
    // True only when the marked product message is new: on the first render, after a different
    // message, or for a different product. Without the comparison with shown_, each later render
    // of the same state would start addProduct() again.
    const bool markedNow = state.errorMessage == QStringLiteral("marked_product") &&
                           (!shown_ || shown_->errorMessage != state.errorMessage || shown_->markedProduct != state.markedProduct);
    searchBar_->setState(state);
    renderHeader(state);
    renderSellers(state);
    renderLines(state);
    renderReturns(state);
    // Stored before addProduct() starts, because that coroutine runs on this call stack until its
    // first wait; a render caused by it then finds the message already shown.
    shown_ = state;
    if (markedNow && state.markedProduct) addProduct(*state.markedProduct);
}

void SaleLeftPanel::renderHeader(const SaleState& state) {
    const double units = bloc_ ? bloc_->cartProductsCount() : 0;
    count_->setText(formatNumber(units));
    const bool any = units > 0;
    countPill_->setStyleSheet(QStringLiteral("#sale_cart_count_pill{background:%1;border-radius:14px;} #sale_cart_count{color:white;font-size:14px;}")
                                  .arg(any ? QStringLiteral("#1F78FF") : QStringLiteral("#BDBDBD")));
    clear_->setVisible(any);
    wholesale_->setValue(state.wholesaleSwitch);
    loader_->setVisible(state.orderActionStatus == SubmissionStatus::inProgress);
    orderNumber_->setText(QStringLiteral("#") + state.order.orderNumber.value_or(QString()));
    // The size depends on the window, so resizeEvent() calls this method again: a width of 1351
    // gives 36 px and 1350 gives 24 px.
    const int size = window()->width() > 1350 ? 36 : 24;
    orderNumber_->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:600;color:#161616;").arg(size));
}

void SaleLeftPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (shown_) renderHeader(*shown_);
}

void SaleLeftPanel::renderSellers(const SaleState& state) {
    // The chips are rebuilt only when the sellers or the selection change. The count check is for
    // the first call: an empty seller list with no selection could equal the cached values, and
    // the all-sellers and add chips would then not be made.
    if (shownSellers_ == state.sellers && shownSelectedSeller_ == state.selectedSeller.id && chips_->count() > 0) return;
    shownSellers_ = state.sellers;
    shownSelectedSeller_ = state.selectedSeller.id;
    // takeAt() hands over the layout item but does not delete the widget inside it, so both are
    // disposed of here.
    while (auto* item = chips_->takeAt(0)) {
        // Gone from the bar at once: a chip of the last state never answers for the new one.
        if (auto* w = item->widget()) {
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
    // A missing id and an empty one both mean all sellers; the all-sellers chip sends an empty
    // UserEntity to get there.
    const bool noneSelected = !state.selectedSeller.id || state.selectedSeller.id->isEmpty();
    auto* all = chip(tovix::tr(QStringLiteral("NEW_SALE_ALL_SELLERS")), noneSelected, chipsBox_);
    all->setObjectName(QStringLiteral("seller_chip_all"));
    connect(all, &QAbstractButton::clicked, this, [this] {
        analytics(QStringLiteral("new_sale_assign_cashier"));
        if (bloc_) bloc_->add(SetSellerEvent{UserEntity{}});
    });
    chips_->addWidget(all);
    for (const auto& c : state.sellers) {
        const bool selected = !noneSelected && c.seller.id == state.selectedSeller.id;
        const UserEntity seller = c.seller;
        auto onTap = [this, seller] {
            analytics(QStringLiteral("new_sale_assign_cashier"));
            if (bloc_) bloc_->add(SetSellerEvent{seller});
        };
        auto onDelete = [this, seller] { deleteSeller(seller); };
        auto* tile = new SellerTile(Option{seller.id.value_or(QString()), sellerLabel(seller), std::nullopt}, std::move(onTap),
                                    std::move(onDelete), selected, AppColors::sellerColor(int(c.colorIndex)), chipsBox_);
        tile->setObjectName(QStringLiteral("seller_chip_") + seller.id.value_or(QString()));
        tile->deleteButton()->setObjectName(QStringLiteral("seller_chip_remove_") + seller.id.value_or(QString()));
        chips_->addWidget(tile);
    }
    auto* add = chip(QStringLiteral("+"), false, chipsBox_);
    add->setObjectName(QStringLiteral("seller_chip_add"));
    connect(add, &QAbstractButton::clicked, this, [this] { addSeller(); });
    chips_->addWidget(add);
}

// Turns the order into views for the sale list. Lines of other sellers are not left out but sent
// with visible off, so their widgets and positions stay when the selected seller changes.
void SaleLeftPanel::renderLines(const SaleState& state) {
    const bool manualDiscount = isActive(state.permissions, QStringLiteral("manual-discount"));
    const bool anySeller = state.selectedSeller.id && !state.selectedSeller.id->isEmpty();
    QList<std::pair<QString, CartItemProduct::View>> views;
    int i = 0;
    for (const auto& [key, line] : state.order.items) {
        const std::optional<QString> sellerId = line.seller ? line.seller->id : std::nullopt;
        const bool visible = !anySeller || sellerId == state.selectedSeller.id;
        CartItemProduct::View base;
        base.visible = visible;
        base.priceEditable = manualDiscount;
        base.isOrderPostpone = state.isOrderPostpone;
        base.allowNegativeBalance = state.allowNegativeBalance;
        base.eposEnabled = state.eposEnabled;
        base.currency = services_.currency;
        base.sellerColor = AppColors::sellerColor(int(colorIndexOf(state.sellers, sellerId)));
        // A product with a duplicate gives two views, the read-only duplicate first and then the
        // editable line, each with its own amount. i is not raised for the duplicate, so it counts
        // order items, as selected_ does in onKey().
        if (const auto* dup = state.order.duplicateItems.find(key)) {
            auto view = base;
            view.item = *dup;
            view.quantity = dup->measurementValue.value_or(0);
            view.readOnly = true;
            views.append({kDuplicatePrefix + key, view});
        }
        auto view = base;
        view.item = line;
        view.quantity = line.measurementValue.value_or(0);
        view.selected = i == selected_;
        const bool hasCodes = line.markingCodes && !line.markingCodes->isEmpty();
        // Codes already on the line keep them editable even when eposEnabled is off; a line
        // without codes needs both eposEnabled and a marked product.
        view.markingEditable = hasCodes || (state.eposEnabled && line.product && line.product->isMarked.value_or(false));
        views.append({key, view});
        ++i;
    }
    saleLines_->show(views);
    empty_->setVisible(state.order.items.isEmpty());
    linesBox_->setVisible(!state.order.items.isEmpty());
}

void SaleLeftPanel::renderReturns(const SaleState& state) {
    const bool any = !state.returnItems.isEmpty();
    returnGap_->setVisible(any);
    returnCart_->setVisible(any);
    QList<std::pair<QString, CartItemProduct::View>> views;
    for (const auto& [key, line] : state.returnItems) {
        CartItemProduct::View view;
        view.item = line;
        view.quantity = line.returnedMeasurementValue.value_or(0);
        view.eposEnabled = state.eposEnabled;
        view.currency = services_.currency;
        views.append({key, view});
    }
    returnLines_->show(views);
}

void SaleLeftPanel::onSaleQuantity(const QString& productId, double value) {
    if (!bloc_) return;
    const auto& s = bloc_->state();
    if (s.isOrderPostpone) {
        refuseParked(this);
        return;
    }
    const auto* line = s.order.items.find(productId);
    if (!line) return;
    analytics(QStringLiteral("new_sale_change_quantity"));
    AddItemEvent e;
    e.productId = line->productId.value_or(QString());
    e.measurementValue = value;
    // The edited value covers only the main line, while the event carries the amount of both: 4
    // entered here with 2 on the duplicate sends 6.
    if (const auto* dup = s.order.duplicateItems.find(productId)) e.measurementValue += dup->measurementValue.value_or(0).toDouble();
    e.availableAmount = line->availableMeasurementValue.value_or(0).toDouble();
    e.isMarked = line->product ? line->product->isMarked : std::nullopt;
    e.sortByLastAdd = false;
    bloc_->add(e);
}

void SaleLeftPanel::onSaleDelete(const QString& productId) {
    if (!bloc_) return;
    const auto& s = bloc_->state();
    if (s.isOrderPostpone) {
        refuseParked(this);
        return;
    }
    const auto* line = s.order.items.find(productId);
    if (!line) return;
    analytics(QStringLiteral("new_sale_remove_from_cart"));
    AddItemEvent e;
    e.productId = line->productId.value_or(productId);
    // An amount of 0 is what removes the line; the duplicate's amount is not added, unlike in
    // onSaleQuantity().
    e.measurementValue = 0;
    e.availableAmount = 0;
    e.isMarked = line->product ? line->product->isMarked : std::nullopt;
    bloc_->add(e);
}

void SaleLeftPanel::onReturnQuantity(const QString& productId, double value) {
    if (!bloc_) return;
    const auto* line = bloc_->state().returnItems.find(productId);
    if (!line) return;
    analytics(QStringLiteral("new_sale_change_quantity"));
    // The amount is capped at what can be returned: asking for 5 with 3 available sends 3. A
    // missing available amount counts as 0.
    const double returnable = line->availableMeasurementValue.value_or(0).toDouble();
    bloc_->add(PutReturnItemEvent{productId, std::min(value, returnable)});
}

void SaleLeftPanel::onReturnDelete(const QString& productId) {
    if (!bloc_) return;
    analytics(QStringLiteral("new_sale_remove_from_cart"));
    // Removing the last return line ends the return as a whole: the state is cleared and the user
    // requested again, instead of keeping a return without lines.
    if (bloc_->state().returnItems.size() <= 1) {
        bloc_->add(ClearStateEvent{});
        bloc_->add(GetUserSelfEvent{false});
        return;
    }
    bloc_->add(PutReturnItemEvent{productId, 0});
}

// Raises the product's amount in the cart by one where stock allows, or sets it from scanned
// marking codes. The product comes by value because a reference could be dead after the wait for
// the sheet.
QCoro::Task<void> SaleLeftPanel::addProduct(SaleProductEntity product) {
    if (!bloc_) co_return;
    QPointer<SaleLeftPanel> self(this);
    const SaleState state = bloc_->state();  // the flow works on the state it began with
    const QString productId = product.id.value_or(QString());
    // Points into the local copy above, which lives in the coroutine frame, so it stays valid over
    // the wait whatever the bloc does meanwhile.
    const auto* existing = state.order.items.find(productId);
    const QStringList codes = existing && existing->markingCodes ? QStringList(*existing->markingCodes) : QStringList();
    std::optional<QStringList> scanned;
    // Codes are scanned if the line has some already, or if eposEnabled is on and the product is
    // marked. Such a product is not added without the service, and leaving the sheet without an
    // answer changes nothing in the cart.
    if (!codes.isEmpty() || (state.eposEnabled && product.isMarked.value_or(false))) {
        if (!services_.scanMarkingCodes) co_return;
        auto scan = services_.scanMarkingCodes(this, codes, product, false, markingCodesBesides(state.order.items, productId));
        scanned = co_await std::move(scan);
        if (!self) co_return;
        // However the sheet was closed, the next scan goes to the search.
        SaleScreenFocus::instance().focusProductSearch();
        if (!scanned) co_return;
    }
    analytics(QStringLiteral("new_sale_add_to_cart"));
    if (state.isOrderPostpone) {
        refuseParked(this);
        co_return;
    }
    const double b = existing ? existing->measurementValue.value_or(0).toDouble() : 0;
    AddItemEvent e;
    e.productId = productId;
    e.isMarked = product.isMarked;
    e.sortByLastAdd = true;
    // A product of this type has no stock limit: each call asks for 1 more, and with an infinite
    // available amount no quantity can exceed it.
    if (product.productTypeId == kUncountedProductType) {
        e.measurementValue = b + 1;
        e.availableAmount = std::numeric_limits<double>::infinity();
        if (self && self->bloc_) self->bloc_->add(e);
        co_return;
    }
    // a is the stock and b the amount in the cart; with scanned codes, their number is the
    // quantity instead. With b = 2, a stock of 5 gives 3. Without allowNegativeBalance, a stock of
    // 0.4 gives 0.4, the whole remainder, and a stock of 1 gives 1 however often the product is
    // added.
    const double a = product.totalActiveMeasurementValue.value_or(0);
    // Stock at or below 0 still asks for the next quantity: the stock check refuses it with
    // its message, where asking for 0 would silently remove the line.
    if (scanned) e.measurementValue = double(scanned->size());
    else if (a > 1 || state.allowNegativeBalance || a <= 0) e.measurementValue = b + 1;
    else e.measurementValue = a;
    e.availableAmount = a;
    if (scanned) e.codes = *scanned;
    if (self && self->bloc_) self->bloc_->add(e);
}

QCoro::Task<void> SaleLeftPanel::editMarkingCodes(SaleOrderItemEntity line) {
    if (!bloc_ || !services_.scanMarkingCodes) co_return;
    QPointer<SaleLeftPanel> self(this);
    const SaleState state = bloc_->state();
    const bool hasCodes = line.markingCodes && !line.markingCodes->isEmpty();
    const bool marked = line.product && line.product->isMarked.value_or(false);
    if (!hasCodes && !(state.eposEnabled && marked)) co_return;
    const QString productId = line.productId.value_or(QString());
    // The codes to start from are looked up in the bloc's state, because `line` is only the copy
    // that the tapped widget was showing.
    const auto* current = state.order.items.find(productId);
    const QStringList codes = current && current->markingCodes ? QStringList(*current->markingCodes) : QStringList();
    auto scan = services_.scanMarkingCodes(this, codes, line.product.value_or(SaleProductEntity{}), true,
                                           markingCodesBesides(state.order.items, productId));
    const auto scanned = co_await std::move(scan);
    if (!self) co_return;
    SaleScreenFocus::instance().focusProductSearch();
    if (!scanned || !self->bloc_) co_return;
    analytics(QStringLiteral("new_sale_change_quantity"));
    AddItemEvent e;
    e.productId = productId;
    // One code stands for one piece, so 3 codes give a quantity of 3 and an empty list gives 0.
    e.measurementValue = double(scanned->size());
    e.availableAmount = line.availableMeasurementValue.value_or(0).toDouble();
    e.isMarked = line.product ? line.product->isMarked : std::nullopt;
    e.codes = *scanned;
    self->bloc_->add(e);
}

// Moves the highlighted line with the arrow keys. selected_ can go down to -1, which matches no
// line: with 3 lines, Down stops at 2 and Up from 0 ends at -1. Other keys return without a
// redraw.
void SaleLeftPanel::onKey(int key) {
    if (!bloc_ || !SaleScreenFocus::instance().hotkeysEnabled()) return;
    const int lines = int(bloc_->state().order.items.size());
    if (key == Qt::Key_Down) {
        if (selected_ < lines - 1) ++selected_;
    } else if (key == Qt::Key_Up) {
        if (selected_ >= 0) --selected_;
    } else {
        return;
    }
    // The selection is not part of the bloc's state, so no state change would redraw the lines.
    renderLines(bloc_->state());
    scrollToSelected();
}

void SaleLeftPanel::scrollToSelected() {
    if (!scroll_->isVisible()) return;
    scrollAnimation_->stop();
    scrollAnimation_->setStartValue(scroll_->verticalScrollBar()->value());
    // The target comes from a fixed stride per line, not from the widgets' geometry. The lower
    // bound of 0 covers selected_ at -1, and the scroll bar itself caps values above its maximum.
    scrollAnimation_->setEndValue(std::max(0, selected_ * kLineStride));
    scrollAnimation_->start();
}

QCoro::Task<void> SaleLeftPanel::confirmClear() {
    QPointer<SaleLeftPanel> self(this);
    analytics(QStringLiteral("new_sale_transaction_deleted"));
    auto* dialog = new CommonAlertDialog(
        QStringLiteral("warning_circular"), tovix::tr(QStringLiteral("NEW_SALE_DELETE_TRANSACTION_TITLE")),
        tovix::tr(QStringLiteral("NEW_SALE_DELETE_TRANSACTION_DESCRIPTION")),
        [self](QDialog& d) {
            // The panel can be destroyed while the dialog is open, hence the guard. Whether the
            // order is parked is read only now: a parked one gets the state cleared and the user
            // requested again, any other gets ClearItemsEvent with its id.
            if (self && self->bloc_) {
                auto& bloc = *self->bloc_;
                if (bloc.state().isOrderPostpone) {
                    bloc.add(ClearStateEvent{});
                    bloc.add(GetUserSelfEvent{false});
                } else {
                    bloc.add(ClearItemsEvent{bloc.state().order.orderId});
                }
            }
            d.accept();
        },
        QString(), QString());
    dialog->setObjectName(QStringLiteral("sale_clear_confirm"));
    auto showing = showKitDialog(this, dialog);
    co_await std::move(showing);
}

// Runs a return from the choice of the sold order to the filled return cart. Nothing reaches the
// bloc until the choice and any marking codes are in, so giving up half way leaves the current
// sale as it is.
QCoro::Task<void> SaleLeftPanel::runReturnFlow() {
    if (!bloc_ || !services_.openReturnExchange) co_return;
    QPointer<SaleLeftPanel> self(this);
    analytics(QStringLiteral("new_sale_transaction_restored_to_return"));
    const SaleState state = bloc_->state();
    std::optional<QString> shop;
    if (!isActive(state.permissions, QStringLiteral("return-from-another-store"))) shop = state.user.currentShopId;
    auto opening = services_.openReturnExchange(this, shop);
    const auto choice = co_await std::move(opening);
    if (!self || !choice || !self->isVisible()) co_return;
    // Starts as an empty map, not as no value, so a host without the collecting service passes the
    // check below. No value after the wait stops the flow.
    std::optional<QHash<QString, QStringList>> labels = QHash<QString, QStringList>{};
    if (self->services_.collectReturnMarkingCodes) {
        auto collecting = self->services_.collectReturnMarkingCodes(self, choice->items, state.eposEnabled);
        labels = co_await std::move(collecting);
    }
    if (!self || !labels || !self->bloc_) co_return;
    auto& bloc = *self->bloc_;
    const auto detail = choice->order.orderDetail;
    // The clear has to come first, or it would wipe the return sent after it. The till's cash box
    // is read from the copy made before the clear.
    bloc.add(ClearStateEvent{});
    ReturnOrderEvent e;
    // The refund leaves this till's drawer in this till's shift: its cash box goes with that
    // shift, the sold order's only when the till has none bound.
    const QString tillBox = state.user.currentCashboxId;
    e.cashBoxId = !tillBox.isEmpty() ? tillBox : detail ? detail->cashboxId.value_or(QString())
                                                        : QString();
    e.shopId = bloc.state().user.currentShopId.value_or(QString());
    e.returnItems = choice->items;
    e.order = choice->order;
    e.labels = *labels;
    bloc.add(e);
    const QString customerId = detail ? detail->customerId.value_or(QString()) : QString();
    bloc.add(GetCustomerEvent{customerId});
    bloc.add(GetCustomerDebtEvent{customerId});
}

QCoro::Task<void> SaleLeftPanel::runParkedFlow() {
    if (!bloc_ || !services_.openParkedOrders) co_return;
    QPointer<SaleLeftPanel> self(this);
    const SaleState state = bloc_->state();
    QStringList onScreen;
    if (state.order.orderId && !state.order.orderId->isEmpty()) onScreen << *state.order.orderId;
    auto opening = services_.openParkedOrders(this, state.user.currentShopId.value_or(QString()), state.permissions, onScreen);
    const ParkedOutcome outcome = co_await std::move(opening);
    if (!self || !self->bloc_) co_return;
    // Read from the live state, because the open order may have changed while the sheet was shown.
    const auto& open = self->bloc_->state().order.orderId;
    if (!outcome.deletedOrderId.isEmpty() && open && *open == outcome.deletedOrderId) {
        // The open sale's own draft is gone: the screen starts a new sale rather than go on
        // writing into the deleted order.
        self->bloc_->add(ClearStateEvent{});
        self->bloc_->add(GetUserSelfEvent{false});
    }
    // One outcome can hold both a deletion and an order to take over; the clear above is then sent
    // first, so the order is set after it and not wiped by it.
    if (!outcome.takeOver || !self->isVisible()) co_return;
    const auto& choice = *outcome.takeOver;
    self->bloc_->add(SetPostponeOrder{choice.order, choice.customer, choice.isPostpone});
}

QCoro::Task<void> SaleLeftPanel::addSeller() {
    if (!bloc_ || !services_.selectSeller) co_return;
    QPointer<SaleLeftPanel> self(this);
    auto choosing = services_.selectSeller(this, bloc_->state().users, bloc_->state().sellers);
    const auto choice = co_await std::move(choosing);
    if (!self || !choice || !self->bloc_) co_return;
    // Only the first event carries the colour index, so it goes ahead of the one that makes the
    // seller the selected one.
    self->bloc_->add(SelectSellerEvent{choice->seller, choice->colorIndex});
    self->bloc_->add(SetSellerEvent{choice->seller});
}

// Removes a seller without leaving order lines bound to it. With no lines the seller goes at once;
// otherwise the lines are first moved to the user the cashier picks or, when there is no other
// user, to state.userId.
QCoro::Task<void> SaleLeftPanel::deleteSeller(UserEntity seller) {
    if (!bloc_) co_return;
    QPointer<SaleLeftPanel> self(this);
    const SaleState state = bloc_->state();
    bool hasLines = false;
    for (const auto& [key, line] : state.order.items) {
        if (line.seller && line.seller->id == seller.id) hasLines = true;
    }
    if (!hasLines) {
        bloc_->add(DeleteSellerEvent{seller});
        co_return;
    }
    QList<UserEntity> others;
    for (const auto& u : state.users) {
        if (u.id != seller.id) others << u;
    }
    if (others.isEmpty()) {
        bloc_->add(ChangeSellerEvent{seller.id.value_or(QString()), state.userId});
        bloc_->add(DeleteSellerEvent{seller});
        co_return;
    }
    if (!services_.changeSeller) co_return;
    auto choosing = services_.changeSeller(this, others);
    const auto newId = co_await std::move(choosing);
    if (!self || !newId || !self->bloc_) co_return;
    // The lines change hands before the seller is deleted; closing the sheet without a choice
    // sends neither event.
    self->bloc_->add(ChangeSellerEvent{seller.id.value_or(QString()), *newId});
    self->bloc_->add(DeleteSellerEvent{seller});
}

}  // namespace tovix::new_sale
