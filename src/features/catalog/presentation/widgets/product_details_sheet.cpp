/*
 * Shows one product in a scrolling column with a fixed action bar beneath it, and keeps its sync
 * status current. The header, tables, tiles and description are built once in the constructor from
 * the product and context the sheet holds; the sync box alone is rebuilt later.
 * ProductDetailsCubit follows the product's sync record, and each new state leads to renderSync(),
 * which draws the status and decides whether the bar offers editing. An edit runs as a coroutine
 * that may outlive the sheet and closes it when the editor returns an outcome.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/widgets/product_details_sheet.h"

#include "core/localization/translator.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/elided_label.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/status/outbound_status.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/catalog/domain/entities/catalog_entities.h"
#include "features/catalog/presentation/utils/catalog_helper.h"
#include "features/catalog/presentation/widgets/additional_barcodes_button.h"
#include "features/catalog/presentation/widgets/product_details_tables.h"
#include "features/catalog/presentation/widgets/product_image_container.h"
#include "features/catalog/presentation/widgets/product_sync_indicator.h"
#include "features/clients_debt_module/presentation/client_debt_size_helper.h"
#include "shared/domain/models/outbound_entity_status.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tovix::catalog {

namespace {

// Rich text that reads nothing from outside: no images, no style sheets, no links followed.
class ClosedTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Two tiles and the grid's gap of 16 fill the column exactly: 312 + 16 + 312 = 640, which is the
// full width of 768 less 64 on each side.
constexpr int kInfoTileWidth = 312;

QLabel* detailsHeading(const QString& key, QWidget* parent) {
    auto* heading = new QLabel(tovix::tr(key), parent);
    heading->setObjectName(QStringLiteral("productDetailsHeading"));
    return heading;
}

QWidget* infoTile(const QString& labelKey, const QString& value, QWidget* parent) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("catalogInfoTile"));
    tile->setMinimumWidth(kInfoTileWidth);
    // Up to 99 characters the tile is fixed at 64; from 100 on it has no fixed height and grows
    // with its wrapped text.
    if (value.size() < 100) tile->setFixedHeight(64);
    auto* layout = new QVBoxLayout(tile);
    auto* label = new QLabel(tovix::tr(labelKey), tile);
    label->setObjectName(QStringLiteral("catalogInfoLabel"));
    auto* text = new QLabel(value, tile);
    text->setObjectName(QStringLiteral("catalogInfoValue"));
    text->setWordWrap(true);
    // Without this QLabel would guess the format, and a value that looks like markup would be
    // rendered instead of shown as written.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addWidget(text);
    return tile;
}

}  // namespace

ProductDetailsCubit::ProductDetailsCubit(std::shared_ptr<CatalogRepository> repository, QString productId, QObject* parent)
    : Cubit(QStringLiteral("ProductDetailsCubit"), ProductDetailsState{}, parent) {
    // Without a repository there is nothing to watch, and the state stays without a record.
    if (!repository) return;
    subscription_ = repository->watchProductSyncRecord(std::move(productId))
                        .listen(
                            [this](const std::optional<ProductSyncRecordEntity>& record) {
                                // An empty reading is passed over, so once a record has arrived
                                // the state keeps the last one and doesn't fall back to none.
                                if (record) emitState(ProductDetailsState{record});
                            },
                            [this](std::exception_ptr error) { reportError(error); });
}

// The watch's callbacks hold a raw `this`, so the watch has to end with the cubit.
void ProductDetailsCubit::onClosing() { subscription_ = Subscription(); }

// Two codes share the duplicate message: "135" and "local_duplicate_sku_barcode". An absent code
// equals none of the strings and so reaches the unknown-error key, like any code not listed.
QString productSyncErrorKey(const std::optional<QString>& code) {
    if (code == QStringLiteral("135") || code == QStringLiteral("local_duplicate_sku_barcode")) {
        return QStringLiteral("CATALOG_PRODUCT_SYNC_ERROR_DUPLICATE");
    }
    if (code == QStringLiteral("152")) return QStringLiteral("CATALOG_PRODUCT_SYNC_ERROR_MISMATCH");
    return QStringLiteral("CATALOG_PRODUCT_SYNC_ERROR_UNKNOWN");
}

// The sheet takes no parent here; `opener` serves just to work out the width. Product and context
// are moved into members first, and everything below reads those members, as do the click handlers
// later.
ProductDetailsSheet::ProductDetailsSheet(CatalogProductDetailsEntity product, ProductDetailsContext context,
                                         std::shared_ptr<CatalogRepository> repository, QWidget* opener)
    : QWidget(nullptr), product_(std::move(product)), context_(std::move(context)) {
    setObjectName(QStringLiteral("productDetailsSheet"));
    // 768 wide, or as wide as a narrower window.
    setFixedWidth(clients_debt::ClientDebtSizeHelper::getSheetWidth(opener, 768));
    setWindowTitle(product_.name);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column scrolls up and down only; its scroll bar lies in the right margin.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    // The scroll bar is always on and takes its width out of the right margin, so the content
    // stays 64 from both edges: a bar of 12 leaves a margin of 52. A bar wider than 64 gives 0,
    // not a negative margin.
    layout->setContentsMargins(64, 24, std::max(0, 64 - scroll->verticalScrollBar()->sizeHint().width()), 24);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // Header.
    auto* header = new QHBoxLayout;
    header->addWidget(new ProductImageContainer(product_.mainImageUrl, 64, 64, body));
    auto* titles = new QVBoxLayout;
    auto* name = new ElidedLabel(product_.name, body);
    name->setObjectName(QStringLiteral("productDetailsName"));
    name->setTextFormat(Qt::PlainText);
    titles->addWidget(name);
    // One entry means a plain price. Otherwise the first two are used, the first in red and the
    // second struck through: "80" and "100" show 80 in red and 100 crossed out, each with the
    // currency. The list must therefore hold one entry or at least two.
    const QStringList prices = CatalogHelper::getPriceWithPromo(product_, context_.currentShopId);
    const QString cur = context_.retailCurrency.toHtmlEscaped();
    QString pricePart = prices.size() == 1 ? prices.first().toHtmlEscaped() + QLatin1Char(' ') + cur
                                           : QStringLiteral("<span style='color:#E53935'>%1 %2</span> <s>%3 %2</s>")
                                                 .arg(prices.at(0).toHtmlEscaped(), cur, prices.at(1).toHtmlEscaped());
    // The label is rich text, so each value is escaped before it goes in, and a "<" in a name or
    // article stays a character. The arg() call with several arguments fills the places in one
    // pass, so a "%1" inside a value isn't taken for a place.
    auto* subtitle = new QLabel(QStringLiteral("<span style='color:#9E9E9E'>%1 / %2 / %3 / </span>%4")
                                    .arg(product_.sku.toHtmlEscaped(), product_.barcode.toHtmlEscaped(),
                                         CatalogHelper::productTypeName(product_.productTypeId).toHtmlEscaped(), pricePart),
                                body);
    subtitle->setObjectName(QStringLiteral("productDetailsSubtitle"));
    subtitle->setTextFormat(Qt::RichText);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    // The close button lies over the scrolling body, so that it stays in view; Escape closes
    // the sheet wherever the focus is in it.
    close_ = new CircularButton(AppIcons::close(), this);
    close_->setObjectName(QStringLiteral("productDetailsClose"));
    // Being outside the layout, the button is placed by hand, 24 from the right and top edges.
    // That works because the sheet's width was fixed above and doesn't change afterwards.
    close_->move(width() - 24 - close_->width(), 24);
    connect(close_, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    // Reserves the button's width in the header, so that the titles end before it.
    header->addSpacing(close_->width());
    layout->addLayout(header);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { closeModal(this); });
    // A dialog opened over the sheet (the price tags) takes its own Escape: the shortcut of a
    // layer under another is handed to the top one (modal_helpers).

    // Sync status.
    syncBox_ = new QWidget(body);
    syncBox_->setObjectName(QStringLiteral("productSyncStatus"));
    // Constructing the layout with the box as parent installs it there; renderSync() fetches it
    // again through syncBox_->layout().
    new QVBoxLayout(syncBox_);
    layout->addWidget(syncBox_);

    // Prices, promotions and stock by shop, then the characteristics.
    layout->addWidget(new DottedLine(-1, body));
    layout->addWidget(detailsHeading(QStringLiteral("TAB_PRICES"), body));
    prices_ = new PriceTable(context_.shops, product_, context_.currencyRate, context_.permissions, context_.retailCurrency,
                             context_.supplyCurrency, body);
    layout->addWidget(prices_);
    layout->addWidget(new DottedLine(-1, body));
    const QList<CatalogProductPromotionEntity> promotions = CatalogHelper::getProductPromotions(product_, context_.shops);
    // The heading, the table and the closing line appear together or not at all, so a product
    // without promotions leaves no empty section.
    if (!promotions.isEmpty()) {
        layout->addWidget(detailsHeading(QStringLiteral("CATALOG_ACTIVE_PROMOTIONS"), body));
        promotions_ = new ProductPromotionsTable(promotions, body);
        layout->addWidget(promotions_);
        layout->addWidget(new DottedLine(-1, body));
    }
    layout->addWidget(detailsHeading(QStringLiteral("TAB_STOCKS"), body));
    stocks_ = new ProductQuantityTable(context_.shops, product_, body);
    layout->addWidget(stocks_);
    layout->addWidget(new DottedLine(-1, body));

    layout->addWidget(detailsHeading(QStringLiteral("TAB_CHARACTERISTICS"), body));
    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    QList<QWidget*> tiles;
    tiles << infoTile(QStringLiteral("ARTICULE"), product_.sku, body);
    if (product_.additionalBarcodes.isEmpty()) {
        tiles << infoTile(QStringLiteral("BARCODE"), product_.barcode, body);
    } else {
        auto* row = new QWidget(body);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        // The row takes one tile's place: the barcode's tile gives the button its width.
        auto* barcodeTile = infoTile(QStringLiteral("BARCODE"), product_.barcode, row);
        rowLayout->addWidget(barcodeTile, 1);
        barcodes_ = new AdditionalBarcodesButton(int(product_.additionalBarcodes.size()), AdditionalBarcodesButton::Form::large, row);
        // infoTile() gave this tile the full minimum of 312, which together with the button would
        // widen the column. With a button of 80 and a gap of 6 the minimum becomes 226, and 226 +
        // 6 + 80 is 312 again.
        barcodeTile->setMinimumWidth(kInfoTileWidth - barcodes_->width() - rowLayout->spacing());
        row->setMinimumWidth(kInfoTileWidth);
        connect(barcodes_, &QAbstractButton::clicked, this, [this] {
            AdditionalBarcodesSheet::showOver(this, product_.additionalBarcodes, product_.barcode, product_.name, product_.sku);
        });
        rowLayout->addWidget(barcodes_);
        tiles << row;
    }
    tiles << infoTile(QStringLiteral("MEASUREMENT_UNIT"), product_.measurementUnitShortName, body);
    tiles << infoTile(QStringLiteral("BRAND"), product_.brandName, body);
    const auto yesNo = [](bool on) { return tovix::tr(on ? QStringLiteral("YES") : QStringLiteral("NO")); };
    tiles << infoTile(QStringLiteral("WEIGHTED_PRODUCT"), yesNo(product_.isScalable), body);
    tiles << infoTile(QStringLiteral("MARKED_PRODUCT"), yesNo(product_.isMarked), body);
    tiles << infoTile(QStringLiteral("SUPPLIERS"), product_.supplierNames.join(QStringLiteral(", ")), body);
    tiles << infoTile(QStringLiteral("CATEGORY"), product_.categoryNames.join(QStringLiteral(", ")), body);
    // Fills the grid row by row, two to a row: tile 5, the marked-product one, goes to row 2,
    // column 1. The barcode with its button counts as a single tile, so the later ones keep their
    // places.
    for (int i = 0; i < tiles.size(); ++i) grid->addWidget(tiles.at(i), i / 2, i % 2);
    layout->addLayout(grid);

    description_ = new QTextBrowser(body);
    description_->setObjectName(QStringLiteral("productDescription"));
    description_->setOpenLinks(false);
    description_->setOpenExternalLinks(false);
    auto* document = new ClosedTextDocument(description_);
    // The document is put in place before any HTML is set, so whatever that HTML refers to is
    // asked of ClosedTextDocument.
    description_->setDocument(document);
    // An absent description and one of nothing but white space both show the dash.
    if (product_.description && !product_.description->trimmed().isEmpty()) {
        document->setHtml(*product_.description);
    } else {
        document->setPlainText(QStringLiteral(" - "));
    }
    // The length is that of the source text, tags included, not of what is visible.
    description_->setMinimumHeight(product_.description && product_.description->size() >= 100 ? 160 : 64);
    layout->addWidget(description_);
    layout->addStretch();

    // The bar must exist before renderSync() runs below, which sets or withdraws its edit action.
    // Tapping print hands over this one product with the current shop, and does nothing if no
    // callback was given.
    actions_ = new ProductDetailsActionBar([this] {
        if (context_.openPriceTags) context_.openPriceTags(this, {product_.priceTag}, context_.currentShopId);
    },
                                           this);
    outer->addWidget(actions_);
    // Siblings stack in the order they were created, and the action bar came after the close
    // button; this puts the button back on top.
    close_->raise();

    // The repository is moved away here, so it can't be used further down. The cubit is a child of
    // the sheet and starts watching at once; the direct call below draws the box before any record
    // has come.
    cubit_ = new ProductDetailsCubit(std::move(repository), product_.id, this);
    cubitSubscription_ = cubit_->listen([this](const ProductDetailsState&) { renderSync(); });
    renderSync();
}


ProductDetailsSheet::~ProductDetailsSheet() {
    // The listener calls renderSync() on this sheet, so it is dropped before the cubit closes. The
    // cubit itself is deleted later, with the other children.
    cubitSubscription_ = Subscription();
    if (cubit_) cubit_->close();
}

// Rebuilds the sync box from the cubit's current state and sets the edit action to match. It
// starts from an empty box each time, so it can be called as often as the state changes.
void ProductDetailsSheet::renderSync() {
    auto* box = syncBox_->layout();
    // A layout item doesn't own its widget, so both are deleted: the widget first, while the item
    // can still name it.
    while (auto* item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& record = cubit_->state().syncRecord;
    // Editing needs both the permission and someone to open the editor; with either missing the
    // button stays hidden whatever the sync status.
    const bool canEdit = tovix::isActive(context_.permissions, catalog_permissions::productEdit) && bool(context_.openEditProduct);
    if (!record) {
        // Without a record there is no failure to correct, so any edit action is withdrawn and the
        // box shrinks to a plain gap of 24.
        actions_->setEditAction({});
        syncBox_->setFixedHeight(24);
        return;
    }
    // setFixedHeight(24) from a pass without a record set both the minimum and the maximum. Both
    // are set again here, or the status card would stay cut to 24.
    syncBox_->setMinimumHeight(24);
    syncBox_->setMaximumHeight(QWIDGETSIZE_MAX);
    QPointer<ProductDetailsSheet> self(this);
    // Both the record and the product the sheet was opened with have to say it was created
    // offline.
    const bool offline = record->createdOffline && product_.createdOffline;
    // The record gives the starting status, and the function below makes the widget for the status
    // and error code it is handed. It works with `canEdit` and `offline` as they were at this
    // render.
    auto* builder = new OutboundRefusalBuilder(
        record->productId, OutboundEntityKind::product, outboundStatusFromOrderOrigin(record->createdOffline, record->serverConfirmedAtMs),
        [self, canEdit, offline](OutboundEntityStatus status, const std::optional<QString>& code) -> QWidget* {
            const bool failed = isSyncError(status);
            if (self) {
                // Editing is offered for a failed sync of a product created offline. Any other
                // status takes the action away again, so the button doesn't outlast the failure.
                // The sheet is held through a QPointer, and the inner function checks it again
                // because it runs later, on a tap.
                if (canEdit && offline && failed) self->actions_->setEditAction([self] {
                    if (self) self->openEdit();
                });
                else self->actions_->setEditAction({});
            }
            // Looks the same as having no record: a gap of 24.
            if (status == OutboundEntityStatus::notQueued) {
                auto* gap = new QWidget;
                gap->setFixedHeight(24);
                return gap;
            }
            auto* part = new QFrame;
            auto* row = new QHBoxLayout(part);
            row->addWidget(new OutboundStatusIcon(status, part));
            // A failure gets a card with a title and a message chosen by the code; other statuses
            // get a one-line pill.
            if (failed) {
                part->setObjectName(QStringLiteral("productSyncErrorCard"));
                auto* texts = new QVBoxLayout;
                auto* title = new QLabel(tovix::tr(QStringLiteral("CATALOG_PRODUCT_SYNC_ERROR")), part);
                title->setObjectName(QStringLiteral("productSyncErrorTitle"));
                texts->addWidget(title);
                auto* message = new QLabel(tovix::tr(productSyncErrorKey(code)), part);
                message->setObjectName(QStringLiteral("productSyncErrorMessage"));
                texts->addWidget(message);
                row->addLayout(texts, 1);
            } else {
                part->setObjectName(QStringLiteral("productSyncPill"));
                // Every status that reaches this point without being `synced` reads as syncing.
                auto* message = new QLabel(tovix::tr(status == OutboundEntityStatus::synced ? QStringLiteral("CATALOG_PRODUCT_SYNCED")
                                                                                            : QStringLiteral("CATALOG_PRODUCT_SYNCING")),
                                           part);
                message->setObjectName(QStringLiteral("productSyncPillText"));
                row->addWidget(message);
                row->addStretch();
            }
            return part;
        },
        syncBox_);
    box->addWidget(builder);
}

void ProductDetailsSheet::openEdit() {
    if (!context_.openEditProduct) return;
    // The task isn't awaited: the coroutine goes on by itself while the editor is open. It gets a
    // QPointer and copies, so it needs nothing from the sheet during the wait.
    runEdit(QPointer<ProductDetailsSheet>(this), context_.openEditProduct, product_.id);
}

// A named coroutine: its arguments live in its frame for as long as the editor is open.
QCoro::Task<void> ProductDetailsSheet::runEdit(QPointer<ProductDetailsSheet> self, std::function<QCoro::Task<std::optional<QString>>(QString)> open,
                                               QString id) {
    auto editing = open(id);
    const std::optional<QString> outcome = co_await std::move(editing);
    // The sheet may have been closed while the editor was open. An edit that ends without an
    // outcome leaves the sheet as it is.
    if (!self || !outcome) co_return;
    // Recorded before closing; the same value is also the sheet's result, which
    // showProductDetailsFlow() returns to its caller.
    self->editOutcome_ = outcome;
    closeModal(self, *outcome);
}

namespace {

// The label of a bar button: white, semi-bold 16, one line, cut with an ellipsis when the row
// is narrow; it gives up width before the icon does.
class BarButtonLabel : public QLabel {
public:
    BarButtonLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
        QFont f = font();
        f.setPixelSize(16);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::white);
        setPalette(p);
        setObjectName(QStringLiteral("barButtonLabel"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setText(full_);
    }
    // Measured from the full text, not the one displayed. A hint taken from the cut text would
    // keep the label narrow after the row widens, and would change with each cut.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_), fontMetrics().height()}; }
    // A minimum of 0 lets the layout squeeze the label away entirely.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // Each cut starts from `full_`, so a label that grows gets its characters back.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

// The bar's button narrows down to its icon: the label gives up its width first.
class DetailsBarButton : public WidgetButton {
public:
    using WidgetButton::WidgetButton;
    // The icon of 16 with the padding of 8 on each side makes 32; these numbers have to follow the
    // icon size and setPadding() in detailsBarButton().
    QSize minimumSizeHint() const override { return {8 + 16 + 8, 56}; }
};

// A button of the bar: blue, 56 high, the icon, a gap of 12, then the label, centred; every tap
// runs `onPressed`.
WidgetButton* detailsBarButton(const AppIcon& icon, const QString& label, std::function<void()> onPressed, QWidget* parent) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* picture = new QLabel(content);
    picture->setObjectName(QStringLiteral("barButtonIcon"));
    picture->setPixmap(icon.pixmap(QSizeF(16, 16), content->devicePixelRatioF()));
    picture->setFixedSize(16, 16);
    // This stretch and the equal one after the label keep icon and text centred together.
    row->addStretch(1);
    row->addWidget(picture);
    row->addWidget(new BarButtonLabel(label, content), 0);
    row->addStretch(1);
    auto* button = new DetailsBarButton(content, parent);
    button->setFill(QColor(0x1F, 0x78, 0xFF));
    button->setPadding(8);
    button->setFixedHeight(56);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::StrongFocus);
    // The callback is moved into the handler and lives as long as the button's connection; an
    // empty one makes the tap do nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    return button;
}

}  // namespace

ProductDetailsActionBar::ProductDetailsActionBar(std::function<void()> print, QWidget* parent) : QWidget(parent), print_(std::move(print)) {
    setObjectName(QStringLiteral("productDetailsActionBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The handlers of both buttons go through the members print_ and edit_ when tapped, not
    // through copies. setEditAction() can therefore change the edit action without reconnecting
    // anything.
    printButton_ = detailsBarButton(
        AppIcon(QStringLiteral("printer.svg"), 16, 16, Qt::white), tovix::tr(QStringLiteral("PRICE_TAG_PRINT_TITLE")),
        [this] {
            if (print_) print_();
        },
        this);
    printButton_->setObjectName(QStringLiteral("priceTagButton"));
    row->addWidget(printButton_, 1);
    editButton_ = detailsBarButton(
        AppIcons::pen(Qt::white, 16), tovix::tr(QStringLiteral("PRODUCT_EDIT")),
        [this] {
            if (edit_) edit_();
        },
        this);
    editButton_->setObjectName(QStringLiteral("productEditButton"));
    // Hidden until an action is set. A hidden widget takes no room in the row, so the print button
    // has the whole width; once both show, equal stretch gives them half each.
    editButton_->hide();
    row->addWidget(editButton_, 1);
}

// The callback alone decides whether the button shows: an empty one hides it, so a visible edit
// button has an action behind it. A second call replaces the first action.
void ProductDetailsActionBar::setEditAction(std::function<void()> edit) {
    edit_ = std::move(edit);
    editButton_->setVisible(bool(edit_));
}

}  // namespace tovix::catalog
