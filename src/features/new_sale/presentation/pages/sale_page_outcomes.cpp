// The sale page's reactions to the order's and the cart's outcomes, the choice among several
// products for one code, the unknown-code flow, parking and the scanner's codes.

#include "features/new_sale/presentation/pages/sale_page.h"

#include "features/new_sale/presentation/pages/sale_page_rules.h"
#include "features/new_sale/presentation/widgets/marking_code_dialogs.h"
#include "features/new_sale/presentation/widgets/cashbox_dialogs.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/shared/confirmation_waiter.h"
#include "features/shared/gcc_workarounds.h"

#include "core/async/async.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/dialogs/window_backdrop.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/sale/domain/rules/discount_limit_policy.h"

#include <QApplication>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovix::new_sale {

using sale::SaleState;

namespace {
// Statuses other than these two, such as initial, are not yet an outcome to react to.
bool submissionFinished(SubmissionStatus s) { return s == SubmissionStatus::success || s == SubmissionStatus::failure; }

// Takes the cubit as a QPointer because the park sheet may ask after the cubit is gone; the answer
// is then not to print.
QCoro::Task<bool> printsPostponedSale(QPointer<PrintReceiptCubit> print) {
    if (!print) co_return false;
    auto asking = print->printsPostponedSale();
    const bool prints = co_await std::move(asking);
    co_return prints;
}
}  // namespace

// Handles a failed order creation, then a failed order action, then the end of parking. Statuses
// are put back by events to the bloc, not by changing the state here.
void NewSalePage::reactToOrder(const SaleState& s) {
    auto& bloc = *bloc_;
    // takeOutcome stands first in the condition, so it is given every creation status and not just
    // the failures.
    if (takeOutcome(kCreateOrder, s.createOrderStatus) && s.createOrderStatus == SubmissionStatus::failure) {
        if (!s.errorMessage.isEmpty()) flash(s.errorMessage, true, errorFlashWidth(s.errorMessage));
        sale::ChangeStatusEvent reset;
        reset.createOrderStatus = SubmissionStatus::initial;
        bloc.add(reset);
    }

    if (s.orderActionStatus == SubmissionStatus::failure) {
        // A failure that takeOutcome does not hand over ends the whole reaction, so the parking
        // outcome below is not looked at while the failed status stands.
        if (!takeOutcome(kOrderAction, s.orderActionStatus)) return;
        // The cases go from the most specific to the general: an unknown code, then several
        // products for one code, then a plain message. The message is flashed only when neither of
        // the first two applies.
        if (s.createProductBarcode && !s.createProductBarcode->isEmpty()) {
            if (services_.showUnknownBarcodeFlow) {
                startUnknownBarcodeFlow(s);
            } else {
                // Without the product-creation flow the code is simply not in the catalogue.
                flash(tovix::tr(QStringLiteral("PRODUCT_DOES_NOT_EXIST_IN_CATALOG")), true);
            }
        } else if (s.hasProductsWithSameBarcode) {
            // The dialog's coroutine takes its own copy of the state, so the reset below can empty
            // the product list while the dialog is still open.
            showProductsWithSameBarcodeDialog(s);
            sale::ChangeStatusEvent reset;
            reset.orderActionStatus = SubmissionStatus::initial;
            // The list and its flag are cleared together with the status; a flag left set would
            // make a later, unrelated failure open this dialog again.
            reset.productsWithSameBarcode = QList<sale::SaleProductEntity>{};
            reset.hasProductsWithSameBarcode = false;
            bloc.add(reset);
            return;
        } else if (!s.errorMessage.isEmpty()) {
            flash(s.errorMessage, true, errorFlashWidth(s.errorMessage));
        }
        sale::ChangeStatusEvent reset;
        reset.orderActionStatus = SubmissionStatus::initial;
        bloc.add(reset);
        return;
    }

    if (submissionFinished(s.createPostponeStatus) && takeOutcome(kPostpone, s.createPostponeStatus)) {
        // The parked receipt is printed only once the order is really parked.
        const auto printId = std::exchange(parkPrintOrderId_, std::nullopt);
        // The print id has already been taken out of the member, so a failed park leaves nothing
        // behind that a later park could print.
        if (s.createPostponeStatus == SubmissionStatus::failure) {
            if (!s.errorMessage.isEmpty()) flash(s.errorMessage, true, errorFlashWidth(s.errorMessage));
            return;
        }
        analytics(QStringLiteral("new_sale_postponed"));
        // The number is read from this state before the clearing event is sent; an order without a
        // number gives an empty one.
        const QString text = Translator::instance().tr(QStringLiteral("NEW_SALE_POSTPONE_CREATED"), {},
                                                       {{QStringLiteral("number"), s.order.orderNumber.value_or(QString())}});
        flash(text, false, 500);
        // Printing is started and not waited for. It has its own copy of the id, so clearing the
        // sale next does not affect it.
        if (printId) onPrint(*printId);
        bloc.add(sale::ClearStateEvent{});
        bloc.add(sale::GetUserSelfEvent{false});
    }
}

// A notice is flashed when it differs from the one in the previous state, or when there is no
// previous state, so other state changes do not repeat it. The event then tells the bloc that it
// was shown.
void NewSalePage::reactToNotices(const SaleState& s) {
    if (s.discountLimitNotice && (!previous_ || previous_->discountLimitNotice != s.discountLimitNotice)) {
        flash(sale::DiscountLimitMessage::message(s.discountLimitNotice->violation, s.discountLimitNotice->productNames), true, 650);
        bloc_->add(sale::DiscountLimitNoticeShownEvent{});
    }
}

// ---- several products for one code ----

void NewSalePage::showProductsWithSameBarcodeDialog(const SaleState& s) { pickFromSameBarcode(s); }

// Takes the state by value because it is used after each wait, when the caller's reference may no
// longer be valid. The steps are the choice of product, the scan of marking codes if one is
// needed, and the add.
QCoro::Task<void> NewSalePage::pickFromSameBarcode(SaleState s) {
    if (!services_.selectProduct) co_return;
    QPointer<NewSalePage> self(this);
    auto select = services_.selectProduct;
    auto picking = select(this, s.productsWithSameBarcode, s.wholesaleSwitch);
    const std::optional<sale::SaleProductEntity> picked = co_await std::move(picking);
    // The page may be destroyed while the dialog is open, so self is tested before any member is
    // touched.
    if (!self || !picked || !self->bloc_ || self->bloc_->isClosed()) co_return;
    const bool negative = self->services_.storage && self->services_.storage->allowNegativeBalance();
    std::optional<QStringList> codes;
    // Codes are asked for only when eposEnabled is set and the product is marked and not counted
    // as out of stock. Otherwise the product goes on to addProduct with codes unset, which is not
    // the same as an empty list.
    if (s.eposEnabled && picked->isMarked.value_or(false) && !countsAsOutOfStock(*picked, negative)) {
        if (!self->isVisible() || !self->services_.panels.scanMarkingCodes) co_return;
        // If the product is already in the order, the dialog starts from the codes of that line;
        // otherwise it starts from an empty list.
        const auto* line = s.order.items.find(picked->id.value_or(QString()));
        const QStringList already = line && line->markingCodes ? *line->markingCodes : QStringList{};
        auto scan = self->services_.panels.scanMarkingCodes;
        auto scanning = scan(self.data(), already, *picked, false, markingCodesBesides(s.order.items, picked->id.value_or(QString())));
        const std::optional<QStringList> scanned = co_await std::move(scanning);
        if (!self) co_return;
        // Focus returns to the search before the answer is examined, so it does so after a
        // cancelled scan too. Cancelling adds nothing.
        SaleScreenFocus::instance().focusProductSearch();
        if (!scanned) co_return;
        codes = *scanned;
    }
    self->addProduct(*picked, s, codes);
}

void NewSalePage::addProduct(const sale::SaleProductEntity& product, const SaleState& s, std::optional<QStringList> codes) {
    if (!bloc_ || bloc_->isClosed()) return;
    // Without a storage, a negative balance counts as not allowed.
    const bool negative = services_.storage && services_.storage->allowNegativeBalance();
    bloc_->add(pickedProductAdd(product, s.order, codes, negative));
}

// ---- a code that matches no product ----

void NewSalePage::startUnknownBarcodeFlow(const SaleState& s) {
    if (!services_.showUnknownBarcodeFlow) return;
    UnknownBarcodeRequest request;
    request.barcode = s.createProductBarcode.value_or(QString());
    request.mayCreate = isActive(s.permissions, QStringLiteral("product-create"));
    // A missing storage counts as online. Attaching the code to an existing product needs the
    // connection, the edit permission and the setting for several barcodes; creating a product
    // needs only its permission.
    const bool online = !services_.storage || services_.storage->internetConnection();
    request.mayAttach = isActive(s.permissions, QStringLiteral("product-edit")) && s.multipleBarcodesEnabled && online;
    request.shopId = storedShopId();
    request.fiscalMode = s.eposEnabled;
    QPointer<NewSalePage> self(this);
    // The flow may answer long after it was started, so the callback holds a guarded pointer and
    // does nothing once the page or its bloc is gone.
    request.onProduct = [self](sale::SaleProductEntity product, std::optional<QStringList> codes) {
        if (!self || !self->bloc_ || self->bloc_->isClosed()) return;
        self->bloc_->add(unknownBarcodeAdd(product, codes));
    };
    services_.showUnknownBarcodeFlow(this, std::move(request));
}

// ---- the scanner ----

bool NewSalePage::blockedByPostpone() {
    // A parked order blocks the caller even when no notice hook is set; the hook only decides
    // whether the cashier sees why.
    if (!bloc_ || !bloc_->state().isOrderPostpone) return false;
    if (services_.panels.showEditDisabledPostpone) services_.panels.showEditDisabledPostpone(this);
    return true;
}

void NewSalePage::onScannedCode(const QString& code) {
    if (!bloc_ || bloc_->isClosed() || code.trimmed().isEmpty()) return;
    // A queue that is not empty also makes a new code wait, which keeps the scans in order. If A
    // waits behind a dialog and B arrives just after it closes, B is queued after A instead of
    // overtaking it.
    if (!scansAfterDialog_.isEmpty() || dialogOverPage()) {
        scansAfterDialog_.append(code);
        scanAfterDialogs();
        return;
    }
    applyScan(code);
}

bool NewSalePage::dialogOverPage() const { return dialogsAhead_ > 0 || modalOver(this) != nullptr; }

QCoro::Task<void> NewSalePage::scanAfterDialogs() {
    using namespace std::chrono_literals;
    // One run at a time empties the queue. Each code that arrives calls this again, and the flag
    // makes the extra calls return at once while the first run picks up their codes.
    if (scanningAfterDialogs_) co_return;
    scanningAfterDialogs_ = true;
    QPointer<NewSalePage> self(this);
    // The loop goes through self because the page may be destroyed during either wait.
    while (self && !self->scansAfterDialog_.isEmpty()) {
        if (self->dialogOverPage()) {
            // The dialog's answer (the marked product's line) goes first.
            co_await async::delay(20ms);
            continue;
        }
        if (!self->bloc_ || self->bloc_->isClosed()) break;
        self->applyScan(self->scansAfterDialog_.takeFirst());
        // The scan's look-up, and the dialog it may open, before the next scan.
        auto settling = self->bloc_->cartSettled();
        co_await std::move(settling);
    }
    if (self) self->scanningAfterDialogs_ = false;
}

void NewSalePage::applyScan(const QString& code) {
    if (!bloc_ || bloc_->isClosed()) return;
    if (options_.isGrocerySale) {
        // The grocery screen adds the code as its search's Enter does; the page only tells a scan
        // from typing, so that none of its keys lands in a field of the screen.
        if (grocery_ && view_ == View::body) QMetaObject::invokeMethod(grocery_, "scan", Qt::DirectConnection, Q_ARG(QString, code));
        return;
    }
    // A scan while a fresh order is being opened waits for it instead of being lost; after a
    // payment the sale screen stays up while the next order is written.
    if (view_ == View::loader || !bloc_->state().order.orderId) {
        heldScans_.append(code);
        return;
    }
    // blockedByPostpone may open a notice, so it comes last and is asked only when the sale body
    // is showing.
    if (view_ != View::body || blockedByPostpone()) return;
    const auto& s = bloc_->state();
    // When exchange is not allowed the code is dropped, and a message appears only if the returned
    // order was fully paid that way.
    if (!s.canExchange) {
        if (sale::SaleBloc::isFullyPaidByTovixPay(s.returnOrder)) flash(tovix::tr(QStringLiteral("TOVIX_PAY_EXCHANGE_NOT_ALLOWED")), true, 500);
        return;
    }
    bloc_->add(sale::AddByBarcode{code});
    // A scan ends what the cashier was typing: the page takes the keys, so the next key is a
    // hotkey (L pays, F1 takes cash) and not a letter in a field.
    if (QWidget* keys = window()->focusWidget(); keys && keys != this && isAncestorOf(keys)) {
        // Focus that is already on the page itself, or outside it, is left where it is.
        SaleScreenFocus::instance().requestMainFocus();
    }
}

// ---- the cash box ----

void NewSalePage::openCashBoxOperations(QWidget*, std::function<void()> onNewSale) {
    if (!bloc_ || bloc_->isClosed()) return;
    QPointer<NewSalePage> self(this);
    auto* popup = new QFrame(window(), Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    drawOverWindow(popup, this);
    QPointer<QFrame> popupGuard(popup);
    // The popup deletes itself on closing and may already have been closed by a click outside,
    // hence the guarded pointer. That deletion is deferred by Qt, so the card's callback can
    // finish after calling close.
    auto close = [popupGuard] {
        if (popupGuard) popupGuard->close();
    };
    auto* card = new CashBoxOperations(
        [self, close] {
            close();
            if (!self || !self->bloc_) return;
            ConnectivityView connectivity;
            connectivity.isOnline = self->services_.isOnline;
            connectivity.onChange = self->services_.onConnectivity;
            auto goToErrors = self->services_.goToSyncErrors;
            ExitCashboxAlertDialog::open(self.data(), *self->bloc_, goToErrors, connectivity);
        },
        [self, close, onNewSale] {
            close();
            if (self) self->changeCashBox(onNewSale);
        },
        popup);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    // The size must be settled before the move, which uses the popup's width. In a window 1920
    // wide a popup of 300 starts at 1920 - 418 - 300 = 1202 and ends at 1502.
    popup->adjustSize();
    // Under the bar's cash-box button: 112 from the top, 418 from the right of the window.
    const QWidget* w = window();
    popup->move(w->mapToGlobal(QPoint(w->width() - 418 - popup->width(), 112)));
    popup->show();
}

QCoro::Task<void> NewSalePage::changeCashBox(std::function<void()> onNewSale) {
    if (services_.storage && !services_.storage->internetConnection()) {
        flash(tovix::tr(QStringLiteral("NO_INTERNET_CONNECTION")), true);
        co_return;
    }
    if (!bloc_ || !services_.cashBoxPicker) co_return;
    QPointer<NewSalePage> self(this);
    // This refers into the bloc's live state, so it is read only before the wait below; after it
    // the reference might be stale.
    const auto& user = bloc_->state().user;
    ChangeCashBoxDeps deps;
    deps.repository = services_.cashBoxPicker;
    deps.socket = services_.cashBoxSocket.data();
    deps.storage = services_.storage;
    auto opening = ChangeCashBoxDialog::open(this, user.currentCashboxId, user.currentShopId.value_or(QString()), deps);
    const auto moved = co_await std::move(opening);
    // onNewSale runs only if the dialog reports a move and the page still exists.
    if (self && moved && onNewSale) onNewSale();
}

// ---- parking ----

void NewSalePage::park() {
    // The postpone check is last because it can show its notice, which makes sense only while
    // there is a bloc to park with.
    if (!bloc_ || bloc_->isClosed() || blockedByPostpone()) return;
    const auto& order = bloc_->state().order;
    parkFlow(order.orderId, order.comment.value_or(QString()));
}

// The park sheet's note replaces the order's: it starts with the sale's note, so that parking
// keeps it unless the cashier changes it there.
QCoro::Task<void> NewSalePage::parkFlow(std::optional<QString> orderId, QString note) {
    if (!services_.openPostponeSheet) co_return;
    QPointer<NewSalePage> self(this);
    // The cubit is guarded separately from the page because the sheet calls printDefault on its
    // own.
    QPointer<PrintReceiptCubit> print(print_.get());
    std::function<QCoro::Task<bool>()> printDefault = [print] { return printsPostponedSale(print); };
    auto open = services_.openPostponeSheet;
    auto opening = open(this, note, printDefault);
    const auto answer = co_await std::move(opening);
    // A dismissed sheet changes nothing: no event is sent and no print id is stored.
    if (!self || !answer || !self->bloc_ || self->bloc_->isClosed()) co_return;
    // The receipt waits for the park to succeed (see the reaction to createPostponeStatus).
    self->parkPrintOrderId_ = answer->print && orderId ? orderId : std::nullopt;
    // Sent after the print id is stored, so that the reaction to the finished park finds it.
    self->bloc_->add(sale::CreatePostponeEvent{answer->comment, answer->time});
}

// Takes the id by value, since a reference could dangle once the coroutine is suspended. Without a
// print cubit the cashier gets the print failure message.
QCoro::Task<void> NewSalePage::onPrint(QString orderId) {
    if (!print_) {
        flash(tovix::tr(PrintReceiptCubit::kPrintFailed), true);
        co_return;
    }
    QPointer<PrintReceiptCubit> print(print_.get());
    auto printing = print->printReceipt(orderId);
    co_await std::move(printing);
}

}  // namespace tovix::new_sale
