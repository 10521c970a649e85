/*
 * Lets a cashier attach a scanned barcode to a product that already exists. Typing in the search
 * sends a query to the bloc, and the states it sends back go through render(), which picks one of
 * four stacked pages and fills the list model that the delegate paints from. A click or a key on a
 * result sets selected_, which submit() needs before it asks the bloc for the link. The outcome
 * also arrives through render(): success closes the modal with the linked product, failure leaves
 * the sheet open for another try. Each new query drops the choice made under the last one.
 */
#include "features/create_product/presentation/sheets/link_barcode_sheet.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/create_product/domain/rules/product_form_rules.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <utility>

namespace tovix::create_product {

namespace {

// The sheet's accent. The barcode in the description repeats it as the text #1F78FF, so the two
// must change together.
const QColor kLinkBlue(0x1F, 0x78, 0xFF);

// Packs the spans so that they can pass through a model role: each becomes two strings, the text
// and "1" or nothing. drawLinkSpans() takes a non-empty second string as highlighted.
QVariantList spansVariant(const QList<HighlightSpan>& spans) {
    QVariantList out;
    for (const auto& s : spans) out << QVariant(QStringList{s.text, s.highlighted ? QStringLiteral("1") : QString()});
    return out;
}

// Draws the spans from `x` on the line at `y`; highlighted parts as white chips.
int drawLinkSpans(QPainter& p, const QVariantList& spans, int x, int y, int height, const QColor& plain) {
    const QFontMetrics fm(p.font());
    for (const auto& v : spans) {
        const QStringList pair = v.toStringList();
        const QString text = pair.value(0);
        const int w = fm.horizontalAdvance(text);
        if (!pair.value(1).isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(kLinkBlue);
            // The chip reaches 2 pixels past the text on both sides, but x moves on by the text
            // width alone, so highlighting never shifts the words. On a 24 high line with a font
            // 19 high, the chip starts at y + 1 and is 21 high.
            p.drawRoundedRect(QRect(x - 2, y + (height - fm.height()) / 2 - 1, w + 4, fm.height() + 2), 4, 4);
            p.setPen(Qt::white);
        } else {
            p.setPen(plain);
        }
        // drawText clips to its rectangle; the spare pixel of width guards the last glyph, and
        // isn't added to x.
        p.drawText(QRect(x, y, w + 1, height), Qt::AlignVCenter | Qt::AlignLeft, text);
        x += w;
    }
    return x;
}

// Paints one result as a card with a check circle, thumbnail, name, codes, price and stock. It
// holds no data of its own: everything is read from the model's roles, so a change shows once the
// model reports it.
class LinkResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // As wide as the list shows, beside its scroll bar too: no result runs under it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        return {view ? view->viewport()->width() : 680, 72};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The row is 72 high and the card 60; the 12 left at the bottom are the gap between cards.
        const QRect r = option.rect.adjusted(0, 0, 0, -12);
        const bool selected = index.data(LinkResultsModel::SelectedRole).toBool();
        // The blue outline follows the keyboard's current row, while the tinted fill marks the
        // chosen product. They can be on different rows, as moving with the arrows chooses
        // nothing.
        p->setPen(option.state & QStyle::State_HasFocus ? QPen(kLinkBlue, 2) : QPen(QColor(0xEA, 0xEA, 0xEA), 1));
        p->setBrush(selected ? QColor(0xE8, 0xF1, 0xFF) : Qt::white);
        // Drawn one pixel inside, so that the 2 pixel focus outline isn't cut off at the row's
        // edge.
        p->drawRoundedRect(r.adjusted(1, 1, -1, -1), 16, 16);
        const QRect mark(r.left() + 16, r.center().y() - 10, 20, 20);
        p->setPen(QPen(selected ? kLinkBlue : QColor(0xBD, 0xBD, 0xBD), 2));
        p->setBrush(selected ? kLinkBlue : Qt::transparent);
        p->drawEllipse(mark);
        if (selected) {
            p->setPen(QPen(Qt::white, 2));
            // The tick is two strokes placed from the circle. With the circle at left 16, top 19,
            // they run from (21, 28) to (24, 32) and on to (31, 25).
            p->drawLine(mark.left() + 5, mark.center().y(), mark.center().x() - 1, mark.bottom() - 6);
            p->drawLine(mark.center().x() - 1, mark.bottom() - 6, mark.right() - 4, mark.top() + 6);
        }
        const QRect thumb(mark.right() + 12, r.center().y() - 16, 32, 32);
        const QImage image = index.data(LinkResultsModel::ImageRole).value<QImage>();
        // Null while the picture is loading, when it failed and when the product has none; a grey
        // square keeps the text in the same place.
        if (image.isNull()) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xF0, 0xF0, 0xF0));
            p->drawRoundedRect(thumb, 8, 8);
        } else {
            p->drawImage(thumb, image);
        }
        const int textX = thumb.right() + 12;
        QFont f = option.font;
        f.setPixelSize(16);
        f.setWeight(QFont::DemiBold);
        // The font must be on the painter before drawLinkSpans(), which measures the text with the
        // painter's current font.
        p->setFont(f);
        drawLinkSpans(*p, index.data(LinkResultsModel::SpansRole).toList(), textX, r.top() + 8, 24, QColor(0x33, 0x33, 0x33));
        f.setPixelSize(13);
        f.setWeight(QFont::Normal);
        p->setFont(f);
        drawLinkSpans(*p, index.data(LinkResultsModel::DetailSpansRole).toList(), textX, r.top() + 32, 20, QColor(0x8C, 0x8C, 0x8C));
        f.setPixelSize(16);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(QColor(0x33, 0x33, 0x33));
        p->drawText(QRect(r.right() - 216, r.top() + 8, 200, 24), Qt::AlignRight | Qt::AlignVCenter, index.data(LinkResultsModel::PriceRole).toString());
        const QString quantity = index.data(LinkResultsModel::QuantityRole).toString();
        // Empty for a service, which has no stock to show.
        if (!quantity.isEmpty()) {
            f.setPixelSize(13);
            p->setFont(f);
            p->setPen(index.data(LinkResultsModel::NegativeRole).toBool() ? QColor(0xFF, 0x4D, 0x4F) : QColor(0x8C, 0x8C, 0x8C));
            p->drawText(QRect(r.right() - 216, r.top() + 32, 200, 20), Qt::AlignRight | Qt::AlignVCenter, quantity);
        }
        p->restore();
    }
};

}  // namespace

LinkResultsModel::LinkResultsModel(QString currency, QObject* parent) : QAbstractListModel(parent), currency_(std::move(currency)) {}

// Replaces the rows and starts loading the pictures not asked for yet. Loaded pictures stay in
// images_ from one query to the next, and the selected id is left as it was.
void LinkResultsModel::setResults(QList<sale::SaleProductEntity> results, const QString& query) {
    beginResetModel();
    results_ = std::move(results);
    query_ = query;
    endResetModel();
    for (const auto& p : results_) {
        const QString url = p.image.value_or(QString());
        if (url.isEmpty() || images_.contains(url)) continue;
        // The null entry marks the address as asked for, so products that share a picture, or a
        // later search, don't load it again. It goes in before load(), so the callback's result is
        // what remains.
        images_.insert(url, QImage());
        // Only http(s) addresses and our own cache are read.
        ImageCache::instance().load(url, this, [this, url](const QImage& image) {
            images_.insert(url, image.isNull() ? image : image.scaled(32, 32, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            // By now the rows may be those of another query, and several may use this picture, so
            // the whole list is announced. An empty list has no first or last index to announce.
            if (!results_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(results_.size()) - 1), {ImageRole});
        });
    }
}

void LinkResultsModel::setSelectedId(const QString& id) {
    selectedId_ = id;
    // Both the row that loses the mark and the one that gains it must be painted again, so all
    // rows are announced.
    if (!results_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(results_.size()) - 1), {SelectedRole});
}

QVariant LinkResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= results_.size()) return {};
    const auto& p = results_[index.row()];
    switch (role) {
    case Qt::DisplayRole: return p.name.value_or(QStringLiteral("—"));
    case ProductIdRole: return p.id.value_or(QString());
    // An empty id means no choice; without the first check, every product lacking an id would look
    // selected.
    case SelectedRole: return !selectedId_.isEmpty() && p.id.value_or(QString()) == selectedId_;
    case SpansRole: return spansVariant(highlightSpans(p.name && !p.name->isEmpty() ? *p.name : QStringLiteral("—"), query_));
    case DetailSpansRole: {
        QStringList parts;
        if (p.sku && !p.sku->isEmpty()) parts << *p.sku;
        if (p.barcode && !p.barcode->isEmpty()) parts << *p.barcode;
        // SKU and barcode are joined before highlighting, so "A-12" and "4600" are searched as
        // "A-12 / 4600". With neither, no spans are drawn.
        return spansVariant(parts.isEmpty() ? QList<HighlightSpan>{} : highlightSpans(parts.join(QStringLiteral(" / ")), query_));
    }
    case PriceRole: return formatWithCurrency(p.retailPrice.value_or(0), currency_);
    case QuantityRole: {
        if (p.productTypeId.value_or(QString()) == QLatin1String(kProductTypeService)) return QString();
        // The product's own quantity comes first, then the total, then 0. NegativeRole uses the
        // same order, so the red colour agrees with the number shown.
        const double q = p.measurementValue.value_or(p.totalActiveMeasurementValue.value_or(0));
        const QString unit = p.measurementUnit ? p.measurementUnit->shortName.value_or(QString()) : QString();
        return tovix::tr(QStringLiteral("QUANTITY_SHORT")) + QStringLiteral(": ") + formatNumber(q) + QLatin1Char(' ') + unit;
    }
    case NegativeRole: return p.measurementValue.value_or(p.totalActiveMeasurementValue.value_or(0)) < 0;
    case ImageRole: return images_.value(p.image.value_or(QString()));
    default: return {};
    }
}

LinkBarcodeSheet::LinkBarcodeSheet(QString barcode, LinkBarcodeBloc* bloc, QString retailCurrency, QWidget* parent)
    : QWidget(parent), barcode_(std::move(barcode)), bloc_(bloc) {
    setObjectName(QStringLiteral("linkBarcodeSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 40, 48, 40);
    column->setSpacing(24);
    auto* header = new QHBoxLayout;
    back_ = new CircularButton(AppIcons::arrowBack(), this);
    back_->setObjectName(QStringLiteral("linkBarcodeBack"));
    // Escape works through the button, so disabling the button while a link is running holds back
    // the key too.
    back_->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (bloc_ && bloc_->state().linkStatus == SubmissionStatus::inProgress) return;
        // Set before closing, so that a state arriving later neither closes the modal again nor
        // shows a message on it.
        closed_ = true;
        closeModal(this);
    });
    header->addWidget(back_);
    auto* title = new QLabel(tovix::tr(QStringLiteral("BARCODE_LINKING")), this);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700;"));
    header->addWidget(title, 1);
    column->addLayout(header);

    const QString description = tovix::tr(QStringLiteral("LINK_BARCODE_DESCRIPTION"));
    const QString placeholder = QStringLiteral("{barcode}");
    QString html;
    const qsizetype first = description.indexOf(placeholder);
    if (first < 0) {
        html = description.toHtmlEscaped();
    } else {
        const qsizetype last = description.lastIndexOf(placeholder);
        // The label reads rich text, so the translation and the barcode are escaped piece by piece
        // and only the span stays markup. "Link {barcode} now" becomes "Link ", the coloured
        // barcode and " now". With several placeholders, everything from the first to the end of
        // the last gives way to one barcode.
        html = description.left(first).toHtmlEscaped() + QStringLiteral("<span style='color:#1F78FF'>") + barcode_.toHtmlEscaped() +
               QStringLiteral("</span>") + description.mid(last + placeholder.size()).toHtmlEscaped();
    }
    auto* text = new QLabel(html, this);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    column->addWidget(text);

    search_ = new CustomTextField(this);
    search_->setObjectName(QStringLiteral("linkBarcodeSearch"));
    search_->setHint(tovix::tr(QStringLiteral("SEARCH_PRODUCT_HINT")));
    auto* icon = new QLabel(search_);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::search(AppIcons::kLightGrey, 20).pixmap(devicePixelRatioF()));
    search_->setPrefixWidget(icon);
    search_->input()->setClearButtonEnabled(true);
    search_->input()->installEventFilter(this);
    connect(search_, &CustomTextField::changed, this, [this](const QString& t) {
        // A query in force is outlined in the accent colour, focused or not.
        search_->setEnabledBorderColor(t.isEmpty() ? QColor() : kLinkBlue);
        // The product chosen earlier may not be among the new results, so the choice goes before
        // the query is sent and Enter can't link it by accident.
        selected_.reset();
        model_->setSelectedId(QString());
        if (bloc_) bloc_->add(LinkBarcodeQueryChanged{t});
        link_->setDisabledLook(true);
    });
    column->addWidget(search_);

    area_ = new QStackedWidget(this);
    auto* loading = new MainLoader(area_);
    loading->setObjectName(QStringLiteral("linkBarcodeLoading"));
    auto* prompt = new QLabel(QStringLiteral("<b>") + tovix::tr(QStringLiteral("SELECT_PRODUCT")).toHtmlEscaped() + QStringLiteral("</b><br>") +
                                  tovix::tr(QStringLiteral("SELECT_PRODUCT_DESCRIPTION")).toHtmlEscaped(),
                              area_);
    prompt->setObjectName(QStringLiteral("linkBarcodePrompt"));
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setStyleSheet(QStringLiteral("#linkBarcodePrompt { border: 2px dashed #EAEAEA; border-radius: 24px; color: #8C8C8C; }"));
    auto* empty = new QLabel(QStringLiteral("<b>") + tovix::tr(QStringLiteral("NOTHING_FOUND")).toHtmlEscaped() + QStringLiteral("</b><br>") +
                                 tovix::tr(QStringLiteral("NOTHING_FOUND_DESCRIPTION")).toHtmlEscaped(),
                             area_);
    empty->setObjectName(QStringLiteral("linkBarcodeEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    list_ = new QListView(area_);
    list_->setObjectName(QStringLiteral("linkBarcodeResults"));
    model_ = new LinkResultsModel(retailCurrency, list_);
    list_->setModel(model_);
    list_->setItemDelegate(new LinkResultDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->installEventFilter(this);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { select(i.row()); });
    // The order of these pages is a contract: render() sets them by number, 0 to 3, and
    // shownArea() names them in the same order.
    area_->addWidget(loading);
    area_->addWidget(prompt);
    area_->addWidget(empty);
    area_->addWidget(list_);
    column->addWidget(area_, 1);

    link_ = new CustomButton(tovix::tr(QStringLiteral("LINK")), kLinkBlue, Qt::white, this);
    link_->setObjectName(QStringLiteral("linkBarcodeConfirm"));
    link_->setFixedHeight(56);
    // Only the look; submit() checks the choice itself.
    link_->setDisabledLook(true);
    connect(link_, &CustomButton::clicked, this, [this] { submit(); });
    column->addWidget(link_);

    // Comes last because render() touches the pages, the model and both buttons. The present state
    // is rendered directly, so the sheet doesn't wait for the next change.
    if (bloc_) {
        subscription_ = bloc_->listen([this](const LinkBarcodeState& s) { render(s); });
        render(bloc_->state());
    }
}

// The caret starts in the search once the sheet is on screen; before that nothing holds it.
void LinkBarcodeSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // exchange() gives back the old value, so only the first show moves the focus.
    if (!std::exchange(shownOnce_, true)) search_->input()->setFocus(Qt::OtherFocusReason);
}

QLineEdit* LinkBarcodeSheet::searchField() const { return search_->input(); }

QString LinkBarcodeSheet::shownArea() const {
    static const QStringList names{QStringLiteral("loading"), QStringLiteral("prompt"), QStringLiteral("empty"), QStringLiteral("list")};
    return names.value(area_->currentIndex());
}

// Marks the product on this row as chosen, without linking it. A row outside the list is ignored,
// such as the -1 of a list with no current row.
void LinkBarcodeSheet::select(int row) {
    if (row < 0 || row >= model_->results().size()) return;
    selected_ = model_->results()[row];
    model_->setSelectedId(selected_->id.value_or(QString()));
    // A product without an id can be marked, but there is nothing to link the barcode to.
    link_->setDisabledLook(!selected_->id || selected_->id->isEmpty());
}

// Sends the link request and returns; the sheet closes or reports failure later, in render(). A
// second click or Enter while a link is running is dropped.
void LinkBarcodeSheet::submit() {
    if (!bloc_ || !selected_ || !selected_->id || selected_->id->isEmpty()) return;
    if (bloc_->state().linkStatus == SubmissionStatus::inProgress) return;
    bloc_->add(LinkBarcodeLinkRequested{*selected_->id, barcode_});
}

void LinkBarcodeSheet::render(const LinkBarcodeState& s) {
    // The order decides the page: loading wins over all, and an empty query is tested before empty
    // results, so an untouched search shows the prompt and not "nothing found".
    if (s.loading) {
        area_->setCurrentIndex(0);
    } else if (s.query.isEmpty()) {
        area_->setCurrentIndex(1);
    } else if (s.results.isEmpty()) {
        area_->setCurrentIndex(2);
    } else {
        area_->setCurrentIndex(3);
    }
    // Filling the model resets the list, which loses its current row. A state that only changes
    // the link's progress must therefore not get here.
    if (!previous_ || previous_->results != s.results || previous_->query != s.query) {
        model_->setResults(s.results, s.query);
        if (selected_) model_->setSelectedId(selected_->id.value_or(QString()));
    }
    // Shown when the flag turns on, not for each state that still carries it.
    if (s.searchFailed && (!previous_ || !previous_->searchFailed))
        AppFlashBar::show(this, tovix::tr(QStringLiteral("SEARCH_FAILED")), FlashBarType::error);
    link_->setLoading(s.linkStatus == SubmissionStatus::inProgress);
    back_->setEnabled(s.linkStatus != SubmissionStatus::inProgress);
    // Worked out before previous_ is overwritten. Going from in progress to failure shows the
    // message once; a further state that is still a failure stops at the return below.
    const bool changed = !previous_ || previous_->linkStatus != s.linkStatus;
    previous_ = s;
    if (!changed || closed_) return;
    if (s.linkStatus == SubmissionStatus::success && s.linkedProduct) {
        closed_ = true;
        closeModal(this, QVariant::fromValue(*s.linkedProduct));
    } else if (s.linkStatus == SubmissionStatus::failure) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("BARCODE_LINK_FAILED")), FlashBarType::error);
    }
}

// Sees the keys of the search line and the list before they do, so the sheet can be worked without
// a mouse. Returning true keeps a key from the widget; the rest pass on.
bool LinkBarcodeSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == search_->input() && key->key() == Qt::Key_Down && model_->rowCount() > 0) {
        list_->setFocus();
        list_->setCurrentIndex(model_->index(0));
        return true;
    }
    // The first Enter chooses the top result and the second links it. Enter stops here even when
    // there are no results.
    if (watched == search_->input() && enter) {
        if (selected_) {
            submit();
        } else if (model_->rowCount() > 0) {
            select(0);
        }
        return true;
    }
    if (watched == list_ && (enter || key->key() == Qt::Key_Space)) {
        const int row = list_->currentIndex().row();
        // Enter links only when the current row is already the chosen product; otherwise it
        // chooses, as Space always does. value() returns an empty product for a row outside the
        // list, where an index would fail.
        if (enter && selected_ && selected_->id == model_->results().value(row).id) {
            submit();
        } else {
            select(row);
        }
        return true;
    }
    // Up leaves the list only from its first row; on lower rows the list moves as usual.
    if (watched == list_ && key->key() == Qt::Key_Up && list_->currentIndex().row() == 0) {
        search_->input()->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<std::optional<sale::SaleProductEntity>> LinkBarcodeSheet::open(QWidget* context, QString barcode, LinkBarcodeBloc* bloc,
                                                                           QString retailCurrency) {
    SheetOptions o;
    o.side = Side::right;
    o.width = 768;
    // Taken once, when the sheet opens; 768 stands in when there is no window to measure.
    o.height = context && context->window() ? context->window()->height() : 768;
    o.radius = 0;
    // Left by its back button only, which a running link disables.
    o.barrierDismissible = false;
    auto opening = showModalSheet<sale::SaleProductEntity>(
        context, [barcode, bloc, retailCurrency] { return new LinkBarcodeSheet(barcode, bloc, retailCurrency); }, o);
    co_return co_await std::move(opening);
}

}  // namespace tovix::create_product
