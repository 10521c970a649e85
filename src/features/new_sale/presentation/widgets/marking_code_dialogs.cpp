/*
 * Collects the marking codes of one product, scanned or typed, for a sale or a return. submit puts
 * each code into a queue, and judgeSubmitted takes them out in order, checks their form, then adds
 * a code, removes one already listed or refuses it. The base dialog holds the field, queue, badge
 * and list; the two derived dialogs decide through refusalOf and acceptValid which well-formed
 * codes count. Their open methods return the list, or nothing on dismissal, and
 * collectReturnMarkingCodes runs the return dialog line by line.
 */
#include "features/new_sale/presentation/widgets/marking_code_dialogs.h"

#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/scanner/scanner_keys.h"
#include "features/main_page/main_page.h"
#include "features/new_sale/presentation/widgets/sale_dialog_parts.h"
#include "features/sale/domain/rules/return_marking_code_validator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::new_sale {

namespace {

constexpr int kFocusDelayMs = 250;
// Also the width of both sheets and the base for measuring the hint's height, so these change
// together.
constexpr int kMarkingWidth = 784;
constexpr int kStatusResetMs = 500;

// Compares code units, so letters outside the Latin A to Z are refused even where they look the
// same. Control characters are refused too, which is why submit strips group separators before a
// code gets here.
bool allowedCharacter(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
    static const QString extra = QStringLiteral("!\u201D\"()%&\u2019*+-./_,:;=<>?");
    return extra.contains(c);
}

// Joins nine translations into one centred paragraph, the keys being the prefix followed by 1 to
// 9. Parts 2 and 4 take the accent colour, 6 and 8 the error colour. Each part is escaped, so a
// "<" in a translation shows as text and cannot break the markup.
QString hintParagraph(const QString& prefix) {
    QString html = QStringLiteral("<p align=\"center\">");
    for (int i = 1; i <= 9; ++i) {
        const QString part = tovix::tr(prefix + QString::number(i)).toHtmlEscaped();
        if (i == 2 || i == 4) {
            html += QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(parts::kAccent.name(), part);
        } else if (i == 6 || i == 8) {
            html += QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(parts::kError.name(), part);
        } else {
            html += part;
        }
    }
    return html + QStringLiteral("</p>");
}

}  // namespace

// Judges the form of a code alone, without the product or the cart. Each failure carries the same
// message; a valid code carries an empty one, and judgeSubmitted relies on that to tell that
// nothing was refused.
MarkingCodeVerdict checkMarkingCode(const QString& code) {
    const QString refused = tovix::tr(QStringLiteral("NEW_SALE_MARKING_QR_NOT_FOUND"));
    if (code.isEmpty()) return {false, refused};
    for (const QChar c : code) {
        if (!allowedCharacter(c)) return {false, refused};
    }
    const auto n = code.size();
    // Codes of these lengths must have the GS1 layout: "01", 14 characters of GTIN, then "21" at
    // positions 16 and 17. In a code of 31, 13 characters follow that. The length test also keeps
    // the at() calls in range. A code of another length passes on its characters alone.
    if (n == 31 || n == 35 || n == 37 || n == 83) {
        const bool structured = code.at(0) == u'0' && code.at(1) == u'1' && code.at(16) == u'2' && code.at(17) == u'1';
        if (!structured) return {false, refused};
    }
    return {true, {}};
}

// ---- product row ----

ProductItem::ProductItem(int count, SaleProductEntity product, QWidget* parent) : QWidget(parent), product_(std::move(product)) {
    setMinimumHeight(64);  // the picture and its margins
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    auto* picture = new CustomCachedNetworkImage(product_.image.value_or(QString()), 48, 48, 24, this);
    picture->setObjectName(QStringLiteral("productPicture"));
    picture->setRadius(8);
    row->addWidget(picture);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(parts::text(product_.name.value_or(QString()), 16, true, parts::kDark, this, Qt::AlignLeft));
    names->addWidget(parts::text(product_.sku.value_or(QString()) + QStringLiteral(" / ") + product_.barcode.value_or(QString()), 14, false,
                                 parts::kGreyText, this, Qt::AlignLeft));
    row->addLayout(names, 1);
    count_ = parts::text({}, 16, true, parts::kDark, this, Qt::AlignRight | Qt::AlignVCenter);
    count_->setObjectName(QStringLiteral("productCount"));
    count_->setWordWrap(false);
    row->addWidget(count_);
    // Comes last, since setCount writes into the count_ label and reads the unit from product_.
    setCount(count);
}

// The dialogs pass the number of collected codes here, so the row counts along with each scan. A
// product without a unit shows the number alone.
void ProductItem::setCount(int count) {
    const QString unit = product_.measurementUnit ? product_.measurementUnit->shortName.value_or(QString()) : QString();
    count_->setText(formatNumber(double(count)) + QStringLiteral(" ") + unit);
}

QString ProductItem::countText() const { return count_->text(); }

// ---- shared dialog body ----

MarkingCodeDialogBase::MarkingCodeDialogBase(const QString& titleKey, const QString& hintPrefix, const QString& buttonKey,
                                             SaleProductEntity product, QStringList codes, QWidget* parent)
    : QDialog(parent), codes_(std::move(codes)), buttonKey_(buttonKey) {
    setObjectName(QStringLiteral("markingCodeDialog"));
    setFixedWidth(kMarkingWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    CircularButton* close = nullptr;
    column->addLayout(parts::header(tovix::tr(titleKey), this, &close));
    close_ = close;
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    column->addWidget(parts::divider(this));
    auto* hint = parts::text(hintParagraph(hintPrefix), 16, false, parts::kDark, this);
    hint->setObjectName(QStringLiteral("markingHint"));
    hint->setTextFormat(Qt::RichText);
    // The wrapped paragraph's height at the dialog's width: the dialog is never made lower than
    // its rows need, so the product row below keeps its height.
    hint->ensurePolished();  // its font comes from the style sheet
    // The 48 is the column's left and right margins of 24 each, so the text is measured at 736,
    // the width it really gets.
    hint->setMinimumHeight(hint->heightForWidth(kMarkingWidth - 48));
    column->addWidget(hint);
    // The dialog can open with codes already listed, so the count need not start at 0.
    item_ = new ProductItem(int(codes_.size()), std::move(product), this);
    column->addWidget(item_);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(16);
    // Page 0 is the input and page 1 the badge; showStatus switches by these indexes, so the order
    // of the addWidget calls matters. The fixed height keeps the dialog from jumping between the
    // two.
    bottom_ = new QStackedWidget(this);
    bottom_->setFixedHeight(56);
    auto* inputBox = new QFrame(bottom_);
    inputBox->setObjectName(QStringLiteral("markingInputBox"));
    inputBox->setStyleSheet(QStringLiteral("#markingInputBox { border: 1px solid #EAEAEA; border-radius: 16px; }"));
    auto* inputRow = new QHBoxLayout(inputBox);
    inputRow->setContentsMargins(16, 0, 16, 0);
    input_ = new QLineEdit(inputBox);
    input_->setObjectName(QStringLiteral("markingInput"));
    input_->setPlaceholderText(tovix::tr(QStringLiteral("NEW_SALE_MANUAL_CODE_INPUT_HINT")));
    input_->setFrame(false);
    input_->setStyleSheet(QStringLiteral("QLineEdit { border: none; font-size: 16px; background: transparent; }"));
    inputRow->addWidget(input_, 1);
    auto* enter = parts::text(QStringLiteral("Enter"), 14, false, QColor(0xBD, 0xBD, 0xBD), inputBox);
    enter->setWordWrap(false);
    inputRow->addWidget(enter);
    bottom_->addWidget(inputBox);
    badge_ = parts::text({}, 20, true, Qt::white, bottom_);
    badge_->setObjectName(QStringLiteral("markingBadge"));
    // The badge has the focus while a verdict shows, so the keys of the next scan arrive there and
    // eventFilter passes them to the field.
    badge_->installEventFilter(this);
    bottom_->addWidget(badge_);
    bottom->addWidget(bottom_, 1);
    confirm_ = parts::button({}, parts::kAccent, Qt::white, 240, this);
    confirm_->setObjectName(QStringLiteral("markingConfirm"));
    bottom->addWidget(confirm_);
    column->addLayout(bottom);
    // Checks the list itself, so an empty one is not accepted even if the click gets through the
    // disabled look that refresh sets.
    connect(confirm_, &QAbstractButton::clicked, this, [this] {
        if (!codes_.isEmpty()) accept();
    });
    connect(input_, &QLineEdit::returnPressed, this, [this] { submit(input_->text()); });
    // A field drops the control characters a scanner types: they are kept, so that a code with
    // one is refused rather than shortened into another. The group separators between a code's
    // fields go as the code is submitted.
    input_->installEventFilter(this);
    installEventFilter(this);

    // Ends the display of a verdict and gives the keys back to the field. Single shot: each
    // verdict starts it again, so a quick series of scans keeps the badge up until 500 ms after
    // the last one.
    statusReset_ = new QTimer(this);
    statusReset_->setSingleShot(true);
    statusReset_->setInterval(kStatusResetMs);
    connect(statusReset_, &QTimer::timeout, this, [this] {
        showStatus({});
        input_->setFocus();
    });
    // The field has the keys from the start: a scanner is quicker than the moment the field would
    // take them, and its Enter must never reach the dialog's buttons.
    input_->setFocus();
    // With input_ as the context object, the call is dropped if the dialog is destroyed within the
    // delay.
    QTimer::singleShot(kFocusDelayMs, input_, [this] {
        if (isVisible()) input_->setFocus();
    });
    // Needs item_ and confirm_, so it stays behind their creation; it also gives the button its
    // first text.
    refresh();
}

bool MarkingCodeDialogBase::eventFilter(QObject* watched, QEvent* event) {
    // The next code a scanner sends while the verdict on the last one shows, or before the field
    // has taken the keys from the opening dialog: its keys go on into the field, so no character
    // of it is lost.
    const bool beforeTheField = watched == this && focusWidget() != input_ && focusWidget() != badge_;
    // Handles keys that reach the badge or the dialog instead of the field. They are written into
    // input_ directly, without moving the focus, so the verdict can stay on show while the next
    // code builds up behind it.
    if ((watched == badge_ || beforeTheField) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on the dialog with nothing typed is the dialog's own.
            if (beforeTheField && input_->text().isEmpty()) return false;
            // While the badge shows, an empty field is submitted as well, and checkMarkingCode
            // refuses it.
            submit(input_->text());
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            input_->backspace();
            return true;
        }
        const QString text = key->text();
        // Escape and Tab carry control characters as text, so they are excluded by key and keep
        // their usual work. Other control characters go in, so that the check can see them.
        if (key->key() != Qt::Key_Escape && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && !text.isEmpty() &&
            (text.at(0).isPrint() || text.at(0).category() == QChar::Other_Control)) {
            input_->insert(text);
            return true;
        }
        // Keys without usable text, such as the arrows or Shift, go on to the widget they were
        // meant for.
        return false;
    }
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool control = text.size() == 1 && text.at(0).category() == QChar::Other_Control;
        const bool editing = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Backspace ||
                             key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape ||
                             key->key() == Qt::Key_Delete;
        // Inserts the control character by hand and swallows the event, as the field would drop
        // it. Enter, Backspace, Tab, Escape and Delete are tested by key and by character and left
        // to the field, since a scanner may send the character under another key code.
        if (control && !editing && text.at(0) != u'\r' && text.at(0) != u'\n' && text.at(0) != u'\t' && text.at(0) != u'\b' &&
            text.at(0) != QChar(0x1B) && text.at(0) != QChar(0x7F)) {
            input_->insert(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MarkingCodeDialogBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Moved into the overlay that shows it, the dialog lost the focus it gave the field: the
    // field takes the keys as it shows, before a scanner's next key comes.
    if (bottom_->currentWidget() != badge_) input_->setFocus(Qt::OtherFocusReason);
}

QString MarkingCodeDialogBase::badgeText() const { return bottom_->currentWidget() == badge_ ? badge_->text() : QString(); }

// Only queues the code and clears the field, so the next scan can start while an earlier code is
// still being checked. If judgeSubmitted is already running, its loop picks the new code up; a
// second loop beside it could judge codes out of order.
void MarkingCodeDialogBase::submit(const QString& code) {
    submitted_.append(scanner::withoutGroupSeparators(code));
    input_->clear();
    input_->setFocus();
    if (!judging_) judgeSubmitted();
}

// By default nothing is refused. A derived dialog overrides this when the answer has to be waited
// for; rules that can be decided at once belong in acceptValid.
QCoro::Task<QString> MarkingCodeDialogBase::refusalOf(QString) { co_return QString(); }

QCoro::Task<void> MarkingCodeDialogBase::judgeSubmitted() {
    // The dialog can be closed and destroyed during the co_await below, so no member may be
    // touched after it before this pointer is checked.
    QPointer<MarkingCodeDialogBase> self(this);
    judging_ = true;
    while (!submitted_.isEmpty()) {
        const QString code = submitted_.takeFirst();
        const auto verdict = checkMarkingCode(code);
        QString refused = verdict.message;
        QString status;
        // Scanning a listed code again takes it off: with A and B listed, a second A leaves B.
        // This comes before refusalOf and acceptValid, so neither sees a code that is already in
        // the list, and neither has to guard against adding it twice.
        if (verdict.valid && codes_.contains(code)) {
            codes_.removeAll(code);
            status = QStringLiteral("removing");
        } else if (verdict.valid) {
            auto asking = refusalOf(code);
            refused = co_await std::move(asking);
            if (!self) co_return;
            // acceptValid adds the code to codes_ itself and returns the status for the badge. It
            // may also call refuse and return "error"; `refused` stays empty then, so the message
            // is not shown twice.
            if (refused.isEmpty()) status = acceptValid(code);
        }
        if (!refused.isEmpty()) {
            refuse(refused);
            status = QStringLiteral("error");
        }
        showStatus(status);
        refresh();
        statusReset_->start();
    }
    // Reached when the queue is empty, with no wait after the last test of it, so a code submitted
    // later starts a new loop.
    judging_ = false;
}

// Takes the previous message down first, so that a run of bad scans leaves one bar and not a pile.
void MarkingCodeDialogBase::refuse(const QString& message) {
    if (refusal_) {
        refusal_->hide();
        refusal_->deleteLater();
    }
    refusal_ = AppFlashBar::show(this, message, FlashBarType::error);
}

// An empty status brings the input back. "adding", "removing" and "error" have their own badge;
// any other value, such as "not_found", shows the product as not found, so a misspelt status ends
// up there too.
void MarkingCodeDialogBase::showStatus(const QString& status) {
    status_ = status;
    if (status.isEmpty()) {
        bottom_->setCurrentIndex(0);
        return;
    }
    QString label;
    QColor color = parts::kAccent;
    if (status == QLatin1String("adding")) {
        label = QStringLiteral("+1");
        color = QColor(0x27, 0xAE, 0x60);
    } else if (status == QLatin1String("removing")) {
        label = QStringLiteral("-1");
        color = QColor(0xF2, 0x99, 0x4A);
    } else if (status == QLatin1String("error")) {
        label = tovix::tr(QStringLiteral("NEW_SALE_SCAN_ERROR"));
        color = parts::kError;
    } else {
        label = tovix::tr(QStringLiteral("CATALOG_PRODUCT_NOT_FOUND"));
        color = parts::kError;
    }
    badge_->setText(label);
    badge_->setStyleSheet(QStringLiteral("#markingBadge { background: %1; color: white; border-radius: 16px; font-size: 20px; font-weight: 700; }")
                              .arg(color.name()));
    bottom_->setCurrentIndex(1);
    // Moves the keys to the badge, where eventFilter catches them; the timer later returns them to
    // the field.
    badge_->setFocus();
}

// Must follow each change of codes_, as the row's count, the number on the button and its disabled
// look are all derived from the list.
void MarkingCodeDialogBase::refresh() {
    item_->setCount(int(codes_.size()));
    confirm_->setText(tovix::tr(buttonKey_) + QStringLiteral(" (") + QString::number(codes_.size()) + QStringLiteral(")"));
    confirm_->setDisabledLook(codes_.isEmpty());
    confirm_->update();
}

// ---- selling ----

ScanMarkedProductDialog::ScanMarkedProductDialog(bool editMode, QStringList markingCodes, SaleProductEntity product, QStringList taken,
                                                 QWidget* parent, ProductBarcodeCheck isProductBarcode)
    : MarkingCodeDialogBase(editMode ? QStringLiteral("NEW_SALE_MARKED_EDIT_TITLE") : QStringLiteral("NEW_SALE_MARKED_SCAN_TITLE"),
                            QStringLiteral("NEW_SALE_MARKED_SCAN_HINT_PART_"),
                            editMode ? QStringLiteral("APPLY") : QStringLiteral("NEW_SALE_ADD"), product, std::move(markingCodes), parent),
      barcode_(product.barcode),
      taken_(std::move(taken)),
      isProductBarcode_(std::move(isProductBarcode)) {}

// Catches a product's ordinary barcode scanned in place of its marking code. Without a check
// function, no code is refused here.
QCoro::Task<QString> ScanMarkedProductDialog::refusalOf(QString code) {
    if (!isProductBarcode_) co_return QString();
    auto asking = isProductBarcode_(code);
    const bool barcode = co_await std::move(asking);
    co_return barcode ? tovix::tr(QStringLiteral("NEW_SALE_MARKING_CODE_IS_PRODUCT_BARCODE")) : QString();
}

// Refuses a code held in taken_, then one whose GTIN differs from the product's. Both cases show
// their own message through refuse, and codes_ changes only when neither applies.
QString ScanMarkedProductDialog::acceptValid(const QString& code) {
    QString refused;
    if (taken_.contains(code)) {
        refused = QStringLiteral("NEW_SALE_MARKING_CODE_IN_CART");
    } else {
        // A code that names its GTIN must name this product's; a code without one is taken as it is.
        const QString gtin = sale::ReturnMarkingCodeValidator::gtinFromCode(code);
        // Brought to a common form before the comparison. If either side is empty there is nothing
        // to compare, and the code is accepted.
        const QString own = sale::ReturnMarkingCodeValidator::normalizeProductBarcode(barcode_);
        if (!gtin.isEmpty() && !own.isEmpty() && gtin != own) refused = QStringLiteral("NEW_SALE_MARKING_CODE_OF_OTHER_PRODUCT");
    }
    if (!refused.isEmpty()) {
        refuse(tovix::tr(refused));
        return QStringLiteral("error");
    }
    codes_.append(code);
    return QStringLiteral("adding");
}

namespace {
// Tells a dismissal from an answer: a dialog that is gone or was not accepted gives std::nullopt,
// never an empty list.
std::optional<QStringList> readCodes(MarkingCodeDialogBase* d, int code) {
    if (!d || code != QDialog::Accepted) return std::nullopt;
    return d->codes();
}
}  // namespace

SheetOptions scanSheetOptions(bool menuExpanded) {
    SheetOptions options;
    options.side = Side::top;
    options.radius = 24;
    options.width = kMarkingWidth;
    options.alignment = Qt::AlignTop | Qt::AlignLeft;
    // Right of the side menu, whichever width it has.
    options.padding = QMargins(menuExpanded ? 288 : 128, 0, 0, 0);
    return options;
}

// The arguments come by value, since the coroutine goes on after its caller's statement has ended
// and references could dangle by then. The menu's state is read once, as the sheet opens.
QCoro::Task<std::optional<QStringList>> ScanMarkedProductDialog::open(QWidget* parent, bool editMode, QStringList markingCodes,
                                                                      SaleProductEntity product, QStringList taken,
                                                                      ProductBarcodeCheck isProductBarcode) {
    auto* dialog = new ScanMarkedProductDialog(editMode, std::move(markingCodes), std::move(product), std::move(taken), nullptr,
                                               std::move(isProductBarcode));
    auto waiting = parts::awaitAnswer<MarkingCodeDialogBase, std::optional<QStringList>>(parent, dialog, &readCodes,
                                                                                         scanSheetOptions(main_page::MainPage::menuExpanded()));
    auto out = co_await std::move(waiting);
    co_return out;
}

QStringList markingCodesBesides(const sale::SaleItems& items, const QString& productId) {
    QStringList out;
    for (const auto& [key, line] : items) {
        // Skips the product's own line: if its codes counted as taken, a code removed while
        // editing could not be scanned in again.
        if (key != productId && line.markingCodes) out += *line.markingCodes;
    }
    return out;
}

// ---- returning ----

SaleProductEntity saleProductOf(const OrderItemEntity& line) {
    // Builds what the product row needs from an order line. The product's data come first; name,
    // SKU and barcode fall back to the line's own fields when absent, while id, image and unit
    // have no fallback.
    SaleProductEntity p;
    if (line.product) {
        p.id = line.product->id;
        p.image = line.product->mainImageUrl;
        p.name = line.product->name;
        p.sku = line.product->sku;
        p.barcode = line.product->barcode;
        p.isMarked = line.product->isMarked;
        if (line.product->measurementUnit) {
            sale::SaleMeasurementUnitEntity unit;
            unit.shortName = line.product->measurementUnit->shortName;
            p.measurementUnit = unit;
        }
    }
    if (!p.name) p.name = line.name;
    if (!p.sku) p.sku = line.sku;
    if (!p.barcode) p.barcode = line.barcode;
    return p;
}

// Gives the line's codes in their order, without those whose info names an order that already
// returned them. With A, B and C sold and B returned, A and C are left. A code without info counts
// as not yet returned.
QStringList ReturnMarkedProductDialog::returnableCodes(const OrderItemEntity& line) {
    QStringList out;
    if (!line.markingCodes) return out;
    for (const auto& code : *line.markingCodes) {
        bool taken = false;
        if (line.markingCodeInfos) {
            for (const auto& info : *line.markingCodeInfos) {
                if (info.markingCode == code && !info.returnedByOrderId.value_or(QString()).isEmpty()) {
                    taken = true;
                    break;
                }
            }
        }
        if (!taken) out.append(code);
    }
    return out;
}

ReturnMarkedProductDialog::ReturnMarkedProductDialog(OrderItemEntity line, QWidget* parent)
    : MarkingCodeDialogBase(QStringLiteral("NEW_SALE_MARKED_RETURN_TITLE"), QStringLiteral("NEW_SALE_MARKED_RETURN_HINT_PART_"),
                            QStringLiteral("APPLY"), saleProductOf(line), {}, parent),
      line_(std::move(line)) {
    // Reads line_ and not `line`, which has been moved from by now. The base class is initialised
    // before line_, so saleProductOf still saw the full line.
    returnable_ = returnableCodes(line_);
    const double quantity = line_.measurementValue.value_or(0);
    // The quantity is cut to whole pieces and is at least 1: 2.7 gives 2, while 0.4, a missing
    // quantity or a NaN gives 1.
    maxCodes_ = std::max(1, std::isfinite(quantity) ? int(std::trunc(quantity)) : 1);
}

// With returnable codes known, a code must be one of them, and that list is itself the limit.
// Otherwise the code is matched to the product by barcode and maxCodes_ sets the limit: with a
// quantity of 2, a third code gives "not_found".
QString ReturnMarkedProductDialog::acceptValid(const QString& code) {
    if (!returnable_.isEmpty()) {
        if (!returnable_.contains(code)) return QStringLiteral("not_found");
        codes_.append(code);
        return QStringLiteral("adding");
    }
    const std::optional<QString> barcode = line_.product && line_.product->barcode ? line_.product->barcode : line_.barcode;
    if (codes_.size() < maxCodes_ && sale::ReturnMarkingCodeValidator::belongsToProduct(code, barcode)) {
        codes_.append(code);
        return QStringLiteral("adding");
    }
    return QStringLiteral("not_found");
}

QCoro::Task<std::optional<QStringList>> ReturnMarkedProductDialog::open(QWidget* parent, OrderItemEntity line) {
    auto* dialog = new ReturnMarkedProductDialog(std::move(line));
    SheetOptions fromTheTop;
    fromTheTop.side = Side::top;
    fromTheTop.width = kMarkingWidth;
    auto waiting = parts::awaitAnswer<MarkingCodeDialogBase, std::optional<QStringList>>(parent, dialog, &readCodes, fromTheTop);
    auto out = co_await std::move(waiting);
    co_return out;
}

// Asks for the codes of one line after another. A line needs them if it was sold with codes,
// whatever `eposEnabled` says, or if it is a marked product and `eposEnabled` is set. An empty
// hash means that no line needed codes; std::nullopt means that the collecting was broken off.
QCoro::Task<std::optional<QHash<QString, QStringList>>> collectReturnMarkingCodes(QPointer<QWidget> context, bool eposEnabled,
                                                                                  QList<OrderItemEntity> lines) {
    QHash<QString, QStringList> collected;
    for (const auto& line : lines) {
        const bool hasCodes = line.markingCodes && !line.markingCodes->isEmpty();
        const bool marked = line.product && line.product->isMarked.value_or(false);
        if (!hasCodes && !(eposEnabled && marked)) continue;
        if (!context) co_return std::nullopt;
        auto asking = ReturnMarkedProductDialog::open(context.data(), line);
        const std::optional<QStringList> codes = co_await std::move(asking);
        // One dismissed dialog ends the whole run, and the codes gathered so far are dropped, so
        // the caller does not get a partial set. The context is tested again because it may have
        // been destroyed while the dialog was open.
        if (!context || !codes || codes->isEmpty()) co_return std::nullopt;
        const QString productId = line.product ? line.product->id.value_or(QString()) : QString();
        collected.insert(productId, *codes);
    }
    co_return collected;
}

}  // namespace tovix::new_sale
