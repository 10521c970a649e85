/*
 * Checks how the sale controller gets ready before goods are sold: the quick cash payment type,
 * the shop, users and cash boxes that follow the loaded user, and the finances flag read after a
 * company sync. Fakes stand in for the repositories, so a test fills the fake reference data, adds
 * an event and then waits for the controller's state, because events are handled asynchronously.
 * The finances test builds the controller itself in order to pass its own sync and read callbacks.
 * The receipt preview's first load and its retry are covered here as well.
 */
#include "features/shared/gcc_workarounds.h"

#include "sale_bloc_fakes.h"

#include "features/new_sale/presentation/blocs/sale_receipt_preview/sale_receipt_preview_cubit.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tovix::sale::test {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// The defaults give a type that may be offered. Activity is optional so that a case can tell "not
// active" from "not known", and both must rule the type out.
PaymentTypeEntity paymentType(const QString& id, const QString& typeId, bool cash, std::optional<bool> active = true, bool hidden = false) {
    PaymentTypeEntity t;
    t.id = id;
    t.paymentTypeId = typeId;
    t.isCashPaymentType = cash;
    t.isActive = active;
    t.dontShowInMakePayment = hidden;
    return t;
}

// In the first case "b" wins although it comes second and its cash flag is false, so the company's
// type is recognised by paymentTypeId alone. The flag decides when no type carries that id, as in
// the second case.
TEST(SaleBlocSetup, QuickCashPaymentType) {
    const QString companyCash = QStringLiteral("00ed9cff-9576-432f-849b-7bbcc2fed640");
    struct Case {
        const char* what;
        QList<PaymentTypeEntity> types;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {"the company's cash type wins over an earlier cash type",
         {paymentType(QStringLiteral("a"), QStringLiteral("t1"), true), paymentType(QStringLiteral("b"), companyCash, false)},
         QStringLiteral("b")},
        {"else the first cash type", {paymentType(QStringLiteral("a"), QStringLiteral("t1"), false), paymentType(QStringLiteral("b"), QStringLiteral("t2"), true)}, QStringLiteral("b")},
        {"inactive, unknown activity and hidden types do not count",
         {paymentType(QStringLiteral("a"), companyCash, true, false), paymentType(QStringLiteral("b"), companyCash, true, std::nullopt),
          paymentType(QStringLiteral("c"), companyCash, true, true, true)},
         std::nullopt},
        {"the excluded types do not count", {paymentType(QStringLiteral("a"), QStringLiteral("5070b973-97a7-4400-8263-edf5f8b224e2"), true)}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = SaleBloc::resolveCashPaymentType(c.types);
        // No resolved type and a missing id both become nullopt here, which lets one comparison
        // cover the cases that expect nothing.
        EXPECT_EQ(got ? got->id : std::nullopt, c.expected) << c.what;
    }
}

TEST(SaleBlocSetup, ShopsAndUsersFollowTheLoadedUser) {
    SaleBlocHarness h;
    ShopEntity s1;
    s1.id = QStringLiteral("s1");
    s1.name = QStringLiteral("Main street");
    UserEntity worker;
    worker.id = QStringLiteral("w1");
    worker.shops = {s1};
    // Before the user is loaded no shop is chosen and no user works in the shop.
    h.reference->shops({s1});
    // Both lists arrive while the user is still unknown. The checks after settle() need the
    // controller to have handled them, or they would pass merely because nothing had happened yet.
    h.reference->users({worker});
    h.settle();
    EXPECT_FALSE(h.state().shop.id);
    EXPECT_TRUE(h.state().users.isEmpty());

    h.reference->self.id = QStringLiteral("u1");
    h.reference->self.currentShopId = QStringLiteral("s1");
    h.bloc->add(GetUserSelfEvent{false});
    ASSERT_TRUE(waitUntil([&] { return h.state().getUserSelfStatus == SubmissionStatus::success; }));
    // The list that came first gives the sale its shop once the user is known from the store.
    ASSERT_TRUE(waitUntil([&] { return h.state().shop.id == QStringLiteral("s1"); }));
    // The lists are delivered a second time, now with a known user. The worker is listed because
    // his shops contain s1, the user's current shop.
    h.reference->shops({s1});
    h.reference->users({worker});
    ASSERT_TRUE(waitUntil([&] { return h.state().shop.id == QStringLiteral("s1") && h.state().users.size() == 1; }));
    // Choosing the shop also writes its name and id to the settings rows, not just to the state.
    EXPECT_EQ(h.settings.row(QStringLiteral("currentShopName")), QStringLiteral("Main street"));
    EXPECT_EQ(h.settings.row(QStringLiteral("currentShopId")), QStringLiteral("s1"));
}

TEST(SaleBlocSetup, CashBoxesAndTheFiscalFlag) {
    SaleBlocHarness h;
    CashboxEntity fiscal;
    fiscal.id = QStringLiteral("cb1");
    fiscal.ePos = 1;
    CashboxEntity plain;
    plain.id = QStringLiteral("cb2");
    plain.ePos = 0;
    // The box without the fiscal flag comes first, so taking the first box of the list would give
    // the wrong answer. The flag has to come from cb1, the box the user is bound to.
    h.reference->boxes = {plain, fiscal};
    h.reference->self.id = QStringLiteral("u1");
    h.reference->self.currentCashboxId = QStringLiteral("cb1");
    h.bloc->add(GetUserSelfEvent{false});
    ASSERT_TRUE(waitUntil([&] { return h.state().cashBoxes.size() == 2; }));
    EXPECT_TRUE(h.state().cashboxHasEpos);
    // Asking about cb2, whose ePos is 0, must clear the flag without the user being loaded again.
    h.bloc->add(GetCashboxIntegration{QStringLiteral("cb2")});
    ASSERT_TRUE(waitUntil([&] { return !h.state().cashboxHasEpos; }));
}

// After a shop change the user is still bound to the old shop's cash box; the sale does not go on
// in that shop's shift but asks for a cash box of the new shop.
TEST(SaleBlocSetup, ACashBoxOfAnotherShopIsNotTheUsersCashBoxHere) {
    const struct {
        const char* name;
        QStringList shopBoxes;  // the current shop's cash boxes the till holds
        QString bound;
        // An empty text means the binding was dropped. With no boxes held for the shop there is
        // nothing to compare cb1 with, so the third case keeps it.
        QString kept;
    } cases[] = {
        {"bound to a cash box of this shop", {"cb2", "cb3"}, "cb2", "cb2"},
        {"bound to the old shop's cash box", {"cb2", "cb3"}, "cb1", ""},
        {"this shop's cash boxes not stored yet", {}, "cb1", "cb1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleBlocHarness h;
        for (const auto& id : c.shopBoxes) {
            CashboxEntity box;
            box.id = id;
            box.shopId = QStringLiteral("s2");
            h.reference->boxes << box;
        }
        h.reference->self.id = QStringLiteral("u1");
        h.reference->self.currentShopId = QStringLiteral("s2");
        h.reference->self.currentCashboxId = c.bound;
        h.bloc->add(GetUserSelfEvent{true});
        ASSERT_TRUE(waitUntil([&] { return h.state().getUserSelfStatus == SubmissionStatus::success; }));
        EXPECT_EQ(h.state().user.currentCashboxId, c.kept);
    }
}

QCoro::Task<int> width80() { co_return 80; }

// The cubit starts its first load on construction, as the test waits for it without calling
// load(). That render gives nothing, which must end as failed with no document. The second load
// must clear the failure and deliver the bytes, again at width 80.
TEST(SaleReceiptPreview, RendersForThePaperWidthAndRetriesAfterAFailure) {
    QList<int> widths;
    int calls = 0;
    // The callback refers to widths and calls, which are declared before the cubit and so outlive
    // it.
    auto render = [&](int width) -> QCoro::Task<std::optional<QByteArray>> {
        widths << width;
        ++calls;
        if (calls == 1) co_return std::nullopt;
        co_return QByteArray("%PDF-1.4");
    };
    SaleReceiptPreviewCubit cubit(render, [] { return width80(); });
    ASSERT_TRUE(waitUntil([&] { return !cubit.state().isLoading; }));
    EXPECT_TRUE(cubit.state().failed);
    EXPECT_FALSE(cubit.state().pdf);
    runTask(cubit.load());
    EXPECT_FALSE(cubit.state().failed);
    EXPECT_EQ(cubit.state().pdf, QByteArray("%PDF-1.4"));
    EXPECT_EQ(widths, (QList<int>{80, 80}));
}

}  // namespace
}  // namespace tovix::sale::test

namespace tovix::sale::test {
namespace {

// Ways the fake company sync can end. An empty result means it completed, while a returned text is
// the reason it did not.
enum class CompanyRun { succeeds,
                        blocked,
                        fails,
                        hangs };

// Its own frame: a run that outlasts the limit ends after the controller is gone.
QCoro::Task<std::optional<QString>> companyRun(std::shared_ptr<int> runs, CompanyRun run) {
    // Counted before the outcome is played out, so a run that throws or hangs is counted too. The
    // counter is shared because such a run may still be alive after the loop has moved on to the
    // next case.
    ++*runs;
    if (run == CompanyRun::fails) throw std::runtime_error("the server answered 503");
    // Five seconds lies beyond the 3 s limit. The run would then end as a success, but too late to
    // count.
    if (run == CompanyRun::hangs) co_await async::delay(std::chrono::seconds(5));
    if (run == CompanyRun::blocked) co_return QStringLiteral("blocked by productsDelta");
    co_return std::nullopt;
}

// The company read afresh: the stored flag after a run that succeeded, none (and why, in the log)
// for every other outcome, the 3 s limit included.
TEST(SaleBlocSetup, TheFinancesFlagIsReadAfreshOnlyAfterACompanyRunThatSucceeded) {
    tovix::test::LogCapture log;
    using Run = CompanyRun;
    const struct {
        const char* name;
        // A null pointer leaves the setting out altogether, which must count as online. An
        // explicit "false" keeps the sync from running.
        const char* online;
        Run run;
        std::optional<bool> stored;
        int runs;
        std::optional<bool> answer;
        const char* logged;  // empty: nothing
    } cases[] = {
        {"offline", "false", Run::succeeds, true, 0, std::nullopt, ""},
        {"turned on", "true", Run::succeeds, true, 1, true, ""},
        {"turned off, online setting absent", nullptr, Run::succeeds, false, 1, false, ""},
        {"no company stored", "true", Run::succeeds, std::nullopt, 1, std::nullopt, ""},
        {"blocked", "true", Run::blocked, true, 1, std::nullopt, "company refresh did not complete: blocked by productsDelta"},
        {"fails", "true", Run::fails, true, 1, std::nullopt, "company refresh failed"},
        {"no answer in 3 s", "true", Run::hangs, true, 1, std::nullopt, "company refresh failed"},
    };
    for (const auto& c : cases) {
        std::map<QString, QString> rows{{QStringLiteral("userId"), QStringLiteral("u1")}, {QStringLiteral("companyId"), QStringLiteral("co1")}};
        if (c.online) rows[QStringLiteral("internetConnection")] = QString::fromLatin1(c.online);
        tovix::test::MemorySettings settings(rows);
        SaleBlocDeps deps;
        deps.sales = std::make_shared<FakeSaleRepository>();
        // The lookup works on the same fake sale repository as the controller, so sales has to be
        // set first.
        deps.lookup = std::make_shared<FakeLookup>(std::static_pointer_cast<FakeSaleRepository>(deps.sales));
        deps.reference = std::make_shared<FakeReference>();
        deps.discountLimits = std::make_shared<FakeDiscountLimits>();
        deps.storage = settings.storage;
        auto runs = std::make_shared<int>(0);
        deps.runCompanySync = [runs, run = c.run] { return companyRun(runs, run); };
        QStringList asked;
        // The asked list is held by reference and declared before the controller, so it is still
        // there whenever the callback runs.
        deps.readFinancesEnabled = [&asked, stored = c.stored](QString companyId) -> QCoro::Task<std::optional<bool>> {
            asked << companyId;
            co_return stored;
        };
        SaleBloc bloc(std::move(deps));
        // The log capture spans all cases and two of them expect the same text, so the count is
        // compared with its value before the refresh. For "no answer in 3 s" it starts at 1, left
        // by "fails", and must reach 2.
        const int before = std::strlen(c.logged) ? log.count(QString::fromLatin1(c.logged)) : 0;
        // The test waits up to 10 s, so in the hanging case it is the controller's own 3 s limit
        // that ends the refresh.
        EXPECT_EQ(runTask(bloc.refreshFinancesEnabled(), std::chrono::seconds(10)), c.answer) << c.name;
        EXPECT_EQ(*runs, c.runs) << c.name;
        // The stored flag may be read only after a sync that ran and succeeded. The run count is
        // part of the condition because the offline case is also marked as succeeding, yet never
        // starts a sync.
        EXPECT_EQ(asked, c.run == Run::succeeds && c.runs ? QStringList{QStringLiteral("co1")} : QStringList{}) << c.name;
        if (std::strlen(c.logged)) {
            EXPECT_EQ(log.count(QString::fromLatin1(c.logged)), before + 1) << c.name;
        }
        EXPECT_EQ(bloc.state().financesEnabled, false) << c.name << ": the state follows the stored company, not the refresh";
    }
}

}  // namespace
}  // namespace tovix::sale::test
