/*
 * Builds the shared dialogs and turns the way they close into an answer. The constructors frame
 * the dialog through whiteFrame, lay out their labels with text, and wire cancel, close and back
 * to reject. showKitDialog puts a finished dialog on the top layer and awaits it; closing without
 * a value counts as false. The dialog with the codes keeps its page and page size itself: the
 * pagination widgets report a choice, the choice changes that state, and refresh writes it back to
 * the list and to them.
 */
#include "core/shared_ui/dialogs/kit_dialogs.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/pagination/pagination_items.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix {

namespace {
// The text wraps inside the fixed widths of the dialogs, so a long translation adds lines instead
// of widening them.
QLabel* text(const QString& t, int px, bool bold, const QString& color, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3;").arg(px).arg(bold ? 700 : 400).arg(color));
    return l;
}
// Call it while the dialog is being built: changing the window flags hides a widget that is
// already shown.
void whiteFrame(QDialog* d) {
    // Drawn over the window as the kit's dialogs are, never as a window with a title bar.
    d->setWindowFlags(d->windowFlags() | Qt::FramelessWindowHint);
    d->setObjectName(QStringLiteral("kitDialog"));
    // By a property, not the name: callers name their dialogs for the tests.
    d->setProperty("kitDialog", true);
    // Set after the property, because a style sheet is not matched again when a property changes
    // later. The selector keeps the white ground and the radius off the labels and buttons inside.
    d->setStyleSheet(QStringLiteral("QDialog[kitDialog=\"true\"] { background: white; border-radius: 24px; }"));
}
}  // namespace

QCoro::Task<bool> showKitDialog(QWidget* context, QDialog* dialog, DialogOptions options) {
    auto showing = showDialogCustom<bool>(topLayerOver(context), dialog, options);
    const std::optional<bool> answer = co_await std::move(showing);
    co_return answer.value_or(false);
}

CommonAlertDialog::CommonAlertDialog(const QString& iconName, const QString& title, const QString& description,
                                     std::function<void(QDialog&)> onConfirm, QString cancelLabel, QString confirmLabel,
                                     QWidget* parent)
    : QDialog(parent) {
    whiteFrame(this);
    setFixedSize(768, 384);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 48, 32, 48);
    column->setSpacing(16);
    // First in the Tab order, as the cross stands above the answers; drawn over the rows.
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("alertClose"));
    // Tied to the fixed width above: 768 - 32 - 48 puts the left edge at 688, which leaves a
    // margin of 32 beside a cross 48 wide. A new dialog width has to be carried over here.
    close->move(768 - 32 - 48, 32);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("alertIcon"));
    icon->setPixmap(AppIcon(iconName + QStringLiteral(".svg")).pixmap(QSizeF(36, 41), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(text(title, 36, true, QStringLiteral("#333333"), this));
    column->addWidget(text(description, 16, false, QStringLiteral("#6F6F6F"), this));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(32);
    buttons->addStretch();
    cancel_ = new CustomButton(cancelLabel.isEmpty() ? tovix::tr(QStringLiteral("PRINT_CANCEL")) : cancelLabel,
                               QColor(0xF5, 0xF5, 0xF5), QColor(0x49, 0x93, 0xDD), this);
    cancel_->setObjectName(QStringLiteral("alertCancel"));
    cancel_->setFixedSize(196, 56);
    confirm_ = new CustomButton(confirmLabel.isEmpty() ? tovix::tr(QStringLiteral("DELETE")) : confirmLabel,
                                QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    confirm_->setObjectName(QStringLiteral("alertConfirm"));
    // The height stays; the width is a floor that the loop below may raise. A label 200.4 wide is
    // rounded up to 201 and gets 249, while one 100 wide would get 148 and keeps 196.
    confirm_->setFixedSize(196, 56);
    // A long label widens its button, within the dialog, rather than being cut.
    for (CustomButton* b : {cancel_, confirm_}) b->setFixedWidth(std::clamp(int(std::ceil(b->labelWidth())) + 48, 196, 440));
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    buttons->addStretch();
    column->addLayout(buttons);
    // Children made later are stacked above earlier ones, so the cross, made early for the Tab
    // order, is lifted to stay visible and clickable where the rows overlap it.
    close->raise();
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    // Return takes the safe answer; the confirmed action needs Tab or a click.
    setModalDefault(cancel_);
    // The click does not accept the dialog: onConfirm receives it by reference and decides when it
    // closes, for instance after work shown by setConfirmLoading. The lambda holds its own copy of
    // the function, as the constructor's argument is gone by then.
    connect(confirm_, &QAbstractButton::clicked, this, [this, onConfirm] {
        if (onConfirm) onConfirm(*this);
    });
}

// Cancel and the cross are not touched, so they still reject the dialog while the action runs.
void CommonAlertDialog::setConfirmLoading(bool loading) { confirm_->setLoading(loading); }

// Takes translation keys, not texts. Only the width is fixed, so the height follows the wrapped
// description. The button rejects, so showKitDialog gives false for a notice closed with it.
NoticeDialog::NoticeDialog(const QString& titleKey, const QString& descriptionKey, const QString& buttonKey, QWidget* parent)
    : QDialog(parent) {
    whiteFrame(this);
    setFixedWidth(768);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 48, 32, 48);
    column->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::warningTriangular({}, 48).pixmap(QSizeF(48, 48), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(text(tovix::tr(titleKey), 36, true, QStringLiteral("#333333"), this));
    column->addWidget(text(tovix::tr(descriptionKey), 18, false, QStringLiteral("#6F6F6F"), this));
    auto* close = new CustomButton(tovix::tr(buttonKey), QColor(0xF9, 0xF9, 0xF9), QColor(0x1F, 0x78, 0xFF), this);
    close->setObjectName(QStringLiteral("noticeClose"));
    close->setFixedSize(240, 56);
    column->addWidget(close, 0, Qt::AlignHCenter);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
}

NoticeDialog* NoticeDialog::actionRequiresInternetConnection(QWidget* parent) {
    return new NoticeDialog(QStringLiteral("DEBT_OFFLINE_TITLE"), QStringLiteral("DEBT_OFFLINE_DESCRIPTION"),
                            QStringLiteral("DEBT_CLOSE"), parent);
}

NoticeDialog* NoticeDialog::cannotDeleteOrderWithPartiallyPaidDebt(QWidget* parent) {
    return new NoticeDialog(QStringLiteral("DEBT_CANNOT_DELETE_ORDER_TITLE"),
                            QStringLiteral("DEBT_CANNOT_DELETE_ORDER_DESCRIPTION"), QStringLiteral("DEBT_CLOSE"), parent);
}

QStringList codesOfPage(const QStringList& codes, int page, int pageSize) {
    // Page 3 of 23 codes at 10 a page starts at index 20 and yields the last three; page 4 starts
    // past the end and yields none. The guard matters because mid reads a length of -1 as all the
    // rest.
    if (page < 1 || pageSize <= 0) return {};
    return codes.mid((page - 1) * pageSize, pageSize);
}

MarkingCodesDialog::MarkingCodesDialog(const QString& productName, QStringList codes, QWidget* parent)
    : QDialog(parent), codes_(std::move(codes)) {
    whiteFrame(this);
    setFixedWidth(784);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    auto* header = new QHBoxLayout;
    auto* back = new CircularButton(AppIcons::arrowBack(), this);
    back->setObjectName(QStringLiteral("markingBack"));
    connect(back, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    // The heading keeps its own height; a short list leaves the room below it.
    for (auto* line : {text(tovix::tr(QStringLiteral("SHARED_MARKING_CODES_TITLE")), 18, true, QStringLiteral("#333333"), this),
                       text(productName, 14, false, QStringLiteral("#BDBDBD"), this)}) {
        line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        titles->addWidget(line);
    }
    header->addLayout(titles, 1);
    header->addSpacing(48);
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #EAEAEA;"));
    column->addWidget(divider);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("markingCodes"));
    list_->setStyleSheet(QStringLiteral("QListWidget { border: none; font-size: 16px; } QListWidget::item { height: 56px; }"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // The list scrolls instead of pushing the footer off the screen: 1080 available pixels cap it
    // at 746. The floor of 112 keeps two rows of 56 on a low screen.
    if (QScreen* screen = this->screen()) list_->setMaximumHeight(std::max(112, screen->availableGeometry().height() - 334));
    column->addWidget(list_, 1);
    column->addStretch(1);
    auto* footer = new QHBoxLayout;
    pagination_ = new PaginationWidget(this);
    sizes_ = new PaginationSortWidget(this);
    footer->addWidget(pagination_);
    footer->addStretch();
    footer->addWidget(sizes_);
    column->addLayout(footer);
    connect(pagination_, &PaginationWidget::pageChanged, this, &MarkingCodesDialog::choosePage);
    connect(sizes_, &PaginationSortWidget::limitChanged, this, &MarkingCodesDialog::choosePageSize);
    refresh();
}

int MarkingCodesDialog::pageCount() const { return pageCountFor(int(codes_.size()), pageSize_); }
QStringList MarkingCodesDialog::shownCodes() const { return codesOfPage(codes_, page_, pageSize_); }

void MarkingCodesDialog::choosePage(int page) {
    page_ = page;
    refresh();
}

// The old page may not exist at the new size: 23 codes have a page 3 at 10 a page but a single
// page at 50.
void MarkingCodesDialog::choosePageSize(int size) {
    pageSize_ = size;
    page_ = 1;
    refresh();
}

// Call it after a change of page_ or pageSize_. The list is emptied first, as addItem appends to
// what is there.
void MarkingCodesDialog::refresh() {
    list_->clear();
    for (const auto& code : shownCodes()) list_->addItem(code);
    pagination_->setPages(page_, pageCount());
    sizes_->setLimit(pageSize_);
}

}  // namespace tovix
