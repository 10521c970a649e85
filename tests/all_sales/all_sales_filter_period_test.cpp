// The history's filters narrow the period the screen names, never widen it: for the
// administrator over the picker's periods and for a cashier held to today, the list, the tiles,
// the period report and the export of every filter, alone and together, are those of the
// period's rows the user may see. A sale the server refused is one of its own day's alone; the
// sync-error tab lists the refused ones of every day.

#include "all_sales_fixture.h"

#include "coro_test.h"
#include "unzip_member.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/utils/functions/shop_clock.h"
#include "features/all_sales/presentation/all_sales_bloc.h"
#include "features/all_sales/presentation/all_sales_export.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tovix::all_sales::test {
namespace {

using namespace std::chrono_literals;
using S = OutboundEntityStatus;

class NoFolderOpener final : public FolderOpener {
public:
    QCoro::Task<void> openFolder(QString) override { co_return; }
};

// One stored order as the test knows it.
struct Sold {
    QString id;
    QDate day;  // none: no sale time
    QString shop, cashier, seller, payment;
    bool fiscal = false;
    bool failing = false;
    double total = 0;
};

// The permissions of a user, stored as the first download stores them.
UserPermissionsSnapshot rightsOf(const QStringList& slugs) {
    PermissionNodeSnapshot sales;
    sales.id = sales.slug = sales.name = QStringLiteral("sales");
    sales.isActive = true;
    for (const auto& slug : slugs) {
        PermissionNodeSnapshot node;
        node.id = node.slug = node.name = slug;
        node.isActive = true;
        sales.children.push_back(node);
    }
    return UserPermissionsSnapshot{{PermissionSectionSnapshot{QStringLiteral("s"), QStringLiteral("sales"), 1, {sales}}}, QStringLiteral("u1")};
}

// The order numbers in the workbook's sheet (column B holds them, "TX-" and the id).
QStringList exportedNumbers(const QString& workbook) {
    const QString sheet = QString::fromUtf8(tovix::test::unzipMember(workbook, QStringLiteral("xl/worksheets/sheet1.xml")));
    if (sheet.isEmpty()) return {QStringLiteral("<unreadable workbook>")};
    static const QRegularExpression number(QStringLiteral("<t[^>]*>TX-([^<]+)</t>"));
    QStringList out;
    for (auto it = number.globalMatch(sheet); it.hasNext();) out.push_back(it.next().captured(1));
    return out;
}

class AllSalesFilterPeriodTest : public AllSalesStoreTest {
protected:
    QDate today() const { return today_; }

    void SetUp() override {
        AllSalesStoreTest::SetUp();
        // The shop's day, taken once: a test that runs across the shop's midnight still reads
        // the days it stored.
        today_ = ShopClock::today();
        // Today, yesterday, two days, three weeks, half a year and a year before; on each day
        // every mix of shop, cashier and payment type, sellers and fiscal receipts spread across
        // them.
        const QDate days[] = {today(), today().addDays(-1), today().addDays(-2), today().addDays(-21), today().addDays(-200), today().addDays(-365)};
        int n = 0;
        for (int d = 0; d < 6; ++d) {
            for (int i = 0; i < 8; ++i) {
                Sold o;
                o.id = QStringLiteral("d%1-%2").arg(d).arg(i);
                o.day = days[d];
                o.shop = i % 2 ? QStringLiteral("shop-2") : QStringLiteral("shop-1");
                o.cashier = (i / 2) % 2 ? QStringLiteral("user-2") : QStringLiteral("user-1");
                o.payment = (i / 4) % 2 ? QStringLiteral("card") : QStringLiteral("cash");
                o.seller = (i + d) % 2 ? QStringLiteral("seller-2") : QStringLiteral("seller-1");
                o.fiscal = (i + d / 2) % 2 == 0;
                o.total = 1000 + ++n;
                sold.push_back(o);
            }
        }
        // Refused by the server: a sale paid in cash today, one two days ago in the other shop,
        // one of more than a year ago and one without a sale time (held by a conflict).
        const auto refused = [&](const char* id, QDate day, const char* shop, const char* cashier, const char* seller, const char* payment, bool fiscal,
                                 double total) {
            sold.push_back(Sold{QString::fromLatin1(id), day, QString::fromLatin1(shop), QString::fromLatin1(cashier), QString::fromLatin1(seller),
                                QString::fromLatin1(payment), fiscal, true, total});
        };
        refused("refused-today", today(), "shop-1", "user-1", "seller-1", "cash", false, 555);
        refused("refused-days-ago", today().addDays(-2), "shop-2", "user-2", "seller-2", "card", true, 666);
        refused("refused-long-ago", today().addDays(-400), "shop-1", "user-1", "seller-1", "card", true, 777);
        refused("refused-undated", QDate(), "shop-1", "user-2", "seller-2", "cash", false, 888);
        QList<OrderSnapshot> rows;
        for (const auto& o : sold) {
            auto row = salesOrder(o.id, o.day.toString(Qt::ISODate) + QStringLiteral(" 10:00:00"), o.total);
            if (!o.day.isValid()) row.displaySoldAt = row.createdAt = std::nullopt;
            row.orderDetail->shopId = o.shop;
            row.orderDetail->userId = o.cashier;
            OrderItemRecord line;
            line.id = o.id + QStringLiteral("-line");
            line.productId = QStringLiteral("product-1");
            line.measurementValue = 1;
            line.price = line.totalPrice = o.total;
            line.sellers = QList<OrderSellersRecord>{OrderSellersRecord{o.id + QStringLiteral("-credit"), o.seller, std::nullopt}};
            row.orderDetail->orderItems = QList<OrderItemRecord>{line};
            row.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(o.id + QStringLiteral("-pay"), o.payment.toUtf8().constData(), 1, o.total)};
            if (o.fiscal) {
                OrderEposInfoRecord epos;
                epos.qrCodeUrl = QStringLiteral("https://receipt.example/") + o.id;
                row.eposInfo = epos;
            }
            rows.push_back(row);
        }
        put(rows);
        snapshots->set({{QStringLiteral("refused-today"), S::failed},
                        {QStringLiteral("refused-days-ago"), S::failed},
                        {QStringLiteral("refused-long-ago"), S::failed},
                        {QStringLiteral("refused-undated"), S::blockedByConflict}});
        exporter = std::make_shared<AllSalesExporter>(AllSalesExporter::Deps{[this] { return documents.path(); }, std::make_shared<NoFolderOpener>(),
                                                                             [this] { return QStringLiteral("export-%1").arg(++exports); }});
    }

    // The controller of a user of `rights` whose page was opened for shop-1 today; its own clock
    // tells the sync-error tab's today.
    std::unique_ptr<AllSalesBloc> historyOf(const QStringList& rights) {
        runTask(db->userPermissionsDao().clear());
        runTask(db->userPermissionsDao().putAll({rightsOf(rights)}));
        AllSalesBloc::Deps deps;
        deps.repository = repository;
        deps.userShopId = QStringLiteral("shop-1");
        deps.startDate = QDateTime(today(), QTime(9, 30));
        deps.endDate = deps.startDate;
        deps.exporter = exporter;
        auto bloc = std::make_unique<AllSalesBloc>(std::move(deps));
        EXPECT_TRUE(tovix::test::waitUntil([&] { return bloc->state().can(rights.first()); }, 5s));
        return bloc;
    }

    // The list, the tiles, the period report, the export and the sync-error tab of the
    // selection the controller holds.
    struct Seen {
        QStringList listed;
        qint64 count = -1, figuresCount = -1, figuresFailing = -1;
        double figuresSum = -1;
        double reportTakings = -1, reportGoods = -1;
        QStringList exported;
        QStringList failures;
    };
    Seen readAll(AllSalesBloc& bloc) {
        Seen seen;
        bloc.add(GetOrdersByDate{0});
        bloc.add(GetOrdersStats{});
        const auto& s = bloc.state();
        EXPECT_TRUE(tovix::test::waitUntil(
            [&] { return s.getOrdersStatus == SubmissionStatus::initial && !s.countStale && s.statsStatus == SubmissionStatus::success; }, 10s));
        for (const auto& g : s.ordersGroups) {
            for (const auto& o : g.orders) seen.listed.push_back(o.id.value_or(QString()));
        }
        seen.count = s.maxOrdersCount;
        seen.figuresCount = s.stats.count.value_or(-1);
        seen.figuresFailing = s.stats.fail.value_or(-1);
        seen.figuresSum = s.stats.totalTransactionsSum.value_or(-1);
        // The report's cash-box block and its goods, as the page reads them for it.
        const OrdersStatsEntity report = runTask(repository->withReportGoods(bloc.statsQuery(s), s.stats));
        seen.reportTakings = seen.reportGoods = 0;
        for (const auto& p : report.paymentTypesStats) seen.reportTakings += p.amount.value_or(0);
        for (const auto& u : report.reportSoldUnits) seen.reportGoods += u.quantity;
        seen.failures = idsOf(runTask(repository->getOrdersByDate(bloc.listQuery(s, 5))));
        const QString before = bloc.lastExportPath();
        bloc.add(ExportOrdersInExcel{});
        EXPECT_TRUE(tovix::test::waitUntil([&] { return s.exportOrdersStatus == SubmissionStatus::initial && bloc.lastExportPath() != before; }, 10s));
        seen.exported = exportedNumbers(bloc.lastExportPath());
        return seen;
    }

    QDate today_;
    std::vector<Sold> sold;
    QTemporaryDir documents;
    int exports = 0;
    std::shared_ptr<AllSalesExporter> exporter;
};

struct FilterCase {
    const char* name;
    FilterModel filter;
};

Option optionOf(const char* key) { return Option{QString::fromLatin1(key), QString::fromLatin1(key), std::nullopt}; }

std::vector<FilterCase> filterCases() {
    std::vector<FilterCase> out;
    const auto add = [&](const char* name, const std::function<void(FilterModel&)>& set) {
        FilterModel f;
        set(f);
        out.push_back({name, f});
    };
    add("no filter", [](FilterModel&) {});
    add("paid in cash", [](FilterModel& f) { f.selectedPayments = {optionOf("cash")}; });
    add("paid by card", [](FilterModel& f) { f.selectedPayments = {optionOf("card")}; });
    add("paid in cash or by card", [](FilterModel& f) { f.selectedPayments = {optionOf("cash"), optionOf("card")}; });
    add("the second cashier", [](FilterModel& f) { f.selectedCashier = optionOf("user-2"); });
    add("the first seller", [](FilterModel& f) { f.selectedSeller = optionOf("seller-1"); });
    add("the second shop", [](FilterModel& f) { f.selectedShops = {optionOf("shop-2")}; });
    add("with a fiscal receipt", [](FilterModel& f) { f.transactionType = TransactionType::epos; });
    add("without a fiscal receipt", [](FilterModel& f) { f.transactionType = TransactionType::nonEpos; });
    add("by card and the second seller", [](FilterModel& f) {
        f.selectedPayments = {optionOf("card")};
        f.selectedSeller = optionOf("seller-2");
    });
    add("every filter together", [](FilterModel& f) {
        f.selectedPayments = {optionOf("card")};
        f.selectedCashier = optionOf("user-1");
        f.selectedSeller = optionOf("seller-1");
        f.selectedShops = {optionOf("shop-1")};
        f.transactionType = TransactionType::epos;
    });
    return out;
}

TEST_F(AllSalesFilterPeriodTest, FiltersAndRefusedSalesKeepToThePeriodAndTheUsersShop) {
    // The picker's periods: yesterday, today, this week, month and year, and a longer stretch.
    const QDate monday = today().addDays(1 - today().dayOfWeek());
    const struct {
        const char* role;
        QStringList rights;
        bool otherShops;
        // The periods the page lets the user pick: none for a cashier, whose history stays today.
        std::vector<std::pair<QDate, QDate>> periods;
    } roles[] = {
        {"the administrator",
         {QStringLiteral("orders"), QStringLiteral("orders-other-shops"), QStringLiteral("report-print")},
         true,
         {{today().addDays(-1), today().addDays(-1)},
          {today(), today()},
          {monday, today()},
          {QDate(today().year(), today().month(), 1), today()},
          {QDate(today().year(), 1, 1), today()},
          {today().addDays(-500), today().addDays(-1)}}},
        {"the cashier", {QStringLiteral("all-sales")}, false, {}},
    };
    const auto cases = filterCases();
    // Both sides of the rule met: a refused sale inside a period, and one left out of it.
    int refusedInPeriod = 0, refusedLeftOut = 0;
    for (const auto& role : roles) {
        auto bloc = historyOf(role.rights);
        ASSERT_EQ(bloc->state().can(QStringLiteral("orders")), role.otherShops) << role.role;
        std::vector<std::optional<std::pair<QDate, QDate>>> periods{std::nullopt};
        for (const auto& p : role.periods) periods.push_back(p);
        for (const auto& p : periods) {
            // The page opened today; the administrator's period picker moves it.
            const QDate first = p ? p->first : today(), last = p ? p->second : today();
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(role.role) + ", " + first.toString(Qt::ISODate).toStdString() + " to " + last.toString(Qt::ISODate).toStdString() + ", " +
                             c.name);
                SetFilter change{100, 1, std::nullopt, std::nullopt, std::nullopt, c.filter};
                if (p) {
                    change.startDate = QDateTime(first, QTime(0, 0));
                    change.endDate = QDateTime(last, QTime(23, 59, 59));
                }
                bloc->add(change);
                const auto& s = bloc->state();
                ASSERT_TRUE(tovix::test::waitUntil([&] { return s.filter == c.filter && s.limit == 100 && s.startDate.date() == first && s.endDate.date() == last; }, 2s));

                // The rows the user may see: the period's, of the chosen shops only where the
                // user may see other shops, else of their own; the refused ones of any day on the
                // sync-error tab.
                const auto keys = [](const QList<Option>& options) {
                    QStringList out;
                    for (const auto& o : options) out.push_back(o.key.value_or(QString()));
                    return out;
                };
                const QStringList shops = role.otherShops ? keys(c.filter.selectedShops) : QStringList{QStringLiteral("shop-1")};
                const QStringList payments = keys(c.filter.selectedPayments);
                QStringList listed, counted, failures;
                qint64 failing = 0;
                double sum = 0;
                for (auto it = sold.rbegin(); it != sold.rend(); ++it) {
                    const Sold& o = *it;
                    if (!shops.isEmpty() && !shops.contains(o.shop)) continue;
                    if (!payments.isEmpty() && !payments.contains(o.payment)) continue;
                    if (c.filter.selectedCashier && c.filter.selectedCashier->key != o.cashier) continue;
                    if (c.filter.selectedSeller && c.filter.selectedSeller->key != o.seller) continue;
                    // The fiscal filter narrows the lists alone, not the figures nor the export.
                    const bool fiscalShown = !c.filter.transactionType || (*c.filter.transactionType == TransactionType::epos) == o.fiscal;
                    if (o.failing && fiscalShown) failures.push_back(o.id);
                    const bool inPeriod = o.day.isValid() && o.day >= first && o.day <= last;
                    if (o.failing) ++(inPeriod ? refusedInPeriod : refusedLeftOut);
                    if (!inPeriod) continue;
                    counted.push_back(o.id);
                    sum += o.total;
                    if (o.failing) ++failing;
                    if (fiscalShown) listed.push_back(o.id);
                }
                // The list runs newest first (an order without a sale time last); within a day the
                // ids decide, as the rows were built.
                const auto newestFirst = [&](QStringList ids) {
                    std::stable_sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
                        const auto day = [&](const QString& id) { return std::find_if(sold.begin(), sold.end(), [&](const Sold& o) { return o.id == id; })->day; };
                        return day(a) != day(b) ? day(a) > day(b) : a < b;
                    });
                    return ids;
                };
                const auto text = [](const QStringList& ids) { return ids.join(QLatin1Char(' ')).toStdString(); };
                const Seen seen = readAll(*bloc);
                EXPECT_EQ(text(seen.listed), text(newestFirst(listed)));
                EXPECT_EQ(seen.count, listed.size());
                // The tiles and the report: every order of the period once, a refused one of it too.
                EXPECT_EQ(seen.figuresCount, counted.size());
                EXPECT_EQ(seen.figuresFailing, failing);
                EXPECT_DOUBLE_EQ(seen.figuresSum, sum);
                EXPECT_DOUBLE_EQ(seen.reportTakings, sum);
                EXPECT_DOUBLE_EQ(seen.reportGoods, double(counted.size()));  // one piece a sale
                QStringList exported = seen.exported, expected = counted;
                exported.sort();
                expected.sort();
                EXPECT_EQ(text(exported), text(expected));
                // Nothing refused is hidden: the sync-error tab lists those of every day.
                EXPECT_EQ(text(seen.failures), text(newestFirst(failures)));
            }
        }
    }
    EXPECT_GT(refusedInPeriod, 0);
    EXPECT_GT(refusedLeftOut, 0);
}

}  // namespace
}  // namespace tovix::all_sales::test
