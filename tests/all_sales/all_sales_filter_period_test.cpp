// The history's filters narrow the period the screen names, never widen it: for the
// administrator over several periods and for a cashier held to today, the list, the figures and
// the export of every filter, alone and together, are those of the period's rows the user may
// see (and the orders that need attention, listed whatever their date).

#include "all_sales_fixture.h"

#include "coro_test.h"
#include "unzip_member.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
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
    QDate day;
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
    static QDate today() { return QDate(2026, 12, 31); }

    void SetUp() override {
        AllSalesStoreTest::SetUp();
        // Today, earlier this week, this month, this year and the year before; on each day every
        // mix of shop, cashier and payment type, sellers and fiscal receipts spread across them.
        const QDate days[] = {today(), QDate(2026, 12, 29), QDate(2026, 12, 10), QDate(2026, 6, 1), QDate(2025, 12, 31)};
        int n = 0;
        for (int d = 0; d < 5; ++d) {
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
        // Refused by the server a year ago: the history lists it whatever the period.
        sold.push_back(Sold{QStringLiteral("refused"), QDate(2025, 6, 1), QStringLiteral("shop-1"), QStringLiteral("user-1"), QStringLiteral("seller-1"),
                            QStringLiteral("card"), true, true, 777});
        QList<OrderSnapshot> rows;
        for (const auto& o : sold) {
            auto row = salesOrder(o.id, o.day.toString(Qt::ISODate) + QStringLiteral(" 10:00:00"), o.total);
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
        snapshots->set({{QStringLiteral("refused"), S::failed}});
        exporter = std::make_shared<AllSalesExporter>(AllSalesExporter::Deps{[this] { return documents.path(); }, std::make_shared<NoFolderOpener>(),
                                                                             [this] { return QStringLiteral("export-%1").arg(++exports); }});
    }

    // The controller of a user of `rights` whose page was opened for shop-1 today.
    std::unique_ptr<AllSalesBloc> historyOf(const QStringList& rights) {
        runTask(db->userPermissionsDao().clear());
        runTask(db->userPermissionsDao().putAll({rightsOf(rights)}));
        AllSalesBloc::Deps deps;
        deps.repository = repository;
        deps.userShopId = QStringLiteral("shop-1");
        deps.startDate = QDateTime(today(), QTime(9, 30));
        deps.endDate = deps.startDate;
        deps.exporter = exporter;
        deps.today = &AllSalesFilterPeriodTest::today;
        auto bloc = std::make_unique<AllSalesBloc>(std::move(deps));
        EXPECT_TRUE(tovix::test::waitUntil([&] { return bloc->state().can(rights.first()); }, 5s));
        return bloc;
    }

    // The list, the figures and the export of the selection the controller holds.
    struct Seen {
        QStringList listed;
        qint64 count = -1, figuresCount = -1;
        double figuresSum = -1;
        QStringList exported;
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
        seen.figuresSum = s.stats.totalTransactionsSum.value_or(-1);
        const QString before = bloc.lastExportPath();
        bloc.add(ExportOrdersInExcel{});
        EXPECT_TRUE(tovix::test::waitUntil([&] { return s.exportOrdersStatus == SubmissionStatus::initial && bloc.lastExportPath() != before; }, 10s));
        seen.exported = exportedNumbers(bloc.lastExportPath());
        return seen;
    }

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

TEST_F(AllSalesFilterPeriodTest, FiltersKeepToThePeriodAndTheUsersShop) {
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
         {{today(), today()}, {QDate(2026, 12, 28), today()}, {QDate(2026, 1, 1), today()}}},
        {"the cashier", {QStringLiteral("all-sales")}, false, {}},
    };
    const auto cases = filterCases();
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

                // The rows the user may see: the period's (or in need of attention), of the
                // chosen shops only where the user may see other shops, else of their own.
                const auto keys = [](const QList<Option>& options) {
                    QStringList out;
                    for (const auto& o : options) out.push_back(o.key.value_or(QString()));
                    return out;
                };
                const QStringList shops = role.otherShops ? keys(c.filter.selectedShops) : QStringList{QStringLiteral("shop-1")};
                const QStringList payments = keys(c.filter.selectedPayments);
                QStringList listed, counted;
                double sum = 0;
                for (auto it = sold.rbegin(); it != sold.rend(); ++it) {
                    const Sold& o = *it;
                    if (!o.failing && (o.day < first || o.day > last)) continue;
                    if (!shops.isEmpty() && !shops.contains(o.shop)) continue;
                    if (!payments.isEmpty() && !payments.contains(o.payment)) continue;
                    if (c.filter.selectedCashier && c.filter.selectedCashier->key != o.cashier) continue;
                    if (c.filter.selectedSeller && c.filter.selectedSeller->key != o.seller) continue;
                    // The fiscal filter narrows the list alone, not its figures nor its export.
                    counted.push_back(o.id);
                    sum += o.total;
                    if (c.filter.transactionType && (*c.filter.transactionType == TransactionType::epos) != o.fiscal) continue;
                    listed.push_back(o.id);
                }
                // The list runs newest first; within a day the ids decide, as the rows were built.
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
                EXPECT_EQ(seen.figuresCount, counted.size());
                EXPECT_DOUBLE_EQ(seen.figuresSum, sum);
                QStringList exported = seen.exported, expected = counted;
                exported.sort();
                expected.sort();
                EXPECT_EQ(text(exported), text(expected));
            }
        }
    }
}

}  // namespace
}  // namespace tovix::all_sales::test
