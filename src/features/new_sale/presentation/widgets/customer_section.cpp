/*
 * Swaps one box between the chosen customer's tile and a search, under a title row that is built
 * once. setCustomer decides which of the two stands there; a pick or a removal goes out as a
 * signal and changes nothing here until the host calls setCustomer with the outcome. "CREATE" and
 * a search row without an id both lead to registerCustomer, whose new customer ends in the same
 * selected signal as a pick. The host has to connect before its first setCustomer, because
 * searchShown is emitted inside that call.
 */
#include "features/new_sale/presentation/widgets/customer_section.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "features/new_sale/presentation/widgets/sale_widget_kit.h"
#include "features/payment/presentation/short_cut_container_widget.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <QHBoxLayout>
#include "core/shared_ui/elided_label.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tovix::new_sale {

namespace {

// A missing id and an empty one both mean "no customer", for the tile as well as for the rows the
// search reports.
bool hasId(const CustomerEntity& c) {
    return c.id && !c.id->isEmpty();
}

}  // namespace

// --- CustomerTile ---

CustomerTile::CustomerTile(const CustomerEntity& customer, bool showBalance, bool removable, const QString& currency, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("customer_tile"));
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::profile({}, 32).pixmap());
    row->addWidget(icon);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    // A long name is cut within the tile's height, whole on hover, and never widens the panel.
    name_ = new ClampedLabel(showBalance ? 1 : 2, this);
    // Trimming removes the joining space when one part is missing: no first name and "Lee" gives
    // "Lee", not " Lee".
    name_->setText((customer.firstName.value_or(QString()) + QStringLiteral(" ") + customer.lastName.value_or(QString())).trimmed());
    name_->setObjectName(QStringLiteral("customer_tile_name"));
    name_->setStyleSheet(QStringLiteral("font-size:16px;font-weight:500;"));
    column->addWidget(name_);
    if (showBalance) {
        // A customer without a balance is shown with 0, so the line keeps its place in the tile.
        auto* balance = new QLabel(tovix::tr(QStringLiteral("PAYMENT_BALANCE")) + QStringLiteral(": ") +
                                       formatWithCurrency(customer.balance ? std::optional<double>(customer.balance->toDouble()) : std::optional<double>(0.0), currency),
                                   this);
        balance->setStyleSheet(QStringLiteral("font-size:13px;color:#6F6F6F;"));
        column->addWidget(balance);
    }
    row->addLayout(column, 1);
    if (removable) {
        auto* del = new QLabel();
        del->setPixmap(AppIcons::deleteIcon(QColor(0xEB, 0x57, 0x57), 20).pixmap());
        auto* b = new WidgetButton(del, this);
        b->setObjectName(QStringLiteral("customer_tile_remove"));
        b->setFill(Qt::transparent);
        b->setPadding(8);
        b->setFocusPolicy(Qt::NoFocus);
        // Stays null on a tile that is not removable, so callers of removeButton() must check it.
        remove_ = b;
        connect(b, &QAbstractButton::clicked, this, &CustomerTile::removeRequested);
        row->addWidget(b);
    }
}

// --- CustomerSection ---

CustomerSection::CustomerSection(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("customer_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(sectionTitle(tovix::tr(QStringLiteral("ORDER_CLIENT")), this));
    titleRow->addWidget(new payment::ShortCutContainerWidget(QStringLiteral("J"), std::nullopt, std::nullopt, this));
    titleRow->addStretch(1);
    if (options_.offerRegistration) {
        create_ = new AppTextButton(tovix::tr(QStringLiteral("CREATE")), QColor(0x1F, 0x78, 0xFF), this);
        create_->setObjectName(options_.createName);
        create_->setFocusPolicy(Qt::NoFocus);
        connect(create_, &QAbstractButton::clicked, this, [this] { registerCustomer(QString()); });
        titleRow->addWidget(create_);
    }
    column->addLayout(titleRow);
    column->addSpacing(16);
    box_ = new QVBoxLayout();
    box_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(box_);
    // The line or the search comes with the first customer set, once the host listens.
}

// Rebuilds the box for this customer, or for none. The old widget goes first, then either the tile
// or, where the options offer it, the search takes its place.
void CustomerSection::setCustomer(const CustomerEntity& customer, bool removalAllowed) {
    const bool chosen = hasId(customer);
    // Customers without an id are reduced to one empty entity before comparing. Two of them that
    // differ in the first name alone are therefore equal, and the search with its typed text
    // survives the call. shown_ starts unset, so the first call builds the box even for no
    // customer.
    auto key = std::make_pair(chosen ? customer : CustomerEntity{}, removalAllowed);
    if (shown_ == key) return;
    shown_ = std::move(key);
    // Deletion is deferred because the host may call this from a handler of the tile's or the
    // search's own signal, while that widget is still emitting.
    if (tile_) tile_->deleteLater();
    if (search_) search_->deleteLater();
    tile_ = nullptr;
    search_ = nullptr;
    if (create_ && options_.hideCreateWhileChosen) create_->setVisible(!chosen);
    if (chosen) {
        tile_ = new CustomerTile(customer, false, removalAllowed, options_.currency, this);
        connect(tile_, &CustomerTile::removeRequested, this, &CustomerSection::removeRequested);
        box_->addWidget(tile_);
        tile_->show();
        return;
    }
    if (!options_.offerSearch) return;
    CustomerSearch::Options o;
    o.prefixIcon = AppIcons::profile();
    o.hint = tovix::tr(QStringLiteral("NEW_SALE_CUSTOMER_SEARCH_HINT"));
    o.editable = removalAllowed;
    // The first row offers to register the typed name.
    o.showAddCustomer = options_.offerRegistration;
    search_ = new CustomerSearch(o, options_.customers, this);
    if (!options_.searchName.isEmpty()) search_->setObjectName(options_.searchName);
    // A row without an id is the offer to register; its first name carries what was typed.
    connect(search_, &CustomerSearch::selected, this, [this](const CustomerEntity& c) {
        if (hasId(c)) Q_EMIT selected(c);
        else registerCustomer(c.firstName.value_or(QString()));
    });
    box_->addWidget(search_);
    // A child created under a visible parent starts hidden, and focusSearch refuses a search that
    // is not visible.
    search_->show();
    Q_EMIT searchShown(search_);
}

bool CustomerSection::focusSearch() {
    if (!search_ || !search_->isVisible()) return false;
    search_->requestFocus();
    return true;
}

void CustomerSection::clearSearch() {
    if (search_) search_->clear();
}

// The registration page opens over the host; the customer it registers is picked at once. A
// second "CREATE" while the page is open opens no second page.
QCoro::Task<void> CustomerSection::registerCustomer(QString firstName) {
    if (!options_.registration || registering_) co_return;
    // The section may be destroyed while the registration page is open, so no member is touched
    // after the wait until this pointer is checked.
    QPointer<CustomerSection> self(this);
    registering_ = true;
    QWidget* over = parentWidget() ? parentWidget() : this;
    auto opening = options_.registration(over, shopId_, firstName);
    const std::optional<CustomerEntity> created = co_await std::move(opening);
    if (!self) co_return;
    // Released before the result is looked at, so a cancelled registration can be started again.
    registering_ = false;
    if (!created || !hasId(*created)) co_return;
    Q_EMIT registered(*created);
    Q_EMIT selected(*created);
}

}  // namespace tovix::new_sale
