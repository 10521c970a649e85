#include "features/new_sale/presentation/widgets/product_search_field.h"

#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/sale_widget_kit.h"
#include "features/payment/presentation/short_cut_container_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QValidator>

namespace tovix::new_sale {

using sale::SaleProductEntity;

QString highlightSearch(const QString& text, const QString& query, const QString& color) {
    const QString style = color.isEmpty() ? QString() : QStringLiteral(" style='color:%1'").arg(color);
    auto plain = [&](const QString& piece) {
        return piece.isEmpty() ? QString() : QStringLiteral("<span%1>%2</span>").arg(style, piece.toHtmlEscaped());
    };
    const QString lowerText = text.toLower();
    const QString lowerQuery = query.toLower();
    if (query.isEmpty() || !lowerText.contains(lowerQuery)) return plain(text);
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = lowerText.indexOf(lowerQuery, from);
        if (at < 0) break;
        out += plain(text.mid(from, at - from));
        out += QStringLiteral("<span style='color:white;background-color:#1F78FF'>%1</span>").arg(text.mid(at, lowerQuery.size()).toHtmlEscaped());
        from = at + lowerQuery.size();
    }
    out += plain(text.mid(from));
    return out;
}

// --- SearchItemProduct ---

double SearchItemProduct::shownPrice(const SaleProductEntity& p, bool wholesaleSwitch) {
    if (wholesaleSwitch && p.wholesalePrice.value_or(0) != 0) return *p.wholesalePrice;
    return p.retailPrice.value_or(0);
}

SearchItemProduct::SearchItemProduct(SaleProductEntity product, QString searchText, bool wholesaleSwitch, QString currency,
                                     std::optional<QColor> background, std::optional<QColor> border, QWidget* parent)
    : QWidget(parent), product_(std::move(product)), background_(std::move(background)), border_(std::move(border)) {
    setObjectName(QStringLiteral("product_suggestion_") + product_.sku.value_or(QString()));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* picture = new QFrame(this);
    picture->setObjectName(QStringLiteral("suggestionPicture"));
    picture->setFixedSize(32, 32);
    picture->setStyleSheet(QStringLiteral("#suggestionPicture{border:1px solid #EAEAEA;border-radius:8px;}"));
    auto* image = new CustomCachedNetworkImage(product_.image.value_or(QString()), 30, 30, 16, picture);
    image->setRadius(7);
    auto* frame = new QHBoxLayout(picture);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->addWidget(image);
    row->addWidget(picture, 0, Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(true);
    const QString name = product_.name && !product_.name->isEmpty() ? *product_.name : tovix::tr(QStringLiteral("NEW_SALE_NO_NAME"));
    text_->setText(highlightSearch(name, searchText, QStringLiteral("#1F78FF")) + QStringLiteral("<br>") +
                   highlightSearch(product_.sku.value_or(QString()) + QStringLiteral(" / ") + product_.barcode.value_or(QString()), searchText,
                                   QStringLiteral("#6F6F6F")));
    row->addWidget(text_, 1);
    auto* right = new QVBoxLayout();
    right->setSpacing(2);
    const bool wholesaleZero = product_.wholesalePrice.value_or(0) == 0;
    priceColor_ = product_.freePrice.value_or(false) ? QStringLiteral("#FB923C")
                  : wholesaleSwitch                  ? (wholesaleZero ? QStringLiteral("#9E9E9E") : QStringLiteral("#8B5CF6"))
                                                     : QStringLiteral("#9E9E9E");
    price_ = new QLabel(formatWithCurrency(shownPrice(product_, wholesaleSwitch), currency), this);
    price_->setAlignment(Qt::AlignRight);
    price_->setStyleSheet(QStringLiteral("font-size:15px;font-weight:600;color:%1;").arg(priceColor_));
    right->addWidget(price_);
    const double quantity = product_.measurementValue.value_or(product_.totalActiveMeasurementValue.value_or(0));
    const QString unit = product_.measurementUnit ? product_.measurementUnit->shortName.value_or(QString()) : QString();
    const QString amount = formatNumber(quantity) + QStringLiteral(" ") + unit;
    stock_ = new QLabel(this);
    stock_->setTextFormat(Qt::RichText);
    stock_->setAlignment(Qt::AlignRight);
    stock_->setText(QStringLiteral("<span style='color:#6F6F6F'>%1: </span><span style='color:%2'>%3</span>")
                        .arg(tovix::tr(QStringLiteral("QUANTITY_SHORT")).toHtmlEscaped(),
                             quantity < 0 ? QStringLiteral("#EB5757") : QStringLiteral("#6F6F6F"), amount.toHtmlEscaped()));
    stock_->setVisible(product_.productTypeId != kUncountedProductType);
    right->addWidget(stock_);
    row->addLayout(right);
    // A click anywhere on the row picks it, the name's rich text included.
    for (auto* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SearchItemProduct::setMarked(bool marked) {
    if (marked == marked_) return;
    marked_ = marked;
    update();
}

QString SearchItemProduct::nameHtml() const { return text_->text(); }
QString SearchItemProduct::priceText() const { return price_->text(); }
bool SearchItemProduct::hasStockLine() const { return !stock_->isHidden(); }

void SearchItemProduct::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (marked_) {
        p.setBrush(QColor(0xEA, 0xF2, 0xFF));
        p.setPen(QPen(QColor(0x1F, 0x78, 0xFF), 1));
    } else {
        p.setBrush(background_.value_or(QColor(Qt::white)));
        p.setPen(border_ ? QPen(*border_, 1) : Qt::NoPen);
    }
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void SearchItemProduct::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}

// --- ProductSearchDialog ---

namespace {

// A text pasted with line breaks (a name copied from a list, a note) searches as one line:
// each break is a space, as between the words it parted.
class OneLine : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        for (qsizetype i = 0; i < input.size(); ++i) {
            const char16_t c = input.at(i).unicode();
            if (c != u'\r' && c != u'\n' && c != u'\v' && c != u'\f' && c != 0x85 && c != 0x2028 && c != 0x2029) continue;
            if (c == u'\r' && i + 1 < input.size() && input.at(i + 1) == QLatin1Char('\n')) {
                input.remove(i + 1, 1);
                if (pos > i + 1) --pos;
            }
            input[i] = QLatin1Char(' ');
        }
        return Acceptable;
    }
};

// Height of all rows of a result list at the list's width.
int rowsHeight(const QScrollArea* list) {
    const QWidget* rows = list->widget();
    if (!rows) return 0;
    const int width = std::max(1, list->width() - 2 * list->frameWidth());
    return rows->hasHeightForWidth() ? rows->heightForWidth(width) : rows->sizeHint().height();
}

// The list's field: typing goes on after the text the page's field handed over, never over it.
// A dialog shown hands its focus widget a focus-in "by Tab", on which a line edit marks its whole
// text; the next letter typed would replace the letters handed over. Undone in the same turn, so
// that no key typed in between finds the text marked.
class HandedOverField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        deselect();
        setCursorPosition(int(text().size()));
    }
};

// Every row is on screen, so there is nothing to scroll.
bool showsEveryRow(const QScrollArea* list) { return rowsHeight(list) + 2 * list->frameWidth() <= list->height(); }

// A result list as tall as its rows up to its maximum height; the dialog's column gives it less
// when the room below the field is smaller. QScrollArea's own hint is taken once from the first
// rows and capped at a few lines, which left a list of one row.
class ResultList : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        return {QScrollArea::sizeHint().width(), std::min(maximumHeight(), rowsHeight(this) + 2 * frameWidth())};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Rows added, shown or removed: the list asks its card for a new height.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* e) override {
        QScrollArea::resizeEvent(e);
        // Wrapped names need another height at another width.
        if (e->size().width() != e->oldSize().width()) updateGeometry();
    }
};

}  // namespace

ProductSearchDialog::ProductSearchDialog(Params params, std::shared_ptr<sale::SaleSearchRepository> search, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("product_search_dialog"));
    bloc_ = new sale::ProductSearchBloc(std::move(search), this);

    box_ = new QWidget(this);
    auto* column = new QVBoxLayout(box_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    field_ = new HandedOverField(box_);
    field_->setObjectName(QStringLiteral("product_search_dialog_input"));
    field_->setMinimumHeight(56);
    field_->setPlaceholderText(tovix::tr(QStringLiteral("SEARCH_PRODUCT_HINT")));
    field_->setStyleSheet(QStringLiteral("QLineEdit{background:white;border:1px solid #1F78FF;border-radius:16px;padding:0 16px;font-size:16px;}"));
    field_->installEventFilter(this);
    field_->setValidator(new OneLine(field_));
    column->addWidget(field_);
    card_ = new QWidget(box_);
    card_->setObjectName(QStringLiteral("product_search_results"));
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setStyleSheet(QStringLiteral("#product_search_results{background:white;border-radius:16px;}"));
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(8, 8, 8, 8);
    // The query's spinner over the rows; blue, since the card under it is white.
    loading_ = new AppLoadingIndicator(24, AppIcons::kBrandBlue, card_);
    loading_->setObjectName(QStringLiteral("product_search_loading"));
    loading_->hide();
    cardLayout->addWidget(loading_, 0, Qt::AlignHCenter);
    nothingFound_ = new QLabel(card_);
    nothingFound_->setObjectName(QStringLiteral("product_search_nothing_found"));
    nothingFound_->setAlignment(Qt::AlignCenter);
    nothingFound_->setContentsMargins(16, 24, 16, 24);
    nothingFound_->setText(QStringLiteral("<div style='font-size:18px;font-weight:600;color:#161616;'>%1</div><div style='color:#6F6F6F;'>%2</div>")
                               .arg(tovix::tr(QStringLiteral("GROCERY_SEARCH_NOTHING_FOUND")).toHtmlEscaped(),
                                    tovix::tr(QStringLiteral("GROCERY_SEARCH_TRY_OTHER_VALUES")).toHtmlEscaped()));
    nothingFound_->hide();
    cardLayout->addWidget(nothingFound_);
    list_ = new ResultList(card_);
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setMaximumHeight(640);
    // Scrolling the list must not take the focus from the field: that would close the dialog.
    list_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget(list_);
    rowsLayout_ = new QVBoxLayout(inner);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    rowsLayout_->addStretch(1);
    list_->setWidget(inner);
    cardLayout->addWidget(list_);
    column->addWidget(card_);
    column->addStretch(1);
    card_->hide();

    typing_.setSingleShot(true);
    typing_.setInterval(300);
    connect(&typing_, &QTimer::timeout, this, &ProductSearchDialog::onTyped);
    connect(field_, &QLineEdit::textEdited, this, [this] { typing_.start(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (field_->text().trimmed().isEmpty()) {
            field_->setFocus();
            return;
        }
        submitted_ = true;
        finish(ProductSearchAnswer{ProductSearchAnswer::Kind::submit, {}, field_->text()});
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeNextPage(); });
    // Checked once the rows and the list's height have settled.
    fillCheck_.setSingleShot(true);
    fillCheck_.setInterval(0);
    connect(&fillCheck_, &QTimer::timeout, this, &ProductSearchDialog::maybeNextPage);
    list_->installEventFilter(this);
    stateSub_ = bloc_->listen([this](const sale::ProductSearchState& s) {
        showProducts(s.products);
        loading_->setVisible(s.getProductsStatus == SubmissionStatus::inProgress);
        sayWhetherFound();
        fillCheck_.start();
    });

    field_->setText(params_.initialText);
    query(params_.initialText);
    if (params_.typedInto) {
        handedOver_ = params_.typedInto->text().size();
        connect(params_.typedInto, &QLineEdit::textEdited, this, &ProductSearchDialog::takeOverTyping);
        params_.typedInto->installEventFilter(this);
    }
}

ProductSearchDialog::~ProductSearchDialog() {
    detachChildren(this);
    field_->removeEventFilter(this);
    list_->removeEventFilter(this);
    if (params_.typedInto) params_.typedInto->removeEventFilter(this);
    fillCheck_.stop();
    stateSub_ = {};
    bloc_->close();
}

QCoro::Task<void> ProductSearchDialog::query(QString text) {
    QPointer<ProductSearchDialog> self(this);
    loading_->show();
    auto task = bloc_->getProducts(text, params_.shopId);
    try {
        co_await std::move(task);
    } catch (...) {
        // A failing query shows no results; the controller reports it.
    }
    if (!self) co_return;
    self->answeredText_ = text;
    self->loading_->hide();
    // An answer equal to the shown one publishes no state; the rows still take the new text.
    self->showProducts(self->bloc_->state().products);
    self->sayWhetherFound();
    self->fillCheck_.start();
}

// Words answered with no product say so, as the quick sale's search does; while they are typed
// or asked for, nothing is said yet.
void ProductSearchDialog::sayWhetherFound() {
    const bool none = rows_.isEmpty() && !field_->text().trimmed().isEmpty() && answersTyped() && !loading_->isVisible();
    nothingFound_->setVisible(none);
    list_->setVisible(!none);
    card_->setVisible(!rows_.isEmpty() || none);
}

bool ProductSearchDialog::answersTyped() const {
    return !typing_.isActive() && answeredText_ == field_->text() && shownText_ == field_->text() &&
           bloc_->state().getProductsStatus != SubmissionStatus::inProgress;
}

void ProductSearchDialog::onTyped() {
    if (submitted_) return;
    if (field_->text() == params_.initialText && firstQuery_) return;
    firstQuery_ = false;
    query(field_->text());
}

void ProductSearchDialog::showProducts(const QList<SaleProductEntity>& products) {
    // A next page only adds rows below the shown ones, so the list keeps its place.
    const bool appending = field_->text() == shownText_ && products.size() >= shownProducts_.size() &&
                           products.mid(0, shownProducts_.size()) == shownProducts_;
    if (appending && products.size() == shownProducts_.size()) return;
    // A hit the arrows marked stays marked when the same words are answered again (a read that
    // came later), so Return adds what the cashier saw marked; a further word clears the mark.
    std::optional<QString> markedId;
    if (!appending && field_->text() == shownText_ && marked_ >= 0 && marked_ < rows_.size()) markedId = rows_[marked_]->product().id;
    if (!appending) {
        marked_ = -1;
        for (auto* row : rows_) {
            // Out of the layout at once: the new rows take the old ones' place.
            row->parentWidget()->hide();
            row->deleteLater();
        }
        rows_.clear();
        shownProducts_.clear();
    }
    int at = int(rows_.size());
    for (const auto& p : products.mid(shownProducts_.size())) {
        auto* row = new SearchItemProduct(p, field_->text(), params_.wholesaleSwitch, params_.currency);
        auto* holder = new QWidget();
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 4, 0, 4);
        l->addWidget(row);
        row->setParent(holder);
        connect(row, &SearchItemProduct::clicked, this, [this, p] {
            chosen_ = true;
            finish(ProductSearchAnswer{ProductSearchAnswer::Kind::product, p, {}});
        });
        rowsLayout_->insertWidget(at++, holder);
        // Shown now rather than after the layout's own deferred show, so the list's height
        // counts it from the start.
        holder->show();
        rows_ << row;
        connect(row, &QObject::destroyed, holder, &QObject::deleteLater);
    }
    shownProducts_ = products;
    shownText_ = field_->text();
    sayWhetherFound();
    list_->updateGeometry();
    // New words answer a new list: it starts at its first hit, not at the old list's offset,
    // which left the first row half under the card's top.
    if (!appending) list_->verticalScrollBar()->setValue(0);
    if (markedId) {
        for (int i = 0; i < rows_.size(); ++i) {
            if (rows_[i]->product().id == markedId) {
                mark(i);
                break;
            }
        }
    }
}

void ProductSearchDialog::mark(int index) {
    if (index < -1 || index >= rows_.size()) return;
    if (marked_ >= 0 && marked_ < rows_.size()) rows_[marked_]->setMarked(false);
    marked_ = index;
    if (marked_ < 0) return;
    rows_[marked_]->setMarked(true);
    list_->ensureWidgetVisible(rows_[marked_]->parentWidget(), 0, 0);
}

void ProductSearchDialog::maybeNextPage() {
    auto* bar = list_->verticalScrollBar();
    const bool atEnd = bar->maximum() > 0 && bar->value() == bar->maximum();
    // Rows that all fit leave nothing to scroll to the end of: the list reads on until it is full.
    const bool notFilled = !rows_.isEmpty() && list_->isVisible() && showsEveryRow(list_);
    if (!atEnd && !notFilled) return;
    const auto& s = bloc_->state();
    if (s.getProductsStatus == SubmissionStatus::inProgress || s.products.size() >= s.maxProductsCount) return;
    bloc_->add(sale::SearchProductsEvent{field_->text().trimmed(), s.page + 1, params_.shopId});
}

void ProductSearchDialog::finish(ProductSearchAnswer a) {
    if (finished_) return;
    finished_ = true;
    answer_ = std::move(a);
    typing_.stop();
    fillCheck_.stop();
    closeModal(this, QVariant::fromValue(answer_));
}

QSize ProductSearchDialog::sizeHint() const { return isWindow() ? QWidget::sizeHint() : window()->size(); }

void ProductSearchDialog::place() {
    int right = isActive(params_.permissions, QStringLiteral("order-return")) ? 546 : 482;
    if (isActive(params_.permissions, QStringLiteral("cashbox-shifts")) && !params_.cashboxId.isEmpty()) right += 64;
    const int left = SaleScreenFocus::instance().menuInset();
    box_->setGeometry(left, 48, std::max(200, width() - left - right), std::max(120, height() - 96));
}

void ProductSearchDialog::showEvent(QShowEvent* e) {
    place();
    QWidget::showEvent(e);
    field_->setFocus(Qt::OtherFocusReason);
    field_->setCursorPosition(int(field_->text().size()));
}

void ProductSearchDialog::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place();
}

// What reached the page's field since the dialog opened goes on at the end of the dialog's text:
// the scanner listener hands on there the keys it held back as the dialog opened.
void ProductSearchDialog::takeOverTyping() {
    if (!params_.typedInto || finished_) return;
    const QString live = params_.typedInto->text();
    if (live.size() < handedOver_) handedOver_ = live.size();
    if (live.size() == handedOver_) return;
    field_->end(false);
    field_->insert(live.mid(handedOver_));
    handedOver_ = live.size();
    typing_.start();
}

void ProductSearchDialog::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (!field_->geometry().translated(box_->pos()).contains(at) && !(card_->isVisible() && card_->geometry().translated(box_->pos()).contains(at))) {
        // Dismissed: the page's field keeps the whole text, never the first letters it held
        // before the dialog took the typing over.
        finish(ProductSearchAnswer{ProductSearchAnswer::Kind::none, {}, field_->text()});
        return;
    }
    QWidget::mousePressEvent(e);
}

bool ProductSearchDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::Resize) fillCheck_.start();
    // The list's keys handed on to the page's field act here, as in this field: Down, Return and
    // Escape are the list's.
    // The event's type first: the page's field may be mid-destruction, no longer a line edit.
    if (event->type() == QEvent::KeyPress && !finished_ && watched == params_.typedInto.data()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            QCoreApplication::sendEvent(field_, event);
            return true;
        }
    }
    if (watched == field_ && event->type() == QEvent::FocusOut && !chosen_ && !finished_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const QString text = field_->text();
            QMetaObject::invokeMethod(
                this, [this, text] {
                    if (submitted_) finish(ProductSearchAnswer{ProductSearchAnswer::Kind::submit, {}, text});
                    else finish(ProductSearchAnswer{ProductSearchAnswer::Kind::text, {}, text});
                },
                Qt::QueuedConnection);
        }
    }
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Escape drops the search: the page's field is left empty.
            finish(ProductSearchAnswer{});
            return true;
        }
        // Up and Down walk the hits; Return adds the marked one (with none marked it is a code).
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            mark(key == Qt::Key_Down ? std::min(marked_ + 1, int(rows_.size()) - 1) : std::max(marked_ - 1, -1));
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && marked_ >= 0 && marked_ < rows_.size()) {
            chosen_ = true;
            finish(ProductSearchAnswer{ProductSearchAnswer::Kind::product, rows_[marked_]->product(), {}});
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<ProductSearchAnswer> ProductSearchDialog::open(QWidget* parent, Params params, std::shared_ptr<sale::SaleSearchRepository> search) {
    DialogOptions options;
    options.barrierColor = QColor(0, 0, 0, 77);
    options.backgroundColor = QColor(Qt::transparent);
    auto showing = showDialogCustom<ProductSearchAnswer>(parent, new ProductSearchDialog(std::move(params), std::move(search)), options);
    co_return (co_await std::move(showing)).value_or(ProductSearchAnswer{});
}

// --- SelectProductDialog ---

SelectProductDialog::SelectProductDialog(QList<SaleProductEntity> products, bool wholesaleSwitch, QString currency, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("select_product_dialog"));
    setFixedSize(768, 397);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 64, 48, 24);
    column->setSpacing(16);
    auto* title = new QLabel(tovix::tr(QStringLiteral("SELECT_PRODUCT")), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size:24px;font-weight:600;"));
    column->addWidget(title);
    column->addSpacing(48);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    for (const auto& p : products) {
        auto* row = new SearchItemProduct(p, QString(), wholesaleSwitch, currency, QColor(0xF9, 0xF9, 0xF9), QColor(0xEA, 0xEA, 0xEA), inner);
        connect(row, &SearchItemProduct::clicked, this, [this, p] { closeModal(this, QVariant::fromValue(p)); });
        rows->addWidget(row);
        rows_ << row;
    }
    rows->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("select_product_close"));
    close->setFixedSize(40, 40);
    close->move(768 - 32 - 40, 32);
    close_ = close;
    connect(close, &QAbstractButton::clicked, this, [this] { closeModal(this); });
}

QCoro::Task<std::optional<SaleProductEntity>> SelectProductDialog::open(QWidget* parent, QList<SaleProductEntity> products, bool wholesaleSwitch,
                                                                        QString currency) {
    auto showing = showDialogCustom<SaleProductEntity>(parent, new SelectProductDialog(std::move(products), wholesaleSwitch, std::move(currency)));
    co_return co_await std::move(showing);
}

// --- ProductSearchField ---

namespace {

bool isPlainSlash(const QKeyEvent* e) {
    return e->key() == Qt::Key_Slash && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

ProductSearchField::ProductSearchField(Params params, SalePanelServices services, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), services_(std::move(services)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("sale_search_input"));
    input_->setMinimumHeight(56);
    input_->setPlaceholderText(tovix::tr(QStringLiteral("SEARCH_PRODUCT_HINT")));
    input_->setStyleSheet(QStringLiteral("QLineEdit{background:#F5F5F5;border:1px solid #F5F5F5;border-radius:16px;padding:0 16px 0 8px;"
                                         "font-size:16px;} QLineEdit:focus{border-color:#1F78FF;background:white;}"));
    input_->addAction(AppIcons::search(QColor(0x9E, 0x9E, 0x9E)).icon(), QLineEdit::LeadingPosition);
    row->addWidget(input_, 1);
    pressHint_ = new QWidget(this);
    auto* pressRow = new QHBoxLayout(pressHint_);
    pressRow->setContentsMargins(0, 0, 16, 0);
    pressRow->setSpacing(6);
    pressText_ = new QLabel(tovix::tr(QStringLiteral("NEW_SALE_PRESS")), pressHint_);
    pressText_->setStyleSheet(QStringLiteral("color:#9E9E9E;font-size:14px;"));
    pressRow->addWidget(pressText_);
    pressRow->addWidget(new payment::ShortCutContainerWidget(QStringLiteral("/"), std::nullopt, std::nullopt, pressHint_));
    pressHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The hint sits inside the field's right end.
    pressHint_->setParent(input_);
    pressHint_->adjustSize();
    input_->setTextMargins(0, 0, pressHint_->width(), 0);
    input_->installEventFilter(this);
    input_->setValidator(new OneLine(input_));

    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    // The pause after typing opens the search for what the field still holds, while it shows:
    // text cleared meanwhile, or the page left, opens nothing.
    connect(&pause_, &QTimer::timeout, this, [this] {
        if (input_->text().trimmed().isEmpty() || !isVisible()) return;
        openDialog();
    });
    blockNotice_.setSingleShot(true);
    blockNotice_.setInterval(kBlockNoticeMs);
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty()) pause_.stop();
        else if (input_->hasFocus()) pause_.start();
    });
    connect(input_, &QLineEdit::returnPressed, this, &ProductSearchField::submit);
    followFocusForHotkeys(input_);
    keys_ = connect(&SaleScreenFocus::instance(), &SaleScreenFocus::keyPressed, this, [this](int key, const QString&) { onKey(key); });
    applyEnabled();
    // The field does not take the caret when shown: the page keeps the keys, so the first key of
    // a shift is the hotkey the strip shows. The scanner's codes are read wherever the focus is.
}

ProductSearchField::~ProductSearchField() {
    detachChildren(this);
    input_->removeEventFilter(this);
    pause_.stop();
    blockNotice_.stop();
    disconnect(keys_);
}

void ProductSearchField::setParams(Params params) {
    if (params == params_) return;
    params_ = std::move(params);
    applyEnabled();
}

void ProductSearchField::clearText() {
    if (dialogOpen_) return;
    pause_.stop();
    const QSignalBlocker block(input_);
    input_->clear();
}

void ProductSearchField::applyEnabled() {
    const bool wasBlocked = input_->isReadOnly();
    input_->setReadOnly(!params_.enabled);
    // Blocked while it had the caret: nothing can be typed there, the page takes the keys back.
    // Once blocked, a click gives the field the keys again, and it keeps them.
    if (!params_.enabled && !wasBlocked && input_->hasFocus()) SaleScreenFocus::instance().requestMainFocus();
}

void ProductSearchField::submit() {
    pause_.stop();
    const QString text = input_->text();
    if (text.trimmed().isEmpty()) {
        input_->setFocus(Qt::OtherFocusReason);
        return;
    }
    input_->clear();
    Q_EMIT codeSubmitted(text);
    // Done with the code: the page takes the keys, so that L pays and F1 takes cash next.
    SaleScreenFocus::instance().requestMainFocus();
}

void ProductSearchField::openDialog() {
    if (!params_.enabled) {
        if (params_.blockMessage && !blockNotice_.isActive()) {
            AppFlashBar::show(window(), tovix::tr(*params_.blockMessage), FlashBarType::error, 500);
            blockNotice_.start();
        }
        return;
    }
    if (dialogOpen_) return;
    runDialog();
}

QCoro::Task<void> ProductSearchField::runDialog() {
    QPointer<ProductSearchField> self(this);
    pause_.stop();
    dialogOpen_ = true;
    ProductSearchDialog::Params p;
    p.initialText = input_->text();
    p.shopId = params_.shopId;
    p.wholesaleSwitch = params_.wholesaleSwitch;
    p.cashboxId = params_.cashboxId;
    p.permissions = params_.permissions;
    p.currency = services_.currency;
    p.typedInto = input_;
    auto opener = opener_ ? opener_ : DialogOpener([search = services_.productSearch](QWidget* field, ProductSearchDialog::Params params) {
        return ProductSearchDialog::open(field, std::move(params), search);
    });
    const ProductSearchAnswer answer = co_await opener(this, std::move(p));
    if (!self) co_return;
    dialogOpen_ = false;
    switch (answer.kind) {
    case ProductSearchAnswer::Kind::product:
        input_->clear();
        Q_EMIT productChosen(answer.product);
        SaleScreenFocus::instance().requestMainFocus();
        break;
    case ProductSearchAnswer::Kind::submit:
        input_->clear();
        if (!answer.text.trimmed().isEmpty()) Q_EMIT codeSubmitted(answer.text);
        SaleScreenFocus::instance().requestMainFocus();
        break;
    case ProductSearchAnswer::Kind::text: {
        const QSignalBlocker block(input_);
        input_->setText(answer.text);
        // Without the keys, so that the list does not open again at once.
        SaleScreenFocus::instance().requestMainFocus();
        break;
    }
    case ProductSearchAnswer::Kind::none: {
        const QSignalBlocker block(input_);
        input_->setText(answer.text);
        SaleScreenFocus::instance().requestMainFocus();
        break;
    }
    }
}

void ProductSearchField::onKey(int key) {
    auto& focus = SaleScreenFocus::instance();
    // "/" leads into the search only while it takes typed keys: blocked, it would swallow them.
    if (key == Qt::Key_Slash && focus.hotkeysEnabled() && isVisible() && !input_->isReadOnly()) {
        input_->setFocus(Qt::ShortcutFocusReason);
        // Already focused, the field gets no focus-in to turn the hotkeys off again.
        if (input_->hasFocus()) focus.setHotkeysEnabled(false);
    } else if ((key == Qt::Key_Down || key == Qt::Key_Escape) && input_->hasFocus() && !dialogOpen_) {
        // While the list of hits is open, Down is the list's (it walks the hits). Escape leaves
        // the search for the cart's keys.
        focus.requestMainFocus();
    }
}

bool ProductSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_) {
        if (event->type() == QEvent::KeyPress && isPlainSlash(static_cast<QKeyEvent*>(event))) {
            // "/" is the key that leads here: in the field it only keeps the focus.
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            QMetaObject::invokeMethod(this, &ProductSearchField::openDialog, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Resize) {
            // The "press /" hint stays at the field's right end, where the placeholder leaves it
            // room: in a narrower field the key's cap alone, narrower still none of it.
            constexpr int kIconAndPadding = 64;
            const int placeholder = input_->fontMetrics().horizontalAdvance(input_->placeholderText()) + kIconAndPadding;
            pressText_->show();
            pressHint_->adjustSize();
            if (input_->width() - pressHint_->width() < placeholder) {
                pressText_->hide();
                pressHint_->adjustSize();
            }
            const bool fits = input_->width() - pressHint_->width() >= placeholder;
            pressHint_->setVisible(fits);
            input_->setTextMargins(0, 0, fits ? pressHint_->width() : 0, 0);
            pressHint_->move(input_->width() - pressHint_->width(), (input_->height() - pressHint_->height()) / 2);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- SaleSearchBar ---

namespace {

QAbstractButton* squareButton(const AppIcon& icon, const QString& objectName, const QString& tooltip, QWidget* parent) {
    auto* label = new QLabel();
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(icon.pixmap());
    auto* b = new WidgetButton(label, parent);
    b->setObjectName(objectName);
    b->setFixedSize(56, 56);
    b->setRadius(16);
    b->setFill(QColor(0xF5, 0xF5, 0xF5));
    b->setHoverColor(QColor(0xEA, 0xEA, 0xEA));
    b->setToolTip(tooltip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void setIconTint(QAbstractButton* b, const AppIcon& icon) {
    if (auto* w = qobject_cast<WidgetButton*>(b)) {
        if (auto* label = qobject_cast<QLabel*>(w->child())) label->setPixmap(icon.pixmap());
    }
}

}  // namespace

SaleSearchBar::SaleSearchBar(SalePanelServices services, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    search_ = new ProductSearchField({}, services, this);
    row->addWidget(search_, 1);
    return_ = squareButton(AppIcons::exchange(), QStringLiteral("sale_return_button"), tovix::tr(QStringLiteral("NEW_SALE_RETURNS_EXCHANGES_TOOLTIP")), this);
    parked_ = squareButton(AppIcons::time(), QStringLiteral("sale_parked_button"), tovix::tr(QStringLiteral("NEW_SALE_DRAFTS_POSTPONED_TOOLTIP")), this);
    cashbox_ = squareButton(AppIcons::cashBox(QColor(0x1F, 0x78, 0xFF)), QStringLiteral("sale_cashbox_button"), QString(), this);
    row->addWidget(return_);
    row->addWidget(parked_);
    row->addWidget(cashbox_);
    connect(return_, &QAbstractButton::clicked, this, [this] {
        if (!hasReturnItems_) Q_EMIT returnPressed();
    });
    connect(parked_, &QAbstractButton::clicked, this, [this] {
        if (!hasReturnItems_) Q_EMIT parkedPressed();
    });
    connect(cashbox_, &QAbstractButton::clicked, this, &SaleSearchBar::cashboxPressed);
    connect(search_, &ProductSearchField::productChosen, this, &SaleSearchBar::productChosen);
    connect(search_, &ProductSearchField::codeSubmitted, this, &SaleSearchBar::codeSubmitted);
}

void SaleSearchBar::setState(const sale::SaleState& state) {
    ProductSearchField::Params p;
    p.cashboxId = state.user.currentCashboxId;
    p.shopId = state.user.currentShopId.value_or(QString());
    p.wholesaleSwitch = state.wholesaleSwitch;
    p.permissions = state.permissions;
    p.enabled = state.canExchange;
    if (sale::SaleBloc::isFullyPaidByTovixPay(state.returnOrder)) p.blockMessage = QStringLiteral("TOVIX_PAY_EXCHANGE_NOT_ALLOWED");
    search_->setParams(p);
    // Another order on the screen (paid, parked, cleared): what was typed for the last one goes.
    if (shownOrder_ && *shownOrder_ != state.order.orderId) search_->clearText();
    shownOrder_ = state.order.orderId;

    hasReturnItems_ = !state.returnItems.isEmpty();
    const QColor active(0x1F, 0x78, 0xFF);
    const QColor inert(0xBD, 0xBD, 0xBD);
    return_->setVisible(isActive(state.permissions, QStringLiteral("order-return")));
    setIconTint(return_, AppIcon(AppIcons::exchange().file(), 24, 24, hasReturnItems_ ? inert : active));
    setIconTint(parked_, AppIcon(AppIcons::time().file(), 24, 24, hasReturnItems_ ? inert : active));
    const QString cashboxId = state.user.currentCashboxId;
    cashbox_->setVisible(state.financesEnabled && !cashboxId.isEmpty() && isActive(state.permissions, QStringLiteral("cashbox-shifts")));
    QString boxName;
    for (const auto& box : state.cashBoxes) {
        if (box.id == cashboxId) boxName = box.name.value_or(QString());
    }
    cashbox_->setToolTip(trArg(QStringLiteral("NEW_SALE_CASHBOX_SHIFTS_TOOLTIP"), QStringLiteral("cashbox"), boxName));
}

}  // namespace tovix::new_sale
