// GCC 12 at -O2 sees a false out-of-bounds copy in the controller's event-name text.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"

#include "shared/presentation/widgets/customer_search/customer_search.h"

#include "core/di/container.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "shared/presentation/widgets/customer_search/customer_bloc.h"
#include "shared/presentation/widgets/search_entry_helpers.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix {

namespace {

// Joins a text field to a drop-down list of customers. The overlay holds only indices, and shown_
// holds the customers they point to, so the two have to change together. Text searched by the
// overlay goes through its fetch callback to getCustomers; the first customers and further pages
// are asked for by events and come back through stateChanged and showState. A picked row, or the
// single match of a submitted text, ends in choose, which emits selected.
QString trimmedName(const std::optional<CustomerEntity>& c) { return c ? customerDisplayName(*c).trimmed() : QString(); }

}  // namespace

CustomerSearch::CustomerSearch(Options options, std::shared_ptr<CustomerSearchRepository> repository, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    selected_ = options_.customer;
    if (!repository) repository = di::Container::instance().get<CustomerSearchRepository>();
    bloc_ = new CustomerBloc(std::move(repository), this);

    field_ = new CustomTextField;
    field_->setTitle(options_.label);
    field_->setHint(options_.hint);
    // Typing needs both options: a field that is enabled but not editable is read-only too.
    field_->setReadOnly(!(options_.enabled && options_.editable));
    field_->input()->setText(trimmedName(selected_));
    if (options_.prefixIcon) {
        auto* icon = new QLabel;
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(options_.prefixIcon->pixmap(options_.prefixIcon->sizeIn(QSizeF(16, 16)), icon->devicePixelRatioF()));
        field_->setPrefixWidget(icon);
    }
    auto* clear = new QToolButton;
    clear->setObjectName(QStringLiteral("customerSearchClear"));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setAutoRaise(true);
    clear->setIcon(AppIcons::deleteIcon({}, 16).icon());
    clear->setIconSize(QSize(16, 16));
    clear_ = clear;
    field_->setSuffixWidget(clear);
    connect(clear, &QToolButton::clicked, this, [this] { field_->input()->clear(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    overlay_ = new SearchFieldWithOverlay(field_, this);
    column->addWidget(overlay_);
    overlay_->setCloseOnFocusLoss(options_.closeOnFocusLoss);
    // The rows come from the returned indices, so shown_ is filled before they are handed over.
    // The widget may be gone once the search answers, hence the check of self before any member is
    // touched.
    overlay_->setFetch([this](QString text) -> QCoro::Task<QVariantList> {
        if (!options_.enabled) co_return QVariantList{};
        QPointer<CustomerSearch> self(this);
        auto loading = bloc_->getCustomers(
            options_.showAddCustomer ? std::optional<int>(CustomerBloc::kAddCustomerMarker) : std::nullopt, text);
        QList<CustomerEntity> found = co_await std::move(loading);
        if (!self) co_return QVariantList{};
        self->shown_ = found;
        co_return entryIndices(found.size());
    });
    overlay_->setRowBuilder([this](const QVariant& entry) -> QWidget* {
        const int i = entry.toInt();
        // The index is checked because shown_ may have been replaced by a shorter list since the
        // entry was made.
        return i >= 0 && i < shown_.size() ? row(shown_[i]) : nullptr;
    });
    connect(overlay_, &SearchFieldWithOverlay::selected, this, [this](const QVariant& entry) {
        const int i = entry.toInt();
        if (i >= 0 && i < shown_.size()) choose(shown_[i]);
    });
    connect(overlay_->listScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeNextPage(); });
    connect(bloc_, &bloc::ControllerBase::stateChanged, this, [this] { showState(); });
    connect(field_, &CustomTextField::submitted, this, [this] { submit(); });
    connect(field_->input(), &QLineEdit::textChanged, this, [this] { updateClear(); });
    field_->input()->installEventFilter(this);
    overlay_->list()->installEventFilter(this);
    // The starting text was set before textChanged was connected, so the button's first state is
    // worked out here.
    updateClear();
}

// The bloc is a child of this widget and is deleted only by the base destructor, after the members
// here are gone, so it is closed while they still exist.
CustomerSearch::~CustomerSearch() { bloc_->close(); }

QString CustomerSearch::text() const { return field_->input()->text(); }

void CustomerSearch::updateClear() { clear_->setVisible(options_.enabled && !field_->input()->text().isEmpty()); }

// A customer with a blank name gets no row, and shownRows has to skip the same ones. A missing id
// marks the add entry, which is drawn as an offer to add the typed name.
QWidget* CustomerSearch::row(const CustomerEntity& c) const {
    const QString name = customerDisplayName(c);
    if (name.trimmed().isEmpty()) return nullptr;
    auto* w = new QWidget;
    w->setFixedHeight(56);
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(16, 4, 16, 4);
    line->setSpacing(8);
    if (!c.id) {
        auto* icon = new QLabel(w);
        icon->setPixmap(AppIcons::add().pixmap(QSizeF(20, 20), icon->devicePixelRatioF()));
        line->addWidget(icon);
        // A long name wraps between its words, never between a word and its quotation marks.
        QString offer = trArg(QStringLiteral("SEARCH_SUGGEST_ADD_CUSTOMER"), QStringLiteral("name"), name.trimmed());
        // U+2060 is the word joiner: it has no width and forbids a line break where it stands.
        offer.replace(QStringLiteral("«"), QStringLiteral("«\u2060")).replace(QStringLiteral("»"), QStringLiteral("\u2060»"));
        auto* text = new QLabel(offer, w);
        text->setObjectName(QStringLiteral("rowTitle"));
        text->setWordWrap(true);
        text->setMaximumHeight(44);  // two lines at most
        text->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: #1F78FF;"));
        line->addWidget(text, 1);
        return w;
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(name, w);
    title->setObjectName(QStringLiteral("rowTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: #333333;"));
    texts->addWidget(title);
    if (c.phoneNumbers && !c.phoneNumbers->isEmpty()) {
        auto* phone = new QLabel(c.phoneNumbers->first(), w);
        phone->setObjectName(QStringLiteral("rowSubtitle"));
        phone->setStyleSheet(QStringLiteral("font-size: 14px; color: #BDBDBD;"));
        texts->addWidget(phone);
    }
    line->addLayout(texts, 1);
    return w;
}

// Gives the texts of the open list, leaving out the entries for which row builds nothing; a closed
// list gives none.
QStringList CustomerSearch::shownRows() const {
    QStringList out;
    if (!overlay_->isOpen()) return out;
    for (const auto& e : overlay_->entries()) {
        const int i = e.toInt();
        if (i < 0 || i >= shown_.size()) continue;
        const auto& c = shown_[i];
        if (customerDisplayName(c).trimmed().isEmpty()) continue;
        out << (c.id ? customerDisplayName(c)
                     : trArg(QStringLiteral("SEARCH_SUGGEST_ADD_CUSTOMER"), QStringLiteral("name"), customerDisplayName(c)));
    }
    return out;
}

void CustomerSearch::showState() {
    shown_ = bloc_->state().customers;
    overlay_->setEntries(entryIndices(shown_.size()));
}

// Asks for the next page once the list is scrolled to its end. A request in progress holds back
// another, which would otherwise ask for the same page again, since the page number moves on only
// when the answer is in.
void CustomerSearch::maybeNextPage() {
    auto* bar = overlay_->listScrollBar();
    if (bar->value() != bar->maximum()) return;
    const auto& s = bloc_->state();
    if (s.getCustomerStatus == SubmissionStatus::inProgress) return;
    qint64 customers = 0;
    // The add entry has no id and is not part of the repository's total. With 10 of 11 customers
    // loaded, counting it would make 11 and the last customer would never be asked for.
    for (const auto& c : s.customers) customers += c.id ? 1 : 0;
    if (customers >= s.maxCustomersCount) return;
    bloc_->add(SearchCustomerEvent{field_->input()->text().trimmed(), s.page + 1});
}

// Chooses the customer only when the search gives exactly one. No marker is passed, as an add
// entry would count as a match. With several matches nothing is chosen, but they still reach the
// list through the bloc's state.
void CustomerSearch::submit() {
    QPointer<CustomerSearch> self(this);
    // The pointer and the text are parameters, not captures: parameters are copied into the
    // coroutine and outlive the wait, while captures would die with the temporary lambda at the
    // end of this statement.
    [](QPointer<CustomerSearch> self, QString text) -> QCoro::Task<void> {
        auto loading = self->bloc_->getCustomers(std::nullopt, std::move(text));
        QList<CustomerEntity> found = co_await std::move(loading);
        if (self && found.size() == 1) self->choose(found.first());
    }(self, field_->input()->text());
}

// The signal goes out last, when selected_ and the field's text already agree, so a slot that
// calls text() reads the new choice.
void CustomerSearch::choose(const CustomerEntity& customer) {
    selected_ = customer;
    // The add entry keeps the words as typed: its name with a blank for the missing last name
    // would search for something else when the field is back, and the matches would be gone.
    field_->input()->setText(customer.id ? customerDisplayName(customer) : customer.firstName.value_or(QString()));
    overlay_->setEntries({});
    overlay_->close();
    // Opened again, the list is asked afresh for what the field holds.
    overlay_->refresh();
    Q_EMIT selected(customer);
}

// Compares with the customer last set from outside, not with the user's pick. If A was set, the
// user chose B and A is set again, B stays; setting C replaces it. The selected signal is not
// emitted here.
void CustomerSearch::setCustomer(std::optional<CustomerEntity> customer) {
    if (customer == options_.customer) return;
    options_.customer = customer;
    selected_ = customer;
    field_->input()->setText(trimmedName(customer));
}

// Empties the text and the list without emitting selected.
void CustomerSearch::clear() {
    field_->input()->clear();
    overlay_->setEntries({});
    overlay_->close();
}

void CustomerSearch::requestFocus() { field_->input()->setFocus(Qt::OtherFocusReason); }

bool CustomerSearch::eventFilter(QObject* watched, QEvent* event) {
    const bool inSearch = watched == field_->input() || watched == overlay_->list();
    if (inSearch && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The field and its list of hits are one search: Down from the field into the list keeps
        // the keys in the search (the second Down walks the list, not the page behind it).
        const bool focused = field_->input()->hasFocus() || overlay_->list()->hasFocus();
        // Qt moves the focus before it sends FocusOut. On the way from the field to the list, the
        // list already has the focus, so focused stays true and focusChanged is not emitted. It is
        // emitted only when the focus enters or leaves the pair as a whole.
        if (focused == focused_) return QWidget::eventFilter(watched, event);
        focused_ = focused;
        Q_EMIT focusChanged(focused);
        if (watched != field_->input()) return QWidget::eventFilter(watched, event);
        // The first customers of the store, without typing.
        if (focused && options_.enabled && !options_.showAddCustomer && field_->input()->text().isEmpty()) {
            // An event is used because getCustomers returns nothing for empty text; the answer
            // reaches the list through showState.
            bloc_->add(SearchCustomerEvent{QString(), 1});
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovix
