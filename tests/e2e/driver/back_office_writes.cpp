/*
 * Makes one back-office write at a time against the till's container: a customer, a debt payment,
 * a goods receipt, a product or an order edit. A write gets its repository or bloc from the
 * container, runs the task to its end with a time limit, and prints one line just before the
 * decisive step and another once the result has been checked. A kill between the two lines
 * therefore tells the reader which id was in flight. A failed check throws out of the function, so
 * the closing line is never printed. Debt payments have a second entry point, which checks
 * payments left open by earlier runs.
 */
#include "back_office_writes.h"

#include "driver_support.h"

#include "app/route/customer_pages.h"
#include "app/route/debt_pages.h"
#include "app/route/product_import_pages.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "features/clients_debt_module/domain/pending_debt_payments.h"
#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"
#include "features/create_customer/domain/create_customer_repository.h"
#include "features/create_product/domain/repositories/product_repository.h"
#include "features/order_single/domain/order_repository.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/product_import/domain/repositories/product_import_repository.h"

#include <QDir>
#include <QImage>
#include <QUuid>

#include <cstdio>

namespace tovix::e2e {

namespace {

using test::runTask;
using namespace std::chrono_literals;

// The first column of every row of a read of the till's database.
QStringList firstColumn(di::Container& c, const char* sql) {
    // Captures only the pointer, so the SQL text must live until the task has finished; a string
    // literal does. The rows are copied into a list inside the body, so nothing of the statement
    // leaves the session.
    auto body = [sql](sql::Session& s) {
        QStringList out;
        auto rows = s.prepare(sql);
        while (rows->step()) out << rows->text(0);
        return out;
    };
    return runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
}

// Digits of this run's own: the tag, padded.
QString tagDigits(int tag, int width) { return QStringLiteral("%1").arg(tag % 10000000, width, 10, QLatin1Char('0')); }

}  // namespace

void registerCustomer(di::Container& c, const BackOfficeWrite& w) {
    auto repository = app::createCustomerRepository(c);
    require(repository != nullptr, "the registration's repository");
    // The id is made here and not taken from the answer, so it can be printed before the write
    // starts and still name the customer if the process dies midway.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    report("registering", id);
    // The phone is the fixed 99893 plus seven padded digits of the tag: tag 42 gives 998930000042.
    // Tags that differ by a multiple of 10000000 would share a number.
    auto saving = repository->createCustomer(QString(), id, QStringLiteral("Kill"), QStringLiteral("MALE"), QStringLiteral("Loop %1").arg(w.tag),
                                             QString(), QStringLiteral("99893") + tagDigits(w.tag, 7), w.shopId);
    const QString saved = runTask(std::move(saving), 30s);
    require(saved == id, "the customer was registered");
    report("registered", id);
}

void payDebtPart(di::Container& c, const BackOfficeWrite&) {
    auto debts = app::clientDebtRepositoryOf(c);
    require(debts != nullptr, "the debts repository");
    // The same open debt every run: the one of the lowest id among the server's latest.
    auto listing = debts->getLastDebts();
    QStringList open;
    for (const auto& d : runTask(std::move(listing), 30s)) {
        // The payment below takes 1000, so a debt picked here still has more than 4000 left
        // afterwards and isn't closed by it. A debt with exactly 5000 remaining is passed over.
        if (d.id && d.remaining() > 5000) open << *d.id;
    }
    open.sort();
    require(!open.isEmpty(), "an open debt");
    const QString debtId = open.first();
    auto storage = c.get<LocalStorage>();
    clients_debt::PaymentForClientDebtBloc::Services services;
    services.paymentTypes = c.get<payment::CompanyPaymentTypesRepository>();
    services.debts = debts;
    services.userId = [storage] { return storage->userId(); };
    services.mayRepay = [] { return true; };
    // The same wait is given to settleDebtWrites, so the bloc and the later check judge an
    // unanswered write by one limit.
    services.settleAfter = kDebtWriteSettleAfter;
    clients_debt::PaymentForClientDebtBloc bloc(services, 0);
    bloc.add(clients_debt::FetchCurrentUserDetailsEvent{});
    bloc.add(clients_debt::FetchPaymentTypesEvent{});
    // At least two are needed because types[0] and types[1] are indexed below without a further
    // check.
    require(await([&] { return bloc.state().paymentTypes.size() >= 2; }, 30s), "two payment types for debts");
    bloc.add(clients_debt::FetchDebtDetailsEvent{debtId});
    require(await([&] { return bloc.state().debt.has_value() && bloc.state().totalPrice > 0; }, 30s), "the debt from the server");
    // A payment a killed run left open is checked first; no second one goes out meanwhile.
    require(await(
                [&] {
                    const auto& s = bloc.state();
                    return !s.checkingPayment && !s.unsettledPayment;
                },
                60s),
            "the open debt payments settled");
    // A copy, so both selections come from one list even if the bloc's state changes in between.
    const auto types = bloc.state().paymentTypes;
    bloc.add(clients_debt::SelectPaymentTypeForDebtEvent{types[0], 700});
    bloc.add(clients_debt::SelectPaymentTypeForDebtEvent{types[1], 300});
    // 700 and 300 must add up to 1000 in the bloc before the payment is sent; the sum is a
    // floating-point number, hence the tolerance.
    require(await([&] { return std::abs(bloc.state().payAmount - 1000) < 1e-6; }, 10s), "the two parts chosen");
    report("paying-debt", debtId);
    bloc.add(clients_debt::MakePaymentForDebtEvent{});
    // Failure ends the wait as well, so a refused payment is reported at once with the bloc's own
    // message instead of running out the 60 seconds.
    require(await(
                [&] {
                    const auto& s = bloc.state();
                    return s.successMessage == clients_debt::kPaymentMadeSuccessfully || s.status == SubmissionStatus::failure;
                },
                60s),
            "the debt payment's outcome");
    if (bloc.state().successMessage != clients_debt::kPaymentMadeSuccessfully) {
        std::fprintf(stderr, "the debt payment failed: %s\n", qPrintable(bloc.state().errorMessage));
    }
    require(bloc.state().successMessage == clients_debt::kPaymentMadeSuccessfully, "the debt payment succeeded");
    bloc.close();
    report("paid-debt", debtId);
}

int settleDebtWrites(di::Container& c, std::chrono::milliseconds within) {
    auto debts = app::clientDebtRepositoryOf(c);
    require(debts != nullptr, "the debts repository");
    // Works from the debts repository alone, without a bloc, so it can run in a process that made
    // no debt payment itself.
    clients_debt::PendingDebtPayments writes(debts, {kDebtWriteSettleAfter, {}});
    int open = 0;
    const bool settled = await(
        [&] {
            auto settling = writes.settleAll();
            // Counted afresh on each pass; without the reset a write still open would be added
            // again every time round, and the count would never return to zero.
            open = 0;
            for (const auto& [write, check] : runTask(std::move(settling), 30s)) {
                // A write without a debt id is reported under its customer id, and under an empty
                // id if it has neither.
                const QString debt = write.debtId.value_or(write.customerId.value_or(QString()));
                if (check.state == clients_debt::PendingDebtPaymentState::confirmed) report("confirmed-debt", debt);
                else if (check.state == clients_debt::PendingDebtPaymentState::notReceived) report("not-received-debt", debt);
                else ++open;
            }
            // Leaves a pause for events between passes, so the server isn't asked in a tight loop.
            if (open > 0) test::pumpEvents(250ms);
            return open == 0;
        },
        within);
    // The time limit is looked at only after a pass, so at least one pass is made however short
    // the limit, and the count returned is that of the last pass.
    return settled ? 0 : open;
}

void acceptGoodsReceipt(di::Container& c, const BackOfficeWrite& w) {
    auto repository = app::productImportRepositoryOf(c, [] { return true; });
    require(repository != nullptr, "the goods receipts' repository");
    auto creating = repository->createDraft(QStringLiteral("Kill loop %1").arg(w.tag), w.shopId);
    const product_import::ProductImportEntity draft = runTask(std::move(creating), 30s);
    for (int i = 0; i < w.receiptProducts.size(); ++i) {
        auto adding = repository->addCard(draft.id, w.receiptProducts[i]);
        const auto added = runTask(std::move(adding), 30s);
        require(added.outcome == product_import::ProductImportScanOutcome::added, "a receipt line added");
        // Quantities differ by line: the first product gets 2, the second 3, the third 4, so
        // swapped lines would show in the stock.
        auto counting = repository->changeLineQuantity(draft.id, 2 + i, w.receiptProducts[i]);
        require(runTask(std::move(counting), 30s), "a receipt line's quantity");
    }
    // The draft and its lines already exist by now; a run killed earlier leaves a draft but no
    // "accepting" line. With no products given, the loop is skipped and an empty draft is
    // accepted.
    report("accepting", draft.id);
    auto accepting = repository->acceptDraft(draft.id);
    require(runTask(std::move(accepting), 30s), "the receipt accepted");
    report("accepted", draft.id);
}

void createProductOffline(di::Container& c, const BackOfficeWrite& w) {
    auto repository = c.get<create_product::ProductRepository>();
    // The units come with the session's background download.
    QList<create_product::MeasurementUnitItemEntity> units;
    // An empty list counts as not yet downloaded and is read again after a short pause;
    // units.first() below relies on the list having an entry.
    require(await(
                [&] {
                    auto loading = repository->loadUnits();
                    units = runTask(std::move(loading), 30s);
                    if (units.isEmpty()) test::pumpEvents(100ms);
                    return !units.isEmpty();
                },
                60s),
            "a measurement unit");
    // The photo a cashier would pick from the disk.
    const QString photoPath = QDir::temp().filePath(QStringLiteral("kill-loop-photo-%1.png").arg(w.tag));
    QImage photo(64, 64, QImage::Format_RGB32);
    // The hue follows the tag and stays within 0 to 359: tag 10 gives 370 % 360 = 10, and the next
    // tag lies 37 degrees further on.
    photo.fill(QColor::fromHsv((w.tag * 37) % 360, 120, 220));
    require(photo.save(photoPath), "the photo file");
    create_product::ProductPhotoEntity picked;
    picked.id = QStringLiteral("photo_1");
    picked.localPath = photoPath;
    picked.isMain = true;

    create_product::CreateProductEntity values;
    values.name = QStringLiteral("Kill loop product %1").arg(w.tag);
    values.sku = QStringLiteral("KL-%1").arg(w.tag);
    // Two fixed digits and eleven padded ones make a 13-digit code: tag 42 gives 2900000000042.
    values.barcode = QStringLiteral("29") + tagDigits(w.tag, 11);
    values.supplyPrice = 9000;
    values.retailPrice = 12000;
    values.quantity = 5;
    values.measurementUnitId = units.first().id;
    values.measurementUnitName = units.first().name;
    values.measurementUnitShortName = units.first().shortName;
    // The product has no id until the repository answers, so this line carries the barcode while
    // "created" carries the id.
    report("creating", values.barcode);
    auto saving = repository->createProduct(values, w.shopId, true, {picked}, false);
    const auto created = runTask(std::move(saving), 30s);
    // Must stay after the task has finished, since the picked photo points at this path while the
    // product is being made.
    QFile::remove(photoPath);
    require(created.id.has_value() && !created.id->isEmpty(), "the product was created");
    report("created", *created.id);
}

void editPaidOrderCustomer(di::Container& c, const BackOfficeWrite&) {
    auto body = [](sql::Session& s) {
        QStringList paid;
        for (const auto& id : OrderDao::getIds(s)) {
            const auto order = OrderDao::get(s, id);
            // An order whose paid flag is unset counts as unpaid.
            if (order && order->isPaid == true) paid << id;
        }
        // Sorting makes the choice independent of the order in which ids are read: the lowest id
        // as text wins, so repeated runs edit the same sale while the set of paid ones is
        // unchanged.
        paid.sort();
        return paid.isEmpty() ? std::optional<OrderSnapshot>() : OrderDao::get(s, paid.first());
    };
    const std::optional<OrderSnapshot> order = runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
    require(order.has_value() && order->orderDetail.has_value(), "a paid sale");
    const QStringList customers =
        firstColumn(c, "SELECT id FROM customers WHERE COALESCE(created_offline, 0) = 0 AND COALESCE(deleted_at, 0) = 0 ORDER BY id LIMIT 2");
    require(customers.size() == 2, "two customers");
    // Each edit moves the sale to the other customer, so every one changes something.
    const QString current = order->orderDetail->customerId.value_or(QString());
    // With customers A and B, a sale of A goes to B and a sale of B goes to A; a sale with no
    // customer, or with some other one, goes to A.
    const QString next = current == customers[0] ? customers[1] : customers[0];

    order_single::Details details;
    details.customer.id = next;
    details.comment = order->orderDetail->comment;
    payment::PaymentSelection payments;
    // The sale's payments and comment are handed back as they were, so that the customer is what
    // the edit changes. A payment without an amount is entered as 0, and one without its type
    // record keeps just the type's id.
    for (const auto& p : order->orderDetail->orderPayments.value_or(QList<OrderPaymentRecord>{})) {
        PaymentTypeEntity type;
        type.id = p.companyPaymentTypeId;
        if (p.companyPaymentType) {
            type.name = p.companyPaymentType->name;
            type.paymentTypeId = p.companyPaymentType->paymentTypeId;
        }
        payments.put(type, p.paidAmount.value_or(0));
    }
    require(!payments.isEmpty(), "the sale's payments");
    const QString orderId = order->id.value_or(QString());
    report("editing", orderId + QLatin1Char(':') + next);
    // Held while the edit runs: the coroutine lives on the repository, as the edit page's does.
    auto repository = c.get<order_single::OrderRepository>();
    auto editing = repository->editOrder(details, false, orderId, payments);
    runTask(std::move(editing), 30s);
    report("edited", orderId + QLatin1Char(':') + next);
}

}  // namespace tovix::e2e
