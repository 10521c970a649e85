/*
 * Shows a product's barcodes in a modal sheet with a search field. The main barcode and the
 * additional ones are joined once into a full list that does not change afterwards, and each edit
 * of the search text puts a filtered copy of it into the list's model. A custom delegate draws the
 * rows. The static opener builds the sheet inside the modal helper and then moves the focus to the
 * search field, so that typing filters at once.
 */
#include "features/catalog/presentation/widgets/additional_barcodes_sheet.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tovix::catalog {

namespace {

constexpr int kBarcodeRowHeight = 48;
constexpr int kBarcodeRowGap = 8;

// One barcode: grey text in a light grey box with rounded corners and a dashed border.
class BarcodeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The gap is part of the row's height, so each row takes 56 and paint has to leave the
        // lower 8 blank.
        return {option.rect.width(), kBarcodeRowHeight + kBarcodeRowGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // One pixel on each side leaves room for the border, and the bottom also gives up the gap:
        // in a 56-high row the box is 46 high.
        const QRectF box = QRectF(option.rect.adjusted(1, 1, -1, -kBarcodeRowGap - 1));
        QPen border(QColor(0xCF, 0xCF, 0xCF), 1);
        // Dash lengths are multiples of the pen's width, which is 1 here, so the dashes are 10
        // long and the spaces 5; a thicker pen would stretch both.
        border.setDashPattern({10, 5});
        painter->setPen(border);
        painter->setBrush(QColor(0xF5, 0xF5, 0xF5));
        painter->drawRoundedRect(box, 12, 12);
        painter->setPen(AppIcons::kDarkGrey);
        painter->drawText(box.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        painter->restore();
    }
};

}  // namespace

AdditionalBarcodesSheet::AdditionalBarcodesSheet(QStringList additional, QString mainBarcode, QString name, QString sku, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("additionalBarcodesSheet"));
    setWindowTitle(tovix::tr(QStringLiteral("CATALOG_BARCODES_LIST_TITLE")));
    // The main barcode comes first, and an empty one is left out so that it makes no blank row.
    // Duplicates are not removed.
    if (!mainBarcode.isEmpty()) all_ << mainBarcode;
    all_ << additional;
    QStringList named;
    // Joining only the parts that have text avoids a stray separator: a name with an SKU reads
    // "name / SKU", and either one alone stands by itself.
    for (const QString& part : {name, sku}) {
        if (!part.isEmpty()) named << part;
    }
    subtitle_ = named.join(QStringLiteral(" / "));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(64, 64, 64, 32);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    close_ = new CircularButton(AppIcons::close(), this);
    close_->setObjectName(QStringLiteral("additionalBarcodesClose"));
    connect(close_, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    header->addWidget(close_, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new QLabel(tovix::tr(QStringLiteral("CATALOG_BARCODES_LIST_TITLE")), this);
    title->setObjectName(QStringLiteral("additionalBarcodesTitle"));
    QFont big = title->font();
    big.setPointSize(24);
    title->setFont(big);
    // The sheet keeps its width; a long title or name wraps within it instead of widening it.
    title->setWordWrap(true);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(title);
    auto* subtitle = new QLabel(subtitle_, this);
    subtitle->setObjectName(QStringLiteral("additionalBarcodesSubtitle"));
    // The name is user data, so markup characters in it must appear as typed instead of being
    // interpreted as rich text.
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Hidden when both parts are empty, so the empty label takes no height under the title.
    subtitle->setVisible(!subtitle_.isEmpty());
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    layout->addLayout(header);
    layout->addSpacing(32);

    search_ = new CustomTextField(this);
    search_->setObjectName(QStringLiteral("additionalBarcodesSearch"));
    search_->setHint(tovix::tr(QStringLiteral("ENTER_BARCODE")));
    auto* icon = new QLabel(search_);
    icon->setPixmap(AppIcons::search(AppIcons::kLightGrey, 20).pixmap(devicePixelRatioF()));
    search_->setPrefixWidget(icon);
    // Connected to each change of the text, so the list is filtered while typing without a
    // confirming key.
    connect(search_, &CustomTextField::changed, this, &AdditionalBarcodesSheet::setQuery);
    layout->addWidget(search_);
    layout->addSpacing(24);

    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("additionalBarcodesList"));
    // Starts with the full list, which agrees with the empty initial query. The list view owns the
    // model and the delegate, so both go away with it.
    model_ = new QStringListModel(all_, list_);
    list_->setModel(model_);
    list_->setItemDelegate(new BarcodeRowDelegate(list_));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    // Valid because the delegate gives each row the same height; a delegate with varying heights
    // would need this turned off.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(list_, 1);
}

// Gives back null without a context widget, otherwise the opened sheet, so a caller has to check
// the result.
AdditionalBarcodesSheet* AdditionalBarcodesSheet::showOver(QWidget* context, QStringList additional, QString mainBarcode, QString name,
                                                           QString sku) {
    if (!context) return nullptr;
    AdditionalBarcodesSheet* sheet = nullptr;
    SheetOptions options;
    options.width = kWidth;
    // The builder captures by reference and fills in the local pointer, so it has to run before
    // openSheet returns: the pointer is used right after. It also moves the arguments out, so a
    // second run would build a sheet from emptied values.
    openSheet(
        context,
        [&] {
            sheet = new AdditionalBarcodesSheet(std::move(additional), std::move(mainBarcode), std::move(name), std::move(sku));
            return sheet;
        },
        options);
    // Done after opening, when the sheet already has its place in the modal window and the field
    // can take the focus.
    sheet->searchField()->input()->setFocus();
    return sheet;
}

// Matches anywhere in the barcode, not just at its start, and keeps the list's order: "12" finds
// both "1200" and "4012". An empty query gives the full list.
QStringList AdditionalBarcodesSheet::filteredBarcodes() const {
    if (query_.isEmpty()) return all_;
    QStringList out;
    for (const QString& barcode : all_) {
        if (barcode.contains(query_, Qt::CaseInsensitive)) out << barcode;
    }
    return out;
}

QString AdditionalBarcodesSheet::subtitle() const { return subtitle_; }

void AdditionalBarcodesSheet::setQuery(const QString& query) {
    // An unchanged query leaves the model alone, since resetting it would rebuild the rows for
    // nothing.
    if (query == query_) return;
    // Stored before filtering, because filteredBarcodes reads the member and not the argument.
    query_ = query;
    model_->setStringList(filteredBarcodes());
}

}  // namespace tovix::catalog
