// Paying from the sale page: the payment page as a sheet over the sale, the quick cash payment,
// and the receipt after a paid sale by the receipt print mode.

#include "features/new_sale/presentation/pages/sale_page.h"

#include "core/async/completer.h"
#include "core/localization/translator.h"
#include "core/shared_ui/focus_chain.h"
#include "core/utils/scanner/scanner_keys.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/new_sale/presentation/pages/sale_gate_events.h"
#include "features/new_sale/presentation/pages/sale_page_rules.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"
#include "features/shared/gcc_workarounds.h"

#include <QScopeGuard>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tovix::new_sale {

using sale::SaleState;

namespace {

// A payment under way holds its sheet: a tap beside it or Escape waits, as the page's own back does.
// Keys the sheet itself holds (in a scaled window's scene the keys may land on it rather than on
// the page it shows) are the page's hotkeys.
class PaymentSheetGuard : public QObject {
public:
    PaymentSheetGuard(ModalRoute* route, payment::MakePaymentPage* page) : QObject(route), route_(route), page_(page) {
        route->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != route_ || !page_ || handingOn_) return false;
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && QApplication::focusWidget() == route_.data()) {
            QWidget* keys = page_->focusWidget();
            if (!keys || !page_->isAncestorOf(keys) || !keys->isVisible()) keys = page_;
            handingOn_ = true;
            QCoreApplication::sendEvent(keys, event);
            handingOn_ = false;
            return true;
        }
        if (!page_->isPaying()) return false;
        const bool beside = type == QEvent::MouseButtonPress &&
                            !route_->surface()->geometry().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        const bool escape = type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (!beside && !escape) return false;
        event->accept();
        return true;
    }

private:
    QPointer<ModalRoute> route_;
    QPointer<payment::MakePaymentPage> page_;
    bool handingOn_ = false;
};

// The payment page's answer and the keys typed once the payment was on its way (a scan, the
// keys for the next sale), taken while the page is still there.
struct PaymentAnswer {
    QString result;
    QList<payment::MakePaymentPage::TypedKey> typedAhead;
};

// The payment page over the sale: a sheet 1152 wide and as high as the window. A tap beside it
// closes an ordinary payment, never a quick one, which shows on no surface of its own. The answer
// comes as the page gives it: the sale goes on while the sheet slides out.
QCoro::Task<PaymentAnswer> runPaymentSheet(QWidget* context, payment::MakePaymentPage* page, bool quick) {
    if (page->objectName().isEmpty()) page->setObjectName(QStringLiteral("makePaymentPage"));
    // The sheet paints the surface under the page: a page that filled itself would be cut out
    // of the sheet's rounded corners.
    page->setAutoFillBackground(false);
    SheetOptions options;
    options.width = 1152;
    options.barrierDismissible = !quick;
    if (quick) options.backgroundColor = Qt::transparent;
    QPointer<ModalRoute> route = openSheet(
        context, [page] { return page; }, options);
    // The page's hotkeys are its own from the start.
    page->setFocus(Qt::OtherFocusReason);
    route->setObjectName(QStringLiteral("paymentSheet"));
    new PaymentSheetGuard(route, page);
    auto answer = std::make_shared<async::Completer<PaymentAnswer>>();
    QPointer<payment::MakePaymentPage> guard(page);
    QObject::connect(page, &payment::MakePaymentPage::finished, route, [route, guard, answer](const QString& result) {
        answer->complete(PaymentAnswer{result, guard ? guard->takeKeysTypedAhead() : QList<payment::MakePaymentPage::TypedKey>{}});
        if (route) route->close();
    });
    // Closed beside the page (a tap, Escape): no answer.
    QObject::connect(route, &ModalRoute::finished, route, [guard, answer] {
        answer->complete(PaymentAnswer{QString(), guard ? guard->takeKeysTypedAhead() : QList<payment::MakePaymentPage::TypedKey>{}});
    });
    QObject::connect(route, &QObject::destroyed, [answer] { answer->complete(PaymentAnswer{}); });
    auto waiting = answer->wait();
    PaymentAnswer given = co_await waiting;
    co_return given;
}

QCoro::Task<bool> askToPrint(QPointer<NewSalePage> page, QString orderId) {
    if (!page) co_return false;
    auto asking = page->previewReceipt(orderId);
    const bool answer = co_await std::move(asking);
    co_return answer;
}

}  // namespace

SalePayRequest NewSalePage::payRequestOf(const SaleState& s) const {
    SalePayRequest r;
    r.customer = s.customer;
    r.debtAmount = bloc_->returnDebtAmount();
    QPointer<NewSalePage> self(const_cast<NewSalePage*>(this));
    r.onClientSelected = [self](std::optional<CustomerEntity> customer) {
        if (self) self->clientSelected(std::move(customer));
    };
    r.order = s.order;
    r.totalPriceItems = bloc_->calculatePriceItems() + bloc_->calculatePriceReturnItems();
    return r;
}

void NewSalePage::clientSelected(std::optional<CustomerEntity> customer) {
    if (!bloc_ || bloc_->isClosed()) return;
    if (!customer || !customer->id) {
        bloc_->add(sale::RemoveCustomerEvent{});
        return;
    }
    bloc_->add(sale::SetCustomerEvent{*customer, false, {}, {}, {}});
    const QString id = customer->id.value_or(QString());
    bloc_->add(sale::GetCustomerEvent{id});
    bloc_->add(sale::GetCustomerDebtEvent{id});
}

void NewSalePage::pay() {
    if (!bloc_ || bloc_->isClosed() || view_ != View::body) return;
    const auto& s = bloc_->state();
    if (s.order.items.isEmpty() && s.returnItems.isEmpty()) return;
    onTapPay(payRequestOf(s));
}

QCoro::Task<void> NewSalePage::quickCashPay() {
    if (!bloc_ || bloc_->isClosed() || view_ != View::body || quickCashWaiting_) co_return;
    QPointer<NewSalePage> self(this);
    quickCashWaiting_ = true;
    // A change that failed meanwhile (a scan refused for its stock, say) has the cashier read its
    // message first: the key does not pay for the cart without that line.
    bool refused = false;
    const Subscription watch = bloc_->listen([&refused](const SaleState& now) { refused = refused || now.orderActionStatus == SubmissionStatus::failure; });
    auto settling = bloc_->cartSettled();
    co_await std::move(settling);
    if (!self) co_return;
    quickCashWaiting_ = false;
    if (refused || !bloc_ || bloc_->isClosed() || view_ != View::body || modalOver(this)) co_return;
    const auto& s = bloc_->state();
    if ((s.order.items.isEmpty() && s.returnItems.isEmpty()) || !s.quickCashPayEnabled()) co_return;
    if (!s.cashPaymentType) {
        flash(tovix::tr(QStringLiteral("QUICK_CASH_PAY_NO_CASH_TYPE")), true);
        co_return;
    }
    auto request = payRequestOf(s);
    request.selectedPaymentTypes.put(*s.cashPaymentType, s.order.totalPrice ? s.order.totalPrice->toDouble() : 0.0);
    onTapPay(std::move(request));
}

void NewSalePage::endQuickCashPay(bool started) {
    if (started && bloc_ && !bloc_->isClosed()) bloc_->add(sale::QuickCashPayFinishedEvent{});
}

QCoro::Task<void> NewSalePage::onTapPay(SalePayRequest request) {
    if (!bloc_ || bloc_->isClosed() || paying_) co_return;
    QPointer<NewSalePage> self(this);
    paying_ = true;
    const auto done = qScopeGuard([self] {
        if (self) self->paying_ = false;
    });
    const SaleState s = bloc_->state();
    const bool quick = !request.selectedPaymentTypes.isEmpty();
    if (quick) bloc_->add(sale::QuickCashPayStartedEvent{});

    const bool finances = services_.companyFinancesEnabled ? services_.companyFinancesEnabled() : options_.financeEnabled;
    std::optional<CashboxEntity> cashbox;
    if (!finances) {
        refreshFinancesEnabled(*bloc_);
    } else {
        for (const auto& box : s.cashBoxes) {
            if (box.id && *box.id == s.user.currentCashboxId) {
                cashbox = box;
                break;
            }
        }
        if (!cashbox) {
            endQuickCashPay(quick);
            flash(tovix::tr(QStringLiteral("CASHBOX_JOIN_FAILED")), true);
            co_return;
        }
    }

    payment::MakePaymentPageInputs inputs;
    for (const auto& cheque : s.cheques) {
        if (cheque.id && s.shop.chequeId && *cheque.id == *s.shop.chequeId) {
            inputs.cheque = cheque;
            break;
        }
    }
    inputs.order = request.order;
    inputs.shop = s.shop;
    inputs.cashierName = s.user.firstName.value_or(QString()) + QLatin1Char(' ') + s.user.lastName.value_or(QString());
    inputs.itemsTotal = request.totalPriceItems;
    inputs.loyaltyProgram = s.loyaltyProgram;
    if (request.returnItems) {
        inputs.returnItems = *request.returnItems;
    } else {
        for (const auto& [key, line] : s.returnItems) inputs.returnItems.append(line);
    }
    inputs.customer = request.customer.value_or(CustomerEntity{});
    inputs.customerDebt = s.customerDebt;
    inputs.parentLoyaltyPayment = request.soldOrder           ? request.soldOrder->loyaltyPayment
                                  : s.returnOrder.orderDetail ? s.returnOrder.orderDetail->loyaltyPayment.value_or(0)
                                                              : 0.0;
    inputs.debtAmount = request.debtAmount;
    inputs.permissions = s.permissions;
    auto onClient = request.onClientSelected;
    inputs.onClientSelected = [onClient](const CustomerEntity& c) {
        if (onClient) onClient(c.id ? std::optional<CustomerEntity>(c) : std::nullopt);
    };
    inputs.eposInfo = request.soldOrder ? request.soldOrder->receipt : s.eposInfo;
    inputs.cashbox = cashbox;
    inputs.financesEnabled = finances;
    inputs.quickPay = request.selectedPaymentTypes;
    inputs.tovixPayRefundableAmount = request.tovixPayRefundableAmount.value_or(tovixPayRefundableAmount(s));
    inputs.parentPayments = request.soldOrder ? request.parentPayments : resolveParentPayments(s, request.parentPayments);

    auto* page = services_.createPaymentPage ? services_.createPaymentPage(std::move(inputs)) : nullptr;
    if (!page) {
        // The session cannot take payments (its payment services are missing).
        endQuickCashPay(quick);
        flash(tovix::tr(QStringLiteral("PAGE_NOT_READY")), true);
        co_return;
    }
    auto paying = runPaymentSheet(this, page, quick);
    const PaymentAnswer answer = co_await std::move(paying);
    const QString& result = answer.result;
    if (!self) co_return;

    if (self->bloc_ && !self->bloc_->isClosed()) self->bloc_->add(sale::QuickCashPayFinishedEvent{});
    // The sheet's window is gone: the sale's window has the keys again, so the next F1 or L acts.
    takeKeysBack(self);
    SaleScreenFocus::instance().requestMainFocus();
    if (result != QLatin1String("success")) {
        self->replayTypedAhead(answer.typedAhead);
        co_return;
    }

    const QString orderId = request.order.orderId.value_or(QString());
    if (!request.onFinished && self->bloc_ && !self->bloc_->isClosed()) {
        self->paidOrderId_ = request.order.orderId;
        self->render(self->bloc_->state());
    }
    self->replayTypedAhead(answer.typedAhead);
    if (!self) co_return;
    if (self->isVisible()) {
        auto printing = self->printAfterSale(orderId);
        co_await std::move(printing);
        if (!self || !self->isVisible() || !self->bloc_ || self->bloc_->isClosed()) co_return;
        if (request.onFinished) request.onFinished();
    }
    if (!request.onFinished && self->bloc_ && !self->bloc_->isClosed()) {
        self->bloc_->add(sale::ClearStateEvent{});
        self->bloc_->add(sale::GetUserSelfEvent{false});
        Q_EMIT self->saleFinished(orderId);
    }
}

// The keys reach the sale screen in order as if typed on it now. A scanner's burst among them is
// told by the times the keys were pressed, not by when they are handed on here: the scan goes to
// the next sale whole, however busy the machine was meanwhile.
void NewSalePage::replayTypedAhead(const QList<payment::MakePaymentPage::TypedKey>& keys) {
    QPointer<NewSalePage> self(this);
    const auto character = [](const payment::MakePaymentPage::TypedKey& k) { return scanner::characterOf(k.key, k.modifiers, k.text); };
    const auto within = [&](int i) { return i == 0 || scanner::pressedWithinGap(keys[i - 1].time, keys[i].time); };
    for (int i = 0; i < keys.size() && self && isVisible();) {
        if (!options_.isGrocerySale) {
            QString code;
            int end = i;
            while (end < keys.size() && (end == i || within(end))) {
                const QString c = character(keys[end]);
                if (c.isEmpty()) break;
                code += c;
                ++end;
            }
            const bool enter = end < keys.size() && (keys[end].key == Qt::Key_Return || keys[end].key == Qt::Key_Enter) && within(end);
            if (enter && code.size() >= ScannerBurstListener::kMinLength) {
                onScannedCode(code);
                i = end + 1;
                continue;
            }
        }
        const auto& k = keys[i++];
        QWidget* focused = window()->focusWidget();
        QPointer<QWidget> to(focused && (focused == this || isAncestorOf(focused)) ? focused : this);
        k.sendTo(to, QEvent::KeyPress);
        if (!self) return;
        k.sendTo(to ? to.data() : this, QEvent::KeyRelease);
    }
}

QCoro::Task<void> NewSalePage::printAfterSale(QString orderId) {
    if (!print_) co_return;
    QPointer<NewSalePage> self(this);
    std::function<QCoro::Task<bool>()> question = [self, orderId] { return askToPrint(self, orderId); };
    auto printing = print_->afterSale(question, orderId);
    co_await std::move(printing);
}

QCoro::Task<bool> NewSalePage::previewReceipt(std::optional<QString> orderId) {
    if (!isVisible() || !orderId || !services_.previewReceipt || !services_.receiptPdf) co_return false;
    auto pdf = services_.receiptPdf;
    const QString id = *orderId;
    std::function<QCoro::Task<std::optional<QByteArray>>(int)> render = [pdf, id](int width) { return pdf(width, id); };
    auto preview = services_.previewReceipt;
    auto asking = preview(this, render);
    const bool answer = co_await std::move(asking);
    co_return answer;
}

}  // namespace tovix::new_sale
