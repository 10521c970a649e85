/*
 * Shows one of four things in a stack: a setup error, the loader, the open-cash-box page or the
 * sale itself, with view_ naming the current one. States of the controller enter through onState,
 * are queued, pass through react, which sends the follow-up requests, and end in render, which
 * picks the view. The gate's reads form a chain in reactToGate, and gateBehind_ says whether a
 * sale is already open while they run. Keys and scans depend on the view too, through
 * SaleScreenFocus and the scanner listener, which are shared out on show, hide and render.
 */
#include "features/new_sale/presentation/pages/sale_page.h"

#include "core/async/async.h"

#include "features/new_sale/presentation/pages/sale_gate_events.h"
#include "features/new_sale/presentation/widgets/cashbox_dialogs.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"
#include "features/shared/gcc_workarounds.h"

#include "core/database_sqlite/daos/open_orders.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/services/logging/log.h"
#include "core/services/session_events.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/main_page/main_page.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tovix::new_sale {

using sale::SaleState;

namespace {

constexpr auto kSuccess = SubmissionStatus::success;
constexpr auto kFailure = SubmissionStatus::failure;

bool finished(SubmissionStatus s) { return s == kSuccess || s == kFailure; }

void gateLog(const QString& text) { Log::i(QStringLiteral("[cashbox-gate]") + text); }

// The grocery screen starts this from a callback that may outlive the page, hence the guarded
// pointer. The request is taken by value, so it lives in the coroutine for as long as the payment
// runs.
QCoro::Task<void> groceryPay(QPointer<NewSalePage> page, SalePayRequest request) {
    if (!page) co_return;
    auto paying = page->onTapPay(std::move(request));
    co_await std::move(paying);
}

QCoro::Task<void> groceryPrint(QPointer<NewSalePage> page, QString orderId, bool showCheque) {
    if (!page || !showCheque) co_return;
    auto printing = page->onPrint(std::move(orderId));
    co_await std::move(printing);
}

using PostponeOpener = std::function<QCoro::Task<std::optional<NewSalePageServices::Postpone>>(QWidget*, QString, std::function<QCoro::Task<bool>()>)>;

QCoro::Task<bool> groceryPrintsParked(QPointer<PrintReceiptCubit> print) {
    // Without a print controller the answer is not to print.
    if (!print) co_return false;
    auto asking = print->printsPostponedSale();
    const bool prints = co_await std::move(asking);
    co_return prints;
}

QCoro::Task<std::optional<std::tuple<QString, QString, bool>>> groceryPostpone(PostponeOpener open, QPointer<PrintReceiptCubit> print,
                                                                               QWidget* parent, QString note) {
    if (!open) co_return std::nullopt;
    // Handed over as a function, so the postpone sheet can ask for the print default itself. It
    // holds the print controller by a guarded pointer, as the sheet may still be open when the
    // page has gone.
    std::function<QCoro::Task<bool>()> printDefault = [print] { return groceryPrintsParked(print); };
    auto opening = open(parent, note, printDefault);
    const auto answer = co_await std::move(opening);
    // A sheet left without an answer gives the caller the same result as a missing sheet: nothing
    // to postpone.
    if (!answer) co_return std::nullopt;
    co_return std::make_tuple(answer->comment, answer->time, answer->print);
}

QCoro::Task<void> groceryExitCashBox(QPointer<QWidget> parent, QPointer<sale::SaleBloc> bloc, GoToErrors goToErrors,
                                     ConnectivityView connectivity, QStringList openCheques, std::function<void()> onLeft) {
    if (!parent || !bloc) co_return;
    auto asking = ExitCashboxAlertDialog::open(parent.data(), *bloc, std::move(goToErrors), std::move(connectivity), std::move(openCheques));
    const auto left = co_await std::move(asking);
    // Three things must hold after the wait: the parent still exists, the dialog gave an answer,
    // and the answer is true. A dismissed dialog therefore does not run onLeft.
    if (parent && left && *left && onLeft) onLeft();
}

}  // namespace

NewSalePage::NewSalePage(NewSalePageOptions options, NewSalePageServices services, QWidget* parent)
    : QWidget(parent), options_(options), services_(std::move(services)) {
    setObjectName(QStringLiteral("newSalePage"));
    // The page is the screen's own focus: fields hand the focus back to it so keys reach the panels.
    setFocusPolicy(Qt::StrongFocus);
    main_page::MainPage::leaveFocusToPage(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("salePageError"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    stack_->addWidget(error_);

    auto* loaderBox = new QWidget(this);
    auto* loaderLayout = new QVBoxLayout(loaderBox);
    loaderLayout->addStretch(1);
    loaderLayout->addWidget(new MainLoader(loaderBox), 0, Qt::AlignCenter);
    loaderReason_ = new WaitNote(loaderBox);
    loaderReason_->setObjectName(QStringLiteral("saleLoaderReason"));
    loaderLayout->addWidget(loaderReason_);
    loaderLayout->addStretch(1);
    loader_ = loaderBox;
    stack_->addWidget(loader_);

    gateHolder_ = new QWidget(this);
    auto* gateLayout = new QVBoxLayout(gateHolder_);
    gateLayout->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(gateHolder_);

    scanner_ = new ScannerBurstListener(
        this, [this](const QString& code) { onScannedCode(code); }, this);
    // Wrapped before openPage(), because the first render there may already build the sale body,
    // which gets a copy of these panels. The original function is captured as `open`, so the
    // wrapper calls that and not itself.
    if (auto open = services_.panels.scanMarkingCodes) {
        QPointer<NewSalePage> self(this);
        services_.panels.scanMarkingCodes = [self, open](QWidget* parent, QStringList codes, sale::SaleProductEntity product, bool editMode,
                                                         QStringList taken) {
            return askMarkingCodesAfterKeys(self, open, parent, std::move(codes), std::move(product), editMode, std::move(taken));
        };
    }
    openPage();
}

NewSalePage::~NewSalePage() {
    // Lets go of the order that the state listener holds for this page, so that it no longer
    // counts as open on this screen.
    open_orders::release(this);
    if (scanner_) scanner_->setEnabled(false);
    // The panels go before the controller they draw.
    delete body_;
    body_ = nullptr;
    // Left to Qt, child widgets would be deleted in the destructor of QWidget, which runs after
    // the members of this class, the controller among them, are destroyed. Deleting them here
    // keeps the controller alive while they go.
    delete grocery_.data();
    auto& focus = SaleScreenFocus::instance();
    // Another page may have taken the main focus by now; then its held keys and its focus must not
    // be cleared from here.
    if (focus.mainFocus() == this) {
        focus.dropHeldKeys();
        focus.holdKeys(false);
        focus.setMainFocus(nullptr);
    }
    if (historySub_) disconnect(historySub_);
    // The subscriptions end before the controllers are closed, so that a state published while
    // closing cannot call into a page that is being destroyed.
    stateSub_.cancel();
    printSub_.cancel();
    if (bloc_) bloc_->close();
    if (print_) print_->close();
}

QCoro::Task<std::optional<QStringList>> NewSalePage::askMarkingCodesAfterKeys(QPointer<NewSalePage> self, MarkingCodesDialog open,
                                                                              QPointer<QWidget> parent, QStringList codes,
                                                                              sale::SaleProductEntity product, bool editMode, QStringList taken) {
    if (!self) co_return std::nullopt;
    // Counted up before the first wait, so the dialog counts as ahead already while it is only
    // about to open. Past this point there is one way out, through the matching decrement below.
    ++self->dialogsAhead_;
    // A modal dialog blocks the keys the window system still holds for the page: the keys pressed
    // before it opens (the next goods scanned right behind the marked one) reach the page first,
    // and a scan among them waits for the dialog.
    // A wait that ends late found the thread busy: keys pressed meanwhile may still be queued.
    QElapsedTimer waited;
    waited.start();
    // `late` starts as true, so at least one pause is made. Further rounds follow while the last
    // pause overran or the scanner still holds keys, and kLongestWait ends the loop even if keys
    // keep coming.
    for (bool late = true; self && (late || (self->scanner_ && self->scanner_->heldCount() > 0));) {
        if (waited.elapsed() > ScannerBurstListener::kLongestWait.count()) break;
        const qint64 before = waited.elapsed();
        co_await async::delay(ScannerBurstListener::kSettle);
        // A pause that took longer than kSettle plus kLate means the event loop was held up, so
        // one more round gives the queued keys their turn.
        late = waited.elapsed() - before > (ScannerBurstListener::kSettle + ScannerBurstListener::kLate).count();
    }
    std::optional<QStringList> answer;
    // If the page or the parent went away during the wait, the dialog is not opened and the answer
    // stays empty.
    if (self && parent) {
        auto asking = open(parent.data(), std::move(codes), std::move(product), editMode, std::move(taken));
        answer = co_await std::move(asking);
    }
    if (self) --self->dialogsAhead_;
    co_return answer;
}

void NewSalePage::openPage() {
    const auto* storage = services_.storage.get();
    const auto online = storage ? storage->store().getBool(storage_keys::internetConnection) : std::nullopt;
    gateLog(QStringLiteral(" page open: grocery=") + gateText(options_.isGrocerySale) + QStringLiteral(" financeEnabled=") +
            gateText(options_.financeEnabled) + QStringLiteral(" getUserFromApi=") + gateText(options_.getUserFromApi) +
            QStringLiteral(" storedShopId=") + gateText(storage ? storage->currentShopId() : std::nullopt) +
            QStringLiteral(" storedCashboxReconnect=") + gateText(storage && storage->cashboxReconnectRequired()) +
            QStringLiteral(" storedHistoryId=") + gateText(storage ? storage->historyId() : std::nullopt) + QStringLiteral(" online=") +
            gateText(online.value_or(true)));

    // A memory handed in with the services can outlast this page and serve the next sale. The
    // fallback lasts only as long as its holders, but lets the code below use gateMemory without a
    // null check.
    if (!services_.gateMemory) services_.gateMemory = std::make_shared<SaleGateMemory>();
    QString failure = services_.setupError;
    // A setup error given from outside wins: the controller is not even created then. Otherwise a
    // thrown exception or an empty result supplies the text, so the error view has something to
    // say.
    if (failure.isEmpty()) {
        try {
            if (services_.createBloc) bloc_ = services_.createBloc(options_.financeEnabled, options_.isGrocerySale);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!bloc_ && failure.isEmpty()) failure = QStringLiteral("The sale cannot start: its services are missing.");
    }
    if (!bloc_) {
        Log::e(QStringLiteral("sale page: ") + failure);
        error_->setText(failure);
        view_ = View::setupError;
        stack_->setCurrentWidget(error_);
        // From here the page stays without a controller and opened_ is not set; onShiftReady,
        // createOrder, render and showEvent test bloc_ for this case.
        return;
    }

    stateSub_ = bloc_->listen([this](const SaleState& s) {
        // The order the screen works on is open here: nothing else withdraws or overwrites it.
        open_orders::hold(this, {s.order.orderId.value_or(QString())});
        onState(s);
    });
    // Added only after the subscription above, so that the states this event causes reach the
    // page. Loading the user is the first link of the chain in reactToGate.
    bloc_->add(sale::GetUserSelfEvent{options_.getUserFromApi});
    bloc_->add(sale::PrefetchTovixPayShopsEvent{});

    if (services_.createPrintCubit) print_ = services_.createPrintCubit();
    if (print_) {
        printSub_ = print_->listen([this](const PrintReceiptState& s) {
            if (!s.failureKey.isEmpty()) flash(tovix::tr(s.failureKey), true);
        });
    }
    analytics(QStringLiteral("new_sale_page_enter"));
    if (services_.sessionEvents) {
        // A change of the shift reported by the session loads the user from the server again,
        // which sends the gate through its whole chain once more. The connection is kept so that
        // the destructor can cut it.
        historySub_ = connect(services_.sessionEvents.data(), &SessionEvents::cashboxHistoryChanges, this, [this] {
            if (bloc_ && !bloc_->isClosed()) bloc_->add(sale::GetUserSelfEvent{true});
        });
    }
    refreshFinancesEnabled(*bloc_);
    bloc_->refreshProductSettings();
    opened_ = true;
    // Draws the state as it is now, so the page shows its loader or its gate without waiting for
    // the next change.
    render(bloc_->state());
}

void NewSalePage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // With only the setup error to show, the page leaves the shared focus and the key feed alone.
    if (!bloc_) return;
    auto& focus = SaleScreenFocus::instance();
    focus.setMenuExpanded(main_page::MainPage::menuExpanded());
    focus.installKeyFeed(window());
    focus.setMainFocus(this);
    // The page has the keys from the start: the strip's keys work before any field was used.
    // A window handing its first focus to its first field puts it in the search; that is not
    // the cashier's choice. Keys left on the menu (its switch after a sheet was closed) would
    // act there, a Space switching the till off the service.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The page takes the focus when nothing has it, when it lies outside the page, or when
            // it sits in the search field. Another field inside the page keeps it.
            QWidget* keys = window()->focusWidget();
            if (!keys || keys == this || !isAncestorOf(keys) || keys->objectName() == QLatin1String("sale_search_input")) {
                SaleScreenFocus::instance().requestMainFocus();
            }
        },
        Qt::QueuedConnection);
    updateScanner();
}

void NewSalePage::updateScanner() {
    // Installed after the key feed, so that a scanner's burst is taken before it can act as
    // hotkeys or reach a field. The shift form reads its own.
    scanner_->setEnabled(isVisible() && (view_ == View::body || view_ == View::loader));
}

// Undoes what showEvent set up. The shared focus is released only if it is still this page's,
// since a page shown in the meantime may have claimed it.
void NewSalePage::hideEvent(QHideEvent* e) {
    scanner_->setEnabled(false);
    auto& focus = SaleScreenFocus::instance();
    if (focus.mainFocus() == this) {
        focus.dropHeldKeys();
        focus.holdKeys(false);
        focus.removeKeyFeed();
        focus.setMainFocus(nullptr);
    }
    QWidget::hideEvent(e);
}

// ---- states ----

void NewSalePage::onState(const SaleState& s) {
    // Events sent while reacting may publish states at once; those wait for this reaction.
    pending_.push_back(s);
    // Example: reacting to state A adds an event that publishes B at once. The inner call only
    // queues B and returns; the loop below takes it when react(A) has ended. So reactions do not
    // nest and run in the order the states came.
    if (reacting_) return;
    reacting_ = true;
    QPointer<NewSalePage> self(this);
    while (self && !pending_.empty()) {
        const SaleState next = pending_.front();
        pending_.pop_front();
        react(next);
    }
    // A reaction may lead to the page being deleted; then even reacting_ must not be written any
    // more.
    if (!self) return;
    reacting_ = false;
    // Drawn once for the whole queue, from the controller's current state, so states in between
    // are reacted to but not shown.
    if (bloc_) render(bloc_->state());
}

// True once for each finish. For the statuses success, success, inProgress, failure the answers
// are true, false, false, true: the running status in between arms the outcome again.
bool NewSalePage::takeOutcome(Outcome kind, SubmissionStatus status) {
    if (!finished(status)) {
        acted_[kind] = false;
        return false;
    }
    if (acted_[kind]) return false;
    acted_[kind] = true;
    return true;
}

void NewSalePage::react(const SaleState& s) {
    // A request that is running or reset again may be acted on when it next finishes.
    const std::array<SubmissionStatus, outcomeCount> statuses = {s.getUserSelfStatus, s.getCashboxStatus, s.getHistoryDevice,
                                                                 s.joinCashboxShift, s.exitCashboxShift, s.createOrderStatus,
                                                                 s.orderActionStatus, s.createPostponeStatus};
    // Done for all outcomes up front, because reactToGate handles one branch and returns. A status
    // that starts again while an earlier branch is busy would otherwise keep its old mark, and its
    // next result would be ignored.
    for (int i = 0; i < outcomeCount; ++i) {
        if (!finished(statuses[i])) acted_[i] = false;
    }
    reactToGate(s);
    reactToOrder(s);
    reactToNotices(s);
    // Replaced last, so that during the three reactions previous_ still holds the state before
    // this one.
    previous_ = s;
}

// Besides answering, this writes a log line whenever the reason differs from the last one. Behind
// an open sale the answer is narrower: deviceNotJoined asks for the page, yet gives false here
// because the device is joined while the sale goes on.
bool NewSalePage::isOpenCashboxDialog(const SaleState& s) {
    const auto decision = cashboxGateDecision(s);
    const bool shown = gateBehind_ ? gateTakesTheScreenFromTheSale(decision) : decision.openCashboxPage;
    if (decision.reason != lastGateReason_) {
        lastGateReason_ = decision.reason;
        gateLog(QStringLiteral(" gate=") + (shown ? QStringLiteral("OPEN_CASHBOX_PAGE") : QStringLiteral("sale")) +
                QStringLiteral(" reason=") + decision.reason + (gateBehind_ ? QStringLiteral(" behindTheSale=true ") : QStringLiteral(" ")) +
                describeCashboxGateInputs(s, GateStoredSettings::read(services_.storage.get())));
    }
    return shown;
}

void NewSalePage::render(const SaleState& s) {
    if (!bloc_) return;
    // Must come first: it sets view_, by which renderWait chooses text and key holding and
    // updateScanner decides whether scans are read.
    renderView(s);
    renderWait(s);
    updateScanner();
}

void NewSalePage::renderWait(const SaleState& s) {
    const bool waiting = view_ == View::loader;
    loaderReason_->setWait(waiting ? tovix::tr(saleWaitKey(s)) : QString());
    // Keys pressed while the sale is being opened wait for it instead of being lost.
    auto& focus = SaleScreenFocus::instance();
    if (isVisible() && focus.mainFocus() == this) {
        if (waiting) {
            focus.holdKeys(true);
        } else if (focus.holdsKeys()) {
            // Released one turn of the event loop later, when the new view has been put up. The
            // view is checked again then, as the loader may be back and the keys must go on
            // waiting.
            QPointer<NewSalePage> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && self->view_ != View::loader) SaleScreenFocus::instance().holdKeys(false);
                },
                Qt::QueuedConnection);
        }
    }
}

QString NewSalePage::waitText() const { return loaderReason_->shownText(); }

void NewSalePage::renderView(const SaleState& s) {
    if (isOpenCashboxDialog(s)) {
        // Scans waiting for a sale are dropped, since the sale they were meant for does not open
        // now.
        heldScans_.clear();
        // The shift the sale ran ahead in is gone: the next sale goes through the whole gate.
        if (gateBehind_) gateLog(QStringLiteral(" the shift read behind the sale took the screen: ") + lastGateReason_.value_or(QString()));
        gateBehind_ = false;
        services_.gateMemory->forget();
        showGate(s);
        return;
    }
    if (gatePage_) {
        // The gate's fields had the keys: the page takes them back before the gate goes, so that
        // the next scan reaches its listener and not whatever widget Qt would move them to.
        if (QWidget* keys = window()->focusWidget(); keys && gatePage_->isAncestorOf(keys)) setFocus(Qt::OtherFocusReason);
        // Hidden now but deleted later: its own `joined` callback may be further up the call
        // stack, as onShiftReady adds an event that can publish a state at once. With the pointer
        // cleared, the next showGate builds a fresh page.
        gatePage_->hide();
        gatePage_->deleteLater();
        gatePage_ = nullptr;
    }
    // Keeps the loader up while the state still carries the order just paid. With "A" paid, a
    // state with order "A" shows the loader, while one with "B" or no order clears the mark.
    // paidOrderId_ is tested first because two absent ids would compare equal.
    const bool showsPaidOrder = paidOrderId_ && s.order.orderId == paidOrderId_;
    if (!showsPaidOrder) paidOrderId_.reset();
    if (showsPaidOrder || isSaleLoading(s, gateBehind_)) {
        view_ = View::loader;
        stack_->setCurrentWidget(loader_);
        return;
    }
    ensureBody();
    view_ = View::body;
    if (options_.isGrocerySale) {
        // The grocery screen reads its scans itself; none waits for a later sale.
        SaleScreenFocus::instance().takeHeldScans();
        if (grocery_) stack_->setCurrentWidget(grocery_);
        showJoinedNote();
        return;
    }
    stack_->setCurrentWidget(body_);
    body_->render(s);
    showJoinedNote();
    // What was scanned on the shift form comes in once the sale is there.
    if (s.order.orderId) heldScans_.append(SaleScreenFocus::instance().takeHeldScans());
    if (!heldScans_.isEmpty() && s.order.orderId) {
        // The list is emptied before it is replayed, so a code that is held again on the way goes
        // into a new list and not into the one being walked through.
        const auto held = std::exchange(heldScans_, {});
        for (const auto& code : held) onScannedCode(code);
    }
}

void NewSalePage::showGate(const SaleState& s) {
    view_ = View::gate;
    // Built once and kept while the gate stays up, so later states do not throw away what the
    // cashier has entered. renderView removes it when the gate lets the sale through.
    if (!gatePage_ && services_.createOpenCashboxPage) {
        open_cashbox::OpenCashboxPage::Arguments arguments;
        arguments.shopId = s.user.currentShopId;
        arguments.boundCashboxId = s.user.currentCashboxId;
        if (!s.user.currentCashboxId.isEmpty()) arguments.defaultCashboxId = s.user.currentCashboxId;
        QPointer<NewSalePage> self(this);
        // The callbacks hold a guarded pointer, as the gate page may finish its work after this
        // page has gone.
        arguments.joined = [self](QWidget*, std::optional<QString> historyId, QString cashboxId) {
            if (self) self->onShiftReady(std::move(historyId), std::move(cashboxId));
        };
        arguments.joinedNote = [self](const QString& text) {
            if (!self) return;
            // The shift opened and then joined: both notes in one, under each other.
            self->joinedNote_ = self->joinedNote_ ? *self->joinedNote_ + QLatin1Char('\n') + text : text;
            if (self->view_ == View::body) self->showJoinedNote();
        };
        gatePage_ = services_.createOpenCashboxPage(std::move(arguments));
        if (gatePage_) gateHolder_->layout()->addWidget(gatePage_);
    }
    // The message is added when no gate page could be made, and the search by name keeps repeated
    // renders from adding it again.
    if (!gatePage_ && !gateHolder_->findChild<QLabel*>(QStringLiteral("gateUnavailable"))) {
        auto* text = new QLabel(tovix::tr(QStringLiteral("CASHBOX_JOIN_FAILED")), gateHolder_);
        text->setObjectName(QStringLiteral("gateUnavailable"));
        text->setAlignment(Qt::AlignCenter);
        gateHolder_->layout()->addWidget(text);
    }
    stack_->setCurrentWidget(gateHolder_);
}

void NewSalePage::onShiftReady(std::optional<QString> historyId, QString cashboxId) {
    if (!bloc_ || bloc_->isClosed()) return;
    const auto& s = bloc_->state();
    gateLog(QStringLiteral(" connect screen returned: connectedCashboxId=") + quotedCashboxId(cashboxId) + QStringLiteral(" historyId=") +
            gateText(historyId) + QStringLiteral(" boundCashboxId=") + quotedCashboxId(s.user.currentCashboxId));
    // With a cash box named, the controller is asked to join its shift. Without one the user is
    // read from the server again. Either way the result comes back as a state and goes on in
    // reactToGate.
    if (!cashboxId.isEmpty()) {
        sendJoinCashboxShift(*bloc_, cashboxId);
    } else {
        bloc_->add(sale::GetUserSelfEvent{true});
    }
}

// ---- the gate's reactions ----

void NewSalePage::reactToGate(const SaleState& s) {
    // Online the chain is user, cash-box status, history device, then a join if the device is not
    // in the shift, and at last the order. Each step takes its outcome once, sets its status back
    // to initial and sends the next request. Only the first finished status is handled per state,
    // and the ones after it wait until the reset has gone through.
    auto& bloc = *bloc_;
    const auto stored = [this] { return GateStoredSettings::read(services_.storage.get()); };
    // With finances off there is no shift to check: the order follows directly on the loaded user,
    // and the rest of the chain is skipped.
    if (!s.financesEnabled) {
        if (takeOutcome(kUserSelf, s.getUserSelfStatus)) {
            sale::ChangeStatusEvent reset;
            reset.getUserSelfStatus = SubmissionStatus::initial;
            bloc.add(reset);
            createOrder(s, false);
        }
        return;
    }
    if (finished(s.getUserSelfStatus)) {
        if (!takeOutcome(kUserSelf, s.getUserSelfStatus)) return;
        gateLog(QStringLiteral(" user loaded (") + statusName(s.getUserSelfStatus) + QStringLiteral("): ") +
                describeCashboxGateInputs(s, stored()));
        sale::ChangeStatusEvent reset;
        reset.getUserSelfStatus = SubmissionStatus::initial;
        bloc.add(reset);
        if (!s.user.currentCashboxId.isEmpty()) sendGetCashboxStatus(bloc, s.user.currentCashboxId);
        // Offline the sale opens at once; online it waits for the gate, unless the gate let this
        // device into the same shift before: then it opens at once too, and the reads run behind it.
        gateBehind_ = !storedOffline() && mayOpenAheadOfGate(s);
        // If neither case applies, no order is asked for here. openSaleAfterGate does that once
        // the cash-box status, the device lookup or the join has come through.
        if (storedOffline()) {
            createOrder(s);
        } else if (gateBehind_) {
            gateLog(QStringLiteral(" sale opened ahead of the gate: cashboxId=") + quotedCashboxId(s.user.currentCashboxId) +
                    QStringLiteral(" historyId=") + gateText(stored().historyId));
            createOrder(s, false);
        }
        return;
    }
    if (finished(s.getCashboxStatus)) {
        if (!takeOutcome(kCashboxStatus, s.getCashboxStatus)) return;
        sale::ChangeStatusEvent reset;
        reset.getCashboxStatus = SubmissionStatus::initial;
        bloc.add(reset);
        const auto& status = s.cashBoxStatus;
        gateLog(QStringLiteral(" cashbox status (") + statusName(s.getCashboxStatus) + QStringLiteral("): cashboxId=") +
                quotedCashboxId(s.user.currentCashboxId) + QStringLiteral(" action=") +
                (status ? (status->history.actionType == ActionType::open ? QStringLiteral("open") : QStringLiteral("close"))
                        : QStringLiteral("null")) +
                QStringLiteral(" historyId=") + (status ? gateText(status->history.id) : QStringLiteral("null")));
        // Unanswered, the sale goes on in the last known shift without asking for the device.
        if (s.getCashboxStatus == kFailure) {
            openSaleAfterGate(s);
            return;
        }
        // A closed or missing shift ends the chain here with nothing sent; online,
        // cashboxGateDecision then answers shiftNotOpen and the next render brings up the
        // open-cash-box page.
        if (status && status->history.actionType == ActionType::open && status->history.id) {
            sendGetHistoryDevice(bloc, *status->history.id, stored().deviceIdBack);
        }
        return;
    }
    if (finished(s.getHistoryDevice)) {
        if (!takeOutcome(kHistoryDevice, s.getHistoryDevice)) return;
        const auto& device = s.historyDevice;
        const bool joined = device && !device->isClosable;
        gateLog(QStringLiteral(" history device (") + statusName(s.getHistoryDevice) + QStringLiteral("): deviceIdBack=") +
                QString::number(stored().deviceIdBack) + QStringLiteral(" found=") +
                (device ? QString::number(device->deviceId) : QStringLiteral("null")) + QStringLiteral(" isClosable=") +
                (device ? gateText(device->isClosable) : QStringLiteral("null")) + QStringLiteral(" joined=") + gateText(joined) +
                QStringLiteral(" closingRequest=") + gateText(s.hasClosingRequest) + QStringLiteral(" reconnectRequired=") +
                gateText(s.cashboxReconnectRequired));
        sale::ChangeStatusEvent reset;
        reset.getHistoryDevice = SubmissionStatus::initial;
        bloc.add(reset);
        // The status has been reset above, so leaving here does not block later steps. Neither a
        // join nor an order follows while the shift is to be closed.
        if (s.hasClosingRequest) return;
        // A lookup that got no answer is no reason to join again: the sale goes on, as the gate
        // lets it.
        if (s.getHistoryDevice == kFailure) {
            openSaleAfterGate(s);
            return;
        }
        if (s.cashboxReconnectRequired) return;
        if (joined) {
            // Remembered with the stored history id, which mayOpenAheadOfGate compares when the
            // next sale starts.
            services_.gateMemory->passed(s.user.currentCashboxId, stored().historyId);
            openSaleAfterGate(s);
        } else {
            sendJoinCashboxShift(bloc, s.user.currentCashboxId);
        }
        return;
    }
    if (s.joinCashboxShift == kSuccess) {
        if (!takeOutcome(kJoin, s.joinCashboxShift)) return;
        gateLog(QStringLiteral(" join succeeded: cashboxId=") + quotedCashboxId(s.user.currentCashboxId) +
                QStringLiteral(" shiftHistoryId=") + (s.cashBoxStatus ? gateText(s.cashBoxStatus->history.id) : QStringLiteral("null")) +
                QStringLiteral(" storedHistoryId=") + gateText(stored().historyId));
        sale::ChangeStatusEvent reset;
        reset.joinCashboxShift = SubmissionStatus::initial;
        bloc.add(reset);
        services_.gateMemory->passed(s.user.currentCashboxId, stored().historyId);
        openSaleAfterGate(s);
        // Comes after the order was asked for and is not awaited, so a slow or failing move does
        // not hold up the sale.
        moveStrandedSalesToJoinedShift(s.user.currentCashboxId);
        return;
    }
    if (s.joinCashboxShift == kFailure) {
        if (!takeOutcome(kJoin, s.joinCashboxShift)) return;
        gateLog(QStringLiteral(" join failed: ") + s.errorMessage);
        const QString message = s.errorMessage.isEmpty() ? tovix::tr(QStringLiteral("CASHBOX_JOIN_FAILED")) : s.errorMessage;
        sale::ChangeStatusEvent reset;
        reset.errorMessage = QString();
        reset.joinCashboxShift = SubmissionStatus::initial;
        bloc.add(reset);
        // Behind a sale the cashier goes on selling; the next sale goes through the whole gate.
        services_.gateMemory->forget();
        flash(message, true);
        return;
    }
    if (finished(s.exitCashboxShift)) {
        if (!takeOutcome(kExitShift, s.exitCashboxShift)) return;
        // The exit dialog tells the cashier how the exit went; the page only resets the status.
        sale::ChangeStatusEvent reset;
        reset.exitCashboxShift = SubmissionStatus::initial;
        bloc.add(reset);
    }
}

void NewSalePage::createOrder(const SaleState& s, bool forceCreate) {
    if (!bloc_ || bloc_->isClosed()) return;
    // Both states are checked, since the one reacted to may have waited in the queue. A running
    // request stops even a forced call, so two orders are not created side by side.
    if (bloc_->state().createOrderStatus == SubmissionStatus::inProgress || s.createOrderStatus == SubmissionStatus::inProgress) return;
    // The state reacted to may be older than the order the controller has opened since.
    if ((s.order.orderId || bloc_->state().order.orderId) && !forceCreate) return;
    sale::CreateOrderEvent create;
    create.cashBoxId = s.user.currentCashboxId;
    create.shopId = s.user.currentShopId;
    create.historyId = services_.storage ? services_.storage->historyId() : std::nullopt;
    bloc_->add(create);
    bloc_->add(sale::GetCashBoxesEvent{s.user.currentShopId});
}

// A sale opened ahead of the gate already has its order, perhaps with goods in it, and must keep
// it: gateBehind_ true gives forceCreate false. Where the sale waited for the gate, a new order is
// made even if the state still carries an earlier one.
void NewSalePage::openSaleAfterGate(const SaleState& s) { createOrder(s, !gateBehind_); }

bool NewSalePage::mayOpenAheadOfGate(const SaleState& s) const {
    // Any of these would send the cashier to the gate page anyway, so the sale does not start
    // ahead. Otherwise the remembered pair must match the bound cash box and the stored shift.
    if (s.user.currentCashboxId.isEmpty() || s.hasClosingRequest || s.cashboxReconnectRequired) return false;
    return services_.gateMemory->lets(s.user.currentCashboxId, services_.storage ? services_.storage->historyId() : std::nullopt);
}

QCoro::Task<void> NewSalePage::moveStrandedSalesToJoinedShift(QString cashboxId) {
    if (!services_.strandedClosedShift || !services_.changeHistoryIds) co_return;
    QPointer<NewSalePage> self(this);
    // Copied out of services_ before the first wait: the move goes on when the page is closed
    // meanwhile, and only the message at the end needs the page.
    auto strandedOf = services_.strandedClosedShift;
    auto change = services_.changeHistoryIds;
    auto storage = services_.storage;
    try {
        auto finding = strandedOf();
        const std::optional<QString> closed = co_await std::move(finding);
        if (!closed) co_return;
        // Read after the wait, so it is the shift stored at the time of the move; without one the
        // id is passed as an empty string.
        const QString newHistoryId = storage ? storage->historyId().value_or(QString()) : QString();
        gateLog(QStringLiteral(" moving sales off the closed shift: from=") + *closed + QStringLiteral(" to=") +
                gateText(storage ? storage->historyId() : std::nullopt) + QStringLiteral(" cashboxId=") + quotedCashboxId(cashboxId));
        auto moving = change(cashboxId, newHistoryId, closed);
        co_await std::move(moving);
        if (self && self->isVisible()) self->flash(tovix::tr(QStringLiteral("CLOSED_SHIFT_ORDERS_MOVED")), false);
    } catch (...) {
        // The join has succeeded and the fresh order was asked for; the move waits for another time.
    }
}

void NewSalePage::ensureBody() {
    // Either screen is built at the first render that needs it and then reused, so a pass through
    // the loader does not lose what is on it.
    if (options_.isGrocerySale) {
        if (grocery_) return;
        GroceryCallbacks callbacks;
        // The grocery callbacks reach the page through a guarded pointer. The actions of the
        // ordinary body below capture `this` directly, which holds because the destructor deletes
        // that body before the page's members go.
        QPointer<NewSalePage> self(this);
        callbacks.pay = [self](SalePayRequest request) { return groceryPay(self, std::move(request)); };
        callbacks.print = [self](QString orderId, bool showCheque) { return groceryPrint(self, std::move(orderId), showCheque); };
        callbacks.saleBloc = bloc_.get();
        callbacks.panels = services_.panels;
        callbacks.openPostponeSheet = [open = services_.openPostponeSheet, print = QPointer<PrintReceiptCubit>(print_.get())](QWidget* parent, QString note) {
            return groceryPostpone(open, print, parent, std::move(note));
        };
        callbacks.selectProduct = services_.selectProduct;
        callbacks.showUnknownBarcodeFlow = [flow = services_.showUnknownBarcodeFlow](QWidget* context, const UnknownBarcodeRequest& request) {
            if (flow) flow(context, request);
        };
        callbacks.changeCashBox = [self](std::function<void()> onMoved) {
            if (self) self->changeCashBox(std::move(onMoved));
        };
        callbacks.exitCashBox = [self](QStringList openCheques, std::function<void()> onLeft) {
            if (!self || !self->bloc_) return;
            ConnectivityView connectivity;
            connectivity.isOnline = self->services_.isOnline;
            connectivity.onChange = self->services_.onConnectivity;
            groceryExitCashBox(self.data(), self->bloc_.get(), self->services_.goToSyncErrors, std::move(connectivity), std::move(openCheques),
                               std::move(onLeft));
        };
        grocery_ = services_.createGroceryModule ? services_.createGroceryModule(std::move(callbacks)) : nullptr;
        // The label stands in for a module that could not be made. As grocery_ is then set, later
        // renders do not try again.
        if (!grocery_) {
            auto* stand = new QLabel(QStringLiteral("GrocerySaleModule"), this);
            stand->setAlignment(Qt::AlignCenter);
            grocery_ = stand;
        }
        stack_->addWidget(grocery_);
        return;
    }
    if (body_) return;
    NewSaleBody::Actions actions;
    actions.pay = [this] { pay(); };
    actions.quickCash = [this] { quickCashPay(); };
    actions.park = [this] { park(); };
    auto panels = services_.panels;
    // A function supplied with the services is kept; the page's own is used only where none was
    // given. It is set on the local copy, leaving services_ as it was.
    if (!panels.openCashBoxOperations) {
        panels.openCashBoxOperations = [this](QWidget* anchor, std::function<void()> onNewSale) {
            openCashBoxOperations(anchor, std::move(onNewSale));
        };
    }
    body_ = new NewSaleBody(*bloc_, std::move(panels), std::move(actions), this);
    stack_->addWidget(body_);
}

// ---- helpers ----

void NewSalePage::flash(const QString& message, bool error, int width) {
    AppFlashBar::show(this, message, error ? FlashBarType::error : FlashBarType::success, width);
}

// Once the screen just shown has its body (not while it loads).
void NewSalePage::showJoinedNote() {
    // Waits for the next turn of the event loop, so the view has changed before the message
    // appears over it. Outside the body view the note is kept for a later call, and Qt drops the
    // timer if the page is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (!joinedNote_ || view_ != View::body) return;
        // Emptied as it is read, so that two timers queued by quick renders show the note once.
        flash(*std::exchange(joinedNote_, std::nullopt), false);
    });
}

void NewSalePage::analytics(const QString& name) const {
    if (services_.sendAnalytics) services_.sendAnalytics(name);
}

QString NewSalePage::storedShopId() const { return services_.storage ? services_.storage->currentShopId().value_or(QString()) : QString(); }

bool NewSalePage::storedOffline() const {
    // Only a stored false means offline. With no storage, or no value stored yet, the page goes
    // through the gate as if online.
    return services_.storage && services_.storage->store().getBool(storage_keys::internetConnection) == std::optional<bool>(false);
}

// A plain notice that takes the place of the sale page; it has no controller and reads no state.
BlockUiPage::BlockUiPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("blockUiPage"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tovix::tr(QStringLiteral("NEW_SALE_WEBKASSA_NO_ACCESS")), this);
    text->setObjectName(QStringLiteral("blockUiText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
}

}  // namespace tovix::new_sale
