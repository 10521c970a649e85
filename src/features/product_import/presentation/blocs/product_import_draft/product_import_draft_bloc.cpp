/*
 * Runs the screen of one goods receipt: user events become repository calls, and the repository's
 * streams come back as events that update the state. The started event opens the streams for rows,
 * document, shops, suppliers and totals. Changes of tab, search, page, limit or price filter first
 * emit the new state and then restart the row stream from it. Line edits do not touch the rows in
 * the state; they write to the store and the streams deliver the outcome. Messages to the user are
 * pulsed: set in one state and cleared in the next.
 */
#include "features/product_import/presentation/blocs/product_import_draft/product_import_draft_bloc.h"

#include "features/product_import/presentation/blocs/product_import_list/product_import_list_bloc.h"

#include <QPointer>

namespace tovix::product_import {

namespace {

// Two absent bounds are equal, while an absent bound and 0 are not. The has_value comparison runs
// first, so once a is known to hold a value, b holds one too and both can be read.
bool sameBound(const std::optional<double>& a, const std::optional<double>& b) { return a.has_value() == b.has_value() && (!a || *a == *b); }

}  // namespace

// A document that is no longer a draft opens on the toImport tab, the same tab the document
// handler below forces when the status changes while the screen is open.
ProductImportDraftState ProductImportDraftBloc::initialState(const ProductImportEntity& document) {
    ProductImportDraftState s;
    s.document = document;
    s.tab = document.status == ProductImportStatus::draft ? ProductImportDraftTab::all : ProductImportDraftTab::toImport;
    return s;
}

// Construction only stores the collaborators and registers handlers. No stream is opened until the
// started event is handled, so a bloc that never gets it shows just the document passed in.
ProductImportDraftBloc::ProductImportDraftBloc(ProductImportEntity document, std::shared_ptr<const ProductImportXlsxExporter> exporter,
                                               std::shared_ptr<ProductImportRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("ProductImportDraftBloc"), initialState(document), parent),
      exporter_(std::move(exporter)),
      repository_(std::move(repository)) {
    registerViewHandlers();
    registerEditHandlers();
    registerDocumentHandlers();
}

// Resetting an optional that is already empty does nothing, so this is harmless when onClosing has
// run before.
ProductImportDraftBloc::~ProductImportDraftBloc() { onClosing(); }

// Has to cover each slot that watchRows and follow fill; a new subscription member belongs here
// too.
void ProductImportDraftBloc::onClosing() {
    rows_.reset();
    document_.reset();
    shops_.reset();
    suppliers_.reset();
    totals_.reset();
}

void ProductImportDraftBloc::emitFailure(const Emitter& emit, const QString& key) { pulse(emit, &ProductImportDraftState::failureKey, key); }

// Emits the value and then the same state with the field emptied. Because of the second state the
// same key can be reported twice in a row and still be seen as a change: empty, key, empty, key,
// empty. The field is a pointer to member, so one routine serves failure, success and scan
// messages.
void ProductImportDraftBloc::pulse(const Emitter& emit, QString ProductImportDraftState::*field, const QString& value) {
    if (emit.isDone()) return;
    auto s = emit.state();
    s.*field = value;
    emit(s);
    // Listeners run during the emit above and may end this handler, hence the second check. The
    // state is then read afresh, so a change made meanwhile is not overwritten by the older copy.
    if (emit.isDone()) return;
    s = emit.state();
    (s.*field).clear();
    emit(s);
}

// Replaces the row stream with one for the given state. Callers emit first and pass emit.state(),
// because the query is built wholly from that state. The shop id is part of the query, so a
// changed shop needs a new watch as well.
void ProductImportDraftBloc::watchRows(const ProductImportDraftState& state) {
    rows_.reset();
    // Each watch remembers its own number. If watch 4 is open and the user turns the page, the
    // counter becomes 5, and a late page or error from watch 4 fails the test in current and is
    // dropped.
    const int generation = ++rowGeneration_;
    // The callbacks hold a QPointer, which turns null when the bloc is destroyed; current tests it
    // before it reads the counter.
    QPointer<ProductImportDraftBloc> self(this);
    auto current = [self, generation] { return self && self->rowGeneration_ == generation; };
    ProductImportDraftQuery q{state.document.id, state.limit, state.page, state.search, state.document.shopId, state.supplyPriceFrom,
                              state.supplyPriceTo, state.tab};
    rows_ = repository_->watchDraftPage(q).listen(
        [self, current](const ProductImportDraftPageEntity& page) {
            // The page goes through an event and does not change the state here, so state changes
            // stay in the handlers.
            if (current()) self->add(ProductImportDraftRowsLoaded{page.rows, page.total, page.catalogueTotal});
        },
        [self, current](std::exception_ptr e) {
            if (current()) self->add(ProductImportDraftFailed{e, QStringLiteral("PRODUCT_IMPORT_LOAD_FAILED")});
        });
}

// Opens a stream into the given slot and turns each value into an event of type E, and each error
// into a failure event with the given key. The slot is emptied first, so a second start replaces
// the earlier subscription. There is no generation counter as in watchRows, because these streams
// do not depend on tab, page or filters.
template <class T, class E>
void ProductImportDraftBloc::follow(std::optional<Subscription>& slot, Stream<T> stream, QString failureKey, std::function<E(const T&)> toEvent) {
    slot.reset();
    QPointer<ProductImportDraftBloc> self(this);
    slot = stream.listen(
        [self, toEvent](const T& v) {
            if (self) self->add(toEvent(v));
        },
        [self, failureKey](std::exception_ptr e) {
            if (self) self->add(ProductImportDraftFailed{e, failureKey});
        });
}

QCoro::Task<void> ProductImportDraftBloc::onStarted(Emitter emit) {
    // Without the right no stream is opened. isLoading is cleared because no rows will arrive to
    // clear it, and the refusal is shown as a pulse.
    if (!repository_->mayOperate()) {
        auto refused = emit.state();
        refused.isLoading = false;
        emit(refused);
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_NO_PERMISSION"));
        co_return;
    }
    auto s = emit.state();
    s.isLoading = true;
    emit(s);
    // The streams are opened before the stored columns are awaited, so a slow or failing read of
    // the columns does not hold back the table.
    watchRows(emit.state());
    const QString id = emit.state().document.id;
    const QString loadFailed = QStringLiteral("PRODUCT_IMPORT_LOAD_FAILED");
    follow<std::optional<ProductImportEntity>, ProductImportDraftDocumentLoaded>(document_, repository_->watchImport(id), loadFailed,
                                                                                 [](const auto& d) { return ProductImportDraftDocumentLoaded{d}; });
    follow<QList<ShopEntity>, ProductImportDraftShopsLoaded>(shops_, repository_->watchShops(), QStringLiteral("PRODUCT_IMPORT_SHOPS_LOAD_FAILED"),
                                                             [](const auto& v) { return ProductImportDraftShopsLoaded{v}; });
    follow<QList<SupplierEntity>, ProductImportDraftSuppliersLoaded>(suppliers_, repository_->watchSuppliers(),
                                                                     QStringLiteral("PRODUCT_IMPORT_SUPPLIERS_LOAD_FAILED"),
                                                                     [](const auto& v) { return ProductImportDraftSuppliersLoaded{v}; });
    follow<ProductImportTotalsEntity, ProductImportDraftTotalsLoaded>(totals_, repository_->watchTotals(id), loadFailed,
                                                                      [](const auto& v) { return ProductImportDraftTotalsLoaded{v}; });
    // Stays empty when the read throws. That error is reported but not shown to the user, and the
    // columns remain as the state has them.
    std::optional<QSet<ProductImportColumn>> hidden;
    try {
        auto reading = emit.await(repository_->getHiddenColumns());
        hidden = co_await std::move(reading);
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation is passed on. Without this clause the catch-all below would swallow it and
        // report an ordinary cancelled handler as an error. The other awaiting handlers follow the
        // same pattern.
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    // Columns the user chose before the stored set arrived win over it.
    if (!hidden || emit.isDone() || !emit.state().hiddenColumns.isEmpty()) co_return;
    // Read again after the wait: the streams opened above may have changed rows, document or
    // totals in the meantime, and the older copy in s would undo that.
    s = emit.state();
    s.hiddenColumns = *hidden;
    emit(s);
}

// Registers the handlers that change what is shown and those that take in stream results. A
// handler that changes the query emits before it calls watchRows; in the other order the old
// values would be queried.
void ProductImportDraftBloc::registerViewHandlers() {
    on<ProductImportDraftStarted>([this](ProductImportDraftStarted, Emitter emit) { return onStarted(emit); });
    on<ProductImportDraftTabChanged>([this](ProductImportDraftTabChanged e, Emitter emit) -> QCoro::Task<void> {
        if (e.tab == emit.state().tab) co_return;
        auto s = emit.state();
        s.tab = e.tab;
        // A page number belongs to one result set. Page 7 of one tab may not exist in another, so
        // changes of tab, search, limit or price filter start at page 1.
        s.page = 1;
        s.isLoading = true;
        emit(s);
        watchRows(emit.state());
    });
    on<ProductImportDraftSearchChanged>([this](ProductImportDraftSearchChanged e, Emitter emit) -> QCoro::Task<void> {
        // An unchanged search keeps the running watch. Unlike a tab change, a new search leaves
        // isLoading alone, so the present rows stay in the state until the new page arrives.
        if (e.search == emit.state().search) co_return;
        auto s = emit.state();
        s.search = e.search;
        s.page = 1;
        emit(s);
        watchRows(emit.state());
    });
    on<ProductImportDraftPageChanged>([this](ProductImportDraftPageChanged e, Emitter emit) -> QCoro::Task<void> {
        // This test also lets the correction made after loaded rows come to rest: asking for the
        // page already shown does nothing.
        if (e.page == emit.state().page) co_return;
        auto s = emit.state();
        s.page = e.page;
        emit(s);
        watchRows(emit.state());
    });
    on<ProductImportDraftLimitChanged>([this](ProductImportDraftLimitChanged e, Emitter emit) -> QCoro::Task<void> {
        if (e.limit == emit.state().limit) co_return;
        auto s = emit.state();
        s.limit = e.limit;
        // With limit 10, page 3 begins at row 21; with limit 50 it would begin at row 101, so the
        // old page number loses its meaning.
        s.page = 1;
        emit(s);
        watchRows(emit.state());
    });
    on<ProductImportDraftStatisticsToggled>([](ProductImportDraftStatisticsToggled, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.isStatisticsShown = !s.isStatisticsShown;
        emit(s);
        co_return;
    });
    on<ProductImportDraftFiltersToggled>([](ProductImportDraftFiltersToggled, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.isFiltersShown = !s.isFiltersShown;
        emit(s);
        co_return;
    });
    on<ProductImportDraftSupplyPriceFilterApplied>([this](ProductImportDraftSupplyPriceFilterApplied e, Emitter emit) -> QCoro::Task<void> {
        // Applying the same bounds again must not set isLoading or restart the query. sameBound
        // treats an emptied bound as a change even if the old one was 0.
        if (sameBound(e.from, emit.state().supplyPriceFrom) && sameBound(e.to, emit.state().supplyPriceTo)) co_return;
        auto s = emit.state();
        s.supplyPriceFrom = e.from;
        s.supplyPriceTo = e.to;
        s.page = 1;
        s.isLoading = true;
        emit(s);
        watchRows(emit.state());
    });
    // The choice takes effect in the state at once and is saved afterwards. If saving fails, the
    // error is reported without a message and the choice stays for this screen.
    on<ProductImportDraftColumnsChanged>([this](ProductImportDraftColumnsChanged e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.hiddenColumns = e.hiddenColumns;
        emit(s);
        try {
            auto saving = emit.await(repository_->saveHiddenColumns(e.hiddenColumns));
            co_await std::move(saving);
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            reportError(std::current_exception());
        }
    });
    on<ProductImportDraftRowsLoaded>([this](ProductImportDraftRowsLoaded e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.rows = std::move(e.rows);
        s.totalCount = e.total;
        s.catalogueCount = e.catalogueTotal;
        s.isLoading = false;
        emit(s);
        // Only ever back: a page past the last one moves to the last.
        const int pages = pageCountOf(e.total, emit.state().limit);
        // Suppose page 5 is shown and changes in the store leave 4 pages. The event for page 4
        // starts a new query, and if its result still has 4 pages this test is false and nothing
        // more is added.
        if (emit.state().page > pages) add(ProductImportDraftPageChanged{pages});
        co_return;
    });
    on<ProductImportDraftDocumentLoaded>([this](ProductImportDraftDocumentLoaded e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        // An empty value means the document is gone from the store. The last known document stays
        // in the state, with isDeleted beside it.
        if (!e.document) {
            s.isDeleted = true;
            emit(s);
            co_return;
        }
        // Both comparisons need the old document and tab, so they come before s.document is
        // overwritten.
        const bool shopChanged = e.document->shopId != s.document.shopId;
        // True only while another tab is still open. Later updates of an accepted document find
        // toImport already set and do not reload the rows for this reason.
        const bool leftDrafts = e.document->status != ProductImportStatus::draft && s.tab != ProductImportDraftTab::toImport;
        const bool reload = shopChanged || leftDrafts;
        s.document = *e.document;
        // A document that is no longer a draft switches scanning off. A draft keeps the present
        // setting; this line never switches scanning on.
        s.isScanEnabled = s.isScanEnabled && e.document->status == ProductImportStatus::draft;
        if (leftDrafts) {
            s.tab = ProductImportDraftTab::toImport;
            s.page = 1;
        }
        if (reload) {
            // The present rows belong to the old shop or tab and must not be edited while the new
            // ones load. A change of shop alone keeps tab and page.
            s.rows.clear();
            s.isLoading = true;
        }
        emit(s);
        if (reload) watchRows(emit.state());
    });
    on<ProductImportDraftShopsLoaded>([](ProductImportDraftShopsLoaded e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.shops = std::move(e.shops);
        emit(s);
        co_return;
    });
    on<ProductImportDraftSuppliersLoaded>([](ProductImportDraftSuppliersLoaded e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.suppliers = std::move(e.suppliers);
        emit(s);
        co_return;
    });
    // Totals have their own stream because the rows in the state are only one page. The line count
    // taken here also decides whether onAccept goes ahead.
    on<ProductImportDraftTotalsLoaded>([](ProductImportDraftTotalsLoaded e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.receivingLineCount = e.totals.lineCount;
        s.totalQuantity = e.totals.totalQuantity;
        s.totalSupplySum = e.totals.totalSupplySum;
        s.totalRetailSum = e.totals.totalRetailSum;
        emit(s);
        co_return;
    });
    // Common end for failed streams. isLoading is cleared before the message, since a failed row
    // stream brings no page that would clear it.
    on<ProductImportDraftFailed>([this](ProductImportDraftFailed e, Emitter emit) -> QCoro::Task<void> {
        if (e.error) reportError(e.error);
        auto s = emit.state();
        s.isLoading = false;
        emit(s);
        emitFailure(emit, e.failureKey);
        co_return;
    });
}

// ---------------------------------------------------------------- scanning and line edits

QCoro::Task<void> ProductImportDraftBloc::write(Emitter emit, QCoro::Task<bool> operation) {
    // Shared path for line edits. On success it emits nothing, as the watched streams bring the
    // new rows and totals. A false result and an exception take the same way out with different
    // keys. QCoro tasks start when they are called, so the repository call is already under way
    // when it is passed in.
    QString failure;
    try {
        auto writing = emit.await(std::move(operation));
        if (co_await std::move(writing)) co_return;
        failure = QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED");
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        failure = QStringLiteral("PRODUCT_IMPORT_SAVE_FAILED");
    }
    if (emit.isDone()) co_return;
    auto s = emit.state();
    // A refused or failed edit need not bring any new rows, so the raised counter makes the state
    // differ from the last one. The rows are then queried again and the message follows.
    ++s.editResetVersion;
    emit(s);
    watchRows(emit.state());
    emitFailure(emit, failure);
}

// Creates a line with quantity 0 for a row that has none, when a price or supplier is entered
// first. Values not given come from the row: with supply price 80 and retail price 100, entering a
// supply price of 90 gives a line with 90 and 100. Mind the order: putLine takes the retail price
// before the supply price, this method the reverse, and both have the same type.
QCoro::Task<void> ProductImportDraftBloc::startLine(Emitter emit, ProductImportDraftRowEntity row, std::optional<double> supplyPrice,
                                                    std::optional<double> retailPrice, std::optional<QString> supplierId) {
    // Clearing a field on a row without a line creates nothing.
    if (!supplyPrice && !retailPrice && !supplierId) co_return;
    const QString id = emit.state().document.id;
    auto writing = write(emit, repository_->putLine(id, 0, retailPrice ? retailPrice : row.retailPrice, row,
                                                    supplierId ? supplierId : row.supplierId, supplyPrice ? supplyPrice : row.supplyPrice));
    co_await std::move(writing);
}

QCoro::Task<void> ProductImportDraftBloc::onBarcodeScanned(ProductImportDraftBarcodeScanned e, Emitter emit) {
    const QString code = e.barcode.trimmed();
    // Scans that arrive while scanning is off are dropped without a message, as are codes made up
    // of white space alone.
    if (code.isEmpty() || !emit.state().isScanEnabled) co_return;
    // Does not use write, because the answer is an outcome with a product name and not a bool. The
    // value stays empty if the call throws, which leads to the scan failure message below.
    std::optional<ProductImportScanEntity> scan;
    try {
        auto scanning = emit.await(repository_->addScannedCard(code, emit.state().document.id));
        scan = co_await std::move(scanning);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    if (emit.isDone()) co_return;
    if (!scan) {
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_SCAN_FAILED"));
        co_return;
    }
    switch (scan->outcome) {
    case ProductImportScanOutcome::added: pulse(emit, &ProductImportDraftState::scannedName, scan->productName); break;
    case ProductImportScanOutcome::unknown:
        // The sender of the event decides through canOfferCard which of two fields carries the
        // unknown code; the trimmed code is sent in either case.
        pulse(emit, e.canOfferCard ? &ProductImportDraftState::unknownBarcode : &ProductImportDraftState::notFoundBarcode, code);
        break;
    case ProductImportScanOutcome::ambiguous: {
        // The table lists the products that carry the code, for the user to choose.
        auto s = emit.state();
        s.isLoading = true;
        // Scanning goes off so that a further scan is not taken while the user chooses. Switching
        // it on again clears this search and goes back to page 1.
        s.isScanEnabled = false;
        s.tab = ProductImportDraftTab::all;
        s.search = code;
        s.page = 1;
        emit(s);
        watchRows(emit.state());
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_SCAN_AMBIGUOUS"));
        break;
    }
    case ProductImportScanOutcome::refused: emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED")); break;
    case ProductImportScanOutcome::notReceivable: emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_NOT_RECEIVABLE")); break;
    }
}

QCoro::Task<void> ProductImportDraftBloc::onCardCreated(ProductImportDraftCardCreated e, Emitter emit) {
    if (e.productId.isEmpty()) {
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_FAILED"));
        co_return;
    }
    std::optional<ProductImportScanEntity> added;
    try {
        auto adding = emit.await(repository_->addCard(emit.state().document.id, e.productId));
        added = co_await std::move(adding);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    if (emit.isDone()) co_return;
    // Success gives the same pulse as a scan. Any outcome not named in this chain ends in the
    // general save failure, together with an exception, which leaves added empty.
    if (added && added->outcome == ProductImportScanOutcome::added) pulse(emit, &ProductImportDraftState::scannedName, added->productName);
    else if (added && added->outcome == ProductImportScanOutcome::refused) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED"));
    else if (added && added->outcome == ProductImportScanOutcome::notReceivable) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_NOT_RECEIVABLE"));
    else emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_FAILED"));
}

QCoro::Task<void> ProductImportDraftBloc::onHeaderSave(ProductImportDraftHeaderSaveRequested e, Emitter emit) {
    if (e.name.trimmed().isEmpty()) {
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_NO_NAME"));
        co_return;
    }
    if (e.shopId.isEmpty()) {
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_NO_SHOP"));
        co_return;
    }
    // A second request during a running save is ignored. The checks on name and shop come earlier,
    // so their messages appear even then.
    if (emit.state().isSavingHeader) co_return;
    auto s = emit.state();
    s.isSavingHeader = true;
    emit(s);
    // Three results are kept apart: empty after an exception, false for a refusal, true for saved.
    std::optional<bool> saved;
    try {
        auto saving = emit.await(repository_->updateHeader(emit.state().document.id, e.name.trimmed(), e.shopId));
        saved = co_await std::move(saving);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    if (emit.isDone()) co_return;
    // The document stream may have delivered the new header during the wait, so the state is read
    // again. The header itself is not set here; it arrives through that stream, and a changed shop
    // reloads the rows there.
    s = emit.state();
    s.isSavingHeader = false;
    emit(s);
    if (!saved) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_FAILED"));
    else if (!*saved) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED"));
}

void ProductImportDraftBloc::registerEditHandlers() {
    on<ProductImportDraftScanToggled>([this](ProductImportDraftScanToggled, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        if (s.isScanEnabled) {
            s.isScanEnabled = false;
            emit(s);
            co_return;
        }
        // Switching off is possible in any status, switching on only for a draft.
        if (s.document.status != ProductImportStatus::draft) co_return;
        // Noted before the search is cleared. Without a search the query stays the same, so page
        // and row stream are kept.
        const bool hadSearch = !s.search.isEmpty();
        s.isScanEnabled = true;
        s.search.clear();
        if (hadSearch) s.page = 1;
        emit(s);
        if (hadSearch) watchRows(emit.state());
    });
    on<ProductImportDraftBarcodeScanned>([this](ProductImportDraftBarcodeScanned e, Emitter emit) { return onBarcodeScanned(std::move(e), emit); });
    on<ProductImportDraftCardCreated>([this](ProductImportDraftCardCreated e, Emitter emit) { return onCardCreated(std::move(e), emit); });
    on<ProductImportDraftHeaderSaveRequested>([this](ProductImportDraftHeaderSaveRequested e, Emitter emit) { return onHeaderSave(std::move(e), emit); });
    on<ProductImportDraftQuantityChanged>([this](ProductImportDraftQuantityChanged e, Emitter emit) -> QCoro::Task<void> {
        const QString id = emit.state().document.id;
        // An empty, zero or negative quantity counts as not positive. It removes an existing line,
        // and on a row without one it does nothing.
        const bool positive = e.measurementValue && *e.measurementValue > 0;
        if (!positive && !e.row.line) co_return;
        // The conditional evaluates one branch, so just one repository call starts. With a line, 0
        // deletes it and 3 changes it; without a line, 3 creates one with the row's own prices and
        // supplier.
        QCoro::Task<bool> op = !positive    ? repository_->deleteLine(id, e.row.productId)
                               : e.row.line ? repository_->changeLineQuantity(id, *e.measurementValue, e.row.productId)
                                            : repository_->putLine(id, *e.measurementValue, e.row.retailPrice, e.row, e.row.supplierId,
                                                                   e.row.supplyPrice);
        auto writing = write(emit, std::move(op));
        co_await std::move(writing);
    });
    // An empty price means different things in the two cases: an existing line gets the empty
    // value written, while startLine does nothing with it.
    on<ProductImportDraftSupplyPriceChanged>([this](ProductImportDraftSupplyPriceChanged e, Emitter emit) -> QCoro::Task<void> {
        if (!e.row.line) {
            auto starting = startLine(emit, e.row, e.supplyPrice, std::nullopt, std::nullopt);
            co_await std::move(starting);
            co_return;
        }
        auto writing = write(emit, repository_->changeLineSupplyPrice(emit.state().document.id, e.row.productId, e.supplyPrice));
        co_await std::move(writing);
    });
    on<ProductImportDraftRetailPriceChanged>([this](ProductImportDraftRetailPriceChanged e, Emitter emit) -> QCoro::Task<void> {
        if (!e.row.line) {
            auto starting = startLine(emit, e.row, std::nullopt, e.retailPrice, std::nullopt);
            co_await std::move(starting);
            co_return;
        }
        auto writing = write(emit, repository_->changeLineRetailPrice(emit.state().document.id, e.row.productId, e.retailPrice));
        co_await std::move(writing);
    });
    // An existing line takes the new supplier, even an empty one. Without a line, clearing needs
    // its own putLine call, because startLine reads an empty supplier as nothing entered and would
    // return or fall back to the row's supplier.
    on<ProductImportDraftSupplierChanged>([this](ProductImportDraftSupplierChanged e, Emitter emit) -> QCoro::Task<void> {
        const QString id = emit.state().document.id;
        if (e.row.line) {
            auto writing = write(emit, repository_->changeLineSupplier(id, e.row.productId, e.supplierId));
            co_await std::move(writing);
        } else if (!e.supplierId && e.row.supplierId) {
            // Clearing the catalogue's supplier makes a line without one.
            auto writing = write(emit, repository_->putLine(id, 0, e.row.retailPrice, e.row, std::nullopt, e.row.supplyPrice));
            co_await std::move(writing);
        } else {
            auto starting = startLine(emit, e.row, std::nullopt, std::nullopt, e.supplierId);
            co_await std::move(starting);
        }
    });
    // This and the three handlers below change the document's lines through a single repository
    // call, not row by row, so lines outside the page shown are not left to the view.
    on<ProductImportDraftSupplierAppliedToAll>([this](ProductImportDraftSupplierAppliedToAll e, Emitter emit) -> QCoro::Task<void> {
        auto writing = write(emit, repository_->applySupplierToLines(emit.state().document.id, e.supplierId));
        co_await std::move(writing);
    });
    on<ProductImportDraftMarkupAppliedToAll>([this](ProductImportDraftMarkupAppliedToAll e, Emitter emit) -> QCoro::Task<void> {
        auto writing = write(emit, repository_->applyMarkupToLines(emit.state().document.id, e.percent));
        co_await std::move(writing);
    });
    on<ProductImportDraftRetailPriceAppliedToAll>([this](ProductImportDraftRetailPriceAppliedToAll e, Emitter emit) -> QCoro::Task<void> {
        auto writing = write(emit, repository_->applyRetailPriceToLines(emit.state().document.id, e.retailPrice));
        co_await std::move(writing);
    });
    on<ProductImportDraftSupplyPriceAppliedToAll>([this](ProductImportDraftSupplyPriceAppliedToAll e, Emitter emit) -> QCoro::Task<void> {
        auto writing = write(emit, repository_->applySupplyPriceToLines(emit.state().document.id, e.supplyPrice));
        co_await std::move(writing);
    });
}

// ---------------------------------------------------------------- accept, delete, download, price tags

QCoro::Task<void> ProductImportDraftBloc::onAccept(Emitter emit) {
    // Acceptance and deletion exclude each other, and a repeated request is ignored while either
    // one runs.
    if (emit.state().isAccepting || emit.state().isDeleting) co_return;
    // The count comes from the totals stream, so it does not depend on the page, search or filters
    // on screen. The repository can still refuse afterwards.
    if (emit.state().receivingLineCount < 1) {
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_ACCEPT_EMPTY"));
        co_return;
    }
    auto s = emit.state();
    s.isAccepting = true;
    emit(s);
    std::optional<bool> accepted;
    try {
        auto accepting = emit.await(repository_->acceptDraft(emit.state().document.id));
        accepted = co_await std::move(accepting);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    if (emit.isDone()) co_return;
    s = emit.state();
    s.isAccepting = false;
    // After an exception isAccepted keeps its value, since the outcome is not known here.
    if (accepted) s.isAccepted = *accepted;
    emit(s);
    if (!accepted) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_ACCEPT_FAILED"));
    else if (!*accepted) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_ACCEPT_REFUSED"));
}

QCoro::Task<void> ProductImportDraftBloc::onDelete(Emitter emit) {
    if (emit.state().isAccepting || emit.state().isDeleting) co_return;
    auto s = emit.state();
    s.isDeleting = true;
    emit(s);
    std::optional<bool> deleted;
    try {
        auto deleting = emit.await(repository_->deleteDraft(emit.state().document.id));
        deleted = co_await std::move(deleting);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    if (emit.isDone()) co_return;
    s = emit.state();
    s.isDeleting = false;
    // Set only on success and never reset: the document stream may already have marked the
    // document as deleted during the wait.
    if (deleted && *deleted) s.isDeleted = true;
    emit(s);
    if (!deleted) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_DELETE_FAILED"));
    else if (!*deleted) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_DELETE_REFUSED"));
}

QCoro::Task<void> ProductImportDraftBloc::onDownload(Emitter emit) {
    if (emit.state().isDownloading) co_return;
    auto s = emit.state();
    s.isDownloading = true;
    emit(s);
    // The bounds are copied before the lines are read, so a filter changed during the read does
    // not affect this export. Tab and search play no part in it.
    const auto from = emit.state().supplyPriceFrom;
    const auto to = emit.state().supplyPriceTo;
    bool failed = false;
    bool empty = false;
    std::optional<QString> path;
    try {
        auto reading = emit.await(repository_->readLines(emit.state().document.id));
        const auto lines = co_await std::move(reading);
        QList<ProductImportLineEntity> kept;
        for (const auto& l : lines) {
            // Leaves out lines without a quantity, such as those startLine makes for a price or
            // supplier alone.
            if (l.measurementValue <= 0) continue;
            if (from || to) {
                // Both bounds are inclusive. With 50 to 100, prices 50 and 100 stay and 49.99
                // goes. Once either bound is set, a line without a supply price is left out too.
                if (!l.supplyPrice || (from && *l.supplyPrice < *from) || (to && *l.supplyPrice > *to)) continue;
            }
            kept.push_back(l);
        }
        if (kept.isEmpty()) {
            empty = true;
        } else {
            // Document, columns and suppliers are taken after the read, so the export uses their
            // values at this moment.
            const auto& st = emit.state();
            auto exporting = emit.await(exporter_->exportDocument(st.document, st.hiddenColumns, kept, st.suppliers));
            path = co_await std::move(exporting);
        }
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        failed = true;
    }
    if (emit.isDone()) co_return;
    s = emit.state();
    s.isDownloading = false;
    emit(s);
    // If neither flag is set and path is still empty, the download ends without a message.
    if (failed) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_FAILED"));
    else if (empty) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_EMPTY"));
    else if (path) pulse(emit, &ProductImportDraftState::successKey, QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_SUCCESS"));
}

QCoro::Task<void> ProductImportDraftBloc::onPriceTags(Emitter emit) {
    if (emit.state().isPreparingPriceTags) co_return;
    auto s = emit.state();
    s.isPreparingPriceTags = true;
    emit(s);
    std::optional<QList<catalog::PriceTagProductEntity>> products;
    try {
        auto reading = emit.await(repository_->readPriceTagProducts(emit.state().document.id));
        products = co_await std::move(reading);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    if (emit.isDone()) co_return;
    // The flag is cleared before the result is judged, so the failed and empty cases below leave
    // the button's state settled as well.
    s = emit.state();
    s.isPreparingPriceTags = false;
    emit(s);
    if (!products) {
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_PRICE_TAGS_FAILED"));
        co_return;
    }
    if (products->isEmpty()) {
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_PRICE_TAGS_EMPTY"));
        co_return;
    }
    s = emit.state();
    // The list is handed over like a pulse, set in one state and emptied in the next, so later
    // states do not offer it again. pulse itself handles QString fields only, hence the steps
    // written out here.
    s.priceTagProducts = *products;
    emit(s);
    if (emit.isDone()) co_return;
    s = emit.state();
    s.priceTagProducts.clear();
    emit(s);
}

// These events carry nothing the handlers use; document id, filters and columns are read from the
// state when the handler runs.
void ProductImportDraftBloc::registerDocumentHandlers() {
    on<ProductImportDraftAcceptRequested>([this](ProductImportDraftAcceptRequested, Emitter emit) { return onAccept(emit); });
    on<ProductImportDraftDeleteRequested>([this](ProductImportDraftDeleteRequested, Emitter emit) { return onDelete(emit); });
    on<ProductImportDraftDownloadRequested>([this](ProductImportDraftDownloadRequested, Emitter emit) { return onDownload(emit); });
    on<ProductImportDraftPriceTagsRequested>([this](ProductImportDraftPriceTagsRequested, Emitter emit) { return onPriceTags(emit); });
}

}  // namespace tovix::product_import
